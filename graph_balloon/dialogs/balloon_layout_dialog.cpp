/*
 * Builds the tabbed layout window of a balloon graph and keeps its controls and the graph's layout
 * in step. showEvent and Reload copy the layout into the controls through fillControls; the
 * controls' signals carry user changes back through layoutClicked, legendFormatClicked and
 * viewFlagsChanged, which end in the graph's Changed(). Updating_ divides the two directions: it
 * must be true while controls are filled, so that the signals this raises do not write back.
 * Working_ is the dialog's own copy of the selected color map, and the color list is filled from
 * it, so fillControls has to run before fillColorList.
 */
#include "graph_balloon/dialogs/balloon_layout_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ui/dialogs.h"
#include "foundation/ui/form_parts.h"
#include "foundation/ui/procs.h"
#include "graph/dialogs/layout_dialog_bar.h"
#include "graph/dialogs/style_assign_dialogs.h"
#include "graph/style/style_manager.h"
#include "graph_balloon/dialogs/balloon_range_dialog.h"
#include "graph_balloon/qgraph_ballon.h"
#include "graph_contour/dialogs/color_map_list.h"

namespace kelo {

// One value shared by all instances, so a dialog created later opens on the page shown last. It
// lasts as long as the program runs.
int32_t& TForm_BallonLayout::LastPage() {
  static int32_t page = 0;
  return page;
}

// The owner's type decides the mode. Under a TForm_BallonRange the window is a tool window and
// Range_ points to that owner; under another owner the cast gives null and it is an ordinary
// dialog.
TForm_BallonLayout::TForm_BallonLayout(QWidget* Owner, TQGraph_Ballon& Graph)
    : TForm_HelpBase(Owner, dynamic_cast<TForm_BallonRange*>(Owner) ? Qt::Tool : Qt::Dialog),
      G_(Graph),
      Range_(dynamic_cast<TForm_BallonRange*>(Owner)) {
  setWindowTitle("Balloon Layout");
  SetHelpContext(1400);
  build();
  // Restored before the connect below and after build(): QTabWidget reports a page change when its
  // first tab is added, and a connection made earlier would overwrite the remembered page with 0.
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { LastPage() = I; });
}

// From here on the guarded handlers return before they touch the graph.
TForm_BallonLayout::~TForm_BallonLayout() { Updating_ = true; }

