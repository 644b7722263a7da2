/*
 * Runs the processing thread of a curves window against a fake host and checks what reaches the
 * result pages. A test puts curves on the host's main page, hands a thread its parameters, which
 * also selects the operation, and lets TRun start it, wait and deliver pending calls; the results
 * are then read from the page of the operation's kind. Runs on the same host share its pages, so
 * re-use and removal of results are tested by running twice. The last test leaves the thread out
 * and exercises the hand-over between a result curve and its work twin.
 */
#include "curves_window/core/graph_proc_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/docwin/winblock.h"
#include "app/names/names.h"
#include "app/prefs/procparams.h"
#include "curves_window/core/tests/fake_host.h"
#include "foundation/formula/parser.h"
#include "foundation/math/numeric.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

using testing::AddTestCurve;
using testing::TFakeHost;
using testing::TFakePage;

double smooth(double x) { return 1.0 + 0.5 * std::sin(x / 700.0); }

// One run of one thread object, which keeps a pointer to the host, so the host has to outlive it.
// Tests that run twice make a new TRun each time.
struct TRun {
  explicit TRun(TFakeHost& Host) : Thread(std::make_unique<TGraphProcThread>(&Host)) {}
  std::unique_ptr<TGraphProcThread> Thread;
  // WaitFor alone is not enough: calls still queued in the dispatcher are delivered here, on the
  // test's thread, before the results are looked at.
  void go() {
    Thread->Start();
    Thread->WaitFor();
    platform::ProcessPendingCalls();
  }
  std::string status() const { return Thread->StatusText(); }
};

// With both type fields at 0 the results have exactly N points, which the tests use to tell one
// run from another.
TWekResamplingParamRec linearPoints(int32_t N) {
  TWekResamplingParamRec r;
  InitResamplingParams(r);
  r.ResamplingAbscType = 0;
  r.ResamplingLinSpecType = 0;
  r.ResamplingNumPoints_Lin = N;
  return r;
}

class GraphProcThreadTest : public ::testing::Test {
 protected:
  TFakeHost host;
  TCurveDataGraph* a = nullptr;
  TCurveDataGraph* b = nullptr;
  void SetUp() override {
    a = AddTestCurve(host.Main(), "A", dom_Frequency, false, 400, 20, 20000, true, smooth);
    b = AddTestCurve(host.Main(), "B", dom_Frequency, false, 300, 20, 20000, true,
                     [](double x) { return 2.0 + std::cos(x / 500.0); });
  }
};

TEST_F(GraphProcThreadTest, ResamplingMakesOneResultPerSourceWithItsNameStampAndNumber) {
  a->SetNumber(7);
  TRun run(host);
  run.Thread->SetResamplingParams(linearPoints(50));
  run.go();
  EXPECT_EQ(run.status(), "");
  TFakePage* page = host.Page(pk_Resampling);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Assigned);
  ASSERT_EQ(page->CurveCount(), 2);
  TCurveDataGraph* r = page->Left.GetCurve(0);
  EXPECT_EQ(r->Legend, "A, Resampling");
  EXPECT_EQ(r->SourceId, a->Id);
  EXPECT_EQ(r->Pen.Number, 7);
  EXPECT_EQ(r->Identifier, "A");
  EXPECT_EQ(r->GetPointCount(), 50);
  // Sources and results are marked busy during a run. A mark left standing on a result would stop
  // the next run over the same page.
  EXPECT_FALSE(r->IsInProcess());
  EXPECT_FALSE(a->IsInProcess());
  EXPECT_FALSE(b->IsInProcess());
  EXPECT_EQ(host.Shown, std::vector<int32_t>{pk_Resampling});
}

