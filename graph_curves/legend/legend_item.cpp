/*
 * Draws an entry from left to right: the curve's sample, a gap of one font height, then the legend
 * text. The text is fetched under the global lock into a local string, and the drawing works from
 * that copy. The canvas font and background mode are changed just for the text and put back before
 * the return.
 */
#include "graph_curves/legend/legend_item.h"

#include <QFontMetrics>
#include <cstdlib>
#include <string>

#include "curvedata/model/graph_curve.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

int32_t DrawLegendItem(TQGraph_Curves& Graph, TCurveDataGraph& Curve, GraphCanvas& Canvas, const TRect& Rect,
                       bool WithText, bool Selected, bool Picture) {
  std::string text;
  {
    TGlobalLockGuard lock;
    const bool bothSides = Graph.HasLeftData(false) && Graph.HasRightData(false);
    Curve.GetLegendLine(bothSides, Graph.ShowIdentifiers, Graph.PlainLegends, text);
  }
  const int32_t fontHeight = std::abs(Canvas.FontPixelHeight());
  // A hidden curve keeps this value, so its sample width is 0 and its text starts one font height
  // in from Rect.Left.
  int32_t sampleRight = Rect.Left;
  if (!Curve.IsHidden()) {
    const TCurveColour colour = Graph.GetCurveColor(Curve.Pen.Number);
    sampleRight = DrawCurveLegendSample(Canvas, Rect, TCurveSampleStyle{colour.Symbol, colour.Colour}, false, false,
                                        WithText ? fontHeight : 0, Graph.GetShowCurveSymbols());
  }
  const int32_t sampleWidth = sampleRight - Rect.Left;
  if (!WithText) {
    if (!Picture) Curve.LegendWidth = sampleRight;
    return sampleRight;
  }
  const TCanvasFont font = Canvas.Font;
  const int32_t bkMode = Canvas.BkMode;
  Canvas.BkMode = bk_Transparent;
  if (Selected) {
    Canvas.Font.Color = IsDarkColor(Canvas.Brush.Color) ? clWhite : clBlack;
    Canvas.Font.Style ^= fsBold;
  }
  // With Rect.Left 10, a font height of 12 and a sample ending at 50, the sample is 40 wide and
  // the text starts at 62.
  const int32_t left = Rect.Left + fontHeight + sampleWidth;
  int32_t right = left;
  if (Picture) {
    DrawTextAligned(Canvas, text, TRect{left, Rect.Top, Rect.Right, Rect.Bottom}, ta_Left);
    right = left + Canvas.TextWidth(text);
  } else {
    const QFontMetrics metrics(Canvas.QtFont());
    const std::string shown =
        metrics.elidedText(QString::fromStdString(text), Qt::ElideRight, std::max(0, Rect.Right - left)).toStdString();
    // The height comes from a fixed string, not from the legend, so lines of equal height and font
    // get the same text offset whatever letters they hold.
    const int32_t y = Rect.Top + (Rect.Bottom - Rect.Top - Canvas.TextHeight("Wg")) / 2;
    Canvas.TextRect(TRect{left, Rect.Top, Rect.Right, Rect.Bottom}, left, y, shown);
    // The whole text's edge: a hint shows the legend when it was cut.
    right = left + Canvas.TextWidth(text);
    Curve.LegendWidth = right;
  }
  Canvas.Font = font;
  Canvas.BkMode = bkMode;
  return right;
}

}  // namespace kelo
