/*
 * Tests how AudioSource components play clips through the AudioSystem of a Runtime: timing,
 * looping, muting, restarts, history, warnings and template loading. The fixture writes small WAV
 * files into a temporary resource folder and advances time by running frames, so positions follow
 * from frame counts and not from the real clock. Most checks read the history and the playing
 * state with the silent device. Where the requests to the device matter, a recording fake takes
 * its place, and one test runs the SDL mixer on its dummy driver. A test that wants another device
 * must first drop the fixture's runtime, because a runtime keeps the audio system it already has.
 */
#include "AudioFixtures.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

using namespace zp;
using namespace zp::test;

namespace {

// One fixed step; 30 frames make 0.5 s and 60 make one second.
constexpr double kFrame = 1.0 / 60.0;

// Records what the audio system asks of its device.
class FakeDevice final : public AudioDevice {
public:
    // The log is shared because the audio system takes ownership of the device, while the test
    // goes on reading what it wrote.
    explicit FakeDevice(std::shared_ptr<std::vector<std::string>> log) : m_log(std::move(log)) {}
    std::string_view Name() const override { return "fake"; }
    bool Audible() const override { return true; }
    VoiceHandle Start(const AudioClip& clip, bool loop, float gain) override {
        Note("start " + clip.Name() + " loop=" + std::to_string(loop) + " gain=" + Num(gain));
        // Handles count up from 1 in the order of the starts, so the tests can name voice 1 or 2
        // in the expected text.
        return ++m_last;
    }
    void SetGain(VoiceHandle v, float gain) override { Note("gain " + std::to_string(v) + " " + Num(gain)); }
    void SetLoop(VoiceHandle v, bool loop, double remaining) override {
        Note("loop " + std::to_string(v) + " " + std::to_string(loop) + " remaining=" + Num(remaining));
    }
    void Stop(VoiceHandle v) override { Note("stop " + std::to_string(v)); }
    void Release(VoiceHandle v) override { Note("release " + std::to_string(v)); }

private:
    // Two fixed decimals make the log lines comparable as whole strings; a remaining time of
    // 0.1667 reads 0.17.
    static std::string Num(double v) {
        std::ostringstream s;
        s.precision(2);
        s << std::fixed << v;
        return s.str();
    }
    void Note(std::string s) { m_log->push_back(std::move(s)); }
    std::shared_ptr<std::vector<std::string>> m_log;
    VoiceHandle m_last = 0;
};

// The runtime and the silent audio system are made anew for each test, so frame numbers, history
// and the warn-once memory start fresh.
struct AudioSourceTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<Runtime> rt;
    AudioSystem* audio = nullptr;

