#!/usr/bin/env python3
"""The layering check fails on a tree that breaks its table, naming each break, and
passes on the same tree once the breaks are mended."""
import os
import shutil
import subprocess
import sys
import tempfile

checker, here = sys.argv[1], os.path.dirname(os.path.abspath(__file__))
fixture = os.path.join(here, "fixture")


def run(root):
    return subprocess.run([sys.executable, checker, "--root", root, "--table", os.path.join(root, "layers.txt")],
                          capture_output=True, text=True)


broken = run(fixture)
assert broken.returncode == 1, broken
for expected in ('core/low/low.h: core/low may not include core/high ("high/high.h")',
                 "core/high: names core/low in the layer table but includes none of its headers"):
    assert expected in broken.stdout, f"missing {expected!r} in:\n{broken.stdout}"

with tempfile.TemporaryDirectory() as work:
    tree = os.path.join(work, "tree")
    shutil.copytree(fixture, tree)
    with open(os.path.join(tree, "core/low/low.h"), "w") as f:
        f.write("#pragma once\ninline int Low() { return 0; }\n")
    with open(os.path.join(tree, "core/high/high.h"), "w") as f:
        f.write('#pragma once\n#include "low/low.h"\n')
    mended = run(tree)
    assert mended.returncode == 0, mended.stdout
print("ok")
