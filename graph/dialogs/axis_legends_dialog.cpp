/*
 * Builds a tabbed dialog from a list of axis descriptions and copies caption, legend texts and
 * units between its controls and the graph. The constructor creates the widgets, LoadLegends fills
 * them and picks the opening tab, and StoreLegends writes them back after the dialog was accepted.
 * Axes_, Edit_Legend, Combo_Unit and Check_Siblings run in parallel: index a is one axis, and its
 * tab is number a + 1 because the caption tab comes first. The graph and the caller's last-tab
 * variable are held by reference and must outlive the dialog.
 */
#include "graph/dialogs/axis_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/text/strings.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/procs.h"
#include "graph/base/qgraph_base.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TForm_AxisLegends::TForm_AxisLegends(QWidget* Owner, TQGraph_Base& Graph, int32_t Page,
                                     std::vector<TLegendAxisPage> Axes, const char* CaptionNote, int32_t& LastTab)
    : TForm_HelpBase(Owner), G_(Graph), Page_(Page), Axes_(std::move(Axes)), LastTab_(LastTab) {
  setWindowTitle("Edit Legends");
  SetHelpContext(1420);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* graphTab = new QWidget(PageControl);
  auto* gl = new QGridLayout(graphTab);
  gl->addWidget(new QLabel("Caption", graphTab), 0, 0);
  Edit_Caption = new QLineEdit(graphTab);
  gl->addWidget(Edit_Caption, 0, 1);
  if (CaptionNote) {
    auto* note = new QLabel(CaptionNote, graphTab);
    note->setWordWrap(true);
    gl->addWidget(note, 1, 0, 1, 2);
  }
  gl->setRowStretch(2, 1);
  PageControl->addTab(graphTab, "Graph");

  for (size_t a = 0; a < Axes_.size(); ++a) {
    const TLegendAxisPage& p = Axes_[a];
    auto* tab = new QWidget(PageControl);
    auto* l = new QGridLayout(tab);
    int row = 0;
    // A heading takes row 0 and moves the rest down by one; without it the legend starts in row 0.
    // Hence the running row counter instead of fixed numbers.
    if (p.Heading) l->addWidget(new QLabel(p.Heading, tab), row++, 0, 1, 3);
    l->addWidget(new QLabel("Legend", tab), row, 0);
    Edit_Legend.push_back(new QLineEdit(tab));
    l->addWidget(Edit_Legend[a], row++, 1, 1, 2);
    l->addWidget(new QLabel("Units", tab), row, 0);
    Combo_Unit.push_back(new QComboBox(tab));
    InstallComboItemDrawer(Combo_Unit[a], DrawUnitTypeComboItem);
    l->addWidget(Combo_Unit[a], row, 1);
    auto* fill = new QPushButton("&Auto", tab);
    l->addWidget(fill, row++, 2);
    // The index is captured by value because the loop variable is gone when the button is clicked.
    // The vectors are looked up at that moment, so their growth during the loop does not matter.
    connect(fill, &QPushButton::clicked, this, [this, a] { PutQuantityNameInEdit(Combo_Unit[a], Edit_Legend[a]); });
    Check_Siblings.push_back(new QCheckBox(p.Siblings, tab));
    Check_Siblings[a]->setVisible(G_.HasScalingToSiblings());
    l->addWidget(Check_Siblings[a], row++, 1, 1, 2);
    // With an empty axis list this branch is not reached and Label_dBNote stays null, which is why
    // LoadLegends tests it.
    if (a + 1 == Axes_.size()) {
      Label_dBNote =
          new QLabel("Note: Currently the fundamental unit is not visible because Bode-Type is set to dB-Level.", tab);
      Label_dBNote->setWordWrap(true);
      l->addWidget(Label_dBNote, row++, 0, 1, 3);
    }
    l->setColumnStretch(1, 1);
    l->setRowStretch(row, 1);
    PageControl->addTab(tab, p.Tab);
  }
  // Runs after the loop, when the combos of all axes exist; LoadLegends selects the units
  // afterwards.
  FillUnitTypeCombos(Combo_Unit, 0);
  // The caption tab is hidden rather than left out, so the axis tabs keep their numbers from 1 on.
  PageControl->setTabVisible(tab_Graph, G_.HasCaptionEvents());
  // Connected after the tabs were added and hidden, because those steps can change the current tab
  // and would overwrite the caller's remembered number.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int I) { LastTab_ = I; });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

void TForm_AxisLegends::LoadLegends(bool DbLevel) {
  const bool caption = G_.HasCaptionEvents();
  if (caption) {
    std::string text;
    G_.GetGraphCaption(text);
    Edit_Caption->setText(Q(text));
  }
  for (size_t a = 0; a < Axes_.size(); ++a) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(Axes_[a].Axis, true, f);
    SelectUnitTypeInCombo(Combo_Unit[a], f.UnitType);
    Edit_Legend[a]->setText(Q(f.LegendText));
  }
  if (Label_dBNote) Label_dBNote->setVisible(DbLevel);
  int32_t tab = LastTab_;
  QLineEdit* focus = nullptr;
  for (size_t a = 0; a < Axes_.size(); ++a)
    if (Page_ != 0 && Page_ == Axes_[a].Page) tab = int32_t(a) + 1, focus = Edit_Legend[a];
  // The hidden caption tab must not be opened, so the first axis tab takes its place.
  if (tab == tab_Graph && !caption) tab = 1;
  // The remembered number may come from a dialog with more tabs: 5 becomes 2 when there are three
  // tabs. If the tab changes here, the connected handler stores the new number in LastTab_.
  PageControl->setCurrentIndex(std::clamp(tab, 0, PageControl->count() - 1));
  if (PageControl->currentIndex() == tab_Graph) focus = Edit_Caption;
  if (focus) focus->setFocus();
}

void TForm_AxisLegends::StoreLegends() {
  if (G_.HasCaptionEvents()) G_.SetGraphCaption(TrimText(Edit_Caption->text().toStdString()));
  for (size_t a = 0; a < Axes_.size(); ++a) {
    TGraphLegendFormatRec f;
    // The current format is read first so that fields without a control here go back to the graph
    // unchanged.
    G_.GetLegendFormat(Axes_[a].Axis, false, f);
    const int32_t unit = GetSelectedUnitType(Combo_Unit[a]);
    // A negative result means that no unit is selected; the graph's present unit is then kept.
    if (unit >= 0) f.UnitType = unit;
    f.LegendText = TrimText(Edit_Legend[a]->text().toStdString());
    G_.SetLegendFormat(Axes_[a].Axis, f);
    if (Check_Siblings[a]->isVisible() && Check_Siblings[a]->isChecked()) G_.DoLegendsToSiblings(Axes_[a].Axis);
  }
}

}  // namespace kelo