    void SetUp() override {
        // The process id and test name keep test runs in parallel processes from sharing a folder.
        dir = std::filesystem::temp_directory_path() /
              ("zp_audio_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        rt = std::make_unique<Runtime>(Options());
        audio = &AudioSystem::Install(*rt, {AudioSystem::Device::Silent});
    }
    void TearDown() override {
        // The runtime goes before its resource folder, so nothing is still using the files when
        // they are deleted.
        rt.reset();
        std::filesystem::remove_all(dir);
    }
    RuntimeOptions Options() const {
        RuntimeOptions o;
        o.fixedStep = true;
        o.clock = std::make_shared<ManualClock>();
        o.resourceRoot = dir;
        return o;
    }
    // Callers pass the path as a component does, relative to the resource root and without the
    // extension.
    void Clip(const std::string& path, double seconds) { WriteBytes(dir / (path + ".wav"), PcmWav(seconds)); }
    AudioSource* Source(Node* node, const std::string& clip) {
        auto* s = node->AddComponent<AudioSource>();
        s->SetClip(clip);
        return s;
    }
    // The voices' timing follows the frames' unscaled time.
    void Frames(int n) { rt->RunFrames(n); }
};

TEST_F(AudioSourceTest, PlaysItsClipAndTheHistoryRecordsIt) {
    Clip("Audio/02", 0.5);
    // Moves the frame counter to 1, so the frame recorded in the event can be told from a default
    // of 0.
    rt->RunFrame();
    Node* canvas = rt->CreateNode("Canvas");
    // The inner call creates Scene_Main first, which gives the chain Canvas/Scene_Main/Btn_Play
    // expected as the source path.
    Node* button = rt->CreateNode("Btn_Play", rt->CreateNode("Scene_Main", canvas));
    AudioSource* s = Source(button, "Audio/02");
    s->volume = 0.8f;

    EXPECT_EQ(s->Clip(), "Audio/02");
    EXPECT_EQ(s->ClipName(), "02");
    ASSERT_TRUE(s->LoadedClip());
    EXPECT_DOUBLE_EQ(s->LoadedClip()->Duration(), 0.5);
    EXPECT_FALSE(s->IsPlaying());

    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(audio->DeviceName(), "silent");
    EXPECT_TRUE(audio->Silent());
    ASSERT_EQ(audio->History().size(), 1u);
    const AudioEvent& e = audio->History()[0];
    EXPECT_EQ(e.kind, AudioEventKind::Play);
    EXPECT_EQ(e.clipName, "02");
    EXPECT_EQ(e.clipPath, "Audio/02");
    EXPECT_EQ(e.sourcePath, "Canvas/Scene_Main/Btn_Play");
    EXPECT_FALSE(e.loop);
    EXPECT_FLOAT_EQ(e.volume, 0.8f);
    EXPECT_FALSE(e.muted);
    EXPECT_FALSE(e.audible);  // the silent device makes no sound
    EXPECT_EQ(e.frame, 1);
    EXPECT_EQ(audio->CountPlays("02"), 1);
    EXPECT_EQ(audio->PlayingCount(), 1);
}

TEST_F(AudioSourceTest, MutedPlayIsRecordedAndItsPositionStillAdvances) {
    Clip("Audio/bgm", 1.0);
    AudioSource* s = Source(rt->CreateNode("Main Camera"), "Audio/bgm");
    s->mute = true;
    s->Play();
    Frames(15);
    ASSERT_EQ(audio->Plays().size(), 1u);
    EXPECT_TRUE(audio->Plays()[0].muted);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->PlaybackTime(), 15 * kFrame, 1e-9);
    // 15 + 46 = 61 frames, about 1.017 s, so the one-second clip is over although nobody heard it.
    Frames(46);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotEndsAfterItsLengthInUnscaledTimeLoopPlaysOn) {
    Clip("Audio/03", 0.5);
    Clip("Audio/bgm", 0.5);
    Node* cam = rt->CreateNode("Main Camera");
    AudioSource* once = Source(cam, "Audio/03");
    AudioSource* looped = Source(cam, "Audio/bgm");
    looped->loop = true;
    rt->SetTimeScale(0);  // a paused game does not pause its sounds
    once->Play();
    looped->Play();

    Frames(29);  // 0.483 s
    EXPECT_TRUE(once->IsPlaying());
    // The end counts as reached when the position equals the length, here after 30 frames of 1/60
    // s. Rounding in the summed frame times must not delay it by a frame.
    Frames(1);  // exactly 0.5 s
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->PlaybackTime(), 0);
    Frames(45);  // 1.25 s
    EXPECT_TRUE(looped->IsPlaying());
    // 75 frames are 1.25 s; two full passes of 0.5 s leave 0.25 s.
    EXPECT_NEAR(looped->PlaybackTime(), 0.25, 1e-9);
    EXPECT_EQ(audio->PlayingCount(), 1);
}

TEST_F(AudioSourceTest, LoopSetRightAfterPlayCountsForThatPlay) {
    Clip("Audio/06", 0.25);
    AudioSource* s = Source(rt->CreateNode("Lottery"), "Audio/06");
    s->Play();
    s->loop = true;  // as a caller that sets looping after starting the clip
    Frames(1);
    // The history entry was made by Play with loop still off. It has to take over the value that
    // holds when the frame ends, or the record would differ from what is heard.
    EXPECT_TRUE(audio->Plays().at(0).loop);
    Frames(60);
    EXPECT_TRUE(s->IsPlaying());
}

