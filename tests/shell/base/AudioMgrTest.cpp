/*
 * Checks how the audio manager picks, mutes and stops sound sources, run against a headless
 * runtime with a silent device. The fixture builds a "Main Camera" node carrying one music source
 * and seven effect sources, and the tests call the manager and then read the sources or the
 * device's record of plays. Settings reach the manager through the preferences "isMute", "BGMute"
 * and "vo", which take effect at the next play call rather than when they are written. The manager
 * comes from outside the fixture, so its state is put back before each test.
 */
#include "ShellFixture.h"

#include "shell/base/AudioMgr.h"

#include "platform/audio/AudioSource.h"

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kEffects = {"02", "03", "04", "05", "06", "07", "08"};

struct AudioMgrTest : shelltest::ShellTest {
    zp::Node* camera = nullptr;
    zp::AudioSource* music = nullptr;
    std::vector<zp::AudioSource*> effects;
    AudioMgr& mgr = AudioMgr::Instance();

    // The base SetUp goes first because it makes the runtime that the camera needs. The manager is
    // then reset by hand: its list could still point at sources of an earlier runtime, and
    // SetSound could hold a callback that refers to an earlier test's locals.
    void SetUp() override {
        ShellTest::SetUp();
        mgr.isMute = false;
        mgr.SetSound = nullptr;
        mgr.m_AllAudio.clear();
        camera = rt->CreateNode("Main Camera");
        music = camera->AddComponent<zp::AudioSource>();
        music->SetClip("Audio/bgm");
        music->loop = true;
        for (const std::string& name : kEffects) {
            auto* s = camera->AddComponent<zp::AudioSource>();
            s->SetClip("Audio/" + name);
            effects.push_back(s);
        }
    }
    // Compares the clip name without its folder, so the source set to "Audio/04" is found as "04".
    // An unknown name gives nullptr, and the tests use the result unchecked, so pass names from
    // kEffects.
    zp::AudioSource* Effect(const std::string& name) {
        for (auto* s : effects) {
            if (s->ClipName() == name) return s;
        }
        return nullptr;
    }
    // Lists the sounding effects in the order of kEffects and leaves the music out. Comparing the
    // result with one name therefore also proves that the other six are silent.
    std::vector<std::string> PlayingEffects() {
        std::vector<std::string> out;
        for (auto* s : effects) {
            if (s->IsPlaying()) out.push_back(s->ClipName());
        }
        return out;
    }
};

TEST_F(AudioMgrTest, PlaysOnlyTheEffectNamedAtFullVolume) {
    mgr.PlayAudios("04", 1);
    EXPECT_EQ(PlayingEffects(), (std::vector<std::string>{"04"}));
    EXPECT_FLOAT_EQ(Effect("04")->volume, 1);
    EXPECT_FALSE(music->IsPlaying());
    // Seven effects and the music make eight: the manager's list takes in every source on the
    // camera, not just the effects.
    EXPECT_EQ(mgr.m_AllAudio.size(), 8u);
    EXPECT_FALSE(zp::PlayerPrefs::HasKey("vo"));
    EXPECT_FALSE(mgr.isMute);
}

TEST_F(AudioMgrTest, PlayingAnEffectAgainStartsItFromTheBeginning) {
    mgr.PlayAudios("06", 1);
    rt->RunFrames(6);
    const double into = Effect("06")->PlaybackTime();
    // Six frames of 1/60 s are about 0.1 s, so 0.05 leaves a margin. Without this check the later
    // comparison could pass on a clip that never advanced.
    ASSERT_GT(into, 0.05);
    mgr.PlayAudios("06", 1);
    EXPECT_LT(Effect("06")->PlaybackTime(), into);
    EXPECT_EQ(Audio().CountPlays("06"), 2);
}

TEST_F(AudioMgrTest, MutedEffectsPlayNothingAndLeaveTheMusicAlone) {
    mgr.PlayBGAudios(true, 1);
    ASSERT_TRUE(music->IsPlaying());
    mgr.PlayAudios("05", 1);  // sounding when the setting changes
    zp::PlayerPrefs::SetInt("isMute", 1);

    mgr.PlayAudios("04", 1);
    EXPECT_TRUE(mgr.isMute);
    EXPECT_EQ(Audio().CountPlays("04"), 0);
    // The mute reaches every effect source, including "05", which was already sounding, and those
    // that were never played.
    for (auto* s : effects) EXPECT_TRUE(s->mute) << s->ClipName();
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(music->mute);
    rt->RunFrames(2);
    EXPECT_TRUE(music->IsPlaying());

    // Unmuted again, every effect source is unmuted on the next effect.
    zp::PlayerPrefs::SetInt("isMute", 0);
    mgr.PlayAudios("02", 1);
    EXPECT_FALSE(mgr.isMute);
    for (auto* s : effects) EXPECT_FALSE(s->mute) << s->ClipName();
    EXPECT_TRUE(Effect("02")->IsPlaying());
}

TEST_F(AudioMgrTest, AnotherVolumeIsRememberedAndUsed) {
    mgr.PlayAudios("03", 0.5f);
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat("vo"), 0.5f);
    EXPECT_FLOAT_EQ(Effect("03")->volume, 0.5f);
    // Full volume again: 1, and the remembered value stays as it was.
    mgr.PlayAudios("03", 1);
    EXPECT_FLOAT_EQ(Effect("03")->volume, 1);
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat("vo"), 0.5f);
    // The music honours a volume of its own too.
    mgr.PlayBGAudios(true, 0.25f);
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
    // Music and effects share the key "vo", so 0.25 replaces the 0.5 that the effect stored.
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat("vo"), 0.25f);
}

