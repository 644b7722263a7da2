/*
 * Tests the axis range dialog against a graph with known curves and records the codes that the
 * graph reports when a range changes. An edit travels from the field through a pending state,
 * ended by a timer or the return key, into the graph, which then reports its code. The dialog
 * counts as busy until it is shown, so tests that edit call show() first. Further tests cover the
 * rules between controls, such as anchoring, locked ordinates and the sign of a logarithmic scale,
 * and the opening of dialogs from the graph itself.
 */
#include "graph_curves/dialogs/curves_range_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "curvedata/model/graph_curve.h"
#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/dialogs/curves_layout_dialog.h"
#include "graph_curves/dialogs/install_dialogs.h"
#include "foundation/ui/dialogs.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

namespace {

// A level response on each requested side, 20 Hz .. 20 kHz.
struct Fixture {
  TQGraph_Curves g;
  std::vector<int32_t> codes;
  // Right adds a curve on the right ordinate, Complex gives the curves an imaginary part, and
  // Polar switches the graph kind before any data is added.
  explicit Fixture(bool Right = true, bool Complex = true, bool Polar = false) {
    g.resize(480, 320);
    if (Polar) g.SetGraphKind(gk_Polar);
    g.SetXScaleType(st_LogPos);
    for (int32_t side = 0; side < (Right ? 2 : 1); ++side) {
      TCurveDataGraph* c = side == 0 ? g.NewCurveZL(31, Complex, "a", false) : g.NewCurveZR(31, Complex, "b", false);
      for (int32_t i = 0; i <= 30; ++i) {
        // Ten points per decade: i = 0 gives 20, i = 10 gives 200 and i = 30 gives 20000.
        const double f = 20.0 * std::pow(10.0, i / 10.0);
        // The left values run from 1 to 4 and the right ones from 2 to 5, so the two ordinates
        // start with different data.
        c->AddPoint(f, 1.0 + side + 0.1 * i, 0.0);
      }
      c->UpdateXRange();
    }
    g.Refresh(1 | 4 | 8);
    g.RebuildBuffer();
    // Connected last, so codes holds nothing from the setup and starts empty in each test.
    g.OnRangeChanged = [this](TQGraph_Base*, int32_t Code) { codes.push_back(Code); };
  }
};

class CurvesRangeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
  }
};

// Enters a text without applying it. The caller has to follow with ApplyPendingEdit or the return
// handler before looking at the graph.
void type(TYDNEdit* E, const char* Text) {
  E->setFocus();
  E->setText(Text);
}

void savePicture(QWidget& W, const char* Name) {
  if (const char* dir = std::getenv("KELO_DIALOG_PICTURES")) W.grab().save(QString(dir) + "/" + Name + ".png");
}

}  // namespace

TEST_F(CurvesRangeDialog, OpensOnThePageAskedFor) {
  Fixture f;
  // Codes 2 and 4 both lead to the left ordinate, and 7 falls to the x page.
  struct Case {
    int32_t Code, Tab;
  } Cases[] = {{0, TForm_CurvesRange::tab_X}, {2, TForm_CurvesRange::tab_zL}, {4, TForm_CurvesRange::tab_zL},
               {3, TForm_CurvesRange::tab_zR}, {7, TForm_CurvesRange::tab_X}};
  for (const auto& C : Cases) {
    TForm_CurvesRange d(f.g, C.Code);
    EXPECT_EQ(d.PageControl->currentIndex(), C.Tab) << C.Code;
    EXPECT_TRUE(d.Busy());  // until shown
  }
  TForm_CurvesRange d(f.g, 0);
  d.show();
  // Showing the dialog ends the busy state that held for the dialogs above, which were never
  // shown.
  EXPECT_FALSE(d.Busy());
  EXPECT_FALSE(d.PageControl->isTabVisible(TForm_CurvesRange::tab_Polar));
  EXPECT_EQ(d.Combo_XAxisType->count(), 11);
  EXPECT_TRUE(d.Combo_XStepLog->isVisibleTo(&d));  // log x: the pattern combo
  EXPECT_FALSE(d.NEd_XStep->isVisibleTo(&d));
  EXPECT_FALSE(d.Combo_XStepLog->isEnabled());     // "Auto" rounding
  // 20 to 20000 is a factor of 1000, hence three decades.
  EXPECT_TRUE(d.Label_xRange->text().startsWith("Decades = 3"));
  savePicture(d, "range_x");
  d.PageControl->setCurrentIndex(TForm_CurvesRange::tab_zL);
  savePicture(d, "range_zl");
  // "&Layout..." shows the layout dialog on the active axis' page, without its graph type choice.
  d.Button_Layout->click();
  ASSERT_NE(d.LayoutDialog(), nullptr);
  EXPECT_TRUE(d.LayoutDialog()->isVisible());
  EXPECT_TRUE(d.LayoutDialog()->IsOwnedByRangeDialog());
  EXPECT_EQ(d.LayoutDialog()->PageControl->currentIndex(), TForm_CurvesLayout::tab_zLAxis);
  EXPECT_FALSE(d.LayoutDialog()->Group_GraphType->isVisibleTo(d.LayoutDialog()));
}

