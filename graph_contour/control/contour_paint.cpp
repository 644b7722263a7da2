// The contour graph's layout, image preparation, painting, level legend,
// cross lines, marker read-outs and drag zoom.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "graph/axes/qaxis.h"
#include "graph/drawing/graph_draw.h"
#include "graph/marker/marker_items.h"
#include "graph/marker/marker_readout.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo {

namespace {

// The colour of cross-line labels whose line lies beyond the plot: orange.
constexpr TColor kOutsideLabel = 0x00A0FF;

}  // namespace

// ====================================================================== image owner

TContourOutlineStyle TQGraph_Contour::GetContourOutlineStyle(int32_t Index) const {
  // Index 1 picks the second pen and any other index falls back to pen 0, so the table is not
  // overrun. The width is held to 1..100: a stored 0 gives 1, a stored 250 gives 100.
  const TContourPenRec& p = Layout().Contours.Pens[Index == 1 ? 1 : 0];
  return TContourOutlineStyle{std::clamp(p.Width, 1, 100), p.PaintType, ColorOfEntry(p)};
}

int32_t TQGraph_Contour::GetContourType() const { return Layout().Contours.ContourType; }

// ====================================================================== legend

bool TQGraph_Contour::HasLegend(bool RequireItems) const {
  // With RequireItems false the switch alone decides, which lets CalcPlotRect and DrawData ask
  // before the legend has any items.
  return ShowLevelLegend && (!RequireItems || Legend_.HasItems());
}

bool TQGraph_Contour::GetLegendRect(TRect& Rect) {
  // The base decides whether there is a legend at all; its rectangle is then replaced by the bar
  // of the level legend.
  if (!TQGraph_Marker::GetLegendRect(Rect)) return false;
  Rect = Legend_.Bar;
  return true;
}

void TQGraph_Contour::UpdateLevelMarkerOutlines() {
  // Repaints only when an outline really changed, so a marker move that leaves the outlines as
  // they were costs no new bitmap.
  bool changed = false;
  if (ShowLevelLegend) {
    std::vector<TGraphMarkerLine*> markers;
    GetLevelMarkers(markers);
    changed = Buffers_[size_t(Active_)]->UpdateMarkerOutlines(markers, true);
  } else {
    // The call stands left of the || on purpose: with the operands swapped, a change in the first
    // buffer would short-circuit the clearing of the second.
    for (auto& b : Buffers_) changed = b->ClearMarkerOutlines() || changed;
  }
  if (!changed) return;
  RenderToBitmap();
  update();
}

bool TQGraph_Contour::HitLevelLegendBar(const TPoint& Point, TRect& Rect) {
  return ShowLevelLegend && Legend_.HitBar(Point, GetFontHeight(fg_Numbers), Rect);
}

void TQGraph_Contour::GetLevelLegendRect(bool Inflate, TRect& Rect) {
  TQGraph_Marker::GetLevelLegendRect(Inflate, Rect);
  if (ShowLevelLegend) Legend_.GetMarkerRect(Inflate, Rect);
}

bool TQGraph_Contour::LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                                TRange& ValueRange) {
  if (!ShowLevelLegend) return false;
  return Legend_.RangeFromPixels(FromPixel, ToPixel, TickPixels, FullPixels, ValueRange);
}

// ====================================================================== layout

void TQGraph_Contour::CalcPlotRect() {
  // The base goes first because the legend is laid out inside Areas().LevelLegend.
  TQGraph_Marker::CalcPlotRect();
  if (HasLegend(false)) Legend_.SetLayout(Areas().LevelLegend, GetMarkerSize(), GetFontHeight(fg_Numbers));
}

std::string TQGraph_Contour::yLegendText() const {
  TGraphLegendFormatRec f;
  GetLegendFormat(ai_Y, true, f);
  return BuildUnitLegendText(YAxis_->GridError, false, YAxis_->ScaleType == st_Date, f, Layout().General.UnitBrackets);
}

