#include "transfer/graphs/export_contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/stream_file.h"
#include "transfer/core/text_file.h"
#include "transfer/graphs/contour_targets.h"
#include "transfer/graphs/tests/import_fixtures.h"

using namespace kelo;
using namespace kelo::testing;

namespace {

// Four rows (curves) of six points on one abscissa, each at its own angle; row k holds
// k + i / 8 (+ j (k - i) / 4 when complex), named by Names (the list's title when empty).
void FillGrid(FakeContour& G, bool Complex, const std::vector<std::string>& Names = {"-30", "0 deg", "it's 15", "45"}) {
  TDataKindRec kind{dom_Frequency, dbl_SoundPressure, 2e-5};
  TCurveDataListGraph& l = G.CreateDataGrid(6, 4, Complex, kind);
  const double angles[] = {-30.0, 0.0, 15.0, 45.0};
  for (int32_t k = 0; k < 4; ++k) {
    TCurveDataGraph& c = *l.GetCurve(k);
    c.ExtParams.YParamIndex = 1;
    for (int32_t i = 0; i < 6; ++i) c.SetPoint(i, 100.0 * std::pow(2.0, i), k + i / 8.0, Complex ? (k - i) / 4.0 : 0.0);
    c.Count = 6;
    c.SetParamValue(angles[k]);  // the row's position; its parameter record still says 90
    c.XUnit = ut_Frequency;
    c.YUnit = ut_Pressure;
    c.SetLegend(Names.empty() ? "" : Names[static_cast<size_t>(k)]);
  }
  l.SetTitle("Sound pressure");
  l.SetYUnit(ut_Degree);
  l.CheckCurves();
  G.SetZBodeType(Complex ? bt_Complex : bt_Real);
}

std::vector<std::unique_ptr<TWekDataSetBase>> ImportBack(TExport_Main& E) {
  std::vector<std::unique_ptr<TWekDataSetBase>> sets;
  static std::vector<std::unique_ptr<TWekStreamFile>> streams;  // the sets read from their file
  static std::vector<std::unique_ptr<TWekTextFile>> texts;
  if (E.IsStream()) {
    streams.push_back(std::make_unique<TWekStreamFile>(nullptr, false));
    streams.back()->LoadFromStream(E.List.StreamBytes());
    for (auto& s : ReadStreamDataSets(*streams.back())) sets.push_back(std::move(s));
  } else {
    texts.push_back(std::make_unique<TWekTextFile>(nullptr, false));
    texts.back()->LoadFromText(E.List.GetText());
    for (auto& s : ReadTextDataSets(*texts.back())) sets.push_back(std::move(s));
  }
  return sets;
}

// The data set placed into Target as an import into a contour places it.
void ContourFrom(TWekDataSetBase& Set, FakeContour& Target) {
  TWekContour t(true, static_cast<int64_t>(Target.Stamp));
  t.AddDataSet(&Set);
  t.ArrangeSides();
  t.Fill();
  t.Finish();
}

}  // namespace

// A contour exported in every format and layout and imported into another contour gives
// back its rows: their parameter values, abscissa and values.
TEST(ExportContour, RoundTripsThroughEveryFormatAndLayout) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (int bits = 0; bits < 32; ++bits) {
    const bool complex = bits & 1, stream = bits & 2, single = bits & 4, columns = bits & 8, sep = bits & 16;
    if (!stream && (single || columns)) continue;
    const std::string what = "bits " + std::to_string(bits);
    ResetExportPreferences();
    ExportPrefs().KeloStream_Precision = single ? 0 : 1;
    ExportPrefs().KeloStream_MatrixFormat = columns ? 1 : 0;
    FakeContour source;
    FillGrid(source, complex);
    TContourGraphExport e(source);
    TExport_Main& m = e.Engine();
    m.Settings.Format = stream ? ef_Stream : ef_Text;
    m.Settings.Absc_Separat = sep;
    m.Settings.ExportGraphView = true;
    e.Setup();
    m.BuildPreview();
    auto sets = ImportBack(m);
    ASSERT_EQ(sets.size(), 1u) << what << "\n" << m.List.GetText();

    FakeContour target;
    ContourFrom(*sets[0], target);
    EXPECT_TRUE(sets[0]->Settings->Messages().empty()) << what;
    const TCurveDataListGraph& a = source.List;
    const TCurveDataListGraph& b = target.List;
    ASSERT_EQ(b.GetCount(), 4) << what;
    EXPECT_EQ(b.IsComplex(), complex) << what;
    EXPECT_EQ(target.GetZBodeType(), complex ? bt_Complex : bt_Real) << what;
    const double tol = single ? 1e-6 : 1e-12;
    for (int32_t k = 0; k < 4; ++k) {
      const TCurveDataGraph& ca = *a.GetCurve(k);
      const TCurveDataGraph& cb = *b.GetCurve(k);
      EXPECT_EQ(cb.GetParamValue(), ca.GetParamValue()) << what << " row " << k;
      EXPECT_EQ(cb.GetLegend(), ca.GetLegend()) << what << " row " << k;
      ASSERT_EQ(cb.Count, 6) << what;
      for (int32_t i = 0; i < 6; ++i) {
        TComplex va, vb;
        ca.GetPoint(i, va);
        cb.GetPoint(i, vb);
        EXPECT_NEAR(cb.GetX(i), ca.GetX(i), tol * ca.GetX(i)) << what;
        EXPECT_NEAR(vb.Re, va.Re, tol * 4) << what << " row " << k << " point " << i;
        EXPECT_NEAR(vb.Im, va.Im, tol * 4) << what << " row " << k << " point " << i;
      }
    }
  }
}

