#!/usr/bin/env bash
# Installs a build tree under a scratch DESTDIR and PREFIX and checks the tree:
# exactly the binary, linked with the shared C library, the compressed manual
# page and the documents as Debian lays them out, an installed kesta that
# lists the samples as the built one does, and a `make uninstall` that
# removes all of it and nothing else. Where cpack and dpkg's tools are at
# hand, the Debian package must hold the same files under /usr, and no
# package is made without a maintainer. make, make install and make deb
# refuse a tree that links the C library in.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
# make, as a user runs it, not as the ctest that may run under make.
run_make() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -s -C "$source" "$@"; }

expected="bin/kesta
share/doc/kesta/README.md
share/doc/kesta/changelog.gz
share/doc/kesta/copyright
share/doc/kesta/kesta.doc
share/man/man1/kesta.1.gz"
identity_name="Install Test"
identity_mail="install-test@kesta.invalid"

root=$work/root
prefix=/opt/kesta-test
tree=$root$prefix
if ! DEBFULLNAME=$identity_name DEBEMAIL=$identity_mail DESTDIR=$root \
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

files=$(cd "$tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
  fail "installed files differ from the expected ones"
  diff <(echo "$expected") <(echo "$files")
fi
for f in README.md kesta.doc; do
  cmp -s "$source/$f" "$tree/share/doc/kesta/$f" || fail "share/doc/kesta/$f is not $f"
done
[ -x "$tree/bin/kesta" ] || fail "bin/kesta is not executable"
readelf -lW "$tree/bin/kesta" 2>/dev/null | grep -q 'Requesting program interpreter' ||
  fail "bin/kesta is linked statically"
ldd "$tree/bin/kesta" 2>&1 | grep -q '^[[:space:]]*libc\.so\.6 => /' ||
  fail "bin/kesta doesn't load the shared C library: $(ldd "$tree/bin/kesta" 2>&1)"

# Compressed with -9n: deflate at its best, and no name or time in the header
# (bytes 3 to 8: flags, time, extra flags 2 for the best compression).
gzip_header_ok() { [ "$(od -An -tx1 -j3 -N6 "$1" | tr -d ' \n')" = 000000000002 ]; }
for gz in share/man/man1/kesta.1.gz share/doc/kesta/changelog.gz; do
  gzip -t "$tree/$gz" 2>/dev/null || fail "$gz is not a gzip file"
  gzip_header_ok "$tree/$gz" || fail "$gz was not compressed with gzip -9n"
done
zcat "$tree/share/man/man1/kesta.1.gz" 2>/dev/null | cmp -s - "$source/kesta.1" ||
  fail "share/man/man1/kesta.1.gz doesn't hold kesta.1"

# The copyright file in Debian's machine-readable format, the licence's text
# from LICENSE in it whole: its lines after the copyright line, each
# indented by a blank, an empty one written " .".
copyright=$tree/share/doc/kesta/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright doesn't open with the machine-readable format's line"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
  fail "copyright doesn't name LICENSE's holder"
grep -qx 'License: Expat' "$copyright" || fail "copyright names no licence"
sed -n '/^License: /,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/licence.text"
sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '/./,$!d' >"$work/licence.expected"
cmp -s "$work/licence.text" "$work/licence.expected" ||
  { fail "copyright doesn't hold LICENSE's text"; diff "$work/licence.expected" "$work/licence.text"; }

# Debian's changelog form, one entry for this version, signed by whoever
# installed it; an install without DEBFULLNAME and DEBEMAIL names the project
# and no address.
changelog_of() { zcat "$1/share/doc/kesta/changelog.gz" 2>/dev/null; }
version=$(sed -n 's/^project(kesta VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
changelog_of "$tree" | head -n 1 | grep -qx "kesta ($version) unstable; urgency=medium" ||
  fail "changelog.gz doesn't open with the entry of kesta $version: $(changelog_of "$tree" | head -n 1)"
[ "$(changelog_of "$tree" | grep -c '^kesta (')" = 1 ] || fail "changelog.gz holds more than one entry"
changelog_of "$tree" | tail -n 1 |
  grep -Eqx " -- $identity_name <$identity_mail>  [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} [+-][0-9]{4}" ||
  fail "changelog.gz isn't signed by DEBFULLNAME <DEBEMAIL>: $(changelog_of "$tree" | tail -n 1)"
if command -v dpkg-parsechangelog >/dev/null; then
  changelog_of "$tree" >"$work/changelog"
  dpkg-parsechangelog -l "$work/changelog" -S Maintainer >"$work/parsed" 2>&1
  grep -qx "$identity_name <$identity_mail>" "$work/parsed" ||
    fail "dpkg-parsechangelog reads changelog.gz so: $(cat "$work/parsed")"
fi
anonymous=$work/anonymous
if env -u DEBFULLNAME -u DEBEMAIL DESTDIR=$anonymous cmake --install "$build" --prefix /usr \
    >"$work/anonymous.log" 2>&1; then
  changelog_of "$anonymous/usr" | tail -n 1 | grep -q '^ -- The kesta developers  [A-Z]' ||
    fail "an install without DEBFULLNAME signs the changelog so: $(changelog_of "$anonymous/usr" | tail -n 1)"
else
  cat "$work/anonymous.log"
  fail "cmake --install without DEBFULLNAME and DEBEMAIL"
fi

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

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null &&
    command -v dpkg-shlibdeps >/dev/null; then
  if DEBFULLNAME=$identity_name DEBEMAIL=$identity_mail \
      cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/deb/*.deb)
    mkdir "$work/unpacked"
    dpkg-deb -x "$deb" "$work/unpacked"
    packaged=$(cd "$work/unpacked/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$packaged" != "$expected" ]; then
      fail "the package's files under /usr differ from the expected ones"
      diff <(echo "$expected") <(echo "$packaged")
    fi
    # The same bytes as make install writes, but for the binary, which the
    # package holds stripped.
    for f in $(echo "$expected" | grep -v '^bin/'); do
      cmp -s "$tree/$f" "$work/unpacked/usr/$f" || fail "the package's $f is not the installed one"
    done
    run_kesta "$work/unpacked/usr/bin/kesta" "$work/packaged.out"
    cmp -s <(sed 3d "$work/packaged.out") <(sed 3d "$work/built.out") ||
      fail "the package's kesta lists the samples differently from build/kesta"
    [ "$(dpkg-deb -f "$deb" Package)" = kesta ] || fail "package name is not kesta"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "$identity_name <$identity_mail>" ] ||
      fail "the package's maintainer is not DEBFULLNAME <DEBEMAIL>: $(dpkg-deb -f "$deb" Maintainer)"
    # The C library as dpkg-shlibdeps finds it; expat and minizip, which
    # kesta loads only to read a .docx or .odt, as the package names them.
    for library in libc6 libexpat1 libminizip1; do
      dpkg-deb -f "$deb" Depends | grep -Eq "(^|, )$library( |,|\$)" ||
        fail "the package doesn't depend on $library: $(dpkg-deb -f "$deb" Depends)"
    done
  else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
  fi
  # No package without a maintainer: cpack itself and make deb say what to set.
  if env -u DEBFULLNAME DEBEMAIL=$identity_mail \
      cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/nameless" >"$work/nameless.log" 2>&1; then
    fail "cpack made a package without DEBFULLNAME"
  fi
  grep -q 'set DEBFULLNAME' "$work/nameless.log" ||
    fail "cpack without DEBFULLNAME doesn't say to set it: $(tail -n 3 "$work/nameless.log")"
  ls "$work"/nameless/*.deb >/dev/null 2>&1 && fail "cpack without DEBFULLNAME left a package"
  if (unset DEBFULLNAME DEBEMAIL; run_make deb BUILD="$build") >"$work/make-deb.log" 2>&1; then
    fail "make deb went on without DEBFULLNAME and DEBEMAIL"
  fi
  grep -q 'set DEBFULLNAME and DEBEMAIL' "$work/make-deb.log" ||
    fail "make deb without a maintainer says: $(cat "$work/make-deb.log")"
else
  echo "cpack, dpkg-deb or dpkg-shlibdeps missing: package not checked"
fi

# Files of other programs in the same directories must survive the uninstall.
mkdir -p "$tree/share/doc/other"
touch "$tree/share/doc/other/keep" "$tree/share/man/man1/other.1.gz"
if ! run_make uninstall DESTDIR="$root" PREFIX="$prefix" >"$work/uninstall.log" 2>&1; then
  cat "$work/uninstall.log"
  fail "make uninstall"
fi
left=$(cd "$tree" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$left" != $'share/doc/other/keep\nshare/man/man1/other.1.gz' ]; then
  fail "after make uninstall the tree holds: $(echo $left)"
fi
[ -d "$tree/share/doc/kesta" ] && fail "make uninstall left share/doc/kesta"

# The C library linked in only on request, and never by make, make install
# or make deb: a tree configured for it is refused before anything is built.
# A tree configured when every build was static holds that linker check's
# result, KESTA_STATIC=1: it must not make this build static.
static=$work/static
if cmake -S "$source" -B "$static" -DKESTA_STATIC=1 -DKESTA_TESTS=OFF >"$work/old-cache.log" 2>&1; then
  grep -q '^KESTA_FULLY_STATIC:BOOL=OFF$' "$static/CMakeCache.txt" ||
    fail "a tree with KESTA_STATIC cached is configured to link statically"
  grep -q '^KESTA_STATIC:' "$static/CMakeCache.txt" && fail "KESTA_STATIC stays in the cache"
else
  cat "$work/old-cache.log"
  fail "configuring a tree with KESTA_STATIC cached"
fi
if ! cmake -S "$source" -B "$static" -DKESTA_FULLY_STATIC=ON \
    >"$work/static-configure.log" 2>&1; then
  cat "$work/static-configure.log"
  fail "configuring with KESTA_FULLY_STATIC"
else
  for target in build install deb; do
    if DEBFULLNAME=$identity_name DEBEMAIL=$identity_mail \
        run_make "$target" BUILD="$static" DESTDIR="$work/static-root" >"$work/static-$target.log" 2>&1; then
      fail "make $target took a tree configured with KESTA_FULLY_STATIC"
    fi
    grep -q 'configured with KESTA_FULLY_STATIC' "$work/static-$target.log" ||
      fail "make $target on a static tree says: $(cat "$work/static-$target.log")"
  done
  [ -e "$static/kesta" ] && fail "make built a tree configured with KESTA_FULLY_STATIC"
  [ -e "$work/static-root" ] && fail "make install installed a tree configured with KESTA_FULLY_STATIC"
  # Asked for, it links the C library in, and cpack won't package it.
  if cmake --build "$static" -j 4 --target kesta >"$work/static-build.log" 2>&1; then
    readelf -lW "$static/kesta" | grep -q 'Requesting program interpreter' &&
      fail "KESTA_FULLY_STATIC built a dynamically linked kesta"
    if DEBFULLNAME=$identity_name DEBEMAIL=$identity_mail \
        cpack -G DEB --config "$static/CPackConfig.cmake" -B "$work/static-deb" >"$work/static-cpack.log" 2>&1; then
      fail "cpack packaged a build with the C library linked in"
    fi
    grep -q 'KESTA_FULLY_STATIC' "$work/static-cpack.log" ||
      fail "cpack on a static build says: $(tail -n 3 "$work/static-cpack.log")"
  else
    tail -n 20 "$work/static-build.log"
    fail "building with KESTA_FULLY_STATIC"
  fi
fi

[ "$failed" = 0 ] && echo "install tree, installed kesta, uninstall and package checked"
exit "$failed"