// Running the same operation again re-uses the result curves; a result deleted
// by hand is made anew.
TEST_F(GraphProcThreadTest, RerunReusesResultsAndRemakesDeletedOnes) {
  {
    TRun run(host);
    run.Thread->SetResamplingParams(linearPoints(50));
    run.go();
  }
  TFakePage* page = host.Page(pk_Resampling);
  TCurveDataGraph* first = page->Left.GetCurve(0);
  TCurveDataGraph* second = page->Left.GetCurve(1);
  const int32_t number = first->Pen.Number;
  // The pointer second is dead from here on; the rerun has to notice the gap and make a result for
  // B again.
  page->Left.DeleteCurve(second);
  {
    TRun run(host);
    run.Thread->SetResamplingParams(linearPoints(80));
    run.go();
    EXPECT_EQ(run.status(), "");
  }
  // One entry for two runs: the page was made the first time and found the second. The same
  // pointer and number below show that the result curve itself was re-used, and its 80 points that
  // it was refilled.
  EXPECT_EQ(host.PagesAdded, std::vector<int32_t>{pk_Resampling});
  ASSERT_EQ(page->CurveCount(), 2);
  EXPECT_EQ(page->Left.GetCurve(0), first);
  EXPECT_EQ(first->Pen.Number, number);
  EXPECT_EQ(first->GetPointCount(), 80);
  EXPECT_EQ(page->Left.GetCurve(1)->SourceId, b->Id);
  EXPECT_EQ(page->Left.GetCurve(1)->GetPointCount(), 80);
}

TEST_F(GraphProcThreadTest, BusyResultStopsWithTheCurvesLegend) {
  {
    TRun run(host);
    run.Thread->SetResamplingParams(linearPoints(50));
    run.go();
  }
  TCurveDataGraph* busy = host.Page(pk_Resampling)->Left.GetCurve(1);
  busy->BeginProcess();  // another thread works on it
  TRun run(host);
  run.Thread->SetResamplingParams(linearPoints(60));
  run.go();
  EXPECT_EQ(run.status(), "Cannot continue. This curve is processed at the moment: B, Resampling");
  // The first result was taken before the stop and is discarded; the busy one stays.
  EXPECT_EQ(host.Page(pk_Resampling)->CurveCount(), 1);
  EXPECT_EQ(host.Page(pk_Resampling)->Left.GetCurve(0), busy);
  EXPECT_FALSE(a->IsInProcess());
  busy->EndProcess();
}

TEST_F(GraphProcThreadTest, MakeComplexPairsTheFirstTwoSourcesAndIgnoresAThird) {
  AddTestCurve(host.Main(), "C", dom_Frequency, false, 200, 20, 20000, true, smooth);
  TRun run(host);
  TWekCombineParamRec c;
  run.Thread->SetCombineParams(pk_MakeComplex, c);
  run.go();
  EXPECT_EQ(run.status(), "");
  TFakePage* page = host.Page(pk_MakeComplex);
  ASSERT_EQ(page->CurveCount(), 1);
  TCurveDataGraph* r = page->Left.GetCurve(0);
  EXPECT_EQ(r->Legend, "A + B, Make complex from real+imag");
  EXPECT_TRUE(r->IsComplex());
  EXPECT_GT(r->GetPointCount(), 1);
}

TEST_F(GraphProcThreadTest, MakeComplexNeedsTwoSources) {
  // Leaves A as the single usable source, one short of a pair.
  b->SetHidden(true);  // not used by calculations
  TRun run(host);
  run.Thread->SetCombineParams(pk_MakeComplex, {});
  run.go();
  EXPECT_EQ(run.status(), STwoCurvesForComplex);
}

