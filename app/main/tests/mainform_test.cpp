// The main window as a whole: start-up, window makers, the project block and
// its older versions, form files, the command line and an import of a
// generated measurement file that survives save and open.
#include "app/main/actions.h"
#include "graph/style/style_manager.h"
#include "app/main/mainform.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QIcon>
#include <QCursor>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/automation/autokelo.h"
#include "app/automation/copydata.h"
#include "app/docwin/calcbase.h"
#include "app/docwin/tests/docwin_test_support.h"
#include "app/editor/editor_form.h"
#include "app/editor/graph_item_document.h"
#include "app/main/commands.h"
#include "graph_balloon/docwin/wekballon.h"
#include "app/start/doc_windows.h"
#include "curves_window/window/wekgraph.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/docwin/wekcontour.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "graph/annot/annot_text.h"
#include "graph/annot/graph_annot.h"
#include "graph/axes/qaxis_value.h"
#include "graph/base/graph_server.h"
#include "app/start/program.h"
#include "app/main/treeview.h"
#include "app/main/winfactory.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "transfer/engine/wek_main.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "graph_balloon/core/balloon_list.h"
#include "graph_balloon/qgraph_ballon.h"
#include "foundation/ui/recent.h"
#include "graph/richtext/rich_document.h"
#include "importers/devices/tests/clio10_fixture.h"
#include "transfer/core/plugin_host.h"
#include "foundation/files/safesave.h"
#include "foundation/ui/progress_job.h"
#include "importers/reader/tests/fixtures_mlssa.h"
#include "importers/reader/tests/fixtures_wave.h"
#include "transfer/core/reader_lib.h"

using namespace kelo;
using namespace kelo::testing;
namespace fs = std::filesystem;

namespace {

// This test program also plays the other processes of its tests. Started with
// KELO_TEST_ARGS_TO it writes its arguments there and ends (a second instance);
// with KELO_TEST_SEND_SOCKET it hands the text of KELO_TEST_SEND_FILE to the
// socket as an outside program does and ends with 0 when the answer was 1.
std::string fileBytes(const char* Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int sendCopyData(const char* Socket, const std::string& Text) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Socket);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
  std::string frame;
  for (uint32_t v : {CopyDataTextKind, uint32_t(CopyDataPrefixBytes + Text.size())})
    for (int i = 0; i < 4; ++i) frame += char(v >> (8 * i));
  frame += std::string(CopyDataPrefixBytes, '#') + Text;
  for (size_t off = 0; off < frame.size();) {
    const ssize_t n = ::write(fd, frame.data() + off, frame.size() - off);
    if (n <= 0) return 2;
    off += size_t(n);
  }
  uint8_t reply[4] = {};
  size_t got = 0;
  while (got < 4) {
    const ssize_t n = ::read(fd, reply + got, 4 - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return got == 4 && reply[0] == 1 && !reply[1] && !reply[2] && !reply[3] ? 0 : 3;
}

const int g_otherProcess = [] {
  if (const char* out = std::getenv("KELO_TEST_ARGS_TO")) {
    const std::string args = fileBytes("/proc/self/cmdline");
    const std::string tmp = std::string(out) + ".part";
    std::ofstream(tmp, std::ios::binary) << args;
    std::rename(tmp.c_str(), out);
    std::_Exit(0);
  }
  if (const char* socket = std::getenv("KELO_TEST_SEND_SOCKET"))
    std::_Exit(sendCopyData(socket, fileBytes(std::getenv("KELO_TEST_SEND_FILE"))));
  return 0;
}();

std::string num(double V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 8);
  return std::string(buf, r.ptr);
}

// A loudspeaker-like response as "f dB phase" lines, log-spaced from 20 Hz to 20 kHz.
std::string responseText(int32_t Points, double Offset) {
  std::string t = "Data_Format=LeveldB_Phase\nData_Domain=Frequency\nGraph_BodeType=LeveldB\n";
  for (int32_t i = 0; i < Points; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / double(Points - 1));
    const double db = 85.0 + Offset - 6.0 * std::log10(1.0 + std::pow(60.0 / f, 4.0));
    t += num(f) + " " + num(db) + " " + num(-90.0 * std::atan(f / 3000.0)) + "\n";
  }
  return t;
}

void writeFile(const fs::path& Name, const std::string& Bytes) { std::ofstream(Name, std::ios::binary) << Bytes; }

// A balloon text file: the level in dB on a 30 degree grid of directions (each pole
// once), at five frequencies; brighter towards +z.
std::string balloonText() {
  std::string r, theta, phi;
  std::vector<std::pair<int, int>> dirs;
  for (int th = 0; th <= 180; th += 30)
    for (int ph = 0; ph < 360; ph += 30)
      if (!((th == 0 || th == 180) && ph > 0)) dirs.emplace_back(th, ph);
  for (size_t i = 0; i < dirs.size(); ++i) {
    r += std::string(i ? "," : "") + "1";
    theta += std::string(i ? "," : "") + std::to_string(dirs[i].first);
    phi += std::string(i ? "," : "") + std::to_string(dirs[i].second);
  }
  std::string t = "Data_Format=LeveldB\nData_Domain=Frequency\nGraph_Type=Balloon\nGraph_BodeType=LeveldB\n"
                  "Param_Coord_Type=Spherical\nParam_Coord_x1=" + r + "\nParam_Coord_x2=" + theta +
                  "\nParam_Coord_x3=" + phi + "\n";
  for (double f : {250.0, 500.0, 1000.0, 2000.0, 4000.0}) {
    t += std::to_string(f);
    for (const auto& d : dirs) t += " " + std::to_string(80.0 + 10.0 * std::cos(d.first * 3.14159265358979 / 180.0));
    t += "\n";
  }
  return t;
}

std::vector<uint8_t> bytesOf(TQStreamer& S) {
  return std::vector<uint8_t>(S.GetMemory(), S.GetMemory() + S.GetSize());
}

// The main window without its dialogs: file names come from the test.
class TTestWekMain : public TForm_WekMain {
 public:
  std::string FormOpenAnswer, FormSaveAnswer;
  int FormOpenPrompts = 0;
  std::string PromptFormOpenName(const std::string&, const std::string&) override {
    ++FormOpenPrompts;
    return FormOpenAnswer;
  }
  std::string PromptFormSaveName(const std::string&, const std::string&) override { return FormSaveAnswer; }
  // Set: projects for a second instance are noted instead of started.
  bool NoteSecondInstances = false;
  std::vector<std::string> SecondInstances;
  void StartSecondInstance(const std::string& ProjectFile) override {
    if (NoteSecondInstances)
      SecondInstances.push_back(ProjectFile);
    else
      TForm_WekMain::StartSecondInstance(ProjectFile);
  }
};

class MainFormTest : public DocWinTest {
 protected:
  void SetUp() override {
    TestApp();
    StartKeloShell();
    // Other fixtures of this program register test windows under kind 0.
    RegisterStandardWindowKinds();
    DocWinTest::SetUp();
    Dir = fs::temp_directory_path() / ("kelo_main_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    OldConfig = old ? old : "";
    HadConfig = old != nullptr;
    setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
    Main = std::make_unique<TTestWekMain>();
    Main->resize(1000, 700);
    Main->show();  // posts the start-up, which runs when a test pumps
  }
  void MdiAreaActivate(TForm_Wek_Base* W) { Main->MdiArea->setActiveSubWindow(W->SubWindow()); }
  void TearDown() override {
    Main.reset();
    Pump();
    if (HadConfig)
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Dir);
    DocWinTest::TearDown();
  }
  void Start(std::vector<std::string> Params = {}) {
    Main->Filer().Params = std::move(Params);
    Pump();
    Pump();
  }
  std::string Sample(const std::string& Name, double Offset = 0.0, int32_t Points = 120) {
    const fs::path p = Dir / Name;
    writeFile(p, responseText(Points, Offset));
    return p.string();
  }
  // One import job, run to its end.
  void Import(const std::vector<std::string>& Files) { RunJob([&] { Main->ImportFiles(Files); }); }
  void RunJob(const std::function<void()>& Start) {
    Start();
    ASSERT_TRUE(PumpUntil([this] { return !Main->ImportEngine().IsImporting(); }));
    Pump();
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (TForm_Wek_Base* w : Main->DocWindows()) k.push_back(w->WindowKind());
    return k;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (TForm_Wek_Base* w : Main->DocWindows()) t.push_back(w->Title());
    return t;
  }
  static TForm_WekGraph* Curves(TForm_Wek_Base* W) { return dynamic_cast<TForm_WekGraph*>(W); }
  static int32_t CurveCount(TForm_WekGraph* W) {
    return W->Graph()->GetCurvesZL().GetCount() + W->Graph()->GetCurvesZR().GetCount();
  }
  // The project file's bytes, rewound to the start of the project block.
  static TQStreamer AtProjectBlock(const std::string& File) {
    TQStreamer s = TQStreamer::CreateForRead(File);
    EXPECT_TRUE(s.CheckFileHeader(true));
    s.ReadBlockBegin(1);
    TFileIdInfo info;
    EXPECT_TRUE(s.ReadVersionAndMatchIdentifier(SProjectIdent, info));
    return s;
  }
  // A project file around a project block written by Body.
  std::string WriteProjectFile(const std::string& Name, int32_t Version, const std::function<void(TQStreamer&)>& Body) {
    TQStreamer s = TQStreamer::CreateInMemory();
    s.WriteFileHeader();
    s.WriteBlockBegin(1);
    s.WriteVersionAndIdentifier(SProjectIdent);
    s.WriteBlockBegin(Version);
    Body(s);
    s.WriteBlockEnd();
    s.WriteBlockEnd();
    const fs::path p = Dir / Name;
    const auto b = bytesOf(s);
    writeFile(p, std::string(b.begin(), b.end()));
    return p.string();
  }

  fs::path Dir;
  std::string OldConfig;
  bool HadConfig = false;
  std::unique_ptr<TTestWekMain> Main;
};

TEST_F(MainFormTest, StartWithoutParametersGivesEmptyUnmodifiedProject) {
  Start();
  EXPECT_TRUE(Main->DocWindows().empty());
  EXPECT_EQ(Main->TabControl_Views->count(), 1);
  EXPECT_EQ(Main->TreeView_Project->topLevelItemCount(), 0);
  EXPECT_FALSE(Main->Filer().IsModified());
  EXPECT_EQ(Main->Filer().GetProjectName(), "(new)");
  EXPECT_EQ(Main->TileColumns, 2);
  EXPECT_TRUE(UI.Messages.empty());
}

