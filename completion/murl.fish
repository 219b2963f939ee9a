# fish completion for murl: its commands, the options of each, the agent ids
# of the store, the listening mode of poll and the messages that ack can
# remove. Installed as share/fish/vendor_completions.d/murl.fish, where fish
# looks for it on the first <TAB> after murl; elsewhere, copy it into
# ~/.config/fish/completions/.
#
# As the bash completion (completion/murl.bash): the commands and options are
# those murl itself names (`murl __complete`, made from the rows of
# `murl --help`; tests/shell/completion_test.sh holds the two together).
# Agent ids and messages come from the store murl uses ($TREL_HOME/murlery,
# or ~/.trel/murlery): only entries that are what murl would make there (a
# folder under a valid agent id, a regular file under a message name), never
# through a symbolic link.

# __murl_row <command> <line of the table>...: the options of <command>
# (murl's own for ''), one a line, each that takes a value ending in '='.
function __murl_row --argument-names command
    set -l lines $argv
    set -e lines[1]
    for line in $lines
        set -l words (string split ' ' -- $line)
        if test -z "$command"
            string match -q -- '-*' $line; and printf '%s\n' $words
        else if test "$words[1]" = "$command"
            set -e words[1]
            printf '%s\n' $words
        end
    end
end

# __murl_entries <folder> <d|f>: the names in <folder> that are agent ids of
# folders (d) or message names of regular files (f), one a line.
function __murl_entries --argument-names folder kind
    for entry in $folder/*
        # A name with a line break would come back as two.
        string match -q -- '*'\n'*' $entry; and continue
        set -l name (string replace -r '.*/' '' -- $entry)
        test -L $entry; and continue
        string match -qri '\A(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?\z' -- $name; and continue
        switch $kind
            case d
                string match -qr '\A[A-Za-z0-9]([A-Za-z0-9._-]{0,62}[A-Za-z0-9_-])?\z' -- $name
                and test -d $entry
                or continue
            case f
                string match -qr '\A[A-Za-z0-9][A-Za-z0-9._-]*\.msg\z' -- $name
                and test (string length -- $name) -le 255
                and test -f $entry
                or continue
        end
        printf '%s\n' $name
    end
end

# __murl_murlery: the store's folder of agents, as murl finds it; fails when
# there is none, or murl would refuse the data root.
function __murl_murlery
    set -l root $TREL_HOME
    if test -z "$root"
        test -n "$HOME"; or return 1
        set root $HOME/.trel
    end
    string match -q -- '/*' $root; or return 1
    string match -q -- '*/./*' $root/; and return 1
    string match -q -- '*/../*' $root/; and return 1
    set -l murlery (string replace -r '/$' '' -- $root)/murlery
    test -d $murlery; and not test -L $murlery; or return 1
    printf '%s\n' $murlery
end

function __murl_candidates
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    set -l program $tokens[1]
    set -e tokens[1]
    # The murl being completed, never a newer one that it would hand the
    # command line to, and nothing on the terminal.
    string match -q -- '~/*' $program; and set program $HOME/(string sub -s 3 -- $program)
    set -l table (env TREL_TRAMPOLINE_GUARD=1 $program __complete 2>/dev/null); or return
    # The words before the cursor: the command, its options (and the value
    # of one that takes a value, as the next word) and its positional words.
    set -l command
    set -l positionals
    set -l ended 0
    set -l value 0
    for word in $tokens
        if test $value -eq 1
            set value 0
            continue
        end
        if test -z "$command"
            string match -q -- '-*' $word; or set command $word
            continue
        end
        if test $ended -eq 1; or begin
                test $command = send; and test (count $positionals) -gt 0
            end
            set -a positionals $word
            continue
        end
        switch $word
            case --
                set ended 1
            case '-*=*'
            case '-*'
                contains -- $word= (__murl_row $command $table); and set value 1
            case '*'
                set -a positionals $word
        end
    end
    # The cursor on an option's value: nothing to offer.
    test $value -eq 0; and not string match -q -- '-*=*' $cur; or return

    if test -z "$command"
        if string match -q -- '-*' $cur
            __murl_row '' $table | string replace -r '=$' ''
        else
            for line in $table
                string match -q -- '-*' $line; or string split -f1 ' ' -- $line
            end
        end
        return
    end
    if string match -q -- '-*' $cur; and test $ended -eq 0; and begin
            test $command != send; or test (count $positionals) -eq 0
        end
        __murl_row $command $table | string replace -r '=$' ''
        return
    end
    switch $command:(count $positionals)
        case send:0 ack:0 poll:0 inbox:0
            set -l murlery (__murl_murlery); or return
            __murl_entries $murlery d
        case poll:1
            echo listen
        case 'ack:*'
            # Messages in the inbox of an agent that the store holds, not
            # named yet on the line.
            set -l murlery (__murl_murlery); or return
            set -l id $positionals[1]
            set -l named $positionals
            set -e named[1]
            contains -- $id (__murl_entries $murlery d); and not test -L $murlery/$id/inbox; or return
            for name in (__murl_entries $murlery/$id/inbox f)
                contains -- $name $named; or printf '%s\n' $name
            end
    end
end

complete -c murl -f -a '(__murl_candidates)'
