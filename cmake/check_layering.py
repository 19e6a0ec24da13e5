#!/usr/bin/env python3
"""Checks every include of the tree against the layer table (cmake/layers.txt).

Each quoted include is resolved as the compiler would find it: beside the including
file, else under one of the include roots. A header found under two roots is an error
(two layers may not share an include prefix), as is a file in a folder the table does
not name, an include of a folder the table does not allow, and a folder named in the
table that the folder never includes.
"""
import argparse
import os
import re
import sys

INCLUDE_ROOTS = ("core", "measuring", "window", "gui", ".")
CHECKED_TOPS = ("core", "measuring", "window", "gui", "drivers", "store", "signing", "tools")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read_table(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, deps = line.partition(":")
            if not sep:
                raise SystemExit(f"{path}:{number}: expected 'folder: folders'")
            folder = folder.strip()
            for dep in deps.split():
                if dep not in table:
                    raise SystemExit(f"{path}:{number}: {folder} names {dep} before its own line")
            table[folder] = deps.split()
    return table


def closure(table, folder):
    allowed, todo = {folder}, [folder]
    while todo:
        for dep in table[todo.pop()]:
            if dep not in allowed:
                allowed.add(dep)
                todo.append(dep)
    return allowed


def layer_of(table, path):
    """The table folder holding path: the longest one that is a prefix of it."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--table", required=True, help="the layer table")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table = read_table(args.table)
    problems, used = [], {folder: set() for folder in table}

    for top in CHECKED_TOPS:
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.relpath(os.path.join(directory, name), root)
                me = layer_of(table, os.path.dirname(file))
                if me is None:
                    problems.append(f"{file}: its folder is not in the layer table")
                    continue
                allowed = closure(table, me)
                with open(os.path.join(root, file), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for include in INCLUDE.findall(text):
                    found = set()
                    beside = os.path.normpath(os.path.join(os.path.dirname(file), include))
                    if os.path.isfile(os.path.join(root, beside)):
                        found.add(beside)
                    under = {os.path.normpath(os.path.join(r, include)) for r in INCLUDE_ROOTS
                             if os.path.isfile(os.path.join(root, r, include))}
                    if len(under) > 1:
                        problems.append(f"{file}: \"{include}\" is found under more than one include root: "
                                        + ", ".join(sorted(under)))
                        continue
                    found |= under
                    if not found:
                        continue  # a generated or system header
                    target = layer_of(table, os.path.dirname(sorted(found)[0]))
                    if target is None or target == me:
                        continue
                    if target not in allowed:
                        problems.append(f"{file}: {me} may not include {target} (\"{include}\")")
                    elif target in table[me]:
                        used[me].add(target)

    for folder, deps in table.items():
        for dep in deps:
            if dep not in used[folder]:
                problems.append(f"{folder}: names {dep} in the layer table but includes none of its headers")
    if problems:
        print("Layering broken:\n" + "\n".join(problems))
        return 1
    print("The layering holds.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
