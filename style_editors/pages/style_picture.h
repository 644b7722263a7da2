#pragma once
// "Picture Style": the size, sizing mode, included parts and clipboard format
// of graphs copied or saved as pictures.
#include "style_editors/pages/style_page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace kelo {

class TYDNEdit;

class TForm_Style_Picture : public TForm_Style_Page {
 public:
  explicit TForm_Style_Picture(QWidget* Parent = nullptr);

  bool ValidateStyle() override;
  void ShowStyleError() override;
  // The tab shown when the page last stored (kept for the run).
  static int& RememberedTab();

  QWidget* TabSheet_Settings = nullptr;
  TYDNEdit* NEd_GraphWidth = nullptr;
  TYDNEdit* NEd_GraphHeight = nullptr;
  QLabel* Label_Units = nullptr;
  QButtonGroup* Radio_SizingMode = nullptr;
  QCheckBox* Check_ProcWin = nullptr;
  QCheckBox* Check_DrawLegends = nullptr;
  QCheckBox* Check_ShowNames = nullptr;
  QCheckBox* Check_OnlyLegends = nullptr;
  QCheckBox* Check_ShowHeader = nullptr;
  QComboBox* Combo_PixelFormat = nullptr;
  QComboBox* Combo_CopyFormat = nullptr;

 protected:
  void ShowValues(const TGraphStyle_Base& Source) override;
  void StoreValues(TGraphStyle_Base& Working) override;
  void ShowRememberedTabs() override;

 private:
  void updateEnabling();
};

}  // namespace kelo
