// Level-and-phase responses as measurements come: log-spaced from about 20 Hz
// to 20 kHz at 1/6 to 1/96 octave, from a round or an odd start, at uneven
// steps or with a gap, the phase turning by up to two turns between points at
// the top (the flight time). Each result is held against the analytic value of
// the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/normalise.h"
#include "curvedata/processing/combine.h"
#include "curvedata/processing/etc_hilbert.h"
#include "curvedata/processing/formula_calc.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/groupdelay.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/resampling.h"
#include "curvedata/processing/resampling_params.h"
#include "curvedata/processing/smoothing.h"
#include "curvedata/processing/tests/phase_fixtures.h"
#include "foundation/formula/parser.h"

namespace kelo {
namespace {

using namespace phasetest;
using Cx = std::complex<double>;
using Response = std::function<Cx(double)>;

// Second-order high-pass at 100 Hz, Q 0.707.
Cx HighPass(double F) {
  const Cx S(0.0, F / 100.0);
  return S * S / (S * S + S / 0.707 + 1.0);
}
// Its phase, continuous from 180 degrees at 0 Hz down to 0.
double HighPassPhaseDeg(double F) {
  const double U = F / 100.0;
  return 180.0 - std::atan2(U / 0.707, 1.0 - U * U) / kDeg;
}
Cx Delay(double F, double T) { return std::exp(Cx(0.0, -2.0 * kPi * F * T)); }

// Points F0 * 2^(k / PerOctave) up to F1.
std::vector<double> LogGrid(double F0, double F1, double PerOctave) {
  std::vector<double> X;
  for (int k = 0;; ++k) {
    const double F = F0 * std::exp2(k / PerOctave);
    if (F > F1 * (1.0 + 1e-12)) break;
    X.push_back(F);
  }
  return X;
}

// The grid from 20 Hz to 20 kHz with a point at 0 Hz before it, as analysers export.
std::vector<double> LogGridFromZero(double PerOctave) {
  std::vector<double> X = LogGrid(20.0, 20000.0, PerOctave);
  X.insert(X.begin(), 0.0);
  return X;
}

// Published curves: some 300 points at uneven log steps (1/60 and 1/20 octave
// by turns), or a 1/48-octave grid with a gap where a band was left out.
std::vector<double> UnevenLogGrid() {
  std::vector<double> X;
  for (int k = 0; 20.0 * std::exp2(k / 30.0) < 20000.0; ++k) X.push_back(20.0 * std::exp2((k + 0.5 * (k % 2)) / 30.0));
  return X;
}
std::vector<double> GridWithGap(double GapLo, double GapHi) {
  std::vector<double> X;
  for (double F : LogGrid(20.0, 20000.0, 48))
    if (F < GapLo || F > GapHi) X.push_back(F);
  return X;
}

// Evenly spaced grids From to To at Step, as analysers export a band.
std::vector<double> EvenGrid(double From, double To, double Step) {
  std::vector<double> X;
  for (int k = 0; From + k * Step <= To * (1.0 + 1e-12); ++k) X.push_back(From + k * Step);
  return X;
}

std::unique_ptr<TCurveDataGraph> Measured(const std::vector<double>& X, const Response& H) {
  return ComplexCurve(X, [&](double F) {
    const Cx V = H(F);
    return TComplex{V.real(), V.imag()};
  });
}

// A driver's impedance: 6 Ohm, 0.5 mH, resonance at 50 Hz of Qms 4 (30 Ohm more).
Cx Impedance(double F) {
  return 6.0 + Cx(0.0, 2.0 * kPi * F * 0.5e-3) + 30.0 / (1.0 + Cx(0.0, 4.0 * (F / 50.0 - 50.0 / F)));
}

// Fourth-order Linkwitz-Riley low-pass at 2 kHz: 96 dB down at 24 kHz.
Cx LinkwitzRiley(double F) {
  const Cx S(0.0, F / 2000.0);
  const Cx B = 1.0 / (S * S + S * std::sqrt(2.0) + 1.0);
  return B * B;
}

// -d phase / d omega of the response, from a central difference of its phase.
double ExactDelay(const Response& H, double F) {
  const double D = F * 1e-6;
  return -std::arg(H(F + D) / H(F - D)) / (2.0 * kPi * 2.0 * D);
}

// The delayed high-pass as level and continuous phase (a file of unwrapped phase).
std::unique_ptr<TCurveDataGraph> PolarHighPass(const std::vector<double>& X, double T) {
  return PolarCurve(X, [](double F) { return std::abs(HighPass(F)); },
                    [T](double F) { return HighPassPhaseDeg(F) - 360.0 * F * T; });
}

// The delay of the response H sampled at X, as Got holds it, is that of the
// natural splines through the real and imaginary parts.
void ExpectDelayThroughTheParts(const std::vector<double>& X, const Response& H, const TCurveDataBase& Got) {
  std::vector<Cx> Z;
  for (double F : X) Z.push_back(H(F));
  const std::vector<double> Want = DelayThroughTheParts(X, Z);
  double Largest = 0.0;
  for (double W : Want) Largest = std::max(Largest, std::fabs(W));
  for (int32_t i = 0; i < Got.GetPointCount(); ++i)
    ASSERT_NEAR(PointOf(Got, i).Re, Want[static_cast<size_t>(i)], 1e-9 * Largest) << X[static_cast<size_t>(i)] << " Hz";
}

TEST(LogSpacedGroupDelay, IsMinusThePhaseSlopeOnEveryGrid) {
  auto HpDelay = [](double T) { return [T](double F) { return HighPass(F) * Delay(F, T); }; };
  auto Repeated = [](std::vector<double> X, size_t At) {
    X.insert(X.begin() + static_cast<std::ptrdiff_t>(At), X[At]);  // a frequency given twice
    return X;
  };
  const std::vector<double> WithZero = LogGridFromZero(24);
  struct Case {
    const char* Name;
    std::vector<double> X;
    Response H;
    bool AsPolar;             // level and continuous phase instead of real and imaginary parts
    bool TurnsLittle = false;  // at most an eighth of a turn from point to point
  } Cases[] = {
      {"1 ms at 1/48 octave", LogGrid(20.0, 20000.0, 48), [](double F) { return Delay(F, 1e-3); }, false},
      {"high-pass and 1 ms, odd start", LogGrid(20.5078, 20000.0, 48), HpDelay(1e-3), false},
      {"high-pass and 0.3 ms at 1/24", LogGrid(20.0, 20000.0, 24), HpDelay(0.3e-3), false},
      {"impedance", LogGrid(20.5078, 20000.0, 24), Impedance, false},
      {"repeated frequency", Repeated(LogGrid(20.0, 20000.0, 48), 100), HpDelay(1e-3), false},
      {"repeated frequency, polar", Repeated(LogGrid(20.0, 20000.0, 48), 100), HpDelay(1e-3), true},
      {"from 0 Hz", WithZero, HpDelay(0.3e-3), false},
      // Sparse points at the top, where 1 ms turns the phase by more than half a turn from point to point.
      {"1 ms at 1/20 octave", LogGrid(20.0, 20000.0, 20), [](double F) { return Delay(F, 1e-3); }, false},
      {"1 ms at 1/12 octave", LogGrid(20.0, 20000.0, 12), [](double F) { return Delay(F, 1e-3); }, false},
      {"1 ms at 1/6 octave, odd start", LogGrid(20.5078, 20000.0, 6), [](double F) { return Delay(F, 1e-3); }, false},
      {"high-pass and 1 ms, uneven steps", UnevenLogGrid(), HpDelay(1e-3), false},
      {"high-pass and 1 ms, gap from 1 to 2 kHz", GridWithGap(1000.0, 2000.0), HpDelay(1e-3), false},
      // A low-pass rolling off at the top of the band and a high-pass at its bottom: alone their phasors
      // turn little from point to point, and the natural splines through the real and imaginary parts
      // hold them (within their accuracy at the ends, a few per cent). 0.3 ms later the phase turns by
      // more than an eighth of a turn between the top points, where those splines were off by up to 37 %.
      {"Linkwitz-Riley, 10 Hz to 24 kHz at 1/12", LogGrid(10.0, 24000.0, 12), LinkwitzRiley, false, true},
      {"Linkwitz-Riley, 1/24", LogGrid(10.0, 24000.0, 24), LinkwitzRiley, false, true},
      {"Linkwitz-Riley, 1/48", LogGrid(10.0, 24000.0, 48), LinkwitzRiley, false, true},
      {"Linkwitz-Riley and 0.3 ms, 1/12", LogGrid(10.0, 24000.0, 12),
       [](double F) { return LinkwitzRiley(F) * Delay(F, 0.3e-3); }, false},
      {"high-pass, 10 Hz to 24 kHz at 1/12", LogGrid(10.0, 24000.0, 12), HighPass, false, true},
      {"high-pass and 0.3 ms, 1/12", LogGrid(10.0, 24000.0, 12), HpDelay(0.3e-3), false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Src = C.AsPolar ? PolarHighPass(C.X, 1e-3) : Measured(C.X, C.H);
    auto Dst = EmptyCurve();
    GroupDelayCurve(*Src, *Dst);
    const int32_t Count = Dst->GetPointCount();
    ASSERT_EQ(Count, Src->GetPointCount());
    if (C.TurnsLittle) ExpectDelayThroughTheParts(C.X, C.H, *Dst);
    for (int32_t i = 0; i < Count; ++i) {
      const double F = Dst->GetX(i), D = PointOf(*Dst, i).Re;
      if (F == 0.0 || (C.TurnsLittle && (i < 3 || i + 3 >= Count))) continue;
      const double Want = ExactDelay(C.H, F);
      ASSERT_NEAR(D, Want, 0.01 * std::fabs(Want) + 1e-8) << F << " Hz, point " << i;
    }
  }
  // A point of zero magnitude (the high-pass at 0 Hz) takes its neighbour's delay.
  auto Src = Measured(WithZero, HighPass);
  TZahlVector D;
  GroupDelayFromComplex(*Src, D, 0.0);
  EXPECT_EQ(D[0], D[1]);
}

TEST(LogSpacedGroupDelay, EndPointsAreAsCloseAsTheInside) {
  // Where the phase turns by more than an eighth of a turn between points, the spline through it takes its
  // end slopes from the cubic through the four end points: a natural end runs straight where the phase of
  // a roll-off still bends, and a high-pass at 100 Hz or a Linkwitz-Riley low-pass at 2 kHz, 0.3 ms late,
  // came out 3 % off at the last point of 1/12 octave. Where the phasor turns less, the natural splines
  // through the real and imaginary parts hold, their ends within the splines' accuracy (up to 7 % at the
  // first point of a high-pass at 1/12 octave, 5 % at the ends of a short curve).
  auto Late = [](Response H, double T) { return [H, T](double F) { return H(F) * Delay(F, T); }; };
  auto From = [](double F0, int Points) {  // a short curve at 1/12 octave
    std::vector<double> X;
    for (int k = 0; k < Points; ++k) X.push_back(F0 * std::exp2(k / 12.0));
    return X;
  };
  struct Case {
    std::string Name;
    std::vector<double> X;
    Response H;
    bool AsPolar = false;      // level and continuous phase instead of real and imaginary parts
    bool TurnsLittle = false;  // at most an eighth of a turn from point to point
  };
  std::vector<Case> Cases;
  for (int PerOctave : {12, 24, 48})
    for (double T : {0.0, 0.3e-3}) {
      const std::string Grid = " at 1/" + std::to_string(PerOctave) + (T > 0.0 ? ", 0.3 ms" : "");
      // 0.3 ms turns the phase by 38 degrees between the top points of 1/48 octave
      const bool Little = T == 0.0 || PerOctave == 48;
      Cases.push_back({"high-pass" + Grid, LogGrid(10.0, 24000.0, PerOctave), Late(HighPass, T), false, Little});
      Cases.push_back(
          {"Linkwitz-Riley" + Grid, LogGrid(10.0, 24000.0, PerOctave), Late(LinkwitzRiley, T), false, Little});
    }
  Cases.push_back({"Linkwitz-Riley at 1/12, polar", LogGrid(10.0, 24000.0, 12), LinkwitzRiley, true, true});
  Cases.push_back({"high-pass and 0.3 ms at 1/24, polar", LogGrid(10.0, 24000.0, 24), Late(HighPass, 0.3e-3), true});
  Cases.push_back({"Linkwitz-Riley and 0.3 ms, 10 Hz steps", EvenGrid(10.0, 24000.0, 10.0),
                   Late(LinkwitzRiley, 0.3e-3), false, true});
  Cases.push_back({"high-pass, 1 Hz steps", EvenGrid(20.0, 2000.0, 1.0), HighPass, false, true});
  for (int Points : {3, 4, 5}) {
    Cases.push_back({std::to_string(Points) + " points from 1 kHz", From(1000.0, Points), LinkwitzRiley, false, true});
    Cases.push_back({std::to_string(Points) + " points from 70 Hz", From(70.0, Points), HighPass, false, true});
  }
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TCurveDataGraph> Src;
    // The phase unwrapped along the grid, in ten steps per interval.
    std::vector<double> Phase{std::arg(C.H(C.X[0])) / kDeg};
    if (C.AsPolar) {
      for (size_t k = 1; k < C.X.size(); ++k) {
        double P = Phase.back();
        for (int j = 1; j <= 10; ++j) {
          const double F0 = C.X[k - 1] + (C.X[k] - C.X[k - 1]) * (j - 1) / 10.0;
          const double F1 = C.X[k - 1] + (C.X[k] - C.X[k - 1]) * j / 10.0;
          P += std::arg(C.H(F1) / C.H(F0)) / kDeg;
        }
        Phase.push_back(P);
      }
      Src = PolarCurve(C.X, [&](double F) { return std::abs(C.H(F)); }, [&](double F) {
        return Phase[static_cast<size_t>(std::find(C.X.begin(), C.X.end(), F) - C.X.begin())];
      });
    } else {
      Src = Measured(C.X, C.H);
    }
    auto Dst = EmptyCurve();
    GroupDelayCurve(*Src, *Dst);
    const int32_t Count = Dst->GetPointCount();
    ASSERT_EQ(Count, static_cast<int32_t>(C.X.size()));
    if (C.TurnsLittle && C.AsPolar) {
      std::vector<double> Rad;
      for (double P : Phase) Rad.push_back(P * kDeg);
      const std::vector<double> Slope = NaturalSplineSlopes(C.X, Rad);
      for (int32_t i = 0; i < Count; ++i)
        ASSERT_NEAR(PointOf(*Dst, i).Re, -Slope[static_cast<size_t>(i)] / (2.0 * kPi), 1e-12) << Dst->GetX(i);
    } else if (C.TurnsLittle) {
      ExpectDelayThroughTheParts(C.X, C.H, *Dst);
    }
    for (int32_t i = 0; i < Count; ++i) {
      if (C.TurnsLittle && (i < 3 || i + 3 >= Count)) continue;
      const double F = Dst->GetX(i), Want = ExactDelay(C.H, F);
      ASSERT_NEAR(PointOf(*Dst, i).Re, Want, 0.005 * std::fabs(Want)) << F << " Hz, point " << i;
    }
  }
}

// The value as text printed with Format and read back.
double Printed(const char* Format, double V) {
  char B[64];
  std::snprintf(B, sizeof B, Format, V);
  return std::strtod(B, nullptr);
}

TEST(LogSpacedGroupDelay, FrequenciesPrintedWithFewDigits) {
  // Published files print the frequencies of a log grid to a decimal or as whole hertz ("20.3", "1029"): the
  // steps between points then differ by tens of per cent (at 1/96 octave whole hertz repeat), and so did the
  // delay, up to 99 % off at 20 Hz. The phase is measured at the true frequencies.
  auto H = [](double F) { return HighPass(F) * Delay(F, 1e-3); };
  struct Case {
    const char* Format;
    std::vector<double> X;
    bool AsPolar;
  };
  std::vector<Case> Cases;
  for (const char* Format : {"%.1f", "%.0f", "%.4g", "%.2f"})
    for (int PerOctave : {24, 96}) Cases.push_back({Format, LogGrid(20.0, 20000.0, PerOctave), PerOctave == 24});
  Cases.push_back({"%.1f", LogGridFromZero(48), false});  // a point at 0 Hz before the grid
  Cases.push_back({"%.2f", EvenGrid(20.0 * 0.3662109375, 2000.0, 0.3662109375), true});  // 0.37 Hz steps
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Format) + ", " + std::to_string(C.X.size()) + " points");
    std::vector<double> Read;
    for (double F : C.X) Read.push_back(Printed(C.Format, F));
    // each point's values at its true frequency (printed whole hertz repeat)
    auto Src = C.AsPolar ? PolarHighPass(Read, 0.0) : ComplexCurve(Read, [](double) { return TComplex{}; });
    for (int32_t i = 0; i < Src->GetPointCount(); ++i) {
      const double F = C.X[static_cast<size_t>(i)];
      const Cx V = H(F);
      if (C.AsPolar)
        Src->SetValue(i, std::abs(V), HighPassPhaseDeg(F) - 360.0 * F * 1e-3);
      else
        Src->SetValue(i, V.real(), V.imag());
    }
    auto Dst = EmptyCurve();
    GroupDelayCurve(*Src, *Dst);
    ASSERT_EQ(Dst->GetPointCount(), Src->GetPointCount());
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const double F = C.X[static_cast<size_t>(i)];
      if (F == 0.0) continue;
      const double Want = ExactDelay(H, F);
      ASSERT_NEAR(PointOf(*Dst, i).Re, Want, 0.005 * std::fabs(Want)) << F << " Hz, point " << i;
    }
  }
}

