# tests/lib.sh - the prologue that the test scripts share, sourced once they
# have read their arguments: a scratch folder in $work, removed however the
# script ends, and fail, which reports a fault and sets $failed (0 until
# then) while the script goes on to check the rest.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
