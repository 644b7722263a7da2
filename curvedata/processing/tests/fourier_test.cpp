#include "curvedata/processing/fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/processing/frame.h"
#include "curvedata/processing/tests/transform_fixtures.h"
#include "foundation/math/fft.h"

namespace kelo {
namespace {

using test::Axis;
using test::ComplexCurve;
using test::EmptyCurve;
using test::MessageOf;
using test::PointOf;
using test::RealCurve;

TFourierParamRec WithNorming(uint8_t Norming) {
  TFourierParamRec P;
  P.Norming = Norming;
  return P;
}

// A smooth pulse with a non-zero mean and no energy near half the sampling rate.
double Pulse(double t) { return 0.3 + std::exp(-std::pow((t - 0.02) / 0.002, 2.0)); }

TEST(FourierHelpers, NormFactorsAndDelay) {
  EXPECT_EQ(NormFactor(fn_Natural, false, 0.5, 8), 0.5);
  EXPECT_EQ(NormFactor(fn_Harmonic, false, 0.5, 8), 0.125);
  EXPECT_EQ(NormFactor(fn_Harmonic, true, 0.5, 8), 1.0);
  EXPECT_EQ(NormFactor(fn_Delta, false, 0.5, 8), 1.0);
  EXPECT_EQ(NormFactor(fn_Delta, true, 0.5, 8), 0.125);
  EXPECT_EQ(NormFactor(fn_Unitary, true, 0.5, 16), 0.25);
  EXPECT_EQ(NormFactor(9, true, 0.5, 16), 1.0);
  EXPECT_DOUBLE_EQ(DelayOmega(false, true, 0.5), test::kPi);
  EXPECT_EQ(DelayOmega(true, true, 0.5), 0.0);
  EXPECT_EQ(DelayOmega(false, false, 0.5), 0.0);
}

TEST(FourierHelpers, MirrorSwapAndSymmetricWindow) {
  // 8 complex values: 0 .. 4 given, the rest mirrored.
  std::vector<double> D = {1, 0, 2, 1, 3, 2, 4, 3, 5, 4, 0, 0, 0, 0, 0, 0};
  MirrorHalfSpectrum(8, D.data());
  EXPECT_EQ((std::vector<double>{1, 0, 2, 1, 3, 2, 4, 3, 5, -4, 4, -3, 3, -2, 2, -1}), D);
  std::vector<double> S = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapSpectrumHalves(8, S.data());
  EXPECT_EQ((std::vector<double>{5, 6, 7, 8, 1, 2, 3, 4}), S);

  std::vector<double> W(2 * 5, 1.0);
  const double Mean = ApplySymWindow(win_Hann, 10, W.data());
  EXPECT_NEAR(W[0], 0.0, 1e-12);
  EXPECT_NEAR(W[4], 1.0, 1e-12);  // the middle of five samples
  EXPECT_NEAR(W[8], 0.0, 1e-12);
  EXPECT_NEAR(Mean, 0.4, 1e-12);
  EXPECT_EQ(ApplySymWindow(win_Hann, 0, W.data()), 0.0);
}

TEST(FourierTimeToFreq, UnitImpulseForEachNormalisation) {
  const int32_t N = 1024;
  const double Dt = 1e-4;
  auto Src = RealCurve(Axis(N, 0.0, Dt), [](double t) { return t == 0.0 ? 1.0 : 0.0; });
  struct Case {
    uint8_t Norming;
    double Value;
  } Cases[] = {{fn_Delta, 1.0}, {fn_Harmonic, 1.0 / N}, {fn_Unitary, 1.0 / 32.0}, {fn_Natural, Dt}};
  for (const Case& T : Cases) {
    SCOPED_TRACE(static_cast<int>(T.Norming));
    auto Dst = EmptyCurve();
    TRange Out;
    FourierCurveTimeToFreq(WithNorming(T.Norming), *Src, *Dst, Out, {});
    ASSERT_EQ(Dst->GetPointCount(), N / 2);
    EXPECT_TRUE(Dst->IsComplex());
    const double Df = 1.0 / (N * Dt);
    for (int32_t k = 0; k < N / 2; k += 37) {
      EXPECT_NEAR(Dst->GetX(k), k * Df, 1e-9);
      EXPECT_NEAR(PointOf(*Dst, k).Re, T.Value, 1e-12 * (1 + T.Value));
      EXPECT_NEAR(PointOf(*Dst, k).Im, 0.0, 1e-12);
    }
    EXPECT_NEAR(Out.Min, Df, 1e-9);
    EXPECT_NEAR(Out.Max, (N / 2) * Df, 1e-6);
    EXPECT_EQ(Dst->History, "Sampled with N=1024, directly; Fourier t->f");
  }
}

// A long spectrum's abscissa is written past the caches, a cache line or two
// points at a time: every point is still exactly k times the step, those of a
// count that fills no whole line at its end (and the odd count's last) too.
TEST(FourierTimeToFreq, LongSpectrumAbscissaIsExactlyEquidistant) {
  for (int32_t N : {int32_t{1} << 18, (int32_t{1} << 18) - 3}) {
    SCOPED_TRACE(N);
    auto Src = RealCurve(Axis(N, 0.0, 1e-5), [](double t) { return std::cos(3000.0 * t); });
    auto Dst = EmptyCurve();
    TRange Out;
    FourierCurveTimeToFreq(TFourierParamRec{}, *Src, *Dst, Out, {});
    const int32_t C = Dst->GetPointCount();
    ASSERT_GE(C, (int32_t{1} << 17) - 2);
    const double Df = Dst->GetX(1);
    for (int32_t k = 0; k < C; ++k) ASSERT_EQ(Dst->GetX(k), k * Df) << k;
  }
}

// A spectrum recomputed into the same result leaves the abscissa that the
// run before wrote; whatever changed it since, the result is the one a fresh
// curve gets.
TEST(FourierTimeToFreq, RecomputedResultMatchesAFreshOne) {
  const int32_t N = int32_t{1} << 16;
  auto Src = RealCurve(Axis(N, 0.0, 1e-5), [](double t) { return std::exp(-t * 30.0) * std::cos(3000.0 * t); });
  auto Shorter = RealCurve(Axis(N / 2, 0.0, 2e-5), [](double t) { return std::cos(500.0 * t); });
  struct Case {
    const char* Name;
    std::function<const TCurveDataGraph*(TCurveDataGraph&)> Between;  // the source of the next run
  };
  const std::vector<Case> Cases = {
      {"nothing", [&](TCurveDataGraph&) { return Src.get(); }},
      {"a point set", [&](TCurveDataGraph& D) { return D.SetPoint(5, 1.0, 2.0, 3.0), Src.get(); }},
      {"last abscissa written in the block", [&](TCurveDataGraph& D) {
         D.Abscissa.Data[D.GetPointCount() - 1] = -1.0;
         return Src.get();
       }},
      {"another source", [&](TCurveDataGraph&) { return Shorter.get(); }},
      {"the first source again", [&](TCurveDataGraph&) { return Src.get(); }},
  };
  auto Dst = EmptyCurve();
  TRange Out;
  FourierCurveTimeToFreq(TFourierParamRec{}, *Src, *Dst, Out, {});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TCurveDataGraph* From = C.Between(*Dst);
    FourierCurveTimeToFreq(TFourierParamRec{}, *From, *Dst, Out, {});
    auto Fresh = EmptyCurve();
    FourierCurveTimeToFreq(TFourierParamRec{}, *From, *Fresh, Out, {});
    ASSERT_EQ(Dst->GetPointCount(), Fresh->GetPointCount());
    for (int32_t k = 0; k < Dst->GetPointCount(); ++k) {
      ASSERT_EQ(Dst->GetX(k), Fresh->GetX(k)) << k;
      ASSERT_EQ(PointOf(*Dst, k).Re, PointOf(*Fresh, k).Re) << k;
      ASSERT_EQ(PointOf(*Dst, k).Im, PointOf(*Fresh, k).Im) << k;
    }
  }
}

// A transform long enough to take its samples in the FFT's first pass gives
// the bits of sampling first (the wide samplers off), with the curve's value
// factor and offset and the normalisations' factors; the longer one stores
// its rows past the caches.
TEST(FourierTimeToFreq, SamplesTakenInTheFirstPassGiveTheSameBits) {
  for (const int32_t N : {int32_t{1} << 19, int32_t{1} << 21}) {
    auto Src = RealCurve(Axis(N, 0.0, 1e-5), [](double t) { return std::exp(-t * 3.0) * std::cos(3000.0 * t); });
    Src->Scaling.ValueFactor = 1.7;
    Src->Scaling.Amplification.Offset = -0.3;
    for (uint8_t Norming : {fn_Harmonic, fn_Unitary}) {
      SCOPED_TRACE(testing::Message() << N << " " << static_cast<int>(Norming));
      auto Folded = EmptyCurve(), Plain = EmptyCurve();
      TRange Out;
      FourierCurveTimeToFreq(WithNorming(Norming), *Src, *Folded, Out, {});
      UseWideSamplers(false);
      FourierCurveTimeToFreq(WithNorming(Norming), *Src, *Plain, Out, {});
      UseWideSamplers(true);
      ASSERT_EQ(Folded->GetPointCount(), Plain->GetPointCount());
      ASSERT_EQ(Folded->GetPointCount(), N / 2);
      for (int32_t k = 0; k < Folded->GetPointCount(); ++k) {
        // a result this long has its abscissae streamed past the caches, the same products
        ASSERT_EQ(Folded->GetX(k), static_cast<double>(k) * Folded->GetX(1)) << k;
        ASSERT_EQ(Folded->GetX(k), Plain->GetX(k)) << k;
        ASSERT_EQ(PointOf(*Folded, k).Re, PointOf(*Plain, k).Re) << k;
        ASSERT_EQ(PointOf(*Folded, k).Im, PointOf(*Plain, k).Im) << k;
      }
    }
  }
}

TEST(FourierTimeToFreq, RoundTripReturnsTheSamplesForEveryNormalisation) {
  const int32_t N = 1024;
  const double Dt = 5e-5;
  auto Src = RealCurve(Axis(N, 0.0, Dt), Pulse);
  for (uint8_t Norming : {fn_Harmonic, fn_Delta, fn_Unitary, fn_Natural}) {
    SCOPED_TRACE(static_cast<int>(Norming));
    auto FreqResp = EmptyCurve();
    auto Back = EmptyCurve();
    TRange Out;
    FourierCurveTimeToFreq(WithNorming(Norming), *Src, *FreqResp, Out, {});
    FourierCurveFreqToTime(WithNorming(Norming), *FreqResp, *Back, Out, {});
    ASSERT_EQ(Back->GetPointCount(), N);
    EXPECT_FALSE(Back->IsComplex());
    for (int32_t i = 0; i < N; ++i) {
      ASSERT_NEAR(Back->GetX(i), i * Dt, 1e-12) << i;
      ASSERT_NEAR(PointOf(*Back, i).Re, Pulse(i * Dt), 1e-9) << i;
    }
    EXPECT_EQ(Back->History, "Sampled with N=512, directly; Fourier f->t");
  }
}

TEST(FourierTimeToFreq, DelayRotatesWhileGroundingPads) {
  const double Dt = 1.0;
  // Data from t0 = 256 to 511: grounded, they become 512 samples with zeros below t0.
  auto F = [](double t) { return std::cos(0.3 * t) * std::exp(-(t - 256.0) / 40.0); };
  auto Src = RealCurve(Axis(256, 256.0, Dt), F);

  TFourierParamRec Delay = WithNorming(fn_Delta);
  Delay.ForwardDelay = true;
  auto Plain = EmptyCurve(), Rotated = EmptyCurve();
  TRange Out;
  FourierCurveTimeToFreq(WithNorming(fn_Delta), *Src, *Plain, Out, {});
  FourierCurveTimeToFreq(Delay, *Src, *Rotated, Out, {});
  ASSERT_EQ(Plain->GetPointCount(), Rotated->GetPointCount());
  for (int32_t k = 0; k < Plain->GetPointCount(); k += 11) {
    const double Ang = -2.0 * test::kPi * Plain->GetX(k) * 256.0;
    const TComplex A = PointOf(*Plain, k), B = PointOf(*Rotated, k);
    EXPECT_NEAR(B.Re, A.Re * std::cos(Ang) - A.Im * std::sin(Ang), 1e-9);
    EXPECT_NEAR(B.Im, A.Re * std::sin(Ang) + A.Im * std::cos(Ang), 1e-9);
  }

  TFourierParamRec Gnd = Delay;
  Gnd.GndForward = true;
  auto Padded = EmptyCurve();
  FourierCurveTimeToFreq(Gnd, *Src, *Padded, Out, {});
  ASSERT_EQ(Padded->GetPointCount(), 256);
  EXPECT_EQ(Padded->History, "Sampled with N=512, interpolated; Fourier t->f");
  // The DFT of the zero-padded data, delay included by the padding alone.
  for (int32_t k : {0, 1, 17, 100, 255}) {
    double Re = 0.0, Im = 0.0;
    for (int32_t n = 256; n < 512; ++n) {
      Re += F(n) * std::cos(2.0 * test::kPi * k * n / 512.0);
      Im -= F(n) * std::sin(2.0 * test::kPi * k * n / 512.0);
    }
    EXPECT_NEAR(PointOf(*Padded, k).Re, Re, 1e-9) << k;
    EXPECT_NEAR(PointOf(*Padded, k).Im, Im, 1e-9) << k;
  }
}

TEST(FourierTimeToFreq, ResampledDataEndNearTheSourceNyquist) {
  // Records shorter than the transform's least size are interpolated onto it: their spectrum still ends
  // below the record's own Nyquist frequency (what lies above holds only the interpolation's images),
  // grounded or not, as a gated impulse response of a few milliseconds is.
  TFourierParamRec Grounded;
  Grounded.GndForward = true;
  const double Fs = 48000.0;
  struct Case {
    const char* Name;
    int32_t Count;
    double Start, Dt;
    bool Gnd;
    int32_t Bins;  // 0: only the end is checked
  } Cases[] = {
      // 1000 points at 1 ms: N = 1024 samples at 999/1023 ms, 500 bins from 0 Hz.
      {"1000 points at 1 ms", 1000, 0.0, 1e-3, false, 500},
      {"gate from 0.3 to 5 ms at 48 kHz, grounded", 227, 0.3e-3, 1.0 / Fs, true, 0},
      {"300 samples from 0, grounded", 300, 0.0, 1.0 / Fs, true, 150},
      // 60 samples of its own step from 0: the least count of 512 would reach 8.6 times its Nyquist
      // frequency with nothing but the images of the linear interpolation there.
      {"40 samples at 4 kHz from 5 ms, grounded", 40, 5e-3, 0.25e-3, true, 30},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    auto Src = RealCurve(Axis(c.Count, c.Start, c.Dt), [](double) { return 1.0; });
    auto Dst = EmptyCurve();
    TRange Out;
    FourierCurveTimeToFreq(c.Gnd ? Grounded : TFourierParamRec{}, *Src, *Dst, Out, {});
    const int32_t n = Dst->GetPointCount();
    ASSERT_GT(n, 1);
    if (c.Bins > 0) {
      EXPECT_EQ(n, c.Bins);
    }
    const double Nyquist = 0.5 / c.Dt, Df = Dst->GetX(1) - Dst->GetX(0);
    EXPECT_LT(Dst->GetX(n - 1), Nyquist);
    EXPECT_GT(Dst->GetX(n - 1), Nyquist - 2.0 * Df);
  }
}

// 64 rows at 1 ms as a text prints them, the row of 20 ms missing: the rows after the gap lie a step
// later than an even grid puts them. Sampled directly as if even (with a least sample count of 64), the
// spectrum of a 125 Hz cosine came out 0.27 off its own (relative, over the bins); interpolated onto an
// even grid at the rows' own times it keeps it.
TEST(FourierTimeToFreq, RecordWithARowMissingIsInterpolatedAtItsOwnTimes) {
  test::LimitsGuard Guard;
  TSampleCountLimits L = GetSampleCountLimits();
  L.LinNmin = 64;
  SetSampleCountLimits(L);
  std::vector<double> X;
  for (int32_t i = 0; i <= 64; ++i) {
    if (i == 20) continue;
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.3f", i * 1e-3);
    X.push_back(std::strtod(Text, nullptr));
  }
  auto F = [](double t) { return std::cos(2.0 * test::kPi * 125.0 * t); };
  auto Src = RealCurve(X, F);
  auto Got = EmptyCurve();
  TRange Out;
  FourierCurveTimeToFreq(TFourierParamRec{}, *Src, *Got, Out, {});
  EXPECT_EQ(Got->History.find("directly"), std::string::npos) << Got->History;
  // The cosine itself on the even grid the record was sampled onto.
  TTransformPrep P;
  TRange R;
  Src->GetXRange(R);
  PrepareTransform(*Src, 0, Src->GetPointCount() - 1, TFourierParamRec{}, R, P);
  auto Want = EmptyCurve();
  FourierCurveTimeToFreq(TFourierParamRec{}, *RealCurve(Axis(P.N, 0.0, P.Dx), F), *Want, Out, {});
  ASSERT_GE(Want->GetPointCount(), 32);
  ASSERT_GE(Got->GetPointCount(), Want->GetPointCount());
  double Off = 0.0, Norm = 0.0;
  for (int32_t k = 0; k < Want->GetPointCount(); ++k) {
    ASSERT_NEAR(Got->GetX(k), Want->GetX(k), 1e-9 * Want->GetX(1));
    const TComplex A = PointOf(*Got, k), B = PointOf(*Want, k);
    Off += (A.Re - B.Re) * (A.Re - B.Re) + (A.Im - B.Im) * (A.Im - B.Im);
    Norm += B.Re * B.Re + B.Im * B.Im;
  }
  EXPECT_LT(std::sqrt(Off / Norm), 0.1);
}

TEST(FourierFreqToTime, StartFrequencyBecomesACosineModulation) {
  // A spectrum from 100 Hz, 10 Hz steps: InverseModulation multiplies by cos(2 pi 100 t).
  auto FreqResp = ComplexCurve(Axis(512, 100.0, 10.0), [](double f) { return TComplex{std::exp(-f / 2000.0), 0.0}; });
  TFourierParamRec P = WithNorming(fn_Delta);
  auto Plain = EmptyCurve(), Mod = EmptyCurve();
  TRange Out;
  FourierCurveFreqToTime(P, *FreqResp, *Plain, Out, {});
  P.InverseModulation = true;
  FourierCurveFreqToTime(P, *FreqResp, *Mod, Out, {});
  ASSERT_EQ(Plain->GetPointCount(), 1024);
  for (int32_t i = 0; i < 1024; i += 13) {
    const double T = Plain->GetX(i);
    EXPECT_NEAR(PointOf(*Mod, i).Re, PointOf(*Plain, i).Re * std::cos(2.0 * test::kPi * 100.0 * T), 1e-12);
  }
}

TEST(FourierComplex, ForwardFormatsAndAbscissaOrder) {
  const int32_t N = 512;
  const double Dt = 1e-3, Df = 1.0 / (N * Dt);
  auto Src = ComplexCurve(Axis(N, 0.0, Dt), [](double t) { return TComplex{std::cos(40.0 * t), std::sin(7.0 * t)}; });
  struct Case {
    int32_t Format;
    int32_t Count;
    double First;
    double Last;
  } Cases[] = {{sf_Half, N / 2, 0.0, (N / 2 - 1) * Df},
               {sf_NegZeroPos, N, -(N / 2) * Df, (N / 2 - 1) * Df},
               {sf_PosCyclic, N, 0.0, (N - 1) * Df}};
  for (const Case& T : Cases) {
    SCOPED_TRACE(T.Format);
    TFourierParamRec P;
    P.SpectrumForward = T.Format;
    auto Dst = EmptyCurve();
    TRange Out;
    FourierCurveForwardComplex(P, *Src, *Dst, Out, {});
    ASSERT_EQ(Dst->GetPointCount(), T.Count);
    EXPECT_NEAR(Dst->GetX(0), T.First, 1e-9);
    EXPECT_NEAR(Dst->GetX(T.Count - 1), T.Last, 1e-9);
    for (int32_t i = 1; i < T.Count; ++i) ASSERT_NEAR(Dst->GetX(i) - Dst->GetX(i - 1), Df, 1e-9);
    EXPECT_NEAR(Out.Max, N * Df, 1e-9);
  }
}

TEST(FourierComplex, ForwardThenInverseReturnsTheSamples) {
  const int32_t N = 512;
  auto F = [](double t) { return TComplex{std::cos(40.0 * t) + 0.5, std::sin(7.0 * t)}; };
  auto Src = ComplexCurve(Axis(N, 0.0, 1e-3), F);
  for (int32_t Format : {sf_NegZeroPos, sf_PosCyclic}) {
    for (uint8_t Norming : {fn_Harmonic, fn_Delta, fn_Unitary, fn_Natural}) {
      SCOPED_TRACE(Format * 10 + Norming);
      TFourierParamRec P = WithNorming(Norming);
      P.SpectrumForward = P.SpectrumInverse = Format;
      auto FreqResp = EmptyCurve(), Back = EmptyCurve();
      TRange Out;
      FourierCurveForwardComplex(P, *Src, *FreqResp, Out, {});
      FourierCurveInverseComplex(P, *FreqResp, *Back, Out, {});
      ASSERT_EQ(Back->GetPointCount(), N);
      for (int32_t i = 0; i < N; i += 7) {
        ASSERT_NEAR(PointOf(*Back, i).Re, F(i * 1e-3).Re, 1e-9) << i;
        ASSERT_NEAR(PointOf(*Back, i).Im, F(i * 1e-3).Im, 1e-9) << i;
      }
      EXPECT_EQ(Back->History, "Sampled with N=512, directly; Fourier inverse complex");
    }
  }
}

TEST(FourierComplex, InverseOfAHalfSpectrumWithRealZeroIsReal) {
  auto FreqResp = ComplexCurve(Axis(512, 0.0, 10.0),
                           [](double f) { return f == 0.0 ? TComplex{2.0, 0.0} : TComplex{1.0 / (1 + f / 300.0), -f / 900.0}; });
  auto Dst = EmptyCurve();
  TRange Out;
  FourierCurveInverseComplex(TFourierParamRec{}, *FreqResp, *Dst, Out, {});
  ASSERT_EQ(Dst->GetPointCount(), 1024);
  EXPECT_NEAR(Out.Max, 1.0 / 10.0, 1e-12);
  for (int32_t i = 0; i < 1024; ++i) ASSERT_NEAR(PointOf(*Dst, i).Im, 0.0, 1e-9) << i;
}

TEST(FourierComplex, SymmetricWindowKeepsTheLevelOfAConstant) {
  auto Src = ComplexCurve(Axis(512, 0.0, 1.0), [](double) { return TComplex{1.0, 0.0}; });
  TFourierParamRec P = WithNorming(fn_Harmonic);
  P.UseSymWin = true;
  auto Dst = EmptyCurve();
  TRange Out;
  FourierCurveForwardComplex(P, *Src, *Dst, Out, {});
  EXPECT_NEAR(PointOf(*Dst, 0).Re, 1.0, 1e-12);  // the window's mean is divided out
}

// An aborted transform keeps none of the result's memory: nothing unwritten is
// left behind, and clearing fresh pages does not hold up the abort.
TEST(FourierTimeToFreq, AbortLeavesTheReusedResultEmptyWithoutBlocks) {
  auto Src = RealCurve(Axis(512, 0.0, 1e-3), [](double t) { return Pulse(t); });
  auto Dst = EmptyCurve();
  TRange Out;
  FourierCurveTimeToFreq(TFourierParamRec{}, *Src, *Dst, Out, {});
  ASSERT_EQ(Dst->GetPointCount(), 256);
  TProcessProgressEvent Cb = [](int32_t, bool& Abort) { Abort = true; };
  EXPECT_EQ(MessageOf([&] { FourierCurveTimeToFreq(TFourierParamRec{}, *Src, *Dst, Out, Cb); }),
            "The process has been aborted");
  EXPECT_EQ(Dst->GetPointCount(), 0);
  EXPECT_EQ(Dst->Values.Count, 0);
  EXPECT_EQ(Dst->Values.Data, nullptr);
  EXPECT_EQ(Dst->Abscissa.Count, 0);
}

// ---------------------------------------------------------------- list routines

TEST(FourierLists, AbortAfterTheSecondCurveKeepsTwoResults) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  for (int32_t c = 0; c < 4; ++c)
    Src.Add(RealCurve(Axis(512, 0.0, 1e-3), [c](double t) { return std::cos((c + 1) * 50.0 * t); }));
  test::AddEmptyCurves(Dst, 4);
  int32_t Curves = 0;
  TProcessProgressEvent Cb = [&](int32_t Steps, bool& Abort) {
    Curves += Steps;
    Abort = Curves >= 2;
  };
  TRange Out;
  EXPECT_EQ(MessageOf([&] { FourierListTimeToFreq(TFourierParamRec{}, Src, Dst, Out, Cb); }),
            "The process has been aborted");
  EXPECT_EQ(Dst.GetCurve(0)->GetPointCount(), 256);
  EXPECT_EQ(Dst.GetCurve(1)->GetPointCount(), 256);
  EXPECT_EQ(Dst.GetCurve(2)->GetPointCount(), 0);
  EXPECT_EQ(Dst.GetCurve(3)->GetPointCount(), 0);
  EXPECT_GT(Dst.GetCurve(1)->GetXMax(), 0.0);  // ranges updated
  EXPECT_NEAR(Out.Min, 1.0 / 0.512, 1e-9);
  EXPECT_TRUE(Dst.History.empty());
}

