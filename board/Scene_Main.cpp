/*
 * Sets up the board scene and passes its work on to seven room components on the same node. OnInit
 * leads to InitData, which makes the rooms, looks up the skin's nodes, subscribes to Config's
 * events and starts the rooms; OnShowed then restores a saved board or counts a new level. After
 * that, control comes in through clicks, the frame update, Config's events and direct calls, and
 * nearly all of it ends in a one-line forward to a room. The forwards test their room first, so a
 * call before MakeRooms does nothing or returns an empty value.
 */
#include "board/Scene_Main.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/BuildConfig.h"
#include "board/BoardButtons.h"
#include "board/BoardDropLoop.h"
#include "board/BoardFailure.h"
#include "board/BoardHud.h"
#include "board/BoardMoney.h"
#include "board/BoardOffers.h"
#include "board/BoardPromotions.h"
#include "board/BoardTools.h"
#include "board/Config.h"
#include "economy/WithdrawalData.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

template <class T>
zp::Ref<T> Seek(zp::Node* root, std::string_view name) {
    return zp::Ref<T>(ComponentEx::SeachTrs<T>(root, name));
}

} // namespace

// --- view hooks ---

void Scene_Main::OnInitSkinFront() {
    SetMainSkinPath("Scene/Scene_Main");
}

void Scene_Main::OnInitFront() {
    SceneBase::OnInitFront();
    // Set after the base call, so that nothing the base does there can overwrite it.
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
    // Both calls come before the save is looked at, so saved balls are placed on a board whose
    // Config has already been prepared.
    config->CreateDefute();
    config->CreateLevel();
    if (config->isExistsFile()) {
        // The balls go back first and the grace follows, since it is meant for a board that
        // already holds them.
        GetSaveValue();
        if (m_dropLoop) m_dropLoop->GraceAfterRestore();
    } else {
        // Runs only without a save: going on with a saved board does not add to the level count
        // again.
        DataManager::addLevel(1);
    }
}

// Takes the board's handlers off Config's events. OnShowed does not put them back; that happens in
// AddEvent, by way of InitData.
void Scene_Main::OnHiding() {
    SceneBase::OnHiding();
    for (auto& detach : m_detach) detach();
    m_detach.clear();
}

// Covers a scene destroyed without being hidden first. After OnHiding the list is already empty
// and the loop does nothing.
void Scene_Main::OnDestroy() {
    for (auto& detach : m_detach) detach();
    m_detach.clear();
    // Another board may have put itself in instacne during its own InitData; the test keeps this
    // one from wiping that newer entry.
    if (instacne.Get() == this) instacne.Reset();
}

void Scene_Main::OnClick(zp::Node* node) {
    if (!node) return;
    // The node's name is the key into the button table; a name without a row is ignored.
    if (const BoardButton* row = FindBoardButton(node->Name())) PressBoardButton(*row, *this);
}

void Scene_Main::OnDown(zp::Node* node) {
    if (node && node->Name() == "Btn_DragArea") SetSphere(true);
}

// --- set-up ---

void Scene_Main::MakeRooms() {
    // The rooms are made as a set, so the first stands for all seven. A repeated InitData keeps
    // them instead of adding a second set to the node.
    if (m_dropLoop) return;
    zp::Node* node = GetNode();
    m_dropLoop = node->AddComponent<BoardDropLoop>();
    m_failure = node->AddComponent<BoardFailure>();
    m_hud = node->AddComponent<BoardHud>();
    m_offers = node->AddComponent<BoardOffers>();
    m_tools = node->AddComponent<BoardTools>();
    m_money = node->AddComponent<BoardMoney>();
    m_promotions = node->AddComponent<BoardPromotions>();
    // Binding waits until all seven exist, so a Bind that calls back into the scene finds the room
    // behind each forward.
    m_dropLoop->Bind(*this);
    m_failure->Bind(*this);
    m_hud->Bind(*this);
    m_offers->Bind(*this);
    m_tools->Bind(*this);
    m_money->Bind(*this);
    m_promotions->Bind(*this);
}

