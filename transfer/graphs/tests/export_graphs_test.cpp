/*
 * Checks the export of a curve graph as text, as stream data and through the clipboard.
 * TCurvesGraphExport wraps a graph, its Engine holds the settings, and Setup comes before a
 * preview or a copy. The render functions need only the graph and follow the saved settings, so
 * the clipboard test redirects the settings folder first and reads its results back through the
 * import.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph/axes/qaxis.h"
#include "graph/range/axis_records.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/stream_file.h"
#include "transfer/graphs/export_graphs.h"

namespace kelo {
namespace {

// The user settings live in a folder of the test's own while it runs.
class ExportSettingsFolder {
 public:
  ExportSettingsFolder() {
    Root_ = std::filesystem::temp_directory_path() / ("kelo_export_graphs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root_);
    // The old value is copied before setenv, which may invalidate the pointer from getenv. HadOld_
    // tells an unset variable from an empty one, so the destructor can restore either state.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) Old_ = old, HadOld_ = true;
    ::setenv("XDG_CONFIG_HOME", Root_.c_str(), 1);
  }
  ~ExportSettingsFolder() {
    if (HadOld_) ::setenv("XDG_CONFIG_HOME", Old_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(Root_);
  }

 private:
  std::filesystem::path Root_;
  std::string Old_;
  bool HadOld_ = false;
};

// Adds three points at 100, 200 and 300 with the values Factor, 2 * Factor and 3 * Factor; Side 1
// means the right axis, anything else the left.
TCurveDataGraph* AddCurve(TQGraph_Curves& G, int32_t Side, const std::string& Legend, double Factor) {
  TCurveDataGraph* c = Side == 1 ? G.NewCurveZR(3, false, Legend, false) : G.NewCurveZL(3, false, Legend, false);
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), Factor * (i + 1), 0.0);
  c->UpdateXRange();
  c->SetLegend(Legend);
  return c;
}

TEST(CurvesGraphExport, DescribesTheGraphAndItsCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  ResetExportPreferences();
  TQGraph_Curves g;
  g.SetAxisLegendText(ai_X, "Frequency");
  // The right curve is added first, so the left one leading in the export cannot come from the
  // order of creation.
  AddCurve(g, 1, "right", 10);
  AddCurve(g, 0, "left", 1);
  TCurvesGraphExport e(g);
  e.Engine().Settings.ExportGraphView = true;
  e.Engine().Settings.SingleFile = true;
  e.Setup();
  ASSERT_EQ(e.Engine().DescriptionCount(), 2);
  e.Engine().BuildPreview();
  const std::string t = e.Engine().PreviewText();
  EXPECT_NE(t.find("Graph_xAxis_Legend=Frequency\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Graph_Type=Cartesian"), std::string::npos) << t;
  EXPECT_NE(t.find("Data_Legend=left"), std::string::npos) << t;  // the left axis first
  // This row is the first point of the left curve, value 1; the right curve would show 10.
  EXPECT_NE(t.find("  1.000000E+002   1.000000E+000"), std::string::npos) << t;
}

TEST(CurvesGraphExport, RenderingsForTheClipboard) {
  // Has to exist before any settings are saved, so that they land in the temporary folder.
  ExportSettingsFolder folder;
  kelo::testing::TestApp();
  InstallXAxisFactory();
  ResetExportPreferences();
  TQGraph_Curves g;
  EXPECT_EQ(RenderCurvesExportText(g), "");  // no curves, nothing placed
  AddCurve(g, 0, "a", 1);
  AddCurve(g, 0, "b", 2);
  const std::string text = RenderCurvesExportText(g);
  // Searching backwards from position 0 with a result of 0 means that the text starts with this
  // line.
  EXPECT_EQ(text.rfind("SourceDesc=KELO_Data_Text\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Data_Legend=b"), std::string::npos);

  TWekBytes stream = RenderCurvesExportStream(g);
  TWekStreamFile f(nullptr, false);
  f.LoadFromStream(TWekBytes(stream));
  auto sets = ReadStreamDataSets(f);
  ASSERT_EQ(sets.size(), 2u);
  // Set 1 is curve "b" with factor 2, so its third value is 2 * 3 = 6.
  EXPECT_EQ(sets[1]->ValueColumns[0][2], 6.0);

  InstallExportClipboard();
  TCurvesGraphExport e(g);
  e.Engine().Settings.Format = ef_Stream;
  e.Setup();
  e.Engine().Copy();
  std::vector<uint8_t> got;
  ASSERT_TRUE(platform::GetClipboardBytes(platform::RegisterClipboardFormat(StreamDataClipboardFormatName()), got));
  // Copying in stream format must place exactly the bytes that the direct rendering gives.
  EXPECT_EQ(got, stream);
  TWekBytes back;
  ASSERT_TRUE(ReadClipboardStream(back));  // the import finds it there
  EXPECT_EQ(back, stream);
  e.Engine().Settings.Format = ef_Plain;
  // The changed format is applied before the next copy. Plain text has no header, so it starts
  // with the first data row.
  e.Engine().ApplySettings();
  e.Engine().Copy();
  EXPECT_EQ(platform::GetClipboardText().rfind("  1.000000E+002   1.000000E+000\r\n", 0), 0u);
  SetExportClipboard(nullptr);
  SetStreamClipboard(nullptr);

  // the renderings follow the saved settings; a saved stream format gives text as text
  e.Engine().SaveSettings();
  // The saved format is now plain, so the header is gone here as well.
  EXPECT_EQ(RenderCurvesExportText(g).rfind("  1.000000E+002", 0), 0u);
  e.Engine().Settings.Format = ef_Stream;
  e.Engine().Settings.DataAsRms = true;
  e.Engine().SaveSettings();
  // A fresh export object shows that the setting came back from the saved settings and not from e.
  TCurvesGraphExport loaded(g);
  loaded.Engine().LoadSettings();
  EXPECT_TRUE(loaded.Engine().Settings.DataAsRms);
  EXPECT_EQ(RenderCurvesExportText(g).rfind("SourceDesc=KELO_Data_Text\r\n", 0), 0u);
}

}  // namespace
}  // namespace kelo
