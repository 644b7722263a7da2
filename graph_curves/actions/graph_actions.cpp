/*
 * Carries out the commands of graphs, legend lists and text fields on the widget they are aimed
 * at, either the focused one or the one a pop-up menu was opened for. An action holds no logic:
 * its object name gives its kind, and the resolver registered with the action router classifies
 * the widget, asks whether the kind applies and is enabled, and then either sets the action's
 * state or runs the command. Pop-up items are proxies that route the same shared actions, passing
 * a tag and the menu's position through the current action sender. The resolver must be installed
 * before anything is routed, which creating the actions or attaching the pop-ups does.
 */
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "graph_curves/actions/graph_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextStream>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/richedit.h"
#include "foundation/ui/textfiles.h"
#include "graph/items/graph_item.h"
#include "graph/marker/qgraph_marker.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/scaling_dialog.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/action_router.h"
#include "platform/qt/paste_guard.h"

namespace kelo {

namespace {

using K = TGraphActionKind;

constexpr const char* STagProperty = "keloTag";  // shared with the main window's menu items
// Set on the top-level menu only, so code that starts from a submenu has to climb to the top to
// read it.
constexpr const char* STargetProperty = "keloPopupTarget";

// Layout's Ctrl+F2 would clash with Legends; Ctrl+Shift+F2 is the nearest free key.
const std::vector<TGraphActionInfo> Table = {
    {K::Range, "QActionRange", "&Range...", "Ctrl+R"},
    {K::NewAnnot, "QActionNewAnnot", "&Annotation...", "Shift+Ctrl+A"},
    {K::NewMarker, "QActionNewMarker", "&Marker...", "Ctrl+M"},
    {K::EditMarker, "QActionEditMarker", "&Marker/Annot edit...", ""},
    {K::ProcWin, "QActionProcWin", "&Process window...", "Ctrl+W"},
    {K::CopyAsPicture, "QActionCopyAsPicture", "Export as pict&ure...", "Ctrl+U"},
    {K::SwapAxis, "QActionSwapAxis", "&Assign to other axis", ""},
    {K::Export, "QActionExport", "E&xport data...", "Ctrl+E"},
    {K::Import, "QActionImport", "&Import data...", "Ctrl+G"},
    {K::Scale, "QActionScale", "&Scaling...", "Shift+F3"},
    {K::SaveFile, "QActionSaveFile", "&Save...", ""},
    {K::OpenFile, "QActionOpenFile", "&Open...", ""},
    {K::Undo, "QActionUndo", "&Undo", "Ctrl+Z"},
    {K::Delete, "QActionDelete", "&Delete", "Ctrl+Del"},
    {K::Paste, "QActionPaste", "&Paste", "Ctrl+V"},
    {K::Copy, "QActionCopy", "&Copy", "Ctrl+C"},
    {K::Cut, "QActionCut", "&Cut", "Ctrl+X"},
    {K::Duplicate, "QActionDuplicate", "&Duplicate", "Ctrl+D"},
    {K::SelectAll, "QActionSelectAll", "&Select all", "Ctrl+A"},
    {K::ShowHide, "QActionShowHide", "&Show/hide", "Ctrl+H"},
    {K::Deselect, "QActionDeselect", "&Deselect", "Ctrl+F5"},
    {K::Legends, "QActionLegends", "Edit &legends...", "Ctrl+F2"},
    {K::Colors, "QActionColors", "&Colors...", ""},
    {K::Layout, "QActionLayout", "&Layout...", "Ctrl+Shift+F2"},
    {K::Style, "QActionStyle", "&Styles...", "Shift+F2"},
    {K::Properties, "QActionProperties", "&Properties...", "F3"},
    {K::Parameter, "QActionParameter", "&Parameters...", "Ctrl+F3"},
};

// What the focused widget is, once.
struct TTarget {
  // Null only when classify was given null. Such a target is not Known, so resolve stops before
  // update dereferences W.
  QWidget* W = nullptr;
  TQGraph_Base* Graph = nullptr;    // the graph itself, or the list's bound graph
  // Marker and Curves are the same object as Graph under a derived type, or null if it is not of
  // that type. They are filled for a list's bound graph too, so code that means the graph widget
  // itself must also test IsGraph.
  TQGraph_Marker* Marker = nullptr;
  TQGraph_Curves* Curves = nullptr;
  TQGListbox* List = nullptr;
  // At most one of Edit, Memo and Rich is set, and none together with Graph or List. That is why
  // execute can try them one after another without else.
  QLineEdit* Edit = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QTextEdit* Rich = nullptr;
  bool IsGraph = false;  // the widget itself is a graph (not a list)

