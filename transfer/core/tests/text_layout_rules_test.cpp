// Layouts of measurement programs', analysers' and spreadsheets' exports that the column rules must
// not misread: a comment block naming a group delay, a phase written as 0, a column of row numbers,
// tables that mix quantities beside a phase, a list of filter settings, a control file's
// identifying line, a spectrum from 0 Hz without a heading. Each fixture is written in the exact
// layout of such a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/text/units.h"
#include "transfer/core/ctrl_files.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

using test::ImportTextFile;

std::string Printed(const char* Fmt, double A, double B = 0.0, double C = 0.0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, Fmt, A, B, C);
  return buf;
}

// The curve's values as a graph shows them agree point by point with those of Ref.
void ExpectSameCurve(TWekDataSetText& D, int32_t Curve, TWekDataSetText& Ref, int32_t RefCurve) {
  ASSERT_EQ(D.PointCount, Ref.PointCount);
  for (int32_t i = 0; i < D.PointCount; ++i) {
    ASSERT_NEAR(D.AbscissaAt(i), Ref.AbscissaAt(i), 1e-9 * Ref.AbscissaAt(i)) << i;
    const TComplex a = D.CurveValue(i, Curve), b = Ref.CurveValue(i, RefCurve);
    const double tol = 1e-9 * std::hypot(b.Re, b.Im) + 1e-15;
    ASSERT_NEAR(a.Re, b.Re, tol) << i;
    ASSERT_NEAR(a.Im, b.Im, tol) << i;
  }
}

bool HasMessage(const TWekCtrlImport& S, const std::string& Text) {
  for (const auto& m : S.Messages())
    if (m.Text == Text) return true;
  return false;
}

// A measurement program's .frd export: a block of comment lines framed by rows of asterisks, one
// of them naming the columns' quantities in one line, then the rows, CR LF. The column its head
// names as a group delay in seconds is left out with a note, never read as a phase in degrees;
// where the head names a phase, or names no quantities, the .frd's third column stays its phase.
TEST(TextLayoutRules, CommentBlockNamesTheColumns) {
  const auto level = [](double F) { return 65.6568 + 8.0 * std::sin(std::log(F)); };
  const auto delay = [](double F) { return F < 3.0 ? 0.0 : 0.24 - 1.91 * std::sqrt(20.0 / (F + 20.0)); };
  const auto phase = [](double F) { return -170.0 + std::fmod(F * 0.37, 340.0); };
  const auto file = [&](const std::string& DataLine, const std::function<double(double)>& Third) {
    const std::string frame(78, '*');
    std::string t = frame + "\r\n* FILE:C:\\Users\\meas\\Documents\\cone-empty.frd\r\n* INFO: cone-empty\r\n" + DataLine +
                    "\r\n" + frame + "\r\n";
    for (int i = 0; i < 150; ++i) {
      const double f = std::pow(2.0, i / 10.0);
      t += Printed("    %.3f   %+.4f    %+.4f  \r\n", f, level(f), Third(f));
    }
    return t;
  };
  struct Case {
    const char* Name;
    std::string Text;
    bool ThirdIsPhase;
  } cases[] = {
      {"cone-empty.frd", file("* Data: db(Response), Group Delay (sec) ", delay), false},
      {"cone-empty.frd", file("* Data: dB(Response)\tGroup Delay (s)", delay), false},
      {"cone-empty.txt", file("* Data: db(Response), Group Delay (sec) ", delay), false},
      {"cone-empty.frd", file("* Data: db(Response), Phase (deg)", phase), true},
      {"cone-empty.frd", file("* Data: measured 12.03.2024, 2.83 V", phase), true},
      {"cone-empty.frd", file("* Window: 5 ms, Group Delay (sec)", phase), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(c.Text.find("* INFO"), 100));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.Format, c.ThirdIsPhase ? df_LeveldB_Phase : df_LeveldB);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    ASSERT_EQ(d.ColumnCount, c.ThirdIsPhase ? 2 : 1);
    ASSERT_EQ(d.PointCount, 150);
    EXPECT_EQ(d.HeadingName(0), "");
    for (int i : {0, 37, 149}) {
      const double f = std::pow(2.0, i / 10.0);
      EXPECT_NEAR(d.AbscissaAt(i), f, 6e-4);
      EXPECT_NEAR(d.ValueColumns[0][static_cast<size_t>(i)], level(f), 6e-5);
      if (c.ThirdIsPhase) {
        EXPECT_NEAR(d.ValueColumns[1][static_cast<size_t>(i)], phase(f), 6e-5);
      }
    }
    EXPECT_EQ(HasMessage(s, "Column of group delay left out: it is no phase"), !c.ThirdIsPhase);
  }
}

