/*
 * Edits the layout style of a curve graph while the graph stays on screen. build() creates the tab
 * pages and connects their signals, Reload() copies the graph's state into the controls, and the
 * change handlers copy control values back and have the graph redrawn. Updating_ separates the two
 * directions: while it is set, handlers return at once, so filling the controls cannot write
 * half-loaded values into the layout. Graph type, outline, right ordinate and decimals have
 * handlers of their own, because they refill other controls, reach the graph through setters or
 * may show a note; most other controls share generalChanged().
 */
#include "graph_curves/dialogs/curves_layout_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/form_parts.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/layout_dialog_bar.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "graph_curves/control/qgraph_curves.h"

namespace kelo {

namespace {

// Turns a spinner's position into the axis code used by the legend format calls: positions 0, 1, 2
// give codes 0 (x), 2 (zL), 3 (zR). Code 1 is skipped, so the position itself must not be passed
// as an axis.
int32_t axisOfSpinner(int Index) { return Index == 0 ? 0 : Index == 1 ? 2 : 3; }

}  // namespace

// Returns a reference to a function-local static, so assigning through it replaces the message for
// the whole process until it is assigned again.
std::function<void(const std::string&)>& CurvesLayoutInfoMessage() {
  static std::function<void(const std::string&)> show = [](const std::string& Text) { ShowInfoMessage(Text); };
  return show;
}

// The dialog lives on the stack for the length of the modal run. Its settings are already in the
// graph by then, so no result is read back after RunModal().
void InstallCurvesLayoutDialog() {
  CurvesGraphDialogs().Layout = [](TQGraph_Curves& Graph, int32_t Page) {
    TForm_CurvesLayout dialog(&Graph, Page, Graph);
    PlaceFormAtControlPoint(&Graph, &dialog, Graph.width(), 0);
    RunModal(dialog);
  };
}

// One static index shared by every instance of the dialog. It starts at 0, the Grid page, and is
// lost when the program ends.
int32_t& TForm_CurvesLayout::LastPage() {
  static int32_t page = 0;
  return page;
}

TForm_CurvesLayout::TForm_CurvesLayout(QWidget* Owner, int32_t PageCode, TQGraph_Curves& Graph,
                                       bool OwnedByRangeDialog)
    : TForm_GraphLayoutBase(Owner, OwnedByRangeDialog, Graph, false), G_(Graph), OwnedByRange_(OwnedByRangeDialog) {
  setWindowTitle("Graph Layout");
  SetHelpContext(1410);
  // Must come before the page selection and Reload(), which both use the controls created here.
  build();
  // Codes 0, 2 and 3 name an axis page; another code reopens the page last shown. For example
  // PageCode 3 selects tab_zRAxis, which is tab index 4, so code and index must not be mixed up.
  const int32_t page = PageCode == 0 ? tab_xAxis : PageCode == 2 ? tab_zLAxis : PageCode == 3 ? tab_zRAxis : LastPage();
  PageControl->setCurrentIndex(page);
  // Connected after the initial setCurrentIndex(), so opening the dialog on a requested axis page
  // does not overwrite the remembered page. Later switches, including those made by ShowOnPage(),
  // are recorded.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { LastPage() = I; });
  Reload();
}

// Creates the controls, then connects them. The tabs must be added in the order of the tab_ enum,
// because those constants are used directly as tab indexes in the constructor, ShowOnPage() and
// the button handlers. No values are set from the graph here; that is left to Reload().
void TForm_CurvesLayout::build() {
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setUsesScrollButtons(false);  // all seven pages in sight
  main->addWidget(PageControl, 1);

  // Grid
  auto* grid = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(grid);
  auto* gridBox = new QGroupBox("Grid layout", grid);
  auto* gbl = new QHBoxLayout(gridBox);
  gbl->addWidget(new QLabel("Grid &style", gridBox));
  Combo_GridStyle = new QComboBox(gridBox);
  gbl->addWidget(Combo_GridStyle, 1);
  gl->addWidget(gridBox);
  Radio_Sizing = AddSizingBox(*grid, *gl, NEd_AspectRatio);
  auto* logBox = new QGroupBox("Density of log-axis depends on size", grid);
  auto* ll = new QHBoxLayout(logBox);
  Check_LogDynAbscissa = new QCheckBox("Abscissa", logBox);
  Check_LogDynOrdinates = new QCheckBox("Ordinates", logBox);
  ll->addWidget(Check_LogDynAbscissa);
  ll->addWidget(Check_LogDynOrdinates);
  gl->addWidget(logBox);
  gl->addStretch(1);
  PageControl->addTab(grid, "Grid");

  // Legends
  auto* legends = new QWidget(PageControl);
  auto* lg = new QVBoxLayout(legends);
  lg->addWidget(NewLegendTextBox(*legends, "Show BodeType in ordinate legends", Combo_UnitBrackets,
                                 Check_ShowBodeType));
  auto* orient = new QGroupBox("Axis legend orientation", legends);
  auto* ol = new QVBoxLayout(orient);
  Radio_LegendLayout = RadioGroup(orient, ol, {"Horizonal layout", "Vertical layout"});
  lg->addWidget(orient);
  auto* header = new QGroupBox("Header alignment", legends);
  auto* hl = new QVBoxLayout(header);
  Radio_HeaderAlign = RadioGroup(header, hl, {"Header left aligned", "Header centered"});
  auto* note = new QLabel(
      "Note, an extra Header is only visible if embedded in \"Export as Picture\" or in Editor.", header);
  note->setWordWrap(true);
  hl->addWidget(note);
  lg->addWidget(header);
  lg->addStretch(1);
  PageControl->addTab(legends, "Legends");

  // x-Axis
  auto* xTab = new QWidget(PageControl);
  auto* xl = new QVBoxLayout(xTab);
  auto* xBox = new QGroupBox("x-axis, horizontal abscissa of Cartesian plots", xTab);
  auto* xb = new QGridLayout(xBox);
  xb->addWidget(new QLabel("Decimals", xBox), 0, 0);
  Spinner_xDecimals = DecimalsSpinner(xBox);
  xb->addWidget(Spinner_xDecimals, 0, 1);
  Check_HorizLegendCentered = new QCheckBox("Number legends centered", xBox);
  xb->addWidget(Check_HorizLegendCentered, 1, 0, 1, 2);
  xb->setColumnStretch(2, 1);
  xl->addWidget(xBox);
  auto* typeBox = new QGroupBox("Graph type", xTab);
  auto* tyl = new QVBoxLayout(typeBox);
  // Id 1 is Polar: graphTypeChanged() and enableRules() compare checkedId() with 1, so the order
  // of the two captions matters.
  Radio_GraphType = RadioGroup(typeBox, tyl, {"Cartesian     ", "Polar"});
  Group_GraphType = typeBox;
  xl->addWidget(typeBox);
  xl->addStretch(1);
  PageControl->addTab(xTab, "x-Axis");

  // zL-Axis, zR-Axis
  auto valueTab = [&](const char* Title, const char* Caption, QSpinBox*& Spinner) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QVBoxLayout(tab);
    auto* box = new QGroupBox(Caption, tab);
    auto* b = new QHBoxLayout(box);
    b->addWidget(new QLabel("Decimals", box));
    Spinner = DecimalsSpinner(box);
    b->addWidget(Spinner);
    b->addStretch(1);
    l->addWidget(box);
    PageControl->addTab(tab, Title);
    return tab;
  };
  // layout() returns a plain QLayout, which has no addStretch(), so an expanding spacer item is
  // added to keep the box at the top of the page.
  valueTab("zL-Axis", "Left ordinate of Cartesian and polar plots", Spinner_zLDecimals)->layout()->addItem(
      new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  QWidget* zr = valueTab("zR-Axis", "Right ordinate of Cartesian and polar plots", Spinner_zRDecimals);
  auto* rightBox = new QGroupBox("Right ordinate axis type of Cartesian plots", zr);
  auto* rl = new QVBoxLayout(rightBox);
  // The checked id is stored unchanged as RightOrdinateMode, so reordering the captions would
  // change what existing layouts mean.
  Radio_RightOrdi = RadioGroup(rightBox, rl, {"Coupled to left ordinate", "Detached - full length",
                                          "Detached - lower half", "Detached - upper half"});
  // The cast holds because valueTab() gave the page a QVBoxLayout; it has to follow if that layout
  // type is changed.
  static_cast<QVBoxLayout*>(zr->layout())->addWidget(rightBox);
  static_cast<QVBoxLayout*>(zr->layout())->addStretch(1);

  // Curves
  auto* curves = new QWidget(PageControl);
  auto* cl = new QVBoxLayout(curves);
  auto* symBox = new QGroupBox("Curve symbols", curves);
  auto* syl = new QHBoxLayout(symBox);
  Radio_Symbols = RadioGroup(symBox, syl, {"Hide    ", "Show "});
  syl->addWidget(new QLabel("Density", symBox));
  Combo_SymbolDensity = new QComboBox(symBox);
  // The row number is stored as SymbolDensity, so new entries belong at the end.
  Combo_SymbolDensity->addItems({"Narrow", "Medium", "Spread", "Three", "Left", "Center", "Right"});
  syl->addWidget(Combo_SymbolDensity, 1);
  cl->addWidget(symBox);
  Check_DrawDimmed = new QCheckBox("Show unselected curves dimmed", curves);
  cl->addWidget(Check_DrawDimmed);
  auto* outBox = new QGroupBox("Curve outline", curves);
  auto* otl = new QGridLayout(outBox);
  Combo_Outline = new QComboBox(outBox);
  // The row number is stored as Outline. Rows 1 (spikes) and 2 (bars) are tested by number in
  // fillBarSpikeTypes(), enableRules() and generalChanged(), so the order is fixed.
  Combo_Outline->addItems({"Curve   ", "Spikes   ", "Bars    ", "Editing"});
  otl->addWidget(Combo_Outline, 0, 0, 1, 2);
  otl->addWidget(new QLabel("Bar and spike types", outBox), 1, 0);
  Combo_BarSpikeType = new QComboBox(outBox);
  otl->addWidget(Combo_BarSpikeType, 1, 1);
  Check_BarFromBottom = new QCheckBox("From bottom", outBox);
  otl->addWidget(Check_BarFromBottom, 2, 1);
  cl->addWidget(outBox);
  cl->addStretch(1);
  PageControl->addTab(curves, "Curves");

  // Misc
  const TLayoutMiscPage misc = AddMiscPage(true, "Show markers   ");
  Check_UserIconTransparent = misc.IconTransparent;
  ComboBox_UserIconCorner = misc.IconCorner;

  // Button bar
  TLayoutDialogBarActions actions{[this] { rangeClicked(); }, [this] { legendsClicked(); },
                                  [this] { stylesClicked(); }, nullptr};
  actions.Cancel = true;
  AddBar(*main, std::move(actions));
  ConnectAspectRatio(false);

  // One handler serves all these controls. It rereads the whole group and does not need to know
  // the sender, so a new plain setting needs a connection here, a line in Reload() and a line in
  // generalChanged().
  auto general = [this] { generalChanged(); };
  for (QComboBox* c : {Combo_GridStyle, Combo_UnitBrackets, Combo_SymbolDensity, Combo_BarSpikeType,
                       ComboBox_UserIconCorner})
    connect(c, &QComboBox::currentIndexChanged, this, general);
  // Switching a radio group emits idToggled twice, once for the button going off and once for the
  // one going on. Acting on the second alone gives one write and one redraw per switch.
  for (QButtonGroup* g : {Radio_Sizing, Radio_LegendLayout, Radio_HeaderAlign, Radio_Symbols})
    connect(g, &QButtonGroup::idToggled, this, [this](int, bool On) {
      if (On) generalChanged();
    });
  for (QCheckBox* c : {Check_ShowBodeType, Check_DrawDimmed, Check_BarFromBottom, Check_ShowIcon,
                       Check_UserIconTransparent})
    connect(c, &QCheckBox::toggled, this, general);
  int index = 0;
  for (QSpinBox* s : {Spinner_xDecimals, Spinner_zLDecimals, Spinner_zRDecimals}) {
    // index is captured by value, so each spinner keeps its own position. A capture by reference
    // would refer to a local variable that is gone when the signal arrives.
    connect(s, &QSpinBox::valueChanged, this, [this, index] { legendFormatChanged(axisOfSpinner(index)); });
    ++index;
  }
  // The value -1 means no axis: the handler then stores the centering flag instead of a number of
  // decimals.
  connect(Check_HorizLegendCentered, &QCheckBox::toggled, this, [this] { legendFormatChanged(-1); });
  connect(Radio_GraphType, &QButtonGroup::idToggled, this, [this](int, bool On) {
    if (On) graphTypeChanged();
  });
  connect(Combo_Outline, &QComboBox::currentIndexChanged, this, [this] { outlineChanged(); });
  connect(Radio_RightOrdi, &QButtonGroup::idToggled, this, [this](int, bool On) {
    if (On) rightOrdinateChanged();
  });
  connect(Check_LogDynAbscissa, &QCheckBox::toggled, this, [this](bool On) {
    if (Updating_) return;
    G_.SetLogDensityDynamic(0, On);
    G_.Changed();
  });
  connect(Check_LogDynOrdinates, &QCheckBox::toggled, this, [this](bool On) {
    if (Updating_) return;
    // Code 4 covers the ordinates together here, unlike the separate codes 2 and 3 of the legend
    // formats. Reload() reads the flag with the same code.
    G_.SetLogDensityDynamic(4, On);
    G_.Changed();
  });
  connect(Check_ShowMarkers, &QCheckBox::toggled, this, [this](bool On) {
    if (Updating_) return;
    // The graph keeps the opposite of what the box shows, and keeps it outside the layout record.
    // Reload() negates it again.
    G_.HideMarkers = !On;
    G_.Changed();
  });
  connect(Check_ShowAnnotations, &QCheckBox::toggled, this, [this](bool On) {
    if (Updating_) return;
    G_.HideAnnots = !On;
    G_.Changed();
  });
}

// Refills the grid style list for the current graph kind. Polar graphs have no "Inside" styles, so
// row and stored number differ there: style 2 sits in row 1. For that reason selection goes
// through the item data. The signals are blocked because clear() and addItem() change the current
// index.
void TForm_CurvesLayout::fillGridStyles() {
  const QSignalBlocker block(Combo_GridStyle);
  Combo_GridStyle->clear();
  const bool polar = G_.IsPolar();
  // Item data is the stored grid style (the picture number).
  Combo_GridStyle->addItem("Outside + lines", 0);
  if (!polar) Combo_GridStyle->addItem("Inside + lines", 1);
  Combo_GridStyle->addItem("Outside + ticks", 2);
  if (!polar) Combo_GridStyle->addItem("Inside + ticks", 3);
  // Cartesian and polar graphs have a stored style each, in slots 0 and 1, so switching the kind
  // back and forth keeps both choices.
  const int32_t stored = G_.Layout().General.GridStyle[polar ? 1 : 0];
  const int i = Combo_GridStyle->findData(stored);
  // A stored number that the list lacks, such as 3 on a polar graph, shows row 0. The layout
  // itself is not altered until generalChanged() next runs and stores the shown style.
  Combo_GridStyle->setCurrentIndex(i >= 0 ? i : 0);
}

// Fills the list that belongs to the stored outline, spikes for 1 and bars for 2. For other
// outlines the list stays empty and its current index is -1, which generalChanged() checks for
// before storing.
void TForm_CurvesLayout::fillBarSpikeTypes() {
  const QSignalBlocker block(Combo_BarSpikeType);
  Combo_BarSpikeType->clear();
  const auto& c = G_.Layout().Curves;
  if (c.Outline == 1) {
    Combo_BarSpikeType->addItems({"Line", "Bullet", "Arrow"});
    Combo_BarSpikeType->setCurrentIndex(c.SpikeType);
  } else if (c.Outline == 2) {
    Combo_BarSpikeType->addItems({"Filled", "Outlined"});
    Combo_BarSpikeType->setCurrentIndex(c.BarType);
  }
}

// Copies the graph's state into the controls with Updating_ set, so the signals raised on the way
// are ignored. The flag must be cleared on every way out; an early return added here would leave
// the dialog without effect.
void TForm_CurvesLayout::Reload() {
  Updating_ = true;
  // The range dialog chooses between its x page and its polar page once, in its constructor. When
  // it owns this dialog the graph type is hidden, as changing it would leave the wrong page there.
  Group_GraphType->setVisible(!OwnedByRange_);
  ShowStyleName();
  const auto& L = G_.Layout();
  fillGridStyles();
  fillBarSpikeTypes();
  CheckRadio(Radio_Sizing, L.General.Sizing);
  NEd_AspectRatio->SetValue(L.General.AspectRatio);
  Check_LogDynAbscissa->setChecked(G_.GetLogDensityDynamic(0));
  Check_LogDynOrdinates->setChecked(G_.GetLogDensityDynamic(4));
  Combo_UnitBrackets->setCurrentIndex(L.General.UnitBrackets);
  Check_ShowBodeType->setChecked(L.General.ShowBodeType);
  CheckRadio(Radio_LegendLayout, L.General.LegendOrientation);
  CheckRadio(Radio_HeaderAlign, L.General.HeaderAlignment);
  QSpinBox* spinners[] = {Spinner_xDecimals, Spinner_zLDecimals, Spinner_zRDecimals};
  for (int i = 0; i < 3; ++i) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(axisOfSpinner(i), true, f);
    spinners[i]->setValue(f.Decimals);
  }
  Check_HorizLegendCentered->setChecked(L.General.XLegendsCentered);
  CheckRadio(Radio_GraphType, G_.IsPolar() ? 1 : 0);
  CheckRadio(Radio_RightOrdi, L.General.RightOrdinateMode);
  CheckRadio(Radio_Symbols, L.Curves.ShowSymbols ? 1 : 0);
  Combo_SymbolDensity->setCurrentIndex(L.Curves.SymbolDensity);
  Check_DrawDimmed->setChecked(L.Curves.DimUnselected);
  Combo_Outline->setCurrentIndex(L.Curves.Outline);
  Check_BarFromBottom->setChecked(L.Curves.BarsFromBottom);
  Check_ShowIcon->setChecked(L.UserIcons.ShowIcon);
  Check_UserIconTransparent->setChecked(L.UserIcons.Transparent);
  ComboBox_UserIconCorner->setCurrentIndex(L.UserIcons.Corner);
  Check_ShowMarkers->setChecked(!G_.HideMarkers);
  Check_ShowAnnotations->setChecked(!G_.HideAnnots);
  // Has to follow the loading above, since the rules read the graph type, sizing and outline from
  // the controls.
  enableRules();
  Label_Err->clear();
  Updating_ = false;
}

