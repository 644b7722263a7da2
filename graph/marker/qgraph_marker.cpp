#include "graph/marker/qgraph_marker.h"

namespace kelo {

TQGraph_Marker::TQGraph_Marker(QWidget* Parent) : TQGraph_Base(Parent) {}

TQGraph_Marker::~TQGraph_Marker() = default;

}  // namespace kelo
