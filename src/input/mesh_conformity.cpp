#include "input/mesh_conformity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/card_reader.hpp"
#include "core/work.hpp"
#include "elements/geometry/element_shape.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "input/input_data.hpp"

namespace flowfe {

namespace {

using Face = std::array<int, 4>;  // local corner positions, 1-based; 0 ends a shorter face

// The sides or faces of `table` (QUAD_SIDES, HFACE or TFACE of
// shape_topology.hpp) in the order the checks visit them, `order` their
// numbers, each turned to run counter-clockwise seen from outside (a side
// with the element on its left): for an element of positive Jacobian two
// neighbours then run along their common side or face in opposite
// directions.
template <std::size_t N, std::size_t F, std::size_t M>
constexpr std::array<Face, M> visited(const std::array<std::array<int, N>, F>& table,
                                      const std::array<int, M>& order, int dim,
                                      bool tet = false) {
  std::array<Face, M> faces{};
  for (std::size_t i = 0; i < M; ++i) {
    const auto c = outward(table[static_cast<std::size_t>(order[i] - 1)], dim, tet);
    for (std::size_t k = 0; k < N; ++k) faces[i][k] = c[k];
  }
  return faces;
}
constexpr std::array<Face, 4> QUAD_SIDES_OUT = visited(QUAD_SIDES, std::array{3, 2, 4, 1}, 2);
constexpr std::array<Face, 6> HEX_FACES_OUT = visited(HFACE, std::array{5, 6, 1, 2, 3, 4}, 3);
constexpr std::array<Face, 4> TET_FACES_OUT = visited(TFACE, std::array{3, 2, 1, 4}, 3, true);

struct Kind {
  int dim = 2;      // 2 plane, 3 solid
  int corners = 4;  // corner nodes, the first of the element's nodes
  const Face* faces = QUAD_SIDES_OUT.data();
  int nfaces = 4;
  int face_corners = 2;
  // The element's further nodes (shape_topology.hpp) and the local position of
  // its centre node (0: none).
  std::span<const MidNode> mids;
  int centre = 0;
  // For face f, the local position of the mid-side (mid-edge) node between
  // its corners i and i + 1 (its last and first for the last edge; 0: none).
  std::array<Face, 6> edge_mids{};
  int edges_per_face() const { return face_corners == 2 ? 1 : face_corners; }
};

// The mid-side (mid-edge) nodes of each side or face of `k`, from its further
// nodes, and its centre node.
void find_mid_nodes(Kind& k) {
  for (const MidNode& m : k.mids)
    if (m.n == k.corners) k.centre = m.node;
  for (int f = 0; f < k.nfaces; ++f)
    for (int i = 0; i < k.edges_per_face(); ++i) {
      const Face& local = k.faces[f];
      const int a = local[static_cast<std::size_t>(i)];
      const int b = local[static_cast<std::size_t>((i + 1) % k.face_corners)];
      for (const MidNode& m : k.mids)
        if (m.n == 2 && ((m.corners[0] == a && m.corners[1] == b) ||
                         (m.corners[0] == b && m.corners[1] == a)))
          k.edge_mids[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)] = m.node;
    }
}

Kind element_kind(const InputData& d) {
  Kind k;
  int corners = 0;
  k.mids = mid_nodes(d.NETIP, d.NDIM, corners);
  if (d.NETIP != 2 && d.NETIP != 22) {
    k.dim = 3;
    if (d.NDIM == 8 || d.NDIM == 21) {
      k.corners = 8;
      k.faces = HEX_FACES_OUT.data();
      k.nfaces = 6;
      k.face_corners = 4;
    } else {
      k.faces = TET_FACES_OUT.data();
      k.face_corners = 3;
    }
  }
  find_mid_nodes(k);
  // The 5-node tetrahedron's fifth node is its centre (the bubble's).
  if (k.dim == 3 && d.NDIM == 5) k.centre = 5;
  return k;
}

// Who uses a side or face: the first element, its local face and the sense
// it runs in, the second element, and the count of users (0: a free slot).
struct FaceUse {
  int element = 0, face = 0, sense = 0, other = 0, count = 0;
};

// The sides or faces of the mesh by their keys: one open-addressing table,
// grown to keep it at most half full, so that a mesh of n elements is
// matched in O(n) with no allocation per face.
class FaceTable {
 public:
  explicit FaceTable(std::size_t expected) {
    std::size_t cap = 64;
    while (cap < 2 * expected) cap *= 2;
    slots_.resize(cap);
  }
  // The use of `key`, a new one (count 0) when the key is not in the table.
  FaceUse& use(const Face& key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& s = slots_[slot_of(key)];
    if (s.use.count == 0) {
      s.key = key;
      ++used_;
    }
    return s.use;
  }
  // The use of `key`, or nullptr.
  const FaceUse* find(const Face& key) const {
    const Slot& s = slots_[slot_of(key)];
    return s.use.count == 0 ? nullptr : &s.use;
  }
  // The sides or faces that one element alone uses, as (element, face), in
  // element order.
  std::vector<std::pair<int, int>> unshared() const {
    std::vector<std::pair<int, int>> v;
    for (const Slot& s : slots_)
      if (s.use.count == 1) v.emplace_back(s.use.element, s.use.face);
    std::sort(v.begin(), v.end());
    return v;
  }