// Decides which controls can be used. Sizing belongs to Cartesian graphs, and the aspect ratio
// field also needs sizing choice 1. The graph type comes from the radio group in one place and
// from the graph in another, so callers must have stored a new type before calling this.
void TForm_CurvesLayout::enableRules() {
  const bool cartesian = Radio_GraphType->checkedId() != 1;
  for (QAbstractButton* b : Radio_Sizing->buttons()) b->setEnabled(cartesian);
  NEd_AspectRatio->setEnabled(cartesian && Radio_Sizing->checkedId() == 1);
  const auto& icons = G_.Layout().UserIcons;
  // The icon controls are enabled as soon as one of the two icon slots, 1 or 2, is assigned.
  const bool icon = IsUserIconAssigned(icons, 1) || IsUserIconAssigned(icons, 2);
  for (QWidget* w : std::initializer_list<QWidget*>{Check_ShowIcon, Check_UserIconTransparent, ComboBox_UserIconCorner})
    w->setEnabled(icon);
  const int outline = Combo_Outline->currentIndex();
  Combo_BarSpikeType->setEnabled(outline == 1 || outline == 2);
  // With spikes on a polar graph the type list is enabled but this box is not. generalChanged()
  // skips the box while it is disabled, so the stored flag survives a visit to polar.
  Check_BarFromBottom->setEnabled(Combo_BarSpikeType->isEnabled() && !G_.IsPolar());
}

