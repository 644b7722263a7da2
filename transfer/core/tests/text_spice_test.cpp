// LTspice's "Export data as text" files, read from files as the import job reads them: the AC
// analysis in its polar and Cartesian forms, ".step" runs, transient analyses, the encodings and
// number forms of the exporter's versions, and files cut off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "transfer/core/data_set.h"
#include "transfer/core/spice_export.h"
#include "transfer/core/tests/same_text_sets.h"
#include "transfer/core/text_file.h"

namespace kelo {
namespace {

using Cplx = std::complex<double>;

double Freq(int I) { return 20.0 * std::pow(1000.0, I / 39.0); }

// The woofer branch of a crossover: a 2nd-order low-pass at 2 kHz, times Gain.
Cplx LowPass(double F, double Gain = 1.0) {
  const Cplx s(0.0, F / 2000.0);
  return Gain / (s * s + 1.414 * s + 1.0);
}

// A number as the exporter writes it ("%.14e"); Wide: with the 3-digit exponent of older versions.
std::string E(double V, bool Wide = false) {
  char buf[40];
  std::string t(buf, std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14).ptr);
  if (Wide) t.insert(t.find_first_of("+-", t.find('e')) + 1, "0");
  return t;
}

struct Ac {
  bool Polar = true;
  std::string Degree = "\xC2\xB0";  // the phase's sign: UTF-8, Latin-1 or none
  bool Wide = false;
  std::string Eol = "\n";
};

// The rows of an AC analysis of traces k = 0, 1, ... with Gains[k] times the low-pass, 40
// frequencies from 20 Hz.
std::string AcRows(const Ac& A, const std::vector<double>& Gains) {
  std::string t;
  for (int i = 0; i < 40; ++i) {
    t += E(Freq(i), A.Wide);
    for (const double g : Gains) {
      const Cplx h = LowPass(Freq(i), g);
      const double phase = std::arg(h) * 180.0 / std::numbers::pi;
      if (A.Polar)
        t += "\t(" + E(20.0 * std::log10(std::abs(h)), A.Wide) + "dB," + E(phase, A.Wide) + A.Degree + ")";
      else
        t += "\t" + E(h.real(), A.Wide) + "," + E(h.imag(), A.Wide);
    }
    t += A.Eol;
  }
  return t;
}

// Text as newer versions write it: UTF-16LE with a byte-order mark (UTF-8 of at most two bytes).
std::string Utf16(const std::string& Text) {
  std::string b = "\xFF\xFE";
  for (size_t i = 0; i < Text.size(); ++i) {
    unsigned u = static_cast<unsigned char>(Text[i]);
    if (u >= 0xC0) u = (u & 0x1F) << 6 | (static_cast<unsigned char>(Text[++i]) & 0x3F);
    b += static_cast<char>(u & 0xFF);
    b += static_cast<char>(u >> 8);
  }
  return b;
}

std::string TempPath(const std::string& Name) {
  return (std::filesystem::path(::testing::TempDir()) / ("kelo_spice_" + std::to_string(::getpid()) + "_" + Name))
      .string();
}

std::vector<std::unique_ptr<TWekDataSetText>> ImportFile(const std::string& Name, const std::string& Bytes) {
  const std::string path = TempPath(Name);
  std::ofstream(path, std::ios::binary) << Bytes;
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(path);
  auto sets = ReadTextDataSets(f);
  std::filesystem::remove(path);
  return sets;
}

// Point I of curve K as the set gives it to a graph: volts and amperes are kept as peak values
// beside their dB re 1 V (or A) rms, a ratio as it is.
void ExpectResponse(TWekDataSetText& Set, int32_t K, double Gain, bool Rms) {
  for (const int i : {0, 17, 39}) {
    const Cplx want = LowPass(Freq(i), Gain) * (Rms ? std::numbers::sqrt2 : 1.0);
    const TComplex v = Set.CurveValue(i, K);
    EXPECT_NEAR(Set.AbscissaAt(i), Freq(i), 1e-9 * Freq(i)) << i;
    EXPECT_NEAR(v.Re, want.real(), 1e-9 * std::abs(want)) << "curve " << K << ", point " << i;
    EXPECT_NEAR(v.Im, want.imag(), 1e-9 * std::abs(want)) << "curve " << K << ", point " << i;
  }
}

// The cells of an AC analysis are its traces' values over frequency: level and phase, or real
// and imaginary parts, in volts (dBV) or amperes, or as a plain level of a ratio; each curve is
// named by its trace.
TEST(TextSpice, AcAnalysisGivesCurvesOverFrequency) {
  const Ac polar, cartesian{false};
  const Ac older{true, "\xB0", true, "\r\n"}, bare{true, ""}, cartesianOlder{false, "", true, "\r\n"};
  struct Case {
    const char* Name;
    std::string Bytes;
    int32_t Format, Level, Unit;
    std::vector<std::string> Traces;
    std::vector<double> Gains = {1.0};
  } cases[] = {
      {"polar, degree sign in UTF-8", "Freq.\tV(out)\n" + AcRows(polar, {1.0}), df_LeveldB_Phase, dbl_Rms, ut_Voltage,
       {"V(out)"}},
      {"polar, older: exponents of 3 digits, a Latin-1 degree sign, CR LF",
       "Freq.\tV(out)\r\n" + AcRows(older, {1.0}), df_LeveldB_Phase, dbl_Rms, ut_Voltage, {"V(out)"}},
      {"polar, no degree sign", "Freq.\tV(out)\n" + AcRows(bare, {1.0}), df_LeveldB_Phase, dbl_Rms, ut_Voltage,
       {"V(out)"}},
      {"polar, UTF-16LE", Utf16("Freq.\tV(out)\r\n" + AcRows(Ac{true, "\xC2\xB0", false, "\r\n"}, {1.0})),
       df_LeveldB_Phase, dbl_Rms, ut_Voltage, {"V(out)"}},
      {"Cartesian", "Freq.\tV(n002)\n" + AcRows(cartesian, {1.0}), df_Complex_Rms, dbl_Rms, ut_Voltage, {"V(n002)"}},
      {"Cartesian, older, CR LF", "Freq.\tV(n002)\r\n" + AcRows(cartesianOlder, {1.0}), df_Complex_Rms, dbl_Rms,
       ut_Voltage, {"V(n002)"}},
      {"Cartesian, UTF-16LE", Utf16("Freq.\tV(n002)\r\n" + AcRows(Ac{false, "", false, "\r\n"}, {1.0})),
       df_Complex_Rms, dbl_Rms, ut_Voltage, {"V(n002)"}},
      // traces whose names are words of units and quantities elsewhere ("V", "in")
      {"polar, three voltages", "Freq.\tV(in)\tV(out)\tV(a)-V(b)\n" + AcRows(polar, {1.0, 0.5, 2.0}),
       df_LeveldB_Phase, dbl_Rms, ut_Voltage, {"V(in)", "V(out)", "V(a)-V(b)"}, {1.0, 0.5, 2.0}},
      {"polar, currents", "Freq.\tI(R1)\tIx(U1:1)\n" + AcRows(polar, {1.0, 0.25}), df_LeveldB_Phase, dbl_Rms,
       ut_Current, {"I(R1)", "Ix(U1:1)"}, {1.0, 0.25}},
      {"polar, a ratio", "Freq.\tV(out)/V(in)\n" + AcRows(polar, {1.0}), df_LeveldB_Phase, dbl_Peak, ut_SCI,
       {"V(out)/V(in)"}},
      {"Cartesian, a voltage and a current", "Freq.\tV(out)\tI(R1)\n" + AcRows(cartesian, {1.0, 0.125}), df_Complex,
       dbl_Peak, ut_SCI, {"V(out)", "I(R1)"}, {1.0, 0.125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto sets = ImportFile("ac.txt", c.Bytes);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    const TWekCtrlImport& s = *d.Settings;
    EXPECT_EQ(s.Data.Format, c.Format);
    EXPECT_EQ(s.Data.DataKind.DBLevelType, c.Level);
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Data.BaseUnit, c.Unit);
    EXPECT_EQ(s.Graph.Axes[0].Units, ut_Frequency);
    EXPECT_TRUE(s.Messages().empty()) << s.Messages()[0].Text;
    ASSERT_EQ(d.PointCount, 40);
    ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(c.Traces.size()));
    for (int32_t k = 0; k < d.NumberOfCurves(); ++k) {
      EXPECT_EQ(d.HeadingName(k), c.Traces[static_cast<size_t>(k)]);
      ExpectResponse(d, k, c.Gains[static_cast<size_t>(k)], c.Level == dbl_Rms);
    }
  }
}

// A ".step" writes each run under a line of its step: each run is a data set of its own, its
// curves named by the step and the traces, in every form of analysis.
TEST(TextSpice, StepRunsAreDataSetsNamedByTheirStep) {
  const auto stepped = [](const std::string& Heading, const std::string& Parameter, bool Polar, int Traces) {
    std::string t = Heading;
    const double values[] = {8, 4, 2};
    for (int r = 0; r < 3; ++r) {
      char line[80];
      std::snprintf(line, sizeof line, "Step Information: %s=%g  (Run: %d/3)\n", Parameter.c_str(), values[r], r + 1);
      t += line + AcRows(Ac{Polar}, std::vector<double>(static_cast<size_t>(Traces), values[r] / 8.0));
    }
    return t;
  };
  std::string transient = "time\tV(out)\n";
  for (int r = 0; r < 3; ++r) {
    transient += "Step Information: Rload=" + std::to_string(8 >> r) + " (Run: " + std::to_string(r + 1) + "/3)\n";
    for (int i = 0; i < 40; ++i) transient += E(i * 1e-5) + "\t" + E((8 >> r) * std::sin(i / 5.0)) + "\n";
  }
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Format, Domain;
    std::vector<std::string> Steps, Traces;
  } cases[] = {
      {"polar", stepped("Freq.\tV(out)\n", "Rload", true, 1), df_LeveldB_Phase, dom_Frequency,
       {"Rload=8", "Rload=4", "Rload=2"}, {"V(out)"}},
      {"Cartesian, two traces", stepped("Freq.\tV(out)\tV(n002)\n", "Temp", false, 2), df_Complex_Rms, dom_Frequency,
       {"Temp=8", "Temp=4", "Temp=2"}, {"V(out)", "V(n002)"}},
      {"transient", transient, df_Real, dom_Time, {"Rload=8", "Rload=4", "Rload=2"}, {"V(out)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto sets = ImportFile("steps.txt", c.Text);
    ASSERT_EQ(sets.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
      TWekDataSetText& d = *sets[r];
      EXPECT_EQ(d.Settings->Data.Format, c.Format) << r;
      EXPECT_EQ(d.Settings->Data.DataKind.Domain, c.Domain) << r;
      EXPECT_EQ(d.Settings->Data.BaseUnit, ut_Voltage) << r;
      EXPECT_EQ(d.BlockTitle, c.Steps[r]);
      ASSERT_EQ(d.PointCount, 40);
      ASSERT_EQ(d.NumberOfCurves(), static_cast<int32_t>(c.Traces.size()));
      for (int32_t k = 0; k < d.NumberOfCurves(); ++k) {
        EXPECT_EQ(d.HeadingName(k), c.Traces[static_cast<size_t>(k)]) << r;
        if (c.Domain == dom_Frequency) ExpectResponse(d, k, (8 >> r) / 8.0, true);
      }
      if (c.Domain == dom_Time) {
        EXPECT_NEAR(d.CurveValue(17, 0).Re, (8 >> r) * std::sin(17 / 5.0), 1e-12) << r;
      }
    }
  }
  // Steps that do not tell the runs apart leave them numbered.
  std::string same = "Freq.\tV(out)\n";
  for (int r = 0; r < 2; ++r)
    same += "Step Information: X=1 (Run: " + std::to_string(r + 1) + "/2)\n" + AcRows(Ac{}, {1.0});
  const auto two = ImportFile("same.txt", same);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1]->BlockTitle, "");
  EXPECT_EQ(two[1]->HeadingName(0), "V(out)");
}

