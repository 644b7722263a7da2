// Impedance and response files as users bring them (published driver data, their own measurements):
// each layout opens as the same curves as the plain table of the same numbers, with every point,
// its frequencies in hertz, its kind and units, and the names it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"
#include "transfer/core/tests/woofer_curves.h"

namespace kelo {
namespace {

using test::ImportTextFile;

using namespace test::woofer;

using Pair = std::function<std::pair<double, double>(double)>;
// Gives a row's two values at a frequency: the level in dB and the phase in degrees. The reference
// tables and most response layouts print these same numbers, so a difference after import can come
// only from rounding or from how a layout was read.
const Pair kSpl = [](double F) { return std::make_pair(Level(F), Phase(F)); };
// The same response with its phase in radians, so 90 degrees is printed as 1.570796. Its tables
// are compared with kRefSpl, which is in degrees, and match only if the import takes the unit from
// the heading.
const Pair kSplRad = [](double F) { return std::make_pair(Level(F), Phase(F) * kPi / 180.0); };
// The impedance in polar form, its angle turned from the radians of std::arg into degrees, as the
// phase columns of kRefZ have it.
const Pair kOhm = [](double F) { return std::make_pair(std::abs(Z(F)), std::arg(Z(F)) * 180.0 / kPi); };
// The same impedance in rectangular form. Its tables are also compared with the polar kRefZ, since
// the test compares complex values: 3 and 4 in the columns equal 5 ohm at 53.13 degrees.
const Pair kReIm = [](double F) { return std::make_pair(Z(F).real(), Z(F).imag()); };
// The same voltages in dBu as kSpl's levels are in dBV (0 dBu = 0.7746 V).
const Pair kDbu = [](double F) { return std::make_pair(Level(F) - 20.0 * std::log10(std::sqrt(0.6)), Phase(F)); };

// The rows, each printed by Fmt (frequency, then the two values; a Fmt of two items leaves out the
// second), frequencies divided by XDiv, each row ended by Eol, the last one by LastEol.
std::string Rows(const char* Fmt, const Pair& Of, const char* Eol = "\n", const char* LastEol = nullptr,
                 double XDiv = 1.0) {
  std::string t;
  char buf[200];
  for (int i = 0; i < kPoints; ++i) {
    // The values are taken at the undivided frequency, so XDiv changes the printed first column
    // and nothing else. With 1000, the row of 20 Hz begins with 0.020000 and keeps the level and
    // phase of 20 Hz.
    const auto [a, b] = Of(Freq(i));
    // Three doubles are passed whatever Fmt holds. C ignores arguments beyond the conversions,
    // which is how a Fmt of two items drops the phase, but a fourth conversion or one for another
    // type, such as %d, would be undefined. A row longer than 199 characters would be cut.
    std::snprintf(buf, sizeof buf, Fmt, Freq(i) / XDiv, a, b);
    t += buf;
    // A null LastEol ends the last row like the others. An empty string is not null, so it is
    // chosen for the last row and gives a file that ends without a newline.
    t += LastEol && i == kPoints - 1 ? LastEol : Eol;
  }
  return t;
}

// The plain tables the layouts must equal.
enum Ref { kRefSpl, kRefSplOnly, kRefZ, kRefZOnly, kRefDbV, kRefDbVOnly };
// Each reference is spelled out in full: units in the heading, single spaces, six decimals. The
// layouts mostly print four, so the rounding left in a comparison is mainly that of the layout
// under test.
std::string RefText(Ref R) {
  switch (R) {
    case kRefSpl: return "Freq(Hz) SPL(dB) Phase(deg)\n" + Rows("%.6f %.6f %.6f", kSpl);
    // The format has two items, so kSpl's phase is not printed and the table holds levels alone.
    case kRefSplOnly: return "Freq(Hz) SPL(dB)\n" + Rows("%.6f %.6f", kSpl);
    case kRefZ: return "Freq(Hz) Impedance(Ohm) Phase(deg)\n" + Rows("%.6f %.6f %.6f", kOhm);
    case kRefZOnly: return "Freq(Hz) Impedance(Ohm)\n" + Rows("%.6f %.6f", kOhm);
    // These are the numbers of kRefSpl under another heading. Only "dBV" makes them voltages here,
    // so the import must take the kind from the words and not from the size of the values.
    case kRefDbV: return "Freq(Hz) Level(dBV) Phase(deg)\n" + Rows("%.6f %.6f %.6f", kSpl);
    // Stands for kRefDbVOnly. A new Ref without a case of its own would also end here and be
    // compared with a table of dBV levels.
    default: return "Freq(Hz) Level(dBV)\n" + Rows("%.6f %.6f", kSpl);
  }
}

// The remarks hold a comma ("Line in, MONO") and a resistance ("100 ohm") that are not column
// titles. The cases add the real title line after the lone "*", so the import has to find it below
// eight lines of comment.
const std::string kRewHead =
    "* Measurement data measured by REW V5.20.13\n* Source: Line in, MONO\n* Format: 1/48 octave\n"
    "* Dated: 17-Dec-2026 08:02:11\n* Note: Impedance measured with 100 ohm reference\n"
    "* Measurement: woofer Z\n* Smoothing: None\n*\n";

// Each case is imported under its own file name, since the extension counts: three bare columns
// are an impedance in d.zma and a sound pressure level in d.frd. The settings are checked against
// the case first, then each point against the plain table named by R.
TEST(TextUserLayouts, OpenAsThePlainTable) {
  struct Case {
    const char* Name;
    std::string Text;
    Ref R;
    // Format -1 stands for the format of the reference, used for impedance magnitudes without a
    // phase. Level is compared with the data kind's DBLevelType.
    int32_t Format, Level, BaseUnit;
  } cases[] = {
      // .zma as driver makers publish them
      {"d.zma", Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
      {"d.zma", "Freq(Hz) Ohms Phase(Deg)\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10,
       ut_Resistance},
      {"d.zma", "* Impedance\n" + Rows("%.4f\t%.4f\t%.4f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10,
       ut_Resistance},
      {"d.zma", "Frequency Impedance Phase\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      {"d.zma", "* Freq(Hz) Ohms Phase(Deg)\n" + Rows("%.4f %.4f %.4f", kOhm, "\r\n"), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      {"d.zma", "; W18 woofer, free air\n; Freq Ohm Deg\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      {"d.zma", "# measured 2026-12-17\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10,
       ut_Resistance},
      {"d.zma", "\"W18 8 ohm, 2 V drive\"\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10,
       ut_Resistance},
      {"d.zma", Rows("%.6e %.6e %.6e", kOhm, "\r\n", ""), kRefZ, df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
      // a test jig's export, tab-separated, Windows line ends
      {"dats.txt", "Freq(Hz)\tOhms\tPhase\r\n" + Rows("%.3f\t%.4f\t%.3f", kOhm, "\r\n"), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      {"dats.zma", "Freq(Hz)\tOhms\tPhase\r\n" + Rows("%.3f\t%.4f\t%.3f", kOhm, "\r\n"), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      // a two-channel impedance program's .zma: comment head lines
      {"limp.zma", "; LIMP impedance\n; Date 17.12.2026\n; Rref = 100 Ohm\n; Freq(Hz)  Mag(Ohm)  Phase(deg)\n" +
                       Rows("%.3f  %.4f  %.3f", kOhm), kRefZ, df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
      // REW's impedance text export
      {"rew.txt", kRewHead + "* Freq(Hz), Impedance (ohms), Phase(degrees)\n" + Rows("%.6f, %.4f, %.4f", kOhm),
       kRefZ, df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
      {"rew.txt", kRewHead + "* Freq(Hz) Impedance(ohms) Phase(degrees)\n" + Rows("%.6f %.4f %.4f", kOhm), kRefZ,
       df_Ampl_Phase, dbl_Impedance10, ut_Resistance},
      // a .txt whose heading alone tells the impedance
      {"w.txt", "Freq(Hz) Ohms Phase(Deg)\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      {"w.txt", "Frequency Impedance Phase\n" + Rows("%.4f %.4f %.4f", kOhm), kRefZ, df_Ampl_Phase,
       dbl_Impedance10, ut_Resistance},
      // the magnitude alone
      {"w.txt", "Freq(Hz)\tImpedance(Ohm)\n" + Rows("%.4f\t%.4f", kOhm), kRefZOnly, -1, dbl_Impedance10,
       ut_Resistance},
      {"w.txt", "Freq(Hz) Ohms\n" + Rows("%.4f %.4f", kOhm), kRefZOnly, -1, dbl_Impedance10, ut_Resistance},
      {"w.zma", Rows("%.4f %.4f", kOhm), kRefZOnly, -1, dbl_Impedance10, ut_Resistance},
      {"w.zma", "* Impedance\n" + Rows("%.4f %.4f", kOhm), kRefZOnly, -1, dbl_Impedance10, ut_Resistance},
      // real and imaginary parts
      {"w.txt", "Freq, Re(Z), Im(Z)\n" + Rows("%.4f, %.5f, %.5f", kReIm), kRefZ, df_Complex, dbl_Impedance10,
       ut_Resistance},
      {"w.csv", "Freq,Re(Z),Im(Z)\n" + Rows("%.4f,%.5f,%.5f", kReIm), kRefZ, df_Complex, dbl_Impedance10,
       ut_Resistance},
      {"w.zma", "Freq(Hz) Re(Ohm) Im(Ohm)\n" + Rows("%.4f %.5f %.5f", kReIm), kRefZ, df_Complex, dbl_Impedance10,
       ut_Resistance},

      // .frd with two or three columns
      {"d.frd", Rows("%.4f %.4f %.4f", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.4f %.4f", kSpl), kRefSplOnly, df_LeveldB, dbl_SoundPressure, ut_Pressure},
      {"d.frd", "Freq[Hz] dBSPL Phase[Deg]\n" + Rows("%.4f %.4f %.4f", kSpl), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"d.frd", "* Freq[Hz] dBSPL Phase[Deg]\n" + Rows("%.4f\t%.4f\t%.4f", kSpl), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      // quoted CSV, quoted numbers
      {"m.csv", "\"Freq\",\"SPL\",\"Phase\"\n" + Rows("%.4f,%.4f,%.4f", kSpl), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"m.csv", "\"Freq\",\"SPL\",\"Phase\"\n" + Rows("\"%.4f\",\"%.4f\",\"%.4f\"", kSpl), kRefSpl,
       df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      // separators at line ends
      {"m.csv", "Freq,SPL,Phase,\n" + Rows("%.4f,%.4f,%.4f,", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure,
       ut_Pressure},
      {"m.csv", Rows("%.4f,%.4f,%.4f,", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.4f\t%.4f\t%.4f\t", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"m.txt", "Freq;SPL;Phase;\n" + Rows("%.4f;%.4f;%.4f;", kSpl, "\r\n"), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.4f %.4f %.4f ", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      // Windows line ends, no newline after the last line, a byte order mark
      {"d.frd", Rows("%.4f %.4f %.4f", kSpl, "\r\n"), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.4f %.4f %.4f", kSpl, "\n", ""), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.4f %.4f %.4f", kSpl, "\r\n", ""), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure,
       ut_Pressure},
      {"d.frd", "\xEF\xBB\xBF" + Rows("%.4f %.4f %.4f", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure,
       ut_Pressure},
      {"m.csv", "\xEF\xBB\xBF\"Freq\",\"SPL\",\"Phase\"\r\n" + Rows("%.4f,%.4f,%.4f", kSpl, "\r\n", ""), kRefSpl,
       df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.zma", "\xEF\xBB\xBF" + Rows("%.4f %.4f %.4f", kOhm, "\r\n", ""), kRefZ, df_Ampl_Phase, dbl_Impedance10,
       ut_Resistance},
      // exponent numbers
      {"d.frd", Rows("%.6e %.6e %.6e", kSpl), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"d.frd", Rows("%.6E\t%.6E\t%.6E", kSpl, "\r\n"), kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      // phases in radians, frequencies in kHz, when the heading says so
      {"m.txt", "Freq(Hz) SPL(dB) Phase(rad)\n" + Rows("%.4f %.4f %.6f", kSplRad), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"m.frd", "Freq[Hz] dBSPL Phase[rad]\n" + Rows("%.4f %.4f %.6f", kSplRad), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"m.txt", "Freq(kHz) SPL(dB) Phase(deg)\n" + Rows("%.6f %.4f %.4f", kSpl, "\n", nullptr, 1000.0), kRefSpl,
       df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"m.frd", "Freq[kHz] dBSPL Phase[Deg]\n" + Rows("%.6f %.4f %.4f", kSpl, "\n", nullptr, 1000.0), kRefSpl,
       df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      {"m.csv", "Frequency (kHz),Level (dB),Phase (rad)\n" + Rows("%.6f,%.4f,%.6f", kSplRad, "\n", nullptr, 1000.0),
       kRefSpl, df_LeveldB_Phase, dbl_SoundPressure, ut_Pressure},
      // an A-weighted level is a sound pressure level
      {"m.txt", "Freq(Hz) Level(dB(A))\n" + Rows("%.4f %.4f", kSpl), kRefSplOnly, df_LeveldB, dbl_SoundPressure,
       ut_Pressure},
      {"m.txt", "Freq(Hz)\tdB(A)\tPhase(deg)\n" + Rows("%.4f\t%.4f\t%.4f", kSpl), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      {"m.txt", "Freq(Hz)\tdBA\tPhase(deg)\n" + Rows("%.4f\t%.4f\t%.4f", kSpl), kRefSpl, df_LeveldB_Phase,
       dbl_SoundPressure, ut_Pressure},
      // levels of voltages: dBV re 1 V, dBu re 0.7746 V
      {"m.txt", "Freq(Hz) Level(dBV) Phase(deg)\n" + Rows("%.4f %.4f %.4f", kSpl), kRefDbV, df_LeveldB_Phase,
       dbl_Rms, ut_Voltage},
      {"m.txt", "Freq(Hz)\tdBV\n" + Rows("%.4f\t%.4f", kSpl), kRefDbVOnly, df_LeveldB, dbl_Rms, ut_Voltage},
      {"m.txt", "Freq(Hz) Level(dBu) Phase(deg)\n" + Rows("%.5f %.5f %.5f", kDbu), kRefDbV, df_LeveldB_Phase,
       dbl_Rms, ut_Voltage},
      {"m.txt", "Freq(Hz)\tdBu\n" + Rows("%.5f\t%.5f", kDbu), kRefDbVOnly, df_LeveldB, dbl_Rms, ut_Voltage},
      {"m.csv", "Frequency [Hz],Level [dBu]\n" + Rows("%.5f,%.5f", kDbu), kRefDbVOnly, df_LeveldB, dbl_Rms,
       ut_Voltage},
  };
  std::vector<std::vector<std::unique_ptr<TWekDataSetText>>> refs;
  // The order must be that of the enum, because a case finds its table with refs[size_t(c.R)];
  // kRefZOnly, for example, is 3 and the fourth import. All are named ref.txt, so their headings
  // and not an extension decide their kind.
  for (Ref r : {kRefSpl, kRefSplOnly, kRefZ, kRefZOnly, kRefDbV, kRefDbVOnly}) refs.push_back(ImportTextFile("ref.txt", RefText(r)));
  for (const Case& c : cases) {
    // The search for a line end starts at character 40, so a short heading brings the first rows
    // into the label. "Freq[Hz] dBSPL Phase[Deg]" ends before that and would not tell the
    // separators of two cases apart.
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, c.Text.find('\n', 40)));
    const auto sets = ImportTextFile(c.Name, c.Text);
    // A failed ASSERT leaves the whole test, so the cases after it do not run. It has to come
    // before sets[0], which does not exist if nothing was imported.
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.Format, c.Format >= 0 ? c.Format : refs[size_t(c.R)][0]->Settings->Data.Format);
    // Level type, domain and units are stated by the case and not copied from the reference, so a
    // mistake made alike in both imports still fails.
    EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Level);
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Data.BaseUnit, c.BaseUnit);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, kPoints);
    // The two ends show that the abscissa is in hertz: a table in kHz read without its factor
    // would begin at 0.02 and end at 20.
    EXPECT_NEAR(d.AbscissaAt(0), 20.0, 1e-3);
    EXPECT_NEAR(d.AbscissaAt(kPoints - 1), 20000.0, 1e-2);
    // Titles such as "SPL", "Ohms" or "Phase" tell a quantity and do not name the curve, so a
    // single curve stays unnamed.
    EXPECT_EQ(d.HeadingName(0), "");
    TWekDataSetText& r = *refs[size_t(c.R)][0];
    for (int32_t i = 0; i < kPoints; ++i) {
      const TComplex a = d.CurveValue(i, 0), b = r.CurveValue(i, 0);
      // The bound follows the magnitude of the whole complex value, because one part can pass
      // through zero while the other is large. For 6 and 8 the magnitude is 10 and either part may
      // differ by 0.001. The small constant keeps the bound above zero where the reference is
      // zero.
      const double tol = 1e-4 * std::hypot(b.Re, b.Im) + 1e-12;
      // ASSERT stops at the first differing point, so a column read wrongly gives one message and
      // not one for each of the kPoints rows.
      ASSERT_NEAR(a.Re, b.Re, tol) << i;
      ASSERT_NEAR(a.Im, b.Im, tol) << i;
    }
  }
}

// Several measurements side by side in one CSV, a name over each block: one curve per block, named.
TEST(TextUserLayouts, MeasurementsSideBySide) {
  // Builds the number rows for three curves. Phases adds a phase after each level, and OwnFreq
  // repeats the frequency before the second and third block. Both give 9 columns, OwnFreq alone 6,
  // Phases alone 7 and neither 4; the headings in the cases must have as many cells.
  const auto rows = [](const char* Sep, bool Phases, bool OwnFreq) {
    std::string t;
    const auto add = [&](double V, bool First = false) {
      char buf[32];
      // The separator goes before a value, except the first of a row, so no row ends in an empty
      // cell.
      std::snprintf(buf, sizeof buf, "%s%.4f", First ? "" : Sep, V);
      t += buf;
    };
    for (int i = 0; i < kPoints; ++i) {
      const double f = Freq(i);
      add(f, true);
      for (int k = 0; k < 3; ++k) {
        // The first block uses the frequency that already opens the row; repeating it for k = 0
        // would shift the columns against the headings.
        if (OwnFreq && k > 0) add(f);
        // Each curve lies 3 dB below the one before, so the third is 6 dB down and a level taken
        // from the wrong block shows in the check at the end.
        add(Level(f) - 3.0 * k);
        if (Phases) add(Phase(f) - 10.0 * k);
      }
      t += "\n";
    }
    return t;
  };
  const struct {
    const char* Name;
    // The names stand over the frequency where blocks have their own, over the level where one
    // frequency column is shared, or are the column titles themselves. In the last form no word
    // tells the quantity, and levels in dB are still expected.
    std::string Text;
    int32_t Format;
  } cases[] = {
      {"m.csv",
       "Woofer,,,Midrange,,,Tweeter,,\nFreq,SPL,Phase,Freq,SPL,Phase,Freq,SPL,Phase\n" + rows(",", true, true),
       df_LeveldB_Phase},
      {"m.csv", "Woofer,,Midrange,,Tweeter,\nFreq,SPL,Freq,SPL,Freq,SPL\n" + rows(",", false, true), df_LeveldB},
      {"m.csv", ",Woofer,,Midrange,,Tweeter,\nFreq,SPL,Phase,SPL,Phase,SPL,Phase\n" + rows(",", true, false),
       df_LeveldB_Phase},
      {"m.csv", "Freq,Woofer,Midrange,Tweeter\n" + rows(",", false, false), df_LeveldB},
      {"m.txt", "Freq\tWoofer\tMidrange\tTweeter\n" + rows("\t", false, false), df_LeveldB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n', 60)));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    // The repeated frequency columns must not become curves: 9 columns still give three.
    ASSERT_EQ(d.NumberOfCurves(), 3);
    ASSERT_EQ(d.PointCount, kPoints);
    EXPECT_NEAR(d.AbscissaAt(0), 20.0, 1e-3);
    EXPECT_NEAR(d.AbscissaAt(kPoints - 1), 20000.0, 1e-2);
    const char* names[] = {"Woofer", "Midrange", "Tweeter"};
    // ValueColumns leaves out the frequencies and holds level and phase in turn, so curve k's
    // level is column 2k with phases and column k without. The third curve's level is then column
    // 4 or column 2.
    const size_t per = c.Format == df_LeveldB_Phase ? 2 : 1;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d.HeadingName(k), names[k]);
      EXPECT_NEAR(d.ValueColumns[per * size_t(k)][kPoints - 1], Level(20000.0) - 3.0 * k, 1e-3);
    }
  }
}

// A design file (.frd, .zma) whose heading names its two value columns as curves of their own
// holds two curves, no level or impedance with its phase; comment lines over three columns that
// happen to hold commas name nothing.
TEST(TextUserLayouts, DesignFilesWithNamedColumns) {
  // The second column is another level, 3 dB lower. A reader going by the .frd extension alone
  // would take it for the phase of the first and give one curve.
  const Pair levels = [](double F) { return std::make_pair(Level(F), Level(F) - 3.0); };
  // The second column is a magnitude 10 percent higher, 11 ohm beside 10 ohm, and likewise no
  // phase.
  const Pair ohms = [](double F) { return std::make_pair(std::abs(Z(F)), 1.1 * std::abs(Z(F))); };
  const struct {
    const char* Name;
    std::string Text;
    int32_t Format, Level, Curves;
    std::vector<std::string> Names;
  } cases[] = {
      {"m.frd", "Freq(Hz),Woofer,Tweeter\n" + Rows("%.4f,%.4f,%.4f", levels), df_LeveldB, dbl_SoundPressure, 2,
       {"Woofer", "Tweeter"}},
      {"m.frd", "Freq\tLeft\tRight\r\n" + Rows("%.4f\t%.4f\t%.4f", levels, "\r\n"), df_LeveldB,
       dbl_SoundPressure, 2, {"Left", "Right"}},
      {"z.zma", "Freq,Free air,Added mass\n" + Rows("%.4f,%.4f,%.4f", ohms), df_Real, dbl_Impedance10, 2,
       {"Free air", "Added mass"}},
      {"z.zma", "* Impedance\nFreq;Free air;Added mass\n" + Rows("%.4f;%.4f;%.4f", ohms), df_Real, dbl_Impedance10,
       2, {"Free air", "Added mass"}},
      // still a level or impedance with its phase
      {"m.frd", "Freq,SPL,Phase\n" + Rows("%.4f,%.4f,%.4f", kSpl), df_LeveldB_Phase, dbl_SoundPressure, 1, {""}},
      {"z.zma", "* W18, 8 ohm, free air\n" + Rows("%.4f %.4f %.4f", kOhm), df_Ampl_Phase, dbl_Impedance10, 1, {""}},
      {"z.zma", "W18 woofer, 8 ohm, free air\n" + Rows("%.4f\t%.4f\t%.4f", kOhm), df_Ampl_Phase, dbl_Impedance10, 1,
       {""}},
      // values with units that head the columns over the abscissa's heading
      {"z.zma", "Freq,8 ohm,4 ohm\n" + Rows("%.4f,%.4f,%.4f", ohms), df_Real, dbl_Impedance10, 2, {"8 ohm", "4 ohm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, c.Text.find('\n', 30)));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, c.Level);
    ASSERT_EQ(d.NumberOfCurves(), c.Curves);
    ASSERT_EQ(d.PointCount, kPoints);
    // HeadingName is asked for one curve per expected name, so the number of curves is asserted
    // before this loop.
    for (size_t k = 0; k < c.Names.size(); ++k) EXPECT_EQ(d.HeadingName(int32_t(k)), c.Names[k]);
    // With one curve, the second value column is its phase, which these expected values do not
    // describe, so only the cases of two curves are checked here.
    if (c.Curves == 2) {
      const bool z = c.Level == dbl_Impedance10;
      EXPECT_NEAR(d.ValueColumns[1][kPoints - 1], z ? 1.1 * std::abs(Z(20000.0)) : Level(20000.0) - 3.0, 1e-3);
    }
  }
}

// A design file whose only head line is a comment describing the measurement, cut by commas or tabs
// ("* W18 woofer, 8 ohm, free air"): a remark, no column titles, whether its pieces fall one per column
// or not and whatever marks it. The curve keeps the file's name and its kind.
TEST(TextUserLayouts, DescriptionCommentTitlesNoColumn) {
  struct Case {
    const char* Name;
    std::string Text;
    // True for rows of three columns; together with the file's extension it chooses the reference
    // table.
    bool Phase;
  };
  std::vector<Case> cases;
  // The loops give 4 marks, 6 remarks, 4 row forms and 2 names, 192 files in all. The remarks fall
  // into two, three or four pieces over two or three columns, so some match the column count and
  // some do not. The empty mark leaves the remark without a comment sign.
  for (const char* mark : {"* ", "# ", "; ", ""})
    for (const char* remark : {"W18 woofer, 8 ohm, free air", "W18 woofer\t8 ohm\tfree air", "W18 woofer, 8 ohm",
                               "W18, 2.83V, 1m", "Tweeter\t2.83 V\t1 m", "W18 woofer, free air, sealed, new"})
      for (const char* row : {"%.4f %.4f %.4f", "%.4f\t%.4f\t%.4f", "%.4f %.4f", "%.4f\t%.4f"})
        for (const char* name : {"d.zma", "d.frd"})
          cases.push_back({name, mark + std::string(remark) + "\n" + Rows(row, name[2] == 'z' ? kOhm : kSpl),
                           std::count(row, row + std::strlen(row), '%') == 3});
  std::vector<std::vector<std::unique_ptr<TWekDataSetText>>> refs;
  // The order is level with phase, level alone, impedance with phase, impedance alone; the index
  // chosen in the loop below relies on it.
  for (Ref r : {kRefSpl, kRefSplOnly, kRefZ, kRefZOnly}) refs.push_back(ImportTextFile("ref.txt", RefText(r)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, c.Text.find('\n', 40)));
    // The third character tells the extension, which works because the base name is one letter:
    // "d.zma" has 'z' there and "d.frd" has 'f'.
    const bool z = c.Name[2] == 'z';
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, z ? dbl_Impedance10 : dbl_SoundPressure);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, kPoints);
    // A piece such as "8 ohm" does name a curve in DesignFilesWithNamedColumns, where "Freq" heads
    // the abscissa. Here no such title stands before it, so it must name nothing.
    EXPECT_EQ(d.HeadingName(0), "");
    // A .zma file with two columns, for example, takes index 3, the impedance alone.
    TWekDataSetText& r = *refs[z ? (c.Phase ? 2 : 3) : (c.Phase ? 0 : 1)][0];
    EXPECT_EQ(d.Settings->Data.Format, r.Settings->Data.Format);
    // Compares points 0, 13, 26 and so on; the full number of points has been asserted above.
    for (int32_t i = 0; i < kPoints; i += 13) {
      const TComplex a = d.CurveValue(i, 0), b = r.CurveValue(i, 0);
      EXPECT_NEAR(a.Re, b.Re, 1e-3) << i;
      EXPECT_NEAR(a.Im, b.Im, 1e-3) << i;
    }
  }
}

}  // namespace
}  // namespace kelo
