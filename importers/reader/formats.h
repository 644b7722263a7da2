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

}  // namespace kelo::tolu
