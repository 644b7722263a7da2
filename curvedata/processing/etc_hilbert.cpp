#include "curvedata/processing/etc_hilbert.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/quantities.h"
#include "curvedata/processing/fourier.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/fft.h"
#include "foundation/math/numeric.h"

namespace kelo {

namespace {

constexpr double kRadToDegF = 57.295779513082320877;

// MinimumPhaseDeg from the packed log magnitudes in Work (2K doubles: 0 Hz, top, then the bins with
// zero imaginary parts).
void MinimumPhaseFromLog(int64_t K, double* Work, double* PhaseDeg);

std::string historyLine(int32_t N, int32_t Mode, int32_t NameIndex, const std::string& Direction) {
  return SamplingHistoryText(N, Mode) + "; " + ProcessingNames[NameIndex] + Direction;
}

// ---------------------------------------------------------------- ETC from a spectrum

class EtcSpectrumEngine : public TTransformEngine {
 public:
  EtcSpectrumEngine() { Direction = 1; }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    const int64_t Nt = 2 * int64_t{P.N};
    Dt = 1.0 / (Nt * P.Dx);
    ResultCount = 2 * P.OutCount;
    ResultComplex = true;
    MemoryPoints = 2 * Nt + int64_t{ResultCount} * NumCurves;
    Omega = DelayOmega(P.Grounded, R.InverseModulation, P.Range.Min);
    Factor = HalfSpectrumInverseFactor(R.Norming, P.Dx, P.N);
    OutRange = TRange{Dt, Nt * Dt};
  }
  void AllocateWork() override {
    A.Allocate(2 * int64_t{Prep.N});
    B.Allocate(2 * int64_t{Prep.N});
  }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    SampleCurve(Src, Prep.N, Prep, wl_PackedHalf, A.Data());
    A[0] = A[1] = 0.0;  // the analytic signal has no value at 0 Hz and at the top
    QuadratureFromPacked(Prep.N, A.Data(), B.Data());
    RealTransform(Params.UseDFT, Prep.N, -1, A.Data(), Cb);
    RealTransform(Params.UseDFT, Prep.N, -1, B.Data(), Cb);
    for (int32_t i = 0; i < ResultCount; ++i) {
      const double T = i * Dt;
      double Re = A[static_cast<int64_t>(i)] * Factor, Im = B[static_cast<int64_t>(i)] * Factor;
      if (Omega != 0.0) RotateByAngle(Re, Im, Omega * T);
      Out.Add(T, Re, Im);
    }
  }
  std::string HistoryText(bool) const override { return historyLine(Prep.N, Prep.Mode, 1, " f->t"); }

 private:
  TWorkArray A, B;
  double Dt = 0.0, Omega = 0.0, Factor = 1.0;
};

// ---------------------------------------------------------------- ETC from a time response

class EtcTimeEngine : public TTransformEngine {
 public:
  EtcTimeEngine() { Direction = 0; }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    H = P.N / 2;
    ResultCount = P.OutCount;
    ResultComplex = true;
    MemoryPoints = 2 * int64_t{P.N} + int64_t{ResultCount} * NumCurves;
    OutRange = TRange{P.Dx, P.N * P.Dx};
  }
  void AllocateWork() override {
    A.Allocate(int64_t{Prep.N});
    B.Allocate(int64_t{Prep.N});
  }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    SampleCurve(Src, Prep.N, Prep, wl_Real, A.Data());
    RealTransform(Params.UseDFT, H, 1, A.Data(), Cb);
    // A keeps its 0 Hz and top entries: the real part reproduces the samples.
    QuadratureFromPacked(H, A.Data(), B.Data());
    RealTransform(Params.UseDFT, H, -1, A.Data(), Cb);
    RealTransform(Params.UseDFT, H, -1, B.Data(), Cb);
    const double Scale = 1.0 / static_cast<double>(H);
    for (int32_t i = 0; i < ResultCount; ++i)
      Out.Add(Prep.Start + i * Prep.Dx, A[static_cast<int64_t>(i)] * Scale, B[static_cast<int64_t>(i)] * Scale);
  }
  std::string HistoryText(bool ListForm) const override {
    return historyLine(Prep.N, Prep.Mode, 1, ListForm ? " t->f->t, N=" + std::to_string(Prep.N) : " t->f->t");
  }

 private:
  TWorkArray A, B;
  int32_t H = 0;
};

// ---------------------------------------------------------------- Hilbert

