#include "graph/dialogs/proc_win_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/edits.h"
#include "graph/marker/proc_win.h"
#include "graph/marker/tests/marker_fixture.h"

using namespace kelo;

namespace {

// Counts the crops and answers a configurable curve selection.
class TWinGraph : public TQGraph_Marker {
 public:
  void CropToProcessWindow() override { ++Crops; }
  bool HasCurveSelection(bool) override { return Selected; }
  int Crops = 0;
  bool Selected = false;
};

class ProcWinDialog : public marker_tests::MarkerGraphTest {
 protected:
  void SetUp() override {
    MarkerGraphTest::SetUp();
    g = makeGraph<TWinGraph>();
    g->SetProcessWindowActive(true);
    TProcWinRec r;
    r.Active = true;
    r.Kind = 2;
    r.LowerA = 10.0, r.LowerB = 20.0, r.UpperB = 80.0, r.UpperA = 90.0;
    r.LowerSoft = true;
    g->ProcWin().SetRecord(r);
    g->ProcWin().UpdatePositions();
    saved_ = MarkerPrompts();
  }
  void TearDown() override {
    MarkerPrompts() = saved_;
    SetModalRunner({});
    g.reset();
    MarkerGraphTest::TearDown();
  }
  TGraphInfoRec info() {
    TGraphInfoRec i;
    g->GetGraphInfo(i);
    return i;
  }
  std::unique_ptr<TForm_ProcWin> open() {
    auto f = std::make_unique<TForm_ProcWin>(*g);
    f->SetFromWindow(info(), g->Selected, g->ProcWin());
    return f;
  }
  static void type(TYDNEdit* E, const char* Text) { E->setText(Text); }

  std::unique_ptr<TWinGraph> g;

 private:
  TMarkerPrompts saved_;
};

double valueOf(TYDNEdit* E) {
  double v = -1e300;
  E->TryGetValue(v, true);
  return v;
}

}  // namespace

TEST_F(ProcWinDialog, FillsItsControlsFromTheWindow) {
  auto f = open();
  EXPECT_TRUE(f->CheckBox_x1->isChecked());
  EXPECT_TRUE(f->CheckBox_x2->isChecked());
  EXPECT_EQ(valueOf(f->NEd_x11), 20.0);
  EXPECT_EQ(valueOf(f->NEd_x10), 10.0);
  EXPECT_EQ(valueOf(f->NEd_x21), 80.0);
  EXPECT_EQ(valueOf(f->NEd_x20), 90.0);
  EXPECT_EQ(f->WinType1(), 1);
  EXPECT_EQ(f->WinType2(), 0);
  EXPECT_TRUE(f->NEd_x10->isEnabled());
  EXPECT_FALSE(f->NEd_x20->isEnabled());  // a sharp edge has no outer bound
  // No curves selected: all curves are replaced, and the dialog says so.
  EXPECT_FALSE(f->Label2->isHidden());
  EXPECT_FALSE(f->Radio_OnlyToSelected->isEnabled());
  EXPECT_FALSE(f->Radio_OnlyToSelected->isChecked());
  EXPECT_TRUE(f->Radio_ToAll->isChecked());
  EXPECT_EQ(f->PageControl->currentIndex(), 0);
  EXPECT_FALSE(f->Busy);

  g->Selected = true;
  auto s = open();
  EXPECT_TRUE(s->Label2->isHidden());
  EXPECT_TRUE(s->Radio_OnlyToSelected->isEnabled());
  EXPECT_TRUE(s->Radio_OnlyToSelected->isChecked());

  TGraphInfoRec contour = info();
  contour.Kind = gk_Contour;
  TForm_ProcWin c(*g);
  c.SetFromWindow(contour, true, g->ProcWin());
  EXPECT_TRUE(c.Radio_OnlyToSelected->isHidden());
  EXPECT_TRUE(c.Label2->isHidden());

  // A window that never mapped to the plot opens with the ends of the x range.
  auto fresh = makeGraph<TWinGraph>({0.0, 100.0});
  fresh->SetProcessWindowActive(true);
  TForm_ProcWin n(*fresh);
  n.SetFromWindow(info(), false, fresh->ProcWin());
  EXPECT_FALSE(n.CheckBox_x1->isChecked());
  EXPECT_EQ(valueOf(n.NEd_x11), 0.0);
  EXPECT_EQ(valueOf(n.NEd_x20), 100.0);
  EXPECT_FALSE(n.NEd_x11->isEnabled());

  if (const char* dir = std::getenv("KELO_RENDER_DIR")) {
    f->adjustSize();
    f->grab().toImage().save(QDir(dir).filePath("proc_win_dialog.png"));
    f->PageControl->setCurrentIndex(1);
    f->grab().toImage().save(QDir(dir).filePath("proc_win_dialog_replace.png"));
  }
}

