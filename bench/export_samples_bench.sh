#!/usr/bin/env bash
# Sample export speed: the export of the 2,000 samples of the corpus's bulk/ pictures as the
# window runs it (export_samples_bench.cpp: the export routine timed inside the process, the
# album open already), and `pelorin-cli samples --to DIR` with their FileIDs, against the anchor
# `cp -r` copying the same 2,000 sample files (their bytes written once beforehand), all measured
# in the same rounds with warm caches; each round writes into a fresh folder. Prints the median
# times and the ratios.
#
# Goal: the window's export at least 0.8 of cp (ratio = cp time / our time, medians over the
# rounds). The command line pays its program start and album opening on top, shown apart.
#
# Usage: bench/export_samples_bench.sh
# Environment:
#   ROUNDS     rounds (default 7)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-export-bench); the imported album is kept
#              there between runs while the album format stays the same
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
source "$ROOT/bench/common.sh"
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-export-bench}
ROUNDS=${ROUNDS:-7}

log() { printf '[export-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -d $CORPUS/bulk ]]; then
    echo "export_samples_bench.sh: no bulk/ in $CORPUS; make the corpus with ../shared/bench/make-corpus.sh" \
         "or set CORPUS" >&2
    exit 1
fi
command -v python3 >/dev/null || { echo "export_samples_bench.sh: needs python3" >&2; exit 1; }

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli export_samples_bench >/dev/null
CLI=$BUILD_DIR/pelorin-cli
INPROC=$BUILD_DIR/bench/export_samples_bench

# ---- the album: bulk/ imported once per version of the album's file formats
bench_bulk_home "$WORK"
mapfile -t IDS < <("$CLI" --home "$HOME_DIR" list |
                   python3 -c 'import sys, json; [print(json.loads(l)["FileID"]) for l in sys.stdin]')
log "${#IDS[@]} pictures"

# ---- the anchor's files: the same samples' bytes, written once
rm -rf "$WORK/anchor" "$WORK/ours" "$WORK/cp"
mkdir -p "$WORK/anchor"
"$CLI" --home "$HOME_DIR" samples --to "$WORK/anchor" "${IDS[@]}"
count=$(find "$WORK/anchor" -type f | wc -l)
bytes=$(du -sb "$WORK/anchor" | cut -f1)
log "$count samples, $((bytes / 1024)) KiB"

ours() {
    mkdir "$WORK/ours"
    local s=${EPOCHREALTIME/./}
    "$CLI" --home "$HOME_DIR" samples --to "$WORK/ours" "${IDS[@]}"
    local e=${EPOCHREALTIME/./}
    echo $((e - s))
}
window() {
    mkdir "$WORK/ours"
    "$INPROC" "$HOME_DIR/Albums/Main" "$WORK/ours"
}
anchor() {
    local s=${EPOCHREALTIME/./}
    cp -r "$WORK/anchor" "$WORK/cp"
    local e=${EPOCHREALTIME/./}
    echo $((e - s))
}
# What every command of ours pays before its first sample: starting the program and opening the
# album.
start() {
    local s=${EPOCHREALTIME/./}
    "$CLI" --home "$HOME_DIR" info >/dev/null
    local e=${EPOCHREALTIME/./}
    echo $((e - s))
}
clean() { rm -rf "$WORK/ours" "$WORK/cp"; }

# One untimed round warms the caches and checks that both give the same files; then the two
# alternate which goes first.
ours >/dev/null; anchor >/dev/null
diff -r "$WORK/ours" "$WORK/cp" >/dev/null || { echo "export_samples_bench.sh: the export differs from the anchor" >&2; exit 1; }
clean
OURS=() CP=() START=() WINDOW=()
for ((r = 0; r < ROUNDS; r++)); do
    if ((r % 2)); then
        CP+=("$(anchor)"); OURS+=("$(ours)")
    else
        OURS+=("$(ours)"); CP+=("$(anchor)")
    fi
    START+=("$(start)")
    clean
    if ((r % 2)); then
        CP+=("$(anchor)"); WINDOW+=("$(window)")
    else
        WINDOW+=("$(window)"); CP+=("$(anchor)")
    fi
    clean
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ours_us=$(median "${OURS[@]}")
cp_us=$(median "${CP[@]}")
start_us=$(median "${START[@]}")
window_us=$(median "${WINDOW[@]}")
python3 - "$count" "$ours_us" "$cp_us" "$start_us" "$window_us" <<'PY'
import sys
n, ours, cp, start, window = (int(a) for a in sys.argv[1:6])
print(f"samples export of {n} samples (median of the rounds)")
print(f"  export (window)      {window / 1000:9.1f} ms  {n / (window / 1e6):8.0f} samples/s")
print(f"  pelorin-cli samples  {ours / 1000:9.1f} ms  {n / (ours / 1e6):8.0f} samples/s")
print(f"    of which start     {start / 1000:9.1f} ms  (pelorin-cli info: program start and album open)")
print(f"  cp -r (anchor)       {cp / 1000:9.1f} ms  {n / (cp / 1e6):8.0f} samples/s")
print(f"  ratio cp/window      {cp / window:9.2f}   (goal >= 0.80)")
print(f"  ratio cp/cli         {cp / ours:9.2f}   (with the program start)")
PY