// Long transient runs are read directly, as any long number rows are: the same sets, titles and
// names as line by line.
TEST(TextSpice, LongTransientRunsReadDirectlyAsLineByLine) {
  std::string text = "time\tV(out)\tI(R1)\n";
  for (int r = 0; r < 3; ++r) {
    text += "Step Information: Cload=" + std::to_string(r + 1) + "u  (Run: " + std::to_string(r + 1) + "/3)\n";
    for (int i = 0; i < 3000; ++i)
      text += E(i * 1e-6) + "\t" + E(std::sin(i / (50.0 + r))) + "\t" + E(1e-3 * i) + "\n";
  }
  const std::string path = TempPath("long.txt");
  std::ofstream(path, std::ios::binary) << text;
  const auto line = same_sets::ReadTextFile(path, nullptr, false);
  const auto threads = same_sets::ReadTextFile(path, nullptr, true, 0, 4093, 7);
  TWekTextFile f(nullptr, false);
  f.LoadFromFile(path);
  std::filesystem::remove(path);
  EXPECT_EQ(f.FastWidth(), 3) << "the last run read directly";
  const auto direct = ReadTextDataSets(f);
  ASSERT_EQ(line.Error, "");
  EXPECT_EQ(same_sets::SetsDifference(line.Sets, direct), "");
  EXPECT_EQ(same_sets::ReadDifference(line, threads), "") << "on three threads in pieces";
  ASSERT_EQ(direct.size(), 3u);
  for (size_t r = 0; r < 3; ++r) {
    const TWekDataSetText& d = *direct[r];
    EXPECT_EQ(d.BlockTitle, "Cload=" + std::to_string(r + 1) + "u");
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Time);
    EXPECT_EQ(d.Settings->Data.BaseUnit, ut_SCI) << "a voltage beside a current";
    EXPECT_EQ(d.PointCount, 3000);
    EXPECT_EQ(d.HeadingName(1), "I(R1)");
  }
}

