// The only file that talks to SDL_mixer. Each voice gets a channel of its own; clips are
// loaded into chunks on first play and kept for the life of the device.
#include "platform/audio/AudioDevice.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace zp {
namespace {

// The mixer is global to the process, so one device at most may hold it. Taken in
// OpenMixerAudioDevice, given back by the destructor or a failed open.
std::atomic<bool> g_mixerOpen{false};

constexpr int kInitialChannels = 32;
constexpr int kMaximumChannels = 256;

// Maps a gain of 0 to 1 onto the mixer's 0 to 128: 0.3 gives 38.4, rounded to 38. The negated test
// also turns NaN into 0.
int MixVolume(float gain) {
    if (!(gain > 0)) return 0;
    return static_cast<int>(std::lround(std::min(gain, 1.0f) * MIX_MAX_VOLUME));
}

// Ties voice handles to mixer channels through two tables, m_channelOf and m_owner, which must
// agree for a voice to control its channel. A channel can be reused once its sound has ended, even
// before the voice is released; the old handle then has no effect.
class MixerAudioDevice final : public AudioDevice {
public:
    MixerAudioDevice(bool initialisedSdl, int channels) : m_initialisedSdl(initialisedSdl) {
        m_owner.assign(static_cast<std::size_t>(channels), 0);
        m_loopPending.assign(static_cast<std::size_t>(channels), false);
    }

    ~MixerAudioDevice() override {
        // Channels are halted before their chunks are freed, because a playing channel still reads
        // from its chunk. The open flag is cleared last, so no new device can open while this one
        // is closing.
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : m_chunks) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        m_chunks.clear();
        Mix_CloseAudio();
        Mix_Quit();
        if (m_initialisedSdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerOpen = false;
    }

    std::string_view Name() const override { return "sdl_mixer"; }
    bool Audible() const override { return true; }

    VoiceHandle Start(const AudioClip& clip, bool loop, float gain) override {
        Mix_Chunk* chunk = ChunkFor(clip);
        // Handle 0 means the sound did not start. Real handles begin at 1, so later calls with 0
        // find no channel and do nothing.
        if (!chunk) return 0;
        const int channel = FreeChannel();
        if (channel < 0) {
            Log::Warning("audio: every mixer channel is busy; '" + clip.Path() + "' does not play");
            return 0;
        }
        // Volume first, so the first samples already play at the right level.
        Mix_Volume(channel, MixVolume(gain));
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            Log::Warning("audio: cannot play '" + clip.Path() + "': " + Mix_GetError());
            return 0;
        }
        const VoiceHandle voice = ++m_last;
        m_owner[static_cast<std::size_t>(channel)] = voice;
        m_loopPending[static_cast<std::size_t>(channel)] = false;
        m_channelOf[voice] = {channel, chunk};
        return voice;
    }

    void SetGain(VoiceHandle voice, float gain) override {
        if (const int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, MixVolume(gain));
    }

    void SetLoop(VoiceHandle voice, bool loop, double remainingInCycle) override {
        const int ch = ChannelOf(voice);
        if (ch < 0) return;
        // Expiry is cancelled first, since an earlier SetLoop(false) may have set one that would
        // still cut the sound.
        if (loop) {
            // The mixer cannot lengthen a play already started; pick it up again when it ends.
            Mix_ExpireChannel(ch, -1);
            m_loopPending[static_cast<std::size_t>(ch)] = true;
        } else {
            m_loopPending[static_cast<std::size_t>(ch)] = false;
            // At least 1 ms, because only a positive count sets an expiry; a remainder of 0.0003 s
            // would otherwise round to 0 and leave the loop running.
            const int ms = std::max(1, static_cast<int>(std::lround(remainingInCycle * 1000.0)));
            Mix_ExpireChannel(ch, ms);
        }
    }

    void Stop(VoiceHandle voice) override {
        // Halting comes before Release(), which erases the entry ChannelOf() needs.
        if (const int ch = ChannelOf(voice); ch >= 0) Mix_HaltChannel(ch);
        Release(voice);
    }

    // Forgets the voice without silencing it: what is left of the sound plays out, and FreeChannel
    // passes over the channel until then.
    void Release(VoiceHandle voice) override {
        auto it = m_channelOf.find(voice);
        if (it == m_channelOf.end()) return;
        const auto ch = static_cast<std::size_t>(it->second.channel);
        if (m_owner[ch] == voice) {
            m_owner[ch] = 0;
            m_loopPending[ch] = false;
        }
        m_channelOf.erase(it);
    }

