#include "board/Scene_Main.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/ObjectPool.h"
#include "board/StringAddUnit.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "device/NetworkHelper.h"
#include "economy/RewardManager.h"
#include "economy/WithdrawalData.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float kDropPace = 0.3f;         // seconds between two drops at the least
constexpr float kNextBallDelay = 1.0f;    // seconds from a drop to the next waiting ball
constexpr float kBoomDelay = 0.2f;        // seconds between two explosions of a lost game
constexpr float kNetworkCheckEvery = 10;  // seconds
constexpr float kSideForce = 30;          // newtons, left or right or none
constexpr int kMergeVibrationMs = 40;     // the device's short buzz

template <class T>
zp::Ref<T> Seek(zp::Node* root, std::string_view name) {
    return zp::Ref<T>(ComponentEx::SeachTrs<T>(root, name));
}

void SetText(const zp::Ref<zp::Text>& label, std::string text) {
    if (zp::Text* t = label.Get()) t->text = std::move(text);
}

void SetActive(const zp::Ref<zp::Node>& node, bool active) {
    if (zp::Node* n = node.Get()) n->SetActive(active);
}

// The channel entry that overrides the board's settings for this install: the last one of
// its channel and version code, when this is a channel build; nothing otherwise.
std::optional<Channel> MatchingChannel(const ConfigInfo& info) {
    if (AndroidSend::getNative("is_channel") != "1" || info.app_channel.empty()) return std::nullopt;
    const std::string channel = AndroidSend::getNative("channel");
    const std::string code = AndroidSend::getNative("Code");
    std::optional<Channel> match;
    for (const Channel& entry : info.app_channel) {
        if (entry.channel == channel && std::to_string(entry.version_code) == code) match = entry;
    }
    return match;
}

} // namespace

// --- view hooks ---

void Scene_Main::OnInitSkinFront() {
    SetMainSkinPath("Scene/Scene_Main");
}

void Scene_Main::OnInitFront() {
    SceneBase::OnInitFront();
    _type = SceneType::Scene_Main;
}

void Scene_Main::OnInit(std::vector<std::any> args) {
    SceneBase::OnInit(std::move(args));
    InitData();
}

void Scene_Main::OnShowed() {
    SceneBase::OnShowed();
    Config* config = Config::Instance();
    if (!config) return;
    config->CreateDefute();
    config->CreateLevel();
    if (config->isExistsFile()) {
        GetSaveValue();
        // A ball saved while it still fell through the death line comes back there; it gets
        // the second a dropped ball gets before the line counts it (a drop meanwhile takes
        // the line over).
        if (RestoredBallReachesDeathLine()) {
            SetActive(BorderDeath, false);
            m_restoreGrace = StartCoroutine(RestoreGrace());
        }
    } else {
        DataManager::addLevel(1);
    }
}

void Scene_Main::OnHiding() {
    SceneBase::OnHiding();
    for (auto& detach : m_detach) detach();
    m_detach.clear();
}

void Scene_Main::OnDestroy() {
    for (auto& detach : m_detach) detach();
    m_detach.clear();
    if (instacne.Get() == this) instacne.Reset();
}

void Scene_Main::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& name = node->Name();
    // The feature screens behind these buttons open once they exist in the build.
    if (name == "Btn_WithDraw") {
        StatisticUtil::sendEvent("home_money_cash_click");
        OpenPanel(PanelName::Panel_Withdraw, {});
    } else if (name == "Btn_Phone") {
        StatisticUtil::sendEvent("phone_click_home");
        OpenPanel(PanelName::Panel_Phone, {});
    } else if (name == "Btn_Egg") {
        StatisticUtil::sendEvent("home_egg_game");
        OpenPanel(PanelName::Panel_Egg, {});
    } else if (name == "Btn_Rain") {
        StatisticUtil::sendEvent("home_rain_game");
        OpenPanel(PanelName::Panel_Red, {4});
    } else if (name == "Btn_Newbie") {
        StatisticUtil::sendEvent("home_daytask_game_click");
        OpenPanel(PanelName::Panel_NewbieWithdraw, {});
    } else if (name == "Btn_Sign") {
        OpenPanel(PanelName::Panel_SignIn, {});
    } else if (name == "Btn_Setting") {
        OpenPanel(PanelName::Panel_GameSite, {});
    } else if (name == "Btn_FlyCart") {
        StatisticUtil::sendEvent("taobao__icon_home_click");
        OpenPanel(PanelName::Panel_SkyCart, {});
    } else if (name == "Btn_universal") {
        StatisticUtil::sendEvent("universal_ball_click");
        SpecialBall(ClassSphere::Type::universal);
    } else if (name == "Btn_gravity") {
        StatisticUtil::sendEvent("gravity_ball_click");
        SpecialBall(ClassSphere::Type::gravity);
    }
}

