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

constexpr int32_t kCheckpointStep = 64;

inline void AddDD(TPrefixMoments::DD& A, double V) {
  TwoSumResult T = TwoSum(A.Hi, V);
  T.E += A.Lo;
  T = QuickTwoSum(T.S, T.E);
  A.Hi = T.S;
  A.Lo = T.E;
}

// Segment (Xa, Ya) .. (Xb, Yb) adds L (ya + yb)/2 to S0 and x_a S0 + L^2 (ya + 2 yb)/6
// to S1; the product is added exactly.
inline void AddSegment(TPrefixMoments::Prefix& P, double Xa, double Xb, double Ya, double Yb) {
  const double L = Xb - Xa;
  const double S0 = L * (Ya + Yb) / 2.0;
  AddDD(P.S0, S0);
  const double H = Xa * S0;
  AddDD(P.S1, H);
  AddDD(P.S1, std::fma(Xa, S0, -H));
  AddDD(P.S1, L * L * (Ya + 2.0 * Yb) / 6.0);
}

// The same segment into local sums taken relative to the abscissa Xc.
inline void AddLocalSegment(TPrefixMoments::Local& P, double Xc, double Xa, double Xb, double Ya, double Yb) {
  const double L = Xb - Xa;
  const double S0 = L * (Ya + Yb) / 2.0;
  P.S0 += S0;
  P.S1 += (Xa - Xc) * S0 + L * L * (Ya + 2.0 * Yb) / 6.0;
}

}  // namespace

TPrefixMoments::TPrefixMoments(const double* X, const TComplex* Y, int32_t N) : X_(X), Y_(Y), N_(N) {
  for (int32_t i = 0; i < N && !Complex_; ++i) Complex_ = Y[i].Im != 0.0;
  const size_t Stride = Complex_ ? 2 : 1;
  const int32_t Count = N > 0 ? (N - 1) / kCheckpointStep + 1 : 1;
  Checkpoints_.resize(static_cast<size_t>(Count) * Stride);
  Prefix Re, Im;
  for (int32_t k = 0; k + 1 < N; ++k) {
    if ((k & (kAbortPollChunk - 1)) == 0) PollAbort();
    if (k % kCheckpointStep == 0) {
      const size_t c = static_cast<size_t>(k / kCheckpointStep) * Stride;
      Checkpoints_[c] = Re;
      if (Complex_) Checkpoints_[c + 1] = Im;
    }
    AddSegment(Re, X[k], X[k + 1], Y[k].Re, Y[k + 1].Re);
    if (Complex_) AddSegment(Im, X[k], X[k + 1], Y[k].Im, Y[k + 1].Im);
  }
  if (N >= 2 && (N - 1) % kCheckpointStep == 0) {
    const size_t c = static_cast<size_t>((N - 1) / kCheckpointStep) * Stride;
    Checkpoints_[c] = Re;
    if (Complex_) Checkpoints_[c + 1] = Im;
  }
}