TEST(LogSpacedGroupDelay, PhasePrintedToADecimal) {
  // A phase printed to a tenth of a degree moves by up to 0.05 degrees, which at 1/48 octave near 20 Hz is as
  // much as the phase turns from point to point: the delay came out up to 48 % off there (33 % at 1/96). The
  // delay now follows the smoothest phase within the rounding, as level and phase or as real and imaginary parts.
  auto H = [](double F) { return HighPass(F) * Delay(F, 1e-3); };
  struct Case {
    const char* Format;
    int PerOctave;
    double Within;
  } Cases[] = {{"%.1f", 24, 0.02}, {"%.1f", 48, 0.02}, {"%.1f", 96, 0.025}, {"%.2f", 96, 0.005},
               {"%.0f", 12, 0.04}, {"%.0f", 24, 0.07}, {"%.0f", 96, 0.05}};
  for (const Case& C : Cases)
    for (bool AsPolar : {true, false}) {
      SCOPED_TRACE(std::string(C.Format) + " at 1/" + std::to_string(C.PerOctave) + (AsPolar ? ", polar" : ""));
      const std::vector<double> X = LogGrid(20.0, 20000.0, C.PerOctave);
      auto Src = AsPolar ? PolarHighPass(X, 0.0) : ComplexCurve(X, [](double) { return TComplex{}; });
      for (int32_t i = 0; i < Src->GetPointCount(); ++i) {
        const double F = X[static_cast<size_t>(i)], M = std::abs(H(F));
        const double Phase = HighPassPhaseDeg(F) - 360.0 * F * 1e-3;
        if (AsPolar) {
          Src->SetValue(i, M, Printed(C.Format, Phase));
        } else {  // a wrapped phase printed, as most files give it
          const double P = Printed(C.Format, std::remainder(Phase, 360.0)) * kDeg;
          Src->SetValue(i, M * std::cos(P), M * std::sin(P));
        }
      }
      auto Dst = EmptyCurve();
      GroupDelayCurve(*Src, *Dst);
      for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
        const double F = X[static_cast<size_t>(i)], Want = ExactDelay(H, F);
        ASSERT_NEAR(PointOf(*Dst, i).Re, Want, C.Within * std::fabs(Want)) << F << " Hz, point " << i;
      }
    }
  // The sharp resonance of a driver's impedance keeps its delay (up to 21 ms, through zero on both sides),
  // held against the largest: 0.1 degree at 1/96 octave was 4.8 % of it off.
  for (const Case& C : std::vector<Case>{{"%.1f", 24, 0.01}, {"%.1f", 96, 0.01}, {"%.0f", 48, 0.05}}) {
    SCOPED_TRACE(std::string("impedance, ") + C.Format + " at 1/" + std::to_string(C.PerOctave));
    const std::vector<double> X = LogGrid(20.0, 20000.0, C.PerOctave);
    auto Src = PolarCurve(X, [](double F) { return std::abs(Impedance(F)); },
                          [&](double F) { return Printed(C.Format, std::arg(Impedance(F)) / kDeg); });
    double Peak = 0.0;
    for (double F : X) Peak = std::max(Peak, std::fabs(ExactDelay(Impedance, F)));
    auto Dst = EmptyCurve();
    GroupDelayCurve(*Src, *Dst);
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const double F = X[static_cast<size_t>(i)];
      ASSERT_NEAR(PointOf(*Dst, i).Re, ExactDelay(Impedance, F), C.Within * Peak) << F << " Hz, point " << i;
    }
  }
}

