/*
 * Triangulates directions on the unit sphere step by step, so that no vertex lies inside the cap
 * of a triangle. AddPoint normalises and stores the data points, and Triangulate then calls run,
 * which starts from an icosahedron of auxiliary vertices, inserts the data with locate and insert,
 * and takes out unneeded auxiliary vertices with removeVertex. Tris, Alive, Mark and MarkIn are
 * parallel arrays over triangle slots. N[k] is the neighbour across the edge from V[k] to V[(k +
 * 1) % 3], and both sides of an edge must be relinked together. Result holds the outcome in final
 * point indices.
 */
#include "graph_balloon/core/sphere_delaunay.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "foundation/core/errors.h"
#include "foundation/math/geometry.h"
#include "graph_balloon/core/sphere_predicates.h"

namespace kelo {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A data point this close (straight line) to an auxiliary vertex takes its place.
constexpr double kSnapDistance = kPi / 180.0;
// An auxiliary vertex this far (angle) from every data point stays in the mesh.
constexpr double kKeepAuxAngle = 20.0 * kPi / 180.0;
constexpr int32_t kAuxCount = SphereBaseVertexCount;

// Rounding can push the dot product of two unit vectors just past 1 or -1, where acos would return
// NaN.
double ArcCos(double X) {
  if (X >= 1.0) return 0.0;
  if (X <= -1.0) return kPi;
  return std::acos(X);
}

bool IsFiniteVector(const T3Vector& V) {
  return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// The internal error of a mesh that lost its consistency (never expected).
[[noreturn]] void MeshBroken() { throw Exception("The triangulation on the sphere lost its consistency"); }

}  // namespace

// The centre of the cap is the unit normal of the plane through the points, and Radius is an angle
// in radians, which presumes unit vectors. The x, y and z axes give (1, 1, 1) / sqrt(3) and 0.955;
// swapping two of them gives the opposite centre and the larger angle 2.186.
void SphereCircumcircle(const T3Vector& P0, const T3Vector& P1, const T3Vector& P2, T3Vector& Centre,
                        double& Radius) {
  T3Vector c;
  Vec3Cross(P0, P1, c);
  const double det = Vec3Dot(c, P2);
  // The determinant vanishes when the three points lie in a plane through the origin, which
  // includes coinciding points. Centre and Radius are then zero.
  if (std::fabs(det) < 1e-100) {
    Centre = {};
    Radius = 0.0;
    return;
  }
  T3Vector a, b, n;
  Vec3Sub(P1, P0, a);
  Vec3Sub(P2, P0, b);
  Vec3Cross(a, b, n);
  const double l = Vec3Length(n);
  Centre = l > 0 ? T3Vector{n.X / l, n.Y / l, n.Z / l} : T3Vector{};
  Radius = ArcCos(Vec3Dot(Centre, P0));
}

TDelaunaySphere::TDelaunaySphere() = default;
TDelaunaySphere::~TDelaunaySphere() = default;

void TDelaunaySphere::Reset() {
  Pts.clear();
  DataCount = 0;
  KeptAux = 0;
  CellHead.clear();
  NextInCell.clear();
  ClearTriangles();
}

// The data points and their grid stay, so the same points can be triangulated again; Reset drops
// those too.
void TDelaunaySphere::ClearTriangles() {
  Tris.clear();
  FreeSlots.clear();
  Alive.clear();
  Mark.clear();
  MarkIn.clear();
  LiveCount = 0;
  LastTri = -1;
  Result.clear();
}

// ---------------------------------------------------------------- data points

int64_t TDelaunaySphere::cellKey(int64_t X, int64_t Y, int64_t Z) {
  // Unit vectors and cells of at least 1e-6 keep each coordinate within 21 bits.
  return ((X + (1 << 20)) << 42) | ((Y + (1 << 20)) << 21) | (Z + (1 << 20));
}

void TDelaunaySphere::noteInGrid(int32_t Index) {
  const T3Vector& p = Pts[static_cast<size_t>(Index)];
  const int64_t key = cellKey(static_cast<int64_t>(std::floor(p.X / CellSize)),
                              static_cast<int64_t>(std::floor(p.Y / CellSize)),
                              static_cast<int64_t>(std::floor(p.Z / CellSize)));
  // CellHead holds the newest point of a cell and NextInCell leads to the older ones, ending at
  // -1. NextInCell is indexed by point, so this must run once per data point, in index order.
  auto [it, fresh] = CellHead.try_emplace(key, Index);
  NextInCell.push_back(fresh ? -1 : it->second);
  it->second = Index;
}

bool TDelaunaySphere::tooClose(const T3Vector& P, int32_t& Near) const {
  const int64_t cx = static_cast<int64_t>(std::floor(P.X / CellSize));
  const int64_t cy = static_cast<int64_t>(std::floor(P.Y / CellSize));
  const int64_t cz = static_cast<int64_t>(std::floor(P.Z / CellSize));
  // Cells are at least MinDistance wide, so any point closer than that lies in the 27 cells
  // searched. A point at exactly MinDistance does not count as close.
  double best = MinDistance;
  Near = -1;
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        auto it = CellHead.find(cellKey(cx + dx, cy + dy, cz + dz));
        if (it == CellHead.end()) continue;
        for (int32_t i = it->second; i >= 0; i = NextInCell[static_cast<size_t>(i)]) {
          const double d = Vec3Distance(P, Pts[static_cast<size_t>(i)]);
          // Equal distances go to the lower index, which makes the answer independent of the order
          // in which cells and chains are visited.
          if (d < best || (d == best && Near >= 0 && i < Near) || (d < MinDistance && Near < 0)) {
            best = d;
            Near = i;
          }
        }
      }
  return Near >= 0;
}

