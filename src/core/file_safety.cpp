#include "core/file_safety.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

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
  if (!write_all(fd,
                 record_head(k.whole_size, k.whole_step) +
                     std::filesystem::path(path).filename().string() + "\n",
                 0)) {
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

// The identity of a folder, and whether a path's folder is it.
struct FolderId {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FolderId&) const = default;
};

bool folder_id(const std::string& folder, FolderId& id) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

std::string leaf_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// An entry of a journal or of a record read in `folder`: a bare name is the
// file of that name there; a path counts only when its folder is `folder`
// itself.  "" for an entry outside it.
std::string entry_in(const std::string& folder, const std::string& entry) {
  if (entry.empty() || entry == "." || entry == "..") return "";
  if (entry.find('/') == std::string::npos) return in_folder(folder, entry.c_str());
  FolderId here, there;
  if (!folder_id(folder, here) || !folder_id(folder_of(entry), there) || !(here == there))
    return "";
  return in_folder(folder, leaf_of(entry).c_str());
}

// Renames `from` to `to` unless a file of that name exists (EEXIST): where
// the file system cannot refuse the replacement itself, the name is looked
// at first (the folder is locked by this run).
bool rename_to_free_name(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (!cannot_exchange(errno)) return false;
  if (exists(to)) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// The operations of a hand-over in one folder, by the names in it: the
// earlier files held under their held names, the staged files put in
// place, the held files dropped.  A journal file holds them; one whose
// hand-over failed, and is being put back, says so (`undo`).
struct Journal {
  std::vector<Rename> holds, places;
  std::vector<std::string> drops;
  bool undo = false;
  bool empty() const { return holds.empty() && places.empty() && drops.empty(); }
};

constexpr const char* JOURNAL_HEAD = "FLOWFE HAND-OVER 2";
constexpr const char* UNDO_HEAD = "FLOWFE HAND-OVER 2 PUT BACK";

std::string journal_text(const Journal& j) {
  std::string t = std::string(j.undo ? UNDO_HEAD : JOURNAL_HEAD) + "\n";
  for (const Rename& h : j.holds) t += "HOLD\n" + leaf_of(h.from) + "\n" + leaf_of(h.to) + "\n";
  for (const Rename& p : j.places) t += "PLACE\n" + leaf_of(p.from) + "\n" + leaf_of(p.to) + "\n";
  for (const std::string& d : j.drops) t += "DROP\n" + leaf_of(d) + "\n";
  return t + "END\n";
}

// A journal of `folder` read back: its entries as paths in that folder.
// Whole: true; false when it is not whole (never begun).  RENAME and REMOVE
// lines (a journal of full paths, under the head "FLOWFE HAND-OVER") read as
// places and drops.  `outside` gets an entry that lies outside the folder.
bool read_journal(const std::string& folder, const std::string& path, Journal& j,
                  std::string& outside) {
  std::ifstream in(path);
  std::string line, a, b;
  if (!std::getline(in, line) ||
      (line != JOURNAL_HEAD && line != UNDO_HEAD && line != "FLOWFE HAND-OVER"))
    return false;
  j.undo = line == UNDO_HEAD;
  auto take = [&](const std::string& entry) {
    std::string p = entry_in(folder, entry);
    if (p.empty() && outside.empty()) outside = entry;
    return p;
  };
  while (std::getline(in, line)) {
    if (line == "END") return true;
    const bool pair = line == "HOLD" || line == "PLACE" || line == "RENAME";
    if (pair && std::getline(in, a) && std::getline(in, b)) {
      (line == "HOLD" ? j.holds : j.places).push_back({take(a), take(b)});
    } else if ((line == "DROP" || line == "REMOVE") && std::getline(in, a)) {
      j.drops.push_back(take(a));
    } else {
      return false;
    }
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

// The journals of a hand-over: one in every folder whose files it renames.
struct FolderJournal {
  std::string folder;
  FolderId id;
  Journal ops;
  std::string path() const { return in_folder(folder, HANDOVER_JOURNAL); }
};

Journal& journal_of(std::vector<FolderJournal>& all, const std::string& file) {
  const std::string folder = folder_of(file);
  FolderId id;
  folder_id(folder, id);
  for (FolderJournal& f : all)
    if (f.id == id) return f.ops;
  all.push_back({folder, id, {}});
  return all.back().ops;
}

void remove_journals(const std::vector<FolderJournal>& all) {
  for (const FolderJournal& f : all) ::unlink(f.path().c_str());
}

// The files met so far, by their identity (the entry itself, a link not
// followed): a series of thousands is gone through once, not once a file.
class FileSet {
 public:
  // Adds the file `path` names; false when it does not exist or was there.
  bool add(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return ids_
        .insert({static_cast<unsigned long long>(st.st_dev),
                 static_cast<unsigned long long>(st.st_ino)})
        .second;
  }
  bool has(const std::string& path) const {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 &&
           ids_.count({static_cast<unsigned long long>(st.st_dev),
                       static_cast<unsigned long long>(st.st_ino)}) != 0;
  }

 private:
  std::set<std::pair<unsigned long long, unsigned long long>> ids_;
};

// Puts back the renames done, last first: `to` takes its name `from` again.
void put_back(const std::vector<Rename>& done, std::vector<std::string>& said) {
  for (auto r = done.rbegin(); r != done.rend(); ++r)
    if (std::rename(r->to.c_str(), r->from.c_str()) != 0)
      said.push_back("CANNOT PUT " + r->to + " BACK AS " + r->from + ": " + std::strerror(errno));
}

}  // namespace

void HandOver::defer(const std::string& staged, const std::string& own, bool one_per_step) {
  reopened(own);
  deferred_.push_back({staged, own, one_per_step});
}

void HandOver::reopened(const std::string& own) {
  std::erase_if(deferred_, [&](const Deferred& d) { return d.to == own; });
}

void HandOver::also_remove(const std::vector<std::string>& earlier) {
  removals_.insert(removals_.end(), earlier.begin(), earlier.end());
}

std::vector<Rename> HandOver::places(const std::vector<Rename>& open) const {
  // The staged files closed before, the open ones but the first (the
  // listing), and the listing last of all.
  std::vector<Rename> places;
  for (const Deferred& d : deferred_) places.push_back({d.from, d.to});
  for (std::size_t i = 1; i < open.size(); ++i) places.push_back(open[i]);
  if (!open.empty()) places.push_back(open.front());
  return places;
}

std::vector<std::string> HandOver::earlier_files(const std::vector<Rename>& open) const {
  const std::vector<Rename> put = places(open);
  FileSet staged, met;
  for (const Rename& p : put) staged.add(p.from);
  std::vector<std::string> earlier;
  // The earlier series first, but a name the run writes anew (its own
  // staged file by now: a killed run's staged file of that name was
  // counted with the series), then the files the run's own replace.
  for (const std::string& r : removals_)
    if (!staged.has(r) && met.add(r)) earlier.push_back(r);
  for (const Rename& p : put)
    if (met.add(p.to)) earlier.push_back(p.to);
  return earlier;
}

int HandOver::perform(const std::vector<Rename>& open, std::string& failed,
                      std::vector<std::string>& said) {
  std::vector<FolderJournal> journals;
  std::vector<Rename> holds;
  for (const std::string& e : earlier_files(open)) {
    holds.push_back({e, held_name(e)});
    journal_of(journals, e).holds.push_back(holds.back());
  }
  const std::vector<Rename> put = places(open);
  for (const Rename& p : put) journal_of(journals, p.to).places.push_back(p);
  for (const Rename& h : holds) journal_of(journals, h.from).drops.push_back(h.to);
  for (const FolderJournal& f : journals) {
    if (write_journal(f.path(), f.ops)) continue;
    const int err = errno != 0 ? errno : EIO;
    failed = "CANNOT WRITE FILE " + f.path();
    ::unlink(f.path().c_str());
    remove_journals(journals);
    return err;
  }
  // The earlier files step aside, then the run's files take their names:
  // every one a rename that can be put back, so that a failure leaves the
  // earlier files as they were.
  std::vector<Rename> held, placed;
  auto undo = [&](const Rename& what, int err) {
    failed = "CANNOT RENAME " + what.from + " TO " + what.to;
    // The journals say first that the hand-over is being put back: a run
    // killed while it is puts it back, never carries it on.
    for (FolderJournal& f : journals) {
      f.ops.undo = true;
      write_journal(f.path(), f.ops);
    }
    put_back(placed, said);
    put_back(held, said);
    remove_journals(journals);
    return err;
  };
  for (const Rename& h : holds) {
    if (!rename_to_free_name(h.from, h.to)) return undo(h, errno);
    held.push_back(h);
  }
  for (const Rename& p : put) {
    if (std::rename(p.from.c_str(), p.to.c_str()) != 0) return undo(p, errno);
    placed.push_back(p);
  }
  for (const Rename& h : held)
    if (::unlink(h.to.c_str()) != 0 && errno != ENOENT)
      said.push_back("CANNOT REMOVE FILE " + h.to + ": " + std::strerror(errno));
  remove_journals(journals);
  done_ = true;
  deferred_.clear();
  removals_.clear();
  return 0;
}

std::string HandOver::abandon(int whole_step) {
  std::vector<std::string> kept;
  for (const std::string& n : named_)
    if (exists(n)) kept.push_back(n);
  named_.clear();
  FileSet series;
  std::size_t count = 0;
  for (const Deferred& d : deferred_) {
    ::unlink(d.from.c_str());
    if (series.add(d.to)) ++count;
  }
  deferred_.clear();
  for (const std::string& n : removals_)
    if (!n.ends_with(".part") && series.add(n)) ++count;
  if (kept.empty() && count == 0) return "";
  std::string text = "THE EARLIER FILES STAY AS THEY WERE (";
  for (std::size_t i = 0; i < kept.size(); ++i) text += (i > 0 ? ", " : "") + kept[i];
  if (count > 0)
    text +=
        (kept.empty() ? "" : ", AND ") + std::to_string(count) + " FILES OF THE EARLIER SERIES";
  return text + (whole_step > 0 ? "): NO STEP OF THIS RUN HAS WRITTEN RESULTS YET"
                                : "): NO STEP OF THIS RUN IS WHOLE");
}

// ---- before the hand-over --------------------------------------------------

std::string replace_obstacle(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  const std::string folder = folder_of(path);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0)
    return std::string(std::strerror(errno)) + " (ITS FOLDER " + folder +
           " CANNOT BE WRITTEN BY THIS USER)";
  const uid_t me = ::geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me)
    return std::string(std::strerror(EPERM)) +
           " (IT BELONGS TO ANOTHER USER, IN A FOLDER WHERE ONLY A FILE'S OWNER MAY REPLACE "
           "IT)";
  for (const std::string& p : {path, folder}) {
    int fd;
    do fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;
    int flags = 0;
    const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (got && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
      return std::string(std::strerror(EPERM)) + (p == path ? " (THE FILE" : " (ITS FOLDER") +
             " IS IMMUTABLE OR APPEND-ONLY, chattr +i OR +a)";
  }
  if (exists(held_name(path)))
    return "FILE " + held_name(path) +
           " STANDS WHERE IT WOULD BE HELD WHILE THE RUN'S FILES "
           "TAKE THEIR NAMES";
  return "";
}

void DiskRoom::add_free(const std::string& folder) {
  if (free < 0.0) free = free_bytes(folder);
}

std::string disk_refusal(const std::vector<DiskRoom>& disks, int step, int steps) {
  for (const DiskRoom& d : disks) {
    if (d.free < 0.0 || d.rest <= d.free + d.freed) continue;
    const double room = d.free + d.freed;
    std::string text = "THE DISK OF " + d.name + " HAS " + mb(d.free) + " FREE";
    if (d.freed > 0.0) text += " AND " + mb(d.freed) + " IN THE EARLIER FILES THIS RUN REPLACES";
    const double a_step = d.rest / std::max(steps - step, 1);
    text += ", LESS THAN THE " + mb(d.rest) + " THE REST OF THE RUN WRITES THERE (STEPS " +
            std::to_string(step + 1) + " TO " + std::to_string(steps) + " AT " + mb(a_step) +
            " A STEP: IT WOULD STOP FOR WANT OF DISK NEAR STEP " +
            std::to_string(step + static_cast<int>(room / a_step) + 1) +
            "): RUN STOPPED BEFORE ANY EARLIER FILE IS REPLACED";
    return text;
  }
  return "";
}

// ---- what a killed run left ---------------------------------------------------

namespace {

// A hand-over a killed run left in `folder`, carried on from where it
// stopped: the earlier files not yet held step aside (unless the run's
// files began to take their names, which comes after all of them), the
// staged files still there take their names, and the held files go.
int complete_journal(const Journal& j, std::string& failed, int& placed, int& dropped) {
  const bool placing = std::any_of(j.places.begin(), j.places.end(),
                                   [](const Rename& p) { return !exists(p.from); });
  for (const Rename& h : j.holds) {
    if (placing || !exists(h.from) || exists(h.to)) continue;
    if (std::rename(h.from.c_str(), h.to.c_str()) != 0) {
      failed = "CANNOT RENAME " + h.from + " TO " + h.to;
      return errno;
    }
  }
  for (const Rename& p : j.places) {
    if (!exists(p.from)) continue;
    if (std::rename(p.from.c_str(), p.to.c_str()) != 0) {
      failed = "CANNOT RENAME " + p.from + " TO " + p.to;
      return errno;
    }
    ++placed;
  }
  for (const std::string& d : j.drops)
    if (::unlink(d.c_str()) == 0) ++dropped;
  return 0;
}

// A hand-over that failed and was being put back when its run was killed:
// the run's files that took their names go back to their staged names
// (which the next run counts with the earlier series) and the held earlier
// files to theirs, last first.  Returns how many were put back.
int put_back_journal(const Journal& j) {
  int back = 0;
  for (auto p = j.places.rbegin(); p != j.places.rend(); ++p)
    if (!exists(p->from) && exists(p->to) && std::rename(p->to.c_str(), p->from.c_str()) == 0)
      ++back;
  for (auto h = j.holds.rbegin(); h != j.holds.rend(); ++h)
    if (exists(h->to) && !exists(h->from) && std::rename(h->to.c_str(), h->from.c_str()) == 0)
      ++back;
  return back;
}

void complete_hand_over(const std::string& folder, std::vector<std::string>& said) {
  const std::string journal = in_folder(folder, HANDOVER_JOURNAL);
  ::unlink((journal + ".part").c_str());  // a journal never begun
  if (!exists(journal)) return;
  Journal j;
  std::string outside;
  if (!read_journal(folder, journal, j, outside)) {
    ::unlink(journal.c_str());
    return;
  }
  const std::string head = "A RUN KILLED WHILE ITS FILES TOOK THEIR NAMES LEFT " + journal;
  if (!outside.empty()) {
    // A journal copied from another folder: the files it names are not
    // this run's to touch.
    said.push_back(head + ", WHICH NAMES " + outside +
                   " OUTSIDE ITS FOLDER: NOTHING OF IT IS CARRIED OUT; REMOVE IT");
    return;
  }
  if (j.undo) {
    const int back = put_back_journal(j);
    ::unlink(journal.c_str());
    said.push_back("A RUN KILLED WHILE IT PUT BACK THE FILES OF A HAND-OVER THAT FAILED LEFT " +
                   journal + ": PUT BACK NOW (" + std::to_string(back) + " FILES)");
    return;
  }
  std::string failed;
  int placed = 0, dropped = 0;
  if (const int err = complete_journal(j, failed, placed, dropped); err != 0) {
    said.push_back(head + ", WHICH CANNOT BE COMPLETED: " + failed + ": " + std::strerror(err));
    return;
  }
  ::unlink(journal.c_str());
  said.push_back(head + ": COMPLETED NOW (" + std::to_string(placed) +
                 " FILES TOOK THEIR NAMES, " + std::to_string(dropped) +
                 " EARLIER FILES REMOVED)");
}

void cut_back_in_place(const std::string& folder, std::vector<std::string>& said) {
  const std::string record = in_folder(folder, WHOLE_RECORD);
  std::ifstream in(record);
  if (!in) return;
  long size = -1;
  int step = 0;
  std::string entry;
  in >> size >> step;
  in.ignore(1);
  std::getline(in, entry);
  in.close();
  // The record names a file beside it; one copied from another folder
  // names none here.
  const std::string path = entry_in(folder, entry);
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
