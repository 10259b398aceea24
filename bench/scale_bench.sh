#!/usr/bin/env bash
# The million-picture figures: start-up, the first node change on each section, importing into a
# big album and memory per picture, each beside an anchor measured in the same run, as a ratio
# against its goal. Timings vary between machines; the ratios are what to compare.
#
# Environment:
#   PICTURES     album size (default 1000000)
#   BUILD_DIR    Release build folder (default <repo>/build-bench)
#   BENCH_CACHE  where albums are kept between runs (default /tmp/pelorin-bench); the album is only read
#   CORPUS       the corpus of ../shared/bench/make-corpus.sh, whose bulk/ is imported (default /tmp/pelorin-corpus)
#   RUNS         timed starts and node-change runs (default 3)
#   RUNS_ADD     timed imports of each kind (default 1: an import takes minutes)
#   PLATFORM     Qt platform of the started program (default offscreen; xcb under Xvfb also works)
#   START_TIMEOUT  seconds a start may take before it counts as hung (default 300)
#   SQLITE       the sqlite3 shell (default sqlite3)
#
# How each figure is taken (warm file cache; medians; wall time by bash's EPOCHREALTIME):
#   - start: the Release `pelorin` started with PELORIN_HOME on a program folder whose Main album
#     holds copies of the album's six table files, made afresh by each run of this script. The
#     program, with PELORIN_START_TRACE=quit, writes "first page drawn <ms since process start>"
#     when the grid first paints a page of thumbnails (the Location root, as a new user's settings
#     show it) and then closes as "Exit" does; the closing is not timed. One untimed warm-up start,
#     which also writes the settings and the section tree caches, as a user's first start does;
#     then median of RUNS. Anchor: the sqlite3 shell dumping the six table files (SELECT * FROM
#     records of each, six shell runs, process starts included as ours includes its own), one
#     warm-up, median of RUNS. Goal: ours at most 0.25 of it.
#   - node change: scale_bench, one process per section and run (see scale_bench.cpp): the album
#     opened, the Location root shown as at start, one Location folder selected untimed (the code
#     run once; the start has sorted Location's index, as in the program), then ten nodes of
#     similar size (the folders, years, categories or persons with the counts nearest the
#     section's median, so that first and tenth compare like with like), each selected with its
#     first page read. The first is the first query on the section's indexes after opening, which
#     would hold any sorting left for later. A Date, Categories or Persons node is clicked after a
#     switch to the section's tab, as the window switches: its root selected and its first page
#     read, untimed; the section's tree is not opened. Median of RUNS of the first against median
#     of RUNS of the tenth; goal at most 1.5. Persons only when the album has ten persons with links.
#   - add: `pelorin-cli add` of $CORPUS/bulk into a fresh copy of the album folder as the starts
#     above left it (the table files and what the program keeps beside them, as a user's album
#     has them), against the same add into a new program folder; whole command runs (opening and
#     writing the album included), each copy made before its timed run, the two kinds alternating. Ratio = empty album time /
#     big album time, median of RUNS_ADD each; goal at least 0.9. Both albums are checked to hold
#     the same number of new pictures afterwards.
#   - memory: scale_bench's VmRSS after opening the album, showing the Location root and the first
#     node change on every section (every index that browsing uses has then been used), less
#     VmRSS before opening, per picture record; goal at most 250 bytes. The figure after opening
#     alone is shown apart.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
RUNS=${RUNS:-3}
RUNS_ADD=${RUNS_ADD:-1}
SQLITE=${SQLITE:-sqlite3}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
PLATFORM=${PLATFORM:-offscreen}
START_TIMEOUT=${START_TIMEOUT:-300}
TABLES=(picdata catdata drivedata persondata condata datedata)

fail() {
    echo "scale_bench.sh: $*" >&2
    exit 1
}
command -v "$SQLITE" >/dev/null || fail "the sqlite3 shell is missing (apt-get install sqlite3)"
command -v cmake >/dev/null && command -v ninja >/dev/null || fail "cmake and ninja are needed"
[[ -d $CORPUS/bulk ]] || fail "no corpus in $CORPUS (no bulk/); set CORPUS to a corpus made by ../shared/bench/make-corpus.sh"

