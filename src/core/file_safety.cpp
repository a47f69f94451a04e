#include "core/file_safety.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_identity.hpp"

namespace flowfe {

const std::string& KeptFile::known_name(const std::string& path) const {
  if (!whole_name.empty()) return whole_name;
  return own.empty() ? path : own;
}

std::string cut_back_text(const std::string& name, int step) {
  if (step <= 0)
    return "FILE " + name + " CUT BACK TO THE END OF THE INPUT STAGE: NO STEP IS WHOLE";
  return "FILE " + name + " CUT BACK TO THE END OF STEP " + std::to_string(step) +
         ", THE LAST WHOLE STEP";
}

// ---- raw file operations ----------------------------------------------------

bool copy_range(int in, int out, long from, long to) {
  auto off_in = static_cast<loff_t>(from), off_out = static_cast<loff_t>(from);
  while (off_in < to) {
    const ssize_t n =
        ::copy_file_range(in, &off_in, out, &off_out, static_cast<std::size_t>(to - off_in), 0);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n == 0) {
      errno = EIO;  // the source is shorter than its recorded length
      return false;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;  // through a buffer where the file system cannot copy in the kernel
  }
  if (off_in >= to) return true;
  std::vector<char> buf(static_cast<std::size_t>(std::min<loff_t>(to - off_in, 1 << 20)));
  while (off_in < to) {
    const auto want = std::min(static_cast<std::size_t>(to - off_in), buf.size());
    const ssize_t got = ::pread(in, buf.data(), want, off_in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          ::pwrite(out, buf.data() + done, static_cast<std::size_t>(got - done), off_in + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    off_in += got;
  }
  return true;
}

bool exchange_names(const std::string& a, const std::string& b) {
  if (const char* no = std::getenv("FLOWFE_TEST_NO_EXCHANGE"); no && std::strcmp(no, "1") == 0) {
    errno = EINVAL;
    return false;
  }
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool truncate_to(const std::string& path, long size) {
  int rc;
  do rc = ::truncate(path.c_str(), static_cast<off_t>(size));
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

namespace {

bool cannot_exchange(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTTY;
}

std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string in_folder(const std::string& folder, const char* name) {
  return folder == "." ? std::string(name) : (std::filesystem::path(folder) / name).string();
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const auto a = std::filesystem::absolute(path, ec);
  return ec ? path : a.lexically_normal().string();
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes all of `text` at `offset` of `fd`.
bool write_all(int fd, const std::string& text, long offset) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::pwrite(fd, text.data() + done, text.size() - done,
                                 static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string mb(double bytes) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f MB", bytes / 1e6);
  return b;
}

// ---- the record of a file written in place ----

// The first line of the record: the whole length and its step, of fixed
// width, rewritten in place at every whole step (one write within a page,
// which a kill does not cut).
std::string record_head(long size, int step) {
  char b[40];
  std::snprintf(b, sizeof b, "%020ld %010d\n", size, step);
  return b;
}

int start_in_place(KeptFile& k, const std::string& path) {
  k.record = in_folder(folder_of(path), WHOLE_RECORD);
  int fd;
  do fd = ::open(k.record.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (!write_all(fd, record_head(k.whole_size, k.whole_step) + absolute(path) + "\n", 0)) {
    const int err = errno != 0 ? errno : EIO;
    ::close(fd);
    ::unlink(k.record.c_str());
    return err;
  }
  k.record_fd = fd;
  k.keeping = WholeKeeping::InPlace;
  return 0;
}

void end_in_place(KeptFile& k) {
  if (k.record_fd >= 0) ::close(k.record_fd);
  k.record_fd = -1;
  if (!k.record.empty()) ::unlink(k.record.c_str());
  k.record.clear();
  k.keeping = WholeKeeping::Plain;
}

// The file open on `fp` under `path` is copied to its staged name and the two
// names exchanged: the copy holds the own name, whole, and the stream writes
// on under the staged name.  -1 when the file system cannot exchange names.
int start_pair(KeptFile& k, std::FILE* fp, std::string& path) {
  const std::string part = staged_name(path);
  int out;
  do out = ::open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (out < 0 && errno == EINTR);
  if (out < 0) return errno;
  int err = 0;
  if (!copy_range(fileno(fp), out, 0, k.whole_size))
    err = errno != 0 ? errno : EIO;
  else if (!exchange_names(part, path))
    err = cannot_exchange(errno) ? -1 : errno;
  if (err != 0) {
    ::close(out);
    ::unlink(part.c_str());
    return err;
  }
  k.whole_name = path;
  k.whole_fd = out;
  path = part;
  k.keeping = WholeKeeping::Pair;
  return 0;
}

const char* const IN_PLACE_RISK =
    "IT IS WRITTEN IN PLACE: A RUN KILLED OUTRIGHT (SIGKILL) MAY LEAVE ITS LAST STEP CUT, "
    "WHICH THE NEXT RUN IN ITS FOLDER CUTS BACK (FROM THE RECORD flowfe.whole)";

double free_bytes(const std::string& folder) {
  struct statvfs s {};
  if (::statvfs(folder.c_str(), &s) != 0) return -1.0;
  return static_cast<double>(s.f_bavail) * static_cast<double>(s.f_frsize);
}

// The Pair's second copy could not be brought up for want of disk: the
// written file, whole under the own name, is written in place from here.
int switch_to_in_place(KeptFile& k, std::string& path, std::string& said) {
  ::close(k.whole_fd);
  k.whole_fd = -1;
  ::unlink(path.c_str());
  path = k.whole_name;
  k.whole_name.clear();
  said = "THE DISK OF THE GRAPHICS FILE " + path +
         " HAS NO ROOM LEFT FOR ITS SECOND COPY AFTER STEP " + std::to_string(k.whole_step) +
         ": " + IN_PLACE_RISK;
  return start_in_place(k, path);
}

// The file system stopped exchanging names (a folder moved to another file
// system under a running program): the written file, whole at `at`, takes
// the own name by a plain rename, and is written in place from here.
int names_lost_exchange(KeptFile& k, std::string& path, long at, int step, std::string& said) {
  if (std::rename(path.c_str(), k.whole_name.c_str()) != 0) return errno;
  ::close(k.whole_fd);
  k.whole_fd = -1;
  path = k.whole_name;
  k.whole_name.clear();
  k.whole_size = at;
  k.whole_step = step;
  said = "THE FILE SYSTEM OF THE GRAPHICS FILE " + path +
         " CANNOT EXCHANGE TWO NAMES IN ONE STEP (RENAME_EXCHANGE) AFTER STEP " +
         std::to_string(step) + ": " + IN_PLACE_RISK;
  return start_in_place(k, path);
}

}  // namespace

long DiskPlan::growth() const {
  const int rest = std::max(steps - step, 0);
  return step > 0 ? (size - input_size) / step * rest : 0;
}

long DiskPlan::others_growth() const {
  const int rest = std::max(steps - step, 0);
  return step > 0 ? others / step * rest : 0;
}

int keep_whole(KeptFile& k, std::FILE* fp, std::string& path, const DiskPlan& plan,
               std::string& said) {
  struct stat st {};
  if (::fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // /dev/null
  if (plan.steps <= plan.step) return 0;  // the run ends with this step
  const long growth = plan.growth();
  // A file that did not grow in its first steps is written in place at no
  // cost: a later write, if any, is cut back by the next run.
  if (growth <= 0) return start_in_place(k, path);
  const double need = static_cast<double>(plan.size) + 2.0 * static_cast<double>(growth) +
                      static_cast<double>(plan.others_growth());
  const double room = free_bytes(folder_of(path));
  if (room >= 0.0 && room < need) {
    said =
        "THE DISK OF THE GRAPHICS FILE " + path + " HAS " + mb(room) + " FREE, LESS THAN THE " +
        mb(need) + " THE RUN NEEDS WITH A SECOND COPY OF IT (STEPS " +
        std::to_string(plan.step + 1) + " TO " + std::to_string(plan.steps) + " AT " +
        mb(static_cast<double>(growth) / (plan.steps - plan.step)) + " A STEP): " + IN_PLACE_RISK;
    // Even in place the rest of the run may not fit: said with the step
    // near which the disk fills, at the pace of the steps so far.
    const double rest = static_cast<double>(growth + plan.others_growth());
    if (rest > room) {
      const double a_step = rest / (plan.steps - plan.step);
      said += ". NOR DOES IT HOLD THE " + mb(rest) +
              " THE REST OF THE RUN WRITES: IT WILL STOP FOR WANT OF DISK NEAR STEP " +
              std::to_string(plan.step + static_cast<int>(room / a_step) + 1) +
              ", ITS FILES CUT BACK TO THE LAST WHOLE STEP";
    }
    return start_in_place(k, path);
  }
  const std::string own = path;
  const int err = start_pair(k, fp, path);
  if (err == -1) {
    said = "THE FILE SYSTEM OF THE GRAPHICS FILE " + own +
           " CANNOT EXCHANGE TWO NAMES IN ONE STEP (RENAME_EXCHANGE): " + IN_PLACE_RISK;
    return start_in_place(k, path);
  }
  if (err == 0)
    said = "THE GRAPHICS FILE " + own +
           " IS KEPT WHOLE UNDER ITS NAME AT EVERY STEP BY A SECOND COPY: ABOUT " +
           mb(2.0 * static_cast<double>(plan.size + growth)) + " OF DISK AT THE END OF THE RUN";
  return err;
}

int pass_whole_step(KeptFile& k, std::FILE*& fp, std::string& path, long at, int step,
                    std::string& said) {
  const long from = std::max(k.whole_size, 0L);
  if (k.keeping == WholeKeeping::InPlace) {
    if (!write_all(k.record_fd, record_head(at, step), 0)) return errno != 0 ? errno : EIO;
  } else if (k.keeping == WholeKeeping::Pair && at != k.whole_size) {
    // The written file takes the own name in one step: the whole step is
    // there from here on, whatever happens next.
    if (!exchange_names(path, k.whole_name)) {
      if (!cannot_exchange(errno)) return errno != 0 ? errno : EIO;
      return names_lost_exchange(k, path, at, step, said);
    }
    k.whole_size = at;
    k.whole_step = step;
    const int written = fileno(fp);
    if (!copy_range(written, k.whole_fd, from, at)) {
      const int err = errno != 0 ? errno : EIO;
      if (err == ENOSPC || err == EDQUOT) {
        // Written on in place: fp holds the own name, whole.
        return switch_to_in_place(k, path, said);
      }
      return err;
    }
    std::FILE* next = ::fdopen(k.whole_fd, "r+b");
    if (next == nullptr || std::fseek(next, 0, SEEK_END) != 0) return errno != 0 ? errno : EIO;
    k.whole_fd = ::dup(written);
    std::fclose(fp);
    fp = next;
    return 0;
  }
  k.whole_size = at;
  k.whole_step = step;
  return 0;
}

int finish_kept(KeptFile& k, std::string& path) {
  if (k.keeping == WholeKeeping::InPlace) end_in_place(k);
  if (k.keeping != WholeKeeping::Pair) return 0;
  ::close(k.whole_fd);
  k.whole_fd = -1;
  if (std::rename(path.c_str(), k.whole_name.c_str()) != 0) return errno;
  path = k.whole_name;
  k.whole_name.clear();
  k.keeping = WholeKeeping::Plain;
  return 0;
}

void drop_kept(KeptFile& k, const std::string& path) {
  if (k.keeping == WholeKeeping::Pair) {
    if (k.whole_fd >= 0) ::close(k.whole_fd);
    k.whole_fd = -1;
    ::unlink(path.c_str());
  } else if (k.keeping == WholeKeeping::InPlace) {
    truncate_to(path, k.whole_size);
    end_in_place(k);
  }
}

// ---- files of a failed run -----------------------------------------------------

std::string settle_failed_file(KeptFile& k, const std::string& path, bool created) {
  if (k.keeping != WholeKeeping::Plain) {
    // Its own name holds the last whole step (cut back to it in place).
    const std::string name = k.known_name(path);
    drop_kept(k, path);
    return cut_back_text(name, k.whole_step);
  }
  if (k.staged() || (created && k.whole_size < 0)) {
    ::unlink(path.c_str());
    return "";
  }
  if (k.whole_size >= 0 && truncate_to(path, k.whole_size))
    return cut_back_text(path, k.whole_step);
  return "";
}

void abandon_file(KeptFile& k, const std::string& path, bool created, bool failed, bool listing) {
  if (k.keeping != WholeKeeping::Plain) {
    drop_kept(k, path);  // its own name holds the last whole step
    return;
  }
  struct stat st {};
  const bool name_free = k.staged() && ::lstat(k.own.c_str(), &st) != 0 && errno == ENOENT;
  if (k.staged() && k.keep_when_new && !failed && name_free) {
    if (std::rename(path.c_str(), k.own.c_str()) != 0) ::unlink(path.c_str());
  } else if (!k.staged() && k.whole_size >= 0 && (failed || !listing)) {
    if (!truncate_to(path, k.whole_size) && failed) ::unlink(path.c_str());
  } else if (k.staged() || (created && failed)) {
    ::unlink(path.c_str());
  }
}

// ---- the hand-over ----------------------------------------------------------

namespace {

// The hand-over's operations in the order they are carried out: a rename
// (`to` not empty) or a removal.
struct Op {
  std::string from, to;
};
using Journal = std::vector<Op>;

std::string journal_text(const Journal& j) {
  std::string t = "FLOWFE HAND-OVER\n";
  for (const Op& op : j)
    t += op.to.empty() ? "REMOVE\n" + op.from + "\n" : "RENAME\n" + op.from + "\n" + op.to + "\n";
  return t + "END\n";
}

// A journal read back; false when it is not whole (never begun).
bool read_journal(const std::string& path, Journal& j) {
  std::ifstream in(path);
  std::string line, a, b;
  if (!std::getline(in, line) || line != "FLOWFE HAND-OVER") return false;
  while (std::getline(in, line)) {
    if (line == "END") return true;
    if (line == "RENAME" && std::getline(in, a) && std::getline(in, b) && !b.empty())
      j.push_back({a, b});
    else if (line == "REMOVE" && std::getline(in, a))
      j.push_back({a, ""});
    else
      return false;
  }
  return false;
}

// Writes the journal whole under its name: first under a name of its own,
// then renamed, so that its name never holds a part of it.
bool write_journal(const std::string& path, const Journal& j) {
  const std::string part = path + ".part";
  int fd;
  do fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool ok = write_all(fd, journal_text(j), 0);
  const int err = errno;
  ::close(fd);
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
    if (!ok) errno = err;
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

// Carries out the operations in order: the renames whose staged file is
// still there (a journal completed again skips what was done) and the
// removals.  Returns 0 or the errno of the first rename that failed, named
// in `failed`; a removal that fails is said in `said`.
int carry_out(const Journal& j, std::string& failed, std::vector<std::string>& said, int& renamed,
              int& removed) {
  for (const Op& op : j) {
    if (op.to.empty()) {
      if (::unlink(op.from.c_str()) == 0)
        ++removed;
      else if (errno != ENOENT)
        said.push_back("CANNOT REMOVE FILE " + op.from + ": " + std::strerror(errno));
      continue;
    }
    if (!exists(op.from)) continue;
    if (std::rename(op.from.c_str(), op.to.c_str()) != 0) {
      failed = "CANNOT RENAME " + op.from + " TO " + op.to;
      return errno;
    }
    ++renamed;
  }
  return 0;
}

bool among(const std::string& name, const std::vector<Rename>& renames) {
  return std::any_of(renames.begin(), renames.end(), [&](const Rename& r) {
    return same_file(name, r.from) || same_file(name, r.to);
  });
}

}  // namespace

void HandOver::defer(const std::string& staged, const std::string& own) {
  reopened(own);
  deferred_.push_back({staged, own});
}

void HandOver::reopened(const std::string& own) {
  std::erase_if(deferred_, [&](const Rename& r) { return r.to == own; });
}

int HandOver::perform(const std::vector<Rename>& open, std::string& failed,
                      std::vector<std::string>& said) {
  // The staged files closed before, the open ones but the first (the
  // listing), the earlier files, and the listing last of all: a listing
  // under its own name tells that the whole hand-over was done.
  std::vector<Rename> renames;
  for (const Rename& r : deferred_) renames.push_back({absolute(r.from), absolute(r.to)});
  for (std::size_t i = 1; i < open.size(); ++i)
    renames.push_back({absolute(open[i].from), absolute(open[i].to)});
  if (!open.empty()) renames.push_back({absolute(open.front().from), absolute(open.front().to)});
  Journal j;
  for (std::size_t i = 0; i + (open.empty() ? 0 : 1) < renames.size(); ++i)
    j.push_back({renames[i].from, renames[i].to});
  // A name the run writes anew is replaced by its rename, not removed: the
  // staged file of a killed run is this run's own staged file by now.
  for (const std::string& r : removals_)
    if (!among(r, renames)) j.push_back({absolute(r), ""});
  if (!open.empty()) j.push_back({renames.back().from, renames.back().to});
  done_ = true;
  deferred_.clear();
  removals_.clear();
  if (j.empty()) return 0;
  // The journal goes where the next run looks first: the working folder,
  // or beside the listing (the first of `open`) when it cannot be written.
  const std::string folder =
      ::access(".", W_OK | X_OK) == 0 || open.empty() ? "." : folder_of(open.front().to);
  const std::string journal = absolute(in_folder(folder, HANDOVER_JOURNAL));
  if (!write_journal(journal, j)) {
    failed = "CANNOT WRITE FILE " + journal;
    return errno != 0 ? errno : EIO;
  }
  int renamed = 0, removed = 0;
  const int err = carry_out(j, failed, said, renamed, removed);
  if (err == 0) ::unlink(journal.c_str());
  return err;
}

std::string HandOver::abandon() {
  std::vector<std::string> kept;
  for (const std::string& n : named_)
    if (exists(n)) kept.push_back(n);
  named_.clear();
  std::vector<std::string> series;
  auto count = [&](const std::string& n) {
    if (!exists(n)) return;
    for (const std::string& s : series)
      if (same_file(s, n)) return;
    series.push_back(n);
  };
  for (const Rename& r : deferred_) {
    ::unlink(r.from.c_str());
    count(r.to);
  }
  deferred_.clear();
  for (const std::string& n : removals_)
    if (!n.ends_with(".part")) count(n);
  if (kept.empty() && series.empty()) return "";
  std::string text = "THE EARLIER FILES STAY AS THEY WERE (";
  for (std::size_t i = 0; i < kept.size(); ++i) text += (i > 0 ? ", " : "") + kept[i];
  if (!series.empty())
    text += (kept.empty() ? "" : ", AND ") + std::to_string(series.size()) +
            " FILES OF THE EARLIER SERIES";
  return text + "): NO STEP OF THIS RUN IS WHOLE";
}

// ---- what a killed run left ---------------------------------------------------

namespace {

void complete_hand_over(const std::string& folder, std::vector<std::string>& said) {
  const std::string journal = in_folder(folder, HANDOVER_JOURNAL);
  ::unlink((journal + ".part").c_str());  // a journal never begun
  if (!exists(journal)) return;
  Journal j;
  if (!read_journal(journal, j)) {
    ::unlink(journal.c_str());
    return;
  }
  std::string failed;
  int renamed = 0, removed = 0;
  if (const int err = carry_out(j, failed, said, renamed, removed); err != 0) {
    said.push_back("A RUN KILLED WHILE ITS FILES TOOK THEIR NAMES LEFT " + journal +
                   ", WHICH CANNOT BE COMPLETED: " + failed + ": " + std::strerror(err));
    return;
  }
  ::unlink(journal.c_str());
  said.push_back("A RUN KILLED WHILE ITS FILES TOOK THEIR NAMES LEFT " + journal +
                 ": COMPLETED NOW (" + std::to_string(renamed) + " FILES TOOK THEIR NAMES, " +
                 std::to_string(removed) + " EARLIER FILES REMOVED)");
}

void cut_back_in_place(const std::string& folder, std::vector<std::string>& said) {
  const std::string record = in_folder(folder, WHOLE_RECORD);
  std::ifstream in(record);
  if (!in) return;
  long size = -1;
  int step = 0;
  std::string path;
  in >> size >> step;
  in.ignore(1);
  std::getline(in, path);
  in.close();
  struct stat st {};
  if (size >= 0 && !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > size) {
    if (truncate_to(path, size))
      said.push_back("A KILLED RUN LEFT " + path + " CUT IN STEP " + std::to_string(step + 1) +
                     ": " + cut_back_text(path, step));
    else
      said.push_back("A KILLED RUN LEFT " + path + " CUT IN STEP " + std::to_string(step + 1) +
                     ", WHICH CANNOT BE CUT BACK: " + std::strerror(errno));
  }
  ::unlink(record.c_str());
}

}  // namespace

std::vector<std::string> recover_folder(const std::string& folder) {
  std::vector<std::string> said;
  complete_hand_over(folder, said);
  cut_back_in_place(folder, said);
  return said;
}

}  // namespace flowfe