// Switching the loop off must neither cut the sound at once, although its total time already
// exceeds the clip, nor let it start another pass. Playing began at 0, so the second pass ends at
// 60 frames.
TEST_F(AudioSourceTest, LoopSwitchedOffFinishesThePassUnderWay) {
    Clip("Audio/bgm", 0.5);
    AudioSource* s = Source(rt->CreateNode("Main Camera"), "Audio/bgm");
    s->loop = true;
    s->Play();
    Frames(42);  // 0.7 s: 0.2 s into the second pass
    s->loop = false;
    Frames(1);
    EXPECT_TRUE(s->IsPlaying());
    Frames(16);  // 0.983 s
    EXPECT_TRUE(s->IsPlaying());
    Frames(1);  // 1.0 s: the second pass is over
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, StopAndRestart) {
    Clip("Audio/04", 0.5);
    AudioSource* s = Source(rt->CreateNode("Main Camera"), "Audio/04");
    s->Play();
    Frames(18);  // 0.3 s
    s->Play();   // from the start again
    EXPECT_EQ(s->PlaybackTime(), 0);
    Frames(29);
    EXPECT_TRUE(s->IsPlaying());  // 0.483 s after the restart
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    s->Stop();

    const auto& h = audio->History();
    // Play, the cut by the restart, the second play, the stop that ended it, and the stop with
    // nothing playing.
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h[0].kind, AudioEventKind::Play);
    // The restart cut the first play off.
    EXPECT_EQ(h[1].kind, AudioEventKind::Stop);
    EXPECT_TRUE(h[1].wasPlaying);
    // explicitStop separates a call to Stop from an end brought about by something else, here the
    // restart.
    EXPECT_FALSE(h[1].explicitStop);
    EXPECT_EQ(h[2].kind, AudioEventKind::Play);
    EXPECT_EQ(h[2].frame, 18);
    EXPECT_EQ(h[3].kind, AudioEventKind::Stop);
    EXPECT_TRUE(h[3].wasPlaying);
    EXPECT_TRUE(h[3].explicitStop);
    EXPECT_EQ(h[3].clipName, "04");
    // A stop with nothing playing is still noted, as such.
    EXPECT_EQ(h[4].kind, AudioEventKind::Stop);
    EXPECT_FALSE(h[4].wasPlaying);
    EXPECT_EQ(audio->CountPlays("04"), 2);
}

