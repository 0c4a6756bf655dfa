#!/usr/bin/env bash
# Whether the tests left the checkout (the git work tree of the current
# directory) as they found it: a snapshot taken before them is compared
# with one taken after. A snapshot is each entry of git's status with the
# hash of its file: changed and untracked files, and the files .gitignore
# covers too (bytecode, editors' backups), each file of an ignored folder
# on its own line. The build folders under build/ are left out: builds and
# their tests write there. What a developer had in the checkout before the
# run is in both snapshots and so counts only when the run changed it.
# Usage: scripts/checkout.sh snapshot > file
#        scripts/checkout.sh compare file   (status 1, and the differences,
#                                            when the checkout differs)
set -uo pipefail

hashed() {  # entry, path: the entry with the hash of the file ("-" for none)
  printf '%s %s\n' "$1" "$(git hash-object -- "$2" 2>/dev/null || echo -)"
}

snapshot() {
  git status --porcelain=v1 -z --untracked-files=all --ignored=matching | while IFS= read -r -d '' entry; do
    path=${entry:3}
    case $path in build/*) continue ;; esac
    if [ "${entry:0:2}" = '!!' ] && [ -d "$path" ]; then
      # git names an ignored folder, not what it holds: each file is told.
      printf '%s\n' "$entry"
      find "$path" -type f -print0 | sort -z | while IFS= read -r -d '' file; do hashed "!! $file" "$file"; done
    else
      hashed "$entry" "$path"
    fi
  done
}

case ${1:-} in
  snapshot) snapshot ;;
  compare)
    after=$(mktemp); trap 'rm -f "$after"' EXIT
    snapshot >"$after"
    cmp -s "$2" "$after" && exit 0
    echo "the tests changed the checkout (git status with ignored files, before < > after):"
    diff "$2" "$after" | grep '^[<>]'
    exit 1 ;;
  *) sed -n 's/^# Usage: /usage: /p; s/^#        /       /p' "$0"; exit 2 ;;
esac
