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

// A contour-like marker graph with a colour level legend over -40..0 whose
// ticks stand every 10.
class TLevelGraph : public TYGraph {
 public:
  bool HasLegendListbox(bool) const override { return true; }
  void GetValueRangeRec(TAxisRangeRec& Rec) override {
    FillAxisRangeRec(ai_Value, Rec);
    Rec.Range = TRange{-40.0, 0.0};
  }
  bool LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                 TRange& ValueRange) override {
    const TRect& l = Areas().LevelLegend;
    FullPixels = TPoint{l.Top, l.Bottom};
    for (double v = -40.0; v < 0.0; v += 10.0) {
      int32_t lo = 0, hi = 0;  // rows of v and v + 10 (higher values further up)
      if (!LevelToPixel(v, lo) || !LevelToPixel(v + 10.0, hi)) return false;
      if (hi <= FromPixel && ToPixel <= lo) {
        TickPixels = TPoint{hi, lo};
        ValueRange = TRange{v, v + 10.0};
        return true;
      }
    }
    return false;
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
