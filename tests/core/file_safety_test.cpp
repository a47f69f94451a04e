// The raw file operations of the file safety that runs rely on: a copy
// that a storm of signals interrupts goes on to its end, a hand-over whose
// rename fails is undone, one killed between two renames is completed from
// its journal by the next run in its folder (and in no other), one killed
// while it was being undone is put back, and a journal that names another
// folder's files is not carried out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_safety.hpp"
#include "core/row_name_support.hpp"
#include "core/test_dir_support.hpp"

namespace flowfe {
namespace {

extern "C" void count_alarm(int /*sig*/) {}

// The files of a folder (its sub-folders apart), by name.
std::map<std::string, std::string> files_in(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = read_file(e.path().string());
  return out;
}

// A timer that fires every 20 microseconds at a handler installed without
// SA_RESTART, as the run's own signal handlers are: a long system call is
// cut short with EINTR again and again.
class SignalStorm {
 public:
  SignalStorm() {
    struct sigaction sa {};
    sa.sa_handler = count_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, &old_);
    const itimerval every{{0, 20}, {0, 20}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~SignalStorm() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old_, nullptr);
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

 private:
  struct sigaction old_ {};
};

// 16 MB copied in the kernel under the storm: the copy of a step's bytes
// into the second copy of the graphics file was reported as a write
// failure ("Interrupted system call") when a SIGTERM came during it.
TEST(CopyRange, GoesOnThroughASignalStorm) {
  TempDir dir;
  std::string text(16u << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
  write_file("from.bin", text);
  const int in = ::open("from.bin", O_RDONLY | O_CLOEXEC);
  const int out = ::open("to.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  bool copied = false;
  {
    SignalStorm storm;
    for (int pass = 0; pass < 1; ++pass)
      copied = copy_range(in, out, 0, static_cast<long>(text.size()));
  }
  ::close(in);
  ::close(out);
  EXPECT_TRUE(copied) << std::strerror(errno);
  EXPECT_TRUE(read_file("to.bin") == text);
}

// A hand-over whose rename fails is undone: the earlier files as they were,
// the staged files still staged, no journal.
TEST(HandOver, ThatFailsIsUndone) {
  TempDir dir;
  for (const auto& [name, text] :
       std::vector<std::pair<const char*, const char*>>{{"a.lst", "EARLIER LISTING\n"},
                                                        {"a.unv", "EARLIER GRAPHICS\n"},
                                                        {"ZUVE0001.UNV", "EARLIER 1\n"},
                                                        {"ZUVE0009.UNV", "EARLIER 9\n"},
                                                        {"a.lst.part", "NEW LISTING\n"},
                                                        {"ZUVE0001.UNV.part", "NEW 1\n"}})
    write_file(name, text);
  const auto before = files_in(".");
  HandOver h;
  h.hold_names();
  h.remove_at_hand_over({"ZUVE0001.UNV", "ZUVE0009.UNV"});
  h.defer("ZUVE0001.UNV.part", "ZUVE0001.UNV", true);
  std::string failed;
  std::vector<std::string> said;
  // The graphics file's staged file is gone: its rename fails after the
  // earlier files stepped aside and step 1's file took its name.
  EXPECT_NE(h.perform({{"a.lst.part", "a.lst"}, {"a.unv.part", "a.unv"}}, failed, said), 0);
  EXPECT_EQ(failed, "CANNOT RENAME a.unv.part TO a.unv");
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(files_in("."), before);
  EXPECT_FALSE(h.done());
  EXPECT_TRUE(recover_folder(".").empty());
  EXPECT_EQ(files_in("."), before);
}

// What a hand-over killed between two of its renames left in a folder: the
// files (name, text) and its journal.
struct Killed {
  const char* name;
  bool failed;  // the hand-over had failed and was being put back
  std::vector<std::pair<std::string, std::string>> left;
  const char* said;  // what the next run says it did
  std::map<std::string, std::string> after;
};

void PrintTo(const Killed& k, std::ostream* os) { *os << k.name; }

// The journal of a hand-over of a.lst, a.unv and step 1's file over the
// earlier files of those names and an earlier step 9 (`failed`: one being
// put back).
std::string journal(bool failed) {
  return std::string(failed ? "FLOWFE HAND-OVER 2 PUT BACK\n" : "FLOWFE HAND-OVER 2\n") +
         "HOLD\nZUVE0009.UNV\nZUVE0009.UNV.earlier\n"
         "HOLD\nZUVE0001.UNV\nZUVE0001.UNV.earlier\n"
         "HOLD\na.unv\na.unv.earlier\n"
         "HOLD\na.lst\na.lst.earlier\n"
         "PLACE\nZUVE0001.UNV.part\nZUVE0001.UNV\n"
         "PLACE\na.unv.part\na.unv\n"
         "PLACE\na.lst.part\na.lst\n"
         "DROP\nZUVE0009.UNV.earlier\nDROP\nZUVE0001.UNV.earlier\n"
         "DROP\na.unv.earlier\nDROP\na.lst.earlier\nEND\n";
}

// The folder as the completed hand-over leaves it.
const std::map<std::string, std::string> HANDED_OVER = {{"a.lst", "NEW LISTING\n"},
                                                        {"a.unv", "NEW GRAPHICS\n"},
                                                        {"ZUVE0001.UNV", "NEW 1\n"}};
// The folder as a hand-over put back leaves it: the earlier files, and the
// run's staged files, which the next run counts with the earlier series.
const std::map<std::string, std::string> PUT_BACK = {{"a.lst", "EARLIER LISTING\n"},
                                                     {"a.unv", "EARLIER GRAPHICS\n"},
                                                     {"ZUVE0001.UNV", "EARLIER 1\n"},
                                                     {"ZUVE0009.UNV", "EARLIER 9\n"},
                                                     {"a.lst.part", "NEW LISTING\n"},
                                                     {"a.unv.part", "NEW GRAPHICS\n"},
                                                     {"ZUVE0001.UNV.part", "NEW 1\n"}};

class KilledHandOver : public ::testing::TestWithParam<Killed> {};

// Each row would catch a next run that carried on a killed hand-over from
// the wrong point (an earlier file put in place of a new one, a held file
// left, a new file removed), that carried on one that had failed (it is put
// back, never completed), or that carried it out in the folder its journal
// was copied from: the journal holds names of its own folder only, and a
// copy of the folder (cp -a) completes in the copy alone.
TEST_P(KilledHandOver, IsSettledByTheNextRunInItsFolderAlone) {
  const Killed& k = GetParam();
  TempDir dir;
  for (const char* folder : {"original", "copy"}) {
    std::filesystem::create_directory(folder);
    for (const auto& [name, text] : k.left) write_file(std::string(folder) + "/" + name, text);
    write_file(std::string(folder) + "/" + HANDOVER_JOURNAL, journal(k.failed));
  }
  const auto original = files_in("original");
  const std::vector<std::string> lines = recover_folder("copy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(k.said), std::string::npos) << lines[0];
  EXPECT_EQ(files_in("copy"), k.after);
  EXPECT_EQ(files_in("original"), original);
  EXPECT_TRUE(recover_folder("copy").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KilledHandOver,
    ::testing::Values(
        // Killed while the earlier files stepped aside: step 9 and step 1
        // held, the graphics file and the listing not yet.
        Killed{"WhileTheEarlierFilesSteppedAside",
               false,
               {{"ZUVE0009.UNV.earlier", "EARLIER 9\n"},
                {"ZUVE0001.UNV.earlier", "EARLIER 1\n"},
                {"a.unv", "EARLIER GRAPHICS\n"},
                {"a.lst", "EARLIER LISTING\n"},
                {"ZUVE0001.UNV.part", "NEW 1\n"},
                {"a.unv.part", "NEW GRAPHICS\n"},
                {"a.lst.part", "NEW LISTING\n"}},
               "COMPLETED NOW (3 FILES TOOK THEIR NAMES, 4 EARLIER FILES REMOVED)",
               HANDED_OVER},
        // Killed before the listing took its name: the new graphics file
        // stands where the earlier one stood (no hold may move it away).
        Killed{"BeforeTheListingTookItsName",
               false,
               {{"ZUVE0009.UNV.earlier", "EARLIER 9\n"},
                {"ZUVE0001.UNV.earlier", "EARLIER 1\n"},
                {"a.unv.earlier", "EARLIER GRAPHICS\n"},
                {"a.lst.earlier", "EARLIER LISTING\n"},
                {"ZUVE0001.UNV", "NEW 1\n"},
                {"a.unv", "NEW GRAPHICS\n"},
                {"a.lst.part", "NEW LISTING\n"}},
               "COMPLETED NOW (1 FILES TOOK THEIR NAMES, 4 EARLIER FILES REMOVED)",
               HANDED_OVER},
        // Killed while the held files went.
        Killed{"WhileTheHeldFilesWent",
               false,
               {{"a.lst.earlier", "EARLIER LISTING\n"},
                {"ZUVE0001.UNV", "NEW 1\n"},
                {"a.unv", "NEW GRAPHICS\n"},
                {"a.lst", "NEW LISTING\n"}},
               "COMPLETED NOW (0 FILES TOOK THEIR NAMES, 1 EARLIER FILES REMOVED)",
               HANDED_OVER},
        // The graphics file's rename failed after step 1's file took its
        // name; killed before anything was put back.
        Killed{"WhileAFailedHandOverWasPutBack",
               true,
               {{"ZUVE0009.UNV.earlier", "EARLIER 9\n"},
                {"ZUVE0001.UNV.earlier", "EARLIER 1\n"},
                {"a.unv.earlier", "EARLIER GRAPHICS\n"},
                {"a.lst.earlier", "EARLIER LISTING\n"},
                {"ZUVE0001.UNV", "NEW 1\n"},
                {"a.unv.part", "NEW GRAPHICS\n"},
                {"a.lst.part", "NEW LISTING\n"}},
               "PUT BACK NOW (5 FILES)",
               PUT_BACK}),
    row_name<Killed>);

// A journal that names files by their full paths in another folder (a
// journal of full paths, copied with its folder) is not carried out there:
// the run says so, and neither folder changes.
TEST(HandOver, AJournalNamingAnotherFolderIsNotCarriedOut) {
  TempDir dir;
  std::filesystem::create_directory("original");
  std::filesystem::create_directory("copy");
  const std::string there = std::filesystem::absolute("original").string() + "/";
  for (const char* folder : {"original/", "copy/"}) {
    write_file(std::string(folder) + "a.lst", "EARLIER LISTING\n");
    write_file(std::string(folder) + "a.lst.part", "NEW LISTING\n");
  }
  write_file("copy/" + std::string(HANDOVER_JOURNAL),
             "FLOWFE HAND-OVER\nREMOVE\n" + there + "ZUVE0009.UNV\nRENAME\n" + there +
                 "a.lst.part\n" + there + "a.lst\nEND\n");
  const auto original = files_in("original");
  const auto copy = files_in("copy");
  const std::vector<std::string> lines = recover_folder("copy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("OUTSIDE ITS FOLDER: NOTHING OF IT IS CARRIED OUT"), std::string::npos)
      << lines[0];
  EXPECT_EQ(files_in("original"), original);
  EXPECT_EQ(files_in("copy"), copy);
}

}  // namespace
}  // namespace flowfe
