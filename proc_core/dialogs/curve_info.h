#pragma once
// What the resampling and smoothing dialogs show of each curve before the
// operation runs: its points in the processing range, the kind and step of
// its abscissa, and the grid a resampling would make. Plain C++.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
struct TResamplingRec;
struct TFourierParamRec;

// The points of Curve in Range, with an interpolated start (end) point
// counted when the curve reaches below (above) the range; false and 0 when
// the range holds no point.
bool CountPointsInRange(const TCurveDataBase& Curve, const TRange& Range, int32_t& Count);
// "linear", "log" or "warped".
std::string AbscissaSpacingText(const TCurveDataBase& Curve);
// The linear step with 3 digits in the x unit, the points per octave of a
// logarithmic abscissa with 3 digits, else the abscissa range.
std::string AbscissaStepText(const TCurveDataBase& Curve);

// The dialog a preview is for.
enum TPreviewKind : int32_t { pvk_SamSmo = 0, pvk_Smoothing = 1, pvk_Resampling = 2 };

struct TPreviewRow {
  std::string Curve, Name, Absc, N, Step, Range;  // the curve
  std::string NewN, NewStep, NewRange;            // what a resampling makes ("" for smoothing)
  friend bool operator==(const TPreviewRow&, const TPreviewRow&) = default;
};

// One row per curve (the first curve only with SingleRow, for contour and
// balloon targets). Params: the resampling the dialog's values give, null
// when they are not valid. Common: one range for all curves (range
// justified, or a contour or balloon target); OwnFirst: the common range is
// the first curve's (contour targets) instead of the intersection. TimeTransform: the transform a
// log sampling applies to time signals first (Smoothing response): their grid is predicted over the
// frequency response it makes, and the common range is taken apart for them, as the operation does.
std::vector<TPreviewRow> BuildResamplingPreview(TPreviewKind Kind, const TResamplingRec* Params, bool Common,
                                                bool OwnFirst, bool SingleRow,
                                                const std::vector<TCurveDataGraph*>& Curves,
                                                const TFourierParamRec* TimeTransform = nullptr);
// The header of the predicted step column: "dx", "ppo" or "" (ArSinh).
std::string PredictedStepHeader(TPreviewKind Kind, const TResamplingRec* Params);

}  // namespace kelo
