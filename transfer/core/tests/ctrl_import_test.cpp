/*
 * Checks how an import gathers its settings from a control file, from lines inside the data file
 * and from guesses about the values. The usual path is to set the file name, apply the control
 * file, cut the line range, tokenise, read the keys and finally derive what is still open. Each
 * key carries a state telling where its value came from, and derivation leaves given keys alone.
 * Import preferences are global to the process, so tests depending on them reset them first. The
 * derivation tests pass value ranges directly to DeriveAll, so their sample rows need not agree
 * with those ranges.
 */
#include <unistd.h>
#include "transfer/core/ctrl_import.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/formula/parser.h"
#include "foundation/text/units.h"

namespace kelo {
namespace {

// Splits Text into numbered lines and tokenises them through C. This also changes C: settings such
// as date separators and block markers found on the way are stored in its Interpreter.
std::vector<TWekLineStrings> Tokenised(TWekCtrlImport& C, const std::string& Text) {
  std::vector<TWekLineStrings> lines;
  C.TokeniseLines(SplitAndNumberLines(Text), lines);
  return lines;
}

TEST(CtrlImport, DesktopFileAppliesWithWarningWhenItsFilterMisses) {
  struct Case {
    const char* Text;
    bool Warning;
  } cases[] = {{"Extension=csv\nData_Domain=Time\n", true},
               {"DesktopCheckWithLinkFilter=false\nExtension=csv\nData_Domain=Time\n", false}};
  // In both cases the extension csv does not fit m.txt, yet the desktop file is still applied and
  // its domain taken over. The filter check only decides whether a warning is added.
  for (const Case& c : cases) {
    const auto files = TWekImportCtrlFiles::CreateDesktop(c.Text);
    TWekCtrlImport s(ft_Text, -1, false, files.get());
    s.SetFileName("/data/m.txt");
    s.ApplyControlFile("x\r\n...");
    ASSERT_EQ(s.Reader, files->DesktopReader());
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Time);
    EXPECT_EQ(s.KeyState(wk_Data_Domain), ks_CtrlFile);
    EXPECT_EQ(s.HasWarnings(), c.Warning) << c.Text;
    if (c.Warning) {
      EXPECT_EQ(s.Messages()[0].Text, "Currently used ICF Link Filter would not match imported data-file(s):\r\n/data/m.txt");
    }
    // Neither text has an ICF_Filename line, so the file information records an empty name for the
    // desktop slot.
    EXPECT_EQ(s.FileInfo->Slots[icf_Desktop].IcfFileName, "");
  }
  // No collection, or neither a name nor a head: nothing happens.
  TWekCtrlImport none(ft_Text, -1, false, nullptr);
  none.ApplyControlFile("head");
  EXPECT_EQ(none.Reader, nullptr);
}

TEST(CtrlImport, SourcesAndFileInformation) {
  ResetImportPreferences();
  const auto folders = TWekImportCtrlFiles::Create("", "");
  const auto desktop = TWekImportCtrlFiles::CreateDesktop("Extension=txt\n");
  TWekCtrlImport none(ft_Text, -1, false, nullptr), automatic(ft_Text, -1, false, folders.get()),
      desk(ft_Text, -1, false, desktop.get());
  // A null collection switches control files off. A folder collection serves text, but streams
  // only if the preference allows it, while a desktop collection serves streams even with default
  // preferences.
  EXPECT_FALSE(none.UsesIcfForText());
  EXPECT_TRUE(automatic.UsesIcfForText());
  EXPECT_FALSE(automatic.UsesIcfForStream());  // off by default
  EXPECT_TRUE(desk.UsesIcfForStream());

  const std::string file = ::testing::TempDir() + "kelo_fileinfo_" + std::to_string(getpid()) + ".txt";
  std::ofstream(file) << "1 2\n";
  const TDateTime before = NowDateTime();
  TWekCtrlImport s(ft_Text, -1, false, nullptr);
  s.SetFileName(file);
  s.SetFileInfo("head");
  // TDateTime counts days, so 5.0 / 86400 allows five seconds between taking the time and writing
  // the file.
  EXPECT_NEAR(s.FileInfo->Date, before, 5.0 / 86400);
  EXPECT_EQ(s.FileInfo->HeadText, "head");
  std::remove(file.c_str());
  TWekCtrlImport clip(ft_Text, -1, false, nullptr);
  // Clipboard data has no file to take a date from, so the current time is expected instead.
  clip.SourceKind = sk_Clipboard;
  clip.SetFileInfo("");
  EXPECT_NEAR(clip.FileInfo->Date, before, 5.0 / 86400);
}

TEST(CtrlImport, DataFileKeyOverridesOneKeyOnly) {
  const auto files = TWekImportCtrlFiles::CreateDesktop(
      "Extension=txt\nData_Domain=Time\nData_Format=Real\nStartLine=2\nWantsDialog=true\n");
  TWekCtrlImport s(ft_Text, -1, false, files.get());
  s.SetFileName("/data/m.txt");
  s.ApplyControlFile("");
  EXPECT_TRUE(s.WantsDialog);
  EXPECT_EQ(s.Interpreter.StartLine, 2);
  // These lines play the part of settings embedded in the data file. They are read after the
  // control file, so a repeated key such as Data_Domain changes from Time to Frequency, and its
  // state changes with it.
  const auto lines = Tokenised(s, "StartLine=7\nData_Domain=Frequency\nGraph_Caption=\"My caption\"\nData_vScale=2\n");
  s.ReadGeneralFromData(lines);
  s.ReadDataFromData(lines);
  EXPECT_EQ(s.Interpreter.StartLine, 2);  // line settings are not taken from the data file
  EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
  EXPECT_EQ(s.KeyState(wk_Data_Domain), ks_DataFile);
  EXPECT_EQ(s.Data.Format, df_Real);
  // Overriding is done key by key: Data_Format does not occur in the data lines and therefore
  // keeps both its value and its origin from the control file.
  EXPECT_EQ(s.KeyState(wk_Data_Format), ks_CtrlFile);
  EXPECT_EQ(s.Graph.Caption, "My caption");
  EXPECT_TRUE(s.DataScaling.V.Active);
  EXPECT_EQ(s.CurveScaling.DataKind.Domain, dom_Frequency);  // curve scaling follows the data

  // A broken value is reported per key, a broken structure as the general error.
  TWekCtrlImport t(ft_Text, 0, false, nullptr);
  t.ReadDataFromData(Tokenised(t, "Data_Domain=Sideways\n"));
  EXPECT_EQ(t.KeyState(wk_Data_Domain), ks_Error);
  EXPECT_TRUE(t.HasPlainMessages());
  EXPECT_TRUE(t.WantsDialog);  // no format given
}

TEST(CtrlImport, TokeniseLinesCarriesSettingsToTheFollowingLines) {
  TWekCtrlImport s(ft_Text, -1, false, nullptr);
  // Settings must take effect while the lines are being tokenised, not afterwards. The separator
  // from lines[0] is what lets lines[1] be read as a date, and the marker text defined in lines[2]
  // is what makes lines[3] a data start.
  const auto lines = Tokenised(s, "DateSeparator=/\n01/02/2024 1\nStartString_Data=DATA\nDATA\n1 2\n");
  EXPECT_EQ(s.Interpreter.Date.DateSeparator, '/');
  EXPECT_TRUE(lines[1].HasDateValues());
  EXPECT_EQ(s.Interpreter.BlockMarkers[2], "DATA");
  EXPECT_TRUE(lines[3].HasMarker(bm_DataStart));
}

TEST(CtrlImport, LineRange) {
  struct Case {
    // Start and Last count from 1, while the kept ids count from 0. With Modus 1, Last counts from
    // the end: for seven lines and Last=2 the final line kept is number 6, id 5. A Last of 0 sets
    // no limit, and a Last of 9 beyond the end keeps everything, but counted from the end it is an
    // error. Start=8, just past the end, gives an empty result, whereas Start=9 throws.
    int32_t Start, Last, Modus;
    std::vector<int32_t> Kept;  // ids; empty with Error
    bool Error;
  } cases[] = {
      {0, 0, 0, {0, 1, 2, 3, 4, 5, 6}, false}, {3, 5, 0, {2, 3, 4}, false}, {0, 2, 1, {0, 1, 2, 3, 4, 5}, false},
      {3, 2, 1, {2, 3, 4, 5}, false},         {0, 9, 0, {0, 1, 2, 3, 4, 5, 6}, false},
      {7, 0, 0, {6}, false},                  {8, 0, 0, {}, false},         {9, 0, 0, {}, true},
      {0, 9, 1, {}, true},                    {5, 3, 0, {}, true},
  };
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, -1, false, nullptr);
    s.Interpreter.StartLine = c.Start;
    s.Interpreter.LastLine = c.Last;
    s.Interpreter.LastLineModus = c.Modus;
    // ApplyLineRange cuts the vector in place, so each case needs fresh lines. The surviving lines
    // keep their original ids, which is what the comparison relies on.
    TWekTextLines lines = SplitAndNumberLines("a\nb\nc\nd\ne\nf\ng");
    if (c.Error) {
      EXPECT_THROW(s.ApplyLineRange(lines), Exception) << c.Start << "/" << c.Last << "/" << c.Modus;
      continue;
    }
    s.ApplyLineRange(lines);
    std::vector<int32_t> ids;
    for (const TWekTextLine& l : lines) ids.push_back(l.Id);
    EXPECT_EQ(ids, c.Kept) << c.Start << "/" << c.Last << "/" << c.Modus;
  }
}

