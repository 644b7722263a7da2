#pragma once
// "Export Preferences": column separator and level-type keys, the number text
// with its example, and per format the file extension and block strings.
// Modal; the program-wide values and the settings file change only on OK.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/ui/forms.h"
#include "transfer/core/prefs.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace kelo {

// Pages of the dialog.
enum : int32_t { epGeneral = 0, epNumbers, epKeloText, epKeloStream, epMatLab, epPlainText };

// Non-empty, printable, no blank, and no path separator (it would point the file elsewhere).
bool IsValidFileExtension(const std::string& Ext);

// The example of the number settings: two number lines of the same three numbers.
std::string ExportNumberExample(const TExportPrefRec& Prefs);

class TForm_Pref_Export : public TForm_HelpBase {
 public:
  explicit TForm_Pref_Export(QWidget* Owner = nullptr);
  ~TForm_Pref_Export() override;

  void LoadControls(const TExportPrefRec& Prefs);
  // Trims the texts; block strings and the descriptor only while their box is checked.
  void StoreControls(TExportPrefRec& Prefs) const;
  // The first failure shows its page and message and focuses the edit; false then.
  bool Validate();
  void UpdateEnabling();
  void UpdateExample();
  void accept() override;

  QTabWidget* PageControl = nullptr;
  QButtonGroup* Radio_ColumnSep = nullptr;
  QButtonGroup* Radio_LevelType = nullptr;
  QButtonGroup* Radio_NumFormat = nullptr;
  QSpinBox* Spinner_NumWidth = nullptr;
  QSpinBox* Spinner_NumPrecision = nullptr;
  QLabel* Label_NumExample = nullptr;

  // The extension and block-string controls of one format page (the plain page has the
  // extension only).
  struct TFormatControls {
    QLineEdit* FileExt = nullptr;
    QCheckBox* BlockIdent = nullptr;
    QLineEdit* StartString_Absc = nullptr;
    QLineEdit* EndString_Absc = nullptr;
    QLineEdit* StartString_Data = nullptr;
    QLineEdit* EndString_Data = nullptr;
  };
  std::array<TFormatControls, ExportFormatCount> Formats;

  QButtonGroup* Radio_KeloStream_MatrixFormat = nullptr;
  QButtonGroup* Radio_KeloStream_Precision = nullptr;
  QCheckBox* Check_MatLab_DatasetDesc = nullptr;
  QLineEdit* Ed_MatLab_DataDesc = nullptr;
  QCheckBox* Check_PlainText_CopyZeltorDefImport = nullptr;

 private:
  // The number settings the controls give, on top of Base.
  TExportPrefRec numberSettings(TExportPrefRec Base) const;
  TExportPrefRec FLoaded;
};

// Runs the dialog; on OK the values change and are written to the settings file. True on OK.
bool ShowExportPreferences();
// Writes the export preferences to the user settings file; a failure shows the save
// error. True when written.
bool SaveExportPreferences();

}  // namespace kelo
