#include "curvedata/processing/resampling.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <type_traits>
#include <utility>

#include "curvedata/model/curve.h"
#include "curvedata/model/curve_array.h"
#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"
#include "foundation/math/phase_delay.h"

namespace kelo {

namespace {

inline void AddTo(TComplex& A, const TComplex& B) {
  A.Re += B.Re;
  A.Im += B.Im;
}

inline TComplex Lerp(const TComplex& A, const TComplex& B, double T) {
  return TComplex{A.Re + (B.Re - A.Re) * T, A.Im + (B.Im - A.Im) * T};
}

inline TComplex DivideOrZero(const TComplex& S, double A) {
  if (!(A > 0.0)) return TComplex{};
  return TComplex{S.Re / A, S.Im / A};
}

// Adds the weights of one linear piece (Xa, Ya) .. (Xb, Yb) to F and R.
inline void AddPiece(const TComplex& Ya, const TComplex& Yb, double Xa, double Xb, double Lo, double Hi,
                     TComplex& F, TComplex& R) {
  if (!(Xb > Xa)) return;
  TComplex f, r;
  IntegrateSegmentWeights(Ya, Yb, Xa, Xb, Lo, Hi, f, r);
  AddTo(F, f);
  AddTo(R, r);
}

}  // namespace

// ---------------------------------------------------------------- input vectors

void GetCurveVectors(const TCurveDataBase& Curve, TZahlVector& X, TPairVector& Y) {
  const int32_t N = Curve.GetPointCount();
  CheckMemoryForPoints(N);
  // Appended rather than sized first: zeroing long vectors up front would be
  // a stretch without abort checks.
  X.clear();
  Y.clear();
  X.reserve(static_cast<size_t>(N));
  Y.reserve(static_cast<size_t>(N));
  TComplex V;
  for (int32_t i = 0; i < N; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    X.push_back(Curve.GetX(i));
    Curve.GetScaledValue(i, true, V);
    Y.push_back(V);
  }
}

void GetListVectors(const TCurveDataListBase& List, TZahlVector& X, std::vector<TPairVector>& Y,
                    int32_t& CurveCount) {
  CurveCount = List.GetCount();
  X.clear();
  Y.clear();
  if (CurveCount <= 0) return;
  const TCurveDataGraph* First = List.GetCurve(0);
  const int32_t N = First->GetPointCount();
  CheckMemoryForPoints(int64_t{N} * CurveCount);
  ResizePolled(X, static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) {
    if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
    X[static_cast<size_t>(i)] = First->GetX(i);
  }
  Y.resize(static_cast<size_t>(CurveCount));
  for (int32_t c = 0; c < CurveCount; ++c) {
    const TCurveDataGraph* C = List.GetCurve(c);
    TPairVector& V = Y[static_cast<size_t>(c)];
    ResizePolled(V, static_cast<size_t>(N));
    const int32_t M = std::min(N, C->GetPointCount());
    for (int32_t i = 0; i < M; ++i) {
      if ((i & (kAbortPollChunk - 1)) == 0) PollAbort();
      C->GetScaledValue(i, true, V[static_cast<size_t>(i)]);
    }
  }
}

bool RisingSteps(const double* X, int32_t N, double& MinStep, double& MaxStep) {
  if (N < 2) return false;
  const TAbscissaSteps S = AbscissaSteps(X, 0, N - 1, false, 1.0, 0.0, true);
  MaxStep = S.Max;
  MinStep = std::min(X[1] - X[0], S.Min);  // the smallest positive step from the second on, and the first
  return S.Ordered;
}

static_assert(sizeof(TComplex) == 2 * sizeof(double) && std::is_standard_layout_v<TComplex>,
              "complex curve values are read as TComplex pairs");

namespace {

// V turned by the phase of a delay Tau at X: taken out (Sign 1) or put back (Sign -1).
TComplex TurnedByDelay(const TComplex& V, double X, double Tau, double Sign) {
  const double W = Sign * 2.0 * std::numbers::pi * X * Tau, c = std::cos(W), s = std::sin(W);
  return TComplex{V.Re * c - V.Im * s, V.Re * s + V.Im * c};
}

// The mean delay of the points (MeanPhaseDelay) where it turns the phase by more than an eighth of a
// turn over Step or the widest step of the points, else 0; 0 for abscissae that do not rise. Every
// Stride-th point is read (and the last): along dense data the delay is told by fewer.
double FlightTimeToFollow(const double* X, const TComplex* Y, int32_t N, double Step, int32_t Stride = 1) {
  if (N < 3) return 0.0;
  TMeanDelay Mean(360.0);
  for (int32_t i = 0; i < N; i = i + Stride < N || i == N - 1 ? i + Stride : N - 1) {
    PollAbortAt(i);
    if (Stride == 1 && i > 0) {
      if (!(X[i] >= X[i - 1])) return 0.0;
      Step = std::max(Step, X[i] - X[i - 1]);
    }
    const TComplex& V = Y[i];
    if ((V.Re != 0.0 || V.Im != 0.0) && std::isfinite(V.Re) && std::isfinite(V.Im))
      Mean.Add(X[i], std::atan2(V.Im, V.Re) * (180.0 / std::numbers::pi));
  }
  const double Tau = Mean.Delay();
  return std::isfinite(Step) && std::fabs(Tau) * Step * 360.0 > 45.0 ? Tau : 0.0;
}

}  // namespace

namespace {

// atan2 (Y, X) within kRoughAtanError: the rational form of atan on [0, 1] after folding into the
// first octant (its error is at most 0.0038).
constexpr double kRoughAtanError = 0.005;
inline double roughAtan2(double Y, double X) {
  const double AX = std::fabs(X), AY = std::fabs(Y);
  const double Hi = std::max(AX, AY), Lo = std::min(AX, AY);
  const double A = Hi > 0.0 ? Lo / Hi : 0.0;
  double R = A * (std::numbers::pi / 4.0 + 0.273 * (1.0 - A));
  if (AY > AX) R = std::numbers::pi / 2.0 - R;
  if (X < 0.0) R = std::numbers::pi - R;
  return Y < 0.0 ? -R : R;
}

}  // namespace

// True where the phasor path of the points is their polyline, told without a sine or cosine per point
// (so that dense data cost little): every step between neighbours turns the phase the shorter way by
// less than PhasorStepDeg; the phase the steps foretell from the mean slope so far stays within half a
// turn of each (TMeanDelay takes every step the shorter way); and the mean delay they make turns the
// phase by less than an eighth of a turn over the widest step (FlightTimeToFollow finds no flight time).
// False where any of it does not hold or cannot be told (a zero value, abscissae that fall): the full
// reading decides then.
bool PolylineIsThePath(const double* X, const TComplex* Y, int32_t N) {
  if (N < 2) return true;
  constexpr double kDegree = std::numbers::pi / 180.0;
  static const double Tan2 = std::pow(std::tan((PhasorStepDeg - 0.1) * kDegree), 2);
  constexpr double kStepTurn = PhasorStepDeg * kDegree;  // the most a short step turns
  constexpr double kForetold = 170.0 * kDegree;
  constexpr int32_t kRun = 16;
  double Turned = 0.0;  // at least the phase turned by the runs so far (their turns' sizes), radians
  double Total = 0.0;   // the phase turned from the first point to the last, a run at a time
  double MaxStep = 0.0;
  double Runs = 0.0;
  // Runs of 16 steps (less than 160 degrees), each tested whole in a loop that vectorises; one arc
  // tangent a run.
  for (int32_t B = 1; B < N; B += kRun) {
    if (((B - 1) & (kAbortPollChunk - 1)) == 0) PollAbort();
    const int32_t E = std::min(N, B + kRun);
    bool Holds = true;
    double RunMax = 0.0;
    for (int32_t i = B; i < E; ++i) {
      const TComplex &P = Y[i - 1], &Q = Y[i];
      const double Dot = P.Re * Q.Re + P.Im * Q.Im, Cross = P.Re * Q.Im - P.Im * Q.Re, D = X[i] - X[i - 1];
      // Step i: short, the abscissa rising, and the turn the slope foretells within half a turn of it.
      // That slope was renewed at most 16 points before (at every point of the first 256), from at
      // most the phase turned up to step i - 1.
      const double Foretold = (Turned + static_cast<double>(i - B) * kStepTurn) * D;
      const double Since = i >= 2 ? X[i < 256 ? i - 1 : i - 16] - X[0] : 1.0;
      Holds = Holds & (Dot > 0.0) & (Cross * Cross <= Tan2 * (Dot * Dot)) & (D >= 0.0) &
              (i < 2 || Foretold <= kForetold * Since);
      RunMax = RunMax > D ? RunMax : D;
    }
    if (!Holds) return false;
    MaxStep = std::max(MaxStep, RunMax);
    // The run's turn, within the rough arc tangent's error (plenty beside the margins it meets).
    const TComplex &P = Y[B - 1], &Q = Y[E - 1];
    const double Turn = roughAtan2(P.Re * Q.Im - P.Im * Q.Re, P.Re * Q.Re + P.Im * Q.Im);
    Total += Turn;
    Turned += std::fabs(Turn) + kRoughAtanError;
    ++Runs;
  }
  const double Span = X[N - 1] - X[0];
  return Span > 0.0 && (std::fabs(Total) + Runs * kRoughAtanError) / kDegree * (MaxStep / Span) <= 40.0;
}

namespace {

// PhasorPathPoints into any storage: Reserve(Count) before the points, Push(X, V) for each in order.
template <class Reserve, class Push>
bool phasorPath(const double* X, const TComplex* Y, int32_t N, bool Quick, const Reserve& reserve, const Push& push) {
  if (N < 3 || (Quick && PolylineIsThePath(X, Y, N))) return false;
  for (int32_t i = 1; i < N; ++i)
    if (!(X[i] >= X[i - 1])) return false;
  // The turns a flight time takes beyond the shorter way: its mean delay taken out first, as the
  // continuous phase does, where it turns the phase by more than an eighth of a turn from point to point.
  const double Tau = FlightTimeToFollow(X, Y, N, 0.0);
  auto turned = [Tau](const TComplex& V, double At, double Sign) {
    return Tau == 0.0 ? V : TurnedByDelay(V, At, Tau, Sign);
  };
  // Degrees the path turns from point I to I + 1; 0 where it is the straight line.
  auto pathTurn = [&](int32_t I) {
    const TComplex A = turned(Y[I], X[I], 1.0), B = turned(Y[I + 1], X[I + 1], 1.0);
    const double X1 = X[I], X2 = X[I + 1];
    if (!(X2 > X1)) return 0.0;
    // The shorter way is the straight line unless InterpolateComplexPhasor reads it in magnitude and phase.
    const double Short =
        PhasorStepIsStraight(A, B) ? 0.0 : std::atan2(A.Re * B.Im - A.Im * B.Re, A.Re * B.Re + A.Im * B.Im);
    const double Total = (Short - 2.0 * std::numbers::pi * (X2 - X1) * Tau) * (180.0 / std::numbers::pi);
    return std::isfinite(Total) ? std::fabs(Total) : 0.0;
  };
  // A point every 5 degrees of turn, at most 1024 per interval; the pieces of each interval are kept
  // from the count for the filling.
  std::vector<uint16_t> Pieces;
  ResizePolled(Pieces, static_cast<size_t>(N - 1));
  int64_t Count = 1;
  for (int32_t i = 0; i + 1 < N; ++i) {
    PollAbortAt(i);
    const double T = pathTurn(i);
    const int64_t S = T > PhasorStepDeg ? static_cast<int64_t>(std::min(1024.0, std::ceil(T / 5.0))) : int64_t{1};
    Pieces[static_cast<size_t>(i)] = static_cast<uint16_t>(S);
    Count += S;
  }
  if (Count == N) return false;
  CheckMemoryForPoints(Count);
  reserve(Count);
  for (int32_t i = 0; i + 1 < N; ++i) {
    PollAbortAt(i);
    push(X[i], Y[i]);
    const int64_t S = Pieces[static_cast<size_t>(i)];
    if (S < 2) continue;
    const TComplex A = turned(Y[i], X[i], 1.0), B = turned(Y[i + 1], X[i + 1], 1.0);
    // InterpolateComplexPhasor at each piece, with what the interval's pieces share worked out once.
    const bool Straight = PhasorStepIsStraight(A, B);
    const double M1 = std::hypot(A.Re, A.Im), M2 = std::hypot(B.Re, B.Im);
    const double Phi1 = std::atan2(A.Im, A.Re);
    const double Turn = std::atan2(A.Re * B.Im - A.Im * B.Re, A.Re * B.Re + A.Im * B.Im);
    for (int64_t k = 1; k < S; ++k) {
      const double At = X[i] + (X[i + 1] - X[i]) * static_cast<double>(k) / static_cast<double>(S);
      TComplex V;
      if (Straight) {
        V = InterpolateComplexLinear(A, B, At, X[i], X[i + 1]);
      } else {
        const double r = (At - X[i]) / (X[i + 1] - X[i]);
        const double M = M1 + r * (M2 - M1), Phi = Phi1 + r * Turn;
        V = TComplex{M * std::cos(Phi), M * std::sin(Phi)};
      }
      push(At, turned(V, At, -1.0));
    }
  }
  push(X[N - 1], Y[N - 1]);
  return true;
}

}  // namespace

bool PhasorPathPoints(const double* X, const TComplex* Y, int32_t N, TZahlVector& PX, TPairVector& PY, bool Quick) {
  return phasorPath(
      X, Y, N, Quick,
      [&](int64_t Count) {
        PX.clear();
        PY.clear();
        PX.reserve(static_cast<size_t>(Count));
        PY.reserve(static_cast<size_t>(Count));
      },
      [&](double At, const TComplex& V) {
        PX.push_back(At);
        PY.push_back(V);
      });
}

bool PhasorPathPoints(const double* X, const TComplex* Y, int32_t N, TPathPoints& P) {
  P.Count = 0;
  return phasorPath(
      X, Y, N, true,
      [&](int64_t Count) {
        try {
          P.X.Allocate(Count);
          P.Y.Allocate(2 * Count);
        } catch (const std::bad_alloc&) {
          throw Exception("Out of memory");
        }
      },
      [&](double At, const TComplex& V) {
        P.X[P.Count] = At;
        P.Y[2 * int64_t{P.Count}] = V.Re;
        P.Y[2 * int64_t{P.Count} + 1] = V.Im;
        ++P.Count;
      });
}

TPairVector WithoutPhaseDelay(const double* X, const TComplex* Y, int32_t N, double Tau) {
  TPairVector Out;
  CheckMemoryForPoints(N);
  ResizePolled(Out, static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    Out[static_cast<size_t>(i)] = TComplex{Y[i].Re, Y[i].Im + 360.0 * X[i] * Tau};
  }
  return Out;
}

double ContinuousPhaseDelay(const double* X, const TComplex* Y, int32_t N) {
  TMeanDelay Mean(360.0);
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    if (Y[i].Re != 0.0 && std::isfinite(Y[i].Re)) Mean.Add(X[i], Y[i].Im);
  }
  return Mean.Delay();
}