TEST_F(GraphProcThreadTest, MakeScalarSplitsOnlyTheComplexSources) {
  // A and B are scalar, so a page of two results shows that they were skipped. C yields both
  // curves, told apart by the 1 and 2 after its identifier.
  TCurveDataGraph* c = AddTestCurve(host.Main(), "C", dom_Frequency, true, 100, 20, 20000, true, smooth);
  TRun run(host);
  run.Thread->SetCombineParams(pk_MakeScalar, {});
  run.go();
  EXPECT_EQ(run.status(), "");
  TFakePage* page = host.Page(pk_MakeScalar);
  ASSERT_EQ(page->CurveCount(), 2);
  EXPECT_EQ(page->Left.GetCurve(0)->SourceId, c->Id);
  EXPECT_EQ(page->Left.GetCurve(1)->SourceId, c->Id);
  EXPECT_EQ(page->Left.GetCurve(0)->Identifier, "C1");
  EXPECT_EQ(page->Left.GetCurve(1)->Identifier, "C2");
  EXPECT_FALSE(page->Left.GetCurve(0)->IsComplex());
  EXPECT_EQ(page->Left.GetCurve(0)->GetPointCount(), 100);
}

TEST_F(GraphProcThreadTest, TrendSlotsFollowTheChosenAnalyses) {
  TWekTrendParamRec t;
  // The slots count through TrendSlotNames from 0, which puts the minimum at 2 and the maximum at
  // 3.
  t.Flags = tf_MinimumCurve;
  {
    TRun run(host);
    run.Thread->SetTrendParams(t);
    run.go();
    EXPECT_EQ(run.status(), "");
  }
  TFakePage* page = host.Page(pk_TrendAnalysis);
  ASSERT_EQ(page->CurveCount(), 1);
  EXPECT_EQ(page->Left.GetCurve(0)->ProcSlot, 2);
  // A trend is drawn from the sources together, so its stamp is the page's id and not that of one
  // curve.
  EXPECT_EQ(page->Left.GetCurve(0)->SourceId, page->GraphId());
  // The smaller magnitude integral: A (around 1) against B (around 2).
  EXPECT_EQ(page->Left.GetCurve(0)->Legend, "Trend Analysis, Minimum (A)");
  // Choosing another analysis on the same page has to remove the minimum of the first run, not add
  // a curve beside it.
  t.Flags = tf_MaximumCurve;
  {
    TRun run(host);
    run.Thread->SetTrendParams(t);
    run.go();
    EXPECT_EQ(run.status(), "");
  }
  ASSERT_EQ(page->CurveCount(), 1);
  EXPECT_EQ(page->Left.GetCurve(0)->ProcSlot, 3);
  EXPECT_EQ(page->Left.GetCurve(0)->Legend, "Trend Analysis, Maximum (B)");
}

// Sources of equal magnitude integrals: the first selected one is the minimum, the maximum and
// the one closest to the mean.
TEST_F(GraphProcThreadTest, TrendTiesGoToTheFirstSource) {
  host.Main().Left.DeleteCurve(a);
  host.Main().Left.DeleteCurve(b);
  // Three equal constants have the same integral and the same distance to their mean, so the order
  // of insertion is what decides.
  for (const char* name : {"P", "Q", "R"})
    AddTestCurve(host.Main(), name, dom_Frequency, false, 200, 20, 20000, true, [](double) { return 2.0; });
  TWekTrendParamRec t;
  t.Flags = tf_MeanValue | tf_MinimumCurve | tf_MaximumCurve | tf_CloseToMean;
  TRun run(host);
  run.Thread->SetTrendParams(t);
  run.go();
  ASSERT_EQ(run.status(), "");
  const TFakePage* page = host.Page(pk_TrendAnalysis);
  std::vector<std::string> legends;
  // Slots 2 and up are the analyses that pick a source and name it in the legend; the mean in slot
  // 0 is left out. Sorting makes the comparison independent of the order in the list.
  for (int32_t i = 0; i < page->Left.GetCount(); ++i)
    if (page->Left.GetCurve(i)->ProcSlot >= 2) legends.push_back(page->Left.GetCurve(i)->Legend);
  std::sort(legends.begin(), legends.end());
  EXPECT_EQ(legends, (std::vector<std::string>{"Trend Analysis, Close to mean (P)", "Trend Analysis, Maximum (P)",
                                               "Trend Analysis, Minimum (P)"}));
}

