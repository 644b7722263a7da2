#include "curvedata/processing/smoothing.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_array.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"

namespace kelo {

// ---------------------------------------------------------------- window and area

namespace {

// The window offsets or factors of a record, worked out once per run.
struct TWindowShape {
  bool Log = false;
  double Half = 0.0;    // linear: half the width
  double Factor = 1.0;  // logarithmic: 2^(1/(2n))
  explicit TWindowShape(const TSmoothingRec& Params) {
    switch (Params.SmoothingType) {
      // A negative band is the same window with its ends exchanged.
      case smt_Linear: Half = std::fabs(Params.Lin_Band) / 2.0; break;
      case smt_Log:
        Log = true;
        Factor = std::exp2(1.0 / (2.0 * Params.Log_Oct));
        break;
      default: throw Exception(SmoothingTypeNotSupportedText(Params.SmoothingType));
    }
  }
  void Window(double C, double& Lo, double& Hi) const {
    if (Log) {
      Lo = C / Factor;
      Hi = C * Factor;
    } else {
      Lo = C - Half;
      Hi = C + Half;
    }
    if (Hi < Lo) std::swap(Lo, Hi);
  }
  // The window of C narrowed about C to lie within the data D: cut on one
  // side only, its mean leans towards the inside of the band, and a level
  // rolling off at the band's ends comes out decibels off there.
  void Window(double C, const TRange& D, double& Lo, double& Hi) const {
    if (Log) {
      // On the side of C's sign, in the ratio of the abscissae.
      const double A = std::fabs(C), Near = C > 0.0 ? D.Min : -D.Max, Far = C > 0.0 ? D.Max : -D.Min;
      double F = Factor;
      if (A > 0.0) {
        F = std::min(F, Far / A);
        if (Near > 0.0) F = std::min(F, A / Near);
      }
      F = std::max(F, 1.0);
      Lo = C / F;
      Hi = C * F;
    } else {
      const double H = std::max(0.0, std::min({Half, C - D.Min, D.Max - C}));
      Lo = C - H;
      Hi = C + H;
    }
    if (Hi < Lo) std::swap(Lo, Hi);
  }
};

}  // namespace

void SmoothingWindow(const TSmoothingRec& Params, double C, double& Lo, double& Hi) {
  TWindowShape(Params).Window(C, Lo, Hi);
}

double SmoothingHatArea(const TRange& DataRange, double Lo, double C, double Hi) {
  const double m = std::clamp(DataRange.Min, Lo, Hi);
  const double M = std::clamp(DataRange.Max, Lo, Hi);
  if (m <= Lo && M < Hi) {
    double A = (C - Lo) / 2.0;
    if (M > C) A += (M * M - C * C - 2.0 * Hi * (M - C)) / (2.0 * (C - Hi));
    return A;
  }
  if (m <= Lo) return (Hi - Lo) / 2.0;
  // The data start inside the window; the right half counts whole.
  double A = (Hi - C) / 2.0;
  if (m < C) A += (m * m - C * C - 2.0 * Lo * (m - C)) / (2.0 * (Lo - C));
  return A;
}

namespace {

inline TComplex Quotient(const TComplex& S, double A) {
  if (!(A > 0.0)) return TComplex{};
  return TComplex{S.Re / A, S.Im / A};
}

inline bool ZeroWidth(double Lo, double Hi) { return std::fabs(Hi - Lo) <= 1e-100; }

}  // namespace

void SmoothPointValue(const THatData& Data, const TRange& DataRange, TComplex& Value, double Hi, double C,
                      double Lo) {
  if (ZeroWidth(Lo, Hi)) {
    Value = Data.ValueAt(C);
    return;
  }
  TComplex F1, R1, F2, R2;
  Data.IntervalWeights(DataRange, Lo, C, F1, R1);
  Data.IntervalWeights(DataRange, C, Hi, F2, R2);
  const TComplex S{R1.Re + F2.Re, R1.Im + F2.Im};
  Value = Quotient(S, SmoothingHatArea(DataRange, Lo, C, Hi));
}

// ---------------------------------------------------------------- the fast kernel

namespace {

struct TwoSumResult {
  double S, E;
};

inline TwoSumResult TwoSum(double A, double B) {
  const double S = A + B;
  const double BB = S - A;
  return {S, (A - (S - BB)) + (B - BB)};
}

inline TwoSumResult QuickTwoSum(double A, double B) {
  const double S = A + B;
  return {S, B - (S - A)};
}

struct TDD {
  double Hi = 0.0;
  double Lo = 0.0;
};

inline void AddDD(TDD& A, double V) {
  TwoSumResult T = TwoSum(A.Hi, V);
  T.E += A.Lo;
  T = QuickTwoSum(T.S, T.E);
  A.Hi = T.S;
  A.Lo = T.E;
}

// Every value of a window is a mean over the linearly interpolated curve, taken
// from integrals of y and of x y up to the window's ends, its centre and its
// start. Those cumulative integrals are kept in double-double at the first
// point of every block of kBlock points only (about one byte per point), so
// that differences of far-apart sums keep their precision; each of the three
// positions, which only move forward along a sorted abscissa, carries plain
// sums from its block's first point, relative to that point's abscissa. A
// window then costs a step or two per position and no search.
constexpr int32_t kBlock = 64;
constexpr double kSixth = 1.0 / 6.0;

// Parts: 1 for real data, 2 for complex data (real and imaginary part);
// Stride: doubles from one point's value to the next (1 or 2).
template <int Parts, int Stride>
class TWindowWalker {
 public:
  // Integrals of y and x y from the first point to a block's first point.
  struct TBlockSums {
    TDD S0, S1;
  };
  // One moving position: segment K (X[K] <= t < X[K+1], or the last one) and
  // the sums over the segments from its block's first point up to X[K].
  struct TCursor {
    int32_t K = 0;
    double Xc = 0.0;  // the block's first abscissa
    double S0[Parts] = {}, S1[Parts] = {};
  };
  // The sums up to a position T inside the cursor's segment, and y there.
  struct TAt {
    int32_t K = 0;
    double Xc = 0.0;
    double T = 0.0;
    double A0[Parts] = {}, A1[Parts] = {}, Y[Parts] = {};
  };

