// Windows only: a data root whose path is longer than MAX_PATH (260 UTF-16
// units) works for every command, and what send stores there is what list
// and poll find: folders are listed through the system's own search on the
// extended-length form, never through a fixed-size buffer that would list
// another folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/cli_command.h"
#include "fixtures/decoded_text.h"
#include "fixtures/sandbox_home.h"
#include "platform/utf8_path.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;
namespace fs = std::filesystem;

// `path`, absolute, made with each missing folder on the way through the
// extended-length form.
fs::path make_long_folders(const fs::path& base, int levels) {
    std::wstring path = L"\\\\?\\" + fs::absolute(base).wstring();
    fs::path plain = base;
    for (int i = 0; i < levels; ++i) {
        const std::wstring name(100, static_cast<wchar_t>(L'a' + i));
        path += L"\\" + name;
        plain /= name;
        EXPECT_TRUE(::CreateDirectoryW(path.c_str(), nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS)
            << ::GetLastError();
    }
    return plain;
}

TEST(long_data_root, every_command_works_and_what_is_sent_is_found) {
    const sandbox_home home = make_home();
    const fs::path root = make_long_folders(home.path(), 3) / "murl-data";
    ASSERT_GT(root.wstring().size(), 300u);
    const auto run = [&](std::initializer_list<std::string_view> words) {
        return cli_command(home.path())
            .env("TREL_HOME", platform::utf8_from_path(root))
            .args(words)
            .capture();
    };
    const auto sent = run({"send", "bob", "far away"});
    ASSERT_EQ(sent.code, 0) << sent.standard_error;
    const auto listed = run({"list"});
    EXPECT_EQ(listed.code, 0) << listed.standard_error;
    EXPECT_TRUE(contains(listed.standard_output, "bob")) << listed.standard_output;
    const auto polled = run({"poll", "bob", "listen", "--pulse-interval", "1"});
    EXPECT_EQ(polled.code, 0) << polled.standard_error;
    EXPECT_TRUE(contains(polled.standard_output, "bytes=8\nfar away\n")) << polled.standard_output;
    std::string name = sent.standard_output;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
    }
    const auto acked = run({"ack", "bob", name});
    EXPECT_EQ(acked.code, 0) << acked.standard_error;
    const auto again = run({"poll", "bob", "listen", "--pulse-interval", "1"});
    EXPECT_FALSE(contains(again.standard_output, "far away")) << again.standard_output;
}

}  // namespace
