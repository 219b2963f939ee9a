#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/child_environment.h"
#include "platform/command_line.h"
#include "platform/windows/environment_block.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// An owned kernel handle, closed when released.
class handle {
public:
    handle() = default;
    explicit handle(HANDLE value) : value_(value) {}
    handle(handle&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    handle& operator=(handle&& other) noexcept {
        reset(std::exchange(other.value_, nullptr));
        return *this;
    }
    ~handle() { reset(); }

    HANDLE get() const { return value_; }
    void reset(HANDLE value = nullptr) {
        if (value_ != nullptr && value_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value_);
        }
        value_ = value;
    }

private:
    HANDLE value_ = nullptr;
};

struct pipe_ends {
    handle read;
    handle write;
};

// Both ends start non-inheritable; only the child's end is then marked
// inheritable, and every child is started with an explicit list of the
// handles it may inherit, so a child started by another thread at the same
// moment never receives this pipe.
bool make_pipe(pipe_ends& ends, bool child_reads, std::error_code& error) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &attributes, 0)) {
        error = last_error();
        return false;
    }
    ends.read.reset(read);
    ends.write.reset(write);
    HANDLE child_end = child_reads ? read : write;
    if (!::SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        error = last_error();
        return false;
    }
    return true;
}

// The environment block CreateProcessW takes: NUL-terminated entries and one
// more NUL at the end.
bool environment_block(const process_spec& spec, std::wstring& block, std::error_code& error) {
    std::vector<std::pair<std::wstring, std::wstring>> additions;
    for (const auto& variable : spec.environment) {
        auto name = windows::to_wide(variable.name);
        auto value = windows::to_wide(variable.value);
        if (!name || !value) {
            error = {ERROR_NO_UNICODE_TRANSLATION, std::system_category()};
            return false;
        }
        additions.emplace_back(std::move(*name), std::move(*value));
    }
    for (const auto& entry :
         merge_environment(windows::environment_block_entries(), additions, name_case::ignored)) {
        block.append(entry);
        block.push_back(L'\0');
    }
    if (block.empty()) {
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return true;
}

bool command_line(const process_spec& spec, std::wstring& line, std::error_code& error) {
    std::vector<std::wstring> words{spec.program.native()};
    for (const auto& argument : spec.arguments) {
        auto wide = windows::to_wide(argument);
        if (!wide) {
            error = {ERROR_NO_UNICODE_TRANSLATION, std::system_category()};
            return false;
        }
        words.push_back(std::move(*wide));
    }
    line = windows_command_line(words);
    return true;
}

// Starts the child with the given standard handles, which are the only
// handles it inherits. A null or invalid standard handle is passed on as it
// is and not inherited.
bool spawn(const process_spec& spec, HANDLE input, HANDLE output, HANDLE errors, handle& process,
           std::error_code& error) {
    std::wstring line;
    std::wstring environment;
    if (!command_line(spec, line, error) || !environment_block(spec, environment, error)) {
        return false;
    }

    std::vector<HANDLE> inherited;
    for (HANDLE h : {input, output, errors}) {
        if (h != nullptr && h != INVALID_HANDLE_VALUE &&
            std::ranges::find(inherited, h) == inherited.end()) {
            inherited.push_back(h);
        }
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;

    std::vector<char> attribute_storage;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attribute_storage.resize(size);
        startup.lpAttributeList =
            reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
        if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)) {
            error = last_error();
            return false;
        }
        if (!::UpdateProcThreadAttribute(startup.lpAttributeList, 0,
                                         PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                         inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            error = last_error();
            ::DeleteProcThreadAttributeList(startup.lpAttributeList);
            return false;
        }
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }

    PROCESS_INFORMATION info{};
    const BOOL started = ::CreateProcessW(spec.program.c_str(), line.data(), nullptr, nullptr,
                                          inherited.empty() ? FALSE : TRUE, flags,
                                          environment.data(), nullptr, &startup.StartupInfo, &info);
    if (!started) {
        error = last_error();
    }
    if (startup.lpAttributeList != nullptr) {
        ::DeleteProcThreadAttributeList(startup.lpAttributeList);
    }
    if (!started) {
        return false;
    }
    ::CloseHandle(info.hThread);
    process.reset(info.hProcess);
    return true;
}

exit_code wait_for(const handle& process, std::error_code& error) {
    DWORD status = 0;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), &status)) {
        error = last_error();
        return -1;
    }
    return static_cast<exit_code>(status);
}

void drain(handle source, std::string& sink) {
    char buffer[64 * 1024];
    DWORD got = 0;
    while (::ReadFile(source.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        sink.append(buffer, got);
    }
}

// An inheritable copy of one of this process's standard handles.
handle inheritable_copy(DWORD which) {
    HANDLE original = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    if (original == nullptr || original == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return handle();
    }
    return handle(copy);
}

}  // namespace

captured_output run_captured(const process_spec& spec, std::error_code& error) {
    error.clear();
    pipe_ends input;
    pipe_ends output;
    pipe_ends errors;
    if (!make_pipe(input, true, error) || !make_pipe(output, false, error) ||
        !make_pipe(errors, false, error)) {
        return {};
    }
    handle process;
    if (!spawn(spec, input.read.get(), output.write.get(), errors.write.get(), process, error)) {
        return {};
    }
    // Only the child may keep these ends; the child reads end of file at once.
    input = {};
    output.write.reset();
    errors.write.reset();

    captured_output result;
    std::thread output_reader;
    std::thread error_reader;
    try {
        output_reader =
            std::thread(drain, std::move(output.read), std::ref(result.standard_output));
        error_reader = std::thread(drain, std::move(errors.read), std::ref(result.standard_error));
    } catch (const std::system_error& failure) {
        output.read.reset();
        errors.read.reset();
        if (output_reader.joinable()) {
            output_reader.join();
        }
        std::error_code ignored;
        wait_for(process, ignored);
        error = failure.code();
        return {};
    }
    result.code = wait_for(process, error);
    output_reader.join();
    error_reader.join();
    if (error) {
        return {};
    }
    return result;
}

exit_code run_inheriting(const process_spec& spec, std::error_code& error) {
    error.clear();
    const handle input = inheritable_copy(STD_INPUT_HANDLE);
    const handle output = inheritable_copy(STD_OUTPUT_HANDLE);
    const handle errors = inheritable_copy(STD_ERROR_HANDLE);
    handle process;
    if (!spawn(spec, input.get(), output.get(), errors.get(), process, error)) {
        return -1;
    }
    return wait_for(process, error);
}

}  // namespace platform
