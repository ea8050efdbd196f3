#!/usr/bin/env python3
"""Prints which folders of recompiled/ include which (through a header of the folder, or its
generated record header recompiled/<folder>_records.hpp, which includes the tables whose records its
fields are) and the folders that include each other, directly or around a circle. Exits 1 when
there are any. Usage: tools/game_folders.py [--why] [recompiled dir]"""

import collections
import os
import re
import sys


def folders_of(root):
    found = set()
    for d, _, files in os.walk(root):
        rel = os.path.relpath(d, root).replace(os.sep, "/")
        if rel != "." and any(f.endswith((".cpp", ".hpp")) for f in files):
            found.add(rel)
    return found


def edges_of(root, folders):
    edges = collections.defaultdict(lambda: collections.defaultdict(list))

    def folder_of(include):
        m = re.match(r"recompiled/(.+)_records\.hpp$", include)
        if m:
            return m.group(1) if m.group(1) in folders else None
        d = os.path.dirname(include)
        return d if d in folders else None

    owner, fields = {}, []
    for d, _, files in os.walk(root):
        rel = os.path.relpath(d, root).replace(os.sep, "/")
        for f in files:
            path = os.path.join(d, f)
            if f.endswith((".cpp", ".hpp")):
                with open(path, encoding="utf-8") as text:
                    for line in text:
                        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        target = folder_of(m.group(1)) if m else None
                        if target and target != rel:
                            edges[rel][target].append(f"{f} includes {m.group(1)}")
            elif f == "records.tsv":
                with open(path, encoding="utf-8") as text:
                    for line in text:
                        if line.startswith("#") or not line.strip():
                            continue
                        cols = [c.strip() for c in line.rstrip("\n").split("\t")]
                        owner.setdefault(cols[0], rel)
                        fields.append((rel, cols))
    for rel, cols in fields:
        if len(cols) > 3 and cols[3] in owner and owner[cols[3]] != rel:
            edges[rel][owner[cols[3]]].append(f"records.tsv: {cols[0]}.{cols[1]} is a {cols[3]}")
    return edges


def circles(edges, folders):
    index, low, stack, on_stack, groups, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(folders):
        if v not in index:
            visit(v)
    return groups


def main():
    args = [a for a in sys.argv[1:] if a != "--why"]
    why = "--why" in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recompiled")
    folders = folders_of(root)
    edges = edges_of(root, folders)
    for a in sorted(edges):
        print(f"{a} -> {', '.join(sorted(edges[a]))}")
        if why:
            for b in sorted(edges[a]):
                for reason in edges[a][b]:
                    print(f"    {b}: {reason}")
    groups = circles(edges, folders)
    for g in groups:
        print("folders that include each other: " + ", ".join(g))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
