// Launch-wide chores of the start scene, and the app's background, foreground and quit
// moments: going to the background saves the board, coming back shows the native splash,
// quitting saves the board unless the account's data was just removed.
#pragma once

#include "shell/base/Singleton.h"

class Main : public SingletonGetMono<Main> {
public:
    void Awake() override;
    // The launch chores, once every component of the start scene is awake.
    void Start() override;
    // A quit asked for during the frame (the window closed, the consent's "Quit") is
    // handled before the loop stops.
    void LateUpdate() override;
    void OnDestroy() override;

    // true: the app went to the background; false: it came back.
    void OnApplicationPause(bool paused);
    // The app quits. Once per launch; later calls do nothing.
    void OnApplicationQuit();

private:
    int m_pauseListener = 0;
    bool m_quitHandled = false;
};
