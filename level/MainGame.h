#pragma once
// The controller of one level scene (the tutorial or a world scene): it picks the live
// layout and spawns the level's bosses before anything else starts, greets the player, starts
// play on the first stick input, runs victory, defeat and the revive offer, moves on to the
// next level or restarts, runs the sirens, counts the level's duration, keeps the coin
// counter rolling and is the one entry point for haptic feedback.
//
// It sits on the scene object tagged "MainGame"; content/project.json runs its set-up first.
// Fields keep the names the scenes and the other classes use (several French or mixed).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/ClipRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/ui/SpriteRef.h"

namespace engine {
class AudioSource;
}
namespace engine::ui {
class Text;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace level {

class MainGame final : public engine::Component {
public:
    /// The boss kind of a level; v ≥ 1 spawns AllBosses[v − 1] (the officer kind v − 1).
    enum class Type : std::int32_t { Nothing, Normal, Boss_Dive, Boss_Swat, Boss_Ghost, Boss_Helicopter, Boss_Trawl, Boss_Summons };

    // ---- scene: screens and templates ----
    engine::ObjectRef LevelComplete;
    engine::ObjectRef LevelFailed;
    engine::ObjectRef PanelContinue;
    engine::ObjectRef PanelPause;
    engine::ObjectRef PanelMainMenu;
    engine::TemplateRef PanelGift;
    engine::ObjectRef PanelChooseEquipment;
    engine::ObjectRef PoliceSirenLights;
    engine::ObjectRef PanelBonusShop;
    engine::ObjectRef PanelDailyReward;
    engine::ObjectRef PanelDailyMission;
    engine::ObjectRef PanelSetting;
    engine::ObjectRef PanelRate;
    std::vector<engine::ObjectRef> Panel_Button_Daily;
    std::vector<engine::ObjectRef> Panel_Switch_Daily;
    engine::ObjectRef ButtonShop;
    engine::ObjectRef GiftClothes;
    engine::ObjectRef GiftBalls;
    engine::ObjectRef Character;  ///< the player; the loadout replaces it with the spawned outfit
    engine::ObjectRef PanelShop;
    engine::TemplateRef ChainTemplate;
    engine::TemplateRef RopeTemplate;
    /// [0] next level, [1] bonus coins by video, [2] shown with every button set, [3] with [1].
    std::vector<engine::ObjectRef> AllButtonLevelComplete;
    /// The four station icons along the world progress bar, each with an Animator.
    std::vector<engine::ObjectRef> AllIconStation;
    std::vector<engine::ObjectRef> New;  ///< shown from the fifth level on
    std::vector<engine::TemplateRef> AllCharacters;
    std::vector<engine::TemplateRef> AllBalls;
    std::vector<engine::TemplateRef> AllCars;
    std::vector<engine::TemplateRef> AllBallsRotation;
    std::vector<engine::TemplateRef> AllBosses;  ///< by officer kind (Type − 1)
    engine::TemplateRef Helicopter;
    std::vector<engine::ObjectRef> AllPolice;  ///< state: every object tagged "Police"
    engine::TemplateRef FX_Text;
    engine::TemplateRef FX_Money;
    engine::ObjectRef PanelMissionComplete;
    engine::ObjectRef Icon_BossFighter;
    engine::ObjectRef PanelLevel;                 ///< state: the "Manage Level" object
    std::vector<engine::ObjectRef> ListFX_Money;  ///< state: coins of the current burst, spawn order
    engine::ObjectRef AllPointBosses;             ///< state: its children are the boss spawn points
    engine::Ref<engine::ui::RectTransform> PointFX_Money;
    engine::Ref<engine::ui::RectTransform> Point_BossFighter;
    int BrickTimer = 0;                     ///< seconds; read by the breakable walls
    std::vector<int> TimerGettingUpPolice;  ///< seconds an officer stays down, 6..25, by "LengthDataPolice"
    int LengthFX_Money = 0;                 ///< coins of the burst released so far
    int LevelDuration = 0;                  ///< whole seconds of play
    float CurrentMoney = 0;                 ///< what the coin counter shows
    float Rate = 0;                         ///< fixed-step time of the next duration tick, seconds
    bool Lose = false;
    bool DoubleGift = false;
    bool CountMoney = false;
    bool StartGame = false;
    bool SceneGuide = false;  ///< scene: true only in the tutorial
    bool Win = false;
    bool NewGift = false;
    bool ShowSiren = false;
    bool CountProgressGiftClothes = false;
    bool CountProgressGiftBalls = false;
    bool FreeCoinsIsOpen = false;
    bool IsRevived = false;
    bool CountFX_Money = false;
    bool BossFighter = false;
    bool UnShowPanelFail = false;
    engine::Ref<engine::AudioSource> AS;
    engine::ClipRef ClipWin, ClipLose, ClipWasted, ClipSiren, ClipMoney, ClipUI, ClipLoading, ClipErrorDeep;
    engine::Ref<engine::ui::Text> Level;  ///< "关卡 N"
    engine::Ref<engine::ui::Text> Money;  ///< the coin counter
    engine::Ref<engine::ui::Image> ProgressCastle;
    engine::Ref<engine::ui::RectTransform> LogoMoney;
    engine::ui::SpriteRef Pin_Null;
    engine::ui::SpriteRef Button_BossFight;
    std::vector<Type> PoliceTypes;  ///< boss kind by "LengthDataPolice"
    engine::ObjectRef PanelTest;

