/*
 * Converts between axis values and screen pixels, tests points against zones and markers, snaps
 * edited values and computes layout rectangles, all from records the caller passes in. The pixel
 * functions hand the plot's pixel span and the axis range to ScalePosToValue or ScaleValueToPos,
 * with y reversed because screen rows grow downwards. Coordinate sums in the layout code are
 * formed in 64 bits and narrowed by checked, which throws EIntOverflow instead of wrapping.
 * FitGraphRects builds on FitAspect and needs a rectangle array that is already filled, for
 * instance by InitGraphRects.
 */
#include "curvedata/model/axis_mapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

TRange xPositions(const TAxisMappingRec& a) {
  return TRange{double(a.PlotRect.Left), double(a.PlotRect.Right)};
}

TRange yPositions(const TAxisMappingRec& a) {
  return TRange{double(a.PlotRect.Top), double(a.PlotRect.Bottom)};
}

// Rounding and clamping happen in double, so the cast sees a value within MaxPixelCoord. Callers
// must rule out NaN first, as clamp would let it through to the cast.
int32_t clampPixel(double p) {
  const double r = std::nearbyint(p);
  return static_cast<int32_t>(std::clamp(r, double(-MaxPixelCoord), double(MaxPixelCoord)));
}

void orderRange(TRange& r) {
  if (r.Min > r.Max) std::swap(r.Min, r.Max);
}

// Coordinates are screen pixels; a result leaving 32 bits is a program error.
int32_t checked(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(v);
}

}  // namespace

double PixelXToValue(int32_t X, const TAxisMappingRec& Axes) {
  return ScalePosToValue(Axes.ScaleType, so_Normal, xPositions(Axes), Axes.LinLogWidth, 0.0, Axes.Range, X);
}

double PixelYToValue(int32_t Y, const TAxisMappingRec& Axes) {
  return ScalePosToValue(Axes.ScaleType, so_Reversed, yPositions(Axes), Axes.LinLogWidth, 0.0, Axes.Range, Y);
}

int32_t ValueToPixelX(const TAxisMappingRec& Axes, double V) {
  const double p = ScaleValueToPos(Axes.ScaleType, so_Normal, Axes.Range, Axes.LinLogWidth, 0.0, xPositions(Axes), V);
  // A position that is finite but off the plot is not replaced by the edge; it is merely clamped,
  // so 50000 becomes 32000.
  if (!std::isfinite(p) || !FitsInInteger(p)) return Axes.PlotRect.Left;
  return clampPixel(p);
}

int32_t ValueToPixelY(const TAxisMappingRec& Axes, double V) {
  const double p =
      ScaleValueToPos(Axes.ScaleType, so_Reversed, Axes.Range, Axes.LinLogWidth, 0.0, yPositions(Axes), V);
  if (!std::isfinite(p) || !FitsInInteger(p)) return Axes.PlotRect.Bottom;
  return clampPixel(p);
}

double PixelToValueX(const TPoint& P, const TAxisMappingRec& Axes) {
  switch (Axes.PlotMode) {
    case pm_Cartesian:
    case pm_Cartesian2:
      return PixelXToValue(P.X, Axes);
    case pm_Polar:
      // The row difference is taken upwards and the result negated, so angles grow clockwise on
      // screen: right of the centre is 0, below it 90, above it -90 and left of it -180.
      return -std::atan2(double(Axes.PolarCenterY) - P.Y, double(P.X) - Axes.PolarCenterX) * 180.0 / std::numbers::pi;
    default:
      return 0.0;
  }
}

double PixelToValueY(const TPoint& P, const TAxisMappingRec& Axes) {
  switch (Axes.PlotMode) {
    case pm_Cartesian:
    case pm_Cartesian2:
      return PixelYToValue(P.Y, Axes);
    case pm_Polar: {
      const double d = std::hypot(double(P.X) - Axes.PolarCenterX, double(P.Y) - Axes.PolarCenterY);
      // Distance grows outwards from 0 at the centre to PolarRadius, hence the normal orientation
      // although this is the y value.
      return ScalePosToValue(Axes.ScaleType, so_Normal, TRange{0.0, double(Axes.PolarRadius)}, Axes.LinLogWidth, 0.0,
                             Axes.Range, d);
    }
    default:
      return 0.0;
  }
}

