/*
 * Wires the contour graph's dialogs into the record that ContourGraphDialogs() returns. Four
 * dialogs have install functions of their own; the parameter and scaling dialogs are set here as
 * lambdas that build the form on the stack, place it beside the graph and run it modally, so the
 * form ends with the call.
 */
#include "graph_contour/dialogs/install_contour_dialogs.h"

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/dialogs/contour_layout_dialog.h"
#include "graph_contour/dialogs/contour_legends_dialog.h"
#include "graph_contour/dialogs/contour_range_dialog.h"
#include "graph_curves/dialogs/curve_params_dialog.h"
#include "graph_curves/dialogs/scaling_dialog.h"

namespace kelo {

void InstallContourGraphDialogs() {
  InstallContourRangeDialog();
  InstallContourLayoutDialog();
  InstallContourLegendsDialog();
  InstallContourPropertiesDialog();
  ContourGraphDialogs().Params = [](TQGraph_Contour& Graph) {
    TForm_Param dialog(&Graph, Graph);
    PlaceFormNextToControl(&Graph, &dialog, 0);
    RunModal(dialog);
  };
  ContourGraphDialogs().Scaling = [](TQGraph_Contour& Graph) {
    TForm_Scaling dialog(&Graph, Graph, Graph);
    PlaceFormNextToControl(&Graph, &dialog, 3);
    RunModal(dialog);
  };
}

}  // namespace kelo
