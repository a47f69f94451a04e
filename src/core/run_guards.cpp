#include "core/run_guards.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/file_safety.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// The pid of the process that holds a lock on the file open on `fd`, from
// /proc/locks ("" when it does not say).
std::string lock_holder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "";
  std::ifstream in("/proc/locks");
  std::string line;
  std::string inode(1, ':');
  inode += std::to_string(static_cast<unsigned long>(st.st_ino));
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, kind, mode, access, pid, where;
    if (!(f >> id >> kind)) continue;
    if (kind == "->") f >> kind;  // a waiter
    if (!(f >> mode >> access >> pid >> where)) continue;
    if (kind == "FLOCK" && where.size() > inode.size() &&
        where.compare(where.size() - inode.size(), inode.size(), inode) == 0)
      return pid;
  }
  return "";
}
}  // namespace

namespace {
// The folder a file goes to ("." for a bare name).
std::string folder_of(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A new lock file is readable by all and writable by whoever may write the
// folder (its group, or everyone in a world-writable one), whatever this
// user's umask: a run of another user there opens it read-write.
void share_lock_file(int fd, const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return;
  mode_t mode = 0644;
  if ((st.st_mode & S_IWGRP) != 0) mode |= S_IWGRP;
  if ((st.st_mode & S_IWOTH) != 0) mode |= S_IWOTH;
  ::fchmod(fd, mode);
}

// Opens the lock file: made anew, or the one that is there, read-write or,
// when this user may not write it (another user's), read-only: a lock needs
// no write access.  -1 with errno when it cannot be opened at all.
int open_lock_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    share_lock_file(fd, folder_of(path));
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}
}  // namespace

FolderLock::Outcome FolderLock::take(const std::string& path, std::string& why) {
  const int fd = open_lock_file(path);
  if (fd < 0) {
    const int err = errno;
    // A folder this user cannot write takes none of this run's files: it
    // needs no lock (a file named into it fails at its own open).
    if ((err == EACCES || err == EPERM || err == EROFS) &&
        ::access(folder_of(path).c_str(), W_OK) != 0)
      return Outcome::NotNeeded;
    why = std::string("CANNOT BE OPENED: ") + std::strerror(err);
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    why = err == EWOULDBLOCK ? lock_holder(fd)
                             : std::string("CANNOT BE LOCKED: ") + std::strerror(err);
    ::close(fd);
    return err == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
  }
  // The file stays empty: a run changes nothing in it, and the holder is
  // found through the system's table of locks.
  fd_ = fd;
  return Outcome::Taken;
}

namespace {
std::string lock_path(const std::string& folder) {
  return folder == "." ? std::string(LOCK_FILE)
                       : (std::filesystem::path(folder) / LOCK_FILE).string();
}

[[noreturn]] void lock_stop(Units& units, const std::string& text) {
  units.write_list(SCREEN, {text});
  stop_run(text);
}
}  // namespace

bool RunLocks::holds(const std::string& folder) const {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  return std::any_of(locks_.begin(), locks_.end(), [&](const Held& h) {
    return h.device == static_cast<unsigned long long>(st.st_dev) &&
           h.inode == static_cast<unsigned long long>(st.st_ino);
  });
}

