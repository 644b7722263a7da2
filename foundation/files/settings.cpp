/*
 * Finds the ini file and moves settings between it and the program's variables. Functions that
 * take a TIniFile leave opening it, and what it throws, to the caller. The folder, picture export
 * and hint functions and ReadTemplateFilename can open the file themselves through
 * OpenUserIniFile, and turn an exception into a default or into no effect. Loads mostly hand the
 * current value or a default to the read call, so save and load must agree on section, key and
 * text form. The balloon rotation, editor font and memory limit are program-wide values that these
 * functions read and set.
 */
#include "foundation/files/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"

namespace kelo {

namespace {

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

std::string homeFolder() { return envOr("HOME", "/tmp"); }

std::string programFile() {
  std::string buf(4096, '\0');
  // readlink() adds no terminator and returns the length, which the resize below applies. On
  // failure the result is empty, and callers fall back to "./" or a fixed name.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string withSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

bool isDir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creates the missing levels from the top down. For "/a/b" the search starts behind the leading
// slash, so the rounds handle "/a" and then, when no further slash is found, the whole path.
bool makeDirs(const std::string& path) {
  if (path.empty() || isDir(path)) return true;
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    cur = path.substr(0, pos);
    if (cur.empty() || isDir(cur)) continue;
    // EEXIST is accepted because another process may have made the folder since the test. If a
    // plain file has that name, the final isDir gives false.
    if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return isDir(path);
}

// The documents folder from the user's XDG folder list, else ~/Documents, else home.
std::string documentsFolder() {
  const std::string home = homeFolder();
  const std::string config = envOr("XDG_CONFIG_HOME", home + "/.config");
  if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r")) {
    char line[2048];
    std::string found;
    // Reads on after a match, so the last entry in the file wins.
    while (std::fgets(line, sizeof line, f)) {
      std::string s(line);
      const std::string key = "XDG_DOCUMENTS_DIR=";
      if (s.compare(0, key.size(), key) != 0) continue;
      s = s.substr(key.size());
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      // With HOME=/home/u the value "$HOME/Docs" loses its quotes here and becomes /home/u/Docs in
      // the next step.
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
      if (s.compare(0, 5, "$HOME") == 0) s = home + s.substr(5);
      found = s;
    }
    std::fclose(f);
    if (!found.empty() && isDir(found)) return withSlash(found);
  }
  if (isDir(home + "/Documents")) return withSlash(home + "/Documents");
  return withSlash(home);
}

// Keeps five significant digits: 12.34567 is stored as 12.346, and the default rotation as "-60,
// 0, 0".
std::string balloonText(const T3Vector& v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.5g, %.5g, %.5g", v.X, v.Y, v.Z);
  return buf;
}

// Takes commas or semicolons between the numbers: "1, +2; 3" gives (1, 2, 3), while "1 2 3" fails
// at the missing separator. The output is assigned after the whole text has been accepted, so a
// failure leaves it unchanged.
bool parseThreeNumbers(const std::string& text, T3Vector& out) {
  double v[3];
  size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (i > 0) {
      if (p >= text.size() || (text[p] != ',' && text[p] != ';')) return false;
      ++p;
      while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    }
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (p < text.size() && text[p] == '+') ++p;
    auto r = std::from_chars(text.data() + p, text.data() + text.size(), v[i]);
    // from_chars also reads "inf" and "nan"; the isfinite test keeps them out of the rotation.
    if (r.ec != std::errc() || !std::isfinite(v[i])) return false;
    p = static_cast<size_t>(r.ptr - text.data());
  }
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p != text.size()) return false;
  out = T3Vector{v[0], v[1], v[2]};
  return true;
}

// Steps that f finished before it threw keep their effect.
template <class F>
void swallow(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

void loadFolder(const char* section, const char* key, std::string& dir) {
  try {
    const auto ini = OpenUserIniFile();
    // The documents folder is worked out before the read, even when the key is present.
    dir = ini->ReadString(section, key, documentsFolder());
  } catch (...) {
    dir = documentsFolder();
  }
}

void saveFolder(const char* section, const char* key, const std::string& dir) {
  swallow([&] { OpenUserIniFile()->WriteString(section, key, dir); });
}

}  // namespace

std::string SettingsDocumentsFolder() { return documentsFolder(); }

std::string SettingsProgramFolder() {
  const std::string f = programFile();
  const size_t slash = f.rfind('/');
  // The slash is kept because GetProgramIniPath appends the file name directly.
  return slash == std::string::npos ? std::string("./") : f.substr(0, slash + 1);
}

