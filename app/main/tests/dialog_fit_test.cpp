// The dialogs of the menus, opened as a user does from the main window with a
// measurement in a curves window and a document editor: each fits a small
// (1024x768) screen and opens on the screen, not past its edges.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/docwin/wek_base.h"
#include "app/main/actions.h"
#include "app/start/doc_windows.h"
#include "curves_window/window/wekgraph.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"
#include "app/main/mainform.h"
#include "app/start/program.h"
#include "app/main/winfactory.h"
#include "platform/qt/tests/qt_test_app.h"
#include "transfer/engine/wek_main.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

void pump(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string responseText(int32_t Points) {
  std::string t = "Data_Format=LeveldB_Phase\nData_Domain=Frequency\nGraph_BodeType=LeveldB\n";
  char line[96];
  for (int32_t i = 0; i < Points; ++i) {
    const double f = 20.0 * std::pow(1000.0, i / double(Points - 1));
    std::snprintf(line, sizeof line, "%.8g %.8g %.8g\n", f, 85.0 - 6.0 * std::log10(1.0 + std::pow(60.0 / f, 4.0)),
                  -90.0 * std::atan(f / 3000.0));
    t += line;
  }
  return t;
}

// Looks at every window that opens (the modal ones from inside their own
// loop), notes what does not fit, and closes it.
struct TDialogWatch {
  std::set<QWidget*> Known;
  std::string Action;
  std::vector<std::string> Seen, Misfits;

  void look() {
    for (int round = 0; round < 6; ++round) {
      QWidget* found = nullptr;
      if (QWidget* m = QApplication::activeModalWidget(); m && !Known.count(m)) found = m;
      if (!found)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && !Known.count(w) && !qobject_cast<QMenu*>(w)) found = w;
      if (!found) return;
      Known.insert(found);
      QObject::connect(found, &QObject::destroyed, [this, found] { Known.erase(found); });
      check(*found);
      if (auto* d = qobject_cast<QDialog*>(found)) d->reject();
      else found->close();
    }
  }
  void check(QWidget& W) {
    const std::string name = Action + " '" + W.windowTitle().toStdString() + "'";
    Seen.push_back(name);
    if (const char* dir = std::getenv("KELO_RENDER_DIR"))
      W.grab().save(QDir(dir).filePath(QString::fromStdString("dialog_" + Action + ".png")));
    // Room for a panel, the title bar and the frame on a 1024x768 screen.
    const QSize size = W.frameGeometry().size();
    if (size.width() > 1024 || size.height() > 768 - 60)
      Misfits.push_back(name + " is " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    const QRect work = W.screen()->availableGeometry();
    if (!work.contains(QRect(W.pos(), W.size()))) Misfits.push_back(name + " opens past the screen's edge");
  }
};

}  // namespace

TEST(DialogFit, MenuDialogsFitASmallScreen) {
  kelo::testing::TestApp();
  StartKeloShell();
  RegisterStandardWindowKinds();
  const fs::path dir = fs::temp_directory_path() / ("kelo_dialog_fit_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path sample = dir / "response.txt";
  std::ofstream(sample) << responseText(200);

  std::unique_ptr<TForm_WekMain> main(CreateMainWindow({}));
  // A maximized window: graphs reach the screen's right edge.
  main->setGeometry(main->screen()->availableGeometry());
  main->show();
  pump(100);
  main->ImportFiles({sample.string()});
  for (int i = 0; i < 500 && main->ImportEngine().IsImporting(); ++i) pump(10);
  pump(100);
  TForm_WekGraph* curves = nullptr;
  for (TForm_Wek_Base* w : main->DocWindows())
    if (!curves) curves = dynamic_cast<TForm_WekGraph*>(w);
  ASSERT_NE(curves, nullptr);
  curves->SubWindow()->showMaximized();

  TDialogWatch watch;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) watch.Known.insert(w);
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] { watch.look(); });
  poll.start();
  auto fire = [&](const char* Name, QWidget* Focus) {
    QAction* a = main->Actions->Action(Name);
    ASSERT_NE(a, nullptr) << Name;
    watch.Action = Name;
    QApplication::setActiveWindow(main.get());
    if (Focus) Focus->setFocus();
    main->Actions->UpdateAll();
    main->Actions->Fire(a);
    pump(60);
    watch.look();
  };
  for (const char* n : {"QActionRange", "QActionLayout", "QActionLegends", "QActionProperties", "QActionParameter",
                        "QActionProcWin", "QActionNewMarker", "QActionNewAnnot"})
    fire(n, curves->Graph());
  for (const char* n : {"Action_Pref_General", "Action_Pref_Proc", "Action_Pref_Graph", "Action_Pref_Import",
                        "Action_Pref_Export", "Action_Pref_ImportCtrl", "Action_Help_About", "Action_Help_BugForm",
                        "Action_Win_TileDialog", "Action_File_NewForm"})
    fire(n, nullptr);
  TForm_Wek_Base* editor = main->NewDocWindow(5, {});
  ASSERT_NE(editor, nullptr);
  pump(100);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) watch.Known.insert(w);
  main->MdiArea->setActiveSubWindow(editor->SubWindow());
  for (const char* n : {"Action_RV_Font", "Action_RV_Paragraph", "Action_RV_Layout", "Action_RV_Find"})
    fire(n, editor);
  poll.stop();

  // Every command opened its dialog (a greyed command would pass unseen).
  EXPECT_GE(watch.Seen.size(), 20u);
  for (const std::string& m : watch.Misfits) ADD_FAILURE() << m;
  main->Filer().Closing = true;
  main->Teardown();
  main.reset();
  // Later tests of this program make their own window kinds.
  for (int32_t kind = 0; kind <= 5; ++kind) RegisterWindowKind(kind, nullptr);
  fs::remove_all(dir);
}
