#!/usr/bin/env python3
"""Prints the shell commands with which docs/first-demo.md writes its
Blender export: a textured cube turning once in two seconds, a camera and a
point light, as Blender's glTF exporter writes them with the format "glTF
Separate" (cube.gltf, its buffer cube.bin and the image glow.png).

The guide holds this script's output as it stands; run it again after a
change and paste what it prints into the guide's block.
"""
import base64
import json
import math
import re
import struct
import textwrap
import zlib

FLOAT, UNSIGNED_SHORT = 5126, 5123
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963

# Each face: its outward normal and its corners counter-clockwise seen from
# outside, as glTF wants front faces.
FACES = [
    ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
    ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)]),
    ((1, 0, 0), [(1, -1, 1), (1, -1, -1), (1, 1, -1), (1, 1, 1)]),
    ((-1, 0, 0), [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)]),
    ((0, 1, 0), [(-1, 1, 1), (1, 1, 1), (1, 1, -1), (-1, 1, -1)]),
    ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)]),
]


def front_projection(corner):
    """The image projected from the front onto every face, as Blender's
    "Project from View" does in the front view; glTF's v runs down the
    image."""
    x, y, _ = corner
    return ((x + 1) / 2, (1 - y) / 2)


SPIN_SECONDS = [0.0, 0.5, 1.0, 1.5, 2.0]  # a quarter turn between keys


def png(width, height, pixel):
    """An 8-bit RGB PNG; pixel(x, y) gives (r, g, b)."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def checker(x, y):
    return (255, 200, 120) if (x // 4 + y // 4) % 2 == 0 else (200, 60, 30)


def y_rotation(seconds):
    half = math.radians(180 * seconds) / 2  # 180 degrees a second
    return [0.0, math.sin(half), 0.0, math.cos(half)]


def x_rotation(degrees):
    half = math.radians(degrees) / 2
    return [round(math.sin(half), 4), 0.0, 0.0, round(math.cos(half), 4)]


class Buffer:
    """cube.bin and the views and accessors into it, one view per accessor
    as Blender writes them."""

    def __init__(self):
        self.data = b""
        self.views = []
        self.accessors = []

    def add(self, values, kind, component, target=None, bounds=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[kind]
        flat = [v for item in values for v in (item if width > 1 else [item])]
        data = struct.pack("<%d%s" % (len(flat), "f" if component == FLOAT else "H"), *flat)
        view = {"buffer": 0, "byteLength": len(data), "byteOffset": len(self.data)}
        if target:
            view["target"] = target
        self.views.append(view)
        self.data += data + b"\0" * (-len(data) % 4)
        accessor = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(values), "type": kind}
        if bounds:
            columns = [[item[i] for item in values] if width > 1 else values for i in range(width)]
            accessor["max"] = [max(c) for c in columns] if width > 1 else [max(values)]
            accessor["min"] = [min(c) for c in columns] if width > 1 else [min(values)]
        self.accessors.append(accessor)
        return len(self.accessors) - 1


def gltf_document():
    buffer = Buffer()
    positions = [corner for _, corners in FACES for corner in corners]
    normals = [normal for normal, corners in FACES for _ in corners]
    uvs = [front_projection(corner) for corner in positions]
    indices = [4 * f + i for f in range(len(FACES)) for i in (0, 1, 2, 0, 2, 3)]
    attributes = {
        "POSITION": buffer.add(positions, "VEC3", FLOAT, ARRAY_BUFFER, bounds=True),
        "NORMAL": buffer.add(normals, "VEC3", FLOAT, ARRAY_BUFFER),
        "TEXCOORD_0": buffer.add(uvs, "VEC2", FLOAT, ARRAY_BUFFER),
    }
    triangles = buffer.add(indices, "SCALAR", UNSIGNED_SHORT, ELEMENT_ARRAY_BUFFER)
    times = buffer.add(SPIN_SECONDS, "SCALAR", FLOAT, bounds=True)
    turns = buffer.add([y_rotation(t) for t in SPIN_SECONDS], "VEC4", FLOAT)
    camera_pitch = -math.degrees(math.atan2(3, 8))  # from (0, 3, 8) down at the cube
    return buffer.data, {
        "asset": {"generator": "Khronos glTF Blender I/O v3.6.27", "version": "2.0"},
        "extensionsUsed": ["KHR_lights_punctual"],
        "extensions": {"KHR_lights_punctual": {"lights": [
            {"color": [1, 0.9, 0.8], "intensity": 1, "type": "point", "name": "Lamp"}]}},
        "scene": 0,
        "scenes": [{"name": "Scene", "nodes": [0, 1, 2]}],
        "nodes": [
            {"mesh": 0, "name": "Cube"},
            {"camera": 0, "name": "Camera", "rotation": x_rotation(camera_pitch), "translation": [0, 3, 8]},
            {"extensions": {"KHR_lights_punctual": {"light": 0}}, "name": "Lamp", "translation": [-4, 5, 10]},
        ],
        "cameras": [{"name": "Camera", "type": "perspective",
                     "perspective": {"aspectRatio": 1.3333, "yfov": 0.6, "zfar": 100, "znear": 0.1}}],
        "animations": [{"name": "Spin",
                        "channels": [{"sampler": 0, "target": {"node": 0, "path": "rotation"}}],
                        "samplers": [{"input": times, "interpolation": "LINEAR", "output": turns}]}],
        "materials": [{"name": "Glow", "pbrMetallicRoughness": {
            "baseColorTexture": {"index": 0}, "metallicFactor": 0, "roughnessFactor": 0.5}}],
        "meshes": [{"name": "Cube", "primitives": [
            {"attributes": attributes, "indices": triangles, "material": 0}]}],
        "textures": [{"sampler": 0, "source": 0}],
        "samplers": [{"magFilter": 9729, "minFilter": 9987}],
        "images": [{"mimeType": "image/png", "name": "glow", "uri": "glow.png"}],
        "accessors": buffer.accessors,
        "bufferViews": buffer.views,
        "buffers": [{"byteLength": len(buffer.data), "uri": "cube.bin"}],
    }


def compact_json(value, indent=""):
    """JSON with every list or object that fits in a line of 100 characters
    on one line, so that the guide stays short."""
    line = json.dumps(value, separators=(", ", ": "))
    if len(indent) + len(line) <= 100 or not isinstance(value, (list, dict)):
        return line
    inner = indent + "  "
    if isinstance(value, list):
        items = [inner + compact_json(item, inner) for item in value]
        return "[\n" + ",\n".join(items) + "\n" + indent + "]"
    items = [inner + json.dumps(key) + ": " + compact_json(item, inner) for key, item in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + indent + "}"


def base64_lines(data):
    return "\n".join(textwrap.wrap(base64.b64encode(data).decode(), 76))


def main():
    data, document = gltf_document()
    print("cat > blender/cube.gltf <<'EOF'\n%s\nEOF" % compact_json(document))
    print("base64 -d > blender/cube.bin <<'EOF'\n%s\nEOF" % base64_lines(data))
    print("base64 -d > blender/glow.png <<'EOF'\n%s\nEOF" % base64_lines(png(16, 16, checker)))


if __name__ == "__main__":
    main()
