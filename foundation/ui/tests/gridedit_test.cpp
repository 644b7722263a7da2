/*
 * Types numbers into table cells through a numeric edit that serves as the grid's item delegate,
 * and checks which text ends up in the cell. The fixture builds a small grid beside a plain line
 * edit, which gives the focus somewhere else to go. Tests first configure the shared edit with
 * unit, limits and digits, then open it on a cell; typing, losing the focus and direct calls all
 * end in the cell's text.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/text/units.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/gridedit.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;

namespace {

class GridEditTest : public kelo::testing::ControlsTest {
 protected:
  // The base class is set up first. The grid, the line edit and the layout belong to window, so
  // the raw pointers need no deleting.
  void SetUp() override {
    ControlsTest::SetUp();
    layout = new QVBoxLayout(&window);
    grid = new QTableWidget(3, 2, &window);
    other = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(other);
    link = new TYDNumEditLink(grid);
    grid->setItemDelegate(link);
    // A new table has no items and item() would return null, so each of the six cells gets one
    // before a test opens or reads it.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) grid->setItem(r, c, new QTableWidgetItem("1"));
    window.show();
    window.activateWindow();
    // The tests move the keyboard focus, which needs an active window; without one the test stops
    // here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Opens the editor on a cell, types Text over it and confirms with Return.
  std::string Enter(int row, int col, const char* text) {
    // The result is read from the cell, not from the edit, so it shows what was really committed.
    // Pending events are processed after opening and after Return to let the editor appear and
    // close.
    grid->setCurrentCell(row, col);
    grid->editItem(grid->item(row, col));
    QApplication::processEvents();
    EXPECT_TRUE(link->Edit()->isVisible());
    link->Edit()->selectAll();
    QTest::keyClicks(link->Edit(), text);
    QTest::keyClick(link->Edit(), Qt::Key_Return);
    QApplication::processEvents();
    return grid->item(row, col)->text().toStdString();
  }
  QWidget window;
  QVBoxLayout* layout = nullptr;
  QTableWidget* grid = nullptr;
  QLineEdit* other = nullptr;
  TYDNumEditLink* link = nullptr;
};

TEST_F(GridEditTest, SciCellsKeepTheTypedTextOtherKindsAreNormalised) {
  link->Edit()->Setup(3, ut_SCI, 0, -1e9, 1e9);
  EXPECT_EQ(Enter(0, 0, "1.50e3"), "1.50e3");
  link->Edit()->SetAA_Units(ut_Frequency);
  // A bare number gets the unit's format, while "2.5kHz" below already has that form and comes
  // back unchanged.
  EXPECT_EQ(Enter(1, 0, "2500"), FormatValueWithUnit(3, ut_Frequency, 2500));
  EXPECT_EQ(Enter(1, 1, "2.5kHz"), "2.5kHz");
  // Invalid and out-of-limit texts are kept as typed, and no dialog opens.
  EXPECT_EQ(Enter(2, 0, "1..2"), "1..2");
  link->Edit()->SetLimits(0, 10);
  EXPECT_EQ(Enter(2, 1, "500"), "500");
  EXPECT_TRUE(Modals.empty());
  // Integer edits keep their text too.
  link->Edit()->SetAA_IsInteger(true);
  EXPECT_EQ(Enter(0, 1, "7"), "7");
}

// Escape only hides the edit; opening another cell shows the same object again, loaded with that
// cell's text.
TEST_F(GridEditTest, TheEditorShowsTheCellTextAndIsReused) {
  link->Edit()->Setup(3, ut_Distance, 0, 0, 10);
  grid->item(0, 0)->setText("25cm");
  grid->editItem(grid->item(0, 0));
  QApplication::processEvents();
  TYDNEdit* first = link->Edit();
  EXPECT_EQ(first->text(), "25cm");
  EXPECT_EQ(first->parentWidget(), grid->viewport());
  QTest::keyClick(first, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(first->isVisible());
  grid->editItem(grid->item(1, 0));
  QApplication::processEvents();
  EXPECT_EQ(link->Edit(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->text(), "1");
}

TEST_F(GridEditTest, LeavingTheEditorHidesItAndKeepsTheValue) {
  link->Edit()->Setup(3, ut_Distance, 0, 0, 10);
  grid->setCurrentCell(0, 0);
  grid->editItem(grid->item(0, 0));
  QApplication::processEvents();
  link->Edit()->selectAll();
  QTest::keyClicks(link->Edit(), "60cm");
  // Moving the focus away commits like Return does: 60cm is stored as 0.6 in the base unit and
  // formatted again.
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(link->Edit()->isVisible());
  EXPECT_EQ(grid->item(0, 0)->text().toStdString(), FormatValueWithUnit(3, ut_Distance, 0.6));
}

TEST_F(GridEditTest, CellValuesAndProperties) {
  link->Edit()->Setup(3, ut_Frequency, 0, 0, 1000);
  // The column comes before the row here, the reverse of grid->item: (1, 2) is row 2, column 1.
  EXPECT_TRUE(link->SetCellValue(1, 2, 250));
  EXPECT_EQ(grid->item(2, 1)->text().toStdString(), FormatValueWithUnit(3, ut_Frequency, 250));
  // Outside the limits: written, but the read-back fails and the edit's own text stays.
  EXPECT_FALSE(link->SetCellValue(0, 2, 2500));
  EXPECT_EQ(grid->item(2, 0)->text(), "2.5k");
  link->Edit()->setText("12");
  link->WriteEditorToCell(0, 0);
  EXPECT_EQ(grid->item(0, 0)->text().toStdString(), FormatValueWithUnit(3, ut_Frequency, 12));
  link->SetCellValue(5, 9, 1);  // outside the grid: ignored

  std::vector<std::string> lines;
  // Runs in place of the modal dialog and copies its lines while it exists. With another kind of
  // dialog lines stays empty, which the assertion below catches.
  OnModal = [&](QDialog& d) {
    if (auto* p = dynamic_cast<TForm_EditProp*>(&d)) lines = p->Lines();
    return int(QDialog::Rejected);
  };
  link->ShowCellProperties(1, 2, "Value too large");
  ASSERT_EQ(Modals.size(), 1u);
  // Showing the properties also makes the cell in question the current one.
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Value too large");
}

}  // namespace
