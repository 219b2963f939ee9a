// The forms of the time that murl writes: info.json's "started", an archive
// folder's name, and a message's "sent".
#include "store/utc_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>

namespace {

TEST(utc_time, now_is_whole_seconds_with_dashes_and_colons) {
    EXPECT_TRUE(
        std::regex_match(store::utc_now(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")))
        << store::utc_now();
}

TEST(utc_time, compact_now_is_the_same_second_without_them) {
    // Taken again when the clock passed a second between the two.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string punctuated = store::utc_now();
        const std::string compact = store::compact_utc_now();
        if (punctuated != store::utc_now()) {
            continue;
        }
        std::erase_if(punctuated, [](char c) { return c == '-' || c == ':'; });
        EXPECT_EQ(compact, punctuated);
        return;
    }
    FAIL() << "the clock passed a second between every two looks";
}

TEST(utc_time, text_is_rfc_3339_to_the_nanosecond) {
    using namespace std::chrono;
    const sys_days day = year{2026} / December / 16;
    EXPECT_EQ(store::utc_text(day + 3h + 17min + 22s + 123456789ns),
              "2026-12-16T03:17:22.123456789Z");
    EXPECT_EQ(store::utc_text(sys_days{year{1970} / January / 1}),
              "1970-01-01T00:00:00.000000000Z");
}

}  // namespace
