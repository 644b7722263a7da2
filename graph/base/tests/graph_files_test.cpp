/*
 * Exercises graph files end to end: saving and loading a graph, the open and save dialogs around
 * that, the server that finds graphs by id, stamp or link name, and what start-up registers. The
 * fixture redirects the user configuration into a temporary folder and replaces both the message
 * box and the file chooser, so dialog code runs without a person answering. Tests build graphs
 * with makeGraph(), write files below root(), then compare the graph's state, the recorded
 * messages or the stored settings. Process-wide hooks set for a test are taken down again in
 * TearDown().
 */
#include "graph/base/graph_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "curvedata/model/vocabulary.h"
#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph/base/graph_server.h"
#include "graph/base/graph_startup.h"
#include "graph/base/qgraph_base.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/tests/qt_test_app.h"
#include "platform/ui_services.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

// Stands in for the message boxes: each text is kept for the test to inspect and the default
// button is returned at once, so nothing waits for input.
class RecordingUI : public platform::IUIServices {
 public:
  int MessageDlg(const std::string& text, platform::TMsgDlgType, int, int defaultButton) override {
    Messages.push_back(text);
    return defaultButton;
  }
  bool IsKeyDown(platform::TKey) override { return false; }
  bool IsEscapePressed() override { return false; }
  void ClearEscape() override {}
  std::vector<std::string> Messages;
};

// A graph that answers link names like a curves graph.
class LinkGraph : public TQGraph_Base {
 public:
  std::string name;
  int64_t item = 0;
  // ItemStamp is written on a match and left alone otherwise, so a graph that doesn't know the
  // name can't disturb an earlier answer.
  bool FindLinkedItem(const std::string& LinkName, int64_t& ItemStamp) override {
    if (LinkName != name) return false;
    ItemStamp = item;
    return true;
  }
};

class GraphFiles : public ::testing::Test {
 protected:
  // The application object comes first because Qt widgets can't be created without one. The
  // configuration path must be redirected before a test reads or writes settings.
  void SetUp() override {
    kelo::testing::TestApp();
    InitGraphFramework();
    ASSERT_TRUE(dir.isValid());
    // An unset variable is remembered as an empty string, which TearDown() turns back into unset.
    oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (root() + "config").c_str(), 1);
    platform::SetUIServices(&ui);
  }
  // The UI pointer refers to a fixture member and the chooser captures the fixture, so both must
  // be detached before the fixture is destroyed.
  void TearDown() override {
    platform::SetUIServices(nullptr);
    SetGraphFileChooser({});
    SetXAxisFactory({});
    if (oldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  }
  std::string root() const { return dir.path().toStdString() + "/"; }

  static std::unique_ptr<TQGraph_Base> makeGraph(int32_t kind) {
    auto g = std::make_unique<TQGraph_Base>();
    g->SetPpi(96);
    g->resize(300, 200);
    g->SetGraphKind(kind);
    // Building the graph may count as a change; clearing the flag here makes IsModified() report
    // what the test itself does.
    g->ClearModified();
    return g;
  }
  // Answers Name once for every dialog, or cancels with an empty one.
  void choose(const std::string& Name) {
    // Name is captured by value since the chooser outlives this call; the fixture is captured by
    // pointer to record what the dialog was asked.
    SetGraphFileChooser([this, Name](QWidget*, bool Save, const std::string& Initial) {
      lastSave = Save;
      lastInitial = Initial;
      return Name;
    });
  }

  // Deleted with its contents when the fixture goes, so each test starts with an empty folder.
  QTemporaryDir dir;
  std::string oldConfig;
  RecordingUI ui;
  bool lastSave = false;
  std::string lastInitial;
};

}  // namespace

TEST_F(GraphFiles, RegistryIdsAreNeverReused) {
  TQGraph_Server& server = GraphServer();
  int32_t first = 0;
  {
    TQGraph_Base a;
    first = a.Id;
    EXPECT_EQ(server.FindById(first), &a);
    EXPECT_EQ(server.FindByStamp(a.Stamp), &a);
  }
  EXPECT_EQ(server.FindById(first), nullptr);
  TQGraph_Base b;
  // The first graph is already gone, yet its number isn't handed out again: if it had 7, this one
  // gets 8.
  EXPECT_EQ(b.Id, first + 1);
  EXPECT_EQ(server.LastId(), b.Id);
}

TEST_F(GraphFiles, ChangedAllExceptSkipsHiddenGraphs) {
  auto a = makeGraph(gk_Cartesian), b = makeGraph(gk_Cartesian), hidden = makeGraph(gk_Cartesian);
  a->show();
  b->show();
  // Counted after show(), so rebuilds caused by showing don't blur the differences checked below.
  const int32_t ra = a->RebuildCount(), rb = b->RebuildCount(), rh = hidden->RebuildCount();
  GraphServer().ChangedAllExcept(a.get());
  EXPECT_EQ(a->RebuildCount(), ra);
  EXPECT_EQ(b->RebuildCount(), rb + 1);
  EXPECT_EQ(hidden->RebuildCount(), rh);
}

