#!/usr/bin/env bash
# Web gallery export speed on the 2,000 pictures of the corpus's bulk/, all measured in the same
# rounds with warm caches, each round writing into a fresh folder:
#
#   copy     our export without resizing (html_export_bench.cpp: the export routine timed inside
#            the process, the album open already): samples copied, 100-pixel icons made
#            against two long-lived `gm batch` processes making the same icons (quality 90) from
#            the same samples (written as files once beforehand). Goal: ours at least 2.0 times
#            as fast (ratio = gm time / our time).
#   floor    beside the copy figure: only the decodes the icons need (libjpeg-turbo in-process, two
#            threads, the samples in memory) against the same gm run. Our copy ratio cannot pass
#            this one while the icons are made from decoded samples; it shows how near it is.
#   resize   our export with the samples resized to 400 pixels (quality 70) against
#            libjpeg-turbo in-process on two threads doing the same decodes and encodes, its
#            resizing a mere pick of pixels. Goal: ours at least 0.8 of its speed.
#
# Prints "figure ours anchor ratio goal" with median times in milliseconds.
#
# Usage: bench/html_export_bench.sh
# Environment:
#   ROUNDS     rounds (default 5)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-html-bench); the imported album is kept
#              there between runs while the album format stays the same
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
source "$ROOT/bench/common.sh"
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-html-bench}
ROUNDS=${ROUNDS:-5}

log() { printf '[html-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -d $CORPUS/bulk ]]; then
    echo "html_export_bench.sh: no bulk/ in $CORPUS; make the corpus with ../shared/bench/make-corpus.sh" \
         "or set CORPUS" >&2
    exit 1
fi
missing=()
for t in gm:graphicsmagick python3:python3; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
if ((${#missing[@]})); then
    [[ $(id -u) == 0 ]] || { echo "html_export_bench.sh: missing ${missing[*]} (run as root to install)" >&2; exit 1; }
    log "installing ${missing[*]}"
    ls /var/lib/apt/lists/*Packages* >/dev/null 2>&1 || apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli html_export_bench >/dev/null
CLI=$BUILD_DIR/pelorin-cli
INPROC=$BUILD_DIR/bench/html_export_bench

# ---- the album: bulk/ imported once per version of the album's file formats
bench_bulk_home "$WORK"
ALBUM=$HOME_DIR/Albums/Main
mapfile -t IDS < <("$CLI" --home "$HOME_DIR" list |
                   python3 -c 'import sys, json; [print(json.loads(l)["FileID"]) for l in sys.stdin]')
log "${#IDS[@]} pictures"

# ---- the anchors' input: the same samples' bytes, written once; the gm command files
rm -rf "$WORK/samples" "$WORK/out"
mkdir -p "$WORK/samples"
"$CLI" --home "$HOME_DIR" samples --to "$WORK/samples" "${IDS[@]}"
TEMPLATE=$ROOT/Templates/simple.tml
OUT=$WORK/out
i=0
: >"$WORK/gm0"; : >"$WORK/gm1"
for f in "$WORK/samples"/*.jpg; do
    printf 'convert -size 100x100 "%s" -thumbnail 100x100 -quality 90 "%s/icon_%d.jpg"\n' "$f" "$OUT" "$i" \
        >>"$WORK/gm$((i % 2))"
    i=$((i + 1))
done
log "$i samples"

now() { echo "${EPOCHREALTIME/./}"; }
fresh() { rm -rf "$OUT"; mkdir -p "$OUT"; }
ours_copy() { fresh; "$INPROC" ours "$ALBUM" "$TEMPLATE" "$OUT/index.html"; }
ours_resize() { fresh; "$INPROC" ours "$ALBUM" "$TEMPLATE" "$OUT/index.html" 400; }
anchor_resize() { fresh; "$INPROC" anchor "$WORK/samples" "$OUT" 400; }
decode_floor() { "$INPROC" floor "$WORK/samples"; }
anchor_gm() {
    fresh
    local s e
    s=$(now)
    OMP_NUM_THREADS=1 gm batch -stop-on-error on "$WORK/gm0" & local a=$!
    OMP_NUM_THREADS=1 gm batch -stop-on-error on "$WORK/gm1" & local b=$!
    wait $a && wait $b
    e=$(now)
    [[ $(find "$OUT" -name 'icon_*.jpg' | wc -l) == "$i" ]] || { echo "html_export_bench.sh: gm made too few icons" >&2; exit 1; }
    echo $((e - s))
}

# One untimed round warms the caches and checks what ours writes; then the two of each pair
# alternate which goes first.
ours_copy >/dev/null
[[ $(find "$OUT/Images" -name 'icon_*.jpg' | wc -l) == "${#IDS[@]}" ]] || { echo "html_export_bench.sh: icons missing" >&2; exit 1; }
anchor_gm >/dev/null; ours_resize >/dev/null; anchor_resize >/dev/null
C_OURS=() C_GM=() R_OURS=() R_LJ=() FLOOR=()
for ((r = 0; r < ROUNDS; r++)); do
    if ((r % 2)); then
        C_GM+=("$(anchor_gm)"); C_OURS+=("$(ours_copy)")
        R_LJ+=("$(anchor_resize)"); R_OURS+=("$(ours_resize)")
        FLOOR+=("$(decode_floor)")
    else
        C_OURS+=("$(ours_copy)"); C_GM+=("$(anchor_gm)")
        R_OURS+=("$(ours_resize)"); R_LJ+=("$(anchor_resize)")
        FLOOR+=("$(decode_floor)")
    fi
done
rm -rf "$OUT"
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
python3 - "${#IDS[@]}" "$(median "${C_OURS[@]}")" "$(median "${C_GM[@]}")" \
          "$(median "${R_OURS[@]}")" "$(median "${R_LJ[@]}")" "$(median "${FLOOR[@]}")" <<'PY'
import sys
n, c_ours, c_gm, r_ours, r_lj, floor = (int(a) for a in sys.argv[1:7])
print(f"web gallery export of {n} pictures (median of the rounds, ms; ratio = anchor time / our time)")
print(f"{'figure':34} {'ours':>9} {'anchor':>9} {'ratio':>7}  goal")
print(f"{'copy+icons vs gm batch x2':34} {c_ours / 1000:9.1f} {c_gm / 1000:9.1f} {c_gm / c_ours:7.2f}  >= 2.0")
print(f"{'icon decodes alone vs gm batch x2':34} {floor / 1000:9.1f} {c_gm / 1000:9.1f} {c_gm / floor:7.2f}  (ceiling of the copy ratio)")
print(f"{'resize 400 vs libjpeg-turbo x2':34} {r_ours / 1000:9.1f} {r_lj / 1000:9.1f} {r_lj / r_ours:7.2f}  >= 0.8")
PY
