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

// format_uff.cpp: Universal File Format dataset 58, binary (58b) and ASCII.
int UffHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t UffData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
// The offset of the first dataset 58 of a file of datasets (its "-1" line), or -1; Binary
// tells 58b. The file's position is left anywhere.
int64_t UffFindDataset58(ToluFile& F, bool& Binary);

// format_clio4.cpp: CLIO 4 MLS, FFT, FRS, IMP, SPE and RTA files.
int Clio4MlsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4MlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio4FftHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4FftData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio4FrsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4FrsData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio4ImpHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4ImpData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio4SpeHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4SpeData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio4RtaHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio4RtaData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
// The MLS spectrum both CLIO generations share: N real then N imaginary parts, n used.
int64_t ClioMlsSpectrum(ToluFile& F, int64_t StoredN, double Resolution, const ToluOut& Out);

// format_clio6.cpp: CLIO 6 and 7 MLS, SIN and FFT files.
int Clio6MlsHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio6MlsData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio6SinHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio6SinData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
int Clio6FftHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t Clio6FftData(ToluHeader& H, ToluFile& F, const ToluOut& Out);

// format_wave.cpp: RIFF WAVE through libsndfile.
int WaveHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t Domain);
int64_t WaveData(ToluHeader& H, ToluFile& F, const ToluOut& Out);
// Where a WAVE or FLAC file begins after the ID3v2 tags that taggers put before it: the end of
// the last whole tag, 0 without one. The file's position is left anywhere.
int64_t WaveTagEnd(ToluFile& F);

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
