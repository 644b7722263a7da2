// Text exports of other tools, read from files as the import job reads them: the kind, units,
// abscissa and curve angles their headings, comment heads and file names tell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <complex>
#include <functional>
#include <chrono>
#include <random>

#include "foundation/core/errors.h"
#include "foundation/text/units.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

std::string Num(double V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

// A 2nd-order high-pass at 60 Hz: level, a phase that stays positive, and a driver impedance.
double Level(double F) { return 85.0 - 10.0 * std::log10(1.0 + std::pow(60.0 / F, 4.0)); }
double Phase(double F) { return 180.0 - 2.0 * std::atan(F / 60.0) * 180.0 / 3.14159265358979; }
double Ohm(double F) { return 6.0 + 40.0 / (1.0 + std::pow(3.0 * (F / 50.0 - 50.0 / F), 2.0)); }
double OhmPhase(double F) { return -25.0 * std::atan(3.0 * (F / 50.0 - 50.0 / F)); }
double Freq(int I) { return 20.0 * std::pow(1000.0, I / 39.0); }

using RowOf = std::function<std::vector<double>(double)>;

// Rows of Count frequencies At(i), each printed with XFormat (else as Num does); Row gives the
// columns after it.
std::string RowsAt(int Count, const std::function<double(int)>& At, const std::string& Sep, const RowOf& Row,
                   const char* XFormat = nullptr) {
  std::string t;
  char buf[32];
  for (int i = 0; i < Count; ++i) {
    const double f = At(i);
    if (XFormat) {
      std::snprintf(buf, sizeof buf, XFormat, f);
      t += buf;
    } else {
      t += Num(f);
    }
    for (double v : Row(f)) t += Sep + Num(v);
    t += "\n";
  }
  return t;
}

// Rows of 40 frequencies; Row gives the columns after the frequency.
std::string Rows(const std::string& Sep, const RowOf& Row) {
  return RowsAt(40, Freq, Sep, Row);
}

// Rows in e-notation, as loudspeaker design tools write them ("1.00000000e+01 7.31660000e+00").
std::string ERows(const std::function<std::vector<double>(double)>& Row) {
  std::string t;
  char buf[32];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(buf, sizeof buf, "%.8e", Freq(i));
    t += buf;
    for (double v : Row(Freq(i))) {
      std::snprintf(buf, sizeof buf, " %.8e", v);
      t += buf;
    }
    t += "\n";
  }
  return t;
}

// Every comma-separated item in double quotes, as spreadsheets may write them ("20","85.1").
std::string QuoteItems(const std::string& Text) {
  std::string t = "\"";
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == ',') t += "\",\"";
    else if (c == '\n') t += i + 1 < Text.size() ? "\"\n\"" : "\"\n";
    else t += c;
  }
  return t;
}

std::vector<double> LevelPhase(double F) { return {Level(F), Phase(F)}; }
std::vector<double> OhmAndPhase(double F) { return {Ohm(F), OhmPhase(F)}; }
std::vector<double> LevelOnly(double F) { return {Level(F)}; }

// A directivity table: one level column per angle.
std::string Directivity(const std::string& Head, int Columns, const std::string& Sep = " ") {
  return Head + "\n" + Rows(Sep, [Columns](double F) {
           std::vector<double> v;
           for (int k = 0; k < Columns; ++k) v.push_back(Level(F) - k * F / 4000.0);
           return v;
         });
}

using test::ImportTextFile;

// Head and 50 times Rows as a file long enough for the direct reading of number lines: what
// differs from the line-by-line reading, or the error of either ("" when they agree).
std::string DirectReadingDifference(const std::string& Head, const std::string& Rows) {
  std::string big = Head;
  for (int k = 0; k < 50; ++k) big += Rows;
  const std::string path = ::testing::TempDir() + "kelo_direct_" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << big;
  }
  const auto line = same_sets::ReadTextFile(path, nullptr, false), direct = same_sets::ReadTextFile(path, nullptr, true);
  std::filesystem::remove(path);
  return line.Error.empty() ? same_sets::ReadDifference(line, direct) : line.Error;
}