  bool Text() const { return Edit || Memo || Rich; }
  // False for a widget of no listed type; resolve then declines the action.
  bool Known() const { return IsGraph || List || Text(); }
};

// Accepts null: every cast then fails and the target stays empty. The branches exclude each other,
// so a target is a graph, a list or one text field, never two of these.
TTarget classify(QWidget* W) {
  TTarget t;
  t.W = W;
  if (auto* g = dynamic_cast<TQGraph_Base*>(W)) {
    t.IsGraph = true;
    t.Graph = g;
  } else if (auto* l = dynamic_cast<TQGListbox*>(W)) {
    t.List = l;
    t.Graph = l->Graph();
  } else if (auto* e = qobject_cast<QLineEdit*>(W)) {
    t.Edit = e;
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(W)) {
    t.Memo = m;
  } else if (auto* r = qobject_cast<QTextEdit*>(W)) {
    t.Rich = r;
  }
  // Cast from t.Graph, not from W, so that a list gets the types of the graph it is bound to. A
  // list without a graph leaves both null.
  t.Marker = dynamic_cast<TQGraph_Marker*>(t.Graph);
  t.Curves = dynamic_cast<TQGraph_Curves*>(t.Graph);
  return t;
}

// A graph can sit inside a rich text editor, and then it is as read-only as that document. With no
// host, or a host that is not a QTextEdit, the cast gives null and the answer is false. G must not
// be null.
bool hostIsReadOnlyRich(TQGraph_Base* G) {
  if (auto* r = qobject_cast<QTextEdit*>(G->GetHostEditor())) return r->isReadOnly();
  return false;
}

bool isReadOnly(const TTarget& T) {
  if (T.IsGraph) return hostIsReadOnlyRich(T.Graph);
  if (T.Edit) return T.Edit->isReadOnly();
  if (T.Memo) return T.Memo->isReadOnly();
  if (T.Rich) return T.Rich->isReadOnly();
  return false;
}

// Selected items count first, then a text selection in the editor that hosts the graph. The second
// case enables Delete on a graph with no selected items, where execute removes the host's selected
// text.
bool hasGraphSelection(const TTarget& T) {
  if (!T.IsGraph || !T.Marker) return false;
  if (T.Marker->HasSelectedItems()) return true;
  if (auto* r = qobject_cast<QTextEdit*>(T.Graph->GetHostEditor())) return r->textCursor().hasSelection();
  return false;
}

// For a list the selection is the selected curves of its bound graph; without a curves graph there
// is none.
bool hasSelection(const TTarget& T) {
  if (hasGraphSelection(T)) return true;
  if (T.List) return T.Curves && T.Curves->GetSelectedCount() > 0;
  if (T.Edit) return T.Edit->hasSelectedText();
  if (T.Memo) return T.Memo->textCursor().hasSelection();
  if (T.Rich) return T.Rich->textCursor().hasSelection();
  return false;
}

// The -1 for "no list or no curves graph" differs from 0 for "nothing selected": Select all needs
// only >= 0, while Colors and Properties need exactly 1.
int32_t listSelected(const TTarget& T) { return T.List && T.Curves ? T.Curves->GetSelectedCount() : -1; }

// Whether the kind handles the target; Enabled is its state then.
bool update(K Kind, const TTarget& T, bool& Enabled) {
  const bool graphOrList = T.IsGraph || T.List;
  const bool ro = isReadOnly(T);
  // The default for the kinds that do not assign Enabled below, such as Range or ProcWin:
  // available while the widget is visible. T.W must not be null here.
  Enabled = T.W->isVisible();
  switch (Kind) {
    case K::Range: case K::Import: case K::Parameter: return graphOrList;
    // The return value and Enabled are separate answers: a graph without markers still claims the
    // kind but shows it disabled, while a list or text field does not claim it.
    case K::NewMarker: Enabled = Enabled && T.Marker; return T.IsGraph;
    case K::NewAnnot: Enabled = Enabled && T.Marker; return T.IsGraph;
    case K::EditMarker:
      // Exactly one marker, or one or more annotations. Execute tests in the same order, so a
      // single selected marker wins when annotations are selected as well.
      Enabled = T.Marker && (T.Marker->HasSingleSelectedMarker() || T.Marker->CountSelectedAnnotations() > 0);
      return T.IsGraph;
    // With no process window active the kind is not claimed at all, so resolve returns false
    // instead of setting a disabled state itself.
    case K::ProcWin: return T.IsGraph && T.Graph->IsProcessWindowActive();
    case K::CopyAsPicture: Enabled = CanCopyAsPicture(); return T.IsGraph || T.List;
    case K::SwapAxis: Enabled = T.Curves && T.Curves->CanSwapSelectedCurves(); return T.List != nullptr;
    case K::Export: Enabled = T.Graph && T.Graph->HasData(); return graphOrList;
    case K::Scale:
      // A contour graph scales all its data: always there.
      if (T.IsGraph && T.Graph->IsContour()) return Enabled = true;
      // On a list, scaling works on the selected curves, so at least one is needed. A graph that
      // is not a contour gets false from the return below.
      Enabled = hasSelection(T);
      return T.List != nullptr;
    case K::SaveFile: case K::OpenFile: Enabled = true; return T.IsGraph || T.Memo;
    case K::Undo:
      // Each text control reports undo in its own way: QLineEdit directly, the other two through
      // their document. Graphs and lists do not claim Undo.
      Enabled = !ro && ((T.Edit && T.Edit->isUndoAvailable()) || (T.Memo && T.Memo->document()->isUndoAvailable()) ||
                        (T.Rich && T.Rich->document()->isUndoAvailable()));
      return T.Text();
    // A text field that is not read-only offers Delete even without a selection; a graph or list
    // needs one.
    case K::Delete: Enabled = !ro && (T.Text() || hasSelection(T)); return graphOrList || T.Text();
    case K::Paste: {
      // Plain fields need text on the clipboard and a rich editor decides through canPaste, but a
      // graph or list is enabled without a look at the clipboard.
      const bool text = (T.Edit || T.Memo) && !QApplication::clipboard()->text().isEmpty();
      Enabled = !ro && (graphOrList || text || (T.Rich && T.Rich->canPaste()));
      return graphOrList || T.Text();
    }
    case K::Copy: case K::Deselect: Enabled = hasSelection(T); return graphOrList || T.Text();
    case K::Cut: Enabled = !ro && hasSelection(T); return graphOrList || T.Text();
    case K::Duplicate: Enabled = !ro && hasSelection(T); return graphOrList;
    case K::SelectAll:
      // A graph needs at least one visible item, a list only a curves graph behind it, even one
      // with nothing selected yet; a text field is always ready.
      if (T.IsGraph) Enabled = T.Marker && T.Marker->HasVisibleItems();
      else if (T.List) Enabled = listSelected(T) >= 0;
      else Enabled = true;
      return graphOrList || T.Text();
    case K::ShowHide:
      // A marker graph needs only to have items, selected or not; everything else goes by its
      // selection.
      Enabled = (T.IsGraph && T.Marker) ? T.Marker->HasItems() : hasSelection(T);
      return graphOrList;
    case K::Legends: Enabled = true; return graphOrList;
    // A graph offers its colors whatever is selected, provided it is a curves graph; a list needs
    // exactly one selected curve.
    case K::Colors: Enabled = T.IsGraph || listSelected(T) == 1; return (T.IsGraph && T.Curves) || T.List;
    case K::Layout: Enabled = true; return (T.IsGraph && (T.Curves || T.Graph->IsContour() || T.Graph->IsBalloon())) || T.List;
    case K::Style:
      // Without a style manager there is nothing to assign, so the command is disabled but still
      // claimed.
      Enabled = GlobalStyleManager() != nullptr;
      if (dynamic_cast<TQRichViewEdit*>(T.Rich) != nullptr) {
        // Documents assign their styles through a dialog of their own, when it is there.
        Enabled = Enabled && static_cast<bool>(EditorStyleHooks().ShowAssignEditorStyles);
        return true;
      }
      return (T.IsGraph && T.Marker) || T.List;
    case K::Properties: Enabled = T.IsGraph || listSelected(T) == 1; return graphOrList;
    case K::Count: break;
  }
  // Reached only for Count, which marks "no command" and is never handled.
  return false;
}

// The marker-only (100), annotation-only (101) or all (else) part of a graph's items.
struct TItemScope {
  bool Markers = true, Annots = true;
};
// Any tag other than the two known ones, such as the 0 of an untagged item, gives {true, true},
// meaning both kinds.
TItemScope scopeOf(int32_t Tag) {
  if (Tag == GraphActionTagMarkers) return {true, false};
  if (Tag == GraphActionTagAnnotations) return {false, true};
  return {};
}

// The marker graph's item command for the scope: both kinds, markers only or annotations only.
void itemCommand(TItemScope S, void (TQGraph_Marker::*Both)(), void (TQGraph_Marker::*Markers)(),
                 void (TQGraph_Marker::*Annots)(), TQGraph_Marker& G) {
  (G.*(S.Markers && S.Annots ? Both : S.Markers ? Markers : Annots))();
}

// The file parts are the memo's own: capped size, UTF-8 or Windows-1252, a safe save.
bool saveMemo(QPlainTextEdit* M) {
  // Returns true also after a cancelled dialog or a failed save: the command was dealt with here
  // and must not pass to another handler. The error is shown, not thrown on.
  const QString name = QFileDialog::getSaveFileName(M, {}, {}, "Text files (*.txt);;All files (*)");
  if (name.isEmpty()) return true;
  try {
    SaveMemoToFile(M, name.toStdString());
  } catch (const std::exception&) {
    ShowSaveFileError(name.toStdString());
  }
  return true;
}

// As with saving, cancel and failure count as handled. The loader's own reason goes into the
// message, since a file may be refused for its content or size as well as for access.
bool openMemo(QPlainTextEdit* M) {
  const QString name = QFileDialog::getOpenFileName(M, {}, {}, "Text files (*.txt)");
  if (name.isEmpty()) return true;
  try {
    LoadMemoFromFile(M, name.toStdString());
  } catch (const std::exception& E) {
    ShowOpenFileError(name.toStdString(), E.what());
  }
  return true;
}

// Carries the command out; false leaves the action to whoever comes next (the active window).
bool execute(K Kind, const TTarget& T) {
  const TActionSender& s = CurrentActionSender();
  const bool here = s.Tag == GraphActionTagHere;
  // Outside a pop-up there is no click position, so a null point is passed on.
  const QPoint point = s.InPopup ? s.PopupPos : QPoint();
  const TItemScope scope = scopeOf(s.Tag);
  TQGraph_Base* g = T.Graph;
  // At most one of mg and cg is set, which keeps item commands apart from curve commands. For a
  // list, T.Marker may well be set through the bound graph, yet mg stays null, so Delete there
  // removes curves and not markers.
  TQGraph_Marker* mg = T.IsGraph ? T.Marker : nullptr;
  TQGraph_Curves* cg = T.List ? T.Curves : nullptr;  // curve commands come from the list
  // From here on g is valid for a graph or a list, and the cases below use it unchecked. It is
  // null for a text field, but update does not let the graph-only kinds through for one.
  if ((T.IsGraph || T.List) && !g) throw EYDSystem::CreateCode(272);
  switch (Kind) {
    case K::Range: g->ShowRangeDialog(6); return true;
    case K::Layout: g->ShowLayoutDialog(6); return true;
    case K::Legends: g->ShowLegendsDialog(T.List ? 7 : 0); return true;
    case K::Parameter: g->ShowParamDialog(); return true;
    case K::Export: g->RequestExport(); return true;
    case K::Import: g->RequestImport(here, point); return true;
    case K::Paste:
      // The comma form makes the call and then yields true. Leaving here for graphs and lists
      // means the lines below see text fields only.
      if (g) return g->PasteIntoGraph(here, point), true;
      if (T.Edit) T.Edit->paste();
      // Text controls are handed only data of some format (see the paste guard).
      if (T.Memo && platform::ClipboardOffersData()) T.Memo->paste();
      if (T.Rich) T.Rich->paste();
      return true;
    case K::NewMarker: if (mg) return mg->NewMarker(), true; return false;
    case K::NewAnnot:
      if (!mg) return false;
      // The new box is the only selected one; its text is typed in the dialog.
      mg->AddAnnotation();
      mg->EditAnnotations(nullptr, true);
      return true;
    case K::CopyAsPicture: g->CopyAsPicture(); return true;
    case K::Style:
      // Tested before g, because a document editor has no graph and would otherwise be turned away
      // by the null check.
      if (auto* document = dynamic_cast<TQRichViewEdit*>(T.Rich)) {
        AssignEditorStyleDialog(*document);
        return true;
      }
      if (!g) return false;
      // A marker graph assigns styles itself; a list goes through the layout style dialog, and the
      // graph is marked modified only if that dialog returns non-zero.
      if (mg) mg->AssignStyle();
      else if (ShowAssignLayoutStyleDialog(*g) != 0) g->SetModified();
      return true;
    case K::ProcWin: if (mg) mg->ShowProcessWindowDialog(); return true;
    case K::EditMarker:
      if (!mg) return false;
      if (mg->HasSingleSelectedMarker()) mg->EditMarker(nullptr);
      else if (mg->CountSelectedAnnotations() > 0) mg->EditAnnotations(nullptr);
      return true;
    case K::SwapAxis: if (cg) cg->SwapSelectedCurves(); return true;
    case K::Scale:
      // A list scales its selected curves, a contour graph all its data. Testing T.IsGraph keeps a
      // list from starting the contour's scaling through its bound graph.
      if (cg) cg->ShowScalingDialog();
      else if (auto* contour = dynamic_cast<IContourScalingHost*>(g); contour && T.IsGraph)
        contour->ShowContourScaling();
      return true;
    case K::Colors: if (T.Curves) T.Curves->ShowCurveColorsDialog(); return true;
    case K::Properties:
      if (cg) cg->ShowCurvePropertiesDialog();
      else if (T.IsGraph) g->ShowPropertiesDialog(-1, -1);
      return true;
    case K::SaveFile:
      if (T.IsGraph) return g->SaveGraphFile(), true;
      return T.Memo ? saveMemo(T.Memo) : false;
    case K::OpenFile:
      if (T.IsGraph) return g->OpenGraphFile(), true;
      return T.Memo ? openMemo(T.Memo) : false;
    case K::Undo:
      if (T.Edit) T.Edit->undo();
      if (T.Memo) T.Memo->undo();
      if (T.Rich) T.Rich->undo();
      return true;
    case K::Copy: case K::Cut: {
      const bool cut = Kind == K::Cut;
      // The conditional binds tighter than the comma, so this cuts or copies first and then
      // returns true in both cases.
      if (cg) return cut ? cg->CutSelectedCurves() : cg->CopySelectedCurves(), true;
      // A marker graph with nothing selected falls through to the return at the end of the case.
      if (mg && mg->HasSelectedItems()) {
        if (!scope.Annots)
          mg->CopySelectedMarkers(cut);
        else if (!scope.Markers)
          mg->CopySelectedAnnotations(cut);
        else
          mg->CopySelectedItems(cut);
        return true;
      }
      if (T.Edit) cut ? T.Edit->cut() : T.Edit->copy();
      if (T.Memo) cut ? T.Memo->cut() : T.Memo->copy();
      if (T.Rich) cut ? T.Rich->cut() : T.Rich->copy();
      // False for a graph without selected items, which leaves the command to the next handler;
      // text fields have been served by now.
      return T.Text();
    }
    case K::Duplicate:
      if (cg) return cg->DuplicateSelectedCurves(), true;
      if (mg) {
        using M = TQGraph_Marker;
        itemCommand(scope, &M::DuplicateSelectedItems, &M::DuplicateSelectedMarkers, &M::DuplicateSelectedAnnotations,
                    *mg);
        return true;
      }
      return false;
    case K::Delete:
      if (cg) return cg->DeleteSelectedCurves(), true;
      if (mg) {
        if (mg->HasSelectedItems()) {
          using M = TQGraph_Marker;
          itemCommand(scope, &M::DeleteSelectedItems, &M::DeleteSelectedMarkers, &M::DeleteSelectedAnnotations, *mg);
        } else if (auto* r = qobject_cast<QTextEdit*>(g->GetHostEditor())) {
          // No graph item is selected, so the selection meant is the text in the hosting editor.
          // Without such a host nothing happens, but the command still counts as handled.
          r->textCursor().removeSelectedText();
        }
        return true;
      }
      // QLineEdit::del removes the selection, or the character to the right of the cursor if there
      // is none.
      if (T.Edit) T.Edit->del();
      // textCursor() returns a copy, but removing text through it edits the document itself, so
      // the cursor need not be set back.
      if (T.Memo) T.Memo->textCursor().removeSelectedText();
      if (T.Rich) T.Rich->textCursor().removeSelectedText();
      return true;
    case K::SelectAll:
      if (cg) return cg->SelectAllCurves(), true;
      if (mg) {
        using M = TQGraph_Marker;
        itemCommand(scope, &M::SelectAllItems, &M::SelectAllMarkers, &M::SelectAllAnnotations, *mg);
        return true;
      }
      if (T.Edit) T.Edit->selectAll();
      if (T.Memo) T.Memo->selectAll();
      if (T.Rich) T.Rich->selectAll();
      return true;
    case K::Deselect:
      if (cg) return cg->DeselectCurves(), true;
      if (mg) {
        if (scope.Markers && scope.Annots) mg->DeselectAll(false);
        else if (scope.Markers) mg->DeselectMarkers(false);
        else mg->DeselectAnnotations(false);
        return true;
      }
      if (T.Edit) T.Edit->deselect();
      // Clearing the selection changes only the copy that textCursor() returned; without
      // setTextCursor the widget would keep its selection.
      if (T.Memo) { auto c = T.Memo->textCursor(); c.clearSelection(); T.Memo->setTextCursor(c); }
      if (T.Rich) { auto c = T.Rich->textCursor(); c.clearSelection(); T.Rich->setTextCursor(c); }
      return true;
    case K::ShowHide:
      if (cg) return cg->ToggleSelectedCurvesVisible(), true;
      if (mg) {
        using M = TQGraph_Marker;
        itemCommand(scope, &M::ToggleItemsVisible, &M::ToggleMarkersVisible, &M::ToggleAnnotsVisible, *mg);
      }
      return true;
    case K::Count: break;
  }
  return false;
}

// The resolver given to the action router. The return value says whether this code takes the
// action for W, and Answered how it went. With Execute false it only sets the action's enabled
// state; with Execute true it runs the command.
bool resolve(QWidget* W, QAction* Action, bool Execute, bool& Answered) {
  const K kind = GraphActionKindOf(Action);
  if (kind == K::Count) return false;
  const TTarget t = classify(W);
  if (!t.Known()) return false;
  bool enabled = false;
  if (!update(kind, t, enabled)) return false;
  if (Execute) {
    // The state is computed afresh, so a command that is no longer allowed does not run even if
    // the action still looks enabled. It is answered as done, so it goes nowhere else.
    if (!enabled) return Answered = true, true;
    // Answered may become false while the return stays true, as for Copy on a graph with nothing
    // selected.
    Answered = execute(kind, t);
    return true;
  }
  Action->setEnabled(enabled);
  Answered = true;
  return true;
}

// Pop-up menu items: fire their action on the widget the menu was opened for.
QAction* addItem(QMenu* Menu, QAction* Target, const QString& Caption, int32_t Tag) {
  // An action missing from the caller's list just leaves its item out, so menus can be built from
  // a partial set.
  if (!Target) return nullptr;
  auto* p = new QAction(Caption.isEmpty() ? Target->text() : Caption, Menu);
  // The suffix lets GraphActionKindOf find the kind of the item as well: "QActionCopy_Item" loses
  // its last 5 characters and matches "QActionCopy".
  p->setObjectName(Target->objectName() + "_Item");
  p->setProperty(STagProperty, Tag);
  Menu->addAction(p);
  QObject::connect(p, &QAction::triggered, Menu, [p, Target, Tag] {
    // Climbs from the item's own menu to the outermost one, which holds the target. An item in
    // PopMenu_Marker goes up to PopMenu_CurvesGraph and stops there, because that menu's parent is
    // the graph.
    QMenu* top = qobject_cast<QMenu*>(p->parent());
    while (top && qobject_cast<QMenu*>(top->parent())) top = qobject_cast<QMenu*>(top->parent());
    QWidget* target = top ? top->property(STargetProperty).value<QWidget*>() : nullptr;
    // Must stay alive until the routing below returns: execute reads the tag and position from the
    // current sender.
    const TActionSenderScope scope({Tag, true, top ? top->pos() : QPoint()});
    if (target) RouteFocusExecute(Target, target);
  });
  return p;
}

// Null if the list holds no action of this kind; addItem and refreshItems both check for that.
QAction* find(const std::vector<QAction*>& Actions, K Kind) {
  for (QAction* a : Actions)
    if (GraphActionKindOf(a) == Kind) return a;
  return nullptr;
}

// Enables the items of Menu (and its submenus) for Target before it shows.
void refreshItems(QMenu* Menu, QWidget* Target, const std::vector<QAction*>& Actions) {
  for (QAction* item : Menu->actions()) {
    if (item->menu()) {
      // Submenus are refreshed together with the outer menu, for the same target, since attach
      // connects only the outer menu's signal.
      refreshItems(item->menu(), Target, Actions);
      continue;
    }
    if (item->isSeparator()) continue;
    QAction* a = find(Actions, GraphActionKindOf(item));
    // An item that matches no action of the list keeps the state it has.
    if (!a) continue;
    const TActionSenderScope scope({item->property(STagProperty).toInt(), true, {}});
    // The router sets the state on the shared action, which is then copied to the item at once.
    // The copy cannot wait until after the loop, as several items may share one action: Copy
    // appears in both the marker and the annotation submenu.
    if (!RouteFocusUpdate(a, Target)) a->setEnabled(false);
    item->setEnabled(a->isEnabled());
  }
}

// The states are worked out each time the menu is about to show, so they follow the selection and
// clipboard of that moment. The lambda keeps its own copy of the list, but the actions it points
// to must outlive the menu.
void attach(QMenu* Menu, QWidget* Target, const std::vector<QAction*>& Actions) {
  Menu->setProperty(STargetProperty, QVariant::fromValue<QWidget*>(Target));
  QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Menu, Actions] {
    refreshItems(Menu, Menu->property(STargetProperty).value<QWidget*>(), Actions);
  });
}

}  // namespace

