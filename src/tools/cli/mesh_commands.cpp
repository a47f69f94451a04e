/*
 * Gives the mesh subcommands of flowfe-tools their run functions and their Command entries of
 * name, one-line summary, help text and run function. Each run function reads its options, reads
 * the deck with read_deck, calls args.finish(1), checks the deck and the options against what the
 * tool needs, and only then enters the output folder, so a refused run stops before that folder is
 * entered. The tool routines work on views into the deck's arrays (CORD, NEL, ID and the
 * prescribed values) and on zero-filled work arrays that IntArray and RealArray own for the length
 * of the command. Each command ends by reporting the file its tool writes.
 */
#include "tools/cli/mesh_commands.hpp"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "tools/coord_tools.hpp"
#include "tools/fragment_writers.hpp"
#include "tools/half_model.hpp"
#include "tools/hex_split.hpp"
#include "tools/merge_file.hpp"
#include "tools/node_moving.hpp"
#include "tools/refine.hpp"
#include "tools/surface_cards.hpp"
#include "tools/tube_mesh.hpp"

namespace flowfe::cli {

namespace {

// Work arrays of the tools, owned by the command.
struct IntArray {
  // Flat zero-filled storage; the views made by mat and vec point into it, so they stay valid only
  // while this object lives and v is not resized.
  std::vector<std::int32_t> v;
  // rows * cols is taken in 64 bits, and a product of zero still gives one element, so data()
  // points at real storage; IntArray(0, 1) holds a single 0.
  IntArray(std::int64_t rows, std::int64_t cols)
      : v(static_cast<std::size_t>(std::max<std::int64_t>(rows * cols, 1)), 0) {}
  // Wraps v without copying and does not check that rows * cols fits the size given to the
  // constructor, so callers pass the same dimensions.
  IMat mat(int rows, int cols) { return IMat(v.data(), rows, cols); }
  // A vector view of the first n entries of v, with the same lifetime rule as mat.
  IVec vec(int n) { return IVec(v.data(), n); }
};
// The double counterpart of IntArray, sized and zero-filled the same way, with at least one
// element.
struct RealArray {
  std::vector<double> v;
  RealArray(std::int64_t rows, std::int64_t cols)
      : v(static_cast<std::size_t>(std::max<std::int64_t>(rows * cols, 1)), 0.0) {}
  // A matrix view on v; no copy and no size check.
  RMat mat(int rows, int cols) { return RMat(v.data(), rows, cols); }
};

// The kind of a family: option --kind, or the console question when absent.
std::string kind_of(Args& args, const std::string& question,
                    const std::vector<std::string>& kinds, const std::string& fallback) {
  // The answer comes from --kind or from the console question, which lists the kinds and offers
  // the fallback; one_of then checks it against kinds under the option name "kind".
  return one_of("kind", ask(args, "kind", question + " (" + choice_list(kinds) + ")", fallback),
                kinds);
}

// The deck of a tool that writes 8-node element cards: read, checked, and the
// output folder entered.
std::unique_ptr<Deck> eight_node_deck(Args& args) {
  // Options are read before this point, so the deck is read once the caller has taken what it
  // needs from args.
  auto deck = read_deck(args);
  args.finish(1);
  // NDIM is the number of nodes per element, so a deck of 4-node tetrahedra is refused here with
  // the count in the message.
  if (deck->NDIM() != 8)
    fail("deck " + deck->path.string() + " has elements of " + std::to_string(deck->NDIM()) +
         " nodes; it needs 8-node hexahedra");
  // Entered only after the check, so a refused deck leaves the output folder untouched.
  enter_output_dir(args);
  return deck;
}

// ---- surface -----------------------------------------------------------

int surface(Args& args) {
  // prs is the fallback when neither --kind nor the console answer picks another writer.
  const std::string kind =
      kind_of(args, "SURFACE CARDS", {"prs", "fac", "y10", "x3", "q4", "faces"}, "prs");
  // Read for every kind, but only FACE3D and the check below use it.
  const int nfirst = args.integer("elements", 2380);
  auto deck = read_deck(args);
  args.finish(1);
  // Both the fac and the faces writer need hexahedral elements.
  if (kind == "fac" || kind == "faces") require_hexahedra(*deck);
  // For example, a mesh of 3000 elements with the default of 2380 is refused, and the message
  // suggests --elements 3000 so that all faces are written.
  if (kind == "faces" && deck->NET() > nfirst)
    fail("the mesh has " + std::to_string(deck->NET()) + " elements; the faces of the first " +
         std::to_string(nfirst) + " would be written (give --elements " +
         std::to_string(deck->NET()) + " for all)");
  enter_output_dir(args);
  Units& u = deck->run.units;
  const int NP = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  // One zero entry per node, handed as a work vector to whichever writer runs.
  IntArray icnt(NP, 1);
  const IVec ICNT = icnt.vec(NP);
  const RMat X = deck->CORD();
  const IMat NEL = deck->NEL();
  // Only the prs writer also receives the prescribed values of the deck (NZAD, ZADVR and NUMZAD).
  if (kind == "prs")
    OGRPRS(u, X, NEL, NDIM, NP, NET, ICNT, deck->NZAD(), deck->ZADVR(), deck->d.NUMZAD);
  else if (kind == "fac")
    OGRFAC(u, X, NEL, NDIM, NP, NET, ICNT);
  else if (kind == "y10")
    OGRY10(u, X, NEL, NDIM, NP, NET, ICNT);
  else if (kind == "x3")
    OGRX3(u, X, NEL, NDIM, NP, NET, ICNT);
  else if (kind == "q4")
    OGRQ4(u, X, NEL, NDIM, NP, NET, ICNT);
  else
    FACE3D(u, NEL, NDIM, NP, NET, ICNT, nfirst);
  // The faces writer names its file 3D.DAT; every other kind writes OGRANIC.DAT.
  report_written(kind == "faces" ? "3D.DAT" : "OGRANIC.DAT");
  return 0;
}

// ---- merge -------------------------------------------------------------

int merge(Args& args) {
  auto deck = read_deck(args);
  args.finish(1);
  enter_output_dir(args);
  // NP starts at the node count of the deck and is handed to MRGH8; the count printed afterwards
  // is its value once MRGH8 returns.
  const int NP0 = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  int NP = NP0;
  // One entry per original node, zero-filled before MRGH8 runs.
  IntArray inew(NP0, 1);
  // MRGH8 renumbers the connectivity in place: give it a copy.
  IntArray nel(NDIM + 1, NET);
  // All NDIM + 1 rows per element are copied, so the copy carries the same columns as the deck's
  // NEL while the deck's own connectivity stays as read.
  const IMat NEL0 = deck->NEL();
  const IMat NEL = nel.mat(NDIM + 1, NET);
  for (int e = 1; e <= NET; ++e)
    for (int k = 1; k <= NDIM + 1; ++k) NEL(k, e) = NEL0(k, e);
  MRGH8(deck->run.units, deck->CORD(), NEL, NDIM, NP, NET, inew.vec(NP0), deck->NZAD(),
        deck->ZADVR(), deck->d.NUMZAD);
  std::cout << " merged " << NP0 << " nodes into " << NP << '\n';
  report_written("MERGE.DAT");
  return 0;
}

// ---- split -------------------------------------------------------------

int split(Args& args) {
  // One of five splits, with 5t4 when none is given.
  const std::string kind = kind_of(args, "SPLIT", {"5t4", "6t4", "5c8", "5t5", "6t5"}, "5t4");
  auto deck = read_deck(args);
  args.finish(1);
  // The splits are defined for 8-node hexahedra only.
  require_hexahedra(*deck);
  enter_output_dir(args);
  Units& u = deck->run.units;
  const RMat X = deck->CORD();
  const IMat NEL = deck->NEL();
  const int NP = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  run_routine([&] {
    if (kind == "5t4") SPL5T4(u, X, NEL, NDIM, NP, NET);
    if (kind == "6t4") SPL6T4(u, X, NEL, NDIM, NP, NET);
    if (kind == "5c8") SPL5C8(u, X, NEL, NDIM, NP, NET);
    if (kind == "5t5") SPL5T5(u, X, NEL, NDIM, NP, NET);
    SPL6T5(u, X, NEL, NDIM, NP, NET);
  });
  report_written("MERGE.DAT");
  return 0;
}

// ---- convert -----------------------------------------------------------

int convert(Args& args) {
  // The refinement kind, with 5t10 when none is given.
  const std::string kind =
      kind_of(args, "REFINEMENT", {"5t10", "6t10", "h21", "5t5", "6t5"}, "5t10");
  // The defaults 116 and 100 hold unless the options are given, and both are checked against the
  // mesh below.
  const int nprs = args.integer("pressure-nodes", 116);
  const int nface = args.integer("face-hexes", 100);
  auto deck = read_deck(args);
  args.finish(1);
  require_hexahedra(*deck);
  // one_of has already limited kind to the five names, so only 6t5 reaches the final Tet5Six
  // branch.
  const Refinement r = kind == "5t10"   ? Refinement::Tet10Five
                       : kind == "6t10" ? Refinement::Tet10Six
                       : kind == "h21"  ? Refinement::Hex21
                       : kind == "5t5"  ? Refinement::Tet5Five
                                        : Refinement::Tet5Six;
  // The shape gives NGEN, the new nodes per hexahedron, and NWID, the rows of the refined element
  // table.
  const RefineShape sh = refine_shape(r);
  const int NP0 = deck->NP(), NET = deck->NET();
  // 2L * nprs is taken in long; with the default 116 a mesh of 200 nodes is refused because 232
  // nodes would be needed.
  if (nprs < 0 || 2L * nprs > NP0)
    fail("the pressure cards of " + std::to_string(nprs) + " nodes need at least " +
         std::to_string(2L * nprs) + " nodes; the mesh has " + std::to_string(NP0) +
         " (give --pressure-nodes N with 2N at most " + std::to_string(NP0) + ")");
  // Any count from 0 up to the number of hexahedra is accepted.
  if (nface < 0 || nface > NET)
    fail("the face cards of " + std::to_string(nface) +
         " hexahedra need at least that many; the mesh has " + std::to_string(NET) +
         " (give --face-hexes N up to " + std::to_string(NET) + ")");
  // An upper bound on the nodes before coincident ones merge: with NP0 = 1000, NET = 500 and NGEN
  // = 10 it gives 6000, and it is computed in 64 bits so it cannot wrap.
  const std::int64_t N = NP0 + static_cast<std::int64_t>(sh.NGEN) * NET;
  // After this check N fits an int, so the static_cast<int>(N) calls below keep its value.
  if (N > 2147483647LL) fail("the refined mesh would have more nodes than can be counted");
  enter_output_dir(args);
  // Every per-node work array is sized to the bound N, since the merged count is known only after
  // the routine runs.
  IntArray inew(N, 1), nelw(sh.NWID, NET), kodx(4, N), nord(N, 1);
  RealArray cordx(3, N);
  // RefineArgs bundles the deck views, the work-array views and the two counts for the CNV
  // routines.
  RefineArgs a;
  a.X = deck->CORD();
  a.NEL = deck->NEL();
  a.NDIM = deck->NDIM();
  a.NP = NP0;
  a.NET = NET;
  a.ID = deck->ID();
  a.INEW = inew.vec(static_cast<int>(N));
  a.NELW = nelw.mat(sh.NWID, NET);
  a.CORDX = cordx.mat(3, static_cast<int>(N));
  a.KODX = kodx.mat(4, static_cast<int>(N));
  a.NORD = nord.vec(static_cast<int>(N));
  a.NPRS = nprs;
  a.NFACE = nface;
  Units& u = deck->run.units;
  run_routine([&] {
    if (r == Refinement::Tet10Five) CNV5T10(u, a);
    if (r == Refinement::Tet10Six) CNV6T10(u, a);
    if (r == Refinement::Hex21) CNVH21(u, a);
    if (r == Refinement::Tet5Five) CNV5T5(u, a);
    CNV6T5(u, a);
  });
  report_written("MERGE.DAT");
  return 0;
}

// ---- half --------------------------------------------------------------

int half(Args& args) {
  // eight_node_deck has already refused decks whose elements are not 8-node and has entered the
  // output folder.
  auto deck = eight_node_deck(args);
  const int NP = deck->NP();
  // A 2 x NP zero-filled work matrix for HALFZ.
  IntArray iwnum(2, NP);
  // Handed to HALFZ together with the deck's prescribed values.
  HalfzCodes carried;
  HALFZ(deck->run.units, deck->CORD(), deck->NEL(), deck->NDIM(), NP, deck->NET(), deck->ID(),
        iwnum.mat(2, NP), deck->NZAD(), deck->ZADVR(), deck->d.NUMZAD, carried);
  report_written("OGRANIC.DAT");
  return 0;
}

// ---- shell -------------------------------------------------------------

int shell(Args& args) {
  // Same checks as half: 8-node elements only, and the output folder entered.
  auto deck = eight_node_deck(args);
  SHELLW(deck->run.units, deck->CORD(), deck->NEL(), deck->NDIM(), deck->NP(), deck->NET(),
         deck->ID(), deck->NZAD(), deck->d.NUMZAD);
  report_written("SHELL.DAT");
  return 0;
}

// ---- input-cards -------------------------------------------------------

int input_cards(Args& args) {
  // Either the node writer or the side writer, with nodes when none is given.
  const std::string kind = kind_of(args, "INPUT CARDS", {"nodes", "sides"}, "nodes");
  auto deck = read_deck(args);
  args.finish(1);
  // Side cards need four corners per element, so decks of fewer nodes per element are refused for
  // sides.
  if (kind == "sides" && deck->NDIM() < 4)
    fail("deck " + deck->path.string() + " has elements of " + std::to_string(deck->NDIM()) +
         " nodes; the sides need four corners");
  enter_output_dir(args);
  Units& u = deck->run.units;
  run_routine([&] {
    if (kind == "nodes") INPNOD(u, deck->CORD(), deck->NP(), deck->ID());
    INPSUR(u, deck->CORD(), deck->NEL(), deck->NDIM(), deck->NET());
  });
  report_written("INPUT.DAT");
  return 0;
}

// ---- coords ------------------------------------------------------------

int coords(Args& args) {
  // Eight node-moving tools, with scale4 when none is given.
  const std::string op =
      kind_of(args, "COORDINATE TOOL",
              {"scale4", "zthird", "gradrw", "movgrp", "rampyz", "growwl", "respcx", "rotate"},
              "scale4");
  // All options are read before the deck; na and step default to 0, which the checks below refuse
  // where the tool needs them.
  const int na = args.integer("na", 0);
  const int step = args.integer("step", 0);
  const double angle = args.real("angle", 0.0);
  const double xc = args.real("xc", 0.0), yc = args.real("yc", 0.0);
  const std::string out = args.text("deck-out", "MOVED.DAT");
  auto deck = read_deck(args);
  args.finish(1);
  const int NP = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  const std::string where = op + ": deck " + deck->path.string();
  // Both tools walk layers of na * na nodes, so na must be at least 1; otherwise the remainder
  // test below would divide by zero.
  if ((op == "zthird" || op == "gradrw") && na < 1)
    fail(op + ": give the nodes per row with --na (the layers have na*na nodes)");
  // Each row regrades three nodes at each end, so rows shorter than 8 nodes are refused.
  if (op == "gradrw" && na < 8)
    fail(op + ": --na " + std::to_string(na) +
         " leaves no room for the six regraded nodes of a row; it needs 8 or more");
  // A partial last layer must still hold the 4 * na nodes zthird changes; with na = 10, NP = 230
  // leaves 30 of the 40 needed and is refused, while NP = 250 leaves 50 and passes.
  if (op == "zthird" && NP % (na * na) != 0 && NP % (na * na) < 4 * na)
    fail(where + " has " + std::to_string(NP) + " nodes: the last layer of " +
         std::to_string(NP % (na * na)) + " nodes is shorter than the " + std::to_string(4 * na) +
         " nodes zthird divides");
  // movgrp addresses fixed node numbers up to 15807, so smaller meshes are refused.
  if (op == "movgrp" && NP < 15807)
    fail(where + " has " + std::to_string(NP) +
         " nodes; movgrp moves the fixed ranges of nodes 13323 to 15807");
  if (op == "rampyz" && step < 0) fail("option --step: the step counter must not be negative");
  enter_output_dir(args);
  // refuse_deck_as_output compares the output name out with the deck that was read.
  refuse_deck_as_output(out, *deck);
  const RMat X = deck->CORD();
  // The tools move a copy Y, so X keeps the deck's coordinates; rampyz reads X as well as Y.
  RealArray moved(3, NP);
  const RMat Y = moved.mat(3, NP);
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 3; ++k) Y(k, n) = X(k, n);
  // 22 doubles per node, viewed through GNODE as a 2 x 11 x NP array for rampyz and growwl.
  RealArray gnode(22, NP);
  const RArr3 GNODE(gnode.v.data(), 2, 11, NP);
  if (op == "scale4") SCALE4(Y, NP);
  if (op == "zthird") ZTHIRD(Y, NP, na);
  if (op == "gradrw") GRADRW(Y, NP, na);
  if (op == "movgrp") MOVGRP(Y);
  if (op == "rampyz") RAMPYZ(X, NP, Y, step, GNODE);
  if (op == "growwl") GROWWL(Y, GNODE, NP, 0.0, 0.0, deck->NEL(), NDIM, NET);
  if (op == "respcx") {
    // A zero-filled 3 x NP displacement array that exists only for this call.
    RealArray disp(3, NP);
    RESPCX(Y, NP, 0.0, disp.mat(3, NP), deck->NEL(), NDIM, NET);
  }
  if (op == "rotate") {
    // Degrees to radians: --angle 90 gives about 1.5708.
    const double theta = angle * 3.141592653589793 / 180.0;
    // Only x and y of each node turn about the point (xc, yc); z stays as it was.
    for (int n = 1; n <= NP; ++n) ROTPNT(Y(1, n), Y(2, n), xc, yc, theta);
  }
  // The deck is written again with Y on its node cards.
  write_deck_with_nodes(*deck, Y, out);
  report_written(out);
  return 0;
}

// ---- tube --------------------------------------------------------------

// The layout the tube routines fill: a block of 6 x 6 nodes from node O+1
// whose node O+1 lies on the x axis (z = 0, x = R > 0), node O+6 on the axis
// of the tube (x = z = 0), node O+36 on the z axis at the same radius, and
// the wall sides (nodes O+1, O+7, ..., O+31 and O+31 to O+36) at radius R.
// Anything else is no quarter section: its nodes would be moved to no purpose.
void check_tube_block(const RMat& X, int O, const std::string& where) {
  // The radius is taken from the x coordinate of the block's first node, and every other test is
  // measured against it.
  const double R = X(1, O + 1);
  auto at = [&](int n) {
    return "node " + std::to_string(n) + " is at x = " + std::to_string(X(1, n)) +
           ", z = " + std::to_string(X(3, n));
  };
  auto refuse = [&](const std::string& why) {
    fail(where + "; the block of nodes " + std::to_string(O + 1) + " to " +
         std::to_string(O + 36) + " is not a quarter section of a tube (node " +
         std::to_string(O + 1) + " on the x axis at the radius, node " + std::to_string(O + 6) +
         " on the tube's axis, " + "node " + std::to_string(O + 36) +
         " on the z axis, the first column and the last row " + "on the wall): " + why);
  };
  // The negated test also refuses a NaN radius.
  if (!(R > 0.0)) refuse(at(O + 1));
  // The tolerance scales with the radius: R = 2 allows 0.002.
  const double tol = 1e-3 * R;
  if (std::abs(X(3, O + 1)) > tol) refuse(at(O + 1));
  if (std::abs(X(1, O + 6)) > tol || std::abs(X(3, O + 6)) > tol) refuse(at(O + 6));
  if (std::abs(X(1, O + 36)) > tol) refuse(at(O + 36));
  // Each pass checks one node of the first column (O+1, O+7, ..., O+31) and one of the last row
  // (O+31 to O+36) against the wall radius.
  for (int r = 0; r <= 5; ++r)
    for (int n : {O + 1 + 6 * r, O + 31 + r})
      if (std::abs(std::hypot(X(1, n), X(3, n)) - R) > tol)
        refuse(at(n) + ", off the wall of radius " + std::to_string(R));
}

int tube(Args& args) {
  // sections is the default layout; --sections is told apart from its default of -1 by has, so the
  // defaults below apply only when it is absent.
  const std::string layout = args.choice("layout", {"sections", "block", "mesh"}, "sections");
  const int ni = args.integer("ni", 5), nj = args.integer("nj", 5);
  const int noff = args.integer("offset", 0);
  const std::string out = args.text("deck-out", "TUBE.DAT");
  const bool has_sections = args.has("sections");
  int nsec = args.integer("sections", -1);
  auto deck = read_deck(args);
  args.finish(1);
  const int NP = deck->NP();
  const std::string where =
      "deck " + deck->path.string() + " has " + std::to_string(NP) + " nodes";
  // The straight edges are laid out for blocks of 6 x 6 nodes.
  if (ni != 5 || nj != 5)
    fail("the straight edges are laid out for blocks of 6 x 6 nodes; give --ni 5 --nj 5");
  // 36 nodes per block with ni = nj = 5.
  const int block = (ni + 1) * (nj + 1);
  if (layout == "sections") {
    // Without --sections every whole block is filled: NP = 108 gives nsec = 2, so sections 0 to 2.
    if (!has_sections) nsec = NP / block - 1;
    // Fewer than 36 nodes make nsec -1 and are refused.
    if (nsec < 0) fail(where + "; a section needs " + std::to_string(block));
    // Sections 0 to nsec need (nsec + 1) * 36 nodes, computed in long.
    const long need = static_cast<long>(nsec + 1) * block;
    if (need > NP)
      fail(where + "; " + std::to_string(nsec + 1) + " sections need " + std::to_string(need));
    // Only the default needs a whole number of sections; an explicit --sections may leave trailing
    // nodes unfilled.
    if (!has_sections && NP % block != 0)
      fail(where + ", not a whole number of sections of " + std::to_string(block) +
           " (give --sections to fill the first ones)");
  } else if (layout == "block") {
    // The block of 36 nodes starting after noff must lie within the mesh.
    if (noff < 0 || noff + block > NP)
      fail(where + "; the block at offset " + std::to_string(noff) + " needs nodes " +
           std::to_string(noff + 1) + " to " + std::to_string(noff + block));
  } else if (NP < 1523) {
    fail(where + "; the whole generator fills nodes 1 to 1523");
  }
  enter_output_dir(args);
  refuse_deck_as_output(out, *deck);
  // X is handed straight to the tube routines and then written, so the written coordinates are the
  // ones they fill.
  const RMat X = deck->CORD();
  // Every section is checked before any is filled, so one bad section stops the run before TUBSEC
  // changes a node.
  if (layout == "sections")
    for (int sec = 0; sec <= nsec; ++sec) check_tube_block(X, sec * block, where);
  if (layout == "block") check_tube_block(X, noff, where);
  if (layout == "sections") TUBSEC(X, ni, nj, nsec);
  if (layout == "block") TUBBLK(X, ni, nj, noff);
  if (layout == "mesh") TUBMSH(X, ni, nj);
  write_deck_with_nodes(*deck, X, out);
  report_written(out);
  return 0;
}

// ---- profile -----------------------------------------------------------

int profile(Args& args) {
  // Radius, force and viscosity default to 1, giving u(0) = 0.25 and a flow rate of about 0.3927.
  const double R = args.real("radius", 1.0);
  const double f = args.real("force", 1.0);
  const double mu = args.real("viscosity", 1.0);
  const int points = args.integer("points", 10);
  const bool with_deck = !args.positional().empty();
  args.finish(1);
  // The negated tests refuse NaN as well as zero or negative values.
  if (!(R > 0.0)) fail("option --radius: the radius must be positive");
  if (!(mu > 0.0)) fail("option --viscosity: the viscosity must be positive");
  if (points < 1) fail("option --points: at least one interval");
  // The parabolic profile f (R^2 - r^2) / (4 mu), which is zero at r = R.
  auto u = [&](double r) { return f / (4.0 * mu) * (R * R - r * r); };
  Units units;
  units.write(SCREEN,
              "(' HAGEN-POISEUILLE FLOW, RADIUS',1P,E13.5,', FORCE',E13.5,"
              "', VISCOSITY',E13.5)",
              {R, f, mu});
  // The flow rate pi f R^4 / (8 mu) is the integral of u over the cross-section.
  units.write(SCREEN, "(' CENTRE VELOCITY',1P,E15.7,'  FLOW RATE',E15.7)",
              {u(0.0), 3.141592653589793 * f * R * R * R * R / (8.0 * mu)});
  if (with_deck) {
    // The exact axial velocity at every node, the axis being the y axis.
    auto deck = read_deck(args);
    const RMat X = deck->CORD();
    units.write(SCREEN, "(/,'  NODE',12X,'R',11X,'U')");
    for (int n = 1; n <= deck->NP(); ++n) {
      // Distance from the y axis, taken from x and z only.
      const double r = std::hypot(X(1, n), X(3, n));
      // Nodes outside the radius are printed with velocity 0 rather than the negative value of the
      // formula.
      units.write(SCREEN, "(I6,1P,2E12.4)", {n, r, r <= R ? u(r) : 0.0});
    }
    return 0;
  }
  units.write(SCREEN, "(/,12X,'R',11X,'U')");
  for (int i = 0; i <= points; ++i) {
    // R * i is a double, so the division is not truncated: with points = 10 the radii run 0, 0.1
    // R, up to R.
    const double r = R * i / points;
    units.write(SCREEN, "(1P,2E12.4)", {r, u(r)});
  }
  return 0;
}

}  // namespace

