/*
 * Runs the contour processing thread against a host without widgets and checks the result pages,
 * ranges, error texts and progress it leaves there. Each test fills the source page, chooses
 * operations, and reads the host once RunToEnd has returned. Where a numeric result is hard to
 * state by hand, the curves window's thread processes the same data as single curves and serves as
 * the reference.
 */
#include "graph_contour/docwin/contour_proc_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "app/names/names.h"
#include "app/names/result_adapt.h"
#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/core/graph_proc_thread.h"
#include "curves_window/core/tests/fake_host.h"
#include "graph_contour/docwin/tests/fake_contour_host.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

using testing::TFakeContourHost;
using testing::TFakeContourPage;

using testing::FillContour;

// Positive for X from 0 up, since the sine term stays between 0.5 and 2.5. Both the gain and the
// phase depend on C, so a result curve built from the wrong source curve differs: at X = 0, curve
// 0 gives 1.5 and curve 1 about 2.81.
double Wave(double X, int32_t C) { return (1.0 + 0.2 * C) * (std::sin(X * 0.013 + C) + 1.5) / (1.0 + X * 1e-3); }

// Both ends are included; the small tolerance keeps the last value when the sums round slightly
// above To. Params(0, 90, 10) gives ten values. Step must be above 0, or the loop does not end.
std::vector<double> Params(double From, double To, double Step) {
  std::vector<double> p;
  for (double v = From; v <= To + 1e-9; v += Step) p.push_back(v);
  return p;
}

// The pending calls are processed after the wait, so that anything the thread has queued for this
// thread is done before a test reads the host.
void RunToEnd(TBaseProcThread& T) {
  T.Start();
  T.WaitFor();
  platform::ProcessPendingCalls();
}

// The values come in list order, so a comparison also checks the order of the curves unless the
// test sorts them first.
std::vector<double> ParamsOf(const TCurveDataListGraph& L) {
  std::vector<double> p;
  for (int32_t i = 0; i < L.GetCount(); ++i) p.push_back(L.GetCurve(i)->GetParamValue());
  return p;
}

// Domain and Complex describe the source data, which lets one kind be tried on time data as well
// as on spectra.
struct TSameCase {
  int32_t Kind;
  int32_t Domain;
  bool Complex;
};

