#pragma once
// Graph panels: a panel that owns one graph control (a curves graph with its
// legend list below, or a contour graph) and sizes, saves, loads, copies and
// restyles it. Documents hold live graphs as such panels (graph_item.h); the
// processing pages use them too.
//
//   TPanel_GraphBase* p = CreatePanelForGraph(Source, EditorStyle, clWhite, ...);
//   p->SetSize(400, 0);          // height derived from the width
//   p->SaveToStream(S);          // the panel block
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/core/types.h"
#include "graph/base/qgraph_base.h"



namespace kelo {

class TCurveDataGraph;
class TCurveDataListGraph;
class TGraphStyle_Editor;
class TGraphStyle_Layout;
class TQGListbox;
class TQGraph_Contour;
class TQGraph_Curves;
class TQStreamer;
struct TEditorPrintSetupRec;

// ---------------------------------------------------------------- panel kinds

enum : int32_t { pk_Graph = 0, pk_Contour = 1, pk_ContourGraph = 2 };
constexpr int32_t PanelTypeCount = 3;
// "Panel_Graph", "Panel_Contour", "Panel_ContourGraph"; "" outside the table.
std::string PanelTypeName(int32_t Kind);
// The table's code of Name (letter case ignored); false when it is not there.
bool PanelKindOfName(const std::string& Name, int32_t& Kind);

// ---------------------------------------------------------------- sizing and layout

// What the sizing of a panel needs to know besides the asked size.
struct TPanelSizeArgs {
  int32_t Width = 0;
  int32_t Height = 0;         // 0 or less: a square graph area
  bool FixedAspect = false;   // polar graphs, iso layouts
  int32_t FittedHeight = 0;   // with FixedAspect: the graph's outer height for Width
  int32_t LegendMin = 0;      // curves panels: the legend list's minimum height
  TGraphSize Screen{1920, 1080};
};
// The panel size for a curves panel (Contour false) or a contour panel.
TGraphSize PanelSizeFor(const TPanelSizeArgs& Args, bool Contour);

// How a curves panel of client height H splits between graph and legend list.
struct TPanelSplit {
  int32_t Graph = 0;
  int32_t List = 0;
  friend bool operator==(const TPanelSplit&, const TPanelSplit&) = default;
};
// Wanted: the graph height asked for; LegendMin: the list's minimum height.
TPanelSplit SplitPanelHeight(int32_t H, int32_t Wanted, int32_t LegendMin);

// ---------------------------------------------------------------- panels

class TPanel_GraphBase;
// The rich-text control hosting the panel's graph (nullptr: none).
using TPanelHostHandler = std::function<QObject*()>;
// A click on the panel, its graph or its legend list; Sender is the clicked widget.
using TPanelClickHandler = std::function<void(TPanel_GraphBase* Panel, QObject* Sender)>;

class TPanel_GraphBase : public QFrame {
 public:
  explicit TPanel_GraphBase(int32_t Kind, QWidget* Parent = nullptr);
  ~TPanel_GraphBase() override;

  std::string Caption;  // stored trimmed; the item name in documents
  const int32_t PanelKind;
  // Ranges the graph recomputes when the panel refreshes it (1 x, 2 y, 4 left
  // value axis, 8 right value axis, 16 contour value axis).
  uint8_t RangeFlags = 0;

  virtual void SetCaption(const std::string& Text);
  int32_t GetGraphKind() const;
  virtual TQGraph_Base* GetGraph() const = 0;
  virtual TQGListbox* GetLegendList() const { return nullptr; }
  // Copies a panel of the same class or a graph of the panel's family
  // (EYDSystem 114 for anything else).
  virtual void AssignFrom(QWidget* Control) { (void)Control; }

  virtual void SaveToStream(TQStreamer& Streamer) { (void)Streamer; }
  virtual void LoadFromStream(TQStreamer& Streamer, bool Apply) { (void)Streamer, (void)Apply; }
  // Caption to the graph; with a window the graph resets its view and refreshes.
  virtual void UpdateView(int32_t Flag);
  virtual void SetPopupMenus(QMenu* GraphMenu, QMenu* LegendMenu, bool ShowCaption);
  virtual void ApplyLayoutStyle(const TGraphStyle_Layout* Style);
  virtual bool IsModified() const;
  virtual void ClearModified();
  virtual void RefreshGraph();
  virtual void RebuildGraph();
  virtual void SetDataName(const std::string& Text);
  virtual void AddHistory(const std::string& Text);
  virtual void SetHandlers(TPanelHostHandler Host, TPanelClickHandler Click);
  // 0 screen, 1 picture, 2 document (areas of the control colour take HostBackground).
  virtual void SetOutputMode(int32_t Mode);
  virtual void TakeNoKeys();
  virtual void SetSize(int32_t Width, int32_t Height) { (void)Width, (void)Height; }
  virtual bool GraphHasFocus() const;