TEST(TextHeading, KindAndUnitsOfOtherToolsExports) {
  const std::vector<double> none;
  const RowOf volts = [](double F) { return std::vector<double>{std::pow(10.0, (Level(F) - 85.0) / 20.0)}; };
  const RowOf percent = [](double F) { return std::vector<double>{0.05 + F / 40000.0}; };
  const RowOf lag = [](double F) { return std::vector<double>{Phase(F) - 180.0}; };
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Format, Level, Domain, BaseUnit, XUnits;
  } cases[] = {
      // loudspeaker design files: the phase of a high-pass stays positive, the impedance of
      // 6..46 ohm looks like a level in dB, its phase within +-40 degrees
      {"woofer.frd", Rows(" ", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure,
       ut_Frequency},
      {"woofer.FRD", "* written by a design tool\n* freq dB deg\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"woofer.zma", Rows(" ", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency, ut_Resistance,
       ut_Frequency},
      {"woofer.zma", "* impedance\n" + Rows(" ", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      // a sound pressure level is in dB without saying so
      {"m.csv", "Frequency,SPL,Phase\n" + Rows(",", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency,
       ut_Pressure, ut_Frequency},
      {"m.csv", "Frequency,SPL,Phase,\n" + Rows(",", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency,
       ut_Pressure, ut_Frequency},
      // quoted numbers are data lines: the heading above them still names the columns
      {"m.csv", "Frequency (Hz),Magnitude (dB),Phase (deg)\n" + QuoteItems(Rows(",", LevelPhase)), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.csv", QuoteItems("Frequency (Hz),Magnitude (dB),Phase (deg)\n" + Rows(",", LevelPhase)), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "* Sample rate: 48000\n* Delay: 1.2 ms\nFreq(Hz) SPL(dB) Phase(degrees)\n" + Rows(" ", LevelPhase),
       df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Freq dB deg\n" + Rows(" ", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency,
       ut_Pressure, ut_Frequency},
      // a line of units under the names, the phase's a degree sign (UTF-8 or Latin-1)
      {"m.csv", "Frequency,Magnitude,Phase\nHz,dB,\xC2\xB0\n" + Rows(",", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Freq\tSPL\tPhase\n[Hz]\t[dB]\t[\xB0]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Frequency [Hz]\tSPL [Pa]\n" + Rows("\t", [](double F) { return std::vector<double>{F / 1000.0}; }),
       df_Real, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      // a design file of another kind keeps what its heading says
      {"x.frd", "Freq(Hz) Impedance(Ohm) Phase(deg)\n" + Rows(" ", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10,
       dom_Frequency, ut_Resistance, ut_Frequency},
      // a magnitude in no unit: ohms where the head speaks of an impedance and the values allow
      // it, levels in dB otherwise
      {"z.txt", "* Impedance\nFreq Magnitude Phase\n" + Rows(" ", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10,
       dom_Frequency, ut_Resistance, ut_Frequency},
      {"m.txt", "Freq Magnitude Phase\n" + Rows(" ", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure,
       dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "* Impedance jig: off\nHz Mag Phase\n" + Rows(" ", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"impedance.txt", "Freq Magnitude Phase\n" + Rows(" ", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure,
       dom_Frequency, ut_Pressure, ut_Frequency},
      {"z.txt", "* Impedance\nFreq Magnitude(dB) Phase\n" + Rows(" ", OhmAndPhase), df_LeveldB_Phase, dbl_Peak,
       dom_Frequency, ut_SCI, ut_Frequency},
      // resistance and reactance
      {"z.txt", "Freq\tR\tX\n" + Rows("\t", [](double F) {
         return std::vector<double>{Ohm(F), Ohm(F) * std::tan(OhmPhase(F) / 57.2957795)};
       }),
       df_Complex, dbl_Impedance10, dom_Frequency, ut_Resistance, ut_Frequency},
      // Z over a frequency is an impedance; a group delay column after the phase is left out
      {"z.txt", "Freq\tZ\tPhase\n" + Rows("\t", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      {"gd.csv", "Freq(Hz),Mag(dB),Phase(deg),GroupDelay(ms)\n" +
                     Rows(",", [](double F) { return std::vector<double>{Level(F), Phase(F), 1000.0 / F}; }),
       df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      // a head line naming the driver, or a drive condition in free text, names no column
      {"L16.zma", "* L16RNX_16_048g_242_27mV\n" + ERows(OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      {"L16.zma", "* measured at 27mV\n" + ERows(OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      {"w.frd", "* Woofer_2.83V_1m\n" + ERows(LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency,
       ut_Pressure, ut_Frequency},
      // the drive and the distance in brackets, their numbers apart from the units: conditions, not
      // the level's unit (a level in dB at a voltage is a sound pressure level)
      {"m.txt", "Frequency [Hz]\tSound Pessure Level [dB]  /  [\t0.13\tV at \t1\tm]\n" + Rows("\t", LevelOnly),
       df_LeveldB, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Freq (Hz), Level (dB) (2.83 V, 1 m)\n" + Rows(",", LevelOnly), df_LeveldB, dbl_SoundPressure,
       dom_Frequency, ut_Pressure, ut_Frequency},
      // an analyser's settings dumped before the table: the heading right above the data counts
      {"z.txt", [] {
         std::string head;
         for (int i = 0; i < 300; ++i) head += "* Setting " + std::to_string(i) + ": a value\n";
         return head + "Freq (Hz)\tImpedance (Ohm)\tPhase (deg)\n" + Rows("\t", OhmAndPhase);
       }(),
       df_Ampl_Phase, dbl_Impedance10, dom_Frequency, ut_Resistance, ut_Frequency},
      // a sound level meter's flat weighting "dB(Z)" is no impedance
      {"rta.txt", "Frequency [Hz]\tLevel [dB(Z)]\tPhase [deg]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"rta.csv", "Freq,dBZ,Phase\n" + Rows(",", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency,
       ut_Pressure, ut_Frequency},
      // abbreviations: "Imp" an impedance, "Arg" its phase, "GD" a group delay (left out)
      {"z.txt", "Freq\tImp\tPhase\n" + Rows("\t", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      {"z.txt", "Frequency\t|Z|\tArg(Z)\n" + Rows("\t", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10, dom_Frequency,
       ut_Resistance, ut_Frequency},
      {"gd.txt", "Freq(Hz)\tSPL(dB)\tPhase(deg)\tGD(ms)\n" +
                     Rows("\t", [](double F) { return std::vector<double>{Level(F), Phase(F), 1000.0 / F}; }),
       df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      // headings in another language
      {"z.txt", "Frequenz\tImpedanz\tPhase\n" + Rows("\t", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10,
       dom_Frequency, ut_Resistance, ut_Frequency},
      {"m.txt", "Frequenz [Hz]\tPegel [dB]\tPhase [Grad]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Frekvens (Hz)\tNiv\xC3\xA5 (dB)\tFas (grader)\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Freq [Hz]\tPoziom [dB]\tFaza [stopnie]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      // Finnish, Czech, Danish, Russian, Japanese
      {"m.txt", "Taajuus [Hz]\tTaso [dB]\tVaihe [astetta]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase,
       dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"m.txt", "Kmito\xC4\x8D" "et [Hz]\tHladina [dB]\tF\xC3\xA1ze [stupn\xC4\x9B]\n" + Rows("\t", LevelPhase),
       df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"z.txt", "Frekvens\tImpedans\tFase\n" + Rows("\t", OhmAndPhase), df_Ampl_Phase, dbl_Impedance10,
       dom_Frequency, ut_Resistance, ut_Frequency},
      {"m.txt", "\xD0\xA7\xD0\xB0\xD1\x81\xD1\x82\xD0\xBE\xD1\x82\xD0\xB0, \xD0\x93\xD1\x86\t"
                "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C, \xD0\xB4\xD0\x91\t"
                "\xD0\xA4\xD0\xB0\xD0\xB7\xD0\xB0, \xD0\xB3\xD1\x80\xD0\xB0\xD0\xB4\n" + Rows("\t", LevelPhase),
       df_LeveldB_Phase, dbl_SoundPressure, dom_Frequency, ut_Pressure, ut_Frequency},
      {"z.txt", "\xE5\x91\xA8\xE6\xB3\xA2\xE6\x95\xB0\t\xE3\x82\xA4\xE3\x83\xB3\xE3\x83\x94\xE3\x83\xBC"
                "\xE3\x83\x80\xE3\x83\xB3\xE3\x82\xB9\t\xE4\xBD\x8D\xE7\x9B\xB8\n" + Rows("\t", OhmAndPhase),
       df_Ampl_Phase, dbl_Impedance10, dom_Frequency, ut_Resistance, ut_Frequency},
      // an audio analyser's exports under a title, the channel and a line of units: rms volts and
      // a ratio in percent are no powers
      {"apx.csv", "RMS Level\nCh1,\nX,Y\nHz,Vrms\n" + Rows(",", volts), df_Real_Rms, dbl_Rms, dom_Frequency,
       ut_Voltage, ut_Frequency},
      {"apx.csv", "Level\nCh1,\nX,Y\nHz,mVrms\n" + Rows(",", volts), df_Real_Rms, dbl_Rms, dom_Frequency,
       ut_Voltage, ut_Frequency},
      {"apx.csv", "THD+N Ratio\nCh1,\nX,Y\nHz,%\n" + Rows(",", percent), df_Real, dbl_Peak, dom_Frequency,
       ut_Prozent, ut_Frequency},
      {"thd.txt", "Frequency (Hz)\tTHD+N (%)\n" + Rows("\t", percent), df_Real, dbl_Peak, dom_Frequency,
       ut_Prozent, ut_Frequency},
      // a phase alone, also with its coherence: values in degrees, no level in dB
      {"apx.csv", "Phase\nCh1,\nX,Y\nHz,deg\n" + Rows(",", lag), df_Real, dbl_Peak, dom_Frequency, ut_Degree,
       ut_Frequency},
      {"ph.txt", "Frequency (Hz)\tPhase (deg)\tCoherence\n" + Rows("\t", [&](double F) {
                   return std::vector<double>{lag(F)[0], 0.97};
                 }),
       df_Real, dbl_Peak, dom_Frequency, ut_Degree, ut_Frequency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, c.Text.find('\n', 40)));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.Format, c.Format);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Level);
    EXPECT_EQ(s.Data.DataKind.Domain, c.Domain);
    EXPECT_EQ(s.Data.BaseUnit, c.BaseUnit);
    EXPECT_EQ(s.Graph.Axes[0].Units, c.XUnits);
    EXPECT_EQ(sets[0]->PointCount, 40);
    EXPECT_EQ(sets[0]->NumberOfCurves(), 1);
    // words of quantities and units name no curve, in any of these languages
    if (c.Text.find("Frequenz") != std::string::npos || c.Text.find("Taajuus") != std::string::npos ||
        c.Text.find("Kmito") != std::string::npos || c.Text.find("\xD0\xA7") != std::string::npos) {
      EXPECT_EQ(sets[0]->HeadingName(0), "");
    }
  }
}

// A phase headed in radians shows the same curve as the same phase in degrees.
TEST(TextHeading, PhaseInRadians) {
  const auto deg = ImportTextFile("d.txt", "Freq(Hz) SPL(dB) Phase(deg)\n" + Rows(" ", LevelPhase));
  for (const char* head : {"Freq(Hz) SPL(dB) Phase(rad)", "Frequency [Hz]\tLevel [dB]\tPhase [radians]", "Freq dB rad"}) {
    SCOPED_TRACE(head);
    const auto rad = ImportTextFile("r.txt", std::string(head) + "\n" + Rows("\t", [](double F) {
                                           return std::vector<double>{Level(F), Phase(F) * 3.14159265358979 / 180.0};
                                         }));
    ASSERT_EQ(rad.size(), 1u);
    ASSERT_EQ(deg.size(), 1u);
    EXPECT_EQ(rad[0]->Settings->Data.Format, df_LeveldB_Phase);
    EXPECT_EQ(rad[0]->Settings->Data.PhaseAngularFormat, 1);
    for (int32_t i = 0; i < 40; i += 13) {
      const TComplex a = deg[0]->CurveValue(i, 0), b = rad[0]->CurveValue(i, 0);
      EXPECT_NEAR(a.Re, b.Re, 1e-6 * std::abs(a.Re) + 1e-12) << i;
      EXPECT_NEAR(a.Im, b.Im, 1e-6 * std::abs(a.Im) + 1e-12) << i;
    }
  }
  // A key in the file wins over the heading.
  const auto keyed = ImportTextFile("k.txt", "Data_Phase_AngularFormat=degree\nFreq(Hz) SPL(dB) Phase(rad)\n" +
                                             Rows(" ", LevelPhase));
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0]->Settings->Data.PhaseAngularFormat, 0);
}

// Spreadsheets set to a decimal comma separate columns by ";".
TEST(TextHeading, SemicolonColumnsWithDecimalCommas) {
  auto comma = [](std::string T) {
    for (char& c : T)
      if (c == '.') c = ',';
    return T;
  };
  struct Case {
    std::string Text;
    int32_t Format;
    size_t Curves;
  } cases[] = {
      {"Frequency;SPL;Phase\n" + comma(Rows(";", LevelPhase)), df_LeveldB_Phase, 1},
      {"# export\nFrequency [Hz];SPL [dB];Phase [deg];\n" + comma(Rows(";", LevelPhase)), df_LeveldB_Phase, 1},
      {"Freq;Level\n" + comma(Rows("; ", [](double F) { return std::vector<double>{Level(F)}; })), df_LeveldB, 1},
      {"Frequency;SPL;Phase\n" + Rows(";", LevelPhase), df_LeveldB_Phase, 1},  // decimal points
      // decimal commas between blanks, as some tools write them
      {"Freq SPL Phase\n" + comma(Rows(" ", LevelPhase)), df_LeveldB_Phase, 1},
      {"Freq  SPL\n" + comma(Rows("   ", [](double F) { return std::vector<double>{Level(F)}; })), df_LeveldB, 1},
      // every cell quoted, the names (one with a ";") as well
      {"\"Frequenz\";\"Pegel; dB\";\"Phase\"\n" + comma(QuoteItems(Rows(",", LevelPhase))), df_LeveldB_Phase, 1},
      // a first line naming the separator, as spreadsheets write it: no key line that keeps ";" a line end
      {"sep=;\nFrequency;SPL;Phase\n" + Rows(";", LevelPhase), df_LeveldB_Phase, 1},
      {"\xEF\xBB\xBF\"sep=;\"\n" + Rows(";", LevelPhase), df_LeveldB_Phase, 1},
      {"sep=;\nFrequenz;Pegel;Phase\n" + comma(Rows(";", LevelPhase)), df_LeveldB_Phase, 1},
      {"sep=|\nFreq|SPL\n" + Rows("|", LevelOnly), df_LeveldB, 1},
      {"sep=,\nFrequency,SPL,Phase\n" + Rows(",", LevelPhase), df_LeveldB_Phase, 1},
  };
  for (Case& c : cases) {
    if (c.Text.find("Pegel") != std::string::npos) {  // the quoted cells apart by ";"
      for (size_t at = c.Text.find("\",\""); at != std::string::npos; at = c.Text.find("\",\"", at))
        c.Text[at + 1] = ';';
    }
    SCOPED_TRACE(c.Text.substr(0, 60));
    const auto sets = ImportTextFile("sheet.csv", c.Text);
    EXPECT_EQ(DirectReadingDifference(c.Text.substr(0, c.Text.find('\n') + 1), c.Text.substr(c.Text.find('\n') + 1)),
              "");
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_EQ(static_cast<size_t>(d.ValueColumns.size()), c.Format == df_LeveldB ? 1u : 2u);
    EXPECT_NEAR(d.Abscissa[39], Freq(39), 1e-3 * Freq(39));
    EXPECT_NEAR(d.ValueColumns[0][39], Level(Freq(39)), 1e-6);
    if (c.Format != df_LeveldB) {
      EXPECT_NEAR(d.ValueColumns[1][0], Phase(Freq(0)), 1e-6);
    }
  }
  // Key lines split at ";" as before, and so does a text with keys and rows of decimal points.
  const auto keys = ImportTextFile("k.txt", "Data_Format=Real;Graph_Caption=Mine\n1 2\n3 4\n5 6\n");
  EXPECT_EQ(keys[0]->Settings->Graph.Caption, "Mine");
  EXPECT_EQ(keys[0]->Settings->Data.Format, df_Real);
  const auto single = ImportTextFile("s.txt", "SingleColDataType=AutoAbsc\n1.5;2.5;3.5\n4;5;6\n7;8;9\n");
  EXPECT_EQ(single[0]->PointCount, 9);
  // Commas between numbers without blanks, or after them, still separate.
  for (const char* text : {"20,1\n30,2\n40,3\n50,4\n", "20, 1\n30, 2\n40, 3\n50, 4\n"}) {
    const auto csv = ImportTextFile("c.csv", text);
    ASSERT_EQ(csv.size(), 1u);
    EXPECT_EQ(csv[0]->PointCount, 4) << text;
    EXPECT_EQ(csv[0]->Abscissa[3], 50.0) << text;
  }
}

// Spreadsheets of decimal-comma locales write formatted cells with their thousands grouped: by a
// point ("1.250,5"), a blank, a no-break space (UTF-8 or Latin-1), a narrow no-break space or an
// apostrophe. Each is one number, in both readings, between semicolons and between tabs (where a
// blank groups only in a column whose other rows hold plain numbers: elsewhere it parts columns).
TEST(TextHeading, CellsThatGroupThousands) {
  for (const auto& [sep, mark] : std::vector<std::pair<std::string, std::string>>{
           {";", "."}, {";", " "}, {";", "\xC2\xA0"}, {";", "\xA0"}, {";", "\xE2\x80\xAF"}, {";", "'"},
           {"\t", "."}, {"\t", " "}, {"\t", "\xC2\xA0"}, {"\t", "\xA0"}, {"\t", "\xE2\x80\xAF"}, {"\t", "'"}}) {
    SCOPED_TRACE(sep + mark);
    std::string rows;
    char b[64];
    for (int i = 0; i < 40; ++i) {
      const double f = Freq(i);
      const int whole = static_cast<int>(f), tenth = static_cast<int>(f * 10) % 10;
      if (whole >= 1000)
        std::snprintf(b, sizeof b, "%d%s%03d,%d", whole / 1000, mark.c_str(), whole % 1000, tenth);
      else
        std::snprintf(b, sizeof b, "%d,%d", whole, tenth);
      rows += b;
      std::snprintf(b, sizeof b, "%s%.2f%s%.1f\n", sep.c_str(), Level(f), sep.c_str(), Phase(f) - 180.0);
      std::string rest = b;
      std::replace(rest.begin(), rest.end(), '.', ',');
      rows += rest;
    }
    const std::string head = "Fr\xC3\xA9quence (Hz)" + sep + "Niveau (dB)" + sep + "Phase (\xC2\xB0)\n";
    const auto sets = ImportTextFile("fr.csv", head + rows);
    EXPECT_EQ(DirectReadingDifference(head, rows), "");
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.PointCount, 40);
    for (int i : {0, 30, 39}) EXPECT_NEAR(d.Abscissa[i], Freq(i), 0.1) << i;
    EXPECT_NEAR(d.ValueColumns[0][39], Level(Freq(39)), 0.01);
  }
  // A blank in every row's field parts two columns, also where its numbers could be groups.
  std::string parted = "Freq\tSPL Phase\n";
  for (int i = 0; i < 40; ++i)
    parted += std::to_string(20 + 10 * i) + "\t8" + std::to_string(i % 10) + " 1" + std::to_string(10 + i) + "\n";
  const auto sets = ImportTextFile("p.txt", parted);
  EXPECT_EQ(DirectReadingDifference("Freq\tSPL Phase\n", parted.substr(parted.find('\n') + 1)), "");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->ValueColumns.size(), 2u);
  EXPECT_EQ(sets[0]->ValueColumns[1][5], 115.0);
}

// Swiss locales group thousands by apostrophes, also where commas or blanks part the columns
// ("1'250.5,85.3"): every row is read, whole.
TEST(TextHeading, ApostrophesGroupThousandsBetweenCommasAndBlanks) {
  for (const std::string sep : {",", " ", ", "}) {
    SCOPED_TRACE("[" + sep + "]");
    std::string rows;
    char b[64];
    for (int i = 0; i < 40; ++i) {
      const double f = Freq(i);
      const int whole = static_cast<int>(f), tenth = static_cast<int>(f * 10) % 10;
      if (whole >= 1000)
        std::snprintf(b, sizeof b, "%d'%03d.%d", whole / 1000, whole % 1000, tenth);
      else
        std::snprintf(b, sizeof b, "%d.%d", whole, tenth);
      rows += b + sep + Num(Level(f)) + sep + Num(Phase(f)) + "\n";
    }
    const std::string head = "Frequency [Hz]" + sep + "SPL [dB]" + sep + "Phase [deg]\n";
    const auto sets = ImportTextFile("ch.csv", head + rows);
    EXPECT_EQ(DirectReadingDifference(head, rows), "");
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.PointCount, 40);
    for (int i : {0, 30, 39}) EXPECT_NEAR(d.Abscissa[i], Freq(i), 0.1) << i;
    EXPECT_NEAR(d.ValueColumns[0][39], Level(Freq(39)), 1e-6);
  }
}

// Fortran programs write double precision with a "D" exponent ("0.20000000D+02"), upper or
// lower case, between blanks or commas.
TEST(TextHeading, FortranDoublePrecisionExponents) {
  for (const std::string form : {"  %.8E  %.8E  %.8E\r\n", "%.6E,%.6E,%.6E\n"}) {
    for (const char d : {'D', 'd'}) {
      SCOPED_TRACE(form.substr(0, 6) + d);
      std::string rows;
      char b[96];
      for (int i = 0; i < 40; ++i) {
        std::snprintf(b, sizeof b, form.c_str(), Freq(i), Level(Freq(i)), Phase(Freq(i)));
        std::string row = b;
        std::replace(row.begin(), row.end(), 'E', d);
        rows += row;
      }
      const std::string head = " FREQ (HZ)      SPL (DB)     PHASE (DEG)\r\n";
      const auto sets = ImportTextFile("dos.out", head + rows);
      EXPECT_EQ(DirectReadingDifference(head, rows), "");
      ASSERT_EQ(sets.size(), 1u);
      const TWekDataSetText& d0 = *sets[0];
      EXPECT_EQ(d0.Settings->Data.Format, df_LeveldB_Phase);
      ASSERT_EQ(d0.PointCount, 40);
      EXPECT_NEAR(d0.Abscissa[39], Freq(39), 1e-4 * Freq(39));
      EXPECT_NEAR(d0.ValueColumns[0][20], Level(Freq(20)), 1e-4);
      EXPECT_NEAR(d0.ValueColumns[1][20], Phase(Freq(20)), 1e-4);
    }
  }
}

// Old DOS tools: a Ctrl-Z after the text, zeros padding it, lines ending in CR alone (or mixed),
// reports printed to a file over pages that each repeat the table's heading after a form feed.
TEST(TextHeading, OldToolsWritings) {
  // Rows From..To-1 of frequency, level and phase, each line ended by Eol.
  const auto rows = [](int From, int To, const std::string& Eol) {
    std::string t;
    for (int i = From; i < To; ++i) t += Num(Freq(i)) + " " + Num(Level(Freq(i))) + " " + Num(Phase(Freq(i))) + Eol;
    return t;
  };
  const auto page = [&](int No, int From, int To) {
    return (No > 1 ? "\f\r\n" : "") + std::string("MEASUREMENT REPORT          Page ") + std::to_string(No) +
           "\r\n\r\nFreq SPL Phase\r\n" + rows(From, To, "\r\n") + "\r\n      - " + std::to_string(No) + " -\r\n";
  };
  std::string mixed = "Freq SPL Phase\n" + rows(0, 40, "\n");
  for (size_t at = mixed.find('\n'), n = 0; at != std::string::npos; at = mixed.find('\n', at + 1))
    if (++n % 3 == 0) mixed.insert(at++, "\r");
  const std::string cases[] = {
      "Freq SPL Phase\r\n" + rows(0, 40, "\r\n") + "\x1A",
      "Freq SPL Phase\n" + rows(0, 40, "\n") + std::string(512, '\0'),
      "Freq SPL Phase\r" + rows(0, 40, "\r"),
      mixed,
      page(1, 0, 15) + page(2, 15, 30) + page(3, 30, 40),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto sets = ImportTextFile("dos.prn", text);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(sets[0]->PointCount, 40);
    EXPECT_NEAR(sets[0]->ValueColumns[1][39], Phase(Freq(39)), 1e-6);
  }
  // Pages of a long table, its rows read as they come (not directly by the run of number lines).
  std::string many;
  for (int p = 0; p < 4; ++p) {
    many += (p ? "\f" : "") + std::string("Report\nFreq SPL Phase\n");
    for (int i = 0; i < 5000; ++i) {
      const double f = 10.0 + p * 5000 + i;
      many += Num(f) + " " + Num(Level(f)) + " " + Num(Phase(f)) + "\n";
    }
  }
  const auto long_ = ImportTextFile("long.prn", many);
  ASSERT_EQ(long_.size(), 1u);
  EXPECT_EQ(long_[0]->PointCount, 20000);
  // Measurements of their own on each page start again at the lowest frequency: they stay apart.
  const std::string woofer = "Woofer\nFreq SPL Phase\n" + rows(0, 40, "\n");
  const auto apart = ImportTextFile("two.prn", woofer + "\fTweeter\nFreq SPL Phase\n" + rows(0, 40, "\n"));
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[1]->PointCount, 40);
}

// Windows tools write UTF-16 with a byte-order mark and CR LF line ends.
TEST(TextHeading, Utf16TextWithByteOrderMark) {
  const std::string text = "* Sample rate: 48000\nFreq(Hz) SPL(dB) Phase(\xC2\xB0)\n" + Rows(" ", LevelPhase);
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "little endian" : "big endian");
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    auto put = [&](uint32_t U) {
      bytes += static_cast<char>(little ? U & 0xFF : U >> 8);
      bytes += static_cast<char>(little ? U >> 8 : U & 0xFF);
    };
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') put('\r');
      if (text.compare(i, 2, "\xC2\xB0") == 0) {
        put(0xB0);
        ++i;
      } else {
        put(static_cast<unsigned char>(text[i]));
      }
    }
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "kelo_utf16.txt").string();
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_TRUE(IsUtf16TextFile(path));
    TWekTextFile f(nullptr, false);
    f.LoadFromFile(path);
    const auto sets = ReadTextDataSets(f);
    std::filesystem::remove(path);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_NEAR(d.ValueColumns[0][39], Level(Freq(39)), 1e-6);
    EXPECT_NEAR(d.ValueColumns[1][0], Phase(Freq(0)), 1e-6);
  }
  std::string out = "kept";
  EXPECT_FALSE(Utf16ToUtf8("Freq dB", out));
  EXPECT_EQ(out, "kept");
  // A surrogate pair, an unpaired surrogate, a zero character and an odd last byte.
  EXPECT_TRUE(Utf16ToUtf8(std::string("\xFF\xFE\x3D\xD8\x0A\xDE\x00\xD8\x41\x00\x00\x00\x42", 13), out));
  EXPECT_EQ(out, "\xF0\x9F\x98\x8A\xEF\xBF\xBD" "A");
}

// Spreadsheets save "CSV UTF-8" with a byte-order mark before the first cell: before a row of
// numbers it is no heading, the first row is data (read line by line, directly and on threads).
TEST(TextHeading, ByteOrderMarkBeforeTheFirstRow) {
  const std::string bom = "\xEF\xBB\xBF";
  const auto decimalCommas = [](std::string T) {
    std::replace(T.begin(), T.end(), '.', ',');
    return T;
  };
  std::string cr = Rows(",", LevelPhase);
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  const struct {
    const char* Name;
    std::string Rows;
    int32_t Format;
  } cases[] = {
      {"c.csv", Rows(",", LevelPhase), df_LeveldB_Phase},
      {"t.txt", Rows("\t", LevelPhase), df_LeveldB_Phase},
      {"b.txt", Rows(" ", LevelPhase), df_LeveldB_Phase},
      {"s.csv", decimalCommas(Rows(";", LevelPhase)), df_LeveldB_Phase},
      {"q.csv", QuoteItems(Rows(",", LevelOnly)), df_LeveldB},
      {"r.csv", cr, df_LeveldB_Phase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sets = ImportTextFile(c.Name, bom + c.Rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_EQ(d.Abscissa[0], 20.0);
    EXPECT_NEAR(d.ValueColumns[0][0], Level(20.0), 1e-6);
    EXPECT_EQ(d.HeadingName(0), "");
  }
  // samples one a line, and on one line as comma text
  std::string samples, line;
  for (int i = 0; i < 100; ++i) {
    samples += Num(0.5 + i) + "\n";
    line += (i ? "," : "") + Num(0.5 + i);
  }
  for (const std::string& text : {samples, line}) {
    const auto sets = ImportTextFile("s.txt", bom + text);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0]->PointCount, 100);
    EXPECT_EQ(sets[0]->ValueColumns[0][0], 0.5);
  }
  // a long file, its rows read directly and on threads as line by line
  std::string big = bom;
  for (int k = 0; k < 50; ++k) big += Rows("\t", LevelPhase);
  const std::string path = ::testing::TempDir() + "kelo_bom_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(path, std::ios::binary) << big;
  const auto whole = same_sets::ReadTextFile(path, nullptr, false);
  ASSERT_EQ(whole.Error, "");
  EXPECT_EQ(whole.Sets[0]->Abscissa[0], 20.0);
  EXPECT_EQ(same_sets::ReadDifference(whole, same_sets::ReadTextFile(path, nullptr, true)), "");
  EXPECT_EQ(same_sets::ReadDifference(whole, same_sets::ReadTextFile(path, nullptr, true, 4096, 1024)), "");
  std::ofstream(path, std::ios::binary) << bom + [&] {
    std::string t;
    for (int k = 0; k < 20; ++k) t += line + ",";
    return t + "1";
  }();
  EXPECT_EQ(same_sets::ReadDifference(same_sets::ReadTextFile(path, nullptr, false),
                                      same_sets::ReadTextFile(path, nullptr, true)),
            "");
  std::filesystem::remove(path);
}

TEST(TextHeading, TimeColumnUnitsAndValueUnits) {
  struct Case {
    const char* Head;
    double Step;  // of the time column as written
    double Seconds;
    int32_t BaseUnit;
  } cases[] = {
      {"Time [s]\tVoltage [V]", 1.0 / 48000.0, 1.0 / 48000.0, ut_Voltage},
      {"Time [ms]\tVoltage [V]", 1.0 / 48.0, 1.0 / 48000.0, ut_Voltage},
      {"Time(ms) Amplitude", 1.0 / 48.0, 1.0 / 48000.0, ut_SCI},
      {"t [\xC2\xB5s]\tp [Pa]", 1e6 / 48000.0, 1.0 / 48000.0, ut_Pressure},
      {"time/us pressure/Pa", 1e6 / 48000.0, 1.0 / 48000.0, ut_Pressure},
      // the unit alone heads the time column
      {"ms\tV", 1.0 / 48.0, 1.0 / 48000.0, ut_Voltage},
      {"[us] [Pa]", 1e6 / 48000.0, 1.0 / 48000.0, ut_Pressure},
      // time in other languages' words
      {"Zeit [ms]\tSpannung [V]", 1.0 / 48.0, 1.0 / 48000.0, ut_Voltage},
      {"Tiempo (ms)\tAmplitud", 1.0 / 48.0, 1.0 / 48000.0, ut_SCI},
      {"Aika [ms]\tJ\xC3\xA4nnite [V]", 1.0 / 48.0, 1.0 / 48000.0, ut_Voltage},
      {"\xD0\x92\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F, \xD0\xBC\xD1\x81\tU, V", 1.0 / 48.0, 1.0 / 48000.0, ut_Voltage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Head);
    std::string text = std::string(c.Head) + "\n";
    for (int i = 0; i < 64; ++i) text += Num(i * c.Step) + "\t" + Num(std::exp(-i / 5.0) * std::sin(i / 2.0)) + "\n";
    const auto sets = ImportTextFile("ir.txt", text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Time);
    EXPECT_EQ(s.Data.Format, df_Real);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Time);
    EXPECT_EQ(s.Data.BaseUnit, c.BaseUnit);
    EXPECT_EQ(s.Graph.Axes[2].Units, c.BaseUnit);
    ASSERT_EQ(d.PointCount, 64);
    EXPECT_NEAR(d.Abscissa[63], 63 * c.Seconds, 1e-12);
    EXPECT_NEAR(d.Abscissa[1], c.Seconds, 1e-12);
  }
  // Scaling given by the file wins over the heading's unit.
  const auto kept = ImportTextFile("ir.txt", "Data_xScale=1\nTime [ms]\tVoltage [V]\n0 0\n0.5 1\n1 0\n1.5 -1\n");
  EXPECT_DOUBLE_EQ(kept[0]->Abscissa[3], 1.5);
  // Without a heading, times in equal steps from the first interval on are time too.
  std::string late;
  for (int i = 1; i <= 64; ++i) late += Num(i / 48000.0) + "\t" + Num(std::sin(i / 2.0)) + "\n";
  const auto t = ImportTextFile("ir.txt", late);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]->Settings->Data.DataKind.Domain, dom_Time);
  EXPECT_EQ(t[0]->Settings->Data.Format, df_Real);
  EXPECT_EQ(t[0]->Settings->Graph.Axes[0].Units, ut_Time);
}

// Tools that write the first column apart by a tab and the others by blanks (or the
// other way round) give the columns of the same file written with tabs alone; the direct
// reading of number lines agrees with the line-by-line one.
TEST(TextHeading, ColumnsSeparatedByTabsAndBlanks) {
  const std::string tabs = Rows("\t", LevelPhase);
  auto mixed = [&](const std::string& First, const std::string& Rest) {
    std::string t;
    for (size_t b = 0, e; b < tabs.size(); b = e + 1) {
      e = tabs.find('\n', b);
      std::string line = tabs.substr(b, e - b);
      const size_t one = line.find('\t'), two = line.find('\t', one + 1);
      line = line.substr(0, one) + First + line.substr(one + 1, two - one - 1) + Rest + line.substr(two + 1);
      t += line + "\n";
    }
    return t;
  };
  const auto want = ImportTextFile("t.txt", "Freq\tSPL\tPhase\n" + tabs);
  ASSERT_EQ(want.size(), 1u);
  for (const std::string& text : {mixed("\t", " "), mixed(" ", "\t"), mixed("\t", "   "), mixed(" \t", "  ")}) {
    SCOPED_TRACE(text.substr(0, text.find('\n')));
    const auto sets = ImportTextFile("m.txt", "Freq\tSPL\tPhase\n" + text);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(sets[0]->PointCount, 40);
    EXPECT_EQ(sets[0]->Abscissa, want[0]->Abscissa);
    EXPECT_EQ(sets[0]->ValueColumns, want[0]->ValueColumns);
    EXPECT_EQ(DirectReadingDifference("Freq\tSPL\tPhase\n", text), "");
  }
}

// A frequency column headed in kHz reads in hertz, whatever else the heading names.
TEST(TextHeading, FrequencyColumnInKilohertz) {
  struct Case {
    std::string Text;
    int32_t Format;
  } cases[] = {
      {"Frequency (kHz)\tSPL (dB)\n" + Rows("\t", [](double F) { return std::vector<double>{Level(F)}; }), df_LeveldB},
      {"f [kHz]\tL [dB]\tphi [deg]\n" + Rows("\t", LevelPhase), df_LeveldB_Phase},
      {"Freq kHz,dB\n" + Rows(",", [](double F) { return std::vector<double>{Level(F)}; }), df_LeveldB},
      {"kHz dB deg\n" + Rows(" ", LevelPhase), df_LeveldB_Phase},
      {"Frequenz [kHz]\tPegel [dB]\n" + Rows("\t", [](double F) { return std::vector<double>{Level(F)}; }), df_LeveldB},
      {"Center Frequency (kHz)\tSPL (dB)\n" + Rows("\t", [](double F) { return std::vector<double>{Level(F)}; }),
       df_LeveldB},
  };
  for (Case& c : cases) {
    // the frequencies as kHz
    std::string text;
    for (size_t b = 0, e; b < c.Text.size(); b = e + 1) {
      e = c.Text.find('\n', b);
      std::string line = c.Text.substr(b, e - b);
      if (b > 0) {
        const size_t cut = line.find_first_of("\t, ");
        line = Num(std::stod(line.substr(0, cut)) / 1000.0) + line.substr(cut);
      }
      text += line + "\n";
    }
    SCOPED_TRACE(text.substr(0, text.find('\n')));
    const auto sets = ImportTextFile("k.txt", text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    EXPECT_EQ(d.Settings->Graph.Axes[0].Units, ut_Frequency);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_NEAR(d.Abscissa[0], Freq(0), 1e-9 * Freq(0));
    EXPECT_NEAR(d.Abscissa[39], Freq(39), 1e-9 * Freq(39));
  }
  // Hz stay as they are, and scaling given by the file wins over the heading's unit.
  EXPECT_DOUBLE_EQ(ImportTextFile("h.txt", "Frequency (Hz)\tSPL (dB)\n20 80\n40 81\n")[0]->Abscissa[1], 40.0);
  EXPECT_DOUBLE_EQ(
      ImportTextFile("h.txt", "Data_xScale=1\nFrequency (kHz)\tSPL (dB)\n0.02 80\n0.04 81\n")[0]->Abscissa[1], 0.04);
}

TEST(TextHeading, DirectivityColumnsGiveTheirAngles) {
  std::vector<double> deg0to180, deg90;
  std::string named, sign, hor, bare, bracket, bareComma;
  for (int a = 0; a <= 180; a += 10) {
    deg0to180.push_back(a);
    named += " " + std::to_string(a) + " deg";
    sign += "\t" + std::to_string(a) + "\xC2\xB0";
    hor += " H" + std::to_string(a);
    bracket += "\t" + std::to_string(a) + "\xC2\xB0 [dB]";
  }
  for (int a = -90; a <= 90; a += 10) {
    deg90.push_back(a);
    bare += " " + std::to_string(a);
    bareComma += "," + std::to_string(a);
  }
  struct Case {
    std::string Text;
    std::vector<double> Angles;  // empty: the angles stay unset
    int32_t Points = 40;
  } cases[] = {
      {Directivity("Freq" + named, 19), deg0to180},
      {Directivity("Freq [Hz]" + sign, 19, "\t"), deg0to180},
      {Directivity("Frequency" + hor, 19), deg0to180},
      {Directivity("Hz" + bare, 19), deg90},
      {Directivity("Frequency [Hz]" + bracket, 19, "\t"), deg0to180},
      {Directivity("Freq 0deg 15deg 30deg", 3), {0, 15, 30}},
      {Directivity("Freq H0 H15", 2), {0, 15}},
      // no angles: channel numbers, a column count that differs, numbers in the abscissa's name
      {Directivity("Freq 1 2", 2), {}},
      {Directivity("Freq 0 10 30 40", 4), {}},
      {Directivity("Freq 0 deg 10 deg", 3), {}},
      {Directivity("F1 0 deg 10 deg", 2), {}},
      {"Param_Coord_x3=5,6\n" + Directivity("Freq H0 H15", 2), {5, 6}},
      // a polar table's first row of angles over its empty corner, or a 0 in it, is its heading
      {Directivity(sign, 19, "\t"), deg0to180},
      {Directivity(bare, 19), deg90},
      {"* polar\n" + Directivity(bareComma, 19, ","), deg90},
      {Directivity("0" + bareComma, 19, ","), deg90},
      {Directivity("0" + bare, 19), deg90},
      // a first row of values: another corner, angles in steps under a degree
      {Directivity("5" + bare, 19), {}, 41},
      {Directivity("\t30\t30.25\t30.5\t30.75", 4, "\t"), {}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n')));
    const auto sets = ImportTextFile("polar.txt", c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(d.PointCount, c.Points);
    if (c.Points == 40) {
      EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
    }
    const int32_t n = d.NumberOfCurves();
    std::vector<double> got;
    for (int32_t k = 0; k < n; ++k) {
      TCurveExtParamRec p;
      InitCurveParamRec(p);
      int32_t angular = 0;
      s.FillCurveParams(k, p, angular);
      EXPECT_EQ(p.YParamIndex, 2);
      EXPECT_EQ(p.CoordSystem, cs_Spherical);
      // angles from the heading from the start: the contour's y axis in degrees, not in metres
      if (!c.Angles.empty() && c.Text.rfind("Param_", 0) != 0) {
        EXPECT_EQ(s.Graph.Axes[1].Units, ut_Degree);
      }
      if (s.IsParamKeyGiven(2)) got.push_back(p.ParamValues[2]);
    }
    EXPECT_EQ(got, c.Angles);
  }
  // a table long enough for the direct reading of number lines keeps its angle row a heading,
  // also where its 0 corner gives it the width of the rows below
  std::string big = "0" + bare;
  for (int i = 0; i < 3000; ++i) {
    big += "\n" + Num(20.0 * std::pow(1000.0, i / 2999.0));
    for (int k = 0; k < 19; ++k) big += " " + Num(80.0 - 0.01 * k * k - 1e-3 * i);
  }
  const auto sets = ImportTextFile("polar.txt", big + "\n");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]->PointCount, 3000);
  EXPECT_EQ(sets[0]->NumberOfCurves(), 19);
  EXPECT_EQ(sets[0]->Settings->Heading.Angles, deg90);
}

// A directivity table with each angle's phase in the column after its level, headed as tables
// and exports write them: the phase cells left empty, or named with the angle again. One curve
// of level and phase per angle, at the angle the level column names.
TEST(TextHeading, DirectivityColumnsWithTheirPhase) {
  const auto heading = [](const char* Name, int From, const std::string& Sep,
                          const std::function<std::string(const std::string&)>& Pair) {
    std::string h = Name;
    for (int a = From; a <= From + 180; a += 10) h += Sep + Pair(std::to_string(a));
    return h;
  };
  const auto table = [](const std::string& Head, const std::string& Sep) {
    return Head + "\n" + Rows(Sep, [](double F) {
             std::vector<double> v;
             for (int k = 0; k < 19; ++k) {
               v.push_back(Level(F) - k * F / 4000.0);
               v.push_back(Phase(F) - k);
             }
             return v;
           });
  };
  const std::string deg = "\xC2\xB0";
  struct Case {
    std::string Text;
    int From;
  } cases[] = {
      {table(heading("Frequency", 0, ",", [](const std::string& A) { return A + ","; }), ","), 0},
      {table(heading("Frequency", -90, ",", [](const std::string& A) { return A + ","; }) + ",", ","), -90},
      {table(heading("Frequency [Hz]", 0, "\t",
                     [&](const std::string& A) { return A + deg + " SPL\t" + A + deg + " Phase"; }),
             "\t"),
       0},
      {table(heading("Freq", -90, ",", [](const std::string& A) { return A + " dB," + A + " deg"; }), ","), -90},
      {table(heading("Frequency", 0, ",", [&](const std::string& A) { return A + deg + ",Phase " + A + deg; }), ","),
       0},
      {table(heading("Frequency", 0, ";",
                     [](const std::string& A) { return "SPL " + A + "deg;Phase " + A + "deg"; }),
             ";"),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 60));
    const auto sets = ImportTextFile("polar.csv", c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.NumberOfCurves(), 19);
    EXPECT_NEAR(d.ValueColumns[3][5], Phase(Freq(5)) - 1, 1e-6);
    std::vector<double> got, want;
    for (int32_t k = 0; k < 19; ++k) {
      TCurveExtParamRec p;
      InitCurveParamRec(p);
      int32_t angular = 0;
      s.FillCurveParams(k, p, angular);
      got.push_back(p.ParamValues[2]);
      want.push_back(c.From + 10 * k);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.Graph.Axes[1].Units, ut_Degree);
  }
}

// A design file whose head names its third column as group delay (seconds, -1.67 .. 0.24):
// the level is read, the group delay is left out with a note, never taken for a phase.
TEST(TextHeading, GroupDelayColumnIsNoPhase) {
  const auto gd = [](double F) { return 0.24 - 1.91 * std::sqrt(20.0 / F); };
  const auto sets =
      ImportTextFile("woofer.frd", "* Impulse response exported\n* Data: db(Response), Group Delay (sec)\n" +
                                       Rows(" ", [&](double F) { return std::vector<double>{Level(F), gd(F)}; }));
  ASSERT_EQ(sets.size(), 1u);
  const TWekDataSetText& d = *sets[0];
  const TWekCtrlImport& s = *d.Settings;
  EXPECT_EQ(s.Data.Format, df_LeveldB);
  EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
  ASSERT_EQ(d.ColumnCount, 1);
  ASSERT_EQ(d.PointCount, 40);
  EXPECT_NEAR(d.ValueColumns[0][5], Level(Freq(5)), 1e-6);
  ASSERT_EQ(s.Messages().size(), 1u);
  EXPECT_EQ(s.Messages()[0].Text, "Column of group delay left out: it is no phase");
}

// Two columns over a log-spaced frequency axis with no heading, as measurement and design tools
// write level (or impedance) and phase: a phase within +-60 degrees, one that stays positive or
// is unwrapped, a level in dB below 0 are no real and imaginary parts nor two levels; an impedance past 60 ohm
// with its phase within +-90 degrees is no level. What a linear axis or the values' range still
// tells apart keeps its reading, and so does a heading.
TEST(TextHeading, HeaderlessPairsOnALogAxis) {
  // a driver with a voice coil of 0.5 mH: 7..70 ohm, rising at the top
  auto driver = [](double F) {
    const std::complex<double> z = 6.0 + 40.0 / (1.0 + std::complex<double>(0.0, 3.0 * (F / 50.0 - 50.0 / F))) +
                                   std::complex<double>(0.0, 2.0 * 3.14159265358979 * F * 0.5e-3);
    return z;
  };
  auto linear = [](const RowOf& Row) { return RowsAt(40, [](int I) { return 50.0 * (I + 1); }, " ", Row); };
  // frequencies printed to three digits, as many exports do ("20.0 21.2 22.4")
  auto printed = [](const RowOf& Row) { return RowsAt(40, Freq, "\t", Row, "%.3g"); };
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Format, Level, Curves;
  } cases[] = {
      {"hp.txt", Rows(" ", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, 1},
      {"hp.csv", Rows(",", LevelPhase), df_LeveldB_Phase, dbl_SoundPressure, 1},
      {"flat.txt", printed([](double F) { return std::vector<double>{Level(F), 40.0 * std::sin(F / 300.0)}; }),
       df_LeveldB_Phase, dbl_SoundPressure, 1},
      {"norm.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F) - 85.0, Phase(F) - 90.0}; }),
       df_LeveldB_Phase, dbl_Peak, 1},
      // a high-pass filter's gain: below 0 dB, its phase leading by up to 180 degrees
      {"gain.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F) - 85.0, Phase(F)}; }),
       df_LeveldB_Phase, dbl_Peak, 1},
      {"two.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F), 30.0 * std::sin(F / 300.0), Level(F) - 3.0, 20.0 * std::sin(F / 200.0)}; }),
       df_LeveldB_Phase, dbl_SoundPressure, 2},
      {"unwrapped.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F), Phase(F) - 0.36 * F}; }),
       df_LeveldB_Phase, dbl_SoundPressure, 1},
      {"driver.txt", Rows(" ", [&](double F) { return std::vector<double>{std::abs(driver(F)), std::arg(driver(F)) * 57.2957795}; }),
       df_Ampl_Phase, dbl_Impedance10, 1},
      // a point at 0 Hz first (the driver's DC resistance) leaves the axis log-spaced
      {"dc.txt", "0 6.2 0\n" + Rows(" ", [&](double F) { return std::vector<double>{std::abs(driver(F)), std::arg(driver(F)) * 57.2957795}; }),
       df_Ampl_Phase, dbl_Impedance10, 1},
      {"driver.dat", ERows([&](double F) { return std::vector<double>{std::abs(driver(F)) / 2.0, std::arg(driver(F)) * 40.0}; }),
       df_Ampl_Phase, dbl_Impedance10, 1},
      // kept: a wrapped phase, two levels, a level beside distortion in dB, parts within +-5 or
      // over a linear axis
      {"wrap.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F), std::remainder(-F * 0.5, 360.0)}; }),
       df_LeveldB_Phase, dbl_SoundPressure, 1},
      {"lr.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F), Level(F) - 3.0}; }), df_LeveldB,
       dbl_SoundPressure, 2},
      {"thd.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F), Level(F) - 20.0 - 30.0 * F / 20000.0}; }),
       df_LeveldB, dbl_SoundPressure, 2},
      {"gains.txt", Rows(" ", [](double F) { return std::vector<double>{Level(F) - 85.0, Level(F) - 20.0}; }),
       df_LeveldB, dbl_Peak, 2},
      {"parts.txt", Rows(" ", [](double F) { return std::vector<double>{1.0 + std::cos(F / 100.0), std::sin(F / 100.0)}; }),
       df_Complex, dbl_Peak, 1},
      {"fft.txt", linear([&](double F) { return std::vector<double>{driver(F).real(), driver(F).imag()}; }),
       df_Complex, dbl_Peak, 1},
      // a heading of real and imaginary parts keeps them parts, whatever their range
      {"reim.txt", "Freq Re Im\n" + Rows(" ", [&](double F) { return std::vector<double>{driver(F).real(), driver(F).imag()}; }),
       df_Complex, dbl_Peak, 1},
      {"reim.csv", "Frequency,Real,Imag\n" + Rows(",", [&](double F) { return std::vector<double>{driver(F).real(), driver(F).imag()}; }),
       df_Complex, dbl_Peak, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, c.Text.find('\n', 40)));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.Format, c.Format);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Level);
    EXPECT_EQ(sets[0]->NumberOfCurves(), c.Curves);
  }
  // the axis: log-spaced through printed rounding, not linear, not with too few points or octaves
  std::vector<double> logAxis, linAxis, narrow;
  for (int i = 0; i < 40; ++i) {
    logAxis.push_back(std::round(Freq(i)));
    linAxis.push_back(20.0 + 500.0 * i);
    narrow.push_back(1000.0 * std::pow(1.02, i));
  }
  EXPECT_TRUE(IsLogSpaced(logAxis, false, 1.0, 0.0));
  std::vector<double> fromDc{0.0};
  fromDc.insert(fromDc.end(), logAxis.begin(), logAxis.end());
  EXPECT_TRUE(IsLogSpaced(fromDc, false, 1.0, 0.0));
  EXPECT_FALSE(IsLogSpaced(linAxis, false, 1.0, 0.0));
  EXPECT_FALSE(IsLogSpaced(narrow, false, 1.0, 0.0));
  EXPECT_FALSE(IsLogSpaced(std::span<const double>(logAxis).first(8), false, 1.0, 0.0));
  EXPECT_FALSE(IsLogSpaced(logAxis, true, 1.0, -30.0));  // shifted to start at -10
}

// A block under a heading of its own (a file of a driver's response, then its impedance) says
// with it what its columns hold and names its curves; a block without one keeps the file's.
TEST(TextHeading, LaterBlocksTakeTheirOwnHeading) {
  auto levels = [](double Shift) {
    return Rows("\t", [Shift](double F) { return std::vector<double>{Level(F) + Shift}; });
  };
  std::string longLevels;  // long enough for the direct reading of number lines
  for (int i = 0; i < 3000; ++i)
    longLevels += Num(20.0 * std::pow(1000.0, i / 2999.0)) + " " + Num(Level(20.0 * std::pow(1000.0, i / 2999.0))) +
                  " " + Num(Phase(20.0 * std::pow(1000.0, i / 2999.0))) + "\n";
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<int32_t> Formats, Levels;
    std::vector<std::string> Names;
  } cases[] = {
      {"both.txt", "Freq SPL Phase\n" + Rows(" ", LevelPhase) + "\nFreq Impedance Phase\n" + Rows(" ", OhmAndPhase),
       {df_LeveldB_Phase, df_Ampl_Phase}, {dbl_SoundPressure, dbl_Impedance10}, {"", ""}},
      {"long.txt", "Freq SPL Phase\n" + longLevels + "\n* impedance\nFreq Impedance Phase\n" + Rows(" ", OhmAndPhase),
       {df_LeveldB_Phase, df_Ampl_Phase}, {dbl_SoundPressure, dbl_Impedance10}, {"", ""}},
      {"lr.txt", "Frequency\tLeft SPL\n" + levels(0.0) + "\nFrequency\tRight SPL\n" + levels(-2.0),
       {df_LeveldB, df_LeveldB}, {dbl_SoundPressure, dbl_SoundPressure}, {"Left", "Right"}},
      {"kept.txt", "Frequency\tLeft SPL\n" + levels(0.0) + "\n" + levels(-2.0), {df_LeveldB, df_LeveldB},
       {dbl_SoundPressure, dbl_SoundPressure}, {"Left", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), c.Formats.size());
    for (size_t k = 0; k < sets.size(); ++k) {
      const TWekCtrlImport& s = *sets[k]->Settings;
      EXPECT_EQ(s.Data.Format, c.Formats[k]) << k;
      EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Levels[k]) << k;
      EXPECT_EQ(sets[k]->NumberOfCurves(), 1) << k;
      EXPECT_EQ(sets[k]->HeadingName(0), c.Names[k]) << k;
    }
  }
}

// A measurement program's text export of one measurement names it in its head ("* Measurement: Woofer
// near field" among the lines of source, format and date, above the heading or not): that names the
// block, as the titles of several blocks do. Two such lines, or none, name nothing.
TEST(TextHeading, MeasurementLineNamesTheOnlyBlock) {
  const std::string head = "* Measurement data measured by REW V5.20.13\n* Source: Speakers, Line out\n"
                           "* Format: 1/48 octave smoothed\n* Dated: 17-Dec-2026 10:12:05\n";
  const struct {
    std::string Text;
    std::string Title;
    int32_t Format;
  } cases[] = {
      {head + "* Measurement: Woofer near field\n* Freq(Hz) SPL(dB) Phase(degrees)\n" + Rows(" ", LevelPhase),
       "Woofer near field", df_LeveldB_Phase},
      {head + "* Measurement: Woofer near field\n* Smoothing: 1/48 octave\n* Freq(Hz), SPL(dB), Phase(degrees)\n" +
           Rows(", ", LevelPhase),
       "Woofer near field", df_LeveldB_Phase},
      {"* Measurement data measured by REW V5.20.13\r\n* Measurement:  tweeter 1m  \r\n"
       "* Freq(Hz) Impedance(ohms) Phase(degrees)\r\n" + Rows(" ", OhmAndPhase),
       "tweeter 1m", df_Ampl_Phase},
      {head + "* Measurement: Woofer near field\n" + Rows("\t", LevelPhase), "Woofer near field", df_LeveldB_Phase},
      // no name, or two
      {head + "* Freq(Hz) SPL(dB) Phase(degrees)\n" + Rows(" ", LevelPhase), "", df_LeveldB_Phase},
      {head + "* Measurement: Woofer\n* Measurement: Tweeter\n* Freq(Hz) SPL(dB) Phase(degrees)\n" +
           Rows(" ", LevelPhase),
       "", df_LeveldB_Phase},
      {"* Measurement:\n* Freq(Hz) SPL(dB) Phase(degrees)\n" + Rows(" ", LevelPhase), "", df_LeveldB_Phase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 300));
    const auto sets = ImportTextFile("rew.txt", c.Text);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->BlockTitle, c.Title);
    EXPECT_EQ(sets[0]->Settings->Data.Format, c.Format);
    EXPECT_EQ(sets[0]->PointCount, 40);
    const size_t rows = c.Text.find("\n2");
    EXPECT_EQ(DirectReadingDifference(c.Text.substr(0, rows + 1), c.Text.substr(rows + 1)), "");
  }
  // several measurements, each under its own line, as before
  const std::string two = "* Measurement: Woofer\n" + Rows(" ", LevelPhase) + "\n* Measurement: Tweeter\n" +
                          Rows(" ", LevelPhase);
  const auto sets = ImportTextFile("rew.txt", two);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]->BlockTitle, "Woofer");
  EXPECT_EQ(sets[1]->BlockTitle, "Tweeter");
}