// A level and phase dump without a heading whose phase is 0.000 in every row (tab separated, a
// 1/48-octave grid from 5 Hz to 39.8 kHz, levels of 43-100 dB): a level with its phase, shown at
// the file's levels, never a real and imaginary part (which showed 126-131 dB).
TEST(TextLayoutRules, PhaseOfZeroBesideLevelsIsAPhase) {
  const auto level = [](double F) { return 43.0 + 57.0 * (1.0 - std::exp(-F / 300.0)); };
  std::string rows, headed = "Freq(Hz)\tSPL(dB)\tPhase(deg)\n";
  for (int i = 0; i < 623; ++i) {
    const double f = 5.0 * std::pow(2.0, i / 48.0);
    rows += Printed("%.3f\t%.3f\t0.000\n", f, level(f));
  }
  headed += rows;
  const auto sets = ImportTextFile("dump.txt", rows);
  const auto ref = ImportTextFile("ref.txt", headed);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(ref.size(), 1u);
  TWekDataSetText& d = *sets[0];
  EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
  EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
  ASSERT_EQ(d.NumberOfCurves(), 1);
  EXPECT_NEAR(d.AbscissaAt(622), 39794.0, 0.1);
  ExpectSameCurve(d, 0, *ref[0], 0);
  // the top level, 100 dB SPL: 2 Pa rms, 2.83 Pa peak
  const TComplex top = d.CurveValue(622, 0);
  EXPECT_NEAR(std::hypot(top.Re, top.Im), 2e-5 * std::sqrt(2.0) * std::pow(10.0, level(39794.0) / 20.0), 1e-4);
}

// An analyser's export whose first column numbers the rows ("Bin", "Index", "Point", "No"), the
// second the frequency by its unit alone ("X (Hz)"), and an empty comment column last: one curve
// in dBV over the frequency, the row numbers left out with a note.
TEST(TextLayoutRules, ColumnOfRowNumbersBeforeTheFrequency) {
  const auto level = [](int I) { return -77.63 + 6.0 * std::sin(I / 9.0); };
  const auto freq = [](int I) { return 50.0 * std::pow(400.0, I / 108.0); };
  for (const char* first : {"Bin", "Index", "Point", "No"}) {
    SCOPED_TRACE(first);
    std::string t = std::string(first) + "\tX (Hz)\tY (dBV)\tComment\n";
    for (int i = 0; i < 109; ++i) t += Printed("%.0f\t%.2f\t%.2f\t\t\n", i, freq(i), level(i));
    const auto sets = ImportTextFile("analyser.txt", t);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Data.Format, df_LeveldB);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_Rms);
    EXPECT_EQ(s.Data.BaseUnit, ut_Voltage);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, 109);
    EXPECT_NEAR(d.AbscissaAt(0), 50.0, 1e-9);
    EXPECT_NEAR(d.AbscissaAt(108), 20000.0, 1e-2);
    EXPECT_NEAR(d.ValueColumns[0][54], level(54), 6e-3);
    EXPECT_TRUE(HasMessage(s, "Column of point numbers left out"));
  }
}

