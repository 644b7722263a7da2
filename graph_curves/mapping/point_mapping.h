#pragma once
// Turning curve samples into the pixel points of one drawn trace: value to
// pixel mapping, band clipping at the plot's top and bottom edges, pixel
// column thinning and the polar placement. Stateless; every routine appends
// to the vector it is given.
#include <cstdint>
#include <vector>

#include "curvedata/model/axis_mapping.h"  // MapValueToX/Y/Width/Height, CurveLinLogStretch
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;

using TPointVector = std::vector<TPoint>;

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

// ---------------------------------------------------------------- straight from a curve
// The curve mappers read the curve's scaled abscissae and its display values
// (part 1 or 2 of DisplayType) without copying them. The abscissae visible are
// the x range narrowed to the curve's processing window. A failure part-way
// leaves Out empty (the polar mapper keeps the points mapped so far).
// For part 2 of a display type whose second part is the phase the values are
// mapped linearly, whatever M.ZScale; M.ZRange is then the caller's phase span.
void MapCurveDecimated(const TCartesianMapping& M, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                       TPointVector& Out);
void MapCurvePlain(const TCartesianMapping& M, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                   TPointVector& Out);
// Lines of a curve held as magnitude and continuous phase shown as a real or
// imaginary part: each interval between abscissae is split into one step per
// 45 degrees of phase turn, magnitude and phase interpolated linearly, so the
// drawn part follows the turning pointer instead of cutting across it.
void MapCurvePhaseInterpolated(const TCartesianMapping& M, int32_t DisplayType, int32_t Part,
                               const TCurveDataBase& Curve, TPointVector& Out);
void MapCurvePolar(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig, int32_t ZScale,
                   int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve, TPointVector& Out);
// The same points without those that repeat the point before (the trace drawn
// is the same); long curves skip the exact mapping of most samples.
void MapCurvePolarDistinct(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig,
                           int32_t ZScale, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                           TPointVector& Out);
void MapSamplesPolarDistinct(const TRect& Plot, const TPolarGeometry& G, const TRange& ZRange, double ZLig,
                             int32_t ZScale, const TMapSamples& S, TPointVector& Out);
// One pixel point per sample (editing handles); empty when the x range is not
// a valid linear range; stops at a failure.
void MapCurveHandles(const TCartesianMapping& M, int32_t DisplayType, int32_t Part, const TCurveDataBase& Curve,
                     TPointVector& Out);

// Steps of one interval of the phase-interpolated mapper: one per 45 degrees,
// at least Minimum, at most MaxPhaseSteps.
constexpr int32_t MaxPhaseSteps = 1000;
int32_t PhaseSteps(double Phase1, double Phase2, int32_t Minimum);

}  // namespace kelo