std::string TQGraph_Contour::valueLegendText() const {
  TGraphLegendFormatRec f;
  GetLegendFormat(ai_Value, true, f);
  // The value legend shows an error when the active image has too many levels or the legend
  // overflows. An overflow counts only while the legend is shown, since a hidden one hampers
  // nobody.
  const bool error = Buffers_[size_t(Active_)]->TooManyLevels || (ShowLevelLegend && Legend_.Overflow);
  return BuildAxisLegendText(error, false, false, f, Layout().General.UnitBrackets, Z_.GetBodeType(),
                             Layout().General.ShowBodeType, Data_->IsAllScalar());
}

void TQGraph_Contour::addAxisLegends() {
  const TGraphAreasRec& a = Areas();
  const int32_t fa = GetFontHeight(fg_AxisLegends);
  // Orientation 0 puts both legends on one line, 1 puts the value legend above and the y legend at
  // the side, and any other value adds none.
  switch (GetAxisLegendOrientation()) {
    case 0: {
      const int32_t y = a.Legends.Top - fa;
      // Each legend gets half the plot less one font height, so the two cannot meet: a plot 600
      // wide with a font height of 12 gives 288 each. A very narrow plot gives 0, not a negative
      // width.
      const int32_t w = std::max(0, GetPlotWidth() / 2 - fa);
      AxisLegendList().AddAxisLegend(a.Plot.Right, y, alk_ContourValue, valueLegendText(), 2, w, false, false);
      AxisLegendList().AddAxisLegend(a.Plot.Left, y, alk_ContourY, yLegendText(), 0, w, false, false);
      break;
    }
    case 1: {
      const TSpacingUnits u = GetSpacingUnits();
      AxisLegendList().AddAxisLegend(a.Plot.Left, a.Legends.Top - fa, alk_ContourValue, valueLegendText(), 0,
                                     GetPlotWidth(), false, false);
      // This legend is centred on the plot's height, so its length limit is the plot's height and
      // not its width.
      AxisLegendList().AddAxisLegend(a.Legends.Left + u.H, PlotCentre().Y, alk_ContourY, yLegendText(), 0,
                                     GetPlotHeight(), false, true);
      break;
    }
    default:
      break;
  }
}

void TQGraph_Contour::PrepareLayout() {
  TQGraph_Marker::PrepareLayout();
  // yLegendText reads the axis's GridError, so the grid is built before the legends are composed.
  YAxis_->BuildAxisGrid();
  addAxisLegends();
}

// ====================================================================== the contour image

void TQGraph_Contour::renderBuffer(int32_t Index, const std::vector<TGraphMarkerLine*>& Markers,
                                   const TAxisRangeRec& Rec) {
  // Renders into buffer Index and makes it the active one, whatever the outcome: the contour, a
  // white image without data, or the text of an error. The callers therefore need no error path of
  // their own.
  TContourGrid& b = *Buffers_[size_t(Index)];
  Active_ = Index;
  ++RenderCount_;
  TContourLevelsRec levels;
  InitContourLevels(levels);
  TGlobalLockGuard lock;
  LockProcWin();
  // Releases the process window on every way out, exceptions included. Being declared after the
  // global lock, it is destroyed before it, so the window is unlocked while the global lock is
  // still held.
  struct Unlock {
    TQGraph_Contour* g;
    ~Unlock() { g->UnlockProcWin(); }
  } unlock{this};
  // A collapsed plot still gets an image of one pixel.
  const int32_t w = std::max(1, GetPlotWidth()), h = std::max(1, GetPlotHeight());
  try {
    b.Clear();
    b.SetSize(w, h);
    b.ClearWhite();
    if (HasData()) {
      const TRange yr = GetYRange();
      const TRange xr = GetXRange();
      // Two extra rows and columns are asked for beyond the data, so 100 curves give 102 rows. The
      // sums are made in 64 bits because a count near INT32_MAX would overflow before std::min
      // could cap it.
      const int64_t rows = int64_t(Data_->GetPeriodicCount(yr)) + 2;
      const int64_t columns = int64_t(Data_->GetCurve(0)->GetPointCount()) + 2;
      b.BuildGrid(int32_t(std::min<int64_t>(rows, INT32_MAX)), int32_t(std::min<int64_t>(columns, INT32_MAX)),
                  Z_.GetBodeType(), YAxis_->ScaleType, GetXScaleType(), YAxis_->LigCenter, GetXLigCenter(), yr, xr);
      b.RenderLevels(GetRenderLevel(), levels);
      // The legend takes the same level record as the image, so it is filled after RenderLevels.
      // The outlines come last, once image and legend are both there.
      if (ShowLevelLegend) {
        Legend_.SetLevels(levels);
        Legend_.Build(Rec);
        b.UpdateMarkerOutlines(Markers, false);
      }
    } else {
      b.Clear();
      b.ClearWhite();
    }
  } catch (const std::exception& e) {
    // A half-drawn image is thrown away and the message drawn on a fresh white one. The size is
    // set again because the failure may have come before or during the first SetSize.
    b.Clear();
    b.SetSize(w, h);
    b.ClearWhite();
    b.DrawMessage(e.what());
  }
}

