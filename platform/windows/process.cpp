// The Windows steps of a run: CreateProcessW with an explicit list of the
// handles the child inherits, ReadFile, WaitForSingleObject.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/command_line.h"
#include "platform/process_steps.h"
#include "platform/windows/environment_block.h"
#include "platform/windows/read_all.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

namespace platform::process_steps {

struct child {
    windows::unique_handle process;
    windows::unique_handle output;  // read ends, when piped
    windows::unique_handle error;
};

namespace {

std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

struct pipe_ends {
    windows::unique_handle read;
    windows::unique_handle write;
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
    std::vector<basic_environment_variable<wchar_t>> additions;
    for (const auto& variable : spec.environment) {
        auto name = windows::to_wide(variable.name);
        auto value = windows::to_wide(variable.value);
        if (!name || !value) {
            error = {ERROR_NO_UNICODE_TRANSLATION, std::system_category()};
            return false;
        }
        additions.push_back({std::move(*name), std::move(*value)});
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

bool fits(const std::wstring& line) {
    return line.size() + 1 <= windows_command_line_limit;
}

// Starts the child with the given standard handles, which are the only
// handles it inherits. A null or invalid standard handle is passed on as it
// is and not inherited.
// With `suspended`, the child's first thread waits to be resumed, and its
// handle is returned there.
bool spawn(const process_spec& spec, HANDLE input, HANDLE output, HANDLE errors,
           windows::unique_handle& process, std::error_code& error,
           windows::unique_handle* suspended = nullptr) {
    std::wstring line;
    std::wstring environment;
    if (!command_line(spec, line, error) || !environment_block(spec, environment, error)) {
        return false;
    }
    // Windows refuses such a line with this error; wine would start the
    // program with the line cut short, its last arguments lost or changed.
    if (!fits(line)) {
        error = {ERROR_FILENAME_EXCED_RANGE, std::system_category()};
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
    if (suspended != nullptr) {
        flags |= CREATE_SUSPENDED;
    }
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

    // Wine now and then loses a new process while it starts, before the
    // process has run any of its own code, and CreateProcessW then fails with
    // ERROR_INTERNAL_ERROR, which nothing in the call can cause; the same call
    // made again at once succeeds. Only that error is tried again: no program
    // runs twice, and every other failure is reported at once. (The
    // integration suite's runner, which starts the CLI here, records this as
    // its one departure from starting nothing twice.)
    constexpr int start_attempts = 3;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    for (int attempt = 0; attempt < start_attempts && !started; ++attempt) {
        started = ::CreateProcessW(
            spec.program.c_str(), line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
            flags, environment.data(),
            spec.working_directory.empty() ? nullptr : spec.working_directory.c_str(),
            &startup.StartupInfo, &info);
        if (!started) {
            error = last_error();
            if (error.value() != ERROR_INTERNAL_ERROR) {
                break;
            }
        }
    }
    if (started) {
        error.clear();
    }
    if (startup.lpAttributeList != nullptr) {
        ::DeleteProcThreadAttributeList(startup.lpAttributeList);
    }
    if (!started) {
        return false;
    }
    windows::unique_handle thread(info.hThread);
    process.reset(info.hProcess);
    if (suspended != nullptr) {
        *suspended = std::move(thread);
    }
    return true;
}

// An inheritable copy of one of this process's standard handles.
windows::unique_handle inheritable_copy(DWORD which) {
    HANDLE original = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    if (original == nullptr || original == INVALID_HANDLE_VALUE ||
        !::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return windows::unique_handle();
    }
    return windows::unique_handle(copy);
}

// Starts the child with inheritable copies of this process's standard
// handles, as spawn does with any others.
bool spawn_inheriting(const process_spec& spec, windows::unique_handle& process,
                      std::error_code& error, windows::unique_handle* suspended = nullptr) {
    const windows::unique_handle input = inheritable_copy(STD_INPUT_HANDLE);
    const windows::unique_handle output = inheritable_copy(STD_OUTPUT_HANDLE);
    const windows::unique_handle errors = inheritable_copy(STD_ERROR_HANDLE);
    return spawn(spec, input.get(), output.get(), errors.get(), process, error, suspended);
}

windows::unique_handle& end_of(child& started, output_pipe pipe) {
    return pipe == output_pipe::output ? started.output : started.error;
}

}  // namespace

void child_deleter::operator()(child* started) const noexcept {
    delete started;
}

owned_child start(const process_spec& spec, standard_streams streams, std::error_code& error) {
    owned_child started(new child);
    if (streams == standard_streams::inherited) {
        if (!spawn_inheriting(spec, started->process, error)) {
            return nullptr;
        }
        return started;
    }

    pipe_ends input;
    pipe_ends output;
    pipe_ends errors;
    if (!make_pipe(input, true, error) || !make_pipe(output, false, error) ||
        !make_pipe(errors, false, error)) {
        return nullptr;
    }
    if (!spawn(spec, input.read.get(), output.write.get(), errors.write.get(), started->process,
               error)) {
        return nullptr;
    }
    // Only the child may keep the other ends; it reads end of file at once.
    started->output = std::move(output.read);
    started->error = std::move(errors.read);
    return started;
}

void read_to_end(child& started, output_pipe pipe, std::string& sink) {
    // ERROR_BROKEN_PIPE is a pipe's normal end: every writer has closed it.
    // Any other failure leaves a stream whose rest is unknown, which is
    // taken as none.
    const DWORD failed = windows::read_all(end_of(started, pipe).get(), sink);
    if (failed != 0 && failed != ERROR_BROKEN_PIPE) {
        sink.clear();
    }
}

void close_unread(child& started, output_pipe pipe) noexcept {
    end_of(started, pipe).reset();
}

exit_code wait_for_exit(child& started, std::error_code& error) {
    DWORD status = 0;
    if (::WaitForSingleObject(started.process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(started.process.get(), &status)) {
        error = last_error();
        return -1;
    }
    return static_cast<exit_code>(status);
}

}  // namespace platform::process_steps

namespace platform {
namespace {

// Console events reach every process of the console: the child gets its own,
// and this process waits for what the child makes of them.
BOOL WINAPI leave_to_child(DWORD) {
    return TRUE;
}

// A job that kills its processes when its last handle closes; no job when the
// system refuses one. A process in it may start a child outside it by asking
// (CREATE_BREAKAWAY_FROM_JOB): a helper the stood-in program means to outlive
// it, as it would on Linux. Nothing leaves unasked, so every other process it
// starts still ends with this one.
windows::unique_handle make_kill_on_close_job() {
    windows::unique_handle job(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof limits)) {
        job.reset();
    }
    return job;
}

// Lets the processes left in `job` live on once its handle closes: after the
// stood-in program ended by itself, what it left running is what it would
// have left without this process in between. Only a kill of this process,
// which never gets here, still closes the job with its limit.
void keep_what_is_left(HANDLE job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

}  // namespace

std::optional<overlong_command_line> overlong_command_line_of(const process_spec& spec) {
    std::wstring line;
    std::error_code error;
    if (!process_steps::command_line(spec, line, error) || process_steps::fits(line)) {
        return std::nullopt;
    }
    return overlong_command_line{.length = line.size() + 1, .limit = windows_command_line_limit};
}

exit_code run_standing_in(const process_spec& spec, std::error_code& error) {
    using namespace process_steps;
    error.clear();
    windows::unique_handle process;
    windows::unique_handle thread;
    if (!spawn_inheriting(spec, process, error, &thread)) {
        return -1;
    }
    // Put in the job before it runs, so that nothing it starts escapes. Where
    // the system refuses a job (an enclosing one that forbids it), the child
    // runs all the same, and may then outlive this process.
    const windows::unique_handle job = make_kill_on_close_job();
    if (job) {
        ::AssignProcessToJobObject(job.get(), process.get());
    }
    ::SetConsoleCtrlHandler(leave_to_child, TRUE);
    ::ResumeThread(thread.get());
    DWORD status = 0;
    const bool ended = ::WaitForSingleObject(process.get(), INFINITE) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(process.get(), &status);
    if (!ended) {
        error = last_error();
    } else if (job) {
        keep_what_is_left(job.get());
    }
    ::SetConsoleCtrlHandler(leave_to_child, FALSE);
    return ended ? static_cast<exit_code>(status) : -1;
}

}  // namespace platform
