/*
 * Builds the "Size & Grid" and "Spacing" pages and moves their values between a layout style and
 * the controls. Each page loads through showValues, reads the controls back in StorePage and
 * checks its numbers quietly before ShowPageError reports them. The size page contains a colours
 * sub-page and forwards linking, loading, resetting and storing to it, so the two stay in step.
 * The spacing page shows lengths in the current layout unit, converting from the unit saved with
 * the style, and stores them with the unit shown. A helper here also stacks the reset panel and
 * content of pages defined elsewhere.
 */
#include "style_editors/layoutpages/page_sizes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/layout.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/edits.h"
#include "graph/dialogs/editor_style_controls.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/colours/colour_subforms.h"

namespace kelo {

namespace {

// The pictures of the grid styles: 0 outside + lines, 1 inside + lines, 2 outside + ticks, 3 inside + ticks.
QIcon gridStyleIcon(int Picture) {
  QPixmap pm(28, 20);
  pm.fill(Qt::white);
  QPainter p(&pm);
  // Taken as bits, the picture number has 1 for inside and 2 for ticks, so 3 is inside with ticks.
  const bool inside = Picture == 1 || Picture == 3;
  const bool ticks = Picture >= 2;
  // The outside variant starts at x = 7 and is smaller, which leaves room on the left for the
  // number marks; the inside variant fills nearly the whole 28 by 20 picture.
  const QRect plot(inside ? 2 : 7, 2, inside ? 24 : 19, inside ? 16 : 12);
  p.setPen(Qt::black);
  p.drawRect(plot);
  for (int i = 1; i < 4; ++i) {
    // Multiplying before dividing spreads the rounding. With left 7 and width 19 the three lines
    // fall at x = 11, 16 and 21; dividing first would give 11, 15 and 19.
    const int x = plot.left() + i * plot.width() / 4, y = plot.top() + i * plot.height() / 4;
    p.setPen(QColor(150, 150, 150));
    if (ticks) {
      // Ticks are short strokes pointing inwards from the bottom and left edges.
      p.drawLine(x, plot.bottom(), x, plot.bottom() - 3);
      p.drawLine(plot.left(), y, plot.left() + 3, y);
    } else {
      p.drawLine(x, plot.top(), x, plot.bottom());
      p.drawLine(plot.left(), y, plot.right(), y);
    }
  }
  // Numbers: beside the plot, or inside it.
  p.setPen(Qt::blue);
  for (int i = 0; i < 3; ++i) {
    // Both variants have their top at 2, so the marks sit at y = 4, 9 and 14.
    const int y = plot.top() + 2 + i * 5;
    if (inside) p.drawLine(plot.left() + 2, y, plot.left() + 4, y);
    else p.drawLine(1, y, 4, y);
  }
  return QIcon(pm);
}

// The picture number chooses the icon only. What a style stores is the item's position, so the
// order of the list is part of the stored meaning: in the Cartesian list, position 1 shows picture
// 2.
void fillGridCombo(QComboBox* Combo, std::initializer_list<std::pair<const char*, int>> Items) {
  Combo->clear();
  for (const auto& [text, picture] : Items) Combo->addItem(gridStyleIcon(picture), text);
  Combo->setCurrentIndex(0);
}

// A combo box that tells when its list drops down.
class TDropDownCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override {
    // Called before the list opens, so the listener has acted by the time the user sees the
    // choices. An unset function is skipped.
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
  }
};

// An index outside the list clears the selection instead of picking a neighbour. StorePage skips a
// combo without a selection, so a stored style that the list does not offer survives editing.
void selectIn(QComboBox* C, int32_t Index) {
  C->setCurrentIndex(Index >= 0 && Index < C->count() ? Index : -1);
}

}  // namespace

// Gives a page its one top-level layout, so it is called once for each page. The reset panel,
// which may be null, keeps its natural height and the content takes the rest.
void ArrangeLayoutPage(TForm_Style_LayoutBase* Page, QWidget* ResetPanel, QWidget* Content) {
  auto* l = new QVBoxLayout(Page);
  l->setContentsMargins(0, 0, 0, 0);
  if (ResetPanel) l->addWidget(ResetPanel);
  l->addWidget(Content, 1);
}

// ====================================================================== Size & Grid

