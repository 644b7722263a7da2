#pragma once
// Hooks the curve graph's range, layout and legends dialogs into the graphs.

class QWidget;

namespace kelo {

class TQGraph_Curves;

// Dialogs about the selected curves open at the focused legend line, else below the graph's top left.
void PlaceAtLegendLine(TQGraph_Curves& Graph, QWidget& Form);

void InstallCurvesGraphDialogs();

}  // namespace kelo
