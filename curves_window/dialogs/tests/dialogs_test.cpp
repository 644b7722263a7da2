#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <initializer_list>
#include <cmath>
#include <functional>
#include <memory>

#include "app/prefs/procparams.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/graph_curve_list.h"
#include "curvedata/processing/resampling_params.h"
#include "curves_window/dialogs/combine_dialogs.h"
#include "proc_core/dialogs/curve_info.h"
#include "proc_core/dialogs/formula_dialogs.h"
#include "proc_core/dialogs/fourier_norm_dialogs.h"
#include "proc_core/dialogs/samsmo_dialogs.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/formulaeditor.h"
#include "foundation/ui/tests/dialogs_test_support.h"

namespace kelo {
namespace {

// A target of given kind over a list of curves.
class TFakeTarget : public TCalcTarget, public ICalcTargetData {
 public:
  explicit TFakeTarget(TKind Kind = tkCurvePanel) : Kind_(Kind), List(nullptr) {}
  TKind TargetKind() const override { return Kind_; }
  bool HasComplexData() const override { return List.GetCount() > 0 && List.GetCurve(0)->IsComplex(); }
  void PreviewCurves(std::vector<TCurveDataGraph*>& L) const override {
    for (int32_t i = 0; i < List.GetCount(); ++i) L.push_back(List.GetCurve(i));
  }
  TQGraph_Base* TargetGraph() const override { return nullptr; }
  // N points from X0 to X1, linear or logarithmic.
  TCurveDataGraph* Add(const std::string& Name, int32_t N, double X0, double X1, bool Log, bool Complex = false) {
    TCurveDataGraph* c = List.AddCurve(nullptr, N, Complex, Name);
    c->Init(N, Complex ? 1 : 0);
    for (int32_t i = 0; i < N; ++i) {
      const double t = double(i) / (N - 1);
      c->AddPoint(Log ? X0 * std::exp2(t * std::log2(X1 / X0)) : X0 + (X1 - X0) * t, 1.0, Complex ? 1.0 : 0.0);
    }
    c->UpdateXRange();
    c->Legend = Name;
    c->Identifier = Name;
    return c;
  }
  TKind Kind_;
  TCurveDataListGraph List;
};

class DialogsTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    InitProcPreferences();
  }
};

// ---------------------------------------------------------------- preview rows

TEST(CurveInfoTest, PointsSpacingAndStep) {
  TFakeTarget t;
  TCurveDataGraph* lin = t.Add("lin", 11, 0.0, 10.0, false);
  TCurveDataGraph* log = t.Add("log", 11, 1.0, 1024.0, true);
  int32_t n = 0;
  EXPECT_TRUE(CountPointsInRange(*lin, {2.0, 5.0}, n));
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(CountPointsInRange(*lin, {2.5, 5.5}, n));
  EXPECT_EQ(n, 5);  // 3, 4, 5 and both ends interpolated
  EXPECT_FALSE(CountPointsInRange(*lin, {20.0, 30.0}, n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(AbscissaSpacingText(*lin), "linear");
  EXPECT_EQ(AbscissaSpacingText(*log), "log");
}

// A logarithmic abscissa's step is given in points per octave, as the column is headed ("ppo") and as the
// predicted grid beside it, not as the ratio of neighbouring abscissae (1.023 for a 300-point measurement).
TEST(CurveInfoTest, LogStepIsPointsPerOctave) {
  struct Case {
    int32_t N;
    double X0, X1;
    const char* Step;
  } cases[] = {
      {11, 1.0, 1024.0, "1"},         // one point per octave (a ratio of 2)
      {241, 20.0, 20480.0, "24"},     // a 1/24-octave measurement
      {300, 20.0, 20000.0, "30.003"}, // the usual .frd export
  };
  for (const Case& c : cases) {
    TFakeTarget t;
    TCurveDataGraph* log = t.Add("log", c.N, c.X0, c.X1, true);
    EXPECT_EQ(AbscissaStepText(*log), c.Step) << c.N;
    TResamplingRec r;
    InitResamplingRec(r);
    std::vector<TCurveDataGraph*> curves{log};
    const std::vector<TPreviewRow> rows = BuildResamplingPreview(pvk_SamSmo, &r, false, false, false, curves);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Step, c.Step) << c.N;
  }
}

TEST(CurveInfoTest, CurvesOutsideTheirRangeShowDashes) {
  TFakeTarget t;
  TCurveDataGraph* c = t.Add("A", 100, 20.0, 20000.0, true);
  TResamplingRec r;
  InitResamplingRec(r);
  std::vector<TCurveDataGraph*> curves{c};
  std::vector<TPreviewRow> rows = BuildResamplingPreview(pvk_Resampling, &r, false, false, false, curves);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].N, "100");
  EXPECT_NE(rows[0].NewN, "---");
  // An invalid record shows its prediction as dashes.
  rows = BuildResamplingPreview(pvk_Resampling, nullptr, false, false, false, curves);
  EXPECT_EQ(rows[0].NewN, "---");
  EXPECT_EQ(rows[0].N, "100");
  // A range beside the data: the common range of curves that do not overlap.
  TCurveDataGraph* far = t.Add("B", 100, 30000.0, 40000.0, true);
  curves.push_back(far);
  rows = BuildResamplingPreview(pvk_Resampling, &r, true, false, false, curves);
  ASSERT_EQ(rows.size(), 2u);
  for (const TPreviewRow& row : rows) {
    EXPECT_EQ(row.N, "---");
    EXPECT_EQ(row.Range, "---");
    EXPECT_EQ(row.NewN, "---");
  }
}

