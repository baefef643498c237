#!/usr/bin/env bash
# Makes the release twice, from two fresh clones of the checked-out commit at two different
# paths, and compares the results byte for byte: the same archives with the same SHA256SUMS,
# each of which holds for its own folder. Prints both lists of sums.
#   check_reproducible.sh SOURCE_TREE WORK_FOLDER
# With ccache installed, the second clone reuses the first one's compilations (their paths made
# relative): about two and a half minutes here instead of seven. The cache hides a compiler that
# gives other output for the same input; CCACHE_DISABLE=1 checks that too.
set -euo pipefail
source_tree=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=1
fi

# Both clones check out the commit found now, whatever is committed meanwhile.
commit=$(git -C "$source_tree" rev-parse HEAD)
clones=(one another-clone-at-a-longer-path)
for clone in "${clones[@]}"; do
  git clone --quiet --no-checkout "$source_tree" "$work/$clone"
  git -C "$work/$clone" checkout --quiet "$commit"
  if ! (cd "$work/$clone" && scripts/release >"$work/$clone.log" 2>&1); then
    echo "FAILED: scripts/release in $clone:"
    tail -30 "$work/$clone.log"
    exit 1
  fi
  echo "=== $clone/dist/SHA256SUMS"
  cat "$work/$clone/dist/SHA256SUMS"
  (cd "$work/$clone/dist" && sha256sum --check --quiet SHA256SUMS)
done

first=$work/${clones[0]}/dist
second=$work/${clones[1]}/dist
if ! diff <(ls "$first") <(ls "$second") || ! diff "$first/SHA256SUMS" "$second/SHA256SUMS"; then
  echo "FAILED: the two releases differ"
  exit 1
fi
for archive in "$first"/*; do
  cmp "$archive" "$second/$(basename "$archive")"
done
echo "the two releases are byte-identical"
rm -rf "$work"
