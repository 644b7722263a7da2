#include "foundation/math/phase_delay.h"

#include <cmath>
#include <numbers>

#include "foundation/core/abort.h"

namespace kelo {

void TMeanDelay::Add(double X, double P) {
  if (!std::isfinite(P) || !std::isfinite(X)) return;
  if (Steps_++ == 0) {
    X0_ = X;
  } else {
    // The step the mean slope so far foretells (the first goes the shorter
    // way). Along many points the slope is renewed every 16th step only: no
    // division in the chain of sums.
    if ((Steps_ < 256 || (Steps_ & 15) == 0) && X1_ > X0_) Slope_ = Sum_ / (X1_ - X0_);
    const double Foretold = Slope_ * (X - X1_);
    const double D = P - Prev_ - Foretold;
    Sum_ += Foretold + (D - Turn_ * std::nearbyint(D * PerTurn_));
  }
  Prev_ = P;
  X1_ = X;
}

double TMeanDelay::Delay() const {
  const double T = X1_ > X0_ ? -Sum_ / (Turn_ * (X1_ - X0_)) : 0.0;
  return std::isfinite(T) ? T : 0.0;
}

double MeanPhaseDelay(int32_t N, const double* X, const double* Re, const double* Im) {
  TMeanDelay Mean(2.0 * std::numbers::pi);
  for (int32_t i = 0; i < N; ++i) {
    PollAbortAt(i);
    const double r = Re[i], m = Im[i];
    if (r * r + m * m > 1e-30 && std::isfinite(r) && std::isfinite(m)) Mean.Add(X[i], std::atan2(m, r));
  }
  return Mean.Delay();
}

}  // namespace kelo