void PixelRangeToValueRangeX(int32_t X1, int32_t X2, const TAxisMappingRec& Axes, TRange& R) {
  try {
    // R is written in two steps. If the second conversion throws, the new Min stands beside the
    // old Max and the pair is not ordered.
    R.Min = PixelXToValue(X1, Axes);
    R.Max = PixelXToValue(X2, Axes);
    orderRange(R);
  } catch (...) {
  }
}

void PixelRangeToValueRangeY(int32_t Y1, int32_t Y2, const TAxisMappingRec& Axes, TRange& R) {
  try {
    // On a rising axis a lower row means a smaller value, so Y1 above Y2 gives the ends in falling
    // order until orderRange swaps them.
    R.Min = PixelYToValue(Y1, Axes);
    R.Max = PixelYToValue(Y2, Axes);
    orderRange(R);
  } catch (...) {
  }
}

void PrepareArSinhAxis(const TRange& Range, double& A0, double& A1, double& Factor, TRange& Scaled,
                       double LinWidth) {
  ArSinhScaleParams(Range, LinWidth, 0.0, Scaled, Factor);
  // Must follow the scaling, since the bounds are taken from Scaled and not from Range.
  ArSinhBoundsLn(Scaled, A0, A1);
}

bool PointInPolarMarker(const TPoint& P, const TPolarMarkerRec& M) {
  const double dx = double(P.X) - M.CX, dy = double(P.Y) - M.CY;
  if (std::sqrt(dx * dx + dy * dy) > M.Radius) return false;
  // Rows grow downwards, so the upper half rejects larger y. The centre row belongs to both
  // halves.
  if (M.HalfMode == hm_Upper && P.Y > M.CY) return false;
  if (M.HalfMode == hm_Lower && P.Y < M.CY) return false;
  return true;
}

int32_t PointZone(const TPoint& P, int32_t Kind, const TRect& R, const TRect& Box) {
  // The box is tested first, so it wins even where it overlaps the lowest quarter.
  if ((Kind == 2 || Kind == 3) && Box.Left <= P.X && P.X <= Box.Right && Box.Top <= P.Y && P.Y <= Box.Bottom)
    return 4;
  // With Top 0 and Bottom 100 the limit is 75: row 76 gives 0, row 75 goes on to the side tests.
  if (P.Y > (3 * int64_t(R.Bottom) + R.Top) / 4) return 0;
  if (Kind == 2) return 1;
  return P.X > (int64_t(R.Left) + R.Right) / 2 ? 3 : 2;
}

TRect PointHandleRect(const TPoint& P) {
  // The square of size 4: half size 2, as RectAroundPoint builds it.
  const int32_t h = 2;
  // The extra 1 goes to the far edges alone: a point at 10 gives 8 to 13.
  return TRect{checked(int64_t(P.X) - h), checked(int64_t(P.Y) - h), checked(int64_t(P.X) + h + 1),
               checked(int64_t(P.Y) + h + 1)};
}

// The step is a fraction of |X|. With 100 of 200 pixels used and Fine false, X = 50 gives 50 *
// 0.001 = 0.05; a ratio below 0.25 makes the step ten times larger, and so does Fine. A result of
// 0 tells the callers not to snap.
double SnapStep(int32_t Pixels, int32_t Used, bool Fine, double X) {
  if (Pixels <= 0) return 0.0;
  const double ratio = double(Used) / double(Pixels);
  const double f = ratio >= 0.25 ? (Fine ? 0.01 : 0.001) : (Fine ? 0.1 : 0.01);
  return std::fabs(X) * f;
}

double RoundToSnap(int32_t Pixels, int32_t Used, bool Fine, double Span, double V) {
  const double s = SnapStep(Pixels, Used, Fine, Span);
  // Catches a zero step, from no pixels or a zero span, before the division. Otherwise a step of
  // 0.5 takes 3.3 to 6.6, 7 and then 3.5.
  if (s < 1e-100) return V;
  return RoundHalfAway(V / s) * s;
}

