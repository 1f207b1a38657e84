#!/usr/bin/env bash
# Times the reader side by side with Debian's fbreader under Xvfb, on the same
# books, the two programs alternating, and prints the medians and ratios.
#
#   tools/bench/peer.sh [ROUNDS]      (5 rounds unless told)
#
# Environment: PEER_DISPLAY (the X display to start, :63), PEER_WORK (the
# folder of books, settings and results, /tmp/zelbo-peer), PEER_BUILD (the
# build folder, build; built Release when its reader is missing), PEER_BOOKS
# (the books to run, by their names below; all of them unless told).
#
# Each round runs every book with fresh settings (first pixel, first page,
# page turns, going to the end, to 49% on the big book and its zip, peak
# memory), then again with the settings of that run (re-opening at the saved
# page). Each program has its own settings, cache and runtime folders. Times
# come from tools/bench/peer/watch.c, which reads the screen every 2 ms.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/scripts/common.sh

rounds=${1:-5}
display=${PEER_DISPLAY:-:63}
work=${PEER_WORK:-/tmp/zelbo-peer}
build=${PEER_BUILD:-build}
corpus=${ZELBO_CORPUS_DIR:-../shared/corpus}

needed=()
for package in xvfb fbreader zip python3 libx11-dev libxext-dev libxtst-dev gcc; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || needed+=("$package")
done
if [ ${#needed[@]} -gt 0 ]; then
    zelbo_log "installing: ${needed[*]}"
    zelbo_as_root apt-get update -qq
    zelbo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${needed[@]}" </dev/null
fi
[ -x "$build/bin/zelbo-reader" ] || zelbo_build "$build" Release >/dev/null
reader=$(realpath "$build/bin/zelbo-reader")

mkdir -p "$work/books" "$work/results"
cc -O2 -o "$work/watch" tools/bench/peer/watch.c -lX11 -lXext -lXtst

# The books: War and Peace as it comes, its body 36 times (about 95 MB), the
# same zipped, and two texts of 50 MB (windows-1251) and 89 MB (UTF-8) made of
# corpus texts.
books="$work/books"
python3 - "$corpus" "$books" <<'EOF'
import os, sys, zipfile
corpus, books = sys.argv[1], sys.argv[2]
def made(name, make):
    path = os.path.join(books, name)
    if not os.path.exists(path):
        make(path + ".part")
        os.rename(path + ".part", path)
war = open(os.path.join(corpus, "fb2/tolstoy_voina_i_mir_kniga1.fb2"), "rb").read()
made("war.fb2", lambda p: open(p, "wb").write(war))
def big(p):
    start = war.index(b">", war.index(b"<body")) + 1
    end = war.index(b"</body>")
    open(p, "wb").write(war[:start] + war[start:end] * 36 + war[end:])
made("war36.fb2", big)
def zipped(p):
    with zipfile.ZipFile(p, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(os.path.join(books, "war36.fb2"), "war36.fb2")
made("war36.fb2.zip", zipped)
def repeated(source, target_bytes):
    data = open(os.path.join(corpus, source), "rb").read()
    whole = data * (target_bytes // len(data) + 1)
    return lambda p: open(p, "wb").write(whole[:whole.rindex(b"\n", 0, target_bytes) + 1])
made("idiot50.cp1251.txt", repeated("txt/ru/dostoevsky_idiot.cp1251.crlf.txt", 50 * 10**6))
made("karenina89.utf8.txt", repeated("txt/ru/tolstoy_anna_karenina.utf8.txt", 89 * 10**6))
EOF

started_xvfb=
if ! DISPLAY=$display xdpyinfo >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    started_xvfb=$!
    sleep 1
fi
cleanup() { [ -z "$started_xvfb" ] || kill "$started_xvfb"; }
trap cleanup EXIT
export DISPLAY=$display

# program book fresh|again: one run, "METRIC MS" lines on stdout.
run() {
    local program=$1 book=$2 mode=$3 home="$work/$1"
    if [ "$mode" = fresh ]; then
        rm -rf "$home"
        mkdir -p "$home/config" "$home/cache" "$home/home"
    fi
    rm -rf "$home/run"
    mkdir -m 700 "$home/run"
    local steps=(start)
    if [ "$mode" = fresh ]; then
        steps+=(turns:20:Next key:End:end)
        if [[ $book == war36.fb2* ]]; then
            if [ "$program" = ours ]; then
                steps+=(quiet:Home quiet:4 quiet:9 key:percent:at49)
            else
                # The scroll bar's trough from below the tool bar to the
                # bottom arrow; the middle button jumps there.
                steps+=(quiet:Home click:-7:0.536:at49:2)
            fi
        fi
    fi
    steps+=(memory)
    local command target=$books/$book
    if [ "$program" = ours ]; then
        # The member itself (an archive alone is browsed first).
        [[ $book == *.zip ]] && target="$target\\${book%.zip}"
        command=(env ZELBO_CONFIG_DIR="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
            HOME="$home/home" "$reader" "$target")
    else
        command=(env HOME="$home/home" XDG_RUNTIME_DIR="$home/run" fbreader "$target")
    fi
    # The watcher runs in a session of its own, so that whatever the program
    # leaves behind (a process that outlived the watcher or forked away from
    # it) is ended by that session's id, and nothing else on the machine.
    setsid "$work/watch" "${steps[@]}" -- "${command[@]}" >"$work/run.out" 2>/dev/null &
    local session=$!
    wait "$session" || true
    kill -KILL -- "-$session" 2>/dev/null || true
    sed "s/^first_page/$([ "$mode" = fresh ] && echo first_page || echo reopen)/" "$work/run.out" \
        | { [ "$mode" = fresh ] && cat || grep '^reopen'; }
}

results="$work/results/$(date +%Y%m%d-%H%M%S).txt"
for round in $(seq "$rounds"); do
    for book in ${PEER_BOOKS:-war.fb2 war36.fb2 war36.fb2.zip idiot50.cp1251.txt karenina89.utf8.txt}; do
        # Alternating which program goes first, round by round.
        if [ $((round % 2)) -eq 1 ]; then order="ours peer"; else order="peer ours"; fi
        for program in $order; do
            zelbo_log "round $round: $program $book"
            { run "$program" "$book" fresh || true; run "$program" "$book" again || true; } \
                | sed "s|^|$book $program |" >>"$results"
        done
    done
done
zelbo_log "raw results in $results"

python3 - "$results" <<'EOF'
import statistics, sys
values = {}
for line in open(sys.argv[1]):
    book, program, metric, value = line.split()
    if float(value) >= 0:
        values.setdefault((book, metric), {}).setdefault(program, []).append(float(value))
metrics = ["first_pixel", "first_page", "first_text", "page_turn_median", "page_turn_max", "end", "at49", "reopen", "peak_kb"]
print("| book | step | ours | fbreader | ours/fbreader |")
print("|---|---|---:|---:|---:|")
for book in dict.fromkeys(b for b, _ in values):
    for metric in metrics:
        row = values.get((book, metric))
        if not row or "ours" not in row or "peer" not in row:
            continue
        ours, peer = statistics.median(row["ours"]), statistics.median(row["peer"])
        unit = "MB" if metric == "peak_kb" else "ms"
        scale = 1024 if metric == "peak_kb" else 1
        ratio = f"{ours / peer:.2f}" if peer > 0 else "-"
        name = "peak memory" if metric == "peak_kb" else metric.replace("_", " ")
        print(f"| {book} | {name} ({unit}) | {ours / scale:.1f} | {peer / scale:.1f} | {ratio} |")
EOF
