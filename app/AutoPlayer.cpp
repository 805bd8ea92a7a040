#include "app/AutoPlayer.h"

#include "board/ClassSphere.h"
#include "board/Scene_Main.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Camera.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zephyra {
namespace {

constexpr int kHoldFrames = 3;         // frames the pointer is held before the release
constexpr int kCooldownFrames = 24;    // frames between two moves, a little over the drop pace
constexpr int kDialogSettleFrames = 45;  // let a dialog finish opening before tapping it
constexpr float kLongestWait = 10.0f;    // seconds the bot waits on a panel for a planned button

// The first node of that name under `root` that is shown (depth first, inactive branches
// skipped) and, when `accept` is given, that it accepts: a panel may hold several of one
// name, as the falling bags of a rain.
zp::Node* ActiveChild(zp::Node* root, std::string_view name, const std::function<bool(zp::Node*)>& accept = nullptr) {
    if (!root || !root->ActiveInHierarchy()) return nullptr;
    for (zp::Node* child : root->Children()) {
        if (!child->ActiveSelf()) continue;
        if (child->Name() == name && (!accept || accept(child))) return child;
        if (zp::Node* found = ActiveChild(child, name, accept)) return found;
    }
    return nullptr;
}

} // namespace

const std::vector<PanelPlan>& AutoPlayer::PanelPlans() {
    static const std::vector<PanelPlan> plans = {
        // The lose view: restart (through a video); the result of a passed level: continue.
        {PanelName::Panel_PassCheckpoint, {{"Btn_Lose_Continue"}, {"Btn_Continue"}, {"Btn_Close"}}},
        {PanelName::Panel_LevelUp, {{"Btn_Continue"}, {"Btn_Close"}}},
        {PanelName::Panel_Restart, {{"Btn_Continue"}, {"Btn_Close"}}},
        // A red packet: looked at until its close shows, then mostly opened with the video,
        // sometimes given up; opened, now and then "Btn_continue", else closed.
        {PanelName::Panel_red_bag,
         {{"Btn_continue", 30}, {"Btn_open_close"}, {"Btn_fly_save"}, {"Btn_close", 15, 3.3f}, {"Btn_Lock", 100, 3.3f}}},
        {PanelName::Panel_red_bag_new, {{"Btn_open_close"}, {"Btn_close", 10, 3.3f}, {"Btn_Lock", 100, 3.3f}}},
        {PanelName::Panel_03_tips, {{"Btn_03_tips", 70, 1.0f}, {"Btn_close", 100, 3.3f}}},
        {PanelName::Panel_03, {{"Btn_0.3_open", 50, 1.0f}, {"Btn_0.3_close", 100, 3.3f}}},
        // The withdraw screen: bind WeChat when it is not, ask once for the tier on offer, go back.
        // The egg game: smash one egg (a second tap during its reveal is ignored), mostly collect
        // with the video, else skip; close once what the last tap started has played out, and
        // at the latest after half a minute (when neither ad comes).
        {PanelName::Panel_Egg,
         {{.button = "Btn_Close", .after = 30},
          {.button = "Btn_rv_open", .chance = 70},
          {.button = "Btn_rv_close"},
          {.button = "Btn_Egg_0", .chance = 34, .after = 0.6f, .once = true},
          {.button = "Btn_Egg_1", .chance = 50, .after = 0.6f, .once = true},
          {.button = "Btn_Egg_2", .after = 0.6f, .once = true},
          {.button = "Btn_Close", .quiet = 7}}},
        // The phone draw: one spin (with a video once the free chances are used), the prize's
        // pop-up closed, then the panel, once the draw (and its video) has played out.
        {PanelName::Panel_Phone,
         {{.button = "Btn_Close", .after = 30},
          {.button = "Btn_Prize_Continue", .chance = 60, .after = 0.5f},
          {.button = "Btn_Prize_Close"},
          {.button = "Btn_Play", .after = 0.6f, .once = true},
          {.button = "Btn_Close", .quiet = 9}}},
        // The reward dialog: during the rain, tap the bags falling in view (more than half the
        // looks), then mostly collect with the video, else close once that shows; a locked
        // packet is opened with the video and closed once open.
        {PanelName::Panel_Red,
         {{.button = "Btn_ran_open", .chance = 70, .after = 0.5f},
          {.button = "Btn_rain_close"},
          {.button = "rain_Item(Clone)", .chance = 60},
          {.button = "Btn_open_close", .after = 0.5f},
          {.button = "Btn_lock_open", .chance = 85, .after = 1.0f},
          {.button = "Btn_lock_close"}}},
        // The settings: now and then the update check (which closes them), else a look and
        // close, once they have slid in. The update dialog: later, or the download once.
        {PanelName::Panel_GameSite, {{.button = "Btn_Update", .chance = 30, .after = 1.0f}, {.button = "Btn_Close", .after = 1.2f}}},
        {PanelName::Panel_Version, {{.button = "Btn_Last", .after = 1.0f}, {.button = "Btn_Now", .after = 1.0f, .once = true}}},
        // The shopping dialog: sometimes its shop, else its close once that shows; the
        // notification prompt: allowed or closed.
        {PanelName::Panel_SkyCart, {{.button = "Btn_Open", .chance = 30, .after = 1.0f, .once = true}, {.button = "Btn_Close"}}},
        {PanelName::Panel_Notice, {{.button = "Btn_Go", .chance = 50, .after = 0.8f}, {.button = "Btn_Close", .after = 0.8f}}},
        {PanelName::Panel_Withdraw,
         {{"Btn_WeChat", 100, 1.0f, true}, {"Btn_Withdraw", 100, 2.5f, true}, {"Btn_Back", 100, 5.0f}}},
    };
    return plans;
}