void RunLocks::take(Units& units, const std::string& folder, const std::string& for_file) {
  const std::string path = lock_path(folder);
  auto lock = std::make_unique<FolderLock>();
  std::string why;
  const FolderLock::Outcome got = lock->take(path, why);
  if (got == FolderLock::Outcome::NotNeeded) return;
  if (got == FolderLock::Outcome::Failed)
    lock_stop(units, "LOCK FILE " + path + " " + why + ": RUN STOPPED");
  if (got == FolderLock::Outcome::Busy) {
    const std::string holder =
        "(PID " + (why.empty() ? std::string("UNKNOWN") : why) + ", LOCK FILE " + path + ")";
    lock_stop(units, for_file.empty()
                         ? "THIS FOLDER IS IN USE BY ANOTHER RUN " + holder + ": RUN STOPPED"
                         : "FILE " + for_file + " WOULD GO INTO A FOLDER IN USE BY ANOTHER RUN " +
                               holder + ": RUN STOPPED");
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    lock_stop(units,
              "FOLDER " + folder + " CANNOT BE READ: " + std::strerror(errno) + ": RUN STOPPED");
  locks_.push_back({static_cast<unsigned long long>(st.st_dev),
                    static_cast<unsigned long long>(st.st_ino), std::move(lock)});
  // The folder is this run's now: what a killed run left unsettled in it is
  // settled before anything else (file_safety.hpp).
  for (const std::string& line : recover_folder(folder)) units.write_list(SCREEN, {line});
}

void RunLocks::lock_working_folder(Units& units) {
  if (!holds(".")) take(units, ".", "");
}

void RunLocks::lock_folder_of(Units& units, const std::string& file) {
  const std::string folder = folder_of(file);
  if (!holds(folder)) take(units, folder, file);
}

namespace {
// The one variable a signal handler may set: the signal that came.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int sig) { interrupted = sig; }
}  // namespace

void watch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a read of the console returns at once
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    // A signal the run was started with ignored stays ignored: SIGHUP under
    // nohup, SIGINT and SIGQUIT in a job a shell started in the background.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  ignore_file_size_signal();
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

int interrupt_signal() { return interrupted; }

std::string signal_name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "SIGNAL " + std::to_string(sig);
  }
}

void check_interrupt() {
  const int sig = interrupted;
  if (sig != 0) throw RunStop(128 + sig, "interrupted");
}

namespace {
// A "Name:   value kB" line of a /proc file, in MB (0 when absent).
double proc_kb_mb(const char* file, const char* key) {
  std::ifstream in(file);
  std::string line;
  const std::size_t k = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, k, key) == 0 && line.size() > k && line[k] == ':') {
      std::istringstream v(line.substr(k + 1));
      double kb = 0;
      v >> kb;
      return kb * 1024.0 / 1e6;
    }
  return 0.0;
}
}  // namespace

MemoryRoom memory_room() {
  MemoryRoom r;
  r.machine_mb = proc_kb_mb("/proc/meminfo", "MemTotal");
  r.address_used_mb = proc_kb_mb("/proc/self/status", "VmSize");
  rlimit lim{};
  if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    r.address_limit_mb = static_cast<double>(lim.rlim_cur) / 1e6;
  return r;
}

double blas_buffer_mb() {
  // A threaded OpenBLAS maps a buffer of 128 MB (x86-64) for each thread
  // that works on a call, and retries without end when the map fails.
  using Threads = int (*)();
  const auto threads =
      reinterpret_cast<Threads>(::dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  if (threads == nullptr) return 0.0;
  const int n = threads();
  return 134.22 * (n > 0 ? n : 1);
}

namespace {
[[noreturn]] void memory_stop(Units& units, const std::string& why, const std::string& advice) {
  for (const std::string& line : {why, advice}) {
    if (line.empty()) continue;
    units.write_list(SCREEN, {line});
    if (units.is_open(56)) units.write_list(56, {line});
  }
  stop_run(why);
}
}  // namespace

namespace {
// Whether `mb` more of address space can be mapped now: a map of that size,
// made and given back at once (nothing of it is touched).
bool address_room_for(double mb) {
  const auto bytes = static_cast<std::size_t>(mb * 1e6);
  void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, bytes);
  return true;
}

// Room above the buffers themselves: the library's own bookkeeping maps a
// few pages besides them.
constexpr double BLAS_SLACK_MB = 8.0;
}  // namespace

double try_map_blas_buffers() {
  const double mb = blas_buffer_mb();
  using Gemm = void (*)(const char*, const char*, const int*, const int*, const int*,
                        const double*, const double*, const int*, const double*, const int*,
                        const double*, double*, const int*);
  const auto gemm = reinterpret_cast<Gemm>(::dlsym(RTLD_DEFAULT, "dgemm_"));
  if (mb <= 0.0 || gemm == nullptr) return 0.0;
  // A product large enough for the packed (buffered) kernels on every
  // thread; its matrices are made before the room is probed.
  constexpr int n = 256;
  std::vector<double> m(3 * static_cast<std::size_t>(n) * n, 0.0);
  if (!address_room_for(mb + BLAS_SLACK_MB)) return -1.0;
  const double before = memory_room().address_used_mb;
  const double one = 1.0, zero = 0.0;
  gemm("N", "N", &n, &n, &n, &one, m.data(), &n, m.data() + n * n, &n, &zero,
       m.data() + 2 * n * n, &n);
  // A threaded BLAS whose product left some of its threads idle maps their
  // buffers later: that part is still to come.
  return std::max(0.0, mb - (memory_room().address_used_mb - before));
}

