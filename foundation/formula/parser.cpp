#include "foundation/formula/parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "foundation/math/complex.h"
#include "foundation/text/strings.h"
#include "platform/ui_services.h"

namespace kelo {

const char* const SFormulaEmpty = "empty, nothing to calculate";

namespace {

constexpr int32_t kMaxIntPower = 64;      // larger constant powers go through pow
constexpr int32_t kMaxStack = 1000;       // operands or pending operators of one expression
constexpr int32_t kMaxNesting = 100;      // bracket levels of one statement
constexpr double kOverflow = 1e300;

enum TOpCode : uint8_t {
  opConst,
  opLoad,      // *Source, times Sign and j
  opSign,      // top times Sign and j
  opAdd,
  opSub,
  opMul,
  opDiv,
  opPow,
  opFunc,      // one-argument function on the top
  opFuncN,     // several-argument function of the top Count operands
  opRaise,     // deferred error FErrors[Count]
  opAddC,      // top op Value, in the order of opAdd .. opDiv
  opSubC,
  opMulC,
  opDivC,
  opAddV,      // top op *Source
  opSubV,
  opMulV,
  opDivV,
  opRSubC,     // Value - top
  opRDivC,     // Value / top
  opLoadAddC,  // push *Source op Value, in the order of opAdd .. opDiv
  opLoadSubC,
  opLoadMulC,
  opLoadDivC,
  opPowI,      // top to the power Count (1 .. kMaxIntPower) by multiplication
};

inline bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s) { return TrimText(s); }

// A text that reads completely as a decimal number: digits, an optional '.'
// with digits, an optional exponent.
bool ReadNumber(std::string_view s, double& value) {
  size_t i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  // ".5" gets its leading zero for from_chars.
  std::string t(s);
  if (t[0] == '.') t.insert(t.begin(), '0');
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Term class of a binary operator character; 0 for any other.
int32_t OperatorClass(char c) {
  switch (c) {
    case '+': return ftcAdd;
    case '-': return ftcSub;
    case '*': return ftcMul;
    case '/': return ftcDiv;
    case '^': return ftcPow;
    default: return 0;
  }
}

bool IsOperandEnd(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == ',' || c == '(';
}

int32_t Priority(const TFormulaTerm& t) {
  switch (t.Class) {
    case ftcAdd:
    case ftcSub: return 1;
    case ftcMul:
    case ftcDiv: return 2;
    case ftcPow: return 3;
    case ftcFunction: return 4;
    default: return 5;  // bracket
  }
}

inline bool Finite(const TComplex& z) { return std::isfinite(z.Re) && std::isfinite(z.Im); }

[[noreturn, gnu::cold]] void OperatorError(char op) {
  throw Exception(std::string("Calculation error (") + op + ")");
}

// Floating-point traps stay masked: finite operands with a result that is not
// finite are a division by zero or an overflow. Operands that are not finite
// already (a variable set so) pass through, as they do for the functions.
[[gnu::noinline, gnu::cold]] void CheckOperands(char op, TComplex a, TComplex b) {
  if (Finite(a) && Finite(b)) OperatorError(op);
}

// Inline with the rare case out of line: a call here would take the
// evaluator's operands out of their registers at every operation.
[[gnu::always_inline]] inline TComplex Checked(char op, const TComplex& r, const TComplex& a, const TComplex& b) {
  if (!Finite(r)) [[unlikely]]
    CheckOperands(op, a, b);
  return r;
}

// Smith's division: never squares the divisor's magnitude (1/1e-300 is 1e300).
[[gnu::always_inline]] inline TComplex DivideUnchecked(const TComplex& a, const TComplex& b) {
  if (b.Im == 0.0) {
    // Real by real: one division.
    if (a.Im == 0.0 && b.Re != 0.0) return {a.Re / b.Re, 0.0};
    return {a.Re / b.Re, a.Im / b.Re};
  }
  if (std::fabs(b.Re) >= std::fabs(b.Im)) {
    const double r = b.Im / b.Re;
    const double d = b.Re + b.Im * r;
    return {(a.Re + a.Im * r) / d, (a.Im - a.Re * r) / d};
  }
  const double r = b.Re / b.Im;
  const double d = b.Re * r + b.Im;
  return {(a.Re * r + a.Im) / d, (a.Im * r - a.Re) / d};
}

[[gnu::always_inline]] inline TComplex Divide(const TComplex& a, const TComplex& b) { return Checked('/', DivideUnchecked(a, b), a, b); }

inline TComplex Power(const TComplex& a, const TComplex& b) {
  if (b.Im != 0.0) throw ENumParser("Exponent is complex");
  if (std::fabs(b.Re) > kOverflow) throw ENumParser("Numerical overflow");
  return Checked('^', ComplexPowReal(a, b.Re), a, b);
}

// Reads a variable as two scalars: callers set variables a double at a time,
// and a 16-byte load right behind two 8-byte stores stalls the processor.
inline TComplex Load(const TComplex* p) {
  double re = p->Re;
#if defined(__GNUC__)
  asm("" : "+x"(re));
#endif
  return {re, p->Im};
}

[[gnu::always_inline]] inline TComplex CAdd(const TComplex& a, const TComplex& b) { return Checked('+', {a.Re + b.Re, a.Im + b.Im}, a, b); }
[[gnu::always_inline]] inline TComplex CSub(const TComplex& a, const TComplex& b) { return Checked('-', {a.Re - b.Re, a.Im - b.Im}, a, b); }
[[gnu::always_inline]] inline TComplex CMulUnchecked(const TComplex& a, const TComplex& b) {
  return {a.Re * b.Re - a.Im * b.Im, a.Im * b.Re + a.Re * b.Im};
}
[[gnu::always_inline]] inline TComplex CMul(const TComplex& a, const TComplex& b) {
  return Checked('*', CMulUnchecked(a, b), a, b);
}

// a^n for 1 <= n by squaring: several times faster than pow and, for a
// complex base, more accurate than the polar form. A real base stays real.
inline TComplex IntPowerUnchecked(const TComplex& a, int32_t n) {
  if (a.Im == 0.0) {
    double b = a.Re, r = 1.0;
    for (;;) {
      if (n & 1) r *= b;
      n >>= 1;
      if (n == 0) return {r, 0.0};
      b *= b;
    }
  }
  auto mul = [](const TComplex& x, const TComplex& y) {
    return TComplex{x.Re * y.Re - x.Im * y.Im, x.Im * y.Re + x.Re * y.Im};
  };
  TComplex b = a, r{1.0, 0.0};
  bool first = true;
  for (;;) {
    if (n & 1) {
      r = first ? b : mul(r, b);
      first = false;
    }
    n >>= 1;
    if (n == 0) return r;
    b = mul(b, b);
  }
}

// Overflow is the power's error, as with the general power.
inline TComplex IntPower(const TComplex& a, int32_t n) {
  return Checked('^', IntPowerUnchecked(a, n), a, TComplex{static_cast<double>(n), 0.0});
}

// The exponent of a constant power that IntPower takes, else 0.
inline int32_t IntExponent(const TComplex& e) {
  if (e.Im != 0.0 || !(e.Re >= 1.0 && e.Re <= kMaxIntPower) || e.Re != std::trunc(e.Re)) return 0;
  return static_cast<int32_t>(e.Re);
}

inline TComplex Binary(uint8_t code, const TComplex& a, const TComplex& b) {
  switch (code) {
    case opAdd: return CAdd(a, b);
    case opSub: return CSub(a, b);
    case opMul: return CMul(a, b);
    case opDiv: return Divide(a, b);
    default: return Power(a, b);
  }
}

}  // namespace

// --- constants ---

TConstTerm* TConstList::AddConst(std::string_view Name, const TComplex& Value) {
  auto c = std::make_unique<TConstTerm>();
  c->Name = std::string(Name);
  c->Value = Value;
  TConstTerm* raw = c.get();
  Add(std::move(c));
  return raw;
}

TConstTerm* TConstList::FindConst(std::string_view Name) const {
  for (TConstTerm* c : *this)
    if (EqualText(c->Name, Name)) return c;
  return nullptr;
}

TConstList& GlobalFormulaConstants() {
  static TConstList list;
  return list;
}

// --- statements ---

void TFormulaTermsBase::SetName(std::string_view Name) {
  const std::string name = Trim(Name);
  if (!name.empty()) {
    double v;
    const int32_t f = FunctionIndex(name);
    if (ReadNumber(name, v) || (f != 0 && f != ffConst))
      throw ENumParser("Reserved expression used as function name (%s)", name);
  }
  FName = name;
}

void TFormulaTerms::Parse(std::string_view Expression, std::string_view StatementName, int32_t Level) {
  if (Level > kMaxNesting) throw ENumParser("Format error (%s)", StatementName);
  const std::string_view s = Expression;
  size_t pos = 0;

  auto addOperator = [&](int32_t cls) {
    auto t = std::make_unique<TFormulaTerm>();
    t->Class = cls;
    Add(std::move(t));
  };
  auto signOf = [](int32_t kind) { return (kind == 1 || kind == 3) ? -1 : 1; };
  auto imagOf = [](int32_t kind) { return kind == 2 || kind == 3; };

  auto addOperand = [&](const std::string& text, int32_t kind) {
    auto t = std::make_unique<TFormulaTerm>();
    t->Sign = signOf(kind);
    t->Imaginary = imagOf(kind);
    double number;
    int32_t f = 0;
    if (ReadNumber(text, number) || (f = FunctionIndex(text)) == ffPi) {
      if (f == ffPi) number = std::numbers::pi;
      t->Class = ftcNumber;
      t->Kind = 1;
      const double v = number * t->Sign;
      t->Value = t->Imaginary ? TComplex{0.0, v} : TComplex{v, 0.0};
    } else if (f != 0 && f != ffConst) {
      if (f == ffNumber || f == ffSubst || f == ffExtConst) throw ENumParser("Reference not found (%s)", text);
      t->Class = ftcFunction;
      t->Kind = f == ffdB ? ffLPToRI : f;
    } else {
      t->Kind = 3;
      if (const TFormulaTermsBase* earlier = FParser->FindFormula(text)) {
        t->Class = ftcFormula;
        t->Formula = earlier;
      } else if (const TConstTerm* global = GlobalFormulaConstants().FindConst(text)) {
        t->Class = ftcFormula;
        t->Value = global->Value;
      } else if (TConstTerm* var = FParser->Constants().FindConst(text)) {
        t->Class = ftcVariable;
        t->Variable = var;
      } else {
        throw ENumParser("Reference not found (%s)", text);
      }
    }
    Add(std::move(t));
  };

  for (;;) {
    while (pos < s.size() && IsBlankOrControl(s[pos])) ++pos;
    if (pos >= s.size()) break;

    // Sign prefix: '+', '-' or 'j', then a further 'j' (j times j is -1).
    int32_t kind = 0;
    if (s[pos] == '+') {
      ++pos;
    } else if (s[pos] == '-') {
      kind = 1;
      ++pos;
    } else if (s[pos] == 'j') {
      kind = 2;
      ++pos;
    }
    if (pos < s.size() && s[pos] == 'j') {
      static constexpr int32_t turn[4] = {2, 3, 1, 0};
      kind = turn[kind];
      ++pos;
    }

    // The operand runs to the next operator; an exponent sign ("1e-3") does not count.
    const size_t start = pos;
    size_t q = pos;
    while (q < s.size()) {
      const char c = s[q];
      if (IsOperandEnd(c)) {
        const bool exponentSign = (c == '+' || c == '-') && q - start >= 2 && (s[q - 1] == 'e' || s[q - 1] == 'E') &&
                                  s[q - 2] >= '0' && s[q - 2] <= '9';
        if (!exponentSign) break;
      }
      ++q;
    }
    std::string operand = Trim(s.substr(start, q - start));
    const char op = q < s.size() ? s[q] : '\0';
    pos = q < s.size() ? q + 1 : q;
    if (operand.empty() && (kind == 2 || kind == 3) && op != '(') operand = "1";

    if (op == '(') {
      int32_t bracketKind = kind;
      if (!operand.empty()) {
        addOperand(operand, kind);
        bracketKind = 0;
      }
      // Content up to the matching ')'.
      int32_t nesting = 1;
      size_t close = pos;
      for (; close < s.size(); ++close) {
        if (s[close] == '(') {
          ++nesting;
        } else if (s[close] == ')' && --nesting == 0) {
          break;
        }
      }
      if (close >= s.size()) throw ENumParser("Some brackets do not fit");
      const std::string_view content = s.substr(pos, close - pos);
      pos = close + 1;
      while (pos < s.size() && IsBlankOrControl(s[pos])) ++pos;
      char after = '\0';
      if (pos < s.size()) {
        after = s[pos];
        if (!(OperatorClass(after) != 0 || after == ',')) throw ENumParser("Missing operator after closing bracket");
        ++pos;
      }

      auto bracket = std::make_unique<TFormulaTerm>();
      bracket->Class = ftcBracket;
      bracket->Kind = 2;
      bracket->Sign = signOf(bracketKind);
      bracket->Imaginary = imagOf(bracketKind);
      bracket->Arguments = std::make_unique<TFormulae>();
      int32_t inner = 0;
      size_t partStart = 0;
      for (size_t i = 0; i <= content.size(); ++i) {
        const char c = i < content.size() ? content[i] : ',';
        if (c == '(') {
          ++inner;
        } else if (c == ')') {
          --inner;
        } else if (c == ',' && inner == 0) {
          const std::string part = Trim(content.substr(partStart, i - partStart));
          partStart = i + 1;
          if (part.empty()) continue;
          auto arg = std::make_unique<TFormulaTerms>(FParser);
          arg->Parse(part, StatementName, Level + 1);
          bracket->Arguments->Add(std::move(arg));
        }
      }
      if (bracket->Arguments->Count() == 0) throw ENumParser("Argument missing (%s)", Trim(content));
      Add(std::move(bracket));
      if (after == ',') {
        addOperator(0);  // no term in the language; kept so that compiling reports it
      } else if (after != '\0') {
        addOperator(OperatorClass(after));
      }
    } else {
      if (!operand.empty()) addOperand(operand, kind);
      if (op == ',')
        addOperator(0);
      else if (op != '\0')
        addOperator(OperatorClass(op));
    }
  }
}

// Turns the operator-precedence evaluation of a statement into a postfix
// program. The order of operations depends on the terms alone, so it is
// settled once here; errors the evaluation would meet become deferred raises
// at the place where they would occur. Constant parts are computed now, and an
// operation whose one operand is a constant or a plain variable takes it
// directly; both give bit-identical results.
class TFormulaCompiler {
 public:
  explicit TFormulaCompiler(TFormulaTerms& target) : T(target), C(target.FCode) {}