 private:
  struct Slot {
    Face key{};
    FaceUse use;
  };
  std::vector<Slot> slots_;
  std::size_t used_ = 0;

  static std::size_t hash(const Face& k) {
    std::uint64_t h = 1469598103934665603ULL;
    for (int v : k) h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  std::size_t slot_of(const Face& key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(key) & mask;
    while (slots_[i].use.count != 0 && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.use.count != 0) slots_[slot_of(s.key)] = s;
  }
};

struct Mesh {
  IMat NEL;
  RMat CORD;
  Kind kind;
  const InputData* d = nullptr;
  long line(int e) const {
    const auto at = static_cast<std::size_t>(e);
    return at < d->element_lines.size() ? d->element_lines[at] : 0;
  }
};

// The global nodes of face f of element e, in its local order.
Face face_nodes(const Mesh& m, int e, int f) {
  Face v{};
  const Face& local = m.kind.faces[f];
  for (int i = 0; i < m.kind.face_corners; ++i)
    v[static_cast<std::size_t>(i)] = m.NEL(local[static_cast<std::size_t>(i)], e);
  return v;
}

// The key of a side or face, the same whichever element gives it: its nodes
// from the least one on, turned so that the second is below the last; `sense`
// is +1 when the element's order was kept, -1 when it was turned.
Face face_key(const Face& v, int n, int& sense) {
  int lo = 0;
  for (int i = 1; i < n; ++i)
    if (v[static_cast<std::size_t>(i)] < v[static_cast<std::size_t>(lo)]) lo = i;
  Face k{};
  for (int i = 0; i < n; ++i)
    k[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>((lo + i) % n)];
  sense = 1;
  if (n > 2 && k[1] > k[static_cast<std::size_t>(n - 1)]) {
    std::reverse(k.begin() + 1, k.begin() + n);
    sense = -1;
  } else if (n == 2 && lo == 1) {
    sense = -1;
  }
  return k;
}

std::string face_text(const Mesh& m, const Face& v) {
  std::string t = m.kind.dim == 2 ? "SIDE " : "FACE ";
  for (int i = 0; i < m.kind.face_corners; ++i) {
    if (i > 0) t += '-';
    t += std::to_string(v[static_cast<std::size_t>(i)]);
  }
  return t;
}

std::string card_of(const Mesh& m, int e) {
  return "ELEMENT " + std::to_string(e) + " (CARD AT LINE " + std::to_string(m.line(e)) + ")";
}

// The mid-side (mid-edge) node between corner nodes a and b of face f of
// element e (0: none there).
int mid_between(const Mesh& m, int e, int f, int a, int b) {
  const Face v = face_nodes(m, e, f);
  const int n = m.kind.face_corners;
  for (int i = 0; i < m.kind.edges_per_face(); ++i) {
    const int p = v[static_cast<std::size_t>(i)], q = v[static_cast<std::size_t>((i + 1) % n)];
    if ((p == a && q == b) || (p == b && q == a)) {
      const int at = m.kind.edge_mids[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)];
      return at == 0 ? 0 : m.NEL(at, e);
    }
  }
  return 0;
}

// Two elements that share a side or face by its corners share its mid-side
// (mid-edge) nodes: a mistyped one leaves both elements positive and
// convex, each with a flow of its own along the side.
void check_shared_mids(Units& units, const Mesh& m, int e, int f, const FaceUse& u) {
  const Face v = face_nodes(m, e, f);
  const int n = m.kind.face_corners;
  for (int i = 0; i < m.kind.edges_per_face(); ++i) {
    const int a = v[static_cast<std::size_t>(i)], b = v[static_cast<std::size_t>((i + 1) % n)];
    const int mine = mid_between(m, e, f, a, b), theirs = mid_between(m, u.element, u.face, a, b);
    if (mine == theirs) continue;
    const bool plane = m.kind.dim == 2;
    input_fault(units, "ELEMENT", m.line(e),
                "ELEMENT " + std::to_string(e) + ": THE " +
                    (plane ? "MID-SIDE NODE OF ITS SIDE " : "MID-EDGE NODE OF ITS EDGE ") +
                    std::to_string(a) + "-" + std::to_string(b) + " IS NODE " +
                    std::to_string(mine) + ", BUT " + card_of(m, u.element) + ", WHICH SHARES " +
                    (plane ? "THE SIDE" : "ITS " + face_text(m, v)) + ", HAS NODE " +
                    std::to_string(theirs) + " THERE: ELEMENTS THAT SHARE A " +
                    (plane ? "SIDE SHARE ITS MID-SIDE NODE" : "FACE SHARE ITS MID-EDGE NODES") +
                    " (A MISTYPED NODE NUMBER?)");
  }
}

// Every side or face into the table; a third user, or a second running the
// same way or with other mid-side nodes, is refused.
void match_faces(Units& units, const Mesh& m, FaceTable& table) {
  for (int e = 1; e <= m.d->NET; ++e)
    for (int f = 0; f < m.kind.nfaces; ++f) {
      const Face v = face_nodes(m, e, f);
      int sense = 0;
      FaceUse& u = table.use(face_key(v, m.kind.face_corners, sense));
      if (u.count == 0) {
        u = FaceUse{e, f, sense, 0, 1};
        continue;
      }
      const std::string where = "ELEMENT " + std::to_string(e) + ": ITS " + face_text(m, v);
      if (u.count >= 2)
        input_fault(units, "ELEMENT", m.line(e),
                    where + " IS ALREADY USED BY " + card_of(m, u.element) + " AND " +
                        card_of(m, u.other) +
                        ": A SIDE OR FACE BELONGS TO AT MOST TWO ELEMENTS; THE ELEMENTS OVERLAP");
      if (u.sense == sense)
        input_fault(units, "ELEMENT", m.line(e),
                    where + " RUNS THE SAME WAY AS IN " + card_of(m, u.element) +
                        ": THE TWO ELEMENTS LIE ON ONE SIDE OF IT AND OVERLAP");
      if (!m.kind.mids.empty()) check_shared_mids(units, m, e, f, u);
      u.other = e;
      u.count = 2;
    }
}

// What a node is to the elements that hold it: a corner, the mid-side
// (mid-edge) node of the side between corners a and b, or the centre node of
// one element; with the first element and local position that made it so.
struct Role {
  enum What : std::uint8_t { NONE, CORNER, MID, CENTRE };
  What what = NONE;
  int a = 0, b = 0;  // a mid node's corners, a < b
  int element = 0, position = 0;
  bool same(const Role& r) const {
    return what == r.what && a == r.a && b == r.b && (what != CENTRE || element == r.element);
  }
};

Role role_at(const Mesh& m, int e, int k) {
  Role r;
  r.element = e;
  r.position = k;
  if (k <= m.kind.corners) {
    r.what = Role::CORNER;
  } else if (k == m.kind.centre) {
    r.what = Role::CENTRE;
  } else {
    for (const MidNode& mid : m.kind.mids)
      if (mid.node == k && mid.n == 2) {
        r.what = Role::MID;
        r.a = std::min(m.NEL(mid.corners[0], e), m.NEL(mid.corners[1], e));
        r.b = std::max(m.NEL(mid.corners[0], e), m.NEL(mid.corners[1], e));
      }
  }
  return r;
}

std::string role_text(const Mesh& m, const Role& r) {
  const bool plane = m.kind.dim == 2;
  switch (r.what) {
    case Role::CORNER:
      return "A CORNER";
    case Role::MID:
      return std::string(plane ? "THE MID-SIDE NODE OF SIDE " : "THE MID-EDGE NODE OF EDGE ") +
             std::to_string(r.a) + "-" + std::to_string(r.b);
    case Role::CENTRE:
      return "THE CENTRE NODE";
    default:
      return "";
  }
}

// A node is a corner, the mid-side (mid-edge) node of one side (edge) or the
// centre node of one element, whichever elements hold it: a mid-side or
// centre node mistyped as another node of the mesh gives that node two.
void check_node_roles(Units& units, const Mesh& m) {
  if (m.kind.mids.empty() && m.kind.centre == 0) return;
  std::vector<Role> roles(static_cast<std::size_t>(m.d->NP) + 1);
  for (int e = 1; e <= m.d->NET; ++e)
    for (int k = 1; k <= m.d->NDIM; ++k) {
      const Role r = role_at(m, e, k);
      const int n = m.NEL(k, e);
      if (r.what == Role::NONE || n < 1 || n > m.d->NP) continue;
      Role& had = roles[static_cast<std::size_t>(n)];
      if (had.what == Role::NONE) had = r;
      if (had.same(r)) continue;
      const std::string other =
          had.element == e ? "OF THIS ELEMENT (ITS NODE " + std::to_string(had.position) + ")"
                           : "OF " + card_of(m, had.element);
      input_fault(units, "ELEMENT", m.line(e),
                  "ELEMENT " + std::to_string(e) + ": ITS NODE " + std::to_string(k) + ", NODE " +
                      std::to_string(n) + ", IS " + role_text(m, r) + " HERE AND " +
                      role_text(m, had) + " " + other + ": A NODE IS A CORNER, THE " +
                      (m.kind.dim == 2 ? "MID-SIDE NODE OF ONE SIDE"
                                       : "MID-EDGE NODE OF ONE EDGE") +
                      " OR THE CENTRE NODE OF ONE ELEMENT (A MISTYPED NODE NUMBER?)");
    }
}

using Point = std::array<double, 3>;

Point node_point(const Mesh& m, int n) { return {m.CORD(1, n), m.CORD(2, n), m.CORD(3, n)}; }

// The centre of a boundary side or face, its outward unit normal and its size.
struct Outside {
  Point centre{}, normal{};
  double size = 0.0;
};

Outside outside_of(const Mesh& m, const Face& v) {
  Outside o;
  const int n = m.kind.face_corners;
  std::array<Point, 4> p{};
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    p[at] = node_point(m, v[at]);
    for (int c = 0; c < 3; ++c) o.centre[c] += p[at][c] / n;
  }
  // The side; a quadrilateral's two diagonals; a triangle's first two sides.
  Point a{}, b{};
  for (int c = 0; c < 3; ++c) {
    a[c] = n == 4 ? p[2][c] - p[0][c] : p[1][c] - p[0][c];
    b[c] = n == 4 ? p[3][c] - p[1][c] : p[2][c] - p[0][c];
  }
  if (n == 2)
    o.normal = {a[1], -a[0], 0.0};  // the element lies on the left of the side
  else
    o.normal = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double len = std::sqrt(o.normal[0] * o.normal[0] + o.normal[1] * o.normal[1] +
                               o.normal[2] * o.normal[2]);
  o.size = n == 2 ? len : std::sqrt(0.5 * len);
  if (len > 0.0)
    for (double& c : o.normal) c /= len;
  return o;
}

