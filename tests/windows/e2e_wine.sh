#!/usr/bin/env bash
# End-to-end check of the real Windows program under wine: korvid-manager.exe
# against a local stack on loopback (tests/windows/stack.sh), read through
# its window from outside (korvid-window-probe.exe lists the texts its
# controls show) and through a screenshot of the display:
#   - a Korvid drive on wine drive E: (a demo drive) shows its disc table,
#     with a name that only the local disc database server gives, and that
#     name is really drawn on the screen;
#   - the update server's control file, signed with a key made for the test,
#     is verified: the window offers the manager update it names for win32,
#     and the launcher archive it names is downloaded into the cache folder
#     %APPDATA%\KorvidCache with its manifest;
#   - a board simulated on loopback by the Linux build's korvid-board-sim
#     appears in the sidebar.
#   tests/windows/e2e_wine.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [SCREENSHOT.png]
# Runs inside tests/windows/run-tests (WINEPREFIX, KORVID_WINE, a display).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$1
linux=$2
shot=${3:-}
wine=${KORVID_WINE:?}
: "${WINEPREFIX:?}"
probe=$build/tests/korvid-window-probe.exe
stack_name=e2e
limit=${KORVID_E2E_WAIT:-120}
w=$(mktemp -d "${TMPDIR:-/tmp}/korvid-e2e.XXXXXX")
pids=()
# shellcheck source=tests/windows/stack.sh
. "$here/stack.sh"
cleanup() {
  stack_stop
  rm -rf "$w"
}
trap cleanup EXIT

version=$(sed -n 's/^KORVID_VERSION:STRING=//p' "$build/CMakeCache.txt")
stack_start "$(stack_next_version "$version")" "$build" korvid-manager.exe manager_pics

# A board on 127.0.0.2, announcing itself to the manager's port.
"$linux/tools/korvid-board-sim" --boards 1 >"$w/board.log" 2>&1 &
pids+=($!)

# The program, as a user starts it (from its folder).
(cd "$build" && exec "$wine" "$build/korvid-manager.exe") >"$w/manager.log" 2>&1 &
manager=$!
pids+=($manager)

status=0
stack_wait_shows "window" "$(printf 'window\tKorvid Manager v%s' "$version")" "$manager" || status=1
stack_wait_shows "disc named by the disc database" "Starfall Pursuit (demo)" "$manager" || status=1
stack_wait_shows "manager update offered by the verified control file" "Korvid Manager update is available." "$manager" \
  || status=1
stack_wait_shows "simulated board in the sidebar" "127.0.0.2" "$manager" || status=1
stack_check_drawn "Starfall Pursuit (demo)" "${shot:-$w/screen.png}" || status=1

cache=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name KorvidCache | head -n 1)
deadline=$((SECONDS + limit))
until [ -n "$cache" ] && [ -f "$cache/manifest.json.txt" ] && [ -f "$cache/korvid_launcher.zip" ]; do
  if [ $SECONDS -ge $deadline ]; then
    stack_say "FAILED: no verified launcher archive and manifest in the cache folder ${cache:-(none)}"
    ls -la "${cache:-$WINEPREFIX/drive_c/users}" || true
    status=1
    break
  fi
  sleep 1
  cache=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name KorvidCache | head -n 1)
done
if [ -n "$cache" ] && cmp -s "$cache/korvid_launcher.zip" "$w/served/files/korvid_launcher.zip"; then
  stack_say "the launcher archive is in the cache folder (${cache#"$WINEPREFIX"/})"
fi

if [ "$status" -ne 0 ]; then
  stack_say "the program's output:"
  sed 's/^/    /' "$w/manager.log"
fi
exit "$status"
