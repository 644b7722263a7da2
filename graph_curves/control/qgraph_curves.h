#pragma once
// TQGraph_Curves: the Cartesian (kind 0) and polar (kind 1) curves graph. It
// holds two value axes, each with its own curve list, display type, scale and
// range, and takes the user's curve selection from a bound legend list.
// Curve drawing, the layout additions and the legends come on top of this
// class through its hooks (PrepareData, DrawCurves, the value-grid adders).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/owner_graph.h"
#include "graph/axes/qaxis_value.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/richtext/curve_links.h"
#include "graph_curves/layout/curve_legends.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListGraph;
class TDrawCurveList;

constexpr int32_t CurvesGraphBlockVersion = 3;
constexpr int32_t CurvesSettingsBlockVersion = 1;

// The legend list a curves graph takes its selection from (not owned).
class ICurveLegendList {
 public:
  virtual ~ICurveLegendList() = default;
  virtual int32_t GetLineCount(bool VisibleOnly) const = 0;
  // The curves of the selected lines, in line order.
  virtual std::vector<TCurveDataGraph*> SelectedCurves() const = 0;
  virtual int32_t SelectedCount() const = 0;
  virtual TCurveDataGraph* FocusedCurve() const = 0;
  virtual void SetFocusedCurve(TCurveDataGraph* Curve) = 0;
  virtual bool IsCurveSelected(const TCurveDataGraph* Curve) const = 0;
  virtual void SelectAllLines() = 0;
  virtual void UnselectAllLines() = 0;
  virtual void DetachCurve(TCurveDataGraph* Curve) = 0;
  // Refills the lines from the graph's curves.
  virtual void Refill() = 0;
  virtual void Invalidate() = 0;
  virtual void SortAndRenumber() = 0;
  // Puts a dialog about the selected curves at the focused line.
  virtual void PlaceFormAtSelection(QWidget* Form) { (void)Form; }
};

// Questions and notes of the curve operations (replaceable for tests).
struct TCurvesGraphPrompts {
  std::function<bool(const std::string& ItemsText)> ConfirmDelete;
  std::function<void(const std::string& Text)> Inform;
};
TCurvesGraphPrompts& CurvesGraphPrompts();

// Dialogs a curves graph opens; each answers whether it was confirmed. Unset
// hooks open nothing.
struct TCurvesGraphDialogs {
  std::function<bool(class TQGraph_Curves&, int32_t Page)> Legends;
  std::function<bool(class TQGraph_Curves&, int32_t& ColourNumber, bool& ShowSymbols)> CurveColours;
  std::function<void(class TQGraph_Curves&, int32_t Page)> Range, Layout;
  std::function<void(class TQGraph_Curves&, int32_t X, int32_t Y)> Properties;
  std::function<void(class TQGraph_Curves&)> Params, Scaling, CurveProperties;
};
TCurvesGraphDialogs& CurvesGraphDialogs();

// The curves graph's part of the graph information record.
struct TCurvesGraphInfoRec {
  int32_t LeftAxisType = 0, RightAxisType = 0;
  TRange LeftRange{}, RightRange{};
  double LeftLigCenter = 0.0, RightLigCenter = 0.0;
  int32_t LeftUnitType = 0, RightUnitType = 0;
  int32_t LeftBodeType = 0, RightBodeType = 0;
  bool LeftHasCurves = false, RightHasCurves = false;
  TPolarCircleRec PolarCircle{};
  TDataKindRec DomainLevel{};
};

class TGraphProcWin;
// Cuts every curve of List (only those IsSelected names, with OnlySelected)
// that reaches beyond the window's abscissa range to its samples inside it;
// with AddHistory the curve notes the cut. Curves in use by a processing run
// are left alone. Answers whether some curve was cut.
bool CropCurveListToProcessWindow(const TGraphProcWin& Window, bool OnlySelected, bool AddHistory,
                                  TCurveDataListGraph& List,
                                  const std::function<bool(const TCurveDataGraph*)>& IsSelected);

class TColourSequence;