// The order matters. The rooms come first because the forwards used below do nothing without them
// and m_hud, m_offers, m_tools and m_promotions are later used unchecked. FindObj must run before
// Config is given the nodes, or it would receive the fields still unset.
void Scene_Main::InitData() {
    MakeRooms();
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
    // LevelUp and SetInfo are called directly here to fill the HUD once; later calls also arrive
    // through the Config events of the same names.
    LevelUp();
    SetInfo();
    SetFunctionNum("Btn_gravity", DataManager::getGravityNum());
    SetFunctionNum("Btn_universal", DataManager::getUniversalNum());
    if (config) config->isCanSave = true;
    OpenFinger(true);
    StatisticUtil::sendEvent("home_show");
    if (config && config->m_First()) StatisticUtil::sendEvent("home_show_first");
    AudioMgr::Instance().PlayBGAudios(true, 1);

    m_hud->SizeBottomBorder();
    // The HUD is both the component that runs this routine and, through the forward, the one that
    // supplies it.
    m_hud->StartCoroutine(OpenNetwork());
    m_offers->OfferUpdate();
    app_channelConfig();
    updateTop();
    UpdateProgress();
    m_hud->ShowBalance();
    m_tools->SetUpRemovalTool();
    m_promotions->StartPromotions();
    // The developer buttons are in every skin, hidden; only a developer build shows them.
    if constexpr (BuildConfig::DeveloperBuild()) {
        for (const char* name : {"Btn_Gm", "InputField_", "Btn_Gm2"}) {
            if (zp::Node* node = ComponentEx::SeachTrs<zp::Node>(skin(), name)) node->SetActive(true);
        }
    }
}

// The strings are the skin's node names and must match it letter for letter, "DownBoder" included.
// Several differ from their field: m_FlyEND is "WithDraw_Text", m_Fly03END is "JinDuDi" and
// m_Money3 is "Btn_03". The rooms read these fields, so a lookup belongs here even when this class
// does not use it.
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
    // Called on the root itself rather than through the search helper, hence its own null test.
    m_NONetwork = root ? root->FindChild("NONetwork") : nullptr;
    Hande_03 = Seek<zp::Node>(root, "Hande_03");
    m_WithDraw_Left = Seek<zp::Node>(root, "m_WithDraw_Left");
    m_Money3 = Seek<zp::Node>(root, "Btn_03");
    m_Retry = Seek<zp::Node>(root, "Btn_Retry");
    m_FlyCart = Seek<zp::Node>(root, "Btn_FlyCart");
    m_zaizhuan = Seek<zp::Text>(root, "zaizhuan");
    m_look_tip = Seek<zp::Text>(root, "Text_Look_Tip");
    Retry_Num = Seek<zp::Text>(root, "Retry_Num");
    m_JinDu = Seek<zp::Image>(root, "JinDu");
}

