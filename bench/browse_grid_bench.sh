#!/usr/bin/env bash
# A node change up to the first page of thumbnails drawn (offscreen), for the folder nearest
# 1,000 pictures, the year nearest 100,000 and the root, each against decoding that page's stored
# thumbnails with libjpeg-turbo in a loop, measured in the same run (see browse_grid_bench.cpp).
#
# The thumbnails shown are those the import makes of the test photographs.
#
# Environment: PHOTOS (default <repo>/tests/data/photos), PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
PHOTOS=${PHOTOS:-$ROOT/tests/data/photos}
if ! compgen -G "$PHOTOS/*.jpg" >/dev/null; then
    echo "browse_grid_bench.sh: no photographs (*.jpg) in $PHOTOS; set PHOTOS to a folder of JPEG files" >&2
    exit 1
fi

bench_build browse_grid_bench

bench_album
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/browse_grid_bench" "$ALBUM" "$PHOTOS" --runs "$RUNS"
