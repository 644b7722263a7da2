#pragma once
// The names the application shows for its processing kinds, window kinds, axes
// and normalisation targets, and the caption rules built on them. Plain C++:
// the combo helpers for the Fourier norming live in fourier_norm_combo.h.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

class TCurveDataListBase;

// Processing kinds 0 .. 27 ("Original" .. "Ballon Assembler").
constexpr int32_t ProcessingKindCount = 28;
enum : int32_t {
  pk_Original = 0,
  pk_WindowedPart = 1,
  pk_CalcCurvesNTo1 = 2,
  pk_CalcXAxis = 3,
  pk_CombiningCurves = 4,
  pk_MakeComplex = 5,
  pk_SmoothingResponse = 6,
  pk_LinSmoothing = 7,
  pk_FourierGeneral = 8,
  pk_EnergyTimeCurve = 9,
  pk_MinimumPhase = 10,
  pk_ExcessPhase = 11,
  pk_GroupDelay = 12,
  pk_ContinuousPhase = 13,
  pk_DecaySpectrum = 14,
  pk_CalcCurvesNToN = 15,
  pk_MirrorData = 16,
  pk_MakeScalar = 17,
  pk_Normalization = 18,
  pk_FourierResponse = 19,
  pk_CalcYAxis = 20,
  pk_Resampling = 21,
  pk_Smoothing = 22,
  pk_TrendAnalysis = 23,
  pk_Splicing = 24,
  pk_CalcAbscissa = 25,
  pk_CalcCoordinates = 26,
  pk_BallonAssembler = 27,
};

// Window kinds 0 .. 6.
enum : int32_t {
  wk_Cartesian = 0,
  wk_Contour = 1,
  wk_DynDrvParam = 2,
  wk_Polar = 3,
  wk_Balloon = 4,
  wk_Editor = 5,
  wk_Script = 6,
};
constexpr int32_t WindowKindCount = 7;

// Normalisation targets 0 .. 9.
constexpr int32_t NormTargetCount = 10;

// Each gives "" for an index outside its table.
void GetProcessingKindName(int32_t Kind, std::string& Text);
void GetWindowKindName(int32_t Kind, std::string& Text);
void GetXYAxisName(int32_t Index, std::string& Text);
void GetNormTargetName(int32_t Target, std::string& Text);
// 0 .. 3; any other value leaves Text as it is.
void GetScalingName(int32_t Value, std::string& Text);
std::string ProcessingKindName(int32_t Kind);
// Kinds whose operation needs data of a known domain (time or frequency).
bool ProcessingKindNeedsDomain(int32_t Kind);
std::string WindowKindName(int32_t Kind);

// Variable-name texts offered by the formula dialogs (13 entries).
extern const std::array<const char*, 13> FormulaVariableNames;

// Processing kinds whose result lies in the time / frequency domain.
bool IsTimeResultKind(int32_t Kind);       // 9
bool IsFrequencyResultKind(int32_t Kind);  // 6, 10, 11, 12, 13, 14

// ---- captions

// "<window kind name> - <n>": the numbered title of a new window.
void MakeDefaultTitle(int32_t WindowKind, int32_t N, std::string& Text);
// "T" -> "T - Copy" -> "T - Copy2"; "T - Copy 2" -> "T - Copy 3"; whatever
// follows the digits and blanks behind the copy mark is dropped.
void MakeCopyCaption(const std::string& Text, std::string& Caption);
// "Converted from " + Text, unless Text already holds that prefix somewhere.
void AddConvertedFromPrefix(const std::string& Text, std::string& Caption);
// Mode 0: real + imaginary part, 1: amplitude + phase.
void MakeComplexCaption(int32_t Mode, bool Conjugated, std::string& Text);
// Part 1 or 2 of a scalar result; Mode as above. Only the second part
// (imaginary part or phase) changes under conjugation, so only it says so.
void MakeScalarCaption(int32_t Part, int32_t Mode, bool Conjugated, std::string& Text);
// "Normalization (To x-axis)", "Weighting (To y-axis)" by calculation type 0 / 1.
void FormatNormCaption(int32_t CalcType, int32_t Target, std::string& Text);

// Brings a normalisation's component (a display type) and target into the sets
// allowed for the data and the graph.
void ValidateNormParams(bool IsContour, bool IsComplex, int32_t& Component, int32_t& Target);

// ---- ranges

// Not started: Accumulator := Range; else widened to include Range.
void AccumulateRange(bool Started, const TRange& Range, TRange& Accumulator);
bool RangeHasOneSign(const TRange& Range);
// 1: one sign; 2: minimum in -90..0 and maximum in 0..90 (0 excluded); else 0.
int32_t ClassifyMirrorRange(const TRange& Range);
// The y range of mirrored contour data: symmetric about 0 for one sign,
// -180 .. 180 for an angle range about 0, else unchanged.
TRange MirroredRange(const TRange& Range);

// ---- curve lists

// "x, <identifier of each curve>": the variables of a formula over curves.
void CurveVariableNames(const TCurveDataListBase& Curves, std::string& Text);
// The data kind of the first curve; where a later curve differs the level
// type becomes 0, the reference 1.0, the domain 0. No curves: the default.
void CombinedScalingInfo(const TCurveDataListBase& Curves, TDataKindRec& DataKind);

// ---- result data kinds

// The data kind of a processing result (Kind), from the source domain.
void AdaptResultDataKind(int32_t Kind, int32_t SourceDomain, int32_t CalcType, TDataKindRec& DataKind);
// The flag of a contour's creation record (false for group delay, true for the
// decay spectrum), then AdaptResultDataKind.
void AdaptResultContourParams(int32_t Kind, int32_t SourceDomain, int32_t CalcType, bool& Flag,
                              TDataKindRec& DataKind);

// ---- editor copy actions

bool IsEditorCopyTag(int32_t Tag);     // 100, 101, 102
int32_t EditorCopyMode(int32_t Tag);   // 100, 200 -> 3; 101 -> 1; 102 -> 2; else 0

// ---- update information

// The address the update check fetches: "Program"/"UpdateInfoAddress" of the
// settings file, the built-in address when the key is missing or empty.
extern const char* const DefaultUpdateInfoAddress;
void GetUpdateInfoAddress(std::string& Text);

}  // namespace kelo
