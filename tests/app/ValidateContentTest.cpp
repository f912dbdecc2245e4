// chainbreak-validate with the game's content rules, run as a process: our content is sound,
// and a copy of it with one thing broken fails naming the file, object, field and rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/app/Subprocess.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// An object entry of a scene ("objects") or template (the root) by a path of names.
json& Entry(json& doc, const std::string& path) {
    json* at = &doc;
    std::size_t start = 0;
    // A scene's first name is looked up among its objects and the later ones among children. A
    // template's document is the root itself, so a path into it leaves out the root's name.
    // "Manage Level/Layout 2" in a scene thus reads objects, then the children of Manage Level.
    bool inScene = doc.contains("objects");
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Indexing a missing list adds a null, which the loop walks zero times, so a missing list
        // ends in the same error as a missing name.
        json& list = inScene ? (*at)["objects"] : (*at)["children"];
        inScene = false;
        json* next = nullptr;
        for (json& e : list)
            if (e.value("name", "") == part) next = &e;
        // Failing loudly matters: if the content is renamed, the case reports the lost path
        // instead of quietly testing content that was never broken.
        if (!next) throw std::runtime_error("no entry " + path);
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return *at;
}

/// The entry's first component of that type.
json& Component(json& entry, const std::string& type) {
    // The reference points into the document, so it holds only until the list around it changes.
    for (json& c : entry["components"])
        if (c.value("type", "") == type) return c;
    throw std::runtime_error("no component " + type);
}

// Takes a whole scene document as well as a single entry. Only a document has objects, so that key
// decides which list is searched. Just the first child of that name goes.
void RemoveChild(json& entry, const std::string& name) {
    json& list = entry.contains("objects") ? entry["objects"] : entry["children"];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->value("name", "") == name) {
            // Erasing makes the iterator invalid, hence the return straight after it.
            list.erase(it);
            return;
        }
    throw std::runtime_error("no child " + name);
}

/// A private copy of our content for one case; removed when the case ends.
class ContentCopy {
public:
    // The process id keeps test processes that run at the same time apart, and the tag keeps cases
    // within one process apart. A directory left by an earlier process with the same id is cleared
    // first.
    explicit ContentCopy(const std::string& tag)
        : dir_(fs::temp_directory_path() / ("chainbreak-validate-" + tag + "-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::copy(CHAINBREAK_SOURCE_CONTENT, dir_, fs::copy_options::recursive);
    }
    // Pass this class by reference: the destructor of a duplicate would delete the directory the
    // first one still uses.
    ~ContentCopy() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }

    // Each stream is a temporary that closes at the end of its statement. The file is therefore no
    // longer being read when it is rewritten, and it is fully written before the validator starts.
    // If the change throws, the file stays as it was.
    void Edit(const std::string& file, const std::function<void(json&)>& change) {
        const fs::path p = dir_ / file;
        json doc = json::parse(std::ifstream(p));
        change(doc);
        std::ofstream(p) << doc.dump(1);
    }

private:
    fs::path dir_;
};

ProcessResult Validate(const fs::path& dir) { return RunProcess({CHAINBREAK_VALIDATE_EXE, dir.string()}, ""); }

TEST(ValidateContentTest, OurContentPassesEveryGameRule) {
    // The broken cases lean on this result: a failure there can be put down to the one edit only
    // while the unedited content passes.
    ProcessResult r = Validate(CHAINBREAK_SOURCE_CONTENT);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("is sound"), std::string::npos) << r.out;
}

