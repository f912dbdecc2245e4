// The game's own templates acting together: the disguise hides the player from a chasing
// officer (who turns confused), an officer's catch zaps and his knock-down cries out, the
// player boards the bus after the last prisoner is freed and the bus leaves with its engine
// sound, and every animator parameter and state the code sets exists in the controllers the
// templates name.
#include <map>
#include <set>

#include "engine/core/ByName.h"
#include "engine/render/Animator.h"
#include "engine/render/AnimatorController.h"
#include "engine/render/CharacterLook.h"
#include "opponents/Door.h"
#include "opponents/Police.h"
#include "opponents/Vehicle.h"
#include "player/Character.h"
#include "player/PlayerController.h"
#include "player/PropBreaking.h"
#include "tests/player/ActorsFixture.h"

namespace actors_test {
namespace {

using engine::Vec3;

class Actors : public ActorsFixture {
public:
    player::Character& hero() { return *Get<player::Character>("Player"); }
    opponents::Police& officer() { return *Get<opponents::Police>("Officer"); }
    /// What the level controller does when play begins: the officer patrols.
    void BeginPlay() {
        Step();
        opponents::Police& p = officer();
        p.Character = At("Player");
        p.RandomPoint();
        p.StopSearch = false;
    }
    int ShownOutfits() {
        int n = 0;
        for (const engine::ObjectRef& o : hero().ClothPolice) n += o && o->activeSelf();
        return n;
    }
    int Puffs() {
        int n = 0;
        for (const engine::ObjectRef& o : At("Player")->transform().children()) n += o && o->name == "Toon Smoke";
        return n;
    }
};

// ---- the disguise -----------------------------------------------------------------------------

TEST_F(Actors, LiftingTheFingerInDisguiseConfusesTheChasingOfficerTouchingRevealsHim) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(0, 0, 4), V(0, 180, 0))});
    hero().ModePolice = true;
    BeginPlay();
    ASSERT_EQ(hero().ClothPolice.size(), 7u) << "one outfit per officer kind";
    Key("Right", true);
    Step(2);
    officer().ChaseCharacter();
    Step(2);
    Heard();
    Key("Right", false);
    Step();
    EXPECT_TRUE(hero().InvisibleFromPolice);
    EXPECT_FALSE(hero().ClothCharacter->activeSelf());
    EXPECT_TRUE(hero().ClothPolice[0]->activeSelf()) << "the normal officer's outfit";
    EXPECT_EQ(ShownOutfits(), 1);
    EXPECT_EQ(Puffs(), 7) << "a puff for every outfit hidden at the moment the finger lifts";
    EXPECT_EQ(Count(Heard(), "disguise_on"), 1) << "an officer was chasing";
    Step(5);
    EXPECT_TRUE(officer().Confused);
    EXPECT_TRUE(At("Officer/Exclamation Mark")->activeSelf());
    EXPECT_EQ(StubLevel::youLose, 0);

    // Touching the screen takes the outfit off and shows him again.
    Key("Left", true);
    Step();
    EXPECT_FALSE(hero().InvisibleFromPolice);
    EXPECT_TRUE(hero().ClothCharacter->activeSelf());
    EXPECT_EQ(ShownOutfits(), 0);
    // Still chasing, the confused officer catches him as he walks into reach; his confusion
    // ends with the catch.
    At("Player")->transform().SetPosition(PositionOf("Officer") + Vec3{0, 0, -1});
    for (int i = 0; i < 5 && !hero().Wasted; ++i) Step();
    EXPECT_TRUE(hero().Wasted);
    EXPECT_FALSE(officer().Confused);
    EXPECT_FALSE(At("Officer/Exclamation Mark")->activeSelf());
}

TEST_F(Actors, PuttingTheDisguiseOnWithNobodyChasingIsSilent) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(8, 0, 8))});
    hero().ModePolice = true;
    BeginPlay();
    Key("Up", true);
    Step(2);
    Key("Up", false);
    Step();
    EXPECT_TRUE(hero().InvisibleFromPolice);
    EXPECT_EQ(Count(Heard(), "disguise_on"), 0);
}

