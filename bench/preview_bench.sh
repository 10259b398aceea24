#!/usr/bin/env bash
# The preview: Next with the neighbours decoded ahead, against decoding the sample with
# libjpeg-turbo; a large original's first paint in a 1280 x 800 window, against decoding it at the
# DCT scale that fits (see preview_bench.cpp). One album, imported once with pelorin-cli from the
# corpus of ../shared/bench/make-corpus.sh: a month of bulk/ and all of large/.
#
# Environment:
#   CORPUS     the corpus (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       where the album is kept between runs (default /tmp/pelorin-preview-bench)
#   STEPS      Next steps (default 200); RUNS rounds over the originals (default 5)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-preview-bench}
STEPS=${STEPS:-200}
RUNS=${RUNS:-5}

if [[ ! -d $CORPUS/bulk || ! -d $CORPUS/large ]]; then
    echo "preview_bench.sh: no corpus in $CORPUS; make it with ../shared/bench/make-corpus.sh $CORPUS" >&2
    exit 1
fi
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli preview_bench >/dev/null
CLI=$BUILD_DIR/pelorin-cli

HOME_DIR=$WORK/home
if [[ ! -f $WORK/.complete ]]; then
    rm -rf "$WORK"
    mkdir -p "$HOME_DIR"
    echo "importing a month of bulk/ and large/ into $HOME_DIR ..." >&2
    "$CLI" --home "$HOME_DIR" add "$CORPUS/bulk/2019/2019-01" >/dev/null
    "$CLI" --home "$HOME_DIR" add "$CORPUS/large" >/dev/null
    touch "$WORK/.complete"
fi
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/preview_bench" "$HOME_DIR" --steps "$STEPS" --runs "$RUNS"
