/*
 * Runs the Qt import services against an offscreen application, with real temporary files and real
 * curves graphs. The first test puts data on the Qt clipboard and reads it back through the
 * engine's clipboard interface. The second reads balloon files directly through the inline job,
 * including a failing batch. The last installs all services into an engine and follows two jobs
 * until their curves are in graphs, which needs the main thread's calls to be served while
 * waiting.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"

#include "platform/qt/offscreen_app.h"
#include "platform/qt/qt_clipboard.h"
#include "transfer/engine/qt_import_services.h"
#include "transfer/thread/wek_thread.h"
#include "curvedata/model/graph_curve_list.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/dispatcher.h"

namespace kelo {
namespace {

TEST(QtImportClipboard, ReadsFilesStreamAndText) {
  // The application must exist before the clipboard is used, since Qt's clipboard belongs to it.
  OffscreenApp();
  auto clip = CreateQtImportClipboard();
  auto* mime = new QMimeData;
  // The web address in the middle must be dropped while the two local files keep their order, b
  // before a.
  mime->setUrls({QUrl::fromLocalFile("/data/b.txt"), QUrl("https://example.org/x"), QUrl::fromLocalFile("/data/a.txt")});
  mime->setText("1 2\n");
  // The explicit length of 8 keeps the three zero bytes; without it the array would end after the
  // first byte.
  const QByteArray bytes("\x19\0\0\0KELO", 8);
  mime->setData(platform::ClipboardFormatMime(platform::RegisterClipboardFormat(StreamClipboardFormatName)), bytes);
  // The clipboard takes ownership of the mime object, so the test does not delete it.
  QApplication::clipboard()->setMimeData(mime);
  EXPECT_TRUE(clip->HasFileList());
  EXPECT_EQ(clip->FileList(), (TStringVector{"/data/b.txt", "/data/a.txt"}));
  ASSERT_TRUE(clip->HasStreamData());
  EXPECT_EQ(clip->StreamData(), TWekBytes(bytes.begin(), bytes.end()));
  EXPECT_TRUE(clip->HasText());

  auto* plain = new QMimeData;
  plain->setText("3 4\n");
  QApplication::clipboard()->setMimeData(plain);
  EXPECT_FALSE(clip->HasFileList());
  EXPECT_FALSE(clip->HasStreamData());
  EXPECT_EQ(clip->Text(), "3 4\n");
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

TEST(BalloonReading, ParamsOnlyJobGivesEachCurvesCoordinates) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("kelo_balloon_job_" + std::to_string(::getpid()));
  fs::create_directories(root);
  TStringVector files;
  for (const char* name : {"h_0.dat", "h_30.dat"}) {
    files.push_back((root / name).string());
    std::ofstream(files.back()) << "1 10\n2 20\n3 30\n";
  }
  // The number in the file name becomes the second coordinate: h_0.dat gives 0 and h_30.dat gives
  // 30, found in ParamValues[1].
  const std::string icf = "DesktopCheckWithLinkFilter=false\nParam_Coord_Type=Spherical\nParam_Coord_x2={filename#1}\n";
  std::vector<TCurveExtParamObj> params;
  std::vector<std::pair<int64_t, int64_t>> progress;
  ReadBalloonFilesByJob(files, icf, params, [&](int64_t T, int64_t D) { progress.emplace_back(T, D); });
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].FileName, files[0]);
  EXPECT_EQ(params[0].Params.ParamValues[1], 0.0);
  EXPECT_EQ(params[1].Params.ParamValues[1], 30.0);
  EXPECT_FALSE(progress.empty());

  // A file no reader knows ends the reading with the import's text.
  files.push_back((root / "x.dat").string());
  // The length of 3 is needed because the data starts with a zero byte, which would otherwise end
  // the string at once.
  std::ofstream(files.back(), std::ios::binary) << std::string("\0\1\2", 3);
  params.clear();
  try {
    ReadBalloonFilesByJob(files, icf, params, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // One unknown file fails the whole batch, although the two before it were readable a moment
    // ago.
    EXPECT_EQ(e.Message, "Some files with unknown format: " + files.back());
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// A job from a file into a real curves graph, through the hidden apply of the Import Control
// Dialog; a second job that names itself an interface goes straight in.
TEST(EngineWithDesktop, JobsEndInCurvesGraphs) {
  namespace fs = std::filesystem;
  OffscreenApp();
  const fs::path root = fs::temp_directory_path() / ("kelo_engine_desktop_" + std::to_string(::getpid()));
  fs::create_directories(root);
  // Declared before the engine, which lives in the inner block, so the graphs outlive it.
  std::vector<std::unique_ptr<TQGraph_Curves>> graphs;
  TWekMainCallbacks cb;
  cb.OnCreateGraph = [&](int32_t Kind, const std::string&) {
    graphs.push_back(std::make_unique<TQGraph_Curves>());
    graphs.back()->resize(640, 420);
    graphs.back()->SetGraphKind(Kind);
    return static_cast<int64_t>(graphs.back()->Stamp);
  };
  {
    TWekMain engine(cb, (root / "noprog").string());
    InstallQtImportServices(engine, nullptr);
    const auto curves = [](TQGraph_Curves& G) { return G.GetCurvesZL().GetCount() + G.GetCurvesZR().GetCount(); };
    const auto run = [&](const std::string& Name, const std::string& Text) {
      std::ofstream((root / Name).string()) << Text;
      engine.ImportFileList({(root / Name).string()}, 0, "", 0);
      // Waiting must serve the main thread's calls, because a job needs them to complete.
      platform::MainThreadDispatcher().WaitServing([&] { return !engine.IsImporting(); });
    };
    // Three columns give two curves: the first column is the shared x and the other two are y
    // values.
    run("a.txt", "Data_Format=Real\n1 10 11\n2 20 21\n3 30 31\n");
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(curves(*graphs[0]), 2);
    run("b.txt", "IsInterface=true\nData_Format=Real\n1 10\n2 20\n3 30\n");
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(curves(*graphs[1]), 1);
  }
  // Undoes the registration made by InstallQtImportServices, which would otherwise carry over into
  // later tests.
  SetBalloonFilesReader(nullptr);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kelo
