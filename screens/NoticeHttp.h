// The start scene's target of the native layer's notification and shopping callbacks, called
// by name on the node "NoticeHttp" (frame loop; no game code calls them):
// - "getNoticeHttp": shows the notification prompt (Panel_Notice);
// - "setNoticeHttp": the player has notifications off: sets the user property
//   "notification" = "close" (set once) and makes the prompt the pending ShowNotice action,
//   run once a red packet dialog has paid (RunShowNotice);
// - "BackCloseSkyCart": the player is back from the shopping app: reports
//   "taobao__icon_home_complate" and hides the board's shopping icon "Btn_FlyCart";
// - "CloseSkyCart": asks the native layer for its interactive task.
// It lives in the screens because it opens a panel and reaches a node of the board.
#pragma once

#include "shell/base/Singleton.h"

#include <functional>

class NoticeHttp : public SingletonGetMono<NoticeHttp> {
public:
    // The pending notification prompt; empty while there is none.
    std::function<void()> ShowNotice;

    // Registers the instance and the four entry points by name, and runs the pending prompt
    // once a red packet dialog has paid (until the component goes).
    void Awake() override;
    void OnDestroy() override;

    void getNoticeHttp();
    void setNoticeHttp();
    void BackCloseSkyCart();
    void CloseSkyCart();

    // Runs the pending ShowNotice action once and forgets it, so one "setNoticeHttp" prompts
    // the player once; false when none was pending.
    bool RunShowNotice();

private:
    int m_creditedId = 0;
};

void RegisterNoticeHttpComponent();
