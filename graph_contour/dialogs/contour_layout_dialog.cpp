/*
 * Builds the tabs of the layout form and moves values both ways between its controls and the
 * graph. Reload copies the graph's state into the controls with Updating_ set, and the change
 * handlers return early on that flag, so loading does not write back. User changes reach
 * generalChanged, which stores a whole group of layout fields, or decimalsChanged for the legend
 * formats. The colour map passes through Working_, the form's own copy, which the list paints from
 * and SelectColorMap hands to the graph.
 */
#include "graph_contour/dialogs/contour_layout_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/form_parts.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/layout_dialog_bar.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/colour_items.h"
#include "graph/style/style_manager.h"
#include "graph_contour/control/qgraph_contour.h"
#include "graph_contour/dialogs/color_map_list.h"

namespace kelo {

// Registers the modal use of the form. The graph is both owner and subject, and the form lives on
// the stack until RunModal returns.
void InstallContourLayoutDialog() {
  ContourGraphDialogs().Layout = [](TQGraph_Contour& Graph, int32_t Page) {
    TForm_ContourLayout dialog(&Graph, Page, Graph);
    PlaceFormNextToControl(&Graph, &dialog, 3);
    RunModal(dialog);
  };
}

int32_t& TForm_ContourLayout::LastPage() {
  // One value shared by all instances, modal or embedded, and kept until the program ends.
  static int32_t page = 0;
  return page;
}

TForm_ContourLayout::TForm_ContourLayout(QWidget* Owner, int32_t Page, TQGraph_Contour& Graph, bool Embedded)
    : TForm_GraphLayoutBase(Owner, Embedded, Graph, true), G_(Graph), Embedded_(Embedded) {
  setWindowTitle("Contour Layout");
  SetHelpContext(1400);
  build();
  // Page is a code and not a tab index. Code 6, for example, names no axis, so with LastPage() at
  // 2 the Grid tab opens.
  const int32_t tab = Page == 0 ? tab_xAxis : Page == 1 ? tab_yAxis : Page == 4 ? tab_zAxis : LastPage();
  PageControl->setCurrentIndex(std::clamp(tab, 0, PageControl->count() - 1));
  // Connected after the first tab is set, so opening on a requested page does not overwrite the
  // page last used.
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { LastPage() = I; });
  Reload();
}

