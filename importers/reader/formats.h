#pragma once
// Header and data steps of every format family (one file each), registered in
// format_table.cpp.
#include "importers/reader/tolu.h"

namespace kelo::tolu {

// format_mlssa.cpp: MLSSA impulse and frequency responses, SysID FFT files.
int MlssaTimHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t MlssaTimData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int MlssaFrqHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t MlssaFrqData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int SysIdHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t SysIdData(ToluHeader& H, ToluFile& F, const ToluOut& Out);

// format_wave.cpp: RIFF WAVE through libsndfile.
int WaveHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t WaveData(ToluHeader& H, ToluFile& F, const ToluOut& Out);

// format_bk2012.cpp: B&K 2012 analyzer files.
int Bk2012Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Bk2012Data(ToluHeader& H, ToluFile& F, const ToluOut& Out);

// format_roomtools.cpp: RoomTools impulse and frequency responses, Easera impulse and
// frequency responses.
int RoomToolsTimHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t RoomToolsTimData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int RoomToolsFrqHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t RoomToolsFrqData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int EaseraEtmHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t EaseraEtmData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int EaseraEfrHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t EaseraEfrData(ToluHeader& H, ToluFile& F, const ToluOut& Out);

// format_winmls.cpp: WinMLS impulse responses (file versions 1, 3 and 4), ARTA impulse
// responses, Monkey Forest spectra and time data.
int WinMls1Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int WinMls3Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int WinMls4Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t WinMlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int ArtaHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t ArtaData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int MonkeySpkHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t MonkeySpkData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int MonkeyDatHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t MonkeyDatData(ToluHeader& H, ToluFile& F, const ToluOut& Out);

}  // namespace kelo::tolu