TEST_F(GraphFiles, LinkTargetLastMatchWins) {
  LinkGraph a, b, c;
  a.name = "mic";
  a.item = 11;
  b.name = "other";
  c.name = "mic";
  c.item = 33;
  // A kind of its own for the last match, so that Handle also shows which graph answered.
  c.SetGraphKind(gk_Polar);
  TGraphLinkIDClass link;
  link.LinkName = "mic";
  ASSERT_TRUE(GraphServer().FindLinkTarget(&link));
  // Both a (11) and c (33) answer to "mic"; the later graph's item stays. GraphId receives the
  // graph's Stamp, not its Id, and Handle its kind.
  EXPECT_EQ(link.Stamp, 33);
  EXPECT_EQ(link.GraphId, static_cast<int64_t>(c.Stamp));
  EXPECT_EQ(link.Handle, gk_Polar);
  TGraphLinkIDClass none;
  none.LinkName = "nobody";
  none.Stamp = 5;
  EXPECT_FALSE(GraphServer().FindLinkTarget(&none));
  // A search without a match leaves the link's earlier stamp in place.
  EXPECT_EQ(none.Stamp, 5);
  none.LinkName.clear();
  EXPECT_FALSE(GraphServer().FindLinkTarget(&none));
  EXPECT_FALSE(GraphServer().FindLinkTarget(nullptr));
}

TEST_F(GraphFiles, RoundTripKeepsTheStamp) {
  auto a = makeGraph(gk_Cartesian);
  a->Info = "room 1";
  a->SetXScaleType(st_LogPos);
  a->SetXRange({20.0, 20000.0});
  const std::string file = root() + "a.grf";
  SaveGraphToFile(*a, file);

  auto b = makeGraph(gk_Polar);  // any curves kind takes a curves file
  LoadGraphFromFile(*b, file);
  EXPECT_EQ(b->Stamp, a->Stamp);
  EXPECT_EQ(b->Info, "room 1");
  EXPECT_EQ(b->GetGraphKind(), gk_Cartesian);
  EXPECT_EQ(b->GetXScaleType(), st_LogPos);
  EXPECT_EQ(b->GetXRange(), (TRange{20.0, 20000.0}));
  // Loading directly leaves the graph unmodified, unlike OpenGraphFile(), which marks it.
  EXPECT_FALSE(b->IsModified());
  // The bytes start with the identifier.
  const std::string bytes = GraphFileBytes(*a);
  EXPECT_NE(bytes.find(GraphFileIdentifier), std::string::npos);
}

TEST_F(GraphFiles, FailedOpensLeaveTheGraphUntouched) {
  auto contour = makeGraph(gk_Contour);
  const std::string contourFile = root() + "c.grf";
  SaveGraphToFile(*contour, contourFile);
  auto cart = makeGraph(gk_Cartesian);
  const std::string cartFile = root() + "k.grf";
  SaveGraphToFile(*cart, cartFile);
  const std::string full = GraphFileBytes(*cart);
  const std::string cutFile = root() + "cut.grf";
  // Cutting the last 30 bytes keeps the beginning intact, so reading has to fail part way rather
  // than at the identifier.
  std::ofstream(cutFile, std::ios::binary) << full.substr(0, full.size() - 30);
  const std::string foreignFile = root() + "f.grf";
  {
    // Another program's identifier, length-prefixed as ours.
    const std::string id = "Other Program 000 1.000";
    // A four-byte length, low byte first: the identifier has 23 characters, giving 23, 0, 0, 0.
    std::string bytes(4, '\0');
    bytes[0] = static_cast<char>(id.size());
    std::ofstream(foreignFile, std::ios::binary) << bytes + id + std::string(16, '\0');
  }

  struct Case {
    std::string file;
    int32_t kind;
    std::string message;
  };
  // An empty message accepts whatever text the exception carries, but the load must still throw.
  const Case cases[] = {
      {contourFile, gk_Cartesian, GraphFileKindText},
      {cartFile, gk_Contour, GraphFileKindText},
      {foreignFile, gk_Cartesian, GraphFileForeignText},
      {cutFile, gk_Cartesian, ""},
      {root() + "missing.grf", gk_Cartesian, ""},
  };
  for (const Case& c : cases) {
    auto g = makeGraph(c.kind);
    g->Info = "mine";
    g->SetXRange({1.0, 2.0});
    // Cleared after the setters, so the flag checked at the end reflects the failed load alone.
    g->ClearModified();
    const uint64_t stamp = g->Stamp;
    try {
      LoadGraphFromFile(*g, c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const Exception& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.file;
      }
    }
    EXPECT_EQ(g->Info, "mine") << c.file;
    EXPECT_EQ(g->Stamp, stamp) << c.file;
    EXPECT_EQ(g->GetGraphKind(), c.kind) << c.file;
    EXPECT_EQ(g->GetXRange(), (TRange{1.0, 2.0})) << c.file;
    EXPECT_FALSE(g->IsModified()) << c.file;
  }
  // A balloon file opens in a polar graph.
  auto balloon = makeGraph(gk_Balloon);
  const std::string balloonFile = root() + "b.grf";
  SaveGraphToFile(*balloon, balloonFile);
  auto polar = makeGraph(gk_Polar);
  EXPECT_NO_THROW(LoadGraphFromFile(*polar, balloonFile));
}

