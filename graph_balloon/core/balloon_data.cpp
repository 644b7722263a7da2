/*
 * Turns a list of curves, each belonging to a direction in space, into a triangle mesh on the unit
 * sphere and answers what value that mesh shows at one abscissa. BuildAside makes one point per
 * curve, joins close points and meshes the directions; UpdateValues then averages the curves of
 * each point at X, and the display getters pass that value through raw form, scaling and quantity.
 * Interpolation and integration skip the stored values and read the curves again through the
 * triangles. Points hold plain pointers to curves, so after loading they carry stamps only until
 * RelinkCurves has found the curves. One global lock guards the public access, with nested use by
 * the same thread, and a program-wide quadrature table serves the surface integral.
 */
#include "graph_balloon/core/balloon_data.h"

#include "graph_balloon/core/balloon_direction_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/quantities.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/complex.h"
#include "foundation/math/geometry.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/arcball.h"
#include "graph_balloon/core/balloon_list.h"
#include "platform/ui_services.h"

namespace kelo {

namespace {

constexpr double kPi = 3.14159265358979323846;
// SaveToStream and LoadFromStream name these numbers for the blocks nested inside the balloon
// block, so a change to a block's fields has to be made in both methods together.
constexpr int32_t kScalingBlockVersion = 1;
constexpr int32_t kRotationBlockVersion = 1;

[[noreturn]] void AssertionFailure() { throw Exception("Assertion failure"); }

bool IsFinite(const T3Vector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// Cells of a grid over space, for the pairs of points closer than a distance.
int64_t CellKey(const T3Vector& P, double Cell, int64_t DX, int64_t DY, int64_t DZ) {
  auto c = [Cell](double v) {
    // Cells are at least 1e-6 wide and directions have length 1 or 0, so the clamp at a million
    // does not bind in MergePoints; it keeps far-off input within the bits packed below.
    const double f = std::floor(v / Cell);
    return static_cast<int64_t>(std::clamp(f, -1e6, 1e6));
  };
  // The offset of 2^20 makes the cell numbers positive. The extremes are 1048576 - 1000000 - 1 =
  // 48575 and 1048576 + 1000000 + 1 = 2048577, below 2^21 = 2097152, so each coordinate fits in 21
  // bits and different cells cannot share a key.
  const int64_t x = c(P.X) + DX + (1 << 20), y = c(P.Y) + DY + (1 << 20), z = c(P.Z) + DZ + (1 << 20);
  return (x << 42) | (y << 21) | z;
}

}  // namespace

// The curve functions for amplification expect this record. The same six fields are listed in
// AsBalloonScaling, and a field missing in either one is lost in a round trip.
TCurveScalingRec AsCurveScaling(const TBalloonScalingRec& B) {
  TCurveScalingRec s;
  s.Domain = B.Domain;
  s.LevelType = B.LevelType;
  s.LevelRef = B.LevelRef;
  s.ValueFactor = B.ValueFactor;
  s.PhaseCorrection = B.PhaseCorrection;
  s.Amplification = B.Amplification;
  return s;
}

TBalloonScalingRec AsBalloonScaling(const TCurveScalingRec& C) {
  TBalloonScalingRec b;
  b.Domain = C.Domain;
  b.LevelType = C.LevelType;
  b.LevelRef = C.LevelRef;
  b.ValueFactor = C.ValueFactor;
  b.PhaseCorrection = C.PhaseCorrection;
  b.Amplification = C.Amplification;
  return b;
}

// ---------------------------------------------------------------- TBallonDataPoint

TBallonDataPoint::TBallonDataPoint(TCurveDataGraph* Curve, const T3Vector& Position) {
  if (Curve) Curves.push_back(Curve);
  SetPosition(Position);
}

// The vector's length becomes the radius, whereas FromDirection takes its argument as it is and
// sets the radius to 1, so that one expects a vector already of unit length.
std::unique_ptr<TBallonDataPoint> TBallonDataPoint::FromPosition(const T3Vector& Position) {
  auto p = std::make_unique<TBallonDataPoint>();
  p->SetPosition(Position);
  return p;
}

std::unique_ptr<TBallonDataPoint> TBallonDataPoint::FromDirection(const T3Vector& ADirection) {
  auto p = std::make_unique<TBallonDataPoint>();
  p->Direction = ADirection;
  p->Radius = 1.0;
  return p;
}

// Splits a position into unit direction and radius. The negated comparison also catches NaN. A
// vector too short to be normalised gets a zero direction, which later marks a point that cannot
// be meshed, and a radius that is NaN or infinite becomes 0.
void TBallonDataPoint::SetPosition(const T3Vector& V) {
  Radius = Vec3Length(V);
  if (!(Radius > 1e-100) || !std::isfinite(Radius) || !IsFinite(V)) {
    Direction = {};
    if (!std::isfinite(Radius)) Radius = 0.0;
  } else {
    Direction = {V.X / Radius, V.Y / Radius, V.Z / Radius};
  }
}

// Takes the mean of the positions, not of the directions, so a curve with a larger radius pulls
// harder: (2,0,0) and (0,1,0) give (1,0.5,0), a direction closer to the first. Without curves the
// point stays where it is.
void TBallonDataPoint::RecalcPosition() {
  if (Curves.empty()) return;
  T3Vector s{};
  for (const TCurveDataGraph* c : Curves) {
    const T3Vector p = CurvePosition(*c);
    s = {s.X + p.X, s.Y + p.Y, s.Z + p.Z};
  }
  const double n = static_cast<double>(Curves.size());
  SetPosition({s.X / n, s.Y / n, s.Z / n});
}

// Averages the two components separately over the curves. When the data has continuous phase these
// are magnitude and phase in degrees, which GetRawValue turns into a complex number only later. A
// point without curves gets 0, and UpdateValues relies on that zero when it adds the donors'
// shares.
void TBallonDataPoint::UpdateValue(double X) {
  TComplex s{};
  for (const TCurveDataGraph* c : Curves) {
    TComplex v;
    c->GetScaledValueAtX(true, false, X, v);
    s = {s.Re + v.Re, s.Im + v.Im};
  }
  if (!Curves.empty()) {
    const double n = static_cast<double>(Curves.size());
    s = {s.Re / n, s.Im / n};
  }
  Value = s;
}

// Stamps still waiting for RelinkCurves are written after the linked curves, so a balloon saved
// between loading and relinking keeps its references: two linked curves and one pending stamp are
// stored as a count of 3.
void TBallonDataPoint::SaveToStream(TQStreamer& S) const {
  S.WriteBlockBegin(BallonPointBlockVersion);
  const int32_t n = static_cast<int32_t>(Curves.size() + PendingStamps.size());
  S.WriteInteger(n);
  for (const TCurveDataGraph* c : Curves) S.WriteStamp(static_cast<uint64_t>(c->Id));
  for (int64_t s : PendingStamps) S.WriteStamp(static_cast<uint64_t>(s));
  S.WriteVector3(Direction);
  S.WriteDouble(Radius);
  S.WriteComplex(Value);
  S.WriteBlockEnd();
}

// Restores stamps only; Curves stays empty until RelinkCurves. The count is tested against its
// limit and against the bytes left (8 per stamp) before memory is taken for it, so a damaged count
// cannot ask for a huge buffer.
void TBallonDataPoint::LoadFromStream(TQStreamer& S) {
  S.ReadBlockBegin(BallonPointBlockVersion);
  int32_t n = 0;
  S.ReadInteger(n);
  if (n < 0 || n > MaxBallonPointCurves) RaiseStreamReadError();
  S.CheckReadable(static_cast<int64_t>(n) * 8);
  Curves.clear();
  PendingStamps.assign(static_cast<size_t>(n), 0);
  for (int64_t& s : PendingStamps) {
    uint64_t v = 0;
    S.ReadStamp(v);
    s = static_cast<int64_t>(v);
  }
  S.ReadVector3(Direction);
  S.ReadDouble(Radius);
  S.ReadComplex(Value);
  S.ReadBlockEnd();
  // Damaged numbers become zeros rather than a read error, since one NaN would spread through dot
  // products, averages and ranges.
  if (!IsFinite(Direction)) Direction = {};
  if (!std::isfinite(Radius)) Radius = 0.0;
  if (!std::isfinite(Value.Re) || !std::isfinite(Value.Im)) Value = {};
}

// A stamp that the list does not know is dropped, and the pending stamps are cleared either way. A
// second call with another list therefore cannot find what the first one missed.
void TBallonDataPoint::RelinkCurves(const TCurveDataListBase& List) {
  for (int64_t s : PendingStamps)
    if (TCurveDataGraph* c = List.FindByStamp(s)) Curves.push_back(c);
  PendingStamps.clear();
}

// ---------------------------------------------------------------- TBallonData

TBallonData::TBallonData()
    : Stamp(static_cast<int64_t>(NextUniqueId())), DateTime(NowDateTime()) {}

TBallonData::~TBallonData() = default;

// The fields go out in the order in which LoadFromStream takes them back. Not stored are the
// Active flags, the kind of each triangle and the donors: loading recomputes the flags and sets
// the kind to 0, and RelinkCurves rebuilds the donors.
void TBallonData::SaveToStream(TQStreamer& S) const {
  TGlobalLockGuard lock;
  S.WriteBlockBegin(BallonDataBlockVersion);
  S.WriteStamp(static_cast<uint64_t>(Stamp));
  S.WriteString(Title);
  S.WriteString(Notes);
  S.WriteString(Name);
  S.WriteDateTime(DateTime);
  S.WriteBoolean(ComplexData);
  S.WriteBoolean(ContinuousPhaseData);
  S.WriteEnum(ValueUnit);
  S.WriteDouble(Abscissa);
  S.WriteEnum(AbscissaUnit);
  S.WriteBlockBegin(kScalingBlockVersion);
  S.WriteEnum(Scaling.Domain);
  S.WriteDouble(Scaling.LevelRef);
  S.WriteEnum(Scaling.LevelType);
  S.WriteDouble(Scaling.ValueFactor);
  S.WriteDouble(Scaling.PhaseCorrection.Delay);
  S.WriteDouble(Scaling.PhaseCorrection.Distance);
  S.WriteDouble(Scaling.PhaseCorrection.PhaseOffset);
  S.WriteBoolean(Scaling.PhaseCorrection.InvertPhase);
  S.WriteDouble(Scaling.Amplification.GainDB);
  S.WriteDouble(Scaling.Amplification.Factor);
  S.WriteDouble(Scaling.Amplification.Offset);
  S.WriteBlockEnd();
  S.WriteBlockBegin(kRotationBlockVersion);
  S.WriteVector3(Rotation.Angles);
  S.WriteBlockEnd();
  S.WriteInteger(Points.Count());
  for (const TBallonDataPoint* p : Points) p->SaveToStream(S);
  S.WriteInteger(static_cast<int32_t>(Triangles.size()));
  for (const TSphereTriangle& t : Triangles) {
    S.WriteInteger(t.V0);
    S.WriteInteger(t.V1);
    S.WriteInteger(t.V2);
  }
  S.WriteBlockEnd();
}

// Reads into local variables and moves them into the members only after the last block has ended,
// so a read error on the way leaves the balloon as it was. Without KeepStamp the object keeps its
// own stamp and the stored one is ignored.
void TBallonData::LoadFromStream(TQStreamer& S, bool KeepStamp) {
  TGlobalLockGuard lock;
  uint64_t stamp = static_cast<uint64_t>(Stamp);
  std::string title, notes, name;
  TDateTime date = DateTime;
  bool complex = false, continuous = false;
  int32_t valueUnit = ut_SCI, abscissaUnit = ut_SCI;
  double abscissa = 0.0;
  TBalloonScalingRec scaling;
  TBallonRotationRec rotation;
  TObjList<TBallonDataPoint> points;
  std::vector<TSphereTriangle> triangles;

  S.ReadBlockBegin(BallonDataBlockVersion);
  S.ReadStamp(stamp);
  S.ReadString(title);
  S.ReadString(notes);
  S.ReadString(name);
  S.ReadDateTime(date);
  S.ReadBoolean(complex);
  S.ReadBoolean(continuous);
  S.ReadEnum(valueUnit);
  S.ReadDouble(abscissa);
  S.ReadEnum(abscissaUnit);
  S.ReadBlockBegin(kScalingBlockVersion);
  S.ReadEnum(scaling.Domain);
  S.ReadDouble(scaling.LevelRef);
  S.ReadEnum(scaling.LevelType);
  S.ReadDouble(scaling.ValueFactor);
  S.ReadDouble(scaling.PhaseCorrection.Delay);
  S.ReadDouble(scaling.PhaseCorrection.Distance);
  S.ReadDouble(scaling.PhaseCorrection.PhaseOffset);
  S.ReadBoolean(scaling.PhaseCorrection.InvertPhase);
  S.ReadDouble(scaling.Amplification.GainDB);
  S.ReadDouble(scaling.Amplification.Factor);
  S.ReadDouble(scaling.Amplification.Offset);
  S.ReadBlockEnd();
  UpdateBalloonScalingActive(scaling);
  S.ReadBlockBegin(kRotationBlockVersion);
  S.ReadVector3(rotation.Angles);
  S.ReadBlockEnd();
  // The angles are repaired before the Active flag is worked out from them; in the other order the
  // flag would be based on the damaged values.
  if (!IsFinite(rotation.Angles)) rotation.Angles = {};
  UpdateTripleActive(rotation.Active, rotation.Angles);

  int32_t n = 0;
  S.ReadInteger(n);
  // A point block takes at least 68 bytes.
  if (n < 0 || n > MaxBallonPoints) RaiseStreamReadError();
  S.CheckReadable(static_cast<int64_t>(n) * 68);
  points.SetCapacity(n);
  for (int32_t i = 0; i < n; ++i) {
    auto p = std::make_unique<TBallonDataPoint>();
    p->LoadFromStream(S);
    points.Add(std::move(p));
  }
  int32_t m = 0;
  S.ReadInteger(m);
  if (m < 0 || m > TDelaunaySphere::MaxTriangles) RaiseStreamReadError();
  // Three 32-bit indices per triangle make 12 bytes.
  S.CheckReadable(static_cast<int64_t>(m) * 12);
  triangles.resize(static_cast<size_t>(m));
  for (TSphereTriangle& t : triangles) {
    S.ReadInteger(t.V0);
    S.ReadInteger(t.V1);
    S.ReadInteger(t.V2);
    t.Kind = 0;
    // Every corner has to name one of the n points just read, because the mesh methods use these
    // numbers directly as indices into Points.
    for (int32_t v : {t.V0, t.V1, t.V2})
      if (v < 0 || v >= n) RaiseStreamReadError();
  }
  S.ReadBlockEnd();

  if (KeepStamp) Stamp = static_cast<int64_t>(stamp);
  Title = std::move(title);
  Notes = std::move(notes);
  Name = std::move(name);
  DateTime = date;
  ComplexData = complex;
  ContinuousPhaseData = continuous;
  ValueUnit = valueUnit;
  Abscissa = std::isfinite(abscissa) ? abscissa : 0.0;
  AbscissaUnit = abscissaUnit;
  Scaling = scaling;
  Rotation = rotation;
  Points = std::move(points);
  Triangles = std::move(triangles);
}

// Donors depend on which points have curves, so they can be found only after the curves of all
// points are linked. This call is what completes a loaded balloon.
void TBallonData::RelinkCurves(const TCurveDataListBase& List) {
  TGlobalLockGuard lock;
  for (TBallonDataPoint* p : Points) p->RelinkCurves(List);
  linkEnclosedPoints();
}

// Expects the caller to hold the lock or to own the balloon alone. Title, notes and scaling
// survive; only points, triangles and abscissa are reset.
void TBallonData::clearUnlocked() {
  Points.Clear();
  Triangles.clear();
  Abscissa = 0.0;
}

void TBallonData::Clear() {
  TGlobalLockGuard lock;
  clearUnlocked();
}

// Here and in the getters below the lock covers a single read. Two getters called in a row may see
// different states of the balloon unless the caller holds the lock around both.
bool TBallonData::HasPoints() const {
  TGlobalLockGuard lock;
  return !Points.Empty();
}

bool TBallonData::IsComplex() const {
  TGlobalLockGuard lock;
  return ComplexData;
}

bool TBallonData::IsContinuousPhase() const {
  TGlobalLockGuard lock;
  return ContinuousPhaseData;
}

int32_t TBallonData::GetValueUnit() const {
  TGlobalLockGuard lock;
  return ValueUnit;
}

int32_t TBallonData::GetAbscissaUnit() const {
  TGlobalLockGuard lock;
  return AbscissaUnit;
}

double TBallonData::GetAbscissa() const {
  TGlobalLockGuard lock;
  return Abscissa;
}

int32_t TBallonData::GetTriangleCount() const {
  TGlobalLockGuard lock;
  return static_cast<int32_t>(Triangles.size());
}

int32_t TBallonData::GetPointCount() const {
  TGlobalLockGuard lock;
  return Points.Count();
}

TBalloonScalingRec TBallonData::GetScaling() const {
  TGlobalLockGuard lock;
  return Scaling;
}

// The Active flags are worked out again from the stored copy, because ApplyScaling looks at
// PhaseCorrection.Active to decide whether to turn the phase.
void TBallonData::SetScaling(const TBalloonScalingRec& S) {
  TGlobalLockGuard lock;
  Scaling = S;
  UpdateBalloonScalingActive(Scaling);
}

TDataKindRec TBallonData::GetDataKind() const {
  TGlobalLockGuard lock;
  return TDataKindRec{Scaling.Domain, Scaling.LevelType, Scaling.LevelRef};
}

// Changes only what kind of quantity the values are; gain, factor, offset and phase correction
// stay as set.
void TBallonData::SetDataKind(const TDataKindRec& DK) {
  TGlobalLockGuard lock;
  Scaling.Domain = DK.Domain;
  Scaling.LevelType = DK.DBLevelType;
  Scaling.LevelRef = DK.Reference;
}

TBallonRotationRec TBallonData::GetRotation() const {
  TGlobalLockGuard lock;
  return Rotation;
}

void TBallonData::SetRotation(const TBallonRotationRec& R) {
  TGlobalLockGuard lock;
  Rotation = R;
  UpdateTripleActive(Rotation.Active, Rotation.Angles);
}

// A line break at the end of the title marks it as fixed, and a fixed title is not replaced here.
// SetFixedTitle adds that mark. UpdateValues with TakeInfo assigns Title directly and so replaces
// even a fixed one.
void TBallonData::SetTitle(const std::string& Text) {
  TGlobalLockGuard lock;
  if (!EndsWithLineBreak(Title)) Title = Text;
}

void TBallonData::SetFixedTitle(const std::string& Text) {
  TGlobalLockGuard lock;
  Title = EnsureTrailingLineBreak(Text);
}

// The text is added to the existing notes as a line, which is why BuildAside can call this once
// for the merge count and again for a failure.
void TBallonData::SetNotes(const std::string& Text) {
  TGlobalLockGuard lock;
  AppendTextLine(Text, Notes);
}

void TBallonData::SetComplex(bool Complex, bool ContinuousPhase) {
  TGlobalLockGuard lock;
  ComplexData = Complex;
  ContinuousPhaseData = ContinuousPhase;
}

// ---------------------------------------------------------------- points and triangles

void TBallonData::AddPoint(TCurveDataGraph* Curve) {
  Points.Add(std::make_unique<TBallonDataPoint>(Curve, Curve ? CurvePosition(*Curve) : T3Vector{}));
}

// Tests the triangle's number and also its three corners against the current point count, since
// the point list can change without the triangles being rebuilt, as AddPoint and MergePoints do.
void TBallonData::checkTriangle(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(Triangles.size())) AssertionFailure();
  const TSphereTriangle& t = Triangles[static_cast<size_t>(Index)];
  const int32_t n = Points.Count();
  for (int32_t v : {t.V0, t.V1, t.V2})
    if (v < 0 || v >= n) AssertionFailure();
}

void TBallonData::GetTriangle(int32_t Index, TSphereTriangle& Indices, T3Vector (&Vertices)[3]) const {
  checkTriangle(Index);
  Indices = Triangles[static_cast<size_t>(Index)];
  GetTriangleVertices(Index, Vertices);
}

// Returns the unit directions, not the positions, so the points' radii play no part in the mesh.
// The rotation is applied to the copies handed out; the stored points stay unrotated.
void TBallonData::GetTriangleVertices(int32_t Index, T3Vector (&Vertices)[3]) const {
  checkTriangle(Index);
  const TSphereTriangle& t = Triangles[static_cast<size_t>(Index)];
  Vertices[0] = Points[t.V0]->Direction;
  Vertices[1] = Points[t.V1]->Direction;
  Vertices[2] = Points[t.V2]->Direction;
  if (Rotation.Active) RotateTriangle(Vertices, Rotation.Angles);
}

namespace {

// The mean over a point's curves of the scaled value at a sample (polar values kept).
TComplex meanAtIndex(const TBallonDataPoint& P, int32_t SampleIndex) {
  TComplex s{};
  for (const TCurveDataGraph* c : P.Curves) {
    TComplex v;
    c->GetScaledValue(SampleIndex, true, v);
    s = {s.Re + v.Re, s.Im + v.Im};
  }
  if (!P.Curves.empty()) s = {s.Re / static_cast<double>(P.Curves.size()), s.Im / static_cast<double>(P.Curves.size())};
  return s;
}

double meanMagnitudeAt(const TBallonDataPoint& P, double X) {
  double s = 0.0;
  for (const TCurveDataGraph* c : P.Curves) s += c->GetMagnitudeAtX(false, X);
  return P.Curves.empty() ? 0.0 : s / static_cast<double>(P.Curves.size());
}

}  // namespace

// A point has donors only if it has no curves, so its own mean is 0 and the weighted sum over the
// donors replaces it. Donors themselves have curves, so one step is enough and no chain needs
// following.
void TBallonData::GetTriangleValuesAtIndex(int32_t Triangle, int32_t SampleIndex, TComplex (&V)[3]) const {
  checkTriangle(Triangle);
  const TSphereTriangle& t = Triangles[static_cast<size_t>(Triangle)];
  const int32_t idx[3] = {t.V0, t.V1, t.V2};
  for (int k = 0; k < 3; ++k) {
    const TBallonDataPoint& p = *Points[idx[k]];
    TComplex s = meanAtIndex(p, SampleIndex);
    for (const auto& [j, w] : p.Donors) {
      const TComplex d = meanAtIndex(*Points[j], SampleIndex);
      s = {s.Re + w * d.Re, s.Im + w * d.Im};
    }
    V[k] = s;
  }
}

void TBallonData::GetTriangleMagnitudesAt(int32_t Triangle, double X, double (&M)[3]) const {
  checkTriangle(Triangle);
  const TSphereTriangle& t = Triangles[static_cast<size_t>(Triangle)];
  const int32_t idx[3] = {t.V0, t.V1, t.V2};
  for (int k = 0; k < 3; ++k) {
    const TBallonDataPoint& p = *Points[idx[k]];
    M[k] = meanMagnitudeAt(p, X);
    for (const auto& [j, w] : p.Donors) M[k] += w * meanMagnitudeAt(*Points[j], X);
  }
}

// Gives a point without curves a share of the values of its mesh neighbours, weighted by the
// inverse angle to them. Neighbours at 0.1 and 0.3 rad get raw weights 10 and 3.33, which become
// 0.75 and 0.25. It needs finished triangles and linked curves, and stores point indices, so it
// has to run again whenever either changes.
void TBallonData::linkEnclosedPoints() {
  const int32_t n = Points.Count();
  for (TBallonDataPoint* p : Points) p->Donors.clear();
  std::vector<std::vector<int32_t>> near(static_cast<size_t>(n));
  for (const TSphereTriangle& t : Triangles) {
    const int32_t v[3] = {t.V0, t.V1, t.V2};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != b && v[a] >= 0 && v[a] < n && v[b] >= 0 && v[b] < n) near[static_cast<size_t>(v[a])].push_back(v[b]);
  }
  for (int32_t i = 0; i < n; ++i) {
    TBallonDataPoint& p = *Points[i];
    std::vector<int32_t>& nb = near[static_cast<size_t>(i)];
    if (!p.Curves.empty() || nb.empty()) continue;
    // Only a gap between measured directions is filled; a region that nothing
    // measured (the back of a half-space measurement) keeps showing no value.
    if (!std::all_of(nb.begin(), nb.end(), [&](int32_t j) { return !Points[j]->Curves.empty(); })) continue;
    // An edge shared by two triangles enters the neighbour twice; without this step it would
    // become two donors.
    std::sort(nb.begin(), nb.end());
    nb.erase(std::unique(nb.begin(), nb.end()), nb.end());
    double sum = 0.0;
    for (int32_t j : nb) {
      // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN. The
      // lower bound of 1e-9 on the angle keeps coinciding directions from dividing by zero.
      const double d = std::clamp(Vec3Dot(p.Direction, Points[j]->Direction), -1.0, 1.0);
      const double w = 1.0 / std::max(std::acos(d), 1e-9);
      p.Donors.emplace_back(j, w);
      sum += w;
    }
    // With weights that sum to 1, neighbours that all show the same value pass on exactly that
    // value.
    for (auto& d : p.Donors) d.second /= sum;
  }
}

