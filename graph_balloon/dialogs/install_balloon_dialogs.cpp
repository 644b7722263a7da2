/*
 * Fills the hooks through which the balloon graph opens its dialogs, so that the graph itself
 * needs no include of them. InstallBallonGraphDialogs registers a maker for the graph kind and
 * then sets the members of the one record that BallonGraphDialogs() returns by reference. Each
 * hook builds its dialog on the stack, places it if needed, runs it modally and drops it on
 * return. The graph passed in must therefore outlive the call.
 */
#include "graph_balloon/dialogs/install_balloon_dialogs.h"

#include <QFileDialog>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/dialogs/balloon_layout_dialog.h"
#include "graph_balloon/dialogs/balloon_legends_dialog.h"
#include "graph_balloon/dialogs/balloon_range_dialog.h"
#include "graph_balloon/dialogs/balloon_scaling_dialog.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

void InstallBallonGraphDialogs() {
  // The picture window makes its balloon copy through the graph kind's maker.
  RegisterGraphKindMaker(gk_Balloon, [](QWidget* Parent) -> TQGraph_Base* { return new TQGraph_Ballon(Parent); });
  TBallonGraphDialogs& d = BallonGraphDialogs();
  d.Range = [](TQGraph_Ballon& Graph, int32_t) {
    TForm_BallonRange dialog(Graph);
    PlaceFormNextToControl(&Graph, &dialog, 3);
    RunModal(dialog);
  };
  d.Layout = [](TQGraph_Ballon& Graph, int32_t) {
    TForm_BallonLayout dialog(&Graph, Graph);
    PlaceFormNextToControl(&Graph, &dialog, 3);
    RunModal(dialog);
  };
  // Fill comes before the modal run and Apply after it, so a cancelled dialog leaves the legends
  // alone and the hook returns false.
  d.Legends = [](TQGraph_Ballon& Graph, int32_t Page) {
    TForm_BallonLegends dialog(&Graph, Page, Graph);
    PlaceFormNextToControl(&Graph, &dialog, 0);
    dialog.Fill();
    if (RunModal(dialog) != QDialog::Accepted) return false;
    dialog.Apply();
    return true;
  };
  d.Properties = [](TQGraph_Ballon& Graph, int32_t X, int32_t Y) {
    TForm_BallonProperty dialog(Graph);
    // The pair -1, -1 stands for "no point given"; a single -1 is still taken as a coordinate.
    if (X == -1 && Y == -1) PlaceFormNextToControl(&Graph, &dialog, 3);
    else PlaceFormAtPoint(TPoint{X, Y}, &dialog, true);
    RunModal(dialog);
  };
  d.Scaling = [](TQGraph_Ballon& Graph, QWidget* Host) {
    TForm_BallonScaling dialog(Graph, Host);
    RunModal(dialog);
  };
  d.MeshExportFileName = [](TQGraph_Ballon& Graph) -> std::string {
    QFileDialog dialog(&Graph, "Export mesh", QString(), "Text files (*.txt);;All files (*)");
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    // An empty string tells the caller that there is no file to write.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
  };
}

}  // namespace kelo
