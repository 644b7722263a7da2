/*
 * Fits the shared editor style controls into the common style page. The constructor moves their
 * tabs into the page's tab control, and loading and storing are passed on to the shared fill and
 * store methods. Storing also records three tab positions in statics, which ShowRememberedTabs
 * reads on the next load.
 */
#include "style_editors/pages/style_editor.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "graph/style/graph_style_editor.h"

namespace kelo {

namespace {

// Tabs must hold at least one tab, as std::clamp needs an upper bound not below the lower one.
void selectTab(QTabWidget* Tabs, int Index) { Tabs->setCurrentIndex(std::clamp(Index, 0, Tabs->count() - 1)); }

}  // namespace

int& TForm_Style_Editor::RememberedMainTab() {
  static int tab = 0;
  return tab;
}
int& TForm_Style_Editor::RememberedPrintingTab() {
  static int tab = 0;
  return tab;
}
int& TForm_Style_Editor::RememberedParaTab() {
  static int tab = 0;
  return tab;
}

TForm_Style_Editor::TForm_Style_Editor(QWidget* Parent)
    : TForm_Style_Page("Editor", std::make_unique<TGraphStyle_Editor>(), std::make_unique<TGraphStyle_Editor>(),
                       Parent) {
  setObjectName("Form_Style_Editor");
  setWindowTitle("Editor Style");
  SetHelpContext(2080);
  // The shared controls make their own tab control: its two tabs join the page's, after "Info".
  QTabWidget* pages = TForm_Style_Page::PageControl;
  BuildEditorStyleTabs(this, Label_Error, 1000);
  // Both base classes have a PageControl, so each use names its class.
  QTabWidget* own = TEditorStyleControls::PageControl;
  // Removing tab 0 moves the next one down to 0, so the loop keeps the order. removeTab does not
  // delete the page widget.
  while (own->count() > 0) {
    QWidget* w = own->widget(0);
    const QString text = own->tabText(0);
    own->removeTab(0);
    pages->addTab(w, text);
  }
  // Deleted only when empty, since pages still inside would be destroyed with it.
  delete own;
  // StoreValues and ShowRememberedTabs use this pointer, which would otherwise refer to the
  // deleted control.
  TEditorStyleControls::PageControl = pages;
  resize(620, 520);
}

void TForm_Style_Editor::ShowValues(const TGraphStyle_Base& Source) {
  FillEditorStyle(static_cast<const TGraphStyle_Editor&>(Source));
}

void TForm_Style_Editor::StoreValues(TGraphStyle_Base& Working) {
  StoreEditorStyle(static_cast<TGraphStyle_Editor&>(Working));
  // Taken on storing, so closing without a store keeps the earlier positions.
  RememberedMainTab() = TEditorStyleControls::PageControl->currentIndex();
  RememberedPrintingTab() = PageControl_Printing->currentIndex();
  RememberedParaTab() = PageControl_Para->currentIndex();
}

void TForm_Style_Editor::ShowRememberedTabs() {
  selectTab(TEditorStyleControls::PageControl, RememberedMainTab());
  selectTab(PageControl_Printing, RememberedPrintingTab());
  selectTab(PageControl_Para, RememberedParaTab());
}

bool TForm_Style_Editor::ValidateStyle() { return EditorStyleEditsValid(); }

void TForm_Style_Editor::ShowStyleError() {
  TForm_Style_Base::ShowStyleError();
  ShowFirstEditorStyleError();
}

}  // namespace kelo
