#include "curvedata/processing/unwrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "curvedata/model/curve.h"
#include "curvedata/model/release_arrays.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/math/interpolation.h"
#include "foundation/math/numeric.h"
#include "foundation/math/phase_delay.h"

namespace kelo {

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

inline double wrappedDeg(double Re, double Im) { return SafeArcTan2(Im, Re) * kRadToDeg; }

class Unwrapper {
 public:
  Unwrapper(int32_t N, const double* Re, const double* Im, double* Phase)
      : n_(N), re_(Re), im_(Im), phase_(Phase) {}

  void Run() {
    // A damaged point (not finite) must not make every other point weak.
    double Sum = 0.0;
    for (int32_t k = 0; k < n_; ++k) {
      PollAbortAt(k);
      const double S = std::fabs(re_[k]) + std::fabs(im_[k]);
      if (std::isfinite(S)) Sum += S;
    }
    a_ = 1e-70 * Sum / n_;
    if (a_ <= 1e-100) {
      std::fill(phase_, phase_ + n_, 0.0);
      return;
    }

    phase_[0] = phi(0);
    double f = phase_[0];
    bool prevStrong = strong(0);
    int32_t lastStrong = prevStrong ? 0 : -1;
    int32_t k = 1;
    int64_t polled = 0;
    while (k < n_) {
      if (k - polled >= kAbortPollChunk) {
        polled = k;
        PollAbort();
      }
      double u = phi(k);
      int32_t E = 0;
      double Value;
      const bool isStrong = strong(k);
      if (isStrong) {
        // A strong point after a weak one ends a run already decided: no turn.
        if (prevStrong) {
          const double D = u - f;
          if (!exact180(D)) {
            // The shorter way round: a step of more than a quarter turn (an
            // acoustic delay between the points of a log grid) is no wrap.
            if (std::fabs(D) > 180.0) countTurn(u);
          } else {
            halfTurn(u, D);
          }
        }
        Value = turns() + u;
        lastStrong = k;
      } else {
        // A run of weak points takes one value decided by the strong points around it.
        int32_t j = k + 1;
        while (j < n_ && !strong(j)) ++j;
        const bool Ahead = j < n_;
        if (!Ahead) j = n_ - 1;
        E = std::max(0, j - k - 1);
        if (!Ahead) {
          u = 0.0;
          Value = turns();
        } else {
          const double Pb = lastStrong >= 0 ? phi(lastStrong) : 0.0;
          const double Pf = phi(j);
          const double D = Pf - Pb;
          if (!exact180(D)) {
            if (std::fabs(D) > 180.0) {
              countTurn(Pf);
              // The run sits on the boundary the phase crossed, between its neighbours.
              u = g_ > 0 ? -180.0 : 180.0;
            } else {
              u = 0.0;
            }
            Value = turns() + u;
          } else {
            // The weak points' own phase means nothing: the strong point ahead
            // decides the direction, the run lies halfway.
            const double Before = phase_[k - 1];
            halfTurn(Pf, D);
            Value = 0.5 * (Before + turns() + Pf);
            u = Value - turns();
          }
        }
      }
      for (int32_t q = k; q <= k + E; ++q) phase_[q] = Value;
      f = u;
      prevStrong = isStrong;
      k += E + 1;
    }
  }

 private:
  double phi(int32_t k) const { return wrappedDeg(re_[k], im_[k]); }
  bool strong(int32_t k) const { return re_[k] * re_[k] + im_[k] * im_[k] >= a_; }
  bool exact180(double D) const { return std::fabs(std::fabs(D) - 180.0) < a_; }
  double turns() const { return static_cast<double>(l_) * 360.0; }

  void countTurn(double u) {
    g_ = u < 0.0 ? 1 : -1;
    l_ += g_;
  }

  // A jump of exactly half a turn follows the last turn direction; with none
  // yet, a step down counts one turn up. A step up then stays as it is (the
  // plain "u <= 0" test would put the point a turn and a half away).
  void halfTurn(double u, double D) {
    if (g_ > 0) {
      if (u < 0.0) ++l_;
    } else if (g_ < 0) {
      if (u > 0.0) --l_;
    } else if (u <= 0.0 && D < 0.0) {
      ++l_;
    }
  }

  int32_t n_;
  const double* re_;
  const double* im_;
  double* phase_;
  double a_ = 0.0;
  int64_t l_ = 0;
  int32_t g_ = 0;
};

}  // namespace

bool UnwrapPhaseDeg(int32_t N, const double* Re, const double* Im, double* Phase) {
  if (N < 1) return false;
  Unwrapper(N, Re, Im, Phase).Run();
  return true;
}

bool UnwrapPhaseDeg(int32_t N, const TZahlVector& Re, const TZahlVector& Im, TZahlVector& Phase) {
  if (N < 1) return false;
  const size_t Need = static_cast<size_t>(N);
  if (Re.size() < Need || Im.size() < Need) throw ERangeError();
  if (Phase.size() < Need) Phase.resize(Need);
  return UnwrapPhaseDeg(N, Re.data(), Im.data(), Phase.data());
}

