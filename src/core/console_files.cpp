#include "core/console_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/file_identity.hpp"
#include "core/file_safety.hpp"
#include "core/run_guards.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// An answer as typed, without the blanks (and tabs) around it.
std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool all_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// The layout of the existing-file question; the name field is as wide as the
// name (at least the 20 columns of a short name).  `series` files of the
// graphics file's steps, the first `first`, are asked about with it; the
// name line is left out when only they exist.
void ask_existing(Units& units, const std::string& name, bool exists = true,
                  std::size_t series = 0, const std::string& first = "") {
  std::string padded = name;
  if (padded.size() < 20) padded.resize(20, ' ');
  if (exists) {
    const std::string layout =
        "('   FILE    '," + std::to_string(padded.size()) + "A1,' ALREADY EXISTS')";
    std::vector<std::string> chars;
    chars.reserve(padded.size());
    for (char c : padded) chars.emplace_back(1, c);
    std::vector<fio::Item> items(chars.begin(), chars.end());
    units.write(SCREEN, layout, items);
  }
  if (series > 0)
    units.write(SCREEN, "('   ',A,' VTK FILES OF THE STEPS OF ',A,' EXIST, FROM ',A)",
                {std::to_string(series), name, first});
  units.write(SCREEN,
              "(/,'                 PRESS \"ENTER\" TO DELETE OR',/,"
              "'                 KEY   \"N\"     TO BYPASS')");
}

// ENTER (a blank answer) or "D"; " N" is "N".
bool is_delete_answer(const std::string& typed) {
  const std::string answer = trim(typed);
  const char c = answer.empty() ? ' ' : answer[0];
  return c == ' ' || c == 'D' || c == 'd';
}

// Why an existing path cannot be an output file ("" when it can): a folder or
// a device would be deleted by the answer ENTER, or could not be.
std::string refusal(const std::string& name) {
  std::error_code ec;
  const auto st = std::filesystem::status(name, ec);
  if (std::filesystem::is_directory(st)) return "IS A DIRECTORY";
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st))
    return "IS NOT A REGULAR FILE";
  return "";
}

// True when `name` names the file already open on unit `n`.
bool open_on_unit(const Units& units, int n, const std::string& name) {
  return units.is_open(n) && same_file(name, units.path(n));
}

// Why a name typed for an output cannot be had ("" when it can): a file the
// run already reads or writes (deleting it would destroy the deck or the
// listing), a folder or a device, a folder that cannot take the file.
std::string name_refusal(Units& units, const FileNames& names,
                         std::initializer_list<int> busy_units) {
  const std::string& name = names.FILINP;
  bool busy = false;
  for (int u : busy_units) busy = busy || open_on_unit(units, u, name);
  // Two names may be links to one file.
  for (const std::string& b : names.busy)
    busy = busy || same_file(name, b) || same_file(written_name(name), written_name(b));
  busy = busy || is_series_file(names.steps, name);
  if (busy) return "IS IN USE BY THIS RUN";
  if (std::string why = refusal(name); !why.empty()) return why;
  if (std::string why = unwritable_reason(name); !why.empty()) return "CANNOT BE WRITTEN: " + why;
  return "";
}

// The earlier files a graphics name `target` takes away besides itself: the
// VTK files of its steps, when the run writes them (one of them the deck
// or another input: refused, `busy`).
std::vector<std::string> graphics_series(const FileNames& names, const std::string& target,
                                         bool& busy) {
  busy = false;
  if (!names.graphics_steps) return {};
  for (const std::string& b : names.busy) {
    const long k = graphics_step(target, b);
    busy = busy ||
           (k >= 1 && k <= names.graphics_last && same_file(b, graphics_step_name(target, k)));
  }
  return graphics_series_files(target);
}

// The first of `files` that this run could not take away at its hand-over,
// with the reason ("" when it can take every one); `name` is the name given.
std::string first_obstacle(const std::vector<std::string>& files, const std::string& name) {
  for (const std::string& f : files) {
    const std::string why = replace_obstacle(f);
    if (why.empty()) continue;
    std::string text = "CANNOT BE REPLACED BY THIS RUN";
    if (!same_file(f, name)) text.append(" (").append(f).append(")");
    return text.append(": ").append(why);
  }
  return "";
}

