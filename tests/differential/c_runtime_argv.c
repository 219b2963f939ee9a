/* The C runtime's own split of a command line, for the differential tests: a
 * plain wmain, as any program built with the runtime has it, that writes each
 * argument it is given (the program's name first) as its UTF-16 units in
 * hexadecimal, four digits each, every argument followed by ';'. Hexadecimal
 * keeps any unit, an unpaired surrogate too, clear of the console's code page
 * and of text-mode line ends. Linked with -municode. */
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    for (int i = 0; i < argc; ++i) {
        for (const wchar_t* unit = argv[i]; *unit != L'\0'; ++unit) {
            printf("%04x", (unsigned)*unit);
        }
        putchar(';');
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