TEST(CtrlImport, CurveParameters) {
  TWekCtrlImport s(ft_Text, -1, false, nullptr);
  s.SetFileName("/data/m.txt");
  s.ReadDataFromData(Tokenised(s, "Param_Coord_x1=15\nParam_Coord_x2=10,20\nParam_Coord_Type=Spherical\n"));
  s.FileInfo->Date = 45000.5;
  TCurveExtParamRec p;
  int32_t angular = -1;
  // The curve index counts from 0. Parameter x1 has a single value, which serves any curve, so
  // curve 1 gets 15; x2 has one value per curve, so curve 1 gets the second, 20.
  s.FillCurveParams(1, p, angular);
  EXPECT_EQ(p.ParamValues[0], 15.0);
  EXPECT_EQ(p.ParamValues[1], 20.0);
  EXPECT_EQ(p.CoordSystem, cs_Spherical);
  EXPECT_EQ(p.Date, 45000.5);
  EXPECT_EQ(angular, -1);
  try {
    // Curve 2 would need a third value of x2, and there are only two, so filling must throw rather
    // than reuse one.
    s.FillCurveParams(2, p, angular);
    FAIL() << "no error";
  } catch (const Exception& e) {
    // rfind with position 0 finds the text only at the very start, so this compares the beginning
    // of the message and leaves its remainder open.
    EXPECT_EQ(std::string(e.what()).rfind("Number of values in parameter x2 does not fit number of curves in m.txt", 0), 0u);
  }
}

