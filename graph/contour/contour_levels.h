#pragma once
// Contour levels: the band limits with which contour and balloon graphs colour
// their value range. The levels come from the value range, the step and the
// scale type of the value axis; a top rule may lower the top of the range.
// The caller owns the level array; its size is the capacity and is never
// exceeded.
#include <cstdint>
#include <span>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

// The top of the contour levels of one display type: Kind 0 none, 1 the top is
// Value, 2 the top is lowered by |Value|.
struct TContourTopRule {
  int32_t Kind = 0;
  double Value = 0.0;
  friend bool operator==(const TContourTopRule&, const TContourTopRule&) = default;
};

// The most levels a step may ask for on a linear value axis.
constexpr int32_t MaxContourLevels = 100;

// Count := Round(|span| / Step); true when it lies in 2..100. Otherwise Count
// is clamped to 2..100 and Step becomes |span| / Count.
bool ContourLevelCount(const TRange& Range, double& Step, int32_t& Count);

// Scale type 0 (Linear): levels counted down from the top, which is never a
// level itself. Types 10 (Linear binary) and 11 (Linear zero): levels on the
// step grid of TickRange, half a step off the grid when the range holds zero
// so that zero is the middle of a band. Other types give no levels, step 0
// neither. Error tells of an adjusted step or a full array; the stored levels
// are ascending.
void ComputeContourLevels(int32_t Mode, const TRange& Range, const TRange& TickRange, std::span<double> Levels,
                          bool& Error, int32_t& Count, double Step);
// As above with the top of Range (and, for a rule of kind 1 or 2, of TickRange)
// taken from the rule.
void ComputeContourLevelsWithTop(int32_t Mode, const TRange& Range, const TRange& TickRange,
                                 std::span<double> Levels, bool& Error, int32_t& Count, const TContourTopRule& Rule,
                                 double Step);
double ApplyContourTopRule(const TContourTopRule& Rule, double X);
// "! Error: Too many contour levels !" when Error is set, else empty.
void GetContourErrorText(bool Error, std::string& Text);

}  // namespace kelo