// The officer's suspicion sphere senses the player's layer only: the ground he stands on
// and a wall beside him leave him calm; the player stepping within 3 m behind him (out of
// his field of view) makes him suspicious.
TEST_F(Actors, AnOfficerSensesThePlayerCloseBehindHimButNotTheGroundOrAWall) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(0, 0, 6)),
          Placed("Wall", "Wall Short", V(1.5f, 0, 6), V(0, 90, 0))});
    BeginPlay();
    // Suspicion sends him walking to where the player stood (without patrol points he turns
    // back to standing at once, so the spot he was sent to is what shows it).
    const engine::Vec3 unset{99, 99, 99};
    officer().CurrentSuspicionPoint = unset;
    Step(30);
    EXPECT_EQ(officer().CurrentSuspicionPoint, unset) << "the ground and the wall are not the player";
    At("Player")->transform().SetPosition({0, 0, 4});
    Step(5);
    EXPECT_LT(engine::Distance(officer().CurrentSuspicionPoint, {0, 0, 4}), 0.01f);
}

// A knocked-down officer is a loose body: flung by a hard blow he must come to rest in the
// yard, not slide on out of the level (where no navigation reaches him when he gets up).
TEST_F(Actors, AnOfficerFlungByABlowComesToRestWithinAFewMetres) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(0, 0, 4))});
    BeginPlay();
    officer().Death(nullptr);
    Step();
    auto* body = At("Officer")->GetComponent<engine::Rigidbody>();
    ASSERT_FALSE(body->isKinematic);
    body->SetVelocity({20, 2, 0});  // about what the ball on a tight circle gives him
    Step(180);
    const engine::Vec3 at = At("Officer")->transform().position();
    EXPECT_LT(std::abs(at.x), 10.0f) << "slid " << at.x << " m";
    EXPECT_LT(body->velocity().length(), 0.5f);
}

struct OutfitCase {
    const char* name;
    std::vector<int> policeTypes;  ///< the level controller's officer kind by level
    int level;                     ///< "LengthDataPolice"
    int outfit;                    ///< the entry of ClothPolice worn
};

class DisguiseOutfit : public Actors, public ::testing::WithParamInterface<OutfitCase> {};

TEST_P(DisguiseOutfit, TheOutfitWornIsTheLevelsOfficerKind) {
    const OutfitCase& c = GetParam();
    engine::Prefs().SetInt("LengthDataPolice", c.level);
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2))});
    Get<StubLevel>("Level")->PoliceTypes = c.policeTypes;
    hero().ModePolice = true;
    Step();
    EXPECT_EQ(hero().PoliceClothIndex(), c.outfit);
    Key("Up", true);
    Step(2);
    Key("Up", false);
    Step();
    ASSERT_EQ(ShownOutfits(), 1);
    EXPECT_TRUE(hero().ClothPolice[std::size_t(c.outfit)]->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DisguiseOutfit,
                         ::testing::Values(OutfitCase{"Nothing", {0}, 0, 0}, OutfitCase{"Normal", {1}, 0, 0},
                                           OutfitCase{"Swat", {1, 3}, 1, 2}, OutfitCase{"Summons", {7}, 0, 6},
                                           OutfitCase{"PastTheTable", {1, 3}, 9, 0}, OutfitCase{"NoTable", {}, 0, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- coins ------------------------------------------------------------------------------------

TEST_F(Actors, CoinsWithinFourMetresFlyToThePlayerEvenBeforePlayOtherThingsStay) {
    auto coin = [](const char* name, json at) {
        return json{{"name", name}, {"tag", "Money"}, {"position", at},
                    {"components", {{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 0.3}}}}};
    };
    json crate = {{"name", "Crate"}, {"position", V(0, 0.5f, 1)},
                  {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(0.5f, 0.5f, 0.5f)}}}}};
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), coin("Near", V(3, 0.5f, -2)),
          coin("Far", V(-6, 0.5f, -2)), crate});
    Get<StubLevel>("Level")->StartGame = false;
    engine::Prefs().SetInt("Money", 0);
    Step(10);  // 0.2 s at 20 m/s: the near coin has reached him
    EXPECT_EQ(At("Near"), nullptr) << "picked up";
    EXPECT_EQ(engine::Prefs().GetInt("Money"), 1);
    EXPECT_NEAR(PositionOf("Far").x, -6, 1e-4f);
    EXPECT_NEAR(PositionOf("Crate").z, 1, 1e-4f) << "not a coin: it stays";
}

