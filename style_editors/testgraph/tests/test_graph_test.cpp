// The style test graph: where its example curves lie for a layout style, which
// styles it takes, and the right-ordinate toggle.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"
#include "style_editors/testgraph/test_graph.h"

using namespace kelo;

namespace {

// gtest makes a new fixture object and runs SetUp before each test body, so both calls are done
// before a test builds its first form. Qt needs an application object before a widget can be
// constructed.
class TestGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

// One style is asked for several graph kinds and axes. The usable pairs must come back as they
// are, the right ordinate with 5 above 1 must fall back to -1..1, and the polar graph must not
// take over the Cartesian limits.
TEST_F(TestGraph, RangesFollowTheDefaultRangesOfTheStyle) {
  TGraphStyle_Layout s("S");
  s.DefRanges.CartesianZLeft.BodeType = bt_LeveldB;
  s.DefRanges.CartesianZLeft.RangeMin = -40;
  s.DefRanges.CartesianZLeft.RangeMax = 0;
  s.DefRanges.CartesianX.RangeMin = 20;
  s.DefRanges.CartesianX.RangeMax = 20000;
  s.DefRanges.CartesianZRight.RangeMin = 5;  // min above max: not a range
  s.DefRanges.CartesianZRight.RangeMax = 1;
  s.DefRanges.ContourY.RangeMin = -90;
  s.DefRanges.ContourY.RangeMax = 90;
  struct Case {
    int32_t Kind, Axis;
    double Min, Max;
  };
  // The left ordinate is given in dB but expected as linear amplitude: -40 dB is 10^(-40/20) =
  // 0.01 and 0 dB is 10^0 = 1.
  for (const Case& c : {Case{gk_Cartesian, ai_X, 20, 20000}, Case{gk_Cartesian, ai_Left, 0.01, 1},
                        Case{gk_Cartesian, ai_Right, -1, 1}, Case{gk_Polar, ai_X, -180, 180},
                        Case{gk_Polar, ai_Left, -1, 1}, Case{gk_Contour, ai_Y, -90, 90},
                        Case{gk_Contour, ai_Value, -1, 1}}) {
    const TRange r = TForm_TestGraph::GetTestRange(s, c.Kind, c.Axis);
    // The kind and axis are streamed into the failure text because the loop runs through one line
    // of code for all cases.
    EXPECT_NEAR(r.Min, c.Min, 1e-12) << c.Kind << "/" << c.Axis;
    EXPECT_NEAR(r.Max, c.Max, 1e-12) << c.Kind << "/" << c.Axis;
  }
}

// An odd count puts a sample exactly at the centre: with 31 points over 10..30, index 15 lies at x
// = 20, where the sinc has its peak of 1 times the upper limit 2.
TEST_F(TestGraph, TestCurvesAreSincsSpanningTheRange) {
  TCurveDataBase c(31, true);
  TForm_TestGraph::FillTestCurve(TRange{10, 30}, TRange{-2, 2}, c, 0.0);
  ASSERT_EQ(c.Count, 31);
  EXPECT_DOUBLE_EQ(c.GetX(0), 10);
  EXPECT_DOUBLE_EQ(c.GetX(30), 30);
  TComplex v;
  c.GetScaledValue(15, false, v);
  EXPECT_DOUBLE_EQ(v.Re, 2.0);  // sinc(0) = 1 at the centre
  c.GetScaledValue(0, false, v);
  EXPECT_NEAR(v.Re, 0.0, 1e-12);  // sinc(-2 pi) = 0
  // With both ends at 3 the range has no width, and the curve is expected to end up with no points
  // at all.
  TCurveDataBase flat(10, true);
  TForm_TestGraph::FillTestCurve(TRange{3, 3}, TRange{-1, 1}, flat, 0.0);
  EXPECT_EQ(flat.Count, 0);
}

TEST_F(TestGraph, TakesLayoutAndAnnotationStylesOnly) {
  TForm_TestGraph w;
  TGraphStyle_Layout automatic("Auto");
  w.ApplyStyle(&automatic);
  EXPECT_EQ(w.windowTitle().toStdString(), "Style: Auto");
  // Indices 0 to 11 are expected to start at -1, and the ones from 12 on at -180.
  for (size_t i = 0; i < w.TestCurves.size(); ++i) {
    EXPECT_EQ(w.TestCurves[i]->Count, 30);
    EXPECT_NEAR(w.TestCurves[i]->XRange.Min, i < 12 ? -1 : -180, 1e-9);  // polar curves go round
  }
  // A picture style must be ignored as a whole: both the window title and the layout of the graph
  // still show the style applied before.
  TGraphStyle_Picture picture("Pic");
  w.ApplyStyle(&picture);
  EXPECT_EQ(w.windowTitle().toStdString(), "Style: Auto");
  EXPECT_EQ(w.Graph_Cartesian->Layout().Name, "Auto");

  TGraphStyle_Annot annot("Boxes");
  annot.Params().Shape = ash_Ellipse;
  // The polar graph is made current first, because the new annotation is expected there. The
  // assertion on the count then guards the call to First.
  w.SetGraphKind(gk_Polar);
  w.NewAnnotation();
  ASSERT_EQ(w.Graph_Polar->Annotations.Count(), 1);
  w.ApplyStyle(&annot);
  EXPECT_EQ(w.Graph_Polar->Annotations.First()->Param().Shape, ash_Ellipse);
}

TEST_F(TestGraph, WithoutAStyleAsksTheOwnerForItsSelection) {
  TGraphStyle_Layout chosen("Chosen");
  std::vector<int32_t> asked;
  // The callback holds references to chosen and asked. Both are declared before the form, so they
  // are destroyed after it and stay valid for as long as it can call back.
  TForm_TestGraph w(nullptr, [&](int32_t Kind) -> const TGraphStyle_Base* {
    asked.push_back(Kind);
    return Kind == gst_Layout ? &chosen : nullptr;
  });
  w.ApplyStyle(nullptr);
  // Comparing the whole vector also checks that the owner was asked exactly once, and for no kind
  // other than the layout.
  EXPECT_EQ(asked, std::vector<int32_t>{gst_Layout});
  EXPECT_EQ(w.Graph_Polar->Layout().Name, "Chosen");
}

TEST_F(TestGraph, RightOrdinateToggleMovesTheRightCurvesAndBack) {
  TForm_TestGraph w;
  auto onRight = [](TQGraph_Curves* G, TCurveDataGraph* C) { return G->GetCurvesZR().Contains(C); };
  // The first toggle must take the curves off the right ordinate, so the second one shows that the
  // way back restores them in both graphs.
  w.ToggleRightCurves();
  EXPECT_FALSE(onRight(w.Graph_Cartesian, w.TestCurves[6]));
  EXPECT_FALSE(onRight(w.Graph_Polar, w.TestCurves[23]));
  w.ToggleRightCurves();
  EXPECT_TRUE(onRight(w.Graph_Cartesian, w.TestCurves[6]));
  EXPECT_TRUE(onRight(w.Graph_Polar, w.TestCurves[23]));
  EXPECT_EQ(w.TestCurves[6]->Status, cst_System);
}

TEST_F(TestGraph, ViewsSwitchCaptionAndPlainColour) {
  TForm_TestGraph w;
  w.SetExportView(true);
  EXPECT_TRUE(w.Graph_Cartesian->IsCaptionShown());
  EXPECT_EQ(w.Graph_Cartesian->UsePlainColour, 1);
  w.SetExportView(false);
  EXPECT_FALSE(w.Graph_Polar->IsCaptionShown());
  EXPECT_TRUE(w.Action_ViewScreen->isChecked());
}

}  // namespace

