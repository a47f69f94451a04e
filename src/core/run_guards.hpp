// What guards a run against its surroundings: a second run writing into the
// same folder, an interruption by a signal, and a memory need that the
// machine or the address-space limit (ulimit -v) cannot meet.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace flowfe {

class Units;

// The lock file of a folder in use by a run.
inline constexpr const char* LOCK_FILE = "flowfe.lock";

// An exclusive flock on the lock file: one run per folder at a time.  The
// lock goes with the process (a killed run leaves no lock behind) or with
// this object.  The file itself stays, empty: a run never writes to it.
class FolderLock {
 public:
  enum class Outcome { Taken, Busy, Failed, NotNeeded };
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // Takes the lock on `path`.  Busy when another run holds it: `why` then
  // names it (its pid, from /proc/locks; "" when unknown).  Failed when the
  // file cannot be made, opened or locked at all (a folder of that name, no
  // permission): `why` is the reason.  The file is opened read-only when
  // this user may not write it (another user's lock file in a shared
  // folder); one made anew is writable by the folder's users.  NotNeeded
  // when it cannot be made because this user may not write the folder: the
  // run writes nothing there.
  Outcome take(const std::string& path, std::string& why);

 private:
  int fd_ = -1;
};

// The locks of a run: one in every folder that receives its files, the
// working folder first (the per-step files and the Gmsh views go there),
// then the folder of the listing and of the graphics file when they lie
// elsewhere (a deck named by its full path puts them beside the deck).  Two
// runs that would write into one folder never run at once.
class RunLocks {
 public:
  // Locks the working folder, or stops the run at once: "THIS FOLDER IS IN
  // USE BY ANOTHER RUN (PID n, LOCK FILE flowfe.lock): RUN STOPPED" on the
  // screen, and nothing in the folder changed.  A lock file that cannot be
  // opened or locked stops the run too, naming the file and the reason.
  // Once a folder's lock is taken, what a killed run left unsettled in it
  // (an unfinished hand-over, a graphics file cut in place) is settled and
  // said on the screen (recover_folder).
  void lock_working_folder(Units& units);
  // Before anything is written under `file` (or its staged name): locks the
  // folder it goes to unless this run holds that folder's lock already, or
  // stops the run at once naming the file and the lock of the run that
  // holds it.
  void lock_folder_of(Units& units, const std::string& file);
  bool holds_any() const { return !locks_.empty(); }

 private:
  struct Held {
    unsigned long long device = 0, inode = 0;  // the folder's identity
    std::unique_ptr<FolderLock> lock;
  };
  bool holds(const std::string& folder) const;
  // Locks `folder`; on failure `text` is the stop message, `for_file` (when
  // not empty) the output that wanted the folder.
  void take(Units& units, const std::string& folder, const std::string& for_file);
  std::vector<Held> locks_;
};

// SIGINT, SIGTERM, SIGHUP (the terminal or the ssh session closed), SIGQUIT
// and SIGPIPE (the screen piped into a program that has ended) set a flag
// (nothing else happens in the handler); the run acts on it at its next safe
// point (check_interrupt).  The console read is not restarted, so an
// interruption at a prompt is seen at once; a write to a closed pipe fails
// (EPIPE) instead of killing the run, which then stops as a screen that
// cannot be written does.  A signal the process inherited as ignored stays
// ignored (nohup, a background job of a script).  SIGXFSZ is ignored
// (ignore_file_size_signal).
void watch_interrupts();
// SIGXFSZ ignored: a write past a file-size limit (ulimit -f) fails (EFBIG)
// like one to a full disk, and the program keeps what was whole instead of
// being killed with a cut file.
void ignore_file_size_signal();
// 0, or the signal that interrupted the run.
int interrupt_signal();
// The name of a signal the run watches ("SIGTERM"), "SIGNAL n" for another.
std::string signal_name(int sig);
// Stops the run (RunStop with status 128 + the signal) when a signal came.
void check_interrupt();

// The memory around a run, in MB of 1e6 bytes (0: unknown or no limit).
struct MemoryRoom {
  double machine_mb = 0;        // MemTotal of /proc/meminfo
  double address_limit_mb = 0;  // RLIMIT_AS (ulimit -v), 0 without one
  double address_used_mb = 0;   // the address space the process holds now (VmSize)
};
MemoryRoom memory_room();
// The address space a threaded BLAS maps for its buffers on the first call
// that needs them, in MB: one buffer per thread (0 for a BLAS without such
// buffers).
double blas_buffer_mb();
// Makes the BLAS map its buffers now, with one small matrix product, so that
// they count in the address space in use before a solver's check: an
// optimised BLAS that cannot map a buffer later retries without end, and no
// signal stops it.  When the address-space limit leaves no room for them
// the run stops here instead, with the figures.  Returns the MB of buffers
// the product did not map (threads it left idle map theirs later; 0 for a
// serial BLAS), which a solver's check counts as still to come.
double map_blas_buffers(Units& units, const MemoryRoom& room);
// The same without a message: -1 when the limit leaves no room for the
// buffers (nothing mapped), else the MB still to come.
double try_map_blas_buffers();
// Before a solver's storage is made: `need_mb` is the resident memory the
// run needs in all (its report's figure), `more_address_mb` the address space
// the solver is still to map.  Stops the run with a message on the screen and
// the listing when either is more than the room; `advice` (when not empty) is
// a line on what would fit.
void check_memory_fits(Units& units, const char* solver, double need_mb, double more_address_mb,
                       const MemoryRoom& room, const std::string& advice = "");
// The line of a run that could not make `what` of `bytes` (< 0: a size not
// known) for `purpose` (" THAT ...", may be empty): "NO MEMORY FOR what (x
// MB)purpose: RUN STOPPED", where an address-space limit is set with what
// the run holds of it before "RUN STOPPED" (": y MB OF THE ADDRESS-SPACE
// LIMIT OF z MB (ulimit -v n) ARE IN USE"); a size not known is said as
// more than the room the limit left.
std::string no_memory_text(const std::string& what, double bytes,
                           const std::string& purpose = "");
// That line on the screen and in the listing (when open), and the run stops.
[[noreturn]] void no_memory_for(Units& units, const std::string& what, double bytes,
                                const std::string& purpose = "");
// The address-space check of another process of a parallel run against its
// own limit (`limit_mb`, 0: none), with what it has in use: stops the run
// naming the process when its share does not fit.
void check_process_fits(Units& units, const char* solver, int process, double more_address_mb,
                        double used_mb, double limit_mb);

}  // namespace flowfe