TEST_F(GraphProcThreadTest, TrendWithoutMeanHasNoCloseToMean) {
  TWekTrendParamRec t;
  // Close to mean is asked for without the mean it is measured against, so SetTrendParams drops
  // that flag before the run starts. Two sources are present, which the deviation needs.
  t.Flags = tf_StdDeviation | tf_CloseToMean;
  TRun run(host);
  run.Thread->SetTrendParams(t);
  EXPECT_EQ(run.Thread->TrendParams().Flags, tf_StdDeviation);
  run.go();
  TFakePage* page = host.Page(pk_TrendAnalysis);
  ASSERT_EQ(page->CurveCount(), 1);
  EXPECT_EQ(page->Right.GetCount(), 1);  // the deviation sits on the right axis
}

// An abort in the second operation removes its results, also those of an
// earlier run; the first operation's results stay.
TEST_F(GraphProcThreadTest, AbortedOperationLeavesNoResultsEarlierOnesStay) {
  {
    TRun run(host);
    run.Thread->SetResamplingParams(linearPoints(40));
    run.go();
  }
  ASSERT_EQ(host.Page(pk_Resampling)->CurveCount(), 2);
  TRun run(host);
  run.Thread->AddOperation(pk_WindowedPart);
  run.Thread->SetResamplingParams(linearPoints(40));
  // The hook stops the thread when the second page is shown, by which time the windowed part has
  // finished. It holds run by reference, so run has to exist whenever the host shows a page.
  host.OnShow = [&run](int32_t Kind) {
    if (Kind == pk_Resampling) run.Thread->Terminate();
  };
  run.go();
  EXPECT_EQ(run.status(), "The process has been aborted");
  EXPECT_EQ(host.Page(pk_WindowedPart)->CurveCount(), 2);
  // The two resampling results of the first run go as well, because the rerun had taken them over
  // for re-use.
  EXPECT_EQ(host.Page(pk_Resampling)->CurveCount(), 0);
  EXPECT_FALSE(a->IsInProcess());
}

TEST_F(GraphProcThreadTest, FourierOfATimeResponseTakesAFifthOfTheResultRange) {
  host.Main().Left.DeleteCurve(a);
  host.Main().Left.DeleteCurve(b);
  AddTestCurve(host.Main(), "T", dom_Time, false, 1024, 0.0, 1.0, false,
               [](double t) { return std::exp(-t * 30.0); });
  host.Main().Flags = 0;
  TRun run(host);
  TWekFourierParamRec f;
  InitFourierParams(f);
  run.Thread->SetFourierParams(f);
  run.go();
  EXPECT_EQ(run.status(), "");
  TFakePage* page = host.Page(pk_FourierGeneral);
  ASSERT_EQ(page->CurveCount(), 1);
  const TCurveDataGraph* r = page->Left.GetCurve(0);
  EXPECT_EQ(r->GetDomainType(), dom_Frequency);
  // The new page asked for its x range (flag bit 0), took it and cleared the
  // bit: a fifth of the transform's range (which reaches the sampling rate),
  // rounded up to two significant digits.
  EXPECT_GT(r->GetXMax(), 400.0);
  // Rounding up an already rounded value changes nothing, so equality shows that the limit has
  // been rounded.
  EXPECT_DOUBLE_EQ(page->XRange.Max, CeilSignificant(page->XRange.Max));
  EXPECT_GE(page->XRange.Max, 0.2 * r->GetXMax());
  EXPECT_LE(page->XRange.Max, 0.5 * r->GetXMax());
  EXPECT_EQ(page->Flags & 1, 0);
}

