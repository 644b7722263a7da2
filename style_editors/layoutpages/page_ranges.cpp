/*
 * Builds two pages on which the user edits the range settings of a layout style, and moves the
 * values between the style records and the controls. LoadPage prepares the controls and showValues
 * copies the style into them; StorePage writes them back, while ResetPage just shows the source
 * style again. The default-range page builds eight similar axis sheets from one table, and some of
 * its methods address axes by fixed index, so the table's order matters. Handlers on that page
 * test FLoading, so that filling the controls is not taken for a user's edit. Validation runs
 * quietly; ShowPageError repeats it with messages once the failing sheet is in front.
 */
#include "style_editors/layoutpages/page_ranges.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/utils.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "graph/dialogs/editor_style_controls.h"
#include "graph/dialogs/range_controls.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/layoutpages/page_sizes.h"

namespace kelo {

namespace {

// The smallest ratio above 1: five units in the last place.
constexpr double kMinStepRatio = 1.000000000000001;

// Gives an edit its number format, limits and spin behaviour. showAxis calls this before SetValue,
// so a value meets limits that already fit its field. LogMin counts for a logarithmic spin alone
// and is ignored when Log is false.
void setupRangeEdit(TYDNEdit* E, double Min, double Max, bool Log, double LogMin, bool BlankAsZero) {
  E->SetAA_Decimals(6);
  E->SetAA_Units(ut_SCI);
  E->SetLimits(Min, Max);
  E->SetAA_Spin(Log ? sed_log : sed_lin);
  if (Log) E->SetAA_SpinLogMin(LogMin);
  E->SetAA_BlankAsZero(BlankAsZero);
}

// Decides whether an edit takes part in storing and validation. It asks isHidden, not isVisible,
// because isVisible is also false for a control whose tab is merely not in front, and such an axis
// must still be stored. A null pointer counts as not shown, so callers can pass the controls an
// axis lacks.
bool shownAndEnabled(const QWidget* W) { return W != nullptr && !W->isHidden() && W->isEnabled(); }

// Spaces alone count as blank, so a range edit holding just spaces is treated as left empty.
bool blank(const TYDNEdit* E) { return E->text().trimmed().isEmpty(); }

}  // namespace

// ====================================================================== range levels

int& TForm_Style_LayoutRangeLevels::RememberedTab() {
  // Kept for the run and handed out by reference: the tab signal writes it and LoadPage reads it
  // for the next page object.
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutRangeLevels::TForm_Style_LayoutRangeLevels(QWidget* Parent)
    : TForm_Style_LayoutBase("Range Levels", Parent) {
  setObjectName("Form_Style_LayoutRangeLevels");
  SetHelpContext(2115);
  PageControl = new QTabWidget(this);
  ArrangeLayoutPage(this, MakeResetPanel(), PageControl);
  auto* sheet = new QWidget(PageControl);
  auto* l = new QVBoxLayout(sheet);
  auto* box = new QWidget(sheet);
  auto* g = new QGridLayout(box);
  g->addWidget(new QLabel("Used for maximizing an ordinate-range when Bode-type is Level:\n  Min = Max - Fixed range", box),
               0, 0, 1, 3);
  NEd_RL_FixeddB = AddNumEditRow(box, g, 1, "Fixed dB range", "NEd_RL_FixeddB", nullptr, "dB");
  g->addWidget(new QLabel("Used for maximizing an ordinate-range on logarithmic axis-types:\n  Min = Max/10^Fixed decades",
                          box),
               2, 0, 1, 3);
  NEd_RL_FixedDecades = AddNumEditRow(box, g, 3, "Fixed decades", "NEd_RL_FixedDecades", nullptr);
  g->setColumnStretch(3, 1);
  l->addWidget(box);
  l->addWidget(new QLabel("If left blank then the total range of all data-sets is used on maximizing.", sheet));
  l->addStretch(1);
  // Both edits share one set-up and differ in upper limit and spin step: 0 to 400 in steps of 1
  // for the dB range, 0 to 200 in steps of 0.1 for the decades.
  for (auto [e, max, step] : {std::tuple{NEd_RL_FixeddB, 400.0, 1.0}, std::tuple{NEd_RL_FixedDecades, 200.0, 0.1}}) {
    e->SetAA_Decimals(3);
    e->SetAA_BlankAsZero(true);
    e->SetLimits(0, max);
    e->SetAA_Spin(sed_lin);
    e->SetAA_SpinLinStep(step);
  }
  PageControl->addTab(sheet, "Range Levels");
  // Connected after the tab is added, because adding the first tab already emits currentChanged
  // and would overwrite the remembered index.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { RememberedTab() = I; });
}

void TForm_Style_LayoutRangeLevels::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  UpdateResetPanel();
  showValues(*Working);
  // The clamp keeps the index within the existing tabs; with the single tab built here it comes
  // out as 0.
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutRangeLevels::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  NEd_RL_FixeddB->SetValue(S.RangeLevels.FixedDB);
  NEd_RL_FixedDecades->SetValue(S.RangeLevels.FixedDecades);
}

// Changes the controls only. The style being edited gets these values when StorePage runs. The
// source style is dereferenced without a test, so there must be one.
void TForm_Style_LayoutRangeLevels::ResetPage() { showValues(*GetSourceStyle(true)); }

void TForm_Style_LayoutRangeLevels::StorePage(TGraphStyle_Layout& Style) {
  // An edit left blank is stored as zero, which stands for using the total range of the data sets,
  // as the page text says.
  Style.RangeLevels.FixedDB = NEd_RL_FixeddB->GetValueOrZero();
  Style.RangeLevels.FixedDecades = NEd_RL_FixedDecades->GetValueOrZero();
}

bool TForm_Style_LayoutRangeLevels::ValidatePage() {
  return NEd_RL_FixeddB->IsValid(true) && NEd_RL_FixedDecades->IsValid(true);
}

void TForm_Style_LayoutRangeLevels::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  PageControl->setCurrentIndex(0);
  // The second edit is checked with messages only if the first one passes, so one error is
  // reported at a time.
  if (NEd_RL_FixeddB->IsValid(false)) NEd_RL_FixedDecades->IsValid(false);
}

