#pragma once
// Start values of the driver fit from a measured impedance curve by closed
// formulas: Re, the resonance (fs, ZRes), the quality factors, the voice-coil
// inductance and exponents, the Zeltor resistance modifier, the Klippel second
// branch, and the ends of the resonance band (fLow, fMin). Given values
// (non-zero, or positive where so noted) are kept; only missing ones are
// filled. Runs on the thread that owns the curve.
#include "curves_window/driver/dyndrv_params.h"
#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;

inline constexpr const char* SDynDrvResonanceProblem = "Problems estimating dyn-driver resonance parameter";
inline constexpr const char* SDynDrvVoiceCoilProblem = "Problems estimating dyn-driver voice coil parameter";

// The curve's processing range (a graph curve's processing window, else its
// abscissa range), both ends clamped into the curve's abscissa range. False
// when nothing remains (lo >= hi).
bool DynDrvCurveRange(const TCurveDataBase& Curve, TRange& Range);

// The curve's value at F as a complex number (magnitude-only curves give a
// real value); zero outside the curve.
TComplex DynDrvCurveValue(const TCurveDataBase& Curve, double F);

// With F = 0: the resonance (the magnitude peak that stands highest above the
// lowest values on both sides, or the range's lower end when that is highest;
// on complex curves the sign change of the imaginary part from + to - within
// the peak's upper half), F set to it; with
// F given the magnitude there. Z receives the magnitude less Rg.
void FindResonance(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg);
// The same for the impedance minimum above resonance (sign change - to +, else
// the smallest magnitude).
void FindImpedanceMinimum(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg);

// Raise SDynDrvResonanceProblem / SDynDrvVoiceCoilProblem (Exception); the
// record keeps what was written before the failure.
void EstimateResonanceParams(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P);
void EstimateVoiceCoilParams(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P);
// Complex curves only; a failure leaves the record as far as it got.
void EstimateSecondBranch(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P);

// Both steps over the curve's processing range; nothing when the range is empty.
void EstimateDynDrvStartValues(const TCurveDataBase& Curve, TDynDrvParams& P);

}  // namespace kelo
