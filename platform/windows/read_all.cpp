#include "platform/windows/read_all.h"

namespace platform::windows {

DWORD read_all(HANDLE source, std::string& sink) {
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source, buffer, sizeof buffer, &got, nullptr)) {
            return ::GetLastError();
        }
        if (got == 0) {
            return 0;
        }
        sink.append(buffer, got);
    }
}

}  // namespace platform::windows