double StepBeyond(int32_t Direction, int32_t Pixels, int32_t Used, bool Fine, double Span, double V) {
  const double s = SnapStep(Pixels, Used, Fine, Span);
  if (std::fabs(s) < 1e-100) return V;
  switch (Direction) {
    case 0:
    case 3:
      // Goes to the grid line at or below V and then one step further: with a step of 0.5, 3.3
      // gives 3.0 and then 2.5. The upward case gives 3.5 and then 4.0.
      return FloorEps(V / s) * s - s;
    case 1:
    case 2:
      return CeilEps(V / s) * s + s;
    default:
      return V;
  }
}

double RoundToTenthOrUnit(bool Coarse, double X) {
  if (Coarse) return RoundHalfAway(X);
  return RoundHalfAway(X * 10.0) / 10.0;
}

void InitGraphRects(const TRect& R, TGraphRects& Rects) { Rects.fill(R); }

void HalfRect(int32_t Kind, const TRect& R, TRect& Result) {
  Result = R;
  // Taken before an edge changes, so R and Result may be the same rectangle. Both halves share
  // this row.
  const int32_t mid = static_cast<int32_t>((int64_t(R.Top) + R.Bottom) / 2);
  if (Kind == 2)
    Result.Top = mid;
  else if (Kind == 3)
    Result.Bottom = mid;
}

void CalcAxisHalfRect(int32_t Kind, const TRect& R, const TRect& Layout, TRect& Result, int32_t Width) {
  HalfRect(Kind, R, Result);
  // For kinds other than 0 the right edge comes from Layout, not R: Layout.Right 500 and Width 31
  // give 485.
  if (Kind != 0) Result.Right = checked(int64_t(Layout.Right) - Width / 2);
}

void SideStrips(const TRect& Plot, const TRect& Outer, int32_t W, TRect& Right, TRect& Left, TRect& Bottom) {
  // Bottom and Left are written while Plot and Outer are still needed, so they must not alias
  // those two.
  Bottom = TRect{Plot.Left, Plot.Bottom, Plot.Right, checked(int64_t(Plot.Bottom) + W)};
  Left = TRect{checked(int64_t(Plot.Left) - W), Plot.Top, Plot.Left, Plot.Bottom};
  Right = TRect{Plot.Right, Outer.Top, checked(int64_t(Outer.Right) + W), Outer.Bottom};
}

void LegendBoxSize(int32_t Side, const TPoint& P, const TRect& R, TGraphSize& Size) {
  const int32_t w = checked(int64_t(R.Right) - R.Left);
  const int32_t h = checked(int64_t(R.Bottom) - R.Top);
  switch (Side) {
    case 0:
      // The side measured from P counts P's own column, hence the 1: Right 100 and P.X 80 give 21.
      // The other dimension is the plain difference.
      Size = {checked(int64_t(R.Right) - P.X + 1), h};
      break;
    case 1:
      Size = {checked(int64_t(P.X) - R.Left + 1), h};
      break;
    case 2:
      Size = {w, checked(int64_t(R.Bottom) - P.Y + 1)};
      break;
    case 3:
      Size = {w, checked(int64_t(P.Y) - R.Top + 1)};
      break;
    default:
      Size = {w, h};
      break;
  }
}

void FitAspect(const TGraphSize& Size, int32_t Mode, TGraphSize& Result, double Ratio) {
  Result = Size;
  // Written as a negation so that a NaN ratio also leaves Size unchanged.
  if (!(Ratio > 0.0)) return;
  // An empty side overrides Mode and is derived from the other one, which also keeps h / w below
  // from dividing by zero.
  if (Size.Width < 1)
    Mode = 1;
  else if (Size.Height < 1)
    Mode = 2;
  auto roundChecked = [](double v) {
    const double r = std::nearbyint(v);
    // The negated test rejects NaN as well, before the cast.
    if (!(r >= INT32_MIN && r <= INT32_MAX)) throw EIntOverflow();
    return static_cast<int32_t>(r);
  };
  const double w = Size.Width, h = Size.Height;
  switch (Mode) {
    case 0:
      // The side that would overflow the box is the one reduced: 400 x 200 with ratio 1 gives 200
      // x 200, with ratio 0.25 it gives 400 x 100.
      if (Ratio > h / w)
        Result.Width = roundChecked(h / Ratio);
      else
        Result.Height = roundChecked(Ratio * w);
      break;
    case 1:
      Result.Width = roundChecked(h / Ratio);
      break;
    case 2:
      Result.Height = roundChecked(Ratio * w);
      break;
    default:
      break;
  }
}