// The bins of a DFT from 0 Hz under a heading of frequency, or in a file named as a design file,
// are a spectrum as those from above 0 are; without either, an abscissa from 0 may be an index
// or an angle.
TEST(TextHeading, SpectrumFromZeroHertz) {
  auto bins = [](const std::string& Sep) {
    return RowsAt(200, [](int I) { return I * 23.4375; }, Sep, [](double F) { return LevelPhase(std::max(F, 1.0)); });
  };
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Format, Domain, Curves;
  } cases[] = {
      {"fft.txt", "Freq(Hz) SPL(dB) Phase(deg)\n" + bins(" "), df_LeveldB_Phase, dom_Frequency, 1},
      {"fft.csv", "Frequency (Hz),Magnitude (dB),Phase (deg)\n" + bins(","), df_LeveldB_Phase, dom_Frequency, 1},
      {"fft.frd", bins(" "), df_LeveldB_Phase, dom_Frequency, 1},
      {"fft_bare.txt", bins(" "), df_None, dom_Other, 2},
      // levels over angles from 0 are no spectrum: levels as the heading names them, over degrees
      {"polar.txt", "Angle [deg]\tSPL [dB]\n" + RowsAt(200, [](int I) { return I * 1.5; }, "\t", [](double A) {
         return std::vector<double>{85.0 - 3.0 * std::sin(A / 60.0)};
       }),
       df_LeveldB, dom_Other, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.Format, c.Format);
    EXPECT_EQ(s.Data.DataKind.Domain, c.Domain);
    EXPECT_EQ(sets[0]->NumberOfCurves(), c.Curves);
    ASSERT_EQ(sets[0]->PointCount, 200);
    EXPECT_EQ(sets[0]->Abscissa[0], 0.0);
    if (c.Domain == dom_Other && c.Format != df_None) {
      EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_SoundPressure);
      EXPECT_EQ(s.Graph.Axes[0].Units, ut_Degree);
    }
  }
  // Also from below 0 and from above it: never a frequency.
  for (const double from : {-180.0, 5.0}) {
    const auto level = [](double A) { return std::vector<double>{85.0 - 3.0 * std::sin(A / 60.0)}; };
    const auto at = [from](int I) { return from + 5.0 * I; };
    const auto sets = ImportTextFile("p.txt", "Angle [deg]\tSPL [dB]\n" + RowsAt(60, at, "\t", level));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->Settings->Data.DataKind.Domain, dom_Other) << from;
    EXPECT_EQ(sets[0]->Settings->Data.Format, df_LeveldB) << from;
    EXPECT_EQ(sets[0]->Settings->Graph.Axes[0].Units, ut_Degree) << from;
  }
}

