#include "curves_window/driver/dyndrv_estimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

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

// The curve's points inside the range at positive frequencies, rising. A point at 0 Hz (the
// first bin of a linear grid) has no reactance but noise: its sign would pass for the
// resonance's zero crossing between it and the next point.
struct TPoint {
  double X;
  TComplex V;
};
std::vector<TPoint> pointsIn(const TCurveDataBase& Curve, const TRange& Range) {
  std::vector<TPoint> pts;
  int32_t first = 0, last = 0;
  if (!Curve.FindIndexBounds(Range, first, last)) return pts;
  for (int32_t i = std::max(first, 0); i <= last && i < Curve.Count; ++i) {
    TPoint p{Curve.GetX(i), {}};
    Curve.GetScaledValue(i, false, p.V);
    if (p.X > 0.0 && std::isfinite(p.X) && std::isfinite(p.V.Re) && std::isfinite(p.V.Im)) pts.push_back(p);
  }
  std::stable_sort(pts.begin(), pts.end(), [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
  return pts;
}

// The resonance peak: the point whose magnitude stands highest above the lowest
// magnitudes on both sides of it. Unlike the largest value or the first sign
// change of the imaginary part, neither noise at low frequencies (a tweeter's
// reactance there is near zero), nor mains hum, nor the inductive rise at the
// top end takes its place. On complex curves the nearest downward zero of the
// imaginary part within the peak's upper half is taken. False without a peak.
bool findResonancePeak(const std::vector<TPoint>& Pts, double& X, TComplex& Value) {
  const size_t n = Pts.size();
  if (n < 3) return false;
  std::vector<double> m(n), below(n), above(n);
  for (size_t i = 0; i < n; ++i) m[i] = ComplexAbs(Pts[i].V);
  below[0] = m[0];
  for (size_t i = 1; i < n; ++i) below[i] = std::min(below[i - 1], m[i]);
  above[n - 1] = m[n - 1];
  for (size_t i = n - 1; i-- > 0;) above[i] = std::min(above[i + 1], m[i]);
  size_t best = 0;
  double height = 0.0;
  // The first point too: a range that starts at or above the resonance (the
  // fit keeps fs inside the range). The last one is the inductive rise.
  for (size_t i = 0; i + 1 < n; ++i) {
    const double h = m[i] - (i == 0 ? above[i] : std::max(below[i], above[i]));
    if (h > height) height = h, best = i;
  }
  if (!(height > 0.0)) return false;
  X = Pts[best].X;
  Value = Pts[best].V;
  const double half = m[best] - 0.5 * height;
  // Outward from the peak, a pair of neighbours on either side at a time, to the
  // first zero; a side ends where its magnitudes fall below the upper half.
  const auto count = static_cast<ptrdiff_t>(n), b = static_cast<ptrdiff_t>(best);
  bool open[2] = {true, true};
  for (ptrdiff_t d = 0; d < count && (open[0] || open[1]); ++d) {
    for (int side = 0; side < 2; ++side) {
      const ptrdiff_t i = side == 0 ? b + d : b - d - 1;
      if (!open[side] || i < 0 || i + 1 >= count || (m[i] < half && m[i + 1] < half)) {
        open[side] = false;
        continue;
      }
      const TComplex& p = Pts[i].V;
      const TComplex& q = Pts[i + 1].V;
      if (p.Im > 0.0 && q.Im <= 0.0) {
        const double t = p.Im / (p.Im - q.Im);
        X = Pts[i].X + t * (Pts[i + 1].X - Pts[i].X);
        Value = TComplex{p.Re + t * (q.Re - p.Re), p.Im + t * (q.Im - p.Im)};
        return true;
      }
    }
  }
  return true;
}

// Re plus Rg: the lowest real part over the range, each point averaged over
// 1/6 octave against noise. Every term of the model adds a positive real
// part, at low frequencies the resonance too: the value at the range's lower
// end lies far above Re where the range starts near a woofer's resonance. Only
// points of a magnitude near the lowest count: noise relative to the
// magnitude would pull the real part far down where the reactance is large.
double lowestRealPart(const TCurveDataBase& Curve, const TRange& Range) {
  const std::vector<TPoint> pts = pointsIn(Curve, Range);
  double least = std::numeric_limits<double>::infinity();
  for (const TPoint& p : pts)
    if (p.X > 0.0) least = std::min(least, ComplexAbs(p.V));
  const double step = std::exp2(1.0 / 12.0);
  double lowest = std::numeric_limits<double>::infinity(), sum = 0.0;
  size_t lo = 0, hi = 0;  // the window [lo, hi) of the point i
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!(pts[i].X > 0.0)) continue;
    for (; hi < pts.size() && pts[hi].X <= pts[i].X * step; ++hi) sum += pts[hi].V.Re;
    for (; lo < i && pts[lo].X < pts[i].X / step; ++lo) sum -= pts[lo].V.Re;
    if (ComplexAbs(pts[i].V) <= 1.5 * least) lowest = std::min(lowest, sum / static_cast<double>(hi - lo));
  }
  return std::isfinite(lowest) ? lowest : DynDrvCurveValue(Curve, Range.Min).Re;
}

