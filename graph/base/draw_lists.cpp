/*
 * Holds grid lines, ticks and axis labels as pixel geometry, paints them, and answers which grid
 * lines surround a pixel. A grid list is prepared first, since that clears it and sets the tick
 * length, then filled with lines that may carry axis values, then drawn. The look-ups gather lines
 * by orientation and value, and their spacing gives the resolution to which a position is snapped
 * or stepped. Labels are measured and sorted at the first drawing after an addition, because the
 * overlap tests need text sizes and neighbours in axis order.
 */
#include "graph/base/draw_lists.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "graph/base/qgraph_base.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"

namespace kelo {

namespace {

// Rounds halves away from zero, so offsets of opposite sign stay mirror images.
int32_t roundInt(double v) { return static_cast<int32_t>(std::lround(v)); }

bool overlaps(const TRect& A, const TRect& B) {
  // The comparisons are strict: boxes that merely share an edge do not overlap.
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Label boxes carry a 2-pixel margin on every side; two labels collide only
// when one's text reaches into the other's margin. Counting both margins
// hid labels that stood clearly apart on a tight but readable axis.
bool labelsCollide(const TRect& A, const TRect& B) {
  // Only A loses its margin. With A's text ending at x = 100 and B's starting at 103, B's box
  // begins at 101 and both are drawn; starting at 101, its box begins at 99 and they collide.
  // Swapping A and B gives the same answer.
  return overlaps(TRect{A.Left + 2, A.Top + 2, A.Right - 2, A.Bottom - 2}, B);
}

}  // namespace

// ====================================================================== TGridLine

bool TGridLine::IsStraight(int32_t& Orientation) const {
  // Orientation 0 is vertical and 1 horizontal. A line of a single point counts as vertical, and a
  // slanted one leaves Orientation unset.
  if (P1.X == P2.X) {
    Orientation = 0;
    return true;
  }
  if (P1.Y == P2.Y) {
    Orientation = 1;
    return true;
  }
  return false;
}

double TGridLine::GetValue(int32_t Index) const {
  // A missing value reads as 0, which is also a real axis value, so the look-ups check ValueCount
  // before they ask.
  if (Index < 0 || Index >= ValueCount()) return 0.0;
  return Values[static_cast<size_t>(Index)];
}

// ====================================================================== TDrawGridList

void TDrawGridList::Prepare() {
  Items_.clear();
  const int32_t s = Graph_->GetSpacerSize();
  const int32_t side = std::min(Graph_->GetPlotWidth(), Graph_->GetPlotHeight());
  // A quarter of the spacer, but at most a fortieth of the shorter plot side and at least one
  // pixel: spacer 20 and side 400 give 5, side 120 gives 3.
  TickLength = std::max(1, std::min(s / 4, side / 40));
  const TGridLineStyle st = Graph_->GetGridLineStyle(GridKind);
  LineStyle = st.LineStyle;
  PaintType = st.PaintType;
  Colour = st.Colour;
  PenWidth = Graph_->Layout().General.FrameWidth;
}

TGridLine& TDrawGridList::add(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Solid) {
  // Each line has its own allocation, so the reference returned stays valid when the vector grows.
  auto item = std::make_unique<TGridLine>();
  item->P1 = {X1, Y1};
  item->P2 = {X2, Y2};
  item->Solid = Solid;
  Items_.push_back(std::move(item));
  return *Items_.back();
}

TGridLine& TDrawGridList::addSegment(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid) {
  const int32_t L = TickLength;
  if (!Ticks) return add(X1, Y1, X2, Y2, Solid);
  // With ticks, two marks stand for one grid line. The first is returned and receives the values,
  // so a look-up counts the line once.
  size_t first = Items_.size();
  if (Y1 == Y2) {
    // Expects X1 to be the left end; both marks then point into the plot.
    add(X1, Y1, X1 + L, Y1, Solid);
    add(X2 - L, Y2, X2, Y2, Solid);
  } else if (X1 == X2) {
    // Y1 is the bottom, Y2 the top: both ticks point into the plot.
    add(X1, Y1, X1, Y1 - L, Solid);
    add(X2, Y2 + L, X2, Y2, Solid);
  } else {
    // Screen y grows downwards, hence Y1 - Y2 for the rise; equal x was handled above, so the
    // divisor is not zero. From (0,100) to (100,0) with length 5, both offsets round to 4: the
    // marks run to (4,96) and from (96,4).
    const double angle = std::atan(static_cast<double>(Y1 - Y2) / static_cast<double>(X2 - X1));
    const int32_t dx = roundInt(L * std::cos(angle)), dy = roundInt(L * std::sin(angle));
    add(X1, Y1, X1 + dx, Y1 - dy, Solid);
    add(X2 - dx, Y2 + dy, X2, Y2, Solid);
  }
  return *Items_[first];
}

void TDrawGridList::AddLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid) {
  addSegment(X1, Y1, X2, Y2, Ticks, Solid);
}

void TDrawGridList::AddLineWithValue(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid,
                                     double Value) {
  addSegment(X1, Y1, X2, Y2, Ticks, Solid).Values = {Value};
}

void TDrawGridList::AddLineWith2Values(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Ticks, bool Solid,
                                       double LeftValue, double RightValue) {
  // The order fixes the index: 0 is the left axis and 1 the right, as the Side argument of
  // FindHorizontalBrackets expects.
  addSegment(X1, Y1, X2, Y2, Ticks, Solid).Values = {LeftValue, RightValue};
}

void TDrawGridList::AddTickWithValue(int32_t X, int32_t Y, bool Solid, double Value) {
  // Points left from X, away from the plot side the other ticks reach into, and is flagged so
  // FindTickBrackets can tell it from grid lines.
  TGridLine& item = add(X, Y, X - TickLength, Y, Solid);
  item.Values = {Value};
  item.IsLabelledTick = true;
}

void TDrawGridList::AddPolarMark(const TPoint& C, int32_t R, int32_t Mode, int32_t SpanMode) {
  if (Mode == 0) {
    // A circle is packed into the two points: P1 is the centre, P2.X the radius and P2.Y the span
    // mode. Draw unpacks it in that order, and the look-ups skip it.
    TGridLine& item = add(C.X, C.Y, R, SpanMode, false);
    item.IsCircle = true;
    return;
  }
  if (Mode != 1) return;
  // A half circle's marks on the base line go the full length into the visible half; otherwise
  // marks are centred with half the length to each side, at least one pixel.
  const int32_t L = TickLength, H = std::max(1, TickLength / 2);
  if (SpanMode == asm_UpperHalf) {
    add(C.X - R, C.Y, C.X - R, C.Y - L, false);
    add(C.X + R, C.Y, C.X + R, C.Y - L, false);
    add(C.X - H, C.Y - R, C.X + H, C.Y - R, false);
  } else if (SpanMode == asm_LowerHalf) {
    add(C.X - R, C.Y + L, C.X - R, C.Y, false);
    add(C.X + R, C.Y + L, C.X + R, C.Y, false);
    add(C.X - H, C.Y + R, C.X + H, C.Y + R, false);
  } else {
    add(C.X - R, C.Y + H, C.X - R, C.Y - H, false);
    add(C.X + R, C.Y + H, C.X + R, C.Y - H, false);
    add(C.X - H, C.Y - R, C.X + H, C.Y - R, false);
    add(C.X - H, C.Y + R, C.X + H, C.Y + R, false);
  }
}

void TDrawGridList::AddAngularLine(const TPolarCircleRec& Circle, int32_t InnerDX, int32_t InnerDY, int32_t OuterDX,
                                   int32_t OuterDY, bool Ticks, double Sin, double Cos) {
  const int32_t cx = Circle.CenterX, cy = Circle.CenterY;
  // A full circle satisfies both tests, so the offsets, given with y upwards, are drawn once above
  // the centre and once mirrored below it.
  const bool upper = Circle.SpanMode != asm_LowerHalf, lower = Circle.SpanMode != asm_UpperHalf;
  if (Ticks) {
    // Leads from the outer end back towards the centre. With length 5, Cos 1 and Sin 0 give (-5,
    // 0), and Cos 0 and Sin 1 give (0, 5), downwards on the screen for the upper half.
    const int32_t tx = -roundInt(TickLength * Cos), ty = roundInt(TickLength * Sin);
    if (upper) add(cx + OuterDX, cy - OuterDY, cx + OuterDX + tx, cy - OuterDY + ty, false);
    if (lower) add(cx + OuterDX, cy + OuterDY, cx + OuterDX + tx, cy + OuterDY - ty, false);
    return;
  }
  if (upper) add(cx + InnerDX, cy - InnerDY, cx + OuterDX, cy - OuterDY, false);
  if (lower) add(cx + InnerDX, cy + InnerDY, cx + OuterDX, cy + OuterDY, false);
}

void TDrawGridList::Draw(GraphCanvas& Canvas, TBitmap32* Bitmap) const {
  // "Merge" draws like "Opaque": there is no inverting pen, and over the light
  // plot areas the merged line shows in its own colour anyway.
  if (Items_.empty() || PaintType == 2) return;
  Canvas.Pen = TCanvasPen{Colour, PenWidth, LineStyle};
  Canvas.BkMode = bk_Transparent;
  // The bitmap's own polar drawing takes no colour argument, so its pen is set beforehand.
  if (Bitmap) Bitmap->PenColor = Colour;
  for (const auto& item : Items_) {
    const int32_t style = item->Solid ? psSolid : LineStyle;
    // The bitmap's lines are one pixel, solid; styled or wide lines go through the pen.
    const bool plain = Bitmap && style == psSolid && PenWidth <= 1;
    Canvas.Pen.Style = style;
    if (item->IsCircle) {
      // Reads back the packing of AddPolarMark: centre, radius, span mode.
      const TCircleRec c{item->P1.X, item->P1.Y, item->P2.X, item->P2.Y};
      if (plain)
        DrawPolarFrame32(*Bitmap, c, false);
      else
        DrawPolarFrame(Canvas, c, false);
    } else if (plain) {
      Canvas.LineInclusive(item->P1.X, item->P1.Y, item->P2.X, item->P2.Y, Colour);
    } else {
      Canvas.MoveTo(item->P1.X, item->P1.Y);
      Canvas.LineTo(item->P2.X, item->P2.Y);
      // Paints the end point separately, so a pen line includes P2 just as the plain branch does.
      Canvas.SetPixel(item->P2.X, item->P2.Y, Colour);
    }
  }
}

// ---------------------------------------------------------------- look-ups

namespace {

// A grid line reduced to its pixel position along the searched axis and the axis value it carries.
struct Candidate {
  int32_t Pos;
  double Value;
};

// Lower: the last candidate at or before P1; upper: the first at or after P2.
bool brackets(std::vector<Candidate>& c, int32_t P1, int32_t P2, bool LowerFirst, std::array<int32_t, 2>& Positions,
              std::array<double, 2>& Values) {
  if (c.empty()) return false;
  // Stable, so lines at the same pixel keep the order of the lists; the lower bracket then takes
  // the last of them and the upper the first.
  std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return a.Pos < b.Pos; });
  const Candidate* lo = nullptr;
  const Candidate* hi = nullptr;
  for (const Candidate& k : c)
    if (k.Pos <= P1) lo = &k;
  for (const Candidate& k : c)
    if (k.Pos >= P2) {
      hi = &k;
      break;
    }
  // Outside the outermost lines one side has no match and takes the nearest end. With lines at
  // 100, 200 and 300, position 350 gives 300 twice, so the bracket has no width.
  if (!lo) lo = &c.front();
  if (!hi) hi = &c.back();
  if (LowerFirst) {
    Positions = {lo->Pos, hi->Pos};
    Values = {lo->Value, hi->Value};
  } else {
    Positions = {hi->Pos, lo->Pos};
    Values = {hi->Value, lo->Value};
  }
  // Positions and values are each put in ascending order on their own. Rows 100 and 200 with
  // values 10 and 5 come back as {100, 200} and {5, 10}, so equal indexes need not belong
  // together; the resolution uses just the differences.
  if (Positions[0] > Positions[1]) std::swap(Positions[0], Positions[1]);
  if (Values[0] > Values[1]) std::swap(Values[0], Values[1]);
  return true;
}

