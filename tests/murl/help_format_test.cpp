// How murl's help wraps a description to fit its column (murl/help_format.h).
#include "murl/help_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Each row of one table hands a text and a column width to murl::wrapped, and the result must
// equal the row's expected text exactly, line breaks included; a mismatch prints the row's rule.
struct wrap_row {
    const char* rule;
    std::string_view text;
    std::size_t width;
    std::string wrapped;
};

TEST(wrapped, breaks_at_the_last_blank_that_fits) {
    // The blank at a break is replaced, not kept, and the width itself still fits: "abc def" has 7
    // characters and stays whole at 7, "abc defg" has 8 and breaks.
    for (const wrap_row& row : std::initializer_list<wrap_row>{
             {"short text is kept", "seconds to wait", 20, "seconds to wait"},
             {"exactly the width fits", "abc def", 7, "abc def"},
             {"one past the width breaks", "abc defg", 7, "abc\ndefg"},
             {"every line is filled", "a b c d e", 3, "a b\nc d\ne"},
             {"a word wider than the line stays whole", "abcdefgh ij", 4, "abcdefgh\nij"},
             {"line breaks are kept and restart the count", "abc\nde fg", 5, "abc\nde fg"},
             {"empty text", "", 10, ""},
         }) {
        EXPECT_EQ(murl::wrapped(row.text, row.width), row.wrapped) << row.rule;
    }
}

}  // namespace
