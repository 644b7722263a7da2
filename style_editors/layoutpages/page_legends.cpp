/*
 * Builds the page for axis legends and moves its values between a TGraphStyle_Layout and the
 * controls. The constructor works from a table of nine axes, and showValues and StorePage run over
 * the resulting Axes entries, addressing the style by graph kind and axis. LoadPage must fill the
 * unit lists before showValues can select from them. Edits end in changed and tab switches in
 * tabChanged; both stay silent while FLoading is raised, as it is whenever the page fills its own
 * controls.
 */
#include "style_editors/layoutpages/page_legends.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/text/strings.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/edits.h"
#include "graph/range/axis_records.h"
#include "graph/style/graph_style_layout.h"
#include "style_editors/layoutpages/page_sizes.h"

namespace kelo {

namespace {

// Buttons get the ids 0, 1, 2 and so on in the order of the captions. These ids are what the style
// stores, so captions must not be reordered. The box owns both the buttons and the returned group.
QButtonGroup* radioGroup(QGroupBox* Box, std::initializer_list<const char*> Captions) {
  auto* l = new QVBoxLayout(Box);
  auto* g = new QButtonGroup(Box);
  int id = 0;
  for (const char* c : Captions) {
    auto* r = new QRadioButton(c, Box);
    g->addButton(r, id++);
    l->addWidget(r);
  }
  return g;
}

void check(QButtonGroup* G, int Id) {
  // An id without a button changes nothing, so a value out of range leaves the group as it was.
  if (QAbstractButton* b = G->button(Id)) b->setChecked(true);
}

}  // namespace

int& TForm_Style_LayoutLegends::RememberedTab() {
  // Shared by all instances of the page. tabChanged writes it at each switch by the user, and
  // LoadPage reads it.
  static int tab = 0;
  return tab;
}

TForm_Style_LayoutLegends::TForm_Style_LayoutLegends(QWidget* Parent)
    : TForm_Style_LayoutBase("Axis Legends", Parent) {
  setObjectName("Form_Style_LayoutLegends");
  SetHelpContext(2110);
  // Creates the tab widget and the check box and hands them back through the first two arguments.
  // It must come first, since PageControl is the parent of the sheets made below.
  QWidget* content = MakeTabsWithCheck(PageControl, Check_EnforceLegends, "Check_EnforceLegends",
                                       "&Enforce Units and Legends",
                                       "If checked then import-engine cannot alter Units and Legends. ");
  ArrangeLayoutPage(this, MakeResetPanel("Reset \"%s\" to ancestor-style \"%s\""), content);

  // ---- Layout
  auto* layout = new QWidget(PageControl);
  auto* ll = new QGridLayout(layout);
  auto* units = new QGroupBox("Legend textual layout", layout);
  auto* ul = new QGridLayout(units);
  ul->addWidget(new QLabel("Format of Units", units), 0, 0);
  Combo_UnitBrackets = new QComboBox(units);
  Combo_UnitBrackets->setObjectName("Combo_UnitBrackets");
  // The index in this list is the stored UnitBrackets value, 0 to 3.
  Combo_UnitBrackets->addItems({"Hide units", "Just units", "Parentheses", "Square brackets"});
  ul->addWidget(Combo_UnitBrackets, 0, 1);
  Check_ShowBodeType = new QCheckBox("Show BodeType in ordinate legends", units);
  Check_HorizLegendCentered = new QCheckBox("x-axis number legends centered", units);
  ul->addWidget(Check_ShowBodeType, 1, 0, 1, 2);
  ul->addWidget(Check_HorizLegendCentered, 2, 0, 1, 2);
  ll->addWidget(units, 0, 0, 1, 2);
  auto* orient = new QGroupBox("Axis legend orientation", layout);
  Radio_LegendLayout = radioGroup(orient, {"Horizonal layout", "Vertical layout"});
  ll->addWidget(orient, 1, 0);
  auto* header = new QGroupBox("Header alignment", layout);
  Radio_HeaderAlign = radioGroup(header, {"Header left aligned", "Header centered"});
  ll->addWidget(header, 1, 1);
  auto* note = new QLabel(
      "Note, Header is only visible if embedded in \"Export as Picture\" or in Editor. On test-graph switch to "
      "\"Picture\" mode in order to display the header.",
      layout);
  note->setWordWrap(true);
  ll->addWidget(note, 2, 0, 1, 2);
  ll->setRowStretch(3, 1);
  PageControl->addTab(layout, "Layout");

  // ---- the axes
  struct AxisDef {
    int32_t Kind, Axis;
    const char* Tab;
    const char* Label;
    const char* Prefix;
    bool ShowAlways;
  };
  // One row for each axis, in the order of the tabs. Prefix becomes part of the object names, so
  // "CA_x" gives "Combo_CA_xUnits". ShowAlways says whether the axis gets the "Show axis always"
  // box, which three of the nine do.
  const AxisDef defs[9] = {
      {gk_Cartesian, ai_X, "x-Axis", "x-axis, horizontal abscissa", "CA_x", false},
      {gk_Cartesian, ai_Left, "zL-Axis", "zL-axis, left ordinate", "CA_zL", true},
      {gk_Cartesian, ai_Right, "zR-Axis", "zR-axis, right ordinate", "CA_zR", true},
      {gk_Polar, ai_X, "Angular", "Angular axis", "PO_x", false},
      {gk_Polar, ai_Left, "zL-Axis", "zL-axis, left ordinate", "PO_zL", false},
      {gk_Polar, ai_Right, "zR-Axis", "zR-axis, right ordinate", "PO_zR", true},
      {gk_Contour, ai_X, "x-Axis", "x-axis, horizontal abscissa", "CO_x", false},
      {gk_Contour, ai_Y, "y-Axis", "y-axis, vertical abscissa", "CO_y", false},
      {gk_Contour, ai_Value, "z-Axis", "z-axis, ordinate", "CO_z", false},
  };
  // The table is indexed by graph kind further down, so gk_Cartesian, gk_Polar and gk_Contour must
  // have the values 0, 1 and 2 in this order.
  QTabWidget** kinds[3] = {&PageControl_Cartesian, &PageControl_Polar, &PageControl_Contour};
  const char* kindNames[3] = {"Cartesian", "Polar", "Contour"};
  for (int k = 0; k < 3; ++k) {
    *kinds[k] = new QTabWidget(PageControl);
    PageControl->addTab(*kinds[k], kindNames[k]);
  }
  for (size_t i = 0; i < 9; ++i) {
    const AxisDef& d = defs[i];
    // The kind and axis are kept with the controls, because showValues and StorePage need them to
    // find the matching legend format in a style.
    TAxisControls& a = Axes[i];
    a.GraphKind = d.Kind;
    a.Axis = d.Axis;
    QTabWidget* tabs = *kinds[d.Kind];
    auto* sheet = new QWidget(tabs);
    auto* g = new QGridLayout(sheet);
    const QString p = QString::fromLatin1(d.Prefix);
    auto* box = new QGroupBox(d.Label, sheet);
    auto* bl = new QGridLayout(box);
    bl->addWidget(new QLabel("Units", box), 0, 0);
    a.Combo_Units = new QComboBox(box);
    a.Combo_Units->setObjectName("Combo_" + p + "Units");
    InstallComboItemDrawer(a.Combo_Units, DrawUnitTypeComboItem);
    bl->addWidget(a.Combo_Units, 0, 1, 1, 2);
    bl->addWidget(new QLabel("Legend", box), 1, 0);
    a.Edit_Legend = new TYDEdit(box);
    a.Edit_Legend->setObjectName("Edit_" + p + "Legend");
    bl->addWidget(a.Edit_Legend, 1, 1);
    a.Button_FillLegend = new QPushButton("&Auto", box);
    a.Button_FillLegend->setObjectName("Button_" + p + "FillLegend");
    bl->addWidget(a.Button_FillLegend, 1, 2);
    bl->addWidget(new QLabel("Decimals", box), 2, 0);
    a.Spinner_Deci = new QSpinBox(box);
    a.Spinner_Deci->setObjectName("Spinner_" + p + "Deci");
    // QSpinBox holds values to its range, so a stored 20 would show as 15 and be stored as 15.
    a.Spinner_Deci->setRange(0, 15);
    bl->addWidget(a.Spinner_Deci, 2, 1, Qt::AlignLeft);
    if (d.ShowAlways) {
      a.Check_ShowAlways = new QCheckBox("Show axis always", box);
      a.Check_ShowAlways->setObjectName("CheckBox_" + p + "DefRangeActive");
      bl->addWidget(a.Check_ShowAlways, 3, 0, 1, 3);
    }
    bl->setColumnStretch(1, 1);
    g->addWidget(box, 0, 0);
    // The type of the right ordinate is one setting for the whole style, so its group is built
    // once, on the sheet of the Cartesian right axis.
    if (d.Kind == gk_Cartesian && d.Axis == ai_Right) {
      auto* right = new QGroupBox("Right ordinate axis type", sheet);
      Radio_CA_RightOrdi = radioGroup(right, {"Coupled to left ordinate", "Detached - full length",
                                              "Detached - lower half", "Detached - upper half"});
      g->addWidget(right, 1, 0);
      connect(Radio_CA_RightOrdi, &QButtonGroup::idClicked, this, [this] { changed(); });
    }
    g->setRowStretch(2, 1);
    tabs->addTab(sheet, d.Tab);

    connect(a.Combo_Units, qOverload<int>(&QComboBox::activated), this, [this] { changed(); });
    // Unlike activated and textEdited, valueChanged is also sent when code sets the value. The
    // FLoading test in changed keeps showValues from reporting an edit here.
    connect(a.Spinner_Deci, qOverload<int>(&QSpinBox::valueChanged), this, [this] { changed(); });
    connect(a.Edit_Legend, &QLineEdit::textEdited, this, [this] { changed(); });
    if (a.Check_ShowAlways) connect(a.Check_ShowAlways, &QCheckBox::clicked, this, [this] { changed(); });
    // The index is captured by value and Axes is read when the button is clicked, so nothing
    // refers to the loop's locals.
    connect(a.Button_FillLegend, &QPushButton::clicked, this, [this, i] {
      PutQuantityNameInEdit(Axes[i].Combo_Units, Axes[i].Edit_Legend);
      // Text set by code does not send textEdited, so the change is reported by hand.
      changed();
    });
  }

  connect(Combo_UnitBrackets, qOverload<int>(&QComboBox::activated), this, [this] { changed(); });
  for (QCheckBox* c : {Check_ShowBodeType, Check_HorizLegendCentered})
    connect(c, &QCheckBox::clicked, this, [this] { changed(); });
  for (QButtonGroup* g : {Radio_HeaderAlign, Radio_LegendLayout})
    connect(g, &QButtonGroup::idClicked, this, [this] { changed(); });
  // Connected after all tabs exist, because adding the first tab to a QTabWidget already sends
  // currentChanged. The inner tab widgets are connected too, so moving between two axes reports
  // their graph kind again.
  for (QTabWidget* t : {PageControl, PageControl_Cartesian, PageControl_Polar, PageControl_Contour})
    connect(t, &QTabWidget::currentChanged, this, [this] { tabChanged(); });
}

void TForm_Style_LayoutLegends::LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor) {
  TForm_Style_LayoutBase::LoadPage(Working, Ancestor);
  UpdateResetPanel();
  {
    TPageLoadingScope loading(FLoading);
    std::vector<QComboBox*> combos;
    // All nine unit lists are gathered and filled in one call. This happens in a loading scope of
    // its own, which ends before showValues opens the next.
    for (const TAxisControls& a : Axes) combos.push_back(a.Combo_Units);
    FillUnitTypeCombos(combos, 0);
  }
  showValues(*Working);
  // Without this scope, setCurrentIndex would reach tabChanged and report a graph kind while the
  // page is still loading.
  TPageLoadingScope loading(FLoading);
  PageControl->setCurrentIndex(std::clamp(RememberedTab(), 0, PageControl->count() - 1));
}

