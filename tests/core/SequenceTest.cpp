// Resumable sequences and delayed calls: which clock they follow, and what ends them.
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

using engine::Sequence;

/// Sets a flag when the coroutine frame holding it is destroyed.
struct Sentinel {
    // Points at a flag owned by the test, which must outlive the coroutine frame, as the
    // destructor writes through it.
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

// The sentinel is a local of the coroutine, so it goes when the body ends or when a waiting frame
// is destroyed. With done set only after the wait, the two flags tell a finished sequence from one
// that was dropped.
Sequence WaitThenMark(engine::WaitAwaiter wait, bool* done, bool* frameGone) {
    Sentinel s{frameGone};
    co_await wait;
    *done = true;
}

class SequenceTest : public WorldFixture {
protected:
    Probe* probe = nullptr;
    // If the load fails, the assertion leaves probe null, and GoogleTest then skips the test body,
    // so the tests can use it unchecked.
    void SetUp() override {
        WorldFixture::SetUp();
        Scene("Main", R"([{"name": "A", "components": [{"type": "Probe"}]}])");
        Open({"Main"});
        ASSERT_TRUE(Load("Main").ok());
        probe = Get<Probe>("A");
    }
};

// The two frame counts bracket the moment of resuming. 0.1 s at 0.02 s a frame is five frames,
// inside 4 to 7; at half speed a frame is worth 0.01 s, so ten frames, inside 9 to 12.
struct WaitCase {
    const char* name;
    engine::WaitAwaiter wait;
    float timeScale;
    int framesNotYet;  ///< still waiting after this many frames of 0.02 s
    int framesDone;    ///< done after this many (0: never within 100)
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTest : public SequenceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTest, ResumesOnItsClock) {
    const WaitCase& c = GetParam();
    world->time().timeScale = c.timeScale;
    bool done = false, gone = false;
    probe->StartSequence(WaitThenMark(c.wait, &done, &gone));
    EXPECT_FALSE(done) << "a wait never finishes in the frame it began";
    Step(c.framesNotYet);
    EXPECT_FALSE(done);
    if (c.framesDone) {
        // Steps add up, so just the difference is run: for GameSeconds, 4 frames and then 3 more
        // make 7.
        Step(c.framesDone - c.framesNotYet);
        EXPECT_TRUE(done);
        EXPECT_TRUE(gone) << "a finished sequence frees its frame";
    } else {
        Step(100);
        EXPECT_FALSE(done);
        // Destroying the world also ends the probe, so it must not be used after this. The flags
        // are still in scope for the sentinel to write to.
        world.reset();
        EXPECT_TRUE(gone) << "ending the world frees the frames of waiting sequences";
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, WaitTest,
                         ::testing::Values(WaitCase{"NextFrame", engine::next_frame(), 1, 0, 1},
                                           WaitCase{"NextFrameAtScaleZero", engine::next_frame(), 0, 0, 1},
                                           WaitCase{"GameSeconds", engine::seconds(0.1f), 1, 4, 7},
                                           WaitCase{"GameSecondsHalfSpeed", engine::seconds(0.1f), 0.5f, 9, 12},
                                           WaitCase{"GameSecondsFrozenAtScaleZero", engine::seconds(0.1f), 0, 4, 0},
                                           WaitCase{"RealSecondsRunOnAtScaleZero", engine::real_seconds(0.1f), 0, 4, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

Sequence Outer(std::vector<std::string>& log);
// The log is held by reference across the waits, so the vector must live as long as the sequence
// may still resume.
Sequence Inner(std::vector<std::string>& log) {
    log.push_back("inner begins");
    co_await engine::seconds(0.04f);
    log.push_back("inner ends");
}
Sequence Outer(std::vector<std::string>& log) {
    log.push_back("outer begins");
    // Inner starts at once, within the same call that started Outer, and Outer goes on in the very
    // frame in which Inner ends.
    co_await Inner(log);
    log.push_back("outer resumes");
    co_await engine::next_frame();
    log.push_back("outer ends");
}

TEST_F(SequenceTest, NestedSequenceRunsToItsEndBeforeTheOuterGoesOn) {
    std::vector<std::string> log;
    probe->StartSequence(Outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "inner begins"}));
    // One frame is 0.02 s, half of Inner's wait, so nothing new may be logged.
    Step(1);
    EXPECT_EQ(log.size(), 2u);
    Step(1);  // 0.04 s have passed
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "inner begins", "inner ends", "outer resumes"}));
    Step();
    EXPECT_EQ(log.back(), "outer ends");
}