TEST(CurveInfoTest, RangeJustifiedRowsShareTheRangeAndTheCount) {
  TFakeTarget t;
  TCurveDataGraph* a = t.Add("A", 200, 20.0, 20000.0, true);
  TCurveDataGraph* b = t.Add("B", 200, 100.0, 10000.0, true);
  TResamplingRec r;
  InitResamplingRec(r);
  r.AbscType = rat_Log;
  r.NumPoints_Log = 50;
  std::vector<TCurveDataGraph*> curves{a, b};
  std::vector<TPreviewRow> own = BuildResamplingPreview(pvk_Resampling, &r, false, false, false, curves);
  std::vector<TPreviewRow> common = BuildResamplingPreview(pvk_Resampling, &r, true, false, false, curves);
  ASSERT_EQ(common.size(), 2u);
  EXPECT_NE(own[0].Range, own[1].Range);
  EXPECT_EQ(common[0].Range, common[1].Range);
  EXPECT_EQ(common[0].NewRange, common[1].NewRange);
  EXPECT_EQ(common[0].NewN, "50");
  // A contour or balloon target shows one row.
  EXPECT_EQ(BuildResamplingPreview(pvk_Resampling, &r, true, true, true, curves).size(), 1u);
}

// ---------------------------------------------------------------- resampling and smoothing

TEST_F(DialogsTest, ResamplingReadsOnlyTheChosenTypesFields) {
  TFakeTarget t;
  t.Add("A", 100, 20.0, 20000.0, true);
  TForm_Resampling d(nullptr, &t);
  TWekResamplingParamRec rec;
  InitResamplingParams(rec);
  d.SetParams(rec);
  d.PageControl_AbscType->setCurrentIndex(1);
  d.PageControl_LogSpec->setCurrentIndex(1);
  d.NEd_PtsPerOct_Log->SetValue(24);
  d.NEd_NumPoints_Lin->SetValue(77);  // another type's field: not read
  TWekResamplingParamRec out = rec;
  d.GetParams(out);
  EXPECT_EQ(out.ResamplingAbscType, 1);
  EXPECT_EQ(out.ResamplingLogSpecType, 1);
  EXPECT_DOUBLE_EQ(out.ResamplingPtsPerOct_Log, 24.0);
  EXPECT_EQ(out.ResamplingNumPoints_Lin, rec.ResamplingNumPoints_Lin);
  EXPECT_EQ(out.ResamplingNumPoints_Log, rec.ResamplingNumPoints_Log);
}

TEST_F(DialogsTest, ResamplingArSinhOffersOnlyNumberOfPointsAndNeedsShiftAndStretch) {
  TFakeTarget t;
  TForm_Resampling d(nullptr, &t);
  TWekResamplingParamRec rec;
  InitResamplingParams(rec);
  d.SetParams(rec);
  d.PageControl_AbscType->setCurrentIndex(2);
  EXPECT_TRUE(d.PageControl_LigSpec->isTabVisible(0));
  EXPECT_FALSE(d.PageControl_LigSpec->isTabVisible(1));
  EXPECT_FALSE(d.PageControl_LigSpec->isTabVisible(2));
  EXPECT_TRUE(d.ValidateInput());
  d.NEd_Stretch_Lig->setText("0");  // below its limit
  EXPECT_FALSE(d.ValidateInput());
  d.NEd_Stretch_Lig->SetValue(2);
  d.NEd_NumPoints_Lin->setText("x");  // another type's edit does not count
  EXPECT_TRUE(d.ValidateInput());
}