// ---- the shuriken power -----------------------------------------------------------------------

struct ShurikenCase {
    const char* name;
    int type;        ///< TypeOfAttack: 0 plain, 1 penetrating, anything else throws nothing
    int thrown;      ///< projectiles in the first step of play
    bool penetrate;
};

class ShurikenPower : public Actors, public ::testing::WithParamInterface<ShurikenCase> {};

TEST_P(ShurikenPower, OneProjectileForEveryChasingOfficerInRangeWithoutOne) {
    const ShurikenCase& c = GetParam();
    Template("Shuriken", {{"name", "Shuriken"}, {"tag", "Projectile"}, {"components", {{{"type", "Ricochet"}}}}});
    // Two chasers in range, one already targeted, one patrolling, one chaser out of range.
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("A", "Police", V(3, 0, 0)),
          Placed("B", "Police", V(-3, 0, 0)), Placed("Marked", "Police", V(0, 0, 3)), Placed("Calm", "Police", V(2, 0, -4)),
          Placed("Far", "Police", V(0, 0, 12))});
    player::Character& h = hero();
    h.ModeAttackPolice = true;
    h.TypeOfAttack = c.type;
    h.Ricochet = engine::TemplateRef{"Shuriken"};
    for (const char* n : {"A", "B", "Marked", "Far"}) Get<opponents::Police>(n)->Chase = true;
    Get<opponents::Police>("Marked")->Determining = true;
    Heard();
    Step();
    const auto shots = world->FindAllWithTag("Projectile");
    ASSERT_EQ(int(shots.size()), c.thrown);
    EXPECT_EQ(Count(Heard(), "shuriken_throw"), c.thrown);
    std::set<std::string> targets;
    for (engine::GameObject* s : shots) {
        auto* r = s->GetComponent<StubRicochet>();
        ASSERT_TRUE(r->Target);
        targets.insert(r->Target->gameObject().name);
        EXPECT_EQ(r->Penetrate, c.penetrate);
    }
    if (c.thrown) {
        EXPECT_EQ(targets, (std::set<std::string>{"A", "B"}));
        EXPECT_TRUE(Get<opponents::Police>("A")->Determining);
    }
    Step();
    EXPECT_EQ(int(world->FindAllWithTag("Projectile").size()), c.thrown) << "no second shuriken at a marked officer";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShurikenPower,
                         ::testing::Values(ShurikenCase{"Plain", 0, 2, false}, ShurikenCase{"Penetrating", 1, 2, true},
                                           ShurikenCase{"Other", 2, 0, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- catching and knocking down ---------------------------------------------------------------

TEST_F(Actors, ACatchZapsFromTheBatonThenTheElectrocutionFlashesAndEndsPlain) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(0, 0, -1), V(0, 180, 0))});
    BeginPlay();
    officer().ChaseCharacter();
    Heard();
    Step(3);
    EXPECT_TRUE(hero().Wasted);
    EXPECT_EQ(StubLevel::youLose, 1);
    EXPECT_TRUE(At("Officer/Baton")->activeSelf()) << "the baton is out while he strikes";
    Step(20);  // 0.4 s: the zap comes 0.3 s after the strike
    EXPECT_EQ(Count(Heard(), "baton_zap"), 1);
    auto* look = hero().ClothCharacter->GetComponent<engine::CharacterLook>();
    ASSERT_NE(look, nullptr);
    auto* anim = hero().ClothCharacter->GetComponent<engine::Animator>();
    for (int i = 0; i < 30 && !anim->GetBool("Wasted"); ++i) Step();  // 0.5 s after the catch: electrocuted
    EXPECT_TRUE(anim->GetBool("Wasted"));
    EXPECT_GT(look->overlayColor.a, 0.1f) << "the first flash colour";
    // The template's gradient repeats its colours; the flash still ends, on its last key.
    Step(60);
    EXPECT_EQ(look->overlayColor, hero().Color_Electricity.back());
    hero().Revived();
    EXPECT_EQ(look->overlayColor.a, 0.0f) << "his own colours again";
}

TEST_F(Actors, AKnockedDownOfficerCriesOutOnce) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Officer", "Police", V(0, 0, 5))});
    BeginPlay();
    Heard();
    officer().Death(engine::Ref<engine::Transform>(&At("Player")->transform()));
    Step();
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(Count(heard, "hurt_grunt") + Count(heard, "hurt_oof"), 1);
    EXPECT_TRUE(At("Officer/FX Star Stunned")->activeSelf());
}

