#!/bin/sh
# One job of a sampling split into many: job N runs in its own folder job<N>
# (a copy of the analysis folder), with its own seed N and its own table
# job<N>_sampling1.txt, so that no two jobs share a file or a draw.
#
#   run-job.sh <kestrune> <analysis folder> <input file> <job number> [name=value ...]
#
# for example, 100 jobs of 10000 simulations on one machine, 4 at a time:
#   parallel -j 4 examples/many-jobs/run-job.sh build/release/abc/kestrune examples sampling.input {} nbSims=10000 ::: $(seq 1 100)
# or in the job script of an array job of a cluster's batch system, with the
# task number it sets in the environment (here $TASK):
#   examples/many-jobs/run-job.sh "$HOME/bin/kestrune" "$HOME/analysis" sampling.input "$TASK"
set -eu
[ $# -ge 4 ] || { echo "usage: run-job.sh <kestrune> <analysis folder> <input file> <job number> [name=value ...]" >&2; exit 2; }
kestrune=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$2
input=$3
job=$4
shift 4
case $job in
    ''|*[!0-9]*) echo "run-job.sh: the job number must be a whole number, not '$job'" >&2; exit 2 ;;
esac
mkdir "job$job"
cp -r "$source"/. "job$job"/
cd "job$job"
exec "$kestrune" "$input" fixedSeed="$job" outName="job$job" logFile="job$job.log" "$@"