class TQGraph_Curves : public TQGraph_Marker, public ICurveGraph, public IValueGridSink, public TCurveLinkHost {
 public:
  explicit TQGraph_Curves(QWidget* Parent = nullptr);
  ~TQGraph_Curves() override;

  // ------------------------------------------------ settings
  bool ShowIdentifiers = false;
  bool PlainLegends = false;
  std::function<void(TQGraph_Curves*)> OnCurvesCut, OnLegendsChanged;
  // Curves were deleted by a command (one curve, the selection, the marked ones).
  std::function<void(TQGraph_Curves*)> OnCurvesDeleted;
  void SetLegendListbox(ICurveLegendList* List) { Legend_ = List; }
  ICurveLegendList* LegendListbox() const { return Legend_; }

  TQAxisZLR& ValueAxes() const { return *Axes_; }
  TCurveDataListGraph& GetCurvesZL() const { return Axes_->GetLeftCurves(); }
  TCurveDataListGraph& GetCurvesZR() const { return Axes_->GetRightCurves(); }

  // ------------------------------------------------ curve management
  TCurveDataGraph* NewCurveZL(int32_t Count, bool IsComplex, const std::string& Name, bool AtTop);
  TCurveDataGraph* NewCurveZR(int32_t Count, bool IsComplex, const std::string& Name, bool AtTop);
  void CopyCurvesFrom(const TCurveDataListBase& List);
  void DeleteCurve(TCurveDataGraph* Curve, bool Quiet);
  void DeleteCurveByStamp(bool Quiet, int64_t Stamp) { DeleteCurve(FindCurve(Stamp), Quiet); }
  // The caller takes the curve over.
  std::unique_ptr<TCurveDataGraph> ExtractCurve(TCurveDataGraph* Curve);
  void DeleteMarkedCurves();
  void DuplicateSelectedCurves();
  void DeleteSelectedCurves();
  bool CanSwapSelectedCurves() const;
  void SwapSelectedCurves();
  void MoveCurvesToOtherAxis(const std::vector<TCurveDataGraph*>& Curves, bool KeepAxes);
  void ToggleSelectedCurvesVisible();
  void SelectAllCurves();
  void DeselectCurves();
  void SelectionChanged();
  int32_t GetLegendLineCount(bool VisibleOnly) const;
  int32_t GetSelectedCount() const;
  std::vector<TCurveDataGraph*> SelectedCurves() const;
  TCurveDataGraph* GetFocusedCurve() const;
  bool IsCurveSelected(const TCurveDataGraph* Curve) const override;
  void UpdateLegendListbox();
  void RedrawCurves();
  TCurveDataGraph* FindCurve(int64_t Stamp) const;
  TCurveDataGraph* FindCurveByName(const std::string& Name) const;
  TCurveDataGraph* FindCurveByTag(int32_t TagIndex, int32_t Value) const;
  // The Occurrence-th curve (0 and 1: the first) made from the curve with stamp
  // Reference whose tag TagIndex (when >= 0) is Value; left list first.
  TCurveDataGraph* FindCurveByStamp(int32_t Occurrence, int32_t TagIndex, int64_t Reference, int32_t Value) const;
  void ResetRangeHistories();

  int32_t NextColorNumber() const;
  int32_t NextIdentifierNumber() const;
  int32_t NextLegendOrder(bool AtTop);
  // While one lives, the new curves at the legend's end (NewCurveZL/ZR with AtTop false,
  // CopyCurvesFrom) take the numbers they would take one by one, counted from one look at the
  // curves: an import of tens of thousands of curves no longer looks at all curves for each.
  // Nothing else may create curves or change their numbers meanwhile.
  class TNewCurvesBatch {
   public:
    explicit TNewCurvesBatch(TQGraph_Curves& Graph);
    ~TNewCurvesBatch();
    TNewCurvesBatch(const TNewCurvesBatch&) = delete;
    TNewCurvesBatch& operator=(const TNewCurvesBatch&) = delete;

   private:
    TQGraph_Curves& FGraph;
  };

