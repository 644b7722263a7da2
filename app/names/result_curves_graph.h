#pragma once
// A curves graph as the result adaptation sees it.
#include "app/names/result_graph_axes.h"

namespace kelo {

class TQGraph_Curves;

class TResultCurvesGraph : public TResultGraphAxes<IResultCurvesGraph, TQGraph_Curves> {
 public:
  explicit TResultCurvesGraph(TQGraph_Curves& Graph) : TResultGraphAxes(Graph) {}

  int32_t GetAxisUnitType(int32_t Axis) const override;
  int32_t GetZBodeType(int32_t Side) const override;
  void SetZBodeType(int32_t Side, int32_t BodeType) override;
  // Forgets the range of the axis' current display type, so that the next
  // automatic ranging starts afresh instead of relative to the old range.
  void ResetZRangeLimits(int32_t Side) override;
  TCurveDataGraph* FindCurveByStamp(int64_t Stamp) const override;
};

}  // namespace kelo
