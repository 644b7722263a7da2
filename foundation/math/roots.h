#pragma once
// All complex roots of a real polynomial: Muller's method with deflation.
#include <cstdint>

#include "foundation/core/types.h"

namespace kelo {

// Size of a complex value in the convergence tests: |Re| + |Im|.
double ComplexNorm1(double Re, double Im);

// P_k(X) = C[K] + C[K+1] X + ... + C[N] X^(N-K) by Horner's scheme from the top
// coefficient down (real arithmetic when Im X = 0).
TComplex PolyEvalComplex(int32_t K, int32_t N, const double* Coefficients, const TComplex& X);

// The root of A h^2 + B h + F2 = 0 nearest to 0: h = -2 F2 / (B + R), R the
// square root of B^2 - 4 A F2 that makes |B + R| the larger.
TComplex MullerStep(const TComplex& F2, const TComplex& B, const TComplex& A);

// Roots of C[0] + C[1] x + ... + C[N] x^N (ascending powers). Re and Im hold
// at least N + 1 entries; roots go to 0 .. N-1 (a complex pair as conjugate,
// then root), position N is cleared for N >= 3. Scale normalises the
// polynomial first so the search works near magnitude 1. Raises
// "Degree of polynom is zero", "Highest coefficient of polynom is zero" or
// "Cannot find zero"; the arrays are then partly filled.
void PolynomialRoots(bool Scale, int32_t N, const double* C, double* Re, double* Im);

// The same on vectors: C holds at least N + 1 entries; Re and Im are resized
// to N + 1 when shorter.
void PolynomialRoots(bool Scale, int32_t N, const TZahlVector& C, TZahlVector& Re, TZahlVector& Im);

}  // namespace kelo
