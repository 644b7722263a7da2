/*
 * Divides or multiplies a curve's magnitudes and shifts its phases by a reference, and fills
 * curves with synthetic test responses. The fixed-reference routines first reduce their input to
 * one magnitude and phase pair, which normalizeToRef then applies to the points First to Last.
 * NormalizeCurveToCurve instead has TRefReader read a second curve at the abscissa of each point.
 * Both paths go through TApartFromDest, which copies a source that is also the destination before
 * emptying it, so a reference must be read beforehand or from the copies. The test fills append to
 * a curve whose abscissa is already sized.
 */
#include "curvedata/model/normalise.h"

#include <cmath>
#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "curvedata/model/source_copies.h"

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/complex.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"
#include "foundation/math/phase_delay.h"
#include "foundation/text/units.h"

namespace kelo {

const char* const SNormCurveNotAssigned = "Normalizing curve not assigned.";

std::string NormRefOutsideText(const TCurveDataGraph& Curve, double X) {
  TRange R;
  int32_t First = 0, Last = 0, Lo = 0, Hi = 0;
  // Without a processing index range the message quotes the whole abscissa range instead.
  if (!Curve.GetProcessIndexRange(R, First, Last, Lo, Hi)) Curve.GetXRange(R);
  auto text = [&Curve](double V) { return FormatValueWithUnit(4, Curve.XUnit, V); };
  return "The reference x-axis value " + text(X) + " lies outside the curve \"" + Curve.GetLegend() + "\" (" +
         text(R.Min) + " ... " + text(R.Max) + ").";
}

namespace {

// With W = 6 and R = 2, Mode 0 gives 3 and Mode 1 gives 12. The floor on the divisor is positive,
// so a tiny negative R also becomes +NormalizeMinDivisor; larger negative ones keep their sign,
// which is why callers that need a magnitude take fabs of the result.
double ScaleBy(int32_t Mode, double W, double R) {
  switch (Mode) {
    case 0:
      return W / (std::fabs(R) < NormalizeMinDivisor ? NormalizeMinDivisor : R);
    case 1:
      return W * R;
    default:
      return 0.0;
  }
}

double ShiftBy(int32_t Mode, double W, double R) {
  switch (Mode) {
    case 0:
      return W - R;
    case 1:
      return W + R;
    default:
      return 0.0;
  }
}

// Type 1 counts here too: it leaves the phase as it is, but the result must still be able to hold
// a continuous phase taken over from the source.
bool TouchesPhase(int32_t Type) { return Type != 0 && Type != 4; }

// Appends a (magnitude, phase in degrees) pair in the form Dest holds.
void AppendPolar(TCurveDataBase& Dest, double X, double M, double P) {
  // The flag on Dest decides how the stored pair is read back, so it has to be set before the
  // first point is appended.
  if (Dest.IsContinuousPhase())
    Dest.AddPoint(X, M, P);
  else
    Dest.AddComplexPoint(ComplexFromPolarDeg(M, P), X);
}

TComplex MagPhaseAt(const TCurveDataGraph& C, int32_t Index) {
  TComplex V;
  C.GetDisplayValue(bt_Ampl_Phase, Index, true, V);
  return V;
}


// When Dest is one of the sources, a caller's sizing would have erased it: the
// sources are read from copies and Dest is sized here to hold just the
// result, as a fresh destination of Self's kind would be.
class TApartFromDest {
 public:
  TApartFromDest(std::vector<const TCurveDataGraph*> Sources, TCurveDataBase& Dest, int32_t First, int32_t Last)
      : Apart(SourcesApartFrom(Sources, {&Dest}, Copies)) {
    // No copies means that Dest is none of the sources, and the caller's sizing stands.
    if (Copies.empty()) return;
    // Read before Init, because Sources[0] may be Dest itself and still points to the original,
    // not to the copy.
    const bool Complex = Sources[0]->IsComplex();
    // A shared abscissa would carry the result into the curves that share it.
    if (Dest.Abscissa.Shared) Dest.SetAbscissa(TCurveArrayRec{}, Complex, true);
    // First = 3 and Last = 7 make room for 5 points; an empty range, with Last below First, gives
    // 0 rather than a negative size.
    Dest.Init(std::max(0, Last - First + 1), Complex ? 1 : 0);
    Dest.SetContinuousPhase(false);
  }
  const TCurveDataGraph& operator[](size_t k) const { return *Apart[k]; }

