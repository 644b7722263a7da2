/*
 * Checks the routines that go through the Fourier transform to get an analytic signal (Etc), a
 * minimum phase (Hilbert) or a series of spectra with a moving start (DecaySpectrum). The sources
 * are signals whose result is known in closed form or can be summed directly, so the expected
 * values do not depend on the code under test. Etc results hold the signal in Re and its Hilbert
 * transform in Im, while Hilbert results hold magnitude in Re and phase in degrees in Im. The last
 * test runs the list routines against their single-curve forms, and many tests also compare the
 * History text, so a change of its wording shows up here.
 */
#include "curvedata/processing/etc_hilbert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "curvedata/processing/fourier.h"
#include "curvedata/processing/tests/transform_fixtures.h"

namespace kelo {
namespace {

using test::Axis;
using test::ComplexCurve;
using test::EmptyCurve;
using test::MessageOf;
using test::PointOf;
using test::RealCurve;

constexpr double kDeg = 180.0 / test::kPi;

// The result is wrapped to -180..180 degrees. It can be compared with a continuous phase only
// while that phase stays within this range, as it does for the first-order responses below.
double PhaseDeg(const TComplex& V) { return std::atan2(V.Im, V.Re) * kDeg; }

TEST(Etc, FromTimeGivesTheSignalAndItsHilbertTransform) {
  // A cosine of whole periods over the samples: its quadrature is the sine.
  const int32_t N = 1024;
  // With exactly 37 periods in 1024 samples the cosine falls on a single bin. A broken period
  // would leak into other bins and the tolerance of 1e-10 could not be held.
  auto Src = RealCurve(Axis(N, 0.0, 1.0), [](double t) { return std::cos(2.0 * test::kPi * 37.0 * t / 1024.0); });
  auto Dst = EmptyCurve();
  TRange Out;
  EtcCurveFromTime(TFourierParamRec{}, *Src, *Dst, Out, {});
  ASSERT_EQ(Dst->GetPointCount(), N);
  EXPECT_TRUE(Dst->IsComplex());
  for (int32_t i = 0; i < N; ++i) {
    const double A = 2.0 * test::kPi * 37.0 * i / 1024.0;
    ASSERT_NEAR(Dst->GetX(i), i, 1e-12);
    ASSERT_NEAR(PointOf(*Dst, i).Re, std::cos(A), 1e-10) << i;
    ASSERT_NEAR(PointOf(*Dst, i).Im, std::sin(A), 1e-10) << i;
  }
  EXPECT_EQ(Dst->History, "Sampled with N=1024, directly; ETC t->f->t");
  // The range ends at N times the sample step, one step behind the last sample at 1023.
  EXPECT_NEAR(Out.Max, 1024.0, 1e-9);
}

TEST(Etc, FromTimeKeepsTheTimeAxisAndTheConstantPart) {
  // Data from 5 s; with delay and grounding flags the points still lie on the source axis.
  auto F = [](double t) { return 2.0 + std::exp(-(t - 5.0) / 30.0); };
  auto Src = RealCurve(Axis(1024, 5.0, 1.0), F);
  for (bool Delay : {false, true}) {
    TFourierParamRec P;
    P.ForwardDelay = Delay;
    auto Dst = EmptyCurve();
    TRange Out;
    EtcCurveFromTime(P, *Src, *Dst, Out, {});
    ASSERT_EQ(Dst->GetPointCount(), 1024);
    for (int32_t i = 0; i < 1024; i += 9) {
      ASSERT_NEAR(Dst->GetX(i), 5.0 + i, 1e-9);
      ASSERT_NEAR(PointOf(*Dst, i).Re, F(5.0 + i), 1e-10);
    }
  }
  auto Const = RealCurve(Axis(512, 0.0, 1.0), [](double) { return 4.0; });
  auto Dst = EmptyCurve();
  TRange Out;
  EtcCurveFromTime(TFourierParamRec{}, *Const, *Dst, Out, {});
  // The Hilbert transform of a constant is zero, so nothing may appear in the imaginary part.
  for (int32_t i = 0; i < 512; ++i) ASSERT_NEAR(PointOf(*Dst, i).Im, 0.0, 1e-12);
}

TEST(Etc, FromSpectrumIgnoresZeroAndTopAndGivesAnAnalyticSignal) {
  // One bin k of a half spectrum of N = 512 bins is the analytic signal e^(j 2 pi k t / T).
  const int32_t N = 512, K = 20;
  const double Df = 1.0;
  // Builds a spectrum with 1 in bin K and a free value at 0 Hz. The bin is found with a tolerance
  // because the abscissae are computed numbers.
  auto Spectrum = [&](double Zero) {
    return ComplexCurve(Axis(N, 0.0, Df), [&, Zero](double f) {
      if (f == 0.0) return TComplex{Zero, 0.0};
      return std::fabs(f - K) < 1e-9 ? TComplex{1.0, 0.0} : TComplex{};
    });
  };
  auto A = Spectrum(0.0), B = Spectrum(5.0);
  auto RA = EmptyCurve(), RB = EmptyCurve();
  TRange Out;
  TFourierParamRec P;
  P.Norming = fn_Harmonic;
  EtcCurveFromSpectrum(P, *A, *RA, Out, {});
  EtcCurveFromSpectrum(P, *B, *RB, Out, {});
  // A half spectrum of N bins gives 2 N time points. They span 1 / Df = 1 s, so the step is 1 /
  // 1024 s.
  ASSERT_EQ(RA->GetPointCount(), 2 * N);
  const double Dt = 1.0 / (2 * N * Df);
  for (int32_t i = 0; i < 2 * N; i += 5) {
    const double Ang = 2.0 * test::kPi * K * i * Dt;
    // Harmonic: a bin of value 1 is a harmonic of amplitude 2 in the real signal.
    ASSERT_NEAR(PointOf(*RA, i).Re, 2.0 * std::cos(Ang), 1e-10) << i;
    ASSERT_NEAR(PointOf(*RA, i).Im, 2.0 * std::sin(Ang), 1e-10) << i;
    // B differs from A only by the 5 at 0 Hz, so equal results show that this value is left out.
    ASSERT_NEAR(PointOf(*RB, i).Re, PointOf(*RA, i).Re, 1e-12);
    ASSERT_NEAR(PointOf(*RB, i).Im, PointOf(*RA, i).Im, 1e-12);
  }
  EXPECT_EQ(RA->History, "Sampled with N=512, directly; ETC f->t");
}

TEST(Hilbert, MinimumPhaseOfAFirstOrderLowPass) {
  // The sampled low-pass (1 - a) / (1 - a e^(-jw)) is minimum phase; only its
  // magnitude goes in, and its phase must come out.
  const int32_t N = 4096;
  const double A = 0.9, Df = 5.0;
  auto H = [&](double f) {
    // Maps the frequency axis to the angle of the digital filter: N * Df = 20480 Hz would be pi,
    // and the last point lies one step below it.
    const double W = test::kPi * f / (N * Df);
    const double Re = 1.0 - A * std::cos(W), Im = A * std::sin(W);
    const double D = Re * Re + Im * Im;
    // Multiplying by the conjugate of the denominator Re + j Im gives Re / D and -Im / D. Re stays
    // positive because A is below 1, so the phase stays within -90..90 degrees and PhaseDeg does
    // not wrap.
    return TComplex{(1.0 - A) * Re / D, -(1.0 - A) * Im / D};
  };
  auto Src = ComplexCurve(Axis(N, 0.0, Df), [&](double f) {
    const TComplex V = H(f);
    return TComplex{std::hypot(V.Re, V.Im), 0.0};
  });
  auto Dst = EmptyCurve();
  TRange Out;
  HilbertCurveFromSpectrum(TFourierParamRec{}, *Src, *Dst, Out, {});
  ASSERT_EQ(Dst->GetPointCount(), N);
  EXPECT_TRUE(Dst->IsContinuousPhase());
  // The first and last points are left out of the comparison; the phase at 0 Hz is checked on its
  // own below.
  for (int32_t i = 1; i < N - 1; i += 23) {
    const double F = Dst->GetX(i);
    ASSERT_NEAR(PointOf(*Dst, i).Im, PhaseDeg(H(F)), 0.01) << F;
    ASSERT_NEAR(PointOf(*Dst, i).Re, std::hypot(H(F).Re, H(F).Im), 1e-12);  // magnitude kept
  }
  EXPECT_EQ(PointOf(*Dst, 0).Im, 0.0);
  EXPECT_EQ(Dst->History, "Sampled with N=4096, directly; Hilbert f->t->f");
}

TEST(Hilbert, ConstantMagnitudeHasNoPhaseAndZeroMagnitudesAreRefused) {
  // The values are purely imaginary, with magnitude 3 and a phase of 90 degrees. A result phase of
  // 0 shows that the phase of the source is not used.
  auto Flat = ComplexCurve(Axis(512, 0.0, 1.0), [](double f) { return TComplex{0.0, 3.0 + 0.0 * f}; });
  auto Dst = EmptyCurve();
  TRange Out;
  HilbertCurveFromSpectrum(TFourierParamRec{}, *Flat, *Dst, Out, {});
  for (int32_t i = 0; i < Dst->GetPointCount(); ++i) {
    ASSERT_NEAR(PointOf(*Dst, i).Im, 0.0, 1e-6);
    ASSERT_NEAR(PointOf(*Dst, i).Re, 3.0, 1e-12);
  }
  auto Zero = ComplexCurve(Axis(512, 0.0, 1.0), [](double) { return TComplex{}; });
  // A minimum phase is derived from the logarithm of the magnitude, which has no value when the
  // magnitude is zero.
  EXPECT_EQ(MessageOf([&] { HilbertCurveFromSpectrum(TFourierParamRec{}, *Zero, *Dst, Out, {}); }),
            "There are no values to process");
}

TEST(Hilbert, FromTimeReproducesThePhaseOfAMinimumPhaseResponse) {
  // A decaying exponential is minimum phase: its own phase is the minimum phase.
  auto Src = RealCurve(Axis(4096, 0.0, 1e-4), [](double t) { return std::exp(-t / 1e-3); });
  auto FreqResp = EmptyCurve(), Hil = EmptyCurve();
  TRange Out;
  TFourierParamRec P;
  P.Norming = fn_Natural;
  // The reference spectrum and the Hilbert result use the same parameters, so their magnitudes can
  // be compared directly without converting the norming.
  FourierCurveTimeToFreq(P, *Src, *FreqResp, Out, {});
  HilbertCurveFromTime(P, *Src, *Hil, Out, {});
  ASSERT_EQ(Hil->GetPointCount(), FreqResp->GetPointCount());
  EXPECT_EQ(Hil->History, "Sampled with N=4096, directly; Hilbert t->f->t->f");
  for (int32_t k = 1; k < 1500; k += 31) {
    const TComplex S = PointOf(*FreqResp, k), H = PointOf(*Hil, k);
    ASSERT_NEAR(H.Re, std::hypot(S.Re, S.Im), 1e-12) << k;
    // FreqResp holds re and im and needs PhaseDeg, while the Hilbert curve already has degrees in
    // Im. The sampled exponential only approximates the ideal one, so the phase gets a whole
    // degree of tolerance, against 1e-12 for the magnitude.
    ASSERT_NEAR(H.Im, PhaseDeg(S), 1.0) << k;
  }
  // A complex time response is refused by both forms.
  auto C = ComplexCurve(Axis(512, 0.0, 1.0), [](double) { return TComplex{1.0, 1.0}; });
  EXPECT_EQ(MessageOf([&] { HilbertCurveFromTime(P, *C, *Hil, Out, {}); }),
            "Transformation works only for real valued time impulse functions.");
}

TEST(Hilbert, ListFormSetsThePolarFlagOnEveryCurve) {
  TCurveDataListBase Src(nullptr), Dst(nullptr);
  // The time constants are 1, 2 and 3 ms, so the three curves of the list differ from each other.
  for (int32_t c = 0; c < 3; ++c)
    Src.Add(RealCurve(Axis(1024, 0.0, 1e-4), [c](double t) { return std::exp(-t / (1e-3 * (c + 1))); }));
  test::AddEmptyCurves(Dst, 3);
  TRange Out;
  HilbertListFromTime(TFourierParamRec{}, Src, Dst, Out, {});
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_TRUE(Dst.GetCurve(c)->IsContinuousPhase());
    EXPECT_EQ(Dst.GetCurve(c)->GetPointCount(), 512);
  }
  // A decaying response lags, which makes its phase negative.
  EXPECT_LT(PointOf(*Dst.GetCurve(0), 100).Im, 0.0);
  EXPECT_EQ(Dst.History, "Sampled with N=1024, directly; Hilbert t->f->t->f");