// Gathers the straight lines of one orientation from the lists, skipping null lists and circles.
// Accept has to make sure the value at ValueIndex exists, since a missing one would read as 0.
template <typename Pred>
std::vector<Candidate> collect(const TGridListSet& Lists, bool Vertical, int32_t ValueIndex, Pred Accept) {
  std::vector<Candidate> c;
  for (const TDrawGridList* list : Lists) {
    if (!list) continue;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TGridLine& g = list->Items(i);
      int32_t o = 0;
      if (g.IsCircle || !g.IsStraight(o) || o != (Vertical ? 0 : 1) || !Accept(g)) continue;
      c.push_back({Vertical ? g.P1.X : g.P1.Y, g.GetValue(ValueIndex)});
    }
  }
  return c;
}

}  // namespace

bool FindVerticalBrackets(int32_t P1, int32_t P2, const TGridListSet& Lists, std::array<int32_t, 2>& Positions,
                          std::array<double, 2>& Values) {
  auto c = collect(Lists, true, 0, [](const TGridLine& g) { return g.ValueCount() == 1; });
  return brackets(c, P1, P2, true, Positions, Values);
}

bool FindHorizontalBrackets(int32_t Side, int32_t P1, int32_t P2, const TGridListSet& Lists,
                            std::array<int32_t, 2>& Positions, std::array<double, 2>& Values) {
  if (Side < 0 || Side > 1) return false;
  // A line with one value serves the left side alone; the right side needs the second value.
  auto c = collect(Lists, false, Side, [Side](const TGridLine& g) { return g.ValueCount() >= Side + 1; });
  return brackets(c, P1, P2, false, Positions, Values);
}