namespace {

// The data of a complex curve made ready for the grid averages. Where the data's own phase turns too
// far between neighbouring points (a flight time at the top of a sparse log grid: more than an eighth
// of a turn over the widest data step), the means of the grid would cancel the phasor or lean its
// phase towards the higher neighbour: the mean delay is taken out here and returned, to be put back
// at the grid points (PutBackDelay; 0: none taken out). Of real and imaginary parts the points of
// the phasor path (PhasorPathPoints) join as well. Data dense enough for their phase, however coarse
// the grid, keep the plain triangular means of their straight lines. X and Y hold the new data when
// the pointers are moved to them.
double FollowPhasorPath(bool ReIm, bool Polar, TZahlVector& X, TPairVector& Y, const double*& XPtr,
                        const TComplex*& YPtr, int32_t& N) {
  if (!(ReIm || Polar) || N < 3) return 0.0;
  double MinStep = 0.0, MaxStep = 0.0;
  if (!RisingSteps(XPtr, N, MinStep, MaxStep)) return 0.0;
  if (Polar) {
    const double Tau = ContinuousPhaseDelay(XPtr, YPtr, N);
    if (!(std::isfinite(MaxStep) && std::fabs(Tau) * MaxStep * 360.0 > 45.0)) return 0.0;
    TPairVector Turned = WithoutPhaseDelay(XPtr, YPtr, N, Tau);
    if (XPtr != X.data()) X.assign(XPtr, XPtr + N);
    Y = std::move(Turned);
    XPtr = X.data();
    YPtr = Y.data();
    return Tau;
  }
  // Evenly spaced data (a measurement's own grid, often of a million points) tell their delay by a
  // thousand of them, and are read as straight lines between their points as before.
  const bool Even = !(MaxStep > 1.5 * MinStep);
  if (!Even && PolylineIsThePath(XPtr, YPtr, N)) return 0.0;
  const double Tau = FlightTimeToFollow(XPtr, YPtr, N, MaxStep, Even ? std::max(1, N / 1024) : 1);
  if (Tau != 0.0) {
    TPairVector Turned;
    CheckMemoryForPoints(N);
    ResizePolled(Turned, static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
      PollAbortAt(i);
      Turned[static_cast<size_t>(i)] = TurnedByDelay(YPtr[i], XPtr[i], Tau, 1.0);
    }
    if (XPtr != X.data()) X.assign(XPtr, XPtr + N);
    Y = std::move(Turned);
    XPtr = X.data();
    YPtr = Y.data();
  }
  TZahlVector PX;
  TPairVector PY;
  if (Even || !PhasorPathPoints(XPtr, YPtr, N, PX, PY)) return Tau;
  X = std::move(PX);
  Y = std::move(PY);
  XPtr = X.data();
  YPtr = Y.data();
  N = static_cast<int32_t>(X.size());
  return Tau;
}

// A value at grid point G with the delay Tau that FollowPhasorPath took out put back.
TComplex PutBackDelay(bool Polar, const TComplex& V, double G, double Tau) {
  if (Tau == 0.0) return V;
  return Polar ? TComplex{V.Re, V.Im - 360.0 * G * Tau} : TurnedByDelay(V, G, Tau, -1.0);
}

}  // namespace

