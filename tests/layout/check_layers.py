#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, from the bottom: the ports (platform/) and their adapters; the portable core (link/,
the browser routines, engine/); the layer both front ends share (frontend/); the front ends
(windows/ with its resources, terminal/, and the browser library's exports). Each row of LAYERS
names a folder and the folders its files may include; a folder's own files may always include
one another. The most specific folder wins, so platform/win32/ is not platform/.

    check_layers.py [ROOT]      checks the tree at ROOT (default: the source tree of this script)
"""
import pathlib
import re
import sys

PORTS = "platform/"
WIN32 = "platform/win32/"
POSIX = "platform/posix/"
CORE = ("link/", "browser/", "engine/")

# folder -> the other folders its files may include
LAYERS = {
    PORTS: (),
    WIN32: (PORTS,),
    POSIX: (PORTS,),
    "link/": (PORTS,),
    "browser/": (PORTS,),
    "engine/": (PORTS, "link/", "browser/"),
    "frontend/": (PORTS,) + CORE,
    "windows/": (PORTS, WIN32, "frontend/", "resources/") + CORE,
    "resources/": ("frontend/",),
    "terminal/": (PORTS, POSIX, "frontend/") + CORE,
    "browser/win32/": (PORTS, WIN32, "browser/", "sdk/"),
    "sdk/": (),
    # The simulator stands beside the layers; it takes only portable pieces of the ports (the digest).
    "sim/": (PORTS,),
}

SOURCE_SUFFIXES = {".h", ".cpp", ".rc", ".rci"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The most specific folder of LAYERS that holds path, or None."""
    matches = [folder for folder in LAYERS if path.startswith(folder)]
    return max(matches, key=len) if matches else None


def violations(root):
    root = pathlib.Path(root)
    for file in sorted(root.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        path = file.relative_to(root).as_posix()
        own = layer_of(path)
        if own is None:
            continue
        allowed = (own,) + LAYERS[own]
        for included in INCLUDE.findall(file.read_text(encoding="latin-1")):
            target = layer_of(included)
            # Includes without a folder of ours are the file's neighbours or system headers.
            if target is not None and target not in allowed:
                yield f"{path}: includes {included} ({target} is not below {own})"


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = list(violations(root))
    for line in found:
        print(line)
    if found:
        print(f"check_layers: {len(found)} upward include(s)")
        return 1
    print("check_layers: no file includes a layer above its own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