std::string GetIniFileName() {
  const std::string& n = ProgramIdentity().SettingsFileName;
  if (!n.empty()) return n;
  std::string f = programFile();
  const size_t slash = f.rfind('/');
  if (slash != std::string::npos) f = f.substr(slash + 1);
  const size_t dot = f.rfind('.');
  // A program file "tool.bin" gives "tool.ini". A dot at the very start does not count as an
  // extension, so ".tool" gives ".tool.ini".
  if (dot != std::string::npos && dot > 0) f = f.substr(0, dot);
  if (f.empty()) f = "Kelo";
  return f + ".ini";
}

std::string GetUserSettingsFolder() {
  std::string config = envOr("XDG_CONFIG_HOME", "");
  if (config.empty() || config[0] != '/') config = homeFolder() + "/.config";
  const std::string folder = withSlash(config) + ProgramIdentity().MakerWord;
  // Merely asking for this path creates the folder, so even a caller that just wants to read can
  // get the exception.
  if (!makeDirs(folder)) throw ESettingsAbort();
  return withSlash(folder);
}

std::string GetUserIniPath() { return GetUserSettingsFolder() + GetIniFileName(); }

std::string GetProgramIniPath() { return SettingsProgramFolder() + GetIniFileName(); }

// The test accepts regular files, also through a link; a folder of that name does not select the
// program's side.
std::string ChooseIniPath(const std::string& programIniPath, const std::string& userIniPath) {
  return isFile(programIniPath) ? programIniPath : userIniPath;
}

std::unique_ptr<TIniFile> OpenUserIniFile() {
  // Tested before GetUserIniPath is called, since that call creates the user folder and may throw.
  // A portable installation thus needs no user folder; passing both paths to ChooseIniPath would
  // evaluate both.
  const std::string portable = GetProgramIniPath();
  if (isFile(portable)) return std::make_unique<TIniFile>(portable);
  return std::make_unique<TIniFile>(GetUserIniPath());
}

void SaveMemoryLimit(TIniFile& ini) {
  ini.WriteInt64("Program", "MaxMemoryAlloc", static_cast<int64_t>(GetMemoryLimit()));
}

void LoadMemoryLimit(const TIniFile& ini) {
  // The current limit is the default, so a missing key sets the same value again.
  const std::string t = ini.ReadString("Program", "MaxMemoryAlloc", std::to_string(GetMemoryLimit()));
  const int64_t v = StrToInt64(t);
  // A negative or zero limit would stop every allocation: keep the current one.
  if (v > 0) SetMemoryLimit(static_cast<uint64_t>(v));
}

// Styles 5 has bits 0 and 2 set, giving "0,2," before the last comma is dropped. Bits above 3 are
// not written.
void WriteFontStylesIni(TIniFile& ini, const std::string& section, const std::string& key, uint8_t styles) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    if (styles & (1u << i)) s += std::to_string(i) + ",";
  if (!s.empty()) s.pop_back();
  ini.WriteString(section, key, s);
}

// "0,2" gives 1 | 4 = 5. Items that are not whole integers, such as "2x", are skipped without
// being counted. Numbers out of range do count towards the four: "7,0,1,2,3" stops after the 2 and
// gives 7, without bit 3.
void ReadFontStylesIni(const TIniFile& ini, const std::string& section, const std::string& key, uint8_t& styles) {
  const std::string t = ini.ReadString(section, key, "");
  if (t.empty()) return;
  uint8_t result = 0;
  int taken = 0;
  size_t p = 0;
  while (p <= t.size() && taken < 4) {
    size_t c = t.find(',', p);
    if (c == std::string::npos) c = t.size();
    std::string item = t.substr(p, c - p);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    int n = -1;
    auto r = std::from_chars(item.data(), item.data() + item.size(), n);
    if (!item.empty() && r.ec == std::errc() && r.ptr == item.data() + item.size()) {
      ++taken;
      if (n >= 0 && n <= 3) result |= static_cast<uint8_t>(1u << n);
    }
    // After the last item p lies one past the text size, which ends the loop.
    p = c + 1;
  }
  // A non-empty text without a usable number clears the styles.
  styles = result;
}

void SaveEditorFont(TIniFile& ini) { SaveEditorFont(ini, EditorFontDefault()); }
void LoadEditorFont(const TIniFile& ini) { LoadEditorFont(ini, EditorFontDefault()); }

T3Vector DefaultBalloonViewRotation() { return T3Vector{-60.0, 0.0, 0.0}; }

// Set to the default on first use. Callers get the variable itself, so a change through the
// reference is seen by later saves and loads.
T3Vector& BalloonInitViewRotation() {
  static T3Vector rot = DefaultBalloonViewRotation();
  return rot;
}

void SaveBalloonViewRotation(TIniFile& ini, const T3Vector& rot) {
  // The load uses the same key spelling; changing it on one side would lose the stored rotation.
  ini.WriteString("Graphs", "BallonInitViewRot", balloonText(rot));
}