  TWindowWalker(const double* X, const double* Y, int32_t N) : X_(X), Y_(Y), Last_(N - 2) {
    Blocks_.reserve(static_cast<size_t>(Last_ / kBlock + 1) * Parts);
    Blocks_.resize(Parts);
  }

  TCursor Start() const {
    TCursor C;
    C.Xc = X_[0];
    return C;
  }

  // Moves C forward to the segment of T. The leading cursor (the windows'
  // right ends, which pass every segment first) closes each block it leaves.
  template <bool Lead>
  void Advance(TCursor& C, double T) {
    int32_t K = C.K;
    if (K >= Last_ || !(X_[K + 1] <= T)) return;
    double S0[Parts], S1[Parts];
    for (int p = 0; p < Parts; ++p) S0[p] = C.S0[p], S1[p] = C.S1[p];
    double Xc = C.Xc;
    do {
      const double Xa = X_[K], L = X_[K + 1] - Xa, G = Xa - Xc;
      for (int p = 0; p < Parts; ++p) {
        const double Ya = Y_[Stride * static_cast<int64_t>(K) + p], Yb = Y_[Stride * static_cast<int64_t>(K) + Stride + p];
        const double A = L * (Ya + Yb) * 0.5;
        S0[p] += A;
        S1[p] += G * A + L * L * (Ya + 2.0 * Yb) * kSixth;
      }
      ++K;
      if ((K & (kBlock - 1)) == 0) {
        if (Lead) closeBlock(Xc, S0, S1);
        Xc = X_[K];
        for (int p = 0; p < Parts; ++p) S0[p] = S1[p] = 0.0;
      }
    } while (K < Last_ && X_[K + 1] <= T);
    C.K = K;
    C.Xc = Xc;
    for (int p = 0; p < Parts; ++p) C.S0[p] = S0[p], C.S1[p] = S1[p];
  }

  // The sums up to T (inside the data) from the cursor's block start.
  void At(const TCursor& C, double T, TAt& R) const {
    const int32_t K = C.K;
    const double Xa = X_[K], L = X_[K + 1] - Xa, U = T - Xa, G = Xa - C.Xc;
    const double F = L > 0.0 ? U / L : 0.0;
    R.K = K;
    R.Xc = C.Xc;
    R.T = T;
    for (int p = 0; p < Parts; ++p) {
      const double Ya = Y_[Stride * static_cast<int64_t>(K) + p], Yb = Y_[Stride * static_cast<int64_t>(K) + Stride + p];
      const double Yt = Ya + (Yb - Ya) * F;
      const double A = U * (Ya + Yt) * 0.5;
      R.Y[p] = Yt;
      R.A0[p] = C.S0[p] + A;
      R.A1[p] = C.S1[p] + (G * A + U * U * (Ya + 2.0 * Yt) * kSixth);
    }
  }

