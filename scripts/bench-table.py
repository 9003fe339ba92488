#!/usr/bin/env python3
"""Prints the benchmark table of docs/performance.md from Google Benchmark's
JSON output: every benchmark, its anchor measured in the same run, the ratio,
the allocations and the command that runs it again.

    python3 scripts/bench-table.py build/default/bench/results.json
"""
import json
import re
import sys

# Benchmarks timed against another benchmark of the same run.
ANCHORS = {
    r"^JpegThroughRecord$": "JpegTurboJpegDirect",
    r"^BM_CachedOpenCompressed400K$": "BM_ZlibUncompress400K",
    r"^LoadLargeScene/": "ReadLargeSceneFilesAlone",
    r"^BM_DiskGetsLines/mode:[12]$": "BM_DiskGetsLines/mode:0",
    r"^FrameWithFrameRateLine$": "EmptyFrame",
    r"^SceneIntoTextureWithBlur$": "SceneRenderFrame",
}

# Benchmarks that draw a frame both ways themselves: their anchor is the
# direct OpenGL frame in their own counters.
SELF_ANCHORED = re.compile(r"AgainstDirectGL|^RenderFrameScaling/")

# Allocation counters, most telling first.
ALLOCATION_COUNTERS = [
    ("own_allocs_per_iter", "own {}"),
    ("own_allocs_per_frame", "own {}"),
    ("allocs_per_iter", "{}"),
    ("allocs_per_load", "{} per load"),
]
DRIVER_COUNTERS = ["driver_allocs_per_iter", "driver_allocs_per_frame"]


def clean_name(name):
    return re.sub(r"/(min_time:[0-9.]+|iterations:[0-9]+|real_time)", "", name)


def with_unit(value, unit):
    if value >= 100:
        return f"{value:.0f} {unit}"
    if value >= 10:
        return f"{value:.1f} {unit}"
    return f"{value:.3g} {unit}"


def number(value):
    return f"{value:.0f}" if abs(value - round(value)) < 0.05 else f"{value:.1f}"


def allocations(run):
    parts = []
    for key, form in ALLOCATION_COUNTERS:
        if key in run and run[key] >= 0:
            parts.append(form.format(number(run[key])))
            break
    for key in DRIVER_COUNTERS:
        if key in run and run[key] > 0:
            parts.append(f"driver {number(run[key])}")
            break
    return ", ".join(parts) if parts else "not counted"


def frame_allocations(name, run):
    # The frame comparisons time; BM_RenderFrameHeapAllocations counts.
    counted = allocations(run)
    if counted == "not counted" and name.startswith("RenderFrame"):
        return "see BM_RenderFrameHeapAllocations"
    return counted


def main(path):
    with open(path) as file:
        runs = [r for r in json.load(file)["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    by_name = {clean_name(r["name"]): r for r in runs}
    print("| benchmark | time | anchor | anchor time | ratio | allocations per iteration | command |")
    print("|---|---|---|---|---|---|---|")
    for run in runs:
        name = clean_name(run["name"])
        unit = run["time_unit"]
        time = run["real_time"]
        anchor, anchor_time, ratio = "—", "—", "—"
        if SELF_ANCHORED.search(name) and "direct_ms" in run:
            anchor = "direct OpenGL, same frame"
            time = run["layer_ms"]
            unit = "ms"
            anchor_time = with_unit(run["direct_ms"], "ms")
            ratio = f"{run['ratio']:.2f} (processor {run['cpu_ratio']:.2f})"
        else:
            for pattern, anchor_name in ANCHORS.items():
                if re.search(pattern, name) and anchor_name in by_name:
                    other = by_name[anchor_name]
                    anchor = anchor_name
                    anchor_time = with_unit(other["real_time"], other["time_unit"])
                    if other["time_unit"] == unit and other["real_time"] > 0:
                        ratio = f"{time / other['real_time']:.2f}"
                    break
        command = f"`veltra_bench --benchmark_filter='^{re.escape(name)}$'`".replace("\\", "")
        print(f"| {name} | {with_unit(time, unit)} | {anchor} | {anchor_time} | {ratio} | "
              f"{frame_allocations(name, run)} | {command} |")


if __name__ == "__main__":
    main(sys.argv[1])
