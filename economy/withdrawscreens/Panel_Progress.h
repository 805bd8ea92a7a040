// The progress-task screen: one row per task of the progress record (its amount, its
// progress bar, a withdraw button tinted once its ball level is reached); a finished task's
// amount is withdrawn through the withdrawal rules and the task is marked done.
#pragma once

#include "economy/withdrawscreens/WithdrawTip.h"
#include "shell/panels/PanelBase.h"

#include "backend/TaskRecords.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Node;
}

class Panel_Progress : public PanelBase {
public:
    bool isLoading = false;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;

    // Builds the rows afresh from the current record.
    void Rebuild();
    WithdrawTip& Tip() { return m_tip; }

private:
    void OnRowTapped(const TaskInfo& task);
    void Submit(const TaskInfo& task);

    zp::Ref<zp::Node> m_content;
    WithdrawTip m_tip;
};