const PanelPlan& AutoPlayer::PlanFor(PanelName panel) {
    static const PanelPlan close{PanelName::none, {{"Btn_Close"}}};
    const auto& plans = PanelPlans();
    const auto it = std::find_if(plans.begin(), plans.end(), [panel](const PanelPlan& p) { return p.panel == panel; });
    return it == plans.end() ? close : *it;
}

const std::vector<BoardTap>& AutoPlayer::BoardButtonPlans() {
    static const std::vector<BoardTap> taps = {
        {"Btn_universal", 3},
        {"Btn_gravity", 2},
        {"Btn_Retry", 2},
        {"Btn_03", 1},
        {"Btn_WithDraw", 1},
        // The reward games, each at most once every two minutes or so.
        {"Btn_Rain", 3, 150},
        {"Btn_Egg", 3, 120},
        {"Btn_Phone", 3, 100},
        // The settings, the sign-in and the shopping icon (when it shows), now and then.
        {"Btn_Setting", 2, 180},
        {"Btn_Sign", 1, 200},
        {"Btn_FlyCart", 2, 150},
    };
    return taps;
}

AutoPlayer::AutoPlayer(std::uint64_t seed) : m_random(seed) {}

void AutoPlayer::Poll(zp::PointerInput& pointer, zp::Runtime& runtime) {
    if (m_cooldown > 0) {
        --m_cooldown;
        return;
    }
    switch (m_step) {
    case Step::Idle: {
        // Nothing to do while a video or an interstitial covers the game.
        if (m_adShowing && m_adShowing()) {
            m_cooldown = kCooldownFrames;
            break;
        }
        const DialogLook look = PlanDialogTap(runtime);
        if (look == DialogLook::Tap) {
            pointer.Down({m_screenX, m_screenY});
            m_step = Step::Tapping;
        } else if (look == DialogLook::Wait) {
            m_cooldown = kCooldownFrames;
        } else if (PlanBoardTap(runtime)) {
            pointer.Down({m_screenX, m_screenY});
            ++m_boardTaps;
            m_step = Step::Tapping;
        } else if (PlanDrop(runtime)) {
            pointer.Down({m_screenX, m_screenY});
            m_holdFrames = kHoldFrames;
            m_step = Step::Holding;
        }
        break;
    }
    case Step::Holding:
        pointer.Move({m_screenX, m_screenY});
        if (--m_holdFrames <= 0) {
            pointer.Up({m_screenX, m_screenY});
            ++m_drops;
            m_step = Step::Idle;
            m_cooldown = kCooldownFrames;
        }
        break;
    case Step::Tapping:
        pointer.Up({m_screenX, m_screenY});
        ++m_dialogTaps;
        m_step = Step::Idle;
        m_cooldown = kCooldownFrames;
        break;
    }
}

AutoPlayer::DialogLook AutoPlayer::PlanDialogTap(zp::Runtime& runtime) {
    PanelMgr* panels = PanelMgr::GetInstance();
    zp::Camera* camera = zp::Camera::Main(runtime);
    if (!panels || !camera) return DialogLook::None;
    DialogLook look = DialogLook::None;
    for (const auto& [name, ref] : panels->panels) {
        PanelBase* panel = ref.Get();
        if (!panel || !panel->GetNode()->ActiveInHierarchy()) continue;
        look = DialogLook::Wait;
        // Wait for the opening animation, so the tap lands on the button's final place.
        if (panel->GetNode()->LocalScale().x < 0.999f) {
            m_cooldown = kDialogSettleFrames;
            return DialogLook::Wait;
        }
        if (m_seenPanel.Get() != panel) {
            m_seenPanel = panel;
            m_seenSince = runtime.Time().time;
            m_lastPanelTap = m_seenSince;
            m_tappedOnce.clear();
        }
        const float shownFor = runtime.Time().time - m_seenSince;
        // A panel that has offered none of the planned buttons for long (since it showed, or
        // since the bot's last tap on it) is left to itself.
        if (runtime.Time().time - m_lastPanelTap > kLongestWait) look = DialogLook::None;
        zp::Node* button = nullptr;
        for (const PanelTap& tap : PlanFor(name).taps) {
            if (shownFor < tap.after) continue;
            if (runtime.Time().time - m_lastPanelTap < tap.quiet) continue;
            if (tap.once && std::find(m_tappedOnce.begin(), m_tappedOnce.end(), tap.button) != m_tappedOnce.end()) continue;
            // A player taps what they can see: a node whose centre is off the screen (a bag
            // that has not fallen in yet) is not there for them.
            zp::Node* candidate = ActiveChild(panel->GetNode(), tap.button, [&](zp::Node* node) {
                const zp::Vec3 at = camera->WorldToScreenPoint(node->WorldPosition());
                const zp::UiSystem& ui = zp::UiSystem::Of(runtime);
                return at.x >= 0 && at.y >= 0 && at.x < static_cast<float>(ui.ScreenWidth()) &&
                       at.y < static_cast<float>(ui.ScreenHeight());
            });
            if (!candidate) continue;
            if (tap.chance < 100 && m_random.Range(0, 100) >= tap.chance) continue;
            button = candidate;
            if (tap.once) m_tappedOnce.push_back(tap.button);
            m_lastPanelTap = runtime.Time().time;
            break;
        }
        if (!button) continue;
        const zp::Vec3 screen = camera->WorldToScreenPoint(button->WorldPosition());
        m_screenX = screen.x;
        m_screenY = screen.y;
        return DialogLook::Tap;
    }
    return look;
}

