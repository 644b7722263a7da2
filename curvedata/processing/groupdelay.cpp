#include "curvedata/processing/groupdelay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "curvedata/processing/merge.h"
#include "curvedata/processing/unwrap.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/math/interpolation.h"

namespace kelo {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr const char* kGroupDelay = "Group delay";
constexpr const char* kContinuousPhase = "Continuous phase";

inline size_t sz(int32_t I) { return static_cast<size_t>(I); }

int32_t pointsUpTo(const TCurveDataBase& C, double XMax) {
  const int32_t N = LastIndexUpTo(C, XMax) + 1;
  // A derivative needs at least one interval.
  if (N < 2) throw Exception(SNoValuesToProcess);
  return N;
}

// The kernels work from the lowest abscissa up, on positions k of the rising
// order; under a negative x stretch their results go to the points' indices.
void scatterRising(const TCurveDataBase& C, int32_t N, const TZahlVector& Rising, TZahlVector& Out) {
  const size_t Need = sz(std::max(C.RisingPoint(0), C.RisingPoint(N - 1))) + 1;
  if (Out.size() < Need) ResizePolled(Out, Need);
  for (int32_t k = 0; k < N; ++k) {
    PollAbortAt(k);
    Out[sz(C.RisingPoint(k))] = Rising[sz(k)];
  }
}

// Slope at X[a] of the polynomial through the points a, a + s, a + 2 s, a + 3 s
// (as many as there are, up to four), from its divided differences.
double endSlope(int32_t N, const TZahlVector& X, const TZahlVector& Y, int32_t a, int32_t s) {
  const int32_t K = std::min(N, 4);
  double x[4], d[4];
  for (int32_t j = 0; j < K; ++j) {
    x[j] = X[sz(a + j * s)];
    d[j] = Y[sz(a + j * s)];
  }
  for (int32_t Order = 1; Order < K; ++Order)
    for (int32_t j = K - 1; j >= Order; --j) d[j] = (d[j] - d[j - 1]) / (x[j] - x[j - Order]);
  double Slope = d[1], Product = 1.0;
  for (int32_t j = 2; j < K; ++j) {
    Product *= x[0] - x[j - 1];
    Slope += d[j] * Product;
  }
  return Slope;
}

// Slopes at the points of the cubic spline through (X, Y): the left end of
// each interval, and the right end of the last one for the last point. Natural
// ends (no bend) where the phasor moves little from point to point; otherwise
// the ends take the slope of the cubic through the four end points: a natural
// end is off where the phase still bends there, 3 % of the delay at the top of
// a 1/12-octave grid.
void splineSlopes(int32_t N, const TZahlVector& X, const TZahlVector& Y, bool Natural, TZahlVector& Work,
                  TZahlVector& D) {
  if (N > 2 && !Natural)
    SplineSecondDerivatives(N, X, Y, false, endSlope(N, X, Y, 0, 1), false, endSlope(N, X, Y, N - 1, -1), Work);
  else
    SplineSecondDerivatives(N, X, Y, true, 0.0, true, 0.0, Work);
  if (&D != &Work && D.size() < sz(N)) ResizePolled(D, sz(N));
  const double hl = X[sz(N - 1)] - X[sz(N - 2)];
  const double Last = (Y[sz(N - 1)] - Y[sz(N - 2)]) / hl + hl * (Work[sz(N - 2)] / 6.0 + Work[sz(N - 1)] / 3.0);
  // D may be Work itself (no block of its own for a long curve): slope i reads
  // the second derivatives at i and i + 1 only.
  for (int32_t i = 0; i + 1 < N; ++i) {
    PollAbortAt(i);
    const double h = X[sz(i + 1)] - X[sz(i)];
    D[sz(i)] = (Y[sz(i + 1)] - Y[sz(i)]) / h - h * (Work[sz(i)] / 3.0 + Work[sz(i + 1)] / 6.0);
  }
  D[sz(N - 1)] = Last;
}

// Whether the N abscissae can lie on a grid printed with few digits: not when
// they lie on one uniform grid to the last bits (a transform's frequencies),
// nor when a long curve strays from the straight line between its ends by a
// quarter of its span (a uniform grid printed so stays within a few per cent
// of it; geometric ones are looked for in tables of up to 2^18 points). Their
// digits then need no reading.
bool mayBePrinted(int32_t N, const TZahlVector& Raw) {
  const double Step = (Raw[sz(N - 1)] - Raw[0]) / (N - 1);
  const double Largest = std::max(std::fabs(Raw[0]), std::fabs(Raw[sz(N - 1)]));
  const bool Long = N - (Raw[0] == 0.0 ? 1 : 0) > (1 << 18);
  double Off = 0.0;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const double D = std::fabs(Raw[sz(i)] - (Raw[0] + Step * i));
    if (!(D <= Off)) Off = D;  // a NaN stays
    if (Long && !(Off <= 0.25 * Largest)) return false;
  }
  return !(Off <= 1e-13 * Largest);
}

// Frequencies printed with few digits ("20.3", or whole hertz) make the steps
// of a log grid differ by tens of per cent, and the slopes with them: where
// the points lie on one grid within their rounding, the slopes are taken on
// the grid's own positions. X: the scaled abscissae of the N points, rising.
// True when it moved them.
bool onPrintedGrid(const TCurveDataBase& C, int32_t N, bool Falling, TZahlVector& X) {
  if (Falling || N < 8) return false;
  TZahlVector Raw, Grid;
  const TReleaseOnExit<TZahlVector> Release{&Raw, &Grid};
  ResizePolled(Raw, sz(N));
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    Raw[sz(i)] = C.GetRawX(i);
  }
  if (!mayBePrinted(N, Raw)) return false;
  ResizePolled(Grid, sz(N));
  // the digits are read chunk by chunk, with an abort check before each
  const TChunkRunner Polled = [](size_t Count, const std::function<void(size_t)>& Job) {
    for (size_t K = 0; K < Count; ++K) {
      PollAbort();
      Job(K);
    }
  };
  if (!PrintedGridPositions(Raw.data(), N, Grid.data(), Polled)) return false;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    X[sz(i)] = C.ScaleX(Grid[sz(i)]);
  }
  return true;
}

