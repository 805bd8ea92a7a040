// The toast service: any screen shows a short text that slides up and fades on the Tips
// layer. Reached as LogicMgr::GetInstance()->GetLogic<LogicTips>()->AddTips(text).
#pragma once

#include "shell/logic/LogicMgr.h"

#include "platform/core/Node.h"
#include "platform/core/Object.h"

#include <optional>
#include <string>
#include <vector>

class LogicTips : public LogicBase {
public:
    static constexpr const char* kTemplatePath = "PanelTips";

    // Made when the logic becomes active, dropped when it is destroyed. Toasts do not queue.
    std::optional<std::vector<std::string>> mTipsQueue;
    // The node of the most recent toast.
    zp::Ref<zp::Node> LastTips;

    // Shows `content`; a toast that has not yet moved a full height away from the start
    // pushes the new one 1.2 x its background height below itself.
    void AddTips(const std::string& content);
    // AddTips on the game's toast service, when the logic manager runs (nothing otherwise).
    static void Show(const std::string& content);

    void Awake() override;
    void OnDestroy() override;
};