int& TForm_Style_LayoutGridSizing::RememberedTab() {
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutGridSizing::TForm_Style_LayoutGridSizing(QWidget* Parent)
    : TForm_Style_LayoutBase("Size & Grid", Parent) {
  setObjectName("Form_Style_LayoutGridSizing");
  SetHelpContext(2150);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  ArrangeLayoutPage(this, MakeResetPanel("Reset \"%s\" to ancestor-style \"%s\""), PageControl);

  TabSheet_Size = new QWidget(PageControl);
  auto* sl = new QVBoxLayout(TabSheet_Size);
  auto* sizing = new QGroupBox("Sizing", TabSheet_Size);
  auto* szl = new QGridLayout(sizing);
  Radio_Sizing = new QButtonGroup(sizing);
  // The ids 0 and 1 are also the values of General.Sizing and the grid rows of the buttons, which
  // puts the ratio edit on row 1 beside its own choice.
  int id = 0;
  for (const char* c : {"To window", "Aspect ratio"}) {
    auto* r = new QRadioButton(c, sizing);
    Radio_Sizing->addButton(r, id);
    szl->addWidget(r, id++, 0);
  }
  NEd_AspectRatio = new TYDNEdit(sizing);
  NEd_AspectRatio->setObjectName("NEd_AspectRatio");
  NEd_AspectRatio->Setup(3, ut_SCI, 0.5, 0.1, 10.0);
  NEd_AspectRatio->SetAA_Spin(sed_log);
  NEd_AspectRatio->SetAA_SpinLogMin(0.1);
  szl->addWidget(NEd_AspectRatio, 1, 1);
  szl->addWidget(new QLabel("Aspect ratio = H/W. Not applied to polar plots.", sizing), 2, 0, 1, 2);
  szl->setColumnStretch(2, 1);
  sl->addWidget(sizing);
  sl->addStretch(1);
  PageControl->addTab(TabSheet_Size, "Size");

  TabSheet_Grid = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(TabSheet_Grid);
  auto* styles = new QGroupBox("Grid &styles", TabSheet_Grid);
  auto* stl = new QGridLayout(styles);
  // Creates one captioned grid-style combo. The icon size equals the size of the drawn pictures,
  // so they are not scaled.
  auto combo = [&](int Row, const char* Caption, const char* Name) {
    stl->addWidget(new QLabel(Caption, styles), Row, 0);
    auto* c = new TDropDownCombo(styles);
    c->setObjectName(Name);
    c->setIconSize(QSize(28, 20));
    stl->addWidget(c, Row, 1);
    return c;
  };
  Combo_GridStyle_Cartesian = combo(0, "Cartesian", "Combo_GridStyle_Cartesian");
  Combo_GridStyle_Polar = combo(1, "Polar", "Combo_GridStyle_Polar");
  Combo_GridStyle_Contour = combo(2, "Contour", "Combo_GridStyle_Contour");
  stl->setColumnStretch(2, 1);
  gl->addWidget(styles);
  auto* logDyn = new QGroupBox("Density of log-axis depends on size", TabSheet_Grid);
  auto* ll = new QVBoxLayout(logDyn);
  Check_LogDyn_Abscissa = new QCheckBox("Abscissa", logDyn);
  Check_LogDyn_Ordinates = new QCheckBox("Ordinates", logDyn);
  ll->addWidget(Check_LogDyn_Abscissa);
  ll->addWidget(Check_LogDyn_Ordinates);
  gl->addWidget(logDyn);
  gl->addStretch(1);
  PageControl->addTab(TabSheet_Grid, "Grid");

  Colors = new TForm_Style_LayoutGridColors(PageControl);
  PageControl->addTab(Colors, "Colors");

  connect(Radio_Sizing, &QButtonGroup::idClicked, this, [this] { changed(); });
  // Counts up with the combos, so it needs gk_Cartesian, gk_Polar and gk_Contour to be consecutive
  // in this order. The lambda below captures the value, not the running variable.
  int32_t kind = gk_Cartesian;
  for (QComboBox* c : {Combo_GridStyle_Cartesian, Combo_GridStyle_Polar, Combo_GridStyle_Contour}) {
    connect(c, qOverload<int>(&QComboBox::activated), this, [this] { changed(); });
    // Dropping a list down shows the kind of graph whose grid is chosen.
    static_cast<TDropDownCombo*>(c)->OnDropDown = [this, kind] { NotifyGraphKind(kind); };
    ++kind;
  }
  for (QCheckBox* c : {Check_LogDyn_Abscissa, Check_LogDyn_Ordinates})
    connect(c, &QCheckBox::clicked, this, [this] { changed(); });
  // Connected once all tabs exist, so the signal sent on adding the first one does not reset the
  // remembered tab.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { RememberedTab() = I; });
}

void TForm_Style_LayoutGridSizing::LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine) {
  TForm_Style_LayoutBase::LinkToHost(Host, ErrorLine);
  // The sub-page needs the same host and error line to report its own changes.
  Colors->LinkToHost(Host, ErrorLine);
}

