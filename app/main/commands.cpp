/*
 * Carries out the main window's own commands: copying and converting graph windows, printing,
 * clipboard and delete work, editing the project tree and the view tabs, and arranging the
 * windows. Free functions such as PlanDuplicate and PlanConvert decide from plain values what is
 * to be done, and TMainCommands acts on the answer. For commands that report a bool, true
 * generally means dealt with, even if nothing changed, and false leaves the action to another
 * handler. Where focus matters the tree comes first, then the tabs, then the active window.
 * Commands that move windows hold back drawing, record the result in the current view and mark the
 * project modified.
 */
#include "app/main/commands.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/docwin/calcbase.h"
#include "app/docwin/wek_base.h"
#include "app/editor/editor_form.h"
#include "app/editor/graph_item.h"
#include "app/editor/graph_panel.h"
#include "app/main/action_router.h"
#include "app/main/mainform.h"
#include "app/main/tiling.h"
#include "app/main/treeview.h"
#include "app/main/views.h"
#include "app/main/winfactory.h"
#include "app/names/names.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/ui/dialogs.h"
#include "graph/base/qgraph_base.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/main_window_sink.h"
#include "platform/ui_services.h"
#include "transfer/ui/import_prefs_dialog.h"

namespace kelo {

const char* const SConvertError =
    "For conversion to a contour we need at least two valid curves.\n"
    "All abscissa-values should to be identical.\n"
    "Please use Processing > Resample prior the conversion.";
const char* const SNotYetImplemented = "Sorry, not yet implemented";

namespace {
using platform::UIServices;

// Graph kinds and window kinds.
enum : int32_t { wkCartesian = 0, wkContour = 1, wkDynDrv = 2, wkPolar = 3, wkBalloon = 4, wkEditor = 5 };

// A maximized active child goes to normal, the area's updates are held off.
struct THeldUpdates {
  // By default QMdiArea passes the maximized state on to the next child activated, so the active
  // one is set to normal first. The destructor does not maximize it again; a caller that wants
  // that must remember it beforehand.
  explicit THeldUpdates(TForm_WekMain& M) : area(M.MdiArea), was(area->updatesEnabled()) {
    if (QMdiSubWindow* s = area->activeSubWindow(); s && s->isMaximized()) s->showNormal();
    area->setUpdatesEnabled(false);
  }
  // Puts back the earlier setting instead of plain true, so holds can be nested: an inner one
  // finds updates off and leaves them off for the outer one.
  ~THeldUpdates() { area->setUpdatesEnabled(was); }
  QMdiArea* area;
  bool was;
};

bool isVisibleNode(QTreeWidgetItem* N) {
  // One collapsed ancestor at any level is enough to keep the entry from being drawn.
  for (QTreeWidgetItem* p = N->parent(); p; p = p->parent())
    if (!p->isExpanded()) return false;
  return !N->isHidden();
}

// The entry drawn above or below in the tree, skipping collapsed branches.
QTreeWidgetItem* visibleNeighbour(QTreeWidgetItem* N, bool Above) {
  QTreeWidget* t = N->treeWidget();
  if (!t) return nullptr;
  // The iterator walks the whole tree depth first, also through collapsed branches, so the loop
  // steps on until it meets a drawn entry or runs off the end.
  QTreeWidgetItemIterator it(N);
  for (;;) {
    if (Above) --it; else ++it;
    if (!*it) return nullptr;
    if (isVisibleNode(*it)) return *it;
  }
}

QTreeWidgetItem* parentOrRoot(QTreeWidgetItem* N) {
  // A top-level item has no parent in Qt. The invisible root stands in for it, so index and insert
  // calls work alike on every level; an item without a parent must therefore be in a tree.
  return N->parent() ? N->parent() : N->treeWidget()->invisibleRootItem();
}

std::vector<TContourTestCurve> contourTestCurves(TQGraph_Curves& G) {
  std::vector<TContourTestCurve> out;
  for (TCurveDataListGraph* list : {&G.GetCurvesZL(), &G.GetCurvesZR()})
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      const TCurveDataGraph* c = list->GetCurve(i);
      if (!c) continue;
      TContourTestCurve t;
      t.Complex = c->Values.IsComplex;
      // A curve without points is still added, with an empty X. PassesContourTest then counts it
      // as invalid and refuses the whole set.
      if (c->Abscissa.Data && c->Count > 0) t.X.assign(c->Abscissa.Data, c->Abscissa.Data + c->Count);
      out.push_back(std::move(t));
    }
  return out;
}

void placeAt(QTreeWidgetItem* Node, QTreeWidgetItem* NewParent, int Index) {
  // The expanded state is read first because an item loses it when taken out of the tree. The tree
  // pointer is fetched early too, as a removed item has none.
  const bool expanded = Node->isExpanded();
  QTreeWidget* t = Node->treeWidget();
  parentOrRoot(Node)->removeChild(Node);
  // Index counts the places after the removal. With A, B, C and A moved to index 1, the removal
  // leaves B, C and the insertion gives B, A, C.
  NewParent->insertChild(std::clamp(Index, 0, NewParent->childCount()), Node);
  Node->setExpanded(expanded);
  if (t) t->setCurrentItem(Node);
}
}  // namespace

// ---------------------------------------------------------------- rules