int32_t TDelaunaySphere::AddPoint(const T3Vector& Position, int32_t* Near) {
  // A return of -1 has two meanings: Near stays -1 for an unusable vector, and names the existing
  // point when the new one is too close to it.
  if (Near) *Near = -1;
  if (!IsFiniteVector(Position)) return -1;
  const double l = Vec3Length(Position);
  // Written as a negation so that NaN fails as well; the length of finite but huge components can
  // overflow to infinity.
  if (!(l > 1e-100) || !std::isfinite(l)) return -1;
  const T3Vector u{Position.X / l, Position.Y / l, Position.Z / l};
  if (DataCount == 0) {
    // The cell size is fixed with the first point. MinDistance must not grow beyond it while
    // points are stored, or tooClose would search too few cells.
    CellSize = std::max(MinDistance, 1e-6);
    CellHead.clear();
    NextInCell.clear();
  }
  if (MinDistance > 0 && DataCount > 0) {
    int32_t n;
    if (tooClose(u, n)) {
      if (Near) *Near = n;
      return -1;
    }
  }
  Pts.resize(static_cast<size_t>(DataCount));  // drops auxiliary vertices of an earlier run
  Pts.push_back(u);
  noteInGrid(DataCount);
  return DataCount++;
}

// ---------------------------------------------------------------- triangles

int32_t TDelaunaySphere::newTriangle(int32_t A, int32_t B, int32_t C, int32_t KindCode) {
  if (LiveCount >= MaxTriangles) throw EYDSystem(313);
  int32_t t;
  // Freed slots are used again before the arrays grow, so a slot number identifies a triangle only
  // while that triangle is alive.
  if (!FreeSlots.empty()) {
    t = FreeSlots.back();
    FreeSlots.pop_back();
  } else {
    t = static_cast<int32_t>(Tris.size());
    Tris.push_back({});
    Alive.push_back(0);
    Mark.push_back(0);
    MarkIn.push_back(0);
  }
  TTri& T = Tris[static_cast<size_t>(t)];
  T.V[0] = A;
  T.V[1] = B;
  T.V[2] = C;
  T.N[0] = T.N[1] = T.N[2] = -1;
  const bool ccw = OrientSignOrigin(Pts[static_cast<size_t>(A)], Pts[static_cast<size_t>(B)],
                                    Pts[static_cast<size_t>(C)]) > 0;
  // The code tells which step made the triangle: 1 for the starting icosahedron, 2 for an
  // insertion, 3 for filling a removed vertex. A negative sign marks corners that do not run
  // counterclockwise seen from outside.
  T.Kind = ccw ? KindCode : -KindCode;
  Alive[static_cast<size_t>(t)] = 1;
  Mark[static_cast<size_t>(t)] = 0;
  ++LiveCount;
  // Each vertex remembers just one of its triangles, the newest, as an entry point for startFor
  // and removeVertex.
  for (int32_t v : T.V) VertexTri[static_cast<size_t>(v)] = t;
  LastTri = t;
  return t;
}