  // The linearly interpolated value at T, zero outside the data (as THatData::ValueAt).
  TComplex ValueAt(double T) const {
    const int32_t N = Last_ + 2;
    if (!(T >= X_[0] && T <= X_[N - 1])) return TComplex{};
    const int32_t K = std::clamp(static_cast<int32_t>(std::upper_bound(X_, X_ + N, T) - X_) - 1, 0, Last_);
    const double L = X_[K + 1] - X_[K];
    auto At = [&](int32_t I, int p) { return Y_[Stride * static_cast<int64_t>(I) + p]; };
    double V[2] = {0.0, 0.0};
    for (int p = 0; p < Parts; ++p) {
      if (!(L > 0.0))
        V[p] = T >= X_[K + 1] ? At(K + 1, p) : At(K, p);
      else
        V[p] = At(K, p) + (At(K + 1, p) - At(K, p)) * ((T - X_[K]) / L);
    }
    return TComplex{V[0], V[1]};
  }

  // The double-double differences of the block sums between two blocks, kept
  // while a window's ends stay in the same blocks (for some 64 windows).
  struct TSpan {
    int32_t BP = -1, BQ = -1;
    TwoSumResult D0[Parts]{}, D1[Parts]{};  // set with BP, BQ before they are read
  };

  // The integral of y (x - R) from P to Q (P <= Q), part by part into M.
  void Moment(const TAt& P, const TAt& Q, double R, TSpan& Span, double (&M)[Parts]) const {
    if (P.K == Q.K) {
      // One segment: straight from the two ends.
      const double K = (Q.T - P.T) * kSixth, Ga = P.T - R, Gb = Q.T - R;
      for (int p = 0; p < Parts; ++p) M[p] = K * (P.Y[p] * (2.0 * Ga + Gb) + Q.Y[p] * (Ga + 2.0 * Gb));
      return;
    }
    const double Ga = P.Xc - R, Gb = Q.Xc - R;
    const int32_t BP = P.K / kBlock, BQ = Q.K / kBlock;
    if (BP != BQ && (BP != Span.BP || BQ != Span.BQ)) {
      Span.BP = BP;
      Span.BQ = BQ;
      for (int p = 0; p < Parts; ++p) {
        const TBlockSums& A = Blocks_[static_cast<size_t>(BP) * Parts + p];
        const TBlockSums& B = Blocks_[static_cast<size_t>(BQ) * Parts + p];
        TwoSumResult D0 = TwoSum(B.S0.Hi, -A.S0.Hi);
        D0.E += B.S0.Lo - A.S0.Lo;
        Span.D0[p] = QuickTwoSum(D0.S, D0.E);
        TwoSumResult D1 = TwoSum(B.S1.Hi, -A.S1.Hi);
        D1.E += B.S1.Lo - A.S1.Lo;
        Span.D1[p] = QuickTwoSum(D1.S, D1.E);
      }
    }
    for (int p = 0; p < Parts; ++p) {
      const double Near = Gb * Q.A0[p] - Ga * P.A0[p] + (Q.A1[p] - P.A1[p]);
      if (BP == BQ) {
        M[p] = Near;
        continue;
      }
      const TwoSumResult D0 = Span.D0[p], D1 = Span.D1[p];
      // D1 - R * D0
      const double H = R * D0.S;
      const double E = std::fma(R, D0.S, -H) + R * D0.E;
      TwoSumResult Z = TwoSum(D1.S, -H);
      Z.E += D1.E - E;
      M[p] = Z.S + (Z.E + Near);
    }
  }

 private:
  void closeBlock(double Xc, const double (&S0)[Parts], const double (&S1)[Parts]) {
    const size_t At = Blocks_.size() - Parts;
    for (int p = 0; p < Parts; ++p) {
      TBlockSums Next = Blocks_[At + static_cast<size_t>(p)];
      AddDD(Next.S0, S0[p]);
      // x_c S0, added exactly, then the sum relative to x_c.
      const double H = Xc * S0[p];
      AddDD(Next.S1, H);
      AddDD(Next.S1, std::fma(Xc, S0[p], -H));
      AddDD(Next.S1, S1[p]);
      Blocks_.push_back(Next);
    }
  }

