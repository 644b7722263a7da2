#pragma once
// Impedance curves made from the driver model for the tests and the benchmark:
// log-spaced points, complex or magnitude only, optionally with relative noise
// of a fixed seed.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>

#include "curvedata/model/curve.h"
#include "curves_window/driver/dyndrv_params.h"

namespace kelo::test {

inline std::unique_ptr<TCurveDataBase> MakeDriverCurve(const TDynDrvParams& P, int32_t N = 1000, double F0 = 10.0,
                                                       double F1 = 20000.0, bool Complex = true,
                                                       double Noise = 0.0, uint64_t Seed = 1) {
  auto c = std::make_unique<TCurveDataBase>(N, Complex);
  std::mt19937_64 rng(Seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (int32_t i = 0; i < N; ++i) {
    const double f = F0 * std::pow(F1 / F0, static_cast<double>(i) / (N - 1));
    TComplex z = DriverImpedance(P, 2.0 * std::numbers::pi * f);
    if (Noise > 0.0) {
      const double m = std::hypot(z.Re, z.Im);
      z.Re += Noise * m * normal(rng);
      z.Im += Noise * m * normal(rng);
    }
    if (Complex)
      c->AddPoint(f, z.Re, z.Im);
    else
      c->AddPoint(f, std::hypot(z.Re, z.Im), 0.0);
  }
  c->UpdateXRange();
  return c;
}

// The default driver of InitDynDrvParams.
inline TDynDrvParams DefaultDriver() {
  TDynDrvParams p;
  InitDynDrvParams(p, true);
  return p;
}

// A second driver unlike the default one: a small full-range unit on the
// Zeltor+Klippel model with a generator resistance.
inline TDynDrvParams SecondDriver() {
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  p.VoiceCoilModel = vcm_ZeltorKlippel;
  p.Re = 3.4;
  p.Le = 0.00025;
  p.fre = 4000.0;
  p.ExpoRe = 0.7;
  p.ExpoLe = 1.3;
  p.Re2 = 2.5;
  p.Le2 = 0.0004;
  p.Rg = 0.2;
  p.fs = 85.0;
  p.Qms = 4.5;
  p.Qes = 0.8;
  p.Mms = 0.004;
  DeriveMechanicalParams(p);
  return p;
}

}  // namespace kelo::test