TEST_F(DialogsTest, SmoothingReadsOnlyTheChosenWidth) {
  TFakeTarget t;
  TForm_Smoothing d(nullptr, &t);
  TWekSmoothingParamRec rec;
  InitSmoothingParams(rec);
  rec.SmoothingLin_Band = 5.0;
  d.SetParams(rec);
  d.PageControl_SmoothingType->setCurrentIndex(1);
  d.NEd_Oct_Log->SetValue(6);
  d.NEd_Band_Lin->setText("not a number");
  EXPECT_TRUE(d.ValidateInput());
  TWekSmoothingParamRec out = rec;
  d.GetParams(out);
  EXPECT_EQ(out.SmoothingType, 1);
  EXPECT_DOUBLE_EQ(out.SmoothingLog_Oct, 6.0);
  EXPECT_DOUBLE_EQ(out.SmoothingLin_Band, 5.0);
  d.PageControl_SmoothingType->setCurrentIndex(2);
  EXPECT_TRUE(d.ValidateInput());  // linear-logarithmic has no width
}

// The box "No continuous phase transformation" shows the record's no-unwrap flag and gives
// back what the user made of it.
TEST_F(DialogsTest, SmoothingNoUnwrapBoxIsTheRecordsFlag) {
  TFakeTarget t;
  TForm_Smoothing d(nullptr, &t);
  EXPECT_EQ(d.Check_DoComplex->text().toStdString(), "&No continuous phase transformation");
  for (const bool flag : {false, true}) {
    TWekSmoothingParamRec rec;
    InitSmoothingParams(rec);
    rec.SmoothingNoPhaseUnwrap = flag;
    d.SetParams(rec);
    EXPECT_EQ(d.Check_DoComplex->isChecked(), flag);
    TWekSmoothingParamRec out = rec;
    out.SmoothingNoPhaseUnwrap = !flag;
    d.GetParams(out);
    EXPECT_EQ(out.SmoothingNoPhaseUnwrap, flag);
    d.Check_DoComplex->click();
    d.GetParams(out);
    EXPECT_EQ(out.SmoothingNoPhaseUnwrap, !flag);
  }
}

TEST_F(DialogsTest, LogResamplingWithBlankSmoothingRunsWithoutSmoothing) {
  TFakeTarget t;
  TForm_SamSmo d(nullptr, &t);
  TWekSamSmoParamRec rec;
  InitSamSmoParams(rec);
  d.SetParams(rec);
  d.NEd_Smo_Oct->setText("");
  EXPECT_TRUE(d.ValidateInput());
  d.GetParams(rec);
  EXPECT_EQ(rec.LogSamSmo_Smo_Oct, 0.0);
}

TEST_F(DialogsTest, SaveAsDefaultOfABalloonTargetWritesTheBalloonRow) {
  TFakeTarget t(TCalcTarget::tkBalloonForm);
  TForm_Smoothing d(nullptr, &t);
  TWekSmoothingParamRec rec;
  InitSmoothingParams(rec);
  d.SetParams(rec);
  d.PageControl_SmoothingType->setCurrentIndex(1);
  d.NEd_Oct_Log->SetValue(12);
  const TWekSmoothingParamRec contour = ProcParamDefaults()[2].Smoothing;
  d.Button_SaveAsDefault->click();
  EXPECT_DOUBLE_EQ(ProcParamDefaults()[3].Smoothing.SmoothingLog_Oct, 12.0);
  EXPECT_EQ(ProcParamDefaults()[2].Smoothing, contour);
}

TEST_F(DialogsTest, PreviewTableShowsOneRowPerCurve) {
  TFakeTarget t;
  t.Add("A", 100, 20.0, 20000.0, true);
  t.Add("B", 50, 20.0, 20000.0, true);
  TForm_Resampling d(nullptr, &t);
  TWekResamplingParamRec rec;
  InitResamplingParams(rec);
  d.SetParams(rec);
  d.RefreshPreview();
  ASSERT_EQ(d.Grid->rowCount(), 2);
  EXPECT_EQ(d.Grid->item(0, 0)->text().toStdString(), "A");
  EXPECT_EQ(d.Grid->item(1, 3)->text().toStdString(), "50");
  EXPECT_EQ(d.Grid->item(0, 7)->text().toStdString(), "1024");
}

