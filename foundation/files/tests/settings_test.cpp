/*
 * Runs the settings routines on real ini files in a temporary folder and checks where the user's
 * file is found, how values are written as text and what a loader does when a value is missing or
 * unreadable. Some routines are handed a TIniFile, for which the tests use a separate local file;
 * others open the user file themselves, which the fixture steers through XDG_CONFIG_HOME. Round
 * trips change the variable between saving and loading, or load into a fresh one, so that a match
 * can only come from the file. The environment, the memory limit and the default editor font
 * belong to the whole process and are put back afterwards.
 */
#include "foundation/files/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"

namespace fs = std::filesystem;
using namespace kelo;

namespace {

// Points XDG_CONFIG_HOME at a fresh temporary folder for one test.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kelo_settings_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    const char* old = getenv("XDG_CONFIG_HOME");
    hadOld = old != nullptr;
    // The text is copied before setenv, which may invalidate the pointer from getenv. hadOld is
    // kept separately because a variable set to an empty text differs from one that is not set.
    if (old) oldValue = old;
    // The "config" folder does not exist yet, so a test can see whether the settings code creates
    // it.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    oldLimit = GetMemoryLimit();
  }
  void TearDown() override {
    if (hadOld)
      setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    SetMemoryLimit(oldLimit);
    fs::remove_all(dir);
  }
  TIniFile localIni() { return TIniFile(dir + "/local.ini"); }
  std::string dir, oldValue;
  bool hadOld = false;
  uint64_t oldLimit = 0;
};

TEST_F(SettingsTest, UserFileLivesUnderXdgConfigHomeAndFolderIsCreated) {
  EXPECT_EQ(GetIniFileName(), "Kelo.ini");
  // Asking for the folder also creates it, together with its missing parent, so this call has to
  // come before the directory check.
  EXPECT_EQ(GetUserSettingsFolder(), dir + "/config/Tumlex/");
  EXPECT_TRUE(fs::is_directory(dir + "/config/Tumlex"));
  EXPECT_EQ(GetUserIniPath(), dir + "/config/Tumlex/Kelo.ini");
  // No portable file lies next to the test program, so the user file is used.
  auto ini = OpenUserIniFile();
  // Opening only settles the name. The file appears with the first write, which the checks before
  // and after WriteString show.
  EXPECT_EQ(ini->FileName(), dir + "/config/Tumlex/Kelo.ini");
  EXPECT_FALSE(fs::exists(ini->FileName())) << "opening creates nothing";
  ini->WriteString("Program", "X", "1");
  EXPECT_TRUE(fs::exists(ini->FileName()));
}

