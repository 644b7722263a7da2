#pragma once
// Layout lengths and pixels, snapping, rectangles with handles, colour contrast.
// Plain computations; drawing and screens belong to the user-interface layer.
#include <array>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// ---------------------------------------------------------------- layout units

// Screen resolution (pixels per inch, vertical); 96 until the program measures it.
int32_t GetScreenPixelsPerInch();
void SetScreenPixelsPerInch(int32_t Ppi);  // values below 1 are ignored

// The user's layout length unit (lu_Millimeter until the program sets its
// preference): styles take it when they are reset, editors when they store lengths.
int32_t CurrentLayoutUnit();
void SetCurrentLayoutUnit(int32_t Unit);  // units other than the three are ignored

// Length in Unit (lu_Millimeter, lu_Inch, lu_Pixel) to pixels, rounded to the
// nearest integer (ties to even); other units give 0. A result outside 32 bits
// raises ERangeError.
int32_t LayoutUnitToPixels(int32_t Unit, double X);
int32_t LayoutUnitToPixelsAt(int32_t Unit, double X, int32_t Ppi);
// Pixels to Unit: whole millimetres (half away from zero), inches, pixels; other units 0.
double PixelsToLayoutUnit(int32_t Unit, double P);
double PixelsToLayoutUnitAt(int32_t Unit, double P, int32_t Ppi);
// Converts a length between the three units (see the .cpp for the rounding).
double ConvertLayoutUnits(int32_t From, int32_t To, double X);

// ---------------------------------------------------------------- snapping

// Value := round(Value / Step) * Step, ties to even; answers whether it changed.
// A Step below 1 leaves Value. Raises EIntOverflow when the result leaves 32 bits.
bool SnapToMultiple(int32_t Step, int32_t& Value);
bool SnapTo10(int32_t& A);
bool SnapTwoTo10(int32_t& A, int32_t& B);
bool SnapPointTo10(TPoint& P);

// ---------------------------------------------------------------- rectangles

// The square of a handle of Size around (X, Y): h := max(1, Size div 2),
// R = (X - h, Y - h, X + h + 1, Y + h + 1), right and bottom exclusive.
void RectAroundPoint(int32_t Size, int32_t X, int32_t Y, TRect& R);
// The eight handle points of R: top-left, top-middle, top-right, right-middle,
// bottom-right, bottom-middle, bottom-left, left-middle.
std::array<TPoint, 8> EightHandlePoints(const TRect& R);
// P in R grown by Size on every side: Index = the first handle (1..8) whose
// square holds P, else 0 when P is inside R; false when P is outside.
bool HitHandle(const TPoint& P, const TRect& R, int32_t Size, int32_t& Index);

// E := max(0, width(R1) - width(R2)) - Margin; answers E > 0.
bool ExcessWidth(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& E);
bool ExcessHeight(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& E);
// The shift that separates R2 from R1 by Margin on each axis; answers whether any.
bool OffsetToSeparate(const TRect& R1, const TRect& R2, int32_t Margin, int32_t& DX, int32_t& DY);
// R with ordered corners; answers whether R is not empty (Right > Left and Bottom > Top).
bool NormalizedRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TRect& R);
bool RectFromCornersRec(const TRect& Rec, TRect& R);
bool RectFromTwoPoints(const TPoint& P1, const TPoint& P2, TRect& R);

// ---------------------------------------------------------------- placing forms

// Where a form of FormSize (width, height) goes when asked to show at P: moved
// left and up by what would stick out of WorkArea on the right and bottom, then
// kept inside WorkArea and, unless AllowOutsideMainForm, inside MainBounds
// (both inclusive rectangles of the screen).
TPoint PlaceFormPoint(const TPoint& P, const TPoint& FormSize, const TRect& WorkArea, const TRect& MainBounds,
                      bool AllowOutsideMainForm);
// The point next to a control's client area (client coordinates) for Side:
// 0 (0, 30); 1 left of it (-form width, 0); 2 above it (0, -form height);
// 3 at its right edge (client width - 1, 0); 4 at its bottom edge (0, client height - 1); others (0, 0).
TPoint FormPointNextToControl(int32_t Side, const TPoint& ClientSize, const TPoint& FormSize);

// ---------------------------------------------------------------- colours

// The RGB value of a colour; system colours (high byte 0xFF) take the usual
// light-theme defaults.
TColor ColorToRGB(TColor Color);
inline TColor RGBColor(uint8_t R, uint8_t G, uint8_t B) { return TColor(R) | (TColor(G) << 8) | (TColor(B) << 16); }
bool IsDarkColor(TColor Color);                // mean of R, G, B < 100
TColor ContrastTextColor(TColor Color);        // black on m >= 128, else white
TColor ContrastTextColor3(TColor Color);       // white below 85, black from 170, else grey
inline TColor ContrastGreyColor(TColor Color) { return ContrastTextColor3(Color); }
TColor SameBrightnessColor(TColor Color);      // white on m >= 128, else black
// Per part: round(part * F + (1 - F) * G), ties to even; raises ERangeError
// when a part leaves 0..255.
TColor BlendColorToGray(TColor Color, double G, double F);

}  // namespace kelo
