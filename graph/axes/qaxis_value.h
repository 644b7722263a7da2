#pragma once
// The value axes of a curves graph. TQAxisZ keeps one value axis with its curve
// list and its per-display-type range model; TQAxisZLR is the pair: the object
// itself is the left axis and it owns the right one. The pair builds the
// ordinate grids through the curves graph's grid adders (IValueGridSink).
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/axes/axis_streams.h"
#include "graph/axes/qaxis.h"
#include "graph/axes/value_axis_model.h"
#include "graph/range/axis_records.h"

namespace kelo {

class TQGraph_Base;
class TQStreamer;
class TCurveDataListGraph;
class TCurveDataGraph;
class ICurveOwnerGraph;

// The right axis' value at a line of the shared grid as its label gives it: on a linear scale
// a value that is zero but for the two ranges' rounding (within 1e-4 of the right span, below
// any label's digits) is zero, not "7.7e-6" beside the left axis' "0".
double SharedGridRightValue(double Value, const TAxisRangeRec& Right);

// What the value axes hand their ticks to; the curves graph implements it.
class IValueGridSink {
 public:
  virtual ~IValueGridSink() = default;
  // A tick of a detached right ordinate (TicksOnly: a tick mark, no line across).
  virtual void AddValueGridLine(const TAxisRangeRec& Rec, int32_t Pixel, bool Label, int32_t Level, double Value,
                                bool TicksOnly) = 0;
  // A shared grid line: the left value labelled left, the right value right (unless RightLabel is false).
  virtual void AddValueGridLinePair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label, int32_t Level,
                                    int32_t Pixel, double RightValue, double LeftValue, bool RightLabel) = 0;
  // A label of the right ordinate at a tick of its own, on a grid the left ordinate draws.
  virtual void AddRightTickLabel(const TAxisRangeRec& Right, int32_t Level, int32_t Pixel, double Value) = 0;
  // A ring of a polar graph; Anchor is the axis index (2 or 3).
  virtual void AddPolarRing(const TAxisRangeRec& Rec, bool Label, int32_t Anchor, int32_t Level, int32_t Radius,
                            int32_t Parity, int32_t A, int32_t B, double Value) = 0;
  virtual void AddPolarRingPair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label, int32_t Level,
                                int32_t Radius, int32_t Parity, int32_t A, int32_t B, double RightValue,
                                double LeftValue) = 0;
};

// ScaleType of the base mirrors the axis type of the current display type.
class TQAxisZ : public TQAxisBase {
 public:
  // CurveOwner: the graph the curves of the axis' list belong to.
  TQAxisZ(TQGraph_Base& Graph, int32_t AxisIndex, ICurveOwnerGraph* CurveOwner);
  ~TQAxisZ() override;

  TValueAxisModel Model;

  TCurveDataListGraph& Curves() const { return *Curves_; }
  // Puts a freshly read list in place of the axis' list.
  void ReplaceCurves(std::unique_ptr<TCurveDataListGraph> List);

  void SetBodeType(int32_t B) { ScaleType = Model.SetBodeType(B); }
  int32_t GetBodeType() const { return Model.GetBodeType(); }
  void SetAxisType(int32_t T) {
    ScaleType = T;
    Model.SetAxisType(T);
  }
  int32_t GetAxisType() const { return Model.GetAxisType(); }
  // The displayed range of the current or of any display type (fixed axis ratio applied).
  TRange GetRange() { return GetRangeOf(Model.GetBodeType()); }
  TRange GetRangeOf(int32_t B);
  void SetRange(const TRange& R) { Model.SetRangeOf(Model.GetBodeType(), R); }
  void SetRangeOf(int32_t B, const TRange& R) { Model.SetRangeOf(B, R); }
  void UndoRange() { Model.UndoRangeOf(Model.GetBodeType()); }
  void ClearRangeHistories() { Model.ClearRangeHistories(); }
  TAxisStepRec GetStep() const { return Model.GetStep(); }
  void SetStep(const TAxisStepRec& S) { Model.SetStep(S); }
  TAxisIsoRec GetIso() const { return Model.GetIso(); }
  void SetIso(const TAxisIsoRec& I) { Model.SetIso(I); }
  bool HasValidCurve(bool VisibleOnly) const;
  bool ShowsPhase() const { return BodeTypeShowsPhase(Model.GetBodeType()); }
  // Automatic range from the curves (Rec: the axis' range record).
  bool AutoScale(int32_t Mode, const TAxisRangeRec& Rec);

  // The layout style's scaling of the graph kind (not the Lig centre).
  void UpdateAxis(int32_t GraphKind) override;
  void ToStored(TValueAxisSideRec& Rec) const;
  void FromStored(const TValueAxisSideRec& Rec);
  // Every per-display-type setting, the display and axis type and the Lig centre.
  void CopySettingsFrom(const TQAxisZ& Source);

  void BuildOwnGrid();
  void BuildDetachedGrid(int32_t RightMode);
  void BuildPolarGrid(int32_t A, int32_t B);

 protected:
  IValueGridSink* sink() const;
  void SaveClassBlock(TQStreamer& Streamer) const override;
  void ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) override;
  void CommitClassBlock() override;

 private:
  std::unique_ptr<TCurveDataListGraph> Curves_;
  TValueAxisStoredRec pending_{};
};

class TQAxisZLR : public TQAxisZ {
 public:
  TQAxisZLR(TQGraph_Base& Graph, ICurveOwnerGraph* CurveOwner);
  ~TQAxisZLR() override;

  TQAxisZ& Right() const { return *Right_; }
  TCurveDataListGraph& GetLeftCurves() const { return Curves(); }
  TCurveDataListGraph& GetRightCurves() const { return Right_->Curves(); }
  bool LeftHasCurves(bool VisibleOnly) const { return HasValidCurve(VisibleOnly); }
  bool RightHasCurves(bool VisibleOnly) const { return Right_->HasValidCurve(VisibleOnly); }
  bool HasValidCurves(bool All) const;

  void SaveToStream(TQStreamer& Streamer) const;
  // Reads both axes completely before either changes.
  void Load(TQStreamer& Streamer, const TValueAxisReadContext& Context);
  void SaveCurves(TQStreamer& Streamer) const;
  // Reads both lists into fresh lists and puts them in place only when both were read.
  void LoadCurves(TQStreamer& Streamer, bool KeepIds);
  void ClearCurves();
  // Both lists re-apply their shared settings.
  void ResetAxis() override;
  void UpdateAxis(int32_t GraphKind) override;

  // A curve that may be deleted changes sides; others stay.
  void MoveCurveToOtherSide(TCurveDataGraph* Curve);
  void MirrorLeftToRight();
  void MirrorRightToLeft();
  void AutoRangeX(int32_t Mode);
  bool GetPairRangeRecs(TAxisRangeRec& Left, TAxisRangeRec& Right) const;

  void BuildPairGrid(bool LeftShown, bool RightShown, int32_t RightMode);
  void BuildPolarPairGrid(bool LeftShown, bool RightShown, int32_t A, int32_t B);

 private:
  void buildSharedGrid(bool Polar, int32_t A, int32_t B);
  std::unique_ptr<TQAxisZ> Right_;
};

}  // namespace kelo
