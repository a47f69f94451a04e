/*
 * Runs run_main through run_on_every_process, which receives the program's arguments.
 */
#include "driver/run.hpp"
#include "solvers/mumps_processes.hpp"

int main(int argc, char** argv) {
  return flowfe::run_on_every_process(argc, argv, [] { return flowfe::run_main(); });
}