TEST(LogSpacedSmoothing, AgreesWithADenseGridAndKeepsTheEndsOfTheBand) {
  // The high-pass at 100 Hz times the Linkwitz-Riley low-pass at 2 kHz, 0.3 ms late, in level and
  // continuous phase (as Smoothing takes it) from 10 Hz to 24 kHz, against the same band in 1 Hz steps.
  // Cut off at the band's ends, a window's mean leaned towards the inside: at 1/3 octave the level
  // came out 0.7 dB high at the first point and 1.4 dB at the last one.
  auto H = [](double F) { return HighPass(F) * LinkwitzRiley(F) * Delay(F, 0.3e-3); };
  auto Level = [](double M) { return 20.0 * std::log10(M); };
  for (double PerOctave : {12.0, 24.0, 48.0}) {
    const std::vector<double> X = LogGrid(10.0, 24000.0, PerOctave);
    std::vector<double> Dense;
    for (double F = X.front(); F < X.back(); F += 1.0) Dense.push_back(F);
    Dense.push_back(X.back());
    for (double Fraction : {3.0, 6.0, 24.0}) {
      SCOPED_TRACE(testing::Message() << "1/" << Fraction << " octave on 1/" << PerOctave);
      TSmoothingRec S;
      InitSmoothingRec(S);
      S.SmoothingType = smt_Log;
      S.Log_Oct = Fraction;
      auto Sparse = EmptyCurve(true), Fine = EmptyCurve(true);
      ContinuousPhaseCurveCopy(*Measured(X, H), *Sparse, false);
      ContinuousPhaseCurveCopy(*Measured(Dense, H), *Fine, false);
      SmoothCurve(S, *Sparse, {});
      SmoothCurve(S, *Fine, {});
      ASSERT_EQ(Sparse->GetPointCount(), static_cast<int32_t>(X.size()));
      for (int32_t i = 0; i < Sparse->GetPointCount(); ++i) {
        const double F = Sparse->GetX(i);
        TComplex Want;
        Fine->GetScaledValueAtX(true, true, F, Want);
        const TComplex Got = PointOf(*Sparse, i);
        ASSERT_NEAR(Level(Got.Re), Level(Want.Re), 0.1) << F << " Hz";
        ASSERT_NEAR(Got.Im, Want.Im, 1.0) << F << " Hz";
      }
      for (int32_t i : {0, Sparse->GetPointCount() - 1}) {
        const double F = Sparse->GetX(i);
        EXPECT_NEAR(Level(PointOf(*Sparse, i).Re), Level(std::abs(H(F))), 0.02) << F << " Hz";
      }
    }
  }
}

TEST(LogSpacedSmoothing, RealAndImaginaryPartsFollowTheFlightTimeBetweenSparsePoints) {
  // Smoothing without unwrapping the phase takes the real and imaginary parts: read as straight lines
  // between the points of 1/12 octave, where 0.3 ms turns the phase by 0.4 turns, the chords cut and
  // the level came out 3 dB below that of the same band in 1 Hz steps.
  auto H = [](double F) { return HighPass(F) * Delay(F, 0.3e-3); };
  for (double PerOctave : {12.0, 24.0, 48.0}) {
    const std::vector<double> X = LogGrid(10.0, 24000.0, PerOctave);
    std::vector<double> Dense;
    for (double F = X.front(); F < X.back(); F += 1.0) Dense.push_back(F);
    Dense.push_back(X.back());
    for (double Fraction : {3.0, 24.0}) {
      for (bool AsList : {false, true}) {
        SCOPED_TRACE(testing::Message() << "1/" << Fraction << " octave on 1/" << PerOctave
                                        << (AsList ? ", list" : ""));
        TSmoothingRec S;
        InitSmoothingRec(S);
        S.SmoothingType = smt_Log;
        S.Log_Oct = Fraction;
        auto Fine = Measured(Dense, H);
        SmoothCurve(S, *Fine, {});
        TCurveDataListBase List(nullptr);
        std::unique_ptr<TCurveDataGraph> Single;
        TCurveDataGraph* Sparse = nullptr;
        if (AsList) {
          Sparse = List.AddCurve(nullptr, static_cast<int32_t>(X.size()), true, "c");
          for (double F : X) Sparse->AddPoint(F, H(F).real(), H(F).imag());
          Sparse->UpdateXRange();
          SmoothList(S, List, {});
        } else {
          Single = Measured(X, H);
          Sparse = Single.get();
          SmoothCurve(S, *Sparse, {});
        }
        ASSERT_EQ(Sparse->GetPointCount(), static_cast<int32_t>(X.size()));
        for (int32_t i = 0; i < Sparse->GetPointCount(); ++i) {
          const double F = Sparse->GetX(i);
          TComplex W;
          Fine->GetScaledValueAtX(false, true, F, W);
          const Cx Want(W.Re, W.Im), Got(PointOf(*Sparse, i).Re, PointOf(*Sparse, i).Im);
          if (std::abs(Want) < 1e-3) continue;  // cancelled over the window
          ASSERT_NEAR(20.0 * std::log10(std::abs(Got) / std::abs(Want)), 0.0, 0.1) << F << " Hz";
          ASSERT_NEAR(std::arg(Got / Want) / kDeg, 0.0, 1.0) << F << " Hz";
        }
      }
    }
  }
}

// A minimum-phase shelf, 12 dB up from 200 Hz to 800 Hz: flat at both ends of the band.
Cx Shelf(double F) { return (1.0 + Cx(0.0, F / 200.0)) / (1.0 + Cx(0.0, F / 800.0)); }

TEST(LogSpacedMinimumPhase, LevelOfAShelfGivesItsPhase) {
  const std::vector<double> WithZero = LogGridFromZero(24);
  struct Case {
    const char* Name;
    std::vector<double> X;
  } Cases[] = {
      {"from 20.5078 Hz at 1/24 octave", LogGrid(20.5078, 20000.0, 24)},
      {"from 20 Hz at 1/48 octave", LogGrid(20.0, 20000.0, 48)},
      {"from 0 Hz", WithZero},
      {"100000 points", LogGrid(20.0, 20000.0, 100000 / std::log2(1000.0))},
  };
  TFourierParamRec P;  // the program's defaults
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Src = Measured(C.X, [](double F) { return Cx(std::abs(Shelf(F)), 0.0); });
    Src->SetDomainType(dom_Frequency);
    auto Dst = EmptyCurve();
    TRange Out;
    HilbertCurveFromSpectrum(P, *Src, *Dst, Out, {});
    // Up to 2 kHz: the sampled response's phase goes to 0 at its top frequency.
    int32_t Compared = 0;
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const double F = Dst->GetX(i);
      if (F < 20.0 || F > 2000.0) continue;
      ASSERT_NEAR(PointOf(*Dst, i).Im, std::arg(Shelf(F)) / kDeg, 0.3) << F << " Hz";
      ASSERT_NEAR(PointOf(*Dst, i).Re, std::abs(Shelf(F)), 2e-3) << F << " Hz";
      ++Compared;
    }
    EXPECT_GT(Compared, 500);
  }
}

// A band-pass at 1 kHz, Q 2, 1 ms late.
Cx LateBandPass(double F) {
  const Cx S(0.0, F / 1000.0);
  return S / 2.0 / (S * S + S / 2.0 + 1.0) * Delay(F, 1e-3);
}

TEST(LogSpacedFourierResponse, IsTheBandLimitedImpulseResponse) {
  const std::vector<double> WithZero = LogGridFromZero(48);
  const std::vector<double> Grids[] = {LogGrid(20.5078, 20000.0, 48), WithZero};
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  for (const std::vector<double>& X : Grids) {
    SCOPED_TRACE(X.front());
    auto Src = Measured(X, LateBandPass);
    Src->SetDomainType(dom_Frequency);
    auto Dst = EmptyCurve();
    TRange Out;
    FourierCurveFreqToTime(P, *Src, *Dst, Out, {});
    // 2 Re of the integral of H(f) e^(j 2 pi f t) from 0 to the top frequency (midpoint rule).
    auto Want = [&](double T) {
      const int K = 20000;
      const double Df = X.back() / K;
      Cx Sum = 0.0;
      for (int k = 0; k < K; ++k) {
        const double F = (k + 0.5) * Df;
        Sum += LateBandPass(F) * std::exp(Cx(0.0, 2.0 * kPi * F * T));
      }
      return 2.0 * Sum.real() * Df;
    };
    const double Peak = 2.0 * kPi * 1000.0 / 2.0;  // the band-pass starts at w0 / Q
    int32_t Compared = 0;
    for (int32_t i = 0; i < Dst->GetPointCount() && Dst->GetX(i) < 4e-3; i += 5, ++Compared)
      ASSERT_NEAR(PointOf(*Dst, i).Re, Want(Dst->GetX(i)), 2e-3 * Peak) << Dst->GetX(i) << " s";
    EXPECT_GT(Compared, 20);
  }
}

// Points 20 kHz * 2^(-k / PerOctave) down to 20 Hz, rising: every grid ends
// at the same top, so that the transforms sample the same band.
std::vector<double> LogGridDown(double PerOctave) {
  std::vector<double> X;
  for (int k = 0; 20000.0 * std::exp2(-k / PerOctave) >= 20.0; ++k) X.push_back(20000.0 * std::exp2(-k / PerOctave));
  std::reverse(X.begin(), X.end());
  return X;
}