void TForm_Style_LayoutLegends::showValues(const TGraphStyle_Layout& S) {
  TPageLoadingScope loading(FLoading);
  Check_EnforceLegends->setChecked(S.Legends.EnforceLegends);
  check(Radio_LegendLayout, S.General.LegendOrientation);
  check(Radio_HeaderAlign, S.General.HeaderAlignment);
  // An unknown value gives -1, no selection, and StorePage then leaves the style's value alone.
  Combo_UnitBrackets->setCurrentIndex(S.General.UnitBrackets >= 0 && S.General.UnitBrackets < 4 ? S.General.UnitBrackets : -1);
  Check_ShowBodeType->setChecked(S.General.ShowBodeType);
  Check_HorizLegendCentered->setChecked(S.General.XLegendsCentered);
  for (const TAxisControls& a : Axes) {
    TGraphLegendFormatRec f;
    S.GetLegendFormat(a.GraphKind, a.Axis, f);
    a.Spinner_Deci->setValue(f.Decimals);
    // The selection is dropped first, so the unit of the style shown before can't remain if the
    // new one is not found in the list.
    a.Combo_Units->setCurrentIndex(-1);
    SelectUnitTypeInCombo(a.Combo_Units, f.UnitType);
    a.Edit_Legend->setText(QString::fromStdString(f.LegendText));
    // The pointer is null for axes without this box.
    if (a.Check_ShowAlways) a.Check_ShowAlways->setChecked(f.ShowAlways);
  }
  check(Radio_CA_RightOrdi, S.General.RightOrdinateMode);
}

