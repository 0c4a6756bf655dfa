#!/bin/bash
# The layout and word check of the data-set generator over a table of
# small manifests: each FIXTURE.txt beside its FIXTURE.expected, the lines
# the check must print (standard output and error together) while failing.
# A manifest with texts beside it stands in a folder of its own as
# gamedata.txt with gamedata.expected. The check runs in the fixture's
# folder, so the faults name the files as the table does.
#
#   qx_gamedata_check.sh QX_GAMEDATA FIXTURE_FOLDER
set -u
tool=$(realpath "$1")
folder=$2
status=0
for fixture in "$folder"/*.txt "$folder"/*/gamedata.txt; do
  expected=${fixture%.txt}.expected
  if [ "$(dirname "$fixture")" != "$folder" ] && [ ! -f "$expected" ]; then continue; fi
  output=$(cd "$(dirname "$fixture")" && "$tool" --check "$(basename "$fixture")" 2>&1)
  code=$?
  if [ "$code" -eq 0 ]; then
    echo "$(basename "$fixture"): the check passed; it must fail"
    status=1
  fi
  if ! diff <(printf '%s\n' "$output") "$expected" >/dev/null; then
    echo "$(basename "$fixture"): the check printed"
    printf '%s\n' "$output"
    echo "instead of"
    cat "$expected"
    status=1
  fi
done
exit $status
