/*
 * Shows a graph's twelve curve colours for picking and carries the choice as a number. Each colour
 * is fetched from the graph by index. The list, the combo's popup and the plain colour cells share
 * one painting routine, while the sample cells draw a curve legend sample instead. In a table, the
 * cell's decimal text goes into a combo box and the chosen index comes back as text. In the
 * dialog, Setup must run before it is shown, and the caller's values change only on acceptance.
 */
#include "graph_curves/colours/colour_select.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "foundation/core/layout.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "graph/canvas/graph_canvas.h"
#include "graph/drawing/graph_draw.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {
constexpr int32_t ColourCount = 12;
constexpr int32_t ColourLineHeight = 16;
constexpr int kColourRole = Qt::UserRole + 1;
}  // namespace

// The negative test comes first because C++ % keeps the sign of a negative operand. So 14 gives 2,
// 12 gives 0 and -5 gives 0.
int32_t ColourIndexOf(int32_t ColourNumber) { return ColourNumber < 0 ? 0 : ColourNumber % ColourCount; }

// Index goes to the graph unreduced, so callers pass a row of a twelve-entry list or a result of
// ColourIndexOf.
void PaintCurveColourCell(QPainter& Painter, const QRect& Rect, const TQGraph_Curves& Graph, int32_t Index,
                          bool Symbols, bool Selected) {
  // A default-constructed palette is the application's, so the background doesn't follow a palette
  // set on the view itself.
  const QPalette pal = QPalette();
  Painter.fillRect(Rect, Selected ? pal.highlight() : pal.base());
  const TCurveColour colour = Graph.GetCurveColor(Index);
  GraphCanvas canvas(Painter);
  // QRect::right() and bottom() name the last pixel inside, hence the + 1 to get the edge before
  // the inset. A cell 80 by 16 at the origin gives 2, 2, 78, 14, and the symbol is centred at 40,
  // 8.
  const TRect inner{Rect.left() + 2, Rect.top() + 2, Rect.right() + 1 - 2, Rect.bottom() + 1 - 2};
  canvas.Pen.Style = psClear;
  canvas.Brush = TCanvasBrush{colour.Colour, bsSolid};
  canvas.FillRect(inner);
  if (!Symbols) return;
  const TColor contrast = ContrastTextColor(colour.Colour);
  canvas.Pen = TCanvasPen{contrast, 1, psSolid};
  canvas.Brush = TCanvasBrush{contrast, bsSolid};
  DrawPointSymbol(canvas, colour.Symbol, TPoint{(inner.Left + inner.Right) / 2, (inner.Top + inner.Bottom) / 2}, 5);
}

// ====================================================================== list of twelve

namespace {

// The parent must be the TCurveColourListBox itself, because paint casts it without a check and
// reads the graph, the symbol flag and the message state from it.
class TColourCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    auto* list = static_cast<const TCurveColourListBox*>(parent());
    // In message state the single row is text and not a colour, so the standard painting handles
    // it.
    if (list->HasMessage()) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    PaintCurveColourCell(*Painter, Option.rect, list->Graph(), Index.row(), list->ShowSymbols(),
                         (Option.state & QStyle::State_Selected) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), ColourLineHeight};
  }
};

}  // namespace