// The neighbours still point to the freed slot; the caller has to relink them.
void TDelaunaySphere::freeTriangle(int32_t T) {
  Alive[static_cast<size_t>(T)] = 0;
  FreeSlots.push_back(T);
  --LiveCount;
}

// In triangle T the edge B -> A (the twin of A -> B) gets the neighbour Other.
void TDelaunaySphere::linkByEdge(int32_t T, int32_t A, int32_t B, int32_t Other) {
  TTri& t = Tris[static_cast<size_t>(T)];
  for (int k = 0; k < 3; ++k)
    if (t.V[k] == B && t.V[(k + 1) % 3] == A) {
      t.N[k] = Other;
      return;
    }
  MeshBroken();
}

// ---------------------------------------------------------------- point location

int32_t TDelaunaySphere::mapCell(const T3Vector& P) const {
  // The direction is projected onto a cube: the largest component picks the face and the other
  // two, divided by it, run from -1 to 1. With MapSize 4, (0.6, 0, 0.8) falls on face 4, column 3,
  // row 2, which is cell (4 * 4 + 3) * 4 + 2 = 78.
  const double ax = std::fabs(P.X), ay = std::fabs(P.Y), az = std::fabs(P.Z);
  int32_t face;
  double u, v, m;
  if (ax >= ay && ax >= az) {
    face = P.X >= 0 ? 0 : 1;
    m = ax;
    u = P.Y;
    v = P.Z;
  } else if (ay >= az) {
    face = P.Y >= 0 ? 2 : 3;
    m = ay;
    u = P.X;
    v = P.Z;
  } else {
    face = P.Z >= 0 ? 4 : 5;
    m = az;
    u = P.X;
    v = P.Y;
  }
  auto index = [&](double w) {
    const int32_t i = static_cast<int32_t>((w / m + 1.0) * 0.5 * MapSize);
    // A ratio of exactly 1 would give index MapSize, one past the last cell.
    return std::clamp(i, 0, MapSize - 1);
  };
  return (face * MapSize + index(u)) * MapSize + index(v);
}

// This is only a hint that shortens the walk: a triangle at the data point last noted in the same
// map cell, or else the newest triangle.
int32_t TDelaunaySphere::startFor(const T3Vector& P) const {
  const int32_t v = MapVertex[static_cast<size_t>(mapCell(P))];
  if (v >= 0) {
    const int32_t t = VertexTri[static_cast<size_t>(v)];
    if (t >= 0 && Alive[static_cast<size_t>(t)]) return t;
  }
  return LastTri;
}