void LoadBalloonViewRotation(const TIniFile& ini, T3Vector& rot) {
  const std::string t = ini.ReadString("Graphs", "BallonInitViewRot", "");
  if (t.empty()) return;
  if (!parseThreeNumbers(t, rot)) rot = DefaultBalloonViewRotation();
}

void SaveBalloonViewRotation(TIniFile& ini) { SaveBalloonViewRotation(ini, BalloonInitViewRotation()); }
void LoadBalloonViewRotation(const TIniFile& ini) { LoadBalloonViewRotation(ini, BalloonInitViewRotation()); }

void SaveGraphInitialDir(const std::string& dir) { saveFolder("Program", "GraphInitialDir", dir); }
void LoadGraphInitialDir(std::string& dir) { loadFolder("Program", "GraphInitialDir", dir); }
void SaveColorMapFolder(const std::string& dir) { saveFolder("Styles", "CCFile_RecentPath", dir); }
void LoadColorMapFolder(std::string& dir) { loadFolder("Styles", "CCFile_RecentPath", dir); }
void SaveUserIconFolder(const std::string& dir) { saveFolder("Styles", "UserIcon_Filepath", dir); }
void LoadUserIconFolder(std::string& dir) { loadFolder("Styles", "UserIcon_Filepath", dir); }

void SaveTemplateFilename(TIniFile& ini, const std::string& name) {
  ini.WriteString("Styles", "TemplateFilename", name);
}

void LoadTemplateFilename(const TIniFile& ini, std::string& name) {
  name = ini.ReadString("Styles", "TemplateFilename", "");
}

void ReadTemplateFilename(std::string& name) {
  try {
    LoadTemplateFilename(*OpenUserIniFile(), name);
  } catch (...) {
    name.clear();
  }
}

void SaveNewControlStyleNames(TIniFile& ini, const std::vector<std::string>& names) {
  // The position in the vector is part of the key, so reordering the names gives stored styles to
  // other entries.
  for (size_t i = 0; i < names.size(); ++i) ini.WriteString("Styles", "StylenameNewControl_" + std::to_string(i), names[i]);
}

// The caller sizes the vector beforehand: its length decides how many keys are read, and its
// contents are the defaults. An empty vector loads nothing.
void LoadNewControlStyleNames(const TIniFile& ini, std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    names[i] = ini.ReadString("Styles", "StylenameNewControl_" + std::to_string(i), names[i]);
}

void SavePictureExportSettings(bool ctrlRightSide, int32_t format, const std::string& styleName,
                               const std::string& folder) {
  swallow([&] {
    const auto ini = OpenUserIniFile();
    ini->WriteBool("Export as Picture", "CtrlRightSide", ctrlRightSide);
    ini->WriteString("Export as Picture", "PicStylename", styleName);
    ini->WriteInteger("Graphs", "CopyPicSavePicFormat", format);
    ini->WriteString("Graphs", "CopyPicFolder", folder);
  });
}

void LoadPictureExportSettings(bool& ctrlRightSide, int32_t& format, std::string& styleName, std::string& folder) {
  // Values are assigned one by one, so an exception midway keeps those already read and leaves the
  // rest as the caller set them.
  swallow([&] {
    const auto ini = OpenUserIniFile();
    ctrlRightSide = ini->ReadBool("Export as Picture", "CtrlRightSide", ctrlRightSide);
    styleName = ini->ReadString("Export as Picture", "PicStylename", styleName);
    format = ini->ReadInteger("Graphs", "CopyPicSavePicFormat", format);
    folder = ini->ReadString("Graphs", "CopyPicFolder", folder);
  });
}

void SetHintFormShown(const std::string& formName) {
  swallow([&] { OpenUserIniFile()->WriteBool("Hint Forms", formName, true); });
}

// After an error the hint counts as not yet shown. A given ini is read directly and the settings
// file is not opened.
bool IsHintFormShown(const std::string& formName, const TIniFile* ini) {
  try {
    if (ini) return ini->ReadBool("Hint Forms", formName, false);
    return OpenUserIniFile()->ReadBool("Hint Forms", formName, false);
  } catch (...) {
    return false;
  }
}

void ReadIniSectionValues(const TIniFile& ini, const std::string& section, std::vector<std::string>& list) {
  std::vector<std::string> lines;
  ini.ReadSectionValues(section, lines);
  for (const std::string& l : lines) {
    // Splits at the first '=', so "k=a=b" yields "a=b". A line without one adds an empty string,
    // which keeps one entry per line.
    const size_t eq = l.find('=');
    list.push_back(eq == std::string::npos ? std::string() : l.substr(eq + 1));
  }
}

}  // namespace kelo