void Scene_Main::OnDown(zp::Node* node) {
    if (node && node->Name() == "Btn_DragArea") SetSphere(true);
}

// --- set-up ---

void Scene_Main::InitData() {
    instacne = this;
    FindObj();
    AddEvent();
    ShowNewpeopleHande(WithdrawalData::GetLookRvNumber());
    Config* config = Config::Instance();
    if (config) {
        config->SphereCreateParent = m_Btn_DragArea.Get();
        config->SphereParent = m_SphereParent.Get();
        config->SphereResultParent = m_SphereResultParent.Get();
    }
    DataManager::resetGiveUpNum();
    LevelUp();
    SetInfo();
    SetFunctionNum("Btn_gravity", DataManager::getGravityNum());
    SetFunctionNum("Btn_universal", DataManager::getUniversalNum());
    if (config) config->isCanSave = true;
    OpenFinger(true);
    StatisticUtil::sendEvent("home_show");
    if (config && config->m_First()) StatisticUtil::sendEvent("home_show_first");
    AudioMgr::Instance().PlayBGAudios(true, 1);

    // The bottom border fills what the central area leaves below it.
    if (zp::Node* down = m_DownBorder.Get()) {
        const float canvasHeight = M_Canvas() ? M_Canvas()->RectSize().y : 1920.0f;
        const float centerHeight = m_Center ? m_Center->RectSize().y : 0.0f;
        down->SetSizeDelta({438, (canvasHeight - centerHeight) / 2});
    }
    StartCoroutine(OpenNetwork());

    if (config) {
        const int decision = config->isUpdate();
        if (decision != 2) OpenPanel(PanelName::Panel_Version, {decision == 1});
    }

    app_channelConfig();
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    SetText(m_FlyEND, zp::FormatFixed(DataManager::getCurrentMoney(), 2));
    SetActive(zp::Ref<zp::Node>(m_FlyEND ? m_FlyEND->GetNode() : nullptr), info.cash_out);
    if (!info.cash_out) {
        if (zp::Node* level = m_Level.Get()) {
            if (auto* image = level->GetComponent<zp::Image>()) image->SetSprite("ic_home_bt_nowithdraw");
        }
        SetActive(m_Phone, Phone);
    }
    // The removal tool starts with one free use.
    if (!zp::PlayerPrefs::HasKey("diyiciqingchu")) zp::PlayerPrefs::SetInt("diyiciqingchu", 1);
    SetText(Retry_Num, std::to_string(zp::PlayerPrefs::GetInt("diyiciqingchu", 1)));
    if (zp::Node* retry = m_Retry.Get()) {
        if (auto* button = retry->GetComponent<zp::Button>()) {
            zp::Ref<Scene_Main> self(this);
            button->onClick.AddListener([self] {
                if (Scene_Main* scene = self.Get()) scene->RemoveClassSphere();
            });
        }
    }
}

