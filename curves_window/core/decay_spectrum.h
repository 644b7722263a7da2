#pragma once
// The decay spectrum of one curve as a curves window computes it: the impulse
// response (a spectrum is transformed to time first), cut to the window the
// user set in the dialog, the spectra behind an edge sliding along it, and the
// optional resampling and smoothing of those spectra. Plain C++; the thread of
// the curves window runs it in its worker.
#include <cstdint>

#include "app/docwin/winblock.h"
#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListBase;

// The window record of the settings and the record the curves take.
TProcWinRec ToProcWinRec(const TDecayProcessWindow& W);
TDecayProcessWindow ToDecayProcessWindow(const TProcWinRec& W);

// Multiplies the values by the window's weights and keeps only the points
// between its outer edges; an inactive window changes nothing.
void ApplyWindowAndCrop(const TProcWinRec& Window, TCurveDataGraph& Curve);

// Octaves of a range for the smoothing width: log2(upper / lower) for a
// positive range, log2(lower / upper) for a negative one, else 0.
double DecayRangeOctaves(const TRange& R);

// The spectra of Source into the first Rec.NumCurves curves of Result (the
// caller made them), each curve's parameter value the edge position in
// seconds (negated with Rec.InvertYAxis). OutRange: the frequency range of
// the result. Callback: one step per spectrum, one per curve of the
// resampling; it answers abort. Raises the engines' messages.
void DecaySpectrumOfCurve(const TWekDecayParamRec& Rec, const TCurveDataGraph& Source, TCurveDataListBase& Result,
                          TRange& OutRange, const TProcessProgressEvent& Callback);

}  // namespace kelo
