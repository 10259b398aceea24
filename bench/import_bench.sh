#!/usr/bin/env bash
# Import speed: `pelorin-cli add` with the default settings beside the same per-picture job (a
# 640-pixel JPEG at quality 70 and a 100-pixel thumbnail at quality 60 made from it) done by
# the anchors, all measured in the same rounds; prints pictures per second and the ratios.
#
#   limit   libjpeg-turbo in-process (tjbench): every 5th large/ and every 250th bulk/ file
#           decoded at the smallest DCT scale that keeps 640 pixels, two instances at once (one
#           per core), plus the two encodes spread over both cores; no file reading, no resizing
#   gm      two long-lived `gm batch` processes, one per core
#   vips    vipsthumbnail, two processes at a time over batches of 32 files, VIPS_CONCURRENCY=1
#
# Goal: ours at least 0.8 of the limit (ratio = limit time / our time per picture, per round,
# median over rounds); peak resident memory of ours on large/ at most 400 MB.
#
# Usage: bench/import_bench.sh [large] [bulk]        (default both)
# Environment:
#   ROUNDS     rounds (default 3)
#   CORPUS     the corpus of ../shared/bench/make-corpus.sh (default /tmp/pelorin-corpus; made if missing)
#   BUILD_DIR  Release build folder (default <repo>/build-bench)
#   WORK       scratch folder (default /tmp/pelorin-import-bench)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SHARED_BENCH=$(cd "$ROOT/../shared/bench" 2>/dev/null && pwd || true)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
CORPUS=${CORPUS:-/tmp/pelorin-corpus}
WORK=${WORK:-/tmp/pelorin-import-bench}
ROUNDS=${ROUNDS:-3}
SETS=${*:-large bulk}

log() { printf '[import-bench %(%H:%M:%S)T] %s\n' -1 "$*" >&2; }

# The corpus comes from outside this repository: say so before installing or building anything.
if [[ ! -f $CORPUS/MANIFEST.tsv && ! -x $SHARED_BENCH/make-corpus.sh ]]; then
    echo "import_bench.sh: no corpus in $CORPUS (no MANIFEST.tsv) and no $ROOT/../shared/bench/make-corpus.sh to make it;" \
         "put the shared folder beside the repository or set CORPUS to a corpus made by that script" >&2
    exit 1
fi

# ---- tools
missing=()
for t in gm:graphicsmagick vipsthumbnail:libvips-tools tjbench:libjpeg-turbo-progs python3:python3 cmake:cmake ninja:ninja-build; do
    command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
