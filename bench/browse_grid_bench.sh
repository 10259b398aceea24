#!/usr/bin/env bash
# A node change up to the first page of thumbnails drawn (offscreen), for the folder nearest
# 1,000 pictures, the year nearest 100,000 and the root, each against decoding that page's stored
# thumbnails with libjpeg-turbo in a loop, measured in the same run (see browse_grid_bench.cpp).
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
PICTURES=${PICTURES:-1000000}
BENCH_CACHE=${BENCH_CACHE:-/tmp/pelorin-bench}
RUNS=${RUNS:-7}

if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
if ! log=$(ninja -C "$BUILD_DIR" make_album browse_grid_bench 2>&1); then
    echo "$log" >&2
    exit 1
fi

# The album is made once per size and generator version, as bench/run.sh keeps it.
tag=$(cat "$ROOT/bench/make_album.cpp" "$ROOT/src/catalog/tables.cpp" "$ROOT/src/catalog/engine/tablefile.cpp" |
      sha1sum | cut -c1-8)
ALBUM=$BENCH_CACHE/album-$PICTURES-$tag
mkdir -p "$BENCH_CACHE"
if [[ ! -f $ALBUM/.complete ]]; then
    echo "making the album of $PICTURES pictures in $ALBUM ..." >&2
    rm -rf "$BENCH_CACHE/album-$PICTURES-"*
    "$BUILD_DIR/bench/make_album" "$ALBUM.part" --pictures "$PICTURES" >&2
    touch "$ALBUM.part/.complete"
    mv "$ALBUM.part" "$ALBUM"
fi
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/browse_grid_bench" "$ALBUM" --runs "$RUNS"
