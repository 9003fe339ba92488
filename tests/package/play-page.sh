#!/bin/sh
# play-page.sh FOLDER FRAMES [ARGS]
#
# Plays the page in FOLDER (written by veltra_add_web_page) in headless
# Chromium on the recording's clock, with the host's command line ARGS
# (the address's args=), and checks from the page's report that it played:
# FRAMES frames arrived, the host ended with status 0 and showed no message
# box, and its first and last frames are neither blank nor the same picture.
# Everything is bounded: the page has 180 s to report.
set -eu
folder=$1 frames=$2 args=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
browser=""
server=""
stop() { # pid: ends the process and waits for it
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    [ -z "$browser" ] || stop "$browser"
    [ -z "$server" ] || stop "$server"
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/report" "$work/profile"
python3 "$here/../web/report_server.py" "$folder" "$work/report" "$work/port" 180 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the report server did not start"

last=$((frames - 1))
query="record=1&report=1&capture=0,$last&args=$(printf '%s' "$args" | sed 's/ /+/g')"
timeout 200 chromium --headless --no-sandbox --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-quic --mute-audio \
    --use-angle=swiftshader --enable-unsafe-swiftshader --autoplay-policy=no-user-gesture-required \
    --user-data-dir="$work/profile" "http://127.0.0.1:$(cat "$work/port")/index.html?$query" \
    >"$work/browser.log" 2>&1 &
browser=$!
status=0
wait "$server" || status=$?
server=""
stop "$browser"
browser=""
[ "$status" = 0 ] || { tail -20 "$work/browser.log"; fail "the page sent no report within 180 s"; }

python3 - "$work/report" "$frames" <<'EOF'
import json, os, sys

report, frames = sys.argv[1], int(sys.argv[2])
with open(os.path.join(report, "summary.json")) as source:
    summary = json.load(source)
problems = []
if summary["box"]:
    problems.append("the page showed a message box: %s" % summary["box"])
if summary["exitStatus"] != 0:
    problems.append("the host ended with %s, not 0" % summary["exitStatus"])
if summary["frames"] != frames:
    problems.append("%d frames arrived, not %d" % (summary["frames"], frames))

def picture(frame):
    names = [n for n in os.listdir(report) if n.startswith("frame-%d-" % frame) and n.endswith(".rgba")]
    if not names:
        problems.append("the page sent no frame %d" % frame)
        return None
    with open(os.path.join(report, names[0]), "rb") as source:
        return source.read()

def deviation(rgba):
    values = [rgba[i] + rgba[i + 1] + rgba[i + 2] for i in range(0, len(rgba), 16)]
    mean = sum(values) / len(values)
    return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5 / 3

first, last = picture(0), picture(frames - 1)
for frame, rgba in ((0, first), (frames - 1, last)):
    if rgba is not None and deviation(rgba) < 2.0:
        problems.append("frame %d is blank" % frame)
if first is not None and last is not None and first == last:
    problems.append("the first and the last frame are the same picture")
if problems:
    sys.exit("FAIL: " + "; ".join(problems))
print("the page played %d frames and ended normally" % frames)
EOF
