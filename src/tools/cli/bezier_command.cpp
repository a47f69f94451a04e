// flowfe-tools bezier: reshapes the lines of a structured artery mesh along
// Bezier curves and writes the deck again with the new node positions.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "coupling/bezier_walls.hpp"
#include "tools/cli/coupling_commands.hpp"
#include "tools/cli/results_file.hpp"

namespace flowfe::cli {

namespace {

int run_bezier(Args& args) {
  std::unique_ptr<Deck> deck = read_deck(args);
  require_hexahedra(*deck);
  // The variant defaults to whole. Threshold needs a result file and asks for it at the console
  // when --results is missing; whole reads one only when it is given.
  const std::string variant = args.choice("variant", {"whole", "threshold"}, "whole");
  std::optional<std::filesystem::path> results_file;
  if (variant == "threshold")
    results_file = input_file(ask(args, "results", "RESULT FILE (universal file of the run)"),
                              "result file");
  else if (const auto r = args.value("results"))
    results_file = input_file(*r, "result file");
  const std::string new_deck = args.text("new-deck", "BEZIER.DAT");
  // The name is taken inside the output folder, so an empty name or one with a path separator is
  // refused.
  if (new_deck.empty() || new_deck.find('/') != std::string::npos)
    fail("--new-deck '" + new_deck + "': a file name in the output folder is needed");
  // One positional word, the deck, is allowed. Every option not read above is refused, except -o,
  // which enter_output_dir reads.
  args.finish(1);

  Units& units = deck->run.units;
  const int NP = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  const IMat NEL = deck->NEL();
  const BezierLayout lay = bezier_layout(NEL, NP);
  const std::string where = "deck " + deck->path.string() + ": ";
  // Both sizes come from the first element's node numbers: NPLAY nodes a layer and NBL nodes a
  // line.
  if (lay.NPLAY < 1 || lay.NBL < 2)
    fail(where + "the first element gives " + std::to_string(lay.NPLAY) + " nodes a layer and " +
         std::to_string(lay.NBL) + " nodes a line; the reshaping needs at least 1 and 2");
  // clipped counts the lines of the layout that run past node NP; one such line is enough to
  // refuse the mesh.
  if (lay.NLAYS < 1 || lay.clipped > 0)
    fail(where + std::to_string(lay.clipped) + " of the " + std::to_string(lay.lines) +
         " lines of the three-patch layout (" + std::to_string(lay.NLAYS) + " layers of " +
         std::to_string(lay.NPLAY) + " nodes, lines of " + std::to_string(lay.NBL) +
         ") pass the mesh's " + std::to_string(NP) + " nodes; the mesh does not fit the layout");

  Results res;
  res.NP = NP;
  // Without a result file the table is all zeros, 22 values a node, so every node speed is zero.
  res.gnode.assign(22 * static_cast<std::size_t>(NP), 0.0);
  if (results_file) {
    // read_results replaces the whole structure, its NP and table included.
    res = read_results(units, *results_file, NP, NEL, NET);
    if (!res.velocities) fail("result file " + results_file->string() + ": no nodal velocities");
  }
  const RMat X = deck->CORD();
  // xnew starts as a copy of the 3 x NP coordinates, and XNEW is built over its storage. The
  // routines read X and change only the copy, and xnew must outlive XNEW.
  std::vector<double> xnew(X.data(), X.data() + 3 * static_cast<std::size_t>(NP));
  const RMat XNEW(xnew.data(), 3, NP);

  // The deck path is absolute, so it can still be read after the current folder changes. The
  // routines below write their fixed names into the folder entered here.
  enter_output_dir(args);
  // The check comes after entering the folder, because new_deck is relative to it.
  refuse_deck_as_output(new_deck, *deck);
  if (variant == "whole")
    BEZDRV(units, res.GNODE(), X, XNEW, NP, NEL, NDIM, NET);
  else
    BEZDRT(units, res.GNODE(), X, XNEW, NP, 2, NEL, NDIM, 0, NET);
  // The routines above wrote ANG3D.TXT into the current folder.
  report_written("ANG3D.TXT");
  write_deck_with_nodes(*deck, XNEW, new_deck);
  report_written(new_deck);
  // For example: " 12 lines of 5 nodes in 4 layers reshaped (whole curve)".
  std::cout << ' ' << lay.lines << " lines of " << lay.NBL << " nodes in " << lay.NLAYS
            << " layers reshaped (" << variant << " curve"
            << (variant == "threshold" ? " between the speed-threshold crossings" : "") << ")\n";
  return 0;
}

}  // namespace

const Command BEZIER_COMMAND{
    "bezier", "reshape the lines of an artery mesh along Bezier curves (ANG3D.TXT, new deck)",
    "Replaces every line of nodes (a run of consecutive node numbers) of every\n"
    "layer of a structured mesh of 8-node hexahedra, three patches a layer, by\n"
    "the Bezier curve whose control points are the line's nodes, and spreads\n"
    "the nodes along the curve.  The sizes come from the first element: nodes a\n"
    "layer NEL(1,1)-NEL(5,1), nodes a line NEL(8,1)-NEL(5,1).\n"
    "\n"
    "usage: flowfe-tools bezier [DECK] [--variant whole|threshold]\n"
    "                           [--results FILE] [--new-deck NAME] [-o DIR]\n"
    "\n"
    "variants:\n"
    "  whole      the whole curve; in the outer half of the layers the curve\n"
    "             parameter starts at (layer - layers + 8)^2 * 0.004\n"
    "  threshold  only the stretch of a line where the node speed reaches 2\n"
    "             percent of the speed range above the minimum (needs --results)\n"
    "reads:\n"
    "  DECK       the flow deck (input stage only); asked for when not given\n"
    "  --results  the run's universal file: the velocities of its last step\n"
    "             (the speeds; optional for 'whole', where they are only reported)\n"
    "writes (in the current folder, or in DIR):\n"
    "  ANG3D.TXT  the report: per layer and patch, per line the node speeds,\n"
    "             the chosen nodes and the parameter range\n"
    "  NAME       the deck again with the reshaped node coordinates\n"
    "             (default BEZIER.DAT)\n"
    "options:\n"
    "  --variant V      whole (default) or threshold\n"
    "  --results FILE   the result file (asked for with 'threshold')\n"
    "  --new-deck NAME  the name of the reshaped deck\n"
    "  -o DIR           the output folder\n"
    "Refused, with nothing written: a missing file, elements other than\n"
    "hexahedra, a mesh whose lines do not fit the three-patch layout.\n",
    run_bezier};

}  // namespace flowfe::cli