// ====================================================================== default ranges

std::array<int, 4>& TForm_Style_LayoutDefRange::RememberedTabs() {
  // Slot 0 is the main tab, slots 1 to 3 are the Cartesian, polar and contour sub-tabs. LoadPage
  // and tabChanged both rely on this order.
  static std::array<int, 4> tabs{};
  return tabs;
}

TForm_Style_LayoutDefRange::TForm_Style_LayoutDefRange(QWidget* Parent)
    : TForm_Style_LayoutBase("Default ranges", Parent) {
  setObjectName("Form_Style_LayoutDefRange");
  SetHelpContext(2117);
  // This call supplies PageControl and Check_Enforce, so it has to come before the sub-tab
  // controls, which take PageControl as their parent.
  QWidget* content = MakeTabsWithCheck(
      PageControl, Check_Enforce, "Check_Enforce", "&Enforce Default Ranges",
      "If checked then Default Settings are enforced during Import and Create Curves or Contours.");
  ArrangeLayoutPage(this, MakeResetPanel(), content);

  PageControl_Cartesian = new QTabWidget(PageControl);
  PageControl_Polar = new QTabWidget(PageControl);
  PageControl_Contour = new QTabWidget(PageControl);
  PageControl->addTab(PageControl_Cartesian, "Cartesian");
  PageControl->addTab(PageControl_Polar, "Polar");
  PageControl->addTab(PageControl_Contour, "Contour");

  struct Def {
    int32_t Kind, Axis;
    QTabWidget* Tabs;
    const char* Tab;
    const char* Prefix;
    bool Value, Lig, Iso;
  };
  // One row for each axis, in the order of Axes. xScaleFor and scaleTypeChanged use fixed
  // positions: 0 is the Cartesian x axis, 1 and 2 its value axes, 5 the contour x axis and 6 the
  // contour y axis. Moving a row means changing those numbers too. The three flags decide whether
  // a sheet gets a Bode type combo, a centre edit and iso-grid controls; what a sheet lacks stays
  // null.
  const Def defs[8] = {
      {gk_Cartesian, ai_X, PageControl_Cartesian, "x-axis", "CA_x", false, true, false},
      {gk_Cartesian, ai_Left, PageControl_Cartesian, "zL-axis", "CA_zL", true, false, true},
      {gk_Cartesian, ai_Right, PageControl_Cartesian, "zR-axis", "CA_zR", true, false, true},
      {gk_Polar, ai_Left, PageControl_Polar, "zL-axis", "PO_zL", true, false, false},
      {gk_Polar, ai_Right, PageControl_Polar, "zR-axis", "PO_zR", true, false, false},
      {gk_Contour, ai_X, PageControl_Contour, "x-axis", "CO_x", false, true, false},
      {gk_Contour, ai_Y, PageControl_Contour, "y-axis", "CO_y", false, true, true},
      {gk_Contour, ai_Value, PageControl_Contour, "z-axis", "CO_z", true, false, false},
  };
  for (size_t i = 0; i < Axes.size(); ++i) {
    const Def& d = defs[i];
    TAxisControls& a = Axes[i];
    a.GraphKind = d.Kind;
    a.Axis = d.Axis;
    a.Tabs = d.Tabs;
    a.Sheet = new QWidget(d.Tabs);
    // The prefix makes object names unique across the sheets: CA_zL gives Combo_CA_zLAxisType and
    // NEd_CA_zLMin, for example.
    const QString p = QString::fromLatin1(d.Prefix);
    auto* g = new QGridLayout(a.Sheet);
    int row = 0;
    // Adds a captioned combo on the current grid row and moves on to the next row, so the order of
    // the calls is the order on the sheet.
    auto combo = [&](const char* Caption, const QString& Name) {
      g->addWidget(new QLabel(Caption, a.Sheet), row, 0);
      auto* c = new QComboBox(a.Sheet);
      c->setObjectName(Name);
      g->addWidget(c, row++, 1, 1, 2);
      return c;
    };
    if (d.Value) {
      a.Combo_BodeType = combo(d.Axis == ai_Right ? "BodeType" : "Bode type", "Combo_" + p + "BodeType");
      InstallComboItemDrawer(a.Combo_BodeType, DrawBodeTypeComboItem);
    }
    a.Combo_AxisType = combo("Axis type", "Combo_" + p + "AxisType");
    InstallComboItemDrawer(a.Combo_AxisType, DrawAxisTypeComboItem);
    a.Combo_RoundingMode = combo("Rounding mode", "Combo_" + p + "RoundingMode");
    a.Combo_RoundingMode->addItems({"Auto", "Headroom", "On value"});
    a.NEd_Min = AddNumEditRow(a.Sheet, g, row++, "Min", qPrintable("NEd_" + p + "Min"), nullptr);
    a.NEd_Max = AddNumEditRow(a.Sheet, g, row++, "Max", qPrintable("NEd_" + p + "Max"), nullptr);
    // This text is a placeholder; updateStepPlace replaces it with a caption that fits the chosen
    // axis type.
    a.Label_Step = new QLabel("Step size", a.Sheet);
    g->addWidget(a.Label_Step, row, 0);
    // Four controls on one spot; at most one is shown.
    a.NEd_StepLin = new TYDNEdit(a.Sheet);
    a.NEd_StepLin->setObjectName("NEd_" + p + "StepLin");
    a.Combo_StepLog = new QComboBox(a.Sheet);
    a.Combo_StepLog->setObjectName("Combo_" + p + "StepLog");
    a.Combo_StepOct = new QComboBox(a.Sheet);
    a.Combo_StepOct->setObjectName("Combo_" + p + "StepOct");
    a.NEd_StepRatio = new TYDNEdit(a.Sheet);
    a.NEd_StepRatio->setObjectName("NEd_" + p + "StepRatio");
    // All four go into the same grid cell, and row moves on just once afterwards. updateStepPlace
    // picks the one to show.
    for (QWidget* w : {static_cast<QWidget*>(a.NEd_StepLin), static_cast<QWidget*>(a.Combo_StepLog),
                       static_cast<QWidget*>(a.Combo_StepOct), static_cast<QWidget*>(a.NEd_StepRatio)})
      g->addWidget(w, row, 1);
    ++row;
    if (d.Lig) {
      auto* caption = new QLabel("Lig center", a.Sheet);
      a.NEd_LigShift = new TYDNEdit(a.Sheet);
      a.NEd_LigShift->setObjectName("NEd_" + p + "LigShift");
      a.NEd_LigShift->SetAA_CaptionLabel(caption);
      g->addWidget(caption, row, 0);
      g->addWidget(a.NEd_LigShift, row++, 1);
    }
    if (d.Iso) {
      a.Combo_IsoMode = combo("Iso-grid", "Combo_" + p + "IsoMode");
      a.Label_IsoParameter = new QLabel("Iso-parameter", a.Sheet);
      g->addWidget(a.Label_IsoParameter, row, 0);
      const char* isoNames[] = {"Iso_yLin_xLin", "Iso_yLin_xLog", "Iso_yLog_xLin", "Iso_yLog_xLog"};
      // The position k encodes the scale pair: 2 is added for a logarithmic own axis and 1 for a
      // logarithmic x axis. updateIsoControls computes the same index, and showAxis and storeAxis
      // list the ratios in the same order.
      for (size_t k = 0; k < 4; ++k) {
        a.NEd_Iso[k] = new TYDNEdit(a.Sheet);
        a.NEd_Iso[k]->setObjectName("NEd_" + p + isoNames[k]);
        g->addWidget(a.NEd_Iso[k], row, 1);
      }
      ++row;
      a.Label_IsoHint = new QLabel(
          "Please note, Iso-Grid makes sense only together with setting Grid-Sizing=\"To Window\".", a.Sheet);
      a.Label_IsoHint->setWordWrap(true);
      g->addWidget(a.Label_IsoHint, row++, 0, 1, 3);
    }
    g->setColumnStretch(2, 1);
    g->setRowStretch(row, 1);
    d.Tabs->addTab(a.Sheet, d.Tab);
    // Index 2 is the last Cartesian axis. Adding the sheet at this moment puts it ahead of the
    // polar axes at 3 and 4, so it becomes tab 0 of the polar control.
    if (i == 2) {
      // The polar range sits before the polar value axes.
      auto* sheet = new QWidget(PageControl_Polar);
      auto* pl = new QVBoxLayout(sheet);
      auto* box = new QGroupBox("Polar range", sheet);
      auto* bl = new QVBoxLayout(box);
      Radio_PolarRange = new QButtonGroup(box);
      // The button ids 0 to 2 are the very values stored as PolarRange.
      int id = 0;
      for (const char* c : {"&Full   (-180 ... 180 deg)", "&1. Semi  (-90 ... +90 deg)", "&2. Semi  (+90 ... -90 deg)"}) {
        auto* r = new QRadioButton(c, box);
        Radio_PolarRange->addButton(r, id++);
        bl->addWidget(r);
      }
      pl->addWidget(box);
      pl->addStretch(1);
      PageControl_Polar->addTab(sheet, "Polar");
      connect(Radio_PolarRange, &QButtonGroup::idClicked, this, [this] { notify(); });
    }

    // The signal activated comes from user choices alone, so selecting entries in code does not
    // run these handlers. The lambdas capture the index i and look the axis up again when they
    // run.
    connect(a.Combo_AxisType, qOverload<int>(&QComboBox::activated), this, [this, i] { scaleTypeChanged(i); });
    // The step controls are enabled according to the rounding mode, so they have to be refreshed
    // before the change is announced.
    connect(a.Combo_RoundingMode, qOverload<int>(&QComboBox::activated), this, [this, i] {
      if (FLoading) return;
      updateStepPlace(Axes[i]);
      notify();
    });
    // Combo_BodeType is null on the x and contour y sheets, hence the test.
    for (QComboBox* c : {a.Combo_BodeType, a.Combo_StepLog, a.Combo_StepOct})
      if (c) connect(c, qOverload<int>(&QComboBox::activated), this, [this] { notify(); });
    if (a.Combo_IsoMode)
      connect(a.Combo_IsoMode, qOverload<int>(&QComboBox::activated), this, [this, i](int Mode) {
        if (FLoading) return;
        updateIsoControls(Axes[i], Mode, false);
        notify();
      });
  }
  // Connected last: adding the first tab to a control emits currentChanged, and tabChanged would
  // then overwrite the remembered tabs while the page is still being built.
  for (QTabWidget* t : {PageControl, PageControl_Cartesian, PageControl_Polar, PageControl_Contour})
    connect(t, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
}

// Gives the scale type of the x axis that belongs to an axis's graph kind. updateIsoControls calls
// it only for axes with an iso combo, which are the two Cartesian value axes and contour y, so a
// polar axis never falls through to the contour x axis here.
int32_t TForm_Style_LayoutDefRange::xScaleFor(const TAxisControls& A) const {
  const TAxisControls& x = A.GraphKind == gk_Cartesian ? Axes[0] : Axes[5];
  return GetSelectedAxisType(x.Combo_AxisType);
}

// The combos must be filled before showValues, which selects entries in them. The tabs are
// restored last.
void TForm_Style_LayoutDefRange::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  UpdateResetPanel();
  {
    TPageLoadingScope loading(FLoading);
    const TSmallSet xTypes = SmallSetOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const TSmallSet valueTypes = SmallSetOf({0, 1, 2, 3, 4, 5, 8, 9, 10});
    for (TAxisControls& a : Axes) {
      // The general set is chosen first and then replaced for two contour axes. Contour y gets the
      // value-axis set plus 12, and contour z just 0, 10 and 11; contour x keeps the full x set.
      TSmallSet types = a.Axis == ai_X ? xTypes : valueTypes;
      if (a.GraphKind == gk_Contour && a.Axis == ai_Y) types = SmallSetOf({0, 1, 2, 3, 4, 5, 8, 9, 10, 12});
      if (a.GraphKind == gk_Contour && a.Axis == ai_Value) types = SmallSetOf({0, 10, 11});
      FillAxisTypeCombo(types, a.Combo_AxisType);
      if (a.Combo_BodeType) {
        if (a.GraphKind == gk_Contour) FillSingleBodeTypeCombo(a.Combo_BodeType, true);
        else FillBodeTypeCombo(false, a.Combo_BodeType, true);
      }
      // The two step combos split the step kinds between them: 1 to 3 for plain logarithmic axes,
      // 4 to 8 for iso-band axes.
      FillRoundingModeCombo(SmallSetOf({1, 2, 3}), a.Combo_StepLog);
      FillRoundingModeCombo(SmallSetOf({4, 5, 6, 7, 8}), a.Combo_StepOct);
    }
  }
  showValues(*Working);
  TPageLoadingScope loading(FLoading);
  // This refers to the remembered array itself, not to a copy. Without the loading scope above,
  // the first setCurrentIndex that changes a tab would run tabChanged and overwrite the entries
  // still to be restored.
  const std::array<int, 4>& t = RememberedTabs();
  QTabWidget* tabs[4] = {PageControl, PageControl_Cartesian, PageControl_Polar, PageControl_Contour};
  for (size_t k = 0; k < 4; ++k) tabs[k]->setCurrentIndex(std::clamp(t[k], 0, tabs[k]->count() - 1));
}

