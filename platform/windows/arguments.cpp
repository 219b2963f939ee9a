#include "platform/arguments.h"

#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <memory>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

struct local_free {
    void operator()(LPWSTR* p) const { ::LocalFree(p); }
};

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, local_free> wide_args(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide_args) {
        // Only memory exhaustion gets here; the narrow arguments are all there is.
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        args.push_back(windows::to_utf8(wide_args.get()[i]));
    }
    return args;
}

}  // namespace platform