TEST_F(MainFormTest, WindowsShowTheProgramIcon) {
  Start();
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage im = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(im.pixelColor(32, 40).rgb(), QColor(0x3b, 0x4a, 0x8c).rgb());  // the ground
  EXPECT_EQ(qAlpha(im.pixel(0, 0)), 0);                                     // rounded corner
  Main->NewDocWindow(0, {});
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_EQ(Main->DocWindows()[0]->SubWindow()->windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(MainFormTest, WindowMakersNumberTitlesPerKindAndFileWindows) {
  Start();
  Main->NewDocWindow(0, {});
  Main->NewDocWindow(1, "Group A");
  Main->NewDocWindow(0, "Group A");
  EXPECT_EQ(Main->NewDocWindow(9, {}), nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Cartesian - 1", "Contour - 1", "Cartesian - 2"}));
  EXPECT_TRUE(Main->Filer().IsModified());
  std::vector<TForm_Wek_Base*> inTree;
  CollectTreeWindows(Main->TreeView_Project, false, inTree);
  EXPECT_EQ(inTree.size(), 3u);
  // Graph kinds map to window kinds; unknown graph kinds make nothing.
  const int64_t stamp = Main->CreateWindowForImport(0, {});
  ASSERT_NE(stamp, 0);
  EXPECT_EQ(Main->CreateWindowForImport(7, {}), 0);
  const int64_t balloon = Main->CreateWindowForImport(3, {});
  EXPECT_NE(balloon, 0);
  const int64_t contour = Main->CreateWindowForImport(2, {});
  EXPECT_NE(contour, 0);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 1, 0, 0, 4, 1}));
  Main->CloseWindowsOfGraph(static_cast<uint64_t>(stamp));
  Main->CloseWindowsOfGraph(static_cast<uint64_t>(balloon));
  Main->CloseWindowsOfGraph(static_cast<uint64_t>(contour));
  // The tree's check of one window says what the window list says, also of windows going.
  const std::vector<TForm_Wek_Base*> docs = Main->DocWindows();
  EXPECT_EQ(docs.size(), 3u);
  for (QMdiSubWindow* s : Main->MdiArea->subWindowList())
    if (auto* w = dynamic_cast<TForm_Wek_Base*>(s->widget())) {
      EXPECT_EQ(Main->IsDocWindow(w), std::find(docs.begin(), docs.end(), w) != docs.end()) << w->Title();
    }
  EXPECT_FALSE(Main->IsDocWindow(nullptr));
  Pump();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(MainFormTest, ImportProgressAndSwitches) {
  struct Row {
    int64_t Total, Done;
    int32_t Percent;
  };
  for (const Row& r : {Row{0, 0, 0}, Row{-3, 2, 0}, Row{3, 1, 33}, Row{3, 2, 67}, Row{8, 1, 12}, Row{4, 4, 100}}) {
    EXPECT_EQ(ImportProgressPercent(r.Total, r.Done), r.Percent) << r.Total << " " << r.Done;
  }
  for (const char* s : {"-automation", "/EMBEDDING", "-RegServer", "/unregserver"}) EXPECT_TRUE(IsNoFileSwitch(s)) << s;
  for (const char* s : {"automation", "-auto", "file.txt", "-"}) EXPECT_FALSE(IsNoFileSwitch(s)) << s;
  EXPECT_EQ(WindowKindOfGraphKind(0), 0);
  EXPECT_EQ(WindowKindOfGraphKind(1), 3);
  EXPECT_EQ(WindowKindOfGraphKind(2), 1);
  EXPECT_EQ(WindowKindOfGraphKind(3), 4);
  EXPECT_EQ(WindowKindOfGraphKind(4), -1);
}

// The whole road: a generated text file, its curves in a Cartesian window, the
// project saved, a new project, the project opened again with the same curves.
// Contour data asked for by an import get a contour window, which keeps them through a project.
TEST_F(MainFormTest, ContourWindowForImportKeepsItsDataInProjects) {
  Start();
  const int64_t stamp = Main->CreateWindowForImport(2, "Group C");
  ASSERT_NE(stamp, 0);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{1}));
  auto* w = dynamic_cast<TForm_WekContour*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->SourceContour(), nullptr);
  EXPECT_EQ(static_cast<int64_t>(w->SourceContour()->Stamp), stamp);
  w->FillTestSignal(1);
  w->SetNotes("two metres");
  const std::string project = (Dir / "contour.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{1}));
  w = dynamic_cast<TForm_WekContour*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SourceContour()->GetData().GetCount(), 37);
  EXPECT_EQ(w->SourceContour()->GetData().GetCurve(0)->Count, 1000);
  EXPECT_EQ(w->GetNotes(), "two metres");
  EXPECT_TRUE(UI.Messages.empty());
}

// A file dropped on a contour page goes into the graph under the cursor, as on a curves
// window; with the notes page shown there is none, and the file opens a window of its own.
TEST_F(MainFormTest, FilesDroppedOnAContourPageGoIntoItsGraph) {
  Start();
  ASSERT_NE(Main->CreateWindowForImport(2, {}), 0);
  auto* w = dynamic_cast<TForm_WekContour*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  w->SubWindow()->showMaximized();
  Pump();
  std::string t = "Data_Format=LeveldB\nData_Domain=Frequency\nGraph_Type=Contour\n";
  for (int32_t i = 0; i < 8; ++i) {
    t += num(100.0 + 10.0 * i);
    for (int32_t k = 0; k < 5; ++k) t += " " + num(k + i / 10.0);
    t += "\n";
  }
  const fs::path file = Dir / "grid.txt";
  writeFile(file, t);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  // Dropped through Qt's drag events, as a file manager's drop arrives.
  const auto dropOn = [&](QWidget* Target) {
    const QPoint at = Target->rect().center();
    QCursor::setPos(Target->mapToGlobal(at));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    RunJob([] { Pump(); });
  };
  TQGraph_Contour* contour = w->SourceContour();
  ASSERT_NE(contour, nullptr);
  const QPoint probe = contour->mapToGlobal(QPoint(1, 1));
  QCursor::setPos(probe);
  if (QCursor::pos() != probe) GTEST_SKIP() << "no cursor position on this platform";
  dropOn(contour);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(contour->GetData().GetCount(), 5);
  EXPECT_TRUE(UI.Messages.empty());

  w->PageControl()->setCurrentIndex(0);
  Pump();
  dropOn(w->PageControl()->currentWidget());
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(contour->GetData().GetCount(), 5);
}

TEST_F(MainFormTest, ImportSaveNewOpenKeepsCurves) {
  Start();
  Import({Sample("speaker.txt")});
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CurveCount(w), 1);
  TCurveDataGraph* c = w->Graph()->GetCurvesZL().First();
  ASSERT_EQ(c->Count, 120);
  const double x0 = c->GetX(0), xn = c->GetX(119);
  TComplex v50;
  c->GetScaledValue(50, false, v50);
  EXPECT_NEAR(x0, 20.0, 1e-6);
  EXPECT_NEAR(xn, 20000.0, 1e-2);
  EXPECT_EQ(w->Legend()->GetLineCount(false), 1);
  EXPECT_TRUE(UI.Messages.empty());
  EXPECT_TRUE(Main->Filer().IsModified());
  const QImage shot = Main->grab().toImage();
  if (const char* out = std::getenv("KELO_MAIN_PNG")) shot.save(out);

  auto* note = w->Graph()->Annotations.AddNew<TGraphAnnot>(w->Graph(), "Resonance");
  note->PosX = 0.3;
  note->Param().Shape = ash_Ellipse;
  note->UpdateView();

  const std::string project = (Dir / "p.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  EXPECT_FALSE(Main->Filer().IsModified());
  Main->Filer().NewProject();
  EXPECT_TRUE(Main->DocWindows().empty());
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  w = Curves(Main->DocWindows()[0]);
  ASSERT_EQ(CurveCount(w), 1);
  c = w->Graph()->GetCurvesZL().First();
  ASSERT_EQ(c->Count, 120);
  EXPECT_DOUBLE_EQ(c->GetX(0), x0);
  EXPECT_DOUBLE_EQ(c->GetX(119), xn);
  TComplex back;
  c->GetScaledValue(50, false, back);
  EXPECT_DOUBLE_EQ(back.Re, v50.Re);
  EXPECT_DOUBLE_EQ(back.Im, v50.Im);
  EXPECT_EQ(w->Legend()->GetLineCount(false), 1);
  ASSERT_EQ(w->Graph()->Annotations.Count(), 1);
  const TGraphAnnot& back_note = *w->Graph()->Annotations[0];
  EXPECT_EQ(back_note.Param().Text, "Resonance");
  EXPECT_EQ(back_note.Param().Shape, ash_Ellipse);
  EXPECT_NEAR(back_note.PosX, 0.3, 0.01);  // stored from the pixel place of the last layout
  EXPECT_EQ(Main->TabControl_Views->count(), 1);
  EXPECT_EQ(Main->TreeView_Project->topLevelItemCount(), 1);
  EXPECT_FALSE(Main->Filer().IsModified());
  EXPECT_TRUE(UI.Messages.empty());
}

// What an annotation box shows after its window was read back: the project reopened, and a
// copy of the window (as "Duplicate graph" makes).
TEST_F(MainFormTest, ReopenedAndCopiedGraphsShowTheirAnnotationTexts) {
  Start();
  TForm_WekGraph* w = Curves(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  auto* note = w->Graph()->Annotations.AddNew<TGraphAnnot>(w->Graph(), "1");
  TAnnotParamClass p = note->Param();
  TAnnotTextView editor;
  editor.SetPlainText("Applied text");
  p.SaveFromView(editor);
  note->SetParams(p);
  ASSERT_EQ(note->View().PlainText(), "Applied text");

  const std::string project = (Dir / "notes.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  w = Curves(Main->DocWindows()[0]);
  ASSERT_EQ(w->Graph()->Annotations.Count(), 1);
  EXPECT_EQ(w->Graph()->Annotations[0]->View().PlainText(), "Applied text");

  TForm_WekGraph* copy = Curves(Main->NewDocWindow(0, {}));
  ASSERT_NE(copy, nullptr);
  copy->AssignFrom(w, "");
  ASSERT_EQ(copy->Graph()->Annotations.Count(), 1);
  EXPECT_EQ(copy->Graph()->Annotations[0]->View().PlainText(), "Applied text");
}

// A project with long curves: the file holds the same bytes as the project
// written to memory (curve samples go to the file from where they are), and a
// save or an open cancelled in its progress dialog changes nothing.
TEST_F(MainFormTest, LongCurvesSaveTheSameBytesAndCancelledSaveOrOpenChangeNothing) {
  Start();
  auto* w = Curves(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  // Over 8 MB: the file is written in several pieces.
  constexpr int32_t n = 600000;
  TCurveDataGraph* c = w->Graph()->NewCurveZL(n, false, "long", false);
  for (int32_t i = 0; i < n; ++i) c->AddPoint(1e-3 * (i + 1), std::sin(1e-3 * i), 0.0);
  c->UpdateXRange();
  Pump();
  TQStreamer memory = TQStreamer::CreateInMemory();
  Main->Filer().SaveProject(memory);
  const std::string expected(reinterpret_cast<const char*>(memory.GetMemory()), size_t(memory.GetSize()));
  ASSERT_GT(expected.size(), size_t{9} << 20);

  const TProgressJobTestScope progressScope;
  std::vector<std::string> shown;
  SetProgressJobDelay(0);
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl&) { shown.push_back(D.labelText().toStdString()); });
  const std::string project = (Dir / "long.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  EXPECT_TRUE(fileBytes(project.c_str()) == expected);
  EXPECT_EQ(shown, std::vector<std::string>{"Saving the project\n" + project});
  EXPECT_FALSE(Main->Filer().IsModified());

  // Cancelled when the bytes are on disk, before they replace the file.
  c->SetPoint(0, 1e-3, 5.0, 0.0);
  Main->Filer().SetModified();
  TProgressJobControl* job = nullptr;
  SetProgressJobShownHook([&](QProgressDialog&, TProgressJobControl& J) { job = &J; });
  SetSaveBeforeReplaceHook([&](const std::string&) { job->Cancel(); });
  EXPECT_FALSE(Main->Filer().SaveProjectTo(project));
  SetSaveBeforeReplaceHook(nullptr);
  EXPECT_TRUE(fileBytes(project.c_str()) == expected);
  for (const auto& e : fs::directory_iterator(Dir))
    EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos) << e.path();
  EXPECT_TRUE(Main->Filer().IsModified());
  EXPECT_EQ(Main->Filer().FileName, project);

  // An open cancelled while reading leaves the project as it is.
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl& J) {
    shown.push_back(D.labelText().toStdString());
    J.Cancel();
  });
  shown.clear();
  EXPECT_FALSE(Main->Filer().OpenProject(project));
  EXPECT_EQ(shown, std::vector<std::string>{"Reading the project file\n" + project});
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_EQ(Curves(Main->DocWindows()[0])->Graph()->GetCurvesZL().First(), c);
  EXPECT_TRUE(Main->Filer().IsModified());

  SetProgressJobShownHook(nullptr);
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  TCurveDataGraph* back = Curves(Main->DocWindows()[0])->Graph()->GetCurvesZL().First();
  ASSERT_EQ(back->Count, n);
  EXPECT_DOUBLE_EQ(back->GetX(n - 1), 1e-3 * n);
  EXPECT_FALSE(Main->Filer().IsModified());
  EXPECT_TRUE(UI.Messages.empty());
}

