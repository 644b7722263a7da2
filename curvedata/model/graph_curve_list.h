#pragma once
// TCurveDataListGraph: the curve list of the curve and contour graphs. Every
// curve's parameter value is its position on the list's y axis; the list keeps
// the unit and range of that axis, an optional stretch and shift, and a
// periodic mode (an angle modulo 360 degrees) in which indices and y values
// continue round the circle.
//
// "Raw" y values are parameter values plus PeriodicOffset, so that a periodic
// axis from -180 to 180 is handled as 0 to 360; "scaled" (shown) values pass
// ApplyYScaling.
#include <cstdint>
#include <memory>
#include <vector>

#include "curvedata/model/curve_list.h"

namespace kelo {

class TCurveDataListGraph;

// The value ranges of curves, computed aside by the thread that made them, in
// runs of points: the step that hands the curves to a graph then finds the
// graph's value range from the runs (and the points of at most two runs per
// curve) instead of going over millions of points on the main thread.
struct TKnownValueRanges {
  static constexpr int32_t Run = 256;
  // Ranges of one run or more: of the points that count first (for a level,
  // those with a level), and of all points (a level's fallback).
  struct TPiece {
    bool HaveMain = false, HaveAll = false;
    TRange Main, All;
    void Add(const TPiece& P);
  };
  struct TEntry {
    const TCurveDataGraph* Curve = nullptr;
    int32_t Count = 0;
    std::vector<TPiece> Runs;
  };
  int32_t Quantity = -1;
  bool KeepContinuous = false;
  std::vector<TEntry> Entries;
  // The runs of List's curves (any thread; List must not change meanwhile),
  // with abort checks (PollAbort) between curves.
  void Compute(const TCurveDataListGraph& List, int32_t AQuantity, bool AKeepContinuous);
  // Points From .. To of a curve, as TCurveDataBase::GetValueRangeOf counts them.
  static TPiece PieceOf(const TCurveDataBase& Curve, int32_t AQuantity, bool AKeepContinuous, int32_t From, int32_t To);
};

class TCurveDataListGraph : public TCurveDataListBase {
 public:
  explicit TCurveDataListGraph(ICurveOwnerGraph* AOwner);

  // ---- fields ----
  int32_t YUnit = ut_SCI;
  TStretchShiftRec YScaling;
  bool Periodic = false;
  double YMin = 0.0;
  double YMax = 0.0;
  bool YBelowZero = false;

  double PeriodicOffset() const { return Periodic && YBelowZero ? 180.0 : 0.0; }
  double ApplyYScaling(double Y) const;    // raw -> shown
  double UnapplyYScaling(double Y) const;  // shown -> raw

  // ---- overrides ----
  void SetParamInfo(int32_t Kind, const TStretchShiftRec& AYScaling, bool APeriodic) override;
  void GetParamInfo(int32_t& Kind, TStretchShiftRec& AYScaling, bool& APeriodic) const override;
  void SaveToStream(TQStreamer& Streamer) const override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepIds) override;
  void ApplySharedSettings() override;
  void Clear() override;
  void CreateCurves(int32_t PointCount, int32_t CurveCount, const TDataKindRec& DataKind, bool IsComplex,
                    int32_t XUnit, int32_t AYUnit) override;
  bool CheckCurves() override;
  void UpdateParamRange() override;
  // Periodic: any index, taken modulo the count.
  TCurveDataGraph* GetCurve(int32_t Index) const override;
  void GetInfoText(TStringVector& Strings) const override;

  // ---- removing curves (none allowed with a shared abscissa) ----
  // EYDSystem 559; hands the curve to the caller; EListError when it is not in the list.
  std::unique_ptr<TCurveDataGraph> Remove(TCurveDataGraph* Curve);
  // EYDSystem 470; a curve not in the list is ignored.
  void DeleteCurve(TCurveDataGraph* Curve);
  // EYDSystem 538.
  void DeleteMarked();

