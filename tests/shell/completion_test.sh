#!/usr/bin/env bash
# murl's completion for a shell as that shell runs it on a <TAB>, in a
# throw-away store:
#   completion_test.sh bash <completion/murl.bash> <murl>
#   completion_test.sh zsh <completion/_murl> <murl>
#   completion_test.sh fish <completion/murl.fish> <murl>
# A table of command lines and what each offers; then what it offers against
# what the built murl's help says, so that neither can change alone (each
# completion reads its lists from `murl __complete`, and --help and the man
# page come from the same rows). Exit code 77 (skipped) when the shell is
# missing.
set -u
shell=$1
completion=$2
murl=$3

command -v "$shell" >/dev/null || {
    echo "$shell is missing: its completion is not tested"
    exit 77
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home TREL_HOME=$scratch/store
mkdir -p "$HOME" "$scratch/elsewhere/inbox"
touch "$scratch/elsewhere/inbox/planted.msg"

# The store: two agents, and everything else that may lie in a murlery or an
# inbox, none of which may be offered.
murlery=$TREL_HOME/murlery
mkdir -p "$murlery/bob/inbox" "$murlery/alice" "$murlery/b." "$murlery/bo b" \
    "$murlery/.bob" "$murlery/b\$(touch pwned)" "$murlery/b"$'\e[2J' "$murlery/b"$'\n'"x" \
    "$murlery/bob/inbox/dir.msg" "$murlery/bob/inbox/.hidden.msg" "$murlery/nul"
touch "$murlery/bobfile" "$murlery/bob/inbox/"{1-a.msg,2-b.msg,notes.txt}
ln -s "$scratch/elsewhere" "$murlery/bobby"
ln -s "$scratch/elsewhere/inbox/planted.msg" "$murlery/bob/inbox/linked.msg"
mkfifo "$murlery/bob/inbox/fifo.msg"
mkdir -p "$murlery/carol"
ln -s "$scratch/elsewhere/inbox" "$murlery/carol/inbox"

# The completion asks the murl it completes for its commands and options
# (`murl __complete`): the built one.
PATH=$(dirname "$murl"):$PATH

if [[ $shell == bash ]]; then
    # shellcheck source=../../completion/murl.bash
    source "$completion"
fi

passed=0 failed=0

# The words of a command line as zsh and fish split it, from the words bash
# makes of it: bash splits "--pulse-interval=5" into "--pulse-interval", "="
# and "5", which the others keep as one word.
joined_words() {
    local word
    joined=()
    for word in "$@"; do
        if ((${#joined[@]})) && [[ $word == = || ${joined[-1]} == *= ]]; then
            joined[-1]+=$word
        else
            joined+=("$word")
        fi
    done
}

# offered <word>...: what the completion offers for a command line of these
# words, the cursor at the end of the last, sorted and one a line.
offered() {
    local -a joined
    # shellcheck disable=SC2016 # zsh's and fish's own code, expanded by them
    case $shell in
    bash) offered_by_bash "$@" ;;
    zsh)
        # zsh's compadd, which offers the words that start with the one at
        # the cursor, as zsh's default matching does.
        joined_words "$@"
        zsh -f -c '
            compadd() {
                while (($#)) && [[ $1 != -- ]]; do shift; done
                shift
                local word
                for word in "$@"; do
                    [[ $word != ${(b)words[CURRENT]}* ]] || print -r -- $word
                done
            }
            source $1
            shift
            words=("$@")
            CURRENT=$#
            _murl' zsh "$completion" "${joined[@]}" | LC_ALL=C sort
        ;;
    fish)
        joined_words "$@"
        fish --no-config -c 'source $argv[1]; complete -C (string join " " -- $argv[2..-1])' \
            "$completion" "${joined[@]}" | cut -f1 | LC_ALL=C sort
        ;;
    esac
}

# offered_by_bash <word>...: as offered, in this bash. It runs with options
# that users set and that would break a careless completion, and checks that
# it leaves them set.
offered_by_bash() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    shopt -s failglob nocasematch
    _murl murl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    if ! shopt -q failglob || ! shopt -q nocasematch; then
        echo "the completion changed the shell's options"
    fi
    shopt -u failglob nocasematch
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# expect <rule> <offered, blank-separated> <word>...
expect() {
    local rule=$1 want got
    want=$(printf '%s' "$2" | tr ' ' '\n' | LC_ALL=C sort)
    shift 2
    got=$(offered "$@")
    if [[ $got == "$want" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s: %s<TAB>\n  offered: %s\n  expected: %s\n' "$rule" "$*" \
            "$(printf '%q ' $got)" "$(printf '%q ' $want)"
    fi
}

expect command_by_prefix "send" murl s
expect every_command "ack inbox list poll send whoami" murl ''
expect murls_own_options "--help --version" murl --
expect options_of_the_command "--psyche --pulse-interval" murl poll --p
expect only_the_commands_options "-h --help --json" murl list -
expect ack_takes_json "-h --help --json" murl ack -
expect json_before_the_id_of_send "--json" murl send --j
expect agent_id_after_json "bob" murl send --json b
expect options_after_murls_own "--help" murl --version send --h
expect agent_id_by_prefix "bob" murl send b
expect agent_id_of_inbox_by_prefix "bob" murl inbox b
expect every_agent_id "alice bob carol" murl poll ''
expect agent_id_after_options "alice" murl poll --psyche --pulse-interval 5 a
expect agent_id_after_a_value_given_with_equals "alice" murl poll --pulse-interval = 5 a
expect agent_id_after_the_separator "bob" murl send -- b
expect listening_mode "listen" murl poll bob ''
expect nothing_after_the_mode "" murl poll bob listen ''
expect options_after_the_id "--setup" murl poll bob --se
expect no_value_for_pulse_interval "" murl poll --pulse-interval ''
expect no_value_after_equals "" murl poll --pulse-interval = ''
expect nothing_at_the_equals "" murl poll --pulse-interval =
expect message_text_after_send_id "" murl send bob ''
expect options_after_send_id_are_text "" murl send bob --
expect no_id_after_the_separator_of_text "" murl send bob -- ''
expect messages_of_ack "1-a.msg 2-b.msg" murl ack bob ''
expect messages_not_named_again "2-b.msg" murl ack bob 1-a.msg ''
expect no_messages_of_a_linked_agent "" murl ack bobby ''
expect no_messages_of_a_linked_inbox "" murl ack carol ''
expect no_messages_of_an_invalid_id "" murl ack ../store/murlery/bob ''
expect nothing_for_an_unknown_command "" murl bogus ''
expect nothing_for_list "" murl list ''

TREL_HOME=relative/store expect no_ids_from_a_relative_data_root "" murl send ''
TREL_HOME=$scratch/store/../store expect no_ids_from_a_data_root_with_dots "" murl send ''
mkdir -p "$scratch/linked/real/bob"
ln -s "$scratch/linked/real" "$scratch/linked/murlery"
TREL_HOME=$scratch/linked expect no_ids_through_a_linked_murlery "" murl send ''
unset TREL_HOME
mkdir -p "$HOME/.trel/murlery/dora"
expect ids_of_the_default_data_root "dora" murl send ''
export TREL_HOME=$scratch/store

if [[ -e pwned || -e $murlery/pwned || -e $HOME/pwned ]]; then
    failed=$((failed + 1))
    echo "FAILED: a name in the store ran as a command"
fi

# The commands and options murl's help names, and those offered.
help_block() {  # <heading>: the first word of each entry under it
    awk -v heading="$1" '$0 == heading { on = 1; next } on && /^$/ { exit } on && /^  [^ ]/ { print $1 }'
}
help_of() {
    TREL_TRAMPOLINE_GUARD=1 "$murl" "$@" --help || echo "murl $* --help failed"
}
commands=$(help_of | help_block 'Subcommands:')
[[ -n $commands ]] || echo "murl --help lists no commands"
expect every_command_that_murl_has "$(echo $commands)" murl ''
expect every_option_that_murl_has "$(help_of | help_block 'Options:' | tr ',' ' ')" murl -
for command in $commands; do
    expect "every_option_of_${command}" "$(help_of "$command" | help_block 'Options:' | tr ',' ' ')" \
        murl "$command" -
done

echo "$passed passed, $failed failed"
((failed == 0))
