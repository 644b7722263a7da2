#pragma once
// TQGraph_Contour: the contour graph (graph kind 2). A family of curves shown
// as a contour plot: the curves' abscissa runs along x, each curve's parameter
// value (angle, distance, time, index) places it on the y axis, and the values
// of the current display (Bode) type are coloured level bands, optionally with
// level outlines, beside a colour level legend. On top of the marker layer it
// adds its y axis, its curve list, a value axis whose settings are kept for
// each of the ten display types, two cached contour images, the level legend,
// a creation record and the host's cross-line and data-changed events.
//
// Hosts (contour windows, the balloon window's projection, document panels,
// the style test graph) use it like this:
//
//   auto* g = new TQGraph_Contour(parent);
//   g->ShowLevelLegend = true;                       // the colour bar beside the plot
//   TCurveDataListGraph& l = g->CreateDataGrid(points, curves, complex, kind);
//   ... fill l's curves, l.CheckCurves() ...
//   g->DoDataChanged();                              // the host's cross sections follow
//   g->Refresh(1 | 2 | 16);                          // x, y and value ranges from the data
//
// Everything that changes the graph marks it modified; setters do not repaint
// by themselves (call Refresh or Changed). Rendering, AssignDataTo
// (CopyCurveListsTo), AssignGraph and CropToProcessWindow hold the program-wide
// lock. The contour image is computed when the graph is rebuilt after a change
// (Refresh, Changed, a new range); the deferred rebuild after a resize reuses
// the image of that plot size when one of the two buffers holds it, and a
// repaint only copies the graph's bitmap. Pictures and prints render buffer 0 anew.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/owner_graph.h"
#include "graph/axes/record_streams.h"
#include "graph/axes/value_axis_model.h"
#include "graph/marker/qgraph_marker.h"
#include "graph_contour/legend/level_legend.h"
#include "graph_curves/dialogs/curve_params_dialog.h"
#include "graph_curves/dialogs/scaling_dialog.h"
#include "graph_contour/render/contour_bitmap.h"
#include "transfer/graphs/contour_targets.h"