  void Run() {
    C.clear();
    T.FErrors.clear();
    starts.clear();
    maxDepth = 0;
    Expr(T);
    T.FStackDepth = maxDepth;
    FindRealCode();
  }

 private:
  struct Pending {
    const TFormulaTerm* term;
    bool hasBracket;
  };

  bool Raise(const char* text, std::string_view arg = {}) {
    TFormulaOp op;
    op.Code = opRaise;
    op.Count = static_cast<int32_t>(T.FErrors.size());
    T.FErrors.emplace_back(text, std::string(arg));
    C.push_back(op);
    return false;
  }
  bool FormatError() { return Raise("Format error (%s)", T.Name()); }

  // A value whose code begins with op.
  void PushValue(const TFormulaOp& op) {
    starts.push_back(C.size());
    C.push_back(op);
    maxDepth = std::max(maxDepth, static_cast<int32_t>(starts.size()));
  }
  void EmitConst(const TComplex& v) {
    TFormulaOp op;
    op.Code = opConst;
    op.Value = v;
    PushValue(op);
  }
  void EmitLoad(const TComplex* source, int32_t sign, bool imaginary) {
    TFormulaOp op;
    op.Code = opLoad;
    op.Source = source;
    op.Sign = sign < 0;
    op.Imaginary = imaginary;
    PushValue(op);
  }

