/*
 * Shows colour maps as painted rows in a list widget and ties a button to them. Filling writes the
 * row texts and, in step with them, a vector of map pointers, so entry i of the vector belongs to
 * row i. The delegate and the signal handlers hold that vector by reference and look into it when
 * they run, so a refill needs no new installation.
 */
#include "graph_contour/dialogs/color_map_list.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "graph/canvas/graph_canvas.h"
#include "graph/style/colour_items.h"

namespace kelo {

namespace {

bool sameName(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

class TColorMapDelegate : public QStyledItemDelegate {
 public:
  TColorMapDelegate(QObject* Parent, const std::vector<const TContourColor*>& Maps, const TContourColor& Working)
      : QStyledItemDelegate(Parent), Maps_(Maps), Working_(Working) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const int row = Index.row();
    // A row past the end of the vector and a null entry both end in the plain text drawing below.
    const TContourColor* map = row >= 0 && size_t(row) < Maps_.size() ? Maps_[size_t(row)] : nullptr;
    if (map == nullptr) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    const QRect r = Option.rect;
    GraphCanvas canvas(*Painter);
    const bool selectedMap = sameName(map->Name, Working_.Name);
    // QRect::right() is left plus width minus 1, so 1 is added to pass the outer edge: left 0 and
    // width 100 give right() 99 and 100 here.
    DrawContourColorItem(canvas, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                         (Option.state & QStyle::State_Selected) ? odSelected : 0, map,
                         selectedMap ? "Selected" : Index.data().toString().toStdString());
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize s = QStyledItemDelegate::sizeHint(Option, Index);
    s.setHeight(std::max(s.height(), 22));
    return s;
  }

 private:
  const std::vector<const TContourColor*>& Maps_;
  const TContourColor& Working_;
};

}  // namespace

void InstallColorMapDrawer(QListWidget* List, const std::vector<const TContourColor*>& Maps,
                           const TContourColor& Working) {
  // The view does not take ownership of a delegate set this way; List as its parent deletes it.
  List->setItemDelegate(new TColorMapDelegate(List, Maps, Working));
}

bool FillColorMapListWidget(QListWidget* List, std::vector<const TContourColor*>& ItemMaps,
                            const TContourColor& Working, const TContourColorList& Internal,
                            const TContourColorList& FileMaps, const std::string& FileName) {
  const int top = List->indexAt(QPoint(1, 1)).row();
  const int current = List->currentRow();
  // Signals stay blocked while ItemMaps lags behind the list, so the current-row handler does not
  // run; the caller sets the button from the return value instead.
  const QSignalBlocker block(List);
  List->clear();
  ItemMaps.clear();
  for (const TColorMapListItem& item : FillColorMapList(&Working, &Internal, &FileMaps, FileName)) {
    List->addItem(QString::fromStdString(ColorMapItemDisplayText(item.Map, item.Text)));
    ItemMaps.push_back(item.Map);
  }
  // Restored by row number, not by map: row 7 is not set again when 5 rows remain.
  if (current >= 0 && current < List->count()) List->setCurrentRow(current);
  if (top >= 0 && top < List->count()) List->scrollToItem(List->item(top), QAbstractItemView::PositionAtTop);
  const int row = List->currentRow();
  return row >= 0 && size_t(row) < ItemMaps.size() && ItemMaps[size_t(row)] != nullptr;
}

void ConnectColorMapList(QListWidget* List, QPushButton* Select, const std::vector<const TContourColor*>& ItemMaps,
                         std::function<void()> SelectMap) {
  QObject::connect(Select, &QPushButton::clicked, Select, [SelectMap] { SelectMap(); });
  QObject::connect(List, &QListWidget::itemDoubleClicked, Select, [Select, SelectMap] {
    // The enabled state stands for a row that holds a map, so a double click on a header does
    // nothing.
    if (Select->isEnabled()) SelectMap();
  });
  QObject::connect(List, &QListWidget::currentRowChanged, Select, [Select, &ItemMaps](int Row) {
    Select->setEnabled(Row >= 0 && size_t(Row) < ItemMaps.size() && ItemMaps[size_t(Row)] != nullptr);
  });
}

}  // namespace kelo
