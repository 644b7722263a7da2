// Normalisation of curves and the synthetic test responses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "curvedata/model/normalise.h"
#include "foundation/core/errors.h"
#include "foundation/math/acoustics.h"

namespace kelo {
namespace {

constexpr double Pi = std::numbers::pi;

std::unique_ptr<TCurveDataGraph> ComplexCurve(const std::vector<double>& Xs,
                                              const std::vector<std::complex<double>>& Vs) {
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(Xs.size()), true, "c");
  for (size_t i = 0; i < Xs.size(); ++i) C->AddPoint(Xs[i], Vs[i].real(), Vs[i].imag());
  C->UpdateXRange();
  return C;
}

std::unique_ptr<TCurveDataGraph> RealCurve(const std::vector<double>& Xs, const std::vector<double>& Vs) {
  auto C = std::make_unique<TCurveDataGraph>(nullptr, static_cast<int32_t>(Xs.size()), false, "r");
  for (size_t i = 0; i < Xs.size(); ++i) C->AddPoint(Xs[i], Vs[i], 0.0);
  C->UpdateXRange();
  return C;
}

std::unique_ptr<TCurveDataGraph> Empty(int32_t N, bool Complex) {
  return std::make_unique<TCurveDataGraph>(nullptr, N, Complex, "d");
}

std::complex<double> PointOf(const TCurveDataBase& C, int32_t i) {
  TComplex V;
  C.GetPoint(i, V);
  if (C.IsPolarComplex()) return std::polar(V.Re, V.Im * Pi / 180);
  return {V.Re, V.Im};
}

const std::vector<double> Xs{10, 20, 30, 40};
const std::vector<std::complex<double>> Vs{{1, 1}, {-2, 0.5}, {0.25, -3}, {4, 4}};

TEST(Normalise, ByValuesAndBackRestoresTheCurve) {
  auto Src = ComplexCurve(Xs, Vs);
  struct Case {
    int32_t Type;
    double V1, V2;
  };
  const Case Cases[] = {{1, 2.5, 0}, {5, 30, 0}, {6, 1, -2}};
  for (const Case& C : Cases) {
    auto Norm = Empty(4, true);
    NormalizeCurveToValues(*Src, *Norm, 0, 3, 0, C.Type, C.V1, C.V2);
    Norm->UpdateXRange();
    ASSERT_EQ(Norm->Count, 4);
    auto Back = Empty(4, true);
    NormalizeCurveToValues(*Norm, *Back, 0, 3, 1, C.Type, C.V1, C.V2);
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(Back->GetX(i), Xs[i]);
      EXPECT_NEAR(std::abs(PointOf(*Back, i) - Vs[i]), 0.0, 1e-12) << C.Type << " " << i;
    }
  }
  // Type 6 divides by the complex reference.
  auto Norm = Empty(4, true);
  NormalizeCurveToValues(*Src, *Norm, 0, 3, 0, 6, 1, -2);
  const std::complex<double> Ref(1, -2);
  for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(PointOf(*Norm, i) - Vs[i] / Ref), 0.0, 1e-12);
}

TEST(Normalise, ZeroReferenceDividesByTheFloor) {
  auto Src = RealCurve({1, 2, 3}, {1e-15, -2e-15, 3});
  auto Dest = Empty(3, false);
  NormalizeCurveToValues(*Src, *Dest, 0, 2, 0, 1, 0.0, 0.0);
  TComplex V;
  Dest->GetPoint(0, V);
  EXPECT_DOUBLE_EQ(V.Re, 1.0);
  Dest->GetPoint(1, V);
  EXPECT_DOUBLE_EQ(V.Re, 2.0);  // magnitude of the real value
  Dest->GetPoint(2, V);
  EXPECT_TRUE(std::isfinite(V.Re));
  EXPECT_DOUBLE_EQ(V.Re, 3e15);
}

