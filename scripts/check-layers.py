#!/usr/bin/env python3
"""Checks the engine's layers from its #include lines.

Each engine folder has a layer; a file may include files of its own folder
and of folders in lower layers only, so folders of one layer never include
each other. The includes between files must form no cycle either. The
layers are drawn in docs/architecture.md; change both together.

Usage: check-layers.py [SOURCE_DIR]   (exit status 1 on a violation)
"""
import os
import re
import sys

LAYERS = [
    ["base"],                      # fatal errors and the end of the process
    ["platform"],                  # our stand-ins for the Windows, DirectX and sound APIs
    ["math", "vdisk"],             # transform arithmetic; the file access layer
    ["display", "scene", "music"], # device chain; scene model and its update; music players
    ["texture"],                   # textures and materials
    ["render"],                    # drawing a scene, lights, screen effects
    ["sprite"],                    # 2-D sprites over the frame
    ["interface"],                 # the exported facade
    ["sync"],                      # the sync library hosts link beside the engine (libVeltraSync)
]
LAYER_OF = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def engine_files(root):
    for folder in LAYER_OF:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp", ".c")):
                    yield os.path.relpath(os.path.join(directory, name), root)


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        text = source.read()
    return [target for target in INCLUDE.findall(text) if target.split("/")[0] in LAYER_OF]


def layer_violations(graph):
    for path, targets in sorted(graph.items()):
        own = path.split("/")[0]
        for target in targets:
            other = target.split("/")[0]
            if other != own and LAYER_OF[other] >= LAYER_OF[own]:
                relation = "the same layer as" if LAYER_OF[other] == LAYER_OF[own] else "a layer above"
                yield f"{path} includes {target}: {other}/ is {relation} {own}/"


def file_cycles(graph):
    state = {}
    stack = []

    def visit(path):
        state[path] = "open"
        stack.append(path)
        for target in graph.get(path, []):
            if state.get(target) == "open":
                yield " -> ".join(stack[stack.index(target):] + [target])
            elif target not in state:
                yield from visit(target)
        stack.pop()
        state[path] = "done"

    for path in sorted(graph):
        if path not in state:
            yield from visit(path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = {path: includes_of(root, path) for path in engine_files(root)}
    problems = [f"layer: {line}" for line in layer_violations(graph)]
    problems += [f"cycle: {line}" for line in file_cycles(graph)]
    for problem in problems:
        print(problem)
    print(f"{len(graph)} engine files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