// Rows that share a name write the contour's title as the one legend, as files written before
// hold: every row reads it back.
// A legend line of words that do not name each row stays one legend.
TEST(ExportContour, OneLegendNamesEveryRow) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  for (bool stream : {false, true}) {
    ResetExportPreferences();
    FakeContour source;
    FillGrid(source, false, {"Woofer", "Woofer", "Woofer", "Woofer"});
    TContourGraphExport e(source);
    TExport_Main& m = e.Engine();
    m.Settings.Format = stream ? ef_Stream : ef_Text;
    e.Setup();
    m.BuildPreview();
    if (!stream) {
      const std::string text = m.List.GetText();
      EXPECT_NE(text.find("Data_Legend='Sound pressure'\r\n"), std::string::npos) << text;
    }
    auto sets = ImportBack(m);
    ASSERT_EQ(sets.size(), 1u);
    FakeContour target;
    ContourFrom(*sets[0], target);
    ASSERT_EQ(target.List.GetCount(), 4);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(target.List.GetCurve(k)->GetLegend(), "Sound pressure") << stream;
  }
  ResetExportPreferences();
  FakeContour source;
  FillGrid(source, false);
  TContourGraphExport e(source);
  e.Setup();
  e.Engine().BuildPreview();
  std::string text = e.Engine().List.GetText();
  const size_t at = text.find("Data_Legend=");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at, text.find('\r', at) - at), "Data_Legend='-30' '0 deg' 'it''s 15' '45'");
  text.replace(at, text.find('\r', at) - at, "Data_Legend=My speaker");
  TWekTextFile file(nullptr, false);
  file.LoadFromText(text);
  auto sets = ReadTextDataSets(file);
  ASSERT_EQ(sets.size(), 1u);
  FakeContour target;
  ContourFrom(*sets[0], target);
  ASSERT_EQ(target.List.GetCount(), 4);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(target.List.GetCurve(k)->GetLegend(), "My");
}

// The axes the export describes come from the list.
TEST(ExportContour, AxesFromTheList) {
  kelo::testing::TestApp();
  FakeContour g;
  FillGrid(g, false);
  const TExportGraphInfo info = ContourExportInfo(g.List, bt_Real);
  EXPECT_EQ(info.Kind, gk_Contour);
  EXPECT_EQ(info.ParamAsYAxis, 1);
  EXPECT_EQ(info.YAxis.Units, ut_Degree);
  EXPECT_EQ(info.XAxis.Units, ut_Frequency);
  EXPECT_EQ(info.ZAxis.Units, ut_Pressure);
  EXPECT_EQ(info.XAxis.Range.Min, 100.0);
  EXPECT_EQ(info.XAxis.Range.Max, 3200.0);
  EXPECT_EQ(info.YAxis.Range.Min, -30.0);
  EXPECT_EQ(info.YAxis.Range.Max, 45.0);
  EXPECT_EQ(info.ZAxis.Range.Min, 0.0);
  EXPECT_EQ(info.ZAxis.Range.Max, 3.625);
}