  const double* X_;
  const double* Y_;  // values; complex ones as real and imaginary part
  int32_t Last_;     // the last segment
  std::vector<TBlockSums> Blocks_;
};

// Takes each smoothed value: one store per point into Out (a ring where Mask
// is smaller than the point count) and, from point Due on, a call of Step,
// which does the rare work and sets the next Due. Array and in-place smoothing
// share this one type, so both run the same compiled loop.
struct TValueSink {
  TComplex* Out = nullptr;
  size_t Mask = ~size_t{0};
  int32_t Due = INT32_MAX;
  void (*Step)(TValueSink& Self, int32_t I, int32_t Free) = nullptr;
  [[gnu::always_inline]] void Put(int32_t I, const TComplex& V, int32_t Free) {
    Out[static_cast<size_t>(I) & Mask] = V;
    if (I >= Due) [[unlikely]]
      Step(*this, I, Free);
  }
};

// Smooths the N values at Y (see TWindowWalker) at the ascending abscissae X.
// Sink.Put(i, V, Free) takes each value in turn; Free tells from which index
// on the values at Y are still read (they may be overwritten below it).
template <int Parts, int Stride>
[[gnu::noinline]] void smoothSorted(const TWindowShape& Shape, const double* X, const double* Y, int32_t N,
                                    TValueSink& Sink) {
  using TWalker = TWindowWalker<Parts, Stride>;
  TWalker W(X, Y, N);
  const TRange D{X[0], X[N - 1]};
  typename TWalker::TCursor CLo = W.Start(), CC = W.Start(), CHi = W.Start();
  typename TWalker::TAt ALo, AC, AHi;
  typename TWalker::TSpan Rising, Falling;
  for (int32_t i = 0; i < N; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    const double C = X[i];
    double Lo = 0.0, Hi = 0.0;
    Shape.Window(C, D, Lo, Hi);
    TComplex V;
    if (ZeroWidth(Lo, Hi)) {
      V = W.ValueAt(C);
    } else {
      // Rising half over [Lo, C], falling half over [C, Hi], both cut to the data.
      const double P = std::max(Lo, D.Min), Q = std::min(Hi, D.Max);
      const double Cc = std::clamp(C, D.Min, D.Max);
      W.template Advance<true>(CHi, Q);
      W.template Advance<false>(CC, Cc);
      W.template Advance<false>(CLo, P);
      W.At(CC, Cc, AC);
      double S[Parts] = {};
      if (Cc > P && C > Lo) {
        W.At(CLo, P, ALo);
        double M[Parts];
        W.Moment(ALo, AC, Lo, Rising, M);
        const double F = 1.0 / (C - Lo);
        for (int p = 0; p < Parts; ++p) S[p] += M[p] * F;
      }
      if (Q > Cc && Hi > C) {
        W.At(CHi, Q, AHi);
        double M[Parts];
        W.Moment(AC, AHi, Hi, Falling, M);
        const double F = 1.0 / (Hi - C);
        for (int p = 0; p < Parts; ++p) S[p] -= M[p] * F;
      }
      const double A = Lo >= D.Min && Hi <= D.Max ? (Hi - Lo) / 2.0 : SmoothingHatArea(D, Lo, C, Hi);
      V = Quotient(TComplex{S[0], Parts > 1 ? S[Parts - 1] : 0.0}, A);
    }
    Sink.Put(i, V, CLo.K);
  }
}

// Complex data (any imaginary part not zero) take both parts through the kernel.
void smoothValues(const TWindowShape& Shape, const double* X, const double* Y, bool PairData, int32_t N,
                  TValueSink& Sink) {
  if (!PairData) {
    smoothSorted<1, 1>(Shape, X, Y, N, Sink);
    return;
  }
  bool Complex = false;
  for (int64_t i = 0; i < N && !Complex; ++i) Complex = Y[2 * i + 1] != 0.0;
  if (Complex)
    smoothSorted<2, 2>(Shape, X, Y, N, Sink);
  else
    smoothSorted<1, 2>(Shape, X, Y, N, Sink);
}

}  // namespace

// ---------------------------------------------------------------- arrays

void SmoothArray(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, TComplex* Out,
                 const std::function<void(int32_t)>& PerPoint) {
  CheckSmoothingParams(Params);
  if (N <= 0) return;
  if (N == 1) {
    // A single point has no neighbourhood to average over.
    Out[0] = Y[0];
    if (PerPoint) PerPoint(0);
    return;
  }
  CheckMemoryForPoints(2 * int64_t{N});
  struct TArraySink : TValueSink {
    const std::function<void(int32_t)>* PerPoint = nullptr;
  } Sink;
  Sink.Out = Out;
  if (PerPoint) {
    Sink.PerPoint = &PerPoint;
    Sink.Due = 0;
    Sink.Step = [](TValueSink& Self, int32_t I, int32_t) {
      Self.Due = I + 1;
      (*static_cast<TArraySink&>(Self).PerPoint)(I);
    };
  }
  smoothValues(TWindowShape(Params), X, reinterpret_cast<const double*>(Y), true, N, Sink);
}

void SmoothArrayNaive(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, TComplex* Out) {
  CheckSmoothingParams(Params);
  if (N <= 0) return;
  if (N == 1) {
    Out[0] = Y[0];
    return;
  }
  const THatData Data(X, Y, N);
  const TRange D{X[0], X[N - 1]};
  const TWindowShape Shape(Params);
  for (int32_t i = 0; i < N; ++i) {
    double Lo = 0.0, Hi = 0.0;
    Shape.Window(X[i], D, Lo, Hi);
    SmoothPointValue(Data, D, Out[i], Hi, X[i], Lo);
  }
}

// ---------------------------------------------------------------- curves and lists

namespace {

// Values written back into the block the kernel reads, each as soon as no
// window reads the old value any more (the lag is the width of the windows'
// left halves); those in between wait in a ring. A long curve is smoothed
// without a second block of its size.
class TLaggedWriter : public TValueSink {
 public:
  TLaggedWriter(double* Values, bool Complex, const TProcessProgressEvent& Callback)
      : V_(Values), Complex_(Complex), Callback_(Callback) {
    grow();
    Due = 0;
    Step = [](TValueSink& Self, int32_t I, int32_t Free) { static_cast<TLaggedWriter&>(Self).step(I, Free); };
  }
  ~TLaggedWriter() = default;
  TLaggedWriter(const TLaggedWriter&) = delete;
  TLaggedWriter& operator=(const TLaggedWriter&) = delete;