  TCurveDataListBase ESrc(nullptr), EDst(nullptr);
  ESrc.Add(RealCurve(Axis(1024, 0.0, 1.0), [](double t) { return std::cos(t); }));
  test::AddEmptyCurves(EDst, 1);
  EtcListFromTime(TFourierParamRec{}, ESrc, EDst, Out, {});
  // The list form adds the number of points to the text, which the single-curve form does not.
  EXPECT_EQ(EDst.History, "Sampled with N=1024, directly; ETC t->f->t, N=1024");
  EXPECT_FALSE(EDst.GetCurve(0)->IsContinuousPhase());
}

// ---------------------------------------------------------------- decay spectrum

TEST(DecaySpectrum, PositionsParametersAndRestoredWindow) {
  // The 1025 points reach from 0 to 0.04 s inclusive. Five spectra spread over this length start
  // 0.04 / 4 = 0.01 s apart, which gives the parameter values checked below.
  auto Src = RealCurve(Axis(1025, 0.0, 0.04 / 1024), [](double t) { return std::exp(-t / 0.01); });
  TProcWinRec Own;
  Own.Kind = 2;
  Own.LowerA = 0.001;
  Own.UpperA = 0.03;
  Src->SetProcessWindow(Own);
  for (bool Invert : {false, true}) {
    TCurveDataListBase Dst(nullptr);
    // One target more than NumCurves, to show that the surplus curve is left empty.
    test::AddEmptyCurves(Dst, 6);
    TDecaySpectrumParamRec D;
    D.NumCurves = 5;
    D.RaiseTime = 0.001;
    D.InvertYAxis = Invert;
    TRange Out;
    DecaySpectrumToList(D, TFourierParamRec{}, *Src, Out, Dst, {});
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_NEAR(Dst.GetCurve(i)->GetParamValue(), (Invert ? -0.01 : 0.01) * i, 1e-12);
      EXPECT_GT(Dst.GetCurve(i)->GetPointCount(), 0);
    }
    EXPECT_EQ(Dst.GetCurve(5)->GetPointCount(), 0);  // only NumCurves spectra
    // The routine works on the caller's own curve, so the window set above has to be found there
    // unchanged after the call.
    EXPECT_EQ(Src->ProcessWindow, Own);
    EXPECT_EQ(Dst.History, "Sampled with N=1024, convolved; Decay Spectrum");
    // Later windows cut more of the decay away: the 0 Hz level falls.
    for (int32_t i = 1; i < 5; ++i)
      EXPECT_LT(std::fabs(PointOf(*Dst.GetCurve(i), 0).Re), std::fabs(PointOf(*Dst.GetCurve(i - 1), 0).Re));
  }
}

