// Copied curves as exported text on the clipboard (preference "CopyCurveTextModus" 1).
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
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/graphs/export_graphs.h"

namespace kelo {
namespace {

TEST(CurvesCopyText, TheDataExportRendersTheCopiedCurves) {
  kelo::testing::TestApp();
  InstallXAxisFactory();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelo_copy_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ResetExportPreferences();
  InstallExportClipboard();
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

}  // namespace
}  // namespace kelo