// Creates the controls and connects them, but loads no layout values; those arrive with the show
// event.
void TForm_BallonLayout::build() {
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  // Returns the tab, which serves as parent for the controls, and the layout that arranges them.
  const auto page = [&](const char* Title) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QVBoxLayout(tab);
    PageControl->addTab(tab, Title);
    return std::pair{tab, l};
  };

  // Legends
  auto [legTab, legL] = page("Legends");
  auto* orient = new QGroupBox("Legend orientation", legTab);
  auto* ol = new QHBoxLayout(orient);
  Radio_LegendLayout = RadioGroup(orient, ol, {"Horizonal layout", "Vertical layout"});
  legL->addWidget(orient);
  auto* header = new QGroupBox("Header alignment", legTab);
  auto* hl = new QVBoxLayout(header);
  auto* hr = new QHBoxLayout();
  Radio_HeaderAlign = RadioGroup(header, hr, {"Header left aligned", "Header centered"});
  hl->addLayout(hr);
  auto* note = new QLabel(
      "Note, an extra Header is only visible if embedded in \"Export as Picture\" or in Editor.", header);
  note->setWordWrap(true);
  hl->addWidget(note);
  legL->addWidget(header);
  auto* units = new QHBoxLayout();
  units->addWidget(new QLabel("Format of Units", legTab));
  Combo_UnitBrackets = new QComboBox(legTab);
  // The item's index is what the layout stores as UnitBrackets, so the order must stay. A fifth
  // item would also need the 0..3 clamp in fillControls widened.
  Combo_UnitBrackets->addItems({"Hide units", "Just units", "Parentheses", "Square brackets"});
  units->addWidget(Combo_UnitBrackets, 1);
  legL->addLayout(units);
  Check_ShowBodeType = new QCheckBox("Show BodeType in ordinate legend", legTab);
  legL->addWidget(Check_ShowBodeType);
  legL->addStretch(1);

  // Axis
  auto [axisTab, axisL] = page("Axis");
  auto* grid = new QHBoxLayout();
  auto* gridLabel = new QLabel("Grid &style", axisTab);
  Combo_GridStyle = new QComboBox(axisTab);
  Combo_GridStyle->addItems({"None", "Grid + Labels", "Grid only", "Labels only"});
  gridLabel->setBuddy(Combo_GridStyle);
  grid->addWidget(gridLabel);
  grid->addWidget(Combo_GridStyle, 1);
  axisL->addLayout(grid);
  Check_ShowCoordAxis = new QCheckBox("Show coordinate axis", axisTab);
  axisL->addWidget(Check_ShowCoordAxis);
  axisL->addStretch(1);

  // Values
  auto [valTab, valL] = page("Values");
  auto* dec = new QHBoxLayout();
  dec->addWidget(new QLabel("Decimals", valTab));
  Spinner_ValuesDecimals = DecimalsSpinner(valTab);
  // QSpinBox clips what is set outside its range: a format with 18 decimals would show as 15.
  Spinner_ValuesDecimals->setRange(0, 15);
  dec->addWidget(Spinner_ValuesDecimals);
  dec->addStretch(1);
  valL->addLayout(dec);
  auto* view = new QGroupBox("View Type", valTab);
  auto* vl = new QVBoxLayout(view);
  // Position i stands for bit i of the graph's view flags: Contour 1, Mesh 2, Points 4.
  const char* viewItems[3] = {"Contour", "Mesh", "Points"};
  for (int i = 0; i < 3; ++i) {
    Check_Mesh[i] = new QCheckBox(viewItems[i], view);
    vl->addWidget(Check_Mesh[i]);
  }
  valL->addWidget(view);
  Button_ExportMesh = new QPushButton("&Export mesh...", valTab);
  valL->addWidget(Button_ExportMesh, 0, Qt::AlignLeft);
  valL->addStretch(1);

  // Colors
  auto [colTab, colL] = page("Colors");
  Listbox_Colors = new QListWidget(colTab);
  InstallColorMapDrawer(Listbox_Colors, ItemMaps_, Working_);
  colL->addWidget(Listbox_Colors, 1);
  Button_Select = new QPushButton("&Select", colTab);
  colL->addWidget(Button_Select, 0, Qt::AlignLeft);

  // Contours
  auto [conTab, conL] = page("Contours");
  auto* kind = new QGroupBox("Contour type", conTab);
  auto* kl = new QVBoxLayout(kind);
  Radio_ContourType = RadioGroup(kind, kl, {"Colors only", "Outlines only", "Colors + outlines"});
  conL->addWidget(kind);
  Check_ShowLevelNumbers = new QCheckBox("Show level numbers", conTab);
  conL->addWidget(Check_ShowLevelNumbers);
  conL->addStretch(1);

  // Misc
  const TLayoutMiscPage misc = AddLayoutMiscPage(*PageControl, false, "Show markers   ");
  Check_ShowIcon = misc.ShowIcon;
  Check_UserIconTransparent = misc.IconTransparent;
  ComboBox_UserIconCorner = misc.IconCorner;
  Check_ShowMarkers = misc.ShowMarkers;
  Check_ShowAnnotations = misc.ShowAnnotations;

  // Below the pages.
  const TLayoutDialogBar bar =
      AddLayoutDialogBar(*this, *main,
                         {[this] { rangeClicked(); }, [this] { legendsClicked(); }, [this] { stylesClicked(); },
                          [this] { return Range_ != nullptr; }});
  Label_Style = bar.Style;
  Label_Err = bar.Err;
  Button_Range = bar.Range;
  Button_Legends = bar.Legends;
  Button_Styles = bar.Styles;
  connect(Button_ExportMesh, &QPushButton::clicked, this, [this] { G_.ExportMesh(); });
  ConnectColorMapList(Listbox_Colors, Button_Select, ItemMaps_, [this] { SelectColorMap(); });

  // Connected only after all controls exist and the combo boxes have their items. Adding the first
  // item moves the index from -1 to 0 and signals it, and layoutClicked reads controls from every
  // group.
  const auto layout = [this] { layoutClicked(); };
  for (QComboBox* c : {Combo_UnitBrackets, Combo_GridStyle, ComboBox_UserIconCorner})
    connect(c, &QComboBox::currentIndexChanged, this, layout);
  for (QButtonGroup* g : {Radio_LegendLayout, Radio_HeaderAlign, Radio_ContourType})
    connect(g, &QButtonGroup::idToggled, this, [this](int, bool On) {
      // A radio change signals twice, once for the button going off and once for the one going on;
      // only the second is passed on, so the graph is updated once.
      if (On) layoutClicked();
    });
  for (QCheckBox* c : {Check_ShowBodeType, Check_ShowLevelNumbers, Check_ShowIcon, Check_UserIconTransparent})
    connect(c, &QCheckBox::toggled, this, layout);
  connect(Check_ShowCoordAxis, &QCheckBox::toggled, this, [this] { legendFormatClicked(); });
  connect(Spinner_ValuesDecimals, &QSpinBox::valueChanged, this, [this] { legendFormatClicked(); });
  for (QCheckBox* c : Check_Mesh) connect(c, &QCheckBox::toggled, this, [this] { viewFlagsChanged(); });
  // The call passes no state, so it must run only on a user's click. Without the guard, filling
  // the box from HideMarkers would itself trigger a toggle. The annotations box below works the
  // same way.
  connect(Check_ShowMarkers, &QCheckBox::toggled, this, [this] {
    if (!Updating_) G_.ToggleMarkersVisible();
  });
  connect(Check_ShowAnnotations, &QCheckBox::toggled, this, [this] {
    if (!Updating_) G_.ToggleAnnotsVisible();
  });
}