void Scene_Main::FindObj() {
    zp::Node* root = skin();
    m_canvasNode = M_Canvas();
    m_WithDraw = Seek<zp::Node>(root, "Btn_WithDraw");
    broadcast = Seek<zp::Node>(root, "broadcast");
    broadcast_Text = Seek<zp::Text>(root, "broadcast_Text");
    RemoveObjTips = Seek<zp::Node>(root, "RemoveObjTips");
    Finger = Seek<zp::Node>(root, "Finger");
    m_Btn_DragArea = Seek<zp::Node>(root, "Btn_DragArea");
    m_SphereParent = Seek<zp::Node>(root, "SphereParent");
    m_SphereResultParent = Seek<zp::Node>(root, "SphereResultParent");
    BorderDeath = Seek<zp::Node>(root, "BorderDeath");
    m_Center = Seek<zp::Node>(root, "Center");
    m_DownBorder = Seek<zp::Node>(root, "DownBoder");
    m_Level = Seek<zp::Node>(root, "Level");
    m_LevelLeft = Seek<zp::Text>(root, "Txt_LevelLeft");
    m_LevelRight = Seek<zp::Text>(root, "Txt_LevelRight");
    m_LevelSlider = Seek<zp::Slider>(root, "LevelSlider");
    m_MaxScore = Seek<zp::Text>(root, "Txt_MaxScore");
    m_Score = Seek<zp::Text>(root, "Txt_Score");
    m_FlyEND = Seek<zp::Text>(root, "WithDraw_Text");
    m_Fly03END = Seek<zp::Node>(root, "JinDuDi");
    m_CoinEffect = Seek<zp::Node>(root, "CoinEffect");
    m_AllRed = Seek<zp::Node>(root, "AllRedEnvelope");
    m_Phone = Seek<zp::Node>(root, "Btn_Phone");
    Btn_Egg = Seek<zp::Node>(root, "Btn_Egg");
    Btn_Newbie = Seek<zp::Node>(root, "Btn_Newbie");
    Btn_Rain = Seek<zp::Node>(root, "Btn_Rain");
    m_NONetwork = root ? root->FindChild("NONetwork") : nullptr;
    Hande_03 = Seek<zp::Node>(root, "Hande_03");
    m_WithDraw_Left = Seek<zp::Node>(root, "m_WithDraw_Left");
    m_Money3 = Seek<zp::Node>(root, "Btn_03");
    m_Retry = Seek<zp::Node>(root, "Btn_Retry");
    m_zaizhuan = Seek<zp::Text>(root, "zaizhuan");
    m_look_tip = Seek<zp::Text>(root, "Text_Look_Tip");
    Retry_Num = Seek<zp::Text>(root, "Retry_Num");
    m_JinDu = Seek<zp::Image>(root, "JinDu");
}

void Scene_Main::AddEvent() {
    Config* config = Config::Instance();
    if (!config) return;
    zp::Ref<Scene_Main> self(this);
    auto attach = [&](auto& event, auto handler) {
        const int id = event.Add(handler);
        zp::Ref<Config> hub(config);
        auto* target = &event;
        m_detach.push_back([hub, target, id] {
            if (hub.Get()) target->Remove(id);
        });
    };
    attach(config->QQMergaFront, [self](int fen) { if (self) self->QQMergaFront(fen); });
    attach(config->QQMergaDone, [self] { if (self) self->QQMergaDone(); });
    attach(config->LevelUp, [self] { if (self) self->LevelUp(); });
    attach(config->JudgeLevelUp, [self] { if (self) self->JudgeLevelUp(); });
    attach(config->SetInfo, [self] { if (self) self->SetInfo(); });
    attach(config->RetryNum, [self] { if (self) self->RetryNum(); });
    attach(config->RetryEvent, [self] { if (self) self->RetryEvent(); });
    attach(config->isWipes, [self](bool flag) { if (self) self->Isopen(flag); });
    attach(config->ShowHandeImg, [self](int num) { if (self) self->ShowNewpeopleHande(num); });
}

void Scene_Main::app_channelConfig() {
    const ConfigInfo info = HttpDataManager::GetConfigInfo();
    Rain = info.home_rain_game;
    Egg = info.home_egg_game;
    Newbi = info.home_daytask_icon;
    lesstixian = info.cashpayal;
    Puzzle = info.home_fragmnet_icon;
    Phone = info.home_phone_game;
    if (const std::optional<Channel> entry = MatchingChannel(info)) {
        Rain = entry->home_rain_game;
        Egg = entry->home_egg_game;
        Newbi = entry->home_daytask_icon;
        lesstixian = entry->less_tixian;
        Puzzle = entry->home_fragmnet_icon;
        Phone = entry->home_phone_game;
    }
}

ClassSphere* Scene_Main::WaitingBall() const {
    zp::Node* bar = m_Btn_DragArea.Get();
    if (!bar || bar->ChildCount() == 0) return nullptr;
    return bar->Child(0)->GetComponent<ClassSphere>();
}

void Scene_Main::OpenPanel(PanelName name, std::vector<std::any> args) {
    if (!PanelRegistry::Has(PanelNameName(name))) {
        LogUtil::D("Scene_Main", std::string(PanelNameName(name)) + " is not part of this build");
        return;
    }
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel(name, std::move(args));
}

// --- drop loop ---

