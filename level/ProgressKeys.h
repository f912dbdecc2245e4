#pragma once
// Every name under which the game remembers something between runs. Values live in the
// preferences store (engine::Prefs()) as 32-bit integers, except the two gift-bar fill
// targets, which are floats; an absent key reads 0. Names are stored byte for byte exactly
// as written here, spaces, Chinese words and the "Firt" spelling included: players' stores
// depend on them, so never "correct" one.
#include <string>
#include <string_view>

namespace keys {

// ---- progress and level flow ----
inline constexpr std::string_view FirstLoading = "FirstLoading";          ///< 1 once the tutorial is won
inline constexpr std::string_view World = "World";                        ///< N of the next "World N" scene, 1..7
inline constexpr std::string_view Level = "Level";                        ///< live layout in the world scene, 0..5
inline constexpr std::string_view ProgressLevel = "ProgressLevel";        ///< player-facing level number, from 1
inline constexpr std::string_view LengthDataPolice = "LengthDataPolice";  ///< index into the per-level tables
inline constexpr std::string_view BossFight = "BossFight";                ///< 0..5; 5 announces a boss level
inline constexpr std::string_view ProgressCastle = "ProgressCastle";      ///< world progress bar step, 0..5
inline constexpr std::string_view New = "New";                            ///< "new" badges shown above 4
inline constexpr std::string_view LevelReached = "LevelReached";          ///< level-reached event sent for this level
inline constexpr std::string_view LaunchGameFirstTime = "LaunchGameFirstTime";
inline constexpr std::string_view SessionNumber = "SessionNumber";        ///< launches so far
inline constexpr std::string_view ButtonCoins = "Button Coins";           ///< 0..5; 3 shows the bonus-coins offer
inline constexpr std::string_view BonusShop = "BonusShop";                ///< wins since the bonus shop was offered

// ---- coins, audio, haptics ----
inline constexpr std::string_view Money = "Money";
inline constexpr std::string_view Sound = "Sound";      ///< 1 on, 0 off
inline constexpr std::string_view Vibrate = "Vibrate";  ///< 1 on, 0 off

// ---- equipped and owned items ----
inline constexpr std::string_view Clothes = "Clothes";
inline constexpr std::string_view Balls = "Balls";
inline constexpr std::string_view Cars = "Cars";
inline constexpr std::string_view CollectNumberOfClothes = "CollectNumberOfClothes";
inline constexpr std::string_view CollectNumberOfBalls = "CollectNumberOfBalls";
inline constexpr std::string_view CollectNumberOfCars = "CollectNumberOfCars";
inline constexpr std::string_view SizeBall = "Size_Ball";  ///< ball enlargement in percent (debug panel)

/// The three families named at run time: a prefix joined to a scene object's name with nothing between.
enum class ItemKind { Clothes, Balls, Cars };
inline std::string AllItem(ItemKind k, std::string_view item) {
    static constexpr std::string_view p[] = {"AllItemClothes", "AllItemBalls", "AllItemCars"};
    return std::string(p[int(k)]) + std::string(item);
}
inline std::string AllProgress(ItemKind k, std::string_view slot) {
    static constexpr std::string_view p[] = {"AllProgressClothes", "AllProgressBalls", "AllProgressCars"};
    return std::string(p[int(k)]) + std::string(slot);
}
inline std::string AllPurchase(ItemKind k, std::string_view tag) {
    static constexpr std::string_view p[] = {"AllPurchaseClothes", "AllPurchaseBalls", "AllPurchaseCars"};
    return std::string(p[int(k)]) + std::string(tag);
}

// ---- power-ups chosen for the next level (all seven are cleared together) ----
inline constexpr std::string_view PowerTwoBalls = "两个球";
inline constexpr std::string_view PowerLongRope = "长绳子";
inline constexpr std::string_view PowerTornado = "龙卷风";
inline constexpr std::string_view PowerCyclops = "独眼巨人";
inline constexpr std::string_view PowerSpeedUp = "加速";
inline constexpr std::string_view PowerHide = "藏起来";
inline constexpr std::string_view PowerShuriken = "暗器";
inline constexpr std::string_view AllPowers[] = {PowerTwoBalls, PowerLongRope, PowerTornado, PowerCyclops,
                                                 PowerSpeedUp, PowerHide, PowerShuriken};

// ---- equipment cards and bonus shop ----
inline constexpr std::string_view ChooseEquipment = "ChooseEquipment";
inline constexpr std::string_view ChooseEquipmentIsOpen = "ChooseEquipment_IsOpen";
inline constexpr std::string_view ChooseEquipmentClosed = "ChooseEquipment_Closed";
inline constexpr std::string_view LengthChooseEquipment01 = "Length_ChooseEquipment_01";
inline constexpr std::string_view LengthChooseEquipment03 = "Length_ChooseEquipment_03";
inline constexpr std::string_view LengthPower01 = "LengthPower_01";
inline constexpr std::string_view LengthPower03 = "LengthPower_03";
inline constexpr std::string_view FirstTimeBonusShop = "FirstTime_BonusShop";  ///< tested for presence
inline constexpr std::string_view LengthPriceBonusShop = "LengthPriceBonusShop";
inline constexpr std::string_view LengthPriceBonusCard01 = "LengthPriceBonusCard_01";
inline constexpr std::string_view LengthPriceBonusCard02 = "LengthPriceBonusCard_02";
inline constexpr std::string_view LengthBonusCard = "LengthBonusCard";
inline constexpr std::string_view UnlockedLengthBonusPower01 = "UnlockedLengthBonusPower_01";
inline constexpr std::string_view UnlockedLengthBonusPower02 = "UnlockedLengthBonusPower_02";

// ---- gift progress and gift boxes ----
inline constexpr std::string_view ProgressGiftClothes = "ProgressGiftClothes";      ///< 0..3
inline constexpr std::string_view ProgressGiftBalls = "ProgressGiftBalls";          ///< 0..4
inline constexpr std::string_view PercentageGiftClothes = "PercentageGiftClothes";  ///< float
inline constexpr std::string_view PercentageGiftBalls = "PercentageGiftBalls";      ///< float
inline constexpr std::string_view CloseGiftClothes = "CloseGiftClothes";
inline constexpr std::string_view CloseGiftBalls = "CloseGiftBalls";
inline constexpr std::string_view LengthGiftCars = "LengthGiftCars";

// ---- daily missions ----
inline constexpr std::string_view LengthOfMissions = "LengthOfMissions";
inline constexpr std::string_view LengthMissionPanel01 = "Length_MissionPanel01";
inline constexpr std::string_view LengthMissionPanel02 = "Length_MissionPanel02";
inline constexpr std::string_view LengthMissionPanel03 = "Length_MissionPanel03";
inline constexpr std::string_view LengthPanelGift = "Length_PanelGift";
inline constexpr std::string_view LengthGiftMission = "Length_GiftMission";
inline constexpr std::string_view MissionCompleteShort = "Mission_Complete_Short";
inline constexpr std::string_view MissionCompleteMedium = "Mission_Complete_Medium";
inline constexpr std::string_view MissionCompleteLong = "Mission_Complete_Long";
inline constexpr std::string_view MissionCompleteGift = "Mission_Complete_Gift";
inline constexpr std::string_view MissionClosedProgress01 = "Mission_ClosedProgress01";
inline constexpr std::string_view MissionClosedProgress02 = "Mission_ClosedProgress02";
inline constexpr std::string_view MissionClosedProgress03 = "Mission_ClosedProgress03";
inline constexpr std::string_view MissionPanel01Close = "Mission_Panel01Close";
inline constexpr std::string_view MissionPanel02Close = "Mission_Panel02Close";
inline constexpr std::string_view MissionPanel03Close = "Mission_Panel03Close";
inline constexpr std::string_view MissionGiftClose = "Mission_GiftClose";
inline constexpr std::string_view MissionDelete = "MissionDelete";
inline constexpr std::string_view ShowDailyMission = "Show_DailyMission";

// ---- daily reward and wall clock ----
inline constexpr std::string_view SaveDataDate = "SaveDataDate";  ///< tested for presence
inline constexpr std::string_view SaveDataTime = "SaveDataTime";  ///< tested for presence
inline constexpr std::string_view SaveDataHour = "SaveDataHour";  ///< tested for presence
inline constexpr std::string_view FirstTimer = "FirstTimer";
inline constexpr std::string_view NewDailyReward = "NewDailyReward";
inline constexpr std::string_view ShowDailyReward = "Show_DailyReward";
inline constexpr std::string_view FirtLaunchDailyReward = "FirtLaunch_DailyReward";  ///< tested for presence
inline constexpr std::string_view SaveFirstLaunchMinuteDailyReward = "SaveFirstLaunchMinute_DailyReward";
inline constexpr std::string_view LengthDay = "Length_Day";
inline constexpr std::string_view RewardToday = "Reward_Today";
inline constexpr std::string_view DayClosed = "DayClosed";
inline constexpr std::string_view DayClaimed = "DayClaimed";
inline constexpr std::string_view LengthGiftDailyReward = "Length_GiftDailyReward";

// ---- review, ads, analytics ----
inline constexpr std::string_view ShowReview = "ShowReview";
inline constexpr std::string_view CloseReview = "CloseReview";
inline constexpr std::string_view FirstTakenRewardedEver = "First Taken Rewarded Ever";
inline constexpr std::string_view FirstTakenRewardedSession = "First Taken Rewarded Session";
inline constexpr std::string_view GAYear = "GAYear";
inline constexpr std::string_view GAMonth = "GAMonth";
inline constexpr std::string_view GADay = "GADay";
inline constexpr std::string_view GAHour = "GAHour";
inline constexpr std::string_view GAMinute = "GAMinute";

}  // namespace keys
