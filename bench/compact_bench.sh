#!/usr/bin/env bash
# Compaction speed on the 2,000 pictures of the corpus's bulk/, a third of whose thumbnails were
# remade (so that the store holds dead pieces), measured in the same rounds with warm caches,
# each round on a fresh copy of that album:
#
#   compact      our compaction (compact_bench.cpp: timed inside the process, the album open
#                already), which reads every live piece, writes the new store, flushes it to the
#                disk and switches the stores with the pictures file
#   against      `cp` of the old store followed by `sync` of the copy: the same bytes read and
#                written and made durable, as the compaction must make its store durable before
#                the switch. Goal: ours at least 0.5 of its speed (ratio = cp time / our time).
#   copy-only    beside it: the same compaction against a plain `cp` that leaves the copy in the
#                page cache, the floor no durable rewrite reaches.
#
# Prints "figure ours anchor ratio goal" with median times in milliseconds.
#
# Usage: bench/compact_bench.sh
# Environment:
#   ROUNDS     rounds (default 5)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-compact-bench); the imported album is kept
#              there between runs while the album format stays the same
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
source "$ROOT/bench/common.sh"
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-compact-bench}
ROUNDS=${ROUNDS:-5}

log() { printf '[compact-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -d $CORPUS/bulk ]]; then
    echo "compact_bench.sh: no bulk/ in $CORPUS; make the corpus with ../shared/bench/make-corpus.sh" \
         "or set CORPUS" >&2
    exit 1
fi

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli compact_bench >/dev/null
CLI=$BUILD_DIR/pelorin-cli
DRIVER=$BUILD_DIR/bench/compact_bench

# ---- the album: bulk/ imported once per version of the album's file formats, then a third of
# its thumbnails remade in a copy
bench_bulk_home "$WORK"
PREPARED=$WORK/prepared
rm -rf "$PREPARED"
cp -r "$HOME_DIR/Albums/Main" "$PREPARED"
log "$("$DRIVER" prepare "$PREPARED")"

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now_us() { echo "${EPOCHREALTIME/./}"; }

ours=(); synced=(); plain=()
for ((r = 0; r < ROUNDS; r++)); do
    rm -rf "$WORK/run" "$WORK/copy.db"
    cp -r "$PREPARED" "$WORK/run"
    sync
    read -r us old new < <("$DRIVER" run "$WORK/run")
    ours+=("$us")

    rm -f "$WORK/copy.db"
    s=$(now_us); cp "$PREPARED/images.db" "$WORK/copy.db"; sync "$WORK/copy.db"; e=$(now_us)
    synced+=($((e - s)))
    rm -f "$WORK/copy.db"
    sync
    s=$(now_us); cp "$PREPARED/images.db" "$WORK/copy.db"; e=$(now_us)
    plain+=($((e - s)))
done
rm -rf "$WORK/run" "$WORK/copy.db"
log "store $old bytes, compacted to $new bytes"

o=$(median "${ours[@]}"); a=$(median "${synced[@]}"); p=$(median "${plain[@]}")
echo "figure ours anchor ratio goal"
awk -v o="$o" -v a="$a" 'BEGIN { printf "compact %.1f %.1f %.2f 0.50\n", o / 1000, a / 1000, a / o }'
awk -v o="$o" -v p="$p" 'BEGIN { printf "copy-only %.1f %.1f %.2f -\n", o / 1000, p / 1000, p / o }'