// A live triangle whose cap holds P (rim included), found by walking towards P
// from Start; a scan over all triangles should the walk not arrive.
int32_t TDelaunaySphere::locate(const T3Vector& P, int32_t Start) {
  int32_t t = Start, prev = -1;
  // The bound ends a walk that runs in circles; the scan below then takes over.
  const int32_t limit = 4 * LiveCount + 16;
  for (int32_t step = 0; t >= 0 && step < limit; ++step) {
    const TTri& T = Tris[static_cast<size_t>(t)];
    int32_t next = -1;
    for (int k = 0; k < 3; ++k) {
      // Shifting the first edge tested with each step keeps the walk from repeating the same
      // choice in the same triangle.
      const int e = (k + step) % 3;
      if (T.N[e] == prev) continue;
      // A negative sign means that P lies beyond the plane through the origin and this edge, so
      // the walk crosses the edge.
      if (OrientSignOrigin(Pts[static_cast<size_t>(T.V[e])], Pts[static_cast<size_t>(T.V[(e + 1) % 3])], P) < 0) {
        next = T.N[e];
        break;
      }
    }
    if (next < 0) {
      if (OrientSign(Pts[static_cast<size_t>(T.V[0])], Pts[static_cast<size_t>(T.V[1])],
                     Pts[static_cast<size_t>(T.V[2])], P) >= 0)
        return t;
      break;
    }
    prev = t;
    t = next;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(Tris.size()); ++i) {
    if (!Alive[static_cast<size_t>(i)]) continue;
    const TTri& T = Tris[static_cast<size_t>(i)];
    if (OrientSign(Pts[static_cast<size_t>(T.V[0])], Pts[static_cast<size_t>(T.V[1])],
                   Pts[static_cast<size_t>(T.V[2])], P) >= 0)
      return i;
  }
  MeshBroken();
}

// ---------------------------------------------------------------- insertion

// Removes every triangle whose cap holds point Index (rim included) and joins
// the rim of the hole to the point.
void TDelaunaySphere::insert(int32_t Index, int32_t Start) {
  const T3Vector& p = Pts[static_cast<size_t>(Index)];
  const int32_t first = locate(p, Start);
  // Raising the stamp makes earlier marks stale without clearing the array. MarkIn means something
  // only where Mark equals the current stamp.
  ++Stamp;
  struct TEdge {
    int32_t A, B, Outside;
  };
  // The buffers keep their capacity between insertions. They are cleared at the start because an
  // exception may have left them filled.
  static thread_local std::vector<int32_t> cavity, stack;
  static thread_local std::vector<TEdge> rim;
  cavity.clear();
  stack.clear();
  rim.clear();
  Mark[static_cast<size_t>(first)] = Stamp;
  MarkIn[static_cast<size_t>(first)] = 1;
  stack.push_back(first);
  while (!stack.empty()) {
    const int32_t t = stack.back();
    stack.pop_back();
    cavity.push_back(t);
    for (int e = 0; e < 3; ++e) {
      const int32_t o = Tris[static_cast<size_t>(t)].N[e];
      if (o < 0) MeshBroken();
      if (Mark[static_cast<size_t>(o)] != Stamp) {
        Mark[static_cast<size_t>(o)] = Stamp;
        const TTri& O = Tris[static_cast<size_t>(o)];
        const bool in = OrientSign(Pts[static_cast<size_t>(O.V[0])], Pts[static_cast<size_t>(O.V[1])],
                                   Pts[static_cast<size_t>(O.V[2])], p) >= 0;
        MarkIn[static_cast<size_t>(o)] = in ? 1 : 0;
        if (in) stack.push_back(o);
      }
      // An edge with an outside triangle beyond it belongs to the rim. It is stored in the
      // direction of the inside triangle, so the new triangle built on it keeps the same
      // orientation.
      if (!MarkIn[static_cast<size_t>(o)]) {
        const TTri& T = Tris[static_cast<size_t>(t)];
        rim.push_back({T.V[e], T.V[(e + 1) % 3], o});
      }
    }
  }
  // A hole of k triangles that is a disc has k + 2 rim edges, each starting at another vertex.
  if (rim.size() != cavity.size() + 2) MeshBroken();
  // Freeing first lets the new triangles take over the slots: k removed triangles are replaced by
  // k + 2. The outside triangles are not in the cavity, so the numbers held in rim stay valid.
  for (int32_t t : cavity) freeTriangle(t);
  if (NewAt.size() < Pts.size()) {
    NewAt.resize(Pts.size(), -1);
    NewAtStamp.resize(Pts.size(), 0);
  }
  for (const TEdge& e : rim) {
    const int32_t t = newTriangle(e.A, e.B, Index, 2);
    Tris[static_cast<size_t>(t)].N[0] = e.Outside;
    linkByEdge(e.Outside, e.A, e.B, t);
    // Two rim edges starting at the same vertex would mean that the hole touches itself, and NewAt
    // could then hold only one of the two triangles.
    if (NewAtStamp[static_cast<size_t>(e.A)] == Stamp) MeshBroken();
    NewAtStamp[static_cast<size_t>(e.A)] = Stamp;
    NewAt[static_cast<size_t>(e.A)] = t;
  }
  for (const TEdge& e : rim) {
    // (A, B, p) meets (B, C, p) along B -> p.
    if (NewAtStamp[static_cast<size_t>(e.B)] != Stamp) MeshBroken();
    // This needs a second pass, since the triangle starting at B may be created after the one
    // starting at A. Edge 1 of t is B -> p, and edge 2 of u is the same edge reversed.
    const int32_t t = NewAt[static_cast<size_t>(e.A)];
    const int32_t u = NewAt[static_cast<size_t>(e.B)];
    Tris[static_cast<size_t>(t)].N[1] = u;
    Tris[static_cast<size_t>(u)].N[2] = t;
  }
}

