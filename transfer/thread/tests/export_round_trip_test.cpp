// Curves exported in Kelo's formats and read back by an import job come back as they were: every
// number bit for bit (text written with 17 digits, stream data in double precision), names,
// units, level types and references, and the curve parameters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/graphs/export_contour.h"
#include "transfer/graphs/export_graphs.h"
#include "transfer/graphs/tests/import_fixtures.h"
#include "transfer/thread/wek_thread.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// Plain description of a curve, used both to build it and to judge what comes back. X and Re have
// equal length; Im is filled only when Complex is set. Angle is kept in the curve's
// ParamValues[4].
struct CurveSpec {
  std::string Legend;
  bool Complex = false;
  TDataKindRec Kind{dom_Frequency, dbl_SoundPressure, 1};
  int32_t XUnit = ut_Frequency, YUnit = ut_Pressure;
  std::vector<double> X, Re, Im;
  double Angle = 0;
};

// 1/48 octave from 20 Hz to 20 kHz.
std::vector<double> LogGrid() {
  std::vector<double> x;
  // The factor 1.0001 admits a last point that rounding puts just above 20 kHz. This grid stops at
  // i = 478, about 19.9 kHz, which makes 479 points, since the next step would be near 20.2 kHz.
  for (int32_t i = 0; 20.0 * std::pow(2.0, i / 48.0) <= 20000.0 * 1.0001; ++i)
    x.push_back(20.0 * std::pow(2.0, i / 48.0));
  return x;
}

// A complex response; its angle is computed as a series' angles are (it needs 17 digits).
CurveSpec Response(const std::string& Legend, int32_t K) {
  CurveSpec c;
  c.Legend = Legend;
  c.Complex = true;
  c.X = LogGrid();
  // K gives each curve an angle of its own, by which a matrix row can be found again: K = 0 gives
  // about -89.9, K = 7 about -64.7.
  c.Angle = K * 3.6 - 90 + 0.1;
  for (double f : c.X) {
    const double a = 0.02 * (1 + K / 100.0) / (1 + f / 3000.0), p = -f / 7000.0 + K / 100.0;
    c.Re.push_back(a * std::cos(p));
    c.Im.push_back(a * std::sin(p));
  }
  return c;
}

std::vector<CurveSpec> MixedCurves() {
  // The legend holds characters that a text format could take for separators, quotes or a key's
  // equals sign, and letters outside ASCII.
  std::vector<CurveSpec> v{Response("a,b;c\td 'q' \"dq\" x=1 \u03a9 \u00b0 \u00b5 \u00e9 \u65e5\u672c", 7)};
  CurveSpec z;
  z.Legend = "Impedance";
  z.Kind = {dom_Frequency, dbl_Impedance10, 1};
  z.YUnit = ut_Resistance;
  z.X = LogGrid();
  // A real curve with its peak of 26 at 50 Hz. Im stays empty, so code using this curve must look
  // at Complex first.
  for (double f : z.X) z.Re.push_back(6 + 20 / (1 + std::pow(std::log(f / 50), 2)));
  v.push_back(z);
  CurveSpec e;
  e.Legend = "extreme";
  e.Complex = true;
  e.Kind.Reference = 2;  // a reference of its own
  e.X = {1, 2, 3, 4, 5, 6};
  // Values that break an inexact path: 0.1 + 0.2 needs 17 digits, -0.0 has a sign that == ignores,
  // and 2.2250738585072014e-308 is the smallest normal double.
  e.Re = {1e-300, 1e300, -0.0, 0.1 + 0.2, 1.0 / 3.0, 2.2250738585072014e-308};
  // 5e-324 is the smallest subnormal double and 1.7976931348623157e308 the largest finite one, so
  // flushing to zero or rounding up to infinity would show.
  e.Im = {-0.0, 5e-324, 123456789.12345678, -1e-300, 4.9406564584124654e-320, 1.7976931348623157e308};
  v.push_back(e);
  CurveSpec ir;
  ir.Legend = "IR";
  ir.Kind = {dom_Time, dbl_Peak, 1};
  ir.XUnit = ut_Time;
  ir.YUnit = ut_Voltage;
  // 131072 samples, about 2.73 s at 48 kHz, put a curve far longer than the others, with another
  // domain and abscissa, into the same export.
  for (int32_t i = 0; i < 131072; ++i) {
    ir.X.push_back(i / 48000.0);
    ir.Re.push_back(std::exp(-i / 2000.0) * std::sin(i * 0.3));
  }
  v.push_back(ir);
  CurveSpec rms = Response("rms voltage", 1);
  rms.Kind = {dom_Frequency, dbl_Rms, 1};
  rms.YUnit = ut_Voltage;
  v.push_back(rms);
  return v;
}