TEST(CtrlImport, BinarySetup) {
  // The braces set the whole block to zero, so a test only writes the bytes it cares about. The
  // zeros also end the legend copied to offset 96, because memcpy takes its eight letters without
  // a terminator.
  std::array<uint8_t, ReaderSetupSize> raw{};
  raw[2] = 5;     // complex
  raw[12] = st_LogPos;
  raw[13] = ut_Frequency;
  raw[95] = ut_Pressure;
  std::memcpy(&raw[96], "Pressure", 8);
  raw[176] = 2;
  raw[177] = 1;
  TWekCtrlImport s(ft_Proprietary, 0, false, nullptr);
  s.SetFileName("/data/m.dat");
  s.ApplyBinarySetup(DecodeReaderSetup(raw), 0);
  EXPECT_EQ(s.Data.Format, df_Complex);
  EXPECT_TRUE(s.Data.IsComplex);
  EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
  EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
  EXPECT_EQ(s.Graph.Axes[0].Legend, UnitTypeName(ut_Frequency));
  EXPECT_EQ(s.Graph.Axes[0].Type, st_Linear);  // the default x range is on
  // The axis type stored in the block is not adopted here, and its key stays open. A later
  // derivation may therefore still choose the type.
  EXPECT_EQ(s.KeyState(wk_Graph_xAxis_Type), ks_NotGiven);
  EXPECT_EQ(s.Graph.Axes[2].Legend, "Pressure");
  EXPECT_EQ(s.Graph.BodeType, bt_LeveldB);
  EXPECT_EQ(s.KeyState(wk_Data_BaseUnit), ks_DataFile);
  EXPECT_FALSE(s.WantsDialog);

  std::array<uint8_t, ReaderSetupSize> plain{};
  plain[178] = 1;
  TWekCtrlImport t(ft_Proprietary, 0, false, nullptr);
  // With this block the file name ending .TIM goes with the time domain. The reader u below gets
  // the same bytes, but no file name and 2 as second argument, and ends up in the frequency
  // domain.
  t.SetFileName("/data/impulse.TIM");
  t.ApplyBinarySetup(DecodeReaderSetup(plain), 0);
  EXPECT_EQ(t.Data.DataKind.Domain, dom_Time);
  EXPECT_EQ(t.Data.AbscUnit, ut_Time);
  EXPECT_EQ(t.KeyState(wk_Data_BaseUnit), ks_NotGiven);
  EXPECT_TRUE(t.WantsDialog);
  TWekCtrlImport u(ft_Proprietary, 0, false, nullptr);
  u.ApplyBinarySetup(DecodeReaderSetup(plain), 2);
  EXPECT_EQ(u.Data.DataKind.Domain, dom_Frequency);
}

TEST(CtrlImport, ImposedDataKindAndFormula) {
  TWekCtrlImport s(ft_Text, 0, false, nullptr);
  // Imposing a data kind marks the format as given, so derivation will not replace it. The
  // reference of 0.0 is turned into 1.0, and the curve scaling receives the same level type as the
  // data.
  s.SetDataKind(TDataKindRec{dom_Frequency, dbl_Impedance10, 0.0}, df_Ampl_Phase, 2);
  EXPECT_TRUE(s.IsKeyGiven(wk_Data_Format));
  EXPECT_TRUE(s.IsGraphType(gk_Polar));
  EXPECT_EQ(s.GivenGraphKind(), 2);
  EXPECT_EQ(s.Data.DataKind.Reference, 1.0);
  EXPECT_EQ(s.CurveScaling.DataKind.DBLevelType, dbl_Impedance10);
  // Zeros take the imposed choice back: the format key is open again and no graph kind is given.
  s.SetDataKind(TDataKindRec{}, 0, 0);
  EXPECT_FALSE(s.IsKeyGiven(wk_Data_Format));
  EXPECT_EQ(s.GivenGraphKind(), 0);

  std::unique_ptr<TNumParser> parser;
  // Without a formula no parser is offered, and the return value says so. Once a formula is set,
  // the caller supplies the variables: z=3 and x=1 give 3*2+1 = 7.
  EXPECT_FALSE(s.FormulaParser(parser));
  s.DataScaling.Formula = "z*2+x";
  ASSERT_TRUE(s.FormulaParser(parser));
  parser->SetConstantReal("z", 3);
  parser->SetConstantReal("x", 1);
  EXPECT_EQ(parser->EvaluateReal(), 7.0);
}

