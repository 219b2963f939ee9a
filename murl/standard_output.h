// murl's standard output, where a failed write is an error rather than a
// silent loss: while a standard_output lives, std::cout writes through a
// buffer of its own that remembers why the first failed write failed.
//
//   murl::standard_output output;   // std::cout now writes through it
//   std::cout << name << '\n';
//   output.finish();                // flushes; throws murl::failure on a failed write
//
// One at a time, on the thread that writes std::cout.
#pragma once

#include <array>
#include <streambuf>
#include <system_error>

namespace murl {

class standard_output {
public:
    // Points std::cout at this object's buffer.
    standard_output();
    standard_output(const standard_output&) = delete;
    standard_output& operator=(const standard_output&) = delete;
    // Flushes what is left, ignoring a failure, and gives std::cout back its
    // own buffer.
    ~standard_output();

    // Flushes std::cout; throws murl::failure("writing standard output",
    // <the operating system's reason>) when any write so far has failed.
    // Output after a failed write is dropped.
    void finish();

private:
    class buffer : public std::streambuf {
    public:
        buffer();
        const std::error_code& error() const { return error_; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool write_out();

        std::array<char, 8192> bytes_;
        std::error_code error_;
    };

    buffer buffer_;
    std::streambuf* previous_;
};

}  // namespace murl
