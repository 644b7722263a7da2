/*
 * Computes where the lines and labels of a graph axis go. A collector per scale family walks
 * candidate values and hands each to a TickSink, which turns its offset into a pixel through
 * TickPixel, drops it when it falls outside the plot and otherwise writes it to the caller's
 * parallel arrays. BuildAxisTicks picks the branch by scale type and turns the arrays into
 * TAxisTick records with level and label flag; iso bands build their records directly. Full arrays
 * end a pass with the grid error, while unusable input gives no ticks and no error.
 * PrepareLogRange has to run before CollectLogTicks, which expects logarithms and returns values
 * in the rescaled units. PrepareAxisMapping fills the record that AxisValueAtOffset reads to turn
 * offsets back into values.
 */
#include "graph/ticks/ticks.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "graph/range/range_rounding.h"

namespace kelo {

namespace {

// Ends that lie within this fraction of a step of a tick range still hold a tick:
// 0.1 * 3 is 0.30000000000000004 and must not drop the tick at 0.3.
constexpr double kGridTol = 1e-9;

// Stores accepted ticks; false once the arrays are full (the pass must stop).
class TickSink {
 public:
  // Keeps references to the arrays, the count and the error flag, so they must outlive the sink.
  // The length of Values alone sets the capacity.
  TickSink(TTickArrays& A, int32_t& Count, bool& GridError, int32_t ScaleType, int32_t Orientation, double Lo,
           double Hi)
      : A_(A), Count_(Count), GridError_(GridError), ScaleType_(ScaleType), Orientation_(Orientation), Lo_(Lo),
        Hi_(Hi), Cap_(static_cast<int32_t>(std::min<size_t>(A.Values.size(), INT32_MAX))) {
    // Clearing the results here means that a collector must build its sink before its first early
    // return; otherwise the caller would see the count of an earlier pass.
    Count_ = 0;
    GridError_ = false;
  }
  // The result says whether the pass may go on, not whether the tick was stored: a tick outside
  // the plot is skipped and still returns true. The tick that takes the last slot is stored and
  // returns false, so an exact fit already counts as a grid error.
  bool Add(double X, double Off, int32_t Level = 0, int32_t Index = 0) {
    if (GridError_) return false;
    if (!FitsInInteger(Off)) return true;
    int32_t Px = 0;
    if (!TickPixel(ScaleType_, Orientation_, Lo_, Hi_, Off, Px)) return true;
    // Reached only with arrays of length 0: the first tick inside the plot then raises the error
    // before anything is written.
    if (Count_ >= Cap_) {
      GridError_ = true;
      return false;
    }
    const size_t i = static_cast<size_t>(Count_);
    A_.Values[i] = X;
    // The arrays beside Values are optional. One that was left empty, or is shorter than Values,
    // is skipped as a whole, so a partly filled array never occurs.
    if (A_.Pixels.size() >= size_t(Cap_)) A_.Pixels[i] = Px;
    if (A_.Offsets.size() >= size_t(Cap_)) A_.Offsets[i] = Off;
    if (A_.Levels.size() >= size_t(Cap_)) A_.Levels[i] = Level;
    if (A_.Indices.size() >= size_t(Cap_)) A_.Indices[i] = Index;
    ++Count_;
    GridError_ = Count_ >= Cap_;
    return !GridError_;
  }

