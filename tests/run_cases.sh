#!/usr/bin/env bash
# Runs each end-to-end case in tests/cases/NAME: kesta f1.txt f2.txt ARGS with
# standard output redirected to a file and no controlling terminal, then
# compares the bytes with expected.txt after masking the header's date line.
# Optional files: args (the options, one line), status (the exit code, 0 when
# absent). UPDATE=1 rewrites expected.txt from what kesta printed.
set -u
shopt -s nullglob
kesta=$1
cases=$2
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
passed=0

mask_date() {
  sed -E '3s/^[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r$/<date>\r/' "$1"
}

for dir in "$cases"/*/; do
  name=$(basename "$dir")
  run="$work/$name"
  mkdir -p "$run"
  cp "$dir"/f1.txt "$dir"/f2.txt "$run"/
  # The file lines show the documents' times; a checkout gives them its own.
  TZ=UTC touch -d '2024-03-07 14:05:00' "$run"/f1.txt "$run"/f2.txt
  args=""
  [ -f "$dir/args" ] && args=$(cat "$dir/args")
  want_status=0
  [ -f "$dir/status" ] && want_status=$(cat "$dir/status")
  # shellcheck disable=SC2086
  (cd "$run" && TZ=UTC setsid -w "$kesta" f1.txt f2.txt $args >out 2>err </dev/null)
  status=$?
  if [ "${UPDATE:-0}" = 1 ]; then
    mask_date "$run/out" >"$dir/expected.txt"
  fi
  if [ "$status" != "$want_status" ]; then
    echo "FAIL $name: exit code $status, expected $want_status"
    failed=$((failed + 1))
  elif ! mask_date "$run/out" | cmp -s - "$dir/expected.txt"; then
    echo "FAIL $name: listing differs"
    mask_date "$run/out" | diff "$dir/expected.txt" - | head -20
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
