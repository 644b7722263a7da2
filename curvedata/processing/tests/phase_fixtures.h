#pragma once
// Curves, lists and an owner graph with a processing window, made by the tests
// of the phase, merge, formula and combination engines.
#include <numbers>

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

}  // namespace kelo::phasetest