 private:
  TTickArrays& A_;
  int32_t& Count_;
  bool& GridError_;
  int32_t ScaleType_, Orientation_;
  double Lo_, Hi_;
  int32_t Cap_;
};

bool finitePositive(double X) { return std::isfinite(X) && X > 0.0; }

// Mantissa times 10^E, correctly rounded for negative E as well.
double scaledMantissa(double M, int32_t E) {
  // Powers of ten up to 10^22 are exact in a double, but 10^-3 is not. 2 / 10^3 therefore rounds
  // once and gives the double nearest to 0.002, where 2 * 10^-3 could round twice.
  if (E >= 0) return M * std::pow(10.0, E);
  return M / std::pow(10.0, -E);
}

// Dates: day numbers counted from 30 December 1899.
using namespace std::chrono;
constexpr sys_days kDateEpoch = sys_days{year{1899} / December / 30};
// Day -693593, the lower end of what the date pass hands to dateOf.
constexpr double kFirstDate = double((sys_days{year{1} / January / 1} - kDateEpoch).count());
// Day 2958465 plus almost a whole day, so that times on the last day stay inside while the floor
// in dateOf still gives 31 December 9999.
constexpr double kLastDate = double((sys_days{year{9999} / December / 31} - kDateEpoch).count()) + 1.0 - 1e-9;

// Rounding down, not toward zero, keeps times before the epoch on their own day: -0.5 belongs to
// 29 December 1899. The caller has to limit the value to the calendar first.
year_month_day dateOf(double Serial) {
  return year_month_day{kDateEpoch + days{static_cast<int64_t>(std::floor(Serial))}};
}
double serialOf(int Y, unsigned M, unsigned D) {
  return double((sys_days{year{Y} / month{M} / day{D}} - kDateEpoch).count());
}

}  // namespace

// A negative capacity gives empty arrays. The ones not asked for stay empty, and TickSink
// recognises them by their length.
TTickArrays TTickArrays::Make(int32_t Capacity, bool WithPixels, bool WithOffsets, bool WithLevels,
                              bool WithIndices) {
  const size_t n = static_cast<size_t>(std::max(Capacity, 0));
  TTickArrays A;
  A.Values.assign(n, 0.0);
  if (WithPixels) A.Pixels.assign(n, 0);
  if (WithOffsets) A.Offsets.assign(n, 0.0);
  if (WithLevels) A.Levels.assign(n, 0);
  if (WithIndices) A.Indices.assign(n, 0);
  return A;
}

// Built once, at the first call. Class 0 marks the decade ends 1 and 10, class 1 the mantissas 2
// and 5, class 2 the other whole ones and class 3 the halves. An index counts the halves too, so 5
// has index 8. As 1 and 10 are both listed, neighbouring decades share a value and the collector
// has to skip one of them.
const std::array<TLogMantissa, LogMantissaCount>& LogMantissaTable() {
  static const std::array<TLogMantissa, LogMantissaCount> Table = [] {
    const double M[LogMantissaCount] = {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8, 9, 10};
    const int32_t C[LogMantissaCount] = {0, 3, 1, 3, 2, 3, 2, 3, 1, 2, 2, 2, 2, 0};
    std::array<TLogMantissa, LogMantissaCount> T{};
    for (int32_t i = 0; i < LogMantissaCount; ++i) T[size_t(i)] = {M[i], std::log10(M[i]), C[i]};
    return T;
  }();
  return Table;
}

// Offsets count from Lo at orientation 0 and from Hi at orientation 1; (-) log scales swap the
// two. The plot check looks at the rounded pixel, so 200.4 still fits a plot that ends at 200.
// Pixel is written even when the check then fails, but stays as it was when the position does not
// fit an integer or the orientation is neither 0 nor 1. Callers must therefore give it a value
// beforehand.
bool TickPixel(int32_t ScaleType, int32_t Orientation, double Lo, double Hi, double Offset, int32_t& Pixel) {
  const bool fromLo = ScaleLogSign(ScaleType) >= 0 ? Orientation == 0 : Orientation == 1;
  const bool fromHi = ScaleLogSign(ScaleType) >= 0 ? Orientation == 1 : Orientation == 0;
  if (fromLo || fromHi) {
    const double P = fromLo ? Lo + Offset : Hi - Offset;
    if (!FitsInInteger(P)) return false;
    Pixel = static_cast<int32_t>(std::nearbyint(P));  // ties to even
  }
  return Lo <= Pixel && Pixel <= Hi;
}

// ---------------------------------------------------------------- linear and ratio

void CollectLinearTicks(int32_t ScaleType, const TRange& Range, const TRange& TickRange, double Step, double Lo,
                        double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError) {
  TickSink S(A, Count, GridError, ScaleType, Orientation, Lo, Hi);
  if (!finitePositive(Step)) return;
  // The width goes through the same distortion function as the offsets in emit, so Range.Max lands
  // exactly one plot length from Range.Min.
  const double span = DistortionValueToPos(ScaleType, Range.Max - Range.Min);
  if (span == 0.0 || !std::isfinite(span)) return;
  const double ppu = std::fabs((Hi - Lo) / span);
  if (!std::isfinite(ppu)) return;
  const bool binary = ScaleType == st_LinearBinary;
  const double tol = kGridTol * Step;
  auto next = [binary](double m) { return binary ? 2.0 * m : m + 1.0; };
  auto emit = [&](double x) { return S.Add(x, DistortionValueToPos(ScaleType, x - Range.Min) * ppu); };
  // Candidates Start + Dir * m * Step from m = M0 on, while inside the bound.
  auto run = [&](double Start, double Dir, double M0, double Bound) {
    double last = NAN;
    // Each candidate is computed afresh from m, so rounding errors do not add up along the axis.
    // The limit on m ends the loop when the step is so small that x hardly moves and the arrays
    // never fill.
    for (double m = M0; m <= MaxTickMultiplier; m = next(m)) {
      const double x = Start + Dir * m * Step;
      // Candidates only move toward the bound, so the first one past it ends the run. With a step
      // of 0.1 the tick 0.1 + 2 * 0.1 = 0.30000000000000004 passes the bound 0.3, because the
      // tolerance is 1e-10.
      if (Dir > 0 ? x > Bound + tol : x < Bound - tol) break;
      if (x == last) continue;  // a step below the resolution of the values
      last = x;
      if (!emit(x)) return false;
    }
    return true;
  };
  // Without zero in the range, the grid hangs on the end of TickRange nearest to zero, so that end
  // must already lie on a whole step: 12..18 by 2 runs upwards from 12, and -18..-12 runs
  // downwards from -12.
  if (Range.Min > 0.0 || Range.Max < 0.0) {
    if (TickRange.Max > 0.0) {
      if (!emit(TickRange.Min)) return;
      run(TickRange.Min, 1.0, 1.0, TickRange.Max);
    } else {
      if (!emit(TickRange.Max)) return;
      run(TickRange.Max, -1.0, 1.0, TickRange.Min);
    }
  } else {
    // With zero in the range the grid hangs on zero itself. It is offered even when TickRange does
    // not reach it, and the downward run comes before the upward one.
    if (!emit(0.0)) return;
    if (!run(0.0, -1.0, 1.0, TickRange.Min)) return;
    run(0.0, 1.0, 1.0, TickRange.Max);
  }
}

namespace {

void collectRatioTicks(int32_t ScaleType, const TRange& Range, const TRange& TickRange, double Ratio, double Lo,
                       double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError) {
  TickSink S(A, Count, GridError, ScaleType, Orientation, Lo, Hi);
  // Powers of a ratio of 1 never leave the start value, and smaller ratios would run against the
  // direction that the bounds assume.
  if (!std::isfinite(Ratio) || Ratio <= 1.0) return;
  // Negative scales work on the mirrored, positive values.
  const double sign = ScaleLogSign(ScaleType) < 0 ? -1.0 : 1.0;
  const TRange R = sign > 0 ? Range : TRange{-Range.Max, -Range.Min};
  const TRange T = sign > 0 ? TickRange : TRange{-TickRange.Max, -TickRange.Min};
  // After mirroring, both ends must be positive for the logarithms below; this also turns away
  // NaN.
  if (!(R.Min > 0.0) || !(R.Max > R.Min)) return;
  const double lmin = std::log(R.Min), lspan = std::fabs(std::log(R.Max) - lmin);
  if (!(lspan > 0.0) || !std::isfinite(lspan)) return;
  const double ppu = std::fabs((Hi - Lo) / lspan);
  // The offset is counted from the end nearest to zero; TickPixel turns it round on (-) scales.
  auto emit = [&](double v) { return S.Add(sign * v, (std::log(v) - lmin) * ppu); };
  auto run = [&](double Start, double Dir, int32_t M0, double Bound) {
    for (int32_t m = M0; m <= MaxTickMultiplier; ++m) {
      // The power is taken from the start value each time instead of multiplying step by step,
      // which keeps errors from growing with m.
      const double v = Start * std::pow(Ratio, Dir * m);
      // The tolerance is a fraction of the bound because the ticks grow by a factor; a fixed one
      // would vanish at large values and swamp small ones.
      if (Dir > 0 ? v > Bound * (1.0 + kGridTol) : v < Bound * (1.0 - kGridTol)) break;
      if (!emit(v)) return false;
    }
    return true;
  };
  // Ticks hang on 1 when the range holds it: 0.25..8 at ratio 2 gives 1, 0.5, 0.25, 2, 4, 8.
  // Otherwise they start at the end of the tick range nearest to 1 and run away from it: 3..100
  // with a tick range of 2..128 starts at 2, which the plot check then drops.
  if (R.Min > 1.0 || R.Max < 1.0) {
    if (T.Max <= 1.0) {
      if (emit(T.Max)) run(T.Max, -1.0, 1, T.Min);
    } else {
      if (emit(T.Min)) run(T.Min, 1.0, 1, T.Max);
    }
  } else {
    if (!emit(1.0)) return;
    if (!run(1.0, -1.0, 1, T.Min)) return;
    run(1.0, 1.0, 1, T.Max);
  }
}

}  // namespace

void CollectRatioTicks(int32_t ScaleType, const TRange& Range, const TRange& TickRange, double Ratio, double Lo,
                       double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError) {
  collectRatioTicks(ScaleType, Range, TickRange, Ratio, Lo, Hi, Orientation, A, Count, GridError);
  // The (-) type worked on mirrored values: its offsets are stored mirrored, as its values are
  // (the pixels were taken from the offsets before).
  if (ScaleLogSign(ScaleType) < 0 && A.Offsets.size() >= static_cast<size_t>(Count))
    for (int32_t i = 0; i < Count; ++i) A.Offsets[static_cast<size_t>(i)] = -A.Offsets[static_cast<size_t>(i)];
}

// Even multiples of the step are main lines, odd ones sub lines. With a step of 1 the value 4
// gives d = 2, and 3 gives d = 1.5, half a unit from the nearest whole number. Zero is a main
// line; a step that is zero or not finite makes each value a sub line.
int32_t LinearTickLevel(double Value, double Step) {
  if (!finitePositive(std::fabs(Step))) return glt_Sub1;
  const double d = 0.5 * Value / Step;
  // d is whole or half-whole on the grid; rounding error never comes near 1e-9.
  return std::fabs(d - std::nearbyint(d)) < kGridTol ? glt_Main : glt_Sub1;
}

// The same parity rule on the exponent: at ratio 2 the value 16 = 2^4 gives d = 2 and is main, 8 =
// 2^3 gives 1.5 and is sub. The sign is ignored, so mirrored axes get the same levels.
int32_t RatioTickLevel(double Value, double Ratio) {
  if (!std::isfinite(Ratio) || Ratio <= 1.0 || !finitePositive(std::fabs(Value))) return glt_Sub1;
  const double d = 0.5 * std::log(std::fabs(Value)) / std::log(Ratio);
  return std::fabs(d - std::nearbyint(d)) < kGridTol ? glt_Main : glt_Sub1;
}

// ---------------------------------------------------------------- logarithmic

void NormalizeLogRange(const TRange& Range, TRange& Scaled, double& Scale) {
  // Moves a range whose end nearest to zero is smaller than 1 in size by whole decades: 0.002..0.5
  // becomes 2..500 with Scale 0.001. Its logarithms then start at or above 0, where cutting off
  // the fraction is the same as rounding down. Unscaled, log10(0.002) = -2.7 would be cut to -2,
  // and the decade that holds the start of the range would be lost. Other ranges keep Scale 1.
  Scaled = Range;
  Scale = 1.0;
  if (Range.Min > 0.0 && Range.Min < 1.0)
    Scale = DecadePower(Range.Min);
  else if (Range.Min <= 0.0 && Range.Max > -1.0 && Range.Max < 0.0)
    Scale = DecadePower(Range.Max);
  if (Scale != 1.0) Scaled = {Range.Min / Scale, Range.Max / Scale};
}

// LogRange starts at the end nearest to zero on both signs, so it ascends for (-) types too. It
// holds natural logarithms for the ratio types and base 10 for the others; a consumer must use the
// matching base.
void PrepareLogRange(int32_t ScaleType, const TRange& Range, TRange& LogRange, int32_t& Decades, double& Scale) {
  TRange S;
  NormalizeLogRange(Range, S, Scale);
  switch (ScaleType) {
    case st_LogPos:
    case st_LogIsoBandsPos: LogRange = {std::log10(S.Min), std::log10(S.Max)}; break;
    case st_LogNeg:
    case st_LogIsoBandsNeg: LogRange = {std::log10(-S.Max), std::log10(-S.Min)}; break;
    case st_LogConstRatioPos: LogRange = {std::log(S.Min), std::log(S.Max)}; break;
    case st_LogConstRatioNeg: LogRange = {std::log(-S.Max), std::log(-S.Min)}; break;
    default: LogRange = {0.0, 0.0}; break;
  }
  // Counts the powers of ten passed between the ends: 2..500 runs from 0.301 to 2.699 and gives 2.
  // The limit keeps the conversion to an integer defined, and a result that is not finite gives 0.
  const double d = std::floor(std::fabs(std::trunc(LogRange.Max) - std::trunc(LogRange.Min)));
  Decades = std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, 0.0, 10000.0)) : 0;
}

