#!/usr/bin/env bash
# RAW import: the sample from the camera's embedded preview against the half-size decode of the
# same files (see raw_bench.cpp), both in one run. The DNGs are made from the corpus's large/
# photographs at full size, with a 1920-pixel JPEG preview, into WORK.
#
# Environment:
#   CORPUS     the corpus (default /tmp/pelorin-corpus)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       where the DNGs are kept between runs (default /tmp/pelorin-raw-bench)
#   FILES      how many DNGs (default 6); RUNS rounds (default 3); PREVIEW its longer side (default 1920)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-raw-bench}
FILES=${FILES:-6}
RUNS=${RUNS:-3}
PREVIEW=${PREVIEW:-1920}

if [[ ! -d $CORPUS/large ]]; then
    echo "raw_bench.sh: no corpus in $CORPUS; make it with ../shared/bench/make-corpus.sh $CORPUS" >&2
    exit 1
fi
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" raw_bench >/dev/null
mkdir -p "$WORK"
"$BUILD_DIR/bench/raw_bench" "$CORPUS/large" "$WORK" --files "$FILES" --runs "$RUNS" --preview "$PREVIEW"