// A form with a long curve saves and opens under the progress dialog: the file
// holds the bytes of the form written to memory, and a save or open cancelled
// there changes nothing (old file, window's name and title, windows, recent list).
TEST_F(MainFormTest, LongFormSavesTheSameBytesAndCancelledSaveOrOpenChangeNothing) {
  Start();
  auto* w = Curves(Main->NewDocWindow(0, {}));
  ASSERT_NE(w, nullptr);
  MdiAreaActivate(w);
  // Over 8 MB: the file is written in several pieces.
  constexpr int32_t n = 600000;
  TCurveDataGraph* c = w->Graph()->NewCurveZL(n, false, "long", false);
  for (int32_t i = 0; i < n; ++i) c->AddPoint(1e-3 * (i + 1), std::cos(1e-3 * i), 0.0);
  c->UpdateXRange();
  Pump();

  const TProgressJobTestScope progressScope;
  std::vector<std::string> shown;
  SetProgressJobDelay(0);
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl&) {
    shown.push_back(D.windowTitle().toStdString() + ": " + D.labelText().toStdString());
  });
  const std::string form = (Dir / "long.kelf").string();
  Main->SaveActiveForm(form);
  EXPECT_EQ(shown, std::vector<std::string>{"Saving form: Saving the form\n" + form});
  EXPECT_EQ(w->Title(), "long");
  // The block names the file: written to memory after the save, it is the file.
  TQStreamer memory = TQStreamer::CreateInMemory();
  Main->WriteFormStream(memory, w);
  const std::string expected(reinterpret_cast<const char*>(memory.GetMemory()), size_t(memory.GetSize()));
  ASSERT_GT(expected.size(), size_t{9} << 20);
  EXPECT_TRUE(fileBytes(form.c_str()) == expected);

  // Save as another, existing form, cancelled when the bytes are on disk just
  // before they replace it; then cancelled at once.
  const std::string other = (Dir / "other.kelf").string();
  writeFile(Dir / "other.kelf", "the old form");
  c->SetPoint(0, 1e-3, 5.0, 0.0);
  TProgressJobControl* job = nullptr;
  SetProgressJobShownHook([&](QProgressDialog&, TProgressJobControl& J) { job = &J; });
  SetSaveBeforeReplaceHook([&](const std::string&) { job->Cancel(); });
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Main->SaveActiveForm(other);
    EXPECT_EQ(fileBytes(other.c_str()), "the old form");
    for (const auto& e : fs::directory_iterator(Dir))
      EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos) << e.path();
    EXPECT_EQ(w->FormFileName(), form);
    EXPECT_EQ(w->Title(), "long");
    const std::vector<std::string> recent = Main->RecentMenu->Files2();
    EXPECT_EQ(std::find(recent.begin(), recent.end(), other), recent.end());
    SetSaveBeforeReplaceHook(nullptr);
    SetProgressJobShownHook([&](QProgressDialog&, TProgressJobControl& J) { J.Cancel(); });
  }

  // An open cancelled while reading makes no window, says nothing and keeps
  // the recent entry, whether opened directly or from the recent list.
  shown.clear();
  SetProgressJobShownHook([&](QProgressDialog& D, TProgressJobControl& J) {
    shown.push_back(D.windowTitle().toStdString() + ": " + D.labelText().toStdString());
    J.Cancel();
  });
  bool cancelled = false;
  EXPECT_FALSE(Main->OpenFormFile(form, &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(shown, std::vector<std::string>{"Opening form: Reading the form file\n" + form});
  for (QAction* a : Main->RecentMenu->MenuItems())
    if (a->text().contains("long.kelf")) a->trigger();
  EXPECT_EQ(shown.size(), 2u);
  const std::vector<std::string> recent = Main->RecentMenu->Files2();
  EXPECT_NE(std::find(recent.begin(), recent.end(), form), recent.end());
  EXPECT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_TRUE(UI.Messages.empty());

  SetProgressJobShownHook(nullptr);
  ASSERT_TRUE(Main->OpenFormFile(form));
  Pump();
  ASSERT_EQ(Main->DocWindows().size(), 2u);
  TCurveDataGraph* back = Curves(Main->DocWindows()[1])->Graph()->GetCurvesZL().First();
  ASSERT_EQ(back->Count, n);
  EXPECT_DOUBLE_EQ(back->GetX(n - 1), 1e-3 * n);
  TComplex v;
  back->GetPoint(n / 2, v);
  EXPECT_DOUBLE_EQ(v.Re, std::cos(1e-3 * (n / 2)));
  EXPECT_TRUE(UI.Messages.empty());
}

// Opening a project builds its windows under the progress dialog: Cancel while
// they are built leaves the project open before (a changed one, kept only in
// memory) as it was, without a message; an open run through gives back the
// saved project byte for byte.
TEST_F(MainFormTest, OpenCancelledWhileBuildingWindowsKeepsTheProjectAndAFullOpenEqualsTheSaved) {
  Start();
  constexpr int32_t n = 600000;  // over 4 MB a block: read in several parts
  auto fill = [&](double Phase) {
    for (int w = 0; w < 2; ++w) {
      auto* win = Curves(Main->NewDocWindow(0, {}));
      TCurveDataGraph* c = win->Graph()->NewCurveZL(n, false, "curve " + std::to_string(w), false);
      for (int32_t i = 0; i < n; ++i) c->AddPoint(1e-3 * (i + 1), std::sin(1e-3 * i + Phase), 0.0);
      c->UpdateXRange();
    }
    Pump();
  };
  fill(0.0);
  const std::string project = (Dir / "saved.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  const std::string saved = fileBytes(project.c_str());

  // Another project, changed and never saved.
  Main->Filer().NewProject();
  fill(1.0);
  Main->Filer().SetModified();
  TQStreamer before = TQStreamer::CreateInMemory();
  Main->Filer().SaveProject(before);
  const std::string beforeBytes(reinterpret_cast<const char*>(before.GetMemory()), size_t(before.GetSize()));
  const std::string beforeName = Main->Filer().FileName;

  const TProgressJobTestScope progressScope;
  SetProgressJobDelay(0);
  for (int cancelAt : {1, 4, 9}) {
    SCOPED_TRACE(cancelAt);
    int polls = 0, shown = 0;
    std::vector<std::string> stages;
    SetProgressJobShownHook([&](QProgressDialog&, TProgressJobControl&) { ++shown; });
    SetProgressJobPollHook([&](TProgressJobControl& J) {
      stages.push_back(J.Stage());
      if (++polls == cancelAt) J.Cancel();
    });
    EXPECT_FALSE(Main->Filer().OpenProject(project));
    EXPECT_EQ(polls, cancelAt);
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), "Building the windows");
    Pump();
    EXPECT_TRUE(UI.Messages.empty());
    EXPECT_TRUE(Main->Filer().IsModified());
    EXPECT_EQ(Main->Filer().FileName, beforeName);
    ASSERT_EQ(Main->DocWindows().size(), 2u);
    TQStreamer after = TQStreamer::CreateInMemory();
    Main->Filer().SaveProject(after);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(after.GetMemory()), size_t(after.GetSize())) == beforeBytes);
  }
  // The hooks hold the loop's counters.
  SetProgressJobPollHook(nullptr);
  SetProgressJobShownHook(nullptr);

  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  EXPECT_FALSE(Main->Filer().IsModified());
  EXPECT_EQ(Main->Filer().FileName, project);
  ASSERT_EQ(Main->DocWindows().size(), 2u);
  TQStreamer again = TQStreamer::CreateInMemory();
  Main->Filer().SaveProject(again);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(again.GetMemory()), size_t(again.GetSize())) == saved);
  const QImage shot = Main->grab().toImage();
  if (const char* out = std::getenv("KELO_OPEN_PNG")) shot.save(out);
  EXPECT_TRUE(UI.Messages.empty());
}

// The memory the allocator holds, as a test sets it (0: the real one).
uint64_t gHeldForTest = 0;
uint64_t heldForTest() { return gHeldForTest; }

TEST_F(MainFormTest, AProjectOfMoreWindowsThanMemoryAllowsIsNotOpenedAndTheProjectStays) {
  // A project file may name 10^5 windows, at about a megabyte each: one that memory does not hold
  // ended with the program killed for want of memory. It now ends with the memory message
  // before a window beyond the limit is made, and the project that was open comes back.
  Start();
  for (int w = 0; w < 3; ++w) {
    auto* win = Curves(Main->NewDocWindow(0, {}));
    TCurveDataGraph* c = win->Graph()->NewCurveZL(100, false, "curve " + std::to_string(w), false);
    for (int32_t i = 0; i < 100; ++i) c->AddPoint(i + 1.0, i, 0.0);
    c->UpdateXRange();
  }
  Pump();
  const std::string project = (Dir / "three.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  Curves(Main->NewDocWindow(0, {}));
  Main->Filer().SetModified();
  Pump();
  TQStreamer before = TQStreamer::CreateInMemory();
  Main->Filer().SaveProject(before);
  const std::string beforeBytes(reinterpret_cast<const char*>(before.GetMemory()), size_t(before.GetSize()));

  // Less left under the limit than a window takes (room for a curve's points still).
  gHeldForTest = GetMemoryLimit() - kWindowMemory / 2;
  SetCommittedMemoryProbe(heldForTest);
  const bool opened = Main->Filer().OpenProject(project);
  SetCommittedMemoryProbe(nullptr);
  EXPECT_FALSE(opened);
  Pump();
  ASSERT_FALSE(UI.Messages.empty());
  EXPECT_NE(UI.Messages.back().find("Process allocates more memory than specified in Preferences."),
            std::string::npos)
      << UI.Messages.back();
  EXPECT_TRUE(Main->Filer().IsModified());
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  TQStreamer after = TQStreamer::CreateInMemory();
  Main->Filer().SaveProject(after);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(after.GetMemory()), size_t(after.GetSize())) == beforeBytes);

  // With room, the same file opens.
  UI.Messages.clear();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  EXPECT_EQ(Main->DocWindows().size(), 3u);
  EXPECT_TRUE(UI.Messages.empty());
}

