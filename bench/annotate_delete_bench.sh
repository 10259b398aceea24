#!/usr/bin/env bash
# Deleting a Location node of 100,000 pictures with their links against the same deletion as
# SQL statements in the sqlite3 shell, on the same two tables with the engine's indexes, measured
# in the same run, as a ratio (goal <= 1.0).
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 3), SQLITE (default sqlite3).
#
# The album's first 100,000 pictures in path order are put on one disc once (a prepared copy).
# Ours: the disc node's deletion on a fresh copy, from the ranges to the written tables, median of
# the runs. Anchor: on fresh copies of the pictures and links files indexed as the engine indexes
# them (pictures: FileName; Drive, Path, FileName; Year, Month, Day, DateTime; FileID; links:
# Type, Source, Dest; Sort; Source), one shell run deleting the links whose Source is a picture of
# the disc and then those pictures in one transaction, less a shell run that attaches the same
# files and deletes nothing.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-3}
SQLITE=${SQLITE:-sqlite3}
SERIAL=4000000001

command -v "$SQLITE" >/dev/null || { echo "annotate_delete_bench.sh: the sqlite3 shell is missing" >&2; exit 1; }
bench_build annotate_delete_bench
bench_album
BIN=$BUILD_DIR/bench/annotate_delete_bench

PREP=$ALBUM-delete-prepared
if [[ ! -f $PREP/.complete ]]; then
    echo "preparing the disc of 100,000 pictures and the indexed anchor copies ..." >&2
    rm -rf "$PREP"
    "$BIN" prepare "$ALBUM" "$PREP" >&2
    mkdir -p "$PREP/anchor"
    cp "$PREP/picdata.db" "$PREP/anchor/pic.db"
    cp "$PREP/condata.db" "$PREP/anchor/con.db"
    "$SQLITE" "$PREP/anchor/pic.db" "CREATE INDEX ix_name ON records(FileName);
        CREATE INDEX ix_path ON records(Drive, Path, FileName); CREATE INDEX ix_date ON records(Year, Month, Day, DateTime);
        CREATE INDEX ix_id ON records(FileID); ANALYZE;"
    "$SQLITE" "$PREP/anchor/con.db" "CREATE INDEX ix_type ON records(Type, Source, Dest);
        CREATE INDEX ix_sort ON records(Sort); CREATE INDEX ix_source ON records(Source); ANALYZE;"
    touch "$PREP/.complete"
fi

WORK=$BENCH_CACHE/scratch/delete
DELETE_SQL="ATTACH 'pic.db' AS p; BEGIN;
DELETE FROM main.records WHERE Source IN (SELECT FileID FROM p.records WHERE Drive = '$SERIAL'); SELECT changes();
DELETE FROM p.records WHERE Drive = '$SERIAL'; SELECT changes(); COMMIT;"
BASE_SQL="ATTACH 'pic.db' AS p; BEGIN; SELECT 0; SELECT 0; COMMIT;"
now_us() { echo "${EPOCHREALTIME/./}"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

ours=() anchor=() base=()
for ((i = 0; i < RUNS; i++)); do
    echo "run $((i + 1)) of $RUNS ..." >&2
    rm -rf "$WORK"
    mkdir -p "$WORK/album" "$WORK/anchor"
    cp "$PREP"/*.db "$WORK/album/"
    declare -A OUR=()
    while read -r key value; do OUR[$key]=$value; done < <("$BIN" run "$WORK/album")
    ours+=("${OUR[delete_ms]}")

    cp "$PREP/anchor/"*.db "$WORK/anchor/"
    s=$(now_us)
    counts=$(cd "$WORK/anchor" && "$SQLITE" con.db "$DELETE_SQL" | tr '\n' ' ')
    e=$(now_us)
    anchor+=($((e - s)))
    s=$(now_us)
    (cd "$WORK/anchor" && "$SQLITE" con.db "$BASE_SQL" >/dev/null)
    e=$(now_us)
    base+=($((e - s)))
    read -r anchor_links anchor_pictures <<<"$counts"
    if [[ $anchor_links != "${OUR[links]}" || $anchor_pictures != "${OUR[pictures]}" ]]; then
        echo "annotate_delete_bench.sh: deletions differ: ours ${OUR[pictures]} pictures ${OUR[links]} links," \
             "sqlite3 $anchor_pictures pictures $anchor_links links" >&2
        exit 1
    fi
done
rm -rf "$WORK"

o=$(median "${ours[@]}")
a_us=$(( $(median "${anchor[@]}") - $(median "${base[@]}") ))
echo
echo "disc node of ${OUR[pictures]} pictures with ${OUR[links]} links; ${OUR[pictures_left]} pictures and" \
     "${OUR[links_left]} links left"
awk -v o="$o" -v a="$a_us" 'BEGIN {
    a = a / 1000; r = o / a
    printf "%-34s %12s %12s %8s %8s  %s\n", "figure", "ours", "anchor", "ratio", "goal", "ok/over"
    printf "%-34s %9.1f ms %9.1f ms %8.2f %8s  %s\n", "delete a Location node", o, a, r, "<= 1.0", (r <= 1.0 ? "ok" : "over") }'
