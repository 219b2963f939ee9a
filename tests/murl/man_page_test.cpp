// How murl turns the words of its help into the roff of its man page
// (murl/man_page.h); the page as a whole is tested rendered
// (tests/shell/man_page_test.sh).
#include "murl/man_page.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct roff_row {
    const char* rule;
    std::string_view help;
    // Compared whole, so each expected text ends in a newline even where the help has none.
    std::string roff;
};

TEST(roff_from_help, keeps_the_layout_of_the_help_as_roff) {
    for (const roff_row& row : std::initializer_list<roff_row>{
             {"a paragraph is filled", "one\ntwo", ".PP\none\ntwo\n"},
             {"a blank line parts paragraphs", "one\n\ntwo", ".PP\none\n.PP\ntwo\n"},
             {"an entry is a tagged paragraph", "  0   done", ".TP\n0\ndone\n"},
             {"lines indented further go on with the entry", "  1   failed,\n      or not",
              ".TP\n1\nfailed, or not\n"},
             {"an entry alone on its line takes the next as its text",
              "  murl poll bob listen --json\n          for programs",
              ".TP\nmurl poll bob listen \\-\\-json\nfor programs\n"},
             {"a JSON sample may break after its commas", "  {\"a\":1,\n   \"b\":2}",
              ".RS 2\n{\"a\":1,\\:\"b\":2}\n.RE\n"},
             {"dashes and backslashes are escaped", "--json \\x1b", ".PP\n\\-\\-json \\ex1b\n"},
             {"a line is never read as a request", ".msg\n'x'", ".PP\n\\&.msg\n\\&'x'\n"},
         }) {
        EXPECT_EQ(murl::roff_from_help(row.help), row.roff) << row.rule;
    }
}

}  // namespace
