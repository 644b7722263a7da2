/*
 * Drives the recent-files menu component through adding, renaming, dropping, choosing and storing
 * file names, and compares its two lists and the menu's actions after each change. The fixture
 * gives each test a fresh menu that already holds one item of the host's, so rebuilds can be
 * checked against items the component does not own. Choosing an entry goes from the action to the
 * open handler, whose result and reported name then change the list. The storage tests write lists
 * to a settings file and load them into new components, also with two components sharing one file.
 * A component needs a menu before names are added or loaded, which is why the tests set one first.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "foundation/files/inifile.h"
#include "foundation/files/paths.h"
#include "foundation/ui/recent.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;
namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::string>;

// In an action's text a single ampersand marks the shortcut letter and a doubled one shows as a
// plain ampersand. A file "R&D.txt" must therefore appear in the action as "R&&D.txt".
std::string doubledAmpersands(const std::string& S) {
  std::string r;
  for (char c : S) r += c == '&' ? std::string("&&") : std::string(1, c);
  return r;
}

class RecentMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    menu = std::make_unique<QMenu>();
    foreign = menu->addAction("Quit");  // an item of the host's own
    recent.SetFileMenu(menu.get());
  }
  // Objects released with deleteLater wait for an event loop, and these tests run none. Delivering
  // the deferred deletes here frees them before the fixture's menu and component are destroyed.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Captions of the component's items; separators as "-".
  std::vector<std::string> captions() const {
    std::vector<std::string> r;
    for (QAction* a : recent.MenuItems()) r.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return r;
  }
  // Compares with the raw action text, so callers pass the shortened path, with ampersands doubled
  // if it has any. The first match wins; null means no such item.
  QAction* item(const std::string& Caption) const {
    for (QAction* a : recent.MenuItems())
      if (a->text().toStdString() == Caption) return a;
    return nullptr;
  }

  // Declared before the component and so destroyed after it: at the end of a test the component
  // goes while its menu still exists. The opposite order is covered by the test that resets the
  // menu.
  std::unique_ptr<QMenu> menu;
  QAction* foreign = nullptr;
  TQFileRecentMenu2 recent;
};

TEST_F(RecentMenuTest, AddingMovesRenamesDropsAndCuts) {
  // One call with the original and the new name, and the whole first list expected after it,
  // newest first.
  struct Step {
    std::string Org, New;
    Files Expected;
  };
  // Three is the smallest limit at which the rows can show both a move within the list and a cut.
  // The row adding e.txt to c, a, b pushes out b.
  recent.NumFiles1 = 3;
  const std::vector<Step> steps = {
      {"/d/a.txt", "/d/a.txt", {"/d/a.txt"}},
      {"/d/b.txt", "/d/b.txt", {"/d/b.txt", "/d/a.txt"}},
      {"/d/a.txt", "/d/a.txt", {"/d/a.txt", "/d/b.txt"}},                 // moves up, no duplicate
      {"/d/c.txt", "/d/c.txt", {"/d/c.txt", "/d/a.txt", "/d/b.txt"}},
      {"/d/e.txt", "/d/e.txt", {"/d/e.txt", "/d/c.txt", "/d/a.txt"}},     // the oldest goes
      {"/d/a.txt", "/d/a.kelo", {"/d/a.kelo", "/d/e.txt", "/d/c.txt"}},   // renamed, to the top
      {"/d/c.txt", "", {"/d/a.kelo", "/d/e.txt"}},                        // dropped
      {"/d/x.txt", "", {"/d/a.kelo", "/d/e.txt"}},                        // dropping the unknown
      {"/d/n.txt", "/d/m.txt", {"/d/m.txt", "/d/a.kelo", "/d/e.txt"}},    // unknown, new name added
      {"/d/e.txt", "/d/m.txt", {"/d/m.txt", "/d/a.kelo"}},                // renamed onto a listed name
      {"", "/d/z.txt", {"/d/m.txt", "/d/a.kelo"}},                        // empty original: nothing
      {"/d/M.TXT", "/d/M.TXT", {"/d/M.TXT", "/d/m.txt", "/d/a.kelo"}},    // case makes another file
  };
  // The list carries over from row to row, so each expectation depends on all the rows above it.
  // Inserting or moving a row means working out the later ones again.
  for (const Step& s : steps) {
    recent.AddRecentFile1(s.Org, s.New);
    EXPECT_EQ(recent.Files1(), s.Expected) << s.Org << " -> " << s.New;
  }
  EXPECT_TRUE(recent.Files2().empty());
}

TEST_F(RecentMenuTest, WithoutMenuNothingChanges) {
  // Never gets a menu, so names given to it are dropped rather than kept for later.
  TQFileRecentMenu2 bare;
  bare.AddRecentFile1("/d/a.txt", "/d/a.txt");
  bare.AddRecentFile2("/d/a.txt", "/d/a.txt");
  EXPECT_TRUE(bare.Files1().empty());
  EXPECT_TRUE(bare.Files2().empty());

  // A menu that goes away is forgotten.
  recent.AddRecentFile1("/d/a.txt", "/d/a.txt");
  // Destroys the menu behind the component's back. The pointer must read as null afterwards, and
  // the list keeps what it had while the new name is refused.
  menu.reset();
  EXPECT_EQ(recent.FileMenu(), nullptr);
  recent.AddRecentFile1("/d/b.txt", "/d/b.txt");
  EXPECT_EQ(recent.Files1(), Files{"/d/a.txt"});
}

TEST_F(RecentMenuTest, MenuShowsBothListsWithSeparatorsAndKeepsForeignItems) {
  // A limit of zero turns the second list off: the name added to it below is cut at once and
  // leaves no entry.
  recent.NumFiles2 = 0;
  recent.AddRecentFile1("/home/ann/data/box/left.dat", "/home/ann/data/box/left.dat");
  recent.AddRecentFile2("/d/p.kelo", "/d/p.kelo");
  // No second list: no separator.
  EXPECT_EQ(captions(), (std::vector<std::string>{ShortenPath("/home/ann/data/box/left.dat")}));

  recent.NumFiles2 = 5;
  recent.AddRecentFile2("/d/p.kelo", "/d/p.kelo");
  recent.AddRecentFile1("/d/R&D.txt", "/d/R&D.txt");
  recent.ShowOpenFilesItem();
  // Repeating the newest name neither duplicates nor reorders it, so the captions below still hold
  // R&D.txt once, on top.
  recent.AddRecentFile1("/d/R&D.txt", "/d/R&D.txt");
  EXPECT_EQ(captions(), (std::vector<std::string>{doubledAmpersands(ShortenPath("/d/R&D.txt")),
                                                   ShortenPath("/home/ann/data/box/left.dat"), "-",
                                                   ShortenPath("/d/p.kelo"), "-", "Open files..."}));
  // Separators carry the tag too, as the list walked here includes them.
  for (QAction* a : recent.MenuItems()) EXPECT_EQ(a->property("Tag").toInt(), TQFileRecentMenu2::RecentItemTag);
  // The host's own item stays first and is kept through rebuilds.
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().front(), foreign);
  // Seven is the host's Quit plus the six captions above: two entries, a separator, one entry, a
  // separator and the open item.
  EXPECT_EQ(menu->actions().size(), 7);

  // Only the file entries are checked for being greyed; the state of the open item and of the
  // separators is left open here.
  recent.SetEnabled(false);
  for (QAction* a : recent.MenuItems())
    if (!a->isSeparator() && a->text() != "Open files...") {
      EXPECT_FALSE(a->isEnabled());
    }
}

// With only a popup menu set, the entries go there. A single action also means that an empty
// second list adds no separator.
TEST_F(RecentMenuTest, PopupMenuServesWhenNoFileMenu) {
  QMenu popup;
  TQFileRecentMenu2 r;
  r.SetPopupMenu(&popup);
  r.AddRecentFile1("/d/a.txt", "/d/a.txt");
  ASSERT_EQ(popup.actions().size(), 1);
  EXPECT_EQ(popup.actions().front()->text().toStdString(), ShortenPath("/d/a.txt"));
}

TEST_F(RecentMenuTest, ChoosingAnEntryRecordsWhatTheHandlerReports) {
  // What the handler answers when b.txt is chosen from the list a.txt, b.txt. Success puts the
  // reported name on top in place of b.txt; failure with an empty name drops b.txt; failure with a
  // name changes nothing, and that name is not added either.
  struct Case {
    const char* Name;
    bool Result;
    std::string NewName;
    Files Expected;
  };
  const std::vector<Case> cases = {
      {"opened under the same name", true, "/d/b.txt", {"/d/b.txt", "/d/a.txt"}},
      {"opened under a new name", true, "/d/b2.txt", {"/d/b2.txt", "/d/a.txt"}},
      {"failed, name left empty", false, "", {"/d/a.txt"}},
      {"declined with a name", false, "/d/other.txt", {"/d/a.txt", "/d/b.txt"}},
  };
  for (const Case& c : cases) {
    TQFileRecentMenu2 r;
    QMenu m;
    r.SetFileMenu(&m);
    r.AddRecentFile1("/d/b.txt", "/d/b.txt");
    r.AddRecentFile1("/d/a.txt", "/d/a.txt");
    std::string asked;
    // New is both input and output: it arrives empty, and what the handler leaves in it is read
    // together with the result. A handler that fails without touching it therefore removes the
    // entry.
    r.OnFileOpen1 = [&](void* Sender, const std::string& Org, std::string& New) {
      EXPECT_EQ(Sender, &r);
      EXPECT_TRUE(New.empty());
      asked = Org;
      New = c.NewName;
      return c.Result;
    };
    QAction* b = nullptr;
    for (QAction* a : r.MenuItems())
      if (a->text().toStdString() == ShortenPath("/d/b.txt")) b = a;
    ASSERT_NE(b, nullptr);
    b->trigger();
    EXPECT_EQ(asked, "/d/b.txt") << c.Name;
    EXPECT_EQ(r.Files1(), c.Expected) << c.Name;
    // Frees what was left to deleteLater while this round's menu and component still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RecentMenuTest, CanOpenGuardAndSecondListEventAndOpenFilesItem) {
  recent.ShowOpenFilesItem();
  recent.AddRecentFile2("/d/p.kelo", "/d/p.kelo");
  int calls1 = 0, calls2 = 0;
  std::vector<std::string> orgs1;
  // Serves entries of the first list and also the open item, which passes an empty original name
  // since no file was chosen.
  recent.OnFileOpen1 = [&](void*, const std::string& Org, std::string&) {
    ++calls1;
    orgs1.push_back(Org);
    return false;
  };
  recent.OnFileOpen2 = [&](void*, const std::string& Org, std::string& New) {
    ++calls2;
    New = Org;
    return true;
  };
  bool allow = false;
  // Asked before either handler. Allow comes in as false, so a guard that does not set it blocks
  // the opening.
  recent.OnCanOpen = [&](void*, bool& Allow) {
    EXPECT_FALSE(Allow);  // starts denied
    Allow = allow;
  };
  // Items are looked up again for each click, because recording an opened file may replace the
  // menu's actions.
  item(ShortenPath("/d/p.kelo"))->trigger();
  item("Open files...")->trigger();
  EXPECT_EQ(calls1 + calls2, 0);

  allow = true;
  item(ShortenPath("/d/p.kelo"))->trigger();
  EXPECT_EQ(calls2, 1);
  EXPECT_EQ(recent.Files2(), Files{"/d/p.kelo"});
  item("Open files...")->trigger();
  EXPECT_EQ(orgs1, Files{""});
  // "Open files..." never changes the lists.
  EXPECT_TRUE(recent.Files1().empty());
}

TEST_F(RecentMenuTest, IniRoundTripCutsAndKeepsMenusApart) {
  // The process number keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("kelo_recent_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TIniFile ini((dir / "test.ini").string());

  recent.AddRecentFile1("/d/old.txt", "/d/old.txt");
  recent.AddRecentFile1("/d/new.txt", "/d/new.txt");
  recent.AddRecentFile2("/d/p.kelo", "/d/p.kelo");
  recent.SaveToIni(ini);
  // C0 holds the newest name and higher numbers older ones, so a shorter list can be loaded by
  // taking the first keys.
  EXPECT_EQ(ini.ReadString("Recent files1", "C0", ""), "/d/new.txt");
  EXPECT_EQ(ini.ReadString("Recent files1", "C1", ""), "/d/old.txt");
  EXPECT_EQ(ini.ReadString("Recent files2", "C0", ""), "/d/p.kelo");

  // Another menu with its own sections leaves these alone.
  QMenu other;
  // The name given here is the section of the first list. The empty second list checked further
  // down shows that such a menu does not pick up p.kelo from "Recent files2".
  TQFileRecentMenu2 balloon(nullptr, "Recent balloon files");
  balloon.SetFileMenu(&other);
  balloon.AddRecentFile1("/d/balloon.dat", "/d/balloon.dat");
  balloon.SaveToIni(ini);

  QMenu m2;
  TQFileRecentMenu2 loaded;
  loaded.SetFileMenu(&m2);
  // Has to be set before loading, which cuts to the limit: of new.txt and old.txt only new.txt
  // stays.
  loaded.NumFiles1 = 1;  // more stored than kept: the first ones stay
  loaded.LoadFromIni(ini);
  EXPECT_EQ(loaded.Files1(), Files{"/d/new.txt"});
  EXPECT_EQ(loaded.Files2(), Files{"/d/p.kelo"});
  EXPECT_EQ(m2.actions().size(), 3);  // entry, separator, entry

  // Saving erases what the section held before.
  loaded.SaveToIni(ini);
  EXPECT_FALSE(ini.ValueExists("Recent files1", "C1"));

  QMenu m3;
  TQFileRecentMenu2 balloonAgain(nullptr, "Recent balloon files");
  balloonAgain.SetFileMenu(&m3);
  balloonAgain.LoadFromIni(ini);
  EXPECT_EQ(balloonAgain.Files1(), Files{"/d/balloon.dat"});
  EXPECT_TRUE(balloonAgain.Files2().empty());

  // A missing file loads nothing and raises nothing.
  TQFileRecentMenu2 none;
  none.LoadFromIni(TIniFile((dir / "missing" / "x.ini").string()));
  EXPECT_TRUE(none.Files1().empty());
  fs::remove_all(dir);
}

TEST_F(RecentMenuTest, TwoRunningCopiesKeepEachOthersEntries) {
  const fs::path dir = fs::temp_directory_path() / ("kelo_recent2_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TIniFile ini((dir / "shared.ini").string());
  ini.WriteString("Recent files1", "C0", "/d/x.kelo");
  ini.WriteString("Recent files1", "C1", "/d/gone.kelo");

  // Both copies start from the same settings.
  QMenu menuA, menuB;
  // Both load x, gone. B then writes y, x, gone, while A in memory goes to z, x, gone, then z, x,
  // and last x2, z.
  TQFileRecentMenu2 a, b;
  a.SetFileMenu(&menuA);
  b.SetFileMenu(&menuB);
  a.LoadFromIni(ini);
  b.LoadFromIni(ini);

  // B saves a project and closes first; A opens another, finds one file gone, renames one, closes later.
  b.AddRecentFile1("/d/y.kelo", "/d/y.kelo");
  b.SaveToIni(ini);
  a.AddRecentFile1("/d/z.kelo", "/d/z.kelo");
  a.AddRecentFile1("/d/gone.kelo", "");
  a.AddRecentFile1("/d/x.kelo", "/d/x2.kelo");
  // Saving merges with the file instead of overwriting it. Only y.kelo is new to A and joins at
  // the end; x.kelo and gone.kelo are still in the file, but A renamed one and dropped the other,
  // so they must not come back.
  a.SaveToIni(ini);

  QMenu m;
  TQFileRecentMenu2 next;
  next.SetFileMenu(&m);
  next.LoadFromIni(ini);
  EXPECT_EQ(next.Files1(), (Files{"/d/x2.kelo", "/d/z.kelo", "/d/y.kelo"}));

  // Saving again adds nothing twice; the list is still cut to its length.
  a.NumFiles1 = 2;
  // The limit applies after the merge and A's own entries come first, so y.kelo is the one cut.
  a.SaveToIni(ini);
  TQFileRecentMenu2 cut;
  QMenu m2;
  cut.SetFileMenu(&m2);
  cut.LoadFromIni(ini);
  EXPECT_EQ(cut.Files1(), (Files{"/d/x2.kelo", "/d/z.kelo"}));
  fs::remove_all(dir);
}

}  // namespace