void TForm_Style_LayoutDefRange::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const TStyleDefRangesRec& d = S.DefRanges;
  Check_Enforce->setChecked(d.EnforceRanges);
  // The order counts: showing a value axis reads the scale type selected for its x axis. Cartesian
  // x at 0 comes before 1 and 2, and contour x at 5 before 6, so the new x scale is already in
  // place.
  for (TAxisControls& a : Axes) {
    TAxisScalingRec rec;
    // Initialised first because the result of GetAxisScaling is not looked at; whatever that call
    // leaves alone shows its initial value.
    InitAxisScalingRec(rec);
    S.GetAxisScaling(a.GraphKind, a.Axis, rec);
    TAxisIsoRec iso;
    // Without an iso record showAxis gets null and falls back to a default-constructed one.
    const bool hasIso = a.Combo_IsoMode != nullptr && S.GetIsoGrid(a.GraphKind, a.Axis, iso);
    showAxis(a, rec, hasIso ? &iso : nullptr);
  }
  // The clamp maps a stored value outside 0 to 2 to the nearest button. Checking it in code does
  // not emit idClicked.
  if (QAbstractButton* b = Radio_PolarRange->button(std::clamp(d.PolarRange, 0, 2))) b->setChecked(true);
  updateLigCentres();
}

void TForm_Style_LayoutDefRange::showAxis(TAxisControls& A, const TAxisScalingRec& Rec, const TAxisIsoRec* Iso) {
  if (A.Combo_BodeType) {
    if (A.GraphKind == gk_Contour) SelectSingleBodeTypeInCombo(Rec.BodeType, A.Combo_BodeType, true);
    else SelectBodeTypeInCombo(false, Rec.BodeType, A.Combo_BodeType, true);
  }
  // A stored type the axis does not offer shows as the first one offered.
  A.Combo_AxisType->setCurrentIndex(0);
  SelectAxisTypeInCombo(Rec.AxisType, A.Combo_AxisType);
  A.Combo_RoundingMode->setCurrentIndex(std::clamp(Rec.Step.RoundingMode, 0, 2));
  // Needs both the axis type and the rounding mode selected above: the first picks the step
  // control, the second enables it.
  updateStepPlace(A);
  SelectRoundingModeInCombo(Rec.Step.LogStepKind, A.Combo_StepLog);
  SelectRoundingModeInCombo(Rec.Step.IsoBandKind, A.Combo_StepOct);
  setupRangeEdit(A.NEd_Min, -1e15, 1e15, true, 1e-9, true);
  setupRangeEdit(A.NEd_Max, -1e15, 1e15, true, 1e-9, true);
  setupRangeEdit(A.NEd_StepLin, 1e-15, 1e15, true, 1e-9, true);
  // A step ratio has to stay above 1, since multiplying by exactly 1 would never advance. The
  // logarithmic spin therefore starts just above 1 as well.
  setupRangeEdit(A.NEd_StepRatio, kMinStepRatio, 1e15, true, 1.000000001, true);
  A.NEd_Min->SetValue(Rec.RangeMin);
  A.NEd_Max->SetValue(Rec.RangeMax);
  A.NEd_StepLin->SetValue(Rec.Step.LinStep);
  A.NEd_StepRatio->SetValue(Rec.Step.Ratio);
  if (A.NEd_LigShift) {
    // Unlike the range edits, the centre spins linearly and does not take a blank as zero.
    setupRangeEdit(A.NEd_LigShift, -1e15, 1e15, false, 0, false);
    A.NEd_LigShift->SetValue(Rec.LigCenter);
  }
  if (A.Combo_IsoMode) {
    const TAxisIsoRec iso = Iso ? *Iso : TAxisIsoRec{};
    const double ratios[4] = {iso.RatioLinLin, iso.RatioLinLog, iso.RatioLogLin, iso.RatioLogLog};
    for (size_t k = 0; k < 4; ++k) {
      setupRangeEdit(A.NEd_Iso[k], 1e-15, 1e15, false, 0, false);
      A.NEd_Iso[k]->SetValue(ratios[k]);
    }
    // Runs after the axis type is selected, because the mode list and the visible ratio edit both
    // depend on it.
    updateIsoControls(A, iso.AnchorMode, false);
  }
}