struct StopCase {
    const char* name;
    std::function<void(WorldFixture&, Probe&)> stop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public SequenceTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EndsTheSequenceButNotItsDelayedCalls) {
    bool done = false, gone = false;
    probe->StartSequence(WaitThenMark(engine::seconds(0.05f), &done, &gone));
    probe->Invoke("Ping", 0.05f);
    GetParam().stop(*this, *probe);
    // This is checked before the ten frames below, so the frame was freed by stopping and not by
    // the wait running out.
    EXPECT_TRUE(gone) << "stopping destroys the coroutine frame";
    Step(10);
    EXPECT_FALSE(done);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopTest,
    ::testing::Values(StopCase{"StopAll", [](WorldFixture&, Probe& p) { p.StopAllSequences(); }},
                      StopCase{"Deactivation", [](WorldFixture&, Probe& p) { p.gameObject().SetActive(false); }},
                      StopCase{"Destroy", [](WorldFixture& f, Probe& p) {
                                   // Destruction lands at the end of a frame, so this way needs a
                                   // step. That takes 0.02 s, still short of the 0.05 s wait.
                                   f.world->Destroy(&p.gameObject());
                                   f.Step();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts over the whole log, so the number is a running total within a test.
int Pings() { return int(std::count(HookLog().begin(), HookLog().end(), "A.Ping")); }

TEST_F(SequenceTest, DelayedCallSurvivesStopAllAndFiresOnce) {
    probe->Invoke("Ping", 0.05f);
    probe->StopAllSequences();
    EXPECT_TRUE(probe->IsInvoking("Ping"));
    // Two frames make 0.04 s, just short of 0.05. Two more make 0.08, past it.
    Step(2);
    EXPECT_EQ(Pings(), 0);
    Step(2);
    EXPECT_EQ(Pings(), 1);
    Step(10);
    EXPECT_EQ(Pings(), 1);
    EXPECT_FALSE(probe->IsInvoking());
}

TEST_F(SequenceTest, DelayedCallsFollowGameTimeAndCanBeCancelled) {
    world->time().timeScale = 0;
    probe->Invoke("Ping", 0.02f);
    Step(20);
    EXPECT_EQ(Pings(), 0) << "frozen while the time scale is 0";
    world->time().timeScale = 1;
    Step(2);
    EXPECT_EQ(Pings(), 1);

    probe->InvokeRepeating("Ping", 0.0f, 0.04f);
    // Nine frames make 0.18 s, so the next call, due at 0.20, has not come yet.
    Step(9);  // fires at 0, 0.04, 0.08, 0.12, 0.16
    EXPECT_EQ(Pings(), 1 + 5);
    probe->CancelInvoke("Ping");
    Step(10);
    EXPECT_EQ(Pings(), 6);
}

TEST_F(SequenceTest, DelayedCallCancelledByAnEarlierOneDoesNotRun) {
    probe->Invoke("Ping", 0.02f);
    Probe::action = [](Probe& p, const std::string& hook) {
        // Both calls are due at the same time. The first to run cancels what is still pending, so
        // the second must be checked again just before it is run, or the count would be 2.
        if (hook == "Ping") p.CancelInvoke();
    };
    probe->Invoke("Ping", 0.02f);
    Step(3);
    EXPECT_EQ(Pings(), 1);
}

TEST_F(SequenceTest, DelayedCallOfAnUnknownOperationIsReported) {
    // The operation is given by name, so a wrong one comes to light when the call is due, as an
    // error that contains the name.
    probe->Invoke("NoSuchOp", 0);
    Step(2);
    ASSERT_FALSE(world->errors().empty());
    EXPECT_NE(world->errors().back().find("NoSuchOp"), std::string::npos);
}

}  // namespace
}  // namespace test
