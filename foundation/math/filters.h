#pragma once
// Rational transfer functions H(s) = N(s) / D(s) of analogue filter prototypes,
// normalised to the corner frequency 1: the filter families, the low-pass to
// high-, band- and all-pass transformations and the response at j*Omega.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

// One half of a polynomial in s. Kind +1: even part e[0] + e[1] s^2 + ...;
// Kind -1: odd part o[0] s + o[1] s^3 + ...; Kind 0: a plain coefficient list.
class TPolynom2 {
 public:
  explicit TPolynom2(int32_t Kind = 0) : FKind(Kind) {}

  int32_t Kind() const { return FKind; }
  int32_t Count() const { return static_cast<int32_t>(FCoefs.size()); }
  // Power of s of the top coefficient: -2 (even) or -1 (odd) when empty, +2 per coefficient.
  // A plain list gives Count - 1.
  int32_t Degree() const;
  void AddCoef(double Value) { FCoefs.push_back(Value); }
  void RemoveLast();
  double Coef(int32_t Index) const;  // EYDSystem outside 0..Count-1
  void Clear() { FCoefs.clear(); }
  const TZahlVector& Coefs() const { return FCoefs; }
  // The part's value at s = j Omega: the real part of the polynomial for an
  // even part, the imaginary part for an odd part; 0 when empty.
  double EvaluateAtJOmega(double Omega) const;

 private:
  int32_t FKind;
  TZahlVector FCoefs;
};

class TTransferFun {
 public:
  TTransferFun() = default;

  void Clear();
  // Coefficient I of s^I, appended in ascending powers (I even to the even part,
  // odd to the odd part); EYDSystem when I is not the next power of its part.
  void AddNumCoef(int32_t I, double Value);
  void AddDenCoef(int32_t I, double Value);
  // Coefficient I; 0 beyond the polynomial.
  double NumCoef(int32_t I) const;
  double DenCoef(int32_t I) const;
  int32_t NumDegree() const;
  int32_t DenDegree() const;  // negative when D is empty
  // N(j Omega) / D(j Omega); the numerator alone when D is empty. Stays finite
  // for high orders far above the corner (the terms are scaled by Omega^-degree).
  TComplex Evaluate(double Omega) const;

  void MakeFirstOrder();           // 1 / (1 + s)
  void MakeSecondOrder(double P);  // 1 / (1 + P s + s^2)
  // The transformations leave a function without denominator unchanged.
  void ToHighPass();            // s -> 1/s
  void ToBandPass(double X);    // s -> (s^2 + 1) / (X s), X the relative bandwidth
  void ToAllPass();             // N(s) := D(-s)

  const TPolynom2& NumEven() const { return FNumEven; }
  const TPolynom2& NumOdd() const { return FNumOdd; }
  const TPolynom2& DenEven() const { return FDenEven; }
  const TPolynom2& DenOdd() const { return FDenOdd; }

  // The same function as Gain * prod(s - Zeros) / prod(s - Poles), kept beside the
  // coefficients where the poles are known. Evaluate then multiplies the factors:
  // the expanded polynomials of high orders cancel to nothing near the corner.
  // Adding coefficients drops the factors.
  void SetFactors(double Gain, std::vector<TComplex> Zeros, std::vector<TComplex> Poles);
  bool HasFactors() const { return FFactored; }
  const std::vector<TComplex>& Poles() const { return FPoles; }
  const std::vector<TComplex>& Zeros() const { return FZeros; }
  // N(j Omega) / D(j Omega) from the coefficients alone.
  TComplex EvaluateExpanded(double Omega) const;

 private:
  TPolynom2 FNumEven{1}, FNumOdd{-1}, FDenEven{1}, FDenOdd{-1};
  bool FFactored = false;
  double FGain = 1.0;
  std::vector<TComplex> FZeros, FPoles;
};

// Highest order of the families built from poles.
inline constexpr int32_t MaxPoleFilterOrder = 100;

TComplex ButterworthPole(int32_t K, int32_t Order);
TComplex SplitButterworthPole(int32_t K, int32_t Order, double Offset);

// Each replaces the content of Fun.
void MakeButterworth(int32_t Order, TTransferFun& Fun);
void MakeBessel(int32_t Order, TTransferFun& Fun);
// Raises "The order of the Linkwitz Riley transfer function is always even numbered (2, 4, 6, ...)".
void MakeLinkwitzRiley(int32_t Order, TTransferFun& Fun, double Param);
// Raises "Chebychev parameter should be >= 0dB" for a negative ripple (order 2 and up).
void MakeChebyshev(int32_t Order, TTransferFun& Fun, double RippleDB);
// X = 0 Butterworth, X = 1 Bessel, between a transition of the poles.
void MakeButterworthBessel(int32_t Order, TTransferFun& Fun, double X);

}  // namespace kelo