// Writes the whole group of plain settings from the controls into the layout, whichever control
// sent the signal, and redraws once at the end. Values must therefore have been loaded by Reload()
// first, or a single click would overwrite the rest.
void TForm_CurvesLayout::generalChanged() {
  if (Updating_) return;
  enableRules();
  Label_Err->clear();
  // A pending edit must not fire after this point, so the timer is stopped before the sizing is
  // stored.
  Timer_Edit->stop();
  StoreSizing();
  auto& L = G_.Layout();
  if (Combo_GridStyle->currentIndex() >= 0)
    L.General.GridStyle[G_.IsPolar() ? 1 : 0] = Combo_GridStyle->currentData().toInt();
  // checkedId() is -1 when no button is checked; max() turns that into mode 0 instead of storing a
  // negative number.
  L.General.LegendOrientation = std::max(0, Radio_LegendLayout->checkedId());
  L.General.HeaderAlignment = std::max(0, Radio_HeaderAlign->checkedId());
  L.General.UnitBrackets = Combo_UnitBrackets->currentIndex();
  L.General.ShowBodeType = Check_ShowBodeType->isChecked();
  L.Curves.ShowSymbols = Radio_Symbols->checkedId() == 1;
  L.Curves.SymbolDensity = Combo_SymbolDensity->currentIndex();
  L.Curves.DimUnselected = Check_DrawDimmed->isChecked();
  L.Curves.Outline = Combo_Outline->currentIndex();
  // The same combo serves both types, so the outline decides the target. With Outline 2 and row 1,
  // BarType becomes 1 and SpikeType keeps its value. Row -1, the empty list, stores nothing.
  const int barSpike = Combo_BarSpikeType->currentIndex();
  if (L.Curves.Outline == 2 && barSpike >= 0) L.Curves.BarType = barSpike;
  if (L.Curves.Outline == 1 && barSpike >= 0) L.Curves.SpikeType = barSpike;
  if (Check_BarFromBottom->isEnabled()) L.Curves.BarsFromBottom = Check_BarFromBottom->isChecked();
  L.UserIcons.ShowIcon = Check_ShowIcon->isChecked();
  L.UserIcons.Transparent = Check_UserIconTransparent->isChecked();
  L.UserIcons.Corner = ComboBox_UserIconCorner->currentIndex();
  G_.Changed();
}