bool CurveArraysInPlace(const TCurveDataGraph& C) {
  const TCurveScalingRec& S = C.Scaling;
  const int32_t N = C.GetPointCount();
  return C.Abscissa.Data != nullptr && C.Values.Data != nullptr && C.Abscissa.Count >= N &&
         C.Values.Count >= N && !C.HasProcessWindow(false) && !C.ProcessWindow.Active && !S.XScaling.Active &&
         ApplyAmplification(S.Amplification, S, S.ValueFactor) == 1.0 && !S.PhaseCorrection.Active &&
         !S.PhaseCorrection.InvertPhase && (C.IsComplex() || S.Amplification.Offset == 0.0);
}

void ReadCurveArrays(const TCurveDataGraph& C, TCurveArrays& A) {
  A.N = C.GetPointCount();
  if (!CurveArraysInPlace(C)) {
    GetCurveVectors(C, A.X, A.Y);
    A.XPtr = A.X.data();
    A.YPtr = A.Y.data();
    return;
  }
  A.XPtr = C.Abscissa.Data;
  if (C.IsComplex()) {
    A.YPtr = reinterpret_cast<const TComplex*>(C.Values.Data);
    return;
  }
  CheckMemoryForPoints(A.N);
  ResizePolled(A.Y, static_cast<size_t>(A.N));
  for (int32_t i = 0; i < A.N; ++i) {
    PollAbortAt(i);
    A.Y[static_cast<size_t>(i)].Re = C.Values.Data[i];
  }
  A.YPtr = A.Y.data();
}