std::vector<CurveSpec> HundredCurves() {
  std::vector<CurveSpec> v;
  // Angles run from about -89.9 to 266.5 in steps of 3.6, so no two curves share one.
  for (int32_t k = 0; k < 100; ++k) v.push_back(Response("curve " + std::to_string(k), k));
  return v;
}

// Compares bit patterns: 0.0 and -0.0 differ here though == calls them equal, and a NaN equals
// itself when its bits match.
bool Same(double A, double B) { return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B); }

std::string Bits(const char* What, double Got, double Want) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s %.17g, want %.17g", What, Got, Want);
  return buf;
}

// Holds the files of one export. The tests create it anew for each format, and its destructor
// deletes it with its contents, so an import cannot pick up a file left by the format before.
class Folder {
 public:
  Folder() : Path_(fs::temp_directory_path() / ("kelo_export_round_trip_" + std::to_string(::getpid()))) {
    fs::create_directories(Path_);
  }
  ~Folder() { fs::remove_all(Path_); }
  std::string File(const std::string& Name) const { return (Path_ / Name).string(); }

 private:
  fs::path Path_;
};

// The files read by an import job, its data sets applied to new graphs.
void ImportFiles(const std::vector<std::string>& Files, testing::Windows& W) {
  auto t = TWekThread::CreateInline("");
  t->AssignFiles(Files, false);
  t->RunInline();
  // A failure returns from this function only. W then stays empty, and the callers' count checks
  // end the test.
  ASSERT_FALSE(t->HasError()) << t->FailureText;
  t->ApplyDataSets(W.Func());
}

// Set changes both the engine's settings and the shared export preferences, so it has to run after
// ResetExportPreferences and before the export's Setup. Matrix allows curves to be looked up by
// angle.
struct Format {
  const char* Name;
  std::function<void(TExport_Main&)> Set;
  const char* Ext;
  bool Matrix = false;
};

std::vector<Format> Formats() {
  // Returns a setter that captures the flags by value, so it stays valid after this function ends.
  // 17 significant digits are what any double needs to be read back to the same bits.
  auto text = [](bool General, bool Single, bool Matrix) {
    return [=](TExport_Main& M) {
      ExportPrefs().NumPrec = 17;
      ExportPrefs().NumFormat = General ? 0 : 1;
      M.Settings.Format = ef_Text;
      M.Settings.SingleFile = Single;
      M.Settings.TryMatrix = Matrix;
    };
  };
  // The flags are single file, matrix, columns and separate abscissa, in that order: the last row
  // of the table sets all but the matrix.
  auto stream = [](bool Single, bool Matrix, bool Columns, bool Separate) {
    return [=](TExport_Main& M) {
      ExportPrefs().KeloStream_MatrixFormat = Columns ? 1 : 0;
      M.Settings.Format = ef_Stream;
      M.Settings.SingleFile = Single;
      M.Settings.TryMatrix = Matrix;
      M.Settings.Absc_Separat = Separate;
    };
  };
  return {{"text, a file per curve", text(false, false, false), "txt"},
          {"text, one file", text(false, true, false), "txt"},
          {"text in general notation", text(true, true, false), "txt"},
          {"text matrices", text(false, false, true), "txt", true},
          {"text matrices in one file", text(false, true, true), "txt", true},
          {"stream, a file per curve", stream(false, false, false, false), "wuxs"},
          {"stream, one file", stream(true, false, false, false), "wuxs"},
          {"stream matrices", stream(false, true, false, false), "wuxs", true},
          {"stream columns, abscissa apart", stream(true, false, true, true), "wuxs"}};
}