// The short columns of the preview (name, spacing, counts, steps) show their text whole at the dialog's own
// size: "warped" and "linear" were cut to "war..." beside the legend's wide column.
TEST_F(DialogsTest, PreviewShortColumnsShowTheirTextWhole) {
  TFakeTarget t;
  t.Add("a measurement with a rather long legend", 300, 20.0, 20000.0, true)->Identifier = "C1";
  t.Add("an impulse's response", 4097, 0.0, 24000.0, false)->Identifier = "C2";
  TCurveDataGraph* warped = t.List.AddCurve(nullptr, 6, false, "warped");
  warped->Init(6, 0);
  for (const double x : {20.0, 31.5, 100.0, 125.0, 1000.0, 20000.0}) warped->AddPoint(x, 1.0, 0.0);
  warped->UpdateXRange();
  warped->Legend = "spot frequencies";
  warped->Identifier = "C3";
  for (const bool samSmo : {true, false}) {
    std::unique_ptr<TForm_PreviewCalcBase> d;
    if (samSmo)
      d.reset(new TForm_SamSmo(nullptr, &t));
    else
      d.reset(new TForm_Resampling(nullptr, &t));
    d->show();
    QApplication::processEvents();
    d->RefreshPreview();
    ASSERT_EQ(d->Grid->rowCount(), 3);
    // The view elides a text that does not fit between the cell's margins.
    const int margins = 2 * (d->Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, d->Grid) + 1);
    for (const int c : {1, 2, 3, 4, 7, 8}) {
      for (int r = 0; r < 3; ++r) {
        const QTableWidgetItem* it = d->Grid->item(r, c);
        ASSERT_NE(it, nullptr);
        EXPECT_GE(d->Grid->columnWidth(c), d->Grid->fontMetrics().horizontalAdvance(it->text()) + margins)
            << samSmo << ": " << it->text().toStdString();
      }
    }
    EXPECT_EQ(d->Grid->item(2, 2)->text().toStdString(), "warped");
    EXPECT_EQ(d->Grid->item(1, 2)->text().toStdString(), "linear");
    // The legend column still gets a part of the width.
    EXPECT_GE(d->Grid->columnWidth(0), 40);
    d->hide();
  }
}

// Smoothing response transforms a time signal before it samples it: the preview predicts the grid of
// that frequency response, from its first bin to below the record's Nyquist frequency, not a log grid over
// the gate's milliseconds. A frequency response beside it keeps its own prediction, and the common range of
// "Range justified" is taken apart for the two kinds, as the operation does.
TEST_F(DialogsTest, SmoothingResponsePreviewOfATimeSignalIsItsFrequencyGrid) {
  for (const bool justified : {false, true}) {
    SCOPED_TRACE(justified);
    TFakeTarget t;
    TCurveDataGraph* gate = t.Add("gated impulse", 227, 0.3e-3, 0.3e-3 + 226.0 / 48000.0, false);
    gate->Scaling.Domain = dom_Time;
    gate->XUnit = ut_Time;
    TCurveDataGraph* meas = t.Add("measurement", 300, 20.0, 20000.0, true);
    meas->Scaling.Domain = dom_Frequency;
    meas->XUnit = ut_Frequency;
    TForm_SamSmo d(nullptr, &t);
    TWekSamSmoParamRec rec;
    InitSamSmoParams(rec);
    rec.LogSamSmo_Sam_RangeJustified = justified;
    d.SetParams(rec);
    d.RefreshPreview();
    const std::vector<TPreviewRow>& rows = d.PreviewRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].N, "227");                  // the source as it is
    EXPECT_NE(rows[0].Range.find("ms"), std::string::npos) << rows[0].Range;
    EXPECT_EQ(rows[0].NewN, "200");
    // Grounded at 0, 512 samples over 5.008 ms: bins of 199.28 Hz, the last of 120 at 23.71 kHz.
    EXPECT_EQ(rows[0].NewRange, "199.277Hz...23.714kHz");
    EXPECT_EQ(rows[1].NewRange, "20Hz...20kHz");
  }
}

// ---------------------------------------------------------------- Fourier and normalizing

TEST_F(DialogsTest, FourierEnablingRules) {
  TFakeTarget t;
  TForm_CalcFourier d(nullptr, &t);
  TWekFourierParamRec rec;
  InitFourierParams(rec);
  rec.FourierForwardDelay = true;
  d.SetParams(rec);
  EXPECT_FALSE(d.Check_ForwardDelay->isEnabled());  // grounding forward is on
  EXPECT_TRUE(d.Check_ForwardDelay->isChecked());
  d.Radio_SpectrumInverse->SetItemIndex(1);
  EXPECT_FALSE(d.Check_GndInverse->isEnabled());
  EXPECT_FALSE(d.Check_InverseModulation->isEnabled());
  TWekFourierParamRec out;
  d.GetParams(out);
  EXPECT_TRUE(out.FourierForwardDelay);
  EXPECT_EQ(out.FourierSpectrumInverse, 1);
  EXPECT_FALSE(out.FourierUseDFT);
  EXPECT_EQ(out.FourierNorming, rec.FourierNorming);
}

