/*
 * Turns clock readings into zero-padded UTC text by calendar arithmetic, with no time zone lookup
 * or shared buffer. Both current-time functions take their fields from one helper and differ only
 * in format. The nanosecond one splits the time its caller passes.
 */
#include "store/utc_time.h"

#include <chrono>
#include <cstdio>

namespace store {
namespace {

struct utc_fields {
    int year;
    unsigned month;
    unsigned day;
    int hours;
    int minutes;
    int seconds;
};

utc_fields utc_fields_now() {
    using namespace std::chrono;
    // One reading serves both date and time of day, so the two cannot fall on different sides of
    // midnight.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

}  // namespace

std::string utc_now() {
    const utc_fields t = utc_fields_now();
    char text[32];
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", t.year, t.month, t.day,
                        t.hours, t.minutes, t.seconds);
    return text;
}

// Leaves out the colons, which Windows forbids in file names.
std::string compact_utc_now() {
    const utc_fields t = utc_fields_now();
    char text[32];
    (void)std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", t.year, t.month, t.day,
                        t.hours, t.minutes, t.seconds);
    return text;
}

std::string utc_text(std::chrono::sys_time<std::chrono::nanoseconds> time) {
    using namespace std::chrono;
    // Rounds down, so the time of day is never negative: 1 ns before 1970 gives 1969-12-31 and
    // 23:59:59.999999999.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    // A four-digit year fills 30 characters plus the terminator.
    char text[48];
    (void)std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%09lldZ",
                        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                        static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                        static_cast<int>(clock.minutes().count()),
                        static_cast<int>(clock.seconds().count()),
                        static_cast<long long>(clock.subseconds().count()));
    return text;
}

}  // namespace store
