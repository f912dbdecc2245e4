/*
 * Runs a level from set-up to the next scene load. Set-up picks the layout and spawns bosses
 * before any object starts, Start reports the level and chooses the first screen, and Update then
 * works through flags that buttons, sequences and other components raise. Winning or losing starts
 * a delayed sequence that shows the result, while the saved progress is advanced immediately on a
 * win. Saved keys carry state from one scene load to the next, and the ads object's closed flag
 * tells Update when a video's reward may be claimed. Officers, camera and player are reached by
 * registered name.
 */
#include "level/MainGame.h"

#include <cmath>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/core/ByName.h"
#include "level/CoinCounter.h"
#include "level/ProgressKeys.h"
#include "level/SceneNames.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "platform/haptics/Haptics.h"
#include "services/FacebookEvent.h"
#include "services/GAEvent.h"
#include "services/TimerAds.h"

namespace level {

// Reaching other modules' classes by registered name (engine/core/ByName.h).
using engine::CallOp;
using engine::FindAnyByClass;
using engine::FindByClass;
using engine::GetBool;
using engine::GetInt;
using engine::GetName;
using engine::GetObject;
using engine::SetField;

namespace {

engine::PreferencesStore& P() { return engine::Prefs(); }
int Key(std::string_view k) { return engine::Prefs().GetInt(k); }
void SetKey(std::string_view k, int v) { engine::Prefs().SetInt(k, v); }
// Reads and writes back at once, so a later read in the same method already sees the new value.
void AddKey(std::string_view k, int n = 1) { engine::Prefs().SetInt(k, engine::Prefs().GetInt(k) + n); }

// An unassigned or destroyed object is skipped, so a scene may leave out screens it does not use.
void Show(const engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get()) g->SetActive(on);
}
// Tests the whole parent chain: an active panel under a hidden parent counts as not shown.
bool IsShown(const engine::ObjectRef& o) { return o && o->activeInHierarchy(); }

void Design(const std::string& name) { platform::Analytics().DesignEvent(name); }
void Progression(platform::ProgressionStatus s, const std::string& name) { platform::Analytics().ProgressionEvent(s, name); }
std::string LevelName() { return "Level" + std::to_string(Key(keys::ProgressLevel)); }
// The copy made in Start, not the saved level. A win advances the saved number before the victory
// sequence runs, so events sent from there still carry the level just played.
int LevelId() { return TimerAds::Instance ? TimerAds::Instance->LevelID : 0; }

// Goes through the 3D version with z at 0, so width and height change together along a straight
// line.
engine::Vec2 MoveTowards2(engine::Vec2 from, engine::Vec2 to, float step) {
    engine::Vec3 r = engine::MoveTowards({from.x, from.y, 0}, {to.x, to.y, 0}, step);
    return {r.x, r.y};
}

// The officer component's class, as the opponents register it.
constexpr const char* kPolice = "Police";

// World progress bar: fill and the station icon that comes alive, by "ProgressCastle".
struct CastleStep {
    float fill;
    int station;  ///< index into AllIconStation, −1 for none
};
// The row is the number of wins in the current round: the third win reads row 2, fills the bar to
// 0.446 and wakes station 1. Rows 1 and 4 only move the bar.
constexpr CastleStep kCastle[] = {{0.087f, 0}, {0.265f, -1}, {0.446f, 1}, {0.63f, 2}, {0.812f, -1}, {1.0f, 3}};

// "ShowReview" values at which the review prompt replaces the gift progress.
bool IsReviewStep(int n) { return n == 4 || n == 16 || n == 28 || n == 40 || n == 52 || n == 64; }

}  // namespace

// ---- set-up and start ----------------------------------------------------------------------

void MainGame::SetUp() {
    // The tutorial scene skips both steps, so neither the saved layout nor the boss table affects
    // it.
    if (!SceneGuide) {
        ChooseLayout();
        SpawnBosses();
    }
    // After the layout and the bosses, before any object starts: everything that starts
    // finds the player, the ball and the vehicle by tag.
    BuildLoadout();
}

// The layouts are children of one tagged object and the saved number is the child index. Only the
// chosen one is switched on and nothing here switches its siblings off, so they have to be
// inactive in the scene.
void MainGame::ChooseLayout() {
    engine::GameObject* manage = engine::TheWorld().FindWithTag("Manage Level");
    PanelLevel = manage;
    if (!manage) return;
    if (engine::Transform* layout = manage->transform().GetChild(Key(keys::Level))) layout->gameObject().SetActive(true);
}

MainGame::Type MainGame::LevelType() const {
    // The saved index can lie outside the table set in the scene; that counts as no special type,
    // and no boss is spawned.
    int i = Key(keys::LengthDataPolice);
    return i >= 0 && i < int(PoliceTypes.size()) ? PoliceTypes[std::size_t(i)] : Type::Nothing;
}

void MainGame::SpawnBosses() {
    engine::World& w = engine::TheWorld();
    engine::GameObject* points = w.FindWithTag("AllPointBosses");
    AllPointBosses = points;
    Type t = LevelType();
    if (t == Type::Nothing || !points) return;
    // The first type means no boss and has already returned, so numbering starts one lower here: a
    // type with value 2 uses AllBosses[1].
    std::size_t kind = std::size_t(t) - 1;
    if (kind < AllBosses.size() && AllBosses[kind]) {
        const engine::Quat turned = engine::Quat::Euler({0, 180, 0});
        // One boss per child of the points object, placed on it and turned half a turn about the
        // vertical axis.
        for (const engine::ObjectRef& child : points->transform().children())
            if (child) w.Spawn(AllBosses[kind].name, child->transform().position(), turned);
    }
    // An addition to the bosses at the points, spawned without a position of its own. It depends
    // on the early return above, so a scene without boss points gets no helicopter either.
    if (t == Type::Boss_Helicopter && Helicopter) w.Spawn(Helicopter.name);
}

