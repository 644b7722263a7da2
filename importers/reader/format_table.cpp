// Which steps read which format code.
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// clang-format off
constexpr ToluFormatSteps kFormatSteps[] = {
  {tf_MlssaTim, MlssaTimHeader, MlssaTimData, false},
  {tf_MlssaFrq, MlssaFrqHeader, MlssaFrqData, false},
  {tf_SysId,    SysIdHeader,    SysIdData,    false},
  {tf_Uff58b,   UffHeader,      UffData,      false},
  {tf_Uff58,    UffHeader,      UffData,      false},
  {tf_Clio4Mls, Clio4MlsHeader, Clio4MlsData, true},
  {tf_Clio4Fft, Clio4FftHeader, Clio4FftData, false},
  {tf_Clio4Frs, Clio4FrsHeader, Clio4FrsData, false},
  {tf_Clio4Imp, Clio4ImpHeader, Clio4ImpData, false},
  {tf_Clio4Spe, Clio4SpeHeader, Clio4SpeData, false},
  {tf_Clio4Rta, Clio4RtaHeader, Clio4RtaData, false},
  {tf_Clio6Mls, Clio6MlsHeader, Clio6MlsData, true},
  {tf_Clio6Sin, Clio6SinHeader, Clio6SinData, false},
  {tf_Clio6Fft, Clio6FftHeader, Clio6FftData, false},
  {tf_Wave,     WaveHeader,     WaveData,     false},
  {tf_Bk2012,       Bk2012Header,       Bk2012Data,       false},
  {tf_RoomToolsTim, RoomToolsTimHeader, RoomToolsTimData, false},
  {tf_RoomToolsFrq, RoomToolsFrqHeader, RoomToolsFrqData, false},
  {tf_EaseraEtm,    EaseraEtmHeader,    EaseraEtmData,    false},
  {tf_EaseraEfr,    EaseraEfrHeader,    EaseraEfrData,    false},
  {tf_WinMls1,      WinMls1Header,      WinMlsData,       false},
  {tf_WinMls3,      WinMls3Header,      WinMlsData,       false},
  {tf_WinMls4,      WinMls4Header,      WinMlsData,       false},
  {tf_Arta,         ArtaHeader,         ArtaData,         false},
  {tf_MonkeySpk,    MonkeySpkHeader,    MonkeySpkData,    false},
  {tf_MonkeyDat,    MonkeyDatHeader,    MonkeyDatData,    false},
};
// clang-format on

}  // namespace

const ToluFormatSteps* ToluFindSteps(int32_t Code) {
  for (const ToluFormatSteps& s : kFormatSteps)
    if (s.Code == Code) return &s;
  return nullptr;
}

}  // namespace kelo::tolu
