#pragma once
// Energy-time curve (analytic signal of an impulse response), minimum-phase
// Hilbert transform (real cepstrum) and decay spectrum (spectra behind a
// window edge moving along an impulse response).
#include <cstdint>

#include "curvedata/processing/frame.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListBase;

// The decay-spectrum dialog's settings read here.
struct TDecaySpectrumParamRec {
  double RaiseTime = 0.0;  // seconds, 10 % to 90 % rise of the soft window edge
  int32_t NumCurves = 1;   // number of spectra
  bool InvertYAxis = false;  // negative parameter values
};

// ---------------------------------------------------------------- kernels on arrays

// From a packed half spectrum A of 2N doubles builds in B the spectrum
// multiplied by -j, without 0 Hz and top entries: the inverse transform of B
// is the Hilbert transform of that of A.
void QuadratureFromPacked(int64_t N, const double* A, double* B);
// Minimum phase in degrees belonging to the magnitudes Mag[0 .. K-1] of a
// half spectrum of 2K real samples; Work holds 2K doubles. Phase[0] is 0.
// Raises "There are no values to process" when every magnitude is 0.
void MinimumPhaseDeg(int64_t K, const double* Mag, double* Work, double* PhaseDeg);

// ---------------------------------------------------------------- routines

void EtcListFromSpectrum(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                         TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void EtcCurveFromSpectrum(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                          TRange& OutRange, const TProcessProgressEvent& Callback);
void EtcListFromTime(const TFourierParamRec& Params, const TCurveDataListBase& Source, TCurveDataListBase& Dest,
                     TRange& OutRange, const TProcessProgressEvent& Callback);
void EtcCurveFromTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                      TRange& OutRange, const TProcessProgressEvent& Callback);

void HilbertListFromSpectrum(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                             TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void HilbertCurveFromSpectrum(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                              TRange& OutRange, const TProcessProgressEvent& Callback);
void HilbertListFromTime(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                         TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback);
void HilbertCurveFromTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                          TRange& OutRange, const TProcessProgressEvent& Callback);

// One spectrum per destination curve (the first NumCurves of Dest), each of
// Source behind a rising window edge at evenly spaced positions over the
// processing range. The source's own processing window is restored at the end.
// The source may be one of Dest's curves: it is read from a copy then.
void DecaySpectrumToList(const TDecaySpectrumParamRec& Decay, const TFourierParamRec& Params,
                         TCurveDataGraph& Source, TRange& OutRange, TCurveDataListBase& Dest,
                         const TProcessProgressEvent& Callback);

}  // namespace kelo
