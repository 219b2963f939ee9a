// What the POSIX tests of murl's inputs share: a shell line run to its end,
// and the messages an inbox holds.
//
//   const auto out = run_shell("head -c 10 /dev/zero | " + posix_shell_line(spec));
//   EXPECT_EQ(messages_in(inbox), 1u);
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/process.h"
#include "run_captured.h"

namespace shell_run {

// Runs `line` with sh -c and returns what it printed and its exit code;
// throws std::system_error when sh cannot be run.
inline handoff_integration::captured_output run_shell(const std::string& line) {
    std::error_code error;
    auto out = handoff_integration::run_captured(platform::process_spec{.program = "/bin/sh",
                                                                        .arguments = {"-c", line},
                                                                        .environment = {},
                                                                        .working_directory = {}},
                                                 error);
    if (error) {
        throw std::system_error(error, "cannot run sh");
    }
    return out;
}

// How many entries named *.msg the folder `inbox` holds; 0 when there is none.
inline std::size_t messages_in(const std::filesystem::path& inbox) {
    std::size_t count = 0;
    if (std::filesystem::exists(inbox)) {
        for (const auto& entry : std::filesystem::directory_iterator(inbox)) {
            count += entry.path().extension() == ".msg" ? 1 : 0;
        }
    }
    return count;
}

}  // namespace shell_run
