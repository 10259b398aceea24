#!/usr/bin/env bash
# The Location and Date section trees: building them from the pictures table and loading them
# from their cache files, each beside an anchor measured in the same run, as a ratio against its
# goal. Timings vary between machines; the ratios are what to compare.
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7), SQLITE (default sqlite3).
#
# How the anchors are timed (warm file cache, one untimed warm-up, median of RUNS, wall time by
# bash's EPOCHREALTIME):
#   - build: the sqlite3 shell running the GROUP BY of the tree's grouping levels over a copy of
#     picdata.db with an index on the same fields as the section's index (Location: Drive, Path,
#     FileName; Date: Year, Month, Day, DateTime), less a shell run that opens the same file and
#     selects a constant, so that process start cancels. Ours is InitTreeView on the open album,
#     median of warm builds; the first build, which sorts the index, is shown apart.
#   - load: `cat` reading the section's two cache files to /dev/null, start cancelled (see
#     read_pair_us). Ours is LoadTreeNodes of the same two files, median of warm loads.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
SQLITE=${SQLITE:-sqlite3}

command -v "$SQLITE" >/dev/null || { echo "browse_tree_bench.sh: the sqlite3 shell is missing" >&2; exit 1; }
bench_build browse_tree_bench

bench_album
ANCHOR=$ALBUM-tree-anchor
PIC=$ANCHOR/pic.db
if [[ ! -f $ANCHOR/.complete ]]; then
    echo "indexing the anchor copy of picdata.db ..." >&2
    rm -rf "$ANCHOR"
    mkdir -p "$ANCHOR"
    cp "$ALBUM/picdata.db" "$PIC"
    "$SQLITE" "$PIC" "CREATE INDEX ix_path ON records(Drive, Path, FileName);
        CREATE INDEX ix_date ON records(Year, Month, Day, DateTime); ANALYZE;"
    touch "$ANCHOR/.complete"
fi
SCRATCH=$BENCH_CACHE/scratch/tree-cache
mkdir -p "$SCRATCH"

echo "measuring the trees ..." >&2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A OUR
while read -r key value; do OUR[$key]=$value; done < <("$BUILD_DIR/bench/browse_tree_bench" "$ALBUM" --scratch "$SCRATCH" --runs "$RUNS")
[[ -n ${OUR[date_load_ms]:-} ]] || { echo "browse_tree_bench.sh: the measurement failed" >&2; exit 1; }

echo "measuring the anchors ..." >&2
LOCATION_SQL="SELECT Drive, Path, count(*) FROM records GROUP BY Drive, Path;"
DATE_SQL="SELECT Year, Month, Day, count(*) FROM records GROUP BY Year, Month, Day;"
base_us=$(time_us "$SQLITE" "$PIC" "SELECT 1;")
location_us=$(($(time_us "$SQLITE" "$PIC" "$LOCATION_SQL") - base_us))
date_us=$(($(time_us "$SQLITE" "$PIC" "$DATE_SQL") - base_us))
# One read of a pair is near the noise of a process start at small sizes: one cat reads the pair
# K times over (at least 64 MB in all) and one reads it once; the difference over K - 1 is a read.
read_pair_us() {  # TRE NDS BYTES
    local k=$(((64 * 1024 * 1024 + $3 - 1) / $3)) i
    ((k < 5)) && k=5
    local -a files=()
    for ((i = 0; i < k; i++)); do files+=("$1" "$2"); done
    local all one
    all=$(time_us cat "${files[@]}")
    one=$(time_us cat "$1" "$2")
    awk -v a="$all" -v o="$one" -v k="$k" 'BEGIN { printf "%.1f", (a - o) / (k - 1) }'
}
location_cat_us=$(read_pair_us "${OUR[location_tre]}" "${OUR[location_nds]}" "${OUR[location_cache_bytes]}")
date_cat_us=$(read_pair_us "${OUR[date_tre]}" "${OUR[date_nds]}" "${OUR[date_cache_bytes]}")

# The anchor must answer the same question, through the index.
check() {
    if [[ $2 != "$3" ]]; then
        echo "browse_tree_bench.sh: $1 differs: ours $2, sqlite3 $3" >&2
        exit 1
    fi
}
check "Location groups" "${OUR[location_groups]}" "$("$SQLITE" "$PIC" "$LOCATION_SQL" | wc -l)"
check "Date groups" "${OUR[date_groups]}" "$("$SQLITE" "$PIC" "$DATE_SQL" | wc -l)"
for q in "$LOCATION_SQL" "$DATE_SQL"; do
    plan=$("$SQLITE" "$PIC" "EXPLAIN QUERY PLAN $q")
    [[ $plan == *"COVERING INDEX"* || $plan == *"USING INDEX"* ]] ||
        echo "browse_tree_bench.sh: warning: the anchor does not use its index for: $q ($plan)" >&2
done

echo
echo "album: ${OUR[pictures]} pictures ($ALBUM)"
echo "load average before / after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo "Location: ${OUR[location_nodes]} nodes, ${OUR[location_groups]} folders," \
     "cache pair ${OUR[location_cache_bytes]} bytes; Date: ${OUR[date_nodes]} nodes, ${OUR[date_groups]} days," \
     "cache pair ${OUR[date_cache_bytes]} bytes"
echo "first builds (sorting their index): Location ${OUR[location_build_first_ms]} ms, Date ${OUR[date_build_first_ms]} ms"
echo "openSectionTree from the cache pair: Location ${OUR[location_open_cached_ms]} ms, Date ${OUR[date_open_cached_ms]} ms"
echo
# figure, ours (ms), anchor (us), goal
row() {
    awk -v n="$1" -v o="$2" -v a="$3" -v g="$4" 'BEGIN {
        a = a / 1000; r = (a > 0) ? o / a : 0
        printf "%-34s %9.2f ms %9.2f ms %8.2f %8s  %s\n", n, o, a, r, "<= " g, (a > 0 && r <= g) ? "ok" : "over" }'
}
printf "%-34s %12s %12s %8s %8s  %s\n" figure ours anchor ratio goal ok/over
row "build Location tree" "${OUR[location_build_ms]}" "$location_us" 1.0
row "build Date tree" "${OUR[date_build_ms]}" "$date_us" 1.0
row "load Location cache pair" "${OUR[location_load_ms]}" "$location_cat_us" 5.0
row "load Date cache pair" "${OUR[date_load_ms]}" "$date_cat_us" 5.0
