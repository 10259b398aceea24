# Sourced by the benchmark scripts over the synthetic album.
#   BUILD_DIR    Release build folder (default <repo>/build-bench)
#   PICTURES     album size (default 1000000)
#   BENCH_CACHE  where albums are kept between runs (default /tmp/pelorin-bench)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
PICTURES=${PICTURES:-1000000}
BENCH_CACHE=${BENCH_CACHE:-/tmp/pelorin-bench}

# Builds the named targets in the Release folder, quietly unless the build fails.
bench_build() {
    if [[ ! -f $BUILD_DIR/build.ninja ]]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
    fi
    local log
    if ! log=$(ninja -C "$BUILD_DIR" make_album "$@" 2>&1); then
        echo "$log" >&2
        exit 1
    fi
}

# Sets ALBUM to the album of $PICTURES pictures, made once per size and per version of the
# generator, the schema and the file format.
bench_album() {
    local tag
    tag=$(cat "$ROOT/bench/make_album.cpp" "$ROOT/src/catalog/tables.cpp" "$ROOT/src/catalog/engine/tablefile.cpp" |
          sha1sum | cut -c1-8)
    ALBUM=$BENCH_CACHE/album-$PICTURES-$tag
    mkdir -p "$BENCH_CACHE"
    if [[ ! -f $ALBUM/.complete ]]; then
        echo "making the album of $PICTURES pictures in $ALBUM ..." >&2
        # albums of this size from older versions are stale: keep the disk from filling with them
        rm -rf "$BENCH_CACHE/album-$PICTURES-"*
        "$BUILD_DIR/bench/make_album" "$ALBUM.part" --pictures "$PICTURES" >&2
        touch "$ALBUM.part/.complete"
        mv "$ALBUM.part" "$ALBUM"
    fi
}

# Sets HOME_DIR to a program folder below $1 whose Main album holds the corpus's bulk/ ($CORPUS),
# imported with $CLI once per version of the album's file formats and of the corpus.
bench_bulk_home() {
    local work=$1 tag
    tag=$(cat "$ROOT/src/catalog/tables.cpp" "$ROOT/src/catalog/engine/tablefile.cpp" \
              "$ROOT/src/catalog/store/imagestore.cpp" "$CORPUS/MANIFEST.tsv" | sha1sum | cut -c1-8)
    HOME_DIR=$work/home-$tag
    if [[ ! -f $HOME_DIR/.complete ]]; then
        rm -rf "$work"/home-*
        mkdir -p "$HOME_DIR"
        echo "importing $CORPUS/bulk into $HOME_DIR ..." >&2
        "$CLI" --home "$HOME_DIR" add "$CORPUS/bulk" >/dev/null
        touch "$HOME_DIR/.complete"
    fi
}

# Median wall time of a command in microseconds over $RUNS runs, after one untimed warm-up.
time_us() {
    local -a t=()
    local i s e
    "$@" >/dev/null
    for ((i = 0; i < RUNS; i++)); do
        s=${EPOCHREALTIME/./}
        "$@" >/dev/null
        e=${EPOCHREALTIME/./}
        t+=($((e - s)))
    done
    printf '%s\n' "${t[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
