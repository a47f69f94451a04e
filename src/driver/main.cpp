/*
 * Starts a single-process run by handing control to run_main.
 */
#include "driver/run.hpp"

int main() { return flowfe::run_main(); }