void MainGame::Start() {
    engine::World& w = engine::TheWorld();
    // The saved key makes this a one-time report for the installation, not one per scene load.
    if (Key(keys::LaunchGameFirstTime) == 0) {
        Design("GameLaunched");
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogGameLaunchedEvent();
        SetKey(keys::LaunchGameFirstTime, 1);
    }
    if (!P().HasKey(keys::FirtLaunchDailyReward)) CallOp(FindAnyByClass("Clock"), "SaveFirstDailyRewardTimer");

    // A scene can be left while paused at scale 0 or during the defeat slow motion; without this
    // the next level would start at that speed.
    w.time().timeScale = 1;
    AS = GetComponent<engine::AudioSource>();
    // Built by tag after set-up has run, so officers spawned there are included if they carry the
    // tag.
    AllPolice.clear();
    for (engine::GameObject* o : w.FindAllWithTag("Police")) AllPolice.push_back(o);
    // Each win raises this key until it reaches 5, so the markers appear after enough wins and
    // then stay.
    if (Key(keys::New) > 4)
        for (const engine::ObjectRef& o : New) Show(o, true);

    if (SceneGuide) {
        Progression(platform::ProgressionStatus::Start, "Tutorial Level");
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogTutorialStepStartedEvent(1);
    } else {
        // Shows the saved balance at once; rolling is kept for changes made during the level.
        ManageMoney(false);
        if (Level) Level->text = "关卡 " + std::to_string(Key(keys::ProgressLevel));
        Progression(platform::ProgressionStatus::Start, LevelName());
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogLevelStartEvent(Key(keys::ProgressLevel));
        ManageMainGiftClothes();
        ManageMainGiftBalls();
        ManagePanelDailyMission();
        // These are the counts of full bars, 3 for outfits and 4 for balls. Both full sets only
        // DoubleGift, which also holds back the ball animation in Update; one full sets only
        // NewGift.
        bool clothes = Key(keys::ProgressGiftClothes) == 3, balls = Key(keys::ProgressGiftBalls) == 4;
        if (clothes && balls) DoubleGift = true;
        else if (clothes || balls) NewGift = true;
        ChooseGreeting();
    }

    (void)AnyInterstitial();
    (void)AnyRewardedVideo();
    // Taken once per scene start, for the event names built later in the level.
    if (TimerAds::Instance) TimerAds::Instance->LevelID = Key(keys::ProgressLevel);
    platform::Ads().LoadBanner();
    platform::Ads().DisplayBanner();
}

// Shows at most one screen, in a fixed order of priority. An early return leaves the later flags
// as they are, so with both daily flags set the mission screen opens now and the reward screen on
// the next load.
void MainGame::ChooseGreeting() {
    if (Key(keys::ShowDailyMission) == 1) {
        Show(PanelDailyMission, true);
        SetKey(keys::ShowDailyMission, 0);
        return;
    }
    if (Key(keys::ShowDailyReward) == 1) {
        Show(PanelDailyReward, true);
        SetKey(keys::ShowDailyReward, 0);
        return;
    }
    // Reported once per level: a restart finds the key still at 1, and a win sets it back to 0 for
    // the next level. While a daily screen takes the greeting, the report waits for a later load.
    if (Key(keys::LevelReached) == 0) {
        if (GAEvent* ga = GAEvent::Instance.get()) {
            if (!ga->StartGamePlayTime) ga->StartGamePlayTime = true;
            ga->LevelReached();
        }
        SetKey(keys::LevelReached, 1);
    }
    // The equipment cards span two scene loads. The first, at cycle position 1 or 4, opens them
    // and stores the open mark; the next finds that mark, starts play and stores the closed mark.
    // Restarts after that show the main menu, until a win clears the closed mark.
    if (Key(keys::ChooseEquipmentIsOpen) == 1 && Key(keys::ChooseEquipmentClosed) == 0) {
        // Back from the equipment cards: the level starts at once.
        PlayGame_ChooseEquipment();
        SetKey(keys::ChooseEquipmentIsOpen, 0);
        SetKey(keys::ChooseEquipmentClosed, 1);
    } else if (Key(keys::ChooseEquipmentClosed) == 0 && (Key(keys::ChooseEquipment) == 1 || Key(keys::ChooseEquipment) == 4)) {
        Show(PanelMainMenu, false);
        Show(PanelChooseEquipment, true);
        SetKey(keys::ChooseEquipmentIsOpen, 1);
    }
    // Otherwise the main menu, as the scene left it, greets the player.
}

// ---- every frame -----------------------------------------------------------------------------

