#!/usr/bin/env bash
# HEIC import speed on HEIC versions of the 64 photographs of the corpus's large/ (made with
# heif-enc into WORK/heic when missing; the corpus is that of ../shared/bench/make-corpus.sh),
# in the same rounds with warm caches:
#
#   libheif  the files decoded to 8-bit RGB by libheif in-process on two threads (heic_bench.cpp;
#            read into memory first, only the decodes timed). Goal: ours at least 0.8 of its speed.
#   vips     vipsthumbnail making the same 640-pixel sample (JPEG quality 70) and the 100-pixel
#            thumbnail from it (quality 60), two processes at a time over batches of 8 files,
#            VIPS_CONCURRENCY=1. Goal: ours at least 2.0x its speed.
#
# Ours is `pelorin-cli add` of the folder into a fresh album (default settings: a 640 sample and
# a 100 thumbnail of each file). Ratios are anchor time / our time; above 1 we are faster.
# Prints "figure ours anchor ratio goal" with median times per file in milliseconds.
#
# Usage: bench/heic_bench.sh
# Environment:
#   ROUNDS     rounds (default 3)
#   COUNT      how many of the 64 photographs (default all; a smaller set for a quick run)
#   CORPUS     the corpus (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-heic-bench); the HEIC files are kept there
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-heic-bench}
ROUNDS=${ROUNDS:-3}
COUNT=${COUNT:-64}

log() { printf '[heic-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -d $CORPUS/large ]]; then
    echo "heic_bench.sh: no large/ in $CORPUS; make the corpus with ../shared/bench/make-corpus.sh or set CORPUS" >&2
    exit 1
fi

# ---- tools
missing=()
for t in heif-enc:libheif-examples vipsthumbnail:libvips-tools python3:python3 cmake:cmake ninja:ninja-build; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
if ((${#missing[@]})); then
    [[ $(id -u) == 0 ]] || { echo "heic_bench.sh: missing ${missing[*]} (run as root to install)" >&2; exit 1; }
    log "installing ${missing[*]}"
    ls /var/lib/apt/lists/*Packages* >/dev/null 2>&1 || apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ---- the HEIC files: x265's fastest preset, as the encoders of phones favour speed too
mkdir -p "$WORK/heic"
mapfile -t SOURCES < <(find "$CORPUS/large" -maxdepth 1 -name '*.jpg' | sort | head -n "$COUNT")
for src in "${SOURCES[@]}"; do
    name=$(basename "${src%.*}").heic
    [[ -s $WORK/heic/$name ]] && continue
    log "heif-enc $name"
    heif-enc -q 50 -p preset=ultrafast -o "$WORK/heic/$name.part" "$src" >/dev/null
    mv "$WORK/heic/$name.part" "$WORK/heic/$name"
done
# The set of this run, as hard links in a folder of its own that the import walks.
rm -rf "$WORK/set"
mkdir -p "$WORK/set"
FILES=()
for src in "${SOURCES[@]}"; do
    name=$(basename "${src%.*}").heic
    ln "$WORK/heic/$name" "$WORK/set/$name"
    FILES+=("$WORK/set/$name")
done
N=${#FILES[@]}

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli heic_bench >/dev/null
CLI=$BUILD_DIR/pelorin-cli
ANCHOR=$BUILD_DIR/bench/heic_bench

now_us() { date +%s%6N; }

ours() {
    rm -rf "$WORK/home" && mkdir -p "$WORK/home"
    local start end
    start=$(now_us)
    "$CLI" --home "$WORK/home" add "$WORK/set" >"$WORK/ours.log"
    end=$(now_us)
    echo $((end - start))
}

libheif() { "$ANCHOR" 2 "${FILES[@]}"; }

vips() {
    rm -rf "$WORK/out" && mkdir -p "$WORK/out"
    local start end
    start=$(now_us)
    printf '%s\n' "${FILES[@]}" | O=$WORK/out VIPS_CONCURRENCY=1 VIPS_WARNING=0 xargs -d '\n' -n8 -P2 sh -c \
        'vipsthumbnail -s 640 -o "$O/%s_s.jpg[Q=70,strip]" "$@" && for f; do b=${f##*/}; printf "%s\n" "$O/${b%.*}_s.jpg"; done |
         xargs -d "\n" vipsthumbnail -s 100 -o "$O/%s_t.jpg[Q=60,strip]"' _
    end=$(now_us)
    echo $((end - start))
}

# One untimed round warms the caches and checks that every file became a picture with a sample.
log "warming up on $N files"
ours >/dev/null
rows=$("$CLI" --home "$WORK/home" list | grep -c "\"RealWidth\":[1-9]" || true)
if [[ $rows != "$N" ]] || grep -q 'HEIF:' "$WORK/ours.log"; then
    echo "heic_bench.sh: the import recorded $rows of $N files with their size or could not decode some:" >&2
    grep 'HEIF:' "$WORK/ours.log" | head -5 >&2
    exit 1
fi
libheif >/dev/null
vips >/dev/null
[[ $(ls "$WORK/out" | wc -l) == $((2 * N)) ]] || { echo "heic_bench.sh: vipsthumbnail made too few files" >&2; exit 1; }

OURS=() LIBHEIF=() VIPS=()
for ((r = 1; r <= ROUNDS; r++)); do
    log "round $r/$ROUNDS"
    OURS+=("$(ours)")
    LIBHEIF+=("$(libheif)")
    VIPS+=("$(vips)")
done

python3 - "$N" "${OURS[*]}" "${LIBHEIF[*]}" "${VIPS[*]}" <<'PY'
import statistics as st, sys
n = int(sys.argv[1])
ours, libheif, vips = ([int(x) for x in a.split()] for a in sys.argv[2:5])
def ratio(anchor):  # per round, median
    return st.median(a / o for a, o in zip(anchor, ours))
ms = lambda xs: st.median(xs) / 1000 / n
print(f"HEIC import of {n} photographs of large/ ({len(ours)} rounds; ms per file, median; ratio = anchor time / our time)")
print(f"{'figure':34} {'ours':>9} {'anchor':>9} {'ratio':>7}  goal")
print(f"{'import vs libheif, 2 threads':34} {ms(ours):9.1f} {ms(libheif):9.1f} {ratio(libheif):7.2f}  >= 0.8")
print(f"{'import vs vipsthumbnail x2':34} {ms(ours):9.1f} {ms(vips):9.1f} {ratio(vips):7.2f}  >= 2.0")
PY