 private:
  // Must stay declared before Apart: members are initialised in this order, and the initialiser of
  // Apart fills Copies.
  std::vector<std::unique_ptr<TCurveDataGraph>> Copies;
  std::vector<const TCurveDataGraph*> Apart;
};

void normalizeToRef(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last, int32_t Mode,
                    int32_t Type, const TComplex& Ref);

}  // namespace

void NormalizeCurveToRef(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                         int32_t Mode, int32_t Type, const TComplex& Ref) {
  // S owns the copy that is read below, so it has to live until normalizeToRef returns.
  const TApartFromDest S({&Self}, Dest, First, Last);
  normalizeToRef(S[0], Dest, First, Last, Mode, Type, Ref);
}

namespace {

void normalizeToRef(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last, int32_t Mode,
                    int32_t Type, const TComplex& Ref) {
  const bool Complex = Self.IsComplex();
  if (Complex && TouchesPhase(Type)) Dest.SetContinuousPhase(Self.IsContinuousPhase());
  for (int32_t d = First; d <= Last; ++d) {
    PollAbortAt(int64_t{d} - First);
    const double X = Self.GetX(d);
    if (Complex) {
      // Both parts are read even when just one is normalised, so that the other can be written
      // back unchanged.
      TComplex MP = MagPhaseAt(Self, d);
      // For Type 6 and Ref (2, 30), a point of magnitude 6 and phase 50 becomes (3, 20) in Mode 0
      // and (12, 80) in Mode 1.
      if (Type == 1 || Type == 6) MP.Re = std::fabs(ScaleBy(Mode, MP.Re, Ref.Re));
      if (Type == 5 || Type == 6) MP.Im = ShiftBy(Mode, MP.Im, Ref.Im);
      AppendPolar(Dest, X, MP.Re, MP.Im);
    } else if (Type == bt_Phase) {
      TComplex W;
      Self.GetDisplayValue(bt_Real, d, true, W);
      Dest.AddPoint(X, ShiftBy(Mode, W.Re, Ref.Re), 0.0);
    } else {
      TComplex W;
      Self.GetDisplayValue(Type, d, true, W);
      Dest.AddPoint(X, ScaleBy(Mode, W.Re, Ref.Re), W.Im);
    }
  }
}

}  // namespace

void NormalizeCurveToValues(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                            int32_t Mode, int32_t Type, double Value1, double Value2) {
  TComplex Ref;
  switch (Type) {
    case 1:
      Ref = TComplex{Value1, 0.0};
      break;
    case 5:
      Ref = TComplex{1.0, Value1};
      break;
    case 6:
      // Value1 = 3 and Value2 = 4 become magnitude 5 and a phase of about 53.13 degrees.
      ComplexToPolarDeg(TComplex{Value1, Value2}, Ref.Re, Ref.Im);
      break;
    default:
      break;
  }
  NormalizeCurveToRef(Self, Dest, First, Last, Mode, Type, Ref);
}

void NormalizeCurveAtX(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                       int32_t Mode, int32_t Type, double X) {
  // Outside, the reference would be 0 and every value divided by the smallest divisor.
  if (!Self.IsInProcessWindowAt(X)) throw Exception(NormRefOutsideText(Self, X));
  TComplex Ref;
  // Ref is a local value filled before NormalizeCurveToRef can empty Dest, so Dest may be Self.
  Self.GetDisplayValueAtX(bt_Ampl_Phase, true, X, false, Ref);
  NormalizeCurveToRef(Self, Dest, First, Last, Mode, Type, Ref);
}

void NormalizeCurveToMax(const TCurveDataGraph& Self, TCurveDataBase& Dest, int32_t First, int32_t Last,
                         int32_t Mode, int32_t Type) {
  TComplex Ref;
  int32_t Index = -1;
  // Index is tested as well as the return value, so MagPhaseAt is never asked for the starting
  // value -1.
  if (Self.FindExtremum(First, Last, Index, ExtremumMax, bt_Mag) && Index >= 0) Ref = MagPhaseAt(Self, Index);
  NormalizeCurveToRef(Self, Dest, First, Last, Mode, Type, Ref);
}

void NormalizeCurveToCurveAtParam(const TCurveDataGraph& Self, const TCurveDataGraph& RefCurve,
                                  TCurveDataBase& Dest, int32_t First, int32_t Last, int32_t Mode, int32_t Type) {
  TComplex Ref;
  // Has to come before S is built: when Dest is RefCurve, building S empties the curve that is
  // read here.
  RefCurve.GetDisplayValueAtX(bt_Ampl_Phase, true, Self.GetParamValue(), false, Ref);
  const TApartFromDest S({&Self, &RefCurve}, Dest, First, Last);
  normalizeToRef(S[0], Dest, First, Last, Mode, Type, Ref);
}

namespace {
void normalizeToCurve(const TCurveDataGraph& Self, const TCurveDataGraph& N, TCurveDataBase& Dest, int32_t First,
                      int32_t Last, int32_t Mode, int32_t Type);
}  // namespace

void NormalizeCurveToCurve(const TCurveDataGraph& Self, const TCurveDataGraph* NormCurve, TCurveDataBase& Dest,
                           int32_t First, int32_t Last, int32_t Mode, int32_t Type) {
  // Checked before Apart is built, so a missing curve leaves Dest untouched and the null pointer
  // is never dereferenced as Apart[1].
  if (NormCurve == nullptr) throw Exception(SNormCurveNotAssigned);
  const TApartFromDest Apart({&Self, NormCurve}, Dest, First, Last);
  normalizeToCurve(Apart[0], Apart[1], Dest, First, Last, Mode, Type);
}

namespace {

// A normalizing curve of real and imaginary parts read at X between its points. Its phase between
// two points runs the shorter way round with its mean delay (MeanPhaseDelay) taken out: a flight time
// turns the phase of a log grid's top points by more than half a turn from point to point, which the
// shorter way alone would take for a turn backwards. Dense curves, where the delay turns the phase by
// less than an eighth of a turn from point to point, are read the shorter way as they are.
class TRefReader {
 public:
  explicit TRefReader(const TCurveDataGraph& N) : N_(N) {
    // On each early return Tau_ stays 0, which makes At and MagPhaseAt read the curve without a
    // delay.
    if (!N.IsComplex() || N.IsPolarComplex() || N.Count < 3) return;
    TMeanDelay Mean(360.0);
    double MaxStep = 0.0, LastX = 0.0;
    TComplex V;
    for (int32_t k = 0; k < N.Count; ++k) {
      PollAbortAt(k);
      const double X = N.GetX(k);
      // Written as a negated comparison so that a NaN abscissa stops here too; equal neighbours
      // are allowed.
      if (k > 0 && !(X >= LastX)) return;  // not rising: no delay to follow
      if (k > 0) MaxStep = std::max(MaxStep, X - LastX);
      LastX = X;
      N.GetScaledValue(k, false, V);
      // A zero value has no phase and a non-finite one would spoil the mean. Such points are left
      // out of the delay, though their spacing still counts in MaxStep.
      if ((V.Re != 0.0 || V.Im != 0.0) && std::isfinite(V.Re) && std::isfinite(V.Im))
        Mean.Add(X, std::atan2(V.Im, V.Re) * (180.0 / std::numbers::pi));
    }
    const double T = Mean.Delay();
    // The widest step decides. A delay of 0.01 turns the phase by 36 degrees over a step of 10,
    // which leaves Tau_ at 0, and by 72 degrees over a step of 20, which sets it.
    if (std::isfinite(MaxStep) && std::fabs(T) * MaxStep * 360.0 > 45.0) Tau_ = T;
  }

