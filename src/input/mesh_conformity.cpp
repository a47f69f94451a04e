#include "input/mesh_conformity.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/card_reader.hpp"
#include "core/work.hpp"
#include "elements/geometry/element_shape.hpp"
#include "input/input_data.hpp"

namespace flowfe {

namespace {

using Face = std::array<int, 4>;  // local corner positions, 1-based; 0 ends a shorter face

// The sides and faces of each element kind by their corners, each in the
// order that has the element on its left (a side) or that runs
// counter-clockwise seen from outside (a face), for an element of positive
// Jacobian: two neighbours then run along their common side or face in
// opposite directions.
constexpr std::array<Face, 4> QUAD_SIDES{
    {{1, 2, 0, 0}, {2, 3, 0, 0}, {3, 4, 0, 0}, {4, 1, 0, 0}}};
constexpr std::array<Face, 6> HEX_FACES{
    {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 4, 8, 5}, {2, 6, 7, 3}, {1, 5, 6, 2}, {4, 3, 7, 8}}};
constexpr std::array<Face, 4> TET_FACES{{{1, 3, 2, 0}, {1, 2, 4, 0}, {1, 4, 3, 0}, {2, 3, 4, 0}}};

struct Kind {
  int dim = 2;      // 2 plane, 3 solid
  int corners = 4;  // corner nodes, the first of the element's nodes
  const Face* faces = QUAD_SIDES.data();
  int nfaces = 4;
  int face_corners = 2;
};

Kind element_kind(const InputData& d) {
  Kind k;
  if (d.NETIP == 2 || d.NETIP == 22) return k;
  k.dim = 3;
  if (d.NDIM == 8 || d.NDIM == 21) {
    k.corners = 8;
    k.faces = HEX_FACES.data();
    k.nfaces = 6;
    k.face_corners = 4;
  } else {
    k.faces = TET_FACES.data();
    k.face_corners = 3;
  }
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

// Every side or face into the table; a third user, or a second running the
// same way, is refused.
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
      u.other = e;
      u.count = 2;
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
  if (m.kind.corners == 4) return tet_holds(p[0], p[1], p[2], p[3], x);
  // The ring of corners about the diagonal 1-7, each next to the one before.
  constexpr std::array<std::size_t, 7> RING{1, 2, 3, 7, 4, 5, 1};  // corners 2 3 4 8 5 6, 0-based
  for (std::size_t i = 0; i < 6; ++i)
    if (tet_holds(p[0], p[6], p[RING[i]], p[RING[i + 1]], x)) return true;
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
  // The first element of x's cell that holds x and that `counts` accepts, or 0.
  template <class Accept>
  int find(const Point& x, Accept counts) const {
    std::array<int, 3> c{};
    for (int a = 0; a < 3; ++a) c[a] = index(a, x[a]);
    const int at = cell(c[0], c[1], c[2]);
    for (int i = start_[static_cast<std::size_t>(at)];
         i < start_[static_cast<std::size_t>(at) + 1]; ++i) {
      const int e = items_[static_cast<std::size_t>(i)];
      if (counts(e) && element_holds(m_, corners_of(m_, e), x)) return e;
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

// Whether element f has a side or face that no other element shares lying
// on `o` (the other side of a slit between coincident nodes: a thin wall).
bool across_a_slit(const Mesh& m, const FaceTable& table, int f, const Outside& o) {
  for (int j = 0; j < m.kind.nfaces; ++j) {
    const Face v = face_nodes(m, f, j);
    int sense = 0;
    const FaceUse* u = table.find(face_key(v, m.kind.face_corners, sense));
    if (u == nullptr || u->count != 1) continue;
    const Outside p = outside_of(m, v);
    double gap = 0.0;
    for (int a = 0; a < 3; ++a) gap += std::fabs(p.centre[a] - o.centre[a]);
    if (gap <= 1e-6 * o.size) return true;
  }
  return false;
}

// A point just outside each side or face that no other element shares lies
// in no element: one that does overlaps the element of the side.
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
    const int f = grid.find(x, [&](int g) { return g != e && !across_a_slit(m, table, g, o); });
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
  check_outer_sides(units, m, table);
}

}  // namespace flowfe
