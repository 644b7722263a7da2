#include "curves_window/driver/dyndrv_estimate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/statistics.h"
#include "foundation/core/errors.h"
#include "foundation/math/complex.h"

namespace kelo {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// The formulas divide and take logarithms of measured values: a result that
// is not a finite number is a failed estimation, never a start value.
double finite(double X, const char* Message) {
  if (!std::isfinite(X)) throw Exception(Message);
  return X;
}

// The largest |Z| at a point inside the range whose neighbours are both
// lower; false when the magnitude has no such peak.
bool findInnerPeak(const TCurveDataBase& Curve, const TRange& Range, double& X, TComplex& Value) {
  int32_t first = 0, last = 0;
  if (!Curve.FindIndexBounds(Range, first, last)) return false;
  double best = -1.0;
  for (int32_t i = std::max(first, 1); i <= last && i + 1 < Curve.Count; ++i) {
    const double m = Curve.GetScaledMagnitude(i);
    if (m > Curve.GetScaledMagnitude(i - 1) && m >= Curve.GetScaledMagnitude(i + 1) && m > best) {
      best = m;
      X = Curve.GetX(i);
      Curve.GetScaledValue(i, false, Value);
    }
  }
  return best >= 0.0;
}

void findExtreme(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg, bool Maximum) {
  if (!(Range.Min < Range.Max)) return;
  double m = 0.0;
  if (F == 0.0) {
    TComplex v{};
    double x = 0.0;
    bool found = Curve.IsComplex() && FindImagZeroCrossing(Curve, Range, Maximum ? -1 : 1, v, x);
    if (!found) found = Maximum ? FindMaxMagnitude(Curve, Range, x, v) : FindMinMagnitude(Curve, Range, x, v);
    // The voice-coil inductance lets |Z| rise towards high frequencies, often
    // above the resonance peak: a largest value at the upper end is no resonance.
    if (found && Maximum && x >= Range.Max) {
      double px = 0.0;
      TComplex pv{};
      if (findInnerPeak(Curve, Range, px, pv)) x = px, v = pv;
    }
    if (!found) return;
    F = x;
    m = ComplexAbs(v);
  } else {
    m = Curve.GetMagnitudeAtX(false, F);
  }
  Z = m - Rg;
}

}  // namespace

bool DynDrvCurveRange(const TCurveDataBase& Curve, TRange& Range) {
  Range = TRange{};
  if (!Curve.IsValid()) return false;
  if (const auto* g = dynamic_cast<const TCurveDataGraph*>(&Curve)) {
    if (!g->GetProcessXRange(Range)) Curve.GetXRange(Range);
  } else {
    Curve.GetXRange(Range);
  }
  const double lo = Curve.GetXMin(), hi = Curve.GetXMax();
  Range.Min = std::clamp(Range.Min, lo, hi);
  Range.Max = std::clamp(Range.Max, lo, hi);
  return Range.Min < Range.Max;
}

TComplex DynDrvCurveValue(const TCurveDataBase& Curve, double F) {
  TComplex v{};
  Curve.GetScaledValueAtX(false, false, F, v);
  return v;
}

void FindResonance(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg) {
  findExtreme(Curve, Range, F, Z, Rg, true);
}

void FindImpedanceMinimum(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg) {
  findExtreme(Curve, Range, F, Z, Rg, false);
}

void EstimateResonanceParams(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P) {
  if (!(Range.Min < Range.Max)) return;
  const char* fail = SDynDrvResonanceProblem;
  if (!(P.Re > 0.0)) P.Re = finite(DynDrvCurveValue(Curve, Range.Min).Re - P.Rg, fail);
  FindResonance(Curve, Range, P.fs, P.ZRes, P.Rg);
  if (!(P.fs > 0.0)) return;
  if (P.Qms == 0.0 || P.Qes == 0.0) {
    P.ZLevel = finite(std::sqrt(P.Re * P.ZRes), fail);
    double x = 0.0;
    TComplex v{};
    if (!FindMagnitudeLevelCrossing(Curve, Range, x, v, P.ZLevel)) throw Exception(fail);
    P.fLow = finite(x, fail);
    const double d = P.fs * P.fs - P.fLow * P.fLow;
    if (!(d > 0.0)) throw Exception(fail);
    const double r0 = finite(P.ZRes / P.Re, fail);
    // With f1 f2 = fs^2 the bandwidth f2 - f1 at the level sqrt(Re ZRes) is fs sqrt(r0) / Qms.
    if (P.Qms == 0.0) P.Qms = finite(std::sqrt(r0) * P.fs * P.fLow / d, fail);
    if (P.Qes == 0.0) P.Qes = finite(P.Qms / (r0 - 1.0), fail);
  } else if (P.ZRes > 0.0) {
    // The lower band end from the given Qms, by the same relation: f1 = fs (sqrt(h^2 + 4) - h) / 2.
    const double h = std::sqrt(P.ZRes / P.Re) / P.Qms;
    const double fLow = (std::sqrt(4.0 / (h * h) + 1.0) - 1.0) * 0.5 * h * P.fs;
    if (std::isfinite(fLow)) P.fLow = fLow;
  }
}

