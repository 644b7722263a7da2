/*
 * Round-trips the desktop, editor and graph settings through INI files and pins down what a read
 * does with missing, malformed or out-of-range entries. A typical test writes a small text with
 * WriteIni, reads it into a record or into the program-wide values, and compares. Those
 * program-wide values are shared state, so a round trip has to change them between writing and
 * reading. The last test runs the combined loader over a file with bad entries in two groups.
 */
#include <gtest/gtest.h>

#include "app/prefs/genprefs.h"
#include "app/prefs/tests/prefs_test_support.h"
#include "foundation/files/inifile.h"
#include "foundation/text/strings.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;
using kelo::testing::PrefsTest;

namespace {

TEST_F(PrefsTest, DesktopColoursRoundTripAndParse) {
  TWekDesktopColorsRec rec;
  EXPECT_EQ(rec.Colors[0], 0x1FFFFFFFu);
  rec.Colors = {0x0000FF, 0x80000005, clNone};
  rec.GradientDirection = 7;  // "Vertical Box"
  const std::string path = WriteIni("");
  {
    TIniFile ini(path);
    WriteDesktopColors(ini, rec);
  }
  TIniFile ini(path);
  // Colours are stored as signed 32-bit decimals: 0x80000005 is 2147483653, and less 2^32 that
  // gives -2147483643.
  EXPECT_EQ(ini.ReadString("Desktop", "Colors", ""), "255,-2147483643,536870911");
  TWekDesktopColorsRec back;
  ReadDesktopColors(ini, back);
  EXPECT_EQ(back, rec);
  EXPECT_STREQ(GradientDirectionNames[back.GradientDirection], "Vertical Box");

  // A fourth number is ignored, and a short list leaves the remaining colours at clNone. Direction
  // 9 is accepted, while 10 falls back to 0.
  const struct {
    const char* Text;
    TColor C0, C1, C2;
    int Dir;
  } cases[] = {
      {"[Desktop]\nColors= 1, 2 ,3,4\n[Program]\nGradientDirection=9\n", 1, 2, 3, 9},
      {"[Desktop]\nColors=65280\n[Program]\nGradientDirection=10\n", 65280, clNone, clNone, 0},
      {"", clNone, clNone, clNone, 0},
  };
  for (const auto& c : cases) {
    TWekDesktopColorsRec r;
    r.Colors[2] = 5;  // reading starts from the initial record
    ReadDesktopColors(TIniFile(WriteIni(c.Text)), r);
    EXPECT_EQ(r.Colors[0], c.C0) << c.Text;
    EXPECT_EQ(r.Colors[1], c.C1) << c.Text;
    EXPECT_EQ(r.Colors[2], c.C2) << c.Text;
    EXPECT_EQ(r.GradientDirection, c.Dir) << c.Text;
  }
  // Unlike a short list, a word, an empty item or a number beyond 32 bits is not replaced by
  // clNone but raises.
  for (const char* bad : {"1,red,3", "1,,3", "99999999999"}) {
    TWekDesktopColorsRec r;
    EXPECT_THROW(ReadDesktopColors(TIniFile(WriteIni(std::string("[Desktop]\nColors=") + bad + "\n")), r),
                 EConvertError)
        << bad;
  }
}

TEST(DesktopColours, GradientShowsUnlessBothPanelColoursAreNone) {
  TWekDesktopColorsRec r;
  EXPECT_FALSE(DesktopGradientVisible(r));
  r.Colors[2] = 0xFF;  // the tree pane does not count
  EXPECT_FALSE(DesktopGradientVisible(r));
  // Black, 0, is a real colour here; one panel colour other than clNone is enough.
  r.Colors[1] = 0;
  EXPECT_TRUE(DesktopGradientVisible(r));
}

TEST_F(PrefsTest, EditorPrefsRoundTripWithLargeMemoryLimits) {
  GeneralPrefs().SnapToGrid = false;
  GeneralPrefs().ShowFormattingMarks = true;
  SetMarginUnits(lu_Inch);
  SetMemoryLimitMB(1024);
  EditorFontDefault().Name = "DejaVu Serif";
  const std::string path = WriteIni("");
  {
    TIniFile ini(path);
    WriteEditorPrefs(ini);
  }
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Program", "MaxMemoryAlloc", ""), "1073741824");
  EXPECT_EQ(ini.ReadString("Editor", "ShowFormattingMarks", ""), "1");
  EXPECT_EQ(ini.ReadString("Program", "DocFontName", ""), "DejaVu Serif");

  InitGeneralPrefs();
  SetMarginUnits(lu_Millimeter);
  // Units and limit now differ from what the file holds, so the checks below depend on the read.
  SetMemoryLimitMB(1);
  ReadEditorPrefs(ini);
  EXPECT_FALSE(GeneralPrefs().SnapToGrid);
  EXPECT_TRUE(GeneralPrefs().ShowFormattingMarks);
  EXPECT_EQ(MarginUnits(), lu_Inch);
  EXPECT_EQ(MemoryLimitMB(), 1024u);

  // 2048 MB is 2^31 bytes, one past the signed 32-bit maximum, and 4096 MB is 2^32, one past the
  // unsigned one, so the byte count needs 64 bits both ways.
  for (uint64_t mb : {2048u, 4096u, 65536u}) {
    SetMemoryLimitMB(mb);
    {
      TIniFile w(path);
      WriteEditorPrefs(w);
    }
    SetMemoryLimitMB(1);
    ReadEditorPrefs(ini);
    EXPECT_EQ(GetMemoryLimit(), mb << 20) << mb;
  }
  ini.WriteString("Program", "MaxMemoryAlloc", "lots");
  EXPECT_THROW(ReadEditorPrefs(ini), EConvertError);
  ini.WriteString("Program", "MaxMemoryAlloc", "2147483648");
  // The unknown unit 9 keeps the current inch, while the valid limit beside it is still taken:
  // 2147483648 >> 20 = 2048.
  ini.WriteInteger("Program", "MarginUnits", 9);
  ReadEditorPrefs(ini);
  EXPECT_EQ(MarginUnits(), lu_Inch);
  EXPECT_EQ(MemoryLimitMB(), 2048u);
}

TEST_F(PrefsTest, GraphPrefsAndBalloonRotation) {
  TIniFile ini(WriteIni("[Graphs]\nCurveDrawType=1\nLegendsDrawLimit=5\nBallonInitViewRot=10, -20.5, 30\n"));
  ReadGraphPrefs(ini);
  EXPECT_EQ(CurveDefaults().CurveDrawType, 1);
  EXPECT_EQ(CurveDefaults().LegendsDrawLimit, 5);
  EXPECT_EQ(CurveDefaults().CurveNameStub, "G");
  EXPECT_EQ(BalloonInitViewRot(), (T3Vector{10, -20.5, 30}));
  ini.WriteString("Graphs", "BallonInitViewRot", "");
  ReadGraphPrefs(ini);
  EXPECT_EQ(BalloonInitViewRot(), (T3Vector{10, -20.5, 30}));  // empty keeps
  // One unreadable number discards the whole triple: the result is the default -60, 0, 0, without
  // the 10.
  ini.WriteString("Graphs", "BallonInitViewRot", "10, twenty");
  ReadGraphPrefs(ini);
  EXPECT_EQ(BalloonInitViewRot(), (T3Vector{-60, 0, 0}));

  CurveDefaults().CopyCurveTextModus = 1;
  BalloonInitViewRot() = {-45, 5, 0};
  EXPECT_TRUE(SaveGraphPrefs());
  TIniFile user(UserIni());
  EXPECT_EQ(user.ReadInteger("Graphs", "CopyCurveTextModus", 0), 1);
  EXPECT_EQ(user.ReadString("Graphs", "BallonInitViewRot", ""), "-45, 5, 0");
}

TEST_F(PrefsTest, FailedGraphSaveShowsTheSaveError) {
  kelo::testing::TScriptedUI ui;
  platform::SetUIServices(&ui);
  std::filesystem::create_directories(FDir + "/config/Tumlex/Kelo.ini");  // a folder where the file should be
  EXPECT_FALSE(SaveGraphPrefs());
  // Must come before the ASSERT, which can return early and would leave the pointer aimed at the
  // destroyed local ui.
  platform::SetUIServices(nullptr);
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("Unfortunately unable to save file \n", 0), 0u) << ui.Messages[0];
}

TEST_F(PrefsTest, LoadAllReadsEveryGroupAndSurvivesABadOne) {
  TIniFile ini(WriteIni("[Program]\nMaxMemoryAlloc=bad\nSnapToGrid=0\n[Graphs]\nCurveSelDrawLimit=77\n"
                        "[WekProcParam]\nLogSamSmo_Sam_N_Pol=64\n[WekProcParam_Pref]\nLinNmax=1000\n"
                        "[Desktop]\nColors=1,x\n"));
  TWekDesktopColorsRec desk;
  desk.GradientDirection = 3;
  LoadAllPreferences(ini, desk);
  EXPECT_EQ(CurveDefaults().CurveSelDrawLimit, 77);
  EXPECT_FALSE(GeneralPrefs().SnapToGrid);
  // The key suffix _Pol selects row 1.
  EXPECT_EQ(ProcParamDefaults()[1].SamSmo.LogSamSmo_Sam_N, 64);
  // 1000 is raised to the FFT size 1024.
  EXPECT_EQ(FFTSamplingLimits().LinNmax, 1024);
  // The bad colour list also discards the direction 3 set before the call.
  EXPECT_EQ(desk, TWekDesktopColorsRec{});
}

}  // namespace
