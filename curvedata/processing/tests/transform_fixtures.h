#pragma once
// Curves, lists and a windowed owner graph made by the tests themselves.
#include <string>

#include "curvedata/model/tests/support/curve_fixtures.h"
#include "curvedata/processing/frame.h"

namespace kelo::test {

constexpr double kPi = 3.14159265358979323846;

using testsupport::Axis;
using testsupport::ComplexCurve;
using testsupport::EmptyCurve;
using testsupport::MessageOf;
using testsupport::PointOf;
using testsupport::RealCurve;

// A graph whose processing window narrows the processing range to [Lower, Upper].
class WindowGraph : public testsupport::EdgeGraph {
 public:
  WindowGraph() {
    HasLower = HasUpper = true;
    Id = 1;
  }
};

// Adds Count empty destination curves to a list.
inline void AddEmptyCurves(TCurveDataListBase& L, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) L.AddCurve(nullptr, 0, false, "d" + std::to_string(i));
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