void EstimateSecondBranch(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P) {
  if (!Curve.IsComplex() || !(Range.Min < Range.Max)) return;
  const double hi = Range.Max;
  const double fB = std::max(Curve.GetXMin(), 0.8 * hi);
  TComplex zB = DynDrvCurveValue(Curve, fB), zH = DynDrvCurveValue(Curve, hi);
  const double wB = TwoPi * fB, wH = TwoPi * hi;
  zB.Re -= P.Rg;
  zH.Re -= P.Rg;
  double L = P.Le;
  if (!(P.Le > 0.0)) {
    const double t = (zH.Re - P.Re) / (zB.Re - P.Re) * wB / wH;
    L = (zB.Im * t - zH.Im) / (wB * t - wH);
    if (!std::isfinite(L)) return;
    if (L > 0.0) P.Le = L;
  }
  // R2 || L2 has real over imaginary part w L2 / R2.
  const double k = std::fabs((zH.Re - P.Re) / (zH.Im - wH * L));
  if (!(k > 0.0) || !std::isfinite(k)) return;
  if (!(P.Le2 > 0.0)) {
    const double le2 = (1.0 / k + k) * (zH.Re - P.Re) / wH;
    // A real part at or below Re leaves no room for a second branch.
    if (!(le2 > 0.0) || !std::isfinite(le2)) return;
    P.Le2 = le2;
  }
  if (!(P.Re2 > 0.0)) {
    const double re2 = wH * P.Le2 / k;
    if (re2 > 0.0 && std::isfinite(re2)) P.Re2 = re2;
  }
}

void EstimateVoiceCoilParams(const TCurveDataBase& Curve, const TRange& Range, TDynDrvParams& P) {
  if (!(Range.Min < Range.Max)) return;
  const char* fail = SDynDrvVoiceCoilProblem;
  try {
    if (!(P.Re > 0.0)) P.Re = finite(DynDrvCurveValue(Curve, Range.Min).Re - P.Rg, fail);
    const double hi = Range.Max;
    const double fA = std::max(Curve.GetXMin(), 0.9 * hi);
    const double wH = TwoPi * hi, wA = TwoPi * fA;
    const bool complex = Curve.IsComplex();
    const TComplex zH = DynDrvCurveValue(Curve, hi), zA = DynDrvCurveValue(Curve, fA);
    if (P.Le == 0.0 || P.ExpoLe == 0.0) {
      // The power law Im Z = (w Le)^n through the points at hi and fA.
      double lH = 0.0, lA = 0.0;
      bool have = false;
      if (complex) {
        if (zH.Im > 0.0 && zA.Im > 0.0) {
          lH = std::log(zH.Im);
          lA = std::log(zA.Im);
          have = true;
        }
      } else {
        const double mH = ComplexAbs(zH) - P.Rg, mA = ComplexAbs(zA) - P.Rg;
        const double sH = mH * mH - P.Re * P.Re, sA = mA * mA - P.Re * P.Re;
        if (sH > 0.0 && sA > 0.0) {
          lH = 0.5 * std::log(sH);
          lA = 0.5 * std::log(sA);
          have = true;
        }
      }
      if (have && P.Le == 0.0) P.Le = finite(std::exp(std::log(wH / wA) * lH / (lH - lA)) / wH, fail);
      // The exponent also for a given Le. One that the grid could not hold (a
      // reactance near 1 ohm at fA makes the quotient explode) is no start value.
      if (have && P.ExpoLe == 0.0 && P.Le > 0.0) {
        const double n = lA / std::log(wA * P.Le);
        if (n > 0.0 && n <= 3.0) P.ExpoLe = n;
      }
    }
    // Without a usable estimate the exponent starts neutral: a plain inductance.
    if (P.ExpoLe == 0.0) P.ExpoLe = 1.0;
    if (complex && P.fre == 0.0) {
      // Re (1 + f/fre)^ExpoRe: the logarithm of the relative rise against ln w is a
      // line that meets zero at ln(2 pi fre).
      const double uH = (zH.Re - P.Rg) / P.Re - 1.0;
      const double uA = (zA.Re - P.Rg) / P.Re - 1.0;
      if (uA > 0.001 && uH > uA) {
        const double luH = std::log(uH), luA = std::log(uA);
        const double lwH = std::log(wH), lwA = std::log(wA);
        const double g = (luH * lwA - luA * lwH) / (luH - luA);
        if (g > 0.0 && lwA < 16.0) {
          P.ExpoRe = finite(luH / (lwH - g), fail);
          P.fre = finite(std::exp(g) / TwoPi, fail);
        }
      }
    }
    try {
      EstimateSecondBranch(Curve, Range, P);
    } catch (...) {
      // the record stays as far as the branch got
    }
    // The minimum above the resonance: a magnitude near Re below it is no band end.
    TRange above = Range;
    if (P.fs > Range.Min && P.fs < Range.Max) above.Min = P.fs;
    FindImpedanceMinimum(Curve, above, P.fMin, P.ZMin, P.Rg);
  } catch (const std::exception&) {
    throw Exception(fail);
  }
}

void EstimateDynDrvStartValues(const TCurveDataBase& Curve, TDynDrvParams& P) {
  TRange r;
  if (!DynDrvCurveRange(Curve, r)) return;
  EstimateResonanceParams(Curve, r, P);
  EstimateVoiceCoilParams(Curve, r, P);
}

}  // namespace kelo
