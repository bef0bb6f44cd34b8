#!/usr/bin/env bash
# Checks the user's documents: kesta.doc is plain ASCII text in lines of at
# most 79 characters, kesta.1 renders without a warning, and the sample
# listing in kesta.doc is the one kesta prints for the shipped samples (the
# date of the run and the samples' times masked: a checkout sets its own).
# Usage: manuals_test.sh KESTA_BINARY SOURCE_DIR
set -u
kesta=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

doc=$source/kesta.doc
long=$(awk 'length > 79 { print FNR }' "$doc")
[ -n "$long" ] && fail "kesta.doc: lines over 79 characters: $(echo $long)"
LC_ALL=C grep -qn '[^ -~]' "$doc" && fail "kesta.doc: tabs, carriage returns or bytes beyond ASCII: $(LC_ALL=C grep -n '[^ -~]' "$doc" | cut -d: -f1 | head -5 | tr '\n' ' ')"

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$source/kesta.1" 2>&1)
  [ -z "$warnings" ] || fail "kesta.1: $warnings"
else
  echo "groff missing: kesta.1 not checked"
fi

# The header's second line is the date of the run; a file line ends in the
# file's date and time.
mask() {
  sed -E -e '2s/.*/<date of the run>/' \
    -e 's/ [ 0-9]{2}-[0-9]{2}-[0-9]{2,}  [ 0-9]{2}:[0-9]{2}[ap]$/ <date> <time>/'
}
(cd "$source" && setsid -w "$kesta" samples/report-draft1.txt samples/report-draft2.txt \
  >"$work/out" 2>"$work/err" </dev/null)
tr -d '\r' <"$work/out" | sed 1d | mask >"$work/printed"
awk '/^KESTA version 1\.2/ { on = 1 } on { print } on && /^Comparison complete$/ { exit }' "$doc" |
  mask >"$work/documented"
if [ ! -s "$work/documented" ]; then
  fail "kesta.doc holds no sample listing (from the banner to 'Comparison complete')"
elif ! cmp -s "$work/printed" "$work/documented"; then
  fail "the sample listing in kesta.doc is not what kesta prints"
  diff "$work/documented" "$work/printed" | head -20
fi

[ "$failed" = 0 ] && echo "kesta.doc, kesta.1 and the sample listing checked"
exit "$failed"
