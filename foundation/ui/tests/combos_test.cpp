/*
 * Checks the functions that fill combo boxes with numbered items, select an item by its number,
 * read the number back and colour or paint the items. A number belongs to the item and not to its
 * row, so several lists show their numbers out of sequence and the tests compare both number and
 * row. The cases for absent numbers and empty combos pin down the fallback answers. Colour
 * functions are tested without widgets, the painting by looking at pixels of an image.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cctype>

#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/tests/dialogs_test_support.h"

using namespace kelo;

namespace {

// Gives the item numbers from the top row down, so that one comparison covers both which items are
// listed and their order.
std::vector<int> Numbers(const QComboBox& c) {
  std::vector<int> v;
  for (int i = 0; i < c.count(); ++i) v.push_back(ComboItemNumber(&c, i));
  return v;
}

// Lowers byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes above 0x7F have where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class CombosTest : public kelo::testing::ControlsTest {};

TEST_F(CombosTest, UnitTypesSortedAfterSciAndEng) {
  QComboBox a, b;
  // A mask of 0 lists all kinds instead of none, and a null entry among the combos is passed over.
  FillUnitTypeCombos({&a, nullptr, &b}, 0);
  ASSERT_EQ(a.count(), 40);
  EXPECT_EQ(b.count(), 40);
  EXPECT_EQ(a.itemText(0), "SCI  (1.6e-6, 1.6e-3, 1.6, 1.6e3, 1.6e6,..)");
  EXPECT_EQ(a.itemText(1), "ENG  (1.6u, 1.6m, 1.6, 1.6k, 1.6M,..)");
  EXPECT_EQ(ComboItemNumber(&a, 0), ut_SCI);
  EXPECT_EQ(ComboItemNumber(&a, 1), ut_Eng);
  // The order ignores case and starts at row 2, below the two fixed rows; the bound i + 1 keeps
  // the last pair inside the list.
  for (int i = 2; i + 1 < a.count(); ++i)
    EXPECT_LE(Lower(a.itemText(i).toStdString()), Lower(a.itemText(i + 1).toStdString())) << i;
  for (int i = 2; i < a.count(); ++i) {
    const int k = ComboItemNumber(&a, i);
    EXPECT_EQ(a.itemText(i).toStdString(), UnitTypeName(k) + "\t" + UnitSymbolText(k, false, 1));
  }

  QComboBox c;
  // With a mask only the kinds whose bits are set are listed: three bits, three items, with SCI
  // still on top.
  FillUnitTypeCombos({&c}, UnitTypeBit(ut_SCI) | UnitTypeBit(ut_Frequency) | UnitTypeBit(ut_Distance));
  auto n = Numbers(c);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0], ut_SCI);
  SelectUnitTypeInCombo(&c, ut_Frequency);
  EXPECT_EQ(GetSelectedUnitType(&c), ut_Frequency);
  SelectUnitTypeInCombo(&c, ut_Volume);  // not listed: the selection stays
  EXPECT_EQ(GetSelectedUnitType(&c), ut_Frequency);

  QLineEdit edit;
  PutQuantityNameInEdit(&c, &edit);
  EXPECT_EQ(edit.text().toStdString(), UnitTypeName(ut_Frequency));
  SelectUnitTypeInCombo(&c, ut_SCI);
  PutQuantityNameInEdit(&c, &edit);
  EXPECT_EQ(edit.text(), "");

  QComboBox empty;
  EXPECT_EQ(GetSelectedUnitType(&empty), ut_SCI);
}

TEST_F(CombosTest, BodeTypes) {
  QComboBox c;
  FillBodeTypeCombo(false, &c, false);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(c.itemText(3).toStdString(), BodeTypeText(3));
  FillBodeTypeCombo(true, &c, false);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(c.maxVisibleItems(), 8) << "never fewer than 8 rows";
  // The last argument drops types 2 and 8 from the list, and the remaining items keep their
  // numbers, so row 2 now holds number 3.
  FillBodeTypeCombo(false, &c, true);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 9}));
  FillSingleBodeTypeCombo(&c, true);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 1, 3, 4, 5}));
  // The full list ends at 9, so the 12 in the set yields no item.
  FillBodeTypeComboFromSet(SmallSetOf({1, 3, 9, 12}), &c);
  EXPECT_EQ(Numbers(c), (std::vector<int>{1, 3, 9}));

  FillBodeTypeCombo(false, &c, true);
  // FirstPartOnly brings types above 5 down by 6 (7 to 1, 9 to 3), and NoLog replaces 2 by 1 and 8
  // by 7. With both, 8 first becomes 2 and then 1. The combo filled above lists neither 2 nor 8.
  struct {
    bool FirstPartOnly;
    int In;
    bool NoLog;
    int Selected;
  } cases[] = {{false, 2, true, 1}, {false, 8, true, 7}, {true, 7, false, 1}, {true, 9, false, 3},
               {true, 8, true, 1},  {false, 6, false, 6}};
  for (const auto& k : cases) {
    SelectBodeTypeInCombo(k.FirstPartOnly, k.In, &c, k.NoLog);
    EXPECT_EQ(GetSelectedBodeType(&c), k.Selected) << k.In;
  }
  SelectSingleBodeTypeInCombo(2, &c, false);  // not listed: the first item
  EXPECT_EQ(c.currentIndex(), 0);

  QComboBox empty;
  // Selecting in an empty combo leaves the index at -1, and reading it then answers 0 instead of
  // -1.
  SelectBodeTypeInCombo(false, 3, &empty, false);
  EXPECT_EQ(empty.currentIndex(), -1);
  EXPECT_EQ(GetSelectedBodeType(&empty), 0);
}

TEST_F(CombosTest, AxisTypesInTheirOrder) {
  QComboBox c;
  FillAxisTypeCombo(0, &c);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 10, 2, 1, 4, 6, 3, 5, 7, 8, 9}));
  EXPECT_EQ(c.maxVisibleItems(), 11);
  // 0x1FFF has bits 0 to 12 set and so asks for all 13 types. The mask 0 used before is no synonym
  // for it: that list lacks 11 and 12.
  FillAxisTypeCombo(0x1FFF, &c);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 11, 10, 2, 1, 4, 6, 3, 5, 7, 8, 9, 12}));
  EXPECT_EQ(c.itemText(12), "Date");
  SelectAxisTypeInCombo(st_LogNeg, &c);
  EXPECT_EQ(GetSelectedAxisType(&c), st_LogNeg);
  FillAxisTypeCombo(SmallSetOf({1, 3}), &c);
  // The set holds only 1 and 3, so the date type cannot be selected and 1 is read back.
  SelectAxisTypeInCombo(st_Date, &c);
  EXPECT_EQ(GetSelectedAxisType(&c), 1);
}

TEST_F(CombosTest, RoundingModes) {
  QComboBox c;
  // Here 0 means an empty list, unlike the masks of the unit and axis types; the step read from
  // the empty combo is 1.
  FillRoundingModeCombo(0, &c);
  EXPECT_EQ(c.count(), 0);
  EXPECT_EQ(GetSelectedLogStep(&c), 1);
  FillRoundingModeCombo(SmallSetOf({2, 4, 8}), &c);
  EXPECT_EQ(Numbers(c), (std::vector<int>{2, 4, 8}));
  EXPECT_EQ(c.itemText(2), "Octave 1/24");
  SelectRoundingModeInCombo(4, &c);
  EXPECT_EQ(GetSelectedLogStep(&c), 4);
}

TEST_F(CombosTest, LevelTypesWithIntensityFifth) {
  QComboBox c;
  FillLevelTypeCombo(&c, false);
  EXPECT_EQ(Numbers(c), (std::vector<int>{0, 1, 2, 3, 7, 4, 5, 6}));
  EXPECT_EQ(ComboTag(&c), 0);
  EXPECT_EQ(LevelTypeItemText(&c, 7), DBLevelTypeCaption(7, "\t"));
  SelectLevelTypeInCombo(5, &c);
  EXPECT_EQ(GetSelectedLevelType(&c), 5);
  // Number 7 takes row 4 and moves 4, 5 and 6 down by one, which puts number 5 in row 6.
  EXPECT_EQ(c.currentIndex(), 6);

  QComboBox alt;
  FillLevelTypeCombo(&alt, true);
  EXPECT_EQ(ComboTag(&alt), 1);
  EXPECT_EQ(LevelTypeItemText(&alt, 3), DBLevelTypeCaptionRef(3, "\t"));

  TYDdBLevelBox box;
  EXPECT_EQ(Numbers(box), (std::vector<int>{0, 1, 2, 3, 7, 4, 5, 6}));
  box.SelectLevelType(7);
  EXPECT_EQ(box.GetSelectedLevelType(), 7);
  box.SetDroppedWidth(300);
  EXPECT_EQ(box.view()->minimumWidth(), 300);
}

TEST(ComboColours, ByGroup) {
  // A TColor holds red in its lowest byte and blue in its third: 0x000080 is dark red, 0x800000
  // dark blue.
  constexpr TColor maroon = 0x000080, navy = 0x800000, green = 0x008000, olive = 0x008080;
  // Level types.
  const TColor levels[8] = {clBlack, clBlack, maroon, navy, maroon, green, 0xA1C7A1, maroon};
  for (int t = 0; t < 8; ++t) EXPECT_EQ(LevelTypeItemColor(t, 0), levels[t]) << t;
  EXPECT_EQ(LevelTypeItemColor(2, odSelected), clWhite);
  // Disabled takes precedence when an item is both selected and disabled.
  EXPECT_EQ(LevelTypeItemColor(2, odSelected | odDisabled), clSystemColor | 17);
  // Display types.
  EXPECT_EQ(BodeTypeItemColor(3, 0), maroon);
  EXPECT_EQ(BodeTypeItemColor(5, 0), navy);
  EXPECT_EQ(BodeTypeItemColor(6, 0), green);
  EXPECT_EQ(BodeTypeItemColor(6, odSelected), clNone);
  // Axis types.
  EXPECT_EQ(AxisTypeItemColor(st_LogNeg, 0), green);
  EXPECT_EQ(AxisTypeItemColor(st_LogIsoBandsPos, 0), maroon);
  EXPECT_EQ(AxisTypeItemColor(st_Date, 0), olive);
  EXPECT_EQ(AxisTypeItemColor(st_Linear, 0), navy);
  // Rounding modes.
  EXPECT_EQ(LogStepItemColor(3, 0), navy);
  EXPECT_EQ(LogStepItemColor(4, 0), maroon);
  // Quantity kinds: common ones keep the text colour.
  EXPECT_EQ(UnitTypeItemColor(ut_Frequency, 0), clNone);
  EXPECT_EQ(UnitTypeItemColor(ut_AcouMass, 0), 0x3C3C3Cu);
  EXPECT_EQ(UnitTypeItemColor(ut_Frequency, odDisabled), clSystemColor | 17);
}

TEST_F(CombosTest, DrawRoutinesPaintTheItem) {
  QComboBox c;
  FillLevelTypeCombo(&c, false);
  QPalette p = c.palette();
  // The white base differs from the black the image starts with, so a white corner pixel proves
  // that the drawer filled the rectangle.
  p.setColor(QPalette::Base, Qt::white);
  c.setPalette(p);
  QImage img(200, 20, QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    // The block ends this painter before the pixels are read and before a second painter opens on
    // the same image, which allows one at a time.
    QPainter painter(&img);
    DrawLevelTypeComboItem(&c, painter, 2, QRect(0, 0, 200, 20), 0);
  }
  EXPECT_EQ(img.pixelColor(199, 0), QColor(Qt::white)) << "the item rectangle is filled";
  bool maroonish = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) {
      const QColor px = img.pixelColor(x, y);
      // Smoothed glyph edges blend maroon with the white ground, so no exact colour is expected. A
      // half blend of about (191, 127, 127) still has 64 more red than green and passes, while
      // black, white and greys have equal channels and fail.
      if (px.red() > px.green() + 40 && px.red() > px.blue() + 40) maroonish = true;
    }
  EXPECT_TRUE(maroonish) << "Power is written in maroon";

  // The installed drawer paints through the view's delegate without trouble.
  InstallComboItemDrawer(&c, DrawLevelTypeComboItem);
  ASSERT_NE(c.itemDelegate(), nullptr);
  QStyleOptionViewItem opt;
  opt.rect = QRect(0, 0, 200, 20);
  opt.state = QStyle::State_Enabled | QStyle::State_Selected;
  QPainter painter(&img);
  c.itemDelegate()->paint(&painter, opt, c.model()->index(4, 0));
  // This painter is still in scope, so it is ended by hand before the image is read.
  painter.end();
  EXPECT_EQ(img.pixelColor(199, 0), c.palette().color(QPalette::Highlight));
}

}  // namespace
