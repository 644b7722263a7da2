// Curve legend entries of a curves graph: one line of the legend list, and the
// legend block that pictures and printouts carry below the graph.
#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/math/numeric.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/layout/curve_legends.h"

namespace kelo {

namespace {

// Both the drawing and the measuring code take their text from here, so a measured width belongs
// to the string that is drawn. The result depends on ShowIdentifiers and PlainLegends at the
// moment of the call, which TPictureLegendOptions changes for a while.
std::string legendTextOf(const TQGraph_Curves& G, const TCurveDataGraph& Curve) {
  const bool bothSides = G.HasLeftData(false) && G.HasRightData(false);
  TGlobalLockGuard lock;
  std::string text;
  Curve.GetLegendLine(bothSides, G.ShowIdentifiers, G.PlainLegends, text);
  return text;
}

// Legend position of a curve: duplicates (negative numbers) right after their source.
int64_t legendRank(const TCurveDataGraph* C) {
  // Orders 3, -3 and 4 give ranks 6, 7 and 8, so the duplicate falls between its source and the
  // next curve. The 64-bit copy keeps a large 32-bit order from overflowing in abs and in the
  // doubling.
  const int64_t n = C->LegendOrder;
  return std::abs(n) * 2 + (n < 0 ? 1 : 0);
}

}  // namespace

std::string TQGraph_Curves::CurveLegendText(const TCurveDataGraph& Curve) const { return legendTextOf(*this, Curve); }

// The pointers stay owned by the graph's curve lists. The lock covers only the collecting; sorting
// and filtering work on the local vector.
std::vector<TCurveDataGraph*> TQGraph_Curves::LegendCurves(bool VisibleOnly) const {
  std::vector<TCurveDataGraph*> curves;
  {
    TGlobalLockGuard lock;
    GetCurvesZL().AddToList(curves);
    GetCurvesZR().AddToList(curves);
  }
  // The sort must be stable: curves of equal rank stay as collected, left side before right.
  std::stable_sort(curves.begin(), curves.end(),
                   [](const TCurveDataGraph* A, const TCurveDataGraph* B) { return legendRank(A) < legendRank(B); });
  if (VisibleOnly)
    curves.erase(std::remove_if(curves.begin(), curves.end(), [](const TCurveDataGraph* C) { return C->IsHidden(); }),
                 curves.end());
  return curves;
}

void TQGraph_Curves::DrawLegendItem(GraphCanvas& Canvas, TCurveDataGraph* Curve, const TRect& Rect, bool WithText,
                                    bool Selected, bool Picture) {
  if (Curve == nullptr) return;
  const std::string text = legendTextOf(*this, *Curve);
  const int32_t fontHeight = std::abs(Canvas.FontPixelHeight());
  // DrawLegendBelow can arrive here with a clear pen left from its background fill.
  Canvas.Pen.Style = psSolid;
  int32_t sampleWidth = 0;
  if (!Curve->IsHidden()) {
    const TCurveColour colour = GetCurveColor(Curve->Pen.Number);
    const int32_t right = DrawCurveLegendSample(Canvas, Rect, TCurveSampleStyle{colour.Symbol, colour.Colour}, false,
                                                false, WithText ? fontHeight : 0, GetShowCurveSymbols());
    sampleWidth = std::max(0, right - Rect.Left);
  }
  if (!WithText) {
    // LegendWidth holds a right edge in canvas coordinates, not a width, since Rect.Left is
    // included. Pictures leave it alone because the legend list reads it.
    if (!Picture) Curve->LegendWidth = Rect.Left + sampleWidth;
    return;
  }
  // Saved for the restore at the end: the selection colours and the transparent mode must not leak
  // into the next entry.
  const TCanvasFont font = Canvas.Font;
  const int32_t bkMode = Canvas.BkMode;
  Canvas.BkMode = bk_Transparent;
  // The contrast is taken against the current brush, so the caller sets the line's background
  // there first. Toggling bold instead of setting it keeps a selected line distinct even when the
  // legend font is already bold.
  if (Selected) {
    Canvas.Font.Color = IsDarkColor(Canvas.Brush.Color) ? clWhite : clBlack;
    Canvas.Font.Style ^= fsBold;
  }
  // With Rect.Left 10, font height 11 and a sample ending at 35, the text starts at 10 + 11 + 25 =
  // 46; a hidden curve has no sample and starts at 21. MeasureLegendItem repeats this sum, so
  // change both together.
  const int32_t left = Rect.Left + fontHeight + sampleWidth;
  const TRect textRect{left, Rect.Top, Rect.Right, Rect.Bottom};
  if (Picture) {
    DrawTextAligned(Canvas, text, textRect, ta_Left);
  } else {
    // One line, vertically centred, cut with an ellipsis where it does not fit.
    const QFontMetrics metrics(Canvas.QtFont());
    const int32_t room = std::max(0, Rect.Right - left);
    const std::string shown = metrics.elidedText(QString::fromStdString(text), Qt::ElideRight, room).toStdString();
    const int32_t y = Rect.Top + (Rect.Bottom - Rect.Top - Canvas.TextHeight(shown)) / 2;
    Canvas.TextAlign = ta_Left | ta_Top;
    Canvas.TextRect(textRect, left, y, shown);
    // The whole text's edge: the list tells from it whether the text was cut.
    Curve->LegendWidth = left + Canvas.TextWidth(text);
  }
  Canvas.Font = font;
  Canvas.BkMode = bkMode;
}

// Rect is input and output: Left and Top stay, Right and Bottom are replaced by the entry's
// extent. The canvas must already carry the font used for drawing.
void TQGraph_Curves::MeasureLegendItem(TCurveDataGraph* Curve, GraphCanvas& Canvas, TRect& Rect) {
  if (Curve == nullptr) return;
  const std::string text = legendTextOf(*this, *Curve);
  const int32_t fontHeight = std::abs(Canvas.FontPixelHeight());
  int32_t sampleWidth = 0;
  if (!Curve->IsHidden())
    sampleWidth = std::max(0, DrawCurveLegendSample(Canvas, Rect, TCurveSampleStyle{}, true, false, fontHeight,
                                                    GetShowCurveSymbols()) -
                                  Rect.Left);
  const int32_t left = Rect.Left + fontHeight + sampleWidth;
  const TTextSize size = Canvas.TextExtent(text);
  Rect.Right = left + size.Width;
  // Half a text height is added as line spacing: a text 10 high gives a line of 15.
  Rect.Bottom = Rect.Top + MulDiv(size.Height, 3, 2);
}

// False means no list or no lines, and leaves the outputs untouched. True with a zero LineHeight
// means that lines exist but every curve is hidden, so callers must test the height before
// drawing. The rectangle's top is relative to the block, not to the picture.
bool TQGraph_Curves::GetLegendBlockRect(TRect& Rect, int32_t& LineHeight, int32_t& Columns) {
  if (LegendListbox() == nullptr || GetLegendLineCount(false) <= 0) return false;
  const std::vector<TCurveDataGraph*> curves = LegendCurves(true);
  if (curves.empty()) {
    Rect = TRect{};
    LineHeight = 0;
    Columns = 0;
    return true;
  }
  GraphCanvas canvas;
  canvas.SetPpi(Ppi());
  canvas.Font = GetLegendListLook().Font;
  TRect measure{0, 0, GetOutputWidth(), std::abs(canvas.FontPixelHeight())};
  int32_t lineHeight = 0, widest = 0;
  for (TCurveDataGraph* c : curves) {
    TRect r = measure;
    MeasureLegendItem(c, canvas, r);
    // The first curve sets the line height for the whole block.
    if (lineHeight == 0) lineHeight = r.Bottom - r.Top;
    measure.Top += lineHeight;
    measure.Bottom += lineHeight;
    widest = std::max(widest, r.Right);
  }
  // Four curves of height 15 and width 150 over a plot 400 wide give two columns of two rows, 2 *
  // 15 + 15 = 45 high; the extra line leaves room for the dots.
  const TLegendBlockGeometry g = LegendBlockGeometry(static_cast<int32_t>(curves.size()), lineHeight, widest,
                                                     Areas().Plot, Areas().Outer, GetSpacerSize(),
                                                     CurveDefaults().LegendsDrawLimit);
  Rect = g.Rect;
  LineHeight = g.LineHeight;
  Columns = g.Columns;
  return true;
}

// LineHeight and Columns must come from GetLegendBlockRect under the same display options, as the
// curves are collected afresh here.
void TQGraph_Curves::DrawLegendBlock(GraphCanvas& Canvas, const TRect& Rect, int32_t LineHeight, int32_t Columns) {
  const std::vector<TCurveDataGraph*> curves = LegendCurves(true);
  std::vector<TLegendBlockSlot> places;
  const bool all = LegendBlockSlots(static_cast<int32_t>(curves.size()), Rect, LineHeight, Columns, places);
  for (size_t i = 0; i < curves.size(); ++i)
    if (places[i].Placed) DrawLegendItem(Canvas, curves[i], places[i].Rect, true, false, true);
  // In a block from 100 to 160 with lines of 15, the dots take 145 to 160, below the three rows of
  // entries.
  if (!all) {
    Canvas.BkMode = bk_Transparent;
    DrawTextAligned(Canvas, "...", TRect{Rect.Left, Rect.Bottom - LineHeight, Rect.Right, Rect.Bottom}, ta_Left);
  }
}

namespace {

// Show identifiers and plain legends as a picture's flags 0x10 and 0x20 ask, for the scope.
class TPictureLegendOptions {
 public:
  // The initialisers save the old values before the body overwrites them. A clear flag switches
  // its option off, even if the graph itself has it on.
  TPictureLegendOptions(TQGraph_Curves& G, uint16_t Flags)
      : g_(G), identifiers_(G.ShowIdentifiers), plain_(G.PlainLegends) {
    G.ShowIdentifiers = (Flags & 0x10) != 0;
    G.PlainLegends = (Flags & 0x20) != 0;
  }
  ~TPictureLegendOptions() {
    g_.ShowIdentifiers = identifiers_;
    g_.PlainLegends = plain_;
  }
  // A copy would restore the options a second time, possibly over newer values.
  TPictureLegendOptions(const TPictureLegendOptions&) = delete;
  TPictureLegendOptions& operator=(const TPictureLegendOptions&) = delete;

