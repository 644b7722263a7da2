#pragma once
// TForm_RmsCtrl ("Rms Control"): the modal dialog that switches the Rms and
// acoustic-power read-outs of a contour form on and off and sets their
// ranges. It edits a copy of the form's view settings; OK writes back only
// what is enabled.
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"
#include "graph/axes/record_streams.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace kelo {

class TYDNEdit;

// What the dialog needs to know of the contour.
struct TRmsDialogInput {
  bool YAngular = false;       // the y-axis unit is degree
  bool PowerPossible = false;  // y angular and x a frequency
  int32_t YUnit = 0, XUnit = 0;
  double YDataSpan = 0.0;      // |max - min| of the data's y range
  std::string PowerError;      // why the data allow no power calculation (empty: they do)
  int32_t ViewType = 0;
};

class TForm_RmsCtrl : public TForm_HelpBase {
 public:
  explicit TForm_RmsCtrl(QWidget* Parent = nullptr);
  ~TForm_RmsCtrl() override;

  void Fill(const TViewSettingsRec& Settings, const TRmsDialogInput& Input);
  // False (the dialog stays open) when an enabled edit holds no valid value.
  bool Validate();
  // Writes the enabled parts into Settings (call after Validate).
  void ReadBack(TViewSettingsRec& Settings) const;
  void UpdateEnabling();
  // The y range type a stored type shows as (an item of Radio_YRangeType) and back.
  static int32_t YTypeToItem(int32_t Type, bool Angular);
  static int32_t YItemToType(int32_t Item, bool Angular);
  // The page the dialog opens with; -1 before the first use in a run.
  static int32_t& LastPage();

  QTabWidget* PageControl;
  QWidget* Page_Y;
  QWidget* Page_Power;
  QWidget* Page_X;
  QCheckBox* Check_Do_Y_Integration;
  QGroupBox* Radio_YRangeType;
  QRadioButton* YItems[5];
  TYDNEdit* NEd_yRange;
  QLabel* Label_yRange;
  QLabel* Label_yRangeHeader;
  QLabel* Label_Pow_Info;
  QLabel* Label_Pow_Error;
  QCheckBox* Checkbox_Power;
  QCheckBox* Check_PowAdustLevel;
  QCheckBox* Check_Do_X_Integration;
  QGroupBox* Radio_XIntType;
  QRadioButton* Radio_XConstant;
  QRadioButton* Radio_XDynamic;
  TYDNEdit* NEd_xRange;
  TYDNEdit* NEd_xOct;

 protected:
  void done(int R) override;

 private:
  int32_t yItem() const;
  void updateRangeHeader();
  bool Angular_ = false;
  bool PowerPossible_ = false;
  int32_t YUnit_ = 0;
};

}  // namespace kelo
