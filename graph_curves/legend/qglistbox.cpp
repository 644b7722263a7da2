/*
 * Shows the curves of one graph as a list with selection, hints, keys, a popup menu and dragging.
 * The model holds bare curve pointers: Refill rebuilds them from the graph's two curve lists, and
 * DetachCurve leaves a null line behind, so code that follows the pointers tests for null first.
 * The delegate paints the background itself and hands the rest of the line to the graph. User
 * actions go back to the graph as direct calls or posted messages. A drag carries references to
 * curves, which are checked against the source graph before they are copied.
 */
#include "graph_curves/legend/qglistbox.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <set>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "graph/base/graph_messages.h"
#include "graph/base/graph_startup.h"
#include "graph/canvas/graph_canvas.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/colours/colour_select.h"

namespace kelo {

// ====================================================================== model

// The lines: one curve each, or none after DetachCurve.
class TLegendLineModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  // Borrowed pointers, not owned; the position in the vector is the row number. A null entry is a
  // detached curve whose row still exists.
  std::vector<TCurveDataGraph*> Lines;

  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : static_cast<int>(Lines.size()); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Role != Qt::DisplayRole) return {};
    // The view gets a blank here because the delegate looks up the curve by row and draws the real
    // content.
    return QStringLiteral(" ");
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  }
  void SetLines(std::vector<TCurveDataGraph*> NewLines) {
    // A reset makes the view drop its selection and current line, so a caller that wants to keep
    // them has to save and restore them, as Refill does.
    beginResetModel();
    Lines = std::move(NewLines);
    endResetModel();
  }
  void Detach(TCurveDataGraph* Curve) {
    for (size_t i = 0; i < Lines.size(); ++i)
      if (Lines[i] == Curve) {
        // The row is emptied, not removed, so the other row numbers and the selection stay valid.
        // The dataChanged signal gets the line repainted, now as bare background.
        Lines[i] = nullptr;
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
      }
  }
};

namespace {

// Paints a line without calling the base class, so the style's own text and selection marks do not
// appear; the selected look comes from the colours chosen here.
class TLegendLineDelegate : public QStyledItemDelegate {
 public:
  explicit TLegendLineDelegate(TQGListbox* List) : QStyledItemDelegate(List), list_(List) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // A hint describes the line as last drawn, so it is taken down when a line is painted anew.
    list_->HideCurveHint();
    GraphCanvas canvas(*Painter);
    canvas.SetPpi(list_->logicalDpiY() > 0 ? list_->logicalDpiY() : 96);
    const QRect r = Option.rect;
    // QRect::right() is the last pixel inside, while TRect wants the edge after it: a line at 0
    // with width 200 has right() 199 and becomes Right 200.
    const TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    const bool selected = (Option.state & QStyle::State_Selected) != 0;
    TQGraph_Curves* graph = list_->Graph();
    TColor back = FromQColor(list_->palette().color(QPalette::Base));
    if (graph != nullptr) {
      const TAreaPaint paint = graph->GetAreaPaint(2);
      // The graph's colour replaces the palette's just for PaintType 0; the highlight of a
      // selected line then overrides either.
      if (paint.PaintType == 0) back = paint.Colour;
    }
    if (selected) back = FromQColor(list_->palette().color(QPalette::Highlight));
    canvas.Pen.Style = psClear;
    canvas.Brush = TCanvasBrush{back, bsSolid};
    canvas.FillRect(rect);
    TCurveDataGraph* curve = list_->GetCurve(Index.row());
    // The background is already filled at this point, so a detached line shows as an empty one.
    if (graph == nullptr || curve == nullptr) return;
    canvas.Font = list_->LineFont();
    if (selected) canvas.Font.Color = ContrastTextColor(back);
    graph->DrawLegendItem(canvas, curve, rect, true, selected, false);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), TQGListbox::LineHeight};
  }

 private:
  TQGListbox* list_;
};

}  // namespace

// ====================================================================== life

TQGListbox::TQGListbox(QWidget* Parent) : QListView(Parent), Model_(new TLegendLineModel(this)) { init(); }