TEST_F(SettingsTest, RelativeXdgConfigHomeFallsBackToHomeConfig) {
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", dir.c_str(), 1);
  // The XDG rules accept only absolute paths, so a relative one counts as not set and ".config"
  // under HOME is used. HOME is restored in this test, while XDG_CONFIG_HOME is left to TearDown.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(GetUserSettingsFolder(), dir + "/.config/Tumlex/");
  setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(SettingsTest, PortableFileNextToTheProgramWins) {
  const std::string programIni = dir + "/prog/Kelo.ini";
  const std::string userIni = dir + "/config/Tumlex/Kelo.ini";
  // Neither file exists at this point, so the user path is the answer even when there is nothing
  // to open yet.
  EXPECT_EQ(ChooseIniPath(programIni, userIni), userIni);
  fs::create_directories(dir + "/prog");
  std::ofstream(programIni) << "[Program]\n";
  EXPECT_EQ(ChooseIniPath(programIni, userIni), programIni);
  // A folder of that name is not a settings file.
  fs::remove(programIni);
  fs::create_directories(programIni);
  EXPECT_EQ(ChooseIniPath(programIni, userIni), userIni);
}

TEST_F(SettingsTest, UncreatableFolderAbortsSilentlyAndSelfOpeningRoutinesAbsorbIt) {
  // A file where the settings folder should be.
  std::ofstream(dir + "/blocker") << "x";
  // No folder can be created below a regular file, so asking for the settings folder must throw.
  setenv("XDG_CONFIG_HOME", (dir + "/blocker").c_str(), 1);
  EXPECT_THROW(GetUserSettingsFolder(), ESettingsAbort);
  EXPECT_NO_THROW(SetHintFormShown("Form_X"));
  EXPECT_FALSE(IsHintFormShown("Form_X"));
  std::string name = "keep";
  ReadTemplateFilename(name);
  // With no settings file to be had, the name is cleared instead of keeping what the caller passed
  // in; the graph folder below falls back to the documents folder.
  EXPECT_EQ(name, "");
  std::string folder;
  LoadGraphInitialDir(folder);
  EXPECT_EQ(folder, SettingsDocumentsFolder());
}

TEST_F(SettingsTest, MemoryLimitAbove32BitsRoundTrips) {
  TIniFile ini = localIni();
  // 6442450944 needs 33 bits. Cut to 32 bits it would come back as 2147483648, so the round trip
  // shows that the full width is stored and read.
  const uint64_t big = (uint64_t(1) << 31) * 3;  // 6 GiB
  SetMemoryLimit(big);
  SaveMemoryLimit(ini);
  // A different limit in between, so that only the stored value can bring the big one back.
  SetMemoryLimit(1000);
  LoadMemoryLimit(ini);
  EXPECT_EQ(GetMemoryLimit(), big);
  // Missing key keeps the current limit; a non-number raises the conversion error.
  TIniFile empty(dir + "/empty.ini");
  LoadMemoryLimit(empty);
  EXPECT_EQ(GetMemoryLimit(), big);
  ini.WriteString("Program", "MaxMemoryAlloc", "lots");
  EXPECT_THROW(LoadMemoryLimit(ini), EConvertError);
}

TEST_F(SettingsTest, FontStylesAsMemberLists) {
  TIniFile ini = localIni();
  // The style byte holds one flag per style, while the file lists member numbers: 0 bold, 1
  // italic, 2 underline, 3 strikeout. Bold with underline is therefore stored as "0,2".
  WriteFontStylesIni(ini, "Program", "DocFontStyle", fsBold | fsUnderline);
  EXPECT_EQ(ini.ReadString("Program", "DocFontStyle", "?"), "0,2");
  // No styles are stored as an empty text, which on reading leaves the caller's style as it is, as
  // the first case below shows.
  WriteFontStylesIni(ini, "Program", "None", 0);
  EXPECT_EQ(ini.ReadString("Program", "None", "?"), "");

  struct Case {
    const char* stored;
    uint8_t before;
    uint8_t after;
  } cases[] = {
      {"", fsBold, fsBold},                       // empty keeps the style
      {"1", fsBold | fsUnderline, fsItalic},      // exactly the listed members
      {"0,2", 0, fsBold | fsUnderline},
      {"3, 9, 1", 0, fsStrikeOut | fsItalic},     // numbers above 3 are ignored
      {"0,0,0,0,1", 0, fsBold},                   // only the first four numbers count
  };
  for (const Case& c : cases) {
    ini.WriteString("Program", "S", c.stored);
    // Each case starts from its own style, which separates replacing from adding: "1" read over
    // bold and underline must give italic alone.
    uint8_t st = c.before;
    ReadFontStylesIni(ini, "Program", "S", st);
    EXPECT_EQ(st, c.after) << "'" << c.stored << "'";
  }
}

TEST_F(SettingsTest, EditorFontAndCurveDefaultsThroughTheirRecords) {
  // The load and save routines accept this type local to the test, so they work on any record with
  // the members they use and do not depend on the program's own font record.
  struct Font {
    std::string Name = "Courier New";
    int32_t Size = 10;
    uint8_t Style = 0;
    uint32_t Color = 0xFF000008;
    uint32_t BkColor = 0x1FFFFFFF;
  } f;
  struct Defaults {
    std::string CurveNameStub = "G";
    int32_t CurveDrawType = 0, CurveSelDrawLimit = 0, LegendsDrawLimit = 32, CopyCurveTextModus = 0;
  } d;
  TIniFile ini = localIni();
  Font loaded;
  LoadEditorFont(ini, loaded);  // nothing stored: defaults stay
  EXPECT_EQ(loaded.Name, "Courier New");
  EXPECT_EQ(loaded.Color, 0xFF000008u);

  f.Name = "DejaVu Sans Mono";
  f.Size = 12;
  f.Style = fsItalic;
  f.Color = 0x00FF00;
  SaveEditorFont(ini, f);
  // The record still holds its defaults from the empty load above, so the new values must come
  // from the file.
  LoadEditorFont(ini, loaded);
  EXPECT_EQ(loaded.Name, f.Name);
  EXPECT_EQ(loaded.Size, 12);
  EXPECT_EQ(loaded.Style, fsItalic);
  EXPECT_EQ(loaded.Color, 0x00FF00u);
  EXPECT_EQ(loaded.BkColor, 0x1FFFFFFFu);

  d.CurveNameStub = "Curve";
  d.LegendsDrawLimit = 5;
  SaveGraphSettings(ini, d);
  Defaults back;
  LoadGraphSettings(ini, back);
  EXPECT_EQ(back.CurveNameStub, "Curve");
  EXPECT_EQ(back.LegendsDrawLimit, 5);
  // The fallback of -1 differs from the stored 0, which proves that the key was really written,
  // although its value equals the default.
  EXPECT_EQ(ini.ReadInteger("Graphs", "CurveDrawType", -1), 0);
}

TEST_F(SettingsTest, ProgramEditorFontRoundTrip) {
  TIniFile ini = localIni();
  // EditorFontDefault gives access to the one record the program shares, so it is copied here and
  // put back at the end for later tests.
  const TEditorFontRec saved = EditorFontDefault();
  EditorFontDefault().Name = "DejaVu Sans Mono";
  EditorFontDefault().Style = fsBold | fsStrikeOut;
  SaveEditorFont(ini);
  EXPECT_EQ(ini.ReadString("Program", "DocFontStyle", ""), "0,3");
  // Resetting the shared record first makes the load fill in the name and style from the file.
  EditorFontDefault() = TEditorFontRec{};
  LoadEditorFont(ini);
  EXPECT_EQ(EditorFontDefault().Name, "DejaVu Sans Mono");
  EXPECT_EQ(EditorFontDefault().Style, fsBold | fsStrikeOut);
  EXPECT_EQ(EditorFontDefault().BkColor, clNone) << "no background colour survives the round trip";
  EXPECT_EQ(EditorFontDefault().Color, clWindowText);
  EditorFontDefault() = saved;
}

TEST_F(SettingsTest, BalloonViewRotation) {
  TIniFile ini = localIni();
  SaveBalloonViewRotation(ini, T3Vector{-45.5, 10, 123456.789});
  // Numbers are written with five significant digits, so 123456.789 becomes 1.2346e+05 and is read
  // back as 123460. The round trip is exact only for values that fit in five digits.
  EXPECT_EQ(ini.ReadString("Graphs", "BallonInitViewRot", ""), "-45.5, 10, 1.2346e+05");
  T3Vector r{1, 2, 3};
  LoadBalloonViewRotation(ini, r);
  EXPECT_EQ(r, (T3Vector{-45.5, 10, 123460}));

  // A text must hold exactly three numbers. Anything else that is not empty gives the default of
  // -60, 0, 0, even when its first three numbers are readable, as in "1, 2, 3, 4".
  struct Case {
    const char* stored;
    T3Vector expected;
  } cases[] = {
      {"", T3Vector{1, 2, 3}},            // empty keeps the current rotation
      {"abc", T3Vector{-60, 0, 0}},       // unreadable: the default
      {"1, 2", T3Vector{-60, 0, 0}},
      {"1, 2, 3, 4", T3Vector{-60, 0, 0}},
      {"5,6,7", T3Vector{5, 6, 7}},
  };
  for (const Case& c : cases) {
    ini.WriteString("Graphs", "BallonInitViewRot", c.stored);
    // The starting value differs from the default, so keeping the rotation and falling back can be
    // told apart.
    T3Vector v{1, 2, 3};
    LoadBalloonViewRotation(ini, v);
    EXPECT_EQ(v, c.expected) << "'" << c.stored << "'";
  }
}

TEST_F(SettingsTest, SelfOpeningRoutinesUseTheUserFile) {
  SaveColorMapFolder("/data/maps/");
  std::string f;
  LoadColorMapFolder(f);
  EXPECT_EQ(f, "/data/maps/");
  LoadUserIconFolder(f);
  // The variable still held "/data/maps/" from the load before, so a missing folder key overwrites
  // the caller's value, unlike the picture export settings further down.
  EXPECT_EQ(f, SettingsDocumentsFolder()) << "missing key gives the documents folder";

  EXPECT_FALSE(IsHintFormShown("Form_Tip"));
  SetHintFormShown("Form_Tip");
  EXPECT_TRUE(IsHintFormShown("Form_Tip"));
  // A second object on the same path must already see the flag, so SetHintFormShown has written it
  // to disk and does not just keep it in memory.
  TIniFile direct(GetUserIniPath());
  EXPECT_TRUE(IsHintFormShown("Form_Tip", &direct));

  bool right = false;
  int32_t format = 3;
  std::string style = "S", folder = "/f";
  LoadPictureExportSettings(right, format, style, folder);
  EXPECT_EQ(format, 3) << "missing keys keep the current values";
  SavePictureExportSettings(true, 2, "Print", "/pics");
  LoadPictureExportSettings(right, format, style, folder);
  EXPECT_TRUE(right);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(style, "Print");
  EXPECT_EQ(folder, "/pics");
}

TEST_F(SettingsTest, StyleNamesTemplateAndSectionValues) {
  TIniFile ini = localIni();
  SaveNewControlStyleNames(ini, {"Default", "Polar"});
  std::vector<std::string> names{"a", "b", "c"};
  LoadNewControlStyleNames(ini, names);
  // Two names were stored for a list of three, so the third entry has no key and keeps its "c".
  EXPECT_EQ(names, (std::vector<std::string>{"Default", "Polar", "c"}));
  SaveTemplateFilename(ini, "/styles/t.kst");
  std::string t;
  LoadTemplateFilename(ini, t);
  EXPECT_EQ(t, "/styles/t.kst");

  std::vector<std::string> values{"keep"};
  ReadIniSectionValues(ini, "Styles", values);
  // The values are appended to what the list already holds, in the order they were written. The
  // template name comes last because it is stored in the same "Styles" section as the style names.
  EXPECT_EQ(values, (std::vector<std::string>{"keep", "Default", "Polar", "/styles/t.kst"}));
}

}  // namespace
