#pragma once
// TQGraph_Base: the base of every graph control. A QWidget that renders the
// whole graph into an off-screen image once per change and, on every repaint,
// copies that image and draws the light overlays of the kinds in their current
// state (no inverting overlays). It owns the graph's identity (stamp and
// registry id), the modified cycle, the events through which its host takes
// part, the layout pass and the picture output. The kinds (marker layer,
// curves, contour and balloon graphs) fill the virtual hooks.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "graph/base/draw_lists.h"
#include "graph/base/graph_drag.h"
#include "graph/base/graph_layout.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"

class QPaintDevice;
class QPainter;

namespace kelo {

class TQStreamer;
class TQGraph_Base;
class TCurveDataBase;
class TCurveLinkHost;
class TCurveDataListGraph;
class TGraphMessageEvent;

constexpr int32_t GraphBlockVersion = 4;
constexpr int32_t GraphSettingsBlockVersion = 1;

// The x axis as the graph base uses it. The axis library supplies the
// implementation through SetXAxisFactory; without one a graph has no x axis
// and the delegating operations answer their defaults.
class IGraphXAxis {
 public:
  virtual ~IGraphXAxis() = default;
  virtual int32_t GetScaleType() const = 0;
  virtual void SetScaleType(int32_t ScaleType) = 0;
  virtual TRange GetRange() const = 0;  // displayed
  virtual void SetRange(const TRange& Range) = 0;  // kept in the range history
  virtual void UndoRange() = 0;
  virtual double GetLigCenter() const = 0;
  virtual void SetLigCenter(double Value) = 0;
  virtual TAxisStepRec GetStep() const = 0;
  virtual void SetStep(const TAxisStepRec& Step) = 0;
  virtual bool GetShiftRange() const = 0;
  virtual void SetShiftRange(bool Flag) = 0;
  virtual bool GetGridError() const = 0;
  // The angle span mode of a polar graph.
  virtual int32_t GetPolarKind() const { return 0; }
  virtual void SetPolarKind(int32_t Mode) { (void)Mode; }
  // Grid lines and tick labels into the graph's draw lists.
  virtual void BuildGrid() = 0;
  virtual void Reset() = 0;
  // Applies the layout style's scaling of the graph kind.
  virtual void Update(int32_t Kind) = 0;
  // The axis' own block; Version 0 writes the current one.
  virtual void SaveToStream(TQStreamer& Streamer, int32_t Version) const = 0;
  virtual void LoadFromStream(TQStreamer& Streamer) = 0;
};
using TXAxisFactory = std::function<std::unique_ptr<IGraphXAxis>(TQGraph_Base& Graph)>;
// Installs the factory every new graph takes its x axis from (empty: none).
void SetXAxisFactory(TXAxisFactory Factory);

// The graph's own layout style.
using TGraphLayoutStyle = TGraphStyle_Layout;

// Makers of graph controls by graph kind (0 Cartesian .. 3 balloon), which
// each kind's library registers, so that code over any graph (the picture
// export's copies) can make one of a given kind.
using TGraphKindMaker = std::function<TQGraph_Base*(QWidget* Parent)>;
void RegisterGraphKindMaker(int32_t Kind, TGraphKindMaker Maker);
// A new graph of Kind, or none when no library made that kind known.
TQGraph_Base* CreateGraphOfKind(int32_t Kind, QWidget* Parent);

// What a graph's export-as-picture command opens (the picture export window,
// installed by the program); empty leaves the command unavailable.
using TCopyAsPictureHandler = std::function<void(TQGraph_Base& Graph)>;
void SetCopyAsPictureHandler(TCopyAsPictureHandler Handler);
bool CanCopyAsPicture();

// Paint of one layout area: 0 opaque, 1 transparent; the colour as RGB.
struct TAreaPaint {
  int32_t PaintType = 0;
  TColor Colour = clWhite;
  friend bool operator==(const TAreaPaint&, const TAreaPaint&) = default;
};
// A grid line's pen: paint type 0 opaque, 1 merge, 2 transparent (hidden).
struct TGridLineStyle {
  int32_t LineStyle = 0;
  int32_t PaintType = 0;
  TColor Colour = clBlack;
  friend bool operator==(const TGridLineStyle&, const TGridLineStyle&) = default;
};
struct TCurveColour {
  int32_t Symbol = 0;
  TColor Colour = clBlack;
  friend bool operator==(const TCurveColour&, const TCurveColour&) = default;
};
// Decimals and unit type of an axis legend.
struct TAxisUnitRec {
  int32_t Decimals = 3;
  int32_t UnitType = 0;
  friend bool operator==(const TAxisUnitRec&, const TAxisUnitRec&) = default;
};

// The common part of a graph's information record.
struct TGraphInfoRec {
  int32_t Kind = 0;
  int32_t XScaleType = 0;
  TRange XRange{0.0, 0.0};
  int32_t XUnitType = 0;
  double XLigCenter = 0.0;
  TRect PlotRect{};
  bool HasLegendList = false;  // on contour graphs: the colour level legend is shown
  int32_t PolarMode = 0;       // angle span mode of a polar plot
  int32_t YScaleType = 0;
  TRange YRange{0.0, 0.0};
  int32_t YUnitType = 0;
  int32_t ZScaleType = 0;      // value axis of contour and balloon graphs
  TRange ZRange{0.0, 0.0};
  int32_t ZUnitType = 0;       // as set, before the display type forces one
  int32_t ZBodeType = 0;
};

// What a scaling dialog hands to the sibling graphs: the first curve's domain and level.
struct TScalingToSiblingsRec {
  int32_t Domain = 0;
  int32_t LevelType = 0;
  double LevelRef = 0.0;
};

// Where an axis legend or the header goes: the anchor codes of the draw lists
// (0 left aligned, 2 right aligned, 6 centred).
struct TLegendPlace {
  int32_t X = 0, Y = 0, Anchor = 0, Width = 0;
  friend bool operator==(const TLegendPlace&, const TLegendPlace&) = default;
};

// A grid line (or tick) of one level, in pixels, with the axis value it stands for.
struct TGridTickLine {
  int32_t Level = 0;  // 0 main, 1 sub, 2 sub-sub
  TPoint From{}, To{};
  double Value = 0.0;
  bool TicksOnly = false;  // tick marks at the plot edge instead of a line across
  friend bool operator==(const TGridTickLine&, const TGridTickLine&) = default;
};
// A tick label: free text of an axis and level at a point with an anchor code.
struct TTickLabel {
  int32_t Axis = 0;
  int32_t Level = 0;
  TPoint At{};
  int32_t Anchor = 0;
  std::string Text;
  friend bool operator==(const TTickLabel&, const TTickLabel&) = default;
};

class TQGraph_Base : public QWidget {
 public:
  explicit TQGraph_Base(QWidget* Parent = nullptr);
  ~TQGraph_Base() override;