TEST(CtrlImport, KnownTextExports) {
  struct Case {
    const char* Head;
    int32_t Format;  // df_None: not recognised
  } cases[] = {{"\"Voltage Sensitivity Magnitude - dB SPL\"\n", df_LeveldB},
               {"Freq   Ohm\tPhase\n", df_Ampl_Phase},
               {"freq ohm phase\n", df_None},  // the beginning compares exactly
               {"Freq dB Phase\n", df_LeveldB_Phase},
               {"x\ny\nSource 1, Data 1\nHz, dBr, deg\n", df_LeveldB_Phase},
               {"x\ny\nSource 1, Data 1\nHz, dBr A\n", df_LeveldB}};
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, -1, false, nullptr);
    // Five lines are added because recognition needs at least six. A one-line head thus just
    // reaches the limit, while the reader named few stops at five lines and is not recognised in
    // spite of its known heading.
    s.RecogniseHead(SplitAndNumberLines(std::string(c.Head) + "1\n2\n3\n4\n5\n"));
    // The format is set only together with HeadKindRecognised; an unknown head leaves HeadKind at
    // 0 and the format at df_None.
    EXPECT_EQ(s.HeadKind, c.Format == df_None ? 0 : HeadKindRecognised) << c.Head;
    EXPECT_EQ(s.Data.Format, c.Format) << c.Head;
  }
  TWekCtrlImport few(ft_Text, -1, false, nullptr);
  few.RecogniseHead(SplitAndNumberLines("Freq dB Phase\n1\n2\n3\n4"));  // fewer than 6 lines
  EXPECT_EQ(few.HeadKind, 0);
}

TEST(CtrlImport, TextFileInTheOrderOfFilling) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kelo_text_order";
  // The folder name is fixed, so leftovers of an interrupted run are removed first; another
  // control file in it could change which one is chosen.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "meter.keli") << "Specifier=\"Meter   export\"\nLine=1\nStartLine=3\nData_LevelType=SoundPressure\n";
  const std::string text = "Meter export\nignored line\nGraph_Caption=Run 4\n20 70\n200 80\n2000 75; 20000 72\n";
  std::ofstream(dir / "run 4.dat") << text;
  const auto files = TWekImportCtrlFiles::Create("", dir.string());

  TWekCtrlImport s(ft_Text, -1, false, files.get());
  s.SetFileName((dir / "run 4.dat").string());
  TWekTextLines lines = SplitAndNumberLines(text);
  TStringVector plain;
  for (const TWekTextLine& l : lines) plain.push_back(l.Text);
  s.SetFileInfo(JoinFirstLines(plain, 4));
  ASSERT_TRUE(s.UsesIcfForText());
  s.ApplyControlFile(JoinFirstLines(plain, 10));
  ASSERT_NE(s.Reader, nullptr);
  EXPECT_EQ(s.FileInfo->Slots[icf_Local].IcfFileName, "meter.keli");
  // This must follow ApplyControlFile, which supplies StartLine=3. The semicolon already split the
  // last row in two, making seven lines; dropping the first two leaves five, with the blank after
  // the semicolon kept.
  s.ApplyLineRange(lines);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back().Text, " 20000 72");
  s.RecogniseHead(lines);
  std::vector<TWekLineStrings> tokenised;
  s.TokeniseLines(lines, tokenised);
  MarkDataSetBreaks(tokenised);
  s.ReadGeneralFromData(tokenised);
  s.ReadDataFromData(tokenised);
  EXPECT_EQ(s.Graph.Caption, "Run");  // one unquoted word
  EXPECT_EQ(s.KeyState(wk_Data_LevelType), ks_CtrlFile);
  // Derivation comes last because it fills only what the control file and data lines left open.
  // The level type is already given as sound pressure, so the format, here levels in dB, and the
  // matching display remain to be found.
  s.DeriveAll({20, 20000}, {70, 80}, 1, false, InvalidRange());
  EXPECT_EQ(s.Data.Format, df_LeveldB);
  EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
  EXPECT_EQ(s.Graph.BodeType, bt_LeveldB);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- derivation

struct Derived {
  // The order of these fields is fixed by the positional initialisers in Snapshot and in the table
  // of wanted results. Nearly all are plain integers, so swapping two of them would still compile
  // and compare the wrong values.
  int32_t Format, Level, BaseUnit, Domain, AbscUnit, XType, XUnits, Bode, YParam;
  std::string XLegend;
  bool DefaultRange;
};

// Collects the derived settings into one value to compare with a table row. DefaultRange is true
// only if the x axis runs exactly from 20 to 20000.
Derived Snapshot(const TWekCtrlImport& s) {
  const TWekAxisViewRec& x = s.Graph.Axes[0];
  return {s.Data.Format, s.Data.DataKind.DBLevelType, s.Data.BaseUnit, s.Data.DataKind.Domain, s.Data.AbscUnit,
          x.Type, x.Units, s.Graph.BodeType, s.Graph.ParamAsYAxis, x.Legend,
          x.Range.Min == 20.0 && x.Range.Max == 20000.0};
}

