#!/usr/bin/env bash
# The search against the equivalent SELECT in the sqlite3 shell, measured in the same run, as
# ratios: a simple search for two words in all six fields (goal <= 0.5), a parameter search for
# three persons with AND within one year (goal <= 0.5), and the cost of the progress and count
# texts beside the same search without them (goal <= 1.05).
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7), SQLITE (default sqlite3).
#
# Ours: PictureSearch on the open album, median of warm runs (the first, which sorts the date
# index and the links by category and person, is shown apart). Anchor: copies of the table files
# with the indexes the queries need: pictures (Year, Month, Day, DateTime), links (Dest, Type) and
# (Type, Source, Dest), categories (CatID), persons (PersonID), day events (CatID); a shell run of
# each SELECT less a shell run that attaches the same files and selects nothing.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
SQLITE=${SQLITE:-sqlite3}

command -v "$SQLITE" >/dev/null || { echo "search_bench.sh: the sqlite3 shell is missing" >&2; exit 1; }
bench_build search_bench

bench_album
ANCHOR=$ALBUM-search-anchor
if [[ ! -f $ANCHOR/.complete ]]; then
    echo "indexing the anchor copies ..." >&2
    rm -rf "$ANCHOR"
    mkdir -p "$ANCHOR"
    cp "$ALBUM/picdata.db" "$ANCHOR/pic.db"
    cp "$ALBUM/condata.db" "$ANCHOR/con.db"
    cp "$ALBUM/catdata.db" "$ANCHOR/cat.db"
    cp "$ALBUM/persondata.db" "$ANCHOR/per.db"
    cp "$ALBUM/datedata.db" "$ANCHOR/day.db"
    "$SQLITE" "$ANCHOR/pic.db" "CREATE INDEX ix_date ON records(Year, Month, Day, DateTime); ANALYZE;"
    "$SQLITE" "$ANCHOR/con.db" "CREATE INDEX ix_dest ON records(Dest, Type);
                                CREATE INDEX ix_key ON records(Type, Source, Dest); ANALYZE;"
    "$SQLITE" "$ANCHOR/cat.db" "CREATE INDEX ix_id ON records(CatID); ANALYZE;"
    "$SQLITE" "$ANCHOR/per.db" "CREATE INDEX ix_id ON records(PersonID); ANALYZE;"
    "$SQLITE" "$ANCHOR/day.db" "CREATE INDEX ix_id ON records(CatID); ANALYZE;"
    touch "$ANCHOR/.complete"
fi
SQL=$BENCH_CACHE/scratch/search-sql
mkdir -p "$SQL"

echo "measuring the search ..." >&2
declare -A OUR
while read -r key value; do OUR[$key]=$value; done < <("$BUILD_DIR/bench/search_bench" "$ALBUM" --runs "$RUNS" --anchor-sql "$SQL")

echo "measuring the sqlite3 shell ..." >&2
run_script() { (cd "$ANCHOR" && "$SQLITE" pic.db <"$1"); }
base_us=$(time_us run_script "$SQL/base.sql")
simple_us=$(($(time_us run_script "$SQL/simple.sql") - base_us))
params_us=$(($(time_us run_script "$SQL/params.sql") - base_us))

for q in simple params; do
    rows=$(run_script "$SQL/${q}_count.sql")
    if [[ $rows != "${OUR[${q}_found]}" ]]; then
        echo "search_bench.sh: $q search rows differ: ours ${OUR[${q}_found]}, sqlite3 $rows" >&2
        exit 1
    fi
done

echo
echo "album: ${OUR[pictures]} pictures, ${OUR[links]} links; words \"beach, anna\": ${OUR[simple_found]} found;" \
     "persons ${OUR[persons]//_/, } with AND in ${OUR[year]}: ${OUR[params_found]} found"
echo "first search (sorting the date index and the links by category and person): ${OUR[first_ms]} ms"
awk -v s="${OUR[simple_ms]}" -v sa="$simple_us" -v p="${OUR[params_ms]}" -v pa="$params_us" \
    -v r="${OUR[reported_ms]}" -v pl="${OUR[plain_ms]}" 'BEGIN {
    sa /= 1000; pa /= 1000
    printf "%-34s %12s %12s %8s %8s  %s\n", "figure", "ours", "anchor", "ratio", "goal", "ok/over"
    x = s / sa; printf "%-34s %9.2f ms %9.1f ms %8.3f %8s  %s\n", "simple search, two words", s, sa, x, "<= 0.5", (x <= 0.5 ? "ok" : "over")
    x = p / pa; printf "%-34s %9.2f ms %9.1f ms %8.3f %8s  %s\n", "three persons AND, one year", p, pa, x, "<= 0.5", (x <= 0.5 ? "ok" : "over")
    x = r / pl; printf "%-34s %9.2f ms %9.1f ms %8.3f %8s  %s\n", "with progress texts / without", r, pl, x, "<= 1.05", (x <= 1.05 ? "ok" : "over") }'