  // The complex value at X: between the points from magnitude and phase, as types 1 and 5 read it.
  // The parts themselves would cut the chord of a phase that turns fast, the level falling dBs
  // between the points of a reference on another grid.
  TComplex At(double X) const {
    TComplex V;
    if (!N_.IsComplex() || N_.IsPolarComplex()) {
      N_.GetScaledValueAtX(false, false, X, V);
      return V;
    }
    if (Tau_ == 0.0) {
      N_.GetDisplayValueAtX(bt_Ampl_Phase, true, X, true, V);
      return ComplexFromPolarDeg(V.Re, V.Im);
    }
    // A negative index is raised to 0, so the first two points serve there.
    const int32_t i = std::max(N_.IndexAt(X), 0);
    // From the last point on there is no right neighbour, so its value is returned without
    // interpolation.
    if (i >= N_.Count - 1) {
      N_.GetScaledValue(N_.Count - 1, false, V);
      return V;
    }
    TComplex A, B;
    N_.GetScaledValue(i, false, A);
    N_.GetScaledValue(i + 1, false, B);
    const double X1 = N_.GetX(i), X2 = N_.GetX(i + 1);
    // Each end is turned by the angle for its own abscissa, which leaves just the slow remainder
    // of the phase between them. The result must then be turned back at X itself, or the delay
    // would be restored for the wrong place.
    V = InterpolateComplexPhasor(Turned(A, X1, 1.0), Turned(B, X2, 1.0), X, X1, X2);
    return Turned(V, X, -1.0);
  }

