#include "tools/cli/gmsh_command.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "input/input.hpp"
#include "tools/gmsh_import.hpp"
#include "tools/tool_output.hpp"

namespace flowfe::cli {

namespace {

constexpr int IUDECK = 97;

// The table of --inlet-function, read before the mesh.
void read_inlet_function(gmsh::Options& opt) {
  const auto path = input_file(opt.inlet_function_file, "--inlet-function");
  std::ifstream in(path);
  if (!in) fail("--inlet-function " + path.string() + ": cannot be read");
  try {
    opt.inlet_function = gmsh::read_time_table(in, opt.inlet_function_file);
  } catch (const gmsh::ImportError& e) {
    fail(e.what());
  }
}

// "(0, 0, 1)" for the screen.
std::string direction_text(const std::array<double, 3>& d, int dim) {
  std::ostringstream s;
  s << '(';
  for (int i = 0; i < dim; ++i)
    s << (i > 0 ? ", " : "") << std::setprecision(4)
      << (std::abs(d[static_cast<std::size_t>(i)]) < 5e-5 ? 0.0 : d[static_cast<std::size_t>(i)]);
  return s.str() + ")";
}

// What the importer did beyond the groups: points left out, centre nodes
// added, sides left open, elements turned or straightened, the pressure
// level.
void report_notes(const gmsh::DeckModel& deck) {
  if (deck.point_elements > 0)
    std::cout << ' ' << deck.point_elements
              << " elements of groups of points (physical points) left out: they set no "
                 "condition\n";
  if (deck.centre_nodes > 0)
    std::cout << " a linear velocity with a bubble: a few elements across a pipe give an axis "
                 "speed some per cent high (gmsh -order 2 gives 10-node tetrahedra)\n";
  if (deck.baffle_pairs > 0)
    std::cout << ' ' << deck.baffle_pairs
              << " pairs of wall nodes at one place: a wall split in two faces (a baffle), each "
                 "face its own nodes\n";
  if (deck.open_sides > 0)
    std::cout
        << ' ' << deck.open_sides
        << " boundary sides in no physical group left open (no traction, --open-untagged)\n";
  if (deck.mirrored > 0)
    std::cout << ' ' << deck.mirrored << " elements turned to positive orientation\n";
  if (deck.straightened > 0)
    std::cout << ' ' << deck.straightened
              << " 10-node tetrahedra folded by their curved edges: their mid-edge nodes put at "
                 "the middles of their edges\n";
  if (deck.pressure_fixed_node > 0)
    std::cout << " no outlet: the pressure is fixed at node " << deck.pressure_fixed_node << '\n';
}

// The deck as the run reads it, through every check the run makes of a
// deck before its first step: one the run would refuse (its message on the
// screen names the card) is removed, not said to run.  `untagged` is the
// refusal of boundary sides in no group held back for this check (the deck
// was written with them open): an element the run refuses, overlapping its
// neighbours by a mistyped node tag, leaves such sides, and is named first.
void check_as_the_run_reads(const std::string& name, const std::string& untagged) {
  try {
    Deck deck(std::filesystem::absolute(name));
    check_read_deck(deck.run.units, deck.run.work, deck.run.sw, deck.d);
  } catch (const RunStop&) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
    fail(name + " was written from the mesh, but the run's input check refuses it (above; the " +
         "deck's element n is the n-th element of the mesh's domain in file order): it is " +
         "removed" +
         (untagged.empty() ? std::string()
                           : "; a mistyped node tag in a gmsh element leaves it overlapping its "
                             "neighbours, and the sides it leaves unmatched are in no physical "
                             "group: " +
                                 untagged));
  }
  if (untagged.empty()) return;
  std::error_code ec;
  std::filesystem::remove(name, ec);
  fail(untagged);
}

// The deck of the mesh.  Boundary sides in no group (not left open by the
// options) are refused after the run's check of the deck: their refusal goes
// to `untagged`, and the deck is built with them open; a refusal of the
// checks after them gives way to theirs.
gmsh::DeckModel deck_of(const gmsh::MshMesh& mesh, const gmsh::Options& opt,
                        std::string& untagged) {
  try {
    return gmsh::build_deck(mesh, opt);
  } catch (const gmsh::UntaggedSides& e) {
    untagged = e.what();
  }
  gmsh::Options open = opt;
  open.open_untagged = true;
  try {
    return gmsh::build_deck(mesh, open);
  } catch (const gmsh::ImportError&) {
    fail(untagged);
  }
}

int gmsh_import(Args& args) {
  gmsh::Options opt;
  opt.axisymmetric = args.flag("axisymmetric");
  opt.inlet_velocity = args.real("inlet-velocity", 1.0);
  opt.inlet_direction = args.text("inlet-direction", "");
  opt.inlet_function_file = args.text("inlet-function", "");
  for (const char* inlet : {"inlet-velocity", "inlet-direction", "inlet-function"})
    if (opt.inlet_option.empty() && args.has(inlet)) opt.inlet_option = std::string("--") + inlet;
  opt.density = args.real("density", 1.0);
  opt.viscosity = args.real("viscosity", 1.0);
  const bool has_dt = args.has("dt"), has_steps = args.has("steps");
  opt.dt = args.real("dt", 0.0);
  opt.steps = args.integer("steps", 0);
  opt.free_format = args.flag("free-format");
  opt.open_untagged = args.flag("open-untagged");
  const bool replace = args.flag("replace");
  args.finish(1);
  if (args.positional().empty()) fail("no mesh file (flowfe-tools gmsh MESH.msh)");
  if (has_dt != has_steps) fail("--dt and --steps go together (a transient run)");
  if (has_dt && (!(opt.dt > 0.0) || opt.steps < 1))
    fail("--dt must be positive and --steps at least 1");
  if (!(opt.density > 0.0)) fail("--density must be positive");
  if (!(opt.viscosity > 0.0)) fail("--viscosity must be positive");

  if (!opt.inlet_function_file.empty()) read_inlet_function(opt);
  const auto path = input_file(args.positional()[0], "mesh file");
  std::ifstream in(path);
  if (!in) fail("mesh file " + path.string() + ": cannot be read");
  opt.title = "GMSH MESH " + path.filename().string();
  const std::string name = path.stem().string() + ".dat";
  gmsh::DeckModel deck;
  DeckCards cards(name);
  std::string untagged;  // the refusal of sides in no group, after the run's check
  try {
    const gmsh::MshMesh mesh = gmsh::read_msh(in, path.filename().string());
    deck = deck_of(mesh, opt, untagged);
    cards = gmsh::deck_cards(deck, opt, name);
  } catch (const gmsh::ImportError& e) {
    fail(e.what());
  }
  enter_output_dir(args);
  // The deck may have been edited since it was written: it is replaced only
  // when asked.
  if (std::error_code ec; std::filesystem::exists(name, ec) && !replace)
    fail(name +
         " exists and is kept (a deck may have been edited since it was written): give "
         "--replace to write over it, or -o DIR to write the deck into another folder");
  // Written under a temporary name that takes the deck's name when it is
  // whole; never over the mesh file itself.
  Units units;
  open_tool_output(units, IUDECK, name, {path});
  cards.write(units, IUDECK);
  units.close(IUDECK);
  check_as_the_run_reads(name, untagged);

  const auto& k = *deck.kind;
  std::cout << ' ' << deck.X.size() << " nodes, " << deck.elements.size() << ' '
            << (k.gmsh_type == 12  ? "21-node hexahedra (from 27-node)"
                : k.gmsh_type == 4 ? "5-node tetrahedra (from 4-node, a centre node added)"
                                   : gmsh::plural(k.name))
            << ", " << (k.mixed ? "mixed pressure" : "penalty")
            << (opt.axisymmetric ? ", axisymmetric" : "") << '\n'
            << " wall " << deck.wall_nodes << " nodes, inlet " << deck.inlet_nodes
            << " nodes, outlet " << deck.outlet_nodes << " nodes\n";
  if (deck.inlet_nodes > 0)
    std::cout << " inlet velocity " << opt.inlet_velocity << " along "
              << direction_text(deck.inlet_direction, k.dim)
              << (opt.inlet_direction.empty() ? ", the inlet's inward normal"
                                              : ", the inlet's inward normal being " +
                                                    direction_text(deck.inlet_normal, k.dim))
              << (opt.inlet_function.empty()
                      ? std::string()
                      : ", times the time function of " + opt.inlet_function_file)
              << '\n';
  if (const std::string inexact = gmsh::first_inexact_value(opt);
      !opt.free_format && !inexact.empty())
    std::cout << " the value of " << inexact
              << " needs more than a fixed card's four digits: the deck is written free "
                 "(INDFOR = 1), its values to full precision\n";
  report_notes(deck);
  report_written(name);
  // The deck name, the listing and graphics names, and ENTER for each earlier
  // file a rerun replaces (listing, graphics, ZUVEnnnn files).
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string flowfe =
      ec ? std::string("flowfe") : (self.parent_path() / "flowfe").string();
  std::cout << " run it: printf '" << name << "\\n\\n\\n\\n\\n\\n' | " << flowfe << '\n';
  return 0;
}

}  // namespace

