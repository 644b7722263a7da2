/*
 * Passes the y axis and level axis calls of the result adaptation on to the contour control.
 */
#include "app/names/result_contour_graph.h"

#include "graph_contour/control/qgraph_contour.h"

namespace kelo {

int32_t TResultContourGraph::GetAxisUnitType(int32_t Axis) const {
  // The control wants a display type along with the axis; only the value axis has one, so the
  // others pass 0.
  return g_.GetAxisUnitType(Axis, Axis == ra_Z ? g_.GetZBodeType() : 0);
}

void TResultContourGraph::GetYRange(TRange& Range) const { Range = g_.GetYRange(); }

void TResultContourGraph::SetYRange(const TRange& Range) { g_.SetYRange(Range); }

void TResultContourGraph::SetYAxisType(int32_t ScaleType) { g_.SetYAxisType(ScaleType); }

int32_t TResultContourGraph::GetZBodeType() const { return g_.GetZBodeType(); }

void TResultContourGraph::SetZBodeType(int32_t BodeType) { g_.SetZBodeType(BodeType); }

void TResultContourGraph::ResetLevelRanges() { g_.ResetZRangeLimits(); }

}  // namespace kelo