TEST(DecaySpectrum, SpectraOfSamplesOfAnyCountAreTheirTransforms) {
  // 3000 samples at 48 kHz, an impulse and a decaying 5 kHz tone: a count the transform takes onto
  // 8192 samples. Interpolated onto that finer grid, the first spectrum was 1 dB off at the bottom and
  // 5 dB at the top, and an impulse made from a response in 1 Hz steps did not give that response back.
  // Taken as they are, zeros after them, the samples behind each edge give their own transform.
  constexpr double Fs = 48000.0;
  constexpr int32_t Count = 3000;
  auto Sample = [](int32_t n) {
    const double t = n / Fs;
    return (n == 0 ? 1.0 : 0.0) + std::exp(-t / 0.005) * std::sin(2.0 * std::numbers::pi * 5000.0 * t);
  };
  // A time n / Fs multiplied by Fs may come out just below n. Rounding instead of truncating picks
  // the right sample.
  auto Src = RealCurve(Axis(Count, 0.0, 1.0 / Fs), [&](double t) { return Sample(int32_t(std::lround(t * Fs))); });
  TCurveDataListBase Dst(nullptr);
  Dst.AddCurve(nullptr, 0, false, "t0");
  Dst.AddCurve(nullptr, 0, false, "t1");
  Dst.AddCurve(nullptr, 0, false, "t2");
  TDecaySpectrumParamRec D;
  D.NumCurves = 3;  // edges at the first sample, half way (sample 1499.5) and the last sample
  TFourierParamRec P;
  P.Norming = fn_Natural;
  P.GndForward = true;
  TRange Out;
  DecaySpectrumToList(D, P, *Src, Out, Dst, {});
  // The third edge lies on the last sample and is not compared.
  for (int32_t Slice : {0, 1}) {
    SCOPED_TRACE(Slice);
    const TCurveDataGraph& C = *Dst.GetCurve(Slice);
    ASSERT_GT(C.GetPointCount(), 1000);
    EXPECT_GT(C.GetX(C.GetPointCount() - 1), 0.99 * Fs / 2.0);  // up to its own Nyquist frequency
    for (int32_t k = 1; k < C.GetPointCount(); k += 7) {
      const double F = C.GetX(k);
      double Re = 0.0, Im = 0.0;
      // The edge at sample 1499.5 lets sample 1500 through as the first one. The sum is the plain
      // transform at F itself, so it needs no frequency grid of its own.
      for (int32_t n = Slice == 0 ? 0 : 1500; n < Count; ++n) {
        const double W = 2.0 * std::numbers::pi * F * n / Fs;
        Re += Sample(n) * std::cos(W);
        Im -= Sample(n) * std::sin(W);
      }
      const TComplex V = PointOf(C, k);
      // Natural norming includes the time step 1 / Fs, so the result is multiplied by Fs before it
      // is set against the plain sum. The difference is taken in dB, and 0.01 dB is about 0.1
      // percent. Only magnitudes are compared, not phases.
      ASSERT_NEAR(20.0 * std::log10(std::hypot(V.Re, V.Im) * Fs / std::hypot(Re, Im)), 0.0, 0.01) << F << " Hz";
    }
  }
}