TCurveColourListBox::TCurveColourListBox(const TQGraph_Curves& Graph, QWidget* Parent)
    : QListWidget(Parent), Graph_(&Graph) {
  setFrameShape(QFrame::NoFrame);
  setItemDelegate(new TColourCellDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSpacing(0);
  // Six lines a column, and a little room: a full column must not wrap early.
  setFixedSize(2 * 80, ColourCount / 2 * ColourLineHeight + 4);
  // Has to follow setFixedSize, since fill takes its column width from width(): 160 / 2 = 80.
  fill();
}

// Rebuilds the rows for the current state. clear() also drops the selection, so after SetMessage a
// colour has to be selected again.
void TCurveColourListBox::fill() {
  clear();
  if (!Message_.isEmpty()) {
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    // An invalid size switches the grid off, so the message isn't confined to an 80 pixel colour
    // cell.
    setGridSize(QSize());
    addItem(Message_);
    return;
  }
  // Two columns, filled top to bottom.
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setGridSize(QSize(width() / 2, ColourLineHeight));
  for (int32_t i = 0; i < ColourCount; ++i) {
    auto* item = new QListWidgetItem(" ", this);
    item->setData(kColourRole, i);
    item->setSizeHint(QSize(width() / 2, ColourLineHeight));
  }
}

void TCurveColourListBox::SetShowSymbols(bool Flag) {
  Symbols_ = Flag;
  // The delegate reads the flag while painting, so a repaint is enough and the rows and selection
  // stay.
  viewport()->update();
}

void TCurveColourListBox::SetMessage(const std::string& Text) {
  Message_ = QString::fromStdString(Text);
  fill();
}

// The row equals the colour index because fill adds the colours in order. A disabled list reports
// -1 even if a row is still selected.
int32_t TCurveColourListBox::SelectedIndex() const {
  if (!isEnabled() || HasMessage()) return -1;
  const QList<QListWidgetItem*> sel = selectedItems();
  return sel.isEmpty() ? -1 : row(sel.front());
}

// Out-of-range indexes are ignored and leave the selection as it was; callers with a raw colour
// number reduce it first.
void TCurveColourListBox::SelectIndex(int32_t Index) {
  if (HasMessage() || Index < 0 || Index >= count()) return;
  setCurrentRow(Index);
}

// ====================================================================== combo

namespace {

class TComboColourDelegate : public QStyledItemDelegate {
 public:
  TComboColourDelegate(QObject* Parent, const TQGraph_Curves& Graph) : QStyledItemDelegate(Parent), graph_(&Graph) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    // The QPointer turns null when the graph is destroyed; the cell is then left unpainted.
    if (!graph_) return;
    PaintCurveColourCell(*Painter, Option.rect, *graph_, Index.row(), false, (Option.state & QStyle::State_Selected) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {40, ColourLineHeight}; }

 private:
  QPointer<const TQGraph_Curves> graph_;
};

}  // namespace

TLegendColorList::TLegendColorList(QWidget* Parent, const TQGraph_Curves& Graph) : QComboBox(Parent) {
  setItemDelegate(new TComboColourDelegate(this, Graph));
  // The bars are filled once, here, whereas the popup asks the graph for its colours at each
  // paint. createEditor builds a new combo per edit, so its bars start from the current colours.
  for (int32_t i = 0; i < ColourCount; ++i) {
    addItem(" ");
    // The closed box shows its current item's icon: a bar in the colour.
    QPixmap bar(40, ColourLineHeight - 4);
    bar.fill(ToQColor(Graph.GetCurveColor(i).Colour));
    setItemData(i, QIcon(bar), Qt::DecorationRole);
  }
  setIconSize(QSize(40, ColourLineHeight - 4));
}

// Sets only a minimum for the popup's view. Zero or less is stored but leaves the view's width
// alone.
void TLegendColorList::SetDropDownWidth(int32_t W) {
  DropDownWidth_ = W;
  if (W > 0) view()->setMinimumWidth(W);
}

// ====================================================================== cell link

TLegendColorListLink::TLegendColorListLink(QObject* Grid, const TQGraph_Curves& Graph)
    : QStyledItemDelegate(Grid), Graph_(&Graph) {}

QWidget* TLegendColorListLink::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  // With no graph left there are no colours to offer, and a null editor means the view opens none.
  if (!Graph_) return nullptr;
  auto* combo = new TLegendColorList(Parent, *Graph_);
  combo->SetDropDownWidth(150);
  return combo;
}

// Writes the list index, not the number the cell held before: a cell with 14 opens on entry 2 and
// is stored back as 2.
std::string TLegendColorListLink::GetEditorValue(const TLegendColorList& Combo) {
  return std::to_string(Combo.GetColorNumber());
}

// The whole trimmed text must be a number; an empty text or "3a" selects entry 0.
void TLegendColorListLink::SetEditorValue(TLegendColorList& Combo, const std::string& Text) {
  bool ok = false;
  const int n = QString::fromStdString(Text).trimmed().toInt(&ok);
  Combo.SetColorNumber(ok ? n : 0);
}

void TLegendColorListLink::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  // The cast skips editors of another type. It is dynamic_cast because TLegendColorList declares
  // no Q_OBJECT, which qobject_cast would need.
  if (auto* combo = dynamic_cast<TLegendColorList*>(Editor))
    SetEditorValue(*combo, Index.data(Qt::EditRole).toString().toStdString());
}

void TLegendColorListLink::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  if (auto* combo = dynamic_cast<TLegendColorList*>(Editor))
    Model->setData(Index, QString::fromStdString(GetEditorValue(*combo)), Qt::EditRole);
}

void TLegendColorListLink::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                                const QModelIndex&) const {
  Editor->setGeometry(Option.rect);
}