  // ------------------------------------------------ value axes (Side 0 left, 1 right)
  TQAxisZ& ValueAxis(int32_t Side) const;
  void SetZBodeType(int32_t Side, int32_t BodeType);
  int32_t GetZBodeType(int32_t Side) const { return ValueAxis(Side).GetBodeType(); }
  void SetZAxisType(int32_t Side, int32_t Type);
  int32_t GetZAxisType(int32_t Side) const { return ValueAxis(Side).GetAxisType(); }
  double GetZLigCenter(int32_t Side) const { return ValueAxis(Side).LigCenter; }
  void SetZIsoSettings(int32_t Side, const TAxisIsoRec& Iso);
  TAxisIsoRec GetZIsoSettings(int32_t Side) const { return ValueAxis(Side).GetIso(); }
  void SetZRangeSettings(int32_t Side, const TAxisStepRec& Step);
  TAxisStepRec GetZRangeSettings(int32_t Side) const { return ValueAxis(Side).GetStep(); }
  void SetZRange(int32_t Side, const TRange& Range);
  TRange GetZRange(int32_t Side) const { return ValueAxis(Side).GetRange(); }
  void UndoZRange(int32_t Side);
  // The axis' automatic range from its curves inside the process range.
  void ApplyZRangeMode(int32_t Side, int32_t Mode);

  void SetZLBodeType(int32_t B) { SetZBodeType(0, B); }
  int32_t GetZLBodeType() const { return GetZBodeType(0); }
  void SetZRBodeType(int32_t B) { SetZBodeType(1, B); }
  int32_t GetZRBodeType() const { return GetZBodeType(1); }
  void SetZLAxisType(int32_t T) { SetZAxisType(0, T); }
  int32_t GetZLAxisType() const { return GetZAxisType(0); }
  void SetZRAxisType(int32_t T) { SetZAxisType(1, T); }
  int32_t GetZRAxisType() const { return GetZAxisType(1); }
  void SetZLRange(const TRange& R) { SetZRange(0, R); }
  TRange GetZLRange() const { return GetZRange(0); }
  void SetZRRange(const TRange& R) { SetZRange(1, R); }
  TRange GetZRRange() const { return GetZRange(1); }
  void ApplyZLRangeMode(int32_t Mode) { ApplyZRangeMode(0, Mode); }
  void ApplyZRRangeMode(int32_t Mode) { ApplyZRangeMode(1, Mode); }

  void GetCurvesGraphInfo(TCurvesGraphInfoRec& Rec);

  // ------------------------------------------------ layout and legends (graph_curves/layout)
  // Base layout, then the legend list takes the graph's look.
  void CalcPlotRect() override;
  // The value axes' legend texts (NoUnit: without the unit; UnitFirst: the unit before the title).
  void GetZAxisLegendText(int32_t Side, bool NoUnit, bool UnitFirst, std::string& Text) const;
  void GetZAxisLegendParts(int32_t Side, bool NoUnit, bool UnitFirst, std::string& Title, std::string& Unit) const;
  void GetZLAxisLegendText(bool NoUnit, bool UnitFirst, std::string& Text) const {
    GetZAxisLegendText(0, NoUnit, UnitFirst, Text);
  }
  void GetZRAxisLegendText(bool NoUnit, bool UnitFirst, std::string& Text) const {
    GetZAxisLegendText(1, NoUnit, UnitFirst, Text);
  }
  void GetZLAxisLegendParts(bool NoUnit, bool UnitFirst, std::string& Title, std::string& Unit) const {
    GetZAxisLegendParts(0, NoUnit, UnitFirst, Title, Unit);
  }
  void GetZRAxisLegendParts(bool NoUnit, bool UnitFirst, std::string& Title, std::string& Unit) const {
    GetZAxisLegendParts(1, NoUnit, UnitFirst, Title, Unit);
  }
  // The legend list's font and colours from the layout style.
  TCurveLegendLook GetLegendListLook() const;
  // One legend entry in Rect: the curve's line (and symbol) sample, with WithText
  // its legend text; Picture writes the text for a picture, else as a list line
  // (ellipsis, vertically centred) and the curve keeps the text's right edge.
  void DrawLegendItem(GraphCanvas& Canvas, TCurveDataGraph* Curve, const TRect& Rect, bool WithText, bool Selected,
                      bool Picture);
  // Rect.Right and Rect.Bottom of one entry of the legend block, from Rect's top left.
  void MeasureLegendItem(TCurveDataGraph* Curve, GraphCanvas& Canvas, TRect& Rect);
  // The curves the legend shows (in legend order), optionally the visible ones only.
  std::vector<TCurveDataGraph*> LegendCurves(bool VisibleOnly) const;
  bool GetLegendBlockRect(TRect& Rect, int32_t& LineHeight, int32_t& Columns) override;
  void DrawLegendBlock(GraphCanvas& Canvas, const TRect& Rect, int32_t LineHeight, int32_t Columns);
  // Pictures: flag 8 draws the legend block below the graph; flags 0x10 and 0x20
  // stand for show identifiers and plain legends meanwhile.
  void DrawLegendBelow(GraphCanvas& Canvas, uint16_t Flags) override;
  bool GetLegendBelowRect(uint16_t Flags, TRect& Rect) override;

