#pragma once
// Smoothing of curves and lists: every value becomes the mean of the linearly
// interpolated curve under a triangular weight around the point's own
// abscissa, over a window of constant width (linear) or a fraction of an
// octave (logarithmic), narrowed about the point where it would reach beyond
// the data (the ends keep their values). The abscissae stay.
//
// The whole-curve kernel runs on cumulative integrals of the interpolated
// curve, so its cost does not depend on the window width.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "curvedata/processing/resampling.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListBase;

// The window [Lo, Hi] of the point at C (Lo <= Hi); raises for records
// without a window (see CheckSmoothingParams).
void SmoothingWindow(const TSmoothingRec& Params, double C, double& Lo, double& Hi);

// The area of the triangular weight Lo .. C .. Hi that the data range covers.
double SmoothingHatArea(const TRange& DataRange, double Lo, double C, double Hi);

// One smoothed value, integrated directly over the window's data segments.
void SmoothPointValue(const THatData& Data, const TRange& DataRange, TComplex& Value, double Hi, double C,
                      double Lo);

// Smooths Y[0..N-1] at the ascending abscissae X into Out. PerPoint
// (optional) is called with each index after its value was written (abort
// checks). The kernel keeps about one byte per point besides Out.
void SmoothArray(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, TComplex* Out,
                 const std::function<void(int32_t)>& PerPoint = {});
// The same, each window integrated segment by segment (reference for tests
// and benchmarks).
void SmoothArrayNaive(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, TComplex* Out);

// Smooths a graph curve in place; a curve without points is left alone.
void SmoothCurve(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback);
// Smooths every curve of a list that shares the first curve's abscissae.
void SmoothList(const TSmoothingRec& Params, TCurveDataListBase& List, const TProcessProgressEvent& Callback);

// "Logarithmic Resampling and Smoothing": the logarithmic resampling with the
// record of MakeLogResampleParams, then the smoothing with the record of
// MakeSmoothingParams (two history lines).
void LogResampleAndSmoothCurve(const TSamSmoRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                               const TProcessProgressEvent& Callback);
void LogResampleAndSmoothList(const TSamSmoRec& Params, TCurveDataListBase& List, const TRange& Range,
                              const TProcessProgressEvent& Callback);

}  // namespace kelo
