#pragma once
// Numeric cell editor of a table: cells are edited with a TYDNEdit (units,
// limits, spinning) exactly like a dialog field. Install the link as the
// item delegate of the grid, or of the columns that hold numbers:
//   auto* link = new TYDNumEditLink(grid);
//   grid->setItemDelegateForColumn(2, link);
//   link->Edit()->Setup(3, ut_Frequency, 0, 0, 1e6);
#include <QPointer>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>

#include "foundation/ui/edits.h"

class QTableWidget;

namespace kelo {



class TYDNumEditLink : public QStyledItemDelegate {
 public:
  // The link belongs to Grid; its numeric edit is a child of Grid, hidden
  // until a cell is edited, and is kept between edits.
  explicit TYDNumEditLink(QTableWidget* Grid);
  ~TYDNumEditLink() override;

  TYDNEdit* Edit() const { return FEdit; }
  QTableWidget* Grid() const { return FGrid; }

  // The text a cell receives from the edit: integer, SCI and ENG edits keep
  // the trimmed text as typed; other kinds get the normalised text with unit
  // when the (quiet) read succeeds, else the trimmed text.
  std::string GetEditorValue() const;
  // Writes Value into the edit (result: within the limits) and the resulting text into the cell.
  bool SetCellValue(int32_t Col, int32_t Row, double Value);
  void WriteEditorToCell(int32_t Col, int32_t Row);
  // Opens the edit's properties dialog at the bottom-left corner of the cell.
  void ShowCellProperties(int32_t Col, int32_t Row, const std::string& Text);

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;

 private:
  void SetCellText(int32_t Col, int32_t Row, const std::string& Text);
  QPointer<QTableWidget> FGrid;
  QPointer<TYDNEdit> FEdit;
};

}  // namespace kelo
