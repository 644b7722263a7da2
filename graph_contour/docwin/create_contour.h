#pragma once
// "Create curve or contour..." in a contour window: the "Create Contour"
// dialog on the source page's contour and the formula creation it starts.
#include <memory>

namespace kelo {

class IContourCreateTarget;
class TForm_ContourGraph;
class TForm_WekContour;
struct TWekCreateContourObject;

// Shows the window's dialog (made and filled from the source contour on first
// use); false while a thread runs.
bool ShowCreateContourDialog(TForm_WekContour& W);
// The creation target over a contour page's form (its contour graph).
std::unique_ptr<IContourCreateTarget> MakeContourCreateTarget(TForm_ContourGraph& Form);
// Prepares the source contour for D (axes, units and range flags of a contour
// not made by formula before) and starts the creation thread.
void StartContourCreation(TForm_WekContour& W, const TWekCreateContourObject& D);

}  // namespace kelo