// Pages have to be added in the order of the tab_ constants, because those are used as tab
// indexes. The signals are connected at the end, when the widgets they name exist.
void TForm_ContourLayout::build() {
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  // Makes a page holding a group box with a decimals spinner, stores the spinner through the
  // reference, and returns the page and the box's grid so that the caller can add rows from row 1
  // on.
  const auto axisTab = [&](const char* Title, const char* Caption, QSpinBox*& Spinner) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QVBoxLayout(tab);
    auto* box = new QGroupBox(Caption, tab);
    auto* b = new QGridLayout(box);
    b->addWidget(new QLabel("Decimals", box), 0, 0);
    Spinner = DecimalsSpinner(box);
    b->addWidget(Spinner, 0, 1);
    b->setColumnStretch(2, 1);
    l->addWidget(box);
    PageControl->addTab(tab, Title);
    return std::pair{tab, b};
  };
  auto [xTab, xBox] = axisTab("x-Axis", "x-axis, horizontal abscissa", Spinner_xDecimals);
  Check_NumbersCentered = new QCheckBox("Number legends centered", xTab);
  xBox->addWidget(Check_NumbersCentered, 1, 0, 1, 2);
  Check_LogDynAbscissa = new QCheckBox("Density of log-axis depends on size: Abscissa", xTab);
  xBox->addWidget(Check_LogDynAbscissa, 2, 0, 1, 3);
  // The cast holds because axisTab gave the page a QVBoxLayout.
  static_cast<QVBoxLayout*>(xTab->layout())->addStretch(1);
  auto [yTab, yBox] = axisTab("y-Axis", "y-axis, vertical axis of the curves' parameter", Spinner_yDecimals);
  (void)yBox;
  static_cast<QVBoxLayout*>(yTab->layout())->addStretch(1);

  // Grid
  auto* grid = new QWidget(PageControl);
  auto* gl = new QVBoxLayout(grid);
  auto* gridBox = new QGroupBox("Grid layout", grid);
  auto* gbl = new QHBoxLayout(gridBox);
  gbl->addWidget(new QLabel("Grid &style", gridBox));
  Combo_GridStyle = new QComboBox(gridBox);
  Combo_GridStyle->addItem("Lines", 0);
  Combo_GridStyle->addItem("Ticks", 1);
  gbl->addWidget(Combo_GridStyle, 1);
  gl->addWidget(gridBox);
  Radio_Sizing = AddSizingBox(*grid, *gl, NEd_AspectRatio);
  gl->addWidget(NewLegendTextBox(*grid, "Show BodeType in ordinate legend", Combo_UnitBrackets, Check_ShowBodeType));
  auto* orient = new QGroupBox("Axis legend orientation", grid);
  auto* ol = new QHBoxLayout(orient);
  Radio_LegendLayout = RadioGroup(orient, ol, {"Horizonal layout", "Vertical layout"});
  gl->addWidget(orient);
  auto* header = new QGroupBox("Header alignment", grid);
  auto* hl = new QHBoxLayout(header);
  Radio_HeaderAlign = RadioGroup(header, hl, {"Header left aligned", "Header centered"});
  gl->addWidget(header);
  gl->addStretch(1);
  PageControl->addTab(grid, "Grid");

  // Misc
  const TLayoutMiscPage misc = AddMiscPage(false, "Show markers");
  Check_IconTransparent = misc.IconTransparent;
  Combo_IconCorner = misc.IconCorner;

  // z-Axis: decimals, contour drawing, colour map
  auto [zTab, zBox] = axisTab("z-Axis", "z-axis, values shown as colours", Spinner_zDecimals);
  (void)zBox;
  auto* zl = static_cast<QVBoxLayout*>(zTab->layout());
  auto* drawBox = new QGroupBox("Contour drawing", zTab);
  auto* dl = new QHBoxLayout(drawBox);
  Combo_ContourType = new QComboBox(drawBox);
  Combo_ContourType->addItems({"Colors only", "Outlines only", "Colors + outlines", "None (contour markers only)"});
  dl->addWidget(Combo_ContourType, 1);
  Check_LevelNumbers = new QCheckBox("Show level numbers", drawBox);
  // Hidden, yet still loaded by Reload and written by generalChanged, so the stored setting
  // survives a visit to the form.
  Check_LevelNumbers->setVisible(false);
  dl->addWidget(Check_LevelNumbers);
  zl->addWidget(drawBox);
  auto* mapBox = new QGroupBox("Colors", zTab);
  auto* mb = new QVBoxLayout(mapBox);
  List_ColorMaps = new QListWidget(mapBox);
  // The delegate keeps references to these two members, so it paints their present contents after
  // each refill.
  InstallColorMapDrawer(List_ColorMaps, ItemMaps_, Working_);
  mb->addWidget(List_ColorMaps, 1);
  Button_Select = new QPushButton("&Select", mapBox);
  mb->addWidget(Button_Select, 0, Qt::AlignLeft);
  zl->addWidget(mapBox, 1);

  // The bar below the pages.
  AddBar(*main, {[this] { rangeClicked(); }, [this] { legendsClicked(); }, [this] { stylesClicked(); },
                 [this] { return Embedded_; }});
  ConnectColorMapList(List_ColorMaps, Button_Select, ItemMaps_, [this] { SelectColorMap(); });
  ConnectAspectRatio(true);

  const auto general = [this] { generalChanged(); };
  for (QComboBox* c : {Combo_GridStyle, Combo_UnitBrackets, Combo_ContourType, Combo_IconCorner})
    connect(c, &QComboBox::currentIndexChanged, this, general);
  for (QButtonGroup* g : {Radio_Sizing, Radio_LegendLayout, Radio_HeaderAlign})
    connect(g, &QButtonGroup::idToggled, this, [this](int, bool On) {
      // A change of choice toggles two buttons, one off and one on; reacting to the one going on
      // stores the change once.
      if (On) generalChanged();
    });
  for (QCheckBox* c : {Check_ShowBodeType, Check_LevelNumbers, Check_ShowIcon, Check_IconTransparent})
    connect(c, &QCheckBox::toggled, this, general);
  connect(Spinner_xDecimals, &QSpinBox::valueChanged, this, [this] { decimalsChanged(ai_X); });
  connect(Spinner_yDecimals, &QSpinBox::valueChanged, this, [this] { decimalsChanged(ai_Y); });
  connect(Spinner_zDecimals, &QSpinBox::valueChanged, this, [this] { decimalsChanged(ai_Value); });
  // The code -1 stands for the centring box, which belongs to no single axis format.
  connect(Check_NumbersCentered, &QCheckBox::toggled, this, [this] { decimalsChanged(-1); });
  connect(Check_LogDynAbscissa, &QCheckBox::toggled, this, [this](bool On) {
    if (Updating_) return;
    G_.SetLogDensityDynamic(0, On);
    G_.Changed();
  });
  connect(Check_ShowMarkers, &QCheckBox::toggled, this, [this] {
    // The graph call flips its state instead of taking a value, so without the guard a Reload that
    // changes the box would invert the setting.
    if (!Updating_) G_.ToggleMarkersVisible();
  });
  connect(Check_ShowAnnotations, &QCheckBox::toggled, this, [this] {
    if (!Updating_) G_.ToggleAnnotsVisible();
  });
}