// Axis is 0, 2 or 3 for a decimals spinner and negative for the centering box. Updating_ is held
// during the refresh, so control signals raised by it are ignored.
void TForm_CurvesLayout::legendFormatChanged(int32_t Axis) {
  if (Updating_) return;
  Label_Err->clear();
  Timer_Edit->stop();
  Updating_ = true;
  if (Axis < 0) {
    G_.Layout().General.XLegendsCentered = Check_HorizLegendCentered->isChecked();
  } else {
    TGraphLegendFormatRec f;
    // The record is read first and one field replaced, so the other format settings of the axis
    // are kept.
    G_.GetLegendFormat(Axis, true, f);
    f.Decimals = (Axis == 0 ? Spinner_xDecimals : Axis == 2 ? Spinner_zLDecimals : Spinner_zRDecimals)->value();
    G_.SetLegendFormat(Axis, f);
  }
  G_.Refresh(0);
  Updating_ = false;
}

// The new kind must be set before fillGridStyles(), which asks the graph whether it is polar and
// picks the list and the stored slot by that answer.
void TForm_CurvesLayout::graphTypeChanged() {
  if (Updating_) return;
  Updating_ = true;
  G_.SetGraphKind(Radio_GraphType->checkedId() == 1 ? gk_Polar : gk_Cartesian);
  G_.Refresh(0);
  fillGridStyles();
  enableRules();
  Updating_ = false;
}