// Each entry pairs the subcommand name with its summary for the listing, its help text for --help,
// and the run function that main calls with the parsed Args.
const Command SURFACE_COMMAND{
    "surface", "surface node cards (OGRANIC.DAT) or surface faces (3D.DAT) of a mesh",
    "Finds the surface nodes of the deck's mesh by counting the elements at each node\n"
    "(or, with --kind fac, the hexahedron faces no other element shares) and writes\n"
    "one node card per node with the velocity codes fixed on the surface.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  OGRANIC.DAT (node cards), or 3D.DAT with --kind faces\n"
    "options: --kind prs|fac|y10|x3|q4|faces  the writer (asked when absent; default prs)\n"
    "           prs   surface: fewer than 8 elements, freed by a prescribed value > 1\n"
    "           fac   surface: corner of an unshared hexahedron face\n"
    "           y10   surface: fewer than 8 elements; y written times 10\n"
    "           x3    surface: fewer than 8 elements; coordinates times 3\n"
    "           q4    quadrilaterals: fewer than 4 elements\n"
    "           faces the side faces of hexahedra on the surface\n"
    "         --elements N  faces: the elements searched (2380); a bigger mesh is refused\n"
    "         -o DIR        output folder (default: current folder)\n",
    surface};
const Command MERGE_COMMAND{
    "merge", "merge coincident nodes (within 0.001) and write the mesh to MERGE.DAT",
    "Merges the nodes of the deck's mesh that lie within 0.001 of an earlier node in\n"
    "x, y and z, renumbers the elements and writes nodes, elements and prescribed\n"
    "values as a deck fragment.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  MERGE.DAT\n"
    "options: -o DIR  output folder (default: current folder)\n"
    "A coordinate outside -9.9999999 .. 99.9999999 or a number above 99999 does not fit\n"
    "the cards: nothing is written and the exit status is nonzero.\n",
    merge};
