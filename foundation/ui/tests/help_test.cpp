#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/core/global.h"
#include "foundation/files/settings.h"
#include "foundation/ui/forms.h"
#include "foundation/ui/help.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace fs = std::filesystem;
using namespace kelo;

namespace {

// Stand-ins named as the program's windows: the help finds pages by class name.
class TForm_BallonRange : public TForm_HelpBase {
 public:
  TForm_BallonRange() { SetHelpContext(1460); }  // the contour range's number
};
class TForm_DynDrv : public QWidget {};

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    FPrevious = &platform::UIServices();
    platform::SetUIServices(&UI);
    Dir = fs::temp_directory_path() / ("kelo_help_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    SetUrlOpener([this](const QUrl& U) {
      Opened.push_back(U);
      return true;
    });
  }
  void TearDown() override {
    CloseHelpWindow();
    SetHelpFolder("");
    SetUrlOpener(nullptr);
    platform::SetUIServices(FPrevious == &UI ? nullptr : FPrevious);
    fs::remove_all(Dir);
  }
  void Write(const std::string& Name, const std::string& Text) { std::ofstream(Dir / Name) << Text; }
  // The page the help window shows: "file.md#anchor", "(none)" without a window.
  static std::string Shown() {
    THelpWindow* w = HelpWindow();
    if (!w) return "(none)";
    const QUrl u = w->Source();
    return (u.fileName() + (u.hasFragment() ? "#" + u.fragment() : QString())).toStdString();
  }
  static std::string Page(const std::string& Full) {  // HelpPageFor without its folder
    return Full.empty() ? Full : fs::path(Full).filename().string();
  }
  kelo::testing::TScriptedUI UI;
  std::vector<std::string>& Messages = UI.Messages;
  fs::path Dir;
  std::vector<QUrl> Opened;

 private:
  platform::IUIServices* FPrevious = nullptr;
};

TEST(HelpAnchors, HeadingsGetGitHubsAnchors) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bringing in measurements", "bringing-in-measurements"},
      {"Directivity: contours and balloons", "directivity-contours-and-balloons"},
      {"Other systems' formats", "other-systems-formats"},
      {"The reader library Gravik.so", "the-reader-library-gravikso"},
      {"WAVE, AIFF and FLAC files", "wave-aiff-and-flac-files"},
      {"Data_Legend and 1-2 more", "data_legend-and-1-2-more"},
      {"  Größe in Ω  ", "größe-in-ω"},
  };
  for (auto [heading, anchor] : cases) EXPECT_EQ(HeadingAnchor(heading), anchor) << heading;
}

// Every page the tables name is a page of the manual, and its heading is there as the help
// window names it.
TEST_F(HelpTest, EveryTopicAndWindowPageIsInTheManual) {
  THelpBrowser browser;
  for (const std::string& page : HelpTablePages()) {
    const size_t hash = page.find('#');
    const fs::path file = fs::path(KELO_DOCS_DIR) / page.substr(0, hash);
    ASSERT_TRUE(fs::is_regular_file(file)) << page;
    if (hash == std::string::npos) continue;
    browser.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    EXPECT_TRUE(browser.HasAnchor(QString::fromStdString(page.substr(hash + 1)))) << page;
  }
}

TEST_F(HelpTest, TopicsAndWindowsFindTheirPagesElseTheContents) {
  SetHelpFolder(KELO_DOCS_DIR);
  TForm_HelpBase form;
  struct Case {
    int Kind;
    int Context;
    const char* Page;  // "" nothing to open
  } cases[] = {
      {1, 1640, "index.md"},
      {2, 1640, "index.md"},  // there is no keyword index: the contents
      {3, 0, "index.md"},
      {4, 0, "index.md"},
      {4, -3, "index.md"},
      {4, 1090, "index.md"},  // a number without a page
      {4, 1640, "importing.md#the-import-control-dialog"},
      {4, 1450, "graphs.md#markers-and-the-process-window"},
      {4, 1941, "processing.md#decay-spectrum"},
      {4, 2300, "documents.md#exporting-data"},
      {4, 2200, "styles.md#style-manager"},
      {0, 1640, ""},
      {9, 1640, ""},
  };
  for (const Case& c : cases) {
    form.SetHelpContext(c.Context);
    EXPECT_EQ(Page(HelpPageFor(c.Kind, &form)), c.Page) << c.Kind << " " << c.Context;
  }
  // A form inside a dialog without a number of its own takes the dialog's page; a dialog
  // without one does not take its owner's.
  TForm_HelpBase dialog;
  dialog.SetHelpContext(1470);
  auto* inner = new TForm_HelpBase(&dialog);
  inner->setWindowFlags(Qt::Widget);  // embedded, as the formula editor and the style pages are
  EXPECT_EQ(Page(HelpPageFor(4, inner)), "graphs.md#graph-dialogs");
  TForm_HelpBase owned(&dialog);  // a window of its own
  EXPECT_EQ(Page(HelpPageFor(4, &owned)), "index.md");
  // A class of its own subject wins over the number it shares; windows without a number.
  TForm_BallonRange balloonRange;
  EXPECT_EQ(Page(HelpPageFor(4, &balloonRange)), "directivity.md#balloon-dialogs");
  TForm_DynDrv driver;
  auto* grid = new QLineEdit(&driver);
  EXPECT_EQ(Page(HelpPageFor(4, grid)), "driver.md");
}