// Walks the points in index order; each one still unmerged takes in the later ones within the
// limit, so the lowest index survives. Angle is in degrees, and its radian value is compared with
// the straight distance between directions, nearly the same for small angles: 1 degree gives
// 0.01745. Point indices change when something was merged, so the triangles have to be built
// afterwards, as BuildAside does.
int32_t TBallonData::MergePoints(double Angle) {
  const int32_t n = Points.Count();
  if (n < 2) return 0;
  const double limit = Angle * kPi / 180.0;
  if (!(limit > 0.0)) return 0;
  for (TBallonDataPoint* p : Points) p->Merged = 0;
  // Candidates come from a grid of cells as wide as the limit.
  const double cell = std::max(limit, 1e-6);
  std::unordered_map<int64_t, std::vector<int32_t>> grid;
  for (int32_t i = 0; i < n; ++i) grid[CellKey(Points[i]->Direction, cell, 0, 0, 0)].push_back(i);
  int32_t merged = 0;
  std::vector<int32_t> near;
  for (int32_t i = 0; i < n; ++i) {
    TBallonDataPoint& p = *Points[i];
    if (p.Merged) continue;
    near.clear();
    // As a cell is at least as wide as the limit, a partner within the limit lies in the same cell
    // or one of its 26 neighbours.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = grid.find(CellKey(p.Direction, cell, dx, dy, dz));
          if (it == grid.end()) continue;
          for (int32_t j : it->second)
            if (j > i && !Points[j]->Merged && Vec3Distance(p.Direction, Points[j]->Direction) < limit)
              near.push_back(j);
        }
    // The grid yields candidates cell by cell; sorting makes the curves join in the order of the
    // points.
    std::sort(near.begin(), near.end());
    for (int32_t j : near) {
      TBallonDataPoint& q = *Points[j];
      // Only the first curve is taken over, which suits the points made by BuildAside with one
      // curve each. Point j comes after i, so it has not yet gathered curves of its own in this
      // pass.
      if (!q.Curves.empty()) p.Curves.push_back(q.Curves.front());
      q.Merged = 1;
      ++merged;
    }
  }
  if (merged == 0) return 0;
  std::vector<std::unique_ptr<TBallonDataPoint>> all(static_cast<size_t>(n));
  for (int32_t i = n - 1; i >= 0; --i) all[static_cast<size_t>(i)] = Points.Delete(i);
  for (auto& p : all)
    if (!p->Merged) Points.Add(std::move(p));
  // The mean position waits until here so that the distances above were measured from the original
  // directions, not from one that drifts with each merge.
  for (TBallonDataPoint* p : Points) p->RecalcPosition();
  return merged;
}

