// The curves graph's answers to the marker layer's mouse and key handling:
// the marker read-out, zooming an axis to a dragged span, the posted axis
// messages and Escape.
#include <QKeyEvent>

#include "foundation/core/utils.h"
#include "graph/base/graph_messages.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

void TQGraph_Curves::BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) {
  HintBox.MarkerText.clear();
  if (First != nullptr) {
    // Two markers on one abscissa read as one.
    const bool two = Second != nullptr && Second != First && Second->First != First->First;
    HintBox.MarkerText =
        "M:  " + (two ? FormatXDifference(Second->First, First->First) : FormatXReadout(First->First));
  }
  update();
}

void TQGraph_Curves::ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) {
  (void)Ctrl;
  if (!IsRangeValidForScale(Range, st_Linear)) return;
  switch (Axis) {
    case 0:
      SetXRange(Range);
      Refresh(0);
      DoRangeChanged(1);
      break;
    case 2:
      if (HasLeftData(false)) {
        SetZLRange(Range);
        Refresh(0);
        DoRangeChanged(9);
      }
      break;
    case 3:
      if (HasRightData(false)) {
        SetZRRange(Range);
        Refresh(0);
        DoRangeChanged(11);
      }
      break;
    default:
      break;
  }
  SetModified();
}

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
      if (Message.WParam == 0) {
        UndoXRange();
        Refresh(0);
        DoRangeChanged(1);
      } else if (Message.WParam == 2) {
        UndoZRange(0);
        Refresh(0);
        DoRangeChanged(9);
      } else if (Message.WParam == 3) {
        UndoZRange(1);
        Refresh(0);
        DoRangeChanged(11);
      }
      SetModified();
      return;
    default:
      TQGraph_Marker::GraphMessage(Message);
      return;
  }
}

void TQGraph_Curves::keyPressEvent(QKeyEvent* Event) {
  TQGraph_Marker::keyPressEvent(Event);
  if (IsKeyboardOff()) return;
  if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Cancel) DeselectCurves();
}

}  // namespace kelo