TEST(Derive, Table) {
  ResetImportPreferences();
  const TRange none = InvalidRange();
  // The rows "spl" and "power" have the same ranges and differ only in the given level type: 70 to
  // 110 is guessed as sound pressure in dB, but with Power given it is taken as real values. The
  // last row spans two seconds, too long for the time guess, and is time only because its key says
  // so.
  struct Case {
    const char* Name;
    const char* Keys;
    TRange Absc, V1, V2;
    bool Even;
    Derived Want;
  } cases[] = {
      {"impedance", "", {10, 20000}, {2, 400}, {-90, 90}, true,
       {df_Ampl_Phase, dbl_Impedance10, ut_Resistance, dom_Frequency, ut_Frequency, st_LogPos, ut_Frequency,
        bt_Ampl, 3, "Frequency", true}},
      {"spl", "", {20, 20000}, {70, 110}, none, false,
       {df_LeveldB, dbl_SoundPressure, ut_Pressure, dom_Frequency, ut_Frequency, st_LogPos, ut_Frequency,
        bt_LeveldB, 2, "Frequency", true}},
      {"power", "Data_LevelType=Power", {20, 20000}, {70, 110}, none, false,
       {df_Real, dbl_Power, ut_Power, dom_Frequency, ut_Frequency, st_LogPos, ut_Frequency, bt_Real, 4,
        "Frequency", true}},
      // from 0 over at most a second: a time signal of real values
      {"time signal", "", {0, 0.5}, {-1, 1}, none, false,
       {df_Real, dbl_Peak, ut_SCI, dom_Time, ut_Time, st_Linear, ut_Time, bt_Real, 4, "Time", false}},
      {"index", "", {0, 5}, {-1, 1}, none, false,
       {df_None, dbl_Peak, ut_SCI, dom_Other, ut_SCI, st_Linear, ut_SCI, bt_Real, 4, "", false}},
      {"time domain", "Data_Domain=Time", {0, 2}, {-1, 1}, none, false,
       {df_None, dbl_Peak, ut_SCI, dom_Time, ut_Time, st_Linear, ut_Time, bt_Real, 4, "Time", false}},
  };
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.SetFileName("/data/" + std::string(c.Name) + ".txt");
    s.ReadDataFromData(Tokenised(s, c.Keys));
    s.DeriveAll(c.Absc, c.V1, 1, c.Even, c.V2);
    const Derived d = Snapshot(s);
    const Derived& w = c.Want;
    EXPECT_EQ(d.Format, w.Format) << c.Name;
    EXPECT_EQ(d.Level, w.Level) << c.Name;
    EXPECT_EQ(d.BaseUnit, w.BaseUnit) << c.Name;
    EXPECT_EQ(d.Domain, w.Domain) << c.Name;
    EXPECT_EQ(d.AbscUnit, w.AbscUnit) << c.Name;
    EXPECT_EQ(d.XType, w.XType) << c.Name;
    EXPECT_EQ(d.XUnits, w.XUnits) << c.Name;
    EXPECT_EQ(d.Bode, w.Bode) << c.Name;
    EXPECT_EQ(d.YParam, w.YParam) << c.Name;
    EXPECT_EQ(d.XLegend, w.XLegend) << c.Name;
    EXPECT_EQ(d.DefaultRange, w.DefaultRange) << c.Name;
    EXPECT_EQ(s.Graph.Caption, std::string(c.Name) + ".txt") << c.Name;
    // Derived values must not be marked as given, otherwise the next derivation would treat its
    // own guesses as the user's settings.
    EXPECT_TRUE(!s.IsKeyGiven(wk_Graph_xAxis_Units)) << c.Name;

    // A second run starts from a clean slate and gives the same result.
    std::array<uint32_t, ImportCtrlKeyCount> states{};
    // The key states are saved along with the data and graph records, since a second run could
    // give equal values and still leave a key with a different origin.
    for (int32_t k = 0; k < ImportCtrlKeyCount; ++k) states[static_cast<size_t>(k)] = s.KeyState(k);
    const TWekDataRec data = s.Data;
    const TWekGraphViewRec graph = s.Graph;
    s.DeriveAll(c.Absc, c.V1, 1, c.Even, c.V2);
    EXPECT_EQ(s.Data, data) << c.Name;
    EXPECT_EQ(s.Graph, graph) << c.Name;
    for (int32_t k = 0; k < ImportCtrlKeyCount; ++k) EXPECT_EQ(s.KeyState(k), states[static_cast<size_t>(k)]) << c.Name << k;
  }
}

// Levels given in dB are shown in dB also over angles or time, where the domain is given (as the
// Import Control Dialog gives it); other values there are shown as they are.
TEST(Derive, LevelsInDBStayInDBOverAnyAxis) {
  ResetImportPreferences();
  // The display follows the format, not the level type alone: the fourth case is a sound pressure
  // too, but its format is Real, so it is shown as real values.
  struct Case {
    const char* Keys;
    TRange Absc, V1;
    int32_t Bode;
  } cases[] = {
      {"Data_Domain=Other\nData_Format=LeveldB\nData_LevelType=SoundPressure", {-180, 180}, {67, 85}, bt_LeveldB},
      {"Data_Domain=Time\nData_Format=LeveldB", {0, 60}, {55, 70}, bt_LeveldB},
      {"Data_Domain=Other\nData_Format=LeveldB_Phase", {-90, 90}, {-12, 0}, bt_LeveldB},
      {"Data_Domain=Time\nData_Format=Real\nData_LevelType=SoundPressure", {0, 0.1}, {-1, 1}, bt_Real},
      {"Data_Domain=Time", {0, 2}, {-1, 1}, bt_Real},
  };
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.SetFileName("/data/levels.txt");
    s.ReadDataFromData(Tokenised(s, c.Keys));
    s.DeriveAll(c.Absc, c.V1, 1, true, InvalidRange());
    EXPECT_EQ(s.Graph.BodeType, c.Bode) << c.Keys;
  }
}

