/*
 * Fills the window factory: the curves, contour and balloon modules register their own kinds,
 * while the makers of kinds 2 and 5 are added here directly.
 */
#include "app/start/doc_windows.h"

#include "app/editor/editor_form.h"
#include "graph_balloon/docwin/wekballon.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/main/winfactory.h"
#include "curves_window/dyndrv_form.h"
#include "curves_window/window/wekgraph.h"
#include "graph_contour/docwin/wekcontour.h"

namespace kelo {

void RegisterStandardWindowKinds() {
  // Cartesian (0) and polar (3) windows: the curves document window.
  RegisterCurvesWindowKinds();
  RegisterContourWindowKind();
  RegisterWindowKind(2, CreateDynDrvWindow);
  RegisterBalloonWindowKind();
  RegisterWindowKind(5, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    auto* w = new TForm_Editor(Main, Mode);
    // Under another parent, or before Actions exists, the editor is still returned, only without
    // these shared popup menus.
    if (auto* main = dynamic_cast<TForm_WekMain*>(Main); main && main->Actions)
      w->SetMenus(main->Actions->PopupMenu_Editor, main->Actions->PopMenu_Graph, main->Actions->PopMenu_Contour,
                  main->Actions->PopMenu_Curves);
    return w;
  });
}

}  // namespace kelo
