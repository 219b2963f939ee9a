/*
 * Starts a small child program and checks what reaches it and what comes back: arguments,
 * variables, working directory, standard input, both output streams and the exit code. child()
 * builds the spec, whose first argument picks what the program does, and run() starts it, records
 * a failure if an error is reported and returns the captured output. Tests that expect an error
 * call the runner directly and look at the error themselves. One test overlaps many children in
 * several threads to show that their pipes stay apart. The last tests cover run_standing_in, whose
 * result is the exit code alone.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/temporary_directory.h"
#include "platform/target_os.h"
#include "run_captured.h"
#include "test_thread.h"

namespace {

using handoff_integration::test_thread;

constexpr bool on_windows = platform::is_windows;

// PROCESS_TEST_CHILD has to be defined by the build as the path of the child program. The empty
// environment adds nothing to what the child inherits, and the empty working directory leaves it
// in the current one.
platform::process_spec child(std::vector<std::string> arguments) {
    return platform::process_spec{.program = std::filesystem::path(PROCESS_TEST_CHILD),
                                  .arguments = std::move(arguments),
                                  .environment = {},
                                  .working_directory = {}};
}

handoff_integration::captured_output run(const platform::process_spec& spec) {
    std::error_code error;
    auto out = handoff_integration::run_captured(spec, error);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After an
    // error the caller still goes on with whatever was captured.
    EXPECT_FALSE(error) << error.message();
    return out;
}

TEST(run_captured, reports_the_exit_code_as_a_signed_value) {
    struct row {
        const char* status;
        platform::exit_code expected;
        bool windows_only;
    };
    // On Windows the last status is the 32-bit value 2^32 - 1073741819 = 3221225477, read back as
    // signed. POSIX hands on only the low eight bits of an exit status, which would be 5, so the
    // row is skipped there.
    const row rows[] = {
        {"0", 0, false},
        {"1", 1, false},
        {"2", 2, false},
        {"64", 64, false},
        {"255", 255, false},
        // A status of 2^31 or more, as a crash leaves it, reads as negative.
        {"-1073741819", -1073741819, true},
    };
    for (const row& r : rows) {
        if (r.windows_only && !on_windows) {
            continue;
        }
        SCOPED_TRACE(r.status);
        EXPECT_EQ(run(child({"exit", r.status})).code, r.expected);
    }
}

// An exit status on POSIX is between 0 and 255, so a negative code cannot be confused with one.
TEST(run_captured, reports_a_child_ended_by_a_signal_as_minus_the_signal_number) {
    if (on_windows) {
        GTEST_SKIP() << "Windows processes always end with an exit status";
    }
    EXPECT_EQ(run(child({"abort"})).code, -6);  // SIGABRT
}

TEST(run_captured, drains_megabytes_on_both_streams_without_blocking_the_child) {
    // 4 MiB is far more than a pipe holds, and the child writes to both streams in turn. A runner
    // that read one stream to its end before the other would leave the child stuck on the full
    // one, and both would wait for ever.
    constexpr std::size_t size = 4 * 1024 * 1024;
    const auto out = run(child({"both", std::to_string(size)}));
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.standard_output, std::string(size, 'x'));
    EXPECT_EQ(out.standard_error, std::string(size, 'x'));
}

TEST(run_captured, gives_the_child_standard_input_at_end_of_file) {
    const auto out = run(child({"stdin"}));
    // The child prints its count only after its input has ended, so "0" shows both that nothing
    // was sent and that the end was seen.
    EXPECT_EQ(out.standard_output, "0");
}

TEST(run_captured, passes_every_argument_through_unchanged) {
    // Windows passes a single command line that the child splits again, and there backslashes are
    // special only in front of a quote. Hence the backslashes at the end, before a quote and in
    // the middle of a path, and the empty argument, which vanishes unless it is quoted.
    std::vector<std::string> arguments = {
        "plain",
        "",
        "two words",
        "tab\there",
        R"(a "quoted" word)",
        R"(trailing backslash\)",
        R"(two trailing backslashes\\)",
        R"(backslash before quote\")",
        R"(C:\path with spaces\)",
        R"(\\server\share)",
        "line\nbreak",
    };
    if (!on_windows) {
        // Non-ASCII arguments need the child to read its wide command line on
        // Windows; the CLI's own tests cover that path.
        arguments.push_back(
            "\xc3\xbcnic\xc3\xb6"
            "de \xe2\x9c\x93");
    }
    std::vector<std::string> words = {"args"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Built as the child writes it: two hex digits per byte and a blank after each argument. The
    // empty argument adds just its blank, so losing it changes the output.
    std::string expected;
    for (const auto& argument : arguments) {
        for (unsigned char byte : argument) {
            expected += "0123456789abcdef"[byte >> 4];
            expected += "0123456789abcdef"[byte & 0xf];
        }
        expected += ' ';
    }
    EXPECT_EQ(run(child(words)).standard_output, expected);
}

TEST(run_captured, adds_variables_over_the_inherited_environment) {
    auto spec = child({"env", "MURL_PROCESS_TEST"});
    spec.environment.push_back({"MURL_PROCESS_TEST", "first"});
    // When a name is given twice, the later entry wins.
    spec.environment.push_back({"MURL_PROCESS_TEST", "second"});
    EXPECT_EQ(run(spec).standard_output, "second");

    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    // With nothing added, the child has to see the same PATH as this process.
    EXPECT_EQ(run(child({"env", "PATH"})).standard_output, path);
}

TEST(run_captured, starts_the_child_in_the_working_directory_asked_for) {
    const handoff_integration::temporary_directory dir =
        handoff_integration::make_temporary_directory();
    auto spec = child({"cwd"});
    // Compares the directories and not their spelling, since the child may report the same place
    // by another path, for example with a symbolic link resolved.
    EXPECT_TRUE(
        std::filesystem::equivalent(run(spec).standard_output, std::filesystem::current_path()));
    spec.working_directory = dir.path();
    EXPECT_TRUE(std::filesystem::equivalent(run(spec).standard_output, dir.path()))
        << run(spec).standard_output;
}

TEST(run_captured, reports_a_program_that_cannot_start) {
    // The directory exists and only the program is missing, so the failure is about the program
    // itself.
    platform::process_spec spec{
        .program = std::filesystem::path(PROCESS_TEST_CHILD).parent_path() / "no-such-program",
        .arguments = {},
        .environment = {},
        .working_directory = {}};
    std::error_code error;
    // Called directly, because run() would record the expected error as a failure.
    handoff_integration::run_captured(spec, error);
    EXPECT_TRUE(error);
}

// A child inherits only its own pipes. Quick runs go on in several threads
// while each thread also starts a child that waits for a gate file. Were a
// quick run's pipe to leak into a waiting child, that run could not end
// before the waiting child did, which is only after the gate opens, and the
// gate opens only after every quick run has ended: the waiting child would
// time out instead of seeing the gate open.
TEST(run_captured, never_leaks_one_childs_pipes_into_another) {
    const auto gate_dir = handoff_integration::make_temporary_directory();
    const auto gate = gate_dir.path() / "gate";
    constexpr int threads = 4;
    constexpr int runs_per_thread = 12;
    // One slot per thread: runner t alone writes waiters[t], and waiter t alone writes
    // waiter_output[t], so neither vector needs a lock. Both have their full size from the start
    // and never move their elements.
    std::vector<test_thread> waiters(threads);
    std::vector<std::string> waiter_output(threads);
    std::atomic<int> quick_runs{0};
    std::vector<test_thread> runners;
    runners.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        // t is copied, since the loop changes it while the threads run.
        runners.emplace_back([&, t] {
            for (int i = 0; i < runs_per_thread; ++i) {
                // With 12 runs the waiting child is started at i = 6, after six quick runs; the
                // other six go on while waiting children may be starting or running.
                if (i == runs_per_thread / 2) {
                    waiters[t] = test_thread([&, t] {
                        waiter_output[t] = run(child({"wait-for", gate.string()})).standard_output;
                    });
                }
                if (run(child({"both", "1000"})).standard_output.size() == 1000) {
                    ++quick_runs;
                }
            }
        });
    }
    // The runners have to be joined first. After that every quick run has ended and every slot in
    // waiters is filled, so the gate can be opened and the waiters joined.
    for (auto& runner : runners) {
        runner.join();
    }
    // The temporary stream creates the file and closes it at the end of the statement, which is
    // what the waiting children look for.
    std::ofstream(gate).put('\n');
    for (auto& waiter : waiters) {
        waiter.join();
    }

    // 4 threads with 12 runs each make 48, and a run counts only if all its 1000 bytes came back.
    EXPECT_EQ(quick_runs, threads * runs_per_thread);
    for (const auto& output : waiter_output) {
        EXPECT_EQ(output, "opened") << "a quick run waited for a child that was not its own";
    }
}

TEST(run_standing_in, returns_the_childs_exit_code) {
    std::error_code error;
    EXPECT_EQ(platform::run_standing_in(child({"exit", "7"}), error), 7);
    EXPECT_FALSE(error) << error.message();
}

TEST(run_standing_in, reports_a_program_that_cannot_start) {
    platform::process_spec spec{
        .program = "/no/such/program", .arguments = {}, .environment = {}, .working_directory = {}};
    std::error_code error;
    // The -1 alone could be taken for a child's own code, so the error has to be set as well.
    EXPECT_EQ(platform::run_standing_in(spec, error), -1);
    EXPECT_TRUE(error);
}

}  // namespace
