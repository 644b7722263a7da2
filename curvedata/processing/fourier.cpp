#include "curvedata/processing/fourier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/quantities.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/math/fft.h"

namespace kelo {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

std::string historyLine(int32_t N, int32_t Mode, const char* Direction) {
  return SamplingHistoryText(N, Mode) + "; " + ProcessingNames[0] + Direction;
}

#if defined(__x86_64__)
// Streaming stores of a whole cache line each (X + k on a line boundary) from
// k on while a block of eight fits before E; returns where it stopped. The
// write-combining buffers pass a full line on at once: a long abscissa is
// written in about two thirds of the time of 16-byte stores.
// GCC 12 takes the placeholder of the intrinsics' unused lanes for an
// uninitialised value.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) int32_t streamLines(double* X, int32_t k, int32_t E, double Step) {
  const __m512d S = _mm512_set1_pd(Step), Eight = _mm512_set1_pd(8.0);
  __m512d K = _mm512_add_pd(_mm512_set1_pd(double(k)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0));
  for (; k + 8 <= E; k += 8, K = _mm512_add_pd(K, Eight)) _mm512_stream_pd(X + k, _mm512_mul_pd(K, S));
  return k;
}
#pragma GCC diagnostic pop

// The same with AVX2: a line in two stores.
__attribute__((target("avx2"))) int32_t streamLinesAvx2(double* X, int32_t k, int32_t E, double Step) {
  const __m256d S = _mm256_set1_pd(Step), Eight = _mm256_set1_pd(8.0);
  __m256d K0 = _mm256_add_pd(_mm256_set1_pd(double(k)), _mm256_set_pd(3, 2, 1, 0));
  __m256d K1 = _mm256_add_pd(_mm256_set1_pd(double(k)), _mm256_set_pd(7, 6, 5, 4));
  for (; k + 8 <= E; k += 8, K0 = _mm256_add_pd(K0, Eight), K1 = _mm256_add_pd(K1, Eight)) {
    _mm256_stream_pd(X + k, _mm256_mul_pd(K0, S));
    _mm256_stream_pd(X + k + 4, _mm256_mul_pd(K1, S));
  }
  return k;
}

const bool kWideStreams = __builtin_cpu_supports("avx512f") != 0;
const bool kAvx2Streams = __builtin_cpu_supports("avx2") != 0;
#endif

// X[k] = k * Step for k < Count, polling for an abort between chunks (the
// chunks keep the loop free of calls, so it is vectorised).
// A long one goes past the caches (streaming stores): nothing reads it soon,
// and the transform's data stay cached.
void FillEquidistant(double* X, int32_t Count, double Step) {
#if defined(__SSE2__)
  constexpr int32_t kStreamFrom = int32_t{1} << 16;
  const bool Stream = Count >= kStreamFrom && reinterpret_cast<uintptr_t>(X) % 16 == 0;
#endif
  for (int32_t B = 0; B < Count; B += static_cast<int32_t>(kAbortPollChunk)) {
    PollAbort();
    const int32_t E = static_cast<int32_t>(std::min<int64_t>(int64_t{B} + kAbortPollChunk, Count));
    int32_t k = B;
#if defined(__SSE2__)
    if (Stream) {
      // k and k + 1 as doubles, counted up exactly: the products are k * Step
      const __m128d S = _mm_set1_pd(Step), Two = _mm_set1_pd(2.0);
      auto pairs = [&](int32_t Until) {
        __m128d K = _mm_set_pd(double(k + 1), double(k));
        for (; k + 2 <= Until; k += 2, K = _mm_add_pd(K, Two)) _mm_stream_pd(X + k, _mm_mul_pd(K, S));
      };
#if defined(__x86_64__)
      // whole lines where the block starts on one (a result's block does)
      if (reinterpret_cast<uintptr_t>(X + k) % 64 == 0) {
        if (kWideStreams)
          k = streamLines(X, k, E, Step);
        else if (kAvx2Streams)
          k = streamLinesAvx2(X, k, E, Step);
      }
#endif
      pairs(E);
    }
#endif
    for (; k < E; ++k) X[k] = k * Step;
  }
#if defined(__SSE2__)
  if (Stream) _mm_sfence();
#endif
}

