#!/usr/bin/env python3
"""Compares the web build's run of the sample demo with the native one.

    compare_runs.py WEB_REPORT NATIVE_FOLDER FRAMES CAPTURES
    compare_runs.py --expect-fatal WEB_REPORT
    compare_runs.py --frame-rate-line WEB_REPORT WEB_PLAIN_REPORT NATIVE_FOLDER NATIVE_PLAIN_FOLDER FRAME

WEB_REPORT holds what the page sent (summary.json and frame-K-WxH.rgba);
NATIVE_FOLDER the native recording's frames (frame-NNNNNN.png) and its log
(log.txt: "frame level position" per frame).

The frames are compared by their mean absolute difference per colour
channel. The two builds draw with different software rasterisers (Mesa's
llvmpipe natively, SwiftShader in Chromium): edges, texture filtering and
blending round differently, so pixels along edges differ while the picture is
the same. MEAN_DIFFERENCE_LIMIT allows that and still fails a wrong picture
(a missing object, texture or effect moves the mean by several levels).

The frame-rate line is found in each build as the pixels that change when
the line is on (the same frame of a run with it and one without); the boxes
around them must lie within LINE_POSITION_LIMIT pixels of each other. Both
builds draw the same text at (0, 0) in a 14-pixel monospace font found by
fontconfig, natively rasterised by FreeType and on the web by the browser's
canvas: hinting and the rounding of the baseline differ by a pixel, while a
line that is missing, elsewhere, of another size or cut short is off by far
more."""
import json
import os
import subprocess
import sys

MEAN_DIFFERENCE_LIMIT = 4.0   # of 255, per channel, over the frame
BLANK_DEVIATION = 2.0         # a frame whose brightness varies less is blank
CHANGE_LIMIT = 0.5            # two frames closer than this are the same
SILENCE_LEVEL = 50.0          # root mean square of 16-bit samples
TEXT_CHANGE = 48              # of 255: a pixel whose channel moves more belongs to the line
LINE_POSITION_LIMIT = 2       # pixels, each edge of the line's box


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def summary_of(report):
    path = os.path.join(report, "summary.json")
    if not os.path.exists(path):
        fail("the page sent no summary")
    with open(path) as source:
        return json.load(source)


def web_frame(report, frame):
    for name in os.listdir(report):
        if name.startswith("frame-%d-" % frame) and name.endswith(".rgba"):
            size = name[len("frame-%d-" % frame):-len(".rgba")]
            width, height = (int(v) for v in size.split("x"))
            with open(os.path.join(report, name), "rb") as source:
                return width, height, source.read()
    fail("the page sent no frame %d" % frame)


def native_frame(folder, frame):
    path = os.path.join(folder, "frame-%06d.png" % frame)
    if not os.path.exists(path):
        fail("the native run made no frame %d" % frame)
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", "-"],
                          check=True, capture_output=True).stdout


def mean_difference(a, b):
    total = 0
    count = 0
    for i in range(0, len(a), 4):
        total += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2])
        count += 3
    return total / count


def brightness_deviation(rgba):
    values = [rgba[i] + rgba[i + 1] + rgba[i + 2] for i in range(0, len(rgba), 16)]
    mean = sum(values) / len(values)
    return (sum((v - mean) ** 2 for v in values) / len(values)) ** 0.5 / 3


def native_log(folder):
    rows = []
    with open(os.path.join(folder, "log.txt")) as source:
        for line in source:
            frame, level, position = line.split()
            rows.append((int(frame), float(level), int(position)))
    return rows


def order_and_row(position):
    return "none" if position == 0xFFFFFFFF else "order %d row %d" % (position & 0xFFFF, position >> 16)