// The corner nodes of an element as points.
struct Corners {
  std::array<Point, 8> p{};
};

Corners corners_of(const Mesh& m, int e) {
  Corners c;
  for (int k = 1; k <= m.kind.corners; ++k)
    c.p[static_cast<std::size_t>(k - 1)] = node_point(m, m.NEL(k, e));
  return c;
}

// Whether point x lies in the tetrahedron a, b, c, d or on its surface
// (within a rounding of its volume).
bool tet_holds(const Point& a, const Point& b, const Point& c, const Point& d, const Point& x) {
  const double v = tet_volume6(a.data(), b.data(), c.data(), d.data());
  if (v == 0.0) return false;
  const double tol = -1e-9 * std::fabs(v);
  return tet_volume6(x.data(), b.data(), c.data(), d.data()) * v / std::fabs(v) >= tol &&
         tet_volume6(a.data(), x.data(), c.data(), d.data()) * v / std::fabs(v) >= tol &&
         tet_volume6(a.data(), b.data(), x.data(), d.data()) * v / std::fabs(v) >= tol &&
         tet_volume6(a.data(), b.data(), c.data(), x.data()) * v / std::fabs(v) >= tol;
}

// A solid element as tetrahedra: a tetrahedron itself, a hexahedron the six
// about its diagonal 1-7.
using Tet = std::array<Point, 4>;
int tets_of(const Mesh& m) { return m.kind.corners == 4 ? 1 : 6; }
Tet tet_of(const Mesh& m, const Corners& c, int i) {
  // The ring of corners about the diagonal 1-7, each next to the one before.
  constexpr std::array<std::size_t, 7> RING{1, 2, 3, 7, 4, 5, 1};  // corners 2 3 4 8 5 6, 0-based
  const auto& p = c.p;
  if (m.kind.corners == 4) return {p[0], p[1], p[2], p[3]};
  return {p[0], p[6], p[RING[static_cast<std::size_t>(i)]],
          p[RING[static_cast<std::size_t>(i) + 1]]};
}

