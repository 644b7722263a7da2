#pragma once
// Impedance curves made from the driver model for the tests and the benchmark:
// log-spaced points, complex or magnitude only, optionally with relative noise
// of a fixed seed.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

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

// A measured file as users have them: points per octave from F0 to F1 (or, with
// PerOctave 0, a linear grid of Step Hz), relative complex noise, mains hum at
// the points nearest 50 and 60 Hz, magnitude only, every seventh point twice.
struct TMeasuredFile {
  double F0 = 10.0, F1 = 20000.0, PerOctave = 24.0, Noise = 0.0, Step = 1.0;
  bool Hum = false, Complex = true, Repeated = false;
  uint64_t Seed = 1;
};
inline std::unique_ptr<TCurveDataBase> MakeMeasuredFile(const TDynDrvParams& P, const TMeasuredFile& F) {
  std::vector<double> fs;
  if (F.PerOctave > 0.0)
    for (int32_t i = 0; i <= static_cast<int32_t>(F.PerOctave * std::log2(F.F1 / F.F0) + 1e-9); ++i)
      fs.push_back(F.F0 * std::exp2(i / F.PerOctave));
  else
    for (int32_t i = 0; F.F0 + i * F.Step <= F.F1; ++i) fs.push_back(F.F0 + i * F.Step);
  auto nearest = [&fs](double X) {
    size_t best = 0;
    for (size_t i = 0; i < fs.size(); ++i)
      if (std::fabs(fs[i] - X) < std::fabs(fs[best] - X)) best = i;
    return best;
  };
  const size_t hum50 = F.Hum ? nearest(50.0) : fs.size(), hum60 = F.Hum ? nearest(60.0) : fs.size();
  auto c = std::make_unique<TCurveDataBase>(static_cast<int32_t>(2 * fs.size()), F.Complex);
  std::mt19937_64 rng(F.Seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (size_t i = 0; i < fs.size(); ++i) {
    TComplex z = DriverImpedance(P, 2.0 * std::numbers::pi * fs[i]);
    const double m = std::hypot(z.Re, z.Im);
    z.Re += F.Noise * m * normal(rng);
    z.Im += F.Noise * m * normal(rng);
    if (i == hum50 || i == hum60) z = TComplex{z.Re + 0.15 * m, z.Im - 0.2 * m};
    for (int32_t k = F.Repeated && i % 7 == 3 ? 2 : 1; k > 0; --k)
      c->AddPoint(fs[i], F.Complex ? z.Re : std::hypot(z.Re, z.Im), F.Complex ? z.Im : 0.0);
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

// A driver on a richer model than the Zeltor one fitted to it: the Zeltor
// voice coil plus a second inductance with a resistance in parallel, drawn from
// a seed: resonance 30-80 Hz, Qts 0.3-0.9, Re 3-8 ohm, Le 0.2-2 mH.
inline TDynDrvParams RicherDriver(uint64_t Seed) {
  std::mt19937_64 rng(Seed);
  auto uniform = [&rng](double A, double B) { return std::uniform_real_distribution<double>(A, B)(rng); };
  auto logUniform = [&](double A, double B) { return A * std::pow(B / A, uniform(0.0, 1.0)); };
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  p.VoiceCoilModel = vcm_ZeltorKlippel;
  p.fs = uniform(30.0, 80.0);
  const double qts = uniform(0.3, 0.9);
  p.Qms = uniform(2.0, 10.0);
  p.Qes = 1.0 / (1.0 / qts - 1.0 / p.Qms);
  p.Re = uniform(3.0, 8.0);
  p.Le = logUniform(0.2e-3, 2e-3);
  p.ExpoLe = uniform(0.6, 0.95);
  p.fre = logUniform(2000.0, 20000.0);
  p.ExpoRe = uniform(0.4, 0.8);
  p.Re2 = uniform(2.0, 10.0);
  p.Le2 = p.Le * logUniform(0.5, 2.0);
  return p;
}

// The measured curve of RicherDriver(Seed): N log-spaced points from 10 Hz to
// 20 kHz with 0.5 % complex noise of the same seed.
inline std::unique_ptr<TCurveDataBase> RicherDriverCurve(uint64_t Seed, int32_t N = 400) {
  return MakeDriverCurve(RicherDriver(Seed), N, 10.0, 20000.0, true, 0.005, Seed);
}

// A woofer with a strongly semi-inductive voice coil: the Zeltor voice coil
// plus a second inductance with a resistance in parallel, its impedance
// rising to Rise times Re at 20 kHz (Rise drawn from 10-30 with the seed, the
// Zeltor inductance Le chosen to meet it); resonance 30-80 Hz, Qts 0.3-0.9.
// The Zeltor model fitted to it cannot follow the voice coil over the whole
// band.
inline TDynDrvParams SemiInductiveDriver(uint64_t Seed, double* Rise = nullptr) {
  std::mt19937_64 rng(Seed * 7919 + 17);
  auto uniform = [&rng](double A, double B) { return std::uniform_real_distribution<double>(A, B)(rng); };
  auto logUniform = [&](double A, double B) { return A * std::pow(B / A, uniform(0.0, 1.0)); };
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  p.VoiceCoilModel = vcm_ZeltorKlippel;
  p.fs = uniform(30.0, 80.0);
  const double qts = uniform(0.3, 0.9);
  p.Qms = uniform(std::max(2.0, 2.5 * qts), 10.0);
  p.Qes = 1.0 / (1.0 / qts - 1.0 / p.Qms);
  p.Re = uniform(3.0, 8.0);
  p.ExpoLe = uniform(0.6, 0.85);
  p.fre = logUniform(2000.0, 20000.0);
  p.ExpoRe = uniform(0.4, 0.8);
  // The second branch: a resistance of 1-5 Re with an inductance across it
  // whose losses set in at 1-5 kHz (R2 / (2 pi L2)).
  p.Re2 = p.Re * uniform(1.0, 5.0);
  p.Le2 = p.Re2 / (2.0 * std::numbers::pi * logUniform(1000.0, 5000.0));
  const double rise = uniform(10.0, 30.0);
  // |Zvc| at 20 kHz grows with the inductance: halve the interval of it.
  const double w = 2.0 * std::numbers::pi * 20000.0;
  double lo = 1e-6, hi = 1.0;
  for (int32_t i = 0; i < 200; ++i) {
    p.Le = std::sqrt(lo * hi);
    const TComplex z = VoiceCoilImpedance(p, w);
    (std::hypot(z.Re, z.Im) < rise * p.Re ? lo : hi) = p.Le;
  }
  p.Le = std::sqrt(lo * hi);
  if (Rise) *Rise = rise;
  return p;
}

// Its measured curve: N log-spaced points from 10 Hz to 20 kHz with 0.5 %
// complex noise of the same seed.
inline std::unique_ptr<TCurveDataBase> SemiInductiveDriverCurve(uint64_t Seed, int32_t N = 400) {
  return MakeDriverCurve(SemiInductiveDriver(Seed), N, 10.0, 20000.0, true, 0.005, Seed);
}

// A fresh window's record for the Zeltor model fitted to such a curve, with
// every Zeltor entry ticked in ZeltorVarySet.
inline TDynDrvParams FreshRecord(double Rg = 0.0) {
  TDynDrvParams p;
  InitDynDrvParams(p, false);
  p.Rg = Rg;
  return p;
}
constexpr uint16_t ZeltorVarySet = 0x1BF;  // fs Qms Qes Re ExpoRe fre Le ExpoLe

}  // namespace kelo::test
