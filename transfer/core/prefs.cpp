/*
 * Moves the import and export preferences between records in memory and the sections of a settings
 * file. ReadImportPrefs, ReadExportPrefs and their writers work on the shared records behind
 * ImportPrefs() and ExportPrefs() with a file the caller has opened, while the export settings
 * travel in a record the caller owns. The small functions for remembered folders and names open
 * the user's file themselves and swallow failures; SaveImportPrefs reports them instead. Reads
 * into a record pass the current value as the default, so a missing key changes nothing and the
 * record must hold sensible values beforehand. Reader and writer must agree on section, key and
 * value type.
 */
#include "transfer/core/prefs.h"

#include <exception>

#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/files/settings_check.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// Section names in the stored files: renaming one cuts off the settings users already have.
const std::string kWek = "Wek";
const std::string kExportPrefs = "Export_Prefs";
const std::string kExportSetting = "Export_Setting";

// An enumeration stored as an integer: a value outside 0..Count-1 keeps the current one.
int32_t ReadEnum(const TIniFile& Ini, const std::string& Section, const std::string& Key, int32_t Current,
                 int32_t Count) {
  // With Count 3, a stored 2 is taken, while 3 or -1 leaves Current as it is.
  const int32_t v = Ini.ReadInteger(Section, Key, Current);
  return (v >= 0 && v < Count) ? v : Current;
}

// Just the first byte of the stored text counts; an empty text keeps Current, so the result is
// never taken from an empty string.
char ReadChar(const TIniFile& Ini, const std::string& Key, char Current) {
  const std::string s = Ini.ReadString(kWek, Key, std::string(1, Current));
  return s.empty() ? Current : s[0];
}

// Two different fallbacks: a missing key gives Default, but a settings file that fails to open or
// read gives the documents folder, even where Default is empty.
std::string ReadDocumentsFallback(const std::string& Key, const std::string& Default) {
  try {
    return OpenUserIniFile()->ReadString(kWek, Key, Default);
  } catch (const std::exception&) {
    return SettingsDocumentsFolder();
  }
}

// The caller gets no sign of a failed write; use it for values whose loss does no harm, and
// SaveImportPrefs where the user must be told.
void WriteIgnoringErrors(const std::string& Key, const std::string& Value) {
  try {
    OpenUserIniFile()->WriteString(kWek, Key, Value);
  } catch (const std::exception&) {
  }
}

}  // namespace

// ---------------------------------------------------------------- import

int32_t ReadAxisTypeCode(const std::string& Text) { return ScaleTypeFromText(Text, false); }

void ReadImportPrefs(const TIniFile& Ini, std::string& ImportCtrlDir) {
  TWekImportPrefRec& p = ImportPrefs();
  p.Default_xRange_Enabled = Ini.ReadBool(kWek, "Default_xRange_Enabled", p.Default_xRange_Enabled);
  p.Default_xRange.Min = Ini.ReadFloat(kWek, "Default_xRange_min", p.Default_xRange.Min);
  p.Default_xRange.Max = Ini.ReadFloat(kWek, "Default_xRange_max", p.Default_xRange.Max);
  // The axis type is stored as text but held as a number, so the current value cannot serve as the
  // default text. Without this test a missing key would send an empty text through the conversion
  // and overwrite the current type.
  if (Ini.ValueExists(kWek, "Default_xAxisType"))
    p.Default_xAxisType = ReadAxisTypeCode(Ini.ReadString(kWek, "Default_xAxisType", ""));
  p.Default_LevelImpType = ReadEnum(Ini, kWek, "Default_LevelImpType", p.Default_LevelImpType, 2);
  p.WantsDialogAlways = Ini.ReadBool(kWek, "WantsDialogAlways", p.WantsDialogAlways);
  p.WantsParamDialogAlwaysGraph = Ini.ReadBool(kWek, "WantsParamDialogAlwaysGraph", p.WantsParamDialogAlwaysGraph);
  p.WantsParamDialogAlwaysContour =
      Ini.ReadBool(kWek, "WantsParamDialogAlwaysContour", p.WantsParamDialogAlwaysContour);
  p.AllowCtrlFilesForText = Ini.ReadBool(kWek, "AllowCtrlFilesForText", p.AllowCtrlFilesForText);
  p.AllowCtrlFilesForStream = Ini.ReadBool(kWek, "AllowCtrlFilesForStream", p.AllowCtrlFilesForStream);
  p.EnableGlobalCtrlFiles = Ini.ReadBool(kWek, "EnableGlobalCtrlFiles", p.EnableGlobalCtrlFiles);
  p.EnableLocalCtrlFiles = Ini.ReadBool(kWek, "EnableLocalCtrlFiles", p.EnableLocalCtrlFiles);
  p.TimeSeparator = ReadChar(Ini, "TimeSeparator", p.TimeSeparator);
  p.DateSeparator = ReadChar(Ini, "DateSeparator", p.DateSeparator);
  p.DateFormat = ReadEnum(Ini, kWek, "DateFormat", p.DateFormat, 3);
  // The last argument is the number of allowed values, one more than the highest: 0 to 4 here, 0
  // to 10 for the next setting.
  p.Clio_SinV6_NumHarmonics = ReadEnum(Ini, kWek, "Clio_SinV6_NumHarmonics", p.Clio_SinV6_NumHarmonics, 5);
  p.Clio_SinV10_NumHarmonics = ReadEnum(Ini, kWek, "Clio_SinV10_NumHarmonics", p.Clio_SinV10_NumHarmonics, 11);
  p.Clio_SinV10_RubBuzz = Ini.ReadBool(kWek, "Clio_SinV10_RubBuzz", p.Clio_SinV10_RubBuzz);
  // The control folder is not part of the record and goes through the parameter; it keeps its
  // incoming value when the key is missing.
  ImportCtrlDir = Ini.ReadString(kWek, "ImportCtrlDir", ImportCtrlDir);
}