// Follows edits from the keyboard and the spin buttons up to the graph, looking at the state
// before and after they are applied.
TEST_F(CurvesRangeDialog, EditsApplyAfterPauseOrEnter) {
  Fixture f;
  TForm_CurvesRange d(f.g, 0);
  d.show();
  type(d.NEd_XMin, "50");
  EXPECT_TRUE(d.Timer_Edit->isActive());
  EXPECT_EQ(d.Timer_Edit->interval(), 1000);
  EXPECT_EQ(d.PendingEdit(), d.NEd_XMin);
  EXPECT_NE(f.g.GetXRange().Min, 50.0);  // nothing yet
  d.ApplyPendingEdit();                   // what the timer does when it fires
  EXPECT_FALSE(d.Timer_Edit->isActive());
  EXPECT_DOUBLE_EQ(f.g.GetXRange().Min, 50.0);
  // The whole edit causes a single report, code 1 for the x range.
  EXPECT_EQ(f.codes, (std::vector<int32_t>{1}));

  // A spin step waits half as long.
  d.NEd_XMax->SpinUp();
  EXPECT_EQ(d.Timer_Edit->interval(), 500);
  d.ApplyPendingEdit();
  EXPECT_GT(f.g.GetXRange().Max, 20000.0 - 1e-9);

  // Enter applies at once; an inverted range is refused with the message shown.
  const TRange before = f.g.GetXRange();
  // A minimum of 1e6 lies far above the maximum, so the range must stay as it was.
  type(d.NEd_XMin, "1e6");
  d.NEd_XMin->AA_OnReturnPressed(d.NEd_XMin);
  EXPECT_EQ(f.g.GetXRange(), before);
  EXPECT_EQ(d.StatusPane_Err->text().toStdString(), "Range problem ");
  type(d.NEd_XMin, "100");
  d.NEd_XMin->AA_OnReturnPressed(d.NEd_XMin);
  EXPECT_DOUBLE_EQ(f.g.GetXRange().Min, 100.0);
  // A valid entry after the refused one goes through, and no wait is left running.
  EXPECT_FALSE(d.Timer_Edit->isActive());
}

TEST_F(CurvesRangeDialog, AnchoredAxisShiftsAndDisablesFullButtons) {
  Fixture f;
  // Anchoring needs window sizing. With a fixed aspect ratio, choosing an anchor would first bring
  // up the sizing question.
  f.g.SetSizingToWindow();
  TForm_CurvesRange d(f.g, 2);
  d.show();
  d.zL.IsoMode->setCurrentIndex(iam_Upper);
  EXPECT_EQ(f.g.GetZIsoSettings(0).AnchorMode, iam_Upper);
  // An anchored axis derives its span, so shifting and the full range buttons are no longer
  // offered.
  EXPECT_FALSE(d.zL.Shift->isEnabled());
  EXPECT_FALSE(d.zL.Full0->isEnabled());
  EXPECT_FALSE(d.zL.Full1->isEnabled());
  EXPECT_TRUE(d.zL.Iso->isVisibleTo(&d));
  const TRange r = f.g.GetZLRange();
  // Raises the maximum by 5. The text may round the number, which does no harm because the check
  // below compares the span and not the limits.
  type(d.zL.Max, QString::number(r.Max + 5).toUtf8().constData());
  d.ApplyPendingEdit();
  const TRange n = f.g.GetZLRange();
  EXPECT_NEAR(n.Max - n.Min, r.Max - r.Min, 1e-9);  // Min moved with Max
  EXPECT_EQ(f.codes.back(), 9);
}