void FitGraphRects(int32_t Mode, const TRect& Outer, const TGraphSize& Fixed, TGraphRects& Rects, double Ratio) {
  const TRect& plot = Rects[gr_Plot];
  // Measured now, because plot refers into Rects and changes in the loop below.
  const TGraphSize current{checked(int64_t(plot.Right) - plot.Left), checked(int64_t(plot.Bottom) - plot.Top)};
  // One positive side can be enough; the other is then used as given, even if it is 0.
  const bool fixed = int64_t(Fixed.Width) + Fixed.Height > 0;
  TGraphSize target;
  if (fixed) {
    target = Fixed;
  } else {
    const TGraphSize outer{checked(int64_t(Outer.Right) - Outer.Left), checked(int64_t(Outer.Bottom) - Outer.Top)};
    FitAspect(outer, Mode, target, Ratio);
  }
  // Differences are applied rather than sizes, so the surrounding rectangles keep their margins to
  // the plot.
  const int32_t dw = checked(int64_t(target.Width) - current.Width);
  const int32_t dh = checked(int64_t(target.Height) - current.Height);
  // The plot and the rectangles built around it grow with it.
  for (int32_t i : {gr_Plot, gr_Frame, gr_Grid, gr_Axes}) {
    Rects[i].Right = checked(int64_t(Rects[i].Right) + dw);
    Rects[i].Bottom = checked(int64_t(Rects[i].Bottom) + dh);
  }
  if (fixed) return;
  // Centre the plot in what is left of the outer width.
  const int32_t shift = checked(int64_t(Outer.Right) - Outer.Left - target.Width) / 2;
  if (shift <= 0) return;
  // Legend and title move along with the plot. The shift is relative, so the plot ends up centred
  // if its left edge started at Outer.Left.
  for (int32_t i = 0; i < GraphRectCount; ++i) {
    if (i == gr_Outer) continue;
    Rects[i].Left = checked(int64_t(Rects[i].Left) + shift);
    Rects[i].Right = checked(int64_t(Rects[i].Right) + shift);
  }
}

// ---------------------------------------------------------------- curve and grid mapping

int32_t MapValueToX(int32_t ScaleType, const TRange& XRange, const TRect& R, double V, double LigCentre) {
  return PositionToPixel(ScaleValueToPos(ScaleType, so_Normal, XRange, CurveLinLogStretch, LigCentre,
                                         TRange{double(R.Left), double(R.Right)}, V),
                         R.Left);
}

int32_t MapValueToY(int32_t ScaleType, const TRange& Range, const TRect& R, double V, double LigCentre) {
  // A value without a usable position falls to the bottom row, the low end of the axis.
  return PositionToPixel(ScaleValueToPos(ScaleType, so_Reversed, Range, CurveLinLogStretch, LigCentre,
                                         TRange{double(R.Top), double(R.Bottom)}, V),
                         R.Bottom);
}

int32_t MapValueToWidth(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre) {
  return PositionToPixel(
      ScaleValueToPos(ScaleType, so_Normal, Range, CurveLinLogStretch, LigCentre, TRange{0.0, double(Size.X)}, V), 0);
}

int32_t MapValueToHeight(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre) {
  return PositionToPixel(
      ScaleValueToPos(ScaleType, so_Reversed, Range, CurveLinLogStretch, LigCentre, TRange{0.0, double(Size.Y)}, V),
      Size.Y);
}

}  // namespace kelo
