/*
 * Runs the threads that fill contours and balloons from a formula and checks the curves they leave
 * behind. A descriptor is stored into the creation record of a state object, the thread reads it
 * through its target, asks the target for new curves and fills them. The state belongs to the test
 * and outlives the thread, while the thread owns the target that refers to it. The cases differ in
 * how far a run gets: refused before the old data are touched, stopped halfway, or completed.
 * Created counts how often the target was told of new data.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/create_contour_thread.h"
#include "proc_core/core/create_curve_thread.h"
#include "proc_core/core/tests/fake_host.h"
#include "foundation/core/errors.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/core/balloon_mesher.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

using testing::TFakeHost;

// A contour graph as the creation sees it; the test keeps it, the thread holds
// a forwarding target.
struct TContourState {
  TCurveUserParamRec Rec;
  TCurveDataListGraph List{nullptr};
  int32_t Created = 0;
};

class TContourTarget : public IContourCreateTarget {
 public:
  explicit TContourTarget(TContourState& S) : S_(S) {}
  const TCurveUserParamRec& CreationRecord() const override { return S_.Rec; }
  void SetCreationRecord(const TCurveUserParamRec& Rec) override { S_.Rec = Rec; }
  TCurveDataListGraph& ContourData() override { return S_.List; }
  // Clears the old curves before making the new ones in the same list. Once a run has come this
  // far the former contour is gone, so whatever can refuse a run has to be checked before this
  // call.
  TCurveDataListGraph& NewGrid(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    S_.List.Clear();
    S_.List.CreateCurves(Points, Curves, Kind, Complex, 0, 0);
    return S_.List;
  }
  void ContourCreated() override { ++S_.Created; }

 private:
  TContourState& S_;
};

struct TBallonState {
  TCurveUserParamRec Rec;
  TCurveDataListBallon List;
  int32_t Created = 0;
};

class TBallonTarget : public IBallonCreateTarget {
 public:
  explicit TBallonTarget(TBallonState& S) : S_(S) {}
  const TCurveUserParamRec& CreationRecord() const override { return S_.Rec; }
  void SetCreationRecord(const TCurveUserParamRec& Rec) override { S_.Rec = Rec; }
  TCurveDataListBase& BallonData() override { return S_.List; }
  // Replaces the curves in place, as the contour target does, so the returned reference is the
  // list the test looks at.
  TCurveDataListBase& NewCurves(int32_t Points, int32_t Curves, bool Complex, const TDataKindRec& Kind) override {
    S_.List.Clear();
    S_.List.CreateCurves(Points, Curves, Kind, Complex, 0, 0);
    return S_.List;
  }
  void BallonCreated() override { ++S_.Created; }

 private:
  TBallonState& S_;
};

// Asks for abort from the AbortFrom-th check on (-1: never); counts the checks.
template <class TBase>
class TStoppable : public TBase {
 public:
  using TBase::TBase;
  int32_t AbortFrom = -1;
  int32_t Checks = 0;

 protected:
  // With AbortFrom at -1 the && ends before Checks++, so checks are counted only in tests that ask
  // for a stop. With AbortFrom at 2 the first two checks compare 0 and 1 with 2 and pass, and the
  // third stops the run.
  bool AbortRequested() override { return AbortFrom >= 0 && Checks++ >= AbortFrom; }
};

// Progress is queued, not handed over synchronously, so the last values reach the host only
// through the final processing of pending calls. Checks of host.Progresses rely on it.
void run(TMyThread& T) {
  T.Start();
  T.WaitFor();
  platform::ProcessPendingCalls();
}

// Axis types, data kind and the angular flag stay at their defaults; tests that need others set
// them before storing the descriptor.
TWekCreateContourObject contourDesc(const std::string& Formula, TRange X, int32_t Nx, TRange Y, int32_t Ny) {
  TWekCreateContourObject d;
  d.Formula = Formula;
  d.XRange = X;
  d.NumPoints = Nx;
  d.YRange = Y;
  d.NumPointsY = Ny;
  return d;
}

double valueAt(const TCurveDataGraph& C, int32_t I) {
  TComplex v;
  C.GetPoint(I, v);
  return v.Re;
}

// Goes up to Count, the points the curve counts as filled, so a curve that was made but not filled
// gives an empty list.
std::vector<double> rowValues(const TCurveDataGraph& C) {
  std::vector<double> v;
  for (int32_t i = 0; i < C.Count; ++i) v.push_back(valueAt(C, i));
  return v;
}

TEST(CreateContourThreadTest, MakesTheGridOfAKnownFormula) {
  for (const bool angular : {false, true}) {
    TFakeHost host;
    TContourState s;
    TWekCreateContourObject d = contourDesc("|grid\r\n  x*10 + y", {0.0, 2.0}, 3, {1.0, 4.0}, 4);
    d.AngularY = angular;
    // The formula has a first line of comment. The whole text, comment included, has to come back
    // in OriginInfo below.
    d.DataKind = {dom_Frequency, 0, 1.0};
    d.StoreToRecord(s.Rec);
    TThreadCreateContour t(&host, std::make_unique<TContourTarget>(s));
    run(t);
    ASSERT_EQ(s.List.GetCount(), 4);
    for (int32_t j = 0; j < 4; ++j) {
      const TCurveDataGraph& c = *s.List.GetCurve(j);
      // Four curves over 1 .. 4 are one apart, so curve j stands at 1 + j. With x at 0, 1 and 2
      // its row is y, 10 + y, 20 + y; curve 2, for example, holds 3, 13, 23.
      const double y = 1.0 + j;
      EXPECT_EQ(c.GetParamValue(), y);
      // The y value goes to parameter 2 for an angular axis and to parameter 4 otherwise.
      // YParamIndex names the one in use, and GetParamValue has to agree with it.
      EXPECT_EQ(c.ExtParams.YParamIndex, angular ? 2 : 4);
      EXPECT_EQ(c.ExtParams.ParamValues[static_cast<size_t>(c.ExtParams.YParamIndex)], y);
      EXPECT_EQ(c.GetDomainType(), dom_Frequency);
      ASSERT_EQ(c.Count, 3);
      EXPECT_EQ(rowValues(c), (std::vector<double>{y, 10.0 + y, 20.0 + y}));
      EXPECT_EQ(c.GetX(2), 2.0);
    }
    EXPECT_EQ(s.List.History, "Created by formula");
    EXPECT_EQ(s.List.OriginInfo, FormulaInfoText(d.Formula));
    EXPECT_EQ(s.Created, 1);
    // A completed run leaves the status pane empty and the progress bar at 0, which tells it from
    // a refused or aborted one.
    EXPECT_EQ(host.Statuses.back(), "");
    EXPECT_EQ(host.Progresses.back(), 0);
  }
}

TEST(CreateContourThreadTest, RefusedRunsLeaveTheContourAsItWas) {
  struct Case {
    TRange X;
    int32_t XType;
    TRange Y;
    int32_t YType;
    const char* Formula;
    std::string Message;
  };
  // A logarithmic axis refuses a range that touches or crosses zero, for x as for y, and a linear
  // axis refuses one without width. The last two formulas fail in parsing, one by an open bracket
  // and one by an unknown variable.
  const Case cases[] = {
      {{0.0, 10.0}, st_LogPos, {0.0, 1.0}, st_Linear, "x+y", SXRangeNotForAxisType},
      {{1.0, 1.0}, st_Linear, {0.0, 1.0}, st_Linear, "x+y", SXRangeNotForAxisType},
      {{1.0, 10.0}, st_Linear, {0.0, 1.0}, st_LogPos, "x+y", SYRangeNotForAxisType},
      {{1.0, 10.0}, st_Linear, {-1.0, 1.0}, st_LogPos, "x+y", SYRangeNotForAxisType},
      {{1.0, 10.0}, st_Linear, {0.0, 1.0}, st_Linear, "x+(y", ""},  // the parser's message
      {{1.0, 10.0}, st_Linear, {0.0, 1.0}, st_Linear, "x+q", ""},
  };
  for (const Case& c : cases) {
    TFakeHost host;
    TContourState s;
    // Two curves with the value 7 stand for an earlier contour. Five by five points are asked for,
    // so both the count and the value would change if a refused run got as far as making its grid.
    s.List.CreateCurves(2, 2, {}, false, 0, 0);
    for (int32_t j = 0; j < 2; ++j) s.List.GetCurve(j)->SetPoint(0, 1.0, 7.0, 0.0);
    TWekCreateContourObject d = contourDesc(c.Formula, c.X, 5, c.Y, 5);
    d.XAxisType = c.XType;
    d.YAxisType = c.YType;
    d.StoreToRecord(s.Rec);
    TThreadCreateContour t(&host, std::make_unique<TContourTarget>(s));
    run(t);
    ASSERT_FALSE(host.Statuses.empty());
    // An empty Message means that the exact text is left to the parser; the status must still not
    // be empty.
    if (!c.Message.empty()) {
      EXPECT_EQ(host.Statuses.back(), c.Message) << c.Formula;
    }
    EXPECT_NE(host.Statuses.back(), "") << c.Formula;
    EXPECT_EQ(s.List.GetCount(), 2) << c.Formula;
    EXPECT_EQ(valueAt(*s.List.GetCurve(0), 0), 7.0) << c.Formula;
    // No new data were announced, as the old ones are still there.
    EXPECT_EQ(s.Created, 0) << c.Formula;
  }
}

// The range lies wholly below zero, so it is taken as logarithmic with negative sign although the
// descriptor names the positive scale. Three points from -100 to -1 then have -10 in the middle,
// where a linear axis would have -50.5.
TEST(CreateContourThreadTest, NegativeLogRangeSwitchesToTheNegativeScale) {
  TFakeHost host;
  TContourState s;
  TWekCreateContourObject d = contourDesc("x", {-100.0, -1.0}, 3, {0.0, 1.0}, 2);
  d.XAxisType = st_LogPos;
  d.StoreToRecord(s.Rec);
  TThreadCreateContour t(&host, std::make_unique<TContourTarget>(s));
  run(t);
  ASSERT_EQ(s.List.GetCount(), 2);
  const TCurveDataGraph& c = *s.List.GetCurve(0);
  ASSERT_EQ(c.Count, 3);
  EXPECT_NEAR(c.GetX(0), -100.0, 1e-9);
  EXPECT_NEAR(c.GetX(1), -10.0, 1e-9);
  EXPECT_NEAR(c.GetX(2), -1.0, 1e-9);
}

// Rows of 1000 points: a check per row only would finish the first row.
TEST(CreateContourThreadTest, AbortWithinARowLeavesEmptyCurvesAndRefreshes) {
  TFakeHost host;
  TContourState s;
  contourDesc("x*y", {0.0, 1.0}, 1000, {0.0, 1.0}, 6).StoreToRecord(s.Rec);
  TStoppable<TThreadCreateContour> t(&host, std::make_unique<TContourTarget>(s));
  t.AbortFrom = 0;
  run(t);
  // The first check, at the 50th evaluation, ends the run, and no further one follows.
  EXPECT_EQ(t.Checks, 1);
  EXPECT_EQ(host.Statuses.back(), "The process has been aborted");
  ASSERT_EQ(s.List.GetCount(), 6);
  // A row reaches its curve only when it is complete, so the points calculated before the stop are
  // dropped, and all six curves exist without points.
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(s.List.GetCurve(j)->Count, 0);
  // The old grid has been replaced by then, so the target must be told even though the run was
  // aborted.
  EXPECT_EQ(s.Created, 1);
}

TEST(CreateContourThreadTest, AbortAfterSomeRowsKeepsThem) {
  TFakeHost host;
  TContourState s;
  contourDesc("x*y", {0.0, 1.0}, 10, {0.0, 1.0}, 6).StoreToRecord(s.Rec);
  TStoppable<TThreadCreateContour> t(&host, std::make_unique<TContourTarget>(s));
  // Rows of 10: the checks are the row ends (after the row is stored) and
  // every 50th evaluation; the third check stops.
  t.AbortFrom = 2;
  run(t);
  EXPECT_EQ(host.Statuses.back(), "The process has been aborted");
  int32_t full = 0;
  for (int32_t j = 0; j < 6; ++j) full += s.List.GetCurve(j)->Count == 10;
  EXPECT_EQ(full, 3);
  EXPECT_EQ(s.Created, 1);
}

TEST(CreateContourThreadTest, DataOfTheTargetKeepItsParametersAndScaling) {
  TFakeHost host;
  TContourState s;
  // These curves have another domain and another number than the new grid, so what is found
  // afterwards was carried over on purpose and not left in place.
  s.List.CreateCurves(2, 2, {dom_Time, 0, 1.0}, false, 0, 0);
  for (int32_t j = 0; j < 2; ++j) {
    TCurveDataGraph* c = s.List.GetCurve(j);
    c->SetPoint(0, 0.0, 1.0, 0.0);
    c->SetPoint(1, 1.0, 1.0, 0.0);
    // The count is set here by hand, next to the two points written above.
    c->Count = 2;
    c->ExtParams.YParamIndex = 3;
    c->ExtParams.CoordSystem = cs_Cartesian;
  }
  s.List.CheckCurves();
  TCurveScalingRec sc;
  s.List.GetScaling(sc);
  // Read, changed and written back, so that only this factor differs from the list's own scaling.
  sc.ValueFactor = 2.5;
  s.List.SetScaling(sc);
  TWekCreateContourObject d = contourDesc("x", {0.0, 1.0}, 2, {0.0, 1.0}, 3);
  d.AngularY = true;
  d.DataKind = {dom_Frequency, 0, 1.0};
  d.StoreToRecord(s.Rec);
  TThreadCreateContour t(&host, std::make_unique<TContourTarget>(s));
  run(t);
  ASSERT_EQ(s.List.GetCount(), 3);
  const TCurveDataGraph& c = *s.List.GetCurve(1);
  // The angular descriptor alone would give parameter 2, as in the grid test; the 3 of the
  // existing curves wins.
  EXPECT_EQ(c.ExtParams.YParamIndex, 3);
  EXPECT_EQ(c.ExtParams.CoordSystem, cs_Cartesian);
  TCurveScalingRec now;
  s.List.GetScaling(now);
  EXPECT_EQ(now.ValueFactor, 2.5);
  // Not all of the scaling is carried over: the factor stays, but the domain follows the new data
  // kind.
  EXPECT_EQ(now.Domain, dom_Frequency);
}

TEST(CreateCurveThreadTest, SampleValues) {
  // A single point has no step to divide the range by and takes the lower end.
  EXPECT_EQ(TThreadCreateBase::SampleValue(0, 1, st_Linear, {3.0, 9.0}), 3.0);
  EXPECT_EQ(TThreadCreateBase::SampleValue(2, 3, st_Linear, {3.0, 9.0}), 9.0);
  // On a logarithmic axis the middle of 1 .. 100 is 10, equal ratios instead of equal distances.
  EXPECT_NEAR(TThreadCreateBase::SampleValue(1, 3, st_LogPos, {1.0, 100.0}), 10.0, 1e-12);
}

TEST(CreateBallonThreadTest, FormulaSeesRadiusAndAnglesOfEachDirection) {
  TFakeHost host;
  TBallonState s;
  TWekCreateBallonObject d;
  // The factors keep the four variables apart in one number: theta in degrees times 1000 stays
  // below a million, phi stays below 1000, and the abscissa adds at most 0.01. A swapped or
  // missing variable therefore changes the value visibly.
  d.Formula = "r*1000000 + theta*1000 + phi + Absc/100";
  d.XRange = {0.0, 1.0};
  d.NumPoints = 2;
  d.MeshKind = bmg_RegularGrid;
  d.MeshAngle = 45.0;
  d.MeshFactor = 2.0;
  d.StoreToRecord(s.Rec);
  TThreadCreateBallon t(&host, std::make_unique<TBallonTarget>(s));
  run(t);
  TBallonMesher m;
  // The same mesh as the descriptor asks for, so point k belongs to curve k; the comparison
  // depends on the thread keeping the mesher's order.
  m.Generate(bmg_RegularGrid, 0, 45.0, 2.0);
  ASSERT_GT(m.Points.size(), 6u);
  ASSERT_EQ(s.List.GetCount(), static_cast<int32_t>(m.Points.size()));
  constexpr double deg = 180.0 / 3.14159265358979323846;
  for (int32_t k = 0; k < s.List.GetCount(); ++k) {
    const TCurveDataGraph& c = *s.List.GetCurve(k);
    const TMeshPoint& p = m.Points[static_cast<size_t>(k)];
    EXPECT_EQ(c.ExtParams.CoordSystem, cs_Cartesian);
    EXPECT_EQ(c.ExtParams.ParamValues[2], p.Position.Z);
    ASSERT_EQ(c.Count, 2);
    // The radius is the mesh factor 2, which gives the 2e6. The mesher holds its angles in
    // radians, the formula sees degrees.
    const double v = 2e6 + p.Spherical.Y * deg * 1000 + p.Spherical.Z * deg;
    EXPECT_NEAR(valueAt(c, 0), v, 1e-6);
    EXPECT_NEAR(valueAt(c, 1), v + 0.01, 1e-6);
  }
  EXPECT_EQ(s.List.History, "Created by formula");
  EXPECT_EQ(s.Created, 1);
  EXPECT_EQ(host.Statuses.back(), "");
}

TEST(CreateBallonThreadTest, UnknownMeshKindEmptiesTheListAtZeroPercent) {
  TFakeHost host;
  TBallonState s;
  // The list starts with curves, so that finding it empty afterwards shows the run cleared it.
  MakeTestBalloonList(bmt_RegularGrid, s.List, 1);
  ASSERT_GT(s.List.GetCount(), 0);
  TWekCreateBallonObject d;
  // Not an error to the thread: the run ends with an empty status and tells the target, unlike a
  // contour run refused for its range or formula.
  d.MeshKind = 7;
  d.StoreToRecord(s.Rec);
  TThreadCreateBallon t(&host, std::make_unique<TBallonTarget>(s));
  run(t);
  EXPECT_EQ(s.List.GetCount(), 0);
  EXPECT_EQ(host.Statuses.back(), "");
  for (int32_t p : host.Progresses) EXPECT_EQ(p, 0);
  EXPECT_EQ(s.Created, 1);
}

TEST(CreateBallonThreadTest, StopNoticedWithinFiftyEvaluations) {
  TFakeHost host;
  TBallonState s;
  TWekCreateBallonObject d;
  // With 5000 points a curve, a check at curve ends only would come far too late; the first check
  // has to fall inside the first curve.
  d.NumPoints = 5000;
  d.MeshAngle = 45.0;
  d.StoreToRecord(s.Rec);
  TStoppable<TThreadCreateBallon> t(&host, std::make_unique<TBallonTarget>(s));
  t.AbortFrom = 0;
  run(t);
  EXPECT_EQ(t.Checks, 1);
  EXPECT_EQ(host.Statuses.back(), "The process has been aborted");
  ASSERT_GT(s.List.GetCount(), 0);
  // As with contour rows, a curve that was begun but not completed keeps no points, while the
  // curves themselves have been made.
  EXPECT_EQ(s.List.GetCurve(0)->Count, 0);
}

}  // namespace
}  // namespace kelo
