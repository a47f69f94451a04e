// Logical units: the table that maps unit numbers to open files.
//
// The program addresses its files by number: 57 the input deck, 56 the listing,
// 59 the graphics file, 88 the initial-state file, and so on.  A unit that is
// written or read without having been opened by name is opened on "fort.N" in
// the working directory.  The console is the pseudo-unit SCREEN (output) and
// KEYBOARD (input); tests may point both at string streams.
//
// Three kinds of file exist:
//   formatted sequential text (records are lines ending in LF; on reading a
//     line also ends at CR-LF or a lone CR, a byte-order mark before the
//     first line is skipped, and a line keeps at most MAX_LINE characters),
//   unformatted sequential binary: every record is framed by its length in bytes
//     as a 4-byte little-endian integer before and after the data, the framing
//     common Fortran compilers use,
//   direct access binary with a fixed record length in bytes, no framing.
// A sequential file ends after the last record written: writing after a
// rewind (or after reading part of the file) cuts off what followed.  Files
// opened for appending keep their text and write at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_safety.hpp"
#include "core/record_io.hpp"

namespace flowfe {

class RunLocks;

inline constexpr int SCREEN = 6;
inline constexpr int KEYBOARD = 5;

enum class Access { Formatted, Unformatted, Direct };

class Units {
 public:
  Units();
  ~Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  // Console streams; default std::cout / std::cin.
  void set_console(std::ostream* out, std::istream* in);
  std::ostream& screen() { return *screen_; }
  // True once a write to the screen failed (stdout on a full device): the
  // run is stopped then, and later screen writes are dropped.
  bool screen_failed() const { return screen_failed_; }