TEST(Normalise, OnlyTheGivenRangeAndModes) {
  auto Src = RealCurve({1, 2, 3, 4}, {2, 4, 6, 8});
  auto Dest = Empty(4, false);
  NormalizeCurveToValues(*Src, *Dest, 1, 2, 0, 1, 2.0, 0.0);
  ASSERT_EQ(Dest->Count, 2);
  EXPECT_EQ(Dest->GetX(0), 2.0);
  TComplex V;
  Dest->GetPoint(1, V);
  EXPECT_EQ(V.Re, 3.0);
  NormalizeCurveToValues(*Src, *Dest, 3, 2, 0, 1, 2.0, 0.0);  // Last < First: nothing
  EXPECT_EQ(Dest->Count, 2);
  NormalizeCurveToValues(*Src, *Dest, 0, 0, 7, 1, 2.0, 0.0);  // unknown mode gives 0
  Dest->GetPoint(2, V);
  EXPECT_EQ(V.Re, 0.0);
  // Appending past the prepared capacity is the curve's error.
  try {
    NormalizeCurveToValues(*Src, *Dest, 0, 3, 0, 1, 1.0, 0.0);
    FAIL();
  } catch (const EYDSystem& E) {
    EXPECT_EQ(E.Code, 612);
  }
}

TEST(Normalise, AtXAtMaxAndAtParam) {
  auto Src = ComplexCurve(Xs, Vs);
  // At x = 25: halfway between points 1 and 2 in magnitude and phase.
  auto Dest = Empty(4, true);
  NormalizeCurveAtX(*Src, *Dest, 0, 3, 0, 1, 25);
  // |(-2, 0.5)| = sqrt(4.25) and |(0.25, -3)| = sqrt(9.0625).
  const double RefMag = (std::sqrt(4.25) + std::sqrt(9.0625)) / 2;
  EXPECT_NEAR(RefMag, 2.5359757287, 1e-9);
  EXPECT_NEAR(std::abs(PointOf(*Dest, 3)), std::abs(Vs[3]) / RefMag, 1e-12);
  // Outside the curve there is no reference: nothing is divided by the floor of
  // the divisors, the run stops with a message instead.
  auto Outside = Empty(4, true);
  Src->Legend = "m";
  try {
    NormalizeCurveAtX(*Src, *Outside, 0, 0, 0, 1, 1000);
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "The reference x-axis value 1000 lies outside the curve \"m\" (10 ... 40).");
  }
  EXPECT_EQ(Outside->GetPointCount(), 0);

  auto ToMax = Empty(4, true);
  NormalizeCurveToMax(*Src, *ToMax, 0, 3, 0, 6);
  EXPECT_NEAR(std::abs(PointOf(*ToMax, 3) - std::complex<double>(1, 0)), 0.0, 1e-12);
  for (int32_t i = 0; i < 4; ++i) EXPECT_LE(std::abs(PointOf(*ToMax, i)), 1.0 + 1e-12);

  auto RefCurve = ComplexCurve({0, 90, 180}, {{2, 0}, {0, 4}, {-6, 0}});
  Src->SetParamValue(90);
  auto AtParam = Empty(4, true);
  NormalizeCurveToCurveAtParam(*Src, *RefCurve, *AtParam, 0, 3, 0, 6);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_NEAR(std::abs(PointOf(*AtParam, i) - Vs[i] / std::complex<double>(0, 4)), 0.0, 1e-12);
}

TEST(Normalise, ByCurveSkipsPointsOutsideAndReverses) {
  auto Src = ComplexCurve(Xs, Vs);
  auto By = ComplexCurve({15, 45}, {{2, 0}, {2, 0}});  // covers points 1..3 only
  ASSERT_THROW(NormalizeCurveToCurve(*Src, nullptr, *Empty(4, true), 0, 3, 0, 6), Exception);
  try {
    NormalizeCurveToCurve(*Src, nullptr, *Empty(4, true), 0, 3, 0, 6);
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, "Normalizing curve not assigned.");
  }
  for (int32_t Type : {1, 5, 6}) {
    auto Norm = Empty(4, true);
    NormalizeCurveToCurve(*Src, By.get(), *Norm, 0, 3, 0, Type);
    ASSERT_EQ(Norm->Count, 3) << Type;
    EXPECT_EQ(Norm->GetX(0), 20.0);
    Norm->UpdateXRange();
    auto Back = Empty(4, true);
    NormalizeCurveToCurve(*Norm, By.get(), *Back, 0, 2, 1, Type);
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_NEAR(std::abs(PointOf(*Back, i) - Vs[i + 1]), 0.0, 1e-12) << Type << " " << i;
  }
  // A real curve by a real curve: magnitudes divided.
  auto Real = RealCurve({10, 20, 30, 40}, {1, -4, 9, 16});
  auto Half = RealCurve({0, 100}, {2, 2});
  auto Dest = Empty(4, false);
  NormalizeCurveToCurve(*Real, Half.get(), *Dest, 0, 3, 0, 1);
  TComplex V;
  Dest->GetPoint(1, V);
  EXPECT_EQ(V.Re, 2.0);  // |(-4)| / 2
}

