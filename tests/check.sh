# shellcheck shell=bash
# The bookkeeping the shell tests share, sourced by each:
#
#   check NAME STATUS   counts a case that passed when STATUS is 0, and
#                       prints "FAILED: NAME" when not;
#   finish              prints "N passed, N failed" and fails when one did.
failures=0
passes=0
check() {
  if [[ $2 -eq 0 ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $1"
  fi
}
finish() {
  echo "$passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
