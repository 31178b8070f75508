#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it holds and
# what it depends on, unpacks it into a temporary root and starts the
# program from there: it must come up and take its pictures from its shared
# data folder.
#   package_deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/korvid-manager \
         /usr/share/applications/korvid-manager.desktop \
         /usr/share/icons/hicolor/scalable/apps/korvid-manager.svg \
         /usr/share/icons/hicolor/48x48/apps/korvid-manager.png \
         /usr/share/korvid-manager/manager_pics/usb.png \
         /usr/share/korvid-manager/manager_pics/korvid_pcb.png; do
  grep -qx "$f" "$work/contents" || { echo "missing from package: $f"; cat "$work/contents"; exit 1; }
done
if grep -q "^/usr/bin/manager_pics" "$work/contents"; then echo "pictures installed into /usr/bin"; exit 1; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libwxgtk3.2 libssl3 libjansson4 zlib1g libc6; do
  echo "$depends" | grep -q "$lib" || { echo "no dependency on $lib"; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
mkdir -p "$work/home"
XDG_DATA_HOME="$work/home" KORVID_DRIVE_ROOTS="" KORVID_UPDATE_SERVER=127.0.0.1:9 KORVID_DISCDB_SERVER=127.0.0.1:9 \
  "$work/root/usr/bin/korvid-manager" >"$work/run.log" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the installed program did not stay up:"; cat "$work/run.log"; exit 1
fi
cwd=$(readlink "/proc/$pid/cwd")
if [ "$cwd" != "$work/root/usr/share/korvid-manager" ]; then
  echo "the installed program works in $cwd, not in its shared data folder"; exit 1
fi
echo "installed program runs from $cwd"
