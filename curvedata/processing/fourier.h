#pragma once
// Fourier transforms of curves and lists: real time response -> half
// spectrum (t->f), half spectrum -> real time response (f->t), complex
// forward and inverse transforms with full spectra. Each as a list routine
// (curve i of Source into curve i of Dest) and a single-curve routine.
#include <cstdint>

#include "curvedata/processing/frame.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListBase;

// ---------------------------------------------------------------- helpers

// 2 pi X when Flag is set and Gnd is not, else 0: the angular delay of a
// forward transform, the angular modulation of an inverse one.
double DelayOmega(bool Gnd, bool Flag, double X);
// Forward (Inverse false) or inverse factor of the normalisation; StepArg is
// the "Natural" factor. Unknown codes give 1.
double NormFactor(uint8_t Norming, bool Inverse, double StepArg, int64_t N);
// Inverse factor for a half spectrum of N bins given to the inverse real FFT
// (2N real samples). The real kernel counts each positive bin once where the
// full complex inverse counts it with its mirror, hence twice the complex
// factor of 2N samples: every normalisation then undoes its forward factor.
double HalfSpectrumInverseFactor(uint8_t Norming, double Df, int64_t N);
// Multiplies complex sample i of Count/2 samples by WindowFunction(Window,
// i / (Count/2 - 1)); returns the mean weight (0 when Count < 1).
double ApplySymWindow(int32_t Window, int64_t Count, double* Data);
// Complex sample M - i := conj(sample i), i = 1 .. M/2.
void MirrorHalfSpectrum(int64_t M, double* Data);
// Exchanges the two halves of Count doubles.
void SwapSpectrumHalves(int64_t Count, double* Data);
// Multiplies Re + j Im by e^(j Angle).
void RotateByAngle(double& Re, double& Im, double Angle);
// Bin k of a packed half spectrum (forward RealTransform of real samples) at
// F = k Df, times e^(-j Omega F) (left alone where that angle is 0) and
// Factor. The packed top value is no part of the 0 Hz bin.
TComplex HalfSpectrumBin(const double* Packed, int32_t k, double Df, double Omega, double Factor);

// ---------------------------------------------------------------- routines

void FourierListTimeToFreq(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                           TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void FourierCurveTimeToFreq(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                            TRange& OutRange, const TProcessProgressEvent& Callback);
// The abscissae FourierCurveTimeToFreq gives the real time signal Source, without transforming it: Range
// from 0 Hz to the last bin, Df their step. False where the curve is not transformed that way.
bool TimeToFreqResultRange(const TFourierParamRec& Params, const TCurveDataGraph& Source, TRange& Range,
                           double& Df);

void FourierListFreqToTime(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                           TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void FourierCurveFreqToTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                            TRange& OutRange, const TProcessProgressEvent& Callback);

void FourierListForwardComplex(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                               TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void FourierCurveForwardComplex(const TFourierParamRec& Params, const TCurveDataGraph& Source,
                                TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);

void FourierListInverseComplex(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                               TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void FourierCurveInverseComplex(const TFourierParamRec& Params, const TCurveDataGraph& Source,
                                TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);

// The real transform of 2K samples and the complex transform of M values:
// the FFT for powers of two, the direct transform for any other size (which
// only UseDFT produces). UseDFT alone never forces the slower direct form.
void RealTransform(bool UseDFT, int64_t K, int32_t Sign, double* Data, const TProcessProgressEvent& Callback);
void ComplexTransform(bool UseDFT, int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback);

}  // namespace kelo
