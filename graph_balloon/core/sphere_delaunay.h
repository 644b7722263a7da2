#pragma once
// TDelaunaySphere: the Delaunay triangulation of directions (points on the unit
// sphere) into a closed mesh whose circumscribed caps hold no other point; for
// points on a sphere this is their convex hull. Incremental insertion that starts
// from a regular icosahedron of twelve auxiliary vertices: a data point within
// one degree of an auxiliary vertex takes its place, the others are inserted one
// by one (located by walking over the mesh, the cap test exact), and the
// auxiliary vertices left at the end are removed, or kept where no data point
// lies within 20 degrees. The object serves one triangulation.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

// One triangle of the result: vertex indices (counter-clockwise seen from outside)
// and its kind: +-1 a face of the initial icosahedron, +-2 made while inserting a
// point, +-3 made while removing an auxiliary vertex; negative when the triangle
// was not counter-clockwise seen from outside when it was made.
struct TSphereTriangle {
  int32_t V0 = 0;
  int32_t V1 = 0;
  int32_t V2 = 0;
  int32_t Kind = 0;
  friend bool operator==(const TSphereTriangle&, const TSphereTriangle&) = default;
};

// The cap circumscribed to a triangle on the unit sphere: the unit normal of the
// triangle's plane and the cap's angular radius (radians). A degenerate triangle
// ((P0 x P1) . P2 below 1e-100 in size) gives the zero vector and radius 0.
void SphereCircumcircle(const T3Vector& P0, const T3Vector& P1, const T3Vector& P2, T3Vector& Centre,
                        double& Radius);

class TDelaunaySphere {
 public:
  // Most triangles a triangulation may hold (about a million directions).
  static constexpr int32_t MaxTriangles = 2000000;

  TDelaunaySphere();
  ~TDelaunaySphere();
  TDelaunaySphere(const TDelaunaySphere&) = delete;
  TDelaunaySphere& operator=(const TDelaunaySphere&) = delete;

  // Forgets points and triangles.
  void Reset();
  void ClearTriangles();

  // Stores the direction of Position as the next data point and returns its number,
  // or -1 when it lies closer than MinDistance (straight line) to an earlier data
  // point (Near then gets that point's number) or has no direction (zero or not
  // finite; Near gets -1).
  int32_t AddPoint(const T3Vector& Position, int32_t* Near = nullptr);

  // Triangulates the data points. False when it failed; the triangles are then
  // empty and FailureMessage says why.
  bool Triangulate();

  const std::vector<TSphereTriangle>& GetTriangles() const { return Result; }
  int32_t GetTriangleCount() const { return static_cast<int32_t>(Result.size()); }
  int32_t DataPointCount() const { return DataCount; }
  // After Triangulate the kept auxiliary vertices follow the data points.
  int32_t KeptAuxCount() const { return KeptAux; }
  const std::vector<T3Vector>& Points() const { return Pts; }
  const std::string& FailureMessage() const { return Failure; }

  double MinDistance = 0.01;

 private:
  struct TTri {
    int32_t V[3];
    int32_t N[3];  // N[i]: the triangle across the edge V[i] -> V[i + 1]
    int32_t Kind;
  };

  void run();
  int32_t newTriangle(int32_t A, int32_t B, int32_t C, int32_t KindCode);
  void freeTriangle(int32_t T);
  int32_t locate(const T3Vector& P, int32_t Start);
  void insert(int32_t Index, int32_t Start);
  void removeVertex(int32_t E);
  int32_t startFor(const T3Vector& P) const;
  void noteInGrid(int32_t Index);
  bool tooClose(const T3Vector& P, int32_t& Near) const;
  void linkByEdge(int32_t T, int32_t A, int32_t B, int32_t Other);

  std::vector<T3Vector> Pts;  // data points, then the 12 auxiliary vertices
  int32_t DataCount = 0;
  int32_t KeptAux = 0;
  std::vector<TTri> Tris;
  std::vector<int32_t> FreeSlots;
  std::vector<uint8_t> Alive;
  std::vector<int32_t> VertexTri;  // a live triangle at each vertex (-1: none)
  std::vector<uint32_t> Mark;      // per triangle: insertion stamp of the cavity test
  std::vector<int8_t> MarkIn;      // per triangle: 1 in the cavity, 0 tested outside
  std::vector<int32_t> NewAt;      // per vertex: the new triangle whose cavity edge starts there
  std::vector<uint32_t> NewAtStamp;
  uint32_t Stamp = 0;
  int32_t LiveCount = 0;
  int32_t LastTri = -1;
  std::vector<TSphereTriangle> Result;
  std::string Failure;

  // Near-duplicate search over the data points: cells of MinDistance.
  std::unordered_map<int64_t, int32_t> CellHead;
  std::vector<int32_t> NextInCell;
  double CellSize = 0.01;
  static int64_t cellKey(int64_t X, int64_t Y, int64_t Z);

  // Where to start walking: per cell of a cube map, the last vertex inserted there.
  int32_t MapSize = 1;
  std::vector<int32_t> MapVertex;
  int32_t mapCell(const T3Vector& P) const;
};

}  // namespace kelo
