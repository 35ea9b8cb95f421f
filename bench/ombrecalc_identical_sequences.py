#!/usr/bin/env python3
"""Whole-process cost of finding identical sequences in ombrecalc.

Generates projects of 3 samples x {30, 300, 3000} DNA sequences x 1000 bp
(sequences drawn from a few hundred ancestral ones with a few mutations, so
that many are identical, as in simulated data where every gene copy has its
own id), runs the program on each with InferHaplotypeDefinitionFromDistanceMatrix
on and off (TaskNumber 3) under /usr/bin/time -v, and prints the time and peak
memory of "on" as ratios to "off" measured in the same run (the least wall
time and the largest peak of the repeats), alternating the two (with --before OLD_BINARY an older build too, in the same loop). With
--compare OTHER_BINARY it instead checks that both binaries write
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
import time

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


def run(binary, folder, projectText, infer, task=3, silent=True, timed=False, batch=False, beside=None):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    if beside:  # the external files a fixture names
        for name in os.listdir(beside):
            if name.endswith(".txt"):
                shutil.copy(os.path.join(beside, name), folder)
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
    start = time.perf_counter()
    r = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if not timed:
        return r.returncode, r.stdout, r.stderr
    if r.returncode != 0:
        sys.exit("%s failed in %s: %s" % (binary, folder, r.stderr[-2000:]))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    return elapsed, rss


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


def compare(new, old, sizes, work, fixtures=()):
    cases = []
    for path in fixtures:
        cases.append((os.path.basename(path), open(path).read(), os.path.dirname(path)))
    for n in sizes:
        cases.append(("n%d" % n, project(3, n, 1000, n), None))
        cases.append(("n%d_missing" % n, project(3, n, 1000, n + 1, missing=True), None))
    differing = 0
    for name, text, beside in cases:
        for infer in (1, 0):
            tasks = (3, 0x200 | 0x400 | 1 | 4) + ((0x1 | 0x40 | 0x80 | 0x100,) if len(text) < 200000 else ())
            for task in tasks:
                for silent in (True, False) if len(text) < 2000000 else (True,):
                    outs = []
                    for binary in (new, old):
                        folder = os.path.join(work, "run")
                        stdout = run(binary, folder, text, infer, task, silent, batch=True, beside=beside)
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
    parser.add_argument("--fixtures", nargs="*", default=[], help="project files to compare on too")
    parser.add_argument("--before", metavar="OLD", help="time an older binary too, in the same loop")
    parser.add_argument("--sizes", default="30,300,3000")
    parser.add_argument("--repeats", type=int, default=3)
    a = parser.parse_args()
    sizes = [int(x) for x in a.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="ombrecalc_identical_")
    try:
        if a.compare:
            sys.exit(1 if compare(a.binary, a.compare, sizes, work, a.fixtures) else 0)
        binaries = [("after", a.binary)] + ([("before", a.before)] if a.before else [])
        print("%-7s %5s %9s %9s %9s %9s %7s %7s" % ("binary", "n", "on s", "off s", "on MB", "off MB", "time", "memory"))
        for n in sizes:
            text = project(3, n, 1000, n)
            best = {}
            for _ in range(a.repeats * (10 if n <= 30 else 1) if n < 3000 else max(1, a.repeats - 1)):
                for label, binary in binaries:
                    for infer in (1, 0):
                        t, rss = run(binary, os.path.join(work, "t"), text, infer, timed=True)
                        old = best.get((label, infer), (1e300, 0))
                        best[(label, infer)] = (min(old[0], t), max(old[1], rss))
            for label, _ in binaries:
                on, off = best[(label, 1)], best[(label, 0)]
                print("%-7s %5d %9.3f %9.3f %9.1f %9.1f %7.2f %7.2f" %
                      (label, n, on[0], off[0], on[1] / 1024, off[1] / 1024, on[0] / max(off[0], 1e-3),
                       on[1] / off[1]))
            if a.before:
                print("%-7s %5d on after / on before: time %.3f, memory %.3f" %
                      ("", n, best[("after", 1)][0] / max(best[("before", 1)][0], 1e-3),
                       best[("after", 1)][1] / best[("before", 1)][1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
