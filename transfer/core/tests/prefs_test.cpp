/*
 * Checks that import and export preferences survive the trip through settings files, that
 * malformed stored values are replaced and that a failed save is reported. The fixture points
 * XDG_CONFIG_HOME at a temporary folder and resets the preference records around each test,
 * because those records are shared by the whole process. Tests that pass a TIniFile work on
 * test.ini in that folder; calls without one go to the file named by GetUserIniPath. The usual
 * path is write, reset, read back, compare: without the reset, values still in memory would hide a
 * failed read.
 */
#include "transfer/core/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/files/settings.h"
#include "platform/ui_services.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    Root = fs::temp_directory_path() / ("kelo_prefs_" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv below, which may invalidate the pointer getenv returned. HadConfig
    // tells an unset variable from an empty one, so that TearDown can restore either.
    OldConfig = old ? old : "";
    HadConfig = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
    ResetImportPreferences();
    ResetExportPreferences();
  }
  void TearDown() override {
    if (HadConfig)
      ::setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    ResetImportPreferences();
    ResetExportPreferences();
    fs::remove_all(Root);
  }
  std::string Ini() const { return (Root / "test.ini").string(); }
  std::string Slurp(const std::string& Path) const {
    std::ifstream in(Path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // TIniFile opens it; earlier content is replaced.
  void WriteText(const std::string& Text) const { std::ofstream(Ini()) << Text; }

  fs::path Root;
  std::string OldConfig;
  bool HadConfig = false;
};

TEST_F(PrefsTest, WritesTheImportKeysInOrderAndReadsThemBack) {
  TIniFile ini(Ini());
  WriteImportPrefs(ini, "/data/icf");
  std::vector<std::string> keys;
  ini.ReadSection("Wek", keys);
  const std::vector<std::string> expected = {
      "Default_xRange_Enabled", "Default_xRange_min", "Default_xRange_max", "Default_xAxisType",
      "Default_LevelImpType", "WantsDialogAlways", "WantsParamDialogAlwaysGraph", "WantsParamDialogAlwaysContour",
      "AllowCtrlFilesForText", "AllowCtrlFilesForStream", "EnableGlobalCtrlFiles", "EnableLocalCtrlFiles",
      "TimeSeparator", "DateSeparator", "DateFormat", "Clio_SinV6_NumHarmonics", "Clio_SinV10_NumHarmonics",
      "Clio_SinV10_RubBuzz", "ImportCtrlDir"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(ini.ReadString("Wek", "Default_xAxisType", ""), "log");
  EXPECT_EQ(ini.ReadString("Wek", "Default_xRange_max", ""), "20000");

  // A reference to the shared record: WriteImportPrefs takes no record and picks up these changes.
  TWekImportPrefRec& p = ImportPrefs();
  // Every field away from its default, so that each one has to be read back.
  p.Default_xRange_Enabled = !p.Default_xRange_Enabled;
  p.Default_xRange = {31.5, 16000.5};
  p.Default_xAxisType = st_LogIsoBandsPos;
  p.DateSeparator = '/';
  p.DateFormat = dfmt_YMD;
  p.AllowCtrlFilesForStream = true;
  p.Clio_SinV10_NumHarmonics = 7;
  // A copy, since p still refers to the record that the reset below changes.
  const TWekImportPrefRec written = p;
  WriteImportPrefs(ini, "");  // an empty folder is not written: the old one stays
  ResetImportPreferences();
  std::string dir = "unchanged";
  ReadImportPrefs(ini, dir);
  EXPECT_EQ(ImportPrefs(), written);
  EXPECT_EQ(dir, "/data/icf");
}

TEST_F(PrefsTest, ReadingToleratesOddValues) {
  // Words are matched without regard to case, and an unknown one gives st_Linear. The default is
  // written as "log", so "bogus" does not simply keep the default.
  struct Case {
    const char* Stored;
    int32_t Type;
  } cases[] = {{"Logarithmic (+)", st_LogPos}, {"LOG", st_LogPos}, {"oct", st_LogIsoBandsPos},
               {"linear", st_Linear}, {"bogus", st_Linear}};
  for (const Case& c : cases) {
    // Empty separators, a bound that is no number and date format 9 must each give the fixed value
    // expected below.
    WriteText(std::string("[Wek]\nDefault_xAxisType=") + c.Stored +
              "\nTimeSeparator=\nDateSeparator=\nDefault_xRange_min=abc\nDateFormat=9\n");
    ResetImportPreferences();
    std::string dir;
    ReadImportPrefs(TIniFile(Ini()), dir);
    EXPECT_EQ(ImportPrefs().Default_xAxisType, c.Type) << c.Stored;
    EXPECT_EQ(ImportPrefs().TimeSeparator, ':');
    EXPECT_EQ(ImportPrefs().DateSeparator, '.');
    EXPECT_EQ(ImportPrefs().Default_xRange.Min, 20.0);
    EXPECT_EQ(ImportPrefs().DateFormat, dfmt_DMY);
    EXPECT_EQ(dir, "");
  }
}

TEST_F(PrefsTest, SingleValuesUseTheUserSettingsFile) {
  WriteImportDirectory("/meas/2024");
  WriteImportCtrlFilename("/icf/desk.txt");
  WriteBallonImportSettings("/balloons", "txt", "b.keli", true);
  // The variables start with values other than those stored, so a read that does nothing fails the
  // test.
  std::string dir, name, root = "r", ext = "e", icf = "i";
  bool sub = false;
  ReadImportDirectory(dir);
  ReadImportCtrlFilename(name);
  ReadBallonImportSettings(root, ext, icf, sub);
  EXPECT_EQ(dir, "/meas/2024");
  EXPECT_EQ(name, "/icf/desk.txt");
  EXPECT_EQ(root, "/balloons");
  EXPECT_EQ(ext, "txt");
  EXPECT_EQ(icf, "b.keli");
  EXPECT_TRUE(sub);
  std::string ctrl = "x";
  ReadImportCtrlDir(true, ctrl);
  EXPECT_EQ(ctrl, "");
  EXPECT_TRUE(SaveImportPrefs("/global/icf"));
  ReadImportCtrlDir(true, ctrl);
  EXPECT_EQ(ctrl, "/global/icf");
  EXPECT_NE(Slurp(GetUserIniPath()).find("[Wek]"), std::string::npos);
}

class RecordingUI : public platform::IUIServices {
 public:
  // Keeps the message and answers with the default passed in, so no dialog waits for a user.
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int def) override {
    Texts.push_back(text);
    return def;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
  std::vector<std::string> Texts;
};

TEST_F(PrefsTest, FailedSaveIsShown) {
  // The settings file's place is taken by a folder: the save cannot succeed.
  fs::create_directories(GetUserIniPath() + "/blocked");
  RecordingUI ui;
  platform::SetUIServices(&ui);
  EXPECT_FALSE(SaveImportPrefs("/x"));
  // Detached before the ASSERT, which can leave the function and end the life of ui while it is
  // still registered.
  platform::SetUIServices(nullptr);
  ASSERT_EQ(ui.Texts.size(), 1u);
  EXPECT_EQ(ui.Texts[0].rfind("Unfortunately unable to save file \n", 0), 0u) << ui.Texts[0];
  std::string dir;
  ReadImportDirectory(dir);  // a read error gives the documents folder
  EXPECT_EQ(dir, SettingsDocumentsFolder());
}

TEST_F(PrefsTest, ExportPreferencesAndPerEngineSettings) {
  TIniFile ini(Ini());
  ExportPrefs().Extension[2] = "mm";
  ExportPrefs().NumPrec = 12;
  ExportPrefs().MatLab_DatasetDesc = "set";
  const TExportPrefRec written = ExportPrefs();
  WriteExportPrefs(ini);
  EXPECT_EQ(ini.ReadString("Export_Prefs", "Extension_MatLab", ""), "mm");
  // The fallback "?" shows that the key is written even though its value is empty.
  EXPECT_EQ(ini.ReadString("Export_Prefs", "DataEndStr_PlainText", "?"), "");
  EXPECT_EQ(ini.ReadInteger("Export_Setting", "NumPrec", 0), 12);
  ResetExportPreferences();
  ReadExportPrefs(ini);
  EXPECT_EQ(ExportPrefs(), written);

  TExportSettingsRec curves = DefaultExportSettings(false), contour = DefaultExportSettings(true);
  EXPECT_FALSE(curves.ExportParams);
  EXPECT_TRUE(contour.ExportParams);
  curves.Format = 2;
  curves.ExportParams = true;
  WriteExportSettings(ini, false, curves);
  contour.ExportParams = false;
  // ExportParams has one key per engine, the contour one ending in _Contour, so this second write
  // leaves the curves' value alone.
  WriteExportSettings(ini, true, contour);
  // Here and in the next check the fallback is the opposite of the expected value, so a missing
  // key fails.
  EXPECT_TRUE(ini.ReadBool("Export_Setting", "ExportParams", false));
  EXPECT_FALSE(ini.ReadBool("Export_Setting", "ExportParams_Contour", true));
  EXPECT_FALSE(ini.ValueExists("Export_Setting", "TryMatrix_Contour"));
  TExportSettingsRec back = DefaultExportSettings(true);
  ReadExportSettings(ini, true, back);
  EXPECT_EQ(back.Format, 0);  // the last write (the contour engine's) holds the shared format
  EXPECT_FALSE(back.ExportParams);
  TExportSettingsRec backCurves = DefaultExportSettings(false);
  ReadExportSettings(ini, false, backCurves);
  EXPECT_TRUE(backCurves.ExportParams);
}

}  // namespace
}  // namespace kelo
