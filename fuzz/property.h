// What every fuzz target shares: the entry point each defines, and the check
// that stops the run when a property does not hold.
//
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//       const fuzz::input in(data, size);
//       fuzz::require(parse(in.rest()).has_value() == ..., "parsing agrees with ...",
//                     [&] { return "the text that was parsed"; });
//       return 0;
//   }
//
// Each target is built twice: with the fuzzing engine (the `fuzz` preset) and,
// in every other build, with replay_main.cpp as a regression test that runs
// the target's corpus through the same function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Prints `property` and `detail` on standard error and aborts: the engine
// then saves the input as a reproducer, and a replay fails.
[[noreturn]] void fail(std::string_view property, std::string_view detail);

// Fails with `property` when `holds` is false.
inline void require(bool holds, std::string_view property) {
    if (!holds) {
        fail(property, {});
    }
}

// The same, with a description of the case that `detail()` makes only when
// the property does not hold.
template <class Detail>
void require(bool holds, std::string_view property, const Detail& detail) {
    if (!holds) {
        fail(property, detail());
    }
}

// Text of code units as a printable line: ASCII as it is, everything else
// (and `\`) as \x.. escapes, for the messages of `require`.
std::string printable(std::string_view text);
std::string printable(std::wstring_view text);

// The input of one run, read front to back. Reading past the end gives zeros
// and empty texts, so a decoder never has to check the size first.
class input {
public:
    input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ == size_; }
    std::uint8_t byte();
    // Up to `count` bytes, fewer at the end.
    std::string_view bytes(std::size_t count);
    // Everything not read yet.
    std::string_view rest();

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace fuzz