void TLegendColorListLink::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  bool ok = false;
  const int n = Index.data(Qt::EditRole).toString().trimmed().toInt(&ok);
  if (!Graph_ || !ok) {
    QStyledItemDelegate::paint(Painter, Option, Index);
    return;
  }
  // Reduced the same way as in the combo box, so the cell and its editor show the same colour.
  PaintCurveColourCell(*Painter, Option.rect, *Graph_, ColourIndexOf(n), false,
                       (Option.state & QStyle::State_Selected) != 0);
}

// Keeps its own graph pointer because the one in the base class is private.
TLegendSampleLink::TLegendSampleLink(QObject* Grid, const TQGraph_Curves& Graph, std::function<bool()> Symbols)
    : TLegendColorListLink(Grid, Graph), Graph_(&Graph), Symbols_(std::move(Symbols)) {}

void TLegendSampleLink::paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  bool ok = false;
  const int number = Index.data(Qt::EditRole).toString().trimmed().toInt(&ok);
  if (!Graph_ || !ok) {
    QStyledItemDelegate::paint(P, Option, Index);
    return;
  }
  // Lets the style draw the item's background and selection first. Text and icon are cleared after
  // initStyleOption, which fills them in from the model; otherwise the number would show beneath
  // the sample.
  QStyleOptionViewItem o = Option;
  initStyleOption(&o, Index);
  o.text.clear();
  o.icon = QIcon();
  QStyle* style = o.widget ? o.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &o, P, o.widget);
  const TCurveColour c = Graph_->GetCurveColor(number);
  const QRect r = Option.rect.adjusted(4, 2, -4, -2);
  // The painter belongs to the view and goes on to other cells, so the sample's pen and brush
  // changes are undone afterwards.
  P->save();
  GraphCanvas canvas(*P);
  // The + 1 again turns inclusive edges into outer ones: an 80 by 16 cell at the origin gives 4,
  // 2, 76, 14. Symbols_ is tested before the call because calling an empty std::function throws;
  // it is asked at each paint, so a changed answer shows on the next repaint.
  DrawCurveLegendSample(canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, {c.Symbol, c.Colour}, false,
                        false, 0, Symbols_ && Symbols_());
  P->restore();
}

// ====================================================================== dialog

TForm_GraphSelColor::TForm_GraphSelColor(QWidget* Owner, const TQGraph_Curves& Graph)
    : TForm_HelpBase(Owner, Qt::Tool) {
  setWindowTitle("Curve colors");
  SetHelpContext(1380);
  List_ = new TCurveColourListBox(Graph, this);
  List_->setAutoFillBackground(true);
  Symbols_ = new QCheckBox("Show &symbols", this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  buttons->addButton("&Help", QDialogButtonBox::HelpRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(Symbols_, &QCheckBox::toggled, this, [this](bool on) { List_->SetShowSymbols(on); });
  connect(List_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  auto* bar = new QHBoxLayout;
  bar->addWidget(Symbols_);
  bar->addStretch(1);
  bar->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List_, 0, Qt::AlignHCenter);
  layout->addLayout(bar);
}

// Takes any colour number and reduces it to a row. toggled fires only when the box changes state,
// so the list's flag is also set directly.
void TForm_GraphSelColor::Setup(int32_t ColourNumber, bool ShowSymbols) {
  List_->SelectIndex(ColourIndexOf(ColourNumber));
  Symbols_->setChecked(ShowSymbols);
  List_->SetShowSymbols(ShowSymbols);
}

bool TForm_GraphSelColor::GetShowSymbols() const { return Symbols_->isChecked(); }

// The installed function runs the dialog modally and returns false on cancel, leaving both
// reference arguments untouched. On acceptance ColourNumber receives the list index, so 14
// confirmed unchanged comes back as 2.
void InstallCurveColourDialog() {
  CurvesGraphDialogs().CurveColours = [](TQGraph_Curves& Graph, int32_t& ColourNumber, bool& ShowSymbols) {
    TForm_GraphSelColor dialog(&Graph, Graph);
    if (ICurveLegendList* list = Graph.LegendListbox()) list->PlaceFormAtSelection(&dialog);
    dialog.Setup(ColourNumber, ShowSymbols);
    if (dialog.exec() != QDialog::Accepted) return false;
    ColourNumber = dialog.GetColorNumber();
    ShowSymbols = dialog.GetShowSymbols();
    return true;
  };
}

}  // namespace kelo