// A measured response divided by a reference on another log grid (1/48 against 1/12 or 1/24 octave
// from another start), both late by a flight time: between the reference's points its level stays its
// own and its phase follows the delay, also where the delay turns it by more than half a turn from
// point to point (1 ms above 17 kHz at 1/24 octave, 5 ms from 1.7 kHz at 1/12 octave). So the quotient
// is the bare high-pass (2nd order at 50 Hz, Q 0.7) in level and phase up to 20 kHz, by parts (type 6)
// and by phase alone (type 5). Before, the phase was read the shorter way round there.
TEST(Normalise, ByAReferenceOnAnotherLogGrid) {
  const std::complex<double> J(0, 1);
  auto HighPass = [&](double F) { return -(F / 50) * (F / 50) / (1.0 - (F / 50) * (F / 50) + J * (F / 50) / 0.7); };
  auto Grid = [](double F0, double PerOctave) {
    std::vector<double> X;
    for (int k = 0; F0 * std::exp2(k / PerOctave) <= 20000; ++k) X.push_back(F0 * std::exp2(k / PerOctave));
    return X;
  };
  struct Case {
    double RefPerOctave, DelayMs;
    int32_t Type;
  };
  const Case Cases[] = {{24, 1, 6}, {24, 3, 6}, {12, 1, 6}, {12, 5, 6}, {24, 1, 5}, {12, 5, 5}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "1/" << C.RefPerOctave << " octave, " << C.DelayMs << " ms, type " << C.Type);
    auto Late = [&](double F) { return std::exp(-J * (2 * Pi * F * C.DelayMs * 1e-3)); };
    const std::vector<double> X = Grid(20, 48), XRef = Grid(19.5, C.RefPerOctave);
    std::vector<std::complex<double>> V, VRef;
    for (double F : X) V.push_back(HighPass(F) * Late(F));
    for (double F : XRef) VRef.push_back(Late(F));
    auto Src = ComplexCurve(X, V);
    auto Ref = ComplexCurve(XRef, VRef);
    const int32_t N = static_cast<int32_t>(X.size());
    auto Norm = Empty(N, true);
    NormalizeCurveToCurve(*Src, Ref.get(), *Norm, 0, N - 1, 0, C.Type);
    ASSERT_GT(Norm->Count, N - 3);
    for (int32_t i = 0; i < Norm->Count; ++i) {
      const double F = Norm->GetX(i);
      const std::complex<double> Got = PointOf(*Norm, i);
      // Type 5 keeps the measured level and takes out the reference's phase only.
      const std::complex<double> Want = C.Type == 6 ? HighPass(F) : std::polar(std::abs(V[i]), std::arg(HighPass(F)));
      ASSERT_NEAR(std::abs(Got), std::abs(Want), 1e-9 * std::abs(Want)) << F << " Hz";
      ASSERT_NEAR(std::abs(Got - Want), 0.0, 1e-9 * std::max(1.0, std::abs(Want))) << F << " Hz";
    }
  }
}

TEST(TestResponses, IdealLowPassHalvesAtZeroAndTheCorner) {
  auto C = Empty(5, true);
  FillTestResponseFreq(0, TRange{0, 2000}, *C, 1000);
  const double Expected[] = {0.5, 1, 0.5, 0, 0};
  ASSERT_EQ(C->Count, 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(C->GetX(i), 500.0 * i, 1e-9);
    EXPECT_EQ(PointOf(*C, i), std::complex<double>(Expected[i], 0)) << i;
  }
}

TEST(TestResponses, SecondOrderFilters) {
  auto Check = [](int32_t Kind, double Omega, std::complex<double> Expected) {
    auto C = Empty(1, true);
    FillTestResponseFreq(Kind, TRange{Omega * 100, Omega * 100}, *C, 100);
    ASSERT_EQ(C->Count, 1);
    EXPECT_NEAR(std::abs(PointOf(*C, 0) - Expected), 0.0, 1e-12) << Kind << " " << Omega;
  };
  Check(1, 1, {0, -2});
  Check(2, 1, {0, 2});
  Check(3, 1, {-1, 0});
  const std::complex<double> J(0, 1);
  for (double W : {0.1, 0.5, 2.0, 10.0}) {
    const std::complex<double> D = 1 - W * W + J * W / 2.0;
    Check(1, W, 1.0 / D);
    Check(2, W, -W * W / D);
    Check(3, W, (1 - W * W - J * W / 2.0) / D);
  }
  // Frequencies on a logarithmic scale for every kind but the ideal low-pass.
  auto C = Empty(3, true);
  FillTestResponseFreq(1, TRange{10, 1000}, *C, 100);
  EXPECT_NEAR(C->GetX(1), 100.0, 1e-9);
}