TDuplicatePlan PlanDuplicate(int32_t ActiveWindowKind, int32_t GraphKind) {
  TDuplicatePlan p;
  // A window of this kind is always copied whole, whatever graph is active in it.
  if (ActiveWindowKind == wkDynDrv) return {wkDynDrv, true};
  switch (GraphKind) {
    case gk_Cartesian: p.WindowKind = wkCartesian; break;
    case gk_Polar: p.WindowKind = wkPolar; break;
    case gk_Balloon: p.WindowKind = wkBalloon; break;
    // A contour shown inside a balloon window leads to another balloon window; from any other
    // window it leads to a contour window.
    case gk_Contour: p.WindowKind = ActiveWindowKind == wkBalloon ? wkBalloon : wkContour; break;
    default: return p;
  }
  // Cartesian and polar windows share one class (curves windows).
  auto cls = [](int32_t K) { return K == wkPolar ? wkCartesian : K; };
  // The whole window is copied only if source and target have the same class. A polar graph in a
  // Cartesian window (3 and 0, both mapped to 0) copies the window; a Cartesian graph in a contour
  // window (0 against 1) copies just the graph.
  p.WholeWindow = cls(ActiveWindowKind) == cls(p.WindowKind);
  return p;
}

TConvertPlan PlanConvert(int32_t ActiveWindowKind, int32_t GraphKind, bool ContourTestPassed) {
  // Only Cartesian and contour windows convert. NotHandled makes ConvertGraph return false, while
  // the other results count as dealt with.
  if (ActiveWindowKind != wkCartesian && ActiveWindowKind != wkContour) return TConvertPlan::NotHandled;
  switch (GraphKind) {
    case gk_Contour: return TConvertPlan::ToCartesian;
    case gk_Polar: return TConvertPlan::NotImplemented;
    // The contour test matters only in this direction; a contour turns into curves without it.
    case gk_Cartesian: return ContourTestPassed ? TConvertPlan::ToContour : TConvertPlan::TestFailed;
    default: return TConvertPlan::NoGraph;
  }
}

bool PassesContourTest(const std::vector<TContourTestCurve>& Curves) {
  std::vector<const TContourTestCurve*> valid;
  for (const TContourTestCurve& c : Curves)
    if (!c.X.empty() && std::all_of(c.X.begin(), c.X.end(), [](double V) { return std::isfinite(V); }))
      valid.push_back(&c);
  // One invalid curve spoils the set: two good curves and one without points give 2 valid against
  // 3 in total, and the test fails. No curves at all fail as well.
  if (valid.size() < 2 || valid.size() != Curves.size()) return false;
  for (const TContourTestCurve* c : valid)
    if (c->X != valid[0]->X || c->Complex != valid[0]->Complex) return false;
  return true;
}

bool CanMoveTreeNode(QTreeWidgetItem* N, TMoveDir Dir) {
  // Changes nothing and only tells whether the direction makes sense. The test for Lower is looser
  // than the move, which also needs a folder among the siblings above, so callers still go by the
  // result of MoveTreeItem.
  if (!N || !N->treeWidget()) return false;
  QTreeWidgetItem* p = parentOrRoot(N);
  switch (Dir) {
    case TMoveDir::Higher: return N->parent() != nullptr;
    case TMoveDir::Lower: return p->indexOfChild(N) > 0;
    case TMoveDir::Up: return visibleNeighbour(N, true) != nullptr;
    case TMoveDir::Down: return visibleNeighbour(N, false) != nullptr;
  }
  return false;
}

bool MoveTreeItem(QTreeWidgetItem* N, TMoveDir Dir) {
  if (!N || !N->treeWidget()) return false;
  QTreeWidgetItem* p = parentOrRoot(N);
  const int i = p->indexOfChild(N);
  switch (Dir) {
    case TMoveDir::Higher: {
      QTreeWidgetItem* parent = N->parent();
      if (!parent) return false;
      // The node leaves its folder and becomes the last entry one level up.
      placeAt(N, parentOrRoot(parent), parentOrRoot(parent)->childCount());
      return true;
    }
    case TMoveDir::Lower: {
      // Searches upwards for the nearest folder among the siblings. With Folder, A, B and B to be
      // moved, A is passed over and B becomes the last entry in Folder.
      for (int k = i - 1; k >= 0; --k)
        if (IsFolderNode(p->child(k))) {
          QTreeWidgetItem* folder = p->child(k);
          placeAt(N, folder, folder->childCount());
          return true;
        }
      return false;
    }
    case TMoveDir::Up:
      if (i <= 0) return false;
      placeAt(N, p, i - 1);
      return true;
    case TMoveDir::Down:
      if (i + 1 >= p->childCount()) return false;
      // Before the sibling after the next one; at the end when there is none.
      placeAt(N, p, i + 1);
      return true;
  }
  return false;
}

// ---------------------------------------------------------------- state

bool TMainCommands::TreeFocused() const { return M.TreeView_Project->hasFocus() || LabelEditing(); }
bool TMainCommands::TabsFocused() const { return M.TabControl_Views->hasFocus(); }
bool TMainCommands::LabelEditing() const { return TreeLabelEditor(M.TreeView_Project) != nullptr; }