// Splicing takes the first curve up to the splice point and the second above it: type 0 in
// selection order, type 1 swapped, type 2 with the curve that ends lower first, at its end.
TEST_F(GraphProcThreadTest, SplicingTypesChooseTheLowerCurveAndThePoint) {
  // One expected outcome. Below and Above are the values on either side of Point: 1 comes from Low
  // and 5 from High, so a value tells which curve it was taken from.
  struct TCase {
    int32_t Type;
    bool LowFirst;  // selection order: the curve up to 2000 before the one from 200
    double Point;   // splice point the result shows
    double Below, Above;
    const char* Legend;
  };
  // Low covers 20 to 2000 and High 200 to 20000, so 500 lies in both. Type 2 passes over the
  // SplicePoint of 500 and cuts at 2000, where Low ends, whichever curve was selected first.
  const TCase cases[] = {
      {0, true, 500.0, 1.0, 5.0, "Low + High"},  {0, false, 500.0, 5.0, 1.0, "High + Low"},
      {1, true, 500.0, 5.0, 1.0, "High + Low"},  {1, false, 500.0, 1.0, 5.0, "Low + High"},
      {2, true, 2000.0, 1.0, 5.0, "Low + High"}, {2, false, 2000.0, 1.0, 5.0, "Low + High"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.Type << (c.LowFirst ? ", low first" : ", high first"));
    // A new host for each case, as a result page left by the previous one would be re-used.
    TFakeHost h;
    const auto low = [&h] { AddTestCurve(h.Main(), "Low", dom_Frequency, false, 100, 20, 2000, true, [](double) { return 1.0; }); };
    const auto high = [&h] { AddTestCurve(h.Main(), "High", dom_Frequency, false, 100, 200, 20000, true, [](double) { return 5.0; }); };
    if (c.LowFirst) {
      low();
      high();
    } else {
      high();
      low();
    }
    ASSERT_EQ(h.Main().CurveCount(), 2);
    TWekSplicingParamRec s;
    s.SplicingType = c.Type;
    s.Equalizing = 0;  // values as they are
    s.SplicePoint = 500.0;
    TRun run(h);
    run.Thread->SetSplicingParams(s);
    run.go();
    ASSERT_EQ(run.status(), "");
    const TFakePage* page = h.Page(pk_Splicing);
    ASSERT_EQ(page->CurveCount(), 1);
    const TCurveDataGraph& r = *page->Left.GetCurve(0);
    EXPECT_EQ(r.Legend.rfind(std::string(c.Legend) + ", Splicing at ", 0), 0u) << r.Legend;
    ASSERT_GT(r.Count, 100);
    EXPECT_NEAR(r.GetXMin(), 20.0, 1e-9);
    EXPECT_NEAR(r.GetXMax(), 20000.0, 1e-6);
    for (int32_t i = 0; i < r.Count; ++i) {
      TComplex v;
      r.GetPoint(i, v);
      // A point exactly at the splice point belongs to the lower curve, hence the <=. The values
      // can be compared exactly because Equalizing 0 leaves them untouched.
      ASSERT_EQ(v.Re, r.GetX(i) <= c.Point ? c.Below : c.Above) << "x = " << r.GetX(i);
    }
  }
}

// Smoothing of a complex curve works on amplitude and continuous phase, or with the no-unwrap
// flag on the real and imaginary parts as they are.
TEST_F(GraphProcThreadTest, SmoothingUnwrapsThePhaseUnlessToldNot) {
  host.Main().Left.DeleteCurve(a);
  host.Main().Left.DeleteCurve(b);
  AddTestCurve(host.Main(), "C", dom_Frequency, true, 400, 20, 20000, true, smooth);
  // The second pass re-uses the result of the first, so it also shows that the continuous-phase
  // mark is taken back when the run works on plain parts.
  for (const bool noUnwrap : {false, true}) {
    TWekSmoothingParamRec s;
    InitSmoothingParams(s);
    s.SmoothingType = 1;
    s.SmoothingNoPhaseUnwrap = noUnwrap;
    TRun run(host);
    run.Thread->SetSmoothingParams(s);
    run.go();
    ASSERT_EQ(run.status(), "");
    const TCurveDataGraph& r = *host.Page(pk_Smoothing)->Left.GetCurve(0);
    ASSERT_GT(r.Count, 100);
    EXPECT_EQ(r.IsContinuousPhase(), !noUnwrap) << "no unwrap " << noUnwrap;
  }
}