// ---------------------------------------------------------------- kernels

void IntegrateSegmentWeights(const TComplex& Ya, const TComplex& Yb, double Xa, double Xb, double Lo, double Hi,
                             TComplex& Falling, TComplex& Rising) {
  // Both weights are linear in x, so the integral of two linear functions
  // u, v over [Xa, Xb] is L (u_a (2 v_a + v_b) + u_b (v_a + 2 v_b)) / 6;
  // the weights are taken relative to the interval ends, which keeps the
  // products small and free of cancellation.
  const double L = Xb - Xa;
  const double W = Hi - Lo;
  const double Fa = (Hi - Xa) / W, Fb = (Hi - Xb) / W;
  const double Ra = (Xa - Lo) / W, Rb = (Xb - Lo) / W;
  const double K = L / 6.0;
  Falling.Re = K * (Ya.Re * (2.0 * Fa + Fb) + Yb.Re * (Fa + 2.0 * Fb));
  Falling.Im = K * (Ya.Im * (2.0 * Fa + Fb) + Yb.Im * (Fa + 2.0 * Fb));
  Rising.Re = K * (Ya.Re * (2.0 * Ra + Rb) + Yb.Re * (Ra + 2.0 * Rb));
  Rising.Im = K * (Ya.Im * (2.0 * Ra + Rb) + Yb.Im * (Ra + 2.0 * Rb));
}

double HalfSpan(double A, double B) { return (B - A) / 2.0; }

double HatAreaRightClipped(double Max, double Next, double Here, double Prev) {
  double A = HalfSpan(Prev, Here);
  const double H = std::min(Max, Next);
  if (H > Here) A += (H * H - Here * Here - 2.0 * Next * (H - Here)) / (2.0 * (Here - Next));
  return A;
}

double HatAreaLeftClipped(double Min, double Prev, double Here, double Next) {
  double A = HalfSpan(Here, Next);
  const double H = std::max(Min, Prev);
  if (H < Here) A += (H * H - Here * Here - 2.0 * Prev * (H - Here)) / (2.0 * (Prev - Here));
  return A;
}

TRange THatData::DataRange() const {
  if (N_ <= 0) return TRange{};
  return TRange{X_[0], X_[N_ - 1]};
}

int32_t THatData::SegmentOf(double T) const {
  if (N_ < 2) return 0;
  int32_t k = static_cast<int32_t>(std::upper_bound(X_, X_ + N_, T) - X_) - 1;
  return std::clamp(k, 0, N_ - 2);
}

TComplex THatData::ValueAt(double T) const {
  if (N_ <= 0 || !(T >= X_[0] && T <= X_[N_ - 1])) return TComplex{};
  if (N_ == 1) return Y_[0];
  const int32_t k = SegmentOf(T);
  const double L = X_[k + 1] - X_[k];
  if (!(L > 0.0)) return T >= X_[k + 1] ? Y_[k + 1] : Y_[k];
  return Lerp(Y_[k], Y_[k + 1], (T - X_[k]) / L);
}

void THatData::IntervalWeights(const TRange& Range, double Lo, double Hi, TComplex& Falling,
                               TComplex& Rising) const {
  Falling = Rising = TComplex{};
  if (!(Hi > Lo) || N_ < 2) return;
  const double U = std::max(Lo, Range.Min);
  const double V = std::min(Hi, Range.Max);
  if (!(V > U)) return;
  const TRange D = DataRange();
  if (!RangesOverlap(TRange{U, V}, D)) return;
  // Past the data the end value falls to zero at the clipped interval end.
  if (U < D.Min) AddPiece(TComplex{}, Y_[0], U, D.Min, Lo, Hi, Falling, Rising);
  if (V > D.Max) AddPiece(Y_[N_ - 1], TComplex{}, D.Max, V, Lo, Hi, Falling, Rising);
  const double P = std::max(U, D.Min);
  const double Q = std::min(V, D.Max);
  if (!(Q > P)) return;
  const int32_t A = static_cast<int32_t>(std::lower_bound(X_, X_ + N_, P) - X_);
  const int32_t B = static_cast<int32_t>(std::upper_bound(X_, X_ + N_, Q) - X_) - 1;
  if (A > B) {
    AddPiece(ValueAt(P), ValueAt(Q), P, Q, Lo, Hi, Falling, Rising);
    return;
  }
  if (X_[A] > P) AddPiece(ValueAt(P), Y_[A], P, X_[A], Lo, Hi, Falling, Rising);
  for (int32_t k = A; k < B; ++k) AddPiece(Y_[k], Y_[k + 1], X_[k], X_[k + 1], Lo, Hi, Falling, Rising);
  if (X_[B] < Q) AddPiece(Y_[B], ValueAt(Q), X_[B], Q, Lo, Hi, Falling, Rising);
}

