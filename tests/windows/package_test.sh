#!/usr/bin/env bash
# The Windows zip and installer (scripts/build-windows --package) under wine,
# as a user meets them:
#   - the zip holds the program folder (<build>/windows-package-contents.txt);
#   - the installer, run silently as the user (setup.exe /S), installs into
#     %LOCALAPPDATA%\Programs\Korvid Manager with a Start menu entry and an
#     entry in the user's installed programs;
#   - the installed program starts and shows the demo drive on E: (the local
#     stack of tests/windows/stack.sh);
#   - a manager update from the local update server (the same program one
#     build newer, tools' korvid-manager-next) is downloaded when "Update
#     all" is pressed, the window closes itself, manager_vistaster.exe puts
#     the new files over the installed ones and the new version starts (its
#     title shows the new version);
#   - the uninstaller removes the program folder, the Start menu entry and
#     the uninstall entry, and leaves the user's cache folder
#     (%APPDATA%\KorvidCache, settings and downloads) and the drive alone.
#   tests/windows/package_test.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Runs inside tests/windows/run-tests (WINEPREFIX, KORVID_WINE, a display).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$1
linux=$2
wine=${KORVID_WINE:?}
: "${WINEPREFIX:?}"
probe=$build/tests/korvid-window-probe.exe
stack_name=package
limit=${KORVID_E2E_WAIT:-120}
w=$(mktemp -d "${TMPDIR:-/tmp}/korvid-package.XXXXXX")
pids=()
# shellcheck source=tests/windows/stack.sh
. "$here/stack.sh"
cleanup() {
  "$wine" "$probe" "Korvid Manager" --close >/dev/null 2>&1 || true
  stack_stop
  rm -rf "$w"
}
trap cleanup EXIT
fail() { stack_say "FAILED: $*"; exit 1; }

version=$(sed -n 's/^KORVID_VERSION:STRING=//p' "$build/CMakeCache.txt")
next=$(stack_next_version "$version")
mapfile -t contents <"$build/windows-package-contents.txt"
zip=$(ls "$build"/package/korvid-manager-*.zip 2>/dev/null | head -n 1)
setup=$(ls "$build"/package/korvid-manager-*-setup.exe 2>/dev/null | head -n 1)
[ -f "$zip" ] || fail "no zip in $build/package (scripts/build-windows --package)"
[ -f "$setup" ] || fail "no installer in $build/package"
[ -f "$build/tools/demo-next/korvid-manager.exe" ] || fail "no next version (target korvid-manager-next)"

listing=$(unzip -Z1 "$zip")
for f in "${contents[@]}" manager_pics/usb.png manager_pics/korvid-manager-32.png; do
  [ -d "$build/package/stage/$f" ] && f=$f/
  echo "$listing" | grep -qx -- "$f" || fail "the zip lacks $f"
done
stack_say "the zip holds the program folder (${contents[*]}; $(echo "$listing" | wc -l) entries)"

# The manager update: the installed program's folder with the next version
# of the program in it.
cp -r "$build/package/stage" "$w/next"
cp "$build/tools/demo-next/korvid-manager.exe" "$w/next/korvid-manager.exe"
stack_start "$next" "$w/next" "${contents[@]}"

users=$WINEPREFIX/drive_c/users
user_dir=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$user_dir" ] || fail "no user folder in $users"
install="$user_dir/AppData/Local/Programs/Korvid Manager"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvid Manager.lnk"
cache="$user_dir/AppData/Roaming/KorvidCache"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvidManager'

"$wine" "$setup" /S || fail "the installer exited with $?"
for f in "${contents[@]}" uninstall.exe manager_pics/usb.png; do
  [ -e "$install/$f" ] || fail "not installed: $install/$f"
done
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' \
  || fail "no uninstall entry $key"
stack_say "installed into ${install#"$WINEPREFIX"/} with a Start menu entry and an uninstall entry"

# The installed program, started from its folder as the Start menu starts it.
(cd "$install" && exec "$wine" "$install/korvid-manager.exe") >"$w/manager.log" 2>&1 &
program=$!
pids+=($program)
stack_wait_shows "the installed program's window" "$(printf 'window\tKorvid Manager v%s' "$version")" "$program" \
  || fail "the installed program did not start"
stack_wait_shows "the demo drive's disc" "Starfall Pursuit (demo)" "$program" || fail "no demo drive"
stack_wait_shows "the manager update" "Korvid Manager update is available." "$program" || fail "no update offered"

# "Update all": the download, its check and its extraction, then the window
# closes itself and the relaunch program takes over.
# Pressed again while the offer still stands: a press that came before the
# button was enabled is lost, as a user's would be.
deadline=$((SECONDS + limit))
pressed=0
while kill -0 "$program" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    stack_shown | sed 's/^/    /'
    fail "the window did not close itself for the manager update within $limit s"
  fi
  if [ $((SECONDS - pressed)) -ge 10 ] && stack_shown | grep -qF "Korvid Manager update is available."; then
    "$wine" "$probe" "Korvid Manager" --press "Update all" >/dev/null 2>&1 || true
    pressed=$SECONDS
  fi
  sleep 1
done
stack_say "the update was downloaded and the window closed itself"
stack_wait_shows "the new version's window" "$(printf 'window\tKorvid Manager v%s' "$next")" \
  || fail "the new version did not start"
cmp -s "$install/korvid-manager.exe" "$w/next/korvid-manager.exe" \
  || fail "the installed program is not the new version"
leftovers=$(find "$install" -name '*.korvid-update' | head -n 3)
[ -z "$leftovers" ] || fail "the update left temporary files: $leftovers"
stack_say "manager_vistaster.exe installed v$next over v$version and started it"

"$wine" "$probe" "Korvid Manager" --close >/dev/null || fail "could not close the new version's window"
deadline=$((SECONDS + limit))
while "$wine" "$probe" "Korvid Manager" >/dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || fail "the new version's window did not close"
  sleep 1
done

# The user's settings and downloads, which the uninstaller must leave.
[ -d "$cache" ] || fail "the program made no cache folder $cache"
find "$cache" -type f -printf '%P\n' | sort >"$w/cache-before.txt"
find "$w/drive" -type f -printf '%P %s\n' | sort >"$w/drive-before.txt"

"$wine" "$install/uninstall.exe" /S || fail "the uninstaller exited with $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
for _ in $(seq 60); do
  [ -e "$install" ] || break
  sleep 0.5
done
[ ! -e "$install" ] || fail "the install folder is still there: $(ls -A "$install" | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
find "$cache" -type f -printf '%P\n' 2>/dev/null | sort | cmp -s - "$w/cache-before.txt" \
  || fail "the uninstaller changed the cache folder"
find "$w/drive" -type f -printf '%P %s\n' | sort | cmp -s - "$w/drive-before.txt" \
  || fail "the uninstaller changed the drive"
stack_say "uninstalled; the cache folder ${cache#"$WINEPREFIX"/} ($(wc -l <"$w/cache-before.txt") files) and the drive stay"