// Adds the corners behind the existing points but replaces the triangles, so the face indices are
// shifted by the former count: with 5 points present, corner 0 of the base becomes point 5. The
// new points have no curves.
void TBallonData::MakeIcosahedron() {
  TGlobalLockGuard lock;
  TSphereBaseFaces faces;
  TSphereBaseVertices base;
  InitSphereBaseVertices(faces, base);
  const int32_t first = Points.Count();
  for (const T3Vector& b : base) {
    T3Vector u;
    Vec3ScaleToLength(b, u, 1.0);
    Points.Add(TBallonDataPoint::FromPosition(u));
  }
  Triangles.clear();
  for (const auto& f : faces) Triangles.push_back({first + f[0], first + f[1], first + f[2], 0});
}

int32_t TBallonData::Triangulate() {
  TGlobalLockGuard lock;
  std::string failure;
  const int32_t joined = triangulate(failure);
  if (!failure.empty()) AppendTextLine(failure, Notes);
  return joined;
}

// Meshes the directions and puts the points into the order the mesh expects. Returns how many
// points were joined to an earlier one. On failure the triangles stay empty, yet the joining and
// the new order still take place. Failure stays empty when no point had a usable direction.
int32_t TBallonData::triangulate(std::string& Failure) {
  Triangles.clear();
  const int32_t n = Points.Count();
  TDelaunaySphere ds;
  std::vector<int32_t> pointOf;  // triangulation number -> point index
  std::vector<int32_t> joinTo(static_cast<size_t>(n), -1);
  std::vector<uint8_t> usable(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    int32_t near = -1;
    const int32_t k = ds.AddPoint(Points[i]->Direction, &near);
    if (k >= 0) {
      // The position in pointOf has to equal the number k that the triangulation gave out, because
      // near is such a number and is looked up here for later points.
      pointOf.push_back(i);
      usable[static_cast<size_t>(i)] = 1;
    } else if (near >= 0) {
      joinTo[static_cast<size_t>(i)] = pointOf[static_cast<size_t>(near)];
    }
  }
  const bool ok = ds.DataPointCount() > 0 && ds.Triangulate();
  // Points too close to an earlier one hand their curves over.
  int32_t joined = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t to = joinTo[static_cast<size_t>(i)];
    if (to < 0) continue;
    TBallonDataPoint& q = *Points[to];
    // The receiving point keeps its position, since its direction has already gone into the
    // triangulation. The point that gave its curves is not put into the new list and ends with
    // this method.
    for (TCurveDataGraph* c : Points[i]->Curves) q.Curves.push_back(c);
    ++joined;
  }
  // New order: the triangulated points, the points without a direction, the kept
  // auxiliary vertices.
  TObjList<TBallonDataPoint> ordered;
  ordered.SetCapacity(n + ds.KeptAuxCount());
  std::vector<std::unique_ptr<TBallonDataPoint>> taken(static_cast<size_t>(n));
  for (int32_t i = n - 1; i >= 0; --i) taken[static_cast<size_t>(i)] = Points.Delete(i);
  for (int32_t i = 0; i < n; ++i)
    if (usable[static_cast<size_t>(i)]) ordered.Add(std::move(taken[static_cast<size_t>(i)]));
  const int32_t used = ordered.Count();
  for (int32_t i = 0; i < n; ++i)
    if (!usable[static_cast<size_t>(i)] && joinTo[static_cast<size_t>(i)] < 0)
      ordered.Add(std::move(taken[static_cast<size_t>(i)]));
  const int32_t spare = ordered.Count() - used;
  if (ok) {
    // In the triangulation the auxiliary vertices follow directly after the used data points,
    // while in Points the ones without a direction stand between them. With 10 used and 2 spare
    // points, triangulation vertex 10 is point 12; vertices 0 to 9 keep their number.
    const std::vector<T3Vector>& pts = ds.Points();
    for (int32_t k = 0; k < ds.KeptAuxCount(); ++k)
      ordered.Add(TBallonDataPoint::FromPosition(pts[static_cast<size_t>(used + k)]));
    Triangles.reserve(ds.GetTriangles().size());
    auto map = [&](int32_t v) { return v < used ? v : v + spare; };
    for (const TSphereTriangle& t : ds.GetTriangles())
      Triangles.push_back({map(t.V0), map(t.V1), map(t.V2), t.Kind});
  }
  Points = std::move(ordered);
  linkEnclosedPoints();
  if (!ok && used > 0) Failure = "The directions could not be triangulated: " + ds.FailureMessage();
  return joined;
}