// An inline label editor is a line edit inside the tree that holds the focus itself, so the tree's
// own hasFocus is then false. That is why TreeFocused asks for it too. Returns null when the focus
// is anywhere else.
QLineEdit* TreeLabelEditor(QTreeWidget* Tree) {
  auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  return e && Tree->isAncestorOf(e) ? e : nullptr;
}
// vf_TreePanel is a bit number, not a mask, as with the argument of ToggleView.
bool TMainCommands::TreePanelShown() const { return (M.ViewFlags >> vf_TreePanel) & 1; }
QTreeWidgetItem* TMainCommands::SelectedNode() const {
  QTreeWidgetItem* n = M.TreeView_Project->currentItem();
  // Qt can keep a current item that is not selected; such an item does not count here.
  return n && n->isSelected() ? n : nullptr;
}
bool TMainCommands::AllWindowsMinimized() const {
  const auto w = M.DocWindows();
  // all_of is true for an empty range, so the test for windows keeps "no windows" from counting as
  // "all minimized".
  return !w.empty() && std::all_of(w.begin(), w.end(), [](TForm_Wek_Base* W) { return W->MinimizedFlag(); });
}
void TMainCommands::modified() { M.HandleMainMessage(CM_MainModified, 0, 0); }

// ---------------------------------------------------------------- copies and conversions

TForm_Wek_Base* TMainCommands::CopyWindowForGraph(TForm_Wek_Base* Source, int32_t Kind, QObject* Graph) {
  if (!Source || Kind < 0) return nullptr;
  TForm_Wek_Base* w = nullptr;
  {
    THeldUpdates held(M);
    QWidget* frame = Source->Frame();
    const bool wasMax = frame->isMaximized(), wasMin = frame->isMinimized();
    frame->showNormal();
    w = M.makeWindow(Kind, cm_Copy, {});
    if (!w) return nullptr;
    // Without a graph the source window itself is what gets copied.
    QWidget* what = Graph ? qobject_cast<QWidget*>(Graph) : Source;
    w->AssignFrom(what, Source->GetNotes());
    w->CopySettings(Source);
    // Contents and settings are in place before AfterCreate runs, and the window is shown only
    // after that.
    w->AfterCreate();
    if (wasMax) {
      w->Frame()->showMaximized();
    } else if (wasMin) {
      w->Frame()->showMinimized();
    } else {
      M.cascadeNewWindow(w);
      w->Frame()->show();
    }
    // The source was set to normal for the copying; a source that was minimized goes back to that.
    if (wasMin) frame->showMinimized();
  }
  // Activated only after the block has ended and the area may draw again.
  if (w->SubWindow()) M.MdiArea->setActiveSubWindow(w->SubWindow());
  modified();
  return w;
}

bool TMainCommands::DuplicateGraph() {
  TForm_Wek_Base* a = M.ActiveDocWindow();
  if (!a || !IsIdleGraphWindow(a)) return false;
  TQGraph_Base* g = a->GetActiveGraph();
  // A window without an active graph still counts as dealt with; there is just nothing to copy.
  if (!g) return true;
  const TDuplicatePlan p = PlanDuplicate(a->WindowKind(), g->GetGraphKind());
  if (p.WindowKind < 0) return true;
  if (!IsWindowKindRegistered(p.WindowKind)) {
    UIServices().MessageDlg(SNotYetImplemented, platform::TMsgDlgType::Information, platform::mbOK, platform::mbOK);
    return true;
  }
  // A null graph asks CopyWindowForGraph for the whole window.
  CopyWindowForGraph(a, p.WindowKind, p.WholeWindow ? nullptr : g);
  return true;
}

bool TMainCommands::CopyEditorGraphs(QAction* Action, int32_t Tag) {
  auto* editor = dynamic_cast<TForm_Editor*>(M.ActiveDocWindow());
  if (!editor) return false;
  std::vector<TPanel_GraphBase*> panels;
  if (!editor->CollectGraphPanels(static_cast<TPanelKindSet>(EditorCopyMode(Tag)), true, panels)) return true;
  QWidget* frame = editor->Frame();
  // Read before THeldUpdates is made, since its constructor sets a maximized active editor to
  // normal.
  const bool wasMax = frame->isMaximized(), wasMin = frame->isMinimized();
  std::vector<QPointer<TForm_Wek_Base>> copies;
  {
    THeldUpdates held(M);
    frame->showNormal();
    for (TPanel_GraphBase* p : panels) {
      TQGraph_Base* g = p->GetGraph();
      const int32_t kind = g ? WindowKindOfGraphKind(g->GetGraphKind()) : -1;
      // Panels without a graph, or whose window kind is not registered, are passed over and the
      // rest are still copied.
      if (kind < 0 || !IsWindowKindRegistered(kind)) continue;
      TForm_Wek_Base* w = M.makeWindow(kind, cm_Copy, {});
      if (!w) continue;
      w->AssignFrom(g, {});
      w->AfterCreate();
      M.cascadeNewWindow(w);
      w->Frame()->show();
      copies.emplace_back(w);
    }
  }
  // Pending events run here and may close a new window. The copies are therefore held by QPointer,
  // and those that have become null are dropped next.
  QApplication::processEvents();
  std::erase_if(copies, [](const QPointer<TForm_Wek_Base>& W) { return W.isNull(); });
  if (copies.empty()) {
    if (wasMax) frame->showMaximized();
    else if (wasMin) frame->showMinimized();
  } else {
    // The last copy takes over the editor's maximized or minimized state. If no copy is left, the
    // editor gets its own state back.
    TForm_Wek_Base* last = copies.back();
    if (wasMax) last->Frame()->showMaximized();
    else if (wasMin) last->Frame()->showMinimized();
    if (last->SubWindow()) M.MdiArea->setActiveSubWindow(last->SubWindow());
  }
  modified();
  // For these tags copying is only the first half: the action itself then runs on each copy. The
  // pointers are tested again in the loop because one run may close another copy.
  if (IsEditorCopyTag(Tag) && Action)
    for (const QPointer<TForm_Wek_Base>& w : copies)
      if (w) {
        if (w->SubWindow()) M.MdiArea->setActiveSubWindow(w->SubWindow());
        RouteActionExecute(Action, nullptr, w);
      }
  return true;
}