// Transfer function exports end in a column of coherence: level and phase stay a pair.
TEST(TextHeading, CoherenceColumnIsNoLevel) {
  const auto row = [](double F) { return std::vector<double>{Level(F), Phase(F), 0.98}; };
  for (const char* head : {"Frequency (Hz)\tMagnitude (dB)\tPhase (deg)\tCoherence",
                           "Freq,SPL,Phase,Group delay,Coherence"}) {
    SCOPED_TRACE(head);
    const bool gd = std::string(head).find("Group") != std::string::npos;
    const auto sets = ImportTextFile("tf.txt", std::string(head) + "\n" + Rows(gd ? "," : "\t", [&](double F) {
                                             std::vector<double> v = row(F);
                                             if (gd) v.insert(v.begin() + 2, 0.001);
                                             return v;
                                           }));
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.ColumnCount, 2);
    EXPECT_NEAR(d.ValueColumns[0][5], Level(Freq(5)), 1e-6);
    EXPECT_NEAR(d.ValueColumns[1][5], Phase(Freq(5)), 1e-6);
    ASSERT_GE(d.Settings->Messages().size(), 1u);
    EXPECT_EQ(d.Settings->Messages()[0].Text, "Column of coherence left out: it is no level");
  }
}

// Transfer function exports with a coherence (0 .. 1, or in %) anywhere among the columns, as
// measurement tools and scripts write them: magnitude and phase are one curve, the coherence is
// left out with a note, never a level or a phase. A coherence alone is a curve of plain numbers.
TEST(TextHeading, CoherenceAnywhereIsNoLevel) {
  const struct {
    std::string Head;
    std::string Kinds;  // of the value columns: m magnitude, p phase, c coherence, %: in percent, g group delay
  } cases[] = {
      {"Frequency (Hz), Magnitude (dB), Phase (deg), Coherence", "mpc"},
      {"frequency,magnitude,phase,coherence", "mpc"},
      {"Frequency (Hz),Magnitude (dB),Phase (deg),Coherence (%)", "mp%"},
      {"Frequency (Hz),Magnitude (dB),Coherence,Phase (deg)", "mcp"},
      {"Frequency (Hz),Coherence,Magnitude (dB),Phase (deg)", "cmp"},
      {"Frequency (Hz),Magnitude (dB),Phase (deg),Coherence,Group Delay (ms)", "mpcg"},
      {"Frequency [Hz];Magnitude [dB];Coherence;Phase [deg]", "mcp"},
  };
  const auto cell = [](char Kind, double F) {
    switch (Kind) {
      case 'm': return Level(F) - 85.0;
      case 'p': return Phase(F) - 90.0;
      case 'c': return 0.9 + F / 200000.0;
      case '%': return 90.0 + F / 2000.0;
      default: return 1.5;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const std::string kinds = c.Kinds;
    const std::string sep = c.Head.find(';') != std::string::npos    ? ";"
                            : c.Head.find(", ") != std::string::npos ? ", "
                                                                     : ",";
    const auto sets = ImportTextFile("tf.csv", c.Head + "\n" + Rows(sep, [&](double F) {
                                                 std::vector<double> v;
                                                 for (const char k : kinds) v.push_back(cell(k, F));
                                                 return v;
                                               }));
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.ColumnCount, 2);
    EXPECT_NEAR(d.ValueColumns[0][5], cell('m', Freq(5)), 1e-5);
    EXPECT_NEAR(d.ValueColumns[1][5], cell('p', Freq(5)), 1e-5);
    const auto& m = d.Settings->Messages();
    EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const TWekMessage& M) {
      return M.Text == "Column of coherence left out: it is no level";
    }));
  }
  const auto alone = ImportTextFile("coh.csv", "Frequency (Hz),Coherence\n" + Rows(",", [&](double F) {
                                                 return std::vector<double>{cell('c', F)};
                                               }));
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0]->Settings->Data.Format, df_Real);
  EXPECT_EQ(alone[0]->Settings->Data.DataKind.DBLevelType, dbl_Peak);
  EXPECT_EQ(alone[0]->Settings->Data.BaseUnit, ut_SCI);
  ASSERT_EQ(alone[0]->PointCount, 40);
  EXPECT_NEAR(alone[0]->ValueColumns[0][5], cell('c', Freq(5)), 1e-6);
}

// An analyser's trace exported as ASCII without a heading: frequency, magnitude, phase and
// coherence (0 .. 1) tab by tab. The coherence is left out with a note, the two before it are
// level and phase (a transfer function's magnitude around 0 dB, its phase lagging or wrapped,
// or a sound pressure level); a third column of another range stays a curve.
TEST(TextHeading, UnheadedCoherenceIsNoLevel) {
  const auto coherence = [](double F) { return 0.5 + 0.5 * std::sin(F); };
  const auto wrapped = [](double F) { return std::remainder(Phase(F) - F / 10.0, 360.0); };
  const struct {
    const char* Name;
    RowOf Row;
    int32_t Format;
    int Curves;
  } cases[] = {
      {"lag", [&](double F) { return std::vector<double>{Level(F) - 85.0, Phase(F) - 180.0, coherence(F)}; },
       df_LeveldB_Phase, 1},
      {"wrapped", [&](double F) { return std::vector<double>{Level(F) - 85.0, wrapped(F), coherence(F)}; },
       df_LeveldB_Phase, 1},
      {"spl", [&](double F) { return std::vector<double>{Level(F), Phase(F) - 180.0, coherence(F)}; },
       df_LeveldB_Phase, 1},
      // levels of three curves, and a last one within 0 .. 1 beside levels: curves all
      {"levels", [](double F) { return std::vector<double>{Level(F), Level(F) - 3.0, Level(F) - 6.0}; },
       df_LeveldB, 3},
      {"level ratio", [&](double F) { return std::vector<double>{Level(F), Level(F) - 10.0, coherence(F)}; },
       df_LeveldB, 3},
  };
  const std::string note = "Last column, within 0 .. 1 after a phase, left out: taken for coherence, no level";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rows = Rows("\t", c.Row);
    const auto sets = ImportTextFile("trace.txt", rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    ASSERT_EQ(d.NumberOfCurves(), c.Curves);
    EXPECT_EQ(d.ColumnCount, c.Curves == 1 ? 2 : 3);
    EXPECT_NEAR(d.ValueColumns[1][5], c.Row(Freq(5))[1], 1e-6);
    const auto& m = d.Settings->Messages();
    EXPECT_EQ(std::any_of(m.begin(), m.end(), [&](const TWekMessage& M) { return M.Text == note; }), c.Curves == 1);
    EXPECT_EQ(DirectReadingDifference("", rows), "");
  }
}

// Box and horn simulators export several quantities side by side: each level and impedance is a
// data set of its own with its phase, the columns of other quantities are left out.
TEST(TextHeading, SimulatorColumnsOfSeveralQuantities) {
  const auto excursion = [](double F) { return 5.0 / (1.0 + F / 30.0); };
  struct Set {
    int32_t Format, Level;
    double (*Value)(double);
    double (*PhaseOf)(double);  // nullptr: no phase
  };
  const Set spl{df_LeveldB, dbl_SoundPressure, Level, nullptr},
      splPhase{df_LeveldB_Phase, dbl_SoundPressure, Level, Phase}, ohm{df_Real, dbl_Impedance10, Ohm, nullptr},
      ohmPhase{df_Ampl_Phase, dbl_Impedance10, Ohm, OhmPhase};
  const struct {
    std::string Heading, Sep;
    std::vector<std::function<double(double)>> Columns;
    std::vector<Set> Sets;
    std::string Left;  // the columns left out
  } cases[] = {
      {"Freq (hertz)\tSPL (dB)\tZe (ohms)\tXd (mm)\tPhase (deg)\tGroup Delay (msec)\tVel (m/s)", "\t",
       {Level, Ohm, excursion, Phase, [](double F) { return 10.0 / (1.0 + F / 50.0); },
        [](double F) { return 0.1 / (1.0 + F / 100.0); }},
       {splPhase, ohm}, "Xd (mm), Group Delay (msec), Vel (m/s)"},
      // two pairs side by side, each phase right after its values
      {"Freq\tSPL (dB)\tPhase (deg)\tImpedance (Ohm)\tPhase (deg)", "\t", {Level, Phase, Ohm, OhmPhase},
       {splPhase, ohmPhase}, ""},
      // a phase naming the impedance goes to it wherever it stands
      {"Freq (Hz),Ze Phase (deg),SPL (dB),Ze (ohms)", ",", {OhmPhase, Level, Ohm}, {spl, ohmPhase}, ""},
      {"Frequency [Hz];SPL [dB];Excursion [mm]", ";", {Level, excursion}, {spl}, "Excursion [mm]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Heading);
    std::string text = c.Heading + "\n";
    for (int i = 0; i < 40; ++i) {
      text += Num(Freq(i));
      for (const auto& col : c.Columns) text += c.Sep + Num(col(Freq(i)));
      text += "\n";
    }
    const auto sets = ImportTextFile("sim.txt", text);
    EXPECT_EQ(sets.size(), c.Sets.size());
    if (sets.size() != c.Sets.size()) continue;
    for (size_t k = 0; k < sets.size(); ++k) {
      SCOPED_TRACE(k);
      const TWekDataSetText& d = *sets[k];
      const Set& e = c.Sets[k];
      EXPECT_EQ(d.Settings->Data.Format, e.Format);
      EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, e.Level);
      EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
      ASSERT_EQ(d.PointCount, 40);
      ASSERT_EQ(d.ColumnCount, e.PhaseOf ? 2 : 1);
      EXPECT_NEAR(d.ValueColumns[0][7], e.Value(Freq(7)), 1e-6);
      if (e.PhaseOf) {
        EXPECT_NEAR(d.ValueColumns[1][7], e.PhaseOf(Freq(7)), 1e-6);
      }
    }
    bool noted = c.Left.empty();
    for (const auto& m : sets[0]->Settings->Messages())
      noted = noted || m.Text == "Columns of other quantities left out: " + c.Left;
    EXPECT_TRUE(noted);
  }
}

