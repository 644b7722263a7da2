/*
 * Converts lengths between millimetres, inches and pixels, computes points and rectangles for
 * handles, snapping and form placement, and picks colours by brightness. The current unit and the
 * screen density are process-wide atomics: conversions without a Ppi argument read the density at
 * the time of the call, while the unit is only stored and returned here. The remaining functions
 * work on their arguments alone. Coordinate sums that could leave 32 bits are mostly formed in 64
 * bits and then checked or clamped.
 */
#include "foundation/core/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"

namespace kelo {

namespace {
std::atomic<int32_t> g_screenPpi{96};

// Nearest integer, ties to even, as a 32-bit value (ERangeError outside).
int32_t roundToInt32(double x) {
  const double r = std::nearbyint(x);  // the default rounding mode: ties to even
  // Written as a negated range test so that NaN, for which both comparisons are false, is rejected
  // as well.
  if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX))) throw ERangeError();
  return static_cast<int32_t>(r);
}
}  // namespace

namespace {
std::atomic<int32_t> g_layoutUnit{lu_Millimeter};
}  // namespace

int32_t CurrentLayoutUnit() { return g_layoutUnit.load(); }
void SetCurrentLayoutUnit(int32_t Unit) {
  // The test relies on lu_Millimeter being the lowest unit value and lu_Pixel the highest; a value
  // outside leaves the current unit in place.
  if (Unit >= lu_Millimeter && Unit <= lu_Pixel) g_layoutUnit.store(Unit);
}

int32_t GetScreenPixelsPerInch() { return g_screenPpi.load(); }
void SetScreenPixelsPerInch(int32_t Ppi) {
  // Refusing values below 1 keeps the conversions that divide by the stored density from dividing
  // by zero.
  if (Ppi >= 1) g_screenPpi.store(Ppi);
}

int32_t LayoutUnitToPixelsAt(int32_t Unit, double X, int32_t Ppi) {
  switch (Unit) {
    // 10 mm at 96 pixels per inch gives 96000 / 2540 = 37.8, so 38 pixels.
    case lu_Millimeter: return roundToInt32(X * 100.0 * Ppi / 2540.0);
    case lu_Inch: return roundToInt32(X * Ppi);
    case lu_Pixel: return roundToInt32(X);
    default: return 0;
  }
}
int32_t LayoutUnitToPixels(int32_t Unit, double X) { return LayoutUnitToPixelsAt(Unit, X, GetScreenPixelsPerInch()); }

double PixelsToLayoutUnitAt(int32_t Unit, double P, int32_t Ppi) {
  switch (Unit) {
    // Millimetres come out whole, with ties away from zero: 96 pixels at 96 per inch are 25.4,
    // returned as 25. Inches below keep their fraction, so converting to millimetres and back may
    // not return the starting value.
    case lu_Millimeter: return std::round(P * 0.01 * 2540.0 / Ppi);
    case lu_Inch: return P / Ppi;
    case lu_Pixel: return P;
    default: return 0.0;
  }
}
double PixelsToLayoutUnit(int32_t Unit, double P) { return PixelsToLayoutUnitAt(Unit, P, GetScreenPixelsPerInch()); }

// Equal or unknown units fall through to the end and return X unchanged. Results in millimetres
// and pixels are whole numbers, those in inches are not rounded.
double ConvertLayoutUnits(int32_t From, int32_t To, double X) {
  if (To == lu_Millimeter) {
    if (From == lu_Inch) return std::round(InchToMm(X));
    if (From == lu_Pixel) return PixelsToLayoutUnit(lu_Millimeter, X);
  } else if (To == lu_Inch) {
    if (From == lu_Millimeter) return MmToInch(X);
    if (From == lu_Pixel) return PixelsToLayoutUnit(lu_Inch, X);
  } else if (To == lu_Pixel) {
    // The length itself is converted: rounding it to whole units first would
    // turn half an inch into no pixels.
    if (From == lu_Millimeter || From == lu_Inch) return LayoutUnitToPixels(From, X);
  }
  return X;
}

// Ties go to the even multiple: with Step 10, 25 becomes 20 and 35 becomes 40. Returns whether
// Value changed; a Step below 1 leaves it alone and returns false.
bool SnapToMultiple(int32_t Step, int32_t& Value) {
  if (Step < 1) return false;
  const int64_t n = static_cast<int64_t>(std::nearbyint(double(Value) / Step));
  // The product is 64-bit, so rounding up near the 32-bit maximum does not wrap before it is
  // checked.
  const int32_t snapped = CheckedInt32(n * Step);
  const bool changed = snapped != Value;
  Value = snapped;
  return changed;
}

