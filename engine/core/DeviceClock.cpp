/*
 * Converts between calendar fields and a count of wall-clock seconds, and keeps a clock that can
 * be overridden. The count uses the UTC conversions, so no zone or daylight-saving shift enters
 * it; the zone matters only when Now reads the system time.
 */
#include "engine/core/DeviceClock.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fmt/format.h>

namespace engine {

std::int64_t LocalDateTime::WallSeconds() const {
    std::tm t{};
    // The C structure counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return std::int64_t(timegm(&t));
}

LocalDateTime LocalDateTime::FromWallSeconds(std::int64_t s) {
    std::time_t tt = std::time_t(s);
    std::tm t{};
    gmtime_r(&tt, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday + 1};
}

std::string LocalDateTime::Format() const {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    int y, mo, d, h, mi, s;
    char tail;
    std::string buf(text);
    // The final %c matches only when something follows the seconds, which would make the count 7.
    if (std::sscanf(buf.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return std::nullopt;
    // The widths above are upper limits, so a one-digit month also scans; fixed separator
    // positions rule that out.
    if (buf[4] != '-' || buf[7] != '-' || buf[10] != 'T' || buf[13] != ':' || buf[16] != ':') return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    LocalDateTime t{y, mo, d, h, mi, s};
    // 31 April comes back as 1 May and is refused. The round trip also fills in the weekday and
    // day of year.
    LocalDateTime norm = FromWallSeconds(t.WallSeconds());
    if (norm.day != d || norm.month != mo) return std::nullopt;  // 31 April and the like
    return norm;
}

LocalDateTime DeviceClock::Now() const {
    // Rounds down before 1970 too: -0.5 becomes -1, which reads 23:59:59.
    if (set_) return LocalDateTime::FromWallSeconds(std::int64_t(std::floor(*set_)));
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday + 1};
}

void DeviceClock::Set(const LocalDateTime& t) { set_ = double(t.WallSeconds()); }

void DeviceClock::Advance(double realSeconds) {
    if (set_) *set_ += realSeconds;
}

}  // namespace engine