// Sound level meters and analysers report their bands across the rows: a row of band
// frequencies over a row of levels per quantity ("LZeq", "LZFmax"), each with its unit or none,
// under settings and section titles, maybe with broadband totals after the bands. Each row of
// levels is a curve of sound pressure levels over the bands.
TEST(TextHeading, BandsAcrossTheRowsOfAReport) {
  const std::vector<double> third = {6.3,  8,    10,   12.5, 16,   20,   25,   31.5, 40,    50,    63,    80,
                                     100,  125,  160,  200,  250,  315,  400,  500,  630,   800,   1000,  1250,
                                     1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
  const auto level = [](int Row, size_t Band) { return 40.0 + 10.0 * Row + 0.5 * static_cast<double>(Band); };
  // A row: Lead, then the bands (Row < 0) or the levels of row Row, apart by Sep.
  const auto row = [&](const std::string& Lead, int Row, const std::string& Sep, bool Kilo = false,
                       bool Comma = false) {
    std::string t = Lead;
    for (size_t b = 0; b < third.size(); ++b) {
      std::string v = Row < 0 ? (Kilo && third[b] >= 1000 ? Num(third[b] / 1000) + "k" : Num(third[b]))
                              : Num(level(Row, b));
      if (Comma) std::replace(v.begin(), v.end(), '.', ',');
      t += Sep + v;
    }
    return t;
  };
  const struct {
    const char* Name;
    std::string Text;
    std::vector<std::string> Names;
  } cases[] = {
      {"report.txt",
       "XL Sound Level Meter\n# Hardware Configuration\n\tDevice Info:\tSLM, SNo. 1234\n# Measurement Setup\n"
       "\tRange:\t20 - 120 dB\n\n# RTA Results\n" +
           row("\tBand [Hz]\t", -1, "\t") + "\n" + row("\tLZeq\t[dB]", 0, "\t") + "\n" +
           row("\tLZFmax\t[dB]", 1, "\t") + "\n" + row("\tLZFmin\t[dB]", 2, "\t") +
           "\n\n# Broadband Results\n\tLAeq\t[dB]\t65.2\n\tLCeq\t[dB]\t70.1\n",
       {"LZeq", "LZFmax", "LZFmin"}},
      {"rta.csv", row("Band [Hz]", -1, ",") + "\n" + row("LZeq", 0, ",") + "\n" + row("LZFmax", 1, ",") + "\n",
       {"LZeq", "LZFmax"}},
      // a spreadsheet of a decimal-comma locale, bands in thousands, broadband totals after them
      {"rta.csv",
       row("Frequenz [Hz]", -1, ";", true, true) + ";A;Z\n" + row("LZeq;dB", 0, ";", false, true) + ";70;72\n",
       {"LZeq"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n')));
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
    ASSERT_EQ(d.PointCount, static_cast<int32_t>(third.size()));
    ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(c.Names.size()));
    for (size_t b : {size_t{0}, size_t{23}, third.size() - 1}) {
      EXPECT_NEAR(d.Abscissa[b], third[b], 1e-9) << b;
      for (size_t r = 0; r < c.Names.size(); ++r)
        EXPECT_NEAR(d.ValueColumns[r][b], level(static_cast<int>(r), b), 1e-9) << b;
    }
    for (size_t r = 0; r < c.Names.size(); ++r) EXPECT_EQ(d.HeadingName(static_cast<int32_t>(r)), c.Names[r]);
  }
  // A report that also logs its levels over time, rows of numbers long enough to be read directly.
  std::string logged = "# RTA Results\n" + row("Band [Hz]", -1, "\t") + "\n" + row("LZeq\tdB", 0, "\t") +
                       "\n\n# Time History\nTime [s]\tLAeq [dB]\n";
  for (int i = 0; i < 100; ++i) logged += std::to_string(i) + "\t" + Num(60.0 + i % 7) + "\n";
  const auto withLog = ImportTextFile("rta.txt", logged);
  ASSERT_EQ(withLog.size(), 2u);
  EXPECT_EQ(withLog[0]->PointCount, static_cast<int32_t>(third.size()));
  EXPECT_NEAR(withLog[0]->ValueColumns[0][35], level(0, 35), 1e-9);
  EXPECT_EQ(withLog[1]->PointCount, 100);
  // Tables of two band widths, each under its title: one data set each.
  const auto two = ImportTextFile("rta.txt", "# RTA 1/1 octave\nBand [Hz]\t31.5\t63\t125\t250\t500\t1000\n"
                                         "LZeq\tdB\t50\t51\t52\t53\t54\t55\n\n# RTA 1/3 octave\n"
                                         "Band [Hz]\t100\t125\t160\t200\t250\nLZeq\tdB\t60\t61\t62\t63\t64\n"
                                         "LZFmax\tdB\t70\t71\t72\t73\t74\n");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]->PointCount, 6);
  EXPECT_EQ(two[0]->NumberOfCurves(), 1);
  EXPECT_EQ(two[1]->PointCount, 5);
  EXPECT_EQ(two[1]->NumberOfCurves(), 2);
  EXPECT_EQ(two[1]->ValueColumns[1][4], 74.0);
  EXPECT_EQ(two[1]->Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
}

// The head of a near-field scanner's export: the quoted title, the quoted names over the pairs
// of columns (two tabs apart), and each pair's quoted headings, the frequency's and Unit.
std::string PairExportHead(const std::string& Title, const std::vector<std::string>& Names, const std::string& Unit,
                           const std::string& Eol) {
  std::string head = "\"" + Title + "\"" + Eol;
  for (size_t k = 0; k < Names.size(); ++k) head += (k ? "\t\t\"" : "\"") + Names[k] + "\"";
  head += Eol;
  for (size_t k = 0; k < Names.size(); ++k) head += (k ? "\t" : "") + std::string("\"Frequency [Hz]\"\t\"") + Unit + "\"";
  return head + Eol;
}

// Settings of sound pressure levels in dB.
void ExpectSoundPressureLevels(const TWekCtrlImport& S) {
  EXPECT_EQ(S.Data.Format, df_LeveldB);
  EXPECT_EQ(S.Data.DataKind.DBLevelType, dbl_SoundPressure);
  EXPECT_EQ(S.Data.BaseUnit, ut_Pressure);
}

// The export of a near-field scanner: a quoted title, quoted angles over pairs of columns
// ("On-Axis", "10°", "-10°", ... "180°", two tabs apart), the pairs' headings, then one
// frequency and level pair per angle on every row, CR LF, and thousands in "1,034.91".
TEST(TextHeading, ScannerExportOfFrequencyLevelPairs) {
  std::vector<double> angles{0};
  for (int a = 10; a < 180; a += 10) {
    angles.push_back(a);
    angles.push_back(-a);
  }
  angles.push_back(180);
  ASSERT_EQ(angles.size(), 36u);
  auto fixed2 = [](double V) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", V);
    std::string t = buf;
    const size_t point = t.find('.');
    for (size_t k = point; k > 3; k -= 3) t.insert(k - 3, ",");
    return t;
  };
  std::vector<std::string> names;
  for (const double a : angles) names.push_back(a != 0.0 ? std::to_string(static_cast<int>(a)) + "\xB0" : "On-Axis");
  std::string text =
      PairExportHead("Directivity horizontal", names, "Sound Pressure Level [dB]  / [2.83V 1m] ", "\r\n");
  std::vector<double> freqs;
  std::vector<std::vector<double>> levels(angles.size());
  for (int i = 0; i < 40; ++i) {
    const std::string f = fixed2(Freq(i));
    freqs.push_back(std::round(Freq(i) * 100.0) / 100.0);
    for (size_t k = 0; k < angles.size(); ++k) {
      const double level = std::round((Level(Freq(i)) - std::fabs(angles[k]) * Freq(i) / 40000.0) * 100.0) / 100.0;
      levels[k].push_back(level);
      text += (k ? "\t" : "") + f + "\t" + fixed2(level);
    }
    text += "\r\n";
  }
  ASSERT_NE(text.find("\t1,"), std::string::npos);  // rows above 1 kHz hold thousands separators
  const auto sets = ImportTextFile("scan.txt", text);
  ASSERT_EQ(sets.size(), 1u);
  TWekDataSetText& d = *sets[0];
  const TWekCtrlImport& s = *d.Settings;
  ExpectSoundPressureLevels(s);
  EXPECT_EQ(s.Graph.Axes[1].Units, ut_Degree);
  ASSERT_EQ(d.NumberOfCurves(), 36);
  ASSERT_EQ(d.PointCount, 40);
  for (int i = 0; i < 40; ++i) EXPECT_DOUBLE_EQ(d.Abscissa[static_cast<size_t>(i)], freqs[static_cast<size_t>(i)]) << i;
  for (size_t k = 0; k < angles.size(); ++k) {
    SCOPED_TRACE(angles[k]);
    TCurveExtParamRec p;
    InitCurveParamRec(p);
    int32_t angular = 0;
    s.FillCurveParams(static_cast<int32_t>(k), p, angular);
    EXPECT_EQ(p.CoordSystem, cs_Spherical);
    EXPECT_EQ(p.YParamIndex, 2);
    EXPECT_EQ(p.ParamValues[2], angles[k]);
    // named by the angles over the pairs, the degree sign of the Windows code page in UTF-8
    EXPECT_EQ(d.HeadingName(static_cast<int32_t>(k)),
              k == 0 ? std::string("On-Axis") : std::to_string(static_cast<int>(angles[k])) + "\xC2\xB0");
    for (int i = 0; i < 40; i += 13) EXPECT_DOUBLE_EQ(d.ValueColumns[k][static_cast<size_t>(i)], levels[k][static_cast<size_t>(i)]);
  }
}

// The same scanner's other exports: a name over each pair instead of an angle ("On Axis",
// "Listening Window", ... "Sound Power", "DI offset"), the pairs' units with the drive
// voltage and distance in brackets, tabs inside the quotes and "Pessure" spelt as the scanner's
// software writes it, and frequencies to six digits in groups of thousands, "11,756" where the
// tenths are 0. The names name the curves; the levels are sound pressure levels, the directivity
// indices ("... DI", "DI offset") a data set of their own in dB of no level type, as beside one
// frequency column; "11,756" is eleven thousand hertz and more, also where the rows are read directly.
TEST(TextHeading, NamesOverPairsNameTheCurves) {
  const std::vector<std::string> names{"On Axis",        "Listening Window",     "Early Reflections", "Sound Power",
                                       "Sound Power DI", "Early Reflections DI", "DI offset"};
  const std::string head = PairExportHead("CEA2034", names, "Sound Pessure Level [dB]  /  [\t0.13\tV at \t1\tm]", "\n");
  // levels 3 dB apart, then indices of a few dB
  const auto value = [](size_t K, double F) {
    return K < 4 ? Level(F) - 3.0 * static_cast<double>(K) : 2.0 + static_cast<double>(K) * F / 10000.0;
  };
  std::vector<double> freqs;
  std::string rows;
  for (int i = 0; i < 40; ++i) {
    char f[32], l[32];
    // six digits (11756 and 20000 whole numbers of hertz)
    std::snprintf(f, sizeof f, "%.6g", Freq(i));
    freqs.push_back(std::strtod(f, nullptr));
    std::string grouped = f;
    const size_t point = std::min(grouped.find('.'), grouped.size());
    if (point > 3) grouped.insert(point - 3, ",");
    for (size_t k = 0; k < names.size(); ++k) {
      std::snprintf(l, sizeof l, "%.4f", value(k, Freq(i)));
      rows += (k ? "\t" : "") + grouped + "\t" + l;
    }
    rows += "\n";
  }
  ASSERT_NE(rows.find("\n11,756\t"), std::string::npos);
  ASSERT_NE(rows.find("\n1,"), std::string::npos);
  const std::string text = head + rows;
  const auto sets = ImportTextFile("CEA2034.txt", text);
  ASSERT_EQ(sets.size(), 2u);
  ExpectSoundPressureLevels(*sets[0]->Settings);
  const TWekCtrlImport& di = *sets[1]->Settings;
  EXPECT_EQ(di.Data.Format, df_LeveldB);
  EXPECT_EQ(di.Data.DataKind.DBLevelType, dbl_Peak);
  EXPECT_EQ(di.Data.BaseUnit, ut_SCI);
  size_t k = 0;
  for (const auto& d : sets) {
    ASSERT_EQ(d->NumberOfCurves(), d == sets[0] ? 4 : 3);
    ASSERT_EQ(d->PointCount, 40);
    for (int32_t curve = 0; curve < d->NumberOfCurves(); ++curve, ++k) {
      EXPECT_EQ(d->HeadingName(curve), names[k]);
      EXPECT_NEAR(d->ValueColumns[static_cast<size_t>(curve)][39], value(k, Freq(39)), 1e-4);
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(d->Abscissa[static_cast<size_t>(i)], freqs[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(DirectReadingDifference(head, rows), "");
  // rows of whole thousands only, after one grouped row: thousands either way
  std::string thousands;
  for (int k = 2; k < 20; ++k) thousands += std::to_string(k) + ",000\t" + std::to_string(80 + k) + "\n";
  const std::string first = "Frequency [Hz]\tSPL [dB]\n1,000.5\t80\n";
  EXPECT_EQ(ImportTextFile("t.txt", first + thousands)[0]->Abscissa[1], 2000.0);
  EXPECT_EQ(DirectReadingDifference(first, thousands), "");
  // a spreadsheet's third-octave table copied with its formatted frequencies ("1,250")
  std::string octaves;
  const double thirds[] = {500, 630, 800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500};
  for (const double t : thirds) {
    std::string f = std::to_string(static_cast<int>(t));
    if (f.size() > 3) f.insert(f.size() - 3, ",");
    octaves += f + "\t" + std::to_string(Level(t)).substr(0, 6) + "\n";
  }
  const auto third = ImportTextFile("thirds.txt", "Frequency\tLevel\n" + octaves);
  ASSERT_EQ(third.size(), 1u);
  ASSERT_EQ(third[0]->PointCount, 15);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(third[0]->Abscissa[i], thirds[i]) << i;
  EXPECT_EQ(DirectReadingDifference("Frequency\tLevel\n", octaves), "");
  // bands written in thousands ("1k", "1.25k"), as tables of bands label them
  std::string labelled;
  for (const double t : thirds) {
    char f[32];
    std::snprintf(f, sizeof f, t >= 1000 ? "%gk" : "%g", t >= 1000 ? t / 1000 : t);
    labelled += std::string(f) + "\t" + std::to_string(Level(t)).substr(0, 6) + "\n";
  }
  ASSERT_NE(labelled.find("\n1.25k\t"), std::string::npos);
  const auto banded = ImportTextFile("bands.txt", "Band\tLevel\n" + labelled);
  ASSERT_EQ(banded.size(), 1u);
  ASSERT_EQ(banded[0]->PointCount, 15);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(banded[0]->Abscissa[i], thirds[i]) << i;
  EXPECT_EQ(DirectReadingDifference("Band\tLevel\n", labelled), "");
  // a line over the pairs that names fewer of them than there are names none
  std::string fewer = text;
  fewer.replace(fewer.find("\t\t\"DI offset\""), std::string("\t\t\"DI offset\"").size(), "");
  const auto other = ImportTextFile("CEA2034.txt", fewer);
  ASSERT_EQ(other.size(), 1u);
  for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(other[0]->HeadingName(k), "") << k;
}

// The same scanner's export of one curve of the set: the set's title, the curve's name, one pair
// headed with the drive voltage and distance in brackets ("Pessure" as the scanner spells it, or
// not). The name names the curve (the bracket's numbers name none); a directivity index is in dB
// of no level type, as it is in a heading of one line. A remark over the pair names nothing.
TEST(TextHeading, ScannerExportOfOneCurveOfTheSet) {
  const auto di = [](double F) { return 2.0 + F / 5000.0; };
  const std::string unit = "\"Sound Pessure Level [dB]  /  [\t0.13\tV at \t1\tm]\"";
  const std::string spelt = "\"Sound Pressure Level [dB]  /  [\t2.83\tV at \t1\tm]\"";
  const struct {
    std::string Head, Name;
    bool Index;
  } cases[] = {
      {"\"CEA2034\"\n\"On Axis\"\n\"Frequency [Hz]\"\t" + unit + "\n", "On Axis", false},
      {"\"CEA2034\"\n\"Listening Window\"\n\"Frequency [Hz]\"\t" + spelt + "\n", "Listening Window", false},
      {"\"CEA2034\"\n\"Sound Power\"\n\"Frequency [Hz]\"\t" + unit + "\n", "Sound Power", false},
      {"\"CEA2034\"\n\"Sound Power DI\"\n\"Frequency [Hz]\"\t" + unit + "\n", "Sound Power DI", true},
      {"\"CEA2034\"\n\"Early Reflections DI\"\n\"Frequency [Hz]\"\t" + spelt + "\n", "Early Reflections DI", true},
      {"Frequency [Hz]\tSound Power DI\n", "Sound Power DI", true},
      {"Frequency [Hz]\t" + unit + "\n", "", false},
      {"Woofer nearfield\nFrequency [Hz]\tSPL [dB]\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const bool index = c.Index;
    const std::string rows =
        Rows("\t", [index, &di](double F) { return std::vector<double>{index ? di(F) : Level(F)}; });
    const auto sets = ImportTextFile("scan.txt", c.Head + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    if (c.Index) {
      EXPECT_EQ(d.Settings->Data.Format, df_LeveldB);
      EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_Peak);
      EXPECT_EQ(d.Settings->Data.BaseUnit, ut_SCI);
    } else {
      ExpectSoundPressureLevels(*d.Settings);
    }
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_EQ(d.HeadingName(0), c.Name);
    EXPECT_NEAR(d.ValueColumns[0][7], index ? di(Freq(7)) : Level(Freq(7)), 1e-5);
  }
}

// Typeset tables and some spreadsheets write the minus sign U+2212: it is a minus before a number,
// also first in a row; elsewhere (a name) the text stays.
TEST(TextHeading, MinusSignsOfTypesetTables) {
  const std::string minus = "\xE2\x88\x92";
  const auto typeset = [&minus](std::string T) {
    for (size_t at = T.find('-'); at != std::string::npos; at = T.find('-', at + minus.size())) T.replace(at, 1, minus);
    return T;
  };
  std::string rows, times;
  for (int i = 0; i < 40; ++i) {
    rows += Num(Freq(i)) + "," + Num(Level(Freq(i))) + "," + Num(Phase(Freq(i)) - 200.0) + "\n";
    times += Num((i - 10) / 48000.0) + "\t" + Num(std::sin(i * 0.3)) + "\n";
  }
  ASSERT_NE(rows.find('-'), std::string::npos);
  const auto fr = ImportTextFile("m.csv", "Frequency (Hz),SPL (dB),Phase (deg)\n" + typeset(rows));
  ASSERT_EQ(fr.size(), 1u);
  EXPECT_EQ(fr[0]->Settings->Data.Format, df_LeveldB_Phase);
  ASSERT_EQ(fr[0]->PointCount, 40);
  EXPECT_NEAR(fr[0]->ValueColumns[1][5], Phase(Freq(5)) - 200.0, 1e-6);
  const auto ir = ImportTextFile("ir.txt", "Time (s)\tPressure (Pa)\n" + typeset(times));
  ASSERT_EQ(ir.size(), 1u);
  ASSERT_EQ(ir[0]->PointCount, 40);
  EXPECT_NEAR(ir[0]->Abscissa[0], -10 / 48000.0, 1e-12);
  EXPECT_EQ(DirectReadingDifference("Frequency (Hz),SPL (dB),Phase (deg)\n", typeset(rows)), "");
  EXPECT_EQ(DirectReadingDifference("Time (s)\tPressure (Pa)\n", typeset(times)), "");
  // before a number anywhere in a line; before anything else the sign stays
  TStringVector lines{"Gain " + minus + "3 dB", minus + " x", "a" + minus};
  MinusSignsToHyphens(lines);
  EXPECT_EQ(lines, (TStringVector{"Gain -3 dB", minus + " x", "a" + minus}));
}

// Rows numbered in a first column the heading names ("No.", "Index", "Point"), before the
// frequency or the time: the numbers are left out, the column after them is the abscissa.
TEST(TextHeading, ColumnOfPointNumbersFirst) {
  const struct {
    std::string Heading, Sep;
    int32_t Domain, Format;
    int First = 1;  // the first row's number
  } cases[] = {
      {"No.,Freq(Hz),SPL(dB),Phase(deg)", ",", dom_Frequency, df_LeveldB_Phase},
      {"Point\tFrequency (Hz)\tSPL (dB)\tPhase (deg)", "\t", dom_Frequency, df_LeveldB_Phase},
      {"Index;Frequency;Impedance;Phase", ";", dom_Frequency, df_Ampl_Phase},
      {"Sample,Time (s),Amplitude", ",", dom_Time, df_Real},
      // the row labels under an empty first cell: a pandas frame written with its index, R's write.csv
      {",freq,spl,phase", ",", dom_Frequency, df_LeveldB_Phase, 0},
      {",time,value", ",", dom_Time, df_Real, 0},
      {"\"\",\"freq\",\"spl\",\"phase\"", ",", dom_Frequency, df_LeveldB_Phase},
      {";Frequency;Impedance;Phase", ";", dom_Frequency, df_Ampl_Phase, 0},
      {"\"\";\"freq\";\"spl\";\"phase\"", ";", dom_Frequency, df_LeveldB_Phase},  // write.csv2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Heading);
    const bool time = c.Domain == dom_Time, ohm = c.Format == df_Ampl_Phase;
    std::string rows;
    for (int i = 0; i < 40; ++i) {
      const double f = Freq(i);
      std::string label = std::to_string(i + c.First);
      if (c.Heading[0] == '"') label = '"' + label + '"';
      rows += label + c.Sep +
              (time ? Num(i / 48000.0) + c.Sep + Num(std::sin(i * 0.3))
                    : Num(f) + c.Sep + Num(ohm ? Ohm(f) : Level(f)) + c.Sep + Num(ohm ? OhmPhase(f) : Phase(f))) +
              "\n";
    }
    const auto sets = ImportTextFile("m.csv", c.Heading + "\n" + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, c.Domain);
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_EQ(d.Abscissa[39], time ? std::strtod(Num(39 / 48000.0).c_str(), nullptr) : Freq(39));
    EXPECT_EQ(DirectReadingDifference(c.Heading + "\n", rows), "");
  }
  // Numbers that are not the rows' (a step of two), or a first column headed otherwise, stay.
  std::string stepped = "No.,Freq(Hz),SPL(dB)\n", other = "Angle,Freq(Hz),SPL(dB)\n";
  for (int i = 0; i < 40; ++i) {
    stepped += std::to_string(2 * i) + "," + Num(Freq(i)) + "," + Num(Level(Freq(i))) + "\n";
    other += std::to_string(i + 1) + "," + Num(Freq(i)) + "," + Num(Level(Freq(i))) + "\n";
  }
  for (const std::string& text : {stepped, other})
    EXPECT_EQ(ImportTextFile("m.csv", text)[0]->NumberOfCurves(), 2) << text.substr(0, 20);
}

// A spreadsheet's names over pairs of columns stand over each pair's first cell ("On Axis,,Listening
// Window,,"), also above a line of quantities and units ("X,Y,X,Y" over "Hz,dBSPL,Hz,dBSPL", as
// analyser exports write them): they name the curves, over one abscissa or over each pair's own.
TEST(TextHeading, NamesOverPairsOfSpreadsheetCells) {
  const auto table = [](const std::string& Head, double SecondStretch, const std::string& End) {
    std::string t = Head;
    for (int i = 0; i < 40; ++i)
      t += Num(Freq(i)) + "," + Num(Level(Freq(i))) + "," + Num(Freq(i) * SecondStretch) + "," +
           Num(Level(Freq(i)) - 3.0) + End + "\n";
    return t;
  };
  const struct {
    std::string Text;
    size_t Sets;  // 2: each pair over its own abscissa
  } cases[] = {
      {table("On Axis,,Listening Window\nFrequency [Hz],SPL [dB],Frequency [Hz],SPL [dB]\n", 1.0, ""), 1},
      {table("On Axis,,Listening Window,,\nFrequency [Hz],SPL [dB],Frequency [Hz],SPL [dB],\n", 1.0, ","), 1},
      {table("Acoustic Response,,,\nCh1,,Ch2,\nX,Y,X,Y\nHz,dBSPL,Hz,dBSPL\n", 1.0, ""), 1},
      {table("Ch1,,Ch2,\nX,Y,X,Y\nHz,dBSPL,Hz,dBSPL\n", 1.02, ""), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, c.Text.find('\n', 60)));
    const auto sets = ImportTextFile("m.csv", c.Text);
    ASSERT_EQ(sets.size(), c.Sets);
    std::vector<std::string> names;
    for (const auto& d : sets) {
      ExpectSoundPressureLevels(*d->Settings);
      EXPECT_EQ(d->PointCount, 40);
      for (int32_t k = 0; k < d->NumberOfCurves(); ++k) names.push_back(d->HeadingName(k));
    }
    const bool analyser = c.Text.find("Ch1") != std::string::npos;
    EXPECT_EQ(names, (std::vector<std::string>{analyser ? "Ch1" : "On Axis", analyser ? "Ch2" : "Listening Window"}));
  }
  // a line of quantities alone names no curve
  const auto bare = ImportTextFile("m.csv", table("X,Y,X,Y\nHz,dBSPL,Hz,dBSPL\n", 1.0, ""));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0]->HeadingName(0), "");
  EXPECT_EQ(bare[0]->HeadingName(1), "");
}

// A spreadsheet's title row over its units row and one frequency column, as published CEA2034
// data come ("On Axis,Listening Window,..." over "Frequency [Hz],SPL [dB],SPL [dB],..."), the
// titles with or without a cell over the frequency, quoted or not, tabs, commas or semicolons:
// the titles name the curves (the units row names none, or names that columns share). The
// directivity indices ("ER DI", "SP DI"), differences of levels, are a data set of their own in
// dB of no level type; the levels stay sound pressure levels.
TEST(TextHeading, TitleRowOverUnitsRow) {
  const std::vector<std::string> names{"On Axis", "Listening Window", "Early Reflections", "Sound Power", "ER DI",
                                       "SP DI"};
  const auto line = [](const std::vector<std::string>& Cells, const std::string& Sep, const std::string& Quote) {
    std::string t;
    for (size_t k = 0; k < Cells.size(); ++k) t += (k ? Sep : "") + (Cells[k].empty() ? "" : Quote + Cells[k] + Quote);
    return t + "\n";
  };
  std::vector<std::string> corner{""}, frequency{"Frequency"}, units{"Frequency [Hz]"}, plain{"Hz"};
  for (size_t k = 0; k < names.size(); ++k) {
    corner.push_back(names[k]);
    frequency.push_back(names[k]);
    units.push_back(k < 4 ? "SPL [dB]" : "DI [dB]");
    plain.push_back("dB");
  }
  const struct {
    std::string Head, Sep;
  } cases[] = {
      {line(names, ",", "") + line(units, ",", ""), ","},
      {line(corner, ",", "") + line(units, ",", ""), ","},
      {line(frequency, ",", "") + line(plain, ",", ""), ","},
      {line(names, ",", "\"") + line(units, ",", "\""), ","},
      {line(names, "\t", "") + line(units, "\t", ""), "\t"},
      {line(names, ";", "") + line(units, ";", ""), ";"},
      {line(frequency, ";", "\"") + line(plain, ";", "\""), ";"},
  };
  const RowOf row = [](double F) {
    return std::vector<double>{Level(F), Level(F) - 1, Level(F) - 3, Level(F) - 6, 3 + F / 10000, 6 + F / 5000};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const std::string rows = Rows(c.Sep, row);
    const auto sets = ImportTextFile("CEA2034.csv", c.Head + rows);
    ASSERT_EQ(sets.size(), 2u);
    ExpectSoundPressureLevels(*sets[0]->Settings);
    const TWekDataSetText& di = *sets[1];
    EXPECT_EQ(di.Settings->Data.Format, df_LeveldB);
    EXPECT_EQ(di.Settings->Data.DataKind.DBLevelType, dbl_Peak);
    EXPECT_EQ(di.Settings->Data.BaseUnit, ut_SCI);
    size_t k = 0;
    for (const auto& d : sets) {
      ASSERT_EQ(d->PointCount, 40);
      ASSERT_EQ(d->NumberOfCurves(), d == sets[0] ? 4 : 2);
      for (int32_t curve = 0; curve < d->NumberOfCurves(); ++curve, ++k) {
        EXPECT_EQ(d->HeadingName(curve), names[k]);
        EXPECT_NEAR(d->ValueColumns[static_cast<size_t>(curve)][7], row(Freq(7))[k], 1e-5);
      }
    }
    EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
  }
  // a head line of two remarks over two columns names no curve
  const RowOf two = [](double F) { return std::vector<double>{Level(F), Level(F)}; };
  const std::string remarks = "Measured 2024-05-01, mic 2\nFrequency [Hz],SPL [dB],SPL [dB]\n";
  const auto other = ImportTextFile("m.csv", remarks + Rows(",", two));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0]->HeadingName(0), "");
  EXPECT_EQ(other[0]->HeadingName(1), "");
}