// Each curve of a processed contour equals what the curves window's thread
// makes of that curve alone.
TEST(ContourProcThreadTest, EachResultCurveMatchesTheSameOperationOnOneCurve) {
  InitProcPreferences();
  TWekProcParamRec proc;
  InitResamplingParams(proc.Resampling);
  proc.Resampling.ResamplingNumPoints_Lin = 300;
  InitSmoothingParams(proc.Smoothing);
  InitSamSmoParams(proc.SamSmo);
  InitFourierParams(proc.Fourier);
  const TSameCase cases[] = {
      {pk_FourierGeneral, dom_Time, false},  {pk_FourierResponse, dom_Time, false},
      {pk_FourierResponse, dom_Frequency, true}, {pk_GroupDelay, dom_Frequency, true},
      {pk_GroupDelay, dom_Time, false},      {pk_ContinuousPhase, dom_Frequency, true},
      {pk_MinimumPhase, dom_Frequency, true}, {pk_EnergyTimeCurve, dom_Time, false},
      {pk_Resampling, dom_Frequency, true},  {pk_Smoothing, dom_Frequency, true},
      {pk_SmoothingResponse, dom_Time, false}, {pk_SmoothingResponse, dom_Frequency, true},
  };
  for (const TSameCase& k : cases) {
    SCOPED_TRACE(ProcessingKindName(k.Kind) + (k.Domain == dom_Time ? " of time data" : " of spectra"));
    const bool time = k.Domain == dom_Time;
    // Time data get 512 evenly spaced points over 0.05 s, spectra 400 logarithmically spaced
    // points from 20 to 20000.
    const int32_t n = time ? 512 : 400;
    const double x0 = time ? 0.0 : 20.0, x1 = time ? 0.05 : 20000.0;
    TFakeContourHost host;
    FillContour(host.Source(), k.Domain, k.Complex, n, x0, x1, !time, {0.0, 10.0, 20.0}, Wave);
    TContourProcThread t(&host);
    // The operation set is a bit mask with one bit per kind, so only the kind of this case runs.
    t.SetAllOperations(1u << k.Kind, proc, {}, nullptr, nullptr, nullptr, {});
    RunToEnd(t);
    ASSERT_EQ(t.StatusText(), "");
    TFakeContourPage* page = host.Page(k.Kind);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->List.GetCount(), 3);
    EXPECT_EQ(page->Applied, 1);
    for (int32_t c = 0; c < 3; ++c) {
      // The reference gets the same points as curve c of the contour, in a host of its own, so
      // nothing from another curve can reach it.
      testing::TFakeHost one;
      testing::AddTestCurve(one.Main(), "c", k.Domain, k.Complex, n, x0, x1, !time,
                            [c](double x) { return Wave(x, c); });
      TGraphProcThread g(&one);
      g.SetAllParams(1u << k.Kind, proc, {}, {}, nullptr, nullptr, nullptr, {}, {}, {}, {});
      RunToEnd(g);
      ASSERT_EQ(g.StatusText(), "");
      const TCurveDataGraph& want = *one.Page(k.Kind)->Left.GetCurve(0);
      const TCurveDataGraph& got = *page->List.GetCurve(c);
      EXPECT_DOUBLE_EQ(got.GetParamValue(), 10.0 * c);
      ASSERT_EQ(got.Count, want.Count) << "curve " << c;
      ASSERT_GT(got.Count, 1);
      // Compares a sample of about 37 points per curve: 512 points give a step of 13. The lower
      // bound of 1 keeps the loop moving when a curve has fewer than 37 points.
      for (int32_t i = 0; i < got.Count; i += std::max(1, got.Count / 37)) {
        // The tolerance is relative for large values, and the added 1 keeps it above zero where
        // the wanted value is 0.
        ASSERT_NEAR(got.GetX(i), want.GetX(i), 1e-9 * (1.0 + std::fabs(want.GetX(i)))) << i;
        TComplex a, b;
        got.GetDisplayValue(bt_Complex, i, true, a);
        want.GetDisplayValue(bt_Complex, i, true, b);
        ASSERT_NEAR(a.Re, b.Re, 1e-9 * (1.0 + std::fabs(b.Re))) << "curve " << c << " point " << i;
        ASSERT_NEAR(a.Im, b.Im, 1e-9 * (1.0 + std::fabs(b.Im))) << "curve " << c << " point " << i;
      }
    }
  }
}

TEST(ContourProcThreadTest, FourierGeneralShowsAFifthOfTheUpperFrequency) {
  InitProcPreferences();
  TFakeContourHost host;
  // The unit has to be set before the fill, because the page's CreateDataGrid hands its current
  // units to the curves it makes.
  host.Source().SetAxisUnitType(ra_X, ut_Time);
  // 48001 points over 1 s are 48000 steps, hence a sampling rate of 48000 Hz.
  FillContour(host.Source(), dom_Time, false, 48001, 0.0, 1.0, false, {0.0, 5.0}, Wave);
  TContourProcThread t(&host);
  TWekFourierParamRec f;
  InitFourierParams(f);
  t.SetFourierParams(f);
  RunToEnd(t);
  ASSERT_EQ(t.StatusText(), "");
  TFakeContourPage& page = *host.Page(pk_FourierGeneral);
  // As the curves window shows the same transform of one curve.
  testing::TFakeHost one;
  testing::AddTestCurve(one.Main(), "c", dom_Time, false, 48001, 0.0, 1.0, false, [](double x) { return Wave(x, 0); });
  one.Main().SetAxisUnitType(ra_X, ut_Time);
  TGraphProcThread g(&one);
  g.SetFourierParams(f);
  RunToEnd(g);
  ASSERT_GT(one.Page(pk_FourierGeneral)->XRange.Max, 1000.0);
  EXPECT_EQ(page.XRange.Max, one.Page(pk_FourierGeneral)->XRange.Max);
  // Rounding the bound up once more changes nothing, which shows that it already is a rounded
  // value.
  EXPECT_EQ(page.XRange.Max, CeilSignificant(page.XRange.Max));
  EXPECT_LT(page.XRange.Min, page.XRange.Max);
  EXPECT_EQ(page.Flags & rr_X, 0);     // taken once
}