const Command SPLIT_COMMAND{
    "split", "split hexahedra into 4-, 5- or collapsed 8-node tetrahedra, write MERGE.DAT",
    "Splits every 8-node hexahedron of the deck's mesh into five or six tetrahedra.\n"
    "Neighbouring hexahedra are split so that their tetrahedra meet face to face; a\n"
    "mesh where that is impossible (an odd cycle of edges) is refused.  The extra node\n"
    "of a 5-node tetrahedron lies at its centroid.  Every tetrahedron has a positive\n"
    "volume in the analysis element's sense.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  MERGE.DAT\n"
    "options: --kind 5t4|6t4|5c8|5t5|6t5  the split (asked when absent; default 5t4)\n"
    "           5t4, 6t4  five or six 4-node tetrahedra, in the deck's card layout;\n"
    "                     the analysis runs them in the mixed form only (one pressure\n"
    "                     per element, at its first node), which checkerboards\n"
    "           5c8       five tetrahedra as collapsed 8-node cards (a b c c d d d d);\n"
    "                     the analysis does not read them: it refuses an element with\n"
    "                     a node given twice\n"
    "           5t5, 6t5  five or six 5-node tetrahedra with centroid nodes: for an\n"
    "                     analysis mesh (mixed form, pressures at the corners)\n"
    "         -o DIR  output folder (default: current folder)\n",
    split};
