// Responses whose values are known in closed form (a 2nd-order high-pass, the impedance
// of an R-L-C driver model, a decaying impulse at 48 kHz), written as a measurement system
// writes them, imported into graphs, exported in every format, read back and saved with the
// graph: every number the program keeps must be the one it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/math/numeric.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/export_main.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/vocabulary.h"
#include "transfer/graphs/export_graphs.h"
#include "transfer/graphs/tests/import_fixtures.h"

namespace kelo {
namespace {

using testing::Imported;
using testing::Num;
using testing::Windows;
using Cplx = std::complex<double>;

constexpr double Pi = std::numbers::pi;
constexpr double Deg = 180.0 / Pi;

// Log-spaced grid of N points from 20 Hz at I = 0 to 20 kHz at I = N - 1, so N must be above 1.
// With N = 61 there are 20 steps per decade: I = 20 gives 200 Hz.
double LogFrequency(int32_t I, int32_t N) { return 20.0 * std::pow(1000.0, I / double(N - 1)); }

// 2nd-order high-pass, 100 Hz, Q 0.707.
Cplx HighPass(double F) {
  // Frequency normalised to the corner. At 100 Hz s is j, so s * s cancels the 1.0 and the result
  // is 0.707j: about -3 dB at +90 degrees.
  const Cplx s(0.0, F / 100.0);
  return s * s / (s * s + s / 0.707 + 1.0);
}

// Re + j w Le and a parallel resonance (Res 30 ohm, fs 50 Hz, Qms 3).
Cplx DriverImpedance(double F) {
  const double w = 2 * Pi * F, ws = 2 * Pi * 50.0, Res = 30.0;
  // Lm and Cm follow from Qms and fs. At 50 Hz their admittances cancel, leaving 6 + 30 = 36 ohm
  // and the small j w Le of about 0.157 ohm. F must not be 0, because the admittance of Lm divides
  // by w.
  const double Lm = Res / (3.0 * ws), Cm = 1.0 / (Lm * ws * ws);
  const Cplx j(0.0, 1.0);
  return 6.0 + j * w * 0.5e-3 + 1.0 / (1.0 / Res + 1.0 / (j * w * Lm) + j * w * Cm);
}

// Falls by a factor e every 6 samples and is exactly 0 at I = 0, so a comparison of these values
// needs an absolute tolerance beside the relative one.
double Impulse(int32_t I) { return std::exp(-I / 6.0) * std::sin(0.7 * I); }

// Pairs a text to import with the look and the values its curve must have. The values come from
// the formulas again, not from the text, so an error in reading cannot hide in the expectation.
struct Fixture {
  const char* Name;
  std::string Text;
  int32_t Points;
  // Expected look of the imported curve.
  int32_t Domain, LevelType, YUnit, BodeType, XScale;
  bool Complex;
  // The value the curve must show at point I: display type and analytic value (first, second part).
  int32_t Shown;
  // Takes the point index, not the abscissa, so it has to use the same grid as the loop that wrote
  // Text.
  std::function<TComplex(int32_t I)> Value;
  // Unrounded abscissa of point I. Points must equal the count used to write Text, since the
  // logarithmic grid depends on it.
  double Abscissa(int32_t I) const { return Domain == dom_Time ? I / 48000.0 : LogFrequency(I, Points); }
};

// The lambdas stored in Value are called after this function has returned, so they capture nothing
// or hold copies; the constant N needs no capture.
std::vector<Fixture> Fixtures() {
  constexpr int32_t N = 61;
  std::vector<Fixture> list;
  // With keys, and with the heading alone: its phase stays positive (0..+180 degrees).
  for (const char* keys : {"Data_Format=LeveldB_Phase\nData_LevelType=SoundPressure\n", ""}) {
    std::string t = std::string(keys) + "Frequency [Hz]\tSPL [dB]\tPhase [deg]\n";
    for (int32_t i = 0; i < N; ++i) {
      const Cplx h = HighPass(LogFrequency(i, N));
      // The 90 dB offset puts the passband near 90 dB SPL. Num rounds the numbers, so the imported
      // curve can only match the formula within a tolerance.
      t += Num(LogFrequency(i, N)) + "\t" + Num(90.0 + 20.0 * std::log10(std::abs(h))) + "\t" + Num(std::arg(h) * Deg) + "\n";
    }
    // Initialised in the order of Fixture's fields. *keys is the terminating zero for the empty
    // string, which picks the name of the variant without keys.
    list.push_back({*keys ? "high-pass in dB SPL and degrees" : "high-pass headed in dB SPL and degrees", t, N,
                    dom_Frequency, dbl_SoundPressure, ut_Pressure, bt_LeveldB, st_LogPos, true, bt_LeveldB_Phase,
                    [](int32_t I) {
                      const Cplx h = HighPass(LogFrequency(I, N));
                      return TComplex{90.0 + 20.0 * std::log10(std::abs(h)), std::arg(h) * Deg};
                    }});
  }
  // A level in dB re 1 V rms, with the keys and with the heading alone.
  for (const char* keys : {"Data_Format=LeveldB\nData_LevelType=Rms\n", ""}) {
    std::string t = std::string(keys) + "Frequency [Hz]\tLevel [dBV]\n";
    for (int32_t i = 0; i < N; ++i)
      t += Num(LogFrequency(i, N)) + "\t" + Num(20.0 * std::log10(std::abs(HighPass(LogFrequency(i, N)))) - 10.0) + "\n";
    // The expected unit differs between the variants: the keys name a level type but no unit,
    // which leaves ut_SCI, while the heading's dBV makes it a voltage.
    list.push_back({*keys ? "high-pass in dB rms" : "high-pass headed in dBV", t, N, dom_Frequency, dbl_Rms,
                    *keys ? ut_SCI : ut_Voltage, bt_LeveldB, st_LogPos, false, bt_LeveldB, [](int32_t I) {
                      return TComplex{20.0 * std::log10(std::abs(HighPass(LogFrequency(I, N)))) - 10.0, 0.0};
                    }});
  }
  // A circuit simulator's AC analysis (LTspice's text export): the same high-pass, at a level
  // of millivolts, in polar cells of dB and degrees, and in Cartesian cells of real and
  // imaginary part. Both show the simulator's dB, as dBV.
  for (const bool polar : {true, false}) {
    // Scientific notation with 14 decimals, 15 significant digits in all. to_chars ignores the
    // locale, so the decimal sign is a point everywhere.
    const auto e = [](double V) {
      char buf[32];
      return std::string(buf, std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14).ptr);
    };
    // The factor 1e-3 lowers the passband to about -60 dB. The Value lambda below takes a copy of
    // h, as h itself ends with this loop pass.
    const auto h = [](int32_t I) { return 1e-3 * HighPass(LogFrequency(I, N)); };
    std::string t = "Freq.\tV(out)\n";
    for (int32_t i = 0; i < N; ++i) {
      t += e(LogFrequency(i, N));
      // A polar cell reads (level dB,phase°), with the degree sign as its two UTF-8 bytes; a
      // Cartesian cell is real,imaginary without brackets.
      if (polar)
        t += "\t(" + e(20.0 * std::log10(std::abs(h(i)))) + "dB," + e(std::arg(h(i)) * Deg) + "\xC2\xB0)\n";
      else
        t += "\t" + e(h(i).real()) + "," + e(h(i).imag()) + "\n";
    }
    // One expectation serves both cell forms: real and imaginary parts have to be shown as the
    // same dB and degrees that the polar cells state outright.
    list.push_back({polar ? "high-pass simulated, polar" : "high-pass simulated, Cartesian", t, N, dom_Frequency,
                    dbl_Rms, ut_Voltage, bt_LeveldB, st_LogPos, true, bt_LeveldB_Phase,
                    [h](int32_t I) { return TComplex{20.0 * std::log10(std::abs(h(I))), std::arg(h(I)) * Deg}; }});
  }
  {
    // Columns are set apart by two spaces here instead of a tab, while the headings contain single
    // spaces of their own.
    std::string t = "Freq [Hz]  Impedance [Ohm]  Phase [deg]\n";
    for (int32_t i = 0; i < N; ++i) {
      const Cplx z = DriverImpedance(LogFrequency(i, N));
      t += Num(LogFrequency(i, N)) + "  " + Num(std::abs(z)) + "  " + Num(std::arg(z) * Deg) + "\n";
    }
    // The level type is asked from the program instead of fixed, so the expectation follows its
    // default for impedances. The values are compared as magnitude in ohm and phase, not in dB.
    list.push_back({"driver impedance in ohm and degrees", t, N, dom_Frequency, DefaultImpedanceLevelType(),
                    ut_Resistance, bt_Ampl, st_LogPos, true, bt_Mag_Phase, [](int32_t I) {
                      const Cplx z = DriverImpedance(LogFrequency(I, N));
                      return TComplex{std::abs(z), std::arg(z) * Deg};
                    }});
  }
  {
    constexpr int32_t M = 96;
    std::string t = "Time [s]\tAmplitude\n";
    // 96 samples cover 2 ms. Most multiples of 1/48000 s have no short decimal form, so the time
    // steps read back are slightly uneven.
    for (int32_t i = 0; i < M; ++i) t += Num(i / 48000.0) + "\t" + Num(Impulse(i)) + "\n";
    list.push_back({"impulse response in seconds at 48 kHz", t, M, dom_Time, dbl_Peak, ut_SCI, bt_Real, st_Linear, false,
                    bt_Real, [](int32_t I) { return TComplex{Impulse(I), 0.0}; }});
  }
  return list;
}

// Rel: the relative error of the numbers the curve was read from (8 significant digits in
// the fixture texts, 7 in the program's export).
void ExpectShown(const Fixture& F, const TCurveDataGraph& C, double Rel = 5e-8) {
  // A failed ASSERT leaves only this helper, not the test that called it. It stops the loop from
  // indexing a curve of another length.
  ASSERT_EQ(C.GetPointCount(), F.Points);
  for (int32_t i = 0; i < F.Points; ++i) {
    SCOPED_TRACE(i);
    // The floor of 1e-4 keeps the tolerance above zero at time 0, where a purely relative one
    // would demand equality: 2 * 5e-8 * 1e-4 = 1e-11 s.
    EXPECT_NEAR(C.GetX(i), F.Abscissa(i), 2 * Rel * std::max(F.Abscissa(i), 1e-4));
    TComplex v;
    C.GetDisplayValue(F.Shown, i, false, v);
    const TComplex want = F.Value(i);
    // Relative for values above 1, absolute below: with Rel 5e-8 a 90 dB level may be off by
    // 1.8e-5, an impulse sample near 0 by 2e-7.
    EXPECT_NEAR(v.Re, want.Re, 4 * Rel * std::max(1.0, std::fabs(want.Re)));
    if (F.Complex) {
      // The difference is wrapped before the comparison, so +180 and -180 degrees count as the
      // same phase. 200 * Rel covers the rounding of angles up to 180 degrees.
      EXPECT_NEAR(WrapAngle(v.Im - want.Im, 180.0), 0.0, 200 * Rel);
    }
  }
}

// Takes an import through graph creation as far as filled curves. w is declared before c, so it is
// destroyed after the creator that was handed its callbacks.
struct Graphs {
  Windows w;
  TWekCreateGraphs c;
  explicit Graphs(const Imported& Im) {
    c.Setup(0, w.Func(), w.Close(), w.Activate(), 0);
    c.SetDataSets(Im.Refs());
    c.Execute();
    c.FillAll();
  }
  TQGraph_Curves& Graph() { return *w.Curves(0); }
  TCurveDataGraph& Curve() { return *Graph().GetCurvesZL().GetCurve(0); }
};

class KnownResponses : public ::testing::Test {
 protected:
  // Export preferences are shared by the whole process, so each test starts from the defaults. The
  // process id in the folder name keeps test programs running side by side apart.
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    ResetExportPreferences();
    Folder_ = std::filesystem::temp_directory_path() / ("kelo_known_responses_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder_);
  }
  void TearDown() override { std::filesystem::remove_all(Folder_); }
  std::string File(const std::string& Name) const { return (Folder_ / Name).string(); }