// The dialogue shared by the listing and the graphics file, up to the choice:
// the name, and for an existing file (or files of the graphics file's
// steps, `series`) the answer ENTER that lets it be replaced (`replace`).
// Nothing is deleted or opened here.  Names are taken whole (never cut).
std::string choose_output(Units& units, const std::string& prompt,
                          const std::string& default_name, int lname, FileNames& names,
                          std::initializer_list<int> busy_units, bool& replace,
                          std::vector<std::string>* series = nullptr) {
  for (;;) {
    units.write_list(SCREEN,
                     {prompt, default_name.substr(0, static_cast<std::size_t>(lname)), "\""});
    std::string answer = trim(units.read_line(KEYBOARD));
    names.FILINP = all_blank(answer) ? rtrim(default_name) : answer;
    // A link is written where it leads: that file is the one replaced.
    const std::string target = written_name(names.FILINP);
    bool series_busy = false;
    std::vector<std::string> earlier;
    if (series != nullptr) earlier = graphics_series(names, target, series_busy);
    std::string why =
        series_busy ? "IS IN USE BY THIS RUN" : name_refusal(units, names, busy_units);
    if (why.empty()) {
      // Another run writing into that folder stops this one before any
      // question on its files.
      if (names.locks != nullptr) names.locks->lock_folder_of(units, target);
      std::error_code ec;
      const bool exists = std::filesystem::exists(target, ec);
      replace = exists || !earlier.empty();
      if (!replace) {
        if (series != nullptr) series->clear();
        return names.FILINP;
      }
      std::vector<std::string> gone = earlier;
      if (exists) gone.insert(gone.begin(), target);
      why = first_obstacle(gone, names.FILINP);
      if (why.empty()) {
        ask_existing(units, names.FILINP, exists, earlier.size(),
                     earlier.empty() ? "" : earlier.front());
        if (is_delete_answer(units.read_line(KEYBOARD))) {
          if (series != nullptr) *series = earlier;
          return names.FILINP;
        }
        continue;  // keep the files, ask for another name
      }
    }
    units.write_list(SCREEN, {"   FILE ", names.FILINP, " ", why, "; ENTER ANOTHER NAME"});
  }
}

// Opens the chosen output on `iunit`, deleting the file it replaces first;
// false (said on the screen) when that file cannot be deleted.
bool open_chosen(Units& units, int iunit, const std::string& name, bool replace) {
  std::error_code ec;
  if (replace && std::filesystem::exists(name, ec) && !std::filesystem::remove(name, ec) && ec) {
    units.write_list(SCREEN, {"   FILE ", name, " CANNOT BE DELETED: ", ec.message(),
                              "; ENTER ANOTHER NAME"});
    return false;
  }
  units.open(iunit, name, Access::Formatted, true);
  return true;
}

// Opens `name` staged on `iunit`; false (said on the screen) when its folder
// cannot take the staged file or the name is too long for it.  The folder is
// locked first: a folder another run writes into stops this run before
// anything of it is written there.
bool open_staged_output(Units& units, int iunit, const std::string& name, FileNames& names) {
  if (const std::string why = unwritable_reason(name); !why.empty()) {
    units.write_list(SCREEN,
                     {"   FILE ", name, " CANNOT BE WRITTEN: ", why, "; ENTER ANOTHER NAME"});
    return false;
  }
  if (names.locks != nullptr) names.locks->lock_folder_of(units, written_name(name));
  units.open_staged(iunit, name);
  return true;
}

void open_output(Units& units, int iunit, const std::string& prompt,
                 const std::string& default_name, int lname, FileNames& names,
                 std::initializer_list<int> busy_units) {
  for (;;) {
    bool replace = false;
    const std::string name =
        choose_output(units, prompt, default_name, lname, names, busy_units, replace);
    if (open_chosen(units, iunit, name, replace)) return;
  }
}

constexpr const char* LISTING_PROMPT = "   ENTER NAME OF OUTPUT FILE /\"";
constexpr const char* GRAPHICS_PROMPT = " ENTER NAME OF OUTPUT FILE FOR GRAPHICS /\"";

}  // namespace

long series_step(const std::string& name) {
  const std::string n = std::filesystem::path(name).filename().string();
  if (n.size() < 9 || n.compare(0, 4, "ZUVE") != 0) return -1;
  const std::string ext = n.substr(n.size() - 4);
  if (ext != ".UNV" && ext != ".vtk") return -1;
  const std::string digits = n.substr(4, n.size() - 8);
  if (digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stol(digits);
}

bool is_series_file(const StepSeries& steps, const std::string& name) {
  const long k = series_step(name);
  if (steps.every <= 0 || k < steps.every || k > steps.last || k % steps.every != 0) return false;
  // The name step k writes: four digits at least (STEPNO).
  char own[40];
  std::snprintf(own, sizeof own, "ZUVE%04ld%s", k, steps.vtk ? ".vtk" : ".UNV");
  return same_file(name, own);
}

namespace {
// The folder and the name without its last extension of the file `graphics`
// writes: the part before the step numbers of its VTK files.
std::filesystem::path graphics_stem(const std::string& graphics) {
  const std::filesystem::path p(written_name(graphics));
  return p.parent_path() / (p.stem().string() + "_");
}
}  // namespace

std::string graphics_step_name(const std::string& graphics, long step) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04ld", step);
  return graphics_stem(graphics).string() + digits + ".vtk";
}

