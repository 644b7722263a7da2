#include "curvedata/processing/smoothing.h"

#include <algorithm>
#include <cmath>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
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
      case smt_Linear: Half = Params.Lin_Band / 2.0; break;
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

// ---------------------------------------------------------------- double-double prefix sums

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

}  // namespace

namespace {

// Workspaces up to this many entries stay with their thread between runs.
constexpr size_t kKeptWorkspace = size_t{1} << 21;  // 64 MB

}  // namespace

TPrefixMoments::TPrefixMoments(const double* X, const TComplex* Y, int32_t N, bool ThreadWorkspace)
    : X_(X), Y_(Y), N_(N) {
  for (int32_t i = 0; i < N && !Complex_; ++i) Complex_ = Y[i].Im != 0.0;
  Stride_ = Complex_ ? 2 : 1;
  const size_t Size = static_cast<size_t>(std::max(N, 1)) * Stride_;
  thread_local std::unique_ptr<Prefix[]> Kept;
  thread_local size_t KeptSize = 0;
  if (ThreadWorkspace && Size <= kKeptWorkspace) {
    if (KeptSize < Size) {
      Kept.reset();
      Kept.reset(new Prefix[Size]);
      KeptSize = Size;
    }
    Pre_ = Kept.get();
  } else {
    Own_.reset(new Prefix[Size]);
    Pre_ = Own_.get();
  }
  for (size_t k = 0; k < Stride_; ++k) Pre_[k] = Prefix{{0.0, 0.0}, {0.0, 0.0}};
  auto Add = [](DD& A, double V) {
    TwoSumResult T = TwoSum(A.Hi, V);
    T.E += A.Lo;
    T = QuickTwoSum(T.S, T.E);
    A.Hi = T.S;
    A.Lo = T.E;
  };
  auto AddProduct = [&](DD& A, double P, double Q) {
    const double H = P * Q;
    const double E = std::fma(P, Q, -H);
    Add(A, H);
    Add(A, E);
  };
  // Segment k adds L (ya + yb)/2 to S0 and x_k S0_k + L^2 (ya + 2 yb)/6 to S1;
  // the product x_k S0_k is added exactly.
  auto Build = [&](size_t Offset, auto Part) {
    for (int32_t k = 0; k + 1 < N; ++k) {
      if ((k & (kAbortPollChunk - 1)) == 0) PollAbort();
      Prefix Next = Pre_[static_cast<size_t>(k) * Stride_ + Offset];
      const double L = X[k + 1] - X[k];
      const double Ya = Part(Y[k]), Yb = Part(Y[k + 1]);
      const double S0 = L * (Ya + Yb) / 2.0;
      Add(Next.S0, S0);
      AddProduct(Next.S1, X[k], S0);
      Add(Next.S1, L * L * (Ya + 2.0 * Yb) / 6.0);
      Pre_[static_cast<size_t>(k + 1) * Stride_ + Offset] = Next;
    }
  };
  try {
    Build(0, [](const TComplex& V) { return V.Re; });
    if (Complex_) Build(1, [](const TComplex& V) { return V.Im; });
  } catch (...) {
    // Aborted: the destructor does not run for a half-made object.
    if (Own_) ReleaseInBackground(std::move(Own_), Size * sizeof(Prefix));
    throw;
  }
}

TPrefixMoments::~TPrefixMoments() {
  if (Own_) ReleaseInBackground(std::move(Own_), static_cast<size_t>(std::max(N_, 1)) * Stride_ * sizeof(Prefix));
}

