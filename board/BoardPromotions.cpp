#include "board/BoardPromotions.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "board/BoardButtons.h"
#include "board/BoardUi.h"
#include "board/ObjectPool.h"
#include "board/Scene_Main.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "device/NetworkHelper.h"
#include "economy/RewardManager.h"
#include "economy/WithdrawalData.h"
#include "shell/controls/ButtonEx.h"
#include "state/DataManager.h"
#include "platform/core/Node.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

#include <cstdlib>

namespace {

// The counted merges at which the shopping dialog is offered.
constexpr int kSkyCartMerges[] = {12, 37, 57};

// The red packet dialog's page of the floating envelope.
constexpr int kFloatingEnvelopePage = 3;

// Tells the marquee's stream apart from the run's own for the same seed.
constexpr std::uint64_t kDigitsStream = 0x6D61727175656521ull;

// Children of `node` that are not on their way out this frame.
bool HasLiveChild(zp::Node* node) {
    for (zp::Node* child : node->Children()) {
        if (!child->IsDestroying()) return true;
    }
    return false;
}

// Decimal digits of `id` (its sign not counted).
std::size_t DigitsOf(int id) {
    std::string text = std::to_string(id);
    if (!text.empty() && text.front() == '-') text.erase(0, 1);
    return text.size();
}

} // namespace

void BoardPromotions::Bind(Scene_Main& scene) {
    m_scene = &scene;
    m_digits.Seed(GetRuntime().GetRandom().Seed() ^ kDigitsStream);
}

void BoardPromotions::StartPromotions() {
    Invoke("OpenSkyCart", kOpenSkyCart, [this] { OpenSkyCart(); });
    Invoke("Tips", kFirstTips, [this] { Tips(); });
    WithDraw();
}

// --- marquee ---

void BoardPromotions::Tips() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    // Offline the marquee stays off: nothing schedules it again until the board is set up anew.
    if (!NetworkHelper::checkNetwork()) return;
    scene->tips = GenerateText();
    boardui::SetText(scene->broadcast_Text, scene->tips);
    boardui::SetActive(scene->broadcast, true);
    Invoke("DisTips", kTipsShown, [this] { DisTips(); });
}

void BoardPromotions::DisTips() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    scene->ID.clear();
    boardui::SetActive(scene->broadcast, false);
    Invoke("Tips", kTipsHidden, [this] { Tips(); });
}

std::string BoardPromotions::GenerateText() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return {};
    const int userId = WithdrawalData::GetUserId();
    const std::string own = std::to_string(userId);
    const std::size_t digits = DigitsOf(userId);
    // A draw that happens to be the player's own id grows by as many digits again, so the
    // text never names the player.
    do {
        for (std::size_t i = 0; i < digits; ++i) scene->ID += static_cast<char>('0' + m_digits.Range(0, 10));
    } while (scene->ID == own);
    // The id stands out in gold, as the rest of the board's winner texts.
    return "恭喜ID<color=#FFE36E>" + scene->ID + "</color>成功提现100元";
}

// --- the red envelope ornament and the floating envelope ---

void BoardPromotions::WithDraw() {
    Scene_Main* scene = m_scene.Get();
    zp::Node* ornament = scene ? scene->m_AllRed.Get() : nullptr;
    if (!ornament) return;
    zp::Ref<BoardPromotions> self(this);
    zp::tween::NewSequence()
        .Append(zp::tween::LocalRotate(ornament, {0, 0, 20}, 0.1f))
        .Append(zp::tween::LocalRotate(ornament, {0, 0, -20}, 0.2f))
        .Append(zp::tween::LocalRotate(ornament, {0, 0, 0}, 0.1f))
        .OnComplete([self] {
            if (BoardPromotions* promotions = self.Get()) {
                promotions->Invoke("WithDraw", kWiggleRest, [promotions] { promotions->WithDraw(); });
            }
        });
}

void BoardPromotions::CreatRed() {
    Scene_Main* scene = m_scene.Get();
    zp::Node* holder = scene ? scene->m_AllRed.Get() : nullptr;
    if (!holder || HasLiveChild(holder)) return;
    RewardManager* rewards = RewardManager::Instance();
    const RewardInfo next = rewards ? rewards->getNextReward(DataManager::getCurrentMoney()) : RewardInfo{};
    if (!(next.reward.ToDouble() > 0)) return;
    ObjectPool* pool = ObjectPool::Instance();
    ButtonEx* button = pool ? pool->Spawn<ButtonEx>("RedEnvelope", holder) : nullptr;
    if (!button) {
        LogUtil::Error("CreatRed", "没有悬浮红包 \"RedEnvelope\"");
        return;
    }
    zp::Node* envelope = button->GetNode();
    envelope->SetLocalPosition({0, 0, 0});
    envelope->SetLocalScale({1, 1, 1});
    StatisticUtil::sendEvent("Suspended_red_envelope_show");

    zp::Ref<zp::Node> floating(envelope);
    button->onClick.AddListener([floating] {
        StatisticUtil::sendEvent("Suspended_red_envelope_click");
        AdManager* ads = AdManager::Instance();
        if (!ads || !ads->hasRewardAd()) return;
        // The facade hands the reward to the frame loop before calling back; the player has
        // watched the video, so the envelope pays even if it timed out meanwhile.
        ads->showRewardAd(
            [floating](const std::string&) {
                if (zp::Node* node = floating.Get()) node->GetRuntime().Destroy(node);
                if (HttpDataManager::GetConfigInfo().cash_out) {
                    OpenBoardPanel<PanelName::Panel_red_bag>({.page = kFloatingEnvelopePage});
                }
            },
            StatisticConstant::rv_location_4);
    });
    StartCoroutine(DestroyRed(floating));
}

zp::Routine BoardPromotions::DestroyRed(zp::Ref<zp::Node> envelope) {
    co_await zp::WaitForSeconds(kRedLifetime);
    if (zp::Node* node = envelope.Get()) GetRuntime().Destroy(node);
}

// --- shopping ---

void BoardPromotions::OpenSkyCart() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    if (HttpDataManager::GetConfigInfo().taobao__icon_home && AndroidSend::IsAliRead()) {
        StatisticUtil::sendEvent("taobao__icon_home_show");
        boardui::SetActive(scene->m_FlyCart, true);
    }
}

void BoardPromotions::ShowAliRead(int num) {
    bool counted = false;
    for (int merge : kSkyCartMerges) counted = counted || merge == num;
    if (!counted) return;
    if (AndroidSend::IsAliRead() && HttpDataManager::GetConfigInfo().taobao__dialog) {
        OpenBoardPanel<PanelName::Panel_SkyCart>();
    }
}
