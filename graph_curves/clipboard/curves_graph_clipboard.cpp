// The curves graph's copy, cut, paste and drop, and the requests of its legend list.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>

#include "curvedata/model/graph_curve.h"
#include "graph/base/graph_messages.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

namespace kelo {

namespace {

// Qt stacks override cursors, so each set needs exactly one restore; a copy of this object would
// restore twice.
class TWaitCursor {
 public:
  TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Curves go from the selection into the shared copy object and, for a cut, out of the graph once
// Copy has succeeded. A graph without legend lines returns before the copy object is touched.
void copyOrCut(TQGraph_Curves& Graph, bool Cut) {
  if (Graph.GetLegendLineCount(false) <= 0) return;
  TClipCurvesCopy& copy = CurvesCopyObject();
  // Runs on each way out from here, also when Prepare or Copy throws.
  struct Finish {
    TClipCurvesCopy& c;
    ~Finish() { c.Finish(); }
  } finish{copy};
  TWaitCursor wait;
  copy.Prepare(Graph, Cut);
  std::vector<TCurveDataGraph*> removed;
  for (TCurveDataGraph* c : Graph.SelectedCurves()) {
    copy.AddCurve(c);
    // A curve that may not be deleted is still copied, but the cut leaves it in the graph.
    if (Cut && c->CanDelete()) removed.push_back(c);
  }
  // Cancelled: the clipboard and the graph stay as they were.
  if (!copy.Copy() || !Cut) return;
  for (TCurveDataGraph* c : removed) Graph.DeleteCurve(c, true);
  Graph.Refresh(0);
  Graph.SetModified();
  if (Graph.OnCurvesCut) Graph.OnCurvesCut(&Graph);
}

}  // namespace

void TQGraph_Curves::CopySelectedCurves() { copyOrCut(*this, false); }

void TQGraph_Curves::CutSelectedCurves() { copyOrCut(*this, true); }

// Moves the dragged curves through the drag's own paste object. A cancel or failure ends here, and
// the reset covers a throw before PasteCurves took charge of that object.
void TQGraph_Curves::DropCurves(TCurveDragObj& Drag, const QPoint& ScreenPoint) {
  try {
    TransferDragCurves(Drag, *this);
    if (PasteCurves(*this, true, &Drag.Paste(), GetDropArea(ScreenPoint))) {
      Refresh(0);
      SetModified();
    }
  } catch (const std::exception&) {
    Drag.Paste().Reset();
  }
}

void TQGraph_Curves::PasteIntoGraph(bool AtPoint, const QPoint& ScreenPoint) {
  bool pasted = false;
  try {
    // 6 stands for no area, so without a point the question offers the left axis.
    pasted = PasteCurves(*this, true, nullptr, AtPoint ? GetDropArea(ScreenPoint) : 6);
  } catch (const EPasteCancelled&) {
    return;
  }
  if (pasted) {
    Refresh(0);
    SetModified();
    return;
  }
  // Reached only when the clipboard holds no curves format; a cancelled curve paste returned above
  // and must not turn into another kind of paste.
  TQGraph_Marker::PasteIntoGraph(AtPoint, ScreenPoint);
}

QWidget* TQGraph_Curves::GetLegend() { return dynamic_cast<QWidget*>(LegendListbox()); }

void TQGraph_Curves::GraphMessage(TGraphMessageEvent& Message) {
  switch (Message.Msg) {
    case wm_GraphColourDialog:
      Message.Result = 1;
      ShowCurveColorsDialog();
      return;
    case wm_GraphDeselectAll:
      Message.Result = 1;
      DeselectCurves();
      return;
    case wm_GraphAxisReset:
      Message.Result = 1;
      ResetAxisFromMessage(Message.WParam);
      return;
    default:
      TQGraph_Marker::GraphMessage(Message);
  }
}

void TQGraph_Curves::dragEnterEvent(QDragEnterEvent* Event) {
  if (IsCurveDragObject(Event->mimeData()))
    Event->acceptProposedAction();
  else
    TQGraph_Marker::dragEnterEvent(Event);
}

void TQGraph_Curves::dragMoveEvent(QDragMoveEvent* Event) {
  if (IsCurveDragObject(Event->mimeData()))
    Event->acceptProposedAction();
  else
    TQGraph_Marker::dragMoveEvent(Event);
}

void TQGraph_Curves::dropEvent(QDropEvent* Event) {
  const QMimeData* data = Event->mimeData();
  if (!IsCurveDragObject(data)) {
    TQGraph_Marker::dropEvent(Event);
    return;
  }
  Event->acceptProposedAction();
  // const is cast off because DropCurves fills and resets the paste object inside the drag.
  auto* drag = const_cast<TCurveDragObj*>(dynamic_cast<const TCurveDragObj*>(data));
  DropCurves(*drag, mapToGlobal(Event->position().toPoint()));
}

}  // namespace kelo
