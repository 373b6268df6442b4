#!/usr/bin/env bash
# The generated completions in each shell, in a folder whose name.txt holds names a shell would
# misread as code or patterns: what each shell offers for a row of typed words.
# Usage: completions.sh DOCS_DIR (the folder with keldora-cli.bash, _keldora-cli, keldora-cli.fish
# and commands.txt, the commands the program defines)
set -uo pipefail
docs=$(realpath "$1")
for tool in fish zsh; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'Anna\r\nAndrei Petrov\r\nAn$(touch ran)\r\nBoris\r\n' >name.txt
failed=0

bash_offers() { # WORDS...: the replies, one a line, for the last word under the cursor
  bash -c '. "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _keldora_cli keldora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
           printf "%s\n" "${COMPREPLY[@]}"' "$docs/keldora-cli.bash" "$@" | sort
}
fish_offers() { # LINE: the candidates, one a line, without their descriptions
  fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$docs/keldora-cli.fish" "$1" | cut -f1 | sort
}
expect() { # SHELL WHAT GOT EXPECTED
  if [ "$3" = "$4" ]; then
    echo "ok    $1: $2"
  else
    echo "FAIL  $1: $2"
    diff <(echo "$4") <(echo "$3") | sed 's/^/      /'
    failed=1
  fi
}
lines() { printf '%s\n' "$@" | sort; }

# words typed | what is offered (one a line; bash shows names quoted as they must be typed)
expect bash "a command" "$(bash_offers keldora-cli ra)" rank
# Every command the program's own command line defines, as the generator read it from there.
expect bash "every command" "$(bash_offers keldora-cli '')" "$(sort "$docs/commands.txt")"
expect bash "a person from name.txt" "$(bash_offers keldora-cli compat An)" \
  "$(lines 'Andrei\ Petrov' Anna 'An\$\(touch\ ran\)')"
expect bash "a person after an option" "$(bash_offers keldora-cli compat --json Anna B)" Boris
expect bash "an option's choices" "$(bash_offers keldora-cli rank --by e)" emotional
expect bash "a command's options" "$(bash_offers keldora-cli rank --t)" --top
expect bash "nothing for free text" "$(bash_offers keldora-cli add '')" ""

expect fish "a command" "$(fish_offers 'keldora-cli ra')" rank
expect fish "a person from name.txt" "$(fish_offers 'keldora-cli matrix Anna B')" Boris
expect fish "an option's choices" "$(fish_offers 'keldora-cli rank --by e')" emotional
expect fish "a command's options" "$(fish_offers 'keldora-cli rank --t')" --top

# zsh's completion runs only inside its line editor; the file must at least parse and define
# the names function, which must read name.txt as data.
if out=$(zsh -n "$docs/_keldora-cli" 2>&1); then echo "ok    zsh: the completion parses"; else
  echo "FAIL  zsh: the completion does not parse"; echo "$out"; failed=1; fi
got=$(zsh -fc 'compadd() { shift; print -l -- "${(@P)1}"; }
              eval "$(sed -n "/^_keldora_cli_names()/,/^}/p" "$1")"; _keldora_cli_names' zsh "$docs/_keldora-cli" | sort)
expect zsh "the names of name.txt" "$got" "$(lines Anna 'Andrei Petrov' 'An$(touch ran)' Boris)"

[ ! -e ran ] || { echo "FAIL  a name in name.txt was run as a command"; failed=1; }
[ "$failed" = 0 ] && echo "PASS: every shell offers what was typed for"
exit "$failed"
