// AudioSource as game code sees it: what is reported as heard, how long a sound counts as
// playing (by frames, whatever the device does), one-shots over a clip, and every way a
// source's sounds end. The dummy driver mixes silently; MixedOutputTest checks the mix.
#include <gtest/gtest.h>

#include <functional>

#include "tests/audio/AudioFixture.h"

namespace {

using engine::AudioSource;
using engine::ClipRef;
using test::Parent;
using test::SourceObject;

class AudioSourceTest : public test::AudioFixture {};

// Both sounds start within one frame and no Step is needed before they are reported. The path
// joins the parent's and child's names with a slash, and the clip and the one-shot appear in the
// order they were started.
TEST_F(AudioSourceTest, APlayedClipIsReportedOnceWithItsSourcePath) {
    Start({Parent("Player", {SourceObject("Voice", R"("clip": "tick")")})});
    AudioSource& s = Source("Player/Voice");
    s.Play();
    s.PlayOneShot(ClipRef{"hum"});
    EXPECT_EQ(Heard(), (std::vector<std::string>{"tick@Player/Voice", "hum@Player/Voice"}));
    Step(2);
    // Two frames are 0.04 s, so the 0.1 s tick is still sounding here. A sound is reported when it
    // starts being heard, not again on each frame it lasts.
    EXPECT_TRUE(Heard().empty()) << "drained by the first call";
}

TEST_F(AudioSourceTest, HeardSoundsNobodyAsksForDoNotPileUp) {
    Start({SourceObject("Step"), SourceObject("Last")});
    AudioSource& step = Source("Step");
    // Stop after each shot keeps voices from adding up, so only the list of heard sounds grows.
    // The 25000 entries go well past the 10000 that the list may hold.
    for (int i = 0; i < 25000; ++i) {  // an evening of footsteps, never asked for
        step.PlayOneShot(ClipRef{"tick"});
        step.Stop();
    }
    Source("Last").PlayOneShot(ClipRef{"hum"});
    auto heard = Heard();
    // The two bounds leave the exact size open: old entries may be dropped singly or in blocks, as
    // long as 9000 to 10000 remain and the newest is among them.
    EXPECT_LE(heard.size(), 10000u);
    EXPECT_GE(heard.size(), 9000u) << "the latest are kept";
    EXPECT_EQ(heard.back(), "hum@Last");
}

TEST_F(AudioSourceTest, AMutedOrSilentSourceIsNeverReportedUntilItCanBeHeard) {
    Start({SourceObject("Muted", R"("clip": "hum", "loop": true, "mute": true)"),
           SourceObject("Quiet", R"("clip": "hum", "loop": true, "volume": 0)")});
    AudioSource& muted = Source("Muted");
    AudioSource& quiet = Source("Quiet");
    muted.Play();
    muted.PlayOneShot(ClipRef{"tick"});
    quiet.Play();
    // Six frames are 0.12 s, just longer than the 0.1 s tick. The muted one-shot therefore runs
    // out unheard, and only the two loops are left to be reported once they become audible.
    Step(6);
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(muted.isPlaying()) << "muting silences a source, it does not stop it";
    // Unmuted while the loop goes on: heard from the next frame; the one-shot is over.
    muted.mute = false;
    quiet.volume = 0.5f;
    Step();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"hum@Muted", "hum@Quiet"}));
}

TEST_F(AudioSourceTest, ASoundPlaysForItsLengthInRealFrameTimeWhateverTheTimeScale) {
    Start({SourceObject("S")});
    AudioSource& s = Source("S");
    // A scale of 0 freezes game time and 3 triples it. The same five frames must pass in both
    // cases, so a sound's remaining time may not be counted in scaled time.
    for (float timeScale : {1.0f, 0.0f, 3.0f}) {
        SCOPED_TRACE(timeScale);
        world->time().timeScale = timeScale;
        s.PlayOneShot(ClipRef{"tick"});  // 0.1 s = 5 frames of 0.02 s
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_TRUE(s.isPlaying()) << "frame " << frame;
            Step();
        }
        // The loop checks before each Step, so frames 0 to 4 see the sound playing, and the fifth
        // Step, which brings the total to 0.1 s, ends it.
        EXPECT_FALSE(s.isPlaying());
    }
}