// A directivity file asking for a polar graph opens a polar curves window, and
// the window comes back as one after saving and opening the project.
// Files of other measurement systems go through the reader library next to the program:
// a stereo WAVE file becomes two impulse responses, an MLSSA file a frequency response.
TEST_F(MainFormTest, WaveAndMlssaFilesOpenAsGraphs) {
  Start();
  ASSERT_TRUE(IsReaderLibraryLoaded()) << "Gravik.so is built next to the program and its tests";
  tolu::fixture::TWave wave;
  wave.Channels = 2;
  wave.Frames = 4800;
  wave.Sample = [](int64_t i, int c) { return (c == 0 ? 0.5 : -0.25) * std::exp(-i / 300.0); };
  const fs::path wav = Dir / "room.wav";
  ASSERT_TRUE(tolu::fixture::WriteFile(wav.string(), tolu::fixture::Make(wave)));
  tolu::fixture::TMlssaFrq frq;
  frq.Points = tolu::fixture::Ramp(513, 0.01f);
  const fs::path mlssa = Dir / "tweeter.frq";
  ASSERT_TRUE(tolu::fixture::WriteFile(mlssa.string(), tolu::fixture::Make(frq)));

  Import({wav.string()});
  EXPECT_TRUE(UI.Messages.empty());
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CurveCount(w), 2);
  const TCurveDataGraph* c = w->Graph()->GetCurvesZL().First();
  ASSERT_EQ(c->Count, 4800);
  EXPECT_NEAR(c->GetX(4799), 4799 / 48000.0, 1e-12);
  TComplex v;
  c->GetScaledValue(0, false, v);
  EXPECT_NEAR(std::fabs(v.Re), 0.5, 1e-4);

  Import({mlssa.string()});
  EXPECT_TRUE(UI.Messages.empty());
  ASSERT_EQ(Main->DocWindows().size(), 2u);
  w = Curves(Main->DocWindows()[1]);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CurveCount(w), 1);
  c = w->Graph()->GetCurvesZL().First();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Count, 512);  // the point at 0 Hz is dropped
  EXPECT_NEAR(c->GetX(0), 9.765625, 1e-9);
}

// A four-channel recording as a streaming recorder leaves it (extensible format, 20 valid
// bits in 24, the data chunk's size never written): four impulse responses in channel order,
// named by the file and the channel's number.
TEST_F(MainFormTest, UnclosedFourChannelWaveOpensInChannelOrder) {
  Start();
  ASSERT_TRUE(IsReaderLibraryLoaded());
  tolu::fixture::TWave wave;
  wave.Channels = 4;
  wave.Extensible = true;
  wave.Bits = 24;
  wave.ValidBits = 20;
  wave.Rate = 96000;
  wave.Frames = 960;
  wave.DataSize = 0;
  wave.Sample = [](int64_t i, int c) { return (c + 1) / 8.0 * std::exp(-i / 100.0); };
  const fs::path wav = Dir / "array.wav";
  ASSERT_TRUE(tolu::fixture::WriteFile(wav.string(), tolu::fixture::Make(wave)));
  Import({wav.string()});
  EXPECT_TRUE(UI.Messages.empty());
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(CurveCount(w), 4);
  const TCurveDataListGraph& list = w->Graph()->GetCurvesZL();
  for (int32_t k = 0; k < 4; ++k) {
    const TCurveDataGraph* c = list.GetCurve(k);
    ASSERT_EQ(c->Count, 960);
    EXPECT_NEAR(c->GetX(959), 959 / 96000.0, 1e-12);
    TComplex v;
    c->GetScaledValue(0, false, v);
    EXPECT_NEAR(std::fabs(v.Re), (k + 1) / 8.0, 1e-5) << "curve " << k;
    EXPECT_EQ(c->GetLegend(), "array.wav, " + std::to_string(k + 1));
  }
}

TEST_F(MainFormTest, PolarDataOpensPolarCurvesWindow) {
  Start();
  std::string t = "Data_Format=LeveldB\nData_Domain=Angle\nGraph_Type=Polar\n";
  for (int32_t a = -180; a <= 180; a += 10) t += num(a) + " " + num(80.0 - 6.0 * (1.0 - std::cos(a * M_PI / 180.0))) + "\n";
  const fs::path file = Dir / "polar.txt";
  writeFile(file, t);
  Import({file.string()});
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{3}));
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Graph()->GetGraphKind(), gk_Polar);
  ASSERT_EQ(CurveCount(w), 1);
  const std::string project = (Dir / "polar.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{3}));
  w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Graph()->GetGraphKind(), gk_Polar);
  EXPECT_EQ(CurveCount(w), 1);
}

TEST_F(MainFormTest, ProjectWritesBalloonWindowsLastAndReadsThemBack) {
  Start();
  Main->NewDocWindow(4, {});
  Main->NewDocWindow(0, "Folder");
  Main->NewDocWindow(1, {});
  Main->NewDocWindow(3, {});
  Main->DocWindows()[2]->SetDocTitle("My contour");
  Main->TileColumns = 3;
  const std::string project = (Dir / "kinds.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));

  // The block: three windows, the fields between, then the balloon.
  TQStreamer s = AtProjectBlock(project);
  EXPECT_EQ(s.ReadBlockBegin(ProjectBlockVersion), ProjectBlockVersion);
  int32_t n = 0, kind = -1;
  s.ReadInteger(n);
  ASSERT_EQ(n, 3);
  std::vector<int32_t> kinds;
  TWekWindowSettings ws;
  for (int32_t i = 0; i < n; ++i) {
    s.ReadInteger(kind);
    kinds.push_back(kind);
    ReadWindowBlock(s, ws, true);
    if (kind == 0 || kind == 1 || kind == 3) {  // the curves or contour window's own block
      s.ReadBlockBegin(1);
      s.ReadBlockEnd();
    }
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 3}));
  int32_t columns = 0;
  s.ReadInteger(columns);
  EXPECT_EQ(columns, 3);

  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 1, 3, 4}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Cartesian - 1", "My contour", "Polar - 1", "Balloon - 1"}));
  EXPECT_EQ(Main->TileColumns, 3);
  std::vector<TForm_Wek_Base*> inTree;
  CollectTreeWindows(Main->TreeView_Project, false, inTree);
  EXPECT_EQ(inTree.size(), 4u);
  EXPECT_TRUE(UI.Messages.empty());
  // Saved again, the placeholders write what they read.
  const std::string again = (Dir / "again.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(again));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(again));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Cartesian - 1", "My contour", "Polar - 1", "Balloon - 1"}));
}

TEST_F(MainFormTest, ABalloonFileOpensABalloonWindowThatProjectsKeep) {
  Start();
  const fs::path file = Dir / "balloon.txt";
  writeFile(file, balloonText());
  Import({file.string()});
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{4}));
  auto* w = dynamic_cast<TForm_WekBallon*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->List().GetCount(), 62);
  TQGraph_Ballon* g = w->Graph();
  EXPECT_EQ(g->GetDisplayType(), bt_LeveldB);
  EXPECT_EQ(g->Data().GetPointCount(), 62);
  EXPECT_EQ(g->Data().GetTriangleCount(), 2 * 62 - 4);
  EXPECT_NEAR(g->Data().GetAbscissa(), 1000.0, 1e-9);  // the geometric middle of 250 Hz .. 4 kHz
  TRange shown = g->GetReadout();
  EXPECT_LE(shown.Min, 70.0 + 1e-9);
  EXPECT_GE(shown.Max, 90.0 - 1e-9);
  EXPECT_NEAR(g->Data().GetDisplayValue(bt_LeveldB, 0).Re, 90.0, 1e-6);  // +z
  // The projection is in the file's units and shows all directions through the pole.
  TForm_BallonGraph* f = w->OriginalForm();
  EXPECT_EQ(f->Graph_Contour->GetAxisUnitType(ai_X, 0), ut_Frequency);
  EXPECT_EQ(f->Graph_Contour->GetData().GetCount(), f->Scan.NumPoints);
  ASSERT_NE(f->CurveOf(TForm_BallonGraph::cs_AbscMain), nullptr);
  EXPECT_EQ(f->CurveOf(TForm_BallonGraph::cs_AbscMain)->GetPointCount(), 5);
  TBallonScanRec scan = f->Scan;
  scan.Abscissa = 4000.0;
  f->ApplyScanValues(scan, g->Data().GetRotation());
  EXPECT_NEAR(g->Data().GetAbscissa(), 4000.0, 1e-9);

  const std::string project = (Dir / "balloon.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{4}));
  w = dynamic_cast<TForm_WekBallon*>(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  g = w->Graph();
  EXPECT_EQ(w->List().GetCount(), 62);
  EXPECT_EQ(g->Data().GetTriangleCount(), 2 * 62 - 4);
  EXPECT_NEAR(g->Data().GetAbscissa(), 4000.0, 1e-9);
  EXPECT_NEAR(w->OriginalForm()->Scan.Abscissa, 4000.0, 1e-9);
  EXPECT_EQ(w->OriginalForm()->Graph_Contour->GetData().GetCount(), scan.NumPoints);
  EXPECT_EQ(g->Data().Points[0]->Curves.size(), 1u);  // found its curve again
  EXPECT_NEAR(g->Data().GetDisplayValue(bt_LeveldB, 0).Re, 90.0, 1e-6);
  EXPECT_TRUE(UI.Messages.empty());
}

TEST_F(MainFormTest, OlderProjectBlocks) {
  Start();
  auto placeholder = [](TQStreamer& S, int32_t Kind, const std::string& Title, uint64_t Id) {
    TWekWindowSettings w;
    InitWindowSettings(w, Kind);
    w.Title = Title;
    w.WindowId = Id;
    w.StoredBounds = TRect{10, 10, 309, 209};
    S.WriteInteger(Kind);
    return w;
  };
  QTreeWidget tree;
  // Version 5: reserved bytes after each kind, 4 and 1 reserved bytes after
  // the list, tile columns, the tree, and the obsolete string block.
  const std::string v5 = WriteProjectFile("v5.kelo", 5, [&](TQStreamer& S) {
    S.WriteInteger(1);
    TWekWindowSettings w = placeholder(S, 1, "Old contour", 77);
    S.WriteReserved(4);
    WriteWindowBlock(S, w);
    S.WriteReserved(4);
    S.WriteReserved(1);
    S.WriteInteger(0);  // tile columns 0 reads as 2
    SaveTree(&tree, S);
    S.WriteBlockBegin(1);
    S.WriteInteger(2);
    S.WriteString("one");
    S.WriteString("two");
    S.WriteBlockEnd();
  });
  ASSERT_TRUE(Main->Filer().OpenProject(v5));
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Old contour"}));
  EXPECT_EQ(Main->TileColumns, 2);
  EXPECT_EQ(Main->TabControl_Views->count(), 1);  // made after reading
  EXPECT_TRUE(UI.Messages.empty()) << (UI.Messages.empty() ? "" : UI.Messages[0]);

  // Version 8: no reserved bytes per entry, 1 reserved byte, no views.
  const std::string v8 = WriteProjectFile("v8.kelo", 8, [&](TQStreamer& S) {
    S.WriteInteger(2);
    WriteWindowBlock(S, placeholder(S, 5, "Old editor", 5));
    // The editor's own block, in its first version.
    S.WriteBlockBegin(1);
    S.WriteString("");
    S.WriteInteger(2);
    S.WriteString(SEditorDocumentIdentifier);
    TRichDocument doc;
    doc.SetPlainText("old text");
    const std::vector<uint8_t> bytes = doc.SaveToBytes();
    S.WriteBlockBegin(1);
    S.WriteInteger(static_cast<int32_t>(bytes.size()));
    S.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    S.WriteBlockEnd();
    S.WriteBlockEnd();
    WriteWindowBlock(S, placeholder(S, 2, "Old driver", 6));
    S.WriteReserved(1);
    S.WriteInteger(4);
    SaveTree(&tree, S);
  });
  ASSERT_TRUE(Main->Filer().OpenProject(v8));
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Old editor", "Old driver"}));
  EXPECT_EQ(Main->TileColumns, 4);
  EXPECT_EQ(Main->TabControl_Views->count(), 1);
  std::vector<TForm_Wek_Base*> inTree;
  CollectTreeWindows(Main->TreeView_Project, false, inTree);
  EXPECT_EQ(inTree.size(), 2u);
  EXPECT_TRUE(UI.Messages.empty());
}

// A CLIO 10 sine file goes through the import plug-in built next to the program, as a user's
// import does: its curves land in curves windows with their legends and units.
TEST_F(MainFormTest, ImportsClio10FilesThroughThePlugin) {
  Start();
  ASSERT_GT(PluginCount(), 0) << "KeloImport_Devices.so is built next to the test program";
  kelo::devices::testing::TClio10Fixture f{.Selection = 2, .QuantityA = 3, .QuantityB = 0, .Distortion = 1,
                                            .Points = 30, .Blocks = 5};
  const fs::path file = Dir / "Woofer 9000 4500.sin";
  writeFile(file, f.Bytes());
  Import({file.string()});
  EXPECT_TRUE(UI.Messages.empty()) << (UI.Messages.empty() ? "" : UI.Messages.back());
  // The default preferences ask for the THD and the 2nd to 4th harmonics.
  std::vector<std::string> legends;
  for (TForm_Wek_Base* win : Main->DocWindows()) {
    TForm_WekGraph* w = Curves(win);
    ASSERT_NE(w, nullptr);
    for (auto* list : {&w->Graph()->GetCurvesZL(), &w->Graph()->GetCurvesZR()})
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        const TCurveDataGraph* c = list->GetCurve(i);
        EXPECT_EQ(c->Count, 30);
        legends.push_back(c->GetLegend());
      }
  }
  std::sort(legends.begin(), legends.end());
  EXPECT_EQ(legends, (std::vector<std::string>{"Woofer 9000 4500.sin", "Woofer 9000 4500.sin",
                                               "Woofer 9000 4500.sin - Harmonic 2", "Woofer 9000 4500.sin - Harmonic 3",
                                               "Woofer 9000 4500.sin - Harmonic 4", "Woofer 9000 4500.sin - THD"}));
}