void MainGame::Update() {
    // The order matters: coins, the boss icon and the revive are handled before the win check, so
    // they keep working on the end screens, while sirens and the level clock stop there.
    engine::World& w = engine::TheWorld();
    engine::FrameTime& time = w.time();
    engine::InputSystem* input = w.Get<engine::InputSystem>();

    // A development toggle between frozen and normal time; any scale other than 1 goes back to 1.
    if (DevShortcuts && input && input->keyDown("a")) time.timeScale = time.timeScale == 1 ? 0 : 1;

    if (engine::AudioSource* as = AS.get()) {
        // Follows the saved sound setting while the level runs, and touches the source only when
        // the two disagree.
        if (!as->mute && Key(keys::Sound) == 0) as->mute = true;
        else if (as->mute && Key(keys::Sound) == 1) as->mute = false;
    }

    if (BossFighter) MoveBossIcon();

    if (CountProgressGiftClothes) ManagePercentageGiftClothes();
    if (CountProgressGiftBalls && !DoubleGift) ManagePercentageGiftBalls();

    // The ads object has one closed flag for every kind of rewarded video; FreeCoinsIsOpen marks
    // this one as the bonus coins. Clearing the flag consumes the reward, so it pays out once and
    // the revive check further down cannot claim it as well.
    if (FreeCoinsIsOpen && TimerAds::Instance && TimerAds::Instance->RewardedVideoAdClosed) {
        TimerAds::Instance->RewardedVideoAdClosed = false;
        Invoke("ManageFX_Money", 0.1f);
        FreeCoinsIsOpen = false;
        CountMoney = true;
    }

    // Set wherever the balance may have changed; ManageMoney clears it once the label has caught
    // up.
    if (CountMoney) ManageMoney(true);
    if (CountFX_Money) ManageCountFX_Money();

    ReviveIfRewarded();

    // In the tutorial any press starts play while the main menu is visible, without going through
    // PlayGame.
    if (SceneGuide && !StartGame && input && input->pointerDown() && IsShown(PanelMainMenu)) {
        StartGame = true;
        // The officers are given their target only now, so they do not have it from here while the
        // menu is up.
        for (const engine::ObjectRef& o : AllPolice) SetField(FindByClass(o.get(), kPolice), "Character", engine::Value::Object(Character.handle()));
        Show(PanelMainMenu, false);
    }

    if (Win) return;

    if (ShowSiren) {
        // An officer still active ends the update here, so the duration count below waits until
        // the pursuit is over.
        bool stop = false;
        WatchSirens(stop);
        if (stop) return;
    }

    // Rate holds the time of the next count. At 12.3 the counter goes up and Rate becomes 13.3,
    // which gives one count per second whatever the frame rate.
    if (StartGame && time.fixedTime >= double(Rate)) {
        ++LevelDuration;
        Rate = float(time.fixedTime + 1.0);
    }
}

void MainGame::WatchSirens(bool& stop) {
    engine::AudioSource* as = AS.get();
    // The clip is played as a one-shot, so it is started again each time it runs out while the
    // siren is on.
    if (as && !as->isPlaying()) PlayClip(ClipSiren);
    if (!IsShown(PoliceSirenLights)) return;
    for (std::size_t i = 0; i < AllPolice.size(); ++i) {
        engine::Component* p = FindByClass(AllPolice[i].get(), kPolice);
        // Any one of the three states on any officer keeps the siren going. A missing component
        // reads as false in all of them.
        if (GetBool(p, "Detected") || GetBool(p, "FollowVehicle") || GetBool(p, "Chase")) {
            stop = true;
            return;
        }
        // The last index is reached only if no officer returned above, so this runs once, after
        // all of them have been found idle.
        if (i + 1 == AllPolice.size()) {
            // Nobody is after the player any more.
            DisabledSiren();
            SetField(FindByClass(engine::TheWorld().FindWithTag("MainCamera"), "MainCamera"), "ZoomIn", engine::Value::Bool(true));
        }
    }
}

void MainGame::MoveBossIcon() {
    engine::GameObject* icon = Icon_BossFighter.get();
    engine::ui::RectTransform* to = Point_BossFighter.get();
    if (!icon || !to) {
        // Without the icon or its destination the animation could never finish, so the flag is
        // dropped.
        BossFighter = false;
        return;
    }
    // The same step serves as distance for the position and as change in size, both in units per
    // frame.
    const float step = kBossIconSpeed * engine::Time().deltaTime;
    engine::Transform& t = icon->transform();
    engine::Vec3 target = to->transform().position();
    t.SetPosition(engine::MoveTowards(t.position(), target, step));
    if (auto* r = icon->GetComponent<engine::ui::RectTransform>()) r->SetSize(MoveTowards2(r->size(), to->size(), step));
    // Only the position decides when the move is over; the small tolerance absorbs rounding in the
    // transform.
    if (engine::Distance(t.position(), target) <= 1e-3f) BossFighter = false;
}

// Continue raises IsRevived and this waits until the video has closed, so the player returns only
// then. Until both are true, every frame leaves here.
void MainGame::ReviveIfRewarded() {
    if (!IsRevived || !TimerAds::Instance || !TimerAds::Instance->RewardedVideoAdClosed) return;
    // Has to be cleared, or YouLose would ignore the next catch.
    Lose = false;
    CallOp(FindByClass(Character.get(), "Character"), "Revived");
    // Gathered anew, since officers may have been added or removed after Start.
    AllPolice.clear();
    for (engine::GameObject* o : engine::TheWorld().FindAllWithTag("Police")) AllPolice.push_back(o);
    for (const engine::ObjectRef& o : AllPolice) {
        engine::Component* p = FindByClass(o.get(), kPolice);
        // Officers already down stay down; the others are reset so the player does not return into
        // the same pursuit.
        if (p && !GetBool(p, "DeathPolice")) CallOp(p, "ResetPolice");
    }
    Show(PanelContinue, false);
    // Consumes the reward, so the closed flag cannot serve another claim.
    TimerAds::Instance->RewardedVideoAdClosed = false;
    IsRevived = false;
}

