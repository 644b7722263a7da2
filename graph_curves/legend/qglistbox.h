#pragma once
// TQGListbox: the legend list beside a curves graph. One line per curve (left
// axis first, then right, ordered by legend order number), each drawn as the
// curve's legend entry. It holds the user's curve selection that every curve
// command of the graph acts on, starts curve drags, and shows the whole legend
// as a hint when a line's text is cut.
//
//   auto* list = new TQGListbox(graph, parent);   // binds both ways
//
// TCurveDragObj is the payload of a curve drag: it holds the dragged curves (by
// reference) until the drop copies them into the target graph.
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph_curves/control/qgraph_curves.h"

class QLabel;
#include <QMenu>

namespace kelo {

class TClipCurvesBase;
class TClipCurvesPaste;
class TLegendLineModel;

inline constexpr const char* CurveDragMimeType = "application/x-kelo-curve-drag";

class TQGListbox : public QListView, public ICurveLegendList, public ICurveLegendLookSink {
 public:
  explicit TQGListbox(QWidget* Parent = nullptr);
  // Bound to Graph from the start (the graph takes the list as its legend list).
  explicit TQGListbox(TQGraph_Curves* Graph, QWidget* Parent = nullptr);
  ~TQGListbox() override;

  // Ignored for the graph already bound and for anything but a curves graph.
  void SetGraph(TQGraph_Base* Graph);
  TQGraph_Curves* Graph() const { return Graph_.data(); }

  bool HintsEnabled = true;
  static constexpr int32_t LineHeight = 20;
  // The menu a right click opens (not owned); with one, a right click on an
  // unselected line selects just that line first.
  void SetPopupMenu(QMenu* Menu) { PopupMenu_ = Menu; }

  // ---- lines
  // The curve of a line; null out of range and for a detached line.
  TCurveDataGraph* GetCurve(int32_t Line) const;
  TCurveDataGraph* GetItemIndexCurve() const;
  // Focuses line 0 first when nothing is focused and there are lines.
  TCurveDataGraph* GetSelectedCurve();
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t Line);
  bool IsLineSelected(int32_t Line) const;
  void SetLineSelected(int32_t Line, bool Selected);
  int32_t LineAt(const QPoint& ViewportPos) const;
  QRect LineRect(int32_t Line) const;
  int32_t TopLine() const;
  void SetTopLine(int32_t Line);

  void GetSelectedCurves(std::vector<TCurveDataGraph*>& List) const;
  void AddSelectedCurvesTo(TClipCurvesBase& Paste) const;
  void GetVisibleCurves(std::vector<TCurveDataGraph*>& List) const;
  void GetSelectedOrAllCurves(std::vector<TCurveDataGraph*>& List) const;
  // Orders the lines by legend order number (fresh duplicates, numbered with
  // their source's number negated, right after their source) and numbers them 1, 2, ...
  void SortAndRenumber(bool BeginUpdate);
  // Beside the list, or at the focused line.
  void PlaceFormAtSelection(QWidget* Form) override;

  // The width the lines need to show their legends whole (viewport pixels).
  int32_t LinesWidth() const;

  // ---- hint
  void HideCurveHint();
  // Shows, moves or hides the hint for the line at viewport position (X, Y).
  void UpdateCurveHint(int32_t X, int32_t Y);
  bool IsHintShowing() const;
  std::string HintText() const;

  // ---- ICurveLegendList
  int32_t GetLineCount(bool VisibleOnly) const override;
  std::vector<TCurveDataGraph*> SelectedCurves() const override;
  int32_t SelectedCount() const override;
  TCurveDataGraph* FocusedCurve() const override { return GetItemIndexCurve(); }
  void SetFocusedCurve(TCurveDataGraph* Curve) override;
  bool IsCurveSelected(const TCurveDataGraph* Curve) const override;
  void SelectAllLines() override;
  void UnselectAllLines() override;
  void DetachCurve(TCurveDataGraph* Curve) override;
  void Refill() override;
  void Invalidate() override;
  void SortAndRenumber() override { SortAndRenumber(true); }

  // ---- the graph's look for its list (font and colours of the layout style)
  void ApplyLegendLook(const TCurveLegendLook& Look) override;
  // The font the lines are drawn with: the graph's look once it was given.
  TCanvasFont LineFont() const;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void startDrag(Qt::DropActions Actions) override;

 private:
  void init();
  void unbind();
  void postToGraph(uint32_t Msg);
  void setLines(const std::vector<TCurveDataGraph*>& Curves);

  TLegendLineModel* Model_;
  QPointer<TQGraph_Curves> Graph_;
  QMetaObject::Connection GraphGone_;
  QPointer<QMenu> PopupMenu_;
  QLabel* Hint_ = nullptr;
  int32_t HintLine_ = -1;
  bool HasLook_ = false;
  TCurveLegendLook Look_;
  bool MouseHandled_ = false;
  bool Dragging_ = false;
};

// The payload of a curve drag started from a legend list.
class TCurveDragObj : public QMimeData {
 public:
  explicit TCurveDragObj(TQGListbox* Source);
  ~TCurveDragObj() override;
  TQGListbox* SourceList() const { return Source_.data(); }
  TClipCurvesPaste& Paste() const { return *Paste_; }

 private:
  QPointer<TQGListbox> Source_;
  std::unique_ptr<TClipCurvesPaste> Paste_;
};

// The data of a curve drag of this program (still alive).
bool IsCurveDragObject(const QMimeData* Data);
// The dragged curves copied (as new curves owned by Target) into the drag's paste object.
// Curves the source graph no longer holds are left out.
void TransferDragCurves(TCurveDragObj& Drag, TQGraph_Curves& Target);

}  // namespace kelo