TEST(FourierLists, EveryCurveIsTransformedWithTheReferencePreparation) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  Src.Add(RealCurve(Axis(1024, 0.0, 1e-4), [](double t) { return t == 0.0 ? 1.0 : 0.0; }));
  Src.Add(RealCurve(Axis(1024, 0.0, 1e-4), [](double t) { return t == 0.0 ? 2.0 : 0.0; }));
  test::AddEmptyCurves(Dst, 2);
  TRange Out;
  FourierListTimeToFreq(WithNorming(fn_Delta), Src, Dst, Out, {});
  for (int32_t c = 0; c < 2; ++c) {
    ASSERT_EQ(Dst.GetCurve(c)->GetPointCount(), 512);
    EXPECT_NEAR(PointOf(*Dst.GetCurve(c), 100).Re, c + 1.0, 1e-12);
    EXPECT_FALSE(Dst.GetCurve(c)->IsContinuousPhase());
  }
  EXPECT_EQ(Dst.History, "Sampled with N=1024, directly; Fourier t->f");
}

TEST(FourierLists, RefusedSources) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  Src.Add(ComplexCurve(Axis(512, 0.0, 1.0), [](double) { return TComplex{1.0, 1.0}; }));
  test::AddEmptyCurves(Dst, 1);
  TRange Out;
  EXPECT_EQ(MessageOf([&] { FourierListTimeToFreq(TFourierParamRec{}, Src, Dst, Out, {}); }),
            "Transformation works only for real valued time impulse functions.");

  // A processing window between two points: the list form refuses, the single-curve form does nothing.
  test::WindowGraph G;
  G.Lower = 10.2;
  G.Upper = 10.4;
  TCurveDataListBase WSrc(&G);
  WSrc.Add(RealCurve(Axis(512, 0.0, 1.0), [](double) { return 1.0; }, &G));
  EXPECT_EQ(MessageOf([&] { FourierListTimeToFreq(TFourierParamRec{}, WSrc, Dst, Out, {}); }),
            "There are no values to process");
  auto Keep = RealCurve({1.0, 2.0, 3.0}, [](double x) { return x; });
  FourierCurveTimeToFreq(TFourierParamRec{}, *WSrc.GetCurve(0), *Keep, Out, {});
  EXPECT_EQ(Keep->GetPointCount(), 3);
  EXPECT_TRUE(Keep->History.empty());

  // A single point: both forms refuse it.
  auto One = RealCurve({1.0}, [](double x) { return x; });
  EXPECT_EQ(MessageOf([&] { FourierCurveTimeToFreq(TFourierParamRec{}, *One, *Keep, Out, {}); }),
            "There are no values to process");
  TCurveDataListBase OneList(nullptr);
  OneList.Add(RealCurve({1.0}, [](double x) { return x; }));
  EXPECT_EQ(MessageOf([&] { FourierListTimeToFreq(TFourierParamRec{}, OneList, Dst, Out, {}); }),
            "There are no values to process");
  EXPECT_EQ(Keep->GetPointCount(), 3);
}

