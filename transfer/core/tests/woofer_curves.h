#pragma once
// A woofer's known curves over a log grid, for tests that write them in other programs' layouts.
#include <cmath>
#include <complex>

namespace kelo::test::woofer {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPoints = 40;

inline double Freq(int I) { return 20.0 * std::pow(1000.0, I / double(kPoints - 1)); }
inline double Level(double F) { return 88.0 - 10.0 * std::log10(1.0 + std::pow(55.0 / F, 4.0)); }
inline double Phase(double F) { return 170.0 - 2.0 * std::atan(F / 55.0) * 180.0 / kPi; }

// Its impedance: Re 6.2 ohm, fs 45 Hz, Qms 3, Qes 0.45, Le 0.5 mH.
inline std::complex<double> Z(double F) {
  const double re = 6.2, le = 0.5e-3, fs = 45.0, qms = 3.0, qes = 0.45;
  return re + std::complex<double>(0.0, 2.0 * kPi * F * le) +
         re * qms / qes / std::complex<double>(1.0, qms * (F / fs - fs / F));
}

}  // namespace kelo::test::woofer