  // ---------------------------------------------------------------- identity
  uint64_t Stamp = 0;
  int32_t Id = -1;
  std::string Info;
  TColor PlainColour = clWhite;
  int32_t UsePlainColour = 0;
  TPoint PictureOffset{};
  // Pictures cover the whole output rectangle (the widget), not only the laid-out graph: a graph
  // of fixed aspect sized to a frame leaves room beside or below its plot that belongs to the picture.
  bool PictureOfOutputRect = false;

  int32_t GetGraphKind() const { return Kind_; }
  void SetGraphKind(int32_t Kind);
  bool IsCartesian() const { return Kind_ == gk_Cartesian; }
  bool IsPolar() const { return Kind_ == gk_Polar; }
  bool IsCurveGraph() const { return Kind_ == gk_Cartesian || Kind_ == gk_Polar; }
  bool IsContour() const { return Kind_ == gk_Contour; }
  bool IsBalloon() const { return Kind_ == gk_Balloon; }

  // ---------------------------------------------------------------- modified cycle
  // The first change of a cycle sends 0x9801 (wParam 2) to the main window.
  void SetModified();
  void ClearModified() { Modified_ = false; }
  // Puts back a mark saved before (a failed load), sending nothing.
  void RestoreModified(bool Flag) { Modified_ = Flag; }
  bool IsModified() const { return Modified_; }
  // While set (a host loading or designing the control) changes send nothing.
  void SetLoading(bool Flag) { Loading_ = Flag; }
  bool IsLoading() const { return Loading_; }

