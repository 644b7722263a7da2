/*
 * Checks the routines that fit a result graph's axes, legends and curve parameters to the
 * operation that produced it. In-memory fakes stand in for the curve and contour graphs: a routine
 * reads the source fake, writes the result fake and reports through an in/out request value, and
 * the test then compares the fake's fields. Table-driven tests build fresh fakes for each row,
 * while the longer sequences reuse one pair, so there each call starts from what the previous one
 * left. The copying of curve parameters is tested on real curve lists instead of fakes.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/utils.h"

using namespace kelo;

namespace {

// Graphs as plain records; every setter is logged so that tests see what was touched.
struct FakeAxes {
  // Deliberately not the default step: SetXScaleType replaces it with a default one, so a routine
  // that fails to put the step back is noticed.
  TAxisStepRec Step{0.5, 2.0, 1, 0};
  // -1 means SetXScaleType was never called; the tests for untouched axes rely on it.
  int32_t XScale = -1;
  // Differs from the source range set in the X axis test, so that a copied range can be told from
  // a kept one.
  TRange XRange{1, 2};
  std::map<int32_t, int32_t> Units;
  std::map<int32_t, std::string> Legends;
  std::map<int32_t, TGraphLegendFormatRec> Formats;
  std::vector<std::string> Log;
};

// Implements the axis calls that both graph interfaces share, so each concrete fake adds just its
// Z or Y part. Public inheritance from FakeAxes lets the tests read and preset the records
// directly.
template <class Base>
class FakeGraphBase : public Base, public FakeAxes {
 public:
  void GetXStep(TAxisStepRec& S) const override { S = Step; }
  void SetXStep(const TAxisStepRec& S) override { Step = S; }
  void SetXScaleType(int32_t T) override {
    XScale = T;
    Step = TAxisStepRec{};  // a new scale type loses the step: the routine must restore it
  }
  void GetXRange(TRange& R) const override { R = XRange; }
  void SetXRange(const TRange& R) override { XRange = R; }
  // An axis without a recorded unit reads as 0. Looking up with count and at adds no entry, which
  // the const method could not do anyway.
  int32_t GetAxisUnitType(int32_t A) const override { return Units.count(A) ? Units.at(A) : 0; }
  void SetAxisUnitType(int32_t A, int32_t U) override { Units[A] = U; }
  void SetAxisLegendText(int32_t A, const std::string& T) override { Legends[A] = T; }
  // An axis without a stored format yields a default record, so F is overwritten in either case.
  void GetLegendFormat(int32_t A, TGraphLegendFormatRec& F) const override {
    F = Formats.count(A) ? Formats.at(A) : TGraphLegendFormatRec{};
  }
  void SetLegendFormat(int32_t A, const TGraphLegendFormatRec& F) override { Formats[A] = F; }
};

class FakeCurves : public FakeGraphBase<IResultCurvesGraph> {
 public:
  // Index 0 is the left Z axis and index 1 the right one, here and in Resets.
  int32_t Z[2] = {bt_Real, bt_Real};
  // Counted rather than flagged, so a limit reset twice fails as well as one that is missing.
  int Resets[2] = {0, 0};
  std::map<int64_t, TCurveDataGraph*> ByStamp;
  int32_t GetZBodeType(int32_t S) const override { return Z[S]; }
  void SetZBodeType(int32_t S, int32_t T) override { Z[S] = T; }
  void ResetZRangeLimits(int32_t S) override { ++Resets[S]; }
  // A stamp that is not in the map gives nullptr, which the search over several stamps has to step
  // over.
  TCurveDataGraph* FindCurveByStamp(int64_t Stamp) const override {
    auto it = ByStamp.find(Stamp);
    return it == ByStamp.end() ? nullptr : it->second;
  }
};

class FakeContour : public FakeGraphBase<IResultContour> {
 public:
  TRange YRange{0, 1};
  // As with XScale, -1 shows that no Y axis type has been set.
  int32_t YType = -1;
  int32_t ZType = bt_Real;
  int LevelResets = 0;
  void GetYRange(TRange& R) const override { R = YRange; }
  void SetYRange(const TRange& R) override { YRange = R; }
  void SetYAxisType(int32_t T) override { YType = T; }
  int32_t GetZBodeType() const override { return ZType; }
  void SetZBodeType(int32_t T) override { ZType = T; }
  void ResetLevelRanges() override { ++LevelResets; }
};

// Rows with flag 4 expect a time axis and rows with flag 2 a frequency axis. The source range is
// taken just when the source already has the wanted unit: pk_EnergyTimeCurve with flags 4 copies
// 20..20000 from a time source and leaves request at 0, but from a frequency source it keeps the
// old range and sets request to 1.
TEST(ResultXAxis, DomainOfTheResultDecidesTheAxis) {
  const struct {
    int32_t Kind, Flags, SourceUnit;
    int32_t WantScale, WantUnit;
    const char* WantLegend;
    int32_t WantRequest;
    bool RangeTaken;
  } cases[] = {
      {pk_EnergyTimeCurve, 4, ut_Time, 0, ut_Time, "Time", 0, true},
      {pk_EnergyTimeCurve, 4, ut_Frequency, 0, ut_Time, "Time", 1, false},
      {pk_FourierGeneral, 4, ut_Frequency, 0, ut_Time, "Time", 1, false},
      {pk_GroupDelay, 2, ut_Time, 1, ut_Frequency, "Frequency", 1, false},
      {pk_FourierResponse, 2, ut_Frequency, 1, ut_Frequency, "Frequency", 0, true},
      {pk_FourierGeneral, 6, ut_Time, 0, ut_SCI, "", 1, false},  // both domains: a plain axis
      {pk_FourierGeneral, 1, ut_Time, 0, ut_SCI, "", 1, false},
  };
  for (const auto& c : cases) {
    FakeCurves source, result;
    source.Units[ra_X] = c.SourceUnit;
    source.XRange = {20, 20000};
    // Copied before the call, because the fake drops its step as soon as the scale type is set.
    const TAxisStepRec step = result.Step;
    int32_t request = 0;
    AdaptResultXAxis(c.Kind, c.Flags, source, request, result);
    EXPECT_EQ(result.XScale, c.WantScale) << c.Kind << "/" << c.Flags;
    EXPECT_EQ(result.Units[ra_X], c.WantUnit) << c.Kind << "/" << c.Flags;
    EXPECT_EQ(result.Legends[ra_X], c.WantLegend) << c.Kind << "/" << c.Flags;
    EXPECT_EQ(request, c.WantRequest) << c.Kind << "/" << c.Flags;
    // Compares two booleans, so a range copied where it should not be fails just like one that is
    // not copied.
    EXPECT_EQ(result.XRange == source.XRange, c.RangeTaken) << c.Kind << "/" << c.Flags;
    EXPECT_EQ(result.Step, step) << "the step survives the new scale";
  }
  // Time results of time data, other kinds: the axis stays as it is.
  for (auto [kind, flags] : {std::pair{pk_EnergyTimeCurve, 2}, {pk_MinimumPhase, 4}, {pk_Smoothing, 2}}) {
    FakeCurves source, result;
    int32_t request = 0;
    AdaptResultXAxis(kind, flags, source, request, result);
    EXPECT_EQ(result.XScale, -1);
    // An empty map proves that no legend was set at all, not even to an empty text.
    EXPECT_TRUE(result.Legends.empty());
    EXPECT_EQ(request, 0);
  }
}

// One result and one request run through all the steps, so the order of the calls matters.
TEST(ResultContourAxes, MirrorCalcYAndDecaySpectrum) {
  FakeContour source, result;
  int32_t request = 0;
  source.YRange = {-40, 60};
  AdaptResultContourYAxis(pk_MirrorData, source, result, request);
  // The source range -40..60 spans zero and the mirrored axis becomes the full -180..180. The next
  // range, 10..50, lies on one side of zero and gives -50..50, symmetric about zero with its outer
  // bound.
  EXPECT_EQ(result.YRange, (TRange{-180, 180}));
  source.YRange = {10, 50};
  AdaptResultContourYAxis(pk_MirrorData, source, result, request);
  EXPECT_EQ(result.YRange, (TRange{-50, 50}));
  // Mirroring writes the new range itself and so asks for nothing; pk_CalcYAxis below leaves the
  // range to a request.
  EXPECT_EQ(request, 0);
  AdaptResultContourYAxis(pk_CalcYAxis, source, result, request);
  EXPECT_EQ(request, rr_Y);

  // Cleared so that the rr_Y expected at the end can come only from the decay spectrum call.
  request = 0;
  AdaptResultYAxisTime(pk_Smoothing, result, request);
  EXPECT_EQ(result.YType, -1);
  AdaptResultYAxisTime(pk_DecaySpectrum, result, request);
  EXPECT_EQ(result.YType, 0);
  EXPECT_EQ(result.Legends[ra_Y], "Time window");
  EXPECT_EQ(result.Units[ra_Y], ut_Time);
  EXPECT_EQ(request, rr_Y);
}

// The table covers display types, requests and limit resets; the sequence after it covers legends
// and units, where one call has to replace or keep what an earlier one set.
TEST(ResultCurvesZAxes, DisplayTypesLegendsAndRequests) {
  // The two pk_MakeScalar rows end with the same display types, yet a bt_Real source leaves
  // request at 0 and a bt_Complex one gives 12. The result starts as bt_Real in both, so the
  // request depends on the source's type.
  const struct {
    int32_t Kind, Flags, Calc, Trend, SourceXUnit, SourceLeft;
    int32_t WantLeft, WantRight, WantRequest, WantResetsLeft, WantResetsRight;
  } cases[] = {
      {pk_CalcCurvesNTo1, 2, 0, 0, ut_Time, bt_Real, bt_Real, bt_Real, 12, 1, 1},
      {pk_MinimumPhase, 4, 0, 0, ut_Frequency, bt_LeveldB_Phase, bt_LeveldB_Phase, bt_LeveldB_Phase, 0, 0, 0},
      {pk_MinimumPhase, 4, 0, 0, ut_Frequency, bt_Ampl, bt_Ampl, bt_Ampl, 0, 0, 0},
      {pk_SmoothingResponse, 2, 0, 0, ut_Time, bt_Real, bt_LeveldB, bt_LeveldB, 12, 0, 0},
      {pk_FourierGeneral, 2, 0, 0, ut_Time, bt_Real, bt_LeveldB, bt_LeveldB, 12, 1, 1},
      {pk_FourierGeneral, 4, 0, 0, ut_Frequency, bt_LeveldB, bt_Real, bt_Real, 12, 1, 1},
      {pk_EnergyTimeCurve, 4, 0, 0, ut_Frequency, bt_Real, bt_LeveldB, bt_LeveldB, 12, 1, 0},
      {pk_MakeScalar, 2, 0, 0, ut_Time, bt_Real, bt_Real, bt_Real, 0, 0, 0},
      {pk_MakeScalar, 2, 0, 0, ut_Time, bt_Complex, bt_Real, bt_Real, 12, 0, 0},
      {pk_Normalization, 2, 1, 0, ut_Time, bt_Real, bt_Real, bt_Real, 12, 1, 1},
      {pk_TrendAnalysis, 2, 0, 0, ut_Time, bt_Real, bt_Real, bt_Real, 0, 0, 0},
      {pk_Resampling, 2, 0, 0, ut_Time, bt_Real, bt_Real, bt_Real, 0, 0, 0},
  };
  for (const auto& c : cases) {
    FakeCurves source, result;
    source.Units[ra_X] = c.SourceXUnit;
    // Just the left type of the source varies; its right axis stays at bt_Real in each row.
    source.Z[0] = c.SourceLeft;
    int32_t request = 0;
    AdaptResultCurvesZAxes(c.Kind, c.Flags, c.Calc, request, result, source, c.Trend);
    EXPECT_EQ(result.Z[0], c.WantLeft) << c.Kind;
    EXPECT_EQ(result.Z[1], c.WantRight) << c.Kind;
    EXPECT_EQ(request, c.WantRequest) << c.Kind;
    EXPECT_EQ(result.Resets[0], c.WantResetsLeft) << c.Kind;
    EXPECT_EQ(result.Resets[1], c.WantResetsRight) << c.Kind;
  }

  FakeCurves source, result;
  int32_t request = 0;
  // A unit that group delay must replace: both Z axes have to end in ut_Time.
  result.Units[ra_ZLeft] = ut_Pressure;
  AdaptResultCurvesZAxes(pk_GroupDelay, 4, 0, request, result, source, 0);
  EXPECT_EQ(result.Legends[ra_ZLeft], "Group delay");
  EXPECT_EQ(result.Legends[ra_ZRight], "Group delay");
  EXPECT_EQ(result.Units[ra_ZLeft], ut_Time);
  EXPECT_EQ(result.Units[ra_ZRight], ut_Time);
  // A normalized page no longer shows a pressure: its levels are relative ("Ratio, Level dB");
  // weighting keeps the quantity.
  result.Legends[ra_ZLeft] = "Sound pressure";
  // With a Calc argument of 1 the legend stays, with 0 it becomes "Ratio" and the unit ut_SCI. The
  // order is needed, since the second call overwrites the legend that the first is checked on.
  AdaptResultCurvesZAxes(pk_Normalization, 4, 1, request, result, source, 0);
  EXPECT_EQ(result.Legends[ra_ZLeft], "Sound pressure");
  AdaptResultCurvesZAxes(pk_Normalization, 4, 0, request, result, source, 0);
  EXPECT_EQ(result.Units[ra_ZLeft], ut_SCI);
  EXPECT_EQ(result.Legends[ra_ZLeft], "Ratio");
  request = 0;
  // The trend row in the table passes 0 as last argument and changes nothing. With 0b1111 the
  // right axis turns to bt_Ampl with its own legend, and both the unit and the request follow.
  AdaptResultCurvesZAxes(pk_TrendAnalysis, 2, 0, request, result, source, 0b1111);
  EXPECT_EQ(result.Z[1], bt_Ampl);
  EXPECT_EQ(result.Legends[ra_ZRight], "Std Deviation");
  EXPECT_EQ(result.Units[ra_ZRight], ut_SCI);
  EXPECT_EQ(request, 12);
}

// The contour counterpart of the curves test, with a single value axis. For example,
// pk_DecaySpectrum turns a bt_Ampl source into bt_Real with request 16 and one level reset, while
// pk_MinimumPhase carries bt_Phase over without either.
TEST(ResultContourZAxis, ValueAxisByKind) {
  const struct {
    int32_t Kind, SourceDomain, Calc, SourceXUnit, SourceZ;
    int32_t WantZ, WantRequest, WantResets;
  } cases[] = {
      {pk_MinimumPhase, 2, 0, ut_Frequency, bt_Phase, bt_Phase, 0, 0},
      {pk_SmoothingResponse, 1, 0, ut_Time, bt_Real, bt_LeveldB, 16, 0},
      {pk_ExcessPhase, 2, 0, ut_Frequency, bt_Real, bt_Real, 0, 0},  // not a contour operation here
      {pk_FourierGeneral, 1, 0, ut_Time, bt_Real, bt_LeveldB, 16, 1},
      {pk_FourierResponse, 2, 0, ut_Frequency, bt_LeveldB, bt_Real, 16, 1},
      {pk_EnergyTimeCurve, 2, 0, ut_Frequency, bt_Real, bt_LeveldB, 16, 1},
      {pk_DecaySpectrum, 1, 0, ut_Time, bt_Ampl, bt_Real, 16, 1},
      {pk_Normalization, 1, 1, ut_Time, bt_Ampl, bt_Real, 16, 1},
  };
  for (const auto& c : cases) {
    FakeContour source, result;
    source.Units[ra_X] = c.SourceXUnit;
    source.ZType = c.SourceZ;
    int32_t request = 0;
    AdaptResultContourZAxis(c.Kind, c.SourceDomain, c.Calc, request, result, source);
    EXPECT_EQ(result.ZType, c.WantZ) << c.Kind;
    EXPECT_EQ(request, c.WantRequest) << c.Kind;
    EXPECT_EQ(result.LevelResets, c.WantResets) << c.Kind;
  }
  FakeContour source, result;
  int32_t request = 0;
  AdaptResultContourZAxis(pk_GroupDelay, 2, 0, request, result, source);
  EXPECT_EQ(result.Legends[ra_Z], "Group delay");
  EXPECT_EQ(result.Units[ra_Z], ut_Time);
  EXPECT_EQ(result.ZType, bt_Real);
  // Group delay has just set ut_Time and its own legend, so a pressure is put back before
  // normalization is tried with Calc 1 and then 0.
  result.Units[ra_Z] = ut_Pressure;
  result.Legends[ra_Z] = "Sound pressure";
  AdaptResultContourZAxis(pk_Normalization, 2, 1, request, result, source);
  EXPECT_EQ(result.Legends[ra_Z], "Sound pressure");
  AdaptResultContourZAxis(pk_Normalization, 2, 0, request, result, source);
  EXPECT_EQ(result.Units[ra_Z], ut_SCI);
  EXPECT_EQ(result.Legends[ra_Z], "Ratio");
}

// The source is a curves graph and the result a contour, so the format has to move from the left Z
// axis to the contour's only Z axis.
TEST(ResultLevelLegend, DecaySpectrumTakesTheSourceLegend) {
  FakeCurves source;
  source.Formats[ra_ZLeft] = TGraphLegendFormatRec{1, ut_Pressure, "Sound pressure", 0};
  source.Z[0] = bt_LeveldB_Phase;
  FakeContour result;
  AdaptResultLevelLegend(pk_Smoothing, dom_Frequency, source, result);
  // Must come before the lookup with [] below, which would itself create an entry in the map.
  EXPECT_TRUE(result.Formats.empty());
  AdaptResultLevelLegend(pk_DecaySpectrum, dom_Frequency, source, result);
  EXPECT_EQ(result.Formats[ra_Z], source.Formats[ra_ZLeft]);
  // The combined level and phase type of the source is reduced to the plain level type.
  EXPECT_EQ(result.ZType, bt_LeveldB);
  // A source that shows no level must not pull the result back to bt_Real.
  source.Z[0] = bt_Real;
  AdaptResultLevelLegend(pk_DecaySpectrum, dom_Time, source, result);
  EXPECT_EQ(result.ZType, bt_LeveldB);
}

TEST(ResultCurvesCopy, ParametersScalingAndPeriodicMode) {
  TCurveDataListGraph source(nullptr), result(nullptr);
  for (int i = 0; i < 3; ++i) {
    TCurveDataGraph* c = source.AddCurve(nullptr, 2, false, "s");
    // Curve i gets the values 10 * i and 5 + 10 * i, so curve 1 holds 10 and 15 and a mix-up of
    // curves or fields shows.
    c->ExtParams.ParamValues[1] = 10.0 * i;
    c->ParamValue = 5.0 + 10.0 * i;
  }
  // One curve fewer than the source: the copy has to cope with lists of different length.
  for (int i = 0; i < 2; ++i) result.AddCurve(nullptr, 2, false, "r");
  source.YScaling.Shift = 7.0;
  source.Periodic = false;
  AdaptResultCurvesCopy(pk_Smoothing, source, result);
  EXPECT_EQ(result.YScaling.Shift, 7.0);
  EXPECT_EQ(result.Curves[1]->ParamValue, 15.0);
  EXPECT_EQ(result.Curves[1]->ExtParams.ParamValues[1], 10.0);
  EXPECT_FALSE(result.Periodic);
  AdaptResultCurvesCopy(pk_MirrorData, source, result);
  // The source is not periodic, so here the mode must follow what the result itself allows rather
  // than the source.
  EXPECT_EQ(result.Periodic, result.CanBePeriodic());
}

TEST(ResultCurves, FirstCurveByStampInListOrder) {
  TCurveDataListGraph list(nullptr);
  TCurveDataGraph* a = list.AddCurve(nullptr, 2, false, "a");
  TCurveDataGraph* b = list.AddCurve(nullptr, 2, false, "b");
  FakeCurves g;
  g.ByStamp = {{a->Id, a}, {b->Id, b}};
  // The unknown stamp is passed over, then b wins because its stamp comes first in the request,
  // although a was added to the list earlier.
  EXPECT_EQ(FindFirstCurveByStamp({12345, b->Id, a->Id}, g), b);
  EXPECT_EQ(FindFirstCurveByStamp({12345}, g), nullptr);
  EXPECT_EQ(FindFirstCurveByStamp({}, g), nullptr);
}

}  // namespace
