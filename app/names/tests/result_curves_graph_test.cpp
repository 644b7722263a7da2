/*
 * Runs the Z axis adaptation through the adapter on real curve graphs, to show that display type,
 * request bits, forgotten range and curve lookup reach the graph behind it.
 */
#include "app/names/result_curves_graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/names/names.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

TEST(ResultCurvesGraph, AdaptationReachesTheCurvesGraph) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  TQGraph_Curves source, result;
  source.SetZLBodeType(bt_Real);
  result.SetZLBodeType(bt_Real);
  // A range that fits the linear display only; if it survived the switch to decibels, the bounds
  // checked below would fail.
  result.SetZLRange(TRange{-1.0, 1.0});
  TCurveDataGraph* c = result.NewCurveZL(40, false, "etc", false);
  for (int32_t i = 0; i < 40; ++i) c->AddPoint(0.001 * i, std::exp(-0.1 * i), 0.0);
  c->UpdateXRange();

  TResultCurvesGraph src(source), res(result);
  int32_t request = 0;
  AdaptResultCurvesZAxes(pk_EnergyTimeCurve, 2, 0, request, res, src, 0);
  EXPECT_EQ(result.GetZLBodeType(), bt_LeveldB);
  EXPECT_EQ(result.GetZRBodeType(), bt_LeveldB);
  EXPECT_EQ(request & (rr_ZLeft | rr_ZRight), rr_ZLeft | rr_ZRight);
  // The range of the new display type is forgotten and comes from the curves again.
  result.CheckXRange(request);
  // The curve falls from 1 to exp(-3.9), about 0.02, which is 0 dB down to about -33.9 dB.
  const TRange r = result.GetZLRange();
  EXPECT_LE(r.Min, -30.0);
  EXPECT_GE(r.Max, 0.0);
  EXPECT_EQ(res.FindCurveByStamp(c->Id), c);
  EXPECT_EQ(FindFirstCurveByStamp({12345, c->Id}, res), c);
  EXPECT_TRUE(result.IsModified());
}