// Whether point x lies in the element (its corners; a hexahedron as the six
// tetrahedra about its diagonal 1-7) or on its boundary.
bool element_holds(const Mesh& m, const Corners& c, const Point& x) {
  const auto& p = c.p;
  if (m.kind.dim == 2) {
    double area = 0.0;
    for (int i = 0; i < 4; ++i) {
      const Point& a = p[static_cast<std::size_t>(i)];
      const Point& b = p[static_cast<std::size_t>((i + 1) % 4)];
      area += a[0] * b[1] - a[1] * b[0];
    }
    for (int i = 0; i < 4; ++i) {
      const Point& a = p[static_cast<std::size_t>(i)];
      const Point& b = p[static_cast<std::size_t>((i + 1) % 4)];
      const double cross = (b[0] - a[0]) * (x[1] - a[1]) - (b[1] - a[1]) * (x[0] - a[0]);
      if (cross < -1e-9 * std::fabs(area)) return false;
    }
    return true;
  }
  for (int i = 0; i < tets_of(m); ++i) {
    const Tet t = tet_of(m, c, i);
    if (tet_holds(t[0], t[1], t[2], t[3], x)) return true;
  }
  return false;
}

// The elements by the cells of a uniform grid over the mesh that their
// corners' boxes reach, about as many cells as elements: the elements that
// may hold a point are those of its cell.
class ElementGrid {
 public:
  explicit ElementGrid(const Mesh& m) : m_(m) {
    box_of_mesh();
    const int net = m.d->NET;
    std::vector<std::array<int, 6>> range(static_cast<std::size_t>(net) + 1);
    start_.assign(static_cast<std::size_t>(cells()) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      for (int e = 1; e <= net; ++e) {
        std::array<int, 6>& r = range[static_cast<std::size_t>(e)];
        if (pass == 0) r = cell_range(e);
        for (int i = r[0]; i <= r[1]; ++i)
          for (int j = r[2]; j <= r[3]; ++j)
            for (int k = r[4]; k <= r[5]; ++k) {
              auto& at = start_[static_cast<std::size_t>(cell(i, j, k)) + (pass == 0 ? 1 : 0)];
              if (pass == 1) items_[static_cast<std::size_t>(at)] = e;
              ++at;
            }
      }
      if (pass == 0) {
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.assign(static_cast<std::size_t>(start_.back()), 0);
      } else {
        for (std::size_t c = start_.size() - 1; c > 0; --c) start_[c] = start_[c - 1];
        start_[0] = 0;
      }
    }
  }
  // The first element of x's cell that holds x and that `counts` then
  // accepts, or 0.
  template <class Accept>
  int find(const Point& x, Accept counts) const {
    std::array<int, 3> c{};
    for (int a = 0; a < 3; ++a) c[a] = index(a, x[a]);
    const int at = cell(c[0], c[1], c[2]);
    for (int i = start_[static_cast<std::size_t>(at)];
         i < start_[static_cast<std::size_t>(at) + 1]; ++i) {
      const int e = items_[static_cast<std::size_t>(i)];
      if (element_holds(m_, corners_of(m_, e), x) && counts(e)) return e;
    }
    return 0;
  }

