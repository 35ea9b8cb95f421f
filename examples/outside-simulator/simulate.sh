#!/bin/sh
# The outside simulator of the example: a toy model of one sample of DNA
# sequences. It reads its settings file (kestrune's rewritten copy of
# sim.par), draws the number of segregating sites from a Poisson law of mean
# theta * (1 + 1/2 + ... + 1/(n-1)) and, for each site, the number of
# sequences carrying the new base from the neutral frequency spectrum
# (probability proportional to 1/k), and writes the sequences as an
# ombrecalc project file.
#
#   simulate.sh <settings file> <project file to write>
set -eu
[ $# -eq 2 ] || { echo "usage: simulate.sh <settings file> <project file>" >&2; exit 2; }
awk -v out="$2" '
$1 == "mutation_rate" { theta = $2 }
$1 == "random_seed"   { seed = $2 }
$1 == "sequences"     { n = $2 }
$1 == "sites"         { L = $2 }
END {
    if (n < 2 || L < 1 || theta <= 0) { print "simulate.sh: bad settings file" > "/dev/stderr"; exit 1 }
    srand(seed)
    a = 0
    for (i = 1; i < n; i++) a += 1 / i
    # Poisson draw by inversion
    mean = theta * a; S = 0; p = exp(-mean); F = p; x = rand()
    while (x > F && S < L) { S++; p *= mean / S; F += p }
    for (j = 1; j <= n; j++) seq[j] = ""
    for (s = 1; s <= S; s++) {
        r = rand() * a; k = 1; c = 1
        while (c < r && k < n - 1) { k++; c += 1 / k }
        # k carriers out of n, by selection sampling
        need = k
        for (j = 1; j <= n; j++) {
            if (rand() * (n - j + 1) < need) { seq[j] = seq[j] "G"; need-- } else seq[j] = seq[j] "A"
        }
    }
    # sites that never mutated
    rest = ""
    for (s = S + 1; s <= L; s++) rest = rest "A"
    print "[Profile]" > out
    print "  Title=\"simulated sample\"" > out
    print "  NbSamples=1" > out
    print "  DataType=DNA" > out
    print "  GenotypicData=0" > out
    print "  LocusSeparator=NONE" > out
    print "  MissingData=\x27?\x27" > out
    print "[Data]" > out
    print "  [[Samples]]" > out
    print "    SampleName=\"sample\"" > out
    print "    SampleSize=" n > out
    print "    SampleData={" > out
    for (j = 1; j <= n; j++) print "      h" j " 1 " seq[j] rest > out
    print "    }" > out
}' "$1"