// ---- the gate ---------------------------------------------------------------------------------

TEST_F(Actors, TheGateOpensForAPrisonerAndBurstsOffItsPostsUnderTheBall) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -8)), Placed("Gate", "Door", V(0, 0, 0)),
          Placed("Other Gate", "Door", V(6, 0, 0)), Placed("Runner", "Prisoner", V(0, 0, 4)), Placed("Ball", "Ball", V(6, 0.5f, -2))});
    Step(2);
    Heard();
    // A held prisoner's kinematic body walked into the gate's trigger opens it.
    At("Runner")->transform().SetPosition({0, 0, 1});
    Step(2);
    EXPECT_TRUE(Get<opponents::Door>("Gate")->Open);
    EXPECT_EQ(Count(Heard(), "door_open"), 1);
    EXPECT_TRUE(Get<engine::Animator>("Gate/Hinge")->enabled()) << "the leaf swings on its hinge";
    // The ball flung at the other gate knocks it loose on the first touch.
    ASSERT_EQ(At("Other Gate")->tag, "Door");
    ASSERT_TRUE(Get<engine::Rigidbody>("Other Gate")->isKinematic) << "held on its posts while closed";
    Get<engine::Rigidbody>("Ball")->SetVelocity({0, 0, 8});
    for (int i = 0; i < 30 && At("Other Gate")->tag == "Door"; ++i) Step();
    EXPECT_EQ(At("Other Gate")->tag, "Untagged");
    EXPECT_FALSE(Get<engine::Rigidbody>("Other Gate")->isKinematic);
}

// ---- the escape -------------------------------------------------------------------------------

TEST_F(Actors, EveryCheerOfAnOpenedPrisonCanBeHeard) {
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2))});
    Step();
    ASSERT_EQ(hero().ClipEscape.size(), 2u);
    for (int i = 0; i < 40; ++i) hero().SoundEscape();
    Step();
    const std::vector<std::string> heard = Heard();
    EXPECT_GT(Count(heard, "cheer_crowd"), 0);
    EXPECT_GT(Count(heard, "cheer_yeah"), 0) << "the last clip of the list too";
}


TEST_F(Actors, AfterTheLastPrisonerThePlayerBoardsTheBusWhichLeavesOnceWithItsSounds) {
    // A store the boot never wrote to: sound counts as on.
    engine::Prefs().DeleteKey("Sound");
    Open({Level(), Camera(), Ground(), Placed("Player", "Player", V(0, 0, -2)), Placed("Cell", "Prison", V(0, 0, 6)),
          Placed("Bus", "Escape Bus", V(0, 0, -7), V(0, -90, 0)),
          {{"name", "Point Vehicle Escape"}, {"position", V(-40, 0, -7)}}});
    Step();
    auto* car = Get<opponents::Vehicle>("Bus");
    ASSERT_NE(car, nullptr);
    player::Character& hero = this->hero();
    player::ShatterWall(*At("Cell/Left"), {-3, 1, 6}, 1, "");
    Step();
    EXPECT_TRUE(hero.Win) << "the last prisoner freed starts his run at once";
    EXPECT_TRUE(hero.RunningToVehicle);
    ASSERT_EQ(hero.PolySurface.size(), 2u);
    for (const engine::ObjectRef& shackle : hero.PolySurface) {
        ASSERT_TRUE(shackle);
        EXPECT_EQ(shackle->transform().parent(), nullptr) << "the shackles fly off";
        EXPECT_NE(shackle->GetComponent<engine::Rigidbody>(), nullptr);
    }
    Heard();
    for (int i = 0; i < 1000 && car->LengthOfPrisonnier < 3; ++i) Step();
    EXPECT_EQ(car->LengthOfPrisonnier, 3) << "two prisoners and the player";
    EXPECT_EQ(hero.transform().parent(), &At("Bus")->transform()) << "he rides in the bus";
    EXPECT_FALSE(hero.GoToSitting);
    EXPECT_TRUE(hero.ClothCharacter->GetComponent<engine::Animator>()->GetBool("Sitting"));
    auto* rig = Get<StubCamera>("Main Camera");
    EXPECT_TRUE(rig->UnFollowCharacter);
    EXPECT_TRUE(rig->FollowVehicle);
    EXPECT_EQ(StubLevel::youWin, 1);
    const std::vector<std::string> heard = Heard();
    EXPECT_EQ(Count(heard, "car_leave"), 1);
    EXPECT_EQ(Count(heard, "cheer_crowd"), 1);
    EXPECT_TRUE(Get<engine::Animator>("Bus/Stairs")->enabled()) << "the stairs fold away";
    const Vec3 start = PositionOf("Bus");
    Step(10);
    EXPECT_LT(PositionOf("Bus").x, start.x - 1) << "off toward the escape point";
    car->GoEscape();
    EXPECT_EQ(StubLevel::youWin, 1) << "a late passenger wins nothing more";
}