  // Writes the first Count values (all taken); Done() after an abort.
  void Finish(int32_t Count) {
    Done_ = std::max(Done_, Count);
    flush(Done_);
  }
  int32_t Done() const { return Done_; }

 private:
  static constexpr int32_t kRun = 256;
  static constexpr int32_t kProgress = 1000;  // points per progress call
  // Runs at the last point of every run of kRun points and of every progress
  // interval; the points in between only store into the ring, which the step
  // leaves room for. The abort poll comes at multiples of kRun, so Done_ is
  // exact when the kernel stops there.
  static_assert(kAbortPollChunk % kRun == 0);
  void step(int32_t I, int32_t Free) {
    Done_ = I + 1;
    // Written back in runs: a copy per run instead of a step per point.
    if (Free - Flushed_ >= kRun) flush(std::min(Free, Done_));
    if (Done_ % kProgress == 0) CheckProcessAborted(Done_, kProgress, Callback_);
    Due = std::min((Done_ / kRun + 1) * kRun, (Done_ / kProgress + 1) * kProgress) - 1;
    if (Due - Flushed_ >= Cap_) {
      flush(std::min(Free, Done_));
      while (Due - Flushed_ >= Cap_) grow();
    }
  }
  void flush(int32_t To) {
    while (Flushed_ < To) {
      const size_t At = static_cast<size_t>(Flushed_) & (Cap_ - 1);
      const int32_t Run = static_cast<int32_t>(std::min<int64_t>(To - Flushed_, static_cast<int64_t>(Cap_) - At));
      const TComplex* From = Ring_ + At;
      if (Complex_) {
        std::memcpy(V_ + 2 * static_cast<int64_t>(Flushed_), From, static_cast<size_t>(Run) * sizeof(TComplex));
      } else {
        double* To1 = V_ + Flushed_;
        for (int32_t J = 0; J < Run; ++J) To1[J] = From[J].Re;
      }
      Flushed_ += Run;
    }
  }
  // The ring lives in a work block of the thread's pool: a curve smoothed
  // after another finds it mapped and large enough, instead of faulting in
  // fresh pages as it grows.
  void grow() {
    const int32_t Cap = Cap_ == 0 ? 4096 : 2 * Cap_;
    auto Next = std::make_unique<TWorkArray>();
    try {
      Next->Allocate(2 * int64_t{Cap});
    } catch (const std::bad_alloc&) {
      throw Exception("Out of memory");
    }
    // All of a larger pooled block serves (the ring length stays a power of two).
    const int32_t Room = static_cast<int32_t>(std::min<int64_t>(Next->Capacity() / 2, int64_t{1} << 30));
    const int32_t Use = std::max(Cap, static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(Room))));
    auto* Ring = reinterpret_cast<TComplex*>(Next->Data());
    for (int32_t J = Flushed_; J < Done_; ++J)
      Ring[static_cast<size_t>(J) & (Use - 1)] = Ring_[static_cast<size_t>(J) & (Cap_ - 1)];
    Block_ = std::move(Next);
    Ring_ = Ring;
    Cap_ = Use;
    Out = Ring_;
    Mask = static_cast<size_t>(Cap_) - 1;
  }
  double* V_;
  bool Complex_;
  const TProcessProgressEvent& Callback_;
  std::unique_ptr<TWorkArray> Block_;
  TComplex* Ring_ = nullptr;
  int32_t Cap_ = 0;  // a power of two
  int32_t Flushed_ = 0, Done_ = 0;
};