bool TMainCommands::ConvertGraph() {
  TForm_Wek_Base* a = M.ActiveDocWindow();
  if (!a) return false;
  TQGraph_Base* g = a->GetActiveGraph();
  std::vector<TContourTestCurve> curves;
  // Other graphs leave the list empty, which fails the contour test. For a contour that does no
  // harm, as PlanConvert does not look at the result then.
  if (auto* cg = dynamic_cast<TQGraph_Curves*>(g)) curves = contourTestCurves(*cg);
  const TConvertPlan p = PlanConvert(a->WindowKind(), g ? g->GetGraphKind() : -1, PassesContourTest(curves));
  switch (p) {
    case TConvertPlan::NotHandled: return false;
    case TConvertPlan::NoGraph: return true;
    case TConvertPlan::NotImplemented:
      UIServices().MessageDlg(SNotYetImplemented, platform::TMsgDlgType::Information, platform::mbOK, platform::mbOK);
      return true;
    case TConvertPlan::TestFailed:
      UIServices().MessageDlg(SConvertError, platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
      return true;
    case TConvertPlan::ToContour:
    case TConvertPlan::ToCartesian: break;
  }
  const int32_t kind = p == TConvertPlan::ToContour ? wkContour : wkCartesian;
  if (!IsWindowKindRegistered(kind)) {
    UIServices().MessageDlg(SNotYetImplemented, platform::TMsgDlgType::Information, platform::mbOK, platform::mbOK);
    return true;
  }
  // The graph is passed, not null: a conversion takes over the active graph and never the whole
  // window.
  CopyWindowForGraph(a, kind, g);
  return true;
}

bool TMainCommands::CreateCurveInNewWindow() {
  TForm_Wek_Base* a = M.ActiveDocWindow();
  // An active window other than an editor is left to handle the command itself. With an editor, or
  // no window at all, a new window is made here.
  if (a && a->WindowKind() != wkEditor) return false;
  int32_t kind = wkCartesian;
  // The question appears only if contour windows can be made. Otherwise a Cartesian window is
  // opened without asking.
  if (IsWindowKindRegistered(wkContour)) {
    // Without a window to create in, the user says what to make.
    const bool balloons = IsWindowKindRegistered(wkBalloon);
    QMessageBox box(QMessageBox::Question, "Create by formula",
                    balloons ? "Create a curve, a contour or a balloon from a formula system?"
                             : "Create a curve or a contour from a formula system?",
                    QMessageBox::Cancel, QApplication::activeWindow());
    QAbstractButton* curve = box.addButton("C&urve", QMessageBox::AcceptRole);
    QAbstractButton* contour = box.addButton("C&ontour", QMessageBox::AcceptRole);
    QAbstractButton* balloon = balloons ? box.addButton("&Balloon", QMessageBox::AcceptRole) : nullptr;
    box.setDefaultButton(static_cast<QPushButton*>(curve));
    box.exec();
    if (box.clickedButton() == contour)
      kind = wkContour;
    else if (balloon && box.clickedButton() == balloon)
      kind = wkBalloon;
    else if (box.clickedButton() != curve)
      return true;
  }
  if (TForm_Wek_Base* w = M.NewDocWindow(kind, {})) {
    // Lets the new window handle its pending events before the dialog opens on top of it.
    QApplication::processEvents();
    w->ShowCreateCurveDialog();
  }
  return true;
}

namespace {
constexpr const char* SNotePrinting =
    "Please note, that for printing the graphs have been copied to an Editor-form first. \n\n"
    "With the editor active issue Print again in order to start rendering.";
}

bool TMainCommands::PrintSelection() {
  auto newEditor = [this]() -> TForm_Editor* {
    auto* e = dynamic_cast<TForm_Editor*>(M.NewDocWindow(wkEditor, {}));
    if (e) QApplication::processEvents();
    return e;
  };
  // With the focus outside the tree the active window decides. An editor prints itself; graphs of
  // another window are only copied into a new editor, and the user has to print once more from
  // there, as the note says.
  if (!TreeFocused()) {
    TForm_Wek_Base* active = M.ActiveDocWindow();
    if (auto* e = dynamic_cast<TForm_Editor*>(active)) return e->PrintDocument();
    if (!active) return false;
    if (TForm_Editor* e = newEditor()) {
      e->InsertGraphsOfWindow(active);
      ShowNoteOnce(&M, SNotePrinting, "NotePrinting", false);
    }
    return true;
  }
  QTreeWidgetItem* sel = SelectedNode();
  TWekNodeData* d = GetNodeData(sel);
  if (!d) return false;
  // If the selected entry belongs to an editor, that editor prints and any further selected
  // entries are not looked at.
  if (IsEditorNodeData(*d)) {
    if (auto* e = dynamic_cast<TForm_Editor*>(d->Form.data())) e->PrintDocument();
    return true;
  }
  // The selected entries are gathered before the new editor is made, since opening a window may
  // change the tree.
  const QList<QTreeWidgetItem*> selected = M.TreeView_Project->selectedItems();
  const std::vector<QTreeWidgetItem*> nodes(selected.begin(), selected.end());
  if (TForm_Editor* e = newEditor()) {
    e->InsertGraphsOfTreeNodes(nodes);
    ShowNoteOnce(&M, SNotePrinting, "NotePrinting", false);
  }
  M.TreeView_Project->setFocus();
  return true;
}

bool TMainCommands::EditorImportFile() {
  if (IsEditorWindow(M.ActiveDocWindow())) return false;  // the editor imports
  // With no editor active a new one is opened and the import runs there. If none can be made, the
  // command ends without importing.
  if (auto* e = dynamic_cast<TForm_Editor*>(M.NewDocWindow(wkEditor, {}))) {
    QApplication::processEvents();
    e->ImportCommand();
  }
  return true;
}

TForm_Wek_Base* TMainCommands::CopyTargetEditor() const {
  // An active editor wins. Otherwise the list, which Qt gives in order of activation, is walked
  // from its end, so the visible editor used most recently is taken.
  if (TForm_Wek_Base* a = M.ActiveDocWindow(); IsEditorWindow(a)) return a;
  const QList<QMdiSubWindow*> history = M.MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    auto* w = dynamic_cast<TForm_Wek_Base*>((*it)->widget());
    if (IsEditorWindow(w) && !(*it)->isHidden()) return w;
  }
  return nullptr;
}

