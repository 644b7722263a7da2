#include "transfer/graphs/contour_targets.h"

#include "graph/base/qgraph_base.h"

namespace kelo {

void ClearContourData(TQGraph_Base& Graph) {
  if (auto* c = dynamic_cast<IContourImportGraph*>(&Graph); c && Graph.IsContour()) c->ClearContour();
}

}  // namespace kelo
