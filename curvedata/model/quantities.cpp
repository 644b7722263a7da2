/*
 * Turns one stored value into the quantity to be shown, as a pure calculation without state.
 * ValueToQuantity takes real values or real and imaginary parts, PolarValueToQuantity takes
 * magnitude and degrees and hands real values on to the former. Single quantities are returned in
 * R.Re with R.Im left at 0.
 */
#include "curvedata/model/quantities.h"

#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

// The offset is subtracted after the halving, so it is not halved itself: magnitude 100 is 40 dB,
// or 20 dB as a power level, and an offset of 5 leaves 15.
double LevelOf(double Magnitude, bool IsPowerLevel, double LevelOffset) {
  double L = AmplitudeToDB(Magnitude);
  if (IsPowerLevel) L *= 0.5;
  return L - LevelOffset;
}

double PhaseDeg(const TComplex& V) {
  return SafeArcTan2(V.Im, V.Re) * (180.0 / M_PI);
}

}  // namespace

void ValueToQuantity(bool IsComplex, bool IsPowerLevel, int32_t Quantity, double LevelOffset,
                     const TComplex& V, TComplex& R) {
  // V is a reference, so it must not be the same object as R: this reset would erase the input.
  R = TComplex{};
  if (!IsComplex) {
    const double r = V.Re;
    switch (Quantity) {
      case bt_Ampl:
      case bt_Mag:
      case bt_Ampl_Phase:
      case bt_Mag_Phase:
        R.Re = std::fabs(r);
        break;
      case bt_LeveldB:
      case bt_LeveldB_Phase:
        R.Re = LevelOf(r, IsPowerLevel, LevelOffset);
        break;
      default:  // Real, Imag, Phase, Complex and unknown codes
        R.Re = r;
        break;
    }
    return;
  }
  switch (Quantity) {
    case bt_Real: R.Re = V.Re; break;
    case bt_Ampl:
    case bt_Mag: R.Re = std::hypot(V.Re, V.Im); break;
    case bt_LeveldB: R.Re = LevelOf(std::hypot(V.Re, V.Im), IsPowerLevel, LevelOffset); break;
    case bt_Imag: R.Re = V.Im; break;
    case bt_Phase: R.Re = PhaseDeg(V); break;
    case bt_Complex: R = V; break;
    case bt_Ampl_Phase:
    case bt_Mag_Phase:
      R.Re = std::hypot(V.Re, V.Im);
      R.Im = PhaseDeg(V);
      break;
    case bt_LeveldB_Phase:
      R.Re = LevelOf(std::hypot(V.Re, V.Im), IsPowerLevel, LevelOffset);
      R.Im = PhaseDeg(V);
      break;
    default: break;
  }
}

void PolarValueToQuantity(bool IsPolar, bool IsPowerLevel, int32_t Quantity, double LevelOffset,
                          bool KeepContinuous, const TComplex& V, TComplex& R) {
  if (!IsPolar) {
    ValueToQuantity(false, IsPowerLevel, Quantity, LevelOffset, V, R);
    return;
  }
  R = TComplex{};
  // Used for the paired quantities only; bt_Phase alone returns the stored phase. Without
  // KeepContinuous a stored 370 appears as 10 in a pair but as 370 on its own.
  auto phase = [&] { return KeepContinuous ? V.Im : WrapAngle(V.Im, 180.0); };
  switch (Quantity) {
    case bt_Ampl:
    case bt_Mag: R.Re = V.Re; break;
    case bt_LeveldB: R.Re = LevelOf(V.Re, IsPowerLevel, LevelOffset); break;
    case bt_Phase: R.Re = V.Im; break;
    case bt_Ampl_Phase:
    case bt_Mag_Phase:
      R.Re = V.Re;
      R.Im = phase();
      break;
    case bt_LeveldB_Phase:
      R.Re = LevelOf(V.Re, IsPowerLevel, LevelOffset);
      R.Im = phase();
      break;
    case bt_Real:
    case bt_Imag:
    case bt_Complex: {
      const double a = V.Im * (M_PI / 180.0);
      // Magnitude 2 at 90 degrees becomes (0, 2), up to rounding.
      TComplex C{V.Re * std::cos(a), V.Re * std::sin(a)};
      if (Quantity == bt_Real)
        R.Re = C.Re;
      else if (Quantity == bt_Imag)
        R.Re = C.Im;
      else
        R = C;
      break;
    }
    default: break;
  }
}

}  // namespace kelo
