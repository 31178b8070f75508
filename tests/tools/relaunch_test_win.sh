#!/usr/bin/env bash
# The Windows relaunch program, run under wine: it puts the update's files
# over a user-local install (a stale file at a temporary name is replaced,
# not appended to), starts the manager again with the relaunch arguments
# exactly as given, and leaves a folder without the installed program alone.
#   relaunch_test_win.sh PATH/TO/manager_vistaster.exe PATH/TO/fake_manager.exe \
#                        PATH/TO/old_manager.exe
# The fake manager writes the arguments it was started with, one a line, to
# started.args beside itself. The old manager plays the installed one at
# exit: it starts the relaunch program as the updater does, lingers, and
# marks its end; the new program must start only after that end. WINE (or KORVID_WINE, as tests/windows/run-tests
# sets it) names the wine program (default: wine); WINEPREFIX, when unset,
# is a fresh one that is removed afterwards.
set -euo pipefail
relaunch=$1
fake=$2
old_manager=$3
wine=${WINE:-${KORVID_WINE:-wine}}
w=$(mktemp -d)
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$w/prefix
fi
export WINEDEBUG=-all
trap 'rm -rf "$w"' EXIT
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$w/install/manager_pics" "$w/update/manager_pics"
echo old-program >"$w/install/korvid-manager.exe"
echo old-picture >"$w/install/manager_pics/usb.png"
cp "$fake" "$w/update/korvid-manager.exe"
echo new-picture >"$w/update/manager_pics/usb.png"
echo added >"$w/update/manager_pics/new.png"
cp "$relaunch" "$w/update/manager_vistaster.exe"
# Wine shows a Unix link as the file it points to and cannot make Windows
# links, so planted links are the Linux test's and real Windows' business;
# here a stale file stands at the temporary name.
printf 'stale bytes that must not survive' >"$w/install/korvid-manager.exe.korvid-update"

# Arguments that naive quoting would merge or split: blanks, a trailing
# backslash before the closing quote, an embedded quote, an empty one.
"$wine" "$w/update/manager_vistaster.exe" -manager_dir "$(winpath "$w/install")" \
  -relaunch_args -d "two words" '' 'C:\with space\' 'say "hi"' \
  || fail "relaunch exited with $?"
for _ in $(seq 200); do [ -s "$w/install/started.args" ] && break; sleep 0.05; done
expected=$(printf -- '-d\ntwo words\n\nC:\\with space\\\nsay "hi"\n')
[ "$(cat "$w/install/started.args")" = "$expected" ] \
  || fail "manager started with: $(cat "$w/install/started.args" 2>/dev/null)"
cmp -s "$w/update/korvid-manager.exe" "$w/install/korvid-manager.exe" || fail "program not replaced"
[ "$(cat "$w/install/manager_pics/usb.png")" = new-picture ] || fail "picture not replaced"
[ "$(cat "$w/install/manager_pics/new.png")" = added ] || fail "new picture not added"
[ ! -e "$w/install/manager_vistaster.exe" ] || fail "copied itself into the install"
ls "$w/install" "$w/install/manager_pics" | grep -q korvid-update && fail "left temporary files"

# Started by the installed manager as it exits, the relaunch program puts the
# new program in the old one's place and starts it once the old one has
# ended (it waits for its parent; a running program cannot be replaced, so
# the renames would also wait).
mkdir -p "$w/exiting/install" "$w/exiting/update"
cp "$old_manager" "$w/exiting/install/korvid-manager.exe"
cp "$fake" "$w/exiting/update/korvid-manager.exe"
cp "$relaunch" "$w/exiting/update/manager_vistaster.exe"
"$wine" "$w/exiting/install/korvid-manager.exe" "$(winpath "$w/exiting/update")/manager_vistaster.exe" \
  || fail "the old manager exited with $?"
for _ in $(seq 200); do [ -s "$w/exiting/install/started.args" ] && break; sleep 0.05; done
[ "$(cat "$w/exiting/install/started.args" 2>/dev/null)" = "$(printf 'after\n-d')" ] \
  || fail "relaunched from an exiting manager: $(cat "$w/exiting/install/started.args" 2>/dev/null)"
cmp -s "$fake" "$w/exiting/install/korvid-manager.exe" || fail "the exiting manager was not replaced"

# A folder without the installed program is not touched.
mkdir "$w/system"
echo keep >"$w/system/usb.png"
rc=0
"$wine" "$w/update/manager_vistaster.exe" -manager_dir "$(winpath "$w/system")" 2>"$w/system.err" || rc=$?
[ $rc -eq 2 ] || fail "system install: exit $rc"
[ "$(ls "$w/system")" = usb.png ] || fail "system install changed: $(ls "$w/system")"
grep -q "installer" "$w/system.err" || fail "no hint at the installer: $(cat "$w/system.err")"

rc=0
"$wine" "$w/update/manager_vistaster.exe" 2>/dev/null || rc=$?
[ $rc -eq 64 ] || fail "no arguments: exit $rc"
echo "relaunch program (Windows): all cases pass"