// From this many samples on (4 MB) the copy of a curve's samples is folded
// into the FFT's bit reversal, which then reads them from the curve's block
// (measured: the engine's share over the bare FFT falls from 0.15-0.25 to
// 0.1-0.15 at 2^19 and 2^20; at 2^18 it gains nothing).
constexpr int32_t kFoldedCopyFrom = int32_t{1} << 19;

// e^(-j W f) or e^(+j W t) with the sign given by the caller.
inline void rotate(double& Re, double& Im, double Angle) {
  if (Angle != 0.0) RotateByAngle(Re, Im, Angle);
}

// ---------------------------------------------------------------- t->f

class TimeToFreqEngine : public TTransformEngine {
 public:
  TimeToFreqEngine() {
    Direction = 0;
    RealSourceList = true;
  }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    Df = 1.0 / (P.N * P.Dx);
    AbscissaStep = Df;  // every path below writes k * Df
    ResultCount = P.OutCount / 2;
    ResultComplex = true;
    MemoryPoints = int64_t{NumCurves} * ResultCount * 2 + P.N;
    Omega = DelayOmega(P.Grounded, R.ForwardDelay, P.Range.Min);
    // A shorter result (a window whose edges lie between points) still holds
    // the transform while it runs: no block of its own and no copy.
    ResultRoom = Omega == 0.0 && ResultCount > 0 && ResultCount < P.N / 2 ? P.N / 2 : 0;
    Factor = NormFactor(R.Norming, false, P.Dx, P.N);
    OutRange = TRange{Df, (P.N / 2) * Df};
  }
  // The work array is taken only when the result cannot hold the transform.
  void AllocateWork() override {}
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    const int32_t N = Prep.N;
    TResultWriter Out(Dst, std::max(ResultCount, ResultRoom));
    if (Omega == 0.0 && Out.Complex() && ResultCount <= N / 2 && Out.Room() >= N / 2 && ResultCount > 0) {
      // The packed spectrum of N samples holds the N / 2 complex result points
      // (or the first of them): sample into the result and transform it in
      // place, no copy. The norming factor is applied to the samples (the
      // transform is linear).
      double* V = Out.VAt();
      const double* S = nullptr;
      double F = 1.0, Off = 0.0;
      if (N >= kFoldedCopyFrom && IsPowerOfTwo(N / 2) && DirectRealSamples(Src, N, Prep, Factor, S, F, Off) &&
          (S + N <= V || V + N <= S)) {
        RealFFTScaled(N / 2, S, F, Off, V, Cb);
      } else {
        SampleCurve(Src, N, Prep, wl_Real, V, Factor);
        RealTransform(Params.UseDFT, N / 2, 1, V, Cb);
      }
      if (!AbscissaKept) FillEquidistant(Out.XAt(), ResultCount, Df);
      V[1] = 0.0;  // the packed top value is no part of the 0 Hz bin
      Out.Commit(ResultCount);
      return;
    }
    Work.Allocate(int64_t{N});
    SampleCurve(Src, N, Prep, wl_Real, Work.Data());
    RealTransform(Params.UseDFT, N / 2, 1, Work.Data(), Cb);
    if (Omega == 0.0 && Out.Complex() && Out.Room() >= ResultCount && ResultCount > 0) {
      if (!AbscissaKept) FillEquidistant(Out.XAt(), ResultCount, Df);
      double* V = Out.VAt();
      const double* W = Work.Data();
      const int64_t Doubles = 2 * int64_t{ResultCount};
      for (int64_t B = 0; B < Doubles; B += kAbortPollChunk) {
        PollAbort();
        const int64_t E = std::min(B + kAbortPollChunk, Doubles);
        for (int64_t i = B; i < E; ++i) V[i] = W[i] * Factor;
      }
      V[1] = 0.0;  // the packed top value is no part of the 0 Hz bin
      Out.Commit(ResultCount);
      return;
    }
    for (int32_t k = 0; k < ResultCount; ++k) {
      const TComplex V = HalfSpectrumBin(Work.Data(), k, Df, Omega, Factor);
      Out.Add(k * Df, V.Re, V.Im);
    }
  }
  std::string HistoryText(bool) const override { return historyLine(Prep.N, Prep.Mode, " t->f"); }

 private:
  TWorkArray Work;
  double Df = 0.0, Omega = 0.0, Factor = 1.0;
};

