#pragma once
// The range model of a value axis: one axis type, range, range history, step
// record and fixed-ratio record for each of the ten display types. Switching
// the display type brings back that type's settings. Plain data and arithmetic;
// the value-axis classes wrap it with the scale type, Lig centre and grids.
#include <cstdint>

#include "curvedata/model/axis_mapping.h"  // TGraphSize
#include "graph/axes/axis_streams.h"
#include "graph/range/axis_records.h"

namespace kelo {

class TCurveDataListBase;
struct TAxisScalingRec;

// What the fixed axis ratio needs of the x axis and the plot.
struct TValueAxisIsoContext {
  int32_t XScaleType = st_Linear;
  TRange XRange{0.0, 0.0};  // displayed range of the x axis
  TGraphSize PlotSize{};
};

class TValueAxisModel {
 public:
  TValueAxisModel();

  // Data.DisplayType is the current display type; the arrays are indexed by display type.
  TValueAxisStoredRec Data;

  int32_t GetBodeType() const { return Data.DisplayType; }
  // Out-of-range types are taken as 0; answers the axis type stored for the type.
  int32_t SetBodeType(int32_t B);
  int32_t GetAxisType() const { return AxisTypeOf(Data.DisplayType); }
  int32_t AxisTypeOf(int32_t B) const;
  void SetAxisType(int32_t T) { Data.AxisTypes[idx(Data.DisplayType)] = T; }

  // Ranges of one display type (kept with the type's own history ring).
  // Invalid ranges for the type's axis type and unchanged ranges are ignored.
  void SetRangeOf(int32_t B, const TRange& R);
  // Composed from the linear range and log ends; the empty range when not valid.
  TRange ComposedRangeOf(int32_t B) const;
  // The current display type's range set to R; false (nothing done) when R is
  // not valid for the current axis type or the range is R already.
  bool SetCurrentRange(const TRange& R);
  // The displayed range: with a fixed axis ratio anchored, the range the ratio
  // gives; without a set ratio the ratio of the current ranges is stored.
  TRange GetRangeOf(int32_t B, const TValueAxisIsoContext* Iso);
  void UndoRangeOf(int32_t B);
  void PushRangeHistoryOf(int32_t B);
  void StoreCurrentRangeOf(int32_t B, TRange& Lin, TAxisLogEnds& LogEnds);
  // Entries 1..9 of every history empty, entry 0 the current parts.
  void ClearRangeHistories();

  TAxisStepRec GetStep() const { return Data.Steps[idx(Data.DisplayType)]; }
  void SetStep(const TAxisStepRec& S) { Data.Steps[idx(Data.DisplayType)] = S; }
  TAxisIsoRec GetIso() const { return Data.Isos[idx(Data.DisplayType)]; }
  void SetIso(const TAxisIsoRec& I) { Data.Isos[idx(Data.DisplayType)] = I; }

  // Takes over the layout style's scaling of the axis: display type, axis type,
  // range (history entry 0 too), step and the iso record.
  void ApplyStyleScaling(const TAxisScalingRec& Scaling, const TAxisIsoRec& Iso);

  static int32_t idx(int32_t B) { return B >= 0 && B < DisplayTypeCount ? B : 0; }
};

// Display types that carry the phase beside a magnitude (7, 8, 9).
bool BodeTypeShowsPhase(int32_t B);
// The combined type of a single one (1 -> 7, 2 -> 8, 3 -> 9), else -1.
int32_t CombinedBodeType(int32_t B);

// The value range of the visible valid curves of a list for a display type,
// taken only over the points inside XRange; false when no curve has one.
bool GetCurvesValueRangeInX(const TCurveDataListBase& Curves, int32_t BodeType, const TRange& XRange,
                            TRange& Out);

// Automatic range of a value axis from its curves (Rec: the axis' range record
// as the graph fills it). Answers whether the axis changed; ScaleType may
// switch between the (+) and (-) forms of a log scale.
bool AutoScaleValueAxis(const TCurveDataListBase& Curves, int32_t Mode, const TAxisRangeRec& Rec,
                        TValueAxisModel& Axis, int32_t& ScaleType);

}  // namespace kelo
