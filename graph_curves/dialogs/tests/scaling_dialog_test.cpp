/*
 * Tests the scaling of curves at two levels. The first tests call the plain functions for the
 * total amplification and for the fields in which curves differ. The others build the dialog on a
 * graph with two curves and a stub legend list that reports both as selected, then check what the
 * dialog writes into the curves. Questions to the user go through a replaceable hook, which the
 * fixture answers and counts.
 */
#include "graph_curves/dialogs/scaling_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <cmath>

#include "curvedata/model/graph_curve.h"
#include "foundation/text/units.h"
#include "foundation/ui/edits.h"
#include "graph/axes/qaxis.h"
#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

using namespace kelo;

TEST(ScalingFields, TotalAmplificationByLevelType) {
  struct Case {
    int32_t Type;
    double Factor, DB, Total;
    const char* HintStart;
  };
  // The level type decides the divisor: power-like levels use 10^(dB/10) and potential-like ones
  // 10^(dB/20), so 10 dB is a factor of 10 for dbl_Power but about 3.16 for dbl_Peak. A negative
  // factor keeps its sign in the total.
  const Case Cases[] = {
      {dbl_Power, 2, 10, 20, "Ampl = Factor*10^(dB_power/10)"},
      {dbl_SoundPower, 1, 3, std::pow(10.0, 0.3), "Ampl = Factor*10^(dB_power/10)"},
      {dbl_Intensity1m, 1, 0, 1, "Ampl = Factor*10^(dB_power/10)"},
      {dbl_Impedance10, 1, 10, 10, "Ampl = Factor*10^(dB_impedance/10)"},
      {dbl_Impedance20, 1, 20, 10, "Ampl = Factor*10^(dB_impedance/20)"},
      {dbl_Peak, 2, 10, 2 * std::pow(10.0, 0.5), "Ampl = Factor*10^(dB_potential/20)"},
      {dbl_SoundPressure, -1, 6, -std::pow(10.0, 0.3), "Ampl = Factor*10^(dB_potential/20)"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Type);
    EXPECT_NEAR(TotalAmplification(K.Type, K.Factor, K.DB), K.Total, 1e-12);
    // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
    // the hint stays free.
    EXPECT_EQ(AmplificationHint(K.Type).rfind(K.HintStart, 0), 0u);
  }
  EXPECT_EQ(TotalAmplificationText(dbl_Power, 2, 10), "Total amplification = " + FormatValueWithUnit(3, ut_SCI, 20.0));
  // 2 * 10^(10/20) is 6.3246; the first 26 characters end after "6.32", which leaves further
  // digits out of the comparison.
  EXPECT_EQ(TotalAmplificationText(dbl_Peak, 2, 10).substr(0, 26), "Total amplification = 6.32");
}

TEST(ScalingFields, UndeterminedFieldsSurviveApply) {
  TCurveDataGraph A(nullptr), B(nullptr);
  B.Scaling.Amplification.GainDB = 6;
  B.Scaling.XScaling.Shift = 1;
  // A flag is set where the two records disagree, here in the dB level and the x shift.
  const TScalingFieldFlags D = DifferingScalingFields({&A.Scaling, &B.Scaling});
  EXPECT_TRUE(D[sf_DBLevel] && D[sf_XShift]);
  EXPECT_FALSE(D[sf_Factor] || D[sf_LevelRef] || D[sf_PhaseT]);

  TCurveScalingRec W = A.Scaling;
  W.Amplification.Factor = 3;
  W.LevelRef = 0;  // not > 0: becomes 1
  // Fields flagged in D are skipped, so each curve keeps its own dB level and shift, while the
  // unflagged factor 3 reaches both.
  ApplyScalingFields({&A, &B}, W, D);
  EXPECT_EQ(A.Scaling.Amplification.GainDB, 0);
  EXPECT_EQ(B.Scaling.Amplification.GainDB, 6);
  EXPECT_EQ(B.Scaling.XScaling.Shift, 1);
  EXPECT_EQ(A.Scaling.Amplification.Factor, 3);
  EXPECT_EQ(B.Scaling.Amplification.Factor, 3);
  EXPECT_EQ(B.Scaling.LevelRef, 1);
  EXPECT_TRUE(A.Scaling.Amplification.Active);
  EXPECT_TRUE(B.Scaling.XScaling.Active);
}