void WriteImportPrefs(TIniFile& Ini, const std::string& ImportCtrlDir) {
  const TWekImportPrefRec& p = ImportPrefs();
  Ini.WriteBool(kWek, "Default_xRange_Enabled", p.Default_xRange_Enabled);
  Ini.WriteFloat(kWek, "Default_xRange_min", p.Default_xRange.Min);
  Ini.WriteFloat(kWek, "Default_xRange_max", p.Default_xRange.Max);
  // Written as the axis type's text code, which ReadAxisTypeCode has to understand when the file
  // is read again.
  Ini.WriteString(kWek, "Default_xAxisType", AxisTypeCode(p.Default_xAxisType));
  Ini.WriteInteger(kWek, "Default_LevelImpType", p.Default_LevelImpType);
  Ini.WriteBool(kWek, "WantsDialogAlways", p.WantsDialogAlways);
  Ini.WriteBool(kWek, "WantsParamDialogAlwaysGraph", p.WantsParamDialogAlwaysGraph);
  Ini.WriteBool(kWek, "WantsParamDialogAlwaysContour", p.WantsParamDialogAlwaysContour);
  Ini.WriteBool(kWek, "AllowCtrlFilesForText", p.AllowCtrlFilesForText);
  Ini.WriteBool(kWek, "AllowCtrlFilesForStream", p.AllowCtrlFilesForStream);
  Ini.WriteBool(kWek, "EnableGlobalCtrlFiles", p.EnableGlobalCtrlFiles);
  Ini.WriteBool(kWek, "EnableLocalCtrlFiles", p.EnableLocalCtrlFiles);
  // Stored as a text of one character, the form ReadChar takes apart again.
  Ini.WriteString(kWek, "TimeSeparator", std::string(1, p.TimeSeparator));
  Ini.WriteString(kWek, "DateSeparator", std::string(1, p.DateSeparator));
  Ini.WriteInteger(kWek, "DateFormat", p.DateFormat);
  Ini.WriteInteger(kWek, "Clio_SinV6_NumHarmonics", p.Clio_SinV6_NumHarmonics);
  Ini.WriteInteger(kWek, "Clio_SinV10_NumHarmonics", p.Clio_SinV10_NumHarmonics);
  Ini.WriteBool(kWek, "Clio_SinV10_RubBuzz", p.Clio_SinV10_RubBuzz);
  // An empty folder is not written, so a folder stored earlier stays in the file and cannot be
  // cleared this way.
  if (!ImportCtrlDir.empty()) Ini.WriteString(kWek, "ImportCtrlDir", ImportCtrlDir);
}

bool SaveImportPrefs(const std::string& ImportCtrlDir) {
  try {
    // The object OpenUserIniFile returns lives until the end of this statement, so the reference
    // holds for the whole write. A failure to open lands in the same handler as a failure to
    // write.
    WriteImportPrefs(*OpenUserIniFile(), ImportCtrlDir);
    return true;
  } catch (const std::exception& e) {
    ShowSettingsSaveError(e);
    return false;
  }
}

