#!/usr/bin/env python3
"""Measures the program's start-up: process start to the first paint of its window.

Usage: startup_time.py PATH-TO-marvane [runs] [-- ARGUMENT...]   (needs a display, e.g. under
xvfb-run); the arguments after -- go to the program, as --store URL to start it over a given
results store.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

args = sys.argv[1:]
extra = args[args.index("--") + 1:] if "--" in args else []
args = args[:args.index("--")] if "--" in args else args
program = args[0]
runs = int(args[1]) if len(args) > 1 else 10
env = dict(os.environ, MARVANE_STARTUP_PROBE="1")
times = []
for _ in range(runs):
    with tempfile.TemporaryDirectory() as folder:
        start = time.perf_counter()
        p = subprocess.Popen([program] + extra, cwd=folder, env=env, stdout=subprocess.PIPE, text=True)
        line = p.stdout.readline()
        times.append(time.perf_counter() - start)
        p.wait()
        if line.strip() != "first paint":
            sys.exit("the program did not report its first paint")
print("start to first paint over %d runs: median %.3f s, min %.3f s, max %.3f s"
      % (runs, statistics.median(times), min(times), max(times)))