// Stores the outline first, because fillBarSpikeTypes() reads it from the layout, not from the
// combo. enableRules() comes last and enables the refilled list for spikes and bars.
void TForm_CurvesLayout::outlineChanged() {
  if (Updating_) return;
  Updating_ = true;
  G_.Layout().Curves.Outline = Combo_Outline->currentIndex();
  G_.Refresh(0);
  fillBarSpikeTypes();
  enableRules();
  Updating_ = false;
}

// The mode is stored in both cases. Without right-hand number legends there is nothing to redraw,
// and the user is told so once per dialog instance; further changes stay silent.
void TForm_CurvesLayout::rightOrdinateChanged() {
  if (Updating_) return;
  G_.Layout().General.RightOrdinateMode = std::max(0, Radio_RightOrdi->checkedId());
  if (G_.HasRightNumberLegends()) {
    G_.Changed();
  } else if (!RightNoteShown_) {
    RightNoteShown_ = true;
    CurvesLayoutInfoMessage()("The effect is only visible if there are curves assigned to the right ordinate");
  }
}

// Codes other than 2 and 3 lead to the x page. raise() is needed as well as show(), because the
// window may already be open behind another one.
void TForm_CurvesLayout::ShowOnPage(int32_t AxisCode) {
  PageControl->setCurrentIndex(AxisCode == 2 ? tab_zLAxis : AxisCode == 3 ? tab_zRAxis : tab_xAxis);
  show();
  raise();
}

