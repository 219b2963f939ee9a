/* The floor of a start-up forward: a program that does nothing but run its
   first argument in its own place, with the rest of its arguments. */
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        (void)fputs("usage: exec_only <program> [arguments...]\n", stderr);
        return 64;
    }
    execv(argv[1], argv + 1);
    perror("exec_only: exec");
    return 127;
}