TEST(DecaySpectrum, ZeroRaiseTimeIsAHardEdgeAndOneSpectrumSitsAtTheStart) {
  // Impulses at 100 and 700: a hard edge at 512 keeps only the second one.
  auto F = [](double t) { return t == 100.0 ? 1.0 : (t == 700.0 ? 0.5 : 0.0); };
  auto Src = RealCurve(Axis(1024, 0.0, 1.0), F);
  TCurveDataListBase Dst(nullptr);
  test::AddEmptyCurves(Dst, 3);
  TDecaySpectrumParamRec D;
  D.NumCurves = 3;  // positions 0, 511.5, 1023
  TRange Out;
  TFourierParamRec P;
  // With this norming the value at 0 Hz is the sum of the samples let through: 1 + 0.5 = 1.5 from
  // the start, 0.5 from 511.5 on, and 0 when only the last sample is left.
  P.Norming = fn_Delta;
  DecaySpectrumToList(D, P, *Src, Out, Dst, {});
  EXPECT_NEAR(PointOf(*Dst.GetCurve(0), 0).Re, 1.5, 1e-12);
  EXPECT_NEAR(PointOf(*Dst.GetCurve(1), 0).Re, 0.5, 1e-12);
  EXPECT_NEAR(PointOf(*Dst.GetCurve(2), 0).Re, 0.0, 1e-12);

  TCurveDataListBase One(nullptr);
  test::AddEmptyCurves(One, 1);
  // With a single spectrum there is no spacing to divide the length by, so its position has to be
  // the start, and both impulses count again.
  D.NumCurves = 1;
  DecaySpectrumToList(D, P, *Src, Out, One, {});
  EXPECT_EQ(One.GetCurve(0)->GetParamValue(), 0.0);
  EXPECT_NEAR(PointOf(*One.GetCurve(0), 0).Re, 1.5, 1e-12);
}

