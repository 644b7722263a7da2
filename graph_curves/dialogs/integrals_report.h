#pragma once
// The "Integrals" page of the curve properties: amplitude, level and real /
// imaginary statistics of a curve over its analysis range (its abscissa range
// clipped by the processing window), averaged on the grid of the graph's x axis.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;

// The integration grid of an x-axis scale type: 0 linear, 1 logarithmic (+),
// 2 ArSinh, 3 logarithmic (-).
int32_t IntegralsGridOfScale(int32_t ScaleType);

// One text line per entry.
TStringVector BuildIntegralsReport(const TCurveDataGraph& Curve, int32_t XScaleType);

}  // namespace kelo