// The step a phase was printed to (1, 0.1, 0.01 or 0.001 degrees) where all N
// phases in degrees (DegAt(i)) lie on its multiples, else 0. Files print it to
// a decimal or two; the steps of the rounding then make most of the slope
// between close points (0.1 degrees at 1/48 octave took the delay at 20 Hz
// 48 % off).
template <class DegreesAt>
double phaseQuantum(int32_t N, const DegreesAt& DegAt) {
  if (N < 8) return 0.0;
  for (double Q : {1.0, 0.1, 0.01, 0.001}) {
    bool On = true;
    for (int32_t i = 0; i < N && On; ++i) {
      PollAbortAt(i);
      const double K = DegAt(i) / Q;
      On = std::fabs(K - std::round(K)) <= 1e-6 && std::fabs(K) < 1e9;
    }
    if (On) return Q;
  }
  return 0.0;
}

// True when the N phases (DegAt(i), whole turns apart or continuous) lie on
// a printed step whose rounding is at least a tenth of some step of the phase
// between neighbouring points: there the rounding makes much of the slope. A
// phase that was computed lies on such a step by chance only (a delay of round
// figures on a grid of round steps) and then turns by far more than it.
template <class DegreesAt>
bool roundingMatters(int32_t N, const DegreesAt& DegAt) {
  const double Q = phaseQuantum(N, DegAt);
  if (Q == 0.0) return false;
  double Prev = DegAt(0);
  for (int32_t i = 1; i < N; ++i) {
    PollAbortAt(i);
    const double P = DegAt(i);
    if (std::fabs(std::remainder(P - Prev, 360.0)) <= 5.0 * Q) return true;
    Prev = P;
  }
  return false;
}

// True when every step between neighbouring points of usable magnitude turns
// the phase by at most an eighth of a turn. The splines through the real and
// imaginary parts then follow the phasor (a pure delay within 0.25 % away from
// the ends); beyond, a delay at the top of a sparse log grid came out 6 % off
// at 100 degrees a point, and the spline through the phase takes over.
bool turnsLittle(int32_t N, const TZahlVector& Re, const TZahlVector& Im) {
  double Pr = 0.0, Pm = 0.0;
  bool Have = false;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const double r = Re[sz(i)], m = Im[sz(i)];
    if (!(r * r + m * m > 1e-30) || !std::isfinite(r) || !std::isfinite(m)) {
      Have = false;
      continue;
    }
    // scaled down, so that the products of values near the largest doubles stay finite
    const double A = std::max(std::fabs(r), std::fabs(m)), u = r / A, w = m / A;
    if (Have) {
      // z conj(z_prev): within an eighth of a turn when its real part is
      // positive and at least as large as its imaginary part
      const double C = u * Pr + w * Pm, S = w * Pr - u * Pm;
      if (!(C > 0.0 && std::fabs(S) <= C)) return false;
    }
    Pr = u;
    Pm = w;
    Have = true;
  }
  return true;
}

