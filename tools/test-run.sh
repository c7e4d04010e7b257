#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Passes the tests of a build (ctest LABEL-OPTIONS... as given), then checks
# that they left nothing behind:
#   tools/test-run.sh BUILD_DIR
# The tests never reach the user's own display, bus or sound server: each
# starts its own where it needs one. They run with a temporary folder of
# their own, which must be empty when they end (and runtime, settings, cache
# and data folders of their own), and with a mark in their
# environment that every process they start inherits; a process of this user
# that still carries the mark afterwards was left behind. Such processes are
# named, never signalled: they are the tests' to end.
set -eu
build=$1
mark="nifo-test-run-$$-$(date +%s)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/nifo-tests.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
# The user's own runtime, settings, cache and data folders are not the tests'.
for d in tmp runtime config cache data; do mkdir -m 0700 "$scratch/$d"; done

tests() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u AT_SPI_BUS_ADDRESS \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus PULSE_SERVER=unix:/dev/null/no-sound-server \
    TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data" NIFO_TEST_RUN="$mark" \
    ctest --test-dir "$build" --output-on-failure "$@"
}
rc=0
tests --label-exclude 'system|long' || rc=$?
[ "$rc" != 0 ] || tests --verbose --label-regex long --label-exclude system || rc=$?

# Whatever still runs carries the mark; the last tests' servers get a moment
# to finish ending.
left() {
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] || continue
    tr '\0' '\n' 2>/dev/null < "$environ" | grep -qx "NIFO_TEST_RUN=$mark" && echo "$pid" || true
  done
}
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -z "$(left)" ] && break
  sleep 0.5
done
processes=$(left)
if [ -n "$processes" ]; then
  echo "The tests left these processes running:"
  for pid in $processes; do ps -o pid=,args= -p "$pid" || true; done
  rc=1
fi
files=$(ls -A "$scratch/tmp")
if [ -n "$files" ]; then
  echo "The tests left these in the temporary folder:"
  echo "$files"
  rc=1
fi
[ "$rc" != 0 ] || echo "Nothing of the tests is left: no process, no temporary file."
exit "$rc"
