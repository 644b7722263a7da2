#pragma once
// The function library of the formula language: the name table, argument
// checks, the one- and several-argument functions and the per-parser cache of
// filter transfer functions.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"
#include "foundation/math/filters.h"

namespace kelo {

// Error of the formula language: "Formula: " followed by the text, in which
// "%s" is replaced by the argument when one is given.
class ENumParser : public Exception {
 public:
  explicit ENumParser(std::string_view Text);
  // Text with "%s" replaced by Arg; an Arg of more than 60 bytes by its head and "...".
  ENumParser(std::string_view Text, std::string_view Arg);
};

// Indices of the function table. 1..4 name term kinds, not functions.
enum TFormulaFunction : int32_t {
  ffNone = 0,
  ffNumber = 1,
  ffSubst = 2,
  ffConst = 3,
  ffExtConst = 4,
  ffAbs = 5,
  ffSign = 6,
  ffSignum = 7,
  ffExp = 8,
  ffLn = 9,
  ffLog = 10,
  ffSinc = 11,
  ffCos = 12,
  ffSin = 13,
  ffSec = 14,
  ffCsc = 15,
  ffTan = 16,
  ffCot = 17,
  ffCosh = 18,
  ffSinh = 19,
  ffTanh = 20,
  ffCoth = 21,
  ffArcCos = 22,
  ffArcSin = 23,
  ffArcTan = 24,
  ffArcCot = 25,
  ffArcCosh = 26,
  ffArcSinh = 27,
  ffArcTanh = 28,
  ffArcCoth = 29,
  ffSqr = 30,
  ffSqrt = 31,
  ffConj = 32,
  ffRad = 33,
  ffDeg = 34,
  ffRe = 35,
  ffIm = 36,
  ffDirac = 37,
  ffPi = 38,
  ffFrac = 39,
  ffInt = 40,
  ffRound = 41,
  ffCeil = 42,
  ffFloor = 43,
  ffMantissa = 44,
  ffExpo = 45,
  ffAPToRI = 46,
  ffLPToRI = 47,
  ffdB = 48,
  ffdBA = 49,
  ffdBB = 50,
  ffdBC = 51,
  ffPistonRadImp = 52,
  ffPistonDir = 53,
  ffArcTan4 = 54,
  ffFilter = 55,
  ffWindow = 56,
  ffIf = 57,
};
inline constexpr int32_t FormulaFunctionCount = 58;

// First table entry equal to Name without regard to case; 0 when none.
int32_t FunctionIndex(std::string_view Name);
// The table's name; "" outside the table.
const char* FunctionName(int32_t Index);
inline bool IsRealOnlyFunction(int32_t Index) { return Index >= ffdBA && Index <= ffPistonDir; }
inline bool IsMultiArgFunction(int32_t Index) { return Index >= ffArcTan4 && Index <= ffIf; }
// A function that may be called with a bracket: 5..57 without Pi.
inline bool IsCallableFunction(int32_t Index) { return Index >= ffAbs && Index <= ffIf && Index != ffPi; }

// Re Z when |Im Z| < 1e-100, else "Argument should be real (%s)" with the function's name.
double RealArgument(int32_t Index, const TComplex& Z);
// RealArgument rounded to the nearest 32-bit integer (halves to even); values
// outside the 32-bit range (and NaN) give INT32_MIN, which every range check rejects.
int32_t IntegerArgument(int32_t Index, const TComplex& Z);

// Z times Sign (+1 or -1) and times j when Imaginary is set.
inline TComplex ApplySign(const TComplex& Z, int32_t Sign, bool Imaginary) {
  TComplex r = Sign < 0 ? TComplex{-Z.Re, -Z.Im} : Z;
  return Imaginary ? TComplex{-r.Im, r.Re} : r;
}

// The one-argument function Index at Z, with the real-only, overflow and
// calculation checks (without Sign and j).
TComplex FunctionValueChecked(int32_t Index, const TComplex& Z);

// The same; real arguments of the common functions go straight to the C library
// (the complex routines take the same real short cuts, so results are identical).
// Z by value: the evaluator keeps it in registers.
inline TComplex FunctionValue(int32_t Index, TComplex Z) {
  if (Z.Im == 0.0 && std::fabs(Z.Re) <= 1e300) {
    const double x = Z.Re;
    double r;
    switch (Index) {
      case ffAbs: return {std::fabs(x), 0.0};
      case ffSqr: r = x * x; break;
      case ffRe: return {x, 0.0};
      case ffExp: r = std::exp(x); break;
      case ffSin: r = std::sin(x); break;
      case ffCos: r = std::cos(x); break;
      case ffLn: r = x > 0 ? std::log(x) : NAN; break;
      case ffLog: r = x > 0 ? std::log10(x) : NAN; break;
      case ffSqrt: r = x >= 0 ? std::sqrt(x) : NAN; break;
      case ffArcTan: r = std::atan(x); break;
      default: r = NAN; break;
    }
    if (std::isfinite(r)) return {r, 0.0};
  }
  return FunctionValueChecked(Index, Z);
}

// Replaces the top operand *Top by the function value times Sign and j.
void EvalFunction(int32_t Index, int32_t Sign, bool Imaginary, TComplex* Top);

class TFormulaTransferFuns;

// The several-argument function Index of the ArgCount operands Args[0 ..
// ArgCount-1] in written order; the result times Sign and j.
TComplex EvalMultiArgFunction(int32_t Index, int32_t Sign, bool Imaginary, const TComplex* Args, int32_t ArgCount,
                              TFormulaTransferFuns& Cache);

// One cached filter: its key and its transfer function.
struct TFormulaTransferFun {
  bool FromCoefficients = false;
  int32_t Order = 0;
  int32_t Type = 0;
  int32_t Transformation = 0;
  double P1 = 0.0;
  double P2 = 0.0;
  TZahlVector Coefficients;
  TTransferFun Fun;
};

// The filters of one parser, most recently used first. Bounded, so that a
// filter whose parameters change per point cannot grow memory without end.
class TFormulaTransferFuns {
 public:
  static constexpr int32_t MaxEntries = 16;

  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  // How many transfer functions were built so far (for the curious and the tests).
  int64_t BuildCount() const { return FBuildCount; }
  void Clear() { FEntries.clear(); }
  // Working room for coefficient lists, kept between calls so evaluation does not allocate.
  TZahlVector& Scratch() { return FScratch; }

  // Checks the parameters, finds or builds the filter and returns its response at F.
  TComplex FilterResponse(int32_t Order, int32_t Type, int32_t Transformation, double P1, double P2, double F);
  // Coefficients C[0 .. N-1]: the first N - Order - 1 the numerator's, the last
  // Order + 1 the denominator's, each in rising powers of s.
  TComplex FilterResponseFromCoefficients(int32_t Order, const double* C, int32_t N, double F);

 private:
  TFormulaTransferFun* Find(bool fromCoefficients, int32_t order, int32_t type, int32_t transformation, double p1,
                            double p2, const double* c, int32_t n);
  TFormulaTransferFun& Insert(std::unique_ptr<TFormulaTransferFun> entry);

  std::vector<std::unique_ptr<TFormulaTransferFun>> FEntries;
  int64_t FBuildCount = 0;
  TZahlVector FScratch;
};

}  // namespace kelo