// Differences of the curve from what it was made of, empty when there are none.
std::string Differences(const TCurveDataGraph& C, const CurveSpec& S, bool GroupLegend) {
  // Collects the differences in names, kind, units and angle, but returns at the first differing
  // point, so a damaged curve of 131072 points gives one short message.
  std::string d;
  std::string legend = S.Legend;  // tabs cannot be kept in a key line
  std::replace(legend.begin(), legend.end(), '\t', ' ');
  if (C.GetLegend() != legend && !GroupLegend) d += " legend '" + C.GetLegend() + "'";
  TDataKindRec kind;
  C.GetDataKind(kind);
  if (C.IsComplex() != S.Complex) d += " complex";
  if (kind.Domain != S.Kind.Domain || kind.DBLevelType != S.Kind.DBLevelType) d += " level type or domain";
  if (!Same(kind.Reference, S.Kind.Reference)) d += Bits(" reference", kind.Reference, S.Kind.Reference);
  if (C.XUnit != S.XUnit || C.YUnit != S.YUnit) d += " units";
  if (!Same(C.ExtParams.ParamValues[4], S.Angle)) d += Bits(" angle", C.ExtParams.ParamValues[4], S.Angle);
  // Returns before the point loop, which indexes both the curve and the description up to the
  // described length.
  if (C.Count != static_cast<int32_t>(S.X.size())) return d + " count " + std::to_string(C.Count);
  for (size_t i = 0; i < S.X.size(); ++i) {
    TComplex v;
    C.GetPoint(static_cast<int32_t>(i), v);
    if (!Same(C.GetRawX(static_cast<int32_t>(i)), S.X[i]))
      return d + Bits(" x", C.GetRawX(static_cast<int32_t>(i)), S.X[i]) + " at " + std::to_string(i);
    if (!Same(v.Re, S.Re[i])) return d + Bits(" re", v.Re, S.Re[i]) + " at " + std::to_string(i);
    // Only looked at for complex curves, as S.Im is empty for real ones.
    if (S.Complex && !Same(v.Im, S.Im[i])) return d + Bits(" im", v.Im, S.Im[i]) + " at " + std::to_string(i);
  }
  return d;
}

TEST(ExportRoundTrip, CurvesComeBackWholeThroughTheImportJob) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const struct {
    const char* Name;
    std::vector<CurveSpec> Curves;
  } sets[] = {{"mixed curves", MixedCurves()}, {"100 curves", HundredCurves()}};
  for (const auto& set : sets) {
    TQGraph_Curves g;
    for (const CurveSpec& s : set.Curves) {
      TCurveDataGraph* c = g.NewCurveZL(static_cast<int32_t>(s.X.size()), s.Complex, s.Legend, false);
      for (size_t i = 0; i < s.X.size(); ++i) c->AddPoint(s.X[i], s.Re[i], s.Complex ? s.Im[i] : 0.0);
      // The points were added one by one, so the curve's range is brought up to date once, after
      // the last of them.
      c->UpdateXRange();
      c->SetDomainLevelUnits(s.Kind, s.XUnit, s.YUnit);
      c->ExtParams.ParamValues[4] = s.Angle;
      c->SetLegend(s.Legend);
    }
    for (const Format& f : Formats()) {
      SCOPED_TRACE(std::string(set.Name) + ", " + f.Name);
      // Each format's setter touches only some of the preferences; without the reset, the column
      // layout or number format of one pass would carry over into the next.
      ResetExportPreferences();
      Folder folder;
      TCurvesGraphExport e(g);
      f.Set(e.Engine());
      e.Engine().Settings.ExportParams = true;
      e.Setup();
      const std::string file = folder.File(std::string("out.") + f.Ext);
      e.Engine().SaveFiles(file);
      testing::Windows w;
      // An export may be spread over several files. SaveFileNames is given the same base name as
      // SaveFiles, so the job reads the whole set.
      ImportFiles(e.Engine().SaveFileNames(file), w);
      // Curves from both value axes of all curve windows go into one list, since differing level
      // types or units may spread them over axes and windows. The pointers refer into w.
      std::vector<const TCurveDataGraph*> back;
      for (size_t i = 0; i < w.graphs.size(); ++i)
        if (TQGraph_Curves* b = w.Curves(i))
          for (TCurveDataListGraph* side : {&b->GetCurvesZL(), &b->GetCurvesZR()})
            for (int32_t k = 0; k < side->GetCount(); ++k) back.push_back(side->GetCurve(k));
      // Checked before the lookup: the search below would find each curve even if one had come
      // back twice.
      ASSERT_EQ(back.size(), set.Curves.size());
      // graphs may take the curves in another order: each is found by its legend
      for (const CurveSpec& s : set.Curves) {
        std::string legend = s.Legend;
        std::replace(legend.begin(), legend.end(), '\t', ' ');
        auto it = std::find_if(back.begin(), back.end(), [&](const auto* C) { return C->GetLegend() == legend; });
        // a matrix holds one legend for its curves: they are found by their angles
        if (it == back.end() && f.Matrix)
          it = std::find_if(back.begin(), back.end(),
                            [&](const auto* C) { return Same(C->ExtParams.ParamValues[4], s.Angle); });
        ASSERT_NE(it, back.end()) << "missing: " << s.Legend;
        // A differing legend is forgiven only for a matrix curve that was found by its angle; one
        // found by its legend is checked in full.
        EXPECT_EQ(Differences(**it, s, f.Matrix && (*it)->GetLegend() != legend), "") << s.Legend;
      }
    }
  }
  // Leaves the defaults behind for whatever test runs next in this process.
  ResetExportPreferences();
}