bool SnapTo10(int32_t& A) { return SnapToMultiple(10, A); }
bool SnapTwoTo10(int32_t& A, int32_t& B) {
  // Both calls are made before the results are combined; a direct || would skip B whenever A had
  // changed.
  const bool a = SnapTo10(A);
  const bool b = SnapTo10(B);
  return a || b;
}
bool SnapPointTo10(TPoint& P) { return SnapTwoTo10(P.X, P.Y); }

// The square has 2h + 1 pixels a side, so that X, Y is its exact middle: Size 5 gives 5 pixels,
// Size 6 gives 7, and Size 0 or 1 gives 3.
void RectAroundPoint(int32_t Size, int32_t X, int32_t Y, TRect& R) {
  const int64_t h = std::max<int64_t>(1, Size / 2);
  R = {CheckedInt32(X - h), CheckedInt32(Y - h), CheckedInt32(X + h + 1), CheckedInt32(Y + h + 1)};
}

// Clockwise from the top left corner. HitHandle reports positions in this array plus one, so
// reordering the points changes its results.
std::array<TPoint, 8> EightHandlePoints(const TRect& R) {
  const TPoint c = RectCenter(R);
  return {{{R.Left, R.Top},
           {c.X, R.Top},
           {R.Right, R.Top},
           {R.Right, c.Y},
           {R.Right, R.Bottom},
           {c.X, R.Bottom},
           {R.Left, R.Bottom},
           {R.Left, c.Y}}};
}

// Index becomes 1 to 8 for a handle and 0 for the inside of R; on a miss it keeps its old value.
bool HitHandle(const TPoint& P, const TRect& R, int32_t Size, int32_t& Index) {
  const int64_t s = Size;
  // A cheap rejection before the handles are worked out; for Size from 1 on, the margin is at
  // least the half-width h used below.
  const bool inGrown = int64_t(P.X) >= R.Left - s && int64_t(P.X) <= R.Right + s && int64_t(P.Y) >= R.Top - s &&
                       int64_t(P.Y) <= R.Bottom + s;
  if (!inGrown) return false;
  const int64_t h = std::max<int64_t>(1, Size / 2);
  const auto handles = EightHandlePoints(R);
  // Handles are tried before the inside because their squares reach into R. Where squares of a
  // small rectangle overlap, the lowest number wins.
  for (int i = 0; i < 8; ++i) {
    // The square covers the pixels drawn by RectAroundPoint (right and bottom exclusive).
    const TPoint& c = handles[static_cast<size_t>(i)];
    if (P.X >= c.X - h && P.X < c.X + h + 1 && P.Y >= c.Y - h && P.Y < c.Y + h + 1) {
      Index = i + 1;
      return true;
    }
  }
  if (PointInRect(R, P)) {
    Index = 0;
    return true;
  }
  return false;
}

// Widths of 120 and 100 with Margin 5 give E = 15. When R1 is not wider, E is minus Margin; it is
// written even when the result is false.
bool ExcessWidth(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& E) {
  E = CheckedInt32(std::max<int64_t>(0, int64_t(RectWidth(R1)) - RectWidth(R2)) - Margin);
  return E > 0;
}

bool ExcessHeight(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& E) {
  E = CheckedInt32(std::max<int64_t>(0, int64_t(RectHeight(R1)) - RectHeight(R2)) - Margin);
  return E > 0;
}

// Each axis gets the signed gap from R1 to R2, lengthened by Margin, or 0 where the spans overlap
// or touch. With R1.Right 100, R2.Left 110 and Margin 5, DX is 15: moving R1 by that brings its
// right edge 5 past R2's left edge.
bool OffsetToSeparate(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& DX, int32_t& DY) {
  DX = 0;
  DY = 0;
  if (R2.Left > R1.Right)
    DX = CheckedInt32(int64_t(R2.Left) - R1.Right + Margin);
  else if (R2.Right < R1.Left)
    DX = CheckedInt32(int64_t(R2.Right) - R1.Left - Margin);
  if (R2.Top > R1.Bottom)
    DY = CheckedInt32(int64_t(R2.Top) - R1.Bottom + Margin);
  else if (R2.Bottom < R1.Top)
    DY = CheckedInt32(int64_t(R2.Bottom) - R1.Top - Margin);
  return DX != 0 || DY != 0;
}

