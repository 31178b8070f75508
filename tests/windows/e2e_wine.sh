#!/usr/bin/env bash
# End-to-end check of the real Windows program under wine: korvid-manager.exe
# against a local stack on loopback, read through its window from outside
# (korvid-window-probe.exe lists the texts its controls show):
#   - a Korvid drive on wine drive E: (a demo drive made by the Linux build's
#     make-demo-drive, linked in $WINEPREFIX/dosdevices/) shows its disc
#     table, with a name that only the local disc database server gives;
#   - the update server's control file, signed with a key made for the test,
#     is verified: the window offers the manager update it names for win32,
#     and the launcher archive it names is downloaded into the cache folder
#     %APPDATA%\KorvidCache with its manifest;
#   - a board simulated on loopback by the Linux build's korvid-board-sim
#     appears in the sidebar.
# Both servers are python3 -m http.server on 127.0.0.1.
#   tests/windows/e2e_wine.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Runs inside tests/windows/run-tests (WINEPREFIX, KORVID_WINE, a display).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$1
linux=$2
wine=${KORVID_WINE:?}
: "${WINEPREFIX:?}"

limit=${KORVID_E2E_WAIT:-120}
w=$(mktemp -d "${TMPDIR:-/tmp}/korvid-e2e.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/e:"
  rm -rf "$w"
}
trap cleanup EXIT

say() { echo "e2e: $*"; }
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_for_port() {
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  say "nothing answers on 127.0.0.1:$1"
  return 1
}
# The Windows path of a file of this machine (wine's Z: is /).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

version=$(sed -n 's/^KORVID_VERSION:STRING=//p' "$build/CMakeCache.txt")
next=$(echo "$version" | awk -F. '{printf "%d.%d.%d", $1, $2, $3 + 1}')
publish=$linux/tools/korvid-publish

# The update server: a signed control file naming a launcher archive and a
# newer Windows manager.
mkdir -p "$w/served/updates" "$w/served/files" "$w/keys" "$w/launcher/korvid"
"$publish" keygen --private "$w/keys/private.pem" --public "$w/keys/public.pem" >/dev/null
echo "Korvid board software 2.0.0" >"$w/launcher/korvid/launcher.txt"
(cd "$w/launcher" && zip -q -r -X "$w/served/files/korvid_launcher.zip" korvid)
(cd "$build" && zip -q -r -X "$w/served/files/korvid_manager_win32.zip" korvid-manager.exe manager_pics)
update_port=$(free_port)
base="http://127.0.0.1:$update_port/files"
control=(control --out "$w/control.json")
for channel in stable dev; do
  control+=(--item "$channel" pi 2.0.0 "$w/served/files/korvid_launcher.zip" "$base/korvid_launcher.zip")
  control+=(--item "$channel" win32 "$next" "$w/served/files/korvid_manager_win32.zip" "$base/korvid_manager_win32.zip")
done
"$publish" "${control[@]}" >/dev/null
"$publish" envelope --key "$w/keys/private.pem" --name control.json --in "$w/control.json" \
  --out "$w/served/updates/control.json.pk3" >/dev/null
python3 -m http.server --bind 127.0.0.1 --directory "$w/served" "$update_port" >"$w/update-server.log" 2>&1 &
pids+=($!)

# The disc database.
discdb_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$src/tools/demo-discdb" "$discdb_port" \
  >"$w/discdb-server.log" 2>&1 &
pids+=($!)

# A Korvid drive as drive E:, with the board software of the control file.
"$linux/tools/make-demo-drive" "$w/drive" >/dev/null
printf '{"version": {"major": 2, "minor": 0, "build": 0}}\n' >"$w/drive/korvid/manifest.json.txt"
ln -sfn "$w/drive" "$WINEPREFIX/dosdevices/e:"

# A board on 127.0.0.2, announcing itself to the manager's port.
"$linux/tools/korvid-board-sim" --boards 1 >"$w/board.log" 2>&1 &
pids+=($!)

wait_for_port "$update_port"
wait_for_port "$discdb_port"

# The program, as a user starts it (from its folder), with the servers of
# this stack and the test's key.
(
  cd "$build"
  export KORVID_UPDATE_SERVER="127.0.0.1:$update_port" KORVID_DISCDB_SERVER="127.0.0.1:$discdb_port"
  export KORVID_UPDATE_KEY
  KORVID_UPDATE_KEY=$(windows_path "$w/keys/public.pem")
  exec "$wine" "$build/korvid-manager.exe"
) >"$w/manager.log" 2>&1 &
manager=$!
pids+=($manager)

shown() { "$wine" "$build/tests/korvid-window-probe.exe" "Korvid Manager" 2>/dev/null | tr -d '\r' || true; }
wait_shows() {  # wait_shows WHAT TEXT: until the window shows TEXT
  local what=$1 text=$2 deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if shown | grep -qF -- "$text"; then
      say "shows $what: \"$text\""
      return 0
    fi
    kill -0 "$manager" 2>/dev/null || { say "the program ended:"; cat "$w/manager.log"; return 1; }
    sleep 1
  done
  say "FAILED: no $what (\"$text\") within $limit s; the window shows:"
  shown | sed 's/^/    /'
  return 1
}

status=0
wait_shows "window" "$(printf 'window\tKorvid Manager v%s' "$version")" || status=1
wait_shows "disc named by the disc database" "Starfall Pursuit (demo)" || status=1
wait_shows "manager update offered by the verified control file" "Korvid Manager update is available." || status=1
wait_shows "simulated board in the sidebar" "127.0.0.2" || status=1

cache=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name KorvidCache | head -n 1)
deadline=$((SECONDS + limit))
until [ -n "$cache" ] && [ -f "$cache/manifest.json.txt" ] && [ -f "$cache/korvid_launcher.zip" ]; do
  if [ $SECONDS -ge $deadline ]; then
    say "FAILED: no verified launcher archive and manifest in the cache folder ${cache:-(none)}"
    ls -la "${cache:-$WINEPREFIX/drive_c/users}" || true
    status=1
    break
  fi
  sleep 1
  cache=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name KorvidCache | head -n 1)
done
if [ -n "$cache" ] && cmp -s "$cache/korvid_launcher.zip" "$w/served/files/korvid_launcher.zip"; then
  say "the launcher archive is in the cache folder (${cache#"$WINEPREFIX"/})"
fi

if [ "$status" -ne 0 ]; then
  say "the program's output:"
  sed 's/^/    /' "$w/manager.log"
fi
exit "$status"