// Tables that set other quantities beside a level and its phase, as room-measurement and
// distortion exports write them: a column pairs with a level as its phase only where its heading
// says phase. The level and its phase are one curve; a percentage (THD) is a curve of values in %;
// levels in dB (C50, C80) are levels; times (RT60) and a group delay are left out with a note.
TEST(TextLayoutRules, PhasePairsOnlyWhereHeaded) {
  const int n = 100;
  const auto f = [](int I) { return 20.0 * std::pow(1000.0, I / 99.0); };
  const auto spl = [](int I) { return -11.578 + 3.0 * std::sin(I / 7.0); };
  const auto phase = [](int I) { return std::remainder(158.934891 - 13.0 * I, 360.0); };
  const auto thd = [](int I) { return 0.000758 + 0.0012 * I; };
  const auto c50 = [](int I) { return 8.384 + std::sin(I / 3.0); };
  const auto c80 = [](int I) { return 8.849 + std::cos(I / 3.0); };
  const auto rows = [&](int Columns) {
    std::string t;
    for (int i = 0; i < n; ++i) {
      const double v[] = {f(i), spl(i), phase(i), thd(i), 32.698 + i, c50(i), c80(i), 0.0};
      for (int c = 0; c < Columns; ++c) t += (c ? "," : "") + Printed(c == 0 || c == 2 || c == 3 || c == 7 ? "%.6f" : "%.3f", v[c]);
      t += "\n";
    }
    return t;
  };
  // What each data set must be: its format, unit, and the file's columns it holds.
  struct Set {
    int32_t Format, Unit;
    std::vector<int> Columns;  // of v above
  };
  const Set splPhase{df_LeveldB_Phase, ut_Pressure, {1, 2}}, percent{df_Real, ut_Prozent, {3}},
      clarity50{df_LeveldB, ut_SCI, {5}}, clarity80{df_LeveldB, ut_SCI, {6}}, splAlone{df_LeveldB, ut_Pressure, {1}};
  struct Case {
    std::string Text;
    std::vector<Set> Sets;
    std::string Note;
  } cases[] = {
      {"frequency_hz,spl_db,phase_deg,thd_percent,rt60_ms,c50_db,c80_db,group_delay_ms\n" + rows(8),
       {splPhase, percent, clarity50, clarity80},
       "Columns of other quantities left out: rt60_ms, group_delay_ms"},
      {"frequency_hz,spl_db,phase_deg,thd_percent\n" + rows(4), {splPhase, percent}, ""},
      {"Frequency (Hz),SPL (dB),Phase (deg),THD (%)\n" + rows(4), {splPhase, percent}, ""},
      {"Frequency (Hz),SPL (dB),THD (%)\n" + [&] {
         std::string t;
         for (int i = 0; i < n; ++i) t += Printed("%.6f,%.3f,%.6f\n", f(i), spl(i), thd(i));
         return t;
       }(),
       {splAlone, percent}, ""},
      // as before: the first three columns alone
      {"frequency_hz,spl_db,phase_deg\n" + rows(3), {splPhase}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n')));
    const auto sets = ImportTextFile("room.csv", c.Text);
    ASSERT_EQ(sets.size(), c.Sets.size());
    for (size_t k = 0; k < sets.size(); ++k) {
      SCOPED_TRACE(k);
      TWekDataSetText& d = *sets[k];
      const TWekCtrlImport& s = *d.Settings;
      const Set& want = c.Sets[k];
      EXPECT_EQ(s.Data.Format, want.Format);
      EXPECT_EQ(s.Data.BaseUnit, want.Unit);
      EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
      if (want.Unit == ut_Pressure) {
        EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
      }
      ASSERT_EQ(d.ColumnCount, static_cast<int32_t>(want.Columns.size()));
      ASSERT_EQ(d.PointCount, n);
      for (int i : {0, 41, 99}) {
        const double v[] = {f(i), spl(i), phase(i), thd(i), 32.698 + i, c50(i), c80(i), 0.0};
        EXPECT_NEAR(d.AbscissaAt(i), f(i), 1e-5);
        for (size_t col = 0; col < want.Columns.size(); ++col)
          EXPECT_NEAR(d.ValueColumns[col][static_cast<size_t>(i)], v[want.Columns[col]], 6e-4) << col;
      }
    }
    if (!c.Note.empty()) {
      EXPECT_TRUE(HasMessage(*sets[0]->Settings, c.Note));
    }
  }
}

// Two channels' levels side by side, then their phases: each phase goes to the level of its name.
TEST(TextLayoutRules, PhaseGoesToTheLevelOfItsName) {
  const auto f = [](int I) { return 20.0 * std::pow(1000.0, I / 39.0); };
  std::string t = "Frequency,Left (dB),Right (dB),Left Phase (deg),Right Phase (deg)\n";
  for (int i = 0; i < 40; ++i)
    t += Printed("%.4f,%.3f,%.3f,", f(i), 80.0 + i / 10.0, 70.0 - i / 10.0) +
         Printed("%.2f,%.2f\n", -3.0 * i, 2.0 * i);
  const auto sets = ImportTextFile("lr.csv", t);
  ASSERT_EQ(sets.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const TWekDataSetText& d = *sets[k];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.ColumnCount, 2);
    EXPECT_EQ(d.HeadingName(0), k == 0 ? "Left" : "Right");
    EXPECT_NEAR(d.ValueColumns[0][10], k == 0 ? 81.0 : 69.0, 1e-9);
    EXPECT_NEAR(d.ValueColumns[1][10], k == 0 ? -30.0 : 20.0, 1e-9);
  }
}

