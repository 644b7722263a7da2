// Driver parameters from impedance files as measuring tools write them: curves of known drivers
// on the electrical model, written as text, read through the text import, then estimated and
// fitted as the driver window's Start does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "curvedata/model/curve.h"
#include "curves_window/driver/dyndrv_estimate.h"
#include "curves_window/driver/dyndrv_fit.h"
#include "curves_window/driver/tests/synthetic_curve.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
using Cplx = std::complex<double>;

// A driver as built: voice coil (Re, Le, and a lossy second inductance L2 with R2 across it),
// motor and suspension (Bl, Mms, Cms, Rms); its small-signal parameters follow from these.
struct TBuiltDriver {
  double Re, Le, R2, L2, Bl, Mms, Cms, Rms;
  double fs() const { return 1.0 / (TwoPi * std::sqrt(Mms * Cms)); }
  double Qms() const { return TwoPi * fs() * Mms / Rms; }
  double Qes() const { return TwoPi * fs() * Mms * Re / (Bl * Bl); }
  double Qts() const { return 1.0 / (1.0 / Qms() + 1.0 / Qes()); }
  Cplx Z(double F) const {
    if (F <= 0.0) return Re;
    const double w = TwoPi * F;
    const Cplx j(0.0, 1.0);
    Cplx z = Re + j * w * Le;
    if (L2 > 0.0) z += R2 * j * w * L2 / (R2 + j * w * L2);
    return z + Bl * Bl / (Rms + j * w * Mms + 1.0 / (j * w * Cms));
  }
};

// A driver of resonance Fs and total Q Qts, the rest drawn from Seed: Qms 2..12, Re 2..8 ohm,
// Le 0.05..1.5 mH, a moving mass that grows as the resonance falls.
TBuiltDriver DrawDriver(double Fs, double Qts, uint64_t Seed, bool Lossy) {
  std::mt19937_64 rng(Seed);
  auto uniform = [&rng](double A, double B) { return std::uniform_real_distribution<double>(A, B)(rng); };
  const double qms = std::max(uniform(2.0, 12.0), 2.0 * Qts);
  const double qes = 1.0 / (1.0 / Qts - 1.0 / qms);
  TBuiltDriver d{};
  d.Re = uniform(2.0, 8.0);
  d.Le = 1e-3 * std::exp(uniform(std::log(0.05), std::log(1.5)));
  d.R2 = Lossy ? uniform(2.0, 10.0) : 0.0;
  d.L2 = Lossy ? d.Le * uniform(0.5, 2.0) : 0.0;
  const double w = TwoPi * Fs;
  d.Mms = 0.002 * std::pow(200.0 / Fs, 1.3) * uniform(0.7, 1.4);
  d.Cms = 1.0 / (w * w * d.Mms);
  d.Rms = w * d.Mms / qms;
  d.Bl = std::sqrt(w * d.Mms * d.Re / qes);
  return d;
}

std::vector<double> PerOctave(double N, double F0 = 10.0, double F1 = 20000.0) {
  std::vector<double> f;
  for (int i = 0; F0 * std::exp2(i / N) <= F1 * 1.0001; ++i) f.push_back(F0 * std::exp2(i / N));
  return f;
}

std::vector<double> LinearGrid(double Step, double To) {
  std::vector<double> f;
  for (int i = 0; i * Step <= To; ++i) f.push_back(i * Step);
  return f;
}

enum class TLayout { Zma, Rew, Clio, MagnitudeOnly };