bool TBallonData::Build(const TCurveDataListBallon& List, double MergeAngle) {
  TGlobalLockGuard lock;
  return BuildAside(List, MergeAngle);
}

// Takes no lock itself, so the caller has to keep other threads away from this balloon. Returns
// false only when the list gives no points; a failed triangulation still returns true, with no
// triangles and a line in the notes.
bool TBallonData::BuildAside(const TCurveDataListBase& List, double MergeAngle) {
  clearUnlocked();
  for (int32_t i = 0; i < List.GetCount(); ++i) {
    TCurveDataGraph* c = List.GetCurve(i);
    Points.Add(std::make_unique<TBallonDataPoint>(c, CurvePosition(*c)));
  }
  const int32_t merged = MergePoints(MergeAngle);
  if (Points.Empty()) return false;
  std::string failure;
  // Points closer than the triangulation allows are joined as well.
  const int32_t total = merged + triangulate(failure);
  if (total > 0) SetNotes(std::string(1, '\0') + "Number of points merged: " + std::to_string(total));
  if (!failure.empty()) SetNotes(failure);
  return true;
}

// Needs points whose donors are up to date. The complex and continuous phase flags follow the list
// on every call, even without TakeInfo, because GetRawValue reads the new values by them.
void TBallonData::UpdateValues(const TCurveDataListBase& List, bool TakeInfo, double X) {
  Abscissa = X;
  ComplexData = List.IsComplex();
  ContinuousPhaseData = List.IsContinuousPhase();
  for (TBallonDataPoint* p : Points) p->UpdateValue(Abscissa);
  // A second pass, since a donor may stand later in the list: in a single loop its value could
  // still belong to the previous abscissa.
  for (TBallonDataPoint* p : Points)
    for (const auto& [j, w] : p->Donors) {
      const TComplex& d = Points[j]->Value;
      p->Value = {p->Value.Re + w * d.Re, p->Value.Im + w * d.Im};
    }
  if (!TakeInfo) return;
  TCurveScalingRec s;
  List.GetScaling(s);
  // The curves' own scaling is already in their values: the balloon takes their
  // data kind, and its own scaling stays an addition on top.
  Scaling.Domain = s.Domain;
  Scaling.LevelType = s.LevelType;
  Scaling.LevelRef = s.LevelRef;
  ValueUnit = List.GetYUnit();
  AbscissaUnit = List.GetXUnit();
  Name = List.OriginInfo;
  DateTime = List.Created;
  Title = List.GetTitle();
  Notes = List.History;
}