  // Opens `path` on unit `n`.  With `replace` an existing file is truncated;
  // without it a formatted file is opened for reading and appending at its end
  // (writes go after the existing text); `read_only` opens an existing file for
  // reading only (a path that is not a regular file is refused).  Throws
  // RunStop through fatal() when the file cannot be opened.
  void open(int n, const std::string& path, Access access = Access::Formatted,
            bool replace = true, int record_length = 0);
  void open_read(int n, const std::string& path, Access access = Access::Formatted,
                 int record_length = 0);
  // Opens a new file that takes the name `path` only when it is closed
  // complete: until then it is written under its staged name (file_safety.hpp),
  // so a run that is killed or stops leaves no cut file under `path`.  On
  // close the file replaces any file of that name; in a run that holds the
  // names (hold_names_until_hand_over) only at the hand-over.  A `path` that
  // is a symbolic link is written where the link leads (written_name): the
  // file is staged beside the link's target and takes the target's name,
  // the link stays.  `one_per_step`: a file of its own at every print step
  // (a step file), which the disk check of the hand-over counts as such.
  void open_staged(int n, const std::string& path, Access access = Access::Formatted,
                   bool one_per_step = false);
  // The run's folder locks: a staged file whose link leads into another
  // folder locks that folder before anything is written there.
  void watch_folders(RunLocks* locks) { locks_ = locks; }
  // A staged file on unit n that a failed run leaves under its own name when
  // no file of that name exists (the listing of a refused deck in a fresh
  // folder); otherwise it is removed, as every staged file of a failed run.
  void keep_when_new(int n);
  bool is_staged(int n) const;
  // Unit n holds whole steps from the hand-over on: when a write to it
  // fails, or the run fails while it is open, it is cut back to the end of
  // its last whole step and kept, and the screen and the listing say which
  // step that is.  A kill_safe file (the graphics file) stays whole under
  // its name through a kill as well (file_safety.hpp).
  void keep_whole_steps(int n, bool kill_safe = false);
  // The end of the input stage: the lengths of the files of whole steps,
  // from which the hand-over reckons what a step adds.
  void mark_input_end();
  // The files of a run are staged until its first whole step: staged files
  // closed before then keep their staged names until the hand-over.
  void hold_names_until_hand_over() { hand_over_.hold_names(); }
  // The earlier files the analyst let go: removed at the hand-over.
  void remove_at_hand_over(std::vector<std::string> earlier) {
    hand_over_.remove_at_hand_over(std::move(earlier));
  }
  void also_remove_at_hand_over(const std::vector<std::string>& earlier) {
    hand_over_.also_remove(earlier);
  }
  // The steps that write results: every `every`-th (the print interval;
  // 1, the default: every step).
  void results_every(int every) { results_every_ = every > 0 ? every : 1; }
  // Step `step` of a run of `steps` is whole (every buffer written): the
  // first such step that writes results hands the run's files over (the
  // staged files take their names, the earlier series goes) and the later
  // ones mark where the files of whole steps end; a whole step before it
  // leaves every file staged, so that the earlier results stand until the
  // run has results of its own.  The one point where a run's files replace
  // the earlier ones; close_all of a whole run that had no such step is the
  // other.  Before the files are handed over, a run whose rest will not
  // fit on its disks, the earlier files taken away counted as free, is
  // stopped with the figures (disk_refusal), every earlier file as it was.
  void step_whole(int step, int steps);
  // The last step whose files are whole (0: none).
  int whole_step() const { return whole_step_; }
  bool is_open(int n) const;
  // Every file opened for reading through these units, open or closed since:
  // the inputs that no output may replace.
  const std::vector<std::string>& read_paths() const { return read_paths_; }
  const std::string& path(int n) const;  // "" when closed (a staged file: its ".part" name)
  std::string final_name(int n) const;   // the name the file has when closed whole
  // Closes unit n; a staged file takes its final name.  A write or close that
  // failed ends the run (the staged file is removed).
  void close(int n, bool remove_file = false);
  void rewind(int n);
  // Writes out what the buffers of unit n (of every unit) hold.
  void flush(int n);
  void flush_all();
  // Closes every unit.  Staged files take their final names when `complete`
  // (the hand-over, if the run had none); otherwise (a failed run) they are
  // removed with whatever they held, and a run that fails before its
  // hand-over says that the earlier files stay as they were.
  // Returns false when a file of a complete run could not be written whole
  // (said on the screen, and in the listing when it can take it; the staged
  // files are then removed, and every unit is closed all the same).
  //
  // Every write, flush and close of a file is checked: the first that fails
  // stops the run with "CANNOT WRITE FILE name: reason" on the screen and in
  // the listing, and the run exits nonzero.  The failed file is dealt with
  // before the message is written: a staged file, or one written anew that
  // holds no whole step, is removed; a file of whole steps is cut back to
  // its last whole step and kept ("FILE name CUT BACK TO THE END OF STEP k,
  // THE LAST WHOLE STEP"), the listing taking the message after that step
  // when it still fits.  The unit then takes no further writes.  A screen
  // that cannot be written also makes close_all return false.
  bool close_all(bool complete = true);

  // ---- formatted text ---------------------------------------------------
  // Writes the records that `layout` makes of `items` on unit `n` (SCREEN allowed).
  void write(int n, std::string_view layout, std::span<const fio::Item> items);
  void write(int n, std::string_view layout, std::initializer_list<fio::Item> items = {}) {
    write(n, layout, std::span<const fio::Item>(items.begin(), items.size()));
  }
  // List-directed write of one line.
  void write_list(int n, std::span<const fio::Item> items);
  void write_list(int n, std::initializer_list<fio::Item> items) {
    write_list(n, std::span<const fio::Item>(items.begin(), items.size()));
  }
  // Writes one raw line (a line end is added).
  void write_line(int n, std::string_view text);

