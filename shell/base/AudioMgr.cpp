/*
 * Plays music and effects through the audio sources of the camera, which are looked up again on
 * each call so that a new scene's camera is picked up. Their order carries meaning: the first is
 * the music, the others are effects chosen by clip name. Mute and volume settings live in
 * PlayerPrefs, while isMute is a copy that PlayAudios refreshes and GetAudioByName relies on.
 */
#include "shell/base/AudioMgr.h"

#include "platform/core/Runtime.h"
#include "platform/store/PlayerPrefs.h"

#include <string>

std::vector<zp::AudioSource*> AudioMgr::CameraSources() {
    zp::Runtime* runtime = zp::Runtime::Current();
    if (!runtime) return {};
    zp::Node* camera = runtime->Find(kCameraName);
    if (!camera) return {};
    return camera->GetComponents<zp::AudioSource>();
}

float AudioMgr::VolumeFor(float vo) {
    // A vo of 1 means full volume and bypasses the preference. For example, 0.4 is first stored by
    // the caller and then read back here as 0.4; a later call with 1 plays at 1 and leaves 0.4
    // stored.
    if (vo == 1) return 1;
    return zp::PlayerPrefs::GetFloat(kVolumeKey, 1);
}

void AudioMgr::PlayAudios(std::string_view audio, float vo) {
    const std::vector<zp::AudioSource*> sources = CameraSources();
    m_AllAudio.assign(sources.begin(), sources.end());
    if (vo != 1) zp::PlayerPrefs::SetFloat(kVolumeKey, vo);
    isMute = zp::PlayerPrefs::GetInt(kIsMuteKey, 0) == 1;

    // The first source is the music and is left as it is either way.
    if (isMute) {
        for (std::size_t i = 1; i < sources.size(); ++i) sources[i]->mute = true;
        return;
    }
    // Starting at 1 skips the music and also copes with an empty list. Every effect is unmuted,
    // not just the wanted one, which undoes an earlier muted call.
    for (std::size_t i = 1; i < sources.size(); ++i) {
        zp::AudioSource* source = sources[i];
        source->mute = false;
        if (source->ClipName() == audio) {
            source->volume = VolumeFor(vo);
            source->Play();
        }
    }
}

void AudioMgr::PlayBGAudios(bool isBGMute, float vo) {
    const std::vector<zp::AudioSource*> sources = CameraSources();
    // front() on an empty vector is undefined, so a missing camera has to end here.
    if (sources.empty()) return;
    zp::AudioSource* music = sources.front();
    // Remembered here as well as for effects, so the music never plays at a stale volume
    // when a caller passes one of its own.
    if (vo != 1) zp::PlayerPrefs::SetFloat(kVolumeKey, vo);
    if (!isBGMute) {
        music->Stop();
        return;
    }
    // Muted music is still started, so lifting the source's mute later lets it be heard without
    // another Play.
    music->mute = zp::PlayerPrefs::GetInt(kBGMuteKey, 0) == 1;
    music->volume = VolumeFor(vo);
    music->Play();
}

void AudioMgr::GetAudioByName(zp::Node* node, std::string_view path, bool isloop) {
    if (!node) return;
    zp::AudioSource* source = node->GetComponent<zp::AudioSource>();
    if (!source) source = node->AddComponent<zp::AudioSource>();
    // Uses the setting as PlayAudios last read it, and stops whatever the node was playing.
    if (isMute) {
        source->Stop();
        return;
    }
    source->SetClip("Audio/" + std::string(path));
    source->Play();
    source->loop = isloop;
}

void AudioMgr::GetAudioByName(zp::Node* node, std::string_view path) { GetAudioByName(node, path, false); }

void AudioMgr::SetStop(zp::Node* node) {
    if (!node) return;
    if (zp::AudioSource* source = node->GetComponent<zp::AudioSource>()) source->Stop();
}

void AudioMgr::SetAudioSound(bool isPlay) {
    // Calling an empty std::function throws, hence the test; SetMusic needs none, since Invoke
    // without handlers does nothing.
    if (SetSound) SetSound(isPlay);
}

void AudioMgr::SetAudioMusic(bool isPlay) { SetMusic.Invoke(isPlay); }