// Y (N points over the rising X) replaced by the smoothest cubic spline that
// stays within R of every point: the smoothing spline of Reinsch for the
// largest weight of smoothness that keeps it there, found by halving over its
// logarithm. The phase the rounding hid lies within R too; the slopes of the
// spline through Y follow it instead of the rounding's steps.
void smoothWithin(int32_t N, const TZahlVector& X, TZahlVector& Y, double R) {
  if (N < 4 || N > (1 << 16) || !(R > 0.0)) return;
  const int32_t M = N - 2;  // the inner points: the spline's second derivatives there
  std::vector<double> H(sz(N - 1)), QtY(sz(M)), A(sz(M)), B(sz(M)), C(sz(M)), Gam(sz(M)), G(sz(N));
  for (int32_t i = 0; i + 1 < N; ++i) {
    H[sz(i)] = X[sz(i + 1)] - X[sz(i)];
    if (!(H[sz(i)] > 0.0)) return;
  }
  for (int32_t j = 0; j < M; ++j)
    QtY[sz(j)] = (Y[sz(j + 2)] - Y[sz(j + 1)]) / H[sz(j + 1)] - (Y[sz(j + 1)] - Y[sz(j)]) / H[sz(j)];
  // Column j of Q holds a, b, c at the points j, j + 1, j + 2; the bands of
  // Q'Q and of the spline's own matrix R do not change with the weight.
  std::vector<double> Inv(sz(N - 1)), QQ0(sz(M)), QQ1(sz(M)), QQ2(sz(M));
  for (int32_t i = 0; i + 1 < N; ++i) Inv[sz(i)] = 1.0 / H[sz(i)];
  auto a = [&](int32_t j) { return Inv[sz(j)]; };
  auto c = [&](int32_t j) { return Inv[sz(j + 1)]; };
  auto b = [&](int32_t j) { return -a(j) - c(j); };
  for (int32_t j = 0; j < M; ++j) {
    QQ0[sz(j)] = a(j) * a(j) + b(j) * b(j) + c(j) * c(j);
    QQ1[sz(j)] = j + 1 < M ? b(j) * a(j + 1) + c(j) * b(j + 1) : 0.0;
    QQ2[sz(j)] = j + 2 < M ? c(j) * a(j + 2) : 0.0;
  }
  // The smoothed values for the weight Alpha (equal weights of the points):
  // (R + Alpha Q'Q) Gam = Q'Y, G = Y - Alpha Q Gam; returns the largest |G - Y|.
  auto smooth = [&](double Alpha) {
    // the matrix's three bands (diagonal, first and second off-diagonal)
    for (int32_t j = 0; j < M; ++j) {
      A[sz(j)] = (H[sz(j)] + H[sz(j + 1)]) / 3.0 + Alpha * QQ0[sz(j)];
      B[sz(j)] = j + 1 < M ? H[sz(j + 1)] / 6.0 + Alpha * QQ1[sz(j)] : 0.0;
      C[sz(j)] = Alpha * QQ2[sz(j)];
    }
    // L D L' of the band matrix in place, then the two triangular solves
    for (int32_t j = 0; j < M; ++j) {
      if (j >= 1) {
        const double l1 = B[sz(j - 1)];
        A[sz(j)] -= l1 * l1 * A[sz(j - 1)];
        if (j + 1 < M) B[sz(j)] -= l1 * C[sz(j - 1)] * A[sz(j - 1)];
      }
      if (j >= 2) A[sz(j)] -= C[sz(j - 2)] * C[sz(j - 2)] * A[sz(j - 2)];
      if (j + 1 < M) B[sz(j)] /= A[sz(j)];
      if (j + 2 < M) C[sz(j)] /= A[sz(j)];
    }
    for (int32_t j = 0; j < M; ++j) {
      double v = QtY[sz(j)];
      if (j >= 1) v -= B[sz(j - 1)] * Gam[sz(j - 1)];
      if (j >= 2) v -= C[sz(j - 2)] * Gam[sz(j - 2)];
      Gam[sz(j)] = v;
    }
    for (int32_t j = M - 1; j >= 0; --j) {
      double v = Gam[sz(j)] / A[sz(j)];
      if (j + 1 < M) v -= B[sz(j)] * Gam[sz(j + 1)];
      if (j + 2 < M) v -= C[sz(j)] * Gam[sz(j + 2)];
      Gam[sz(j)] = v;
    }
    double Worst = 0.0;
    for (int32_t i = 0; i < N; ++i) {
      double QG = 0.0;  // row i of Q times Gam: columns i - 2, i - 1 and i
      if (i >= 2) QG += c(i - 2) * Gam[sz(i - 2)];
      if (i >= 1 && i - 1 < M) QG += b(i - 1) * Gam[sz(i - 1)];
      if (i < M) QG += a(i) * Gam[sz(i)];
      G[sz(i)] = Y[sz(i)] - Alpha * QG;
      Worst = std::max(Worst, std::fabs(G[sz(i)] - Y[sz(i)]));
    }
    return std::isfinite(Worst) ? Worst : std::numeric_limits<double>::infinity();
  };
  // Alpha scales as the cube of a step: halving its logarithm from far below
  // to far above, to within 2 % (a phase that needs no bend, a flight time,
  // takes the far end at once).
  const double Mean = (X[sz(N - 1)] - X[0]) / (N - 1);
  double Lo = std::log(Mean * Mean * Mean) - 40.0, Hi = Lo + 80.0;
  if (smooth(std::exp(Hi)) <= R) {
    std::copy(G.begin(), G.end(), Y.begin());
    return;
  }
  if (!(smooth(std::exp(Lo)) <= R)) return;
  PollAbort();
  for (int k = 0; k < 12; ++k) {
    const double Mid = 0.5 * (Lo + Hi);
    if (smooth(std::exp(Mid)) <= R)
      Lo = Mid;
    else
      Hi = Mid;
  }
  smooth(std::exp(Lo));
  std::copy(G.begin(), G.end(), Y.begin());
}

// smoothWithin over windows of 32 points, each half over the one before,
// blended: each window takes the smoothness its own stretch of the phase allows
// (one weight for the whole band left the phase of a decade rough where
// another bends sharply: 18 % off at 1 kHz on whole degrees at 1/96 octave).
// Every blend of values within R of a point stays within R of it.
void smoothLocally(int32_t N, const TZahlVector& X, TZahlVector& Y, double R) {
  constexpr int32_t L = 32;
  if (N <= L || !(R > 0.0)) {
    smoothWithin(N, X, Y, R);
    return;
  }
  if (N > (1 << 16)) return;
  std::vector<double> Sum(sz(N), 0.0), Weight(sz(N), 0.0);
  TZahlVector Xs(sz(L)), Ys(sz(L));
  for (int32_t B = 0;; B += L / 2) {
    const int32_t S = std::min(B, N - L);
    std::copy(X.begin() + S, X.begin() + S + L, Xs.begin());
    std::copy(Y.begin() + S, Y.begin() + S + L, Ys.begin());
    smoothWithin(L, Xs, Ys, R);
    for (int32_t k = 0; k < L; ++k) {
      // a triangle over the window, flat out to the curve's own ends
      const bool End = (S == 0 && k < L / 2) || (S + L == N && k >= L / 2);
      const double W = End ? 1.0 : std::max(1.0 - std::fabs((k + 0.5) * 2.0 / L - 1.0), 1e-3);
      Sum[sz(S + k)] += W * Ys[sz(k)];
      Weight[sz(S + k)] += W;
    }
    if (S + L >= N) break;
  }
  for (int32_t i = 0; i < N; ++i) Y[sz(i)] = Sum[sz(i)] / Weight[sz(i)];
}

