#include "sampling/program_driver.h"

int main(int argc, char** argv) { return runKestrune(argc, argv); }