// The curve's own arrays smoothed in place; an abort leaves the points done and zeros beyond.
void smoothCurveInPlace(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  const int32_t N = Curve.GetPointCount();
  CheckMemoryForPoints(2 * int64_t{N});
  TCurveArrayRec& Values = Curve.Values;
  TLaggedWriter Writer(Values.Data, Values.IsComplex, Callback);
  try {
    if (N == 1)
      Writer.Put(0, TComplex{Values.Data[0], Values.IsComplex ? Values.Data[1] : 0.0}, 1);
    else
      smoothValues(TWindowShape(Params), Curve.Abscissa.Data, Values.Data, Values.IsComplex, N, Writer);
    Writer.Finish(N);
  } catch (...) {
    const TAbortPause Pause;  // the write-back must finish
    Writer.Finish(Writer.Done());
    ZeroValueArrayFrom(Values, Writer.Done());
    Curve.ValuesRewritten();
    throw;
  }
  ZeroValueArrayFrom(Values, N);
  Curve.ValuesRewritten();
}

// Points the list kernel smooths between two abort checks (a power of two).
constexpr int32_t kSmoothPollPoints = 4096;

// Through copies of the scaled values (a curve with a window): written back at the end.
void smoothCurveCopied(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  TPairVector Out;
  const auto Release = [&] { ReleaseVectorInBackground(std::move(Out)); };
  try {
    TCurveArrays A;
    ReadCurveArrays(Curve, A);
    CheckMemoryForPoints(A.N);
    ResizePolled(Out, static_cast<size_t>(A.N));
    int32_t Done = 0;
    auto WriteBack = [&] {
      Curve.ClearValues();
      for (int32_t i = 0; i < Done; ++i) Curve.SetValueC(i, Out[static_cast<size_t>(i)]);
    };
    try {
      SmoothArray(Params, A.XPtr, A.YPtr, A.N, Out.data(), [&](int32_t i) {
        Done = i + 1;
        CheckProcessAborted(i + 1, 1000, Callback);
      });
    } catch (...) {
      const TAbortPause Pause;  // the write-back must finish
      WriteBack();
      throw;
    }
    WriteBack();
    Release();
  } catch (...) {
    Release();
    throw;
  }
}

// A complex response of real and imaginary parts on uneven (log-spaced) abscissae is smoothed along
// the path the transforms read between its points (PhasorPathPoints): read as straight lines, the
// chords cut where a flight time turns the phase fast between sparse points, and the level came out
// up to 3 dB low (0.3 ms at the top of 1/12 octave). Out takes the values at the N points. False,
// leaving Out alone, for evenly spaced data and where every interval is a straight line (as before).
// Rising abscissae whose steps differ by more than half the smallest (a log grid, not an even one).
bool risingUnevenly(const double* X, int32_t N) {
  double MinStep = 0.0, MaxStep = 0.0;
  return N >= 3 && RisingSteps(X, N, MinStep, MaxStep) && MaxStep > 1.5 * MinStep;
}

// OutFor gives the block for the N values, asked for once the path is smoothed (the data are not read
// after that); false, asking for none, where the path is the polyline. Uneven: the abscissae are known
// to rise unevenly.
bool smoothOnPhasorPath(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N,
                        const std::function<TComplex*()>& OutFor, const std::function<void(int32_t)>& Poll,
                        bool Uneven = false) {
  if (!Uneven && !risingUnevenly(X, N)) return false;
  TPathPoints Path;
  if (!PhasorPathPoints(X, Y, N, Path)) return false;
  const int32_t M = Path.Count;
  const double* PX = Path.XData();
  // The path's values in a work block of the thread's pool, written whole by the kernel.
  TWorkArray Block;
  try {
    Block.Allocate(2 * int64_t{M});
  } catch (const std::bad_alloc&) {
    throw Exception("Out of memory");
  }
  auto* PO = reinterpret_cast<TComplex*>(Block.Data());
  // Poll hears of the path's points by the index of the data point they lie at.
  SmoothArray(Params, PX, Path.YData(), M, PO, [&](int32_t k) {
    if (Poll) Poll(static_cast<int32_t>(int64_t{k} * (N - 1) / (M - 1)));
  });
  TComplex* Out = OutFor();
  // The path holds the points themselves in order, the added ones strictly between them.
  for (int32_t i = 0, j = 0; i < N; ++i, ++j) {
    while (j < M && PX[j] < X[i]) ++j;
    Out[i] = PO[std::min(j, M - 1)];
  }
  return true;
}

bool isReImCurve(const TCurveDataGraph& C) { return C.IsComplex() && !C.IsContinuousPhase(); }