// Points that repeat the abscissa before them (a frequency a file gives twice)
// become one point of their mean values: a spline has no interval of zero
// width. Map[i] is the merged point of point i; returns the number of points
// left. B may be null.
int32_t mergeRepeated(int32_t N, TZahlVector& X, TZahlVector& A, TZahlVector* B, std::vector<int32_t>& Map) {
  int32_t M = 0;
  for (int32_t i = 1; i < N && M == 0; ++i) {
    PollAbortAt(i);
    if (X[sz(i)] == X[sz(i - 1)]) M = i;
  }
  if (M == 0) return N;
  Map.resize(sz(N));
  for (int32_t i = 0; i < M; ++i) {
    PollAbortAt(i);
    Map[sz(i)] = i;
  }
  --M;  // the point the first repetition joins
  int32_t Count = 1;
  for (int32_t i = M + 1; i <= N; ++i) {
    PollAbortAt(i);
    if (i < N && X[sz(i)] == X[sz(M)]) {
      A[sz(M)] += A[sz(i)];
      if (B) (*B)[sz(M)] += (*B)[sz(i)];
      ++Count;
      Map[sz(i)] = M;
      continue;
    }
    A[sz(M)] /= Count;
    if (B) (*B)[sz(M)] /= Count;
    if (i == N) break;
    Count = 1;
    ++M;
    X[sz(M)] = X[sz(i)];
    A[sz(M)] = A[sz(i)];
    if (B) (*B)[sz(M)] = (*B)[sz(i)];
    Map[sz(i)] = M;
  }
  return M + 1;
}

// Every point takes the delay of its merged point (Map[i] <= i).
void spreadMerged(int32_t N, const std::vector<int32_t>& Map, TZahlVector& Delay) {
  if (Map.empty()) return;
  for (int32_t i = N - 1; i >= 0; --i) {
    PollAbortAt(i);
    Delay[sz(i)] = Delay[sz(Map[sz(i)])];
  }
}

// Appends the delays of the slice, interpolating at the range's edges.
void appendDelays(const TCurveDataBase& S, const TProcessSlice& Sl, const TZahlVector& Dl, TCurveDataBase& D) {
  if (Sl.AddStart) {
    const int32_t a = Sl.Below(), b = Sl.Point(0);
    D.AddPoint(Sl.Range.Min, InterpolateLinear(Sl.Range.Min, S.GetX(a), S.GetX(b), Dl[sz(a)], Dl[sz(b)]), 0.0);
  }
  for (int32_t k = 0; k < Sl.Points(); ++k) {
    PollAbortAt(k);
    const int32_t i = Sl.Point(k);
    D.AddPoint(S.GetX(i), Dl[sz(i)], 0.0);
  }
  if (Sl.AddEnd) {
    const int32_t a = Sl.Point(Sl.Points() - 1), b = Sl.Above();
    D.AddPoint(Sl.Range.Max, InterpolateLinear(Sl.Range.Max, S.GetX(a), S.GetX(b), Dl[sz(a)], Dl[sz(b)]), 0.0);
  }
}

void delayOf(const TCurveDataBase& C, TZahlVector& Dl, double XMax) {
  if (C.IsPolarComplex())
    GroupDelayFromPhase(C, Dl, XMax);
  else
    GroupDelayFromComplex(C, Dl, XMax);
}

// Appends (magnitude, continuous phase), or the real value, of the slice.
void appendContinuous(const TCurveDataBase& S, const TProcessSlice& Sl, bool Amplitude, bool ListForm,
                      TZahlVector& Phase, TCurveDataBase& D) {
  TComplex V;
  if (S.IsComplex()) {
    GetContinuousPhaseVector(S, Phase, Sl.Range.Max);
    auto phaseAt = [&](double X, int32_t a, int32_t b) {
      return InterpolateLinear(X, S.GetX(a), S.GetX(b), Phase[sz(a)], Phase[sz(b)]);
    };
    if (Sl.AddStart)
      D.AddPoint(Sl.Range.Min, S.GetMagnitudeAtX(true, Sl.Range.Min), phaseAt(Sl.Range.Min, Sl.Below(), Sl.Point(0)));
    for (int32_t k = 0; k < Sl.Points(); ++k) {
      PollAbortAt(k);
      const int32_t i = Sl.Point(k);
      D.AddPoint(S.GetX(i), S.GetScaledMagnitude(i), Phase[sz(i)]);
    }
    if (Sl.AddEnd)
      D.AddPoint(Sl.Range.Max, S.GetMagnitudeAtX(true, Sl.Range.Max), phaseAt(Sl.Range.Max, Sl.Point(Sl.Points() - 1), Sl.Above()));
    return;
  }
  auto valueAt = [&](double X) {
    if (ListForm) {
      S.GetDisplayValueAtX(Amplitude ? bt_Ampl : bt_Real, true, X, true, V);
      return V.Re;
    }
    if (Amplitude) return S.GetMagnitudeAtX(true, X);
    S.GetScaledValueAtX(false, true, X, V);
    return V.Re;
  };
  auto valueOf = [&](int32_t i) {
    if (ListForm) {
      S.GetDisplayValue(Amplitude ? bt_Ampl : bt_Real, i, true, V);
      return V.Re;
    }
    if (Amplitude) return S.GetScaledMagnitude(i);
    S.GetScaledValue(i, false, V);
    return V.Re;
  };
  if (Sl.AddStart) D.AddPoint(Sl.Range.Min, valueAt(Sl.Range.Min), 0.0);
  for (int32_t k = 0; k < Sl.Points(); ++k) {
    PollAbortAt(k);
    const int32_t i = Sl.Point(k);
    D.AddPoint(S.GetX(i), valueOf(i), 0.0);
  }
  if (Sl.AddEnd) D.AddPoint(Sl.Range.Max, valueAt(Sl.Range.Max), 0.0);
}

std::string continuousHistory(bool Complex, bool Amplitude, const TRange& Range) {
  const std::string Head = Complex ? std::string(kContinuousPhase) + ", " : (Amplitude ? "Amplitude, " : "Real, ");
  return Head + RangeHistoryText(Range);
}