TEST(LogSpacedTransforms, FlightTimeBeyondHalfATurnPerPointDoesNotSmear) {
  // 1 ms turns the phase by 2.3 turns between the top points of a 1/12-octave
  // grid, 1.2 at 1/24: read the shorter way round, the energy near 20 kHz
  // lands far from 1 ms and the peak drops. The 1/192-octave grid tells the height.
  using Transform = void (*)(const TFourierParamRec&, const TCurveDataGraph&, TCurveDataGraph&, TRange&,
                             const TProcessProgressEvent&);
  const struct {
    const char* Name;
    Transform Run;
  } Transforms[] = {{"Fourier response", FourierCurveFreqToTime},
                    {"ETC", EtcCurveFromSpectrum},
                    {"Fourier general", FourierCurveInverseComplex}};
  auto H = [](double F) {
    const Cx S(0.0, F / 50.0);
    return S * S / (S * S + S / 0.7 + 1.0) * Delay(F, 1e-3);
  };
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  // Time and height of the largest magnitude of the transform of the grid's response.
  auto Peak = [&](Transform Run, double PerOctave) {
    auto Src = Measured(LogGridDown(PerOctave), H);
    Src->SetDomainType(dom_Frequency);
    auto Dst = EmptyCurve();
    TRange Out;
    Run(P, *Src, *Dst, Out, {});
    std::pair<double, double> Best{0.0, 0.0};
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const TComplex V = PointOf(*Dst, i);
      if (std::hypot(V.Re, V.Im) > Best.second) Best = {Dst->GetX(i), std::hypot(V.Re, V.Im)};
    }
    return Best;
  };
  for (const auto& T : Transforms) {
    SCOPED_TRACE(T.Name);
    const auto Dense = Peak(T.Run, 192);
    ASSERT_NEAR(Dense.first, 1e-3, 0.03e-3);
    for (double PerOctave : {12.0, 24.0}) {
      SCOPED_TRACE(PerOctave);
      const auto Sparse = Peak(T.Run, PerOctave);
      EXPECT_NEAR(Sparse.first, Dense.first, 1e-9);
      EXPECT_NEAR(Sparse.second, Dense.second, 0.01 * Dense.second);
    }
  }
}

TEST(LogSpacedCombining, MeanOfOneResponseOnTwoGridsIsThatResponse) {
  // 1/48 and 1/96 octave from different starts; 1 ms turns the phase by up to
  // 105 degrees between the points of the coarser grid.
  auto H = [](double F) { return HighPass(F) * Delay(F, 1e-3); };
  auto A = Measured(LogGrid(20.0, 20000.0, 48), H);
  auto B = Measured(LogGrid(20.5078, 19000.0, 96), H);
  TZahlVector Merged;
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, Merged);
  ASSERT_EQ(Merged.front(), 20.5078);
  ASSERT_EQ(Merged.back(), B->GetX(B->GetPointCount() - 1));
  auto Mean = EmptyCurve(true), Dev = EmptyCurve(true);
  CalcMeanStdComplex(Merged, {A.get(), B.get()}, true, Dev.get(), Mean.get(), nullptr);
  ASSERT_EQ(Mean->GetPointCount(), static_cast<int32_t>(Merged.size()));
  for (int32_t i = 0; i < Mean->GetPointCount(); ++i) {
    const double F = Mean->GetX(i);
    // Between the points of a grid the level is interpolated linearly.
    ASSERT_NEAR(PointOf(*Mean, i).Re, std::abs(H(F)), 1e-3 * std::abs(H(F))) << F << " Hz";
    ASSERT_NEAR(PointOf(*Mean, i).Im, HighPassPhaseDeg(F) - 360.0 * F * 1e-3, 0.5) << F << " Hz";
    ASSERT_LT(PointOf(*Dev, i).Im, 0.5) << F << " Hz";
  }
}

TEST(LogSpacedContinuousPhase, IsTheResponsesOwnPhaseUnwrapped) {
  // Up to 105 degrees from point to point at the top of the dense grids, more
  // than half a turn on the sparse ones and across a gap: each point keeps its
  // own phase (no smoothing of its value), its turns those of the response.
  struct Case {
    const char* Name;
    std::vector<double> X;
    double T;
  } Cases[] = {
      {"1/24 octave, 0.3 ms", LogGrid(20.5078, 20000.0, 24), 0.3e-3},
      {"1/48 octave, 1 ms", LogGrid(20.0, 20000.0, 48), 1e-3},
      {"1/48 octave, odd start, 1 ms", LogGrid(20.5078, 20000.0, 48), 1e-3},
      {"1/96 octave, 2 ms", LogGrid(20.0, 20000.0, 96), 2e-3},
      {"1/24 octave, 1 ms", LogGrid(20.0, 20000.0, 24), 1e-3},
      {"1/12 octave, 1 ms", LogGrid(20.5078, 20000.0, 12), 1e-3},
      {"uneven steps, 1 ms", UnevenLogGrid(), 1e-3},
      {"gap from 1 to 2 kHz, 1 ms", GridWithGap(1000.0, 2000.0), 1e-3},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Src = Measured(C.X, [&](double F) { return HighPass(F) * Delay(F, C.T); });
    auto Dst = EmptyCurve(true);
    ContinuousPhaseCurveCopy(*Src, *Dst, true);
    ASSERT_EQ(Dst->GetPointCount(), Src->GetPointCount());
    EXPECT_TRUE(Dst->IsContinuousPhase());
    for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
      const double F = Dst->GetX(i);
      ASSERT_NEAR(PointOf(*Dst, i).Im, HighPassPhaseDeg(F) - 360.0 * F * C.T, 1e-9) << F << " Hz";
      ASSERT_NEAR(PointOf(*Dst, i).Re, std::abs(HighPass(F)), 1e-12) << F << " Hz";
    }
  }
}

// Second-order low-pass at 2 kHz, Q 0.707, late by T.
Cx LateLowPass(double F, double T) {
  const Cx S(0.0, F / 2000.0);
  return 1.0 / (S * S + S / 0.707 + 1.0) * Delay(F, T);
}

TEST(LogSpacedResampling, ToALinearGridAndBackKeepsLevelAndPhase) {
  // Read as a polyline of its real and imaginary parts, a late response cut the chord where the
  // flight time turns its phase fast between points: 27 dB lost at 8 kHz on the linear grid from
  // 1/12 octave, 4 dB at 20 kHz from 1/48. Back on the log grid the linear points are dense (the
  // delay turns the phase by a few degrees from one to the next): each new value is the mean of their
  // real and imaginary parts under the grid's triangle, as a real curve of each part gives it, even
  // where the delay turns the phasor round within the triangle and the mean cancels.
  struct Case {
    double PerOctave, T;
    bool AsList;  // a list of curves on one abscissa (as a directivity series comes)
  } Cases[] = {{6, 1e-3, false}, {12, 1e-3, false}, {24, 1e-3, false}, {48, 1e-3, false},
               {24, 3e-3, false}, {12, 5e-3, true},  {48, 1e-3, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "1/" << C.PerOctave << " octave, " << C.T * 1e3 << " ms"
                                    << (C.AsList ? ", list" : ""));
    const std::vector<double> X = LogGrid(20.0, 20000.0, C.PerOctave);
    auto H = [&](double F) { return LateLowPass(F, C.T); };
    TCurveDataListBase List(nullptr);
    std::unique_ptr<TCurveDataGraph> Single;
    TCurveDataGraph* Curve = nullptr;
    if (C.AsList) {
      Curve = List.AddCurve(nullptr, static_cast<int32_t>(X.size()), true, "c");
      for (double F : X) Curve->AddPoint(F, H(F).real(), H(F).imag());
      Curve->UpdateXRange();
    } else {
      Single = Measured(X, H);
      Curve = Single.get();
    }
    const TRange Range{X.front(), X.back()};
    TResamplingRec Lin;
    InitResamplingRec(Lin);
    Lin.AbscType = 0;
    Lin.LinSpecType = 0;
    Lin.NumPoints_Lin = 2001;
    TResamplingRec Log;
    InitResamplingRec(Log);
    Log.AbscType = 1;
    Log.LogSpecType = 1;
    Log.PtsPerOct_Log = C.PerOctave;
    // The grid's end points take the mean over their inner half only. Between the points of 1/6
    // octave the level and phase are interpolated linearly, off the filter's by a little.
    const double Coarse = C.PerOctave < 12 ? 3.0 : 1.0;
    auto Check = [&](const char* Step, double DbTol, double DegTol) {
      DbTol *= Coarse;
      DegTol *= Coarse;
      SCOPED_TRACE(Step);
      ASSERT_GT(Curve->GetPointCount(), 20);
      for (int32_t i = 1; i + 1 < Curve->GetPointCount(); ++i) {
        const double F = Curve->GetX(i);
        const Cx Got = Cx(PointOf(*Curve, i).Re, PointOf(*Curve, i).Im), Want = H(F);
        ASSERT_NEAR(20.0 * std::log10(std::abs(Got) / std::abs(Want)), 0.0, DbTol) << F << " Hz";
        ASSERT_NEAR(std::arg(Got / Want) / kDeg, 0.0, DegTol) << F << " Hz";
      }
    };
    if (C.AsList) {
      ResampleListLinear(Lin, List, Range, nullptr);
      Check("to linear", 0.1, 0.5);
    } else {
      ResampleCurveLinear(Lin, *Curve, Range, nullptr);
      Check("to linear", 0.1, 0.5);
    }
    // Each part of the linear points as a real curve, resampled as the complex curve is.
    std::vector<double> LinX;
    for (int32_t i = 0; i < Curve->GetPointCount(); ++i) LinX.push_back(Curve->GetX(i));
    auto Part = [&](bool Im) {
      int32_t i = 0;
      auto R = RealCurve(LinX, [&](double) {
        const TComplex V = PointOf(*Curve, i++);
        return Im ? V.Im : V.Re;
      });
      ResampleCurveLog(Log, *R, Range, X.front(), nullptr);
      return R;
    };
    const auto Re = Part(false), Im = Part(true);
    if (C.AsList)
      ResampleListLog(Log, List, Range, nullptr);
    else
      ResampleCurveLog(Log, *Curve, Range, X.front(), nullptr);
    SCOPED_TRACE("and back");
    ASSERT_EQ(Curve->GetPointCount(), Re->GetPointCount());
    for (int32_t i = 0; i < Curve->GetPointCount(); ++i) {
      ASSERT_DOUBLE_EQ(Curve->GetX(i), Re->GetX(i));
      ASSERT_NEAR(PointOf(*Curve, i).Re, PointOf(*Re, i).Re, 1e-12) << Curve->GetX(i) << " Hz";
      ASSERT_NEAR(PointOf(*Curve, i).Im, PointOf(*Im, i).Re, 1e-12) << Curve->GetX(i) << " Hz";
    }
  }
}

