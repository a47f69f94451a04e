#include "output/step_files.hpp"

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

void close_step_file(Units& units) { units.close(ISTEPF); }

}  // namespace flowfe