// ---------------------------------------------------------------- removal of auxiliary vertices

// Removes vertex E and fills its hole with Delaunay ears: an ear (a, b, c) of the
// hole is taken when it faces outwards and no other vertex of the hole lies
// inside its cap.
void TDelaunaySphere::removeVertex(int32_t E) {
  const int32_t t0 = VertexTri[static_cast<size_t>(E)];
  if (t0 < 0 || !Alive[static_cast<size_t>(t0)]) return;
  std::vector<int32_t> ring, outside, star;
  int32_t t = t0;
  do {
    const TTri& T = Tris[static_cast<size_t>(t)];
    int j = 0;
    while (j < 3 && T.V[j] != E) ++j;
    // The second condition stops a circuit that never returns to its first triangle because the
    // links are damaged.
    if (j == 3 || static_cast<int32_t>(star.size()) > LiveCount) MeshBroken();
    ring.push_back(T.V[(j + 1) % 3]);
    // The edge opposite E borders the hole, so outside[i] lies beyond the edge from ring[i] to
    // ring[i + 1]. Crossing the edge that ends at E leads to the next triangle around it.
    outside.push_back(T.N[(j + 1) % 3]);
    star.push_back(t);
    t = T.N[(j + 2) % 3];
  } while (t != t0);
  for (int32_t s : star) freeTriangle(s);
  VertexTri[static_cast<size_t>(E)] = -1;

  auto P = [&](int32_t v) -> const T3Vector& { return Pts[static_cast<size_t>(v)]; };
  auto makeEar = [&](size_t i) {
    const size_t c = ring.size();
    const int32_t a = ring[i], b = ring[(i + 1) % c], d = ring[(i + 2) % c];
    const int32_t n = newTriangle(a, b, d, 3);
    const int32_t o1 = outside[i], o2 = outside[(i + 1) % c];
    Tris[static_cast<size_t>(n)].N[0] = o1;
    Tris[static_cast<size_t>(n)].N[1] = o2;
    // The neighbour may be an earlier ear, whose third edge was still open; this call closes it.
    linkByEdge(o1, a, b, n);
    linkByEdge(o2, b, d, n);
    return n;
  };
  // Each pass cuts one vertex off the ring, so a hole of 5 vertices takes two ears and the closing
  // triangle.
  while (ring.size() > 3) {
    const size_t c = ring.size();
    size_t best = c, fallback = c;
    for (size_t i = 0; i < c && best == c; ++i) {
      const T3Vector &a = P(ring[i]), &b = P(ring[(i + 1) % c]), &d = P(ring[(i + 2) % c]);
      if (OrientSignOrigin(a, b, d) <= 0) continue;
      if (fallback == c) fallback = i;
      bool empty = true;
      // Counting from 3 skips the ear's own corners. A vertex exactly on the rim does not block
      // the ear, so vertices on a common circle can still be filled.
      for (size_t k = 3; k < c && empty; ++k)
        if (OrientSign(a, b, d, P(ring[(i + k) % c])) > 0) empty = false;
      if (empty) best = i;
    }
    // Without an empty ear the first outward-facing corner is taken, or else corner 0, so that the
    // loop still ends.
    if (best == c) best = fallback == c ? 0 : fallback;
    const int32_t n = makeEar(best);
    // The ear leaves the hole: its edge d -> a is the hole's new edge a -> d.
    const size_t drop = (best + 1) % c;
    // This must come before the erasing, which shifts the indices when the dropped vertex is entry
    // 0.
    outside[best] = n;
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(drop));
    outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  const int32_t n = makeEar(0);
  // The ring has three vertices left, and makeEar links only the first two edges; the third is
  // closed here.
  Tris[static_cast<size_t>(n)].N[2] = outside[2];
  linkByEdge(outside[2], ring[2], ring[0], n);
}