TEST(FourierLists, ProcessingWindowNarrowsTheTransformedRange) {
  test::WindowGraph G;
  G.Lower = 100.0;
  G.Upper = 611.0;
  auto Src = RealCurve(Axis(2000, 0.0, 1.0), [](double t) { return t == 100.0 ? 1.0 : 0.0; }, &G);
  auto Dst = EmptyCurve();
  TRange Out;
  FourierCurveTimeToFreq(WithNorming(fn_Delta), *Src, *Dst, Out, {});
  // 512 points from 100: the impulse is the first sample, so every bin is 1.
  ASSERT_EQ(Dst->GetPointCount(), 256);
  for (int32_t k = 0; k < 256; k += 17) EXPECT_NEAR(PointOf(*Dst, k).Re, 1.0, 1e-12);
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

TEST(FourierTimeToFreq, SourceMayBeItsOwnDestination) {
  auto C = test::RealCurve(test::Axis(1024, 0.0, 1e-4), [](double t) { return t == 0.0 ? 1.0 : 0.0; });
  TFourierParamRec P;
  P.Norming = fn_Delta;
  TRange Out;
  FourierCurveTimeToFreq(P, *C, *C, Out, {});
  ASSERT_EQ(C->GetPointCount(), 512);
  EXPECT_TRUE(C->IsComplex());
  EXPECT_NEAR(test::PointOf(*C, 300).Re, 1.0, 1e-12);
}

}  // namespace
}  // namespace kelo
