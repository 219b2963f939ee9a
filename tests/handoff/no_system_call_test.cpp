// Equal path texts are answered without a single system call. The check runs
// the query in a child process under strict seccomp, which allows nothing but
// read, write and exit: any other system call (a file lookup, or even an
// allocation that asks the kernel for memory) kills the child.
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "handoff/is_same_file.h"

namespace {

// Returns the child's wait status: exit code 0 when the query said "same",
// 1 when it said "different", SIGKILL when it made a forbidden system call.
int status_of_query_under_seccomp(const std::filesystem::path& a, const std::filesystem::path& b) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) {
            ::_exit(2);
        }
        const bool same = handoff::is_same_file(a, b);
        ::syscall(SYS_exit, same ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(is_same_file, makes_no_system_call_for_equal_path_texts) {
    const std::filesystem::path rows[][2] = {
        {"/some/path/murl", "/some/path/murl"},
        {"/some//path/./murl/", "/some/path/murl"},
    };
    for (const auto& row : rows) {
        const int status = status_of_query_under_seccomp(row[0], row[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << row[0] << " vs " << row[1] << ": wait status " << status;
    }
}

TEST(is_same_file, the_seccomp_check_catches_a_query_that_touches_the_file_system) {
    const int status = status_of_query_under_seccomp("/some/path/a", "/some/path/b");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;
}

}  // namespace