// Expects LogRange and Decades as PrepareLogRange gives them, in base 10. The values it stores are
// still in the scaled units of that range. Levels receives the mantissa class, not a grid level,
// and Indices the table index.
void CollectLogTicks(int32_t ScaleType, int32_t LogStepKind, const TRange& LogRange, int32_t Decades, double Lo,
                     double Hi, int32_t Orientation, TTickArrays& A, int32_t& Count, bool& GridError) {
  TickSink S(A, Count, GridError, ScaleType, Orientation, Lo, Hi);
  const double span = LogRange.Max - LogRange.Min;
  if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(LogRange.Min)) return;
  const double ppd = std::fabs((Hi - Lo) / span);
  const double sign = ScaleType == st_LogNeg ? -1.0 : 1.0;
  const double base = std::trunc(LogRange.Min);
  if (std::fabs(base) > 1000.0) return;
  // Decades past the end of the range hold no tick.
  Decades = std::min<int32_t>(Decades, static_cast<int32_t>(std::ceil(LogRange.Max - base)) + 1);
  const auto& Tab = LogMantissaTable();
  for (int32_t d = 0; d <= Decades; ++d) {
    // The mantissa 1 of a later decade is the 10 of the one before, so only the first decade
    // offers it.
    for (int32_t j = d == 0 ? 0 : 1; j < LogMantissaCount; ++j) {
      if (!IsMantissaIncluded(LogStepKind, j)) continue;
      const double lv = base + d + Tab[size_t(j)].Log10;
      // Skips instead of ending the loop, because the first decade may begin below the range: for
      // 2..500 the mantissas 1 and 1.5 lie before its start.
      if (lv < LogRange.Min - kGridTol || lv > LogRange.Max + kGridTol) continue;
      // The value is built from the table's mantissa and a power of ten, not from 10^lv, which
      // would turn 200 into something close to 200.
      const double v = sign * scaledMantissa(Tab[size_t(j)].Mantissa, static_cast<int32_t>(base) + d);
      if (!S.Add(v, (lv - LogRange.Min) * ppd, Tab[size_t(j)].Class, j)) return;
    }
  }
}