// ---------------------------------------------------------------- f->t

class FreqToTimeEngine : public TTransformEngine {
 public:
  FreqToTimeEngine() { Direction = 1; }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    const int64_t Nt = 2 * int64_t{P.N};
    Dt = 1.0 / (Nt * P.Dx);
    ResultCount = 2 * P.OutCount;
    ResultComplex = false;
    MemoryPoints = int64_t{ResultCount} * NumCurves + Nt;
    Omega = DelayOmega(P.Grounded, R.InverseModulation, P.Range.Min);
    Factor = HalfSpectrumInverseFactor(R.Norming, P.Dx, P.N);
    OutRange = TRange{Dt, Nt * Dt};
  }
  void AllocateWork() override { Work.Allocate(2 * int64_t{Prep.N}); }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    SampleCurve(Src, Prep.N, Prep, wl_PackedHalf, Work.Data());
    RealTransform(Params.UseDFT, Prep.N, -1, Work.Data(), Cb);
    for (int32_t i = 0; i < ResultCount; ++i) {
      const double T = i * Dt;
      const double C = Omega == 0.0 ? 1.0 : std::cos(Omega * T);
      Out.Add(T, C * Work[static_cast<int64_t>(i)] * Factor, 0.0);
    }
  }
  std::string HistoryText(bool) const override { return historyLine(Prep.N, Prep.Mode, " f->t"); }

 private:
  TWorkArray Work;
  double Dt = 0.0, Omega = 0.0, Factor = 1.0;
};

// ---------------------------------------------------------------- forward complex

class ForwardComplexEngine : public TTransformEngine {
 public:
  ForwardComplexEngine() {
    Direction = 0;
    FftCallbackCurve = true;
  }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    Df = 1.0 / (P.N * P.Dx);
    H = P.OutCount / 2;
    ResultCount = ForwardFormatIsFull(R.SpectrumForward) ? P.OutCount : H;
    ResultComplex = true;
    MemoryPoints = std::max<int64_t>(2 * int64_t{P.N}, int64_t{ResultCount} * NumCurves);
    Omega = DelayOmega(P.Grounded, R.ForwardDelay, P.Range.Min);
    Factor = NormFactor(R.Norming, false, P.Dx, P.N);
    OutRange = TRange{Df, P.N * Df};
  }
  void AllocateWork() override { Work.Allocate(2 * int64_t{Prep.N}); }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    const int32_t N = Prep.N;
    SampleCurve(Src, N, Prep, wl_Complex, Work.Data());
    double F = Factor;
    if (Params.UseSymWin) {
      const double Mean = ApplySymWindow(win_Hann, 2 * int64_t{N}, Work.Data());
      if (Mean > 0.0) F /= Mean;
    }
    ComplexTransform(Params.UseDFT, N, 1, Work.Data(), Cb);
    auto add = [&](int32_t K, double Freq) {
      double Re = Work[2 * static_cast<int64_t>(K)], Im = Work[2 * static_cast<int64_t>(K) + 1];
      rotate(Re, Im, -Omega * Freq);
      Out.Add(Freq, Re * F, Im * F);
    };
    switch (Params.SpectrumForward) {
      case sf_NegZeroPos:
        // Written in ascending order: the negative frequencies first.
        for (int32_t k = N - H; k < N; ++k) add(k, (k - N) * Df);
        for (int32_t k = 0; k < H; ++k) add(k, k * Df);
        break;
      case sf_PosCyclic:
        for (int32_t k = 0; k < ResultCount; ++k) add(k, k * Df);
        break;
      default:
        for (int32_t k = 0; k < H; ++k) add(k, k * Df);
        break;
    }
  }
  std::string HistoryText(bool) const override { return historyLine(Prep.N, Prep.Mode, " forward complex"); }

 private:
  TWorkArray Work;
  double Df = 0.0, Omega = 0.0, Factor = 1.0;
  int32_t H = 0;
};

