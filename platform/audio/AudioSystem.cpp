/*
 * Keeps the list of sounding voices of a runtime and decides from unscaled time alone when each
 * has ended; the device is told what to do but not asked whether a sound is still playing. A play
 * enters through StartVoice, which adds a voice and its Play record. OnEndOfFrame then drops
 * finished voices, hands new ones to the device and passes on changed volume, mute and loop
 * settings, while StopVoice takes a voice out early. History records are numbered by a sequence
 * that keeps counting when old ones are dropped, so a voice can find its own Play record again.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zp {
namespace {

// Absorbs rounding in the end test: a 0.2 s clip started at 0.1 ends at 0.30000000000000004, and a
// clock reading 0.3 must already count as the end.
constexpr double kTimeEpsilon = 1e-9;

// The view points into the environment's own storage, so it is compared at once and not kept. An
// unset variable and an empty one look the same.
std::string_view Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

// ZEPHYRA_AUDIO is read first, so "mixer" there wins over SDL's dummy driver. An unknown value
// falls through to the SDL check.
AudioSystem::Device ResolveDevice(AudioSystem::Device asked) {
    if (asked != AudioSystem::Device::Auto) return asked;
    const std::string_view choice = Env("ZEPHYRA_AUDIO");
    if (choice == "silent") return AudioSystem::Device::Silent;
    if (choice == "mixer") return AudioSystem::Device::Mixer;
    if (Env("SDL_AUDIODRIVER") == "dummy") return AudioSystem::Device::Silent;
    return AudioSystem::Device::Mixer;
}

float ClampVolume(float v) {
    if (!(v > 0)) return 0;  // NaN reads as silence
    return std::min(v, 1.0f);
}

} // namespace

AudioSystem& AudioSystem::Of(Runtime& runtime) { return Install(runtime, Options{}); }

AudioSystem& AudioSystem::Install(Runtime& runtime, Options options) {
    return runtime.GetOrAddSystem<AudioSystem>(
        [&] { return std::make_unique<AudioSystem>(runtime, std::move(options), nullptr); });
}

AudioSystem& AudioSystem::Install(Runtime& runtime, std::unique_ptr<AudioDevice> device) {
    return Install(runtime, std::move(device), Options{});
}

AudioSystem& AudioSystem::Install(Runtime& runtime, std::unique_ptr<AudioDevice> device, Options options) {
    return runtime.GetOrAddSystem<AudioSystem>(
        [&] { return std::make_unique<AudioSystem>(runtime, std::move(options), std::move(device)); });
}

AudioSystem::AudioSystem(Runtime& runtime, Options options, std::unique_ptr<AudioDevice> device)
    : m_runtime(runtime), m_options(options), m_device(std::move(device)) {
    // A device passed in wins over the options; a null one counts as none given. The silent device
    // is the last resort, so m_device is never null and the other methods use it unchecked.
    if (!m_device && ResolveDevice(m_options.device) == Device::Mixer) m_device = OpenMixerAudioDevice();
    if (!m_device) m_device = std::make_unique<SilentAudioDevice>();
}

AudioSystem::~AudioSystem() {
    for (Voice& v : m_voices) {
        if (v.started) m_device->Stop(v.handle);
    }
    m_voices.clear();
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(std::string_view resourcePath) {
    const std::string key(resourcePath);
    if (auto it = m_clips.find(key); it != m_clips.end()) return it->second;
    // Misses are not cached: a clip that appears later is found on its next play.
    std::shared_ptr<const AudioClip> clip = AudioClip::Load(m_runtime, resourcePath);
    if (clip) m_clips.emplace(key, clip);
    return clip;
}

std::vector<AudioEvent> AudioSystem::Plays() const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : m_history) {
        if (e.kind == AudioEventKind::Play) out.push_back(e);
    }
    return out;
}

int AudioSystem::CountPlays(std::string_view clipName) const {
    return static_cast<int>(std::count_if(m_history.begin(), m_history.end(), [&](const AudioEvent& e) {
        return e.kind == AudioEventKind::Play && e.clipName == clipName;
    }));
}

void AudioSystem::ClearHistory() {
    m_history.clear();
    m_dropped = 0;
}

int AudioSystem::PlayingCount() const {
    const double now = Now();
    return static_cast<int>(
        std::count_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return !Ended(v, now); }));
}

double AudioSystem::Now() const { return m_runtime.Time().unscaledTime; }

// A looping voice ends only through StopVoice, the loss of its source or its loop being switched
// off. The flag tested is the voice's copy, which follows the source at the end of the frame.
bool AudioSystem::Ended(const Voice& voice, double now) const {
    if (voice.loop) return false;
    return now + kTimeEpsilon >= voice.start + voice.clip->Duration();
}

float AudioSystem::Gain(const Voice& voice) const { return voice.muted ? 0.0f : voice.volume; }

// Ids start at 1, so 0 can stand for "no voice". The pointer goes stale as soon as m_voices grows
// or shrinks.
const AudioSystem::Voice* AudioSystem::FindVoice(std::uint64_t id) const {
    if (id == 0) return nullptr;
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [id](const Voice& v) { return v.id == id; });
    return it == m_voices.end() ? nullptr : &*it;
}

bool AudioSystem::VoicePlaying(std::uint64_t id) const {
    const Voice* v = FindVoice(id);
    return v && !Ended(*v, Now());
}

double AudioSystem::VoicePosition(std::uint64_t id) const {
    const Voice* v = FindVoice(id);
    if (!v || Ended(*v, Now())) return 0;
    const double elapsed = std::max(0.0, Now() - v->start);
    const double length = v->clip->Duration();
    if (length <= 0) return 0;
    // For a 3 s clip 7.5 s after its start, a loop is at 1.5 s, in its third pass.
    return v->loop ? std::fmod(elapsed, length) : std::min(elapsed, length);
}

void AudioSystem::Record(AudioEvent event) {
    m_history.push_back(std::move(event));
    ++m_historyEnd;
    // A limit of 0 keeps the whole history.
    while (m_options.historyLimit > 0 && m_history.size() > m_options.historyLimit) {
        m_history.pop_front();
        ++m_dropped;
    }
}

// Turns a sequence number into an index. With 10005 events recorded and 10000 kept, first is 5:
// number 7 sits at index 2, and number 4 gives null. ClearHistory leaves m_historyEnd alone, so
// older numbers then give null too.
AudioEvent* AudioSystem::FindEvent(std::uint64_t sequence) {
    const std::uint64_t first = m_historyEnd - m_history.size();
    if (sequence < first || sequence >= m_historyEnd) return nullptr;
    return &m_history[static_cast<std::size_t>(sequence - first)];
}

void AudioSystem::WarnOnce(const std::string& key, const std::string& message) {
    if (m_warned.insert(key).second) Log::Warning(message);
}

std::uint64_t AudioSystem::StartVoice(AudioSource& source, std::shared_ptr<const AudioClip> clip) {
    Voice v;
    v.id = m_nextVoice++;
    v.source = &source;
    v.clip = std::move(clip);
    v.start = Now();
    v.loop = source.loop;
    v.volume = ClampVolume(source.volume);
    v.muted = source.mute;

    AudioEvent e;
    e.kind = AudioEventKind::Play;
    e.clipName = v.clip->Name();
    e.clipPath = v.clip->Path();
    e.sourcePath = source.GetNode()->Path();
    e.loop = v.loop;
    e.volume = v.volume;
    e.muted = v.muted;
    e.audible = m_device->Audible() && Gain(v) > 0;
    e.frame = m_runtime.Time().frameCount;
    e.time = v.start;
    // Must be taken before Record(), which moves m_historyEnd past this event.
    v.playEvent = m_historyEnd;
    Record(std::move(e));

    // The device starts it at the end of the frame, with the settings the game has made by
    // then: callers set `loop` right after Play().
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

void AudioSystem::StopVoice(std::uint64_t id, bool explicitStop, bool record, const AudioSource* source) {
    auto it = std::find_if(m_voices.begin(), m_voices.end(), [id](const Voice& v) { return v.id == id; });
    const bool playing = it != m_voices.end() && !Ended(*it, Now());
    // An explicit stop is recorded even with nothing playing, with wasPlaying false; an implicit
    // one only when it cut a sound off.
    if (record && (explicitStop || playing)) {
        AudioEvent e;
        e.kind = AudioEventKind::Stop;
        if (it != m_voices.end()) {
            e.clipName = it->clip->Name();
            e.clipPath = it->clip->Path();
            e.loop = it->loop;
            e.volume = it->volume;
            e.muted = it->muted;
        } else if (source) {
            e.clipName = source->ClipName();
            e.clipPath = source->Clip();
            e.loop = source->loop;
            e.volume = ClampVolume(source->volume);
            e.muted = source->mute;
        }
        if (source) e.sourcePath = source->GetNode()->Path();
        e.frame = m_runtime.Time().frameCount;
        e.time = Now();
        e.wasPlaying = playing;
        e.explicitStop = explicitStop;
        Record(std::move(e));
    }
    if (it == m_voices.end()) return;
    // A voice stopped in the frame it was played has not reached the device yet, so there is no
    // handle to give back.
    if (it->started) {
        if (playing) {
            m_device->Stop(it->handle);
        } else {
            m_device->Release(it->handle);
        }
    }
    m_voices.erase(it);
}

void AudioSystem::OnEndOfFrame(Runtime&) {
    const double now = Now();
    // Voices that came to their end.
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        AudioSource* source = it->source.Get();
        if (!source || Ended(*it, now)) {
            if (it->started) {
                // A clip that ran its length is released, letting the device finish its last
                // samples; a voice whose source is gone may be in mid-clip and is cut off. Neither
                // adds a Stop record.
                if (source) {
                    m_device->Release(it->handle);
                } else {
                    m_device->Stop(it->handle);
                }
            }
            it = m_voices.erase(it);
        } else {
            ++it;
        }
    }
    // Settings changed by the game reach the voices.
    for (Voice& v : m_voices) {
        // Get() cannot be null here: the loop above removed the voices without a source.
        const AudioSource& source = *v.source.Get();
        const float volume = ClampVolume(source.volume);
        if (!v.started) {
            v.loop = source.loop;
            v.volume = volume;
            v.muted = source.mute;
            // Brings the Play record in line with what the device is about to start. The record
            // may already have been dropped or cleared.
            if (AudioEvent* e = FindEvent(v.playEvent)) {
                e->loop = v.loop;
                e->volume = v.volume;
                e->muted = v.muted;
                e->audible = m_device->Audible() && Gain(v) > 0;
            }
            v.handle = m_device->Start(*v.clip, v.loop, Gain(v));
            // Set even when the device could not start the sound, so the voice is timed as usual
            // and Start is not tried again each frame.
            v.started = true;
            continue;
        }
        // Compares clamped values, so a change from 1.5 to 2 does not reach the device.
        if (volume != v.volume || source.mute != v.muted) {
            v.volume = volume;
            v.muted = source.mute;
            m_device->SetGain(v.handle, Gain(v));
        }
        if (source.loop != v.loop) {
            const double length = v.clip->Duration();
            const double elapsed = std::max(0.0, now - v.start);
            // Example: a 3 s loop started at 10 and switched off at 17 is 1 s into its pass. Its
            // start moves to 16, it ends at 19, and the device is told 2 s remain.
            const double into = length > 0 ? std::fmod(elapsed, length) : 0.0;
            v.loop = source.loop;
            if (!v.loop) {
                // Finish the pass under way, then end.
                v.start = now - into;
                m_device->SetLoop(v.handle, false, length - into);
            } else {
                m_device->SetLoop(v.handle, true, length - into);
            }
        }
    }
    // Comes last so that the device sees this frame's loop changes.
    m_device->Update();
}

} // namespace zp
