#pragma once
// The axes of a graph. An axis keeps the scale of one axis of one graph: its
// scale type, the displayed range (a linear range beside a pair of log ends, so
// switching between linear and logarithmic scales keeps a sensible range on
// each side), an undo history, its step settings and a few flags. Axes do not
// draw: BuildGrid adds their grid lines and labels to the graph's draw lists.
// TQAxisBase holds what every axis shares (the contour y axis and the value
// axes derive from it too); TQAxisX is the x axis every graph owns, TQAxisY
// the y axis of contour graphs.
#include <array>
#include <cstdint>

#include "graph/axes/axis_streams.h"
#include "graph/base/qgraph_base.h"
#include "graph/range/axis_records.h"
#include "graph/style/layout_settings.h"

namespace kelo {

class TQStreamer;

class TQAxisBase {
 public:
  TQAxisBase(TQGraph_Base& Graph, int32_t Index) : AxisIndex(Index), Graph_(&Graph) {}
  virtual ~TQAxisBase() = default;
  TQAxisBase(const TQAxisBase&) = delete;
  TQAxisBase& operator=(const TQAxisBase&) = delete;

  // The axis base block, then the block of the class.
  virtual void SaveAxis(TQStreamer& Streamer) const;
  // Reads everything first: a damaged block leaves the axis as it was.
  virtual void LoadAxis(TQStreamer& Streamer);
  virtual void ResetAxis() {}
  // Takes over the layout style's axis scaling for the graph kind.
  virtual void UpdateAxis(int32_t GraphKind) { (void)GraphKind; }
  // Copies the persistent state of another axis of the same class.
  void AssignAxis(const TQAxisBase& Source);
  // Every override calls the base first: it clears the grid error.
  virtual void BuildAxisGrid() { GridError = false; }

  TQGraph_Base& Graph() const { return *Graph_; }
  const TLayoutStyleSettings& GetLayout() const { return Graph_->Layout(); }
  // The layout style's scaling record of this axis for a graph kind (cleared when it holds none).
  void GetStyleScaling(int32_t GraphKind, TAxisScalingRec& Out) const;
  void GetStyleIso(int32_t GraphKind, TAxisIsoRec& Out) const;
  int32_t GetGridStyle() const { return Graph_->GetGridStyle(); }
  int32_t GetGraphKind() const { return Graph_->GetGraphKind(); }
  bool IsPolarAxis() const { return GetGraphKind() == gk_Polar; }
  double GetLigCenterValue() const { return LigCenter; }
  void SetLigCenterValue(double Value) { LigCenter = Value; }
  int32_t GetScaleTypeValue() const { return ScaleType; }
  void SetScaleTypeValue(int32_t Type) { ScaleType = Type; }
  // The graph's range record of this axis; true when its range suits its scale type.
  bool GetRangeRec(TAxisRangeRec& Rec) const;

  int32_t AxisIndex = ai_X;
  int32_t ScaleType = st_Linear;
  double LigCenter = 0.0;
  int32_t AngleSpanMode = asm_Full;
  bool ShiftRange = false;
  bool GridError = false;

 protected:
  // The class block after the base block; the reader fills what it reads into
  // a scratch copy that CommitClassBlock takes over once everything was read.
  virtual void SaveClassBlock(TQStreamer& Streamer) const { (void)Streamer; }
  virtual void ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) {
    (void)Streamer, (void)BaseVersion;
  }
  virtual void CommitClassBlock() {}

 private:
  TQGraph_Base* Graph_;
};

constexpr int32_t AxisHistoryLength = 10;
using TAxisRangeHistory = std::array<TRange, AxisHistoryLength>;
using TAxisLogEndsHistory = std::array<TAxisLogEnds, AxisHistoryLength>;

// The range model the x axis and the contour y axis share: a linear range with
// log ends beside it, a ring of ten earlier ranges for undo, and the steps.
class TQAxisScaled : public TQAxisBase {
 public:
  using TQAxisBase::TQAxisBase;

  // The range composed from the current parts for the scale type.
  TRange ComposedRange() const;
  // Valid ranges only; a change stores the range before it in the history.
  void SetRange(const TRange& R);
  // Restores the newest history entry (when valid) and turns the ring back.
  void UndoRange();
  // Entries 1..9 become empty, entry 0 the current parts (after new data were loaded).
  void ClearRangeHistory();
  // Automatic scaling from a data range with a range mode (relative to the range before).
  void SetAutoRange(int32_t Mode, const TRange& DataRange);
  // The layout style's scaling of the axis for the graph kind.
  void UpdateAxis(int32_t GraphKind) override;

