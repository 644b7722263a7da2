#pragma once
// Turning curve samples into the pixel points of one drawn trace: value to
// pixel mapping, band clipping at the plot's top and bottom edges, pixel
// column thinning and the polar placement. Stateless; every routine appends
// to the vector it is given.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

using TPointVector = std::vector<TPoint>;

// Lin-log (ArSinh) stretch used for every curve mapping.
constexpr double CurveLinLogStretch = 0.1;

int32_t MapValueToX(int32_t ScaleType, const TRange& XRange, const TRect& R, double V, double LigCentre);
int32_t MapValueToY(int32_t ScaleType, const TRange& Range, const TRect& R, double V, double LigCentre);
// Over [0, width] and [0, height] (height vertical, larger values upwards).
int32_t MapValueToWidth(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre);
int32_t MapValueToHeight(int32_t ScaleType, const TRange& Range, const TPoint& Size, double V, double LigCentre);
// Pixel of abscissa 0 and value 0, clamped into the rectangle.
TPoint MapOrigin(const TRect& R, const TRange& XRange, const TRange& ZRange, double XLig, double ZLig,
                 int32_t XScale, int32_t ZScale);

bool IsInYBand(int32_t Y, const TRect& Clip);
bool BothBeyondSameEdge(int32_t Y1, int32_t Y2, const TRect& Clip);
// Where segment A-B crosses the band edge on A's side.
TPoint IntersectWithBandEdge(const TPoint& A, const TPoint& B, const TRect& Clip);

// Band clipping state of one polyline.
struct TClipState {
  TPoint LastOutside{};
  bool Outside = false;
};
void AddClippedPoint(const TRect& Clip, const TPoint& N, TClipState& S, TPointVector& Out);
void AddColumnSpan(const TRect& Clip, int32_t X, int32_t Lowest, int32_t Highest, bool Outside, const TPoint& Mid,
                   TPointVector& Out);

// Second display part: the phase of display types 7..9 spans -200..200 degrees.
TRange SecondPartRange(int32_t DisplayType, const TRange& AxisRange);
double PartValue(int32_t Part, const TComplex& V);
bool UsesRealPart(int32_t DisplayType, int32_t Part);

// Mapping geometry of a Cartesian trace.
struct TCartesianMapping {
  TRect MapRect{};
  TRect ClipRect{};
  TRange XRange{};
  TRange ZRange{};
  double XLig = 0.0;
  double ZLig = 0.0;
  int32_t XScale = 0;
  int32_t ZScale = 0;
};

// Samples of one trace in abscissa order, with linear interpolation between.
struct TMapSamples {
  std::vector<double> X;
  std::vector<double> V;
};

// Lines: at most entry, extremes and mid point per pixel column, runs beyond
// the band replaced by their crossings with the band edges.
void MapSamplesDecimated(const TCartesianMapping& M, const TMapSamples& S, TPointVector& Out);
// Spikes, bars, editing: one point per pixel column, values clamped into the band.
void MapSamplesPlain(const TCartesianMapping& M, const TMapSamples& S, TPointVector& Out);

// Polar kinds: 0 full circle, 1 upper half, 2 lower half.
struct TPolarGeometry {
  int32_t CX = 0;
  int32_t CY = 0;
  int32_t Radius = 0;
  int32_t Kind = 0;
};
// X holds angles in degrees; 0 points up, growing angles turn counter-clockwise.
void MapSamplesPolar(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
                     const TMapSamples& S, TPointVector& Out);

}  // namespace kelo