TEST_F(DialogsTest, NormalizingBringsTheRecordIntoTheOfferedSets) {
  TFakeTarget t;
  t.Add("A", 20, 20.0, 20000.0, true, true);
  TForm_CalcNorm d(nullptr, &t);
  TWekNormParamRec rec;
  rec.Component = 0;  // real part of complex data: the complex calculation
  rec.Target = 6;     // global maximum is no curves mode: each curve's maximum
  d.SetParams(rec);
  EXPECT_EQ(d.Params().Component, 6);
  EXPECT_EQ(d.Params().Target, 7);
  EXPECT_EQ(d.Combo_RefMode->count(), 4);
  EXPECT_EQ(d.Combo_RefMode->currentData().toInt(), 7);
  EXPECT_EQ(d.Combo_Component->currentData().toInt(), 6);
  EXPECT_FALSE(d.NEd_Ref1->isEnabled());
  EXPECT_EQ(d.Label_Info->text().toStdString(), "Normalization to to maximum of each curve.\nComplex calculation.");
}

// The default reference abscissa 0 lies below a measurement from 20 Hz: it is
// refused with a message, not run on a reference of nothing.
TEST_F(DialogsTest, NormalizingAtAnAbscissaBesideTheCurvesIsRefused) {
  TFakeTarget t;
  t.Add("A", 20, 20.0, 20000.0, true);
  t.Add("B", 20, 100.0, 10000.0, true);
  TForm_CalcNorm d(nullptr, &t);
  d.SetParams(TWekNormParamRec{});
  ASSERT_EQ(d.Combo_RefMode->currentData().toInt(), 0);
  ASSERT_TRUE(d.NEd_Ref1->isEnabled());
  bool started = false;
  d.SetHandlers({}, [&](TForm_CalcBase*) { started = true; });
  struct Case {
    double X;
    const char* Message;  // empty: accepted
  } cases[] = {
      {0.0, "The reference x-axis value 0 lies outside the curve \"A\""},
      {50.0, "The reference x-axis value 50 lies outside the curve \"B\""},
      {1000.0, ""},
  };
  for (const Case& c : cases) {
    d.NEd_Ref1->SetValue(c.X);
    UI.Messages.clear();
    started = false;
    d.ClickOk();
    EXPECT_EQ(started, *c.Message == 0) << c.X;
    if (*c.Message == 0) {
      EXPECT_TRUE(UI.Messages.empty()) << c.X;
      continue;
    }
    ASSERT_EQ(UI.Messages.size(), 1u) << c.X;
    EXPECT_EQ(UI.Messages[0].rfind(c.Message, 0), 0u) << UI.Messages[0];
  }
}

TEST_F(DialogsTest, NormalizingToACurveNeedsOne) {
  TFakeTarget t;
  t.Add("A", 20, 20.0, 20000.0, true);
  TForm_CalcNorm d(nullptr, &t);
  TWekNormParamRec rec;
  rec.Component = 0;
  rec.Target = 5;
  rec.RefCurveStamp = 12345;  // gone
  d.SetParams(rec);
  EXPECT_EQ(d.Params().RefCurveStamp, 0);
  UI.Messages.clear();
  EXPECT_FALSE(d.ValidateInput());
  ASSERT_EQ(UI.Messages.size(), 1u);
  EXPECT_EQ(UI.Messages[0], "Please select a normalization curve");
}

// ---------------------------------------------------------------- formulas

TEST_F(DialogsTest, OrdinateModesFollowTheData) {
  TFakeTarget complexTarget;
  complexTarget.Add("A", 20, 20.0, 20000.0, true, true);
  TForm_CalcOrdi c(nullptr, &complexTarget);
  TWekFormulaParamOrdiRec rec;
  c.SetParams(2, rec);
  EXPECT_EQ(c.Combo_CalcMode->count(), 6);
  EXPECT_EQ(c.Combo_CalcMode->currentData().toInt(), 6);
  EXPECT_EQ(c.GetVariableNames(), "x, A");
  TFakeTarget realTarget;
  realTarget.Add("B", 20, 20.0, 20000.0, true);
  TForm_CalcOrdi r(nullptr, &realTarget);
  rec.Kind = 9;  // level dB + phase: its first part
  r.SetParams(15, rec);
  EXPECT_EQ(r.Combo_CalcMode->count(), 2);
  EXPECT_EQ(r.Combo_CalcMode->currentData().toInt(), 3);
  EXPECT_EQ(r.GetVariableNames(), "x, z");
  EXPECT_EQ(r.Label_Info->text().toStdString(),
            "N->N, modification of each curve. Variable for each curve is \"z\". Calculation with Level dB. Result is real");
}