bool FindTickBrackets(int32_t P1, int32_t P2, const TGridListSet& Lists, std::array<int32_t, 2>& Positions,
                      std::array<double, 2>& Values) {
  auto c = collect(Lists, false, 0, [](const TGridLine& g) { return g.IsLabelledTick && g.ValueCount() >= 1; });
  return brackets(c, P1, P2, false, Positions, Values);
}

double GridResolution(int32_t PlotSpanPx, int32_t BracketSpanPx, int32_t ScaleType, double ValueSpan) {
  if (PlotSpanPx <= 0) return 0.0;
  const bool coarse = ScaleLogSign(ScaleType) != 0;
  const bool wide = static_cast<double>(BracketSpanPx) / PlotSpanPx >= 0.25;
  return std::fabs(ValueSpan) * (wide ? (coarse ? 0.01 : 0.001) : (coarse ? 0.1 : 0.01));
}

double RoundToGridResolution(double Resolution, double Value) {
  // Written as a negation so that NaN is caught along with zero and tiny steps; the value then
  // passes unchanged instead of being divided by zero. With step 0.5, 3.3 becomes 3.5.
  if (!(Resolution >= 1e-100)) return Value;
  return std::round(Value / Resolution) * Resolution;
}

namespace {

bool gridBrackets(int32_t Orientation, int32_t P1, int32_t P2, const TGridListSet& Lists,
                  std::array<int32_t, 2>& Positions, std::array<double, 2>& Values) {
  // Horizontal lines are read by their left value, so snapping and stepping work in left-axis
  // units.
  return Orientation == 0 ? FindVerticalBrackets(P1, P2, Lists, Positions, Values)
                          : FindHorizontalBrackets(0, P1, P2, Lists, Positions, Values);
}

double gridResolutionAt(const TRect& PlotRect, int32_t Orientation, int32_t ScaleType,
                        const std::array<int32_t, 2>& Positions, const std::array<double, 2>& Values) {
  const int32_t span = Orientation == 0 ? PlotRect.Right - PlotRect.Left : PlotRect.Bottom - PlotRect.Top;
  return GridResolution(span, Positions[1] - Positions[0], ScaleType, Values[1] - Values[0]);
}

}  // namespace