// Two titles over a units row that heads both value columns alike name the two curves, in the
// layouts of TitleRowOverUnitsRow; so does a semicolon title row that leaves the frequency's cell
// empty (";On Axis;Listening Window", which would begin a comment), with two titles or more. A
// head line of two remarks (prose, a colon, a date, a sentence, the label of a setting first, a blank
// line below), titles over a level and its phase, and a ";" comment whose cells are no titles name
// none.
TEST(TextHeading, TwoTitlesOverAUnitsRow) {
  const std::string units = "Frequency [Hz],SPL [dB],SPL [dB]\n";
  const auto semi = [](std::string T) {
    std::replace(T.begin(), T.end(), ',', ';');
    return T;
  };
  const auto tabs = [](std::string T) {
    std::replace(T.begin(), T.end(), ',', '\t');
    return T;
  };
  const std::vector<std::string> two{"On Axis", "Listening Window"};
  const std::vector<std::string> four{"On Axis", "Listening Window", "Early Reflections", "Sound Power"};
  const struct {
    std::string Head, Sep;
    std::vector<std::string> Names;  // empty: two curves named by none
    int Curves = 2;
  } cases[] = {
      {"On Axis,Listening Window\n" + units, ",", two},
      {",On Axis,Listening Window\n" + units, ",", two},
      {"\"On Axis\",\"Listening Window\"\n\"Frequency [Hz]\",\"SPL [dB]\",\"SPL [dB]\"\n", ",", two},
      {tabs("On Axis,Listening Window\n" + units), "\t", two},
      {tabs(",On Axis,Listening Window\n" + units), "\t", two},
      {semi("On Axis,Listening Window\n" + units), ";", two},
      {semi(",On Axis,Listening Window\n" + units), ";", two},
      {semi(",\"On Axis\",\"Listening Window\"\n" + units), ";", two},
      {";On Axis;Listening Window;Early Reflections;Sound Power\nFrequency [Hz];SPL [dB];SPL [dB];SPL [dB];SPL [dB]\n",
       ";", four, 4},
      {"Measured 2024-05-01, mic 2\n" + units, ",", {}},
      {"Note: gated,smoothed\n" + units, ",", {}},
      {"Distance 1 m, 2.83 V\n" + units, ",", {}},
      {tabs("Date 2024-05-01,Time 12:30\n" + units), "\t", {}},
      {"Left channel measured in the garden,Right\n" + units, ",", {}},
      {"Woofer alone.,Both.\n" + units, ",", {}},
      {semi(",Smoothed 1/6 oct,gated\n" + units), ";", {}},
      {semi(",Woofer,2.83 V\n" + units), ";", {}},
      {semi(",Woofer\n" + units), ";", {}},
      {"Woofer test\nFreq(Hz) SPL(dB) SPL(dB)\n", " ", {}},
      {"* Woofer test\n* Freq(Hz) SPL(dB) SPL(dB)\n", " ", {}},
      // the last lines of a block of settings
      {"Device,Analyser 1\n" + units, ",", {}},
      {semi("Date,17.12.2026\n\"Source\",\"Analyser\"\n" + units), ";", {}},
      {"On Axis,Listening Window\n\n" + units, ",", {}},
      {"          On Axis    Listening Window\nFreq(Hz)  SPL(dB)    SPL(dB)\n", " ", two},
      {"On Axis,Listening Window\nFrequency [Hz],SPL [dB],Phase [deg]\n", ",", {""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const int curves = c.Curves;
    const bool phase = c.Head.find("Phase") != std::string::npos;
    const std::string rows = Rows(c.Sep, [curves, phase](double F) {
      std::vector<double> v;
      for (int k = 0; k < curves; ++k) v.push_back(Level(F) - k);
      if (phase) v.push_back(Phase(F) - 90.0);
      return v;
    });
    const auto sets = ImportTextFile("m.csv", c.Head + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, phase ? df_LeveldB_Phase : df_LeveldB);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
    ASSERT_EQ(d.NumberOfCurves(), c.Curves);
    ASSERT_EQ(d.PointCount, 40);
    for (int32_t k = 0; k < c.Curves; ++k) {
      EXPECT_EQ(d.HeadingName(k), c.Names.empty() ? "" : c.Names[static_cast<size_t>(k)]);
      EXPECT_NEAR(d.ValueColumns[static_cast<size_t>(phase ? 0 : k)][7], Level(Freq(7)) - (phase ? 0 : k), 1e-6);
    }
    EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
  }
}

// Two measurements of level and phase over one frequency column, a spreadsheet's title over each
// pair's first column (",On Axis,,Listening Window," or without the cell over the frequency, tabs,
// commas or semicolons), or one title a pair right over the units row ("On Axis,Listening Window"):
// one curve each, named by its title. Titles that do not stand so, remarks, a title too many or too
// few, and a line above headings that name the curves themselves name none.
TEST(TextHeading, TitlesOverPairsOfLevelAndPhase) {
  const std::string units = "Frequency [Hz],SPL [dB],Phase [deg],SPL [dB],Phase [deg]\n";
  const auto sep = [](std::string T, char S) {
    std::replace(T.begin(), T.end(), ',', S);
    return T;
  };
  const std::vector<std::string> titles{"On Axis", "Listening Window"}, none{"", ""};
  const struct {
    std::string Head;
    char Sep;
    std::vector<std::string> Names;
  } cases[] = {
      {",On Axis,,Listening Window,\n" + units, ',', titles},
      {"On Axis,,Listening Window\n" + units, ',', titles},
      {sep(",On Axis,,Listening Window,\n" + units, '\t'), '\t', titles},
      {sep(",\"On Axis\",,\"Listening Window\"\n" + units, ';'), ';', titles},
      {"On Axis,Listening Window\n" + units, ',', titles},
      {"\"On Axis\",\"Listening Window\"\n" + units, ',', titles},
      {sep("On Axis,Listening Window\n" + units, '\t'), '\t', titles},
      {sep("On Axis,Listening Window\n" + units, ';'), ';', titles},
      {"On Axis,Listening Window\nFrequency,SPL,Phase,SPL,Phase\n", ',', titles},
      {",On Axis,Listening Window,,\n" + units, ',', none},
      {"Measured 2024-05-01, mic 2\n" + units, ',', none},
      {"Note: gated,smoothed\n" + units, ',', none},
      {"Device,Analyser 1\n" + units, ',', none},
      {"On Axis,Listening Window\n\n" + units, ',', none},
      {"On Axis,Listening Window,Sound Power\n" + units, ',', none},
      {"On Axis\n" + units, ',', none},
      {"          On Axis          Listening Window\nFreq(Hz)  SPL(dB)  Phase(deg)  SPL(dB)  Phase(deg)\n", ' ',
       titles},
      {"Woofer near field test\nFreq(Hz) SPL(dB) Phase(deg) SPL(dB) Phase(deg)\n", ' ', none},
      {"Room 3,Room 4\nFreq,Woofer SPL,Woofer Phase,Tweeter SPL,Tweeter Phase\n", ',', {"Woofer", "Tweeter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const std::string rows = Rows(std::string(1, c.Sep), [](double F) {
      return std::vector<double>{Level(F), Phase(F), Level(F) - 2.0, Phase(F) - 10.0};
    });
    const auto sets = ImportTextFile("m.csv", c.Head + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.NumberOfCurves(), 2);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_EQ(d.HeadingName(0), c.Names[0]);
    EXPECT_EQ(d.HeadingName(1), c.Names[1]);
    EXPECT_NEAR(d.ValueColumns[3][7], Phase(Freq(7)) - 10.0, 1e-5);
    EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
  }
}

// Headings that give each curve's name with its quantity and unit ("Woofer SPL", "Tweeter SPL [dB]",
// "Left Phase (deg)"): the name is what remains without them. A heading of the quantity alone, an
// angle, a curve of a set ("Sound Power DI") and words that only look like quantities keep the rule
// of today.
TEST(TextHeading, QuantityAndUnitStayOutOfTheName) {
  const RowOf pair = [](double F) { return std::vector<double>{Level(F), Phase(F)}; };
  const RowOf two = [](double F) { return std::vector<double>{Level(F), Level(F) - 2.0}; };
  const RowOf twoPairs = [](double F) { return std::vector<double>{Level(F), Phase(F), Level(F) - 2.0, Phase(F)}; };
  const RowOf ohms = [](double F) { return std::vector<double>{Ohm(F), OhmPhase(F)}; };
  const struct {
    std::string Head, Sep;
    RowOf Row;
    int32_t Format;
    std::vector<std::string> Names;
  } cases[] = {
      {"Freq,Woofer SPL,Woofer Phase\n", ",", pair, df_LeveldB_Phase, {"Woofer"}},
      {"Frequency\tTweeter SPL [dB]\tTweeter Phase [deg]\n", "\t", pair, df_LeveldB_Phase, {"Tweeter"}},
      {"Frequency (Hz);Mid Level (dB);Mid Phase (deg)\n", ";", pair, df_LeveldB_Phase, {"Mid"}},
      {"Freq,Woofer Magnitude,Woofer Phase\n", ",", pair, df_LeveldB_Phase, {"Woofer"}},
      {"Freq\tLeft Mag(dB)\tLeft Phase(deg)\n", "\t", pair, df_LeveldB_Phase, {"Left"}},
      {"Freq,Woofer Sound Pressure Level [dB],Woofer Phase [deg]\n", ",", pair, df_LeveldB_Phase, {"Woofer"}},
      {"Freq,W18 Impedance (Ohm),W18 Phase (deg)\n", ",", ohms, df_Ampl_Phase, {"W18"}},
      {"Freq,Woofer SPL,Tweeter SPL\n", ",", two, df_LeveldB, {"Woofer", "Tweeter"}},
      {"Frequency [Hz]\tLeft [dB]\tRight [dB]\n", "\t", two, df_LeveldB, {"Left", "Right"}},
      {"Freq,mic 2 dB,mic 3 dB\n", ",", two, df_LeveldB, {"mic 2", "mic 3"}},
      {"Freq,Woofer SPL,Woofer Phase,Tweeter SPL,Tweeter Phase\n", ",", twoPairs, df_LeveldB_Phase,
       {"Woofer", "Tweeter"}},
      // or before it
      {"Freq,SPL Woofer,Phase Woofer\n", ",", pair, df_LeveldB_Phase, {"Woofer"}},
      {"Frequency\tMagnitude Left [dB]\tPhase Left [deg]\n", "\t", pair, df_LeveldB_Phase, {"Left"}},
      {"Freq,SPL Woofer,SPL Tweeter\n", ",", two, df_LeveldB, {"Woofer", "Tweeter"}},
      {"Freq,dB SPL Mid Woofer,Phase Mid Woofer\n", ",", pair, df_LeveldB_Phase, {"Mid Woofer"}},
      {"Freq,Level 2,Level 3\n", ",", two, df_LeveldB, {"Level 2", "Level 3"}},
      // the quantity alone, or a name that is more than one
      {"Freq,SPL,Phase\n", ",", pair, df_LeveldB_Phase, {""}},
      {"Frequency [Hz],Sound Pressure Level [dB],Phase [deg]\n", ",", pair, df_LeveldB_Phase, {""}},
      {"Freq,0 deg,10 deg\n", ",", two, df_LeveldB, {"0 deg", "10 deg"}},
      {"Freq,Sound Power,Sound Power DI\n", ",", two, -1, {"Sound Power"}},
      {"Freq,Line In,Line Out\n", ",", two, df_LeveldB, {"Line In", "Line Out"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const std::string rows = Rows(c.Sep, c.Row);
    const auto sets = ImportTextFile("m.txt", c.Head + rows);
    ASSERT_GE(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    if (c.Format >= 0) {
      EXPECT_EQ(d.Settings->Data.Format, c.Format);
    }
    ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(c.Names.size()));
    for (size_t k = 0; k < c.Names.size(); ++k) EXPECT_EQ(d.HeadingName(static_cast<int32_t>(k)), c.Names[k]);
    EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
  }
}

// An analyser's CSV in a semicolon locale: a block of settings ("Points;40", "Channels;2", "Date;
// 17.12.2026") over the table or under it. Those rows stay head lines: their values alone are no
// data lines, and the heading still names the curves. Blocks of a channel each, under such
// settings, are read alike; a setting's row ("Points,40") is no block's title.
TEST(TextHeading, SemicolonSettingsRowsOverATable) {
  const std::string heading = "Frequency [Hz];Left [dB];Right [dB]\n";
  const struct {
    std::string Head;
    bool Comma;  // decimal commas in the rows
    std::string Tail;
  } cases[] = {
      {"Measurement;Frequency response\nPoints;40\nChannels;2\n\n" + heading, true, ""},
      {"Measurement;Frequency response\nPoints;40\nChannels;2\n\n" + heading, false, ""},
      {"\"Title\";\"Woofer\"\n\"Date\";\"17.12.2026\"\n\"Points\";\"40\"\n" + heading, true, ""},
      {"Date;17.12.2026\nDevice;Analyser 1\n" + heading, true, ""},
      {heading, true, "\nPoints;40\nChannels;2\n"},
      {heading, false, "\nPoints;40\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head + c.Tail);
    std::string rows = Rows(";", [](double F) { return std::vector<double>{Level(F), Level(F) - 2.0}; });
    if (c.Comma) std::replace(rows.begin(), rows.end(), '.', ',');
    const auto sets = ImportTextFile("analyser.csv", c.Head + rows + c.Tail);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    ExpectSoundPressureLevels(*d.Settings);
    ASSERT_EQ(d.NumberOfCurves(), 2);
    ASSERT_EQ(d.PointCount, 40);
    EXPECT_NEAR(d.Abscissa[0], 20.0, 1e-6);
    EXPECT_NEAR(d.Abscissa[39], 20000.0, 1e-3);
    EXPECT_EQ(d.HeadingName(0), "Left");
    EXPECT_EQ(d.HeadingName(1), "Right");
    EXPECT_NEAR(d.ValueColumns[1][7], Level(Freq(7)) - 2.0, 1e-5);
    if (c.Tail.empty()) {
      EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
    }
  }
  for (const char sep : {';', ','}) {
    std::string text;
    for (int k = 0; k < 2; ++k) {
      std::string rows = Rows(std::string(1, sep), [k](double F) { return std::vector<double>{Level(F) - k}; });
      if (sep == ';') std::replace(rows.begin(), rows.end(), '.', ',');
      text += std::string("Channel;") + (k ? "Right" : "Left") + "\nPoints;" + std::to_string(40 + k) +
              "\nFrequency [Hz];Level [dB]\n" + rows + "\n";
    }
    if (sep == ',') std::replace(text.begin(), text.end(), ';', ',');
    SCOPED_TRACE(text.substr(0, 60));
    const auto sets = ImportTextFile("analyser.csv", text);
    ASSERT_EQ(sets.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      ExpectSoundPressureLevels(*sets[k]->Settings);
      EXPECT_EQ(sets[k]->PointCount, 40);
      EXPECT_NEAR(sets[k]->ValueColumns[0][7], Level(Freq(7)) - static_cast<double>(k), 1e-5);
      EXPECT_EQ(sets[k]->BlockTitle.find("Points"), std::string::npos);
    }
  }
  // a remark's number after a comma and a blank still titles its block
  std::string remarks;
  const RowOf level = [](double F) { return std::vector<double>{Level(F)}; };
  for (const char* name : {"Woofer, 2.83 V", "Tweeter, 2.83 V"})
    remarks += std::string("* ") + name + "\n* Freq(Hz) SPL(dB)\n" + Rows(" ", level);
  const auto titled = ImportTextFile("m.txt", remarks);
  ASSERT_EQ(titled.size(), 2u);
  EXPECT_EQ(titled[0]->BlockTitle, "Woofer, 2.83 V");
  EXPECT_EQ(titled[1]->BlockTitle, "Tweeter, 2.83 V");
}

// The curves of a CEA2034 set in a heading of one line, over one frequency column or each curve
// over its own: "Sound Power" names its curve as "Listening Window" does (its words alone would
// be a quantity), the directivity indices are a data set of their own in dB of no level type.
// Quantities alone ("Power (W)", "Sound Pressure") still name none.
TEST(TextHeading, CurvesOfASetInAHeadingOfOneLine) {
  const auto di = [](double F) { return 2.0 + F / 5000.0; };
  const struct {
    std::string Heading, Sep;
    std::vector<int> Of;  // each value column: 0 a level, 1 an index, 2 a frequency (its own)
    std::vector<std::vector<std::string>> Names;  // of each data set
  } cases[] = {
      {"Frequency [Hz]\tSound Power", "\t", {0}, {{"Sound Power"}}},
      {"Freq (Hz);Sound Power (dB)", ";", {0}, {{"Sound Power"}}},
      {"Frequency,On Axis,Listening Window,Early Reflections,Sound Power,Sound Power DI,Early Reflections DI", ",",
       {0, 0, 0, 0, 1, 1},
       {{"On Axis", "Listening Window", "Early Reflections", "Sound Power"},
        {"Sound Power DI", "Early Reflections DI"}}},
      {"Frequency [Hz],On Axis,Frequency [Hz],Sound Power,Frequency [Hz],Sound Power DI", ",", {0, 2, 0, 2, 1},
       {{"On Axis", "Sound Power"}, {"Sound Power DI"}}},
      {"Frequency (Hz)\tPower (W)", "\t", {0}, {{""}}},
      {"Frequency\tSound Pressure", "\t", {0}, {{""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Heading);
    const std::vector<int> of = c.Of;
    const RowOf row = [&of, &di](double F) {
      std::vector<double> v;
      for (size_t k = 0; k < of.size(); ++k) v.push_back(of[k] == 2 ? F : of[k] == 1 ? di(F) : Level(F) - double(k));
      return v;
    };
    const std::string rows = Rows(c.Sep, row);
    const auto sets = ImportTextFile("m.csv", c.Heading + "\n" + rows);
    ASSERT_EQ(sets.size(), c.Names.size());
    if (!c.Names[0][0].empty()) ExpectSoundPressureLevels(*sets[0]->Settings);
    for (size_t s = 0; s < sets.size(); ++s) {
      const TWekDataSetText& d = *sets[s];
      if (s > 0) {
        EXPECT_EQ(d.Settings->Data.Format, df_LeveldB);
        EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_Peak);
        EXPECT_EQ(d.Settings->Data.BaseUnit, ut_SCI);
        EXPECT_NEAR(d.ValueColumns[0][7], di(Freq(7)), 1e-6);
      }
      ASSERT_EQ(d.PointCount, 40);
      ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(c.Names[s].size()));
      for (int32_t k = 0; k < d.NumberOfCurves(); ++k) EXPECT_EQ(d.HeadingName(k), c.Names[s][static_cast<size_t>(k)]);
    }
  }
}

// An audio analyser's CSV export: the measurement's name, a row of channel names over each X,Y
// pair's first cell, "X,Y", a row of units, quoted or not, one channel or several. The channels
// name the curves, also where there is one; the units give the kind.
TEST(TextHeading, AnalyserChannelsOverPairs) {
  const auto head = [](const std::string& Title, const std::string& Unit, int Channels, const std::string& Quote) {
    const auto q = [&Quote](const std::string& T) { return Quote + T + Quote; };
    std::string names = q(Title), xy, units;
    for (int k = 0; k < Channels; ++k) {
      names += k ? "," : "\n";
      names += q("Ch" + std::to_string(k + 1)) + ",";
      xy += std::string(k ? "," : "") + q("X") + "," + q("Y");
      units += std::string(k ? "," : "") + q("Hz") + "," + q(Unit);
    }
    return names + "\n" + xy + "\n" + units + "\n";
  };
  const struct {
    std::string Head;
    int Channels;
    double (*Value)(double);
    int32_t Format, LevelType, BaseUnit;
  } cases[] = {
      {head("Acoustic Response", "dBSPL", 1, "\""), 1, Level, df_LeveldB, dbl_SoundPressure, ut_Pressure},
      {head("Acoustic Response", "dBSPL", 1, ""), 1, Level, df_LeveldB, dbl_SoundPressure, ut_Pressure},
      {head("Acoustic Response", "dBrA", 1, ""), 1, [](double F) { return Level(F) - 85.0; }, df_LeveldB, dbl_Peak,
       ut_SCI},
      {head("Phase", "deg", 1, "\""), 1, [](double F) { return Phase(F) - 90.0; }, df_Real, dbl_Peak, ut_Degree},
      {head("Acoustic Response", "dBSPL", 3, "\""), 3, Level, df_LeveldB, dbl_SoundPressure, ut_Pressure},
      {head("Level", "V", 2, ""), 2, [](double F) { return std::pow(10.0, (Level(F) - 85.0) / 20.0); }, df_Real,
       dbl_Peak, ut_Voltage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head);
    const int channels = c.Channels;
    const auto value = c.Value;
    const std::string rows = Rows(",", [channels, value](double F) {
      std::vector<double> v;
      for (int k = 0; k < channels; ++k) {
        if (k > 0) v.push_back(F);
        v.push_back(value(F) * (1.0 - 0.05 * k));
      }
      return v;
    });
    const auto sets = ImportTextFile("analyser.csv", c.Head + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Format);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, c.LevelType);
    EXPECT_EQ(d.Settings->Data.BaseUnit, c.BaseUnit);
    ASSERT_EQ(d.NumberOfCurves(), c.Channels);
    ASSERT_EQ(d.PointCount, 40);
    for (int k = 0; k < c.Channels; ++k) {
      EXPECT_EQ(d.HeadingName(k), "Ch" + std::to_string(k + 1));
      EXPECT_NEAR(d.ValueColumns[static_cast<size_t>(k)][7], c.Value(Freq(7)) * (1.0 - 0.05 * k), 1e-6);
    }
  }
}

// Level and phase of several measurements side by side, each with its own frequency column
// ("Frequency", level, phase, "Frequency", level, phase, ...), under names or angles over the
// groups or without: one curve of level and phase per group, named by the names above, at its
// angle where they are angles.
TEST(TextHeading, GroupsOfFrequencyLevelAndPhase) {
  // Coherence: each group ends with its coherence, as an analyser's traces side by side
  const auto groups = [](int Count, bool Coherence = false) {
    return [Count, Coherence](double F) {
      std::vector<double> v;
      for (int k = 0; k < Count; ++k) {
        if (k > 0) v.push_back(F);
        v.push_back(Level(F) - 3.0 * k);
        v.push_back(Phase(F) - 10.0 * k);
        if (Coherence) v.push_back(0.99 - 0.01 * k);
      }
      return v;
    };
  };
  std::string tabs = "\"On Axis\"\t\t\t\"Left\"\t\t\t\"Sound Power\"\n";
  for (int k = 0; k < 3; ++k) tabs += std::string(k ? "\t" : "") + "Frequency [Hz]\tSPL [dB]\tPhase [deg]";
  const std::string rows = Rows("\t", groups(3));
  std::string csv;
  for (int k = 0; k < 2; ++k) csv += std::string(k ? "," : "") + "Freq(Hz),SPL(dB),Phase(deg)";
  // a directivity series with its phase: the angles over the groups
  std::string angles = "\"On-Axis\"\t\t\t\"10\xB0\"\t\t\t\"-10\xB0\"\n";
  for (int k = 0; k < 3; ++k) angles += std::string(k ? "\t" : "") + "Frequency [Hz]\tSPL [dB]\tPhase [deg]";
  std::string traces = "Left\t\t\t\tRight\n";
  for (int k = 0; k < 2; ++k) traces += std::string(k ? "\t" : "") + "Frequency (Hz)\tMagnitude (dB)\tPhase (deg)\tCoh";
  const struct {
    const char* Name;
    std::string Text;
    int Curves;
    std::vector<std::string> Names;
    std::vector<double> Angles;  // none: no directivity
  } cases[] = {
      {"m.txt", tabs + "\n" + rows, 3, {"On Axis", "Left", "Sound Power"}, {}},
      {"m.csv", csv + "\n" + Rows(",", groups(2)), 2, {"", ""}, {}},
      {"h.txt", angles + "\n" + rows, 3, {"On-Axis", "10\xC2\xB0", "-10\xC2\xB0"}, {0.0, 10.0, -10.0}},
      {"t.txt", traces + "\n" + Rows("\t", groups(2, true)), 2, {"Left", "Right"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, df_LeveldB_Phase);
    ASSERT_EQ(d.NumberOfCurves(), c.Curves);
    for (int k = 0; k < c.Curves; ++k) {
      EXPECT_EQ(d.HeadingName(k), c.Names[static_cast<size_t>(k)]);
      EXPECT_NEAR(d.ValueColumns[static_cast<size_t>(2 * k)][7], Level(Freq(7)) - 3.0 * k, 1e-5);
      EXPECT_NEAR(d.ValueColumns[static_cast<size_t>(2 * k + 1)][7], Phase(Freq(7)) - 10.0 * k, 1e-5);
      TCurveExtParamRec p;
      InitCurveParamRec(p);
      int32_t angular = 0;
      d.Settings->FillCurveParams(k, p, angular);
      if (!c.Angles.empty()) {
        EXPECT_EQ(p.CoordSystem, cs_Spherical);
        EXPECT_EQ(p.ParamValues[2], c.Angles[static_cast<size_t>(k)]);
      }
    }
    const auto& m = d.Settings->Messages();
    const std::string repeated = "Columns repeating the abscissa, left out: " + std::to_string(c.Curves - 1);
    EXPECT_TRUE(std::any_of(m.begin(), m.end(), [&](const TWekMessage& M) { return M.Text == repeated; }));
  }
  EXPECT_EQ(DirectReadingDifference(tabs + "\n", rows), "");
}

// A directivity series whose line of angles over the groups begins with the on-axis angle
// ("0°<tab><tab><tab>10°", as "SPL Horizontal.txt" and "SPL Vertical.txt" of a scanner's set):
// the line begins like a number but titles the groups, no row of data. One curve per angle, at
// its angle, named by it, in UTF-8 or Windows-1252, quoted or not, "0 deg", tabs or commas.
TEST(TextHeading, AnglesOverGroupsFromZero) {
  const std::vector<double> angles{0, 10, 20, 30, -10, -20, -30};
  const auto groups = [&angles](bool WithPhase) {
    return [&angles, WithPhase](double F) {
      std::vector<double> v;
      for (size_t k = 0; k < angles.size(); ++k) {
        if (k > 0) v.push_back(F);
        v.push_back(Level(F) - std::fabs(angles[k]) * F / 4000.0);
        if (WithPhase) v.push_back(Phase(F) - angles[k]);
      }
      return v;
    };
  };
  const auto head = [&angles](const std::string& Mark, const std::string& Quote, const std::string& Sep,
                              bool WithPhase) {
    std::string titles, names;
    for (size_t k = 0; k < angles.size(); ++k) {
      titles += (k ? Sep + Sep + (WithPhase ? Sep : "") : "") + Quote + Num(angles[k]) + Mark + Quote;
      names += (k ? Sep : "") + std::string("Frequency [Hz]") + Sep + "SPL [dB]";
      if (WithPhase) names += Sep + "Phase [deg]";
    }
    return titles + "\n" + names + "\n";
  };
  const std::string deg = "\xC2\xB0";
  const struct {
    const char* Name;
    std::string Head, Sep;
    bool Phase;
    std::string Mark;  // after each angle in the curves' names
  } cases[] = {
      {"SPL Vertical.txt", head(deg, "", "\t", true), "\t", true, deg},
      {"SPL Horizontal.txt", head(deg, "", "\t", false), "\t", false, deg},
      {"SPL Horizontal.txt", head("\xB0", "", "\t", true), "\t", true, deg},
      {"h.txt", head(deg, "\"", "\t", true), "\t", true, deg},
      {"h.txt", head(" deg", "", "\t", true), "\t", true, " deg"},
      {"h.csv", head(deg, "", ",", false), ",", false, deg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Head.substr(0, c.Head.find('\n')));
    const std::string rows = Rows(c.Sep, groups(c.Phase));
    const auto sets = ImportTextFile(c.Name, c.Head + rows);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.Format, c.Phase ? df_LeveldB_Phase : df_LeveldB);
    EXPECT_EQ(d.Settings->Data.DataKind.DBLevelType, dbl_SoundPressure);
    ASSERT_EQ(d.NumberOfCurves(), 7);
    ASSERT_EQ(d.PointCount, 40);
    const size_t values = c.Phase ? 2 : 1;
    for (size_t k = 0; k < angles.size(); ++k) {
      const auto curve = static_cast<int32_t>(k);
      EXPECT_EQ(d.HeadingName(curve), Num(angles[k]) + c.Mark);
      TCurveExtParamRec p;
      InitCurveParamRec(p);
      int32_t angular = 0;
      d.Settings->FillCurveParams(curve, p, angular);
      EXPECT_EQ(p.CoordSystem, cs_Spherical);
      EXPECT_EQ(p.ParamValues[2], angles[k]);
      EXPECT_NEAR(d.ValueColumns[k * values][7], Level(Freq(7)) - std::fabs(angles[k]) * Freq(7) / 4000.0, 1e-5);
      if (c.Phase) {
        EXPECT_NEAR(d.ValueColumns[k * values + 1][7], Phase(Freq(7)) - angles[k], 1e-5);
      }
    }
    EXPECT_EQ(DirectReadingDifference(c.Head, rows), "");
  }
}

// A spreadsheet's cell left empty is no value and moves no other cell: the point it lies in is
// left out, the cells after it stay in their columns (read line by line and directly alike).
TEST(TextHeading, EmptyCellsKeepTheirColumns) {
  const struct {
    const char* Name;
    const char* Head;
    std::string Row;  // 40 Hz, its level empty
  } cases[] = {
      {"c.csv", "Freq,SPL,Phase\n", "40,,-20\n"},
      {"b.csv", "Freq,SPL,Phase\n", "40, ,-20\n"},
      {"s.csv", "Freq;SPL;Phase\n", "40;;-20\n"},
      {"t.txt", "Freq\tSPL\tPhase\n", "40\t\t-20\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string rows;
    for (const char* f : {"20", "80", "160"}) {
      std::string row = std::string(c.Row);
      rows += row.replace(0, 2, f).replace(row.find_first_of(",;\t") + 1, 0, "85.5");
    }
    const std::string sep(1, c.Row[2]);
    const std::string text = std::string(c.Head) + "20" + sep + "85.5" + sep + "-20\n" + c.Row + "80" + sep + "86" + sep + "-30\n";
    const auto sets = ImportTextFile(c.Name, text);
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    ASSERT_EQ(d.PointCount, 2);
    EXPECT_EQ(d.Abscissa[1], 80.0);
    EXPECT_EQ(d.ValueColumns[0][1], 86.0);
    EXPECT_EQ(d.ValueColumns[1][1], -30.0);
    EXPECT_EQ(DirectReadingDifference(c.Head, rows + c.Row), "");
  }
  // Tabs that only align the columns, on every row, leave no cell empty.
  const auto aligned = ImportTextFile("a.txt", "Freq\t\tSPL\n20\t\t85\n40\t\t86\n");
  ASSERT_EQ(aligned.size(), 1u);
  EXPECT_EQ(aligned[0]->PointCount, 2);
  EXPECT_EQ(aligned[0]->ValueColumns[0][1], 86.0);
  // A heading of frequency and level over rows whose every level is empty ("20,") has no values:
  // its frequencies are no column of samples to show as levels. Without such a heading a trailing
  // comma after each sample stays a terminator.
  std::string empty;
  for (int f = 20; f < 80; ++f) empty += std::to_string(f) + ",\n";
  for (const char* head : {"Freq,SPL\n", "Frequency (Hz),Impedance (Ohm),Phase (deg)\n"}) {
    SCOPED_TRACE(head);
    EXPECT_THROW(ImportTextFile("e.csv", head + empty), Exception);
    std::string big = head;
    for (int k = 0; k < 50; ++k) big += empty;
    const std::string path = ::testing::TempDir() + "kelo_empty_" + std::to_string(::getpid()) + ".csv";
    std::ofstream(path, std::ios::binary) << big;
    for (bool direct : {false, true})
      EXPECT_EQ(same_sets::ReadTextFile(path, nullptr, direct).Error.rfind("Missing ordinate values.", 0), 0u);
    std::filesystem::remove(path);
  }
  const auto samples = ImportTextFile("s.csv", empty);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0]->PointCount, 60);
}

// A spreadsheet's columns over one abscissa that end apart (a tweeter's cells empty below its
// range, a woofer's above): each column is a curve of its own cells, in one graph; a row that
// just ends early keeps 0 in the cells it does not reach.
TEST(TextHeading, ColumnsOfDifferentLengths) {
  const auto wt = ImportTextFile("wt.csv", "Freq,Woofer,Tweeter\n20,85,\n40,86,\n80,87,\n1000,88,80\n2000,88,85\n4000,,88\n8000,,89\n");
  ASSERT_EQ(wt.size(), 2u);
  EXPECT_EQ(wt[0]->PointCount, 5);
  EXPECT_EQ(wt[0]->HeadingName(0), "Woofer");
  EXPECT_EQ(wt[1]->PointCount, 4);
  EXPECT_EQ(wt[1]->HeadingName(0), "Tweeter");
  EXPECT_EQ(wt[1]->Abscissa[0], 1000.0);
  EXPECT_EQ(wt[1]->ValueColumns[0][3], 89.0);
  EXPECT_TRUE(wt[1]->CanShareGraph(*wt[0]));
  // the same headings: numbered as before
  const auto same = ImportTextFile("s.csv", "Freq,SPL,SPL\n20,85,\n40,86,81\n80,87,82\n");
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[1]->PointCount, 2);
  EXPECT_EQ(same[1]->CurveName(0).substr(same[1]->CurveName(0).size() - 3), ", 2");
  // a level beside its phase stays one curve (the point of the empty cell left out)
  const auto phase = ImportTextFile("p.csv", "Freq,SPL,Phase\n20,85,-10\n40,86,\n80,87,-30\n");
  ASSERT_EQ(phase.size(), 1u);
  EXPECT_EQ(phase[0]->PointCount, 2);
  // no separator for the missing cell: 0, as rows that end early always read
  const auto short_ = ImportTextFile("t.txt", "Freq\tL\tR\n20\t85\t80\n40\t86\n80\t87\t82\n");
  ASSERT_EQ(short_.size(), 1u);
  EXPECT_EQ(short_[0]->ValueColumns[1][1], 0.0);
  // read line by line and directly alike
  std::string rows;
  char buf[64];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(buf, sizeof buf, i < 30 ? "%.3f,%.2f,\n" : "%.3f,%.2f,%.2f\n", Freq(i), Level(Freq(i)), Level(Freq(i)) - 3);
    rows += buf;
  }
  EXPECT_EQ(DirectReadingDifference("Freq,Woofer,Tweeter\n", rows), "");
}

// Curves digitised from a data sheet, or measured at other frequencies, come as pairs (or
// triples) of columns each with its own abscissa: each group is a data set of its own, over its
// own abscissa, as long as its cells go.
TEST(TextHeading, GroupsWithAbscissaeOfTheirOwn) {
  const std::string digitised = "20.1,85.2,20.5,80.1\n40.3,86.1,41.0,81\n80.7,87.0,79.9,82\n160.2,87.5,,\n";
  const struct {
    const char* Name;
    std::string Text;
    std::vector<std::string> Names;  // heading names of the groups' curves
    std::vector<size_t> Points;
    double SecondAt1;  // the second group's abscissa of its point 1
  } cases[] = {
      {"wpd.csv", "Dataset 1,,Dataset 2,\nX,Y,X,Y\n" + digitised, {"Dataset 1", "Dataset 2"}, {4, 3}, 41.0},
      {"xy.csv", "X,Y,X,Y\n" + digitised, {"", ""}, {4, 3}, 41.0},
      {"bare.csv", digitised, {"", ""}, {4, 3}, 41.0},
      {"two.txt", "Frequency\tWoofer\tFrequency\tTweeter\n20\t85\t1000\t80\n40\t86\t2000\t81\n80\t87\t4000\t82\n",
       {"Woofer", "Tweeter"}, {3, 3}, 2000.0},
      {"k.txt", "Frequency (kHz)\tLeft\tFrequency (kHz)\tRight\n0.02\t85\t0.025\t80\n0.04\t86\t0.05\t81\n",
       {"Left", "Right"}, {2, 2}, 50.0},
      {"three.txt",
       "Freq\tSPL\tPhase\tFreq\tSPL\tPhase\tFreq\tSPL\tPhase\n20\t85\t10\t25\t80\t20\t30\t75\t5\n"
       "40\t86\t11\t50\t81\t21\t60\t76\t6\n80\t87\t12\t100\t82\t22\t\t\t\n",
       {"", "", ""}, {3, 3, 2}, 50.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sets = ImportTextFile(c.Name, c.Text);
    ASSERT_EQ(sets.size(), c.Names.size());
    for (size_t g = 0; g < sets.size(); ++g) {
      const TWekDataSetText& d = *sets[g];
      EXPECT_EQ(d.NumberOfCurves(), 1);
      EXPECT_EQ(static_cast<size_t>(d.PointCount), c.Points[g]);
      EXPECT_EQ(d.HeadingName(0), c.Names[g]);
      if (c.Names[g].empty()) {
        EXPECT_EQ(d.CurveName(0).substr(d.CurveName(0).size() - 3), ", " + std::to_string(g + 1));
      }
    }
    EXPECT_DOUBLE_EQ(sets[1]->Abscissa[1], c.SecondAt1);
    // one graph for the table, also where the groups' ranges do not meet (two.txt)
    EXPECT_TRUE(sets[1]->CanShareGraph(*sets[0]));
    EXPECT_EQ(sets[0]->Settings->Data.DataKind.DBLevelType, sets[1]->Settings->Data.DataKind.DBLevelType);
  }
  const auto triples = ImportTextFile("three.txt", cases[5].Text);
  EXPECT_EQ(triples[2]->Settings->Data.Format, df_LeveldB_Phase);
  EXPECT_DOUBLE_EQ(triples[2]->ValueColumns[1][1], 6.0);

  // Columns of one abscissa stay one data set: levels of several curves, the same
  // columns without a heading and of one length, a second abscissa that repeats the first.
  for (const std::string& text :
       {std::string("Freq\t0\t10\t20\n20\t85\t84\t83\n40\t86\t85\t84\n80\t87\t86\t85\n"),
        std::string("20.1,85.2,20.5,-10\n40.3,86.1,41.0,-20\n80.7,87.0,79.9,-30\n160.2,87.5,161,-40\n"),
        std::string("Freq,SPL,Freq,SPL\n20,85,20,80\n40,86,40,81\n80,87,80,82\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ImportTextFile("one.txt", text).size(), 1u);
  }
}

// Rows after a long run of plain numbers are prepared with the whole text, as when read line by
// line: three rows of semicolon columns there read their decimal commas.
TEST(TextHeading, RowsAfterADirectRunReadAsInTheWholeText) {
  std::string text;
  char buf[64];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(buf, sizeof buf, "%.2f %.3f %.2f\n", Freq(i), 6.0 + i * 0.01, -35.0 - i * 0.1);
    text += buf;
  }
  text += "40;84,7;167;84;157\n50,3968;84,6;166;84;156\n63,4967;83,1;151;84;141\n";
  const std::string path = ::testing::TempDir() + "kelo_after_run_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  const auto line = same_sets::ReadTextFile(path, nullptr, false), direct = same_sets::ReadTextFile(path, nullptr, true);
  std::filesystem::remove(path);
  ASSERT_EQ(line.Error, "");
  EXPECT_EQ(same_sets::ReadDifference(line, direct), "");
  ASSERT_EQ(line.Sets.size(), 1u);
  const auto& d = *line.Sets[0];
  const auto at = std::find(d.Abscissa.begin(), d.Abscissa.begin() + d.PointCount, 50.3968);
  ASSERT_NE(at, d.Abscissa.begin() + d.PointCount);
  EXPECT_EQ(d.ValueColumns[0][static_cast<size_t>(at - d.Abscissa.begin())], 84.6);
  // A semicolon row above such rows becomes a tab row that groups thousands ("25.126,9"): the
  // whole text's "806.349" is then a whole number of thousands, in the run as well (found by fuzzing).
  std::string tabs;
  for (int i = 0; i < 20; ++i) {
    std::snprintf(buf, sizeof buf, "%.3f\t%.1f\t%.2f\n", Freq(i), 84.0 - i * 0.1, 84.0 + i * 0.05);
    tabs += buf;
  }
  EXPECT_EQ(DirectReadingDifference("Frequency\tLeft\tRight\n25.126,9;1;,482;84;152\n160;84,1;161;84;151\n"
                                    "201,587;84;160;84;150\n253,984;83,9;159;84;149\n",
                                    tabs),
            "");
}

// A decaying tone, as a recorder or a measurement program writes its samples.
double Sample(int I) { return 0.8 * std::exp(-I / 900.0) * std::sin(I * 0.05) + 1e-7; }

std::string Samples(int N, int From = 0) {
  std::string t;
  char buf[32];
  for (int i = From; i < From + N; ++i) {
    std::snprintf(buf, sizeof buf, "%.9E\n", Sample(i));
    t += buf;
  }
  return t;
}

// The impulse response export of a room-acoustics measurement program: a head of comments,
// five numbers of its own with "//" notes, then the samples after "* Data start".
std::string ImpulseExport(int N, int Announced) {
  return "* Impulse Response data saved by a measurement program V5.20.13\n"
         "* IR is not normalised\n"
         "* IR window has not been applied\n"
         "* IR is not the min phase version\n"
         "* Source: Speakers, Line out\n"
         "* Dated: 14-Mar-2023 10:12:05\n"
         "* Measurement: woofer 1m\n"
         "* Excitation: 1M Log Swept Sine, 1 sweep at -12.0 dBFS using an acoustic timing reference\n"
         "* Response measured over: 2.0 to 24,000.0 Hz\n"
         "0.41 // Peak value before normalisation\n"
         "2400 // Peak index\n" +
         std::to_string(Announced) +
         " // Response length\n"
         "2.0833333333333333E-5 // Sample interval (seconds)\n"
         "-0.05 // Start time (seconds)\n"
         "* Data start\n" +
         Samples(N);
}

// One number a line reads as one column of samples where nothing says otherwise; a head that
// names the sampling gives them a time axis. Given settings and files of more columns read as
// they always did.
TEST(TextHeading, ColumnOfSamples) {
  constexpr int kIndex = -1;  // domain as the samples' index gives it
  const double dt48 = 1.0 / 48000.0;
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Points;
    double X0, XLast, V0, VLast;
    int32_t Domain;  // kIndex: not time
  } cases[] = {
      {"plain.txt", Samples(1000), 1000, 0, 999, Sample(0), Sample(999), kIndex},
      {"short.txt", "1\n2.5\n-3\n", 3, 0, 2, 1, -3, kIndex},
      {"one.txt", "0.25\n", 1, 0, 0, 0.25, 0.25, kIndex},
      {"hash.txt", "# recorder, channel 1\n# gain 0 dB\n" + Samples(500), 500, 0, 499, Sample(0), Sample(499),
       kIndex},
      {"star.txt", "* measured samples\r\n* woofer\r\n" + Samples(20), 20, 0, 19, Sample(0), Sample(19), kIndex},
      {"rate.txt", "# Sample rate: 48000\n" + Samples(1000), 1000, 0, 999 * dt48, Sample(0), Sample(999), dom_Time},
      {"rate2.txt", "Samplerate = 44100\n" + Samples(300), 300, 0, 299 / 44100.0, Sample(0), Sample(299), dom_Time},
      {"fs.txt", "// Fs: 96000\n" + Samples(30), 30, 0, 29 / 96000.0, Sample(0), Sample(29), dom_Time},
      {"fsk.txt", "; Fs = 96 kHz\n" + Samples(30), 30, 0, 29 / 96000.0, Sample(0), Sample(29), dom_Time},
      {"bare.txt", "Sample rate: 48000\nchannel 1\n" + Samples(40), 40, 0, 39 * dt48, Sample(0), Sample(39),
       dom_Time},
      {"dt.txt", "# Sample interval: 20 us\n" + Samples(40), 40, 0, 39 * 20e-6, Sample(0), Sample(39), dom_Time},
      {"long.txt", [] {
         std::string head;
         for (int i = 0; i < 200; ++i) head += "* Setting " + std::to_string(i) + ": a value\n";
         return head + "* Sample rate: 48000\n" + Samples(40);
       }(),
       40, 0, 39 * dt48, Sample(0), Sample(39), dom_Time},
      {"ir.txt", ImpulseExport(4800, 4800), 4800, -0.05, -0.05 + 4799 * dt48, Sample(0), Sample(4799), dom_Time},
      {"irshort.txt", ImpulseExport(30, 30), 30, -0.05, -0.05 + 29 * dt48, Sample(0), Sample(29), dom_Time},
      // what settings or more columns say stays as it was
      {"two.txt", "# Sample rate: 48000\n1 10\n2 20\n3 30\n", 3, 1, 3, 10, 30, kIndex},
      {"delta.txt", "# Sample rate: 48000\nSingleColDataType=FirstDelta\n0.5\n3\n4\n5\n", 3, 0, 1, 3, 5, kIndex},
      {"auto.txt", "Sample rate: 48000\nSingleColDataType=AutoAbsc\n" + Samples(100), 100, 0, 99, Sample(0),
       Sample(99), kIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, 60));
    std::vector<std::unique_ptr<TWekDataSetText>> sets;
    ASSERT_NO_THROW(sets = ImportTextFile(c.Name, c.Text));
    ASSERT_EQ(sets.size(), 1u);
    const TWekDataSetText& d = *sets[0];
    ASSERT_EQ(d.PointCount, c.Points);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    const size_t last = static_cast<size_t>(c.Points - 1);
    EXPECT_NEAR(d.Abscissa[0], c.X0, 1e-12);
    EXPECT_NEAR(d.Abscissa[last], c.XLast, 1e-9 * std::max(1.0, std::fabs(c.XLast)));
    // the samples are written with 10 digits
    EXPECT_NEAR(d.ValueColumns[0][0], c.V0, 1e-9 * std::fabs(c.V0));
    EXPECT_NEAR(d.ValueColumns[0][last], c.VLast, 1e-9 * std::fabs(c.VLast));
    if (c.Domain == dom_Time) {
      EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Time);
      EXPECT_EQ(d.Settings->Data.Format, df_Real);
      EXPECT_EQ(d.Settings->Graph.Axes[0].Units, ut_Time);
    } else {
      EXPECT_NE(d.Settings->Data.DataKind.Domain, dom_Time);
    }
  }
}