void TForm_Style_LayoutGridSizing::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  {
    TPageLoadingScope loading(FLoading);
    // Filled before showValues, because the stored positions can be selected only in a filled
    // list.
    fillGridCombo(Combo_GridStyle_Cartesian, {{"Outside + lines", 0}, {"Outside + ticks", 2}, {"Inside + lines", 1},
                                              {"Inside + ticks", 3}});
    fillGridCombo(Combo_GridStyle_Polar, {{"Lines", 0}, {"Ticks", 2}});
    fillGridCombo(Combo_GridStyle_Contour, {{"Lines", 0}, {"Ticks", 2}});
  }
  UpdateResetPanel();
  showValues(*Working);
  Colors->LoadPage(Working, Ancestor);
  // Checking a radio button in code does not emit idClicked, so the edit's state has to be set
  // explicitly after loading.
  updateEnabling();
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutGridSizing::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  selectIn(Combo_GridStyle_Cartesian, S.General.GridStyle[0]);
  selectIn(Combo_GridStyle_Polar, S.General.GridStyle[1]);
  selectIn(Combo_GridStyle_Contour, S.General.GridStyle[2]);
  Check_LogDyn_Abscissa->setChecked(S.General.LogDensityAbscissa);
  Check_LogDyn_Ordinates->setChecked(S.General.LogDensityOrdinates);
  NEd_AspectRatio->SetValue(S.General.AspectRatio);
  // Any stored value other than 0 shows as "Aspect ratio".
  if (QAbstractButton* b = Radio_Sizing->button(S.General.Sizing == 0 ? 0 : 1)) b->setChecked(true);
}

// The ratio edit is usable only while "Aspect ratio" is chosen; StorePage and ValidatePage both go
// by this enabled state.
void TForm_Style_LayoutGridSizing::updateEnabling() { NEd_AspectRatio->setEnabled(Radio_Sizing->checkedId() == 1); }

void TForm_Style_LayoutGridSizing::changed() {
  if (FLoading) return;
  updateEnabling();
  NotifyChanged();
}

// The colours sub-page resets itself, since showValues covers just this page's own controls. As
// after loading, the enabled state has to follow by hand.
void TForm_Style_LayoutGridSizing::ResetPage() {
  showValues(*GetSourceStyle(true));
  Colors->ResetToAncestor();
  updateEnabling();
}

void TForm_Style_LayoutGridSizing::StorePage(TGraphStyle_Layout& Style) {
  double ratio = 0;
  // With "To window" chosen, or with a number that cannot be read, the style keeps its earlier
  // ratio, so it is there again when the user switches back.
  if (NEd_AspectRatio->isEnabled() && NEd_AspectRatio->TryGetValue(ratio, true)) Style.General.AspectRatio = ratio;
  const std::array<QComboBox*, 3> combos{Combo_GridStyle_Cartesian, Combo_GridStyle_Polar, Combo_GridStyle_Contour};
  for (size_t i = 0; i < combos.size(); ++i)
    if (combos[i]->currentIndex() >= 0) Style.General.GridStyle[i] = combos[i]->currentIndex();
  Style.General.LogDensityAbscissa = Check_LogDyn_Abscissa->isChecked();
  Style.General.LogDensityOrdinates = Check_LogDyn_Ordinates->isChecked();
  // No checked button gives -1, which is stored as 0.
  Style.General.Sizing = Radio_Sizing->checkedId() == 1 ? 1 : 0;
  Colors->StorePage(Style);
}

// A disabled ratio edit never blocks the page, whatever text it holds.
bool TForm_Style_LayoutGridSizing::ValidatePage() {
  return !NEd_AspectRatio->isEnabled() || NEd_AspectRatio->IsValid(true);
}

void TForm_Style_LayoutGridSizing::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  // If the ratio is valid there is nothing to point at here, so the current tab stays.
  if (ValidatePage()) return;
  // The ratio edit lies on this tab, so it is brought to the front before the check with messages.
  PageControl->setCurrentWidget(TabSheet_Size);
  NEd_AspectRatio->IsValid(false);
}

TColor TForm_Style_LayoutGridSizing::GetGraphBackgroundColour() const { return Colors->GetGraphBackgroundColour(); }

// ====================================================================== Spacing