bench_build scale_bench pelorin pelorin-cli
SCALE_BENCH=$BUILD_DIR/bench/scale_bench
PELORIN=$BUILD_DIR/pelorin
CLI=$BUILD_DIR/pelorin-cli

bench_album
WORK=$BENCH_CACHE/scratch/scale
rm -rf "$WORK"
mkdir -p "$WORK"

# A program folder below $1 whose Main album holds copies of the album's table files.
album_home() {
    local home=$1 t
    rm -rf "$home"
    mkdir -p "$home/Albums/Main"
    for t in "${TABLES[@]}"; do cp "$ALBUM/$t.db" "$home/Albums/Main/$t.db"; done
}
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)] }'; }
picture_rows() { "$SQLITE" "$1/Albums/Main/picdata.db" 'SELECT count(*) FROM records'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- memory
echo "measuring memory ..." >&2
declare -A MEM
while read -r key value; do MEM[$key]=$value; done < <("$SCALE_BENCH" "$ALBUM" memory)
[[ -n ${MEM[mem_browsed_bytes_per_picture]:-} ]] || fail "scale_bench gave no memory figure"

# ---- node changes
declare -A FIRST TENTH SIZES
SECTIONS=(location date categories persons)
for s in "${SECTIONS[@]}"; do
    echo "measuring the node changes of $s ($RUNS runs) ..." >&2
    firsts=() tenths=()
    for ((i = 0; i < RUNS; i++)); do
        declare -A N=()
        while read -r key value; do N[$key]=$value; done < <("$SCALE_BENCH" "$ALBUM" "$s" || echo "failed 1")
        [[ -z ${N[failed]:-} ]] || fail "scale_bench failed on $s"
        [[ ${N[nodes]:-0} != 0 ]] || break  # no ten nodes in this section
        firsts+=("${N[first_ms]}")
        tenths+=("${N[tenth_ms]}")
        SIZES[$s]="${N[size_min]}-${N[size_max]}"
        echo "  first ${N[first_ms]} ms, all: ${N[all_ms]}" >&2
    done
    ((${#firsts[@]})) || continue
    FIRST[$s]=$(printf '%s\n' "${firsts[@]}" | median)
    TENTH[$s]=$(printf '%s\n' "${tenths[@]}" | median)
done

# ---- start to the first page drawn
echo "measuring the start ($RUNS runs after a warm-up) ..." >&2
HOME_DIR=$WORK/home
album_home "$HOME_DIR"
start_ms() {
    local err=$WORK/start.err ms
    if ! (cd "$HOME_DIR" && PELORIN_HOME=$HOME_DIR PELORIN_START_TRACE=quit QT_QPA_PLATFORM=$PLATFORM \
            timeout "$START_TIMEOUT" "$PELORIN" >/dev/null 2>"$err"); then
        tail -n 20 "$err" >&2
        fail "pelorin did not end by itself (a prompt open? a crash?) within $START_TIMEOUT s"
    fi
    ms=$(awk '/^first page drawn / { print $4; exit }' "$err")
    [[ $ms =~ ^[0-9]+$ ]] || { tail -n 20 "$err" >&2; fail "pelorin drew no page of thumbnails"; }
    echo "$ms"
}
start_ms >/dev/null
starts=()
for ((i = 0; i < RUNS; i++)); do
    ms=$(start_ms) || exit 1
    starts+=("$ms")
done
echo "  starts: ${starts[*]} ms" >&2
start_ours=$(printf '%s\n' "${starts[@]}" | median)
read_all() {
    local t
    for t in "${TABLES[@]}"; do "$SQLITE" "$ALBUM/$t.db" 'SELECT * FROM records'; done
}
dump_us=$(time_us read_all)

# ---- pelorin-cli add into the big album and into an empty one
files=$(find "$CORPUS/bulk" -type f | wc -l)
echo "measuring pelorin-cli add of $files files ($RUNS_ADD runs each) ..." >&2
find "$CORPUS/bulk" -type f -exec cat {} + >/dev/null  # the corpus in the file cache, for both
add_s() {  # HOME: seconds of the add
    local s e
    s=${EPOCHREALTIME/./}
    "$CLI" --home "$1" add "$CORPUS/bulk" >/dev/null 2>"$WORK/add.err" ||
        { tail -n 20 "$WORK/add.err" >&2; fail "pelorin-cli add into $1 failed"; }
    e=${EPOCHREALTIME/./}
    awk -v d=$((e - s)) 'BEGIN { printf "%.2f", d / 1e6 }'
}
bigs=() empties=()
base=$("$SQLITE" "$ALBUM/picdata.db" 'SELECT count(*) FROM records')
for ((i = 0; i < RUNS_ADD; i++)); do
    rm -rf "$WORK/big"
    mkdir -p "$WORK/big/Albums"
    cp -a "$HOME_DIR/Albums/Main" "$WORK/big/Albums/Main"
    sync  # the copy's 400 MB written out now, not while the add runs and syncs its own writes
    secs=$(add_s "$WORK/big") || exit 1
    bigs+=("$secs")
    rm -rf "$WORK/empty"
    mkdir -p "$WORK/empty"
    secs=$(add_s "$WORK/empty") || exit 1
    empties+=("$secs")
    echo "  big album ${bigs[-1]} s, empty album ${empties[-1]} s" >&2
    added_big=$(($(picture_rows "$WORK/big") - base))
    added_empty=$(picture_rows "$WORK/empty")
    [[ $added_big == "$added_empty" && $added_empty -gt 0 ]] ||
        fail "the adds differ: $added_big new pictures in the big album, $added_empty in the empty one"
done
rm -rf "$WORK/big" "$WORK/empty"
add_big=$(printf '%s\n' "${bigs[@]}" | median)
add_empty=$(printf '%s\n' "${empties[@]}" | median)

# ---- report
echo
echo "album: $base pictures ($ALBUM)"
echo "load average before / after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo "memory after opening alone: ${MEM[mem_open_bytes_per_picture]} B/picture"
echo "nodes compared (pictures or link rows):$(for s in "${SECTIONS[@]}"; do
    [[ -n ${SIZES[$s]:-} ]] && printf ' %s %s;' "$s" "${SIZES[$s]}"; done)"
echo "add: $added_empty new pictures each time"
echo
# figure, ours, anchor, unit, goal, "le" (ratio = ours / anchor, at most the goal) or "ge"
# (ratio = anchor / ours, at least the goal); anchor "-": ours against the goal itself
row() {
    awk -v n="$1" -v o="$2" -v a="$3" -v u="$4" -v g="$5" -v d="$6" 'BEGIN {
        if (a == "-") { r = "-"; ok = (o <= g) ? "ok" : "over"; goal = "<= " g " " u }
        else {
            r = (d == "le") ? o / a : a / o
            ok = (d == "le") ? (r <= g ? "ok" : "over") : (r >= g ? "ok" : "over")
            r = sprintf("%.2f", r); goal = (d == "le" ? "<= " : ">= ") g; a = a " " u
        }
        printf "%-42s %13s %13s %9s %9s  %s\n", n, o " " u, a, r, goal, ok }'
}
us_to_ms() { awk -v x="$1" 'BEGIN { printf "%.0f", x / 1000 }'; }
printf "%-42s %13s %13s %9s %9s  %s\n" figure ours anchor ratio goal ok/over
row "start to first page drawn" "$start_ours" "$(us_to_ms "$dump_us")" ms 0.25 le
for s in "${SECTIONS[@]}"; do
    [[ -n ${FIRST[$s]:-} ]] || { echo "first node change, $s: not measured (fewer than ten nodes)"; continue; }
    row "first node change, $s (vs tenth)" "${FIRST[$s]}" "${TENTH[$s]}" ms 1.5 le
done
row "add bulk/, big album (vs empty)" "$add_big" "$add_empty" s 0.9 ge
row "memory per picture record" "${MEM[mem_browsed_bytes_per_picture]}" - B 250 le
echo "(start: anchor = the sqlite3 shell dumping the six table files; add: ratio = empty album time / big album time)"