namespace {

double GridArea(const TRange& Range, const double* G, int32_t M, double Left, double Right, int32_t i) {
  if (M == 1) return HatAreaLeftClipped(Range.Min, Left, G[0], Right);
  if (i == 0) return HatAreaLeftClipped(Range.Min, Left, G[0], G[1]);
  if (i == M - 1) return HatAreaRightClipped(Range.Max, Right, G[M - 1], G[M - 2]);
  return (G[i + 1] - G[i - 1]) / 2.0;
}

}  // namespace

void ResampleOnGrid(const THatData& Data, const TRange& Range, const double* G, int32_t M, double Left,
                    double Right, bool Leftwards, const TGridSink& Sink) {
  if (M <= 0) return;
  auto At = [&](int32_t j) { return j < 0 ? Left : (j >= M ? Right : G[j]); };
  TComplex F, R;
  if (!Leftwards) {
    Data.IntervalWeights(Range, Left, G[0], F, R);
    TComplex Carry = R;
    for (int32_t i = 0; i < M; ++i) {
      Data.IntervalWeights(Range, G[i], At(i + 1), F, R);
      TComplex S = Carry;
      AddTo(S, F);
      Carry = R;
      Sink(i, DivideOrZero(S, GridArea(Range, G, M, Left, Right, i)));
    }
  } else {
    Data.IntervalWeights(Range, G[M - 1], Right, F, R);
    TComplex Carry = F;
    for (int32_t i = M - 1; i >= 0; --i) {
      Data.IntervalWeights(Range, At(i - 1), G[i], F, R);
      TComplex S = Carry;
      AddTo(S, R);
      Carry = F;
      Sink(i, DivideOrZero(S, GridArea(Range, G, M, Left, Right, i)));
    }
  }
}

namespace {

// The interval weights by scanning every data segment: the overlap of each
// segment with the clipped interval is integrated on its own.
void NaiveIntervalWeights(const double* X, const TComplex* Y, int32_t N, const TRange& Range, double Lo, double Hi,
                          TComplex& F, TComplex& R) {
  F = R = TComplex{};
  if (!(Hi > Lo) || N < 2) return;
  const double U = std::max(Lo, Range.Min), V = std::min(Hi, Range.Max);
  if (!(V > U) || !RangesOverlap(TRange{U, V}, TRange{X[0], X[N - 1]})) return;
  if (U < X[0]) AddPiece(TComplex{}, Y[0], U, X[0], Lo, Hi, F, R);
  if (V > X[N - 1]) AddPiece(Y[N - 1], TComplex{}, X[N - 1], V, Lo, Hi, F, R);
  for (int32_t k = 0; k + 1 < N; ++k) {
    const double A = std::max(U, X[k]), B = std::min(V, X[k + 1]);
    if (!(B > A)) continue;
    const double L = X[k + 1] - X[k];
    const TComplex Ya = Lerp(Y[k], Y[k + 1], (A - X[k]) / L);
    const TComplex Yb = Lerp(Y[k], Y[k + 1], (B - X[k]) / L);
    AddPiece(Ya, Yb, A, B, Lo, Hi, F, R);
  }
}

}  // namespace

TPairVector ResampleOnGridNaive(const double* X, const TComplex* Y, int32_t N, const TRange& Range,
                                const std::vector<double>& G, double Left, double Right) {
  const int32_t M = static_cast<int32_t>(G.size());
  TPairVector Out(G.size());
  for (int32_t i = 0; i < M; ++i) {
    const double Prev = i > 0 ? G[i - 1] : Left;
    const double Next = i + 1 < M ? G[i + 1] : Right;
    TComplex F1, R1, F2, R2;
    NaiveIntervalWeights(X, Y, N, Range, Prev, G[i], F1, R1);
    NaiveIntervalWeights(X, Y, N, Range, G[i], Next, F2, R2);
    TComplex S = R1;
    AddTo(S, F2);
    Out[static_cast<size_t>(i)] = DivideOrZero(S, GridArea(Range, G.data(), M, Left, Right, i));
  }
  return Out;
}

// ---------------------------------------------------------------- grid plans

