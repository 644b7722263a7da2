#pragma once
// "Create curve or contour..." in a contour window: the "Create Contour"
// dialog on the source page's contour and the formula creation it starts.
#include <cstdint>
#include <memory>

#include "foundation/core/types.h"

namespace kelo {

class IContourCreateTarget;
class TForm_ContourGraph;
class TForm_WekContour;
class TQGraph_Contour;
class TWekCreateCurveObject;
class TWekCreateContourObject;

// Shows the window's dialog (made and filled from the source contour on first
// use); false while a thread runs.
bool ShowCreateContourDialog(TForm_WekContour& W);
// The creation target over a contour page's form (its contour graph).
std::unique_ptr<IContourCreateTarget> MakeContourCreateTarget(TForm_ContourGraph& Form);
// Before a formula fills contour C (a contour window's or a balloon's
// projection): when C was not made by formula before, the range flags, the
// scale types from D (YAxisType below 0: the y axis keeps its type), the value
// display of D's data kind and the units, as far as the layout style does not
// enforce them; an angular y axis is in degrees.
void PrepareContourForFormula(TQGraph_Contour& C, uint8_t& RangeFlags, const TWekCreateCurveObject& D,
                              const TRange& YRange, int32_t YAxisType, bool AngularY);
// Prepares the source contour for D (axes, units and range flags of a contour
// not made by formula before) and starts the creation thread.
void StartContourCreation(TForm_WekContour& W, const TWekCreateContourObject& D);

}  // namespace kelo
