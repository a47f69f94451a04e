// flowfe-tools match: the driver of the interface node matching.  It takes the
// fluid mesh from a flow deck and the structural nodes from a text file, and
// writes the check dumps and the pair list that a flow run in the same folder
// picks up to exchange forces and displacements with the structural code.
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "coupling/interface_matching.hpp"
#include "tools/cli/coupling_commands.hpp"

namespace flowfe::cli {

namespace {

constexpr int IUSTR = 96;  // the structural node file while it is read

// The structural nodes in the layout of the structural database:
// XSOLD(NNSOLD,3) and IDSOL(NNSOLD,6), node index varying fastest.
struct StructuralNodes {
  int NNSOLD = 0;
  std::vector<double> XSOLD;
  std::vector<std::int32_t> IDSOL;
};

// One structural node a line: x y z, optionally followed by its six structural
// equation numbers; blank lines are skipped.
StructuralNodes read_structural_nodes(Units& units, const std::filesystem::path& file) {
  std::vector<std::array<double, 3>> x;
  std::vector<std::array<int, 6>> eq;
  units.open_read(IUSTR, file.string());
  std::string line;
  while (units.try_read_line(IUSTR, line)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::array<double, 3> c{};
    std::array<int, 6> e{};
    const fio::Target t[] = {c[0], c[1], c[2], e[0], e[1], e[2], e[3], e[4], e[5]};
    const std::string where = "structural node file " + file.string() + " line " +
                              std::to_string(units.line_number(IUSTR));
    int filled = 0;
    try {
      fio::ListReader reader(t);
      reader.feed(line);
      filled = reader.filled();
    } catch (const fio::FormatError& err) {
      fail(where + ", value " + std::to_string(err.field) + ": " + err.what());
    }
    if (filled != 3 && filled != 9)
      fail(where + ": " + std::to_string(filled) +
           " values; a node needs x y z, optionally followed by six equation numbers");
    x.push_back(c);
    eq.push_back(e);
  }
  units.close(IUSTR);
  if (x.empty()) fail("structural node file " + file.string() + ": no nodes");
  StructuralNodes s;
  s.NNSOLD = static_cast<int>(x.size());
  const std::size_t n = x.size();
  s.XSOLD.resize(3 * n);
  s.IDSOL.resize(6 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) s.XSOLD[i + n * k] = x[i][k];
    for (int k = 0; k < 6; ++k) s.IDSOL[i + n * k] = eq[i][k];
  }
  return s;
}

// Every field of "CHECK", "CHECKF" and of the force file the pair list leads
// to must hold its value; nothing is written otherwise.
void check_fields(const StructuralNodes& s, Deck& deck, int NFSI) {
  const std::int64_t n = s.NNSOLD;
  require_fits("(I5)", s.NNSOLD, "CHECK: structural node number (I5)");
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string rec = "CHECK: structural node " + std::to_string(i + 1);
    for (int k = 0; k < 6; ++k)
      require_fits("(I5)", s.IDSOL[i + n * k],
                   rec + ", equation number " + std::to_string(k + 1));
    for (int k = 0; k < 3; ++k)
      require_fits("(F10.3)", s.XSOLD[i + n * k], rec + ", coordinate " + std::to_string(k + 1));
  }
  const RMat CORD = deck.CORD();
  const IMat ID = deck.ID();
  require_fits("(I5)", deck.NP(), "CHECKF: fluid node number (I5) of deck " + deck.path.string());
  for (int i = 1; i <= deck.NP(); ++i) {
    const std::string rec = "CHECKF: fluid node " + std::to_string(i);
    for (int k = 1; k <= 5; ++k)
      require_fits("(I5)", ID(k, i), rec + ", equation number " + std::to_string(k));
    for (int k = 1; k <= 3; ++k)
      require_fits("(F10.3)", CORD(k, i), rec + ", coordinate " + std::to_string(k));
  }
  require_fits("(I5)", NFSI, "ZFLUID: interface item count (I5) of the flow run");
}

int run_match(Args& args) {
  std::unique_ptr<Deck> deck = read_deck(args);
  const std::filesystem::path file =
      input_file(ask(args, "structure", "STRUCTURAL NODE FILE"), "structural node file");
  args.finish(1);
  Units& units = deck->run.units;
  const StructuralNodes s = read_structural_nodes(units, file);
  const RMat CORD = deck->CORD();
  const int NPT = deck->NP();
  const int NFSI = count_matches(s.XSOLD.data(), CORD, s.NNSOLD, NPT);
  check_fields(s, *deck, NFSI);

  enter_output_dir(args);
  DMPSOL(units, 64, s.XSOLD.data(), s.IDSOL.data(), s.NNSOLD);
  DMPFLU(units, 63, CORD, deck->ID(), NPT);
  // The items in storage of eight-byte values, as the pair-list writer reads them.
  std::vector<double> items(static_cast<std::size_t>(NFSI));
  int nout = 0;
  MTCHND(reinterpret_cast<std::int32_t*>(items.data()), nout, s.XSOLD.data(), CORD, s.NNSOLD,
         NPT);
  write_pair_list(units, reinterpret_cast<const std::int32_t*>(items.data()), nout);
  units.close_all();

  report_written("CHECK");
  report_written("CHECKF");
  report_written("ZIZUVI", std::to_string(nout) + " interface items");
  std::cout << ' ' << s.NNSOLD << " structural nodes, " << NPT << " fluid nodes, " << nout
            << " interface items";
  if (nout == 0)
    std::cout << ": no structural node lies on a fluid node, so a run keeps the exchange idle";
  else
    std::cout << ": a flow run of the deck in this folder exchanges data at these nodes";
  std::cout << '\n';
  return 0;
}

}  // namespace

const Command MATCH_COMMAND{
    "match", "pair structural nodes with coincident fluid nodes (ZIZUVI, CHECK, CHECKF)",
    "Finds the fluid nodes of the deck's mesh that coincide with the nodes of a\n"
    "structural model (all three coordinates closer than 1e-10) and writes the\n"
    "interface pair list that the flow run's exchange with the structural code\n"
    "reads.  A flow run started in the folder of ZIZUVI lists the item count\n"
    "and writes the nodal fluid forces of the interface nodes to ZFLUID at\n"
    "print steps (element types 22 and 33 compute those forces).\n"
    "\n"
    "usage: flowfe-tools match [DECK] --structure FILE [-o DIR]\n"
    "\n"
    "reads:\n"
    "  DECK       the flow deck (input stage only); asked for when not given\n"
    "  FILE       the structural nodes, one a line: x y z, optionally followed\n"
    "             by the node's six structural equation numbers (0 when absent)\n"
    "writes (in the current folder, or in DIR):\n"
    "  ZIZUVI     the pair list: per match, in structural node order, two\n"
    "             four-byte integers, both the fluid node (unformatted records)\n"
    "  CHECK      per structural node: number, six equation numbers, x y z\n"
    "  CHECKF     per fluid node: number, equation numbers 1-5, x y z\n"
    "options:\n"
    "  --structure FILE  the structural node file (asked for when not given)\n"
    "  -o DIR            the output folder\n"
    "Refused, with nothing written: a missing file, a line that is not 3 or 9\n"
    "values, a value that a field of CHECK, CHECKF or ZFLUID cannot hold (more\n"
    "than 99999 nodes or items, coordinates beyond F10.3).\n",
    run_match};

}  // namespace flowfe::cli
