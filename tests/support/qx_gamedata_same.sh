#!/usr/bin/env bash
# Runs the data-set generator again into a fresh folder and compares every
# file, and the archive, with the build's data set.
set -euo pipefail
tool=$1 manifest=$2 built=$3 archive=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$manifest" "$work/data" "$work/morvatin.dat" >/dev/null
diff -r "$built" "$work/data"
cmp "$archive" "$work/morvatin.dat"
echo "same bytes: $(find "$built" -type f | wc -l) files and the archive"