// The column heading decides the data kind where the values alone are ambiguous; without a
// heading the values decide as before.
TEST(Derive, ColumnHeadingNamesTheKind) {
  ResetImportPreferences();
  struct Case {
    // Text holds only the heading lines. The ranges that follow it are what DeriveAll judges, and
    // Even is handed on as its fourth argument.
    const char* Text;
    TRange Absc, V1, V2;
    bool Even;
    int32_t Format, Level, Domain, ZUnits;
  } cases[] = {
      // 6..62 ohm also looks like a sound pressure level in dB
      {"Freq(Hz) Impedance(Ohm) Phase(deg)\n", {10, 20000}, {6, 62}, {-70, 70}, true, df_Ampl_Phase,
       dbl_Impedance10, dom_Frequency, ut_Resistance},
      {"# bench 2\nf [Hz]\t|Z| [\xCE\xA9]\tphase\n\n", {10, 20000}, {6, 62}, {-70, 70}, true, df_Ampl_Phase,
       dbl_Impedance10, dom_Frequency, ut_Resistance},
      {"freq ohm\n", {10, 20000}, {6, 62}, InvalidRange(), false, df_Real, dbl_Impedance10, dom_Frequency, ut_Resistance},
      // a phase column that stays within +-60 degrees
      {"Freq Impedance Phase\n", {10, 20000}, {6, 62}, {-40, 30}, true, df_Ampl_Phase, dbl_Impedance10,
       dom_Frequency, ut_Resistance},
      {"Freq Impedance Im\n", {10, 20000}, {6, 62}, {-40, 30}, true, df_Complex, dbl_Impedance10, dom_Frequency,
       ut_Resistance},
      {"Freq(Hz) SPL(dB) Phase(deg)\n", {10, 20000}, {6, 62}, {-70, 70}, true, df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure},
      // without a heading: a phase within +-90 degrees, as a passive impedance's stays, makes them
      // an impedance; one that goes further a level
      {"", {10, 20000}, {6, 62}, {-70, 70}, true, df_Ampl_Phase, dbl_Impedance10, dom_Frequency, ut_Resistance},
      {"", {10, 20000}, {6, 62}, {-170, 175}, true, df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure},
      // a phase heading pairs the columns whatever the phase's sign or the level's
      {"Frequency [Hz]\tSPL [dB]\tPhase [deg]\n", {20, 20000}, {62, 90}, {0, 163}, true, df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure},
      {"Freq Level(dB) Phase\n", {20, 20000}, {-30, -5}, {-90, 90}, true, df_LeveldB_Phase, dbl_Peak, dom_Frequency,
       ut_SCI},
      // without it the values decide: two level curves
      {"", {20, 20000}, {62, 90}, {1, 163}, true, df_LeveldB, dbl_SoundPressure, dom_Frequency, ut_Pressure},
      // the unit a heading names decides linear or dB whatever the values' range
      {"Frequency [Hz]\tPressure [Pa]\n", {20, 20000}, {0.01, 80}, InvalidRange(), false, df_Real, dbl_SoundPressure,
       dom_Frequency, ut_Pressure},
      {"Frequency [Hz]\tVoltage [V]\n", {20, 20000}, {0.1, 2}, InvalidRange(), false, df_Real, dbl_Peak,
       dom_Frequency, ut_Voltage},
      {"Frequency [Hz]\tVoltage [mV]\n", {20, 20000}, {10, 90}, InvalidRange(), false, df_Real, dbl_Peak,
       dom_Frequency, ut_Voltage},
      {"Frequency [Hz]\tLevel [dBV]\n", {20, 20000}, {-40, -5}, InvalidRange(), false, df_LeveldB, dbl_Rms,
       dom_Frequency, ut_Voltage},
      {"Freq Level [dB]\n", {20, 20000}, {-40, -5}, InvalidRange(), false, df_LeveldB, dbl_Peak, dom_Frequency,
       ut_SCI},
      {"Freq(Hz) SPL(dB)\n", {20, 20000}, {30, 55}, InvalidRange(), false, df_LeveldB, dbl_SoundPressure,
       dom_Frequency, ut_Pressure},
      {"Frequency [Hz]\tPower [W]\n", {20, 20000}, {0.1, 80}, InvalidRange(), false, df_Real, dbl_Power,
       dom_Frequency, ut_Power},
      // units that disagree leave it to the values
      {"Freq Pressure[Pa] Voltage[V]\n", {20, 20000}, {0.5, 80}, {0.5, 3}, true, df_LeveldB, dbl_SoundPressure,
       dom_Frequency, ut_Pressure},
  };
  for (const Case& c : cases) {
    std::string text = c.Text;
    // Adds six rows under the heading, for example "100 8 10". The text then has enough lines for
    // the recognition of known exports, so a HeadKind of 0 below shows that the result comes from
    // the column heading or the ranges, not from a known export.
    for (int i = 1; i <= 6; ++i) text += std::to_string(i * 100) + " 8 10\n";
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.RecogniseHead(SplitAndNumberLines(text));
    EXPECT_EQ(s.HeadKind, 0) << c.Text;
    s.DeriveAll(c.Absc, c.V1, 1, c.Even, c.V2);
    EXPECT_EQ(s.Data.Format, c.Format) << c.Text;
    EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Level) << c.Text;
    EXPECT_EQ(s.Data.DataKind.Domain, c.Domain) << c.Text;
    // Axes[2] is the value axis; its unit has to agree with the level type found, such as
    // resistance for an impedance.
    EXPECT_EQ(s.Graph.Axes[2].Units, c.ZUnits) << c.Text;
  }

  // Z names an impedance over a frequency only: over x and y it is a height.
  for (const char* head : {"Freq Z\n", "X Y Z\n"}) {
    TWekCtrlImport z(ft_Text, 0, false, nullptr);
    z.RecogniseHead(SplitAndNumberLines(std::string(head) + "1 2 3\n"));
    z.DeriveAll({10, 20000}, {70, 90}, 1, false, InvalidRange());
    // Both heads get the same ranges, so only the heading can make the difference: the one
    // starting with F expects an impedance, the one with X and Y does not.
    EXPECT_EQ(IsDBLevelTypeImpedance(z.Data.DataKind.DBLevelType), head[0] == 'F') << head;
  }

  // A level type the settings give outweighs the heading.
  TWekCtrlImport given(ft_Text, 0, false, nullptr);
  given.RecogniseHead(SplitAndNumberLines("Freq Impedance Phase\n1 2 3\n"));
  // The heading suggests an impedance and the ranges would allow one, so only the given key can
  // explain the sound pressure expected below.
  given.ReadDataFromData(Tokenised(given, "Data_LevelType=SoundPressure"));
  given.DeriveAll({10, 20000}, {6, 62}, 1, true, {-70, 70});
  EXPECT_EQ(given.Data.DataKind.DBLevelType, dbl_SoundPressure);
}

