// Background music and sound effects from the audio sources on "Main Camera": the first
// source holds the music, every further one one effect, addressed by its clip's name
// ("02" ... "08"). Honours the "isMute" (effects) and "BGMute" (music) settings.
#pragma once

#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"

#include <functional>
#include <string_view>
#include <vector>

class AudioMgr : public Singleton<AudioMgr> {
public:
    // Preference keys.
    static constexpr std::string_view kIsMuteKey = "isMute";  // int, 1 = effects muted
    static constexpr std::string_view kBGMuteKey = "BGMute";  // int, 1 = music muted
    static constexpr std::string_view kVolumeKey = "vo";      // float, a remembered volume
    static constexpr std::string_view kCameraName = "Main Camera";

    std::function<void(bool)> SetSound;
    static inline GameEvent<bool> SetMusic;
    bool isMute = false;  // the effects setting as last read
    // The sources found on the main camera at the last PlayAudios.
    std::vector<zp::Ref<zp::AudioSource>> m_AllAudio;

    // Plays the effect whose clip is named `audio` (callers pass vo = 1).
    void PlayAudios(std::string_view audio, float vo);
    // true starts the music (muted when "BGMute" is 1), false stops it.
    void PlayBGAudios(bool isBGMute, float vo);
    // Plays the clip "Audio/" + path on an audio source of `node` (added when missing).
    void GetAudioByName(zp::Node* node, std::string_view path, bool isloop);
    void GetAudioByName(zp::Node* node, std::string_view path);
    // Stops the audio source on `node`, if any.
    void SetStop(zp::Node* node);
    void SetAudioSound(bool isPlay);
    void SetAudioMusic(bool isPlay);

private:
    friend class Singleton<AudioMgr>;
    AudioMgr() = default;

    // The audio sources of "Main Camera" in component order; empty without camera.
    static std::vector<zp::AudioSource*> CameraSources();
    // 1 for vo = 1, else the remembered "vo".
    static float VolumeFor(float vo);
};
