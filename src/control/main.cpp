#include "control/run.hpp"

int main() { return flowfe::run_main(); }
