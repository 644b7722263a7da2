#pragma once
// "Create curve or contour..." in a curves window: the create-curve dialog on
// the window's page of unprocessed curves and the thread it starts.
namespace kelo {

class TForm_WekGraph;

// Shows the window's create-curve dialog (made on first use), filled from the
// curve selected in the main graph's legend; false while a thread runs.
bool ShowCreateCurveDialog(TForm_WekGraph& W);
// Makes the command available in every curves window.
void RegisterCreateCurveDialog();

}  // namespace kelo
