// murl's times as text: one formatter for each form murl writes.
#include "store/utc_time.h"

#include <chrono>
#include <cstdio>

namespace store {
namespace {

enum class separators { dash_and_colon, none };
enum class precision { seconds, nanoseconds };

// `time`'s date and time of day in UTC, its fields apart as `between` says,
// its seconds to the `precision` asked (`time` holds whole seconds for
// precision::seconds), and "Z".
std::string formatted(std::chrono::sys_time<std::chrono::nanoseconds> time, separators between,
                      precision digits) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    const char* const date_separator = between == separators::none ? "" : "-";
    const char* const time_separator = between == separators::none ? "" : ":";
    char fraction[16] = "";
    if (digits == precision::nanoseconds) {
        (void)std::snprintf(fraction, sizeof fraction, ".%09lld",
                            static_cast<long long>(clock.subseconds().count()));
    }
    char text[64];
    (void)std::snprintf(text, sizeof text, "%04d%s%02u%s%02uT%02d%s%02d%s%02d%sZ",
                        static_cast<int>(date.year()), date_separator,
                        static_cast<unsigned>(date.month()), date_separator,
                        static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                        time_separator, static_cast<int>(clock.minutes().count()), time_separator,
                        static_cast<int>(clock.seconds().count()), fraction);
    return text;
}

std::chrono::sys_time<std::chrono::nanoseconds> this_second() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

std::string utc_now() {
    return formatted(this_second(), separators::dash_and_colon, precision::seconds);
}

std::string compact_utc_now() {
    return formatted(this_second(), separators::none, precision::seconds);
}

std::string utc_text(std::chrono::sys_time<std::chrono::nanoseconds> time) {
    return formatted(time, separators::dash_and_colon, precision::nanoseconds);
}

}  // namespace store
