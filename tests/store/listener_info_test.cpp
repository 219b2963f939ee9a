// The listener descriptor: info.json's line as murl writes it, and what
// murl takes for a descriptor when it reads one.
#include "store/listener_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/current_process.h"
#include "platform/process_liveness.h"
#include "store_sandbox.h"

namespace {

using store_sandbox::sample_info;

// The sample sets neither process_start nor a lock to be judged by, so both members are left out
// instead of being written as empty or zero.
TEST(info_json, is_one_line_with_the_members_in_order) {
    EXPECT_EQ(store::to_info_json(sample_info()),
              R"({"murl_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen",)"
              R"("pid":4242,"session_id":"test","state":"listener"})");
}

TEST(info_json, escapes_what_json_requires) {
    auto info = sample_info();
    info.session_id = "quote\" backslash\\ line\n";
    // In the raw literal \n is a backslash and an n, two characters. A real line break here would
    // split the descriptor, which has to stay on one line.
    EXPECT_NE(store::to_info_json(info).find(R"("session_id":"quote\" backslash\\ line\n")"),
              std::string::npos);
}

TEST(info_json, reads_back_what_it_wrote) {
    const auto info = store::parse_info_json(store::to_info_json(sample_info()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->murl_id, "dup-bypass-test");
    EXPECT_EQ(info->pid, 4242u);
    EXPECT_EQ(info->state, "listener");
}

// The rows go from text that is no JSON, through JSON that is no object and an object with members
// missing, to a pid of the wrong type or range. 4294967296 is 2 to the 32nd, one more than 32 bits
// hold; cut down to fit, it would turn into pid 0.
TEST(info_json, rejects_what_is_no_descriptor) {
    EXPECT_FALSE(store::parse_info_json("NOT JSON"));
    EXPECT_FALSE(store::parse_info_json("[]"));
    EXPECT_FALSE(store::parse_info_json(R"({"murl_id":"a","pid":1})"));
    EXPECT_FALSE(store::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":"1","session_id":"","state":""})"));
    EXPECT_FALSE(store::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":-1,"session_id":"","state":""})"));
    EXPECT_FALSE(store::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":4294967296,"session_id":"","state":""})"));
}

TEST(info_json, says_a_listener_judged_by_its_lock_last_and_reads_it_back) {
    auto info = sample_info();
    // Any number will do, as this process is never looked up; it only has to show up in the line,
    // ahead of liveness.
    info.process_start = 123;
    info.liveness = store::judged_by::lock;
    const std::string line = store::to_info_json(info);
    EXPECT_EQ(line,
              R"({"murl_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen",)"
              R"("pid":4242,"session_id":"test","state":"listener","process_start":123,)"
              R"("liveness":"lock"})");
    EXPECT_EQ(store::parse_info_json(line)->liveness, store::judged_by::lock);
    // A line without the member reads as judged by pid, so descriptors that lack it are still
    // understood.
    EXPECT_EQ(store::parse_info_json(store::to_info_json(sample_info()))->liveness,
              store::judged_by::pid);
    // A way of judging that this murl does not know falls back to the pid.
    EXPECT_EQ(
        store::parse_info_json(
            R"({"murl_id":"a","started":"","mode":"listen","pid":1,"session_id":"","state":"",)"
            R"("liveness":"heartbeat"})")
            ->liveness,
        store::judged_by::pid);
    // An unknown word is tolerated, but a value that is not a string makes the whole descriptor
    // invalid.
    EXPECT_FALSE(store::parse_info_json(
        R"({"murl_id":"a","started":"","mode":"listen","pid":1,"session_id":"","state":"",)"
        R"("liveness":1})"));
}

TEST(listener_info_for, describes_this_process_now) {
    const auto info = store::listener_info_for("bob", "session-7");
    EXPECT_EQ(info.murl_id, "bob");
    EXPECT_EQ(info.session_id, "session-7");
    EXPECT_EQ(info.pid, platform::current_process_id());
    // A pid can be used again by a later process; the start time stored beside it tells the two
    // apart.
    EXPECT_EQ(info.process_start, platform::process_start_time(platform::current_process_id()));
    EXPECT_EQ(info.mode, "listen");
    EXPECT_EQ(info.state, "listener");
    EXPECT_EQ(info.liveness, store::judged_by::lock);
    // The form is 2026-04-19T00:00:00Z, 20 characters with the T at index 10. This check stops the
    // test on failure, because the next lines index into the string.
    ASSERT_EQ(info.started.size(), 20u) << info.started;
    EXPECT_EQ(info.started[10], 'T');
    EXPECT_EQ(info.started.back(), 'Z');
}

}  // namespace