// Finds the triangle under the curve's direction and blends the three corners sample by sample
// with fixed weights. Sample count, abscissas and complex flags come from the first curve of the
// list, and the others are read by the same sample index, so the curves have to share one
// sampling. Where no triangle is hit, the curve still gets every abscissa, with the value 0.
void TBallonData::InterpolateCurve(const TCurveDataListBase& List, TCurveDataBase& Curve,
                                   const TBallonDirectionIndex* Index) const {
  if (List.GetCount() == 0) AssertionFailure();
  const T3Vector d = CurvePosition(Curve);
  T3Vector hit{};
  T3Vector tri[3];
  const int32_t found = Index ? Index->Find(*this, d, hit, tri) : FindBallonTriangleLinear(*this, d, hit, tri);
  const TCurveDataGraph& first = *List.GetCurve(0);
  const int32_t count = first.GetPointCount();
  Curve.Init(count, first.IsComplex() ? 1 : 0);
  Curve.SetContinuousPhase(first.IsContinuousPhase());
  T3Vector w{};
  if (found >= 0) TriangleWeights(hit, T3Triangle{{tri[0], tri[1], tri[2]}}, w);
  for (int32_t q = 0; q < count; ++q) {
    TComplex v{};
    if (found >= 0) {
      TComplex c[3];
      GetTriangleValuesAtIndex(found, q, c);
      v = {w.X * c[0].Re + w.Y * c[1].Re + w.Z * c[2].Re, w.X * c[0].Im + w.Y * c[1].Im + w.Z * c[2].Im};
    }
    Curve.AddComplexPoint(v, first.GetX(q));
  }
}