int32_t ChooseLogDensity(bool Dynamic, const TRange& LogRange, double PixelSpan, double LabelSize, int32_t Decades) {
  if (!Dynamic) return 4;
  // The limits are 3, 4 and 6 label sizes per decade. With 3 decades and a size of 10 that is 90,
  // 120 and 180 pixels: 100 pixels give density 1, 180 pass all three. A range that passes no
  // power of ten skips them.
  if (Decades > 0) {
    if (PixelSpan < Decades * 3.0 * LabelSize) return 0;
    if (PixelSpan < Decades * 4.0 * LabelSize) return 1;
    if (PixelSpan < Decades * 6.0 * LabelSize) return 2;
  }
  // Under half a decade few whole mantissas fit, so density 3 labels the halves too.
  return std::fabs(LogRange.Max - LogRange.Min) >= 0.5 ? 4 : 3;
}

// Densities 0 to 2 label the powers of ten only and differ in the lines they add. Both flags are
// written on each path.
void LogTickVisibility(int32_t Density, int32_t Class, int32_t MantissaIndex, bool& ShowLabel, bool& ShowTick,
                       int32_t Decades) {
  (void)MantissaIndex;  // the class says all that the table needs
  switch (Density) {
    case 0:
      ShowTick = Class == 0;
      ShowLabel = ShowTick;
      break;
    case 1:
      ShowTick = Class == 0 || Class == 1;
      ShowLabel = Class == 0;
      break;
    case 2:
      ShowTick = true;
      ShowLabel = Class == 0;
      break;
    case 3:
      ShowTick = true;
      ShowLabel = true;
      break;
    default:
      ShowTick = true;
      // Over several decades only 1, 2, 5 and 10 get labels; within one decade the other whole
      // mantissas do too, and the halves stay bare lines.
      ShowLabel = Decades > 1 ? (Class == 0 || Class == 1) : Class != 3;
      break;
  }
}