// A room equaliser's list of filter settings: numbered rows of words and settings, some rows
// without any value. No response: the import says so, and never draws a missing value as 0 dB.
// Rows that print each number's unit, or end in a label, are still read.
TEST(TextLayoutRules, ListOfSettingsIsNoResponse) {
  const std::string list =
      "Number Enabled Control Type Frequency(Hz) Gain(dB) Q Bandwidth(Hz) TargetT60(ms) FilterT60(ms)\n"
      "1 True Auto PK 546.0 -18.10 4.318 126.4\n"
      "2 True Auto PK 62.5 -6.30 2.100 29.8\n"
      "3 True Auto PK 120.0 -3.20 5.000 24.0\n"
      "4 True Auto None\n"
      "5 True Auto None\n";
  try {
    ImportTextFile("filters.txt", list);
    ADD_FAILURE() << "a list of settings read as a response";
  } catch (const Exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("No response: the rows are numbered and hold words between their numbers (\"True Auto PK\")"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("Line number 2"), std::string::npos) << m;
  }
  std::string units, labelled;
  for (int i = 0; i < 40; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / 39.0), l = 85.0 + 3.0 * std::sin(i / 4.0);
    units += Printed("%.3f Hz %.3f dB\n", f, l);
    labelled += Printed("%.3f %.3f woofer\n", f, l);
  }
  for (const std::string& t : {units, labelled}) {
    const auto sets = ImportTextFile("m.txt", t);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->Settings->Data.Format, df_LeveldB);
    ASSERT_EQ(sets[0]->NumberOfCurves(), 1);
    EXPECT_NEAR(sets[0]->ValueColumns[0][4], 85.0 + 3.0 * std::sin(1.0), 6e-4);
  }
}

// A control file that knows a device's export by its third line ("Specifier='my device export'",
// "Line=3"): that line identifies the file and heads no column, so the curve keeps its number.
TEST(TextLayoutRules, SpecifierLineIsNoHeading) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("kelo_specifier_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "device.keli") << "Specifier='my device export'\nLine=3\n";
  std::string rows;
  for (int i = 0; i < 40; ++i) rows += Printed("%.3f\t%.3f\n", 20.0 * std::pow(1000.0, i / 39.0), 85.0 + i / 10.0);
  std::ofstream(dir / "data.txt") << "* meas_0042\n* 2024-05-01\nMy   Device\tExport\n" + rows;
  const auto files = TWekImportCtrlFiles::Create("", dir.string());
  TWekTextFile f(files.get(), false);
  f.LoadFromFile((dir / "data.txt").string());
  const auto sets = ReadTextDataSets(f);
  fs::remove_all(dir);
  ASSERT_EQ(sets.size(), 1u);
  const TWekDataSetText& d = *sets[0];
  ASSERT_NE(d.Settings->Reader, nullptr);
  EXPECT_EQ(d.Settings->Reader->FileName(), "device.keli");
  ASSERT_EQ(d.NumberOfCurves(), 1);
  EXPECT_EQ(d.HeadingName(0), "");
  EXPECT_EQ(d.BlockTitle, "");
  EXPECT_EQ(d.PointCount, 40);
}

// A spectrum without a heading from 0 Hz (a DFT's bins, semicolons): its domain stays open, as
// nothing says it lies over frequency, and its axis does not say so either; under a heading of
// frequency it is a frequency response on a frequency axis.
TEST(TextLayoutRules, SpectrumFromZeroAxisSaysWhatTheDataAre) {
  std::string rows;
  for (int k = 0; k <= 200; ++k) rows += Printed("%.0f;%.2f\n", 10.0 * k, 69.13 - k / 10.0);
  {
    const auto sets = ImportTextFile("spectrum.txt", rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Other);
    EXPECT_NE(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_NE(s.Data.AbscUnit, ut_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Legend, "");
    EXPECT_EQ(sets[0]->PointCount, 201);
  }
  {
    const auto sets = ImportTextFile("spectrum.txt", "Frequency (Hz);Level (dB)\n" + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_EQ(s.Graph.Axes[0].Legend, UnitTypeName(ut_Frequency));
  }
}

}  // namespace
}  // namespace kelo
