// Impedance curves as measuring tools write them: each must open as an impedance in ohms with
// its phase over frequency, never as a level in dB or a plain number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "transfer/core/data_set.h"
#include "transfer/core/text_file.h"
#include "transfer/core/tests/import_text_file.h"

namespace kelo {
namespace {

// Writes the impedance of one modelled woofer as text tables in the layouts of several measuring
// programs, imports each text and compares the result with the model. Driver gives the complex
// impedance, Octave and Linear give the frequencies, and Table prints the rows that each case puts
// below its own heading. After import the test calls Driver again at the frequencies read back, so
// no list of expected values is kept. A change to the model therefore alters the fixtures and the
// expected values together.
constexpr double kPi = 3.14159265358979323846;

// A woofer: Re 6.2 ohm, Le 0.5 mH, fs 45 Hz, Qms 3, Qes 0.45 (6.2 .. 47 ohm, phase -60 .. +88 deg).
std::complex<double> Driver(double F) {
  const double re = 6.2, le = 0.5e-3, fs = 45.0, qms = 3.0, qes = 0.45;
  // The guard keeps fs / F from dividing by zero, since Linear starts at 0 Hz; there the impedance
  // is re alone, 6.2 ohm. At F = fs the bracket is 0 and the term peaks at 6.2 * 3 / 0.45 = 41.3
  // ohm, 47.5 ohm with re.
  const std::complex<double> mot =
      F <= 0.0 ? 0.0 : re * qms / qes / std::complex<double>(1.0, qms * (F / fs - fs / F));
  // The coil's share grows with frequency, from 0.14 ohm at 45 Hz to 62.8 ohm at 20 kHz, and turns
  // the phase positive at the top.
  return re + std::complex<double>(0.0, 2.0 * kPi * F * le) + mot;
}

// Frequencies in equal ratios, PerOctave steps to each doubling. The defaults with 24 steps give
// 264 points, from 10 Hz to about 19.9 kHz.
std::vector<double> Octave(int PerOctave, double From = 10.0, double To = 20000.0) {
  std::vector<double> f;
  for (int i = 0;; ++i) {
    // Taken from the index, not from the previous value, so rounding errors do not add up along
    // the grid.
    const double v = From * std::pow(2.0, double(i) / PerOctave);
    // The small margin keeps a last point that rounding lifts just above To.
    if (v > To * 1.0001) break;
    f.push_back(v);
  }
  return f;
}

std::vector<double> Linear(double Step, double To) {
  std::vector<double> f;
  for (int i = 0; i * Step <= To; ++i) f.push_back(i * Step);
  return f;
}

enum class Cols { MagPhase, ReIm };

// The rows of a table: frequency, then magnitude and phase in degrees (or the parts), printed
// with Fmt (three %f-like items), then Sep between them; DecimalComma turns every "." to ",".
std::string Table(const std::vector<double>& F, const char* Fmt, Cols C = Cols::MagPhase, bool DecimalComma = false) {
  std::string t;
  char buf[160];
  for (double f : F) {
    const std::complex<double> z = Driver(f);
    const double a = C == Cols::MagPhase ? std::abs(z) : z.real();
    const double b = C == Cols::MagPhase ? std::arg(z) * 180.0 / kPi : z.imag();
    std::snprintf(buf, sizeof buf, Fmt, f, a, b);
    t += buf;
  }
  // Replaces every point in the finished rows, so Fmt must separate its columns with something
  // other than a comma; the cases here use semicolons.
  if (DecimalComma)
    for (char& c : t)
      if (c == '.') c = ',';
  return t;
}

using test::ImportTextFile;

TEST(TextImpedance, ToolsExportsOpenAsImpedance) {
  const auto oct24 = Octave(24), oct48 = Octave(48, 2.0), lin = Linear(23.4375, 24000.0);
  const char* sp = "%.6f %.5f %.4f\n";
  const char* tab = "%.3f\t%.4f\t%.3f\n";
  // Besides the impedance, this head mentions a target level in dB and a C-weighting. Neither may
  // turn the columns below it into a level.
  const std::string rew = "* Measurement data measured by REW V5.20.13\n* Source: Line in, MONO\n"
                          "* Format: 1/48 octave\n* Dated: 17-Dec-2026 08:02:11\n* REW Settings:\n"
                          "*  C-weighting compensation: Off\n*  Target level: 75.0 dB\n"
                          "* Note: Impedance measured with 100 ohm reference\n* Measurement: woofer Z\n"
                          "* Smoothing: None\n* Frequency Step: 1/48 octave\n* Start Frequency: 2.0 Hz\n*\n";
  // Name is the file name the text is imported under. It belongs to the case, as some headings are
  // tried with .zma as well as .txt, or with a name that says impedance.
  struct Case {
    const char* Name;
    std::string Text;
    bool Parts;  // real and imaginary parts
  } cases[] = {
      // .zma: three plain columns, comments in any of the usual marks
      {"w.zma", Table(oct24, sp), false},
      {"w.zma", "* woofer, 1/24 octave\n" + Table(oct24, sp), false},
      {"w.zma", "; woofer\n; freq ohm deg\n" + Table(oct24, sp), false},
      {"w.zma", "# woofer\n" + Table(oct24, sp), false},
      {"w.zma", "\"woofer free air\"\n" + Table(oct24, sp), false},
      {"w.ZMA", Table(lin, tab), false},
      {"w.zma", Table(oct24, "%.6e,%.6e,%.6e\n"), false},  // a workshop program's comma columns
      // REW
      {"w.txt", rew + "* Freq(Hz) Impedance(ohms) Phase(degrees)\n" + Table(oct48, sp), false},
      {"w.txt", rew + "Freq(Hz) Impedance(ohms) Phase(degrees)\n" + Table(oct48, sp), false},
      {"w.txt", rew + "* Freq(Hz), Impedance(ohms), Phase(degrees)\n" + Table(oct48, "%.6f, %.5f, %.4f\n"), false},
      {"w.txt", rew + "Freq(Hz) Impedance(ohms) Phase(degrees)\n" + Table(lin, sp), false},
      // ARTA / LIMP
      {"w.txt", "LIMP - impedance\nFrequency(Hz)\tMagnitude(Ohm)\tPhase(deg)\n" + Table(oct24, tab), false},
      {"w.txt", "Freq(Hz)\tMag(Ohm)\tPhase(deg)\n" + Table(oct24, tab), false},
      {"w.txt", "Freq(Hz)\tImpedance\tPhase(deg)\n" + Table(oct24, tab), false},
      // DATS-like
      {"w.txt", "Frequency\tImpedance\tPhase\n" + Table(oct24, tab), false},
      {"w.txt", "\"Frequency\",\"Impedance\",\"Phase\"\n" + Table(oct24, "%.3f,%.4f,%.3f\n"), false},
      {"w.zma", "Freq\tOhms\tPhase\n" + Table(oct24, tab), false},
      // OmniMic, VituixCAD, SoundEasy
      {"w.txt", "OmniMic impedance\nFreq(Hz)\tImpedance(Ohms)\tPhase(Deg)\n" + Table(oct24, tab), false},
      {"w.txt", "Freq(Hz) Mag(ohm) Phase(deg)\n" + Table(oct48, sp), false},
      {"w.txt", "Freq(Hz)  Z(ohm)  Phase(deg)\n" + Table(oct48, sp), false},
      {"w.zma", "Freq  Mag  Phase\n" + Table(oct24, sp), false},
      // CLIO: aligned columns
      {"w.txt", "Freq              Ohm               Deg\n" + Table(oct24, "%-18.2f%-18.4f%-18.2f\n"), false},
      {"w.txt", "Frequency [Hz]    Impedance [Ohm]   Phase [Deg]\n" + Table(oct24, "%-18.2f%-18.4f%-18.2f\n"), false},
      // "Magnitude" under a file name or head that says impedance
      {"w.zma", "Freq Magnitude Phase\n" + Table(oct24, sp), false},
      {"w.txt", "* Impedance\nFreq Magnitude Phase\n" + Table(oct24, sp), false},
      {"w.txt", "; Z of the woofer\nHz Mag Phase\n" + Table(oct24, sp), false},
      {"impedance.txt", "Hz Mag Phase\n" + Table(oct24, sp), false},
      {"w.txt", "Freq Magnitude Phase\n" + Table(oct24, sp), false},  // as without a heading
      // real and imaginary parts
      {"w.txt", "Freq(Hz) Re(ohm) Im(ohm)\n" + Table(oct24, sp, Cols::ReIm), true},
      {"w.txt", "Freq\tR\tX\n" + Table(oct24, tab, Cols::ReIm), true},
      {"w.txt", "Frequency [Hz]\tR [Ohm]\tX [Ohm]\n" + Table(oct24, tab, Cols::ReIm), true},
      {"w.txt", "Freq Re(Z) Im(Z)\n" + Table(oct24, sp, Cols::ReIm), true},
      {"w.zma", "Freq Re Im\n" + Table(oct24, sp, Cols::ReIm), true},
      // decimal commas between semicolons
      {"w.txt", "Frequenz;Impedanz;Phase\n" + Table(oct24, "%.3f;%.4f;%.3f\n", Cols::MagPhase, true), false},
      {"w.zma", Table(oct24, "%.3f;%.4f;%.3f\n", Cols::MagPhase, true), false},
      {"w.csv", "Freq (Hz);Impedance (Ohm);Phase (deg)\n" + Table(lin, "%.3f;%.4f;%.3f\n", Cols::MagPhase, true),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Text.substr(0, 300));
    const auto sets = ImportTextFile(c.Name, c.Text);
    // Protects the access to sets[0] below. A failure here ends the whole test, so later cases do
    // not run, while the EXPECT checks let them go on.
    ASSERT_EQ(sets.size(), 1u);
    const TWekCtrlImport& s = *sets[0]->Settings;
    EXPECT_EQ(s.Data.Format, c.Parts ? df_Complex : df_Ampl_Phase);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, dbl_Impedance10);
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Data.BaseUnit, ut_Resistance);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_EQ(sets[0]->NumberOfCurves(), 1);
    // Samples every 37th point and starts at 1, which passes over the 0 Hz row of the linear
    // grids. Of 264 points it checks 8: 1, 38 and so on up to 260.
    for (int32_t i = 1; i < sets[0]->PointCount; i += 37) {
      const double f = sets[0]->AbscissaAt(i);
      const TComplex v = sets[0]->CurveValue(i, 0);
      const std::complex<double> z = Driver(f);
      // Compares as complex numbers, so one check covers both formats and catches a wrong phase as
      // well as a wrong magnitude. The limit of 0.2 % of the impedance leaves room for the printed
      // digits and equals about 0.11 degrees of phase error alone.
      EXPECT_NEAR(std::abs(std::complex<double>(v.Re, v.Im) - z), 0.0, 2e-3 * std::abs(z)) << f;
    }
  }
}

}  // namespace
}  // namespace kelo
