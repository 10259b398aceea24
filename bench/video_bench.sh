#!/usr/bin/env bash
# Video import speed: `pelorin-cli add` of ten 1080p clips (a frame decoded and turned into the
# 640-pixel sample and the thumbnail, the container's facts read) against ffmpegthumbnailer
# making a 640-pixel frame of each clip, measured in the same rounds with warm caches:
#
#   ours     `pelorin-cli --home H add CLIPS` into a fresh home (its workers use both cores)
#   anchor   `ffmpegthumbnailer -s 640 -i CLIP -o OUT.jpg`, two at a time (one per core)
#
# Goal: ours at least 2.0x faster than the anchor (ratio = anchor time / our time).
# Prints "figure ours anchor ratio goal" with median times in milliseconds.
#
# The clips are made once with ffmpeg from the first ten photographs of the corpus's large/:
# 4 s of 1920 x 1080 H.264 at 30 frames a second with a keyframe every second, moving grain on
# the photograph (so that the decoder has real work) and an AAC sound track, as a phone writes.
#
# Usage: bench/video_bench.sh
# Environment:
#   ROUNDS     rounds (default 3)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus)
#   CLIPS      where the clips are kept (default /tmp/pelorin-video-clips; made if missing)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-video-bench)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
CLIPS=${CLIPS:-/tmp/pelorin-video-clips}
WORK=${WORK:-/tmp/pelorin-video-bench}
ROUNDS=${ROUNDS:-3}

log() { printf '[video-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

if [[ ! -f $CLIPS/.complete && ! -d $CORPUS/large ]]; then
    echo "video_bench.sh: no large/ in $CORPUS to make the clips from; make the corpus with" \
         "../shared/bench/make-corpus.sh or set CORPUS" >&2
    exit 1
fi

# ---- tools
missing=()
for t in ffmpeg:ffmpeg ffmpegthumbnailer:ffmpegthumbnailer python3:python3 cmake:cmake ninja:ninja-build; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
if ((${#missing[@]})); then
    [[ $(id -u) == 0 ]] || { echo "video_bench.sh: missing ${missing[*]} (run as root to install)" >&2; exit 1; }
    log "installing ${missing[*]}"
    ls /var/lib/apt/lists/*Packages* >/dev/null 2>&1 || apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ---- clips
if [[ ! -f $CLIPS/.complete ]]; then
    rm -rf "$CLIPS"
    mkdir -p "$CLIPS.part"
    mapfile -t PHOTOS < <(find "$CORPUS/large" -maxdepth 1 -name '*.jpg' | sort | head -n 10)
    ((${#PHOTOS[@]} == 10)) || { echo "video_bench.sh: fewer than ten photographs in $CORPUS/large" >&2; exit 1; }
    i=0
    for photo in "${PHOTOS[@]}"; do
        i=$((i + 1))
        log "making clip $i of 10 from ${photo##*/}"
        # Scaled once: looping the large JPEG itself would decode it again for every frame.
        ffmpeg -hide_banner -loglevel error -y -i "$photo" \
            -vf "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080" "$CLIPS.part/frame.ppm"
        ffmpeg -hide_banner -loglevel error -y -loop 1 -framerate 30 -t 4 -i "$CLIPS.part/frame.ppm" \
            -f lavfi -i "sine=f=440:d=4" -vf "noise=alls=6:allf=t,format=yuv420p" \
            -c:v libx264 -preset faster -crf 26 -g 30 -c:a aac -b:a 96k -shortest \
            -metadata creation_time=2024-05-01T12:00:00Z -movflags +faststart \
            "$CLIPS.part/clip$(printf %02d "$i").mp4"
    done
    rm "$CLIPS.part/frame.ppm"
    touch "$CLIPS.part/.complete"
    mv "$CLIPS.part" "$CLIPS"
fi
mapfile -t FILES < <(find "$CLIPS" -name '*.mp4' | sort)

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli >/dev/null
CLI=$BUILD_DIR/pelorin-cli

mkdir -p "$WORK"
OUT=$WORK/out
now() { echo "${EPOCHREALTIME/./}"; }
ours() {
    rm -rf "$WORK/home"
    mkdir -p "$WORK/home"
    local s e
    s=$(now)
    "$CLI" --home "$WORK/home" add "$CLIPS" >/dev/null
    e=$(now)
    echo $((e - s))
}
anchor() {
    rm -rf "$OUT"
    mkdir -p "$OUT"
    local s e
    s=$(now)
    printf '%s\n' "${FILES[@]}" |
        xargs -d '\n' -P 2 -I{} sh -c 'f=$1; b=${f##*/}; ffmpegthumbnailer -s 640 -i "$f" -o "$2/${b%.*}.jpg" 2>/dev/null' _ {} "$OUT"
    e=$(now)
    echo $((e - s))
}

# One untimed round warms the caches and checks that both made a picture of every clip.
for f in "${FILES[@]}"; do cat "$f" >/dev/null; done
ours >/dev/null
made=$("$CLI" --home "$WORK/home" list | grep -c '"FileName"' || true)
[[ $made == "${#FILES[@]}" ]] || { echo "video_bench.sh: ours recorded $made clips, not ${#FILES[@]}" >&2; exit 1; }
canceled=$("$CLI" --home "$WORK/home" list | grep -c '"EXIF_Exists":false' || true)
[[ $canceled == 0 ]] || { echo "video_bench.sh: $canceled clips without their facts" >&2; exit 1; }
anchor >/dev/null
thumbs=$(find "$OUT" -name '*.jpg' | wc -l)
[[ $thumbs == "${#FILES[@]}" ]] || { echo "video_bench.sh: the anchor made $thumbs frames, not ${#FILES[@]}" >&2; exit 1; }

OURS=() ANCHOR=()
for ((r = 0; r < ROUNDS; r++)); do
    log "round $((r + 1)) of $ROUNDS"
    if ((r % 2)); then
        ANCHOR+=("$(anchor)"); OURS+=("$(ours)")
    else
        OURS+=("$(ours)"); ANCHOR+=("$(anchor)")
    fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
python3 - "${#FILES[@]}" "$ROUNDS" "$(median "${OURS[@]}")" "$(median "${ANCHOR[@]}")" <<'PY'
import sys
n, rounds, ours, anchor = (int(a) for a in sys.argv[1:5])
print(f"video import, {n} clips of 1920 x 1080, 4 s (median of {rounds} rounds, ms; ratio = anchor time / our time)")
print(f"{'figure':34} {'ours':>9} {'anchor':>9} {'ratio':>7}  goal")
print(f"{'add vs ffmpegthumbnailer -s 640':34} {ours / 1000:9.1f} {anchor / 1000:9.1f} {anchor / ours:7.2f}  >= 2.0")
PY