// The text of a file: rows of frequency, magnitude and phase (or magnitude alone) with
// relative complex Noise of a fixed seed.
std::string WriteCurve(const std::function<Cplx(double)>& Z, const std::vector<double>& Freqs, TLayout Layout,
                       double Noise, uint64_t Seed = 7) {
  std::mt19937_64 rng(Seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::string t;
  switch (Layout) {
    case TLayout::Zma: t = "* generated driver\n"; break;
    case TLayout::Rew:
      t = "* Measurement data measured by REW V5.20\n* Format: impedance\n* Freq(Hz) Impedance(ohms) Phase(degrees)\n";
      break;
    case TLayout::Clio: t = "Freq              Ohm               Deg\n"; break;
    case TLayout::MagnitudeOnly: t = "Freq(Hz)\tImpedance(Ohm)\n"; break;
  }
  char buf[128];
  for (double f : Freqs) {
    Cplx z = Z(f);
    z += std::abs(z) * Noise * Cplx(normal(rng), normal(rng));
    const double deg = std::arg(z) * 180.0 / std::numbers::pi;
    if (Layout == TLayout::MagnitudeOnly)
      std::snprintf(buf, sizeof buf, "%.4f\t%.5f\n", f, std::abs(z));
    else if (Layout == TLayout::Clio)
      std::snprintf(buf, sizeof buf, "%-18.3f%-18.5f%-18.3f\n", f, std::abs(z), deg);
    else
      std::snprintf(buf, sizeof buf, "%.6g %.6g %.5g\n", f, std::abs(z), deg);
    t += buf;
  }
  return t;
}

// The file read through the text import and made a curve as the import makes one.
std::unique_ptr<TCurveDataBase> ImportCurve(const std::string& Name, const std::string& Text) {
  const auto sets = test::ImportTextFile(Name, Text);
  if (sets.size() != 1 || sets[0]->NumberOfCurves() != 1) return nullptr;
  TWekDataSetText& s = *sets[0];
  if (!IsDBLevelTypeImpedance(s.Settings->Data.DataKind.DBLevelType)) return nullptr;
  auto c = std::make_unique<TCurveDataBase>(s.PointCount, s.Settings->Data.IsComplex);
  for (int32_t k = 0; k < s.PointCount; ++k) {
    const TComplex v = s.CurveValue(k, 0);
    c->AddPoint(s.AbscissaAt(k), v.Re, v.Im);
  }
  c->UpdateXRange();
  return c;
}

uint16_t Bits(std::initializer_list<int32_t> Ids) {
  uint16_t s = 0;
  for (int32_t i : Ids) s |= static_cast<uint16_t>(1u << i);
  return s;
}

struct TFitResult {
  bool EstimateFailed = false;
  std::string Error;
  TDynDrvParams Params{};
  double RmsError = 0.0;
  bool Done = false;
  bool AtBandEnd = false;  // the resonance held at the lowest frequency
};

// Start as the window does: the estimate fills the missing values, then the ticked ones are fitted.
TFitResult FitAsStartDoes(const TCurveDataBase& Curve, uint16_t Vary, int32_t Model = vcm_Zeltor) {
  TFitResult r;
  TDynDrvParams p = test::FreshRecord();
  p.VoiceCoilModel = Model;
  try {
    EstimateDynDrvStartValues(Curve, p);
  } catch (const std::exception& E) {
    r.EstimateFailed = true;
    r.Error = E.what();
    r.Params = p;
    return r;
  }
  TDynDrvFitter fit(p, Vary, PrepareDynDrvFitData(Curve));
  for (int32_t i = 0; i < 5000 && !fit.Done(); ++i) fit.Step();
  r.Done = fit.Done();
  r.Params = fit.Params();
  r.RmsError = fit.Error();
  r.AtBandEnd = fit.ResonanceAtLowerBandEnd();
  return r;
}

const uint16_t MagnitudeVarySet = Bits({ve_fs, ve_Qms, ve_Qes, ve_Re, ve_Le, ve_ExpoLe});
// A lossy inductance is the Klippel model's second branch.
const uint16_t KlippelVarySet = Bits({ve_fs, ve_Qms, ve_Qes, ve_Re, ve_Le, ve_Re2, ve_Le2});

TEST(DynDrvImportFit, KnownDriversComeBackFromToolsFiles) {
  struct TCase {
    const char* Name;
    double Fs, Qts;
    bool Lossy;
    TLayout Layout;
    std::vector<double> Freqs;
    double Noise;
  };
  const auto oct24 = PerOctave(24), oct48 = PerOctave(48);
  const std::vector<TCase> cases = {
      {"w.zma", 20.0, 0.35, false, TLayout::Zma, oct24, 0.002},
      {"w.zma", 45.0, 0.2, true, TLayout::Zma, oct24, 0.002},
      {"w.txt", 80.0, 0.5, true, TLayout::Rew, oct48, 0.003},
      {"w.txt", 200.0, 0.9, true, TLayout::Clio, oct24, 0.002},
      {"w.txt", 120.0, 1.5, false, TLayout::Rew, oct24, 0.002},
      {"w.txt", 30.0, 0.7, true, TLayout::Rew, LinearGrid(1.46484375, 24000.0), 0.002},
      {"w.txt", 60.0, 0.4, true, TLayout::Clio, LinearGrid(5.859375, 24000.0), 0.002},
      // an analyser's bins from 0 Hz, some 4 Hz apart at a subwoofer's resonance; 1/6 octave
      {"w.txt", 22.0, 0.6, false, TLayout::Clio, LinearGrid(5.859375, 24000.0), 0.002},
      {"w.zma", 50.0, 0.45, true, TLayout::Zma, PerOctave(6, 20.0), 0.002},
      {"w.txt", 35.0, 0.4, false, TLayout::MagnitudeOnly, oct24, 0.002},
      {"w.txt", 150.0, 1.0, true, TLayout::MagnitudeOnly, oct48, 0.002},
  };
  uint64_t seed = 1;
  for (const TCase& c : cases) {
    const TBuiltDriver d = DrawDriver(c.Fs, c.Qts, ++seed, c.Lossy);
    SCOPED_TRACE(testing::Message() << c.Name << " layout " << static_cast<int>(c.Layout) << " fs " << d.fs()
                                    << " Qts " << d.Qts() << " Qms " << d.Qms() << " Re " << d.Re << " Le "
                                    << d.Le << " points " << c.Freqs.size());
    auto curve = ImportCurve(c.Name, WriteCurve([&d](double F) { return d.Z(F); }, c.Freqs, c.Layout, c.Noise));
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->Values.IsComplex, c.Layout != TLayout::MagnitudeOnly);
    const TFitResult r = c.Lossy ? FitAsStartDoes(*curve, KlippelVarySet, vcm_Klippel)
                                 : FitAsStartDoes(*curve, c.Layout == TLayout::MagnitudeOnly ? MagnitudeVarySet
                                                                                             : test::ZeltorVarySet);
    ASSERT_FALSE(r.EstimateFailed) << r.Error;
    EXPECT_TRUE(r.Done);
    const TDynDrvParams& p = r.Params;
    const double qts = 1.0 / (1.0 / p.Qms + 1.0 / p.Qes);
    EXPECT_NEAR(p.fs, d.fs(), 0.01 * d.fs());
    EXPECT_NEAR(p.Re, d.Re, 0.02 * d.Re);
    EXPECT_NEAR(p.Qms, d.Qms(), 0.03 * d.Qms());
    EXPECT_NEAR(p.Qes, d.Qes(), 0.02 * d.Qes());
    EXPECT_NEAR(qts, d.Qts(), 0.02 * d.Qts());
  }
}

