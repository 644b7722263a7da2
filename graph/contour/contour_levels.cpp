/*
 * Works out the values at which contour lines are drawn and returns them in ascending order in an
 * array the caller supplies. ComputeContourLevels either divides the range evenly or walks
 * outwards from a starting value in plain or doubling steps. ComputeContourLevelsWithTop first
 * changes the upper end by a rule and then runs the same computation. The Error flag set on the
 * way can be passed to GetContourErrorText.
 */
#include "graph/contour/contour_levels.h"

#include <algorithm>
#include <cmath>

namespace kelo {

namespace {

// Bounds the walk when Step is tiny against the range. Plain steps reach multiplier 10000;
// doubling steps end at 8192.
constexpr int32_t MaxLevelMultiplier = 10000;
enum : int32_t { mode_Linear = 0, mode_LinearBinary = 10, mode_LinearZero = 11 };

bool finiteRange(const TRange& R) { return std::isfinite(R.Min) && std::isfinite(R.Max); }

// Stores V unless the array is full; false (and Error) once it is.
bool store(std::span<double> Levels, int32_t& Count, bool& Error, double V) {
  if (Count >= static_cast<int32_t>(Levels.size())) {
    Error = true;
    return false;
  }
  Levels[static_cast<size_t>(Count++)] = V;
  // Filling the last place already counts as an error, even if no further level would follow: with
  // room for three, the third is stored and the walk stops.
  if (Count >= static_cast<int32_t>(Levels.size())) {
    Error = true;
    return false;
  }
  return true;
}

// Walks Base + m * Step for m = 0, then 1 and on (doubling in binary mode) while
// Inside holds, storing the candidates Keep accepts. False when the array filled.
template <typename InsideFn, typename KeepFn>
bool walk(bool Binary, double Base, double Step, InsideFn Inside, KeepFn Keep, std::span<double> Levels,
          int32_t& Count, bool& Error) {
  // From Base 0.5 with Step 1, plain steps give 0.5, 1.5, 2.5, 3.5 and binary ones 0.5, 1.5, 2.5,
  // 4.5. Multiplying afresh from Base avoids adding up rounding errors.
  double V = Base;
  int32_t m = 1;
  while (Inside(V)) {
    if (Keep(V) && !store(Levels, Count, Error, V)) return false;
    if (m > MaxLevelMultiplier) break;
    V = Base + m * Step;
    m = Binary ? m * 2 : m + 1;
  }
  return true;
}

}  // namespace

// True means Step was kept. A span of 10 with step 3 gives 3 levels; step 8 rounds to 1, so Count
// becomes 2, Step becomes 5 and the result is false.
bool ContourLevelCount(const TRange& Range, double& Step, int32_t& Count) {
  const double Span = std::fabs(Range.Max - Range.Min);
  const double N = std::nearbyint(Span / Step);
  if (N >= 2.0 && N <= MaxContourLevels) {
    Count = static_cast<int32_t>(N);
    return true;
  }
  Count = N > MaxContourLevels ? MaxContourLevels : 2;
  Step = Span / Count;
  return false;
}

void ComputeContourLevels(int32_t Mode, const TRange& Range, const TRange& TickRange, std::span<double> Levels,
                          bool& Error, int32_t& Count, double Step) {
  Count = 0;
  Error = false;
  if (Step == 0.0 || !std::isfinite(Step) || !finiteRange(Range)) return;
  if (Mode == mode_Linear) {
    int32_t N = 0;
    Error = !ContourLevelCount(Range, Step, N);
    if (N > static_cast<int32_t>(Levels.size())) {
      N = static_cast<int32_t>(Levels.size());
      Error = true;
    }
    // Runs down from the top, which is not itself a level: 0 to 10 in steps of 2.5 gives 7.5, 5,
    // 2.5, 0.
    for (int32_t i = 0; i < N; ++i) Levels[static_cast<size_t>(Count++)] = Range.Max - (i + 1) * Step;
  } else if (Mode == mode_LinearBinary || Mode == mode_LinearZero) {
    if (!finiteRange(TickRange)) return;
    const bool Binary = Mode == mode_LinearBinary;
    const double S = std::fabs(Step), Half = S / 2;
    const double TMin = TickRange.Min, TMax = TickRange.Max;
    // Zero lies outside the range, so one walk is enough, starting at a tick limit.
    if (Range.Min > 0.0 || Range.Max < 0.0) {
      if (TMax > 0.0)
        walk(Binary, TMin, S, [&](double V) { return V < TMax; }, [&](double V) { return V < Range.Max; }, Levels,
             Count, Error);
      else
        walk(Binary, TMax, -S, [&](double V) { return V >= TMin; }, [&](double V) { return V >= Range.Min; },
             Levels, Count, Error);
    } else if (walk(Binary, -Half, -S, [&](double V) { return V >= TMin; },
                    [&](double V) { return V >= Range.Min; }, Levels, Count, Error)) {
      // Starting half a step either side of zero puts zero in the middle of a band. For range -3
      // to 3, ticks -4 to 4 and step 2, the levels are -3, -1, 1: the lower end may be a level,
      // the upper may not. This walk is skipped if the downward one filled the array.
      walk(Binary, Half, S, [&](double V) { return V < TMax; }, [&](double V) { return V < Range.Max; }, Levels,
           Count, Error);
    }
  }
  // The bands are painted from the lowest level up: keep them ascending, also
  // when the array filled part-way through a downward walk.
  std::sort(Levels.begin(), Levels.begin() + Count);
}

double ApplyContourTopRule(const TContourTopRule& Rule, double X) {
  switch (Rule.Kind) {
    case 1: return Rule.Value;
    // The sign of Value does not matter: X = 10 with 3 or -3 gives 7.
    case 2: return X - std::fabs(Rule.Value);
    default: return X;
  }
}

void ComputeContourLevelsWithTop(int32_t Mode, const TRange& Range, const TRange& TickRange,
                                 std::span<double> Levels, bool& Error, int32_t& Count, const TContourTopRule& Rule,
                                 double Step) {
  TRange R = Range, T = TickRange;
  R.Max = ApplyContourTopRule(Rule, Range.Max);
  // The walks are bounded by the tick range, so a raised top would have no effect past the old
  // tick limit without this.
  if (Rule.Kind != 0) T.Max = R.Max;
  ComputeContourLevels(Mode, R, T, Levels, Error, Count, Step);
}

void GetContourErrorText(bool Error, std::string& Text) {
  // Text is also set without an error, which clears an older message.
  Text = Error ? "! Error: Too many contour levels !" : "";
}

}  // namespace kelo