void TPrefixMoments::moveTo(TCursor& C, int32_t K) const {
  if (C.K < 0 || C.K > K || C.K / kCheckpointStep != K / kCheckpointStep) {
    C.K = K / kCheckpointStep * kCheckpointStep;
    C.Re = C.Im = Local{};
  }
  if (C.K == K) return;
  const double Xc = X_[K / kCheckpointStep * kCheckpointStep];
  // The sums stay in registers while walking.
  Local Re = C.Re, Im = C.Im;
  if (Complex_) {
    for (int32_t k = C.K; k < K; ++k) {
      AddLocalSegment(Re, Xc, X_[k], X_[k + 1], Y_[k].Re, Y_[k + 1].Re);
      AddLocalSegment(Im, Xc, X_[k], X_[k + 1], Y_[k].Im, Y_[k + 1].Im);
    }
  } else {
    for (int32_t k = C.K; k < K; ++k) AddLocalSegment(Re, Xc, X_[k], X_[k + 1], Y_[k].Re, Y_[k + 1].Re);
  }
  C.Re = Re;
  C.Im = Im;
  C.K = K;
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

TComplex TPrefixMoments::Moment(double P, double Q, double R, TCursor& CP, TCursor& CQ) const {
  if (N_ < 2 || !(Q > P)) return TComplex{};
  const int32_t KP = locate(P, CP.Hint);
  const int32_t KQ = locate(Q, CQ.Hint);
  if (KP >= KQ) return pieceMoment(P, Q, valueIn(KP, P), valueIn(KP, Q), R);
  TComplex M = pieceMoment(P, X_[KP + 1], valueIn(KP, P), Y_[KP + 1], R);
  const TComplex T = pieceMoment(X_[KQ], Q, Y_[KQ], valueIn(KQ, Q), R);
  M.Re += T.Re;
  M.Im += T.Im;
  if (KQ > KP + 1) {
    // Whole segments KP+1 .. KQ-1: (S1[KQ] - S1[KP+1]) - R (S0[KQ] - S0[KP+1]), the
    // checkpoints' part in double-double, the cursors' local parts relative to R.
    const int32_t A = KP + 1, B = KQ;
    moveTo(CP, A);
    const Local ARe = CP.Re, AIm = CP.Im;  // CQ may be the same cursor
    moveTo(CQ, B);
    const size_t Stride = Complex_ ? 2 : 1;
    const size_t CA = static_cast<size_t>(A / kCheckpointStep) * Stride;
    const size_t CB = static_cast<size_t>(B / kCheckpointStep) * Stride;
    const double Ga = X_[A / kCheckpointStep * kCheckpointStep] - R;
    const double Gb = X_[B / kCheckpointStep * kCheckpointStep] - R;
    auto Whole = [&](const Prefix& PA, const Prefix& PB, const Local& LA, const Local& LB) {
      const double Near = Gb * LB.S0 - Ga * LA.S0 + (LB.S1 - LA.S1);
      if (CA == CB) return Near;
      TwoSumResult D0 = TwoSum(PB.S0.Hi, -PA.S0.Hi);
      D0.E += PB.S0.Lo - PA.S0.Lo;
      D0 = QuickTwoSum(D0.S, D0.E);
      TwoSumResult D1 = TwoSum(PB.S1.Hi, -PA.S1.Hi);
      D1.E += PB.S1.Lo - PA.S1.Lo;
      D1 = QuickTwoSum(D1.S, D1.E);
      // D1 - R * D0
      const double H = R * D0.S;
      const double E = std::fma(R, D0.S, -H) + R * D0.E;
      TwoSumResult Z = TwoSum(D1.S, -H);
      Z.E += D1.E - E;
      return Z.S + (Z.E + Near);
    };
    M.Re += Whole(Checkpoints_[CA], Checkpoints_[CB], ARe, CQ.Re);
    if (Complex_) M.Im += Whole(Checkpoints_[CA + 1], Checkpoints_[CB + 1], AIm, CQ.Im);
  }
  return M;
}

// ---------------------------------------------------------------- arrays

namespace {

// Smooths the points in order; Store(i, V) takes the value of point i.
template <class StoreFn>
void smoothPoints(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, const StoreFn& Store) {
  CheckSmoothingParams(Params);
  if (N <= 0) return;
  if (N == 1) {
    // A single point has no neighbourhood to average over.
    Store(0, Y[0]);
    return;
  }
  CheckMemoryForPoints(2 * int64_t{N});
  const TPrefixMoments Pre(X, Y, N);
  const THatData Data(X, Y, N);
  const TRange D{X[0], X[N - 1]};
  const TWindowShape Shape(Params);
  TPrefixMoments::TCursor HLo, HC, HHi;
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
    Store(i, V);
  }
}

}  // namespace

void SmoothArray(const TSmoothingRec& Params, const double* X, const TComplex* Y, int32_t N, TComplex* Out,
                 const std::function<void(int32_t)>& PerPoint) {
  smoothPoints(Params, X, Y, N, [&](int32_t i, const TComplex& V) {
    Out[i] = V;
    if (PerPoint) PerPoint(i);
  });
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

}  // namespace

void SmoothCurve(const TSmoothingRec& Params, TCurveDataGraph& Curve, const TProcessProgressEvent& Callback) {
  CheckSmoothingParams(Params);
  if (Curve.GetPointCount() <= 0) return;
  const TAbortScope Scope(Callback);
  TCurveScalingRec Saved;
  Curve.TakeScaling(Saved);
  const std::string History = FormatSmoothingHistory(Params, Curve.XUnit);
  // The values may be read in place. The smoothed ones go into a fresh zeroed
  // block that takes the place of the values at the end, after an abort as
  // well: the points not reached are zero already, and nothing is left to
  // copy or clear (on a long curve that took longer than the abort may).
  TCurveArrays A;
  TCurveArrayRec Result = Curve.Values;
  Result.Shared = false;
  Result.Data = nullptr;
  const auto Release = [&] {
    ReleaseVector(std::move(A.X));
    ReleaseVector(std::move(A.Y));
    ReleaseValueArray(Result);
  };
  try {
    ReadCurveArrays(Curve, A);
    if (Result.Count < A.N) throw EYDSystem(685);
    CheckMemoryForPoints(A.N);
    // Pages come as the points are written: the block needs no pass of its own.
    AllocZeroedValueArrayLazily(Result);
    double* R = Result.Data;
    try {
      if (Result.IsComplex) {
        smoothPoints(Params, A.XPtr, A.YPtr, A.N, [&](int32_t i, const TComplex& V) {
          R[2 * static_cast<int64_t>(i)] = V.Re;
          R[2 * static_cast<int64_t>(i) + 1] = V.Im;
          CheckProcessAborted(i + 1, 1000, Callback);
        });
      } else {
        smoothPoints(Params, A.XPtr, A.YPtr, A.N, [&](int32_t i, const TComplex& V) {
          R[i] = V.Re;
          CheckProcessAborted(i + 1, 1000, Callback);
        });
      }
    } catch (...) {
      const TAbortPause Pause;
      Curve.ReplaceValues(Result);
      throw;
    }
    Curve.ReplaceValues(Result);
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
    ResizePolled(Out, X.size());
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