// ---------------------------------------------------------------- inverse complex

class InverseComplexEngine : public TTransformEngine {
 public:
  InverseComplexEngine() {
    Direction = 1;
    FftCallbackCurve = true;
  }
  void Setup(const TTransformPrep& P, const TFourierParamRec& R, int32_t NumCurves) override {
    Prep = P;
    Params = R;
    Format = R.SpectrumInverse;
    M = Format == sf_Half ? 2 * int64_t{P.N} : P.N;
    if (M > (int64_t{1} << 30)) throw EYDSystem(1401);
    ResultCount = Format == sf_Half ? 2 * P.OutCount : P.OutCount;
    ResultComplex = true;
    Dt = 1.0 / (M * P.Dx);
    MemoryPoints = std::max<int64_t>(2 * M, int64_t{ResultCount} * NumCurves);
    Omega = InverseFormatAllowsGround(Format) ? DelayOmega(P.Grounded, R.InverseModulation, P.Range.Min) : 0.0;
    Factor = NormFactor(R.Norming, true, P.Dx, M);
    OutRange = TRange{Dt, M * Dt};
  }
  void AllocateWork() override { Work.Allocate(2 * int64_t{M}); }
  void Process(const TCurveDataBase& Src, TCurveDataBase& Dst, const TProcessProgressEvent& Cb) override {
    TResultWriter Out(Dst, ResultCount);
    ZeroFillPolled(Work.Data(), static_cast<uint64_t>(Work.Size()) * sizeof(double));
    SampleCurve(Src, Prep.N, Prep, wl_Complex, Work.Data());
    if (Format == sf_Half)
      MirrorHalfSpectrum(M, Work.Data());
    else if (Format == sf_NegZeroPos)
      SwapSpectrumHalves(2 * M, Work.Data());
    ComplexTransform(Params.UseDFT, M, -1, Work.Data(), Cb);
    for (int32_t i = 0; i < ResultCount; ++i) {
      const double T = i * Dt;
      double Re = Work[2 * static_cast<int64_t>(i)] * Factor, Im = Work[2 * static_cast<int64_t>(i) + 1] * Factor;
      rotate(Re, Im, Omega * T);
      Out.Add(T, Re, Im);
    }
  }
  std::string HistoryText(bool ListForm) const override {
    return historyLine(static_cast<int32_t>(M), Prep.Mode, ListForm ? " complex" : " inverse complex");
  }

