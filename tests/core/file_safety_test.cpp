// The raw file operations of the file safety that runs rely on: a copy
// that a storm of signals interrupts goes on to its end, and a hand-over
// stopped before its last rename is completed from its journal by the next
// run in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_safety.hpp"
#include "core/test_dir_support.hpp"

namespace flowfe {
namespace {

extern "C" void count_alarm(int /*sig*/) {}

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

// A hand-over whose last rename, the listing's, fails (here: the folder of
// its target is missing, as when a run is killed there) leaves its journal:
// the other files have their names and the earlier file is gone, but the
// listing does not yet have its own.  The next run in the folder completes
// the hand-over from the journal.
TEST(HandOver, StoppedBeforeItsLastRenameIsCompletedByTheNextRun) {
  TempDir dir;
  for (const char* name : {"a.unv", "ZUVE0001.UNV", "ZUVE0009.UNV"})
    write_file(name, "EARLIER\n");
  for (const char* name : {"a.lst.part", "a.unv.part", "ZUVE0001.UNV.part"})
    write_file(name, "NEW\n");
  HandOver h;
  h.hold_names();
  h.remove_at_hand_over({"ZUVE0001.UNV", "ZUVE0009.UNV"});
  h.defer("ZUVE0001.UNV.part", "ZUVE0001.UNV");
  std::string failed;
  std::vector<std::string> said;
  EXPECT_NE(h.perform({{"a.lst.part", "later/a.lst"}, {"a.unv.part", "a.unv"}}, failed, said), 0);
  EXPECT_NE(failed.find("CANNOT RENAME"), std::string::npos) << failed;
  EXPECT_EQ(read_file("a.unv"), "NEW\n");
  EXPECT_EQ(read_file("ZUVE0001.UNV"), "NEW\n");
  EXPECT_FALSE(std::filesystem::exists("ZUVE0009.UNV"));
  EXPECT_EQ(read_file("a.lst.part"), "NEW\n");
  ASSERT_TRUE(std::filesystem::exists(HANDOVER_JOURNAL));

  std::filesystem::create_directory("later");
  const std::vector<std::string> lines = recover_folder(".");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("COMPLETED NOW (1 FILES TOOK THEIR NAMES, 0 EARLIER FILES REMOVED)"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(read_file("later/a.lst"), "NEW\n");
  for (const char* gone : {"a.lst.part", "a.unv.part", "ZUVE0001.UNV.part", HANDOVER_JOURNAL})
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  EXPECT_TRUE(recover_folder(".").empty());
}

}  // namespace
}  // namespace flowfe