// Where the magnitude crosses Level last below the resonance Fs. A range that
// starts above that point (a file from 20 Hz, a woofer at 25 Hz) gives it from
// the first crossing above the resonance, f1 f2 = fs^2. NaN without either.
double lowerBandEnd(const std::vector<TPoint>& Pts, double Fs, double Level) {
  auto at = [&Pts, Level](size_t I) {
    const double a = ComplexAbs(Pts[I].V), b = ComplexAbs(Pts[I + 1].V);
    return a == b ? Pts[I].X : Pts[I].X + (Level - a) / (b - a) * (Pts[I + 1].X - Pts[I].X);
  };
  for (size_t i = Pts.size(); i-- > 1;) {
    if (Pts[i].X > Fs) continue;
    if (ComplexAbs(Pts[i - 1].V) <= Level && Level <= ComplexAbs(Pts[i].V)) return at(i - 1);
  }
  for (size_t i = 0; i + 1 < Pts.size(); ++i) {
    if (Pts[i + 1].X < Fs) continue;
    if (ComplexAbs(Pts[i].V) >= Level && Level >= ComplexAbs(Pts[i + 1].V)) return Fs * Fs / at(i);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

void findExtreme(const TCurveDataBase& Curve, const TRange& Range, double& F, double& Z, double Rg, bool Maximum) {
  if (!(Range.Min < Range.Max)) return;
  double m = 0.0;
  if (F == 0.0) {
    TComplex v{};
    double x = 0.0;
    bool found = Maximum ? findResonancePeak(pointsIn(Curve, Range), x, v)
                         : Curve.IsComplex() && FindImagZeroCrossing(Curve, Range, 1, v, x);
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
  if (!(P.Re > 0.0)) P.Re = finite(lowestRealPart(Curve, Range) - P.Rg, fail);
  FindResonance(Curve, Range, P.fs, P.ZRes, P.Rg);
  if (!(P.fs > 0.0)) return;
  if (P.Qms == 0.0 || P.Qes == 0.0) {
    P.ZLevel = finite(std::sqrt(P.Re * P.ZRes), fail);
    P.fLow = finite(lowerBandEnd(pointsIn(Curve, Range), P.fs, P.ZLevel + P.Rg), fail);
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
    if (!(P.Re > 0.0)) P.Re = finite(lowestRealPart(Curve, Range) - P.Rg, fail);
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
        // An exponent beyond what the grid holds comes from noise on a flat real part.
        const double n = luH / (lwH - g);
        if (g > 0.0 && lwA < 16.0 && n > 0.0 && n <= 3.0) {
          P.ExpoRe = n;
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