TEST(DynDrvImportFit, AnalysersCoarseBinsAtAWoofersResonance) {
  // 1024 bins over 24 kHz, 23.4 Hz apart: two or three points on the resonance. A fit of the magnitude
  // ran into the band's lower end (fs 10 to 22 % low, Qms 60 to 90 % low) and ended there with a small
  // deviation; it now starts again from a few resonances just above the first bin. A resonance below
  // the first bin cannot be found: the fit says so instead of offering the bin as fs.
  struct TCase {
    double Fs, Qts;
    bool Magnitude;
    bool Found;  // else reported as held at the lowest frequency
    double QmsTolerance;
  };
  const TCase cases[] = {
      {24.0, 0.3, false, true, 0.03}, {30.0, 0.8, false, true, 0.03}, {24.0, 0.5, true, true, 0.25},
      {26.0, 0.5, true, true, 0.25},  {28.0, 0.3, true, true, 0.25},   {30.0, 0.8, true, true, 0.25},
      {20.0, 0.5, false, false, 0.0}, {22.0, 0.3, false, false, 0.0}, {20.0, 0.8, true, false, 0.0},
      {22.0, 0.3, true, false, 0.0},
  };
  const std::vector<double> bins = LinearGrid(23.4375, 24000.0);
  uint64_t seed = 100;
  for (const TCase& c : cases) {
    const TBuiltDriver d = DrawDriver(c.Fs, c.Qts, ++seed, false);
    SCOPED_TRACE(testing::Message() << "fs " << d.fs() << " Qts " << d.Qts() << " Qms " << d.Qms()
                                    << (c.Magnitude ? ", magnitude" : ""));
    const TLayout layout = c.Magnitude ? TLayout::MagnitudeOnly : TLayout::Rew;
    auto curve = ImportCurve("w.txt", WriteCurve([&d](double F) { return d.Z(F); }, bins, layout, 0.002));
    ASSERT_TRUE(curve);
    const TFitResult r = FitAsStartDoes(*curve, c.Magnitude ? MagnitudeVarySet : test::ZeltorVarySet);
    ASSERT_FALSE(r.EstimateFailed) << r.Error;
    EXPECT_TRUE(r.Done);
    EXPECT_EQ(r.AtBandEnd, !c.Found) << "fitted fs " << r.Params.fs;
    if (!c.Found) continue;
    const TDynDrvParams& p = r.Params;
    EXPECT_NEAR(p.fs, d.fs(), 0.015 * d.fs());
    EXPECT_NEAR(p.Re, d.Re, 0.02 * d.Re);
    EXPECT_NEAR(p.Qms, d.Qms(), c.QmsTolerance * d.Qms());
    EXPECT_NEAR(p.Qes, d.Qes(), 0.02 * d.Qes());
  }
}

