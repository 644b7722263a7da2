#include "curves_window/core/graph_proc_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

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

struct TRun {
  explicit TRun(TFakeHost& Host) : Thread(std::make_unique<TGraphProcThread>(&Host)) {}
  std::unique_ptr<TGraphProcThread> Thread;
  void go() {
    Thread->Start();
    Thread->WaitFor();
    platform::ProcessPendingCalls();
  }
  std::string status() const { return Thread->StatusText(); }
};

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
  page->Left.DeleteCurve(second);
  {
    TRun run(host);
    run.Thread->SetResamplingParams(linearPoints(80));
    run.go();
    EXPECT_EQ(run.status(), "");
  }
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
  b->SetHidden(true);  // not used by calculations
  TRun run(host);
  run.Thread->SetCombineParams(pk_MakeComplex, {});
  run.go();
  EXPECT_EQ(run.status(), STwoCurvesForComplex);
}

TEST_F(GraphProcThreadTest, MakeScalarSplitsOnlyTheComplexSources) {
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
  EXPECT_EQ(page->Left.GetCurve(0)->SourceId, page->GraphId());
  // The smaller magnitude integral: A (around 1) against B (around 2).
  EXPECT_EQ(page->Left.GetCurve(0)->Legend, "Trend Analysis, Minimum (A)");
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

TEST_F(GraphProcThreadTest, TrendWithoutMeanHasNoCloseToMean) {
  TWekTrendParamRec t;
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
  host.OnShow = [&run](int32_t Kind) {
    if (Kind == pk_Resampling) run.Thread->Terminate();
  };
  run.go();
  EXPECT_EQ(run.status(), "The process has been aborted");
  EXPECT_EQ(host.Page(pk_WindowedPart)->CurveCount(), 2);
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
  EXPECT_DOUBLE_EQ(page->XRange.Max, CeilSignificant(page->XRange.Max));
  EXPECT_GE(page->XRange.Max, 0.2 * r->GetXMax());
  EXPECT_LE(page->XRange.Max, 0.5 * r->GetXMax());
  EXPECT_EQ(page->Flags & 1, 0);
}

TEST_F(GraphProcThreadTest, NToNFormulaComputesEveryCurveAndFreesItsParser) {
  auto parser = std::make_unique<TNumParser>();
  parser->DeclareConstants("x z");
  parser->AddFormulaText("2*z");
  TWekFormulaParamOrdiRec rec;
  rec.Kind = 0;
  TRun run(host);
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
  a->SetDomainType(dom_Other);
  TRun run(host);
  run.Thread->AddOperation(pk_EnergyTimeCurve);
  run.go();
  EXPECT_EQ(run.status(), SDomainNotSpecified);
  EXPECT_EQ(host.Page(pk_EnergyTimeCurve)->CurveCount(), 0);
}

// A stop is seen inside a long curve, not only between curves: the work asks
// at least once per 2^16 points.
TEST(GraphProcThreadAbortTest, LongCurvesAreWorkedWithAbortChecksInside) {
  // Counts the abort checks of the work steps.
  class TCountingThread : public TGraphProcThread {
   public:
    using TGraphProcThread::TGraphProcThread;
    ~TCountingThread() override {
      Terminate();
      WaitFor();
    }
    std::atomic<int64_t> Checks{0};

   protected:
    bool AbortRequested() override {
      ++Checks;
      return TGraphProcThread::AbortRequested();
    }
  };
  constexpr int32_t N = 1 << 20;
  struct TCase {
    const char* Name;
    std::function<void(TGraphProcThread&)> Set;
  };
  TWekNormParamRec atX;
  atX.Component = 1;
  atX.Target = 0;
  atX.RefValue1 = 1000.0;
  TWekNormParamRec toMax = atX;
  toMax.Target = 7;
  TWekFormulaParamOrdiRec real;
  real.Kind = 0;
  const TCase cases[] = {
      {"normalization at x", [&](TGraphProcThread& T) { T.SetNormParams(atX); }},
      {"normalization to the maximum", [&](TGraphProcThread& T) { T.SetNormParams(toMax); }},
      {"n->n formula",
       [&](TGraphProcThread& T) {
         auto parser = std::make_unique<TNumParser>();
         parser->DeclareConstants("x z");
         parser->AddFormulaText("2*z");
         T.SetOrdinateFormula(std::move(parser), real);
       }},
      {"windowed part", [](TGraphProcThread& T) { T.AddOperation(pk_WindowedPart); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeHost host;
    AddTestCurve(host.Main(), "Long", dom_Frequency, false, N, 20, 20000, true, smooth);
    TCountingThread t(&host);
    c.Set(t);
    t.Start();
    t.WaitFor();
    platform::ProcessPendingCalls();
    EXPECT_EQ(t.StatusText(), "");
    EXPECT_GE(t.Checks.load(), N >> 16);
  }
}

TEST(WorkTwinTest, HandsPointsAndTextsOverAndKeepsIdentity) {
  TCurveDataListGraph list(nullptr);
  TCurveDataGraph* r = list.AddCurve(nullptr, 0, false, "R");
  r->Legend = "Result";
  r->SourceId = 42;
  r->SetNumber(3);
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
