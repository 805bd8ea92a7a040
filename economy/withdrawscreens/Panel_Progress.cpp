/*
 * Lists the progress tasks as rows and turns a tap on a full one into a withdrawal request. OnInit
 * finds the list and binds the tip, then Rebuild makes one row per task from the skin's template.
 * A tap looks the task up again and goes through OnRowTapped, which either shows a tip or calls
 * Submit. A successful answer marks the task finished and rebuilds the list. isLoading is shared
 * between taps and lets one request run at a time.
 */
#include "economy/withdrawscreens/Panel_Progress.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticUtil.h"
#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/json/NumberFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

const zp::Color kLocked{0.6f, 0.6f, 0.6f, 1};
constexpr const char* kSkin = "Panel/Panel_Progress";
constexpr float kRowGap = 20;

// The row "taskItem" as the skin's template describes it: rows are built from it as the skin
// itself was, so each is a fresh copy of the template's row.
std::optional<zp::NodeTemplate> RowTemplate(const std::string& skinPath) {
    const std::shared_ptr<const zp::NodeTemplate> skin = zp::Templates::Load(skinPath);
    if (!skin) return std::nullopt;
    // A stack of nodes still to visit, taken from the back, so later siblings are searched first.
    // The pointers lead into the skin's tree and stay valid while `skin` is held.
    std::vector<const nlohmann::json*> open{&skin->root};
    while (!open.empty()) {
        const nlohmann::json* node = open.back();
        open.pop_back();
        if (!node->is_object()) continue;
        if (node->contains("name") && (*node)["name"] == "taskItem") return zp::NodeTemplate{skinPath + "#taskItem", *node};
        if (auto children = node->find("children"); children != node->end() && children->is_array()) {
            for (const nlohmann::json& child : *children) open.push_back(&child);
        }
    }
    return std::nullopt;
}

void SetText(zp::Node* row, const char* name, const std::string& value) {
    // A null row or a label the skin lacks is skipped without a report.
    if (auto* text = row ? ComponentEx::SeachTrs<zp::Text>(row, name) : nullptr) text->text = value;
}

} // namespace

void Panel_Progress::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Progress;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::None;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Progress::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath(kSkin);
}

void Panel_Progress::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    if (AdManager* ads = AdManager::Instance()) ads->hideBanner();
    // The skin's own row only shows what a row looks like; the rows are built from its template.
    zp::Node* model = dialogs::FindPart<zp::Node>(*this, "taskItem");
    m_content = dialogs::FindPart<zp::Node>(*this, "tasksContent");
    // Should the model stand inside the list, Rebuild removes it with the old rows; nothing needs
    // it afterwards.
    dialogs::SetPartActive(model, false);
    // Bound before Rebuild creates the buttons whose taps show tips.
    m_tip.Bind(*this);
    Rebuild();
}

