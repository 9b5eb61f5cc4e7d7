#!/usr/bin/env bash
# Runs one test program with fresh, private folders for data, home, settings and
# runtime files, so that no test reads or writes the user's own.
set -u
# The folders live in memory when the machine has room there: the program syncs every
# file it saves to the disk, and on a machine busy with builds the file-heavy tests spent
# minutes waiting for those syncs. Replacing a file atomically, which the tests check,
# works the same on either. A TMPDIR the caller sets is used as it is.
base="${TMPDIR:-}"
if [ -z "$base" ]; then
  base=/tmp
  shm_free_kb=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "${shm_free_kb:-0}" -ge 2097152 ]; then
    base=/dev/shm
  fi
fi
root=$(mktemp -d "$base/orbanis-test.XXXXXX")
mkdir -p "$root/ProgramData" "$root/home" "$root/config" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
# The test's own temporary files go below the same root, and go with it.
export TMPDIR="$root/tmp"
# Test programs started by hand run themselves again through this script unless it is set.
export ORBANIS_TEST_ROOT="$root"
export ProgramData="$root/ProgramData"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
# Data, cache and state default to folders below HOME, unless the caller's environment
# names its own: then every test of a parallel run would share them.
export XDG_DATA_HOME="$root/home/.local/share"
export XDG_CACHE_HOME="$root/home/.cache"
export XDG_STATE_HOME="$root/home/.local/state"
export XDG_RUNTIME_DIR="$root/runtime"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Qt Test ends a test function after five minutes; on a loaded machine the sanitized page
# tests need longer, so a function gets the same 15 minutes as its program (hangs only).
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-900000}"
# Nothing beyond the loopback is reached: HTTPS requests to the cloud (the program
# fetches its account document at start when an adapter is up) go through the
# system proxy setting to a closed loopback port and fail at once.
export https_proxy="http://127.0.0.1:9"
export no_proxy="localhost,127.0.0.1,::1"
# Qt and fontconfig keep caches alive until exit; leak reports from them are noise.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# The thread-sanitized build (ORBANIS_TSAN): reports wholly inside Qt and glib, which are
# not built with the sanitizer, are suppressed by the file beside this script.
support=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$support/tsan.supp:second_deadlock_stack=1:die_after_fork=0}"
"$@"
rc=$?
rm -rf "$root"
exit $rc
