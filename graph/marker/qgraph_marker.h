#pragma once
// TQGraph_Marker: the marker layer between the graph base and the graphs that
// show data. It adds nothing yet; the curves, contour and balloon graphs
// derive from it so that markers, annotations and the process window can be
// filled in here without touching them.
#include "foundation/core/utils.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

class TQGraph_Marker : public TQGraph_Base {
 public:
  explicit TQGraph_Marker(QWidget* Parent = nullptr);
  ~TQGraph_Marker() override;
  // The range the processing tools work on (the x range while no process window exists).
  virtual bool GetProcessRange(TRange& Range) {
    Range = GetXRange();
    return IsRangeValidForScale(Range, GetXScaleType());
  }
};

}  // namespace kelo
