#!/bin/sh
# Stand-in simulation program: the simulated data of simulation N are one of
# three fixture projects, chosen by N (-1 while kestrune sets up).
cp "project$(( ($1 + 3) % 3 )).omp" simulated.omp
