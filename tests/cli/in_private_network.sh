#!/bin/sh
# Runs a test program in private network and mount namespaces, where the
# machine allows them: the boards' fixed port 2023 and loopback addresses
# are the test's alone, and a read-only mount is the test's to make and
# undo. Elsewhere the program runs as it is, and its tests that need the
# namespaces skip themselves.
if unshare -rmn true 2>/dev/null; then
  exec unshare -rmn sh -c 'ip link set lo up && KORVID_TEST_PRIVATE_NAMESPACE=1 exec "$@"' sh "$@"
fi
exec "$@"