  // ---------------------------------------------------------------- events
  std::function<void(TQGraph_Base*, int32_t)> OnRangeChanged, OnRangeToSiblings, OnLegendsToSiblings;
  std::function<void(TQGraph_Base*, const TScalingToSiblingsRec&)> OnScalingToSiblings;
  std::function<void(TQGraph_Base*, GraphCanvas&, const TPoint&, const TGraphAreasRec&)> OnDraw;
  std::function<void(TQGraph_Base*, GraphCanvas&, const TPoint&, const TGraphAreasRec&, TBitmap32*)> OnDraw32;
  std::function<void(TQGraph_Base*)> OnChange, OnRefresh;
  std::function<void(TQGraph_Base*, const std::string&)> OnSetCaption;
  std::function<void(TQGraph_Base*, std::string&)> OnGetCaption;
  std::function<void(TQGraph_Base*, QObject*&)> OnGetEditor, OnGetBalloonHost, OnGetContourHost;

  void DoRangeChanged(int32_t Code);
  void DoRangeToSiblings(int32_t Code);
  void DoLegendsToSiblings(int32_t Code);
  void DoScalingToSiblings(const TScalingToSiblingsRec& Record);
  bool HasRangeToSiblings() const { return bool(OnRangeToSiblings); }
  bool HasScalingToSiblings() const { return bool(OnScalingToSiblings); }
  bool HasCaptionEvents() const { return OnSetCaption && OnGetCaption; }
  // Imports reach a balloon window through its projection contour or its balloon graph.
  bool CanImportContour() const { return (IsContour() || IsBalloon()) && bool(OnGetBalloonHost); }
  bool HasContourHost() const { return IsContour() && bool(OnGetContourHost); }
  bool HasHostWindow() const { return OnGetBalloonHost || OnGetContourHost; }
  void SetGraphCaption(const std::string& Text);
  void GetGraphCaption(std::string& Text) const;
  void SetShowCaption(bool Flag) { ShowCaption_ = Flag; }
  bool IsCaptionShown() const { return ShowCaption_ && bool(OnGetCaption); }
  QObject* GetHostEditor();
  QObject* GetBalloonHost();
  void SetDialogOpen(bool Flag);
  bool IsDialogOpen() const { return DialogOpen_; }
  void DisableKeyboard() { KeyboardOff_ = true; }
  bool IsKeyboardOff() const { return KeyboardOff_; }
  // The host's sizing zones: grip strips along the borders of the plot (Mode 0)
  // or of the whole control (Mode 1), one per side of Sides (bit 0 left, 1 right,
  // 2 top, 3 bottom). A border dragged with the mouse asks the host for a new
  // size: Dimension 1 for a width (left and right), 2 for a height (top and
  // bottom); Size is the new size of the plot or the control, ends included.
  using TResizeHook = std::function<void(void* Data, TQGraph_Base* Graph, int32_t Dimension, const TGraphSize& Size)>;
  void SetResizeHook(bool Option, int32_t Mode, TResizeHook Callback, void* Data, int32_t Sides = 0xF);
  bool HasResizeHook() const { return ResizeOption_ && bool(ResizeCallback_); }
  int32_t GetResizeMode() const { return ResizeMode_; }
  int32_t GetResizeSides() const { return ResizeSides_; }
  void CallResizeHook(int32_t Dimension, const TGraphSize& Size) {
    if (HasResizeHook()) ResizeCallback_(ResizeData_, this, Dimension, Size);
  }
  bool IsFocusedGraph() const { return Focused_; }
  bool IsRebuilding() const { return Rebuilding_; }

  // ---------------------------------------------------------------- layout style
  TGraphLayoutStyle& Layout() { return *Layout_; }
  const TGraphLayoutStyle& Layout() const { return *Layout_; }
  // Areas 0..5 ("Background", "Graph Area", "Legend List", "Handles", "Moving
  // Labels", "Contour Background"); transparent ones resolved to what shows through.
  TAreaPaint GetAreaPaint(int32_t Area) const;
  // Lines 0..8; a hidden coarser line hides its finer lines.
  TGridLineStyle GetGridLineStyle(int32_t Line) const;
  bool IsGridLevelVisible(int32_t Level) const;
  TColor GetLayoutColour(int32_t Item) const;
  void GetProcWinColours(TAreaPaint& Paint, TColor& C1, TColor& C2, TColor& C3) const;
  TCurveColour GetCurveColor(int32_t N) const;
  bool GetShowCurveSymbols() const { return Layout_->Curves.ShowSymbols; }
  void GetFontName(std::string& Name) const;
  int32_t GetFontSize(int32_t Group) const { return FontSizes_.at(static_cast<size_t>(Group)); }
  int32_t GetFontHeight(int32_t Group) const { return FontHeights_.at(static_cast<size_t>(Group)); }
  double GetFontScale() const { return FontScale_; }
  TStyleFontGroupRec GetFontStyleRec(int32_t Group) const { return Layout_->Fonts.Groups.at(static_cast<size_t>(Group)); }
  int32_t GetGridStyle() const;
  int32_t GetAxisLegendOrientation() const { return Layout_->General.LegendOrientation; }
  bool IsRightOrdinateDetached() const { return Layout_->General.RightOrdinateMode != 0; }
  // Legend spaces in pixels (0 automatic).
  void GetLegendMargins(TRect& Rect) const;
  int32_t GetLevelLegendWidth() const;
  void GetLayoutStyleName(std::string& Name) const { Name = Layout_->Name; }

