// How a run's files stay whole, whatever stops the run.
//
// Staged names.  A new output is written under its staged name (the name
// plus ".part", file_identity.hpp) and takes its own name only when whole.
//
// The hand-over.  The files of a run take their names, and the earlier
// files the analyst let go are removed, all at one point (HandOver::perform):
// when the first step that writes results is whole (the first print step;
// every step writes results without a print interval; a steady run: at its
// end), or when a run ends without such a step.  Until then every file of
// the run stays staged: a per-step file or a Gmsh view closed whole keeps
// its staged name, so a run that stops or is killed before that point
// leaves every earlier file as it was.  Before it the run checks that the
// rest of it fits on its disks, the earlier files counted as free.  The
// hand-over's renames (the earlier files step aside under held names, the
// run's files take theirs, the listing's last of all: a new listing never
// stands beside earlier results) and the removal of the held files are
// written first to a journal in each folder, naming that folder's files
// only (flowfe.handover), and carried out after.  A rename that fails puts
// back every one done: the earlier files stay as they were.  A run killed
// between two of them leaves the journal, and the next run that locks that
// folder completes it before it does anything else (recover_folder).
//
// Whole steps.  The listing and the graphics file hold whole steps from the
// hand-over on: the length of each at the end of its last whole step is
// kept, and a run that fails cuts them back to it.
//
// The graphics file under SIGKILL (WholeKeeping).  A kill cannot be caught,
// so the graphics file is kept whole under its name in one of two ways,
// chosen at the hand-over from the disk the rest of the run needs:
//   Pair: two files, the own name holding the last whole step and the
//     staged name the step in progress; at the end of a step the two names
//     are exchanged in one operation (RENAME_EXCHANGE) and the step's bytes
//     are copied into the other file.  A kill leaves the own name whole.  It
//     costs a second copy of the file on the disk.
//   InPlace: where the disk cannot hold a second copy, or the file system
//     cannot exchange two names, the file grows under its own name and the
//     record flowfe.whole beside it holds its length at the last whole step.
//     A kill may leave the last step cut; the next run that locks the folder
//     cuts it back to the recorded length.
// Both copy at most what a step adds, never the whole file per step.
//
// Every system call here that a signal can interrupt is retried.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace flowfe {

inline constexpr const char* HANDOVER_JOURNAL = "flowfe.handover";
inline constexpr const char* WHOLE_RECORD = "flowfe.whole";

enum class WholeKeeping { Plain, Pair, InPlace };

// The safety state of one output file, beside its stream.
struct KeptFile {
  std::string own;             // a staged file: the name it takes when whole
  bool keep_when_new = false;  // staged, yet kept by a failed run when its name is free
  bool whole_steps = false;    // holds whole steps (the listing, the graphics file)
  bool kill_safe = false;      // kept whole under its name through a kill (the graphics file)
  long whole_size = -1;        // its length after the last whole step (-1: none yet)
  int whole_step = 0;          // that step (0: the input stage)
  long input_size = -1;        // its length at the end of the input stage
  WholeKeeping keeping = WholeKeeping::Plain;
  // Pair: the own name, holding the last whole step, open on whole_fd, while
  // the stream writes the staged name.
  std::string whole_name;
  int whole_fd = -1;
  // InPlace: the record of the whole length, open on record_fd.
  std::string record;
  int record_fd = -1;
  bool one_per_step = false;  // a file of its own at every print step (a step file)
  bool staged() const { return !own.empty(); }
  // The name a user knows the file by, `path` being the name written now.
  const std::string& known_name(const std::string& path) const;
};

// "FILE name CUT BACK TO THE END OF STEP k, THE LAST WHOLE STEP" (or of the
// input stage).
std::string cut_back_text(const std::string& name, int step);

// ---- the graphics file kept whole ---------------------------------------

// The disk the rest of a run needs, in bytes, from what its first `step`
// steps wrote: `size` the kept file's length now, `input_size` its length at
// the end of the input stage, `others` what the run's other files on its
// disk grew by, `steps` the run's step count.
struct DiskPlan {
  long size = 0, input_size = 0, others = 0;
  int step = 1, steps = 1;
  long growth() const;         // what the kept file will still grow by
  long others_growth() const;  // what the other files will still grow by
};

// Sets up the keeping of the kill-safe file open on `fp` as `path`, whole
// now at `k.whole_size`: Pair when the disk holds it and the file system can
// exchange names (the stream then writes the staged name, and `path`
// becomes it), else InPlace.  `said` is the line that states the choice and
// its disk cost.  Returns 0, or the errno of a failure.
int keep_whole(KeptFile& k, std::FILE* fp, std::string& path, const DiskPlan& plan,
               std::string& said);
// After a whole step: the kept file's length `at` becomes its whole length.
// Pair: the names are exchanged and the step's bytes copied into the other
// file, which the stream writes from here on (`fp` and `path` change); a
// disk that cannot take the copy switches the file to InPlace, said in
// `said`.  Returns 0, or the errno of a failure after which the own name
// holds the whole step (k.whole_step tells which).
int pass_whole_step(KeptFile& k, std::FILE*& fp, std::string& path, long at, int step,
                    std::string& said);
// The kept file closed whole under `path`: Pair gives the written file the
// own name; InPlace drops the record.  Returns 0 or errno.
int finish_kept(KeptFile& k, std::string& path);
// The kept file of a failed run: Pair removes the staged file (the own
// name holds the last whole step), InPlace cuts the file back to it and
// drops the record.  `path` is the name written.
void drop_kept(KeptFile& k, const std::string& path);

// ---- files of a failed run -------------------------------------------------

