/*
 * Command-line, console and file helpers shared by the subcommands. Args splits the words once
 * into options and positional words, and every getter marks its option as read, so finish(),
 * called once a subcommand has read what it needs, refuses whatever is left. Each refusal goes
 * through fail(), which throws Error for main. Deck reads a flow deck through the input stage, and
 * write_deck_with_nodes reads that file again line by line. enter_output_dir changes the process's
 * current folder, and report_written uses that folder to show where each file went.
 */
#include "tools/cli/cli.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/card_reader.hpp"
#include "core/units.hpp"
#include "tools/deck_cards.hpp"
#include "tools/tool_output.hpp"

namespace flowfe::cli {

namespace fs = std::filesystem;

void fail(const std::string& what) { throw Error(what); }

namespace {
// Options that are switches: they take no value.
bool is_flag(std::string_view name) {
  // Only these four names take no value; any other option takes the next word, so "--replace
  // deck.dat" leaves deck.dat positional.
  return name == "axisymmetric" || name == "free-format" || name == "open-untagged" ||
         name == "replace";
}
}  // namespace

Args::Args(std::string command, const std::vector<std::string>& words)
    : command_(std::move(command)) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--help" || w == "-h") {
      help_ = true;
      continue;
    }
    std::string name;
    // -o and --out share the key "out".
    if (w == "-o") {
      name = "out";
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      name = w.substr(2);
      const auto eq = name.find('=');
      // "--name=value" is stored as written, even for a switch; "--replace=0" still counts as
      // given, because flag() tests only presence.
      if (eq != std::string::npos) {
        options_[name.substr(0, eq)] = name.substr(eq + 1);
        continue;
      }
    } else {
      positional_.push_back(w);
      continue;
    }
    if (is_flag(name)) {
      // A switch is stored as "1".
      options_[name] = std::string(1, '1');
      continue;
    }
    // An option as the last word, with no value after it, is refused.
    if (i + 1 >= words.size()) fail("option " + w + " needs a value");
    // A repeated option keeps its last value.
    options_[name] = words[++i];
  }
}

bool Args::has(std::string_view name) const { return options_.find(name) != options_.end(); }

std::optional<std::string> Args::value(std::string_view name) {
  const auto it = options_.find(name);
  if (it == options_.end()) return std::nullopt;
  // Any read, typed or not, marks the option as used for finish().
  used_[std::string(name)] = true;
  return it->second;
}

std::string Args::text(std::string_view name, std::string_view fallback) {
  const auto v = value(name);
  return v ? *v : std::string(fallback);
}

double Args::real(std::string_view name, double fallback) {
  const auto v = value(name);
  if (!v) return fallback;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(v->c_str(), &end);
  // An empty value, trailing characters ("1.5x") or an out-of-range value is refused.
  if (v->empty() || *end != '\0' || errno == ERANGE)
    fail("option --" + std::string(name) + ": '" + *v + "' is not a number");
  return x;
}

int Args::integer(std::string_view name, int fallback) {
  const auto v = value(name);
  if (!v) return fallback;
  errno = 0;
  char* end = nullptr;
  const long x = std::strtol(v->c_str(), &end, 10);
  // The accepted range is -2147483647 to 2147483647, so "-2147483648" is refused.
  if (v->empty() || *end != '\0' || errno == ERANGE || x < -2147483647L || x > 2147483647L)
    fail("option --" + std::string(name) + ": '" + *v + "' is not an integer");
  return static_cast<int>(x);
}

std::string Args::choice(std::string_view name, const std::vector<std::string>& choices,
                         std::string_view fallback) {
  // The fallback is checked against the choices too.
  return one_of(name, text(name, fallback), choices);
}

std::string choice_list(const std::vector<std::string>& choices) {
  std::string list;
  // For example, {"whole", "threshold"} gives "whole, threshold".
  for (const auto& c : choices) list += (list.empty() ? "" : ", ") + c;
  return list;
}

std::string one_of(std::string_view name, const std::string& value,
                   const std::vector<std::string>& choices) {
  for (const auto& c : choices)
    if (c == value) return value;
  fail("option --" + std::string(name) + ": '" + value + "' is none of " + choice_list(choices));
}

fs::path Args::out_dir() { return fs::path(text("out", ".")); }

void Args::finish(std::size_t max_positional) {
  // -o is every subcommand's; it is read when the files are written.
  for (const auto& [name, v] : options_)
    if (name != "out" && !used_.count(name))
      fail("unknown option --" + name + " (see flowfe-tools " + command_ + " --help)");
  // With max_positional 1 and two positional words, the message names the second.
  if (positional_.size() > max_positional)
    fail("unexpected argument '" + positional_[max_positional] + "' (see flowfe-tools " +
         command_ + " --help)");
}