// The anonymous namespace has ended, but its names stay visible in the rest of this translation
// unit, so the fixture can still be used here.
TEST_F(TestGraph, ContourExampleSpansTheContourRanges) {
  TForm_TestGraph w;
  TGraphStyle_Layout s("S");
  s.DefRanges.ContourX.RangeMin = 100;
  s.DefRanges.ContourX.RangeMax = 300;
  s.DefRanges.ContourY.RangeMin = -90;
  s.DefRanges.ContourY.RangeMax = 90;
  s.DefRanges.ContourZ.RangeMin = -20;
  s.DefRanges.ContourZ.RangeMax = 0;
  w.ApplyStyle(&s);
  TCurveDataListGraph& list = w.Graph_Contour->GetData();
  // The assertion ends the test before curves are fetched by index from a list that is too short.
  ASSERT_GT(list.GetCount(), 2);
  const int32_t last = list.GetCount() - 1;
  EXPECT_DOUBLE_EQ(list.GetCurve(0)->GetParamValue(), -90);
  EXPECT_DOUBLE_EQ(list.GetCurve(last)->GetParamValue(), 90);
  TCurveDataGraph* middle = list.GetCurve(last / 2);
  ASSERT_GT(middle->Count, 2);
  EXPECT_DOUBLE_EQ(middle->GetX(0), 100);
  EXPECT_DOUBLE_EQ(middle->GetX(middle->Count - 1), 300);
  // The surface stays inside the value range and nearly reaches its top at the centre.
  double top = -1e9;
  for (int32_t j = 0; j <= last; ++j)
    for (int32_t k = 0; k < list.GetCurve(j)->Count; ++k) {
      TComplex v;
      list.GetCurve(j)->GetScaledValue(k, false, v);
      EXPECT_GE(v.Re, -20 - 1e-9);
      EXPECT_LE(v.Re, 1e-9);
      top = std::max(top, v.Re);
    }
  // The grid need not hit the peak exactly, so the highest sample may lie up to 0.5 below the
  // upper limit 0, which is 2.5 % of the range of 20.
  EXPECT_GT(top, -0.5);
  w.SetGraphKind(gk_Contour);
  EXPECT_TRUE(w.IsContourShown());
  EXPECT_EQ(w.GetGraphKind(), gk_Contour);
}