  // Longest line kept by read_line; the rest of a longer line is skipped.
  static constexpr std::size_t MAX_LINE = 4096;
  // Reads the next line (CR stripped; not padded).  At end of file: fatal stop
  // "END OF FILE ON UNIT n" naming the file.  KEYBOARD reads the console.
  std::string read_line(int n);
  // Like read_line but returns false at end of file instead of stopping.
  bool try_read_line(int n, std::string& line);
  // Whether the last line read on unit n had non-blank text past MAX_LINE.
  bool last_line_cut(int n) const;
  // Reads the targets by `layout` from as many cards as it needs.  A card that
  // does not fit ends the run naming the unit's file, line number, card and field.
  void read(int n, std::string_view layout, std::span<const fio::Target> targets);
  void read(int n, std::string_view layout, std::initializer_list<fio::Target> targets) {
    read(n, layout, std::span<const fio::Target>(targets.begin(), targets.size()));
  }
  // Parses an already read card by `layout` with the same failure message, where
  // `line_no` is the card's line number in the file of unit `n`.
  void parse_card(int n, long line_no, const std::string& card, std::string_view layout,
                  std::span<const fio::Target> targets);
  // List-directed read over as many lines as needed.
  void read_list(int n, std::span<const fio::Target> targets);
  void read_list(int n, std::initializer_list<fio::Target> targets) {
    read_list(n, std::span<const fio::Target>(targets.begin(), targets.size()));
  }
  // Number of lines read so far on unit n (the line number of the last line read).
  long line_number(int n) const;
  // Whether the cards of the deck open on unit n are free lists (its card-format
  // card says so); the card reader asks, the card-format reader sets it.
  void set_free_cards(int n, bool free);
  bool free_cards(int n) const;

  // ---- unformatted sequential ------------------------------------------
  void write_record(int n, const void* data, std::size_t bytes);
  // Reads the next record into `data`; the record must hold at least `bytes`
  // (extra bytes are skipped).  Returns the record length.  Fatal at end of file.
  std::size_t read_record(int n, void* data, std::size_t bytes);
  // True when nothing follows the read position of unit n (no further record
  // or line); for reading a file whose record count is not stored in it.
  bool at_end(int n);

  // ---- direct access ---------------------------------------------------
  // Record numbers are 1-based; the record length was given at open.
  void write_direct(int n, long rec, const void* data, std::size_t bytes);
  void read_direct(int n, long rec, void* data, std::size_t bytes);

 private:
  struct File;
  enum class Ending { Complete, Remove, Abandon };
  File& file(int n, Access access);  // opens fort.N on first use
  void start_writing(File& f);
  void finish(int n, File& f, Ending ending);
  [[noreturn]] void screen_write_failed();
  // A write, flush or close that failed: "CANNOT WRITE FILE name: reason" on
  // the screen and in the listing (when it is open and another file), then
  // the run stops.  check_written stops when `ok` is false or the file's
  // error flag is set.
  std::string write_failure_text(const File& f, int err) const;
  void report_write_failure(const File& f, int err);
  [[noreturn]] void write_failed(File& f);
  void check_written(File& f, bool ok);
  // Makes the file fp, opened as `path`, unit n; stops the run when the open
  // failed (fp null), with `what` naming the file in the message.
  File& keep(int n, std::FILE* fp, const std::string& path, const std::string& what,
             Access access, int record_length);
  // A file whose write failed: it is taken out of the table, removed or cut
  // back to its last whole step, and its unit takes no further writes.
  // Returns the lines that tell what became of it.
  std::vector<std::string> settle_failed(int n, int err);
  std::vector<std::string> settle(File& f, int err);
  void tell_listing(const std::vector<std::string>& lines, const File* failed);
  int unit_of(const File& f) const;
  // The hand-over of step_whole and close_all.
  void hand_over(int step, int steps);
  // Before it: the disk the rest of the run needs against the room, or the
  // run stops.
  void check_disk(int step, int steps, const std::vector<Rename>& open);
  // After it: the graphics file kept whole under its name (keep_whole).
  void keep_graphics_whole(int step, int steps);
  // After a whole step: the files of whole steps end there.
  void mark_whole(int step);
  std::map<int, std::unique_ptr<File>> files_;
  std::vector<int> failed_units_;
  bool unit_failed(int n) const;
  bool screen_failed_ = false;
  std::vector<std::string> read_paths_;
  std::ostream* screen_;
  std::istream* keyboard_;
  long keyboard_lines_ = 0;
  HandOver hand_over_;
  int whole_step_ = 0;
  int results_every_ = 1;
  RunLocks* locks_ = nullptr;
};

}  // namespace flowfe
