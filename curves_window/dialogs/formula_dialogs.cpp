/*
 * Implements two dialogs that take a formula for the values or the abscissae of curves and
 * contours, with helpers that derive variable names, data kinds and the explanatory text. In the
 * ordinate dialog, a change of formula or calculation mode runs followFormula, which parses the
 * text and selects the level type the result would have. This goes on only while FLevelFollows is
 * set, and a level type picked by the user ends it. FFilling mutes the handlers while code changes
 * the controls. Both dialogs refuse OK for a blank formula.
 */
#include "curves_window/dialogs/formula_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "curvedata/model/graph_curve.h"
#include "curvedata/processing/formula_calc.h"
#include "curves_window/core/create_thread_base.h"
#include "foundation/core/utils.h"
#include "foundation/formula/parser.h"
#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"
#include "foundation/ui/combos.h"
#include "foundation/ui/formulaeditor.h"

namespace kelo {

// Gives "x" followed by one name per curve in list order, such as "x, A, B" for curves named A and
// B. An empty list gives just "x"; the pointers must not be null.
std::string CurveFormulaVariables(const std::vector<TCurveDataGraph*>& Curves) {
  std::string names = "x";
  for (const TCurveDataGraph* c : Curves) names += ", " + FormulaCurveName(*c);
  return names;
}

// Starts from the first curve and lets each field fall back on its own when another curve differs,
// so mixed references do not affect the domain. A fallback sticks: references 2, 3 and 3 become
// 1.0 at the second curve and stay 1.0 at the third. An empty list returns a default record.
TDataKindRec CommonDataKind(const std::vector<TCurveDataGraph*>& Curves) {
  TDataKindRec dk;
  if (Curves.empty()) return dk;
  Curves.front()->GetDataKind(dk);
  for (const TCurveDataGraph* c : Curves) {
    TDataKindRec other;
    c->GetDataKind(other);
    if (other.Domain != dk.Domain) dk.Domain = dom_Other;
    if (other.DBLevelType != dk.DBLevelType) dk.DBLevelType = 0;
    if (other.Reference != dk.Reference) dk.Reference = 1.0;
  }
  return dk;
}

// Degree 1, within 1e-6, or an unknown degree keeps the curves' common kind. Another degree, such
// as 2 or 0, no longer fits their level type and reference, so the result gets dbl_Peak with
// reference 1.0 and keeps only the domain.
TDataKindRec FormulaResultKind(const TDataKindRec& Common, bool Known, double Degree) {
  if (!Known || std::fabs(Degree - 1.0) < 1e-6) return Common;
  return TDataKindRec{Common.Domain, dbl_Peak, 1.0};
}

// Joins what is calculated, which part of the data is used and what comes out. Kind 2 is tested
// before Contour and, apart from a full complex calculation, before Complex, so its own wording
// wins in those cases.
std::string OrdinateInfoText(int32_t Kind, bool Contour, bool Complex, int32_t Mode) {
  std::string first;
  if (Kind == 2)
    first = "N->1, calculation on referenced curves. Result is a single new curve.";
  else if (Contour)
    first = "Modification of values. Variable for each point is \"z\".";
  else
    first = "N->N, modification of each curve. Variable for each curve is \"z\".";
  std::string second;
  if (Complex && Mode == bt_Complex)
    second = "Complex calculation.";
  else if (Kind == 2)
    second = "Calculation using the " + BodeTypeText(Mode) + " part.";
  else if (Complex)
    second = "Calculation on the " + BodeTypeText(Mode) + " part only.";
  else
    second = "Calculation with " + BodeTypeText(Mode) + ".";
  return first + " " + second + " " + (Complex ? "Result is complex." : "Result is real");
}

namespace {

// The lower part both dialogs share: the information label, the formula
// editor in its panel, the buttons.
void addFormulaArea(TForm_CalcBase* Dialog, QVBoxLayout* Layout, QLabel*& Info, QWidget*& Panel,
                    TForm_NumParser*& Editor) {
  Info = new QLabel(Dialog);
  Info->setObjectName("Label_Info");
  Info->setWordWrap(true);
  Layout->addWidget(Info);
  Panel = new QWidget(Dialog);
  Panel->setObjectName("Panel_Formula");
  auto* l = new QVBoxLayout(Panel);
  l->setContentsMargins(0, 0, 0, 0);
  Panel->setMinimumSize(420, 220);
  Layout->addWidget(Panel, 1);
  Editor = new TForm_NumParser(Panel);
  Editor->setObjectName("Editor");
  Editor->SetMode(4, -1);
  AddDialogButtons(Dialog, Layout);
}

// A blank formula starts nothing, and the editor says why.
bool formulaGiven(TForm_NumParser* Editor) {
  if (!TrimText(Editor->GetFormulaText()).empty()) return true;
  // The exception object is never thrown; it is built only to get the parser's own message text.
  Editor->ShowParserMessage(ENumParser(SFormulaEmpty).Message);
  Editor->FocusFormula();
  return false;
}

}  // namespace

// ---------------------------------------------------------------- TForm_CalcOrdi

TForm_CalcOrdi::TForm_CalcOrdi(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcOrdi");
  SetTitle(TargetIsContourForm() ? "Calculate Values" : "Calculate with Curves");
  setWindowTitle("Calculate Ordinate");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout();
  auto combo = [this, g](int Col, const char* Name, const char* Caption) {
    auto* l = new QLabel(QString::fromUtf8(Caption), this);
    auto* c = new QComboBox(this);
    c->setObjectName(Name);
    l->setBuddy(c);
    g->addWidget(l, 0, Col);
    g->addWidget(c, 1, Col);
    return c;
  };
  Combo_CalcMode = combo(0, "Combo_CalcMode", "&Calculation mode");
  Combo_LevelType = combo(1, "Combo_LevelType", "&Level type");
  Combo_DomainType = combo(2, "Combo_DomainType", "&Domain type");
  FillLevelTypeCombo(Combo_LevelType, false);
  // The order matters: the index is stored directly as the domain in GetParams and set from it in
  // SetParams.
  Combo_DomainType->addItems({"(other)", "Time", "Frequency"});
  lay->addLayout(g);
  addFormulaArea(this, lay, Label_Info, Panel_Formula, Editor);
  // Clearing and refilling the list in fillModes also changes the index, hence the FFilling test.
  connect(Combo_CalcMode, &QComboBox::currentIndexChanged, this, [this] {
    if (FFilling) return;
    updateInfo();
    followFormula();
  });
  // Qt emits activated only for a choice made by the user, so the selections made by followFormula
  // do not switch the following off.
  connect(Combo_LevelType, &QComboBox::activated, this, [this] { FLevelFollows = false; });
  connect(Editor->Memo_Formula(), &QPlainTextEdit::textChanged, this, [this] {
    if (!FFilling) followFormula();
  });
  resize(560, 460);
}

// Works out the kind the result would have from the target's curves, the selected mode and the
// formula's degree in those curves. Returns false and leaves Kind untouched if the formula does
// not parse.
bool TForm_CalcOrdi::formulaDataKind(const std::string& Formula, TDataKindRec& Kind) const {
  const std::vector<TCurveDataGraph*> curves = TargetCurves(*this);
  const TDataKindRec common = CommonDataKind(curves);
  const int32_t mode = Combo_CalcMode->currentData().toInt();
  std::unique_ptr<TNumParser> parser;
  try {
    parser = ParseFormulaWith(variableNames(), Formula);
  } catch (const std::exception&) {
    return false;
  }
  double degree = 1.0;
  const bool known =
      FormulaCurvesDegree(*parser, std::vector<const TCurveDataGraph*>(curves.begin(), curves.end()), mode, degree);
  Kind = FormulaResultKind(common, known, degree);
  return true;
}

void TForm_CalcOrdi::followFormula() {
  if (!FLevelFollows) return;
  TDataKindRec dk;
  // A half-typed formula usually does not parse; the level type then stays as it was until the
  // text makes sense again.
  if (!formulaDataKind(Editor->GetFormulaText(), dk)) return;
  // The old flag is restored rather than cleared, because SetParams calls this while it is still
  // filling.
  const bool was = FFilling;
  FFilling = true;
  SelectLevelTypeInCombo(dk.DBLevelType, Combo_LevelType);
  FReference = dk.Reference;
  FFilling = was;
}

// Offers six modes for complex data and only real and dB for real data. The mode is kept as item
// data, so list positions carry no meaning.
void TForm_CalcOrdi::fillModes(int32_t Mode) {
  const bool was = FFilling;
  FFilling = true;
  Combo_CalcMode->clear();
  const bool complex = HasComplexData();
  const std::vector<int32_t> modes =
      complex ? std::vector<int32_t>{bt_Real, bt_Ampl, bt_LeveldB, bt_Imag, bt_Phase, bt_Complex}
              : std::vector<int32_t>{bt_Real, bt_LeveldB};
  for (int32_t m : modes) {
    const std::string text = m == bt_Complex ? "Real + Imaginary (complex)" : BodeTypeText(m);
    Combo_CalcMode->addItem(QString::fromStdString(text), m);
  }
  // The first part of a two-part type, the complex calculation kept for complex data.
  const int32_t want = complex && Mode == bt_Complex ? bt_Complex : BodeTypePart(Mode, 1);
  const int i = Combo_CalcMode->findData(want);
  // A mode that is not on offer falls back to the first entry, the real part. This can happen when
  // a mode stored for complex data meets real data.
  Combo_CalcMode->setCurrentIndex(i >= 0 ? i : 0);
  FFilling = was;
}

// The answer depends on FKind, so SetParams must store the kind before asking for the names.
std::string TForm_CalcOrdi::variableNames() const {
  if (TargetIsContourForm()) return "x, y, z";
  if (FKind == 2) return CurveFormulaVariables(TargetCurves(*this));
  return "x, z";
}

void TForm_CalcOrdi::updateInfo() {
  const int32_t mode = Combo_CalcMode->currentData().toInt();
  Label_Info->setText(
      QString::fromStdString(OrdinateInfoText(FKind, TargetIsContourForm(), HasComplexData(), mode)));
}

void TForm_CalcOrdi::SetParams(int32_t Kind, const TWekFormulaParamOrdiRec& Rec) {
  FFilling = true;
  FKind = Kind;
  fillModes(Rec.Kind);
  TDataKindRec dk = Rec.DataKind;
  const bool blank = TrimText(Rec.Formula).empty();
  // With no formula yet, the stored kind says nothing about these curves, so their common kind is
  // shown instead.
  if (blank) dk = CommonDataKind(TargetCurves(*this));
  SelectLevelTypeInCombo(dk.DBLevelType, Combo_LevelType);
  FReference = dk.Reference;
  Combo_DomainType->setCurrentIndex(std::clamp(dk.Domain, 0, 2));
  const int32_t help = Kind == 2 ? 1810 : 1820;
  SetHelpContext(help);
  Editor->SetHelpContext(help);
  Editor->SetFormula(Rec.Formula, variableNames());
  // The level type of an n->1 result follows its formula, unless a stored one
  // differs from what the formula makes (a choice of the user's).
  FLevelFollows = false;
  if (Kind == 2 && !TargetIsContourForm()) {
    TDataKindRec formulaKind;
    FLevelFollows = blank || (formulaDataKind(Rec.Formula, formulaKind) && formulaKind.DBLevelType == dk.DBLevelType &&
                              formulaKind.Reference == dk.Reference);
  }
  // The editor's change signal was muted while the formula was set, so the level type is brought
  // into line here. The mode list and the editor text must be in place by now, as both are read.
  followFormula();
  FFilling = false;
  updateInfo();
}

// Follows the formula once more so that the level type matches the final text. The reference has
// no control of its own: it is written only while following, otherwise Rec keeps the one it came
// with.
void TForm_CalcOrdi::GetParams(TWekFormulaParamOrdiRec& Rec) {
  Rec.Kind = Combo_CalcMode->currentData().toInt();
  followFormula();
  Rec.DataKind.DBLevelType = GetSelectedLevelType(Combo_LevelType);
  if (FLevelFollows) Rec.DataKind.Reference = FReference;
  // No selection has index -1 and is stored as 0, "(other)".
  Rec.DataKind.Domain = std::max(0, Combo_DomainType->currentIndex());
  Rec.Formula = TrimText(Editor->GetFormulaText());
}

std::string TForm_CalcOrdi::GetVariableNames() const { return Editor->VariableNames(); }

void TForm_CalcOrdi::ShowParserMessage(const std::string& Text) { Editor->ShowParserMessage(Text); }

// Rejects only a blank formula; syntax is not checked at this point.
bool TForm_CalcOrdi::ValidateInput() { return formulaGiven(Editor); }

// Brings the dialog into line with changed target data, keeping the current mode if it is still
// offered. fillModes mutes the combo's handler, so the text and level type are updated explicitly,
// after the new modes are in place.
void TForm_CalcOrdi::DataChanged() {
  fillModes(Combo_CalcMode->currentData().toInt());
  Editor->SetVariableNames(variableNames());
  updateInfo();
  followFormula();
}

// ---------------------------------------------------------------- TForm_CalcAbsc

TForm_CalcAbsc::TForm_CalcAbsc(TForm_Wek_Base* Window, TCalcTarget* Target) : TForm_CalcBase(Window, Target) {
  setObjectName("Form_CalcAbsc");
  SetTitle("Calculate Abscissa");
  setWindowTitle("Calculate Abscissa");
  auto* lay = new QVBoxLayout(this);
  addFormulaArea(this, lay, Label_Info, Panel_Formula, Editor);
  resize(520, 400);
}

// Kind 20 means the y axis and other kinds the x axis, but only a contour target shows the
// difference in the text; for curves the label is the same.
void TForm_CalcAbsc::SetParams(const std::string& Formula, const std::string& VariableNames, int32_t Kind) {
  FKind = Kind;
  Editor->SetFormula(Formula, VariableNames);
  const int32_t help = Kind == 20 ? 1840 : 1830;
  SetHelpContext(help);
  Editor->SetHelpContext(help);
  if (TargetIsContourForm())
    Label_Info->setText(Kind == 20 ? "Modification of y-axis." : "Modification of x-axis.");
  else
    Label_Info->setText("Modification of abscissae of each selected curve.");
}

std::string TForm_CalcAbsc::GetFormula() const { return TrimText(Editor->GetFormulaText()); }
std::string TForm_CalcAbsc::GetVariableNames() const { return Editor->VariableNames(); }
void TForm_CalcAbsc::ShowParserMessage(const std::string& Text) { Editor->ShowParserMessage(Text); }
bool TForm_CalcAbsc::ValidateInput() { return formulaGiven(Editor); }

}  // namespace kelo
