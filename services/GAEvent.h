#pragma once
// Game-analytics timing: seconds of game time since launch and since play began, and the
// launch, quit and level events that carry them. On a clean quit (the window closing
// included) it stores the quit date and time and sends the quit event.
//
// Reached through GAEvent::Instance; a copy that finds an instance alive destroys its own
// object, as TimerAds does.
#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/DeviceClock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class GAEvent : public engine::Component {
public:
    static inline engine::Ref<GAEvent> Instance;

    /// Seconds of game time since launch (never stored).
    int SessionLength = 0;
    /// Seconds of game time since StartGamePlayTime was first set (never stored).
    int GamePlayTime = 0;
    /// Fixed-step game clock (seconds) at which the next second is counted: whole seconds
    /// from the first frame on.
    float Rate = 0;
    /// Set by the level controller when the first level is reached; GamePlayTime counts from then.
    bool StartGamePlayTime = false;

    /// Stores the device's local minute, hour, day, month and year into "GAMinute",
    /// "GAHour", "GADay", "GAMonth", "GAYear", in that order.
    void SaveDateTime();
    /// The launch event "Session:<SessionNumber>:Started" with the minutes since the stored
    /// quit time.
    void GetDateTime();
    /// The quit event "Session:<SessionNumber>Played" with SessionLength.
    void SessionPlayed();
    /// "Levels:Duration:<ProgressLevel>" with `LevelDuration` seconds.
    void LevelDuration(int LevelDuration);
    /// "Levels:Reached:<ProgressLevel>" with GamePlayTime.
    void LevelReached();

    /// Whole minutes from `lastQuit` (year, month 1..12, day, hour, minute as stored) to
    /// `now` on the real calendar, month lengths and leap years included; 0 when the clock
    /// went backwards. A stored reading that is not a date (nothing stored yet: all 0) counts
    /// from 1 January of year 0, 00:00.
    static std::int64_t MinutesSinceQuit(int y, int mo, int d, int h, int mi, const engine::LocalDateTime& now);

    void SetUp() override;
    void Update() override;
    void OnQuit() override;
    void OnDestroy() override;

    static void Describe(engine::TypeInfo<GAEvent>& t);
};
