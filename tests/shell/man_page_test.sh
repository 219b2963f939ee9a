#!/usr/bin/env bash
# The man page made at build time (cmake/man_page.cmake) says what the built
# murl's help says:
#   man_page_test.sh <murl.1> <murl>
# It renders without a warning, carries murl's version, names every option of
# murl, and holds every line of `murl <command> --help` for every command
# that `murl --help` lists. Exit code 77 (skipped) without groff.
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

warnings=$(LC_ALL=C groff -man -ww -z "$page" 2>&1)
check "groff warns about $page: $warnings" test -z "$warnings"
# One line a rendered line, blanks at either end taken away; nothing wraps.
rendered=$(LC_ALL=C groff -man -Tascii -P -cbou -rLL=400n "$page" 2>&1 |
    sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//')

version=$(TREL_TRAMPOLINE_GUARD=1 "$murl" --version)
check "the page does not carry '$version'" grep -qF "$version" <<<"$rendered"

for option in $(help_of | help_block 'Options:' | tr ',' ' '); do
    check "the page does not name the option $option" grep -qwF -- "$option" <<<"$rendered"
done

commands=$(help_of | help_block 'Subcommands:')
[[ -n $commands ]] || fail "murl --help lists no commands"
for command in $commands; do
    while IFS= read -r line; do
        line=$(sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$line")
        [[ -z $line ]] || check "the page lacks this line of murl $command --help: $line" \
            grep -qxF -- "$line" <<<"$rendered"
    done < <(help_of "$command")
done

echo "$passed passed, $failed failed"
((failed == 0))
