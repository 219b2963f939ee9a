// Windows only: a run of a program whose command line is given as it is, for
// the tests of how a program splits a line that this tree's quoting
// (platform/command_line.h) did not build, such as `"say ""hi"" now"`.
//
//   const captured_output out = run_raw_command_line(
//       program, LR"("C:\x\murl.exe" send bob "say ""hi"" now")", {{"TREL_HOME", dir}});
//
// The line goes to CreateProcessW unchanged, its first word included: that is
// the program's own name as it reads it. The child gets this process's
// environment with `environment` added over it, standard input at end of
// file, and standard output and error captured to their ends; the run waits
// without a time limit. Throws fixture_error when the child cannot be started
// or waited for.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/fixture_error.h"
#include "platform/child_environment.h"
#include "platform/process.h"
#include "platform/windows/environment_block.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"
#include "run_captured.h"

namespace handoff_integration {

namespace raw_command_line_detail {

inline std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

inline std::wstring environment_block(const std::vector<platform::environment_variable>& added) {
    std::vector<platform::basic_environment_variable<wchar_t>> wide;
    for (const auto& variable : added) {
        wide.push_back({platform::windows::to_wide(variable.name).value(),
                        platform::windows::to_wide(variable.value).value()});
    }
    std::wstring block;
    for (const auto& entry : platform::merge_environment(
             platform::windows::environment_block_entries(), wide, platform::name_case::ignored)) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// A pipe whose one end (the child's) alone is inheritable.
inline void make_pipe(platform::windows::unique_handle& read,
                      platform::windows::unique_handle& write, bool child_reads) {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!::CreatePipe(&r, &w, nullptr, 0)) {
        throw fixture_error("failed to make a pipe", last_error());
    }
    read.reset(r);
    write.reset(w);
    ::SetHandleInformation(child_reads ? r : w, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

inline void read_to_end(HANDLE source, std::string& sink) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(source, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        sink.append(buffer, got);
    }
}

}  // namespace raw_command_line_detail

inline captured_output run_raw_command_line(
    const std::filesystem::path& program, std::wstring line,
    const std::vector<platform::environment_variable>& environment = {}) {
    using namespace raw_command_line_detail;
    using platform::windows::unique_handle;
    unique_handle input_read, input_write, output_read, output_write, error_read, error_write;
    make_pipe(input_read, input_write, true);
    make_pipe(output_read, output_write, false);
    make_pipe(error_read, error_write, false);

    // The child inherits these three handles and no other, whatever another
    // thread starts meanwhile.
    HANDLE inherited[] = {input_read.get(), output_write.get(), error_write.get()};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     sizeof inherited, nullptr, nullptr)) {
        throw fixture_error("failed to list the handles to inherit", last_error());
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input_read.get();
    startup.StartupInfo.hStdOutput = output_write.get();
    startup.StartupInfo.hStdError = error_write.get();
    std::wstring block = environment_block(environment);
    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                          block.data(), nullptr, &startup.StartupInfo, &info);
    const std::error_code start_error = last_error();
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) {
        throw fixture_error("failed to start " + program.string(), start_error);
    }
    const unique_handle process(info.hProcess);
    const unique_handle thread(info.hThread);
    input_read.reset();
    input_write.reset();
    output_write.reset();
    error_write.reset();

    captured_output out;
    std::thread error_reader([&] { read_to_end(error_read.get(), out.standard_error); });
    read_to_end(output_read.get(), out.standard_output);
    error_reader.join();
    DWORD status = 0;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), &status)) {
        throw fixture_error("failed to wait for " + program.string(), last_error());
    }
    out.code = static_cast<platform::exit_code>(status);
    return out;
}

}  // namespace handoff_integration