namespace {

// Stub list in which every line counts as selected and the first one has the focus, or none when
// it is empty. The changing calls do nothing, so the contents are just what the fixture puts into
// Lines.
struct Legend : ICurveLegendList {
  std::vector<TCurveDataGraph*> Lines;
  int32_t GetLineCount(bool) const override { return static_cast<int32_t>(Lines.size()); }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return Lines; }
  int32_t SelectedCount() const override { return static_cast<int32_t>(Lines.size()); }
  TCurveDataGraph* FocusedCurve() const override { return Lines.empty() ? nullptr : Lines.front(); }
  void SetFocusedCurve(TCurveDataGraph*) override {}
  bool IsCurveSelected(const TCurveDataGraph* C) const override {
    return std::find(Lines.begin(), Lines.end(), C) != Lines.end();
  }
  void SelectAllLines() override {}
  void UnselectAllLines() override {}
  void DetachCurve(TCurveDataGraph*) override {}
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

class ScalingDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::testing::TestApp();
    InstallXAxisFactory();
    G.SetLegendListbox(&L);
    for (int i = 0; i < 2; ++i) {
      TCurveDataGraph* C = G.NewCurveZL(3, false, "c" + std::to_string(i), false);
      for (double x : {100.0, 200.0, 400.0}) C->AddPoint(x, 1.0, 0.0);
      C->UpdateXRange();
      // The tests rely on this order: Lines[0] and Lines[1] are the two curves as created.
      L.Lines.push_back(C);
    }
    Saved = ScalingConfirm();
    // The hook is shared by all dialogs and this lambda captures the fixture, so TearDown must put
    // the saved one back before the fixture is gone.
    ScalingConfirm() = [this](const std::string&) {
      ++Asked;
      return Answer;
    };
  }
  void TearDown() override {
    ScalingConfirm() = Saved;
    // L is declared after G and therefore destroyed first; the graph has to let go of the list
    // before that.
    G.SetLegendListbox(nullptr);
  }
  // Members are constructed in order and before SetUp runs, so the application has to be made
  // here, ahead of G.
  bool AppReady = (kelo::testing::TestApp(), true);  // before any widget
  TQGraph_Curves G{nullptr};
  Legend L;
  std::function<bool(const std::string&)> Saved;
  int Asked = 0;
  bool Answer = true;
};

}  // namespace

TEST_F(ScalingDialog, DifferingDBLevelIsUndeterminedAndKeptByApply) {
  // The curves must differ before the form is built, since its constructor reads them into the
  // fields.
  L.Lines[1]->Scaling.Amplification.GainDB = 6;
  TForm_Scaling F(nullptr, G);
  TYDNEdit* DB = F.Edits[sf_DBLevel];
  EXPECT_TRUE(DB->Disregarded());
  EXPECT_EQ(F.Label_AmplTot->text(), "");  // no total while a part is undetermined
  F.Edits[sf_Factor]->SetValue(2.5);
  ASSERT_TRUE(F.Apply());
  EXPECT_EQ(L.Lines[0]->Scaling.Amplification.GainDB, 0);
  EXPECT_EQ(L.Lines[1]->Scaling.Amplification.GainDB, 6);
  EXPECT_EQ(L.Lines[0]->Scaling.Amplification.Factor, 2.5);
  EXPECT_EQ(L.Lines[1]->Scaling.Amplification.Factor, 2.5);
  EXPECT_TRUE(F.Radio_Domain->button(3)->isHidden());  // same domains: no "Ambiguous"
}

TEST_F(ScalingDialog, InvalidValueStopsApplyOnItsPage) {
  TForm_Scaling F(nullptr, G);
  // The text is set directly, so the bad value is still in the field when Apply checks it.
  F.Edits[sf_XStretch]->setText("0");  // below the limit
  F.Edits[sf_Factor]->SetValue(4);
  EXPECT_FALSE(F.Apply());
  EXPECT_EQ(F.PageControl->tabText(F.PageControl->currentIndex()), "x-axis");
  // One invalid field stops the whole Apply: the valid factor 4 is not written either.
  EXPECT_EQ(L.Lines[0]->Scaling.Amplification.Factor, 1);
}

TEST_F(ScalingDialog, AligningDifferingDomainsAsksFirst) {
  L.Lines[0]->Scaling.Domain = dom_Time;
  TForm_Scaling F(nullptr, G);
  QAbstractButton* Ambiguous = F.Radio_Domain->button(3);
  EXPECT_TRUE(Ambiguous->isChecked());
  Answer = false;
  // A refused question leaves the curves as they were; the same click after a yes sets the domain
  // of both.
  F.Radio_Domain->button(dom_Frequency)->click();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(L.Lines[0]->Scaling.Domain, dom_Time);
  Answer = true;
  F.Radio_Domain->button(dom_Frequency)->click();
  EXPECT_EQ(L.Lines[0]->Scaling.Domain, dom_Frequency);
  EXPECT_EQ(L.Lines[1]->XUnit, ut_Frequency);
  EXPECT_TRUE(Ambiguous->isHidden());
}

TEST_F(ScalingDialog, LevelTypeTakesEffectAtOnceAndUpdatesTheTotal) {
  TForm_Scaling F(nullptr, G);
  F.Edits[sf_Factor]->SetValue(2);
  F.Edits[sf_DBLevel]->SetValue(10);
  F.Combo_LevelType->setCurrentIndex(dbl_Power);
  // In Qt setCurrentIndex does not emit activated, which stands for a choice by the user, so the
  // test emits it itself.
  emit F.Combo_LevelType->activated(dbl_Power);
  EXPECT_EQ(L.Lines[1]->Scaling.LevelType, dbl_Power);
  EXPECT_EQ(F.Label_AmplTot->text().toStdString(), TotalAmplificationText(dbl_Power, 2, 10));
  EXPECT_EQ(Asked, 0);
  F.PageControl->setCurrentIndex(3);
  F.grab().save("scaling_dialog.png");
}