// Each call adds a full set of handlers. The entries in m_detach have to run before the next call,
// or one event would be handled twice. Without a Config nothing is attached.
void Scene_Main::AddEvent() {
    Config* config = Config::Instance();
    if (!config) return;
    // The handlers capture this reference, not a bare this, and test it on each call, so an event
    // raised after the scene is gone does nothing.
    zp::Ref<Scene_Main> self(this);
    auto attach = [&](auto& event, auto handler) {
        const int id = event.Add(handler);
        zp::Ref<Config> hub(config);
        // The event is a member of Config, so this pointer is good only as long as Config lives;
        // the undo step checks hub before it touches target.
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
    // Three events feed a method of another name: isWipes goes to Isopen, ShowHandeImg to
    // ShowNewpeopleHande and QQMergaSkyCart to ShowAliRead.
    attach(config->isWipes, [self](bool flag) { if (self) self->Isopen(flag); });
    attach(config->updateMoney, [self] { if (self) self->updateMoney(); });
    attach(config->RefreshMoney, [self](double amount) { if (self) self->RefreshMoney(amount); });
    attach(config->updateRvNum, [self] { if (self) self->updateRvNum(); });
    attach(config->ShowHandeImg, [self](int num) { if (self) self->ShowNewpeopleHande(num); });
    attach(config->CreatRed, [self] { if (self) self->CreatRed(); });
    attach(config->QQMergaSkyCart, [self](int num) { if (self) self->ShowAliRead(num); });
}

void Scene_Main::app_channelConfig() {
    if (m_offers) m_offers->app_channelConfig();
}

ClassSphere* Scene_Main::WaitingBall() const {
    return m_dropLoop ? m_dropLoop->WaitingBall() : nullptr;
}

// --- drop loop and failure sequence ---

void Scene_Main::Update() {
    // The drop loop ends the frame early when a press meant a drop it could not make.
    if (m_dropLoop && !m_dropLoop->Tick()) return;
    // Reached when the drop loop's Tick returns true. Before MakeRooms neither room exists and the
    // frame passes without work.
    if (m_failure) m_failure->Tick();
}

void Scene_Main::SetSphere(bool isShow) {
    // Only false drops the ball; the true that OnDown passes for a press returns here at once.
    if (isShow || !m_dropLoop) return;
    m_dropLoop->Drop();
}

zp::Routine Scene_Main::create() {
    return m_dropLoop ? m_dropLoop->create() : zp::Routine{};
}

void Scene_Main::isFailBoom() {
    if (m_failure) m_failure->isFailBoom();
}

void Scene_Main::BoomEffet(ClassSphere* ball) {
    if (m_failure) m_failure->BoomEffet(ball);
}

zp::Routine Scene_Main::WaitBoom(zp::Ref<ClassSphere> ball) {
    // The reference is handed on by move, so the routine holds its own handle to the ball instead
    // of depending on the caller's.
    return m_failure ? m_failure->WaitBoom(std::move(ball)) : zp::Routine{};
}

void Scene_Main::RetryEvent() {
    if (m_failure) m_failure->RetryEvent();
}

zp::Routine Scene_Main::OpenNetwork() {
    return m_hud ? m_hud->OpenNetwork() : zp::Routine{};
}

void Scene_Main::GetSaveValue() {
    if (m_dropLoop) m_dropLoop->PlaceSavedBalls();
}

// --- scoring and offers ---

void Scene_Main::QQMergaFront(int fen) {
    if (m_hud) m_hud->QQMergaFront(fen);
}

void Scene_Main::QQMergaDone() {
    // Merge events are split between rooms: QQMergaFront, with its number, goes to the HUD, and
    // QQMergaDone goes to the offers.
    if (m_offers) m_offers->QQMergaDone();
}

void Scene_Main::showRedBag() {
    if (m_offers) m_offers->showRedBag();
}

void Scene_Main::LevelUp() {
    if (m_hud) m_hud->LevelUp();
}

void Scene_Main::SetInfo() {
    if (m_hud) m_hud->SetInfo();
}

void Scene_Main::JudgeLevelUp() {
    if (m_hud) m_hud->JudgeLevelUp();
}

// --- HUD ---

void Scene_Main::SetFunctionNum(const std::string& name, int num) {
    if (m_hud) m_hud->SetFunctionNum(name, num);
}

void Scene_Main::updateMoney() {
    if (m_money) m_money->updateMoney();
}

void Scene_Main::updateTop() {
    if (m_money) m_money->updateTop();
}

void Scene_Main::RefreshMoney(double amount) {
    if (m_money) m_money->RefreshMoney(amount);
}

void Scene_Main::UpdateProgress() {
    if (m_money) m_money->UpdateProgress();
}

void Scene_Main::updateRvNum() {
    if (m_money) m_money->updateRvNum();
}

void Scene_Main::Isopen(bool flag) {
    if (m_hud) m_hud->Isopen(flag);
}

// --- tools and hints ---

void Scene_Main::SpecialBall(ClassSphere::Type type) {
    if (m_tools) m_tools->SpecialBall(type);
}

void Scene_Main::RemoveClassSphere() {
    if (m_tools) m_tools->RemoveClassSphere();
}

void Scene_Main::RetryNum() {
    // Handled by the tools room, although the Retry_Num label it shares a name with is looked up
    // among the HUD's nodes.
    if (m_tools) m_tools->RetryNum();
}

void Scene_Main::ShowTips(const std::string& text) {
    if (m_tools) m_tools->ShowTips(text);
}

void Scene_Main::WaitTimeClose() {
    if (m_tools) m_tools->WaitTimeClose();
}

void Scene_Main::OpenFinger(bool isShow) {
    if (m_tools) m_tools->OpenFinger(isShow);
}

void Scene_Main::CloseFinger() {
    if (m_tools) m_tools->CloseFinger();
}

void Scene_Main::ShowNewpeopleHande(int num) {
    // Reached in two ways: from InitData with the number WithdrawalData gives, and from Config's
    // ShowHandeImg event with the number it carries.
    if (m_tools) m_tools->ShowNewpeopleHande(num);
}

// --- promotions ---

void Scene_Main::Tips() {
    if (m_promotions) m_promotions->Tips();
}

void Scene_Main::DisTips() {
    if (m_promotions) m_promotions->DisTips();
}

std::string Scene_Main::GenerateText() {
    // Callers get an empty string while there is no promotions room, so the result needs no null
    // test.
    return m_promotions ? m_promotions->GenerateText() : std::string();
}

void Scene_Main::WithDraw() {
    if (m_promotions) m_promotions->WithDraw();
}

void Scene_Main::CreatRed() {
    if (m_promotions) m_promotions->CreatRed();
}

void Scene_Main::OpenSkyCart() {
    if (m_promotions) m_promotions->OpenSkyCart();
}

void Scene_Main::ShowAliRead(int num) {
    if (m_promotions) m_promotions->ShowAliRead(num);
}