// R is filled in either case; false means that it has no width or no height.
bool NormalizedRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRect& R) {
  R = {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  return R.Right > R.Left && R.Bottom > R.Top;
}
// The corners are passed by value, so Rec and R may be the same object.
bool RectFromCornersRec(const TRect& Rec, TRect& R) { return NormalizedRect(Rec.Left, Rec.Top, Rec.Right, Rec.Bottom, R); }
bool RectFromTwoPoints(const TPoint& P1, const TPoint& P2, TRect& R) { return NormalizedRect(P1.X, P1.Y, P2.X, P2.Y, R); }

// ---------------------------------------------------------------- placing forms

namespace {
// Needs lo <= hi, which the callers ensure by taking the larger of both bounds as hi.
int64_t clampTo(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

TPoint PlaceFormPoint(const TPoint& P, const TPoint& FormSize, const TRect& WorkArea, const TRect& MainBounds,
                      bool AllowOutsideMainForm) {
  int64_t x = P.X, y = P.Y;
  // With x 900, a form 300 wide and Right 1000, the excess is 199, so x becomes 701 and the last
  // column lies at 1000.
  const int64_t overRight = x + FormSize.X - 1 - WorkArea.Right;
  if (overRight > 0) x -= overRight;
  const int64_t overBottom = y + FormSize.Y - 1 - WorkArea.Bottom;
  if (overBottom > 0) y -= overBottom;
  // Coming after the shift, this brings a form larger than the work area back to its left edge,
  // and the next line to its top.
  x = clampTo(x, WorkArea.Left, std::max(WorkArea.Left, WorkArea.Right));
  y = clampTo(y, WorkArea.Top, std::max(WorkArea.Top, WorkArea.Bottom));
  if (!AllowOutsideMainForm) {
    // This last clamp has the final word and limits only the top left point, not the extent of the
    // form.
    x = clampTo(x, MainBounds.Left, std::max(MainBounds.Left, MainBounds.Right));
    y = clampTo(y, MainBounds.Top, std::max(MainBounds.Top, MainBounds.Bottom));
  }
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// Sides 1 and 2 step back by the full form size; sides 3 and 4 start on the last client column or
// row, so a client width of 200 gives 199. An unknown side gives the origin.
TPoint FormPointNextToControl(int32_t Side, const TPoint& ClientSize, const TPoint& FormSize) {
  switch (Side) {
    case 0: return {0, 30};
    case 1: return {CheckedInt32(-int64_t(FormSize.X)), 0};
    case 2: return {0, CheckedInt32(-int64_t(FormSize.Y))};
    case 3: return {CheckedInt32(int64_t(ClientSize.X) - 1), 0};
    case 4: return {0, CheckedInt32(int64_t(ClientSize.Y) - 1)};
    default: return {0, 0};
  }
}

// ---------------------------------------------------------------- colours

namespace {
// Red + green + blue of the RGB value; thresholds on the mean m are compared
// as 3m on the sum, exact for whole-number thresholds.
int partSum(TColor c) {
  // System colours hold an index instead of colour parts, so they must be resolved before summing.
  const TColor rgb = ColorToRGB(c);
  return int(rgb & 0xFF) + int((rgb >> 8) & 0xFF) + int((rgb >> 16) & 0xFF);
}
}  // namespace

TColor ColorToRGB(TColor Color) {
  if ((Color & 0xFF000000) == clSystemColor) {
    static constexpr TColor defaults[] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
        0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000,
    };
    const TColor index = Color & 0xFF;
    // An index past the end of the table yields black instead of reading beyond it.
    return index < std::size(defaults) ? defaults[index] : 0x000000;
  }
  return Color & 0xFFFFFF;
}

// 300 on the sum stands for a mean of 100; the 384 used below stands for 128.
bool IsDarkColor(TColor Color) { return partSum(Color) < 300; }
TColor ContrastTextColor(TColor Color) { return partSum(Color) >= 384 ? clBlack : clWhite; }
// Means below 85 get white, from 170 on black, and those between gray.
TColor ContrastTextColor3(TColor Color) {
  const int s = partSum(Color);
  if (s < 255) return clWhite;
  if (s >= 510) return clBlack;
  return clGray;
}
TColor SameBrightnessColor(TColor Color) { return partSum(Color) >= 384 ? clWhite : clBlack; }

// F is the share of the colour kept: 1 leaves it as it is, 0 gives G in all three parts. A part of
// 200 with G 100 and F 0.25 becomes 50 + 75 = 125.
TColor BlendColorToGray(TColor Color, double G, double F) {
  const TColor rgb = ColorToRGB(Color);
  TColor result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double part = double((rgb >> shift) & 0xFF);
    const double v = std::nearbyint(part * F + (1.0 - F) * G);
    // F outside 0 to 1 can push a part out of its byte, where it would spill into the neighbouring
    // one; NaN fails this test too.
    if (!(v >= 0.0 && v <= 255.0)) throw ERangeError();
    result |= TColor(v) << shift;
  }
  return result;
}

}  // namespace kelo