TEST_F(MainFormTest, DamagedProjects) {
  Start();
  Import({Sample("keep.txt")});
  const std::string good = (Dir / "good.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(good));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Cut inside the first window: the project is refused and the open one stays.
  const fs::path cut = Dir / "cut.kelo";
  writeFile(cut, bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(Main->Filer().OpenProject(cut.string()));
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  ASSERT_FALSE(UI.Messages.empty());
  EXPECT_NE(UI.Messages.back().find("Unfortunately unable to open file"), std::string::npos);
  // A window count far beyond what the file holds.
  const std::string huge = WriteProjectFile("huge.kelo", 13, [](TQStreamer& S) { S.WriteInteger(2000000000); });
  EXPECT_FALSE(Main->Filer().OpenProject(huge));
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  // Damage after the window list is a partial read: the windows stay.
  const std::string partial = WriteProjectFile("partial.kelo", 13, [](TQStreamer& S) {
    S.WriteInteger(1);
    TWekWindowSettings w;
    InitWindowSettings(w, 1);
    w.Title = "Kept";
    S.WriteInteger(1);
    WriteWindowBlock(S, w);
    S.WriteInteger(2);
    S.WriteInteger(123456);  // no tree block follows
  });
  UI.Messages.clear();
  EXPECT_TRUE(Main->Filer().OpenProject(partial));
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Kept"}));
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], SPartialReadError);
}

TEST_F(MainFormTest, FormFilesCurrentOlderAndForeign) {
  Start();
  Import({Sample("form.txt", 2.0, 60)});
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_NE(w, nullptr);
  MdiAreaActivate(w);
  const std::string form = (Dir / "one.kelf").string();
  Main->SaveActiveForm(form);
  ASSERT_TRUE(fs::exists(form));
  EXPECT_TRUE(IsFormFile(form));
  EXPECT_EQ(w->FormFileName(), form);
  EXPECT_EQ(w->Title(), "one");

  // The form opens as a new window with its own stamp and the same curves.
  ASSERT_TRUE(Main->OpenFormFile(form));
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0, 0}));
  TForm_WekGraph* copy = Curves(Main->DocWindows()[1]);
  EXPECT_EQ(CurveCount(copy), 1);
  EXPECT_NE(copy->Graph()->Stamp, w->Graph()->Stamp);
  EXPECT_NE(copy->WindowId(), w->WindowId());
  EXPECT_EQ(copy->FormFileName(), form);

  // Older forms start with the older identifier and have no file header.
  TQStreamer old = TQStreamer::CreateInMemory();
  old.WriteString(SOlderFormIdent);
  old.WriteBlockBegin(2);
  old.WriteString("1.0.0 b1");
  old.WriteInteger(1);
  TWekWindowSettings ws;
  InitWindowSettings(ws, 1);
  ws.Title = "From old form";
  WriteWindowBlock(old, ws);
  old.WriteBlockEnd();
  const auto b = bytesOf(old);
  writeFile(Dir / "old.kelf", std::string(b.begin(), b.end()));
  EXPECT_TRUE(IsFormFile((Dir / "old.kelf").string()));
  ASSERT_TRUE(Main->OpenFormFile((Dir / "old.kelf").string()));
  EXPECT_EQ(Titles().back(), "From old form");

  // Something else is refused and makes no window.
  writeFile(Dir / "text.kelf", "not a form");
  EXPECT_FALSE(Main->OpenFormFile((Dir / "text.kelf").string()));
  ASSERT_FALSE(UI.Messages.empty());
  EXPECT_NE(UI.Messages.back().find("File seems to be created by another program"), std::string::npos);
  // A kind nobody makes.
  TQStreamer odd = TQStreamer::CreateInMemory();
  Main->WriteFormStream(odd, w);
  auto ob = bytesOf(odd);
  TQStreamer probe = TQStreamer::CreateInMemory(ob);
  probe.CheckFileHeader(true);
  probe.ReadBlockBegin(3);
  probe.SkipString(0, 0, 1000);
  probe.SkipString(0, 0, 1000);
  const int64_t kindAt = probe.GetPosition();
  ob[static_cast<size_t>(kindAt)] = 42;
  writeFile(Dir / "odd.kelf", std::string(ob.begin(), ob.end()));
  const size_t before = Kinds().size();
  EXPECT_FALSE(Main->OpenFormFile((Dir / "odd.kelf").string()));
  EXPECT_EQ(Kinds().size(), before);
  // A name without the form extension is refused.
  UI.Messages.clear();
  Main->SaveActiveForm((Dir / "x.txt").string());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], SUnableToSave);
}

TEST_F(MainFormTest, CommandLineOpensEveryFileAsItWouldOpenAlone) {
  // The posted start-up runs first: a new project would drop the imported window.
  Start();
  Import({Sample("f.txt")});
  MdiAreaActivate(Main->DocWindows()[0]);
  const std::string form = (Dir / "f.kelf").string();
  Main->SaveActiveForm(form);
  const std::string project = (Dir / "p.kelo").string(), other = (Dir / "q.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  fs::copy_file(project, other);
  const std::string a = Sample("a.txt"), b = Sample("b.txt", 3.0);

  const struct {
    const char* name;
    std::vector<std::string> params;
    std::string project;                 // the project open afterwards
    std::vector<std::string> forms;      // form file of each window, "" for an imported one
    std::vector<int32_t> curves;         // curves of each window
    std::vector<std::string> elsewhere;  // projects for a second instance
  } cases[] = {
      // The project's window was saved as the form.
      {"project and data", {project, a}, project, {form, ""}, {1, 1}, {}},
      {"form and data", {form, a, b}, "", {form, ""}, {1, 2}, {}},
      {"data and form", {b, form, a}, "", {form, ""}, {1, 2}, {}},
      {"data, then projects", {a, project, other}, project, {form, ""}, {1, 1}, {other}},
      {"data only: one job in name order", {b, a}, "", {""}, {2}, {}},
  };
  for (const auto& c : cases) {
    Main = std::make_unique<TTestWekMain>();
    Main->NoteSecondInstances = true;
    Main->show();
    UI.Messages.clear();
    RunJob([&] { Start(c.params); });
    EXPECT_TRUE(UI.Messages.empty()) << c.name << ": " << (UI.Messages.empty() ? "" : UI.Messages[0]);
    EXPECT_EQ(Main->Filer().FileName, c.project) << c.name;
    std::vector<std::string> forms;
    std::vector<int32_t> curves;
    for (TForm_Wek_Base* w : Main->DocWindows()) {
      forms.push_back(w->FormFileName());
      curves.push_back(CurveCount(Curves(w)));
    }
    EXPECT_EQ(forms, c.forms) << c.name;
    EXPECT_EQ(curves, c.curves) << c.name;
    EXPECT_EQ(Main->SecondInstances, c.elsewhere) << c.name;
  }
  // A file that cannot be opened is named; the others open.
  Main = std::make_unique<TTestWekMain>();
  Main->show();
  const std::string bad = (Dir / "bad.txt").string();
  writeFile(bad, "\x01\x02 no data");
  UI.Messages.clear();
  RunJob([&] { Start({project, bad, a}); });
  EXPECT_EQ(Main->Filer().FileName, project);
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("bad.txt"), std::string::npos) << UI.Messages[0];
}

TEST_F(MainFormTest, RecentFormWhoseFileIsGoneIsKeptUnlessRemoved) {
  Start();
  const std::string gone = (Dir / "share" / "gone.kelf").string();
  // Cancel keeps it, No with a cancelled Open dialog keeps it, Yes removes it.
  const struct {
    int answer;
    int dialogs;
    bool kept;
  } cases[] = {{platform::mbCancel, 0, true}, {platform::mbNo, 1, true}, {platform::mbYes, 0, false}};
  for (const auto& c : cases) {
    Main->RecentMenu->AddRecentFile2(gone, gone);
    UI.Messages.clear();
    UI.Answer = c.answer;
    Main->FormOpenPrompts = 0;
    for (QAction* a : Main->RecentMenu->MenuItems())
      if (a->text().contains("gone.kelf")) a->trigger();
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_NE(UI.Messages[0].find("File not found:\n" + gone), std::string::npos) << UI.Messages[0];
    EXPECT_EQ(Main->FormOpenPrompts, c.dialogs);
    const std::vector<std::string> list = Main->RecentMenu->Files2();
    EXPECT_EQ(std::find(list.begin(), list.end(), gone) != list.end(), c.kept) << c.answer;
  }
}