// ---- starting play and sirens ------------------------------------------------------------------

void MainGame::InitialisePolice() {
    // A missing officer or component passes through as null and is skipped by each call. The
    // search is released last, after the target and a point have been set.
    for (const engine::ObjectRef& o : AllPolice) {
        engine::Component* p = FindByClass(o.get(), kPolice);
        SetField(p, "Character", engine::Value::Object(Character.handle()));
        CallOp(p, "RandomPoint");
        SetField(p, "StopSearch", engine::Value::Bool(false));
    }
}

void MainGame::PlayGame() {
    StartGame = true;
    ManageWayPoint();
    Show(PanelMainMenu, false);
    // The tutorial's officers get only their target, from the press handling in Update.
    if (!SceneGuide) InitialisePolice();
    Design("Clicked:Drag To Move");
}

void MainGame::PlayGame_ChooseEquipment() {
    StartGame = true;
    Show(PanelMainMenu, false);
    InitialisePolice();
    // Unlike PlayGame, which sets the waypoint at once, this start comes straight from the scene
    // load and waits one second first.
    Invoke("ManageWayPoint", 1.0f);
}

void MainGame::ManageWayPoint() { CallOp(FindAnyByClass("WayPoint"), "ManageWayPoint"); }

void MainGame::CameraWasted() { CallOp(FindByClass(engine::TheWorld().FindWithTag("MainCamera"), "MainCamera"), "Wasted"); }

void MainGame::EnabledSiren() {
    ShowSiren = true;
    Show(PoliceSirenLights, true);
    // A siren already sounding is not started over; WatchSirens repeats it afterwards.
    if (AS && !AS->isPlaying()) PlayClip(ClipSiren);
}

void MainGame::DisabledSiren() {
    ShowSiren = false;
    Show(PoliceSirenLights, false);
    // The siren shares one audio source with the other clips, so the win and lose paths stop it
    // before their own sounds begin.
    if (AS) AS->Stop();
}

void MainGame::PlayClip(const engine::ClipRef& clip) {
    if (AS && clip) AS->PlayOneShot(clip);
}

bool MainGame::AnyRewardedVideo() const { return platform::Ads().IsRewardedVideoAvailable(); }
bool MainGame::AnyInterstitial() const { return platform::Ads().IsInterstitialReady(); }

// ---- victory -----------------------------------------------------------------------------------

void MainGame::YouWin() {
    // The progress keys below may move only once per level, so a second report of the win is
    // ignored. The flag is set at the end of this method.
    if (Win) return;
    DisabledSiren();
    // The sequence waits before it does anything, so it reads the keys as they stand after all the
    // changes below.
    StartSequence(VictorySequence());
    Show(PoliceSirenLights, false);
    if (GAEvent::Instance) GAEvent::Instance->LevelDuration(LevelDuration);

    if (SceneGuide) {
        // Marks the tutorial as finished. None of the level, world or reward counters in the other
        // branch move for it.
        SetKey(keys::FirstLoading, 1);
        Progression(platform::ProgressionStatus::Complete, "Tutorial Level");
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogTutorialStepCompletedEvent(2);
    } else {
        // Sent before the level number goes up, so both reports name the level just won.
        Progression(platform::ProgressionStatus::Complete, LevelName());
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogLevelCompleteEvent(Key(keys::ProgressLevel));
        // Moves the boss table on by one entry per win, alongside the layout but without
        // restarting at each new world.
        AddKey(keys::LengthDataPolice);
        // The layout index runs from 0 to kLayoutsPerWorld − 1. Winning the last one returns it to
        // 0 and moves to the next world.
        if (Key(keys::Level) < kLayoutsPerWorld - 1) {
            AddKey(keys::Level);
        } else {
            SetKey(keys::Level, 0);
            if (Key(keys::World) < kLastWorld) {
                AddKey(keys::World);
            } else {
                // Past the last world the game goes on from world 2 with the tables from the start.
                SetKey(keys::World, kWrapWorld);
                SetKey(keys::LengthDataPolice, 0);
                if (Key(keys::CloseReview) == 0) SetKey(keys::ShowReview, 0);
            }
        }
        if (Key(keys::New) <= 4) AddKey(keys::New);
        // Runs 0 to 5 and around: from 5 it becomes 6, which the next line turns into 0.
        AddKey(keys::ButtonCoins);
        if (Key(keys::ButtonCoins) > 5) SetKey(keys::ButtonCoins, 0);
        AddKey(keys::BonusShop);
        AddKey(keys::ProgressLevel);
        AddKey(keys::ChooseEquipment);
        AddKey(keys::BossFight);
        // The equipment cycle: six levels, the first one (up to level 7) five.
        if (Key(keys::ChooseEquipment) > (Key(keys::ProgressLevel) == 7 ? 5 : 6)) {
            // Restarts at 1, not 0, because ChooseGreeting opens the cards at positions 1 and 4:
            // the new cycle offers them at once, after the old powers have been removed. The level
            // number compared above has already been raised.
            SetKey(keys::ChooseEquipment, 1);
            DeleteKeyEquipment();
        }
        // Cycles through 0 to 5, and at 5 the victory sequence announces a boss fight.
        if (Key(keys::BossFight) > 5) SetKey(keys::BossFight, 0);
        // Follows the reset above, so after the last world the count starts at 1. It stands still
        // once the review has been closed for good.
        if (Key(keys::CloseReview) == 0) AddKey(keys::ShowReview);
    }
    // Both marks belong to the level just won; cleared, they let the next one offer equipment and
    // report itself.
    SetKey(keys::ChooseEquipmentClosed, 0);
    SetKey(keys::LevelReached, 0);
    if (Key(keys::LengthOfMissions) == 0) AddKey(keys::LengthMissionPanel03);
    Win = true;
}