if ((${#missing[@]})); then
    [[ $(id -u) == 0 ]] || { echo "import_bench.sh: missing ${missing[*]} (run as root to install)" >&2; exit 1; }
    log "installing ${missing[*]}"
    ls /var/lib/apt/lists/*Packages* >/dev/null 2>&1 || apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ---- corpus
if [[ ! -f $CORPUS/MANIFEST.tsv ]]; then
    log "making the corpus in $CORPUS (about 8 minutes)"
    PELORIN_CORPUS=$CORPUS "$SHARED_BENCH/make-corpus.sh" >&2
fi

# ---- build
if [[ ! -f $BUILD_DIR/build.ninja ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" pelorin-cli >/dev/null
CLI=$BUILD_DIR/pelorin-cli

mkdir -p "$WORK"
export CLI CORPUS WORK ROUNDS SETS
exec python3 - <<'EOF'
import os, resource, shutil, statistics as st, subprocess, sys, time

cli, corpus, work = os.environ['CLI'], os.environ['CORPUS'], os.environ['WORK']
rounds, sets = int(os.environ['ROUNDS']), os.environ['SETS'].split()
out = os.path.join(work, 'out')

def log(msg):
    print(f'[import-bench {time.strftime("%H:%M:%S")}] {msg}', file=sys.stderr, flush=True)

manifest = [l.rstrip('\n').split('\t') for l in open(os.path.join(corpus, 'MANIFEST.tsv'))][1:]
files, dims = {}, {}
for row in manifest:
    path = os.path.join(corpus, row[0])
    w, h = map(int, row[2].split('x'))
    dims[path] = (w, h)
    for s in ('large', 'bulk'):
        if row[0].startswith(s + '/') and row[0].endswith('.jpg'):
            files.setdefault(s, []).append(path)
for s in files:
    files[s].sort()

def need_scale(path):  # the largest 1/2^k that keeps the long side at 640 or more
    m = max(dims[path])
    return next(f'1/{d}' for d in (8, 4, 2, 1) if m // d >= 640)

def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)

def timed(cmds, env=None):
    """Runs the commands at once; wall seconds and the largest peak RSS (KB) among them."""
    start = time.perf_counter()
    procs = [subprocess.Popen(c, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for c in cmds]
    peak = 0
    for p in procs:
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        peak = max(peak, usage.ru_maxrss)
        if p.returncode != 0:
            sys.exit(f'failed ({p.returncode}): {" ".join(p.args)[:200]}\n{p.stderr.read().decode(errors="replace")[-2000:]}')
    return time.perf_counter() - start, peak

def ours(s):
    home = os.path.join(work, 'home')
    fresh(home)
    secs, peak = timed([[cli, '--home', home, 'add', os.path.join(corpus, s)]])
    report = subprocess.run([cli, '--home', home, 'list'], capture_output=True, text=True, check=True).stdout
    n = report.count('\n')
    if n != len(files[s]):
        sys.exit(f'ours recorded {n} pictures of {len(files[s])} in {s}')
    return secs, peak

def gm(s):
    fresh(out)
    halves = []
    for i in range(2):
        batch = os.path.join(work, f'{s}.gm{i}')
        with open(batch, 'w') as f:
            for path in files[s][i::2]:
                b = os.path.splitext(os.path.basename(path))[0]
                f.write(f'convert -size 640x640 "{path}" -thumbnail 640x640 -strip -quality 70 -write "{out}/{b}_s.jpg" '
                        f'-thumbnail 100x100 -quality 60 "{out}/{b}_t.jpg"\n')
        halves.append(['gm', 'batch', '-stop-on-error', 'on', batch])
    return timed(halves, dict(os.environ, OMP_NUM_THREADS='1'))[0]

def vips(s):
    fresh(out)
    lst = os.path.join(work, f'{s}.list')
    open(lst, 'w').write(''.join(p + '\n' for p in files[s]))
    script = ('vipsthumbnail -s 640 -o "$O/%s_s.jpg[Q=70,strip]" "$@" && for f; do b=${f##*/}; '
              'printf "%s\\n" "$O/${b%.*}_s.jpg"; done | xargs -d "\\n" vipsthumbnail -s 100 -o "$O/%s_t.jpg[Q=60,strip]"')
    env = dict(os.environ, VIPS_CONCURRENCY='1', VIPS_WARNING='0', O=out)
    return timed([['xargs', '-a', lst, '-d', '\n', '-n32', '-P2', 'sh', '-c', script, '_']], env)[0]

def tj_encode(args):  # seconds per image; the line reads: format (TD) subsamp quality width height perf ...
    r = subprocess.run(['tjbench'] + args + ['-componly', '-benchtime', '1', '-warmup', '0.3', '-quiet', '-nowrite'],
                       capture_output=True, text=True).stdout
    for line in r.splitlines():
        p = line.split()
        if len(p) >= 7 and p[0] in ('BGR', 'RGB'):
            return int(p[4]) * int(p[5]) / 1e6 / float(p[6])
    sys.exit('tjbench gave no figure for ' + ' '.join(args))

ppm = {}
def encodes():
    if not ppm:
        src = files['large'][0]
        b = os.path.join(work, 'enc')
        subprocess.run(['vipsthumbnail', src, '-s', '640', '-o', b + '_s.ppm'], check=True)
        subprocess.run(['vipsthumbnail', b + '_s.ppm', '-s', '100', '-o', b + '_t.ppm'], check=True)
        ppm.update(s=b + '_s.ppm', t=b + '_t.ppm')
    return tj_encode([ppm['s'], '70', '-subsamp', '420']) + tj_encode([ppm['t'], '60', '-subsamp', '420'])

def limit(s):
    """Seconds per picture on two cores: the median two-instance decode plus both encodes over two cores."""
    sample = files[s][::5] if s == 'large' else files[s][::250]
    per = []
    for path in sample:
        args = [path, '-scale', need_scale(path), '-benchtime', '1', '-warmup', '0.3', '-quiet', '-nowrite']
        procs = [subprocess.Popen(['tjbench'] + args, stdout=subprocess.PIPE, text=True) for _ in range(2)]
        rates = []
        for p in procs:
            for line in p.communicate()[0].splitlines():
                q = line.split()
                if len(q) >= 9 and q[0] == 'BGR':  # ... width height N/A N/A decode-perf
                    rates.append(float(q[-1]))
        w, h = dims[path]
        per.append(w * h / 1e6 / sum(rates))
    return st.median(per) + encodes() / 2

# warm the page cache and each tool once on a few files
for s in sets:
    for path in files[s]:
        with open(path, 'rb') as f:
            while f.read(1 << 20):
                pass
results = {s: {k: [] for k in ('ours', 'gm', 'vips', 'limit')} for s in sets}
peaks = {s: [] for s in sets}
for r in range(1, rounds + 1):
    for s in sets:
        log(f'round {r}/{rounds}: {s} ({len(files[s])} files)')
        n = len(files[s])
        t, peak = ours(s)
        results[s]['ours'].append(t / n)
        peaks[s].append(peak)
        results[s]['gm'].append(gm(s) / n)
        results[s]['vips'].append(vips(s) / n)
        results[s]['limit'].append(limit(s))

print(f'{"set":6} {"what":26} {"img/s":>8} {"x limit":>8} {"x gm":>6}   goal')
for s in sets:
    R = results[s]
    for what, label in (('limit', 'libjpeg-turbo in-process'), ('ours', 'pelorin-cli add'),
                        ('gm', 'gm batch x2'), ('vips', 'vipsthumbnail x2 batches')):
        ips = 1 / st.median(R[what])
        x_lim = st.median(l / o for l, o in zip(R['limit'], R[what]))
        x_gm = st.median(g / o for g, o in zip(R['gm'], R[what]))
        goal = '>= 0.8 of the limit' if what == 'ours' else ''
        print(f'{s:6} {label:26} {ips:8.1f} {x_lim:8.2f} {x_gm:6.2f}   {goal}')
    print(f'{s:6} {"peak resident memory":26} {max(peaks[s]) / 1024:7.0f} MB' +
          ('                  <= 400 MB' if s == 'large' else ''))
print(f'({rounds} rounds; "x limit" and "x gm" are per-round ratios of time per picture, median; above 1 is faster)')
EOF