TEST_F(AudioSourceTest, PitchChangesHowLongASoundLasts) {
    Start({SourceObject("S", R"("pitch": 2)")});
    AudioSource& s = Source("S");
    s.PlayOneShot(ClipRef{"tick"});  // 0.05 s at double speed
    // 0.05 s is two and a half frames: after two, 0.04 s have passed and the sound goes on; the
    // third reaches 0.06 s and ends it.
    Step(2);
    EXPECT_TRUE(s.isPlaying());
    Step();
    EXPECT_FALSE(s.isPlaying());
    // A new pitch for every step, as footsteps do: copies at idle pitches are given back,
    // the ones still sounding stay.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 60; ++i) {
            // The index runs from 0 to 179 over the three rounds, so the pitch climbs from 0.5 to
            // about 2.83 and no value comes twice. Copies kept for an earlier pitch are of no use
            // to a later one.
            s.pitch = 0.5f + 0.013f * float(i + 60 * round);
            s.PlayOneShot(ClipRef{"tick"});
        }
        // No frame passes within a round, so all 60 shots must still be sounding, however short
        // their pitch makes them. Stop then brings the count back to zero for the next round.
        EXPECT_EQ(audio->voiceCount(), 60);
        s.Stop();
    }
}

TEST_F(AudioSourceTest, EnginePauseAndSourcePauseHoldSoundsWhereTheyAre) {
    Start({SourceObject("S")});
    AudioSource& s = Source("S");
    s.PlayOneShot(ClipRef{"tick"});
    Step(2);
    world->time().paused = true;
    // Fifty frames are a full second, ten times the tick's length, so a sound that kept running
    // during either pause would be long over.
    Step(50);
    EXPECT_TRUE(s.isPlaying()) << "the engine pause holds the sound";
    world->time().paused = false;
    // The two pauses differ in what isPlaying says: it stays true under the engine's pause and
    // turns false under the source's own. Both keep the three remaining frames, which are used up
    // after UnPause.
    s.Pause();
    Step(50);
    EXPECT_FALSE(s.isPlaying()) << "a paused source is not playing";
    s.UnPause();
    Step(2);
    EXPECT_TRUE(s.isPlaying());
    Step();
    EXPECT_FALSE(s.isPlaying()) << "five frames of playing in all";
}

TEST_F(AudioSourceTest, AOneShotPlaysOverTheLoopingClipAndPlayRestartsOnlyTheClip) {
    Start({SourceObject("Siren", R"("clip": "hum", "loop": true)")});
    AudioSource& s = Source("Siren");
    s.Play();
    s.PlayOneShot(ClipRef{"tick"});
    EXPECT_EQ(audio->voiceCount(), 2);
    s.Play();  // the clip again: replaces the first, the one-shot goes on
    EXPECT_EQ(audio->voiceCount(), 2);
    Step(10);
    EXPECT_EQ(audio->voiceCount(), 1) << "the one-shot ended";
    EXPECT_TRUE(s.isPlaying()) << "the loop goes on after the one-shot";
    // A hundred frames are 2 s, four lengths of the 0.5 s hum, so the source can still be playing
    // only because it loops.
    Step(100);
    EXPECT_TRUE(s.isPlaying());
}

struct EndCase {
    const char* name;
    // Gets the fixture as well as the source, because destroying things and creating a parent go
    // through the fixture's world.
    std::function<void(test::AudioFixture&, AudioSource&)> end;
};