TEST(LogSpacedCombining, TwoDriversOnDifferentGridsByFormulaSpliceAndMean) {
  // A woofer (2nd-order low-pass at 2 kHz, 1 ms late) at 1/12 octave and a tweeter (inverted
  // 2nd-order high-pass at 2 kHz, 1.1 ms late) at 1/24 octave from another start: the flight times
  // turn the phase by more than half a turn between the woofer's points above 8 kHz.
  auto Woofer = [](double F) { return LateLowPass(F, 1e-3); };
  auto Tweeter = [](double F) { return -HighPass(F * 100.0 / 2000.0) * Delay(F, 1.1e-3); };
  auto Named = [](const std::vector<double>& X, const Response& H, const char* Name) {
    return ComplexCurve(X, [&](double F) { return TComplex{H(F).real(), H(F).imag()}; }, nullptr, Name);
  };
  auto A = Named(LogGrid(20.0, 20000.0, 12), Woofer, "a");
  auto B = Named(LogGrid(20.5078, 20000.0, 24), Tweeter, "b");
  TZahlVector M;
  MergeAbscissaValuesOfTwo(mm_Common, *A, *B, M);
  auto Parse = [](const std::string& Formula) {
    auto P = std::make_unique<TNumParser>();
    P->DeclareConstants("x a b");
    P->AddFormulaText(Formula);
    return P;
  };
  auto Level = [](Cx V) { return 20.0 * std::log10(std::abs(V)); };
  // Between a curve's points its level and phase are interpolated: off the filter's by a little.
  auto Near = [&](const TCurveDataBase& C, const Response& Want, double DbTol, double DegTol) {
    ASSERT_GT(C.GetPointCount(), 300);
    for (int32_t i = 0; i < C.GetPointCount(); ++i) {
      const double F = C.GetX(i);
      TComplex V;
      C.GetScaledValue(i, false, V);
      ASSERT_NEAR(Level(Cx(V.Re, V.Im)) - Level(Want(F)), 0.0, DbTol) << F << " Hz";
      ASSERT_NEAR(std::arg(Cx(V.Re, V.Im) / Want(F)) / kDeg, 0.0, DegTol) << F << " Hz";
    }
  };
  {
    SCOPED_TRACE("complex sum");
    auto Sum = EmptyCurve(true);
    CalcCurvesToOneComplex(M, {A.get(), B.get()}, "x", *Sum, *Parse("a + b"), nullptr);
    Near(*Sum, [&](double F) { return Woofer(F) + Tweeter(F); }, 0.05, 0.5);
  }
  {
    SCOPED_TRACE("power average");
    auto Power = EmptyCurve(true);
    CalcCurvesToOneComplex(M, {A.get(), B.get()}, "x", *Power, *Parse("sqrt((abs(a)^2 + abs(b)^2) / 2)"), nullptr);
    Near(*Power, [&](double F) { return Cx(std::sqrt((std::norm(Woofer(F)) + std::norm(Tweeter(F))) / 2.0), 0.0); },
         0.05, 0.5);
  }
  {
    SCOPED_TRACE("difference in dB");
    auto Diff = EmptyCurve(false);
    CalcCurvesToOneReal(bt_LeveldB, M, {A.get(), B.get()}, *Diff, *Parse("a - b"), "x", nullptr);
    ASSERT_GT(Diff->GetPointCount(), 300);
    for (int32_t i = 0; i < Diff->GetPointCount(); ++i) {
      const double F = Diff->GetX(i);
      TComplex V;
      Diff->GetDisplayValue(bt_LeveldB, i, true, V);
      ASSERT_NEAR(V.Re, Level(Woofer(F)) - Level(Tweeter(F)), 0.05) << F << " Hz";
    }
  }
  {
    SCOPED_TRACE("mean of the woofer on both grids");
    auto W2 = Named(LogGrid(20.5078, 20000.0, 24), Woofer, "w");
    auto Mean = EmptyCurve(true), Dev = EmptyCurve(true);
    CalcMeanStdComplex(M, {A.get(), W2.get()}, true, Dev.get(), Mean.get(), nullptr);
    Near(*Mean, Woofer, 0.05, 0.5);
  }
  {
    SCOPED_TRACE("near field spliced to far field at 300 Hz");
    auto Far = Named(LogGrid(20.5078, 20000.0, 24), Woofer, "far");
    auto NearField = Named(LogGrid(20.0, 20000.0, 12), [&](double F) { return 3.0 * Woofer(F); }, "near");
    // As the command does: both in level and continuous phase first, the lower curve scaled.
    ContinuousPhaseCurve(*NearField);
    ContinuousPhaseCurve(*Far);
    TZahlVector Total;
    MergeAbscissaValuesOfTwo(mm_Total, *NearField, *Far, Total);
    auto Spliced = EmptyCurve(true);
    Spliced->Init(static_cast<int32_t>(Total.size()), 1);
    Spliced->SetContinuousPhase(true);
    SpliceCurves(sp_LowerScaled, Total, *NearField, *Spliced, *Far, 300.0);
    Spliced->UpdateXRange();
    Near(*Spliced, Woofer, 0.05, 0.5);
  }
}

// The waterfall of Count spectra of the impulse response the frequency-to-time transform makes of
// a table of H on Grid.
std::unique_ptr<TCurveDataListBase> WaterfallOf(const std::vector<double>& Grid, const Response& H, int32_t Count) {
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  auto Src = Measured(Grid, H);
  Src->SetDomainType(dom_Frequency);
  auto Impulse = EmptyCurve();
  TRange Out;
  FourierCurveFreqToTime(P, *Src, *Impulse, Out, {});
  Impulse->SetDomainType(dom_Time);
  auto Waterfall = std::make_unique<TCurveDataListBase>(nullptr);
  for (int32_t i = 0; i < Count; ++i) Waterfall->AddCurve(nullptr, 0, false, "t" + std::to_string(i));
  TDecaySpectrumParamRec D;
  D.NumCurves = Count;
  DecaySpectrumToList(D, P, *Impulse, Out, *Waterfall, {});
  return Waterfall;
}

TEST(LogSpacedDecay, FirstSpectrumKeepsTheLowEndOfTheBand) {
  // From 10 Hz to 24 kHz, the high-pass at 100 Hz 40 dB down at the first point. The transform's
  // samples within five of the band's first point take the data on their inner side only (the
  // kernel's taps below the band are left out) and lift the roll-off there by up to 0.5 dB (at
  // 11 Hz), on every grid; above that reach the first spectrum keeps the level within 0.1 dB.
  auto H = [](double F) { return HighPass(F) * LinkwitzRiley(F) * Delay(F, 0.3e-3); };
  for (double PerOctave : {12.0, 24.0, 48.0}) {
    SCOPED_TRACE(PerOctave);
    const auto Waterfall = WaterfallOf(LogGrid(10.0, 24000.0, PerOctave), H, 1);
    const TCurveDataGraph& First = *Waterfall->GetCurve(0);
    ASSERT_GT(First.GetX(First.GetPointCount() - 1), 22000.0);
    for (int32_t k = 0; k < First.GetPointCount(); ++k) {
      const double F = First.GetX(k);
      if (F < 10.0) continue;  // below the band: no level to keep
      TComplex V;
      First.GetScaledValue(k, false, V);
      const double Reach = 10.0 + 5.0 * (First.GetX(1) - First.GetX(0));
      ASSERT_NEAR(20.0 * std::log10(std::hypot(V.Re, V.Im) / std::abs(H(F))), 0.0, F < Reach ? 0.6 : 0.1)
          << F << " Hz";
    }
  }
}

TEST(LogSpacedDecay, FirstSpectrumOfTheImpulseIsTheResponse) {
  // The waterfall of the impulse response a 1/12- to 1/48-octave table gives through the
  // frequency-to-time transform: its first spectrum, the window edge at the start, is the table's
  // level (a band-pass of a high-pass at 100 Hz and a low-pass at 5 kHz, 1 ms late).
  auto H = [](double F) {
    const Cx S(0.0, F / 5000.0);
    return HighPass(F) / (S * S + S / 0.707 + 1.0) * Delay(F, 1e-3);
  };
  for (double PerOctave : {12.0, 24.0, 48.0}) {
    SCOPED_TRACE(PerOctave);
    const auto Waterfall = WaterfallOf(LogGrid(20.0, 20000.0, PerOctave), H, 4);
    const TCurveDataGraph& First = *Waterfall->GetCurve(0);
    ASSERT_EQ(First.GetParamValue(), 0.0);
    for (double F = 30.0; F < 18000.0; F *= 1.1) {
      TComplex V;
      First.GetScaledValueAtX(false, false, F, V);
      ASSERT_NEAR(20.0 * std::log10(std::hypot(V.Re, V.Im) / std::abs(H(F))), 0.0, 0.3) << F << " Hz";
    }
  }
}

// Second-order high-pass at Fh times a fourth-order (Butterworth) low-pass at Fl: minimum phase.
Cx TwoWayAt(double F, double Fh, double Fl) {
  const Cx H(0.0, F / Fh), L(0.0, F / Fl);
  return H * H / (H * H + H / 0.7071 + 1.0) / (L * L + L / 0.5412 + 1.0) / (L * L + L / 1.3066 + 1.0);
}
// Its phase, continuous from 180 degrees at 0 Hz.
double TwoWayPhaseDegAt(double F, double Fh, double Fl) {
  const double U = F / Fh, V = F / Fl;
  return 180.0 - std::atan2(U / 0.7071, 1.0 - U * U) / kDeg - std::atan2(V / 0.5412, 1.0 - V * V) / kDeg -
         std::atan2(V / 1.3066, 1.0 - V * V) / kDeg;
}
// At 50 Hz and 5 kHz: 48 dB down at 20 kHz and still falling.
Cx TwoWay(double F) { return TwoWayAt(F, 50.0, 5000.0); }
double TwoWayPhaseDeg(double F) { return TwoWayPhaseDegAt(F, 50.0, 5000.0); }

