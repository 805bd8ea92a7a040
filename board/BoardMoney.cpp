/*
 * Shows the stored balance and the progress towards the next withdrawals, and animates their
 * changes. RefreshMoney and updateRvNum each give Fly a callback that starts a count once the
 * number has landed; a credit that leaves the balance high enough goes on from the first to the
 * second. The stored money and video counters are only read here, so they have to be updated
 * before these methods are called. Callbacks run seconds later and therefore hold Refs, which they
 * test before use.
 */
#include "board/BoardMoney.h"

#include "board/BoardUi.h"
#include "board/Scene_Main.h"
#include "economy/WithdrawalData.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "shell/base/AudioMgr.h"
#include "shell/base/ResourceMgr.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using boardui::SetActive;
using boardui::SetText;

namespace {

constexpr const char* kFlyNumber = "Prefabs/FlyNumber";
constexpr float kFlyDelay = 1.0f;
constexpr float kFlySeconds = 1.0f;
constexpr float kCountSeconds = 1.0f;
// Above this balance a credit also steps the 0.3 yuan bar (the large tiers are in reach).
constexpr float kRvStepBalance = 66.0f;

} // namespace

void BoardMoney::Bind(Scene_Main& scene) { m_scene = &scene; }

// Runs from 0.8 to 1.0: 3 of 10 videos give 0.8 + 0.3 * 0.2 = 0.86. Counts outside 0 to required
// are clamped, so 12 of 10 is simply full.
float BoardMoney::ProgressFill(int watched, int required) {
    // Nothing required: the bar is full (no division by nought).
    if (required <= 0) return 1.0f;
    const int w = std::clamp(watched, 0, required);
    return 0.8f + static_cast<float>(w) / static_cast<float>(required) * 0.2f;
}

// A full bar reads "100%" without decimals; below that there are two, so 0.86 reads "86.00%".
std::string BoardMoney::ProgressText(float fill) {
    const double percent = static_cast<double>(fill) * 100.0;
    if (percent >= 100.0 - 1e-6) return "100%";
    return zp::FormatFixed(percent, 2) + "%";
}

void BoardMoney::updateMoney() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    SetText(scene->m_FlyEND, zp::FormatFixed(DataManager::getCurrentMoney(), 2));
    updateTop();
    UpdateProgress();
}

void BoardMoney::updateTop() {
    Scene_Main* scene = m_scene.Get();
    const WithdrawalBase* rules = WithdrawalBase::Instance();
    if (!scene || !rules) return;
    // With lesstixian off this is the same query as the one for the large tier below, so both
    // values agree.
    const float next = rules->GetWithdrawal(Scene_Main::lesstixian ? 0.0f : 0.3f);
    // Compared with a tolerance because 0.3 has no exact float form. Both nodes are only switched
    // off here; this method does not bring them back.
    if (std::abs(next - 0.3f) > 1e-4f) SetActive(scene->m_Money3, false);
    if (next == -1.0f) SetActive(scene->m_WithDraw_Left, false);
    const float large = rules->GetWithdrawal(0.3f);
    const float balance = DataManager::getCurrentMoney();
    // With a tier of 50 and a balance of 12.5 the text names 37.50; a balance beyond the tier
    // gives 0, not a negative amount.
    const double still = large < balance ? 0.0 : static_cast<double>(large) - static_cast<double>(balance);
    SetText(scene->m_zaizhuan,
            "再赚" + zp::FormatFixed(still, 2) + "可提现" + zp::FormatShortest(large) + "元");
}

void BoardMoney::UpdateProgress() {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    const int required = WithdrawalData::Get03RvNum();
    const int watched = WithdrawalData::GetLookRvNumber();
    const float fill = ProgressFill(watched, required);
    if (zp::Image* bar = scene->m_JinDu.Get()) bar->fillAmount = fill;
    SetText(scene->m_look_tip, ProgressText(fill));
    ShowHandWhenFull(watched, required);
}

void BoardMoney::ShowHandWhenFull(int watched, int required) {
    Scene_Main* scene = m_scene.Get();
    if (!scene || scene->isShowHande03) return;
    // Nothing required counts as full, in step with ProgressFill. Otherwise 9 of 10 stops here and
    // 10 of 10 goes on.
    if (required > 0 && std::min(watched, required) < required) return;
    SetActive(scene->Hande_03, true);
    // Set once and not cleared here, so later progress updates do not switch the hand on again.
    scene->isShowHande03 = true;
}