 private:
  TQGraph_Curves& g_;
  bool identifiers_, plain_;
};

}  // namespace

// Measures under the same options as DrawLegendBelow: identifiers widen the entries, which can
// turn two columns into one and make the picture taller.
bool TQGraph_Curves::GetLegendBelowRect(uint16_t Flags, TRect& Rect) {
  if ((Flags & 0x08) == 0) return false;
  TPictureLegendOptions options(*this, Flags);
  int32_t lineHeight = 0, columns = 0;
  return GetLegendBlockRect(Rect, lineHeight, columns);
}

void TQGraph_Curves::DrawLegendBelow(GraphCanvas& Canvas, uint16_t Flags) {
  if ((Flags & 0x08) == 0 || LegendListbox() == nullptr) return;
  TPictureLegendOptions options(*this, Flags);
  TRect block{};
  int32_t lineHeight = 0, columns = 0;
  if (GetLegendBlockRect(block, lineHeight, columns) && lineHeight > 0) {
    // The block lies below the picture's part of the graph.
    const TRect outer = PictureRect();
    // Bottom is the graph's last pixel row, so with 359 a block from 0 to 45 moves to 360 to 405.
    const int32_t shift = outer.Bottom + 1;
    block.Top += shift;
    block.Bottom += shift;
    const TCurveLegendLook look = GetLegendListLook();
    // This has to be the font GetLegendBlockRect measured with, or the entries would not match
    // their slots.
    Canvas.Font = look.Font;
    Canvas.Brush = TCanvasBrush{look.Background, bsSolid};
    // A see-through legend area leaves the picture's own background.
    if (GetAreaPaint(2).PaintType == 0) {
      Canvas.Pen.Style = psClear;
      // Fills the picture's full width, not only the block's, so no strip beside the legend stays
      // unpainted.
      Canvas.FillRect(TRect{outer.Left, block.Top, outer.Right + 1, block.Bottom});
    }
    DrawLegendBlock(Canvas, block, lineHeight, columns);
  }
}

}  // namespace kelo