TForm_Style_LayoutSpacing::TForm_Style_LayoutSpacing(QWidget* Parent) : TForm_Style_LayoutBase("Spacing", Parent) {
  setObjectName("Form_Style_LayoutSpacing");
  SetHelpContext(2160);
  auto* tabs = new QTabWidget(this);
  ArrangeLayoutPage(this, MakeResetPanel(), tabs);
  auto* sheet = new QWidget(tabs);
  auto* sl = new QVBoxLayout(sheet);
  auto* box = new QWidget(sheet);
  auto* grid = new QGridLayout(box);
  const char* captions[] = {"&Size of spacer", "&Width of number- legends of left axis",
                            "Width of number-legends of right axis (only cartesian graphs)",
                            "&Width of contour level legend"};
  const char* names[] = {"NEd_Spacer", "NEd_LeftSpace", "NEd_RightSpace", "NEd_LevelLegendWidth"};
  // Addresses of the member pointers, so the loop can set each member from the same row as its
  // caption and name. The three lists must keep the same order.
  TYDNEdit** edits[] = {&NEd_Spacer, &NEd_LeftSpace, &NEd_RightSpace, &NEd_LevelLegendWidth};
  for (int i = 0; i < 4; ++i) {
    TYDNEdit* e = AddNumEditRow(box, grid, i, captions[i], names[i], nullptr);
    e->SetAA_Decimals(3);
    e->SetAA_BlankAsZero(true);
    // A provisional limit; LoadPage replaces it with the screen width.
    e->SetLimits(0, 1000);
    e->SetAA_Spin(sed_lin);
    *edits[i] = e;
    Label_Units[size_t(i)] = new QLabel("Units: ", box);
    grid->addWidget(Label_Units[size_t(i)], i, 2);
  }
  grid->setColumnStretch(3, 1);
  sl->addWidget(box);
  sl->addWidget(new QLabel("Leave blank for automatic spacing.\n\"Units\" can be altered in Preferences.", sheet));
  sl->addStretch(1);
  tabs->addTab(sheet, "Spacing");
}

// The order in which the edits are checked and reported, which differs from their order on the
// page. If both the spacer and the left width are wrong, the message is about the left width.
std::array<TYDNEdit*, 4> TForm_Style_LayoutSpacing::checkOrder() const {
  return {NEd_LeftSpace, NEd_RightSpace, NEd_Spacer, NEd_LevelLegendWidth};
}

void TForm_Style_LayoutSpacing::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  // Read anew on each load, because the unit can be changed in Preferences between two loads.
  const int32_t unit = CurrentLayoutUnit();
  for (QLabel* l : Label_Units) l->setText(QString::fromStdString(LayoutUnitText(unit)));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The primary screen's width, in the current unit, is the upper limit for all four lengths. If
  // there is no screen, 1920 pixels are assumed.
  const double width = PixelsToLayoutUnit(unit, screen ? screen->geometry().width() : 1920);
  for (TYDNEdit* e : checkOrder()) {
    e->SetLimits(0, width);
    // An inch is a coarse unit, so the spin moves by 0.1 there and by 1 otherwise.
    e->SetAA_SpinLinStep(unit == lu_Inch ? 0.1 : 1.0);
  }
  // Comes after the new limits, so the values are not held against those of an earlier unit.
  showValues(*Working);
  UpdateResetPanel();
}

// Each style carries the unit its lengths were saved in, so they are converted to the current one
// before being shown. ResetPage needs this as well, since the ancestor may have been saved in
// another unit.
void TForm_Style_LayoutSpacing::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  const int32_t unit = CurrentLayoutUnit();
  const TStyleSpacingRec& r = S.Spacing;
  NEd_Spacer->SetValue(ConvertLayoutUnits(r.Unit, unit, r.Spacer));
  NEd_LeftSpace->SetValue(ConvertLayoutUnits(r.Unit, unit, r.LeftSpace));
  NEd_RightSpace->SetValue(ConvertLayoutUnits(r.Unit, unit, r.RightSpace));
  NEd_LevelLegendWidth->SetValue(ConvertLayoutUnits(r.Unit, unit, r.LevelLegendWidth));
}

void TForm_Style_LayoutSpacing::ResetPage() { showValues(*GetSourceStyle(true)); }

void TForm_Style_LayoutSpacing::StorePage(TGraphStyle_Layout& Style) {
  TStyleSpacingRec& r = Style.Spacing;
  // The unit is replaced together with all four lengths, since the edits hold numbers in the
  // current unit. Storing one without the other would rescale the spacing on the next load.
  r.Unit = CurrentLayoutUnit();
  r.LeftSpace = NEd_LeftSpace->GetValueOrZero();
  r.RightSpace = NEd_RightSpace->GetValueOrZero();
  r.Spacer = NEd_Spacer->GetValueOrZero();
  r.LevelLegendWidth = NEd_LevelLegendWidth->GetValueOrZero();
}

bool TForm_Style_LayoutSpacing::ValidatePage() {
  for (TYDNEdit* e : checkOrder())
    if (!e->IsValid(true)) return false;
  return true;
}

void TForm_Style_LayoutSpacing::ShowPageError() {
  TForm_Style_LayoutBase::ShowPageError();
  // Stops at the first edit that fails, so the user gets one message at a time.
  for (TYDNEdit* e : checkOrder())
    if (!e->IsValid(false)) return;
}

}  // namespace kelo
