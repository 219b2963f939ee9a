// Windows only: text for a console. murl writes UTF-8 in pieces of any size;
// a console is given UTF-16 (WriteConsoleW), each character whole, whatever
// piece boundary falls inside it. Wine gives a program that runs without a
// display no console (AllocConsole fails, and so does a child's
// CREATE_NEW_CONSOLE), so what a console shows cannot be read back here: the
// conversion is checked on its own, and the console row is skipped there.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/console_text.h"

namespace {

struct piece_row {
    const char* rule;
    std::vector<std::string_view> pieces;
    std::wstring shown;
};

TEST(console_text, gives_each_character_whole_whatever_the_pieces) {
    const piece_row rows[] = {
        {"ASCII", {"hello"}, L"hello"},
        {"a two-byte character in one piece", {"h\xc3\xa9llo"}, L"h\u00e9llo"},
        {"a two-byte character in two pieces", {"h\xc3", "\xa9llo"}, L"h\u00e9llo"},
        {"a three-byte character byte by byte", {"\xe2", "\x82", "\xac"}, L"\u20ac"},
        {"a four-byte character split 1+3", {"\xf0", "\x9f\x98\x80"}, L"\U0001F600"},
        {"a four-byte character split 2+2", {"\xf0\x9f", "\x98\x80"}, L"\U0001F600"},
        {"a four-byte character split 3+1", {"\xf0\x9f\x98", "\x80!"}, L"\U0001F600!"},
        {"an empty piece between", {"\xc3", "", "\xa9"}, L"\u00e9"},
        {"a byte that is never UTF-8",
         {"a\xff"
          "b"},
         L"a\uFFFDb"},
        {"a character cut short by one that cannot continue it", {"\xc3", "A"}, L"\uFFFDA"},
        {"a lone continuation byte", {"\x80", "A"}, L"\uFFFDA"},
    };
    for (const piece_row& r : rows) {
        platform::windows::console_text text;
        std::wstring shown;
        for (const std::string_view piece : r.pieces) {
            text.convert(piece, shown);
        }
        EXPECT_EQ(shown, r.shown) << r.rule;
    }
}

TEST(console_text, holds_back_only_a_character_not_yet_complete) {
    platform::windows::console_text text;
    std::wstring shown;
    text.convert("ab\xe2\x82", shown);
    EXPECT_EQ(shown, L"ab");
    text.convert("\xac", shown);
    EXPECT_EQ(shown, L"ab\u20ac");
}

TEST(console_text, a_console_shows_the_text_as_written) {
    if (!::AllocConsole() && ::GetConsoleWindow() == nullptr) {
        GTEST_SKIP() << "no console to write to: without a display wine makes none "
                        "(AllocConsole: error "
                     << ::GetLastError() << ")";
    }
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    ::SetConsoleOutputCP(437);
    platform::windows::console_text text;
    std::wstring wide;
    text.convert("h\xc3", wide);
    text.convert("\xa9llo", wide);
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
    wchar_t row[5] = {};
    DWORD read = 0;
    const COORD start{0, info.dwCursorPosition.Y};
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, row, 5, start, &read));
    EXPECT_EQ(std::wstring_view(row, read), L"h\u00e9llo");
    ::CloseHandle(console);
    ::FreeConsole();
}

}  // namespace
