/*
 * Checks the dialogs that place contour and line markers without ever showing them. A form is set
 * up from a graph description for a new or an existing marker, its edits are filled with text, and
 * the position is read back or accept() is tried. The description decides which groups appear, the
 * limits and the start values. The contour form's remembered type is shared between forms, so the
 * fixture sets it to 0 before and after each test.
 */
#include "graph/dialogs/marker_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <cmath>
#include <cstdlib>

#include "foundation/ui/edits.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

class MarkerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object has to exist before the first widget is built.
    kelo::testing::TestApp();
    TForm_MarkerContour::SetRememberedType(0);
  }
  void TearDown() override { TForm_MarkerContour::SetRememberedType(0); }

  // The ranges give easily checked centres: 100 on the logarithmic x axis, 2 for y and -20 for the
  // level. LevelLegend decides whether a level marker can be offered at all.
  static TGraphInfoRec contourInfo(bool LevelLegend) {
    TGraphInfoRec i;
    i.Kind = gk_Contour;
    i.XScaleType = st_LogPos;
    i.XRange = {10.0, 1000.0};
    i.YRange = {0.0, 4.0};
    i.ZRange = {-40.0, 0.0};
    i.ZBodeType = 3;  // level in dB
    i.HasLegendList = LevelLegend;
    return i;
  }
  static void render(QWidget& W, const char* Name) {
    if (const char* dir = std::getenv("KELO_RENDER_DIR")) {
      W.adjustSize();
      W.grab().toImage().save(QDir(dir).filePath(Name));
    }
  }
};

// An unreadable edit yields NaN, which fails every EXPECT_NEAR instead of passing for a real
// number.
double valueOf(TYDNEdit* E) {
  double v = NAN;
  return E->TryGetValue(v, true) ? v : NAN;
}

}  // namespace

