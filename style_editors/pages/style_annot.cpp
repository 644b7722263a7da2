/*
 * Edits an annotation style on two tabs added after the base page's Info tab, and mirrors the
 * controls on a test graph. A changed control reaches controlChanged, which updates the enabling
 * and queues RefreshTestGraph; that stores the controls into a temporary style and applies it to
 * the graph window. The base page drives loading, storing and resetting through the overridden
 * methods.
 */
#include "style_editors/pages/style_annot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/ui/procs.h"
#include "graph/annot/annot_param.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/style/graph_style_annot.h"
#include "style_editors/testgraph/test_graph.h"

namespace kelo {

int& TForm_Style_Annot::RememberedTab() {
  static int tab = 0;
  return tab;
}

TForm_Style_Annot::TForm_Style_Annot(TForm_TestGraph* TestGraph, QWidget* Parent)
    : TForm_Style_Page("Annotation", std::make_unique<TGraphStyle_Annot>(), std::make_unique<TGraphStyle_Annot>(),
                       Parent),
      FTestGraph(TestGraph) {
  setObjectName("Form_Style_Annot");
  setWindowTitle("Annotation Style");
  SetHelpContext(2100);
  TabSheet_Format = BuildAnnotFormatPage(PageControl, [this] { controlChanged(); });
  PageControl->addTab(TabSheet_Format, "Format");
  TabSheet_Box = new QWidget(PageControl);
  auto* l = new QHBoxLayout(TabSheet_Box);
  l->addWidget(BuildAnnotBackgroundGroup(TabSheet_Box, [this] { controlChanged(); }), 0, Qt::AlignTop);
  l->addWidget(BuildAnnotFrameGroup(TabSheet_Box, [this] { controlChanged(); }, [this] { controlChanged(); }), 1,
               Qt::AlignTop);
  PageControl->addTab(TabSheet_Box, "Box");
  Button_ShowGraph = new QPushButton("Show &graph", this);
  Button_ShowGraph->setObjectName("Button_ShowGraph");
  // Index 1 puts the button between "Reset to ancestor" and the dialog buttons.
  Layout_Buttons->insertWidget(1, Button_ShowGraph);
  connect(Button_ShowGraph, &QPushButton::clicked, this, [this] { PostTestGraphRefresh(true); });
  resize(560, 420);
}

// The casts here and in StoreValues hold because the base page passes only its working and
// ancestor styles, both created as TGraphStyle_Annot in the constructor.
void TForm_Style_Annot::ShowValues(const TGraphStyle_Base& Source) {
  FillAnnotLook(static_cast<const TGraphStyle_Annot&>(Source).Params(), "Verdana");
  UpdateAnnotEnabling();
}

void TForm_Style_Annot::StoreValues(TGraphStyle_Base& Working) {
  TAnnotParamClass& p = static_cast<TGraphStyle_Annot&>(Working).Params();
  // A group with nothing selected, index -1, is stored as 0.
  p.HAlign = std::max(0, Radio_HAlign->ItemIndex());
  p.VAlign = std::max(0, Radio_VAlign->ItemIndex());
  p.UseOwnFont = Check_IndivFont->isChecked();
  if (Combo_Font->currentIndex() >= 0) p.FontName = Combo_Font->currentText().toStdString();
  const int32_t scale = FontScaleInCombo();
  // A scale of zero or less is stored as 100.
  p.FontScale = scale > 0 ? scale : 100;
  p.BackMode = std::max(0, Radio_BkGroundColor->ItemIndex());
  // An ambiguous colour edit has no single colour to store, so Working keeps the one it had.
  if (!ColorEdit_BkGround->IsAmbiguous()) p.BackColor = ColorEdit_BkGround->Colour();
  p.FrameMode = std::max(0, Radio_FrameColor->ItemIndex());
  if (!ColorEdit_Frame->IsAmbiguous()) p.FrameColor = ColorEdit_Frame->Colour();
  p.Shape = std::max(0, Radio_FrameStyle->ItemIndex());
  p.FrameWidth = Spinner_LineWidth->value();
}

void TForm_Style_Annot::ShowRememberedTabs() {
  // With three tabs the valid range is 0 to 2, so a remembered 5 would select tab 2.
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_Annot::ShowStyleError() { TForm_Style_Base::ShowStyleError(); }

void TForm_Style_Annot::done(int Result) {
  // Recorded for every Result, so cancelling remembers the tab too.
  RememberedTab() = PageControl->currentIndex();
  TForm_Style_Page::done(Result);
}

void TForm_Style_Annot::controlChanged() {
  // Filling the controls in LoadStyle or ResetToAncestor also fires their change signals; these
  // must not each queue a refresh.
  if (FLoading) return;
  UpdateAnnotEnabling();
  PostTestGraphRefresh(false);
}

// Runs once FLoading is down again, and makes up for the changes that controlChanged skipped
// during the reset.
void TForm_Style_Annot::AfterReset() {
  UpdateAnnotEnabling();
  PostTestGraphRefresh(false);
}

void TForm_Style_Annot::PostTestGraphRefresh(bool ShowGraph) {
  // Having this as context drops the queued call if the page is destroyed first. Posts are not
  // merged: three changes give three refreshes.
  QMetaObject::invokeMethod(this, [this, ShowGraph] { RefreshTestGraph(ShowGraph); }, Qt::QueuedConnection);
}

int TForm_Style_Annot::RefreshTestGraph(bool ShowGraph) {
  if (FTestGraph == nullptr) return 1;
  if (ShowGraph) {
    KeepWindowUsable(FTestGraph);
    // First shown beside the editor.
    if (!FTestGraph->isVisible()) PlaceFormNextToControl(this, FTestGraph, 3);
    FTestGraph->ShowWindow();
  }
  if (!FTestGraph->isVisible()) return 1;
  try {
    TGraphStyle_Annot preview("TestGraph");
    // StoreStyle goes through FWorking, so a preview also updates the page's working style.
    StoreStyle(preview);
    FTestGraph->ApplyStyle(&preview);
  } catch (const std::exception&) {
    // The preview shows what it can; the page goes on.
  }
  return 1;
}

void TForm_Style_Annot::showEvent(QShowEvent* Event) {
  TForm_Style_Page::showEvent(Event);
  if (FTestGraph && FTestGraph->isVisible()) KeepWindowUsable(FTestGraph);
}

}  // namespace kelo