TEST_F(DialogsTest, AnEmptyN1FormulaTakesTheCurvesCommonDataKind) {
  TFakeTarget t;
  t.Add("A", 20, 20.0, 20000.0, true)->SetDomainType(dom_Frequency);
  t.Add("B", 20, 0.0, 1.0, false)->SetDomainType(dom_Time);
  TForm_CalcOrdi d(nullptr, &t);
  TWekFormulaParamOrdiRec rec;
  rec.DataKind.Domain = dom_Frequency;
  d.SetParams(2, rec);
  EXPECT_EQ(d.Combo_DomainType->currentIndex(), 0);  // different domains: "(other)"
  EXPECT_FALSE(d.ValidateInput());                    // a blank formula
  d.Editor->SetFormula("A+B", d.GetVariableNames());
  EXPECT_TRUE(d.ValidateInput());
  d.GetParams(rec);
  EXPECT_EQ(rec.Formula, "A+B");
}

// The level type of an n->1 result follows the formula's units: a ratio of
// two sound pressures is a plain ratio (dB re 1), their mean a sound pressure.
TEST_F(DialogsTest, N1LevelTypeFollowsTheFormulasUnits) {
  TFakeTarget t;
  for (const char* name : {"A", "B"})
    t.Add(name, 20, 20.0, 20000.0, true)->SetDataKind(TDataKindRec{dom_Frequency, dbl_SoundPressure, 1.0});
  TForm_CalcOrdi d(nullptr, &t);
  d.SetParams(2, TWekFormulaParamOrdiRec{});
  EXPECT_EQ(GetSelectedLevelType(d.Combo_LevelType), dbl_SoundPressure);
  struct Case {
    const char* Formula;
    int32_t Mode;
    int32_t LevelType;
  } cases[] = {
      {"A/B", bt_Real, dbl_Peak},
      {"(A+B)/2", bt_Real, dbl_SoundPressure},
      {"20*Log(A/B)", bt_Real, dbl_Peak},
      {"sqrt(A*B)", bt_Real, dbl_SoundPressure},
      {"A*B", bt_Real, dbl_Peak},
      {"A-B", bt_LeveldB, dbl_Peak},
      {"A+6", bt_LeveldB, dbl_SoundPressure},
      {"A+1", bt_Real, dbl_SoundPressure},  // no units to tell: the curves' kind
      {"A/(", bt_Real, dbl_SoundPressure},  // not compiled: left as it was
  };
  for (const Case& c : cases) {
    d.Combo_CalcMode->setCurrentIndex(d.Combo_CalcMode->findData(c.Mode));
    d.Editor->Memo_Formula()->setPlainText("A+B");  // back to the curves' own kind
    d.Editor->Memo_Formula()->setPlainText(c.Formula);
    TWekFormulaParamOrdiRec rec;
    rec.DataKind.Reference = 5.0;
    d.GetParams(rec);
    EXPECT_EQ(rec.DataKind.DBLevelType, c.LevelType) << c.Formula;
    EXPECT_EQ(rec.DataKind.Reference, 1.0) << c.Formula;
  }
  // A level type the user picks stays.
  d.Editor->Memo_Formula()->setPlainText("A/B");
  const int rms = d.Combo_LevelType->findData(dbl_Rms);
  d.Combo_LevelType->setCurrentIndex(rms);
  emit d.Combo_LevelType->activated(rms);
  d.Editor->Memo_Formula()->setPlainText("(A+B)/2");
  TWekFormulaParamOrdiRec rec;
  d.GetParams(rec);
  EXPECT_EQ(rec.DataKind.DBLevelType, dbl_Rms);
  // So does a stored one that the formula would not give; a stored one that
  // agrees with the formula follows it again.
  rec.Formula = "A/B";
  rec.DataKind.DBLevelType = dbl_SoundPressure;
  d.SetParams(2, rec);
  d.Editor->Memo_Formula()->setPlainText("A/B*2");
  d.GetParams(rec);
  EXPECT_EQ(rec.DataKind.DBLevelType, dbl_SoundPressure);
  rec.DataKind.DBLevelType = dbl_Peak;
  d.SetParams(2, rec);
  d.Editor->Memo_Formula()->setPlainText("(A+B)/2");
  d.GetParams(rec);
  EXPECT_EQ(rec.DataKind.DBLevelType, dbl_SoundPressure);
}

