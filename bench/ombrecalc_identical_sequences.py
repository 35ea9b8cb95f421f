#!/usr/bin/env python3
"""Whole-process cost of finding identical sequences in ombrecalc.

Generates projects of 3 samples x {30, 300, 3000} DNA sequences x 1000 bp
(sequences drawn from a few hundred ancestral ones with a few mutations, so
that many are identical, as in simulated data where every gene copy has its
own id), runs the program on each with InferHaplotypeDefinitionFromDistanceMatrix
on and off (TaskNumber 3) under /usr/bin/time -v, and prints the time and peak
memory of "on" as ratios to "off" measured in the same run, alternating the
two. With --compare OTHER_BINARY it instead checks that both binaries write
byte-identical files and standard output on every generated project (and on
variants with missing data and gaps), with the setting on and off.

    bench/ombrecalc_identical_sequences.py build/release-check/engine/ombrecalc
    bench/ombrecalc_identical_sequences.py NEW --compare OLD
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS = os.path.join(HERE, "..", "tests", "data", "ombrecalc", "omr_run.oms")


def project(samples, n, length, seed, missing=False):
    rng = random.Random(seed)
    ancestors = ["".join(rng.choice("ACGT") for _ in range(length)) for _ in range(max(3, n // 10))]
    out = ["[Profile]", '\tTitle="bench"', "\tNbSamples=%d" % samples, "\tDataType=DNA",
           "\tGenotypicData=0", "\tLocusSeparator=NONE", "\tMissingData='?'", "", "[Data]", "\t[[Samples]]"]
    for s in range(samples):
        out += ['\t\tSampleName="pop%d"' % s, "\t\tSampleSize=%d" % n, "\t\tSampleData={"]
        for i in range(n):
            seq = list(rng.choice(ancestors))
            for _ in range(rng.choice((0, 0, 0, 1, 2))):
                seq[rng.randrange(length)] = rng.choice("ACGT")
            if missing:
                for _ in range(rng.choice((0, 0, 1, 3))):
                    seq[rng.randrange(length)] = rng.choice("?-")
            out.append("\t\t\ts%d_%d 1 %s" % (s, i, "".join(seq)))
        out.append("\t\t}")
    return "\n".join(out) + "\n"


def settings_text(infer, task):
    text = open(SETTINGS).read()
    text = re.sub(r"(?m)^TaskNumber=.*$", "TaskNumber=%d" % task, text)
    # No permutations: the generator's seed comes from the clock.
    text = re.sub(r"(?m)^(NumPermutations\w*|NumPermutPopDiff)=.*$", r"\1=0", text)
    text = re.sub(r"(?m)^(NumIterationsNeutralityTests|NumSimulFuTest)=.*$", r"\1=0", text)
    key = "InferHaplotypeDefinitionFromDistanceMatrix"
    if re.search(r"(?m)^%s=" % key, text):
        text = re.sub(r"(?m)^%s=.*$" % key, "%s=%d" % (key, infer), text)
    else:
        text += "%s=%d\n" % (key, infer)
    return text


def run(binary, folder, projectText, infer, task=3, silent=True, timed=False, batch=False):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    if batch:
        os.makedirs(os.path.join(folder, "batch"))
        open(os.path.join(folder, "glbstreams.txt"), "w").write(
            "batch/\n_GENE_DIVERSITY_\n_MOLECULAR_DIVERSITY_\n_THETA_\n_PAIRWISE_DIST_\n_AMOVA_RES_\n"
            "_EWENS_WATTERSON_\n_CHAKRABORTY_\n_TAJIMA_\n_MISMATCH_\n_NUCLEOTIDE_COMPOSITION_\n")
    open(os.path.join(folder, "omr_run.oms"), "w").write(settings_text(infer, task))
    open(os.path.join(folder, "ssdefs.txt"), "w").write("POP_LEVEL\nMEAN_K\nTOT_K\nK_\nTOT_S\n")
    open(os.path.join(folder, "p.omp"), "w").write(projectText)
    args = [os.path.abspath(binary), "p.omp", "out.txt", "0", "1"] + (["run_silent"] if silent else [])
    if timed:
        args = ["/usr/bin/time", "-v"] + args
    r = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed in %s: %s" % (binary, folder, r.stderr[-2000:]))
    if not timed:
        return r.stdout
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    seconds = float(wall.group(3)) + 60 * float(wall.group(2)) + 3600 * float(wall.group(1) or 0)
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", r.stderr).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", r.stderr).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    return user + system, rss


def files_of(folder):
    # Every file a run leaves but the clock's seed and the program's path.
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            if name in ("randseed.txt", "ombrelin.ini"):
                continue
            path = os.path.join(root, name)
            found[os.path.relpath(path, folder)] = open(path, "rb").read()
    return found


def compare(new, old, sizes, work):
    cases = []
    for n in sizes:
        cases.append(("n%d" % n, project(3, n, 1000, n)))
        cases.append(("n%d_missing" % n, project(3, n, 1000, n + 1, missing=True)))
    differing = 0
    for name, text in cases:
        for infer in (1, 0):
            tasks = (3, 0x200 | 0x400 | 1 | 4) + ((0x1 | 0x40 | 0x80 | 0x100,) if len(text) < 200000 else ())
            for task in tasks:
                for silent in (True, False) if len(text) < 2000000 else (True,):
                    outs = []
                    for binary in (new, old):
                        folder = os.path.join(work, "run")
                        stdout = run(binary, folder, text, infer, task, silent, batch=True)
                        outs.append((stdout, files_of(folder)))
                    same = outs[0] == outs[1]
                    differing += not same
                    print("%-14s infer=%d task=%-4d silent=%d files=%d %s" %
                          (name, infer, task, silent, len(outs[0][1]), "identical" if same else "DIFFERENT"))
    return differing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--compare", metavar="OTHER")
    parser.add_argument("--sizes", default="30,300,3000")
    parser.add_argument("--repeats", type=int, default=3)
    a = parser.parse_args()
    sizes = [int(x) for x in a.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="ombrecalc_identical_")
    try:
        if a.compare:
            sys.exit(1 if compare(a.binary, a.compare, sizes, work) else 0)
        print("%6s %10s %10s %10s %10s %8s %8s" % ("n", "on s", "off s", "on MB", "off MB", "time", "memory"))
        for n in sizes:
            text = project(3, n, 1000, n)
            best = {1: (1e300, 0), 0: (1e300, 0)}
            for _ in range(a.repeats if n < 3000 else max(1, a.repeats - 1)):
                for infer in (1, 0):
                    t, rss = run(a.binary, os.path.join(work, "t"), text, infer, timed=True)
                    best[infer] = (min(best[infer][0], t), max(best[infer][1], rss))
            on, off = best[1], best[0]
            print("%6d %10.3f %10.3f %10.1f %10.1f %8.2f %8.2f" %
                  (n, on[0], off[0], on[1] / 1024, off[1] / 1024, on[0] / max(off[0], 1e-3), on[1] / off[1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