void Scene_Main::Update() {
    zp::Runtime& runtime = GetRuntime();
    const float dt = runtime.Time().deltaTime;
    const zp::PointerInput& pointer = zp::UiSystem::Of(runtime).Pointer();
    const bool inputAllowed = !isNetwork && !isOpenCreatMerge;
    // Only a press that began on the board aims and drops: a tap on a button, a dialog or
    // an ad is that control's and leaves the waiting ball where it is.
    if (pointer.PressedThisFrame()) {
        const zp::PointerEventData& press = zp::UiSystem::Of(runtime).PointerData(0);
        m_pressOnBoard = PressOnBoard(press.pressPosition, press.pointerPressRaycast.Get());
    }
    const bool boardPress = m_pressOnBoard;
    if (pointer.ReleasedThisFrame() && !pointer.Held()) m_pressOnBoard = false;

    if (utime < kDropPace) {
        utime += dt;
    } else {
        if (pointer.Held() && inputAllowed && boardPress) {
            ClassSphere* ball = WaitingBall();
            if (!ball) return;
            if (zp::Camera* camera = zp::Camera::Main(runtime)) {
                const zp::Vec2 screen = pointer.Position();
                const zp::Vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
                zp::Node* node = ball->GetNode();
                const zp::Vec3 place = node->WorldPosition();
                node->SetWorldPosition({ClampToContainer(world.x, *node), place.y, place.z});
            }
        }
        if (pointer.ReleasedThisFrame() && inputAllowed && boardPress) {
            if (!WaitingBall()) return;
            SetActive(BorderDeath, false);
            SetSphere(false);
            utime = 0;
        }
    }

    // The failure sequence: one explosion at a time.
    if (isOpenBoom && !Boom.empty()) {
        isOpenBoom = false;
        zp::Ref<zp::Node> next = Boom.front();
        Boom.pop_front();
        ClassSphere* ball = next.Get() ? next->GetComponent<ClassSphere>() : nullptr;
        if (ball && !next->IsDestroying()) {
            // Input is accepted while this ball waits to explode.
            isOpenCreatMerge = false;
            BoomEffet(ball);
        } else {
            // Gone already (the ball that touched the line): go on with the next one. The
            // input stays as it was, so a lost game whose last queued ball is that one
            // still blocks the board until the result dialog closes.
            isOpenBoom = true;
        }
        if (Boom.empty()) {
            StatisticUtil::sendEvent("game_failed");
            OpenPanel(PanelName::Panel_PassCheckpoint, {false});
        }
    }
}

bool Scene_Main::PressOnBoard(zp::Vec2 screen, const zp::Node* hit) const {
    zp::Camera* camera = zp::Camera::Main(GetRuntime());
    zp::Node* bar = m_Btn_DragArea.Get();
    zp::Node* container = m_SphereParent.Get();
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
    if (hit->IsChildOf(container)) return !isRemoveClassSphere;
    zp::Node* root = skin();
    return root && (hit == root || hit->IsChildOf(root)) && !hit->GetComponentInParent<zp::Selectable>();
}

float Scene_Main::ClampToContainer(float worldX, const zp::Node& ball) const {
    // A pointer beside the board (the bars of a wide window, the edge of the screen) would
    // hang the ball over or inside a wall; it stops where it still falls in.
    zp::Node* container = m_SphereParent.Get();
    if (!container) return worldX;
    const zp::Vec2 min = container->RectMin();
    const zp::Vec2 max = min + container->RectSize();
    const float left = container->TransformPoint({min.x, 0, 0}).x;
    const float right = container->TransformPoint({max.x, 0, 0}).x;
    const float radius = ball.RectSize().x * 0.5f * ball.LossyScale().x;
    if (right - left <= 2 * radius) return (left + right) * 0.5f;
    return std::clamp(worldX, left + radius, right - radius);
}

void Scene_Main::SetSphere(bool isShow) {
    if (isShow) return;
    ClassSphere* ball = WaitingBall();
    Config* config = Config::Instance();
    if (!ball || (config && config->isDown)) return;
    CloseFinger();
    const float n = std::log2(ball->SphereNum());
    zp::Node* node = ball->GetNode();
    if (auto* body = node->GetComponent<zp::Rigidbody2D>()) {
        body->SetConstraints(zp::RigidbodyConstraints2D::None);
        const int k = GetRuntime().GetRandom().Range(-1, 2);
        body->AddForce({kSideForce * static_cast<float>(k), 0});
        body->SetVelocity({0, -8 + (n - 1) * 0.72727275f});
    }
    node->SetParent(m_SphereParent.Get(), true);
    if (auto* circle = node->GetComponent<zp::CircleCollider2D>()) circle->SetEnabled(true);
    // One next ball per drop, a second after the latest: a restart can hand out a ball while
    // an older drop still waits for its next one, and two waits would feed two balls at a
    // time and turn the death line on under a ball still at the drop point.
    StopCoroutine(m_create);
    StopCoroutine(m_restoreGrace);
    m_create = StartCoroutine(create());
}

