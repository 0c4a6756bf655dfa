#!/usr/bin/env bash
# Runs the data-set generator again into a fresh folder and compares every
# file, the archive and the record beside it with the build's data set.
# The build drew its files in as many processes as it had cores; this run
# is held to one core, so it draws them in one process: the files must not
# depend on how they were shared out.
set -euo pipefail
tool=$1 manifest=$2 built=$3 archive=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
taskset -c "$first" "$tool" "$manifest" "$work/data" "$work/morvatin.dat" >/dev/null
diff -r "$built" "$work/data"
cmp "$archive" "$work/morvatin.dat"
# The record of where the pictures put what they show, beside the archive.
cmp "${archive%.*}.drawn.txt" "$work/morvatin.drawn.txt"
echo "same bytes: $(find "$built" -type f | wc -l) files, the archive and its record of what is drawn where"
