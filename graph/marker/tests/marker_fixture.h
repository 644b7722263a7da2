#pragma once
// A marker graph with a real x axis laid out at a fixed size, for the marker tests.
#include <gtest/gtest.h>

#include <memory>

#include "graph/axes/qaxis.h"
#include "graph/marker/qgraph_marker.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo::marker_tests {

// A marker graph whose y axis spans 0..1 (as a contour graph's would).
class TYGraph : public TQGraph_Marker {
 public:
  void GetYRangeRec(TAxisRangeRec& Rec) override {
    FillAxisRangeRec(ai_Y, Rec);
    Rec.Range = TRange{0.0, 1.0};
  }
};

class MarkerGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
  void TearDown() override { SetXAxisFactory({}); }

  template <typename G = TQGraph_Marker>
  static std::unique_ptr<G> makeGraph(TRange XRange = {0.0, 100.0}, int32_t Kind = gk_Cartesian, int w = 400,
                                      int h = 300) {
    auto g = std::make_unique<G>();
    g->SetPpi(96);
    g->Layout().Fonts.DynGraph = false;
    g->Layout().General.Sizing = 0;
    if (Kind != gk_Cartesian) g->SetGraphKind(Kind);
    g->resize(w, h);
    g->SetXRange(XRange);
    g->RebuildBuffer();
    return g;
  }
};

}  // namespace kelo::marker_tests
