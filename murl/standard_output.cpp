/*
 * Collects what std::cout writes in a fixed array and passes it on when the array fills or the
 * stream is flushed. The first error stays in the buffer and stops later writes. finish turns that
 * error into an exception.
 */
#include "murl/standard_output.h"

#include <iostream>
#include <string_view>

#include "murl/failure.h"
#include "platform/standard_streams.h"

namespace murl {

standard_output::buffer::buffer() {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
}

standard_output::buffer::int_type standard_output::buffer::overflow(int_type c) {
    if (!write_out()) {
        return traits_type::eof();
    }
    // write_out has just emptied the array, so there is room for c; a call with eof only drains.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int standard_output::buffer::sync() {
    return write_out() ? 0 : -1;
}

bool standard_output::buffer::write_out() {
    const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // Resetting first leaves pending intact and makes room even after a failure.
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    if (!error_ && !pending.empty()) {
        platform::write_standard_output(pending, error_);
    }
    return !error_;
}

standard_output::standard_output() : previous_(std::cout.rdbuf(&buffer_)) {}

standard_output::~standard_output() {
    std::cout.flush();
    std::cout.rdbuf(previous_);
}

void standard_output::finish() {
    std::cout.flush();
    if (buffer_.error()) {
        throw failure("writing standard output", buffer_.error());
    }
}

}  // namespace murl