TEST(ValidateContentTest, TextsDrawnByCodeNeedTheirGlyphsInTheFont) {
    // A Latin-only font: the labels the code writes ("关卡 N", "boss关卡") would lose their Chinese.
    const fs::path latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font belongs to the system and not to the content, so a machine without it skips the
    // test instead of failing.
    if (!fs::exists(latin)) GTEST_SKIP() << "no " << latin;
    ContentCopy copy("latin-font");
    copy.Edit("ui/fonts.json", [&](json& d) { d["font"] = latin.string(); });
    ProcessResult r = Validate(copy.dir());
    EXPECT_EQ(r.status, 1);
    // U+5173 is 关, the first character of the level label, which no content file needs to hold
    // because the code draws it.
    EXPECT_NE(r.err.find("ui/fonts.json: -: font: U+5173"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("of the level label (\"关卡 N\") (drawn by code) has no glyph in the UI font (DejaVuSans.ttf)"), std::string::npos)
        << r.err;
}

// The name also becomes the test's name and part of the directory name, so it must be unique and
// made of letters and digits. The expected text is searched for anywhere in standard error, so it
// may begin in the middle of a line, as it does where the scene does not matter.
struct BrokenCase {
    const char* name;
    std::function<void(ContentCopy&)> breakIt;
    const char* expected;  ///< a line of the report (or its start)
};

const char* const kMainGame = "templates/level/MainGame.json";

// The component sits on the template's root, so no path is needed. The edit is made in the
// template, yet several rules report it under a world scene that takes its values from there. The
// expected text then names just one such scene.
void EditMainGame(ContentCopy& c, const std::function<void(json&)>& change) {
    c.Edit(kMainGame, [&](json& doc) { change(Component(doc, "MainGame")); });
}

// The numbers sit just past each rule's edge or show its counting. Removing Layout 6 leaves
// "Level" = 5 without a child, as levels count from 0. A level index from 0 to 41 needs 42
// entries, so a table of 10 is too short. A knocked-down officer stays down 6 to 25 s, so 5 is
// just too low and 30 too high. The messages are matched word for word, so rewording a rule in the
// validator breaks its case here.
const BrokenCase kCases[] = {
    {"MissingLayout",
     [](ContentCopy& c) { c.Edit("scenes/World 2.json", [](json& d) { RemoveChild(Entry(d, "Manage Level"), "Layout 6"); }); },
     "scenes/World 2.json: Manage Level: -: no child for \"Level\" = 5: the controller turns on child \"Level\" (0 to 5)"},
    {"LayoutStartsActive",
     [](ContentCopy& c) {
         c.Edit("scenes/World 3.json", [](json& d) {
             json& layout = Entry(d, "Manage Level/Layout 2");
             // With the deferred key still in place, this edit would bring up the report that the
             // next case expects.
             layout["active"] = true;
             layout.erase("deferred");  // an ordinary instance: the loader takes it, the layout rule does not
         });
     },
     "scenes/World 3.json: Manage Level/Layout 2: active: a layout starts inactive"},
    {"DeferredLayoutStartsActive",
     [](ContentCopy& c) { c.Edit("scenes/World 3.json", [](json& d) { Entry(d, "Manage Level/Layout 2")["active"] = true; }); },
     "scenes/World 3.json: Manage Level/Layout 2: deferred: a deferred instance starts inactive"},
    {"ShortGettingUpTable",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["TimerGettingUpPolice"] = json::array({25, 25, 24, 24, 23, 23, 22, 22, 21, 21}); }); },
     "scenes/World 1.json: MainGame: MainGame.TimerGettingUpPolice: 10 entries, 42 needed: the level index \"LengthDataPolice\" runs 0 to 41"},
    {"ShortOfficerKindTable",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["PoliceTypes"] = json::array({"Nothing", "Nothing"}); }); },
     "scenes/World 7.json: MainGame: MainGame.PoliceTypes: 2 entries, 42 needed"},
    {"GettingUpTimeOfThirty",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["TimerGettingUpPolice"][3] = 30; }); },
     "scenes/World 4.json: MainGame: MainGame.TimerGettingUpPolice: entry 3 is 30 s; a knocked-down officer stays down 6 to 25 s"},
    {"GettingUpTimeOfFive",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["TimerGettingUpPolice"][41] = 5; }); },
     "MainGame.TimerGettingUpPolice: entry 41 is 5 s"},
    {"BossKindWithoutTemplate",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["PoliceTypes"][2] = "Boss_Swat"; }); },
     "scenes/World 1.json: MainGame: MainGame.AllBosses: no template at entry 2: PoliceTypes spawns Boss_Swat (AllBosses[2]) at every boss point at level index 2"},
    {"BossOfTheWrongKind",
     [](ContentCopy& c) {
         // Boss_Dive is taken from AllBosses[1], so the list needs two entries. With entry 1
         // absent the fault would be a missing template, as in the case before. Here the entry
         // exists and names a real template, but one for an officer of kind Normal.
         EditMainGame(c, [](json& mg) {
             mg["PoliceTypes"][0] = "Boss_Dive";
             mg["AllBosses"] = json::array({"Police", "Police"});
         });
     },
     "MainGame.AllBosses: entry 1 is \"Police\", an officer of kind Normal; PoliceTypes spawns Boss_Dive (AllBosses[1])"},
    {"NoBossPoints",
     [](ContentCopy& c) { c.Edit("scenes/World 3.json", [](json& d) { Entry(d, "AllPointBosses")["children"] = json::array(); }); },
     "scenes/World 3.json: AllPointBosses: -: no boss points: PoliceTypes has boss levels"},
    {"NoVictoryScreen",
     [](ContentCopy& c) { c.Edit("scenes/World 2.json", [](json& d) { Component(Entry(d, "MainGame"), "MainGame").erase("LevelComplete"); }); },
     "scenes/World 2.json: MainGame: MainGame.LevelComplete: no screen: the victory shows it"},
    {"PrisonerNoPrisonHolds",
     [](ContentCopy& c) {
         // The prisoner is placed beside the layout's prisons and not inside one, so it is a valid
         // object that nothing holds.
         c.Edit("scenes/World 6.json", [](json& d) { Entry(d, "Manage Level/Layout 3")["children"].push_back({{"name", "Loose Prisoner"}, {"template", "Prisoner"}}); });
     },
     "scenes/World 6.json: Manage Level/Layout 3/Loose Prisoner: -: a prisoner no live prison holds"},
    {"VehicleWithTooFewSeats",
     [](ContentCopy& c) {
         // A layout of ten two-prisoner cells in place of the fourth; the bus keeps two seats.
         c.Edit("scenes/World 7.json", [](json& d) {
             // Ten prisons of two give 20 prisoners, and the rule counts 21 passengers against the
             // 2 seats left on the bus.
             json layout = {{"name", "Layout 4"}, {"active", false}, {"children", json::array()}};
             for (int i = 0; i < 10; ++i) layout["children"].push_back({{"name", "Prison"}, {"template", "Prison"}});
             // The new layout replaces the old one completely, so it brings a patrol point of its
             // own and does not also break the patrol rule.
             layout["children"].push_back({{"name", "All Point Patrol"}, {"children", json::array({{{"name", "Point 1"}}})}});
             Entry(d, "Manage Level/Layout 4") = layout;
         });
         // The seats are in a template and the prisoners in a scene. The rule joins the two, and
         // its message has to name both files.
         c.Edit("templates/prison/Escape Bus.json", [](json& d) { Component(d, "Vehicle")["PointSitting"] = json::array({"Seat 0", "Seat 1"}); });
     },
     "templates/prison/Escape Bus.json: Escape Bus: Vehicle.PointSitting: 2 seats for 21 passengers: Manage Level/Layout 4 of scenes/World 7.json holds 20 prisoners"},
    {"LayoutWithoutPatrolPoints",
     [](ContentCopy& c) { c.Edit("templates/layouts/World 1 Layout 3.json", [](json& d) { RemoveChild(d, "All Point Patrol"); }); },
     "scenes/World 1.json: Manage Level/Layout 3: -: no patrol points with Manage Level/Layout 3 live"},
    {"PatrolWithoutPoints",
     [](ContentCopy& c) { c.Edit("templates/layouts/World 5 Layout 1.json", [](json& d) { Entry(d, "All Point Patrol")["children"] = json::array(); }); },
     "scenes/World 5.json: Manage Level/Layout 1/All Point Patrol: -: no patrol points (no children) with Manage Level/Layout 1 live"},
    {"NoEscapePoint",
     [](ContentCopy& c) { c.Edit("scenes/World 6.json", [](json& d) { RemoveChild(d, "Point Vehicle Escape"); }); },
     "scenes/World 6.json: -: -: no live \"Point Vehicle Escape\""},
    {"TextGlyphMissingFromTheFont",
     [](ContentCopy& c) {
         // 笑 comes first in the text, yet the expected line names the emoji by its code point, so
         // the glyph check has to look at each character and not just at the first.
         c.Edit("templates/screens/Hud.json", [](json& d) {
             d["children"].push_back({{"name", "Smile"}, {"components", json::array({{{"type", "RectTransform"}}, {{"type", "Text"}, {"text", "笑\U0001F600"}}})}});
         });
     },
     "templates/screens/Hud.json: Hud/Smile: Text.text: U+1F600"},
    {"DanglingTemplateName",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["AllCars"].push_back("Armoured Van"); }); },
     "templates/level/MainGame.json: MainGame: MainGame.AllCars: entry 1: no template named \"Armoured Van\""},
    {"DanglingClipName",
     [](ContentCopy& c) { EditMainGame(c, [](json& mg) { mg["ClipSiren"] = "siren_wail_old"; }); },
     "templates/level/MainGame.json: MainGame: MainGame.ClipSiren: no sound clip named \"siren_wail_old\""},
    {"DanglingAnimatorName",
     [](ContentCopy& c) {
         // The new value is still a string of the right form, so only the lookup by name can
         // reject it.
         c.Edit("scenes/Tutorial.json", [](json& d) { Component(Entry(d, "Canvas/Guide/Hand Move/Icon"), "Animator")["controller"] = "Guide Hand Wave"; });
     },
     "scenes/Tutorial.json: Canvas/Guide/Hand Move/Icon: Animator.controller: no animator controller named \"Guide Hand Wave\""},
    {"BrokenAnimatorFile",
     [](ContentCopy& c) { c.Edit("animators/Guide Hand Tap.json", [](json& d) { d["note"] = "a key the format does not have"; }); },
     "animators/Guide Hand Tap.json: -: note: unknown key"},
    {"DanglingMaterialName",
     [](ContentCopy& c) { c.Edit("templates/props/Wall.json", [](json& d) { Component(d, "BrickRecipe")["material"] = "Brick Pink"; }); },
     "templates/props/Wall.json: Wall: BrickRecipe.material: no material named \"Brick Pink\" in looks/materials.json"},
    {"GuideWithTwoTexts",
     [](ContentCopy& c) { c.Edit("scenes/Tutorial.json", [](json& d) { Component(Entry(d, "MainGuide"), "MainGuide")["TextGuide"].erase(2); }); },
     "scenes/Tutorial.json: MainGuide: MainGuide.TextGuide: 2 entries, 3 needed"},
    {"SecondHandShownFromTheStart",
     [](ContentCopy& c) { c.Edit("scenes/Tutorial.json", [](json& d) { Entry(d, "Canvas/Guide/Hand Prison")["active"] = true; }); },
     "scenes/Tutorial.json: Canvas/Guide/Hand Prison: active: MainGuide.Hand[1] starts shown: it waits until the guard is down"},
    {"OfficerWithoutPolice",
     [](ContentCopy& c) {
         // Only the component goes and the tag stays, which leaves an officer that is tagged as
         // one but cannot act as one. The search uses iterators because erase needs one.
         c.Edit("templates/officers/Police.json", [](json& d) {
             auto& cs = d["components"];
             for (auto it = cs.begin(); it != cs.end(); ++it)
                 if ((*it)["type"] == "Police") {
                     // The iterator is invalid after the erase, so the loop has to end here.
                     cs.erase(it);
                     break;
                 }
         });
     },
     "templates/officers/Police.json: Police: tag: tagged \"Police\" without Police"},
    {"WallWithoutCollider",
     [](ContentCopy& c) {
         // Same approach as for the officer: the Bricks tag stays while the collider it calls for
         // is taken away.
         c.Edit("templates/props/Wall.json", [](json& d) {
             auto& cs = d["components"];
             for (auto it = cs.begin(); it != cs.end(); ++it)
                 if ((*it)["type"] == "BoxCollider") {
                     cs.erase(it);
                     break;
                 }
         });
     },
     "templates/props/Wall.json: Wall: tag: tagged \"Bricks\" without BoxCollider"},
    {"CoinWithoutTrigger",
     [](ContentCopy& c) { c.Edit("templates/layouts/Coin Pickup.json", [](json& d) { Component(d, "SphereCollider")["isTrigger"] = false; }); },
     "templates/layouts/Coin Pickup.json: Coin Pickup: tag: tagged \"Money\" without a trigger collider"},
    {"WorldSceneLeftOutOfTheBuildList",
     [](ContentCopy& c) {
         // The scene's file stays in the copy and only its entry in the build list goes. The list
         // holds plain names, so the elements are compared directly with a string.
         c.Edit("project.json", [](json& d) {
             auto& s = d["scenes"];
             for (auto it = s.begin(); it != s.end(); ++it)
                 if (*it == "World 4") {
                     s.erase(it);
                     break;
                 }
         });
     },
     "project.json: -: scenes: no scene \"World 4\" in the build list"},
};

// gtest calls this to show the parameter; otherwise it would print the struct as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ValidateBrokenContentTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ValidateBrokenContentTest, FailsNamingTheRule) {
    const BrokenCase& bc = GetParam();
    // A fresh copy for each case keeps the breaks from adding up, so the cases can run in any
    // order or alone.
    ContentCopy copy(bc.name);
    // An exception from one of the helpers fails this case only, and unwinding still removes the
    // copy.
    bc.breakIt(copy);
    ProcessResult r = Validate(copy.dir());
    EXPECT_EQ(r.status, 1) << r.err;
    // Other lines may stand beside the expected one, since a broken template can be reported for
    // several scenes. The whole report is printed on failure, so a reworded message is easy to
    // spot.
    EXPECT_NE(r.err.find(bc.expected), std::string::npos) << "expected: " << bc.expected << "\nreport:\n" << r.err;
}

// The case name ends the full test name, as in
// Rules/ValidateBrokenContentTest.FailsNamingTheRule/MissingLayout, so a filter can run one case
// alone.
INSTANTIATE_TEST_SUITE_P(Rules, ValidateBrokenContentTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace test