TEST_F(MarkerDialogs, ContourSetups) {
  struct Case {
    const char* Name;
    bool LevelLegend;
    int32_t Remembered;
    int32_t EditType;  // -1: a new marker
    bool WantRadio, WantCross, WantLevel;
    int32_t WantType;
  };
  // The remembered type counts only for a new marker with a level legend. Without the legend a
  // remembered 1 still ends as a cross, and an edited marker keeps its own type and shows its own
  // group alone.
  const Case cases[] = {
      {"new, level legend hidden", false, 1, -1, false, true, false, mtc_Cross},
      {"new, remembered cross", true, 0, -1, true, true, true, mtc_Cross},
      {"new, remembered level", true, 1, -1, true, true, true, mtc_LevelLegend},
      {"edit a cross", true, 1, mtc_Cross, false, true, false, mtc_Cross},
      {"edit a level marker", true, 0, mtc_LevelLegend, false, false, true, mtc_LevelLegend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm_MarkerContour::SetRememberedType(c.Remembered);
    TForm_MarkerContour f;
    if (c.EditType < 0) f.SetupNew(contourInfo(c.LevelLegend), 0, 0);
    else f.SetupEdit(c.EditType, {-12.0, 3.0}, contourInfo(c.LevelLegend));
    // isHidden() is used since isVisible() would be false for everything in a form that is never
    // shown.
    EXPECT_EQ(!f.Radio_Type->isHidden(), c.WantRadio);
    EXPECT_EQ(!f.Group_Cross->isHidden(), c.WantCross);
    EXPECT_EQ(!f.Group_LevelLegend->isHidden(), c.WantLevel);
    EXPECT_EQ(f.GetMarkerType(), c.WantType);
    // Of the groups shown only the one of the chosen type can be edited.
    if (c.WantCross) {
      EXPECT_EQ(f.Group_Cross->isEnabled(), c.WantType == mtc_Cross);
    }
    if (c.WantLevel) {
      EXPECT_EQ(f.Group_LevelLegend->isEnabled(), c.WantType == mtc_LevelLegend);
    }
  }
}

TEST_F(MarkerDialogs, ContourStartValuesUnitsAndPositions) {
  TForm_MarkerContour f;
  f.SetupNew(contourInfo(true), 0, 0);
  // The square root of 10 times 1000 is 100; the arithmetic mean would be 505.
  EXPECT_NEAR(valueOf(f.NEd_x), 100.0, 1e-9);  // geometric centre on the log axis
  EXPECT_NEAR(valueOf(f.NEd_y), 2.0, 1e-9);
  EXPECT_NEAR(valueOf(f.NEd_z), -20.0, 1e-9);
  EXPECT_EQ(f.NEd_z->AA_Units(), ut_Level);
  EXPECT_EQ(f.NEd_y->AA_MaxLimit(), 4.0);

  // With markers present the edits keep what they hold.
  TForm_MarkerContour g;
  // The two numbers are the markers already present; with any there, no start value is filled in.
  g.SetupNew(contourInfo(true), 2, 1);
  EXPECT_EQ(g.NEd_x->text(), "");

  TForm_MarkerContour e;
  e.SetupEdit(mtc_Cross, {200.0, 1.0}, contourInfo(true));
  TMarkerPosRec p;
  e.NEd_y->setText("3");
  e.GetPosition(p);
  // Only y was typed, so x must still be the 200 from the setup. The extra parentheses keep the
  // macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(p, (TMarkerPosRec{200.0, 3.0}));
  render(f, "marker_contour_dialog.png");
}

TEST_F(MarkerDialogs, NewContourMarkersRememberTheConfirmedType) {
  {
    TForm_MarkerContour f;
    f.SetupNew(contourInfo(true), 1, 1);
    f.SetTypeIndex(1);
    int32_t type = 0;
    TMarkerPosRec pos;
    f.NEd_z->setText("-6");
    f.GetNewMarker(type, pos);
    EXPECT_EQ(type, mtc_LevelLegend);
    // A level marker carries its level in the first coordinate and leaves the second at 0.
    EXPECT_EQ(pos, (TMarkerPosRec{-6.0, 0.0}));
  }
  TForm_MarkerContour second;
  // The first form is destroyed by now, so the type can only have come through the shared
  // remembered value.
  second.SetupNew(contourInfo(true), 1, 1);
  EXPECT_EQ(second.TypeIndex(), 1);
  EXPECT_EQ(second.GetMarkerType(), mtc_LevelLegend);
}

TEST_F(MarkerDialogs, OkIsRefusedUntilTheChosenEditsAreValid) {
  TForm_MarkerGraph f;
  TGraphInfoRec info;
  info.XRange = {0.0, 100.0};
  f.SetupNew(info, 0);
  EXPECT_EQ(f.YDNEdit_x->text(), "");
  f.accept();
  // Rejected is also the result a dialog starts with, so the error text is what shows that the
  // attempt was refused.
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_NE(f.findChild<QLabel*>("Label_Error")->text(), "");
  f.YDNEdit_x->setText("150");  // beyond the range
  f.accept();
  EXPECT_EQ(f.result(), QDialog::Rejected);
  f.YDNEdit_x->setText("40");
  f.accept();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_EQ(f.findChild<QLabel*>("Label_Error")->text(), "");
  TMarkerPosRec p;
  f.GetPosition(p);
  EXPECT_EQ(p, (TMarkerPosRec{40.0, 0.0}));

  // The level edit alone counts for a level marker.
  TForm_MarkerContour c;
  c.SetupEdit(mtc_LevelLegend, {-3.0, 0.0}, contourInfo(true));
  // The x edit belongs to the cross, so its unreadable text must not block a level marker.
  c.NEd_x->setText("junk");
  c.accept();
  EXPECT_EQ(c.result(), QDialog::Accepted);
  render(f, "marker_graph_dialog.png");
}

TEST_F(MarkerDialogs, LineMarkerLimitsAndStartValue) {
  struct Case {
    const char* Name;
    int32_t Kind, PolarMode, Count;
    double WantMin, WantMax;
    const char* WantText;  // "" for an empty edit, else the value expected
    double WantValue;
  };
  // The range 20 to 200 has its middle at 110, the start value once there are markers; the first
  // marker gets an empty edit. The polar lower half widens the limits to -180 to 180 but still
  // starts at 110. "v" only means that a number is expected.
  const Case cases[] = {
      {"Cartesian, first marker", gk_Cartesian, 0, 0, 20.0, 200.0, "", 0.0},
      {"Cartesian, more markers", gk_Cartesian, 0, 2, 20.0, 200.0, "v", 110.0},
      {"polar lower half", gk_Polar, asm_LowerHalf, 1, -180.0, 180.0, "v", 110.0},
      {"polar upper half", gk_Polar, asm_UpperHalf, 1, 20.0, 200.0, "v", 110.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGraphInfoRec info;
    info.Kind = c.Kind;
    info.PolarMode = c.PolarMode;
    info.XRange = {20.0, 200.0};
    TForm_MarkerGraph f;
    f.SetupNew(info, c.Count);
    EXPECT_EQ(f.YDNEdit_x->AA_MinLimit(), c.WantMin);
    EXPECT_EQ(f.YDNEdit_x->AA_MaxLimit(), c.WantMax);
    if (*c.WantText == 0) {
      EXPECT_EQ(f.YDNEdit_x->text(), "");
    } else {
      EXPECT_NEAR(valueOf(f.YDNEdit_x), c.WantValue, 1e-9);
    }
  }
}
