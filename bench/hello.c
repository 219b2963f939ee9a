/* The yardstick of the start-up ratios: the least a C program does. */
#include <stdio.h>

int main(void) {
    puts("hello, world");
    return 0;
}
