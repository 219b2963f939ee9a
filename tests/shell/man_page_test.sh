#!/usr/bin/env bash
# The man page made at build time (cmake/man_page.cmake) says what the built
# murl's help says:
#   man_page_test.sh <murl.1> <murl>
# It renders without a warning, fits 80 columns, has the usual sections in
# their order, carries murl's version, names every option of murl, and holds
# the words of every line of `murl <command> --help` for every command that
# `murl --help` lists, and of murl's own introduction and examples. Exit code
# 77 (skipped) without groff.
set -u
page=$1
murl=$2

command -v groff >/dev/null || {
    echo "groff is missing: the man page is not rendered"
    exit 77
}

passed=0 failed=0
fail() {
    failed=$((failed + 1))
    printf 'FAILED %s\n' "$*"
}
# check <what is wrong otherwise> <command>...: runs the command, a check.
check() {
    local wrong=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        fail "$wrong"
    fi
}
help_of() {
    TREL_TRAMPOLINE_GUARD=1 "$murl" "$@" --help || fail "murl $* --help"
}
help_block() {  # <heading>: the first word of each entry under it
    awk -v heading="$1" '$0 == heading { on = 1; next } on && /^$/ { exit } on && /^  [^ ]/ { print $1 }'
}
words_of() {  # the text as one line, its blanks and line breaks squeezed to one blank
    tr -s '[:space:]' ' ' | sed -e 's/^ //' -e 's/ $//'
}

warnings=$(LC_ALL=C groff -man -ww -Tutf8 "$page" 2>&1 >/dev/null)
check "groff warns about $page: $warnings" test -z "$warnings"

# As a reader sees it at 80 columns.
narrow=$(LC_ALL=C groff -man -Tutf8 -P -cbou -rLL=80n "$page" 2>&1)
wide_lines=$(awk 'length > 80' <<<"$narrow")
check "lines wider than 80 columns: $wide_lines" test -z "$wide_lines"
headings=$(grep -E '^[A-Z][A-Z ]+$' <<<"$narrow" | tr '\n' ',')
check "the sections are $headings" test "$headings" = \
    "NAME,SYNOPSIS,DESCRIPTION,COMMANDS,OPTIONS,EXIT STATUS,ENVIRONMENT,FILES,EXAMPLES,SEE ALSO,"

# All of its words, in their order, on one line.
rendered=$(LC_ALL=C groff -man -Tascii -P -cbou -rLL=400n "$page" 2>&1 | words_of)

version=$(TREL_TRAMPOLINE_GUARD=1 "$murl" --version)
check "the page does not carry '$version'" grep -qF "$version" <<<"$rendered"

for option in $(help_of | help_block 'Options:' | tr ',' ' '); do
    check "the page does not name the option $option" grep -qwF -- "$option" <<<"$rendered"
done

# has_words <what> <line>: the page holds the words of a line of help.
has_words() {
    local words
    words=$(words_of <<<"${2#Usage: }")
    [[ -z $words || $words =~ ^[A-Z][a-z]+:$ ]] ||
        check "the page lacks this line of $1: $words" grep -qF -- "$words" <<<"$rendered"
}

commands=$(help_of | help_block 'Subcommands:')
[[ -n $commands ]] || fail "murl --help lists no commands"
for command in $commands; do
    while IFS= read -r line; do
        has_words "murl $command --help" "$line"
    done < <(help_of "$command")
done
# murl's own words after its list of commands, but for the last paragraph,
# which points at the help of the commands and at this page.
while IFS= read -r line; do
    has_words "murl --help" "$line"
done < <(help_of | awk '/^Subcommands:$/ { on = 1 } on && /^$/ { after = 1 } after' |
    awk -v RS= -v ORS='\n\n' '{ paragraph[NR] = $0 } END { for (i = 1; i < NR; i++) print paragraph[i] }')

echo "$passed passed, $failed failed"
((failed == 0))