TEST_F(CurvesRangeDialog, SizingQuestionCancelKeepsTheAnchor) {
  Fixture f;
  auto saved = CurvesRangeSizingQuestion();
  // The answers are button numbers: 2 cancels and 0 agrees.
  int32_t answer = 2, asked = 0;
  CurvesRangeSizingQuestion() = [&](QWidget*, const std::string& Text) {
    ++asked;
    EXPECT_NE(Text.find("Sizing=To Window"), std::string::npos);
    return answer;
  };
  // The question comes up just for a fixed aspect ratio, so the rest of the test would mean
  // nothing without it.
  ASSERT_TRUE(f.g.HasFixedAspect());
  TForm_CurvesRange d(f.g, 2);
  d.show();
  d.zL.IsoMode->setCurrentIndex(iam_Centre);
  EXPECT_EQ(asked, 1);
  // After the cancel the box has to go back to Off too, or it would show an anchor that the graph
  // does not have.
  EXPECT_EQ(d.zL.IsoMode->currentIndex(), iam_Off);
  EXPECT_EQ(f.g.GetZIsoSettings(0).AnchorMode, iam_Off);
  answer = 0;  // Yes: window sizing, anchor on
  // The box was set back, so choosing the same entry again is a real change and brings the
  // question once more.
  d.zL.IsoMode->setCurrentIndex(iam_Centre);
  EXPECT_FALSE(f.g.HasFixedAspect());
  EXPECT_EQ(f.g.GetZIsoSettings(0).AnchorMode, iam_Centre);
  CurvesRangeSizingQuestion() = saved;
}

TEST_F(CurvesRangeDialog, AmplitudeTurnsNegativeLogPositiveKeepingAnchor) {
  for (int32_t side = 0; side < 2; ++side) {
    Fixture f;
    f.g.SetSizingToWindow();
    // Each Bode type keeps its own axis type: both were left on "Logarithmic (-)".
    f.g.SetZBodeType(side, bt_Ampl);
    f.g.SetZAxisType(side, st_LogNeg);
    f.g.SetZBodeType(side, bt_Real);
    f.g.SetZAxisType(side, st_LogNeg);
    // Read, changed in one field and written back, so the other anchor settings stay as they are.
    TAxisIsoRec iso = f.g.GetZIsoSettings(side);
    iso.AnchorMode = iam_Lower;
    f.g.SetZIsoSettings(side, iso);
    TForm_CurvesRange d(f.g, side == 0 ? 2 : 3);
    d.show();
    TForm_CurvesRange::TValuePage& p = d.Page(side);
    // The entry's text depends on the sign of the axis: on the negative logarithmic axis the same
    // anchor is called "Min anchored", on the positive one "Max anchored".
    EXPECT_EQ(p.IsoMode->itemText(1), "Min anchored");
    p.BodeType->setCurrentIndex(p.BodeType->findData(bt_Ampl));
    EXPECT_EQ(f.g.GetZBodeType(side), bt_Ampl) << side;
    // An amplitude cannot be negative, so the dialog replaces the stored negative scale by the
    // positive one instead of taking it over. The anchor survives the change.
    EXPECT_EQ(f.g.GetZAxisType(side), st_LogPos) << side;
    EXPECT_EQ(f.g.GetZIsoSettings(side).AnchorMode, iam_Lower) << side;
    EXPECT_EQ(p.AxisType->currentData().toInt(), st_LogPos);
    EXPECT_EQ(p.AxisType->findData(st_LogNeg), -1);  // not offered for amplitudes
    EXPECT_EQ(p.IsoMode->itemText(1), "Max anchored");
  }
}

TEST_F(CurvesRangeDialog, ScalarCurvesOfferOnlyMagnitudeBodeTypes) {
  // The second argument makes the curves real, which leaves no phase or imaginary part to choose.
  Fixture f(true, false);
  TForm_CurvesRange d(f.g, 2);
  EXPECT_EQ(d.zL.BodeType->count(), 3);  // Real, Amplitude, Level dB
  Fixture c(true, true);
  TForm_CurvesRange e(c.g, 2);
  EXPECT_GT(e.zL.BodeType->count(), 3);
  EXPECT_EQ(e.zL.BodeType->findData(2), -1);  // never "Amplitude log"
}