// Curves the model does not fit, or too few points: Start either says that it cannot estimate the
// resonance or fits to an end with finite values, never hangs.
TEST(DynDrvImportFit, CurvesWithoutOneResonanceEndCleanly) {
  const TBuiltDriver d = DrawDriver(40.0, 0.4, 5, false);
  // In a vented box the port, tuned to 35 Hz, loads the cone: two peaks around a dip.
  const auto vented = [&d](double F) {
    if (F <= 0.0) return Cplx(d.Re);
    const double w = TwoPi * F;
    const Cplx j(0.0, 1.0);
    const double box = d.Cms / 1.5, port = 1.0 / (std::pow(TwoPi * 35.0, 2) * box);
    const Cplx load = 1.0 / (j * w * box + 1.0 / (j * w * port + 0.02));
    return d.Re + j * w * d.Le + d.Bl * d.Bl / (d.Rms + j * w * d.Mms + 1.0 / (j * w * d.Cms) + load);
  };
  const auto driver = [&d](double F) { return d.Z(F); };
  const struct {
    const char* What;
    std::function<Cplx(double)> Z;
    std::vector<double> Freqs;
    TLayout Layout;
    bool EstimateFails;
  } cases[] = {
      {"voice coil alone", [&d](double F) { return Cplx(d.Re, TwoPi * F * d.Le); }, PerOctave(24), TLayout::Zma,
       true},
      {"resistor", [](double) { return Cplx(8.0); }, PerOctave(24), TLayout::Zma, true},
      {"resistor, magnitude", [](double) { return Cplx(8.0); }, PerOctave(24), TLayout::MagnitudeOnly, true},
      {"3 points", driver, {20.0, 40.0, 80.0}, TLayout::Zma, false},
      {"5 points, magnitude", driver, {20.0, 30.0, 40.0, 80.0, 160.0}, TLayout::MagnitudeOnly, false},
      {"vented box", vented, PerOctave(24), TLayout::Zma, false},
      {"vented box, magnitude", vented, PerOctave(24), TLayout::MagnitudeOnly, false},
      {"from 200 Hz, above the resonance", driver, PerOctave(24, 200.0), TLayout::Zma, false},
      {"to 30 Hz, below the resonance", driver, PerOctave(24, 5.0, 30.0), TLayout::Zma, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto curve = ImportCurve(c.Layout == TLayout::Zma ? "w.zma" : "w.txt", WriteCurve(c.Z, c.Freqs, c.Layout, 0.0));
    ASSERT_TRUE(curve);
    const TFitResult r = FitAsStartDoes(*curve, c.Layout == TLayout::Zma ? test::ZeltorVarySet : MagnitudeVarySet);
    EXPECT_EQ(r.EstimateFailed, c.EstimateFails) << r.Error;
    if (r.EstimateFailed) {
      EXPECT_EQ(r.Error, SDynDrvResonanceProblem);
      continue;
    }
    EXPECT_TRUE(r.Done);
    EXPECT_TRUE(std::isfinite(r.RmsError));
    for (int32_t k = 0; k < DynDrvParamCount; ++k)
      EXPECT_TRUE(std::isfinite(DynDrvParamValue(r.Params, k))) << DynDrvParamName(k);
    EXPECT_GT(r.Params.fs, 0.0);
    EXPECT_GT(r.Params.Qms, 0.0);
    EXPECT_GT(r.Params.Qes, 0.0);
    EXPECT_GT(r.Params.Re, 0.0);
  }
}

}  // namespace
}  // namespace kelo