// Shows the step control that fits the axis type, with the linear edit for types in none of the
// three groups. Rounding mode 0, Auto, disables all four. storeAxis then skips the two step edits,
// so the numbers in the record survive, whereas the step kinds from the combos are stored in any
// case.
void TForm_Style_LayoutDefRange::updateStepPlace(TAxisControls& A) {
  const int32_t type = GetSelectedAxisType(A.Combo_AxisType);
  const bool plainLog = IsPlainLogScaleType(type);
  const bool iso = IsIsoBandScaleType(type);
  const bool ratio = IsConstRatioScaleType(type);
  A.NEd_StepLin->setVisible(!plainLog && !iso && !ratio);
  A.Combo_StepLog->setVisible(plainLog);
  A.Combo_StepOct->setVisible(iso);
  A.NEd_StepRatio->setVisible(ratio);
  const bool enabled = A.Combo_RoundingMode->currentIndex() >= 1;
  for (QWidget* w : {static_cast<QWidget*>(A.NEd_StepLin), static_cast<QWidget*>(A.Combo_StepLog),
                     static_cast<QWidget*>(A.Combo_StepOct), static_cast<QWidget*>(A.NEd_StepRatio)})
    w->setEnabled(enabled);
  A.Label_Step->setText(QString::fromStdString(RangeStepLabel(type)));
}