  // The background of the document the panel sits in.
  void SetHostBackground(TColor Colour);
  TColor HostBackground() const;
  int32_t OutputMode() const { return OutputMode_; }
  QMenu* GraphMenu() const { return GraphMenu_; }
  QMenu* LegendMenu() const { return LegendMenu_; }
  const TPanelHostHandler& HostHandler() const { return Host_; }
  const TPanelClickHandler& ClickHandler() const { return Click_; }

  // Renders the graph as for print and export (PaintToMetafile flags 4, 8, 16, 32).
  QImage RenderPicture(uint16_t Flags, double Scale = 1.0);

 protected:
  // Wires a newly made graph to the panel (captions, range changes, clicks).
  void ConnectGraph(TQGraph_Base& Graph);
  // The block of the panel kinds: range flags, graph block, caption.
  void SaveGraphBlock(TQStreamer& S);
  void LoadGraphBlock(TQStreamer& S, bool Apply);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void ClickFrom(QObject* Sender);

 private:
  int32_t OutputMode_ = 0;
  QPointer<QMenu> GraphMenu_, LegendMenu_;
  TPanelHostHandler Host_;
  TPanelClickHandler Click_;
};

// A curves graph with its legend list below.
class TPanel_Graph : public TPanel_GraphBase {
 public:
  explicit TPanel_Graph(QWidget* Parent = nullptr);
  ~TPanel_Graph() override;

  int32_t GraphHeightPercent = 75;

  TQGraph_Base* GetGraph() const override;
  TQGraph_Curves* GetCurvesGraph() const { return Graph_; }
  TQGListbox* GetLegendList() const override { return List_; }
  void AssignFrom(QWidget* Control) override;
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool Apply) override;
  void SetPopupMenus(QMenu* GraphMenu, QMenu* LegendMenu, bool ShowCaption) override;
  void SetHandlers(TPanelHostHandler Host, TPanelClickHandler Click) override;
  void TakeNoKeys() override;
  void SetSize(int32_t Width, int32_t Height) override;

  // The curve of the selected legend line (the first line when none is selected).
  TCurveDataGraph* GetSelectedCurve() const;
  // Appends the curves of the legend list that are not excluded.
  void CollectCurves(std::vector<TCurveDataGraph*>& List) const;
  // Two legend lines and 2 pixels.
  int32_t LegendMinHeight() const { return LegendItemHeight * 2 + 2; }
  int32_t LegendItemHeight;

  // Lays out graph and list. Source: the panel (Mode ignored) or, from the
  // graph's resize hook, the graph with Mode 1 (width dragged) or 2 (height)
  // and the dragged Size.
  void LayoutChildren(bool FromGraph, int32_t Mode, const TGraphSize& Size);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void CopyContourView(TQGraph_Contour& Contour);
  TQGraph_Curves* Graph_ = nullptr;
  TQGListbox* List_ = nullptr;
};

// A contour graph filling the panel.
class TPanel_Contour : public TPanel_GraphBase {
 public:
  explicit TPanel_Contour(QWidget* Parent = nullptr);
  ~TPanel_Contour() override;

  TQGraph_Base* GetGraph() const override;
  TQGraph_Contour* GetContourGraph() const { return Graph_; }
  void AssignFrom(QWidget* Control) override;
  void SaveToStream(TQStreamer& Streamer) override;
  void LoadFromStream(TQStreamer& Streamer, bool Apply) override;
  void SetSize(int32_t Width, int32_t Height) override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TQGraph_Contour* Graph_ = nullptr;
};

// ---------------------------------------------------------------- creation

// A new panel of Kind (pk_Graph or pk_Contour; nullptr for another kind),
// without parent, set up for a document: menus, no border, the background,
// the handlers, output mode 2 and the process window made available.
TPanel_GraphBase* CreateGraphPanel(int32_t Kind, TColor Background, QMenu* GraphMenu, QMenu* LegendMenu,
                                   TPanelHostHandler Host, TPanelClickHandler Click);
// A panel holding a copy of Source (a contour panel for a contour graph),
// restyled by the graph layout style EditorStyle names when the style manager
// has it. Not parented or sized.
TPanel_GraphBase* CreatePanelForGraph(TQGraph_Base& Source, const TGraphStyle_Editor* EditorStyle, TColor Background,
                                      QMenu* LegendMenu, QMenu* GraphMenu, TPanelHostHandler Host,
                                      TPanelClickHandler Click);

// ---------------------------------------------------------------- page set-up block

// Version 1: unit; four margins; print-item flags (7-flag block); header and
// footer fonts; printer name; orientation; paper size.
void WritePageSetupBlock(TQStreamer& S, const TEditorPrintSetupRec& Rec);
void ReadPageSetupBlock(TQStreamer& S, TEditorPrintSetupRec& Rec);

}  // namespace kelo
