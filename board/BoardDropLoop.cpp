#include "board/BoardDropLoop.h"

#include "board/BoardUi.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

using boardui::SetActive;

namespace {

constexpr float kDropPace = 0.3f;       // seconds between two drops at the least
constexpr float kNextBallDelay = 1.0f;  // seconds from a drop to the next waiting ball
constexpr float kSideForce = 30;        // newtons, left or right or none

} // namespace

void BoardDropLoop::Bind(Scene_Main& scene) {
    m_scene = &scene;
}

bool BoardDropLoop::Tick() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return true;
    zp::Runtime& runtime = GetRuntime();
    const float dt = runtime.Time().deltaTime;
    const zp::PointerInput& pointer = zp::UiSystem::Of(runtime).Pointer();
    const bool inputAllowed = !scene->isNetwork && !Scene_Main::isOpenCreatMerge;
    // Only a press that began on the board aims and drops: a tap on a button, a dialog or
    // an ad is that control's and leaves the waiting ball where it is.
    if (pointer.PressedThisFrame()) {
        const zp::PointerEventData& press = zp::UiSystem::Of(runtime).PointerData(0);
        m_pressOnBoard = PressOnBoard(press.pressPosition, press.pointerPressRaycast.Get());
    }
    const bool boardPress = m_pressOnBoard;
    if (pointer.ReleasedThisFrame() && !pointer.Held()) m_pressOnBoard = false;

    if (scene->utime < kDropPace) {
        scene->utime += dt;
        return true;
    }
    if (pointer.Held() && inputAllowed && boardPress) {
        ClassSphere* ball = WaitingBall();
        if (!ball) return false;
        if (zp::Camera* camera = zp::Camera::Main(runtime)) {
            const zp::Vec2 screen = pointer.Position();
            const zp::Vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
            zp::Node* node = ball->GetNode();
            const zp::Vec3 place = node->WorldPosition();
            node->SetWorldPosition({ClampToContainer(world.x, *node), place.y, place.z});
        }
    }
    if (pointer.ReleasedThisFrame() && inputAllowed && boardPress) {
        if (!WaitingBall()) return false;
        SetActive(scene->BorderDeath, false);
        scene->SetSphere(false);
        scene->utime = 0;
    }
    return true;
}

bool BoardDropLoop::PressOnBoard(zp::Vec2 screen, const zp::Node* hit) const {
    Scene_Main* scene = m_scene.Get();
    zp::Camera* camera = zp::Camera::Main(GetRuntime());
    zp::Node* bar = scene ? scene->m_Btn_DragArea.Get() : nullptr;
    zp::Node* container = scene ? scene->m_SphereParent.Get() : nullptr;
    if (!camera || !bar || !container) return false;
    // Within the drag bar or the container...
    const zp::Vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    auto inside = [&world](const zp::Node& node) {
        const zp::Vec3 local = node.InverseTransformPoint(world);
        const zp::Vec2 min = node.RectMin();
        const zp::Vec2 max = min + node.RectSize();
        return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
    };
    if (!inside(*bar) && !inside(*container)) return false;
    // ...and on nothing that takes the tap itself: the drag bar, a ball (unless the removal
    // tool waits for one), or the board's own pictures, but no button, dialog, mask or toast.
    if (!hit || hit == bar || hit == container) return true;
    if (hit->IsChildOf(container)) return !Scene_Main::isRemoveClassSphere;
    zp::Node* root = scene->skin();
    return root && (hit == root || hit->IsChildOf(root)) && !hit->GetComponentInParent<zp::Selectable>();
}

float BoardDropLoop::ClampToContainer(float worldX, const zp::Node& ball) const {
    // A pointer beside the board (the bars of a wide window, the edge of the screen) would
    // hang the ball over or inside a wall; it stops where it still falls in.
    Scene_Main* scene = m_scene.Get();
    zp::Node* container = scene ? scene->m_SphereParent.Get() : nullptr;
    if (!container) return worldX;
    const zp::Vec2 min = container->RectMin();
    const zp::Vec2 max = min + container->RectSize();
    const float left = container->TransformPoint({min.x, 0, 0}).x;
    const float right = container->TransformPoint({max.x, 0, 0}).x;
    const float radius = ball.RectSize().x * 0.5f * ball.LossyScale().x;
    if (right - left <= 2 * radius) return (left + right) * 0.5f;
    return std::clamp(worldX, left + radius, right - radius);
}

