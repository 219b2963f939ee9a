// A message as the printers read it, and the one bounded copy of its bytes:
// exactly the size it had when it was opened, through a buffer of a fixed
// size, filled with NUL bytes where the file comes up short.
//
//   const murl::message_source source(file);  // a platform::readable_file
//   std::array<char, 64 * 1024> buffer;
//   const auto copied = murl::copy_message(source, buffer, [&](std::string_view bytes) {
//       out.write(bytes.data(), bytes.size());
//       return true;
//   });
//   if (copied.read < source.size()) { say so: the rest was sent as NUL }
//
// message_source is a view of anything that reads like platform::readable_file
// (size(), read(buffer, capacity, error), rewind(error)): the store's files,
// and the bytes a test serves from memory. It owns nothing; the file must
// outlive it. Not shared between threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

namespace murl {

class message_source {
public:
    template <class File>
    explicit message_source(File& file) noexcept
        : file_(const_cast<void*>(static_cast<const void*>(&file))),
          size_(file.size()),
          read_([](void* viewed, char* buffer, std::size_t capacity, std::error_code& error) {
              return static_cast<File*>(viewed)->read(buffer, capacity, error);
          }),
          rewind_([](void* viewed, std::error_code& error) {
              static_cast<File*>(viewed)->rewind(error);
          }) {}

    // The size when the file was opened: exactly this many bytes are printed.
    std::uint64_t size() const noexcept { return size_; }
    // Up to `capacity` bytes from where the file stands; 0 at its end, or
    // when the read failed (with `error` set).
    std::size_t read(char* buffer, std::size_t capacity, std::error_code& error) const {
        return read_(file_, buffer, capacity, error);
    }
    // Back to the first byte; sets `error` when that cannot be done.
    void rewind(std::error_code& error) const { rewind_(file_, error); }

private:
    void* file_;
    std::uint64_t size_;
    std::size_t (*read_)(void*, char*, std::size_t, std::error_code&);
    void (*rewind_)(void*, std::error_code&);
};

// What copy_message read of the file, beyond the bytes it handed on.
struct message_copied {
    std::uint64_t read = 0;  // bytes that came from the file; the rest were NUL
    std::error_code error;   // the read that failed, if one did
    bool stopped = false;    // `take` asked to stop
};

// Hands `take` (bool(std::string_view)) exactly source.size() bytes, in
// pieces of at most buffer.size(): the file's bytes from where it stands, and
// then NUL bytes for each it could not give (it came up short, or a read
// failed). Stops, without the NUL bytes, as soon as `take` returns false.
// Bytes a writer adds after the file was opened are never read.
template <class Take>
message_copied copy_message(const message_source& source, std::span<char> buffer,
                            const Take& take) {
    message_copied copied;
    const std::uint64_t size = source.size();
    while (copied.read < size) {
        const std::size_t got = source.read(
            buffer.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied.read)),
            copied.error);
        if (got == 0) {
            break;
        }
        copied.read += got;
        if (!take(std::string_view(buffer.data(), got))) {
            copied.stopped = true;
            return copied;
        }
    }
    std::fill(buffer.begin(), buffer.end(), '\0');
    for (std::uint64_t left = size - copied.read; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
        if (!take(std::string_view(buffer.data(), piece))) {
            copied.stopped = true;
            return copied;
        }
        left -= piece;
    }
    return copied;
}

}  // namespace murl
