#pragma once
// Transform kernels: transform sizes, the complex FFT and direct DFT, the real
// transforms with the packed spectrum layout, window functions and edge weights.
//
// Complex data: M values as 2M doubles (Re, Im of value k at 2k and 2k + 1).
// Sign +1 is the forward transform with kernel e^(-2 pi j n k / M), -1 the
// inverse with the positive exponent. No scaling in either direction.
//
// Packed real spectrum of 2N real samples (forward RealFFT / RealDFT):
// [0] X[0], [1] X[N] (both real), [2k], [2k + 1] Re and Im of X[k], k = 1 .. N - 1,
// with X[k] = sum over n of x[n] e^(-2 pi j n k / 2N). The inverse returns N times
// the samples.
//
// The kernels poll the progress callback with Steps = 0 now and then and raise
// "The process has been aborted" when it sets Abort; the data is then left
// partly transformed. A length the kernel cannot take raises EYDSystem.
// Re-entrant; the FFT keeps per-size twiddle tables in a process-wide cache.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Power-of-two transform size for N samples: the next power of two P >= N,
// doubled when P lies between 1.1 N and 1.5 N (1000 -> 1024, 900 -> 2048);
// 1 for N <= 1, EYDSystem for N beyond 2^56.
int64_t FFTSizeFor(int64_t N);
// True for 2, 4, 8, ...; false for 1 and for anything else.
bool IsPowerOfTwo(int64_t N);

// M must be a power of two (1 included).
void ComplexFFT(int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback = {});
// Any M >= 1; O(M^2) with one temporary array of M values.
void ComplexDFT(int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback = {});
// 2N real samples <-> packed spectrum, in place. N a power of two (1 included).
void RealFFT(int64_t N, int32_t Sign, double* Data, const TProcessProgressEvent& Callback = {});
// Forward RealFFT of the 2N samples Src[i] * Scale + Offset (product and sum
// rounded apart) into Data, which must not overlap Src: the same bits as copying
// them into Data and calling RealFFT(N, 1, Data), with the copy folded into the
// transform's first pass where the length allows. N a power of two (1 included).
void RealFFTScaled(int64_t N, const double* Src, double Scale, double Offset, double* Data,
                   const TProcessProgressEvent& Callback = {});
// The same on top of ComplexDFT, any N >= 1.
void RealDFT(int64_t N, int32_t Sign, double* Data, const TProcessProgressEvent& Callback = {});

// Vector forms: the vector must hold at least 2M (2N) doubles.
void ComplexFFT(int64_t M, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback = {});
void ComplexDFT(int64_t M, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback = {});
void RealFFT(int64_t N, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback = {});
void RealDFT(int64_t N, int32_t Sign, TZahlVector& Data, const TProcessProgressEvent& Callback = {});

// Window codes
constexpr int32_t win_Rectangular = 0;
constexpr int32_t win_Hann = 1;
constexpr int32_t win_Hamming = 2;
constexpr int32_t win_Blackman = 3;
// Edge shapes and sides of WindowEdgeWeight
constexpr int32_t we_Hard = 0;
constexpr int32_t we_Cosine = 1;
constexpr int32_t ws_Begin = 0;
constexpr int32_t ws_End = 1;

// Weight at position X (0 .. 1) of the window; codes 1 to 3 repeat with period 1,
// an unknown code gives 1.
double WindowFunction(int32_t Code, double X);
// X / K, K = (arccos(-0.8) - arccos(0.8)) / pi: the share of a cosine ramp over
// which it rises from 10 % to 90 %. Turns a rise time into a whole ramp length.
double ApplyTaperFactor(double X);
// (1 + cos(pi T)) / 2 for T in [0, 1] (clamped there): the raised cosine of
// every window edge, within 3e-16 of the exact value. It comes from a
// polynomial of ours, and RaisedCosines gives the same bits for many at once.
double RaisedCosine(double T);
void RaisedCosines(const double* T, double* W, int64_t N);
// (1 + cos(pi (B - X) / (B - A))) / 2: 0 at X = A, 1 at X = B; beyond them the same formula.
double CosineRamp(double A, double B, double X);
// One window edge: Side 0 rising (window begins), 1 falling (window ends),
// other sides weight 1; side 2 raises EYDSystem(224).
double WindowEdgeWeight(int32_t Side, int32_t Shape, double A, double B, double X);
// A window rising over [A1, A2] and falling over [B1, B2]; where the two cosine
// ramps overlap, the falling one wins.
double WindowWeight(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2,
                    double X);
// WindowWeight at X[0 .. N) into W, with the same bits.
void WindowWeights(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2, const double* X,
                   double* W, int64_t N);
// A window of a lower and an upper bound, each with a hard or a raised-cosine
// edge between its outer and inner abscissa (a marker graph's processing
// window): weight 0 beyond the outer abscissae, the edge between, and 1 inside
// the bounds the window has (Kind 0: lower only, 1: upper only, 2: both). In
// image mode a hard bound weighs 1/2 on itself and the rest 0.
struct TBoundWindow {
  bool Lower = false, Upper = false;
  bool LowerSoft = false, UpperSoft = false;
  double X10 = 0.0, X11 = 0.0, X21 = 0.0, X20 = 0.0;  // lower outer, inner; upper inner, outer
  int32_t Kind = 0;
  bool ImageMode = false;
};
double BoundWindowWeight(const TBoundWindow& W, double X);
void BoundWindowWeights(const TBoundWindow& W, const double* X, double* Out, int64_t N);
// The bulk weights use vectors of at most this many lanes (8: the widest, 4:
// AVX2 at most, 0: the plain loops); tests compare every form the processor has.
void LimitWindowWeightLanes(int32_t MaxLanes);
// The closed ranges of X at which WindowEdgeWeight and WindowWeight give exactly
// 1 (Min > Max: none): bulk readers take the values there as they are and weigh
// only the points outside. A NaN edge leaves no range.
TRange WindowEdgeUnitRange(int32_t Side, int32_t Shape, double A, double B);
TRange WindowUnitRange(int32_t ShapeBegin, int32_t ShapeEnd, double A1, double A2, double B1, double B2);

}  // namespace kelo