// Transient exports were read as time signals before; their curves now take the traces' names
// as written, and a current its unit.
TEST(TextSpice, TransientTracesKeepTheirNamesAndUnits) {
  struct Case {
    const char* Heading;
    int32_t Unit;
  } cases[] = {{"time\tV(out)", ut_Voltage}, {"time\tV(in)", ut_Voltage}, {"time\tI(L1)", ut_Current},
               {"time\tV(out)/V(in)", ut_SCI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Heading);
    std::string t = std::string(c.Heading) + "\n";
    for (int i = 0; i < 40; ++i) t += E(i * 1e-5) + "\t" + E(std::sin(i / 5.0)) + "\n";
    const auto sets = ImportFile("tran.txt", t);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->Settings->Data.Format, df_Real);
    EXPECT_EQ(sets[0]->Settings->Data.DataKind.Domain, dom_Time);
    EXPECT_EQ(sets[0]->Settings->Data.BaseUnit, c.Unit);
    EXPECT_EQ(sets[0]->HeadingName(0), std::string(c.Heading).substr(5));
  }
}

// A file cut off in a cell, or a cell damaged, loses that point only, with the note of points
// without values; nothing is read as 0 dB.
TEST(TextSpice, DamagedCellsLoseTheirPointOnly) {
  const std::string polar = "Freq.\tV(out)\n" + AcRows(Ac{}, {1.0});
  const std::string cartesian = "Freq.\tV(out)\n" + AcRows(Ac{false}, {1.0});
  const auto replaceRow = [](std::string T, int Row, const std::string& Cells) {
    size_t b = 0;
    for (int i = 0; i <= Row; ++i) b = T.find('\n', b) + 1;
    const size_t tab = T.find('\t', b), end = T.find('\n', b);
    return T.replace(tab, end - tab, Cells);
  };
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Points;
  } cases[] = {
      {"polar, cut in the phase", polar.substr(0, polar.size() - 12), 39},
      {"polar, cut after the abscissa", polar.substr(0, polar.rfind('\t')), 39},
      {"Cartesian, cut in an exponent", cartesian.substr(0, cartesian.size() - 2), 39},
      {"Cartesian, cut after the comma", cartesian.substr(0, cartesian.rfind(',') + 1), 39},
      {"cells damaged or empty",
       replaceRow(replaceRow(replaceRow(polar, 5, "\t(garbage)"), 7, "\t"), 9, "\t(-dB,0\xC2\xB0)"), 37},
      {"no level", replaceRow(polar, 3, "\t(-1.#INF00000000000e+000dB,0.00000000000000e+000\xC2\xB0)"), 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto sets = ImportFile("cut.txt", c.Text);
    ASSERT_EQ(sets.size(), 1u);
    TWekDataSetText& d = *sets[0];
    EXPECT_EQ(d.Settings->Data.DataKind.Domain, dom_Frequency);
    ASSERT_EQ(d.PointCount, c.Points);
    ASSERT_EQ(d.NumberOfCurves(), 1);
    ASSERT_FALSE(d.Settings->Messages().empty());
    EXPECT_EQ(d.Settings->Messages()[0].Text,
              "Number of removed \"NaN\" and \"Inf\" points: " + std::to_string(40 - c.Points));
    for (int32_t i = 0; i < d.PointCount; ++i) {
      const Cplx want = LowPass(d.AbscissaAt(i)) * std::numbers::sqrt2;
      const TComplex v = d.CurveValue(i, 0);
      EXPECT_NEAR(std::abs(Cplx(v.Re, v.Im) - want), 0.0, 1e-9) << i;
    }
  }
}

