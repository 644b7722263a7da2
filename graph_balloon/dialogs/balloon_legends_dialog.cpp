#include "graph_balloon/dialogs/balloon_legends_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "graph_balloon/qgraph_ballon.h"

namespace kelo {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr int32_t kAxes[2] = {ai_X, ai_Value};
constexpr const char* kDbHint = "Note: Currently the fundamental unit is not visible because Bode-Type is set to dB-Level.";

std::string trimmed(const std::string& S) {
  const auto b = S.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return S.substr(b, S.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

// ====================================================================== legends

int32_t& TForm_BallonLegends::LastPage() {
  static int32_t page = 0;
  return page;
}

TForm_BallonLegends::TForm_BallonLegends(QWidget* Owner, int32_t Page, TQGraph_Ballon& Graph)
    : TForm_HelpBase(Owner), G_(Graph), Page_(Page) {
  setWindowTitle("Edit Legends");
  SetHelpContext(1420);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);

  auto* graphTab = new QWidget(PageControl);
  auto* gl = new QGridLayout(graphTab);
  gl->addWidget(new QLabel("Caption", graphTab), 0, 0);
  NEd_GraphCaption = new QLineEdit(graphTab);
  gl->addWidget(NEd_GraphCaption, 0, 1);
  auto* note = new QLabel(
      "Caption of Graph.\rOn the screen it forms the window header and the tree-list entry. On printing an additional "
      "header-line is output.",
      graphTab);
  note->setWordWrap(true);
  gl->addWidget(note, 1, 0, 1, 2);
  gl->setRowStretch(2, 1);
  PageControl->addTab(graphTab, "Graph");

  const char* tabs[2] = {"Axis", "Values"};
  const char* boxes[2] = {"Angular grid", "Ordinate"};
  const char* siblings[2] = {"Assign to sibling as well", "Assign to siblings as well"};
  for (size_t a = 0; a < 2; ++a) {
    auto* tab = new QWidget(PageControl);
    auto* l = new QGridLayout(tab);
    l->addWidget(new QLabel(boxes[a], tab), 0, 0, 1, 3);
    l->addWidget(new QLabel("Legend", tab), 1, 0);
    Edit_Legend[a] = new QLineEdit(tab);
    l->addWidget(Edit_Legend[a], 1, 1, 1, 2);
    l->addWidget(new QLabel("Units", tab), 2, 0);
    Combo_Units[a] = new QComboBox(tab);
    InstallComboItemDrawer(Combo_Units[a], DrawUnitTypeComboItem);
    l->addWidget(Combo_Units[a], 2, 1);
    auto* fill = new QPushButton("&Auto", tab);
    l->addWidget(fill, 2, 2);
    connect(fill, &QPushButton::clicked, this, [this, a] { PutQuantityNameInEdit(Combo_Units[a], Edit_Legend[a]); });
    Check_Siblings[a] = new QCheckBox(siblings[a], tab);
    Check_Siblings[a]->setVisible(G_.HasScalingToSiblings());
    l->addWidget(Check_Siblings[a], 3, 1, 1, 2);
    if (a == 1) {
      Label_dBLevelHint = new QLabel(kDbHint, tab);
      Label_dBLevelHint->setWordWrap(true);
      l->addWidget(Label_dBLevelHint, 4, 0, 1, 3);
    }
    l->setColumnStretch(1, 1);
    l->setRowStretch(5, 1);
    PageControl->addTab(tab, tabs[a]);
  }
  FillUnitTypeCombos({Combo_Units[0], Combo_Units[1]}, 0);
  PageControl->setTabVisible(tab_Graph, G_.HasCaptionEvents());
  connect(PageControl, &QTabWidget::currentChanged, this, [](int I) { LastPage() = I; });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  main->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
}

void TForm_BallonLegends::Fill() {
  const bool caption = G_.HasCaptionEvents();
  if (caption) {
    std::string text;
    G_.GetGraphCaption(text);
    NEd_GraphCaption->setText(Q(text));
  }
  for (size_t a = 0; a < 2; ++a) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(kAxes[a], true, f);
    SelectUnitTypeInCombo(Combo_Units[a], f.UnitType);
    Edit_Legend[a]->setText(Q(f.LegendText));
  }
  Label_dBLevelHint->setVisible(IsLevelDBBodeType(G_.GetDisplayType()));
  int32_t tab = LastPage();
  QLineEdit* focus = nullptr;
  if (Page_ == 1) tab = tab_Axis, focus = Edit_Legend[0];
  else if (Page_ == 5) tab = tab_Values, focus = Edit_Legend[1];
  if (tab == tab_Graph && !caption) tab = tab_Axis;
  PageControl->setCurrentIndex(std::clamp(tab, 0, PageControl->count() - 1));
  if (PageControl->currentIndex() == tab_Graph) focus = NEd_GraphCaption;
  if (focus) focus->setFocus();
}

void TForm_BallonLegends::Apply() {
  if (G_.HasCaptionEvents()) G_.SetGraphCaption(trimmed(NEd_GraphCaption->text().toStdString()));
  for (size_t a = 0; a < 2; ++a) {
    TGraphLegendFormatRec f;
    G_.GetLegendFormat(kAxes[a], true, f);
    const int32_t unit = GetSelectedUnitType(Combo_Units[a]);
    if (unit >= 0) f.UnitType = unit;
    f.LegendText = trimmed(Edit_Legend[a]->text().toStdString());
    G_.SetLegendFormat(kAxes[a], f);
    if (Check_Siblings[a]->isVisible() && Check_Siblings[a]->isChecked()) G_.DoLegendsToSiblings(kAxes[a]);
  }
  G_.Refresh(0);
  G_.SetModified();
}

// ====================================================================== properties

TBallonPropertyTexts BallonPropertyTexts(TQGraph_Ballon& Graph) {
  TBallonPropertyTexts t;
  const TBallonData& d = Graph.Data();
  const auto line = [](std::string& Text, const std::string& Line) { Text += Line + "\n"; };
  line(t.Origin, "Origin");
  line(t.Origin, "");
  line(t.Origin, "  Name = " + d.Name);
  line(t.Origin, "  Title = " + trimmed(d.Title));
  if (d.DateTime != 0.0) line(t.Origin, "  Date = " + DateTimeText(d.DateTime));
  t.History = "Process history\n\n" + d.Notes;

  const int32_t display = Graph.GetDisplayType();
  const TBalloonScalingRec s = d.GetScaling();
  line(t.Data, "Data properties");
  line(t.Data, "");
  line(t.Data, "  Directions = " + std::to_string(d.GetPointCount()));
  line(t.Data, "  Triangles = " + std::to_string(d.GetTriangleCount()));
  line(t.Data, "  Complex = " + std::string(d.IsComplex() ? "yes" : "no"));
  line(t.Data, "  Abscissa = " + FormatValueWithUnit(6, d.GetAbscissaUnit(), false, d.GetAbscissa(), false));
  line(t.Data, "  Domain = " + DomainText(s.Domain));
  line(t.Data, "  Level type = " + DBLevelTypeCaption(s.LevelType, " "));
  line(t.Data, "  Level reference = " + FloatToStrGeneral(true, s.LevelRef));
  line(t.Data, "  Bode type = " + BodeTypeText(display));
  line(t.Data, "  Units = " + UnitSymbolText(d.GetValueUnit(), false, 1));

  line(t.Integrals, "Integral over the sphere");
  line(t.Integrals, "");
  if (d.GetTriangleCount() > 0 && d.HasPoints()) {
    double sum = 0.0, area = 0.0;
    try {
      d.IntegrateSquare(false, sum, area, d.GetAbscissa());
      line(t.Integrals, "  At " + FormatValueWithUnit(6, d.GetAbscissaUnit(), false, d.GetAbscissa(), false));
      line(t.Integrals, "  Integral of |value|^2 / 2 = " + FloatToStrGeneral(false, sum));
      line(t.Integrals, "  Area of the mesh = " + FloatToStrGeneral(false, area) + " (sphere 4 pi = 12.566)");
    } catch (const std::exception& E) {
      line(t.Integrals, std::string("  ") + E.what());
    }
  } else {
    line(t.Integrals, "  No meshed balloon");
  }
  return t;
}

int32_t& TForm_BallonProperty::LastPage() {
  static int32_t page = 0;
  return page;
}

TForm_BallonProperty::TForm_BallonProperty(TQGraph_Ballon& Graph) : TForm_HelpBase(&Graph), G_(Graph) {
  setWindowTitle("Balloon Data Properties");
  SetHelpContext(2020);
  resize(520, 420);
  auto* main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  const auto memo = [&](const char* Title) {
    auto* m = new QPlainTextEdit(PageControl);
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

void TForm_BallonProperty::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  const TBallonPropertyTexts t = BallonPropertyTexts(G_);
  Memo_Origin->setPlainText(Q(t.Origin));
  Memo_History->setPlainText(Q(t.History));
  Memo_Data->setPlainText(Q(t.Data));
  Memo_Integrals->setPlainText(Q(t.Integrals));
  PageControl->setCurrentIndex(std::clamp(LastPage(), 0, PageControl->count() - 1));
  if (QWidget* w = PageControl->currentWidget()) w->setFocus();
}

void TForm_BallonProperty::done(int R) {
  LastPage() = PageControl->currentIndex();
  TForm_HelpBase::done(R);
}

}  // namespace kelo
