/*
 * Passes the process arguments to HostProgram::run, whose result becomes the exit code.
 */
#include "host_program.h"

int main(int argc, char** argv) { return HostProgram::run(argc, argv); }
