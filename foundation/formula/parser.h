#pragma once
// The formula parser: a formula text is parsed once into statements (term
// lists, compiled to a postfix program) and then evaluated as often as the
// caller wants after setting the run-time variables. All values are complex.
//
// Calling order: create; DeclareConstants; AddFormulaText; then per point
// SetConstantReal / SetConstantComplex for each variable and EvaluateReal or
// EvaluateComplex. A parser belongs to one thread; evaluation allocates nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/core/objlist.h"
#include "foundation/core/types.h"
#include "foundation/formula/functions.h"

namespace kelo {

// A named complex value: a run-time variable or a program-wide constant.
struct TConstTerm {
  std::string Name;
  TComplex Value;
};

class TConstList : public TObjList<TConstTerm> {
 public:
  TConstTerm* AddConst(std::string_view Name, const TComplex& Value = {});
  // Without regard to case; nullptr when none.
  TConstTerm* FindConst(std::string_view Name) const;
};

// The program-wide named constants (empty unless someone adds to it); the
// identifier lookup consults it after the statements and before the variables.
TConstList& GlobalFormulaConstants();

class TNumParserBase;
class TFormulaTermsBase;

// Classes of a term.
enum TFormulaTermClass : int32_t {
  ftcNumber = 1,
  ftcBracket = 2,
  ftcFormula = 4,
  ftcFunction = 5,
  ftcAdd = 6,
  ftcSub = 7,
  ftcMul = 8,
  ftcDiv = 9,
  ftcPow = 10,
  ftcVariable = 11,
};

using TFormulae = TObjList<TFormulaTermsBase>;

// One element of a statement, in reading order.
struct TFormulaTerm {
  int32_t Kind = 0;  // function index for function terms, 3 formula reference, 2 bracket
  TComplex Value;
  bool Imaginary = false;
  int32_t Sign = 1;
  int32_t Class = 0;
  const TFormulaTermsBase* Formula = nullptr;  // an earlier statement (Class 4)
  std::unique_ptr<TFormulae> Arguments;        // argument expressions (brackets)
  TConstTerm* Variable = nullptr;              // a run-time variable (Class 11)
};

// The terms of one statement (or of one bracket argument).
class TFormulaTermsBase : public TObjList<TFormulaTerm> {
 public:
  explicit TFormulaTermsBase(TNumParserBase* Parser) : FParser(Parser) {}
  ~TFormulaTermsBase() override = default;

  const std::string& Name() const { return FName; }
  TNumParserBase* Parser() const { return FParser; }
  // A non-empty Name must read as an identifier, else "Reserved expression used
  // as function name (%s)".
  virtual void SetName(std::string_view Name);
  virtual void Evaluate() = 0;

  TComplex Value;  // result of the last evaluation, 0 before

 protected:
  std::string FName;
  TNumParserBase* FParser;
};

// One operation of a compiled statement.
struct TFormulaOp {
  uint8_t Code = 0;
  uint8_t Sign = 0;      // 1: negate the result
  uint8_t Imaginary = 0; // 1: multiply the result by j
  int32_t Func = 0;
  int32_t Count = 0;
  const TComplex* Source = nullptr;
  TComplex Value;
};

class TFormulaTerms final : public TFormulaTermsBase {
 public:
  using TFormulaTermsBase::TFormulaTermsBase;
  // Reads Expression into terms (bracket arguments become nested term lists).
  void Parse(std::string_view Expression, std::string_view StatementName, int32_t Level = 0);
  // Turns the terms into the postfix program that Evaluate runs.
  void Compile();
  void Evaluate() override {
    if (!EvaluateReal()) EvaluateComplexCode();
  }

  const std::vector<TFormulaOp>& Code() const { return FCode; }
  int32_t StackDepth() const { return FStackDepth; }

 private:
  friend class TFormulaCompiler;
  friend class TFormulaBulk;
  // Runs the program on real numbers alone when it can give no other result
  // than the complex run: false (nothing done) when an operation or an operand
  // could make a value complex or not finite.
  bool EvaluateReal();
  void EvaluateComplexCode();
  std::vector<TFormulaOp> FCode;
  std::vector<const TComplex*> FRealSources;  // the operands read, when every operation is real
  bool FRealCode = false;
  std::vector<std::pair<std::string, std::string>> FErrors;  // deferred errors: text, argument
  int32_t FStackDepth = 0;
};

class TNumParserBase {
 public:
  TNumParserBase() = default;
  virtual ~TNumParserBase() = default;
  TNumParserBase(const TNumParserBase&) = delete;
  TNumParserBase& operator=(const TNumParserBase&) = delete;

