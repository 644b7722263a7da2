/*
 * Runs the layout style editor around a working copy of the style. LoadStyle copies the caller's
 * style in and hands the copy to the pages; StoreStyle collects the pages' values into the copy
 * and then copies it out. Changes on a page arrive as immediate or delayed refresh requests, which
 * end in PostRefresh and, after the current event, in RefreshTestGraph. That validates the pages
 * and stores them into a temporary style for the test graph. Page list, page stack and help
 * contexts share one index, with the Info page at 0.
 */
#include "style_editors/layout/layout_host.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/layoutpages/page_contours.h"
#include "style_editors/layoutpages/page_curves.h"
#include "style_editors/layoutpages/page_fonts.h"
#include "style_editors/layoutpages/page_legends.h"
#include "style_editors/layoutpages/page_ranges.h"
#include "style_editors/layoutpages/page_sizes.h"
#include "style_editors/pages/style_page.h"
#include "style_editors/testgraph/test_graph.h"

namespace kelo {

// ====================================================================== Info page

TForm_Style_LayoutInfo::TForm_Style_LayoutInfo(QWidget* Parent) : TForm_Style_LayoutBase("Admin", Parent) {
  setObjectName("Form_Style_LayoutInfo");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  Memo_Info = MakeInfoMemo(this);
  l->addWidget(Memo_Info);
}

// ====================================================================== host

int& TForm_Style_LayoutHost::LastPageIndex() {
  // Outlives the single editor, so the next one opens on the page last shown.
  static int index = 0;
  return index;
}

TForm_Style_LayoutHost::TForm_Style_LayoutHost(QWidget* Owner, TForm_TestGraph* TestGraph)
    : TForm_Style_Base(Owner),
      FWorking(std::make_unique<TGraphStyle_Layout>()),
      FAncestor(std::make_unique<TGraphStyle_Layout>()),
      FTestGraph(TestGraph) {
  setObjectName("Form_Style_LayoutHost");
  setWindowTitle("Graph Layout Style ");
  SetHelpContext(2180);
  // The timer comes before the pages, because the refresh calls they make through the host use it
  // without a null check.
  SetEditTimer(CreateQtEditTimer(this));

  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  ListBox_Pages = new QListWidget(this);
  ListBox_Pages->setObjectName("ListBox_Pages");
  ListBox_Pages->setMaximumWidth(150);
  left->addWidget(ListBox_Pages, 1);
  Button_ShowGraph = new QPushButton("Show &graph", this);
  Button_ShowGraph->setObjectName("Button_ShowGraph");
  left->addWidget(Button_ShowGraph);
  body->addLayout(left);
  Panel_Frame = new QStackedWidget(this);
  Panel_Frame->setObjectName("Panel_Frame");
  body->addWidget(Panel_Frame, 1);
  top->addLayout(body, 1);
  auto* bar = new QHBoxLayout;
  // The error line must exist before the first addPage, which hands it to the numeric edits of the
  // page.
  Panel_Error = MakeErrorLine(this);
  Panel_Error->setObjectName("Panel_Error");
  bar->addWidget(Panel_Error, 1);
  DialogButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  DialogButtons->setObjectName("DialogButtons");
  bar->addWidget(DialogButtons);
  top->addLayout(bar);

  // The order of these calls fixes the list indexes. The Info page has to come first: stylePages
  // and ShowStyleError skip index 0.
  Page_Info = new TForm_Style_LayoutInfo(this);
  addPage(Page_Info, "Info", 2180);
  Page_GridSizing = new TForm_Style_LayoutGridSizing(this);
  addPage(Page_GridSizing, "Size & Grid", 2150);
  addPage(new TForm_Style_LayoutLegends(this), "Axis legends", 2110);
  addPage(new TForm_Style_LayoutRangeLevels(this), "Range levels", 2115);
  addPage(new TForm_Style_LayoutDefRange(this), "Default ranges", 2117);
  Page_Curve = new TForm_Style_LayoutCurve(this);
  addPage(Page_Curve, "Curves", 2130);
  Page_Contour = new TForm_Style_LayoutContour(this);
  addPage(Page_Contour, "Contours", 2120);
  addPage(new TForm_Style_LayoutFont(this), "Font", 2140);
  addPage(new TForm_Style_LayoutSpacing(this), "Spacing", 2160);
  addPage(new TForm_Style_LayoutUserIcon(this), "User icons", 2170);

  connect(ListBox_Pages, &QListWidget::currentRowChanged, this, [this](int Row) {
    // Row is -1 when the list has no current row. The comparison leaves out a row whose page is
    // already in front.
    if (Row >= 0 && Panel_Frame->currentWidget() != FPages[size_t(Row)]) PageListClicked(Row);
  });
  connect(Button_ShowGraph, &QPushButton::clicked, this, [this] { PostRefresh(true); });
  auto* ctrlG = new QShortcut(QKeySequence("Ctrl+G"), this);
  ctrlG->setContext(Qt::WindowShortcut);
  connect(ctrlG, &QShortcut::activated, this, [this] { PostRefresh(true); });
  connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  resize(900, 600);
}

TForm_Style_LayoutHost::~TForm_Style_LayoutHost() {
  // The callback holds a pointer to this editor, so it is cut off before the members are
  // destroyed.
  if (FTimer) FTimer->OnTimeout = nullptr;
}

// Adds one entry to each of the four parallel sequences, so that a single index serves the page,
// its help context, its place in the stack and its list row.
void TForm_Style_LayoutHost::addPage(TForm_Style_LayoutBase* Page, const char* ListText, int32_t HelpContext) {
  FPages.push_back(Page);
  FHelpContexts.push_back(HelpContext);
  Panel_Frame->addWidget(Page);
  Page->LinkToHost(this, Panel_Error);
  ListBox_Pages->addItem(ListText);
}

std::vector<TForm_Style_LayoutBase*> TForm_Style_LayoutHost::stylePages() const {
  return std::vector<TForm_Style_LayoutBase*>(FPages.begin() + 1, FPages.end());
}

TForm_Style_LayoutBase* TForm_Style_LayoutHost::CurrentPage() const {
  return dynamic_cast<TForm_Style_LayoutBase*>(Panel_Frame->currentWidget());
}

// Takes over the timer, which must not be null, and drops the previous one together with any wait
// it had running. The pending edit is not reset.
void TForm_Style_LayoutHost::SetEditTimer(std::unique_ptr<IEditTimer> Timer) {
  FTimer = std::move(Timer);
  FTimer->OnTimeout = [this] { EditTimerElapsed(); };
}

void TForm_Style_LayoutHost::UpdateCaption() {
  setWindowTitle(QString::fromStdString(StyleEditorCaption("Layout", FWorking->Name, IsNew())));
}

void TForm_Style_LayoutHost::LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew) {
  TForm_Style_Base::LoadStyle(Style, Ancestor, IsNew);
  // Filling the controls can look like typing; while the flag is set, DelayedRefresh ignores it.
  FLoading = true;
  CopyFrom(*FWorking, Style, false);
  // The pages get the ancestor pointer in either case. The cleared name is what tells them that
  // there is no ancestor, and it also removes the name left by an earlier load.
  if (HasAncestor())
    CopyFrom(*FAncestor, *Ancestor, false);
  else
    FAncestor->Name.clear();
  // Runs after both copies are made, since the lines quote the names and the ancestor path.
  SetInfoMemoLines(Page_Info->Memo_Info,
                   StyleInfoLines("Layout", FWorking->Name, IsNew, HasAncestor(), FAncestor->Name,
                                  FWorking->AncestorPath));
  UpdateCaption();
  Panel_Error->clear();
  for (TForm_Style_LayoutBase* p : stylePages()) p->LoadPage(FWorking.get(), FAncestor.get());
  // An index outside the list falls back to the Info page: with ten pages, 7 stays 7 and 10
  // becomes 0.
  const int index = LastPageIndex() >= 0 && LastPageIndex() < ListBox_Pages->count() ? LastPageIndex() : 0;
  // A wait left over from editing before this load would otherwise refresh for the wrong style.
  FTimer->Stop();
  ShowPage(index, false);
  FStored = false;
  FLoading = false;
}