// SmoothCurve for a complex curve along its phasor path; false where that path is the polyline.
bool smoothCurveOnPath(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  if (!isReImCurve(Curve)) return false;
  // An evenly spaced curve is told by its own abscissa (a stretch keeps the steps' ratios), before
  // anything is copied: it is smoothed in place, as before.
  const TCurveArrayRec& Ax = Curve.Abscissa;
  const bool OwnSteps = Ax.Data != nullptr && Curve.Count <= Ax.Count && EffectiveStretch(Curve.Scaling.XScaling) > 0.0;
  if (OwnSteps && !risingUnevenly(Ax.Data, Curve.Count)) return false;
  TCurveArrays A;
  TPairVector Out;
  const auto Release = [&] {
    ReleaseVectorInBackground(std::move(A.X));
    ReleaseVectorInBackground(std::move(A.Y));
    ReleaseVectorInBackground(std::move(Out));
  };
  try {
    ReadCurveArrays(Curve, A);
    int32_t Reported = 0;  // progress in steps of 1000 points, as the other routes give it
    const std::function<void(int32_t)> Poll = [&](int32_t i) {
      while (Reported + 1000 <= i + 1) {
        Reported += 1000;
        CheckProcessAborted(Reported, 1000, Callback);
      }
    };
    // The curve's own block takes the values where it holds them as they were read (they are not read
    // again once the path is smoothed); else a copy is written back.
    const bool Own = CurveArraysInPlace(Curve) && !Curve.Values.Shared &&
                     A.YPtr == reinterpret_cast<const TComplex*>(Curve.Values.Data);
    const std::function<TComplex*()> OutFor = [&]() -> TComplex* {
      if (Own) return reinterpret_cast<TComplex*>(Curve.Values.Data);
      ResizePolled(Out, static_cast<size_t>(A.N));
      return Out.data();
    };
    if (!smoothOnPhasorPath(Params, A.XPtr, A.YPtr, A.N, OutFor, Poll, OwnSteps)) {
      Release();
      return false;
    }
    if (Own) {
      ZeroValueArrayFrom(Curve.Values, A.N);
      Curve.ValuesRewritten();
    } else {
      Curve.ClearValues();
      for (int32_t i = 0; i < A.N; ++i) Curve.SetValueC(i, Out[static_cast<size_t>(i)]);
    }
  } catch (...) {
    Release();
    throw;
  }
  Release();
  return true;
}

// A response of magnitude and continuous phase smoothed over a fraction of an octave: the window,
// even in octaves, leans towards the higher frequencies (its mean lies 0.45 % above its point at 1/3
// octave), and the mean of a flight time's phase came out that of a higher frequency (24 degrees off
// at 15 kHz at 1 ms, 200 at a whole octave). The mean delay is taken out of the phase first and put
// back after, where it turns the phase by more than an eighth of a turn over the widest window. False,
// leaving Out alone, where nothing is taken out; Out is sized here when Sized is given.
bool smoothPolarWithoutDelay(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N,
                             TComplex* Out, const std::function<void(int32_t)>& Poll, TPairVector* Sized = nullptr) {
  if (Params.SmoothingType != smt_Log || N < 3) return false;
  const double Tau = ContinuousPhaseDelay(X, Y, N);
  const double Top = std::max(std::fabs(X[0]), std::fabs(X[N - 1])), Factor = std::exp2(1.0 / (2.0 * Params.Log_Oct));
  if (!(std::fabs(Tau) * Top * std::fabs(Factor - 1.0 / Factor) * 360.0 > 45.0)) return false;
  TPairVector In = WithoutPhaseDelay(X, Y, N, Tau);
  try {
    if (Sized != nullptr) {
      ResizePolled(*Sized, static_cast<size_t>(N));
      Out = Sized->data();
    }
    SmoothArray(Params, X, In.data(), N, Out, Poll);
    for (int32_t i = 0; i < N; ++i) {
      PollAbortAt(i);
      Out[i].Im -= 360.0 * X[i] * Tau;
    }
  } catch (...) {
    ReleaseVectorInBackground(std::move(In));
    throw;
  }
  ReleaseVectorInBackground(std::move(In));
  return true;
}

