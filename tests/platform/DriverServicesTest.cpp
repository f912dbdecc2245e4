// The driver's view of the outside services (`ads`, `ads.state`, `ads.finish`, `events`)
// through Driver::HandleLine, and the flags that choose how the services behave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "app/CommandLine.h"
#include "app/driver/Driver.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "platform/analytics/JsonlEventFile.h"
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using nlohmann::json;

// The whole reply to a refused command. The message is compared word for word, so rewording an
// error in the driver fails these tests.
json Err(const std::string& message) { return {{"ok", false}, {"error", message}}; }
// Expect compares only the keys listed, so this also fits replies that carry more than ok.
const json kOk = {{"ok", true}};

// Runs a real host and driver on a one-scene project written to a temporary folder. Script lines
// go in through Send or Expect, and tests also call the services directly, as game code would.
class DriverServicesTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    app::GameHost host;
    std::unique_ptr<app::Driver> driver;
    std::vector<std::string> heard;  ///< ad callbacks, by name

    void SetUp() override {
        // The scene file names this component type, so it must be registered before the scene is
        // loaded.
        engine::Types().Register<Probe>("Probe");
        // The action is static and shared by every Probe, so it is cleared here and again in
        // TearDown to keep one test's hook out of the next.
        Probe::action = nullptr;
        char tmpl[] = "/tmp/chainbreak-services-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        std::ofstream(dir / "project.json") << R"({"scenes": ["Main"]})";
        std::ofstream(dir / "scenes/Main.json") << R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})";
        // Runs before Open, so the host starts with the chosen services. Calling it from SetUp and
        // not from a constructor lets a derived fixture's override be reached.
        Configure(host);
        auto opened = host.Open(dir.string(), "", true);
        ASSERT_TRUE(opened.ok) << opened.error;
        ASSERT_TRUE(host.Launch(0).ok());
        driver = std::make_unique<app::Driver>(host, 0);
        // Loads through the driver like a script would, so each test starts with Main in place.
        Expect({{R"({"cmd": "load", "scene": "Main"})", kOk}});
        Listen();
    }
    void TearDown() override {
        // The driver was built on the host, so it goes before the host is closed.
        driver.reset();
        host.Close();
        Probe::action = nullptr;
        std::filesystem::remove_all(dir);
    }
    virtual void Configure(app::GameHost&) {}  ///< the driver's defaults unless a test says otherwise
    void Listen() {
        platform::Ads().AddListener([this](const platform::AdEvent& e) { heard.push_back(platform::Name(e.type)); });
    }
    json Send(const std::string& line) { return driver->HandleLine(line); }
    // Sends the lines in order and checks only the keys named in each expected object. A key the
    // reply lacks reads as null, so an expected nullptr matches both a null and an absent key.
    void Expect(const std::vector<std::pair<std::string, json>>& script) {
        for (const auto& [line, expected] : script) {
            json reply = Send(line);
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(reply.value(it.key(), json()), it.value()) << line << "\n  → " << reply.dump();
        }
    }
    // Returns what was heard and empties the list, so each call covers only the callbacks since
    // the previous one.
    std::vector<std::string> Heard() { return std::exchange(heard, {}); }
};

// Builds the shown object of an ads.state reply, with one count per kind.
json Shown(int rewarded, int interstitial) { return {{"rewarded", rewarded}, {"interstitial", interstitial}}; }