bool AutoPlayer::AimAt(zp::Runtime& runtime, const zp::Node* node) {
    zp::Camera* camera = zp::Camera::Main(runtime);
    if (!camera || !node) return false;
    const zp::Vec3 screen = camera->WorldToScreenPoint(node->WorldPosition());
    m_screenX = screen.x;
    m_screenY = screen.y;
    return true;
}

bool AutoPlayer::PlanBoardTap(zp::Runtime& runtime) {
    Scene_Main* scene = Scene_Main::instacne.Get();
    if (!scene || Scene_Main::isOpenCreatMerge || scene->isNetwork || scene->utime < 0.3f) return false;
    zp::Node* container = scene->m_SphereParent.Get();
    if (Scene_Main::isRemoveClassSphere && container) {
        // The tool is armed: take out the smallest ball in play.
        const zp::Node* smallest = nullptr;
        float value = 0;
        for (zp::Node* child : container->Children()) {
            auto* ball = child->GetComponent<ClassSphere>();
            if (!ball || child->IsDestroying()) continue;
            if (!smallest || ball->SphereNum() < value) {
                smallest = child;
                value = ball->SphereNum();
            }
        }
        return AimAt(runtime, smallest);
    }
    ClassSphere* waiting = scene->WaitingBall();
    if (!waiting || waiting->SphereType() != ClassSphere::Type::nomal || !container || container->ChildCount() < 6) {
        return false;
    }
    // Now and then, and only once the board has some balls to work on.
    const int roll = m_random.Range(0, 100);
    int below = 0;
    const float now = runtime.Time().time;
    for (const BoardTap& tap : BoardButtonPlans()) {
        below += tap.chance;
        if (roll >= below) continue;
        if (tap.gap > 0) {
            const auto last = m_lastBoardTap.find(tap.button);
            if (last != m_lastBoardTap.end() && now - last->second < tap.gap) return false;
        }
        zp::Node* skin = scene->skin();
        if (!AimAt(runtime, skin ? ActiveChild(skin, tap.button) : nullptr)) return false;
        m_lastBoardTap[tap.button] = now;
        return true;
    }
    return false;
}

bool AutoPlayer::PlanDrop(zp::Runtime& runtime) {
    Scene_Main* scene = Scene_Main::instacne.Get();
    zp::Camera* camera = zp::Camera::Main(runtime);
    if (!scene || !camera || Scene_Main::isOpenCreatMerge || scene->isNetwork) return false;
    if (scene->utime < 0.3f) return false;
    ClassSphere* waiting = scene->WaitingBall();
    zp::Node* container = scene->m_SphereParent.Get();
    if (!waiting || !container) return false;

    // The container's inner span in world units, less the waiting ball's radius.
    const zp::Vec2 size = container->RectSize();
    const zp::Vec3 centre = container->WorldPosition();
    const float radius = waiting->GetNode()->RectSize().x * 0.5f;
    const float left = centre.x - size.x * 0.5f + radius;
    const float right = centre.x + size.x * 0.5f - radius;
    if (right <= left) return false;

    float targetX = m_random.Range(left, right);
    float bestY = -1e9f;
    for (zp::Node* child : container->Children()) {
        auto* ball = child->GetComponent<ClassSphere>();
        if (!ball || child->IsDestroying() || ball->SphereNum() != waiting->SphereNum()) continue;
        const zp::Vec3 place = child->WorldPosition();
        if (place.y > bestY) {
            bestY = place.y;
            targetX = std::clamp(place.x + m_random.Range(-12.0f, 12.0f), left, right);
        }
    }
    // The press goes to the middle of the container, clear of the side buttons: holding
    // anywhere moves the waiting ball.
    const zp::Vec3 screen = camera->WorldToScreenPoint({targetX, centre.y, 0});
    m_screenX = screen.x;
    m_screenY = screen.y;
    return true;
}

} // namespace zephyra
