#pragma once
// Properties of air, references and offsets of the dB-level types, the A, B and
// C frequency weightings and the special functions of sound radiation.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Air at the start-up conditions (20 degrees Celsius, 101325 Pa).
constexpr double AirTemperature = 20.0;
constexpr double AirStaticPressure = 101325.0;

// 331.4 sqrt(1 + T / 273.15) m/s, T in degrees Celsius.
double SpeedOfSound(double T);
// 1.293 (P / 101325) 273.15 / (T + 273.15) kg/m^3, P in Pa.
double AirDensity(double T, double P);

// The air constants every acoustic calculation uses. They start at
// SpeedOfSound(20) = 343.3 m/s and AirDensity(20, 101325) = 1.2048 kg/m^3; the
// start-up code may set them once, before any worker thread runs.
void SetAirConstants(double C, double Rho);
double AirSpeedOfSound();  // c
double AirRho();           // rho
double AirImpedance();     // rho c, 413.6 at start-up
double WaveNumber(double F);  // 2 pi F / c

// Reference value and level offset (dB) of a dB-level type (dbl_*).
double DBLevelTypeReference(int32_t Type);
double DBLevelTypeOffset(int32_t Type);
// Offset of the type plus the level of a reference value other than 1.
double DataKindLevelOffset(const TDataKindRec& DataKind);

// Frequency weightings: magnitude ratio (not dB), 1 at 1 kHz.
constexpr int32_t fw_None = 0;
constexpr int32_t fw_A = 1;
constexpr int32_t fw_B = 2;
constexpr int32_t fw_C = 3;
// An unknown code weighs 1.
double FrequencyWeighting(int32_t Code, double F);

double BesselJ1(double X);
double Jinc(double X);  // 2 J1(X) / X; 1 at X = 0
// Approximation of 2 H1(X) / X, H1 the Struve function.
double PistonReactance(double X);
// Normalised radiation impedance of a circular piston in an infinite baffle:
// (1 - Jinc(2 KA), PistonReactance(2 KA)).
void PistonRadiationImpedance(TComplex& Z, double KA);

// P_L^M(X) with the Condon-Shortley phase; M < 0 takes |M|. Raises EYDSystem(456)
// when L < |M| or |X| > 1.
double AssociatedLegendre(int32_t L, int32_t M, double X);
// Real spherical harmonic: cos(M phi) for M > 0, sin(|M| phi) for M < 0, with
// the sqrt(2) of the orthonormal real basis.
double SphericalHarmonicReal(int32_t L, int32_t M, double Theta, double Phi);

// Rectangular piston of width W and height H at frequency F, seen from Position
// (spherical, radians). DirectivityOnly: P = (D, 0); otherwise the far-field
// pressure rho W H D e^(-j k r) / (2 pi r) (not for r = 0).
void RectPistonPressure(const T3Vector& Position, bool DirectivityOnly, TComplex& P, double F, double W, double H);

}  // namespace kelo
