#include "level/MainMenu.h"

#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "level/ProgressKeys.h"
#include "level/SceneNames.h"
#include "platform/ads/AdsSubsystem.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "services/FacebookEvent.h"
#include "services/GAEvent.h"

namespace level {

namespace {
// The caption by number of dots, 0..3.
constexpr const char* kCaptions[] = {"加载中", "加载中.", "加载中..", "加载中..."};
// Launches after which the start-up report is no longer sent.
constexpr int kSessionReportLimit = 100;
}  // namespace

void MainMenu::Start() {
    Loading = true;
    LoadingText();
}

void MainMenu::LoadingText() {
    int dots = LengthLoadingText < 0 || LengthLoadingText > 3 ? 0 : LengthLoadingText;
    if (Text_Loading) Text_Loading->text = kCaptions[dots];
    LengthLoadingText = LengthLoadingText < 3 ? LengthLoadingText + 1 : 0;
    Invoke("LoadingText", kCaptionPeriod);
}

void MainMenu::Update() {
    if (!Loading) return;
    float step = kFillPerSecond * engine::Time().deltaTime;
    LengthProgress = LengthProgress + step >= 1.0f ? 1.0f : LengthProgress + step;
    if (Progress) Progress->fillAmount = LengthProgress;
    int p = int(LengthProgress * 100.0f);
    // At 99 the bar counts as full: the label goes straight to 100%, so 99% is never shown.
    if (p >= 99) {
        LengthProgress = 1;
        if (Progress) Progress->fillAmount = 1;
        if (Pourcentage) Pourcentage->text = "100%";
        Routing();
        Loading = false;
        return;
    }
    if (Pourcentage) Pourcentage->text = std::to_string(p) + "%";
}

void MainMenu::Routing() {
    auto& prefs = engine::Prefs();
    // Wakes the ads service; the answers are not needed yet.
    (void)platform::Ads().IsInterstitialReady();
    (void)platform::Ads().IsRewardedVideoAvailable();
    platform::Analytics().Initialize();

    prefs.SetInt(keys::LevelReached, 0);
    prefs.SetInt(keys::FirstTakenRewardedSession, 0);
    prefs.SetInt(keys::SessionNumber, prefs.GetInt(keys::SessionNumber) + 1);

    const int firstLoading = prefs.GetInt(keys::FirstLoading);
    if (firstLoading == 0) {
        // First launch (or the tutorial was left unfinished): the defaults, and the tutorial.
        prefs.SetInt(keys::ProgressLevel, 1);
        prefs.SetInt(keys::New, 1);
        prefs.SetInt(keys::Sound, 1);
        prefs.SetInt(keys::Vibrate, 1);
        prefs.SetInt(keys::World, 1);
        engine::TheWorld().LoadScene(std::string(kTutorialScene));
        prefs.SetInt(keys::LengthChooseEquipment01, 1);
        prefs.SetInt(keys::LengthChooseEquipment03, 1);
    } else {
        prefs.SetInt(keys::ChooseEquipmentIsOpen, 0);
        const int session = prefs.GetInt(keys::SessionNumber);
        if (session < kSessionReportLimit) {
            if (GAEvent* ga = GAEvent::Instance.get()) ga->GetDateTime();
            if (FacebookEvent* fb = FacebookEvent::Instance.get()) fb->LogSessionStartedEvent(session);
        }
        std::string scene = firstLoading == 1 ? WorldSceneName(prefs.GetInt(keys::World)) : std::string(kTutorialScene);
        // A "World" the build list has no scene for (a damaged store) would leave the player
        // on a full loading bar for ever: start the worlds from the beginning instead.
        if (engine::TheWorld().project().SceneIndex(scene) < 0) {
            spdlog::error("preferences: key \"{}\" holds {}, which names no scene; starting from {}", keys::World,
                          prefs.GetInt(keys::World), WorldSceneName(kFirstWorld));
            prefs.SetInt(keys::World, kFirstWorld);
            scene = WorldSceneName(kFirstWorld);
        }
        engine::TheWorld().LoadScene(scene);
    }
    // The scene changes at the end of this frame, so these are in place when it starts.
    if (Test) {
        prefs.SetInt(keys::Money, 20000);
        prefs.SetInt(keys::ProgressLevel, 55);
    }
}

void MainMenu::Describe(engine::TypeInfo<MainMenu>& t) {
    t.Field("LengthLoadingText", &MainMenu::LengthLoadingText)
        .Field("LengthProgress", &MainMenu::LengthProgress)
        .Field("Loading", &MainMenu::Loading)
        .Field("Test", &MainMenu::Test)
        .Field("Pourcentage", &MainMenu::Pourcentage)
        .Field("Text_Loading", &MainMenu::Text_Loading)
        .Field("Progress", &MainMenu::Progress)
        .Op("LoadingText", &MainMenu::LoadingText)
        .Op("Routing", &MainMenu::Routing);
}

}  // namespace level