// A file whose write failed, closed, written as `path`: a staged file, or
// one written anew (`created`) that holds no whole step, is removed (first of
// all, so that the space it took can take the message); a file of whole
// steps is cut back to the end of its last one and kept; a file the run
// appended to keeps what it held.  Returns the line that says which step a
// kept file ends at ("" when none is kept).
std::string settle_failed_file(KeptFile& k, const std::string& path, bool created);
// A failed run closes a file, written as `path`: a staged file goes (the
// listing of a run in a fresh folder, which says why, takes its name); a
// file of whole steps other than the listing (whose last lines say why the
// run stopped) goes back to its last whole step; a file this run wrote anew
// and could not write whole (`failed`) goes, so that no cut file is left
// under a name (one the run appended to keeps what it held before).
void abandon_file(KeptFile& k, const std::string& path, bool created, bool failed, bool listing);

// ---- the hand-over --------------------------------------------------------

struct Rename {
  std::string from, to;
};

class HandOver {
 public:
  // A run's files: staged files closed before the hand-over keep their
  // staged names until it (files of a tool take their names at once).
  void hold_names() { hold_ = true; }
  bool holds_names() const { return hold_ && !done_; }
  bool done() const { return done_; }
  // The earlier files the analyst let go, removed at the hand-over: the
  // earlier series (replacing any set before), and more of them.
  void remove_at_hand_over(std::vector<std::string> earlier) { removals_ = std::move(earlier); }
  void also_remove(const std::vector<std::string>& earlier);
  // A staged file closed whole before the hand-over (`one_per_step`: a file
  // of its own at every print step, not one written again), and one written
  // again.
  void defer(const std::string& staged, const std::string& own, bool one_per_step = false);
  void reopened(const std::string& own);
  struct Deferred {
    std::string from, to;
    bool one_per_step = false;
  };
  const std::vector<Deferred>& deferred() const { return deferred_; }
  // The earlier files that exist and that the hand-over with the staged
  // files `open` still open takes away: the earlier series, and the files
  // the run's own replace.
  std::vector<std::string> earlier_files(const std::vector<Rename>& open) const;
  // The hand-over: `open` are the staged files still open, the listing
  // first.  Every earlier file it takes away first steps aside under its
  // held name (file_identity.hpp), then the staged files take their names,
  // those closed before first and the listing last of all (a listing under
  // its own name tells that the rest was done), then the held files go.
  // What it does is written first to a journal in every folder it renames
  // in (flowfe.handover, naming the files of that folder only).  Returns 0,
  // or the errno of the first write or rename that failed (`failed` says
  // which): the journals are marked as put back (a run killed now is put
  // back by the next, not carried on), every rename done is put back and the
  // journals removed, so that the earlier files are as they were and the
  // staged files still staged.
  // A held file that cannot be removed is said in `said` and the run goes on.
  int perform(const std::vector<Rename>& open, std::string& failed,
              std::vector<std::string>& said);
  // A staged file the run's end names when it keeps the earlier file of
  // its name (the listing, the graphics file).
  void name_when_kept(const std::string& own) { named_.push_back(own); }
  // A run that failed before the hand-over (its last whole step
  // `whole_step`): the deferred staged files go.  Returns the line that says
  // which earlier files stay as they were (the named files that exist, and
  // a count of the earlier series), "" when there are none.
  std::string abandon(int whole_step = 0);

 private:
  std::vector<Rename> places(const std::vector<Rename>& open) const;
  bool hold_ = false, done_ = false;
  std::vector<Deferred> deferred_;
  std::vector<std::string> removals_;
  std::vector<std::string> named_;
};

// Why this run cannot take the existing file `path` away (replace it by its
// own, or remove it) at its hand-over: its folder cannot be written, it is
// another user's in a folder where only a file's owner may rename it (mode
// 1777), it or its folder is immutable or append-only, or its held name is
// taken.  "" when it can, or when there is no such file.
std::string replace_obstacle(const std::string& path);

// What the rest of a run writes on one disk, and the room it has there, in
// bytes: `free` what the file system leaves this user (-1: unknown),
// `freed` what the earlier files the hand-over removes take there.
struct DiskRoom {
  unsigned long long device = 0;
  std::string name;  // a file of the run on that disk
  double rest = 0, free = -1.0, freed = 0;
  void add_free(const std::string& folder);
};
// The refusal of a run whose rest, from step `step` of `steps` on, does not
// fit on one of its disks even with the earlier files gone, with the
// figures and the step near which the disk would fill; "" when it fits.
std::string disk_refusal(const std::vector<DiskRoom>& disks, int step, int steps);

// On taking a folder's lock: completes a hand-over a killed run left there
// (its journal names files of that folder only: one that names a file
// elsewhere, copied from another folder, is not carried out, and said; one
// marked as put back is put back) and
// cuts back a graphics file it left cut in place (its record names a file
// beside it).  Returns the lines that say what was done (none when nothing
// was left).
std::vector<std::string> recover_folder(const std::string& folder);

// ---- raw file operations a signal cannot break ----------------------------

// Copies bytes [from, to) of file `in` to the same place in `out`.
bool copy_range(int in, int out, long from, long to);
// Exchanges two names in one operation; false with errno when the file
// system cannot (EINVAL, ENOSYS, EOPNOTSUPP) or on another failure.  The
// environment variable FLOWFE_TEST_NO_EXCHANGE=1 makes every exchange fail
// as on a file system without it, for the tests of the fallback.
bool exchange_names(const std::string& a, const std::string& b);
bool truncate_to(const std::string& path, long size);

}  // namespace flowfe
