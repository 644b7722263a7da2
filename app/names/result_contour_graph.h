/*
 * Adds the y axis and level axis to the shared axis adapter, so that the adaptation routines can
 * work on a contour control.
 */
#pragma once
// A contour graph as the result adaptation sees it.
#include "app/names/result_graph_axes.h"

namespace kelo {

class TQGraph_Contour;

class TResultContourGraph : public TResultGraphAxes<IResultContour, TQGraph_Contour> {
 public:
  // Only a reference is kept, so the graph must outlive this adapter.
  explicit TResultContourGraph(TQGraph_Contour& Graph) : TResultGraphAxes(Graph) {}

  int32_t GetAxisUnitType(int32_t Axis) const override;
  void GetYRange(TRange& Range) const override;
  void SetYRange(const TRange& Range) override;
  void SetYAxisType(int32_t ScaleType) override;
  int32_t GetZBodeType() const override;
  void SetZBodeType(int32_t BodeType) override;
  void ResetLevelRanges() override;
};

}  // namespace kelo
