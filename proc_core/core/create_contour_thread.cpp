/*
 * Fills a contour or a balloon with curves computed from a formula. Both threads follow the same
 * path: PrepareOperation checks the description, compiles the formula and gets empty curves from
 * the target, Compute evaluates one curve per y value or mesh direction in the worker, and
 * ApplyOperation finishes the list and notifies the target. FList links the three steps: it is set
 * once the new curves exist and cleared on applying, so a null value makes the later steps do
 * nothing. Discarding after an error goes through ApplyOperation too, which keeps the curves
 * already computed.
 */
#include "proc_core/core/create_contour_thread.h"

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/formula/parser.h"
#include "graph_balloon/core/balloon_mesher.h"

namespace kelo {

const char* const SCreatedByFormula = "Created by formula";
// Compute looks the variables up by these spellings, so a name changed here must change there as
// well.
const char* const BallonVariableNames = "Absc, x, r, theta, phi";

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Computed once per run, since all curves share the same abscissa values.
std::vector<double> samples(int32_t Count, int32_t Scale, const TRange& Range) {
  std::vector<double> v(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) v[static_cast<size_t>(i)] = TThreadCreateBase::SampleValue(i, Count, Scale, Range);
  return v;
}

// The history line that replaces the whole history (leading code 0).
std::string replacingHistory() { return std::string(1, '\0') + SCreatedByFormula; }

// The saved scaling with the descriptor's data kind in its place.
void applyScaling(TCurveDataListBase& List, TCurveScalingRec Scaling, const TDataKindRec& Kind) {
  if (List.GetCount() == 0) return;
  // Scaling is a by-value copy, so the caller's saved record stays unchanged.
  Scaling.Domain = Kind.Domain;
  Scaling.LevelType = Kind.DBLevelType;
  Scaling.LevelRef = Kind.Reference;
  List.SetScaling(Scaling);
}

}  // namespace

// Existing data wins: its parameters are carried over and AngularY is ignored. AngularY picks the
// y parameter index only for a list without data.
TCurveExtParamRec BuildParamRecord(const TCurveDataListGraph& List, bool HasData, bool AngularY) {
  TCurveExtParamRec rec;
  if (HasData) {
    List.GetParams(rec);
    return rec;
  }
  InitCurveParamRec(rec);
  rec.YParamIndex = AngularY ? 2 : 4;
  return rec;
}

// ====================================================================== contour

TThreadCreateContour::TThreadCreateContour(IProcThreadHost* Owner, std::unique_ptr<IContourCreateTarget> Target)
    : TThreadCreateBase(Owner), FTarget(std::move(Target)) {}

TThreadCreateContour::~TThreadCreateContour() {
  // Compute reads the members: stop the worker before they go.
  Terminate();
  // The wait is needed as well as the request, because Terminate only asks and a running row may
  // still be using the parser.
  WaitFor();
}

// The checks and the formula compilation come before NewGrid, so a throw from them leaves FList
// null and DiscardResults does not touch the contour.
void TThreadCreateContour::PrepareOperation(int32_t) {
  if (Detached() || !FTarget) return;
  FDesc = TWekCreateContourObject(&FTarget->CreationRecord());
  const TWekCreateContourObject& d = FDesc;
  FXScale = d.XAxisType;
  FYScale = d.YAxisType;
  CheckRangeForScale(d.XRange, FXScale, SXRangeNotForAxisType);
  CheckRangeForScale(d.YRange, FYScale, SYRangeNotForAxisType);
  // A point count below 1 is reported with the range message of its axis; x is named when both are
  // wrong.
  if (d.NumPoints < 1 || d.NumPointsY < 1) throw Exception(d.NumPoints < 1 ? SXRangeNotForAxisType : SYRangeNotForAxisType);
  // Widened before multiplying: 100000 by 100000 points is 10^10, which does not fit in int32_t.
  CheckMemoryForPoints(int64_t{d.NumPoints} * int64_t{d.NumPointsY});
  // A formula that does not compile leaves the contour as it was.
  FParser = ParseFormulaWith("x, y", d.Formula);
  TCurveDataListGraph& old = FTarget->ContourData();
  // The old scaling and parameters are read before NewGrid is asked for the replacement list.
  FHadData = old.HasValidCurve(false);
  if (FHadData) old.GetScaling(FScaling);
  const TCurveExtParamRec params = BuildParamRecord(old, FHadData, d.AngularY);
  TCurveDataListGraph& list = FTarget->NewGrid(d.NumPoints, d.NumPointsY, !d.ForceReal, d.DataKind);
  FList = &list;
  TGlobalLockGuard lock;
  for (int32_t j = 0; j < list.GetCount(); ++j) {
    TCurveDataGraph* c = list.GetCurve(j);
    // Rows start with no points, so those an aborted run never reaches stay empty.
    c->Count = 0;
    c->ExtParams = params;
    c->SetParamValue(SampleValue(j, d.NumPointsY, FYScale, d.YRange));
    c->StoreParamValue();
  }
  if (FHadData) applyScaling(list, FScaling, d.DataKind);
  list.AddHistory(replacingHistory());
  list.OriginInfo = FormulaInfoText(d.Formula);
}

void TThreadCreateContour::Compute() {
  if (!FList || !FParser) return;
  const TWekCreateContourObject& d = FDesc;
  // Guards against a list with fewer curves than requested. SampleValue still gets NumPointsY, as
  // in PrepareOperation, so each y matches the parameter value stored with its curve.
  const int32_t ny = std::min(d.NumPointsY, FList->GetCount());
  SetStepsTotal(ny);
  TConstTerm& x = Variable(*FParser, "x");
  TConstTerm& y = Variable(*FParser, "y");
  const std::vector<double> xs = samples(d.NumPoints, FXScale, d.XRange);
  std::vector<TComplex> row;
  for (int32_t j = 0; j < ny; ++j) {
    // y is constant along a row, so it is set once before the row is filled.
    y.Value = {SampleValue(j, d.NumPointsY, FYScale, d.YRange), 0.0};
    FillRow(*FParser, x, nullptr, xs, row, *FList->GetCurve(j));
  }
}