// Call with Updating_ set. Otherwise the first setter that changes a control would run
// layoutClicked, which stores all its controls, including those still holding old values, over the
// layout being read.
void TForm_BallonLayout::fillControls() {
  const auto& L = G_.Layout();
  CheckRadio(Radio_LegendLayout, L.General.LegendOrientation);
  CheckRadio(Radio_HeaderAlign, L.General.HeaderAlignment);
  // An index out of range is only shown clamped: a stored 7 appears as item 3, and the layout
  // keeps 7 until layoutClicked next stores the controls.
  Combo_UnitBrackets->setCurrentIndex(std::clamp(L.General.UnitBrackets, 0, 3));
  Check_ShowBodeType->setChecked(L.General.ShowBodeType);
  Combo_GridStyle->setCurrentIndex(std::clamp(L.General.GridStyle[gk_Balloon], 0, 3));
  Check_ShowCoordAxis->setChecked(L.General.BalloonAxes);
  TGraphLegendFormatRec f;
  G_.GetLegendFormat(ai_Value, true, f);
  Spinner_ValuesDecimals->setValue(f.Decimals);
  // Flags of 5 (binary 101) check Contour and Points and leave Mesh off.
  for (int i = 0; i < 3; ++i) Check_Mesh[i]->setChecked((G_.GetViewFlags() >> i) & 1);
  CheckRadio(Radio_ContourType, std::clamp(L.Contours.ContourType, 0, 2));
  Check_ShowLevelNumbers->setChecked(L.Contours.ShowLevelNumbers);
  Check_ShowIcon->setChecked(L.UserIcons.ShowIcon);
  Check_UserIconTransparent->setChecked(L.UserIcons.Transparent);
  ComboBox_UserIconCorner->setCurrentIndex(std::clamp(L.UserIcons.Corner, 0, 3));
  Check_ShowMarkers->setChecked(!G_.HideMarkers);
  Check_ShowAnnotations->setChecked(!G_.HideAnnots);
  // Without a selected map Working_ keeps its previous content.
  if (L.Contours.SelectedMap) Working_.Assign(L.Contours.SelectedMap.get());
  CopyContourColorList(L.Contours.InternalMaps, Internal_);
  CopyContourColorList(L.Contours.FileMaps, FileMaps_);
  FileName_ = L.Contours.MapFileName;
  enableIcons();
  Label_Err->clear();
}

// Refills on each show, because the window can be hidden and shown again after the graph has
// changed.
void TForm_BallonLayout::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  Updating_ = true;
  fillControls();
  std::string name;
  G_.GetLayoutStyleName(name);
  Label_Style->setText(name.empty() ? "(No style-name assigned)" : QString::fromStdString("Style: " + name));
  fillColorList();
  Updating_ = false;
}

// For a layout that changed without a new show event, as after a style was assigned in
// stylesClicked.
void TForm_BallonLayout::Reload() {
  Updating_ = true;
  fillControls();
  Updating_ = false;
}

// Requests a repaint of the whole list, so rows drawn for the old width are drawn anew.
void TForm_BallonLayout::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  Listbox_Colors->viewport()->update();
}

// The result of the fill decides whether Select can be used. Run again whenever Working_ changes.
void TForm_BallonLayout::fillColorList() {
  Button_Select->setEnabled(FillColorMapListWidget(Listbox_Colors, ItemMaps_, Working_, Internal_, FileMaps_, FileName_));
}

// Disabled controls keep their state, so layoutClicked still stores their values when no icon is
// assigned.
void TForm_BallonLayout::enableIcons() {
  const bool icon = IsUserIconAssigned(G_.Layout().UserIcons, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{Check_ShowIcon, Check_UserIconTransparent, ComboBox_UserIconCorner})
    w->setEnabled(icon);
}

