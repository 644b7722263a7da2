/*
 * Checks the read-outs on small synthetic contours whose value is 1 everywhere, so that the
 * expected Rms is known without a reference calculation. The first two tests call the range and
 * legend functions directly with chosen numbers. The last two run whole calculations, one with
 * ranges the data can serve at least in part and one with requests that must fail. Legends are
 * matched by prefix or fragment, which leaves the exact number format open.
 */
#include "graph_contour/readouts/rms_readouts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"

using namespace kelo;

namespace {

// Curves at y = Y0, Y0 + Step, ... over x = 100, 200, ... (value 1 everywhere), sharing one abscissa.
void FillFlat(TCurveDataListGraph& L, int32_t Curves, int32_t Points, double Y0, double Step,
              bool Angular = true) {
  // Room for the points is made here, but each curve's Count is set only after its points are
  // written. The y position goes into both ParamValues[2] and the parameter value, and CheckCurves
  // runs last, when all curves are complete. Angular = false makes y a plain coordinate, which the
  // power calculation refuses.
  L.CreateCurves(Points, Curves, TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5}, false, ut_Frequency,
                 ut_Pressure);
  for (int32_t i = 0; i < Curves; ++i) {
    TCurveDataGraph& c = *L.GetCurve(i);
    for (int32_t p = 0; p < Points; ++p) c.SetPoint(p, 100.0 * (p + 1), 1.0, 0.0);
    c.Count = Points;
    c.ExtParams.CoordSystem = Angular ? cs_Spherical : cs_Cartesian;
    c.ExtParams.ParamValues[2] = Y0 + Step * i;
    c.SetParamValue(Y0 + Step * i);
  }
  L.CheckCurves();
}

const TValueFormatRec Deg{3, ut_Degree};
const TValueFormatRec Hz{3, ut_Frequency};

}  // namespace

TEST(RmsReadouts, RangesFollowTheSettingsAndTheCuts) {
  TCurveDataListGraph list(nullptr);
  // 19 curves 10 apart reach 18 * 10 = 180, the upper limit expected for yrt_Full.
  FillFlat(list, 19, 8, 0.0, 10.0);  // y 0 .. 180
  TViewSettingsRec s = DefaultViewSettings();
  const TRange shown{20.0, 60.0};
  struct Case {
    int32_t Type;
    TRange Expected;
  } cases[] = {{yrt_Full, {0.0, 180.0}},
               {yrt_Front, {-90.0, 90.0}},
               {yrt_Rear, {90.0, 270.0}},
               {yrt_Displayed, shown},
               {yrt_Specified, {-5.0, 25.0}}};  // the cut 10 +/- half of 30
  for (const Case& c : cases) {
    s.YRangeType = c.Type;
    s.YRangeWidth = 30.0;
    // One call signature serves all types: shown matters only to yrt_Displayed and the cut at 10
    // only to yrt_Specified. The front and rear cases show that the request is not clipped to the
    // data's 0 .. 180.
    const TRange r = YIntegrationRange(s, list, shown, 10.0);
    EXPECT_DOUBLE_EQ(r.Min, c.Expected.Min) << c.Type;
    EXPECT_DOUBLE_EQ(r.Max, c.Expected.Max) << c.Type;
  }
  s.XRangeType = xrt_Dynamic;
  s.XOctaveFraction = 3.0;
  TRange x = XIntegrationRange(s, 1000.0);
  // A third of an octave around 1000 reaches a sixth of an octave to each side: 1000 / 1.122462 =
  // 890.899 and 1000 * 1.122462 = 1122.462.
  EXPECT_NEAR(x.Min, 890.899, 1e-3);
  EXPECT_NEAR(x.Max, 1122.462, 1e-3);
  s.XRangeType = xrt_Constant;
  s.XRangeWidth = 1000.0;
  x = XIntegrationRange(s, 5000.0);
  EXPECT_DOUBLE_EQ(x.Min, 4500.0);
  EXPECT_DOUBLE_EQ(x.Max, 5500.0);
}

