# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for opening-book: its commands, each command's options, the values of
# --format, --side, --rule and --prefer, engines for --engine, and files where a file goes. The
# commands and their options are those of opening-book --help (tests/cli/completion_test.sh holds
# them to it).

_opening_book_options() {
    case $1 in
    dump) echo "--notes --help" ;;
    positions | find) echo "--symmetric --help" ;;
    stats) echo "--json --help" ;;
    merge) echo "--force --conflicts --help" ;;
    import) echo "--add --prefer --force --format --score --depth --into --help" ;;
    export) echo "--force --format --help" ;;
    check) echo "--rule --help" ;;
    salvage) echo "--force --help" ;;
    eval) echo "--engine --time --nodes --rule --help" ;;
    analyse)
        echo "--engine --time --nodes --rule --jobs --results --shard --symmetric --write" \
            "--only-default --default --help"
        ;;
    grow)
        echo "--engine --time --nodes --rule --width --depth --side --from --jobs --results" \
            "--known --shard --write --help"
        ;;
    *) echo "--help" ;;
    esac
}

_opening_book_formats() {
    case $1 in
    import) echo "text renlib sgf psq" ;;
    export) echo "text renlib sgf" ;;
    esac
}

_opening_book_values() {
    case $1 in
    --side) echo "black white" ;;
    --rule) echo "freestyle standard renju" ;;
    --prefer) echo "source book" ;;
    esac
}

_opening_book_files() {
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$1")
    fi
}

_opening_book() {
    local commands="count dump check diff positions find stats merge import export salvage eval
        analyse grow forbidden rule help"
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # "--format=re": bash splits at "=" (COMP_WORDBREAKS), giving "--format" "=" "re".
    if [ "$cur" = "=" ]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]}
    if [ "$command" = help ]; then
        [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi

    case $prev in
    --format)
        mapfile -t COMPREPLY < <(compgen -W "$(_opening_book_formats "$command")" -- "$cur")
        return
        ;;
    --engine)
        mapfile -t COMPREPLY < <(compgen -c -- "$cur")
        return
        ;;
    --side | --rule | --prefer)
        mapfile -t COMPREPLY < <(compgen -W "$(_opening_book_values "$prev")" -- "$cur")
        return
        ;;
    --results | --known | --into)
        _opening_book_files "$cur"
        return
        ;;
    --score | --depth | --time | --nodes | --jobs | --shard | --width | --from | --default)
        return
        ;;
    esac

    # The operands before this word (options and their values left out), and whether "--" has
    # ended the options.
    local operands=0 i word options=yes
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [ "$options" = yes ] && [ "$word" = -- ]; then
            options=no
        elif [ "$options" = yes ] && [[ $word == -* || $word == = ]]; then
            case $word in
            --format | --score | --depth | --engine | --time | --nodes | --rule | --jobs | \
                --results | --shard | --width | --side | --from | --known | --prefer | --into | \
                --default)
                ((i++))
                ;;
            esac
        elif [ "$options" = yes ] && [ "${COMP_WORDS[i - 1]}" = = ]; then
            :
        else
            ((operands++))
        fi
    done
    if [ "$options" = yes ] && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_opening_book_options "$command")" -- "$cur")
        return
    fi
    # MOVES is no file: the first operand of find, the only one of eval and forbidden. The first
    # operand of rule is a rule's name or the book.
    case $command in
    eval | forbidden) return ;;
    find) [ "$operands" -eq 0 ] && return ;;
    rule)
        if [ "$operands" -eq 0 ]; then
            _opening_book_files "$cur"
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "freestyle standard renju" -- "$cur")
            return
        fi
        ;;
    esac
    _opening_book_files "$cur"
}

complete -F _opening_book opening-book
