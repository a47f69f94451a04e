#include "core/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/file_identity.hpp"
#include "core/run_guards.hpp"
#include "core/run_stop.hpp"

namespace flowfe {

struct Units::File {
  std::string path;  // the name written now (a staged file: its staged name)
  Access access = Access::Formatted;
  int record_length = 0;
  std::FILE* fp = nullptr;
  long lines_read = 0;
  bool writing = false;     // last operation was a write (stdio needs a seek between)
  bool cut_text = false;    // the last line read had text past MAX_LINE, skipped
  bool append = false;      // opened for appending: every write goes to the end
  int write_errno = 0;      // errno of the first write that failed
  bool created = false;     // opened anew by this run (nothing of it was there before)
  bool free_cards = false;  // a deck of free-list cards
  KeptFile keep;            // staged name, whole steps, the graphics file kept whole
};

Units::Units() : screen_(&std::cout), keyboard_(&std::cin) {}

// The files are the units' own (a staged file never closed is dropped); the
// console streams are the caller's and may be gone already (a test's string
// streams), so they are left alone here.
Units::~Units() {
  for (auto& [n, f] : files_) {
    std::fclose(f->fp);
    if (f->keep.staged()) std::remove(f->path.c_str());
    drop_kept(f->keep, f->path);
  }
  files_.clear();
  hand_over_.abandon(whole_step_);
}

void Units::set_console(std::ostream* out, std::istream* in) {
  screen_ = out;
  keyboard_ = in;
}

namespace {
[[noreturn]] void io_failure(Units& u, const std::string& text) {
  u.screen() << ' ' << text << '\n';
  u.screen().flush();
  stop_run(text);
}

// The unit of the listing, which receives the message of another file that
// cannot be written besides the screen.
constexpr int LISTING = 56;
}  // namespace

// The name a user knows the file by: a staged file's own name.
std::string Units::write_failure_text(const File& f, int err) const {
  return "CANNOT WRITE FILE " + f.keep.known_name(f.path) + ": " +
         (err != 0 ? std::strerror(err) : "WRITE ERROR");
}

namespace {
// Appends the lines to the file `path` when they fit; otherwise the file is
// left at `size`, as it was.
void append_lines(const std::string& path, long size, const std::vector<std::string>& lines) {
  std::FILE* fp = std::fopen(path.c_str(), "ab");
  if (!fp) return;
  bool ok = true;
  for (const std::string& l : lines)
    ok = ok && std::fputc(' ', fp) != EOF && std::fputs(l.c_str(), fp) != EOF &&
         std::fputc('\n', fp) != EOF;
  ok = std::fclose(fp) == 0 && ok;
  if (!ok) truncate_to(path, size);
}
}  // namespace

// What becomes of a file that could not be written: a staged file, or one
// this run wrote anew and never completed a step of, is removed (first of
// all, so that the space it took can take the message); a file holding whole
// steps is cut back to the end of the last one and kept; a file the run
// appended to keeps what it held.
std::vector<std::string> Units::settle(File& f, int err) {
  std::vector<std::string> lines{write_failure_text(f, err)};
  if (f.fp) std::fclose(f.fp);
  f.fp = nullptr;
  if (std::string kept = settle_failed_file(f.keep, f.path, f.created); !kept.empty())
    lines.push_back(kept);
  return lines;
}

int Units::unit_of(const File& f) const {
  for (const auto& [n, g] : files_)
    if (g.get() == &f) return n;
  return 0;
}

bool Units::unit_failed(int n) const {
  return std::find(failed_units_.begin(), failed_units_.end(), n) != failed_units_.end();
}

std::vector<std::string> Units::settle_failed(int n, int err) {
  auto it = files_.find(n);
  if (it == files_.end()) return {};
  const std::unique_ptr<File> f = std::move(it->second);
  files_.erase(it);
  failed_units_.push_back(n);
  return settle(*f, err);
}

// The lines of a failed file on the screen and in the listing: the listing's
// own failure goes at the end of what it keeps, when it still fits.
void Units::tell_listing(const std::vector<std::string>& lines, const File* failed_listing) {
  for (const std::string& l : lines) *screen_ << ' ' << l << '\n';
  screen_->flush();
  if (failed_listing) {
    // Kept and cut back: the lines go after its last whole step.
    if (!failed_listing->keep.staged() && lines.size() > 1)
      append_lines(failed_listing->path, failed_listing->keep.whole_size, lines);
    return;
  }
  auto listing = files_.find(LISTING);
  if (listing == files_.end() || std::ferror(listing->second->fp)) return;
  std::FILE* fp = listing->second->fp;
  for (const std::string& l : lines) {
    std::fputc(' ', fp);
    std::fputs(l.c_str(), fp);
    std::fputc('\n', fp);
  }
  if (std::fflush(fp) != 0 || std::ferror(fp)) {
    const int err = errno != 0 ? errno : EIO;
    const std::vector<std::string> more = settle_failed(LISTING, err);
    for (const std::string& l : more) *screen_ << ' ' << l << '\n';
    screen_->flush();
  }
}

void Units::report_write_failure(const File& f, int err) {
  tell_listing({write_failure_text(f, err)}, nullptr);
}

void Units::write_failed(File& f) {
  if (f.write_errno == 0) f.write_errno = errno != 0 ? errno : EIO;
  const int err = f.write_errno;
  const int n = unit_of(f);
  auto it = files_.find(n);
  const std::unique_ptr<File> owned = std::move(it->second);
  files_.erase(it);
  failed_units_.push_back(n);
  const std::vector<std::string> lines = settle(*owned, err);
  tell_listing(lines, n == LISTING ? owned.get() : nullptr);
  stop_run(lines.front());
}

void Units::check_written(File& f, bool ok) {
  if (!ok || std::ferror(f.fp)) write_failed(f);
}

void Units::open(int n, const std::string& path, Access access, bool replace, int record_length) {
  close(n);
  const char* mode = replace ? "w+b" : "a+b";
  if (!replace && access == Access::Direct) mode = "r+b";
  std::FILE* fp = std::fopen(path.c_str(), mode);
  if (!fp && !replace && access == Access::Direct) fp = std::fopen(path.c_str(), "w+b");
  keep(n, fp, path, path + " ON UNIT " + std::to_string(n), access, record_length);
  files_[n]->append = !replace && access != Access::Direct;
  // Only a regular file is ever removed again: a device such as /dev/null is
  // not the run's to delete.
  struct stat st {};
  files_[n]->created = replace && ::fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
  if (!replace) std::rewind(fp);
}

void Units::open_staged(int n, const std::string& path, Access access, bool one_per_step) {
  // A link is written where it leads; that folder is the run's too.
  const std::string own = written_name(path);
  if (locks_ != nullptr) locks_->lock_folder_of(*this, own);
  // A name too long to take ".part" is staged under a shorter one.
  const std::string temp = staged_name(own);
  hand_over_.reopened(own);
  open(n, temp, access, true);
  files_[n]->keep.own = own;
  files_[n]->keep.one_per_step = one_per_step;
}

void Units::open_read(int n, const std::string& path, Access access, int record_length) {
  close(n);
  // A directory or a device opens for reading but holds no records (or never
  // ends a line): only a regular file is read.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    io_failure(*this, "CANNOT OPEN FILE " + path + " ON UNIT " + std::to_string(n) +
                          ": NOT A REGULAR FILE");
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  keep(n, fp, path, path + " ON UNIT " + std::to_string(n), access, record_length);
  read_paths_.push_back(path);
}

