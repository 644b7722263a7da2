#include "app/names/result_contour_graph.h"

#include "graph_contour/control/qgraph_contour.h"

namespace kelo {

void TResultContourGraph::GetXStep(TAxisStepRec& Step) const { g_.GetXStep(Step); }

void TResultContourGraph::SetXStep(const TAxisStepRec& Step) {
  g_.SetXStep(Step);
  g_.SetModified();
}

void TResultContourGraph::SetXScaleType(int32_t ScaleType) {
  g_.SetXScaleType(ScaleType);
  g_.SetModified();
}

void TResultContourGraph::GetXRange(TRange& Range) const { Range = g_.GetXRange(); }

void TResultContourGraph::SetXRange(const TRange& Range) {
  g_.SetXRange(Range);
  g_.SetModified();
}

int32_t TResultContourGraph::GetAxisUnitType(int32_t Axis) const {
  return g_.GetAxisUnitType(Axis, Axis == ra_Z ? g_.GetZBodeType() : 0);
}

void TResultContourGraph::SetAxisUnitType(int32_t Axis, int32_t UnitType) {
  g_.SetAxisUnitType(Axis, UnitType);
  g_.SetModified();
}

void TResultContourGraph::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  g_.SetAxisLegendText(Axis, Text);
  g_.SetModified();
}

void TResultContourGraph::GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const {
  g_.GetLegendFormat(Axis, false, Format);
}

void TResultContourGraph::SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) {
  g_.SetLegendFormat(Axis, Format);
  g_.SetModified();
}

void TResultContourGraph::GetYRange(TRange& Range) const { Range = g_.GetYRange(); }

void TResultContourGraph::SetYRange(const TRange& Range) { g_.SetYRange(Range); }

void TResultContourGraph::SetYAxisType(int32_t ScaleType) { g_.SetYAxisType(ScaleType); }

int32_t TResultContourGraph::GetZBodeType() const { return g_.GetZBodeType(); }

void TResultContourGraph::SetZBodeType(int32_t BodeType) { g_.SetZBodeType(BodeType); }

void TResultContourGraph::ResetLevelRanges() { g_.ResetZRangeLimits(); }

}  // namespace kelo