void GetContinuousPhaseVector(const TCurveDataBase& Curve, TZahlVector& Phase, double X) {
  const TPointSpan Span = PointsUpTo(Curve, X);
  const int32_t M = Span.Count();
  if (M <= 0) return;
  // Output only: what it held before does not matter.
  if (Phase.size() < static_cast<size_t>(Span.Hi) + 1)
    ResizePolled(Phase, std::max(static_cast<size_t>(Span.Hi) + 1, static_cast<size_t>(Curve.GetPointCount())));
  TComplex V;
  if (Curve.IsPolarComplex()) {
    for (int32_t k = Span.Lo; k <= Span.Hi; ++k) {
      PollAbortAt(k);
      Curve.GetScaledValue(k, true, V);
      Phase[static_cast<size_t>(k)] = V.Im;
    }
    return;
  }
  if (M <= 2) {
    for (int32_t k = Span.Lo; k <= Span.Hi; ++k) {
      Curve.GetScaledValue(k, false, V);
      Phase[static_cast<size_t>(k)] = wrappedDeg(V.Re, V.Im);
    }
    return;
  }
  // Unwrapped from the lowest abscissa up: under a negative x stretch the
  // points are read backwards and their phases turned round into place.
  const bool Falling = Curve.XDescending();
  const size_t Size = static_cast<size_t>(M);
  TZahlVector Re, Im, Own;
  const TReleaseOnExit<TZahlVector> Release{&Re, &Im, &Own};
  ResizePolled(Re, Size);
  ResizePolled(Im, Size);
  ResizePolled(Own, Size);
  const auto XAt = [&](int32_t k) { return Curve.GetX(Falling ? Span.Hi - k : k); };
  bool Rising = true;
  double MaxStep = 0.0, LastX = 0.0;
  TMeanDelay Mean(360.0);
  for (int32_t k = 0; k < M; ++k) {
    PollAbortAt(k);
    Curve.GetScaledValue(Falling ? Span.Hi - k : k, false, V);
    const double Xk = XAt(k);
    if (k > 0) {
      Rising = Rising && Xk >= LastX;
      MaxStep = std::max(MaxStep, Xk - LastX);
    }
    LastX = Xk;
    Re[static_cast<size_t>(k)] = V.Re;
    Im[static_cast<size_t>(k)] = V.Im;
    // NaN marks a point without a phase of its own.
    const bool HasPhase = (V.Re != 0.0 || V.Im != 0.0) && std::isfinite(V.Re) && std::isfinite(V.Im);
    Own[static_cast<size_t>(k)] = HasPhase ? wrappedDeg(V.Re, V.Im) : std::numeric_limits<double>::quiet_NaN();
    Mean.Add(Xk, Own[static_cast<size_t>(k)]);
  }
  // The turns are decided with the mean delay taken out: a flight time turns
  // the phase by more than half a turn between the sparse points at the top of
  // a log grid (or across a gap), which no step-by-step rule can tell from a wrap.
  // Dense data, where it turns the phase by less than an eighth of a turn from
  // point to point, are unwrapped as they are.
  double Tau = Rising && std::isfinite(MaxStep) ? Mean.Delay() : 0.0;
  if (!(std::fabs(Tau) * MaxStep * 360.0 > 45.0)) Tau = 0.0;
  if (Tau != 0.0)
    for (int32_t k = 0; k < M; ++k) {
      PollAbortAt(k);
      const double W = 2.0 * std::numbers::pi * XAt(k) * Tau, c = std::cos(W), s = std::sin(W);
      const double r = Re[static_cast<size_t>(k)], m = Im[static_cast<size_t>(k)];
      Re[static_cast<size_t>(k)] = r * c - m * s;
      Im[static_cast<size_t>(k)] = r * s + m * c;
    }
  Smooth5(M, Re);
  Smooth5(M, Im);
  double* Out = Phase.data() + Span.Lo;
  UnwrapPhaseDeg(M, Re.data(), Im.data(), Out);
  // The smoothed values only decide the turns: each point keeps its own phase
  // (the smoothing turns a phase that moves fast between points by degrees).
  for (int32_t k = 0; k < M; ++k) {
    PollAbortAt(k);
    if (Tau != 0.0) Out[k] -= 360.0 * XAt(k) * Tau;
    const double P = Own[static_cast<size_t>(k)];
    if (std::isfinite(P)) Out[k] = P + 360.0 * std::nearbyint((Out[k] - P) / 360.0);
  }
  const double T = std::trunc(Out[0] / 360.0) * 360.0;
  if (T != 0.0)
    for (int32_t k = 0; k < M; ++k) Out[k] -= T;
  if (Falling) std::reverse(Out, Out + M);
}

void PolarValueAtX(const TCurveDataBase& Curve, const TZahlVector& Phase, const TPointSpan& Span, double X,
                   double& Mag, double& PhaseDeg) {
  const int32_t i = Curve.IndexAt(X);
  if (Span.Holds(i) && Span.Holds(i + 1)) {
    const double X1 = Curve.GetX(i), X2 = Curve.GetX(i + 1);
    Mag = InterpolateLinear(X, X1, X2, Curve.GetScaledMagnitude(i), Curve.GetScaledMagnitude(i + 1));
    PhaseDeg = InterpolateLinear(X, X1, X2, Phase[static_cast<size_t>(i)], Phase[static_cast<size_t>(i + 1)]);
    return;
  }
  const int32_t L = std::clamp(i, Span.Lo, Span.Hi);
  Mag = Curve.GetScaledMagnitude(L);
  PhaseDeg = Phase[static_cast<size_t>(L)];
}

}  // namespace kelo
