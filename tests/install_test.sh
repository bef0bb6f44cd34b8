#!/usr/bin/env bash
# Installs a build tree under a scratch DESTDIR and PREFIX and checks the tree:
# exactly the binary, the manual page and the documents, an installed kesta
# that lists the samples as the built one does, and a `make uninstall` that
# removes all of it and nothing else. Where cpack and dpkg-deb are at hand,
# the Debian package must hold the same files under /usr.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"

expected="bin/kesta
share/doc/kesta/LICENSE
share/doc/kesta/README.md
share/doc/kesta/kesta.doc
share/man/man1/kesta.1"

root=$work/root
prefix=/opt/kesta-test
tree=$root$prefix
if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

files=$(cd "$tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
  fail "installed files differ from the expected ones"
  diff <(echo "$expected") <(echo "$files")
fi
for f in LICENSE README.md kesta.doc; do
  cmp -s "$source/$f" "$tree/share/doc/kesta/$f" || fail "share/doc/kesta/$f is not $f"
done
cmp -s "$source/kesta.1" "$tree/share/man/man1/kesta.1" || fail "share/man/man1/kesta.1 is not kesta.1"
[ -x "$tree/bin/kesta" ] || fail "bin/kesta is not executable"

# The installed program against the built one, on the samples; the header's
# date line (line 3) changes between the two runs.
cp "$source/samples/report-draft1.txt" "$source/samples/report-draft2.txt" "$work/"
TZ=UTC touch -d '2024-03-07 14:05:00' "$work/report-draft1.txt" "$work/report-draft2.txt"
run_kesta() {  # BINARY OUT: no terminal, standard output to a regular file
  (cd "$work" && TZ=UTC setsid -w "$1" report-draft1.txt report-draft2.txt \
    >"$2" 2>"$2.err" </dev/null)
}
run_kesta "$tree/bin/kesta" "$work/installed.out"
status=$?
[ "$status" = 0 ] || fail "installed kesta exited with $status: $(head -c 300 "$work/installed.out.err")"
run_kesta "$build/kesta" "$work/built.out"
if ! cmp -s <(sed 3d "$work/installed.out") <(sed 3d "$work/built.out"); then
  fail "installed kesta lists the samples differently from build/kesta"
fi
[ "$(tail -n 1 "$work/installed.out")" = $'Comparison complete\r' ] ||
  fail "installed kesta's listing does not end with 'Comparison complete'"

# Files of other programs in the same directories must survive the uninstall.
mkdir -p "$tree/share/doc/other"
touch "$tree/share/doc/other/keep" "$tree/share/man/man1/other.1"
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source" uninstall DESTDIR="$root" PREFIX="$prefix" >"$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"
  fail "make uninstall"
fi
left=$(cd "$tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$left" != $'share/doc/other/keep\nshare/man/man1/other.1' ]; then
  fail "after make uninstall the tree holds: $(echo $left)"
fi
[ -d "$tree/share/doc/kesta" ] && fail "make uninstall left share/doc/kesta"

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/*.deb)
    packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)
    if [ "$packaged" != "$expected" ]; then
      fail "the package's files under /usr differ from the expected ones"
      diff <(echo "$expected") <(echo "$packaged")
    fi
    [ "$(dpkg-deb -f "$deb" Package)" = kesta ] || fail "package name is not kesta"
  else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
  fi
else
  echo "cpack or dpkg-deb missing: package not checked"
fi

[ "$failed" = 0 ] && echo "install tree, installed kesta, uninstall and package checked"
exit "$failed"