long graphics_step(const std::string& graphics, const std::string& name) {
  const std::string stem = graphics_stem(graphics).filename().string();
  const std::string n = std::filesystem::path(name).filename().string();
  if (n.size() < stem.size() + 5 || n.compare(0, stem.size(), stem) != 0 || !n.ends_with(".vtk"))
    return -1;
  const std::string digits = n.substr(stem.size(), n.size() - stem.size() - 4);
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  return std::stol(digits);
}

std::vector<std::string> graphics_series_files(const std::string& graphics) {
  const std::filesystem::path folder = graphics_stem(graphics).parent_path();
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator(folder.empty() ? "." : folder.string(), ec)) {
    if (!e.is_regular_file(ec)) continue;
    std::string n = e.path().filename().string();
    const bool staged = n.ends_with(".part");
    if (graphics_step(graphics, staged ? n.substr(0, n.size() - 5) : n) < 0) continue;
    found.push_back(folder.empty() ? n : (folder / n).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string unwritable_reason(const std::string& given) {
  // A link is written where it leads.
  const std::string name = written_name(given);
  std::filesystem::path folder = std::filesystem::path(name).parent_path();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::string leaf = std::filesystem::path(name).filename().string();
  if (leaf.size() > static_cast<std::size_t>(most > 0 ? most : 255))
    return "THE NAME IS LONGER THAN " + std::to_string(most > 0 ? most : 255) +
           " CHARACTERS, THE MOST ITS FOLDER TAKES";
  return "";
}

void MKNAME(FileNames& names) {
  const std::string& f = names.FILINP;
  const auto dot = f.find('.');
  const std::string base = f.substr(0, dot != std::string::npos ? dot : f.find(' '));
  names.FILLST = base + ".lst";
  names.FILGRA = base + ".unv";
  names.LNAME = static_cast<int>(base.size()) + 4;
  const std::size_t width = std::max<std::size_t>(24, names.FILLST.size());
  names.FILLST.resize(width, ' ');
  names.FILGRA.resize(width, ' ');
}

void OTVORI(Units& units, const Switches& sw, int iulaz, FileNames& names) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" OTVORI"});
  units.write(SCREEN, "('   ENTER NAME OF INPUT FILE / \"zuve.dat\" :')");
  // The name is taken whole, however long: a name cut short could open
  // another deck.
  const std::string answer = trim(units.read_line(KEYBOARD));
  names.FILINP = all_blank(answer) ? "zuve.dat" : answer;
  MKNAME(names);
  units.open_read(iulaz, names.FILINP);
}

void OTVIZL(Units& units, const Switches& sw, int iizlaz, FileNames& names) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" OTVIZL"});
  open_output(units, iizlaz, LISTING_PROMPT, names.FILLST, names.LNAME, names, {57});
}

void OTVGRA(Units& units, const Switches& sw, FileNames& names, int igraf) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" OTVGRA"});
  open_output(units, igraf, GRAPHICS_PROMPT, names.FILGRA, names.LNAME, names, {57, 56});
}

void OTVOUT(Units& units, const Switches& sw, int iizlaz, int igraf, FileNames& names) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" OTVOUT"});
  bool replace_listing = false, replace_graphics = false;
  std::string listing = choose_output(units, LISTING_PROMPT, names.FILLST, names.LNAME, names,
                                      {57}, replace_listing);
  names.busy.push_back(listing);
  std::string graphics = choose_output(units, GRAPHICS_PROMPT, names.FILGRA, names.LNAME, names,
                                       {57}, replace_graphics, &names.graphics_earlier);
  names.busy.pop_back();
  // Both answered.  Both files are written under staged names until the
  // run hands its files over (Units::step_whole): an earlier file of either
  // name stays as it is until then.  A folder that cannot take a new file is said, and
  // another name asked for.
  while (!open_staged_output(units, iizlaz, listing, names)) {
    listing = choose_output(units, LISTING_PROMPT, names.FILLST, names.LNAME, names, {57},
                            replace_listing);
  }
  // The listing of a run refused in a fresh folder says why.
  units.keep_when_new(iizlaz);
  units.keep_whole_steps(iizlaz);
  names.busy.push_back(listing);
  while (!open_staged_output(units, igraf, graphics, names))
    graphics = choose_output(units, GRAPHICS_PROMPT, names.FILGRA, names.LNAME, names, {57},
                             replace_graphics, &names.graphics_earlier);
  units.keep_whole_steps(igraf, true);
  // The VTK files of the earlier steps of that graphics file go with it at
  // the hand-over.
  units.also_remove_at_hand_over(names.graphics_earlier);
  names.busy.pop_back();
}