bool SnapToGrid(const TRect& PlotRect, const TRange& Limits, int32_t Pos, double& Value, int32_t ScaleType,
                const TGridListSet& Lists, int32_t Orientation) {
  (void)Limits;
  std::array<int32_t, 2> p{};
  std::array<double, 2> v{};
  // Searching between Pos and Pos + 1 makes a position exactly on a line bracket the cell after
  // it. Using Pos twice would find that line on both sides and give no spacing.
  if (!gridBrackets(Orientation, Pos, Pos + 1, Lists, p, v)) return false;
  Value = RoundToGridResolution(gridResolutionAt(PlotRect, Orientation, ScaleType, p, v), Value);
  return true;
}

bool StepOnGrid(const TRect& PlotRect, const TRange& Limits, int32_t Pos, double& Value, int32_t ScaleType,
                const TGridListSet& Lists, int32_t Direction) {
  if (Direction < 0 || Direction > 3) return false;
  // Directions 0 and 1 move along x, 2 and 3 along y. 0 and 2 go to smaller pixels, yet 2 raises
  // the value, because values grow upwards while rows grow downwards.
  const int32_t orientation = Direction <= 1 ? 0 : 1;
  const bool before = Direction == 0 || Direction == 2;
  std::array<int32_t, 2> p{};
  std::array<double, 2> v{};
  // On a grid line, the cell on the side of the movement decides the step, which matters where
  // spacing differs from cell to cell.
  if (!gridBrackets(orientation, before ? Pos - 1 : Pos, before ? Pos : Pos + 1, Lists, p, v)) return false;
  const double res = gridResolutionAt(PlotRect, orientation, ScaleType, p, v);
  const double up = Direction == 1 || Direction == 2 ? 1.0 : -1.0;
  // Rounds before stepping, so an off-grid value lands on the raster: 3.3 with step 0.5 goes up to
  // 4.0.
  const double candidate = RoundToGridResolution(res, Value) + up * res;
  // Limits may come in either order. A step beyond them is refused and Value keeps its old
  // content.
  if (candidate < std::min(Limits.Min, Limits.Max) || candidate > std::max(Limits.Min, Limits.Max)) return false;
  Value = candidate;
  return true;
}