TEST(LogSpacedMinimumPhase, FilterRollingOffAtBothEndsGivesItsPhase) {
  // Taken as ending at 20 Hz and 20 kHz (the low-pass mirrored above), the level gave a phase 10 to 25
  // degrees off from 500 Hz to 2 kHz and 300 off at the top (the roll-off above acts like a delay),
  // 30 degrees off at 50 Hz (the high-pass's level held below 20 Hz). The measured response is 1 ms
  // late: its level alone counts. Its excess phase (the response normalized to its minimum phase,
  // as users get it) is then the flight time alone.
  const std::vector<double> WithZero = LogGridFromZero(24);
  struct Case {
    const char* Name;
    std::vector<double> X;
  } Cases[] = {
      {"1/24 octave and 0 Hz", WithZero},
      {"1/6 octave", LogGrid(20.0, 20000.0, 6)},
      {"1/12 octave, odd start", LogGrid(20.5078, 20000.0, 12)},
      {"1/24 octave", LogGrid(20.0, 20000.0, 24)},
      {"1/48 octave", LogGrid(20.0, 20000.0, 48)},
  };
  TFourierParamRec P;  // the program's defaults
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  auto Late = [](double F) { return TwoWay(F) * Delay(F, 1e-3); };
  // A few degrees at the band's ends, where the level's slope is carried on.
  auto Tolerance = [](double F) { return F < 50.0 ? 4.0 : F < 200.0 ? 1.5 : 2.0; };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Src = Measured(C.X, Late);
    Src->SetDomainType(dom_Frequency);
    auto Min = EmptyCurve();
    TRange Out;
    HilbertCurveFromSpectrum(P, *Src, *Min, Out, {});
    int32_t Compared = 0;
    for (int32_t i = 0; i < Min->GetPointCount(); ++i) {
      const double F = Min->GetX(i);
      if (F < 20.0 || F > C.X.back()) continue;
      ASSERT_NEAR(PointOf(*Min, i).Im, TwoWayPhaseDeg(F), Tolerance(F)) << F << " Hz";
      ++Compared;
    }
    EXPECT_GT(Compared, 5000);
    const int32_t N = Src->GetPointCount();
    auto Excess = EmptyCurve(true);
    Excess->Init(N, 1);
    NormalizeCurveToCurve(*Src, Min.get(), *Excess, 0, N - 1, 0, 6);
    // The minimum phase's grid may end a point or two under the top one.
    ASSERT_GE(Excess->GetPointCount(), N - 3);
    for (int32_t i = 0; i < Excess->GetPointCount(); ++i) {
      const double F = Excess->GetX(i);
      if (F == 0.0) continue;  // no phase there
      const TComplex V = PointOf(*Excess, i);
      ASSERT_NEAR(std::arg(Cx(V.Re, V.Im) / Delay(F, 1e-3)) / kDeg, 0.0, Tolerance(F)) << F << " Hz";
    }
  }
}

// The two-way filter for a band from 10 Hz to 2 kHz: the high-pass at 25 Hz, the low-pass at 500 Hz.
Cx TwoWayLower(double F) { return TwoWayAt(F, 25.0, 500.0); }
double TwoWayLowerPhaseDeg(double F) { return TwoWayPhaseDegAt(F, 25.0, 500.0); }

TEST(EvenlySpacedMinimumPhase, BandThatStopsShortGivesTheFiltersPhase) {
  // An evenly spaced table that stops short of 0 Hz and of its sampling's top was taken as ending there:
  // the minimum phase of the two-way filter came out tens of degrees off inside the band. It is now found
  // as that of a log-spaced table, the level carried on beyond both ends along its roll-off.
  struct Case {
    const char* Name;
    std::vector<double> X;
    Response H;
    std::function<double(double)> PhaseDeg;
    double Lo, Hi;  // the band compared
  } Cases[] = {
      {"1 Hz steps, 20 Hz to 20 kHz", EvenGrid(20.0, 20000.0, 1.0), TwoWay, TwoWayPhaseDeg, 20.0, 20000.0},
      {"0.5 Hz steps, 10 Hz to 2 kHz", EvenGrid(10.0, 2000.0, 0.5), TwoWayLower,
       TwoWayLowerPhaseDeg, 10.0, 2000.0},
      {"shelf, 1 Hz steps, 20 Hz to 20 kHz", EvenGrid(20.0, 20000.0, 1.0), Shelf,
       [](double F) { return std::arg(Shelf(F)) / kDeg; }, 20.0, 20000.0},
      {"shelf, 3 Hz steps, 30 Hz to 3 kHz", EvenGrid(30.0, 3000.0, 3.0), Shelf,
       [](double F) { return std::arg(Shelf(F)) / kDeg; }, 30.0, 3000.0},
  };
  TFourierParamRec P;  // the program's defaults
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // 1 ms late: its level alone counts.
    auto Src = Measured(C.X, [&](double F) { return C.H(F) * Delay(F, 1e-3); });
    Src->SetDomainType(dom_Frequency);
    auto Min = EmptyCurve();
    TRange Out;
    HilbertCurveFromSpectrum(P, *Src, *Min, Out, {});
    // A few degrees in the lowest octave, where the level's slope is carried on.
    auto Tolerance = [&](double F) { return F < 2.5 * C.Lo ? 4.0 : 2.0; };
    int32_t Compared = 0;
    for (int32_t i = 0; i < Min->GetPointCount(); ++i) {
      const double F = Min->GetX(i);
      if (F < C.Lo || F > C.Hi) continue;
      ASSERT_NEAR(PointOf(*Min, i).Im, C.PhaseDeg(F), Tolerance(F)) << F << " Hz";
      ASSERT_NEAR(PointOf(*Min, i).Re, std::abs(C.H(F)), 1e-3 * std::abs(C.H(F)) + 1e-9) << F << " Hz";
      ++Compared;
    }
    EXPECT_GT(Compared, 0.99 * static_cast<double>(C.X.size()));
  }
}


// How a file prints a response: the frequency, the level in dB and the phase (wrapped to +-180 degrees,
// or continuous).
struct TPrinting {
  const char *Freq, *Level, *Phase;
};
constexpr TPrinting kFinePrint{"%.3f", "%.2f", "%.2f"}, kCoarsePrint{"%.1f", "%.1f", "%.0f"};

// H on the grid X as such a file gives it, read back as real and imaginary parts (or, AsPolar, as level
// and continuous phase, the turns of the response followed between the points). The values are those at
// the true frequencies.
std::unique_ptr<TCurveDataGraph> PrintedFile(const std::vector<double>& X, const Response& H, const TPrinting& P,
                                             bool AsPolar = false, const char* Name = "printed") {
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(X.size()), true, Name);
  C->SetContinuousPhase(AsPolar);
  double Phase = std::arg(H(X.front())) / kDeg;
  for (size_t k = 0; k < X.size(); ++k) {
    const Cx V = H(X[k]);
    const double M = std::pow(10.0, Printed(P.Level, 20.0 * std::log10(std::abs(V))) / 20.0);
    if (AsPolar) {
      for (int j = 1; k > 0 && j <= 20; ++j) {
        const double F0 = X[k - 1] + (X[k] - X[k - 1]) * (j - 1) / 20.0, F1 = X[k - 1] + (X[k] - X[k - 1]) * j / 20.0;
        Phase += std::arg(H(F1) / H(F0)) / kDeg;
      }
      C->AddPoint(Printed(P.Freq, X[k]), M, Printed(P.Phase, Phase));
    } else {
      const double Deg = Printed(P.Phase, std::arg(V) / kDeg);
      C->AddComplexPoint(TComplex{M * std::cos(Deg * kDeg), M * std::sin(Deg * kDeg)}, Printed(P.Freq, X[k]));
    }
  }
  C->UpdateXRange();
  return C;
}

// The printings' names in a trace.
std::string PrintingName(const TPrinting& P) { return std::string(P.Freq) + " " + P.Level + " " + P.Phase; }

// A section of second order at F0 of quality Q: high-pass or low-pass.
Cx Section(double F, double F0, double Q, bool High) {
  const Cx S(0.0, F / F0);
  return (High ? S * S : Cx(1.0)) / (S * S + S / Q + 1.0);
}
// Fourth-order Butterworth high-pass at 60 Hz times a second-order low-pass at 10 kHz: minimum phase,
// 34 dB down at 20 Hz.
Cx Hp4Lp2(double F) {
  return Section(F, 60.0, 0.5412, true) * Section(F, 60.0, 1.3066, true) * Section(F, 1e4, 0.7071, false);
}

// The difference of two phases in degrees, whole turns aside.
double PhaseOff(double Got, double Want) { return std::remainder(Got - Want, 360.0); }

TEST(LogSpacedMinimumPhase, PrintedFourthOrderHighPassGivesItsPhaseAndTheFlightTime) {
  // A file as published: level and wrapped phase printed with few digits, the response 1 ms late. The
  // minimum phase of its level is the filter's own; the excess phase (normalized to the minimum phase)
  // is the flight time, and so is its group delay where the phase's rounding leaves it one.
  auto Late = [](double F) { return Hp4Lp2(F) * Delay(F, 1e-3); };
  TFourierParamRec P;  // the program's defaults
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  // Beyond 20 kHz the low-pass's level goes on steepening where the data end: carried on along its slope
  // at the top, the phase comes out 3 degrees off at 5 to 10 kHz and 7 to 8 at 20 kHz.
  auto Tolerance = [](double F) { return F < 5000.0 ? 2.5 : F < 10000.0 ? 4.5 : 9.0; };
  for (const TPrinting& Print : {kFinePrint, kCoarsePrint})
    for (double PerOctave : {24.0, 48.0, 96.0}) {
      // In real and imaginary parts at 1/24 and 1/96 octave, in level and continuous phase at 1/48.
      const bool AsPolar = PerOctave == 48.0;
      SCOPED_TRACE(testing::Message() << PrintingName(Print) << " at 1/" << PerOctave << (AsPolar ? ", polar" : ""));
      auto Src = PrintedFile(LogGrid(20.0, 20000.0, PerOctave), Late, Print, AsPolar);
      Src->SetDomainType(dom_Frequency);
      auto Min = EmptyCurve();
      TRange Out;
      HilbertCurveFromSpectrum(P, *Src, *Min, Out, {});
      int32_t Compared = 0;
      for (int32_t i = 0; i < Min->GetPointCount(); ++i) {
        const double F = Min->GetX(i);
        if (F < 20.0 || F > 20000.0) continue;
        ASSERT_NEAR(PhaseOff(PointOf(*Min, i).Im, std::arg(Hp4Lp2(F)) / kDeg), 0.0, Tolerance(F)) << F << " Hz";
        ++Compared;
      }
      EXPECT_GT(Compared, 1000);
      const int32_t N = Src->GetPointCount();
      auto Excess = EmptyCurve(true);
      Excess->Init(N, 1);
      NormalizeCurveToCurve(*Src, Min.get(), *Excess, 0, N - 1, 0, 6);
      ASSERT_GE(Excess->GetPointCount(), N - 3);
      for (int32_t i = 0; i < Excess->GetPointCount(); ++i) {
        const double F = Excess->GetX(i);
        TComplex V;
        Excess->GetScaledValue(i, false, V);
        ASSERT_NEAR(std::arg(Cx(V.Re, V.Im) / Delay(F, 1e-3)) / kDeg, 0.0, Tolerance(F) + 1.0) << F << " Hz";
      }
      // Phases printed to a hundredth of a degree: below 200 Hz, where the points lie 0.1 to 1 Hz apart,
      // their rounding alone moves the excess delay by up to 0.25 ms; to whole degrees, by milliseconds.
      if (std::string(Print.Phase) != kFinePrint.Phase) continue;
      auto Gd = EmptyCurve();
      GroupDelayCurve(*Excess, *Gd);
      for (int32_t i = 0; i < Gd->GetPointCount(); ++i) {
        const double F = Gd->GetX(i);
        if (F < 200.0) continue;
        ASSERT_NEAR(PointOf(*Gd, i).Re, 1e-3, 0.025e-3) << F << " Hz";
      }
    }
}