int32_t TPrefixMoments::locate(double T, int32_t& Hint) const {
  const int32_t Last = N_ - 2;  // the last segment
  int32_t K = std::clamp(Hint, 0, Last);
  if (X_[K] <= T) {
    if (T <= X_[K + 1] || K == Last) return Hint = K;
    // Gallop upwards: X[Lo] < T.
    int32_t Lo = K + 1, Step = 1, Hi = Lo;
    while (true) {
      Hi = Lo + Step;
      if (Hi >= N_ - 1) {
        Hi = N_ - 1;
        break;
      }
      if (X_[Hi] >= T) break;
      Lo = Hi;
      Step *= 2;
    }
    K = static_cast<int32_t>(std::upper_bound(X_ + Lo, X_ + Hi + 1, T) - X_) - 1;
  } else {
    if (K == 0) return Hint = 0;
    // Gallop downwards: T < X[Hi].
    int32_t Hi = K, Step = 1, Lo = Hi;
    while (true) {
      Lo = Hi - Step;
      if (Lo <= 0) {
        Lo = 0;
        break;
      }
      if (X_[Lo] <= T) break;
      Hi = Lo;
      Step *= 2;
    }
    K = static_cast<int32_t>(std::upper_bound(X_ + Lo, X_ + Hi + 1, T) - X_) - 1;
  }
  return Hint = std::clamp(K, 0, Last);
}

TComplex TPrefixMoments::valueIn(int32_t K, double T) const {
  const double L = X_[K + 1] - X_[K];
  if (!(L > 0.0)) return Y_[K];
  const double F = (T - X_[K]) / L;
  return TComplex{Y_[K].Re + (Y_[K + 1].Re - Y_[K].Re) * F, Y_[K].Im + (Y_[K + 1].Im - Y_[K].Im) * F};
}

TComplex TPrefixMoments::pieceMoment(double A, double B, const TComplex& Ya, const TComplex& Yb, double R) const {
  const double L = B - A;
  const double Ga = A - R, Gb = B - R;
  const double K = L / 6.0;
  return TComplex{K * (Ya.Re * (2.0 * Ga + Gb) + Yb.Re * (Ga + 2.0 * Gb)),
                  K * (Ya.Im * (2.0 * Ga + Gb) + Yb.Im * (Ga + 2.0 * Gb))};
}

TComplex TPrefixMoments::Moment(double P, double Q, double R, int32_t& HintP, int32_t& HintQ) const {
  if (N_ < 2 || !(Q > P)) return TComplex{};
  const int32_t KP = locate(P, HintP);
  const int32_t KQ = locate(Q, HintQ);
  if (KP >= KQ) return pieceMoment(P, Q, valueIn(KP, P), valueIn(KP, Q), R);
  TComplex M = pieceMoment(P, X_[KP + 1], valueIn(KP, P), Y_[KP + 1], R);
  const TComplex T = pieceMoment(X_[KQ], Q, Y_[KQ], valueIn(KQ, Q), R);
  M.Re += T.Re;
  M.Im += T.Im;
  if (KQ > KP + 1) {
    // Whole segments KP+1 .. KQ-1: (S1[KQ] - S1[KP+1]) - R (S0[KQ] - S0[KP+1]) in double-double.
    auto Whole = [&](size_t Offset) {
      const Prefix& A = Pre_[static_cast<size_t>(KP + 1) * Stride_ + Offset];
      const Prefix& B = Pre_[static_cast<size_t>(KQ) * Stride_ + Offset];
      TwoSumResult D0 = TwoSum(B.S0.Hi, -A.S0.Hi);
      D0.E += B.S0.Lo - A.S0.Lo;
      D0 = QuickTwoSum(D0.S, D0.E);
      TwoSumResult D1 = TwoSum(B.S1.Hi, -A.S1.Hi);
      D1.E += B.S1.Lo - A.S1.Lo;
      D1 = QuickTwoSum(D1.S, D1.E);
      // D1 - R * D0
      const double H = R * D0.S;
      const double E = std::fma(R, D0.S, -H) + R * D0.E;
      TwoSumResult Z = TwoSum(D1.S, -H);
      Z.E += D1.E - E;
      return Z.S + Z.E;
    };
    M.Re += Whole(0);
    if (Complex_) M.Im += Whole(1);
  }
  return M;
}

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
  const TPrefixMoments Pre(X, Y, N, true);
  const THatData Data(X, Y, N);
  const TRange D{X[0], X[N - 1]};
  const TWindowShape Shape(Params);
  int32_t HLo = 0, HC = 0, HHi = 0;
  for (int32_t i = 0; i < N; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    const double C = X[i];
    double Lo = 0.0, Hi = 0.0;
    Shape.Window(C, Lo, Hi);
    TComplex V;
    if (ZeroWidth(Lo, Hi)) {
      V = Data.ValueAt(C);
    } else {
      TComplex S;
      // Rising half over [Lo, C], falling half over [C, Hi], both cut to the data.
      double P = std::max(Lo, D.Min), Q = std::min(C, D.Max);
      if (Q > P && C > Lo) {
        const TComplex M = Pre.Moment(P, Q, Lo, HLo, HC);
        S.Re += M.Re / (C - Lo);
        S.Im += M.Im / (C - Lo);
      }
      P = std::max(C, D.Min);
      Q = std::min(Hi, D.Max);
      if (Q > P && Hi > C) {
        const TComplex M = Pre.Moment(P, Q, Hi, HC, HHi);
        S.Re -= M.Re / (Hi - C);
        S.Im -= M.Im / (Hi - C);
      }
      V = Quotient(S, SmoothingHatArea(D, Lo, C, Hi));
    }
    Out[i] = V;
    if (PerPoint) PerPoint(i);
  }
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
    Shape.Window(X[i], Lo, Hi);
    SmoothPointValue(Data, D, Out[i], Hi, X[i], Lo);
  }
}

