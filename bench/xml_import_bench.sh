#!/usr/bin/env bash
# Reading back "Export to XML" files: our read of N descriptions against a plain QXmlStreamReader
# pass over the same bytes, measured in the same run (goal: at most 3 times the anchor), and the
# read of N against 4 times the read of N/4 (goal: at most 1.5, i.e. no worse than linear). The
# whole import into an album of N pictures, the table write included, is shown beside them.
#
# Environment: PICTURES (default 200000, about 60 MB of XML), BUILD_DIR (Release build, default
# <repo>/build-bench), BENCH_CACHE (default /tmp/pelorin-bench), RUNS (default 5).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
PICTURES=${PICTURES:-200000}
RUNS=${RUNS:-5}
bench_build xml_import_bench

WORK=$BENCH_CACHE/scratch/xml-import
trap 'rm -rf "$WORK"' EXIT
echo "measuring the XML read ..." >&2
declare -A OUR
while read -r key value; do OUR[$key]=$value; done < <("$BUILD_DIR/bench/xml_import_bench" "$WORK" --pictures "$PICTURES" --runs "$RUNS")

echo
echo "file: ${OUR[file_mb]} MB, ${OUR[pictures]} descriptions; album of ${OUR[pictures]} pictures"
awk -v a="${OUR[anchor_ms]}" -v r="${OUR[read_ms]}" -v q="${OUR[quarter_ms]}" -v i="${OUR[import_ms]}" 'BEGIN {
    printf "%-34s %12s %12s %8s %8s  %s\n", "figure", "ours", "anchor", "ratio", "goal", "ok/over"
    x = r / a; printf "%-34s %9.1f ms %9.1f ms %8.2f %8s  %s\n", "read against a plain parse", r, a, x, "<= 3.0", (x <= 3.0 ? "ok" : "over")
    y = r / (4 * q); printf "%-34s %9.1f ms %9.1f ms %8.2f %8s  %s\n", "read of N against 4 x N/4", r, 4 * q, y, "<= 1.5", (y <= 1.5 ? "ok" : "over")
    printf "%-34s %9.1f ms\n", "whole import, tables written", i }'
