#include "graph_curves/dialogs/install_dialogs.h"

#include "graph_curves/dialogs/curve_legends_dialog.h"
#include "graph_curves/dialogs/curves_layout_dialog.h"
#include "graph_curves/dialogs/curves_range_dialog.h"

namespace kelo {

void InstallCurvesGraphDialogs() {
  InstallCurvesRangeDialog();
  InstallCurvesLayoutDialog();
  InstallCurveLegendsDialog();
}

}  // namespace kelo