// A contour's rows, their angles computed as a series' are, come back bit for bit.
TEST(ExportRoundTrip, ContourRowsComeBackWhole) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::vector<double> x = LogGrid();
  // The angles run from about -89.9 to 39.7 degrees in steps of 3.6, few of them exact in binary.
  const int32_t rows = 37;
  for (bool complex : {false, true}) {
    testing::FakeContour src;
    TCurveDataListGraph& l = src.CreateDataGrid(static_cast<int32_t>(x.size()), rows, complex,
                                                TDataKindRec{dom_Frequency, dbl_SoundPressure, 1});
    for (int32_t k = 0; k < rows; ++k) {
      TCurveDataGraph& c = *l.GetCurve(k);
      c.ExtParams.YParamIndex = 1;
      for (size_t i = 0; i < x.size(); ++i)
        c.SetPoint(static_cast<int32_t>(i), x[i], 0.1 / (1 + k) + 1.0 / (3 + i), complex ? (k - 0.3 * i) / 7.0 : 0.0);
      // The points are set by index and Count is then given by hand; the comparison further down
      // runs up to this Count.
      c.Count = static_cast<int32_t>(x.size());
      c.SetParamValue(k * 3.6 - 90 + 0.1);
      c.XUnit = ut_Frequency;
      c.YUnit = ut_Pressure;
    }
    l.SetYUnit(ut_Degree);
    l.CheckCurves();
    src.SetZBodeType(complex ? bt_Complex : bt_Real);
    for (const Format& f : Formats()) {
      SCOPED_TRACE(std::string(complex ? "complex, " : "real, ") + f.Name);
      ResetExportPreferences();
      Folder folder;
      TContourGraphExport e(src);
      f.Set(e.Engine());
      e.Engine().Settings.ExportGraphView = true;
      e.Setup();
      const std::string file = folder.File(std::string("contour.") + f.Ext);
      e.Engine().SaveFiles(file);
      testing::Windows w;
      // Only this one file is read, so all rows must come back from it even under the formats that
      // do not ask for a single file.
      ImportFiles({file}, w);
      ASSERT_EQ(w.graphs.size(), 1u);
      testing::FakeContour* dst = w.Contour(0);
      // Stops the test when the window that was opened is no contour, before its list is used.
      ASSERT_NE(dst, nullptr);
      ASSERT_EQ(dst->List.GetCount(), rows);
      for (int32_t k = 0; k < rows; ++k) {
        const TCurveDataGraph& a = *l.GetCurve(k);
        const TCurveDataGraph& b = *dst->List.GetCurve(k);
        EXPECT_TRUE(Same(b.GetParamValue(), a.GetParamValue())) << Bits("angle", b.GetParamValue(), a.GetParamValue());
        EXPECT_EQ(b.IsComplex(), complex);
        ASSERT_EQ(b.Count, a.Count);
        // Differing points are counted and reported once per row; an expectation per point could
        // print 479 failures for each of the 37 rows.
        int32_t differing = 0;
        for (int32_t i = 0; i < a.Count; ++i) {
          TComplex va, vb;
          a.GetPoint(i, va);
          b.GetPoint(i, vb);
          differing += !Same(a.GetRawX(i), b.GetRawX(i)) || !Same(va.Re, vb.Re) || !Same(va.Im, vb.Im);
        }
        EXPECT_EQ(differing, 0) << "row " << k;
      }
    }
  }
  ResetExportPreferences();
}

}  // namespace
}  // namespace kelo
