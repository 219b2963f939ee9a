// Windows only: a stand-in for a newer murl that starts helpers, for the
// tests of the job a murl that stands in for another keeps it in. Installed
// as a plugin's murl.exe, whatever it is asked it starts two copies of itself
// that wait, both detached and inheriting no handle: the first with
// CREATE_BREAKAWAY_FROM_JOB (a helper meant to outlive it), the second
// without. It writes "helpers <first pid> <second pid>" and a line break on
// standard output and exits 0; when a start fails, it writes why on standard
// error and exits 1.
//
//   detaching_murl.exe wait    what the copies run: waits 60 s, then exits
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Starts this program with "wait"; returns its pid, or 0 after saying why.
DWORD start_waiting_copy(DWORD flags, const char* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        std::fprintf(stderr, "cannot name this program: %lu\n", ::GetLastError());
        return 0;
    }
    std::wstring line = L"\"" + std::wstring(self, length) + L"\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and none of them: no pipe is held open
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, flags | DETACHED_PROCESS,
                          nullptr, nullptr, &startup, &info)) {
        std::fprintf(stderr, "failed to start the %s helper: error %lu\n", name, ::GetLastError());
        return 0;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return info.dwProcessId;
}

}  // namespace

int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wcscmp(argv[1], L"wait") == 0) {
        ::Sleep(60 * 1000);
        return 0;
    }
    const DWORD breaking_away = start_waiting_copy(CREATE_BREAKAWAY_FROM_JOB, "breaking-away");
    const DWORD staying = start_waiting_copy(0, "staying");
    if (breaking_away == 0 || staying == 0) {
        return 1;
    }
    std::printf("helpers %lu %lu\n", breaking_away, staying);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