void TForm_Style_LayoutDefRange::updateIsoControls(TAxisControls& A, int32_t Mode, bool KeepMode) {
  if (A.Combo_IsoMode == nullptr) return;
  // Read before the refill, which can lose the selection.
  const int32_t before = A.Combo_IsoMode->currentIndex();
  const int32_t own = GetSelectedAxisType(A.Combo_AxisType);
  const int32_t x = xScaleFor(A);
  FillRangeAnchorCombo(own, A.Combo_IsoMode);
  // The new list may be shorter than the old one, so a kept position is limited to its last entry;
  // a position of -1 becomes 0, which switches the iso grid off.
  A.Combo_IsoMode->setCurrentIndex(std::clamp(KeepMode ? before : Mode, 0, A.Combo_IsoMode->count() - 1));
  const bool on = A.Combo_IsoMode->currentIndex() > 0;
  // Own axis logarithmic and x linear gives 2 + 0 = 2, the yLog_xLin edit; both logarithmic gives
  // 3. Since storeAxis takes visible edits only, the other three ratios keep their stored values.
  const size_t shown = (IsLogScaleType(own) ? 2 : 0) + (IsLogScaleType(x) ? 1 : 0);
  for (size_t k = 0; k < 4; ++k) A.NEd_Iso[k]->setVisible(on && k == shown);
  A.Label_IsoParameter->setVisible(on);
  if (on) A.Label_IsoParameter->setText(QString::fromStdString(IsoRatioCaption(A.Axis == ai_Y ? 1 : 2, x, own)));
  A.Label_IsoHint->setVisible(on);
}