bool TMainCommands::CopyToEditor() {
  auto* e = dynamic_cast<TForm_Editor*>(CopyTargetEditor());
  if (!e) return false;
  const QList<QTreeWidgetItem*> selected = M.TreeView_Project->selectedItems();
  e->InsertGraphsOfTreeNodes(std::vector<QTreeWidgetItem*>(selected.begin(), selected.end()));
  // Activated only if another window is in front.
  if (M.ActiveDocWindow() != e) M.ActivateChild(e);
  return true;
}

// ---------------------------------------------------------------- clipboard, delete, legends

bool TMainCommands::ImportCommand(int32_t SenderTag) {
  if (SenderTag == 1) return false;
  TForm_Wek_Base* a = M.ActiveDocWindow();
  // Tag 2 skips the look at the active window. Other tags get past this line only with an editor
  // active or with no window at all.
  if (SenderTag != 2 && a && a->WindowKind() != wkEditor) return false;
  // The import is posted and so starts after this command has returned.
  M.PostMainMessage(platform::wm_GraphImportHere, 0, -1);
  return true;
}

bool TMainCommands::PasteCommand(int32_t SenderTag) {
  if (SenderTag == 1) return false;
  const QMimeData* md = QApplication::clipboard()->mimeData();
  // The clipboard may return no data object, so md is tested before each use.
  const bool graphData = md && (md->hasFormat("application/x-ydlib-curves") || md->hasFormat("YDLib Curves") ||
                                md->hasFormat("application/x-ydlib-graph-items") || md->hasFormat("YDLib Graph Items"));
  if (SenderTag == 2) {
    if (graphData) return true;
    M.PostMainMessage(platform::wm_GraphPasteHere, 0, -1);
    modified();
    return true;
  }
  // Graph data is left to another handler; below, this method deals only with text, files and the
  // posted paste.
  if (graphData) return false;
  // The order matters: an open label editor takes the text first, then files are dropped if the
  // tree has the focus or no window is active. With an active window and the focus elsewhere, the
  // method returns false.
  if (LabelEditing()) {
    if (auto* e = TreeLabelEditor(M.TreeView_Project)) e->paste();
  } else if ((TreeFocused() || !M.ActiveDocWindow()) && md && md->hasUrls()) {
    std::vector<std::string> files;
    for (const QUrl& u : md->urls())
      if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
    M.DropFiles(files);
  } else if (!M.ActiveDocWindow()) {
    M.PostMainMessage(platform::wm_GraphPasteHere, 0, -1);
  } else {
    return false;
  }
  modified();
  return true;
}

bool TMainCommands::CopyOrCut(bool Cut) {
  if (TreeFocused() || LabelEditing()) {
    // With the focus in the tree the command ends here, so copying never reaches the document
    // window behind it. Something is copied only while a label is being edited.
    if (auto* e = TreeLabelEditor(M.TreeView_Project); e && LabelEditing()) Cut ? e->cut() : e->copy();
    return true;
  }
  TForm_Wek_Base* a = M.ActiveDocWindow();
  return a && a->ExecuteCopyAction(Cut);
}

bool TMainCommands::DeleteSelection() {
  if (TreeFocused()) {
    QTreeWidgetItem* n = SelectedNode();
    if (!n) return true;
    if (IsFolderNode(n)) {
      std::vector<TForm_Wek_Base*> list;
      CollectBranchWindows(n, false, list);
      // A folder without windows goes without a question. If no ConfirmClosing is set, the answer
      // counts as yes.
      if (!list.empty() && !(ConfirmClosing ? ConfirmClosing("All forms in this branch") : true)) return true;
      // Covers both the removal of the nodes and the closing of the windows. The flag is reset by
      // hand below, so no return may be put in between.
      M.DeletingBranch = true;
      {
        THeldUpdates held(M);
        // All nodes of these windows go first, then the folder, then the windows. Deleting the
        // folder also frees its remaining child items, so no pointer into the branch may be used
        // afterwards.
        for (TForm_Wek_Base* w : list) RemoveWindowNodes(w, M.TreeView_Project);
        delete n;
        for (TForm_Wek_Base* w : list) w->CloseByProgram();
      }
      M.DeletingBranch = false;
    } else if (TWekNodeData* d = GetNodeData(n); d && d->Form) {
      if (ConfirmClosing && !ConfirmClosing(n->text(0).toStdString())) return true;
      // Only the window is closed here; the node is not deleted directly, unlike the entry without
      // a window below.
      d->Form->CloseByProgram();
    } else {
      delete n;
    }
    modified();
    return true;
  }
  if (TabsFocused()) {
    CloseView(M.TabControl_Views->currentIndex());
    return true;
  }
  TForm_Wek_Base* a = M.ActiveDocWindow();
  return a && a->ExecuteDeleteAction();
}