// Magnitude and continuous phase in place of the stored values of one curve.
void convertInPlace(TCurveDataBase& C, TZahlVector& Phase) {
  if (C.GetPointCount() <= 0) return;
  GetContinuousPhaseVector(C, Phase, 0.0);
  for (int32_t i = 0; i < C.GetPointCount(); ++i) {
    PollAbortAt(i);
    C.SetValue(i, C.GetScaledMagnitude(i), Phase[sz(i)]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Kernels

void GroupDelayFromComplex(const TCurveDataBase& Curve, TZahlVector& Out, double XMax) {
  int32_t N = pointsUpTo(Curve, XMax);
  const bool Falling = Curve.XDescending();
  TZahlVector Rising;
  TZahlVector& Delay = Falling ? Rising : Out;
  TZahlVector X, Re, Im, Y2Re, Y2Im;
  std::vector<int32_t> Map, Invalid;
  // handed back off this thread at the end, or when the job is stopped
  const TReleaseOnExit<TZahlVector> Release{&Rising, &X, &Re, &Im, &Y2Re, &Y2Im};
  const TReleaseOnExit<std::vector<int32_t>> ReleaseIndices{&Map, &Invalid};
  // Big blocks are cleared between abort checks.
  ResizePolled(X, sz(N));
  ResizePolled(Re, sz(N));
  ResizePolled(Im, sz(N));
  TComplex V;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const int32_t P = Falling ? Curve.RisingPoint(i) : i;
    X[sz(i)] = Curve.GetX(P);
    Curve.GetScaledValue(P, false, V);
    Re[sz(i)] = V.Re;
    Im[sz(i)] = V.Im;
  }
  // Real values, and complex ones whose phasor turns little from point to
  // point, take the splines through the real and imaginary parts; the phase
  // of sparse points (a flight time at the top of a log grid), a phase printed
  // to a step that makes much of its slope and frequencies printed with few
  // digits take the splines through the phase.
  bool Parts = !Curve.IsComplex();
  if (!Parts) {
    const auto DegAt = [&](int32_t i) { return std::atan2(Im[sz(i)], Re[sz(i)]) / kDegToRad; };
    Parts = turnsLittle(N, Re, Im) && !roundingMatters(N, DegAt);
    if (onPrintedGrid(Curve, N, Falling, X)) Parts = false;
  }
  const int32_t Total = N;
  N = mergeRepeated(N, X, Re, &Im, Map);
  if (N < 2) throw Exception(SNoValuesToProcess);
  if (Delay.size() < sz(Total)) ResizePolled(Delay, sz(Total));

  int32_t FirstValid = -1, LastValid = -1;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const double r = Re[sz(i)], m = Im[sz(i)];
    if (r * r + m * m > 1e-30) {
      if (FirstValid < 0) FirstValid = i;
      LastValid = i;
    } else {
      Invalid.push_back(i);
    }
  }
  const int32_t Usable = N - static_cast<int32_t>(Invalid.size());
  if (Parts) {
    // Natural splines through the parts; the slope at the left end of each
    // interval, for the last point at the right end of the last one.
    SplineSecondDerivatives(N, X, Re, true, 0.0, true, 0.0, Y2Re);
    SplineSecondDerivatives(N, X, Im, true, 0.0, true, 0.0, Y2Im);
    for (int32_t i = 0; i < N; ++i) {
      PollAbortAt(i);
      const bool LastPoint = i == N - 1;
      const size_t a = LastPoint ? sz(N - 2) : sz(i), b = a + 1;
      const double h = X[b] - X[a];
      const double dr = LastPoint ? (Re[b] - Re[a]) / h + h * (Y2Re[a] / 6.0 + Y2Re[b] / 3.0)
                                  : (Re[b] - Re[a]) / h - h * (Y2Re[a] / 3.0 + Y2Re[b] / 6.0);
      const double dm = LastPoint ? (Im[b] - Im[a]) / h + h * (Y2Im[a] / 6.0 + Y2Im[b] / 3.0)
                                  : (Im[b] - Im[a]) / h - h * (Y2Im[a] / 3.0 + Y2Im[b] / 6.0);
      const double r = Re[sz(i)], m = Im[sz(i)];
      const double M2 = r * r + m * m;
      // -(r m' - m r') / (2 pi M^2) on the unit phasor: no cancellation into
      // huge quotients for small values, and the magnitude of values near the
      // largest doubles taken without squaring them.
      const double M = std::isfinite(M2) ? std::sqrt(M2) : std::hypot(r, m);
      Delay[sz(i)] = M2 > 1e-30 ? -((r / M) * dm - (m / M) * dr) / (kTwoPi * M) : -(dm - dr) / kTwoPi;
    }
  } else if (Usable >= 2 && Curve.IsComplex()) {
    // the step the phases were printed to, read before the rotation below
    const double Quantum =
        phaseQuantum(N, [&](int32_t i) { return std::atan2(Im[sz(i)], Re[sz(i)]) / kDegToRad; });
    // The spline follows the phase with the mean delay taken out, which is
    // added back below: a cubic does not follow a phase that turns by tens of
    // degrees from point to point (a flight time on a log grid), but the rest
    // of it.
    const double Tau = MeanPhaseDelay(N, X.data(), Re.data(), Im.data());
    if (Tau != 0.0) {
      for (int32_t i = 0; i < N; ++i) {
        PollAbortAt(i);
        const double W = kTwoPi * X[sz(i)] * Tau, c = std::cos(W), s = std::sin(W);
        const double r = Re[sz(i)], m = Im[sz(i)];
        Re[sz(i)] = r * c - m * s;
        Im[sz(i)] = r * s + m * c;
      }
    }
    // The spline runs through the phase of the points of usable magnitude,
    // each step taken the shorter way round (with the mean delay out, steps
    // stay well within half a turn): the delay depends on the phase alone, and
    // a level that falls by tens of dB over a few points (a low-pass rolling
    // off at the top of a log grid) bends the parts far more than the phase
    // turns. Without points of zero magnitude X and Re serve as the spline's
    // arrays; else the valid points are gathered (X stays for the filling
    // below).
    TZahlVector Xv, Pv;
    const TReleaseOnExit<TZahlVector> ReleaseGathered{&Xv, &Pv};
    const bool Gather = !Invalid.empty();
    if (Gather) {
      ResizePolled(Xv, sz(Usable));
      ResizePolled(Pv, sz(Usable));
    }
    TZahlVector& Xs = Gather ? Xv : X;
    TZahlVector& Ph = Gather ? Pv : Re;
    double Pr = 0.0, Pm = 0.0, Phase = 0.0;
    for (int32_t i = 0, k = 0; i < N; ++i) {
      PollAbortAt(i);
      const double r = Re[sz(i)], m = Im[sz(i)];
      if (!(r * r + m * m > 1e-30)) continue;
      // The step from the previous point: the angle of z conj(z_prev), on the
      // unit phasors (no overflow for large values).
      const double M = std::hypot(r, m), u = r / M, w = m / M;
      Phase = k == 0 ? std::atan2(w, u) : Phase + std::atan2(w * Pr - u * Pm, u * Pr + w * Pm);
      Pr = u;
      Pm = w;
      Xs[sz(k)] = X[sz(i)];
      Ph[sz(k)] = Phase;
      ++k;
    }
    smoothLocally(Usable, Xs, Ph, 0.5 * Quantum * kDegToRad);
    TZahlVector& D = Y2Re;
    splineSlopes(Usable, Xs, Ph, false, Y2Re, D);
    for (int32_t i = 0, k = 0; i < N; ++i) {
      PollAbortAt(i);
      if (Gather && !(Re[sz(i)] * Re[sz(i)] + Im[sz(i)] * Im[sz(i)] > 1e-30)) continue;
      Delay[sz(i)] = Tau - D[sz(k)] / kTwoPi;
      ++k;
    }
  } else {
    // A single point of usable magnitude among points that turn far or were
    // printed: the splines through the parts as they are.
    TZahlVector& DR = Y2Re;
    TZahlVector& DM = Y2Im;
    splineSlopes(N, X, Re, false, Y2Re, DR);
    splineSlopes(N, X, Im, false, Y2Im, DM);
    for (int32_t i = 0; i < N; ++i) {
      PollAbortAt(i);
      const double r = Re[sz(i)], m = Im[sz(i)];
      const double M2 = r * r + m * m;
      const double M = std::isfinite(M2) ? std::sqrt(M2) : std::hypot(r, m);
      Delay[sz(i)] = M2 > 1e-30 ? -((r / M) * DM[sz(i)] - (m / M) * DR[sz(i)]) / (kTwoPi * M)
                                : -(DM[sz(i)] - DR[sz(i)]) / kTwoPi;
    }
  }
  // Invalid points take the delay of their valid neighbours, run by run.
  for (size_t q = 0; FirstValid >= 0 && q < Invalid.size();) {
    PollAbortAt(static_cast<int64_t>(q));
    size_t e = q;
    while (e + 1 < Invalid.size() && Invalid[e + 1] == Invalid[e] + 1) ++e;
    const int32_t Next = Invalid[e] + 1;  // the valid point after the run
    for (size_t k = q; k <= e; ++k) {
      const int32_t i = Invalid[k];
      if (i < FirstValid)
        Delay[sz(i)] = Delay[sz(FirstValid)];
      else if (i > LastValid)
        Delay[sz(i)] = Delay[sz(LastValid)];
      else
        Delay[sz(i)] = InterpolateLinear(X[sz(i)], X[sz(i - 1)], X[sz(Next)], Delay[sz(i - 1)], Delay[sz(Next)]);
    }
    q = e + 1;
  }
  spreadMerged(Total, Map, Delay);
  if (Falling) scatterRising(Curve, Total, Rising, Out);
}

void GroupDelayFromPhase(const TCurveDataBase& Curve, TZahlVector& Out, double XMax) {
  const int32_t N = pointsUpTo(Curve, XMax);
  const bool Falling = Curve.XDescending();
  TZahlVector Rising;
  TZahlVector& Delay = Falling ? Rising : Out;
  TZahlVector X, Phi, Work, D;
  std::vector<int32_t> Map;
  const TReleaseOnExit<TZahlVector> Release{&Rising, &X, &Phi, &Work, &D};
  const TReleaseOnExit<std::vector<int32_t>> ReleaseMap{&Map};
  ResizePolled(X, sz(N));
  ResizePolled(Phi, sz(N));
  TComplex V;
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const int32_t P = Falling ? Curve.RisingPoint(i) : i;
    X[sz(i)] = Curve.GetX(P);
    Curve.GetScaledValue(P, true, V);
    Phi[sz(i)] = V.Im * kDegToRad;
  }
  // The natural spline through the phase where it turns little from point to
  // point; a phase printed to a step that makes much of its slope, frequencies
  // printed with few digits and a phase turning far between sparse points
  // take the smoothest phase within the rounding and ends that bend with it.
  const auto DegAt = [&](int32_t i) { return Phi[sz(i)] / kDegToRad; };
  bool Natural = !roundingMatters(N, DegAt);
  for (int32_t i = 1; i < N && Natural; ++i) {
    PollAbortAt(i);
    Natural = std::fabs(Phi[sz(i)] - Phi[sz(i - 1)]) <= 0.25 * std::numbers::pi;
  }
  if (onPrintedGrid(Curve, N, Falling, X)) Natural = false;
  const int32_t M = mergeRepeated(N, X, Phi, nullptr, Map);
  if (M < 2) throw Exception(SNoValuesToProcess);
  if (!Natural) smoothLocally(M, X, Phi, 0.5 * phaseQuantum(M, DegAt) * kDegToRad);
  splineSlopes(M, X, Phi, Natural, Work, D);
  if (Delay.size() < sz(N)) ResizePolled(Delay, sz(N));
  for (int32_t i = 0; i < M; ++i) {
    PollAbortAt(i);
    Delay[sz(i)] = -D[sz(i)] / kTwoPi;
  }
  spreadMerged(N, Map, Delay);
  if (Falling) scatterRising(Curve, N, Rising, Out);
}

