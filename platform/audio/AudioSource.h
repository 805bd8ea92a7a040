// A component that plays one clip at a time on its node. The settings are plain fields, as
// the game sets them straight before or after Play(); the audio system reads them at the end
// of every frame, so a change of `mute`, `volume` or `loop` also reaches a sound already
// playing. Deactivating, disabling or destroying the node stops its sound.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zp {

class AudioSource : public Component {
public:
    bool loop = false;
    bool mute = false;        // plays silently, its position still advancing
    float volume = 1;         // 0..1 (values outside are clamped)
    bool playOnAwake = false;  // plays each time the node becomes active

    // The clip by resource path ("Audio/02"); empty for none. The file is looked up when the
    // clip is played, so a clip added to the resources later still plays.
    void SetClip(std::string resourcePath);
    void SetClip(std::shared_ptr<const AudioClip> clip);
    const std::string& Clip() const { return m_clipPath; }
    // "02" for "Audio/02"; empty without a clip.
    std::string ClipName() const { return AudioClip::NameOf(m_clipPath); }
    // The loaded clip, or null when there is none or its file is missing.
    std::shared_ptr<const AudioClip> LoadedClip() const;

    // Plays the clip from its start, cutting off what this source was playing. Without a
    // clip, with a missing clip file or on an inactive source, nothing plays (logged once).
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Seconds into the current pass of the clip; 0 when not playing.
    double PlaybackTime() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    void StopPlayback(bool explicitStop);

    std::string m_clipPath;
    std::shared_ptr<const AudioClip> m_clip;  // set directly, or the last one loaded
    std::uint64_t m_voice = 0;
};

// Registers "AudioSource" for templates: { "type": "AudioSource", "clip": "Audio/bgm",
// "loop": true, "mute": false, "volume": 0.8, "playOnAwake": false }.
void RegisterAudioComponents();

} // namespace zp
