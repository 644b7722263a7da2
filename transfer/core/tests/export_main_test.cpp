/*
 * Runs curves through the exporter and checks the result, mostly by feeding the output to the
 * matching importer and comparing numbers, units, legends and level kinds with the source. The
 * usual path is curve, export source, Setup on the exporter, then BuildPreview, BuildCopy, Copy or
 * Save, and finally the text or stream reader. A preview holds the first curve or matrix group
 * only, while a copy with a single file setting holds every curve. Export preferences and the
 * registered clipboard are shared state, so tests reset or unregister them. Settings are given
 * before Setup, or followed by ApplySettings when an exporter is used again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/fourier.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/errors.h"
#include "transfer/core/export_main.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/text_file.h"

namespace kelo {
namespace {

// Many tests change the shared preferences and some leave early through ASSERT, so the destructor,
// not the end of the test body, restores the defaults.
struct PrefsGuard {
  PrefsGuard() { ResetExportPreferences(); }
  ~PrefsGuard() { ResetExportPreferences(); }
};

// An empty Im gives a real curve, otherwise the curve is complex. The points go in first, because
// the range is updated from them afterwards. The level reference is 2e-5; tests that need another
// kind, unit or reference call SetDomainLevelUnits again on the result.
std::unique_ptr<TCurveDataBase> MakeCurve(const std::vector<double>& X, const std::vector<double>& Re,
                                          const std::vector<double>& Im = {}) {
  auto c = std::make_unique<TCurveDataBase>(static_cast<int32_t>(X.size()), !Im.empty());
  for (size_t i = 0; i < X.size(); ++i) c->AddPoint(X[i], Re[i], Im.empty() ? 0.0 : Im[i]);
  c->UpdateXRange();
  c->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 2e-5}, ut_Frequency, ut_Pressure);
  return c;
}

// Curves A and B of the documented example: real, 100/200/400 Hz, values in Pa.
struct Example {
  Example() {
    a = MakeCurve({100, 200, 400}, {1.5, 2, 2.5});
    b = MakeCurve({100, 200, 400}, {3, 4, 5});
    for (TCurveDataBase* c : {a.get(), b.get()})  // the level reference of the unit: no level keys needed
      c->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1}, ut_Frequency, ut_Pressure);
    sa = std::make_unique<TExportCurveData>(*a, "Curve A");
    sb = std::make_unique<TExportCurveData>(*b, "Curve B");
  }
  // The curves are declared before the sources built on them, so they are destroyed after them.
  std::unique_ptr<TCurveDataBase> a, b;
  std::unique_ptr<TExportCurveData> sa, sb;
};

// Every line gets CR LF, the last one included, which is how the exporter ends its lines.
std::string Lines(std::initializer_list<const char*> L) {
  std::string s;
  for (const char* l : L) s.append(l).append("\r\n");
  return s;
}

// Keeps the last stream and the last text apart, so a test can see which of the two a copy placed,
// and Calls shows whether anything was placed at all.
struct FakeClip : TExportClipboard {
  void SetStreamData(const TWekBytes& D) override { Stream = D, ++Calls; }
  void SetText(const std::string& T) override { Text = T, ++Calls; }
  TWekBytes Stream;
  std::string Text;
  int Calls = 0;
};

// Serves the text formats; a stream copy fills Stream instead and would return an empty string
// here.
std::string CopyText(TExport_Main& E) {
  FakeClip clip;
  E.Copy(&clip);
  EXPECT_EQ(E.List.Count(), 0);  // emptied after a copy
  return clip.Text;
}

TEST(ExportMain, DocumentedExampleInEveryFormat) {
  PrefsGuard g;
  Example ex;
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Settings.SingleFile = true;
  e.Setup({ex.sa.get(), ex.sb.get()});
  // The version text is asked from the program, so the expected output does not depend on a
  // particular release.
  const std::string v = ExportProgramVersion();
  const std::string setA = Lines({"Data_Format=Real", "Data_Domain=Frequency", "Data_AbscUnit=Hz",
                                  "Data_BaseUnit=Pa", "Data_Legend='Curve A'", " ", "Data",
                                  "  1.000000E+002   1.500000E+000", "  2.000000E+002   2.000000E+000",
                                  "  4.000000E+002   2.500000E+000", "Data_End", " "});
  // Set B differs from set A in its legend and values only. Each replacement hits the first match,
  // and the exponent is part of the search text, so "2.000000E+000" changes the value and leaves
  // the abscissa 2.000000E+002 alone.
  std::string setB = setA;
  for (auto [from, to] : {std::pair<std::string, std::string>{"Curve A", "Curve B"}, {"1.500000E+000", "3.000000E+000"},
                          {"2.000000E+000", "4.000000E+000"}, {"2.500000E+000", "5.000000E+000"}})
    setB.replace(setB.find(from), from.size(), to);
  const std::string text = "SourceDesc=KELO_Data_Text\r\nVersion='" + v + "'\r\nAuthor='Tumlex: Kelo'\r\n" +
                           Lines({" ", "StartString_Data=Data", "EndString_Data=Data_End", " ", " "}) + setA + setB;
  EXPECT_EQ(CopyText(e), text);

  e.Settings.Format = ef_MatLab;
  ExportPrefs().MatLab_HasDatasetDesc = true;
  ExportPrefs().MatLab_DatasetDesc = "s";
  // The curves stay set up; ApplySettings carries the changed format and preferences into the next
  // copy.
  e.ApplySettings();
  // With the dataset description "s" the names of each set get a numbered prefix, s1__ and s2__,
  // so several sets can share one file without their names clashing. Only characteristic pieces
  // are compared here, not the whole text.
  const std::string m = CopyText(e);
  for (const std::string& line :
       {"SourceDesc='KELO_Data_Text';\r\nVersion='" + v + "';\r\nAuthor='Tumlex: Kelo';\r\n \r\n",
        std::string("StartString_Data='Data=[';\r\nEndString_Data=']';\r\nMatLab_DatasetDesc='s';\r\n \r\n \r\n"),
        std::string("s1__Data_Format='Real';\r\n"),
        std::string("s2__Data_Format='Real';\r\n"), std::string("s2__Data=[\r\n  1.000000E+002   3.000000E+000\r\n"),
        std::string("  4.000000E+002   5.000000E+000\r\n];\r\n")})
    EXPECT_NE(m.find(line), std::string::npos) << line << "\n" << m;

  e.Settings.Format = ef_Plain;
  e.ApplySettings();
  // Plain text consists of the number rows alone, with a line holding one blank after each curve
  // and no head.
  EXPECT_EQ(CopyText(e), Lines({"  1.000000E+002   1.500000E+000", "  2.000000E+002   2.000000E+000",
                                "  4.000000E+002   2.500000E+000", " ", "  1.000000E+002   3.000000E+000",
                                "  2.000000E+002   4.000000E+000", "  4.000000E+002   5.000000E+000", " "}));

  ExportPrefs().MatLab_HasDatasetDesc = false;
  e.Settings.Format = ef_Stream;
  e.ApplySettings();
  FakeClip clip;
  e.Copy(&clip);
  TWekBytes expect;
  AppendStreamString(expect, StreamDataIdentLE, false);
  AppendStreamString(expect,
                     "SourceDesc=KELO_Data_Stream\r\nVersion='" + v + "'\r\nAuthor='Tumlex: Kelo'\r\n" +
                         Lines({"StartString_Data=Data", "EndString_Data=Data_End", "Stream_NumFormat=Double",
                                "Stream_MatrixFormat=Rows", "Stream_SepAbscissa=false"}),
                     false);
  // The second member is the first value of the curve, from which the other two are derived below:
  // 1.5 gives 1.5, 2, 2.5 and 3 gives 3, 4, 5.
  for (auto [legend, y] : {std::pair<const char*, double>{"Curve A", 1.5}, {"Curve B", 3.0}}) {
    AppendStreamString(expect,
                       Lines({"Data_Format=Real", "Data_Domain=Frequency", "Data_AbscUnit=Hz", "Data_BaseUnit=Pa"}) +
                           "Data_Legend='" + legend + "'\r\n",
                       false);
    AppendStreamString(expect, "Data", false);
    // Three points with abscissa and value as doubles take 3 * 2 * 8 = 48 bytes. The count
    // precedes the numbers, which are stored row by row.
    AppendStreamInt32(expect, 48, false);
    AppendStreamNumbers(expect, {100, y, 200, y + (y == 1.5 ? 0.5 : 1), 400, y + (y == 1.5 ? 1 : 2)}, false, false);
    AppendStreamString(expect, "Data_End", false);
  }
  EXPECT_EQ(clip.Stream, expect);
  // A stream copy places the binary form only, no text beside it.
  EXPECT_EQ(clip.Text, "");
}

// ---------------------------------------------------------------- round trips

struct Imported {
  // Copies cut to the point count of the set, while Set keeps the imported object itself for tests
  // that look at its settings.
  std::vector<double> X;
  std::vector<std::vector<double>> Cols;
  int32_t Format = 0;
  std::string Legend;
  std::unique_ptr<TWekDataSetBase> Set;
};

// Picks the reader by the format of the exporter and feeds it the bytes or text of the list,
// without a file in between. The list must still be filled, so this works after BuildPreview,
// BuildCopy or Save, but not after Copy, which empties it.
std::vector<Imported> ImportAll(const TExport_Main& E, const TWekExportList& L) {
  std::vector<Imported> out;
  // The parameter is generic because both readers deliver their own kind of set. Everything needed
  // is read from a set before it is moved into the result.
  auto take = [&out](auto Sets) {
    for (auto& s : Sets) {
      Imported r;
      r.X.assign(s->Abscissa.begin(), s->Abscissa.begin() + s->PointCount);
      for (auto& c : s->ValueColumns) r.Cols.emplace_back(c.begin(), c.begin() + s->PointCount);
      r.Format = s->Settings->Data.Format;
      r.Legend = s->Settings->Data.Legend;
      r.Set = std::move(s);
      out.push_back(std::move(r));
    }
  };
  if (E.IsStream()) {
    TWekStreamFile f(nullptr, false);
    f.LoadFromStream(L.StreamBytes());
    take(ReadStreamDataSets(f));
  } else {
    TWekTextFile f(nullptr, false);
    f.LoadFromText(L.GetText());
    take(ReadTextDataSets(f));
  }
  return out;
}

void ExpectNear(const std::vector<double>& A, const std::vector<double>& B, double Tol, const std::string& What) {
  ASSERT_EQ(A.size(), B.size()) << What;
  for (size_t i = 0; i < A.size(); ++i)
    EXPECT_NEAR(A[i], B[i], Tol * std::max(1.0, std::fabs(B[i]))) << What << " " << i;
}

TEST(ExportMain, RoundTripsEveryFormatAndLayout) {
  PrefsGuard g;
  auto a = MakeCurve({10, 20, 40, 80}, {1, 2, 3, 4}, {-1, -2, -3, -4});
  auto b = MakeCurve({10, 20, 40, 80}, {5, 6, 7, 8}, {0.5, 0.25, 0.125, 0.0625});
  // Different values in parameter 3 let the matrix case show that each curve's parameters come
  // back in its own column.
  a->ExtParams.ParamValues[3] = 1;
  b->ExtParams.ParamValues[3] = 2;
  TExportCurveData sa(*a, "A"), sb(*b, "B");
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Stream, ef_Plain}) {
    // The five bits switch separate abscissa, single precision, column order, matrix and
    // parameters. Combinations without meaning are skipped, which leaves 32 for stream, 8 for text
    // and 2 for plain.
    for (int bits = 0; bits < 32; ++bits) {
      const bool sep = bits & 1, single = bits & 2, columns = bits & 4, matrix = bits & 8, params = bits & 16;
      if (format == ef_Plain && (sep || matrix)) continue;  // plain text has no blocks
      if (format != ef_Stream && (single || columns)) continue;
      // The precision and matrix order chosen in the previous pass must not carry over into this
      // one.
      ResetExportPreferences();
      ExportPrefs().KeloStream_Precision = single ? 0 : 1;
      ExportPrefs().KeloStream_MatrixFormat = columns ? 1 : 0;
      TExport_Main e(graph, false);
      e.Settings.Format = format;
      e.Settings.Absc_Separat = sep;
      e.Settings.TryMatrix = matrix;
      e.Settings.SingleFile = true;
      e.Settings.ExportParams = params;
      e.Setup({&sa, &sb});
      e.BuildPreview();  // the first curve, or the first matrix group (A and B)
      const std::string what = "format " + std::to_string(format) + " bits " + std::to_string(bits);
      auto sets = ImportAll(e, e.List);
      ASSERT_EQ(sets.size(), 1u) << what;
      const double tol = 1e-6;
      ExpectNear(sets[0].X, {10, 20, 40, 80}, tol, what);
      // Plain text has no head, so neither format nor parameters can be checked, only the numbers.
      if (format == ef_Plain) {
        ExpectNear(sets[0].Cols[0], {1, 2, 3, 4}, tol, what);
        ExpectNear(sets[0].Cols[1], {-1, -2, -3, -4}, tol, what);
        continue;
      }
      EXPECT_EQ(sets[0].Format, df_Complex) << what;
      // A matrix of two complex curves has the columns A real, A imaginary, B real, B imaginary,
      // so column 3 is the imaginary part of B.
      ASSERT_EQ(sets[0].Cols.size(), matrix ? 4u : 2u) << what;
      ExpectNear(sets[0].Cols[0], {1, 2, 3, 4}, tol, what);
      ExpectNear(sets[0].Cols[1], {-1, -2, -3, -4}, tol, what);
      if (matrix) ExpectNear(sets[0].Cols[3], {0.5, 0.25, 0.125, 0.0625}, tol, what);
      if (params) {
        EXPECT_EQ(sets[0].Set->Settings->Params->Value(3, 0), 1.0) << what;
        if (matrix) {
          EXPECT_EQ(sets[0].Set->Settings->Params->Value(3, 1), 2.0) << what;
        }
      }
    }
  }
}

// Saved stream files hold blocks far larger than the pieces they are written in; every
// layout must come back whole, the numbers at the piece boundaries included.
TEST(ExportMain, LargeStreamSavesReadBackWhole) {
  PrefsGuard g;
  constexpr int32_t n = 150000;  // 1.2 MB per double column
  std::vector<double> x(n), re(n), im(n);
  // Whole numbers up to 150000 and their halves and quarters are exact in single precision too,
  // which is what allows the exact comparison below for every layout.
  for (int32_t i = 0; i < n; ++i) x[i] = i + 1.0, re[i] = 0.5 * i, im[i] = -0.25 * i;
  auto a = MakeCurve(x, re, im);
  TExportCurveData sa(*a, "A");
  TExportGraphInfo graph;
  // The process number keeps test runs that go on at the same time from writing the same file.
  const auto file = std::filesystem::temp_directory_path() / ("kelo_export_large_" + std::to_string(::getpid()));
  for (int bits = 0; bits < 8; ++bits) {
    const bool sep = bits & 1, single = bits & 2, columns = bits & 4;
    const std::string what = "bits " + std::to_string(bits);
    ResetExportPreferences();
    ExportPrefs().KeloStream_Precision = single ? 0 : 1;
    ExportPrefs().KeloStream_MatrixFormat = columns ? 1 : 0;
    TExport_Main e(graph, false);
    e.Settings.Format = ef_Stream;
    e.Settings.Absc_Separat = sep;
    e.Setup({&sa});
    e.Save(file.string());
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    TWekBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The list stays filled after a save, unlike after a copy, so the file can be compared with
    // it.
    EXPECT_EQ(bytes, e.List.StreamBytes()) << what;  // the file and the clipboard form agree
    TWekStreamFile f(nullptr, false);
    f.LoadFromStream(std::move(bytes));
    auto sets = ReadStreamDataSets(f);
    ASSERT_EQ(sets.size(), 1u) << what;
    // The sizes are asserted first because std::equal below reads n values from each imported
    // column without a bound of its own.
    ASSERT_EQ(sets[0]->PointCount, n) << what;
    ASSERT_EQ(sets[0]->ValueColumns.size(), 2u) << what;
    EXPECT_TRUE(std::equal(x.begin(), x.end(), sets[0]->Abscissa.begin())) << what;
    EXPECT_TRUE(std::equal(re.begin(), re.end(), sets[0]->ValueColumns[0].begin())) << what;
    EXPECT_TRUE(std::equal(im.begin(), im.end(), sets[0]->ValueColumns[1].begin())) << what;
  }
  std::filesystem::remove(file);
}

TEST(ExportMain, NumberPreferencesReadBack) {
  PrefsGuard g;
  // The values span 1e-7 to 2e12 with signs and a zero, so both the plain and the exponent
  // notation of format 0 get used.
  auto a = MakeCurve({0.001, 12.5, 1e6}, {-3.25, 1e-7, 123456.789}, {0.0, -1.5, 2e12});
  TExportCurveData sa(*a, "A");
  TExportGraphInfo graph;
  // The last row has a width of 4 that many numbers exceed, so only the separator keeps the
  // columns apart there.
  const struct {
    int32_t ColSep, NumFormat, Width, Prec;
  } prefs[] = {{0, 1, 15, 7}, {1, 1, 0, 7}, {2, 0, 15, 7}, {2, 1, 0, 15}, {1, 0, 0, 15}, {0, 0, 4, 3}};
  for (const auto& p : prefs) {
    ExportPrefs().ColSep = p.ColSep;
    ExportPrefs().NumFormat = p.NumFormat;
    ExportPrefs().NumWidth = p.Width;
    ExportPrefs().NumPrec = p.Prec;
    for (int32_t format : {ef_Text, ef_Plain}) {
      TExport_Main e(graph, false);
      e.Settings.Format = format;
      e.Setup({&sa});
      e.BuildPreview();
      const std::string what = e.PreviewText();
      auto sets = ImportAll(e, e.List);
      ASSERT_EQ(sets.size(), 1u) << what;
      // Three digits turn 123456.789 into 1.23E+005, off by about 457; the looser tolerance of
      // 1e-2 allows about 1235 there.
      const double tol = p.Prec >= 7 ? 1e-6 : 1e-2;
      ExpectNear(sets[0].X, {0.001, 12.5, 1e6}, tol, what);
      ASSERT_EQ(sets[0].Cols.size(), 2u) << what;
      ExpectNear(sets[0].Cols[0], {-3.25, 1e-7, 123456.789}, tol, what);
      ExpectNear(sets[0].Cols[1], {0.0, -1.5, 2e12}, tol, what);
    }
  }
}

TEST(ExportMain, SeparateAbscissaBlocksInTheTextFormats) {
  PrefsGuard g;
  ExportPrefs().MatLab_HasDatasetDesc = true;
  ExportPrefs().MatLab_DatasetDesc = "s";
  Example ex;
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Settings.Format = ef_MatLab;
  // With a separate abscissa the head announces start and end strings for that block too, and each
  // set writes its x values alone, closes the block, and then writes the data block with the y
  // values alone.
  e.Settings.Absc_Separat = true;
  e.Setup({ex.sa.get()});
  e.BuildPreview();
  EXPECT_NE(e.PreviewText().find(Lines({"StartString_Absc='Abscissa=[';", "EndString_Absc=']';"})), std::string::npos);
  EXPECT_NE(e.PreviewText().find(Lines({"s1__Abscissa=[", "  1.000000E+002", "  2.000000E+002", "  4.000000E+002",
                                        "];", " ", "s1__Data=[", "  1.500000E+000"})),
            std::string::npos)
      << e.PreviewText();
}

TEST(ExportMain, KindAndUnitsReadBack) {
  PrefsGuard g;
  Example ex;
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Stream}) {
    TExport_Main e(graph, false);
    e.Settings.Format = format;
    e.Settings.SingleFile = true;
    e.Settings.ExportGraphView = true;
    e.Setup({ex.sa.get(), ex.sb.get()});
    e.BuildPreview();
    auto first = ImportAll(e, e.List);
    // Two curves are set up, but the preview contains just the first, which is why one set is
    // expected.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Legend, "Curve A");
    EXPECT_EQ(first[0].Set->Settings->Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(first[0].Set->Settings->Data.AbscUnit, ut_Frequency);
    EXPECT_EQ(first[0].Set->Settings->Data.BaseUnit, ut_Pressure);
  }
}

// Processed curves: a smoothed sound pressure made on a page that shows levels carries "dB" as
// its unit, a group delay the time domain over its frequencies. Their heads say what the
// numbers are: complex pascals over frequencies, seconds over frequencies.
TEST(ExportMain, HeadsDescribeTheNumbersOfProcessedCurves) {
  PrefsGuard g;
  auto smoothed = MakeCurve({100, 200, 400}, {0.02, 0.04, 0.08}, {0.01, -0.01, 0.0});
  // The unit says level although the numbers are complex pascals; the head is expected to name Pa
  // and the frequency domain.
  smoothed->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1.0}, ut_Frequency, ut_Level);
  auto delay = MakeCurve({100, 200, 400}, {-1.67, 0.1, 0.24});
  // Here the kind says time while the abscissa is in hertz, so the domain in the head has to
  // follow the abscissa unit.
  delay->SetDomainLevelUnits(TDataKindRec{dom_Time, dbl_Peak, 1.0}, ut_Frequency, ut_Time);
  TExportCurveData a(*smoothed, "Smoothed"), b(*delay, "Group delay");
  TExportGraphInfo graph;
  for (TExportCurveData* c : {&a, &b}) {
    TExport_Main e(graph, false);
    e.Setup({c});
    e.BuildPreview();
    const std::string head = e.List.GetText();
    // The head is attached to every failure below, which tells the two curves apart.
    SCOPED_TRACE(head);
    auto back = ImportAll(e, e.List);
    ASSERT_EQ(back.size(), 1u);
    const TWekCtrlImport& s = *back[0].Set->Settings;
    EXPECT_EQ(s.Data.DataKind.Domain, dom_Frequency);
    EXPECT_EQ(s.Data.AbscUnit, ut_Frequency);
    EXPECT_EQ(head.find("Data_Domain=Time"), std::string::npos);
    // The smoothed curve must come back as complex pascals, the delay in seconds, with its
    // negative first value kept as it is.
    if (c == &a) {
      EXPECT_NE(head.find("Data_BaseUnit=Pa"), std::string::npos);
      EXPECT_EQ(s.Data.BaseUnit, ut_Pressure);
      EXPECT_EQ(s.Data.Format, df_Complex);
      ExpectNear(back[0].Cols[0], {0.02, 0.04, 0.08}, 1e-6, "re");
    } else {
      EXPECT_NE(head.find("Data_BaseUnit=s"), std::string::npos);
      EXPECT_EQ(s.Data.BaseUnit, ut_Time);
      ExpectNear(back[0].Cols[0], {-1.67, 0.1, 0.24}, 1e-6, "delay");
    }
  }
}

// Each curve of one file keeps its own kind and value axis: set keys carry over to the sets
// after them, so a right-axis impedance took the dB axis of the curve before it, and a
// curve's linear values read back as Peak lost their rms or sound-power levels.
TEST(ExportMain, GraphViewOfEachCurveReadsBack) {
  PrefsGuard g;
  // Kind and Unit describe the numbers, Axis the value axis of the graph that shows the curve. The
  // rows alternate between dB and linear axes, so a setting carried over from the previous set
  // would show.
  struct Case {
    TDataKindRec Kind;
    int32_t Unit;
    TExportAxisInfo Axis;
  } cases[] = {
      {{dom_Frequency, dbl_SoundPressure, 1}, ut_Pressure, {ut_Pressure, "Sound pressure", {40, 100}, st_Linear, bt_LeveldB}},
      {{dom_Frequency, dbl_Impedance10, 1}, ut_Resistance, {ut_Resistance, "Impedance", {0, 50}, st_Linear, bt_Ampl}},
      {{dom_Frequency, dbl_Rms, 1}, ut_Voltage, {ut_Voltage, "Voltage", {-40, 0}, st_Linear, bt_LeveldB}},
      {{dom_Frequency, dbl_SoundPower, 1}, ut_Power, {ut_Power, "Sound power", {20, 90}, st_Linear, bt_LeveldB}},
  };
  // The curves, the sources built on them and the list of plain pointers have to live until the
  // last export. The unique pointers keep each object at its address while the vectors grow.
  std::vector<std::unique_ptr<TCurveDataBase>> curves;
  std::vector<std::unique_ptr<TExportCurveData>> sources;
  std::vector<const TExportSource*> refs;
  for (const Case& c : cases) {
    curves.push_back(MakeCurve({100, 200, 400}, {0.5, 30, 8}));
    curves.back()->SetDomainLevelUnits(c.Kind, ut_Frequency, c.Unit);
    sources.push_back(std::make_unique<TExportCurveData>(*curves.back(), c.Axis.Legend, c.Axis));
    refs.push_back(sources.back().get());
  }
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Stream}) {
    // Kind and unit must come back with and without the graph view; the axis is compared only when
    // the view was exported.
    for (bool view : {false, true}) {
      TExport_Main e(graph, false);
      e.Settings.Format = format;
      e.Settings.SingleFile = true;
      e.Settings.ExportGraphView = view;
      e.Setup(refs);
      FakeClip clip;
      e.Copy(&clip);
      // A full copy is read here instead of the list, because Copy empties the list and the
      // preview would contain the first curve only.
      std::vector<std::unique_ptr<TWekDataSetBase>> sets;
      if (format == ef_Stream) {
        TWekStreamFile f(nullptr, false);
        f.LoadFromStream(TWekBytes(clip.Stream));
        for (auto& s : ReadStreamDataSets(f)) sets.push_back(std::move(s));
      } else {
        TWekTextFile f(nullptr, false);
        f.LoadFromText(clip.Text);
        for (auto& s : ReadTextDataSets(f)) sets.push_back(std::move(s));
      }
      ASSERT_EQ(sets.size(), std::size(cases)) << clip.Text;
      for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "format " << format << " view " << view << " curve " << i);
        const TWekCtrlImport& s = *sets[i]->Settings;
        EXPECT_EQ(s.Data.DataKind, cases[i].Kind);
        EXPECT_EQ(s.Data.BaseUnit, cases[i].Unit);
        // The values 0.5, 30 and 8 survive seven printed digits without rounding, so they are
        // compared exactly.
        EXPECT_EQ(std::vector<double>(sets[i]->ValueColumns[0].begin(), sets[i]->ValueColumns[0].begin() + 3),
                  (std::vector<double>{0.5, 30, 8}));
        if (!view) continue;
        // Entry 2 is the value axis, the one that differs from curve to curve.
        const TWekAxisViewRec& z = s.Graph.Axes[2];
        EXPECT_EQ(z.Units, cases[i].Axis.Units);
        EXPECT_EQ(z.Legend, cases[i].Axis.Legend);
        EXPECT_EQ(z.Range, cases[i].Axis.Range);
        EXPECT_EQ(s.Graph.BodeType, cases[i].Axis.BodeType);
      }
    }
  }
}

// The older level flags ("Data_IsSound=true") as well: a reference other than 1 came back as 1,
// a sound pressure in dB (its reference flagged as rms) as an rms level.
TEST(ExportMain, LevelFlagsOfEachCurveReadBack) {
  PrefsGuard g;
  ExportPrefs().LevelTypeAsBoolean = true;
  // The peak voltage occurs twice, after a sound pressure and again after a sound power, so a
  // level flag left set by the preceding curve would change its kind.
  const struct {
    TDataKindRec Kind;
    int32_t Unit;
  } cases[] = {
      {{dom_Frequency, dbl_SoundPressure, 2}, ut_Pressure},
      {{dom_Frequency, dbl_Peak, 1}, ut_Voltage},
      {{dom_Frequency, DefaultImpedanceLevelType(), 1}, ut_Resistance},
      {{dom_Frequency, dbl_SoundPower, 1}, ut_Power},
      {{dom_Frequency, dbl_Peak, 1}, ut_Voltage},
  };
  std::vector<std::unique_ptr<TCurveDataBase>> curves;
  std::vector<std::unique_ptr<TExportCurveData>> sources;
  std::vector<const TExportSource*> refs;
  for (const auto& c : cases) {
    curves.push_back(MakeCurve({100, 200, 400}, {0.5, 30, 8}));
    curves.back()->SetDomainLevelUnits(c.Kind, ut_Frequency, c.Unit);
    sources.push_back(std::make_unique<TExportCurveData>(*curves.back(), "c"));
    refs.push_back(sources.back().get());
  }
  TExportGraphInfo graph;
  // The third entry codes a second text run: the remainder by 10 gives the format, and a value of
  // 10 or more selects dB values instead of complex ones.
  for (int32_t format : {ef_Text, ef_Stream, ef_Text + 10}) {
    TExport_Main e(graph, false);
    e.Settings.Format = format % 10;
    e.Settings.DataBodeType = format >= 10 ? bt_LeveldB : bt_Complex;
    e.Settings.SingleFile = true;
    e.Setup(refs);
    // Builds the output for all curves and leaves it in the list, where ImportAll can read it.
    e.BuildCopy();
    auto sets = ImportAll(e, e.List);
    ASSERT_EQ(sets.size(), std::size(cases)) << e.List.GetText();
    for (size_t i = 0; i < sets.size(); ++i)
      EXPECT_EQ(sets[i].Set->Settings->Data.DataKind, cases[i].Kind) << "format " << format << " curve " << i << "\n"
                                                                     << e.List.GetText();
  }
}

// Curve names as users type them come back unchanged from both Kelo formats.
TEST(ExportMain, LegendsWithSeparatorsAndQuotesReadBack) {
  PrefsGuard g;
  auto c = MakeCurve({100, 200, 400}, {1, 2, 3});
  TExportGraphInfo graph;
  // Each name contains something that has a meaning in the file syntax or lies outside ASCII:
  // quotes, separators, equal signs, brackets.
  for (const char* legend : {"Woofer 12'", "L;R", "left//right", "a|b|c", "\"near\" field", "'72 horn",
                             "Messung ÄÖ", "x=1,y=2", "say \"hi\" | bye",
                             // a leading bracket read as a list, a brace as a formula: the file did not import
                             "[1]", "{f}", "\u03a9 \u00b0 \u00b5 \u65e5\u672c"}) {
    TExportCurveData sc(*c, legend);
    for (int32_t format : {ef_Text, ef_Stream}) {
      TExport_Main e(graph, false);
      e.Settings.Format = format;
      e.Settings.SingleFile = true;
      e.Setup({&sc});
      e.BuildPreview();
      auto sets = ImportAll(e, e.List);
      ASSERT_EQ(sets.size(), 1u) << legend << " format " << format;
      EXPECT_EQ(sets[0].Legend, legend) << "format " << format;
      // The point count is checked as well, because a legend that upsets the parsing of the head
      // could cost the numbers after it.
      EXPECT_EQ(sets[0].X.size(), 3u) << legend << " format " << format;
    }
  }
}

// A long record keeps its sample spacing in text: 20 s into a 48 kHz recording, seven
// digits would move the times by up to a quarter of a sample.
TEST(ExportMain, LongTimeRecordsKeepTheirSampleSpacing) {
  PrefsGuard g;
  const int32_t n = 200;
  // One step is about 20.8 microseconds, small against the start time of 20 s, so the leading
  // digits are spent on the offset.
  const double step = 1.0 / 48000;
  auto c = std::make_unique<TCurveDataBase>(n, false);
  for (int32_t i = 0; i < n; ++i) c->AddPoint(20.0 + i * step, std::sin(i * 0.1), 0.0);
  c->UpdateXRange();
  c->SetDomainLevelUnits(TDataKindRec{dom_Time, dbl_Peak, 1}, ut_Time, ut_Voltage);
  TExportCurveData sc(*c, "IR");
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Plain}) {
    for (const bool sep : {false, true}) {
      // Plain text has no blocks and therefore no separate abscissa.
      if (format == ef_Plain && sep) continue;
      TExport_Main e(graph, false);
      e.Settings.Format = format;
      e.Settings.Absc_Separat = sep;
      e.Setup({&sc});
      e.BuildPreview();
      auto sets = ImportAll(e, e.List);
      ASSERT_EQ(sets.size(), 1u);
      ASSERT_EQ(sets[0].X.size(), static_cast<size_t>(n));
      double worst = 0;
      for (int32_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(sets[0].X[i] - (20.0 + i * step)));
      // The limit is about 0.21 microseconds. Around 20 s, eight digits can be off by 0.5
      // microseconds and nine by 0.05, so the times need at least nine digits to pass.
      EXPECT_LT(worst, 0.01 * step) << "format " << format << " separate " << sep;
      // Point 5 was made as the sine of 5 * 0.1.
      EXPECT_NEAR(sets[0].Cols[0][5], std::sin(0.5), 1e-6);
    }
  }
  // A log frequency axis needs no more than the preferred seven digits: its layout stays.
  std::vector<double> f, v;
  // 200 points spaced evenly on a log scale, from 20 * 1000^0 = 20 Hz to 20 * 1000^1 = 20 kHz.
  for (int32_t i = 0; i < 200; ++i) f.push_back(20 * std::pow(1000.0, i / 199.0)), v.push_back(1);
  auto r = MakeCurve(f, v);
  TExportCurveData sr(*r, "Response");
  TExport_Main e(graph, false);
  e.Setup({&sr});
  e.BuildPreview();
  // Seven digits in the first row show that the extra digits are used only where the abscissa
  // needs them.
  EXPECT_NE(e.PreviewText().find("\r\n  2.000000E+001   1.000000E+000\r\n"), std::string::npos) << e.PreviewText().substr(0, 400);
}

// An impulse response exported as text comes back on the very same abscissa, and a
// transform of it reaches half its sampling rate with the level of the original: eight
// printed digits once made its steps look uneven, so the transform resampled it onto
// 8192 points, stopped at 10 kHz and folded what lay above.
TEST(ExportMain, ExportedImpulseTransformsLikeTheOriginal) {
  PrefsGuard g;
  const int32_t n = 19680;  // 0.41 s
  const double dt = 1.0 / 48000;
  auto c = std::make_unique<TCurveDataGraph>(nullptr, n, false, "IR");
  // Two neighbouring samples, 1 and -0.5, give a spectrum whose level changes with frequency up to
  // the top of the band, so a loss near the end would show.
  for (int32_t i = 0; i < n; ++i) c->AddPoint(i * dt, i == 3 ? 1.0 : (i == 4 ? -0.5 : 0.0), 0.0);
  c->UpdateXRange();
  c->SetDomainLevelUnits(TDataKindRec{dom_Time, dbl_Peak, 1}, ut_Time, ut_Voltage);
  TExportCurveData sc(*c, "IR");
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Settings.Format = ef_Text;
  e.Setup({&sc});
  e.BuildPreview();
  auto sets = ImportAll(e, e.List);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0].X.size(), static_cast<size_t>(n));
  auto back = std::make_unique<TCurveDataGraph>(nullptr, n, false, "back");
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    // Compared without tolerance: the printed time has to lead back to the same double, otherwise
    // the steps would no longer be exactly those of the original.
    ASSERT_EQ(sets[0].X[k], c->GetX(i)) << i;
    back->AddPoint(sets[0].X[k], sets[0].Cols[0][k], 0.0);
  }
  back->UpdateXRange();
  TFourierParamRec p;
  TCurveDataGraph want(nullptr, 0, true, "want"), got(nullptr, 0, true, "got");
  TRange out;
  // Both transforms use the same default parameters, so any difference comes from the exported and
  // reimported samples.
  FourierCurveTimeToFreq(p, *c, want, out, {});
  FourierCurveTimeToFreq(p, *back, got, out, {});
  ASSERT_EQ(got.GetPointCount(), want.GetPointCount());
  // Half of 48 kHz is 24 kHz, and the last frequency point has to come close to it.
  EXPECT_GT(got.GetX(got.GetPointCount() - 1), 23900.0);
  // A stride of 97 spreads the checks over the whole band without comparing every point; the
  // tolerance is in dB.
  for (int32_t i = 0; i < got.GetPointCount(); i += 97) {
    TComplex a, b;
    want.GetDisplayValue(bt_LeveldB, i, false, a);
    got.GetDisplayValue(bt_LeveldB, i, false, b);
    ASSERT_NEAR(b.Re, a.Re, 1e-3) << "at " << got.GetX(i) << " Hz";
  }
}

TEST(ExportMain, KeepScalingWritesUnscaledNumbersAndTheScalingKeys) {
  PrefsGuard g;
  auto a = MakeCurve({1, 2, 3}, {1, 2, 3});
  a->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1}, ut_Frequency, ut_Pressure);
  // An active factor of 2 with no dB offset and no shift, so the curve shows 2, 4, 6 for the
  // stored 1, 2, 3.
  a->Scaling.Amplification = {true, 2.0, 0.0, 0.0};
  TExportCurveData sa(*a, "A");
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Settings.DataBodeType = bt_Real;
  e.Setup({&sa});
  e.BuildPreview();
  std::string t = e.PreviewText();
  // The factor is already in the numbers here, so no scaling key may appear, or an importer would
  // apply it a second time.
  EXPECT_EQ(t.find("Scaling_v"), std::string::npos);
  EXPECT_NE(t.find("  1.000000E+000   2.000000E+000"), std::string::npos) << t;  // scaled: 1 -> 2

  // Now the stored numbers are written as they are and the factor goes into the keys, so the
  // reader can restore both apart from each other.
  e.Settings.KeepScaling = true;
  e.ApplySettings();
  e.BuildPreview();
  t = e.PreviewText();
  for (const char* k : {"Scaling_v=2\r\n", "Scaling_vdB=0\r\n", "Scaling_vShift=0\r\n",
                        "Scaling_LevelType=SoundPressure",
                        "Scaling_LevelRef=1\r\n"})
    EXPECT_NE(t.find(k), std::string::npos) << k << "\n" << t;
  EXPECT_NE(t.find("  1.000000E+000   1.000000E+000"), std::string::npos) << t;
  auto sets = ImportAll(e, e.List);
  ASSERT_EQ(sets.size(), 1u);
  const TWekScalingRec& cs = sets[0].Set->Settings->CurveScaling;
  EXPECT_TRUE(cs.V.Active);
  EXPECT_EQ(cs.V.Scale, 2.0);
  // The imported column still holds the unscaled numbers; the factor of 2 is found in the curve
  // scaling only.
  EXPECT_EQ(sets[0].Cols[0], (std::vector<double>{1, 2, 3}));
}

TEST(ExportMain, LevelKeysAndDisplayTypes) {
  PrefsGuard g;
  auto a = MakeCurve({1, 2, 3}, {1, 2, 3});
  auto z = MakeCurve({1, 2, 3}, {1, 0, -1}, {0, 1, 0});
  auto one = MakeCurve({1, 2, 3}, {1, 2, 3});
  // With a level reference of 1 this curve needs no level keys, in contrast to the first one,
  // which keeps the 2e-5 of the helper.
  one->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1}, ut_Frequency, ut_Pressure);
  TExportCurveData sa(*a, "A"), sz(*z, "Z"), s1(*one, "One");
  TExportGraphInfo graph;
  struct Case {
    const TExportSource* Src;
    // Each row gives a display type and its options with the pieces of the head that must appear
    // and those that must not, because the two ways of writing level types exclude each other.
    int32_t Bode;
    bool AsBoolean, Rms, Rad;
    std::vector<std::string> Present, Absent;
  } cases[] = {
      {&s1, bt_Complex, false, false, false, {"Data_Format=Real\r\n"}, {"Data_LevelType", "Data_Phase"}},
      // a reference of its own is written (it came back as 1)
      {&sa, bt_Complex, false, false, false, {"Data_LevelType=SoundPressure", "Data_LevelRef=2E-5"}, {}},
      {&sa, bt_LeveldB, false, false, false,
       {"Data_Format=LeveldB", "Data_LevelType=SoundPressure", "Data_LevelRef=2E-5"}, {"Data_IsSound"}},
      {&sa, bt_LeveldB, true, false, false,
       {"Data_IsSound=true", "Data_LevelRef=2E-5", "Data_LevelRefIsRms=true"}, {"Data_LevelType", "Data_IsPower"}},
      {&sa, bt_Ampl, false, true, false, {"Data_Format=Real_Rms"}, {}},
      {&sz, bt_Ampl_Phase, false, true, true, {"Data_Format=Ampl_Rms_Phase", "Data_Phase_AngularFormat=radiant"}, {}},
      {&sz, bt_Mag_Phase, false, false, false, {"Data_Format=Ampl_Phase", "Data_Phase_AngularFormat=degree"}, {}},
  };
  for (const auto& c : cases) {
    ExportPrefs().LevelTypeAsBoolean = c.AsBoolean;
    TExport_Main e(graph, false);
    e.Settings.DataBodeType = c.Bode;
    e.Settings.DataAsRms = c.Rms;
    e.Settings.PhaseAsRad = c.Rad;
    e.Setup({c.Src});
    e.BuildPreview();
    const std::string t = e.PreviewText();
    for (const auto& p : c.Present) EXPECT_NE(t.find(p), std::string::npos) << p << "\n" << t;
    for (const auto& p : c.Absent) EXPECT_EQ(t.find(p), std::string::npos) << p << "\n" << t;
    // every variant reads back
    auto sets = ImportAll(e, e.List);
    ASSERT_EQ(sets.size(), 1u) << t;
    EXPECT_EQ(sets[0].X.size(), 3u);
  }
  // values: amplitude as rms, phase in radians
  TExport_Main e(graph, false);
  // Values are asked from the description directly, without building any output.
  e.Settings.DataBodeType = bt_Ampl_Phase;
  e.Settings.DataAsRms = true;
  e.Settings.PhaseAsRad = true;
  e.Setup({&sz});
  TComplex v;
  // Point 1 is the number i: its amplitude of 1 becomes 1 / sqrt(2) = sqrt(0.5) as rms, and its
  // phase is a right angle, pi / 2.
  e.Description(0).GetValue(1, 0, v);
  EXPECT_NEAR(v.Re, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(v.Im, M_PI / 2, 1e-12);
}

// Amplitudes written as rms values read back as the curve's own values in every display
// type and format: the head names the rms numbers, so the import undoes the division
// (a complex export with rms values once read back 3 dB low, a phase 3 dB "high").
TEST(ExportMain, RmsValuesReadBackAtTheirLevel) {
  PrefsGuard g;
  // The points are 1, i and -2 + 0.5i; the last has an amplitude of about 2.06, which is written
  // as about 1.46 with rms on, and a phase of about 166 degrees.
  const std::vector<double> re{1, 0, -2}, im{0, 1, 0.5};
  auto z = MakeCurve({100, 200, 400}, re, im);
  TExportCurveData sz(*z, "Z");
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Stream}) {
    for (int32_t bode : {bt_Complex, bt_Real, bt_Imag, bt_Ampl, bt_Phase, bt_Ampl_Phase, bt_LeveldB}) {
      for (const bool rms : {false, true}) {
        const std::string what =
            "format " + std::to_string(format) + " display " + std::to_string(bode) + (rms ? " rms" : "");
        TExport_Main e(graph, false);
        e.Settings.Format = format;
        e.Settings.DataBodeType = bode;
        e.Settings.DataAsRms = rms;
        e.Setup({&sz});
        e.BuildPreview();
        auto sets = ImportAll(e, e.List);
        ASSERT_EQ(sets.size(), 1u) << what;
        for (int32_t i = 0; i < 3; ++i) {
          // CurveValue applies what the head says about the numbers, so it returns the curve's own
          // value, while the raw column still holds what was written.
          const TComplex v = sets[0].Set->CurveValue(i, 0);
          const auto k = static_cast<size_t>(i);
          const double a = std::hypot(re[k], im[k]);
          // Complex and amplitude with phase keep both parts, so they come back as the original
          // complex number and need no case of their own below.
          TComplex want{re[k], im[k]};
          switch (bode) {
            case bt_Real: want = {re[k], 0}; break;
            // A single column is read back as the real part, so the imaginary values turn up
            // there.
            case bt_Imag: want = {im[k], 0}; break;
            case bt_Ampl: want = {a, 0}; break;
            // The phase is expected in degrees and the same with rms on or off, because only
            // amplitudes are divided by the square root of 2.
            case bt_Phase: want = {std::atan2(im[k], re[k]) * 180 / M_PI, 0}; break;
            case bt_LeveldB: want = {a, 0}; break;  // the level reads back as the amplitude
            default: break;
          }
          // seven digits of an amplitude and a phase in text
          EXPECT_NEAR(v.Re, want.Re, 1e-5 * (1 + std::fabs(want.Re))) << what << " point " << i;
          EXPECT_NEAR(v.Im, want.Im, 1e-5 * (1 + std::fabs(want.Im))) << what << " point " << i;
        }
      }
    }
  }
}

TEST(ExportMain, FilesPerCurveSingleFileAndMatrixGroups) {
  PrefsGuard g;
  const auto dir = std::filesystem::temp_directory_path() / "kelo_export_main_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto a = MakeCurve({1, 2, 3}, {1, 2, 3});
  auto b = MakeCurve({1, 2, 3}, {4, 5, 6});
  // The last abscissa value is 4 instead of 3, so this curve cannot share a matrix with the other
  // two.
  auto c = MakeCurve({1, 2, 4}, {7, 8, 9});
  TExportCurveData sa(*a, "A"), sb(*b, "B"), sc(*c, "C");
  TExportGraphInfo graph;
  // Lists the folder and then empties it, so each check sees the files of one save only. Sorting
  // is needed because a directory iterator gives no fixed order.
  auto names = [&dir] {
    std::vector<std::string> r;
    for (auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return r;
  };
  // The files a save announces beforehand (to ask before replacing them) are the ones it writes.
  auto announced = [](TExport_Main& E, const std::filesystem::path& File) {
    std::vector<std::string> r;
    for (const std::string& f : E.SaveFileNames(File.string())) r.push_back(std::filesystem::path(f).filename().string());
    return r;
  };
  const std::string x = (dir / "x.txt").string();
  {
    TExport_Main e(graph, false);
    e.Setup({&sa, &sb, &sc});
    // Asked before the save, so the answer cannot come from files that already exist.
    const auto three = announced(e, x);
    e.Save(x);
    EXPECT_EQ(names(), (std::vector<std::string>{"x_001.txt", "x_002.txt", "x_003.txt"}));
    EXPECT_EQ(three, (std::vector<std::string>{"x_001.txt", "x_002.txt", "x_003.txt"}));
    EXPECT_EQ(e.Settings.RecentFolder, dir.string());
    e.Setup({&sa});
    // A single output file keeps the plain name; numbers are added only when there are several.
    EXPECT_EQ(announced(e, x), std::vector<std::string>{"x.txt"});
    e.Save(x);
    EXPECT_EQ(names(), std::vector<std::string>{"x.txt"});
  }
  {
    TExport_Main e(graph, false);
    e.Settings.TryMatrix = true;
    e.Setup({&sa, &sb, &sc});
    // A and B share one abscissa and form one matrix, C makes a second group, hence two files for
    // three curves.
    EXPECT_EQ(announced(e, dir / "m.txt"), (std::vector<std::string>{"m_001.txt", "m_002.txt"}));
    e.Save((dir / "m.txt").string());
    EXPECT_EQ(names(), (std::vector<std::string>{"m_001.txt", "m_002.txt"}));
    e.BuildPreview();  // the first group only: A and B in one matrix
    auto sets = ImportAll(e, e.List);
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].Cols.size(), 2u);
    EXPECT_EQ(sets[0].Cols[1], (std::vector<double>{4, 5, 6}));
    // Both groups now go into one file, so the number disappears from the name.
    e.Settings.SingleFile = true;
    EXPECT_EQ(announced(e, dir / "m.txt"), std::vector<std::string>{"m.txt"});
    e.Save((dir / "m.txt").string());
    EXPECT_EQ(names(), std::vector<std::string>{"m.txt"});
  }
  // The number is padded to three digits and grows beyond that when needed, as with 1234. A name
  // without an extension still gets the dot.
  EXPECT_EQ(TExport_Main::NumberedFileName("/a/b/data.txt", 2), "/a/b/data_002.txt");
  EXPECT_EQ(TExport_Main::NumberedFileName("/a/b/data", 1234), "/a/b/data_1234.");
  std::filesystem::remove_all(dir);
}

TEST(ExportMain, ErrorsEndTheRun) {
  PrefsGuard g;
  // A curve of one point is too short to export.
  auto one = MakeCurve({1}, {1});
  TExportCurveData s(*one, "one");
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Setup({&s});
  // Caught by hand because the message is compared, not only the type.
  try {
    e.BuildPreview();
    ADD_FAILURE() << "no error";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message, SNoValuesToProcess);
  }
  auto a = MakeCurve({1, 2}, {1, 2});
  TExportCurveData sa(*a, "A");
  // The same exporter is set up again after the failed run and must be usable, so the next error
  // can only come from the save.
  e.Setup({&sa});
  EXPECT_ANY_THROW(e.Save("/nonexistent-folder-kelo/x.txt"));
}

TEST(ExportMain, SimulationSnippet) {
  PrefsGuard g;
  FakeClip clip;
  // The snippet goes to the registered clipboard, not to one passed in, so the test has to
  // register its own.
  SetExportClipboard(&clip);
  auto a = MakeCurve({1, 2}, {1, 2}, {0, 1});
  TExportAxisInfo axis;
  // The blanks at the ends and the quotes test the quoting: the name is trimmed and each inner
  // quote doubled, which gives 'SPL ''dB'''.
  axis.Legend = " SPL 'dB' ";
  TExportCurveData sa(*a, "Woofer", axis);
  TExportGraphInfo graph;
  TExport_Main e(graph, false);
  e.Setup({&sa});
  const auto dir = std::filesystem::temp_directory_path() / "kelo_export_snippet";
  std::filesystem::create_directories(dir);
  e.Save((dir / "w.txt").string());
  EXPECT_EQ(clip.Calls, 0);  // off by default
  // The exporter reads this preference while saving, so it takes effect without another Setup.
  ExportPrefs().PlainText_CopyZeltorDefImport = true;
  e.Save((dir / "w.txt").string());
  EXPECT_EQ(clip.Text, "Def_Import  'SPL ''dB'''\r\n  Legend='Woofer'\r\n  Filename='" + (dir / "w.txt").string() +
                           "'\r\n  Complex");
  std::filesystem::remove_all(dir);
  // The clipboard object is local, so it has to be unregistered before the test ends.
  SetExportClipboard(nullptr);
}

TEST(ExportMain, GroupParametersListOnlyWhatVaries) {
  PrefsGuard g;
  ExportPrefs().MatLab_HasDatasetDesc = true;  // never reaches the stream header
  ExportPrefs().MatLab_DatasetDesc = "s";
  std::vector<std::unique_ptr<TCurveDataBase>> curves;
  std::vector<std::unique_ptr<TExportCurveData>> sources;
  std::vector<const TExportSource*> list;
  for (double drv : {1.0, 1.0, 2.0}) {
    curves.push_back(MakeCurve({1, 2, 3}, {drv, drv, drv}));
    // Only entry 3 differs between the curves, with 1, 1 and 2; the other entries are the same for
    // all three.
    curves.back()->ExtParams.ParamValues = {1.0, 90.0, 0.0, drv, 0.0};
    sources.push_back(std::make_unique<TExportCurveData>(*curves.back(), "c"));
    list.push_back(sources.back().get());
  }
  TExportGraphInfo graph;
  for (int32_t format : {ef_Text, ef_Stream}) {
    TExport_Main e(graph, false);
    e.Settings.Format = format;
    // All three curves share one abscissa and therefore end up as three columns of one matrix.
    e.Settings.TryMatrix = true;
    e.Settings.ExportParams = true;
    e.Setup(list);
    e.BuildPreview();
    const std::string t = e.PreviewText();
    // A parameter that varies is written as a quoted list with one value per column, repeats
    // included, and one that stays the same as a single value.
    EXPECT_NE(t.find("Param_Drv='1,1,2'\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Param_Coord_x1=1\r\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("MatLab_DatasetDesc"), std::string::npos) << t;
    auto sets = ImportAll(e, e.List);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Cols.size(), 3u);
    // The list comes back with one entry per column, in column order.
    EXPECT_EQ(sets[0].Set->Settings->Params->Values[3], (TZahlVector{1, 1, 2}));
  }
}

// ---------------------------------------------------------------- contours

// Three columns on one abscissa; column c holds c + 1 times the point number.
class FakeContour : public TExportSource {
 public:
  bool IsComplex() const override { return false; }
  bool IsContPhase() const override { return false; }
  std::string Legend() const override { return "Map"; }
  int32_t XUnit() const override { return ut_Frequency; }
  int32_t YUnit() const override { return ut_Pressure; }
  TDataKindRec DataKind() const override { return {dom_Frequency, dbl_Peak, 1.0}; }
  TCurveScalingRec Scaling() const override { return {}; }
  int32_t ColumnCount() const override { return 3; }
  TCurveExtParamRec Params(int32_t C) const override {
    TCurveExtParamRec r;
    // Only the second parameter depends on the column and gives 0, 10, 20; the first stays at 1,
    // so the two appear as a list and as a single value.
    r.ParamValues = {1.0, 10.0 * C, 5.0, 0.0, 0.0};
    return r;
  }
  int32_t PointCount() const override { return 4; }
  // Reports points 1 to 2 of the four as the window, which are the abscissa values 200 and 300.
  bool ProcessWindowRange(int32_t& F, int32_t& L) const override {
    F = 1, L = 2;
    return true;
  }
  double Abscissa(int32_t I, bool) const override { return 100.0 * (I + 1); }
  // Column 2, for example, holds 3 * 1, 3 * 2, 3 * 3 and 3 * 4, the 3, 6, 9, 12 expected after the
  // import.
  TComplex Value(int32_t I, int32_t C, int32_t, bool, bool) const override { return {(C + 1.0) * (I + 1), 0.0}; }
};

TEST(ExportMain, ContourWritesItsColumnsAndReducedParameters) {
  PrefsGuard g;
  FakeContour src;
  TExportGraphInfo graph;
  graph.Kind = gk_Contour;
  // The index counts from zero, so 1 means the second parameter, written as x2.
  graph.ParamAsYAxis = 1;
  for (int32_t format : {ef_Text, ef_Stream}) {
    for (bool params : {true, false}) {
      TExport_Main e(graph, true);
      // A contour exporter starts with parameters switched on; the loop then sets both states
      // itself.
      EXPECT_TRUE(e.Settings.ExportParams);
      e.Settings.Format = format;
      e.Settings.ExportParams = params;
      e.Settings.ExportGraphView = true;
      e.Setup({&src});
      e.BuildPreview();
      const std::string t = e.PreviewText();
      if (params) {
        EXPECT_NE(t.find("Param_Coord_x1=1\r\n"), std::string::npos) << t;
        EXPECT_NE(t.find("Param_Coord_x2='0,10,20'\r\n"),
                  std::string::npos)
            << t;
      }
      // The parameter used as the y axis is part of the graph view and is written even when the
      // parameter values are not.
      EXPECT_NE(t.find("Graph_Param_AsYAxis=x2"), std::string::npos) << t;
      auto sets = ImportAll(e, e.List);
      ASSERT_EQ(sets.size(), 1u) << t;
      ASSERT_EQ(sets[0].Cols.size(), 3u) << t;
      EXPECT_EQ(sets[0].Cols[2], (std::vector<double>{3, 6, 9, 12}));
      if (params) {
        EXPECT_EQ(sets[0].Set->Settings->Params->Values[1], (TZahlVector{0, 10, 20}));
      }
    }
  }
  TExport_Main e(graph, true);
  // Limits the export to the window of the source; both end points belong to it, so two of the
  // four points remain.
  e.Settings.ProcWin = true;
  e.Setup({&src});
  e.BuildPreview();
  auto sets = ImportAll(e, e.List);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].X, (std::vector<double>{200, 300}));
}

}  // namespace
}  // namespace kelo
