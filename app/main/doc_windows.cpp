/*
 * Connects window kind numbers to the code that builds their windows. RegisterStandardWindowKinds
 * hands makers to the window factory and creates no window itself. The makers written here run
 * later, each taking the main window and a create mode and returning a new window. A kind without
 * a module gets a window holding just a centred label.
 */
#include "app/main/doc_windows.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/editor/editor_form.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curves_window/dyndrv_form.h"
#include "curves_window/window/wekgraph.h"
#include "graph_contour/docwin/wekcontour.h"

namespace kelo {

// ---------------------------------------------------------------- placeholder

TForm_WekPlaceholder::TForm_WekPlaceholder(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind)
    : TForm_Wek_Base(MainWindow, CreateMode, WindowKind) {
  AssignLinkIds();
  auto* lay = new QVBoxLayout(this);
  auto* label = new QLabel(this);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setText(QString("%1 window\n\nThis kind of window is not available in this version yet; "
                         "its settings are kept when the project is saved.")
                     .arg(QString::fromStdString(WindowKindName(WindowKind))));
  lay->addWidget(label);
  resize(480, 320);
}

void RegisterStandardWindowKinds() {
  // Cartesian (0) and polar (3) windows: the curves document window.
  RegisterCurvesWindowKinds();
  RegisterContourWindowKind();
  // A maker receives no kind number, so the lambda fixes 4 for the constructor, which also uses it
  // to name the window in the label.
  RegisterWindowKind(4, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    return new TForm_WekPlaceholder(Main, Mode, 4);
  });
  RegisterWindowKind(2, CreateDynDrvWindow);
  RegisterWindowKind(5, [](QWidget* Main, int32_t Mode) -> TForm_Wek_Base* {
    auto* w = new TForm_Editor(Main, Mode);
    // Menus are looked up when an editor is made, not at registration. If Main is another widget
    // type or Actions is still null, the editor is returned without this SetMenus call.
    if (auto* main = dynamic_cast<TForm_WekMain*>(Main); main && main->Actions)
      w->SetMenus(main->Actions->PopupMenu_Editor, main->Actions->PopMenu_Graph, main->Actions->PopMenu_Contour,
                  main->Actions->PopMenu_Curves);
    return w;
  });
}

}  // namespace kelo