  // ---- parameter axis ----
  void SetYUnit(int32_t Unit);
  int32_t GetYUnit() const;
  bool SetYScaling(const TStretchShiftRec& Rec);
  void GetYScaling(TStretchShiftRec& Rec) const { Rec = YScaling; }
  void SetYParamIndex(int32_t Index);
  bool CanBePeriodic() const;
  void SetPeriodic(bool Flag) { Periodic = Flag && CanBePeriodic(); }
  void GetParams(TCurveExtParamRec& Params) const;
  double GetYValue(int32_t Index, bool Scaled) const;
  void GetRawYRange(TRange& Range) const;
  double GetScaledYMin() const;
  double GetScaledYMax() const;
  void GetYRange(TRange& Range) const;
  double GetLogYMin() const;
  double GetLogYMax() const;
  bool GetYRangeForScale(int32_t ScaleType, TRange& Range) const;
  double GetYStep() const;
  double GetMinYStep() const;
  int32_t GetPeriodicCount(const TRange& YRange) const;

  // ---- finding curves by (shown) y; EYDSystem 1255 on an empty list ----
  // Y becomes the raw value (periodic: within [0, 360)); true when it lies in the raw range.
  bool FindCurveIndexAtY(double& Y, int32_t& Index) const;
  int32_t CurveIndexAtY(double Y) const;
  bool FindCurveIndexRange(int32_t& AFirst, int32_t& ALast, TRange& YRange) const;
  bool GetIndexRangeForY(TRange& YRange, int32_t& AFirst, int32_t& ALast, int32_t& Lo, int32_t& Hi) const;
  bool GetIndexRangeForYCopy(TRange YRange, int32_t& AFirst, int32_t& ALast, int32_t& Lo, int32_t& Hi) const {
    return GetIndexRangeForY(YRange, AFirst, ALast, Lo, Hi);
  }

  // ---- values in the x-y plane (curves share the abscissa of the first) ----
  void GetValueAtY(int32_t Quantity, int32_t PointIndex, double Y, bool Flag, TComplex& V) const;
  void GetValueAtXY(int32_t Quantity, bool Flag, double X, double Y, TComplex& V) const;
  double GetMagnitudeAtY(int32_t PointIndex, double Y) const;
  double GetMagnitudeAtXY(double X, double Y) const;
  bool FindExtremumInRanges(int32_t Quantity, int32_t Mode, const TRange& XRange, const TRange& YRange,
                            int32_t& PointIndex, int32_t& CurveIndex) const;
  bool GetValueRange(int32_t Quantity, const TRange& XRange, const TRange& YRange, bool Flag,
                     TRange& Range) const;
  using TCurveDataListBase::GetValueRange;
  // While set (not owned), GetValueRange takes a whole curve's range from Known
  // when the curve, its point count and the quantity are those it was computed for.
  void SetKnownValueRanges(const TKnownValueRanges* Known) { Known_ = Known; }

  // EYDSystem 865 with a shared abscissa.
  void UpdateMarkerTexts(bool Show, bool TwoMarkers, double XA, double XB, int32_t Quantity, int32_t Digits);

 protected:
  void ContentsTaken() override {
    UpdateParamRange();
    updateBelowZero();
  }

 private:
  struct Bracket {
    int32_t I = 0;   // lower curve (periodic index)
    int32_t J = -1;  // upper curve, -1: I alone
    double Y = 0.0;  // raw y asked for
    double Y1 = 0.0;
    double Y2 = 0.0;
  };
  Bracket bracketY(double Y) const;
  const TKnownValueRanges::TEntry* knownRange(int32_t Index, int32_t Quantity, bool KeepContinuous) const;
  bool knownRangeOf(const TKnownValueRanges::TEntry& K, int32_t From, int32_t To, TRange& Range) const;
  const TKnownValueRanges* Known_ = nullptr;
  void updateBelowZero() { YBelowZero = !(YMin >= 0.0); }
  // The curves to scan for a y range, in order.
  std::vector<int32_t> curvesInYRange(const TRange& YRange) const;
};

// False when two neighbouring curves have equal parameter values (relative 1e-12).
bool ParamValuesAreDistinct(const TCurveDataListBase& List);
// Spreads the curves' parameter values evenly over the range their parameter kind suggests.
void SpreadParamValues(TCurveDataListBase& List);

}  // namespace kelo
