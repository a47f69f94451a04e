#include "output/step_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "core/console_files.hpp"
#include "core/file_identity.hpp"
#include "core/file_safety.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "output/results_unv.hpp"

namespace flowfe {

std::string step_file_name(int KKORAK, int IVTK) {
  return "ZUVE" + STEPNO(KKORAK) + (IVTK == 1 ? ".vtk" : ".UNV");
}

std::string step_file_name(const Units& units, const Switches& sw, int KKORAK) {
  if (sw.own_vtk_steps) {
    const std::string graphics = units.final_name(IGRAF);
    if (!graphics.empty()) return graphics_step_name(graphics, KKORAK);
  }
  return step_file_name(KKORAK, sw.IVTK);
}

int open_step_file(Units& units, const Switches& sw, int KKORAK) {
  close_step_file(units);
  units.open_staged(ISTEPF, step_file_name(units, sw, KKORAK), Access::Formatted, true);
  return ISTEPF;
}

void close_step_file(Units& units) { units.close(ISTEPF); }

namespace {
bool gmsh_view(const std::string& n) {
  return n == "EffectiveVelocity.pos" || n == "Pressure.pos";
}

// A name of the series: a per-step file of any step (any run of digits) or
// one of the Gmsh views.
bool series_name(const std::string& n) { return series_step(n) >= 0 || gmsh_view(n); }

// A staged file a killed run left: of the series, or the listing or the
// graphics file of any deck (".lst", ".unv" before ".part", or the shortened
// staged name of a long one).  The folder is locked by this run, so no live
// run writes it.
bool staged_leftover(const std::string& n) {
  if (!n.ends_with(".part")) return false;
  const std::string stem = n.substr(0, n.size() - 5);
  return series_name(stem) || stem.ends_with(".lst") || stem.ends_with(".unv") ||
         stem.ends_with(".LST") || stem.ends_with(".UNV") || is_long_staged_name(n);
}
}  // namespace

std::vector<std::string> earlier_series_files() {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string n = e.path().filename().string();
    if (series_name(n) || staged_leftover(n)) found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  return found;
}

namespace {
// Whether the run adds to or replaces files of a series: per-step files
// (NPRINT not 0), or the Gmsh views, which a run of tetrahedra writes at
// every print step whatever its print interval, when an earlier run left
// them.  INDSC 1 writes neither.
bool writes_series(int NPRINT, int INDSC, const std::vector<std::string>& earlier) {
  if (INDSC == 1) return false;
  if (NPRINT != 0) return true;
  return std::any_of(earlier.begin(), earlier.end(), [](const std::string& n) {
    return gmsh_view(n) || (n.ends_with(".part") && gmsh_view(n.substr(0, n.size() - 5)));
  });
}
}  // namespace

std::vector<std::string> ask_earlier_series(Units& units, int NPRINT, int INDSC, int iizlaz,
                                            const std::vector<std::string>& inputs) {
  if (INDSC == 1) return {};  // no per-step files, no views
  std::vector<std::string> earlier = earlier_series_files();
  // The inputs by their identity: a series of thousands against as many
  // names is gone through once.
  auto identity = [](const std::string& n,
                     std::pair<unsigned long long, unsigned long long>& id) {
    struct stat st {};
    if (::stat(n.c_str(), &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
  };
  std::set<std::pair<unsigned long long, unsigned long long>> read;
  for (const std::string& in : inputs)
    if (std::pair<unsigned long long, unsigned long long> id; identity(in, id)) read.insert(id);
  std::erase_if(earlier, [&](const std::string& n) {
    std::pair<unsigned long long, unsigned long long> id;
    return identity(n, id) && read.count(id) != 0;
  });
  if (earlier.empty() || !writes_series(NPRINT, INDSC, earlier)) return {};
  auto say = [&](const std::string& text) {
    for (int unit : {SCREEN, iizlaz})
      if (unit == SCREEN || (units.is_open(unit) && !units.is_staged(unit)))
        units.write_list(unit, {text});
    stop_run(text);
  };
  if (!replace_earlier_files(units, "ZUVEnnnn", earlier.front(),
                             static_cast<int>(earlier.size())))
    say("ZUVEnnnn FILES OF AN EARLIER RUN KEPT: RUN STOPPED");
  // Named now, before anything is written: a file the hand-over could not
  // take away would stop the run after its first step.
  for (const std::string& n : earlier) {
    const std::string why = replace_obstacle(n);
    if (why.empty()) continue;
    std::string text = "FILE " + n;
    say(text.append(" OF THE EARLIER SERIES CANNOT BE REMOVED BY THIS RUN: ")
            .append(why)
            .append(": RUN STOPPED"));
  }
  return earlier;
}

void remove_earlier_series(Units& units, const std::vector<std::string>& earlier, int iizlaz) {
  for (const std::string& n : earlier) {
    std::error_code ec;
    if (!std::filesystem::remove(n, ec) && ec) {
      const std::string text = "CANNOT REMOVE FILE " + n + ": " + ec.message();
      units.write_list(SCREEN, {text});
      if (units.is_open(iizlaz)) units.write_list(iizlaz, {text});
      stop_run(text);
    }
  }
}

void confirm_earlier_series(Units& units, int NPRINT, int INDSC, int iizlaz,
                            const std::vector<std::string>& inputs) {
  remove_earlier_series(units, ask_earlier_series(units, NPRINT, INDSC, iizlaz, inputs), iizlaz);
}

}  // namespace flowfe