const std::vector<TGraphActionInfo>& GraphActionTable() { return Table; }

// Kinds are found by object name alone, so renaming an action cuts it off from its command. Null
// or an unknown name gives Count, which resolve declines.
TGraphActionKind GraphActionKindOf(const QAction* Action) {
  if (!Action) return K::Count;
  QString name = Action->objectName();
  if (name.endsWith("_Item")) name.chop(5);
  for (const auto& i : Table)
    if (name == QLatin1String(i.Name)) return i.Kind;
  // The main window's File "Save..." and "Open..." are these file commands under their own names.
  if (name == QLatin1String("Action_File_SaveText")) return K::SaveFile;
  if (name == QLatin1String("Action_File_OpenText")) return K::OpenFile;
  return K::Count;
}

// Safe to repeat: the flag lets the resolver be registered only once, however many windows create
// actions or attach pop-ups.
void InstallGraphActions() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterActionResolver(resolve);
}

// Makes one action per table row, in table order and owned by Parent. The object name set here is
// what later ties each action to its kind.
std::vector<QAction*> CreateGraphActions(QObject* Parent) {
  InstallGraphActions();
  std::vector<QAction*> out;
  for (const auto& i : Table) {
    auto* a = new QAction(QString::fromUtf8(i.Caption), Parent);
    a->setObjectName(i.Name);
    // An empty string in the table means no shortcut.
    if (*i.Shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(i.Shortcut)));
    a->setShortcutContext(Qt::WindowShortcut);
    // The focus widget is asked for when the action fires, not when it is created, so one set of
    // actions serves whichever widget is in use.
    QObject::connect(a, &QAction::triggered, a, [a] { RouteFocusExecute(a, QApplication::focusWidget()); });
    out.push_back(a);
  }
  return out;
}

