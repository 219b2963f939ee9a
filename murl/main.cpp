// murl: messaging between coding agents on one machine.
#include "murl/cli.h"
#include "platform/arguments.h"

int main(int argc, char** argv) {
    return murl::run(platform::command_line_arguments(argc, argv));
}