TEST(TestResponses, TimeFunctions) {
  auto Rect = Empty(21, false);
  FillTestResponseTime(4, TRange{-1, 1}, *Rect, 0);
  for (int32_t i = 0; i < 21; ++i) {
    const double t = Rect->GetX(i);
    TComplex V;
    Rect->GetPoint(i, V);
    const double Expected = (t > -0.1 && t < 0.1) ? 1.0 : (t == -0.1 || t == 0.1 ? 0.5 : 0.0);
    EXPECT_EQ(V.Re, Expected) << t;
  }
  struct Case {
    int32_t Kind;
    double (*F)(double);
  };
  const Case Cases[] = {{5, [](double x) { return std::sin(x); }},
                        {6, [](double x) { return std::cos(x); }},
                        {7, [](double x) { return std::exp(-x); }}};
  for (const Case& K : Cases) {
    auto C = Empty(11, false);
    FillTestResponseTime(K.Kind, TRange{0, 0.01}, *C, 50);
    for (int32_t i = 0; i < 11; ++i) {
      TComplex V;
      C->GetPoint(i, V);
      EXPECT_NEAR(V.Re, K.F(2 * Pi * 50 * C->GetX(i)), 1e-12);
    }
  }
  auto Sym = Empty(5, false);
  FillTestResponseTimeSym(10, TRange{-0.5, 0.5}, *Sym);
  TComplex V;
  Sym->GetPoint(2, V);
  EXPECT_EQ(V.Re, 1.0);
  Sym->GetPoint(0, V);
  EXPECT_EQ(V.Re, 0.0);
  auto Other = Empty(3, false);
  FillTestResponseTimeSym(4, TRange{-1, 1}, *Other);
  Other->GetPoint(1, V);
  EXPECT_EQ(V.Re, 0.0);
}

TEST(TestResponses, PistonDirectivity) {
  // A piston of radius 0.15 m heard at 2 m, with air at 20 degrees Celsius and
  // 101325 Pa, its directivity 2 J1(x) / x: all from first principles here.
  const double C = 331.4 * std::sqrt(1 + 20 / 273.15);
  const double Rho = 1.293 * 273.15 / 293.15;
  auto K = [&](double F) { return 2 * Pi * F / C; };
  auto Jinc1 = [](double X) { return X == 0 ? 1.0 : 2 * std::cyl_bessel_j(1.0, std::fabs(X)) / std::fabs(X); };
  const double OnAxis = Rho * (Pi * 0.15 * 0.15) / (2 * Pi * 2.0);
  EXPECT_NEAR(OnAxis, 0.00677692, 1e-8);

  auto D = Empty(7, true);
  FillTestDirectivity(8, TRange{-90, 90}, *D);
  EXPECT_EQ(D->GetParamValue(), 2000.0);
  for (int32_t i = 0; i < 7; ++i) {
    const double Theta = -90 + 30 * i;
    EXPECT_EQ(D->GetX(i), Theta);
    const std::complex<double> Want =
        OnAxis * Jinc1(K(2000) * 0.15 * std::sin(Theta * Pi / 180)) * std::polar(1.0, -K(2000) * 2.0);
    EXPECT_NEAR(std::abs(PointOf(*D, i) - Want), 0.0, 1e-9 * OnAxis) << Theta;
  }

  // The frequency response at the curve's angle.
  auto F = Empty(2, true);
  F->SetParamValue(30);
  FillTestResponseFreq(9, TRange{100, 1000}, *F, 1);
  const double X = K(1000) * 0.15 * 0.5;
  const std::complex<double> Want = OnAxis * Jinc1(X) * std::polar(1.0, -K(1000) * 2.0);
  EXPECT_NEAR(std::abs(PointOf(*F, 1) - Want), 0.0, 1e-9 * OnAxis);
}

}  // namespace
}  // namespace kelo