// R and U are written by hand, so no curve data are needed. Equal ranges must give no note, a
// smaller U must give one. rfind(text, 0) == 0 tests that the legend starts with the text.
TEST(RmsReadouts, LegendsTellTheRangeAndWhenTheDataCoverLess) {
  TViewSettingsRec s = DefaultViewSettings();
  s.YRangeType = yrt_Specified;
  s.YRangeWidth = 30.0;
  const std::string specified = YIntegrationLegend(s, 10.0, {-5.0, 25.0}, {-5.0, 25.0}, Deg);
  EXPECT_EQ(specified.rfind("Rms at 10", 0), 0u) << specified;
  EXPECT_NE(specified.find("range = +/-15"), std::string::npos) << specified;
  EXPECT_EQ(specified.find("out of range"), std::string::npos);
  s.YRangeType = yrt_Full;
  // U covers half of R, so delta must be 90, the used width, and not 180.
  const std::string full = YIntegrationLegend(s, 0.0, {0.0, 180.0}, {0.0, 90.0}, Deg);
  EXPECT_EQ(full.rfind("Rms, range = ", 0), 0u) << full;
  EXPECT_NE(full.find("delta = 90"), std::string::npos) << full;
  EXPECT_NE(full.find(" (out of range)"), std::string::npos) << full;

  s.XRangeType = xrt_Dynamic;
  const std::string dyn = XIntegrationLegend(s, 1000.0, {890.0, 1122.0}, {890.0, 1000.0}, Hz);
  EXPECT_NE(dyn.find("dyn range = "), std::string::npos) << dyn;
  // The blank after 1/3 belongs to the legend; it separates the fraction from the note.
  EXPECT_NE(dyn.find("oct = 1/3 "), std::string::npos) << dyn;
  EXPECT_NE(dyn.find("(out of range)"), std::string::npos) << dyn;
  s.XRangeType = xrt_Constant;
  const std::string cst = XIntegrationLegend(s, 1000.0, {500.0, 1500.0}, {500.0, 1500.0}, Hz);
  EXPECT_NE(cst.find("const range = "), std::string::npos) << cst;
  EXPECT_EQ(cst.find("out of range"), std::string::npos) << cst;
  EXPECT_NE(PowerLegend(1.0, true).find("(adjusted to SPL)"), std::string::npos);
  EXPECT_EQ(PowerLegend(2.0, false).rfind("A-Power, measurement distance = 2", 0), 0u);
}

TEST(RmsReadouts, CalculationsFillTheirCurvesAndNarrowedRangesAreReported) {
  TCurveDataListGraph list(nullptr);
  // Ten curves of eight points: y runs 0 .. 90 and x runs 100 .. 800.
  FillFlat(list, 10, 8, 0.0, 10.0);  // y 0 .. 90
  TViewSettingsRec s = DefaultViewSettings();
  s.YRangeType = yrt_Specified;
  s.YRangeWidth = 30.0;
  TCurveDataGraph y(nullptr);
  CalcYIntegration(s, list, {0.0, 90.0}, 85.0, Deg, y);  // asks 70 .. 100, the data end at 90
  // Integrating over y leaves one point per abscissa, hence 8, while integrating over x below
  // leaves one per curve, hence 10.
  ASSERT_EQ(y.Count, 8);
  for (int32_t i = 0; i < y.Count; ++i) {
    TComplex v;
    y.GetPoint(i, v);
    EXPECT_NEAR(v.Re, 1.0, 1e-9);  // the Rms of a constant 1
  }
  EXPECT_NE(y.Legend.find("(out of range)"), std::string::npos) << y.Legend;

  // The cut at 400 with width 200 asks for 300 .. 500, well inside 100 .. 800, so the legend must
  // carry no note.
  s.XRangeType = xrt_Constant;
  s.XRangeWidth = 200.0;
  TCurveDataGraph x(nullptr);
  CalcXIntegration(s, list, 400.0, Hz, x);
  EXPECT_EQ(x.Count, 10);  // one point per curve
  EXPECT_EQ(x.Legend.find("out of range"), std::string::npos) << x.Legend;
}

TEST(RmsReadouts, AFailingReadoutEmptiesItsCurveAndLeavesTheOthers) {
  TCurveDataListGraph list(nullptr);
  FillFlat(list, 10, 8, 0.0, 10.0, /*Angular=*/false);
  TViewSettingsRec s = DefaultViewSettings();
  s.XRangeType = xrt_Constant;
  s.XRangeWidth = 10.0;
  // The curve starts as a non-complex one with a point in it. Only so can the checks show that a
  // failure removes old points and keeps the kind.
  TCurveDataGraph x(nullptr, 4, false, "Rms");
  x.AddPoint(1.0, 1.0, 0.0);
  // The request is 999995 .. 1000005, while the data end at 800.
  CalcXIntegration(s, list, 1e6, Hz, x);  // no x of the data near 1e6
  EXPECT_EQ(x.Count, 0);
  EXPECT_FALSE(x.IsComplex());
  EXPECT_EQ(x.Legend.rfind("Error in Rms calculation: ", 0), 0u) << x.Legend;

  TCurveDataGraph p(nullptr);
  CalcPowerReadout(false, list, p);  // y is no angle
  EXPECT_EQ(p.Count, 0);
  EXPECT_EQ(p.Legend.rfind("Error in A-Power calculation: ", 0), 0u) << p.Legend;

  // The same list still serves the y-integration: the default full range needs no angle, and the
  // two failures before it must not have affected the list.
  TCurveDataGraph y(nullptr);
  CalcYIntegration(s, list, {0.0, 90.0}, 0.0, Deg, y);
  EXPECT_EQ(y.Count, 8);
  EXPECT_EQ(y.Legend.find("Error"), std::string::npos) << y.Legend;
}
