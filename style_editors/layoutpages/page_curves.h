#pragma once
// The "Curves" page of the layout style editor: line width, point symbols and
// their density, the outline kind (line, spikes, bars), dimming of unselected
// curves, and the colours and symbols of the twelve curve slots.
#include "foundation/core/types.h"
#include "style_editors/layout/layout_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QTabWidget;

namespace kelo {

class TForm_Style_LayoutCurveColors;

class TForm_Style_LayoutCurve : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutCurve(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  void LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) override;
  // The colour list is drawn on the graph background of the Size & Grid page.
  void SetGraphBackgroundColour(TColor Colour);
  static int& RememberedTab();

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Outline = nullptr;
  TYDNEdit* NEd_CurveLineWidth = nullptr;
  QButtonGroup* Radio_Symbols = nullptr;
  QComboBox* Combo_SymbolDensity = nullptr;
  QComboBox* Combo_Outline = nullptr;
  QComboBox* Combo_BarSpikeType = nullptr;
  QCheckBox* Check_BarFromBottom = nullptr;
  QCheckBox* Check_DrawDimmed = nullptr;
  TForm_Style_LayoutCurveColors* Colors = nullptr;

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  // The type list for the outline kind, with the kind's stored type of S selected.
  void fillTypeList(const TGraphStyle_Layout& S);
  void updateEnabling();
  void outlineChanged();
  void changed();
};

}  // namespace kelo
