#pragma once
// TForm_Ballon_Rms ("Rms and Power"): the modal dialog of a balloon window that
// switches the angular Rms, the abscissa-band Rms and the radiated power on and
// off and sets their ranges. Fields of a group whose check box is clear keep
// their old values on OK.
#include <cstdint>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"
#include "graph/axes/record_streams.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QTabWidget;

namespace kelo {

class TYDNEdit;

class TForm_Ballon_Rms : public TForm_HelpBase {
 public:
  explicit TForm_Ballon_Rms(QWidget* Owner = nullptr);
  ~TForm_Ballon_Rms() override;

  void SetParams(const TRange& YRange, const TViewSettingsRec& Settings, int32_t AbscissaUnit);
  void GetParams(TViewSettingsRec& Settings) const;
  void EnableCtrls();
  // OK: every enabled edit must hold a valid value (no message); false keeps the dialog open.
  bool TryAccept();
  // The page the next dialog opens on (the one active when the last was destroyed).
  static int32_t& LastPage();

  QTabWidget* PageControl;
  QCheckBox* Check_Do_Angular_Integration;
  QButtonGroup* Radio_AngularRangeType;
  TYDNEdit* NEd_AngularRange;
  QLabel* Label_AngularRange_Hint;
  QCheckBox* Check_Do_Absc_Integration;
  QButtonGroup* Radio_AbscIntType;
  TYDNEdit* NEd_AbscRange;
  TYDNEdit* NEd_AbscOct;
  QCheckBox* Checkbox_Power;
  QCheckBox* Check_PowAdustLevel;
};

}  // namespace kelo