bool Units::is_open(int n) const { return files_.count(n) != 0; }

const std::string& Units::path(int n) const {
  static const std::string none;
  auto it = files_.find(n);
  return it == files_.end() ? none : it->second->path;
}

std::string Units::final_name(int n) const {
  auto it = files_.find(n);
  if (it == files_.end()) return "";
  return it->second->keep.known_name(it->second->path);
}

void Units::close(int n, bool remove_file) {
  auto it = files_.find(n);
  if (it == files_.end()) return;
  const std::unique_ptr<File> f = std::move(it->second);
  files_.erase(it);
  finish(n, *f, remove_file ? Ending::Remove : Ending::Complete);
}

void Units::finish(int n, File& f, Ending ending) {
  if (ending == Ending::Remove) {
    std::fclose(f.fp);
    std::remove(f.path.c_str());
    if (!f.keep.whole_name.empty()) std::remove(f.keep.whole_name.c_str());
    drop_kept(f.keep, f.path);
    return;
  }
  const bool write_failed = std::ferror(f.fp) != 0;
  errno = 0;
  const bool close_failed = std::fclose(f.fp) != 0;
  f.fp = nullptr;
  const int err = close_failed && errno != 0 ? errno : f.write_errno;
  const bool failed = write_failed || close_failed || f.write_errno != 0;
  if (ending == Ending::Abandon) {
    abandon_file(f.keep, f.path, f.created, failed, n == LISTING);
    return;
  }
  // A file is complete only when every byte of it is written; a staged file
  // takes its name only then.
  if (write_failed || close_failed) {
    failed_units_.push_back(n);
    const std::vector<std::string> lines = settle(f, err);
    tell_listing(lines, n == LISTING ? &f : nullptr);
    stop_run(lines.front());
  }
  const std::string written = f.path;
  if (const int e = finish_kept(f.keep, f.path); e != 0)
    io_failure(*this, "CANNOT RENAME " + written + " TO " + f.path + ": " + std::strerror(e));
  if (!f.keep.staged()) return;
  // Before the hand-over of a run, a file closed whole keeps its staged name.
  if (hand_over_.holds_names()) {
    hand_over_.defer(f.path, f.keep.own, f.keep.one_per_step);
    return;
  }
  if (std::rename(f.path.c_str(), f.keep.own.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(f.path.c_str());
    io_failure(*this, "CANNOT RENAME " + f.path + " TO " + f.keep.own + ": " + why);
  }
}

void Units::keep_when_new(int n) {
  auto it = files_.find(n);
  if (it != files_.end()) it->second->keep.keep_when_new = true;
}

bool Units::is_staged(int n) const {
  auto it = files_.find(n);
  return it != files_.end() && it->second->keep.staged();
}

void Units::keep_whole_steps(int n, bool kill_safe) {
  auto it = files_.find(n);
  if (it == files_.end()) return;
  it->second->keep.whole_steps = true;
  it->second->keep.kill_safe = kill_safe;
  if (it->second->keep.staged()) hand_over_.name_when_kept(it->second->keep.own);
}

void Units::mark_input_end() {
  for (auto& [n, f] : files_) {
    if (!f->keep.whole_steps) continue;
    check_written(*f, std::fflush(f->fp) == 0);
    f->keep.input_size = std::ftell(f->fp);
  }
}

void Units::mark_whole(int step) {
  for (auto& [n, f] : files_) {
    if (!f->keep.whole_steps || f->keep.staged()) continue;
    check_written(*f, std::fflush(f->fp) == 0);
    const long at = std::ftell(f->fp);
    if (at < 0) continue;
    std::string said;
    const int err = pass_whole_step(f->keep, f->fp, f->path, at, step, said);
    f->writing = false;
    if (!said.empty()) tell_listing({said}, nullptr);
    if (err != 0) {
      // The step a failure names is the one the failed file holds whole:
      // this step once the file took it (its names exchanged), else the one
      // before.
      whole_step_ = f->keep.whole_step;
      f->write_errno = err;
      write_failed(*f);
    }
  }
  whole_step_ = step;
}

void Units::step_whole(int step, int steps) {
  flush_all();
  if (hand_over_.done())
    mark_whole(step);
  else if (hand_over_.holds_names() && step % results_every_ != 0)
    whole_step_ = step;  // whole, still staged: the earlier results stand
  else
    hand_over(step, steps);
}

namespace {
// The device of the file open on `fp` (0: unknown).
unsigned long long device_of(std::FILE* fp) {
  struct stat st {};
  return ::fstat(fileno(fp), &st) == 0 ? static_cast<unsigned long long>(st.st_dev) : 0;
}

// The room of the disk `device` among `disks`, added when new.
DiskRoom& disk_of(std::vector<DiskRoom>& disks, unsigned long long device,
                  const std::string& name) {
  for (DiskRoom& d : disks)
    if (d.device == device) return d;
  disks.push_back({device, name});
  disks.back().add_free(std::filesystem::path(name).parent_path().empty()
                            ? std::string(".")
                            : std::filesystem::path(name).parent_path().string());
  return disks.back();
}
}  // namespace

// What the rest of the run writes on each disk, at the pace of its steps so
// far: the files of whole steps grow by what they grew a step since the
// input stage, a step file comes at every print step, and a file written
// again (a Gmsh view) needs its size once more while its next copy is
// staged.  The earlier files the hand-over takes away count as free.
void Units::check_disk(int step, int steps, const std::vector<Rename>& open) {
  if (step <= 0 || steps <= step) return;
  const double rest = static_cast<double>(steps - step) / step;
  std::vector<DiskRoom> disks;
  for (auto& [n, f] : files_) {
    if (!f->keep.whole_steps) continue;
    const long at = std::ftell(f->fp);
    struct stat st {};
    if (at < 0 || ::fstat(fileno(f->fp), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    disk_of(disks, device_of(f->fp), f->keep.known_name(f->path)).rest +=
        static_cast<double>(at - std::max(f->keep.input_size, 0L)) * rest;
  }
  for (const HandOver::Deferred& d : hand_over_.deferred()) {
    struct stat st {};
    if (::stat(d.from.c_str(), &st) != 0) continue;
    disk_of(disks, static_cast<unsigned long long>(st.st_dev), d.to).rest +=
        static_cast<double>(st.st_size) * (d.one_per_step ? rest : 1.0);
  }
  for (const std::string& e : hand_over_.earlier_files(open)) {
    struct stat st {};
    if (::lstat(e.c_str(), &st) != 0 || st.st_nlink != 1) continue;
    for (DiskRoom& d : disks)
      if (d.device == static_cast<unsigned long long>(st.st_dev))
        d.freed += static_cast<double>(st.st_blocks) * 512.0;
  }
  const std::string refusal = disk_refusal(disks, step, steps);
  if (refusal.empty()) return;
  tell_listing({refusal}, nullptr);
  stop_run(refusal);
}

// The run's files take their names: the staged files still open (the
// listing and the graphics file) with those closed whole before, and the
// earlier series goes (file_safety.hpp, HandOver), once the rest of the run
// is known to fit on its disks.  The files of whole steps end at step
// `step` from here; the kill-safe one is kept whole from the disk the rest
// of the run needs.
void Units::hand_over(int step, int steps) {
  // The listing first: it takes its name last of all.
  std::vector<Rename> open;
  for (auto& [n, f] : files_)
    if (f->keep.staged() && (f->keep.whole_steps || n == LISTING)) {
      open.push_back({f->path, f->keep.own});
      if (n == LISTING) std::rotate(open.begin(), open.end() - 1, open.end());
    }
  check_disk(step, steps, open);
  std::string failed;
  std::vector<std::string> said;
  const int err = hand_over_.perform(open, failed, said);
  if (!said.empty()) tell_listing(said, nullptr);
  if (err != 0) {
    // Every rename was put back: the staged files go with the run, and the
    // earlier files stay.
    const std::string text = failed + ": " + std::strerror(err);
    tell_listing({text}, nullptr);
    stop_run(text);
  }
  for (const Rename& r : open)
    for (auto& [n, f] : files_)
      if (f->path == r.from) {
        f->path = f->keep.own;
        f->keep.own.clear();
      }
  for (auto& [n, f] : files_) {
    if (!f->keep.whole_steps) continue;
    f->keep.whole_size = std::ftell(f->fp);
    f->keep.whole_step = step;
  }
  whole_step_ = step;
  keep_graphics_whole(step, steps);
}

void Units::keep_graphics_whole(int step, int steps) {
  for (auto& [n, f] : files_) {
    if (!f->keep.kill_safe || f->keep.staged()) continue;
    DiskPlan plan{f->keep.whole_size, std::max(f->keep.input_size, 0L), 0, step, steps};
    const unsigned long long device = device_of(f->fp);
    for (const auto& [m, g] : files_)
      if (g != f && g->keep.whole_steps && device_of(g->fp) == device)
        plan.others += std::ftell(g->fp) - std::max(g->keep.input_size, 0L);
    std::string line;
    const int e = keep_whole(f->keep, f->fp, f->path, plan, line);
    // The cost of the second copy is said on the screen; a file written in
    // place, with the safety it lacks, in the listing too.
    if (f->keep.keeping == WholeKeeping::Pair && !line.empty())
      write_list(SCREEN, {line});
    else if (!line.empty())
      tell_listing({line}, nullptr);
    if (e != 0) {
      f->write_errno = e;
      write_failed(*f);
    }
  }
}

void Units::rewind(int n) {
  File& f = file(n, Access::Formatted);
  check_written(f, std::fflush(f.fp) == 0);
  std::rewind(f.fp);
  f.lines_read = 0;
  f.writing = false;
}

void Units::flush(int n) {
  auto it = files_.find(n);
  if (it != files_.end()) check_written(*it->second, std::fflush(it->second->fp) == 0);
}

void Units::flush_all() {
  for (auto& [n, f] : files_) check_written(*f, std::fflush(f->fp) == 0);
  if (screen_failed_) return;
  screen_->flush();
  if (!*screen_) screen_write_failed();
}

// The screen cannot take the run's messages (the standard output is a full
// device or a closed pipe): the listing says so, and the run stops; nothing
// more is written to the screen.
void Units::screen_write_failed() {
  screen_failed_ = true;
  const std::string text = "CANNOT WRITE TO THE SCREEN (STANDARD OUTPUT): RUN STOPPED";
  auto listing = files_.find(LISTING);
  if (listing != files_.end() && !std::ferror(listing->second->fp)) {
    std::fputc(' ', listing->second->fp);
    std::fputs(text.c_str(), listing->second->fp);
    std::fputc('\n', listing->second->fp);
  }
  stop_run(text);
}

bool Units::close_all(bool complete) {
  bool all_done = true;
  // Every buffer goes out while the listing is still open to take the
  // message of a file that cannot be written; after such a failure the run
  // has failed, and the staged files are dropped.
  if (complete)
    for (auto& [n, f] : files_)
      if (std::fflush(f->fp) != 0 || std::ferror(f->fp)) {
        if (f->write_errno == 0) f->write_errno = errno != 0 ? errno : EIO;
        const int unit = n;
        const int err = f->write_errno;
        const bool listing = unit == LISTING;
        auto owned = std::move(f);
        files_.erase(unit);
        failed_units_.push_back(unit);
        const std::vector<std::string> lines = settle(*owned, err);
        tell_listing(lines, listing ? owned.get() : nullptr);
        complete = all_done = false;
        break;
      }
  // A whole run that had no step hands its files over now; one that failed
  // before its hand-over says which earlier files stay.
  std::string kept;
  if (hand_over_.holds_names() && complete) {
    try {
      hand_over(whole_step_, whole_step_);
    } catch (const RunStop&) {
      complete = all_done = false;
    }
  }
  if (hand_over_.holds_names() && !complete) kept = hand_over_.abandon(whole_step_);
  std::map<int, std::unique_ptr<File>> files = std::move(files_);
  files_.clear();
  for (auto& [n, f] : files) {
    try {
      finish(n, *f, complete ? Ending::Complete : Ending::Abandon);
    } catch (const RunStop&) {
      all_done = false;  // the message is out; the other files are still closed
    }
  }
  if (screen_ && !kept.empty() && !screen_failed_) *screen_ << ' ' << kept << '\n';
  if (screen_) screen_->flush();
  if (screen_ && !*screen_) screen_failed_ = true;
  return all_done && !screen_failed_;
}

Units::File& Units::file(int n, Access access) {
  auto it = files_.find(n);
  if (it != files_.end()) return *it->second;
  // A unit used without an open by name goes to fort.N; an existing file is kept
  // so that reading such a unit reads what is there.
  const std::string path = "fort." + std::to_string(n);
  std::FILE* fp = std::fopen(path.c_str(), "r+b");
  if (!fp) fp = std::fopen(path.c_str(), "w+b");
  return keep(n, fp, path, path, access, 0);
}

Units::File& Units::keep(int n, std::FILE* fp, const std::string& path, const std::string& what,
                         Access access, int record_length) {
  if (!fp) io_failure(*this, "CANNOT OPEN FILE " + what + ": " + std::strerror(errno));
  auto f = std::make_unique<File>();
  f->path = path;
  f->access = access;
  f->record_length = record_length;
  f->fp = fp;
  File& ref = *f;
  files_[n] = std::move(f);
  return ref;
}

// A sequential write ends the file after the records it writes, as after a
// rewind: what an earlier, longer write left past this point is cut off, so
// that a reader never meets old records after the new ones.
void Units::start_writing(File& f) {
  std::fseek(f.fp, 0, SEEK_CUR);
  f.writing = true;
  if (f.append) return;
  const long at = std::ftell(f.fp);
  struct stat st {};
  if (at < 0 || fstat(fileno(f.fp), &st) != 0) return;         // not a file with a position
  const bool longer = S_ISREG(st.st_mode) && st.st_size > at;  // devices are left alone
  if (longer && ftruncate(fileno(f.fp), static_cast<off_t>(at)) != 0)
    io_failure(*this, "CANNOT TRUNCATE FILE " + f.path + ": " + std::strerror(errno));
}

// ---- formatted text -------------------------------------------------------

void Units::write_line(int n, std::string_view text) {
  if (n == SCREEN) {
    if (screen_failed_) return;
    screen_->write(text.data(), static_cast<std::streamsize>(text.size()));
    screen_->put('\n');
    screen_->flush();
    if (!*screen_) screen_write_failed();
    return;
  }
  if (unit_failed(n)) return;
  File& f = file(n, Access::Formatted);
  if (!f.writing) start_writing(f);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f.fp) == text.size() &&
                  std::fputc('\n', f.fp) != EOF;
  if (!ok) write_failed(f);
}

void Units::write(int n, std::string_view layout, std::span<const fio::Item> items) {
  // The record buffers are kept between calls so that listing lines do not
  // allocate once their strings have grown.
  thread_local std::vector<std::string> records;
  const int nrec = fio::format_to(records, layout, items);
  for (int i = 0; i < nrec; ++i) write_line(n, records[static_cast<std::size_t>(i)]);
}

void Units::write_list(int n, std::span<const fio::Item> items) {
  thread_local std::string line;
  fio::list_write_to(line, items);
  write_line(n, line);
}

bool Units::try_read_line(int n, std::string& line) {
  line.clear();
  if (n == KEYBOARD) {
    if (!std::getline(*keyboard_, line)) return false;
    ++keyboard_lines_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  File& f = file(n, Access::Formatted);
  if (f.writing) {
    std::fseek(f.fp, 0, SEEK_CUR);
    f.writing = false;
  }
  // A line ends at LF, CR-LF or a lone CR.  At most MAX_LINE characters are
  // kept; the rest of a longer line is skipped, noting whether it held text.
  f.cut_text = false;
  int c;
  bool any = false;
  while ((c = std::fgetc(f.fp)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::fgetc(f.fp);
      if (next != '\n' && next != EOF) std::ungetc(next, f.fp);
      break;
    }
    if (line.size() < MAX_LINE)
      line.push_back(static_cast<char>(c));
    else if (c != ' ')
      f.cut_text = true;
  }
  if (!any) return false;
  // A UTF-8 byte-order mark before the first line is no part of it.
  if (f.lines_read == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  ++f.lines_read;
  return true;
}

bool Units::last_line_cut(int n) const {
  auto it = files_.find(n);
  return it != files_.end() && it->second->cut_text;
}

std::string Units::read_line(int n) {
  std::string line;
  if (!try_read_line(n, line)) {
    // A signal ends a read of the console: the run stops as interrupted.
    if (n == KEYBOARD) check_interrupt();
    const std::string where = n == KEYBOARD ? std::string("THE CONSOLE") : path(n);
    io_failure(*this, "END OF FILE ON UNIT " + std::to_string(n) + " (" + where + ")");
  }
  return line;
}

long Units::line_number(int n) const {
  if (n == KEYBOARD) return keyboard_lines_;
  auto it = files_.find(n);
  return it == files_.end() ? 0 : it->second->lines_read;
}

void Units::set_free_cards(int n, bool free) {
  auto it = files_.find(n);
  if (it != files_.end()) it->second->free_cards = free;
}

bool Units::free_cards(int n) const {
  auto it = files_.find(n);
  return it != files_.end() && it->second->free_cards;
}

void Units::parse_card(int n, long line_no, const std::string& card, std::string_view layout,
                       std::span<const fio::Target> targets) {
  try {
    std::string rec = fio::card_image(card);
    fio::read_records(layout, std::span<const std::string>(&rec, 1), targets);
  } catch (const fio::FormatError& e) {
    io_failure(*this, "BAD INPUT IN " + (n == KEYBOARD ? std::string("THE CONSOLE") : path(n)) +
                          " LINE " + std::to_string(line_no) + ", FIELD " +
                          std::to_string(e.field) + ": " + e.what() + "\n CARD: " + card);
  }
}

void Units::read(int n, std::string_view layout, std::span<const fio::Target> targets) {
  const int nrec = fio::records_needed(layout, static_cast<int>(targets.size()));
  std::vector<std::string> recs;
  recs.reserve(static_cast<std::size_t>(nrec));
  for (int i = 0; i < nrec; ++i) recs.push_back(fio::card_image(read_line(n)));
  try {
    fio::read_records(layout, recs, targets);
  } catch (const fio::FormatError& e) {
    // The line of the record where the bad field is.
    const long line = line_number(n) - nrec + 1 + e.record_index;
    io_failure(*this, "BAD INPUT IN " + (n == KEYBOARD ? std::string("THE CONSOLE") : path(n)) +
                          " LINE " + std::to_string(line) + ", FIELD " + std::to_string(e.field) +
                          ": " + e.what() + "\n CARD: " + e.record_text);
  }
}

void Units::read_list(int n, std::span<const fio::Target> targets) {
  fio::ListReader reader(targets);
  while (!reader.done()) {
    std::string line = read_line(n);
    try {
      reader.feed(line);
    } catch (const fio::FormatError& e) {
      io_failure(*this, "BAD INPUT IN " + (n == KEYBOARD ? std::string("THE CONSOLE") : path(n)) +
                            " LINE " + std::to_string(line_number(n)) + ", VALUE " +
                            std::to_string(e.field) + ": " + e.what() + "\n CARD: " + line);
    }
  }
}

// ---- unformatted sequential -------------------------------------------------

void Units::write_record(int n, const void* data, std::size_t bytes) {
  if (unit_failed(n)) return;
  File& f = file(n, Access::Unformatted);
  if (!f.writing) start_writing(f);
  const std::uint32_t len = static_cast<std::uint32_t>(bytes);
  const bool ok = std::fwrite(&len, 4, 1, f.fp) == 1 &&
                  (bytes == 0 || std::fwrite(data, 1, bytes, f.fp) == bytes) &&
                  std::fwrite(&len, 4, 1, f.fp) == 1;
  if (!ok) write_failed(f);
}

bool Units::at_end(int n) {
  File& f = file(n, Access::Unformatted);
  if (f.writing) {
    std::fseek(f.fp, 0, SEEK_CUR);
    f.writing = false;
  }
  const int c = std::fgetc(f.fp);
  if (c == EOF) return true;
  std::ungetc(c, f.fp);
  return false;
}

std::size_t Units::read_record(int n, void* data, std::size_t bytes) {
  File& f = file(n, Access::Unformatted);
  if (f.writing) {
    std::fseek(f.fp, 0, SEEK_CUR);
    f.writing = false;
  }
  std::uint32_t len = 0, tail = 0;
  if (std::fread(&len, 4, 1, f.fp) != 1)
    io_failure(*this, "END OF FILE ON UNIT " + std::to_string(n) + " (" + f.path + ")");
  if (len < bytes)
    io_failure(*this, "RECORD TOO SHORT ON UNIT " + std::to_string(n) + " (" + f.path + ")");
  if (bytes && std::fread(data, 1, bytes, f.fp) != bytes)
    io_failure(*this, "END OF FILE ON UNIT " + std::to_string(n) + " (" + f.path + ")");
  std::fseek(f.fp, static_cast<long>(len - bytes), SEEK_CUR);
  if (std::fread(&tail, 4, 1, f.fp) != 1 || tail != len)
    io_failure(*this, "BAD RECORD FRAMING ON UNIT " + std::to_string(n) + " (" + f.path + ")");
  return len;
}

// ---- direct access ------------------------------------------------------------

void Units::write_direct(int n, long rec, const void* data, std::size_t bytes) {
  if (unit_failed(n)) return;
  File& f = file(n, Access::Direct);
  const long lrec = f.record_length > 0 ? f.record_length : static_cast<long>(bytes);
  std::fseek(f.fp, (rec - 1) * lrec, SEEK_SET);
  if (std::fwrite(data, 1, bytes, f.fp) != bytes) write_failed(f);
  f.writing = true;
}

void Units::read_direct(int n, long rec, void* data, std::size_t bytes) {
  File& f = file(n, Access::Direct);
  const long lrec = f.record_length > 0 ? f.record_length : static_cast<long>(bytes);
  check_written(f, std::fflush(f.fp) == 0);
  std::fseek(f.fp, (rec - 1) * lrec, SEEK_SET);
  f.writing = false;
  if (std::fread(data, 1, bytes, f.fp) != bytes)
    io_failure(*this, "READ PAST END OF DIRECT FILE ON UNIT " + std::to_string(n) + " (" +
                          f.path + "), RECORD " + std::to_string(rec));
}

}  // namespace flowfe
