// A child process for the process runner's tests. The first argument picks
// what it does:
//   args ...        writes each further argument in hexadecimal, one blank
//                   after each, so that no text-mode translation can alter it
//   both N          writes N bytes to standard error and to standard output,
//                   in alternating chunks, so that both pipes fill
//   stdin           reads standard input to its end and writes the byte count
//   exit N          exits with status N
//   env NAME        writes the variable's value, or "<unset>"
//   cwd             writes its working directory
//   abort           ends abnormally
//   wait-for FILE   waits until FILE exists (at most 30 seconds), then writes
//                   "opened" or "timed out"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

int write_both(std::size_t total) {
    const std::string chunk(8192, 'x');
    for (std::size_t written = 0; written < total; written += chunk.size()) {
        const std::size_t n = std::min(chunk.size(), total - written);
        std::cerr.write(chunk.data(), static_cast<std::streamsize>(n));
        std::cout.write(chunk.data(), static_cast<std::streamsize>(n));
    }
    return 0;
}

int wait_for(const std::filesystem::path& gate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(gate)) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::cout << "timed out";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cout << "opened";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const char* operand = argc > 2 ? argv[2] : "";
    if (mode == "args") {
        for (int i = 2; i < argc; ++i) {
            std::cout << hex(argv[i]) << ' ';
        }
        return 0;
    }
    if (mode == "both") {
        return write_both(std::stoul(operand));
    }
    if (mode == "stdin") {
        std::size_t count = 0;
        char buffer[4096];
        while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
            count += static_cast<std::size_t>(std::cin.gcount());
        }
        std::cout << count;
        return 0;
    }
    if (mode == "cwd") {
        std::cout << std::filesystem::current_path().string();
        return 0;
    }
    if (mode == "exit") {
        return std::stoi(operand);
    }
    if (mode == "env") {
        const char* value = std::getenv(operand);
        std::cout << (value != nullptr ? value : "<unset>");
        return 0;
    }
    if (mode == "abort") {
        std::abort();
    }
    if (mode == "wait-for") {
        return wait_for(operand);
    }
    std::cerr << "process_test_child: unknown mode '" << mode << "'\n";
    return 64;
}
