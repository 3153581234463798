#!/usr/bin/env bash
# Checks the BBS guides of the README against what the BBSes take: WWIV's
# ChainEdit keeps 79 characters of a chain's Filename and cuts the rest
# silently, so every command line a guide gives a BBS fits in 79; every
# guide starts the door through /usr/bin/tickora-node, the package's path;
# and the --prefix paths of a source install appear only where the
# Installing section says what --prefix changes.
#
#   readme_check.sh README
set -uo pipefail

readme=$1

# shellcheck source=tests/check.sh
. "$(dirname "$0")/check.sh"

# The text of one "### NAME" section, up to the next heading.
section() {
  awk -v name="### $1" '$0 == name { on = 1; next } on && /^#{2,3} / { exit } on { print }' "$readme"
}

# WWIV's Filename field.
filename=$(section WWIV | sed -n 's/^B) Filename *: //p')
check "the WWIV guide gives a Filename" "$([[ -n $filename ]]; echo $?)"
check "WWIV's Filename fits its 79 characters (${#filename}: $filename)" \
  "$([[ ${#filename} -le 79 ]]; echo $?)"

for bbs in Synchronet "ENiGMA½" WWIV Mystic Talisman; do
  text=$(section "$bbs")
  check "the $bbs guide is there" "$([[ -n $text ]]; echo $?)"
  check "the $bbs guide starts the door through /usr/bin/tickora-node" \
    "$(grep -q '/usr/bin/tickora-node' <<<"$text"; echo $?)"
  # Every command line given to the BBS, from the wrapper's path on.
  while IFS= read -r line; do
    command=${line#*/usr/bin/tickora-node}
    command="/usr/bin/tickora-node$command"
    check "$bbs: a command line of ${#command} characters fits 79: $command" \
      "$([[ ${#command} -le 79 ]]; echo $?)"
  done < <(grep '/usr/bin/tickora-node' <<<"$text")
done

# /usr/local/bin only in the Installing section, where --prefix is told.
outside=$(awk '/^## / { installing = ($0 == "## Installing") } !installing && /\/usr\/local\/bin/' "$readme")
check "no /usr/local/bin outside the Installing section${outside:+: $outside}" \
  "$([[ -z $outside ]]; echo $?)"
check "the Installing section says what --prefix changes" \
  "$(awk '/^## / { on = ($0 == "## Installing") } on' "$readme" | grep -q -- '--prefix'; echo $?)"

finish