TQGListbox::TQGListbox(TQGraph_Curves* Graph, QWidget* Parent) : TQGListbox(Parent) { SetGraph(Graph); }

void TQGListbox::init() {
  setModel(Model_);
  setItemDelegate(new TLegendLineDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The view may take one item's size for the whole list, which fits because sizeHint gives the
  // same LineHeight for each line.
  setUniformItemSizes(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  // Without tracking, move events arrive only while a button is held, and the hint could not
  // follow the pointer.
  setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont f(QString::fromStdString(GraphCanvas::ResolveFontFamily("Verdana")));
  f.setPointSize(8);
  setFont(f);
}

TQGListbox::~TQGListbox() { unbind(); }

void TQGListbox::unbind() {
  // The old graph's destroyed handler has to go before another graph is bound, or its later end
  // would clear the new graph's lines.
  QObject::disconnect(GraphGone_);
  // The graph's back reference is cleared only while it names this list, so a list that has since
  // taken its place stays registered.
  if (Graph_ && Graph_->LegendListbox() == this) Graph_->SetLegendListbox(nullptr);
  Graph_ = nullptr;
}

void TQGListbox::SetGraph(TQGraph_Base* Graph) {
  auto* curves = dynamic_cast<TQGraph_Curves*>(Graph);
  // Null, a graph of another class and the graph already bound all leave the binding as it is, so
  // passing null does not unbind.
  if (curves == nullptr || curves == Graph_.data()) return;
  unbind();
  Graph_ = curves;
  // The signal comes from the QObject destructor, when the derived parts of the graph are already
  // gone. The handler therefore touches just the list's own state and drops the curve pointers.
  GraphGone_ = connect(curves, &QObject::destroyed, this, [this] {
    Graph_ = nullptr;
    HideCurveHint();
    Model_->SetLines({});
  });
  curves->SetLegendListbox(this);
  // A double click on a line's sample asks the graph for the colour dialog.
  if (!CurvesGraphDialogs().CurveColours) InstallCurveColourDialog();
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  Refill();
}

void TQGListbox::postToGraph(uint32_t Msg) {
  // Posting lets the current mouse handler finish before the graph reacts. The event queue takes
  // ownership of the event.
  if (Graph_) QCoreApplication::postEvent(Graph_.data(), new TGraphMessageEvent(Msg, 0, 0));
}

// ====================================================================== lines

TCurveDataGraph* TQGListbox::GetCurve(int32_t Line) const {
  TGlobalLockGuard lock;
  // Callers pass on the -1 that ItemIndex and LineAt give for no line, and get null for it. Null
  // also comes back for a detached line, so a valid row does not guarantee a curve.
  if (Line < 0 || Line >= static_cast<int32_t>(Model_->Lines.size())) return nullptr;
  return Model_->Lines[static_cast<size_t>(Line)];
}

int32_t TQGListbox::ItemIndex() const {
  const QModelIndex at = currentIndex();
  return at.isValid() ? at.row() : -1;
}

// Moves the current line and leaves the selection alone, which is what NoUpdate is for. A number
// out of range leaves no current line.
void TQGListbox::SetItemIndex(int32_t Line) {
  if (Line < 0 || Line >= static_cast<int32_t>(Model_->Lines.size())) {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return;
  }
  selectionModel()->setCurrentIndex(Model_->index(Line), QItemSelectionModel::NoUpdate);
}

TCurveDataGraph* TQGListbox::GetItemIndexCurve() const { return GetCurve(ItemIndex()); }

TCurveDataGraph* TQGListbox::GetSelectedCurve() {
  // This getter has a side effect: without a current line the first one becomes current. The
  // answer follows the current line, which need not be a selected one.
  if (ItemIndex() < 0 && !Model_->Lines.empty()) SetItemIndex(0);
  return GetItemIndexCurve();
}

bool TQGListbox::IsLineSelected(int32_t Line) const {
  if (Line < 0 || Line >= static_cast<int32_t>(Model_->Lines.size())) return false;
  return selectionModel()->isSelected(Model_->index(Line));
}

void TQGListbox::SetLineSelected(int32_t Line, bool Selected) {
  if (Line < 0 || Line >= static_cast<int32_t>(Model_->Lines.size())) return;
  selectionModel()->select(Model_->index(Line), Selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int32_t TQGListbox::LineAt(const QPoint& ViewportPos) const {
  const QModelIndex at = indexAt(ViewportPos);
  return at.isValid() ? at.row() : -1;
}

QRect TQGListbox::LineRect(int32_t Line) const { return visualRect(Model_->index(Line)); }

// Probes a pixel just inside the viewport's corner; an empty list gives -1, which SetTopLine
// ignores.
int32_t TQGListbox::TopLine() const { return LineAt(QPoint(1, 1)); }

void TQGListbox::SetTopLine(int32_t Line) {
  if (Line >= 0 && Line < static_cast<int32_t>(Model_->Lines.size()))
    scrollTo(Model_->index(Line), QAbstractItemView::PositionAtTop);
}

bool TQGListbox::IsCurveSelected(const TCurveDataGraph* Curve) const {
  TGlobalLockGuard lock;
  if (Curve == nullptr) return false;
  for (size_t i = 0; i < Model_->Lines.size(); ++i)
    if (Model_->Lines[i] == Curve) return IsLineSelected(static_cast<int32_t>(i));
  return false;
}

int32_t TQGListbox::GetLineCount(bool VisibleOnly) const {
  // The plain count includes detached lines: five lines with one detached and one hidden count as
  // 5 here, but as 3 when VisibleOnly is set.
  if (!VisibleOnly) return static_cast<int32_t>(Model_->Lines.size());
  return static_cast<int32_t>(std::count_if(Model_->Lines.begin(), Model_->Lines.end(),
                                            [](const TCurveDataGraph* c) { return c != nullptr && !c->IsHidden(); }));
}

// Appends in line order and does not clear List first; GetSelectedOrAllCurves builds on this.
void TQGListbox::GetSelectedCurves(std::vector<TCurveDataGraph*>& List) const {
  for (size_t i = 0; i < Model_->Lines.size(); ++i)
    if (Model_->Lines[i] != nullptr && IsLineSelected(static_cast<int32_t>(i))) List.push_back(Model_->Lines[i]);
}

std::vector<TCurveDataGraph*> TQGListbox::SelectedCurves() const {
  std::vector<TCurveDataGraph*> list;
  GetSelectedCurves(list);
  return list;
}

// Counts selected rows, detached ones included, so it can be larger than the size of
// SelectedCurves().
int32_t TQGListbox::SelectedCount() const { return static_cast<int32_t>(selectionModel()->selectedRows().size()); }

void TQGListbox::AddSelectedCurvesTo(TClipCurvesBase& Paste) const {
  for (TCurveDataGraph* c : SelectedCurves()) Paste.AddCurve(c);
}

void TQGListbox::GetVisibleCurves(std::vector<TCurveDataGraph*>& List) const {
  for (TCurveDataGraph* c : Model_->Lines)
    if (c != nullptr && !c->IsHidden()) List.push_back(c);
}

void TQGListbox::GetSelectedOrAllCurves(std::vector<TCurveDataGraph*>& List) const {
  const size_t before = List.size();
  GetSelectedCurves(List);
  // List may hold curves on entry, so growth is tested instead of emptiness. The fallback below
  // takes hidden curves too.
  if (List.size() != before) return;
  for (TCurveDataGraph* c : Model_->Lines)
    if (c != nullptr) List.push_back(c);
}

void TQGListbox::SetFocusedCurve(TCurveDataGraph* Curve) {
  for (size_t i = 0; i < Model_->Lines.size(); ++i)
    if (Model_->Lines[i] == Curve) {
      SetItemIndex(static_cast<int32_t>(i));
      return;
    }
}

void TQGListbox::SelectAllLines() { selectAll(); }

void TQGListbox::UnselectAllLines() {
  HideCurveHint();
  clearSelection();
}

void TQGListbox::DetachCurve(TCurveDataGraph* Curve) {
  if (Curve != nullptr) Model_->Detach(Curve);
}

void TQGListbox::Invalidate() { viewport()->update(); }

void TQGListbox::setLines(const std::vector<TCurveDataGraph*>& Curves) { Model_->SetLines(Curves); }

void TQGListbox::SortAndRenumber(bool BeginUpdate) {
  if (Model_->Lines.empty()) return;
  // Refill passes false because it has already turned updates off; turning them on again here
  // would show its half-restored state.
  if (BeginUpdate) setUpdatesEnabled(false);
  std::vector<TCurveDataGraph*> curves;
  for (TCurveDataGraph* c : Model_->Lines)
    if (c != nullptr) curves.push_back(c);
  // The sort is stable, so curves with equal LegendOrder keep the order in which they came in.
  std::stable_sort(curves.begin(), curves.end(),
                   [](const TCurveDataGraph* a, const TCurveDataGraph* b) { return a->LegendOrder < b->LegendOrder; });
  // Fresh duplicates carry their source's number negated: each goes right after its source.
  std::vector<TCurveDataGraph*> fresh;
  for (TCurveDataGraph* c : curves)
    if (c->LegendOrder < 0) fresh.push_back(c);
  // Take A, B, C with orders 1, 2, 3 and a duplicate D of B with -2. Sorting gives D, A, B, C; D
  // is then moved to give A, B, D, C, and the final numbers are 1 to 4. With two duplicates of one
  // source, the one moved last ends up next to the source.
  for (TCurveDataGraph* dup : fresh) {
    const auto at = std::find(curves.begin(), curves.end(), dup);
    const auto source = std::find_if(curves.begin(), curves.end(), [dup](const TCurveDataGraph* c) {
      return c != dup && c->LegendOrder == -dup->LegendOrder;
    });
    // A duplicate whose source is not listed stays ahead of the positive orders and simply gets
    // its number from the final loop.
    if (source == curves.end()) continue;
    // The position is kept as an index because erase invalidates the iterators. The duplicate's
    // negative order puts it before its source, so erasing it shifts the source down by one and
    // this index becomes the slot right after it.
    const auto sourceIndex = source - curves.begin();
    curves.erase(at);
    curves.insert(curves.begin() + sourceIndex, dup);
    dup->LegendOrder = -dup->LegendOrder;
  }
  for (size_t i = 0; i < curves.size(); ++i) curves[i]->LegendOrder = static_cast<int32_t>(i) + 1;
  // Nulls were left out of the copy, so detached lines disappear here. The model reset also drops
  // selection and current line.
  setLines(curves);
  if (BeginUpdate) setUpdatesEnabled(true);
}

void TQGListbox::Refill() {
  if (!Graph_) return;
  // GetCurve takes the global lock again while it is held here, so the lock has to allow nested
  // use by one thread.
  TGlobalLockGuard lock;
  setUpdatesEnabled(false);
  // The view state is remembered by curve, not by row, since sorting may move the rows. These
  // pointers are just compared with the new lines, so a curve that is gone matches nothing.
  TCurveDataGraph* top = nullptr;
  TCurveDataGraph* focused = nullptr;
  std::set<const TCurveDataGraph*> selected;
  if (!Model_->Lines.empty()) {
    top = GetCurve(TopLine());
    focused = GetItemIndexCurve();
    for (TCurveDataGraph* c : SelectedCurves()) selected.insert(c);
  }
  std::vector<TCurveDataGraph*> curves;
  Graph_->GetCurvesZL().AddToList(curves);
  Graph_->GetCurvesZR().AddToList(curves);
  setLines(curves);
  SortAndRenumber(false);
  for (size_t i = 0; i < Model_->Lines.size(); ++i) {
    const TCurveDataGraph* c = Model_->Lines[i];
    if (selected.count(c)) SetLineSelected(static_cast<int32_t>(i), true);
    if (c == focused && focused != nullptr) SetItemIndex(static_cast<int32_t>(i));
  }
  if (top != nullptr) {
    const auto at = std::find(Model_->Lines.begin(), Model_->Lines.end(), top);
    if (at != Model_->Lines.end()) SetTopLine(static_cast<int32_t>(at - Model_->Lines.begin()));
  }
  const TAreaPaint paint = Graph_->GetAreaPaint(2);
  QPalette pal = palette();
  // Gives the area below the last line the same colour that the delegate fills the lines with.
  if (paint.PaintType == 0) pal.setColor(QPalette::Base, ToQColor(paint.Colour));
  setPalette(pal);
  setUpdatesEnabled(true);
  viewport()->update();
}

int32_t TQGListbox::LinesWidth() const {
  if (!Graph_) return 0;
  GraphCanvas canvas;
  canvas.SetPpi(logicalDpiY() > 0 ? logicalDpiY() : 96);
  canvas.Font = LineFont();
  int32_t widest = 0;
  for (TCurveDataGraph* c : Model_->Lines) {
    if (c == nullptr) continue;
    // The rectangle is made anew for each curve because its Right is read back after the call;
    // reusing it would carry one curve's width into the next measurement.
    TRect r{0, 0, viewport()->width(), LineHeight};
    Graph_->MeasureLegendItem(c, canvas, r);
    widest = std::max(widest, r.Right);
  }
  return widest;
}

void TQGListbox::ApplyLegendLook(const TCurveLegendLook& Look) {
  // HasLook_ makes the first call take effect even if Look equals the initial Look_; after that,
  // an unchanged look costs no repaint.
  if (HasLook_ && Look == Look_) return;
  HasLook_ = true;
  Look_ = Look;
  QPalette pal = palette();
  pal.setColor(QPalette::Base, ToQColor(Look.Background));
  setPalette(pal);
  viewport()->update();
}

TCanvasFont TQGListbox::LineFont() const {
  if (HasLook_) return Look_.Font;
  TCanvasFont f;
  f.Name = font().family().toStdString();
  // pointSize() is -1 for a font sized in pixels, hence the fallback to 8.
  f.Size = font().pointSize() > 0 ? font().pointSize() : 8;
  f.Color = ContrastTextColor(FromQColor(palette().color(QPalette::Base)));
  return f;
}

void TQGListbox::PlaceFormAtSelection(QWidget* Form) {
  if (Form == nullptr) return;
  const int32_t line = ItemIndex();
  // The form goes by the current line, selected or not; without one it is placed beside the list.
  if (Model_->Lines.empty() || line < 0) {
    PlaceFormNextToControl(this, Form, 0);
    return;
  }
  const QPoint p = viewport()->mapToGlobal(LineRect(line).topLeft());
  PlaceFormAtPoint(TPoint{p.x(), p.y()}, Form, false);
}

// ====================================================================== hint

void TQGListbox::HideCurveHint() {
  if (Hint_ != nullptr) Hint_->hide();
  HintLine_ = -1;
}

bool TQGListbox::IsHintShowing() const { return Hint_ != nullptr && Hint_->isVisible(); }

std::string TQGListbox::HintText() const { return Hint_ ? Hint_->text().toStdString() : std::string(); }

void TQGListbox::UpdateCurveHint(int32_t X, int32_t Y) {
  if (!HintsEnabled || !hasFocus()) return;
  const int32_t line = LineAt(QPoint(X, Y));
  // The test is by line alone, so pressing Ctrl+Shift while a line's hint is up does not switch it
  // to the detailed text.
  if (IsHintShowing() && HintLine_ == line) return;
  TCurveDataGraph* curve = GetCurve(line);
  if (curve == nullptr) return;
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  const bool detail = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
  // LegendWidth is the right edge of the uncut text, so a hint is needed only if that edge plus 2
  // lies beyond the viewport. An edge at 300 needs a width of 302 to go without one; Ctrl+Shift
  // shows the hint regardless.
  if (!detail && viewport()->width() >= curve->LegendWidth + 2) {
    HideCurveHint();
    return;
  }
  if (Hint_ == nullptr) {
    // As a child, the label is deleted with the list, but the ToolTip flag makes it a window of
    // its own, so it is moved in global coordinates.
    Hint_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    Hint_->setForegroundRole(QPalette::ToolTipText);
    Hint_->setBackgroundRole(QPalette::ToolTipBase);
    Hint_->setAutoFillBackground(true);
    Hint_->setMargin(2);
  }
  std::string text = curve->GetLegend();
  if (detail) {
    TStringVector lines;
    curve->GetInfoLines(lines, true, true);
    text += "\n\n";
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  }
  HintLine_ = line;
  Hint_->setFont(font());
  Hint_->setText(QString::fromStdString(text));
  Hint_->adjustSize();
  const QRect r = LineRect(line);
  // Centres the hint on the line and lifts it by 2: a 16 pixel line and a 20 pixel hint give -4.
  // Horizontally it starts 20 pixels before the line's right edge.
  const int32_t dy = (r.height() - Hint_->height()) / 2 - 2;
  const QPoint at = viewport()->mapToGlobal(QPoint(r.right() + 1 - 20, r.top() + dy));
  if (!Hint_->isVisible() || Hint_->pos() != at) {
    Hint_->move(at);
    Hint_->show();
  }
}

// ====================================================================== mouse and keys

void TQGListbox::mousePressEvent(QMouseEvent* Event) {
  QListView::mousePressEvent(Event);
  MouseHandled_ = false;
  if (!Graph_) return;
  const int32_t line = LineAt(Event->position().toPoint());
  if (Event->button() == Qt::RightButton && line >= 0 && PopupMenu_) {
    MouseHandled_ = true;
    // A right click within a selection of several lines keeps it, so the menu can act on all of
    // them; otherwise the clicked line becomes the whole selection.
    if (IsLineSelected(line)) return;
    UnselectAllLines();
    SetLineSelected(line, true);
    SetItemIndex(line);
    Graph_->SelectionChanged();
  }
}

void TQGListbox::mouseDoubleClickEvent(QMouseEvent* Event) {
  QListView::mouseDoubleClickEvent(Event);
  MouseHandled_ = false;
  if (!Graph_ || Event->button() != Qt::LeftButton) return;
  // Set before the curve is looked up, so the release that follows a double click stays silent
  // whatever happens below.
  MouseHandled_ = true;
  TCurveDataGraph* curve = GetItemIndexCurve();
  if (curve == nullptr) return;
  // A hidden curve has no sample to hit, so it is tested first and shown again. Otherwise the
  // position decides: with a font height of 13, an x below 52 asks for the colour dialog and the
  // rest of the line duplicates.
  if (curve->IsHidden()) {
    Graph_->ToggleSelectedCurvesVisible();
  } else if (Event->position().x() < 4 * std::abs(QFontMetrics(font()).height())) {
    postToGraph(wm_GraphColourDialog);
  } else {
    Graph_->DuplicateSelectedCurves();
  }
}

void TQGListbox::mouseReleaseEvent(QMouseEvent* Event) {
  QListView::mouseReleaseEvent(Event);
  // The flag covers one release: it is cleared here, and a new press clears it as well.
  if (MouseHandled_ || !Graph_ || Dragging_) {
    MouseHandled_ = false;
    return;
  }
  if (LineAt(Event->position().toPoint()) < 0)
    postToGraph(wm_GraphDeselectAll);
  else
    Graph_->SelectionChanged();
}

void TQGListbox::mouseMoveEvent(QMouseEvent* Event) {
  QListView::mouseMoveEvent(Event);
  const QPoint p = Event->position().toPoint();
  UpdateCurveHint(p.x(), p.y());
}

void TQGListbox::enterEvent(QEnterEvent* Event) {
  QListView::enterEvent(Event);
  // The pointer is mapped to the viewport because LineAt works in viewport coordinates, not in
  // those of the list widget.
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  UpdateCurveHint(p.x(), p.y());
}

void TQGListbox::leaveEvent(QEvent* Event) {
  HideCurveHint();
  QListView::leaveEvent(Event);
}

void TQGListbox::focusOutEvent(QFocusEvent* Event) {
  // UpdateCurveHint shows hints only while the list has focus, so losing it takes a visible one
  // down.
  HideCurveHint();
  QListView::focusOutEvent(Event);
}

void TQGListbox::hideEvent(QHideEvent* Event) {
  HideCurveHint();
  QListView::hideEvent(Event);
}

void TQGListbox::showEvent(QShowEvent* Event) {
  HideCurveHint();
  QListView::showEvent(Event);
}

void TQGListbox::keyPressEvent(QKeyEvent* Event) {
  // The base class goes first, so its own key handling is done before the graph's commands run.
  QListView::keyPressEvent(Event);
  if (!Graph_) return;
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Graph_->ShowLegendsDialog(7);
      break;
    case Qt::Key_Escape:
      Graph_->DeselectCurves();
      break;
    case Qt::Key_Delete:
      Graph_->DeleteSelectedCurves();
      break;
    default:
      break;
  }
}

void TQGListbox::keyReleaseEvent(QKeyEvent* Event) {
  QListView::keyReleaseEvent(Event);
  switch (Event->key()) {
    // The base class moves the line when these keys are pressed; the graph is told on release,
    // when the new selection is in place.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (Graph_) Graph_->SelectionChanged();
      break;
    default:
      break;
  }
}

void TQGListbox::contextMenuEvent(QContextMenuEvent* Event) {
  if (PopupMenu_) {
    PopupMenu_->popup(Event->globalPos());
    Event->accept();
    return;
  }
  QListView::contextMenuEvent(Event);
}

// ====================================================================== dragging

void TQGListbox::startDrag(Qt::DropActions Actions) {
  (void)Actions;
  if (!Graph_ || SelectedCurves().empty()) return;
  auto* drag = new QDrag(this);
  // The drag object takes ownership of the mime data, which records the selected curves at this
  // moment.
  drag->setMimeData(new TCurveDragObj(this));
  const QCursor cursor = GraphCursor(crGraphDragCurves);
  if (!cursor.pixmap().isNull()) drag->setDragCursor(cursor.pixmap(), Qt::CopyAction);
  // exec returns only when the drag is over but lets events through meanwhile; the flag keeps a
  // release arriving then from being taken for a click.
  Dragging_ = true;
  drag->exec(Qt::CopyAction);
  Dragging_ = false;
  MouseHandled_ = true;  // the release that ended the drag
}

TCurveDragObj::TCurveDragObj(TQGListbox* Source) : Source_(Source), Paste_(std::make_unique<TClipCurvesPaste>()) {
  // The data under this format is just a number that marks the drag; the curves travel as pointers
  // inside the object and mean nothing in another process.
  setData(CurveDragMimeType, QByteArray::number(static_cast<qulonglong>(ProcessWriterId())));
  if (Source) Source->AddSelectedCurvesTo(*Paste_);
}

TCurveDragObj::~TCurveDragObj() = default;

bool IsCurveDragObject(const QMimeData* Data) {
  // The format alone is not enough: data from another process can carry it, but is not a
  // TCurveDragObj, so the cast fails.
  return Data != nullptr && Data->hasFormat(CurveDragMimeType) && dynamic_cast<const TCurveDragObj*>(Data) != nullptr;
}

void TransferDragCurves(TCurveDragObj& Drag, TQGraph_Curves& Target) {
  TClipCurvesPaste& paste = Drag.Paste();
  TQGListbox* list = Drag.SourceList();
  TQGraph_Curves* source = list ? list->Graph() : nullptr;
  // Without a source graph there is nothing to check the curves against, so the drag is emptied
  // and nothing is copied.
  if (source == nullptr) {
    paste.Reset();
    return;
  }
  // Only curves the source graph still holds: the drag kept references only.
  TGlobalLockGuard lock;
  std::vector<TCurveDataBase*> alive;
  source->GetCurveList(alive);
  // A copy is needed because Clear empties the paste before the surviving curves are added back in
  // their old order. The lock is held from the check to the end of the copying.
  const std::vector<TCurveDataGraph*> dragged = paste.Curves();
  paste.Clear();
  for (TCurveDataGraph* c : dragged)
    if (std::find(alive.begin(), alive.end(), c) != alive.end()) paste.AddCurve(c);
  paste.CopyThrough(*source, Target);
}

}  // namespace kelo
