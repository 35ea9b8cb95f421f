#!/usr/bin/python3
"""Times a general-purpose CSV reader (pandas' read_csv) on the table that
kestrune_estimation_bench writes, as the yardstick of the estimation's speed.

Needs Debian's python3-pandas: scripts/install-deps.sh --bench.
Usage: /usr/bin/python3 kestrune_estimation_pandas.py [table]   (default: the bench's table in
$KESTRUNE_BENCH_DIR or the temporary folder)."""
import os
import sys
import tempfile
import time

import pandas

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.environ.get("KESTRUNE_BENCH_DIR", tempfile.gettempdir()), "kestrune_bench_table.txt")
size = os.path.getsize(path)
best = None
for _ in range(3):
    start = time.perf_counter()
    frame = pandas.read_csv(path, sep="\t")
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"pandas.read_csv: {frame.shape[0]} rows x {frame.shape[1]} columns, "
      f"best of 3: {best * 1000:.0f} ms ({size / best / 1e6:.0f} MB/s)")