TEST_F(MainFormTest, CommandLineNamesMissingFilesAndFoldersAndImportsTheRest) {
  Start();
  const std::string a = Sample("a.txt"), b = Sample("b b ä.txt", 3.0);
  const std::string missing = (Dir / "typo.txt").string();
  const std::string folder = (Dir / "sub").string();
  fs::create_directory(folder);
  UI.Messages.clear();
  Main->Filer().Params = {missing, a, folder, b};
  RunJob([&] { Main->RunCommandLine(); });
  // One message names both, with the reason; both real files still become curves.
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find(missing + "\nThere is no such file."), std::string::npos) << UI.Messages[0];
  EXPECT_NE(UI.Messages[0].find(folder + "\nThis is a folder, not a file."), std::string::npos) << UI.Messages[0];
  EXPECT_EQ(UI.Messages[0].find("unknown format"), std::string::npos);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(CurveCount(Curves(Main->DocWindows()[0])), 2);

  // Nothing left to open: the message alone, no job.
  Main->Filer().NewProject();
  UI.Messages.clear();
  Main->Filer().Params = {missing};
  Main->RunCommandLine();
  Pump();
  EXPECT_FALSE(Main->ImportEngine().IsImporting());
  EXPECT_EQ(UI.Messages.size(), 1u);
  EXPECT_TRUE(Main->DocWindows().empty());
}

TEST_F(MainFormTest, SettingsRoundTrip) {
  Start();
  Main->ViewFlags = 1 << vf_TreePanel;
  Main->FormsFolder = "/somewhere/forms/";
  Main->Filer().SaveSettings();
  auto second = std::make_unique<TTestWekMain>();
  second->Filer().LoadSettings();
  EXPECT_EQ(second->ViewFlags, 1 << vf_TreePanel);
  EXPECT_EQ(second->FormsFolder, "/somewhere/forms/");
  second->ApplyViewFlags();
  EXPECT_TRUE(second->Panel_Toolbar->isHidden());
}

}  // namespace

namespace {

TEST_F(MainFormTest, CloseAsksForModifiedProjectAndSavesSettings) {
  Start();
  Main->NewDocWindow(0, {});
  ASSERT_TRUE(Main->Filer().IsModified());
  UI.Answer = platform::mbNo;
  EXPECT_FALSE(Main->close());
  EXPECT_TRUE(Main->isVisible());
  EXPECT_EQ(UI.Messages.size(), 1u);
  EXPECT_FALSE(fs::exists(Dir / "config" / "Tumlex" / "Kelo.ini"));
  UI.Answer = platform::mbYes;
  EXPECT_TRUE(Main->close());
  EXPECT_TRUE(fs::exists(Dir / "config" / "Tumlex" / "Kelo.ini"));
  // Teardown frees the windows before the main window goes.
  Main->Teardown();
  EXPECT_TRUE(Main->DocWindows().empty());
  EXPECT_TRUE(Main->MdiArea->subWindowList().isEmpty());
}

TEST_F(MainFormTest, SettingsThatCannotBeSavedOnCloseAreReported) {
  Start();
  // A file where the settings folder belongs: no write can succeed, not even as root.
  fs::remove_all(Dir / "config" / "Tumlex");
  writeFile(Dir / "config" / "Tumlex", "in the way");
  UI.Messages.clear();
  EXPECT_TRUE(Main->close());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_NE(UI.Messages[0].find("unable to save the settings"), std::string::npos) << UI.Messages[0];
  EXPECT_NE(UI.Messages[0].find("Kelo.ini"), std::string::npos) << UI.Messages[0];
  Main->Teardown();
}

}  // namespace

namespace {

TEST_F(MainFormTest, TextHandedOverBecomesGraphs) {
  Start();
  std::string error;
  EXPECT_TRUE(Main->ImportTextNow(responseText(40, 0.0), error)) << error;
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(CurveCount(Curves(Main->DocWindows()[0])), 1);
  EXPECT_FALSE(Main->ImportStreamNow({1, 2, 3}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Kinds().size(), 1u);
  EXPECT_TRUE(Main->ProjectNeedsSaving());
  Main->ClearProjectModified();
  EXPECT_FALSE(Main->ProjectNeedsSaving());
}

}  // namespace

namespace {

TEST_F(MainFormTest, EditorWindowKeepsItsTextInTheProject) {
  Start();
  auto* editor = dynamic_cast<TForm_Editor*>(Main->NewDocWindow(5, {}));
  ASSERT_NE(editor, nullptr);
  editor->Editor()->AddParagraph("Measured with care", 0, 0);
  Pump();
  EXPECT_TRUE(Main->Filer().IsModified());
  const std::string project = (Dir / "report.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{5}));
  editor = dynamic_cast<TForm_Editor*>(Main->DocWindows().front());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Editor()->toPlainText().toStdString(), "Measured with care");
  EXPECT_FALSE(editor->IsReadOnly());
  EXPECT_FALSE(Main->Filer().IsModified());
  EXPECT_TRUE(UI.Messages.empty()) << (UI.Messages.empty() ? "" : UI.Messages[0]);
}

TEST_F(MainFormTest, PrintingAGraphWindowCopiesItsGraphIntoAnEditor) {
  Start();
  ASSERT_NE(Main->NewDocWindow(0, {}), nullptr);
  Pump();
  QAction* print = Main->Actions->Action("Action_File_Print");
  Main->Actions->UpdateAll();
  ASSERT_TRUE(print->isEnabled());
  Main->Actions->Fire(print);
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0, 5}));
  auto* editor = dynamic_cast<TForm_Editor*>(Main->DocWindows().back());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->HasGraphs(0, false));
  EXPECT_EQ(ModalTitles.size(), 1u);  // the note on what happened
}

TEST_F(MainFormTest, ImportingTextWithoutAnEditorOpensOne) {
  Start();
  int asked = 0;
  SetEditorFileChooser([&asked](bool Save, const std::string&, int32_t&, std::string&) {
    asked += Save ? 100 : 1;
    return false;
  });
  QAction* import = Main->Actions->Action("Action_RV_ImportFile");
  Main->Actions->UpdateAll();
  ASSERT_TRUE(import->isEnabled());
  Main->Actions->Fire(import);
  Pump();
  SetEditorFileChooser(nullptr);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{5}));
  EXPECT_EQ(asked, 1);  // the new editor's import asked for its file
}

TEST_F(MainFormTest, WelcomeDocumentOpensUnlessSkipped) {
  const fs::path welcome = fs::path(SettingsProgramFolder()) / SWelcomeDocument;
  if (fs::exists(welcome)) GTEST_SKIP() << "a start document lies beside the tests";
  writeFile(welcome, "{\\rtf1 Welcome}");
  struct Remove {
    fs::path p;
    ~Remove() { fs::remove(p); }
  } remove{welcome};
  Start();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{5}));
  EXPECT_FALSE(Main->Filer().IsModified());
  auto* editor = dynamic_cast<TForm_Editor*>(Main->DocWindows().front());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->IsReadOnly());
  EXPECT_EQ(editor->Editor()->toPlainText().toStdString(), "Welcome");

  // With parameters, or with the hint flag set, it stays closed.
  Main = std::make_unique<TTestWekMain>();
  Main->show();
  Start({(Dir / "missing.txt").string()});
  EXPECT_TRUE(Kinds().empty());
  {
    fs::create_directories(Dir / "config" / "Tumlex");
    TIniFile ini((Dir / "config" / "Tumlex" / "Kelo.ini").string());
    ini.WriteString("Program", "PrgVersion", ProgramVersionText());
    ini.WriteBool("Hint Forms", "Skip_WelcomeScript", true);
  }
  Main = std::make_unique<TTestWekMain>();
  Main->show();
  Start();
  EXPECT_TRUE(Kinds().empty());
}

}  // namespace

namespace {

TEST_F(MainFormTest, PictureAndStyleSettingsTravelWithTheProject) {
  Start();
  Main->PictureExport().SaveFolder = "/pictures/";
  Main->PictureExport().SaveFormat = 2;
  Main->NewControlStyleNames()[0] = "Wide layout";
  const std::string project = (Dir / "styles.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->PictureExport().Reset();
  Main->NewControlStyleNames()[0].clear();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  EXPECT_EQ(Main->PictureExport().SaveFolder, "/pictures/");
  EXPECT_EQ(Main->PictureExport().SaveFormat, 2);
  EXPECT_EQ(Main->NewControlStyleNames()[0], "Wide layout");

  // The manager's styles travel too; a block with fewer slot names leaves the rest.
  auto wide = std::make_unique<TGraphStyle_Layout>("Wide");
  wide->Reset();
  GlobalStyleManager()->AddStyle(std::move(wide));
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  EXPECT_FALSE(GlobalStyleManager()->HasStyle(gst_Layout, "Wide"));
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  EXPECT_TRUE(GlobalStyleManager()->HasStyle(gst_Layout, "Wide"));
  EXPECT_TRUE(GlobalStyleManager()->Modified);  // not the style file's styles
  GlobalStyleManager()->Modified = false;
  QStringList menu;
  for (QAction* item : Main->Actions->PopMenu_Styles_GraphLayout->actions()) menu << item->text();
  EXPECT_EQ(menu, (QStringList{"&1 Normal", "&2 Wide"}));

  TStyleManager written(2);
  written.SetDefaults();
  written.NewControl.Names = {"First", "Second"};
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);  // what holds the manager's block
  written.SaveToStream(s);
  s.WriteInteger(77);
  s.WriteBlockEnd();
  s.Rewind();
  s.ReadBlockBegin(1);
  TStyleManager stored(StyleSlotCount);
  stored.NewControl.Names[2] = "kept";
  stored.LoadFromStream(s);
  EXPECT_EQ(stored.NewControl.Names[0], "First");
  EXPECT_EQ(stored.NewControl.Names[1], "Second");
  EXPECT_EQ(stored.NewControl.Names[2], "kept");
  EXPECT_EQ(stored.NamesOfKind(gst_Layout), (std::vector<std::string>{"Normal"}));
  int32_t after = 0;
  s.ReadInteger(after);
  EXPECT_EQ(after, 77);
}

}  // namespace

namespace {

TEST_F(MainFormTest, DroppedFilesOpenProjectsAndImportTheRest) {
  Start();
  Import({Sample("first.txt")});
  const std::string project = (Dir / "drop.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  RunJob([&] { Main->OpenFiles({project, Sample("second.txt", 2.0)}); });
  EXPECT_EQ(Main->Filer().FileName, project);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 0}));
  EXPECT_FALSE(Main->AnyWorkRunning());
  EXPECT_TRUE(UI.Messages.empty());
}

}  // namespace