// ====================================================================== labels

int32_t FontGroupOfLegendKind(int32_t AxisKind) {
  // Kinds not listed get group 0, the one Draw treats as tick labels and thins out when they
  // collide; the other groups are drawn regardless.
  if (AxisKind >= 1 && AxisKind <= 5) return 2;
  if (AxisKind == 6) return 3;
  if (AxisKind == 8) return 1;
  return 0;
}

TRect TAxisLegend::Box() const {
  // Relies on the measured text size, so it is meaningful only after measureAndSort. Anchor 2 ends
  // the text at X and 6 centres it there: X = 100 and width 30 give 85 .. 115, or 83 .. 117 with
  // the margin.
  TRect b{0, Rec.Y, 0, Rec.Y + Rec.TextHeight + 3};
  if (Rec.Anchor == 2) {
    b.Left = Rec.X - Rec.TextWidth;
    b.Right = Rec.X;
  } else if (Rec.Anchor == 6) {
    b.Left = Rec.X - Rec.TextWidth / 2;
    b.Right = Rec.X + Rec.TextWidth / 2;
  } else {
    b.Left = Rec.X;
    b.Right = Rec.X + Rec.TextWidth;
  }
  return TRect{b.Left - 2, b.Top - 2, b.Right + 2, b.Bottom + 2};
}

void TDrawAxisLegendList::finish(TAxisLegend& Item) {
  TGraphLegendDrawRec& r = Item.Rec;
  // The font group, InPlot flag and text must be set before this call, as font and background are
  // looked up from them.
  r.FontHeight = Graph_->GetFontHeight(r.FontGroup);
  r.FontRec = Graph_->GetFontStyleRec(r.FontGroup);
  r.FontSize = Graph_->GetFontSize(r.FontGroup);
  r.Colour = r.FontRec.Color;
  const TColor back = Graph_->GetAreaPaint(r.InPlot ? 1 : 0).Colour;
  // Text in the colour of its background would vanish, so a contrasting colour replaces it even
  // when the style fixes one.
  if (r.FontRec.AutoColor || r.Colour == back) r.Colour = ContrastTextColor(back);
  // Makes the next Draw measure and sort again, with the new item included.
  Measured = false;
}

void TDrawAxisLegendList::AddAxisLegend(int32_t X, int32_t Y, int32_t AxisKind, const std::string& Text,
                                        int32_t Anchor, int32_t Width, bool InPlot, bool Vertical) {
  auto item = std::make_unique<TAxisLegend>();
  TGraphLegendDrawRec& r = item->Rec;
  r.AxisKind = AxisKind;
  r.FontGroup = FontGroupOfLegendKind(AxisKind);
  r.X = X;
  r.Y = Y;
  r.Width = Width;
  r.Anchor = Anchor;
  r.Order = AxisLegendOrder;
  r.InPlot = InPlot;
  r.Vertical = Vertical;
  r.Text = Text;
  finish(*item);
  Items_.push_back(std::move(item));
}