// A blank formula starts nothing and says why.
TEST_F(DialogsTest, BlankFormulasAreRefusedWithAMessage) {
  TFakeTarget t;
  t.Add("A", 20, 20.0, 20000.0, true);
  TForm_CalcAbsc a(nullptr, &t);
  a.SetParams("", "x", 3);
  TForm_CalcOrdi o(nullptr, &t);
  o.SetParams(15, TWekFormulaParamOrdiRec{});
  for (TForm_CalcBase* d : std::initializer_list<TForm_CalcBase*>{&a, &o}) {
    auto* editor = d->findChild<TForm_NumParser*>("Editor");
    ASSERT_NE(editor, nullptr);
    bool started = false;
    d->SetHandlers({}, [&](TForm_CalcBase*) { started = true; });
    d->ClickOk();
    EXPECT_FALSE(started);
    EXPECT_EQ(editor->StatusPane_Msg()->text().toStdString(), "Formula: empty, nothing to calculate");
  }
}

TEST_F(DialogsTest, AbscissaDialog) {
  TFakeTarget t;
  TForm_CalcAbsc d(nullptr, &t);
  d.SetParams("x*2", "x", 3);
  EXPECT_EQ(d.GetFormula(), "x*2");
  EXPECT_EQ(d.GetOperation(), 3);
  EXPECT_EQ(d.Label_Info->text().toStdString(), "Modification of abscissae of each selected curve.");
  EXPECT_EQ(d.HelpContext(), 1830);
}

// ---------------------------------------------------------------- combining, splicing, trend

TEST_F(DialogsTest, CombinationRecordsReadBackAndUnknownModesKeepTheirValue) {
  TFakeTarget t;
  TForm_CalcCombine c(nullptr, &t);
  TWekCombineParamRec rec;
  rec.CombineMode = 2;  // stored by a newer program: the dialog shows intersection
  c.SetParams(rec);
  EXPECT_TRUE(c.Radio_Intersection->isChecked());
  c.Radio_Union->setChecked(true);
  c.Check_PhaseConstrain->setChecked(true);
  c.GetParams(rec);
  EXPECT_EQ(rec.CombineMode, 1);
  EXPECT_TRUE(rec.PhaseConstraint);

  TForm_CalcMakeComplex mc(nullptr, &t);
  TForm_CalcMakeScalar ms(nullptr, &t);
  rec.MakeComplexMode = 5;
  rec.MakeScalarMode = 1;
  rec.MakeScalarConjugate = true;
  mc.SetParams(rec);
  ms.SetParams(rec);
  EXPECT_FALSE(mc.Radio_RealImag->isChecked());
  EXPECT_FALSE(mc.Radio_AmplPhase->isChecked());
  EXPECT_TRUE(ms.Radio_AmplPhase->isChecked());
  EXPECT_TRUE(ms.Check_Conj->isChecked());
  mc.Check_Conj->setChecked(true);
  ms.Radio_RealImag->setChecked(true);
  TWekCombineParamRec out = rec;
  mc.GetParams(out);
  ms.GetParams(out);
  EXPECT_EQ(out.MakeComplexMode, 5);  // neither checked: unchanged
  EXPECT_TRUE(out.MakeComplexConjugate);
  EXPECT_EQ(out.MakeScalarMode, 0);
  EXPECT_EQ(out.CombineMode, rec.CombineMode);  // each dialog writes only its own fields
}

TEST_F(DialogsTest, SplicingEditOnlyForTheFixedTypes) {
  TFakeTarget t;
  TForm_CalcSplicing d(nullptr, &t);
  TWekSplicingParamRec rec;
  rec.SplicingType = 2;
  rec.Equalizing = 3;
  rec.SplicePoint = 250.0;
  d.SetParams(rec);
  // The items read as the record's values are named, in the record's order.
  const std::vector<std::string> types = {"1st curve forms lower part", "1st curve forms upper part",
                                          "Automatic, xsp derived from curves"};
  const std::vector<std::string> scalings = {"No equalizing", "Level upper curve", "Level lower curve",
                                             "Level both curves"};
  for (size_t i = 0; i < types.size(); ++i)
    EXPECT_EQ(d.Radio_SplicingType->Button(int(i))->text().toStdString(), types[i]);
  for (size_t i = 0; i < scalings.size(); ++i)
    EXPECT_EQ(d.Radio_Scaling->Button(int(i))->text().toStdString(), scalings[i]);
  EXPECT_TRUE(d.Radio_SplicingType->Button(2)->isChecked());
  EXPECT_TRUE(d.Radio_Scaling->Button(3)->isChecked());
  EXPECT_FALSE(d.NEd_xsp1->isEnabled());
  EXPECT_FALSE(d.Button_GetFromMarker->isEnabled());
  d.NEd_xsp1->SetEditText("123");
  EXPECT_TRUE(d.ValidateInput());
  TWekSplicingParamRec out = rec;
  d.GetParams(out);
  EXPECT_EQ(out.SplicePoint, 250.0);  // dynamic: the stored abscissa stays
  EXPECT_EQ(out.Equalizing, 3);

  d.Radio_SplicingType->Button(0)->click();
  EXPECT_TRUE(d.NEd_xsp1->isEnabled());
  EXPECT_TRUE(d.Button_GetFromMarker->isEnabled());
  for (const char* bad : {"", "abc", "2e16"}) {
    d.NEd_xsp1->SetEditText(bad);
    EXPECT_FALSE(d.ValidateInput()) << bad;
  }
  d.NEd_xsp1->SetEditText("1500");
  EXPECT_TRUE(d.ValidateInput());
  d.GetParams(out);
  EXPECT_EQ(out.SplicingType, 0);
  EXPECT_EQ(out.SplicePoint, 1500.0);
  d.GetFromMarker();  // no marker: unchanged
  d.GetParams(out);
  EXPECT_EQ(out.SplicePoint, 1500.0);
}

