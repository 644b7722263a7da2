/*
 * Drives a real TForm_DynDrv window the way a user would, through grid cells, check boxes, menu
 * items and Start, and compares the result in three places: the parameter record, the cell texts
 * and the model curve in the upper graph. A typical test opens a window, adds a synthetic
 * impedance curve as the measurement, ticks what may vary and calls StartFitting. That call makes
 * the estimate before it returns. A fit then runs in a thread, and its results are awaited by
 * pumping events. Further tests carry the window through the clipboard, the stream in current and
 * older layouts, copying and closing. The copy settings are shared by all windows, so the fixture
 * resets them before each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>
#include <numbers>
#include <memory>
#include <string>

#include "app/docwin/tests/docwin_test_support.h"
#include "app/start/program.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curves_window/driver/tests/synthetic_curve.h"
#include "curves_window/dyndrv_clipboard.h"
#include "curves_window/dyndrv_form.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/gridedit.h"
#include "foundation/ui/richedit.h"
#include "graph_curves/clipboard/clip_copy.h"
#include "graph_curves/clipboard/clip_curves.h"
#include "graph_curves/control/qgraph_curves.h"
#include "graph_curves/legend/qglistbox.h"

namespace kelo {
namespace {

using testing::DocWinTest;

// Parameters are named by dp_ constants but cells are addressed by grid row, so a dp_ value goes
// through this mapping first. The ddr_ constants are rows already and are passed as they are.
int32_t rowOf(int32_t Param) { return DynDrvRowOfLink(Param); }

class DynDrvFormTest : public DocWinTest {
 protected:
  void SetUp() override {
    testing::TestApp();
    StartKeloShell();
    DocWinTest::SetUp();
    // These settings outlive a window, so without the reset a copy format chosen in one test would
    // still be set in the next.
    DynDrvCopySettings() = TDynDrvCopySettings{};
  }
  // The window has no parent, so the returned pointer owns it. It is shown and events are pumped
  // first, so that tests start from a window that has been laid out.
  std::unique_ptr<TForm_DynDrv> NewWindow() {
    auto w = std::make_unique<TForm_DynDrv>(nullptr, cm_Ready);
    w->show();
    Pump();
    return w;
  }
  // A measured curve of the given driver in the window's upper graph.
  // With AutoRange the graph keeps ranging itself on refreshes; otherwise its ranges are fixed now.
  static TCurveDataGraph* AddMeasured(TForm_DynDrv& W, const TDynDrvParams& Truth, bool Complex = true,
                                      bool AutoRange = false) {
    // The synthetic curve lives only in this function. Its points are copied one by one into a
    // curve made by the graph, and the pointer returned to the test does not own that curve.
    auto src = test::MakeDriverCurve(Truth, 600, 10.0, 20000.0, Complex);
    TCurveDataGraph* c = W.Graph1()->NewCurveZL(src->Count, Complex, "measured", false);
    for (int32_t i = 0; i < src->Count; ++i) {
      TComplex v;
      src->GetPoint(i, v);
      c->AddPoint(src->GetX(i), v.Re, v.Im);
    }
    // Has to follow the last AddPoint and come before the ranging below, which relies on the
    // curve's X range.
    c->UpdateXRange();
    c->SetDomainLevelUnits(TDataKindRec{dom_Frequency, dbl_Impedance20, 1.0}, ut_Frequency, ut_Resistance);
    if (AutoRange)
      W.RefreshGraph1();
    else
      W.Graph1()->CheckXRange(1 | 4 | 8);
    return c;
  }
  // Reads a cell back as a number through an edit set up with the parameter's unit, so a prefix
  // counts: "1m" is 0.001. Blank cells read as 0. The start value of -1 keeps a text that sets
  // nothing from passing as 0. The result carries the rounding of the display, so comparisons with
  // the record need a wider tolerance than the record itself.
  static double Value(TForm_DynDrv& W, int32_t Param) {
    double v = -1;
    TYDNEdit e;
    e.Setup(3, DynDrvParamUnit(Param), 0, 0, 1e15);
    e.SetAA_BlankAsZero(true);
    e.SetEditText(W.CellText(rowOf(Param)));
    e.TryGetValue(v, true);
    return v;
  }
};

TEST_F(DynDrvFormTest, NewWindowShowsTheEmptyRecordAndItsModelCurve) {
  auto w = NewWindow();
  EXPECT_EQ(w->windowTitle().toStdString(), "");
  EXPECT_EQ(w->WindowKind(), 2);
  EXPECT_EQ(w->CellText(ddr_Model), "Zeltor");
  EXPECT_EQ(Value(*w, dp_ExpoRe), 1.0);
  EXPECT_EQ(Value(*w, dp_ExpoLe), 0.0);  // not known: Start derives it from the curve
  // The streamed p names the parameter in the failure message, since the line number is the same
  // for each pass of the loop.
  for (int32_t p : {dp_Re, dp_fs, dp_Qms, dp_Bl, dp_Mms, dp_Cms, dp_Rms}) EXPECT_EQ(Value(*w, p), 0.0) << p;
  EXPECT_EQ(w->Derivation().Mode, dm_None);
  ASSERT_NE(w->ModelCurve(), nullptr);
  EXPECT_EQ(w->ModelCurve()->ProcSlot, ModelCurveTag);
  EXPECT_EQ(w->ModelCurve()->GetLegend(), SModelCurveName);
  EXPECT_EQ(w->ModelCurve()->Status, cst_System);
  EXPECT_TRUE(w->ModelCurve()->IsComplex());
  // The curve must be reachable by its tag as well as by the window's pointer, because loading an
  // old block finds it again by that tag.
  EXPECT_EQ(w->Graph1()->FindCurveByTag(0, ModelCurveTag), w->ModelCurve());
  EXPECT_EQ(w->SplitterPercent(), 100);
  // Stop and Start work as a pair that shows the state: Stop down means idle, Start down means a
  // fit is running. Later tests read the end of a run from it.
  EXPECT_TRUE(w->StopButton()->isChecked());
  EXPECT_FALSE(w->StartButton()->isChecked());
  // The upper graph takes the room the hidden lower one leaves.
  w->resize(772, 544);
  Pump();
  EXPECT_GT(w->Graph1()->height(), 300);
}

TEST_F(DynDrvFormTest, EditingRulesFollowModelAndMode) {
  auto w = NewWindow();
  auto editable = [&](int32_t P) { return w->CanEditCell(rowOf(P), ddc_Value); };
  EXPECT_TRUE(w->CanEditCell(ddr_Model, ddc_Value));
  for (int32_t p : {dp_Rg, dp_Re, dp_Le, dp_fre, dp_ExpoRe, dp_ExpoLe, dp_fs, dp_Qms, dp_Qes}) EXPECT_TRUE(editable(p)) << p;
  // Re2 and Le2 are closed under the Zeltor model, and the four mechanical values are closed until
  // a derive box names one of them as given.
  for (int32_t p : {dp_Re2, dp_Le2, dp_Bl, dp_Mms, dp_Cms, dp_Rms}) EXPECT_FALSE(editable(p)) << p;
  EXPECT_FALSE(w->CanEditCell(ddr_Mass, ddc_Value));
  EXPECT_FALSE(w->CanEditCell(rowOf(dp_Rg), ddc_Check));  // Rg is never varied
  EXPECT_TRUE(w->CanEditCell(rowOf(dp_Re), ddc_Check));
  EXPECT_FALSE(w->CanEditCell(rowOf(dp_Rms), ddc_Check));

  w->SetModelName("Low frequency");
  EXPECT_EQ(w->Params().VoiceCoilModel, vcm_LowFrequency);
  for (int32_t p : {dp_fre, dp_ExpoRe, dp_ExpoLe, dp_Re2, dp_Le2}) EXPECT_FALSE(editable(p)) << p;
  w->SetModelName("Zeltor");
  // The exponent has to be typed while Zeltor is selected, because its cell is closed under the
  // low frequency model. Changing the model closes cells but must not clear what they hold.
  w->SetCellText(rowOf(dp_ExpoLe), "0.7");
  w->SetModelName("Low frequency");
  EXPECT_EQ(w->Params().ExpoLe, 0.7);  // kept in the record
  w->SetModelName("Klippel");
  EXPECT_TRUE(editable(dp_Re2));
  EXPECT_FALSE(editable(dp_fre));
  // The name's colour tells whether the model uses the parameter: grey for unused, dark blue for
  // used.
  EXPECT_EQ(w->Grid()->item(rowOf(dp_fre), ddc_Name)->foreground().color(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(w->Grid()->item(rowOf(dp_Re2), ddc_Name)->foreground().color(), QColor(0, 0, 0x80));

  // Ticking a mechanical parameter makes it the given one. Its own cell opens, while the others
  // stay closed because they are calculated from it.
  w->SetChecked(rowOf(dp_Cms), true);
  EXPECT_EQ(w->Derivation().Mode, dm_FromCms);
  EXPECT_TRUE(editable(dp_Cms));
  EXPECT_FALSE(editable(dp_Mms));
  w->SetChecked(ddr_Mass, true);
  EXPECT_EQ(w->Derivation().Mode, dm_AddedMass);
  // The derive boxes exclude each other: ticking the added mass has to clear the Cms box, as there
  // is one derivation mode at a time.
  EXPECT_FALSE(w->IsChecked(rowOf(dp_Cms)));
  EXPECT_TRUE(w->CanEditCell(ddr_Mass, ddc_Value));
  EXPECT_TRUE(w->CanEditCell(ddr_Fs2, ddc_Value));
  EXPECT_FALSE(editable(dp_Cms));
}

TEST_F(DynDrvFormTest, DeriveBoxesAndAddedMass) {
  auto w = NewWindow();
  // These four values are what the derivation needs besides the given one. With any of them
  // missing the mechanical values could not be calculated.
  w->SetCellText(rowOf(dp_Re), "5");
  w->SetCellText(rowOf(dp_fs), "50");
  w->SetCellText(rowOf(dp_Qms), "2");
  w->SetCellText(rowOf(dp_Qes), "0.5");
  EXPECT_EQ(w->Params().fs, 50.0);
  // The box comes before the text, since the Mms cell is closed until it is ticked.
  w->SetChecked(rowOf(dp_Mms), true);
  w->SetCellText(rowOf(dp_Mms), "0.02");
  // This is read again after the box is cleared, so it has to refer to the window's live record
  // and not to a copy.
  const TDynDrvParams& p = w->Params();
  EXPECT_NEAR(p.Mms, 0.02, 1e-12);
  // Worked through with ws = 2*pi*50 = 314.16: Cms = 1 / (ws^2 * 0.02) = 5.07e-4, Rms = 1 / (ws *
  // 2 * Cms) = 3.14 and Bl = sqrt(5 / (ws * 0.5 * Cms)) = 7.93.
  EXPECT_NEAR(p.Cms, CmsFromMms(50, 0.02, 0), 1e-15);
  EXPECT_NEAR(p.Rms, RmsFromQms(2, 50, p.Cms, 0), 1e-9);
  EXPECT_NEAR(p.Bl, BlFromQes(0.5, 50, p.Cms, 5, 0), 1e-9);
  EXPECT_NEAR(Value(*w, dp_Cms), p.Cms, 1e-3 * p.Cms);
  EXPECT_NEAR(Value(*w, dp_Bl), p.Bl, 1e-3 * p.Bl);
  // Unchecking clears all four.
  w->SetChecked(rowOf(dp_Mms), false);
  EXPECT_EQ(w->Derivation().Mode, dm_None);
  EXPECT_EQ(p.Mms + p.Cms + p.Rms + p.Bl, 0.0);
  EXPECT_EQ(Value(*w, dp_Bl), 0.0);

  // Added mass: 10 g lower the resonance from 50 to 40 Hz.
  w->SetChecked(ddr_Mass, true);
  w->SetCellText(ddr_Mass, "0.01");
  w->SetCellText(ddr_Fs2, "40");
  // The moving mass follows from the shift of the resonance: 0.01 / ((50 / 40)^2 - 1) = 0.01 /
  // 0.5625 = 0.01778 kg.
  EXPECT_NEAR(w->Params().Mms, 0.0177777777777778, 1e-12);
  EXPECT_NEAR(Value(*w, dp_Mms), 0.0177777, 1e-6);
  EXPECT_GT(Value(*w, dp_Cms), 0.0);
  // A text that is no number leaves the record and says so.
  w->SetCellText(ddr_Fs2, "abc");
  // The bad text is reported but not taken over, so the mass from the last valid entry stays in
  // force.
  EXPECT_NEAR(w->Params().Mms, 0.0177777777777778, 1e-12);
  EXPECT_NE(w->StatusText(), "");
}

TEST_F(DynDrvFormTest, StartWithAFailingEstimationChangesNothing) {
  auto w = NewWindow();
  TCurveDataGraph* flat = w->Graph1()->NewCurveZL(100, true, "flat", false);
  // A constant 8 from 10 to 1000 has no resonance peak, so there is nothing from which fs or the Q
  // values could be estimated.
  for (int32_t i = 0; i < 100; ++i) flat->AddPoint(10.0 + 10.0 * i, 8.0, 0.0);
  flat->UpdateXRange();
  // With a box ticked, a fit would follow a successful estimate. The missing thread below
  // therefore shows that the failure ended the start early.
  w->SetChecked(rowOf(dp_fs), true);
  w->StartFitting();
  EXPECT_EQ(w->StatusText(), std::string("Error: ") + "Problems estimating dyn-driver resonance parameter");
  EXPECT_EQ(Value(*w, dp_Re), 0.0);
  EXPECT_EQ(w->Params().Re, 0.0);
  EXPECT_FALSE(w->IsThreadRunning());
  // The curve must not stay marked as in process after a start that failed, or it would remain
  // claimed with no thread to release it.
  EXPECT_EQ(flat->ProcessCount, 0);
  EXPECT_TRUE(w->StopButton()->isChecked());
}

TEST_F(DynDrvFormTest, StartWithoutACurveOrWithBadTextStartsNothing) {
  auto w = NewWindow();
  // The graph already holds the model curve here, so this also shows that the window does not take
  // its own model for a measurement.
  w->StartFitting();
  EXPECT_FALSE(w->IsThreadRunning());
  EXPECT_TRUE(w->StopButton()->isChecked());
  AddMeasured(*w, test::DefaultDriver());
  w->SetCellText(rowOf(dp_Qms), "-5");
  w->StartFitting();
  EXPECT_FALSE(w->IsThreadRunning());
  EXPECT_NE(w->StatusText(), "");
  // The grid's cursor is moved to the offending cell, so the user sees which entry the message is
  // about.
  EXPECT_EQ(w->Grid()->currentRow(), rowOf(dp_Qms));
}

TEST_F(DynDrvFormTest, EstimationOnlyWithoutVaryBoxes) {
  auto w = NewWindow();
  TCurveDataGraph* m = AddMeasured(*w, test::DefaultDriver());
  w->StartFitting();
  EXPECT_FALSE(w->IsThreadRunning());
  // Checked without pumping events, so the estimate has to be complete when StartFitting returns.
  // The tolerance is half a percent of 50 Hz.
  EXPECT_NEAR(w->Params().fs, 50.0, 0.25);
  EXPECT_NEAR(Value(*w, dp_fs), 50.0, 0.25);
  EXPECT_GT(w->Params().Le, 0.0);
  EXPECT_EQ(m->ProcessCount, 0);
  EXPECT_EQ(w->ModelCurve()->Count, ModelCurvePoints);
  EXPECT_EQ(w->StatusText(), "");
}

TEST_F(DynDrvFormTest, FittingImprovesTheGridAndTheModelAndEnds) {
  auto w = NewWindow();
  const TDynDrvParams truth = test::SecondDriver();
  TCurveDataGraph* m = AddMeasured(*w, truth);
  w->SetCellText(rowOf(dp_Rg), "0.2");
  w->SetModelName("Zeltor+Klippel");
  for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re}) w->SetChecked(rowOf(p), true);
  // Each vary box has a bit of its own, and these four parameters fill the lowest four: 1 + 2 + 4
  // + 8 = 0x0F.
  EXPECT_EQ(w->VarySet(), 0x0F);
  w->StartFitting();
  ASSERT_TRUE(w->IsThreadRunning());
  EXPECT_EQ(m->ProcessCount, 1);
  EXPECT_TRUE(w->StartButton()->isChecked());
  // Cells are closed while the thread runs, so typing cannot change the record in the middle of a
  // fit. They open again at the end, as checked below.
  EXPECT_FALSE(w->CanEditCell(rowOf(dp_Re), ddc_Value));
  // A copy by value is needed here, because the window's record goes on changing as improvements
  // arrive.
  const TDynDrvParams estimated = w->Params();
  // The fit converges and ends by itself, and says how close it came.
  ASSERT_TRUE(PumpUntil([&] { return w->StopButton()->isChecked() && m->ProcessCount == 0; }));
  EXPECT_FALSE(w->IsThreadRunning());
  EXPECT_GE(w->Thread().ImprovementCount(), 1u);
  EXPECT_NE(w->Params(), estimated);
  EXPECT_NEAR(w->Params().fs, truth.fs, 0.01 * truth.fs);
  EXPECT_NEAR(Value(*w, dp_fs), w->Params().fs, 1e-3 * w->Params().fs);
  // rfind with position 0 tests for a prefix. The rest of the note holds figures that differ from
  // run to run.
  EXPECT_EQ(w->StatusText().rfind(SDynDrvFitDone, 0), 0u) << w->StatusText();
  EXPECT_TRUE(w->CanEditCell(rowOf(dp_Re), ddc_Value));
  // Start with nothing ticked estimates only: no note of a fit.
  const uint16_t vary = w->VarySet();
  for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re}) w->SetChecked(rowOf(p), false);
  w->StartFitting();
  EXPECT_EQ(w->StatusText(), "");
  for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re}) w->SetChecked(rowOf(p), true);
  EXPECT_EQ(w->VarySet(), vary);
  // The model curve shows the fitted record.
  const double f = 300.0;
  TComplex z;
  w->ModelCurve()->GetScaledValueAtX(false, false, f, z);
  // The expected value comes from the current record, so the check holds for whatever the last
  // StartFitting left there. DriverImpedance takes the angular frequency, hence 2*pi*f. The curve
  // consists of separate points, which is why 2 percent are allowed.
  const TComplex want = DriverImpedance(w->Params(), 2 * std::numbers::pi * f);
  EXPECT_NEAR(z.Re, want.Re, 0.02 * std::abs(want.Re));

  // Stop while it runs (the main window's abort): the run ends without the note.
  w->SetChecked(rowOf(dp_Le), true);
  w->SetChecked(rowOf(dp_Le2), true);
  w->SetCellText(rowOf(dp_Le), "0.1m");
  w->StartFitting();
  ASSERT_TRUE(w->IsThreadRunning());
  // This asks the thread to end but need not have finished on return, so the state is checked
  // after further pumping.
  w->TerminateThread();
  ASSERT_TRUE(PumpUntil([&] { return w->StopButton()->isChecked() && m->ProcessCount == 0; }));
  EXPECT_FALSE(w->IsThreadRunning());
  EXPECT_EQ(w->StatusText(), "");
}

// A curve pasted into the empty upper graph brings its graph's settings, but the graph keeps
// filling its pane: a style of fixed aspect would leave it a strip at the pane's top.
TEST_F(DynDrvFormTest, APastedCurveLeavesTheGraphFillingItsPane) {
  auto w = NewWindow();
  TQGraph_Curves source;
  source.Layout().General.Sizing = 1;  // a style of fixed aspect
  source.Layout().General.AspectRatio = 0.4;
  auto src = test::MakeDriverCurve(test::RicherDriver(7), 200, 10.0, 20000.0, true);
  TCurveDataGraph* c = source.NewCurveZL(src->Count, true, "measured", false);
  for (int32_t i = 0; i < src->Count; ++i) {
    TComplex v;
    src->GetPoint(i, v);
    c->AddPoint(src->GetX(i), v.Re, v.Im);
  }
  c->UpdateXRange();
  TClipCurvesCopy& copy = CurvesCopyObject();
  // The copy object is filled in a fixed order: Prepare with the source graph, then the curves,
  // then Copy to put them on the clipboard, and Finish to close.
  copy.Prepare(source, false);
  copy.AddCurve(c);
  copy.Copy();
  copy.Finish();
  // The paste question is a hook shared by the whole program. It is replaced by one that agrees
  // without a dialog, which would block the test.
  const TPasteQuestion saved = PasteCurvesQuestion();
  PasteCurvesQuestion() = [](TQGraph_Curves&, int32_t, int32_t&, int32_t&) { return true; };
  const bool pasted = PasteCurves(*w->Graph1(), true, nullptr, 6);
  // Restored before the ASSERT, because a failing ASSERT leaves the test at once and the replaced
  // hook would then stay in place for later tests.
  PasteCurvesQuestion() = saved;
  ASSERT_TRUE(pasted);
  Pump();
  EXPECT_FALSE(w->Graph1()->HasFixedAspect());
  // The model curve and the pasted one: pasting must add to the graph without replacing the model.
  EXPECT_EQ(w->Graph1()->GetCurvesZL().GetCount(), 2);
  ASSERT_NE(w->Graph1()->FindCurveByTag(0, ModelCurveTag), nullptr);
}

// The legend beside the graph widens for the names of the curves brought in, as far as half the pane:
// a name of a file shows whole, a name of any length leaves the graph its half.
TEST_F(DynDrvFormTest, TheLegendMakesRoomForTheCurvesNames) {
  auto w = NewWindow();
  w->resize(772, 544);
  Pump();
  TQGListbox* list = w->Legends1();
  // Adds a curve whose name is what matters, so two points are enough, and gives the window the
  // chance to lay out its legend again.
  auto addCurve = [&](const std::string& Name) {
    TCurveDataGraph* c = w->Graph1()->NewCurveZL(2, true, Name, false);
    c->AddPoint(10.0, 6.0, 0.0);
    c->AddPoint(20000.0, 20.0, 0.0);
    c->UpdateXRange();
    w->Graph1()->UpdateLegendListbox();
    Pump();
    list->viewport()->grab();  // draws the lines, which measure their legends
    return c;
  };
  TCurveDataGraph* named = addCurve("iFC: driver_impedance_2.txt");
  EXPECT_LE(named->LegendWidth + 2, list->viewport()->width());  // not cut: the list's own test for its hint
  EXPECT_LE(w->ModelCurve()->LegendWidth + 2, list->viewport()->width());

  addCurve("iFC: " + std::string(300, 'x') + ".txt");
  // The legend is capped at half the pane, so even this name of over 300 characters must leave the
  // graph at least as wide as the list.
  EXPECT_GE(w->Graph1()->width(), list->width());
  EXPECT_GT(list->width(), 200);
}

TEST_F(DynDrvFormTest, TheMeasuredCurveSetsTheGraphsRange) {
  auto w = NewWindow();
  w->Graph1()->SetZBodeType(0, bt_Ampl);  // as an impedance file sets it
  // The last argument leaves the graph ranging itself. With fixed ranges the comparisons below
  // would hold no matter what the model did.
  AddMeasured(*w, test::RicherDriver(7), true, true);
  const TRange measured = w->Graph1()->GetZRange(0);
  // An empty range would make the later equality meaningless, so the test stops here if there is
  // none.
  ASSERT_GT(measured.Max, measured.Min);
  // A model far above the curve: an estimate's, or one being typed.
  w->SetCellText(rowOf(dp_Re), "6");
  w->SetCellText(rowOf(dp_Le), "10m");
  w->SetCellText(rowOf(dp_ExpoLe), "3");
  // Makes sure that the typed values really push the model far out of the measured range.
  // Otherwise an unchanged range would prove nothing.
  ASSERT_GT(w->ModelCurve()->GetMagnitudeAtX(false, 10000.0), 1e6);
  EXPECT_EQ(w->Graph1()->GetZRange(0), measured);
  w->StartFitting();  // nothing ticked: the estimate only
  EXPECT_EQ(w->Graph1()->GetZRange(0), measured);
}

// Whatever the estimation and the fit make of fs, Qms, Qes and Re, the mechanical parameters
// shown follow from them and the one given: after the estimation, after fit steps and after
// the fit has stopped.
TEST_F(DynDrvFormTest, MechanicalParametersFollowEveryFitStep) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  struct TCase {
    int32_t Given;
    const char* Text;
  };
  const TCase cases[] = {{dp_Mms, "0.02"}, {dp_Bl, "7"}, {dp_Cms, "0.0003"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "given parameter " << c.Given);
    // Each case gets a fresh window, so no derive box or value is left over from the case before.
    auto w = NewWindow();
    AddMeasured(*w, test::DefaultDriver());
    w->SetChecked(rowOf(c.Given), true);
    w->SetCellText(rowOf(c.Given), c.Text);
    const double given = std::stod(c.Text);
    // Recalculates the mechanical values from fs, Qms, Qes, Re and the given one, without the
    // program's own formulas, and compares the record tightly and the cells loosely. The record is
    // fetched anew on each call, so the same check serves for all three moments.
    const auto expectDerived = [&](const char* When) {
      SCOPED_TRACE(When);
      const TDynDrvParams& p = w->Params();
      const double ws = kTwoPi * p.fs;
      double mms = 0, cms = 0, bl = 0;
      // Mass and compliance are tied by the resonance, ws^2 * Mms * Cms = 1, so either gives the
      // other: Cms = 0.0003 at 50 Hz gives Mms = 1 / (98696 * 0.0003) = 0.0338. Bl then follows
      // from Qes. With Bl given, the same relation is solved for the mass first, Qes * Bl^2 / (ws
      // * Re), and the compliance comes last.
      switch (c.Given) {
        case dp_Mms: mms = given; cms = 1 / (ws * ws * mms); bl = std::sqrt(p.Re / (ws * p.Qes * cms)); break;
        case dp_Cms: cms = given; mms = 1 / (ws * ws * cms); bl = std::sqrt(p.Re / (ws * p.Qes * cms)); break;
        default: bl = given; mms = p.Qes * bl * bl / (ws * p.Re); cms = 1 / (ws * ws * mms); break;
      }
      const double rms = 1 / (ws * p.Qms * cms);
      ASSERT_GT(p.fs, 0.0);
      EXPECT_NEAR(p.Mms, mms, 1e-9 * mms);
      EXPECT_NEAR(p.Cms, cms, 1e-9 * cms);
      EXPECT_NEAR(p.Rms, rms, 1e-9 * rms);
      EXPECT_NEAR(p.Bl, bl, 1e-9 * bl);
      // The grid shows them to its three digits.
      EXPECT_NEAR(Value(*w, dp_Cms), cms, 5e-3 * cms);
      EXPECT_NEAR(Value(*w, dp_Rms), rms, 5e-3 * rms);
      EXPECT_NEAR(Value(*w, dp_Bl), bl, 5e-3 * bl);
    };
    for (int32_t p : {dp_fs, dp_Qms, dp_Qes, dp_Re}) w->SetChecked(rowOf(p), true);
    w->StartFitting();
    ASSERT_EQ(w->StatusText(), "");
    expectDerived("estimated");
    const TDynDrvParams estimated = w->Params();
    // The second condition ends the wait if the run finishes early. The next line then still
    // demands that fs has moved.
    ASSERT_TRUE(PumpUntil([&] { return w->Params().fs != estimated.fs || !w->IsThreadRunning(); }));
    EXPECT_NE(w->Params().fs, estimated.fs);
    expectDerived("fitted");
    w->TerminateThread();
    ASSERT_TRUE(PumpUntil([&] { return !w->IsThreadRunning(); }));
    expectDerived("stopped");
  }
}

TEST_F(DynDrvFormTest, ClosingWhileFittingEndsTheThread) {
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  // The area takes over the window, so the test holds guarded pointers, which turn null when the
  // objects are deleted.
  QPointer<TForm_DynDrv> w = new TForm_DynDrv(nullptr, cm_Ready);
  QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
  sub->show();
  Pump();
  AddMeasured(*w, test::DefaultDriver());
  w->SetChecked(rowOf(dp_fs), true);
  w->SetChecked(rowOf(dp_Qms), true);
  w->StartFitting();
  ASSERT_TRUE(w->IsThreadRunning());
  w->CloseByProgram();
  // Closing during a fit has to end the thread and then delete both the window and its frame. That
  // takes further events, so the test waits for both pointers to clear.
  ASSERT_TRUE(PumpUntil([&] { return w.isNull() && sub.isNull(); }));

  // Destroyed at once while the worker waits with an improvement.
  auto v = NewWindow();
  AddMeasured(*v, test::DefaultDriver());
  v->SetChecked(rowOf(dp_fs), true);
  v->StartFitting();
  // Sleeping gives the worker time without pumping events, so an improvement it finds in the
  // meantime is not yet taken by the window.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  v.reset();
  // Anything still queued by the worker gets its turn now that the window is gone, and it must not
  // reach the deleted object.
  Pump();
}

TEST_F(DynDrvFormTest, CopyOffersTextAndPrivateDataAndTheEditorPastesThem) {
  auto w = NewWindow();
  w->SetCellText(rowOf(dp_Re), "5");
  w->SetCellText(rowOf(dp_fs), "50");
  // "Values only", without the mechanical groups.
  w->CopyMenuItem(2)->trigger();
  w->CopyMenuItem(4)->trigger();
  w->CopyMenuItem(5)->trigger();
  EXPECT_EQ(w->CopySettings().Format, dcf_ValuesOnly);
  EXPECT_EQ(w->CopySettings().Flags, 0);
  w->CopyMenuItem(1)->trigger();  // back to name=value
  w->CopyMenuItem(0)->trigger();  // copy
  const QMimeData* md = QApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  ASSERT_TRUE(md->hasFormat(DynDrvMimeType()));
  const std::string text = md->text().toStdString();
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "Rg=" + FormatPlainValue(0, 4));
  // The line breaks on both sides make this match a whole line. A bare "Re=" could also be found
  // at the end of a longer name.
  EXPECT_NE(text.find("\r\nRe=" + FormatPlainValue(5, 4) + "\r\n"), std::string::npos);
  TDynDrvParams read;
  InitDynDrvParams(read, false);
  ASSERT_TRUE(PasteDynDrvParamsFromClipboard(read));
  // The private format is compared as a whole record, so it covers more than the two typed values
  // and does not depend on the rounded text.
  EXPECT_EQ(read, w->Params());

  // The document editor pastes the lines with tabs.
  TQRichViewEdit editor;
  editor.paste();
  const std::string pasted = editor.toPlainText().toStdString();
  EXPECT_EQ(pasted.substr(0, pasted.find('\n')), "Rg\t" + FormatPlainValue(0, 4));
  EXPECT_NE(pasted.find("Re\t" + FormatPlainValue(5, 4)), std::string::npos);
  editor.clear();
  // A read-only editor must ignore the paste. It was cleared before, so any text found afterwards
  // would have come from the clipboard.
  editor.setReadOnly(true);
  editor.paste();
  EXPECT_EQ(editor.toPlainText().toStdString(), "");

  // The window's choice outlives it.
  w.reset();
  // The format chosen last was item 1, name=value, and it is kept in the shared settings after the
  // window is gone. The next window takes its menu ticks from there.
  EXPECT_EQ(DynDrvCopySettings().Format, dcf_IdentValue);
  EXPECT_EQ(DynDrvCopySettings().Flags, 0);
  auto again = NewWindow();
  EXPECT_FALSE(again->CopyMenuItem(4)->isChecked());
}

TEST_F(DynDrvFormTest, BlockRoundTripAndDuplicate) {
  auto w = NewWindow();
  AddMeasured(*w, test::DefaultDriver());
  w->SetCellText(rowOf(dp_Rg), "0.3");
  w->SetModelName("Zeltor+Klippel");
  w->SetCellText(rowOf(dp_Re2), "2.5");
  w->SetChecked(rowOf(dp_Qes), true);
  w->SetChecked(rowOf(dp_Le2), true);
  w->SetChecked(rowOf(dp_Bl), true);
  w->SetCellText(rowOf(dp_Bl), "7");
  w->SetSplitterPercent(60);
  TQStreamer s = TQStreamer::CreateInMemory();
  w->SaveToStream(s);
  s.Rewind();
  auto r = std::make_unique<TForm_DynDrv>(nullptr, cm_Loading);
  r->LoadFromStream(s, true);
  r->AfterLoad(false);
  r->show();
  Pump();
  // Loading must consume exactly what saving wrote. A byte too many or too few would shift
  // whatever follows the window in a stream.
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(r->Params(), w->Params());
  EXPECT_EQ(r->VarySet(), w->VarySet());
  EXPECT_EQ(r->Derivation().Mode, dm_FromBl);
  EXPECT_TRUE(r->IsChecked(rowOf(dp_Bl)));
  EXPECT_TRUE(r->IsChecked(rowOf(dp_Le2)));
  EXPECT_EQ(r->CellText(rowOf(dp_Re2)), w->CellText(rowOf(dp_Re2)));
  EXPECT_EQ(r->CellText(ddr_Model), "Zeltor+Klippel");
  ASSERT_NE(r->ModelCurve(), nullptr);
  // Loading restores the same curve with its identity, whereas the duplicate below has to get a
  // new one. The count of 2 shows that no second model curve was added beside the loaded one.
  EXPECT_EQ(r->ModelCurve()->Id, w->ModelCurve()->Id);
  EXPECT_EQ(r->Graph1()->GetCurvesZL().GetCount(), 2);
  EXPECT_EQ(r->SplitterPercent(), 60);

  auto d = std::make_unique<TForm_DynDrv>(nullptr, cm_Copy);
  d->AssignFrom(w.get(), "");
  EXPECT_EQ(d->Params(), w->Params());
  EXPECT_EQ(d->VarySet(), w->VarySet());
  ASSERT_NE(d->ModelCurve(), nullptr);
  EXPECT_NE(d->ModelCurve()->Id, w->ModelCurve()->Id);  // a copy with identities of its own
  EXPECT_EQ(d->Graph1()->FindCurveByTag(0, ModelCurveTag), d->ModelCurve());
  EXPECT_EQ(d->Graph1()->GetCurvesZL().GetCount(), 2);
}

// A window block of an older version, written as the older program did.
std::vector<uint8_t> oldWindow(int32_t Version, const TDynDrvParams& P, TForm_DynDrv& Graphs) {
  TQStreamer s = TQStreamer::CreateInMemory();
  TWekWindowSettings settings;
  InitWindowSettings(settings, 2);
  settings.Title = "Old drv";
  WriteWindowBlock(s, settings);
  s.WriteBlockBegin(Version);
  // Cell texts that both layouts begin with. The second is Re and the third is fs, as the checks
  // of the loaded window show.
  for (const char* t : {"", "5.1", "48", ""}) s.WriteString(t);
  if (Version <= 1) {
    // Version 1 keeps the other parameters in an inner block of two binary records, while the
    // later layout written below stores cell texts and the model's name.
    s.WriteBlockBegin(1);
    WriteDynDrvParams(P, s);
    TDynDrvParams other;
    InitDynDrvParams(other, true);
    WriteDynDrvParams(other, s);
    s.WriteBlockEnd();
  } else {
    for (const char* t : {"2.5", "0.4", "1m", "1.6", "0.6", "8k", "0", "0", "0", "0", "1.5", "0.3m"})
      s.WriteString(t);
    s.WriteString("Klippel");
  }
  s.WriteStamp(0);
  if (Version <= 4) s.WriteReserved(8);
  Graphs.Graph1()->SaveToStream(s);
  Graphs.Graph2()->SaveToStream(s);
  // The splitter position is written from version 6 on, so the reader has to go by the version
  // before it asks for this number.
  if (Version >= 6) s.WriteInteger(30);
  s.WriteBlockEnd();
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}

TEST_F(DynDrvFormTest, OlderBlocksAndPlaceholders) {
  auto source = NewWindow();
  TDynDrvParams p;
  InitDynDrvParams(p, true);
  p.Rg = 0.7;  // not in the old blocks' reading: version 1 stores only what it stores
  {
    const std::vector<uint8_t> b = oldWindow(1, p, *source);
    TQStreamer s = TQStreamer::CreateInMemory(b);
    auto w = std::make_unique<TForm_DynDrv>(nullptr, cm_Loading);
    w->LoadFromStream(s, false);
    w->AfterLoad(false);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(w->Title(), "Old drv");
    EXPECT_NEAR(w->Params().Re, 5.1, 1e-12);  // the cell text wins over the embedded record
    EXPECT_NEAR(w->Params().fs, 48, 1e-12);
    // No cell text gives Qms in version 1, so this value has to come from the embedded record.
    EXPECT_NEAR(w->Params().Qms, p.Qms, 1e-9);
    EXPECT_NEAR(w->Params().fre, p.fre, 1e-6 * p.fre);
    EXPECT_EQ(w->VarySet(), 0);
    ASSERT_NE(w->ModelCurve(), nullptr);  // by its tag
    EXPECT_EQ(w->ModelCurve()->Scaling.LevelType, dbl_Impedance10);
  }
  {
    const std::vector<uint8_t> b = oldWindow(6, p, *source);
    TQStreamer s = TQStreamer::CreateInMemory(b);
    auto w = std::make_unique<TForm_DynDrv>(nullptr, cm_Loading);
    w->LoadFromStream(s, false);
    w->AfterLoad(false);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(w->Params().VoiceCoilModel, vcm_Klippel);
    EXPECT_NEAR(w->Params().Qms, 2.5, 1e-12);
    // The stored texts carry unit prefixes: "1m" has to load as 0.001 and "0.3m" as 0.0003.
    EXPECT_NEAR(w->Params().Le, 0.001, 1e-15);
    EXPECT_NEAR(w->Params().Le2, 0.0003, 1e-15);
    EXPECT_EQ(w->Params().fre, 0.0);  // not read for the Klippel model
    EXPECT_EQ(w->SplitterPercent(), 30);
    EXPECT_EQ(w->Derivation().Mode, dm_None);
  }
  {
    // Saved while this kind was a placeholder: the base block alone, then the next entry.
    TQStreamer s = TQStreamer::CreateInMemory();
    TWekWindowSettings settings;
    InitWindowSettings(settings, 2);
    settings.Title = "Placeholder";
    WriteWindowBlock(s, settings);
    s.WriteInteger(0);
    s.WriteInteger(110);  // not a block that ends where it says
    s.Rewind();
    auto w = std::make_unique<TForm_DynDrv>(nullptr, cm_Loading);
    w->LoadFromStream(s, true);
    w->AfterLoad(false);
    // The two integers of 4 bytes each belong to the next entry. The loader has to notice that no
    // block of its own follows and leave the stream standing before them.
    EXPECT_EQ(s.Remaining(), 8);
    EXPECT_EQ(w->Title(), "Placeholder");
    ASSERT_NE(w->ModelCurve(), nullptr);
    EXPECT_EQ(w->CellText(ddr_Model), "Zeltor");
  }
  {
    // A damaged block is the reading error, and the window keeps nothing of it.
    std::vector<uint8_t> b = oldWindow(6, p, *source);
    // Cutting 30 bytes off removes the end of the block while its beginning still reads normally,
    // so the error turns up in the middle of loading.
    b.resize(b.size() - 30);
    TQStreamer s = TQStreamer::CreateInMemory(b);
    auto w = std::make_unique<TForm_DynDrv>(nullptr, cm_Loading);
    EXPECT_THROW(w->LoadFromStream(s, false), Exception);
  }
}

TEST_F(DynDrvFormTest, ProcRepeatActionStartsAndDeleteClearsACell) {
  auto w = NewWindow();
  AddMeasured(*w, test::DefaultDriver());
  QAction repeat;
  // The window recognises an action by its object name, so a loose QAction with the right name is
  // enough. The result false further down means that the window leaves the action to others.
  repeat.setObjectName("Action_Proc_Repeat");
  EXPECT_TRUE(w->UpdateAction(&repeat));
  EXPECT_TRUE(repeat.isEnabled());
  // No box is ticked, so this start makes the estimate alone and fs can be checked at once,
  // without waiting for a thread.
  EXPECT_TRUE(w->ExecuteAction(&repeat));
  EXPECT_NEAR(w->Params().fs, 50.0, 0.25);
  QAction other;
  other.setObjectName("Action_Proc_Smoothing");
  EXPECT_FALSE(w->UpdateAction(&other));

  w->Grid()->setFocus();
  w->Grid()->setCurrentCell(rowOf(dp_fs), ddc_Value);
  QAction del;
  // Some platforms do not grant the focus to a test window. The check of the delete action is
  // skipped then, while the clearing below works from the current cell.
  EXPECT_TRUE(w->Grid()->hasFocus() ? w->UpdateDeleteAction(&del) : true);
  EXPECT_TRUE(w->ClearCurrentValueCell());
  EXPECT_EQ(w->CellText(rowOf(dp_fs)), "0");
  // Clearing has to reach the record as well as the cell, or the next start would still use the
  // old frequency.
  EXPECT_EQ(w->Params().fs, 0.0);
  w->Grid()->setCurrentCell(rowOf(dp_Rms), ddc_Value);
  EXPECT_FALSE(w->ClearCurrentValueCell());  // Rms is never edited
}

}  // namespace
}  // namespace kelo
