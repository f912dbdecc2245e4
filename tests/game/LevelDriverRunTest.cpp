// The whole level spine through the automation driver on the real content, as a script
// plays it: fresh preferences boot through the loading scene into the tutorial, the
// tutorial is won, and levels are won one after another by calling YouWin and NextLevel,
// through world 1 and across the wrap after world 7; plus the tutorial's tap to start and
// the development shortcut that only --dev enables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/MainGame.h"
#include "tests/game/DriverFixture.h"

namespace test {
namespace {

using nlohmann::json;

// Plays the real scenes through driver commands in JSON, calling controller methods by name and
// reading back fields, preferences, events, sounds and haptics. Most progress goes through
// WinAndNext, which wins the level on screen, clears any advertisement and reports the scene that
// follows. The lists of events, sounds and haptics hold what came since they were last read, so
// tests read them once to empty them before the step they want to observe.
class LevelDriverRunTest : public DriverFixture {
protected:
    json Game(const char* op) { return Cmd("call", {{"path", "MainGame"}, {"component", "MainGame"}, {"op", op}, {"args", json::array()}}); }
    // A reply without an integer becomes -1, so it cannot pass for a stored 0, which is a real
    // value for Level and LengthDataPolice.
    int Key(const char* key) { return Cmd("prefs.get", {{"key", key}}).value("int", -1); }
    // Asks twice, first to check that the scene is a string and then to read it; otherwise the
    // result is empty and the comparison fails instead of throwing.
    std::string Scene() { return Cmd("scene").value("scene", json()).is_string() ? Cmd("scene")["scene"].get<std::string>() : ""; }
    bool Active(const std::string& path) {
        return Cmd("get", {{"path", path}, {"component", "GameObject"}, {"field", "activeInHierarchy"}}).value("value", false);
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        // Kept in a variable because the loop refers into it; looping over a part of a temporary
        // reply would leave the reference dangling.
        const json reply = Cmd("events");
        for (const json& e : reply["events"]) {
            // Progressions carry their status in front, as in "complete Level3"; other events give
            // just their name, without a value.
            std::string s = e.value("kind", "") == "progression" ? e["status"].get<std::string>() + " " : "";
            out.push_back(s + e.value("name", ""));
        }
        return out;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
    /// Wins the level on screen and moves on; returns the scene it lands in.
    std::string WinAndNext() {
        Game("YouWin");
        // Just past the 2 s between the victory and its screen, which is the bonus shop on some
        // wins and the level-complete screen on others.
        Cmd("advance", {{"seconds", 2.1}});
        EXPECT_TRUE(Active("Canvas/Level Complete") || Active("Canvas/Panel Bonus Shop")) << Scene();
        // An advertisement may have opened with the screen; it is finished before moving on so
        // that it does not stay up into the next level.
        if (Cmd("ads.state")["showing"].is_string()) Cmd("ads.finish");
        Game("NextLevel");
        Cmd("step", {{"frames", 2}});
        return Scene();
    }
};

TEST_F(LevelDriverRunTest, FreshPreferencesBootIntoTheTutorialAndLevelsFollowThroughTheWorlds) {
    json loaded = Cmd("load", {{"index", 0}});
    EXPECT_EQ(loaded["scene"], "Loading");
    // Time for the loading scene to choose and open the next scene, which is the tutorial because
    // no progress is stored.
    Cmd("advance", {{"seconds", 3}});
    ASSERT_EQ(Scene(), "Tutorial");
    EXPECT_EQ(Key("SessionNumber"), 1);
    EXPECT_EQ(Key("World"), 1);
    EXPECT_TRUE(Active("Canvas/Panel Main Menu"));
    auto events = EventNames();
    EXPECT_TRUE(Has(events, "start Tutorial Level"));
    EXPECT_TRUE(Has(events, "GameLaunched"));

    EXPECT_EQ(WinAndNext(), "World 1");
    EXPECT_EQ(Key("FirstLoading"), 1);
    EXPECT_TRUE(Has(EventNames(), "start Level1"));
    // World 1, layouts 1 to 6, then world 2.
    for (int layout = 0; layout < 6; ++layout) {
        const int level = layout + 1;
        EXPECT_EQ(Key("Level"), layout);
        EXPECT_EQ(Get("Canvas/Hud/Level Label", "Text", "text"), "关卡 " + std::to_string(level));
        EXPECT_TRUE(Active("Manage Level/Layout " + std::to_string(layout + 1)));
        // On the last pass layout is 5 and level is 6: the win completes Level6, starts Level7 and
        // moves to world 2.
        const std::string next = WinAndNext();
        EXPECT_EQ(next, layout < 5 ? "World 1" : "World 2") << "after level " << level;
        const auto events = EventNames();
        EXPECT_TRUE(Has(events, "complete Level" + std::to_string(level)));
        EXPECT_TRUE(Has(events, "start Level" + std::to_string(level + 1)));
        // Emptied on every pass; otherwise the jingle of level 5 would still be listed when level
        // 6 is checked for having none.
        auto sounds = Cmd("sounds")["sounds"];
        bool jingle = false;
        for (const json& s : sounds) jingle = jingle || s.value("clip", "") == "win_jingle";
        EXPECT_EQ(jingle, level != 6) << "the bonus shop replaces the level-complete screen on the sixth win";
    }
    // Six wins from level 1 lead to level 7, while the table index, counted from 0, stands at 6.
    EXPECT_EQ(Key("ProgressLevel"), 7);
    EXPECT_EQ(Key("LengthDataPolice"), 6);

    // The last layout of world 7 leads to world 2, with the tables from the start.
    SetKey("World", 7);
    // Seven worlds of six layouts make 42 levels, so the last has layout 5 and table index 41.
    SetKey("Level", 5);
    SetKey("LengthDataPolice", 41);
    Cmd("load", {{"scene", "World 7"}});
    EXPECT_TRUE(Active("Manage Level/Layout 6"));
    EXPECT_EQ(WinAndNext(), "World 2");
    EXPECT_EQ(Key("Level"), 0);
    EXPECT_EQ(Key("LengthDataPolice"), 0);
    // One more win shows that play carries on normally after the wrap: still world 2, now at
    // layout 1.
    EXPECT_EQ(WinAndNext(), "World 2");
    EXPECT_EQ(Key("Level"), 1);
    const json scenes = Cmd("scenes")["scenes"];
    EXPECT_EQ(scenes.front(), "Loading");
    EXPECT_EQ(scenes[1], "Tutorial");
}

TEST_F(LevelDriverRunTest, EveryLevelOfTheSevenWorldsCanBeWonInTurn) {
    // A player who has just won the tutorial.
    for (const char* k : {"FirstLoading", "ProgressLevel", "World", "New", "Sound", "Vibrate"}) SetKey(k, 1);
    // With FirstLoading set, the loading scene skips the tutorial and opens the saved world.
    Cmd("load", {{"index", 0}});
    Cmd("advance", {{"seconds", 3}});
    ASSERT_EQ(Scene(), "World 1");
    Cmd("frame_dt", {{"seconds", 0.1}});  // the 2 s before each level-complete screen in 21 frames
    std::vector<std::string> visited;
    for (int level = 1; level <= 42; ++level) {
        // Integer division groups the levels in sixes: level 6 gives 5 / 6 + 1 = 1, level 7 gives
        // 6 / 6 + 1 = 2 and level 42 gives 41 / 6 + 1 = 7.
        const int world = (level - 1) / 6 + 1;
        ASSERT_EQ(Scene(), "World " + std::to_string(world)) << "level " << level;
        EXPECT_EQ(Key("Level"), (level - 1) % 6);
        // Unlike Level, which starts again at 0 in each world, this index runs on from 0 to 41
        // across all seven.
        EXPECT_EQ(Key("LengthDataPolice"), level - 1);
        EXPECT_EQ(Get("Canvas/Hud/Level Label", "Text", "text"), "关卡 " + std::to_string(level));
        visited.push_back(WinAndNext());
    }
    EXPECT_EQ(visited.back(), "World 2") << "after the last layout of world 7";
    // Progress started at 1 and gained one for each of 42 wins; it does not wrap, though the world
    // and the table index do.
    EXPECT_EQ(Key("ProgressLevel"), 43);
    EXPECT_EQ(Key("LengthDataPolice"), 0);
    EXPECT_EQ(Key("World"), 2);
}

// Every screen button the level needs, tapped as a player taps it: the scene wires each one
// to the controller (or to its own screen).
TEST_F(LevelDriverRunTest, TheScreenButtonsReachTheController) {
    SetKey("FirstLoading", 1);
    SetKey("ProgressLevel", 3);
    SetKey("World", 1);
    Cmd("load", {{"scene", "World 1"}});
    // The shop first: after a pause its button stays hidden.
    const std::pair<const char*, const char*> opens[] = {{"Hud/Button Shop", "Panel Shop"},
                                                         {"Panel Main Menu/Button Setting", "Panel Setting"},
                                                         {"Panel Main Menu/Daily Buttons/Button Daily Reward", "Panel Daily Reward"},
                                                         {"Panel Main Menu/Daily Buttons/Button Daily Mission", "Panel Daily Mission"}};
    // Every one of these screens has its close button at the same place below it, so the pair of
    // names is enough to open and shut it.
    for (const auto& [button, screen] : opens) {
        Cmd("click", {{"path", std::string("Canvas/") + button}});
        EXPECT_TRUE(Active(std::string("Canvas/") + screen)) << screen;
        Cmd("click", {{"path", std::string("Canvas/") + screen + "/Card/Button Close"}});
        EXPECT_FALSE(Active(std::string("Canvas/") + screen)) << screen;
    }
    Cmd("click", {{"path", "Canvas/Hud/Button Pause"}});
    EXPECT_TRUE(Active("Canvas/Panel Pause"));
    EXPECT_EQ(Cmd("time")["time_scale"].get<double>(), 0.0);
    Cmd("click", {{"path", "Canvas/Panel Pause/Card/Button Play"}});
    EXPECT_FALSE(Active("Canvas/Panel Pause"));
    Game("YouLose");
    // The offer appears 3 s after the defeat, so its refusal button can be tapped only from then
    // on.
    Cmd("advance", {{"seconds", 3.1}});
    Cmd("click", {{"path", "Canvas/Panel Continue/Card/Button No Thanks"}});
    EXPECT_TRUE(Active("Canvas/Level Failed"));
    // Refusing may bring up an interstitial; it is finished before the restart button is tapped.
    if (Cmd("ads.state")["showing"].is_string()) Cmd("ads.finish");
    Cmd("click", {{"path", "Canvas/Level Failed/Card/Button Restart"}});
    Cmd("step");
    EXPECT_FALSE(Active("Canvas/Level Failed")) << "the level started again";
    Game("YouWin");
    Cmd("advance", {{"seconds", 2.1}});
    Cmd("click", {{"path", "Canvas/Level Complete/Card/Button Next"}});
    Cmd("step");
    // Progress began at 3, so 4 shows that the defeat and restart added nothing and the one win
    // added one.
    EXPECT_EQ(Key("ProgressLevel"), 4);
    EXPECT_EQ(Get("Canvas/Hud/Level Label", "Text", "text"), "关卡 4");
}

/// Clips heard since the last call, in order.
std::vector<std::string> Clips(const json& reply) {
    // A sound without a clip name still takes a place as an empty string, so the list keeps its
    // length and order.
    std::vector<std::string> out;
    for (const json& s : reply["sounds"]) out.push_back(s.value("clip", ""));
    return out;
}

TEST_F(LevelDriverRunTest, TheSoundSwitchSilencesTheControllersSounds) {
    // The setting is also the expected number of jingles: 0 when off, 1 when on.
    for (int sound : {0, 1}) {
        SetKey("FirstLoading", 1);
        SetKey("ProgressLevel", 2);
        SetKey("Sound", sound);
        Cmd("load", {{"scene", "World 1"}});
        // Drops the sounds of loading, so that only those after the victory are counted.
        Cmd("sounds");
        Game("YouWin");
        Cmd("advance", {{"seconds", 2.2}});
        auto clips = Clips(Cmd("sounds"));
        EXPECT_EQ(std::count(clips.begin(), clips.end(), "win_jingle"), sound) << "Sound " << sound;
        EXPECT_EQ(Get("MainGame", "AudioSource", "mute").get<bool>(), sound == 0);
    }
}

TEST_F(LevelDriverRunTest, ACoinBurstClinksForEachCoinAndTapsAtBothEnds) {
    SetKey("FirstLoading", 1);
    SetKey("ProgressLevel", 2);
    SetKey("Sound", 1);
    SetKey("Vibrate", 1);
    SetKey("Money", 500);
    Cmd("load", {{"scene", "World 1"}});
    // Both lists are emptied after the load, since the checks below need exact counts for the
    // burst alone.
    Cmd("sounds");
    Cmd("haptics");
    Game("ManageFX_Money");
    Cmd("advance", {{"seconds", 2.5}});
    auto clips = Clips(Cmd("sounds"));
    // One clink for the scatter and ten for the coins released make 11.
    EXPECT_EQ(std::count(clips.begin(), clips.end(), "coin_pickup"), 11) << "one as the coins scatter, one per coin released";
    std::vector<std::string> taps;
    const json haptics = Cmd("haptics");
    for (const json& h : haptics["haptics"]) taps.push_back(h.value("kind", ""));
    // The whole list is compared, so an extra tap for each coin would fail as surely as a missing
    // one.
    EXPECT_EQ(taps, (std::vector<std::string>{"Medium", "Light"}));
}

TEST_F(LevelDriverRunTest, ATapStartsTheTutorial) {
    Cmd("load", {{"scene", "Tutorial"}});
    EXPECT_FALSE(Get("MainGame", "MainGame", "StartGame").get<bool>());
    // The press and the release each get a frame of their own, so the game sees the finger go down
    // before it lifts.
    Cmd("pointer", {{"action", "down"}, {"x", 540}, {"y", 900}});
    Cmd("step");
    Cmd("pointer", {{"action", "up"}, {"x", 540}, {"y", 900}});
    Cmd("step");
    EXPECT_TRUE(Get("MainGame", "MainGame", "StartGame").get<bool>());
    EXPECT_FALSE(Active("Canvas/Panel Main Menu"));
}

TEST_F(LevelDriverRunTest, TheAKeyStopsTimeOnlyWithTheDevelopmentFlag) {
    for (bool dev : {false, true}) {
        // A static member, shared by every controller in the process, so it is set on each pass,
        // before the load.
        level::MainGame::DevShortcuts = dev;
        SetKey("FirstLoading", 1);
        SetKey("ProgressLevel", 3);
        Cmd("load", {{"scene", "World 1"}});
        Cmd("key", {{"action", "down"}, {"key", "A"}});
        Cmd("step");
        Cmd("key", {{"action", "up"}, {"key", "A"}});
        Cmd("step");
        // Read a frame after the key was released, so the stop must outlast the press itself.
        EXPECT_EQ(Cmd("time")["time_scale"].get<double>(), dev ? 0.0 : 1.0) << (dev ? "--dev" : "player");
    }
}

}  // namespace
}  // namespace test