engine::Sequence MainGame::VictorySequence() {
    co_await engine::seconds(kVictoryDelay);
    // Read once here because the key is reset further down, while the choice is needed both before
    // and after that.
    const bool bonusShop = Key(keys::BonusShop) >= kBonusShopEvery;
    if (!bonusShop) {
        PlayClip(ClipWin);
        Show(LevelComplete, true);
        // With a gift box opening, the box announces the boss fight when it closes.
        if (Key(keys::BossFight) == 5 && Key(keys::ProgressGiftClothes) != 3 && Key(keys::ProgressGiftBalls) != 4) ManageBossFight();
    }
    // The tutorial shows its result but has no world progress, shop or gifts.
    if (SceneGuide) co_return;

    // The value before this win is added: it picks the row shown now, and the last line stores the
    // next. Value 2 shows 0.446 and stores 3; value 5 fills the bar and stores 0.
    int castle = Key(keys::ProgressCastle);
    // A saved value outside the table leaves the bar alone, and the last line brings a high one
    // back to 0.
    if (castle >= 0 && castle < int(std::size(kCastle))) {
        if (ProgressCastle) ProgressCastle->fillAmount = kCastle[castle].fill;
        int s = kCastle[castle].station;
        if (s >= 0 && s < int(AllIconStation.size()))
            if (engine::Component* anim = FindByClass(AllIconStation[std::size_t(s)].get(), "Animator")) anim->SetEnabled(true);
    }

    // One follow-up per win: the bonus shop comes first, then the review prompt, then the gift
    // bars. The shop also replaces the level-complete screen, which was skipped above.
    if (bonusShop) {
        Show(PanelBonusShop, true);
        SetKey(keys::BonusShop, 0);
        Design("Rewarded:BonusCurrencyShop:Suggested:" + std::to_string(LevelId()));
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogRewardedSuggestedEvent("BonusCurrencyShop");
    } else if (Key(keys::CloseReview) == 0 && IsReviewStep(Key(keys::ShowReview))) {
        Show(PanelRate, true);  // the review prompt runs the gift progress when it closes
    } else {
        ManageProgressGiftClothes();
        ManageProgressGiftBalls();
    }
    SetKey(keys::ProgressCastle, castle < 5 ? castle + 1 : 0);
}

// Turns the level-complete screen into a boss announcement: the first button gets a new picture
// and label, and the icon starts its flight to its place.
void MainGame::ManageBossFight() {
    if (!AllButtonLevelComplete.empty()) {
        if (engine::GameObject* next = AllButtonLevelComplete[0].get()) {
            if (auto* img = next->GetComponent<engine::ui::Image>()) img->sprite = Button_BossFight;
            if (auto* label = next->GetComponentInChildren<engine::ui::Text>(true)) label->text = "boss关卡";
        }
    }
    if (engine::GameObject* icon = Icon_BossFighter.get()) {
        // Puts the icon under the same parent as its destination while keeping its place on
        // screen, so the flight starts where it was.
        if (Point_BossFighter) icon->transform().SetParent(Point_BossFighter->transform().parent(), true);
        icon->SetActive(true);
    }
    // Replaces the picture of the last station, where the bar ends in kCastle.
    if (AllIconStation.size() > 3)
        if (engine::GameObject* st = AllIconStation[3].get())
            if (auto* img = st->GetComponent<engine::ui::Image>()) img->sprite = Pin_Null;
    Show(PanelMissionComplete, false);
    // From the next frame Update moves the icon until it arrives.
    BossFighter = true;
}

// ---- defeat and revive ---------------------------------------------------------------------------

void MainGame::YouLose() {
    // Once the escape is won, a late catch changes nothing (it would put the failed screen over
    // the level-complete one and report a failure for a won level).
    if (Lose || Win) return;
    DisabledSiren();
    // Asked once and handed to the sequence. If availability changed during the delay, the screen
    // and the failure report could otherwise disagree.
    const bool offer = AnyRewardedVideo();
    StartSequence(DefeatSequence(offer));
    // With an offer open the level is not lost yet; the timeout or the refusal reports it later,
    // and a revive never does.
    if (!offer) ReportFail();
    Lose = true;
}

void MainGame::ReportFail() {
    Progression(platform::ProgressionStatus::Fail, LevelName());
    if (FacebookEvent::Instance) FacebookEvent::Instance->LogLevelFailEvent(Key(keys::ProgressLevel));
}

// The shared ending for a refused or expired offer. The offer panel is closed before the failed
// screen opens.
void MainGame::ShowFailed() {
    PlayClip(ClipWasted);
    Show(PanelContinue, false);
    Show(LevelFailed, true);
    CameraWasted();
}

engine::Sequence MainGame::DefeatSequence(bool offerRevive) {
    co_await engine::seconds(kDefeatDelay);
    // A catch can come while the menu is still up; it would otherwise stay over the result.
    if (IsShown(PanelMainMenu)) Show(PanelMainMenu, false);
    if (offerRevive) {
        Show(PanelContinue, true);
        PlayClip(ClipLose);
        // Runs beside the open offer, and either of the two buttons stops it.
        StartSequence(OfferTimeout());
        Design("Rewarded:Revive:Suggested:" + std::to_string(LevelId()));
        if (FacebookEvent::Instance) FacebookEvent::Instance->LogRewardedSuggestedEvent("Revive");
    } else {
        PlayClip(ClipWasted);
        CameraWasted();
        Show(LevelFailed, true);
    }
}