bool Scene_Main::RestoredBallReachesDeathLine() const {
    zp::Node* line = BorderDeath.Get();
    zp::Node* container = m_SphereParent.Get();
    if (!line || !container) return false;
    const float lineBottom = line->TransformPoint({0, line->RectMin().y, 0}).y;
    for (zp::Node* child : container->Children()) {
        if (!child->GetComponent<ClassSphere>()) continue;
        const float top = child->TransformPoint({0, child->RectMin().y + child->RectSize().y, 0}).y;
        if (top >= lineBottom) return true;
    }
    return false;
}

zp::Routine Scene_Main::RestoreGrace() {
    co_await zp::WaitForSeconds(kNextBallDelay);
    SetActive(BorderDeath, true);
}

zp::Routine Scene_Main::create() {
    co_await zp::WaitForSeconds(kNextBallDelay);
    if (Config* config = Config::Instance()) config->CreateDefute();
    SetActive(BorderDeath, true);
}

void Scene_Main::isFailBoom() {
    ++m_boomRound;
    isOpenCreatMerge = true;
    if (zp::Node* container = m_SphereParent.Get()) {
        for (zp::Node* child : container->Children()) Boom.emplace_back(child);
    }
    isOpenBoom = true;
}

void Scene_Main::BoomEffet(ClassSphere* ball) {
    if (!ball) return;
    if (zp::Node* zha = ball->GetNode()->FindChild("zha")) {
        const int value = static_cast<int>(std::min(ball->SphereNum(), 2147483647.0f));
        if (zp::Node* burst = zha->FindChild(std::to_string(value))) {
            if (auto* effect = burst->GetComponent<zp::ParticleSystem>()) effect->Play();
        }
    }
    StartCoroutine(WaitBoom(ball));
}

zp::Routine Scene_Main::WaitBoom(zp::Ref<ClassSphere> ball) {
    const int round = m_boomRound;
    co_await zp::WaitForSeconds(kBoomDelay);
    if (ClassSphere* b = ball.Get(); b && !b->GetNode()->IsDestroying()) {
        const float value = b->SphereNum();
        const int points = value < 2048 ? ClassSphere::log2(static_cast<int>(std::max(value, 0.0f))) : 10;
        DataManager::addScore(points);
        // Both scores in the form the score display always shows them (the best one may have
        // grown too); a second form here made the label jump between "49分" and "52".
        SetInfo();
        GetRuntime().Destroy(b->GetNode());
    }
    // The lose view opens while the last explosion still runs; a restart from it before this
    // wait is over has given the board back, and must not be blocked again.
    if (round != m_boomRound) co_return;
    isOpenBoom = true;
    isOpenCreatMerge = true;
}

void Scene_Main::RetryEvent() {
    ++m_boomRound;
    DataManager::setLevelScore(0);
    DataManager::setScore(0);
    DataManager::setSphereInfo({});
    SetInfo();
    if (Config* config = Config::Instance()) {
        config->CreateLevel();
        config->CreateDefute();
    }
    if (ObjectPool* pool = ObjectPool::Instance()) pool->ResetMergeEvents();
    if (zp::Node* container = m_SphereParent.Get()) {
        for (zp::Node* child : container->Children()) GetRuntime().Destroy(child);
    }
}

zp::Routine Scene_Main::OpenNetwork() {
    for (;;) {
        isNetwork = !NetworkHelper::checkNetwork();
        if (isNetwork) {
            if (auto* tips = LogicMgr::GetInstance()->GetLogic<LogicTips>()) tips->AddTips("网络连接失败，请检查网络设置");
        }
        SetActive(m_NONetwork, isNetwork);
        co_await zp::WaitForSeconds(kNetworkCheckEvery);
    }
}

