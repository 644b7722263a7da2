#pragma once
// Curves, lists and a windowed owner graph made by the tests themselves.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/errors.h"

namespace kelo::test {

constexpr double kPi = 3.14159265358979323846;

// A graph whose processing window narrows the processing range to [Lower, Upper].
class WindowGraph : public ICurveOwnerGraph, public IGraphProcessWindow {
 public:
  double Lower = 0.0, Upper = 0.0;
  double WeightAt(double) const override { return 1.0; }
  bool GetLowerEdge(double& X) const override {
    X = Lower;
    return true;
  }
  bool GetUpperEdge(double& X) const override {
    X = Upper;
    return true;
  }
  bool IsPhaseOnly() const override { return false; }
  int64_t GraphId() const override { return 1; }
  std::string OriginText() const override { return std::string(); }
  void ForgetCurve(TCurveDataGraph*) override {}
  bool IsProcessWindowBusy() const override { return true; }
  const IGraphProcessWindow* ProcessWindow() const override { return this; }
};

// A real curve of the points (X[i], F(X[i])).
inline std::unique_ptr<TCurveDataGraph> RealCurve(const std::vector<double>& X, const std::function<double(double)>& F,
                                                  ICurveOwnerGraph* Owner = nullptr) {
  auto C = std::make_unique<TCurveDataGraph>(Owner, static_cast<int32_t>(X.size()), false, "real");
  for (double x : X) C->AddPoint(x, F(x), 0.0);
  C->UpdateXRange();
  return C;
}

inline std::unique_ptr<TCurveDataGraph> ComplexCurve(const std::vector<double>& X,
                                                     const std::function<TComplex(double)>& F,
                                                     ICurveOwnerGraph* Owner = nullptr) {
  auto C = std::make_unique<TCurveDataGraph>(Owner, static_cast<int32_t>(X.size()), true, "complex");
  for (double x : X) C->AddComplexPoint(F(x), x);
  C->UpdateXRange();
  return C;
}

// Count abscissae Start + i * Step.
inline std::vector<double> Axis(int32_t Count, double Start, double Step) {
  std::vector<double> X(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) X[static_cast<size_t>(i)] = Start + i * Step;
  return X;
}

inline std::unique_ptr<TCurveDataGraph> EmptyCurve() {
  return std::make_unique<TCurveDataGraph>(nullptr, 0, false, "result");
}

// Adds Count empty destination curves to a list.
inline void AddEmptyCurves(TCurveDataListBase& L, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) L.AddCurve(nullptr, 0, false, "d" + std::to_string(i));
}

inline std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const Exception& E) {
    return E.Message;
  }
  return std::string();
}

inline TComplex PointOf(const TCurveDataBase& C, int32_t I) {
  TComplex V;
  C.GetPoint(I, V);
  return V;
}

// Restores the program-wide sample-count limits when a test changed them.
class LimitsGuard {
 public:
  LimitsGuard() : saved(GetSampleCountLimits()) {}
  ~LimitsGuard() { SetSampleCountLimits(saved); }

 private:
  TSampleCountLimits saved;
};

}  // namespace kelo::test
