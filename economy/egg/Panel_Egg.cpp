/*
 * Runs the egg game as a sequence of phases. Show lays out the eggs and fixes the reward, Smash
 * starts the Reveal coroutine, and its result leads through Collect or Skip to Finish, from where
 * PlayAgain can start over. The prize is settled before an egg is tapped, so the choice changes
 * only which egg shows it; the other two show decoys. Ads answer through callbacks that check
 * again that the panel exists, is open and is in the right phase.
 */
#include "economy/egg/Panel_Egg.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "economy/RewardManager.h"
#include "economy/egg/EggRules.h"
#include "economy/egg/EggYoyo.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <charconv>

namespace {

constexpr const char* kTag = "Panel_Egg";
// The reveal variants under each egg's image.
constexpr int kVariants = 3;

// An empty reference makes this a no-op, so a skin lacking a part does not stop the game.
void SetActive(const zp::Ref<zp::Node>& node, bool active) {
    if (zp::Node* n = node.Get()) n->SetActive(active);
}

void SetText(const zp::Ref<zp::Text>& label, const std::string& text) {
    if (zp::Text* t = label.Get()) t->text = text;
}

// The egg's own picture, switched off (its node stays, with the variants under it) once the
// shell has broken.
void ShowEggImage(zp::Node* egg, bool shown) {
    if (!egg) return;
    if (auto* image = egg->GetComponent<zp::Image>()) image->SetEnabled(shown);
}

// Gives null for a missing egg or an index outside its children, so callers have to test the
// result.
zp::Node* Variant(zp::Node* egg, int v) { return egg && v >= 0 && v < egg->ChildCount() ? egg->Child(v) : nullptr; }

} // namespace

void Panel_Egg::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Egg;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Egg::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Egg");
}

void Panel_Egg::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    // Has to come before Show, which works on the references filled here.
    FindParts();
    if (zp::Node* skin = this->skin()) {
        if (const auto* options = skin->GetComponent<EggOptions>()) showRV = options->showRV;
    }
    Show();
}

void Panel_Egg::FindParts() {
    for (int n = 0; n < egg::kEggs; ++n) {
        const std::string i = std::to_string(n);
        const auto k = static_cast<std::size_t>(n);
        eggs[k] = dialogs::FindPart<zp::Node>(*this, "Egg" + i);
        halos[k] = dialogs::FindPart<zp::Node>(*this, "Halo" + i);
        eggSui[k] = dialogs::FindPart<zp::Node>(*this, "SuiOther" + i);
        glows[k] = dialogs::FindPart<zp::Node>(*this, "dan_glow" + i);
        m_sparks[k] = dialogs::FindPart<zp::ParticleSystem>(*this, "Sparks" + i);
        // The wobble sits on the egg's parent, so it can only be looked up once the egg itself is
        // found.
        zp::Node* holder = eggs[k] ? eggs[k]->Parent() : nullptr;
        m_holders[k] = holder ? holder->GetComponent<EggYoyo>() : nullptr;
        if (eggs[k] && !m_holders[k]) dialogs::ReportMissing(*this, "Egg" + i + "/<EggYoyo holder>");
        if (eggs[k] && eggs[k]->ChildCount() < kVariants) dialogs::ReportMissing(*this, "Egg" + i + "/<3 variants>");
    }
    settlement = dialogs::FindPart<zp::Node>(*this, "Settlement");
    normalMoney = dialogs::FindPart<zp::Text>(*this, "normal_reward");
    btnAgain = dialogs::FindPart<zp::Node>(*this, "Btn_again");
    poolReward1 = dialogs::FindPart<zp::Text>(*this, "PoolReward1");
    poolReward2 = dialogs::FindPart<zp::Text>(*this, "PoolReward2");
    poolReward3 = dialogs::FindPart<zp::Text>(*this, "PoolReward3");
    tips = dialogs::FindPart<zp::Node>(*this, "Tips");
    m_bg = dialogs::FindPart<zp::Node>(*this, "Bg");
    City_tip = dialogs::FindPart<zp::Node>(*this, "money_tip");
    zp::Node* box = City_tip.Get();
    // The tip's label is expected as the first child of its box.
    m_tipLabel = box && box->ChildCount() > 0 ? box->Child(0)->GetComponent<zp::Text>() : nullptr;
    if (box && !m_tipLabel) dialogs::ReportMissing(*this, "money_tip/<label>");
}

