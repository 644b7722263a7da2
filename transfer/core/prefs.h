#pragma once
// Import and export preferences in the user settings file: section "Wek" for
// importing, "Export_Prefs" and "Export_Setting" for exporting, and the
// remembered folders and file names of the import dialogs.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/files/inifile.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// ---------------------------------------------------------------- import

// Reads every field of ImportPrefs() with its current value as default, then "ImportCtrlDir".
void ReadImportPrefs(const TIniFile& Ini, std::string& ImportCtrlDir);
// Writes every field; "ImportCtrlDir" only when Dir is not empty.
void WriteImportPrefs(TIniFile& Ini, const std::string& ImportCtrlDir);
// Opens the settings file and writes; a failure shows "Unfortunately unable to save file "
// with the error. False on failure.
bool SaveImportPrefs(const std::string& ImportCtrlDir);

// Scale type of "Default_xAxisType": its short code or display name (any case), else 0.
int32_t ReadAxisTypeCode(const std::string& Text);

// Single values of section "Wek"; each opens the settings file itself.
void ReadImportDirectory(std::string& Folder);  // default and on error: documents folder
void WriteImportDirectory(const std::string& Folder);  // errors ignored
void ReadImportCtrlDir(bool DocumentsOnError, std::string& Folder);
void ReadImportCtrlDirRecent(std::string& Folder);
void WriteImportCtrlDirRecent(const std::string& Folder);
void ReadImportCtrlFilename(std::string& Name);
void WriteImportCtrlFilename(const std::string& Name);
// The caller's values are the defaults; errors ignored.
void ReadBallonImportSettings(std::string& RootFolder, std::string& Extension, std::string& CtrlFile,
                              bool& SubFolders);
void WriteBallonImportSettings(const std::string& RootFolder, const std::string& Extension,
                               const std::string& CtrlFile, bool SubFolders);

// ---------------------------------------------------------------- export

constexpr int32_t ExportFormatCount = 4;  // text, binary stream, MatLab script, plain text
using TExportStrArr = std::array<std::string, ExportFormatCount>;

struct TExportPrefRec {
  int32_t ColSep = 0;      // 0 blank, 1 TAB, 2 ","
  int32_t NumFormat = 1;   // 0 general, 1 normalised
  int32_t NumWidth = 15;
  int32_t NumPrec = 7;
  bool LevelTypeAsBoolean = false;
  TExportStrArr Extension{"txt", "wuxs", "m", "txt"};
  std::array<bool, ExportFormatCount> HasBlockIdent{true, true, true, false};
  TExportStrArr AbscStartStr{"Abscissa", "Abscissa", "Abscissa=[", ""};
  TExportStrArr AbscEndStr{"Abscissa_End", "Abscissa_End", "]", ""};
  TExportStrArr DataStartStr{"Data", "Data", "Data=[", ""};
  TExportStrArr DataEndStr{"Data_End", "Data_End", "]", ""};
  int32_t KeloStream_Precision = 1;     // 0 single, 1 double
  int32_t KeloStream_MatrixFormat = 0;  // 0 rows, 1 columns
  bool MatLab_HasDatasetDesc = false;
  std::string MatLab_DatasetDesc;
  bool PlainText_CopyZeltorDefImport = false;
  friend bool operator==(const TExportPrefRec&, const TExportPrefRec&) = default;
};

struct TExportSettingsRec {
  int32_t Format = 0;
  bool TryMatrix = false;
  bool SingleFile = false;
  bool Absc_Separat = false;
  bool ExportParams = false;  // true for a contour graph
  bool ExportGraphView = false;
  bool KeepScaling = false;
  bool ProcWin = false;
  bool Continuous = false;
  bool PhaseAsRad = false;
  int32_t DataBodeType = bt_Complex;
  bool DataAsRms = false;
  std::string RecentFolder;  // the documents folder by default
  friend bool operator==(const TExportSettingsRec&, const TExportSettingsRec&) = default;
};

// The program-wide export preferences.
TExportPrefRec& ExportPrefs();
void ResetExportPreferences();
// Defaults of one export engine's settings.
TExportSettingsRec DefaultExportSettings(bool Contour);

// Format words of the keys of "Export_Prefs": "KeloText", "KeloStream", "MatLab", "PlainText".
std::string ExportFormatKeyWord(int32_t Format);

void ReadExportPrefs(const TIniFile& Ini);
void WriteExportPrefs(TIniFile& Ini);
void ReadExportSettings(const TIniFile& Ini, bool Contour, TExportSettingsRec& Settings);
void WriteExportSettings(TIniFile& Ini, bool Contour, const TExportSettingsRec& Settings);

}  // namespace kelo
