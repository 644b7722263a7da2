/*
 * Evaluates the formula language's functions by index and keeps the transfer functions built for
 * Filter. One-argument calls that the inline FunctionValue cannot settle go through the checks in
 * FunctionValueChecked to the switch in Apply; EvalMultiArgFunction takes its operands as an array
 * and checks their count itself. Sign and the factor j are applied last, to the finished value.
 * Filter calls go on to TFormulaTransferFuns, which looks a filter up by its parameters, builds it
 * on a miss and evaluates it at the frequency. Even a lookup reorders the cache, so two threads
 * must not share one without locking.
 */
#include "foundation/formula/functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/math/acoustics.h"
#include "foundation/math/complex.h"
#include "foundation/math/fft.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"

namespace kelo {

namespace {

constexpr double kPi = std::numbers::pi;
// Must agree with the 1e300 limit of the short cut in FunctionValue, which hands larger arguments
// to FunctionValueChecked to be reported.
constexpr double kOverflow = 1e300;

// The position of a name is its TFormulaFunction value, so the order must follow the enum. A
// missing entry would leave a null pointer at the end, which FunctionIndex would pass to
// EqualText.
constexpr std::array<const char*, FormulaFunctionCount> kNames = {
    "",        "Number",  "Subst",   "Const",   "ExtConst", "Abs",     "sign",         "signum",    "Exp",
    "Ln",      "Log",     "Sinc",    "Cos",     "Sin",      "Sec",     "Csc",          "Tan",       "Cot",
    "Cosh",    "Sinh",    "Tanh",    "Coth",    "ArcCos",   "ArcSin",  "ArcTan",       "ArcCot",    "ArcCosh",
    "ArcSinh", "ArcTanh", "ArcCoth", "Sqr",     "Sqrt",     "Conj",    "Rad",          "Deg",       "Re",
    "Im",      "Dirac",   "Pi",      "Frac",    "Int",      "Round",   "Ceil",         "Floor",     "Mantissa",
    "Expo",    "APToRI",  "LPToRI",  "dB",      "dBA",      "dBB",     "dBC",          "PistonRadImp", "PistonDir",
    "ArcTan4", "Filter",  "Window",  "if"};

// Replaces the first "%s" only and does not scan the inserted text, so a "%s" inside a quoted
// formula stays as it is.
std::string Format(std::string_view text, std::string_view arg) {
  std::string s(text);
  const size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

TComplex PistonImpedance(double ka) {
  TComplex z;
  PistonRadiationImpedance(z, ka);
  return z;
}

inline TComplex Real(double x) { return {x, 0.0}; }
inline double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
inline bool Finite(const TComplex& z) { return std::isfinite(z.Re) && std::isfinite(z.Im); }

// Does no checking of its own. Cases that read only z.Re drop the imaginary part silently, unless
// IsRealOnlyFunction has made FunctionValueChecked refuse it beforehand.
TComplex Apply(int32_t index, const TComplex& z) {
  switch (index) {
    case ffAbs: return Real(ComplexAbs(z));
    case ffSign: return Real(Sign(z.Re));
    case ffSignum: return ComplexNormalize(z);
    case ffExp: return ComplexExp(z);
    case ffLn: return ComplexLn(z);
    case ffLog: return ComplexLog10(z);
    case ffSinc: return ComplexSinc(z);
    case ffCos: return ComplexCos(z);
    case ffSin: return ComplexSin(z);
    case ffSec: return ComplexSec(z);
    case ffCsc: return ComplexCsc(z);
    case ffTan: return ComplexTan(z);
    case ffCot: return ComplexCot(z);
    case ffCosh: return ComplexCosh(z);
    case ffSinh: return ComplexSinh(z);
    case ffTanh: return ComplexTanh(z);
    case ffCoth: return ComplexCoth(z);
    case ffArcCos: return ComplexArcCos(z);
    case ffArcSin: return ComplexArcSin(z);
    case ffArcTan: return ComplexArcTan(z);
    case ffArcCot: return ComplexArcCot(z);
    case ffArcCosh: return ComplexArCosh(z);
    case ffArcSinh: return ComplexArSinh(z);
    case ffArcTanh: return ComplexArTanh(z);
    case ffArcCoth: return ComplexArCoth(z);
    case ffSqr: return ComplexSqr(z);
    case ffSqrt: return ComplexSqrt(z);
    case ffConj: return ComplexConj(z);
    case ffRad: return Real(z.Re * kPi / 180);
    case ffDeg: return Real(z.Re * 180 / kPi);
    case ffRe: return Real(z.Re);
    case ffIm: return Real(z.Im);
    case ffDirac: return Real(z.Re == 0.0 ? 1.0 : 0.0);
    // Truncation goes toward zero, so the fraction keeps the sign: -2.75 gives -0.75 here and -2
    // from ffInt.
    case ffFrac: return {z.Re - std::trunc(z.Re), z.Im - std::trunc(z.Im)};
    case ffInt: return {std::trunc(z.Re), std::trunc(z.Im)};
    case ffRound: return {RoundHalfAway(z.Re), RoundHalfAway(z.Im)};
    case ffCeil: return {CeilEps(z.Re), CeilEps(z.Im)};
    case ffFloor: return {FloorEps(z.Re), FloorEps(z.Im)};
    case ffMantissa: return {DecadeMantissa(z.Re), DecadeMantissa(z.Im)};
    case ffExpo: return {static_cast<double>(DecadeExponent(z.Re)), static_cast<double>(DecadeExponent(z.Im))};
    case ffAPToRI: return ComplexFromPolarDeg(z.Re, z.Im);
    case ffLPToRI:
    // The real part is a level in dB and the imaginary part an angle in degrees: 20 + 90j becomes
    // magnitude 10^(20/20) = 10 at 90 degrees.
    case ffdB: return ComplexFromPolarDeg(std::pow(10.0, z.Re / 20), z.Im);
    case ffdBA: return Real(FrequencyWeighting(fw_A, z.Re));
    case ffdBB: return Real(FrequencyWeighting(fw_B, z.Re));
    case ffdBC: return Real(FrequencyWeighting(fw_C, z.Re));
    case ffPistonRadImp: return PistonImpedance(z.Re);
    case ffPistonDir: return Real(Jinc(z.Re));
    default: throw EYDSystem(14501);  // not a one-argument function
  }
}

// Rounds to the nearest integer, halves to even; INT32_MIN outside the 32-bit range.
int32_t RoundToInt32(double x) {
  const double r = std::nearbyint(x);
  // Written as a negated range test so that NaN is caught too; casting such a value to int32_t
  // would be undefined behaviour.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

[[noreturn]] void CountError(const char* text) { throw ENumParser(text); }

// A quoted piece of formula text may be a whole statement of any length: the
// message shows its head, cut at a character boundary.
constexpr size_t kMaxQuoted = 60;

std::string QuotedHead(std::string_view Arg) {
  if (Arg.size() <= kMaxQuoted) return std::string(Arg);
  // Arg[n] is the first byte left out. While it is a UTF-8 continuation byte the cut moves back: a
  // two-byte character at bytes 59 and 60 is dropped whole, leaving 59 bytes.
  size_t n = kMaxQuoted;
  while (n > 0 && (static_cast<unsigned char>(Arg[n]) & 0xC0) == 0x80) --n;
  return std::string(Arg.substr(0, n)) + "...";
}

}  // namespace

ENumParser::ENumParser(std::string_view Text) : Exception("Formula: " + std::string(Text)) {}
ENumParser::ENumParser(std::string_view Text, std::string_view Arg)
    : Exception("Formula: " + Format(Text, QuotedHead(Arg))) {}

int32_t FunctionIndex(std::string_view Name) {
  // Starts at 1 because entry 0 is the empty name and 0 is the result for "not found".
  for (int32_t i = 1; i < FormulaFunctionCount; ++i)
    if (EqualText(Name, kNames[static_cast<size_t>(i)])) return i;
  return 0;
}

const char* FunctionName(int32_t Index) {
  if (Index < 0 || Index >= FormulaFunctionCount) return "";
  return kNames[static_cast<size_t>(Index)];
}

double RealArgument(int32_t Index, const TComplex& Z) {
  // The negated test also refuses a NaN imaginary part. This tolerance serves the several-argument
  // functions; FunctionValueChecked demands an imaginary part of exactly 0 from the real-only
  // ones.
  if (!(std::fabs(Z.Im) < 1e-100)) throw ENumParser("Argument should be real (%s)", FunctionName(Index));
  return Z.Re;
}

int32_t IntegerArgument(int32_t Index, const TComplex& Z) { return RoundToInt32(RealArgument(Index, Z)); }

TComplex FunctionValueChecked(int32_t Index, const TComplex& Z) {
  if (Z.Im != 0.0 && IsRealOnlyFunction(Index)) throw ENumParser("Argument should be real (%s)", FunctionName(Index));
  // Infinite arguments stop here, but NaN compares false and goes on. The check after Apply then
  // lets its non-finite result through, because the argument was not finite to begin with.
  if (std::fabs(Z.Re) > kOverflow || std::fabs(Z.Im) > kOverflow)
    throw ENumParser("Numerical overflow (%s)", FunctionName(Index));
  const TComplex r = Apply(Index, Z);
  // Floating-point traps stay masked: a finite argument with a non-finite result is
  // what a domain error or a division by zero leaves behind.
  if (!Finite(r) && Finite(Z)) throw Exception(Format("Calculation error (%s)", FunctionName(Index)));
  return r;
}

void EvalFunction(int32_t Index, int32_t Sign, bool Imaginary, TComplex* Top) {
  *Top = ApplySign(FunctionValue(Index, *Top), Sign, Imaginary);
}

TComplex EvalMultiArgFunction(int32_t Index, int32_t Sign, bool Imaginary, const TComplex* Args, int32_t ArgCount,
                              TFormulaTransferFuns& Cache) {
  TComplex r{0.0, 0.0};
  switch (Index) {
    // A single argument is taken as a complex number whose imaginary and real parts stand for the
    // two arguments, so ArcTan4(1+j) equals ArcTan4(1, 1).
    case ffArcTan4:
      if (ArgCount == 2)
        r = {SafeArcTan2(RealArgument(Index, Args[0]), RealArgument(Index, Args[1])), 0.0};
      else if (ArgCount == 1)
        r = {SafeArcTan2(Args[0].Im, Args[0].Re), 0.0};
      else
        CountError("ArcTan4(,) number of arguments");
      break;
    case ffFilter: {
      if (ArgCount < 4) CountError("Filter(,,,,,) number of arguments");
      double v[6] = {0, 0, 0, 0, 0, 0};
      // The arguments are frequency, order, type, transformation, P1 and P2. Omitted ones stay 0,
      // so Filter(f, 2, 1, 0) is an untransformed Butterworth filter of order 2.
      for (int32_t i = 0; i < ArgCount && i < 6; ++i) v[i] = RealArgument(Index, Args[i]);
      const int32_t order = RoundToInt32(v[1]);
      const int32_t type = RoundToInt32(v[2]);
      if (type >= 0) {
        // Arguments past the sixth do not affect a typed filter, yet they must still be real.
        for (int32_t i = 6; i < ArgCount; ++i) RealArgument(Index, Args[i]);
        r = Cache.FilterResponse(order, type, RoundToInt32(v[3]), v[4], v[5], v[0]);
      } else {
        // Coefficients from entry 3 on, at least three (padded with zeros).
        double c[3] = {v[3], v[4], v[5]};
        // Up to six arguments fit in v, giving exactly three coefficients: Filter(f, 1, -1, 1, 1,
        // 1) has order 1 and means 1 / (1 + s).
        if (ArgCount <= 6) {
          r = Cache.FilterResponseFromCoefficients(order, c, 3, v[0]);
        } else {
          // The shared buffer may be overwritten by the next call because a newly built cache
          // entry copies its coefficients.
          TZahlVector& scratch = Cache.Scratch();
          scratch.resize(static_cast<size_t>(ArgCount) - 3);
          for (int32_t i = 3; i < ArgCount; ++i) scratch[static_cast<size_t>(i) - 3] = RealArgument(Index, Args[i]);
          r = Cache.FilterResponseFromCoefficients(order, scratch.data(), ArgCount - 3, v[0]);
        }
      }
      // A denominator that vanishes at f (or is all zero) leaves no finite response.
      if (!Finite(r)) throw Exception(Format("Calculation error (%s)", FunctionName(Index)));
      break;
    }
    case ffWindow: {
      if (ArgCount < 1 || ArgCount > 2) CountError("Window(,) function should have two parameters.");
      int32_t type = 0;
      if (ArgCount == 2) {
        // Out-of-range and NaN values arrive as INT32_MIN and fail the check below.
        type = IntegerArgument(Index, Args[1]);
        if (type < 0 || type > 3) CountError("Window Type parameter out of bounds.");
      }
      r = {WindowFunction(type, RealArgument(Index, Args[0])), 0.0};
      break;
    }
    case ffIf:
      if (ArgCount != 3) CountError("if(,,) number of arguments");
      // A zero condition selects the second argument, other values the third. All three are
      // computed before the choice, so an error in the one not taken still ends the evaluation.
      r = ComplexIsZero(Args[0]) ? Args[1] : Args[2];
      break;
    default:
      throw EYDSystem(14502);  // not a several-argument function
  }
  return ApplySign(r, Sign, Imaginary);
}

// --- filter cache ---

TFormulaTransferFun* TFormulaTransferFuns::Find(bool fromCoefficients, int32_t order, int32_t type,
                                                int32_t transformation, double p1, double p2, const double* c,
                                                int32_t n) {
  // Keys are compared exactly, without tolerance, so a parameter that varies slightly from point
  // to point builds a new filter each time.
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TFormulaTransferFun& e = *FEntries[i];
    if (e.FromCoefficients != fromCoefficients || e.Order != order) continue;
    if (fromCoefficients) {
      // The size test must come first: std::equal reads n values from the entry.
      if (e.Coefficients.size() != static_cast<size_t>(n) || !std::equal(c, c + n, e.Coefficients.begin())) continue;
    } else if (e.Type != type || e.Transformation != transformation || e.P1 != p1 || e.P2 != p2) {
      continue;
    }
    // Moves the hit to the front and shifts the ones before it back by one: A B C with a hit on C
    // becomes C A B.
    if (i != 0) std::rotate(FEntries.begin(), FEntries.begin() + static_cast<std::ptrdiff_t>(i),
                            FEntries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return FEntries.front().get();
  }
  return nullptr;
}

TFormulaTransferFun& TFormulaTransferFuns::Insert(std::unique_ptr<TFormulaTransferFun> entry) {
  ++FBuildCount;
  // The last entry is the least recently used. Dropping it destroys its filter, so pointers from
  // earlier lookups must not be kept across an insertion.
  if (static_cast<int32_t>(FEntries.size()) >= MaxEntries) FEntries.pop_back();
  FEntries.insert(FEntries.begin(), std::move(entry));
  return *FEntries.front();
}

TComplex TFormulaTransferFuns::FilterResponse(int32_t Order, int32_t Type, int32_t Transformation, double P1,
                                              double P2, double F) {
  if (Type < 0 || Type > 5) throw ENumParser("Filter type index out of range");
  if (Order < 0 || Order > MaxPoleFilterOrder) throw ENumParser("Filter order out of range (0 ... %s)", "100");
  if (Type == 0 && Order > 1 && P1 == 0) throw ENumParser("Filter factor should be d > 0");
  // A negative ripple takes the root of a negative number from order 2 on.
  if (Type == 4 && Order >= 2 && P1 < 0) throw ENumParser("Chebychev parameter should be >= 0dB");
  if (Transformation < 0 || Transformation > 3) throw ENumParser("Filter transformation index out of range");
  if (Transformation == 2 && P2 == 0) throw ENumParser("Bandpass transformation parameter Param2 > 0");
  // A filter of order 0 is the constant 1: there is nothing to transform.
  if (Order == 0 && Transformation != 0) throw ENumParser("Filter transformation index out of range");

  TFormulaTransferFun* e = Find(false, Order, Type, Transformation, P1, P2, nullptr, 0);
  if (!e) {
    // Built outside the cache, so an exception during construction leaves the entries unchanged.
    auto n = std::make_unique<TFormulaTransferFun>();
    n->Order = Order;
    n->Type = Type;
    n->Transformation = Transformation;
    n->P1 = P1;
    n->P2 = P2;
    TTransferFun& fun = n->Fun;
    switch (Type) {
      case 0:
        if (Order == 0) {
          fun.AddNumCoef(0, 1.0);
        } else if (Order == 1) {
          fun.MakeFirstOrder();
        } else if (Order == 2) {
          fun.MakeSecondOrder(P1);
        }  // higher orders: no section, the response 0
        break;
      case 1: MakeButterworth(Order, fun); break;
      case 2: MakeBessel(Order, fun); break;
      case 3: MakeLinkwitzRiley(Order, fun, P1); break;
      case 4: MakeChebyshev(Order, fun, P1); break;
      default: MakeButterworthBessel(Order, fun, P1); break;
    }
    // Rewrites the filter just built in place, so it must come after the type switch and before
    // the entry is stored.
    switch (Transformation) {
      case 1: fun.ToHighPass(); break;
      case 2: fun.ToBandPass(P2); break;
      case 3: fun.ToAllPass(); break;
      default: break;
    }
    e = &Insert(std::move(n));
  }
  // F is not part of the key, so it is checked on hits as well. Untransformed filters accept F =
  // 0.
  if (!(F > 0) && Transformation != 0 && Order > 0) throw ENumParser("Filter frequency should be > 0");
  return e->Fun.Evaluate(F);
}

TComplex TFormulaTransferFuns::FilterResponseFromCoefficients(int32_t Order, const double* C, int32_t N, double F) {
  if (Order < 0 || Order > MaxPoleFilterOrder) throw ENumParser("Filter order out of range (0 ... %s)", "100");
  // Leaves at least one numerator coefficient beside the Order + 1 of the denominator: order 2
  // needs four.
  if (N < Order + 2) throw ENumParser("Number of Filter coefficients should be larger than Order.");
  // With two coefficients and order 0 the response is the constant C[0] / C[1], so the frequency
  // does not matter.
  if (!(F > 0) && !(N <= 2 && Order <= 0)) throw ENumParser("Filter frequency should be > 0");
  TFormulaTransferFun* e = Find(true, Order, 0, 0, 0, 0, C, N);
  if (!e) {
    auto n = std::make_unique<TFormulaTransferFun>();
    n->FromCoefficients = true;
    n->Order = Order;
    n->Coefficients.assign(C, C + N);
    // Five coefficients at order 2 give 5 - 2 - 1 = 2 for the numerator, C[0] and C[1], and leave
    // C[2] to C[4] for the denominator.
    const int32_t numCount = N - Order - 1;
    for (int32_t i = 0; i < numCount; ++i) n->Fun.AddNumCoef(i, C[i]);
    for (int32_t i = 0; i <= Order; ++i) n->Fun.AddDenCoef(i, C[numCount + i]);
    e = &Insert(std::move(n));
  }
  return e->Fun.Evaluate(F);
}

}  // namespace kelo