const Command GMSH_COMMAND{
    "gmsh", "a gmsh mesh (MSH 2.2 or 4.1, ASCII) made into a deck that runs",
    "Reads a gmsh mesh and writes a deck that runs as it stands: the sparse solver,\n"
    "fluid flow only, results at every step in ZUVEnnnn.vtk.  The elements of the\n"
    "mesh's highest dimension must be of one kind: 4- or 9-node quadrilaterals, 8- or\n"
    "27-node hexahedra (27 become the 21-node brick), 4- or 10-node tetrahedra (4\n"
    "become the 5-node tetrahedron, a centre node added).  4- and 8-node quadrilaterals\n"
    "and hexahedra take the penalty form, the others mixed pressure at the corners.\n"
    "A plane mesh lies in z = 0.  The physical groups of the boundary are named wall\n"
    "(no slip), inlet (a uniform velocity, by default along the inlet's inward\n"
    "normal; on the rim it wins over the wall) or outlet (free, no traction); any\n"
    "other name is refused, groups of points are left out; the group of the domain\n"
    "may have any name.  The mesh must be one conforming region (no two nodes at one\n"
    "place: a crack; but a wall split into two faces, each with its own nodes, as\n"
    "gmsh's Crack plugin leaves it, is a baffle, while the elements join around it:\n"
    "regions that share no node were never joined, refused naming Coherence and\n"
    "BooleanFragments), the whole of a partitioned mesh, and every side of its\n"
    "boundary in a group (but the axis of an axisymmetric mesh); no side of a group\n"
    "may lie between two elements, and every node of a group must be a node of the\n"
    "domain (a curve or surface not embedded: Curve{..} In Surface{..}).  An inlet\n"
    "group that holds no element, or no inlet with an --inlet option, is refused.\n"
    "The deck written is read back through the run's input check (before sides in\n"
    "no group are refused: a mistyped node tag is named first), and removed if that\n"
    "refuses it.\n\n"
    "reads:   MESH.msh, gmsh's ASCII mesh file, format 2.2 or 4.1\n"
    "writes:  MESH.dat\n"
    "options: --inlet-velocity U       inlet speed (default 1)\n"
    "         --inlet-direction D      direction of the inlet velocity: x, y, z, -x, -y,\n"
    "                                  -z or components a,b[,c]; within 60 degrees of\n"
    "                                  the inlet's inward normal (default: along it)\n"
    "         --inlet-function FILE    a time function of the inlet velocity, lines\n"
    "                                  \"t f(t)\" from t = 0 to the end of the run\n"
    "         --density RHO            (default 1)\n"
    "         --viscosity MU           dynamic viscosity (default 1)\n"
    "         --dt DT --steps N        a transient run of N steps of DT (default steady)\n"
    "         --axisymmetric           x is the radius, y the axis; nodes on x = 0 get\n"
    "                                  radial velocity 0\n"
    "         --free-format            a free deck (INDFOR = 1) even when every value fits\n"
    "         --open-untagged          boundary sides in no group left open (no traction)\n"
    "                                  instead of refused\n"
    "         --replace                write over an existing MESH.dat (else it is kept\n"
    "                                  and the import refused)\n"
    "         -o DIR                   output folder (default: current folder)\n"
    "A value too wide for its fixed field (a node number above 99999 on a 5-, 9-, 10-\n"
    "or 21-node element card) or one that its four digits would round (--dt,\n"
    "--density, --viscosity, the inlet function) makes the deck free: INDFOR = 1,\n"
    "every card a list of values separated by blanks, to full precision; the screen\n"
    "says so.\n",
    gmsh_import};

}  // namespace flowfe::cli