  // Legend formats of the graph's kind (axis selectors 0..4).
  void SetLegendFormat(int32_t Axis, const TGraphLegendFormatRec& Rec);
  void GetLegendFormat(int32_t Axis, bool StripMark, TGraphLegendFormatRec& Rec) const;
  // A legend text ending in a line break was typed by the user and stays.
  virtual bool SetAutoAxisLegendText(int32_t Axis, const std::string& Text);
  virtual void SetAxisLegendText(int32_t Axis, const std::string& Text);
  void SetAxisLegendTextAndUnit(int32_t Axis, const std::string& Text, int32_t UnitType);
  void GetAxisLegendText(int32_t Axis, std::string& Text) const;
  void SetAxisUnit(int32_t Axis, const TAxisUnitRec& Unit);
  // The unit type is forced by the display type (level types dB, phase degree).
  TAxisUnitRec GetAxisUnit(int32_t Axis, int32_t BodeType) const;
  void SetAxisUnitType(int32_t Axis, int32_t UnitType);
  int32_t GetAxisUnitType(int32_t Axis, int32_t BodeType) const { return GetAxisUnit(Axis, BodeType).UnitType; }
  int32_t GetAxisDecimals(int32_t Axis) const { return GetAxisUnit(Axis, 0).Decimals; }
  void SetAxisShowAlways(int32_t Axis, bool Flag);
  bool GetAxisShowAlways(int32_t Axis) const;
  void SetLogDensityDynamic(int32_t Axis, bool Flag);
  bool GetLogDensityDynamic(int32_t Axis) const;
  bool HasLeftNumberLegends() const;
  bool HasRightNumberLegends() const;

  // Pixels per inch of font heights (the screen's; tests set 96).
  int32_t Ppi() const { return Ppi_; }
  void SetPpi(int32_t Ppi);

  // ---------------------------------------------------------------- geometry
  const TGraphAreasRec& Areas() const { return Areas_; }
  TPoint PlotCentre() const { return PlotCentre_; }
  int32_t GetPlotWidth() const { return PlotWidthOf(Areas_); }
  int32_t GetPlotHeight() const { return PlotHeightOf(Areas_); }
  TGraphSize GetPlotSize() const { return {GetPlotWidth(), GetPlotHeight()}; }
  TRect GetOutputRect() const { return TRect{0, 0, width(), height()}; }
  TPoint GetOutputCenter() const { return {width() / 2, height() / 2}; }
  int32_t GetOutputWidth() const { return width(); }
  int32_t GetOutputHeight() const { return height(); }
  TPolarCircleRec GetPolarCircle() const { return PolarCircleOf(Areas_, GetAngleSpanMode()); }
  TPoint GetMarkerSize() const { return MarkerSizeOf(Areas_, GetSpacerSize()); }
  int32_t GetSpacerSize() const;
  TSpacingUnits GetSpacingUnits() const { return SpacingUnitsOf(GetSpacerSize()); }
  static constexpr int32_t GetHandleWidth() { return 5; }
  double GetAspectRatio() const;
  bool HasFixedAspect() const;
  void SetSizingToWindow();
  // A graph that fills a pane of its form (the driver window's) keeps doing so when it takes
  // another graph's settings, as a paste into it while it is empty makes it.
  bool FillsPane = false;
  // The drop area under a screen point: 4 level legend, 0 abscissa band, 1 contour plot, 2 left, 3 right.
  int32_t GetDropArea(const QPoint& ScreenPoint) const;