// Stores its whole set of controls whichever one changed, and so relies on fillControls having
// loaded them all before.
void TForm_BallonLayout::layoutClicked() {
  if (Updating_) return;
  enableIcons();
  Label_Err->clear();
  auto& L = G_.Layout();
  // Qt gives -1 for a combo box without a selection and for a group with no checked button; max
  // turns that into 0 here and below.
  L.General.GridStyle[gk_Balloon] = std::max(0, Combo_GridStyle->currentIndex());
  L.General.BalloonAxes = Check_ShowCoordAxis->isChecked();
  L.General.LegendOrientation = std::max(0, Radio_LegendLayout->checkedId());
  L.General.HeaderAlignment = std::max(0, Radio_HeaderAlign->checkedId());
  L.General.UnitBrackets = std::max(0, Combo_UnitBrackets->currentIndex());
  L.General.ShowBodeType = Check_ShowBodeType->isChecked();
  // Copies into the map the layout already holds instead of replacing the object; a null map stays
  // null.
  if (L.Contours.SelectedMap) L.Contours.SelectedMap->Assign(&Working_);
  L.Contours.ContourType = std::max(0, Radio_ContourType->checkedId());
  L.Contours.ShowLevelNumbers = Check_ShowLevelNumbers->isChecked();
  L.UserIcons.ShowIcon = Check_ShowIcon->isChecked();
  L.UserIcons.Transparent = Check_UserIconTransparent->isChecked();
  L.UserIcons.Corner = std::max(0, ComboBox_UserIconCorner->currentIndex());
  G_.Changed();
}

// Serves both the axis box and the decimals spinner. The format is read first and only Decimals is
// altered, so its other fields go back as they were.
void TForm_BallonLayout::legendFormatClicked() {
  if (Updating_) return;
  Label_Err->clear();
  G_.Layout().General.BalloonAxes = Check_ShowCoordAxis->isChecked();
  TGraphLegendFormatRec f;
  G_.GetLegendFormat(ai_Value, true, f);
  // Ticking the axis box alone leaves the decimals equal, and no format is set.
  if (f.Decimals != Spinner_ValuesDecimals->value()) {
    f.Decimals = Spinner_ValuesDecimals->value();
    G_.SetLegendFormat(ai_Value, f);
  }
  // The view's settings (the coordinate axes) are taken over when the graph recomputes.
  G_.Changed();
}

// Rebuilds the flags from nothing: Contour and Points give 1 | 4 = 5, and no box checked gives 0.
void TForm_BallonLayout::viewFlagsChanged() {
  if (Updating_) return;
  uint8_t flags = 0;
  for (int i = 0; i < 3; ++i)
    if (Check_Mesh[i]->isChecked()) flags |= uint8_t(1 << i);
  G_.SetViewFlags(flags);
  G_.Changed();
}

// Row i of the list belongs to ItemMaps_[i]. A missing selection, a row with a null entry and the
// row of Working_ itself change nothing.
void TForm_BallonLayout::SelectColorMap() {
  const int row = Listbox_Colors->currentRow();
  if (row < 0 || size_t(row) >= ItemMaps_.size() || ItemMaps_[size_t(row)] == nullptr) return;
  const TContourColor* map = ItemMaps_[size_t(row)];
  if (map == &Working_) return;
  // Copied before the refill, which is handed ItemMaps_ as well; map is not used after it.
  Working_.Assign(map);
  fillColorList();
  if (G_.Layout().Contours.SelectedMap) G_.Layout().Contours.SelectedMap->Assign(&Working_);
  G_.Changed();
}

// show() alone does not bring forward a window that is already visible behind others.
void TForm_BallonLayout::ShowNonModal() {
  show();
  raise();
  activateWindow();
}

// An unset callback makes the button do nothing; the graph is told of a change only when the
// callback returns true.
void TForm_BallonLayout::legendsClicked() {
  if (!BallonGraphDialogs().Legends) return;
  if (BallonGraphDialogs().Legends(G_, 1)) G_.Changed();
}

// When the range dialog owns this window, that one is brought forward instead of opening another.
void TForm_BallonLayout::rangeClicked() {
  if (Range_) {
    Range_->show();
    Range_->raise();
    Range_->activateWindow();
    return;
  }
  if (BallonGraphDialogs().Range) BallonGraphDialogs().Range(G_, 4);
}

// A result of 1 reloads the controls and -1 also closes the window; other results leave it as it
// is.
void TForm_BallonLayout::stylesClicked() {
  const int32_t result = ShowAssignLayoutStyleDialog(G_);
  if (result == 1) {
    Reload();
  } else if (result == -1) {
    // Under the range dialog the window is only hidden and can be shown again; on its own it ends
    // as rejected.
    if (Range_) {
      Reload();
      hide();
    } else {
      reject();
    }
  }
}

}  // namespace kelo
