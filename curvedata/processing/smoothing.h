#pragma once
// Smoothing of curves and lists: every value becomes the mean of the linearly
// interpolated curve under a triangular weight around the point's own
// abscissa, over a window of constant width (linear) or a fraction of an
// octave (logarithmic). The abscissae stay.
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

// Cumulative integrals of y and x y over the polyline, held in double-double
// so that differences of far-apart sums keep their precision. Only every
// 64th point keeps its sums (about one byte per point); a cursor adds the
// few segments from there to its own point in plain double, relative to the
// checkpoint's abscissa, so windows moving along the data cost a step per
// point and no memory traffic.
class TPrefixMoments {
 public:
  struct DD {
    double Hi = 0.0;
    double Lo = 0.0;
  };
  struct Prefix {
    DD S0, S1;  // integral of y, of x y, up to the point
  };
  // Sums over the segments from a checkpoint C to a point: of y, of (x - x_C) y.
  struct Local {
    double S0 = 0.0;
    double S1 = 0.0;
  };
  // One moving end of the windows: the segment found last and the local sums up to point K.
  struct TCursor {
    int32_t Hint = 0;
    int32_t K = -1;
    Local Re, Im;
  };
  TPrefixMoments(const double* X, const TComplex* Y, int32_t N);
  TPrefixMoments(const TPrefixMoments&) = delete;
  TPrefixMoments& operator=(const TPrefixMoments&) = delete;
  // The integral of y (x - R) over [P, Q] inside the data (P <= Q). Each end
  // keeps its own cursor; ends that move monotonically are cheapest.
  TComplex Moment(double P, double Q, double R, TCursor& CP, TCursor& CQ) const;

 private:
  int32_t locate(double T, int32_t& Hint) const;
  TComplex pieceMoment(double A, double B, const TComplex& Ya, const TComplex& Yb, double R) const;
  TComplex valueIn(int32_t K, double T) const;
  void moveTo(TCursor& C, int32_t K) const;
  const double* X_;
  const TComplex* Y_;
  int32_t N_;
  bool Complex_ = false;
  // Sums at every 64th point: real part, then imaginary part for complex data.
  std::vector<Prefix> Checkpoints_;
};

// Smooths Y[0..N-1] at the abscissae X into Out. PerPoint (optional) is
// called with each index after its value was written (abort checks).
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