TEST_F(GraphFiles, DialogsCancelConfirmAndRemember) {
  auto g = makeGraph(gk_Cartesian);
  g->Info = "saved";
  // Cancelled: nothing happens.
  choose("");
  EXPECT_FALSE(g->SaveGraphFile());
  EXPECT_FALSE(g->OpenGraphFile());
  EXPECT_FALSE(g->IsModified());
  // No folder has been remembered in the fresh configuration yet, so the dialog starts in the
  // documents folder.
  EXPECT_EQ(lastInitial, GetMyDocumentsPath());

  // Saved without an extension: the default one is added, the folder remembered.
  fs::create_directories(root() + "graphs");
  choose(root() + "graphs/first");
  EXPECT_TRUE(g->SaveGraphFile());
  EXPECT_TRUE(lastSave);
  EXPECT_TRUE(fs::exists(root() + "graphs/first.grf"));
  EXPECT_EQ(OpenUserIniFile()->ReadString("Program", "GraphInitialDir", ""), root() + "graphs");
  EXPECT_EQ(GraphInitialDir(), root() + "graphs");

  // Opened: the graph takes the file and is marked modified.
  auto h = makeGraph(gk_Cartesian);
  choose(root() + "graphs/first.grf");
  EXPECT_TRUE(h->OpenGraphFile());
  EXPECT_FALSE(lastSave);
  EXPECT_EQ(h->Info, "saved");
  EXPECT_TRUE(h->IsModified());

  // A failed open shows the error, answers true and leaves the graph alone.
  auto k = makeGraph(gk_Cartesian);
  choose(root() + "graphs/none.grf");
  ui.Messages.clear();
  EXPECT_TRUE(k->OpenGraphFile());
  ASSERT_EQ(ui.Messages.size(), 1u);
  // rfind() from position 0 equals 0 only when the message starts with this text; the reason that
  // follows may vary.
  EXPECT_EQ(ui.Messages[0].rfind("Unfortunately unable to open file \n" + root() + "graphs/none.grf\n", 0), 0u);
  EXPECT_FALSE(k->IsModified());

  // A failed save shows its error and answers true.
  choose(root() + "no/such/folder/x.grf");
  ui.Messages.clear();
  // True means a file was chosen, not that it was written; false is kept for a cancelled dialog.
  EXPECT_TRUE(g->SaveGraphFile());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].rfind("Unfortunately unable to save file \n", 0), 0u);
}

TEST_F(GraphFiles, DialogLooksRight) {
  fs::create_directories(root() + "docs");
  std::ofstream(root() + "docs/room.grf") << "x";
  std::ofstream(root() + "docs/notes.txt") << "x";
  // Created without a parent, so the test owns the dialog and must delete it.
  std::unique_ptr<QFileDialog> d(CreateGraphFileDialog(nullptr, true, root() + "docs"));
  EXPECT_EQ(d->defaultSuffix(), "grf");
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(d->nameFilters(), QStringList{"Graph files (*.grf)"});
  std::unique_ptr<QFileDialog> o(CreateGraphFileDialog(nullptr, false, root() + "docs"));
  EXPECT_EQ(o->fileMode(), QFileDialog::ExistingFile);
  d->resize(640, 400);
  d->show();
  QCoreApplication::processEvents();
  const QImage shot = d->grab().toImage();
  EXPECT_EQ(shot.width(), 640);
  // The picture is written only when the variable names a folder; a normal run leaves no file
  // behind.
  if (const char* out = std::getenv("KELO_TEST_PNG_DIR"))
    shot.save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("graph_save_dialog.png")));
}

TEST_F(GraphFiles, StartUpRegistrations) {
  EXPECT_NE(CF_YDLibCurves, 0u);
  EXPECT_NE(CF_YDLibGraphItems, CF_YDLibCurves);
  EXPECT_EQ(platform::ClipboardFormatMime(CF_YDLibCurves), "application/x-ydlib-curves");
  EXPECT_EQ(platform::ClipboardFormatMime(CF_YDLibGraphItems), "application/x-ydlib-graph-items");
  // Relies on the cursor ids being consecutive between these two ends.
  for (int32_t id = crGraphMove; id <= crGraphCreateMarker; ++id) EXPECT_TRUE(IsGraphCursorInstalled(id)) << id;
  EXPECT_STREQ(GraphCursorName(crGraphCreateMarker), "GRAPH_CREATEMARKER_CUR");
  EXPECT_EQ(GraphCursor(crGraphMoveLR).shape(), Qt::SizeHorCursor);
  // A plain graph gets a real x axis here because the fixture ran the framework's start-up first.
  TQGraph_Base g;
  EXPECT_NE(dynamic_cast<TQAxisX*>(g.XAxis()), nullptr);
}