void TBallonData::IntegrateSquare(bool AsPower, double& Sum, double& Area, double X) const {
  Sum = 0.0;
  Area = 0.0;
  const int32_t n = GetQuadratureCount();
  const int32_t m = static_cast<int32_t>(Triangles.size());
  for (int32_t k = 0; k < m; ++k) {
    double mag[3];
    GetTriangleMagnitudesAt(k, X, mag);
    T3Vector p[3];
    GetTriangleVertices(k, p);
    T3Vector a, b, c;
    Vec3Sub(p[0], p[1], a);
    Vec3Sub(p[2], p[1], b);
    Vec3Cross(a, b, c);
    // Half the length of the cross product of two edges is the triangle's area; the quadrature
    // weights sum to 1 and are scaled by it.
    const double A = 0.5 * Vec3Length(c);
    double s = 0.0;
    for (int32_t q = 0; q < n; ++q) {
      double xi, eta;
      GetQuadratureCoords(q, xi, eta);
      const double v = xi * mag[0] + eta * mag[1] + (1.0 - xi - eta) * mag[2];
      s += GetQuadratureWeight(q) * v * v;
    }
    Sum += s * A;
    Area += A;
    // Escape is polled once per 100 triangles to keep the loop fast. An abort leaves partial
    // totals in Sum and Area, with the final factor not yet applied.
    if (k % 100 == 0 && platform::UIServices().IsEscapePressed()) RaiseProcessAborted();
  }
  Sum = AsPower ? Sum / (2.0 * AirImpedance()) : Sum * 0.5;
}

