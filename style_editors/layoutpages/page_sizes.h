#pragma once
// The "Size & Grid" and "Spacing" pages of the layout style editor: how a
// graph is sized (to the window or by aspect ratio), the grid styles of the
// three graph kinds, the log-axis density, the colours of backgrounds, grid
// lines and layout items, and the widths kept for number legends, the spacer
// and the contour level legend.
#include <array>

#include "foundation/core/types.h"
#include "style_editors/layout/layout_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QTabWidget;

namespace kelo {

class TForm_Style_LayoutGridColors;

class TForm_Style_LayoutGridSizing : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutGridSizing(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  void LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) override;
  // The graph background of the colour tab (the Curves page draws its colours on it).
  TColor GetGraphBackgroundColour() const;
  static int& RememberedTab();

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet_Size = nullptr;
  QWidget* TabSheet_Grid = nullptr;
  QButtonGroup* Radio_Sizing = nullptr;
  TYDNEdit* NEd_AspectRatio = nullptr;
  QComboBox* Combo_GridStyle_Cartesian = nullptr;
  QComboBox* Combo_GridStyle_Polar = nullptr;
  QComboBox* Combo_GridStyle_Contour = nullptr;
  QCheckBox* Check_LogDyn_Abscissa = nullptr;
  QCheckBox* Check_LogDyn_Ordinates = nullptr;
  TForm_Style_LayoutGridColors* Colors = nullptr;

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  void updateEnabling();
  void changed();
};

class TForm_Style_LayoutSpacing : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutSpacing(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;

  TYDNEdit* NEd_Spacer = nullptr;
  TYDNEdit* NEd_LeftSpace = nullptr;
  TYDNEdit* NEd_RightSpace = nullptr;
  TYDNEdit* NEd_LevelLegendWidth = nullptr;
  std::array<QLabel*, 4> Label_Units{};

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  // In the order of validation: left, right, spacer, level legend.
  std::array<TYDNEdit*, 4> checkOrder() const;
};

// A style page's frame: the reset panel above Content.
void ArrangeLayoutPage(TForm_Style_LayoutBase* Page, QWidget* ResetPanel, QWidget* Content);

}  // namespace kelo
