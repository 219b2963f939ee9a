# bash completion for murl: its commands, the options of each, the agent ids
# of the store, the listening mode of poll and the messages that ack can
# remove. Installed as share/bash-completion/completions/murl, which
# bash-completion loads on the first <TAB> after murl; without it, source
# this file from ~/.bashrc.
#
# The commands and options are those murl itself names (`murl __complete`,
# made from the rows that make `murl --help` and `murl <command> --help`;
# tests/shell/completion_test.sh holds the two together). Agent ids
# come from the store murl uses ($TREL_HOME/murlery, or ~/.trel/murlery),
# messages from an agent's inbox: only entries that are what murl would make
# there (a folder under a valid agent id, a regular file under a message
# name), never through a symbolic link, so nothing odd is ever offered.

# _murl_options <command>: the options that <command> takes, from the table
# in _murl_table; with no command, those of murl itself. An option that takes
# a value ends in '=' there, and is offered without it.
_murl_options() {
    local line
    local -a words
    _murl_words=()
    while IFS= read -r line; do
        read -ra words <<<"$line"
        if [[ -z ${1-} && $line == -* ]]; then
            _murl_words=("${words[@]}")
        elif [[ -n ${1-} && ${words[0]-} == "$1" ]]; then
            _murl_words=("${words[@]:1}")
        else
            continue
        fi
        _murl_words=("${_murl_words[@]%=}")
        return 0
    done <<<"$_murl_table"
}

# _murl_commands: murl's commands, from the table in _murl_table.
_murl_commands() {
    local line
    _murl_words=()
    while IFS= read -r line; do
        [[ -z $line || $line == -* ]] || _murl_words+=("${line%% *}")
    done <<<"$_murl_table"
}

# _murl_takes_value <command> <option>: whether <option> of <command> takes a
# value (its word in the table ends in '=').
_murl_takes_value() {
    local line
    while IFS= read -r line; do
        [[ $line == "$1 "* ]] || continue
        [[ " $line " == *" $2= "* ]]
        return
    done <<<"$_murl_table"
    return 1
}

# _murl_murlery: the store's folder of agents, as murl finds it; fails when
# there is none, or murl would refuse the data root (not an absolute path, or
# one with a . or .. component).
_murl_murlery() {
    local root=${TREL_HOME-}
    if [[ -z $root ]]; then
        [[ -n ${HOME-} ]] || return 1
        root=$HOME/.trel
    fi
    [[ $root == /* && $root/ != */./* && $root/ != */../* ]] || return 1
    local murlery=${root%/}/murlery
    [[ -d $murlery && ! -L $murlery ]] || return 1
    printf '%s\n' "$murlery"
}

# _murl_entries <folder> <d|f> <prefix>: the names in <folder> that start with
# <prefix> and are agent ids of folders (d) or message names of regular files
# (f), one a line. A subshell, so that the glob and match settings it needs
# leave the user's shell as they were.
_murl_entries() {
    (
        shopt -s nullglob
        shopt -u failglob nocaseglob nocasematch dotglob
        LC_ALL=C
        local id='^[A-Za-z0-9]([A-Za-z0-9._-]{0,62}[A-Za-z0-9_-])?$'
        local message='^[A-Za-z0-9][A-Za-z0-9._-]*\.msg$'
        local device='^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$'
        local entry name
        for entry in "$1"/*; do
            name=${entry##*/}
            [[ $name == "$3"* && ! -L $entry ]] || continue
            [[ ! ${name,,} =~ $device ]] || continue
            case $2 in
            d) [[ $name =~ $id && -d $entry ]] || continue ;;
            f) [[ $name =~ $message && ${#name} -le 255 && -f $entry ]] || continue ;;
            esac
            printf '%s\n' "$name"
        done
    )
}

# _murl_offer <prefix> <word>...: adds to COMPREPLY the words that start with
# <prefix>.
_murl_offer() {
    local prefix=$1 word
    shift
    for word in "$@"; do
        [[ $word != "$prefix"* ]] || COMPREPLY+=("$word")
    done
}

_murl() {
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]-}
    local command='' options_ended=0 word i
    local -a positionals=()
    local -a _murl_words=()
    # What this murl names: the murl being completed, never a newer one that
    # it would hand the command line to, and nothing on the terminal.
    # A program typed as ~/... is the user's own: bash leaves the ~ to it.
    local _murl_table program=${1:-murl}
    # shellcheck disable=SC2088 # the ~ is meant as it was typed
    [[ $program != "~/"* ]] || program=${HOME-}/${program#"~/"}
    _murl_table=$(TREL_TRAMPOLINE_GUARD=1 "$program" __complete 2>/dev/null) || _murl_table=''
    # The words before the cursor: the command, its options (and the value
    # of one that takes a value, --pulse-interval, as the next word or after
    # '=', which bash splits off as a word of its own) and its positional
    # words.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $command ]]; then
            [[ $word == -* ]] || command=$word
            continue
        fi
        if ((options_ended)) || [[ $command == send && ${#positionals[@]} -gt 0 ]]; then
            positionals+=("$word")
            continue
        fi
        case $word in
        --) options_ended=1 ;;
        -*)
            if _murl_takes_value "$command" "$word"; then
                if [[ ${COMP_WORDS[i + 1]-} == = ]]; then
                    ((i += 2))
                else
                    ((i += 1))
                fi
            elif [[ ${COMP_WORDS[i + 1]-} == = ]]; then
                ((i += 2))
            fi
            ;;
        *) positionals+=("$word") ;;
        esac
    done
    # The cursor on an option's value, or on the '=' before it: nothing to offer.
    ((i == COMP_CWORD)) || return 0
    [[ $cur != = ]] || return 0

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            _murl_options ''
            _murl_offer "$cur" "${_murl_words[@]}"
        else
            _murl_commands
            _murl_offer "$cur" "${_murl_words[@]}"
        fi
        return 0
    fi
    if [[ $cur == -* ]] && ((!options_ended)) &&
        [[ $command != send || ${#positionals[@]} -eq 0 ]]; then
        _murl_options "$command"
        _murl_offer "$cur" "${_murl_words[@]}"
        return 0
    fi

    local murlery
    case $command:${#positionals[@]} in
    send:0 | ack:0 | poll:0 | inbox:0)
        murlery=$(_murl_murlery) || return 0
        mapfile -t COMPREPLY < <(_murl_entries "$murlery" d "$cur")
        ;;
    poll:1)
        _murl_offer "$cur" listen
        ;;
    ack:*)
        # Messages in the inbox of an agent that the store holds, not named
        # yet on the line.
        murlery=$(_murl_murlery) || return 0
        local id=${positionals[0]} name
        local -a ids
        mapfile -t ids < <(_murl_entries "$murlery" d "$id")
        _murl_named "$id" "${ids[@]}" && [[ ! -L $murlery/$id/inbox ]] || return 0
        while IFS= read -r name; do
            _murl_named "$name" "${positionals[@]:1}" || COMPREPLY+=("$name")
        done < <(_murl_entries "$murlery/$id/inbox" f "$cur")
        ;;
    esac
    return 0
}

# _murl_named <name> <word>...: whether <name> is one of the words.
_murl_named() {
    local name=$1 word
    shift
    for word in "$@"; do
        [[ $word != "$name" ]] || return 0
    done
    return 1
}

complete -F _murl murl