engine::Sequence MainGame::OfferTimeout() {
    co_await engine::seconds(kOfferTimeout);
    // Continue has taken the offer, so the failure must not be shown or reported.
    if (UnShowPanelFail) co_return;
    ShowFailed();
    ReportFail();
}

void MainGame::Continue() {
    // A video available when the offer opened may be gone by now; the offer then stays open and
    // its timeout decides.
    if (!AnyRewardedVideo()) return;
    UnShowPanelFail = true;
    IsRevived = true;
    // Ends the pending timeout along with every other sequence of this component. Otherwise the
    // level could fail while the video plays.
    StopAllSequences();
    if (TimerAds* ads = TimerAds::Instance.get()) {
        // Only this video's reward may revive: a payout nobody claimed earlier (a reward granted
        // when its video was asked for) would otherwise revive before this video has played.
        ads->RewardedVideoAdClosed = false;
        ads->AdPlacement = "Revive";
    }
    platform::Ads().ShowRewardedVideo("Revive");
    Design("Clicked:Revive");
}

void MainGame::NoThanks() {
    // An interstitial is shown only when one is ready and ads have not been switched off; the
    // failure follows in either case.
    if (AnyInterstitial() && TimerAds::Instance && !TimerAds::Instance->StopAds) {
        TimerAds::Instance->AdPlacement = "NoThanks Revive";
        platform::Ads().ShowInterstitial("NoThanks Revive");
    }
    ShowFailed();
    ReportFail();
    Design("Clicked:No Thanks Revive");
    // Stops the offer's timeout, which would show and report the same failure a second time.
    StopAllSequences();
}

// ---- moving on ---------------------------------------------------------------------------------

void MainGame::NextLevel() {
    if (!SceneGuide) {
        TimerAds* ads = TimerAds::Instance.get();
        // With no ad ready, the failed load is reported under this placement. With one ready it is
        // shown unless ads are switched off. In each case the next scene loads below.
        if (!AnyInterstitial()) {
            if (ads) {
                ads->AdPlacement = "Next Level";
                ads->EventInterstitial("InterstitialLoadFailed");
            }
        } else if (ads && !ads->StopAds) {
            ads->AdPlacement = "Next Level";
            platform::Ads().ShowInterstitial("Next Level");
        }
    }
    // The win has already advanced the saved world and layout, so this only has to load the scene
    // they name.
    engine::TheWorld().LoadScene(WorldSceneName(Key(keys::World)));
    Design("Clicked:Next Level");
}

void MainGame::Restart() {
    Design("Clicked:Restart");
    // Loads the same scene again. The progress keys change only on a win, so the same layout and
    // bosses come back.
    engine::TheWorld().LoadScene(engine::TheWorld().activeSceneIndex());
}

void MainGame::Pause() {
    // The end screens rely on delays in sequences, so time may not be frozen once the level is
    // decided.
    if (Win || Lose) return;
    PlayClip(ClipUI);
    Show(ButtonShop, false);
    Show(PanelPause, true);
    engine::Time().timeScale = 0;
    Design("Clicked: Pause");
}

void MainGame::Play() {
    PlayClip(ClipUI);
    Show(PanelPause, false);
    // Returns to full speed rather than to the scale that was in force before the pause.
    engine::Time().timeScale = 1;
    Design("Clicked:Play_AfterPause");
}

void MainGame::Store() {
    Show(PanelShop, true);
    Design("Clicked:Shop");
}
void MainGame::Setting() { Show(PanelSetting, true); }
void MainGame::Daily() {
    Show(PanelDailyReward, true);
    Design("Clicked:DailyReward");
}
void MainGame::Mission() {
    Show(PanelDailyMission, true);
    Design("Clicked:DailyMission");
}
void MainGame::ButtonPanelTest() { Show(PanelTest, true); }

// ---- haptics -----------------------------------------------------------------------------------

void MainGame::Haptic(std::string kind) {
    // Only a saved setting of exactly 1 allows vibration. An unknown kind is ignored by the next
    // line.
    if (Key(keys::Vibrate) != 1) return;
    if (std::optional<platform::HapticKind> k = platform::ParseHapticKind(kind)) platform::CurrentHaptics().Play(*k);
}

// ---- coin counter and burst ---------------------------------------------------------------------

void MainGame::ManageMoney(bool Counter) {
    // Read from the saved balance on each call, so a payment made during a roll simply moves the
    // goal.
    const int balance = Key(keys::Money);
    if (!Counter) {
        CurrentMoney = float(balance);
    } else {
        CurrentMoney = RollCoinCounter(CurrentMoney, balance, engine::Time().deltaTime);
    }
    // The fraction is cut off, so the label shows whole coins while the field may hold part of
    // one.
    if (Money) Money->text = std::to_string(std::int64_t(CurrentMoney));
    // The roll stops exactly at the balance, and both sides use the same conversion to float, so
    // the equality is reached.
    if (Counter && CurrentMoney == float(balance)) CountMoney = false;
}

