// Mouse and keyboard handling of the marker layer: one state machine carries
// every press from the button going down to the button going up; the arrow
// keys move the selected markers or process-window bounds.
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "curvedata/model/axis_mapping.h"
#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "graph/base/graph_messages.h"
#include "graph/base/graph_startup.h"
#include "graph/drawing/graph_draw.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/qgraph_marker.h"

namespace kelo {

namespace {

// Right and bottom edges are excluded, so a strip that starts at the plot's edge does not share
// pixels with the plot.
bool inRect(const TPoint& P, const TRect& R) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }
bool inRectIncl(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}
// A drag may run upwards or to the left, which leaves the raw rectangle with its edges swapped.
TRect normalised(const TRect& R) {
  return TRect{std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
               std::max(R.Top, R.Bottom)};
}

// Pixel of an axis range record to its value (vertical axes run upwards).
bool axisPixelToValue(const TAxisRangeRec& Rec, bool Vertical, int32_t Pixel, double& V) {
  // An exception or a result that is not finite becomes false, and V is left untouched, so callers
  // can keep their earlier value.
  try {
    const TRect& p = Rec.PlotRect;
    const double v = Vertical ? ScalePosToValue(Rec.ScaleType, so_Reversed, TRange{double(p.Top), double(p.Bottom)},
                                                0.1, Rec.LigCenter, Rec.Range, Pixel)
                              : ScalePosToValue(Rec.ScaleType, so_Normal, TRange{double(p.Left), double(p.Right)},
                                                0.1, Rec.LigCenter, Rec.Range, Pixel);
    if (!std::isfinite(v)) return false;
    V = v;
    return true;
  } catch (...) {
    return false;
  }
}

// Negative codes map to Qt shapes; a code without an entry shows the arrow.
Qt::CursorShape standardShape(int32_t Code) {
  switch (Code) {
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -18: return Qt::ForbiddenCursor;
    case -21: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

// ====================================================================== helpers

std::vector<TGraphItemBase*> TQGraph_Marker::markerItems() const {
  // Copies the pointers into a list of the base type, so that SelectItemAtPoint can serve markers
  // and annotations alike. The items still belong to their own lists.
  std::vector<TGraphItemBase*> list;
  for (TGraphMarkerLine* m : Markers) list.push_back(m);
  return list;
}

std::vector<TGraphItemBase*> TQGraph_Marker::annotItems() const {
  std::vector<TGraphItemBase*> list;
  for (TGraphItemBase* a : Annotations) list.push_back(a);
  return list;
}

void TQGraph_Marker::SetCursorCode(int32_t Code) {
  // Hovering calls this for every mouse move, so an unchanged code must not set the cursor again.
  if (Code == CursorCode) return;
  CursorCode = Code;
  // Code 0 gives the cursor back to the widget's default, codes from 1000 on are the graph's own
  // cursors, and the rest are standard shapes.
  if (Code == 0)
    unsetCursor();
  else if (Code >= 1000)
    setCursor(GraphCursor(Code));
  else
    setCursor(QCursor(standardShape(Code)));
}

int32_t TQGraph_Marker::AreaCodeAtPoint(const TPoint& Point) const {
  return PointZone(Point, GetGraphKind(), Areas().Plot, Areas().LevelLegend);
}

// The drag must cover at least 6 pixels along the axis and end inside Bounds. This keeps a plain
// click on an axis from zooming.
bool TQGraph_Marker::IsZoomSpanValid(const TRect& Rect, const TRect& Bounds, const TPoint& Point, bool Vertical) {
  const int32_t span = Vertical ? std::abs(Rect.Bottom - Rect.Top) : std::abs(Rect.Right - Rect.Left);
  return span > 5 && inRect(Point, Bounds);
}

// Works out the effect of a press on the items' selection. Changes that depend on whether a drag
// follows are only noted in PendingState (1 select, -1 deselect) and are carried out on release if
// nothing was moved.
bool TQGraph_Marker::SelectItemAtPoint(const std::vector<TGraphItemBase*>& List, const TPoint& Point, bool Toggle,
                                       bool& SingleSelected) {
  // A Ctrl press on an item of another type than the first active one counts as a plain press, so
  // it replaces the selection instead of extending it.
  if (Toggle) {
    int32_t type = 0;
    for (TGraphItemBase* it : List)
      if (it->IsActive()) {
        type = it->GetTypeCode();
        break;
      }
    for (TGraphItemBase* it : List)
      if (it->HitTest(Point) && it->GetTypeCode() != type) {
        Toggle = false;  // one type of marker at a time
        break;
      }
  }
  TGraphItemBase* hit = nullptr;
  bool wasActive = false;
  for (TGraphItemBase* it : List) {
    // The first item in list order that is hit wins; items overlapping it are treated as not hit.
    if (hit == nullptr && it->HitTest(Point)) {
      hit = it;
      wasActive = it->IsActive();
      if (Toggle) {
        // The toggle waits for the release, so that a Ctrl drag, where Ctrl means coarse snapping,
        // does not change the selection.
        it->PendingState = it->IsActive() ? -1 : 1;
      } else {
        it->SetActive(true);
        it->PendingState = 0;
      }
    } else if (!Toggle && it->IsActive()) {
      it->PendingState = -1;
    }
  }
  // Pressing one of several active items keeps the others active for now, so the whole group can
  // be dragged; without a drag the release deselects the others. Pressing an inactive item drops
  // the others at once.
  if (hit == nullptr || Toggle || wasActive) {
    int32_t active = 0;
    bool pending = false;
    for (TGraphItemBase* it : List) {
      if (it->IsActive()) ++active;
      if (it->PendingState != 0) pending = true;
    }
    SingleSelected = active == 1 && !pending;
  } else {
    for (TGraphItemBase* it : List)
      if (it->PendingState == -1) it->SetActive(false);
  }
  return hit != nullptr;
}

// Sets StripKind to 0 for the x axis, 1 for the y axis of a contour graph, 2 for the left and 3
// for the right axis. The edges across the axis are stretched over the plot, while the edges along
// it keep the press point MouseDown stored.
bool TQGraph_Marker::HitAxisStrip(const TPoint& Point) {
  const TRect& p = Areas().Plot;
  const int32_t w = GetSpacerSize();
  if (inRect(Point, TRect{p.Left, p.Bottom, p.Right, p.Bottom + w})) {
    StripKind = 0;
    DragRect.Top = p.Top;
    DragRect.Bottom = p.Bottom;
    return true;
  }
  if (inRect(Point, TRect{p.Left - w, p.Top, p.Left, p.Bottom})) {
    if (IsContour()) {
      StripKind = 1;
    } else {
      // A left strip without left data belongs to nothing, so the press is passed on.
      if (!HasLeftData(false)) return false;
      StripKind = 2;
    }
    DragRect.Left = p.Left;
    DragRect.Right = p.Right;
    return true;
  }
  if (IsCartesian() && HasRightData(false) && inRect(Point, TRect{p.Right, p.Top, p.Right + w, p.Bottom})) {
    StripKind = 3;
    DragRect.Left = p.Left;
    DragRect.Right = p.Right;
    return true;
  }
  return false;
}

// ====================================================================== Qt events

void TQGraph_Marker::mousePressEvent(QMouseEvent* Event) {
  TQGraph_Base::mousePressEvent(Event);
  const QPoint p = Event->position().toPoint();
  MouseDown(Event->button(), (Event->modifiers() & Qt::ControlModifier) != 0, false, TPoint{p.x(), p.y()});
}

// Qt reports press, release, double click, release: the double click is the
// second press with the double-click flag.
void TQGraph_Marker::mouseDoubleClickEvent(QMouseEvent* Event) {
  TQGraph_Base::mousePressEvent(Event);
  const QPoint p = Event->position().toPoint();
  MouseDown(Event->button(), (Event->modifiers() & Qt::ControlModifier) != 0, true, TPoint{p.x(), p.y()});
}

void TQGraph_Marker::mouseMoveEvent(QMouseEvent* Event) {
  QWidget::mouseMoveEvent(Event);
  const QPoint p = Event->position().toPoint();
  MouseMove((Event->modifiers() & Qt::ControlModifier) != 0, (Event->modifiers() & Qt::ShiftModifier) != 0,
            TPoint{p.x(), p.y()});
}

void TQGraph_Marker::keyPressEvent(QKeyEvent* Event) {
  TQGraph_Base::keyPressEvent(Event);
  KeyDown(Event->key(), Event->modifiers());
}

void TQGraph_Marker::keyReleaseEvent(QKeyEvent* Event) {
  QWidget::keyReleaseEvent(Event);
  // A held key sends repeated releases; ignoring them lets KeyUp finish the move once, when the
  // key is really let go.
  if (!Event->isAutoRepeat()) KeyUp();
}

// ====================================================================== press

void TQGraph_Marker::MouseDown(Qt::MouseButton Button, bool Ctrl, bool DoubleClick, const TPoint& Point) {
  // Clears what an earlier press may have left behind, because the handlers below set only the
  // fields their own mode needs.
  CurrentPoint = LastPoint = Point;
  AnchorPoint = TPoint{0, 0};
  MouseIsDown = true;
  MarkersMoved = AnnotsMoved = ProcWinMoved = BorderMoved = false;
  MarkerSingleSel = AnnotSingleSel = false;
  MouseMode = mm_Idle;
  GraphDragPending = false;
  // Both corners start at the press point; HitAxisStrip and the zoom modes then replace single
  // edges.
  DragRect = TRect{Point.X, Point.Y, Point.X, Point.Y};
  SetCursorCode(0);
  if (Button == Qt::LeftButton && DoubleClick) {
    // A handled double click leaves the mode idle, so the release that follows changes nothing.
    if (HandleDoubleClick(Ctrl)) return;
  }
  NoContextMenu_ = false;
  if (Button == Qt::RightButton && !DoubleClick) {
    // A right press on a curve suppresses the context menu; event() reads the flag when the menu
    // request arrives.
    NoContextMenu_ = HandleRightPress(Ctrl);
    return;
  }
  if (Button == Qt::LeftButton && !DoubleClick) {
    // Nothing was hit: a plain press starts a rubber band, and a Ctrl press prepares to drag the
    // graph out.
    if (!HandleLeftPress(Ctrl)) {
      update();
      if (Ctrl)
        GraphDragPending = true;  // starts once the pointer passes the drag threshold
      else
        MouseMode = mm_RubberBand;
    }
  }
}

bool TQGraph_Marker::HandleLeftPress(bool Ctrl) {
  if (MouseMode != mm_Idle) return false;
  return handleLeftPressItems(Ctrl);
}

bool TQGraph_Marker::HandleRightPress(bool Ctrl) {
  (void)Ctrl;
  return MouseMode == mm_Idle && FindCurveAt(LastPoint);
}

bool TQGraph_Marker::event(QEvent* Event) {
  // Only a menu request from the mouse is swallowed, and only once; the menu key still works.
  if (Event->type() == QEvent::ContextMenu && NoContextMenu_ &&
      static_cast<QContextMenuEvent*>(Event)->reason() == QContextMenuEvent::Mouse) {
    NoContextMenu_ = false;
    Event->accept();
    return true;
  }
  return TQGraph_Base::event(Event);
}

// Offers the press to each kind of target in turn, and the first one that takes it sets the mode
// and ends the search. The areas overlap, so changing the order changes what users can grab.
// Targets that take over the selection also clear the selection of the other kinds.
bool TQGraph_Marker::handleLeftPressItems(bool Ctrl) {
  const bool procWinShown = IsProcessWindowActive();
  auto clearProcWin = [&] {
    if (procWinShown) ProcWin_->ClearSelection();
  };
  // Annotations lie on top.
  if (!HideAnnots && SelectItemAtPoint(annotItems(), LastPoint, Ctrl, AnnotSingleSel)) {
    clearProcWin();
    CommitDeselections(Markers, true);
    // Every active box starts its drag; only a single selected one is resized at a grip.
    bool anyActive = false;
    for (int32_t i = Annotations.Count() - 1; i >= 0; --i)
      if (Annotations[i]->IsActive()) {
        anyActive = true;
        Annotations[i]->BeginDrag(CurrentPoint, AnnotSingleSel);
      }
    // A Ctrl press may hit an item while none is active yet, as its toggle is still pending; then
    // there is nothing to drag.
    MouseMode = anyActive ? mm_AnnotDrag : mm_AnnotStill;
    TRect bounds;
    if (anyActive && ActiveAnnotationsBounds(Annotations, bounds))
      AnchorPoint = TPoint{CurrentPoint.X - bounds.Left, CurrentPoint.Y - bounds.Top};
    update();
    return true;
  }
  // The border strips come before curves and markers and leave the selection as it is.
  if (const int32_t side = HitGripStrip(LastPoint); side >= 0) {
    BorderSide = side;
    beginBorderDrag();
    MouseMode = mm_Border;
    return true;
  }
  if (FindCurveAt(LastPoint)) {
    clearProcWin();
    CommitDeselections(Markers, true);
    CommitDeselections(Annotations, true);
    MouseMode = mm_CurvePoint;
    if (IsCurvePointGrabbed()) SetCursorCode(-21);
    update();
    return true;
  }
  if (procWinShown && ProcWin_->MouseDown(LastPoint, Ctrl)) {
    CommitDeselections(Markers, true);
    CommitDeselections(Annotations, true);
    // A button press may create a new bound; that bound, or an existing selection, can then be
    // dragged right away. Otherwise the press only waits for its release.
    if (ProcWin_->CreateBoundAtButton(Ctrl) || ProcWin_->HasSelection()) {
      ProcWin_->BeginDrag(CurrentPoint);
      MouseMode = mm_ProcWinDrag;
    } else {
      MouseMode = mm_ProcWinStill;
    }
    update();
    return true;
  }
  if (!HideMarkers && SelectItemAtPoint(markerItems(), LastPoint, Ctrl, MarkerSingleSel)) {
    clearProcWin();
    CommitDeselections(Annotations, true);
    bool anyActive = false;
    // All active markers record their own grab offset, so a group keeps its spacing while it is
    // dragged.
    for (TGraphMarkerLine* m : Markers)
      if (m->IsActive()) {
        anyActive = true;
        m->BeginDrag(CurrentPoint);
      }
    MouseMode = anyActive ? mm_MarkerDrag : mm_MarkerStill;
    UpdateMarkerReadout();
    update();
    return true;
  }
  TRect level;
  GetLevelLegendRect(true, level);
  const bool inLineZone = inRectIncl(LastPoint, GetLineZoneRect(true));
  const bool inCornerZone = !IsPolar() && inRectIncl(LastPoint, GetCornerZoneRect(true));
  // An empty rectangle means that there is no level legend to press on.
  const bool inLevelZone = level.Right > level.Left && inRectIncl(LastPoint, level);
  if (!HideMarkers && (inLineZone || inCornerZone || inLevelZone)) {
    clearProcWin();
    CommitDeselections(Annotations, true);
    CommitDeselections(Markers, true);
    int32_t type = mtc_Line;
    // On contour graphs a legend marker is made only where the level zone alone was hit; where
    // zones overlap, a cross is made.
    if (IsContour()) type = inLevelZone && !inLineZone && !inCornerZone ? mtc_LevelLegend : mtc_Cross;
    const TRect& p = Areas().Plot;
    TMarkerPosRec pos;
    // The clamp gives a press beside the plot the value at its edge. Other kinds start at 0 and
    // take their position from the first DragTo.
    if (type == mtc_Line && !IsPolar()) PixelToX(std::clamp(LastPoint.X, p.Left, p.Right), pos.First);
    TGraphMarkerLine* m = CreateMarker(type, pos);
    m->SetActive(true);
    m->ClearDragOffset();  // the new marker follows the pointer exactly
    MouseMode = mm_MarkerDrag;
    UpdateMarkerReadout();
    update();
    return true;
  }
  // The legend bar is tested after the marker zones, so a press that fits both creates a marker
  // instead of starting a zoom.
  if (HasData()) {
    TRect span;
    if (HitLevelLegendBar(LastPoint, span)) {
      DragRect.Left = span.Left;
      DragRect.Right = span.Right;
      // Strip 4 stands for the level legend; endAxisZoom treats it separately.
      StripKind = 4;
      MouseMode = mm_LevelZoom;
      return true;
    }
  }
  if (!IsPolar() && HitAxisStrip(LastPoint)) {
    MouseMode = mm_AxisZoom;
    update();
    return true;
  }
  if (BeginKindDrag(LastPoint, Ctrl)) {
    MouseMode = mm_KindDrag;
    return true;
  }
  return false;
}

// Dialogs for the graph and its axes are posted as events, so they open after the mouse handler
// has returned. Process window, markers and annotations are tried first, since they lie on the
// plot and would otherwise open the general dialog.
bool TQGraph_Marker::HandleDoubleClick(bool Ctrl) {
  if (IsProcessWindowActive() && ProcWin_->HitTest(LastPoint)) {
    ShowProcessWindowDialog();
    return true;
  }
  if (!HideMarkers)
    for (TGraphMarkerLine* m : Markers)
      if (m->HitTest(LastPoint)) {
        EditMarker(m);
        return true;
      }
  if (!HideAnnots)
    for (TGraphAnnot* a : Annotations)
      if (a->HitTest(LastPoint)) {
        EditAnnotations(a);
        return true;
      }
  const int32_t area = AreaCodeAtPoint(LastPoint);
  const int64_t ctrl = Ctrl ? 1 : 0;
  if (inRectIncl(LastPoint, Areas().Plot)) {
    QCoreApplication::postEvent(this, new TGraphMessageEvent(wm_GraphDialog, area, ctrl));
    return true;
  }
  int32_t legendKind = 0;
  if (AxisLegendList().FindLegendAt(LastPoint, legendKind)) {
    QCoreApplication::postEvent(this, new TGraphMessageEvent(wm_GraphLegendsDialog, legendKind, 0));
    return true;
  }
  TRect span;
  // The comma expression sets StripKind to 4 only after the legend bar was hit; HitAxisStrip sets
  // it by itself.
  if ((HasData() && HitLevelLegendBar(LastPoint, span) && (StripKind = 4, true)) || HitAxisStrip(LastPoint)) {
    QCoreApplication::postEvent(this, new TGraphMessageEvent(wm_GraphAxisReset, StripKind, ctrl));
    return true;
  }
  // The general dialog is posted as a fallback. Returning false is harmless for the state, because
  // MouseDown starts no press action for a double click.
  QCoreApplication::postEvent(this, new TGraphMessageEvent(wm_GraphDialog, area, ctrl));
  return false;
}

// ====================================================================== move

void TQGraph_Marker::MouseMove(bool Ctrl, bool Shift, const TPoint& Point) {
  CurrentPoint = Point;
  if (GraphDragPending && MouseIsDown) {
    // LastPoint still holds the press point here, because moves return before updating it. The
    // threshold is the sum of the horizontal and vertical distances.
    if (std::abs(Point.X - LastPoint.X) + std::abs(Point.Y - LastPoint.Y) >= QApplication::startDragDistance()) {
      GraphDragPending = false;
      // Cleared before the drag starts, so that a release arriving later finds no press to finish.
      MouseIsDown = false;
      StartGraphDrag(Qt::CopyAction | Qt::MoveAction);
    }
    return;
  }
  // While idle LastPoint follows the pointer; during a press it advances only for moves marked as
  // handled.
  if (MouseMode == mm_Idle) LastPoint = Point;
  bool handled = false;
  switch (MouseMode) {
    case mm_Idle:
      UpdateHoverCursor(Point);
      break;
    // Not marked as handled, so LastPoint remains the press point, which EndMouseCapture uses as
    // the fixed corner.
    case mm_RubberBand:
      DragRect.Right = CurrentPoint.X;
      DragRect.Bottom = CurrentPoint.Y;
      update();
      break;
    case mm_AnnotDrag: {
      // A move event without a change of position must not count as a drag, or the pending
      // selection changes would be lost on release.
      if (CurrentPoint == LastPoint) break;
      bool any = false;
      for (int32_t i = Annotations.Count() - 1; i >= 0; --i) {
        TGraphAnnot* a = Annotations[i];
        if (!a->IsActive()) continue;
        // BeginMove runs once for each active annotation, before the first real move.
        if (!AnnotsMoved) a->BeginMove();
        a->MoveOrResize(CurrentPoint);
        any = true;
      }
      AnnotsMoved = AnnotsMoved || any;
      update();
      handled = any;
      break;
    }
    case mm_MarkerDrag: {
      if (CurrentPoint == LastPoint) break;
      bool any = false;
      for (TGraphMarkerLine* m : Markers)
        if (m->IsActive()) {
          any = true;
          // Ctrl chooses coarse snapping and Shift turns snapping off.
          m->DragTo(CurrentPoint, Ctrl, Shift);
        }
      // Once this is set, the release ignores the pending selection changes.
      MarkersMoved = MarkersMoved || any;
      UpdateMarkerReadout();
      update();
      handled = true;
      break;
    }
    case mm_ProcWinDrag:
      if (CurrentPoint == LastPoint) break;
      if (ProcWin_->HasSelection()) {
        ProcWin_->DragTo(CurrentPoint, Ctrl, Shift);
        ProcWinMoved = true;
        UpdateProcWinReadout();
        SetModified();
      }
      update();
      handled = true;
      break;
    case mm_CurvePoint: {
      const TRect& p = Areas().Plot;
      // The point can be dragged only where the pointer is at least two pixels inside the plot;
      // elsewhere the forbidden cursor shows and the point stays.
      if (inRectIncl(CurrentPoint, TRect{p.Left + 2, p.Top + 2, p.Right - 2, p.Bottom - 2})) {
        SetCursorCode(-21);
        DragCurvePoint(CurrentPoint, Ctrl);
        handled = true;
      } else {
        SetCursorCode(-18);
      }
      break;
    }
    case mm_AxisZoom:
    case mm_LevelZoom:
      // Strip 0 runs along x, the others along y, so only one edge follows the pointer.
      if (StripKind == 0)
        DragRect.Right = CurrentPoint.X;
      else
        DragRect.Bottom = CurrentPoint.Y;
      // The cursor announces the outcome: a split shape if a release here would zoom, the
      // forbidden sign if it would not.
      SetCursorCode(IsZoomSpanValid(DragRect, GetOutputRect(), CurrentPoint, StripKind != 0)
                        ? (StripKind == 0 ? -14 : -15)
                        : -18);
      update();
      handled = true;
      break;
    case mm_Border:
      SetCursorCode(0);
      if (CurrentPoint != LastPoint) {
        showBorderLine(CurrentPoint);
        // Without a real move the release leaves the size alone.
        BorderMoved = true;
      }
      handled = true;
      break;
    // Not marked as handled, so LastPoint stays at the press point for the whole drag.
    case mm_KindDrag:
      KindDragMove(LastPoint, CurrentPoint, Ctrl);
      break;
    default:
      break;
  }
  if (handled) LastPoint = CurrentPoint;
}

// Picks the cursor from the first area that claims the point; only annotations that are already
// active show their grips. The final SetCursorCode also resets the cursor to the default when
// nothing matches.
void TQGraph_Marker::UpdateHoverCursor(const TPoint& Point) {
  int32_t code = 0;
  TRect level;
  GetLevelLegendRect(true, level);
  const TRect& p = Areas().Plot;
  const int32_t w = GetSpacerSize();
  int32_t legendKind = 0;
  TRect span;
  const TGraphAnnot* overAnnot = nullptr;
  if (!HideAnnots)
    for (const TGraphAnnot* a : Annotations)
      if (a->IsActive() && a->HitTest(Point)) {
        overAnnot = a;
        break;
      }
  if (overAnnot != nullptr) {
    // Indexed by HitPart: 0 is the pointing hand and 1 to 8 are resize shapes. Parts four apart
    // share a shape, for example 1 and 5. The clamp protects the lookup.
    static constexpr int32_t partCursors[9] = {-21, -8, -7, -6, -9, -8, -7, -6, -9};
    code = partCursors[std::clamp(overAnnot->HitPart, 0, 8)];
  } else if (IsProcessWindowActive() && ProcWin_->HitTest(Point)) {
    code = ProcWin_->GetCursor();
  } else if (!HideMarkers && (inRectIncl(Point, GetLineZoneRect(true)) ||
                              (!IsPolar() && inRectIncl(Point, GetCornerZoneRect(true))) ||
                              (level.Right > level.Left && inRectIncl(Point, level)))) {
    code = crGraphCreateMarker;
  } else if (!HideMarkers && std::any_of(Markers.begin(), Markers.end(),
                                         [&](const TGraphMarkerLine* m) { return m->HitTest(Point); })) {
    code = crMarker;
  } else if (const int32_t side = HitGripStrip(Point); side >= 0) {
    code = side < 2 ? -9 : -7;
  } else if (AxisLegendList().FindLegendAt(Point, legendKind)) {
    code = -21;
  } else if (inRect(Point, TRect{p.Left, p.Bottom, p.Right, p.Bottom + w})) {
    code = -14;
  } else if (IsCartesian() && HasRightData(false) && inRect(Point, TRect{p.Right, p.Top, p.Right + w, p.Bottom})) {
    code = -15;
  } else if (HasData() && HitLevelLegendBar(Point, span)) {
    code = -15;
  } else if ((IsContour() || (IsCartesian() && HasLeftData(false))) &&
             inRect(Point, TRect{p.Left - w, p.Top, p.Left, p.Bottom})) {
    // On a contour graph the left strip is active whether or not there is left data, as in
    // HitAxisStrip.
    code = -15;
  } else if (FindCurveAt(Point) && IsCurvePointGrabbed()) {
    code = -21;
  }
  SetCursorCode(code);
}

void TQGraph_Marker::DrawDragFeedback(GraphCanvas& Canvas) {
  // A key move also sets MouseMode without a button being down, so the button is tested first.
  if (!MouseIsDown) return;
  if (MouseMode != mm_RubberBand && MouseMode != mm_AxisZoom && MouseMode != mm_LevelZoom) return;
  const TRect r = normalised(DragRect);
  // Nothing is drawn until the rectangle has a width and a height.
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
  Canvas.Pen.Color = clBlack;
  Canvas.DrawFocusRect(r);
}

// ====================================================================== release

void TQGraph_Marker::EndMouseCapture(bool CtrlDown) {
  TQGraph_Base::EndMouseCapture(CtrlDown);
  GraphDragPending = false;
  if (!MouseIsDown) return;
  MouseIsDown = false;
  switch (MouseMode) {
    case mm_RubberBand: {
      DragRect = normalised(TRect{LastPoint.X, LastPoint.Y, CurrentPoint.X, CurrentPoint.Y});
      // No area means a click on empty ground, which deselects instead of selecting.
      if (DragRect.Right == DragRect.Left || DragRect.Bottom == DragRect.Top) {
        if (CommitPendingDeselections()) BuildMarkerText(nullptr, nullptr);
      } else if (SelectInRect(DragRect)) {
        UpdateMarkerReadout();
      }
      update();
      break;
    }
    case mm_AnnotStill:
    case mm_AnnotDrag:
      for (TGraphAnnot* a : Annotations) {
        // Pending toggles apply only if nothing was moved; the note is cleared either way, so that
        // it cannot act on a later press.
        if (!AnnotsMoved && a->PendingState != 0) a->SetActive(a->PendingState == 1);
        a->PendingState = 0;
        a->EndMove();
      }
      SortActiveFirst(Annotations);
      update();
      SetModified();
      break;
    case mm_MarkerStill:
    case mm_MarkerDrag:
      endMarkerDrag();
      break;
    case mm_ProcWinStill:
    case mm_ProcWinDrag:
      if (IsProcessWindowActive()) ProcWin_->EndDrag(CurrentPoint.X);
      // The data is prepared again once, after the drag, and not for every mouse move.
      if (ProcWinMoved) PrepareData();
      update();
      UpdateProcWinReadout();
      SetModified();
      break;
    case mm_CurvePoint: {
      const TRect& p = Areas().Plot;
      // The drag is completed only when released inside the plot with a point still grabbed; in
      // the other cases the graph is just repainted.
      if (!(inRectIncl(CurrentPoint, TRect{p.Left + 2, p.Top + 2, p.Right - 2, p.Bottom - 2}) &&
            IsCurvePointGrabbed() && EndCurvePointDrag(CurrentPoint, CtrlDown)))
        update();
      SetModified();
      break;
    }
    case mm_AxisZoom:
    case mm_LevelZoom:
      endAxisZoom(CtrlDown);
      update();
      break;
    case mm_Border:
      endBorderDrag();
      break;
    case mm_KindDrag:
      EndKindDrag(CurrentPoint);
      break;
    default:
      break;
  }
  // Runs after the mode's handler, because the handlers still read these flags.
  MarkersMoved = AnnotsMoved = ProcWinMoved = BorderMoved = false;
  MouseMode = mm_Idle;
  SetCursorCode(0);
}

void TQGraph_Marker::endMarkerDrag() {
  // Goes backwards, because Delete(i) moves the later markers down by one.
  for (int32_t i = Markers.Count() - 1; i >= 0; --i) {
    TGraphMarkerLine* m = Markers[i];
    // A marker dragged out of its area is removed first; after that m must not be used, hence the
    // continue.
    if (m->DeleteFlag) {
      Markers.Delete(i);
      continue;
    }
    if (!MarkersMoved && m->PendingState != 0) m->SetActive(m->PendingState == 1);
    m->PendingState = 0;
    m->ClearDragOffset();
  }
  update();
  UpdateMarkerReadout();
  SetModified();
}

// Turns the dragged pixel span into a zoom range. The ends are moved outwards to the nearest grid
// lines, and where that gives no usable range the plain pixel values are taken.
void TQGraph_Marker::endAxisZoom(bool Ctrl) {
  // Takes the release position, which may be newer than the last move.
  if (StripKind == 0)
    DragRect.Right = CurrentPoint.X;
  else
    DragRect.Bottom = CurrentPoint.Y;
  const TRect span = normalised(DragRect);
  if (!IsZoomSpanValid(span, GetOutputRect(), CurrentPoint, StripKind != 0)) return;
  if (StripKind == 4) {
    // The level legend receives the pixel span itself, not values.
    ApplyZoomRange(TRange{double(span.Top), double(span.Bottom)}, Ctrl, 4);
    return;
  }
  const bool vertical = StripKind != 0;
  TAxisRangeRec rec;
  int32_t valueIndex = 0;
  switch (StripKind) {
    case 0: GetXRangeRec(rec); break;
    case 1: GetYRangeRec(rec); break;
    case 2: GetLeftRangeRec(rec); break;
    default:
      GetRightRangeRec(rec);
      if (!HasLeftData(false) && !HasRightData(false)) return;
      if (!HasRightData(false)) return;
      // With data on both axes, a grid line's second value belongs to the right axis; with right
      // data alone, its first one does.
      valueIndex = HasLeftData(false) ? 1 : 0;
      break;
  }
  rec.PlotRect = Areas().Plot;
  // The grid lines of the zoomed axis: pixel and value.
  std::vector<std::pair<int32_t, double>> lines;
  for (int32_t l = 0; l < 3; ++l) {
    const TDrawGridList& list = GridList(l);
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TGridLine& g = list.Items(i);
      int32_t orientation = -1;
      // Keeps straight lines that cross the zoomed axis: orientation 1 for the vertical axes, 0
      // for x. Circles and lines without values give no position.
      if (g.IsCircle || g.ValueCount() == 0 || !g.IsStraight(orientation) || orientation != (vertical ? 1 : 0))
        continue;
      // Falls back to the last value a line has when it carries fewer than expected.
      const int32_t idx = std::min(valueIndex, g.ValueCount() - 1);
      lines.emplace_back(vertical ? g.P1.Y : g.P1.X, g.GetValue(idx));
    }
  }
  if (lines.empty()) return;
  TRange r = rec.Range;
  // Low and high pixel ends of the span in the axis' direction (y grows downwards).
  const int32_t lowPix = vertical ? span.Bottom : span.Left;
  const int32_t highPix = vertical ? span.Top : span.Right;
  auto before = [&](int32_t a, int32_t b) { return vertical ? a >= b : a <= b; };  // a at or beyond b on the low side
  bool haveLow = false, haveHigh = false;
  int32_t bestLow = 0, bestHigh = 0;
  // Finds the closest line at or outside each end. With x lines at pixels 100, 200, 300 and 400
  // for the values 0, 10, 20 and 30, a drag from 230 to 320 gives 10..30. An end without such a
  // line keeps the current range end.
  for (const auto& [pix, value] : lines) {
    if (before(pix, lowPix) && (!haveLow || before(bestLow, pix))) {
      haveLow = true;
      bestLow = pix;
      r.Min = value;
    }
    if (before(highPix, pix) && (!haveHigh || before(pix, bestHigh))) {
      haveHigh = true;
      bestHigh = pix;
      r.Max = value;
    }
  }
  const TRect& p = Areas().Plot;
  double v = 0.0;
  // An end dragged beyond the plot has no grid line there, so its value comes from the scale and
  // is passed through FloorSignificant or CeilSignificant.
  if ((vertical ? lowPix > p.Bottom : lowPix < p.Left) && axisPixelToValue(rec, vertical, lowPix, v))
    r.Min = FloorSignificant(v);
  if ((vertical ? highPix < p.Top : highPix > p.Right) && axisPixelToValue(rec, vertical, highPix, v))
    r.Max = CeilSignificant(v);
  // Reached when the chosen lines leave no rising range, or when an end is NaN. The values at the
  // two pixels are then used in ascending order.
  if (!(r.Max - r.Min > 1e-30)) {
    double a = 0.0, b = 0.0;
    if (!axisPixelToValue(rec, vertical, lowPix, a) || !axisPixelToValue(rec, vertical, highPix, b)) return;
    r = TRange{std::min(a, b), std::max(a, b)};
  }
  ApplyZoomRange(r, Ctrl, StripKind);
}

// ====================================================================== selection

bool TQGraph_Marker::SelectInRect(const TRect& Rect) {
  bool changed = false;
  bool annotActive = false;
  if (!HideAnnots)
    for (TGraphAnnot* a : Annotations) {
      const bool inside = a->IsInRect(Rect);
      if (a->Selected() != inside) changed = true;
      a->SetActive(inside);
      a->PendingState = 0;
      annotActive = annotActive || inside;
    }
  if (!HideMarkers && !Markers.Empty()) {
    bool haveType = false;
    int32_t type = 0;
    for (TGraphMarkerLine* m : Markers) {
      bool select = false;
      if (!annotActive && m->IsInRect(Rect)) {
        // The first marker inside decides the type, and markers of other types stay unselected.
        if (!haveType) {
          haveType = true;
          type = m->TypeCode;
        }
        select = m->TypeCode == type;
      }
      if (m->Selected() != select) changed = true;
      m->SetActive(select);
      m->PendingState = 0;
    }
  }
  if (IsProcessWindowActive()) {
    if (annotActive)
      changed = ProcWin_->ClearSelection() || changed;
    else
      changed = ProcWin_->SelectInRect(Rect) || changed;
  }
  return changed;
}

bool TQGraph_Marker::CommitPendingDeselections() {
  bool changed = false;
  if (IsProcessWindowActive()) changed = ProcWin_->ClearSelection();
  changed = CommitDeselections(Annotations, false) || changed;
  changed = CommitDeselections(Markers, false) || changed;
  return changed;
}

// ====================================================================== keys

void TQGraph_Marker::KeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (IsKeyboardOff() || (Modifiers & Qt::AltModifier)) return;
  const bool ctrl = (Modifiers & Qt::ControlModifier) != 0;
  const bool shift = (Modifiers & Qt::ShiftModifier) != 0;
  // The size of the step also carries the mode: 10 asks for a coarse grid step, or for ten pixels
  // when Shift is held.
  const int32_t a = ctrl ? 10 : 1;
  switch (Key) {
    case Qt::Key_Escape:
    case Qt::Key_Cancel: DeselectAll(false); break;
    case Qt::Key_Home:
      // Step 0 is not "no move" but the left edge or the start of the angle span.
      if (ctrl) KeyMove(0, false, 0);
      break;
    case Qt::Key_End:
      if (ctrl) KeyMove(KeyStepToEnd, false, 0);
      break;
    case Qt::Key_Left: KeyMove(-a, shift, 0); break;
    case Qt::Key_Right: KeyMove(a, shift, 0); break;
    case Qt::Key_Down: KeyMove(-a, shift, 1); break;
    case Qt::Key_Up: KeyMove(a, shift, 1); break;
    case Qt::Key_Delete: DeleteSelectedItems(); break;
    default: break;
  }
}

void TQGraph_Marker::KeyUp() {
  // The mode then belongs to the mouse, and resetting it would cut the drag short.
  if (MouseIsDown) return;  // a key released in the middle of a mouse drag
  if (MouseMode == mm_MarkerDrag) {
    update();
  } else if (MouseMode == mm_ProcWinDrag) {
    // Postponed from the key presses to the release, so that a held arrow key does not prepare the
    // data at every step.
    PrepareData();
    update();
    UpdateProcWinReadout();
  }
  MouseMode = mm_Idle;
}

// Succeeds for one or two active markers. A single one is returned in A with B null; with none, or
// more than two, both are null and the arrow keys do not move markers.
bool TQGraph_Marker::GetSelectedMarkerPair(TGraphMarkerLine*& A, TGraphMarkerLine*& B) const {
  A = B = nullptr;
  int32_t count = 0;
  for (TGraphMarkerLine* m : Markers)
    if (m->IsActive()) {
      ++count;
      // The first marker found goes to B and the second to A, so a single one has to be moved over
      // afterwards.
      if (count == 1)
        B = m;
      else
        A = m;
    }
  if (count == 1) {
    A = B;
    B = nullptr;
  }
  if (count > 2 || count == 0) {
    A = B = nullptr;
    return false;
  }
  return true;
}

void TQGraph_Marker::KeyMove(int32_t Step, bool PixelMove, int32_t Axis) {
  if (MouseIsDown) return;
  TGraphMarkerLine *a = nullptr, *b = nullptr;
  // Selected markers take the keys first; the process window reacts only to horizontal moves.
  if (!HideMarkers && GetSelectedMarkerPair(a, b))
    keyMoveMarkers(a, b, Axis, PixelMove, Step);
  else if (IsProcessWindowActive() && ProcWin_->HasSelection() && Axis == 0)
    keyMoveProcWin(Step, PixelMove);
}

namespace {

// Pixel x one step on from X inside the plot; 0 the left edge, the end step the right edge.
int32_t stepPixelX(const TRect& Plot, int32_t X, int32_t Step) {
  if (Step == 0) return Plot.Left;
  if (Step == TQGraph_Marker::KeyStepToEnd) return Plot.Right;
  // Added in 64 bits so that the sum cannot overflow before it is clamped: with X 495, step 10 and
  // a right edge of 500 the result is 500.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(X) + Step, Plot.Left, Plot.Right));
}

// Whole degrees plus the step, kept in -180..180; 0 and the end step give the span's ends.
double stepPolarAngle(int32_t Step, double Angle, double End, double Start) {
  if (Step == 0) return Start;
  if (Step == TQGraph_Marker::KeyStepToEnd) return End;
  // Rounding comes first, so the marker lands on whole degrees: 179.6 plus 1 becomes 181 and wraps
  // to -179.
  double v = std::round(Angle) + Step;
  if (v > 180.0) v -= 360.0;
  if (v < -180.0) v += 360.0;
  return v;
}

// Whether the angle lies in the shown part of the circle (mode 1 upper, 2 lower half).
bool polarAngleShown(int32_t Mode, double Angle) {
  if (Mode == 1) return Angle >= -90.0 && Angle <= 90.0;
  if (Mode == 2) return std::fabs(Angle) >= 90.0;
  return true;
}

}  // namespace

// Moves one or two markers by a key step and keeps a pair together. The mode is set as for a mouse
// drag, so that KeyUp can finish the move.
void TQGraph_Marker::keyMoveMarkers(TGraphMarkerLine* A, TGraphMarkerLine* B, int32_t Axis, bool PixelMove,
                                    int32_t Step) {
  if (B != nullptr && B->First < A->First) std::swap(A, B);
  MouseMode = mm_MarkerDrag;
  bool ok = false;
  try {
    if (IsPolar()) {
      if (Axis != 0) return;
      const int32_t mode = GetAngleSpanMode();
      // The lower half runs from 90 through 180 to -90, so its start is larger than its end.
      const double start = mode == 1 ? -90.0 : mode == 2 ? 90.0 : -180.0;
      const double end = mode == 1 ? 90.0 : mode == 2 ? -90.0 : 180.0;
      const double na = stepPolarAngle(Step, A->First, end, start);
      if (!polarAngleShown(mode, na)) return;
      double nb = 0.0;
      if (B != nullptr) {
        nb = stepPolarAngle(Step, B->First, end, start);
        // Both new angles are checked before either marker moves, so a pair moves together or not
        // at all.
        if (!polarAngleShown(mode, nb)) return;
      }
      A->SetPosition(TMarkerPosRec{na, 0.0});
      if (B != nullptr) B->SetPosition(TMarkerPosRec{nb, 0.0});
      ok = true;
    } else if (IsCartesian()) {
      if (Axis != 0) return;
      const int32_t direction = Step >= 1 ? 1 : 0;
      // A leads in the direction of the move.
      if (B != nullptr) {
        TPoint pa, pb;
        A->GetAnchorPixel(pa);
        B->GetAnchorPixel(pb);
        // The marker in front goes first. If it is stopped at the edge, the other one does not
        // move either and the distance between them is kept.
        if (direction == 1 ? pb.X > pa.X : pb.X < pa.X) std::swap(A, B);
      }
      TPoint pa;
      A->GetAnchorPixel(pa);
      TPoint offset{};
      if (B != nullptr) {
        TPoint pb;
        B->GetAnchorPixel(pb);
        offset = TPoint{pb.X - pa.X, pb.Y - pa.Y};
      }
      const TPoint target{stepPixelX(Areas().Plot, pa.X, Step), pa.Y};
      bool moved = false;
      // DragTo subtracts the grab offset; a leftover from a mouse drag would shift the target.
      A->ClearDragOffset();
      if (PixelMove || Step == 0 || Step == KeyStepToEnd)
        moved = A->DragTo(target, false, true);
      else
        moved = A->StepToGrid(direction, std::abs(Step) == 10);
      // DragTo may have flagged the marker, and endMarkerDrag would delete it at the next mouse
      // release.
      A->DeleteFlag = false;
      if (B != nullptr && moved) {
        A->GetAnchorPixel(pa);
        B->ClearDragOffset();
        // The second marker is placed at the same pixel distance as before, without snapping,
        // since snapping could change the gap.
        B->DragTo(TPoint{pa.X + offset.X, pa.Y + offset.Y}, false, true);
        B->DeleteFlag = false;
      }
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  // After an exception the read-out and the modified mark are left alone.
  if (!ok) return;
  // The read-out lists the smaller position first.
  if (B != nullptr && B->First < A->First) std::swap(A, B);
  BuildMarkerText(A, B);
  update();
  SetModified();
}

void TQGraph_Marker::keyMoveProcWin(int32_t Step, bool PixelMove) {
  MouseMode = mm_ProcWinDrag;
  try {
    TPoint p;
    ProcWin_->GetHitPoint(p);
    // Grabs the window at its own hit point, so the target below can be given as that point plus
    // the step.
    ProcWin_->BeginDrag(p);
    const TPoint target{stepPixelX(Areas().Plot, p.X, Step), p.Y};
    if (PixelMove || Step == 0 || Step == KeyStepToEnd)
      ProcWin_->DragTo(target, false, true);
    else
      ProcWin_->StepToGrid(Step > 0, std::abs(Step) == 10);
    UpdateProcWinReadout();
    SetModified();
  } catch (...) {
    // A failed step leaves the window where it was.
  }
}

}  // namespace kelo

namespace kelo {

// ====================================================================== grip strips

TRect TQGraph_Marker::GetGripReferenceRect() const {
  // Pixel edges are inclusive here, so the widget's last column is width() - 1.
  return GetResizeMode() == 0 ? Areas().Plot : TRect{0, 0, width() - 1, height() - 1};
}

// Strips are 5 pixels deep and leave the corners free, so they do not overlap. For a rectangle
// from (0,0) to (100,50), side 0 is the area from (0,5) to (5,45).
TRect TQGraph_Marker::GripStripRect(int32_t Side, const TRect& R) {
  constexpr int32_t w = 5;
  switch (Side) {
    case 0: return TRect{R.Left, R.Top + w, R.Left + w, R.Bottom - w};
    case 1: return TRect{R.Right - w, R.Top + w, R.Right, R.Bottom - w};
    case 2: return TRect{R.Left + w, R.Top, R.Right - w, R.Top + w};
    default: return TRect{R.Left + w, R.Bottom - w, R.Right - w, R.Bottom};
  }
}

// Sides are numbered 0 left, 1 right, 2 top and 3 bottom, and bit n of GetResizeSides enables side
// n: a value of 10 enables right and bottom. Returns -1 without a resize hook or a hit.
int32_t TQGraph_Marker::HitGripStrip(const TPoint& Point) const {
  if (!HasResizeHook()) return -1;
  const TRect r = GetGripReferenceRect();
  for (int32_t side = 0; side < 4; ++side)
    if ((GetResizeSides() & (1 << side)) != 0 && inRect(Point, GripStripRect(side, r))) return side;
  return -1;
}

// The opposite border stays fixed and both edge pixels count. With Left 0 and Right 99, moving the
// right border to 119 gives a width of 120, and moving the left one to 10 gives 90.
TGraphSize TQGraph_Marker::BorderDragSize(int32_t Side, const TPoint& P, const TRect& R) {
  const int32_t w = R.Right - R.Left + 1, h = R.Bottom - R.Top + 1;
  switch (Side) {
    case 0: return {R.Right - P.X + 1, h};
    case 1: return {P.X - R.Left + 1, h};
    case 2: return {w, R.Bottom - P.Y + 1};
    default: return {w, P.Y - R.Top + 1};
  }
}

void TQGraph_Marker::DrawGripStrips(GraphCanvas& Canvas) {
  if (!HasResizeHook()) return;
  const TRect r = GetGripReferenceRect();
  const TColor back = GetAreaPaint(0).Colour;
  for (int32_t side = 0; side < 4; ++side) {
    if ((GetResizeSides() & (1 << side)) == 0) continue;
    const TRect s = GripStripRect(side, r);
    // On a small graph the free corners can use up a whole side, which leaves no strip to mark.
    if (s.Right <= s.Left || s.Bottom <= s.Top) continue;
    Canvas.Pen.Color = ContrastTextColor(back);
    Canvas.Pen.Style = psSolid;
    Canvas.Pen.Width = 1;
    Canvas.Brush.Style = bsClear;
    // Half the strip's smaller side, but at least 3: a strip 5 pixels deep gives 2, which is
    // raised to 3.
    const int32_t size = std::max(3, std::min(s.Right - s.Left, s.Bottom - s.Top) / 2);
    DrawPointSymbol(Canvas, 1, TPoint{(s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2}, size);
  }
}

// Adds what the grip strips are drawn from, so that a change in sides, position or background also
// changes the key. The value -1 stands for no strips.
void TQGraph_Marker::AppendTraceKey(std::vector<int64_t>& Key) {
  TQGraph_Base::AppendTraceKey(Key);
  const bool shown = HasResizeHook();
  Key.push_back(shown ? GetResizeSides() : -1);
  if (!shown) return;
  const TRect r = GetGripReferenceRect();
  Key.insert(Key.end(), {r.Left, r.Top, r.Right, r.Bottom, int64_t(GetAreaPaint(0).Colour)});
}

// The grab offset from the border: the border follows the pointer as it was grabbed.
void TQGraph_Marker::beginBorderDrag() {
  const TRect r = GetGripReferenceRect();
  // Right and bottom borders are measured from their own edges. Grabbing the right border at 96
  // with the edge at 99 gives an offset of -3.
  AnchorPoint = BorderSide == 1 || BorderSide == 3 ? TPoint{LastPoint.X - r.Right, LastPoint.Y - r.Bottom}
                                                   : TPoint{LastPoint.X - r.Left, LastPoint.Y - r.Top};
  BorderMoved = false;
  showBorderLine(LastPoint);
}

void TQGraph_Marker::showBorderLine(const TPoint& Point) {
  // The line is a child of the parent widget where there is one, so it can be seen beyond this
  // graph when the border is pulled outwards. Its coordinates are then shifted by this widget's
  // position.
  QWidget* host = parentWidget() != nullptr ? parentWidget() : this;
  // Created on first use and kept for later drags; as a child widget it is deleted together with
  // its host.
  if (BorderLine_ == nullptr) BorderLine_ = new QRubberBand(QRubberBand::Line, host);
  const QPoint origin = host == this ? QPoint(0, 0) : pos();
  const QRect line = BorderSide < 2 ? QRect(origin.x() + Point.X, origin.y(), 5, height())
                                    : QRect(origin.x(), origin.y() + Point.Y, width(), 5);
  BorderLine_->setGeometry(line);
  BorderLine_->show();
}

// Empty whenever no border line is shown, including before the first drag.
QRect TQGraph_Marker::BorderLineGeometry() const {
  return BorderLine_ != nullptr && !BorderLine_->isHidden() ? BorderLine_->geometry() : QRect();
}

void TQGraph_Marker::endBorderDrag() {
  if (BorderLine_ != nullptr) BorderLine_->hide();
  if (!HasResizeHook() || !BorderMoved) return;
  const TRect r = GetGripReferenceRect();
  // Removes the grab offset: with an offset of -3, a release at 116 puts the border at 119.
  const TPoint border{CurrentPoint.X - AnchorPoint.X, CurrentPoint.Y - AnchorPoint.Y};
  // The first argument tells which dimension changed: 1 for the width, 2 for the height.
  CallResizeHook(BorderSide < 2 ? 1 : 2, BorderDragSize(BorderSide, border, r));
  SetModified();
}

}  // namespace kelo
