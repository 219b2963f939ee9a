// Windows only: a file of the store held open by another program (the
// hold_file test program, as HOLD_FILE), and the murl runs the tests of such
// files make in a sandbox home.
//
//   const held_file writer(inbox / name, "none", std::chrono::milliseconds(3000));
//   const auto polled = one_pulse(home.path());   // bob listens for one second
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/cli_command.h"
#include "platform/process.h"
#include "run_captured.h"
#include "test_thread.h"

namespace held_files {

// A pulse of one second that finds nothing ends with this code.
inline constexpr int pulse_elapsed = 3;

// A hold_file run on its own thread, holding `file` with `sharing` (the
// letters r, w and d, or "none") for `how_long`; the constructor returns once
// the file is held, the destructor once the holder has ended.
class held_file {
public:
    held_file(const std::filesystem::path& file, const std::string& sharing,
              std::chrono::milliseconds how_long)
        : ready_(file.parent_path().parent_path() / (file.filename().string() + ".held")) {
        platform::process_spec spec{
            HOLD_FILE,
            {file.string(), sharing, std::to_string(how_long.count()), ready_.string()},
            {},
            {}};
        thread_ = handoff_integration::test_thread([spec] {
            std::error_code error;
            (void)handoff_integration::run_captured(spec, error);
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(ready_) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(std::filesystem::exists(ready_)) << "the holder never held " << file;
    }
    ~held_file() {
        thread_.join();
        std::error_code ignored;
        std::filesystem::remove(ready_, ignored);
    }
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

private:
    std::filesystem::path ready_;
    handoff_integration::test_thread thread_;
};

// `poll bob listen --pulse-interval 1`, and `more` after it.
inline handoff_integration::captured_output one_pulse(
    const std::filesystem::path& home, std::initializer_list<std::string_view> more = {}) {
    handoff_integration::cli_command poll(home);
    poll.args({"poll", "bob", "listen", "--pulse-interval", "1"});
    for (const std::string_view word : more) {
        poll.arg(std::string(word));
    }
    return poll.capture();
}

// Sends `text` to bob; the message's name.
inline std::string sent_name(const std::filesystem::path& home, const std::string& text) {
    const auto sent = handoff_integration::cli_command(home).args({"send", "bob", text}).capture();
    EXPECT_EQ(sent.code, 0) << sent.standard_error;
    std::string name = sent.standard_output;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
    }
    return name;
}

}  // namespace held_files