TEST_F(AudioSourceTest, MissingClipPlaysNothingAndWarnsOncePerPath) {
    LogCapture log;
    Node* cam = rt->CreateNode("Main Camera");
    AudioSource* a = Source(cam, "Audio/09");
    AudioSource* b = Source(cam, "Audio/09");
    AudioSource* none = cam->AddComponent<AudioSource>();
    // Seven bytes break off inside the RIFF header, so the file exists but cannot be read as a
    // clip.
    WriteBytes(dir / "Audio/bad.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    AudioSource* bad = Source(cam, "Audio/bad");

    a->Play();
    a->Play();
    b->Play();
    none->Play();
    none->Play();
    bad->Play();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_FALSE(bad->IsPlaying());
    EXPECT_FALSE(a->LoadedClip());
    EXPECT_TRUE(audio->History().empty());
    // Six calls give three warnings: one for Audio/09 although two sources asked for it, one for
    // the source without a clip, and one for the unreadable file.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio/09"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Audio/bad"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no clip"));

    // A clip that turns up later is found without restarting.
    Clip("Audio/09", 0.2);
    // The earlier failure must not be remembered as final; only the warning is remembered, which
    // is why the count stays at 3.
    a->Play();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST_F(AudioSourceTest, InactiveSourceDoesNotPlay) {
    LogCapture log;
    Clip("Audio/05", 0.5);
    Node* node = rt->CreateNode("Lose");
    AudioSource* s = Source(node, "Audio/05");
    node->SetActive(false);
    s->Play();
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(audio->History().empty());
    // Two refused plays give one warning, so a caller that retries does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Six ways to end a sound without calling Stop. Each must leave exactly one play and one stop in
// the history.
TEST_F(AudioSourceTest, DeactivatingDisablingOrDestroyingStopsTheSound) {
    Clip("Audio/bgm", 2.0);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and receive what
        // they need as arguments.
        void (*end)(Runtime&, Node* parent, AudioSource*);
    };
    const Case cases[] = {
        {"node deactivated", [](Runtime&, Node*, AudioSource* s) { s->GetNode()->SetActive(false); }},
        {"parent deactivated", [](Runtime&, Node* p, AudioSource*) { p->SetActive(false); }},
        {"component disabled", [](Runtime&, Node*, AudioSource* s) { s->SetEnabled(false); }},
        {"node destroyed", [](Runtime& r, Node*, AudioSource* s) { r.Destroy(s->GetNode()); }},
        {"parent destroyed", [](Runtime& r, Node* p, AudioSource*) { r.Destroy(p); }},
        {"component destroyed", [](Runtime& r, Node*, AudioSource* s) { r.Destroy(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->ClearHistory();
        Node* parent = rt->CreateNode("Board");
        // Some cases destroy the parent. The Ref then tests false, so the cleanup below does not
        // touch a dead node through the raw pointer.
        const Ref<Node> keep(parent);
        AudioSource* s = Source(rt->CreateNode("Music", parent), "Audio/bgm");
        s->loop = true;
        s->Play();
        Frames(2);
        c.end(*rt, parent, s);
        Frames(1);
        EXPECT_EQ(audio->PlayingCount(), 0);
        ASSERT_EQ(audio->History().size(), 2u);
        const AudioEvent& stop = audio->History()[1];
        EXPECT_EQ(stop.kind, AudioEventKind::Stop);
        EXPECT_TRUE(stop.wasPlaying);
        EXPECT_FALSE(stop.explicitStop);
        // The full path has to be recorded even when the node or its parent is being destroyed.
        EXPECT_EQ(stop.sourcePath, "Board/Music");
        if (keep) rt->Destroy(keep.Get());
        Frames(1);
    }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysEachTimeTheNodeBecomesActive) {
    Clip("Audio/bgm", 4.0);
    Node* node = rt->CreateNode("Ambience");
    // The node is inactive while the component is set up, so playOnAwake and the clip are in place
    // before the first activation.
    node->SetActive(false);
    auto* s = node->AddComponent<AudioSource>();
    s->SetClip("Audio/bgm");
    s->playOnAwake = true;
    EXPECT_FALSE(s->IsPlaying());
    node->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    node->SetActive(false);
    node->SetActive(true);
    EXPECT_EQ(audio->CountPlays("bgm"), 2);
}

TEST_F(AudioSourceTest, MainCameraCarriesMusicAndEffects) {
    Clip("Audio/bgm", 8.0);
    for (const char* e : {"02", "03", "04", "05", "06", "07", "08"}) Clip(std::string("Audio/") + e, 0.4);
    Node* cam = rt->CreateNode("Main Camera");
    AudioSource* music = Source(cam, "Audio/bgm");
    music->loop = true;
    for (const char* e : {"02", "03", "04", "05", "06", "07", "08"}) Source(cam, std::string("Audio/") + e);

    // Components come back in the order they were added: index 0 is the music, 3 is "04" and 6 is
    // "07". The checks below depend on that.
    const std::vector<AudioSource*> sources = cam->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 8u);
    EXPECT_EQ(sources[0], music);
    music->Play();
    // Effects are picked by the name of their clip, as the game does.
    for (AudioSource* s : sources) {
        if (s != music && s->ClipName() == "04") s->Play();
    }
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(sources[3]->IsPlaying());
    EXPECT_EQ(audio->PlayingCount(), 2);

    // Effects muted while the music goes on.
    for (std::size_t i = 1; i < sources.size(); ++i) sources[i]->mute = true;
    sources[6]->Play();
    // 30 frames are 0.5 s, longer than the 0.4 s effects but far within the music's 8 s.
    Frames(30);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(sources[3]->IsPlaying());
    EXPECT_TRUE(audio->Plays().back().muted);
    EXPECT_EQ(audio->Plays().back().clipName, "07");
    EXPECT_FALSE(audio->Plays().front().muted);
    music->Stop();
    EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST_F(AudioSourceTest, TemplateFieldsAndPlayOnAwake) {
    Clip("Audio/bgm", 3.0);
    // Makes the AudioSource type known to the templates, which must happen before one that uses it
    // is instantiated.
    RegisterAudioComponents();
    auto tmpl = Templates::Parse(R"({
        "name": "Main Camera",
        "components": [
            { "type": "AudioSource", "clip": "Audio/bgm", "loop": true, "mute": true, "volume": 0.25,
              "playOnAwake": true },
            { "type": "AudioSource", "clip": "Audio/02" }
        ] })",
                                 "camera");
    ASSERT_TRUE(tmpl);
    Node* cam = Templates::Instantiate(*tmpl, nullptr);
    ASSERT_TRUE(cam);
    const auto sources = cam->GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->Clip(), "Audio/bgm");
    EXPECT_TRUE(sources[0]->loop);
    EXPECT_TRUE(sources[0]->mute);
    EXPECT_FLOAT_EQ(sources[0]->volume, 0.25f);
    EXPECT_TRUE(sources[0]->playOnAwake);
    EXPECT_TRUE(sources[0]->IsPlaying());
    // No file exists for Audio/02; the name comes from the path alone, so it is available without
    // loading the clip.
    EXPECT_EQ(sources[1]->ClipName(), "02");
    EXPECT_FALSE(sources[1]->loop);
    EXPECT_FLOAT_EQ(sources[1]->volume, 1.0f);
    EXPECT_FALSE(sources[1]->playOnAwake);
    ASSERT_EQ(audio->Plays().size(), 1u);
    // Instantiate adds "(Clone)" to the node's name, and the history shows that name.
    EXPECT_EQ(audio->Plays()[0].sourcePath, "Main Camera(Clone)");
    EXPECT_TRUE(audio->Plays()[0].muted);
    EXPECT_FLOAT_EQ(audio->Plays()[0].volume, 0.25f);
}

// Parsing accepts these texts, and the refusal comes at Instantiate, which returns null for the
// whole node. Clip paths may not climb out with ".." or be absolute, and loop and volume must have
// the right JSON type.
TEST_F(AudioSourceTest, TemplateRejectsBadFields) {
    RegisterAudioComponents();
    LogCapture log;
    const char* bad[] = {
        R"({ "name": "A", "components": [ { "type": "AudioSource", "clip": "../Audio/02" } ] })",
        R"({ "name": "A", "components": [ { "type": "AudioSource", "clip": "/etc/passwd" } ] })",
        R"({ "name": "A", "components": [ { "type": "AudioSource", "loop": "yes" } ] })",
        R"({ "name": "A", "components": [ { "type": "AudioSource", "volume": "loud" } ] })",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        auto tmpl = Templates::Parse(text, "bad");
        ASSERT_TRUE(tmpl);
        EXPECT_EQ(Templates::Instantiate(*tmpl, nullptr), nullptr);
    }
}

TEST_F(AudioSourceTest, VolumeIsClampedWhenPlayed) {
    Clip("Audio/02", 0.5);
    Node* n = rt->CreateNode("N");
    // NaN is false in every comparison with a bound, so it needs care when clamping; it must end
    // up as 0.
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f}, {0.5f, 0.5f}};
    for (const auto& [given, played] : cases) {
        AudioSource* s = Source(n, "Audio/02");
        s->volume = given;
        s->Play();
        EXPECT_FLOAT_EQ(audio->Plays().back().volume, played) << given;
    }
}

