#pragma once
// A list box whose rows a routine draws on the program's canvas (fixed row height).
#include <QListWidget>
#include <cstdint>
#include <functional>

#include "foundation/core/types.h"

namespace kelo {

class GraphCanvas;

class TOwnerDrawListBox : public QListWidget {
 public:
  // Draws row Row into Rect (right and bottom outside); Selected for the current row.
  using TDrawItem = std::function<void(GraphCanvas& Canvas, const TRect& Rect, int Row, bool Selected)>;

  TOwnerDrawListBox(int ItemHeight, QWidget* Parent = nullptr);
  TDrawItem OnDrawItem;
  // Called after a key press the list did not use (clipboard keys of the colour lists).
  std::function<bool(QKeyEvent* Event)> OnKey;
  // The row's value (item data).
  int32_t Value(int Row) const;
  // Appends a row showing Text with Value.
  void AddRow(const QString& Text, int32_t Value = 0);
  // The row whose value is Value, or -1.
  int RowOfValue(int32_t Value) const;
  int ItemHeight() const { return FItemHeight; }
  // Draws one row onto an image (tests look at the pixels).
  QImage RenderRow(int Row, int Width) const;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  int FItemHeight;
};

}  // namespace kelo
