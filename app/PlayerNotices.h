// What the player is told about the game's own files while playing: settings that had to be
// reset, progress that cannot be saved, and saved again. Each notice is a toast once the
// loading screen or the board shows (the start scene's consent may be in the way before);
// the log lines come from where the trouble is met.
#pragma once

#include "platform/core/Runtime.h"

#include <string>
#include <vector>

namespace zp {
class PreferenceStore;
} // namespace zp

namespace zephyra {

class PlayerNotices final : public zp::RuntimeSystem {
public:
    static constexpr const char* kSettingsReset = "设置文件已损坏，已恢复为默认设置";
    static constexpr const char* kCannotSave = "存储空间不足或无法写入，进度暂时无法保存";
    static constexpr const char* kSavedAgain = "存储已恢复，进度已保存";

    // A toast to show as soon as a screen fit for it is up.
    void Toast(std::string text);
    // After each frame's write: a toast when the game starts or stops being able to save.
    void Watch(const zp::PreferenceStore& store);

    void OnAfterRoutines(zp::Runtime& runtime) override;

private:
    std::vector<std::string> m_pending;
    bool m_cannotSave = false;
};

} // namespace zephyra