// ---------------------------------------------------------------- display values

bool TBallonData::IsPowerLevel() const {
  TGlobalLockGuard lock;
  return IsDBLevelType10Log(Scaling.LevelType);
}

// Brings the stored value into one form for the scaling: real data loses its imaginary part, and
// continuous phase data changes from magnitude and degrees to real and imaginary part.
TComplex TBallonData::GetRawValue(int32_t Index) const {
  TGlobalLockGuard lock;
  TComplex v = Points[Index]->Value;
  if (!ComplexData) v.Im = 0.0;
  else if (ContinuousPhaseData) v = PolarDegToComplex(v);
  return v;
}

// The offset is added for real data only. The phase is inverted before the correction turns it,
// and the order matters: a phase of 30 degrees with a correction of 10 gives -30 + 10 = -20,
// whereas the other order would give -40.
TComplex TBallonData::ApplyScaling(const TComplex& V) const {
  const TCurveScalingRec s = AsCurveScaling(Scaling);
  const double f = ApplyAmplification(Scaling.Amplification, s, Scaling.ValueFactor);
  TComplex r{V.Re * f, V.Im * f};
  if (!ComplexData && Scaling.Amplification.Offset != 0.0) r.Re += Scaling.Amplification.Offset;
  if (Scaling.PhaseCorrection.InvertPhase) r.Im = -r.Im;
  if (Scaling.PhaseCorrection.Active)
    r = ComplexMul(r, ComplexExpJ(CalcPhaseCorrection(Scaling.PhaseCorrection, Abscissa)));
  return r;
}

TComplex TBallonData::GetScaledValue(int32_t Index) const {
  TGlobalLockGuard lock;
  return ApplyScaling(GetRawValue(Index));
}

TComplex TBallonData::GetDisplayValue(int32_t DisplayType, int32_t Index) const {
  TGlobalLockGuard lock;
  TComplex r;
  const TDataKindRec dk{Scaling.Domain, Scaling.LevelType, Scaling.LevelRef};
  ValueToQuantity(ComplexData, IsPowerLevel(), DisplayType, DataKindLevelOffset(dk), GetScaledValue(Index), r);
  return r;
}

