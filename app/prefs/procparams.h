#pragma once
// Processing parameter records (resampling, smoothing, logarithmic resampling
// with smoothing, Fourier transformation), the per-graph-kind defaults that new
// document windows copy, their settings-file keys, and the two program-wide
// processing preferences (Fourier response, FFT sampling limits) with their
// project-file blocks. Plain C++.
#include <array>
#include <cstdint>
#include <string>

#include "curvedata/processing/frame.h"

namespace kelo {

class TIniFile;
class TQStreamer;

struct TWekResamplingParamRec {
  int32_t ResamplingAbscType = 0;     // 0 linear, 1 logarithmic, 2 ArSinh (lin-log)
  int32_t ResamplingLinSpecType = 0;  // 0 number of points, 1 sampling interval
  int32_t ResamplingNumPoints_Lin = 1024;
  double ResamplingInterval_Lin = 0.0;
  bool ResamplingZero_Lin = false;    // a grid point at zero
  int32_t ResamplingLogSpecType = 0;  // 0 number of points, 1 points per octave, 2 ISO bins
  int32_t ResamplingNumPoints_Log = 200;
  double ResamplingPtsPerOct_Log = 12.0;
  int32_t ResamplingIsoBarType = 1;   // 0 octave, 1 1/3, 2 1/6, 3 1/12, 4 1/24
  bool ResamplingZero_Log = false;    // an existing zero abscissa becomes an extra point
  int32_t ResamplingLigSpecType = 0;  // 0 number of points, 1 sampling interval, 2 points per octave
  int32_t ResamplingNumPoints_Lig = 200;
  double ResamplingInterval_Lig = 0.0;
  double ResamplingPtsPerOct_Lig = 12.0;
  bool ResamplingZero_Lig = false;    // symmetric about the shift
  double ResamplingShift_Lig = 0.0;   // not stored in the settings file
  double ResamplingStretch_Lig = 1.0; // not stored in the settings file
  bool ResamplingRangeJustified = false;
  friend bool operator==(const TWekResamplingParamRec&, const TWekResamplingParamRec&) = default;
};

struct TWekSmoothingParamRec {
  int32_t SmoothingType = 0;  // 0 linear, 1 logarithmic, 2 linear-logarithmic
  double SmoothingLin_Band = 0.0;
  double SmoothingLog_Oct = 3.0;
  bool SmoothingNoPhaseUnwrap = false;  // real and imaginary parts instead of amplitude and phase; not stored
  friend bool operator==(const TWekSmoothingParamRec&, const TWekSmoothingParamRec&) = default;
};

struct TWekSamSmoParamRec {
  int32_t LogSamSmo_Sam_N = 200;
  bool LogSamSmo_Sam_Zero = false;
  double LogSamSmo_Smo_Oct = 3.0;
  bool LogSamSmo_Sam_RangeJustified = false;
  friend bool operator==(const TWekSamSmoParamRec&, const TWekSamSmoParamRec&) = default;
};

struct TWekFourierParamRec {
  bool FourierUseSymWin = false;
  uint8_t FourierNorming = fn_Natural;   // 0 harmonic, 1 delta, 2 unitary, 3 natural
  int32_t FourierSpectrumForward = 0;    // 0 half, 1 negative-0-positive, 2 positive cyclic
  int32_t FourierSpectrumInverse = 0;
  bool FourierForwardDelay = false;
  bool FourierInverseModulation = false;
  bool FourierGndForward = true;
  bool FourierGndInverse = true;
  bool FourierUseDFT = false;  // plain DFT instead of the FFT; not stored in the settings file
  bool DoInverse = false;
  int32_t FourierThreashold = 0;
  friend bool operator==(const TWekFourierParamRec&, const TWekFourierParamRec&) = default;
};

// The processing parameters of one document window.
struct TWekProcParamRec {
  TWekResamplingParamRec Resampling;
  TWekSmoothingParamRec Smoothing;
  TWekSamSmoParamRec SamSmo;
  TWekFourierParamRec Fourier;
  int32_t Reserved_Enum = 0;  // carried by the window's stream block only
  int32_t Reserved_Int = 0;
  friend bool operator==(const TWekProcParamRec&, const TWekProcParamRec&) = default;
};

void InitResamplingParams(TWekResamplingParamRec& Rec);
void InitSmoothingParams(TWekSmoothingParamRec& Rec);
void InitSamSmoParams(TWekSamSmoParamRec& Rec);
void InitFourierParams(TWekFourierParamRec& Rec);
// The Fourier defaults of the operations that transform on their own.
void InitEtcFourierParams(TWekFourierParamRec& Rec);
void InitMinPhaseFourierParams(TWekFourierParamRec& Rec);
void InitGroupDelayFourierParams(TWekFourierParamRec& Rec);
void InitContPhaseFourierParams(TWekFourierParamRec& Rec);
void InitSmoothRespFourierParams(TWekFourierParamRec& Rec);
void InitProcParams(TWekProcParamRec& Rec);

// The record the transform engines take.
TFourierParamRec ToFourierParamRec(const TWekFourierParamRec& Rec);

// ---- defaults per graph kind (0 Cartesian, 1 polar, 2 contour, 3 balloon)

constexpr int32_t ProcParamDefaultRows = 4;
std::array<TWekProcParamRec, ProcParamDefaultRows>& ProcParamDefaults();
void InitProcParamDefaults();
// The row a new window of this window kind copies: contour 2, polar 1, balloon 3, others 0.
int32_t ProcParamRowOfWindowKind(int32_t WindowKind);
// "_Cart", "_Pol", "_Cont"; "" for the balloon row and anything else.
std::string ProcParamKeySuffix(int32_t Kind);

// Section "WekProcParam". Every read keeps the current value for a missing
// key, and for a stored value that is out of range or not a finite number.
void ReadResamplingParams(const TIniFile& Ini, int32_t Kind, TWekResamplingParamRec& Rec);
void WriteResamplingParams(TIniFile& Ini, int32_t Kind, const TWekResamplingParamRec& Rec);
void ReadSmoothingParams(const TIniFile& Ini, int32_t Kind, TWekSmoothingParamRec& Rec);
void WriteSmoothingParams(TIniFile& Ini, int32_t Kind, const TWekSmoothingParamRec& Rec);
void ReadSamSmoParams(const TIniFile& Ini, int32_t Kind, TWekSamSmoParamRec& Rec);
void WriteSamSmoParams(TIniFile& Ini, int32_t Kind, const TWekSamSmoParamRec& Rec);
void ReadFourierParams(const TIniFile& Ini, int32_t Kind, TWekFourierParamRec& Rec);
void WriteFourierParams(TIniFile& Ini, int32_t Kind, const TWekFourierParamRec& Rec);

// All four rows of ProcParamDefaults.
void LoadProcParamDefaults(const TIniFile& Ini);
void SaveProcParamDefaults(TIniFile& Ini);
// One record of row Kind into the user settings file (the save-as-default
// buttons). Raises when the file cannot be written.
void SaveResamplingDefault(int32_t Kind);
void SaveSmoothingDefault(int32_t Kind);
void SaveSamSmoDefault(int32_t Kind);
void SaveFourierDefault(int32_t Kind);

// ---- program-wide preferences

// The Fourier-response operations' record (no grounding forward at start).
TWekFourierParamRec& FourierResponsePrefs();
void InitFourierResponseParams();
// The FFT sampling limits live in the transform engine (GetSampleCountLimits);
// setting them passes each through FFTSizeFor and orders each pair.
inline TSampleCountLimits FFTSamplingLimits() { return GetSampleCountLimits(); }
void InitFFTSamplingLimits();
// Unit start-up: defaults table, Fourier response, FFT limits.
void InitProcPreferences();

// The response norming and the limits in "WekProcParam_Pref", the four response
// flags in "WekProcParam". A stored limit of 0 or less counts as missing.
void ReadFourierResponsePrefs(const TIniFile& Ini);
void WriteFourierResponsePrefs(TIniFile& Ini);

// Project-file blocks (version 1). Reading fills the program-wide values only
// when the whole block was read; damaged data raises the file-reading error.
void WriteFourierResponseBlock(TQStreamer& S);
void ReadFourierResponseBlock(TQStreamer& S);
void WriteFFTSamplingLimitsBlock(TQStreamer& S);
void ReadFFTSamplingLimitsBlock(TQStreamer& S);

}  // namespace kelo