// An action that nobody claims for Focus is disabled here, as otherwise it would keep the state of
// the previously focused widget.
void UpdateGraphActions(const std::vector<QAction*>& Actions, QWidget* Focus) {
  for (QAction* a : Actions)
    if (!RouteFocusUpdate(a, Focus)) a->setEnabled(false);
}

// The connection ends with Context, and the copied list needs its actions to live as long. Nothing
// is updated until the focus next changes, so a correct state at the start takes a call of
// UpdateGraphActions.
void FollowFocus(const std::vector<QAction*>& Actions, QObject* Context) {
  QObject::connect(qApp, &QApplication::focusChanged, Context,
                   [Actions](QWidget*, QWidget* Now) { UpdateGraphActions(Actions, Now); });
}

void TagMarkerMenuItems(QMenu* Menu) {
  for (QAction* a : Menu->actions()) a->setProperty(STagProperty, GraphActionTagMarkers);
}
void TagAnnotationMenuItems(QMenu* Menu) {
  for (QAction* a : Menu->actions()) a->setProperty(STagProperty, GraphActionTagAnnotations);
}

// The menu belongs to Parent, but its items do nothing until attach has stored a target widget on
// it.
QMenu* BuildCurvesGraphPopup(QWidget* Parent, const std::vector<QAction*>& Actions) {
  auto* m = new QMenu(Parent);
  m->setObjectName("PopMenu_CurvesGraph");
  // An empty caption takes over the text of the action itself.
  auto add = [&](K Kind, const QString& Caption = {}, int32_t Tag = 0) { addItem(m, find(Actions, Kind), Caption, Tag); };
  // With this tag execute passes "here" and the menu's position to the graph, so the same Import
  // action serves both the plain and the positioned command.
  add(K::Import, "&Import data here...", GraphActionTagHere);
  add(K::Export);
  add(K::CopyAsPicture);
  m->addSeparator();
  add(K::Paste, "&Paste here", GraphActionTagHere);
  m->addSeparator();
  add(K::Range);
  add(K::Layout);
  add(K::Style);
  add(K::Legends);
  add(K::Colors);
  add(K::Parameter);
  add(K::ProcWin);
  m->addSeparator();
  for (const int32_t tag : {GraphActionTagMarkers, GraphActionTagAnnotations}) {
    QMenu* sub = m->addMenu(tag == GraphActionTagMarkers ? "&Marker" : "&Annotations");
    sub->setObjectName(tag == GraphActionTagMarkers ? "PopMenu_Marker" : "PopMenu_Annotations");
    // Only the first command differs between the two submenus; the other eight kinds are the same.
    for (K k : {tag == GraphActionTagMarkers ? K::NewMarker : K::NewAnnot, K::EditMarker, K::Copy, K::Cut, K::Duplicate,
                K::Delete, K::SelectAll, K::Deselect, K::ShowHide})
      addItem(sub, find(Actions, k), {}, 0);
    tag == GraphActionTagMarkers ? TagMarkerMenuItems(sub) : TagAnnotationMenuItems(sub);
  }
  m->addSeparator();
  add(K::Properties);
  return m;
}