// Also serves the preview, so the working style follows the controls at each successful refresh
// and not just after OK.
void TForm_Style_LayoutHost::StoreStyle(TGraphStyle_Base& Style) {
  FStored = true;
  for (TForm_Style_LayoutBase* p : stylePages()) p->StorePage(*FWorking);
  CopyFrom(Style, *FWorking, false);
  UpdateCaption();
}

// Stops at the first page that fails; the pages after it are not checked in this pass.
bool TForm_Style_LayoutHost::ValidateStyle() {
  for (TForm_Style_LayoutBase* p : stylePages())
    if (!p->ValidatePage()) return false;
  return true;
}

void TForm_Style_LayoutHost::ShowStyleError() {
  TForm_Style_Base::ShowStyleError();
  // Validates again to find the first faulty page, as ValidateStyle answers just yes or no. Page i
  // here is also list index i.
  for (size_t i = 1; i < FPages.size(); ++i)
    if (!FPages[i]->ValidatePage()) {
      ShowPage(int(i), true);
      return;
    }
}

void TForm_Style_LayoutHost::ShowPage(int Index, bool WithError) {
  if (Index < 0 || Index >= int(FPages.size())) return;
  TForm_Style_LayoutBase* page = FPages[size_t(Index)];
  {
    // Without the blocker the row change would come back through PageListClicked and enter this
    // method a second time.
    const QSignalBlocker block(ListBox_Pages);
    ListBox_Pages->setCurrentRow(Index);
  }
  // Fetched each time the curve page is shown, so a background just changed on the grid page is
  // seen there before anything is stored.
  if (page == Page_Curve) Page_Curve->SetGraphBackgroundColour(Page_GridSizing->GetGraphBackgroundColour());
  if (FTestGraph) {
    // The curve page changes the graph kind only away from contours; another kind already shown is
    // kept.
    if (page == Page_Curve && FTestGraph->IsContourShown()) FTestGraph->SetGraphKind(gk_Cartesian);
    if (page == Page_Contour && !FTestGraph->IsContourShown()) FTestGraph->SetGraphKind(gk_Contour);
  }
  SetHelpContext(FHelpContexts[size_t(Index)]);
  // In the error case the page comes to the front through ShowPageError, which calls
  // BringPageToFront in the base class.
  if (WithError)
    page->ShowPageError();
  else
    Panel_Frame->setCurrentWidget(page);
  LastPageIndex() = Index;
}