  // The outer size of a picture for a requested plot size, or for the graph's fixed aspect.
  void FitSizes(int32_t Mode, const TGraphSize& PlotSize, TGraphSize& OuterSize);
  // Where the x-axis legend and the marker read-out go (the read-out place is the second).
  void XLegendPlace(int32_t TextWidth, TLegendPlace& Legend, TLegendPlace& Hint) const;
  // Where the header line goes (only meaningful while the caption is shown).
  TLegendPlace HeaderPlace() const;

  // ---------------------------------------------------------------- x axis
  IGraphXAxis* XAxis() const { return XAxis_.get(); }
  void SetXScaleType(int32_t Type);
  int32_t GetXScaleType() const;
  void SetXRange(const TRange& Range);
  void UndoXRange();
  TRange GetXRange() const;
  void SetXLigCenter(double Value);
  double GetXLigCenter() const;
  void SetXStep(const TAxisStepRec& Rec);
  void GetXStep(TAxisStepRec& Rec) const;
  void FillAxisRangeRec(int32_t Axis, TAxisRangeRec& Rec) const;
  void GetXRangeRec(TAxisRangeRec& Rec) const;

  // ---------------------------------------------------------------- ticks
  // The axes call these while they build their grids: a line (or tick) of the
  // level when it is visible, and with Labelled its tick label. TextOnly: the
  // label without a grid line (the band names of iso-band axes).
  void AddXTick(const TAxisRangeRec& Rec, int32_t X, bool Labelled, int32_t Level, double Value,
                bool TextOnly = false);
  void AddYTick(const TAxisRangeRec& Rec, int32_t Y, bool Labelled, int32_t Level, double Value);

  // ---------------------------------------------------------------- draw lists
  // Grid lists 0..3 (main, sub, sub-sub, phase; the contour graph's first three
  // take the contour lines) and the axis-legend list, refilled on every layout pass.
  TDrawGridList& GridList(int32_t Index) { return *GridLists_.at(static_cast<size_t>(Index)); }
  const TDrawGridList& GridList(int32_t Index) const { return *GridLists_.at(static_cast<size_t>(Index)); }
  TGridListSet MainGridLists() const { return {GridLists_[0].get(), GridLists_[1].get(), GridLists_[2].get()}; }
  TDrawAxisLegendList& AxisLegendList() { return *LegendList_; }
  const TDrawAxisLegendList& AxisLegendList() const { return *LegendList_; }

  // ---------------------------------------------------------------- user icons
  void LoadUserIcons();
  void ClearUserIcons();
  bool HasUserIcons() const { return UserIcon1_.HasGraphic() || UserIcon2_.HasGraphic(); }
  TUserIconPicture& UserIcon1() { return UserIcon1_; }
  TUserIconPicture& UserIcon2() { return UserIcon2_; }

  // ---------------------------------------------------------------- dragging
  // Runs a drag of this graph (the kinds start it from their mouse handling);
  // DragObject is the payload while it runs.
  Qt::DropAction StartGraphDrag(Qt::DropActions Actions);
  const TGraphDragObj* DragObject() const { return DragObject_; }

  // ---------------------------------------------------------------- main window requests
  void RequestImport(bool AtPoint, const QPoint& ScreenPoint);
  void RequestExport();
  // Opens the picture export window for this graph.
  void CopyAsPicture();

  // ---------------------------------------------------------------- streams
  virtual void SaveToStream(TQStreamer& Streamer);
  virtual void LoadFromStream(TQStreamer& Streamer, bool KeepStamp);
  virtual void SaveSettingsToStream(TQStreamer& Streamer);
  virtual void LoadSettingsFromStream(TQStreamer& Streamer);
  virtual void AssignGraph(TQGraph_Base& Source);
  // Makes this graph the picture export's copy of Source: the whole graph
  // through its stream block (AssignFromRecord), then what the kind shows in pictures.
  virtual void AssignPictureCopy(TQGraph_Base& Source) { AssignFromRecord(Source); }
  // The graph-file dialogs for this graph; true when the dialog was confirmed.
  // A successful open marks the graph modified.
  bool SaveGraphFile();
  bool OpenGraphFile();
  void AssignFromRecord(TQGraph_Base& Source);

