#!/usr/bin/env bash
# bench/bench.sh - builds kesta optimised (and a twin that counts search
# steps), makes the documents and prints the benchmark table. Arguments go
# to run_bench.py (--rounds N, --only NAME, --no-callgrind, ...).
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

jobs=$(nproc 2>/dev/null || echo 2)
flags="-O2 -DNDEBUG"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKESTA_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="$flags" >/dev/null
cmake --build build-bench -j "$jobs" >/dev/null
# The same program, printing its step and sentence counts on standard error
# at exit; used for those counts only, never timed.
cmake -S . -B build-bench-count -DCMAKE_BUILD_TYPE=Release -DKESTA_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="$flags -DKESTA_COUNT_STEPS" >/dev/null
cmake --build build-bench-count -j "$jobs" >/dev/null

exec python3 bench/run_bench.py --kesta build-bench/kesta \
  --counting build-bench-count/kesta --work build-bench/documents "$@"
