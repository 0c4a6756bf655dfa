#!/usr/bin/env bash
# Copies the data set of another build folder of the same sources: its
# loose files, its archive and the record of what its pictures draw where.
# Refused when that archive is older than the manifest or a language text
# (the other folder was not built since).
# Usage: qx_gamedata_copy.sh <from build folder> <to build folder> <manifest> <texts>...
set -euo pipefail
from=$1 to=$2; shift 2
for source in "$@"; do
  if [ "$source" -nt "$from/morvatin.dat" ]; then
    echo "the data set of $from is older than $source: build that folder first" >&2
    exit 1
  fi
done
rm -rf "$to/gamedata.copy"
cp -r "$from/gamedata" "$to/gamedata.copy"
rm -rf "$to/gamedata"
mv "$to/gamedata.copy" "$to/gamedata"
cp "$from/morvatin.drawn.txt" "$to/morvatin.drawn.txt.copy"
mv "$to/morvatin.drawn.txt.copy" "$to/morvatin.drawn.txt"
cp "$from/morvatin.dat" "$to/morvatin.dat.copy"
mv "$to/morvatin.dat.copy" "$to/morvatin.dat"