// Passes the legends dialog a code for the page it was called from; pages without a code of their
// own, such as Grid, pass 0. An unset hook is skipped, and the graph is redrawn only if the hook
// returns true.
void TForm_CurvesLayout::legendsClicked() {
  const int tab = PageControl->currentIndex();
  const int32_t origin = tab == tab_xAxis    ? 1
                         : tab == tab_zLAxis ? 3
                         : tab == tab_zRAxis ? 4
                         : tab == tab_Curves ? 7
                                             : 0;
  if (CurvesGraphDialogs().Legends && CurvesGraphDialogs().Legends(G_, origin)) G_.Changed();
}

// A typed value still waiting for its timer is applied first, so the style dialog starts from the
// current layout. Result 0 leaves the controls alone, a positive one reloads them, and a negative
// one reloads and closes.
void TForm_CurvesLayout::stylesClicked() {
  ApplyPendingEdit();
  const int32_t Result = ShowAssignLayoutStyleDialog(G_);
  if (Result != 0) Reload();
  // The style manager opens next: this dialog closes with its settings applied.
  if (Result < 0) close();
}

// If the owning range dialog can be raised, no second one is opened. Otherwise the page becomes a
// range code: 2 and 3 for the ordinates, 0 for x, and 6 for the rest, which matches no value page
// in the range dialog's constructor and so leads to its x or polar page.
void TForm_CurvesLayout::rangeClicked() {
  if (RaiseOwningDialog()) return;
  const int tab = PageControl->currentIndex();
  const int32_t code = tab == tab_zLAxis ? 2 : tab == tab_zRAxis ? 3 : tab == tab_xAxis ? 0 : 6;
  G_.ShowRangeDialog(code);
}

}  // namespace kelo