const Command CONVERT_COMMAND{
    "convert", "refine hexahedra into 10- or 5-node tetrahedra or 21-node hexahedra",
    "Refines every 8-node hexahedron of the deck's mesh, merges the coincident new\n"
    "nodes and writes nodes (ordered by height), elements, prescribed pressures and\n"
    "loaded faces.  The 10-node tetrahedra list their mid-edge nodes in the order of\n"
    "the analysis element; neighbours meet face to face; every tetrahedron has a\n"
    "positive volume in the analysis element's sense.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  MERGE.DAT\n"
    "options: --kind 5t10|6t10|h21|5t5|6t5  the refinement (asked when absent; 5t10)\n"
    "         --pressure-nodes N  pressure 1 on the first N nodes, whose velocity codes\n"
    "                             come from nodes N+1..2N (116; the mesh needs 2N nodes)\n"
    "         --face-hexes N      face cards of the first N hexahedra (100)\n"
    "         -o DIR  output folder (default: current folder)\n",
    convert};
const Command HALF_COMMAND{
    "half", "cut the mesh at z = 0 and write the half z >= 0 to OGRANIC.DAT",
    "Keeps the half of the deck's hexahedral mesh with z >= 0, pulls the nodes of cut\n"
    "elements onto the plane, fixes the z velocity on the plane and writes nodes,\n"
    "elements and prescribed velocities in the older card layout.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  OGRANIC.DAT\n"
    "options: -o DIR  output folder (default: current folder)\n",
    half};
