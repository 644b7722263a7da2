#pragma once
// "Import Preferences": import control files, the dialogs that open on import,
// the default abscissa view of new frequency-response graphs, device options and
// the date and time formats of text data. Modal; the program-wide values and
// section "Wek" of the settings file change only on OK. Also the folder chooser
// that this and other dialogs use.
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"
#include "transfer/core/vocabulary.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kelo {

class TYDEdit;
class TYDNEdit;

// Pages of the dialog.
enum : int32_t { ipIcf = 0, ipDialogs, ipImporting, ipDevices, ipFormats };

class TForm_Pref_Import : public TForm_HelpBase {
 public:
  explicit TForm_Pref_Import(QWidget* Owner = nullptr);
  ~TForm_Pref_Import() override;

  // The preferences and the control-file folder into the controls / the controls into them.
  void LoadControls(const TWekImportPrefRec& Prefs, const std::string& CtrlDir);
  void StoreControls(TWekImportPrefRec& Prefs, std::string& CtrlDir);
  // The limits and separators; on the first failure its page shows with the control focused.
  bool Validate();
  void UpdateEnabling();
  void UpdatePreview();
  // The folder button of the control-file path.
  void ChooseFolder();
  void accept() override;

  QTabWidget* PageControl = nullptr;
  QLineEdit* ButtonEdit_ICF_Path = nullptr;
  QToolButton* Button_ICF_Path = nullptr;
  QCheckBox* Check_ICF_AllowForText = nullptr;
  QCheckBox* Check_ICF_AllowForStream = nullptr;
  QCheckBox* Check_Enable_ICF_Folder = nullptr;
  QCheckBox* Check_Enable_ICF_Global = nullptr;
  QCheckBox* Check_WantsParamDialogAlwaysGraph = nullptr;
  QCheckBox* Check_WantsParamDialogAlwaysContour = nullptr;
  QCheckBox* Check_WantsDialogAlways = nullptr;
  QCheckBox* Check_xEnabled = nullptr;
  QLabel* Label_XAxisType = nullptr;
  QComboBox* Combo_XAxisType = nullptr;
  TYDNEdit* NEd_XMin = nullptr;
  TYDNEdit* NEd_XMax = nullptr;
  QButtonGroup* Radio_LevelImpType = nullptr;
  QComboBox* Combo_Clio_SinV6_NumHarmonics = nullptr;
  QComboBox* Combo_Clio_Sinv10_NumHarmonics = nullptr;
  QCheckBox* Check_Clio_Sinv10_RubBuzz = nullptr;
  TYDEdit* Ed_DateSep = nullptr;
  QComboBox* Combo_DateFormat = nullptr;
  TYDEdit* Ed_TimeSep = nullptr;
  QLabel* Panel_DateTime = nullptr;

 private:
  // The date settings the controls give (empty edits keep the preference's separators).
  TWekDateSettings ControlDateSettings() const;
  TWekImportPrefRec FLoaded;
};

// Runs the dialog; on OK the values change and section "Wek" is written. True on OK, with
// the chosen folder of the global import control files in Folder (when given).
bool ShowImportPrefsDialog(std::string* Folder = nullptr);

// The folder chooser with Folder preselected; on OK Folder becomes the choice. True on OK.
bool SelectFolder(QWidget* Owner, std::string& Folder);

// The present date and time written with S and read back: the text, or "Invalid format"
// when it does not read back as the same moment.
std::string DateTimePreview(const TWekDateSettings& S, int32_t Year, int32_t Month, int32_t Day, int32_t Hour,
                            int32_t Minute, int32_t Second);

}  // namespace kelo