  // The value on top (index 1) or below it (index 2) is a lone constant / plain variable.
  bool IsLone(size_t index, uint8_t code) const {
    const size_t at = starts[starts.size() - index];
    const size_t next = index == 1 ? C.size() : starts[starts.size() - 1];
    return next == at + 1 && C[at].Code == code && (code != opLoad || (!C[at].Sign && !C[at].Imaginary));
  }
  TFormulaOp& TopOp() { return C[starts.back()]; }

  // Arithmetic on finite real constants and operands never leaves the reals:
  // such a program may run on doubles (see TFormulaTerms::EvaluateReal).
  void FindRealCode() {
    T.FRealCode = false;
    T.FRealSources.clear();
    for (const TFormulaOp& op : C) {
      switch (op.Code) {
        case opConst:
        case opAddC:
        case opSubC:
        case opMulC:
        case opDivC:
        case opRSubC:
        case opRDivC:
          if (op.Value.Im != 0.0 || !std::isfinite(op.Value.Re)) return;
          break;
        case opLoad:
        case opSign:
          if (op.Imaginary) return;
          break;
        case opLoadAddC:
        case opLoadSubC:
        case opLoadMulC:
        case opLoadDivC:
          if (op.Value.Im != 0.0 || !std::isfinite(op.Value.Re)) return;
          break;
        case opAdd:
        case opSub:
        case opMul:
        case opDiv:
        case opAddV:
        case opSubV:
        case opMulV:
        case opDivV:
        case opPowI: break;
        default: return;  // powers, functions, raised errors
      }
      if (op.Source != nullptr &&
          std::find(T.FRealSources.begin(), T.FRealSources.end(), op.Source) == T.FRealSources.end())
        T.FRealSources.push_back(op.Source);
    }
    T.FRealCode = !C.empty();
  }

  void EmitSign(int32_t sign, bool imaginary) {
    if (sign > 0 && !imaginary) return;
    if (IsLone(1, opConst)) {
      TopOp().Value = ApplySign(TopOp().Value, sign, imaginary);
      return;
    }
    TFormulaOp op;
    op.Code = opSign;
    op.Sign = sign < 0;
    op.Imaginary = imaginary;
    C.push_back(op);
  }

  bool ApplyBinary(const TFormulaTerm& t, size_t base) {
    if (starts.size() - base < 2) return Raise("Operator error");
    const uint8_t code = static_cast<uint8_t>(opAdd + (t.Class - ftcAdd));
    if (IsLone(1, opConst) && IsLone(2, opConst)) {
      try {
        const TComplex r = Binary(code, C[C.size() - 2].Value, C.back().Value);
        C.pop_back();
        starts.pop_back();
        TopOp().Value = r;
        return true;
      } catch (const Exception&) {
        // raised again in its place by the evaluation
      }
    }
    if (code == opPow && IsLone(1, opConst)) {
      if (const int32_t n = IntExponent(C.back().Value); n > 0) {
        TFormulaOp op;
        op.Code = opPowI;
        op.Count = n;
        C.back() = op;
        starts.pop_back();
        return true;
      }
    }
    if ((code == opAdd || code == opMul) && IsLone(2, opConst) && IsLone(1, opLoad)) {
      // "2 * x": as "x * 2" (sum and product commute exactly), one operation.
      TFormulaOp op = C[C.size() - 2];
      op.Code = static_cast<uint8_t>(opLoadAddC + (code - opAdd));
      op.Source = C.back().Source;
      C.pop_back();
      C.back() = op;
      starts.pop_back();
      return true;
    }
    if (code != opPow) {
      // Right operand a constant or a variable: the operation takes it directly.
      if (IsLone(1, opConst) || IsLone(1, opLoad)) {
        TFormulaOp op = C.back();
        const bool isConst = op.Code == opConst;
        if (isConst && IsLone(2, opLoad)) {
          // "x * 2": one operation that loads and combines.
          op.Code = static_cast<uint8_t>(opLoadAddC + (code - opAdd));
          op.Source = C[C.size() - 2].Source;
          C.pop_back();
          C.back() = op;
          starts.pop_back();
          return true;
        }
        op.Code = static_cast<uint8_t>((isConst ? opAddC : opAddV) + (code - opAdd));
        C.back() = op;
        starts.pop_back();
        return true;
      }
      // Left operand a constant: the right operand's code runs first, then the constant
      // is combined from the left ("c - top", "c / top"; sum and product commute exactly).
      if (IsLone(2, opConst)) {
        TFormulaOp op = C[starts[starts.size() - 2]];
        C.erase(C.begin() + static_cast<std::ptrdiff_t>(starts[starts.size() - 2]));
        op.Code = static_cast<uint8_t>(opAddC + (code - opAdd));
        if (code == opSub) op.Code = opRSubC;
        if (code == opDiv) op.Code = opRDivC;
        C.push_back(op);
        starts.pop_back();
        return true;
      }
    }
    TFormulaOp op;
    op.Code = code;
    C.push_back(op);
    starts.pop_back();
    return true;
  }

