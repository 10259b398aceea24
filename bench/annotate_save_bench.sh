#!/usr/bin/env bash
# The properties panel's Save of a comment for 100 selected pictures, the write of the changed
# tables included, against 100 one-row UPDATEs in one transaction in the sqlite3 shell on a copy
# of the same pictures table, measured in the same run, as a ratio (goal <= 3.0).
#
# Environment: PICTURES (default 1000000), BUILD_DIR (Release build, default <repo>/build-bench),
# BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 7), SQLITE (default sqlite3).
#
# Ours: on a scratch copy of the album's tables, median of RUNS saves (each a new comment). Anchor:
# a copy of the pictures file with an index on FileID; one shell run of the UPDATEs less a shell
# run that opens the file and commits an empty transaction, median of RUNS after a warm-up.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-7}
SQLITE=${SQLITE:-sqlite3}

command -v "$SQLITE" >/dev/null || { echo "annotate_save_bench.sh: the sqlite3 shell is missing" >&2; exit 1; }
bench_build annotate_save_bench

bench_album
WORK=$BENCH_CACHE/scratch/annotate-save
rm -rf "$WORK"
mkdir -p "$WORK/album" "$WORK/anchor" "$WORK/sql"
trap 'rm -rf "$WORK"' EXIT
# The run changes its album: it works on a copy of the tables (the store is not needed).
cp "$ALBUM"/*data.db "$WORK/album/"
cp "$ALBUM/picdata.db" "$WORK/anchor/pic.db"
"$SQLITE" "$WORK/anchor/pic.db" "CREATE INDEX ix_fileid ON records(FileID); ANALYZE;"

echo "measuring the save ..." >&2
declare -A OUR
while read -r key value; do OUR[$key]=$value; done < <("$BUILD_DIR/bench/annotate_save_bench" "$WORK/album" --runs "$RUNS" --anchor-sql "$WORK/sql")

echo "measuring the sqlite3 shell ..." >&2
run_script() { "$SQLITE" "$WORK/anchor/pic.db" <"$1"; }
update_us=$(($(time_us run_script "$WORK/sql/update.sql") - $(time_us run_script "$WORK/sql/base.sql")))
changed=$(run_script "$WORK/sql/check.sql")
if [[ $changed != "${OUR[saved]}" ]]; then
    echo "annotate_save_bench.sh: the anchor changed $changed rows, ours ${OUR[saved]}" >&2
    exit 1
fi

echo
echo "album: ${OUR[pictures]} pictures; comment saved for ${OUR[saved]} selected pictures, tables written"
awk -v o="${OUR[save_ms]}" -v a="$update_us" 'BEGIN {
    a = a / 1000; r = o / a
    printf "%-34s %12s %12s %8s %8s  %s\n", "figure", "ours", "anchor", "ratio", "goal", "ok/over"
    printf "%-34s %9.1f ms %9.1f ms %8.2f %8s  %s\n", "save comment of 100 pictures", o, a, r, "<= 3.0", (r <= 3.0 ? "ok" : "over") }'
