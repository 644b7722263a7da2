#include "graph/ticks/tick_labels.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

const char* const GridErrorText = "! Grid error !";

namespace {

bool isLogType(int32_t T) { return ScaleLogSign(T) != 0; }

bool isLinearType(int32_t T) {
  return T == st_Linear || T == st_DistortionBegin || T == st_DistortionEnd || T == st_LinearBinary ||
         T == st_LinearZero;
}

// Engineering exponent of a value: a multiple of 3, the division truncating toward zero
// (0.01 up to 999.99... keep 0, 0.005 gives -3).
int32_t prefixExponent(double V) { return (DecadeExponent(V) / 3) * 3; }

std::string zeroText(bool Prefixes) { return Prefixes ? "0 " : "0"; }

// Decimals that show a step (in the label's unit) whole: 2 for 0.25, 1 for 2.5, 6 for
// 1e-6; a step of no short decimal form gets two digits past its first.
int32_t stepDecimals(double Step) {
  if (!(Step > 0.0) || !std::isfinite(Step)) return 0;
  const int32_t first = std::max(0, -DecadeExponent(Step * (1.0 + 1e-9)));
  const int32_t last = std::min(15, first + 2);
  for (int32_t d = first; d < last; ++d) {
    const double scaled = Step * std::pow(10.0, d);
    if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-6 * scaled) return d;
  }
  return last;
}

std::string formatTickValue(int32_t Decimals, bool UnitUsesPrefixes, int32_t ScaleType, const TRange& Range,
                            double Value, double Factor, double Step) {
  if (Value == 0.0) return zeroText(UnitUsesPrefixes);
  // A tick a rounding residue away from zero is the zero tick.
  if (isLinearType(ScaleType) && std::isfinite(Step) && Step > 0.0 && std::fabs(Value) < 1e-9 * Step)
    return zeroText(UnitUsesPrefixes);
  Decimals = std::clamp(Decimals, 0, 15);
  const double v = Value * Factor;
  const double Scale = (isLogType(ScaleType) && Range.Min != 0.0)
                           ? std::sqrt(std::fabs(Range.Max * Range.Min)) * Factor
                           : (std::fabs(Range.Max) + std::fabs(Range.Min)) * Factor * 0.5;
  if (!(Scale > 1e-15) || !std::isfinite(Scale)) return "xxx ";
  if (std::isnan(v)) return "xxx ";
  if (std::fabs(v) / Scale < std::pow(10.0, -(Decimals + 6))) return zeroText(UnitUsesPrefixes);
  if (std::fabs(v) > 1e15) return "xxx ";
  int32_t E = prefixExponent(v);
  if (isLinearType(ScaleType)) {
    // Evenly spaced labels share the prefix of the axis' largest magnitude: "5m" beside
    // "0.01", or "500" beside "1k", would mix notations on one axis. A label moved to a
    // larger prefix gets the digits it needs.
    // Where sharing would take more than six decimals, the label keeps its own prefix.
    const double top = std::max(std::fabs(Range.Min), std::fabs(Range.Max)) * Factor;
    if (top > 0.0 && top <= 1e15) {
      const int32_t axisE = prefixExponent(top);
      if (axisE <= E || Decimals + axisE - E <= 6) {
        if (axisE > E) Decimals = std::min(15, Decimals + axisE - E);
        E = axisE;
      }
    }
  }
  // Neighbouring ticks of a linear axis lie Step apart: their labels show as many
  // decimals as the step needs to tell them apart.
  if (isLinearType(ScaleType) && std::isfinite(Step) && Step > 0.0)
    Decimals = std::max(Decimals, stepDecimals(Step * std::fabs(Factor) * std::pow(10.0, -E)));
  const double m = E >= 0 ? v / std::pow(10.0, E) : v * std::pow(10.0, -E);
  std::string Text = FormatFixedTrimmed(Decimals, m);
  if (Text.empty()) Text = "0";
  if (UnitUsesPrefixes && std::abs(E) <= 12)
    Text += "pnum kMGT"[E / 3 + 4];
  else if (E != 0)
    Text += "e" + std::to_string(E);
  return Text;
}

// The arguments of a label, the doubles as their bits (a NaN finds itself).
struct TTickKey {
  int32_t Decimals, ScaleType;
  bool Prefixes;
  uint64_t Min, Max, Value, Factor, Step;
  friend bool operator==(const TTickKey&, const TTickKey&) = default;
};

struct TTickKeyHash {
  size_t operator()(const TTickKey& K) const {
    uint64_t h = uint64_t(uint32_t(K.Decimals)) * 0x9E3779B97F4A7C15ull ^ uint64_t(uint32_t(K.ScaleType)) << 1 ^
                 uint64_t(K.Prefixes);
    for (uint64_t v : {K.Min, K.Max, K.Value, K.Factor, K.Step}) h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return size_t(h);
  }
};

}  // namespace