 private:
  TWorkArray Work;
  double Dt = 0.0, Omega = 0.0, Factor = 1.0;
  int64_t M = 0;
  int32_t Format = sf_Half;
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

double DelayOmega(bool Gnd, bool Flag, double X) { return Flag && !Gnd ? kTwoPi * X : 0.0; }

double NormFactor(uint8_t Norming, bool Inverse, double StepArg, int64_t N) {
  const double DN = static_cast<double>(std::max<int64_t>(N, 1));
  switch (Norming) {
    case fn_Natural: return StepArg;
    case fn_Harmonic: return Inverse ? 1.0 : 1.0 / DN;
    case fn_Delta: return Inverse ? 1.0 / DN : 1.0;
    case fn_Unitary: return 1.0 / std::sqrt(DN);
    default: return 1.0;
  }
}

double HalfSpectrumInverseFactor(uint8_t Norming, double Df, int64_t N) {
  return 2.0 * NormFactor(Norming, true, Df, 2 * N);
}

double ApplySymWindow(int32_t Window, int64_t Count, double* Data) {
  if (Count < 1) return 0.0;
  const int64_t M = Count / 2;
  if (M < 2) return 1.0;  // one sample: no window shape to apply
  double Sum = 0.0;
  for (int64_t i = 0; i < M; ++i) {
    const double W = WindowFunction(Window, static_cast<double>(i) / static_cast<double>(M - 1));
    Data[2 * i] *= W;
    Data[2 * i + 1] *= W;
    Sum += W;
  }
  return Sum / static_cast<double>(M);
}

void MirrorHalfSpectrum(int64_t M, double* Data) {
  for (int64_t i = 1; i <= M / 2; ++i) {
    Data[2 * (M - i)] = Data[2 * i];
    Data[2 * (M - i) + 1] = -Data[2 * i + 1];
  }
}

void SwapSpectrumHalves(int64_t Count, double* Data) {
  const int64_t H = Count / 2;
  std::swap_ranges(Data, Data + H, Data + H);
}

void RotateByAngle(double& Re, double& Im, double Angle) {
  const double C = std::cos(Angle), S = std::sin(Angle);
  const double R = Re * C - Im * S;
  Im = Re * S + Im * C;
  Re = R;
}

TComplex HalfSpectrumBin(const double* Packed, int32_t k, double Df, double Omega, double Factor) {
  double Re = Packed[2 * static_cast<int64_t>(k)], Im = k == 0 ? 0.0 : Packed[2 * static_cast<int64_t>(k) + 1];
  rotate(Re, Im, -Omega * (k * Df));
  return TComplex{Re * Factor, Im * Factor};
}

// The direct transforms take any size; the FFT gives the same values faster
// wherever the size allows it.
void RealTransform(bool /*UseDFT*/, int64_t K, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (IsPowerOfTwo(K) || K == 1)
    RealFFT(K, Sign, Data, Callback);
  else
    RealDFT(K, Sign, Data, Callback);
}

void ComplexTransform(bool /*UseDFT*/, int64_t M, int32_t Sign, double* Data, const TProcessProgressEvent& Callback) {
  if (IsPowerOfTwo(M) || M == 1)
    ComplexFFT(M, Sign, Data, Callback);
  else
    ComplexDFT(M, Sign, Data, Callback);
}

// ---------------------------------------------------------------------------
// Routines

void FourierListTimeToFreq(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                           TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  TimeToFreqEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void FourierCurveTimeToFreq(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                            TRange& OutRange, const TProcessProgressEvent& Callback) {
  TimeToFreqEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

bool TimeToFreqResultRange(const TFourierParamRec& Params, const TCurveDataGraph& Source, TRange& Range,
                           double& Df) {
  if (Source.IsComplex() || Source.XDescending()) return false;
  TRange R;
  int32_t First = -1, Last = -1;
  if (!GetCurveProcessRange(Source, R, First, Last)) return false;
  TFourierParamRec P = Params;
  P.DoInverse = 0;
  TTransformPrep Prep;
  try {
    PrepareTransform(Source, First, Last, P, R, Prep);
  } catch (const Exception&) {
    return false;
  }
  // as TimeToFreqEngine::Setup counts and spaces its bins
  const int32_t Count = Prep.OutCount / 2;
  if (Count < 2) return false;
  Df = 1.0 / (Prep.N * Prep.Dx);
  Range = TRange{0.0, (Count - 1) * Df};
  return true;
}

void FourierListFreqToTime(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                           TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  FreqToTimeEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void FourierCurveFreqToTime(const TFourierParamRec& Params, const TCurveDataGraph& Source, TCurveDataGraph& Dest,
                            TRange& OutRange, const TProcessProgressEvent& Callback) {
  FreqToTimeEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

void FourierListForwardComplex(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                               TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  ForwardComplexEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void FourierCurveForwardComplex(const TFourierParamRec& Params, const TCurveDataGraph& Source,
                                TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  ForwardComplexEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

void FourierListInverseComplex(const TFourierParamRec& Params, const TCurveDataListBase& Source,
                               TCurveDataListBase& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  InverseComplexEngine E;
  RunEngineOnList(E, Params, Source, Dest, OutRange, Callback);
}

void FourierCurveInverseComplex(const TFourierParamRec& Params, const TCurveDataGraph& Source,
                                TCurveDataGraph& Dest, TRange& OutRange, const TProcessProgressEvent& Callback) {
  InverseComplexEngine E;
  RunEngineOnCurve(E, Params, Source, Dest, OutRange, Callback);
}

}  // namespace kelo
