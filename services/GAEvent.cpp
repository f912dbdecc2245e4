#include "services/GAEvent.h"

#include <chrono>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "level/ProgressKeys.h"
#include "platform/analytics/AnalyticsSubsystem.h"
#include "services/LongLived.h"

namespace {

/// Minutes from 1 January of year 0, 00:00, on the proleptic Gregorian calendar; none when
/// the reading is not a real date and time.
std::optional<std::int64_t> CalendarMinutes(int y, int mo, int d, int h, int mi) {
    using namespace std::chrono;
    if (h < 0 || h > 23 || mi < 0 || mi > 59) return std::nullopt;
    year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || !date.ok()) return std::nullopt;
    constexpr year_month_day kEpoch{year{0}, January, day{1}};
    std::int64_t days = (sys_days{date} - sys_days{kEpoch}).count();
    return (days * 24 + h) * 60 + mi;
}

}  // namespace

std::int64_t GAEvent::MinutesSinceQuit(int y, int mo, int d, int h, int mi, const engine::LocalDateTime& now) {
    std::optional<std::int64_t> then = CalendarMinutes(y, mo, d, h, mi);
    if (!then) {
        // All zero is a player who never quit before; anything else is a damaged store.
        if (y || mo || d || h || mi)
            spdlog::warn("analytics: the stored quit time {}-{}-{} {}:{} is not a date; counting from year 0", y, mo, d, h,
                         mi);
        then = 0;
    }
    std::optional<std::int64_t> at = CalendarMinutes(now.year, now.month, now.day, now.hour, now.minute);
    if (!at || *at < *then) return 0;
    return *at - *then;
}

void GAEvent::SetUp() { services::ClaimInstance(*this, Instance); }

void GAEvent::OnDestroy() { services::ReleaseInstance(*this, Instance); }

void GAEvent::Update() {
    // Counted on the fixed-step clock, so a paused game (time scale 0) counts nothing and
    // slow motion counts slower; at most one second per frame.
    double clock = engine::Time().fixedTime;
    if (clock < Rate) return;
    ++SessionLength;
    if (StartGamePlayTime) ++GamePlayTime;
    // The next second is due one second after the one just counted, not one second after
    // the frame that noticed it: re-anchoring on the frame would lose up to a frame per
    // second (about 1 % of a session at 60 frames a second). Only after a gap (the clock
    // already past the next second) does it start again from now.
    Rate = double(Rate) + 1.0 > clock ? Rate + 1.0f : float(clock + 1.0);
}

void GAEvent::OnQuit() {
    // A clean quit, closing the window included: the quit time first, so the next launch
    // can tell how long the player was away, then the session's length.
    SaveDateTime();
    SessionPlayed();
}

void GAEvent::SaveDateTime() {
    engine::LocalDateTime now = engine::TheWorld().deviceClock().Now();
    engine::PreferencesStore& prefs = engine::Prefs();
    prefs.SetInt(keys::GAMinute, now.minute);
    prefs.SetInt(keys::GAHour, now.hour);
    prefs.SetInt(keys::GADay, now.day);
    prefs.SetInt(keys::GAMonth, now.month);
    prefs.SetInt(keys::GAYear, now.year);
}

void GAEvent::GetDateTime() {
    engine::LocalDateTime now = engine::TheWorld().deviceClock().Now();
    const engine::PreferencesStore& prefs = engine::Prefs();
    std::int64_t minutes = MinutesSinceQuit(prefs.GetInt(keys::GAYear), prefs.GetInt(keys::GAMonth),
                                            prefs.GetInt(keys::GADay), prefs.GetInt(keys::GAHour),
                                            prefs.GetInt(keys::GAMinute), now);
    platform::Analytics().DesignEvent("Session:" + std::to_string(prefs.GetInt(keys::SessionNumber)) + ":Started",
                                      double(minutes));
}

void GAEvent::SessionPlayed() {
    // No colon before "Played": the name the reports are built on.
    platform::Analytics().DesignEvent("Session:" + std::to_string(engine::Prefs().GetInt(keys::SessionNumber)) + "Played",
                                      double(SessionLength));
}

void GAEvent::LevelDuration(int seconds) {
    platform::Analytics().DesignEvent("Levels:Duration:" + std::to_string(engine::Prefs().GetInt(keys::ProgressLevel)),
                                      double(seconds));
}

void GAEvent::LevelReached() {
    platform::Analytics().DesignEvent("Levels:Reached:" + std::to_string(engine::Prefs().GetInt(keys::ProgressLevel)),
                                      double(GamePlayTime));
}

void GAEvent::Describe(engine::TypeInfo<GAEvent>& t) {
    t.Field("SessionLength", &GAEvent::SessionLength)
        .Field("GamePlayTime", &GAEvent::GamePlayTime)
        .Field("Rate", &GAEvent::Rate)
        .Field("StartGamePlayTime", &GAEvent::StartGamePlayTime)
        .Op("SaveDateTime", &GAEvent::SaveDateTime)
        .Op("GetDateTime", &GAEvent::GetDateTime)
        .Op("SessionPlayed", &GAEvent::SessionPlayed)
        .Op("LevelDuration", &GAEvent::LevelDuration)
        .Op("LevelReached", &GAEvent::LevelReached);
}