 private:
  const Mesh& m_;
  Point lo_{}, step_{};
  std::array<int, 3> n_{1, 1, 1};
  std::vector<int> start_, items_;

  int cells() const { return n_[0] * n_[1] * n_[2]; }
  int cell(int i, int j, int k) const { return i + n_[0] * (j + n_[1] * k); }
  int index(int a, double x) const {
    const double t = step_[a] > 0.0 ? (x - lo_[a]) / step_[a] : 0.0;
    if (!(t > 0.0)) return 0;
    return std::min(n_[a] - 1, static_cast<int>(t));
  }
  void box_of_mesh() {
    Point hi{};
    bool first = true;
    for (int e = 1; e <= m_.d->NET; ++e)
      for (int k = 1; k <= m_.kind.corners; ++k) {
        const Point p = node_point(m_, m_.NEL(k, e));
        for (int a = 0; a < 3; ++a) {
          lo_[a] = first ? p[a] : std::min(lo_[a], p[a]);
          hi[a] = first ? p[a] : std::max(hi[a], p[a]);
        }
        first = false;
      }
    double measure = 1.0;
    for (int a = 0; a < m_.kind.dim; ++a) measure *= std::max(hi[a] - lo_[a], 0.0);
    const double side = std::pow(measure / std::max(m_.d->NET, 1), 1.0 / m_.kind.dim);
    for (int a = 0; a < m_.kind.dim; ++a) {
      const double extent = hi[a] - lo_[a];
      if (!(side > 0.0) || !(extent > 0.0) || !std::isfinite(extent)) continue;
      n_[a] = static_cast<int>(std::clamp(extent / side, 1.0, 1000.0));
      step_[a] = extent / n_[a];
    }
  }
  std::array<int, 6> cell_range(int e) const {
    std::array<int, 6> r{};
    const Corners c = corners_of(m_, e);
    for (int a = 0; a < 3; ++a) {
      double lo = c.p[0][a], hi = c.p[0][a];
      for (int k = 1; k < m_.kind.corners; ++k) {
        lo = std::min(lo, c.p[static_cast<std::size_t>(k)][a]);
        hi = std::max(hi, c.p[static_cast<std::size_t>(k)][a]);
      }
      r[2 * a] = index(a, lo);
      r[2 * a + 1] = index(a, hi);
    }
    return r;
  }
};

