#!/usr/bin/env bash
# Catalog table benchmarks: each figure beside an SQLite anchor measured in the same run, as a
# ratio against its goal. Timings vary between machines; the ratios are what to compare.
#
# Environment:
#   PICTURES     album size (default 1000000; e.g. PICTURES=20000 for a quick run)
#   BUILD_DIR    Release build folder (default <repo>/build-bench)
#   BENCH_CACHE  where albums are kept between runs (default /tmp/pelorin-bench)
#   RUNS         timed repetitions per figure (default 7)
#
# How the anchors are timed (sqlite3 shell, warm file cache, one untimed warm-up each):
#   - Whole shell runs are timed with bash's EPOCHREALTIME, median of RUNS. The start of an
#     empty shell (sqlite3 :memory: 'SELECT 1;') is subtracted from the open anchor, since our
#     figures include no process start. The write anchor is a shell run of the update less a
#     shell run reading the same row (see below); ours includes opening the table file, which
#     the program does for every write.
#   - Queries take microseconds, below what a shell run or ".timer on" (milliseconds) can show.
#     The shell runs a script of K statements with different keys and, apart, the first of them
#     alone; (time(K) - time(1)) / (K - 1) is one warm query, start and file opening cancelled.
#     Our figures are likewise warm queries (median over runs of many keys); the first query,
#     which once sorted its index and now finds it sorted at open, is shown apart.
#   - The query anchor works on a copy of picdata.db with indexes on (Drive, Path, FileName),
#     (Private, Rate) and FileID. Our filter has no index to use and scans the table, so the
#     filter is also shown against the anchor without the (Private, Rate) index (for reference).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
SQLITE=${SQLITE:-sqlite3}

command -v "$SQLITE" >/dev/null || { echo "run.sh: the sqlite3 shell is missing (apt-get install sqlite3)" >&2; exit 1; }
command -v cmake >/dev/null && command -v ninja >/dev/null ||
    { echo "run.sh: cmake and ninja are needed" >&2; exit 1; }

bench_build album_bench
ALBUM_BENCH=$BUILD_DIR/bench/album_bench

bench_album
INDEXED=$ALBUM-anchor/picdata-indexed.db
PLAIN=$ALBUM-anchor/picdata-noprivrate.db
if [[ ! -f $ALBUM-anchor/.complete ]]; then
    echo "indexing the anchor copies of picdata.db ..." >&2
    rm -rf "$ALBUM-anchor"
    mkdir -p "$ALBUM-anchor"
    cp "$ALBUM/picdata.db" "$INDEXED"
    "$SQLITE" "$INDEXED" "CREATE INDEX ix_path ON records(Drive, Path, FileName);
        CREATE INDEX ix_private_rate ON records(Private, Rate); CREATE INDEX ix_fileid ON records(FileID); ANALYZE;"
    cp "$INDEXED" "$PLAIN"
    "$SQLITE" "$PLAIN" "DROP INDEX ix_private_rate; ANALYZE;"
    touch "$ALBUM-anchor/.complete"
fi
SCRATCH=$BENCH_CACHE/scratch
SQL=$SCRATCH/anchor-sql
mkdir -p "$SCRATCH"

# ---- ours
echo "measuring the engine ..." >&2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$ALBUM_BENCH" "$ALBUM" --scratch "$SCRATCH/album" --anchor-sql "$SQL" --runs "$RUNS" >"$SCRATCH/ours.txt"
declare -A OUR
while read -r key value; do OUR[$key]=$value; done <"$SCRATCH/ours.txt"

# ---- anchors
echo "measuring the sqlite3 shell ..." >&2
read_all() {
    local f
    for f in picdata catdata drivedata persondata condata datedata; do
        "$SQLITE" "$ALBUM/$f.db" 'SELECT * FROM records'
    done
}
WCOPY=$SCRATCH/anchor-write.db
cp "$ALBUM/picdata.db" "$WCOPY"
rm -f "$WCOPY-journal"
run_script() { "$SQLITE" "$1" <"$2"; }

