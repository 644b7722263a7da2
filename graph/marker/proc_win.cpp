/*
 * Keeps up to two bounds on the x axis of a graph, as values in Rec and as pixel points on the
 * plot's top edge, and derives weights, limits and a drawing from them. A mouse action goes
 * through MouseDown, CreateBoundAtButton for a button, BeginDrag, DragTo and EndDrag, which share
 * HitPart, Selection, Pending and the drag offset. The values lead and the points follow: after a
 * direct change of Rec the points are stale until UpdatePositions or a bound setter runs.
 */
#include "graph/marker/proc_win.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/units.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/marker/marker_items.h"
#include "graph/marker/qgraph_marker.h"

namespace kelo {

namespace {

constexpr TColor clRedPen = 0x0000FF;
constexpr TColor clYellowPen = 0x00FFFF;

// Left and top edges belong to the rectangle, right and bottom do not, so a rectangle of zero
// width or height contains no point.
bool inRectExclusive(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// A mapping failure inside a drag: the drag keeps what it reached.
struct MappingFailed {};

// Throws instead of returning a flag so that moveGrabbedTo can nest the two mappings in one
// expression. DragTo and StepToGrid catch it, so a call from elsewhere needs its own handler.
int32_t pixelOf(const TQGraph_Marker& G, double V) {
  int32_t x = 0;
  if (!G.XToPixel(V, x)) throw MappingFailed{};
  return x;
}

double valueAt(const TQGraph_Marker& G, int32_t X) {
  double v = 0.0;
  if (!G.PixelToX(X, v)) throw MappingFailed{};
  return v;
}

}  // namespace

// Kind tells which bounds exist: 0 the lower one alone, 1 the upper one alone, 2 both. It has no
// effect on weights until Active is set, because CreateBoundAtButton picks a new kind for an
// inactive window.
TGraphProcWin::TGraphProcWin(TQGraph_Marker& Graph) : Graph_(&Graph) {
  Rec.Active = false;
  Rec.Kind = 1;
}

int32_t TGraphProcWin::handleSize() const { return Graph_->GetMarkerSize().X; }

// ====================================================================== streams

void TGraphProcWin::SaveToStream(TQStreamer& Streamer) const {
  // The inner abscissa is written before the outer one for the lower and for the upper bound.
  // LoadFromStream reads in exactly this sequence, so a field moved here must move there too.
  Streamer.WriteBlockBegin(ProcWinBlockVersion);
  Streamer.WriteDouble(Rec.LowerB);
  Streamer.WriteDouble(Rec.LowerA);
  Streamer.WriteDouble(Rec.UpperB);
  Streamer.WriteDouble(Rec.UpperA);
  Streamer.WriteInteger(Rec.LowerSoft ? 1 : 0);
  Streamer.WriteInteger(Rec.UpperSoft ? 1 : 0);
  Streamer.WriteInteger(Rec.Kind);
  Streamer.WriteBoolean(Rec.Active);
  Streamer.WriteReserved(1);
  Streamer.WriteBoolean(LowerValid);
  Streamer.WriteBoolean(UpperValid);
  Streamer.WriteBoolean(OnlySelected);
  Streamer.WriteBoolean(Rec.OnlyPhase);
  Streamer.WriteBlockEnd();
}

// Reads into local copies and hands them over after the block end was read. An exception on the
// way therefore leaves the window as it was. The pixel points are not part of the stream and are
// not recomputed here.
void TGraphProcWin::LoadFromStream(TQStreamer& Streamer) {
  TProcWinRec r = Rec;
  bool lowerValid = LowerValid, upperValid = UpperValid, onlySelected = OnlySelected;
  Streamer.ReadBlockBegin(ProcWinBlockVersion);
  Streamer.ReadDouble(r.LowerB);
  Streamer.ReadDouble(r.LowerA);
  Streamer.ReadDouble(r.UpperB);
  Streamer.ReadDouble(r.UpperA);
  int32_t lowerHann = 0, upperHann = 0, kind = 0;
  Streamer.ReadInteger(lowerHann);
  Streamer.ReadInteger(upperHann);
  Streamer.ReadInteger(kind);
  // Only the low byte of these fields counts.
  r.LowerSoft = (lowerHann & 0xFF) != 0;
  r.UpperSoft = (upperHann & 0xFF) != 0;
  // The kind is cut to eight bits without a range check, so 258 becomes 2. A kind outside 0 to 2
  // is possible and ends in the default branch of GetUnitWeightRange.
  r.Kind = static_cast<uint8_t>(kind & 0xFF);
  Streamer.ReadBoolean(r.Active);
  Streamer.SkipReserved(1);
  Streamer.ReadBoolean(lowerValid);
  Streamer.ReadBoolean(upperValid);
  Streamer.ReadBoolean(onlySelected, 2);
  Streamer.ReadBoolean(r.OnlyPhase, 3);
  Streamer.ReadBlockEnd();
  // A phase-only window has soft edges on both sides. The setters enforce the same rule, so a
  // stream that says otherwise is adjusted here as well.
  if (r.OnlyPhase) r.LowerSoft = r.UpperSoft = true;
  Rec = r;
  LowerValid = lowerValid;
  UpperValid = upperValid;
  OnlySelected = onlySelected;
}

// ====================================================================== parameters

void TGraphProcWin::SetRecord(const TProcWinRec& R) {
  // Replaces the values but not the pixel points, so UpdatePositions has to follow before the
  // handles are hit or drawn at the new places.
  Rec = R;
  if (Rec.OnlyPhase) Rec.LowerSoft = Rec.UpperSoft = true;
}

// Switching phase-only off leaves both edges soft, since their earlier state is not kept.
void TGraphProcWin::SetOnlyPhase(bool Value) {
  Rec.OnlyPhase = Value;
  if (Value) Rec.LowerSoft = Rec.UpperSoft = true;
}

// The stored flag survives while the graph is a balloon; it is merely masked, and it counts again
// once IsBalloon returns false.
bool TGraphProcWin::GetOnlySelected() const { return OnlySelected && !Graph_->IsBalloon(); }

// Takes the outer abscissa first and stores both before mapping them. The points are limited to
// the plot while the values are not, so a bound outside the visible range keeps its true position
// and returns when the view is widened. If either value cannot be mapped, both points go to the
// left plot edge and LowerValid is cleared.
void TGraphProcWin::SetLowerBounds(double X10, double X11) {
  Rec.LowerA = X10;
  Rec.LowerB = X11;
  const TRect& p = Graph_->Areas().Plot;
  int32_t a = 0, b = 0;
  if (Graph_->XToPixel(X11, b) && Graph_->XToPixel(X10, a)) {
    // The inner max keeps the upper limit of clamp from falling below the lower one when the plot
    // has collapsed; clamp has undefined behaviour for reversed limits.
    PointX11 = TPoint{std::clamp(b, p.Left, std::max(p.Left, p.Right)), p.Top};
    PointX10 = TPoint{std::clamp(a, p.Left, std::max(p.Left, p.Right)), p.Top};
    LowerValid = true;
  } else {
    PointX11 = PointX10 = TPoint{p.Left, p.Top};
    LowerValid = false;
  }
}

// Mirror of SetLowerBounds, again with the outer abscissa first. Unmappable values park both
// points at the right plot edge, the side on which a new upper bound starts.
void TGraphProcWin::SetUpperBounds(double X20, double X21) {
  Rec.UpperA = X20;
  Rec.UpperB = X21;
  const TRect& p = Graph_->Areas().Plot;
  int32_t a = 0, b = 0;
  if (Graph_->XToPixel(X21, b) && Graph_->XToPixel(X20, a)) {
    PointX21 = TPoint{std::clamp(b, p.Left, std::max(p.Left, p.Right)), p.Top};
    PointX20 = TPoint{std::clamp(a, p.Left, std::max(p.Left, p.Right)), p.Top};
    UpperValid = true;
  } else {
    PointX21 = PointX20 = TPoint{p.Right, p.Top};
    UpperValid = false;
  }
}

void TGraphProcWin::UpdatePositions() {
  if (!IsActive()) return;
  SetLowerBounds(Rec.LowerA, Rec.LowerB);
  SetUpperBounds(Rec.UpperA, Rec.UpperB);
}

// Returns the abscissa where the weight has fallen to 0: the outer one for a soft edge, the inner
// one for a sharp edge. For an active window without a lower bound X still receives the stored
// value although the result is false, so callers must test the result and not X.
bool TGraphProcWin::GetLowerLimit(double& X) const {
  if (!IsActive()) return false;
  X = Rec.LowerSoft ? Rec.LowerA : Rec.LowerB;
  return HasLower();
}

bool TGraphProcWin::GetUpperLimit(double& X) const {
  if (!IsActive()) return false;
  X = Rec.UpperSoft ? Rec.UpperA : Rec.UpperB;
  return HasUpper();
}

// Hands the weight functions a snapshot of the bounds. ImageMode travels with it, so switching
// that flag affects the weights without touching the record.
TBoundWindow TGraphProcWin::boundWindow() const {
  TBoundWindow B;
  B.Lower = HasLower(), B.Upper = HasUpper();
  B.LowerSoft = Rec.LowerSoft, B.UpperSoft = Rec.UpperSoft;
  B.X10 = Rec.LowerA, B.X11 = Rec.LowerB, B.X21 = Rec.UpperB, B.X20 = Rec.UpperA;
  B.Kind = Rec.Kind;
  B.ImageMode = ImageMode;
  return B;
}

double TGraphProcWin::GetWeight(double X) const { return IsActive() ? BoundWindowWeight(boundWindow(), X) : 1.0; }

// An inactive window fills the output with 1, matching GetWeight. The max turns a negative N into
// an empty fill in this branch, where W + N would otherwise lie before W.
void TGraphProcWin::WeightsAt(const double* X, double* W, int64_t N) const {
  if (IsActive())
    BoundWindowWeights(boundWindow(), X, W, N);
  else
    std::fill(W, W + std::max<int64_t>(N, 0), 1.0);
}

// Gives a range in which the weight is surely 1, so that it need not be evaluated there. For kind
// 2 with inner bounds 2 and 5 the result runs from the next double above 2 to the next one below
// 5. Equal inner bounds give a Min above Max, a range without any abscissa.
bool TGraphProcWin::GetUnitWeightRange(TRange& R) const {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  if (!IsActive()) {
    R = TRange{-Inf, Inf};
    return true;
  }
  const double x11 = Rec.LowerB, x21 = Rec.UpperB;
  // Strictly between the inner bounds the weight is 1 whatever the edges are
  // (the last rule of GetWeight).
  switch (Rec.Kind) {
    case 0:
      // An infinite or NaN bound has no usable neighbour, so no range is promised and the caller
      // has to ask for the weights themselves.
      if (!std::isfinite(x11)) return false;
      R = TRange{std::nextafter(x11, Inf), Inf};
      return true;
    case 1:
      if (!std::isfinite(x21)) return false;
      R = TRange{-Inf, std::nextafter(x21, -Inf)};
      return true;
    case 2:
      if (!std::isfinite(x11) || !std::isfinite(x21)) return false;
      R = TRange{std::nextafter(x11, Inf), std::nextafter(x21, -Inf)};
      return true;
    default: return false;
  }
}

// Shows the bounds while at least one handle is selected. For kind 2 with a soft lower and a sharp
// upper edge the order is x10, x11, x21, which is also their order along an ascending axis.
std::string TGraphProcWin::GetHintText() const {
  if (!HasSelection()) return {};
  const TAxisUnitRec unit = Graph_->GetAxisUnit(0, 0);
  const TValueFormatRec format{unit.Decimals, unit.UnitType};
  auto value = [&](double V) { return FormatValueWithUnitRec(format, true, false, V); };
  std::string text = "W:  ";
  if (HasLower()) {
    if (Rec.LowerSoft) text += "x10= " + value(Rec.LowerA) + ", ";
    text += "x11= " + value(Rec.LowerB);
    if (Rec.Kind == 2) text += ",  ";
  } else {
    text.clear();
  }
  if (HasUpper()) {
    text += "x21= " + value(Rec.UpperB);
    if (Rec.UpperSoft) text += ", x20= " + value(Rec.UpperA);
  }
  return text;
}

// ====================================================================== geometry

TRect TGraphProcWin::GetLowerButtonRect(bool Inflate) const {
  // With the plot at Left 50 and Top 10 and a size of 6 the button covers x 42 to 48 and y 10 to
  // 22. Inflated, it covers x 36 to 54 and y -2 to 34 and so reaches 4 pixels into the plot, which
  // is why HitTest looks at the handles before the buttons.
  const TRect& p = Graph_->Areas().Plot;
  const int32_t d = handleSize();
  TRect r{p.Left - 2 - d, p.Top, p.Left - 2, p.Top + 2 * d};
  if (Inflate) r = TRect{r.Left - d, r.Top - 2 * d, r.Right + d, r.Bottom + 2 * d};
  return r;
}

TRect TGraphProcWin::GetUpperButtonRect(bool Inflate) const {
  const TRect& p = Graph_->Areas().Plot;
  const int32_t d = handleSize();
  TRect r{p.Right + 2, p.Top, p.Right + 2 + d, p.Top + 2 * d};
  if (Inflate) r = TRect{r.Left - d, r.Top - 2 * d, r.Right + d, r.Bottom + 2 * d};
  return r;
}

// Inner handles stand above the plot's top edge and outer ones below it. For a point at (100, 50)
// and a size of 7 the inner handle spans x 97 to 103 and y 35 to 48, the outer one y 52 to 65.
// Seven pixels wide means left + 6, because the right edge is included.
TRect TGraphProcWin::GetHandleRect(int32_t Handle, bool ForHit) const {
  const int32_t d = handleSize();
  const bool lower = Handle == pwh_X11 || Handle == pwh_X10;
  const bool hann = lower ? Rec.LowerSoft : Rec.UpperSoft;
  const TPoint inner = lower ? PointX11 : PointX21;
  const TPoint outer = lower ? PointX10 : PointX20;
  if (Handle == pwh_X11 || Handle == pwh_X21) {
    const int32_t left = inner.X + ((-d) / 2);
    TRect r{left, inner.Y - 2 * d - 1, left + d - 1, inner.Y - 2};
    // A sharp edge is drawn as two pieces at one abscissa that act as a single handle. The hit
    // area is stretched down over the lower piece, so pressing either one grabs the inner handle.
    if (ForHit && !hann) r.Bottom = inner.Y + 2 * d + 1;
    return r;
  }
  // Without a soft edge the outer abscissa has no meaning on screen, so the lower piece is put
  // under the inner point.
  const TPoint at = hann ? outer : inner;
  const int32_t left = at.X + ((-d) / 2);
  return TRect{left, at.Y + 2, left + d - 1, at.Y + 2 * d + 1};
}

// ====================================================================== interaction

bool TGraphProcWin::HitTest(const TPoint& Point) {
  // Clears the result of the previous search first, so a miss leaves no part grabbed. HitPart
  // stays set afterwards and tells the drag methods and GetCursor what was found.
  OutOfRange = false;
  HitPart = pwh_None;
  if (!Enabled) return false;
  if (IsActive()) {
    if (HasLower()) {
      if (inRectExclusive(Point, GetHandleRect(pwh_X11, true)))
        HitPart = pwh_X11;
      else if (Rec.LowerSoft && inRectExclusive(Point, GetHandleRect(pwh_X10, true)))
        HitPart = pwh_X10;
    }
    // The lower bound wins where handles of both bounds overlap, because the upper ones are tried
    // only after it missed.
    if (HitPart == pwh_None && HasUpper()) {
      if (inRectExclusive(Point, GetHandleRect(pwh_X21, true)))
        HitPart = pwh_X21;
      else if (Rec.UpperSoft && inRectExclusive(Point, GetHandleRect(pwh_X20, true)))
        HitPart = pwh_X20;
    }
  }
  // Buttons are searched even when no window is active, since pressing one is the way to create
  // the first bound.
  if (HitPart == pwh_None) {
    if (inRectExclusive(Point, GetLowerButtonRect(true)))
      HitPart = pwh_LowerButton;
    else if (inRectExclusive(Point, GetUpperButtonRect(true)))
      HitPart = pwh_UpperButton;
  }
  return HitPart != pwh_None;
}

int32_t TGraphProcWin::GetCursor() const {
  switch (HitPart) {
    case pwh_X11:
    case pwh_X10:
    case pwh_LowerButton: return crProcWinLower;
    case pwh_X21:
    case pwh_X20:
    case pwh_UpperButton: return crProcWinUpper;
    default: return 0;
  }
}

// Decides what a press does to the selection. Most changes are noted in Pending and applied by
// EndDrag, so a drag that starts with the press still moves the handles selected before it. The
// result tells whether a part was hit.
bool TGraphProcWin::MouseDown(const TPoint& Point, bool Ctrl) {
  if (!Enabled) return false;
  const bool hit = HitTest(Point);
  if (HitPart == pwh_LowerButton || HitPart == pwh_UpperButton) {
    // The masks 1 and 4 are the bits of the inner lower and inner upper handle.
    // CreateBoundAtButton turns the button into that same handle, so the new bound is already
    // selected when the drag starts.
    Selection = HitPart == pwh_LowerButton ? 1 : 4;
    Pending.fill(0);
    return true;
  }
  if (!IsActive()) return hit;
  // A plain press beside the handles marks the selected ones for release but keeps them selected
  // for now; with Ctrl held the selection is left alone.
  if (!hit) {
    if (!Ctrl)
      for (int32_t h = 0; h < 4; ++h)
        if (Selection & (1u << h)) Pending[h] = -1;
    return false;
  }
  const uint8_t bit = static_cast<uint8_t>(1u << HitPart);
  // Ctrl toggles the handle at release: a selected one is marked -1, an unselected one +1.
  // IsHandleSelected counts +1 as selected, so the gain is visible at once.
  if (Ctrl) {
    Pending[HitPart] = (Selection & bit) ? -1 : 1;
    return true;
  }
  // A press on a handle of the current selection keeps the whole group, so that several handles
  // can be dragged together.
  if (Selection & bit) {
    Pending.fill(0);
    return true;
  }
  // A plain press on an unselected handle makes it the only one, at once, because the others must
  // not move along. With Selection 4 and a press on handle 0, Pending becomes 1, 0, -1, 0 and
  // Selection goes from 4 over 5 to 1.
  for (int32_t h = 0; h < 4; ++h)
    if (Selection & (1u << h)) Pending[h] = -1;
  Pending[HitPart] = 1;
  Selection |= bit;
  for (int32_t h = 0; h < 4; ++h)
    if (Pending[h] == -1) Selection &= static_cast<uint8_t>(~(1u << h));
  return true;
}

// Turns a pressed button into a new bound if that side has none yet. HitPart changes to the inner
// handle, which lets the same mouse action go on as a drag, so BeginDrag must come after this
// call. The bound starts with both abscissae on the end of the x range. When nothing is created,
// HitPart stays on the button and the result is false.
bool TGraphProcWin::CreateBoundAtButton(bool Hann) {
  const TRange range = Graph_->GetXRange();
  const bool on = IsActive();
  bool created = false;
  if (HitPart == pwh_LowerButton && (!on || Rec.Kind == 1)) {
    HitPart = pwh_X11;
    // Uses the state taken on entry: a second bound gives kind 2, while a window that was off
    // starts over with this side alone, whatever kind it had before.
    Rec.Kind = on ? 2 : 0;
    Rec.Active = true;
    if (Hann) Rec.LowerSoft = true;
    if (Rec.OnlyPhase) Rec.LowerSoft = Rec.UpperSoft = true;
    SetLowerBounds(range.Min, range.Min);
    created = true;
  } else if (HitPart == pwh_UpperButton && (!on || Rec.Kind == 0)) {
    HitPart = pwh_X21;
    Rec.Kind = on ? 2 : 1;
    Rec.Active = true;
    if (Hann) Rec.UpperSoft = true;
    if (Rec.OnlyPhase) Rec.LowerSoft = Rec.UpperSoft = true;
    SetUpperBounds(range.Max, range.Max);
    created = true;
  }
  if (Rec.OnlyPhase) Rec.LowerSoft = Rec.UpperSoft = true;
  return created;
}

void TGraphProcWin::GetHitPoint(TPoint& Point) const {
  switch (HitPart) {
    case pwh_X11: Point = PointX11; break;
    case pwh_X10: Point = PointX10; break;
    case pwh_X21: Point = PointX21; break;
    case pwh_X20: Point = PointX20; break;
    default: Point = TPoint{}; break;
  }
}

bool TGraphProcWin::GetHitValue(double& X) const {
  switch (HitPart) {
    case pwh_X11: X = Rec.LowerB; return true;
    case pwh_X10: X = Rec.LowerA; return true;
    case pwh_X21: X = Rec.UpperB; return true;
    case pwh_X20: X = Rec.UpperA; return true;
    default: return false;
  }
}

// Remembers where inside the handle the pointer went down, so the handle does not jump. With the
// handle at x 120 and the pointer at 123 the offset is 3, and a pointer at 140 later puts the
// handle at 137.
void TGraphProcWin::BeginDrag(const TPoint& Pointer) {
  if (HitPart < pwh_X11 || HitPart > pwh_X20) {
    DragOffsetX = DragOffsetY = 0.0;
    return;
  }
  TPoint p;
  GetHitPoint(p);
  DragOffsetX = double(Pointer.X) - p.X;
  DragOffsetY = double(Pointer.Y) - p.Y;
}

double& TGraphProcWin::valueOf(int32_t Handle) {
  switch (Handle) {
    case pwh_X11: return Rec.LowerB;
    case pwh_X10: return Rec.LowerA;
    case pwh_X21: return Rec.UpperB;
    default: return Rec.UpperA;
  }
}

// Moves the grabbed handle and the selected others, then restores the order x10 <= x11 and x21 <=
// x20 and the gap between the bounds. It changes the values alone; the callers refresh the pixel
// points afterwards. A mapping failure can throw after part of the values has changed.
void TGraphProcWin::moveGrabbedTo(double X) {
  if (HitPart < pwh_X11 || HitPart > pwh_X20) return;
  // Taken before anything moves, because the shift of the other handles is measured from it.
  const double old = valueOf(HitPart);
  // On a log scale handles keep their ratio, which keeps their distance on screen: moving 10 to
  // 100 takes 20 to 200. A linear scale shifts by 90, taking 20 to 110. An old value of 0 has no
  // ratio and falls back to the shift.
  const bool logScale = IsLogScaleType(Graph_->GetXScaleType()) && old != 0.0;
  for (int32_t h = 0; h < 4; ++h) {
    if (h == HitPart || !(Selection & (1u << h))) continue;
    double& v = valueOf(h);
    v = logScale ? X * (v / old) : v + (X - old);
  }
  double& x11 = Rec.LowerB;
  double& x10 = Rec.LowerA;
  double& x21 = Rec.UpperB;
  double& x20 = Rec.UpperA;
  switch (HitPart) {
    // The grabbed handle has priority and pushes its partner: an inner lower bound dragged from 5
    // to 2 pulls an outer one at 3 down to 2.
    case pwh_X11: x11 = X, x10 = std::min(x10, x11); break;
    case pwh_X10: x10 = X, x11 = std::max(x11, x10); break;
    case pwh_X21: x21 = X, x20 = std::max(x20, x21); break;
    default: x20 = X, x21 = std::min(x21, x20); break;
  }
  // The pass band stays at least one handle wide.
  const int32_t d = handleSize();
  if (HitPart == pwh_X11 || HitPart == pwh_X10) {
    // The gap is measured in pixels, so its width in x depends on the zoom. With x11 at pixel 200
    // and a size of 7, x21 is raised to at least the value at pixel 207; the opposite bound gives
    // way, not the grabbed one.
    x21 = std::max(x21, valueAt(*Graph_, pixelOf(*Graph_, x11) + d));
    x20 = std::max(x20, x21);
  } else {
    x11 = std::min(x11, valueAt(*Graph_, pixelOf(*Graph_, x21) - d));
    x10 = std::min(x10, x11);
  }
}

// Places the grabbed handle under the pointer, less the drag offset, and snaps it unless NoSnap is
// set. Mapping errors are swallowed, so the drag carries on from whatever values were reached.
void TGraphProcWin::DragTo(const TPoint& Pointer, bool SnapMode, bool NoSnap) {
  if (!IsActive()) return;
  try {
    const TRect& p = Graph_->Areas().Plot;
    TPoint at{static_cast<int32_t>(std::nearbyint(Pointer.X - DragOffsetX)),
              static_cast<int32_t>(std::nearbyint(Pointer.Y - DragOffsetY))};
    // Checked before clamping, since afterwards the position lies inside the plot. The flag turns
    // the handles red in Draw while the value stays at the edge.
    OutOfRange = at.X < p.Left || at.X > p.Right;
    at.X = std::clamp(at.X, p.Left, std::max(p.Left, p.Right));
    at.Y = std::clamp(at.Y, p.Top, std::max(p.Top, p.Bottom));
    double x = 0.0;
    if (p.Right > p.Left) {
      x = valueAt(*Graph_, at.X);
      // The result can be ignored: when no grid lines enclose the position, x keeps the unsnapped
      // value.
      if (!NoSnap) Graph_->SnapToGridStep(0, at.X, SnapMode, x);
    } else {
      // A plot without width has no usable pixel mapping, so the value is taken from an end of the
      // x range.
      const TRange r = Graph_->GetXRange();
      x = HasLower() ? r.Min : r.Max;
    }
    moveGrabbedTo(x);
  } catch (...) {
  }
  // Runs after a failure too, because moveGrabbedTo may have changed Rec before it threw and the
  // points have to match it.
  SetLowerBounds(Rec.LowerA, Rec.LowerB);
  SetUpperBounds(Rec.UpperA, Rec.UpperB);
}

// Moves the grabbed handle to the next grid line on the chosen side; Large restricts the search to
// main lines. True means a line was found inside the x range, not that the move went through
// without a mapping failure. A handle outside the view steps from the plot edge, because its pixel
// point is clamped there.
bool TGraphProcWin::StepToGrid(bool Right, bool Large) {
  const TRect& p = Graph_->Areas().Plot;
  if (!IsActive() || p.Right <= p.Left || HitPart < pwh_X11 || HitPart > pwh_X20) return false;
  bool inRange = false;
  try {
    const TRange r = Graph_->GetXRange();
    // Sorted because the axis may run backwards, and clamp as well as the range test need the
    // smaller end first.
    const double lo = std::min(r.Min, r.Max), hi = std::max(r.Min, r.Max);
    TPoint at;
    GetHitPoint(at);
    double v = std::clamp(valueOf(HitPart), lo, hi);
    if (Graph_->NextGridLineX(at.X, Right, Large, v) && v >= lo && v <= hi) {
      inRange = true;
      moveGrabbedTo(v);
    }
  } catch (...) {
  }
  SetLowerBounds(Rec.LowerA, Rec.LowerB);
  SetUpperBounds(Rec.UpperA, Rec.UpperB);
  return inRange;
}

// Finishes a drag by the pointer's x alone. Within one handle size of the plot the pending
// selection changes are applied; farther out the grabbed bound or its soft edge is removed. With
// Left 50 and a size of 6, x = 44 still counts as inside and 43 does not.
void TGraphProcWin::EndDrag(int32_t X) {
  OutOfRange = false;
  const TRect& p = Graph_->Areas().Plot;
  const int32_t d = handleSize();
  if (X >= p.Left - d && X <= p.Right + d) {
    for (int32_t h = 0; h < 4; ++h) {
      if (Pending[h] == -1) Selection &= static_cast<uint8_t>(~(1u << h));
      if (Pending[h] == 1) Selection |= static_cast<uint8_t>(1u << h);
    }
    Pending.fill(0);
    DragOffsetX = DragOffsetY = 0.0;
    return;
  }
  const bool leftSide = X < p.Left - d;
  switch (HitPart) {
    case pwh_X11:
    case pwh_X21:
      // Active is derived before Kind changes. With both bounds present the window stays active
      // with the remaining one; dropping the sole bound switches it off.
      Rec.Active = Rec.Kind == 2;
      if (Rec.Kind == 2) Rec.Kind = HitPart == pwh_X11 ? 1 : 0;
      break;
    case pwh_X10:
      // An outer handle pulled out on its own side makes the edge sharp. Pulled out across the
      // plot on the far side, it switches the window off.
      if (leftSide)
        Rec.LowerSoft = false;
      else
        Rec.Active = false;
      break;
    case pwh_X20:
      if (!leftSide)
        Rec.UpperSoft = false;
      else
        Rec.Active = false;
      break;
    default: break;
  }
}

// Rebuilds the selection from the handles' points on the top edge, not from their drawn
// rectangles. False means there is no active window, while true does not imply that a handle was
// caught.
bool TGraphProcWin::SelectInRect(const TRect& R) {
  if (!IsActive()) return false;
  Selection = 0;
  auto take = [&](int32_t h, const TPoint& P) {
    // A handle marked for selection at release is left out here, as EndDrag sets its bit anyway.
    if (Pending[h] != 1 && inRectExclusive(P, R)) Selection |= static_cast<uint8_t>(1u << h);
  };
  if (HasLower()) {
    take(pwh_X11, PointX11);
    if (Rec.LowerSoft) take(pwh_X10, PointX10);
  }
  if (HasUpper()) {
    take(pwh_X21, PointX21);
    if (Rec.UpperSoft) take(pwh_X20, PointX20);
  }
  return true;
}

bool TGraphProcWin::ClearSelection() {
  if (!IsActive()) return false;
  const bool had = HasSelection();
  Selection = 0;
  Pending.fill(0);
  return had;
}

bool TGraphProcWin::HasSelection() const {
  if (!IsActive()) return false;
  return Selection != 0 || std::any_of(Pending.begin(), Pending.end(), [](int32_t s) { return s == 1; });
}

bool TGraphProcWin::IsHandleSelected(int32_t Handle) const {
  if (!IsActive() || Handle < 0 || Handle > 3) return false;
  return (Selection & (1u << Handle)) != 0 || Pending[static_cast<size_t>(Handle)] == 1;
}

// ====================================================================== drawing

void TGraphProcWin::Draw(GraphCanvas& Canvas, int32_t PenMode) const {
  // Works out the handle rectangles first, since the bands and edges are attached to them even
  // when the handles themselves are not painted. The brush is restored at the end but the pen is
  // not; DrawToCanvas is the variant that restores the full drawing state.
  if (!IsActive()) return;
  const TRect& p = Graph_->Areas().Plot;
  const TCanvasBrush savedBrush = Canvas.Brush;
  Canvas.Pen = TCanvasPen{Canvas.Pen.Color, 1, psSolid};
  const TAreaPaint handles = Graph_->GetAreaPaint(3);
  const TColor stopColour = Graph_->GetLayoutColour(2);
  const TColor transColour = Graph_->GetLayoutColour(3);
  const TColor passColour = Graph_->GetLayoutColour(4);
  std::array<TRect, 4> r;
  for (int32_t h = 0; h < 4; ++h) r[static_cast<size_t>(h)] = GetHandleRect(h, false);
  auto mid = [&](int32_t h) { return (r[static_cast<size_t>(h)].Top + r[static_cast<size_t>(h)].Bottom) / 2; };
  const bool lower = HasLower(), upper = HasUpper();

  if (handles.PaintType == 0) {
    auto setColours = [&](int32_t h) {
      Canvas.Pen.Color = IsHandleSelected(h) ? ContrastTextColor(handles.Colour) : handles.Colour;
      Canvas.Brush = TCanvasBrush{OutOfRange ? clRedPen : handles.Colour, bsSolid};
    };
    auto drawHandle = [&](int32_t h, bool lowerSide) {
      const TRect& b = r[static_cast<size_t>(h)];
      Canvas.Rectangle(b.Left, b.Top, b.Right + 1, b.Bottom + 1);
      if (Rec.OnlyPhase) {
        // Put back after the diagonal, because the second piece of a sharp edge is drawn without a
        // new call of setColours.
        const TColor outline = Canvas.Pen.Color;
        if (lowerSide)
          Canvas.LineInclusive(b.Right - 1, b.Top + 1, b.Left + 1, b.Bottom - 1, clBlack);
        else
          Canvas.LineInclusive(b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1, clBlack);
        Canvas.Pen.Color = outline;
      }
    };
    if (lower) {
      setColours(pwh_X11);
      drawHandle(pwh_X11, true);
      if (Rec.LowerSoft) setColours(pwh_X10);
      drawHandle(pwh_X10, true);
    }
    if (upper) {
      setColours(pwh_X21);
      drawHandle(pwh_X21, false);
      if (Rec.UpperSoft) setColours(pwh_X20);
      drawHandle(pwh_X20, false);
    }
  }

  auto line = [&](TColor Colour, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Canvas.Pen.Color = Colour;
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
  };
  // Pass band.
  if (Rec.Kind == 0)
    line(passColour, r[0].Right + 1, mid(0), p.Right, mid(0));
  else if (Rec.Kind == 1)
    line(passColour, p.Left, mid(2), r[2].Left, mid(2));
  else if (Rec.Kind == 2)
    line(passColour, r[0].Right + 1, mid(0), r[2].Left, mid(0));
  // Stop bands.
  if (lower) line(stopColour, p.Left, mid(1), r[1].Left, mid(1));
  if (upper) line(stopColour, r[3].Right + 1, mid(3), p.Right, mid(3));
  // Transitions.
  const bool logX = IsLogScaleType(Graph_->GetXScaleType());
  // On a log scale the middle is the geometric mean of the pixels: 100 and 400 give 200, where the
  // linear branch gives 250.
  auto midX = [logX](int32_t A, int32_t B) {
    return logX ? static_cast<int32_t>(std::nearbyint(std::sqrt(double(A) * double(B)))) : (A + B) / 2;
  };
  // Set here for the curves, because line() has left the pen in the colour of the last band.
  Canvas.Pen.Color = transColour;
  if (lower) {
    if (Rec.LowerSoft) {
      const int32_t m = midX(r[0].Left, r[1].Right + 1);
      // Both control points share the middle x and take the height of their own end, so the curve
      // leaves and arrives horizontally and joins the flat bands without a kink.
      const TPoint pts[4] = {{r[1].Right + 1, mid(1)}, {m, mid(1)}, {m, mid(0)}, {r[0].Left, mid(0)}};
      Canvas.PolyBezier(pts);
    } else {
      line(transColour, PointX11.X, r[0].Bottom + 1, PointX11.X, r[1].Top);
    }
  }
  if (upper) {
    if (Rec.UpperSoft) {
      const int32_t m = midX(r[3].Left, r[2].Right + 1);
      const TPoint pts[4] = {{r[2].Right + 1, mid(2)}, {m, mid(2)}, {m, mid(3)}, {r[3].Left, mid(3)}};
      Canvas.PolyBezier(pts);
    } else {
      line(transColour, PointX21.X, r[2].Bottom + 1, PointX21.X, r[3].Top);
    }
  }
  // Guides of the selected handles while dragging.
  if (PenMode != pmCopy) {
    // Ordered like the handle numbers, so one index serves the points, the rectangles and the
    // selection bits.
    const TPoint points[4] = {PointX11, PointX10, PointX21, PointX20};
    for (int32_t h = 0; h < 4; ++h) {
      const bool present = h < 2 ? lower : upper;
      if (!present || !(Selection & (1u << h))) continue;
      line(clYellowPen, points[h].X, r[static_cast<size_t>(h)].Bottom, points[h].X, p.Bottom);
    }
  }
  Canvas.Brush = savedBrush;
}

// Saves the drawing state as a copy of the canvas base part and restores it on both ways out, so
// an exception does not leak pen or brush changes to the caller.
void TGraphProcWin::DrawToCanvas(GraphCanvas& Canvas) const {
  if (!IsActive()) return;
  const TCanvasDrawState saved = Canvas;
  try {
    Draw(Canvas, pmCopy);
  } catch (...) {
    static_cast<TCanvasDrawState&>(Canvas) = saved;
    throw;
  }
  static_cast<TCanvasDrawState&>(Canvas) = saved;
}

}  // namespace kelo
