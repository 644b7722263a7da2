#pragma once
// Parameter records of resampling, smoothing and the combined logarithmic
// resampling and smoothing; the predicates that choose a resampling routine,
// the grid sizing shared by the processing and the dialogs' previews, and the
// history texts.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataBase;
class TCurveDataGraph;
class TIniFile;

// ---------------------------------------------------------------- records
// Plain records copied as a whole; a default-constructed record is all zero,
// the Init* routines set the program's defaults.

enum : int32_t { rat_Linear = 0, rat_Log = 1, rat_ArSinh = 2 };
enum : int32_t { lst_NumPoints = 0, lst_Interval = 1 };
enum : int32_t { gst_NumPoints = 0, gst_PtsPerOct = 1, gst_IsoBars = 2 };
enum : int32_t { smt_Linear = 0, smt_Log = 1, smt_ArSinh = 2, smt_Polynomial = 3 };

struct TResamplingRec {
  int32_t AbscType = 0;
  int32_t LinSpecType = 0;
  int32_t NumPoints_Lin = 0;
  double Interval_Lin = 0.0;
  bool Zero_Lin = false;
  int32_t LogSpecType = 0;
  int32_t NumPoints_Log = 0;
  double PtsPerOct_Log = 0.0;
  int32_t IsoBarType = 0;
  bool Zero_Log = false;
  int32_t LigSpecType = 0;
  int32_t NumPoints_Lig = 0;
  double Interval_Lig = 0.0;   // kept, used by no grid
  double PtsPerOct_Lig = 0.0;  // kept, used by no grid
  bool Zero_Lig = false;       // kept and shown, no effect on the grid
  double Shift_Lig = 0.0;
  double Stretch_Lig = 0.0;
  bool RangeJustified = false;
};

struct TSmoothingRec {
  int32_t SmoothingType = 0;
  double Lin_Band = 0.0;
  double Log_Oct = 0.0;
  bool DoComplex = false;
};

struct TSamSmoRec {
  int32_t Sam_N = 0;
  bool Sam_Zero = false;
  double Smo_Oct = 0.0;
  bool Sam_RangeJustified = false;
};

void InitResamplingRec(TResamplingRec& Rec);
void InitSmoothingRec(TSmoothingRec& Rec);
void InitSamSmoRec(TSamSmoRec& Rec);

void MakeLogResampleParams(const TSamSmoRec& Src, TResamplingRec& Rec);
void MakeSmoothingParams(const TSamSmoRec& Src, TSmoothingRec& Rec);

// ---------------------------------------------------------------- predicates

bool ResampleIsZeroSymmetric(const TResamplingRec& Params, const TCurveDataBase* Curve);
bool ResampleIsLogIsoBars(const TResamplingRec& Params);

// ---------------------------------------------------------------- validation
// User-facing errors for parameters that would divide by zero.

extern const char* const SIntervalNotPositive;     // "The sampling interval must be greater than zero"
extern const char* const SPtsPerOctNotPositive;    // "The number of points per octave must be greater than zero"
extern const char* const SOctaveFractionNotPositive;  // "The octave fraction must be greater than zero"
extern const char* const SIsoSeriesUnknown;        // "Unknown ISO band series"
// "The smoothing type "<name>" has no window" for types 2 and 3 (and unknown codes).
std::string SmoothingTypeNotSupportedText(int32_t Type);

// Raises for a smoothing record whose window cannot be formed (types without
// a window, a fraction of an octave <= 0).
void CheckSmoothingParams(const TSmoothingRec& Params);

// ---------------------------------------------------------------- grid sizing
// Counts that would not fit in memory raise the memory message before anything
// is allocated.

bool EnsureTwoPoints(int32_t& N);
void GetLinearGrid(const TResamplingRec& Params, const TRange& Range, double& Dx, int32_t& N);
void GetLinearZeroSymGrid(const TResamplingRec& Params, const TRange& Range, double& Dx, int32_t& NNeg,
                          int32_t& NPos);
// Positive side [Start, Max], negative side [Min, -Start] (stored as given).
void GetLogGridParts(const TResamplingRec& Params, const TRange& Range, double Start, TRange& PosSide,
                     bool& HasZero, bool& HasNegative, bool& HasPositive, TRange& NegSide);
// Side: [near, far] with near = Start > 0 (the negative side as [Min, -Start]).
void GetLogGridOneSide(const TResamplingRec& Params, const TRange& Side, double& Step, int32_t& N);
void GetLogGridTwoSides(const TResamplingRec& Params, const TRange& PosSide, const TRange& NegSide, int32_t& NNeg,
                        int32_t& NPos, double& Step);
void GetIsoBarsIndexRange(const TRange& Range, const TResamplingRec& Params, int32_t& First, int32_t& Count,
                          int32_t& Last);

// The ArSinh grid: g(i) = ArSinhScaleValue(i, B0, Step, Factor, Shift).
struct TArSinhGridParams {
  double Factor = 1.0;
  double B0 = 1.0;
  double Step = 0.0;
  double Shift = 0.0;
  double ValueAt(double Index) const;
};
void GetArSinhGrid(const TResamplingRec& Params, const TRange& Range, TArSinhGridParams& Scale, int32_t& N);

// ---------------------------------------------------------------- list helpers

bool GetListProcessRange(bool Common, bool Single, const std::vector<TCurveDataGraph*>& Curves, TRange& Range);
bool GetListLogStart(bool Common, bool Single, const std::vector<TCurveDataGraph*>& Curves, double& Start);

// The grid the resampling will produce for Curve over Range (Start: the
// lowest positive abscissa of a logarithmic grid).
void GetResampleGridInfo(const TResamplingRec& Params, const TCurveDataBase* Curve, const TRange& Range,
                         TRange& GridRange, double& Step, int32_t& N, double Start);

// ---------------------------------------------------------------- history texts

std::string FormatLinearResampleHistory(int32_t Unit, int32_t N, bool ZeroSym, double Dx);
std::string FormatLogResampleHistory(int32_t N, bool ZeroAdded, double Step);
std::string FormatIsoBarsResampleHistory(int32_t First, int32_t Last, int32_t Series);
std::string FormatArSinhResampleHistory(int32_t N);
std::string FormatSmoothingHistory(const TSmoothingRec& Params, int32_t Unit);
// "Octave", "1/3 (R10)", ...; empty for an unknown series.
std::string IsoSeriesName(int32_t Series);

// ---------------------------------------------------------------- preferences
// Section "WekProcParam"; every key gets Suffix appended. A missing key keeps
// the field's present value.

void ReadResamplingPrefs(const TIniFile& Ini, const std::string& Suffix, TResamplingRec& Rec);
void WriteResamplingPrefs(TIniFile& Ini, const std::string& Suffix, const TResamplingRec& Rec);
void ReadSmoothingPrefs(const TIniFile& Ini, const std::string& Suffix, TSmoothingRec& Rec);
void WriteSmoothingPrefs(TIniFile& Ini, const std::string& Suffix, const TSmoothingRec& Rec);
void ReadSamSmoPrefs(const TIniFile& Ini, const std::string& Suffix, TSamSmoRec& Rec);
void WriteSamSmoPrefs(TIniFile& Ini, const std::string& Suffix, const TSamSmoRec& Rec);

}  // namespace kelo
