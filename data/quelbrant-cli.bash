# bash completion for quelbrant-cli: its options, the extensions of --extension, and folders.
_quelbrant_cli() {
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]} i equals=
    # After --, every word is an operand.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            mapfile -t COMPREPLY < <(compgen -d -- "$current")
            return
        fi
    done
    # --extension=EXT as one word: bash splits it at '=' when '=' is a word break.
    if [[ $current == = ]]; then
        current=
    fi
    if [[ $previous == = ]]; then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
        equals=1
    elif [[ $current == --*=* ]]; then
        previous=${current%%=*}
        current=${current#*=}
        equals=1
    fi
    case $previous in
    -e | --extension)
        mapfile -t COMPREPLY < <(compgen -W 'random zip exe txt py pdf mp4 mp3 png' -- "$current")
        return
        ;;
    --content)
        mapfile -t COMPREPLY < <(compgen -W 'zeros random' -- "$current")
        return
        ;;
    --progress)
        # Its value only ever follows an '='.
        if [[ -n $equals ]]; then
            mapfile -t COMPREPLY < <(compgen -W 'json' -- "$current")
            return
        fi
        ;;
    -p | --pattern | --min | --max | -s | --size | --seed | --start)
        return
        ;;
    esac
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--pattern --min --max --size --extension --parents
            --start --seed --content --dry-run --list --list0 --quiet --progress --no-progress --json --help
            --version' -- "$current")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -d -- "$current")
}
complete -o filenames -F _quelbrant_cli quelbrant-cli