 private:
  std::filesystem::path Folder_;
};

// Window and curve counts are asserted before Curve() is used, because it takes the first curve of
// the first window unchecked.
TEST_F(KnownResponses, ImportShowsTheGivenValuesInTheGuessedKind) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    Imported im = testing::Import(f.Text);
    ASSERT_EQ(im.sets.size(), 1u);
    Graphs g(im);
    ASSERT_EQ(g.w.graphs.size(), 1u);
    ASSERT_EQ(testing::CurveCount(g.Graph()), 1);
    TCurveDataGraph& c = g.Curve();
    TDataKindRec kind;
    c.GetDataKind(kind);
    EXPECT_EQ(kind.Domain, f.Domain);
    EXPECT_EQ(kind.DBLevelType, f.LevelType);
    EXPECT_EQ(c.YUnit, f.YUnit);
    EXPECT_EQ(c.IsComplex(), f.Complex);
    EXPECT_EQ(g.Graph().GetZLBodeType(), f.BodeType);
    EXPECT_EQ(g.Graph().GetXScaleType(), f.XScale);
    ExpectShown(f, c);
  }
}

// Binary mode keeps line ends and stream bytes as written. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number rows between the data start and end lines of an exported text.
std::vector<std::vector<double>> NumberRows(const std::string& Text, const std::string& Start, const std::string& End) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(Text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF line end, which would make the comparison with
    // Start fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == Start) {
      inside = true;
      continue;
    }
    // End is matched as a prefix and Start as a whole line, so "Data_End" closes a block that
    // "Data" opened.
    if (line.rfind(End, 0) == 0) inside = false;  // "]" may carry a ";"
    if (!inside) continue;
    std::vector<double> row;
    const char* p = line.data();
    const char* e = p + line.size();
    while (p < e) {
      while (p < e && *p == ' ') ++p;
      if (p == e) break;
      double v = 0;
      // from_chars yields the double nearest to the decimal text, which is what allows the exact
      // comparison with the imported values. At the first character that is no number the row
      // ends, and the caller's size check shows a row cut short.
      const auto r = std::from_chars(p, e, v);
      if (r.ec != std::errc()) break;
      row.push_back(v);
      p = r.ptr;
    }
    rows.push_back(row);
  }
  return rows;
}

