/*
 * Installs the curve graph's dialogs and positions forms that refer to a legend line, falling back
 * to the graph control when the legend list is missing or has no lines.
 */
#include "graph_curves/dialogs/install_dialogs.h"

#include "foundation/ui/procs.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/curve_legends_dialog.h"
#include "graph_curves/dialogs/curves_layout_dialog.h"
#include "graph_curves/dialogs/curves_range_dialog.h"

namespace kelo {

void PlaceAtLegendLine(TQGraph_Curves& Graph, QWidget& Form) {
  if (ICurveLegendList* L = Graph.LegendListbox(); L && L->GetLineCount(false) > 0) L->PlaceFormAtSelection(&Form);
  else PlaceFormNextToControl(&Graph, &Form, 0);
}

void InstallCurvesGraphDialogs() {
  InstallCurvesRangeDialog();
  InstallCurvesLayoutDialog();
  InstallCurveLegendsDialog();
}

}  // namespace kelo
