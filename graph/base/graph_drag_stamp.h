#pragma once
// The stamp a graph drag carries (see TGraphDragObj): drop targets that keep
// graphs by their stamp read it from the payload.
#include <cstdint>

class QMimeData;

namespace kelo {

// The stamp of the dragged graph the payload names; 0 for none.
uint64_t DraggedGraphStamp(const QMimeData* Object);

}  // namespace kelo