// Two elements overlap when no axis separates them: for convex sets of
// points, an edge normal of either (plane elements) or a face normal of
// either or the cross product of an edge of each (tetrahedra, a hexahedron
// as its six).  Projections that overlap by no more than this part of the
// shorter one only touch: two faces of a slit on one line or plane, or
// coordinates rounded on the cards.  A thin plate or gap leaves them apart
// whatever its thickness.
constexpr double OVERLAP_ROUNDING = 1e-3;

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Whether the projections of P and Q on `axis` overlap beyond the rounding;
// an axis of no length separates nothing.
bool overlap_along(const Point& axis, std::span<const Point> P, std::span<const Point> Q) {
  if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) return true;
  auto range = [&](std::span<const Point> S) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const Point& p : S) {
      const double t = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2];
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    return std::array<double, 2>{lo, hi};
  };
  const auto p = range(P), q = range(Q);
  const double depth = std::min(p[1], q[1]) - std::max(p[0], q[0]);
  return depth > OVERLAP_ROUNDING * std::min(p[1] - p[0], q[1] - q[0]);
}

bool quads_overlap(const Corners& a, const Corners& b) {
  const std::span<const Point> P(a.p.data(), 4), Q(b.p.data(), 4);
  for (const Corners* c : {&a, &b})
    for (std::size_t i = 0; i < 4; ++i) {
      const Point side = minus(c->p[(i + 1) % 4], c->p[i]);
      if (!overlap_along({-side[1], side[0], 0.0}, P, Q)) return false;
    }
  return true;
}

