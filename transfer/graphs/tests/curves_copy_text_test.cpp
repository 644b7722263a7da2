// Copied curves as exported text (preference "CopyCurveTextModus" 1) and as the export's
// stream data on the clipboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "curvedata/model/graph_curve.h"
#include "curvedata/model/vocabulary.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/legend/qglistbox.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/core/stream_file.h"
#include "transfer/graphs/export_graphs.h"

namespace kelo {
namespace {

// Copies a selected curve with the text mode switched on and compares the clipboard text with a
// direct rendering of the graph. The graph holds just this one curve, so the selection and the
// whole graph must give the same text.
TEST(CurvesCopyText, TheDataExportRendersTheCopiedCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelo_copy_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ResetExportPreferences();
  InstallExportClipboard();
  // CurveDefaults is shared by the whole process, so the old mode is kept here and put back at the
  // end.
  const int32_t savedMode = CurveDefaults().CopyCurveTextModus;
  CurveDefaults().CopyCurveTextModus = 1;

  TQGraph_Curves g;
  TQGListbox list(&g);
  TCurveDataGraph* c = g.NewCurveZL(3, false, "copied", false);
  for (int32_t i = 0; i < 3; ++i) c->AddPoint(100.0 * (i + 1), i + 1.0, 0.0);
  c->UpdateXRange();
  g.Refresh(0);
  list.SetLineSelected(0, true);
  g.CopySelectedCurves();
  const std::string text = QGuiApplication::clipboard()->mimeData()->text().toStdString();
  EXPECT_EQ(text, RenderCurvesExportText(g));
  EXPECT_FALSE(text.empty());

  CurveDefaults().CopyCurveTextModus = savedMode;
  ::unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(root);
}

TEST(CurvesCopyText, CopiedCurvesOfferTheExportStreamOnRequest) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelo_copy_stream_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ResetExportPreferences();
  InstallExportClipboard();
  // count the renderings to see that none happens before a program asks
  int renders = 0;
  // The original function is copied out, as the replacement has to call it. The replacement refers
  // to local variables, so it must be taken out again before the test returns.
  const auto render = CurvesStreamExport().Render;
  CurvesStreamExport().Render = [&](TQGraph_Curves& G) {
    ++renders;
    return render(G);
  };

  TQGraph_Curves g;
  TQGListbox list(&g);
  TCurveDataGraph* a = g.NewCurveZL(3, false, "first curve", false);
  TCurveDataGraph* b = g.NewCurveZL(3, false, "second", false);
  for (int32_t i = 0; i < 3; ++i) {
    a->AddPoint(100.0 * (i + 1), i + 1.0, 0.0);
    b->AddPoint(100.0 * (i + 1), 10.0 * (i + 1), 0.0);
  }
  a->UpdateXRange();
  b->UpdateXRange();
  g.Refresh(0);
  list.SetLineSelected(1, true);
  g.CopySelectedCurves();

  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  // The stream format is registered under a name at run time, so its MIME type is derived from the
  // registration.
  const QString streamMime =
      platform::ClipboardFormatMime(platform::RegisterClipboardFormat(StreamDataClipboardFormatName()));
  const QStringList formats = mime->formats();
  for (const QString& f : {QString(CurvesMimeType), QString(RichTextMimeType), QStringLiteral("text/plain"), streamMime})
    EXPECT_TRUE(formats.contains(f)) << f.toStdString();
  // The formats are on offer, but the stream has not been rendered yet; the read below triggers
  // the one rendering.
  EXPECT_EQ(renders, 0);
  // the rich text carries the selected curve's legend line
  EXPECT_NE(mime->data(RichTextMimeType).toStdString().find("second"), std::string::npos);

  // the import reads the stream from the clipboard: the copied curve alone, values intact
  TWekBytes back;
  ASSERT_TRUE(ReadClipboardStream(back));
  EXPECT_EQ(renders, 1);
  TWekStreamFile f(nullptr, false);
  f.LoadFromStream(TWekBytes(back));
  auto sets = ReadStreamDataSets(f);
  ASSERT_EQ(sets.size(), 1u);
  ASSERT_EQ(sets[0]->ValueColumns.size(), 1u);
  ASSERT_EQ(sets[0]->ValueColumns[0].size(), 3u);
  // The third point of the second curve is 10 * 3 = 30; the first curve would give 3 here.
  EXPECT_EQ(sets[0]->ValueColumns[0][2], 30.0);

  CurvesStreamExport().Render = render;
  // Takes out the clipboard hooks that InstallExportClipboard set for the process, so later tests
  // start without them.
  SetExportClipboard(nullptr);
  SetStreamClipboard(nullptr);
  ::unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kelo
