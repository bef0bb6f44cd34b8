#!/usr/bin/env bash
# Builds the Debian package as `make deb` does, with a maintainer made up for
# the test, and runs Debian's package checker on it: any error (E:) or
# warning (W:) fails. Skipped (exit 77) where dpkg-deb, and so any package,
# is missing.
# Usage: lintian_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb missing: no Debian package can be built here, lintian not run"
  exit 77
fi
if ! command -v lintian >/dev/null; then
  echo "FAIL: lintian is missing (on Debian: apt-get install lintian)"
  exit 1
fi
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL DEBFULLNAME="Lintian Test" \
    DEBEMAIL=lintian-test@kesta.invalid \
    make --no-print-directory -C "$source" deb BUILD="$build" >"$work/deb.log" 2>&1; then
  cat "$work/deb.log"
  echo "FAIL: make deb"
  exit 1
fi
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$work/deb.log")
if [ ! -f "$deb" ]; then
  cat "$work/deb.log"
  echo "FAIL: make deb names no package it made"
  exit 1
fi
# Everything lintian says is shown; a notice that it runs as root is none
# of the package's business.
lintian "$deb" >"$work/lintian.log" 2>&1
status=$?
cat "$work/lintian.log"
if grep -Eq '^[EW]: ' "$work/lintian.log"; then
  echo "FAIL: lintian reports errors or warnings on $(basename "$deb")"
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "FAIL: lintian exited with $status"
  exit 1
fi
echo "lintian: no error and no warning on $(basename "$deb")"
