#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string_view>

#include "platform/windows/console_text.h"

namespace platform {
namespace {

// A console takes bytes in its own code page, and shows UTF-8 right only when
// that is CP_UTF8; WriteConsoleW shows UTF-16 as written, whatever it is,
// and changes nothing for the other programs of the console.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Writes all of `text` to `console`; the system's error, 0 when it is written.
DWORD write_console(HANDLE console, std::wstring_view text) {
    constexpr std::size_t max_chunk = 8192;
    while (!text.empty()) {
        std::size_t chunk = std::min(text.size(), max_chunk);
        // A surrogate pair stays in one call.
        if (chunk < text.size() && chunk > 1 && text[chunk - 1] >= 0xD800 &&
            text[chunk - 1] <= 0xDBFF) {
            --chunk;
        }
        DWORD written = 0;
        if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(chunk), &written, nullptr)) {
            return ::GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        text.remove_prefix(written);
    }
    return 0;
}

// std::cerr's buffer while standard error is a console: each write goes out
// at once, as std::cerr's own does.
class console_error_buffer final : public std::streambuf {
public:
    explicit console_error_buffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            write(std::string_view(&byte, 1));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        write(std::string_view(bytes, static_cast<std::size_t>(count)));
        return count;
    }

private:
    void write(std::string_view bytes) {
        std::wstring wide;
        text_.convert(bytes, wide);
        (void)write_console(console_, wide);
    }

    HANDLE console_;
    windows::console_text text_;
};

}  // namespace

void use_binary_standard_streams() noexcept {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    if (const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE); is_console(error)) {
        static console_error_buffer console(error);
        std::cerr.rdbuf(&console);
    }
}

std::string read_standard_input(std::size_t most, std::error_code& error) {
    error.clear();
    std::string text;
    // Room for all that may come, made once: grown step by step, the last
    // step would hold the old bytes and twice their room at once. Pages that
    // are never written cost no memory.
    if (most != std::numeric_limits<std::size_t>::max()) {
        text.reserve(most);
    }
    char buffer[65536];
    while (text.size() < most) {
        const auto chunk = static_cast<unsigned>(std::min(sizeof buffer, most - text.size()));
        const int got = ::_read(::_fileno(stdin), buffer, chunk);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else {
            error.assign(errno, std::generic_category());
            return text;
        }
    }
    return text;
}

bool standard_input_is_terminal() noexcept {
    return ::_isatty(::_fileno(stdin)) != 0;
}

// A console, as write_standard_output finds it: _isatty would take the NUL
// device, a character device too, for a terminal.
bool standard_output_is_terminal() noexcept {
    return is_console(::GetStdHandle(STD_OUTPUT_HANDLE));
}

void write_standard_output(std::string_view bytes, std::error_code& error) {
    error.clear();
    static const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (static const bool console = is_console(output); console) {
        static windows::console_text text;
        std::wstring wide;
        text.convert(bytes, wide);
        if (const DWORD failed = write_console(output, wide); failed != 0) {
            error.assign(static_cast<int>(failed), std::system_category());
        }
        return;
    }
    constexpr std::size_t max_chunk = 1 << 20;
    while (!bytes.empty()) {
        const auto chunk = static_cast<unsigned>(std::min(bytes.size(), max_chunk));
        const int put = ::_write(::_fileno(stdout), bytes.data(), chunk);
        if (put < 0) {
            error.assign(errno, std::generic_category());
            return;
        }
        if (put == 0) {
            // Nothing taken and no reason given: trying again could loop for ever.
            error = std::make_error_code(std::errc::io_error);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace platform