// The centre applies to the ArSinh type alone. Hiding the edit for other types also keeps
// storeAxis from changing the stored centre.
void TForm_Style_LayoutDefRange::updateLigCentres() {
  for (TAxisControls& a : Axes)
    if (a.NEd_LigShift) a.NEd_LigShift->setVisible(GetSelectedAxisType(a.Combo_AxisType) == st_ArSinh);
}

// Brings everything that depends on an axis's scale type up to date after the user has picked
// another one. The iso mode is kept, so the 0 passed below is not used.
void TForm_Style_LayoutDefRange::scaleTypeChanged(size_t Index) {
  if (FLoading) return;
  TAxisControls& a = Axes[Index];
  updateStepPlace(a);
  updateLigCentres();
  if (Index == 0) {
    // The Cartesian x axis decides which ratio the value axes' iso grids use.
    updateIsoControls(Axes[1], 0, true);
    updateIsoControls(Axes[2], 0, true);
  } else if (Index == 5) {
    updateIsoControls(Axes[6], 0, true);
  } else {
    // For axes without iso controls, such as the polar ones, this call returns at once.
    updateIsoControls(a, 0, true);
  }
  notify();
}

void TForm_Style_LayoutDefRange::ResetPage() { showValues(*GetSourceStyle(true)); }

