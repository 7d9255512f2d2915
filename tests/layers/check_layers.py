#!/usr/bin/env python3
"""Checks the include rules of the source tree: a file includes only from its own folder's
layer or from lower ones, and no files include each other round a circle.

Usage: check_layers.py SOURCE_DIR. Prints every offending include or circle; exit 1 if any.
The layers, lowest first, are the table below; docs/ARCHITECTURE.md explains them.
"""
import os
import re
import sys

# Lowest first. A folder may include from its own layer and every layer before it.
LAYERS = [
    ["core"],
    ["lzw"],
    ["palette"],
    ["gif"],
    ["formats"],
    ["editing"],
    ["transitions"],
    ["video"],
    ["recording"],
    ["timeline"],
    ["composer"],
    ["export"],
    ["shell"],
    ["pages"],  # the widgets of each engine: editing/page, video/page, recording/page, ...
    ["app"],
    ["tools"],
]
RANK = {name: i for i, layer in enumerate(LAYERS) for name in layer}
SOURCE_SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    parts = path.split("/")
    if len(parts) > 2 and parts[1] == "page":
        return "pages"
    return parts[0]


def sources(root):
    for top in RANK:
        if top == "pages":
            continue
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for line in f:
            match = INCLUDE.match(line)
            if match:
                yield match.group(1)


def resolve(root, path, name):
    """The tree-relative path an include names, or None for a file outside the tree."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    if os.path.exists(os.path.join(root, name)):
        return os.path.normpath(name)
    return None


def find_circles(graph):
    circles, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == "open":
                circles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in state:
            visit(node)
    return circles


def main():
    root = sys.argv[1]
    problems, graph = [], {}
    for path in sorted(sources(root)):
        graph[path] = []
        for name in includes(root, path):
            target = resolve(root, path, name)
            if target is None:
                continue
            graph[path].append(target)
            here, there = layer_of(path), layer_of(target)
            if there in RANK and RANK[there] > RANK[here]:
                problems.append(f"{path}: includes {target} from the higher layer {there}/")
    for circle in find_circles(graph):
        problems.append("include circle: " + " -> ".join(circle))
    for line in problems:
        print(line)
    print(f"{len(graph)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
