#pragma once
// Resampling of curves and lists onto linear, zero-symmetric, logarithmic,
// ISO band and ArSinh grids. Each new value is the mean of the linearly
// interpolated curve under a triangular weight reaching from the previous to
// the next grid point, so a coarser grid also smooths instead of aliasing.
//
// The array kernels below are shared with the smoothing.
#include <cstdint>
#include <functional>
#include <vector>

#include "curvedata/processing/frame.h"
#include "curvedata/processing/resampling_params.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TCurveDataListBase;

using TPairVector = std::vector<TComplex>;

// ---------------------------------------------------------------- input vectors
// Value pairs read with KeepPolar: (value, 0), (re, im) or (magnitude, phase).

void GetCurveVectors(const TCurveDataBase& Curve, TZahlVector& X, TPairVector& Y);
// The same for one graph curve, read in place where the scaled values are the
// stored ones (no scaling, no window): a long curve is not copied. The
// pointers stay valid while the curve's arrays and A live.
struct TCurveArrays {
  TZahlVector X;
  TPairVector Y;
  const double* XPtr = nullptr;
  const TComplex* YPtr = nullptr;
  int32_t N = 0;
};
void ReadCurveArrays(const TCurveDataGraph& Curve, TCurveArrays& A);
// True when the curve's own arrays hold the values as ReadCurveArrays gives
// them (nothing to scale, no window, no offset): engines may work on them in place.
bool CurveArraysInPlace(const TCurveDataGraph& Curve);
void GetListVectors(const TCurveDataListBase& List, TZahlVector& X, std::vector<TPairVector>& Y,
                    int32_t& CurveCount);
// The smallest and largest step of the abscissae X[0..N-1] (N >= 2), in one vectorised pass; false
// where a step falls or is no number.
bool RisingSteps(const double* X, int32_t N, double& MinStep, double& MaxStep);
// A level-and-phase response read as a polyline of its real and imaginary parts cuts the chord where
// its phase turns fast between points (a flight time at the top of a log grid): the points of a
// linear grid there would lose tens of dB. PX, PY: the points X, Y (ascending) with points added
// along the path the transforms read between them (magnitude linear, the phase the shorter way, or
// the turns of a flight time where it turns the phase by more than an eighth of a turn from point
// to point), one every 5 degrees of turn. False, leaving PX and PY alone, where every interval is
// read as a straight line (dense data, turning by less than PhasorStepDeg from point to point).
// Dense data are told by a quick look first (PolylineIsThePath); Quick false reads every interval.
bool PhasorPathPoints(const double* X, const TComplex* Y, int32_t N, TZahlVector& PX, TPairVector& PY,
                      bool Quick = true);
// The same into work blocks of the thread's pool (a long curve's path takes no fresh pages each time).
struct TPathPoints {
  TWorkArray X, Y;  // Y: real and imaginary part of each point
  int32_t Count = 0;
  const double* XData() { return X.Data(); }
  const TComplex* YData() { return reinterpret_cast<const TComplex*>(Y.Data()); }
};
bool PhasorPathPoints(const double* X, const TComplex* Y, int32_t N, TPathPoints& P);
// True where the phasor path of the points is their polyline, told without a sine or cosine per point;
// false where PhasorPathPoints has to read the intervals to know.
bool PolylineIsThePath(const double* X, const TComplex* Y, int32_t N);

// The mean delay of a response of magnitudes Y[i].Re and continuous phases Y[i].Im in degrees at the
// ascending abscissae X: seconds for abscissae in Hz, 0 with fewer than two points of a magnitude.
double ContinuousPhaseDelay(const double* X, const TComplex* Y, int32_t N);
// Y with the delay Tau taken out of its continuous phases (polled, within the memory limit).
TPairVector WithoutPhaseDelay(const double* X, const TComplex* Y, int32_t N, double Tau);

// ---------------------------------------------------------------- kernels on arrays

