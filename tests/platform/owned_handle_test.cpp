// platform::owned_handle, the one owner of every system handle in the
// platform layer: each handle is closed exactly once, by its last owner, and
// the value that holds nothing never is.
#include "platform/owned_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace {

// How often each handle was closed.
std::map<int, int> closes;

// Stands in for a system's close call: it only counts, so plain small integers serve as handles. A
// handle seen for the first time starts at zero, so its first close leaves 1.
void count_close(int handle) noexcept {
    ++closes[handle];
}

using counted = platform::owned_handle<int, -1, count_close>;

TEST(owned_handle, closes_each_handle_once_by_its_last_owner) {
    struct row {
        const char* rule;
        std::function<void()> run;
        // Expected closes per handle once run has returned, when the row's local owners are
        // destroyed too. A handle missing here must never have been closed.
        std::map<int, int> closed;
    };
    const row rows[] = {
        {"an owner closes its handle when destroyed", [] { const counted owner(1); }, {{1, 1}}},
        {"no handle is none, and none is never closed", [] { const counted owner; }, {}},
        {"a moved-from owner closes nothing; the new owner closes once",
         [] {
             counted first(1);
             const counted second(std::move(first));
             EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): it holds none, by contract
             EXPECT_TRUE(second);
         },
         {{1, 1}}},
        {"assigning over a handle closes it at once",
         [] {
             counted first(1);
             counted second(2);
             second = std::move(first);
             // Checked while both owners are still alive, so a count of 1 can only come from the
             // assignment, not from a destructor.
             EXPECT_EQ(closes[2], 1);
             EXPECT_EQ(second.get(), 1);
         },
         {{1, 1}, {2, 1}}},
        {"moving an owner onto itself keeps the handle",
         [] {
             counted owner(1);
             counted& same = owner;
             // Both names are one object. An assignment that closed its old handle first would
             // already show a close of 1 below.
             owner = std::move(same);
             EXPECT_EQ(owner.get(), 1);
             EXPECT_EQ(closes[1], 0);
         },
         {{1, 1}}},
        {"a released handle is the caller's: never closed",
         [] {
             counted owner(1);
             EXPECT_EQ(owner.release(), 1);
             EXPECT_FALSE(owner);
         },
         {}},
        {"reset closes the handle held and takes the next",
         [] {
             counted owner(1);
             owner.reset(2);
             EXPECT_EQ(closes[1], 1);
         },
         {{1, 1}, {2, 1}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rule);
        // The rows share this map and reuse handles 1 and 2, so counts left by an earlier row
        // would spoil the comparison.
        closes.clear();
        r.run();
        // Merely reading closes[n] inserts a zero entry. Without this step a handle that was
        // looked at but never closed would differ from a row that leaves it out.
        std::erase_if(closes, [](const auto& entry) { return entry.second == 0; });
        EXPECT_EQ(closes, r.closed);
    }
}

}  // namespace
