#!/usr/bin/env bash
# Builds kesta from the sources with GoogleTest hidden, as on a machine that
# lacks it: the program, `make run` and `make install` must not need it, and
# `make run` must show the listing and little else. A configuration that asks
# for the tests must say what to install.
# Usage: build_test.sh SOURCE_DIR
set -u
source=$(cd "$1" && pwd)
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
mask_date() { sed -E 's/^[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} [0-9]{4}\r$/<date>/'; }

build=$work/build
if ! cmake -S "$source" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL: configuring without GoogleTest"
  exit 1
fi
grep -q 'GoogleTest not found' "$work/configure.log" ||
  fail "the configuration doesn't say that the tests are left out"

# The first `make run` builds the program and says so in one line; the
# second has nothing to build and shows the listing alone.
for round in first second; do
  if ! setsid -w make -s -C "$source" run BUILD="$build" >"$work/$round.out" 2>&1 </dev/null; then
    cat "$work/$round.out"
    echo "FAIL: $round make run"
    exit 1
  fi
done
[ -x "$build/kesta" ] || fail "no kesta after make run"
[ ! -e "$build/unit_tests" ] || fail "make run built the tests"
(cd "$source" && setsid -w "$build/kesta" samples/report-draft1.txt \
  samples/report-draft2.txt) >"$work/listing.txt" 2>&1 </dev/null
mask_date <"$work/listing.txt" >"$work/listing.masked"
grep -q 'Comparison complete' "$work/listing.masked" ||
  fail "kesta built without GoogleTest doesn't list the samples"
{ echo "built $build/kesta"; cat "$work/listing.masked"; } >"$work/first.expected"
mask_date <"$work/first.out" | cmp -s - "$work/first.expected" ||
  { fail "the first make run shows more than one line and the listing"; diff "$work/first.expected" <(mask_date <"$work/first.out"); }
mask_date <"$work/second.out" | cmp -s - "$work/listing.masked" ||
  { fail "an up-to-date make run shows more than the listing"; diff "$work/listing.masked" <(mask_date <"$work/second.out"); }

if ! DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "installing a build without GoogleTest"
fi
[ -x "$work/root/usr/bin/kesta" ] || fail "nothing installed without GoogleTest"

# Asking for the tests without GoogleTest stops, naming the package.
if cmake -S "$source" -B "$work/tests" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DKESTA_TESTS=ON >"$work/tests.log" 2>&1; then
  fail "a configuration that needs the tests went on without GoogleTest"
fi
grep -q 'libgtest-dev' "$work/tests.log" ||
  fail "the configuration that needs the tests doesn't say what to install"

# The libraries the build needs: nothing said when they are there; when one
# is missing and the build can't install it (not root), the line to run, and
# a stop. (As root it installs them, which a test can't try.)
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if ! (cd "$work" && make -s -f "$source/Makefile" libraries) >"$work/libraries.out" 2>&1 ||
    [ -s "$work/libraries.out" ]; then
  fail "the libraries, all there, aren't passed in silence: $(cat "$work/libraries.out")"
fi
if (cd /tmp && "${as_user[@]}" make -s -f "$source/Makefile" libraries \
    EXPAT_HEADER=/nonexistent/expat.h) >"$work/missing.out" 2>&1; then
  fail "a missing library doesn't stop the build"
fi
grep -qx '    apt-get install libexpat1-dev' "$work/missing.out" ||
  fail "a missing library isn't named in the line to run: $(cat "$work/missing.out")"

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
