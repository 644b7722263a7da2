#pragma once
// "Create curve or contour..." in a balloon window: the "Create Contour"
// dialog in its balloon mode on the Original page, and the formula creation of
// the balloon it starts. The creation record lives in the page's projection
// contour, so it is stored with the page.
#include <memory>

namespace kelo {

class IBallonCreateTarget;
class TForm_BallonGraph;
class TForm_WekBallon;
class TWekCreateBallonObject;

// Shows the window's dialog (made and filled from the Original page's creation
// record on first use); false while a thread runs or without an Original page.
bool ShowCreateBallonDialog(TForm_WekBallon& W);
// The creation target over a balloon page's form.
std::unique_ptr<IBallonCreateTarget> MakeBallonCreateTarget(TForm_BallonGraph& Form);
// Prepares the Original page's projection for D (axes, units and range flags
// of a balloon not made by formula before) and starts the creation thread.
void StartBallonCreation(TForm_WekBallon& W, const TWekCreateBallonObject& D);

}  // namespace kelo
