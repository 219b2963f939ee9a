// Waiting for a listener started in the background to register.
//
//   const pid_t pid = start_cli_child(cli_command(home).args({"poll", "bob", ...}), ...);
//   const auto info = registered_listener(home, "bob", pid);
//   ASSERT_TRUE(info) << "the listener registered";
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "fixtures/listener_fixture.h"
#include "platform/process_liveness.h"
#include "store/listener_info.h"

namespace listener_waiting {

// The descriptor of the registration of `id` in the sandbox home `home` once
// a listener has registered in it (`ready` there, state "listener"), and,
// when `pid` is given, once that listener is the process `pid`; none after
// `wait`.
inline std::optional<store::listener_info> registered_listener(
    const std::filesystem::path& home, std::string_view id,
    std::optional<platform::process_id> pid = std::nullopt,
    std::chrono::seconds wait = std::chrono::seconds(30)) {
    const auto registration = handoff_integration::registration_path(home, id);
    const auto give_up = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < give_up) {
        std::error_code missing;
        if (std::filesystem::exists(registration / "ready", missing)) {
            std::ifstream in(registration / "info.json", std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            auto info = store::parse_info_json(text.str());
            if (info && info->state == "listener" && (!pid || info->pid == *pid)) {
                return info;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace listener_waiting