void MainGame::ManageFX_Money() {
    // Drops the references of an earlier burst before the new coins are stored.
    ListFX_Money.clear();
    if (PointFX_Money) ListFX_Money = SpawnCoinBurst(FX_Money, *PointFX_Money);
    CountMoney = true;
    PlayClip(ClipMoney);
    // Two timers start together: this one begins the per-frame flight, the sequence below lets the
    // coins go one by one. With ten coins the first leaves after 0.5 s and the last at about 0.95
    // s.
    Invoke("ManageCountFX_Money", kFirstReleaseDelay);
    StartSequence(AddNewLengthFX_Money(kFirstReleaseDelay));
    Haptic("Medium");
}

engine::Sequence MainGame::AddNewLengthFX_Money(float Timer) {
    co_await engine::seconds(Timer);
    // The count is shared with FlyCoins, which sets it to 0 and empties the list when the burst
    // ends; 0 < 0 is then false and the loop finishes.
    while (LengthFX_Money < int(ListFX_Money.size())) {
        ++LengthFX_Money;
        PlayClip(ClipMoney);
        co_await engine::seconds(kReleaseGap);
    }
}

void MainGame::ManageCountFX_Money() {
    // The first, scheduled call sets the flag; from then on Update calls this every frame until
    // the burst is over.
    if (!CountFX_Money) CountFX_Money = true;
    engine::Vec3 target = LogoMoney ? LogoMoney->transform().position() : engine::Vec3{};
    // The list and the count are passed by reference, because the last arrival resets both for the
    // next burst.
    if (FlyCoins(ListFX_Money, LengthFX_Money, target, engine::Time().deltaTime)) {
        CountFX_Money = false;
        Haptic("Light");
    }
}

// ---- level-end rewards and gift progress --------------------------------------------------------
// These belong to the rewards screen work: the two gift bars that fill with each win and open
// a gift box when full, the bonus-coins video on the level-complete screen, and the buttons
// that open the daily screens. Until it lands they do nothing, so a win goes straight on.

void MainGame::ManageProgressGiftClothes() {}  // advance the outfit gift bar one step and animate it
void MainGame::ManageProgressGiftBalls() {}    // the same for the ball gift bar
void MainGame::ManageMainGiftClothes() {}      // hide the outfit bar once every gift outfit is owned
void MainGame::ManageMainGiftBalls() {}        // the same for balls
void MainGame::ManagePanelDailyMission() {}    // open the missions screen when a mission was completed
void MainGame::ManagePercentageGiftClothes() {}  // one frame of the outfit bar's fill animation
void MainGame::ManagePercentageGiftBalls() {}    // one frame of the ball bar's fill animation
void MainGame::FreeCoins() {}                  // the 500-coin bonus video on the level-complete screen
void MainGame::ButtonDaily(int) {}             // open the daily screen behind button Length
void MainGame::ExitSwitchDaily() {}            // close the opened state of the daily buttons

// Takes away the seven equipment powers at the end of a cycle, so the next cards start with none
// owned.
void MainGame::DeleteKeyEquipment() {
    for (std::string_view k : {keys::PowerTwoBalls, keys::PowerLongRope, keys::PowerTornado, keys::PowerSpeedUp,
                               keys::PowerHide, keys::PowerShuriken, keys::PowerCyclops})
        SetKey(k, 0);
}

// ---- registry ----------------------------------------------------------------------------------