namespace {

TEST_F(MainFormTest, EscapeStopsOpeningFormsFromTheCommandLine) {
  // The posted start-up runs first: a new project would drop the imported window.
  Start();
  Import({Sample("esc.txt")});
  MdiAreaActivate(Main->DocWindows()[0]);
  const std::string one = (Dir / "one.kelf").string(), two = (Dir / "two.kelf").string();
  Main->SaveActiveForm(one);
  Main->SaveActiveForm(two);
  struct TEscapeDown : TScriptedUI {
    bool IsKeyDown(platform::TKey Key) override { return Key == platform::TKey::Escape; }
  } escape;
  platform::SetUIServices(&escape);
  Main = std::make_unique<TTestWekMain>();
  Main->show();
  Start({one, two});
  platform::SetUIServices(&UI);
  EXPECT_EQ(Kinds().size(), 1u);
}

}  // namespace

// Copies of a curves window: a duplicate is whole and independent, a copy of
// another kind (Cartesian to polar and back) carries the curves, and copies
// survive saving and opening the project.
TEST_F(MainFormTest, CopiesOfCurvesWindowsKeepCurvesAndRanges) {
  Start();
  Import({Sample("copy.txt", 1.5, 80)});
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  TForm_WekGraph* w = Curves(Main->DocWindows()[0]);
  ASSERT_EQ(CurveCount(w), 1);
  ASSERT_NE(w->Graph()->NewCurveZR(80, false, "right", false), nullptr);
  const TRange valueRange{40.0, 100.0};
  w->Graph()->ValueAxes().SetRange(valueRange);
  const bool hasX = w->Graph()->XAxis() != nullptr;
  const TRange xRange{50.0, 5000.0};
  if (hasX) w->Graph()->XAxis()->SetRange(xRange);
  TCurveDataGraph* src = w->Graph()->GetCurvesZL().First();
  TComplex v10;
  src->GetScaledValue(10, false, v10);
  const double x10 = src->GetX(10);

  // Same curve values, abscissa and range in a copy whose kind is Kind.
  auto expectCopy = [&](TForm_WekGraph* C, int32_t GraphKind, int32_t Curves, bool Ranges) {
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Graph()->GetGraphKind(), GraphKind);
    ASSERT_EQ(CurveCount(C), Curves);
    EXPECT_EQ(C->Legend()->GetLineCount(false), Curves);
    EXPECT_NE(C->Graph()->Stamp, w->Graph()->Stamp);
    TCurveDataGraph* c = C->Graph()->GetCurvesZL().First();
    ASSERT_EQ(c->Count, 80);
    EXPECT_NE(c, src);
    EXPECT_DOUBLE_EQ(c->GetX(10), x10);
    TComplex v;
    c->GetScaledValue(10, false, v);
    EXPECT_DOUBLE_EQ(v.Re, v10.Re);
    EXPECT_DOUBLE_EQ(v.Im, v10.Im);
    if (Ranges) {
      EXPECT_EQ(C->Graph()->ValueAxes().GetRange(), valueRange);
      if (hasX) {
        EXPECT_EQ(C->Graph()->XAxis()->GetRange(), xRange);
      }
    }
  };

  MdiAreaActivate(w);
  TMainCommands cmd(*Main);
  EXPECT_TRUE(cmd.DuplicateGraph());
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0, 0}));
  TForm_WekGraph* dup = Curves(Main->DocWindows()[1]);
  expectCopy(dup, 0, 2, true);
  // The duplicate owns its curves.
  dup->Graph()->GetCurvesZR().Clear();
  EXPECT_EQ(CurveCount(w), 2);

  TForm_WekGraph* polar = Curves(cmd.CopyWindowForGraph(w, 3, w->Graph()));
  expectCopy(polar, 1, 2, false);
  TForm_WekGraph* back = Curves(cmd.CopyWindowForGraph(polar, 0, polar->Graph()));
  expectCopy(back, 0, 2, false);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0, 0, 3, 0}));
  // The import names the window; copies are named after what they copy, in the
  // window list and the tree.
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{"copy.txt", "copy.txt - Copy", "copy.txt - Copy", "copy.txt - Copy2"}));
  std::vector<std::string> nodes;
  for (int i = 0; i < Main->TreeView_Project->topLevelItemCount(); ++i)
    nodes.push_back(Main->TreeView_Project->topLevelItem(i)->text(0).toStdString());
  EXPECT_EQ(nodes, Titles());

  const std::string project = (Dir / "copies.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  Pump();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0, 0, 3, 0}));
  w = Curves(Main->DocWindows()[0]);
  src = w->Graph()->GetCurvesZL().First();
  expectCopy(Curves(Main->DocWindows()[1]), 0, 1, true);
  expectCopy(Curves(Main->DocWindows()[2]), 1, 2, false);
  expectCopy(Curves(Main->DocWindows()[3]), 0, 2, false);
  EXPECT_TRUE(UI.Messages.empty());
}

namespace {

// What the automation calls do with the real main window.
TEST_F(MainFormTest, AutomationHostSavesAndReopensTheProjectAndRenamesTaggedFolders) {
  Start();
  TMainAutomationHost host(Main.get());
  host.ImportText(responseText(40, 0.0));
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_THROW(host.ImportText("no numbers here"), std::exception);

  QTreeWidgetItem* folder = AddFolder(Main->TreeView_Project, true);
  folder->setText(0, "Old");
  GetNodeData(folder)->Tag = "Run7";
  struct TCase {
    std::string Text, Want;
  };
  const TCase cases[] = {
      {"Woofer run7$$$", "Old"},               // only the closing marker: unchanged
      {"$$$$$$", "Old"},                        // six characters: too short
      {"Woofer $$$RUN7$$$", "Woofer"},        // tag in other letter case
      {"  Mid  $$$run7$$$ ", "Mid"},          // trimmed
      {"Other $$$run8$$$", "Mid"},            // no such folder
      {"", "Mid"},
  };
  for (const TCase& c : cases) {
    host.UpdateFolderName(c.Text);
    EXPECT_EQ(folder->text(0).toStdString(), c.Want) << c.Text;
  }

  const std::vector<uint8_t> saved = host.SaveProject();
  ASSERT_FALSE(saved.empty());
  Main->CloseAllWindows();
  EXPECT_TRUE(Kinds().empty());
  host.OpenProject(saved);
  Pump();
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(CurveCount(Curves(Main->DocWindows()[0])), 1);
  // Bytes of another kind are refused with a message.
  EXPECT_THROW(host.OpenProject({'x', 'y', 'z'}), std::exception);
}

}  // namespace

namespace {

TEST(DropZones, PlacementOfEachZone) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 1},
                                               {5, 1}, {6, 0}, {-1, 0}, {7, 0}};
  for (auto [zone, placement] : cases) EXPECT_EQ(PlacementOfDropZone(zone), placement) << zone;
}

TEST_F(MainFormTest, DropsFormsFirstOpenOnlyFormsDataFirstMakeOneJob) {
  Start();
  Import({Sample("a.txt")});
  MdiAreaActivate(Main->DocWindows()[0]);
  const std::string form = (Dir / "drop.kelf").string();
  Main->SaveActiveForm(form);
  const std::string data = Sample("b.txt", 3.0), missing = (Dir / "none.txt").string();

  // A form first: the forms open, the data file is left alone.
  RunJob([&] { Main->DropFiles({missing, form, data, form}); });
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 0, 0}));

  // Data first: every existing dropped file goes into one job, as an import of the list does.
  Main->CloseAllWindows();
  RunJob([&] { Main->DropFiles({data, missing, Sample("c.txt", 6.0)}); });
  const std::vector<int32_t> dropped = Kinds();
  Main->CloseAllWindows();
  Import({data, (Dir / "c.txt").string()});
  EXPECT_EQ(Kinds(), dropped);
  EXPECT_FALSE(dropped.empty());

  // A project first: only the project opens.
  const std::string project = (Dir / "drop.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  RunJob([&] { Main->DropFiles({project, data}); });
  EXPECT_EQ(Main->Filer().FileName, project);
  EXPECT_EQ(Kinds(), dropped);

  // A damaged project dropped with data: it is reported, the data is imported.
  const fs::path cut = Dir / "cut.kelo";
  {
    std::ifstream in(project, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(cut, bytes.substr(0, bytes.size() / 2));
  }
  Main->Filer().NewProject();
  UI.Messages.clear();
  RunJob([&] { Main->DropFiles({data, cut.string()}); });
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0].rfind(std::string(SUnableToOpen) + cut.string(), 0), 0u) << UI.Messages[0];
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));

  // Nothing that exists: nothing happens.
  Main->DropFiles({missing});
  EXPECT_EQ(Kinds(), dropped);
  EXPECT_FALSE(Main->AnyWorkRunning());
}

}  // namespace

namespace {

// The engine's Open dialog answering with the files a test chose.
class TChosenFiles : public IWekOpenDialog {
 public:
  explicit TChosenFiles(std::vector<std::string>& Files, int& Shown) : FFiles(Files), FShown(Shown) {}
  bool Execute(const std::string&, const std::string&, const std::string&, TStringVector& Files) override {
    ++FShown;
    Files = FFiles;
    return !Files.empty();
  }

 private:
  std::vector<std::string>& FFiles;
  int& FShown;
};

// A curves window with a second graph beside its main one (as a processing page holds).
class TSiblingWindow : public TForm_WekGraph {
 public:
  TSiblingWindow(QWidget* Main, int32_t Mode) : TForm_WekGraph(Main, Mode, 0) {
    Sibling = new TQGraph_Curves(this);
    Sibling->SetGraphKind(0);
  }
  TQGraph_Base* GetActiveGraph() override { return SiblingActive ? Sibling : Graph(); }
  bool ShowsGraphId(uint64_t Id) override { return TForm_WekGraph::ShowsGraphId(Id) || (Id && Id == Sibling->Stamp); }
  TQGraph_Curves* Sibling;
  bool SiblingActive = false;
};

int32_t curvesOf(TQGraph_Curves* G) { return G->GetCurvesZL().GetCount() + G->GetCurvesZR().GetCount(); }

TEST_F(MainFormTest, ImportRequestGoesToTheAimedGraphAndAsksAboutSiblings) {
  Start();
  Import({Sample("a.txt")});
  TForm_WekGraph* first = Curves(Main->DocWindows()[0]);
  std::vector<std::string> chosen{Sample("b.txt", 2.0)};
  int shown = 0;
  Main->ImportEngine().SetOpenDialog(std::make_unique<TChosenFiles>(chosen, shown));
  auto request = [&](int64_t Zone, int64_t Key) {
    RunJob([&] { Main->HandleMainMessage(platform::wm_GraphImportHere, Zone, Key); });
  };

  // Aimed at a graph (upper left zone: its left axis): the curves join it.
  request(2, first->Graph()->Id);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(CurveCount(first), 2);
  // No graph named (the import action): the active graph with placement 0 makes a new window.
  MdiAreaActivate(first);
  request(0, -1);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 0}));
  // A key that names no graph: the import goes on without a target.
  request(2, GraphServer().LastId() + 100);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_TRUE(UI.Messages.empty());
  EXPECT_EQ(shown, 3);

  // A sibling graph of the active window: the user is asked where the data go.
  RegisterWindowKind(2, [](QWidget* M, int32_t Mode) -> TForm_Wek_Base* { return new TSiblingWindow(M, Mode); });
  auto* w = dynamic_cast<TSiblingWindow*>(Main->NewDocWindow(2, {}));
  ASSERT_NE(w, nullptr);
  MdiAreaActivate(w);
  struct TCase {
    int Answer;
    int32_t MainCurves, SiblingCurves;
  };
  const TCase cases[] = {{platform::mbCancel, 0, 0}, {platform::mbYes, 0, 1}, {platform::mbNo, 1, 1}};
  for (const TCase& c : cases) {
    UI.Answer = c.Answer;
    UI.Messages.clear();
    request(2, w->Sibling->Id);
    EXPECT_EQ(UI.Messages, std::vector<std::string>{SImportSiblingQuestion}) << c.Answer;
    EXPECT_EQ(curvesOf(w->Graph()), c.MainCurves) << c.Answer;
    EXPECT_EQ(curvesOf(w->Sibling), c.SiblingCurves) << c.Answer;
  }
  EXPECT_EQ(shown, 5);  // not after Cancel
  // The window's main graph is no sibling: no question.
  UI.Messages.clear();
  request(2, w->Graph()->Id);
  EXPECT_TRUE(UI.Messages.empty());
  EXPECT_EQ(curvesOf(w->Graph()), 2);
  // Without a key the active window's active graph is the target; a sibling asks too.
  w->SiblingActive = true;
  UI.Answer = platform::mbCancel;
  request(0, -1);
  EXPECT_EQ(UI.Messages, std::vector<std::string>{SImportSiblingQuestion});
  RegisterStandardWindowKinds();
}