// A missing key and a failing file both end at the documents folder; the incoming value of Folder
// is not used.
void ReadImportDirectory(std::string& Folder) { Folder = ReadDocumentsFallback("Directory", SettingsDocumentsFolder()); }
void WriteImportDirectory(const std::string& Folder) { WriteIgnoringErrors("Directory", Folder); }

void ReadImportCtrlDir(bool DocumentsOnError, std::string& Folder) {
  try {
    // A missing key gives an empty folder whatever DocumentsOnError says; the flag matters only
    // when an exception is raised.
    Folder = OpenUserIniFile()->ReadString(kWek, "ImportCtrlDir", "");
  } catch (const std::exception&) {
    Folder = DocumentsOnError ? SettingsDocumentsFolder() : std::string();
  }
}

// Empty when nothing was stored yet, but the documents folder when the settings file fails.
void ReadImportCtrlDirRecent(std::string& Folder) { Folder = ReadDocumentsFallback("ImportCtrlDir_Recent", ""); }
void WriteImportCtrlDirRecent(const std::string& Folder) { WriteIgnoringErrors("ImportCtrlDir_Recent", Folder); }

void ReadImportCtrlFilename(std::string& Name) {
  try {
    // A missing key and a failing file look the same to the caller: an empty name.
    Name = OpenUserIniFile()->ReadString(kWek, "ImportCtrlFilename", "");
  } catch (const std::exception&) {
    Name.clear();
  }
}
void WriteImportCtrlFilename(const std::string& Name) { WriteIgnoringErrors("ImportCtrlFilename", Name); }

// The arguments come in holding the defaults. If reading fails part way, those already read keep
// their new values and the others their incoming ones, without any sign to the caller.
void ReadBallonImportSettings(std::string& RootFolder, std::string& Extension, std::string& CtrlFile,
                              bool& SubFolders) {
  try {
    auto ini = OpenUserIniFile();
    RootFolder = ini->ReadString(kWek, "BallonImport_RootFolder", RootFolder);
    Extension = ini->ReadString(kWek, "BallonImport_Extension", Extension);
    CtrlFile = ini->ReadString(kWek, "BallonImport_ICFFilename", CtrlFile);
    SubFolders = ini->ReadBool(kWek, "BallonImport_SubFolders", SubFolders);
  } catch (const std::exception&) {
  }
}

void WriteBallonImportSettings(const std::string& RootFolder, const std::string& Extension,
                               const std::string& CtrlFile, bool SubFolders) {
  try {
    // One opened file serves the four writes; an exception skips those still to come.
    auto ini = OpenUserIniFile();
    ini->WriteString(kWek, "BallonImport_RootFolder", RootFolder);
    ini->WriteString(kWek, "BallonImport_Extension", Extension);
    ini->WriteString(kWek, "BallonImport_ICFFilename", CtrlFile);
    ini->WriteBool(kWek, "BallonImport_SubFolders", SubFolders);
  } catch (const std::exception&) {
  }
}

// ---------------------------------------------------------------- export

TExportPrefRec& ExportPrefs() {
  // Created at the first call and then the same record for each caller, so a change through the
  // reference is seen everywhere.
  static TExportPrefRec prefs;
  return prefs;
}

// Assigns into the existing record, so references obtained from ExportPrefs() earlier stay valid
// and see the defaults.
void ResetExportPreferences() { ExportPrefs() = TExportPrefRec{}; }

// Contour exports start with the parameters switched on, others with them off. The result suits
// ReadExportSettings as the record to fill, since keys not yet stored then keep these values.
TExportSettingsRec DefaultExportSettings(bool Contour) {
  TExportSettingsRec s;
  s.ExportParams = Contour;
  s.RecentFolder = SettingsDocumentsFolder();
  return s;
}

std::string ExportFormatKeyWord(int32_t Format) {
  // The words are indexed by the format number and become part of the stored key names, so
  // reordering or renaming them detaches saved settings. A new format needs its word here: an
  // entry left out would be a null pointer, from which no string can be made.
  static const char* const kWords[ExportFormatCount] = {"KeloText", "KeloStream", "MatLab", "PlainText"};
  return (Format >= 0 && Format < ExportFormatCount) ? kWords[Format] : "";
}