TEST_F(AudioSourceTest, HistoryKeepsTheNewestEventsUpToItsLimit) {
    rt.reset();
    rt = std::make_unique<Runtime>(Options());
    AudioSystem::Options o;
    o.device = AudioSystem::Device::Silent;
    o.historyLimit = 3;
    audio = &AudioSystem::Install(*rt, o);
    Clip("Audio/02", 0.5);
    AudioSource* s = Source(rt->CreateNode("N"), "Audio/02");
    for (int i = 0; i < 5; ++i) {
        s->Play();
        rt->RunFrame();
    }
    // Restarts add stops: 5 plays and 4 stops in all.
    EXPECT_EQ(audio->History().size(), 3u);
    // 5 plays + 4 stops are 9 events, and with 3 kept, 6 have been dropped. The clip lasts 30
    // frames, so each restart one frame later does cut off a sound.
    EXPECT_EQ(audio->DroppedEvents(), 6);
    EXPECT_EQ(audio->History().back().frame, 4);
}

TEST_F(AudioSourceTest, DeviceStartsVoicesAtTheEndOfTheFrameAndFollowsChanges) {
    rt.reset();
    rt = std::make_unique<Runtime>(Options());
    auto log = std::make_shared<std::vector<std::string>>();
    audio = &AudioSystem::Install(*rt, std::make_unique<FakeDevice>(log));
    EXPECT_EQ(audio->DeviceName(), "fake");
    Clip("Audio/bgm", 0.5);
    Clip("Audio/02", 0.1);
    Node* cam = rt->CreateNode("Main Camera");
    AudioSource* music = Source(cam, "Audio/bgm");
    AudioSource* pop = Source(cam, "Audio/02");

    music->Play();
    music->loop = true;
    music->volume = 0.5f;
    // Play alone asks nothing of the device. The voice starts when the frame ends, so loop and
    // volume set after Play are already in the single start request.
    EXPECT_TRUE(log->empty());
    rt->RunFrame();
    EXPECT_EQ(*log, (std::vector<std::string>{"start bgm loop=1 gain=0.50"}));
    EXPECT_TRUE(audio->Plays()[0].audible);

    music->mute = true;
    pop->Play();
    rt->RunFrame();
    // Muting sets the gain of the running voice to 0 instead of stopping it, so its position goes
    // on.
    EXPECT_EQ(log->at(1), "gain 1 0.00");
    EXPECT_EQ(log->at(2), "start 02 loop=0 gain=1.00");

    rt->RunFrames(11);  // 0.2 s: the pop has ended by itself
    // A voice that ended by itself is released, while one that is cut off, like the music at the
    // end of this test, is stopped.
    EXPECT_EQ(log->at(3), "release 2");

    rt->RunFrames(6);  // 0.3 s into the music's pass
    music->loop = false;
    rt->RunFrame();
    ASSERT_EQ(log->size(), 5u);
    // 1 + 1 + 11 + 6 + 1 = 20 frames have run, or 0.333 s, which leaves 0.167 s of the 0.5 s pass.
    // The device needs this to know when to end the voice.
    EXPECT_EQ(log->at(4), "loop 1 0 remaining=0.17");

    rt->Destroy(cam);
    rt->RunFrame();
    EXPECT_EQ(log->back(), "stop 1");
}

