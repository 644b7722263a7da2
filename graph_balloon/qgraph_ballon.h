#pragma once
// TQGraph_Ballon: the balloon graph (graph kind 3). It shows one balloon - the
// TBallonData it owns - in an OpenGL view over its plot area (TGLWindow), with a
// colour level legend beside it (shown when the host asks for it) and two
// read-outs among the axis legends: the abscissa shown (for example the
// frequency) and the value legend. Its one value axis (axis 4) keeps, for each
// of the ten display types, a scale type (Linear, Linear binary or Linear zero),
// a range with a ten-step undo history and step settings; the contour bands of
// the balloon follow that axis. Dragging in the plot turns the balloon
// (arc-ball); markers and annotations work as on the other graphs.
//
// Hosts (the balloon window and its panels) use it like this:
//
//   auto* g = new TQGraph_Ballon(parent);          // shows the icosahedron, all values 0
//   g->ShowLevelLegend = true;                     // the colour bar beside the plot
//   g->SetData(list);                              // directions of the balloon list meshed
//   g->UpdateValues(list, true, 1000.0);           // the values at an abscissa (1 kHz)
//   g->Refresh(128 | 16);                          // bands rebuilt, value range from the data
//
// After loading a graph block the host calls AttachList(list) with the loaded
// balloon list, so that the balloon's points find their curves again. The list
// must outlive the graph's use of it. Setters mark the graph modified and do not
// repaint by themselves (call Refresh or Changed).
#include <functional>
#include <memory>
#include <string>

#include "curvedata/model/vocabulary.h"
#include "graph/axes/value_axis_model.h"
#include "graph/marker/qgraph_marker.h"
#include "graph_balloon/core/balloon_data.h"
#include "graph_balloon/gl_window.h"
#include "graph_contour/legend/level_legend.h"
#include "transfer/graphs/contour_targets.h"

namespace kelo {

class TCurveDataListBallon;
class TQGraph_Ballon;

constexpr int32_t BallonGraphBlockVersion = 1;
constexpr int32_t BallonMeshExportRadius = 30;

// Axis-legend kinds of the two read-outs.
enum : int32_t { alk_BallonValue = 5, alk_BallonAbscissa = 6 };

// Refresh flag: the contour triangles are rebuilt from the balloon's mesh.
constexpr int32_t rf_BallonRebuildMesh = 128;

// Dialogs and questions of the balloon graph (installed by the balloon dialogs;
// unset hooks open nothing). Legends answers whether it was confirmed; the mesh
// export asks for a file name (empty: cancelled).
struct TBallonGraphDialogs {
  std::function<void(TQGraph_Ballon&, int32_t Page)> Range, Layout;
  std::function<bool(TQGraph_Ballon&, int32_t Page)> Legends;
  std::function<void(TQGraph_Ballon&, int32_t X, int32_t Y)> Properties;
  std::function<void(TQGraph_Ballon&, QWidget* Host)> Scaling;
  std::function<std::string(TQGraph_Ballon&)> MeshExportFileName;
};
TBallonGraphDialogs& BallonGraphDialogs();

class TQGraph_Ballon : public TQGraph_Marker, public IBalloonImportGraph {
 public:
  explicit TQGraph_Ballon(QWidget* Parent = nullptr);
  ~TQGraph_Ballon() override;

  // ---------------------------------------------------------------- settings of the host
  // The level legend beside the plot; off by default.
  bool ShowLevelLegend = false;
  // Bit 0 contour bands, bit 1 mesh, bit 2 points (the layout dialog's "Contour", "Mesh", "Points").
  void SetViewFlags(uint8_t Flags);
  uint8_t GetViewFlags() const { return ViewFlags_; }
  // A named block of bytes a host keeps with the graph (size 0 empties it).
  uint8_t* SetUserBlob(const std::string& Name, int32_t Size);
  const TCurveUserParamRec& UserBlob() const { return UserBlob_; }
  double ReservedValue = 0.0;  // stored and copied only

  // ---------------------------------------------------------------- data
  TBallonData& Data() { return Data_; }
  const TBallonData& Data() const { return Data_; }
  TGLWindow& GLWindow() { return GL_; }
  const TContourLevelLegend& GetLevelLegend() const { return Legend_; }
  // After loading: the balloon's points take their curves from List.
  void AttachList(const TCurveDataListBallon& List);
  // The balloon built from the list's directions (merged with the layout's merge
  // angle); false without directions.
  bool SetData(const TCurveDataListBallon& List);
  // The same with a balloon built aside (TBallonData::BuildAside on the list this graph's
  // form holds now): its points, triangles and notes are swapped in; the mesh is drawn by
  // the next Refresh with rf_BallonRebuildMesh.
  bool TakeData(TBallonData& Built);
  // The values at Abscissa (with TakeInfo also data kind, units and texts of the list).
  void UpdateValues(const TCurveDataListBase& List, bool TakeInfo, double Abscissa);
  // The circle of the view (a scan line), of the radius given.
  void BuildCircle(double Radius);
  // The scan line of the balloon window: the great circle through the poles at Azimuth (degrees).
  void ShowScanLine(double Azimuth);