TEST(Derive, TimeHeadingGivesTimeDomain) {
  ResetImportPreferences();
  struct Case {
    const char* Head;
    TRange Absc;
    int32_t Domain, Format, XUnits;
    bool Even = false;  // the abscissa rises in equal steps
  } cases[] = {
      {"Time(s) Amplitude\n", {0, 2}, dom_Time, df_Real, ut_Time},
      {"t [s], p [Pa]\n", {0.5, 40}, dom_Time, df_Real, ut_Time},  // no frequency guess above 0
      // values in no unit below zero in the frequency domain: levels in dB
      {"Data_Domain=Frequency\nTime(s) Amplitude\n", {0.5, 40}, dom_Frequency, df_LeveldB, ut_Frequency},
      // a heading of frequency takes a spectrum from 0 Hz (a DFT's bins) as one
      {"Freq(Hz) Amplitude\n", {0, 2000}, dom_Frequency, df_LeveldB, ut_Frequency},
      // Milliseconds and microseconds too (the import scales the column to seconds).
      {"Time(ms) Amplitude\n", {0, 2}, dom_Time, df_Real, ut_Time},
      {"Time [\xC2\xB5s] Amplitude\n", {0, 2}, dom_Time, df_Real, ut_Time},
      // without a heading: from 0, or from a little before it, over at most a second
      {"", {0, 0.5}, dom_Time, df_Real, ut_Time},
      {"", {-0.01, 0.5}, dom_Time, df_Real, ut_Time},
      {"", {-0.5, 0.5}, dom_Other, df_None, ut_SCI},
      {"", {-0.01, 2}, dom_Other, df_None, ut_SCI},
      // or in equal steps from after 0 (an excerpt, samples counted from the first interval);
      // not over a frequency the heading names, nor in steps that are not equal
      {"", {1.0 / 48000, 0.5}, dom_Time, df_Real, ut_Time, true},
      {"", {0.001, 0.01}, dom_Time, df_Real, ut_Time, true},
      {"Freq(Hz) Amplitude\n", {0.001, 0.01}, dom_Frequency, df_LeveldB, ut_SCI, true},
      {"", {0.001, 0.01}, dom_Frequency, df_LeveldB, ut_SCI},
      {"", {0.001, 2}, dom_Frequency, df_LeveldB, ut_SCI, true},
  };
  for (const Case& c : cases) {
    // The same text goes to head recognition and to the key reader. That way the third case, with
    // a Data_Domain line above its heading, tests that the setting outweighs the time heading.
    const std::string text = std::string(c.Head) + "0 0.1\n0.5 -0.2\n1 0.3\n";
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.RecogniseHead(SplitAndNumberLines(text));
    s.ReadDataFromData(Tokenised(s, text));
    // The flag has to be set before DeriveAll, which uses it for the time guess. From 0.001 to
    // 0.01 equal steps mean time and unequal ones frequency; up to 2, longer than a second, even
    // equal steps stay a frequency.
    s.EvenSpacedAbscissa = c.Even;
    s.DeriveAll(c.Absc, {-1, 1}, 1, false, InvalidRange());
    // Many rows have an empty heading, so the start of the abscissa is added to failure messages
    // to help tell them apart.
    SCOPED_TRACE(c.Absc.Min);
    EXPECT_EQ(s.Data.DataKind.Domain, c.Domain) << c.Head;
    EXPECT_EQ(s.Data.Format, c.Format) << c.Head;
    EXPECT_EQ(s.Graph.Axes[0].Units, c.XUnits) << c.Head;
    if (c.XUnits == ut_Time) {
      EXPECT_EQ(s.Data.AbscUnit, ut_Time) << c.Head;
      EXPECT_EQ(s.Graph.Axes[0].Type, st_Linear) << c.Head;
      // The time domain came from the heading or the values, so its key must count as derived and
      // not as given.
      EXPECT_TRUE(s.IsKeyDerived(wk_Data_Domain)) << c.Head;
    }
  }
}