TEST_F(MainFormTest, ProjectChosenForImportStartsASecondInstanceWithIt) {
  Start();
  Import({Sample("a.txt")});
  // Blanks, quotes and shell characters reach the new process as one argument.
  const std::string project = (Dir / "my \"first\" $(echo x) project.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  std::vector<std::string> chosen{project, Sample("b.txt")};
  int shown = 0;
  Main->ImportEngine().SetOpenDialog(std::make_unique<TChosenFiles>(chosen, shown));
  const fs::path out = Dir / "args";
  Main->SecondInstanceProgram = QCoreApplication::applicationFilePath().toStdString();
  setenv("KELO_TEST_ARGS_TO", out.c_str(), 1);
  Main->HandleMainMessage(platform::wm_GraphImportHere, 6, -1);
  unsetenv("KELO_TEST_ARGS_TO");
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(out); }));
  const std::string args = fileBytes(out.c_str());
  EXPECT_EQ(args, Main->SecondInstanceProgram + '\0' + project + '\0');
  // This instance keeps its project and imports nothing.
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_FALSE(Main->AnyWorkRunning());
}

TEST_F(MainFormTest, TextFromAnotherProcessThroughTheSocketBecomesGraphs) {
  Start();
  const fs::path socket = Dir / "copydata.sock";
  TCopyDataServer server(CopyDataTextHandler(Main.get()));
  ASSERT_TRUE(server.Listen(socket.string()));
  auto send = [&](const std::string& Text) {
    const fs::path file = Dir / "sent.txt";
    writeFile(file, Text);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELO_TEST_SEND_SOCKET", QString::fromStdString(socket.string()));
    env.insert("KELO_TEST_SEND_FILE", QString::fromStdString(file.string()));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    // The server answers in this process's event loop: pump while the sender runs.
    EXPECT_TRUE(PumpUntil([&] { return p.state() == QProcess::NotRunning; }));
    Pump();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  EXPECT_EQ(send(responseText(40, 0.0)), 0);
  ASSERT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(CurveCount(Curves(Main->DocWindows()[0])), 1);
  EXPECT_TRUE(UI.Messages.empty());
  // A text that does not import: the sender was released all the same, the user hears of it.
  EXPECT_EQ(send("Data_Domain=Nowhere\n"), 0);
  EXPECT_EQ(Kinds().size(), 1u);
  EXPECT_EQ(UI.Messages.size(), 1u);
}

TEST_F(MainFormTest, WindowMessagesReachTreeViewsAndToolBar) {
  EXPECT_FALSE(Main->URLLabel_TumlexItem->isVisible());
  Start();
  EXPECT_TRUE(Main->URLLabel_TumlexItem->isVisible());
  Import({Sample("a.txt")});
  Import({Sample("b.txt")});
  TForm_Wek_Base* a = Main->DocWindows()[0];
  TForm_Wek_Base* b = Main->DocWindows()[1];

  // Size states: the children-maximized flag and the current view follow a live window only.
  Main->HandleMainMessage(CM_WekWindowState, 2, reinterpret_cast<int64_t>(a));
  EXPECT_TRUE(Main->Filer().ChildsMaximized);
  EXPECT_TRUE(IsCurrentViewMaximized(Main->TabControl_Views));
  Main->HandleMainMessage(CM_WekWindowState, 0, reinterpret_cast<int64_t>(a) + 8);  // no such window
  EXPECT_FALSE(Main->Filer().ChildsMaximized);
  EXPECT_TRUE(IsCurrentViewMaximized(Main->TabControl_Views));
  Main->Rebuilding = true;
  Main->HandleMainMessage(CM_WekWindowState, 2, reinterpret_cast<int64_t>(a));
  EXPECT_FALSE(Main->Filer().ChildsMaximized);
  Main->Rebuilding = false;

  // The tree takes the focus on F6 and after a deletion, when its panel is shown.
  Main->activateWindow();
  for (uint32_t msg : {CM_WekNextWindow, uint32_t(CM_MainTreeFocus)}) {
    a->setFocus();
    Main->HandleMainMessage(msg, 0, 0);
    EXPECT_TRUE(Main->TreeView_Project->hasFocus()) << msg;
  }
  Main->Panel_TreeView->hide();
  a->setFocus();
  Main->HandleMainMessage(CM_MainTreeFocus, 0, 0);
  EXPECT_FALSE(Main->TreeView_Project->hasFocus());
  Main->Panel_TreeView->show();

  // The balloon assembler's window: the selected tree entry's, or the active one.
  MdiAreaActivate(b);
  Main->TreeView_Project->setCurrentItem(FindWindowNode(TreeNodes(Main->TreeView_Project), a));
  EXPECT_EQ(Main->AssemblerWindow(true), a);
  EXPECT_EQ(Main->AssemblerWindow(false), b);

  // Styles assigned to a graph or an editor become the style of new windows of that kind.
  Main->LayoutStyleAssigned("Wide", Curves(b)->Graph());
  EXPECT_EQ(Main->NewControlStyleNames().at(0), "Wide");
  const std::string editorStyle = Main->NewControlStyleNames().at(5);
  Main->EditorStyleAssigned("Report", Curves(b)->Graph());  // no editor window holds it
  EXPECT_EQ(Main->NewControlStyleNames().at(5), editorStyle);

  // A closing window hands over its maximized state.
  Main->HandleMainMessage(CM_WekWindowClosed, 1, reinterpret_cast<int64_t>(b));
  EXPECT_TRUE(Main->Filer().ChildsMaximized);
  EXPECT_TRUE(Main->ProjectNeedsSaving());
}


// A clipboard holding a file list or a text, as the test sets it.
class TTestClipboard : public IWekClipboard {
 public:
  TStringVector Files;
  std::string Data;
  bool HasFileList() const override { return !Files.empty(); }
  TStringVector FileList() const override { return Files; }
  bool HasStreamData() const override { return false; }
  TWekBytes StreamData() const override { return {}; }
  bool HasText() const override { return !Data.empty(); }
  std::string Text() const override { return Data; }
};

TEST_F(MainFormTest, PasteRequestTakesFilesFirstThenTextIntoTheAimedGraph) {
  Start();
  Import({Sample("a.txt")});
  TForm_WekGraph* first = Curves(Main->DocWindows()[0]);
  auto clip = std::make_shared<TTestClipboard>();
  Main->ImportEngine().SetClipboard(clip);
  auto paste = [&](int64_t Zone, int64_t Key) {
    RunJob([&] { Main->HandleMainMessage(platform::wm_GraphPasteHere, Zone, Key); });
  };
  // A file list wins over the text; zone 3 aims at the graph's right axis.
  clip->Files = {Sample("b.txt", 1.0)};
  clip->Data = responseText(30, 3.0);
  paste(3, first->Graph()->Id);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
  EXPECT_EQ(first->Graph()->GetCurvesZR().GetCount(), 1);
  // The text when there is no list; without a key, placement 0 makes a new window.
  clip->Files.clear();
  paste(2, first->Graph()->Id);
  EXPECT_EQ(first->Graph()->GetCurvesZL().GetCount(), 2);
  paste(2, -1);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(UI.Messages.empty());
}

TEST_F(MainFormTest, EscapeStopsOpeningDroppedForms) {
  Start();
  Import({Sample("a.txt")});
  MdiAreaActivate(Main->DocWindows()[0]);
  const std::string one = (Dir / "one.kelf").string(), two = (Dir / "two.kelf").string();
  Main->SaveActiveForm(one);
  Main->SaveActiveForm(two);
  Main->CloseAllWindows();
  struct TEscapeDown : TScriptedUI {
    bool IsKeyDown(platform::TKey Key) override { return Key == platform::TKey::Escape; }
  } escape;
  platform::SetUIServices(&escape);
  Main->DropFiles({one, two});
  platform::SetUIServices(&UI);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{0}));
}

}  // namespace

// A new or opened project is clean: the old windows closing afterwards (their
// messages come later) must not mark it, while a window the user closes does.
TEST_F(MainFormTest, NewOrOpenedProjectIsUnmodified) {
  TMainFormSink toMain(Main.get());  // the windows' messages reach the main window as in the program
  platform::SetMainWindowSink(&toMain);
  Start();
  Import({Sample("speaker.txt")});
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  const std::string project = (Dir / "p.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->NewDocWindow(0, {});
  Pump();
  Main->Filer().NewProject();
  Pump();
  Pump();
  EXPECT_TRUE(Main->DocWindows().empty());
  EXPECT_FALSE(Main->Filer().IsModified());
  Main->NewDocWindow(0, {});
  Pump();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  Pump();
  ASSERT_EQ(Main->DocWindows().size(), 1u);
  EXPECT_FALSE(Main->Filer().IsModified());
  UI.Ctrl = true;  // closed without the question
  Main->DocWindows()[0]->Frame()->close();
  Pump();
  Pump();
  UI.Ctrl = false;
  EXPECT_TRUE(Main->DocWindows().empty());
  EXPECT_TRUE(Main->Filer().IsModified());
  platform::SetMainWindowSink(&Sink);
}

// Styles the user never touched are not offered for saving after a project is opened.
TEST_F(MainFormTest, OpeningAProjectLeavesUntouchedStylesUnmodified) {
  Start();
  Import({Sample("speaker.txt")});
  const std::string project = (Dir / "p.kelo").string();
  ASSERT_TRUE(Main->Filer().SaveProjectTo(project));
  Main->Filer().NewProject();
  ASSERT_TRUE(Main->Filer().OpenProject(project));
  Pump();
  EXPECT_FALSE(GlobalStyleManager()->Modified);
  EXPECT_FALSE(Main->Filer().IsModified());
}