    // ---- constants of the flow ----
    static constexpr float kVictoryDelay = 2;    ///< seconds from YouWin to the level-complete screen
    static constexpr float kDefeatDelay = 3;     ///< seconds from YouLose to the offer or the failed screen
    static constexpr float kOfferTimeout = 10;   ///< seconds the continue offer waits
    static constexpr float kBossIconSpeed = 400; ///< canvas units per second, position and size
    static constexpr int kBonusShopEvery = 6;    ///< victories between bonus shop offers

    /// The "a" key pauses and resumes time when set: a development aid, off unless the app
    /// runs with --dev, because the same key steers the player left.
    static inline bool DevShortcuts = false;

    // ---- hooks ----
    void SetUp() override;
    void Start() override;
    void Update() override;

    // ---- called by other parts of the game ----
    void YouWin();
    void YouLose();
    void EnabledSiren();
    void DisabledSiren();
    void PlayGame();
    void PlayGame_ChooseEquipment();
    void ManageBossFight();
    void Haptic(std::string kind);

    // ---- coin counter and burst ----
    void ManageMoney(bool Counter);
    void ManageFX_Money();
    void ManageCountFX_Money();

    // ---- screen buttons ----
    void NextLevel();
    void Restart();
    void Continue();
    void NoThanks();
    void Pause();
    void Play();
    void Store();
    void Setting();
    void Daily();
    void Mission();
    void ButtonPanelTest();

    // ---- level-end rewards and gift progress: filled in by the economy work ----
    void ManageProgressGiftClothes();
    void ManageProgressGiftBalls();
    void ManageMainGiftClothes();
    void ManageMainGiftBalls();
    void ManagePanelDailyMission();
    void ManagePercentageGiftClothes();
    void ManagePercentageGiftBalls();
    void FreeCoins();
    void ButtonDaily(int Length);
    void ExitSwitchDaily();

    /// Clears the seven power-up keys (an equipment cycle ends).
    void DeleteKeyEquipment();

    // ---- the loadout, built by SetUp (level/MainGameLoadout.cpp) ----
    /// Outfit, vehicle, then the first weapon power whose key is 1 ("两个球", "长绳子",
    /// "龙卷风", "独眼巨人"; else the chain), then the first extra power ("加速", "藏起来",
    /// "暗器"; else none).
    void BuildLoadout();
    void ManageCharacters();
    void ManageCars();
    void ManageTwoBalls();
    void ManageLongRope();
    void ManageTornado();
    void ManageCyclops();
    void ManageNormalChain();
    void ManageSpeedUP();
    void ManageHideUP();
    void ManageModeShuriken();
    /// moveSpeed given by the speed-up, long-rope and tornado powers (600 → 12 m/s at full stick).
    static constexpr float kPowerMoveSpeed = 600;

    /// The level's boss kind: PoliceTypes at "LengthDataPolice" (Nothing past the table).
    Type LevelType() const;

    static void Describe(engine::TypeInfo<MainGame>& t);

private:
    void ChooseLayout();
    void SpawnBosses();
    void ChooseGreeting();
    void InitialisePolice();
    void WatchSirens(bool& stop);
    void MoveBossIcon();
    void ReviveIfRewarded();
    void ReportFail();
    void ShowFailed();
    void PlayClip(const engine::ClipRef& clip);
    bool AnyRewardedVideo() const;
    bool AnyInterstitial() const;
    /// The prison indicators' arrows (PlayGame_ChooseEquipment runs it 1 s later).
    void ManageWayPoint();
    /// The camera rig's defeat effect.
    void CameraWasted();

    engine::Sequence VictorySequence();
    engine::Sequence DefeatSequence(bool offerRevive);
    engine::Sequence OfferTimeout();
    engine::Sequence AddNewLengthFX_Money(float Timer);
};

}  // namespace level