start_us=$(time_us "$SQLITE" :memory: 'SELECT 1;')
open_us=$(($(time_us read_all) - 6 * start_us))
# One-row UPDATE transaction, each in its own shell run as the program writes after an edit,
# against a shell run that reads the same row from the same file, in interleaved pairs so that
# process start and the opening of the file cancel out. (Ours includes opening the file.)
write_anchor_us() {
    local -a tu=() ts=()
    local i r s e
    for ((i = 1; i <= 3 * RUNS; i++)); do
        r=$(((i * 197531) % PICTURES + 1))
        s=${EPOCHREALTIME/./}
        "$SQLITE" "$WCOPY" "BEGIN IMMEDIATE; UPDATE records SET Comment = 'bench edit $i' WHERE rowid = $r; COMMIT;"
        e=${EPOCHREALTIME/./}
        tu+=($((e - s)))
        s=${EPOCHREALTIME/./}
        "$SQLITE" "$WCOPY" "SELECT Comment FROM records WHERE rowid = $r;" >/dev/null
        e=${EPOCHREALTIME/./}
        ts+=($((e - s)))
    done
    local mu ms
    mu=$(printf '%s\n' "${tu[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    ms=$(printf '%s\n' "${ts[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    echo $((mu - ms))
}
write_us=$(write_anchor_us)
per_query_us() {  # DB NAME STATEMENTS: one warm query of SQL/NAME_all.sql
    local all one
    all=$(time_us run_script "$1" "$SQL/$2_all.sql")
    one=$(time_us run_script "$1" "$SQL/$2_one.sql")
    awk -v a="$all" -v o="$one" -v k="$3" 'BEGIN { printf "%.3f", (a - o) / (k - 1) }'
}
range_us=$(per_query_us "$INDEXED" range "${OUR[anchor_range_statements]}")
find_us=$(per_query_us "$INDEXED" find "${OUR[anchor_find_statements]}")
filter_us=$(per_query_us "$INDEXED" filter "${OUR[anchor_filter_statements]}")
filter_scan_us=$(per_query_us "$PLAIN" filter "${OUR[anchor_filter_statements]}")

# The anchor must answer the same questions.
check() {
    if [[ $2 != "$3" ]]; then
        echo "run.sh: $1 differs: ours $2, sqlite3 $3" >&2
        exit 1
    fi
}
check "range count sum" "${OUR[range_count_sum]}" "$(run_script "$INDEXED" "$SQL/range_all.sql" | awk '{ s += $1 } END { print s }')"
check "find hits" "${OUR[find_hits]}" "$(run_script "$INDEXED" "$SQL/find_all.sql" | wc -l)"
check "filter count" "${OUR[filter_count]}" "$(run_script "$INDEXED" "$SQL/filter_one.sql")"
check "filter count (no index)" "${OUR[filter_count]}" "$(run_script "$PLAIN" "$SQL/filter_one.sql")"

# ---- report
echo
echo "album: ${OUR[pictures]} pictures, ${OUR[links]} links ($ALBUM)"
# Other work on the machine slows memory-bound figures more than the anchors: say how busy it was.
echo "load average before / after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo "first queries after opening: range ${OUR[range_first_ms]} ms, find ${OUR[find_first_ms]} ms," \
     "filter ${OUR[filter_first_ms]} ms; filter in folder order ${OUR[filter_bypath_ms]} ms"
echo "memory: ${OUR[mem_open_bytes_per_picture]} B/picture open, ${OUR[mem_indexed_bytes_per_picture]} B/picture" \
     "with the queried indexes sorted"
echo
# figure, ours, anchor, unit, goal (ratio; for memory the absolute bound)
row() {
    awk -v n="$1" -v o="$2" -v a="$3" -v u="$4" -v g="$5" 'BEGIN {
        if (a == "-") { r = "-"; ok = (o <= g) ? "ok" : "over"; goal = "<= " g " " u }
        else { r = sprintf("%.2f", o / a); ok = (o / a <= g) ? "ok" : "over"; goal = "<= " g; a = a " " u }
        printf "%-34s %14s %14s %8s %10s  %s\n", n, o " " u, a, r, goal, ok }'
}
us_to_ms() { awk -v x="$1" 'BEGIN { printf "%.1f", x / 1000 }'; }
printf "%-34s %14s %14s %8s %10s  %s\n" figure ours anchor ratio goal ok/over
row "open (6 tables, from the files)" "${OUR[open_ms]}" "$(us_to_ms "$open_us")" ms 1.0
row "open (6 tables, from snapshots)" "${OUR[open_snapshot_ms]}" "$(us_to_ms "$open_us")" ms 0.25
row "write after one edit" "${OUR[write_ms]}" "$(us_to_ms "$write_us")" ms 3.0
row "key range count (ByPath)" "${OUR[range_us]}" "$range_us" us 1.0
row "filter count" "$(awk -v x="${OUR[filter_ms]}" 'BEGIN { print x * 1000 }')" "$filter_us" us 1.0
row "find by FileID" "${OUR[find_us]}" "$find_us" us 1.0
row "memory per picture record" "${OUR[mem_indexed_bytes_per_picture]}" - B 500
echo "for reference: filter count against the anchor without the (Private, Rate) index:" \
     "$(awk -v o="${OUR[filter_ms]}" -v a="$filter_scan_us" 'BEGIN { printf "%.0f us vs %.0f us, ratio %.2f", o * 1000, a, o * 1000 / a }')"
