#!/usr/bin/env bash
# bench/bench.sh - builds and installs kesta as `make install` does (and a
# twin that counts search steps), makes the documents and prints the
# benchmark table. Arguments go to run_bench.py (--rounds N, --only NAME,
# --no-callgrind, ...); JOBS sets the build's parallel jobs.
set -eu
cd "$(dirname "$0")/.."

# Peak memory comes from /usr/bin/time, instruction counts from callgrind.
missing=""
[ -x /usr/bin/time ] || missing="$missing time"
command -v valgrind >/dev/null || missing="$missing valgrind"
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  # shellcheck disable=SC2086
  $sudo apt-get install -y $missing || { $sudo apt-get update && $sudo apt-get install -y $missing; }
fi

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The program as `make install` builds and installs it: the same make
# target, the same configuration, compile and link options, installed under
# build-bench/root. The tree is made afresh, so that no option cached from
# an earlier configuration can slip in.
rm -rf build-bench
make --no-print-directory build BUILD=build-bench JOBS="$jobs" >/dev/null
make --no-print-directory install BUILD=build-bench DESTDIR="$PWD/build-bench/root" \
  PREFIX=/usr >/dev/null
kesta=build-bench/root/usr/bin/kesta
# The same program, printing its step and sentence counts on standard error
# at exit; used for those counts only, never timed.
cmake -S . -B build-bench-count -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTA_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-DKESTA_COUNT_STEPS >/dev/null
cmake --build build-bench-count -j "$jobs" --target kesta >/dev/null

exec python3 bench/run_bench.py --kesta "$kesta" \
  --counting build-bench-count/kesta --work build-bench/documents "$@"
