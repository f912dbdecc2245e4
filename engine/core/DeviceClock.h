#pragma once
// The device's local date and time. Real local time unless set (by the driver or a
// test); once set it runs on with the real frame time the frame loop feeds it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;      ///< month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 4;                        ///< 0 = Sunday
    int dayOfYear = 1;                        ///< 1..366
    /// Seconds since 1970-01-01 00:00:00 of the same wall-clock reading (local time read as UTC),
    /// so differences between two readings are plain subtraction.
    std::int64_t WallSeconds() const;
    static LocalDateTime FromWallSeconds(std::int64_t s);
    /// "YYYY-MM-DDTHH:MM:SS"
    std::string Format() const;
    /// Parses "YYYY-MM-DDTHH:MM:SS"; none when malformed or out of range.
    static std::optional<LocalDateTime> Parse(std::string_view text);
};

class DeviceClock {
public:
    LocalDateTime Now() const;
    void Set(const LocalDateTime& t);
    void UseRealTime() { set_.reset(); }
    /// Called once per frame with the real frame time.
    void Advance(double realSeconds);
    bool isSet() const { return set_.has_value(); }

private:
    std::optional<double> set_;  ///< wall seconds while set
};

}  // namespace engine