// Updating_ has to be set before the first control is touched, since the setters emit the same
// signals as the user's changes. It is cleared as the last step.
void TForm_ContourLayout::Reload() {
  Updating_ = true;
  ShowStyleName();
  const auto& L = G_.Layout();
  // The style is looked up by item data; a value the combo does not hold shows the first entry.
  const int gi = Combo_GridStyle->findData(L.General.GridStyle[gk_Contour]);
  Combo_GridStyle->setCurrentIndex(gi >= 0 ? gi : 0);
  // Sizing values above 1 share the second button: 2 is shown as 1.
  CheckRadio(Radio_Sizing, std::min(1, L.General.Sizing));
  NEd_AspectRatio->SetValue(L.General.AspectRatio);
  Check_LogDynAbscissa->setChecked(G_.GetLogDensityDynamic(0));
  CheckRadio(Radio_LegendLayout, L.General.LegendOrientation);
  CheckRadio(Radio_HeaderAlign, L.General.HeaderAlignment);
  Combo_UnitBrackets->setCurrentIndex(L.General.UnitBrackets);
  Check_ShowBodeType->setChecked(L.General.ShowBodeType);
  const std::pair<QSpinBox*, int32_t> spinners[] = {
      {Spinner_xDecimals, ai_X}, {Spinner_yDecimals, ai_Y}, {Spinner_zDecimals, ai_Value}};
  for (const auto& [s, axis] : spinners) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(axis, true, f);
    s->setValue(f.Decimals);
  }
  Check_NumbersCentered->setChecked(L.General.XLegendsCentered);
  // Clamped to the four entries, so a stored 5 shows as the last one.
  Combo_ContourType->setCurrentIndex(std::clamp(L.Contours.ContourType, 0, 3));
  Check_LevelNumbers->setChecked(L.Contours.ShowLevelNumbers);
  // Without a selected map in the layout, Working_ keeps what it held.
  if (L.Contours.SelectedMap) Working_.Assign(L.Contours.SelectedMap.get());
  // The list offers the form's own copies. fillColorList has to follow, because it rebuilds
  // ItemMaps_ from these lists.
  CopyContourColorList(L.Contours.InternalMaps, Internal_);
  CopyContourColorList(L.Contours.FileMaps, FileMaps_);
  FileName_ = L.Contours.MapFileName;
  // The graph stores the hidden state and the box shows the visible one, hence the negation.
  Check_ShowMarkers->setChecked(!G_.HideMarkers);
  Check_ShowAnnotations->setChecked(!G_.HideAnnots);
  Check_ShowIcon->setChecked(L.UserIcons.ShowIcon);
  Check_IconTransparent->setChecked(L.UserIcons.Transparent);
  Combo_IconCorner->setCurrentIndex(std::clamp(L.UserIcons.Corner, 0, 3));
  fillColorList();
  enableRules();
  Label_Err->clear();
  Updating_ = false;
}

void TForm_ContourLayout::fillColorList() {
  // Filling blocks the list's signals, so the button state comes from the return value here.
  Button_Select->setEnabled(FillColorMapListWidget(List_ColorMaps, ItemMaps_, Working_, Internal_, FileMaps_, FileName_));
}

// The aspect ratio can be edited with sizing choice 1, and the icon controls need an icon assigned
// under 1 or 2. It reads the radio group, so it must run after the group is set.
void TForm_ContourLayout::enableRules() {
  NEd_AspectRatio->setEnabled(Radio_Sizing->checkedId() == 1);
  const auto& icons = G_.Layout().UserIcons;
  const bool icon = IsUserIconAssigned(icons, 1) || IsUserIconAssigned(icons, 2);
  for (QWidget* w : std::initializer_list<QWidget*>{Check_ShowIcon, Check_IconTransparent, Combo_IconCorner})
    w->setEnabled(icon);
}

