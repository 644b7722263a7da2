/*
 * Turns the levels of a contour plot and the range record of its value axis into a vertical colour
 * bar with labels, and turns pixel rows of that bar back into values. The layout fixes the rows
 * that the build step places items on, and setting a layout or levels empties the item lists, so
 * building comes last. Tick rows are in canvas coordinates, while colour steps count from the top
 * of the area, because they are painted into a picture of the area's size. The bar is drawn before
 * the labels, since each label reads the picture's pixel beneath it to choose a contrasting text
 * colour.
 */
#include "graph_contour/legend/level_legend.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"
#include "graph/axes/value_axis_model.h"
#include "graph/base/graph_layout.h"
#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph/range/range_rounding.h"
#include "graph/ticks/tick_labels.h"
#include "graph/ticks/ticks.h"
#include "graph_contour/render/contour_bitmap.h"

namespace kelo {

namespace {

// The lin-log width the marker layer maps the ArSinh scale with.
constexpr double kLinLogStretch = 0.1;

// The sort is stable, so items that share a row, such as levels clamped to the same limit, keep
// the order they were added in.
void sortByRow(std::vector<TLevelLegendItem>& Items) {
  if (Items.size() > 1)
    std::stable_sort(Items.begin(), Items.end(),
                     [](const TLevelLegendItem& A, const TLevelLegendItem& B) { return A.Row < B.Row; });
}

// Leaves V untouched on an exception or a non-finite result. PixelsToRange relies on this: it
// loads fallback values first and ignores the return value.
bool valueAt(const TAxisRangeRec& Rec, const TRect& Bar, int32_t Pixel, double& V) {
  try {
    const double v = ScalePosToValue(Rec.ScaleType, so_Reversed, TRange{double(Bar.Top), double(Bar.Bottom)},
                                     kLinLogStretch, Rec.LigCenter, Rec.Range, double(Pixel));
    if (!std::isfinite(v)) return false;
    V = v;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void TContourLevelLegend::Clear() {
  Ticks.clear();
  ColourSteps.clear();
}

bool TContourLevelLegend::HasItems() const { return !ColourSteps.empty() && Bar.Top < Bar.Bottom; }

void TContourLevelLegend::SetLayout(const TRect& AArea, const TPoint& AMarkerSize, int32_t AFontHeight) {
  // Items already built hold rows of the previous layout, so they go before the geometry changes.
  Clear();
  // A layout from a damaged style may reach the ends of 32 bits: bounded far
  // beyond any screen or page, the sums below (widths, the marker beside the
  // area) stay within them.
  const auto coord = [](int32_t V) { return std::clamp(V, -kGraphCoordLimit, kGraphCoordLimit); };
  const auto size = [](int32_t V) { return std::clamp(V, 0, kGraphCoordLimit); };
  Area = TRect{coord(AArea.Left), coord(AArea.Top), coord(AArea.Right), coord(AArea.Bottom)};
  Area.Right = std::max(Area.Right, Area.Left);
  Area.Bottom = std::max(Area.Bottom, Area.Top);
  MarkerSize = TPoint{size(AMarkerSize.X), size(AMarkerSize.Y)};
  FontHeight = size(AFontHeight);
  // With an area from 100 to 300 and a font height of 12 the bar runs from 112 to 288. An area
  // lower than two font heights gives Top above Bottom turned round (height 20 gives 12 and 8),
  // which is why other methods test Bar.Top < Bar.Bottom.
  Bar = TRect{Area.Left, Area.Top + FontHeight, Area.Right, Area.Bottom - FontHeight};
}

void TContourLevelLegend::SetLevels(const TContourLevelsRec& Levels) {
  Clear();
  LevelValues.clear();
  LevelColours.clear();
  // Levels and colours are paired by index, so the surplus of the longer list is dropped.
  const size_t n = std::min(Levels.Levels.size(), Levels.Colors.size());
  if (n == 0) return;
  LevelValues.assign(Levels.Levels.begin(), Levels.Levels.begin() + std::ptrdiff_t(n));
  LevelColours.assign(Levels.Colors.begin(), Levels.Colors.begin() + std::ptrdiff_t(n));
}

// Appends to both lists without emptying them, and so depends on the Clear in SetLayout or
// SetLevels before each call. An invalid range leaves the lists as they are and Overflow false.
void TContourLevelLegend::Build(const TAxisRangeRec& RangeRec) {
  Overflow = false;
  if (!IsAxisRangeValid(RangeRec)) return;
  try {
    const TRect barRel{Bar.Left - Area.Left, Bar.Top - Area.Top, Bar.Right - Area.Left, Bar.Bottom - Area.Top};
    const int32_t pictureBottom = Area.Bottom - Area.Top;

    std::vector<TAxisTick> ticks;
    bool full = false;
    BuildAxisTicks(RangeRec, Bar.Top, Bar.Bottom, so_Reversed, kLinLogStretch, ticks, full, LevelLegendTickCapacity);
    Overflow = full;
    for (const TAxisTick& t : ticks) {
      if (!t.Label || t.TextOnly) continue;
      Ticks.push_back(TLevelLegendItem{t.Pixel, t.Value, FormatAxisTickLabel(RangeRec, t.Value, 1.0, t.Decimals), 0});
    }
    sortByRow(Ticks);

    if (!LevelValues.empty()) {
      for (size_t k = 0; k < LevelValues.size(); ++k) {
        // A level whose position cannot be computed keeps the bar's top row. The inner try
        // confines the failure to that level, so the remaining ones are still placed.
        int32_t row = barRel.Top;
        try {
          const double p = ScaleValueToPos(RangeRec.ScaleType, so_Reversed, RangeRec.Range, kLinLogStretch,
                                           RangeRec.LigCenter, TRange{double(barRel.Top), double(barRel.Bottom)},
                                           LevelValues[k]);
          // The clamp keeps far-off positions within int32_t: a position of 250000 becomes row
          // 32000.
          if (std::isfinite(p) && std::fabs(p) < 2.0e9) row = int32_t(std::clamp(std::nearbyint(p), -32000.0, 32000.0));
        } catch (...) {
        }
        ColourSteps.push_back(TLevelLegendItem{row, LevelValues[k], {}, LevelColours[k]});
      }
      // Closing step that reaches the picture's bottom edge. Its colour is derived from the first
      // level's colour and fills the stretch below the last level row above it.
      ColourSteps.push_back(TLevelLegendItem{pictureBottom, 0.0, {}, SameBrightnessColor(LevelColours.front())});
      sortByRow(ColourSteps);
    }
  } catch (...) {
    // What was built so far stays.
  }
}

void TContourLevelLegend::DrawBar(GraphCanvas& Canvas) {
  const int32_t w = Area.Right - Area.Left, h = Area.Bottom - Area.Top;
  // No picture of more than 512 MB (far beyond any page): an area that large comes from a damaged style.
  if (w <= 0 || h <= 0 || int64_t{w} * h > (int64_t{1} << 27)) return;
  // The picture is reused while the size stays the same, so it must be filled with white again
  // below to remove the old stripes.
  if (BarPicture.width() != w || BarPicture.height() != h) BarPicture = QImage(w, h, QImage::Format_RGB32);
  if (BarPicture.isNull()) return;
  BarPicture.fill(ContourPixelOf(clWhite));
  const TRect barRel{Bar.Left - Area.Left, Bar.Top - Area.Top, Bar.Right - Area.Left, Bar.Bottom - Area.Top};
  // Bottom is exclusive and both ends are clamped to the picture, so rows outside it are harmless
  // and an empty or reversed span paints nothing.
  const auto fill = [&](int32_t Top, int32_t Bottom, TColor Colour) {
    const int32_t t = std::clamp(Top, 0, h), b = std::clamp(Bottom, 0, h);
    const int32_t l = std::clamp(barRel.Left, 0, w), r = std::clamp(barRel.Right, 0, w);
    const uint32_t px = ContourPixelOf(Colour);
    for (int32_t y = t; y < b; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(BarPicture.scanLine(y));
      for (int32_t x = l; x < r; ++x) row[x] = px;
    }
  };
  // Build adds the closing step after the levels, so a completed build gives either no steps or at
  // least two.
  if (ColourSteps.size() == 1) {
    fill(barRel.Top, barRel.Bottom, ColourSteps.front().Colour);
  } else if (ColourSteps.size() > 1) {
    // Each step paints from the previous row down to its own. With steps at rows 50, 100, 150 and
    // a closing step at 200, the stripes are 0-50, 50-100, 100-150 and 150-200, each in the colour
    // of the step at its lower end.
    int32_t previous = 0;
    for (const TLevelLegendItem& s : ColourSteps) {
      fill(previous, s.Row, s.Colour);
      // The maximum stops a step above the picture from moving the start back: after row -40 the
      // next stripe still begins at 0.
      previous = std::max(previous, s.Row);
    }
  }
  Canvas.Draw(Area.Left, Area.Top, BarPicture);
}

void TContourLevelLegend::DrawLabels(GraphCanvas& Canvas, int32_t FrameStyle, int32_t LineKind, TColor LineColour,
                                     TColor FrameColour, int32_t TickPenWidth) {
  const int32_t tick = FontHeight / 2;
  // Places the row two thirds down the text box: with font height 12 the box runs from Row - 8 to
  // Row + 4.
  const int32_t offset = MulDiv(2, FontHeight, 3);
  Canvas.Pen = TCanvasPen{LineColour, std::max(1, TickPenWidth), psSolid};
  Canvas.BkMode = bk_Transparent;
  Canvas.TextAlign = ta_Left | ta_Top;
  bool first = true;
  int32_t last = 0;
  for (const TLevelLegendItem& t : Ticks) {
    if (LineKind != 2) {
      Canvas.MoveTo(Bar.Left, t.Row);
      Canvas.LineTo(Bar.Left + tick, t.Row);
    }
    const TRect box{Bar.Left + FontHeight, t.Row - offset, Bar.Right, t.Row - offset + FontHeight};
    // Drops labels that would overlap the last one drawn, while their tick marks stay. With font
    // height 12 and rows 100, 108 and 113, the label at 108 is skipped and the one at 113 is
    // drawn, as it is 13 below 100. This needs Ticks sorted by row.
    if (!first && t.Row - last < FontHeight) continue;
    first = false;
    last = t.Row;
    TColor under = clWhite;
    // Canvas coordinates are shifted to the picture's origin. A point outside the picture counts
    // as white.
    const int32_t px = box.Left - Area.Left, py = t.Row - Area.Top;
    if (!BarPicture.isNull() && px >= 0 && py >= 0 && px < BarPicture.width() && py < BarPicture.height())
      under = ContourColourOfPixel(BarPicture.pixel(px, py));
    Canvas.Font.Color = ContrastTextColor(under);
    Canvas.TextRect(box, box.Left, box.Top, t.Text);
  }
  if (Ticks.empty()) return;
  Canvas.Pen = TCanvasPen{FrameColour, 1, psSolid};
  DrawFrame(Canvas, Area, FrameStyle, FrameColour);
}

double TContourLevelLegend::PixelToValue(int32_t Pixel, const TAxisRangeRec& RangeRec) const {
  if (!(Bar.Top < Bar.Bottom)) return RangeRec.Range.Min;
  double v = 0.0;
  return valueAt(RangeRec, Bar, Pixel, v) ? v : 0.0;
}

void TContourLevelLegend::PixelsToRange(const TAxisRangeRec& RangeRec, int32_t PixelA, TRange& Range,
                                        int32_t PixelB) const {
  Range = RangeRec.Range;
  if (!(Bar.Top < Bar.Bottom)) return;
  // Fallbacks for a failed conversion. The results are ordered afterwards because the upper row
  // holds the larger value.
  double a = Range.Min, b = Range.Max;
  valueAt(RangeRec, Bar, PixelA, a);
  valueAt(RangeRec, Bar, PixelB, b);
  Range = TRange{std::min(a, b), std::max(a, b)};
}

// All four borders count as hits. Edges is written only on a hit.
bool TContourLevelLegend::HitTest(const TPoint& Point, int32_t Width, TPoint& Edges) const {
  const int32_t right = std::min(Area.Right, Area.Left + Width);
  if (Point.X < Area.Left || Point.X > right || Point.Y < Area.Top || Point.Y > Area.Bottom) return false;
  Edges = TPoint{Bar.Left, Bar.Right};
  return true;
}

bool TContourLevelLegend::RangeFromPixels(int32_t PixelA, int32_t PixelB, TPoint& TickRows, TPoint& BarRows,
                                          TRange& ValueRange) const {
  BarRows = TPoint{Bar.Top, Bar.Bottom};
  TickRows = BarRows;
  // Rows grow downwards while values fall, so the tick below PixelB goes into Max and the one
  // above PixelA into Min, and the swap at the end puts them in order. With ticks 30, 20, 10, 0 at
  // rows 100, 150, 200, 250, rows 160 to 190 give Max 10 and Min 20, swapped to 10..20, with tick
  // rows 150 and 200.
  for (const TLevelLegendItem& t : Ticks)
    if (t.Row > PixelB) {
      TickRows.Y = t.Row;
      ValueRange.Max = t.Value;
      break;
    }
  for (size_t i = 0; i < Ticks.size(); ++i)
    if (Ticks[i].Row > PixelA) {
      // When the first tick already lies below PixelA there is none above it, and nothing is
      // written.
      if (i > 0) {
        TickRows.X = Ticks[i - 1].Row;
        ValueRange.Min = Ticks[i - 1].Value;
      }
      break;
    }
  if (ValueRange.Min > ValueRange.Max) std::swap(ValueRange.Min, ValueRange.Max);
  if (TickRows.X > TickRows.Y) std::swap(TickRows.X, TickRows.Y);
  if (BarRows.X > BarRows.Y) std::swap(BarRows.X, BarRows.Y);
  return !Ticks.empty();
}

void TContourLevelLegend::GetMarkerRect(bool Selected, TRect& Rect) const {
  // The handle stands two pixels right of the area, flush with its bottom. For a right edge of 80,
  // a bottom of 300 and a 10 by 6 marker it is 82, 294, 92, 300, and 80, 292, 94, 302 when
  // selected.
  Rect = TRect{Area.Right + 2, Area.Bottom - MarkerSize.Y, Area.Right + MarkerSize.X + 2, Area.Bottom};
  if (Selected) Rect = TRect{Rect.Left - 2, Rect.Top - 2, Rect.Right + 2, Rect.Bottom + 2};
}

TRange TContourLevelLegend::PickedRange(int32_t From, int32_t To, const TAxisRangeRec& RangeRec) const {
  TPoint ticks, bar;
  // Starts from the record's range because RangeFromPixels writes a value only where it finds a
  // tick.
  TRange values = RangeRec.Range;
  RangeFromPixels(From, To, ticks, bar, values);
  if (To > Bar.Bottom) values.Min = FloorSignificant(PixelToValue(To, RangeRec));
  if (From < Bar.Top) values.Max = CeilSignificant(PixelToValue(From, RangeRec));
  if (values.Min == values.Max) PixelsToRange(RangeRec, From, values, To);
  if (values.Min > values.Max) std::swap(values.Min, values.Max);
  return values;
}

void DrawLevelLegend(TContourLevelLegend& Legend, const TQGraph_Base& Graph, GraphCanvas& Canvas, TColor Back) {
  const TStyleFontGroupRec font = Graph.GetFontStyleRec(fg_Numbers);
  Graph.GetFontName(Canvas.Font.Name);
  Canvas.Font.Size = Graph.GetFontSize(fg_Numbers);
  // The labels use the graph's number font without its strike-out. DrawLabels later replaces only
  // the colour, label by label.
  Canvas.Font.Style = TFontStyles(font.Style & ~fsStrikeOut);
  Canvas.Font.Color = font.Color;
  Legend.DrawBar(Canvas);
  const TGridLineStyle line = Graph.GetGridLineStyle(4);
  Legend.DrawLabels(Canvas, Graph.Layout().General.FrameType, line.PaintType, line.Colour, Back,
                    Graph.Layout().General.FrameWidth);
}

void FillLevelRangeRec(const TQGraph_Base& Graph, const TValueAxisModel& Z, int32_t GraphKind, const TRange& Range,
                       bool ShiftRange, bool TooManyLevels, const TContourLevelLegend* ShownLegend,
                       TAxisRangeRec& Rec) {
  // The graph's general values come first, and the fields below then override them with those of Z
  // and the arguments. Range, step and decimals are set before the rounding, which works on the
  // record.
  Graph.FillAxisRangeRec(ai_Value, Rec);
  Rec.GraphKind = GraphKind;
  Rec.ScaleType = Z.GetAxisType();
  Rec.BodeType = Z.GetBodeType();
  Rec.Step = Z.GetStep();
  Rec.Range = Range;
  Rec.ShiftRange = ShiftRange;
  const TAxisUnitRec unit = Graph.GetAxisUnit(ai_Value, Rec.BodeType);
  Rec.Decimals = unit.Decimals;
  Rec.UnitType = unit.UnitType;
  Rec.UnitUsesPrefixes = UnitTypeUsesPrefixes(unit.UnitType);
  AutoRoundAxisRange(Rec);
  Rec.GridError = TooManyLevels;
  if (ShownLegend) {
    Rec.PlotRect = ShownLegend->Bar;
    // Overflow comes from the legend's latest Build, so the record carries the result of that
    // earlier tick computation.
    Rec.GridError = Rec.GridError || ShownLegend->Overflow;
  }
}

}  // namespace kelo