  bool Apply(const Pending& p, size_t base) {
    const TFormulaTerm& t = *p.term;
    switch (t.Class) {
      case ftcBracket: {
        const int32_t n = t.Arguments->Count();
        if (static_cast<int32_t>(starts.size() - base) + n > kMaxStack) return FormatError();
        for (TFormulaTermsBase* arg : *t.Arguments) {
          if (!Expr(static_cast<TFormulaTerms&>(*arg))) return false;
          EmitSign(t.Sign, t.Imaginary);
        }
        lastArgCount = n;
        return true;
      }
      case ftcFunction: {
        // A function needs its own bracket; one-argument functions exactly one argument.
        if (!p.hasBracket || starts.size() - base < 1) return FormatError();
        const int32_t n = lastArgCount;
        if (!IsMultiArgFunction(t.Kind)) {
          if (n != 1) return FormatError();
          if (IsLone(1, opConst)) {
            try {
              TopOp().Value = ApplySign(FunctionValue(t.Kind, TopOp().Value), t.Sign, t.Imaginary);
              return true;
            } catch (const Exception&) {
              // raised again in its place by the evaluation
            }
          }
          TFormulaOp op;
          op.Code = opFunc;
          op.Func = t.Kind;
          op.Sign = t.Sign < 0;
          op.Imaginary = t.Imaginary;
          C.push_back(op);
          return true;
        }
        TFormulaOp op;
        op.Code = opFuncN;
        op.Func = t.Kind;
        op.Count = n;
        op.Sign = t.Sign < 0;
        op.Imaginary = t.Imaginary;
        C.push_back(op);
        starts.resize(starts.size() - static_cast<size_t>(n - 1));
        return true;
      }
      default:
        return ApplyBinary(t, base);
    }
  }

  // Compiles one expression; its value ends up on top of the stack. False after a raise.
  bool Expr(TFormulaTerms& terms) {
    const size_t base = starts.size();
    const int32_t n = terms.Count();
    if (n == 0) return FormatError();
    std::vector<Pending> ops;
    for (int32_t i = 0; i < n; ++i) {
      const TFormulaTerm& t = *terms.Items(i);
      switch (t.Class) {
        case ftcNumber:
          EmitConst(t.Value);
          break;
        case ftcFormula:
          if (t.Formula)
            EmitLoad(&t.Formula->Value, t.Sign, t.Imaginary);
          else
            EmitConst(ApplySign(t.Value, t.Sign, t.Imaginary));
          break;
        case ftcVariable:
          EmitLoad(&t.Variable->Value, t.Sign, t.Imaginary);
          break;
        case 0:  // a comma outside brackets gives the expression no meaning
          return FormatError();
        default: {
          const Pending p{&t, t.Class == ftcFunction && i + 1 < n && terms.Items(i + 1)->Class == ftcBracket};
          const int32_t prio = Priority(t);
          if (!ops.empty() && Priority(*ops.back().term) == prio) {
            if (!Apply(ops.back(), base)) return false;
            ops.pop_back();
          } else {
            while (!ops.empty() && Priority(*ops.back().term) >= prio) {
              if (!Apply(ops.back(), base)) return false;
              ops.pop_back();
            }
          }
          ops.push_back(p);
          if (static_cast<int32_t>(ops.size()) > kMaxStack) return FormatError();
          break;
        }
      }
      if (static_cast<int32_t>(starts.size() - base) > kMaxStack) return FormatError();
    }
    while (!ops.empty()) {
      if (!Apply(ops.back(), base)) return false;
      ops.pop_back();
    }
    // Operands left without an operator ("2(3)", "Sin(1, 2)") give no sound value.
    if (starts.size() - base != 1) return FormatError();
    return true;
  }

