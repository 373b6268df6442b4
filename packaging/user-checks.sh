#!/usr/bin/env bash
# The checks of the installed package, run by test-package.sh as an ordinary user in an empty
# folder of a fresh system: what a user of keldora meets first. Prints one line per check.
# Usage: user-checks.sh APP_ID
set -uo pipefail
id=$1
failed=0
passes=0
failures=0
pass() { printf 'ok    %s\n' "$1"; passes=$((passes + 1)); }
fail() { printf 'FAIL  %s\n' "$1"; [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/      /'; failed=1; failures=$((failures + 1)); }
# check DESCRIPTION EXPECTED-PATTERN COMMAND...: the command succeeds and its output matches.
check() {
  local what=$1 pattern=$2 out
  shift 2
  if out=$("$@" 2>&1) && grep -Eq -- "$pattern" <<<"$out"; then
    pass "$what: $(head -n 1 <<<"$out")"
  else
    fail "$what" "$out"
  fi
}

printf 'as %s in %s (empty: %s)\n' "$(id -un)" "$PWD" "$([ -z "$(ls -A)" ] && echo yes || echo no)"
version=$(dpkg-query -W -f='${Version}' keldora)
check "keldora-cli --version" "^keldora-cli ${version//./\\.}\$" keldora-cli --version
check "keldora-cli add Anna 1990-03-01" "^Added 'Anna'" keldora-cli add Anna 1990-03-01
check "keldora-cli add Boris 1990-03-13" "^Added 'Boris'" keldora-cli add Boris 1990-03-13
# The window fills its four rows from the first four persons.
check "keldora-cli add Vera 1990-03-15" "^Added 'Vera'" keldora-cli add Vera 1990-03-15
check "keldora-cli add Gleb 1990-03-18" "^Added 'Gleb'" keldora-cli add Gleb 1990-03-18
check "keldora-cli list" "1 +Boris" keldora-cli list
check "keldora-cli compat Anna Boris" "^Boris +1990-03-13 +12 " keldora-cli compat Anna Boris
check "name.txt in the current folder, CR LF after each name" '^Anna\\r\\nBoris\\r\\nVera\\r\\nGleb\\r\\n$' \
  bash -c 'od -An -c name.txt | tr -d " \n"; echo'

check "man -w keldora-cli" "^/usr/share/man/man1/keldora-cli\.1\.gz$" man -w keldora-cli
check "man -w keldora" "^/usr/share/man/man1/keldora\.1\.gz$" man -w keldora
check "man keldora-cli shows the rank command" "keldora-cli rank" env MANPAGER=cat MANWIDTH=80 man keldora-cli

# Russian from the installed catalogues and manuals; LANGUAGE picks the catalogue even where the
# system has only the C.UTF-8 locale.
check "keldora-cli --help in Russian" "^Использование: keldora-cli" env LANGUAGE=ru keldora-cli --help
check "keldora-cli compat Nobody in Russian" "^Нет человека с именем Nobody" \
  bash -c 'LANGUAGE=ru keldora-cli compat Nobody 1990-01-01; [ $? = 1 ]'
check "man -L ru -w keldora-cli" "^/usr/share/man/ru/man1/keldora-cli\.1\.gz$" man -L ru -w keldora-cli
check "man -L ru keldora-cli" "^ +keldora-cli - Биоритмическая совместимость" \
  env MANPAGER=cat MANWIDTH=100 man -L ru keldora-cli
check "the desktop entry's Name[ru] by its standard lookup" "^its name: Кельдора$" \
  env LC_MESSAGES=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen keldora-lookup-check "$id"

# bash-completion's own loader finds the completion by the command's name, as an interactive
# shell does on the first Tab.
complete_bash() {
  bash -c '
    . /usr/share/bash-completion/bash_completion
    __load_completion keldora-cli || { echo "no completion loaded for keldora-cli"; exit 1; }
    registration=$(complete -p keldora-cli) && fn=${registration#*-F } && fn=${fn%% *}
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "$fn" keldora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@"
}
check "bash completion of 'keldora-cli ra'" "^rank$" complete_bash keldora-cli ra
check "bash completion of 'keldora-cli compat An'" "^Anna$" complete_bash keldora-cli compat An

check "desktop entry and icon by their standard lookups" "^desktop entry: /usr/share/applications/$id\.desktop$" \
  env QT_QPA_PLATFORM=offscreen keldora-lookup-check "$id"
env QT_QPA_PLATFORM=offscreen keldora-lookup-check "$id" 2>&1 | sed -n '2,$s/^/      /p'

# The window, under a virtual X server, in the folder with the two persons.
window() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    keldora >keldora.log 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      info=$(xwininfo -name "KELDORA (mix Tolmar v 1.0)" 2>/dev/null) && break
      kill -0 $pid 2>/dev/null || { echo "keldora ended:"; cat keldora.log; exit 1; }
      sleep 0.1
    done
    [ -n "${info:-}" ] || { echo "no window captioned KELDORA (mix Tolmar v 1.0):"; xwininfo -root -tree | grep -F "\"keldora\""; cat keldora.log; kill $pid; exit 1; }
    if xwininfo -root -tree | grep -F "\"keldora\":" | grep -qv " 1x1+"; then
      echo "an error box is showing:"; xwininfo -root -tree | grep -F "\"keldora\""; kill $pid; exit 1
    fi
    win=$(awk "/Window id:/ {print \$4}" <<<"$info")
    echo "window $win: $(awk "/Width:/ {w=\$2} /Height:/ {h=\$2} END {print w \"x\" h}" <<<"$info"),"\
      "$(xprop -id "$win" WM_CLASS | sed "s/.*= //"), $(xprop -id "$win" _NET_WM_ICON | sed -n "s/.*\(Icon ([0-9]* x [0-9]*)\).*/\1/p" | head -n 1)"
    kill $pid; wait $pid 2>/dev/null; rm -f keldora.log
    exit 0'
}
check "keldora under xvfb-run: its window with its icon" 'window .*: 241x149, .*"keldora".*Icon \(32 x 32\)' window

# Started as the menu starts it (the entry's Exec line, in the home folder), the window keeps its
# lists in the user's data folder, made the user's own, and leaves the home folder alone.
from_menu() {
  local exec
  exec=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
  (cd ~ && xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    $0 >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      [ -d ~/.local/share/keldora ] && xwininfo -root -tree | grep -qF "\"keldora\"" && break
      sleep 0.1
    done
    kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0' "$exec")
  [ ! -e ~/name.txt ] && [ ! -e ~/date.txt ] || { echo "lists in the home folder"; return 1; }
  echo "the lists' folder: $(stat -c '%A %n' ~/.local/share/keldora 2>&1)"
}
check "started from the menu" "^the lists' folder: drwx------ /home/user/\.local/share/keldora$" from_menu

echo "package: $passes passed, $failures failed"
exit "$failed"
