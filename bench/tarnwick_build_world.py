#!/usr/bin/env python3
"""Whole-process cost of Tarnwick's Build World on large maps.

Writes square maps of {500, 1000, 1500} cells a side (one vegetation type,
capacity 20, one source in the middle) and runs `Tarnwick --script` on
Open Settings and Build World (with --run, RUN too) under /usr/bin/time -v.
Prints, per side, the least wall time and the largest peak memory of the
repeats, and the peak per cell. With --before OLD_BINARY an older build runs
in the same loop, alternating with the new one, and the figures of the new
one are given as ratios to it: the yardstick measured in the same run.

    bench/tarnwick_build_world.py build/release-check/landscape/Tarnwick
    bench/tarnwick_build_world.py NEW --before OLD --sides 500 1000 --run
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def write_world(folder, side, end_time):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "map.asc"), "w") as out:
        out.write(f"ncols {side}\nnrows {side}\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999\n")
        row = " ".join(["5"] * side) + "\n"
        for _ in range(side):
            out.write(row)
    files = {
        "k.txt": "5 20 open\n",
        "k_list.txt": "1\n0 k.txt\n",
        "f.txt": "5 0.5 open\n",
        "f_list.txt": "1\n0 f.txt\n",
        "sources.txt": f"1\nC 20 {side // 2}.5 {side // 2}.5 0 0 0 0 0 0\n",
        "p.col": "1\nA 0 0.5 0.5 0\n",
        "world.txt": (
            "DoublePopulationMode = 0\nGammaShapeParamAllCells = 2\nGammaScaleParamAllCells = 4\n"
            "Veg2KFile = k_list.txt\nVeg2FFile = f_list.txt\nFrictionChoice = 0\n"
            "ChosenDemographicModel = 1\nGrowthRate = 0.5\nGenerationTime = 25\nRealBPTime = 0\n"
            "MaxNumGenerations = 1000000\nAncestralSize = 0\nPresVegetationFile = map.asc\n"
            f"PopDensityFile = sources.txt\nMigrationRate = 0.2\nEndTime = {end_time}\nTauValue = 0\n"
            "ArrivalCellFile = p.col\n"
        ),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as out:
            out.write(text)


def run_once(binary, folder, script):
    result = subprocess.run(
        ["/usr/bin/time", "-v", binary, "--script", script],
        cwd=folder,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        text=True,
    )
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", result.stderr)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    if not wall or not peak:
        sys.exit(f"{binary} in {folder}: no figures\n{result.stderr}")
    hours = int(wall.group(1) or 0)
    seconds = hours * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))
    return seconds, int(peak.group(1)) * 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--before", help="an older Tarnwick, timed in the same loop")
    parser.add_argument("--sides", type=int, nargs="+", default=[500, 1000, 1500])
    parser.add_argument("--end-time", type=int, default=40)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--run", action="store_true", help="RUN after Build World")
    args = parser.parse_args()
    binaries = [("new", os.path.abspath(args.binary))]
    if args.before:
        binaries.append(("before", os.path.abspath(args.before)))
    root = tempfile.mkdtemp(prefix="tarnwick_build_world_")
    try:
        steps = ["dialog BrowseProjectDialog world.txt", "click FrictionForm.OpenSettingsBitBtn",
                 "click FrictionForm.LoadData"]
        if args.run:
            steps.append("click FrictionForm.RunSimul")
        print(f"EndTime {args.end_time}, {'Build World and RUN' if args.run else 'Build World'}")
        for side in args.sides:
            folder = os.path.join(root, str(side))
            write_world(folder, side, args.end_time)
            with open(os.path.join(folder, "script.txt"), "w") as out:
                out.write("\n".join(steps) + "\n")
            best = {name: (float("inf"), 0) for name, _ in binaries}
            for _ in range(args.repeats):
                for name, binary in binaries:
                    seconds, peak = run_once(binary, folder, "script.txt")
                    best[name] = (min(best[name][0], seconds), max(best[name][1], peak))
            cells = side * side
            line = f"{side:5d} a side:"
            for name, _ in binaries:
                seconds, peak = best[name]
                line += f"  {name} {seconds:7.2f} s {peak / 2**20:8.0f} MB ({peak / cells:5.0f} B a cell)"
            if args.before:
                (s_new, p_new), (s_old, p_old) = best["new"], best["before"]
                line += f"  new/before: time {s_new / s_old:.2f}, peak {p_new / p_old:.2f}"
            print(line, flush=True)
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