bool TMainCommands::CloseView(int Index) {
  QTabBar* tabs = M.TabControl_Views;
  // The last view cannot be closed, so at least one tab remains.
  if (tabs->count() <= 1 || Index < 0 || Index >= tabs->count()) return false;
  // The data is freed while Index still means this tab; after removeTab the same number belongs to
  // the next one.
  FreeViewData(tabs, Index);
  tabs->removeTab(Index);
  modified();
  return true;
}

bool TMainCommands::EditLegend() {
  if (TreeFocused()) {
    if (QTreeWidgetItem* n = SelectedNode()) EditTreeLabel(n);
    modified();
    return true;
  }
  if (TabsFocused()) {
    QTabBar* t = M.TabControl_Views;
    const int i = t->currentIndex();
    std::string caption = t->tabText(i).toStdString();
    // The callback changes the caption in place and returns false on cancel, which leaves the tab
    // as it was. The index is -1 if there is no current tab.
    if (i >= 0 && EditCaption && EditCaption(caption)) {
      t->setTabText(i, QString::fromStdString(caption));
      modified();
    }
    t->setFocus();
    return true;
  }
  TForm_Wek_Base* a = M.ActiveDocWindow();
  const bool done = a && a->ExecuteLegendsAction(nullptr);
  if (done) modified();
  return done;
}

bool TMainCommands::ShowItemProperties() {
  if (!TreeFocused()) return false;
  QTreeWidgetItem* n = SelectedNode();
  TWekNodeData* d = GetNodeData(n);
  // Folders and empty selections have no window to ask, yet the command counts as dealt with while
  // the tree has the focus.
  if (!d || !d->Form) return true;
  const QPoint p = GetTreeMenuPoint(M.TreeView_Project);
  d->Form->ShowProperties(TPoint{p.x(), p.y()});
  return true;
}

// ---------------------------------------------------------------- tree and views

bool TMainCommands::AddViewCommand() {
  // Views can be added only while the tree panel is shown; otherwise the command ends without
  // effect.
  if (!TreePanelShown()) return true;
  const std::vector<TForm_Wek_Base*> windows = M.DocWindows();
  TWekTabData* t = AddView(M.TabControl_Views, M.TileColumns, 0, &windows, M.Filer().ChildsMaximized);
  if (t) SetViewActiveWindow(*t, M.ActiveDocWindow());
  if (M.TabControl_Views->isVisible()) M.TabControl_Views->setFocus();
  modified();
  return true;
}

bool TMainCommands::AddFolderCommand() {
  if (!TreePanelShown() || !M.TreeView_Project->isEnabled()) return true;
  if (QTreeWidgetItem* f = AddFolder(M.TreeView_Project, false)) {
    // The new folder becomes the current entry and its label opens for editing at once.
    M.TreeView_Project->setCurrentItem(f);
    EditTreeLabel(f);
  }
  modified();
  return true;
}

bool TMainCommands::MoveItem(TMoveDir Dir) {
  if (TreeFocused()) {
    if (MoveTreeItem(SelectedNode(), Dir)) modified();
    return true;
  }
  // Tabs know only one level, so Higher and Lower are not taken here. Up on tab 2 gives j = 1, and
  // a move past either end does nothing.
  if (TabsFocused() && (Dir == TMoveDir::Up || Dir == TMoveDir::Down)) {
    QTabBar* t = M.TabControl_Views;
    const int i = t->currentIndex(), j = Dir == TMoveDir::Up ? i - 1 : i + 1;
    if (i >= 0 && j >= 0 && j < t->count()) {
      // The old value is restored instead of false, in case a rebuild was already under way.
      const bool was = M.Rebuilding;
      M.Rebuilding = true;  // the current view stays; no view switch
      t->moveTab(i, j);
      t->setCurrentIndex(j);
      M.Rebuilding = was;
      modified();
    }
    return true;
  }
  return false;
}

bool TMainCommands::ShowFolderItems(bool Show) {
  QTreeWidgetItem* n = SelectedNode();
  if (!TreeFocused() || !n || !IsFolderNode(n)) return true;
  {
    THeldUpdates held(M);
    ShowBranchWindows(n, Show);
  }
  // Recorded after the windows have changed, so the current view stores the new state.
  CaptureCurrentView(M.TabControl_Views, false);
  M.TreeView_Project->viewport()->update();
  M.TreeView_Project->setFocus();
  modified();
  return true;
}