EggYoyo* Panel_Egg::Holder(int n) const {
    return n >= 0 && n < egg::kEggs ? m_holders[static_cast<std::size_t>(n)].Get() : nullptr;
}

// Serves both the first opening and each new game, so it has to undo whatever Reveal and Finish
// changed.
void Panel_Egg::Show() {
    for (int n = 0; n < egg::kEggs; ++n) {
        const auto k = static_cast<std::size_t>(n);
        zp::Node* eggNode = eggs[k].Get();
        for (int v = 0; v < kVariants; ++v) {
            if (zp::Node* variant = Variant(eggNode, v)) variant->SetActive(false);
        }
        ShowEggImage(eggNode, true);
        SetActive(eggSui[k], false);
        // A new game starts with no egg singled out.
        SetActive(halos[k], false);
        // Also marks the holder as told, so its own Start does not begin the wobble a second time.
        if (EggYoyo* yoyo = Holder(n)) yoyo->DoYoyo();
        SetActive(glows[k], true);
    }
    RewardManager* rewards = RewardManager::Instance();
    // The balance is read anew for each game. Without a manager the fallback reward is used.
    m_Reward = rewards ? rewards->getNextReward(DataManager::getCurrentMoney()) : RewardInfo::Fallback();
    // A reward of 0.25 shows pools of "0.25元", "0.50元" and "1.00元". Collecting credits the single
    // amount.
    SetText(poolReward1, egg::PoolText(m_Reward.reward, 1));
    SetText(poolReward2, egg::PoolText(m_Reward.reward, 2));
    SetText(poolReward3, egg::PoolText(m_Reward.reward, 4));
    SetActive(tips, true);
    SetActive(settlement, false);
    SetActive(btnAgain, false);
    SetActive(m_bg, true);
    m_collected = false;
    m_phase = Phase::Ready;
    // Opens the eggs to taps, once the board and the reward are ready.
    btnCtrl = true;
}

void Panel_Egg::OnClick(zp::Node* node) {
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    // Buttons are matched by node name, so renaming one in the skin cuts it off from its handler.
    // The handlers check for themselves whether the tap is allowed now.
    if (name.starts_with("Btn_Egg_")) {
        Smash(name);
    } else if (name == "Btn_rv_open") {
        Collect();
    } else if (name == "Btn_rv_close") {
        Skip();
    } else if (name == "Btn_again") {
        PlayAgain();
    } else if (name == "Btn_Close") {
        Close();
    }
}

void Panel_Egg::Smash(const std::string& button) {
    if (!btnCtrl) return;
    // "Btn_Egg_<n>": the number after the second '_'.
    const std::size_t first = button.find('_');
    const std::size_t second = first == std::string::npos ? first : button.find('_', first + 1);
    int n = -1;
    if (second != std::string::npos) {
        const char* begin = button.data() + second + 1;
        const char* end = button.data() + button.size();
        const auto [at, error] = std::from_chars(begin, end, n);
        // "Btn_Egg_2" gives 2. For "Btn_Egg_2x" the parse stops before the end with n already set
        // to 2, so it is put back to -1 and rejected below.
        if (error != std::errc() || at != end) n = -1;
    }
    if (n < 0 || n >= egg::kEggs) {
        LogUtil::Error(kTag, "没有这个金蛋: " + button);
        // Leaves btnCtrl set, so the other eggs can still be smashed.
        return;
    }
    // Cleared before the coroutine starts, so a second tap cannot begin another reveal. Show sets
    // it again.
    btnCtrl = false;
    m_phase = Phase::Smashing;
    PostRangeEvent();
    StartCoroutine(Reveal(n, 0, m_Reward.reward.ToDouble(), true, true));
}