TEST_F(ProcWinDialog, ValidationMessages) {
  struct Case {
    const char* Name;
    bool Lower, Upper;
    int32_t Type1, Type2;
    const char *X11, *X10, *X21, *X20;
    const char* Want;  // status pane after a failed check, "" when it passes
  };
  const std::string overlap = " --> Range of lower and upper bounds overlap or wrong order";
  const std::string lowerMsg = " --> Lower bound: x10 should be smaller or equal x11";
  const std::string upperMsg = " --> Upper bound: x20 should be larger or equal x21";
  const Case cases[] = {
      {"x11 equal to x21", true, true, 1, 1, "50", "10", "50", "90", overlap.c_str()},
      {"x11 beyond x21", true, true, 0, 0, "60", "10", "50", "90", overlap.c_str()},
      {"x10 equal to x11 passes", true, true, 1, 1, "20", "20", "80", "90", ""},
      {"x10 beyond x11", true, true, 1, 1, "20", "30", "80", "90", lowerMsg.c_str()},
      {"x20 below x21", true, true, 1, 1, "20", "10", "80", "70", upperMsg.c_str()},
      {"lower only, x10 beyond x11", true, false, 1, 1, "20", "30", "10", "5", lowerMsg.c_str()},
      {"sharp lower edge ignores x10", true, false, 0, 1, "20", "30", "10", "5", ""},
      {"upper only, x20 below x21", false, true, 1, 1, "90", "95", "80", "70", upperMsg.c_str()},
      {"no bound checked passes", false, false, 1, 1, "90", "95", "80", "70", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto f = open();
    f->CheckBox_x1->setChecked(c.Lower);
    f->CheckBox_x2->setChecked(c.Upper);
    f->SetWinType1(c.Type1);
    f->SetWinType2(c.Type2);
    f->UpdateEnabling();
    type(f->NEd_x11, c.X11), type(f->NEd_x10, c.X10), type(f->NEd_x21, c.X21), type(f->NEd_x20, c.X20);
    EXPECT_EQ(f->ValidateBounds(), *c.Want == 0);
    EXPECT_EQ(f->StatusPane_Error->text().toStdString(), c.Want);
  }
  // A number the edit cannot read is its own error.
  auto f = open();
  type(f->NEd_x21, "abc");
  EXPECT_FALSE(f->ValidateBounds());
  EXPECT_NE(f->StatusPane_Error->text(), "");
}

TEST_F(ProcWinDialog, ClicksApplyAtOnce) {
  auto f = open();
  // A sharp lower edge keeps the stored x10 whatever its edit holds.
  f->SetWinType1(0);
  type(f->NEd_x10, "5");
  g->ClearModified();
  f->Checkbox_Handler(f->Radio_WinType1);
  EXPECT_FALSE(f->NEd_x10->isEnabled());
  EXPECT_FALSE(g->ProcWin().LowerIsHann());
  EXPECT_EQ(g->ProcWin().Rec.LowerA, 10.0);
  EXPECT_TRUE(g->IsModified());

  // Phase only: both edges Hann, no shape choice, both outer bounds editable.
  f->Check_OnlyPhase->setChecked(true);
  f->Checkbox_Handler(f->Check_OnlyPhase);
  EXPECT_EQ(f->WinType1(), 1);
  EXPECT_EQ(f->WinType2(), 1);
  EXPECT_FALSE(f->Radio_WinType1->isEnabled());
  EXPECT_FALSE(f->Radio_WinType2->isEnabled());
  EXPECT_TRUE(f->NEd_x10->isEnabled());
  EXPECT_TRUE(f->NEd_x20->isEnabled());
  EXPECT_TRUE(g->ProcWin().GetOnlyPhase());
  EXPECT_TRUE(g->ProcWin().LowerIsHann() && g->ProcWin().UpperIsHann());

  // Both bounds off switch the window off and keep its abscissae.
  f->CheckBox_x1->setChecked(false);
  f->CheckBox_x2->setChecked(false);
  f->Checkbox_Handler(f->CheckBox_x2);
  EXPECT_FALSE(g->ProcWin().IsActive());
  EXPECT_EQ(g->ProcWin().Rec.UpperB, 80.0);

  // ... and one bound on again switches it back on with that bound only.
  f->CheckBox_x2->setChecked(true);
  f->Checkbox_Handler(f->CheckBox_x2);
  EXPECT_TRUE(g->ProcWin().IsActive());
  EXPECT_FALSE(g->ProcWin().HasLower());
  EXPECT_TRUE(g->ProcWin().HasUpper());

  // A click on a shape choice switches its bound on.
  f->Check_OnlyPhase->setChecked(false);
  f->Checkbox_Handler(f->Check_OnlyPhase);
  f->Checkbox_Handler(f->Radio_WinType1);
  EXPECT_TRUE(f->CheckBox_x1->isChecked());
  EXPECT_TRUE(g->ProcWin().HasLower());

  // Wrongly ordered bounds leave the window as it was.
  const TProcWinRec before = g->ProcWin().Rec;
  type(f->NEd_x11, "85");
  f->Checkbox_Handler(f->CheckBox_x1);
  EXPECT_EQ(g->ProcWin().Rec, before);
}

TEST_F(ProcWinDialog, TypedAndSpunNumbersApplyAfterTheirPause) {
  auto f = open();
  f->show();
  f->activateWindow();
  f->NEd_x11->setFocus();
  QApplication::processEvents();
  if (!f->NEd_x11->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";

  // Typing starts the 1000 ms pause; the timer's slot applies.
  type(f->NEd_x11, "30");
  EXPECT_TRUE(f->Timer->isActive());
  EXPECT_EQ(f->Timer->interval(), 1000);
  EXPECT_EQ(f->LastEdit, f->NEd_x11);
  EXPECT_EQ(g->ProcWin().Rec.LowerB, 20.0);
  f->Timer_EditTimer();
  EXPECT_FALSE(f->Timer->isActive());
  EXPECT_EQ(g->ProcWin().Rec.LowerB, 30.0);

  // Spinning waits 500 ms.
  f->NEd_x11->Spin(+1, false, true);
  EXPECT_TRUE(f->Timer->isActive());
  EXPECT_EQ(f->Timer->interval(), 500);
  EXPECT_TRUE(f->LastBySpin);

  // Leaving the edit applies at once.
  type(f->NEd_x11, "35");
  f->NEd_OnExit(f->NEd_x11);
  EXPECT_FALSE(f->Timer->isActive());
  EXPECT_EQ(g->ProcWin().Rec.LowerB, 35.0);

  // Return applies at once, also from an edit without the focus.
  type(f->NEd_x21, "70");
  EXPECT_FALSE(f->Timer->isActive());  // not the focused edit: no pause started
  f->NEd_OnReturnPressed(f->NEd_x21);
  EXPECT_EQ(g->ProcWin().Rec.UpperB, 70.0);

  // A wrong order shows its message and changes nothing.
  type(f->NEd_x11, "75");
  f->NEd_OnReturnPressed(f->NEd_x11);
  EXPECT_EQ(g->ProcWin().Rec.LowerB, 35.0);
  EXPECT_NE(f->StatusPane_Error->text(), "");

  // While the dialog fills itself nothing is applied.
  f->Busy = true;
  type(f->NEd_x11, "25");
  f->Timer_EditTimer();
  EXPECT_EQ(g->ProcWin().Rec.LowerB, 35.0);
  f->Busy = false;
  f->hide();
}

TEST_F(ProcWinDialog, ReplaceAsksCropsAndSwitchesTheWindowOff) {
  std::vector<std::string> asked;
  bool answer = false;
  MarkerPrompts().ConfirmOkCancel = [&](const std::string& Text) {
    asked.push_back(Text);
    return answer;
  };
  g->ProcWin().SetOnlyPhase(true);
  auto f = open();
  f->Button_Replace_Click();
  EXPECT_EQ(asked, (std::vector<std::string>{"Are you sure to replace curves by windowed part?"}));
  EXPECT_EQ(g->Crops, 0);
  EXPECT_TRUE(g->ProcWin().IsActive());

  answer = true;
  f->Button_Replace_Click();
  EXPECT_EQ(g->Crops, 1);
  EXPECT_FALSE(g->ProcWin().IsActive());
  EXPECT_FALSE(g->ProcWin().GetOnlyPhase());
  EXPECT_EQ(f->result(), QDialog::Accepted);
}

TEST_F(ProcWinDialog, TheGraphShowsItWhileItsDialogFlagIsSet) {
  bool openDuring = false;
  bool lowerChecked = false;
  int runs = 0;
  SetModalRunner([&](QDialog& D) {
    ++runs;
    openDuring = g->IsDialogOpen();
    if (auto* f = dynamic_cast<TForm_ProcWin*>(&D)) lowerChecked = f->CheckBox_x1->isChecked();
    return int(QDialog::Rejected);
  });
  g->ProcWin().Selection = 1;
  g->ShowProcessWindowDialog();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(openDuring);
  EXPECT_TRUE(lowerChecked);
  EXPECT_FALSE(g->IsDialogOpen());
  EXPECT_EQ(g->ProcWin().Selection, 0);  // everything is deselected first

  // Without a process window to edit there is no dialog.
  g->SetProcessWindowActive(false);
  g->ShowProcessWindowDialog();
  EXPECT_EQ(runs, 1);
}