    // Restarts sounds that became loops after they had started as single plays. It has to be
    // called regularly; the gap between passes lasts until the next call. The channel keeps its
    // volume, so that is not set again.
    void Update() override {
        for (std::size_t ch = 0; ch < m_owner.size(); ++ch) {
            if (!m_loopPending[ch] || m_owner[ch] == 0) continue;
            const int channel = static_cast<int>(ch);
            if (Mix_Playing(channel)) continue;
            auto it = m_channelOf.find(m_owner[ch]);
            if (it == m_channelOf.end()) continue;
            Mix_PlayChannel(channel, it->second.chunk, -1);
            m_loopPending[ch] = false;
        }
    }

private:
    struct Placement {
        int channel;
        Mix_Chunk* chunk;
    };

    // Gives -1 for an unknown or released voice, and for one whose channel now belongs to another.
    int ChannelOf(VoiceHandle voice) const {
        auto it = m_channelOf.find(voice);
        if (it == m_channelOf.end()) return -1;
        return m_owner[static_cast<std::size_t>(it->second.channel)] == voice ? it->second.channel : -1;
    }

    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        const std::string key = clip.File().string();
        if (auto it = m_chunks.find(key); it != m_chunks.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
        if (!chunk) Log::Warning("audio: cannot load '" + clip.Path() + "': " + Mix_GetError());
        m_chunks.emplace(key, chunk);  // a failure is remembered too, so it is reported once
        return chunk;
    }

    // A channel nobody plays on, growing the mixer's channel count when all are busy.
    int FreeChannel() {
        // Doubles the channels when none is free, 32 to 64, 128 and then 256, and scans again to
        // find the first new one. Gives -1 at the maximum or when the mixer grants no more.
        for (;;) {
            for (std::size_t ch = 0; ch < m_owner.size(); ++ch) {
                const int channel = static_cast<int>(ch);
                if (Mix_Playing(channel)) continue;
                if (m_owner[ch] != 0 && m_loopPending[ch]) continue;  // waiting to loop again
                // The sound here has ended but its voice was not released; its entry goes, so the
                // old handle cannot touch the next sound.
                if (m_owner[ch] != 0) m_channelOf.erase(m_owner[ch]);
                m_owner[ch] = 0;
                return channel;
            }
            const int count = static_cast<int>(m_owner.size());
            if (count >= kMaximumChannels) return -1;
            const int grown = Mix_AllocateChannels(std::min(count * 2, kMaximumChannels));
            m_owner.resize(static_cast<std::size_t>(grown), 0);
            m_loopPending.resize(static_cast<std::size_t>(grown), false);
            if (grown <= count) return -1;
        }
    }

    bool m_initialisedSdl;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::vector<VoiceHandle> m_owner;  // per channel: the voice playing there, or 0
    std::vector<bool> m_loopPending;
    std::unordered_map<VoiceHandle, Placement> m_channelOf;
    // Counts up and is not reused, so a stale handle cannot match a newer voice.
    VoiceHandle m_last = 0;
};

} // namespace

// Null means the caller has to do without sound. Each failure undoes the steps before it, down to
// the open flag, so a later call can try again.
std::unique_ptr<AudioDevice> OpenMixerAudioDevice() {
    bool expected = false;
    if (!g_mixerOpen.compare_exchange_strong(expected, true)) {
        Log::Info("audio: the mixer is already open in this process; this runtime plays silently");
        return nullptr;
    }
    // Remembers whether SDL audio was started here; if the host had it running already, it is left
    // running at the end.
    bool initialisedSdl = false;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("audio: no audio device (") + SDL_GetError() + "); sounds are silent");
            g_mixerOpen = false;
            return nullptr;
        }
        initialisedSdl = true;
    }
    Mix_Init(MIX_INIT_OGG);  // WAV needs no decoder; without Ogg support .ogg clips fail to load
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Info(std::string("audio: cannot open the mixer (") + Mix_GetError() + "); sounds are silent");
        Mix_Quit();
        if (initialisedSdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerOpen = false;
        return nullptr;
    }
    const int channels = Mix_AllocateChannels(kInitialChannels);
    return std::make_unique<MixerAudioDevice>(initialisedSdl, channels);
}

} // namespace zp
