#include "output/step_files.hpp"

#include <cstdlib>
#include <filesystem>

#include "core/units.hpp"
#include "output/results_unv.hpp"

namespace flowfe {

std::string step_file_name(int KKORAK, int IVTK) {
  return "ZUVE" + STEPNO(KKORAK) + (IVTK == 1 ? ".vtk" : ".UNV");
}

int open_step_file(Units& units, int KKORAK, int IVTK) {
  close_step_file(units);
  units.open_staged(ISTEPF, step_file_name(KKORAK, IVTK));
  return ISTEPF;
}

std::vector<int> existing_step_files(int NPRINT, int IVTK, int NSTEPS) {
  std::vector<int> steps;
  if (NPRINT == 0) return steps;
  std::error_code ec;
  for (int k = std::abs(NPRINT); k <= NSTEPS; k += std::abs(NPRINT))
    if (std::filesystem::exists(step_file_name(k, IVTK), ec)) steps.push_back(k);
  return steps;
}

void close_step_file(Units& units) { units.close(ISTEPF); }

}  // namespace flowfe