bool tets_overlap(const Tet& a, const Tet& b) {
  // The axes: the face normals of either (TFACE) and the cross products of
  // an edge of each (TET_EDGES); corner k of the tables is point k - 1.
  auto at = [](const Tet& t, int k) { return t[static_cast<std::size_t>(k - 1)]; };
  for (const Tet* t : {&a, &b})
    for (const auto& f : TFACE) {
      const Tet& c = *t;
      if (!overlap_along(cross(minus(at(c, f[1]), at(c, f[0])), minus(at(c, f[2]), at(c, f[0]))),
                         a, b))
        return false;
    }
  for (const MidNode& i : TET_EDGES)
    for (const MidNode& j : TET_EDGES)
      if (!overlap_along(cross(minus(at(a, i.corners[1]), at(a, i.corners[0])),
                               minus(at(b, j.corners[1]), at(b, j.corners[0]))),
                         a, b))
        return false;
  return true;
}

bool elements_overlap(const Mesh& m, int e, int f) {
  const Corners a = corners_of(m, e), b = corners_of(m, f);
  if (m.kind.dim == 2) return quads_overlap(a, b);
  for (int i = 0; i < tets_of(m); ++i)
    for (int j = 0; j < tets_of(m); ++j)
      if (tets_overlap(tet_of(m, a, i), tet_of(m, b, j))) return true;
  return false;
}

// A point just outside each side or face that no other element shares lies
// in no element that overlaps the element of the side.  (Across a thin gap
// or a slit it may lie in an element that only comes close.)
void check_outer_sides(Units& units, const Mesh& m, const FaceTable& table) {
  const std::vector<std::pair<int, int>> sides = table.unshared();
  if (sides.empty()) return;
  const ElementGrid grid(m);
  for (const auto& side : sides) {
    const int e = side.first;
    const Face v = face_nodes(m, e, side.second);
    const Outside o = outside_of(m, v);
    Point x{};
    for (int a = 0; a < 3; ++a) x[a] = o.centre[a] + 1e-3 * o.size * o.normal[a];
    const int f = grid.find(x, [&](int g) { return g != e && elements_overlap(m, e, g); });
    if (f == 0) continue;
    input_fault(units, "ELEMENT", m.line(e),
                "ELEMENT " + std::to_string(e) + " OVERLAPS " + card_of(m, f) + ": ITS " +
                    face_text(m, v) + ", WHICH NO OTHER ELEMENT SHARES, HAS ELEMENT " +
                    std::to_string(f) +
                    " ON ITS OUTER SIDE (A MISTYPED NODE NUMBER?); THE ELEMENT " +
                    (m.kind.dim == 2 ? "AREAS" : "VOLUMES") +
                    " ADD UP TO MORE THAN THE REGION THE BOUNDARY ENCLOSES");
  }
}

}  // namespace

void check_mesh_conformity(Units& units, Work& work, const InputData& d) {
  const bool known = d.NETIP == 2 || d.NETIP == 22 || d.NETIP == 3 || d.NETIP == 33;
  if (!known || d.NET < 1 || d.NP < 1) return;
  Mesh m{imat(work, d.LNEL, d.NDIM + 1, d.NET), rmat(work, d.LCORD, 3, d.NP), element_kind(d),
         &d};
  // Each interior side or face is met twice: about half as many keys as uses.
  FaceTable table(static_cast<std::size_t>(d.NET) * static_cast<std::size_t>(m.kind.nfaces) / 2);
  match_faces(units, m, table);
  check_node_roles(units, m);
  check_outer_sides(units, m, table);
}

}  // namespace flowfe
