/*
 * Runs the launch set-up, then ties the app's pause and quit moments to saving. Awake subscribes
 * to the runtime's pause events, and Start writes a starting player record when Config finds no
 * file. LateUpdate polls for a quit request and passes it on. Both the pause path and the quit
 * path save Config, then flush DataManager.
 */
#include "screens/Main.h"

#include "ads_analytics/StatisticUtil.h"
#include "board/Config.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "state/ClassPlayerInfo.h"
#include "state/DataManager.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace {

constexpr const char* kTag = "Main";
// App start and app end.
constexpr int kAutoTrackStartAndEnd = 3;

} // namespace

void Main::Awake() {
    SingletonGetMono<Main>::Awake();
    const zp::Ref<Main> self(this);
    m_pauseListener = GetRuntime().AddPauseListener([self](bool paused) {
        if (Main* main = self.Get()) main->OnApplicationPause(paused);
    });
}

void Main::Start() {
    GetRuntime().SetTargetFrameRate(60);
    StatisticUtil::enableAutoTrack(kAutoTrackStartAndEnd);
    DataManager::setCreateTime();
    Config* config = Config::Instance();
    if (!config) {
        LogUtil::Error(kTag, "Config 不存在，无法记录启动次数");
        return;
    }
    // Runs before the file check below. Without a Config the method has already returned, so no
    // starting record is written either.
    config->SetFirst();
    if (!config->isExistsFile()) {
        // The board reads its record when it opens; the first launch starts from level 1.
        ClassPlayerInfo fresh;
        fresh.maxScore = 0;
        fresh.score = 0;
        fresh.maxLevel = 0;
        fresh.level = 1;
        fresh.listSphereInfo.clear();
        DataManager::saveInfo(fresh);
    }
}

void Main::LateUpdate() {
    if (!m_quitHandled && GetRuntime().QuitRequested()) OnApplicationQuit();
}

void Main::OnDestroy() {
    // Id 0 means no listener is registered; clearing it afterwards keeps a repeated call from
    // removing it twice.
    if (m_pauseListener != 0) GetRuntime().RemovePauseListener(m_pauseListener);
    m_pauseListener = 0;
    SingletonGetMono<Main>::OnDestroy();
}

void Main::OnApplicationPause(bool paused) {
    if (paused) {
        if (Config* config = Config::Instance()) config->Save();
        // A game in the background may be killed without a word: everything goes to disk now.
        DataManager::flush(true);
    } else {
        AndroidSend::startSplash();
    }
}

void Main::OnApplicationQuit() {
    if (m_quitHandled) return;
    // Set before the work, so LateUpdate skips later frames while the request still stands.
    m_quitHandled = true;
    Config* config = Config::Instance();
    // isOpenSave skips only the Config save; the flush below still runs.
    if (config && !config->isOpenSave) config->Save();
    DataManager::flush(true);
}