std::string ask(Args& args, std::string_view name, std::string_view question,
                std::string_view fallback) {
  // A given option answers without a prompt and marks the option as read.
  if (const auto v = args.value(name)) return *v;
  std::cout << ' ' << question;
  if (!fallback.empty()) std::cout << " [" << fallback << ']';
  std::cout << ": " << std::flush;
  std::string line;
  // At end of input a newline ends the prompt line, and the fallback is taken when there is one.
  if (!std::getline(std::cin, line)) {
    std::cout << '\n';
    if (!fallback.empty()) return std::string(fallback);
    fail("no answer to \"" + std::string(question) + "\" (give --" + std::string(name) + ")");
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  const auto first = line.find_first_not_of(' ');
  line = first == std::string::npos ? std::string() : line.substr(first);
  if (line.empty()) {
    if (fallback.empty())
      fail("no answer to \"" + std::string(question) + "\" (give --" + std::string(name) + ")");
    return std::string(fallback);
  }
  return line;
}

fs::path input_file(const std::string& path, std::string_view what) {
  std::error_code ec;
  // A directory or a path that cannot be examined is refused like a missing file.
  if (!fs::is_regular_file(path, ec)) fail(std::string(what) + " " + path + ": no such file");
  // The path is made absolute before any change of folder, so later reads still find the file.
  return fs::absolute(path);
}

Deck::Deck(const fs::path& file) : path(file) {
  Units& u = run.units;
  u.open_read(IULAZ, file.string());
  // The input stage's echo goes to the null device.
  u.open(IIZLAZ, "/dev/null");
  LMAX = 1;
  // Besides the work arrays and data, this fills lines, the card positions that
  // write_deck_with_nodes uses.
  run.title = read_whole_deck(u, run.work, run.sw, d, LMAX, &lines);
  u.close(IULAZ);
  u.close(IIZLAZ);
}

std::unique_ptr<Deck> read_deck(Args& args) {
  std::string name;
  if (!args.positional().empty())
    name = args.positional()[0];
  else
    name = ask(args, "deck", "INPUT DECK NAME");
  return std::make_unique<Deck>(input_file(name, "deck"));
}

void require_fits(std::string_view layout, const fio::Item& value, const std::string& where) {
  const std::vector<std::string> rec = fio::format(layout, std::span<const fio::Item>(&value, 1));
  // Asterisks in the record mean the field cannot hold the value.
  if (rec.empty() || rec[0].find('*') == std::string::npos) return;
  std::ostringstream v;
  if (value.kind() == fio::Item::Kind::Int)
    v << value.as_int();
  else
    v << value.as_real();
  fail(where + ": " + v.str() + " does not fit its field " + std::string(layout));
}

void require_hexahedra(const Deck& deck) {
  // NDIM below 8, 4-node quadrilaterals for example, is refused.
  if (deck.NDIM() < 8)
    fail("deck " + deck.path.string() + " has elements of " + std::to_string(deck.NDIM()) +
         " nodes; it needs 8-node hexahedra");
}

void refuse_deck_as_output(const std::string& name, const Deck& deck) {
  const std::array<fs::path, 1> inputs{deck.path};
  if (names_an_input(name, inputs))
    fail("CANNOT WRITE FILE " + name + ": IT IS AN INPUT OF THIS TOOL; GIVE ANOTHER OUTPUT NAME");
}

void write_deck_with_nodes(Deck& deck, const RMat& X, const std::string& name) {
  constexpr int IUDECK = 97;
  std::ifstream in(deck.path);
  if (!in) fail("deck " + deck.path.string() + ": cannot be read again");
  Units& u = deck.run.units;
  // The input deck is read while the new one is written: never the same file.
  open_tool_output(u, IUDECK, name, {deck.path});
  const IMat ICODE = deck.ICODE();
  DeckCards cards(name);
  std::vector<fio::Item> card;
  std::string line;
  for (long no = 1; std::getline(in, line); ++no) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only non-comment lines strictly after before_nodes and up to last_node can be node cards.
    if (no > deck.lines.before_nodes && no <= deck.lines.last_node && !is_comment(line)) {
      // atoi reads the leading integer; a line whose number is not a node (0 when there is no
      // number) is copied as read.
      const int n = std::atoi(line.c_str());
      if (n >= 1 && n <= deck.NP()) {
        card.assign({fio::Item(n)});
        // A card holds the node number, its 11 codes as read and its 3 new coordinates: 15 values
        // for the layout's I6, 11I3 and three E17.9 fields.
        for (int k = 1; k <= 11; ++k) card.emplace_back(ICODE(k, n));
        for (int k = 1; k <= 3; ++k) card.emplace_back(X(k, n));
        cards.list_card("(I6,11I3,3(1P,E17.9))", card, "node card of node", n);
        continue;
      }
    }
    // Every other line is kept unchanged, apart from a trailing carriage return.
    cards.line(line);
  }
  // The cards are written in one go, after the whole input has been read.
  cards.write(u, IUDECK);
  u.close(IUDECK);
}

namespace {
// enter_output_dir sets it and report_written reads it.
fs::path g_out_dir = ".";
}

void enter_output_dir(Args& args) {
  g_out_dir = args.out_dir();
  std::error_code ec;
  fs::create_directories(g_out_dir, ec);
  if (!fs::is_directory(g_out_dir))
    fail("output folder " + g_out_dir.string() + ": cannot be made");
  // The folder is created first and then becomes the current folder of the whole process.
  fs::current_path(g_out_dir, ec);
  if (ec)
    fail("output folder " + g_out_dir.string() + ": cannot be entered (" + ec.message() + ")");
}

void report_written(const std::string& name, const std::string& what) {
  std::string desc = what;
  if (desc.empty()) {
    std::ifstream in(name, std::ios::binary);
    long lines = 0;
    std::string line;
    while (std::getline(in, line)) ++lines;
    desc = std::to_string(lines) + " lines";
  }
  // For example, folder res and name A.TXT show as "res/A.TXT".
  const fs::path shown = g_out_dir == "." ? fs::path(name) : g_out_dir / name;
  std::cout << " wrote " << shown.string() << " (" << desc << ")\n";
}

}  // namespace flowfe::cli