// ---------------------------------------------------------------------------
// Group delay

void GroupDelayList(const TCurveDataListBase& Source, TCurveDataListBase& Dest, const TProcessProgressEvent& Callback) {
  if (&Source == &Dest) {
    GroupDelayList(*CopyOfList(Source), Dest, Callback);
    return;
  }
  if (Source.GetCount() == 0) throw Exception(SNoValuesToProcess);
  const TCurveDataGraph& Ref = *Source.GetCurve(0);
  TProcessSlice RefSlice;
  if (!GetProcessSlice(Ref, RefSlice)) throw Exception(SNoValuesToProcess);
  const int32_t N = std::min(Source.GetCount(), Dest.GetCount());
  CheckMemoryForPoints(Ref.GetPointCount() + int64_t{RefSlice.Count()} * N);
  Dest.AllocateAll(RefSlice.Count(), false);
  try {
    TZahlVector Dl;
    const TReleaseOnExit<TZahlVector> Release{&Dl};
    for (int32_t i = 0; i < N; ++i) {
      const TCurveDataGraph& S = *Source.GetCurve(i);
      TCurveDataGraph& D = *Dest.GetCurve(i);
      TProcessSlice Sl;
      if (GetListCurveSlice(Ref, RefSlice, S, i, Sl)) {
        delayOf(S, Dl, RefSlice.Range.Max);
        FitDestCurve(D, Sl.Count(), false);
        appendDelays(S, Sl, Dl, D);
      }
      CheckProcessAborted(i, 1, Callback);
    }
    Dest.AddHistory(std::string(kGroupDelay) + ", " + FreqRangeHistoryText(RefSlice.Range));
  } catch (...) {
    Dest.CheckCurves();
    throw;
  }
  Dest.CheckCurves();
}

