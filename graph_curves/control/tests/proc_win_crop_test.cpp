// Replacing curves by their part inside the process window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curvedata/model/graph_curve.h"
#include "graph/axes/qaxis.h"
#include "graph/marker/proc_win.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// Each test runs with the Qt application up and an x axis factory installed. TearDown puts an
// empty factory back, so nothing installed here reaches tests that run later in the same process.
class ProcWinCrop : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  void TearDown() override { SetXAxisFactory({}); }
};

// Samples at x = 0, 10, ..., 100 with value x / 10 (complex: imaginary part -x).
TCurveDataGraph* addRamp(TQGraph_Curves& G, bool Right) {
  TCurveDataGraph* c = Right ? G.NewCurveZR(11, true, "r", false) : G.NewCurveZL(11, true, "l", false);
  for (int32_t i = 0; i <= 10; ++i) c->AddPoint(10.0 * i, i, -10.0 * i);
  c->UpdateXRange();
  return c;
}

}  // namespace

TEST_F(ProcWinCrop, CurvesKeepTheirSamplesInsideTheWindow) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double Lo, Hi;
    bool WantCut;
    int32_t WantCount;
    double WantFirst, WantLast;
  };
  // Bounds lie between samples in the first row: 25 to 62 keeps 30, 40, 50 and 60, so four points
  // remain.
  const Case cases[] = {
      {25.0, 62.0, true, 4, 30.0, 60.0},
      {30.0, 60.0, true, 4, 30.0, 60.0},  // bounds on samples keep them
      {-inf, 15.0, true, 2, 0.0, 10.0},
      {-5.0, 200.0, false, 11, 0.0, 100.0},  // all inside: nothing to cut
      {41.0, 49.0, false, 11, 0.0, 100.0},   // none inside: the curve stays whole
  };
  TQGraph_Curves g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lo);
    // Each row gets a fresh ramp, because a successful cut changes the curve for good.
    TCurveDataGraph* curve = addRamp(g, false);
    EXPECT_EQ(CropCurveToAbscissae(*curve, c.Lo, c.Hi), c.WantCut);
    ASSERT_EQ(curve->GetPointCount(), c.WantCount);
    EXPECT_EQ(curve->GetX(0), c.WantFirst);
    EXPECT_EQ(curve->GetX(c.WantCount - 1), c.WantLast);
    TComplex v;
    curve->GetPoint(0, v);
    // The values have to move together with the abscissae: a curve now starting at x = 30 must
    // start with 3 and -30.
    EXPECT_EQ(v.Re, c.WantFirst / 10.0);
    EXPECT_EQ(v.Im, -c.WantFirst);
  }
}

TEST_F(ProcWinCrop, BothListsAreCutToTheWindowWithAHistoryLine) {
  TQGraph_Curves g;
  g.resize(400, 300);
  TCurveDataGraph* left = addRamp(g, false);
  TCurveDataGraph* right = addRamp(g, true);
  g.Refresh(1 | 4);
  g.RebuildBuffer();
  g.SetProcessWindowActive(true);
  TProcWinRec r;
  r.Active = true;
  r.Kind = 2;
  // The lower edge is soft, so the cut starts from LowerA = 15 and the first sample kept is 20.
  // The last one kept is 70, so the upper cut falls short of UpperA = 80, whose sample would
  // otherwise have stayed.
  r.LowerA = 15.0, r.LowerB = 25.0, r.UpperB = 70.0, r.UpperA = 80.0;
  r.LowerSoft = true;  // a Hann edge keeps its taper: from x10 on
  g.ProcWin().SetRecord(r);
  g.CropToProcessWindow();
  for (TCurveDataGraph* c : {left, right}) {
    ASSERT_EQ(c->GetPointCount(), 6);
    EXPECT_EQ(c->GetX(0), 20.0);
    EXPECT_EQ(c->GetX(5), 70.0);
    EXPECT_NE(c->History.find("process window"), std::string::npos);
  }
}
