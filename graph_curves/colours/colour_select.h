#pragma once
// Choosing a curve's colour number: a curve keeps no colour of its own but a
// number n, and draws with entry n mod 12 of its graph's twelve curve colours.
// Here: the colour combo box for table cells (TLegendColorList and its cell
// link), the "Curve colors" dialog and the twelve-colour list they share with
// the "Paste Curves" dialog.
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/ui/forms.h"

class QCheckBox;
class QPainter;

namespace kelo {

class TQGraph_Curves;

// The list index a colour number selects: n mod 12, a negative n selects 0.
int32_t ColourIndexOf(int32_t ColourNumber);

// One colour cell: the background, then a rectangle inset by 2 in the graph's
// curve colour Index and, with Symbols, its point symbol (size 5) in the
// contrasting colour, centred.
void PaintCurveColourCell(QPainter& Painter, const QRect& Rect, const TQGraph_Curves& Graph, int32_t Index,
                          bool Symbols, bool Selected);

// The twelve colours of a graph in two columns of lines 16 pixels high.
class TCurveColourListBox : public QListWidget {
 public:
  TCurveColourListBox(const TQGraph_Curves& Graph, QWidget* Parent);
  void SetShowSymbols(bool Flag);
  bool ShowSymbols() const { return Symbols_; }
  // Replaces the colours by one line of plain text (and back with an empty text).
  void SetMessage(const std::string& Text);
  bool HasMessage() const { return !Message_.isEmpty(); }
  const TQGraph_Curves& Graph() const { return *Graph_; }
  // The selected colour index, -1 when none (or disabled, or showing a message).
  int32_t SelectedIndex() const;
  void SelectIndex(int32_t Index);

 private:
  void fill();
  QPointer<const TQGraph_Curves> Graph_;
  bool Symbols_ = false;
  QString Message_;
};

// A combo box of the graph's twelve curve colours.
class TLegendColorList : public QComboBox {
 public:
  TLegendColorList(QWidget* Parent, const TQGraph_Curves& Graph);
  void SetColorNumber(int32_t N) { setCurrentIndex(ColourIndexOf(N)); }
  int32_t GetColorNumber() const { return currentIndex(); }
  // > 0: the opened list is W pixels wide.
  void SetDropDownWidth(int32_t W);
  int32_t DropDownWidth() const { return DropDownWidth_; }

 private:
  int32_t DropDownWidth_ = 0;
};

// The cell editor of a colour column: the cell holds the colour number as decimal text.
class TLegendColorListLink : public QStyledItemDelegate {
 public:
  TLegendColorListLink(QObject* Grid, const TQGraph_Curves& Graph);
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
  void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

  static std::string GetEditorValue(const TLegendColorList& Combo);
  static void SetEditorValue(TLegendColorList& Combo, const std::string& Text);

 private:
  QPointer<const TQGraph_Curves> Graph_;
};

// A colour cell that shows the curve's legend sample (its line, and its symbol
// while Symbols answers true) in the colour of the number the cell holds; a
// text that is no number is drawn as plain text.
class TLegendSampleLink : public TLegendColorListLink {
 public:
  TLegendSampleLink(QObject* Grid, const TQGraph_Curves& Graph, std::function<bool()> Symbols);
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 private:
  QPointer<const TQGraph_Curves> Graph_;
  std::function<bool()> Symbols_;
};

// The "Curve colors" dialog (help context 1380).
class TForm_GraphSelColor : public TForm_HelpBase {
 public:
  TForm_GraphSelColor(QWidget* Owner, const TQGraph_Curves& Graph);
  void Setup(int32_t ColourNumber, bool ShowSymbols);
  int32_t GetColorNumber() const { return List_->SelectedIndex(); }
  bool GetShowSymbols() const;
  TCurveColourListBox* ColourList() const { return List_; }
  QCheckBox* SymbolsBox() const { return Symbols_; }

 private:
  TCurveColourListBox* List_;
  QCheckBox* Symbols_;
};

// Installs the dialog as the curves graphs' "Curve colors" question.
void InstallCurveColourDialog();

}  // namespace kelo
