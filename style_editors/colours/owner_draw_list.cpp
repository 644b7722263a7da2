/*
 * Lets a list widget's rows be painted by a callback on a GraphCanvas. The delegate forwards each
 * row to OnDrawItem, and RenderRow runs the same callback on an image, so both produce a row from
 * the same drawing code. Each row carries an integer in Qt::UserRole, which Value and RowOfValue
 * translate to and from row numbers.
 */
#include "style_editors/colours/owner_draw_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "graph/canvas/graph_canvas.h"

namespace kelo {

namespace {

// Falls back to Qt's standard painting while no OnDrawItem is set. The list is its parent and so
// destroys it, which matters because setItemDelegate takes no ownership.
class TRowDelegate : public QStyledItemDelegate {
 public:
  explicit TRowDelegate(TOwnerDrawListBox* List) : QStyledItemDelegate(List), List_(List) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (!List_->OnDrawItem) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    Painter->save();
    {
      // The inner block ends the canvas's life before the painter's state is restored.
      GraphCanvas canvas(*Painter);
      canvas.Font.Name = List_->font().family().toStdString();
      // pointSize() is -1 for a font sized in pixels, hence the lower limit of 1.
      canvas.Font.Size = std::max(1, List_->font().pointSize());
      const QRect& r = Option.rect;
      // QRect's right() and bottom() are the last pixels inside, while TRect takes the edge
      // beyond: left 0 and width 100 give right() 99, passed as 100. Selected means the current
      // row, not Qt's selection state.
      List_->OnDrawItem(canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, Index.row(),
                        List_->currentRow() == Index.row());
    }
    Painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), List_->ItemHeight());
  }

 private:
  TOwnerDrawListBox* List_;
};

}  // namespace

TOwnerDrawListBox::TOwnerDrawListBox(int ItemHeight, QWidget* Parent) : QListWidget(Parent), FItemHeight(ItemHeight) {
  setItemDelegate(new TRowDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The current row changes what every row shows (marks, bold text): repaint them all.
  connect(this, &QListWidget::currentRowChanged, this, [this] { viewport()->update(); });
}

// A missing row gives 0, the same as a stored 0, so callers must check the row first where the
// difference matters.
int32_t TOwnerDrawListBox::Value(int Row) const {
  const QListWidgetItem* i = item(Row);
  return i ? i->data(Qt::UserRole).toInt() : 0;
}

void TOwnerDrawListBox::AddRow(const QString& Text, int32_t Value) {
  // Constructing the item with the list as parent appends it and hands over ownership.
  auto* i = new QListWidgetItem(Text, this);
  i->setData(Qt::UserRole, Value);
  i->setSizeHint(QSize(10, FItemHeight));
}

// With duplicate values the first row wins; -1 means the value is absent.
int TOwnerDrawListBox::RowOfValue(int32_t V) const {
  for (int r = 0; r < count(); ++r)
    if (Value(r) == V) return r;
  return -1;
}

QImage TOwnerDrawListBox::RenderRow(int Row, int Width) const {
  QImage image(Width, FItemHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (OnDrawItem) {
    GraphCanvas canvas(image);
    canvas.Font.Name = font().family().toStdString();
    canvas.Font.Size = std::max(1, font().pointSize());
    OnDrawItem(canvas, TRect{0, 0, Width, FItemHeight}, Row, currentRow() == Row);
  }
  return image;
}

void TOwnerDrawListBox::keyPressEvent(QKeyEvent* Event) {
  // A true result from OnKey consumes the key, so the list's own navigation does not see it.
  if (OnKey && OnKey(Event)) return;
  QListWidget::keyPressEvent(Event);
}

}  // namespace kelo