void TDrawAxisLegendList::AddText(int32_t X, int32_t Y, const std::string& Text, int32_t Level, int32_t Order,
                                  int32_t Anchor, bool InPlot) {
  auto item = std::make_unique<TAxisLegend>();
  TGraphLegendDrawRec& r = item->Rec;
  r.X = X;
  r.Y = Y;
  r.Text = Text;
  r.Level = Level;
  r.Order = Order;
  r.Anchor = Anchor;
  r.InPlot = InPlot;
  finish(*item);
  Items_.push_back(std::move(item));
}

void TDrawAxisLegendList::measureAndSort(GraphCanvas& Canvas) {
  const TCanvasFont saved = Canvas.Font;
  for (auto& item : Items_) {
    TGraphLegendDrawRec& r = item->Rec;
    // A width other than zero marks an item measured earlier, so later additions cost just their
    // own measuring.
    if (r.TextWidth != 0) continue;
    Graph_->GetFontName(Canvas.Font.Name);
    Canvas.Font.Size = r.FontSize;
    Canvas.Font.Style = r.FontRec.Style;
    Canvas.Font.Orientation = 0;
    const TTextSize e = Canvas.TextExtent(r.Text);
    r.TextWidth = e.Width;
    r.TextHeight = e.Height;
    if (r.AxisKind == alk_TickLabel && r.FontGroup == 0 && r.Order == ai_X) {
      // An x label at the plot's ends must not run out of the control: move it inside.
      const TRect box = item->Box();
      const TRect& outer = Graph_->Areas().Outer;
      // The 2-pixel margin is taken off first, so the text itself may touch the edge: text ending
      // at 505 in a control ending at 500 moves left by 5.
      if (box.Right - 2 > outer.Right) r.X -= box.Right - 2 - outer.Right;
      else if (box.Left + 2 < outer.Left) r.X += outer.Left - box.Left - 2;
    }
  }
  Canvas.Font = saved;
  if (Items_.size() > 3)
    std::stable_sort(Items_.begin(), Items_.end(), [](const auto& A, const auto& B) {
      // Draw compares a label with the ones before and after it in the list, so labels of one axis
      // must stand together and run by position. The sort uses Box and therefore has to follow the
      // measuring.
      const TGraphLegendDrawRec &a = A->Rec, &b = B->Rec;
      if (a.Order != b.Order) return a.Order < b.Order;
      if (a.Vertical != b.Vertical) return !a.Vertical;
      if (a.Anchor != b.Anchor) return a.Anchor < b.Anchor;
      const TRect ba = A->Box(), bb = B->Box();
      if (ba.Top != bb.Top) return ba.Top < bb.Top;
      return ba.Left < bb.Left;
    });
  Measured = true;
}

void TDrawAxisLegendList::drawOne(GraphCanvas& Canvas, const TGraphLegendDrawRec& R) const {
  if (R.Text.empty()) return;
  Graph_->GetFontName(Canvas.Font.Name);
  Canvas.Font.Size = R.FontSize;
  Canvas.Font.Style = R.FontRec.Style & ~fsStrikeOut;
  Canvas.Font.Color = R.Colour;
  Canvas.Font.Orientation = 0;
  if (R.AxisKind == alk_TickLabel) {
    // For tick labels the anchor is itself the text alignment, so X and Y are used without a
    // rectangle.
    Canvas.TextAlign = R.Anchor;
    Canvas.TextOut(R.X, R.Y, R.Text);
  } else if (R.Vertical) {
    // Angles are in tenths of a degree: right-hand legends turn clockwise and the others
    // anticlockwise, centred on the anchor point.
    Canvas.Font.Orientation = R.Anchor == 2 ? -900 : 900;
    Canvas.TextAlign = ta_Center;
    Canvas.TextOut(R.X, R.Y, R.Text);
    Canvas.Font.Orientation = 0;
  } else {
    const int32_t bottom = R.Y + R.FontHeight + 3;
    if (R.Anchor == 2)
      DrawTextAligned(Canvas, R.Text, TRect{R.X - R.Width, R.Y, R.X, bottom}, ta_Right);
    else
      DrawTextAligned(Canvas, R.Text, TRect{R.X, R.Y, R.X + R.Width, bottom}, R.Anchor == 6 ? ta_Center : ta_Left);
  }
  // Restores the default alignment, so the next text on this canvas does not inherit this one's
  // anchor.
  Canvas.TextAlign = ta_Left | ta_Top;
}