void TQGraph_Contour::prepareContour(bool Screen) {
  // Makes sure that the active buffer holds an image for the current plot size. Screen use may
  // keep an image already rendered; pictures and prints always render.
  std::vector<TGraphMarkerLine*> markers;
  GetLevelMarkers(markers);
  TAxisRangeRec rec;
  GetValueRangeRec(rec);
  if (ShowLevelLegend) {
    Legend_.Clear();
    // renderBuffer builds the legend only when there is data, so an empty graph gets its legend
    // here.
    if (!HasData()) Legend_.Build(rec);
  }
  const int32_t w = std::max(1, GetPlotWidth()), h = std::max(1, GetPlotHeight());
  if (!Screen) {
    // Both screen images are dropped and buffer 0 is taken regardless of its former size.
    clearBuffers();
    renderBuffer(0, markers, rec);
    return;
  }
  const auto fits = [&](int32_t i) { return Buffers_[size_t(i)]->Width() == w && Buffers_[size_t(i)]->Height() == h; };
  // A buffer of the right size is preferred; otherwise the inactive one is overwritten, which
  // keeps the image last shown. Example: buffer 0 is active at 400x300 and the plot becomes
  // 500x300, so 1 - 0 picks buffer 1. Going back to 400x300 finds buffer 0 still fitting.
  const int32_t index = fits(0) ? 0 : fits(1) ? 1 : 1 - Active_;
  TContourGrid& b = *Buffers_[size_t(index)];
  // Only the deferred rebuild after a resize reuses an image: every other
  // rebuild follows a change of ranges, data or settings.
  if (IsRebuilding() && fits(index) && b.HasImage()) {
    Active_ = index;
    if (ShowLevelLegend) {
      Legend_.Build(rec);
      // The markers may have moved since this image was rendered, so their outlines are brought up
      // to date even though the image is kept.
      b.UpdateMarkerOutlines(markers, true);
    }
    return;
  }
  renderBuffer(index, markers, rec);
}

void TQGraph_Contour::PrepareData() { prepareContour(true); }

void TQGraph_Contour::DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) {
  (void)Bitmap;
  // Paints from back to front: background, contour image, legend, marker outlines. Only paint type
  // 0 fills; with other types the canvas keeps what it already shows.
  const TAreaPaint back = GetAreaPaint(0);
  if (back.PaintType == 0) {
    Canvas.Pen.Style = psClear;
    Canvas.Brush = TCanvasBrush{back.Colour, bsSolid};
    FillRectInclusive(Canvas, GetOutputRect());
  }
  const TRect& plot = Areas().Plot;
  const TContourGrid& b = *Buffers_[size_t(Active_)];
  if (b.HasImage()) {
    Canvas.Draw(plot.Left, plot.Top, b.Image());
  } else {
    // Without an image the plot area still gets its own background colour.
    const TAreaPaint area = GetAreaPaint(1);
    if (area.PaintType == 0) {
      Canvas.Pen.Style = psClear;
      Canvas.Brush = TCanvasBrush{area.Colour, bsSolid};
      FillRectInclusive(Canvas, plot);
    }
  }
  if (!HasLegend(false)) return;
  DrawLevelLegend(Legend_, *this, Canvas, back.Colour);
  b.DrawMarkerOutlines(Canvas, plot);
}