// The callback has three ways to run: at once without a prefab, after the usual two seconds
// without a number or target, or on landing.
void BoardMoney::Fly(const std::string& text, zp::Node* target, std::function<void()> arrived) {
    Scene_Main* scene = m_scene.Get();
    ResourceMgr* resources = ResourceMgr::GetInstance();
    zp::Node* fly = scene && resources ? resources->Instantiate(kFlyNumber, true) : nullptr;
    if (!fly) {
        // No fly-number to show: what it would have led to happens at once.
        if (arrived) arrived();
        return;
    }
    fly->SetName("FlyNumber");
    fly->SetParent(scene->skin() ? scene->skin() : scene->GetNode(), false);
    fly->SetAnchoredPosition({0, 100});
    zp::Node* num = fly->FindChild("num");
    if (num) {
        if (auto* label = num->GetComponent<zp::Text>()) label->text = text;
    }
    zp::Ref<zp::Node> flyRef(fly);
    // The callback runs before the node is destroyed. The Ref covers a fly-number that went away
    // earlier, in which case only the callback is left to do.
    auto done = [flyRef, arrived = std::move(arrived)] {
        if (arrived) arrived();
        if (zp::Node* node = flyRef.Get()) node->GetRuntime().Destroy(node);
    };
    if (!num || !target) {
        zp::tween::NewSequence().AppendInterval(kFlyDelay + kFlySeconds).AppendCallback(done).SetTarget(fly);
        return;
    }
    zp::tween::WorldMove(num, target->WorldPosition(), kFlySeconds)
        .SetDelay(kFlyDelay)
        .SetTarget(fly)
        .OnStart([flyRef] {
            // These ornaments go off when the delay is over and the number starts to move, so they
            // do not stay behind at the fly-in point.
            for (const char* name : {"Image1", "Image", "xing", "xing2"}) {
                zp::Node* node = flyRef.Get();
                if (zp::Node* decoration = node ? node->FindChild(name) : nullptr) decoration->SetActive(false);
            }
        })
        .OnComplete(done);
}

void BoardMoney::RefreshMoney(double amount) {
    Scene_Main* scene = m_scene.Get();
    if (!scene) return;
    AudioMgr::Instance().PlayAudios("07", 1);
    zp::Node* balance = scene->m_FlyEND ? scene->m_FlyEND->GetNode() : nullptr;
    zp::Ref<BoardMoney> self(this);
    // The amount is only the text that flies. With "12.50" on the label and 12.80 stored, "0.30"
    // flies and the label then counts from 12.50 to 12.80.
    Fly(zp::FormatFixed(amount, 2), balance, [self] {
        BoardMoney* money = self.Get();
        Scene_Main* board = money ? money->m_scene.Get() : nullptr;
        if (!board) return;
        zp::Text* label = board->m_FlyEND.Get();
        // The start is parsed back from the label, so its text has to remain a plain number;
        // strtof gives 0 for anything else.
        const float shown = label ? std::strtof(label->text.c_str(), nullptr) : 0.0f;
        // Read on landing, so a further credit made during the flight is part of the goal.
        const float stored = DataManager::getCurrentMoney();
        zp::Ref<zp::Text> labelRef(label);
        zp::tween::Value(shown, stored, kCountSeconds,
                         [labelRef](float value) {
                             if (zp::Text* text = labelRef.Get()) text->text = zp::FormatFixed(value, 2);
                         })
            .SetTarget(label ? label->GetNode() : board->GetNode())
            .OnComplete([self] {
                if (!self.Get()) return;
                self->updateTop();
                // Strictly above: a balance of exactly 66 does not step the bar.
                if (DataManager::getCurrentMoney() > kRvStepBalance) self->updateRvNum();
            });
    });
}

void BoardMoney::updateRvNum() {
    Scene_Main* scene = m_scene.Get();
    if (!scene || !Scene_Main::lesstixian) return;
    zp::Image* bar = scene->m_JinDu.Get();
    if (bar && bar->fillAmount >= 1.0f) return;
    const int required = WithdrawalData::Get03RvNum();
    if (required <= 0) return;
    // One video's share of the bar's last 20 %, in percent (2 for ten videos).
    const double share = 20.0 / static_cast<double>(required);
    zp::Ref<BoardMoney> self(this);
    Fly(zp::FormatShortest(share) + "%", scene->m_Fly03END.Get(), [self] {
        BoardMoney* money = self.Get();
        Scene_Main* board = money ? money->m_scene.Get() : nullptr;
        if (!board) return;
        // Read on landing and captured below, so the bar's goal and the hand's check use the same
        // counts.
        const int q = WithdrawalData::Get03RvNum();
        const int w = WithdrawalData::GetLookRvNumber();
        zp::Ref<zp::Image> barRef(board->m_JinDu.Get());
        zp::Ref<zp::Text> tipRef(board->m_look_tip.Get());
        // Starts from the fill on show, for example 0.84 towards 0.86. Without a bar, start and
        // goal are equal.
        const float from = barRef ? barRef->fillAmount : ProgressFill(w, q);
        zp::tween::Value(from, ProgressFill(w, q), kCountSeconds,
                         [barRef, tipRef](float fill) {
                             if (zp::Image* image = barRef.Get()) image->fillAmount = fill;
                             if (zp::Text* text = tipRef.Get()) text->text = ProgressText(fill);
                         })
            .SetTarget(board->GetNode())
            .OnComplete([self, w, q] {
                if (BoardMoney* m = self.Get()) m->ShowHandWhenFull(w, q);
            });
    });
}