  TAxisRangeHistory LinHistory{};
  TAxisLogEndsHistory LogHistory{};
  TRange LinRange{};
  TAxisLogEnds LogEnds{};
  TAxisStepRec Step{};

 protected:
  // The axis' range record as the graph gives it; true when its range suits its scale type.
  virtual bool currentRangeRec(TAxisRangeRec& Rec) { return GetRangeRec(Rec); }
  // The tick pass of the scale type between pixels Lo and Hi, each tick handed to Add.
  template <typename AddFn>
  void buildTicks(const TAxisRangeRec& Rec, double Lo, double Hi, int32_t Orientation, AddFn Add);
  void toStored(TXAxisStoredRec& Rec) const;
  void fromStored(const TXAxisStoredRec& Rec);

 private:
  void pushHistory();
};

class TQAxisX : public TQAxisScaled, public IGraphXAxis {
 public:
  explicit TQAxisX(TQGraph_Base& Graph) : TQAxisScaled(Graph, ai_X) {}

  // ------------------------------------------------ IGraphXAxis
  int32_t GetScaleType() const override { return ScaleType; }
  void SetScaleType(int32_t Type) override { ScaleType = Type; }
  // On polar graphs the fixed angle range of the span mode.
  TRange GetRange() const override;
  void SetRange(const TRange& R) override { TQAxisScaled::SetRange(R); }
  void UndoRange() override { TQAxisScaled::UndoRange(); }
  double GetLigCenter() const override { return LigCenter; }
  void SetLigCenter(double Value) override { LigCenter = Value; }
  TAxisStepRec GetStep() const override { return Step; }
  void SetStep(const TAxisStepRec& S) override { Step = S; }
  bool GetShiftRange() const override { return ShiftRange; }
  void SetShiftRange(bool Flag) override { ShiftRange = Flag; }
  bool GetGridError() const override { return GridError; }
  int32_t GetPolarKind() const override { return AngleSpanMode; }
  void SetPolarKind(int32_t Mode) override { AngleSpanMode = Mode; }
  void BuildGrid() override { BuildAxisGrid(); }
  void Reset() override { ResetAxis(); }
  void Update(int32_t Kind) override { UpdateAxis(Kind); }
  void SaveToStream(TQStreamer& Streamer, int32_t Version) const override {
    (void)Version;
    SaveAxis(Streamer);
  }
  void LoadFromStream(TQStreamer& Streamer) override { LoadAxis(Streamer); }

  void BuildAxisGrid() override;

 protected:
  void SaveClassBlock(TQStreamer& Streamer) const override;
  void ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) override;
  void CommitClassBlock() override;

 private:
  void buildPolarGrid();
  TXAxisStoredRec pending_{};
  int32_t pendingVersion_ = 0;
};

// The y axis of a contour graph: the x axis turned upright, with a fixed axis
// ratio that can tie its range to the x axis' range and the plot size.
class TQAxisY : public TQAxisScaled {
 public:
  TQAxisY(const IGraphXAxis& XAxis, TQGraph_Base& Graph) : TQAxisScaled(Graph, ai_Y), XAxis_(&XAxis) {}

  // The composed range; with the ratio anchored and the x range valid, the range
  // the ratio gives, or, while no ratio is set for the lin/log combination of
  // the two axes, the composed range after storing its ratio.
  TRange GetRange();
  TAxisStepRec GetStep() const { return Step; }
  void SetStep(const TAxisStepRec& S) { Step = S; }
  TAxisIsoRec GetIso() const { return Iso; }
  void SetIso(const TAxisIsoRec& I) { Iso = I; }
  // The axis' range record on the graph's layout (the graph's y range record).
  void FillRangeRec(TAxisRangeRec& Rec);

  // The style's scaling and iso record of the graph kind.
  void UpdateAxis(int32_t GraphKind) override;
  // Horizontal grid lines with labels left of the plot; iso-band scales have none.
  void BuildAxisGrid() override;

  TAxisIsoRec Iso{};

 protected:
  bool currentRangeRec(TAxisRangeRec& Rec) override;
  void SaveClassBlock(TQStreamer& Streamer) const override;
  void ReadClassBlock(TQStreamer& Streamer, int32_t BaseVersion) override;
  void CommitClassBlock() override;

 private:
  const IGraphXAxis* XAxis_;
  TXAxisStoredRec pending_{};
  TAxisIsoRec pendingIso_{};
};

// Installs TQAxisX as the x axis of every graph created from now on.
void InstallXAxisFactory();

}  // namespace kelo