TEST_F(DriverServicesTest, AVideoStaysOnScreenUntilTheScriptFinishesIt) {
    Expect({
        {R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", nullptr}, {"placement", nullptr}, {"shown", Shown(0, 0)}}},
        {R"({"cmd": "ads.finish", "reward": true})", Err("ads.finish: no video is on screen")},
    });
    // The show comes directly from the service, as in the game, and the step after it delivers the
    // opening callbacks.
    platform::Ads().ShowRewardedVideo("Revive");
    Send(R"({"cmd": "step"})");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"RewardedOpened", "RewardedStarted"}));
    // Sixty seconds outlast the countdown, yet the video stays with 0 seconds left. The refused
    // finish with "yes" must leave it up too, or the valid finish after it would have nothing to
    // end.
    Expect({
        {R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", "rewarded"}, {"placement", "Revive"}, {"shown", Shown(1, 0)}}},
        {R"({"cmd": "advance", "seconds": 60})", kOk},
        {R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", "rewarded"}, {"seconds_left", 0.0}}},
        {R"({"cmd": "ads.finish", "reward": "yes"})", Err("ads.finish: \"reward\" must be true or false, got \"yes\"")},
        {R"({"cmd": "ads.finish", "reward": true})", kOk},
        {R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", nullptr}, {"placement", nullptr}, {"shown", Shown(1, 0)}}},
    });
    EXPECT_TRUE(Heard().empty()) << "the callbacks come with the next frame";
    Send(R"({"cmd": "step"})");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"RewardedEnded", "RewardedRewarded", "RewardedClosed", "RewardedAvailabilityChanged"}));

    platform::Ads().ShowInterstitial("Next Level");
    // The finish carries no reward argument here, which is accepted for an interstitial.
    Expect({
        {R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", "interstitial"}, {"placement", "Next Level"}, {"shown", Shown(1, 1)}}},
        {R"({"cmd": "ads.finish"})", kOk},
    });
    Send(R"({"cmd": "step"})");
    // Show and finish happened with no frame between them, so a single step delivers all four
    // callbacks, still in order.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"InterstitialOpened", "InterstitialShowSucceeded", "InterstitialClosed",
                                                 "InterstitialReady"}));
}

// The video is finished before any frame has run, so one step brings the opening and closing
// callbacks together, with neither RewardedEnded nor RewardedRewarded among them.
TEST_F(DriverServicesTest, AnAbandonedVideoPaysNothing) {
    platform::Ads().ShowRewardedVideo("Revive");
    Expect({{R"({"cmd": "ads.finish", "reward": false})", kOk}, {R"({"cmd": "step"})", kOk}});
    EXPECT_EQ(Heard(), (std::vector<std::string>{"RewardedOpened", "RewardedStarted", "RewardedClosed", "RewardedAvailabilityChanged"}));
}

