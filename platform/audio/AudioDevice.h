// What makes the sound of the audio system: the SDL_mixer device or the silent one. A device
// only starts, adjusts and stops voices; the audio system above it keeps the play history
// and the timing of every voice, so both devices behave the same to the game.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zp {

using VoiceHandle = std::uint64_t;  // 0: no voice

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual std::string_view Name() const = 0;
    // Whether plays on this device can be heard at all.
    virtual bool Audible() const = 0;

    // Starts the clip from its beginning at the given gain (0..1; 0 plays silently, the
    // position still advancing). Returns 0 when the voice cannot be started.
    virtual VoiceHandle Start(const AudioClip& clip, bool loop, float gain) = 0;
    virtual void SetGain(VoiceHandle voice, float gain) = 0;
    // Loop switched on or off while playing; `remainingInCycle` is how much of the current
    // pass is left, after which a voice that stops looping ends.
    virtual void SetLoop(VoiceHandle voice, bool loop, double remainingInCycle) = 0;
    // Cuts the voice off now.
    virtual void Stop(VoiceHandle voice) = 0;
    // Forgets a voice that has come to its end, letting any tail still in the mixer finish.
    virtual void Release(VoiceHandle voice) = 0;
    // Once per frame, after the system's own bookkeeping.
    virtual void Update() {}
};

// Makes no sound; used in headless runs, in tests and when there is no audio device.
class SilentAudioDevice final : public AudioDevice {
public:
    std::string_view Name() const override { return "silent"; }
    bool Audible() const override { return false; }
    VoiceHandle Start(const AudioClip&, bool, float) override { return ++m_last; }
    void SetGain(VoiceHandle, float) override {}
    void SetLoop(VoiceHandle, bool, double) override {}
    void Stop(VoiceHandle) override {}
    void Release(VoiceHandle) override {}

private:
    VoiceHandle m_last = 0;
};

// The SDL_mixer device, or null (with one log line saying why) when SDL audio or the mixer
// cannot be opened. Only one mixer device can be open in a process at a time.
std::unique_ptr<AudioDevice> OpenMixerAudioDevice();

} // namespace zp