const Command SHELL_COMMAND{
    "shell", "write the wall of a hexahedral mesh as a shell model to SHELL.DAT",
    "Writes every wall node (no velocity equation, no prescribed value) as a node card\n"
    "and every hexahedron face of four wall nodes as a 4-node shell element.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  SHELL.DAT\n"
    "options: -o DIR  output folder (default: current folder)\n",
    shell};
const Command INPUT_CARDS_COMMAND{
    "input-cards", "node cards or circle side cards as a fragment in INPUT.DAT",
    "nodes: a node card per node with five codes (fixed on the plane x = 0.005062)\n"
    "and field-5 prescribed values on that plane.  sides: side cards of the element\n"
    "sides on 33 circles of radius 2e-4 (elements 1 to 13200 searched).\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  INPUT.DAT\n"
    "options: --kind nodes|sides  the writer (asked when absent; default nodes)\n"
    "         -o DIR  output folder (default: current folder)\n",
    input_cards};
const Command COORDS_COMMAND{
    "coords", "coordinate and node tools; write the deck with the moved nodes",
    "Moves the nodes of the deck's mesh by one tool and writes the deck again with\n"
    "the new coordinates on its node cards (everything else as it was).\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  MOVED.DAT (or the name of --deck-out)\n"
    "options: --kind T  the tool (asked when absent; default scale4):\n"
    "           scale4  all coordinates times 1e-4\n"
    "           zthird  z of the first 4*na nodes of every layer of na*na nodes / 3\n"
    "           gradrw  regrade the 3 nodes at each end of rows 0-5 of every layer\n"
    "           movgrp  move the five fixed node ranges 13323..15807\n"
    "           rampyz  squeeze y for step --step (0..20 and on)\n"
    "           growwl  re-space each column above the first fluid node\n"
    "           respcx  re-space each row up to the first wall node\n"
    "           rotate  rotate x, y by --angle degrees about (--xc, --yc)\n"
    "         --na N  nodes per row (zthird, gradrw)\n"
    "         -o DIR  output folder (default: current folder)\n",
    coords};
