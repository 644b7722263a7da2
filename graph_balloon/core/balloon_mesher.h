#pragma once
// TBallonMesher: the directions at which the program samples a balloon it makes
// itself (balloons from formulas, the balloon assembler, test balloons): regular
// angle grids, projected cube faces, random directions and refined polyhedra.
// With the balloon list procedures: test balloons and the two direction-weighted
// averages that make a curve for a direction from the curves measured near it.
//
// Spherical coordinates are (radius, polar angle theta from +z, azimuth phi from
// +x towards +y), radians in the mesher, degrees in curve parameter records.
// Octant sets: bit q (0..3) is the azimuth quadrant [q pi/2, (q + 1) pi/2) of the
// upper hemisphere (theta < pi/2), bit q + 4 the same quadrant below; an empty set
// admits every direction.
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataListBase;
class TCurveDataListBallon;
class TCurveDataGraph;

struct TMeshPoint {
  T3Vector Position;   // Cartesian
  T3Vector Spherical;  // (r, theta, phi), radians
};

struct TMeshElement {
  int32_t Corners[3] = {-1, -1, -1};  // indices of mesh points, set by MergeCorners
  T3Vector Vertices[3];
};

// Generator types of Generate (creation from formulas, assembler).
enum : int32_t { bmg_RegularGrid = 0, bmg_CubeGrid = 1, bmg_Octahedron = 2, bmg_Icosahedron = 3 };
// Generator types of GenerateByType (test balloons).
enum : int32_t {
  bmt_RegularGrid = 0,
  bmt_CubeGrid = 1,
  bmt_SphericalHarmonics = 2,  // a regular grid; the test balloon holds harmonics
  bmt_RandomAngles = 3,
  bmt_RandomCube = 4,
  bmt_Octahedron = 5,
  bmt_Icosahedron = 6,
  bmt_IcosahedronCentres = 7,
  bmt_SinglePoint = 8
};

// "Overflow in ballon Mesh-plot auto-mesher."
extern const char* const SMesherOverflow;

class TBallonMesher {
 public:
  static constexpr int32_t MaxSplits = 32400;

  std::vector<TMeshPoint> Points;
  int32_t SplitCount = 0;

  void AddPointCartesian(const T3Vector& Position);
  void AddPoint(const T3Vector& Position, const T3Vector& Spherical);

  // Types bmg_*; the icosahedron without refinement (resolution 0) gives its 12 vertices.
  void Generate(int32_t Type, uint8_t Octants, double Resolution, double Radius);
  // Types bmt_*; other types make nothing.
  void GenerateByType(int32_t Type, uint8_t Octants, double Resolution, double Radius);

  void RegularGrid(uint8_t Octants, double Step, double Radius);
  // At least two points per cube edge.
  void CubeGrid(uint8_t Octants, double Step, double Radius);
  void RandomAngles(uint8_t Octants, double Step, double Radius);
  void RandomCube(uint8_t Octants, double Step, double Radius);
  void SinglePoint(double Radius);
  void IcosahedronVertices(uint8_t Octants, bool FaceCentres, double Radius);
  // Faces split at their longest edge until no edge is longer than 1.6 x Resolution
  // (degrees, as an arc of Radius); "Overflow in ballon Mesh-plot auto-mesher." after
  // MaxSplits splits (the points made so far stay).
  void Octahedron(uint8_t Octants, double Resolution, double Radius);
  void Icosahedron(uint8_t Octants, double Resolution, double Radius);

  // The random generator: seeded from the clock unless a seed is given.
  void SeedRandom(uint32_t Seed) { Random.seed(Seed); Seeded = true; }

  static void GridCounts(double Step, int32_t& PhiCount, int32_t& ThetaCount);
  static bool AdmitOctant(uint8_t Octants, const T3Vector& Spherical);

  // The elements of the last Octahedron / Icosahedron run (corners merged).
  std::vector<TMeshElement> Elements;

 private:
  void subdivide(const T3Vector& P0, const T3Vector& P1, const T3Vector& P2, double Threshold);
  void mergeCorners();
  void refine(const std::vector<std::array<T3Vector, 3>>& Faces, double Resolution, double Radius);
  double uniform();
  void seedFromClock();

  std::mt19937 Random;
  bool Seeded = false;
};

// A test balloon in List (cleared first), sampled on the directions of
// GenerateByType(Type, all octants, 5 degrees, radius 1): 200 frequencies from 100
// Hz to 10 kHz of a 0.2 x 0.1 m rectangular piston's directivity (complex), or for
// type 2 the 100 real spherical harmonics of degree 0 to 9 (real, abscissa k). The
// list's curve check runs at the end in every case.
void MakeTestBalloonList(int32_t Type, TCurveDataListBallon& List, uint32_t Seed = 0);

// Angle (radians) between two directions; true when they face each other (a . b >= 0).
bool AngleBetween(const T3Vector& A, const T3Vector& B, double& Angle);

// Inverse-distance weighting over the angle: the curves facing Direction, each with
// the weight (1/d_i) / sum(1/d_j), d = angle^Power; a curve exactly in the direction
// takes the whole weight (the first such curve). Values: one complex value per
// abscissa point (scaled values, polar kept), zero when no curve faces the direction.
void AngleWeightedValues(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves,
                         const std::vector<double>& Abscissae, std::vector<TComplex>& Values, double Power);
// Whether AngleWeightedValues has a curve to use for Direction: one facing it.
bool AnyCurveFacing(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves);
// Whether MeanNearDirection has a curve to use: one within Angle (degrees).
bool AnyCurveNear(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves, double Angle);
// The mean of the curves within Angle (degrees) of Direction; zeros when none is.
void MeanNearDirection(const T3Vector& Direction, const std::vector<TCurveDataGraph*>& Curves,
                       const std::vector<double>& Abscissae, std::vector<TComplex>& Values, double Angle);

}  // namespace kelo