void Scene_Main::GetSaveValue() {
    Config* config = Config::Instance();
    zp::Node* container = m_SphereParent.Get();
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

// --- scoring ---

void Scene_Main::QQMergaFront(int fen) {
    Config* config = Config::Instance();
    const bool vibrate = config && config->isVIbrate;
    LogUtil::D("vir", vibrate ? "True" : "False");
    if (vibrate) zp::UiSystem::Of(GetRuntime()).Vibrate(kMergeVibrationMs);
    AudioMgr::Instance().PlayAudios("02", 1);
    int points = 100;
    if (fen <= 2047) {
        points = 1;
        for (long long v = 2; v < fen && points < 31; v *= 2) ++points;
    }
    DataManager::addScore(points);
    SetInfo();
}

void Scene_Main::QQMergaDone() {
    Config* config = Config::Instance();
    const float m = DataManager::getCurrentMoney();
    if (m == 0) {
        StatisticUtil::sendEvent("redpack_first_dialog_show");
        OpenPanel(PanelName::Panel_red_bag_new, {1});
    } else {
        ++composite_ball_number;
        zp::PlayerPrefs::SetInt("SkyCartRed", zp::PlayerPrefs::GetInt("SkyCartRed", 0) + 1);

        const std::optional<Channel> entry = MatchingChannel(HttpDataManager::GetConfigInfo());
        const int threshold = entry ? entry->composite_ball_number : 5;
        LogUtil::D("QQMergaDone", "channel " + AndroidSend::getNative("channel") + " threshold " +
                                      std::to_string(threshold) + " code " + AndroidSend::getNative("Code"));

        if (config) config->QQMergaSkyCart.Invoke(zp::PlayerPrefs::GetInt("SkyCartRed", 0));

        if (composite_ball_number >= threshold) {
            RewardManager* rewards = RewardManager::Instance();
            const RewardInfo next = rewards ? rewards->getNextReward(m) : RewardInfo{};
            if (next.reward.ToDouble() > 0) {
                if (config && config->isLevelShow) {
                    zp::Ref<Scene_Main> self(this);
                    auto id = std::make_shared<int>(0);
                    *id = config->showRedBag.Add([self, id] {
                        if (Scene_Main* scene = self.Get()) scene->showRedBag();
                        if (Config* hub = Config::Instance()) hub->showRedBag.Remove(*id);
                    });
                } else {
                    OpenPanel(PanelName::Panel_red_bag, {1});
                }
            }
            composite_ball_number = 0;
        }
    }

    JudgeLevelUp();

    // The largest ball, as the last saved board has it.
    const ClassPlayerInfo record = DataManager::getInfo();
    int maximum = record.maxLevel;
    for (const SphereInfo& ball : record.listSphereInfo) {
        if (ball.num > maximum) {
            maximum = static_cast<int>(std::min(ball.num, 2147483647.0));
            DataManager::setmaxlevel(maximum);
            StatisticUtil::maxLevelAdd(maximum);
        }
    }
}

void Scene_Main::showRedBag() {
    RewardManager* rewards = RewardManager::Instance();
    const RewardInfo next = rewards ? rewards->getNextReward(DataManager::getCurrentMoney()) : RewardInfo{};
    if (next.reward.ToDouble() > 0 && HttpDataManager::GetConfigInfo().cash_out) {
        OpenPanel(PanelName::Panel_red_bag, {1});
    }
}

void Scene_Main::LevelUp() {
    const int level = DataManager::getLevel();
    SetText(m_LevelLeft, std::to_string(level));
    SetText(m_LevelRight, std::to_string(level + 1));
    if (zp::Slider* slider = m_LevelSlider.Get()) {
        const ConfigInfo info = HttpDataManager::GetConfigInfo();
        slider->maxValue = static_cast<float>(info.lvmax);
        slider->SetValueWithoutNotify(static_cast<float>(DataManager::getExp()));
    }
}

void Scene_Main::SetInfo() {
    if (zp::Slider* slider = m_LevelSlider.Get()) {
        slider->SetValueWithoutNotify(static_cast<float>(DataManager::getExp()));
    }
    SetText(m_MaxScore, StringAddUnit::Numdispose(static_cast<float>(DataManager::getMaxScore())));
    SetText(m_Score, StringAddUnit::Numdispose(static_cast<float>(DataManager::getScore())));
}

void Scene_Main::JudgeLevelUp() {
    // Reads the level slider only; levels rise through the level-up dialog.
    if (zp::Slider* slider = m_LevelSlider.Get()) (void)slider->Value();
}

// --- HUD ---

void Scene_Main::SetFunctionNum(const std::string& name, int num) {
    zp::Node* root = skin();
    if (!root) return;
    if (zp::Node* label = root->FindChild("DownBoder/" + name + "/Num")) {
        if (auto* text = label->GetComponent<zp::Text>()) text->text = std::to_string(num);
        label->SetActive(num > 0);
    }
    if (zp::Node* badge = root->FindChild("DownBoder/" + name + "/Video")) badge->SetActive(num <= 0);
}

void Scene_Main::SpecialBall(ClassSphere::Type type) {
    const bool universal = type == ClassSphere::Type::universal;
    const std::string name = universal ? "Btn_universal" : "Btn_gravity";
    auto charges = [universal] { return universal ? DataManager::getUniversalNum() : DataManager::getGravityNum(); };
    if (charges() <= 0) {
        if (AdManager* ads = AdManager::Instance()) {
            zp::Ref<Scene_Main> self(this);
            // The facade hands the reward to the frame loop before calling back.
            ads->showRewardAd(
                [self, universal, name, charges](const std::string&) {
                    if (universal) {
                        DataManager::setUniversalNum(true);
                    } else {
                        DataManager::setGravityNum(true);
                    }
                    if (Scene_Main* scene = self.Get()) scene->SetFunctionNum(name, charges());
                },
                StatisticConstant::rv_location_1);
        }
    } else {
        ClassSphere* waiting = WaitingBall();
        if (!waiting || waiting->SphereType() != ClassSphere::Type::nomal) return;
        if (universal) {
            DataManager::setUniversalNum(false);
        } else {
            DataManager::setGravityNum(false);
        }
        if (Config* config = Config::Instance()) config->CreateTypeSphere(type);
    }
    SetFunctionNum(name, charges());
}

void Scene_Main::RemoveClassSphere() {
    static const std::string kTip = "请点击想要消除的水果";
    if (zp::PlayerPrefs::GetInt("diyiciqingchu", 1) > 0) {
        isRemoveClassSphere = true;
        ShowTips(kTip);
        return;
    }
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    zp::Ref<Scene_Main> self(this);
    ads->showRewardAd(
        [self](const std::string&) {
            Scene_Main* scene = self.Get();
            if (scene) scene->ShowTips(kTip);
            isRemoveClassSphere = true;
            zp::PlayerPrefs::SetInt("diyiciqingchu", 1);
            if (scene) SetText(scene->Retry_Num, "1");
        },
        StatisticConstant::rv_location_2);
}

void Scene_Main::ShowTips(const std::string& text) {
    zp::Node* tips = RemoveObjTips.Get();
    if (!tips || tips->ActiveSelf()) return;  // one tip at a time
    if (tips->ChildCount() > 0) {
        if (auto* label = tips->Child(0)->GetComponentInChildren<zp::Text>(true)) label->text = text;
    }
    tips->SetActive(true);
    Invoke("WaitTimeClose", 2, [this] { WaitTimeClose(); });
}

void Scene_Main::WaitTimeClose() {
    SetActive(RemoveObjTips, false);
}

void Scene_Main::OpenFinger(bool isShow) {
    LogUtil::D("isSHow", isShow ? "True" : "False");
    zp::Node* finger = Finger.Get();
    if (!finger) return;
    finger->SetActive(isShow);
    zp::Ref<Scene_Main> self(this);
    zp::tween::LocalMoveX(finger, -243, 2).SetId("Finger").OnComplete([self, finger = zp::Ref<zp::Node>(finger), isShow] {
        if (!finger) return;
        zp::tween::LocalMoveX(finger.Get(), 243, 2).SetId("Finger2").OnComplete([self, isShow] {
            if (Scene_Main* scene = self.Get()) scene->OpenFinger(isShow);
        });
    });
}

void Scene_Main::CloseFinger() {
    OpenFinger(false);
    zp::tween::Kill("Finger");
    zp::tween::Kill("Finger2");
}

void Scene_Main::ShowNewpeopleHande(int num) {
    if (num >= WithdrawalData::Get03RvNum() && WithdrawalData::BigmySuccessAndIn.empty() &&
        !zp::PlayerPrefs::HasKey(HanderKey)) {
        zp::PlayerPrefs::SetInt(HanderKey, 1);
    }
}

void Scene_Main::RetryNum() {
    SetText(Retry_Num, "0");
}

void Scene_Main::Isopen(bool flag) {
    SetActive(m_CoinEffect, flag);
}
