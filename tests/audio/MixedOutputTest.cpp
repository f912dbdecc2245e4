// What the mixer really sends to the device, captured through SDL's disk driver: a muted
// source adds nothing, and a one-shot is mixed on top of a looping clip, which goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>

#include "tests/audio/AudioFixture.h"

namespace {

using engine::ClipRef;
using test::SourceObject;

/// 1760 Hz, three octaves above the hum, 0.15 s.
constexpr const char* kPing = R"({"duration": 0.15, "volume": 0.6, "layers": [{"wave": "sine", "frequency": 1760,
    "envelope": {"attack": 0.005, "release": 0.005}}]})";
constexpr int kWindow = 1024;  // sample frames per analysis window (23 ms)

/// Chooses SDL's audio driver through the environment (read when the device opens, so set
/// before the world is made) and puts the environment back afterwards.
class DriverFixture : public test::AudioFixture {
protected:
    std::string capture;
    std::string savedDriver;
    bool hadDriver = false;

    void SetUp() override {
        AudioFixture::SetUp();
        capture = (dir / "mix.raw").string();
        if (const char* d = std::getenv("SDL_AUDIODRIVER")) savedDriver = d, hadDriver = true;
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }
    void TearDown() override {
        if (hadDriver) setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        AudioFixture::TearDown();
    }
    void UseDriver(const char* name) {
        if (name) setenv("SDL_AUDIODRIVER", name, 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
};

struct DriverCase {
    const char* name;
    const char* environment;  ///< SDL_AUDIODRIVER; null: unset
    bool headless;
    const char* driver;       ///< the driver in use
};

class AudioDeviceTest : public DriverFixture, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(AudioDeviceTest, TheGameAlwaysGetsADriverAndTheEnvironmentChoosesIt) {
    const DriverCase& c = GetParam();
    UseDriver(c.environment);
    Scene("Main", test::JsonList({SourceObject("S", R"("clip": "hum")")}));
    Open({"Main"});
    audio = &engine::InstallAudio(*world, {.contentDir = dir, .headless = c.headless});
    ASSERT_TRUE(Load("Main").ok());
    EXPECT_EQ(audio->driver(), c.driver);
    Source("S").Play();
    EXPECT_TRUE(Source("S").isPlaying()) << "sources behave the same on any driver";
}

INSTANTIATE_TEST_SUITE_P(
    AudioDevice, AudioDeviceTest,
    ::testing::Values(DriverCase{"HeadlessTakesTheDummy", nullptr, true, "dummy"},
                      DriverCase{"AnUnusableDriverFallsBackToTheDummy", "no-such-driver", false, "dummy"},
                      DriverCase{"AnUnusableDriverFallsBackHeadlessToo", "no-such-driver", true, "dummy"},
                      DriverCase{"TheEnvironmentOutranksHeadless", "disk", true, "disk"}),
    [](const ::testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

class MixedOutputTest : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        Sound("ping", kPing);
        UseDriver("disk");
    }
    /// Frames at the pace the disk driver writes, real time.
    void Run(double seconds) {
        for (int i = 0; i < int(seconds / frameDt); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::duration<double>(frameDt));
        }
    }
    /// Closes the device and reads what it was given: the left channel, in [-1, 1].
    std::vector<float> Finish() {
        engine::AudioSystem::DeviceFormat f = audio->deviceFormat();
        EXPECT_EQ(f.sampleBits, 16);
        EXPECT_FALSE(f.isFloat);
        EXPECT_EQ(f.channels, 2);
        world.reset();  // closes the device: the file is complete
        std::ifstream in(capture, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> left;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            std::int16_t s;
            std::memcpy(&s, &bytes[i], 2);
            left.push_back(float(s) / 32768.0f);
        }
        return left;
    }
};

/// Amplitude of the `hz` component of a window (Hann-windowed Goertzel).
double Amplitude(const std::vector<float>& s, std::size_t from, double hz, int rate) {
    const double w = 2 * std::numbers::pi * hz / rate;
    double s1 = 0, s2 = 0;
    for (int i = 0; i < kWindow; ++i) {
        double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kWindow - 1));
        double s0 = s[from + std::size_t(i)] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 4 * std::sqrt(std::max(0.0, power)) / kWindow;  // a Hann window keeps half the amplitude
}

TEST_F(MixedOutputTest, AMutedSourceMixesNothing) {
    Start({SourceObject("Siren", R"("clip": "hum", "loop": true, "mute": true)")});
    ASSERT_EQ(audio->driver(), "disk");
    auto& s = Source("Siren");
    s.Play();
    s.PlayOneShot(ClipRef{"ping"});
    Run(0.3);
    EXPECT_TRUE(s.isPlaying());
    auto mix = Finish();
    ASSERT_GT(mix.size(), std::size_t(kWindow * 4)) << "the device ran";
    float peak = 0;
    for (float v : mix) peak = std::max(peak, std::abs(v));
    EXPECT_EQ(peak, 0.0f);
}

TEST_F(MixedOutputTest, AOneShotIsMixedOverTheLoopingClipWhichGoesOn) {
    Start({SourceObject("Siren", R"("clip": "hum", "loop": true)")});
    ASSERT_EQ(audio->driver(), "disk");
    const int rate = audio->deviceFormat().sampleRate;
    auto& s = Source("Siren");
    s.Play();
    Run(0.2);
    s.PlayOneShot(ClipRef{"ping"});
    Run(0.45);  // the ping and 0.3 s after it
    auto mix = Finish();
    // Windows where the hum sounds (0.3 recipe peak): before, during and after the ping.
    std::vector<double> hum, ping;
    for (std::size_t at = 0; at + kWindow <= mix.size(); at += kWindow) {
        hum.push_back(Amplitude(mix, at, 220, rate));
        ping.push_back(Amplitude(mix, at, 1760, rate));
    }
    std::size_t first = 0;
    while (first < hum.size() && hum[first] < 0.2) ++first;
    ASSERT_LT(first, hum.size()) << "the hum was mixed";
    // From the hum's first full window to the last window, it never drops out.
    for (std::size_t i = first + 1; i + 1 < hum.size(); ++i) EXPECT_NEAR(hum[i], 0.3, 0.03) << "window " << i;
    // The ping shows up (0.6 peak), while the hum goes on under it, and it is gone at the end.
    std::size_t loudest = std::max_element(ping.begin(), ping.end()) - ping.begin();
    EXPECT_GT(ping[loudest], 0.5);
    EXPECT_GT(loudest, first) << "the ping came after the hum had started";
    EXPECT_NEAR(hum[loudest], 0.3, 0.03) << "mixed together, not one instead of the other";
    EXPECT_LT(ping[ping.size() - 2], 0.01) << "the ping is over; the hum is what is left";
    EXPECT_LT(ping[first + 1], 0.01) << "nothing at 1760 Hz before the ping";
}

}  // namespace