void TDrawAxisLegendList::Draw(GraphCanvas& Canvas) {
  if (Items_.empty()) return;
  if (!Measured) measureAndSort(Canvas);
  Canvas.BkMode = bk_Transparent;
  const auto isTick = [](const TGraphLegendDrawRec& r, int32_t level) { return r.FontGroup == 0 && r.Level == level; };
  // Pass 1: main labels, each clear of the last one drawn; legends always.
  {
    std::optional<TRect> last;
    for (const auto& item : Items_) {
      const TGraphLegendDrawRec& r = item->Rec;
      if (r.FontGroup != 0) {
        drawOne(Canvas, r);
      } else if (r.Level == 0) {
        const TRect box = item->Box();
        // A skipped label does not become the last one, so the next is compared with the label
        // really drawn before it.
        if (last && labelsCollide(box, *last)) continue;
        drawOne(Canvas, r);
        last = box;
      }
    }
  }
  // Passes 2 and 3: finer labels keep clear of the coarser labels around them.
  const size_t n = Items_.size();
  for (int32_t level = 1; level <= 2; ++level) {
    // Coarser labels count by level alone, so one that was itself skipped still keeps its place
    // free.
    const auto isObstacle = [&](size_t i) {
      const TGraphLegendDrawRec& r = Items_[i]->Rec;
      return r.FontGroup == 0 && r.Level >= 0 && r.Level < level;
    };
    std::optional<TRect> last, prev;
    constexpr size_t none = static_cast<size_t>(-1);
    size_t next = none;
    for (size_t i = 0; i < n; ++i) {
      if (isObstacle(i)) {
        prev = Items_[i]->Box();
        continue;
      }
      const TGraphLegendDrawRec& r = Items_[i]->Rec;
      if (!isTick(r, level)) continue;
      // The next coarser label is searched again only after the loop has passed the one found;
      // until then it still lies ahead.
      if (next == none || next < i) {
        next = none;
        for (size_t j = i + 1; j < n; ++j)
          if (isObstacle(j)) {
            next = j;
            break;
          }
      }
      const TRect box = Items_[i]->Box();
      if (prev && labelsCollide(box, *prev)) continue;
      if (next != none && labelsCollide(box, Items_[next]->Box())) continue;
      // Besides the coarser labels on both sides, the last label drawn at the same level must be
      // clear as well.
      if (last && labelsCollide(box, *last)) continue;
      drawOne(Canvas, r);
      last = box;
    }
  }
}

bool TDrawAxisLegendList::FindLegendAt(const TPoint& P, int32_t& AxisKind) const {
  for (const auto& item : Items_) {
    const TGraphLegendDrawRec& r = item->Rec;
    if (r.Text.empty() || r.AxisKind == alk_TickLabel) continue;
    TRect b{};
    if (r.Vertical) {
      // A turned legend runs along y: with Y = 200 and Width = 100 it covers 150 .. 250, and the
      // font height is its extent in x, to the left of X for anchor 2.
      b.Top = r.Y - r.Width / 2;
      b.Bottom = r.Y + r.Width / 2;
      b.Left = r.Anchor == 2 ? r.X - r.FontHeight : r.X;
      b.Right = r.Anchor == 2 ? r.X : r.X + r.FontHeight;
    } else {
      b.Top = r.Y;
      b.Bottom = r.Y + r.FontHeight;
      b.Left = r.Anchor == 2 ? r.X - r.Width : r.X;
      b.Right = r.Anchor == 2 ? r.X : r.X + r.Width;
    }
    // Right and bottom edges are excluded, so adjoining boxes do not both claim a point. AxisKind
    // is written on a hit only.
    if (P.X >= b.Left && P.X < b.Right && P.Y >= b.Top && P.Y < b.Bottom) {
      AxisKind = r.AxisKind;
      return true;
    }
  }
  return false;
}

}  // namespace kelo