// ---------------------------------------------------------------- curves and lists

namespace {

template <class V>
void ReleaseVector(V&& Vec) {
  const uint64_t Bytes = Vec.capacity() * sizeof(typename std::decay_t<V>::value_type);
  ReleaseInBackground(std::move(Vec), Bytes);
}

// A result vector of N zeros, zeroed in chunks between abort checks.
void SizeResultPolled(TPairVector& V, size_t N) {
  V.clear();
  V.reserve(N);
  while (V.size() < N) {
    PollAbort();
    V.resize(std::min(N, V.size() + static_cast<size_t>(kAbortPollChunk)));
  }
}

}  // namespace

void SmoothCurve(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  CheckSmoothingParams(Params);
  if (Curve.GetPointCount() <= 0) return;
  const TAbortScope Scope(Callback);
  TCurveScalingRec Saved;
  Curve.TakeScaling(Saved);
  const std::string History = FormatSmoothingHistory(Params, Curve.XUnit);
  TZahlVector X;
  TPairVector Y, Out;
  const auto Release = [&] {
    ReleaseVector(std::move(X));
    ReleaseVector(std::move(Y));
    ReleaseVector(std::move(Out));
  };
  try {
    GetCurveVectors(Curve, X, Y);
    Curve.ClearValues();
    SizeResultPolled(Out, Y.size());
    SmoothArray(Params, X.data(), Y.data(), static_cast<int32_t>(X.size()), Out.data(), [&](int32_t i) {
      Curve.SetValueC(i, Out[static_cast<size_t>(i)]);
      CheckProcessAborted(i + 1, 1000, Callback);
    });
    Release();
  } catch (...) {
    Release();
    Curve.AddHistory(History);
    Curve.UpdateXRange();
    Curve.Scaling = Saved;
    throw;
  }
  Curve.AddHistory(History);
  Curve.UpdateXRange();
  Curve.Scaling = Saved;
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
    ReleaseVector(std::move(X));
    for (TPairVector& V : Y) ReleaseVector(std::move(V));
    ReleaseVector(std::move(Out));
  };
  try {
    int32_t CurveCount = 0;
    GetListVectors(List, X, Y, CurveCount);
    const int32_t N = static_cast<int32_t>(X.size());
    List.ClearAllValues();
    SizeResultPolled(Out, X.size());
    for (int32_t c = 0; c < CurveCount; ++c) {
      TCurveDataGraph* C = List.GetCurve(c);
      SmoothArray(Params, X.data(), Y[static_cast<size_t>(c)].data(), N, Out.data());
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