  TFormulaTerms& T;
  std::vector<TFormulaOp>& C;
  std::vector<size_t> starts;  // code index where each pending operand's code begins
  int32_t maxDepth = 0;
  int32_t lastArgCount = 0;
};

void TFormulaTerms::Compile() { TFormulaCompiler(*this).Run(); }

void TFormulaTerms::EvaluateComplexCode() {
  // The top operand lives in a local (a register), the ones below it in the
  // parser's stack from stack[2] on; stack[1] takes the empty top of the first
  // push, and a several-argument function stores the top at depth + 1.
  TComplex* sp = FParser->Stack();
  TComplex top{0.0, 0.0};
  for (const TFormulaOp& op : FCode) {
    switch (op.Code) {
      case opConst:
        *++sp = top;
        top = op.Value;
        break;
      case opLoad:
        *++sp = top;
        top = (op.Sign | op.Imaginary) ? ApplySign(Load(op.Source), op.Sign ? -1 : 1, op.Imaginary) : Load(op.Source);
        break;
      case opSign:
        top = ApplySign(top, op.Sign ? -1 : 1, op.Imaginary);
        break;
      case opAdd: top = CAdd(*sp--, top); break;
      case opSub: top = CSub(*sp--, top); break;
      case opMul: top = CMul(*sp--, top); break;
      case opDiv: top = Divide(*sp--, top); break;
      case opPow: top = Power(*sp--, top); break;
      case opAddC: top = CAdd(top, op.Value); break;
      case opSubC: top = CSub(top, op.Value); break;
      case opMulC: top = CMul(top, op.Value); break;
      case opDivC: top = Divide(top, op.Value); break;
      case opRSubC: top = CSub(op.Value, top); break;
      case opRDivC: top = Divide(op.Value, top); break;
      case opAddV: top = CAdd(top, Load(op.Source)); break;
      case opSubV: top = CSub(top, Load(op.Source)); break;
      case opMulV: top = CMul(top, Load(op.Source)); break;
      case opDivV: top = Divide(top, Load(op.Source)); break;
      case opLoadAddC:
        *++sp = top;
        top = CAdd(Load(op.Source), op.Value);
        break;
      case opLoadSubC:
        *++sp = top;
        top = CSub(Load(op.Source), op.Value);
        break;
      case opLoadMulC:
        *++sp = top;
        top = CMul(Load(op.Source), op.Value);
        break;
      case opLoadDivC:
        *++sp = top;
        top = Divide(Load(op.Source), op.Value);
        break;
      case opPowI: top = IntPower(top, op.Count); break;
      case opFunc: {
        const TComplex r = FunctionValue(op.Func, top);
        top = (op.Sign | op.Imaginary) ? ApplySign(r, op.Sign ? -1 : 1, op.Imaginary) : r;
        break;
      }
      case opFuncN: {
        *++sp = top;
        TComplex* first = sp - (op.Count - 1);
        top = EvalMultiArgFunction(op.Func, op.Sign ? -1 : 1, op.Imaginary, first, op.Count, FParser->TransferFuns());
        sp = first - 1;
        break;
      }
      default: {
        const auto& e = FErrors[static_cast<size_t>(op.Count)];
        throw ENumParser(e.first, e.second);
      }
    }
  }
  Value = top;
}

namespace {

// The real forms of the operations: the values and errors of the complex ones
// for finite real operands (whose imaginary parts stay 0). Every operand of
// the real run is finite, so a result that is not is always the error.
[[gnu::always_inline]] inline double RChecked(char op, double r) {
  if (!std::isfinite(r)) [[unlikely]]
    OperatorError(op);
  return r;
}
[[gnu::always_inline]] inline double RAdd(double a, double b) { return RChecked('+', a + b); }
[[gnu::always_inline]] inline double RSub(double a, double b) { return RChecked('-', a - b); }
[[gnu::always_inline]] inline double RMul(double a, double b) { return RChecked('*', a * b); }
[[gnu::always_inline]] inline double RDiv(double a, double b) { return RChecked('/', a / b); }

}  // namespace

bool TFormulaTerms::EvaluateReal() {
  if (!FRealCode) return false;
  for (const TComplex* s : FRealSources)
    if (s->Im != 0.0 || !std::isfinite(s->Re)) return false;
  double* sp = FParser->RealStack();
  double top = 0.0;
  const TFormulaOp* op = FCode.data();
  const TFormulaOp* const end = op + FCode.size();
  // One indirect jump after each operation rather than one shared by all:
  // the processor learns the sequence of the program. Indexed by TOpCode.
  static constexpr void* kNext[] = {
      &&Const, &&Load, &&Sign, &&Add, &&Sub, &&Mul, &&Div, &&End, &&End, &&End, &&End,
      &&AddC, &&SubC, &&MulC, &&DivC, &&AddV, &&SubV, &&MulV, &&DivV, &&RSubC, &&RDivC,
      &&LoadAddC, &&LoadSubC, &&LoadMulC, &&LoadDivC, &&PowI};
  static_assert(std::size(kNext) == opPowI + 1);
#define KELO_NEXT          \
  if (++op == end) goto End; \
  goto* kNext[op->Code]
  goto* kNext[op->Code];
Const:
  *++sp = top;
  top = op->Value.Re;
  KELO_NEXT;
Load:
  *++sp = top;
  top = op->Sign ? -op->Source->Re : op->Source->Re;
  KELO_NEXT;
Sign:
  if (op->Sign) top = -top;
  KELO_NEXT;
Add:
  top = RAdd(*sp--, top);
  KELO_NEXT;
Sub:
  top = RSub(*sp--, top);
  KELO_NEXT;
Mul:
  top = RMul(*sp--, top);
  KELO_NEXT;
Div:
  top = RDiv(*sp--, top);
  KELO_NEXT;
AddC:
  top = RAdd(top, op->Value.Re);
  KELO_NEXT;
SubC:
  top = RSub(top, op->Value.Re);
  KELO_NEXT;
MulC:
  top = RMul(top, op->Value.Re);
  KELO_NEXT;
DivC:
  top = RDiv(top, op->Value.Re);
  KELO_NEXT;
RSubC:
  top = RSub(op->Value.Re, top);
  KELO_NEXT;
RDivC:
  top = RDiv(op->Value.Re, top);
  KELO_NEXT;
AddV:
  top = RAdd(top, op->Source->Re);
  KELO_NEXT;
SubV:
  top = RSub(top, op->Source->Re);
  KELO_NEXT;
MulV:
  top = RMul(top, op->Source->Re);
  KELO_NEXT;
DivV:
  top = RDiv(top, op->Source->Re);
  KELO_NEXT;
LoadAddC:
  *++sp = top;
  top = RAdd(op->Source->Re, op->Value.Re);
  KELO_NEXT;
LoadSubC:
  *++sp = top;
  top = RSub(op->Source->Re, op->Value.Re);
  KELO_NEXT;
LoadMulC:
  *++sp = top;
  top = RMul(op->Source->Re, op->Value.Re);
  KELO_NEXT;
LoadDivC:
  *++sp = top;
  top = RDiv(op->Source->Re, op->Value.Re);
  KELO_NEXT;
PowI:
  top = IntPower({top, 0.0}, op->Count).Re;
  KELO_NEXT;
#undef KELO_NEXT
End:
  Value = {top, 0.0};
  return true;
}

// --- evaluation over many points ---

namespace {

// One operation over N points: D[i] = F(A[i], B[i]); false when a result is
// not finite.
template <class F>
[[gnu::always_inline]] inline bool Map2(double* D, const double* A, const double* B, int32_t N, F Op) {
  bool Ok = true;
  for (int32_t i = 0; i < N; ++i) {
    const double R = Op(A[i], B[i]);
    D[i] = R;
    Ok &= std::isfinite(R);
  }
  return Ok;
}

// The same on complex values given as their real and imaginary parts.
template <class F>
[[gnu::always_inline]] inline bool CMap2(double* DR, double* DI, const double* AR, const double* AI, const double* BR,
                                         const double* BI, int32_t N, F Op) {
  bool Ok = true;
  for (int32_t i = 0; i < N; ++i) {
    const TComplex R = Op(TComplex{AR[i], AI[i]}, TComplex{BR[i], BI[i]});
    DR[i] = R.Re;
    DI[i] = R.Im;
    Ok &= Finite(R);
  }
  return Ok;
}

// A one-argument function over N points, its index known to the compiler so
// that FunctionValue's choice is made once.
template <int32_t Index>
bool FunctionOver(double* DR, double* DI, const double* AR, const double* AI, int32_t N, int32_t Sign, bool Imaginary,
                  int32_t Func) {
  bool Ok = true;
  for (int32_t i = 0; i < N; ++i) {
    TComplex R = FunctionValue(Index == ffNone ? Func : Index, TComplex{AR[i], AI[i]});
    if (Sign < 0 || Imaginary) R = ApplySign(R, Sign, Imaginary);
    DR[i] = R.Re;
    DI[i] = R.Im;
    Ok &= Finite(R);
  }
  return Ok;
}

}  // namespace

// Runs the statements over a block of points, an operation at a time over the
// whole block. Whatever the point-by-point run would do otherwise (an error,
// a value that is not finite, a real statement whose operands are complex at
// some of the points) has the block run point by point instead, so that the
// values and errors stay those of EvaluateComplex.
class TFormulaBulk {
 public:
  static constexpr int32_t kBlock = 256;

  bool AllBulk() const { return FAllBulk; }

  bool Matches(std::span<const TFormulaColumn> Columns, const std::vector<TFormulaTerms*>& Run) const {
    if (Run.size() != FStatements.size() || Run.back() != FStatements.back().Terms) return false;
    if (Columns.size() != FVars.size()) return false;
    for (size_t c = 0; c < Columns.size(); ++c)
      if (Columns[c].Var != FVars[c]) return false;
    return true;
  }

