#!/usr/bin/env bash
# Checks manual pages as their readers' tools see them: mandoc's lint and man's warnings, each
# of which must have nothing to say about any page given.
#   check_manual_pages.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
  lint=$(mandoc -T lint -W all "$page" 2>&1)
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  for tool in lint warnings; do
    if [ -n "${!tool}" ]; then
      echo "FAILED: $page, $tool:"
      echo "${!tool}"
      failed=1
    fi
  done
  [ $failed -eq 0 ] && echo "ok: $page"
done
exit $failed