class HilbertEngine : public TTransformEngine {
 public:
  explicit HilbertEngine(bool FromTime) : fromTime(FromTime) {
    Direction = FromTime ? 0 : 1;
    RealSourceList = RealSourceCurve = FromTime;
  }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    ResultComplex = true;
    ResultPolar = true;
    if (fromTime) {
      K = P.N / 2;
      Df = 1.0 / (P.N * P.Dx);
      ResultCount = P.OutCount / 2;
      Factor = NormFactor(R.Norming, false, P.Dx, P.N);
      OutRange = TRange{Df, K * Df};
      FreqStart = 0.0;
    } else {
      K = P.N;
      Df = P.Dx;
      ResultCount = P.OutCount;
      OutRange = TRange{Df, K * Df};
      FreqStart = P.Start;
      Warped = warpedBins();
    }
    const int64_t Bins = std::max(K, Warped);
    MemoryPoints = 2 * int64_t{ResultCount} * NumCurves + 3 * Bins;
  }
  void AllocateWork() override {
    Work.Allocate(2 * std::max(K, Warped));
    Mag.Allocate(int64_t{K});
    Phase.Allocate(std::max(K, Warped));
  }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    if (fromTime) {
      SampleCurve(Src, Prep.N, Prep, wl_Real, Work.Data());
      RealTransform(Params.UseDFT, K, 1, Work.Data(), Cb);
      Mag[0] = std::fabs(Work[0]) * std::fabs(Factor);
      for (int64_t i = 1; i < K; ++i) {
        if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
        Mag[i] = std::hypot(Work[2 * i], Work[2 * i + 1]) * std::fabs(Factor);
      }
    } else {
      // The full 0 Hz value gives its magnitude; the packed layout would keep its real part only.
      SampleCurve(Src, Prep.N, Prep, wl_Complex, Work.Data());
      for (int64_t i = 0; i < K; ++i) {
        if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
        Mag[i] = std::hypot(Work[2 * i], Work[2 * i + 1]);
      }
    }
    // A spectrum from above 0 Hz (a measurement from 20 Hz) says nothing of the
    // level below: the phase is that of its lowest level held down to 0 Hz, not
    // of a wall of silence there. The result keeps the magnitudes as sampled.
    if (Warped > 0) {
      warpedMinimumPhase(Src);
      for (int32_t i = 0; i < ResultCount; ++i) {
        if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
        const double F = FreqStart + i * Df;
        Out.Add(F, Mag[static_cast<int64_t>(i)], warpedPhaseAt(F));
      }
      return;
    }
    const int64_t Below = fromTime ? 0 : binsBelowData();
    std::vector<double> Sampled(Mag.Data(), Mag.Data() + Below);
    for (int64_t i = 0; i < Below; ++i) Mag[i] = Mag[Below];
    MinimumPhaseDeg(K, Mag.Data(), Work.Data(), Phase.Data());
    std::copy(Sampled.begin(), Sampled.end(), Mag.Data());
    for (int32_t i = 0; i < ResultCount; ++i)
      Out.Add(FreqStart + i * Df, Mag[static_cast<int64_t>(i)], Phase[static_cast<int64_t>(i)]);
  }
  std::string HistoryText(bool) const override {
    return historyLine(Prep.N, Prep.Mode, 2, fromTime ? " t->f->t->f" : " f->t->f");
  }

 private:
  // Bins of a grounded spectrum below its lowest point.
  int64_t binsBelowData() const {
    if (!Prep.Grounded || !(Prep.Range.Min > 0.0) || !(Df > 0.0)) return 0;
    const double Cells = Prep.Range.Min / Df;
    return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(Cells - 1e-9 * std::max(1.0, Cells))), 0, K - 1);
  }

  // A log-spaced table of levels (as published responses come, 20 Hz to 20 kHz) stops where the
  // measurement stopped. On the transform's linear grid the minimum phase would take the level as
  // ending there (and mirrored beyond), which a low-pass or a high-pass in the band turns into
  // tens of degrees of error from the middle of the band up (the roll-off above the top acts like a
  // delay) and down. Instead its phase is found on a grid warped as the bilinear transform warps
  // frequency: bin k of Warped stands for Fc tan(pi k / (2 Warped)), 0 Hz to infinity, Fc the
  // geometric middle of the band, so that the level can be carried on beyond both ends along its
  // slope there, and the phase of bin k is the minimum phase at that frequency. An evenly spaced
  // table that stops short of 0 Hz (1 Hz steps from 20 Hz to 20 kHz, as analysers export a band)
  // stops where the measurement stopped too; one from 0 Hz or its first step is taken as the whole
  // band of its sampling (the transform of an impulse response) and keeps the linear grid, as does
  // the direct transform.
  int64_t warpedBins() const {
    if (!Prep.Grounded || Params.UseDFT || !(Prep.Range.Min >= 0.0) || !(Prep.Range.Max > Prep.Range.Min) ||
        !(Prep.Steps.Min > 0.0))
      return 0;
    if (Prep.Equidistant && !(Prep.Range.Min > 2.5 * Prep.Steps.Max)) return 0;
    // Bin k lies (pi / 2W) (Fc + F^2 / Fc) from the next one: bins enough for a quarter of the data's
    // finest step at the band's ends, relative (log-spaced) or absolute (evenly spaced: at the top). A
    // table with a point at 0 Hz: enough for steps of 1/200 octave.
    const double Lo = Prep.Range.Min, Hi = Prep.Range.Max;
    double Need = 0.0;
    if (Prep.Equidistant) {
      const double C = warpCentre(Lo, Hi);
      Need = 2.0 * std::numbers::pi * (C + Hi * Hi / C) / Prep.Steps.Min;
    } else if (Lo > 0.0) {
      const double Span = std::sqrt(Hi / Lo);
      Need = 2.0 * std::numbers::pi * (Span + 1.0 / Span) / (Prep.Steps.Min / Lo);
    }
    int64_t Bins = int64_t{1} << 16;
    while (Bins < (int64_t{1} << 20) && Bins < Need) Bins *= 2;
    return Bins;
  }
  // The frequency Fc of the warp: the band's geometric middle for a log-spaced table, its top for an
  // evenly spaced one, whose bins then lie about as densely as its points all over the band.
  double warpCentre(double Lo, double Hi) const { return Prep.Equidistant ? Hi : std::sqrt(Lo * Hi); }
  // The level's slope d ln|H| / d ln f over the lowest or highest third of an octave of the data,
  // within 48 dB per octave; 0 where a level there is 0 or not finite, and under 1 dB per octave
  // (a shelf's flank or a tilt, no roll-off: held as it is, not carried on for ever).
  double endSlope(const TCurveDataBase& Src, bool Top, double Lo, double Hi) const {
    const double F0 = Top ? Hi : Lo;
    const double F1 = std::clamp(Top ? F0 / std::cbrt(2.0) : F0 * std::cbrt(2.0), Lo, Hi);
    if (F0 == F1) return 0.0;
    const double S = std::log(Src.GetMagnitudeAtX(true, F0) / Src.GetMagnitudeAtX(true, F1)) / std::log(F0 / F1);
    if (!std::isfinite(S) || std::fabs(S) < 1.0 / 6.0) return 0.0;
    return std::clamp(S, -8.0, 8.0);
  }
  // Minimum phase of the warped bins into Phase. Below the band the level is carried down along its
  // slope where it rises (a high-pass) and held where it falls or stays flat; above, carried up
  // along its slope where it falls (a low-pass), else held.
  void warpedMinimumPhase(const TCurveDataBase& Src) {
    const int64_t W = Warped;
    // The band from its lowest frequency above 0 Hz: a point at 0 Hz says nothing of the level up to
    // the next one (a high-pass's level read linearly between them would take away half its phase).
    double Lo = Prep.Range.Min;
    const double Hi = Prep.Range.Max;
    if (!(Lo > 0.0)) {
      Lo = Hi;
      for (int32_t i = 0; i < Src.GetPointCount(); ++i)
        if (Src.GetX(i) > 0.0) Lo = std::min(Lo, Src.GetX(i));
      if (!(Lo < Hi)) Lo = 1e-3 * Hi;
    }
    Fc = warpCentre(Lo, Hi);
    const double SLo = std::max(endSlope(Src, false, Lo, Hi), 0.0), SHi = std::min(endSlope(Src, true, Lo, Hi), 0.0);
    double Mmax = 0.0;
    auto freqOf = [&](int64_t k) { return Fc * std::tan(std::numbers::pi * static_cast<double>(k) / (2.0 * W)); };
    for (int64_t k = 1; k < W; ++k) {
      PollAbortAt(k);
      const double F = std::clamp(freqOf(k), Lo, Hi);
      Work[2 * k] = Src.GetMagnitudeAtX(true, F);
      if (std::isfinite(Work[2 * k])) Mmax = std::max(Mmax, Work[2 * k]);
    }
    if (!(Mmax > 0.0) || !std::isfinite(Mmax)) throw Exception(SNoValuesToProcess);
    auto logMag = [&](double M) { return std::log((std::isfinite(M) ? M : 0.0) / Mmax + 1e-6); };
    const double LogLo = logMag(Src.GetMagnitudeAtX(true, Lo)), LogHi = logMag(Src.GetMagnitudeAtX(true, Hi));
    for (int64_t k = 1; k < W; ++k) {
      PollAbortAt(k);
      const double F = freqOf(k);
      Work[2 * k] = F < Lo ? LogLo + SLo * std::log(F / Lo) : F > Hi ? LogHi + SHi * std::log(F / Hi)
                                                                     : logMag(Work[2 * k]);
      Work[2 * k + 1] = 0.0;
    }
    // 0 Hz (no level at all under a high-pass) and infinity take their neighbours' levels.
    Work[0] = Work[2];
    Work[1] = Work[2 * (W - 1)];
    MinimumPhaseFromLog(W, Work.Data(), Phase.Data());
  }
  // The warped bins' phase at F >= 0, linear between the bins.
  double warpedPhaseAt(double F) {
    const double U = (2.0 * Warped / std::numbers::pi) * std::atan(std::max(F, 0.0) / Fc);
    const int64_t J = std::clamp<int64_t>(static_cast<int64_t>(U), 0, Warped - 2);
    const double R = std::min(U - static_cast<double>(J), 1.0);
    return Phase[J] + R * (Phase[J + 1] - Phase[J]);
  }

  bool fromTime;
  TWorkArray Work, Mag, Phase;
  int64_t K = 0, Warped = 0;
  double Fc = 0.0;
  double Df = 0.0, Factor = 1.0, FreqStart = 0.0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Kernels

