// A ball on the board: its value, kind, look and physics, what it does when it touches
// another ball, the border or the death line, and the merge that doubles it.
#pragma once

#include "board/MergeHold.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Math.h"

#include <array>
#include <deque>
#include <string>

namespace zp {
class Node;
class Image;
class Text;
class Rigidbody2D;
class CircleCollider2D;
class ParticleSystem;
} // namespace zp

class ClassSphere : public zp::Component {
public:
    enum class Type { nomal = 0, redPacket = 1, gravity = 2, universal = 3 };

    float sphereNum = 2;
    std::array<std::string, 11> SphereSprite;  // resource paths; entry i shows 2^(i+1)
    Type sphereType = Type::nomal;
    int id = 0;
    zp::Ref<zp::Node> m_Rect;
    zp::Ref<zp::Rigidbody2D> m_Rigidbody;
    zp::Ref<zp::Node> zha;
    float X = 0.3f;
    float Y = 0.2f;
    zp::Ref<zp::CircleCollider2D> m_Circle;
    zp::Ref<zp::ParticleSystem> m_Cloud, m_Aperture, m_Halo, m_Gravity, m_Universal;
    int m_Sizes = 120;
    bool isCheckAddNum = false;
    zp::Ref<zp::Text> m_InfoNum;
    zp::Ref<zp::Image> m_Image;
    static constexpr std::array<float, 11> whs = {78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};

    // Normal merge requests, always in pairs: the ball that stays, then the one that goes.
    static inline std::deque<zp::Ref<ClassSphere>> sphereQueue;

    float SphereNum() const { return sphereNum; }
    void SetSphereNum(float value);
    Type SphereType() const { return sphereType; }
    void SetSphereType(Type type);

    // Shows a numbered ball's value: label, size, collider, mass, gravity and picture.
    void SetThisValue(float value);
    // Applies the look of a special kind.
    void SetThisValue();
    // Applies the value table for the current value; the drawn diameter as a size.
    zp::Vec2 numToV2();
    static int log2(int n);
    void SetCir(float radius);
    // The merge pop: scale 0 -> 1.1 -> 1 and the burst of `num`.
    void zhatexiao(int num);

    // Queues a normal merge of `survivor` with `other`, unless that pair already waits.
    static void RequestMerge(ClassSphere* survivor, ClassSphere* other);
    void RefreshSphere(ClassSphere* other);
    // Finishes a merge 0.3 s after it started; `hold` keeps the merge gate closed meanwhile.
    zp::Routine Merga(int fen, MergeHold hold);
    zp::Routine UnspawnGravity();
    // Tap on the ball: removes it when the removal tool is armed and the ball is in play.
    void RemoveObj();

    // Row of the value table for a value; values outside the table (4096 from a universal
    // merge, a damaged save) use the nearest row.
    static int TableIndex(float value);

    void OnEnable() override;
    void OnCollisionEnter2D(const zp::Collision2D& collision) override;
    void OnCollisionStay2D(const zp::Collision2D& collision) override;

private:
    void LookUp();
    bool m_clickWired = false;
};