// One linear data segment (Xa, Ya) .. (Xb, Yb) against the grid interval
// [Lo, Hi]: Falling = integral of y (Hi - x)/(Hi - Lo), Rising = integral of
// y (x - Lo)/(Hi - Lo), both over [Xa, Xb].
void IntegrateSegmentWeights(const TComplex& Ya, const TComplex& Yb, double Xa, double Xb, double Lo, double Hi,
                             TComplex& Falling, TComplex& Rising);

// Weight areas of the triangle on the grid points ... G[i-1], G[i], G[i+1] ...
double HalfSpan(double A, double B);
double HatAreaRightClipped(double Max, double Next, double Here, double Prev);
double HatAreaLeftClipped(double Min, double Prev, double Here, double Next);

// Data points X[0..N-1] (ascending) with value pairs, seen as a polyline.
class THatData {
 public:
  THatData(const double* X, const TComplex* Y, int32_t N) : X_(X), Y_(Y), N_(N) {}
  int32_t Count() const { return N_; }
  const double* X() const { return X_; }
  const TComplex* Y() const { return Y_; }
  TRange DataRange() const;
  // Linear interpolation; zero outside the data.
  TComplex ValueAt(double T) const;
  // The segment k (0 <= k <= N-2) with X[k] <= T <= X[k+1], T clamped to the data.
  int32_t SegmentOf(double T) const;

  // The grid interval [Lo, Hi] clipped to Range: the falling weight of Lo's
  // point and the rising weight of Hi's point over the linearly interpolated
  // data. Where the clipped interval reaches past the data, the data's end
  // value falls linearly to zero at the interval's clipped end.
  void IntervalWeights(const TRange& Range, double Lo, double Hi, TComplex& Falling, TComplex& Rising) const;

 private:
  const double* X_;
  const TComplex* Y_;
  int32_t N_;
};

// The triangular-weight means at the ascending grid G[0..M-1] whose outer
// neighbours are Left (below G[0]) and Right (above G[M-1]); the first area is
// clipped at Range.Min, the last at Range.Max (a single point uses the first
// rule). Sink receives (index, value) in walking order: ascending, or
// descending with Leftwards.
using TGridSink = std::function<void(int32_t Index, const TComplex& Value)>;
void ResampleOnGrid(const THatData& Data, const TRange& Range, const double* G, int32_t M, double Left,
                    double Right, bool Leftwards, const TGridSink& Sink);

// The same means, each point integrated on its own by scanning all data
// segments: the plain reading of the definition, for tests and benchmarks.
TPairVector ResampleOnGridNaive(const double* X, const TComplex* Y, int32_t N, const TRange& Range,
                                const std::vector<double>& G, double Left, double Right);

// ---------------------------------------------------------------- curves
// Single-curve routines resample the graph curve in place over Range.

void ResampleCurveLinear(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                         const TProcessProgressEvent& Callback);
void ResampleCurveLinearZeroSym(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                                const TProcessProgressEvent& Callback);
void ResampleCurveLog(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                      const TProcessProgressEvent& Callback);
void ResampleCurveLogIsoBars(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                             double Start, const TProcessProgressEvent& Callback);
void ResampleCurveArSinh(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                         const TProcessProgressEvent& Callback);
// Chooses by AbscType and the predicates.
void ResampleCurve(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                   const TProcessProgressEvent& Callback);

// ---------------------------------------------------------------- lists
// Range: used when valid for a linear scale, else the first curve's range.

void ResampleListLinear(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                        const TProcessProgressEvent& Callback);
void ResampleListLinearZeroSym(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                               const TProcessProgressEvent& Callback);
void ResampleListLog(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                     const TProcessProgressEvent& Callback);
void ResampleListLogIsoBars(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                            const TProcessProgressEvent& Callback);
void ResampleListArSinh(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                        const TProcessProgressEvent& Callback);
void ResampleList(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                  const TProcessProgressEvent& Callback);

}  // namespace kelo
