#pragma once
// TBallonData: a balloon ready to be drawn and evaluated on the sphere: its
// directions (TBallonDataPoint, each with the curves measured there and the value
// shown there), their triangulation into a closed mesh, the value scaling, the
// abscissa shown (for example one frequency), an optional data rotation and
// descriptive texts; with the display values, the interpolation of a whole curve
// for any direction and the integral of the squared value over the sphere.
//
// The points refer to curves of a balloon list (TCurveDataListBallon) that the
// caller keeps alive; Clear and Build drop those references.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/objlist.h"
#include "foundation/core/types.h"
#include "graph_balloon/core/sphere_delaunay.h"

namespace kelo {

class TQStreamer;
class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

inline constexpr int32_t BallonDataBlockVersion = 1;
inline constexpr int32_t BallonPointBlockVersion = 1;
// Limits of what a stored balloon may claim.
inline constexpr int32_t MaxBallonPoints = TDelaunaySphere::MaxTriangles / 2 + 16;
inline constexpr int32_t MaxBallonPointCurves = 1000000;

// The data rotation: angles alpha, beta, gamma (degrees); active when any is non-zero.
struct TBallonRotationRec {
  T3Vector Angles;
  bool Active = false;
  friend bool operator==(const TBallonRotationRec&, const TBallonRotationRec&) = default;
};

class TBallonDataPoint {
 public:
  // Empty (loading).
  TBallonDataPoint() = default;
  // From a curve measured at Position.
  TBallonDataPoint(TCurveDataGraph* Curve, const T3Vector& Position);
  // From a position: Radius := |Position|, Direction := the unit vector (zero for a zero position).
  static std::unique_ptr<TBallonDataPoint> FromPosition(const T3Vector& Position);
  // From a direction taken as it is, Radius 1.
  static std::unique_ptr<TBallonDataPoint> FromDirection(const T3Vector& Direction);

  T3Vector Direction;
  double Radius = 0.0;
  TComplex Value;
  std::vector<TCurveDataGraph*> Curves;  // not owned
  int32_t Merged = 0;
  std::vector<int64_t> PendingStamps;  // curves read from a stream, until RelinkCurves
  // A point without curves (an auxiliary direction of the mesh) whose mesh
  // neighbours all carry curves lies in a gap between measured directions: its
  // value is their mean, weighted by the inverse angle (point index, weight).
  // Made with the triangles; not stored.
  std::vector<std::pair<int32_t, double>> Donors;

  void SetPosition(const T3Vector& V);
  // The mean of the curves' measuring positions (when there are curves).
  void RecalcPosition();
  // Value := mean of the curves' scaled values at X (polar values kept); 0 without curves.
  void UpdateValue(double X);
  void SaveToStream(TQStreamer& S) const;
  void LoadFromStream(TQStreamer& S);
  // Binds the stamps read by LoadFromStream to the curves of List; stamps not found are dropped.
  void RelinkCurves(const TCurveDataListBase& List);
};

// A balloon's scaling as a curve's (no x scaling) and back.
TCurveScalingRec AsCurveScaling(const TBalloonScalingRec& B);
TBalloonScalingRec AsBalloonScaling(const TCurveScalingRec& C);

class TBallonData {
 public:
  TBallonData();
  ~TBallonData();
  TBallonData(const TBallonData&) = delete;
  TBallonData& operator=(const TBallonData&) = delete;

  // ---- fields ----
  int64_t Stamp = 0;
  std::string Name;
  TDateTime DateTime = 0.0;
  std::string Title;  // a title ending with CR LF is fixed by the user
  std::string Notes;
  TBalloonScalingRec Scaling;
  int32_t ValueUnit = ut_SCI;
  double Abscissa = 0.0;
  int32_t AbscissaUnit = ut_SCI;
  TBallonRotationRec Rotation;
  TObjList<TBallonDataPoint> Points;
  std::vector<TSphereTriangle> Triangles;

  // ---- stream ----
  void SaveToStream(TQStreamer& S) const;
  // Damaged data raise the file-reading error and leave the balloon unchanged.
  void LoadFromStream(TQStreamer& S, bool KeepStamp);
  void RelinkCurves(const TCurveDataListBase& List);

  // ---- accessors (under the program-wide lock) ----
  void Clear();
  bool HasPoints() const;
  bool IsComplex() const;
  bool IsContinuousPhase() const;
  int32_t GetValueUnit() const;
  int32_t GetAbscissaUnit() const;
  double GetAbscissa() const;
  int32_t GetTriangleCount() const;
  int32_t GetPointCount() const;
  TBalloonScalingRec GetScaling() const;
  void SetScaling(const TBalloonScalingRec& S);
  TDataKindRec GetDataKind() const;
  void SetDataKind(const TDataKindRec& DK);
  TBallonRotationRec GetRotation() const;
  void SetRotation(const TBallonRotationRec& R);
  // Replaces Title unless the user fixed it (it ends with CR LF).
  void SetTitle(const std::string& Text);
  void SetFixedTitle(const std::string& Text);
  // Appends a line to the notes (a text starting with a zero character replaces them).
  void SetNotes(const std::string& Text);
  void SetComplex(bool Complex, bool ContinuousPhase);