void TQGraph_Contour::DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) {
  // Pictures and prints: the image is computed anew for them.
  prepareContour(false);
  TQGraph_Marker::DrawGraph(Canvas, Bitmap, Mode, Flags);
  // Cross lines and user icons go on last, or the graph drawn before would cover them.
  DrawUserIcons(Canvas, true);
}

void TQGraph_Contour::DrawUserIcons(GraphCanvas& Canvas, bool Ignored) {
  // The cross lines are drawn first, so the base's icons lie on top of them.
  drawCrossLines(Canvas);
  TQGraph_Marker::DrawUserIcons(Canvas, Ignored);
}

void TQGraph_Contour::drawCrossLines(GraphCanvas& Canvas) {
  if (!OnGetCrossLines) return;
  // Both flags start as false, so a handler that sets nothing draws nothing.
  bool vertical = false, horizontal = false;
  double x = 0.0, y = 0.0;
  OnGetCrossLines(this, vertical, horizontal, x, y);
  if (!vertical && !horizontal) return;
  const TRect& p = Areas().Plot;
  Canvas.Pen = TCanvasPen{clBlack, 0, psSolid};
  Canvas.Font.Size = GetFontSize(fg_Numbers);
  GetFontName(Canvas.Font.Name);
  Canvas.BkMode = bk_Opaque;
  Canvas.TextAlign = ta_Left | ta_Top;
  const TColor inside = GetAreaPaint(4).Colour;
  // The fill tells whether the position lies in the plot: area colour 4 inside, orange outside.
  // The text turns white or black to stay readable on either.
  const auto label = [&](const TRect& Box, bool In, const std::string& Text) {
    const TColor fill = In ? inside : kOutsideLabel;
    Canvas.Brush = TCanvasBrush{fill, bsSolid};
    Canvas.BkColor = fill;
    Canvas.Font.Color = IsDarkColor(fill) ? clWhite : clBlack;
    Canvas.FillRect(Box);
    Canvas.TextOut(Box.Left + 1, Box.Top, Text);
  };
  const int32_t fh = Canvas.FontPixelHeight();
  if (vertical) {
    int32_t px = 0;
    if (XToPixel(x, px)) {
      const bool in = px >= p.Left && px <= p.Right;
      // A position beyond the plot is drawn on the nearest edge: with a plot from 50 to 450, pixel
      // 500 gives a line at 450 and an orange label. The label still states the real x.
      const int32_t cx = std::clamp(px, p.Left, p.Right);
      Canvas.LineInclusive(cx, p.Top, cx, p.Bottom, clBlack);
      const std::string text = FormatValueWithUnit(GetAxisDecimals(ai_X), GetAxisUnitType(ai_X, 0), x);
      const int32_t tw = Canvas.TextWidth(text) + 3;
      // Centres the box on the line: a width of 41 at cx 200 runs from 180 to 221.
      label(TRect{cx - tw / 2, p.Bottom, cx - tw / 2 + tw, p.Bottom + fh}, in, text);
    }
  }
  if (horizontal) {
    int32_t py = 0;
    if (YToPixel(y, py)) {
      const bool in = py >= p.Top && py <= p.Bottom;
      const int32_t cy = std::clamp(py, p.Top, p.Bottom);
      Canvas.LineInclusive(p.Left, cy, p.Right, cy, clBlack);
      const std::string text = YPositionText(y, false);
      const int32_t tw = Canvas.TextWidth(text);
      // A label wider than the strip left of the plot (a date) reaches into the plot, never out of the graph.
      const int32_t left = std::max(0, p.Left - tw);
      // With the plot starting at 60 and a text 80 wide, left is 0 and the box ends at 84, which
      // is 24 pixels inside the plot.
      label(TRect{left, cy - fh / 2, left + tw + 4, cy - fh / 2 + fh}, in, text);
    }
  }
  // The base draws its icons on this same canvas next, so the opaque text background must not stay
  // on.
  Canvas.BkMode = bk_Transparent;
}

