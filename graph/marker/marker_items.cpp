/*
 * Places, draws, hit-tests, drags and steps the markers of a graph. A marker's position is held as
 * values in First and Second, and SetPosition turns them into pixels through the owning graph's
 * axes, so drawing and hit testing work on whatever the last SetPosition left behind. A drag runs
 * BeginDrag, which records the grab offset, and then DragTo, which maps the corrected pointer back
 * to a value, snaps it and calls SetPosition. Arrow keys go through StepToGrid instead, which
 * moves by multiples of a step. The small numeric helpers at the top share one convention: a step
 * below 1e-100 means that there is no step.
 */
#include "graph/marker/marker_items.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/qgraph_marker.h"

namespace kelo {

namespace {

// Fills the handle of a line or legend marker while its DeleteFlag is set, to show that releasing
// the button there removes it.
constexpr TColor clRedBrush = 0x0000FF;
constexpr TColor clBlueMarker = 0xFF0000;

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// cast needs a finite value within int32_t range, which is why the polar code tests its offsets
// first.
int32_t roundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// Used for pointer positions during a drag, where the right and bottom edges still count as
// inside.
bool inRectInclusive(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

// Leaves out the right and bottom edges: with Right = 10, a point at X = 10 is outside here but
// inside for inRectInclusive.
bool inRectExclusive(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Accepts ranges stored in either direction, so Min 10 and Max 0 still contain 5. A NaN value is
// in no range.
bool inRange(double V, const TRange& R) { return V >= std::min(R.Min, R.Max) && V <= std::max(R.Min, R.Max); }

// std::clamp requires its lower bound not to exceed the upper one, so the ends are put in order
// first.
double clampToRange(double V, const TRange& R) { return std::clamp(V, std::min(R.Min, R.Max), std::max(R.Min, R.Max)); }

// Draws with the pen and brush the canvas has at that moment; callers set a solid brush and a
// clear pen beforehand.
void fillTriangle(GraphCanvas& Canvas, const TRect& Box, TTriangleDir Dir) {
  TPoint pts[3];
  TriangleInBox(Box, Dir, pts);
  Canvas.Polygon(pts);
}

// One per cent further on a linear range, back when that leaves it.
double linearCopyOffset(const TRange& Range, double X, bool InclusiveMax) {
  // Without a usable range the copy keeps the position of the original.
  if (!IsRangeValidForScale(Range, st_Linear)) return X;
  const double s = (Range.Max - Range.Min) * 0.01;
  // On 0..100 the shift is 1, so 50 becomes 51. From 99 the result is 100 when the maximum may be
  // used, otherwise the copy goes back to 98.
  if (InclusiveMax ? X + s <= Range.Max : X + s < Range.Max) return X + s;
  if (Range.Min < X - s) return X - s;
  return X;
}

}  // namespace

// ====================================================================== helpers

void TriangleInBox(const TRect& Box, TTriangleDir Dir, TPoint (&Points)[3]) {
  // Integer halves: Left 0 and Right 5 put the tip at 2. The tip lies midway along the side that
  // Dir names, and the other two vertices are the corners of the opposite side.
  const int32_t mx = (Box.Left + Box.Right) / 2, my = (Box.Top + Box.Bottom) / 2;
  switch (Dir) {
    case TTriangleDir::Left:
      Points[0] = {Box.Left, my}, Points[1] = {Box.Right, Box.Top}, Points[2] = {Box.Right, Box.Bottom};
      break;
    case TTriangleDir::Right:
      Points[0] = {Box.Left, Box.Top}, Points[1] = {Box.Right, my}, Points[2] = {Box.Left, Box.Bottom};
      break;
    case TTriangleDir::Up:
      Points[0] = {mx, Box.Top}, Points[1] = {Box.Right, Box.Bottom}, Points[2] = {Box.Left, Box.Bottom};
      break;
    case TTriangleDir::Down:
      Points[0] = {Box.Left, Box.Top}, Points[1] = {Box.Right, Box.Top}, Points[2] = {mx, Box.Bottom};
      break;
  }
}

// An interval that takes up a quarter of the extent or more gets a ten times finer step. With
// Width 10 and Extent 400, an interval of 50 pixels (0.125) steps by 1 coarse and 0.1 fine, while
// one of 100 pixels (0.25) steps by 0.1 and 0.01.
double GridSubStep(int32_t Extent, int32_t Pixels, bool Coarse, double Width) {
  // Zero is read by SnapToStep and StepBeyondMultiple as "leave the value alone".
  if (Extent <= 0) return 0.0;
  if (static_cast<double>(Pixels) / Extent >= 0.25) return std::fabs(Width) * (Coarse ? 0.01 : 0.001);
  return std::fabs(Width) * (Coarse ? 0.1 : 0.01);
}

double SnapToStep(double Step, double V) {
  // The negated comparison also catches a NaN step, which a plain "less than" would let through to
  // the division.
  if (!(std::fabs(Step) >= 1e-100)) return V;
  return std::round(V / Step) * Step;  // halves away from zero
}

// A value already on a multiple moves by one full step: with Step 0.5 and V 2.0, direction 0 gives
// 1.5 and direction 1 gives 2.5. Range limits are not checked here; the StepToGrid methods do that
// with the result.
double StepBeyondMultiple(int32_t Direction, double Step, double V) {
  if (!(std::fabs(Step) >= 1e-100)) return V;
  if (Direction == 0 || Direction == 3) return Step * FloorEps(V / Step) - Step;
  return Step * CeilEps(V / Step) + Step;
}

double OffsetForCopy(const TRange& Range, int32_t ScaleType, double X) {
  if (!IsRangeValidForScale(Range, st_Linear)) return X;
  const bool linearFamily = ScaleType == 0 || ScaleType == 2 || ScaleType == 10 || ScaleType == 11 || ScaleType == 12;
  // The ratio needs both ends on the same side of zero. A range that touches or crosses zero has a
  // product of zero or less and falls through to the linear shift.
  if (!linearFamily && Range.Min * Range.Max > 1e-100) {
    // For 1..100 the factor is about 1.047, so a marker at 10 is copied to about 10.47, and one at
    // 100 goes back to about 95.5.
    const double f = std::pow(Range.Max / Range.Min, 0.01);
    if (X * f <= Range.Max) return X * f;
    if (X / f > Range.Min) return X / f;
    return X;
  }
  // The maximum itself is allowed here, unlike in the Clone methods of the line and the legend
  // marker.
  return linearCopyOffset(Range, X, true);
}

// An unknown code still yields a usable marker, and that marker carries mtc_Line as its TypeCode,
// not the code passed in.
std::unique_ptr<TGraphMarkerLine> CreateMarkerOfType(int32_t TypeCode, TQGraph_Marker* Owner) {
  switch (TypeCode) {
    case mtc_Cross: return std::make_unique<TGraphMarkerCross>(Owner);
    case mtc_LevelLegend: return std::make_unique<TGraphMarkerLevelLegend>(Owner);
    default: return std::make_unique<TGraphMarkerLine>(Owner);
  }
}

// ====================================================================== line

TGraphMarkerLine::TGraphMarkerLine(TQGraph_Marker* Owner) : TGraphMarkerLine(Owner, mtc_Line) {}

// Lets the derived classes set their own type code. The owner is kept as a plain pointer and may
// be null; the methods that need it test it first, directly or through IsLegendShown.
TGraphMarkerLine::TGraphMarkerLine(TQGraph_Marker* Owner, int32_t Code)
    : TGraphItemBase(gik_Marker, Owner), TypeCode(Code), Graph_(Owner) {}

// Writes the two position values only. Pixels, selection and type code are not part of the block,
// and the order must match LoadFromStream.
void TGraphMarkerLine::SaveToStream(TQStreamer& Streamer) const {
  Streamer.WriteBlockBegin(1);
  Streamer.WriteDouble(First);
  Streamer.WriteDouble(Second);
  Streamer.WriteBlockEnd();
}

void TGraphMarkerLine::LoadFromStream(TQStreamer& Streamer) {
  double first = First, second = Second;
  Streamer.ReadBlockBegin(1);
  Streamer.ReadDouble(first);
  Streamer.ReadDouble(second);
  Streamer.ReadBlockEnd();
  // The members change only after the whole block has been read, so an exception on the way leaves
  // the old position intact. The pixels are not recalculated here; UpdatePixels has to follow once
  // the axes are known.
  First = first;
  Second = second;
}

// Only the shifted position goes into the copy; selection and drag state start fresh. The shift
// keeps the copy from lying exactly on the original.
std::unique_ptr<TGraphItemBase> TGraphMarkerLine::Clone() const {
  auto copy = std::make_unique<TGraphMarkerLine>(Graph_);
  const double x = Graph_ ? linearCopyOffset(Graph_->GetXRange(), First, false) : First;
  copy->SetPosition(TMarkerPosRec{x, 0.0});
  return copy;
}

void TGraphMarkerLine::SetPosition(const TMarkerPosRec& Pos) {
  First = Pos.First;
  Second = Pos.Second;
  // Without an owner the values are stored and the pixels stay as they were.
  if (Graph_ == nullptr) return;
  const TRect& p = Graph_->Areas().Plot;
  if (Graph_->IsPolar()) {
    const TPolarCircleRec c = Graph_->GetPolarCircle();
    // Zero degrees points straight up and positive angles turn to the left. With First = 90 and a
    // radius of 100, the line ends 100 pixels left of the centre at the centre's height.
    const double a = First * std::numbers::pi / 180.0 + std::numbers::pi / 2.0;
    const double dx = std::cos(a) * c.Radius, dy = std::sin(a) * c.Radius;
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
      X1 = Y1 = X2 = Y2 = 0;
      return;
    }
    X1 = c.CenterX;
    Y1 = c.CenterY;
    X2 = c.CenterX + roundEven(dx);
    // The offset is subtracted because pixel rows grow downwards. The inner max keeps the clamp
    // bounds in order when the plot area has no height.
    Y2 = std::clamp(c.CenterY - roundEven(dy), p.Top, std::max(p.Top, p.Bottom));
    return;
  }
  if (Graph_->IsBalloon()) return;
  int32_t x = 0;
  // A value the axis cannot map collapses the line to the origin instead of leaving stale pixels
  // behind.
  if (!Graph_->XToPixel(First, x)) {
    X1 = Y1 = X2 = Y2 = 0;
    return;
  }
  x = std::clamp(x, p.Left, std::max(p.Left, p.Right));
  // End 1 is at the bottom of the plot and end 2 at the top. Draw hangs the handle on end 2, and
  // GetAnchorPixel reports end 1.
  X1 = X2 = x;
  Y1 = p.Bottom;
  Y2 = p.Top;
}

// A line uses a single value, so Second is reported as 0 and UpdatePixels resets it to 0 as well.
void TGraphMarkerLine::GetPosition(TMarkerPosRec& Pos) const { Pos = TMarkerPosRec{First, 0.0}; }

// Must run after the axes or the layout change, because the pixels are only a cached result of the
// values.
void TGraphMarkerLine::UpdatePixels() {
  TMarkerPosRec pos;
  GetPosition(pos);
  SetPosition(pos);
}

bool TGraphMarkerLine::HitTest(const TPoint& Point) const {
  if (Graph_ == nullptr) return false;
  const TRect& p = Graph_->Areas().Plot;
  if (X1 == X2)
    return std::abs(Point.X - X1) <= 2 && Point.Y >= p.Top - 2 && Point.Y <= p.Bottom + 2;
  // A radial line lies flat at 90 or -90 degrees; it is handled here so that the slope below never
  // divides by zero height or width.
  if (Y1 == Y2)
    return std::abs(Point.Y - Y1) <= 2 && Point.X >= p.Left - 2 && Point.X <= p.Right + 2;
  const double s = double(Y2 - Y1) / double(X2 - X1);
  const double c = Y1 - s * X1;
  TPoint f = Point;
  // The distance is measured across the line: sideways for steep lines, up and down for flat ones.
  // For a line from (0,0) to (10,20) the slope is 2, so the point (6,10) is compared with X = 5
  // and hits.
  if (std::fabs(s) >= 1.0)
    f.X = roundEven((Point.Y - c) / s);
  else
    f.Y = roundEven(s * Point.X + c);
  return inRectExclusive(f, p) && std::abs(Point.X - f.X) <= 2 && std::abs(Point.Y - f.Y) <= 2;
}

void TGraphMarkerLine::GetText(std::string& Text) const {
  Text = Graph_ ? Graph_->FormatXReadout(First) : std::string();
}

// A plain line runs from the plot's bottom edge to its top, so the rectangle has to reach past
// both for the line to be selected.
bool TGraphMarkerLine::IsInRect(const TRect& Rect) const {
  return inRectExclusive(TPoint{X1, Y1}, Rect) && inRectExclusive(TPoint{X2, Y2}, Rect);
}

// Two thirds of the marker size, made odd: a size of 6 gives 4 and then 5. Without an owner the
// size 2 gives 1.
int32_t TGraphMarkerLine::HandleHalf() const {
  const int32_t d = Graph_ ? Graph_->GetMarkerSize().X : 2;
  int32_t g = roundEven(2.0 * d / 3.0);
  if (g % 2 == 0) ++g;
  return g;
}

TColor TGraphMarkerLine::MarkerColour() const { return Graph_ ? Graph_->GetLayoutColour(1) : clBlack; }

void TGraphMarkerLine::Draw(GraphCanvas& Canvas, int32_t PenMode) const {
  (void)PenMode;
  if (Graph_ == nullptr) return;
  const TColor colour = MarkerColour();
  const int32_t g = HandleHalf(), h = g;
  if (IsActive()) {
    const TCanvasBrush saved = Canvas.Brush;
    Canvas.Brush = TCanvasBrush{DeleteFlag ? clRedBrush : colour, bsSolid};
    // Handles are filled without an outline. The brush is put back afterwards, while the pen is
    // simply replaced before the line is drawn.
    Canvas.Pen.Style = psClear;
    if (Graph_->IsCartesian()) {
      // The tip touches the top end of the line and the body stands above the plot.
      const TPoint pts[3] = {{X1, Y2}, {X1 + g, Y2 - 2 * h}, {X1 - g, Y2 - 2 * h}};
      Canvas.Polygon(pts);
    } else if (Graph_->IsPolar()) {
      Canvas.Ellipse(TRect{X2 - g, Y2 - h, X2 + g + 2, Y2 + h + 1});
    }
    Canvas.Brush = saved;
  }
  Canvas.Pen = TCanvasPen{colour, 1, psSolid};
  Canvas.LineInclusive(X1, Y1, X2, Y2, colour);
}

// The offset is in degrees on polar graphs and in pixels elsewhere; DragTo subtracts it in the
// same unit, so the line does not jump to the pointer when grabbed slightly off.
void TGraphMarkerLine::BeginDrag(const TPoint& Point) {
  if (Graph_ && Graph_->IsPolar())
    GrabX = Graph_->PolarAngleOf(Point) - First;
  else
    GrabX = double(Point.X) - X2;
}

bool TGraphMarkerLine::DragTo(const TPoint& Point, bool Coarse, bool NoSnap) {
  if (Graph_ == nullptr) return false;
  const TRect& p = Graph_->Areas().Plot;
  if (Graph_->IsPolar()) {
    DeleteFlag = !Graph_->InPolarCircle(Point);
    double v = Graph_->PolarAngleOf(Point) - GrabX;
    // Coarse snaps to whole degrees and fine to tenths: 12.34 becomes 12 or 12.3.
    if (!NoSnap) v = Coarse ? std::round(v) : std::round(v * 10.0) / 10.0;
    // Runs before the half-circle limits, which expect a signed angle: 190 becomes -170.
    v = std::remainder(v, 360.0);  // into -180..180
    switch (Graph_->GetAngleSpanMode()) {
      case 1: v = std::clamp(v, -90.0, 90.0); break;        // upper half: around straight up
      // Angles in the hidden upper half go to the nearer horizontal: 30 becomes 90 and -30 becomes
      // -90.
      case 2: if (std::fabs(v) < 90.0) v = v < 0 ? -90.0 : 90.0; break;  // lower half
      default: break;
    }
    SetPosition(TMarkerPosRec{v, 0.0});
    return false;
  }
  // Set before the early return, so the flag follows the pointer even where the line itself stays
  // put, and clears again when the pointer comes back. Three pixels of slack avoid deleting by
  // accident at the edge.
  DeleteFlag = Point.X < p.Left - 3 || Point.X > p.Right + 3;
  if (!inRectInclusive(Point, p)) return false;
  const int32_t x = Point.X - roundEven(GrabX);
  double v = First;
  // If the pixel has no value, the marker keeps its old position.
  if (!Graph_->PixelToX(x, v)) return false;
  if (!NoSnap) Graph_->SnapToGridStep(0, x, Coarse, v);
  SetPosition(TMarkerPosRec{v, 0.0});
  return true;
}

bool TGraphMarkerLine::StepToGrid(int32_t Direction, bool Coarse) {
  if (Graph_ == nullptr || !Graph_->IsCartesian()) {
    UpdatePixels();
    return false;
  }
  const TRange r = Graph_->GetXRange();
  double v = clampToRange(First, r);
  double h = 0.0;
  // A missing step, or one that would leave the range, keeps the clamped value, and the call still
  // reports success for a value in range.
  if (Graph_->GridStepAt(Direction, X1, Coarse, h) && std::fabs(h) >= 1e-100) {
    const double n = StepBeyondMultiple(Direction, h, v);
    if (inRange(n, r)) v = n;
  }
  const bool result = inRange(v, r);
  SetPosition(TMarkerPosRec{v, 0.0});
  return result;
}

// ====================================================================== cross

TGraphMarkerCross::TGraphMarkerCross(TQGraph_Marker* Owner) : TGraphMarkerLine(Owner, mtc_Cross) {}

// Adds an empty block after the line's own. LoadFromStream has to read both, or the next item in
// the stream would be read from the wrong place.
void TGraphMarkerCross::SaveToStream(TQStreamer& Streamer) const {
  TGraphMarkerLine::SaveToStream(Streamer);
  Streamer.WriteBlockBegin(1);
  Streamer.WriteBlockEnd();
}

void TGraphMarkerCross::LoadFromStream(TQStreamer& Streamer) {
  TGraphMarkerLine::LoadFromStream(Streamer);
  Streamer.ReadBlockBegin(1);
  Streamer.ReadBlockEnd();
}

std::unique_ptr<TGraphItemBase> TGraphMarkerCross::Clone() const {
  auto copy = std::make_unique<TGraphMarkerCross>(Graph_);
  // Only x is shifted, by a factor on logarithmic scales; y stays the same.
  const double x = Graph_ ? OffsetForCopy(Graph_->GetXRange(), Graph_->GetXScaleType(), First) : First;
  copy->SetPosition(TMarkerPosRec{x, Second});
  return copy;
}

void TGraphMarkerCross::SetPosition(const TMarkerPosRec& Pos) {
  First = Pos.First;
  Second = Pos.Second;
  CX = CY = 0;
  if (Graph_ == nullptr) return;
  const TRect& p = Graph_->Areas().Plot;
  TAxisRangeRec y;
  Graph_->GetYRangeRec(y);
  int32_t cx = 0, cy = 0;
  // Both coordinates must map; if either fails, the whole cross collapses to the origin.
  if (!Graph_->XToPixel(First, cx) || !Graph_->YToPixel(Second, cy)) {
    X1 = Y1 = X2 = Y2 = HX1 = HY1 = HX2 = HY2 = CX = CY = 0;
    return;
  }
  CX = std::clamp(cx, p.Left, std::max(p.Left, p.Right));
  CY = std::clamp(cy, y.PlotRect.Top, std::max(y.PlotRect.Top, y.PlotRect.Bottom));
  // A twenty-fifth of the smaller side: a plot of 500 by 300 gives min(20, 12) = 12. Only the
  // centre is clamped, so arms may reach beyond the plot edge.
  Arm_ = std::min((p.Right - p.Left) / 25, (y.PlotRect.Bottom - y.PlotRect.Top) / 25);
  X1 = X2 = CX;
  Y1 = CY + Arm_;
  Y2 = CY - Arm_;
  HX1 = CX - Arm_;
  HX2 = CX + Arm_;
  HY1 = HY2 = CY;
}

// Within one pixel of either arm, ends excluded: an arm length of 12 accepts distances up to 11
// along the arm.
bool TGraphMarkerCross::HitTest(const TPoint& Point) const {
  const int32_t l = Arm_;
  return (std::abs(Point.X - CX) <= 1 && Point.Y > CY - l && Point.Y < CY + l) ||
         (std::abs(Point.Y - CY) <= 1 && Point.X > CX - l && Point.X < CX + l);
}

void TGraphMarkerCross::Draw(GraphCanvas& Canvas, int32_t PenMode) const {
  if (Graph_ == nullptr) return;
  const TRect& p = Graph_->Areas().Plot;
  TColor colour = clBlueMarker;
  // Samples the picture beside the centre to choose a contrasting colour for the final drawing.
  // During interactive redraws, outside the plot or without a readable pixel, the cross stays
  // blue.
  if (PenMode == pmCopy && inRectInclusive(TPoint{CX - 2, CY + 2}, p)) {
    const TColor under = Canvas.Pixel(CX - 2, CY + 2);
    if (under != clInvalidPixel) colour = ContrastTextColor(under);
  }
  const int32_t g = HandleHalf(), l = Arm_;
  int32_t e = 0;
  if (IsActive()) {
    const TCanvasBrush saved = Canvas.Brush;
    Canvas.Brush = TCanvasBrush{colour, bsSolid};
    Canvas.Pen.Style = psClear;
    // The four handles sit on the arm ends and point to the centre.
    fillTriangle(Canvas, TRect{CX - g, CY - l - g, CX + g, CY - l + g + 1}, TTriangleDir::Down);
    fillTriangle(Canvas, TRect{CX - g, CY + l - g, CX + g, CY + l + g + 1}, TTriangleDir::Up);
    fillTriangle(Canvas, TRect{CX - l - g, CY - g, CX - l + g, CY + g}, TTriangleDir::Right);
    fillTriangle(Canvas, TRect{CX + l - g, CY - g, CX + l + g, CY + g}, TTriangleDir::Left);
    Canvas.Brush = saved;
    // Shortens the arms so that the lines do not run through the handles.
    e = g + 2;
  }
  Canvas.Pen = TCanvasPen{colour, 1, psSolid};
  // With short arms the handles leave no room: an arm of 6 and e = 7 would reverse the ends, so no
  // lines are drawn.
  if (CY - l + e <= CY + l - e) {
    Canvas.LineInclusive(CX, CY - l + e, CX, CY + l - e, colour);
    Canvas.LineInclusive(CX - l + e, CY, CX + l - e, CY, colour);
  }
}

void TGraphMarkerCross::BeginDrag(const TPoint& Point) {
  GrabX = double(Point.X) - CX;
  GrabY = double(Point.Y) - CY;
}

bool TGraphMarkerCross::DragTo(const TPoint& Point, bool Coarse, bool NoSnap) {
  if (Graph_ == nullptr) return false;
  const TPoint at{Point.X - roundEven(GrabX), Point.Y - roundEven(GrabY)};
  // Tests the corrected centre, not the pointer. Outside the plot the cross stays where it is, and
  // DeleteFlag is not touched, so dragging does not delete a cross.
  if (!inRectInclusive(at, Graph_->Areas().Plot)) return false;
  double x = First, y = Second;
  const bool mapped = Graph_->PixelToX(at.X, x) && Graph_->PixelToY(at.Y, y);
  if (mapped && !NoSnap) {
    Graph_->SnapToGridStep(0, at.X, Coarse, x);
    Graph_->SnapToGridStep(1, at.Y, Coarse, y);
  }
  SetPosition(TMarkerPosRec{x, y});
  return mapped;
}

// Directions 0 and 1 step x, 2 and 3 step y. With no step, or a target outside the range, the
// cross is left unchanged.
bool TGraphMarkerCross::StepToGrid(int32_t Direction, bool Coarse) {
  if (Graph_ == nullptr || Direction < 0 || Direction > 3) return false;
  const bool horizontal = Direction <= 1;
  const TRange r = horizontal ? Graph_->GetXRange() : Graph_->GetYRange();
  double v = clampToRange(horizontal ? First : Second, r);
  double h = 0.0;
  if (!Graph_->GridStepAt(Direction, horizontal ? CX : CY, Coarse, h) || !(std::fabs(h) >= 1e-100)) return false;
  v = StepBeyondMultiple(Direction, h, v);
  if (!inRange(v, r)) return false;
  SetPosition(horizontal ? TMarkerPosRec{v, Second} : TMarkerPosRec{First, v});
  return true;
}

// ====================================================================== level legend

TGraphMarkerLevelLegend::TGraphMarkerLevelLegend(TQGraph_Marker* Owner) : TGraphMarkerLine(Owner, mtc_LevelLegend) {}

void TGraphMarkerLevelLegend::SaveToStream(TQStreamer& Streamer) const {
  TGraphMarkerLine::SaveToStream(Streamer);
  Streamer.WriteBlockBegin(1);
  Streamer.WriteBlockEnd();
}

void TGraphMarkerLevelLegend::LoadFromStream(TQStreamer& Streamer) {
  TGraphMarkerLine::LoadFromStream(Streamer);
  Streamer.ReadBlockBegin(1);
  Streamer.ReadBlockEnd();
}

std::unique_ptr<TGraphItemBase> TGraphMarkerLevelLegend::Clone() const {
  auto copy = std::make_unique<TGraphMarkerLevelLegend>(Graph_);
  const double v = Graph_ ? linearCopyOffset(Graph_->GetLevelRange(), First, false) : First;
  copy->SetPosition(TMarkerPosRec{v, 0.0});
  return copy;
}

bool TGraphMarkerLevelLegend::IsLegendShown() const { return Graph_ && Graph_->HasLegendListbox(false); }

TRect TGraphMarkerLevelLegend::GetLegendRect() const { return Graph_ ? Graph_->Areas().LevelLegend : TRect{}; }

// The line spans the legend's width at the height of the level; the clamp keeps it on the legend
// when the level lies outside the shown range.
void TGraphMarkerLevelLegend::SetPosition(const TMarkerPosRec& Pos) {
  First = Pos.First;
  Second = Pos.Second;
  if (Graph_ == nullptr) return;
  const TRect l = GetLegendRect();
  int32_t y = 0;
  if (!Graph_->LevelToPixel(First, y)) {
    X1 = Y1 = X2 = Y2 = 0;
    return;
  }
  y = std::clamp(y, l.Top, std::max(l.Top, l.Bottom));
  X1 = l.Left;
  X2 = l.Right;
  Y1 = Y2 = y;
}

bool TGraphMarkerLevelLegend::HitTest(const TPoint& Point) const {
  const TRect l = GetLegendRect();
  return IsLegendShown() && std::abs(Point.Y - Y1) <= 2 && Point.X >= l.Left - 2 && Point.X <= l.Right + 2;
}

void TGraphMarkerLevelLegend::Draw(GraphCanvas& Canvas, int32_t PenMode) const {
  if (!IsLegendShown()) return;
  const int32_t g = HandleHalf(), h = g;
  if (IsActive()) {
    const TCanvasBrush saved = Canvas.Brush;
    Canvas.Brush = TCanvasBrush{DeleteFlag ? clRedBrush : MarkerColour(), bsSolid};
    Canvas.Pen.Style = psClear;
    // The handle stands left of the legend with its tip on the line's left end.
    fillTriangle(Canvas, TRect{X1 - 2 * g, Y1 - h, X1, Y1 + h}, TTriangleDir::Right);
    Canvas.Brush = saved;
  }
  TColor colour = clBlack;
  // Reads the legend colour two pixels below the middle of the line, so that the line stands out
  // from the band it crosses.
  const TColor under = Canvas.Pixel((X1 + X2) / 2, Y2 + 2);
  if (under != clInvalidPixel) colour = PenMode == pmCopy ? ContrastTextColor(under) : ContrastGreyColor(under);
  Canvas.Pen = TCanvasPen{colour, 1, psSolid};
  Canvas.LineInclusive(X1, Y1, X2, Y2, colour);
}

// Only the height matters, since the line moves up and down alone.
void TGraphMarkerLevelLegend::BeginDrag(const TPoint& Point) { GrabY = double(Point.Y) - Y2; }

bool TGraphMarkerLevelLegend::DragTo(const TPoint& Point, bool Coarse, bool NoSnap) {
  if (!IsLegendShown()) return false;
  const TRect l = GetLegendRect();
  DeleteFlag = Point.Y < l.Top - 3 || Point.Y > l.Bottom + 3;
  const int32_t y = Point.Y - roundEven(GrabY);
  if (!inRectInclusive(TPoint{Point.X, y}, l)) return false;
  double v = First;
  if (!Graph_->PixelToLevel(y, v)) return false;
  TPoint ticks, full;
  TRange values;
  // LegendHit returns pixel spans packed into points, with X and Y as the two ends, so their
  // differences are the lengths of the tick interval and of the whole legend.
  if (!NoSnap && Graph_->LegendHit(y, y + 1, ticks, full, values))
    v = SnapToStep(GridSubStep(std::abs(full.Y - full.X), std::abs(ticks.Y - ticks.X), Coarse, values.Max - values.Min),
                   v);
  SetPosition(TMarkerPosRec{v, 0.0});
  return true;
}

// Directions 0 and 3 lower the level, 1 and 2 raise it. The step comes from the legend interval
// under the line, and the marker stays put if that gives none or leads out of range.
bool TGraphMarkerLevelLegend::StepToGrid(int32_t Direction, bool Coarse) {
  if (Graph_ == nullptr) return false;
  const TRange r = Graph_->GetLevelRange();
  double v = clampToRange(First, r);
  TPoint ticks, full;
  TRange values;
  if (!Graph_->LegendHit(Y1, Y1 + 1, ticks, full, values)) return false;
  const double h =
      GridSubStep(std::abs(full.Y - full.X), std::abs(ticks.Y - ticks.X), Coarse, values.Max - values.Min);
  if (!(std::fabs(h) >= 1e-100)) return false;
  v = StepBeyondMultiple(Direction, h, v);
  if (!inRange(v, r)) return false;
  SetPosition(TMarkerPosRec{v, 0.0});
  return true;
}

}  // namespace kelo