TEST_F(HelpTest, AManualWithoutThePageGivesItsContents) {
  Write("index.md", "# Contents\n");
  SetHelpFolder(Dir.string());
  TForm_HelpBase form;
  form.SetHelpContext(1640);
  EXPECT_EQ(HelpPageFor(4, &form), (Dir / "index.md").string());
  Write("importing.md", "# Import\n\n## The Import Control Dialog\n");
  EXPECT_EQ(HelpPageFor(4, &form), (Dir / "importing.md").string() + "#the-import-control-dialog");
}

TEST_F(HelpTest, AMissingManualNamesTheFoldersLookedIn) {
  const std::vector<std::string> folders = HelpFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], SettingsProgramFolder() + "docs/");
  EXPECT_EQ(folders[1], fs::path(SettingsProgramFolder() + "../share/kelo/docs").lexically_normal().string() + "/");
  ASSERT_FALSE(fs::exists(folders[0] + "index.md"));  // the tests run beside no manual
  ShowHelp(1);
  EXPECT_EQ(HelpWindow(), nullptr);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "The manual was not found: there is no index.md in\n" + folders[0] + "\n" + folders[1]);

  // A folder set alone is the one named.
  Messages.clear();
  SetHelpFolder(Dir.string());
  TForm_HelpBase form;
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&form, &f1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "The manual was not found: there is no index.md in\n" + Dir.string() + "/");

  // A program that names no help file has no help to miss.
  Messages.clear();
  const std::string helpFile = ProgramIdentity().HtmlHelpFile;
  ProgramIdentity().HtmlHelpFile.clear();
  ShowHelp(1);
  ProgramIdentity().HtmlHelpFile = helpFile;
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpTest, TheWindowFollowsLinksHeadingsAndItsHistory) {
  std::string filler;
  for (int i = 0; i < 200; ++i) filler += "Line " + std::to_string(i) + " of text.\n\n";
  Write("index.md", "# Contents\n\n- [Second part](b.md#second-part-with-colon)\n- [Web](https://example.org/x)\n");
  Write("b.md", "# Page B\n\n" + filler + "## Second part: with *colon*\n\nmore\n\n## Again\n\n## Again\n");
  SetHelpFolder(Dir.string());
  ShowHelp(1);
  ASSERT_NE(HelpWindow(), nullptr);
  THelpWindow* w = HelpWindow();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Shown(), "index.md");
  EXPECT_EQ(w->windowTitle().toStdString(), "Kelo help - Contents");
  EXPECT_FALSE(w->BackAction()->isEnabled());

  // A link as the page holds it: relative, to a heading further down.
  w->Browser()->setSource(QUrl("b.md#second-part-with-colon"));
  EXPECT_EQ(Shown(), "b.md#second-part-with-colon");
  EXPECT_EQ(w->Source().toLocalFile().toStdString(), (Dir / "b.md").string());
  EXPECT_TRUE(w->Browser()->HasAnchor("second-part-with-colon"));
  EXPECT_TRUE(w->Browser()->HasAnchor("again"));
  EXPECT_TRUE(w->Browser()->HasAnchor("again-1"));
  EXPECT_GT(w->Browser()->verticalScrollBar()->value(), 0) << "scrolled to the heading";

  w->BackAction()->trigger();
  EXPECT_EQ(Shown(), "index.md");
  w->ForwardAction()->trigger();
  EXPECT_EQ(Shown(), "b.md#second-part-with-colon");
  w->ContentsAction()->trigger();
  EXPECT_EQ(Shown(), "index.md");

  // Web addresses and the page itself go to the desktop's browser.
  w->Browser()->setSource(QUrl("https://example.org/x"));
  EXPECT_EQ(Shown(), "index.md");
  w->BrowserAction()->trigger();
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0].toString().toStdString(), "https://example.org/x");
  EXPECT_EQ(Opened[1].toLocalFile().toStdString(), (Dir / "index.md").string());

  // One window: help asked again shows the new page in it; kind 0 closes it.
  TForm_HelpBase form;
  form.SetHelpContext(1640);
  Write("importing.md", "# Import\n\n## The Import Control Dialog\n");
  ShowHelpFor(4, &form);
  EXPECT_EQ(HelpWindow(), w);
  EXPECT_EQ(Shown(), "importing.md#the-import-control-dialog");
  ShowHelp(0);
  EXPECT_EQ(HelpWindow(), nullptr);
}

// F1 in a dialog, from the field being typed in, opens the dialog's page of the real manual.
// While the dialog runs modally the help window belongs to it (else the dialog would block it).
TEST_F(HelpTest, F1InAModalDialogOpensItsPageInAWindowOfTheDialog) {
  SetHelpFolder(KELO_DOCS_DIR);
  TForm_HelpBase dialog;
  dialog.SetHelpContext(1450);
  auto* lay = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  lay->addWidget(edit);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(edit, &f1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(Shown(), "graphs.md#markers-and-the-process-window");
  EXPECT_TRUE(HelpWindow()->Browser()->HasAnchor("markers-and-the-process-window"));
  EXPECT_EQ(HelpWindow()->parentWidget(), &dialog);
  EXPECT_TRUE(HelpWindow()->isWindow());
  EXPECT_TRUE(HelpWindow()->isVisible());
  dialog.hide();
  QApplication::processEvents();
  ShowHelp(1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
  EXPECT_EQ(Shown(), "index.md");
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
