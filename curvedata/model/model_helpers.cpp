#include "curvedata/model/model_helpers.h"

#include "foundation/text/units.h"

namespace kelo::model_detail {

namespace {
// Speed of sound at 20 degrees Celsius.
const double SpeedOfSound20 = 331.4 * std::sqrt(1.0 + 20.0 / 273.15);

double LevelTypeOffset(int32_t T) {
  switch (T) {
    case dbl_Rms: return 3.0;
    case dbl_SoundPressure: return AmplitudeToDB(2e-5 * std::sqrt(2.0));
    case dbl_SoundPower: return -120.0;
    case dbl_Intensity1m: return PowerToDB(4.0 * M_PI * 1e-12);
    default: return 0.0;
  }
}

}  // namespace

double WaveNumber(double F) { return 2.0 * M_PI / SpeedOfSound20 * F; }

std::string FormatWithUnit(int32_t Digits, int32_t UnitType, double Value) {
  return FormatValueWithUnit(Digits, UnitType, false, Value, false);
}

double LevelOffsetDB(const TDataKindRec& DK) {
  double Off = LevelTypeOffset(DK.DBLevelType);
  if (DK.Reference > 0.0 && DK.Reference != 1.0)
    Off += IsDBLevelType10Log(DK.DBLevelType) ? PowerToDB(DK.Reference) : AmplitudeToDB(DK.Reference);
  return Off;
}

}  // namespace kelo::model_detail
