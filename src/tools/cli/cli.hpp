// What every subcommand of flowfe-tools shares: the command table row,
// the command line (positional arguments, options with values, -o for the
// output folder), the flow deck read through the input stage only, console
// questions that an option can answer, the report of the files written, and
// the error that ends a subcommand with a nonzero status and a message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/record_io.hpp"
#include "core/run_state.hpp"
#include "core/work.hpp"
#include "input/input.hpp"
#include "input/input_data.hpp"

namespace flowfe::cli {

// A refusal of the command line or of the input.  The message says what was
// refused and where (the option, the file and line, the node or element).
// main prints it and exits with status 2.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& what);

// The command line of one subcommand.  Options are "--name value",
// "--name=value" or "-o DIR"; "--help" and "-h" ask for the help text; every
// other word is positional.  An option the subcommand does not read is refused
// by finish().
class Args {
 public:
  Args(std::string command, const std::vector<std::string>& words);

  const std::string& command() const { return command_; }
  bool help() const { return help_; }
  const std::vector<std::string>& positional() const { return positional_; }

  bool has(std::string_view name) const;
  // A switch (an option without a value, such as --axisymmetric): given or not.
  bool flag(std::string_view name) { return value(name).has_value(); }
  std::optional<std::string> value(std::string_view name);
  std::string text(std::string_view name, std::string_view fallback);
  double real(std::string_view name, double fallback);
  int integer(std::string_view name, int fallback);
  // One of `choices` (exact match), `fallback` when the option is absent.
  std::string choice(std::string_view name, const std::vector<std::string>& choices,
                     std::string_view fallback);

  // The output folder of -o (or --out), "." by default.
  std::filesystem::path out_dir();
  // Refuses options that no one read and extra positional words beyond `max`.
  void finish(std::size_t max_positional);

 private:
  std::string command_;
  bool help_ = false;
  std::vector<std::string> positional_;
  std::map<std::string, std::string, std::less<>> options_;
  std::map<std::string, bool, std::less<>> used_;
};

// The choices as the messages list them: "a, b, c".
std::string choice_list(const std::vector<std::string>& choices);
// `value` when it is one of `choices` (exact match); otherwise option --`name`
// is refused with the list of choices.
std::string one_of(std::string_view name, const std::string& value,
                   const std::vector<std::string>& choices);

// The answer to a console question: the value of option `name` when given,
// otherwise `question` is printed and one line read from standard input (a
// blank line takes `fallback`; end of input without a fallback is refused).
std::string ask(Args& args, std::string_view name, std::string_view question,
                std::string_view fallback = "");

// An input file given on the command line, made absolute; refused when it does
// not exist.
std::filesystem::path input_file(const std::string& path, std::string_view what);

// A flow deck read through the input stage only: heading, format card and the
// card groups to the end card, echoed on the null device; no equation tables
// beyond the node numbering, no graphics file, no analysis.  A refused card
// ends with the input stage's own message (file, line, card and field).
struct Deck {
  explicit Deck(const std::filesystem::path& file);
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  std::filesystem::path path;
  Run run;
  InputData d;
  DeckLines lines;
  std::int64_t LMAX = 0;

  int NP() const { return d.NP; }
  int NET() const { return d.NET; }
  int NDIM() const { return d.NDIM; }
  RMat CORD() { return rmat(run.work, d.LCORD, 3, d.NP); }
  IMat ID() { return imat(run.work, d.LID, 11, d.NP); }
  IMat ICODE() { return imat(run.work, d.LICODE, 11, d.NP); }
  IMat NEL() { return imat(run.work, d.LNEL, d.NDIM + 1, d.NET); }
  IMat NZAD() { return imat(run.work, d.LNZAD, 3, d.NUMZAD); }
  RVec ZADVR() { return rvec(run.work, d.LZADVR, d.NUMZAD); }
};
// The deck named by the first positional argument, or asked for at the console
// (option --deck answers the question).
std::unique_ptr<Deck> read_deck(Args& args);

// Refuses a value that its field cannot hold before a file is written (the
// record writer would fill the field with asterisks): `layout` is the field
// alone, for example "(I5)" or "(F10.3)"; `where` names the file, the record
// and the field.
void require_fits(std::string_view layout, const fio::Item& value, const std::string& where);

// Requires hexahedra with their corners in positions 1 to 8 (NDIM 8 or more).
void require_hexahedra(const Deck& deck);

// Refuses an output `name` (in the current folder) that resolves to the deck
// the command reads, before anything is computed or written.
void refuse_deck_as_output(const std::string& name, const Deck& deck);

// Writes the deck again with the node cards replaced by cards of the given
// coordinates (codes as read), into `name` in the current folder.
void write_deck_with_nodes(Deck& deck, const RMat& X, const std::string& name);

// Creates the output folder when needed and makes it the current folder, so
// that the library routines write their fixed file names into it.
void enter_output_dir(Args& args);
// Prints "wrote DIR/NAME (N lines)" for a file of the output folder, or
// "wrote DIR/NAME (WHAT)" when `what` is given (a binary file has no lines).
void report_written(const std::string& name, const std::string& what = "");

// Runs a library routine that may end the program when done: a normal end is
// a return, a failure (its message already printed) a nonzero exit status.
template <class F>
void run_routine(F&& f);

// One row of the command table.
struct Command {
  std::string_view name;
  std::string_view summary;  // one line for `flowfe-tools --help`
  std::string_view help;     // what it does, reads and writes; its options
  int (*run)(Args&);
};

}  // namespace flowfe::cli

#include "core/run_stop.hpp"

namespace flowfe::cli {

template <class F>
void run_routine(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    if (stop.status != 0) throw;
  }
}

}  // namespace flowfe::cli
