#pragma once
// Curves, lists and an owner graph with a processing window, made by the tests
// of the phase, merge, formula and combination engines, and the group delay of
// the natural splines through a response's real and imaginary parts.
#include <complex>
#include <numbers>
#include <vector>

#include "curvedata/model/tests/support/curve_fixtures.h"

namespace kelo::phasetest {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

using testsupport::Abscissae;
using testsupport::Axis;
using testsupport::ComplexCurve;
using testsupport::EdgeGraph;
using testsupport::EmptyCurve;
using testsupport::LogAxis;
using testsupport::MessageOf;
using testsupport::PointOf;
using testsupport::PolarCurve;
using testsupport::RealCurve;

// Slopes at the points of the natural cubic spline through (X, Y), solved
// here on its own: the left end of each interval, the right end of the last
// one for the last point.
inline std::vector<double> NaturalSplineSlopes(const std::vector<double>& X, const std::vector<double>& Y) {
  const size_t N = X.size();
  std::vector<double> H(N - 1), M(N, 0.0);
  for (size_t i = 0; i + 1 < N; ++i) H[i] = X[i + 1] - X[i];
  if (N > 2) {
    // h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (slope[i] - slope[i-1]), M at the ends 0
    std::vector<double> Diag(N, 0.0), Rhs(N, 0.0);
    for (size_t i = 1; i + 1 < N; ++i) {
      Diag[i] = 2.0 * (H[i - 1] + H[i]);
      Rhs[i] = 6.0 * ((Y[i + 1] - Y[i]) / H[i] - (Y[i] - Y[i - 1]) / H[i - 1]);
    }
    for (size_t i = 2; i + 1 < N; ++i) {
      const double F = H[i - 1] / Diag[i - 1];
      Diag[i] -= F * H[i - 1];
      Rhs[i] -= F * Rhs[i - 1];
    }
    for (size_t i = N - 2; i >= 1; --i) M[i] = (Rhs[i] - (i + 2 < N ? H[i] * M[i + 1] : 0.0)) / Diag[i];
  }
  std::vector<double> D(N);
  for (size_t i = 0; i + 1 < N; ++i) D[i] = (Y[i + 1] - Y[i]) / H[i] - H[i] * (2.0 * M[i] + M[i + 1]) / 6.0;
  D[N - 1] = (Y[N - 1] - Y[N - 2]) / H[N - 2] + H[N - 2] * (M[N - 2] + 2.0 * M[N - 1]) / 6.0;
  return D;
}

// The group delay from the natural splines through the real and imaginary
// parts: -(re im' - im re') / (2 pi |z|^2) at points of usable magnitude; the
// others take their valid neighbours' delay (the nearest one at the ends, on
// the straight line between them inside).
inline std::vector<double> DelayThroughTheParts(const std::vector<double>& X,
                                                const std::vector<std::complex<double>>& Z) {
  std::vector<double> Re, Im;
  for (const auto& z : Z) Re.push_back(z.real()), Im.push_back(z.imag());
  const std::vector<double> DR = NaturalSplineSlopes(X, Re), DM = NaturalSplineSlopes(X, Im);
  const size_t N = X.size();
  std::vector<double> D(N);
  std::vector<bool> Valid(N);
  for (size_t i = 0; i < N; ++i) {
    const double M2 = std::norm(Z[i]);
    Valid[i] = M2 > 1e-30;
    D[i] = Valid[i] ? -(Re[i] * DM[i] - Im[i] * DR[i]) / (2 * kPi * M2) : -(DM[i] - DR[i]) / (2 * kPi);
  }
  for (size_t i = 0; i < N; ++i) {
    if (Valid[i]) continue;
    size_t Before = i, After = i;
    while (Before > 0 && !Valid[Before]) --Before;
    while (After + 1 < N && !Valid[After]) ++After;
    if (!Valid[Before] && !Valid[After]) continue;
    if (!Valid[Before]) D[i] = D[After];
    else if (!Valid[After]) D[i] = D[Before];
    else D[i] = D[Before] + (D[After] - D[Before]) * (X[i] - X[Before]) / (X[After] - X[Before]);
  }
  return D;
}

}  // namespace kelo::phasetest
