// murl's split of a command line, for the differential tests: its entry point
// reads its arguments as murl/main.cpp does (platform::command_line_arguments)
// and writes each (the program's name first) as its UTF-8 bytes in
// hexadecimal, every argument followed by ';'.
#include <cstdio>
#include <string>

#include "platform/arguments.h"

int main(int argc, char** argv) {
    for (const std::string& argument : platform::command_line_arguments(argc, argv)) {
        for (const unsigned char byte : argument) {
            std::printf("%02x", byte);
        }
        std::putchar(';');
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
