#pragma once
// Where processing windows weigh nothing. Bulk readers take a windowed curve's
// values there as its scaling alone gives them and weigh only the rest.
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;

// A processing window (IGraphProcessWindow) that can tell where it weighs nothing.
class IUnitWeightRange {
 public:
  virtual ~IUnitWeightRange() = default;
  // The closed range of X at which WeightAt gives exactly 1; false when not known.
  virtual bool GetUnitWeightRange(TRange& R) const = 0;
};

// The scaled abscissae at which the processing windows of Curve (its own and,
// on a graph curve, its graph's) weigh nothing: GetScaledValue gives there
// what the scaling alone gives. Min > Max when none is known.
TRange UnweightedRange(const TCurveDataBase& Curve);

}  // namespace kelo