  // Every blank-separated word becomes a run-time variable with value 0.
  // Call before AddFormulaText: references are resolved while parsing.
  void DeclareConstants(std::string_view Names);
  // Parses a whole text. CaretPos 0 takes all of it; a 1-based CaretPos only
  // the block between the lines of "___" around it.
  void AddFormulaText(std::string_view Text, int32_t CaretPos = 0);
  // One statement; skipped when Name is a declared variable.
  void AddFormula(std::string_view Name, std::string_view Expression);
  virtual void CreateTerms(std::string_view Expression, std::string_view Name);

  TFormulaTermsBase* FindFormula(std::string_view Name) const;
  int32_t FormulaCount() const { return FFormulae.Count(); }
  std::string FormulaName(int32_t Index) const { return FFormulae.Items(Index)->Name(); }
  TComplex FormulaValue(int32_t Index) const { return FFormulae.Items(Index)->Value; }

  TConstList& Constants() { return FConstants; }
  TFormulae& Formulae() { return FFormulae; }
  TFormulaTransferFuns& TransferFuns() { return FTransferFuns; }
  // Operand room shared by the statements of this parser.
  TComplex* Stack() { return FStack.data(); }
  double* RealStack() { return FRealStack.data(); }
  void ReserveStack(int32_t Depth);

 protected:
  TConstList FConstants;
  TFormulae FFormulae;
  TFormulaTransferFuns FTransferFuns;
  std::vector<TComplex> FStack;
  std::vector<double> FRealStack;

 private:
  // Statement names in lower case, for a lookup that does not grow with the
  // text. Brought up to date from the list on each search (statements are
  // only appended; a list that changed otherwise is indexed anew).
  mutable std::unordered_map<std::string, TFormulaTermsBase*> FNameIndex;
  mutable int32_t FIndexed = 0;
  mutable const TFormulaTermsBase* FLastIndexed = nullptr;
};

// A variable that TNumParser::EvaluateMany sets from arrays: to {Re[i], Im[i]}
// at point i ({Re[i], 0} without Im).
struct TFormulaColumn {
  TConstTerm* Var = nullptr;  // null: the column is left out
  const double* Re = nullptr;
  const double* Im = nullptr;
};

class TFormulaBulk;

// What a text without any statement (blank, or only comments) gets told.
extern const char* const SFormulaEmpty;  // "empty, nothing to calculate"

class TNumParser : public TNumParserBase {
 public:
  void CreateTerms(std::string_view Expression, std::string_view Name) override;
  // False for a text without any statement: evaluating it would fail.
  bool HasStatements() const { return !FRun.empty(); }

  // Set a declared variable; false when Name is not declared (case ignored).
  bool SetConstantComplex(std::string_view Name, const TComplex& Value);
  bool SetConstantReal(std::string_view Name, double X);
  // The variable itself, for callers that set it many times (nullptr when not declared).
  TConstTerm* FindConstant(std::string_view Name) const { return FConstants.FindConst(Name); }

  // Clears a pending Escape, evaluates every statement in order and gives the last one's value.
  void EvaluateComplex(TComplex& Result);
  TComplex EvaluateComplex();
  double EvaluateReal();
  // Count points at once, as Count calls of EvaluateComplex with the columns'
  // variables set to each point's values would give them (the same values, the
  // same error at the same point, the variables and statements left at the last
  // point): Out[i] takes point i's value. Each operation runs over many points
  // in turn. After an error Out holds the values of the ManyDone() points before it.
  void EvaluateMany(std::span<const TFormulaColumn> Columns, int64_t Count, TComplex* Out);
  int64_t ManyDone() const { return FManyDone; }

  TNumParser();
  ~TNumParser() override;

 private:
  std::vector<TFormulaTerms*> FRun;  // the statements in order, for the evaluation loop
  std::unique_ptr<TFormulaBulk> FBulk;  // EvaluateMany's plan and working room, made on first use
  int64_t FManyDone = 0;
};

}  // namespace kelo