TEST_F(CurvesRangeDialog, LockBoxesCopyAndReportTheLockedPair) {
  {
    Fixture f(false);  // curves only on the left
    TForm_CurvesRange d(f.g, 3);
    d.show();
    // With curves on one side only there is no pair to lock, so the box stays hidden, and the page
    // without curves shows its default range controls.
    EXPECT_FALSE(d.zL.Lock->isVisible());
    EXPECT_TRUE(d.zR.DefaultActive->isVisible());
    EXPECT_FALSE(d.zL.DefaultActive->isVisible());
  }
  Fixture f;
  TForm_CurvesRange d(f.g, 2);
  d.show();
  ASSERT_TRUE(d.zL.Lock->isVisible());
  d.zL.Lock->setChecked(true);
  EXPECT_TRUE(d.zR.Lock->isChecked());
  // Locking copies the left range to the right, because the box was checked on the left page, and
  // reports 7. Both boxes then show the same state.
  EXPECT_EQ(f.g.GetZRRange(), f.g.GetZLRange());
  EXPECT_EQ(f.codes.back(), 7);
  // A locked zL edit moves zR too and reports the pair.
  type(d.zL.Min, "0.5");
  d.ApplyPendingEdit();
  EXPECT_DOUBLE_EQ(f.g.GetZRRange().Min, 0.5);
  EXPECT_EQ(f.codes.back(), 8);
  d.zL.Lock->setChecked(false);
  EXPECT_FALSE(d.zR.Lock->isChecked());
}

// Walks through buttons and combo boxes and looks at the last code after each, since one action
// may report more than once.
TEST_F(CurvesRangeDialog, ButtonsAndRoundingReportTheirCodes) {
  Fixture f;
  TForm_CurvesRange d(f.g, 2);
  d.show();
  // Also makes the right axis a manually set one, which the expected code 11 further down relies
  // on.
  d.zR.MinButton->click();
  EXPECT_EQ(f.codes.back(), 12);
  d.zL.Full0->click();
  EXPECT_EQ(f.codes.back(), 10);
  d.Button_xFull->click();
  EXPECT_EQ(f.codes.back(), 2);
  d.zR.RoundingMode->setCurrentIndex(arm_Headroom);
  EXPECT_EQ(f.codes.back(), 11);  // a manually set right axis stays manual
  EXPECT_EQ(f.g.GetZRangeSettings(1).RoundingMode, arm_Headroom);
  d.Combo_xRoundingMode->setCurrentIndex(arm_OnValue);
  EXPECT_EQ(f.codes.back(), 1);
  // The step pattern is locked while rounding is automatic; rounding on a value sets it free.
  EXPECT_TRUE(d.Combo_XStepLog->isEnabled());
  d.Combo_XStepLog->setCurrentIndex(2);
  TAxisStepRec step;
  f.g.GetXStep(step);
  EXPECT_EQ(step.LogStepKind, ask_Decade);
}

TEST_F(CurvesRangeDialog, PolarGraphOpensOnPolarPage) {
  Fixture f(true, true, true);
  TForm_CurvesRange d(f.g, 0);
  d.show();
  // Code 0 asks for the x page, which a polar graph does not have, so the polar page takes its
  // place.
  EXPECT_EQ(d.PageControl->currentIndex(), TForm_CurvesRange::tab_Polar);
  EXPECT_FALSE(d.PageControl->isTabVisible(TForm_CurvesRange::tab_X));
  EXPECT_FALSE(d.zL.IsoMode->isVisibleTo(&d));
  EXPECT_TRUE(d.RadioButton_PolarFull->isChecked());
  d.RadioButton_PolarSemiHi->setChecked(true);
  // The half span is stored as mode 1 and reported as a change of the x range.
  EXPECT_EQ(f.g.GetAngleSpanMode(), 1);
  EXPECT_EQ(f.codes.back(), 1);
  savePicture(d, "range_polar");
}