void TForm_ContourLayout::SelectColorMap() {
  const int row = List_ColorMaps->currentRow();
  if (row < 0 || size_t(row) >= ItemMaps_.size() || ItemMaps_[size_t(row)] == nullptr) return;
  const TContourColor* map = ItemMaps_[size_t(row)];
  // A row can stand for Working_ itself, which needs no copying.
  if (map != &Working_) Working_.Assign(map);
  if (G_.Layout().Contours.SelectedMap) G_.Layout().Contours.SelectedMap->Assign(&Working_);
  // Refilled after Working_ has changed, so that the "Selected" mark, found by comparing names,
  // moves to the new row. This replaces the entries of ItemMaps_, so map is not used from here on.
  fillColorList();
  G_.SetColorMap(Working_);
  G_.Changed();
}

// Serves many controls with one handler: it stores the whole group and not just the control that
// changed. That is harmless because Reload has put the stored values into the others.
void TForm_ContourLayout::generalChanged() {
  if (Updating_) return;
  enableRules();
  Label_Err->clear();
  // A running edit delay is cancelled before the controls are read.
  Timer_Edit->stop();
  auto& L = G_.Layout();
  if (Combo_GridStyle->currentIndex() >= 0) L.General.GridStyle[gk_Contour] = Combo_GridStyle->currentData().toInt();
  StoreSizing();
  // Combos and radio groups report -1 when nothing is chosen; max turns that into 0.
  L.General.UnitBrackets = std::max(0, Combo_UnitBrackets->currentIndex());
  L.General.ShowBodeType = Check_ShowBodeType->isChecked();
  L.General.LegendOrientation = std::max(0, Radio_LegendLayout->checkedId());
  L.General.HeaderAlignment = std::max(0, Radio_HeaderAlign->checkedId());
  L.Contours.ContourType = std::max(0, Combo_ContourType->currentIndex());
  L.Contours.ShowLevelNumbers = Check_LevelNumbers->isChecked();
  if (L.Contours.SelectedMap) L.Contours.SelectedMap->Assign(&Working_);
  L.UserIcons.ShowIcon = Check_ShowIcon->isChecked();
  L.UserIcons.Transparent = Check_IconTransparent->isChecked();
  L.UserIcons.Corner = std::max(0, Combo_IconCorner->currentIndex());
  G_.Changed();
}

void TForm_ContourLayout::decimalsChanged(int32_t Axis) {
  if (Updating_) return;
  // Keeps the form's handlers quiet while the graph takes the new format.
  Updating_ = true;
  if (Axis < 0) {
    G_.Layout().General.XLegendsCentered = Check_NumbersCentered->isChecked();
  } else {
    TGraphLegendFormatRec f;
    // The format is read, changed in Decimals alone and written back, so its other fields keep
    // their values.
    G_.GetLegendFormat(Axis, true, f);
    f.Decimals = (Axis == ai_X ? Spinner_xDecimals : Axis == ai_Y ? Spinner_yDecimals : Spinner_zDecimals)->value();
    G_.SetLegendFormat(Axis, f);
  }
  Updating_ = false;
  G_.Refresh(0);
}

void TForm_ContourLayout::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  // Rows are painted to the width of the item rectangle, so the whole viewport is redrawn at the
  // new size.
  List_ColorMaps->viewport()->update();
}

// A change of tab made here also becomes the page last used, since the signal is already
// connected.
void TForm_ContourLayout::ShowOnPage(int32_t Page) {
  if (Page == 0) PageControl->setCurrentIndex(tab_xAxis);
  else if (Page == 1) PageControl->setCurrentIndex(tab_yAxis);
  else if (Page == 4) PageControl->setCurrentIndex(tab_zAxis);
  show();
  raise();
}

void TForm_ContourLayout::legendsClicked() {
  // The hook may be unset; the graph is marked changed just when the legends dialog reports
  // acceptance.
  if (ContourGraphDialogs().Legends && ContourGraphDialogs().Legends(G_, 1)) G_.Changed();
}

void TForm_ContourLayout::rangeClicked() {
  if (RaiseOwningDialog()) return;
  const int tab = PageControl->currentIndex();
  // Turns the tab index back into a page code: z gives 4, and the Grid and Misc tabs give 6.
  G_.ShowRangeDialog(tab == tab_xAxis ? 0 : tab == tab_yAxis ? 1 : tab == tab_zAxis ? 4 : 6);
}

void TForm_ContourLayout::stylesClicked() {
  // A value still waiting for its delay is stored first, so the style dialog starts from what the
  // controls show.
  ApplyPendingEdit();
  const int32_t result = ShowAssignLayoutStyleDialog(G_);
  if (result == 0) return;
  Reload();
  // Zero left early without reloading. A positive result keeps the form open with the reloaded
  // values, and a negative one closes it.
  if (result > 0) return;
  // The embedded form is hidden, because the range dialog that owns it shows the same object again
  // later.
  if (Embedded_) hide();
  else reject();
}

}  // namespace kelo