  // ---------------------------------------------------------------- rendering
  // The off-screen image of the whole graph as last rendered. The window's
  // repaint may take its pixels over for the traces image (no copy of the whole
  // image after a rebuild): it is painted again here, from the same layout, when
  // asked for after that.
  const QImage& Bitmap();
  void RebuildBuffer();       // Rebuild, then repaint
  void RenderAndInvalidate();
  void RefreshAll() { Refresh(31); }
  int32_t RebuildCount() const { return RebuildCount_; }
  // The bitmap with the grip strips and traces over it, as the window's repaint
  // blits it under the overlays; drawn again only when AppendTraceKey's key
  // changes. At ratio 1 it takes a rebuilt bitmap's pixels over (see Bitmap).
  // At a device pixel ratio other than 1 it has the device's pixels (and that
  // ratio): the bitmap scaled up as a painter at that ratio draws it, the
  // traces drawn at device resolution over it.
  const QImage& TracesImage(qreal Ratio = 1.0);
  // The window's repaint of Rect (window pixels) through Painter, whose device
  // has Ratio device pixels per pixel: the traces image blitted, the overlays
  // drawn over it. While a resize waits for its rebuild, the picture the
  // window has at its place and the background beyond it.
  void PaintWindow(QPainter& Painter, const QRect& Rect, qreal Ratio);
  // Picture output: the graph drawn as for a picture (flag 8 appends the
  // legend block below, 4 includes the process window). Any paint device
  // serves as a metafile (a QPicture, an SVG generator, a printer).
  void PaintToMetafile(QPaintDevice& Device, uint16_t Flags, uint8_t Mode);
  // The picture size PaintToMetafile and PaintToBitmap32 produce.
  TGraphSize PictureSize(uint16_t Flags);
  // The part of the graph a picture shows (legends below it aside).
  TRect PictureRect() const { return PictureOfOutputRect ? GetOutputRect() : Areas_.Outer; }
  void PaintToBitmap32(QImage& Bitmap, uint16_t Flags, uint8_t Mode);
  // PixelFormat: QImage formats; values above 7 of the old numbering give a monochrome image.
  void PaintToBitmap(QImage& Bitmap, int32_t PixelFormat, uint16_t Flags, uint8_t Mode);