// A time response alone on the unprocessed page.
TCurveDataGraph* OnlyTimeResponse(TFakeHost& Host) {
  // Deleting the first curve until none is left avoids indexing into a shrinking list. The
  // fixture's a and b are dead after this when its own host is passed.
  for (TCurveDataListGraph* l : {&Host.Main().Left, &Host.Main().Right})
    while (l->GetCount() > 0) l->DeleteCurve(l->GetCurve(0));
  return AddTestCurve(Host.Main(), "T", dom_Time, false, 1024, 0.0, 1.0, false,
                      [](double t) { return std::exp(-t * 30.0) * std::cos(t * 900.0); });
}

// The page of a forward transform shows up to a fifth of the sampling rate; a spectrum in
// "negative - 0 - positive" form is shown symmetric about 0, the other forms from the first bin.
TEST_F(GraphProcThreadTest, FourierGeneralRangeFollowsTheSpectrumForm) {
  // The time step is 1 / 1023 s, so the first bin lies at rate / N = 1023 / 1024, about 0.999 Hz.
  const double bin = 1023.0 / 1024.0;  // 1024 samples over 1 s: a rate of 1023 Hz
  for (const int32_t form : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "spectrum form " << form);
    TFakeHost h;
    OnlyTimeResponse(h);
    TRun run(h);
    TWekFourierParamRec f;
    InitFourierParams(f);
    f.FourierSpectrumForward = form;
    run.Thread->SetFourierParams(f);
    run.go();
    ASSERT_EQ(run.status(), "");
    const TFakePage* page = h.Page(pk_FourierGeneral);
    ASSERT_EQ(page->CurveCount(), 1);
    const TCurveDataGraph* r = page->Left.GetCurve(0);
    EXPECT_EQ(r->GetXMin() < 0.0, form == 1);
    EXPECT_EQ(page->XRange.Max, 210.0);  // 0.2 x 1023 rounded up to two digits
    if (form == 1) {
      EXPECT_EQ(page->XRange.Min, -210.0);
    } else {
      EXPECT_NEAR(page->XRange.Min, bin, 1e-9);
    }
  }
}

// Every operation of a run starts with an empty x range: a later page takes only what its
// own operation yields, as if run alone.
TEST_F(GraphProcThreadTest, EachOperationOfARunHasItsOwnXRange) {
  TWekFourierParamRec f;
  InitFourierParams(f);
  f.FourierSpectrumForward = 1;  // reaches below 0
  // The same operation on a host of its own gives the reference range, which the combined run
  // below has to match exactly.
  TFakeHost alone;
  OnlyTimeResponse(alone);
  {
    TRun run(alone);
    run.Thread->AddOperation(pk_GroupDelay);
    run.go();
    ASSERT_EQ(run.status(), "");
  }
  const TRange want = alone.Page(pk_GroupDelay)->XRange;
  // An empty reference, or one reaching below 0, would let the final comparison pass without
  // proving anything.
  ASSERT_LT(want.Min, want.Max);
  ASSERT_GE(want.Min, 0.0);

  OnlyTimeResponse(host);
  TRun run(host);
  run.Thread->SetFourierParams(f);
  run.Thread->AddOperation(pk_GroupDelay);
  run.go();
  ASSERT_EQ(run.status(), "");
  EXPECT_LT(host.Page(pk_FourierGeneral)->XRange.Min, 0.0);
  EXPECT_EQ(host.Page(pk_GroupDelay)->XRange, want);
}