TEST_F(AudioMgrTest, UnknownEffectOrMissingCameraPlaysNothing) {
    mgr.PlayAudios("99", 1);
    EXPECT_TRUE(PlayingEffects().empty());
    rt->Destroy(camera);
    // Destruction is carried out when a frame runs, so without this frame the camera could still
    // be found by the calls below.
    rt->RunFrame();
    mgr.PlayAudios("04", 1);
    mgr.PlayBGAudios(true, 1);
    mgr.PlayBGAudios(false, 1);
    EXPECT_TRUE(mgr.m_AllAudio.empty());
    EXPECT_TRUE(Audio().Plays().empty());
}

TEST_F(AudioMgrTest, CameraWithoutSourcesPlaysNothing) {
    rt->Destroy(camera);
    rt->RunFrame();
    // A bare node under the same name: the camera lookup succeeds, and the manager has to cope
    // with finding no sources on it.
    rt->CreateNode("Main Camera");
    mgr.PlayAudios("04", 1);
    mgr.PlayBGAudios(true, 1);
    EXPECT_TRUE(Audio().Plays().empty());
}

TEST_F(AudioMgrTest, MusicStartsStopsAndHonoursBGMute) {
    mgr.PlayBGAudios(true, 1);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(music->mute);
    mgr.PlayBGAudios(false, 1);
    EXPECT_FALSE(music->IsPlaying());

    zp::PlayerPrefs::SetInt("BGMute", 1);
    mgr.PlayBGAudios(true, 1);
    EXPECT_TRUE(music->IsPlaying());
    // Muted music is still started, unlike a muted effect, which is not played. Clearing BGMute
    // can then bring it back without losing its place.
    EXPECT_TRUE(music->mute);
    const zp::AudioEvent last = Audio().Plays().back();
    EXPECT_EQ(last.clipName, "bgm");
    EXPECT_TRUE(last.muted);
    EXPECT_FALSE(last.audible);
    rt->RunFrames(10);
    // Ten frames are about 0.167 s, which is past the 0.1 s bound.
    EXPECT_GT(music->PlaybackTime(), 0.1);  // advancing silently
    EXPECT_TRUE(PlayingEffects().empty());

    zp::PlayerPrefs::SetInt("BGMute", 0);
    mgr.PlayBGAudios(true, 1);
    EXPECT_FALSE(music->mute);
}

TEST_F(AudioMgrTest, ClipOnANodeIsAddedPlayedAndLooped) {
    zp::Node* node = rt->CreateNode("Lottery");
    mgr.GetAudioByName(node, "06", true);
    auto* source = node->GetComponent<zp::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Clip(), "Audio/06");
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->loop);

    // The same source is used again; the short form does not loop.
    mgr.GetAudioByName(node, "07");
    // A second source would let the old clip sound on beside the new one, so the count has to stay
    // at one.
    EXPECT_EQ(node->GetComponents<zp::AudioSource>().size(), 1u);
    EXPECT_EQ(source->Clip(), "Audio/07");
    EXPECT_FALSE(source->loop);

    mgr.SetStop(node);
    EXPECT_FALSE(source->IsPlaying());
    mgr.SetStop(rt->CreateNode("Silent"));  // no source: nothing
    mgr.GetAudioByName(nullptr, "06");      // no node: nothing
}

TEST_F(AudioMgrTest, ClipOnANodeStopsInsteadWhileEffectsAreMuted) {
    zp::Node* node = rt->CreateNode("Egg");
    mgr.GetAudioByName(node, "06", true);
    ASSERT_TRUE(node->GetComponent<zp::AudioSource>()->IsPlaying());
    zp::PlayerPrefs::SetInt("isMute", 1);
    mgr.PlayAudios("02", 1);  // reads the setting into isMute
    mgr.GetAudioByName(node, "08", false);
    // With isMute set, the call stops what the node was playing and does not start "08", so the
    // looping "06" cannot sound on.
    EXPECT_FALSE(node->GetComponent<zp::AudioSource>()->IsPlaying());
    EXPECT_EQ(Audio().CountPlays("08"), 0);
}

TEST_F(AudioMgrTest, SoundCallbackAndMusicEventReachTheirListeners) {
    std::vector<bool> sound;
    mgr.SetAudioSound(true);  // no callback: nothing
    mgr.SetSound = [&](bool on) { sound.push_back(on); };
    mgr.SetAudioSound(false);
    EXPECT_EQ(sound, (std::vector<bool>{false}));

    std::vector<std::string> music;
    const int a = AudioMgr::SetMusic.Add([&](bool on) { music.push_back(on ? "a on" : "a off"); });
    const int b = AudioMgr::SetMusic.Add([&](bool on) { music.push_back(on ? "b on" : "b off"); });
    mgr.SetAudioMusic(true);
    AudioMgr::SetMusic.Remove(a);
    mgr.SetAudioMusic(false);
    // SetMusic is static and outlives the test, while both handlers write to a local vector. Each
    // has to be removed before the test returns.
    AudioMgr::SetMusic.Remove(b);
    mgr.SetAudioMusic(true);
    EXPECT_EQ(music, (std::vector<std::string>{"a on", "b on", "b off"}));
}

} // namespace