def compare(report, native, frames, captures):
    summary = summary_of(report)
    if summary.get("exitStatus") != 0:
        fail("the page ended with %r (box: %r)" % (summary.get("exitStatus"), summary.get("box")))
    if summary.get("frames") != frames:
        fail("the page played %r frames, not %d" % (summary.get("frames"), frames))

    log = native_log(native)
    if len(log) < frames:
        fail("the native log has %d frames" % len(log))
    for frame, (_, _, position) in enumerate(log[:frames]):
        if summary["positions"][frame] != position:
            fail("frame %d: the music is at %s on the web, %s natively" %
                 (frame, order_and_row(summary["positions"][frame]), order_and_row(position)))
    loudest_web = max(summary["levels"])
    loudest_native = max(level for _, level, _ in log[:frames])
    if loudest_web < SILENCE_LEVEL:
        fail("the music is silent on the web (loudest frame %.0f)" % loudest_web)
    print("music: same order and row at all %d frames; loudest frame %.0f on the web, %.0f natively"
          % (frames, loudest_web, loudest_native))

    previous = None
    for frame in captures:
        width, height, web = web_frame(report, frame)
        native_pixels = native_frame(native, frame)
        if len(native_pixels) != len(web):
            fail("frame %d: %dx%d on the web, another size natively" % (frame, width, height))
        deviation = brightness_deviation(web)
        if deviation < BLANK_DEVIATION:
            fail("frame %d is blank on the web (deviation %.2f)" % (frame, deviation))
        if previous is not None and mean_difference(previous, web) < CHANGE_LIMIT:
            fail("frame %d is the same as the frame before it" % frame)
        previous = web
        difference = mean_difference(web, native_pixels)
        print("frame %d: %dx%d, mean difference to native %.2f of 255" % (frame, width, height, difference))
        if difference > MEAN_DIFFERENCE_LIMIT:
            fail("frame %d differs from the native frame by %.2f on average" % (frame, difference))


def changed_box(with_line, without, width):
    """The box (left, top, right, bottom) of the pixels that differ, or None."""
    left, top, right, bottom = width, None, -1, -1
    for i in range(0, len(with_line), 4):
        if max(abs(with_line[i + c] - without[i + c]) for c in range(3)) > TEXT_CHANGE:
            x, y = (i // 4) % width, (i // 4) // width
            left, right, bottom = min(left, x), max(right, x), y
            top = y if top is None else top
    return None if right < 0 else (left, top, right, bottom)


def compare_frame_rate_line(report, plain_report, native, native_plain, frame):
    summary = summary_of(report)
    if summary.get("exitStatus") != 0:
        fail("the page ended with %r (box: %r)" % (summary.get("exitStatus"), summary.get("box")))
    width, height, web = web_frame(report, frame)
    plain_size = web_frame(plain_report, frame)
    if plain_size[:2] != (width, height):
        fail("frame %d: %dx%d with the line, %dx%d without" % (frame, width, height, *plain_size[:2]))
    web_box = changed_box(web, plain_size[2], width)
    native_box = changed_box(native_frame(native, frame), native_frame(native_plain, frame), width)
    print("frame %d: the frame-rate line covers %s on the web, %s natively (left, top, right, bottom)"
          % (frame, web_box, native_box))
    if web_box is None or native_box is None:
        fail("frame %d: no frame-rate line %s" % (frame, "on the web" if web_box is None else "natively"))
    if any(abs(a - b) > LINE_POSITION_LIMIT for a, b in zip(web_box, native_box)):
        fail("frame %d: the frame-rate line is not where the native one is" % frame)


def expect_fatal(report):
    summary = summary_of(report)
    box = summary.get("box")
    if summary.get("exitStatus") != 1 or not box or not box.get("isError") or not box.get("text"):
        fail("a start without the archive showed %r and ended with %r" % (box, summary.get("exitStatus")))
    print("fatal error shown over the page: %s: %s" % (box["caption"], box["text"]))


def main():
    if sys.argv[1] == "--expect-fatal":
        expect_fatal(sys.argv[2])
        return
    if sys.argv[1] == "--frame-rate-line":
        compare_frame_rate_line(*sys.argv[2:6], int(sys.argv[6]))
        return
    report, native, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
    captures = [int(v) for v in sys.argv[4].split(",") if v]
    compare(report, native, frames, captures)


if __name__ == "__main__":
    main()