void TForm_Style_LayoutHost::PageListClicked(int Index) {
  ShowPage(Index, false);
  if (Index < 0 || Index >= int(FPages.size())) return;
  if (FPages[size_t(Index)] == Page_Contour) SelectTestGraphKind(gk_Contour);
  if (FPages[size_t(Index)] == Page_Curve && FTestGraph && FTestGraph->IsContourShown())
    SelectTestGraphKind(gk_Cartesian);
}

// Used by a page that wants to be seen. It moves the list row along with the stack but leaves help
// context and last page index as they are.
void TForm_Style_LayoutHost::BringPageToFront(TForm_Style_LayoutBase* Page) {
  Panel_Frame->setCurrentWidget(Page);
  for (size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i] == Page) {
      const QSignalBlocker block(ListBox_Pages);
      ListBox_Pages->setCurrentRow(int(i));
    }
}

// ---------------------------------------------------------------------- refreshing the test graph

void TForm_Style_LayoutHost::ImmediateRefresh(QObject* Sender) {
  Panel_Error->clear();
  // This refresh covers what a running wait was for, so the wait is ended to avoid a second one.
  FTimer->Stop();
  // Null when the sender is not a numeric edit, for instance a page calling NotifyChanged.
  FPendingEdit = dynamic_cast<TYDNEdit*>(Sender);
  FPendingSpin = false;
  PostRefresh(false);
}

void TForm_Style_LayoutHost::DelayedRefresh(TYDNEdit* Edit, bool Spin) {
  if (FLoading) return;
  // A spin step is a finished value and waits 500 ms; typed text may still be growing and gets
  // 1000 ms.
  FTimer->Start(Spin ? 500 : 1000);
  FPendingEdit = Edit;
  FPendingSpin = Spin;
}

void TForm_Style_LayoutHost::FlushEdit(TYDNEdit* Edit) {
  // Leaving an edit other than the one last changed does not cut the wait short.
  if (FTimer->IsActive() && Edit == FPendingEdit) EditTimerElapsed();
}

void TForm_Style_LayoutHost::EditTimerElapsed() {
  // FlushEdit gets here while the timer is still running; without the stop it would fire again for
  // the same change.
  FTimer->Stop();
  Panel_Error->clear();
  if (!FLoading) PostRefresh(false);
}

void TForm_Style_LayoutHost::PostRefresh(bool ShowGraph) {
  // Queued, so the control's own handlers finish before the pages are read. Requests are not
  // merged: two calls in one event give two refreshes.
  QMetaObject::invokeMethod(this, [this, ShowGraph] { RefreshTestGraph(ShowGraph); }, Qt::QueuedConnection);
}

int TForm_Style_LayoutHost::RefreshTestGraph(bool ShowGraph) {
  Panel_Error->clear();
  if (FTestGraph == nullptr) return 1;
  if (ShowGraph) {
    KeepWindowUsable(FTestGraph);
    // First shown beside the editor.
    if (!FTestGraph->isVisible()) PlaceFormNextToControl(this, FTestGraph, 3);
    FTestGraph->ShowWindow();
  }
  // With the window hidden the pages are not even validated, so unfinished input raises no error
  // here.
  if (!FTestGraph->isVisible()) return 1;
  try {
    if (ValidateStyle()) {
      // The pages are stored into a temporary style, which lives until ApplyStyle has returned;
      // the caller's style is not touched.
      TGraphStyle_Layout preview("TestGraph");
      StoreStyle(preview);
      FTestGraph->ApplyStyle(&preview);
    } else {
      ShowStyleError();
    }
  } catch (const std::exception&) {
    // The previous picture stays.
  }
  return 1;
}

void TForm_Style_LayoutHost::SelectTestGraphKind(int32_t Kind) {
  if (FTestGraph && FTestGraph->isVisible()) FTestGraph->SetGraphKind(Kind);
}

void TForm_Style_LayoutHost::showEvent(QShowEvent* Event) {
  TForm_Style_Base::showEvent(Event);
  // An open test graph is made usable again whenever this dialog appears, as a modal dialog would
  // otherwise block it.
  if (FTestGraph && FTestGraph->isVisible()) KeepWindowUsable(FTestGraph);
}

}  // namespace kelo
