/*
 * Edits a table's number cells through one numeric edit that moves from cell to cell. When the
 * view opens an editor, createEditor hands out that edit and setEditorData fills it with the
 * cell's text; on commit, setModelData writes back the text GetEditorValue makes of it.
 * SetCellValue and WriteEditorToCell bring the same text into a cell without going through the
 * view's editing.
 */
#include "foundation/ui/gridedit.h"

#include <QTableWidget>

#include "foundation/text/units.h"
#include "foundation/ui/edits.h"

namespace kelo {

TYDNumEditLink::TYDNumEditLink(QTableWidget* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {
  FEdit = new TYDNEdit(Grid);
  FEdit->setFrame(false);
  FEdit->setGeometry(0, 0, 0, 0);
  FEdit->hide();
}

// The edit may already have gone with the widget it was last moved to; the QPointer is null then,
// so it is not deleted twice.
TYDNumEditLink::~TYDNumEditLink() {
  if (FEdit) delete FEdit.data();
}

std::string TYDNumEditLink::GetEditorValue() const {
  if (!FEdit) return "";
  const std::string typed = FEdit->text().trimmed().toStdString();
  const int32_t units = FEdit->AA_Units();
  if (FEdit->AA_IsInteger() || units == ut_SCI || units == ut_Eng) return typed;
  double v = 0;
  if (FEdit->TryGetValue(v, true)) return FormatValueWithUnit(FEdit->AA_Decimals(), units, v);
  return typed;
}

void TYDNumEditLink::SetCellText(int32_t Col, int32_t Row, const std::string& Text) {
  if (!FGrid || Row < 0 || Col < 0 || Row >= FGrid->rowCount() || Col >= FGrid->columnCount()) return;
  QTableWidgetItem* item = FGrid->item(Row, Col);
  // A cell never filled has no item; setItem hands the new one to the grid, which owns it.
  if (item == nullptr) {
    item = new QTableWidgetItem();
    FGrid->setItem(Row, Col, item);
  }
  item->setText(QString::fromStdString(Text));
}

bool TYDNumEditLink::SetCellValue(int32_t Col, int32_t Row, double Value) {
  if (!FEdit) return false;
  // The cell is written even when the result is false, with the text read back from the edit.
  const bool result = FEdit->SetValue(Value);
  SetCellText(Col, Row, GetEditorValue());
  return result;
}

void TYDNumEditLink::WriteEditorToCell(int32_t Col, int32_t Row) { SetCellText(Col, Row, GetEditorValue()); }

void TYDNumEditLink::ShowCellProperties(int32_t Col, int32_t Row, const std::string& Text) {
  if (!FGrid || !FEdit) return;
  if (!FGrid->isEnabled() || !FGrid->isVisible() || FGrid->focusPolicy() == Qt::NoFocus) return;
  FGrid->setCurrentCell(Row, Col);
  FGrid->setFocus(Qt::OtherFocusReason);
  const QRect r = FGrid->visualRect(FGrid->model()->index(Row, Col));
  // visualRect counts from the viewport, not from the grid with its headers.
  const QPoint p = FGrid->viewport()->mapToGlobal(r.bottomLeft());
  FEdit->ShowProperties(Text, p.x(), p.y());
}

QWidget* TYDNumEditLink::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                      const QModelIndex& Index) const {
  if (!FEdit) return QStyledItemDelegate::createEditor(Parent, Option, Index);
  // One edit serves every cell: it moves to the view that asks for it.
  if (FEdit->parentWidget() != Parent) FEdit->setParent(Parent);
  return FEdit;
}

// The base class would delete the edit, and the next createEditor would fall back to Qt's standard
// editor.
void TYDNumEditLink::destroyEditor(QWidget* Editor, const QModelIndex& Index) const {
  if (Editor == FEdit.data()) {
    Editor->hide();  // kept for the next cell
    return;
  }
  QStyledItemDelegate::destroyEditor(Editor, Index);
}

void TYDNumEditLink::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  if (Editor != FEdit.data()) {
    QStyledItemDelegate::setEditorData(Editor, Index);
    return;
  }
  FEdit->SetEditText(Index.data(Qt::EditRole).toString().toStdString());
}

void TYDNumEditLink::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  if (Editor != FEdit.data()) {
    QStyledItemDelegate::setModelData(Editor, Model, Index);
    return;
  }
  Model->setData(Index, QString::fromStdString(GetEditorValue()), Qt::EditRole);
}

}  // namespace kelo
