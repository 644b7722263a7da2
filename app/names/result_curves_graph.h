#pragma once
// A curves graph as the result adaptation sees it.
#include "app/names/result_adapt.h"

namespace kelo {

class TQGraph_Curves;

class TResultCurvesGraph : public IResultCurvesGraph {
 public:
  explicit TResultCurvesGraph(TQGraph_Curves& Graph) : g_(Graph) {}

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
  int32_t GetZBodeType(int32_t Side) const override;
  void SetZBodeType(int32_t Side, int32_t BodeType) override;
  // Forgets the range of the axis' current display type, so that the next
  // automatic ranging starts afresh instead of relative to the old range.
  void ResetZRangeLimits(int32_t Side) override;
  TCurveDataGraph* FindCurveByStamp(int64_t Stamp) const override;

 private:
  TQGraph_Curves& g_;
};

}  // namespace kelo