// Labels kept per thread: an axis formats the same tick values at every
// redraw, and the formatting (powers, digits) was a good part of laying it out.
std::string FormatTickValue(int32_t Decimals, bool UnitUsesPrefixes, int32_t ScaleType, const TRange& Range,
                            double Value, double Factor, double Step) {
  thread_local std::unordered_map<TTickKey, std::string, TTickKeyHash> known;
  const TTickKey key{Decimals,
                     ScaleType,
                     UnitUsesPrefixes,
                     std::bit_cast<uint64_t>(Range.Min),
                     std::bit_cast<uint64_t>(Range.Max),
                     std::bit_cast<uint64_t>(Value),
                     std::bit_cast<uint64_t>(Factor),
                     std::bit_cast<uint64_t>(Step)};
  if (auto it = known.find(key); it != known.end()) return it->second;
  std::string text = formatTickValue(Decimals, UnitUsesPrefixes, ScaleType, Range, Value, Factor, Step);
  if (known.size() >= 4096) known.clear();
  known.emplace(key, text);
  return text;
}

std::string FormatAxisTickLabel(const TAxisRangeRec& Rec, double Value, double Factor, int32_t Decimals) {
  return FormatTickValue(Decimals >= 0 ? Decimals : Rec.Decimals, Rec.UnitUsesPrefixes, Rec.ScaleType, Rec.Range,
                         Value, Factor, Rec.Step.LinStep);
}

std::string FormatDateTickLabel(int32_t Level, double Value) {
  using namespace std::chrono;
  // Only the calendar years 1 to 9999 have a text.
  if (!std::isfinite(Value) || Value < -693593.0 || Value >= 2958466.0) return "";
  const year_month_day D{sys_days{year{1899} / December / 30} + days{static_cast<int64_t>(std::floor(Value))}};
  switch (Level) {
    case glt_Main: return std::to_string(int(D.year()));
    case glt_Sub1: return MonthAbbreviation(unsigned(D.month()));
    case glt_Sub2: return std::to_string(unsigned(D.day()));
    default: return "";
  }
}

std::string GetGridErrorText(bool GridError) { return GridError ? GridErrorText : ""; }

std::string BodeLegendText(int32_t BodeType) {
  if (BodeType == bt_LeveldB) return "Level";
  if (BodeType == bt_LeveldB_Phase) return "Level + Phase";
  return BodeTypeText(BodeType);
}

namespace {

void legendParts(bool NoUnit, const TGraphLegendFormatRec& Format, int32_t UnitStyle, int32_t BodeType,
                 bool ShowBodeType, bool HideForReal, std::string& U, std::string& B) {
  U.clear();
  B.clear();
  if (!NoUnit && UnitStyle != 0) U = UnitSymbolText(GetBodeTypeUnitType(BodeType, Format.UnitType), false, UnitStyle);
  if (ShowBodeType && !(HideForReal && BodeType == bt_Real)) B = BodeLegendText(BodeType);
}

}  // namespace

std::string BuildAxisLegendText(bool GridError, bool NoUnit, bool UnitFirst, const TGraphLegendFormatRec& Format,
                                int32_t UnitStyle, int32_t BodeType, bool ShowBodeType, bool HideForReal) {
  if (GridError) return GridErrorText;
  std::string U, B;
  legendParts(NoUnit, Format, UnitStyle, BodeType, ShowBodeType, HideForReal, U, B);
  const std::string& T = Format.LegendText;
  std::string S;
  if (UnitFirst) {
    if (!U.empty() && !B.empty())
      S = U + "  " + B + ", " + T;
    else if (!U.empty())
      S = U + "  " + T;
    else if (!B.empty())
      S = B + ", " + T;
    else
      S = T;
  } else {
    if (!U.empty() && !B.empty())
      S = T + ", " + B + "  " + U;
    else if (!U.empty())
      S = T + "  " + U;
    else if (!B.empty())
      S = T + ", " + B;
    else
      S = T;
  }
  return TrimSeparators(S);
}

void BuildAxisLegendTextParts(bool GridError, bool NoUnit, bool UnitFirst, const TGraphLegendFormatRec& Format,
                              int32_t UnitStyle, int32_t BodeType, bool ShowBodeType, bool HideForReal,
                              std::string& TitleText, std::string& UnitText) {
  if (GridError) {
    TitleText = GridErrorText;
    UnitText.clear();
    return;
  }
  std::string U, B;
  legendParts(NoUnit, Format, UnitStyle, BodeType, ShowBodeType, HideForReal, U, B);
  TitleText = TrimSeparators(Format.LegendText);
  if (!U.empty() && !B.empty())
    UnitText = UnitFirst ? U + "  " + B : B + "  " + U;
  else
    UnitText = U.empty() ? B : U;
  if (TitleText.empty()) {
    TitleText = UnitText;
    UnitText.clear();
  }
}

std::string BuildUnitLegendText(bool GridError, bool UnitFirst, bool IsDate, const TGraphLegendFormatRec& Format,
                                int32_t UnitStyle) {
  if (GridError) return GridErrorText;
  const std::string U = UnitSymbolText(Format.UnitType, IsDate, UnitStyle);
  const std::string& T = Format.LegendText;
  if (U.empty()) return TrimSeparators(T);
  return TrimSeparators(UnitFirst ? U + "  " + T : T + "  " + U);
}

std::string BuildXAxisLegendText(bool GridError, bool IsDate, int32_t UnitStyle, const TGraphLegendFormatRec& Format) {
  if (GridError) return GridErrorText;
  const std::string U = UnitSymbolText(Format.UnitType, IsDate, UnitStyle);
  return TrimSeparators(U.empty() ? Format.LegendText : Format.LegendText + "  " + U);
}

}  // namespace kelo
