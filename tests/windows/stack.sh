# The local stack the Windows checks run the real program against, all on
# loopback (sourced by e2e_wine.sh and package_test.sh):
#   - an update server (python3 -m http.server on 127.0.0.1) with a control
#     file signed with a key made for the run, naming a launcher archive for
#     the drives and, in the win32 section, a manager update of version
#     $stack_next made from a program folder;
#   - the demo disc database (tools/demo-discdb/), which names two of the
#     demo drive's images;
#   - a Korvid demo drive (the Linux build's make-demo-drive) as wine drive
#     E:, a link in $WINEPREFIX/dosdevices/.
# stack_start exports what the program needs to use them:
# KORVID_UPDATE_SERVER, KORVID_DISCDB_SERVER, KORVID_UPDATE_KEY.
# Needs: $w (a work folder), $linux (the Linux build), $src (the source
# tree), $WINEPREFIX; `pids` collects what to stop.

stack_say() { echo "${stack_name:-stack}: $*"; }

stack_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stack_wait_for_port() {
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  stack_say "nothing answers on 127.0.0.1:$1"
  return 1
}

# The Windows path of a file of this machine (wine's Z: is /).
stack_windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The version one build newer than the given one.
stack_next_version() { echo "$1" | awk -F. '{printf "%d.%d.%d", $1, $2, $3 + 1}'; }

# stack_start NEXT_VERSION MANAGER_FOLDER ENTRY...: the manager update
# archive holds the ENTRY files and folders of MANAGER_FOLDER.
stack_start() {
  local next=$1 folder=$2 publish=$linux/tools/korvid-publish
  shift 2
  mkdir -p "$w/served/updates" "$w/served/files" "$w/keys" "$w/launcher/korvid"
  "$publish" keygen --private "$w/keys/private.pem" --public "$w/keys/public.pem" >/dev/null
  echo "Korvid board software 2.0.0" >"$w/launcher/korvid/launcher.txt"
  (cd "$w/launcher" && zip -q -r -X "$w/served/files/korvid_launcher.zip" korvid)
  (cd "$folder" && zip -q -r -X "$w/served/files/korvid_manager_win32.zip" "$@")

  local update_port base channel control
  update_port=$(stack_free_port)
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

  local discdb_port
  discdb_port=$(stack_free_port)
  python3 -m http.server --bind 127.0.0.1 --directory "$src/tools/demo-discdb" "$discdb_port" \
    >"$w/discdb-server.log" 2>&1 &
  pids+=($!)

  # The drive carries the board software of the control file already.
  "$linux/tools/make-demo-drive" "$w/drive" >/dev/null
  printf '{"version": {"major": 2, "minor": 0, "build": 0}}\n' >"$w/drive/korvid/manifest.json.txt"
  ln -sfn "$w/drive" "$WINEPREFIX/dosdevices/e:"

  stack_wait_for_port "$update_port"
  stack_wait_for_port "$discdb_port"
  export KORVID_UPDATE_SERVER="127.0.0.1:$update_port" KORVID_DISCDB_SERVER="127.0.0.1:$discdb_port"
  KORVID_UPDATE_KEY=$(stack_windows_path "$w/keys/public.pem")
  export KORVID_UPDATE_KEY
}

stack_stop() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/e:"
}

# What the window titled "Korvid Manager..." shows (tests/windows/window_probe.cpp).
stack_shown() { "$KORVID_WINE" "$probe" "Korvid Manager" 2>/dev/null | tr -d '\r' || true; }

# stack_wait_shows WHAT TEXT [PID]: until the window shows TEXT (a line of
# the probe's output holds it); fails after $limit seconds, or when the
# program PID has ended.
stack_wait_shows() {
  local what=$1 text=$2 pid=${3:-} deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if stack_shown | grep -qF -- "$text"; then
      stack_say "shows $what: \"$text\""
      return 0
    fi
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      stack_say "FAILED: the program ended before it showed $what"
      return 1
    fi
    sleep 1
  done
  stack_say "FAILED: no $what (\"$text\") within $limit s; the window shows:"
  stack_shown | sed 's/^/    /'
  return 1
}

# stack_check_drawn TEXT SHOT: a screenshot SHOT (PNG) of the display, and
# the control showing TEXT really drawn in it: where the probe says the
# control is, the picture holds both ink and background. A window that
# draws nothing (blank, or all black) fails here although its controls
# still hold their texts.
stack_check_drawn() {
  local text=$1 shot=$2 rect x y width height dark
  import -window root "$shot" 2>/dev/null || xwd -root -silent | convert xwd:- "$shot"
  rect=$("$KORVID_WINE" "$probe" "Korvid Manager" --rect "$text" 2>/dev/null | tr -d '\r') || true
  read -r x y width height <<<"$rect" || true
  if [ -z "${height:-}" ] || [ "$width" -le 0 ] || [ "$height" -le 0 ]; then
    stack_say "FAILED: no control showing \"$text\" to look at"
    return 1
  fi
  # The share of dark pixels in the control's box.
  dark=$(convert "$shot" -crop "${width}x${height}+${x}+${y}" +repage -colorspace gray -threshold 50% \
    -format '%[fx:1-mean]' info:)
  if awk -v d="$dark" 'BEGIN { exit !(d > 0.01 && d < 0.9) }'; then
    stack_say "\"$text\" is drawn on the screen (${width}x${height} at $x,$y; $(awk -v d="$dark" 'BEGIN { printf "%.0f", d * 100 }')% ink)"
    return 0
  fi
  stack_say "FAILED: \"$text\" is not drawn: its box at $x,$y (${width}x${height}) is ${dark} dark"
  return 1
}