void Panel_Progress::Rebuild() {
    zp::Node* content = m_content.Get();
    if (!content) return;
    // The old rows leave the list at once, so the new ones are the only children.
    for (zp::Node* row : content->Children()) {
        row->SetParent(nullptr);
        GetRuntime().Destroy(row);
    }
    const std::optional<zp::NodeTemplate> rowTemplate = RowTemplate(kSkin);
    if (!rowTemplate) {
        dialogs::ReportMissing(*this, "taskItem");
        return;
    }
    const int level = DataManager::maxlevel();
    // The rows stack down from the top of the list, a gap between them.
    float top = 0;
    for (const TaskInfo& task : ProgressRewardManager::getTaskInfoList()) {
        zp::Node* row = zp::Templates::Instantiate(*rowTemplate, content);
        if (!row) continue;
        row->SetActive(true);
        const float height = row->RectSize().y;
        // Places the row's centre half its height below `top`. With rows 100 high, the first sits
        // at -50, `top` becomes 120 and the second sits at -170.
        row->SetLocalPosition(zp::Vec3(0, -(top + height * 0.5f), 0));
        top += height + kRowGap;
        SetText(row, "left_money", zp::FormatShortest(task.money) + "元");
        SetText(row, "center_money", zp::FormatShortest(task.money));
        if (auto* bar = ComponentEx::SeachTrs<zp::Image>(row, "jindu_fg")) {
            // Progress is kept in percent; the bar fills from 0 to 1.
            bar->fillAmount = std::clamp(task.progress / 100.0f, 0.0f, 1.0f);
        }
        if (auto* go = ComponentEx::SeachTrs<zp::Image>(row, "goToClick")) {
            // Only the colour changes: a locked row still takes taps, and OnRowTapped explains the
            // refusal.
            go->color = level >= task.Unlocking ? zp::Color::White() : kLocked;
        }
        if (auto* button = ComponentEx::SeachTrs<zp::Button>(row, "goToClick")) {
            const zp::Ref<Panel_Progress> self(this);
            // The listener keeps the task's number rather than the task, so a tap judges the
            // progress and finish state of that moment, not those from when the row was built.
            const int number = task.task;
            button->onClick.AddListener([self, number] {
                if (!self) return;
                for (const TaskInfo& current : ProgressRewardManager::getTaskInfoList()) {
                    if (current.task == number) self->OnRowTapped(current);
                }
            });
        }
    }
    // Takes off the gap counted after the last row: two rows of 100 bring `top` to 240 and the
    // list to 220. An empty list would give -20, hence the floor of 0.
    content->SetRectSize(zp::Vec2(content->RectSize().x, std::max(0.0f, top - kRowGap)));
}

void Panel_Progress::OnRowTapped(const TaskInfo& task) {
    if (task.progress >= 100) {
        if (task.isFinish) {
            m_tip.Show("已经提过了");
        } else {
            Submit(task);
        }
        return;
    }
    // The level is named before the progress: at level 3, a task unlocking at 5 gets the level tip
    // however far it has come.
    m_tip.Show(DataManager::maxlevel() < task.Unlocking ? "还未达到解锁等级" : "进度没完成");
}

void Panel_Progress::Submit(const TaskInfo& task) {
    if (WithdrawalData::openId && WithdrawalData::openId->empty()) {
        // Returns before isLoading is set, so the page still takes taps after a login attempt.
        m_tip.StartWeChatLogin();
        return;
    }
    if (isLoading) return;
    WithdrawalBase* rules = WithdrawalBase::Instance();
    if (!rules) return;
    // Must be set before the request: without a backend client the callback runs inside the call
    // and clears the flag, and setting it afterwards would block every later tap. It also follows
    // the null check above, whose return would leave it set.
    isLoading = true;
    const std::string amount = zp::FormatFixed(task.money, 2);
    StatisticUtil::sendEvent("cashpage_click_apply", {{"cash_amount", amount}, {"withdraw_name", amount}});
    const zp::Ref<Panel_Progress> self(this);
    // The task is captured by value because the caller's reference may be gone when the answer
    // comes.
    rules->StratWithdrawalProgress(static_cast<float>(task.money), [self, task](bool success, const std::string& text) {
        Panel_Progress* screen = self.Get();
        if (!screen) return;
        if (success) {
            TaskInfo done = task;
            done.isFinish = true;
            ProgressRewardManager::setTaskInfo(done);
            // Rows hold no link to their task's state, so the change shows only once they are
            // built anew.
            screen->Rebuild();
        }
        screen->m_tip.Show(text);
        // Reached on success and failure alike, so a refused request can be tried again.
        screen->isLoading = false;
    });
}

void Panel_Progress::OnClick(zp::Node* node) {
    if (!node || node->Name() != "Btn_Close") return;
    // Undoes the hideBanner of OnInit.
    if (AdManager* ads = AdManager::Instance()) ads->showBanner();
    Close();
}
