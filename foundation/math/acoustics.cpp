/*
 * Works out air properties, level references, weighting curves and radiation functions in plain
 * double arithmetic. The air values sit in one shared record that SetAirConstants replaces and the
 * accessors read, so WaveNumber and RectPistonPressure follow a change from the next call on.
 * Level offsets are logarithms of the same references that DBLevelTypeReference returns, which
 * keeps both directions of a conversion consistent. The special functions build on each other:
 * BesselJ1 feeds Jinc and the piston impedance, AssociatedLegendre feeds SphericalHarmonicReal.
 */
#include "foundation/math/acoustics.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;

// TwoPiOverC and RhoC are derived from C and Rho, so fill the record through MakeAir to keep the
// four in step.
struct AirConstants {
  double C;
  double Rho;
  double TwoPiOverC;
  double RhoC;
};

AirConstants MakeAir(double C, double Rho) { return {C, Rho, 2 * kPi / C, Rho * C}; }

// The record is built on first use, so callers running during static initialisation also find it
// filled.
AirConstants& Air() {
  static AirConstants air = MakeAir(SpeedOfSound(AirTemperature), AirDensity(AirTemperature, AirStaticPressure));
  return air;
}

// Peak amplitude of a sine whose rms value is 20 micropascal, about 2.83e-5 Pa.
constexpr double kSoundPressureRef = 2e-5 * std::numbers::sqrt2;
// Power that spreads 1e-12 W/m^2 over a sphere of 1 m radius, whose area is 4 pi.
constexpr double kIntensity1mRef = 4 * kPi * 1e-12;

}  // namespace

double SpeedOfSound(double T) { return 331.4 * std::sqrt(1 + T / 273.15); }

double AirDensity(double T, double P) { return 1.293 * (P / 101325.0) * 273.15 / (T + 273.15); }

void SetAirConstants(double C, double Rho) { Air() = MakeAir(C, Rho); }

double AirSpeedOfSound() { return Air().C; }
double AirRho() { return Air().Rho; }
double AirImpedance() { return Air().RhoC; }

double WaveNumber(double F) { return Air().TwoPiOverC * F; }

double DBLevelTypeReference(int32_t Type) {
  switch (Type) {
    case dbl_Rms: return std::numbers::sqrt2;
    case dbl_SoundPressure: return kSoundPressureRef;
    case dbl_SoundPower: return 1e-12;
    case dbl_Intensity1m: return kIntensity1mRef;
    default: return 1.0;
  }
}

// The offset is the level of the reference itself: 20 log10 for amplitudes, 10 log10 for power
// quantities, so 1e-12 gives -120 dB.
double DBLevelTypeOffset(int32_t Type) {
  static const double soundPressure = 20 * std::log10(kSoundPressureRef);
  static const double intensity = 10 * std::log10(kIntensity1mRef);
  // From the reference, as import turns levels into values with it: a rounded 3 dB put
  // every rms level read back 0.0103 dB off.
  static const double rms = 20 * std::log10(std::numbers::sqrt2);
  switch (Type) {
    case dbl_Rms: return rms;
    case dbl_SoundPressure: return soundPressure;
    case dbl_SoundPower: return -120.0;
    case dbl_Intensity1m: return intensity;
    default: return 0.0;
  }
}

double DataKindLevelOffset(const TDataKindRec& DataKind) {
  double offset = DBLevelTypeOffset(DataKind.DBLevelType);
  const double r = DataKind.Reference;
  // A reference of zero or below is ignored, so no logarithm of it is taken; 1 would add 0 dB
  // anyway.
  if (r > 0 && r != 1) offset += IsDBLevelType10Log(DataKind.DBLevelType) ? PowerToDB(r) : AmplitudeToDB(r);
  return offset;
}

// The leading factors scale each curve to 1 at 1 kHz; for A, 1.2589 is 2 dB. At F = 0 all three
// curves give 0.
double FrequencyWeighting(int32_t Code, double F) {
  constexpr double p20 = 424.36;          // 20.6^2
  constexpr double p12200 = 148840000.0;  // 12200^2
  constexpr double p107 = 11599.29;       // 107.7^2
  constexpr double p737 = 544496.41;      // 737.9^2
  constexpr double p158 = 25122.25;       // 158.5^2
  const double f2 = F * F;
  switch (Code) {
    case fw_A:
      return 1.258925412 * p12200 * f2 * f2 / ((f2 + p20) * (f2 + p12200) * std::sqrt((f2 + p107) * (f2 + p737)));
    case fw_B: return 1.01976476 * p12200 * F * f2 / ((f2 + p20) * (f2 + p12200) * std::sqrt(f2 + p158));
    case fw_C: return 1.006931669 * p12200 * f2 / ((f2 + p20) * (f2 + p12200));
    default: return 1.0;
  }
}