void QuadratureFromPacked(int64_t N, const double* A, double* B) {
  B[0] = B[1] = 0.0;
  for (int64_t i = 1; i < N; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    B[2 * i] = A[2 * i + 1];
    B[2 * i + 1] = -A[2 * i];
  }
}

void MinimumPhaseDeg(int64_t K, const double* Mag, double* Work, double* PhaseDeg) {
  double Mmax = 0.0;
  for (int64_t i = 0; i < K; ++i) Mmax = std::max(Mmax, Mag[i]);
  if (!(Mmax > 0.0) || !std::isfinite(Mmax)) throw Exception(SNoValuesToProcess);
  if (K < 2) {
    for (int64_t i = 0; i < K; ++i) PhaseDeg[i] = 0.0;
    return;
  }
  // Log magnitude spectrum. The 0 Hz entry carries its own level and the top
  // entry repeats the last bin, so neither end bends the phase.
  auto logMag = [&](int64_t i) { return std::log(Mag[i] / Mmax + 1e-6); };
  Work[0] = logMag(0);
  Work[1] = logMag(K - 1);
  for (int64_t i = 1; i < K; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    Work[2 * i] = logMag(i);
    Work[2 * i + 1] = 0.0;
  }
  MinimumPhaseFromLog(K, Work, PhaseDeg);
}

