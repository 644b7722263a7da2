#pragma once
// Fake owner graphs, curve builders and error probes shared by the tests of
// the curve model and of the processing routines.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "curvedata/model/unit_weight.h"
#include "foundation/core/errors.h"

namespace kelo::testsupport {

// A graph holding curves; without a processing window. Forgotten curves are
// recorded.
class FakeGraph : public ICurveOwnerGraph {
 public:
  int64_t Id = 777;
  std::string Origin;
  std::vector<TCurveDataGraph*> Forgotten;
  int64_t GraphId() const override { return Id; }
  std::string OriginText() const override { return Origin; }
  void ForgetCurve(TCurveDataGraph* Curve) override { Forgotten.push_back(Curve); }
  bool IsProcessWindowBusy() const override { return false; }
  const IGraphProcessWindow* ProcessWindow() const override { return nullptr; }
};

// A processing window with the edges that are switched on and a weight
// function (1 everywhere unless a test sets one).
class FakeWindow : public IGraphProcessWindow, public IUnitWeightRange {
 public:
  std::function<double(double)> Weight = [](double) { return 1.0; };
  bool HasLower = false, HasUpper = false, PhaseOnly = false;
  double Lower = 0.0, Upper = 0.0;

  double WeightAt(double X) const override { return Weight(X); }
  bool GetLowerEdge(double& X) const override {
    X = Lower;
    return HasLower;
  }
  bool GetUpperEdge(double& X) const override {
    X = Upper;
    return HasUpper;
  }
  bool IsPhaseOnly() const override { return PhaseOnly; }
  // Where Weight gives exactly 1, when the test tells.
  std::optional<TRange> UnitRange;
  bool GetUnitWeightRange(TRange& R) const override {
    if (UnitRange) R = *UnitRange;
    return UnitRange.has_value();
  }
};

// A graph that is its own processing window; it is busy while Busy is set
// and at least one edge is on.
class EdgeGraph : public ICurveOwnerGraph, public FakeWindow {
 public:
  bool Busy = true;
  int64_t Id = 5;

  EdgeGraph() = default;
  EdgeGraph(double L, double U) {
    HasLower = HasUpper = true;
    Lower = L;
    Upper = U;
  }

  int64_t GraphId() const override { return Id; }
  std::string OriginText() const override { return std::string(); }
  void ForgetCurve(TCurveDataGraph*) override {}
  bool IsProcessWindowBusy() const override { return Busy && (HasLower || HasUpper); }
  const IGraphProcessWindow* ProcessWindow() const override { return this; }
};

// Count abscissae Start + i * Step.
inline std::vector<double> Axis(int32_t Count, double Start, double Step) {
  std::vector<double> X(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) X[static_cast<size_t>(i)] = Start + i * Step;
  return X;
}

// Count abscissae Start * Ratio^i.
inline std::vector<double> LogAxis(int32_t Count, double Start, double Ratio) {
  std::vector<double> X(static_cast<size_t>(Count));
  double x = Start;
  for (int32_t i = 0; i < Count; ++i, x *= Ratio) X[static_cast<size_t>(i)] = x;
  return X;
}

// A real curve of the points (X[i], F(X[i])).
inline std::unique_ptr<TCurveDataGraph> RealCurve(const std::vector<double>& X, const std::function<double(double)>& F,
                                                  ICurveOwnerGraph* Owner = nullptr,
                                                  const std::string& Legend = "real") {
  auto C = std::make_unique<TCurveDataGraph>(Owner, static_cast<int32_t>(X.size()), false, Legend);
  for (double x : X) C->AddPoint(x, F(x), 0.0);
  C->UpdateXRange();
  return C;
}

inline std::unique_ptr<TCurveDataGraph> ComplexCurve(const std::vector<double>& X,
                                                     const std::function<TComplex(double)>& F,
                                                     ICurveOwnerGraph* Owner = nullptr,
                                                     const std::string& Legend = "complex") {
  auto C = std::make_unique<TCurveDataGraph>(Owner, static_cast<int32_t>(X.size()), true, Legend);
  for (double x : X) C->AddComplexPoint(F(x), x);
  C->UpdateXRange();
  return C;
}

// A curve held as (magnitude, continuous phase in degrees).
inline std::unique_ptr<TCurveDataGraph> PolarCurve(const std::vector<double>& X, const std::function<double(double)>& Mag,
                                                   const std::function<double(double)>& PhaseDeg,
                                                   ICurveOwnerGraph* Owner = nullptr,
                                                   const std::string& Legend = "polar") {
  auto C = std::make_unique<TCurveDataGraph>(Owner, static_cast<int32_t>(X.size()), true, Legend);
  C->SetContinuousPhase(true);
  for (double x : X) C->AddPoint(x, Mag(x), PhaseDeg(x));
  C->UpdateXRange();
  return C;
}

inline std::unique_ptr<TCurveDataGraph> EmptyCurve(bool Complex = false) {
  return std::make_unique<TCurveDataGraph>(nullptr, 0, Complex, "result");
}

inline TComplex PointOf(const TCurveDataBase& C, int32_t I) {
  TComplex V;
  C.GetPoint(I, V);
  return V;
}

inline std::vector<double> Abscissae(const TCurveDataBase& C) {
  std::vector<double> X;
  for (int32_t i = 0; i < C.GetPointCount(); ++i) X.push_back(C.GetX(i));
  return X;
}

// The message of the Exception F raises; empty when it raises none.
inline std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message;
  }
  return std::string();
}

// The code of the EYDSystem F raises; 0 when it raises none.
inline int32_t SystemErrorCode(const std::function<void()>& F) {
  try {
    F();
  } catch (const EYDSystem& E) {
    return E.Code;
  }
  return 0;
}

}  // namespace kelo::testsupport
