// The item commands of the marker layer: create, edit, delete, duplicate,
// select, show and hide markers and annotations, and the process window dialog.
#include <algorithm>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/annot_dialog.h"
#include "graph/dialogs/marker_dialogs.h"
#include "graph/dialogs/proc_win_dialog.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/style_manager.h"

namespace kelo {

namespace {

// The graph's dialog-open flag for the life of a dialog, cleared on every way out.
class TDialogOpenScope {
 public:
  // The destructor writes false rather than an earlier value, so two scopes on one graph should
  // not be nested.
  explicit TDialogOpenScope(TQGraph_Base& Graph) : graph_(Graph) { graph_.SetDialogOpen(true); }
  ~TDialogOpenScope() { graph_.SetDialogOpen(false); }
  TDialogOpenScope(const TDialogOpenScope&) = delete;
  TDialogOpenScope& operator=(const TDialogOpenScope&) = delete;

 private:
  TQGraph_Base& graph_;
};

// Dialogs of a graph open at its right edge.
constexpr int32_t RightEdgeSide = 3;

// Deletes the active items of a list and answers how many went. Active includes items whose select
// is still pending.
template <class T>
int32_t deleteActive(TObjList<T>& List) {
  int32_t n = 0;
  // Runs from the end because a deletion moves later items down; going forwards, the item after a
  // deleted one would be skipped.
  for (int32_t i = List.Count() - 1; i >= 0; --i)
    if (static_cast<TGraphItemBase*>(List[i])->IsActive()) {
      List.FreeAndDelete(i);
      ++n;
    }
  return n;
}

}  // namespace

// Built on the first call and handed out by reference, so replacing either function changes the
// prompts that later commands show.
TMarkerPrompts& MarkerPrompts() {
  static TMarkerPrompts prompts{[](const std::string& Text) { return ConfirmDeleteItems(Text); },
                                [](const std::string& Text) { return ConfirmOkCancel(Text); }};
  return prompts;
}

// ====================================================================== markers

TGraphMarkerLine* TQGraph_Marker::CreateMarker(int32_t TypeCode, const TMarkerPosRec& Pos, bool UsePoint,
                                               const TPoint& Point) {
  // A marker created while markers are hidden would not be seen, so they are shown again.
  // Everything else is deselected to leave the new marker as the only selection.
  HideMarkers = false;
  DeselectAll(false);
  TGraphMarkerLine* m = CreateMarker(TypeCode, TMarkerPosRec{});
  m->UpdatePixels();
  if (UsePoint) {
    // An offset kept from grabbing a marker would shift the result, so it is cleared to make the
    // marker land on Point itself.
    m->ClearDragOffset();
    m->DragTo(Point, false, true);
  } else {
    m->SetPosition(Pos);
  }
  m->SetActive(true);
  update();
  UpdateMarkerReadout();
  SetModified();
  return m;
}

void TQGraph_Marker::AddMarker() {
  const int32_t type = IsContour() ? mtc_Cross : mtc_Line;
  if (CountMarkersOfType(type) > 0) {
    std::unique_ptr<TGraphItemBase> copy = Markers.Last()->Clone();
    // The raw pointer is taken before ownership moves to the list, and stays usable because the
    // list then owns the same object.
    auto* m = static_cast<TGraphMarkerLine*>(copy.get());
    Markers.Add(std::unique_ptr<TGraphMarkerLine>(static_cast<TGraphMarkerLine*>(copy.release())));
    m->SetActive(true);
  } else {
    // Without a marker of this type to copy, one is placed at the centre of the plot. The position
    // argument is ignored because a point is given.
    CreateMarker(type, TMarkerPosRec{}, true, PlotCentre());
  }
  UpdateMarkerReadout();
  update();
  SetModified();
}

void TQGraph_Marker::NewMarker() {
  TGraphInfoRec info;
  GetGraphInfo(info);
  // Lives to the end of the function, so the flag is cleared both after a cancelled dialog and
  // after the marker is created.
  const TDialogOpenScope open(*this);
  // Only the contour dialog can choose another type; for other graphs this value is what gets
  // created.
  int32_t type = mtc_Line;
  TMarkerPosRec pos;
  if (IsContour()) {
    TForm_MarkerContour form(this);
    form.SetupNew(info, CountMarkersOfType(mtc_Cross), CountMarkersOfType(mtc_LevelLegend));
    PlaceFormNextToControl(this, &form, RightEdgeSide);
    if (RunModal(form) != QDialog::Accepted) return;
    form.GetNewMarker(type, pos);
  } else {
    TForm_MarkerGraph form(this);
    form.SetupNew(info, Markers.Count());
    PlaceFormNextToControl(this, &form, RightEdgeSide);
    if (RunModal(form) != QDialog::Accepted) return;
    form.GetPosition(pos);
  }
  CreateMarker(type, pos, false, TPoint{});
}

// A null Marker means the one selected marker, and nothing happens unless exactly that case holds.
// The dialog works on a local copy of the position, so cancelling leaves the marker unchanged.
void TQGraph_Marker::EditMarker(TGraphMarkerLine* Marker) {
  HideMarkers = false;
  if (Marker == nullptr) {
    if (!HasSingleSelectedMarker()) return;
    for (TGraphMarkerLine* m : Markers)
      if (m->IsActive()) Marker = m;
  }
  // The pointer is looked up in the list before it is used, so a marker that no longer belongs to
  // the graph is ignored.
  if (Markers.IndexOf(Marker) < 0) return;
  TGraphInfoRec info;
  GetGraphInfo(info);
  const TDialogOpenScope open(*this);
  TMarkerPosRec pos;
  Marker->GetPosition(pos);
  if (IsContour()) {
    TForm_MarkerContour form(this);
    form.SetupEdit(Marker->TypeCode, pos, info);
    PlaceFormNextToControl(this, &form, RightEdgeSide);
    if (RunModal(form) != QDialog::Accepted) return;
    form.GetPosition(pos);
  } else {
    TForm_MarkerGraph form(this);
    form.SetupEdit(pos, info);
    PlaceFormNextToControl(this, &form, RightEdgeSide);
    if (RunModal(form) != QDialog::Accepted) return;
    form.GetPosition(pos);
  }
  Marker->SetPosition(pos);
  UpdateMarkerReadout();
  update();
  SetModified();
}

// ====================================================================== annotations

void TQGraph_Marker::AddAnnotation(const TGraphStyle_Annot* Style) {
  // The look comes from the given style, else from the style last used by name, else from the
  // first annotation style. If none is found, an existing box is copied, the active one before the
  // last one. An empty graph then gets a plain new box.
  HideAnnots = false;
  if (Style == nullptr)
    if (const TStyleManager* manager = GlobalStyleManager()) {
      const TGraphStyle_Base* s = manager->FindStyle(gst_Annot, AnnotStyleName);
      if (s == nullptr) s = manager->FirstOfKind(gst_Annot);
      // The cast gives null for a null or unrelated style, which leads on to the copying below.
      Style = dynamic_cast<const TGraphStyle_Annot*>(s);
    }
  // The source is taken before the deselection, so that a selected box is the one copied.
  std::unique_ptr<TGraphAnnot> a;
  if (Style == nullptr) {
    TGraphAnnot* source = FirstActiveAnnotation(Annotations);
    if (source == nullptr && !Annotations.Empty()) source = Annotations.Last();
    if (source != nullptr) a.reset(static_cast<TGraphAnnot*>(source->Clone().release()));
  }
  DeselectAll(false);
  if (!a) {
    a = std::make_unique<TGraphAnnot>(this);
    if (Style != nullptr) {
      // The style is const and shared, so its parameters are copied before the style name is
      // written into them.
      TAnnotParamClass p;
      p.Assign(Style->Params());
      p.StyleName = Style->Name;
      a->SetParams(p);
    }
    // The count is read before the box is added, so the first box gets 0 and the fourth gets 3.
    a->Cascade(Annotations.Count());
  }
  // The move below empties the unique_ptr, so the box is reached through this pointer afterwards.
  TGraphAnnot* raw = a.get();
  Annotations.Add(std::move(a));
  AnnotStyleName = raw->Param().StyleName;
  raw->SetActive(true);
  // Sorting comes after activation because the order depends on which boxes are active.
  sortAnnotationsSelectedFirst();
  update();
  SetModified();
}

void TQGraph_Marker::EditAnnotations(TGraphItemBase* Item, bool NewBox) {
  HideAnnots = false;
  std::vector<TGraphAnnot*> list;
  // Item is only compared with the listed boxes and never dereferenced, so an item of another kind
  // or graph gives an empty list and no dialog. Without an Item, the active boxes are edited.
  if (Item != nullptr) {
    for (TGraphAnnot* a : Annotations)
      if (a == Item) list.push_back(a);
  } else {
    CollectActiveAnnotations(Annotations, list);
  }
  if (list.empty()) return;
  const TDialogOpenScope open(*this);
  TForm_Annot form(*this, this);
  form.SetAnnotations(list);
  if (NewBox) form.SelectTextForTyping();
  RunModal(form);
  update();
}

// Restyles every annotation, selected or not. Quiet leaves out the read-out and the repaint, but
// the graph still counts as modified.
void TQGraph_Marker::ApplyAnnotationStyle(const TGraphStyle_Annot& Style, bool Quiet) {
  HideAnnots = false;
  for (TGraphAnnot* a : Annotations) a->TakeStyleLook(Style.Params(), Style.Name);
  AnnotStyleName = Style.Name;
  if (!Quiet) {
    UpdateMarkerReadout();
    update();
  }
  SetModified();
}

// ====================================================================== styles

void TQGraph_Marker::AssignStyle() {
  if (GlobalStyleManager() == nullptr) return;
  // Visible selected annotations take precedence. The branch returns on both outcomes, so
  // cancelling does not lead on to the layout style dialog.
  if (!HideAnnots && CountSelectedAnnotations() > 0) {
    std::vector<TGraphAnnot*> active;
    for (TGraphAnnot* a : Annotations)
      if (a->IsActive()) active.push_back(a);
    if (!ShowAssignAnnotStyleDialog(*this, active)) return;
    SetModified();
    // The list's first box need not be one that took the style.
    AnnotStyleName = active.front()->Param().StyleName;
    return;
  }
  if (ShowAssignLayoutStyleDialog(*this) != 0) SetModified();
}

// ====================================================================== delete

void TQGraph_Marker::DeleteSelectedItems() {
  if (HideMarkers && HideAnnots) return;
  const bool annots = CountSelectedAnnotations() > 0;
  const bool markers = CountSelectedMarkers() > 0;
  // Only annotations call for a question; selected markers on their own are deleted without one.
  // Declining keeps both kinds.
  if (annots && !MarkerPrompts().ConfirmDelete(markers ? "Delete all selected annotations and markers ?"
                                                       : "Delete all selected annotations ?"))
    return;
  // Hidden items cannot be seen, so they are never deleted unseen.
  const int32_t m = HideMarkers ? 0 : deleteActive(Markers);
  const int32_t a = HideAnnots ? 0 : deleteActive(Annotations);
  if (m > 0) UpdateMarkerReadout();
  // When nothing was deleted the graph is neither repainted nor marked as modified.
  if (m + a == 0) return;
  update();
  SetModified();
}

void TQGraph_Marker::DeleteSelectedMarkers() {
  // The hidden test comes first, so short-circuiting keeps deleteActive from running on hidden
  // markers.
  if (HideMarkers || deleteActive(Markers) == 0) return;
  UpdateMarkerReadout();
  update();
  SetModified();
}

void TQGraph_Marker::DeleteSelectedAnnotations() {
  // The count can be -1 as well as 0, and both mean that there is nothing to ask about.
  if (CountSelectedAnnotations() <= 0) return;
  if (!MarkerPrompts().ConfirmDelete("Delete all selected annotations ?")) return;
  if (deleteActive(Annotations) == 0) return;
  update();
  SetModified();
}

// ====================================================================== duplicate

void TQGraph_Marker::sortAnnotationsSelectedFirst() { SortActiveFirst(Annotations); }

// Copies are gathered first and added afterwards, since adding to a list while looping over it
// would disturb the loop. At the end the copies are selected and the originals are not.
void TQGraph_Marker::duplicateSelected(bool DoMarkers, bool DoAnnots) {
  const bool any = (DoMarkers && CountSelectedMarkers() > 0) || (DoAnnots && CountSelectedAnnotations() > 0);
  if (!any) return;
  std::vector<std::unique_ptr<TGraphItemBase>> markerCopies, annotCopies;
  if (DoMarkers)
    for (TGraphMarkerLine* m : Markers) {
      // The copy is made before the original is deselected, because IsActive reads the state that
      // the next two lines clear.
      if (m->IsActive()) markerCopies.push_back(m->Clone());
      m->SetActive(false);
      // A pending select alone keeps an item active, so it has to be cleared together with the
      // selection.
      m->PendingState = 0;
    }
  if (DoAnnots)
    for (TGraphItemBase* a : Annotations) {
      if (a->IsActive())
        if (auto c = a->Clone()) annotCopies.push_back(std::move(c));
      a->SetActive(false);
      a->PendingState = 0;
    }
  for (auto& c : markerCopies) {
    c->SetActive(true);
    Markers.Add(std::unique_ptr<TGraphMarkerLine>(static_cast<TGraphMarkerLine*>(c.release())));
  }
  for (auto& c : annotCopies) {
    c->SetActive(true);
    Annotations.Add(std::unique_ptr<TGraphAnnot>(static_cast<TGraphAnnot*>(c.release())));
  }
  if (DoAnnots) sortAnnotationsSelectedFirst();
  UpdateMarkerReadout();
  update();
  SetModified();
}

// ====================================================================== select

void TQGraph_Marker::SelectAllMarkers() {
  // The process window's own selection is dropped first, so it does not stay selected alongside
  // the markers.
  if (IsProcessWindowActive()) ProcWin_->ClearSelection();
  ActivateAllInList(Markers);
  UpdateMarkerReadout();
  update();
}

void TQGraph_Marker::SelectAllAnnotations() {
  ActivateAllInList(Annotations);
  update();
}

// Repeated calls step through the selections. With 3 annotations and 4 markers, none selected, the
// first call selects the annotations and the second adds the markers. From 1 annotation and 2
// markers it goes to all markers, then adds the annotations. A count of -1 takes that kind out of
// the choice.
void TQGraph_Marker::SelectAllItems() {
  const int32_t a = CountSelectedAnnotations();
  const int32_t m = CountSelectedMarkers();
  if (a == -1 && m == -1) return;
  if (a == -1) {
    SelectAllMarkers();
  } else if (m == -1) {
    SelectAllAnnotations();
  } else if (a == Annotations.Count()) {
    SelectAllMarkers();
  } else if (m != Markers.Count()) {
    // Quiet, because the selection that follows repaints anyway.
    DeselectAll(true);
    if (a < m) SelectAllMarkers();
    else SelectAllAnnotations();
  } else {
    SelectAllAnnotations();
  }
}

void TQGraph_Marker::DeselectAll(bool Quiet) { deselect(true, true, Quiet); }

void TQGraph_Marker::deselect(bool DoMarkers, bool DoAnnots, bool Quiet) {
  MouseMode = mm_Idle;  // a running mouse operation ends without its release
  bool changed = false;
  if (DoMarkers && IsProcessWindowActive()) changed = ProcWin_->ClearSelection();
  // A generic lambda, since the two lists hold different item types. A pending state counts as a
  // change even when the item was not selected.
  auto clear = [&changed](auto& List) {
    for (TGraphItemBase* i : List) {
      if (i->Selected() || i->PendingState != 0) changed = true;
      i->SetActive(false);
      i->PendingState = 0;
    }
  };
  if (DoMarkers) clear(Markers);
  if (DoAnnots) clear(Annotations);
  // The read-out follows the selection even when the screen is left to the caller.
  if (DoMarkers) UpdateMarkerReadout();
  // Quiet skips only the legend and the repaint; the items are already cleared and the read-out
  // updated by now.
  if (!changed || Quiet) return;
  if (DoMarkers) InvalidateLegend();
  update();
}

// ====================================================================== show and hide

void TQGraph_Marker::ToggleItemsVisible() {
  // Hides only when both kinds are visible. With markers hidden and annotations shown, hide is
  // false and both become visible.
  const bool hide = !(HideMarkers || HideAnnots);
  HideMarkers = HideAnnots = hide;
  UpdateMarkerReadout();
  DeselectAll(true);
  update();
  SetModified();
}

void TQGraph_Marker::ToggleMarkersVisible() {
  HideMarkers = !HideMarkers;
  UpdateMarkerReadout();
  // The selection is dropped whichever way the toggle went, so no hidden marker stays selected.
  DeselectMarkers(false);
  update();
  SetModified();
}

void TQGraph_Marker::ToggleAnnotsVisible() {
  HideAnnots = !HideAnnots;
  DeselectAnnotations(true);
  update();
  SetModified();
}

// ====================================================================== process window

void TQGraph_Marker::ShowProcessWindowDialog() {
  if (!IsProcessWindowActive()) return;
  // Also clears the selection of the process window itself, before the graph's state is read for
  // the dialog.
  DeselectAll(false);
  TGraphInfoRec info;
  GetGraphInfo(info);
  const bool selected = HasCurveSelection(false);
  TForm_ProcWin form(*this);
  PlaceFormNextToControl(this, &form, RightEdgeSide);
  form.SetFromWindow(info, selected, *ProcWin_);
  // Declared after the form, so it is destroyed first and the flag is already cleared when the
  // form goes away.
  const TDialogOpenScope open(*this);
  RunModal(form);
}

bool TQGraph_Marker::ConfirmProcWinReplace(const std::string& Question) {
  return MarkerPrompts().ConfirmOkCancel(Question);
}

void TQGraph_Marker::ApplyProcWinDialog(TForm_ProcWin& Dialog, bool CutData) {
  // The dialog's values go into the window first, because the crop below works from the window.
  Dialog.ApplyToWindow(*ProcWin_);
  if (CutData) {
    CropToProcessWindow();
    // Once the data is cut the window has done its work, so it is switched off along with its
    // phase-only setting.
    ProcWin_->SetActive(false);
    ProcWin_->SetOnlyPhase(false);
  }
  ProcWin_->UpdatePositions();
  // Contour and balloon graphs go through a full refresh. Other graphs prepare their data before
  // the repaint is requested and then bring the window's read-out up to date.
  if (IsContour() || IsBalloon()) {
    Refresh(0);
  } else {
    PrepareData();
    update();
    UpdateProcWinReadout();
  }
  SetModified();
}

}  // namespace kelo
