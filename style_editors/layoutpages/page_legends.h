#pragma once
// The "Axis legends" page of the layout style editor: for every axis of the
// three graph kinds the unit its numbers are written in, their decimals and
// the legend text; the textual layout of legends and header; and the flag
// that keeps the import from changing units and legends.
#include <array>

#include "style_editors/layout/layout_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kelo {

class TYDEdit;

class TForm_Style_LayoutLegends : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutLegends(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  static int& RememberedTab();

  // The controls of one axis.
  struct TAxisControls {
    int32_t GraphKind = 0, Axis = 0;
    QComboBox* Combo_Units = nullptr;
    TYDEdit* Edit_Legend = nullptr;
    QSpinBox* Spinner_Deci = nullptr;
    QPushButton* Button_FillLegend = nullptr;
    QCheckBox* Check_ShowAlways = nullptr;  // null where the axis has none
  };
  // Cartesian x, zL, zR; polar angular, zL, zR; contour x, y, z.
  std::array<TAxisControls, 9> Axes;

  QTabWidget* PageControl = nullptr;
  QTabWidget* PageControl_Cartesian = nullptr;
  QTabWidget* PageControl_Polar = nullptr;
  QTabWidget* PageControl_Contour = nullptr;
  QComboBox* Combo_UnitBrackets = nullptr;
  QCheckBox* Check_ShowBodeType = nullptr;
  QCheckBox* Check_HorizLegendCentered = nullptr;
  QButtonGroup* Radio_HeaderAlign = nullptr;
  QButtonGroup* Radio_LegendLayout = nullptr;
  QButtonGroup* Radio_CA_RightOrdi = nullptr;
  QCheckBox* Check_EnforceLegends = nullptr;

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  void tabChanged();
  void changed();
};

}  // namespace kelo