// ---- the animators the code drives ------------------------------------------------------------

struct ControllerUse {
    const char* controller;
    std::vector<std::string> bools, triggers, states;
};

TEST_F(Actors, EveryAnimatorParameterAndStateTheCodeUsesExists) {
    const std::vector<ControllerUse> uses = {
        {"Character",
         {"IsRunning", "Wasted", "Sitting", "Idle Cyclops", "Wasted With Trawl"},
         {"Throw"},
         {"Idle Cyclops", "Wasted With Trawl", "Sitting", "Caught"}},
        {"Officer",
         {"Walking", "IsRunning", "Walking With RPG", "Running With RPG"},
         {"Matraque", "Confused", "RagDoll", "Getting Up", "Victory", "Summons"},
         {"Knocked Down", "Victory"}},
        {"Door Open", {}, {}, {"Open"}},
        {"Stairs Fold", {}, {}, {"Fold"}},
    };
    for (const ControllerUse& u : uses) {
        SCOPED_TRACE(u.controller);
        engine::LoadResult r;
        auto c = engine::LoadAnimatorController(dir, u.controller, r);
        ASSERT_NE(c, nullptr) << r.Format();
        auto has = [&](const std::string& name, engine::AnimatorParameterType type) {
            const int i = c->FindParameter(name);
            return i >= 0 && c->parameters[std::size_t(i)].type == type;
        };
        for (const auto& b : u.bools) EXPECT_TRUE(has(b, engine::AnimatorParameterType::Bool)) << b;
        for (const auto& t : u.triggers) EXPECT_TRUE(has(t, engine::AnimatorParameterType::Trigger)) << t;
        for (const auto& s : u.states) EXPECT_GE(c->FindState(s), 0) << s;
    }

    // Every animator on a template names a controller that loads, and the classes above get
    // the controller they are checked against.
    Open(json::array({Ground()}));
    std::map<std::string, std::string> byClass;  // class on the object or its parent → controller
    for (const std::string& name : world->templates().Names()) {
        engine::LoadResult r;
        engine::GameObject* proto = world->templates().Get(name, r);
        ASSERT_NE(proto, nullptr) << name << ": " << r.Format();
        std::vector<engine::GameObject*> todo{proto};
        while (!todo.empty()) {
            engine::GameObject* o = todo.back();
            todo.pop_back();
            for (const engine::ObjectRef& c : o->transform().children()) todo.push_back(c.get());
            auto* a = o->GetComponent<engine::Animator>();
            if (!a) continue;
            SCOPED_TRACE(name + ": " + o->name);
            engine::LoadResult lr;
            EXPECT_NE(engine::LoadAnimatorController(dir, a->controller.name, lr), nullptr) << lr.Format();
            // A character's animator sits with his look, on his object or on an outfit under it.
            if (!o->GetComponent<engine::CharacterLook>()) continue;
            const engine::GameObject* owner = o->transform().parent() ? &o->transform().parent()->gameObject() : o;
            for (const char* cls : {"Character", "Police", "Prisonnier"})
                if (engine::FindByClass(o, cls) || engine::FindByClass(owner, cls)) byClass[std::string(cls) + " " + name] = a->controller.name;
        }
    }
    EXPECT_EQ(byClass["Character Player"], "Character");
    EXPECT_EQ(byClass["Police Police"], "Officer");
    EXPECT_EQ(byClass["Prisonnier Prisoner"], "Character");
    EXPECT_EQ(Get<engine::Animator>("Ground"), nullptr);
}

}  // namespace
}  // namespace actors_test