// The index check guards the table access. An unknown step kind includes nothing, so a log pass
// with one stays empty without an error.
bool IsMantissaIncluded(int32_t LogStepKind, int32_t MantissaIndex) {
  if (MantissaIndex < 0 || MantissaIndex >= LogMantissaCount) return false;
  const int32_t c = LogMantissaTable()[size_t(MantissaIndex)].Class;
  switch (LogStepKind) {
    case ask_123: return true;
    case ask_125: return c == 0 || c == 1;
    case ask_Decade: return c == 0;
    default: return false;
  }
}

// Classes 1 and 2 share a level; they differ only in which labels LogTickVisibility shows.
int32_t MantissaClassToGridLevel(int32_t Class) {
  if (Class == 0) return glt_Main;
  if (Class == 3) return glt_Sub2;
  return glt_Sub1;
}

// ---------------------------------------------------------------- dates

void CollectDateTicks(const TRange& Range, int32_t Orientation, double Lo, double Hi, TTickArrays& A,
                      int32_t& Count, bool& GridError) {
  TickSink S(A, Count, GridError, st_Date, Orientation, Lo, Hi);
  if (!IsRangeValidForScale(Range, st_Date) || !std::isfinite(Range.Min) || !std::isfinite(Range.Max)) return;
  // Pixels per day come from the full range, not from the part inside the calendar, so clipping
  // below moves no tick.
  const double ppd = std::fabs((Hi - Lo) / (Range.Max - Range.Min));
  // The calendar holds the years 1 to 9999 only.
  const double Min = std::max(Range.Min, kFirstDate), Max = std::min(Range.Max, kLastDate);
  if (!(Max >= Min)) return;
  const year_month_day D1 = dateOf(Min), D2 = dateOf(Max);
  const int Y1 = int(D1.year()), Y2 = int(D2.year());
  // Counts the calendar years touched, not the time elapsed: 30 December 2023 to 2 January 2024
  // makes 2.
  const int Years = Y2 - Y1 + 1;
  static const unsigned All[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  static const unsigned Odd[] = {1, 3, 5, 7, 9, 11};
  static const unsigned Two[] = {1, 6};
  static const unsigned Jan[] = {1};
  const unsigned* Months = Jan;
  size_t NMonths = 1;
  // The more years, the fewer months get a tick: all twelve for up to 2 years, the odd ones for 3
  // or 4, January and June for 5, January alone beyond that. From 15 January 2020 to 15 December
  // 2022 there are 3 * 6 odd months, less the first January.
  if (Years <= 2) {
    Months = All;
    NMonths = 12;
  } else if (Years <= 4) {
    Months = Odd;
    NMonths = 6;
  } else if (Years == 5) {
    Months = Two;
    NMonths = 2;
  }
  // Short ranges show every day, also across the end of a month or a year.
  const double MonthSpan = std::nearbyint((Max - Min) / (365.2425 / 12.0));
  // Holds for spans up to about 76 days, because 2.5 months round to the even 2. Such a span
  // touches at most two years, so the month list is complete and no day is left out.
  const bool EveryDay = MonthSpan <= 2.0;
  for (int Y = Y1; Y <= Y2; ++Y) {
    for (size_t k = 0; k < NMonths; ++k) {
      const unsigned M = Months[k];
      const unsigned Last = EveryDay ? unsigned((year_month_day_last{year{Y} / month{M} / last}).day()) : 1u;
      for (unsigned Dy = 1; Dy <= Last; ++Dy) {
        const double t = serialOf(Y, M, Dy);
        // Skips instead of ending the loop, since the walk starts in January of the first year,
        // possibly months before the range.
        if (t < Min || t > Max) continue;
        const int32_t Level = Dy != 1 ? glt_Sub2 : (M == 1 ? glt_Main : glt_Sub1);
        // The offset is taken from Range.Min, not from the clipped Min, to match the pixels per
        // day above.
        if (!S.Add(t, (t - Range.Min) * ppd, Level)) return;
      }
    }
  }
}

// ---------------------------------------------------------------- value-axis pairs

void PrepareAxisMapping(int32_t FirstScaleType, int32_t ScaleType, const TRange& Range, double PixelSpan,
                        double LigCenter, double LinLogWidth, TAxisOffsetMapping& Map) {
  // Starts from a fresh record, so Valid stays false on each early return below, even when the
  // caller reuses a mapping.
  Map = TAxisOffsetMapping{};
  Map.ScaleType = ScaleType;
  Map.Range = Range;
  Map.PixelSpan = PixelSpan;
  Map.LigCenter = LigCenter;
  // Offsets are pixels along the first axis. When exactly one of the two axes is a (-) log scale,
  // they run from opposite ends, and the offset has to be turned round before it is read.
  Map.FlipOffset = IsNegativeLogScale(FirstScaleType) != IsNegativeLogScale(ScaleType);
  if (!IsRangeValidForScale(Range, ScaleType)) return;
  double measured = 0.0;
  if (IsLogScaleType(ScaleType)) {
    TRange S;
    NormalizeLogRange(Range, S, Map.Scale);
    // Natural logarithms for both the decade and the ratio types, since the inverse uses exp. For
    // (-) types the end nearest to zero comes first.
    Map.LogRange = ScaleLogSign(ScaleType) > 0 ? TRange{std::log(S.Min), std::log(S.Max)}
                                               : TRange{std::log(-S.Max), std::log(-S.Min)};
    measured = Map.LogRange.Max - Map.LogRange.Min;
  } else if (ScaleType == st_ArSinh) {
    TRange Scaled;
    ArSinhScaleParams(Range, LinLogWidth, LigCenter, Scaled, Map.Factor);
    Map.A = ArSinh(Scaled.Min);
    const double B = ArSinh(Scaled.Max);
    measured = B - Map.A;
  } else {
    measured = DistortionValueToPos(ScaleType, std::fabs(Range.Max - Range.Min));
  }
  if (!(measured > 0.0) || !std::isfinite(measured) || !std::isfinite(PixelSpan)) return;
  Map.PixelsPerUnit = PixelSpan / measured;
  // A plot of 0 pixels would pass the checks above but make the inverse divide by 0. A negative
  // span stays valid.
  Map.Valid = Map.PixelsPerUnit != 0.0;
}

// Undoes the scale: offset to position, position to value. For 0..10 over 100 pixels next to a (-)
// axis, offset 0 is flipped to 100, and 100 / 10 pixels per unit gives 10. Offsets outside the
// plot are not limited; they continue the scale beyond its ends. A mapping that is not valid gives
// 0.
double AxisValueAtOffset(const TAxisOffsetMapping& Map, double Offset) {
  if (!Map.Valid) return 0.0;
  if (Map.FlipOffset) Offset = Map.PixelSpan - Offset;
  const double t = Offset / Map.PixelsPerUnit;
  switch (ScaleLogSign(Map.ScaleType)) {
    case 1: return std::exp(t + Map.LogRange.Min) * Map.Scale;
    case -1: return -std::exp(t + Map.LogRange.Min) * Map.Scale;
    default: break;
  }
  if (Map.ScaleType == st_ArSinh) {
    const double u = t + Map.A;
    // Half the difference of the exponentials is the hyperbolic sine, the inverse of ArSinh.
    // Dividing by Factor and adding LigCenter reverse the steps (h - LigCenter) * F from the
    // forward direction.
    return (std::exp(u) - std::exp(-u)) / (2.0 * Map.Factor) + Map.LigCenter;
  }
  return DistortionPosToValue(Map.ScaleType, t) + Map.Range.Min;
}

// MulDiv rounds to the nearest whole number, so 10 gives 7, not 6.
int32_t TwoThirds(int32_t N) { return MulDiv(2, N, 3); }

bool IsTickGridStyle(int32_t GridStyle) { return GridStyle == 1 || GridStyle == 3; }

// ---------------------------------------------------------------- the pass of an axis

void BuildAxisTicks(const TAxisRangeRec& Rec, double Lo, double Hi, int32_t Orientation, double LinLogWidth,
                    std::vector<TAxisTick>& Ticks, bool& GridError, int32_t Capacity) {
  // Clearing comes before the range check, so a range that its scale cannot take leaves an empty
  // list and no error from an earlier call.
  Ticks.clear();
  GridError = false;
  if (!IsRangeValidForScale(Rec.Range, Rec.ScaleType)) return;
  int32_t Count = 0;
  TTickArrays A = TTickArrays::Make(Capacity);
  const int32_t t = Rec.ScaleType;
  const double LinStep = Rec.Step.LinStep;
  auto add = [&](int32_t Px, double V, int32_t Level, bool Label, int32_t Decimals = -1) {
    Ticks.push_back(TAxisTick{Px, V, Level, Label, false, Decimals});
  };

  if (t == st_Linear || t == st_DistortionBegin || t == st_DistortionEnd || t == st_LinearBinary ||
      t == st_LinearZero) {
    // Works on a copy; the record's rounded range stays as it is for the next pass.
    TRange TickRange = Rec.RoundedRange;
    TrimRangeToWholeSteps(Rec.Range, TickRange, LinStep);
    CollectLinearTicks(t, Rec.Range, TickRange, LinStep, Lo, Hi, Orientation, A, Count, GridError);
    for (int32_t i = 0; i < Count; ++i)
      add(A.Pixels[size_t(i)], A.Values[size_t(i)], LinearTickLevel(A.Values[size_t(i)], LinStep), true);
  } else if (t == st_ArSinh) {
    TRange TickRange = Rec.RoundedRange;
    TrimRangeToWholeSteps(Rec.Range, TickRange, LinStep);
    // The ticks lie on an even grid of values, so the linear collector finds them. Its pixels do
    // not fit this scale and are ignored; the loop below places each value anew.
    CollectLinearTicks(st_Linear, Rec.Range, TickRange, LinStep, Lo, Hi, Orientation, A, Count, GridError);
    double F = 1;
    TRange Scaled;
    ArSinhScaleParams(Rec.Range, LinLogWidth, Rec.LigCenter, Scaled, F);
    const double A0 = ArSinh(Scaled.Min), B0 = ArSinh(Scaled.Max);
    if (!(B0 > A0)) return;
    const double k = (Hi - Lo) / (B0 - A0);
    for (int32_t i = 0; i < Count; ++i) {
      const double h = A.Values[size_t(i)];
      // The collector lets values through that lie a rounding error or a fraction of a pixel
      // outside the range; those are dropped here.
      if (h < Rec.Range.Min || h > Rec.Range.Max) continue;
      const double Off = (ArSinh((h - Rec.LigCenter) * F) - A0) * k;
      int32_t Px = 0;
      if (FitsInInteger(Off) && TickPixel(t, Orientation, Lo, Hi, Off, Px))
        add(Px, h, LinearTickLevel(h, LinStep), true);
    }
  } else if (IsPlainLogScaleType(t)) {
    TRange LogRange;
    int32_t Decades = 0;
    double Scale = 1;
    PrepareLogRange(t, Rec.Range, LogRange, Decades, Scale);
    // Needs the logarithms and decades from PrepareLogRange, so that call has to come first.
    const int32_t Density = ChooseLogDensity(Rec.LogDensityDynamic, LogRange, Hi - Lo, Rec.SpacerSize, Decades);
    CollectLogTicks(t, Rec.Step.LogStepKind, LogRange, Decades, Lo, Hi, Orientation, A, Count, GridError);
    const int32_t E = DecadeExponent(Scale);
    for (int32_t i = 0; i < Count; ++i) {
      const int32_t Class = A.Levels[size_t(i)], j = A.Indices[size_t(i)];
      bool ShowLabel = false, ShowTick = false;
      LogTickVisibility(Density, Class, j, ShowLabel, ShowTick, Decades);
      // Hidden ticks have already used a slot, so the grid error can be set although fewer ticks
      // than Capacity come out.
      if (!ShowTick) continue;
      double V = A.Values[size_t(i)];
      if (Scale != 1.0) {
        // Mantissa and decade of the collected value, moved back by whole decades.
        const double a = std::fabs(V);
        // Example with Scale 0.001: the collected 200 has mantissa 2 and exponent 2, which becomes
        // 2 - 3 = -1, so the value is 2 / 10 = 0.2. Multiplying 200 by 0.001 could miss that by a
        // rounding error. The sign is put back last.
        V = std::copysign(scaledMantissa(std::fabs(DecadeMantissa(a)), DecadeExponent(a) + E), V);
      }
      // The class doubles as the number of decimals, 0 for 10 and 3 for 1.5. After rescaling this
      // no longer fits the value, and -1 makes FormatAxisTickLabel use the record's decimals.
      add(A.Pixels[size_t(i)], V, MantissaClassToGridLevel(Class), ShowLabel, Scale == 1.0 ? Class : -1);
    }
  } else if (IsConstRatioScaleType(t)) {
    CollectRatioTicks(t, Rec.Range, Rec.RoundedRange, Rec.Step.Ratio, Lo, Hi, Orientation, A, Count, GridError);
    for (int32_t i = 0; i < Count; ++i)
      add(A.Pixels[size_t(i)], A.Values[size_t(i)], RatioTickLevel(A.Values[size_t(i)], Rec.Step.Ratio), true);
  } else if (IsIsoBandScaleType(t)) {
    const int32_t s = IsoKindToSeries(Rec.Step.IsoBandKind);
    const bool neg = t == st_LogIsoBandsNeg;
    // Near is the end closest to zero, as a positive frequency for both signs, because the band
    // series is looked up with positive values.
    const double Near = neg ? -Rec.Range.Max : Rec.Range.Min, Far = neg ? -Rec.Range.Min : Rec.Range.Max;
    const double LMin = std::log10(Near), LSpan = std::fabs(std::log10(Far) - LMin);
    if (!(LSpan > 0.0) || !std::isfinite(LSpan)) return;
    const double ppd = (Hi - Lo) / LSpan;
    int32_t First = IsoBandIndexAtOrBelow(s, Near), Last = IsoBandIndexAtOrAbove(s, Far);
    // A negative index means that no band was found on that side of the range; the series then
    // runs from its first or to its last band.
    if (First < 0) First = IsoBandMinIndex(s);
    if (Last < 0) Last = IsoBandMaxIndex(s);
    bool AnyMain = false;
    std::vector<TAxisTick> Bands;
    for (int32_t i = First; i <= Last; ++i) {
      const double f = IsoBandFrequency(s, i);
      const double Off = (std::log10(f) - LMin) * ppd;
      int32_t Px = 0;
      if (!FitsInInteger(Off) || !TickPixel(t, 0, Lo, Hi, Off, Px)) continue;
      // Bands also found in the iso_Octave series are main lines with a label, the others plain
      // sub lines.
      const bool Main = IsoBandIndexOfFrequency(iso_Octave, f) >= 0;
      AnyMain = AnyMain || Main;
      Bands.push_back(TAxisTick{Px, neg ? -f : f, Main ? glt_Main : glt_Sub1, Main, false, -1});
      // Same rule as in TickSink: the band that reaches the capacity is kept and raises the error.
      if (int32_t(Bands.size()) >= Capacity) {
        GridError = true;
        break;
      }
    }
    // No labelled line at all: every band gets a free label on the labels row.
    const size_t n = Bands.size();
    if (!AnyMain)
      for (size_t i = 0; i < n; ++i) Bands.push_back(TAxisTick{Bands[i].Pixel, Bands[i].Value, glt_Sub1, true, true, -1});
    Ticks = std::move(Bands);
  } else if (t == st_Date) {
    // The levels come straight from the collector, which knows the calendar day; unlike the log
    // pass, each date tick is labelled.
    CollectDateTicks(Rec.Range, Orientation, Lo, Hi, A, Count, GridError);
    for (int32_t i = 0; i < Count; ++i) add(A.Pixels[size_t(i)], A.Values[size_t(i)], A.Levels[size_t(i)], true);
  }
}

}  // namespace kelo
