// Which steps read which format code.
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// clang-format off
constexpr ToluFormatSteps kFormatSteps[] = {
  {tf_MlssaTim, MlssaTimHeader, MlssaTimData, false},
  {tf_MlssaFrq, MlssaFrqHeader, MlssaFrqData, false},
  {tf_SysId,    SysIdHeader,    SysIdData,    false},
  {tf_Wave,     WaveHeader,     WaveData,     false},
};
// clang-format on

}  // namespace

const ToluFormatSteps* ToluFindSteps(int32_t Code) {
  for (const ToluFormatSteps& s : kFormatSteps)
    if (s.Code == Code) return &s;
  return nullptr;
}

}  // namespace kelo::tolu