// Files of other layouts stay as they were read: decimal commas between tabs, thousands grouped,
// names that are no traces over plain numbers.
TEST(TextSpice, OtherLayoutsAreNoExport) {
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
  } cases[] = {
      {"decimal commas", {"Freq\tSPL", "20\t85,3", "25\t86,1"}},
      {"thousands grouped", {"Freq\tSPL", "1,034.91\t85.3", "2,000.5\t86.1"}},
      {"plain rows, no traces", {"Freq\tSPL (dB)", "20\t85.3", "25\t86.1"}},
      {"no tab heading", {"Freq. V(out)", "2.0e+01\t(-1.0e+00dB,2.0e+01\xC2\xB0)"}},
      {"cells of another kind", {"Freq.\tV(out)", "2.0e+01\t(-1.0e+00,2.0e+01)"}},
      {"fewer cells than traces", {"Freq.\tV(out)\tV(in)", "2.0e+01\t(-1.0e+00dB,2.0e+01\xC2\xB0)"}},
      {"no rows", {"Freq.\tV(out)", "Step Information: R=1 (Run: 1/1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> lines = c.Lines;
    EXPECT_FALSE(SpiceExportToColumns(lines).Found());
    EXPECT_EQ(lines, c.Lines);
  }
  std::string step;
  EXPECT_TRUE(IsSpiceStepLine("  step information: NPN 2N3904(BF)=100  (Run: 2/5)", &step));
  EXPECT_EQ(step, "NPN 2N3904(BF)=100");
  EXPECT_TRUE(IsSpiceStepLine("Step Information: Temp=27", &step));
  EXPECT_EQ(step, "Temp=27");
  EXPECT_FALSE(IsSpiceStepLine("Step 2: Temp=27"));
}

}  // namespace
}  // namespace kelo