// Each fixture is imported, exported in each format, imported again into new windows and compared
// three ways: with the original curve's kind and units, with the numbers in the file, and with the
// formulas.
TEST_F(KnownResponses, ExportedFilesReadBackToTheWrittenNumbers) {
  struct Format {
    int32_t Code;
    const char* Ext;
    const char* Start;
    const char* End;
    bool GraphView;
  };
  // The stream rows need no start and end lines, as their points are compared directly and the
  // loop moves on before NumberRows.
  const Format formats[] = {{ef_Text, "txt", "Data", "Data_End", false},
                            {ef_Text, "txt", "Data", "Data_End", true},
                            {ef_MatLab, "m", "Data=[", "]", false},
                            {ef_Stream, "kelb", "", "", false},
                            {ef_Stream, "kelb", "", "", true}};
  for (const Fixture& f : Fixtures()) {
    Imported im = testing::Import(f.Text);
    Graphs g(im);
    const TCurveDataGraph& orig = g.Curve();
    for (const Format& fm : formats) {
      SCOPED_TRACE(std::string(f.Name) + " as " + fm.Ext + (fm.GraphView ? " with the graph view" : ""));
      TCurvesGraphExport e(g.Graph());
      e.Engine().Settings.Format = fm.Code;
      e.Engine().Settings.SingleFile = true;
      e.Engine().Settings.ExportGraphView = fm.GraphView;
      e.Setup();
      // Formats with the same extension share this name, so a later export replaces the earlier
      // file.
      const std::string path = File(std::string("export.") + fm.Ext);
      e.Engine().Save(path);
      const std::string written = ReadFile(path);

      // Declared outside the branches because sets holds plain pointers into them: they must live
      // until the graphs have been filled and compared.
      Imported textBack;
      std::vector<std::unique_ptr<TWekDataSetStream>> streamSets;
      TWekStreamFile streamFile(nullptr, false);
      std::vector<TWekDataSetBase*> sets;
      if (fm.Code == ef_Stream) {
        streamFile.LoadFromStream(TWekBytes(written.begin(), written.end()));
        streamSets = ReadStreamDataSets(streamFile);
        for (auto& s : streamSets) sets.push_back(s.get());
      } else {
        textBack = testing::Import(written);
        sets = textBack.Refs();
      }
      ASSERT_EQ(sets.size(), 1u);
      Windows w;
      TWekCreateGraphs c;
      c.Setup(0, w.Func(), w.Close(), w.Activate(), 0);
      c.SetDataSets(sets);
      c.Execute();
      c.FillAll();
      ASSERT_EQ(w.graphs.size(), 1u);
      TQGraph_Curves& back = *w.Curves(0);
      ASSERT_EQ(testing::CurveCount(back), 1);
      const TCurveDataGraph& b = *back.GetCurvesZL().GetCurve(0);
      TDataKindRec k0, k1;
      orig.GetDataKind(k0);
      b.GetDataKind(k1);
      EXPECT_EQ(k1, k0);
      EXPECT_EQ(b.YUnit, orig.YUnit);
      EXPECT_EQ(b.XUnit, orig.XUnit);
      EXPECT_EQ(b.IsComplex(), orig.IsComplex());
      // Without the graph view's keys only the kinds shown in dB by default keep a dB display.
      if (fm.GraphView || k0.DBLevelType != dbl_Rms) {
        EXPECT_EQ(back.GetZLBodeType(), g.Graph().GetZLBodeType());
      }
      EXPECT_EQ(back.GetXScaleType(), g.Graph().GetXScaleType());
      ASSERT_EQ(b.GetPointCount(), orig.GetPointCount());
      if (fm.Code == ef_Stream) {
        // Binary numbers come back bit for bit.
        for (int32_t i = 0; i < b.GetPointCount(); ++i) {
          TComplex v0, v1;
          orig.GetPoint(i, v0);
          b.GetPoint(i, v1);
          EXPECT_EQ(b.GetX(i), orig.GetX(i)) << i;
          EXPECT_EQ(v1, v0) << i;
        }
        continue;
      }
      // Text: the curve holds exactly the numbers written (abscissa, real and imaginary part).
      const auto rows = NumberRows(written, fm.Start, fm.End);
      ASSERT_EQ(rows.size(), size_t(b.GetPointCount()));
      for (int32_t i = 0; i < b.GetPointCount(); ++i) {
        const auto& row = rows[size_t(i)];
        ASSERT_EQ(row.size(), orig.IsComplex() ? 3u : 2u) << i;
        TComplex v;
        b.GetPoint(i, v);
        // Compared without tolerance: the curve must hold the very double that the written decimal
        // stands for, although that decimal is itself a rounded value.
        EXPECT_EQ(b.GetX(i), row[0]) << i;
        EXPECT_EQ(v.Re, row[1]) << i;
        if (orig.IsComplex()) {
          EXPECT_EQ(v.Im, row[2]) << i;
        }
      }
      // Rounding to 7 significant digits errs by at most half a unit in the last: 0.0000005 on
      // 1.000000, hence 5e-7, ten times the limit used for the 8-digit fixture texts.
      ExpectShown(f, b, 5e-7);
    }
  }
}

