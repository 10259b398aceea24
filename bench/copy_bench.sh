#!/usr/bin/env bash
# "Copy files to..." speed on the 2,000 pictures of the corpus's bulk/ (one volume), in the same
# rounds with warm caches, each round writing into a fresh folder:
#
#   copy     `pelorin-cli copy --to OUT FILEID...` (album opened, the plan made, every file
#            written under a temporary name, checked, given its time and renamed) against
#            `cp -r` of the same folder. Goal: ours at least 0.8 of its speed (ratio = cp time /
#            our time).
#
# Prints "figure ours anchor ratio goal" with median times in milliseconds.
#
# Usage: bench/copy_bench.sh
# Environment:
#   ROUNDS     rounds (default 5)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-copy-bench); the imported album is kept
#              there between runs while the album format stays the same
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
source "$ROOT/bench/common.sh"
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-copy-bench}
ROUNDS=${ROUNDS:-5}

log() { printf '[copy-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -d $CORPUS/bulk ]]; then
    echo "copy_bench.sh: no bulk/ in $CORPUS; make the corpus with ../shared/bench/make-corpus.sh or set CORPUS" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "copy_bench.sh: python3 is needed" >&2; exit 1; }

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli >/dev/null
CLI=$BUILD_DIR/pelorin-cli

# ---- the album: bulk/ imported once per version of the album's file formats
bench_bulk_home "$WORK"
mapfile -t IDS < <("$CLI" --home "$HOME_DIR" list |
                   python3 -c 'import sys, json; [print(json.loads(l)["FileID"]) for l in sys.stdin]')
FILES=$(find "$CORPUS/bulk" -type f | wc -l)
log "${#IDS[@]} pictures, $FILES files in bulk/"

OUT=$WORK/out
now() { echo "${EPOCHREALTIME/./}"; }
fresh() { rm -rf "$OUT"; mkdir -p "$OUT"; sync -f "$WORK" 2>/dev/null || true; }
ours() {
    fresh
    local s e
    s=$(now)
    "$CLI" --home "$HOME_DIR" copy --to "$OUT" "${IDS[@]}" >/dev/null
    e=$(now)
    echo $((e - s))
}
anchor() {
    fresh
    local s e
    s=$(now)
    cp -r "$CORPUS/bulk" "$OUT/"
    e=$(now)
    echo $((e - s))
}

# One untimed round warms the caches and checks what ours writes; then the two alternate which
# goes first.
ours >/dev/null
copied=$(find "$OUT" -type f | wc -l)
[[ $copied == "${#IDS[@]}" ]] || { echo "copy_bench.sh: ours wrote $copied files, not ${#IDS[@]}" >&2; exit 1; }
[[ -z $(find "$OUT" -name '.pelorin-copy-*') ]] || { echo "copy_bench.sh: temporary files left" >&2; exit 1; }
anchor >/dev/null
OURS=() CP=()
for ((r = 0; r < ROUNDS; r++)); do
    if ((r % 2)); then
        CP+=("$(anchor)"); OURS+=("$(ours)")
    else
        OURS+=("$(ours)"); CP+=("$(anchor)")
    fi
done
rm -rf "$OUT"
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
python3 - "${#IDS[@]}" "$(median "${OURS[@]}")" "$(median "${CP[@]}")" <<'PY'
import sys
n, ours, cp = (int(a) for a in sys.argv[1:4])
print(f"copy files to a folder, {n} files of one volume (median of the rounds, ms; ratio = anchor time / our time)")
print(f"{'figure':24} {'ours':>9} {'anchor':>9} {'ratio':>7}  goal")
print(f"{'copy vs cp -r':24} {ours / 1000:9.1f} {cp / 1000:9.1f} {cp / ours:7.2f}  >= 0.8")
PY