// Opens egg e to show variant v with amount a. h marks the chosen egg, which gets the halo and the
// full size; o makes this run go on to open the other eggs and end the round. The parameters are
// taken by value, as the coroutine outlives its caller's expressions.
zp::Routine Panel_Egg::Reveal(int e, int v, double a, bool h, bool o) {
    const auto k = static_cast<std::size_t>(e);
    if (h) SetActive(halos[k], true);
    if (EggYoyo* yoyo = Holder(e)) {
        // The endless wobble has to stop first, or two tweens would turn the holder at once.
        yoyo->StopYoyo();
        zp::tween::LocalRotate(yoyo->GetNode(), {0, 0, 0}, kTurnBack);
    }
    co_await zp::WaitForSeconds(kBeforeBreak);

    SetActive(eggSui[k], true);
    ShowEggImage(eggs[k].Get(), false);
    SetActive(glows[k], false);
    if (zp::ParticleSystem* sparks = m_sparks[k].Get()) {
        // Particles are ordered among canvases: just over the one the dialog is drawn in
        // (known once it stands in its layer), so that they fly in front of the eggs.
        if (const auto* canvas = sparks->GetNode()->GetComponentInParent<zp::Canvas>()) {
            sparks->sortingOrder = canvas->sortingOrder + 1;
        }
        sparks->Play();
    }
    AudioMgr::Instance().PlayAudios("02", 1);
    co_await zp::WaitForSeconds(kBroken);

    GrowVariant(e, v, a, h ? 1.0f : kDecoyScale);
    co_await zp::WaitForSeconds(kAfterGrow);
    // The runs for the decoys end here; otherwise each would open further eggs in turn.
    if (!o) co_return;

    const std::vector<RewardInfo>& table = RewardManager::mCurrentList;
    const egg::Decoys decoys = egg::DrawDecoys(GetRuntime().GetRandom(), static_cast<int>(table.size()));
    // Both decoys show the same amount. With an empty table the row is -1 and they repeat the
    // prize.
    const double decoy = decoys.row >= 0 ? table[static_cast<std::size_t>(decoys.row)].reward.ToDouble() : a;
    const std::array<int, 2> others = egg::OtherEggs(e);
    // If egg 1 was chosen, the others are 0 and 2; with variants {2, 1}, egg 0 shows variant 2 and
    // egg 2 shows variant 1.
    StartCoroutine(Reveal(others[0], decoys.variants[0], decoy, false, false));
    StartCoroutine(Reveal(others[1], decoys.variants[1], decoy, false, false));
    // The two runs go side by side and are not awaited. This fixed pause stands in for their
    // length, so a change to the reveal times has to take kDecoys into account.
    co_await zp::WaitForSeconds(kDecoys);

    SetActive(settlement, true);
    SetActive(m_bg, false);
    SetText(normalMoney, egg::PrizeText(a));
    AudioMgr::Instance().PlayAudios("06", 1);
    // Until this is set, Collect and Skip ignore taps.
    m_phase = Phase::Result;
}

void Panel_Egg::GrowVariant(int e, int v, double amount, float scale) {
    zp::Node* eggNode = eggs[static_cast<std::size_t>(e)].Get();
    zp::Node* variant = Variant(eggNode, v);
    if (!variant) return;
    variant->SetActive(true);
    zp::Node* label = variant->ChildCount() > 0 ? variant->Child(0) : nullptr;
    if (auto* text = label ? label->GetComponent<zp::Text>() : nullptr) text->text = egg::PrizeText(amount);

    // The amount stands where it ends up while the prize grows in behind it, and goes back
    // under the prize with its own placement once the prize is full size.
    const zp::Vec3 at = label ? label->LocalPosition() : zp::Vec3{};
    const zp::Vec3 size = label ? label->LocalScale() : zp::Vec3{1, 1, 1};
    if (label) {
        label->SetParent(eggNode);
        // Converts the label's place from the variant's space to the egg's: with the variant at y
        // 10, the label at y 40 in it and a scale of 0.5, it lands at y 30.
        label->SetLocalPosition(variant->LocalPosition() + at * scale);
        label->SetLocalScale({size.x * scale, size.y * scale, size.z});
    }
    // The label has left the variant by now, otherwise it would shrink to nothing with it.
    variant->SetLocalScale({0, 0, 1});
    // The nodes may be gone when the tween completes, so the callback holds references and tests
    // them.
    const zp::Ref<zp::Node> labelRef(label), variantRef(variant);
    zp::tween::Scale(variant, {scale, scale, 1}, kGrow).OnComplete([labelRef, variantRef, at, size] {
        zp::Node* l = labelRef.Get();
        zp::Node* p = variantRef.Get();
        if (!l || !p) return;
        l->SetParent(p);
        // The label has to be child 0 again, because that is how the next game's reveal finds it.
        l->SetAsFirstSibling();
        l->SetLocalPosition(at);
        l->SetLocalScale(size);
    });
}

