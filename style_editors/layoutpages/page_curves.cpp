/*
 * Shows a style's curve settings in controls and writes them back on request. LoadPage() fills the
 * controls through showValues() and passes the same styles to the nested colour page; user actions
 * notify the host, and StorePage() reads the controls into the style it is given. The outline kind
 * steers the rest: it decides which types the second combo box offers, whether the bar and spike
 * controls are enabled, and which field a chosen type is stored in. Combo box rows double as the
 * stored numbers, so the order of their entries must not change.
 */
#include "style_editors/layoutpages/page_curves.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/edits.h"
#include "graph/dialogs/editor_style_controls.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/colours/colour_subforms.h"
#include "style_editors/layoutpages/page_sizes.h"

namespace kelo {

namespace {

// These are both the values of Curves.Outline and the rows of Combo_Outline. A change here needs
// the same change in the item list and in the range check of showValues().
enum : int32_t { ol_Curve = 0, ol_Spikes = 1, ol_Bars = 2, ol_Editing = 3 };

}  // namespace

// Static, so a newly created page opens on the tab that was shown last.
int& TForm_Style_LayoutCurve::RememberedTab() {
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutCurve::TForm_Style_LayoutCurve(QWidget* Parent) : TForm_Style_LayoutBase("Curve", Parent) {
  setObjectName("Form_Style_LayoutCurve");
  SetHelpContext(2130);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  ArrangeLayoutPage(this, MakeResetPanel(), PageControl);

  TabSheet_Outline = new QWidget(PageControl);
  auto* l = new QVBoxLayout(TabSheet_Outline);
  auto* widthRow = new QWidget(TabSheet_Outline);
  auto* wg = new QGridLayout(widthRow);
  wg->setContentsMargins(0, 0, 0, 0);
  NEd_CurveLineWidth = AddNumEditRow(widthRow, wg, 0, "&Line width in pixel", "NEd_CurveLineWidth", nullptr);
  SetupIntegerNumEdit(NEd_CurveLineWidth, 0, 255);
  // An empty edit is accepted as 0, which matches GetIntegerOrZero() in StorePage().
  NEd_CurveLineWidth->SetAA_BlankAsZero(true);
  wg->setColumnStretch(2, 1);
  l->addWidget(widthRow);

  auto* symbols = new QGroupBox("Curve symbols", TabSheet_Outline);
  auto* sl = new QHBoxLayout(symbols);
  Radio_Symbols = new QButtonGroup(symbols);
  // "Hide " gets id 0 and "Show " id 1; StorePage() compares with 1, so no checked button also
  // means hidden symbols.
  int id = 0;
  for (const char* c : {"Hide ", "Show "}) {
    auto* r = new QRadioButton(c, symbols);
    Radio_Symbols->addButton(r, id++);
    sl->addWidget(r);
  }
  sl->addWidget(new QLabel("Density", symbols));
  Combo_SymbolDensity = new QComboBox(symbols);
  Combo_SymbolDensity->setObjectName("Combo_SymbolDensity");
  // Seven entries, stored by row: "Three" is 3. The limit of 7 in showValues() has to follow this
  // list.
  Combo_SymbolDensity->addItems({"Narrow", "Medium", "Spread", "Three", "Left", "Center", "Right"});
  sl->addWidget(Combo_SymbolDensity, 1);
  l->addWidget(symbols);

  auto* outline = new QGroupBox("Outline", TabSheet_Outline);
  auto* ol = new QGridLayout(outline);
  Combo_Outline = new QComboBox(outline);
  Combo_Outline->setObjectName("Combo_Outline");
  Combo_Outline->addItems({"Curve ", "Spikes ", "Bars ", "Editing"});
  ol->addWidget(Combo_Outline, 0, 0, 1, 2);
  ol->addWidget(new QLabel("Bar and spike types", outline), 1, 0);
  Combo_BarSpikeType = new QComboBox(outline);
  Combo_BarSpikeType->setObjectName("Combo_BarSpikeType");
  ol->addWidget(Combo_BarSpikeType, 1, 1);
  Check_BarFromBottom = new QCheckBox("From bottom", outline);
  ol->addWidget(Check_BarFromBottom, 2, 1);
  ol->setColumnStretch(2, 1);
  l->addWidget(outline);

  Check_DrawDimmed = new QCheckBox("Show unselected curves dimmed", TabSheet_Outline);
  l->addWidget(Check_DrawDimmed);
  auto* note = new QLabel("Only the selected curve is rendered normal while all others are dimmed. Useful for comparisons.",
                          TabSheet_Outline);
  note->setWordWrap(true);
  l->addWidget(note);
  l->addStretch(1);
  PageControl->addTab(TabSheet_Outline, "Outline");

  Colors = new TForm_Style_LayoutCurveColors(PageControl);
  PageControl->addTab(Colors, "Colors");

  // The signals used from here on, clicked and activated, come from user actions and not from
  // setChecked() or setCurrentIndex(), so filling the page does not report a change.
  connect(Radio_Symbols, &QButtonGroup::idClicked, this, [this] { changed(); });
  for (QComboBox* c : {Combo_SymbolDensity, Combo_BarSpikeType})
    connect(c, qOverload<int>(&QComboBox::activated), this, [this] { changed(); });
  for (QCheckBox* c : {Check_BarFromBottom, Check_DrawDimmed})
    connect(c, &QCheckBox::clicked, this, [this] { changed(); });
  connect(Combo_Outline, qOverload<int>(&QComboBox::activated), this, [this] { outlineChanged(); });
  // Connected once both tabs exist; otherwise adding the first would reset the remembered tab to
  // 0.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { RememberedTab() = I; });
}

void TForm_Style_LayoutCurve::LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) {
  TForm_Style_LayoutBase::LinkToHost(Host, ErrorLine);
  Colors->LinkToHost(Host, ErrorLine);
}

void TForm_Style_LayoutCurve::SetGraphBackgroundColour(TColor Colour) { Colors->SetGraphBackgroundColour(Colour); }

void TForm_Style_LayoutCurve::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  UpdateResetPanel();
  showValues(*Working);
  Colors->LoadPage(Working, Ancestor);
  // The remembered number is clamped to the tabs present, so with two tabs a value of 5 opens tab
  // 1.
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutCurve::fillTypeList(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  // For the curve and editing kinds the list stays empty. Its current row is then -1, which
  // StorePage() takes as no type to store.
  Combo_BarSpikeType->clear();
  if (S.Curves.Outline == ol_Spikes) {
    Combo_BarSpikeType->addItems({"Line", "Bullet", "Arrow"});
    // An unknown type shows as the nearest entry: 5 becomes row 2, "Arrow". The next StorePage()
    // with this kind then writes 2.
    Combo_BarSpikeType->setCurrentIndex(std::clamp(S.Curves.SpikeType, 0, 2));
  } else if (S.Curves.Outline == ol_Bars) {
    Combo_BarSpikeType->addItems({"Filled", "Outlined"});
    Combo_BarSpikeType->setCurrentIndex(std::clamp(S.Curves.BarType, 0, 1));
  }
}

void TForm_Style_LayoutCurve::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const TStyleCurveRec& c = S.Curves;
  if (QAbstractButton* b = Radio_Symbols->button(c.ShowSymbols ? 1 : 0)) b->setChecked(true);
  // Unlike the bar and spike types, an unknown density is not clamped. A value of 9 shows as a
  // blank box, and StorePage() skips row -1, so the style keeps its 9.
  Combo_SymbolDensity->setCurrentIndex(c.SymbolDensity >= 0 && c.SymbolDensity < 7 ? c.SymbolDensity : -1);
  Combo_Outline->setCurrentIndex(c.Outline >= 0 && c.Outline < 4 ? c.Outline : -1);
  fillTypeList(S);
  Check_BarFromBottom->setChecked(c.BarsFromBottom);
  Check_DrawDimmed->setChecked(c.DimUnselected);
  NEd_CurveLineWidth->SetValue(c.LineWidth);
  // Has to come after Combo_Outline is set, because it reads the kind from there and not from S.
  updateEnabling();
}