void GroupDelayCurve(const TCurveDataGraph& Source, TCurveDataGraph& Dest) {
  if (&Source == &Dest) {
    GroupDelayCurve(*CopyOfCurve(Source), Dest);
    return;
  }
  TProcessSlice Sl;
  if (!GetProcessSlice(Source, Sl)) return;
  CheckMemoryForPoints(Source.GetPointCount() + int64_t{Sl.Count()});
  TZahlVector Dl;
  const TReleaseOnExit<TZahlVector> Release{&Dl};
  delayOf(Source, Dl, Sl.Range.Max);
  Dest.Init(Sl.Count(), 0);
  try {
    appendDelays(Source, Sl, Dl, Dest);
    Dest.AddHistory(std::string(kGroupDelay) + ", " + FreqRangeHistoryText(Sl.Range));
  } catch (...) {
    Dest.UpdateXRange();
    throw;
  }
  Dest.UpdateXRange();
}

void GroupDelayListInPlace(TCurveDataListBase& List, const TProcessProgressEvent& Callback) {
  const int32_t N = List.GetCount();
  if (N == 0) return;
  TCurveScalingRec Kept;
  List.TakeScaling(Kept);
  try {
    int64_t Total = 0;
    for (int32_t i = 0; i < N; ++i) Total += List.GetCurve(i)->GetPointCount();
    CheckMemoryForPoints(2 * Total);
    std::vector<TZahlVector> Xs(sz(N)), Delays(sz(N));
    struct TRelease {
      std::vector<TZahlVector>& A;
      std::vector<TZahlVector>& B;
      ~TRelease() {
        ReleaseVectorsInBackground(A);
        ReleaseVectorsInBackground(B);
      }
    } release{Xs, Delays};
    for (int32_t i = 0; i < N; ++i) {
      const TCurveDataGraph& C = *List.GetCurve(i);
      if (C.GetPointCount() > 0) {
        GroupDelayFromComplex(C, Delays[sz(i)], 0.0);
        ResizePolled(Xs[sz(i)], sz(C.GetPointCount()));
        for (int32_t k = 0; k < C.GetPointCount(); ++k) {
          PollAbortAt(k);
          Xs[sz(i)][sz(k)] = C.GetX(k);
        }
      }
      CheckProcessAborted(i, 1, Callback);
    }
    List.AllocateAll(static_cast<int32_t>(Xs[0].size()), false);
    for (int32_t i = 0; i < N; ++i) {
      TCurveDataGraph& C = *List.GetCurve(i);
      const int32_t Count = static_cast<int32_t>(Xs[sz(i)].size());
      FitDestCurve(C, Count, false);
      for (int32_t k = 0; k < Count; ++k) {
        PollAbortAt(k);
        C.AddPoint(Xs[sz(i)][sz(k)], Delays[sz(i)][sz(k)], 0.0);
      }
    }
    List.AddHistory(kGroupDelay);
  } catch (...) {
    List.CheckCurves();
    List.SetScaling(Kept);
    throw;
  }
  List.CheckCurves();
  List.SetScaling(Kept);
}

