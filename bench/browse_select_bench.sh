#!/usr/bin/env bash
# Nested category selection against the equivalent join in the sqlite3 shell, measured in the
# same run, as a ratio (goal <= 1.0).
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7), SQLITE (default sqlite3).
#
# Ours: RecordSelection::selectLinks on the open album, median of warm runs (the first, which
# sorts the links' date index, is shown apart). Anchor: copies of the links, categories and
# pictures files with indexes on links (Dest, Type), categories (Category) and pictures (FileID);
# one shell run of the join (matching categories, their category links in date order, each
# picture checked to exist) less a shell run that attaches the same files and selects nothing.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
SQLITE=${SQLITE:-sqlite3}

command -v "$SQLITE" >/dev/null || { echo "browse_select_bench.sh: the sqlite3 shell is missing" >&2; exit 1; }
bench_build browse_select_bench

bench_album
ANCHOR=$ALBUM-select-anchor
if [[ ! -f $ANCHOR/.complete ]]; then
    echo "indexing the anchor copies ..." >&2
    rm -rf "$ANCHOR"
    mkdir -p "$ANCHOR"
    cp "$ALBUM/condata.db" "$ANCHOR/con.db"
    cp "$ALBUM/catdata.db" "$ANCHOR/cat.db"
    cp "$ALBUM/picdata.db" "$ANCHOR/pic.db"
    "$SQLITE" "$ANCHOR/con.db" "CREATE INDEX ix_dest ON records(Dest, Type); ANALYZE;"
    "$SQLITE" "$ANCHOR/cat.db" "CREATE INDEX ix_name ON records(Category); ANALYZE;"
    "$SQLITE" "$ANCHOR/pic.db" "CREATE INDEX ix_fileid ON records(FileID); ANALYZE;"
    touch "$ANCHOR/.complete"
fi
SQL=$BENCH_CACHE/scratch/select-sql
mkdir -p "$SQL"

echo "measuring the selection ..." >&2
declare -A OUR
while read -r key value; do OUR[$key]=$value; done < <("$BUILD_DIR/bench/browse_select_bench" "$ALBUM" --runs "$RUNS" --anchor-sql "$SQL")

echo "measuring the sqlite3 shell ..." >&2
run_script() { (cd "$ANCHOR" && "$SQLITE" con.db <"$1"); }
select_us=$(($(time_us run_script "$SQL/select.sql") - $(time_us run_script "$SQL/base.sql")))

anchor_rows=$(run_script "$SQL/count.sql")
if [[ $anchor_rows != "${OUR[listed]}" ]]; then
    echo "browse_select_bench.sh: link rows differ: ours ${OUR[listed]}, sqlite3 $anchor_rows" >&2
    exit 1
fi

echo
echo "album: ${OUR[pictures]} pictures, ${OUR[links]} links; category ${OUR[category]//_/ } (nested):" \
     "${OUR[listed]} link rows, ${OUR[selected]} pictures selected"
echo "first selection (sorting the links' date index): ${OUR[select_first_ms]} ms"
awk -v o="${OUR[select_ms]}" -v a="$select_us" 'BEGIN {
    a = a / 1000; r = o / a
    printf "%-34s %12s %12s %8s %8s  %s\n", "figure", "ours", "anchor", "ratio", "goal", "ok/over"
    printf "%-34s %9.1f ms %9.1f ms %8.2f %8s  %s\n", "nested category selection", o, a, r, "<= 1.0", (r <= 1.0 ? "ok" : "over") }'
