/*
 * Hands the command line to runKestrune and returns its result as the exit status.
 */
#include "sampling/program_driver.h"

int main(int argc, char** argv) { return kestrune::runKestrune(argc, argv); }
