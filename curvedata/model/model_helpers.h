/*
 * Offers the curve model one namespace for a text comparison, wrappers and borrowed numeric
 * functions.
 */
#pragma once
// Small numeric and text helpers private to the curve model.
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"

namespace kelo::model_detail {

// Ignores case for A to Z only, whatever the locale. B must be a null-terminated string.
inline bool SameTextAscii(const std::string& A, const char* B) {
  size_t n = A.size();
  for (size_t i = 0; i < n; ++i) {
    // Stops before reading beyond the end of a shorter B.
    if (B[i] == '\0') return false;
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  // Rejects a longer B, such as "abc" against "ab".
  return B[n] == '\0';
}

using ::kelo::AmplitudeToDB;
using ::kelo::PowerToDB;
using ::kelo::SafeArcTan2;
using ::kelo::WrapAngle;
using ::kelo::IsRangeValidForScale;

double WaveNumber(double F);
std::string FormatWithUnit(int32_t Digits, int32_t UnitType, double Value);
double LevelOffsetDB(const TDataKindRec& DK);

}  // namespace kelo::model_detail