void TForm_Style_LayoutDefRange::storeAxis(TAxisControls& A, TAxisScalingRec& Rec, TAxisIsoRec* Iso) {
  int32_t type = GetSelectedAxisType(A.Combo_AxisType);
  if (A.Combo_BodeType) {
    Rec.BodeType = GetSelectedBodeType(A.Combo_BodeType);
    // An amplitude is never below zero: its log scales run upwards.
    if (IsAmplBodeType(Rec.BodeType)) type = PositiveLogScaleType(type);
  }
  Rec.AxisType = type;
  // A combo without a selection reports -1, which is stored as 0.
  Rec.Step.RoundingMode = std::max(0, A.Combo_RoundingMode->currentIndex());
  Rec.Step.LogStepKind = GetSelectedLogStep(A.Combo_StepLog);
  Rec.Step.IsoBandKind = GetSelectedLogStep(A.Combo_StepOct);
  // A range counts only when both ends are given. With Min blank and Max 5 the record gets 0 and
  // 0, and the 5 is dropped.
  if (blank(A.NEd_Min) || blank(A.NEd_Max)) {
    Rec.RangeMin = Rec.RangeMax = 0.0;
  } else {
    TRange r{A.NEd_Min->GetValueOrZero(), A.NEd_Max->GetValueOrZero()};
    // If the quiet check refuses the range, the record keeps the one it had.
    if (A.NEd_Max->ValidateAxisRange(r, Rec.AxisType, true)) {
      Rec.RangeMin = r.Min;
      Rec.RangeMax = r.Max;
    }
  }
  // An edit that is hidden or disabled leaves its field as it was, so switching the axis type does
  // not wipe the step of another type.
  if (shownAndEnabled(A.NEd_StepLin)) Rec.Step.LinStep = A.NEd_StepLin->GetValueOrZero();
  if (shownAndEnabled(A.NEd_StepRatio)) Rec.Step.Ratio = A.NEd_StepRatio->GetValueOrZero();
  if (shownAndEnabled(A.NEd_LigShift)) Rec.LigCenter = A.NEd_LigShift->GetValueOrZero();
  if (Iso && A.Combo_IsoMode) {
    double* fields[4] = {&Iso->RatioLinLin, &Iso->RatioLinLog, &Iso->RatioLogLin, &Iso->RatioLogLog};
    for (size_t k = 0; k < 4; ++k)
      if (shownAndEnabled(A.NEd_Iso[k])) {
        double v = 0;
        // A ratio that cannot be read leaves the stored one in place.
        if (A.NEd_Iso[k]->TryGetValue(v, true)) *fields[k] = v;
      }
    Iso->AnchorMode = std::max(0, A.Combo_IsoMode->currentIndex());
  }
}