TEST_F(DialogsTest, TrendChecksAndMessages) {
  TFakeTarget t;
  TForm_CalcTrend d(nullptr, &t);
  d.SetParams(15);
  EXPECT_TRUE(d.Check_Mean->isChecked() && d.Check_Std->isChecked() && d.Check_Min->isChecked() &&
              d.Check_Max->isChecked());
  EXPECT_FALSE(d.Check_CloseMean->isChecked());
  uint8_t flags = 0xE0;  // bits beyond the five stay
  d.Check_Std->setChecked(false);
  d.GetParams(flags);
  EXPECT_EQ(flags, 0xE0 | 1 | 4 | 8);
  EXPECT_TRUE(d.ValidateInput());

  struct Case {
    uint8_t Set;
    const char* Message;
  };
  for (const Case& c : {Case{0, SNoTrendAnalysis}, Case{tf_CloseToMean, SCloseToMeanNeedsMean},
                        Case{tf_CloseToMean | tf_MinimumCurve, SCloseToMeanNeedsMean}}) {
    d.SetParams(c.Set);
    UI.Messages.clear();
    EXPECT_FALSE(d.ValidateInput());
    ASSERT_EQ(UI.Messages.size(), 1u);
    EXPECT_EQ(UI.Messages[0], c.Message);
  }
}

// Every word-wrapped text of a calculation dialog gets the height it needs at the dialog's width when shown:
// none is cut off or drawn over the control below it.
TEST_F(DialogsTest, WrappedTextsOfTheCalculationDialogsAreShownWhole) {
  TFakeTarget t;
  t.Add("A", 100, 20.0, 20000.0, true);
  using TMake = std::function<TForm_CalcBase*()>;
  const std::vector<std::pair<const char*, TMake>> dialogs = {
      {"Combining", [&] { return new TForm_CalcCombine(nullptr, &t); }},
      {"Make complex", [&] { return new TForm_CalcMakeComplex(nullptr, &t); }},
      {"Make scalar", [&] { return new TForm_CalcMakeScalar(nullptr, &t); }},
      {"Splicing", [&] { return new TForm_CalcSplicing(nullptr, &t); }},
      {"Trend", [&] { return new TForm_CalcTrend(nullptr, &t); }},
      {"Normalizing", [&] { return new TForm_CalcNorm(nullptr, &t); }},
      {"Fourier", [&] { return new TForm_CalcFourier(nullptr, &t); }},
      {"Calc x-axis", [&] { return new TForm_CalcAbsc(nullptr, &t); }},
      {"Calc n->1", [&] { return new TForm_CalcOrdi(nullptr, &t); }},
      {"Log sampling", [&] { return new TForm_SamSmo(nullptr, &t); }},
      {"Smoothing", [&] { return new TForm_Smoothing(nullptr, &t); }},
      {"Resampling", [&] { return new TForm_Resampling(nullptr, &t); }},
  };
  for (const auto& [name, make] : dialogs) {
    std::unique_ptr<TForm_CalcBase> d(make());
    d->show();
    QApplication::processEvents();
    int wrapped = 0;
    for (QLabel* l : d->findChildren<QLabel*>()) {
      if (!l->isVisible() || !l->wordWrap() || l->text().isEmpty()) continue;
      ++wrapped;
      EXPECT_GE(l->height(), l->heightForWidth(l->width())) << name << ": " << l->text().toStdString();
    }
    if (std::string(name) == "Combining") {
      EXPECT_GE(wrapped, 3);
    }
    d->hide();
  }
}

}  // namespace
}  // namespace kelo
