/*
 * Forwards model helpers to functions of the enclosing namespace.
 */
#include "curvedata/model/model_helpers.h"

#include "foundation/math/acoustics.h"
#include "foundation/text/units.h"

namespace kelo::model_detail {

// The qualified name is essential: a plain WaveNumber would call this function again without end.
double WaveNumber(double F) { return ::kelo::WaveNumber(F); }

std::string FormatWithUnit(int32_t Digits, int32_t UnitType, double Value) {
  return FormatValueWithUnit(Digits, UnitType, false, Value, false);
}

double LevelOffsetDB(const TDataKindRec& DK) { return DataKindLevelOffset(DK); }

}  // namespace kelo::model_detail