  void Plan(std::span<const TFormulaColumn> Columns, const std::vector<TFormulaTerms*>& Run) {
    FVars.clear();
    for (const TFormulaColumn& C : Columns) FVars.push_back(C.Var);
    FFixed.clear();
    FStatements.clear();
    FAllBulk = true;
    int32_t Depth = 1;
    std::unordered_map<const TComplex*, TSource> Known;
    for (size_t c = 0; c < Columns.size(); ++c)
      if (Columns[c].Var) Known.emplace(&Columns[c].Var->Value, TSource{Kind::Column, static_cast<int32_t>(c)});
    auto resolve = [&](const TComplex* P) {
      const auto It = Known.find(P);
      if (It != Known.end()) return It->second;
      const TSource S{Kind::Fixed, static_cast<int32_t>(FFixed.size())};
      FFixed.push_back(P);
      Known.emplace(P, S);
      return S;
    };
    for (size_t s = 0; s < Run.size(); ++s) {
      TFormulaTerms& T = *Run[s];
      TStatement St{&T, {}, {}};
      for (const TFormulaOp& Op : T.FCode) {
        if (Op.Code == opFuncN || Op.Code == opRaise || Op.Code > opPowI) FAllBulk = false;
        St.Sources.push_back(Op.Source ? resolve(Op.Source) : TSource{});
      }
      if (T.FCode.empty()) FAllBulk = false;
      for (const TComplex* P : T.FRealSources) St.RealSources.push_back(resolve(P));
      Depth = std::max(Depth, T.FStackDepth + 1);
      FStatements.push_back(std::move(St));
      // Later statements read this one's values of the block.
      Known.insert_or_assign(&T.Value, TSource{Kind::Statement, static_cast<int32_t>(s)});
    }
    FStack.assign(static_cast<size_t>(Depth) * 2 * kBlock, 0.0);
    FViews.assign(static_cast<size_t>(Depth) * 2, nullptr);
    FValues.assign(FStatements.size() * 2 * kBlock, 0.0);
    FFixedValues.assign(FFixed.size() * 2 * kBlock, 0.0);
  }

  // Points First .. First + N - 1 into Out, the statements' values left at the
  // last of them; false (nothing changed but Out) when the block must run point by point.
  bool Block(std::span<const TFormulaColumn> Columns, int64_t First, int32_t N, TComplex* Out) {
    FColumns = Columns;
    FFirst = First;
    for (size_t f = 0; f < FFixed.size(); ++f) {
      std::fill_n(&FFixedValues[2 * f * kBlock], N, FFixed[f]->Re);
      std::fill_n(&FFixedValues[(2 * f + 1) * kBlock], N, FFixed[f]->Im);
    }
    try {
      for (size_t s = 0; s < FStatements.size(); ++s)
        if (!Statement(FStatements[s], N, &FValues[2 * s * kBlock], &FValues[(2 * s + 1) * kBlock])) return false;
    } catch (const Exception&) {
      return false;
    }
    const double* Re = &FValues[2 * (FStatements.size() - 1) * kBlock];
    const double* Im = Re + kBlock;
    for (int32_t i = 0; i < N; ++i) Out[i] = TComplex{Re[i], Im[i]};
    for (size_t s = 0; s < FStatements.size(); ++s)
      FStatements[s].Terms->Value = TComplex{FValues[2 * s * kBlock + N - 1], FValues[(2 * s + 1) * kBlock + N - 1]};
    return true;
  }

 private:
  enum class Kind : uint8_t { None, Column, Statement, Fixed };
  struct TSource {
    Kind K = Kind::None;
    int32_t Index = 0;
  };
  struct TStatement {
    TFormulaTerms* Terms;
    std::vector<TSource> Sources;      // of each operation
    std::vector<TSource> RealSources;  // of FRealSources
  };

  // The values of a source in the block; Im null for a real column.
  void Source(const TSource& S, const double*& Re, const double*& Im) const {
    switch (S.K) {
      case Kind::Column: {
        const TFormulaColumn& C = FColumns[static_cast<size_t>(S.Index)];
        Re = C.Re + FFirst;
        Im = C.Im ? C.Im + FFirst : nullptr;
        return;
      }
      case Kind::Statement:
        Re = &FValues[2 * static_cast<size_t>(S.Index) * kBlock];
        Im = Re + kBlock;
        return;
      default:
        Re = &FFixedValues[2 * static_cast<size_t>(S.Index) * kBlock];
        Im = Re + kBlock;
        return;
    }
  }

  // 1: every point runs the statement on doubles, 0: none does, -1: some do.
  int32_t RealPoints(const TStatement& St, int32_t N) const {
    if (!St.Terms->FRealCode) return 0;
    bool All = true, Any = false;
    for (const TSource& S : St.RealSources) {
      const double *Re, *Im;
      Source(S, Re, Im);
      int32_t Good = 0;
      for (int32_t i = 0; i < N; ++i) Good += (Im == nullptr || Im[i] == 0.0) && std::isfinite(Re[i]);
      All &= Good == N;
      Any |= Good > 0;
    }
    return All ? 1 : Any ? -1 : 0;
  }

