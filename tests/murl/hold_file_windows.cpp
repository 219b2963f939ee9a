// A test program that holds a file open as another program would:
//
//   hold_file <file> <sharing> <milliseconds> <ready file>
//
// opens <file> (it must exist) for reading and writing, sharing it with
// others as <sharing> says (any of the letters r, w and d for
// FILE_SHARE_READ, FILE_SHARE_WRITE and FILE_SHARE_DELETE, or "none"),
// creates <ready file> once it holds it, holds it for <milliseconds> and
// ends with 0. Exit 1, with the reason on standard error, when it cannot open
// the file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fputs("usage: hold_file <file> <sharing> <milliseconds> <ready file>\n", stderr);
        return 64;
    }
    DWORD sharing = 0;
    for (const wchar_t letter : std::wstring_view(argv[2])) {
        sharing |= letter == L'r'   ? FILE_SHARE_READ
                   : letter == L'w' ? FILE_SHARE_WRITE
                   : letter == L'd' ? FILE_SHARE_DELETE
                                    : 0;
    }
    const HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file: error %lu\n", ::GetLastError());
        return 1;
    }
    const HANDLE ready = ::CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) {
        ::CloseHandle(ready);
    }
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    ::CloseHandle(file);
    return 0;
}