  // ---- points and triangles ----
  void AddPoint(TCurveDataGraph* Curve);
  // Point indices and vertex directions (rotated when the rotation is active) of a
  // triangle; "Assertion failure" for an index outside the mesh.
  void GetTriangle(int32_t Index, TSphereTriangle& Indices, T3Vector (&Vertices)[3]) const;
  void GetTriangleVertices(int32_t Index, T3Vector (&Vertices)[3]) const;
  // Per vertex: the mean over its curves of the scaled value at sample SampleIndex
  // (polar values kept); 0 for a point without curves.
  void GetTriangleValuesAtIndex(int32_t Triangle, int32_t SampleIndex, TComplex (&V)[3]) const;
  // Per vertex: the mean over its curves of the magnitude at X; 0 without curves.
  void GetTriangleMagnitudesAt(int32_t Triangle, double X, double (&M)[3]) const;

  // Joins points closer than Angle (degrees, as a chord of the unit sphere): a
  // later point gives its curve to the first earlier unmerged point within reach.
  // Returns the number of points removed.
  int32_t MergePoints(double Angle);
  // The default balloon: the 12 icosahedron directions and its 20 faces.
  void MakeIcosahedron();
  // Triangulates the point directions; a point closer than the triangulation's
  // minimum distance to an earlier one hands its curves to that point and is
  // removed. Kept auxiliary vertices become points without curves. A failure
  // leaves no triangles and says so in the notes. Returns the number of points
  // so joined.
  int32_t Triangulate();
  // Points from the list's curves, merged and triangulated; false without points.
  bool Build(const class TCurveDataListBallon& List, double MergeAngle);
  // The same without the program-wide lock, for a balloon and a list nobody else
  // sees yet (a worker's result before it is handed over).
  bool BuildAside(const TCurveDataListBase& List, double MergeAngle);
  // Values at Abscissa; with TakeInfo also data kind, units and texts from the list
  // (the raises the list's error for an empty list).
  void UpdateValues(const TCurveDataListBase& List, bool TakeInfo, double X);
  // Fills Curve (its points replaced) with the balloon interpolated in the direction
  // of the curve's measuring position, on the abscissa of the list's first curve;
  // zeros when no triangle lies in that direction. Index (built from this balloon
  // as it is) finds the triangle faster with the same result.
  void InterpolateCurve(const TCurveDataListBase& List, TCurveDataBase& Curve,
                        const class TBallonDirectionIndex* Index = nullptr) const;
  // The integral of the squared magnitude at X over the mesh; Sum / (2 rho c) with
  // AsPower, else Sum / 2. Escape aborts ("The process has been aborted").
  void IntegrateSquare(bool AsPower, double& Sum, double& Area, double X) const;

  // ---- display values ----
  bool IsPowerLevel() const;
  TComplex GetRawValue(int32_t Index) const;
  TComplex ApplyScaling(const TComplex& V) const;
  TComplex GetScaledValue(int32_t Index) const;
  // The quantity of display type 0..9; Im is the phase (types 7 to 9) or the
  // imaginary part (type 6).
  TComplex GetDisplayValue(int32_t DisplayType, int32_t Index) const;
  // The range of the shown values over the points that carry curves (over all
  // points when none does); false without points.
  bool GetDisplayRange(int32_t DisplayType, TRange& Range) const;

 private:
  bool ComplexData = false;
  bool ContinuousPhaseData = false;
  // Fills the Donors of the points without curves from the triangles.
  void linkEnclosedPoints();
  void clearUnlocked();
  int32_t triangulate(std::string& Failure);
  void checkTriangle(int32_t Index) const;
};

// ---- triangle quadrature (program-wide; set once at start-up) ----
// -16: the 16-point degree-8 rule; -7: the 7-point degree-5 rule; any other n:
// the collapsed Gauss product rule of round(sqrt(|n|))^2 points. The program uses 9.
void SetTriangleQuadrature(int32_t N);
int32_t GetQuadratureCount();
double GetQuadratureWeight(int32_t K);
// Barycentric coordinates (xi, eta) of point K: the point is xi P0 + eta P1 + (1 - xi - eta) P2.
void GetQuadratureCoords(int32_t K, double& Xi, double& Eta);
T3Vector GetQuadraturePoint(int32_t K, const T3Vector (&Triangle)[3]);

}  // namespace kelo
