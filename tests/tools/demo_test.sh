#!/usr/bin/env bash
# Runs scripts/demo itself, as a user does, and drives the manager's window
# from outside with the keyboard (xdotool): "Update all" (Alt+U) updates the
# manager, whose window closes and whose update starts the new one; "Update
# all" again updates the old drive; File > Quit (Ctrl+Q) closes the window.
# Then the demo must end by itself, its servers stopped and its folder gone.
#   demo_test.sh SOURCE_DIR
# It runs in a private network namespace where the machine allows one (the
# simulated boards take the boards' fixed port), on a private virtual display.
set -euo pipefail
src=$(cd "$1" && pwd)
self=$(realpath "$0")

if [ -z "${KORVID_DEMO_TEST_NETNS:-}" ]; then
  export KORVID_DEMO_TEST_NETNS=1
  for ns in "unshare -n" "unshare -r -n"; do
    if $ns true 2>/dev/null; then
      exec $ns sh -c 'ip link set lo up && exec "$0" "$@"' "$self" "$@"
    fi
  done
  echo "demo test: no private network namespace here; using the machine's loopback" >&2
fi
if [ -z "${KORVID_DEMO_TEST_DISPLAY:-}" ]; then
  export KORVID_DEMO_TEST_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$self" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvid-demo-test.XXXXXX")
demo_pid=
finish() {
  if [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; then
    # As Ctrl-C: the demo stops what it started and removes its folder.
    kill -INT "$demo_pid" 2>/dev/null || true
    for _ in $(seq 20); do
      kill -0 "$demo_pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "$demo_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "demo test: $*" >&2
  echo "--- the demo's output:" >&2
  cat "$work/demo.out" >&2 || true
  exit 1
}

unset WAYLAND_DISPLAY
export GDK_BACKEND=x11
# The demo makes its folder under TMPDIR: here, so that the test finds it.
TMPDIR="$work" "$src/scripts/demo" >"$work/demo.out" 2>&1 &
demo_pid=$!

demo_runs() { kill -0 "$demo_pid" 2>/dev/null; }
# The manager windows open now. A restarted manager's window may get the
# same X window id as the one before it, so they are told apart by the
# process that shows them.
windows() { xdotool search --onlyvisible --name '^Korvid Manager' 2>/dev/null || true; }
window_pid() { xdotool getwindowpid "$1" 2>/dev/null || echo 0; }
# Keys go to the focused window, as a user's typing does.
press() {  # press WINDOW KEYS
  xdotool windowfocus --sync "$1" >/dev/null 2>&1 || return 0
  xdotool key --clearmodifiers "$2" >/dev/null 2>&1 || true
}
wait_for_window() {  # wait_for_window SECONDS [NOT_OF_THIS_PID]: prints "WINDOW PID"
  local w pid
  for _ in $(seq "$(($1 * 2))"); do
    for w in $(windows); do
      pid=$(window_pid "$w")
      if [ "$pid" != 0 ] && [ "$pid" != "${2:-}" ]; then echo "$w $pid"; return 0; fi
    done
    demo_runs || return 1
    sleep 0.5
  done
  return 1
}

# The demo builds what it runs first, which may take a while.
read -r first first_pid < <(wait_for_window 900) || fail "no manager window opened"
folder=$(echo "$work"/korvid-demo.*)
[ -d "$folder" ] || fail "no demo folder under $work"
old_manifest="$folder/drive-old/korvid/manifest.json.txt"

# "Update all" is pressed until the manager update ends the manager (it is
# greyed while nothing is offered yet, and a first press may update the old
# drive before the manager).
for _ in $(seq 240); do
  kill -0 "$first_pid" 2>/dev/null || break
  press "$first" alt+u
  sleep 1
done
kill -0 "$first_pid" 2>/dev/null && fail "the manager did not end for its update"

if ! read -r second second_pid < <(wait_for_window 120 "$first_pid"); then
  demo_runs || fail "the demo ended by itself while the manager restarted into its update"
  fail "the updated manager's window did not open"
fi
for _ in $(seq 240); do
  grep -q '"major": 2' "$old_manifest" 2>/dev/null && break
  demo_runs || fail "the demo ended while the updated manager runs"
  press "$second" alt+u
  sleep 1
done
grep -q '"major": 2' "$old_manifest" 2>/dev/null || fail "the old drive was not updated: $(cat "$old_manifest" 2>&1)"
demo_runs || fail "the demo ended while the updated manager runs"

press "$second" ctrl+q
for _ in $(seq 60); do
  demo_runs || break
  sleep 1
done
demo_runs && fail "the demo did not end after its window was closed"
kill -0 "$second_pid" 2>/dev/null && fail "the updated manager did not end at Ctrl+Q"
status=0
wait "$demo_pid" || status=$?
demo_pid=
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
[ -e "$folder" ] && fail "the demo left its folder $folder"
echo "demo test: manager and old drive updated; the demo ended by itself"
