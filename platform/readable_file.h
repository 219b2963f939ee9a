// A regular file open for reading, with bounds: one that anyone may have put
// at a path (readable_file::open), or an entry of a folder that murl holds
// (directory::open_file), read through a moment in which another process
// still holds it.
//
//   std::error_code error;
//   const auto file = platform::readable_file::open(path, 1 << 20, error);
//   const auto manifest = file ? file->read_all(1 << 20, error) : std::nullopt;
//   if (error) { report error; } else if (!manifest) { nothing is there; }
//   if (error == platform::file_refusal::too_large) { ... }
//
// A readable_file is move-only and closes its file when destroyed. Its calls
// are for one thread at a time (a read moves the one position of the file);
// distinct readable_file objects are independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_refusal.h"
#include "platform/owned_handle.h"

namespace platform {

class readable_file {
public:
    // Opens the file at `path` for reading; never blocks. The path is opened
    // without waiting (POSIX O_NONBLOCK, so a FIFO with no writer cannot
    // hold the reader; a Windows open never waits), and only a regular file
    // is kept: anything else sets `error` to file_refusal::not_regular_file,
    // and one of more than `max_bytes` sets file_refusal::too_large. Symbolic
    // links are followed; what counts is the file at their end. No result,
    // with `error` clear, when nothing is there (no such file, or a directory
    // on the way is missing). On Windows a file that another process has open
    // without sharing it (a file renamed into place a moment ago can still be
    // held by the process that moved it) cannot be opened for a while: that
    // refusal, and only that one, is tried again every 10 ms for about half a
    // second before it is reported. Thread-safe.
    static std::optional<readable_file> open(const std::filesystem::path& path,
                                             std::uint64_t max_bytes, std::error_code& error);

    // The size in bytes when the file was opened.
    std::uint64_t size() const noexcept { return size_; }

    // Reads up to `capacity` bytes into `buffer`; returns how many, 0 at the
    // end of the file. Sets `error` and returns 0 when the read fails.
    std::size_t read(char* buffer, std::size_t capacity, std::error_code& error) const;

    // Goes back to the first byte: the next read starts there. A reader that
    // needs two passes over a file (one to judge it, one to copy it) makes
    // them on the same open file, whatever is renamed over its name
    // meanwhile. Sets `error` when the system cannot.
    void rewind(std::error_code& error) const;

    // Every byte from here to the end, at most `max_bytes`: a file that holds
    // more (it grew since it was opened) sets file_refusal::too_large, and
    // so does a longer one opened with a larger limit. A failed read sets the
    // system's error. Either way there is no result.
    std::optional<std::string> read_all(std::size_t max_bytes, std::error_code& error) const;

private:
    friend class directory;
    // POSIX: closes the file descriptor; Windows: the HANDLE.
    static void close_handle(std::intptr_t handle) noexcept;
    readable_file(std::intptr_t handle, std::uint64_t size) noexcept
        : handle_(handle), size_(size) {}
    // Keeps `handle`, a regular file open for reading of `size` bytes, when
    // `size` is at most `max_bytes`; otherwise closes it and sets `error` to
    // file_refusal::too_large.
    static std::optional<readable_file> adopt(std::intptr_t handle, std::uint64_t size,
                                              std::uint64_t max_bytes, std::error_code& error);

    // POSIX: the file descriptor; Windows: the HANDLE.
    owned_handle<std::intptr_t, -1, &readable_file::close_handle> handle_;
    std::uint64_t size_ = 0;
};

}  // namespace platform
