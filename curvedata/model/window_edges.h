#pragma once
// Narrowing an abscissa range to the edges of a processing window, whichever
// side the edges come from (the curve's own window or its owner graph's).
#include "foundation/core/types.h"

namespace kelo {

// R.Min and R.Max become the edges Lower(E) and Upper(E) report; true when
// either edge was there.
template <class LowerEdgeFn, class UpperEdgeFn>
bool NarrowToWindowEdges(TRange& R, const LowerEdgeFn& Lower, const UpperEdgeFn& Upper) {
  bool Applied = false;
  double E = 0.0;
  if (Lower(E)) {
    R.Min = E;
    Applied = true;
  }
  if (Upper(E)) {
    R.Max = E;
    Applied = true;
  }
  return Applied;
}

}  // namespace kelo