TEST(LogSpacedFourierResponse, PrintedLateHighPassGivesItsBandLimitedImpulse) {
  // The impulse response of a printed file of a high-pass (second order at 100 Hz, or the fourth-order one
  // at 60 Hz), 1 or 3 ms late: 3 ms turns the phase by 1.7 turns between the top points of 1/24 octave.
  // Against 2 Re of the integral of H(f) e^(j 2 pi f t) from 0 to the top frequency.
  struct Case {
    const char* Name;
    Response H;
    double T;
  } Cases[] = {{"2nd order, 1 ms", [](double F) { return HighPass(F) * Delay(F, 1e-3); }, 1e-3},
               {"4th order, 3 ms", [](double F) { return Hp4Lp2(F) * Delay(F, 3e-3); }, 3e-3}};
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = P.GndInverse = true;
  for (const Case& C : Cases)
    for (const TPrinting& Print : {kFinePrint, kCoarsePrint})
      for (double PerOctave : {24.0, 96.0}) {
        // In real and imaginary parts at 1/24 octave, in level and continuous phase at 1/96.
        const bool AsPolar = PerOctave == 96.0;
        SCOPED_TRACE(testing::Message() << C.Name << ", " << PrintingName(Print) << " at 1/" << PerOctave
                                        << (AsPolar ? ", polar" : ""));
        const std::vector<double> X = LogGrid(20.0, 20000.0, PerOctave);
        auto Src = PrintedFile(X, C.H, Print, AsPolar);
        Src->SetDomainType(dom_Frequency);
        auto Dst = EmptyCurve();
        TRange Out;
        FourierCurveFreqToTime(P, *Src, *Dst, Out, {});
        // The midpoint rule in 0.5 Hz steps, the phasor turned from step to step.
        const int K = 40000;
        const double Df = X.back() / K;
        std::vector<Cx> Hk(K);
        for (int k = 0; k < K; ++k) Hk[static_cast<size_t>(k)] = C.H((k + 0.5) * Df);
        auto Want = [&](double T) {
          const Cx Turn = std::exp(Cx(0.0, 2.0 * kPi * Df * T));
          Cx E = std::exp(Cx(0.0, kPi * Df * T)), Sum = 0.0;
          for (const Cx& V : Hk) {
            Sum += V * E;
            E *= Turn;
          }
          return 2.0 * Sum.real() * Df;
        };
        // The largest magnitude where the band-limited response has it, within a sample.
        int32_t At = 0;
        for (int32_t i = 0; i < Dst->GetPointCount(); ++i)
          if (std::fabs(PointOf(*Dst, i).Re) > std::fabs(PointOf(*Dst, At).Re)) At = i;
        const double Dt = Dst->GetX(1) - Dst->GetX(0);
        double Top = 0.0, TopT = 0.0;
        for (double T = C.T - 0.1e-3; T < C.T + 0.2e-3; T += Dt / 8.0)
          if (std::fabs(Want(T)) > Top) Top = std::fabs(Want(T)), TopT = T;
        ASSERT_NEAR(Dst->GetX(At), TopT, Dt);
        // From a millisecond before the flight time to 3 ms after it, every sample.
        int32_t Compared = 0;
        for (int32_t i = 0; i < Dst->GetPointCount() && Dst->GetX(i) < C.T + 3e-3; ++i) {
          const double T = Dst->GetX(i);
          if (T < C.T - 1e-3) continue;
          ASSERT_NEAR(PointOf(*Dst, i).Re, Want(T), 0.005 * Top) << T << " s";
          ++Compared;
        }
        EXPECT_GT(Compared, 100);
      }
}

// A narrow bell of Gain dB at 1 kHz and quality 8 (a sixth of an octave wide): minimum phase.
Cx Bell(double F, double Gain) {
  const Cx S(0.0, F / 1000.0);
  const double A = std::pow(10.0, Gain / 40.0);
  return (S * S + S * A / 8.0 + 1.0) / (S * S + S / (A * 8.0) + 1.0);
}

TEST(LogSpacedSmoothing, NarrowNotchAndPeakAreAveragedInPlace) {
  // A notch of 20 dB and a peak of 10 dB at 1 kHz, printed at 1/48 and 1/96 octave, smoothed at 1/3 and
  // 1/6 octave: each point the mean of the response under the window's triangular weight, nothing moved
  // along the frequency axis. In level and continuous phase (1 ms late) the level and the bell's phase
  // are averaged, the flight time's phase kept; in real and imaginary parts the phasor.
  auto Level = [](double M) { return 20.0 * std::log10(M); };
  for (double Gain : {-20.0, 10.0})
    for (bool AsPolar : {true, false})
      for (double PerOctave : {48.0, 96.0})
        for (double Fraction : {3.0, 6.0}) {
          SCOPED_TRACE(testing::Message() << Gain << " dB, 1/" << Fraction << " octave on 1/" << PerOctave
                                          << (AsPolar ? ", polar" : ""));
          const double T = AsPolar ? 1e-3 : 0.0;
          auto H = [&](double F) { return Bell(F, Gain) * Delay(F, T); };
          auto Curve = PrintedFile(LogGrid(20.0, 20000.0, PerOctave), H, kFinePrint, AsPolar);
          TSmoothingRec S;
          InitSmoothingRec(S);
          S.SmoothingType = smt_Log;
          S.Log_Oct = Fraction;
          SmoothCurve(S, *Curve, {});
          // Between the points the level is read linearly: a little off the bell's in its flanks.
          const double DbTol = PerOctave < 96.0 ? 0.25 : 0.06, DegTol = PerOctave < 96.0 ? 1.0 : 0.25;
          for (int32_t i = 0; i < Curve->GetPointCount(); ++i) {
            const double C = Curve->GetX(i);
            if (C < 400.0 || C > 2500.0) continue;
            // The mean under the triangle from C / 2^(1/2n) over C up to C 2^(1/2n).
            const double Lo = C / std::exp2(0.5 / Fraction), Hi = C * std::exp2(0.5 / Fraction);
            const int K = 800;
            Cx Sum = 0.0;
            double Weights = 0.0, Mag = 0.0, Deg = 0.0;
            for (int k = 0; k < K; ++k) {
              const double F = Lo + (Hi - Lo) * (k + 0.5) / K;
              const double W = F < C ? (F - Lo) / (C - Lo) : (Hi - F) / (Hi - C);
              Sum += W * H(F);
              Mag += W * std::abs(H(F));
              Deg += W * std::arg(Bell(F, Gain)) / kDeg;
              Weights += W;
            }
            const TComplex Got = PointOf(*Curve, i);
            if (AsPolar) {
              ASSERT_NEAR(Level(Got.Re), Level(Mag / Weights), DbTol) << C << " Hz";
              ASSERT_NEAR(PhaseOff(Got.Im, Deg / Weights - 360.0 * C * T), 0.0, DegTol) << C << " Hz";
            } else {
              const Cx G(Got.Re, Got.Im), Want = Sum / Weights;
              ASSERT_NEAR(Level(std::abs(G)), Level(std::abs(Want)), DbTol) << C << " Hz";
              ASSERT_NEAR(std::arg(G / Want) / kDeg, 0.0, DegTol) << C << " Hz";
            }
          }
          // The notch's deepest or the peak's highest smoothed point lies at 1 kHz within a step of the grid.
          int32_t Extreme = -1;
          double ExtremeDb = 0.0;
          for (int32_t i = 0; i < Curve->GetPointCount(); ++i) {
            TComplex V;
            Curve->GetScaledValue(i, true, V);
            const double Db = Level(AsPolar ? V.Re : std::hypot(V.Re, V.Im)) * (Gain < 0.0 ? -1.0 : 1.0);
            if (Extreme < 0 || Db > ExtremeDb) Extreme = i, ExtremeDb = Db;
          }
          EXPECT_NEAR(std::log2(Curve->GetX(Extreme) / 1000.0), 0.0, 1.0 / PerOctave);
        }
}