TEST_F(DriverServicesTest, AvailabilityIsSetPerKindAndBadArgumentsChangeNothing) {
    auto& ads = platform::Ads();
    // The first line pairs a valid rewarded value with a bad interstitial one. A driver that
    // applied arguments as it read them would have switched rewarded off before refusing.
    Expect({
        {R"({"cmd": "ads", "rewarded": "none", "interstitial": "maybe"})",
         Err("ads: \"interstitial\" must be \"ready\", \"none\" or \"flaky\", got \"maybe\"")},
        {R"({"cmd": "ads", "banner": "off"})", Err("ads: \"banner\" must be true or false, got \"off\"")},
        {R"({"cmd": "ads", "rewarded": 1})", Err("ads: \"rewarded\" must be a string")},
        {R"({"cmd": "ads", "video": "none"})", Err("ads: unknown argument \"video\"")},
    });
    EXPECT_TRUE(ads.IsRewardedVideoAvailable()) << "a refused command changed nothing";
    Expect({{R"({"cmd": "ads", "rewarded": "none"})", kOk}});
    EXPECT_FALSE(ads.IsRewardedVideoAvailable());
    // Switching rewarded videos off must leave the interstitial alone.
    EXPECT_TRUE(ads.IsInterstitialReady());
    ads.ShowRewardedVideo("Revive");
    Send(R"({"cmd": "step"})");
    // Both callbacks arrive in one step in the order of their causes, the availability change and
    // then the refused show.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"RewardedAvailabilityChanged", "RewardedShowFailed"}));
    Expect({{R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", nullptr}, {"shown", Shown(0, 0)}}}});

    Expect({{R"({"cmd": "ads", "banner": false})", kOk}});
    // With fill off the load fails, so the DisplayBanner after it has nothing to show and
    // ads.state reports no banner.
    ads.LoadBanner();
    ads.DisplayBanner();
    Expect({{R"({"cmd": "ads.state"})", {{"ok", true}, {"banner", false}}}, {R"({"cmd": "step"})", kOk}});
    EXPECT_EQ(Heard(), (std::vector<std::string>{"BannerLoadFailed"}));
    Expect({{R"({"cmd": "ads", "banner": true, "interstitial": "flaky"})", kOk}});
    // The earlier load failed, so the banner is loaded again once fill is back. No step is needed
    // before ads.state sees it.
    ads.LoadBanner();
    ads.DisplayBanner();
    Expect({{R"({"cmd": "ads.state"})", {{"ok", true}, {"banner", true}}}});

    // A relaunch is a new run of the game on the same network: availability stays.
    Expect({{R"({"cmd": "relaunch"})", kOk}, {R"({"cmd": "load", "scene": "Main"})", kOk}});
    EXPECT_FALSE(platform::Ads().IsRewardedVideoAvailable());
    // The counts and the banner start over while the rewarded setting made before the relaunch
    // still holds.
    Expect({{R"({"cmd": "ads.state"})", {{"ok", true}, {"showing", nullptr}, {"banner", false}, {"shown", Shown(0, 0)}}}});
}

TEST_F(DriverServicesTest, EventsAreDrainedInTheirShapesAndOutliveARelaunch) {
    platform::Analytics().DesignEvent("Clicked:Revive");
    platform::Analytics().DesignEvent("Levels:Duration:3", 41);
    platform::Analytics().ProgressionEvent(platform::ProgressionStatus::Fail, "Level3");
    platform::Social().LogAppEvent("RewardedSuggested", {{"RewardedName", "Revive"}});
    platform::Social().LogAppEvent("GameLaunched");
    // Both services record into one list, so their events come back in the order sent and not
    // grouped by service.
    json expected = json::array({
        {{"service", "analytics"}, {"kind", "design"}, {"name", "Clicked:Revive"}},
        {{"service", "analytics"}, {"kind", "design"}, {"name", "Levels:Duration:3"}, {"value", 41}},
        {{"service", "analytics"}, {"kind", "progression"}, {"status", "fail"}, {"name", "Level3"}},
        {{"service", "social"}, {"name", "RewardedSuggested"}, {"params", {{"RewardedName", "Revive"}}}},
        {{"service", "social"}, {"name", "GameLaunched"}, {"params", json::object()}},
    });
    // The first events command drains the list, which is why the second gets an empty array.
    Expect({
        {R"({"cmd": "events"})", {{"ok", true}, {"events", expected}}},
        {R"({"cmd": "events"})", {{"ok", true}, {"events", json::array()}}},
        {R"({"cmd": "events", "all": true})", Err("events: unknown argument \"all\"")},
    });

    // What the quit hooks send is still there after the relaunch that ran them.
    Probe::action = [](Probe&, const std::string& hook) {
        if (hook == "OnQuit") platform::Analytics().DesignEvent("Session:1Played", 42);
    };
    Expect({{R"({"cmd": "relaunch"})", kOk}});
    // Cleared so that later quits, such as the one when the host closes, send nothing more.
    Probe::action = nullptr;
    Expect({{R"({"cmd": "events"})",
             {{"ok", true}, {"events", json::array({{{"service", "analytics"}, {"kind", "design"}, {"name", "Session:1Played"}, {"value", 42}}})}}}});
}

TEST_F(DriverServicesTest, TheSocialSdkStartsAtTheNextFrame) {
    bool called = false;
    // The callback holds a reference to a local variable, so it has to run before the test ends;
    // the step below does that.
    platform::Social().Init([&] { called = true; }, [](bool) {});
    EXPECT_FALSE(called);
    Send(R"({"cmd": "step"})");
    EXPECT_TRUE(called);
    EXPECT_TRUE(platform::Social().IsInitialized());
    // Puts the service back to not started, so that Init can be tried a second time in the same
    // test.
    host.social().NewLaunch();
    host.social().SetFailInit(true);  // the game's one log line path
    // called is still true from the first start. It turns false only if this callback runs and
    // finds the service uninitialised, so the last check proves both.
    platform::Social().Init([&] { called = platform::Social().IsInitialized(); }, [](bool) {});
    Send(R"({"cmd": "step"})");
    EXPECT_FALSE(called);
}

// ---- the flags ----

struct ServiceCase {
    const char* name;
    // Given as typed on the command line; Parse puts the program name in front.
    std::vector<std::string> args;  ///< after the program name
    std::string file;               ///< "" none, "default" the XDG place, else that path
    // Expected value of finishOnCountdown: true when playing, false under the driver, where the
    // script ends videos.
    bool videosEndByThemselves;
    bool recorded;
    // Expected for rewarded videos and interstitials alike, since the --ads flag sets both.
    platform::AdAvailability availability;
    double videoSeconds;
};
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class ServiceFlags : public ::testing::TestWithParam<ServiceCase> {};

// Takes the strings by value because argv points into them during the parse. The program name goes
// in first, since inserting later could move the strings and leave the pointers dangling.
app::ParseOutcome Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "chainbreak");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::ParseCommandLine(int(argv.size()), argv.data());
}

TEST_P(ServiceFlags, ChooseHowTheServicesBehave) {
    const ServiceCase& c = GetParam();
    app::ParseOutcome parsed = Parse(c.args);
    ASSERT_FALSE(parsed.exitNow) << c.name;
    // A drive script on the command line selects the driver's services, and its absence the
    // player's.
    app::ServiceOptions s = app::ServicesFor(parsed.options, parsed.options.driveScript.has_value());
    // The default place depends on the environment, so it is worked out when the test runs and not
    // written into the table.
    std::filesystem::path file = c.file == "default" ? platform::JsonlEventFile::DefaultPath("chainbreak") : std::filesystem::path(c.file);
    EXPECT_EQ(s.analyticsFile, file);
    EXPECT_EQ(s.ads.finishOnCountdown, c.videosEndByThemselves);
    EXPECT_EQ(s.record, c.recorded);
    EXPECT_EQ(s.ads.rewarded, c.availability);
    EXPECT_EQ(s.ads.interstitial, c.availability);
    EXPECT_EQ(s.ads.videoSeconds, c.videoSeconds);
}

using platform::AdAvailability;
// Playing writes to the default file and records nothing. Driving records and writes no file
// unless --analytics names one, in which case it does both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceFlags,
    ::testing::Values(ServiceCase{"Play", {"--headless"}, "default", true, false, AdAvailability::Ready, 5},
                      ServiceCase{"PlayOwnFile", {"--analytics", "/tmp/a.jsonl"}, "/tmp/a.jsonl", true, false, AdAvailability::Ready, 5},
                      ServiceCase{"PlayNoFile", {"--no-analytics", "--ads", "flaky"}, "", true, false, AdAvailability::Flaky, 5},
                      ServiceCase{"PlayShortVideos", {"--ads", "none", "--ad-seconds", "0.5"}, "default", true, false, AdAvailability::None, 0.5},
                      ServiceCase{"Driver", {"--drive", "-"}, "", false, true, AdAvailability::Ready, 5},
                      ServiceCase{"DriverWithFile", {"--drive", "-", "--analytics", "/tmp/d.jsonl"}, "/tmp/d.jsonl", false, true,
                                  AdAvailability::Ready, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero, nan and a number with trailing text are all refused as durations, and so are two flags
// that contradict each other.
TEST(ServiceFlagErrors, AreRefusedNamingTheFlag) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--ads", "maybe"}, {"--ad-seconds", "0"}, {"--ad-seconds", "nan"},
                                          {"--ad-seconds", "5s"}, {"--analytics", "/tmp/a.jsonl", "--no-analytics"}}) {
        // Capturing starts before Parse, because the message is printed while parsing.
        testing::internal::CaptureStderr();
        app::ParseOutcome parsed = Parse(args);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(parsed.exitNow, 2) << args[0];
        // The first argument is the flag at fault. For the contradicting pair that means the
        // message has to mention --analytics.
        EXPECT_NE(err.find(args[0]), std::string::npos) << err;
    }
}

// ---- the file, through the host ----

class DriverFileTest : public DriverServicesTest {
protected:
    // Starts from the driver's own services, so recording stays on, and adds only a file. SetUp
    // has already made dir by the time this is called.
    void Configure(app::GameHost& h) override {
        app::ServiceOptions s = app::DriverServices();
        // The out folder does not exist yet; the sink creates it.
        s.analyticsFile = dir / "out" / "analytics.jsonl";
        h.ConfigureServices(s);
    }
};

TEST_F(DriverFileTest, WithAFileEveryEventIsBothWrittenAndRecorded) {
    platform::Analytics().ProgressionEvent(platform::ProgressionStatus::Start, "Level1");
    platform::Social().ActivateApp();
    // Read while the host is still running, so both events must have reached the disk without a
    // close.
    std::ifstream in(dir / "out" / "analytics.jsonl");
    std::vector<json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "Level1");
    EXPECT_EQ(lines[1]["name"], "AppActivated");
    // The same two events also come back through the driver, so writing to the file takes nothing
    // away from the recorder.
    EXPECT_EQ(Send(R"({"cmd": "events"})")["events"].size(), 2u);
}

}  // namespace
}  // namespace test