bool replace_earlier_files(Units& units, const std::string& pattern, const std::string& first,
                           int count) {
  units.write(SCREEN,
              "('   ',A,' FILES OF AN EARLIER RUN EXIST',/,"
              "'   ',A,' FILES OF THE EARLIER SERIES (.UNV, .vtk, .pos), FROM ',A,/,/,"
              "'                 PRESS \"ENTER\" TO REMOVE THEM ALL OR',/,"
              "'                 KEY   \"N\"     TO KEEP THEM AND STOP')",
              {pattern, std::to_string(count), first});
  return is_delete_answer(units.read_line(KEYBOARD));
}

int BRIS(Units& units, const Switches& sw, const std::string& filinp, int iunit) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" BRIS  "});
  ask_existing(units, rtrim(filinp));
  const std::string answer = units.read_line(KEYBOARD);
  if (is_delete_answer(answer)) {
    units.close(iunit, true);
    return 1;
  }
  units.close(iunit, false);
  return 2;
}

void ZATVOF(Units& units, const Switches& sw, int ifl1, int ifl2, int iunit) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" ZATVOF"});
  if (ifl1 == 1) units.close(iunit);
  if (ifl2 == 1) units.close(18);
}

void BANNER(Units& units, int iizlaz) {
  units.write(iizlaz,
              "('1',/,/,/,/,/,/,/,/,/,33X,'P R O G R A M',/,10X,'       FOR FINITE ELEMENT "
              "ANALYSIS OF FLUID FLOW',/,26X,'     WITH HEAT TRANSFER')");
  // Thirteen empty lines, then the program's name in block letters, ten lines.
  units.write(iizlaz,
              "(/,/,/,/,/,/,/,/,/,/,/,/,/,"
              "11X,'FFFFFFFFFF  LL           OOOOOO    WW        WW  FFFFFFFFFF  EEEEEEEEEE',/,"
              "11X,'FFFFFFFFFF  LL          OOOOOOOO   WW        WW  FFFFFFFFFF  EEEEEEEEEE',/,"
              "11X,'FF          LL          OO    OO   WW        WW  FF          EE        ',/,"
              "11X,'FF          LL          OO    OO   WW   WW   WW  FF          EE        ',/,"
              "11X,'FFFFFFFF    LL          OO    OO   WW  WWWW  WW  FFFFFFFF    EEEEEEEE  ',/,"
              "11X,'FFFFFFFF    LL          OO    OO   WW WW  WW WW  FFFFFFFF    EEEEEEEE  ',/,"
              "11X,'FF          LL          OO    OO   WWWW    WWWW  FF          EE        ',/,"
              "11X,'FF          LL          OO    OO   WWW      WWW  FF          EE        ',/,"
              "11X,'FF          LLLLLLLLLL  OOOOOOOO   WW        WW  FF          EEEEEEEEEE',/,"
              "11X,'FF          LLLLLLLLLL   OOOOOO    W          W  FF          EEEEEEEEEE')");
  units.write(iizlaz,
              "(/,/,/,/,/,/,3X,'---------------------------  VERSION  5.00  ',"
              "'---------------------------')");
  units.write(iizlaz,
              "(/,/,30X,'FLOWFE DEVELOPMENT GROUP',/,"
              "30X,'FINITE ELEMENT ANALYSIS OF',/,"
              "30X,'INCOMPRESSIBLE VISCOUS FLOW',/,"
              "30X,'WITH HEAT AND MASS TRANSPORT',/,"
              "30X,'IN ARTERIES AND CHANNELS',/,"
              "30X,'PLANE, AXISYMMETRIC AND',/,"
              "30X,'THREE-DIMENSIONAL DOMAINS',/,"
              "30X,'CONSOLE EDITION',/,/,/,/)");
}

}  // namespace flowfe
