#!/usr/bin/env bash
# The relaunch program of a manager update: it puts the update's files over
# a user-local install (never through a link planted beside a target), keeps
# executable bits, starts the manager again with the relaunch arguments, and
# leaves an install it may not change alone.
#   relaunch_test.sh PATH/TO/manager_vistaster.exe
set -euo pipefail
relaunch=$1
w=$(mktemp -d)
trap 'rm -rf "$w"' EXIT
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$w/install/manager_pics" "$w/update/manager_pics"
printf '#!/bin/sh\necho old\n' >"$w/install/korvid-manager"
chmod 755 "$w/install/korvid-manager"
echo old-picture >"$w/install/manager_pics/usb.png"
cat >"$w/update/korvid-manager" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >"$w/started.args"
SCRIPT
chmod 755 "$w/update/korvid-manager"
echo new-picture >"$w/update/manager_pics/usb.png"
echo added >"$w/update/manager_pics/new.png"
cp "$relaunch" "$w/update/manager_vistaster.exe"
echo outside >"$w/outside"
ln -s "$w/outside" "$w/install/korvid-manager.korvid-update"

"$w/update/manager_vistaster.exe" -manager_dir "$w/install" -relaunch_args -d "two words" \
  || fail "relaunch exited with $?"
for _ in $(seq 100); do [ -s "$w/started.args" ] && break; sleep 0.05; done
[ "$(cat "$w/started.args")" = "$(printf -- '-d\ntwo words')" ] || fail "manager started with: $(cat "$w/started.args" 2>/dev/null)"
cmp -s "$w/update/korvid-manager" "$w/install/korvid-manager" || fail "program not replaced"
[ -x "$w/install/korvid-manager" ] || fail "program lost its executable bit"
[ "$(cat "$w/install/manager_pics/usb.png")" = new-picture ] || fail "picture not replaced"
[ "$(cat "$w/install/manager_pics/new.png")" = added ] || fail "new picture not added"
[ "$(cat "$w/outside")" = outside ] || fail "wrote through a planted link"
[ ! -e "$w/install/manager_vistaster.exe" ] || fail "copied itself into the install"
ls "$w/install" "$w/install/manager_pics" | grep -q korvid-update && fail "left temporary files"

# A folder without the installed program (a system-wide install keeps it
# elsewhere) is not touched.
mkdir "$w/system"
echo keep >"$w/system/usb.png"
rc=0
"$w/update/manager_vistaster.exe" -manager_dir "$w/system" 2>"$w/system.err" || rc=$?
[ $rc -eq 2 ] || fail "system install: exit $rc"
[ "$(ls "$w/system")" = usb.png ] || fail "system install changed: $(ls "$w/system")"
grep -q "package manager" "$w/system.err" || fail "no hint at the package manager: $(cat "$w/system.err")"

rc=0
"$w/update/manager_vistaster.exe" 2>/dev/null || rc=$?
[ $rc -eq 64 ] || fail "no arguments: exit $rc"
echo "relaunch program: all cases pass"
