#include "app/names/result_curves_graph.h"

#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

void TResultCurvesGraph::GetXStep(TAxisStepRec& Step) const { g_.GetXStep(Step); }

void TResultCurvesGraph::SetXStep(const TAxisStepRec& Step) {
  g_.SetXStep(Step);
  g_.SetModified();
}

void TResultCurvesGraph::SetXScaleType(int32_t ScaleType) {
  g_.SetXScaleType(ScaleType);
  g_.SetModified();
}

void TResultCurvesGraph::GetXRange(TRange& Range) const { Range = g_.GetXRange(); }

void TResultCurvesGraph::SetXRange(const TRange& Range) {
  g_.SetXRange(Range);
  g_.SetModified();
}

int32_t TResultCurvesGraph::GetAxisUnitType(int32_t Axis) const {
  const int32_t bode = Axis == ra_ZLeft ? g_.GetZBodeType(0) : Axis == ra_ZRight ? g_.GetZBodeType(1) : 0;
  return g_.GetAxisUnitType(Axis, bode);
}

void TResultCurvesGraph::SetAxisUnitType(int32_t Axis, int32_t UnitType) {
  g_.SetAxisUnitType(Axis, UnitType);
  g_.SetModified();
}

void TResultCurvesGraph::SetAxisLegendText(int32_t Axis, const std::string& Text) {
  g_.SetAxisLegendText(Axis, Text);
  g_.SetModified();
}

void TResultCurvesGraph::GetLegendFormat(int32_t Axis, TGraphLegendFormatRec& Format) const {
  g_.GetLegendFormat(Axis, false, Format);
}

void TResultCurvesGraph::SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Format) {
  g_.SetLegendFormat(Axis, Format);
  g_.SetModified();
}

int32_t TResultCurvesGraph::GetZBodeType(int32_t Side) const { return g_.GetZBodeType(Side); }

void TResultCurvesGraph::SetZBodeType(int32_t Side, int32_t BodeType) { g_.SetZBodeType(Side, BodeType); }

void TResultCurvesGraph::ResetZRangeLimits(int32_t Side) {
  TValueAxisModel& m = g_.ValueAxis(Side).Model;
  const size_t b = static_cast<size_t>(TValueAxisModel::idx(m.GetBodeType()));
  m.Data.LinRanges[b] = TRange{0.0, 0.0};
  m.Data.LogEnds[b] = TAxisLogEnds{};
  g_.SetModified();
}

TCurveDataGraph* TResultCurvesGraph::FindCurveByStamp(int64_t Stamp) const { return g_.FindCurve(Stamp); }

}  // namespace kelo