namespace kelo {

class TQAxisX;
class TQAxisY;
class TCurveDataListGraph;

constexpr int32_t ContourGraphBlockVersion = 14;

// The render level of one display type: Mode 0 "Show all levels", 1 "Below
// value", 2 "Below difference to max"; Value the level or the difference.
using TContourRenderLevelRec = TContourTopRule;
enum : int32_t { rl_ShowAll = 0, rl_BelowValue = 1, rl_BelowDifference = 2 };

// Axis-legend kinds of the contour graph (also the legends dialog's pages).
enum : int32_t { alk_ContourY = 2, alk_ContourValue = 5 };

// Dialogs the contour graph opens (installed by graph_contour/dialogs); unset
// hooks open nothing. Each answers whether it was confirmed where that matters.
struct TContourGraphDialogs {
  std::function<void(class TQGraph_Contour&, int32_t Page)> Range, Layout;
  std::function<bool(class TQGraph_Contour&, int32_t Page)> Legends;
  std::function<void(class TQGraph_Contour&, int32_t X, int32_t Y)> Properties;
  std::function<void(class TQGraph_Contour&)> Params, Scaling;
};
TContourGraphDialogs& ContourGraphDialogs();

class TQGraph_Contour : public TQGraph_Marker,
                        public ICurveOwnerGraph,
                        public IContourImageOwner,
                        public IContourImportGraph,
                        public IContourScalingHost,
                        public IContourParamHost {
 public:
  explicit TQGraph_Contour(QWidget* Parent = nullptr);
  ~TQGraph_Contour() override;

  // ---------------------------------------------------------------- host settings
  // Set by the host: without it no legend is laid out or drawn and level
  // markers have no outlines in the image.
  bool ShowLevelLegend = false;
  // Asked on every repaint whether and where to draw the two cross lines.
  std::function<void(TQGraph_Contour* Sender, bool& ShowVertical, bool& ShowHorizontal, double& X, double& Y)>
      OnGetCrossLines;
  // Fired by DoDataChanged.
  std::function<void(TQGraph_Contour* Sender)> OnDataChanged;
  void DoDataChanged() override;

  // The creation record of graphs made from a formula: a name and a block of
  // bytes, saved with the graph. Size 0 only empties it; the block is zeroed
  // and returned ("Out of memory" when it cannot be had, the record then empty).
  uint8_t* SetCreationRecord(const std::string& Name, int32_t Size);
  const TCurveUserParamRec& CreationRecord() const { return Creation_; }

  // ---------------------------------------------------------------- data
  // A fresh list of CurveCount empty curves of PointsPerCurve points on one
  // abscissa, in the graph's x and value units; the list's y unit from the y axis.
  TCurveDataListGraph& CreateDataGrid(int32_t PointsPerCurve, int32_t CurveCount, bool Complex,
                                      const TDataKindRec& DataKind) override;
  TCurveDataListGraph& GetData() const { return *Data_; }
  TCurveDataListGraph* GetDataList() override { return Data_.get(); }
  TCurveDataListGraph& ContourData() override { return *Data_; }
  void ClearContour() override { ClearDrawLists(); }
  int32_t GetDomainType() const;
  void GetScalingInfo(TCurveScalingInfoRec& Info) const;
  TStretchShiftRec GetYScaling() const;
  void SetYScaling(const TStretchShiftRec& Rec);
  // The parameter that forms the y axis (0 without a valid curve).
  int32_t GetYParamIndex() const;

  // ---------------------------------------------------------------- y axis
  TQAxisY& YAxis() const { return *YAxis_; }
  void SetYAxisType(int32_t Type) override;  // a type other than Linear ends periodic mapping
  int32_t GetYAxisType() const;
  // A y position as read-outs show it: a date on a date axis ("7 Mar 2024"), else the value in
  // the axis' unit and decimals (a blank before prefix and unit with Blank).
  std::string YPositionText(double Y, bool Blank) const;
  bool IsYAxisTypeFixed() const { return YAxisTypeFixed; }
  bool YAxisTypeFixed = false;  // set by hosts whose y axis must stay as it is
  void SetYRange(const TRange& Range) override;
  TRange GetYRange();
  void UndoYRange();
  void SetYLigCenter(double Value);
  double GetYLigCenter() const;
  void SetYStep(const TAxisStepRec& Step);
  TAxisStepRec GetYStep() const;
  void SetYIsoSettings(const TAxisIsoRec& Iso);
  TAxisIsoRec GetYIsoSettings() const;
  // Periodic mapping (y modulo 360 degrees) sets the y scale type Linear.
  void SetYPeriodic(bool Flag);
  bool GetYPeriodic();
  bool CanBePeriodic() const;
  // Kind 1 and 2: -90..90, else -180..180.
  void SetYAngleRange(int32_t Kind);
  // 1 within -90..90, 2 wholly beyond one of them (span at most 180), else 0.
  int32_t GetYAngleKind();
  void AutoYRange() override { ApplyAutoYRange(0); }
  void ApplyAutoYRange(int32_t Mode);

  // ---------------------------------------------------------------- value (z) axis, current display type
  void SetZBodeType(int32_t BodeType) override;
  int32_t GetZBodeType() const override { return Z_.GetBodeType(); }
  // Only Linear (0), "Linear binary" (10) and "Linear zero" (11); anything else stores 0.
  void SetZAxisType(int32_t Type) override;
  int32_t GetZAxisType() const { return Z_.GetAxisType(); }
  // Ignored unless valid for the z scale type; a change pushes the history first.
  void SetZRange(const TRange& Range) override;
  TRange GetZRange() const { return Z_.ComposedRangeOf(Z_.GetBodeType()); }
  void UndoZRange();
  void SetZRangeSettings(const TAxisStepRec& Step);
  TAxisStepRec GetZRangeSettings() const { return Z_.GetStep(); }
  void SetRenderLevel(const TContourRenderLevelRec& Rec);
  TContourRenderLevelRec GetRenderLevel() const;
  void ClearRenderLevels();
  // A new value range from the data (Rec's x range is the x range to evaluate).
  void AutoZRange(int32_t Mode, const TAxisRangeRec& Rec);
  void AutoZRangeMode(int32_t Mode);
  // Pushes x and y ranges into their histories; every display type with a
  // usable range gets a history of that range alone.
  void ResetRangeHistories();
  // Forgets the value range of the current display type, so that the next
  // automatic ranging starts afresh instead of relative to the old range.
  void ResetZRangeLimits();
  const TValueAxisModel& ValueAxis() const { return Z_; }
  double ReservedValue = 0.0;  // kept as loaded, written back, copied by assignment

  // ---------------------------------------------------------------- legend and level markers
  // ShowLevelLegend and, with RequireItems, a legend with colour steps.
  bool HasLegend(bool RequireItems) const;
  const TContourLevelLegend& GetLevelLegend() const { return Legend_; }
  bool GetLegendRect(TRect& Rect) override;
  void UpdateLevelMarkerOutlines();

  // ---------------------------------------------------------------- images
  const TContourGrid& Buffer(int32_t Index) const { return *Buffers_[size_t(Index == 1 ? 1 : 0)]; }
  int32_t ActiveBuffer() const { return Active_; }
  int32_t RenderCount() const { return RenderCount_; }  // contour images computed so far
  // The layout's colour map into both buffers (their images are discarded).
  void SetColorMap(const TContourColor& Map);

  // ---------------------------------------------------------------- dialogs
  void ShowRangeDialog(int32_t Page) override;
  void ShowLayoutDialog(int32_t Page) override;
  void ShowLegendsDialog(int32_t Page) override;
  void ShowPropertiesDialog(int32_t X, int32_t Y) override;
  void ShowParamDialog() override;
  void ShowScalingDialog();

  // ---------------------------------------------------------------- records for dialogs and tools
  void GetYRangeRec(TAxisRangeRec& Rec) override;
  void GetValueRangeRec(TAxisRangeRec& Rec) override;
  void GetGraphInfo(TGraphInfoRec& Rec) override;
  void SetValueRange(const TRange& Range) override { SetZRange(Range); }
  void GetValueRange(TRange& Range) override { Range = GetZRange(); }

  // ---------------------------------------------------------------- framework overrides
  void CalcPlotRect() override;
  void PrepareLayout() override;
  void PrepareData() override;
  void DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) override;
  void DrawUserIcons(GraphCanvas& Canvas, bool Ignored = false) override;
  void DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) override;
  void SetAngleSpanMode(int32_t Mode) override { SetYAngleRange(Mode); }
  int32_t GetAngleSpanMode() const override;
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepStamp) override;
  void UpdateAxes() override;
  void ResetView() override;
  void Clear() override;
  void ClearDrawLists() override;
  void EndProcessing() override;
  bool HasLeftData(bool VisibleOnly) const override { return (void)VisibleOnly, HasData(); }
  bool HasData() const override;
  bool HasDataFor(int32_t All) const override;
  void DataChanged() override;
  void AssignGraph(TQGraph_Base& Source) override;
  void SetShiftRange(int32_t Axis, bool Flag) override;
  bool GetShiftRange(int32_t Axis) const override;
  bool SetAutoAxisLegendText(int32_t Axis, const std::string& Text) override;
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override;
  void GetCurveList(std::vector<TCurveDataBase*>& List) override;
  // Copies the whole data list into A (B is not used).
  void CopyCurveListsTo(TCurveDataListGraph* A, TCurveDataListGraph* B) override;
  bool HasLegendListbox(bool NonEmpty) const override { return HasLegend(NonEmpty); }
  bool GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value) override;
  void Changed() override;
  // Bits: 1 x range, 2 y range, 16 value range from the data; then rebuilt.
  void Refresh(int32_t Flags) override;
  void CheckXRange(int32_t Flags) override;
  void ApplyAutoXRange(int32_t Mode) override;
  int32_t GetCurveBodeType(TCurveDataBase* Curve) override { return (void)Curve, GetZBodeType(); }
  bool FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) override;

  // ---------------------------------------------------------------- marker layer hooks
  bool HitLevelLegendBar(const TPoint& Point, TRect& Rect) override;
  void GetLevelLegendRect(bool Inflate, TRect& Rect) override;
  void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) override;
  // Axis 0 x, 1 y; 4: Range holds two pixel rows of the legend bar.
  void ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) override;
  void CropToProcessWindow() override;
  bool LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                 TRange& ValueRange) override;

  // ---------------------------------------------------------------- ICurveOwnerGraph
  int64_t GraphId() const override { return Id; }
  std::string OriginText() const override { return OriginText_; }
  void SetOriginText(const std::string& Text) { OriginText_ = Text; }
  void ForgetCurve(TCurveDataGraph* Curve) override { (void)Curve; }
  bool IsProcessWindowBusy() const override;  // the marker graph's answer, for the curves
  using TQGraph_Marker::IsProcessWindowBusy;
  const IGraphProcessWindow* ProcessWindow() const override;

  // ---------------------------------------------------------------- the curve dialogs' hosts
  TCurveDataListGraph& ScalingList() override { return *Data_; }
  double ShownYMax() override { return GetYRange().Max; }
  bool IsYAngular() const override;
  void ShowContourRange(int32_t Page) override { ShowRangeDialog(Page); }
  void ShowContourScaling() override { ShowScalingDialog(); }
  void ApplyYParameter(int32_t YParam, int32_t System) override;

  // ---------------------------------------------------------------- IContourImageOwner
  TContourOutlineStyle GetContourOutlineStyle(int32_t Index) const override;
  int32_t GetContourType() const override;
  TRect GetContourPlotRect() const override { return Areas().Plot; }
  void GetContourRangeRec(TAxisRangeRec& Rec) override { GetValueRangeRec(Rec); }
  const TCurveDataListGraph* GetContourData() const override { return Data_.get(); }

 protected:
  // 0x8806: wParam 0 x, 1 y, 4 value range back to the previous one.
  void GraphMessage(TGraphMessageEvent& Message) override;

 private:
  void renderBuffer(int32_t Index, const std::vector<TGraphMarkerLine*>& Markers, const TAxisRangeRec& Rec);
  void prepareContour(bool Screen);
  void clearBuffers();
  void drawCrossLines(GraphCanvas& Canvas);
  void addAxisLegends();
  std::string yLegendText() const;
  std::string valueLegendText() const;
  void notifyRange(int32_t Code, bool Siblings);
  void applyStoredZ(const TValueAxisStoredRec& Rec);

  std::array<std::unique_ptr<TContourGrid>, 2> Buffers_;
  int32_t Active_ = 0;
  std::unique_ptr<TQAxisX> FallbackX_;  // only when no x axis factory is installed
  std::unique_ptr<TQAxisY> YAxis_;
  std::unique_ptr<TCurveDataListGraph> Data_;
  TValueAxisModel Z_;
  bool ZShiftRange_ = false;
  TContourTopRules RenderLevels_{};
  TContourLevelLegend Legend_;
  TCurveUserParamRec Creation_;
  std::string OriginText_;
  int32_t RenderCount_ = 0;
};

}  // namespace kelo