  // Magnitude and phase in degrees at X (types 1 and 5).
  TComplex MagPhaseAt(double X) const {
    TComplex V;
    N_.GetDisplayValueAtX(bt_Ampl_Phase, true, X, true, V);
    // The magnitude read above is kept. Only the phase is replaced, and atan2 delivers it within
    // -180 to 180 degrees.
    if (Tau_ != 0.0) {
      const TComplex W = At(X);
      V.Im = std::atan2(W.Im, W.Re) * (180.0 / std::numbers::pi);
    }
    return V;
  }

 private:
  // V with the delay taken out (Sign 1) or put back (Sign -1) at X.
  TComplex Turned(const TComplex& V, double X, double Sign) const {
    // Rotates V by Sign * X * Tau_ turns. With X = 100 and Tau_ = 0.0025 that is a quarter turn,
    // so (0, -1) with Sign 1 becomes (1, 0), and Sign -1 brings it back.
    const double W = Sign * 2.0 * std::numbers::pi * X * Tau_, c = std::cos(W), s = std::sin(W);
    return {V.Re * c - V.Im * s, V.Re * s + V.Im * c};
  }

  // Held by reference: the curve must outlive the reader.
  const TCurveDataGraph& N_;
  // Delay in the reciprocal unit of the abscissa; exactly 0 selects reading without it.
  double Tau_ = 0.0;
};

void normalizeToCurve(const TCurveDataGraph& Self, const TCurveDataGraph& N, TCurveDataBase& Dest, int32_t First,
                      int32_t Last, int32_t Mode, int32_t Type) {
  const bool Complex = Self.IsComplex();
  // Phases are subtracted in unwrapped form only if both curves hold them that way, for example
  // 400 - 370 = 30 degrees. Otherwise the result is stored as real and imaginary parts.
  const bool Polar = Complex && TouchesPhase(Type) && Self.IsContinuousPhase() && N.IsContinuousPhase();
  Dest.SetContinuousPhase(Polar);
  TRange NR;
  N.GetXRange(NR);
  const TRefReader Ref(N);
  for (int32_t d = First; d <= Last; ++d) {
    PollAbortAt(int64_t{d} - First);
    const double X = Self.GetX(d);
    // The result can hold fewer points than First..Last. The negated test also drops a NaN
    // abscissa.
    if (!(X >= NR.Min && X <= NR.Max)) continue;
    if (!Complex) {
      TComplex W, NV;
      if (Type == bt_Phase) {
        Self.GetDisplayValue(bt_Real, d, true, W);
        N.GetDisplayValueAtX(bt_Real, true, X, true, NV);
        Dest.AddPoint(X, ShiftBy(Mode, W.Re, N.IsComplex() ? NV.Im : NV.Re), 0.0);
      } else if (Type == bt_Real || Type == bt_Ampl || Type == bt_Complex) {
        Self.GetDisplayValue(Type, d, true, W);
        N.GetDisplayValueAtX(Type, true, X, true, NV);
        Dest.AddPoint(X, std::fabs(ScaleBy(Mode, W.Re, NV.Re)), W.Im);
      } else {
        // For the remaining types a real curve's point is passed on without being normalised.
        Self.GetScaledValue(d, false, W);
        Dest.AddComplexPoint(W, X);
      }
      continue;
    }
    switch (Type) {
      case 1:
      case 5: {
        TComplex MP = MagPhaseAt(Self, d);
        const TComplex NMP = Ref.MagPhaseAt(X);
        if (Type == 1)
          MP.Re = std::fabs(ScaleBy(Mode, MP.Re, NMP.Re));
        else
          MP.Im = ShiftBy(Mode, MP.Im, N.IsComplex() ? NMP.Im : NMP.Re);
        // Polar is also the flag given to Dest above, so the form appended here matches the one
        // Dest expects.
        if (Polar)
          Dest.AddPoint(X, MP.Re, MP.Im);
        else
          Dest.AddComplexPoint(ComplexFromPolarDeg(MP.Re, MP.Im), X);
        break;
      }
      case 6: {
        TComplex W, NV;
        // W and NV must be in the same form: magnitude and degrees when Polar is set, real and
        // imaginary parts otherwise.
        Self.GetScaledValue(d, Polar, W);
        if (Polar)
          N.GetScaledValueAtX(true, false, X, NV);
        else
          NV = Ref.At(X);
        if (Polar) {
          Dest.AddPoint(X, std::fabs(ScaleBy(Mode, W.Re, NV.Re)), ShiftBy(Mode, W.Im, NV.Im));
        } else if (Mode == 0) {
          // Complex division by way of the conjugate: W = (0, 2) over NV = (0, 1) has Q = 1 and
          // gives (2, 0).
          double Q = NV.Re * NV.Re + NV.Im * NV.Im;
          // The floor applies to the squared magnitude here, so it takes effect for references
          // below about 3.2e-8. A zero reference gives (0, 0) for finite W, since both numerators
          // vanish.
          if (Q < NormalizeMinDivisor) Q = NormalizeMinDivisor;
          Dest.AddPoint(X, (W.Re * NV.Re + W.Im * NV.Im) / Q, (W.Im * NV.Re - W.Re * NV.Im) / Q);
        } else if (Mode == 1) {
          // Reverses the division: (2, 0) times (0, 1) is (0, 2) again.
          Dest.AddPoint(X, W.Re * NV.Re - W.Im * NV.Im, W.Re * NV.Im + W.Im * NV.Re);
        } else {
          // Other modes yield zeros, as ScaleBy and ShiftBy do.
          Dest.AddPoint(X, 0.0, 0.0);
        }
        break;
      }
      default:
        break;  // nothing to normalise: the point is left out
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Test responses

TComplex PistonTestResponse(double F, double ThetaDeg) {
  constexpr double a = 0.15, r = 2.0;
  const double S = std::numbers::pi * a * a;
  const double k = WaveNumber(F);
  // On the axis the argument is 0 at each frequency, so the magnitude there does not depend on F.
  const double D = Jinc(k * a * std::sin(ThetaDeg * std::numbers::pi / 180.0));
  // S / (2 pi r) reduces to a * a / (2 r) = 0.0225 / 4 = 0.005625, which is then scaled by air
  // density and directivity.
  const double M = AirRho() * S * D / (2.0 * std::numbers::pi * r);
  // The phase -k r is the travel over the distance r, so it falls steadily as F rises.
  return TComplex{M * std::cos(-k * r), M * std::sin(-k * r)};
}

namespace {

// The sized length of the abscissa, not the number of points held so far, which grows while the
// fills append.
int32_t SampleCount(const TCurveDataBase& Curve) { return Curve.Abscissa.Count; }

// The limits are a tenth of the range's own ends: -1 to 1 gives a rectangle from -0.1 to 0.1. A
// sample exactly on an edge gets 0.5, the mean of both sides, to which a Fourier integral
// converges at a jump.
double RectAt(double T, const TRange& Range) {
  const double A = 0.1 * Range.Min, B = 0.1 * Range.Max;
  if (T == A || T == B) return 0.5;
  return (A < T && T < B) ? 1.0 : 0.0;
}

}  // namespace

void FillTestResponseFreq(int32_t Kind, const TRange& Range, TCurveDataBase& Curve, double Corner) {
  const int32_t N = SampleCount(Curve);
  // Kind 0 is spaced linearly and can therefore start at 0 Hz; a logarithmic scale needs positive
  // limits.
  const int32_t Scale = Kind == 0 ? st_Linear : st_LogPos;
  for (int32_t i = 0; i < N; ++i) {
    const double F = ScaleSampleValue(Scale, i, N, 1.0, 0.0, Range.Min, Range.Max);
    const double W = F / Corner;
    TComplex H;
    // Shared denominator of kinds 1 to 3. At the corner, W = 1, it is (0, 0.5), so the low-pass
    // gives (0, -2) and the high-pass (0, 2), both of magnitude 2.
    const TComplex Den{1.0 - W * W, W / 2.0};
    switch (Kind) {
      case 0:
        // Both band edges, W = 0 and W = 1, get the half value of a jump.
        H.Re = W < 1.0 ? (W == 0.0 ? 0.5 : 1.0) : (W == 1.0 ? 0.5 : 0.0);
        break;
      case 1:
        H = ComplexDiv(TComplex{1.0, 0.0}, Den);
        break;
      case 2:
        H = ComplexDiv(TComplex{-W * W, 0.0}, Den);
        break;
      case 3:
        // The numerator is the conjugate of Den, so the magnitude stays 1 and only the phase
        // turns, reaching (-1, 0) at W = 1.
        H = ComplexDiv(TComplex{1.0 - W * W, -W / 2.0}, Den);
        break;
      case 8:
      case 9:
        H = PistonTestResponse(F, Curve.GetParamValue());
        break;
      default:
        break;
    }
    Curve.AddComplexPoint(H, F);
  }
}

void FillTestResponseTime(int32_t Kind, const TRange& Range, TCurveDataBase& Curve, double Frequency) {
  const int32_t N = SampleCount(Curve);
  const double W0 = FreqToOmega(Frequency);
  for (int32_t i = 0; i < N; ++i) {
    const double T = ScaleSampleValue(st_Linear, i, N, 1.0, 0.0, Range.Min, Range.Max);
    double V = 0.0;
    switch (Kind) {
      case 4:
        V = RectAt(T, Range);
        break;
      case 5:
        V = std::sin(W0 * T);
        break;
      case 6:
        V = std::cos(W0 * T);
        break;
      case 7:
        // Equals 1 at T = 0 and 1/e at T = 1 / W0; negative times give values above 1.
        V = std::exp(-T * W0);
        break;
      default:
        break;
    }
    Curve.AddPoint(T, V, 0.0);
  }
}

void FillTestResponseTimeSym(int32_t Kind, const TRange& Range, TCurveDataBase& Curve) {
  const int32_t N = SampleCount(Curve);
  for (int32_t i = 0; i < N; ++i) {
    const double T = ScaleSampleValue(st_Linear, i, N, 1.0, 0.0, Range.Min, Range.Max);
    Curve.AddPoint(T, Kind == 10 ? RectAt(T, Range) : 0.0, 0.0);
  }
}

void FillTestDirectivity(int32_t Kind, const TRange& Range, TCurveDataBase& Curve) {
  // Any other kind is computed at 0 Hz.
  const double F = Kind == 8 ? 2000.0 : (Kind == 9 ? 5000.0 : 0.0);
  const int32_t N = SampleCount(Curve);
  for (int32_t i = 0; i < N; ++i) {
    const double Theta = ScaleSampleValue(st_Linear, i, N, 1.0, 0.0, Range.Min, Range.Max);
    Curve.AddComplexPoint(PistonTestResponse(F, Theta), Theta);
  }
  // Here the parameter holds the frequency, whereas FillTestResponseFreq reads it as the angle.
  Curve.SetParamValue(F);
}

}  // namespace kelo