// A spectrum in "negative - 0 - positive" form is shown symmetric about 0, the other forms
// from where the transform starts.
TEST(ContourProcThreadTest, FourierGeneralRangeFollowsTheSpectrumForm) {
  InitProcPreferences();
  for (const int32_t form : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "spectrum form " << form);
    TFakeContourHost host;
    host.Source().SetAxisUnitType(ra_X, ut_Time);
    FillContour(host.Source(), dom_Time, false, 4096, 0.0, 0.1, false, {0.0, 5.0}, Wave);
    TContourProcThread t(&host);
    TWekFourierParamRec f;
    InitFourierParams(f);
    f.FourierSpectrumForward = form;
    t.SetFourierParams(f);
    RunToEnd(t);
    ASSERT_EQ(t.StatusText(), "");
    const TFakeContourPage& page = *host.Page(pk_FourierGeneral);
    const TCurveDataGraph& r = *page.List.GetCurve(0);
    // Only form 1 has points below 0, so the data themselves must show the form before the range
    // is checked.
    EXPECT_EQ(r.GetXMin() < 0.0, form == 1);
    // 4096 samples over 0.1 s: a rate of 40950 Hz, bins of a 4096th of it.
    EXPECT_EQ(page.XRange.Max, 8200.0);  // 0.2 x 40950 rounded up to two digits
    if (form == 1) {
      // The lower bound mirrors the upper one, although the data reach much further on both sides.
      EXPECT_EQ(page.XRange.Min, -8200.0);
    } else {
      // The range begins at the first bin above 0, 40950 / 4096 or about 9.998 Hz, not at 0
      // itself.
      EXPECT_NEAR(page.XRange.Min, 40950.0 / 4096.0, 1e-9);
    }
  }
}