// ---------------------------------------------------------------- the run

bool TDelaunaySphere::Triangulate() {
  Failure.clear();
  try {
    run();
    return true;
  } catch (const std::bad_alloc&) {
    // This handler has to precede the general one, because bad_alloc derives from std::exception.
    Failure = "Out of memory";
  } catch (const std::exception& e) {
    Failure = e.what();
  }
  // After a failure the data points remain and the result is empty, so another run can follow.
  ClearTriangles();
  Pts.resize(static_cast<size_t>(DataCount));
  KeptAux = 0;
  return false;
}

void TDelaunaySphere::run() {
  ClearTriangles();
  KeptAux = 0;
  const int32_t D = DataCount;
  Pts.resize(static_cast<size_t>(D));
  // A closed triangulation of n vertices has 2n - 4 triangles, so this covers the whole run: 100
  // data points and 12 auxiliary ones need 220, and 240 are reserved.
  const size_t reserve = 2 * static_cast<size_t>(D + kAuxCount) + 16;
  Tris.reserve(reserve);
  Alive.reserve(reserve);
  Mark.reserve(reserve);
  MarkIn.reserve(reserve);

  // 1. The icosahedron of auxiliary vertices.
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  for (const T3Vector& b : base) {
    T3Vector u;
    Vec3ScaleToLength(b, u, 1.0);
    // Auxiliary vertex a gets index D + a, directly after the data points.
    Pts.push_back(u);
  }
  VertexTri.assign(Pts.size(), -1);
  NewAt.assign(Pts.size(), -1);
  NewAtStamp.assign(Pts.size(), 0);
  Stamp = 0;

  // 2. A data point within one degree of an auxiliary vertex replaces it; of
  // several, the nearest (the others are inserted as usual).
  std::vector<int32_t> vertexOf(kAuxCount);
  std::vector<uint8_t> placed(static_cast<size_t>(D), 0);
  for (int32_t a = 0; a < kAuxCount; ++a) {
    const T3Vector& A = Pts[static_cast<size_t>(D + a)];
    int32_t nearest = -1;
    double best = kSnapDistance;
    for (int32_t j = 0; j < D; ++j) {
      const double d = Vec3Distance(Pts[static_cast<size_t>(j)], A);
      // A data point already placed is passed over, so it cannot stand for two auxiliary vertices.
      if (d < best && !placed[static_cast<size_t>(j)]) {
        best = d;
        nearest = j;
      }
    }
    vertexOf[static_cast<size_t>(a)] = nearest >= 0 ? nearest : D + a;
    if (nearest >= 0) placed[static_cast<size_t>(nearest)] = 1;
  }
  // No slots exist yet, so face number k lands in slot k; the neighbour search below counts on
  // that.
  for (const auto& f : faces)
    newTriangle(vertexOf[static_cast<size_t>(f[0])], vertexOf[static_cast<size_t>(f[1])],
                vertexOf[static_cast<size_t>(f[2])], 1);
  // Neighbours of the 20 faces.
  for (int32_t t = 0; t < static_cast<int32_t>(faces.size()); ++t)
    for (int e = 0; e < 3; ++e) {
      const int32_t a = Tris[static_cast<size_t>(t)].V[e], b = Tris[static_cast<size_t>(t)].V[(e + 1) % 3];
      for (int32_t u = 0; u < static_cast<int32_t>(faces.size()); ++u) {
        const TTri& U = Tris[static_cast<size_t>(u)];
        for (int k = 0; k < 3; ++k)
          if (U.V[k] == b && U.V[(k + 1) % 3] == a) Tris[static_cast<size_t>(t)].N[e] = u;
      }
      if (Tris[static_cast<size_t>(t)].N[e] < 0) MeshBroken();
    }

  // 3. Insertion of the other data points in index order.
  MapSize = std::max(1, static_cast<int32_t>(std::sqrt(D / 6.0)));
  // This makes about one cell per data point: 600 points give MapSize 10 and 6 x 100 cells.
  MapVertex.assign(static_cast<size_t>(6 * MapSize * MapSize), -1);
  for (int32_t i = 0; i < D; ++i) {
    const T3Vector& p = Pts[static_cast<size_t>(i)];
    if (!placed[static_cast<size_t>(i)]) insert(i, startFor(p));
    // Noted only once the point is a vertex of the mesh, so that startFor finds a triangle for it.
    MapVertex[static_cast<size_t>(mapCell(p))] = i;
  }

  // 4. Auxiliary vertices near data are removed; those at least 20 degrees from
  // every data point stay as vertices of the mesh.
  std::vector<int32_t> newIndex(Pts.size());
  for (int32_t i = 0; i < D; ++i) newIndex[static_cast<size_t>(i)] = i;
  std::vector<T3Vector> kept;
  for (int32_t a = 0; a < kAuxCount; ++a) {
    const int32_t e = D + a;
    if (vertexOf[static_cast<size_t>(a)] != e) continue;  // replaced by a data point
    const T3Vector& A = Pts[static_cast<size_t>(e)];
    bool far = true;
    for (int32_t j = 0; j < D && far; ++j)
      if (ArcCos(Vec3Dot(Pts[static_cast<size_t>(j)], A)) < kKeepAuxAngle) far = false;
    // Kept vertices are renumbered without gaps after the data. With no data points all of them
    // stay, and the result is the plain icosahedron.
    if (far) {
      newIndex[static_cast<size_t>(e)] = D + static_cast<int32_t>(kept.size());
      kept.push_back(A);
    } else {
      removeVertex(e);
    }
  }

  // 5. The result: data points, then the kept auxiliary vertices.
  Result.clear();
  Result.reserve(static_cast<size_t>(LiveCount));
  for (size_t t = 0; t < Tris.size(); ++t) {
    if (!Alive[t]) continue;
    const TTri& T = Tris[t];
    TSphereTriangle r{newIndex[static_cast<size_t>(T.V[0])], newIndex[static_cast<size_t>(T.V[1])],
                      newIndex[static_cast<size_t>(T.V[2])], T.Kind};
    Result.push_back(r);
  }
  Pts.resize(static_cast<size_t>(D));
  // The order in kept matches the numbers given in newIndex. The orientation pass below reads
  // these final positions and so has to follow.
  Pts.insert(Pts.end(), kept.begin(), kept.end());
  KeptAux = static_cast<int32_t>(kept.size());
  // Swapping two corners turns clockwise triangles outwards. Kind keeps its negative sign as a
  // record of the swap.
  for (TSphereTriangle& r : Result)
    if (OrientSignOrigin(Pts[static_cast<size_t>(r.V0)], Pts[static_cast<size_t>(r.V1)],
                         Pts[static_cast<size_t>(r.V2)]) < 0)
      std::swap(r.V0, r.V1);
  // The work structures are not needed any more.
  Tris = {};
  Alive = {};
  Mark = {};
  MarkIn = {};
  FreeSlots = {};
  LiveCount = 0;
  LastTri = -1;
}

}  // namespace kelo
