#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it holds and
# what it depends on (with Debian's conventions: copyright file, changelog,
# manual page, a long description), unpacks it into a temporary root and
# starts the program from there: --help and --version answer without a
# display, and the program comes up and takes its pictures from its shared
# data folder under /usr, where it offers no update of itself (the
# end-to-end test EndToEnd.ProgramInstalledUnderUsrOffersNoManagerUpdate
# drives that window).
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
         /usr/bin/korvid \
         /usr/share/man/man1/korvid.1.gz \
         /usr/share/applications/korvid-manager.desktop \
         /usr/share/icons/hicolor/scalable/apps/korvid-manager.svg \
         /usr/share/icons/hicolor/48x48/apps/korvid-manager.png \
         /usr/share/korvid-manager/manager_pics/usb.png \
         /usr/share/korvid-manager/manager_pics/korvid_pcb.png \
         /usr/share/doc/korvid-manager/copyright \
         /usr/share/doc/korvid-manager/changelog.gz \
         /usr/share/man/man1/korvid-manager.1.gz; do
  grep -qx "$f" "$work/contents" || { echo "missing from package: $f"; cat "$work/contents"; exit 1; }
done
if grep -q "^/usr/bin/manager_pics" "$work/contents"; then echo "pictures installed into /usr/bin"; exit 1; fi

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libwxgtk3.2 libssl3 libjansson4 zlib1g libc6 xdg-utils; do
  echo "$depends" | grep -q "$lib" || { echo "no dependency on $lib"; exit 1; }
done

description=$(dpkg-deb -f "$deb" Description)
if [ "$(echo "$description" | wc -l)" -lt 4 ]; then echo "a short long description: $description"; exit 1; fi

dpkg-deb -x "$deb" "$work/root"
doc="$work/root/usr/share/doc/korvid-manager"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "copyright file not in the machine-readable format"; exit 1; }
zcat "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  { echo "the changelog does not name the package's version"; cat "$work/changelog"; exit 1; }
zcat "$work/root/usr/share/man/man1/korvid-manager.1.gz" >"$work/manpage"
for part in '^\.TH KORVID-MANAGER 1' 'dev' 'help' 'version' KORVID_DRIVE_ROOTS KORVID_UPDATE_SERVER \
            KORVID_DISCDB_SERVER KORVID_UPDATE_KEY; do
  grep -q -- "$part" "$work/manpage" || { echo "manual page lacks $part"; exit 1; }
done
# The command-line program, without a display, and its manual page.
zcat "$work/root/usr/share/man/man1/korvid.1.gz" | grep -q '^\.TH KORVID 1' || { echo "korvid.1 missing"; exit 1; }
cli_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/korvid" --version)
[ "$cli_version" = "korvid v$(dpkg-deb -f "$deb" Version)" ] || { echo "korvid --version: $cli_version"; exit 1; }
program="$work/root/usr/bin/korvid-manager"
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help >"$work/help" 2>&1 || { echo "--help failed:"; cat "$work/help"; exit 1; }
grep -q KORVID_UPDATE_KEY "$work/help" || { echo "--help lacks the environment:"; cat "$work/help"; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)
[ "$version" = "Korvid Manager v$(dpkg-deb -f "$deb" Version)" ] || { echo "--version: $version"; exit 1; }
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
