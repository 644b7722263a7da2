#pragma once
// A contour graph as the result adaptation sees it.
#include "app/names/result_adapt.h"

namespace kelo {

class TQGraph_Contour;

class TResultContourGraph : public IResultContour {
 public:
  explicit TResultContourGraph(TQGraph_Contour& Graph) : g_(Graph) {}

  void GetXStep(TAxisStepRec& Step) const override;
  void SetXStep(const TAxisStepRec& Step) override;
  void SetXScaleType(int32_t ScaleType) override;
  void GetXRange(TRange& Range) const override;
  void SetXRange(const TRange& Range) override;
  int32_t GetAxisUnitType(int32_t Axis) const override;
  void SetAxisUnitType(int32_t Axis, int32_t UnitType) override;
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override;
  void GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const override;
  void SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) override;
  void GetYRange(TRange& Range) const override;
  void SetYRange(const TRange& Range) override;
  void SetYAxisType(int32_t ScaleType) override;
  int32_t GetZBodeType() const override;
  void SetZBodeType(int32_t BodeType) override;
  void ResetLevelRanges() override;

 private:
  TQGraph_Contour& g_;
};

}  // namespace kelo
