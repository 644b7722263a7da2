#pragma once
// New curves out of several source curves: mean and standard deviation (real,
// and complex as magnitude and continuous phase with optional alignment of
// whole turns), the curves of largest and smallest mean magnitude and the one
// closest to the mean, a complex curve from two real ones and back, and the
// splicing of two curves at an abscissa with level and phase matching.
//
// The caller merges the abscissae (MergeAbscissaValues); the engines clear the
// result curves, size them for their number and append points, so a result
// may end with fewer. A result may be one of the sources: they are read from
// a copy then. A source contributes at x only inside its abscissa range and,
// when its processing window is on, inside the window.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataGraph;

// Mean and sample standard deviation of the real parts; Mean or Deviation may
// be null. No contributing source: mean 0; fewer than two: no deviation point.
void CalcMeanStdReal(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& Sources,
                     TCurveDataGraph* Mean, TCurveDataGraph* Deviation, const TProcessProgressEvent& Callback);
// Mean and deviation of magnitude and continuous phase (results hold magnitude
// and continuous phase). With AlignPhases the sources are shifted by whole
// turns to agree with a reference curve at its largest amplitude.
void CalcMeanStdComplex(const TZahlVector& Merged, const std::vector<const TCurveDataGraph*>& Sources,
                        bool AlignPhases, TCurveDataGraph* Deviation, TCurveDataGraph* Mean,
                        const TProcessProgressEvent& Callback);

enum : int32_t { sel_Minimum = 4, sel_Maximum = 8, sel_CloseToMean = 16 };

// By the trapezoidal magnitude integral over Range: the largest and smallest
// (sel_Minimum or sel_Maximum) and the one closest to MeanIntegral
// (sel_CloseToMean; the first on ties). Outputs not asked for stay null.
void SelectExtremeCurves(int32_t Flags, const TRange& Range, const std::vector<const TCurveDataGraph*>& Sources,
                         const TCurveDataGraph*& Closest, const TCurveDataGraph*& Maximum,
                         const TCurveDataGraph*& Minimum, double MeanIntegral);

// A complex curve: real and imaginary part (or, with AmplPhase, amplitude and
// phase in degrees) from two real curves, or the first part of First with the
// second part of Second when both are complex. Conjugate negates the second part.
void MakeComplexCurve(bool AmplPhase, bool Conjugate, const TZahlVector& Merged, TCurveDataGraph& Result,
                      const TCurveDataGraph& Second, const TCurveDataGraph& First);
// Two real curves from the part of Source inside its processing range: real
// and imaginary part, or amplitude and phase.
void MakeScalarCurves(bool AmplPhase, bool Conjugate, const TCurveDataGraph& Source, TCurveDataGraph& Second,
                      TCurveDataGraph& First);

enum : int32_t { sp_NoScaling = 0, sp_UpperScaled = 1, sp_LowerScaled = 2, sp_BothScaled = 3 };

// Lower up to SpliceX, Upper above, with gain and phase corrections by Mode
// that make the result continuous at SpliceX. Sources should hold magnitude
// and continuous phase (or be real). The result keeps its kind: a polar or
// real result takes magnitude and phase, another complex one re and im.
void SpliceCurves(int32_t Mode, const TZahlVector& Merged, const TCurveDataGraph& Lower, TCurveDataGraph& Result,
                  const TCurveDataGraph& Upper, double SpliceX);

}  // namespace kelo
