/*
 * Passes value axis and curve lookup calls on to the curves control.
 */
#include "app/names/result_curves_graph.h"

#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

int32_t TResultCurvesGraph::GetAxisUnitType(int32_t Axis) const {
  // Each value axis' unit is asked for with its own side's display type.
  const int32_t bode = Axis == ra_ZLeft ? g_.GetZBodeType(0) : Axis == ra_ZRight ? g_.GetZBodeType(1) : 0;
  return g_.GetAxisUnitType(Axis, bode);
}

int32_t TResultCurvesGraph::GetZBodeType(int32_t Side) const { return g_.GetZBodeType(Side); }

void TResultCurvesGraph::SetZBodeType(int32_t Side, int32_t BodeType) { g_.SetZBodeType(Side, BodeType); }

void TResultCurvesGraph::ResetZRangeLimits(int32_t Side) {
  TValueAxisModel& m = g_.ValueAxis(Side).Model;
  // Only the current display type's entry is cleared; a caller changing the type must do that
  // first.
  const size_t b = static_cast<size_t>(TValueAxisModel::idx(m.GetBodeType()));
  m.Data.LinRanges[b] = TRange{0.0, 0.0};
  m.Data.LogEnds[b] = TAxisLogEnds{};
  // The model was written directly, not through a setter of the control.
  g_.SetModified();
}

TCurveDataGraph* TResultCurvesGraph::FindCurveByStamp(int64_t Stamp) const { return g_.FindCurve(Stamp); }

}  // namespace kelo
