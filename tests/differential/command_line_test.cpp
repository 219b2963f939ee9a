// The command lines platform::windows_command_line builds, split by the
// system's own CommandLineToArgvW: every vector comes back as it went in.
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "argument_vector.h"
#include "platform/command_line.h"
#include "property.h"

namespace {

using words = std::vector<std::wstring>;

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

std::string describe(const words& vector) {
    std::string text;
    for (const auto& word : vector) {
        text += "[" + fuzz::printable(word) + "] ";
    }
    return text;
}

// Words that mix the characters the quoting rules are about, each pair and
// triple of fragments, so that every run of backslashes meets every kind of
// neighbour.
std::vector<words> fragment_vectors() {
    const std::vector<std::wstring> fragments = {L"",   L"a",    L" ",      L"\t", L"\"",
                                                 L"\\", L"\\\\", L"\u00e9", L"\n"};
    std::vector<words> vectors;
    for (const auto& first : fragments) {
        for (const auto& second : fragments) {
            for (const auto& third : fragments) {
                const std::wstring word = first + second + third;
                vectors.push_back({L"prog", word});
                vectors.push_back({L"C:\\dir with space\\", word, L"x", word});
            }
        }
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

TEST(windows_command_line, the_system_splits_every_line_back_into_its_words) {
    std::vector<words> vectors = {
        {L"C:\\Program Files\\murl\\murl.exe", L"poll", L"agent", L"listen"},
        {L"prog", L"", L"", L""},
        {L"", L"an empty program"},
        {L"C:\\dir with space\\", L"a program path ending in a backslash"},
        {L"prog", L"\""},
        {L"prog", L"\"\""},
        {L"prog", L"\"a b\""},
        {L"prog", L"a\"b\"c"},
        {L"prog", L"\\"},
        {L"prog", L"\\\\"},
        {L"prog", L"a b\\"},
        {L"prog", L"a b\\\\"},
        {L"prog", L"\\\"a"},
        {L"prog", L"a\\\\\\\"b"},
        {L"prog", L"--flag=\"value with blanks\\\\\""},
        {L"prog", L"\\\\server\\share\\"},
        {L"prog", L" ", L"\t", L"\n", L"\v", L"  leading and trailing  "},
        {L"prog", L"^%PATH%&|<>!x!"},
        {L"prog", L"caf\u00e9", L"\u65e5\u672c", L"\U0001F600"},
        {L"prog", std::wstring(1, wchar_t(0xd800)), std::wstring(1, wchar_t(0xdc00)) + L"x"},
    };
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

}  // namespace
