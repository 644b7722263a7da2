#pragma once
// The formula dialogs: "Calc curves n->1" (kind 2) and "Calc curves n->n"
// (kind 15) in TForm_CalcOrdi, "Calc x-axis" (kind 3; on contours also kind
// 20) in TForm_CalcAbsc. The window parses the formula with the dialog's
// variable names when the user starts the operation.
#include <cstdint>
#include <memory>
#include <string>

#include "app/docwin/winblock.h"
#include "proc_core/dialogs/calc_dialog_base.h"

class QComboBox;
class QWidget;

namespace kelo {

class TForm_NumParser;
class TNumParser;

// The variable names of kind 2 on curves: "x" and each curve's name in formulas.
std::string CurveFormulaVariables(const std::vector<TCurveDataGraph*>& Curves);
// The data kind the curves share (domain 0, level type 0 or reference 1.0 where they differ).
TDataKindRec CommonDataKind(const std::vector<TCurveDataGraph*>& Curves);
// "%s %s %s" of what the calculation does.
std::string OrdinateInfoText(int32_t Kind, bool Contour, bool Complex, int32_t Mode);

class TForm_CalcOrdi : public TForm_CalcBase {
 public:
  TForm_CalcOrdi(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(int32_t Kind, const TWekFormulaParamOrdiRec& Rec);
  void GetParams(TWekFormulaParamOrdiRec& Rec);
  std::string GetVariableNames() const;
  void ShowParserMessage(const std::string& Text);
  int32_t Kind() const { return FKind; }
  bool ValidateInput() override;
  void DataChanged() override;

  QComboBox* Combo_CalcMode;
  QComboBox* Combo_LevelType;
  QComboBox* Combo_DomainType;
  QLabel* Label_Info;
  QWidget* Panel_Formula;
  TForm_NumParser* Editor;

 private:
  void fillModes(int32_t Mode);
  void updateInfo();
  std::string variableNames() const;
  // The data kind of an n->1 result of the formula (FormulaResultKind); false
  // while the formula does not compile.
  bool formulaDataKind(const std::string& Formula, TDataKindRec& Kind) const;
  void followFormula();
  int32_t FKind = 15;
  bool FFilling = false;
  // The level type shown is the formula's until the user picks one.
  bool FLevelFollows = false;
  double FReference = 1.0;
};

// The data kind of "Calc curves n->1" as the formula's units make it: a value
// of the curves' own quantity (their sum, mean, or one of them: degree 1)
// keeps their common kind; a ratio of like quantities (degree 0) or any other
// power of them is a plain number, level type Peak re 1. A formula whose
// scaling cannot be told keeps the common kind.
TDataKindRec FormulaResultKind(const TDataKindRec& Common, bool Known, double Degree);

class TForm_CalcAbsc : public TForm_CalcBase {
 public:
  TForm_CalcAbsc(TForm_Wek_Base* Window, TCalcTarget* Target);
  void SetParams(const std::string& Formula, const std::string& VariableNames, int32_t Kind);
  std::string GetFormula() const;
  std::string GetVariableNames() const;
  int32_t GetOperation() const { return FKind; }
  void ShowParserMessage(const std::string& Text);
  bool ValidateInput() override;

  QLabel* Label_Info;
  QWidget* Panel_Formula;
  TForm_NumParser* Editor;

 private:
  int32_t FKind = 3;
};

// The dialog's formula parsed with its variable names; a parse error goes to
// the dialog's message pane, and nothing is returned.
std::unique_ptr<TNumParser> ParseDialogFormula(TForm_CalcOrdi& Dialog, const std::string& Formula);
std::unique_ptr<TNumParser> ParseDialogFormula(TForm_CalcAbsc& Dialog, const std::string& Formula);

}  // namespace kelo
