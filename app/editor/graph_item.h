#pragma once
// Graph items: a live graph in a document. The item holds a graph panel
// (graph_panel.h) that is shown over the item in the document editor; the
// document lays the item out at the panel's size plus the spacing, prints and
// exports it as a picture of the graph, and stores it in the document format
// as the record below, which its reader turns into a new panel again.
//
// Record (lines end with CR LF):
//   "-1001 <line count> 0 0 2 0 0"       header: style, lines, options, binary follows
//   <item name>                          the panel's caption
//   "Tumlex GraphPanel 000 1.000"
//   "YDControlType=<panel type name>"
//   "YDStreamSize=<n>"
//   extra property lines (none written)
//   int32 n (little-endian), then n bytes: a block v1 of the panel's bounds
//   (rectangle block), the host background colour, int32 panel kind and the
//   panel's own block.
//
// The document editor window wires its editor with InstallGraphItemSupport:
// items being read ask the window for their panel with message 0xA711
// (a TGraphMessageEvent sent to the editor's ancestors, wParam the panel kind,
// Result the new panel) and take the apply flag from the given function.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/graph_panel.h"
#include "graph/richtext/control_items.h"

class QEvent;
class QMenu;

namespace kelo {

class TQRichViewEdit;

extern const char* const SGraphPanelIdentifier;  // "Tumlex GraphPanel 000 1.000"
constexpr int32_t GraphItemStyleNo = -1001;
constexpr int32_t GraphItemSpacing = 5;
constexpr uint32_t wm_EditorCreatePanel = 0xA711;
// Largest panel block a record may announce.
constexpr int32_t MaxGraphItemStreamSize = 64 << 20;

class TRVItemInfo_Graph : public TRichControlItem {
 public:
  // Takes the panel over; Editor: the document's editor control (may be null).
  TRVItemInfo_Graph(TPanel_GraphBase* Panel, TQRichViewEdit* Editor);
  ~TRVItemInfo_Graph() override;
  TRVItemInfo_Graph(const TRVItemInfo_Graph&) = delete;
  TRVItemInfo_Graph& operator=(const TRVItemInfo_Graph&) = delete;

  TPanel_GraphBase* Panel() const { return Panel_; }
  TQGraph_Base* PanelGraph() const { return Panel_ ? Panel_->GetGraph() : nullptr; }
  TQRichViewEdit* EditorControl() const { return Editor_; }
  int32_t Spacing = GraphItemSpacing;
  // Flags of the graph pictures in prints and exports (4 process window,
  // 8 legends, 16 formula names, 32 legend text only); the editor style's
  // when the editor has one.
  uint16_t PrintFlags() const;

  std::string Name() const override;
  QSizeF Extent() const override;
  void Draw(QPainter& Painter, const QRectF& R, bool Screen) override;
  QImage Picture(double Scale) override;
  bool WriteRecord(std::vector<uint8_t>& Record) override;

 private:
  QPointer<TPanel_GraphBase> Panel_;
  QPointer<TQRichViewEdit> Editor_;
};

// What reading a record needs from the document's owner.
struct TGraphItemReadContext {
  TQRichViewEdit* Editor = nullptr;
  // The panel for a kind (the 0xA711 request); nullptr: none.
  std::function<TPanel_GraphBase*(int32_t Kind)> CreatePanel;
  // The apply flag of the panel blocks (true when not given).
  std::function<bool()> LoadApply;
};
// The item of Record, or nullptr when a check fails (the caller warns).
std::shared_ptr<TRVItemInfo_Graph> ReadGraphItem(const std::vector<uint8_t>& Record, const TGraphItemReadContext& Ctx);
// The record of a panel (as the item writes it).
std::vector<uint8_t> GraphItemRecord(TPanel_GraphBase& Panel);

// Asks the ancestors of Editor, nearest first, for a panel of Kind with message 0xA711.
TPanel_GraphBase* RequestGraphPanel(TQRichViewEdit& Editor, int32_t Kind);
// For the editor window's event(): answers a 0xA711 event with Create(kind);
// false for other events.
bool HandleCreatePanelMessage(QEvent* Event, const std::function<TPanel_GraphBase*(int32_t Kind)>& Create);

// Wires Editor for graph items: the reader of its document (panels through
// RequestGraphPanel, the apply flag from LoadApply) and the live panels shown
// over their items, following layout and scrolling.
void InstallGraphItemSupport(TQRichViewEdit& Editor, std::function<bool()> LoadApply = {});
// Places the panels of Editor's graph items over the items now (the wiring does it on changes).
void PlaceGraphPanels(TQRichViewEdit& Editor);

// Inserts a copy of Graph at the caret (nothing when Editor is read-only):
// the contour menu for a contour graph, else the graph menu; the panel is
// restyled by the editor style's graph layout style and sized to Graph's
// output size. Returns the item (nullptr when nothing was inserted).
std::shared_ptr<TRVItemInfo_Graph> InsertGraph(TQRichViewEdit& Editor, TQGraph_Base& Graph, QMenu* GraphMenu,
                                               QMenu* ContourMenu, QMenu* LegendMenu, TPanelClickHandler Click);

struct TGraphItemRef {
  int Position = 0;
  std::shared_ptr<TRVItemInfo_Graph> Item;
  TPanel_GraphBase* Panel = nullptr;
};
// Bits of panel kinds (1 << pk_Graph, 1 << pk_Contour); 0 accepts all.
using TPanelKindSet = uint32_t;
// The graph items of the document (SelectionOnly: of the selection; nothing
// without one) whose panel kind is in Kinds, in document order, appended to
// List when given. True when any was found.
bool CollectGraphItems(const TQRichViewEdit& Editor, TPanelKindSet Kinds, bool SelectionOnly,
                       std::vector<TGraphItemRef>* List = nullptr);
// The panel of the graph item the selection covers alone; nullptr otherwise.
TPanel_GraphBase* SingleSelectedGraph(const TQRichViewEdit& Editor);
// Selects the item holding Panel (the click handler of embedded graphs).
bool SelectGraphItemOfPanel(TQRichViewEdit& Editor, const TPanel_GraphBase* Panel);

}  // namespace kelo