const Command TUBE_COMMAND{
    "tube", "fill tube cross-sections by transfinite interpolation",
    "Fills the interior nodes of the quarter cross-sections of a tube whose boundary\n"
    "nodes the deck places: blocks of 6 x 6 nodes, row 0 running in x from its corner\n"
    "to the axis, the last node of each row running in z from the axis to the corner,\n"
    "the other two sides on the wall.  The straight sides are laid out at fifths,\n"
    "then the interior follows by Coons interpolation of the sides.\n\n"
    "reads:   the flow deck (argument, or asked for; --deck answers the question)\n"
    "writes:  TUBE.DAT (or the name of --deck-out): the deck with the filled nodes\n"
    "options: --layout sections|block|mesh  sections of 36 nodes one after the other\n"
    "                  (default), one block at --offset, or the whole generator of\n"
    "                  nodes 1 to 1523\n"
    "         --sections N  fill sections 0..N (default: all the nodes make)\n"
    "         -o DIR  output folder (default: current folder)\n"
    "Refused: a block (of --layout block, or each section) that is no quarter\n"
    "section: its first node on the x axis at the radius, its sixth on the tube's\n"
    "axis, its last on the z axis and its first column and last row on the wall.\n",
    tube};
const Command PROFILE_COMMAND{
    "profile", "print the Hagen-Poiseuille velocity of a tube to compare a run against",
    "Prints the centre velocity, the flow rate and the axial velocity\n"
    "u(r) = f (R^2 - r^2) / (4 mu) of fully developed flow in a tube driven by the\n"
    "force f per unit volume; with a deck, at every node (axis: the y axis).\n\n"
    "reads:   the flow deck when given\n"
    "writes:  nothing (the screen)\n"
    "options: --radius R (1)  --force f (1)  --viscosity mu (1)  --points N (10)\n",
    profile};

}  // namespace flowfe::cli