// ====================================================================== read-outs and zoom

void TQGraph_Contour::BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) {
  // Without a first marker the text stays empty, but the outlines are still updated below, so
  // those of a removed marker can go.
  HintBox.MarkerText.clear();
  if (First != nullptr) {
    // Two markers are compared only when they are different objects of the same type; otherwise
    // First is read out alone.
    const bool two = Second != nullptr && Second != First && Second->TypeCode == First->TypeCode;
    const int32_t bode = Z_.GetBodeType();
    const TValueFormatRec zFormat{GetAxisDecimals(ai_Value), GetBodeTypeUnitType(bode, GetAxisUnitType(ai_Value, 0))};
    if (First->TypeCode == mtc_LevelLegend) {
      // A level marker carries its value in First, while a plot marker carries x in First and y in
      // Second. Both value relations pass the second marker before the first; keep them alike.
      HintBox.MarkerText = "Level Marker:  " + (two ? FormatZRelation(bode, zFormat, Second->First, First->First)
                                                    : FormatZReadout(zFormat, First->First));
    } else {
      const TValueFormatRec xFormat{GetAxisDecimals(ai_X), GetAxisUnitType(ai_X, 0)};
      const TValueFormatRec yFormat{GetAxisDecimals(ai_Y), GetAxisUnitType(ai_Y, 0)};
      const std::string where = two ? FormatXYDifference(First->First, First->Second, Second->First, Second->Second,
                                                         xFormat, yFormat)
                                    : FormatXYReadout(First->First, xFormat, YPositionText(First->Second, true));
      // This text stands when the curves are not valid, and it is set again when a lookup throws,
      // so the x and y part is shown in either case.
      std::string value = "z= (not valid)";
      if (Data_->AreCurvesValid(false)) {
        try {
          TGlobalLockGuard lock;
          TComplex a, b;
          Data_->GetValueAtXY(bode, true, First->First, First->Second, a);
          if (two) {
            Data_->GetValueAtXY(bode, true, Second->First, Second->Second, b);
            value = FormatZRelation(bode, zFormat, b.Re, a.Re);
          } else {
            value = FormatZReadout(zFormat, a.Re);
          }
        } catch (const std::exception&) {
          value = "z= (not valid)";
        }
      }
      HintBox.MarkerText = "M:  " + where + ", " + value;
    }
  }
  UpdateLevelMarkerOutlines();
  update();
}

void TQGraph_Contour::ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) {
  // The linear test applies to every axis here, and a range that fails it leaves the graph
  // untouched and unmodified.
  if (!IsRangeValidForScale(Range, st_Linear)) return;
  int32_t code = 0;
  switch (Axis) {
    case 0:
      SetXRange(Range);
      code = 1;
      break;
    case 1:
      SetYRange(Range);
      code = 3;
      break;
    case 4: {
      if (!ShowLevelLegend) return;
      // For the legend the range holds positions and not contour values: 2.4 to 5.6 is rounded to
      // 2 and 6, and the legend turns these into a value range.
      const int32_t lo = int32_t(std::lround(Range.Min)), hi = int32_t(std::lround(Range.Max));
      TAxisRangeRec rec;
      GetValueRangeRec(rec);
      SetZRange(Legend_.PickedRange(lo, hi, rec));
      code = 7;
      break;
    }
    default:
      // An axis without a range of its own here is only marked as modified, with no refresh and no
      // notice.
      SetModified();
      return;
  }
  // Flag 0 asks for no automatic range, which would overwrite the zoom just set. The refresh comes
  // before the notices, so their receivers find the graph up to date. Ctrl keeps the zoom from the
  // siblings.
  Refresh(0);
  DoRangeChanged(code);
  if (!Ctrl) DoRangeToSiblings(code);
  SetModified();
}

}  // namespace kelo