// A response length that differs from the samples there: what is there is read, and said.
TEST(TextHeading, ImpulseExportOfAnotherLength) {
  const auto sets = ImportTextFile("ir.txt", ImpulseExport(4000, 4800));
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0]->PointCount, 4000);
  const auto& m = sets[0]->Settings->Messages();
  EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const TWekMessage& M) {
    return M.Text == "Number of samples announced in the head: 4800, read: 4000";
  }));
  // The same program's frequency response export keeps its three columns.
  std::string text =
      "* Measurement data measured by a measurement program V5.20.13\n* Source: Speakers, Line out\n"
      "* Format is frequency in Hz, SPL in dB, phase in degrees\n* Dated: 14-Mar-2023 10:12:05\n"
      "* Measurement: woofer 1m\n* Freq(Hz) SPL(dB) Phase(degrees)\n" +
      Rows(" ", LevelPhase);
  const auto fr = ImportTextFile("fr.txt", text);
  ASSERT_EQ(fr.size(), 1u);
  EXPECT_EQ(fr[0]->Settings->Data.Format, df_LeveldB_Phase);
  EXPECT_EQ(fr[0]->Settings->Data.DataKind.Domain, dom_Frequency);
  EXPECT_EQ(fr[0]->PointCount, 40);
}

// The run of samples is read directly into one array, the same to the bit as line by line.
TEST(TextHeading, ColumnOfSamplesReadDirectly) {
  const std::filesystem::path p =
      std::filesystem::path(::testing::TempDir()) / ("kelo_heading_" + std::to_string(::getpid()) + "_direct.txt");
  for (const std::string& text : {Samples(3000), "# Sample rate: 48000\n" + Samples(3000), ImpulseExport(4800, 4800)}) {
    SCOPED_TRACE(text.substr(0, 60));
    std::ofstream(p, std::ios::binary) << text;
    std::vector<std::unique_ptr<TWekDataSetText>> sets[2];
    for (const bool fast : {false, true}) {
      TWekTextFile f(nullptr, false);
      f.FastNumberLines = fast;
      f.LoadFromFile(p.string());
      EXPECT_EQ(f.FastWidth(), fast ? 1 : 0);
      sets[fast] = ReadTextDataSets(f);
    }
    ASSERT_EQ(sets[1].size(), 1u);
    EXPECT_GE(sets[1][0]->PointCount, 3000);
    EXPECT_EQ(same_sets::SetsDifference(sets[0], sets[1]), "");
  }
  // Lines read straight while the run goes on, and those that end it or go the general way,
  // across the ends of small scan buffers: as the line-by-line reading reads them.
  auto crlf = [](std::string T) {
    for (size_t at = T.find('\n'); at != std::string::npos; at = T.find('\n', at + 2)) T.insert(at, "\r");
    return T;
  };
  const std::string odd[] = {
      Samples(1500) + "0.5\r0.7\n" + Samples(1500, 1500),                        // a lone CR inside a line
      Samples(1500) + " 0.25\n0.125 \n-3\n7\n" + Samples(1500, 1500),          // blanks around, integers
      Samples(1500) + "1,5\n" + Samples(1500, 1500),                               // two numbers end the run
      Samples(1500) + "12345678901234567890.5\n1e400\n-\n" + Samples(1500, 1500),  // long, huge, no number
      Samples(1500) + "# note\n" + Samples(1500, 1500) + "0.75",                   // a comment; no last line end
      crlf(Samples(3000)),
      crlf(Samples(1500)) + Samples(1500, 1500),
  };
  for (const std::string& text : odd) {
    SCOPED_TRACE(text.substr(text.size() / 2 - 20, 60));
    std::ofstream(p, std::ios::binary) << text;
    const auto line = same_sets::ReadTextFile(p.string(), nullptr, false);
    for (const size_t scan : {size_t{0}, size_t{4096}, size_t{1000}}) {
      const auto direct = same_sets::ReadTextFile(p.string(), nullptr, true, scan);
      EXPECT_EQ(same_sets::ReadDifference(line, direct), "") << scan;
    }
  }
  std::filesystem::remove(p);
}




}  // namespace
}  // namespace kelo