TEST(LogSpacedSmoothing, FlightTimeOfLevelAndContinuousPhaseStaysAtThePoint) {
  // A window of a fraction of an octave leans towards the higher frequencies (its mean lies 0.45 % above
  // its point at 1/3 octave, 4 % at a whole one): the mean of a flight time's continuous phase was that
  // of a higher frequency. Smoothing the late response now gives the smoothed response, late: the high-pass
  // at 100 Hz times the Linkwitz-Riley low-pass at 2 kHz, printed at 1/24 octave, 1 ms late, as a curve
  // and in a list.
  auto Early = [](double F) { return HighPass(F) * LinkwitzRiley(F); };
  auto Late = [&](double F) { return Early(F) * Delay(F, 1e-3); };
  const std::vector<double> X = LogGrid(20.0, 20000.0, 24);
  for (double Fraction : {1.0, 3.0, 6.0})
    for (bool AsList : {false, true}) {
      SCOPED_TRACE(testing::Message() << "1/" << Fraction << " octave" << (AsList ? ", list" : ""));
      TSmoothingRec S;
      InitSmoothingRec(S);
      S.SmoothingType = smt_Log;
      S.Log_Oct = Fraction;
      auto Want = PrintedFile(X, Early, kFinePrint, true);
      SmoothCurve(S, *Want, {});
      TCurveDataListBase List(nullptr);
      std::unique_ptr<TCurveDataGraph> Single;
      TCurveDataGraph* Got = nullptr;
      if (AsList) {
        auto Src = PrintedFile(X, Late, kFinePrint, true);
        List.SetContinuousPhase(true);
        Got = List.AddCurve(nullptr, Src->GetPointCount(), true, "c");
        Got->SetContinuousPhase(true);
        for (int32_t i = 0; i < Src->GetPointCount(); ++i)
          Got->AddPoint(Src->GetX(i), PointOf(*Src, i).Re, PointOf(*Src, i).Im);
        Got->UpdateXRange();
        SmoothList(S, List, {});
      } else {
        Single = PrintedFile(X, Late, kFinePrint, true);
        Got = Single.get();
        SmoothCurve(S, *Got, {});
      }
      ASSERT_TRUE(Got->IsPolarComplex());
      ASSERT_EQ(Got->GetPointCount(), Want->GetPointCount());
      for (int32_t i = 0; i < Got->GetPointCount(); ++i) {
        const double F = Got->GetX(i);
        const TComplex G = PointOf(*Got, i), W = PointOf(*Want, i);
        ASSERT_NEAR(G.Re, W.Re, 1e-6 * W.Re + 1e-12) << F << " Hz";
        ASSERT_NEAR(G.Im, W.Im - 360.0 * F * 1e-3, 0.05) << F << " Hz";
      }
    }
}

// Fourth-order Linkwitz-Riley high-pass at 2 kHz: with the low-pass it sums to an all-pass.
Cx LinkwitzRileyHigh(double F) {
  const Cx S(0.0, F / 2000.0);
  const Cx B = S * S / (S * S + S * std::sqrt(2.0) + 1.0);
  return B * B;
}

TEST(LogSpacedCombining, PrintedLinkwitzRileyCrossoverSumsFlat) {
  // A woofer and a tweeter behind a fourth-order Linkwitz-Riley crossover at 2 kHz, both 0.5 ms late, in
  // two files on different grids and printed differently: their complex sum is flat in level, its phase
  // that of the all-pass.
  auto Woofer = [](double F) { return LinkwitzRiley(F) * Delay(F, 0.5e-3); };
  auto Tweeter = [](double F) { return LinkwitzRileyHigh(F) * Delay(F, 0.5e-3); };
  struct Case {
    double WooferGrid, TweeterGrid;
    TPrinting WooferPrint, TweeterPrint;
    double DbTol, DegTol;  // a level printed to a tenth of a dB, a phase to a degree
  } Cases[] = {{24, 48, kFinePrint, kFinePrint, 0.02, 0.05},
               {48, 96, kCoarsePrint, kFinePrint, 0.1, 1.0},
               {96, 24, kCoarsePrint, kCoarsePrint, 0.1, 1.0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "1/" << C.WooferGrid << " " << PrintingName(C.WooferPrint) << " and 1/"
                                    << C.TweeterGrid << " " << PrintingName(C.TweeterPrint));
    auto A = PrintedFile(LogGrid(20.0, 20000.0, C.WooferGrid), Woofer, C.WooferPrint, false, "a");
    auto B = PrintedFile(LogGrid(20.5078, 20000.0, C.TweeterGrid), Tweeter, C.TweeterPrint, false, "b");
    TZahlVector M;
    MergeAbscissaValuesOfTwo(mm_Common, *A, *B, M);
    auto Parser = std::make_unique<TNumParser>();
    Parser->DeclareConstants("x a b");
    Parser->AddFormulaText("a + b");
    auto Sum = EmptyCurve(true);
    CalcCurvesToOneComplex(M, {A.get(), B.get()}, "x", *Sum, *Parser, nullptr);
    ASSERT_GT(Sum->GetPointCount(), 400);
    for (int32_t i = 0; i < Sum->GetPointCount(); ++i) {
      const double F = Sum->GetX(i);
      TComplex V;
      Sum->GetScaledValue(i, false, V);
      const Cx Got(V.Re, V.Im), Want = Woofer(F) + Tweeter(F);
      ASSERT_NEAR(20.0 * std::log10(std::abs(Got)), 0.0, C.DbTol) << F << " Hz";
      ASSERT_NEAR(std::arg(Got / Want) / kDeg, 0.0, C.DegTol) << F << " Hz";
    }
  }
}

TEST(LogSpacedResampling, PrintedFileOntoAFinerLogAndALinearGrid) {
  // The high-pass at 100 Hz times the Linkwitz-Riley low-pass at 2 kHz, 0.5 ms late, printed at 1/24
  // octave, as real and imaginary parts or as level and continuous phase: resampled onto 1/96 octave from
  // another start and onto 5 Hz steps, the values at the new points are those of the response.
  auto H = [](double F) { return HighPass(F) * LinkwitzRiley(F) * Delay(F, 0.5e-3); };
  for (const TPrinting& Print : {kFinePrint, kCoarsePrint})
    for (bool AsPolar : {false, true})
      for (bool ToLog : {true, false}) {
        SCOPED_TRACE(testing::Message() << PrintingName(Print) << (AsPolar ? ", polar" : "")
                                        << (ToLog ? ", to 1/96 octave" : ", to 5 Hz steps"));
        auto Curve = PrintedFile(LogGrid(20.0, 20000.0, 24), H, Print, AsPolar);
        const TRange Range{Curve->GetX(0), Curve->GetX(Curve->GetPointCount() - 1)};
        TResamplingRec R;
        InitResamplingRec(R);
        if (ToLog) {
          R.AbscType = 1;
          R.LogSpecType = 1;
          R.PtsPerOct_Log = 96;
          ResampleCurveLog(R, *Curve, Range, 20.5078, nullptr);
        } else {
          R.AbscType = 0;
          R.LinSpecType = 0;
          R.NumPoints_Lin = static_cast<int32_t>(std::lround((Range.Max - Range.Min) / 5.0)) + 1;
          ResampleCurveLinear(R, *Curve, Range, nullptr);
        }
        ASSERT_GT(Curve->GetPointCount(), 900);
        for (int32_t i = 1; i + 1 < Curve->GetPointCount(); ++i) {
          const double F = Curve->GetX(i);
          if (std::abs(H(F)) < 1e-3) continue;  // 60 dB down: the printed level's steps
          TComplex V;
          Curve->GetScaledValue(i, false, V);
          const Cx Got(V.Re, V.Im), Want = H(F);
          ASSERT_NEAR(20.0 * std::log10(std::abs(Got) / std::abs(Want)), 0.0, 0.1) << F << " Hz";
          ASSERT_NEAR(std::arg(Got / Want) / kDeg, 0.0, 0.75) << F << " Hz";
        }
      }
}

TEST(LogSpacedResampling, FlightTimeOfLevelAndContinuousPhaseStaysAtTheGridPoint) {
  // Onto a coarser log grid each point takes the mean under a triangle to its neighbours, which leans
  // towards the higher one: in level and continuous phase the mean of a flight time's phase was that of a
  // higher frequency, 27 degrees off at 16.7 kHz on 1/6 octave at 1 ms (as real and imaginary parts 0.6).
  // Resampling the late response now gives the resampled response, late, on log and linear grids, for a
  // curve and a list. The high-pass's own turn (some 25 us on the mean) stays in the early response: up
  // to 2 degrees at 1/3 octave.
  auto Early = [](double F) { return HighPass(F); };
  auto Late = [](double F) { return HighPass(F) * Delay(F, 1e-3); };
  const std::vector<double> X = LogGrid(20.0, 20000.0, 24);
  struct Case {
    const char* Name;
    int32_t AbscType;
    double PerOctave;
    int32_t Points;
  } Cases[] = {{"1/3 octave", 1, 3, 0}, {"1/6 octave", 1, 6, 0}, {"1/48 octave", 1, 48, 0}, {"100 Hz", 0, 0, 201}};
  for (const Case& C : Cases)
    for (bool AsList : {false, true}) {
      SCOPED_TRACE(testing::Message() << C.Name << (AsList ? ", list" : ""));
      TResamplingRec R;
      InitResamplingRec(R);
      R.AbscType = C.AbscType;
      R.LogSpecType = 1;
      R.PtsPerOct_Log = C.PerOctave;
      R.LinSpecType = 0;
      R.NumPoints_Lin = C.Points;
      const TRange Range{X.front(), X.back()};
      auto Resampled = [&](const Response& H, TCurveDataListBase& List) {
        auto Src = PrintedFile(X, H, kFinePrint, true);
        List.SetContinuousPhase(true);
        TCurveDataGraph* Curve = List.AddCurve(nullptr, Src->GetPointCount(), true, "c");
        Curve->SetContinuousPhase(true);
        for (int32_t i = 0; i < Src->GetPointCount(); ++i)
          Curve->AddPoint(Src->GetX(i), PointOf(*Src, i).Re, PointOf(*Src, i).Im);
        Curve->UpdateXRange();
        if (AsList)
          C.AbscType == 1 ? ResampleListLog(R, List, Range, nullptr) : ResampleListLinear(R, List, Range, nullptr);
        else if (C.AbscType == 1)
          ResampleCurveLog(R, *Curve, Range, X.front(), nullptr);
        else
          ResampleCurveLinear(R, *Curve, Range, nullptr);
        return List.GetCurve(0);
      };
      TCurveDataListBase WantList(nullptr), GotList(nullptr);
      const TCurveDataGraph* Want = Resampled(Early, WantList);
      const TCurveDataGraph* Got = Resampled(Late, GotList);
      ASSERT_EQ(Got->GetPointCount(), Want->GetPointCount());
      ASSERT_GT(Got->GetPointCount(), 25);
      for (int32_t i = 0; i < Got->GetPointCount(); ++i) {
        const double F = Got->GetX(i);
        TComplex G, W;
        Got->GetScaledValue(i, false, G);
        Want->GetScaledValue(i, false, W);
        const Cx Off = Cx(G.Re, G.Im) / (Cx(W.Re, W.Im) * Delay(F, 1e-3));
        ASSERT_NEAR(20.0 * std::log10(std::abs(Off)), 0.0, 1e-3) << F << " Hz";
        ASSERT_NEAR(std::arg(Off) / kDeg, 0.0, 2.5) << F << " Hz";
      }
    }
}

}  // namespace
}  // namespace kelo
