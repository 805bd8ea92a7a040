/*
 * Keeps a clip, its path and the handle of the one voice playing it, and passes the actual playing
 * to the runtime's AudioSystem. Play() ends the old voice, loads the clip if needed and stores the
 * new handle; Stop(), a clip change and OnDisable() all go through StopPlayback(), which clears
 * it. A handle of 0 means that nothing was started.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"

namespace zp {

void AudioSource::SetClip(std::string resourcePath) {
    // Setting the same path again leaves a playing sound alone and keeps the loaded clip.
    if (resourcePath == m_clipPath) return;
    // A new clip ends the sound of the old one.
    if (m_voice) StopPlayback(false);
    m_clipPath = std::move(resourcePath);
    m_clip.reset();
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    const std::string path = clip ? clip->Path() : std::string();
    // A different clip object under the same path counts as a change too, and cuts the sound off.
    if (path != m_clipPath || clip != m_clip) {
        if (m_voice) StopPlayback(false);
    }
    m_clipPath = path;
    m_clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioSource::LoadedClip() const {
    if (m_clipPath.empty()) return nullptr;
    if (m_clip && m_clip->Path() == m_clipPath) return m_clip;
    // The result is not stored, as this method is const; only Play() and SetClip() fill m_clip.
    return AudioSystem::Of(GetRuntime()).LoadClip(m_clipPath);
}

void AudioSource::Play() {
    AudioSystem& system = AudioSystem::Of(GetRuntime());
    const std::string where = GetNode()->Path();
    if (!IsActiveAndEnabled()) {
        // The key joins the reason and the node's path, so different problems on one node are each
        // logged.
        system.WarnOnce("inactive\n" + where,
                        "audio: the AudioSource on '" + where + "' is inactive or disabled; it does not play");
        return;
    }
    if (m_voice) StopPlayback(false);
    if (m_clipPath.empty()) {
        system.WarnOnce("no clip\n" + where, "audio: the AudioSource on '" + where + "' has no clip; nothing plays");
        return;
    }
    // A failed load leaves m_clip null, so the next Play() tries the file again.
    if (!m_clip || m_clip->Path() != m_clipPath) m_clip = system.LoadClip(m_clipPath);
    if (!m_clip) {
        system.WarnOnce("missing\n" + m_clipPath,
                        "audio: no playable clip '" + m_clipPath + "' in the resources; nothing plays");
        return;
    }
    m_voice = system.StartVoice(*this, m_clip);
}

void AudioSource::Stop() { StopPlayback(true); }

void AudioSource::StopPlayback(bool explicitStop) {
    AudioSystem* system = GetRuntime().GetSystem<AudioSystem>();
    // Without an audio system there is no voice to end, so only the handle is dropped.
    if (!system) {
        m_voice = 0;
        return;
    }
    // An explicit Stop() reaches the system even with handle 0; internal stops need a voice.
    if (!m_voice && !explicitStop) return;
    system->StopVoice(m_voice, explicitStop, true, this);
    m_voice = 0;
}

bool AudioSource::IsPlaying() const {
    const AudioSystem* system = GetRuntime().GetSystem<AudioSystem>();
    return system && system->VoicePlaying(m_voice);
}

double AudioSource::PlaybackTime() const {
    const AudioSystem* system = GetRuntime().GetSystem<AudioSystem>();
    return system ? system->VoicePosition(m_voice) : 0.0;
}

void AudioSource::OnEnable() {
    // The empty clip is caught here because Play() would log a warning for it.
    if (!playOnAwake || m_clipPath.empty()) return;
    Play();
}

void AudioSource::OnDisable() {
    if (m_voice) StopPlayback(false);
}

void RegisterAudioComponents() {
    ComponentRegistry::Global().Register<AudioSource>(
        "AudioSource", [](AudioSource& s, const nlohmann::json& j, TemplateContext& ctx) {
            std::string clip;
            if (ctx.Read(j, "clip", clip)) {
                // An empty clip is allowed and means none; a bad path fails the template before
                // the remaining settings are read.
                if (!clip.empty() && !Runtime::IsResourcePath(clip)) {
                    ctx.Fail("AudioSource clip '" + clip + "' is not a resource path");
                    return;
                }
                s.SetClip(std::move(clip));
            }
            ctx.Read(j, "loop", s.loop);
            ctx.Read(j, "mute", s.mute);
            ctx.Read(j, "volume", s.volume);
            ctx.Read(j, "playOnAwake", s.playOnAwake);
        });
}

} // namespace zp