// Range is left untouched when there are no points. If no point at all has curves, as after
// loading without relinking, every point counts with its stored value. Otherwise points without
// curves are passed over, including those filled from donors.
bool TBallonData::GetDisplayRange(int32_t DisplayType, TRange& Range) const {
  TGlobalLockGuard lock;
  if (Points.Empty()) return false;
  // Points without curves (auxiliary directions) show 0, which says nothing about the data.
  bool anyCurves = false;
  for (const TBallonDataPoint* p : Points) anyCurves = anyCurves || !p->Curves.empty();
  const bool both = ComplexData && DisplayType == bt_Complex;
  bool first = true;
  for (int32_t i = 0; i < Points.Count(); ++i) {
    if (anyCurves && Points[i]->Curves.empty()) continue;
    const TComplex v = GetDisplayValue(DisplayType, i);
    if (first) {
      // For the complex display one axis carries both parts, so real and imaginary part widen the
      // same range; in the other cases only the first component counts.
      Range = both ? TRange{std::min(v.Re, v.Im), std::max(v.Re, v.Im)} : TRange{v.Re, v.Re};
      first = false;
      continue;
    }
    for (double x : {v.Re, v.Im}) {
      if (x < Range.Min) Range.Min = x;
      if (x > Range.Max) Range.Max = x;
      if (!both) break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- quadrature

namespace {

struct TQuadPoint {
  double Xi, Eta, Weight;
};

// A static inside the function exists from the first call on, so quadratureInit can fill the table
// during start-up whatever the order of initialisation. The table is shared by all balloons.
std::vector<TQuadPoint>& QuadratureTable() {
  static std::vector<TQuadPoint> table;
  return table;
}

// Needs A + 2B = 1, as only two coordinates are stored and readers get the third as 1 - Xi - Eta.
void AddOrbit3(std::vector<TQuadPoint>& T, double A, double B, double W) {
  // Barycentric (A, B, B) and its permutations.
  T.push_back({A, B, W});
  T.push_back({B, A, W});
  T.push_back({B, B, W});
}

// The six orders of three different coordinates with A + B + C = 1, again with the third one left
// implicit.
void AddOrbit6(std::vector<TQuadPoint>& T, double A, double B, double C, double W) {
  T.push_back({A, B, W});
  T.push_back({B, A, W});
  T.push_back({A, C, W});
  T.push_back({C, A, W});
  T.push_back({B, C, W});
  T.push_back({C, B, W});
}

// Nodes and weights on -1..1, found for one half and mirrored to the other. For M = 3 the nodes
// are -0.7746, 0 and 0.7746 with weights 0.5556, 0.8889 and 0.5556; the middle node is its own
// mirror image and is written twice.
void GaussLegendre(int32_t M, std::vector<double>& X, std::vector<double>& W) {
  X.assign(static_cast<size_t>(M), 0.0);
  W.assign(static_cast<size_t>(M), 0.0);
  for (int32_t i = 1; i <= (M + 1) / 2; ++i) {
    // Newton steps on P_M; the derivative for the weight is taken at the final node.
    auto legendre = [M](double x, double& deriv) {
      // Builds the Legendre polynomial by its three-term recurrence; after the loop p1 is P_M and
      // p2 is P_(M-1), which together give the derivative. The division needs x away from -1 and
      // 1, which holds near the nodes.
      double p1 = 1.0, p2 = 0.0;
      for (int32_t j = 1; j <= M; ++j) {
        const double p3 = p2;
        p2 = p1;
        p1 = ((2.0 * j - 1.0) * x * p2 - (j - 1.0) * p3) / j;
      }
      deriv = M * (x * p1 - p2) / (x * x - 1.0);
      return p1;
    };
    // This cosine is a close first guess for the i-th root, counted from the largest, so Newton's
    // steps converge to that root and not to a neighbour.
    double z = std::cos(kPi * (i - 0.25) / (M + 0.5)), dp = 1.0;
    for (int iter = 0; iter < 100; ++iter) {
      const double step = legendre(z, dp) / dp;
      z -= step;
      if (std::fabs(step) <= 3e-11) break;
    }
    legendre(z, dp);
    X[static_cast<size_t>(i - 1)] = -z;
    X[static_cast<size_t>(M - i)] = z;
    W[static_cast<size_t>(i - 1)] = W[static_cast<size_t>(M - i)] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
}

// Sets up the 3 by 3 rule at start-up. With an empty table IntegrateSquare would run through no
// quadrature points and return a Sum of 0.
struct TQuadratureInit {
  TQuadratureInit() { SetTriangleQuadrature(9); }
} quadratureInit;

}  // namespace

// N = -16 and N = -7 choose symmetric rules with 16 and 7 points. Other numbers give a product
// rule with m * m points, m being the rounded root of the absolute value: both 9 and 10 give 9
// points, 0 gives 1. The table is replaced for the whole program, so change it only while no
// integration is running.
void SetTriangleQuadrature(int32_t N) {
  std::vector<TQuadPoint> t;
  if (N == -16) {
    t.push_back({1.0 / 3.0, 1.0 / 3.0, 0.144315607677787});
    AddOrbit3(t, 0.081414823414554, 0.459292588292723, 0.095091634267285);
    AddOrbit3(t, 0.658861384496480, 0.170569307751760, 0.103217370534718);
    AddOrbit3(t, 0.898905543365938, 0.050547228317031, 0.032458497623198);
    AddOrbit6(t, 0.008394777409958, 0.263112829634638, 0.728492392955404, 0.027230314174435);
  } else if (N == -7) {
    t.push_back({1.0 / 3.0, 1.0 / 3.0, 0.225});
    AddOrbit3(t, 0.059715871789770, 0.470142064105115, 0.132394152788506);
    AddOrbit3(t, 0.797426985353087, 0.101286507323456, 0.125939180544827);
  } else {
    const int32_t total = std::max(1, std::abs(N));
    const int32_t m = std::max(1, static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(total)))));
    std::vector<double> x, w;
    GaussLegendre(m, x, w);
    // Folds the square onto the triangle: Xi = (x + 1) / 2, and Eta runs from 0 to 1 - Xi. The
    // factor (1 - x) / 4 accounts for the shrinking width and makes the weights sum to 1. With one
    // node (x = 0, w = 2) the point is Xi = 0.5, Eta = 0.25 with weight 0.25 * 2 * 2 = 1.
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t j = 0; j < x.size(); ++j)
        t.push_back({(x[i] + 1.0) / 2.0, (1.0 - x[i]) / 4.0 * (x[j] + 1.0), (1.0 - x[i]) / 4.0 * w[i] * w[j]});
  }
  QuadratureTable() = std::move(t);
}

int32_t GetQuadratureCount() { return static_cast<int32_t>(QuadratureTable().size()); }

// An index outside the table throws, here and in GetQuadratureCoords, through the checked access.
double GetQuadratureWeight(int32_t K) { return QuadratureTable().at(static_cast<size_t>(K)).Weight; }

void GetQuadratureCoords(int32_t K, double& Xi, double& Eta) {
  const TQuadPoint& q = QuadratureTable().at(static_cast<size_t>(K));
  Xi = q.Xi;
  Eta = q.Eta;
}

// Xi belongs to the first corner, Eta to the second and the rest to the third, the same assignment
// as for the magnitudes in IntegrateSquare. The result lies on the flat triangle and is not pushed
// out to the sphere.
T3Vector GetQuadraturePoint(int32_t K, const T3Vector (&Triangle)[3]) {
  double xi, eta;
  GetQuadratureCoords(K, xi, eta);
  const double r = 1.0 - xi - eta;
  return {xi * Triangle[0].X + eta * Triangle[1].X + r * Triangle[2].X,
          xi * Triangle[0].Y + eta * Triangle[1].Y + r * Triangle[2].Y,
          xi * Triangle[0].Z + eta * Triangle[1].Z + r * Triangle[2].Z};
}

}  // namespace kelo