void TForm_Style_LayoutLegends::ResetPage() { showValues(*GetSourceStyle(true)); }

void TForm_Style_LayoutLegends::StorePage(TGraphStyle_Layout& Style) {
  Style.Legends.EnforceLegends = Check_EnforceLegends->isChecked();
  // checkedId is -1 when no button is checked. The value in the style is then kept, here and for
  // the other two groups.
  if (Radio_LegendLayout->checkedId() >= 0) Style.General.LegendOrientation = Radio_LegendLayout->checkedId();
  if (Radio_HeaderAlign->checkedId() >= 0) Style.General.HeaderAlignment = Radio_HeaderAlign->checkedId();
  if (Combo_UnitBrackets->currentIndex() >= 0) Style.General.UnitBrackets = Combo_UnitBrackets->currentIndex();
  Style.General.ShowBodeType = Check_ShowBodeType->isChecked();
  Style.General.XLegendsCentered = Check_HorizLegendCentered->isChecked();
  for (const TAxisControls& a : Axes) {
    TGraphLegendFormatRec f;
    // The current format is read first and then changed, so fields this page doesn't show keep
    // their values. For an axis without a "Show axis always" box, that includes ShowAlways.
    Style.GetLegendFormat(a.GraphKind, a.Axis, f);
    f.Decimals = a.Spinner_Deci->value();
    f.UnitType = GetSelectedUnitType(a.Combo_Units);
    // Spaces around the legend are removed, so a text of spaces alone is stored as empty.
    f.LegendText = TrimText(a.Edit_Legend->text().toStdString());
    if (a.Check_ShowAlways) f.ShowAlways = a.Check_ShowAlways->isChecked();
    Style.SetLegendFormat(a.GraphKind, a.Axis, f);
  }
  if (Radio_CA_RightOrdi->checkedId() >= 0) Style.General.RightOrdinateMode = Radio_CA_RightOrdi->checkedId();
}

void TForm_Style_LayoutLegends::tabChanged() {
  if (FLoading) return;
  // The outer tab is remembered, not the axis tab inside it.
  RememberedTab() = PageControl->currentIndex();
  const QWidget* w = PageControl->currentWidget();
  // Passes on the graph kind that belongs to the tab. "Layout" belongs to no kind, so choosing it
  // reports nothing.
  if (w == PageControl_Cartesian) NotifyGraphKind(gk_Cartesian);
  else if (w == PageControl_Polar) NotifyGraphKind(gk_Polar);
  else if (w == PageControl_Contour) NotifyGraphKind(gk_Contour);
}

void TForm_Style_LayoutLegends::changed() {
  // The controls' signals meet here, so this single test separates edits by the user from values
  // set during loading.
  if (!FLoading) NotifyChanged();
}

}  // namespace kelo
