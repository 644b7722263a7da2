#pragma once
// The axis part of the result-adaptation interfaces over a graph control G
// (curves or contour graph): x axis, unit types, legend texts and formats.
// Setters mark the graph modified. Base is IResultCurvesGraph or IResultContour.
#include <string>

#include "app/names/result_adapt.h"

namespace kelo {

template <class Base, class G>
class TResultGraphAxes : public Base {
 public:
  explicit TResultGraphAxes(G& Graph) : g_(Graph) {}

  void GetXStep(TAxisStepRec& Step) const override { g_.GetXStep(Step); }
  void SetXStep(const TAxisStepRec& Step) override {
    g_.SetXStep(Step);
    g_.SetModified();
  }
  void SetXScaleType(int32_t ScaleType) override {
    g_.SetXScaleType(ScaleType);
    g_.SetModified();
  }
  void GetXRange(TRange& Range) const override { Range = g_.GetXRange(); }
  void SetXRange(const TRange& Range) override {
    g_.SetXRange(Range);
    g_.SetModified();
  }
  void SetAxisUnitType(int32_t Axis, int32_t UnitType) override {
    g_.SetAxisUnitType(Axis, UnitType);
    g_.SetModified();
  }
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override {
    g_.SetAxisLegendText(Axis, Text);
    g_.SetModified();
  }
  void GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const override {
    g_.GetLegendFormat(Axis, false, Format);
  }
  void SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) override {
    g_.SetLegendFormat(Axis, Format);
    g_.SetModified();
  }

 protected:
  G& g_;
};

}  // namespace kelo