// SmoothCurve for a curve of magnitude and continuous phase through smoothPolarWithoutDelay.
bool smoothPolarCurve(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  if (!Curve.IsPolarComplex() || Params.SmoothingType != smt_Log) return false;
  TCurveArrays A;
  TPairVector Out;
  const auto Release = [&] {
    ReleaseVectorInBackground(std::move(A.X));
    ReleaseVectorInBackground(std::move(A.Y));
    ReleaseVectorInBackground(std::move(Out));
  };
  try {
    ReadCurveArrays(Curve, A);
    const std::function<void(int32_t)> Poll = [&](int32_t i) {
      if ((i + 1) % 1000 == 0) CheckProcessAborted(i + 1, 1000, Callback);
    };
    if (!smoothPolarWithoutDelay(Params, A.XPtr, A.YPtr, A.N, nullptr, Poll, &Out)) {
      Release();
      return false;
    }
    Curve.ClearValues();
    for (int32_t i = 0; i < A.N; ++i) Curve.SetValueC(i, Out[static_cast<size_t>(i)]);
  } catch (...) {
    Release();
    throw;
  }
  Release();
  return true;
}

}  // namespace

void SmoothCurve(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  CheckSmoothingParams(Params);
  if (Curve.GetPointCount() <= 0) return;
  const TAbortScope Scope(Callback);
  TCurveScalingRec Saved;
  Curve.TakeScaling(Saved);
  const std::string History = FormatSmoothingHistory(Params, Curve.XUnit);
  const auto Finish = [&] {
    Curve.AddHistory(History);
    Curve.UpdateXRange();
    Curve.Scaling = Saved;
  };
  try {
    if (!smoothCurveOnPath(Params, Curve, Callback) && !smoothPolarCurve(Params, Curve, Callback)) {
      if (CurveArraysInPlace(Curve) && !Curve.Values.Shared)
        smoothCurveInPlace(Params, Curve, Callback);
      else
        smoothCurveCopied(Params, Curve, Callback);
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

void SmoothList(const TSmoothingRec& Params, TCurveDataListBase& List, const TProcessProgressEvent& Callback) {
  CheckSmoothingParams(Params);
  const TAbortScope Scope(Callback);
  TCurveScalingRec Saved;
  List.TakeScaling(Saved);  // raises on an empty list before anything changes
  const std::string History = FormatSmoothingHistory(Params, List.GetCurve(0)->XUnit);
  TZahlVector X;
  std::vector<TPairVector> Y;
  TPairVector Out;
  const auto Release = [&] {
    ReleaseVectorInBackground(std::move(X));
    ReleaseVectorInBackground(std::move(Out));
    ReleaseVectorsInBackground(Y);
  };
  // A long curve takes a while: the kernel stops between its points too.
  const std::function<void(int32_t)> Poll = [](int32_t i) {
    if ((i & (kSmoothPollPoints - 1)) == 0) PollAbort();
  };
  try {
    int32_t CurveCount = 0;
    GetListVectors(List, X, Y, CurveCount);
    const int32_t N = static_cast<int32_t>(X.size());
    List.ClearAllValues();
    ResizePolled(Out, X.size());
    const std::function<TComplex*()> OutData = [&] { return Out.data(); };
    for (int32_t c = 0; c < CurveCount; ++c) {
      TCurveDataGraph* C = List.GetCurve(c);
      const TComplex* V = Y[static_cast<size_t>(c)].data();
      const bool Done = C->IsPolarComplex()
                            ? smoothPolarWithoutDelay(Params, X.data(), V, N, Out.data(), Poll)
                            : isReImCurve(*C) && smoothOnPhasorPath(Params, X.data(), V, N, OutData, Poll);
      if (!Done) SmoothArray(Params, X.data(), V, N, Out.data(), Poll);
      const int32_t M = std::min(N, C->GetPointCount());
      for (int32_t i = 0; i < M; ++i) {
        if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
        C->SetValueC(i, Out[static_cast<size_t>(i)]);
      }
      CheckProcessAborted(c, 1, Callback);
    }
    Release();
  } catch (...) {
    Release();
    List.AddHistory(History);
    List.CheckCurves();
    List.SetScaling(Saved);
    throw;
  }
  List.AddHistory(History);
  List.CheckCurves();
  List.SetScaling(Saved);
}

void LogResampleAndSmoothCurve(const TSamSmoRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                               const TProcessProgressEvent& Callback) {
  TResamplingRec R;
  TSmoothingRec S;
  MakeLogResampleParams(Params, R);
  MakeSmoothingParams(Params, S);
  CheckSmoothingParams(S);  // before the resampling changes the curve
  ResampleCurveLog(R, Curve, Range, Start, Callback);
  SmoothCurve(S, Curve, Callback);
}

void LogResampleAndSmoothList(const TSamSmoRec& Params, TCurveDataListBase& List, const TRange& Range,
                              const TProcessProgressEvent& Callback) {
  TResamplingRec R;
  TSmoothingRec S;
  MakeLogResampleParams(Params, R);
  MakeSmoothingParams(Params, S);
  CheckSmoothingParams(S);
  ResampleListLog(R, List, Range, Callback);
  SmoothList(S, List, Callback);
}

}  // namespace kelo