// Uses WithParamInterface instead of TestWithParam because AudioFixture already brings in the
// ::testing::Test base, which a test class may have only once.
class SoundsEndTest : public test::AudioFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SoundsEndTest, EveryWayASourceGoesQuietEndsAllItsSounds) {
    Start({SourceObject("S", R"("clip": "hum", "loop": true)"), SourceObject("Other", R"("clip": "hum", "loop": true)")});
    AudioSource& s = Source("S");
    AudioSource& other = Source("Other");
    s.Play();
    s.PlayOneShot(ClipRef{"tick"});
    other.Play();
    // The source may be gone after this call and the next frame, so the checks below use only the
    // audio system and the other source, never `s`.
    GetParam().end(*this, s);
    Step();
    EXPECT_EQ(audio->voiceCount(), 1) << "only the other source still plays";
    EXPECT_TRUE(other.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    AudioSource, SoundsEndTest,
    ::testing::Values(EndCase{"Stop", [](auto&, AudioSource& s) { s.Stop(); }},
                      EndCase{"DisableComponent", [](auto&, AudioSource& s) { s.SetEnabled(false); }},
                      EndCase{"DeactivateObject", [](auto&, AudioSource& s) { s.gameObject().SetActive(false); }},
                      EndCase{"DeactivateParent",
                              [](auto& f, AudioSource& s) {
                                  // The source's own object is not switched off here; it falls
                                  // silent because an object above it is inactive.
                                  auto& parent = f.world->CreateObject("Parent");
                                  s.transform().SetParent(&parent.transform());
                                  parent.SetActive(false);
                              }},
                      EndCase{"DestroyObject", [](auto& f, AudioSource& s) { f.world->Destroy(&s.gameObject()); }},
                      EndCase{"RemoveComponent", [](auto& f, AudioSource& s) { f.world->Destroy(&s); }}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(AudioSourceTest, ASceneChangeEndsTheOldScenesSounds) {
    // The next scene is empty, so a voice counted after the change could only be left over from
    // the old scene. No Step follows the load: the sounds must end within it.
    Scene("Next", "[]");
    Start({SourceObject("S", R"("clip": "hum", "loop": true, "playOnAwake": true)")}, {"Next"});
    EXPECT_EQ(audio->voiceCount(), 1);
    ASSERT_TRUE(world->LoadSceneNow("Next").ok());
    EXPECT_EQ(audio->voiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysEachTimeTheSourceBecomesActive) {
    Start({SourceObject("S", R"("clip": "hum", "loop": true, "playOnAwake": true)"), SourceObject("Idle", R"("clip": "hum")")});
    AudioSource& s = Source("S");
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FALSE(Source("Idle").isPlaying());
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    // One entry comes from loading the scene and one from switching the object on again. Idle adds
    // none, since playOnAwake is off unless the scene sets it.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"hum@S", "hum@S"}));
}

TEST_F(AudioSourceTest, AnInactiveSourcePlaysNothing) {
    Start({SourceObject("S", R"("clip": "tick")")});
    AudioSource& s = Source("S");
    s.gameObject().SetActive(false);
    s.Play();
    s.PlayOneShot(ClipRef{"tick"});
    EXPECT_EQ(audio->voiceCount(), 0);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(AudioSourceTest, MissingAndBrokenClipsAreReportedOnceWithWhereTheyWerePlayed) {
    Sound("broken", R"({"duration": 0.2, "layers": [{"wave": "sine"}]})");
    Start({Parent("Hud", {SourceObject("Click")})});
    ASSERT_EQ(world->errors().size(), 1u) << "broken recipes are reported at start-up";
    EXPECT_EQ(world->errors()[0], "sounds/broken.json: -: layers[0].frequency: missing (Hz or a note name, or give notes)");
    AudioSource& s = Source("Hud/Click");
    // Six failed shots add a single error. The unknown clip is reported at its first use, and the
    // broken one not at all, because start-up has already reported it.
    for (int i = 0; i < 3; ++i) {
        s.PlayOneShot(ClipRef{"nothing"});
        s.PlayOneShot(ClipRef{"broken"});
    }
    ASSERT_EQ(world->errors().size(), 2u);
    EXPECT_EQ(world->errors()[1], "Hud/Click: AudioSource.clip: unknown clip \"nothing\" (no file sounds/nothing.json)");
    EXPECT_EQ(audio->voiceCount(), 0);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(AudioSourceTest, TheRegistryOffersTheDriversFieldsAndOperations) {
    Start({SourceObject("S", R"("clip": "tick", "volume": 0.25, "mute": true)")});
    const engine::TypeDesc* t = engine::Types().Find("AudioSource");
    ASSERT_NE(t, nullptr);
    for (const char* f : {"clip", "volume", "pitch", "mute", "loop", "playOnAwake"}) {
        ASSERT_NE(t->FindField(f), nullptr) << f;
        EXPECT_TRUE(t->FindField(f)->set) << f << " is settable";
    }
    ASSERT_NE(t->FindField("isPlaying"), nullptr);
    EXPECT_FALSE(t->FindField("isPlaying")->set) << "isPlaying is read-only";
    AudioSource& s = Source("S");
    EXPECT_EQ(s.volume, 0.25f);
    EXPECT_TRUE(s.mute);
    // The source was loaded muted, so this also shows that isPlaying, read through the registry,
    // turns true for a sound nobody can hear.
    t->FindOp("PlayOneShotScaled")->invoke(s, {engine::Value::String("tick"), engine::Value::Float(0.5)});
    EXPECT_TRUE(t->FindField("isPlaying")->get(s).b);
    t->FindOp("Stop")->invoke(s, {});
    EXPECT_FALSE(t->FindField("isPlaying")->get(s).b);
}

}  // namespace
