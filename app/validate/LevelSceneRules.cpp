// The level rules: what the level controller, the officers and the vehicle expect of a level
// scene and cannot check for themselves while playing (a missing layout or a short table is
// found only on the level that needs it, long after the release).
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/validate/ContentRules.h"
#include "engine/core/ByName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Project.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "level/MainGame.h"
#include "level/MainGuide.h"
#include "level/SceneNames.h"
#include "opponents/Police.h"
#include "opponents/Prison.h"
#include "opponents/Vehicle.h"

namespace app::validate {

namespace {

using engine::GameObject;
using level::MainGame;

/// Values the key "LengthDataPolice" takes: one per level of the first pass through the
/// worlds (it restarts at 0 when the game wraps to the second world, a shorter pass).
constexpr int kLevelIndices = (level::kLastWorld - level::kFirstWorld + 1) * level::kLayoutsPerWorld;
/// Seconds a knocked-down officer stays down, inclusive.
constexpr int kMinGettingUp = 6;
constexpr int kMaxGettingUp = 25;

// Takes the name from the enum's name table. A value outside the table, such as a bad number read
// from content, is printed as its number instead of indexing past the end; a negative one becomes
// huge when cast to size_t and takes the same path.
std::string KindName(MainGame::Type t) {
    const auto& names = engine::EnumNames<MainGame::Type>::names;
    const auto i = std::size_t(t);
    return i < names.size() ? names[i] : std::to_string(int(t));
}

// Same fallback as KindName, for the officer enum, which is a separate type with its own name
// table.
std::string OfficerKindName(opponents::Police::Type t) {
    const auto& names = engine::EnumNames<opponents::Police::Type>::names;
    const auto i = std::size_t(t);
    return i < names.size() ? names[i] : std::to_string(int(t));
}

/// "5, 11, 17" (at most six, then "...").
std::string IndexList(const std::vector<int>& v) {
    std::string s;
    // The separator goes before each entry but the first, so six entries print without a trailing
    // comma. With eight entries the first six are followed by ", ...".
    for (std::size_t i = 0; i < v.size() && i < 6; ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    if (v.size() > 6) s += ", ...";
    return s;
}

/// The scene under check: its objects in visiting order (a parent before its children, roots
/// in file order, the order Find and FindWithTag use) and where problems go.
struct Scene {
    engine::World& world;
    const std::string& file;
    const ContentIndex& index;
    engine::LoadResult& out;
    // Non-owning. CheckLevelScene fills it once through Collect before any rule runs; the finders
    // below return the first match in this order, so sorting it would change which object they
    // pick.
    std::vector<GameObject*> objects;

    // A null object stands for a problem of the scene as a whole and is written with "-" as its
    // path. The file is the scene's own, so problems inside a template's file are pushed to out
    // directly instead.
    void Report(const GameObject* o, std::string field, std::string message) {
        out.errors.push_back({file, o ? world.PathOf(*o) : "-", std::move(field), std::move(message)});
    }
};

// Depth first: the object goes in before its children are visited, which gives the
// parent-before-child order the finders count on. Child references that resolve to nothing are
// skipped.
void Collect(GameObject& o, std::vector<GameObject*>& into) {
    into.push_back(&o);
    for (const engine::ObjectRef& c : o.transform().children())
        if (GameObject* g = c.get()) Collect(*g, into);
}

/// Active itself and through every ancestor, with `forced` (the layout the controller turns
/// on) counted as active.
bool Live(const GameObject& o, const GameObject* forced) {
    for (const GameObject* at = &o; at;) {
        // Only the forced object's own flag is overridden. If one of its ancestors is inactive,
        // the walk still ends in false, as turning on a layout under a hidden parent would show
        // nothing. With a null forced object the flags count as they stand.
        if (!at->activeSelf() && at != forced) return false;
        engine::Transform* p = at->transform().parent();
        at = p ? &p->gameObject() : nullptr;
    }
    return true;
}

// Inactive matches are passed over, so a hidden object of the same name earlier in the scene does
// not shadow a live one. Null when none is live.
GameObject* FirstLiveNamed(const Scene& s, std::string_view name, const GameObject* forced) {
    for (GameObject* o : s.objects)
        if (o->name == name && Live(*o, forced)) return o;
    return nullptr;
}

GameObject* FirstLiveTagged(const Scene& s, std::string_view tag, const GameObject* forced) {
    for (GameObject* o : s.objects)
        if (o->tag == tag && Live(*o, forced)) return o;
    return nullptr;
}

// Both tables are indexed by the level index, so they need at least kLevelIndices entries; longer
// tables pass. A short table gives one report for the table, not one for each missing index.
void CheckTables(Scene& s, const GameObject& host, const MainGame& mg) {
    const std::string range = fmt::format("the level index \"LengthDataPolice\" runs 0 to {} over the first pass through worlds {} to {} ({} levels each)",
                                          kLevelIndices - 1, level::kFirstWorld, level::kLastWorld, level::kLayoutsPerWorld);
    if (int(mg.PoliceTypes.size()) < kLevelIndices)
        s.Report(&host, "MainGame.PoliceTypes",
                 fmt::format("{} entries, {} needed: {}, and each level needs its officer kind", mg.PoliceTypes.size(), kLevelIndices, range));
    if (int(mg.TimerGettingUpPolice.size()) < kLevelIndices)
        s.Report(&host, "MainGame.TimerGettingUpPolice",
                 fmt::format("{} entries, {} needed: {}, and each level needs the time its officers stay down", mg.TimerGettingUpPolice.size(),
                             kLevelIndices, range));
    // Runs over the entries present, even those past the needed count. The bounds are inclusive: 6
    // and 25 pass, 5 and 26 are reported.
    for (std::size_t i = 0; i < mg.TimerGettingUpPolice.size(); ++i) {
        const int v = mg.TimerGettingUpPolice[i];
        if (v < kMinGettingUp || v > kMaxGettingUp)
            s.Report(&host, "MainGame.TimerGettingUpPolice",
                     fmt::format("entry {} is {} s; a knocked-down officer stays down {} to {} s", i, v, kMinGettingUp, kMaxGettingUp));
    }
}

// Ties three things together for each boss kind the level table uses: the entry in AllBosses, the
// template it names, and the officer kind on that template. Both the entry and the officer kind
// are the boss kind minus one, so kind 3 is looked up at AllBosses[2] and must carry Police of
// type 2. Reordering one of the enums or the table breaks this match.
void CheckBosses(Scene& s, const GameObject& host, const MainGame& mg) {
    // Grouping by kind gives one report per faulty boss template, listing the levels that use it,
    // rather than one per level.
    std::map<int, std::vector<int>> levelsByKind;  // boss kind → level indices that spawn it
    for (std::size_t i = 0; i < mg.PoliceTypes.size(); ++i)
        if (mg.PoliceTypes[i] != MainGame::Type::Nothing) levelsByKind[int(mg.PoliceTypes[i])].push_back(int(i));
    for (const auto& [kind, levels] : levelsByKind) {
        const auto t = MainGame::Type(kind);
        const std::size_t at = std::size_t(kind - 1);
        const std::string uses =
            fmt::format("PoliceTypes spawns {} (AllBosses[{}]) at every boss point at level index {}", KindName(t), at, IndexList(levels));
        // The size test has to come first, since the second half indexes the table. An entry that
        // exists but is unset counts as missing too.
        if (at >= mg.AllBosses.size() || !mg.AllBosses[at]) {
            s.Report(&host, "MainGame.AllBosses",
                     fmt::format("no template at entry {}: {}, and none would come", at, uses));
            continue;
        }
        const std::string& name = mg.AllBosses[at].name;
        if (!s.index.templateFiles.count(name)) continue;  // an unknown name is the reference rule's
        engine::LoadResult ignored;  // a broken template is reported where it is made
        // The prototype itself is inspected; nothing is spawned into the scene for this check.
        const GameObject* proto = s.world.templates().Get(name, ignored);
        if (!proto) continue;
        const auto* police = proto->GetComponent<opponents::Police>();
        const auto want = opponents::Police::Type(kind - 1);
        if (!police)
            s.Report(&host, "MainGame.AllBosses", fmt::format("entry {} is \"{}\", which carries no Police: {}", at, name, uses));
        else if (police->Types != want)
            s.Report(&host, "MainGame.AllBosses",
                     fmt::format("entry {} is \"{}\", an officer of kind {}; {}, which must be of kind {}", at, name,
                                 OfficerKindName(police->Types), uses, OfficerKindName(want)));
    }
    // Boss points matter only if some level has a boss. No layout is forced here, so points that
    // sit inside a layout which starts inactive do not count. An object with the tag but no
    // children is as good as none, and the report then lands on that object instead of the
    // controller.
    if (!levelsByKind.empty()) {
        const GameObject* points = FirstLiveTagged(s, "AllPointBosses", nullptr);
        if (!points || points->transform().childCount() == 0)
            s.Report(points ? points : &host, "-",
                     "no boss points: PoliceTypes has boss levels, and their bosses spawn at the children of the live object tagged \"AllPointBosses\"");
    }
    // The helicopter boss needs this template in addition to its AllBosses entry, so it is checked
    // apart from the loop above.
    if (levelsByKind.count(int(MainGame::Type::Boss_Helicopter)) && !mg.Helicopter)
        s.Report(&host, "MainGame.Helicopter", "no template: PoliceTypes has helicopter boss levels, which spawn it");
}

/// The screens the level flow itself shows: without one, that moment of the level shows nothing.
void CheckScreens(Scene& s, const GameObject& host, const MainGame& mg) {
    struct Screen {
        const char* field;
        // Refers to the controller's own field, not a copy, so a row is valid only while the
        // controller is.
        const engine::ObjectRef& ref;
        const char* when;
    };
    for (const Screen& sc : {Screen{"MainGame.LevelComplete", mg.LevelComplete, "the victory"},
                             Screen{"MainGame.LevelFailed", mg.LevelFailed, "the defeat"},
                             Screen{"MainGame.PanelContinue", mg.PanelContinue, "the revive offer"},
                             Screen{"MainGame.PanelPause", mg.PanelPause, "the pause"},
                             Screen{"MainGame.PanelMainMenu", mg.PanelMainMenu, "the greeting"}})
        if (!sc.ref) s.Report(&host, sc.field, fmt::format("no screen: {} shows it", sc.when));
}

/// The layouts "Level" can name; {nullptr} (the scene as it stands) for the tutorial.
std::vector<GameObject*> Layouts(Scene& s, const GameObject& host, const MainGame& mg) {
    // The single null entry makes the caller's per-layout loop run exactly once with nothing
    // forced on, so the patrol, escape and prisoner rules cover the tutorial too.
    if (mg.SceneGuide) return {nullptr};
    GameObject* manage = FirstLiveTagged(s, "Manage Level", nullptr);
    if (!manage) {
        s.Report(&host, "-", "no live object tagged \"Manage Level\": the controller turns on the child of it the key \"Level\" names");
        // With no layouts the caller's loop does not run: the patrol, escape and prisoner rules
        // stay silent and the passenger count stays 0, leaving this one report as the cause.
        return {};
    }
    std::vector<GameObject*> layouts;
    for (const engine::ObjectRef& c : manage->transform().children())
        if (GameObject* g = c.get()) layouts.push_back(g);
    // One report per missing index: with two children too few, the last two values of "Level" are
    // each named. The loop does nothing when there are enough.
    for (int i = int(layouts.size()); i < level::kLayoutsPerWorld; ++i)
        s.Report(manage, "-",
                 fmt::format("no child for \"Level\" = {}: the controller turns on child \"Level\" (0 to {}) of \"Manage Level\", one per level of the world",
                             i, level::kLayoutsPerWorld - 1));
    // Children past the last value of "Level" can never be chosen, so they are dropped without a
    // report and the later rules ignore them.
    if (int(layouts.size()) > level::kLayoutsPerWorld) layouts.resize(std::size_t(level::kLayoutsPerWorld));
    // An active layout is reported but still returned, so its contents are checked along with the
    // others.
    for (GameObject* l : layouts)
        if (l->activeSelf())
            s.Report(l, "active", "a layout starts inactive: the controller only turns on the one \"Level\" names, and this one would be live in every level of the scene");
    return layouts;
}

std::string LayoutName(const Scene& s, const GameObject* layout) { return layout ? s.world.PathOf(*layout) : "the level"; }

// The fullest layout found, kept with its name so a seat report can say where the passengers come
// from. The vehicle must fit this worst case, as the same one may serve any layout.
struct Passengers {
    int need = 0;  ///< prisoners + the player, most of any layout
    int prisoners = 0;
    std::string where;
};

// Gathers candidate vehicles from two sources, the AllCars templates and the live vehicles placed
// in the scene, then holds each to the same seat count. Expects p to be final, so it runs after
// the layout loop.
void CheckVehicles(Scene& s, const GameObject& host, const MainGame& mg, const Passengers& p) {
    struct Car {
        const GameObject* object;
        // Where a problem with this vehicle is reported: the template's own file for one from
        // AllCars, the scene's file for one placed in it.
        std::string file;
    };
    std::vector<Car> cars;
    for (const engine::TemplateRef& t : mg.AllCars) {
        if (!t || !s.index.templateFiles.count(t.name)) continue;  // unknown names are the reference rule's
        engine::LoadResult ignored;
        if (const GameObject* proto = s.world.templates().Get(t.name, ignored)) cars.push_back({proto, s.index.TemplateFile(t.name)});
    }
    // No layout is forced, so a vehicle inside an inactive layout is not a candidate.
    for (GameObject* o : s.objects)
        if (o->GetComponent<opponents::Vehicle>() && Live(*o, nullptr)) cars.push_back({o, s.file});
    // Names in AllCars that did not resolve added nothing above, so a table holding only such
    // names ends here as well.
    if (cars.empty()) {
        s.Report(&host, "MainGame.AllCars", "no escape vehicle: the loadout spawns one from AllCars, and the level is won when everyone sits in it");
        return;
    }
    for (const Car& car : cars) {
        // Vehicles taken from the scene were picked by this component, so only a template from
        // AllCars can lack it.
        const auto* v = car.object->GetComponent<opponents::Vehicle>();
        if (!v) {
            s.out.errors.push_back({car.file, s.world.PathOf(*car.object), "-", "an escape vehicle from MainGame.AllCars carries no Vehicle"});
            continue;
        }
        // Unset entries are not seats. A PointSitting of five entries with one unset gives 4
        // seats, too few for 4 prisoners and the player, who need 5.
        const int seats = int(std::count_if(v->PointSitting.begin(), v->PointSitting.end(), [](const auto& r) { return bool(r); }));
        if (seats < p.need)
            s.out.errors.push_back({car.file, s.world.PathOf(*car.object), "Vehicle.PointSitting",
                                    fmt::format("{} seats for {} passengers: {} of {} holds {} prisoners, and the player sits too before the level is won",
                                                seats, p.need, p.where, s.file, p.prisoners)});
    }
}

/// The tutorial's guidance: what MainGuide reads and shows, and which hints start shown.
void CheckGuide(Scene& s, const GameObject& host) {
    const level::MainGuide* guide = nullptr;
    const GameObject* at = nullptr;
    // The first live guide in visiting order is the one checked; later ones are ignored.
    for (const GameObject* o : s.objects)
        if (const auto* g = o->GetComponent<level::MainGuide>(); g && Live(*o, nullptr)) {
            guide = g;
            at = o;
            break;
        }
    if (!guide) {
        s.Report(&host, "MainGame.SceneGuide", "the tutorial has no live MainGuide: no hints, no freeze, and the blocking wall never goes");
        return;
    }
    if (!engine::FindByClass(guide->Police.get(), "Police"))
        s.Report(at, "MainGuide.Police", "names no object carrying Police: the guidance waits for this guard to go down");
    if (!engine::FindByClass(guide->Prison.get(), "Prison"))
        s.Report(at, "MainGuide.Prison", "names no object carrying Prison: the bricks would blink on after it opens");
    struct List {
        const char* field;
        const std::vector<engine::ObjectRef>& refs;
        std::size_t size;
        const char* what;
    };
    for (const List& l : {List{"MainGuide.Hand", guide->Hand, 2, "the first hint's hand and the second's"},
                          List{"MainGuide.TextGuide", guide->TextGuide, 3, "the first hint, the second and the message of the freeze"}}) {
        // The length must match exactly, and an unset entry fails as well. The message may
        // therefore read "3 entries, 3 needed" when one of the three is empty.
        if (l.refs.size() != l.size || std::count_if(l.refs.begin(), l.refs.end(), [](const auto& r) { return !r; }) != 0)
            s.Report(at, l.field, fmt::format("{} entries, {} needed, each an object: {}", l.refs.size(), l.size, l.what));
    }
    if (guide->SignalColors.size() != 2)
        s.Report(at, "MainGuide.SignalColors", fmt::format("{} colours; the prison bricks blink between 2", guide->SignalColors.size()));
    // The first hint shows from the start; the second and the message wait for the guard.
    auto startsShown = [&](const std::vector<engine::ObjectRef>& refs, std::size_t i, bool want, const char* field) {
        // A missing or unset entry was already reported by the list check above, so it is passed
        // over here.
        if (i >= refs.size() || !refs[i]) return;
        // Judged through the ancestors, not by the object's own flag alone: a hint that is active
        // under a hidden panel counts as hidden.
        if (Live(*refs[i].get(), nullptr) != want)
            s.Report(refs[i].get(), "active",
                     fmt::format("{}[{}] {}", field, i,
                                 want ? "starts hidden: the first hint shows from the start" : "starts shown: it waits until the guard is down"));
    };
    startsShown(guide->TextGuide, 0, true, "MainGuide.TextGuide");
    startsShown(guide->Hand, 0, true, "MainGuide.Hand");
    startsShown(guide->TextGuide, 1, false, "MainGuide.TextGuide");
    startsShown(guide->TextGuide, 2, false, "MainGuide.TextGuide");
    startsShown(guide->Hand, 1, false, "MainGuide.Hand");
}

// Compares against the tutorial and each world's generated name, so a new world is covered by
// moving kLastWorld. Takes the file stem, without folder or extension.
bool IsLevelSceneName(const std::string& stem) {
    if (stem == level::kTutorialScene) return true;
    for (int w = level::kFirstWorld; w <= level::kLastWorld; ++w)
        if (stem == level::WorldSceneName(w)) return true;
    return false;
}

}  // namespace

// The needed names come from the same constants and WorldSceneName as the level rules. Order in
// the build list does not matter and further scenes are allowed; each absent name gets its own
// error.
void CheckBuildList(const engine::Project& project, engine::LoadResult& out) {
    std::vector<std::string> needed{std::string(level::kTutorialScene)};
    for (int w = level::kFirstWorld; w <= level::kLastWorld; ++w) needed.push_back(level::WorldSceneName(w));
    for (const std::string& name : needed)
        if (std::find(project.scenes.begin(), project.scenes.end(), name) == project.scenes.end())
            out.errors.push_back({"project.json", "-", "scenes",
                                  fmt::format("no scene \"{}\" in the build list: the boot screen and the level controller load it by name", name)});
}

// Control flows from the controller outwards: its tables and screens first, then bosses or
// guidance, then each layout in turn as if the controller had switched it on, and last the
// vehicles, which need the highest passenger count of those layouts.
void CheckLevelScene(engine::World& world, const std::string& file, const std::vector<GameObject*>& roots, const ContentIndex& index,
                     engine::LoadResult& out) {
    // The initialisers follow the field order of Scene, and the object list starts empty; it must
    // be filled before the finders are called.
    Scene s{world, file, index, out, {}};
    for (GameObject* r : roots) Collect(*r, s.objects);

    GameObject* host = FirstLiveTagged(s, "MainGame", nullptr);
    const MainGame* mg = host ? host->GetComponent<MainGame>() : nullptr;
    if (!mg) {
        const std::string stem = std::filesystem::path(file).stem().string();
        // A scene without a controller is an error only if its name says it is a level; a menu or
        // boot scene leaves here with no report.
        if (IsLevelSceneName(stem) && !host)
            s.Report(nullptr, "-", "no live object tagged \"MainGame\": a level scene needs its level controller");
        return;  // a host without the controller is the tag rule's
    }
    CheckTables(s, *host, *mg);
    CheckScreens(s, *host, *mg);
    if (!mg->SceneGuide) CheckBosses(s, *host, *mg);  // the tutorial spawns no bosses
    if (mg->SceneGuide) CheckGuide(s, *host);

    Passengers most;
    // Collected over the layouts so a scene lacking the point gets one report, not one per layout.
    bool escapeMissing = false;
    std::set<const GameObject*> unheld;  // reported once, though live with several layouts
    // Each pass treats one layout as switched on, while objects outside the layouts keep their own
    // flags and are seen in every pass.
    for (const GameObject* layout : Layouts(s, *host, *mg)) {
        const GameObject* patrol = FirstLiveNamed(s, "All Point Patrol", layout);
        if (!patrol)
            s.Report(layout ? layout : host, "-",
                     fmt::format("no patrol points with {} live: officers patrol between the children of the first live \"All Point Patrol\"",
                                 LayoutName(s, layout)));
        else if (patrol->transform().childCount() == 0)
            s.Report(patrol, "-", fmt::format("no patrol points (no children) with {} live: officers patrol between its children", LayoutName(s, layout)));
        if (!FirstLiveNamed(s, "Point Vehicle Escape", layout)) escapeMissing = true;
        int prisoners = 0;
        // Rebuilt for each layout, because a prison in one layout cannot free a prisoner in
        // another. An unset reference puts a null in the set, which matches no object.
        std::set<const GameObject*> held;
        for (const GameObject* o : s.objects)
            if (const auto* prison = o->GetComponent<opponents::Prison>(); prison && Live(*o, layout))
                for (const engine::ObjectRef& p : prison->Prisonnier) held.insert(p.get());
        for (const GameObject* o : s.objects) {
            if (o->tag != "Prisonnier" || !Live(*o, layout)) continue;
            ++prisoners;
            // The insert runs only for a prisoner nobody holds, and its result is true only the
            // first time, so one seen in several passes is reported once.
            if (!held.count(o) && unheld.insert(o).second)
                s.Report(o, "-", "a prisoner no live prison holds (Prison.Prisonnier): nobody frees him, and the level is won only when every prisoner sits in the vehicle");
        }
        // The extra one is the player. With layouts of 3, 5 and 5 prisoners, need goes to 4, then
        // 6, and the third does not exceed it, so the second layout is the one named. A layout
        // with no prisoners still needs 1 seat.
        if (prisoners + 1 > most.need) most = {prisoners + 1, prisoners, LayoutName(s, layout)};
    }
    if (escapeMissing)
        s.Report(nullptr, "-", "no live \"Point Vehicle Escape\": the vehicle drives off to it with everyone aboard");
    CheckVehicles(s, *host, *mg, most);
}

}  // namespace app::validate
