// Runs of the program binary as a child process in a folder of the test's
// choosing, under the limits a batch system sets (a file-size limit, an
// address-space limit), with the screen through a pipe or into a file, and a
// hook that may signal the child while it runs.  Shared by the tests of what
// a run leaves behind when it is refused, interrupted or out of room.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"
#include "core/hex_channel_deck.hpp"

namespace flowfe::testing {

// A strip of eight 4-node quadrilaterals along x, penalty formulation, the
// inlet velocity prescribed, `steps` transient steps; NPRINT as given (1:
// every step writes its own ZUVEnnnn.UNV file; 0: the results go to the
// graphics file).
inline std::string strip_deck(int nprint, int steps = 5) {
  const int nx = 8, np = 2 * (nx + 1);
  std::string d = "STRIP OF QUADRILATERALS\n    2\n";
  d += ifmt(10, np) + "    1    1    0    1" + ifmt(5, nprint) + "    1    1    0    0    0\n";
  d += "    0    0    0   15      0.00     0.001    1    0    0    0    0\n";
  d += "    1    0\n" + ifmt(5, steps) + "     0.100\n";
  for (int n = 1; n <= np; ++n) {
    const int ix = (n - 1) / 2, iy = (n - 1) % 2;
    const bool fixed = ix == 0;  // the inlet; the walls slide
    const char* uv = fixed ? " 1 1" : " 0 1";
    d += ifmt(3, n) + uv + " 1 0 1 1 1 1 1 1 1 " + std::to_string(ix) + ".000 " +
         std::to_string(iy) + ".000  0.000\n";
  }
  d += "    2" + ifmt(10, nx) + "    0    0    0\n    1    1    4 1.000D+06\n";
  for (int e = 1; e <= nx; ++e) {
    const int a = 2 * e - 1;
    d += ifmt(10, e) + ifmt(10, a) + ifmt(10, a + 2) + ifmt(10, a + 3) + ifmt(10, a + 1) +
         ifmt(10, 1) + "\n";
  }
  std::ostringstream tail;
  material_cards(tail, 1.0, 0, 0);
  gravity_card(tail, "%10.2f", 0.0, 0.0, 0.0, 0.01);
  counts_card(tail, 2, 0);
  for (int n : {1, 2}) prescribed_card(tail, n, 1, 1.0, "%.1f");
  initial_values_card(tail, "%10.2f");
  constant_time_function(tail);
  return d + tail.str() + "STOP\n";
}

// The strip with VTK results and no print interval: every step writes a
// VTK file of its own, named after the graphics file (deck_0001.vtk, ...).
inline std::string vtk_strip_deck(int steps) {
  std::string deck = strip_deck(0, steps);
  const std::string basic = "    1    1    0    0    0\n";  // INDFL IPENAL IALE IBOUND IVTK
  deck.replace(deck.find(basic), basic.size(), "    1    1    0    0    1\n");
  return deck;
}

struct ChildOptions {
  std::string answers = "deck.dat\n\n\n";  // the console lines
  rlim_t file_size = 0;                    // RLIMIT_FSIZE, as ulimit -f sets it; 0: none
  rlim_t address_space = 0;                // RLIMIT_AS; 0: none
  std::string screen_file;                 // the screen into this file; "": a pipe
  // The console a pipe that stays open after the answers until the child
  // has ended: the child waits at its next question instead of meeting the
  // end of its input.
  bool console_stays_open = false;
  // Called while the child runs with its pid and the folder; the test may
  // signal it (the screen so far is not read before the child ends).
  std::function<void(pid_t, const std::filesystem::path&)> while_running;
  // Signals the child starts with ignored (as nohup or a background job of
  // a script leaves them).
  std::vector<int> ignored_signals;
  // Variables set in the child's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Run as this user and group (from root only; 0: as the test runs).
  uid_t user = 0;
  gid_t group = 0;
  // A program that runs the binary (its arguments before the binary's
  // path: strace with the faults it injects); empty: the binary itself.
  std::vector<std::string> wrapper;
};

struct ChildRun {
  int status = -1;  // exit status; -1 when killed by a signal
  int signal = 0;   // the signal that killed it
  double seconds = 0;
  std::string screen;
  std::map<std::string, std::string> files;  // every file left in the folder, by name
};

// The files of a folder, by name.
inline std::map<std::string, std::string> files_of(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = slurp(e.path());
  return out;
}

// The files that differ between two contents of a folder (only in one, or
// of another text), by name: a failure message that names them instead of
// printing megabytes.
inline std::string changed_files(const std::map<std::string, std::string>& was,
                                 const std::map<std::string, std::string>& is) {
  std::string out;
  for (const auto& [name, text] : was) {
    const auto it = is.find(name);
    if (it == is.end())
      out += " gone: " + name;
    else if (it->second != text)
      out += " changed: " + name;
  }
  for (const auto& [name, text] : is)
    if (was.count(name) == 0) out += " new: " + name;
  return out;
}

// Runs flowfe in `dir` (which holds the deck) with the options.
inline ChildRun run_child(const std::filesystem::path& dir, const ChildOptions& o) {
  const auto in_name = dir / ".answers";
  std::ofstream(in_name) << o.answers;
  int out[2], keys[2];
  if (pipe(out) != 0 || pipe(keys) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = o.console_stays_open ? keys[0] : open(".answers", O_RDONLY);
    dup2(in, 0);
    close(keys[1]);
    const int screen =
        o.screen_file.empty() ? out[1] : open(o.screen_file.c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(screen, 1);
    dup2(o.screen_file.empty() ? out[1] : screen, 2);
    close(out[0]);
    if (o.file_size > 0) {
      const rlimit r{o.file_size, o.file_size};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    if (o.address_space > 0) {
      const rlimit r{o.address_space, o.address_space};
      setrlimit(RLIMIT_AS, &r);
    }
    for (int sig : o.ignored_signals) signal(sig, SIG_IGN);
    for (const auto& [name, value] : o.environment) setenv(name.c_str(), value.c_str(), 1);
    if (o.user != 0 && geteuid() == 0 && (setgid(o.group) != 0 || setuid(o.user) != 0))
      _exit(125);
    std::vector<std::string> words = o.wrapper;
    words.emplace_back(FLOWFE_BINARY);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(keys[0]);
  if (o.console_stays_open && write(keys[1], o.answers.data(), o.answers.size()) !=
                                  static_cast<ssize_t>(o.answers.size()))
    kill(pid, SIGKILL);
  if (o.while_running) o.while_running(pid, dir);
  ChildRun r;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    r.screen.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  close(keys[1]);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  std::filesystem::remove(in_name);
  r.files = files_of(dir);
  return r;
}

// The screen of a run in `dir` goes into a file beside the folder (not in
// it, where it would count among the run's files), and `sig` is sent once
// that screen shows `text` (at most a minute on).  Returns the file's path.
inline std::filesystem::path signal_on_screen_text(ChildOptions& o,
                                                   const std::filesystem::path& dir,
                                                   const std::string& text, int sig) {
  const std::filesystem::path screen = dir.parent_path() / (dir.filename().string() + ".screen");
  o.screen_file = screen.string();
  o.while_running = [screen, text, sig](pid_t pid, const std::filesystem::path&) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (slurp(screen).find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      usleep(2000);
    ::kill(pid, sig);
  };
  return screen;
}

// A fresh folder holding the deck as deck.dat, removed with the object; in
// the system's temporary folder, or in `parent`.
class DeckFolder {
 public:
  explicit DeckFolder(const std::string& deck, const std::filesystem::path& parent =
                                                   std::filesystem::temp_directory_path()) {
    std::string tmpl = (parent / "flowfe-child-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    write("deck.dat", deck);
  }
  ~DeckFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  DeckFolder(const DeckFolder&) = delete;
  DeckFolder& operator=(const DeckFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  ChildRun run(const ChildOptions& o = {}) const { return run_child(path_, o); }

 private:
  std::filesystem::path path_;
};

// A small disk: a file system of `megabytes` in memory (tmpfs) mounted on a
// fresh folder for the object's life.  Mounting needs the right to (root in
// a sandbox that allows it): mounted() says whether it was had.
class SmallDisk {
 public:
  explicit SmallDisk(int megabytes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-disk-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    const std::string cmd = "mount -t tmpfs -o size=" + std::to_string(megabytes) +
                            "m flowfe-test '" + path_.string() + "' 2>/dev/null";
    mounted_ = std::system(cmd.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) {
      const int rc = std::system(("umount '" + path_.string() + "'").c_str());
      (void)rc;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

// Whether strace runs here (the tests that inject a fault into a system
// call need it).
inline bool have_strace() { return std::system("strace -V > /dev/null 2>&1") == 0; }

}  // namespace flowfe::testing
