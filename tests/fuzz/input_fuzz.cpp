// libFuzzer target of the input stage: one whole deck, as the program's own
// stages read and check it, stopped before the first time step (the path of a
// check-only run, whatever IREST says).  Each worker process runs in a
// scratch directory of its own, where the deck, the listing and the graphics
// file of every input are written and replaced.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/run_stop.hpp"
#include "driver/run.hpp"

namespace {

std::filesystem::path scratch;

void leave_scratch() {
  std::error_code ec;
  std::filesystem::current_path(scratch.parent_path(), ec);
  std::filesystem::remove_all(scratch, ec);
}

void enter_scratch() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-fuzz-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  scratch = tmpl;
  std::filesystem::current_path(scratch);
  std::atexit(leave_scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (enter_scratch(), true);
  (void)ready;
  std::error_code ec;
  std::filesystem::remove("deck.lst", ec);
  std::filesystem::remove("deck.unv", ec);
  {
    std::ofstream deck("deck.dat", std::ios::binary | std::ios::trunc);
    deck.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A work array of 4 MB: big enough for every seed deck, small enough to
  // allocate per input.
  flowfe::Run run(1'000'000);
  std::ostringstream screen;
  std::istringstream keys("deck.dat\n\n\n");
  run.units.set_console(&screen, &keys);
  flowfe::Stages stages = flowfe::default_stages();
  stages.step = [](flowfe::Run&, int, std::int64_t, double, int) { flowfe::end_run(); };
  flowfe::MAINPR(run, stages);
  return 0;
}