void ReadExportPrefs(const TIniFile& Ini) {
  TExportPrefRec& p = ExportPrefs();
  p.LevelTypeAsBoolean = Ini.ReadBool(kExportPrefs, "LevelTypeAsBoolean", p.LevelTypeAsBoolean);
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    // Each format has its own set of keys: format 2 reads "Extension_MatLab",
    // "HasBlockIdent_MatLab" and so on.
    const std::string w = "_" + ExportFormatKeyWord(f);
    const size_t i = static_cast<size_t>(f);
    p.Extension[i] = Ini.ReadString(kExportPrefs, "Extension" + w, p.Extension[i]);
    p.HasBlockIdent[i] = Ini.ReadBool(kExportPrefs, "HasBlockIdent" + w, p.HasBlockIdent[i]);
    p.AbscStartStr[i] = Ini.ReadString(kExportPrefs, "AbscStartStr" + w, p.AbscStartStr[i]);
    p.AbscEndStr[i] = Ini.ReadString(kExportPrefs, "AbscEndStr" + w, p.AbscEndStr[i]);
    p.DataStartStr[i] = Ini.ReadString(kExportPrefs, "DataStartStr" + w, p.DataStartStr[i]);
    p.DataEndStr[i] = Ini.ReadString(kExportPrefs, "DataEndStr" + w, p.DataEndStr[i]);
  }
  p.KeloStream_Precision = ReadEnum(Ini, kExportPrefs, "KeloStream_Precision", p.KeloStream_Precision, 2);
  p.KeloStream_MatrixFormat = ReadEnum(Ini, kExportPrefs, "KeloStream_MatrixFormat", p.KeloStream_MatrixFormat, 2);
  p.MatLab_HasDatasetDesc = Ini.ReadBool(kExportPrefs, "MatLab_HasDatasetDesc", p.MatLab_HasDatasetDesc);
  p.MatLab_DatasetDesc = Ini.ReadString(kExportPrefs, "MatLab_DatasetDesc", p.MatLab_DatasetDesc);
  p.PlainText_CopyZeltorDefImport =
      Ini.ReadBool(kExportPrefs, "PlainText_CopyZeltorDefImport", p.PlainText_CopyZeltorDefImport);
  // From here on the values live in the section that ReadExportSettings uses too, so a new key
  // there must not repeat a name used here.
  p.ColSep = ReadEnum(Ini, kExportSetting, "ColSep", p.ColSep, 3);
  p.NumFormat = ReadEnum(Ini, kExportSetting, "NumFormat", p.NumFormat, 2);
  p.NumWidth = Ini.ReadInteger(kExportSetting, "NumWidth", p.NumWidth);
  p.NumPrec = Ini.ReadInteger(kExportSetting, "NumPrec", p.NumPrec);
}

// Writes to both export sections, with the same key suffix per format as the reader.
void WriteExportPrefs(TIniFile& Ini) {
  const TExportPrefRec& p = ExportPrefs();
  Ini.WriteBool(kExportPrefs, "LevelTypeAsBoolean", p.LevelTypeAsBoolean);
  for (int32_t f = 0; f < ExportFormatCount; ++f) {
    const std::string w = "_" + ExportFormatKeyWord(f);
    const size_t i = static_cast<size_t>(f);
    Ini.WriteString(kExportPrefs, "Extension" + w, p.Extension[i]);
    Ini.WriteBool(kExportPrefs, "HasBlockIdent" + w, p.HasBlockIdent[i]);
    Ini.WriteString(kExportPrefs, "AbscStartStr" + w, p.AbscStartStr[i]);
    Ini.WriteString(kExportPrefs, "AbscEndStr" + w, p.AbscEndStr[i]);
    Ini.WriteString(kExportPrefs, "DataStartStr" + w, p.DataStartStr[i]);
    Ini.WriteString(kExportPrefs, "DataEndStr" + w, p.DataEndStr[i]);
  }
  Ini.WriteInteger(kExportPrefs, "KeloStream_Precision", p.KeloStream_Precision);
  Ini.WriteInteger(kExportPrefs, "KeloStream_MatrixFormat", p.KeloStream_MatrixFormat);
  Ini.WriteBool(kExportPrefs, "MatLab_HasDatasetDesc", p.MatLab_HasDatasetDesc);
  Ini.WriteString(kExportPrefs, "MatLab_DatasetDesc", p.MatLab_DatasetDesc);
  Ini.WriteBool(kExportPrefs, "PlainText_CopyZeltorDefImport", p.PlainText_CopyZeltorDefImport);
  Ini.WriteInteger(kExportSetting, "ColSep", p.ColSep);
  Ini.WriteInteger(kExportSetting, "NumFormat", p.NumFormat);
  Ini.WriteInteger(kExportSetting, "NumWidth", p.NumWidth);
  Ini.WriteInteger(kExportSetting, "NumPrec", p.NumPrec);
}

