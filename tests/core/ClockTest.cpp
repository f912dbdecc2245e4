// Time, fixed steps, random numbers, the device clock, and repeatable runs.
#include "tests/core/WorldFixture.h"

namespace test {
namespace {

struct StepCase {
    const char* name;
    double frameDt;    ///< real seconds per frame
    float timeScale;
    int frames;
    int fixedSteps;    ///< physics steps in all
    double gameTime;   ///< game seconds in all
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StepCase.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class FixedStepTest : public WorldFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedStepTest, CountsStepsAndTime) {
    const StepCase& c = GetParam();
    Scene("Main", R"([{"name": "A", "components": [{"type": "Probe"}]}])");
    Open({"Main"});
    ASSERT_TRUE(Load("Main").ok());
    // The scale is set after loading and before the first counted frame, so it applies to all of
    // them.
    world->time().timeScale = c.timeScale;
    frameDt = c.frameDt;
    Step(c.frames);
    auto log = HookLog();
    // The scene holds a single Probe, so its logged PhysicsStep calls equal the number of physics
    // steps.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.PhysicsStep"), c.fixedSteps);
    EXPECT_NEAR(world->time().time, c.gameTime, 1e-5);
    EXPECT_NEAR(world->time().fixedTime, c.fixedSteps * 0.02, 1e-5);
}

// At 60 Hz, 60 frames make 1 s, and 1 / 0.02 = 50 steps. At half speed, 10 × 0.02 × 0.5 = 0.1 s
// gives 5. In the stall, 1/3 s would hold 16 whole steps; only 8 run, yet game time still advances
// by the full 1/3 s.
INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepTest,
    ::testing::Values(StepCase{"SixtyHertz", 1.0 / 60, 1, 60, 50, 1.0},
                      StepCase{"OneStepPerFrame", 0.02, 1, 10, 10, 0.2},
                      StepCase{"HalfSpeed", 0.02, 0.5f, 10, 5, 0.1},
                      StepCase{"TimeScaleZeroStopsSteps", 0.02, 0, 10, 0, 0},
                      // A 2 s stall counts as 1/3 s, of which 8 steps are kept and the rest dropped.
                      StepCase{"StallIsCappedAndDropped", 2.0, 1, 1, 8, 1.0 / 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The generators a and b share a seed and must receive the same calls in the same order to stay
// equal.
TEST(RandomTest, RangesAndRepeatability) {
    engine::Random a(42), b(42), c(43);
    bool sawMin = false, sawMaxMinusOne = false, differs = false;
    for (int i = 0; i < 5000; ++i) {
        int x = a.Range(3, 7);
        ASSERT_EQ(x, b.Range(3, 7));
        differs = differs || x != c.Range(3, 7);
        ASSERT_GE(x, 3);
        ASSERT_LT(x, 7) << "the maximum is excluded";
        sawMin = sawMin || x == 3;
        sawMaxMinusOne = sawMaxMinusOne || x == 6;
        float f = a.Range(-1.0f, 1.0f);
        ASSERT_EQ(f, b.Range(-1.0f, 1.0f));
        // The result is dropped; the draw keeps c in step with a and b, so that a difference comes
        // from the seed and not from the position in the stream.
        c.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        // Unlike the integer range, the float range may include its maximum.
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    EXPECT_TRUE(differs) << "another seed gives another stream";
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its minimum";
    EXPECT_EQ(a.Range(2.0f, 2.0f), 2.0f);
    // Reversed bounds are accepted and still give a value between the two.
    float swapped = a.Range(1.0f, 0.0f);
    EXPECT_TRUE(swapped >= 0 && swapped <= 1);
}

TEST(DeviceClockTest, ParsesSetsAndRunsOn) {
    struct ParseCase { const char* text; bool ok; };
    // The cases cover a leap day in a leap year and in a common one, month 13, hour 24, a space in
    // place of the T, a trailing Z and empty text.
    for (auto [text, ok] : {ParseCase{"2026-12-23T23:59:30", true}, ParseCase{"2024-02-29T00:00:00", true},
                            ParseCase{"2023-02-29T00:00:00", false}, ParseCase{"2026-13-01T00:00:00", false},
                            ParseCase{"2026-12-23 23:59:30", false}, ParseCase{"2026-12-23T24:00:00", false},
                            ParseCase{"2026-12-23T23:59:30Z", false}, ParseCase{"", false}}) {
        EXPECT_EQ(engine::LocalDateTime::Parse(text).has_value(), ok) << text;
    }
    engine::DeviceClock clock;
    clock.Set(*engine::LocalDateTime::Parse("2026-12-31T23:59:59"));
    // 23:59:59 plus 1.5 s carries through minute, hour, day, month and year; the half second left
    // over does not appear in the formatted text.
    clock.Advance(1.5);
    engine::LocalDateTime t = clock.Now();
    EXPECT_EQ(t.Format(), "2027-01-01T00:00:00");
    EXPECT_EQ(t.dayOfWeek, 5) << "1 January 2027 is a Friday";
}

/// Moves its object by random steps each frame, so the state depends on the seed.
class Wanderer : public engine::Component {
public:
    float Speed = 1;
    void Update() override {
        // Braces evaluate their elements from left to right, so x is drawn before z on every
        // compiler. Function arguments have no such fixed order, and the runs could then differ
        // between builds.
        engine::Vec3 step{engine::Rand().Range(-1.0f, 1.0f), 0, engine::Rand().Range(-1.0f, 1.0f)};
        transform().Translate(step * Speed * engine::Time().deltaTime, true);
        // The draw is 0 to 49, so a pebble appears in about one frame of 50. It is made every
        // frame, and the number of objects then depends on the seed as well.
        if (engine::Rand().Range(0, 50) == 0) engine::TheWorld().Spawn("Pebble", transform().position(), {});
    }
    static void Describe(engine::TypeInfo<Wanderer>& t) { t.Field("Speed", &Wanderer::Speed); }
};

class DeterminismTest : public WorldFixture {
protected:
    std::vector<std::uint64_t> Run(std::uint64_t seed) {
        // The old world goes first, so no object or random state of an earlier run reaches this
        // one.
        world.reset();
        Open({"Main"});
        world->random().Seed(seed);
        // A fatal ASSERT needs a function returning void, so this one, which returns the hashes,
        // uses EXPECT.
        EXPECT_TRUE(Load("Main").ok());
        std::vector<std::uint64_t> hashes;
        for (int i = 0; i < 120; ++i) {
            Step();
            hashes.push_back(world->StateHash());
        }
        return hashes;
    }
};

TEST_F(DeterminismTest, SameSeedSameStateEveryFrame) {
    // Registration precedes the first load, which looks the type up by name. It is done once
    // although each run builds a new world.
    engine::Types().Register<Wanderer>("Wanderer");
    Template("Pebble", R"({"name": "Pebble", "components": [{"type": "Probe"}]})");
    Scene("Main", R"([{"name": "W1", "components": [{"type": "Wanderer"}]}, {"name": "W2", "components": [{"type": "Wanderer", "Speed": 3}]}])");
    auto first = Run(7);
    auto second = Run(7);
    auto other = Run(8);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.back(), other.back());
}

}  // namespace
}  // namespace test
