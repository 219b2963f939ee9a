// Command lines against the splits that read them on Windows:
//  - every line platform::windows_command_line builds comes back as the
//    words it was built from, split by the system's CommandLineToArgvW and by
//    the C runtime (c_runtime_argv, a plain wmain), which is how murl and
//    every other program built with the runtime read their arguments;
//  - lines this tree did not build, as a user or another program writes
//    them, are split by murl (murl_argv, which reads its arguments as murl
//    does) exactly as the C runtime splits them, `"say ""hi"" now"` (one word
//    for the runtime, two for CommandLineToArgvW) among them.
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "argument_vector.h"
#include "platform/command_line.h"
#include "platform/windows/wide_text.h"
#include "property.h"
#include "raw_command_line_windows.h"

namespace {

using words = std::vector<std::wstring>;
using utf8_words = std::vector<std::string>;

struct local_free {
    void operator()(LPWSTR* p) const { ::LocalFree(p); }
};

words split_by_the_system(const std::wstring& line) {
    int count = 0;
    const std::unique_ptr<LPWSTR, local_free> argv(::CommandLineToArgvW(line.c_str(), &count));
    if (!argv) {
        ADD_FAILURE() << "CommandLineToArgvW failed with error " << ::GetLastError();
        return {};
    }
    return words(argv.get(), argv.get() + count);
}

// The ';'-ended fields of a helper's output, each read as hexadecimal units
// of `digits` digits.
template <class Char>
std::vector<std::basic_string<Char>> fields_of(const std::string& output, std::size_t digits) {
    std::vector<std::basic_string<Char>> fields;
    std::basic_string<Char> field;
    for (std::size_t at = 0; at < output.size();) {
        if (output[at] == ';') {
            fields.push_back(std::move(field));
            field.clear();
            ++at;
            continue;
        }
        field.push_back(static_cast<Char>(std::stoul(output.substr(at, digits), nullptr, 16)));
        at += digits;
    }
    EXPECT_TRUE(field.empty()) << "output not ended by ';': " << output;
    return fields;
}

// `line` as a program built with the C runtime reads it.
words split_by_the_c_runtime(const std::wstring& line) {
    const auto out = handoff_integration::run_raw_command_line(C_RUNTIME_ARGV, line);
    EXPECT_EQ(out.code, 0) << out.standard_error;
    return fields_of<wchar_t>(out.standard_output, 4);
}

// `line` as murl reads it.
utf8_words split_by_murl(const std::wstring& line) {
    const auto out = handoff_integration::run_raw_command_line(MURL_ARGV, line);
    EXPECT_EQ(out.code, 0) << out.standard_error;
    return fields_of<char>(out.standard_output, 2);
}

std::string describe(const words& vector) {
    std::string text;
    for (const auto& word : vector) {
        text += "[" + fuzz::printable(word) + "] ";
    }
    return text;
}

std::string describe(const utf8_words& vector) {
    std::string text;
    for (const auto& word : vector) {
        text += "[" + fuzz::printable(word) + "] ";
    }
    return text;
}

// The words of the quoting rules: the characters they are about, each pair
// and triple of fragments, so that every run of backslashes meets every kind
// of neighbour.
words fragment_words() {
    const std::vector<std::wstring> fragments = {L"",   L"a",    L" ",      L"\t", L"\"",
                                                 L"\\", L"\\\\", L"\u00e9", L"\n"};
    words all;
    for (const auto& first : fragments) {
        for (const auto& second : fragments) {
            for (const auto& third : fragments) {
                all.push_back(first + second + third);
            }
        }
    }
    return all;
}

// Each fragment word after two programs: a plain one, and one whose path ends
// in a backslash (the program is read without escapes), with a word between.
std::vector<words> fragment_vectors() {
    std::vector<words> vectors;
    for (const auto& word : fragment_words()) {
        vectors.push_back({L"prog", word});
        vectors.push_back({L"C:\\dir with space\\", word, L"x", word});
    }
    return vectors;
}

// The same words, many to a line: one run of a helper program per line.
std::vector<words> batched_fragment_vectors() {
    constexpr std::size_t per_line = 60;
    const words all = fragment_words();
    std::vector<words> vectors;
    for (std::size_t first = 0; first < all.size(); first += per_line) {
        words plain{L"prog"};
        words spaced{L"C:\\dir with space\\prog.exe"};
        for (std::size_t i = first; i < std::min(all.size(), first + per_line); ++i) {
            plain.push_back(all[i]);
            spaced.insert(spaced.end(), {all[i], L"x"});
        }
        vectors.push_back(std::move(plain));
        vectors.push_back(std::move(spaced));
    }
    return vectors;
}

std::vector<words> corpus_vectors() {
    std::vector<words> vectors;
    for (const auto& entry : std::filesystem::directory_iterator(COMMAND_LINE_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        vectors.push_back(fuzz::wide_argument_vector(bytes));
    }
    return vectors;
}

std::vector<words> chosen_vectors() {
    return {
        {L"C:\\Program Files\\murl\\murl.exe", L"poll", L"agent", L"listen"},
        {L"prog", L"", L"", L""},
        {L"", L"an empty program"},
        {L"C:\\dir with space\\", L"a program path ending in a backslash"},
        {L"prog", L"\""},
        {L"prog", L"\"\""},
        {L"prog", L"\"a b\""},
        {L"prog", L"a\"b\"c"},
        {L"prog", L"say \"hi\" now"},
        {L"prog", L"\\"},
        {L"prog", L"\\\\"},
        {L"prog", L"a b\\"},
        {L"prog", L"a b\\\\"},
        {L"prog", L"\\\"a"},
        {L"prog", L"a\\\\\\\"b"},
        {L"prog", L"--flag=\"value with blanks\\\\\""},
        {L"prog", L"\\\\server\\share\\"},
        {L"prog", L" ", L"\t", L"\n", L"\v", L"  leading and trailing  "},
        {L"prog", L"^%PATH%&|<>!x!", L"*", L"*.exe", L"?"},
        {L"prog", L"caf\u00e9", L"\u65e5\u672c", L"\U0001F600"},
        {L"prog", std::wstring(1, wchar_t(0xd800)), std::wstring(1, wchar_t(0xdc00)) + L"x"},
    };
}

// Whether the C runtimes read `vector`'s program alike: wine's, unlike
// Windows', reads a backslash before the quote that closes the program as an
// escape. No program path ends in a backslash.
bool read_alike_by_every_c_runtime(const words& vector) {
    return !vector.front().ends_with(L'\\');
}

TEST(windows_command_line, the_system_splits_every_line_back_into_its_words) {
    std::vector<words> vectors = chosen_vectors();
    const auto fragments = fragment_vectors();
    const auto corpus = corpus_vectors();
    ASSERT_FALSE(corpus.empty()) << "no corpus at " << COMMAND_LINE_CORPUS;
    vectors.insert(vectors.end(), fragments.begin(), fragments.end());
    vectors.insert(vectors.end(), corpus.begin(), corpus.end());

    for (const words& vector : vectors) {
        const std::wstring line = platform::windows_command_line(vector);
        EXPECT_EQ(split_by_the_system(line), vector)
            << "words: " << describe(vector) << "\nline: " << fuzz::printable(line);
    }
    std::printf("%zu argument vectors (%zu from the fuzz corpus) split back by the system\n",
                vectors.size(), corpus.size());
}

TEST(windows_command_line, the_c_runtime_splits_every_line_back_into_its_words) {
    std::vector<words> vectors = chosen_vectors();
    const auto fragments = batched_fragment_vectors();
    const auto corpus = corpus_vectors();
    ASSERT_FALSE(corpus.empty()) << "no corpus at " << COMMAND_LINE_CORPUS;
    vectors.insert(vectors.end(), fragments.begin(), fragments.end());
    vectors.insert(vectors.end(), corpus.begin(), corpus.end());

    std::size_t split = 0;
    for (const words& vector : vectors) {
        if (!read_alike_by_every_c_runtime(vector)) {
            continue;
        }
        ++split;
        const std::wstring line = platform::windows_command_line(vector);
        EXPECT_EQ(split_by_the_c_runtime(line), vector)
            << "words: " << describe(vector) << "\nline: " << fuzz::printable(line);
    }
    std::printf(
        "%zu of %zu command lines (%zu from the fuzz corpus) split back by the C "
        "runtime; the others' programs end in a backslash\n",
        split, vectors.size(), corpus.size());
}

// A line as it is written, and, where the row pins it, the words the C
// runtime makes of it.
struct written_line {
    const char* rule;
    std::wstring line;
    std::optional<words> runtime_words;
};

// The rules where the parsers part ways are those of quotes inside quotes;
// the rest keep the other rules covered on lines nobody quoted for murl.
std::vector<written_line> written_lines() {
    return {
        {"two quotes inside quotes are one quote, and the quoted part goes on",
         LR"(murl send bob "say ""hi"" now")", words{L"murl", L"send", L"bob", L"say \"hi\" now"}},
        {"three quotes after a quoted word: a quote, and the quoted part goes on",
         LR"(prog "x"""y)", words{L"prog", L"x\"y"}},
        {"four quotes are one quote", LR"(prog """")", words{L"prog", L"\""}},
        {"two quotes in a word of its own are an empty word", LR"(prog "" a)",
         words{L"prog", L"", L"a"}},
        {"quotes inside a word group its blanks", LR"(prog a"b c"d e)",
         words{L"prog", L"ab cd", L"e"}},
        {"a word ending in two quotes", LR"(prog "g""h" i)", words{L"prog", L"g\"h", L"i"}},
        {"an escaped quote inside quotes", LR"(prog "e\"f" g)", words{L"prog", L"e\"f", L"g"}},
        {"an odd run of backslashes before a quote", LR"(prog a\\\"b)", words{L"prog", L"a\\\"b"}},
        {"an even run of backslashes before a quote", LR"(prog a\\\\"b c")",
         words{L"prog", L"a\\\\b c"}},
        {"backslashes before anything else", LR"(prog C:\dir\\ \\server\share)",
         words{L"prog", L"C:\\dir\\\\", L"\\\\server\\share"}},
        {"blanks and tabs between words, and around them", L"prog \t a  \tb\t ",
         words{L"prog", L"a", L"b"}},
        {"no wildcard is expanded", LR"(prog * *.exe ?)", words{L"prog", L"*", L"*.exe", L"?"}},
        {"a quoted program may hold blanks", LR"("C:\dir with space\prog.exe" a)",
         words{L"C:\\dir with space\\prog.exe", L"a"}},
        {"an unquoted program ends at a blank", LR"(C:\plain\prog.exe a)",
         words{L"C:\\plain\\prog.exe", L"a"}},
        {"an unterminated quote runs to the end", LR"(prog "a b)", words{L"prog", L"a b"}},
        {"text beyond ASCII", L"prog caf\u00e9 \"\u65e5 \u672c\" \U0001F600",
         words{L"prog", L"caf\u00e9", L"\u65e5 \u672c", L"\U0001F600"}},
        // murl reads an unpaired surrogate as U+FFFD, as its conversion to
        // UTF-8 does for any text.
        {"an unpaired surrogate", L"prog a\xd800 b", std::nullopt},
    };
}

