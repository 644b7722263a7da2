#pragma once
// The "Range levels" and "Default ranges" pages of the layout style editor.
// Range levels: the fixed dB range and fixed decades used when an ordinate
// range is maximised. Default ranges: the complete axis setting (display
// type, scale type, range, step, rounding, isotropic grid) that the style
// gives to each axis of new Cartesian, polar and contour graphs, and the flag
// that enforces it on import and creation.
#include <array>

#include "style_editors/layout/layout_base.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

namespace kelo {

struct TAxisScalingRec;
struct TAxisIsoRec;

class TForm_Style_LayoutRangeLevels : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutRangeLevels(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  static int& RememberedTab();

  QTabWidget* PageControl = nullptr;
  TYDNEdit* NEd_RL_FixeddB = nullptr;
  TYDNEdit* NEd_RL_FixedDecades = nullptr;

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
};

class TForm_Style_LayoutDefRange : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutDefRange(QWidget* Parent = nullptr);
  void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) override;
  void StorePage(TGraphStyle_Layout& Style) override;
  bool ValidatePage() override;
  void ShowPageError() override;
  // The main tab and the sub-tabs of the three graph kinds, kept for the run.
  static std::array<int, 4>& RememberedTabs();

  // The controls of one axis (unused ones null).
  struct TAxisControls {
    int32_t GraphKind = 0, Axis = 0;
    QTabWidget* Tabs = nullptr;  // the kind's sub-tab control
    QWidget* Sheet = nullptr;
    QComboBox* Combo_BodeType = nullptr;
    QComboBox* Combo_AxisType = nullptr;
    QComboBox* Combo_RoundingMode = nullptr;
    TYDNEdit* NEd_Min = nullptr;
    TYDNEdit* NEd_Max = nullptr;
    QLabel* Label_Step = nullptr;
    TYDNEdit* NEd_StepLin = nullptr;
    QComboBox* Combo_StepLog = nullptr;
    QComboBox* Combo_StepOct = nullptr;
    TYDNEdit* NEd_StepRatio = nullptr;
    TYDNEdit* NEd_LigShift = nullptr;
    // Iso grid (Cartesian value axes and contour y)
    QComboBox* Combo_IsoMode = nullptr;
    QLabel* Label_IsoParameter = nullptr;
    std::array<TYDNEdit*, 4> NEd_Iso{};  // yLin_xLin, yLin_xLog, yLog_xLin, yLog_xLog
    QLabel* Label_IsoHint = nullptr;
  };
  // Cartesian x, zL, zR; polar zL, zR; contour x, y, z.
  std::array<TAxisControls, 8> Axes;
  QTabWidget* PageControl = nullptr;
  QTabWidget* PageControl_Cartesian = nullptr;
  QTabWidget* PageControl_Polar = nullptr;
  QTabWidget* PageControl_Contour = nullptr;
  QButtonGroup* Radio_PolarRange = nullptr;
  QCheckBox* Check_Enforce = nullptr;

  // The first axis that does not validate (quietly), or -1.
  int FirstInvalidAxis();

 protected:
  void ResetPage() override;

 private:
  void showValues(const TGraphStyle_Layout& S);
  void showAxis(TAxisControls& A, const TAxisScalingRec& Rec, const TAxisIsoRec* Iso);
  void updateStepPlace(TAxisControls& A);
  // KeepMode: the combo's position before the refill, else Mode.
  void updateIsoControls(TAxisControls& A, int32_t Mode, bool KeepMode);
  void updateLigCentres();
  void scaleTypeChanged(size_t Index);
  void storeAxis(TAxisControls& A, TAxisScalingRec& Rec, TAxisIsoRec* Iso);
  bool axisValid(TAxisControls& A, bool Quiet);
  int32_t xScaleFor(const TAxisControls& A) const;
  void tabChanged();
  void notify();
};

}  // namespace kelo