namespace {

struct TGridPart {
  std::vector<double> G;
  double Left = 0.0;
  double Right = 0.0;
  bool Leftwards = false;
};

// The grid of one run: an optional point at zero first, then the parts in
// the order they are written.
struct TGridPlan {
  TRange Range;
  bool HasZero = false;
  std::vector<TGridPart> Parts;
  int32_t N = 0;
  bool AbortChecks = true;
  std::string History;
};

void CheckRange(const TRange& Range) {
  if (!(Range.Max > Range.Min) || !std::isfinite(Range.Min) || !std::isfinite(Range.Max))
    throw Exception(SNoValuesToProcess);
}

TGridPlan LinearPlan(const TResamplingRec& Params, const TRange& Range, int32_t Unit) {
  CheckRange(Range);
  TGridPlan P;
  P.Range = Range;
  double Dx = 0.0;
  int32_t N = 0;
  GetLinearGrid(Params, Range, Dx, N);
  TGridPart Part;
  ResizePolled(Part.G, static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    Part.G[static_cast<size_t>(i)] = Range.Min + i * Dx;
  }
  Part.Left = Range.Min - Dx;
  Part.Right = Range.Min + N * Dx;
  P.Parts.push_back(std::move(Part));
  P.N = N;
  P.History = FormatLinearResampleHistory(Unit, N, false, Dx);
  return P;
}

TGridPlan ZeroSymPlan(const TResamplingRec& Params, const TRange& Range, int32_t Unit) {
  CheckRange(Range);
  if (!(Range.Min < 0.0 && Range.Max > 0.0)) throw Exception(SNoValuesToProcess);
  TGridPlan P;
  P.Range = Range;
  double Dx = 0.0;
  int32_t NNeg = 0, NPos = 0;
  GetLinearZeroSymGrid(Params, Range, Dx, NNeg, NPos);
  TGridPart Part;
  for (int32_t k = -(NNeg - 1); k <= NPos - 1; ++k) {
    PollAbortAt(k);
    Part.G.push_back(k * Dx);
  }
  Part.Left = -NNeg * Dx;
  Part.Right = NPos * Dx;
  P.N = static_cast<int32_t>(Part.G.size());
  P.Parts.push_back(std::move(Part));
  P.History = FormatLinearResampleHistory(Unit, P.N, true, Dx);
  return P;
}

TGridPlan LogPlan(const TResamplingRec& Params, const TRange& Range, double Start) {
  CheckRange(Range);
  if (!(Start > 0.0) || !std::isfinite(Start)) throw Exception(SNoValuesToProcess);
  TGridPlan P;
  P.Range = Range;
  TRange Pos, Neg;
  bool HasZero = false, HasNeg = false, HasPos = false;
  GetLogGridParts(Params, Range, Start, Pos, HasZero, HasNeg, HasPos, Neg);
  if (!HasPos && !HasNeg) throw Exception(SNoValuesToProcess);
  int32_t NNeg = 0, NPos = 0;
  double Step = 0.0;
  if (HasPos && HasNeg)
    GetLogGridTwoSides(Params, Pos, Neg, NNeg, NPos, Step);
  else if (HasPos)
    GetLogGridOneSide(Params, Pos, Step, NPos);
  else
    GetLogGridOneSide(Params, Neg, Step, NNeg);
  if (HasPos) {
    TGridPart Part;
    ResizePolled(Part.G, static_cast<size_t>(NPos));
    for (int32_t k = 0; k < NPos; ++k) {
      PollAbortAt(k);
      Part.G[static_cast<size_t>(k)] = Start * std::exp(k * Step);
    }
    Part.Left = Start * std::exp(-Step);
    Part.Right = Start * std::exp(NPos * Step);
    P.Parts.push_back(std::move(Part));
  }
  if (HasNeg) {
    TGridPart Part;
    ResizePolled(Part.G, static_cast<size_t>(NNeg));
    for (int32_t j = 0; j < NNeg; ++j) {
      PollAbortAt(j);
      Part.G[static_cast<size_t>(j)] = -Start * std::exp((NNeg - 1 - j) * Step);
    }
    Part.Left = -Start * std::exp(NNeg * Step);
    Part.Right = -Start * std::exp(-Step);
    Part.Leftwards = true;  // walked outwards from -Start
    P.Parts.push_back(std::move(Part));
  }
  P.HasZero = HasZero;
  P.N = (HasPos ? NPos : 0) + (HasNeg ? NNeg : 0) + (HasZero ? 1 : 0);
  P.History = FormatLogResampleHistory(P.N, HasZero, Step);
  return P;
}

TGridPlan IsoPlan(const TResamplingRec& Params, const TRange& Range, const TRange& Bands) {
  TGridPlan P;
  P.Range = Range;
  P.AbortChecks = false;
  int32_t First = 0, Count = 0, Last = 0;
  GetIsoBarsIndexRange(Bands, Params, First, Count, Last);
  if (Count < 1) throw Exception(SNoValuesToProcess);
  const int32_t S = Params.IsoBarType;
  TGridPart Part;
  for (int32_t i = First; i <= Last; ++i) Part.G.push_back(IsoBandFrequency(S, i));
  Part.Left = IsoBandStep(S, First, -1);
  Part.Right = IsoBandStep(S, Last, 1);
  P.N = Count;
  P.Parts.push_back(std::move(Part));
  P.History = FormatIsoBarsResampleHistory(First, Last, S);
  return P;
}

TGridPlan ArSinhPlan(const TResamplingRec& Params, const TRange& Range) {
  CheckRange(Range);
  TGridPlan P;
  P.Range = Range;
  TArSinhGridParams Scale;
  int32_t N = 0;
  GetArSinhGrid(Params, Range, Scale, N);
  TGridPart Part;
  Part.G.resize(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) Part.G[static_cast<size_t>(i)] = Scale.ValueAt(i);
  Part.Left = Scale.ValueAt(-1);
  Part.Right = Scale.ValueAt(N);
  P.N = N;
  P.Parts.push_back(std::move(Part));
  P.History = FormatArSinhResampleHistory(N);
  return P;
}

// Writes the plan's points for one data set; Check is called after each point.
void RunPlan(const TGridPlan& P, const THatData& Data, const std::function<void(double, const TComplex&)>& Add,
             const std::function<void()>& Check) {
  if (P.HasZero) {
    Add(0.0, Data.ValueAt(0.0));
    Check();
  }
  for (const TGridPart& Part : P.Parts) {
    ResampleOnGrid(Data, P.Range, Part.G.data(), static_cast<int32_t>(Part.G.size()), Part.Left, Part.Right,
                   Part.Leftwards, [&](int32_t i, const TComplex& V) {
                     Add(Part.G[static_cast<size_t>(i)], V);
                     Check();
                   });
  }
}

// The single-curve course: scaling aside, vectors, grid, points, rebuild;
// history, ranges and scaling always follow once the grid is known. The new
// points are gathered first (the data may be the curve's own arrays); an
// abort keeps those written so far.
// The new blocks of a resampled curve, written as the points come and handed to the curve at the end,
// or at a stop with the points written so far: the points are not gathered and copied, and neither the
// curve's old blocks nor the new ones are cleared or freed on the worker's time.
class TNewBlocks {
 public:
  TNewBlocks(const TCurveDataBase& Curve, int32_t N) {
    X_.Count = N;
    V_.Count = N;
    V_.IsComplex = Curve.Values.IsComplex;
    V_.ContinuousPhase = Curve.Values.ContinuousPhase;
    // Zero pages as they are first written: nothing to clear, and the room past a stop reads as zeros.
    AllocZeroedValueArrayLazily(X_);
    AllocZeroedValueArrayLazily(V_);
  }
  ~TNewBlocks() {
    ReleaseValueArray(X_);
    ReleaseValueArray(V_);
  }
  TNewBlocks(const TNewBlocks&) = delete;
  TNewBlocks& operator=(const TNewBlocks&) = delete;