  bool Statement(const TStatement& St, int32_t N, double* ValRe, double* ValIm) {
    const int32_t Real = RealPoints(St, N);
    if (Real < 0) return false;
    // The values at stack places 0 .. sp: real parts in V, imaginary parts in W.
    const size_t Depth = FViews.size() / 2;
    const double** V = FViews.data();
    const double** W = V + Depth;
    auto own = [&](int32_t K) { return &FStack[2 * static_cast<size_t>(K) * kBlock]; };
    auto ownIm = [&](int32_t K) { return &FStack[(2 * static_cast<size_t>(K) + 1) * kBlock]; };
    int32_t sp = -1;
    const std::vector<TFormulaOp>& Code = St.Terms->FCode;
    const double *SR = nullptr, *SI = nullptr;
    for (size_t o = 0; o < Code.size(); ++o) {
      const TFormulaOp& Op = Code[o];
      if (Op.Source) {
        Source(St.Sources[o], SR, SI);
        if (SI == nullptr) SI = kZeros;
      }
      if (Op.Code >= opLoadAddC && Op.Code <= opLoadDivC) {
        // Pushes the source, which the operation then combines with its constant.
        ++sp;
        V[sp] = SR, W[sp] = SI;
      }
      const double c = Op.Value.Re;
      bool Ok = true;
      if (Real) {
        double* D;
        switch (Op.Code) {
          case opConst:
            ++sp;
            std::fill_n(own(sp), N, c);
            V[sp] = own(sp);
            continue;
          case opLoad:
            ++sp;
            if (Op.Sign) {
              Ok = Map2(own(sp), SR, SR, N, [](double a, double) { return -a; });
              V[sp] = own(sp);
            } else {
              V[sp] = SR;
            }
            continue;
          case opSign:
            if (Op.Sign) Map2(own(sp), V[sp], V[sp], N, [](double a, double) { return -a; }), V[sp] = own(sp);
            continue;
          default: break;
        }
        const double* T = V[sp];
        switch (Op.Code) {
          case opAdd:
          case opSub:
          case opMul:
          case opDiv: {
            const double* A = V[sp - 1];
            D = own(--sp);
            switch (Op.Code) {
              case opAdd: Ok = Map2(D, A, T, N, [](double a, double b) { return a + b; }); break;
              case opSub: Ok = Map2(D, A, T, N, [](double a, double b) { return a - b; }); break;
              case opMul: Ok = Map2(D, A, T, N, [](double a, double b) { return a * b; }); break;
              default: Ok = Map2(D, A, T, N, [](double a, double b) { return a / b; }); break;
            }
            break;
          }
          default:
            D = own(sp);
            switch (Op.Code) {
              case opAddC: case opLoadAddC: Ok = Map2(D, T, T, N, [c](double a, double) { return a + c; }); break;
              case opSubC: case opLoadSubC: Ok = Map2(D, T, T, N, [c](double a, double) { return a - c; }); break;
              case opMulC: case opLoadMulC: Ok = Map2(D, T, T, N, [c](double a, double) { return a * c; }); break;
              case opDivC: case opLoadDivC: Ok = Map2(D, T, T, N, [c](double a, double) { return a / c; }); break;
              case opRSubC: Ok = Map2(D, T, T, N, [c](double a, double) { return c - a; }); break;
              case opRDivC: Ok = Map2(D, T, T, N, [c](double a, double) { return c / a; }); break;
              case opAddV: Ok = Map2(D, T, SR, N, [](double a, double b) { return a + b; }); break;
              case opSubV: Ok = Map2(D, T, SR, N, [](double a, double b) { return a - b; }); break;
              case opMulV: Ok = Map2(D, T, SR, N, [](double a, double b) { return a * b; }); break;
              case opDivV: Ok = Map2(D, T, SR, N, [](double a, double b) { return a / b; }); break;
              case opPowI: {
                const int32_t n = Op.Count;
                Ok = Map2(D, T, T, N, [n](double a, double) { return IntPowerUnchecked({a, 0.0}, n).Re; });
                break;
              }
              default: return false;
            }
        }
        V[sp] = D;
        if (!Ok) return false;
        continue;
      }
      // The complex code, as EvaluateComplexCode runs it.
      const TComplex CV = Op.Value;
      switch (Op.Code) {
        case opConst:
          ++sp;
          std::fill_n(own(sp), N, CV.Re);
          std::fill_n(ownIm(sp), N, CV.Im);
          V[sp] = own(sp), W[sp] = ownIm(sp);
          continue;
        case opLoad:
          ++sp;
          if (Op.Sign | Op.Imaginary) {
            const int32_t Sg = Op.Sign ? -1 : 1;
            const bool Im = Op.Imaginary;
            Ok = CMap2(own(sp), ownIm(sp), SR, SI, SR, SI, N,
                       [Sg, Im](TComplex a, TComplex) { return ApplySign(a, Sg, Im); });
            V[sp] = own(sp), W[sp] = ownIm(sp);
          } else {
            V[sp] = SR, W[sp] = SI;
          }
          continue;
        default: break;
      }
      const double *TR = V[sp], *TI = W[sp];
      double *DR, *DI;
      switch (Op.Code) {
        case opAdd:
        case opSub:
        case opMul:
        case opDiv:
        case opPow: {
          const double *AR = V[sp - 1], *AI = W[sp - 1];
          --sp;
          DR = own(sp), DI = ownIm(sp);
          switch (Op.Code) {
            case opAdd: Ok = CMap2(DR, DI, AR, AI, TR, TI, N, [](TComplex a, TComplex b) { return TComplex{a.Re + b.Re, a.Im + b.Im}; }); break;
            case opSub: Ok = CMap2(DR, DI, AR, AI, TR, TI, N, [](TComplex a, TComplex b) { return TComplex{a.Re - b.Re, a.Im - b.Im}; }); break;
            case opMul: Ok = CMap2(DR, DI, AR, AI, TR, TI, N, [](TComplex a, TComplex b) { return CMulUnchecked(a, b); }); break;
            case opDiv: Ok = CMap2(DR, DI, AR, AI, TR, TI, N, [](TComplex a, TComplex b) { return DivideUnchecked(a, b); }); break;
            default: Ok = CMap2(DR, DI, AR, AI, TR, TI, N, [](TComplex a, TComplex b) { return Power(a, b); }); break;
          }
          break;
        }
        case opFunc: {
          DR = own(sp), DI = ownIm(sp);
          const int32_t Sg = Op.Sign ? -1 : 1;
          const bool Im = Op.Imaginary;
          switch (Op.Func) {
#define KELO_FUNC(F) \
  case F: Ok = FunctionOver<F>(DR, DI, TR, TI, N, Sg, Im, F); break;
            KELO_FUNC(ffAbs)
            KELO_FUNC(ffSqr)
            KELO_FUNC(ffExp)
            KELO_FUNC(ffSin)
            KELO_FUNC(ffCos)
            KELO_FUNC(ffLn)
            KELO_FUNC(ffLog)
            KELO_FUNC(ffSqrt)
            KELO_FUNC(ffArcTan)
#undef KELO_FUNC
            default: Ok = FunctionOver<ffNone>(DR, DI, TR, TI, N, Sg, Im, Op.Func); break;
          }
          break;
        }
        default: {
          DR = own(sp), DI = ownIm(sp);
          const double* BR = TR;
          const double* BI = TI;
          if (Op.Code >= opAddV && Op.Code <= opDivV) BR = SR, BI = SI;
          switch (Op.Code) {
            case opSign: {
              const int32_t Sg = Op.Sign ? -1 : 1;
              const bool Im = Op.Imaginary;
              Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [Sg, Im](TComplex a, TComplex) { return ApplySign(a, Sg, Im); });
              break;
            }
            case opAddC: case opLoadAddC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return TComplex{a.Re + CV.Re, a.Im + CV.Im}; }); break;
            case opSubC: case opLoadSubC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return TComplex{a.Re - CV.Re, a.Im - CV.Im}; }); break;
            case opMulC: case opLoadMulC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return CMulUnchecked(a, CV); }); break;
            case opDivC: case opLoadDivC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return DivideUnchecked(a, CV); }); break;
            case opRSubC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return TComplex{CV.Re - a.Re, CV.Im - a.Im}; }); break;
            case opRDivC: Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [CV](TComplex a, TComplex) { return DivideUnchecked(CV, a); }); break;
            case opAddV: Ok = CMap2(DR, DI, TR, TI, BR, BI, N, [](TComplex a, TComplex b) { return TComplex{a.Re + b.Re, a.Im + b.Im}; }); break;
            case opSubV: Ok = CMap2(DR, DI, TR, TI, BR, BI, N, [](TComplex a, TComplex b) { return TComplex{a.Re - b.Re, a.Im - b.Im}; }); break;
            case opMulV: Ok = CMap2(DR, DI, TR, TI, BR, BI, N, [](TComplex a, TComplex b) { return CMulUnchecked(a, b); }); break;
            case opDivV: Ok = CMap2(DR, DI, TR, TI, BR, BI, N, [](TComplex a, TComplex b) { return DivideUnchecked(a, b); }); break;
            case opPowI: {
              const int32_t n = Op.Count;
              Ok = CMap2(DR, DI, TR, TI, TR, TI, N, [n](TComplex a, TComplex) { return IntPowerUnchecked(a, n); });
              break;
            }
            default: return false;
          }
        }
      }
      V[sp] = DR, W[sp] = DI;
      if (!Ok) return false;
    }
    if (sp != 0) return false;
    if (Real) {
      std::copy_n(V[0], N, ValRe);
      std::fill_n(ValIm, N, 0.0);
    } else {
      std::copy_n(V[0], N, ValRe);
      std::copy_n(V[Depth], N, ValIm);
    }
    return true;
  }

  static constexpr double kZeros[kBlock] = {};

  bool FAllBulk = false;
  std::vector<TConstTerm*> FVars;
  std::vector<TStatement> FStatements;
  std::vector<const TComplex*> FFixed;  // sources that keep their value during a run
  std::vector<double> FStack;           // per stack place: real parts, then imaginary
  std::vector<const double*> FViews;
  std::vector<double> FValues;  // per statement: real parts, then imaginary
  std::vector<double> FFixedValues;
  std::span<const TFormulaColumn> FColumns;
  int64_t FFirst = 0;
};