  // ---------------------------------------------------------------- value axis (current display type)
  void SetDisplayType(int32_t Type) override;
  int32_t GetDisplayType() const override { return Z_.GetBodeType(); }
  // Linear (0), Linear binary (10) and Linear zero (11); anything else stores 0.
  void SetScaleType(int32_t Type) override;
  int32_t GetScaleType() const { return Z_.GetAxisType(); }
  void SetStepRec(const TAxisStepRec& Step);
  TAxisStepRec GetStepRec() const { return Z_.GetStep(); }
  // Ignored unless valid for the scale type or equal to the current range; a
  // change pushes the history first.
  void SetValueRange(const TRange& Range) override;
  void GetValueRange(TRange& Range) override { Range = GetReadout(); }
  TRange GetReadout() const { return Z_.ComposedRangeOf(Z_.GetBodeType()); }
  void UndoValueRange();
  // The value range from the balloon's values by the automatic range rules (Mode: rm_*).
  void ApplyAutoRange(int32_t Mode);
  const TValueAxisModel& ValueAxis() const { return Z_; }

  // ---------------------------------------------------------------- commands
  // "Export mesh...": the triangles at radius 30 into a text file of the user's
  // choosing. ExportMeshTo writes FileName directly; false on a write error (shown).
  void ExportMesh();
  bool ExportMeshTo(const std::string& FileName);
  void ShowScalingDialog(QWidget* Host);
  // The view rotation (turned by dragging in the plot).
  const TArcBall& ArcBall() const { return GL_.ArcBall; }

  // ---------------------------------------------------------------- read-outs
  std::string ValueLegendText() const;
  void GetAbscissaReadout(std::string& Title, std::string& Value) const;

  // ---------------------------------------------------------------- framework overrides
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool KeepStamp) override;
  void UpdateAxes() override;
  void Clear() override;
  void ClearDrawLists() override;
  bool HasData() const override;
  bool HasLeftData(bool VisibleOnly) const override { return (void)VisibleOnly, HasData(); }
  bool HasDataFor(int32_t Side) const override { return (void)Side, HasData(); }
  void AssignGraph(TQGraph_Base& Source) override;
  // The copy shows the values the source shows (they travel in the stored block) and its level legend.
  void AssignPictureCopy(TQGraph_Base& Source) override;
  void GetGraphInfo(TGraphInfoRec& Rec) override;
  void GetValueRangeRec(TAxisRangeRec& Rec) override;
  void CalcPlotRect() override;
  void PrepareLayout() override;
  void PrepareData() override;
  void DrawData(GraphCanvas& Canvas, TBitmap32* Bitmap) override;
  void DrawGraph(GraphCanvas& Canvas, TBitmap32* Bitmap, uint8_t Mode, uint16_t Flags) override;
  void Refresh(int32_t Flags) override;
  void CheckXRange(int32_t Flags) override;
  void Changed() override;
  void SetShiftRange(int32_t Axis, bool Flag) override;
  bool GetShiftRange(int32_t Axis) const override;
  bool SetAutoAxisLegendText(int32_t Axis, const std::string& Text) override;
  void SetAxisLegendText(int32_t Axis, const std::string& Text) override;
  bool HasLegendListbox(bool NonEmpty) const override;
  bool GetLegendRect(TRect& Rect) override;
  int32_t GetCurveBodeType(TCurveDataBase* Curve) override { return (void)Curve, GetDisplayType(); }
  void ShowRangeDialog(int32_t Page) override;
  void ShowLayoutDialog(int32_t Page) override;
  void ShowLegendsDialog(int32_t Page) override;
  void ShowPropertiesDialog(int32_t X, int32_t Y) override;

 protected:
  // The x-axis legend means nothing beside a balloon: the abscissa read-out says what is shown.
  void AddAxisLegend(int32_t LegendKind, const TLegendPlace& Place, const std::string& Text) override;

 public:
  // ---------------------------------------------------------------- marker layer hooks
  bool HitLevelLegendBar(const TPoint& Point, TRect& Rect) override;
  void GetLevelLegendRect(bool Inflate, TRect& Rect) override;
  bool LegendHit(int32_t FromPixel, int32_t ToPixel, TPoint& TickPixels, TPoint& FullPixels,
                 TRange& ValueRange) override;
  // Axis 4: a value range picked on the level legend (Range: two pixel rows).
  void ApplyZoomRange(const TRange& Range, bool Ctrl, int32_t Axis) override;
  // A press in the plot starts turning the balloon (Ctrl: horizontally only);
  // with Shift it shows the pick read-out instead.
  bool BeginKindDrag(const TPoint& Point, bool Ctrl) override;
  void KindDragMove(const TPoint& From, const TPoint& To, bool Ctrl) override;
  void EndKindDrag(const TPoint& Point) override;

  // The levels of the last rebuild (read by tests and the legend).
  const TBallonLevelsRec& Levels() const { return Levels_; }

 protected:
  // 0x8806 with wParam 4: the value range back to the previous one (lParam 1: not to siblings).
  void GraphMessage(TGraphMessageEvent& Message) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void updateGLSettings();
  void updateLevels();
  void autoValueRange(int32_t Mode, const TAxisRangeRec& Rec);
  void addReadouts();
  void notifyRange(int32_t Code, bool Siblings);

  TBallonData Data_;
  TGLWindow GL_;
  TContourLevelLegend Legend_;
  TBallonLevelsRec Levels_;
  TValueAxisModel Z_;
  bool ZShiftRange_ = false;
  uint8_t ViewFlags_ = bvf_Contour;
  TCurveUserParamRec UserBlob_;
  bool Dragging_ = false;
  bool BandsDirty_ = true;  // values or mesh changed since the bands were split
  int32_t BandsBodeType_ = -1;
};

}  // namespace kelo
