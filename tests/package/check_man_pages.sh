#!/bin/sh
# Each man page formats without a warning from groff and has a NAME section that
# whatis can read.
#   check_man_pages.sh PAGE...
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
  lexgrog "$page" || status=1
done
exit $status
