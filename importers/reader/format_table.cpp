// Which steps read which format code.
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// clang-format off
constexpr ToluFormatSteps kFormatSteps[] = {
  // code, header step, data step, takes a domain, fills its record
  {tf_MlssaTim, MlssaTimHeader, MlssaTimData, false, true},
  {tf_MlssaFrq, MlssaFrqHeader, MlssaFrqData, false, true},
  {tf_SysId,    SysIdHeader,    SysIdData,    false, true},
  {tf_Uff58b,   UffHeader,      UffData,      false, true},
  {tf_Uff58,    UffHeader,      UffData,      false, true},
  {tf_Clio4Mls, Clio4MlsHeader, Clio4MlsData, true, false},
  {tf_Clio4Fft, Clio4FftHeader, Clio4FftData, false, false},
  {tf_Clio4Frs, Clio4FrsHeader, Clio4FrsData, false, false},
  {tf_Clio4Imp, Clio4ImpHeader, Clio4ImpData, false, false},
  {tf_Clio4Spe, Clio4SpeHeader, Clio4SpeData, false, false},
  {tf_Clio4Rta, Clio4RtaHeader, Clio4RtaData, false, false},
  {tf_Clio6Mls, Clio6MlsHeader, Clio6MlsData, true, false},
  {tf_Clio6Sin, Clio6SinHeader, Clio6SinData, false, false},
  {tf_Clio6Fft, Clio6FftHeader, Clio6FftData, false, false},
  {tf_Wave,     WaveHeader,     WaveData,     false, true},
  {tf_Bk2012,       Bk2012Header,       Bk2012Data,       false, false},
  {tf_RoomToolsTim, RoomToolsTimHeader, RoomToolsTimData, false, true},
  {tf_RoomToolsFrq, RoomToolsFrqHeader, RoomToolsFrqData, false, false},
  {tf_EaseraEtm,    EaseraEtmHeader,    EaseraEtmData,    false, false},
  {tf_EaseraEfr,    EaseraEfrHeader,    EaseraEfrData,    false, false},
  {tf_WinMls1,      WinMls1Header,      WinMlsData,       false, true},
  {tf_WinMls3,      WinMls3Header,      WinMlsData,       false, true},
  {tf_WinMls4,      WinMls4Header,      WinMlsData,       false, true},
  {tf_Arta,         ArtaHeader,         ArtaData,         false, true},
  {tf_MonkeySpk,    MonkeySpkHeader,    MonkeySpkData,    false, false},
  {tf_MonkeyDat,    MonkeyDatHeader,    MonkeyDatData,    false, false},
};
// clang-format on

}  // namespace

// Looks the code up in the constant table by a linear scan. The pointer returned refers to a row
// with static storage, so it stays valid for the whole run and must not be freed. Rows may share
// steps: tf_Uff58 and tf_Uff58b both lead to UffHeader, which picks the binary or ASCII code
// itself from the dataset line, so either code reads either kind.
const ToluFormatSteps* ToluFindSteps(int32_t Code) {
  // The loop variable must stay a reference: its address is returned, and a copy would be gone
  // once the loop ends. The first match wins, so a second row with the same code would never be
  // reached.
  for (const ToluFormatSteps& s : kFormatSteps)
    if (s.Code == Code) return &s;
  // A code without a row gives null, so test the result before calling a step through it.
  return nullptr;
}

}  // namespace kelo::tolu
