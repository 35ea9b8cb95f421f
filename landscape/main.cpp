/*
 * Passes the command line on; runTarnwick's result becomes the exit status.
 */
#include "ui/tarnwick_program.h"

int main(int argc, char** argv) { return tarnwick::runTarnwick(argc, argv); }
