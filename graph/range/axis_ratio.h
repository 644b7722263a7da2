#pragma once
// Fixed axis ratio (a value axis tied to the x axis so that their spans per pixel
// keep a ratio) and the stored axis range: a linear range with log ends beside it,
// so that switching between linear and logarithmic scales keeps a range on each side.
#include <cstdint>

#include "curvedata/model/axis_mapping.h"  // TGraphSize
#include "graph/range/axis_records.h"

namespace kelo {

// The ratio of the lin/log combination of the two axes is set (> 0).
bool IsIsoRatioSet(int32_t XScaleType, int32_t ValueScaleType, const TAxisIsoRec& Iso);
// The value range the ratio gives, anchored on Ref (the value axis' current range).
// Out is the empty range when the plot has no size, the anchor is off or no ratio is set.
void ComputeIsoRange(int32_t XScaleType, int32_t ValueScaleType, const TRange& XRange, const TRange& Ref,
                     const TGraphSize& Sizes, const TAxisIsoRec& Iso, TRange& Out);
// Stores the ratio the two ranges and the plot size give; nothing for an empty plot
// or an x range without span.
void ComputeIsoRatio(int32_t XScaleType, int32_t ValueScaleType, const TRange& XRange, const TRange& ValueRange,
                     const TGraphSize& Sizes, TAxisIsoRec& Iso);

// Displayed range from the stored parts; the empty range when a log result is not valid.
void ComposeAxisRange(int32_t ScaleType, const TRange& Lin, const TAxisLogEnds& LogEnds, TRange& Out);
void SplitAxisRange(int32_t ScaleType, const TRange& R, TRange& Lin, TAxisLogEnds& LogEnds);
// Fills the log ends from R while they are not yet a valid pair.
void UpdateLogEnds(const TRange& R, TAxisLogEnds& LogEnds);

}  // namespace kelo