TEST(ContourProcThreadTest, ErrorsEndTheRunWithTheirMessage) {
  InitProcPreferences();
  struct TCase {
    int32_t Kind, Domain;
    bool Complex;
    std::vector<double> Params;
    const char* Message;
  };
  // The mirror case spans -120 to 60: it lies on both sides of 0 and passes -90, so its mirror
  // image would fall onto existing angles. The y-axis case adds its kind without handing over a
  // parser, which is what leads to its message.
  const TCase cases[] = {
      {pk_EnergyTimeCurve, dom_Time, true, {0.0, 10.0}, "ETC processing only possible for real time response data"},
      {pk_EnergyTimeCurve, dom_Other, false, {0.0, 10.0}, SDomainNotSpecified},
      {pk_MirrorData, dom_Frequency, true, Params(-120.0, 60.0, 30.0), "Mirroring of 2D data. Range overlap"},
      {pk_CalcYAxis, dom_Frequency, true, {0.0, 10.0}, "No formula to process for Calc y-axis"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TFakeContourHost host;
    FillContour(host.Source(), c.Domain, c.Complex, 64, 20.0, 2000.0, false, c.Params, Wave);
    TContourProcThread t(&host);
    // A later kind of the set does not run after the failure.
    t.AddOperation(c.Kind);
    t.AddOperation(pk_Resampling);
    RunToEnd(t);
    EXPECT_EQ(t.StatusText(), c.Message);
    ASSERT_FALSE(host.Statuses.empty());
    // The error is the last text in the status pane, so no later message covers it.
    EXPECT_EQ(host.Statuses.back(), c.Message);
    // The result page is made before the operation does its work, so it exists after a failure,
    // but nothing was applied to it. The page of the second kind is missing because that operation
    // was never begun.
    ASSERT_NE(host.Page(c.Kind), nullptr);
    EXPECT_EQ(host.Page(c.Kind)->Applied, 0);
    EXPECT_EQ(host.Page(pk_Resampling), nullptr);
  }
}

TEST(ContourProcThreadTest, MirroringByTheRangeOfTheAngles) {
  struct TCase {
    std::vector<double> From, Want;
  };
  // The last case in numbers: -80, 0 and 80 get the twins -100, 180 and 100, while -90 gets none.
  // The values then run from -100 to 180, a span of 280 with a twin below 0, so 180 is added to
  // each: -100 becomes 80, -90 becomes 90 and 180 becomes 360.
  const TCase cases[] = {
      // One side of 0: every curve but the one at 0 gets a twin at the negative angle.
      {{0.0, 30.0, 60.0, 90.0}, {-90.0, -60.0, -30.0, 0.0, 30.0, 60.0, 90.0}},
      {{-60.0, -30.0}, {-60.0, -30.0, 30.0, 60.0}},
      // Within -90 .. 90 about +-90: -30 -> -150, 0 -> 180, 60 -> 120; the span
      // beyond 181 degrees with a negative bound shifts everything by 180.
      {{-30.0, 0.0, 60.0}, {30.0, 150.0, 180.0, 240.0, 300.0, 360.0}},
      // -90 and 90 have no twin; without a twin below 0 nothing shifts.
      {{-90.0, 0.0, 80.0}, {-90.0, 0.0, 80.0, 100.0, 180.0}},
      {{-90.0, -80.0, 0.0, 80.0}, {80.0, 90.0, 100.0, 180.0, 260.0, 280.0, 360.0}},
  };
  for (const TCase& c : cases) {
    TFakeContourHost host;
    FillContour(host.Source(), dom_Frequency, true, 16, 20.0, 2000.0, true, c.From, Wave);
    TContourProcThread t(&host);
    t.AddOperation(pk_MirrorData);
    RunToEnd(t);
    ASSERT_EQ(t.StatusText(), "");
    const TCurveDataListGraph& r = host.Page(pk_MirrorData)->List;
    std::vector<double> got = ParamsOf(r);
    // Sorting takes the place of the twins within the list out of the comparison. The values are
    // whole degrees, which a double holds exactly, so they can be compared without a tolerance.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.Want);
    // The periodic flag is only asked for where the mirrored list can be periodic at all.
    EXPECT_TRUE(r.Periodic || !r.CanBePeriodic());
    EXPECT_NE(r.History.find("Mirror data (Data mirrored)"), std::string::npos);
    // A twin carries its source's values.
    EXPECT_EQ(r.GetCurve(0)->Count, 16);
  }
}

// Mirroring about +-90 needs both ends within a quarter turn of 0, and an angle: a range that
// reaches beyond 90 on either side, or a parameter that is no angle, overlaps its own mirror.
TEST(ContourProcThreadTest, MirroringRefusesRangesThatOverlapTheirMirror) {
  struct TCase {
    std::vector<double> From;
    bool Angle;
  };
  // The bounds 91 and -91 lie just one degree outside the permitted quarter turn. The last range
  // is one that the test above mirrors with success, so here only the kind of its parameter makes
  // it fail.
  const TCase cases[] = {
      {{-30.0, 0.0, 120.0}, true}, {{-30.0, 0.0, 180.0}, true}, {{-10.0, 91.0}, true},
      {{-150.0, 0.0, 30.0}, true}, {{-91.0, 10.0}, true},       {{-30.0, 0.0, 60.0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.From.front() << ".." << c.From.back() << (c.Angle ? "" : " (no angle)"));
    TFakeContourHost host;
    FillContour(host.Source(), dom_Frequency, true, 16, 20.0, 2000.0, true, c.From, Wave);
    if (!c.Angle)
      for (int32_t i = 0; i < host.Source().List.GetCount(); ++i) {
        // FillContour stores the parameter as an angle in slot 2; pointing the index at slot 0
        // turns it into another quantity.
        TCurveDataGraph& k = *host.Source().List.GetCurve(i);
        k.ExtParams.YParamIndex = 0;  // the radius
        k.ExtParams.ParamValues[0] = k.GetParamValue();
      }
    // Makes sure the setup has the intended kind of parameter, as the expected message alone could
    // not tell the two causes apart.
    ASSERT_EQ(IsCurveYParamAngle(host.Source().List.GetCurve(0)->ExtParams), c.Angle);
    TContourProcThread t(&host);
    t.AddOperation(pk_MirrorData);
    RunToEnd(t);
    EXPECT_EQ(t.StatusText(), "Mirroring of 2D data. Range overlap");
    EXPECT_EQ(host.Page(pk_MirrorData)->Applied, 0);
  }
}

TEST(ContourProcThreadTest, FormulasOfTheYAxisAndNormalization) {
  InitProcPreferences();
  TFakeContourHost host;
  FillContour(host.Source(), dom_Frequency, true, 32, 20.0, 2000.0, true, {0.0, 10.0, 20.0}, Wave);
  TContourProcThread t(&host);
  auto p = std::make_unique<TNumParser>();
  // The name y is declared before the text that uses it is added.
  p->DeclareConstants("y");
  p->AddFormulaText("2*y+1");
  // Hands the parser over and adds the y-axis operation in one call; p is empty afterwards.
  t.SetYAxisFormula(std::move(p));
  TWekNormParamRec n;
  n.Target = 7;  // to each curve's maximum amplitude
  n.Component = bt_Ampl;
  t.SetNormParams(n);
  RunToEnd(t);
  ASSERT_EQ(t.StatusText(), "");
  // The formula is applied to each curve's parameter: 0 gives 1, 10 gives 21 and 20 gives 41, in
  // the order of the source curves.
  EXPECT_EQ(ParamsOf(host.Page(pk_CalcYAxis)->List), (std::vector<double>{1.0, 21.0, 41.0}));
  EXPECT_NE(host.Page(pk_CalcYAxis)->List.History.find("Calc y-axis - y-axis"), std::string::npos);
  const TCurveDataListGraph& norm = host.Page(pk_Normalization)->List;
  ASSERT_EQ(norm.GetCount(), 3);
  for (int32_t c = 0; c < 3; ++c) {
    const TCurveDataGraph& k = *norm.GetCurve(c);
    ASSERT_EQ(k.Count, 32);
    double peak = 0.0;
    // Each curve is normalized to its own maximum, so the peak must be 1 in all three although
    // their gains differ.
    for (int32_t i = 0; i < k.Count; ++i) peak = std::max(peak, k.GetScaledMagnitude(i));
    EXPECT_NEAR(peak, 1.0, 1e-12) << c;
  }
}

TEST(ContourProcThreadTest, AbortEndsTheRunAndKeepsEarlierPages) {
  InitProcPreferences();
  TFakeContourHost host;
  // 36 curves of 32768 points, from 0 to 350 degrees in steps of 10.
  FillContour(host.Source(), dom_Time, false, 1 << 15, 0.0, 1.0, false, Params(0.0, 350.0, 10.0), Wave);
  TContourProcThread t(&host);
  t.AddOperation(pk_WindowedPart);
  t.AddOperation(pk_GroupDelay);
  TContourProcThread* self = &t;
  // The host reports each kind as its processing is announced. Terminating at the second kind
  // leaves the first one complete and stops the run at a known place, without depending on timing.
  host.OnShow = [self](int32_t Kind) {
    if (Kind == pk_GroupDelay) self->Terminate();
  };
  RunToEnd(t);
  EXPECT_EQ(t.StatusText(), "The process has been aborted");
  ASSERT_NE(host.Page(pk_WindowedPart), nullptr);
  // The operation finished before the abort keeps its applied page with all 36 curves.
  EXPECT_EQ(host.Page(pk_WindowedPart)->Applied, 1);
  EXPECT_EQ(host.Page(pk_WindowedPart)->List.GetCount(), 36);
  ASSERT_NE(host.Page(pk_GroupDelay), nullptr);
  EXPECT_EQ(host.Page(pk_GroupDelay)->Applied, 0);
  // The page of the aborted operation exists but is left without valid curves, so no partial
  // result can be seen.
  EXPECT_FALSE(host.Page(pk_GroupDelay)->List.HasValidCurve(false));
  // The source is free again.
  EXPECT_FALSE(host.Source().List.GetCurve(0)->IsInProcess());
}

TEST(ContourProcThreadTest, GroupDelayOfTimeDataCountsTwoStepsPerCurve) {
  InitProcPreferences();
  TFakeContourHost host;
  FillContour(host.Source(), dom_Time, false, 256, 0.0, 0.1, false, Params(0.0, 90.0, 10.0), Wave);
  TContourProcThread t(&host);
  t.AddOperation(pk_GroupDelay);
  RunToEnd(t);
  ASSERT_EQ(t.StatusText(), "");
  // Ten curves, two steps each: the bar moves in steps of 5 up to 100.
  int32_t top = 0, least = 100;
  for (int32_t p : host.Progresses) {
    top = std::max(top, p);
    // Zeros are left out because the bar also stands at 0 when it is reset; the smallest other
    // value is the size of one step.
    if (p > 0) least = std::min(least, p);
  }
  EXPECT_EQ(top, 100);
  // Twenty steps make 5 percent each; with a single step per curve the smallest value would be 10.
  EXPECT_EQ(least, 5);
  // The bar is back at 0 at the end.
  ASSERT_FALSE(host.Progresses.empty());
  EXPECT_EQ(host.Progresses.back(), 0);
}

}  // namespace
}  // namespace kelo