TEST(DecaySpectrum, AbortKeepsTheWindowAndRefusesComplexSources) {
  auto Src = RealCurve(Axis(1024, 0.0, 1.0), [](double t) { return std::exp(-t / 100.0); });
  TProcWinRec Own;
  Own.Active = true;
  Own.Kind = 1;
  Own.UpperA = 800.0;
  Own.UpperB = 900.0;
  Src->SetProcessWindow(Own);
  TCurveDataListBase Dst(nullptr);
  test::AddEmptyCurves(Dst, 4);
  TDecaySpectrumParamRec D;
  D.NumCurves = 4;
  TRange Out;
  // Stops at the first finished spectrum (the FFT's own polls report 0 steps).
  TProcessProgressEvent Stop = [](int32_t Steps, bool& Abort) { Abort = Steps > 0; };
  // The abort arrives after the first spectrum is stored. That curve keeps its 512 points, the
  // next one stays empty and no History is written.
  EXPECT_EQ(MessageOf([&] { DecaySpectrumToList(D, TFourierParamRec{}, *Src, Out, Dst, Stop); }),
            "The process has been aborted");
  // The window must be put back on the way out through the exception too, not only after a full
  // run.
  EXPECT_EQ(Src->ProcessWindow, Own);
  EXPECT_EQ(Dst.GetCurve(0)->GetPointCount(), 512);
  EXPECT_EQ(Dst.GetCurve(1)->GetPointCount(), 0);
  EXPECT_TRUE(Dst.History.empty());

  auto C = ComplexCurve(Axis(512, 0.0, 1.0), [](double) { return TComplex{1.0, 1.0}; });
  EXPECT_EQ(MessageOf([&] { DecaySpectrumToList(D, TFourierParamRec{}, *C, Out, Dst, {}); }),
            "Transformation works only for real valued time impulse functions.");
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// Every list routine gives each curve what its single-curve twin gives it.
TEST(ListRoutines, MatchTheirSingleCurveTwins) {
  using ListFn = void (*)(const TFourierParamRec&, const TCurveDataListBase&, TCurveDataListBase&, TRange&,
                          const TProcessProgressEvent&);
  using CurveFn = void (*)(const TFourierParamRec&, const TCurveDataGraph&, TCurveDataGraph&, TRange&,
                           const TProcessProgressEvent&);
  // SpectrumSource chooses the axis, in frequency or time steps, and ComplexSource the kind of
  // values. They are separate because the forward complex transform takes complex values over
  // time.
  struct Case {
    const char* Name;
    ListFn List;
    CurveFn Curve;
    bool SpectrumSource;
    bool ComplexSource;
    const char* ListHistory;
  } Cases[] = {
      {"t->f", FourierListTimeToFreq, FourierCurveTimeToFreq, false, false, "; Fourier t->f"},
      {"f->t", FourierListFreqToTime, FourierCurveFreqToTime, true, true, "; Fourier f->t"},
      {"forward", FourierListForwardComplex, FourierCurveForwardComplex, false, true, "; Fourier forward complex"},
      {"inverse", FourierListInverseComplex, FourierCurveInverseComplex, true, true, "; Fourier complex"},
      {"etc f", EtcListFromSpectrum, EtcCurveFromSpectrum, true, true, "; ETC f->t"},
      {"etc t", EtcListFromTime, EtcCurveFromTime, false, false, "; ETC t->f->t, N=1024"},
      {"hilbert f", HilbertListFromSpectrum, HilbertCurveFromSpectrum, true, true, "; Hilbert f->t->f"},
      {"hilbert t", HilbertListFromTime, HilbertCurveFromTime, false, false, "; Hilbert t->f->t->f"},
  };
  for (const Case& T : Cases) {
    SCOPED_TRACE(T.Name);
    TCurveDataListBase Src(nullptr), Dst(nullptr);
    for (int32_t c = 0; c < 2; ++c) {
      // The second curve has twice the values of the first, so a list routine that mixed up its
      // curves would fail the comparison.
      const double S = c + 1.0;
      const std::vector<double> X = T.SpectrumSource ? Axis(1024, 0.0, 10.0) : Axis(1024, 0.0, 1e-4);
      if (T.ComplexSource)
        Src.Add(ComplexCurve(X, [S](double x) { return TComplex{S / (1.0 + x * x * 1e-6), -x * 1e-4 * S}; }));
      else
        Src.Add(RealCurve(X, [S](double t) { return S * std::exp(-t * 1e3) * std::cos(t * 5e3); }));
    }
    test::AddEmptyCurves(Dst, 2);
    TRange ListOut, CurveOut;
    TFourierParamRec P;
    P.Norming = fn_Natural;
    T.List(P, Src, Dst, ListOut, {});
    EXPECT_NE(Dst.History.find(T.ListHistory), std::string::npos) << Dst.History;
    for (int32_t c = 0; c < 2; ++c) {
      auto One = EmptyCurve();
      T.Curve(P, *Src.GetCurve(c), *One, CurveOut, {});
      const TCurveDataGraph& L = *Dst.GetCurve(c);
      ASSERT_EQ(L.GetPointCount(), One->GetPointCount());
      // Without this check two empty results would agree and the loop below would compare nothing.
      ASSERT_GT(L.GetPointCount(), 0);
      EXPECT_EQ(L.IsComplex(), One->IsComplex());
      EXPECT_EQ(L.IsContinuousPhase(), One->IsContinuousPhase());
      for (int32_t i = 0; i < L.GetPointCount(); i += 7) {
        // The values are compared exactly, without tolerance: list and single form have to do the
        // same arithmetic in the same order.
        ASSERT_EQ(L.GetX(i), One->GetX(i));
        ASSERT_EQ(PointOf(L, i).Re, PointOf(*One, i).Re);
        ASSERT_EQ(PointOf(L, i).Im, PointOf(*One, i).Im);
      }
    }
    // CurveOut comes from the last curve compared. Both curves share the same axis, so it stands
    // for the range of the whole list.
    EXPECT_EQ(ListOut.Min, CurveOut.Min);
    EXPECT_EQ(ListOut.Max, CurveOut.Max);
  }
}

}  // namespace
}  // namespace kelo
