/*
 * Checks the views of a project, where each tab keeps its own bounds and hidden state for every
 * window, and the stored place of the main window. Changes to a window reach only the record of
 * the current tab, while adding or removing a window touches all tabs. Saved views name windows by
 * identifier: LoadViews restores the records, LinkViews must then find the windows, and only after
 * that can ApplyCurrentView act on them. Identifiers may occur twice, and stored numbers may be
 * out of range.
 */
#include "app/main/views.h"

#include <filesystem>

#include "app/main/tests/main_test_support.h"
#include "foundation/files/inifile.h"

using namespace kelo;
using namespace kelo::testing;

namespace {

class ViewsTest : public MainTest {};

TEST_F(ViewsTest, SecondViewStartsWithEveryWindowHidden) {
  QTabBar tabs;
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A", {0, 0, 99, 99})), b(NewTestWindow("B", {50, 50, 149, 149}));
  const std::vector<TForm_Wek_Base*> list{a.get(), b.get()};
  // The second argument is the column count; the third marks the view as maximized when it is not
  // zero, as 7 does here and 0 does not below.
  TWekTabData* first = AddView(&tabs, 2, 7, &list, true);
  TWekTabData* second = AddView(&tabs, 3, 0, &list, true);
  EXPECT_EQ(tabs.tabText(1), "View 2");
  EXPECT_EQ(tabs.currentIndex(), 1);
  EXPECT_TRUE(first->ViewMaximized);
  EXPECT_FALSE(second->ViewMaximized);
  ASSERT_EQ(second->FormViews.size(), 2u);
  // The first view takes over the windows as they stand, while a further view starts with all of
  // them hidden.
  EXPECT_TRUE(second->FormViews[0]->Minimized && second->FormViews[1]->Minimized);
  EXPECT_FALSE(first->FormViews[0]->Minimized || first->FormViews[1]->Minimized);
  EXPECT_EQ(first->FormViews[1]->Bounds, (TRect{50, 50, 149, 149}));
  EXPECT_NE(first->ViewId, second->ViewId);

  // A window added later is hidden in every view but the current one.
  std::unique_ptr<TForm_Wek_Base> c(NewTestWindow("C"));
  AddWindowToAllViews(c.get(), &tabs);
  EXPECT_TRUE(first->FormViews[2]->Minimized);
  EXPECT_FALSE(second->FormViews[2]->Minimized);

  // Moving a window changes the current view only.
  SetCurrentViewActiveWindow(&tabs, c.get());
  // The window is changed first; the call after it copies the window's stored bounds into the
  // current view.
  c->SetStoredBounds({200, 0, 299, 99});
  SetCurrentViewBounds(&tabs, false, c.get());
  EXPECT_EQ(second->FormViews[2]->Bounds, (TRect{200, 0, 299, 99}));
  EXPECT_NE(first->FormViews[2]->Bounds, (TRect{200, 0, 299, 99}));
  // Minimizing the active window also takes away its active role, both the pointer and the
  // identifier, so that no saved view names a hidden window as active.
  c->SetMinimizedFlag(true);
  SetCurrentViewMinimized(&tabs, c.get());
  EXPECT_TRUE(second->FormViews[2]->Minimized);
  EXPECT_EQ(second->ActiveWindow, nullptr);
  EXPECT_EQ(second->ActiveWindowId, 0u);

  // Removal takes the data of a tree node, so the test fills in by hand what a window node would
  // carry.
  TWekNodeData node;
  node.Kind = nk_Window;
  node.Form = b.get();
  RemoveWindowFromAllViews(node, &tabs);
  // Each view had three records and loses only that of b.
  EXPECT_EQ(first->FormViews.size(), 2u);
  EXPECT_EQ(second->FormViews.size(), 2u);
  ClearViews(&tabs);
  EXPECT_EQ(tabs.count(), 0);
}

TEST_F(ViewsTest, BlockRoundTripAndLinking) {
  QTabBar tabs;
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A", {0, 0, 99, 99})), b(NewTestWindow("B"));
  const std::vector<TForm_Wek_Base*> list{a.get(), b.get()};
  TWekTabData* v1 = AddView(&tabs, 2, 0, &list, false);
  // The active window is the second in the list, so a reader that simply took the first would be
  // noticed.
  SetViewActiveWindow(*v1, b.get());
  v1->ViewEnum = 3;
  AddView(&tabs, 4, 0, &list, false);
  // A title beyond ASCII shows that the text survives its encoding in the stream.
  tabs.setTabText(1, "Überblick");
  // Makes the stored index differ from the last tab, which loading could otherwise select by
  // itself.
  tabs.setCurrentIndex(0);

  TQStreamer s = TQStreamer::CreateInMemory();
  SaveViews(&tabs, s);
  s.Rewind();
  QTabBar loaded;
  LoadViews(s, &loaded);
  ASSERT_EQ(loaded.count(), 2);
  EXPECT_EQ(loaded.currentIndex(), 0);
  EXPECT_EQ(loaded.tabText(1), "Überblick");
  TWekTabData* r1 = GetTabData(&loaded, 0);
  EXPECT_EQ(r1->ViewId, v1->ViewId);
  EXPECT_EQ(r1->ViewEnum, 3);
  // Only the identifier comes from the stream; the pointer is set by LinkViews below.
  EXPECT_EQ(r1->ActiveWindowId, b->WindowId());
  EXPECT_EQ(GetTabData(&loaded, 1)->Columns, 4);
  EXPECT_EQ(r1->FormViews[0]->Bounds, (TRect{0, 0, 99, 99}));

  // The order is reversed against the saved list, so records have to find their windows by
  // identifier.
  LinkViews(&loaded, {b.get(), a.get()});
  EXPECT_EQ(r1->ActiveWindow, b.get());
  EXPECT_EQ(r1->FormViews[0]->Window, a.get());
  // Applying the second view hides both windows.
  loaded.setCurrentIndex(1);
  TForm_Wek_Base* active = nullptr;
  ApplyCurrentView(&loaded, active);
  EXPECT_TRUE(a->MinimizedFlag() && b->MinimizedFlag());
}

// An index of 7 with two tabs selects the last one, 1, and -3 selects 0. Each stored view lists
// the same window twice, and linking must give one window to one record only.
TEST_F(ViewsTest, StoredActiveIndexIsClampedAndDuplicatesLinkOnce) {
  std::unique_ptr<TForm_Wek_Base> a(NewTestWindow("A"));
  for (int32_t stored : {7, -3}) {
    SCOPED_TRACE(stored);
    TQStreamer s = TQStreamer::CreateInMemory();
    // The block is written by hand: current index, number of views, then the views themselves.
    s.WriteBlockBegin(1);
    s.WriteInteger(stored);
    s.WriteInteger(2);
    for (int t = 0; t < 2; ++t) {
      // A view record without a tab, used only to write its part of the block.
      TWekTabData d(nullptr, -1);
      AddWindowToView(d, a.get(), false);
      AddWindowToView(d, a.get(), true);  // listed twice
      d.SaveToStream(s, "T");
    }
    s.WriteBlockEnd();
    s.Rewind();
    QTabBar tabs;
    LoadViews(s, &tabs);
    EXPECT_EQ(tabs.currentIndex(), stored > 0 ? 1 : 0);
    // The window is used up by the first record, so the second stays without one.
    LinkViews(&tabs, {a.get()});
    TWekTabData* d = GetTabData(&tabs, 0);
    EXPECT_EQ(d->FormViews[0]->Window, a.get());
    EXPECT_EQ(d->FormViews[1]->Window, nullptr);
    // A second window of the same identifier (before they are made unique) takes the next view.
    std::unique_ptr<TForm_Wek_Base> c(NewTestWindow("C"));
    c->SetLinkId(a->WindowId());
    // The block is only read, so it can be loaded a second time from its start.
    s.Rewind();
    QTabBar again;
    LoadViews(s, &again);
    TWekTabData* d1 = GetTabData(&again, 1);
    // The saved records had no active window; the identifier is set before linking, which resolves
    // it.
    d1->ActiveWindowId = a->WindowId();
    // The repeated a is skipped, so the second record gets c. If repeats counted as separate
    // windows, it would show a twice.
    LinkViews(&again, {a.get(), a.get(), c.get()});
    EXPECT_EQ(d1->FormViews[0]->Window, a.get());
    EXPECT_EQ(d1->FormViews[1]->Window, c.get());
    EXPECT_EQ(d1->ActiveWindow, c.get());  // the last window of the identifier
  }
  // No tab at all stores index 0.
  QTabBar none;
  TQStreamer s = TQStreamer::CreateInMemory();
  SaveViews(&none, s);
  s.Rewind();
  s.ReadBlockBegin(1);
  // A tab bar without tabs has the current index -1, which must not get into the stream. The same
  // value here shows that the 0 was really read.
  int32_t index = -1;
  s.ReadInteger(index);
  EXPECT_EQ(index, 0);
}

TEST_F(ViewsTest, DamagedBlockStillSelectsATab) {
  QTabBar tabs;
  TQStreamer s = TQStreamer::CreateInMemory();
  s.WriteBlockBegin(1);
  s.WriteInteger(0);
  s.WriteInteger(1);
  TWekTabData d(nullptr, -1);
  d.SaveToStream(s, "Only");
  s.WriteBlockEnd();
  // The last 10 bytes are left off, so the data ends before the block does.
  std::vector<uint8_t> bytes(s.GetMemory(), s.GetMemory() + s.GetSize() - 10);
  TQStreamer cut = TQStreamer::CreateInMemory(bytes);
  EXPECT_THROW(LoadViews(cut, &tabs), EStreamReadError);

  TQStreamer huge = TQStreamer::CreateInMemory();
  huge.WriteBlockBegin(1);
  huge.WriteInteger(0);
  // The count promises far more views than the empty rest of the block can hold, and must end in
  // the reading error.
  huge.WriteInteger(100000000);
  huge.WriteBlockEnd();
  huge.Rewind();
  EXPECT_THROW(LoadViews(huge, &tabs), EStreamReadError);
}

// Numbers outside the known views are dropped, which can leave an empty set, as with -1. Text that
// does not parse, including an empty text or an empty item as in 1,,2, gives the default set
// instead.
TEST_F(ViewsTest, ViewSetText) {
  const TViewSet def{0, 1};
  EXPECT_EQ(ViewSetToText({0, 1}), "0, 1");
  EXPECT_EQ(ViewSetToText({1, 5}), "1");
  EXPECT_EQ(ViewSetToText({}), "");
  struct {
    const char* Text;
    TViewSet Expected;
  } cases[] = {{"1", {1}}, {"0, 9", {0}}, {" 3 ,0", {0, 3}}, {"a", def}, {"", def}, {"1,,2", def}, {"-1", {}}};
  for (const auto& c : cases) EXPECT_EQ(TextToViewSet(c.Text, def), c.Expected) << c.Text;
}

TEST_F(ViewsTest, MainPlacementIsCorrectedOntoTheDesktop) {
  // The process number in the name keeps test runs side by side from sharing the file.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("kelo_views_" + std::to_string(::getpid()) + ".ini")).string();
  const TRect desktop{0, 0, 1920, 1080};
  // The size is kept and the window is moved. Left edge 3000 becomes 1920 - 30 = 1890 and right
  // edge 2690. A splitter of 900 in a window 800 wide is cut to 720. With inverted edges the size
  // falls back to 400 by 300.
  struct {
    TRect Stored;
    int32_t Splitter;
    TRect Expected;
    int32_t ExpectedSplitter;
  } cases[] = {
      {{100, 100, 900, 700}, 200, {100, 100, 900, 700}, 200},
      {{3000, 50, 3800, 650}, 200, {1890, 50, 2690, 650}, 200},  // right of the desktop: 30 px stay on it
      {{-500, -40, 300, 560}, 900, {0, 0, 800, 600}, 720},       // splitter at most 9/10 of the width
      {{100, 100, 50, 20}, -5, {100, 100, 500, 400}, 0},         // inverted edges
  };
  for (const auto& c : cases) {
    {
      // The writer goes out of scope before the file is opened again for reading.
      TIniFile ini(file);
      WriteMainPlacement(ini, c.Stored, c.Splitter, true);
    }
    TIniFile ini(file);
    // None of these starting values is expected in a case, so the result has to come from the
    // file.
    TRect r{1, 2, 3, 4};
    int32_t splitter = 0;
    bool maximized = false;
    ReadMainPlacement(ini, desktop, r, splitter, maximized);
    EXPECT_EQ(r, c.Expected);
    EXPECT_EQ(splitter, c.ExpectedSplitter);
    EXPECT_TRUE(maximized);
  }
  std::filesystem::remove(file);
}

// The title bar lies above the stored rectangle, so moving the window has to count its height. At
// top 0 with a 25 pixel bar the window moves down to 25; with no bar height it could stay.
TEST_F(ViewsTest, TitleBarOfTheMainWindowStaysWithinReach) {
  // A large monitor and a smaller one at its right: the desktop of both has a
  // corner (x 1920..3199, y 1024..1079) that no screen shows.
  const std::vector<TRect> two{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const std::vector<TRect> small{{0, 0, 1400, 900}};
  // In the corner case the second screen ends at 1024, so the bar's top goes to 1024 - 30 = 994
  // and the rectangle to 994 + 25 = 1019. The narrow window shows less than 30 pixels but is
  // wholly visible, and therefore stays.
  const struct {
    const char* name;
    std::vector<TRect> screens;
    int32_t title;
    TRect stored, expected;
  } cases[] = {
      {"on a screen", two, 25, {100, 100, 900, 700}, {100, 100, 900, 700}},
      {"title bar above the screen", two, 25, {100, 0, 900, 600}, {100, 25, 900, 625}},
      {"in the corner no screen shows", two, 25, {2000, 1050, 2800, 1650}, {2000, 1019, 2800, 1619}},
      {"across two screens", two, 25, {1800, 500, 2600, 1100}, {1800, 500, 2600, 1100}},
      {"narrow and whole", two, 25, {10, 100, 30, 200}, {10, 100, 30, 200}},
      {"30 px of the title bar are reachable", small, 25, {1370, 870, 2170, 1470}, {1370, 870, 2170, 1470}},
      {"left of every screen", small, 0, {-900, 100, -100, 700}, {0, 100, 800, 700}},
  };
  for (const auto& c : cases) {
    // The call corrects the rectangle in place, so it works on a copy of the case.
    TRect r = c.stored;
    KeepTitleBarOnScreen(r, c.title, c.screens);
    EXPECT_EQ(r, c.expected) << c.name;
  }
}

}  // namespace