void Panel_Egg::Collect() {
    if (m_phase != Phase::Result) return;
    // Counts the tap itself, whether or not a video is available.
    StatisticUtil::sendEvent("egg_game_get_click");
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->hasRewardAd()) {
        Tip(kNoVideoTip);
        return;
    }
    SetActive(m_bg, true);
    // The reward comes back on the frame loop; the game may be gone by then.
    const zp::Ref<Panel_Egg> self(this);
    ads->showRewardAd([self](const std::string&) {
        if (Panel_Egg* panel = self.Get()) panel->OnCollectGranted();
    }, StatisticConstant::rv_location_1);
}

void Panel_Egg::OnCollectGranted() {
    // One credit per game, and only while its result is up (not after a skip or a new game).
    if (m_closed || m_collected || m_phase != Phase::Result) return;
    // Set before the credit, so a repeated callback for this result is turned away.
    m_collected = true;
    StatisticUtil::sendEvent("egg_game_rv_show");
    DataManager::addMoney(m_Reward.reward.ToFloat());
    // A zero reward raises no refresh, though the game still finishes.
    if (m_Reward.reward.Units() != 0) {
        if (Config* config = Config::Instance()) config->RefreshMoney.Invoke(m_Reward.reward.ToDouble());
    }
    Finish();
}

void Panel_Egg::Skip() {
    if (m_phase != Phase::Result) return;
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    const zp::Ref<Panel_Egg> self(this);
    ads->showInterstitialAd([self](const std::string&) {
        Panel_Egg* panel = self.Get();
        // Two taps can both pass the test above before an ad ends. The first callback moves the
        // phase to Finished, and the second then does nothing.
        if (panel && !panel->m_closed && panel->m_phase == Phase::Result) panel->Finish();
    }, StatisticConstant::inter_location_1);
}

// The common end of Collect and Skip. It shows the replay button and sets the phase PlayAgain asks
// for.
void Panel_Egg::Finish() {
    SetActive(settlement, false);
    SetActive(tips, false);
    SetActive(btnAgain, true);
    m_phase = Phase::Finished;
}

void Panel_Egg::PlayAgain() {
    if (m_phase != Phase::Finished) return;
    StatisticUtil::sendEvent("egg_game_again_click");
    // Without showRV a new game starts at once; with it, only after a rewarded video.
    if (!showRV) {
        NewGame();
        return;
    }
    AdManager* ads = AdManager::Instance();
    // Without a video the tap does nothing (the facade starts loading one).
    if (!ads || !ads->hasRewardAd()) return;
    const zp::Ref<Panel_Egg> self(this);
    ads->showRewardAd([self](const std::string&) {
        Panel_Egg* panel = self.Get();
        // After a first callback has started a new game the phase is Ready, so a second one cannot
        // reset that game midway.
        if (!panel || panel->m_closed || panel->m_phase != Phase::Finished) return;
        StatisticUtil::sendEvent("egg_game_rv_show");
        panel->NewGame();
    }, StatisticConstant::rv_location_1);
}

void Panel_Egg::NewGame() {
    Show();
    PostRangeEvent();
}

void Panel_Egg::PostRangeEvent() { MsgDispatcher::SendMsg(this, kRangeEvent, {std::any(true), std::any(2)}); }

void Panel_Egg::Tip(const std::string& text) {
    zp::Node* box = City_tip.Get();
    // A tip already on screen keeps its text and its remaining time.
    if (!box || box->ActiveSelf()) return;
    SetText(m_tipLabel, text);
    box->SetActive(true);
    const zp::Ref<zp::Node> boxRef(box);
    Invoke("HideTip", kTipSeconds, [boxRef] {
        if (zp::Node* b = boxRef.Get()) b->SetActive(false);
    });
}

void Panel_Egg::Close() {
    if (m_closed) return;
    // Set before the base class closes the panel, so a repeated call or an ad callback arriving
    // from here on finds it closed.
    m_closed = true;
    btnCtrl = false;
    PanelBase::Close();
}
