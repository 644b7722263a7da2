/*
 * Hands the process arguments to RunKelo and returns its exit code.
 */
#include "app/start/program.h"

int main(int argc, char** argv) { return kelo::RunKelo(argc, argv); }