void ReadExportSettings(const TIniFile& Ini, bool Contour, TExportSettingsRec& S) {
  const std::string& sec = kExportSetting;
  // The keys up to DataAsRms are shared by contour and other exports: the format or folder last
  // saved by one kind is what the other finds.
  S.Format = ReadEnum(Ini, sec, "Format", S.Format, ExportFormatCount);
  S.RecentFolder = Ini.ReadString(sec, "RecentFolder", S.RecentFolder);
  S.DataBodeType = Ini.ReadInteger(sec, "DataBodeType", S.DataBodeType);
  S.ProcWin = Ini.ReadBool(sec, "ProcWin", S.ProcWin);
  S.KeepScaling = Ini.ReadBool(sec, "KeepScaling", S.KeepScaling);
  S.Continuous = Ini.ReadBool(sec, "Continuous", S.Continuous);
  S.PhaseAsRad = Ini.ReadBool(sec, "PhaseAsRad", S.PhaseAsRad);
  S.DataAsRms = Ini.ReadBool(sec, "DataAsRms", S.DataAsRms);
  // From here on the kinds are kept apart by the "_Contour" suffix. TryMatrix and SingleFile are
  // not read for contours and keep the values S came in with.
  if (Contour) {
    S.ExportGraphView = Ini.ReadBool(sec, "ExportGraphView_Contour", S.ExportGraphView);
    S.ExportParams = Ini.ReadBool(sec, "ExportParams_Contour", S.ExportParams);
    S.Absc_Separat = Ini.ReadBool(sec, "Absc_Separat_Contour", S.Absc_Separat);
  } else {
    S.TryMatrix = Ini.ReadBool(sec, "TryMatrix", S.TryMatrix);
    S.SingleFile = Ini.ReadBool(sec, "SingleFile", S.SingleFile);
    S.ExportGraphView = Ini.ReadBool(sec, "ExportGraphView", S.ExportGraphView);
    S.ExportParams = Ini.ReadBool(sec, "ExportParams", S.ExportParams);
    S.Absc_Separat = Ini.ReadBool(sec, "Absc_Separat", S.Absc_Separat);
  }
}

void WriteExportSettings(TIniFile& Ini, bool Contour, const TExportSettingsRec& S) {
  const std::string& sec = kExportSetting;
  Ini.WriteInteger(sec, "Format", S.Format);
  Ini.WriteString(sec, "RecentFolder", S.RecentFolder);
  Ini.WriteInteger(sec, "DataBodeType", S.DataBodeType);
  Ini.WriteBool(sec, "ProcWin", S.ProcWin);
  Ini.WriteBool(sec, "KeepScaling", S.KeepScaling);
  Ini.WriteBool(sec, "Continuous", S.Continuous);
  Ini.WriteBool(sec, "PhaseAsRad", S.PhaseAsRad);
  Ini.WriteBool(sec, "DataAsRms", S.DataAsRms);
  // Only the keys of the given kind are written. Saving a contour export with parameters on sets
  // "ExportParams_Contour" and leaves the stored "ExportParams" untouched, so each kind keeps its
  // own choice.
  if (Contour) {
    Ini.WriteBool(sec, "ExportGraphView_Contour", S.ExportGraphView);
    Ini.WriteBool(sec, "ExportParams_Contour", S.ExportParams);
    Ini.WriteBool(sec, "Absc_Separat_Contour", S.Absc_Separat);
  } else {
    Ini.WriteBool(sec, "TryMatrix", S.TryMatrix);
    Ini.WriteBool(sec, "SingleFile", S.SingleFile);
    Ini.WriteBool(sec, "ExportGraphView", S.ExportGraphView);
    Ini.WriteBool(sec, "ExportParams", S.ExportParams);
    Ini.WriteBool(sec, "Absc_Separat", S.Absc_Separat);
  }
}

}  // namespace kelo