bool TMainCommands::HideShowWindow() {
  // Remembered first, because minimizing or showing a window can move the focus.
  const bool treeHadFocus = TreeFocused();
  TForm_Wek_Base* w = nullptr;
  if (treeHadFocus) {
    QTreeWidgetItem* n = SelectedNode();
    if (!n || IsFolderNode(n)) return true;
    if (TWekNodeData* d = GetNodeData(n)) w = d->Form;
  } else {
    w = M.ActiveDocWindow();
  }
  if (!w) return true;
  {
    THeldUpdates held(M);
    w->ToggleMinimized();
  }
  CaptureCurrentView(M.TabControl_Views, M.Filer().ChildsMaximized);
  M.TreeView_Project->viewport()->update();
  if (treeHadFocus) M.TreeView_Project->setFocus();
  // A window that was just minimized is not activated, only one that was brought back.
  if (!w->MinimizedFlag()) M.ActivateChild(w);
  modified();
  return true;
}

void TMainCommands::OpenTreeSelection() {
  TWekNodeData* d = GetNodeData(SelectedNode());
  if (!d || !d->Form || IsFolderNode(d->Node)) return;
  TForm_Wek_Base* w = d->Form;
  // Each call takes one step: a minimized window is shown, an inactive one is activated, and one
  // already active is brought into sight.
  if (w->MinimizedFlag()) {
    HideShowWindow();
    return;
  }
  if (M.ActiveDocWindow() != w) {
    M.ActivateChild(w);
    return;
  }
  QWidget* f = w->Frame();
  // Only the top left corner is tested. A frame at (-40, 30) lies outside, so all windows are
  // shifted until it stands at the origin.
  if (!f->isMaximized() && !M.MdiArea->viewport()->rect().contains(f->geometry().topLeft())) MoveTopLeft();
}

void TMainCommands::EditTreeLabel(QTreeWidgetItem* Node) {
  if (!Node) return;
  // The link is cut before editing, so that an automatic caption update does not replace the
  // user's text. On cancel neither the link nor the label changes.
  if (IsTaggedFolderNode(Node)) {
    const bool ok = ConfirmUnlinkFolder
                        ? ConfirmUnlinkFolder()
                        : UIServices().MessageDlg("This folder is linked to a client. Its caption might be updated "
                                                  "automatically.\nOK: Cut off and provide your own text.\nCANCEL: "
                                                  "Keep link alive.",
                                                  platform::TMsgDlgType::Confirmation,
                                                  platform::mbOK | platform::mbCancel,
                                                  platform::mbOK) == platform::mbOK;
    if (!ok) return;
    ClearFolderTag(Node);
  }
  // Qt does not open an editor on an item without this flag. It stays set afterwards.
  Node->setFlags(Node->flags() | Qt::ItemIsEditable);
  M.TreeView_Project->editItem(Node, 0);
}

void TMainCommands::TreeLabelEdited(QTreeWidgetItem* Node) {
  TWekNodeData* d = GetNodeData(Node);
  // A folder's label belongs to the tree alone; only the entry of a window passes its text on as
  // the title.
  if (!d || !d->Form || IsFolderNode(Node)) return;
  const std::string text = Node->text(0).toStdString();
  // An edit that leaves the title as it was does not mark the project modified.
  if (text == d->Form->Title()) return;
  d->Form->SetDocTitle(text);
  modified();
}

void TMainCommands::ShowInNewView(const std::vector<QTreeWidgetItem*>& Nodes) {
  // The view is added before any window changes; CaptureCurrentView below then records the new
  // state.
  AddViewCommand();
  {
    THeldUpdates held(M);
    std::vector<TForm_Wek_Base*> shown;
    for (QTreeWidgetItem* n : Nodes) {
      if (IsFolderNode(n)) CollectBranchWindows(n, false, shown);
      else if (TWekNodeData* d = GetNodeData(n); d && d->Form) shown.push_back(d->Form);
    }
    // Every window outside the chosen entries is minimized and those inside are shown. A window
    // gathered twice, by its own entry and by its folder, does no harm, as only membership is
    // tested.
    for (TForm_Wek_Base* w : M.DocWindows())
      w->SetMinimizedFlag(std::find(shown.begin(), shown.end(), w) == shown.end());
  }
  CaptureCurrentView(M.TabControl_Views, false);
  M.TreeView_Project->viewport()->update();
  modified();
}

void TMainCommands::ClientResized() {
  const int client = M.Splitter->width();
  QList<int> sizes = M.Splitter->sizes();
  if (sizes.size() < 2 || !M.Panel_TreeView->isVisible() || client <= 0) return;
  // The splitter keeps the panel inside the client: a client area squeezed to nothing is the sign.
  if (client < sizes[0] || sizes[1] <= 0) {
    sizes[0] = client / 5;
    sizes[1] = client - sizes[0];
    M.Splitter->setSizes(sizes);
  }
}

// ---------------------------------------------------------------- arrangement

void TMainCommands::MaximizeActive() {
  if (QMdiSubWindow* s = M.MdiArea->activeSubWindow()) s->showMaximized();
  SetCurrentViewMaximized(M.TabControl_Views, true);
  modified();
}

std::vector<TForm_Wek_Base*> TMainCommands::tileList() {
  // With everything minimized there would be nothing to arrange, so all windows are brought back
  // first. Calling this method can therefore change the windows, not just list them.
  if (AllWindowsMinimized()) SetCurrentViewAllMinimized(M.TabControl_Views, false);
  std::vector<TForm_Wek_Base*> list;
  if (TreePanelShown()) {
    // With the tree panel shown, the order of the tiles comes from the tree, otherwise from the
    // main window's list.
    CollectTreeWindows(M.TreeView_Project, true, list);
  } else {
    for (TForm_Wek_Base* w : M.DocWindows())
      if (!w->MinimizedFlag()) list.push_back(w);
  }
  return list;
}