TEST_F(AudioSourceTest, EnvironmentCanSilenceTheDefaultDevice) {
    rt.reset();
    const char* before = std::getenv("ZEPHYRA_AUDIO");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("ZEPHYRA_AUDIO", "silent", 1);
    rt = std::make_unique<Runtime>(Options());
    EXPECT_EQ(AudioSystem::Of(*rt).DeviceName(), "silent");
    // A second request returns the same system.
    EXPECT_EQ(&AudioSystem::Of(*rt), &AudioSystem::Install(*rt, {AudioSystem::Device::Mixer}));
    // Restores the earlier state, keeping an unset variable apart from an empty one, so that later
    // tests see the same environment.
    if (before) {
        setenv("ZEPHYRA_AUDIO", saved.c_str(), 1);
    } else {
        unsetenv("ZEPHYRA_AUDIO");
    }
}

// SDL's dummy driver runs the real mixer without a sound card.
TEST_F(AudioSourceTest, MixerDeviceOnTheDummyDriver) {
    rt.reset();
    // Set before the mixer opens, since SDL picks its driver at that moment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    rt = std::make_unique<Runtime>(Options());
    audio = &AudioSystem::Install(*rt, {AudioSystem::Device::Mixer});
    ASSERT_EQ(audio->DeviceName(), "sdl_mixer") << "the mixer did not open on the dummy driver";
    EXPECT_FALSE(audio->Silent());

    // Only one mixer per process: a second runtime plays silently and says so.
    {
        // The scope ends this second runtime before the test goes on with the first, which still
        // holds the mixer.
        Runtime other(Options());
        EXPECT_EQ(AudioSystem::Install(other, {AudioSystem::Device::Mixer}).DeviceName(), "silent");
        EXPECT_TRUE(log.Contains("already open"));
    }

    Clip("Audio/02", 0.25);
    Clip("Audio/bgm", 0.5);
    Node* cam = rt->CreateNode("Main Camera");
    AudioSource* music = Source(cam, "Audio/bgm");
    AudioSource* pop = Source(cam, "Audio/02");
    music->loop = true;
    music->Play();
    pop->Play();
    rt->RunFrame();
    EXPECT_TRUE(audio->Plays()[0].audible);
    music->mute = true;
    music->loop = false;
    // 21 frames are 0.35 s: the 0.25 s effect is over, and the music is still in its first pass of
    // 0.5 s. The next 20 frames take it past its end.
    rt->RunFrames(20);
    EXPECT_FALSE(pop->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
    rt->RunFrames(20);
    EXPECT_FALSE(music->IsPlaying());
    music->loop = true;
    music->Play();
    rt->RunFrames(2);
    // The capture has been running since before the second runtime, so the "already open" message
    // must be logged at another level than Warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    rt->Destroy(cam);
    rt->RunFrame();
    EXPECT_EQ(audio->PlayingCount(), 0);
    // Destroying the runtime has to close the mixer, or the next one would fall back to silence.
    rt.reset();

    // Closed again: the next runtime gets the mixer.
    rt = std::make_unique<Runtime>(Options());
    EXPECT_EQ(AudioSystem::Install(*rt, {AudioSystem::Device::Mixer}).DeviceName(), "sdl_mixer");
    rt.reset();
    // Cleared only once no runtime uses the mixer any more.
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