void TForm_Style_LayoutDefRange::StorePage(TGraphStyle_Layout& Style) {
  Style.DefRanges.EnforceRanges = Check_Enforce->isChecked();
  for (TAxisControls& a : Axes) {
    TAxisScalingRec* rec = Style.AxisScaling(a.GraphKind, a.Axis);
    // An axis for which the style has no scaling record is skipped.
    if (rec == nullptr) continue;
    storeAxis(a, *rec, a.Combo_IsoMode ? Style.IsoGrid(a.GraphKind, a.Axis) : nullptr);
  }
  // checkedId is -1 while no button is checked; the stored range then stays.
  if (Radio_PolarRange->checkedId() >= 0) Style.DefRanges.PolarRange = Radio_PolarRange->checkedId();
}

// Checks one axis and stops at its first failure. Quiet is handed down to each check, so the same
// code serves both for testing and for telling the user what is wrong.
bool TForm_Style_LayoutDefRange::axisValid(TAxisControls& A, bool Quiet) {
  // A half-filled range passes unchecked, which matches storeAxis, where it is stored as 0 and 0.
  if (!blank(A.NEd_Min) && !blank(A.NEd_Max)) {
    double lo = 0, hi = 0;
    if (!A.NEd_Min->TryGetValue(lo, Quiet) || !A.NEd_Max->TryGetValue(hi, Quiet)) return false;
    TRange r{lo, hi};
    int32_t type = GetSelectedAxisType(A.Combo_AxisType);
    if (!A.NEd_Max->ValidateAxisRange(r, type, Quiet)) return false;
  }
  for (TYDNEdit* e : {A.NEd_StepLin, A.NEd_StepRatio, A.NEd_LigShift})
    if (shownAndEnabled(e) && !e->IsValid(Quiet)) return false;
  for (TYDNEdit* e : A.NEd_Iso)
    if (shownAndEnabled(e) && !e->IsValid(Quiet)) return false;
  return true;
}

int TForm_Style_LayoutDefRange::FirstInvalidAxis() {
  for (size_t i = 0; i < Axes.size(); ++i)
    if (!axisValid(Axes[i], true)) return int(i);
  return -1;
}

bool TForm_Style_LayoutDefRange::ValidatePage() { return FirstInvalidAxis() < 0; }

void TForm_Style_LayoutDefRange::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  const int i = FirstInvalidAxis();
  if (i < 0) return;
  TAxisControls& a = Axes[size_t(i)];
  // The graph kind's tab comes first, then the axis sheet within it. If a tab changes, tabChanged
  // also remembers it and announces the graph kind.
  PageControl->setCurrentWidget(a.Tabs);
  a.Tabs->setCurrentWidget(a.Sheet);
  // Lets the tab switch take effect before the check reports on an edit of that sheet.
  QApplication::processEvents();
  // Called for its messages; the result is already known to be false.
  axisValid(a, false);
}

void TForm_Style_LayoutDefRange::tabChanged() {
  if (FLoading) return;
  std::array<int, 4>& t = RememberedTabs();
  // All four indices are saved on any tab change, so the array always describes one consistent
  // state.
  t = {PageControl->currentIndex(), PageControl_Cartesian->currentIndex(), PageControl_Polar->currentIndex(),
       PageControl_Contour->currentIndex()};
  const QWidget* w = PageControl->currentWidget();
  NotifyGraphKind(w == PageControl_Cartesian ? gk_Cartesian : w == PageControl_Polar ? gk_Polar : gk_Contour);
}

// Passes a change on to the base class unless the page is being filled.
void TForm_Style_LayoutDefRange::notify() {
  if (!FLoading) NotifyChanged();
}

}  // namespace kelo