void TForm_Style_LayoutCurve::updateEnabling() {
  const int outline = Combo_Outline->currentIndex();
  // Only spikes and bars have types and a "From bottom" choice.
  const bool typed = outline == ol_Spikes || outline == ol_Bars;
  Combo_BarSpikeType->setEnabled(typed);
  Check_BarFromBottom->setEnabled(typed);
}

void TForm_Style_LayoutCurve::outlineChanged() {
  if (FLoading) return;
  // The new kind's own stored type shows, not the other kind's last choice.
  TGraphStyle_Layout copy;
  CopyFrom(copy, *WorkingStyle(), true);
  copy.Curves.Outline = Combo_Outline->currentIndex();
  fillTypeList(copy);
  updateEnabling();
  NotifyChanged();
}

void TForm_Style_LayoutCurve::changed() {
  if (!FLoading) NotifyChanged();
}

void TForm_Style_LayoutCurve::ResetPage() {
  // GetSourceStyle(true) is the ancestor, or the working style when there is none of another name;
  // in that case the controls return to the working values.
  showValues(*GetSourceStyle(true));
  Colors->ResetToAncestor();
}

void TForm_Style_LayoutCurve::StorePage(TGraphStyle_Layout& Style) {
  TStyleCurveRec& c = Style.Curves;
  c.ShowSymbols = Radio_Symbols->checkedId() == 1;
  if (Combo_SymbolDensity->currentIndex() >= 0) c.SymbolDensity = Combo_SymbolDensity->currentIndex();
  // The kind is written before the types, since the two tests below use the new c.Outline to pick
  // the field.
  if (Combo_Outline->currentIndex() >= 0) c.Outline = Combo_Outline->currentIndex();
  const int type = Combo_BarSpikeType->currentIndex();
  // Only the field of the current kind changes. With bars and row 1, BarType becomes 1 and
  // SpikeType keeps its value for a later switch back.
  if (c.Outline == ol_Bars && type >= 0) c.BarType = type;
  if (c.Outline == ol_Spikes && type >= 0) c.SpikeType = type;
  // For kinds without types the box is disabled, and the style's stored setting survives.
  if (Check_BarFromBottom->isEnabled()) c.BarsFromBottom = Check_BarFromBottom->isChecked();
  c.DimUnselected = Check_DrawDimmed->isChecked();
  c.LineWidth = NEd_CurveLineWidth->GetIntegerOrZero();
  Colors->StorePage(Style);
}

bool TForm_Style_LayoutCurve::ValidatePage() { return NEd_CurveLineWidth->IsValid(true); }

void TForm_Style_LayoutCurve::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  // A valid page stops here, so the user is not moved to another tab without need.
  if (ValidatePage()) return;
  // The tab comes forward first, so the edit is visible when it is checked again, this time with
  // false.
  PageControl->setCurrentWidget(TabSheet_Outline);
  NEd_CurveLineWidth->IsValid(false);
}

}  // namespace kelo
