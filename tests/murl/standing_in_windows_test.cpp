// Windows only: a murl that stands in for another one, a relaying listener or
// a start-up forward (which on Windows starts its target and waits for it),
// takes that murl along when it is killed outright: the child runs in a job
// object that kills it when the job's last handle closes. What that murl
// starts ends with the job as well, but for a helper it starts to outlive it
// (CREATE_BREAKAWAY_FROM_JOB), which lives on as it would on Linux; once that
// murl has ended by itself, whatever it left running lives on.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "fixtures/cli_command.h"
#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"
#include "fixtures/plugin_manifest.h"
#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "platform/process.h"
#include "run_captured.h"
#include "unit_fixtures.h"

namespace {

using namespace handoff_integration;

struct handle {
    HANDLE value;
    explicit handle(HANDLE h) : value(h) {}
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
    ~handle() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value);
        }
    }
};

// The pid of the process that started `pid`, from the system's process list.
std::optional<DWORD> parent_of(DWORD pid) {
    const handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.value == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.value, &entry); more;
         more = ::Process32NextW(snapshot.value, &entry)) {
        if (entry.th32ProcessID == pid) {
            return entry.th32ParentProcessID;
        }
    }
    return std::nullopt;
}

struct child_and_parent {
    DWORD child;
    DWORD parent;
};

// The running listener for `id` that `murl list` shows and the process that
// started it, once that is not this test process (within 30 s): the murl this
// test starts registers the id first, and the murl it stands in for takes the
// registration over.
std::optional<child_and_parent> listener_started_by_a_child(const std::filesystem::path& home,
                                                            const std::string& id) {
    const std::string prefix = id + " state=listener pid=";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        const auto list = cli_command(home).args({"list"}).capture();
        const std::string& out = list.standard_output;
        if (out.starts_with(prefix) && contains(out, " alive=yes")) {
            const auto child = static_cast<DWORD>(std::stoul(out.substr(prefix.size())));
            const auto parent = parent_of(child);
            if (parent.has_value() && *parent != ::GetCurrentProcessId()) {
                return child_and_parent{child, *parent};
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

TEST(murl_standing_in, killed_outright_leaves_no_child_murl_holding_the_id) {
    struct row {
        const char* name;
        bool guard;  // set: no start-up forward, so poll relays
    };
    const row rows[] = {{"relaying listener", true}, {"start-up forward", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const sandbox_home home = make_home();
        install_newer_cli(home.path());
        cli_command command(home.path());
        if (r.guard) {
            command.env("TREL_TRAMPOLINE_GUARD", "1");
        }
        command.args({"poll", "bob", "listen", "--pulse-interval", "30"});
        auto listening = std::async(std::launch::async, [&] { return command.capture(); });

        const auto pids = listener_started_by_a_child(home.path(), "bob");
        if (!pids.has_value()) {
            // The murl started here ends with its pulse; what it said tells why.
            const auto out = listening.get();
            ADD_FAILURE() << "no child murl took bob's registration over; murl list shows:\n"
                          << cli_command(home.path()).args({"list"}).capture().standard_output
                          << "the murl started here ended with " << out.code << ":\n"
                          << out.standard_error;
            continue;
        }
        const DWORD child = pids->child;
        const DWORD parent = pids->parent;
        const handle child_process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child));
        const handle parent_process(::OpenProcess(PROCESS_TERMINATE, FALSE, parent));
        ASSERT_NE(child_process.value, nullptr) << ::GetLastError();
        ASSERT_NE(parent_process.value, nullptr) << ::GetLastError();
        ASSERT_TRUE(::TerminateProcess(parent_process.value, 9)) << ::GetLastError();

        if (::WaitForSingleObject(child_process.value, 10000) != WAIT_OBJECT_0) {
            ::TerminateProcess(child_process.value, 1);
            listening.get();
            ADD_FAILURE() << "the child murl outlived the murl that stood in for it";
            continue;
        }
        EXPECT_EQ(listening.get().code, 9);

        std::filesystem::remove(manifest_path(home.path()));
        const auto next = cli_command(home.path())
                              .args({"poll", "bob", "listen", "--pulse-interval", "1"})
                              .capture();
        EXPECT_EQ(next.code, 3) << next.standard_error;
        EXPECT_FALSE(contains(next.standard_error, "DUPLICATE")) << next.standard_error;
    }
}

// The helpers a newer murl started, as detaching_murl reports them.
struct helpers {
    DWORD breaking_away = 0;
    DWORD staying = 0;
};

std::optional<helpers> helpers_in(const std::string& output) {
    const auto at = output.find("helpers ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream words(output.substr(at + 8));
    helpers started;
    if (!(words >> started.breaking_away >> started.staying)) {
        return std::nullopt;
    }
    return started;
}

// A newer murl that ended by itself leaves its helpers running, the one that
// broke away from the job (JOB_OBJECT_LIMIT_BREAKAWAY_OK) and the one that
// did not, as it does run without a stand-in (the control row): the job kills
// what is left in it only when the stand-in is killed (above). (A murl that is
// itself in a job that forbids breaking away cannot let a helper leave; wine
// runs these tests in no job, so that case is not shown here.)
TEST(murl_standing_in, leaves_the_helpers_of_a_newer_murl_that_ended_by_itself_running) {
    struct row {
        const char* name;
        bool guard;   // set: no start-up forward, so poll relays
        bool direct;  // set: the newer murl run by this test, with no stand-in
        std::initializer_list<std::string_view> args;
    };
    const row rows[] = {
        {"start-up forward", false, false, {"list"}},
        {"relaying listener", true, false, {"poll", "bob", "listen", "--pulse-interval", "2"}},
        {"the newer murl run directly", false, true, {"list"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const sandbox_home home = make_home();
        const temporary_directory install = make_temporary_directory();
        std::filesystem::copy_file(DETACHING_MURL, install.path() / installed_cli_file_name());
        write_manifest(home.path(), manifest_for(install.path()));
        cli_command command(home.path());
        if (r.guard) {
            command.env("TREL_TRAMPOLINE_GUARD", "1");
        }
        platform::process_spec spec = command.args(r.args).process();
        if (r.direct) {
            spec.program = install.path() / installed_cli_file_name();
        }
        std::error_code error;
        const auto out = handoff_integration::run_captured(spec, error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(out.code, 0) << out.standard_error;
        const auto started = helpers_in(out.standard_output);
        if (!started) {
            ADD_FAILURE() << "the newer murl started no helpers: " << out.standard_output
                          << out.standard_error;
            continue;
        }

        const handle breaking_away(
            ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, started->breaking_away));
        const handle staying(
            ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, started->staying));
        for (const HANDLE helper : {breaking_away.value, staying.value}) {
            SCOPED_TRACE(helper == breaking_away.value ? "the helper that broke away"
                                                       : "the helper that stayed");
            // One that ended may be gone from the system's list already.
            if (helper == nullptr) {
                ADD_FAILURE() << "it is gone: " << ::GetLastError();
                continue;
            }
            // A kill on the job's close would take a moment to land.
            EXPECT_EQ(::WaitForSingleObject(helper, 1000), static_cast<DWORD>(WAIT_TIMEOUT))
                << "it ended with the murl that started it";
            ::TerminateProcess(helper, 1);
        }
    }
}

}  // namespace