double map_blas_buffers(Units& units, const MemoryRoom& room) {
  const double left = try_map_blas_buffers();
  if (left >= 0.0) return left;
  const double mb = blas_buffer_mb();
  char text[240];
  std::snprintf(text, sizeof text,
                "THE BLAS LIBRARY NEEDS %.0f MB OF ADDRESS SPACE FOR ITS BUFFERS (%.0f MB IN "
                "USE), MORE THAN THE LIMIT OF %.0f MB (ulimit -v) LEAVES: RUN STOPPED",
                mb + BLAS_SLACK_MB, memory_room().address_used_mb, room.address_limit_mb);
  memory_stop(units, text, "");
}

std::string no_memory_text(const std::string& what, double bytes, const std::string& purpose) {
  const MemoryRoom room = memory_room();
  char b[200];
  std::string text = "NO MEMORY FOR " + what;
  if (bytes >= 0) {
    std::snprintf(b, sizeof b, " (%.2f MB)", bytes / 1e6);
    text += b;
  } else if (room.address_limit_mb > 0) {
    std::snprintf(b, sizeof b, " (MORE THAN THE %.2f MB THE LIMIT LEFT)",
                  std::max(room.address_limit_mb - room.address_used_mb, 0.0));
    text += b;
  }
  text += purpose;
  if (room.address_limit_mb > 0) {
    std::snprintf(b, sizeof b,
                  ": %.2f MB OF THE ADDRESS-SPACE LIMIT OF %.2f MB (ulimit -v %.0f) ARE IN USE",
                  room.address_used_mb, room.address_limit_mb,
                  room.address_limit_mb * 1e6 / 1024.0);
    text += b;
  } else if (bytes < 0) {
    text += " (std::bad_alloc: THE MACHINE'S MEMORY IS TAKEN)";
  }
  return text + ": RUN STOPPED";
}

void no_memory_for(Units& units, const std::string& what, double bytes,
                   const std::string& purpose) {
  memory_stop(units, no_memory_text(what, bytes, purpose), "");
}

void check_process_fits(Units& units, const char* solver, int process, double more_address_mb,
                        double used_mb, double limit_mb) {
  if (limit_mb <= 0 || used_mb + more_address_mb <= limit_mb) return;
  char text[260];
  std::snprintf(text, sizeof text,
                "THE %s SOLVER NEEDS %.0f MB MORE ADDRESS SPACE ON PROCESS %d (%.0f MB IN USE "
                "THERE), MORE THAN ITS LIMIT OF %.0f MB (ulimit -v) LEAVES: RUN STOPPED",
                solver, more_address_mb, process, used_mb, limit_mb);
  memory_stop(units, text, "");
}

void check_memory_fits(Units& units, const char* solver, double need_mb, double more_address_mb,
                       const MemoryRoom& room, const std::string& advice) {
  std::string why;
  char text[240];
  if (room.machine_mb > 0 && need_mb > room.machine_mb) {
    std::snprintf(text, sizeof text,
                  "THE %s SOLVER NEEDS %.0f MB, MORE THAN THE %.0f MB OF MEMORY OF THIS "
                  "MACHINE: RUN STOPPED BEFORE IT STARTS",
                  solver, need_mb, room.machine_mb);
    why = text;
  } else if (room.address_limit_mb > 0 &&
             room.address_used_mb + more_address_mb > room.address_limit_mb) {
    std::snprintf(text, sizeof text,
                  "THE %s SOLVER NEEDS %.0f MB MORE ADDRESS SPACE (%.0f MB IN USE), MORE THAN "
                  "THE LIMIT OF %.0f MB (ulimit -v) LEAVES: RUN STOPPED",
                  solver, more_address_mb, room.address_used_mb, room.address_limit_mb);
    why = text;
  }
  if (why.empty()) return;
  memory_stop(units, why, advice);
}

}  // namespace flowfe