// The impedance guess needs values that rise with the frequency (a driver's impedance above
// its resonance): the same values falling are no impedance.
TEST(Derive, ImpedanceGuessNeedsRisingValues) {
  ResetImportPreferences();
  for (int32_t direction : {1, -1}) {
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    // These are the ranges of the impedance row in the table test, so the direction is the only
    // thing that can change the outcome.
    s.DeriveAll({10, 20000}, {2, 400}, direction, true, {-90, 90});
    EXPECT_EQ(IsDBLevelTypeImpedance(s.Data.DataKind.DBLevelType), direction == 1) << direction;
  }
}

TEST(Derive, GivenKeysStayAndPreferencesCount) {
  ResetImportPreferences();
  // With this preference at 1 the impedance guess yields dbl_Impedance20; after a reset the same
  // ranges give dbl_Impedance10, as the table test shows.
  ImportPrefs().Default_LevelImpType = 1;
  ImportPrefs().Default_xRange_Enabled = false;
  TWekCtrlImport s(ft_Text, 0, false, nullptr);
  s.ReadDataFromData(Tokenised(s, "Graph_xAxis_Type=lin\nGraph_Caption=Mine\nData_Format=Ampl_Phase\n"));
  s.DeriveAll({10, 20000}, {2, 400}, 1, true, {-90, 90});
  // The preferences are restored as soon as derivation is done, so they do not leak into later
  // tests. The checks below read only s, which already holds its results.
  ResetImportPreferences();
  EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_Impedance20);
  EXPECT_EQ(s.Graph.Axes[0].Type, st_Linear);
  // With the default x range switched off, the axis keeps an invalid range instead of 20 to 20000.
  EXPECT_FALSE(IsValidAxisRange(s.Graph.Axes[0].Range));
  EXPECT_EQ(s.Graph.Caption, "Mine");
  EXPECT_EQ(s.KeyState(wk_Data_Format), ks_DataFile);
  EXPECT_TRUE(s.IsKeyDerived(wk_Data_LevelType));
}

TEST(Derive, ParameterAxes) {
  struct Case {
    const char* Keys;
    // A parameter becomes the axis only if its values differ: x1=1,2 gives axis 0, but x1=1,1 is
    // passed over in favour of Param_Drv, axis 3. In spherical coordinates x2 is preferred to x1
    // although both vary. With no parameter lists the level type decides, and a given
    // Graph_Param_AsYAxis is kept.
    int32_t Axis;
  } cases[] = {{"Param_Coord_x1=1,2\nParam_Drv=1,2", 0},
               {"Param_Coord_Type=Spherical\nParam_Coord_x1=1,2\nParam_Coord_x2=5,6", 1},
               {"Param_Coord_x1=1,1\nParam_Drv=1,2", 3},
               {"Data_LevelType=SoundPressure", 2},
               {"Data_LevelType=Impedance10", 3},
               {"Graph_Param_AsYAxis=Date", 5}};
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.ReadDataFromData(Tokenised(s, std::string("Data_Format=Real\n") + c.Keys));
    s.DeriveAll({0, 1}, {0, 1}, 1, false, InvalidRange());
    EXPECT_EQ(s.Graph.ParamAsYAxis, c.Axis) << c.Keys;
  }
  TWekCtrlImport log(ft_Text, 0, false, nullptr);
  // No key is read here. The parameter type set in the Interpreter alone selects axis 3 and marks
  // wk_Param_Drv as coming from the data file.
  log.Interpreter.LogParamType = 2;
  log.DeriveAll({0, 1}, {0, 1}, 1, false, InvalidRange());
  EXPECT_EQ(log.Graph.ParamAsYAxis, 3);
  EXPECT_EQ(log.KeyState(wk_Param_Drv), ks_DataFile);
}

TEST(Derive, DetectPolar) {
  struct Case {
    // Both accepted ranges span 180 degrees, 0 to 180 and -90 to 90. The full circles -180 to 180
    // and 0 to 360 are not taken as polar, nor is 0 to 1.
    TRange Absc;
    bool Polar;
  } cases[] = {{{0, 180}, true}, {{-90, 90}, true}, {{-180, 180}, false}, {{0, 360}, false}, {{0, 1}, false}};
  for (const Case& c : cases) {
    TWekCtrlImport s(ft_Text, 0, false, nullptr);
    s.DeriveAll(c.Absc, {0, 1}, 1, false, InvalidRange());
    // DetectPolar runs on already derived settings and does more than answer: on success it
    // switches the graph type to polar and the x unit to degrees, and marks the type as derived.
    EXPECT_EQ(s.DetectPolar(c.Absc), c.Polar) << c.Absc.Min << ".." << c.Absc.Max;
    if (!c.Polar) continue;
    EXPECT_EQ(s.Graph.GraphType, gk_Polar);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Degree);
    EXPECT_TRUE(s.IsKeyDerived(wk_Graph_Type));
  }
}

}  // namespace
}  // namespace kelo