QMenu* BuildLegendListPopup(QWidget* Parent, const std::vector<QAction*>& Actions) {
  auto* m = new QMenu(Parent);
  m->setObjectName("PopMenu_LegendList");
  // Count is no command, so it serves in this list as the mark for a separator.
  for (K k : {K::Import, K::Export, K::CopyAsPicture, K::Count, K::Paste, K::Cut, K::Copy, K::Duplicate, K::Delete,
              K::SelectAll, K::Deselect, K::Count, K::Scale, K::Parameter, K::Legends, K::Colors, K::ShowHide,
              K::SwapAxis, K::Range, K::Layout, K::Count, K::Properties}) {
    if (k == K::Count) m->addSeparator();
    else addItem(m, find(Actions, k), {}, 0);
  }
  return m;
}

// Graph and List are independent and either may be null. Each menu is a child of its widget, so
// the target pointer stored on it does not outlive that widget.
void AttachGraphPopups(TQGraph_Curves* Graph, TQGListbox* List, const std::vector<QAction*>& Actions) {
  InstallGraphActions();
  if (Graph) {
    QMenu* m = BuildCurvesGraphPopup(Graph, Actions);
    attach(m, Graph, Actions);
    // With this policy Qt emits customContextMenuRequested in place of handling the menu itself;
    // without it the lambda below would not be called.
    Graph->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Graph, &QWidget::customContextMenuRequested, m, [Graph, m](const QPoint& P) {
      // The graph can veto the menu, and this is asked before the focus is moved.
      if (Graph->SuppressContextPopup()) return;
      Graph->setFocus(Qt::PopupFocusReason);
      // P is in the graph's own coordinates while popup expects global ones. Showing the menu
      // emits aboutToShow, which refreshes its items.
      m->popup(Graph->mapToGlobal(P));
    });
  }
  if (List) {
    QMenu* m = BuildLegendListPopup(List, Actions);
    attach(m, List, Actions);
    // The list is handed the menu instead of a signal connection; the refresh still works, because
    // it hangs on the menu's own aboutToShow.
    List->SetPopupMenu(m);
  }
}

}  // namespace kelo