namespace {

void MinimumPhaseFromLog(int64_t K, double* Work, double* PhaseDeg) {
  // The transforms ask for an abort between their stages.
  const TProcessProgressEvent Poll = [](int32_t, bool&) { PollAbort(); };
  RealTransform(false, K, -1, Work, Poll);  // real cepstrum, times K
  // Fold onto the upper half: its transform is the conjugate of the minimum-phase
  // log spectrum, hence the sign of the phase below.
  const double DK = static_cast<double>(K);
  for (int64_t n = 0; n < 2 * K; ++n) {
    PollAbortAt(n);
    if (n < K)
      Work[n] = 0.0;
    else if (n == K)
      Work[n] /= DK;
    else
      Work[n] *= 2.0 / DK;
  }
  RealTransform(false, K, 1, Work, Poll);
  PhaseDeg[0] = 0.0;
  for (int64_t i = 1; i < K; ++i) {
    PollAbortAt(i);
    PhaseDeg[i] = -Work[2 * i + 1] * kRadToDegF;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Routines

void EtcListFromSpectrum(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                         TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  EtcSpectrumEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void EtcCurveFromSpectrum(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                          TRange& OutRange, const TProcessProgressEvent& Callback) {
  EtcSpectrumEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

void EtcListFromTime(const TFourierParamRec& Params, const TCurveDataListBase& Source, TCurveDataListBase& Dest,
                     TRange& OutRange, const TProcessProgressEvent& Callback) {
  EtcTimeEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void EtcCurveFromTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                      TRange& OutRange, const TProcessProgressEvent& Callback) {
  EtcTimeEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

void HilbertListFromSpectrum(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                             TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  HilbertEngine E(false);
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void HilbertCurveFromSpectrum(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                              TRange& OutRange, const TProcessProgressEvent& Callback) {
  HilbertEngine E(false);
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

void HilbertListFromTime(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                         TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  HilbertEngine E(true);
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void HilbertCurveFromTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                          TRange& OutRange, const TProcessProgressEvent& Callback) {
  HilbertEngine E(true);
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

// ---------------------------------------------------------------------------
// Decay spectrum

void DecaySpectrumToList(const TDecaySpectrumParamRec& Decay, const TFourierParamRec& Params,
                         TCurveDataGraph& Source, TRange& OutRange, TCurveDataListBase& Dest,
                         const TProcessProgressEvent& Callback) {
  for (int32_t i = 0; i < Dest.GetCount(); ++i)
    if (Dest.GetCurve(i) == &Source) {
      auto Copy = CopyOfCurve(Source);
      DecaySpectrumToList(Decay, Params, *Copy, OutRange, Dest, Callback);
      return;
    }
  if (Source.IsComplex()) throw Exception(SRealTimeFunctionsOnly);
  TRange Range;
  int32_t First = -1, Last = -1;
  if (!GetCurveProcessRange(Source, Range, First, Last)) throw Exception(SNoValuesToProcess);
  TFourierParamRec P = Params;
  P.DoInverse = 0;
  TTransformPrep Prep;
  PrepareTransform(Source, First, Last, P, Range, Prep);
  // Evenly spaced samples of a count the transform would interpolate onto a
  // finer grid are taken as they are, zeros after them up to a power of two:
  // interpolated, the spectra of 3000 samples were 1 to 5 dB off, and the first
  // one of an impulse made from a response in 1 Hz steps filled its stop band
  // 60 dB down with the interpolation's error.
  const int32_t Count = Last - First + 1;
  const double Step = Count > 1 ? (Source.GetX(Last) - Source.GetX(First)) / (Count - 1) : 0.0;
  if (Prep.Mode == sm_Interpolated && Prep.Equidistant && Step > 0.0 && Prep.Dx < Step &&
      std::fabs(Source.GetX(First) - Prep.Start) <= 1e-6 * Step) {
    int32_t Padded = std::max(GetSampleCountLimits().LinNmin, 2);
    while (Padded < Count) Padded *= 2;
    Prep.N = Padded;
    Prep.Dx = Step;
    Prep.Mode = sm_Direct;
    Prep.OutCount = Padded;
  }

  const int32_t NumCurves = std::min(std::max(Decay.NumCurves, 0), Dest.GetCount());
  if (NumCurves <= 0) throw Exception(SNoValuesToProcess);
  const int32_t N = Prep.N;
  const int32_t Points = Prep.OutCount / 2;
  const double Df = 1.0 / (N * Prep.Dx);
  CheckMemoryForPoints(int64_t{NumCurves} * Points * 2 + N);
  Dest.AllocateAll(Points, true);
  Dest.SetContinuousPhase(false);

  const double L = ApplyTaperFactor(std::max(Decay.RaiseTime, 0.0));
  const double Sign = Decay.InvertYAxis ? -1.0 : 1.0;
  const double Omega = DelayOmega(Prep.Grounded, P.ForwardDelay, Range.Min);
  const double Factor = NormFactor(P.Norming, false, Prep.Dx, N);
  const TProcWinRec SavedWindow = Source.ProcessWindow;
  const TRange Out{Df, (N / 2) * Df};

  auto finish = [&]() {
    Source.SetProcessWindow(SavedWindow);
    OutRange = Out;
    Dest.CheckCurves();
  };
  try {
    TWorkArray Work;
    Work.Allocate(N);
    for (int32_t i = 0; i < NumCurves; ++i) {
      const double Pos = ScaleSampleValueInRange(st_Linear, i, NumCurves, 1.0, 0.0, Range);
      TProcWinRec W;
      W.Active = true;
      W.Kind = 0;
      W.LowerA = Pos - L;
      W.LowerB = Pos;
      W.LowerSoft = L > 0.0;
      Source.SetProcessWindow(W);
      TCurveDataGraph* D = Dest.GetCurve(i);
      D->SetParamValue(Sign * Pos);
      D->StoreParamValue();

      SampleCurve(Source, N, Prep, wl_Real, Work.Data());
      RealTransform(false, N / 2, 1, Work.Data(), Callback);
      for (int32_t k = 0; k < Points; ++k) {
        const TComplex V = HalfSpectrumBin(Work.Data(), k, Df, Omega, Factor);
        D->AddPoint(k * Df, V.Re, V.Im);
      }
      CheckProcessAborted(i, 1, Callback);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  Dest.AddHistory(SamplingHistoryText(N, Prep.Mode) + "; " + ProcessingNames[3]);
}

}  // namespace kelo
