// A sprite (or a plain colour when it has none) drawn in the node's rect: stretched,
// nine-sliced from the sprite's borders, or partly filled for bars and radial timers.
// Sprite pixels map 1:1 to canvas units.
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicsServices.h"

#include <string>

namespace zp {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values per method.
    enum OriginHorizontal { Left = 0, Right = 1 };
    enum OriginVertical { Bottom = 0, Top = 1 };
    enum Origin360 { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;  // 0..1
    bool fillCenter = true;  // sliced: draw the middle part
    bool preserveAspect = false;

    // The sprite by resource path; empty for none (a plain colour quad).
    const std::string& Sprite() const { return m_sprite; }
    void SetSprite(std::string resourcePath) { m_sprite = std::move(resourcePath); }
    // The sprite as the graphics services know it (invalid without services or sprite).
    SpriteInfo SpriteData() const;
    // Sizes the rect to the sprite's pixel size; does nothing without a valid sprite.
    void SetNativeSize();

protected:
    void PopulateMesh(UiMeshWriter& writer) override;

private:
    void SimpleMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size);
    void SlicedMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size);
    void FilledMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size);
    std::string m_sprite;
};

} // namespace zp
