// The audio service of a runtime: one per runtime, created on first use. It times every
// voice itself (a non-looping clip ends after its length in unscaled time, a looping one
// plays until stopped), so IsPlaying() is the same on the mixer and on the silent device,
// and it records every play and stop for tests.
//
// Device choice (Options::device):
//   Auto   - the SDL_mixer device, unless the environment says ZEPHYRA_AUDIO=silent or
//            SDL_AUDIODRIVER=dummy; falls back to silence (one log line) when SDL audio or
//            the mixer cannot be opened.
//   Silent - never makes a sound: headless runs and tests.
//   Mixer  - the SDL_mixer device even on SDL's dummy driver (falls back like Auto).
// Headless runs either install the system with Silent before anything plays or set
// ZEPHYRA_AUDIO=silent.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zp {

class AudioSource;

enum class AudioEventKind { Play, Stop };

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    std::string clipName;    // "02"
    std::string clipPath;    // "Audio/02"
    std::string sourcePath;  // node path of the source, "Main Camera"
    bool loop = false;
    float volume = 1;
    bool muted = false;
    bool audible = false;  // a device that makes sound, not muted and above zero volume
    std::int64_t frame = 0;
    double time = 0;  // unscaled seconds
    // Stop events: whether a sound was playing; `explicitStop` is false when the source
    // stopped because its node was deactivated or destroyed, or a new play cut it off.
    bool wasPlaying = false;
    bool explicitStop = true;
};

class AudioSystem final : public RuntimeSystem {
public:
    enum class Device { Auto, Silent, Mixer };
    struct Options {
        Device device = Device::Auto;
        std::size_t historyLimit = 10000;  // oldest events are dropped beyond it
    };

    // The runtime's audio system, created with default options the first time.
    static AudioSystem& Of(Runtime& runtime);
    // Creates the system with these options; when the runtime already has one, that one is
    // returned unchanged.
    static AudioSystem& Install(Runtime& runtime, Options options);
    // The same with a device of the caller's (a recording device in tests, say); the
    // options' device choice is not used.
    static AudioSystem& Install(Runtime& runtime, std::unique_ptr<AudioDevice> device);
    static AudioSystem& Install(Runtime& runtime, std::unique_ptr<AudioDevice> device, Options options);

    AudioSystem(Runtime& runtime, Options options, std::unique_ptr<AudioDevice> device);
    ~AudioSystem() override;

    std::string_view DeviceName() const { return m_device->Name(); }
    bool Silent() const { return !m_device->Audible(); }

    // A clip by resource path from the runtime's resource roots, cached once found. Null
    // when missing or unreadable.
    std::shared_ptr<const AudioClip> LoadClip(std::string_view resourcePath);

    // --- history ---
    const std::deque<AudioEvent>& History() const { return m_history; }
    std::vector<AudioEvent> Plays() const;
    int CountPlays(std::string_view clipName) const;
    std::int64_t DroppedEvents() const { return m_dropped; }
    void ClearHistory();

    int PlayingCount() const;

    void OnEndOfFrame(Runtime& runtime) override;

private:
    friend class AudioSource;

    struct Voice {
        std::uint64_t id = 0;
        Ref<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        double start = 0;  // unscaled time of the start of the current pass
        bool loop = false;
        float volume = 1;
        bool muted = false;
        bool started = false;  // handed to the device
        VoiceHandle handle = 0;
        std::uint64_t playEvent = 0;  // sequence number of its Play record
    };

    std::uint64_t StartVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip);
    // Ends the voice; records a Stop when `record` is set.
    void StopVoice(std::uint64_t id, bool explicitStop, bool record, const AudioSource* source);
    bool VoicePlaying(std::uint64_t id) const;
    double VoicePosition(std::uint64_t id) const;
    const Voice* FindVoice(std::uint64_t id) const;
    bool Ended(const Voice& voice, double now) const;
    double Now() const;
    void Record(AudioEvent event);
    AudioEvent* FindEvent(std::uint64_t sequence);
    float Gain(const Voice& voice) const;
    // Logs a warning the first time for each key.
    void WarnOnce(const std::string& key, const std::string& message);

    Runtime& m_runtime;
    Options m_options;
    std::unique_ptr<AudioDevice> m_device;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> m_clips;
    std::set<std::string, std::less<>> m_warned;
    std::vector<Voice> m_voices;
    std::uint64_t m_nextVoice = 1;
    std::deque<AudioEvent> m_history;
    std::uint64_t m_historyEnd = 0;  // sequence number after the last event recorded
    std::int64_t m_dropped = 0;
};

} // namespace zp
