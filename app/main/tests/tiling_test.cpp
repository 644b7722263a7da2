// Window arrangement: tiling in columns and side by side, the palette and
// "Tile order" dialogs, and the About box.
#include "app/main/tiling.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <cstdlib>

#include "app/main/tile_dialogs.h"
#include "foundation/core/global.h"
#include "foundation/ui/edits.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

using B = TTileBounds;
using Bounds = std::vector<TTileBounds>;

// Columns share the client width evenly, and a row is as high as its window kinds ask but at most
// half the client height. With 1000 by 800 and two columns, each window is 500 wide and would be
// 500 high, but the cap makes it 400.
TEST(TileColumns, WidthsAndRowHeightsFollowTheWindowKinds) {
  struct TCase {
    const char* Name;
    // The case names tell the kinds: 0 Cartesian, 1 contour, 2 driver parameter, 3 polar, 4
    // balloon.
    std::vector<int32_t> Kinds;
    // Client width and height, then the number of columns asked for. A count of 0 is tried as well
    // and must act as 1.
    int32_t W, H, N;
    bool Snap;
    Bounds Expected;
  };
  // Wide kinds span two columns. The driver-parameter window needs 800 of 1200 when only 400 are
  // left, so it opens a new row; twice its width would be 1600, which the cap cuts to 1500. Four
  // balloon columns of 250 give windows of 500. Snapping cuts downwards: 502 becomes 500 and 667
  // becomes 660.
  const TCase cases[] = {
      {"three Cartesian windows, rows capped at half the height", {0, 0, 0}, 1000, 800, 2, true,
       {{0, 0, 500, 400}, {500, 0, 500, 400}, {0, 400, 500, 400}}},
      {"unsnapped columns stay where they fall", {0, 0, 0}, 1005, 2000, 2, false,
       {{0, 0, 502, 502}, {502, 0, 502, 502}, {0, 502, 502, 502}}},
      {"snapped column width", {0, 0}, 1005, 2000, 2, true, {{0, 0, 500, 500}, {500, 0, 500, 500}}},
      {"a contour window takes a row of its own", {0, 1, 0}, 1000, 3000, 2, true,
       {{0, 0, 500, 500}, {0, 500, 1000, 1000}, {0, 1500, 500, 500}}},
      {"with one column a contour window is one column wide", {1, 0}, 1000, 3000, 1, true,
       {{0, 0, 1000, 1000}, {0, 1000, 1000, 1000}}},
      {"a polar window makes its row 4/3 high", {0, 3}, 1000, 3000, 2, false, {{0, 0, 500, 667}, {500, 0, 500, 667}}},
      {"the same snapped", {0, 3}, 1000, 3000, 2, true, {{0, 0, 500, 660}, {500, 0, 500, 660}}},
      {"a polar row is capped too", {3, 0}, 1000, 1000, 2, true, {{0, 0, 500, 500}, {500, 0, 500, 500}}},
      {"a driver-parameter window doubles the row height of the row's first width", {0, 0, 2}, 1200, 3000, 3,
       false, {{0, 0, 400, 400}, {400, 0, 400, 400}, {0, 400, 800, 1500}}},
      {"balloon rows are as high as wide", {4, 4}, 1000, 5000, 4, true, {{0, 0, 500, 500}, {500, 0, 500, 500}}},
      {"columns below 1 count as one", {0}, 640, 480, 0, true, {{0, 0, 640, 240}}},
      {"no windows", {}, 1000, 800, 2, true, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(TileColumnBounds(c.Kinds, c.W, c.H, c.N, c.Snap), c.Expected) << c.Name;
}

// A window stays in the row while less than half of it passes the right edge. After 700 of 1000
// pixels a 500 wide window sticks out by 200, under its half of 250, and stays; a 600 wide one
// sticks out by 300, exactly half, and moves down.
TEST(SideBySide, RowsEndWhenHalfTheNextWindowWouldStickOut) {
  struct TCase {
    const char* Name;
    // Left and top are zero in all cases; only width and height matter as input.
    Bounds Sizes;
    int32_t W;
    bool Snap;
    Bounds Expected;
  };
  // In the snapping case the second window starts at 330 instead of 333 and the next row at 150
  // instead of 155, so neighbours overlap by a few pixels because their sizes are kept.
  const TCase cases[] = {
      {"sizes kept, next row below the highest", {{0, 0, 400, 300}, {0, 0, 400, 200}, {0, 0, 400, 100}}, 1000, false,
       {{0, 0, 400, 300}, {400, 0, 400, 200}, {0, 300, 400, 100}}},
      {"a window may stick out by less than half its width", {{0, 0, 700, 100}, {0, 0, 500, 100}}, 1000, false,
       {{0, 0, 700, 100}, {700, 0, 500, 100}}},
      {"at half its width it goes to the next row", {{0, 0, 700, 100}, {0, 0, 600, 100}}, 1000, false,
       {{0, 0, 700, 100}, {0, 100, 600, 100}}},
      {"snapping cuts positions, not sizes", {{0, 0, 333, 155}, {0, 0, 333, 155}, {0, 0, 333, 155}}, 700, true,
       {{0, 0, 333, 155}, {330, 0, 333, 155}, {0, 150, 333, 155}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SideBySideBounds(c.Sizes, c.W, c.Snap), c.Expected) << c.Name;
}

// Windows fill a column from top to bottom before the next column starts. Shares are taken so that
// the last edge meets the client edge: 601 pixels for two windows become 301 and 300, the second
// starting at 301.
TEST(StandardTile, ColumnsOfRowsFillTheClientAreaExactly) {
  struct TCase {
    const char* Name;
    int32_t N, W, H;
    Bounds Expected;
  };
  const TCase cases[] = {
      {"one window fills the area", 1, 800, 600, {{0, 0, 800, 600}}},
      {"three windows: one column", 3, 800, 600, {{0, 0, 800, 200}, {0, 200, 800, 200}, {0, 400, 800, 200}}},
      {"seven windows: the last column takes the extra one", 7, 800, 600,
       {{0, 0, 400, 200}, {0, 200, 400, 200}, {0, 400, 400, 200},
        {400, 0, 400, 150}, {400, 150, 400, 150}, {400, 300, 400, 150}, {400, 450, 400, 150}}},
      {"odd sizes leave no gap at the edges", 2, 801, 601, {{0, 0, 801, 301}, {0, 301, 801, 300}}},
      {"no windows", 0, 800, 600, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(StandardTileBounds(c.N, c.W, c.H), c.Expected) << c.Name;
}

// With KELO_RENDER_DIR set, the widget as a picture there (<Name>.png).
void Render(QWidget& W, const char* Name) {
  // Without the variable the helper returns before it touches the widget, so ordinary runs write
  // no files.
  const char* dir = getenv("KELO_RENDER_DIR");
  if (!dir) return;
  // The dialogs are never shown here, so their layout has to be given its preferred size before
  // the grab.
  W.adjustSize();
  // A failed save marks the test as failed but leaves only this helper; the calling test goes on.
  // Passing both arguments in one call keeps a percent sign in the directory from being taken for
  // a placeholder.
  ASSERT_TRUE(W.grab().save(QString("%1/%2.png").arg(dir, Name)));
}

// The step is 24 pixels both ways, and passing either edge by one pixel sends the window back to
// the corner. From top 376 a 300 high window ends at 376 + 24 + 300 = 700 and fits; from 377 it
// would end at 701 and wraps.
TEST(Cascade, NewWindowsStepDownAndWrapInsideTheClientArea) {
  struct TCase {
    const char* Name;
    // False makes the loop pass a null pointer, which stands for no earlier window; Previous is
    // then unused.
    bool HasPrevious;
    B Previous;
    // Size wanted for the new window, then the client size that limits it. A client size of 0 by 0
    // switches off both shrinking and wrapping.
    int32_t W, H, CW, CH;
    B Expected;
  };
  const TCase cases[] = {
      {"first window at the top-left corner", false, {}, 400, 300, 1000, 700, {0, 0, 400, 300}},
      {"next one a step down and right", true, {0, 0, 400, 300}, 400, 300, 1000, 700, {24, 24, 400, 300}},
      {"steps from wherever the last one is", true, {300, 200, 400, 300}, 400, 300, 1000, 700,
       {324, 224, 400, 300}},
      {"fits exactly at the bottom", true, {276, 376, 400, 300}, 400, 300, 1000, 700, {300, 400, 400, 300}},
      {"wraps when the bottom would pass", true, {300, 377, 400, 300}, 400, 300, 1000, 700, {0, 0, 400, 300}},
      {"wraps when the right edge would pass", true, {577, 10, 400, 300}, 400, 300, 1000, 700, {0, 0, 400, 300}},
      {"a window larger than the area shrinks to it", true, {0, 0, 10, 10}, 1200, 900, 1000, 700,
       {0, 0, 1000, 700}},
      {"no client size yet: no limit", true, {48, 48, 1, 1}, 400, 300, 0, 0, {72, 72, 400, 300}},
      {"a previous window left of the area counts from the edge", true, {-50, -50, 1, 1}, 400, 300, 1000, 700,
       {24, 24, 400, 300}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CascadeBounds(c.HasPrevious ? &c.Previous : nullptr, c.W, c.H, c.CW, c.CH, 24), c.Expected)
        << c.Name;
}

// Buttons are clicked in code without running the dialogs modally, so result() can be read right
// after the click.
TEST(TileDialogs, PaletteGivesColumnsOrAFlag) {
  // Qt needs an application object before the first widget is made.
  kelo::testing::TestApp();
  struct TCase {
    // A pointer to member, because each case builds a new dialog and must click that dialog's own
    // button.
    QToolButton* TTileButtons::*Button;
    int32_t Columns;
    bool TopLeft, Concatenate;
  };
  const TCase cases[] = {{&TTileButtons::Btn_N1, 1, false, false}, {&TTileButtons::Btn_N3, 3, false, false},
                         {&TTileButtons::Btn_N4, 4, false, false}, {&TTileButtons::Btn_MoveTopLeft, 7, true, false},
                         {&TTileButtons::Btn_Concatenate, 7, false, true}};
  for (const TCase& c : cases) {
    TForm_TileQuick q;
    Render(q, "tile_quick");
    (q.Buttons.*c.Button)->click();
    EXPECT_EQ(q.result(), QDialog::Accepted);
    // 7 is no column count on the palette buttons tried here. The two flag cases expect it back,
    // which shows that the getter leaves the count alone when a flag was chosen.
    int32_t columns = 7;
    bool topLeft = false, concatenate = false;
    q.GetQuickTileChoice(columns, topLeft, concatenate);
    EXPECT_EQ(columns, c.Columns);
    EXPECT_EQ(topLeft, c.TopLeft);
    EXPECT_EQ(concatenate, c.Concatenate);
  }

  TForm_TileN n;
  // A column count of 0 is below the range the edit accepts, so the dialog shows 1 instead.
  n.SetTileParams(0, "View 2");
  Render(n, "tile_order");
  EXPECT_EQ(n.Label_View->text().toStdString(), "For current view: View 2");
  EXPECT_EQ(n.NEd_N->text().toStdString(), "1");
  // OK needs a whole number from 1 to 100.
  for (const char* bad : {"", "0", "101", "2.5"}) {
    n.NEd_N->setText(bad);
    // Reset before each try; otherwise one value wrongly accepted would make the following ones
    // fail too.
    n.setResult(QDialog::Rejected);
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Rejected) << bad;
  }
  // The upper limit itself is valid, while 101 was refused above.
  n.NEd_N->setText("100");
  n.accept();
  EXPECT_EQ(n.result(), QDialog::Accepted);
  // A quick button closes at once, whatever the edit holds.
  TForm_TileN quick;
  // OK would refuse this 0, so acceptance here shows that the quick button skips the check of the
  // edit.
  quick.NEd_N->setText("0");
  quick.Buttons.Btn_N3->click();
  EXPECT_EQ(quick.result(), QDialog::Accepted);
  // All three start with values other than the expected ones, so the getter has to write each of
  // them.
  int32_t columns = 0;
  bool topLeft = true, concatenate = true;
  quick.GetTileParams(columns, topLeft, concatenate);
  EXPECT_EQ(columns, 3);
  EXPECT_FALSE(topLeft);
  EXPECT_FALSE(concatenate);
}

TEST(AboutBox, ShowsVersionSystemAndMemory) {
  kelo::testing::TestApp();
  // "<major>.<minor>.<release> b<build>", two blanks, the program name in parentheses.
  const QRegularExpression form("^\\d+\\.\\d+\\.\\d+ b\\d+  \\(" + QString::fromStdString(ProgramIdentity().ProgramName) + "\\)$");
  // The numbers change from build to build, so only the form of the text is checked.
  EXPECT_TRUE(form.match(QString::fromStdString(AboutVersionText())).hasMatch()) << AboutVersionText();
  TForm_Wek_About a;
  Render(a, "about");
  EXPECT_EQ(a.windowTitle().toStdString(), "About");
  EXPECT_EQ(a.Label_Version->text().toStdString(), AboutVersionText());
  // System name and memory size depend on the machine; the test asks only for some text here and
  // for the unit below.
  EXPECT_FALSE(a.Label_OSInfo->text().isEmpty());
  EXPECT_NE(a.Label_Mem->text().toStdString().find(" MBytes"), std::string::npos);
}

}  // namespace