TEST(murl_reading_its_command_line, splits_a_line_written_by_hand_as_the_c_runtime_does) {
    for (const written_line& row : written_lines()) {
        SCOPED_TRACE(row.rule);
        const words runtime = split_by_the_c_runtime(row.line);
        if (row.runtime_words) {
            EXPECT_EQ(runtime, *row.runtime_words)
                << "the C runtime split " << fuzz::printable(row.line) << " into "
                << describe(runtime);
        }
        utf8_words runtime_utf8;
        for (const auto& word : runtime) {
            runtime_utf8.push_back(platform::windows::to_utf8(word));
        }
        EXPECT_EQ(split_by_murl(row.line), runtime_utf8)
            << "line: " << fuzz::printable(row.line)
            << "\nthe C runtime's words: " << describe(runtime_utf8);
    }
}

// The control: the row the C runtime and CommandLineToArgvW part ways on
// tells them apart, so a murl that split its line with the latter would fail
// the test above.
TEST(murl_reading_its_command_line, the_line_that_tells_the_parsers_apart_does) {
    const std::wstring line = LR"(murl send bob "say ""hi"" now")";
    EXPECT_NE(split_by_the_system(line), split_by_the_c_runtime(line))
        << describe(split_by_the_system(line));
}

}  // namespace