  void Put(int32_t I, double G, const TComplex& V) {
    X_.Data[I] = G;
    if (V_.IsComplex) {
      V_.Data[2 * int64_t{I}] = V.Re;
      V_.Data[2 * int64_t{I} + 1] = V.Im;
    } else {
      V_.Data[I] = V.Re;
    }
  }
  // The curve takes the blocks with their first Count points; its old blocks go to the releasing thread.
  void HandTo(TCurveDataBase& Curve, int32_t Count) noexcept {
    TValueArrayBatch Old;
    ReleaseCurveArrays(Curve, Old);
    Old.Release();
    Curve.Abscissa = X_;
    Curve.Values = V_;
    X_ = TCurveArrayRec{};
    V_ = TCurveArrayRec{};
    Curve.Count = Count;
  }

 private:
  TCurveArrayRec X_, V_;
};

void ResampleCurveWith(TCurveDataGraph& Curve, const std::function<TGridPlan()>& MakePlan,
                       const TProcessProgressEvent& Callback) {
  if (Curve.GetPointCount() <= 0) return;
  TCurveScalingRec Saved;
  Curve.TakeScaling(Saved);
  std::string History;
  TCurveArrays A;
  std::vector<std::pair<double, TComplex>> Points;  // where the abscissa is shared: gathered, then written
  // The work vectors go to the releasing thread: freeing hundreds of megabytes here would hold up a
  // stop by tens of milliseconds.
  const auto Release = [&] {
    ReleaseVectorInBackground(std::move(A.X));
    ReleaseVectorInBackground(std::move(A.Y));
    ReleaseVectorInBackground(std::move(Points));
  };
  try {
    ReadCurveArrays(Curve, A);
    const TGridPlan P = MakePlan();
    History = P.History;
    const bool Polar = Curve.IsPolarComplex();
    const double Tau = FollowPhasorPath(Curve.IsComplex() && !Polar, Polar, A.X, A.Y, A.XPtr, A.YPtr, A.N);
    const THatData Data(A.XPtr, A.YPtr, A.N);
    const bool Own = !Curve.Abscissa.Shared && !Curve.Values.Shared;
    std::unique_ptr<TNewBlocks> Blocks;
    if (Own)
      Blocks = std::make_unique<TNewBlocks>(Curve, P.N);
    else
      Points.reserve(static_cast<size_t>(P.N));
    int32_t Written = 0;
    // The points so far into the curve: the new blocks handed over, or the gathered points written.
    auto Finish = [&] {
      if (Own) {
        Blocks->HandTo(Curve, Written);
        Curve.ValuesRewritten();
        return;
      }
      Curve.Init(P.N, -1);
      for (size_t i = 0; i < Points.size(); ++i) {
        PollAbortAt(static_cast<int64_t>(i));
        Curve.AddComplexPoint(Points[i].second, Points[i].first);
      }
    };
    try {
      RunPlan(
          P, Data,
          [&](double G, const TComplex& V) {
            const TComplex W = PutBackDelay(Polar, V, G, Tau);
            if (Own)
              Blocks->Put(Written, G, W);
            else
              Points.emplace_back(G, W);
          },
          [&] {
            ++Written;
            if (P.AbortChecks) CheckProcessAborted(Written, 1000, Callback);
          });
    } catch (...) {
      // A stop keeps the points written so far, without asking again.
      const TAbortPause Pause;
      Finish();
      throw;
    }
    Finish();
  } catch (...) {
    Release();
    if (!History.empty()) Curve.AddHistory(History);
    Curve.UpdateXRange();
    Curve.Scaling = Saved;
    throw;
  }
  Release();
  Curve.AddHistory(History);
  Curve.UpdateXRange();
  Curve.Scaling = Saved;
}

// The list course: scaling aside, vectors, range, grid, memory, allocation,
// every curve; history, ranges and scaling always follow once the grid is known.
void ResampleListWith(TCurveDataListBase& List, const std::function<TGridPlan(const TCurveDataGraph&)>& MakePlan,
                      const TProcessProgressEvent& Callback) {
  TCurveScalingRec Saved;
  List.TakeScaling(Saved);  // raises on an empty list before anything changes
  std::string History;
  TZahlVector X;
  std::vector<TPairVector> Y;
  try {
    int32_t CurveCount = 0;
    GetListVectors(List, X, Y, CurveCount);
    const TCurveDataGraph& First = *List.GetCurve(0);
    const TGridPlan P = MakePlan(First);
    History = P.History;
    CheckMemoryForPoints(int64_t{P.N} * CurveCount);
    List.AllocateAll(P.N, First.IsComplex());
    int64_t Points = 0;
    for (int32_t c = 0; c < CurveCount; ++c) {
      TCurveDataGraph* C = List.GetCurve(c);
      C->Init(-1, -1);
      TZahlVector PathX;
      TPairVector PathY;
      const double* XPtr = X.data();
      const TComplex* YPtr = Y[static_cast<size_t>(c)].data();
      int32_t Count = static_cast<int32_t>(X.size());
      const bool Polar = C->IsPolarComplex();
      const double Tau = FollowPhasorPath(C->IsComplex() && !Polar, Polar, PathX, PathY, XPtr, YPtr, Count);
      const THatData Data(XPtr, YPtr, Count);
      // A long curve takes a while: stop between its points too.
      RunPlan(P, Data,
              [&](double G, const TComplex& Val) {
                C->AddComplexPoint(PutBackDelay(Polar, Val, G, Tau), G);
              },
              [&Points] {
                if ((++Points & 4095) == 0) PollAbort();
              });
      CheckProcessAborted(c, 1, Callback);
    }
    ReleaseVectorsInBackground(Y);
  } catch (...) {
    ReleaseVectorsInBackground(Y);
    if (!History.empty()) List.AddHistory(History);
    List.CheckCurves();
    List.SetScaling(Saved);
    throw;
  }
  List.AddHistory(History);
  List.CheckCurves();
  List.SetScaling(Saved);
}

// The list's range: the given one when valid for a linear scale, else the first curve's.
TRange ListRange(const TCurveDataGraph& First, const TRange& Range) {
  if (IsRangeValidForScale(Range, st_Linear)) return Range;
  TRange R;
  First.GetXRange(R);
  return R;
}

// The start of a list's logarithmic grid: Min for a positive range, -Max for
// a negative one, else the first curve's lowest positive abscissa.
double ListLogStart(const TCurveDataGraph& First, const TRange& R) {
  if (R.Min > 0.0) return R.Min;
  if (R.Max < 0.0) return -R.Max;
  return First.GetLowestPositiveAbscissa();
}

}  // namespace

