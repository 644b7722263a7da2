#include "graph_contour/dialogs/contour_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "curvedata/model/graph_curve_list.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_contour/control/qgraph_contour.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr int32_t kAxes[3] = {ai_X, ai_Y, ai_Value};
constexpr const char* kDbNote = "Note: Currently the fundamental unit is not visible because Bode-Type is set to dB-Level.";

std::string trimmed(const std::string& S) {
  const auto b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(" \t\r\n") - b + 1);
}

std::string joinLines(const TStringVector& Lines) {
  std::string out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) out += "\n";
    out += Lines[i];
  }
  return out;
}

}  // namespace

// ====================================================================== legends

int32_t& TForm_ContourLegends::LastTab() {
  static int32_t tab = 0;
  return tab;
}

TForm_ContourLegends::TForm_ContourLegends(QWidget* Owner, TQGraph_Contour& Graph, int32_t Page)
    : TForm_HelpBase(Owner), G_(Graph), Page_(Page) {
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
  gl->setRowStretch(1, 1);
  PageControl->addTab(graphTab, "Graph");

  const char* titles[3] = {"x-Axis", "y-Axis", "z-Axis"};
  for (size_t a = 0; a < 3; ++a) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QGridLayout(tab);
    l->addWidget(new QLabel("Legend", tab), 0, 0);
    Edit_Legend[a] = new QLineEdit(tab);
    l->addWidget(Edit_Legend[a], 0, 1, 1, 2);
    l->addWidget(new QLabel("Units", tab), 1, 0);
    Combo_Unit[a] = new QComboBox(tab);
    InstallComboItemDrawer(Combo_Unit[a], DrawUnitTypeComboItem);
    l->addWidget(Combo_Unit[a], 1, 1);
    auto* autoButton = new QPushButton("&Auto", tab);
    l->addWidget(autoButton, 1, 2);
    connect(autoButton, &QPushButton::clicked, this, [this, a] { PutQuantityNameInEdit(Combo_Unit[a], Edit_Legend[a]); });
    Check_Siblings[a] = new QCheckBox(a == 2 ? "Assign to siblings as well" : "Assign to sibling as well", tab);
    Check_Siblings[a]->setVisible(G_.HasScalingToSiblings());
    l->addWidget(Check_Siblings[a], 2, 1, 1, 2);
    if (a == 2) {
      Label_dBNote = new QLabel(kDbNote, tab);
      Label_dBNote->setWordWrap(true);
      l->addWidget(Label_dBNote, 3, 0, 1, 3);
    }
    l->setColumnStretch(1, 1);
    l->setRowStretch(4, 1);
    PageControl->addTab(tab, titles[a]);
  }
  FillUnitTypeCombos({Combo_Unit[0], Combo_Unit[1], Combo_Unit[2]}, 0);
  PageControl->setTabVisible(tab_Graph, G_.HasCaptionEvents());
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { LastTab() = I; });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

void TForm_ContourLegends::Load() {
  const bool caption = G_.HasCaptionEvents();
  if (caption) {
    std::string text;
    G_.GetGraphCaption(text);
    Edit_Caption->setText(Q(text));
  }
  for (size_t a = 0; a < 3; ++a) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(kAxes[a], true, f);
    SelectUnitTypeInCombo(Combo_Unit[a], f.UnitType);
    Edit_Legend[a]->setText(Q(f.LegendText));
  }
  const int32_t bode = G_.GetZBodeType();
  Label_dBNote->setVisible(bode == bt_LeveldB || bode == bt_LeveldB_Phase);
  int32_t tab = LastTab();
  QLineEdit* focus = nullptr;
  if (Page_ == 1) tab = tab_X, focus = Edit_Legend[0];
  else if (Page_ == 2) tab = tab_Y, focus = Edit_Legend[1];
  else if (Page_ == 5) tab = tab_Z, focus = Edit_Legend[2];
  if (tab == tab_Graph && !caption) tab = tab_X;
  PageControl->setCurrentIndex(std::clamp(tab, 0, PageControl->count() - 1));
  if (PageControl->currentIndex() == tab_Graph) focus = Edit_Caption;
  if (focus) focus->setFocus();
}

void TForm_ContourLegends::Store() {
  if (G_.HasCaptionEvents()) G_.SetGraphCaption(trimmed(Edit_Caption->text().toStdString()));
  for (size_t a = 0; a < 3; ++a) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(kAxes[a], false, f);
    const int32_t unit = GetSelectedUnitType(Combo_Unit[a]);
    if (unit >= 0) f.UnitType = unit;
    f.LegendText = trimmed(Edit_Legend[a]->text().toStdString());
    G_.SetLegendFormat(kAxes[a], f);
    if (Check_Siblings[a]->isVisible() && Check_Siblings[a]->isChecked()) G_.DoLegendsToSiblings(kAxes[a]);
  }
}

void InstallContourLegendsDialog() {
  ContourGraphDialogs().Legends = [](TQGraph_Contour& Graph, int32_t Page) {
    TForm_ContourLegends dialog(&Graph, Graph, Page);
    PlaceFormNextToControl(&Graph, &dialog, 0);
    dialog.Load();
    if (RunModal(dialog) != QDialog::Accepted) return false;
    dialog.Store();
    return true;
  };
}

// ====================================================================== properties

int32_t& TForm_ContourProperty::LastTab() {
  static int32_t tab = 0;
  return tab;
}

TForm_ContourProperty::TForm_ContourProperty(TQGraph_Contour& Graph) : TForm_HelpBase(&Graph), G_(Graph) {
  setWindowTitle("Contour Data Properties");
  SetHelpContext(2020);
  resize(520, 420);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  const auto memo = [&](const char* Title) {
    auto* m = new QPlainTextEdit(PageControl);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->document()->setDocumentMargin(8);
    PageControl->addTab(m, Title);
    return m;
  };
  Memo_Origin = memo("Origin");
  Memo_History = memo("History");
  Memo_Data = memo("Data");
  Memo_Integrals = memo("Integrals");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

void TForm_ContourProperty::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  if (TCurveDataListGraph* list = G_.GetDataList()) {
    Memo_Origin->setPlainText(Q(list->GetOriginInfoText()));
    Memo_History->setPlainText(Q("Process history\r\n\r\n" + list->History));
    TStringVector lines{"Data properties", " "};
    list->GetInfoText(lines);
    lines.push_back("  ");
    lines.push_back("  Bode type = " + BodeTypeText(G_.GetZBodeType()));
    lines.push_back("  Units = " + UnitSymbolText(G_.GetAxisUnitType(ai_Value, G_.GetZBodeType()), false, 1));
    Memo_Data->setPlainText(Q(joinLines(lines)));
    Memo_Integrals->setPlainText("Sorry, not yet implemented");
  }
  PageControl->setCurrentIndex(std::clamp(LastTab(), 0, PageControl->count() - 1));
  if (QWidget* w = PageControl->currentWidget()) w->setFocus();
}

void TForm_ContourProperty::done(int R) {
  LastTab() = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

void InstallContourPropertiesDialog() {
  ContourGraphDialogs().Properties = [](TQGraph_Contour& Graph, int32_t X, int32_t Y) {
    TForm_ContourProperty dialog(Graph);
    if (X == -1 && Y == -1)
      PlaceFormNextToControl(&Graph, &dialog, 3);
    else
      PlaceFormAtPoint(TPoint{X, Y}, &dialog, true);
    RunModal(dialog);
  };
}

}  // namespace kelo