TEST_F(KnownResponses, SavedGraphReopensBitForBit) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    Imported im = testing::Import(f.Text);
    Graphs g(im);
    TQStreamer s = TQStreamer::CreateInMemory();
    g.Graph().SaveToStream(s);
    // Writing leaves the position at the end of the data, so loading has to start from the
    // beginning again.
    s.Rewind();
    TQGraph_Curves h;
    h.LoadFromStream(s, true);
    ASSERT_EQ(testing::CurveCount(h), 1);
    const TCurveDataGraph& a = g.Curve();
    const TCurveDataGraph& b = *h.GetCurvesZL().GetCurve(0);
    EXPECT_EQ(b.Scaling, a.Scaling);
    EXPECT_EQ(b.YUnit, a.YUnit);
    EXPECT_EQ(b.IsComplex(), a.IsComplex());
    EXPECT_EQ(h.GetZLBodeType(), g.Graph().GetZLBodeType());
    EXPECT_EQ(h.GetXScaleType(), g.Graph().GetXScaleType());
    EXPECT_EQ(h.GetZLRange(), g.Graph().GetZLRange());
    ASSERT_EQ(b.GetPointCount(), a.GetPointCount());
    for (int32_t i = 0; i < a.GetPointCount(); ++i) {
      TComplex v0, v1;
      a.GetPoint(i, v0);
      b.GetPoint(i, v1);
      EXPECT_EQ(b.GetX(i), a.GetX(i)) << i;
      EXPECT_EQ(v1, v0) << i;
    }
  }
}

}  // namespace
}  // namespace kelo
