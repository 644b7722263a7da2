#pragma once
// Where the settings file lives and the foundation's own settings.
//
// The file is "<config>/Tumlex/Kelo.ini" with <config> = $XDG_CONFIG_HOME, or
// ~/.config when that is unset or not absolute. A settings file lying next to
// the program makes a portable installation: then that file is used.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/files/inifile.h"

namespace kelo {

// The settings folder could not be created; callers that open the file
// themselves absorb it like any other settings failure.
class ESettingsAbort : public Exception {
 public:
  ESettingsAbort() : Exception("") {}
};

// Settings file name: the identity's name, or the program file's name + ".ini".
std::string GetIniFileName();
// The per-user folder ("<config>/Tumlex/"), created when missing. Raises
// ESettingsAbort when it cannot be created.
std::string GetUserSettingsFolder();
std::string GetUserIniPath();
std::string GetProgramIniPath();
// The rule itself: the program folder's file when it exists, else the user
// folder's (both given as full paths).
std::string ChooseIniPath(const std::string& programIniPath, const std::string& userIniPath);
// A new ini object on the chosen file; the caller owns it. A missing file is
// created on the first write.
std::unique_ptr<TIniFile> OpenUserIniFile();

// Folder and document defaults that the settings fall back to.
std::string SettingsDocumentsFolder();
std::string SettingsProgramFolder();

// Memory limit ("Program"/"MaxMemoryAlloc", 64-bit bytes).
void SaveMemoryLimit(TIniFile& ini);
// A stored text that is not an integer raises EConvertError.
void LoadMemoryLimit(const TIniFile& ini);

// Font styles as the bit set of types.h (bit 0 bold, 1 italic, 2 underline, 3 strike-out).
// Writes the member numbers joined by commas ("0,2"; "" for none).
void WriteFontStylesIni(TIniFile& ini, const std::string& section, const std::string& key, uint8_t styles);
// A non-empty text sets Styles to exactly the listed members (the first four
// numbers; numbers above 3 ignored). An empty text keeps Styles.
void ReadFontStylesIni(const TIniFile& ini, const std::string& section, const std::string& key, uint8_t& styles);

// Editor font default: any record with Name, Size, Style (bit set), Color, BkColor.
template <class FontRec>
void SaveEditorFont(TIniFile& ini, const FontRec& f) {
  ini.WriteString("Program", "DocFontName", f.Name);
  ini.WriteInteger("Program", "DocFontSize", f.Size);
  WriteFontStylesIni(ini, "Program", "DocFontStyle", static_cast<uint8_t>(f.Style));
  ini.WriteInteger("Program", "DocFontColor", static_cast<int32_t>(f.Color));
  ini.WriteInteger("Program", "DocFontBkColor", static_cast<int32_t>(f.BkColor));
}
template <class FontRec>
void LoadEditorFont(const TIniFile& ini, FontRec& f) {
  f.Name = ini.ReadString("Program", "DocFontName", f.Name);
  f.Size = ini.ReadInteger("Program", "DocFontSize", f.Size);
  uint8_t st = static_cast<uint8_t>(f.Style);
  ReadFontStylesIni(ini, "Program", "DocFontStyle", st);
  f.Style = static_cast<decltype(f.Style)>(st);
  f.Color = static_cast<decltype(f.Color)>(ini.ReadInteger("Program", "DocFontColor", static_cast<int32_t>(f.Color)));
  f.BkColor =
      static_cast<decltype(f.BkColor)>(ini.ReadInteger("Program", "DocFontBkColor", static_cast<int32_t>(f.BkColor)));
}

// The program-wide editor font (EditorFontDefault of foundation/core/utils.h).
void SaveEditorFont(TIniFile& ini);
void LoadEditorFont(const TIniFile& ini);

// Curve defaults of section "Graphs": any record with the five fields
// CurveNameStub, CurveDrawType, CurveSelDrawLimit, LegendsDrawLimit, CopyCurveTextModus.
template <class Defaults>
void SaveGraphSettings(TIniFile& ini, const Defaults& d) {
  ini.WriteString("Graphs", "CurveNameStub", d.CurveNameStub);
  ini.WriteInteger("Graphs", "CurveDrawType", d.CurveDrawType);
  ini.WriteInteger("Graphs", "CurveSelDrawLimit", d.CurveSelDrawLimit);
  ini.WriteInteger("Graphs", "LegendsDrawLimit", d.LegendsDrawLimit);
  ini.WriteInteger("Graphs", "CopyCurveTextModus", d.CopyCurveTextModus);
}
template <class Defaults>
void LoadGraphSettings(const TIniFile& ini, Defaults& d) {
  d.CurveNameStub = ini.ReadString("Graphs", "CurveNameStub", d.CurveNameStub);
  d.CurveDrawType = ini.ReadInteger("Graphs", "CurveDrawType", d.CurveDrawType);
  d.CurveSelDrawLimit = ini.ReadInteger("Graphs", "CurveSelDrawLimit", d.CurveSelDrawLimit);
  d.LegendsDrawLimit = ini.ReadInteger("Graphs", "LegendsDrawLimit", d.LegendsDrawLimit);
  d.CopyCurveTextModus = ini.ReadInteger("Graphs", "CopyCurveTextModus", d.CopyCurveTextModus);
}

// The balloon graph's start rotation ("Graphs"/"BallonInitViewRot").
T3Vector DefaultBalloonViewRotation();  // (-60, 0, 0)
T3Vector& BalloonInitViewRotation();     // the program-wide value
void SaveBalloonViewRotation(TIniFile& ini, const T3Vector& rot);
// Empty text keeps Rot; a text that is not three numbers sets the default.
void LoadBalloonViewRotation(const TIniFile& ini, T3Vector& rot);
void SaveBalloonViewRotation(TIniFile& ini);
void LoadBalloonViewRotation(const TIniFile& ini);

template <class Defaults>
void LoadGraphIniSettings(const TIniFile& ini, Defaults& d) {
  LoadGraphSettings(ini, d);
  LoadBalloonViewRotation(ini);
}

// Folders; these open the settings file themselves and swallow errors. A
// failing load gives the documents folder.
void SaveGraphInitialDir(const std::string& dir);
void LoadGraphInitialDir(std::string& dir);
void SaveColorMapFolder(const std::string& dir);
void LoadColorMapFolder(std::string& dir);
void SaveUserIconFolder(const std::string& dir);
void LoadUserIconFolder(std::string& dir);

// "Styles"/"TemplateFilename".
void SaveTemplateFilename(TIniFile& ini, const std::string& name);
void LoadTemplateFilename(const TIniFile& ini, std::string& name);
void ReadTemplateFilename(std::string& name);  // opens the file; "" on error

// "Styles"/"StylenameNewControl_<n>": one entry per kind of window.
void SaveNewControlStyleNames(TIniFile& ini, const std::vector<std::string>& names);
void LoadNewControlStyleNames(const TIniFile& ini, std::vector<std::string>& names);

// Picture export ("Export as Picture" and "Graphs" keys); opens the file
// itself, errors swallowed; reading keeps the current values as defaults.
void SavePictureExportSettings(bool ctrlRightSide, int32_t format, const std::string& styleName,
                               const std::string& folder);
void LoadPictureExportSettings(bool& ctrlRightSide, int32_t& format, std::string& styleName, std::string& folder);

// Marks of hint windows already shown ("Hint Forms").
void SetHintFormShown(const std::string& formName);
// From Ini when given, else opens the file itself (any error gives false).
bool IsHintFormShown(const std::string& formName, const TIniFile* ini = nullptr);

// Appends the values (not the keys) of a section, in file order.
void ReadIniSectionValues(const TIniFile& ini, const std::string& section, std::vector<std::string>& list);

}  // namespace kelo