// ---------------------------------------------------------------- curves

void ResampleCurveLinear(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                         const TProcessProgressEvent& Callback) {
  ResampleCurveWith(Curve, [&] { return LinearPlan(Params, Range, Curve.XUnit); }, Callback);
}

void ResampleCurveLinearZeroSym(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                                const TProcessProgressEvent& Callback) {
  ResampleCurveWith(Curve, [&] { return ZeroSymPlan(Params, Range, Curve.XUnit); }, Callback);
}

void ResampleCurveLog(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                      const TProcessProgressEvent& Callback) {
  ResampleCurveWith(Curve, [&] { return LogPlan(Params, Range, Start); }, Callback);
}

void ResampleCurveLogIsoBars(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                             double Start, const TProcessProgressEvent& Callback) {
  ResampleCurveWith(
      Curve,
      [&] {
        TRange Pos;
        bool HasZero = false, HasNeg = false, HasPos = false;
        TRange Neg;
        GetLogGridParts(Params, Range, Start, Pos, HasZero, HasNeg, HasPos, Neg);
        if (!HasPos || !(Start > 0.0)) throw Exception(SNoValuesToProcess);
        return IsoPlan(Params, Range, Pos);
      },
      Callback);
}

void ResampleCurveArSinh(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range,
                         const TProcessProgressEvent& Callback) {
  ResampleCurveWith(Curve, [&] { return ArSinhPlan(Params, Range); }, Callback);
}

void ResampleCurve(const TResamplingRec& Params, TCurveDataGraph& Curve, const TRange& Range, double Start,
                   const TProcessProgressEvent& Callback) {
  switch (Params.AbscType) {
    case rat_Linear:
      if (ResampleIsZeroSymmetric(Params, &Curve))
        ResampleCurveLinearZeroSym(Params, Curve, Range, Callback);
      else
        ResampleCurveLinear(Params, Curve, Range, Callback);
      return;
    case rat_Log:
      if (ResampleIsLogIsoBars(Params))
        ResampleCurveLogIsoBars(Params, Curve, Range, Start, Callback);
      else
        ResampleCurveLog(Params, Curve, Range, Start, Callback);
      return;
    default:
      ResampleCurveArSinh(Params, Curve, Range, Callback);
      return;
  }
}

// ---------------------------------------------------------------- lists

void ResampleListLinear(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                        const TProcessProgressEvent& Callback) {
  ResampleListWith(
      List, [&](const TCurveDataGraph& F) { return LinearPlan(Params, ListRange(F, Range), F.XUnit); }, Callback);
}

void ResampleListLinearZeroSym(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                               const TProcessProgressEvent& Callback) {
  ResampleListWith(
      List, [&](const TCurveDataGraph& F) { return ZeroSymPlan(Params, ListRange(F, Range), F.XUnit); }, Callback);
}

void ResampleListLog(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                     const TProcessProgressEvent& Callback) {
  ResampleListWith(
      List,
      [&](const TCurveDataGraph& F) {
        const TRange R = ListRange(F, Range);
        return LogPlan(Params, R, ListLogStart(F, R));
      },
      Callback);
}

void ResampleListLogIsoBars(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                            const TProcessProgressEvent& Callback) {
  ResampleListWith(
      List,
      [&](const TCurveDataGraph& F) {
        TRange R = Range;
        if (!IsRangeValidForScale(R, st_LogPos) && !F.GetXRangeForScale(st_LogPos, R))
          throw Exception(SNoValuesToProcess);
        if (!(R.Min > 0.0 && R.Max > R.Min)) throw Exception(SNoValuesToProcess);
        return IsoPlan(Params, R, R);
      },
      Callback);
}

void ResampleListArSinh(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                        const TProcessProgressEvent& Callback) {
  ResampleListWith(
      List, [&](const TCurveDataGraph& F) { return ArSinhPlan(Params, ListRange(F, Range)); }, Callback);
}

void ResampleList(const TResamplingRec& Params, TCurveDataListBase& List, const TRange& Range,
                  const TProcessProgressEvent& Callback) {
  switch (Params.AbscType) {
    case rat_Linear:
      if (List.GetCount() > 0 && ResampleIsZeroSymmetric(Params, List.GetCurve(0)))
        ResampleListLinearZeroSym(Params, List, Range, Callback);
      else
        ResampleListLinear(Params, List, Range, Callback);
      return;
    case rat_Log:
      if (ResampleIsLogIsoBars(Params))
        ResampleListLogIsoBars(Params, List, Range, Callback);
      else
        ResampleListLog(Params, List, Range, Callback);
      return;
    default:
      ResampleListArSinh(Params, List, Range, Callback);
      return;
  }
}

}  // namespace kelo