double BesselJ1(double X) {
  const double ax = std::fabs(X);
  if (ax < 8.0) {
    const double y = X * X;
    const double p =
        X * (72362614232.0 +
             y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
    const double q =
        144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
    return p / q;
  }
  // Asymptotic form for large arguments: z is at most 1 here, 2.356194491 is 3 pi / 4 and
  // 0.636619772 is 2 / pi.
  const double z = 8.0 / ax;
  const double y = z * z;
  const double w = ax - 2.356194491;
  const double a = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  const double b =
      0.04687499995 + y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  const double r = std::sqrt(0.636619772 / ax) * (std::cos(w) * a - z * std::sin(w) * b);
  // J1 is odd and r was computed from |X|, so the sign is put back here.
  return X < 0 ? -r : r;
}

double Jinc(double X) { return X == 0 ? 1.0 : 2 * BesselJ1(X) / X; }

double PistonReactance(double X) {
  const double d = X * X;
  if (X <= 5) {
    // Nested power series; the divisors are 3*5, 5*7, 7*9 and so on up to 13*15.
    const double s = 1 - (d / 15) * (1 - (d / 35) * (1 - (d / 63) * (1 - (d / 99) * (1 - (d / 143) * (1 - d / 195)))));
    return X / (3 * kPi / 4) * s;
  }
  if (X < 16.1394) return (std::sqrt(0.5 / X) * (std::sin(X - 3 * kPi / 4) + 1 / X) + 1 + 1 / d) / (kPi * X / 4);
  // At 16.1394 the term sin(X - 3 pi / 4) + 1 / X is about 1, so dropping the oscillation from
  // there on causes no step.
  return (std::sqrt(0.5 / X) + 1 + 1 / d) / (kPi * X / 4);
}

void PistonRadiationImpedance(TComplex& Z, double KA) {
  const double x = 2 * KA;
  Z = {1 - Jinc(x), PistonReactance(x)};
}

double AssociatedLegendre(int32_t L, int32_t M, double X) {
  M = std::abs(M);
  if (L < M || std::fabs(X) > 1) throw EYDSystem(456);
  double pmm = 1;
  if (M > 0) {
    const double s = std::sqrt((1 - X) * (1 + X));
    double f = 1;
    for (int32_t i = 0; i < M; ++i) {
      // f runs through 1, 3, 5, so M = 2 at X = 0 gives -1 and then 3.
      pmm = -pmm * f * s;
      f += 2;
    }
  }
  if (L == M) return pmm;
  double pm1 = X * (2 * M + 1) * pmm;
  if (L == M + 1) return pm1;
  double pl = 0;
  for (int32_t l = M + 2; l <= L; ++l) {
    // Climbs in degree with pmm and pm1 holding the two degrees below l. For L = 2, M = 0, X =
    // 0.5: (0.5 * 3 * 0.5 - 1) / 2 = -0.125.
    pl = (X * (2 * l - 1) * pm1 - (l + M - 1) * pmm) / (l - M);
    pmm = pm1;
    pm1 = pl;
  }
  return pl;
}

double SphericalHarmonicReal(int32_t L, int32_t M, double Theta, double Phi) {
  const int32_t m = std::abs(M);
  // (L - m)! / (L + m)! as one product: exact where factorials would overflow
  double ratio = 1;
  // For L = 2, m = 1 this divides by 2 and 3, giving 1!/3! = 1/6.
  for (int32_t i = L - m + 1; i <= L + m; ++i) ratio /= i;
  const double n = std::sqrt((2 * L + 1) / (4 * kPi) * ratio);
  const double y = n * AssociatedLegendre(L, m, std::cos(Theta));
  if (M > 0) return std::numbers::sqrt2 * y * std::cos(m * Phi);
  if (M < 0) return std::numbers::sqrt2 * y * std::sin(m * Phi);
  return y;
}

void RectPistonPressure(const T3Vector& Position, bool DirectivityOnly, TComplex& P, double F, double W, double H) {
  const double r = Position.X, theta = Position.Y, phi = Position.Z;
  const double k = WaveNumber(F);
  const double st = std::sin(theta);
  const double d = Sinc(k * (W / 2) * st * std::cos(phi)) * Sinc(k * (H / 2) * st * std::sin(phi));
  // Leaves before the division by r, so the directivity can be had for r = 0.
  if (DirectivityOnly) {
    P = {d, 0};
    return;
  }
  const double a = AirRho() * W * H * d / (2 * kPi * r);
  P = {a * std::cos(k * r), -a * std::sin(k * r)};
}

}  // namespace kelo
