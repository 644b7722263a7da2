#pragma once
// "Curve legends": picks curves of a curves graph whose legends go into an
// annotation text, as curve-legend links with or without their legend text.
#include <vector>

#include "foundation/ui/forms.h"

class QCheckBox;
class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace kelo {

class TCurveDataGraph;
class TQGraph_Curves;

class TForm_AnnotCurves : public TForm_HelpBase {
 public:
  explicit TForm_AnnotCurves(TQGraph_Curves& Graph, QWidget* Parent = nullptr);

  // The selected curves in list order, and whether their legend text goes along.
  void GetSelection(std::vector<TCurveDataGraph*>& List, bool& WithText) const;
  // The curve shown in a line of the list.
  TCurveDataGraph* CurveOfLine(int Line) const;

  TQGraph_Curves& Graph;
  bool Busy = false;
  QListWidget* ListBox_Curves;
  QCheckBox* CheckBox_HaveSymbols;
  QCheckBox* CheckBox_Text;
  QDialogButtonBox* DialogButtons;
  QPushButton* Button_OK;

 private:
  std::vector<TCurveDataGraph*> FCurves;
};

}  // namespace kelo
