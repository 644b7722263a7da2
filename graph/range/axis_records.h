#pragma once
// The records that describe one axis to the range arithmetic, the tick engine
// and the range dialogs: the axis range record, the fixed axis ratio, the
// stored log ends and the polar circle, with the codes that go with them.
// Plain data; every field is zero after InitAxisRangeRec.
#include <cstdint>

#include "curvedata/model/vocabulary.h"  // TAxisStepRec, TGraphGridLevelTypes
#include "foundation/core/types.h"

namespace kelo {

// Axis selectors (the AxisIndex of a range record).
enum : int32_t { ai_X = 0, ai_Y = 1, ai_Left = 2, ai_Right = 3, ai_Value = 4 };

// Range modes: how a new automatic range combines with the range shown before (1..8),
// and the full-range modes of the value axes (9..12).
enum : int32_t {
  rm_Full = 0,
  rm_Min = 1,
  rm_Max = 2,
  rm_Shift = 3,
  rm_RangeSym = 4,
  rm_RangeMin = 5,
  rm_RangeMax = 6,
  rm_MinShift = 7,
  rm_MaxShift = 8,
  rm_FullSymmetric = 9,
  rm_FullZeroBased = 10,
  rm_FullFixedLevel = 11,
  rm_FullFixedDecades = 12
};
constexpr int32_t RangeModeCount = 13;

// Rounding modes of TAxisStepRec::RoundingMode.
enum : int32_t { arm_Auto = 0, arm_Headroom = 1, arm_OnValue = 2 };

// Step kinds: log-step kinds 1..3 (TAxisStepRec::LogStepKind) and
// iso-band kinds 4..8 (TAxisStepRec::IsoBandKind).
enum : int32_t {
  ask_None = 0,
  ask_123 = 1,       // "1, 2, 3, ..."
  ask_125 = 2,       // "1, 2, 5, ..."
  ask_Decade = 3,    // "1, 10, 100, ..."
  ask_Octave = 4,
  ask_Third = 5,
  ask_Sixth = 6,
  ask_Twelfth = 7,
  ask_TwentyFourth = 8
};

// Anchor modes of the fixed axis ratio (TAxisIsoRec::AnchorMode).
enum : int32_t {
  iam_Off = 0,
  iam_Upper = 1,   // the end far from zero stays (Max, or Min on (-) log scales)
  iam_Lower = 2,   // the other end stays
  iam_Centre = 3
};

// Angle span modes of a polar plot.
enum : int32_t { asm_Full = 0, asm_UpperHalf = 1, asm_LowerHalf = 2 };

// Fixed axis ratio of a value axis against the x axis. A ratio is set when > 0.
struct TAxisIsoRec {
  int32_t AnchorMode = iam_Off;
  double RatioLinLin = 0.0;  // value linear, x linear
  double RatioLinLog = 0.0;  // value linear, x logarithmic
  double RatioLogLin = 0.0;  // value logarithmic, x linear
  double RatioLogLog = 0.0;  // both logarithmic
  friend bool operator==(const TAxisIsoRec&, const TAxisIsoRec&) = default;
};

// The ends an axis keeps for its logarithmic scale types beside its linear range:
// NegMax is the upper end on (-) log scales, PosMin the lower end on (+) log scales.
struct TAxisLogEnds {
  double NegMax = 0.0;
  double PosMin = 0.0;
  friend bool operator==(const TAxisLogEnds&, const TAxisLogEnds&) = default;
};

// Centre, radius (pixels) and angle span mode of a polar plot.
struct TPolarCircleRec {
  int32_t CenterX = 0;
  int32_t CenterY = 0;
  int32_t Radius = 0;
  int32_t SpanMode = asm_Full;
  friend bool operator==(const TPolarCircleRec&, const TPolarCircleRec&) = default;
};

// One axis as the graph describes it to the range arithmetic and the tick engine.
struct TAxisRangeRec {
  int32_t ScaleType = st_Linear;
  int32_t XScaleType = st_Linear;  // of the graph's x axis (fixed axis ratio)
  int32_t BodeType = 0;            // display type of a value axis; 0 on the x axis
  TRange Range;                    // set on the axis, or the data range while auto-ranging
  TRange RoundedRange;             // written by AutoRoundAxisRange
  TRange XRange;                   // displayed range of the x axis
  TAxisStepRec Step;
  double LigCenter = 0.0;          // centre of the ArSinh scale
  double LevelSpan = 0.0;          // span of the "Full-fixed level" mode (dB)
  double FixedDecades = 0.0;       // decades of the "Full-fixed decades" mode
  bool LogDensityDynamic = false;  // log-axis density follows the plot size
  // Plot geometry (pixels)
  TRect PlotRect;
  TRect LabelsRect;                // its Bottom is the row of the x-axis labels
  TRect HalfRect;                  // half rectangle of a detached right ordinate
  int32_t SpacerSize = 0;
  int32_t NumberHeight23 = 0;      // two thirds of the numbers font height
  TPolarCircleRec PolarCircle;
  int32_t GraphKind = 0;
  int32_t AxisIndex = ai_X;
  // Tick labels
  int32_t Decimals = 0;
  int32_t UnitType = 0;
  bool UnitUsesPrefixes = false;
  bool ShiftRange = false;         // the axis' "Shift range" setting
  TAxisIsoRec Iso;
  bool GridError = false;          // the axis failed to build its grid
};

inline void InitAxisIsoRec(TAxisIsoRec& Rec) { Rec = TAxisIsoRec{}; }
inline void InitAxisStepRec(TAxisStepRec& Rec) { Rec = TAxisStepRec{}; }
inline void InitAxisRangeRec(TAxisRangeRec& Rec) { Rec = TAxisRangeRec{}; }

// The range is valid for the scale type and the step settings are usable.
inline bool IsAxisRangeValid(const TAxisRangeRec& Rec) {
  return IsAxisRangeValid(Rec.ScaleType, Rec.Range, Rec.Step);
}

}  // namespace kelo