void TThreadCreateContour::ApplyOperation(int32_t) {
  // The worker waits while this runs, so Compute no longer uses the parser.
  FParser.reset();
  if (!FList) return;
  FList->CheckCurves();
  FList = nullptr;
  // FList is already null here, so if ContourCreated throws, the DiscardResults that follows does
  // not notify the target a second time.
  if (!Detached() && FTarget) FTarget->ContourCreated();
}

void TThreadCreateContour::DiscardResults(int32_t Op) {
  // The rows made before the error stay; the rest of the contour is empty.
  ApplyOperation(Op);
}

// ====================================================================== balloon

TThreadCreateBallon::TThreadCreateBallon(IProcThreadHost* Owner, std::unique_ptr<IBallonCreateTarget> Target)
    : TThreadCreateBase(Owner), FTarget(std::move(Target)) {}

// The base destructor also stops the thread, but it runs after this class's members are destroyed,
// too late for a Compute still using them.
TThreadCreateBallon::~TThreadCreateBallon() {
  Terminate();
  WaitFor();
}

void TThreadCreateBallon::PrepareOperation(int32_t) {
  if (Detached() || !FTarget) return;
  FDesc = TWekCreateBallonObject(&FTarget->CreationRecord());
  const TWekCreateBallonObject& d = FDesc;
  FXScale = d.XAxisType;
  CheckRangeForScale(d.XRange, FXScale, SXRangeNotForAxisType);
  if (d.NumPoints < 1) throw Exception(SXRangeNotForAxisType);
  FParser = ParseFormulaWith(BallonVariableNames, d.Formula);
  TBallonMesher mesher;
  // The mesh decides the number of curves: one for each generated point.
  mesher.Generate(d.MeshKind, 0, d.MeshAngle, d.MeshFactor);
  const int32_t count = static_cast<int32_t>(mesher.Points.size());
  CheckMemoryForPoints(int64_t{count} * int64_t{d.NumPoints});
  TCurveDataListBase& old = FTarget->BallonData();
  FHadData = old.HasValidCurve(false);
  if (FHadData) old.GetScaling(FScaling);
  TCurveDataListBase& list = FTarget->NewCurves(d.NumPoints, count, !d.ForceReal, d.DataKind);
  FList = &list;
  // Gets one entry per curve set up below, so its size never exceeds the mesh or the list, and
  // Compute can use it as its loop bound.
  FDirections.clear();
  TGlobalLockGuard lock;
  for (int32_t k = 0; k < count && k < list.GetCount(); ++k) {
    const TMeshPoint& p = mesher.Points[static_cast<size_t>(k)];
    TCurveDataGraph* c = list.GetCurve(k);
    c->Count = 0;
    c->ExtParams.CoordSystem = cs_Cartesian;
    c->ExtParams.ParamValues[0] = p.Position.X;
    c->ExtParams.ParamValues[1] = p.Position.Y;
    c->ExtParams.ParamValues[2] = p.Position.Z;
    // The radius is kept and both angles are converted from radians, so the formula sees degrees:
    // pi/2 arrives as 90.
    FDirections.push_back({p.Spherical.X, p.Spherical.Y * kDegrees, p.Spherical.Z * kDegrees});
  }
}

void TThreadCreateBallon::Compute() {
  if (!FList || !FParser) return;
  const TWekCreateBallonObject& d = FDesc;
  const int32_t count = static_cast<int32_t>(FDirections.size());
  SetStepsTotal(count);
  TConstTerm& absc = Variable(*FParser, "Absc");
  TConstTerm& x = Variable(*FParser, "x");
  TConstTerm& r = Variable(*FParser, "r");
  TConstTerm& theta = Variable(*FParser, "theta");
  TConstTerm& phi = Variable(*FParser, "phi");
  const std::vector<double> xs = samples(d.NumPoints, FXScale, d.XRange);
  std::vector<TComplex> row;
  for (int32_t k = 0; k < count; ++k) {
    const TDirection& dir = FDirections[static_cast<size_t>(k)];
    // The direction is fixed for a whole curve, so these three are set once and only the abscissa
    // varies within the row.
    r.Value = {dir.R, 0.0};
    theta.Value = {dir.Theta, 0.0};
    phi.Value = {dir.Phi, 0.0};
    FillRow(*FParser, absc, &x, xs, row, *FList->GetCurve(k));
  }
}

void TThreadCreateBallon::ApplyOperation(int32_t) {
  FParser.reset();
  if (!FList) return;
  TCurveDataListBase& list = *FList;
  // Cleared before the calls that may throw, so a failure in them is not repeated when
  // DiscardResults comes back here.
  FList = nullptr;
  list.CheckCurves();
  // History, origin and scaling are written here, after the computation, whereas the contour gets
  // them while it is being prepared.
  list.AddHistory(replacingHistory());
  list.OriginInfo = FormulaInfoText(FDesc.Formula);
  if (FHadData) applyScaling(list, FScaling, FDesc.DataKind);
  if (!Detached() && FTarget) FTarget->BallonCreated();
}

// Curves filled before the error are kept and the target is still notified. If preparation failed
// before NewCurves returned, FList is null and the balloon stays untouched.
void TThreadCreateBallon::DiscardResults(int32_t Op) { ApplyOperation(Op); }

}  // namespace kelo