TEST_F(GraphProcThreadTest, NToNFormulaComputesEveryCurveAndFreesItsParser) {
  auto parser = std::make_unique<TNumParser>();
  // x and z are the names the formula may use; z is the curve's value, as the doubled real part at
  // point 10 shows.
  parser->DeclareConstants("x z");
  parser->AddFormulaText("2*z");
  TWekFormulaParamOrdiRec rec;
  rec.Kind = 0;
  TRun run(host);
  // The parser moves into the thread, which owns it from here on, so the test must not touch it
  // afterwards.
  run.Thread->SetOrdinateFormula(std::move(parser), rec);
  run.go();
  EXPECT_EQ(run.status(), "");
  TFakePage* page = host.Page(pk_CalcCurvesNToN);
  ASSERT_EQ(page->CurveCount(), 2);
  TComplex v0, s0;
  page->Left.GetCurve(0)->GetPoint(10, v0);
  a->GetPoint(10, s0);
  EXPECT_NEAR(v0.Re, 2.0 * s0.Re, 1e-12);
}

TEST_F(GraphProcThreadTest, NormalizationToACurveHoldsTheReferenceBusyWhileRunning) {
  TWekNormParamRec n;
  n.Component = 0;
  // Target 5 with b's creation stamp makes b the reference. It is a source as well, so its process
  // count reaches 2 during the run.
  n.Target = 5;
  n.RefCurveStamp = b->Id;
  bool busyMeanwhile = false;
  TRun run(host);
  run.Thread->SetNormParams(n);
  host.OnShow = [&](int32_t) { busyMeanwhile = b->ProcessCount == 2; };  // source and reference
  run.go();
  EXPECT_EQ(run.status(), "");
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_FALSE(b->IsInProcess());
  TFakePage* page = host.Page(pk_Normalization);
  ASSERT_EQ(page->CurveCount(), 2);
  EXPECT_EQ(page->Left.GetCurve(0)->History.substr(page->Left.GetCurve(0)->History.rfind("Normalization")),
            "Normalization (To original curve)");
}

TEST_F(GraphProcThreadTest, ASourceOfUnknownDomainFailsTheEnergyTimeCurve) {
  // B keeps a known domain, yet one unsuitable source fails the whole operation: the page is made
  // but stays without curves.
  a->SetDomainType(dom_Other);
  TRun run(host);
  run.Thread->AddOperation(pk_EnergyTimeCurve);
  run.go();
  EXPECT_EQ(run.status(), SDomainNotSpecified);
  EXPECT_EQ(host.Page(pk_EnergyTimeCurve)->CurveCount(), 0);
}

TEST(WorkTwinTest, HandsPointsAndTextsOverAndKeepsIdentity) {
  TCurveDataListGraph list(nullptr);
  TCurveDataGraph* r = list.AddCurve(nullptr, 0, false, "R");
  r->Legend = "Result";
  r->SourceId = 42;
  r->SetNumber(3);
  // The id and the number are the result's identity, which the hand-over must not touch; points,
  // domain, kind and history come from the twin.
  const int64_t id = r->Id;
  auto w = MakeWorkTwin(*r);
  EXPECT_EQ(w->Legend, "Result");
  EXPECT_EQ(w->SourceId, 42);
  w->Init(3, 1);
  for (int i = 0; i < 3; ++i) w->AddPoint(i, i, -i);
  w->UpdateXRange();
  w->SetDomainType(dom_Time);
  w->AddHistory("made");
  TakeWorkResult(*r, *w);
  EXPECT_EQ(r->Id, id);
  EXPECT_EQ(r->Pen.Number, 3);
  EXPECT_EQ(r->GetPointCount(), 3);
  EXPECT_TRUE(r->IsComplex());
  EXPECT_EQ(r->GetDomainType(), dom_Time);
  EXPECT_EQ(r->History, "made");
  TComplex v;
  r->GetPoint(2, v);
  EXPECT_EQ(v.Im, -2.0);
  EXPECT_EQ(w->GetPointCount(), 0);
}

}  // namespace
}  // namespace kelo