void MainGame::Describe(engine::TypeInfo<MainGame>& t) {
    // These strings are the names under which scenes and other modules reach the members.
    // "ManageWayPoint", "ManageFX_Money" and "ManageCountFX_Money" are also passed to Invoke in
    // this class, so renaming one means changing both places.
    t.Field("LevelComplete", &MainGame::LevelComplete)
        .Field("LevelFailed", &MainGame::LevelFailed)
        .Field("PanelContinue", &MainGame::PanelContinue)
        .Field("PanelPause", &MainGame::PanelPause)
        .Field("PanelMainMenu", &MainGame::PanelMainMenu)
        .Field("PanelGift", &MainGame::PanelGift)
        .Field("PanelChooseEquipment", &MainGame::PanelChooseEquipment)
        .Field("PoliceSirenLights", &MainGame::PoliceSirenLights)
        .Field("PanelBonusShop", &MainGame::PanelBonusShop)
        .Field("PanelDailyReward", &MainGame::PanelDailyReward)
        .Field("PanelDailyMission", &MainGame::PanelDailyMission)
        .Field("PanelSetting", &MainGame::PanelSetting)
        .Field("PanelRate", &MainGame::PanelRate)
        .Field("Panel_Button_Daily", &MainGame::Panel_Button_Daily)
        .Field("Panel_Switch_Daily", &MainGame::Panel_Switch_Daily)
        .Field("ButtonShop", &MainGame::ButtonShop)
        .Field("GiftClothes", &MainGame::GiftClothes)
        .Field("GiftBalls", &MainGame::GiftBalls)
        .Field("Character", &MainGame::Character)
        .Field("PanelShop", &MainGame::PanelShop)
        .Field("ChainTemplate", &MainGame::ChainTemplate)
        .Field("RopeTemplate", &MainGame::RopeTemplate)
        .Field("AllButtonLevelComplete", &MainGame::AllButtonLevelComplete)
        .Field("AllIconStation", &MainGame::AllIconStation)
        .Field("New", &MainGame::New)
        .Field("AllCharacters", &MainGame::AllCharacters)
        .Field("AllBalls", &MainGame::AllBalls)
        .Field("AllCars", &MainGame::AllCars)
        .Field("AllBallsRotation", &MainGame::AllBallsRotation)
        .Field("AllBosses", &MainGame::AllBosses)
        .Field("Helicopter", &MainGame::Helicopter)
        .Field("AllPolice", &MainGame::AllPolice)
        .Field("FX_Text", &MainGame::FX_Text)
        .Field("FX_Money", &MainGame::FX_Money)
        .Field("PanelMissionComplete", &MainGame::PanelMissionComplete)
        .Field("Icon_BossFighter", &MainGame::Icon_BossFighter)
        .Field("PanelLevel", &MainGame::PanelLevel)
        .Field("ListFX_Money", &MainGame::ListFX_Money)
        .Field("AllPointBosses", &MainGame::AllPointBosses)
        .Field("PointFX_Money", &MainGame::PointFX_Money)
        .Field("Point_BossFighter", &MainGame::Point_BossFighter)
        .Field("BrickTimer", &MainGame::BrickTimer)
        .Field("TimerGettingUpPolice", &MainGame::TimerGettingUpPolice)
        .Field("LengthFX_Money", &MainGame::LengthFX_Money)
        .Field("LevelDuration", &MainGame::LevelDuration)
        .Field("CurrentMoney", &MainGame::CurrentMoney)
        .Field("Rate", &MainGame::Rate)
        .Field("Lose", &MainGame::Lose)
        .Field("DoubleGift", &MainGame::DoubleGift)
        .Field("CountMoney", &MainGame::CountMoney)
        .Field("StartGame", &MainGame::StartGame)
        .Field("SceneGuide", &MainGame::SceneGuide)
        .Field("Win", &MainGame::Win)
        .Field("NewGift", &MainGame::NewGift)
        .Field("ShowSiren", &MainGame::ShowSiren)
        .Field("CountProgressGiftClothes", &MainGame::CountProgressGiftClothes)
        .Field("CountProgressGiftBalls", &MainGame::CountProgressGiftBalls)
        .Field("FreeCoinsIsOpen", &MainGame::FreeCoinsIsOpen)
        .Field("IsRevived", &MainGame::IsRevived)
        .Field("CountFX_Money", &MainGame::CountFX_Money)
        .Field("BossFighter", &MainGame::BossFighter)
        .Field("UnShowPanelFail", &MainGame::UnShowPanelFail)
        .Field("AS", &MainGame::AS)
        .Field("ClipWin", &MainGame::ClipWin)
        .Field("ClipLose", &MainGame::ClipLose)
        .Field("ClipWasted", &MainGame::ClipWasted)
        .Field("ClipSiren", &MainGame::ClipSiren)
        .Field("ClipMoney", &MainGame::ClipMoney)
        .Field("ClipUI", &MainGame::ClipUI)
        .Field("ClipLoading", &MainGame::ClipLoading)
        .Field("ClipErrorDeep", &MainGame::ClipErrorDeep)
        .Field("Level", &MainGame::Level)
        .Field("Money", &MainGame::Money)
        .Field("ProgressCastle", &MainGame::ProgressCastle)
        .Field("LogoMoney", &MainGame::LogoMoney)
        .Field("Pin_Null", &MainGame::Pin_Null)
        .Field("Button_BossFight", &MainGame::Button_BossFight)
        .Field("PoliceTypes", &MainGame::PoliceTypes)
        .Field("PanelTest", &MainGame::PanelTest)
        .Op("YouWin", &MainGame::YouWin)
        .Op("YouLose", &MainGame::YouLose)
        .Op("EnabledSiren", &MainGame::EnabledSiren)
        .Op("DisabledSiren", &MainGame::DisabledSiren)
        .Op("PlayGame", &MainGame::PlayGame)
        .Op("PlayGame_ChooseEquipment", &MainGame::PlayGame_ChooseEquipment)
        .Op("ManageBossFight", &MainGame::ManageBossFight)
        .Op("ManageMoney", &MainGame::ManageMoney)
        .Op("ManageFX_Money", &MainGame::ManageFX_Money)
        .Op("ManageCountFX_Money", &MainGame::ManageCountFX_Money)
        .Op("ManageProgressGiftClothes", &MainGame::ManageProgressGiftClothes)
        .Op("ManageProgressGiftBalls", &MainGame::ManageProgressGiftBalls)
        .Op("ManageMainGiftClothes", &MainGame::ManageMainGiftClothes)
        .Op("ManageMainGiftBalls", &MainGame::ManageMainGiftBalls)
        .Op("ManagePanelDailyMission", &MainGame::ManagePanelDailyMission)
        .Op("Haptic", &MainGame::Haptic)
        .Op("NextLevel", &MainGame::NextLevel)
        .Op("Restart", &MainGame::Restart)
        .Op("Continue", &MainGame::Continue)
        .Op("NoThanks", &MainGame::NoThanks)
        .Op("Pause", &MainGame::Pause)
        .Op("Play", &MainGame::Play)
        .Op("Store", &MainGame::Store)
        .Op("Setting", &MainGame::Setting)
        .Op("Daily", &MainGame::Daily)
        .Op("Mission", &MainGame::Mission)
        .Op("ButtonPanelTest", &MainGame::ButtonPanelTest)
        .Op("FreeCoins", &MainGame::FreeCoins)
        .Op("ButtonDaily", &MainGame::ButtonDaily)
        .Op("ExitSwitchDaily", &MainGame::ExitSwitchDaily)
        .Op("DeleteKeyEquipment", &MainGame::DeleteKeyEquipment)
        .Op("ManageWayPoint", &MainGame::ManageWayPoint);
}

}  // namespace level