void GroupDelayCurveInPlace(TCurveDataGraph& Curve) {
  const int32_t N = Curve.GetPointCount();
  if (N == 0) return;
  TCurveScalingRec Kept;
  Curve.TakeScaling(Kept);
  try {
    CheckMemoryForPoints(2 * int64_t{N});
    TZahlVector Dl, X;
    const TReleaseOnExit<TZahlVector> Release{&Dl, &X};
    ResizePolled(X, sz(N));
    GroupDelayFromComplex(Curve, Dl, 0.0);
    for (int32_t k = 0; k < N; ++k) {
      PollAbortAt(k);
      X[sz(k)] = Curve.GetX(k);
    }
    Curve.Init(N, 0);
    for (int32_t k = 0; k < N; ++k) {
      PollAbortAt(k);
      Curve.AddPoint(X[sz(k)], Dl[sz(k)], 0.0);
    }
    Curve.AddHistory(kGroupDelay);
  } catch (...) {
    Curve.UpdateXRange();
    Curve.Scaling = Kept;
    throw;
  }
  Curve.UpdateXRange();
  Curve.Scaling = Kept;
}

// ---------------------------------------------------------------------------
// Continuous phase

void ContinuousPhaseList(const TCurveDataListBase& Source, TCurveDataListBase& Dest, bool Amplitude,
                         const TProcessProgressEvent& Callback) {
  if (&Source == &Dest) {
    ContinuousPhaseList(*CopyOfList(Source), Dest, Amplitude, Callback);
    return;
  }
  if (Source.GetCount() == 0) throw Exception(SNoValuesToProcess);
  const TCurveDataGraph& Ref = *Source.GetCurve(0);
  CheckAbscissaUnique(Ref);
  TProcessSlice RefSlice;
  if (!GetProcessSlice(Ref, RefSlice)) throw Exception(SNoValuesToProcess);
  const int32_t N = std::min(Source.GetCount(), Dest.GetCount());
  const bool Complex = Ref.IsComplex();
  CheckMemoryForPoints(Ref.GetPointCount() + int64_t{RefSlice.Count()} * N);
  Dest.AllocateAll(RefSlice.Count(), Complex);
  try {
    TZahlVector Phase;
    const TReleaseOnExit<TZahlVector> Release{&Phase};
    for (int32_t i = 0; i < N; ++i) {
      const TCurveDataGraph& S = *Source.GetCurve(i);
      TCurveDataGraph& D = *Dest.GetCurve(i);
      TProcessSlice Sl;
      if (GetListCurveSlice(Ref, RefSlice, S, i, Sl)) {
        FitDestCurve(D, Sl.Count(), Complex);
        appendContinuous(S, Sl, Amplitude, true, Phase, D);
      }
      CheckProcessAborted(i, 1, Callback);
    }
    Dest.AddHistory(continuousHistory(Complex, Amplitude, RefSlice.Range));
  } catch (...) {
    Dest.SetContinuousPhase(true);
    Dest.CheckCurves();
    throw;
  }
  Dest.SetContinuousPhase(true);
  Dest.CheckCurves();
}

void ContinuousPhaseCurveCopy(const TCurveDataGraph& Source, TCurveDataGraph& Dest, bool Amplitude) {
  if (&Source == &Dest) {
    ContinuousPhaseCurveCopy(*CopyOfCurve(Source), Dest, Amplitude);
    return;
  }
  CheckAbscissaUnique(Source);
  TProcessSlice Sl;
  if (!GetProcessSlice(Source, Sl)) return;
  CheckMemoryForPoints(Source.GetPointCount() + int64_t{Sl.Count()});
  Dest.Init(Sl.Count(), Source.IsComplex() ? 1 : 0);
  try {
    TZahlVector Phase;
    const TReleaseOnExit<TZahlVector> Release{&Phase};
    appendContinuous(Source, Sl, Amplitude, false, Phase, Dest);
    Dest.AddHistory(continuousHistory(Source.IsComplex(), Amplitude, Sl.Range));
  } catch (...) {
    Dest.SetContinuousPhase(true);
    Dest.UpdateXRange();
    throw;
  }
  Dest.SetContinuousPhase(true);
  Dest.UpdateXRange();
}

void ContinuousPhaseListInPlace(TCurveDataListBase& List, const TProcessProgressEvent& Callback) {
  const int32_t N = List.GetCount();
  if (N == 0) return;
  CheckAbscissaUnique(*List.GetCurve(0));
  CheckMemoryForPoints(List.GetCurve(0)->GetPointCount());
  TCurveScalingRec Kept;
  List.TakeScaling(Kept);
  auto finish = [&] {
    List.SetContinuousPhase(true);
    List.CheckCurves();
    List.SetScaling(Kept);
  };
  try {
    TZahlVector Phase;
    const TReleaseOnExit<TZahlVector> Release{&Phase};
    for (int32_t i = 0; i < N; ++i) {
      convertInPlace(*List.GetCurve(i), Phase);
      CheckProcessAborted(i, 1, Callback);
    }
    List.AddHistory(std::string(kContinuousPhase) + " f->f");
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void ContinuousPhaseCurve(TCurveDataGraph& Curve) {
  if (Curve.GetPointCount() <= 0) return;
  CheckAbscissaUnique(Curve);
  CheckMemoryForPoints(Curve.GetPointCount());
  TCurveScalingRec Kept;
  Curve.TakeScaling(Kept);
  auto finish = [&] {
    Curve.SetContinuousPhase(true);
    Curve.UpdateXRange();
    Curve.Scaling = Kept;
  };
  try {
    TZahlVector Phase;
    const TReleaseOnExit<TZahlVector> Release{&Phase};
    convertInPlace(Curve, Phase);
    Curve.AddHistory(std::string(kContinuousPhase) + " f->f");
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace kelo
