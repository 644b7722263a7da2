#pragma once
// Graph layout and the mapping between axis values and pixels; hit tests and
// snapping of edited values. Stateless; no drawing (that is graph/drawing).
#include <array>
#include <cmath>
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Plot modes of the axis mapping record.
enum : int32_t { pm_Cartesian = 0, pm_Polar = 1, pm_Cartesian2 = 2 };

// The axis part of a graph's information record, in declaration order.
struct TAxisMappingRec {
  int32_t ScaleType = st_Linear;
  TRange Range{0.0, 1.0};
  double LinLogWidth = 0.0;  // lin-log width of an ArSinh axis
  TRect PlotRect{};          // pixel rectangle of the plot (inclusive)
  int32_t PolarCenterX = 0;
  int32_t PolarCenterY = 0;
  int32_t PolarRadius = 0;   // pixels
  int32_t PlotMode = pm_Cartesian;
  friend bool operator==(const TAxisMappingRec&, const TAxisMappingRec&) = default;
};

// Half modes of circles and polar markers.
enum : int32_t { hm_Full = 0, hm_Upper = 1, hm_Lower = 2 };

// A circle kept in a rectangle record: centre x, centre y, radius, half mode.
struct TCircleRec {
  int32_t CX = 0;
  int32_t CY = 0;
  int32_t Radius = 0;
  int32_t HalfMode = hm_Full;
  friend bool operator==(const TCircleRec&, const TCircleRec&) = default;
};

struct TPolarMarkerRec {
  int32_t CX = 0;
  int32_t CY = 0;
  double Radius = 0.0;
  int32_t HalfMode = hm_Full;
};

struct TGraphSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TGraphSize&, const TGraphSize&) = default;
};

// Pixel coordinates are clamped to this (drawing back-ends choke on larger ones).
constexpr int32_t MaxPixelCoord = 32000;

// ---------------------------------------------------------------- value <-> pixel

double PixelXToValue(int32_t X, const TAxisMappingRec& Axes);
double PixelYToValue(int32_t Y, const TAxisMappingRec& Axes);
// Rounded (ties to even) and clamped to -32000..32000; a position that does not
// fit 32 bits (FitsInInteger) gives the plot's left edge (x) or bottom row (y).
int32_t ValueToPixelX(const TAxisMappingRec& Axes, double V);
int32_t ValueToPixelY(const TAxisMappingRec& Axes, double V);
// Cartesian modes: the axis value; polar mode: the angle around the centre in
// degrees (x) or the radial value (y); other modes 0.
double PixelToValueX(const TPoint& P, const TAxisMappingRec& Axes);
double PixelToValueY(const TPoint& P, const TAxisMappingRec& Axes);
// R := (value at X1, value at X2), ordered. Failures leave R as far as computed.
void PixelRangeToValueRangeX(int32_t X1, int32_t X2, const TAxisMappingRec& Axes, TRange& R);
void PixelRangeToValueRangeY(int32_t Y1, int32_t Y2, const TAxisMappingRec& Axes, TRange& R);
// Lin-log (ArSinh) parameters of an axis: A0, A1 = ArSinh of the scaled ends.
void PrepareArSinhAxis(const TRange& Range, double& A0, double& A1, double& Factor, TRange& Scaled, double LinWidth);

// ---------------------------------------------------------------- curve and grid mapping

// Lin-log (ArSinh) stretch used for every curve mapping.
constexpr double CurveLinLogStretch = 0.1;

// A pixel position rounded half to even; beyond +-MaxPixelCoord it is clamped,
// and one that is not finite or does not fit 32 bits gives Fallback.
inline int32_t PositionToPixel(double P, int32_t Fallback) {
  if (P > -MaxPixelCoord && P < MaxPixelCoord) {
    // Round half to even without a library call: adding 1.5 * 2^52 leaves no fraction bits.
    constexpr double Magic = 6755399441055744.0;
    const double Shifted = P + Magic;
    return static_cast<int32_t>(Shifted - Magic);
  }
  if (!(std::fabs(P) < 2147473647.0)) return Fallback;  // FitsInInteger, NaN included
  return P < 0 ? -MaxPixelCoord : MaxPixelCoord;
}

// A value's pixel on a plot rectangle (inclusive; y grows downwards) by the
// scale type with its Lig centre and the curve lin-log stretch.
int32_t MapValueToX(int32_t ScaleType, const TRange& XRange, const TRect& R, double V, double LigCentre);
int32_t MapValueToY(int32_t ScaleType, const TRange& Range, const TRect& R, double V, double LigCentre);
// Over [0, width] and [0, height] (height vertical, larger values upwards).
int32_t MapValueToWidth(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre);
int32_t MapValueToHeight(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre);

// ---------------------------------------------------------------- hit tests, snapping

bool PointInPolarMarker(const TPoint& P, const TPolarMarkerRec& Marker);
// 4 in Box (kinds 2, 3); 0 in the lowest quarter; else 1 (kind 2), 3 right of
// the centre or 2 left of it.
int32_t PointZone(const TPoint& P, int32_t Kind, const TRect& R, const TRect& Box);
TRect PointHandleRect(const TPoint& P);
double SnapStep(int32_t Pixels, int32_t Used, bool Fine, double X);
double RoundToSnap(int32_t Pixels, int32_t Used, bool Fine, double Span, double V);
// Directions 0 and 3 step down, 1 and 2 step up, one snap step beyond V's grid line.
double StepBeyond(int32_t Direction, int32_t Pixels, int32_t Used, bool Fine, double Span, double V);
double RoundToTenthOrUnit(bool Coarse, double X);

// ---------------------------------------------------------------- layout

// The seven layout rectangles of a graph.
enum : int32_t {
  gr_Outer = 0,   // the whole drawing area
  gr_Plot = 1,    // the plot (data) area
  gr_Frame = 2,   // the plot with its frame
  gr_Grid = 3,    // area of the grid lines
  gr_Axes = 4,    // plot with the axis scales
  gr_Legend = 5,  // legend area
  gr_Title = 6,   // title area
  GraphRectCount = 7
};
using TGraphRects = std::array<TRect, GraphRectCount>;

void InitGraphRects(const TRect& R, TGraphRects& Rects);
// Kind 2: the lower half; kind 3: the upper half; others: R.
void HalfRect(int32_t Kind, const TRect& R, TRect& Result);
void CalcAxisHalfRect(int32_t Kind, const TRect& R, const TRect& Layout, TRect& Result, int32_t Width);
void SideStrips(const TRect& Plot, const TRect& Outer, int32_t W, TRect& Right, TRect& Left, TRect& Bottom);
void LegendBoxSize(int32_t Side, const TPoint& P, const TRect& R, TGraphSize& Size);
// Ratio is height over width. Mode 0 fits inside, 1 sets the width, 2 the height.
void FitAspect(const TGraphSize& Size, int32_t Mode, TGraphSize& Result, double Ratio);
// Resizes the plot (and the rectangles growing with it) to Fixed, or to the
// outer size fitted to Ratio and then centred horizontally.
void FitGraphRects(int32_t Mode, const TRect& Outer, const TGraphSize& Fixed, TGraphRects& Rects, double Ratio);

}  // namespace kelo