  // ---------------------------------------------------------------- virtual operations
  virtual void BeforePaint() {}
  virtual void CalcPlotRect();
  virtual void PrepareLayout();
  virtual void PrepareData() {}
  virtual void UpdateMarkers() {}
  virtual void DrawGripStrips(GraphCanvas& Canvas) { (void)Canvas; }
  virtual void DrawHandleZones(GraphCanvas& Canvas) { (void)Canvas; }
  virtual void DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) { (void)Canvas, (void)Bitmap; }
  // The rectangle (right and bottom included) DrawData fills opaque on the
  // graph's bitmap; empty (the default) when it fills none.
  virtual TRect OpaqueDataArea() const { return TRect{0, 0, -1, -1}; }
  // The grid lists (3, 2, 1, 0) and then the axis-legend list.
  virtual void DrawDrawLists(GraphCanvas& Canvas, TBitmap32* Bitmap);
  virtual void DrawCurves(GraphCanvas& Canvas) { (void)Canvas; }
  virtual void FireDrawEvents(GraphCanvas& Canvas, TBitmap32* Bitmap);
  virtual void DrawMarkerOverlay(GraphCanvas& Canvas, bool Skip) { (void)Canvas, (void)Skip; }
  virtual void DrawAnnotationOverlay(GraphCanvas& Canvas, bool Skip) { (void)Canvas, (void)Skip; }
  virtual void DrawFrame(GraphCanvas& Canvas, TBitmap32* Bitmap);
  virtual void DrawUserIcons(GraphCanvas& Canvas, bool Ignored = false);
  virtual void RenderToBitmap();
  virtual void EndMouseCapture(bool CtrlDown);
  virtual bool GetLegendBlockRect(TRect& Rect, int32_t& A, int32_t& B) { (void)Rect, (void)A, (void)B; return false; }
  virtual bool PasteFromClipboard() { return false; }
  virtual void GetGraphInfo(TGraphInfoRec& Rec);
  virtual bool IsProcessWindowActive() { return false; }
  virtual void SetProcessWindowActive(bool Flag) { (void)Flag; }
  virtual bool IsProcessWindowBusy() { return false; }
  virtual void SetProcessMode(int32_t Mode) { (void)Mode; }
  // The polar half mode is the x axis' (0 full circle, 1 upper, 2 lower half).
  virtual void SetAngleSpanMode(int32_t Mode);
  virtual int32_t GetAngleSpanMode() const { return XAxis_ ? XAxis_->GetPolarKind() : 0; }
  virtual void GetYRangeRec(TAxisRangeRec& Rec) { FillAxisRangeRec(ai_Y, Rec); }
  virtual void SetValueRange(const TRange& Range) { (void)Range; }
  virtual void GetValueRange(TRange& Range) { Range = TRange{0.0, 0.0}; }
  virtual void GetValueRangeRec(TAxisRangeRec& Rec) { FillAxisRangeRec(ai_Value, Rec); }
  virtual void GetLeftRangeRec(TAxisRangeRec& Rec) { FillAxisRangeRec(ai_Left, Rec); }
  virtual void GetRightRangeRec(TAxisRangeRec& Rec) { FillAxisRangeRec(ai_Right, Rec); }
  virtual TCurveDataListGraph* GetDataList() { return nullptr; }
  virtual void ResetView();
  virtual void UpdateAxes();
  virtual void Clear();
  virtual void ClearDrawLists();
  virtual void EndProcessing() {}
  virtual bool HasLeftData(bool VisibleOnly) const { (void)VisibleOnly; return false; }
  virtual bool HasRightData(bool VisibleOnly) const { (void)VisibleOnly; return false; }
  virtual bool HasData() const { return false; }
  virtual bool HasDataFor(int32_t Side) const { (void)Side; return false; }
  virtual void DataChanged() {}
  virtual bool GetItems(std::vector<void*>& List) { (void)List; return false; }
  virtual void SetShiftRange(int32_t Axis, bool Flag);
  virtual bool GetShiftRange(int32_t Axis) const;
  virtual void DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags);
  // What pictures carry below the graph (the curve legends of flag 8); after DrawGraph.
  virtual void DrawLegendBelow(GraphCanvas& Canvas, uint16_t Flags) { (void)Canvas, (void)Flags; }
  // The rectangle DrawLegendBelow fills for Flags (its height adds to the picture's).
  virtual bool GetLegendBelowRect(uint16_t Flags, TRect& Rect) {
    int32_t a = 0, b = 0;
    return (Flags & 8) != 0 && GetLegendBlockRect(Rect, a, b);
  }
  virtual void GetCurveList(std::vector<TCurveDataBase*>& List) { (void)List; }
  virtual void CopyCurveListsTo(TCurveDataListGraph* A, TCurveDataListGraph* B) { (void)A, (void)B; }
  virtual bool HasCurveSelection(bool Flag) { (void)Flag; return false; }
  virtual void InvalidateLegend() {}
  virtual QWidget* GetLegend() { return nullptr; }
  virtual bool GetLegendRect(TRect& Rect);
  virtual bool HasLegendListbox(bool Flag) const { (void)Flag; return false; }
  // What curve-legend links in the graph's annotations are drawn with (none: placeholders).
  virtual const TCurveLinkHost* GetCurveLinkHost() const { return nullptr; }
  virtual bool GetMarkerValue(int32_t DisplayType, bool Flag, double& Position, double& Value);
  virtual bool QueryOption(int32_t Value) { (void)Value; return false; }
  virtual void PaintAll(GraphCanvas& Canvas, bool Skip1, bool Skip2);
  // What PaintAll draws under the overlays (bitmap, grip strips, traces), and the overlays.
  void PaintUnderlay(GraphCanvas& Canvas);
  void PaintOverlays(GraphCanvas& Canvas, bool Skip1, bool Skip2);
  // Everything the grip strips and traces are drawn from besides the bitmap: a
  // repaint redraws them only when this key changes.
  virtual void AppendTraceKey(std::vector<int64_t>& Key) { (void)Key; }
  virtual void Changed();
  virtual void Refresh(int32_t Flags);
  virtual void CheckXRange(int32_t Flags);
  virtual void ApplyAutoXRange(int32_t Mode) { (void)Mode; }
  virtual void CurveDestroyed(TCurveDataBase* Curve) { (void)Curve; }
  // A link name of an import: the contour graph matches its curve list's link
  // name, the curves graphs a curve of that name (ItemStamp: the list's or the
  // curve's identifier); the base and balloon graphs never match.
  virtual bool FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) {
    (void)LinkName, (void)ItemStamp;
    return false;
  }
  virtual int32_t GetCurveBodeType(TCurveDataBase* Curve) { (void)Curve; return 0; }
  virtual void SetHintPlace(int32_t X, int32_t Y, int32_t Anchor, int32_t Width) { (void)X, (void)Y, (void)Anchor, (void)Width; }
  virtual void ShowRangeDialog(int32_t Page) { (void)Page; }
  virtual void ShowLayoutDialog(int32_t Page) { (void)Page; }
  virtual void ShowPropertiesDialog(int32_t X, int32_t Y) { (void)X, (void)Y; }
  virtual void ShowLegendsDialog(int32_t Page) { (void)Page; }
  virtual void ShowParamDialog() {}
  // The style manager dialog with the graph's layout style selected (nothing without one).
  virtual void ShowStyleManager();
  virtual void PasteIntoGraph(bool AtPoint, const QPoint& ScreenPoint);

 protected:
  // Axis-legend kinds of the draw list: 1 the x-axis legend, 8 the header line.
  enum : int32_t { alk_XAxis = 1, alk_Header = 8 };
  // One entry of the axis-legend list.
  virtual void AddAxisLegend(int32_t LegendKind, const TLegendPlace& Place, const std::string& Text);
  // Entries of the grid lists and free texts of the axis-legend list.
  virtual void AddGridLine(const TGridTickLine& Line);
  virtual void AddTickLabel(const TTickLabel& Label);
  // Empties and restyles the draw lists at the start of a layout pass; the grid
  // kinds follow the graph kind (contour lines for contour graphs).
  virtual void PrepareDrawLists();
  // The x-axis legend text of the current layout style and x axis.
  std::string XAxisLegendText() const;
  // Sizing and aspect ratio of old graph blocks go into the layout style.
  virtual void SetLayoutSizing(int32_t Sizing, double AspectRatio);

  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  virtual void GraphMessage(TGraphMessageEvent& Message);

  void Rebuild();
  // Canvas paints on the graph's bitmap (a rendering of it, not a picture or the window).
  bool PaintsOnBitmap(const GraphCanvas& Canvas) const { return Canvas.Image() == &Bitmap_; }
  void PaintFocusRect(GraphCanvas& Canvas, bool Force);
  // Scaled base font size for an output size; sets the font fields.
  int32_t CalcFonts(const TGraphSize& OutputSize);
  // The layout pass of the graph's kind.
  void LayoutForKind(int32_t Mode, const TRect& Rect, TGraphAreasRec& Areas, const TGraphSize& RequestedPlotSize);

 private:
  void paintComposed(QPainter& Painter, const QRect& Rect, qreal Ratio);
  void paintBitmap();
  QImage Bitmap_;
  int64_t BitmapSerial_ = 0;         // counts the renderings into Bitmap_
  bool BitmapLent_ = false;          // its pixels went to Traces_: painted again when asked for
  QImage Traces_;                    // see TracesImage
  std::vector<int64_t> TracesKey_;   // what Traces_ was drawn from
  bool Modified_ = false;
  bool Loading_ = false;
  bool Focused_ = false;
  bool Rebuilding_ = false;
  bool DialogOpen_ = false;
  bool ShowCaption_ = false;
  bool KeyboardOff_ = false;
  bool ResizeOption_ = false;
  int32_t ResizeMode_ = 0;
  int32_t ResizeSides_ = 0xF;
  TResizeHook ResizeCallback_;
  void* ResizeData_ = nullptr;
  int32_t Kind_ = gk_Cartesian;
  int32_t Ppi_ = 96;
  TGraphAreasRec Areas_{};
  TPoint PlotCentre_{};
  std::array<int32_t, 5> FontSizes_{};
  std::array<int32_t, 5> FontHeights_{};
  double FontScale_ = 1.0;
  int32_t PendingRebuilds_ = 0;
  int32_t RebuildCount_ = 0;
  TUserIconPicture UserIcon1_, UserIcon2_;
  std::unique_ptr<IGraphXAxis> XAxis_;
  std::array<std::unique_ptr<TDrawGridList>, 4> GridLists_;
  std::unique_ptr<TDrawAxisLegendList> LegendList_;
  std::unique_ptr<TGraphLayoutStyle> Layout_;
  TGraphDragObj* DragObject_ = nullptr;  // owned by the running QDrag
};

}  // namespace kelo