TEST_F(CurvesRangeDialog, GraphOpensTheInstalledDialogs) {
  // A copy of the global table, written back at the end because installing overwrites it.
  const TCurvesGraphDialogs saved = CurvesGraphDialogs();
  InstallCurvesGraphDialogs();
  std::vector<std::string> shown;
  // Notes the title and returns at once, so no dialog waits for a user.
  SetModalRunner([&](QDialog& D) {
    shown.push_back(D.windowTitle().toStdString());
    return static_cast<int>(QDialog::Rejected);
  });
  Fixture f;
  f.g.ShowRangeDialog(2);
  f.g.ShowLayoutDialog(6);
  f.g.ShowLegendsDialog(1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Graph range", "Graph Layout", "Edit Legends"}));
  EXPECT_FALSE(f.g.IsDialogOpen());
  // The graph counts as modified even though each dialog came back rejected.
  EXPECT_TRUE(f.g.IsModified());
  SetModalRunner(nullptr);
  CurvesGraphDialogs() = saved;
}

TEST_F(CurvesRangeDialog, DialogsOfAGraphAtTheScreenEdgeStayOnTheScreen) {
  const TCurvesGraphDialogs saved = CurvesGraphDialogs();
  InstallCurvesGraphDialogs();
  Fixture f;
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // A maximized graph window reaches the screen's right (and bottom) edge.
  for (const QPoint corner : {QPoint(work.right() - 299, work.top()), QPoint(work.right() - 299, work.bottom() - 199)}) {
    f.g.setGeometry(QRect(corner, QSize(300, 200)));
    f.g.show();
    std::vector<std::string> outside;
    SetModalRunner([&](QDialog& D) {
      // The dialog has been placed by the time the runner is called, so its position can be judged
      // here without showing it.
      if (!work.contains(QRect(D.pos(), D.size()))) outside.push_back(D.windowTitle().toStdString());
      return static_cast<int>(QDialog::Rejected);
    });
    f.g.ShowRangeDialog(0);
    f.g.ShowLayoutDialog(0);
    f.g.ShowLegendsDialog(0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(outside.empty()) << outside.front();
  }
  SetModalRunner(nullptr);
  CurvesGraphDialogs() = saved;
}

TEST_F(CurvesRangeDialog, XChangeReloadsAnAnchoredValuePage) {
  Fixture f;
  f.g.SetSizingToWindow();
  TForm_CurvesRange d(f.g, 0);
  d.show();
  // The anchor ties the value span to the x span, which is why an x edit has to refresh this page
  // as well.
  d.zL.IsoMode->setCurrentIndex(iam_Upper);
  const TRange before = f.g.GetZLRange();
  type(d.NEd_XMax, "2000");  // one decade less: the value span shrinks with it
  d.ApplyPendingEdit();
  const TRange after = f.g.GetZLRange();
  EXPECT_NE(after, before);
  double shown = 0;
  // Reads the number back from the field. Should it not read, the comparison below would work with
  // the initial zero.
  ASSERT_TRUE(d.zL.Min->TryGetValue(shown, true));
  // The field shows a rounded number, so the tolerance is a thousandth of the value and at least
  // 0.001.
  EXPECT_NEAR(shown, after.Min, 1e-3 * std::max(1.0, std::fabs(after.Min)));  // as the edit shows it
}

// A log scale chosen for real values: the box always names the sign the axis
// shows. Data of both signs keep "Logarithmic (+)" over the positive values;
// only negative data turn it into "Logarithmic (-)", and the box follows.
TEST_F(CurvesRangeDialog, LogScaleBoxNamesTheSignTheAxisShows) {
  struct Case {
    const char* Name;
    double Offset;  // values Offset .. Offset - 15.8
    int32_t Expected;
  };
  // The offsets give values from 8 to -7.8, from 1 to -14.8 and from -5 to -20.8. A few positive
  // values are enough to keep the positive scale.
  const Case cases[] = {{"both signs", 8.0, st_LogPos},
                        {"both signs, most of them negative", 1.0, st_LogPos},
                        {"only negative", -5.0, st_LogNeg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQGraph_Curves g;
    g.resize(480, 320);
    g.SetXScaleType(st_LogPos);
    TCurveDataGraph* curve = g.NewCurveZL(31, false, "a", false);
    for (int32_t i = 0; i <= 30; ++i) curve->AddPoint(20.0 * std::pow(10.0, i / 10.0), c.Offset - 15.8 * i / 30, 0.0);
    curve->UpdateXRange();
    // Real values keep their sign; as amplitudes the three cases would not differ in it.
    g.SetZBodeType(0, bt_Real);
    g.Refresh(1 | 4 | 8);
    g.RebuildBuffer();
    TForm_CurvesRange d(g, 2);
    d.show();
    // The positive scale is chosen in all three cases, and with purely negative data the graph
    // itself turns it round.
    d.zL.AxisType->setCurrentIndex(d.zL.AxisType->findData(st_LogPos));
    // The null entry checks the state right after the choice, the second round the state after a
    // press on the full range button, which must not bring the other sign back.
    for (QPushButton* b : {(QPushButton*)nullptr, d.zL.Full0}) {
      if (b) b->click();
      EXPECT_EQ(g.GetZAxisType(0), c.Expected);
      EXPECT_EQ(d.zL.AxisType->currentData().toInt(), c.Expected);
      // A logarithmic range must not touch or cross zero, so the limits have to match the sign of
      // the scale.
      EXPECT_TRUE(IsRangeValidForScale(g.GetZLRange(), c.Expected));
    }
  }
}
