#!/usr/bin/env bash
# The Windows zip and installer (scripts/build-windows --package) under wine:
#   - the zip holds the program folder (program, relaunch program, pictures);
#   - the installer, run silently as the user, installs into
#     %LOCALAPPDATA%\Programs\Korvid Manager with a Start menu entry and an
#     entry in the user's installed programs, and the installed program
#     starts and shows its window;
#   - the uninstaller removes all of that and leaves the user's cache folder
#     (%APPDATA%\KorvidCache, settings and downloads) alone.
#   tests/windows/package_test.sh WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]
# Runs inside tests/windows/run-tests (WINEPREFIX, KORVID_WINE, a display).
set -euo pipefail
build=$1
wine=${KORVID_WINE:?}
: "${WINEPREFIX:?}"

say() { echo "package: $*"; }
fail() { say "FAILED: $*"; exit 1; }

zip=$(ls "$build"/package/korvid-manager-*.zip 2>/dev/null | head -n 1)
setup=$(ls "$build"/package/korvid-manager-*-setup.exe 2>/dev/null | head -n 1)
[ -f "$zip" ] || fail "no zip in $build/package (scripts/build-windows --package)"
[ -f "$setup" ] || fail "no installer in $build/package"

listing=$(unzip -Z1 "$zip")
for f in korvid-manager.exe manager_vistaster.exe manager_pics/usb.png manager_pics/korvid-manager-32.png; do
  echo "$listing" | grep -qx "$f" || fail "the zip lacks $f"
done
say "the zip holds the program folder ($(echo "$listing" | wc -l) entries)"

users=$WINEPREFIX/drive_c/users
user_dir=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$user_dir" ] || fail "no user folder in $users"
install="$user_dir/AppData/Local/Programs/Korvid Manager"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvid Manager.lnk"
cache="$user_dir/AppData/Roaming/KorvidCache"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvidManager'

"$wine" "$setup" /S || fail "the installer exited with $?"
for f in korvid-manager.exe manager_vistaster.exe uninstall.exe manager_pics/usb.png; do
  [ -f "$install/$f" ] || fail "not installed: $install/$f"
done
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
"$wine" reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' \
  || fail "no uninstall entry $key"
say "installed into ${install#"$WINEPREFIX"/} with a Start menu entry and an uninstall entry"

# The installed program starts (from its folder, as the Start menu starts it).
(cd "$install" && exec "$wine" "$install/korvid-manager.exe") >/dev/null 2>&1 &
program=$!
found=0
for _ in $(seq 90); do
  if "$wine" "$build/tests/korvid-window-probe.exe" "Korvid Manager" 2>/dev/null | grep -q '^window'; then
    found=1
    break
  fi
  sleep 1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ "$found" = "1" ] || fail "the installed program showed no window"
say "the installed program starts"

# The user's settings and downloads, which the uninstaller must leave.
mkdir -p "$cache"
echo '{"config_v1":{"DevEnabled":"1"}}' >"$cache/config.json.txt"

"$wine" "$install/uninstall.exe" /S || fail "the uninstaller exited with $?"
# The uninstaller runs on from a copy of itself in the temporary folder.
for _ in $(seq 60); do
  [ -e "$install" ] || break
  sleep 0.5
done
[ ! -e "$install" ] || fail "the install folder is still there: $(ls -A "$install" | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
[ -f "$cache/config.json.txt" ] || fail "the uninstaller removed the user's cache folder"
say "uninstalled; the cache folder ${cache#"$WINEPREFIX"/} stays"
