#!/bin/bash
# The judging's round: the entries todo lists (those with the text given
# first), recorded seen, leave check nothing to look at; an entry the
# index does not show is refused and the verdicts stay as they were; an
# index of some entries only keeps the line's other verdicts.
# Usage: qx_gamedata_lineframes_seen.sh SCRIPT FIXTURE
set -u
script=$1 fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixture/verdicts.txt" "$work/verdicts.txt"
run() { python3 "$script" "$1" "$work/verdicts.txt" "${@:2}"; }
echo "todo capt:"
run todo "$fixture/index.txt" capt
echo "seen refused:"
run seen "$fixture/index.txt" aa03capt:fr:33333333 aa07none:fr:77777777 2>&1
cmp -s "$fixture/verdicts.txt" "$work/verdicts.txt" && echo "verdicts unchanged"
echo "seen:"
run seen "$fixture/index.txt" aa03capt:fr:33333333
run todo "$fixture/index.txt" | run seen "$fixture/index.txt" -
echo "todo:"
run todo "$fixture/index.txt"
echo "check:"
run check "$fixture/gamedata.txt" "$fixture/index.txt"
echo "verdicts:"
cat "$work/verdicts.txt"
# An index of some entries only drops no verdict of the line it records.
echo "seen in part:"
cp "$fixture/verdicts.txt" "$work/verdicts.txt"
{ echo "# part aa02"; grep '^aa02line' "$fixture/index.txt"; } > "$work/part.txt"
run seen "$work/part.txt" aa02line:fr:22222222
grep '^aa02line' "$work/verdicts.txt"
