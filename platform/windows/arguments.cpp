#include "platform/arguments.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace {

// What the C runtime takes besides the arguments: the mode of its allocation
// failures, which it sets again from this.
struct runtime_start_up_info {
    int new_mode;
};

}  // namespace

// The C runtime's wide split of the command line (msvcrt.dll), the call the
// mingw-w64 start-up code makes for a program whose entry point is wmain, and
// the new mode that code passes it (mingw-w64's own, 0 unless the program
// links another). Its headers keep both to that start-up code, so they are
// declared here.
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                                      int expand_wildcards, runtime_start_up_info* start_up);
extern "C" int _newmode;

namespace platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    // Its rules are the C runtime's, not CommandLineToArgvW's (which reads
    // `""` inside quotes as the end of the quoted part), so murl reads a line
    // as the programs beside it do; and SHELL32, where CommandLineToArgvW
    // lives, would cost start-up as much as a whole small program. No
    // wildcards: a `*` is message text, as a shell leaves it. The new mode is
    // the one the start-up code passed, so that the call changes nothing else.
    int count = 0;
    wchar_t** wide_args = nullptr;
    wchar_t** environment = nullptr;
    runtime_start_up_info start_up{_newmode};
    if (__wgetmainargs(&count, &wide_args, &environment, 0, &start_up) < 0 ||
        wide_args == nullptr) {
        // Only memory exhaustion gets here; the narrow arguments are all there is.
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        args.push_back(windows::to_utf8(wide_args[i]));
    }
    return args;
}

}  // namespace platform