TNumParser::TNumParser() = default;
TNumParser::~TNumParser() = default;

void TNumParser::EvaluateMany(std::span<const TFormulaColumn> Columns, int64_t Count, TComplex* Out) {
  FManyDone = 0;
  if (Count <= 0) return;
  if (FRun.empty()) throw ENumParser("Format error (%s)", "$_0");
  if (!FBulk) FBulk = std::make_unique<TFormulaBulk>();
  if (!FBulk->Matches(Columns, FRun)) FBulk->Plan(Columns, FRun);
  auto setVariables = [&](int64_t i) {
    for (const TFormulaColumn& C : Columns)
      if (C.Var) C.Var->Value = TComplex{C.Re[i], C.Im ? C.Im[i] : 0.0};
  };
  constexpr int64_t kBlock = TFormulaBulk::kBlock;
  for (int64_t First = 0; First < Count; First += kBlock) {
    platform::UIServices().ClearEscape();
    const int32_t N = static_cast<int32_t>(std::min(kBlock, Count - First));
    if (FBulk->AllBulk() && FBulk->Block(Columns, First, N, Out + First)) {
      FManyDone = First + N;
      setVariables(FManyDone - 1);
      continue;
    }
    for (int64_t i = First; i < First + N; ++i) {
      setVariables(i);
      for (TFormulaTerms* f : FRun) f->Evaluate();
      Out[i] = FRun.back()->Value;
      FManyDone = i + 1;
    }
  }
}

// --- parser ---

void TNumParserBase::ReserveStack(int32_t Depth) {
  if (static_cast<int32_t>(FStack.size()) < Depth) FStack.resize(static_cast<size_t>(Depth));
  if (static_cast<int32_t>(FRealStack.size()) < Depth) FRealStack.resize(static_cast<size_t>(Depth));
}

void TNumParserBase::DeclareConstants(std::string_view Names) {
  size_t i = 0;
  while (i < Names.size()) {
    while (i < Names.size() && IsBlankOrControl(Names[i])) ++i;
    const size_t start = i;
    while (i < Names.size() && !IsBlankOrControl(Names[i])) ++i;
    if (i > start) FConstants.AddConst(Names.substr(start, i - start));
  }
}

namespace {

std::string LowerKey(std::string_view Name) {
  std::string k(Name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

}  // namespace

TFormulaTermsBase* TNumParserBase::FindFormula(std::string_view Name) const {
  const int32_t n = FFormulae.Count();
  if (n < FIndexed || (FIndexed > 0 && FFormulae.Items(FIndexed - 1) != FLastIndexed)) {
    FNameIndex.clear();
    FIndexed = 0;
  }
  for (; FIndexed < n; ++FIndexed) {
    TFormulaTermsBase* f = FFormulae.Items(FIndexed);
    FNameIndex.emplace(LowerKey(f->Name()), f);  // the first of equal names stays
    FLastIndexed = f;
  }
  const auto it = FNameIndex.find(LowerKey(Name));
  return it == FNameIndex.end() ? nullptr : it->second;
}

void TNumParserBase::AddFormula(std::string_view Name, std::string_view Expression) {
  const std::string name = Trim(Name);
  if (!name.empty()) {
    if (FConstants.FindConst(name)) return;  // the text's default for a variable the caller sets
    if (FindFormula(name)) throw ENumParser("Identifier used twice (%s)", name);
  }
  CreateTerms(Expression, name);
}

void TNumParserBase::CreateTerms(std::string_view, std::string_view) {}

void TNumParserBase::AddFormulaText(std::string_view Text, int32_t CaretPos) {
  // Comments ("|...|" or "|..." to the line end) and control characters become blanks,
  // line ends become statement ends.
  std::string t(Text);
  bool comment = false;
  for (char& c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n') {
      comment = false;
      c = ';';
    } else if (c == '|') {
      comment = !comment;
      c = ' ';
    } else if (comment || u < 32 || u >= 128) {
      c = ' ';
    }
  }

  std::string_view block = t;
  if (CaretPos > 0 && !t.empty()) {
    const size_t len = t.size();
    const size_t caret = std::min<size_t>(static_cast<size_t>(CaretPos), len);  // 1-based
    size_t start = 0, end = len;
    // Nearest "___" that ends at or before the caret (its last character at position <= caret).
    for (size_t i = caret >= 3 ? caret - 3 + 1 : 0; i-- > 0;) {
      if (t.compare(i, 3, "___") == 0) {
        start = i + 3;
        break;
      }
    }
    // Nearest "___" that starts at or after the caret.
    const size_t from = caret - 1;
    const size_t found = t.find("___", from);
    if (found != std::string::npos) end = found;
    if (start < end) block = std::string_view(t).substr(start, end - start);
  }

  int32_t index = 0;
  size_t pos = 0;
  while (pos <= block.size()) {
    size_t semi = block.find(';', pos);
    if (semi == std::string_view::npos) semi = block.size();
    const std::string statement = Trim(block.substr(pos, semi - pos));
    pos = semi + 1;
    if (statement.empty()) continue;
    std::string name, expression;
    if (!SplitAtSeparator(statement, name, expression, false, "=")) {
      expression = statement;
      name = "$_" + std::to_string(index);
    } else if (!name.empty() && name.back() == ':') {
      // "Name := value" names a statement as "Name = value" does.
      name = Trim(std::string_view(name).substr(0, name.size() - 1));
    }
    if (Trim(expression).empty()) throw ENumParser("Missing value of formula (%s)", name);
    AddFormula(name, expression);
    ++index;
  }
}

void TNumParser::CreateTerms(std::string_view Expression, std::string_view Name) {
  auto terms = std::make_unique<TFormulaTerms>(this);
  terms->SetName(Name);
  terms->Parse(Expression, terms->Name());
  terms->Compile();
  ReserveStack(terms->StackDepth() + 2);
  FRun.push_back(terms.get());
  FFormulae.Add(std::move(terms));
}

bool TNumParser::SetConstantComplex(std::string_view Name, const TComplex& Value) {
  TConstTerm* c = FConstants.FindConst(Name);
  if (!c) return false;
  c->Value = Value;
  return true;
}

bool TNumParser::SetConstantReal(std::string_view Name, double X) { return SetConstantComplex(Name, {X, 0.0}); }

void TNumParser::EvaluateComplex(TComplex& Result) {
  platform::UIServices().ClearEscape();
  if (FRun.empty()) throw ENumParser("Format error (%s)", "$_0");
  for (TFormulaTerms* f : FRun) f->Evaluate();
  Result = FRun.back()->Value;
}

double TNumParser::EvaluateReal() {
  platform::UIServices().ClearEscape();
  if (FRun.empty()) throw ENumParser("Format error (%s)", "$_0");
  for (TFormulaTerms* f : FRun) f->Evaluate();
  return FRun.back()->Value.Re;
}

TComplex TNumParser::EvaluateComplex() {
  TComplex r;
  EvaluateComplex(r);
  return r;
}



}  // namespace kelo