void BoardDropLoop::Drop() {
    Scene_Main* scene = m_scene.Get();
    ClassSphere* ball = WaitingBall();
    Config* config = Config::Instance();
    if (!scene || !ball || (config && config->isDown)) return;
    scene->CloseFinger();
    const float n = std::log2(ball->SphereNum());
    zp::Node* node = ball->GetNode();
    if (auto* body = node->GetComponent<zp::Rigidbody2D>()) {
        body->SetConstraints(zp::RigidbodyConstraints2D::None);
        const int k = GetRuntime().GetRandom().Range(-1, 2);
        body->AddForce({kSideForce * static_cast<float>(k), 0});
        body->SetVelocity({0, -8 + (n - 1) * 0.72727275f});
    }
    node->SetParent(scene->m_SphereParent.Get(), true);
    if (auto* circle = node->GetComponent<zp::CircleCollider2D>()) circle->SetEnabled(true);
    // One next ball per drop, a second after the latest: a restart can hand out a ball while
    // an older drop still waits for its next one, and two waits would feed two balls at a
    // time and turn the death line on under a ball still at the drop point.
    StopCoroutine(m_create);
    StopCoroutine(m_restoreGrace);
    m_create = StartCoroutine(create());
}

void BoardDropLoop::GraceAfterRestore() {
    Scene_Main* scene = m_scene.Get();
    if (!scene || !RestoredBallReachesDeathLine()) return;
    SetActive(scene->BorderDeath, false);
    m_restoreGrace = StartCoroutine(RestoreGrace());
}

bool BoardDropLoop::RestoredBallReachesDeathLine() const {
    Scene_Main* scene = m_scene.Get();
    zp::Node* line = scene ? scene->BorderDeath.Get() : nullptr;
    zp::Node* container = scene ? scene->m_SphereParent.Get() : nullptr;
    if (!line || !container) return false;
    const float lineBottom = line->TransformPoint({0, line->RectMin().y, 0}).y;
    for (zp::Node* child : container->Children()) {
        if (!child->GetComponent<ClassSphere>()) continue;
        const float top = child->TransformPoint({0, child->RectMin().y + child->RectSize().y, 0}).y;
        if (top >= lineBottom) return true;
    }
    return false;
}

zp::Routine BoardDropLoop::RestoreGrace() {
    co_await zp::WaitForSeconds(kNextBallDelay);
    if (Scene_Main* scene = m_scene.Get()) SetActive(scene->BorderDeath, true);
}

zp::Routine BoardDropLoop::create() {
    co_await zp::WaitForSeconds(kNextBallDelay);
    if (Config* config = Config::Instance()) config->CreateDefute();
    if (Scene_Main* scene = m_scene.Get()) SetActive(scene->BorderDeath, true);
}

void BoardDropLoop::PlaceSavedBalls() {
    Scene_Main* scene = m_scene.Get();
    Config* config = Config::Instance();
    zp::Node* container = scene ? scene->m_SphereParent.Get() : nullptr;
    if (!config || !container) return;
    const std::vector<SphereInfo> saved = DataManager::getSphereInfo();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const SphereInfo& info = saved[i];
        const zp::Vec2 pos{info.pos.size() > 0 ? static_cast<float>(info.pos[0]) : 0.0f,
                           info.pos.size() > 1 ? static_cast<float>(info.pos[1]) : 0.0f};
        ClassSphere* ball = config->CreateSphere(container, info.num, pos, ClassSphere::Type::nomal);
        if (!ball) continue;
        ball->id = info.id != 0 ? -info.id : -static_cast<int>(i);
        if (auto* body = ball->GetNode()->GetComponent<zp::Rigidbody2D>()) {
            body->SetConstraints(zp::RigidbodyConstraints2D::None);
        }
    }
}

ClassSphere* BoardDropLoop::WaitingBall() const {
    Scene_Main* scene = m_scene.Get();
    zp::Node* bar = scene ? scene->m_Btn_DragArea.Get() : nullptr;
    if (!bar || bar->ChildCount() == 0) return nullptr;
    return bar->Child(0)->GetComponent<ClassSphere>();
}
