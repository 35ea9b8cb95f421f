/*
 * Runs the program and returns what finish_ombrecalc makes of its result.
 */
#include "run/program_start.h"

int main(int argc, char** argv) { return ombrecalc::finish_ombrecalc(ombrecalc::run_ombrecalc(argc, argv)); }