  // ------------------------------------------------ dialogs
  void ShowRangeDialog(int32_t Page) override;
  void ShowLayoutDialog(int32_t Page) override;
  void ShowPropertiesDialog(int32_t X, int32_t Y) override;
  void ShowLegendsDialog(int32_t Page) override;
  void ShowParamDialog() override;
  void ShowScalingDialog();
  void ShowCurvePropertiesDialog();
  void ShowCurveColorsDialog();

  // ------------------------------------------------ base operations
  void PrepareLayout() override;
  // Rebuilds the drawing list: every visible curve mapped to pixels once.
  void PrepareData() override;
  TDrawCurveList& DrawList() const { return *DrawList_; }
  void DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) override;
  TRect OpaqueDataArea() const override;
  // Strokes the drawing list (rebuilt first when the plot, ranges or curves changed).
  void DrawCurves(GraphCanvas& Canvas) override;
  // The drawing list (rebuilt first when needed) and how each trace is drawn on screen.
  void AppendTraceKey(std::vector<int64_t>& Key) override;
  // Pictures and prints: the curves lie over the grids and under the frame.
  void DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) override;
  void SetAngleSpanMode(int32_t Mode) override;
  int32_t GetAngleSpanMode() const override;
  void SetValueRange(const TRange& Range) override { SetZLRange(Range); }
  void GetValueRange(TRange& Range) override { Range = GetZLRange(); }
  void GetValueRangeRec(TAxisRangeRec& Rec) override { GetLeftRangeRec(Rec); }
  void GetLeftRangeRec(TAxisRangeRec& Rec) override { fillValueRangeRec(0, Rec); }
  void GetRightRangeRec(TAxisRangeRec& Rec) override { fillValueRangeRec(1, Rec); }
  TCurveDataListGraph* GetDataList() override { return &GetCurvesZL(); }
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepStamp) override;
  void SaveSettingsToStream(TQStreamer& Streamer) override;
  void LoadSettingsFromStream(TQStreamer& Streamer) override;
  void AssignGraph(TQGraph_Base& Source) override;
  // The copy admits a process window, so pictures can show its outline.
  void AssignPictureCopy(TQGraph_Base& Source) override;
  void ResetView() override;
  // Resets the x axis and both value axes (the curve lists re-apply their shared settings)
  // and marks the graph modified: what an import that set the axes ends with.
  void ResetAxes();
  void UpdateAxes() override;
  void Clear() override;
  void ClearDrawLists() override;
  void EndProcessing() override;
  bool HasLeftData(bool VisibleOnly) const override { return Axes_->LeftHasCurves(VisibleOnly); }
  bool HasRightData(bool VisibleOnly) const override { return Axes_->RightHasCurves(VisibleOnly); }
  bool HasData() const override { return HasLeftData(false) || HasRightData(false); }
  bool HasDataFor(int32_t All) const override { return Axes_->HasValidCurves(All != 0); }
  // A curve whose link name is LinkName (left list first).
  bool FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) override;
  void DataChanged() override;
  void SetShiftRange(int32_t Axis, bool Flag) override;
  bool GetShiftRange(int32_t Axis) const override;
  bool SetAutoAxisLegendText(int32_t Axis, const std::string& Text) override;
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override;
  void GetCurveList(std::vector<TCurveDataBase*>& List) override;
  void CopyCurveListsTo(TCurveDataListGraph* Left, TCurveDataListGraph* Right) override;
  bool HasCurveSelection(bool OrSingle) override;
  void InvalidateLegend() override;
  bool HasLegendListbox(bool NonEmpty) const override;
  bool GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value) override;
  void Refresh(int32_t Flags) override;
  void CheckXRange(int32_t Flags) override;
  void ApplyAutoXRange(int32_t Mode) override;
  void CurveDestroyed(TCurveDataBase* Curve) override;
  int32_t GetCurveBodeType(TCurveDataBase* Curve) override;

  // ------------------------------------------------ clipboard and drops (graph_curves/clipboard)
  // The selected curves onto the clipboard; cut also deletes those that may be deleted.
  void CopySelectedCurves();
  void CutSelectedCurves();
  // Curves dragged from a legend list, dropped at a screen point; a failed drop changes nothing.
  void DropCurves(class TCurveDragObj& Drag, const QPoint& ScreenPoint);
  // Curves of the clipboard first, then the base graph's paste.
  void PasteIntoGraph(bool AtPoint, const QPoint& ScreenPoint) override;
  QWidget* GetLegend() override;

  // ------------------------------------------------ ICurveGraph
  int64_t GraphId() const override { return Id; }
  // The importer's description of where the graph's data came from; lines
  // separated by " \\n ". The curve lists add it to their origin lines.
  std::string OriginText() const override { return OriginText_; }
  void SetOriginText(const std::string& Text) { OriginText_ = Text; }
  void ForgetCurve(TCurveDataGraph* Curve) override;
  bool IsProcessWindowBusy() const override;  // the marker graph's answer, for the curves
  using TQGraph_Marker::IsProcessWindowBusy;
  const IGraphProcessWindow* ProcessWindow() const override;
  void OnCurvesVisibility() override {}

  // ------------------------------------------------ curve legends in annotation texts (graph_curves/dialogs)
  const TCurveLinkHost* GetCurveLinkHost() const override { return this; }
  bool HasCurve(int64_t Stamp) const override { return FindCurve(Stamp) != nullptr; }
  // The curve's line (and symbol) sample, as in the legend list.
  void DrawCurveLegend(QPainter& Painter, int64_t Stamp, const QRect& R, bool Selected) const override;
  // The one-line legend text of a curve.
  std::string CurveLegendText(const TCurveDataGraph& Curve) const;
  bool CanPickCurveLegends() const override { return HasLegendListbox(true); }
  bool PickCurveLegends(QWidget* Parent, const QPoint& ScreenPoint, std::vector<TCurveLegendChoice>& Chosen) override;

  // ------------------------------------------------ IValueGridSink
  void AddValueGridLine(const TAxisRangeRec& Rec, int32_t Pixel, bool Label, int32_t Level, double Value,
                        bool TicksOnly) override;
  void AddValueGridLinePair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label, int32_t Level,
                            int32_t Pixel, double RightValue, double LeftValue, bool RightLabel) override;
  void AddRightTickLabel(const TAxisRangeRec& Right, int32_t Level, int32_t Pixel, double Value) override;
  void AddPolarRing(const TAxisRangeRec& Rec, bool Label, int32_t Anchor, int32_t Level, int32_t Radius,
                    int32_t Parity, int32_t A, int32_t B, double Value) override;
  void AddPolarRingPair(const TAxisRangeRec& Left, const TAxisRangeRec& Right, bool Label, int32_t Level,
                        int32_t Radius, int32_t Parity, int32_t A, int32_t B, double RightValue,
                        double LeftValue) override;

  // ------------------------------------------------ interaction
  // "M:  x= ..." for one marker, "M:  dx=..., rx=..." for two.
  void BuildMarkerText(TGraphMarkerLine* First, TGraphMarkerLine* Second) override;
  // Cuts the curves (the selected ones when the window says so and some are
  // selected) to the process window's abscissa range.
  void CropToProcessWindow() override;
  // Axis 0 x, 2 left value axis, 3 right value axis.
  void ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) override;
  // Pixel to the curve's abscissa and displayed value on its value axis; in a
  // polar graph the abscissa is the angle around the centre in degrees.
  bool PointToValues(const TPoint& Point, const TCurveDataGraph* Curve, int32_t& DisplayType, double& X,
                     double& Value);
  // "P:  x= ...,  z= ..." for a point of a curve, or nothing.
  void BuildPointText(const TPoint& Point, const TCurveDataGraph* Curve);
  // Sets the grabbed sample of the curve to the values at Point.
  bool MoveCurvePoint(const TPoint& Point, TCurveDataGraph* Curve);
  bool FindCurveAt(const TPoint& Point) override;
  bool IsCurvePointGrabbed() const override { return HoverCurve_ != nullptr && HitKind_ == 1; }
  void DragCurvePoint(const TPoint& Point, bool XFree) override;
  bool EndCurvePointDrag(const TPoint& Point, bool XFree) override;
  TCurveDataGraph* HoverCurve() const { return HoverCurve_; }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // Message 0x8806: back to the previous range of the axis (0 x, 2 left, 3 right).
  void ResetAxisFromMessage(int64_t Axis);
  // Layout additions of the value axes: legends, phase grid or rings, inside range labels.
  void AddValueAxisLegends(bool LeftShown, bool RightShown);
  void AddPolarValueAxisLegends(bool LeftShown, bool RightShown);
  void AddPhaseGrid(bool LeftPhase, bool RightPhase);
  void AddPolarPhaseRings();
  void DrawValueRangeLabels();
  // The value-axis grids of the layout pass (the legends and phase grid come with the layout of the curves).
  virtual void BuildValueGrids();
  // The legend list's requests: 0x8801 colours of the focused curve, 0x880E deselect all.
  void GraphMessage(TGraphMessageEvent& Message) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  bool polarPointToValues(const TPoint& Point, int32_t Side, int32_t& DisplayType, double& X, double& Value);
  void fillValueRangeRec(int32_t Side, TAxisRangeRec& Rec) const;
  TCurveDataGraph* newCurve(int32_t Side, int32_t Count, bool IsComplex, const std::string& Name, bool AtTop);
  void setupNewCurve(TCurveDataGraph& Curve, int32_t Side, int32_t LegendOrder);
  // The colour and identifier numbers of the next new curve (inside a batch: counted on).
  void takeNumbers(int32_t& Colour, int32_t& Ident);
  void autoRangeZ(int32_t Side, int32_t Mode, const TRange* ProcessRange);
  std::vector<TCurveDataGraph*> allCurves() const;

  // The numbers of the next new curve inside a TNewCurvesBatch; Colours is made on its first use.
  struct TBatchNumbers {
    TBatchNumbers();
    ~TBatchNumbers();
    int32_t Depth = 0;
    std::unique_ptr<TColourSequence> Colours;
    int32_t Order = 0, Ident = 0;
  };
  TBatchNumbers Batch_;

  std::unique_ptr<TQAxisZLR> Axes_;
  // The curve point under the last press: hit kind 1 a sample handle (index, display part, pixel).
  TCurveDataGraph* HoverCurve_ = nullptr;
  int32_t HitKind_ = 0, HitIndex_ = 0, HitPart_ = 1;
  TPoint HitPixel_{};
  ICurveLegendList* Legend_ = nullptr;
  std::string OriginText_;
  std::unique_ptr<TDrawCurveList> DrawList_;
  // What the drawing list was built from; a mismatch at painting rebuilds it.
  std::vector<int64_t> DrawListKey_;
  std::vector<int64_t> drawListKey() const;
};

}  // namespace kelo
