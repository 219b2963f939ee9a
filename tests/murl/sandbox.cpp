/*
 * Lays out throw-away homes on disk and runs the built murl against them as a child process. A
 * sandbox only prepares files, while a murl_command gathers program, environment and arguments in
 * one process spec and starts nothing until a run method is called. Running leaves the spec
 * unchanged, so one command can be run again. A failed start is thrown, whereas murl's own exit
 * code comes back in the captured output for the test to judge.
 */
#include "sandbox.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/current_executable.h"

namespace murl_tests {

std::filesystem::path built_murl() {
    // A char8_t view makes the path constructor read the text as UTF-8; plain char text would be
    // read in the native narrow encoding, which on Windows need not be UTF-8.
    return std::filesystem::path(std::u8string_view(MURL_UNDER_TEST));
}

sandbox::sandbox() {
    std::filesystem::create_directories(path() / ".claude" / "plugins");
}

std::filesystem::path sandbox::write(const std::filesystem::path& relative,
                                     std::string_view content) const {
    return dir_.write(relative, content);
}

void sandbox::seed_listener(std::string_view id, std::uint32_t pid) const {
    const auto dir = registration(id);
    std::filesystem::create_directories(dir / "inbox");
    write(dir / "ready", "");
    // The id goes into the JSON unescaped, so it must hold no quotes or backslashes. No process
    // start time is recorded.
    write(dir / "info.json", R"({"murl_id":")" + std::string(id) +
                                 R"(","started":"2026-04-19T00:00:00Z","mode":"listen","pid":)" +
                                 std::to_string(pid) +
                                 R"(,"session_id":"test","state":"listener"})");
}

std::filesystem::path sandbox::install_newer_murl() const {
    const auto install_dir = path() / "install";
    std::filesystem::create_directories(install_dir);
    const auto copy = install_dir / platform::executable_file_name("murl");
    // Overwriting lets a second call in the same sandbox succeed instead of failing on the
    // existing copy.
    std::filesystem::copy_file(built_murl(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // A backslash starts an escape in JSON, so each is doubled: C:\a is written as C:\\a. Other
    // characters pass through unchanged.
    std::string escaped;
    for (const char c : install_dir.string()) {
        escaped += c;
        if (c == '\\') {
            escaped += c;
        }
    }
    write(".claude/plugins/installed_plugins.json",
          R"({"version":2,"plugins":{"trel@quarn":[{"installPath":")" + escaped +
              R"(","version":"test-bin-b","scope":"user"}]}})");
    return copy;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // An empty file yields an empty string; only a failed open throws.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

murl_command::murl_command(const sandbox& home) {
    spec_.program = built_murl();
    const auto home_text = home.path().string();
    spec_.environment = {
        {"HOME", home_text},
        {"USERPROFILE", home_text},
        {"TREL_HOME", home.data_root().string()},
    };
}

murl_command& murl_command::env(std::string name, std::string value) {
    // Appends without looking for an earlier entry of the same name, so setting HOME here leaves
    // two HOME entries in the spec.
    spec_.environment.push_back({std::move(name), std::move(value)});
    return *this;
}

murl_command& murl_command::args(std::initializer_list<std::string_view> arguments) {
    for (const auto argument : arguments) {
        spec_.arguments.emplace_back(argument);
    }
    return *this;
}

platform::captured_output murl_command::run() const {
    std::error_code error;
    auto out = platform::run_captured(spec_, error);
    if (error) {
        throw std::runtime_error("failed to run murl: " + error.message());
    }
    return out;
}

platform::captured_output murl_command::run_with_standard_output_to(
    const std::filesystem::path& file) const {
    platform::process_spec through_shell = spec_;
    // With -c, the first argument after the script becomes $0 (murl) and the next $1 (the output
    // file). The shift drops the file, leaving murl's own arguments in "$@". Because of exec, murl
    // replaces the shell, and its exit status is the one captured.
    through_shell.program = "/bin/sh";
    // The paths and arguments reach the script as its parameters, never as
    // part of its text.
    through_shell.arguments = {"-c", R"(out=$1; shift; exec "$0" "$@" >"$out")",
                               spec_.program.string(), file.string()};
    through_shell.arguments.insert(through_shell.arguments.end(), spec_.arguments.begin(),
                                   spec_.arguments.end());
    std::error_code error;
    auto out = platform::run_captured(through_shell, error);
    // This covers only starting the shell. If the shell cannot open the file or run murl, that
    // shows as a nonzero code with a message on standard error.
    if (error) {
        throw std::runtime_error("failed to run murl through /bin/sh: " + error.message());
    }
    return out;
}

}  // namespace murl_tests