void TMainCommands::TileAgain() {
  TForm_Wek_Base* active = M.ActiveDocWindow();
  {
    THeldUpdates held(M);
    int32_t cols = TreePanelShown() ? GetCurrentViewColumns(M.TabControl_Views) : M.TileColumns;
    // The view's own column count comes first, then the main window's, then 2. A view with 0 and a
    // main window with 3 give 3.
    if (cols < 1) cols = M.TileColumns > 0 ? M.TileColumns : 2;
    TileInColumns(M, tileList(), cols);
  }
  // The active window was remembered at the start, because placing the windows can activate
  // another one.
  M.ActivateChild(active);
  CaptureCurrentView(M.TabControl_Views, false);
  modified();
}

void TMainCommands::Concatenate() {
  TForm_Wek_Base* active = M.ActiveDocWindow();
  {
    THeldUpdates held(M);
    // Uses no column count and leaves the stored ones as they are for the next tiling.
    PlaceSideBySide(M, tileList());
  }
  M.ActivateChild(active);
  CaptureCurrentView(M.TabControl_Views, false);
  modified();
}

void TMainCommands::TileDialog() { tileChoice(false); }
void TMainCommands::TileQuick() { tileChoice(true); }

void TMainCommands::tileChoice(bool Quick) {
  int32_t cols = TreePanelShown() ? GetCurrentViewColumns(M.TabControl_Views) : M.TileColumns;
  if (cols <= 0) cols = 2;
  bool topLeft = false, concatenate = false;
  const auto& ask = Quick ? AskQuickTile : AskTileColumns;
  // The callback gets the present choice and changes it in place. If it is unset or returns false,
  // nothing is arranged or stored.
  if (!ask || !ask(cols, topLeft, concatenate)) return;
  // The top-left choice wins over placing side by side, and neither changes the stored column
  // count.
  if (topLeft) return MoveTopLeft();
  if (concatenate) return Concatenate();
  // The count is kept from 1 to 100, so 0 becomes 1 and 250 becomes 100. It is stored before
  // TileAgain, which reads it back from the view or the main window.
  cols = std::clamp(cols, 1, 100);
  M.TileColumns = cols;
  if (TreePanelShown()) SetCurrentViewColumns(M.TabControl_Views, cols);
  TileAgain();
}

void TMainCommands::TileStandard() {
  // Minimized windows come back first here too, but only if all of them are minimized; otherwise
  // the minimized ones stay so.
  if (AllWindowsMinimized()) SetCurrentViewAllMinimized(M.TabControl_Views, false);
  TileStandardWindows(M);
  CaptureCurrentView(M.TabControl_Views, false);
  M.TreeView_Project->viewport()->update();
  modified();
}

void TMainCommands::Cascade() {
  if (AllWindowsMinimized()) SetCurrentViewAllMinimized(M.TabControl_Views, false);
  M.MdiArea->cascadeSubWindows();
  CaptureCurrentView(M.TabControl_Views, false);
  M.TreeView_Project->viewport()->update();
  modified();
}

void TMainCommands::MoveTopLeft() {
  TForm_Wek_Base* a = M.ActiveDocWindow();
  if (!a || a->Frame()->isMaximized()) return;
  const QPoint p = a->Frame()->pos();
  // All windows move by the same amount, so their layout is kept. With the active one at (120,
  // 80), another at (200, 100) goes to (80, 20).
  for (TForm_Wek_Base* w : M.DocWindows()) w->OffsetWindow(-p.x(), -p.y());
  CaptureCurrentView(M.TabControl_Views, false);
  M.MdiArea->viewport()->update();
  modified();
}

void TMainCommands::ArrangeMinimized() {
  if (TreePanelShown()) return;
  TForm_Wek_Base* active = M.ActiveDocWindow();
  // Works only while the tree panel is hidden. Each minimized window is activated in turn, and
  // then the window active before gets its place back.
  for (TForm_Wek_Base* w : M.DocWindows())
    if (w->Frame()->isMinimized() && w->SubWindow()) M.MdiArea->setActiveSubWindow(w->SubWindow());
  M.ActivateChild(active);
}

void TMainCommands::ShowAllWindows(bool Hide) {
  {
    THeldUpdates held(M);
    // True minimizes all windows of the current view and false shows them again, so the argument
    // is the opposite of the method's name.
    SetCurrentViewAllMinimized(M.TabControl_Views, Hide);
  }
  M.TreeView_Project->viewport()->update();
  modified();
}

void TMainCommands::ToggleView(int32_t Bit) {
  // The argument is a bit number: 3 flips the mask 8 and leaves the other flags alone.
  M.ViewFlags ^= (1 << Bit);
  M.ApplyViewFlags();
}

// ---------------------------------------------------------------- abort and dialogs

void TMainCommands::AbortWork() {
  // Without an ImportsRunning callback, imports count as not running; the active window is passed
  // on in either case.
  AbortRunningWork(ImportsRunning && ImportsRunning(), AbortImports, M.ActiveDocWindow());
}

void TMainCommands::ImportPreferences() {
  std::string folder;
  // On cancel the import folder stays as it was.
  if (!ShowImportPrefsDialog(&folder)) return;
  // The running import engine and an open control-file editor take the folder at once.
  M.SetImportCtrlDir(folder);
}

}  // namespace kelo
