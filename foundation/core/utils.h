#pragma once
// Small operations on the shared value records and vocabularies: version
// numbers, choices, record builders, checked rectangle arithmetic, data kinds,
// dB-level, scale and display types, and the start-up constants.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "foundation/core/types.h"

namespace kelo {

// ---------------------------------------------------------------- version

struct TFileVersionNumbers {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Release = 0;
  int32_t Build = 0;
  friend bool operator==(const TFileVersionNumbers&, const TFileVersionNumbers&) = default;
};

// Version numbers of FileName; an empty name (or the running program's own
// file) gives the program's version. Other files carry no version: false, V zeroed.
bool GetFileVersionNumbers(TFileVersionNumbers& V, const std::string& FileName = {});
// "major.minor.release", with " b<build>" when WithBuild.
std::string FileVersionText(const TFileVersionNumbers& V, bool WithBuild);

// "<available> / <physical> MBytes": the memory available at start-up and the
// physical memory, in whole megabytes.
std::string GetMemoryStatusText();

// ---------------------------------------------------------------- constants

// Computed once; the names follow their use.
inline constexpr double cMinAmplitudeDB = 1e-20;  // no dB level of amplitudes at or below
inline constexpr double cMinPowerDB = 1e-10;      // the same for powers (square root of the above)
inline constexpr double cPiSqr = std::numbers::pi * std::numbers::pi;
inline constexpr double cQuarter = 0.25;
inline constexpr double cFour = 4.0;
inline constexpr double cNine = 9.0;
inline constexpr double cSqrtHalf = 0.70710678118654752440;
inline constexpr double cSqrt2 = std::numbers::sqrt2;
inline constexpr double cSqrt3 = std::numbers::sqrt3;
inline constexpr double cLn2 = std::numbers::ln2;
inline constexpr double cLn10 = std::numbers::ln10;
inline constexpr double cGoldenRatio = std::numbers::phi;
inline constexpr double cRangeZeroTol = 1e-30;  // zero tolerance of ranges

// ---------------------------------------------------------------- name tables

inline constexpr const char* CoordSystemNames[3] = {"Cartesian", "Spherical", "Cylindrical"};
inline constexpr const char* AngleUnitNames[3] = {"degree", "radiant", "cycles"};
inline constexpr const char* DomainNames[3] = {"Other", "Time", "Frequency"};
inline constexpr const char* MotionQuantityNames[3] = {"Excursion", "Velocity", "Acceleration"};
inline constexpr const char* LayoutUnitNames[3] = {"Millimeter", "Inch", "Pixel"};
inline constexpr const char* FalseTrueNames[2] = {"false", "true"};
inline constexpr const char* NoYesNames[2] = {"no", "yes"};

// ---------------------------------------------------------------- process set-up

// Number texts use "." whatever the user's locale: makes sure the C library's
// numeric locale is "C" (our own formatting never depends on the locale).
void SetDotDecimalFormat();
// Floating-point exceptions stay masked on every platform we build for.
inline void RestoreFPUControl() {}
inline void MaskFPUExceptions() {}

// The program-wide editor font (starts with the defaults of TEditorFontRec).
TEditorFontRec& EditorFontDefault();

// Memory for platform transfers (clipboard). Size 0 gives a valid empty block.
struct TGlobalMemory {
  std::unique_ptr<uint8_t[]> Data;
  uint64_t Size = 0;
  bool Valid = false;
  explicit operator bool() const { return Valid; }
};
// Raises EYDSystem 1560 when the memory cannot be had, unless NoRaise
// (then an invalid block is returned).
TGlobalMemory AllocGlobalMemory(uint64_t Size, bool NoRaise);

// ---------------------------------------------------------------- choices

inline std::string IifStr(bool Flag, const std::string& A, const std::string& B) { return Flag ? A : B; }
inline int32_t IifInt(bool Flag, int32_t A, int32_t B) { return Flag ? A : B; }
inline double IifDouble(bool Flag, double A, double B) { return Flag ? A : B; }
inline int64_t IifInt64(bool Flag, int64_t A, int64_t B) { return Flag ? A : B; }
inline bool IifBool(bool Flag, bool A, bool B) { return Flag ? A : B; }
inline int32_t IifBodeType(bool Flag, int32_t A, int32_t B) { return Flag ? A : B; }
inline TUnitTypes IifUnitType(bool Flag, TUnitTypes A, TUnitTypes B) { return Flag ? A : B; }
inline int32_t IifDomain(bool Flag, int32_t A, int32_t B) { return Flag ? A : B; }
inline int32_t IifEnum(bool Flag, int32_t A, int32_t B) { return Flag ? A : B; }

// ---------------------------------------------------------------- records

// Raises EIntOverflow when V does not fit 32 bits.
int32_t CheckedInt32(int64_t V);

inline TComplex MakeComplex(double Re, double Im) { return {Re, Im}; }
inline TRange MakeRange(double Min, double Max) { return {Min, Max}; }
inline TRange MakeMinMax(double Min, double Max) { return {Min, Max}; }
inline T3Vector MakeVector3(double X, double Y, double Z) { return {X, Y, Z}; }
inline TRange MakePointRange(double X) { return {X, X}; }
inline void SetIntRange(int32_t Min, int32_t Max, TIntRange& R) { R = {Min, Max}; }
inline bool RangeContains(const TRange& R, double X) { return R.Min <= X && X <= R.Max; }
// Orders the range; returns whether Min = Max.
bool NormalizeRange(TRange& R);
bool NormalizeIntRange(TIntRange& R);

// Rectangles count both edges. Bounds are (Left, Top, Width, Height) kept in a TRect.
inline bool PointInRect(const TRect& R, const TPoint& P) {
  return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}
int32_t RectWidth(const TRect& R);
int32_t RectHeight(const TRect& R);
inline TRect RectFromCoords(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
inline TRect RectFromCoordsAlt(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
TRect RectToBounds(const TRect& R);
TRect BoundsToRect(const TRect& B);
bool PointInBounds(const TRect& B, const TPoint& P);
TRect RectFromSize(const TPoint& S);
TRect RectExclusive(const TRect& R);
TPoint RectSize(const TRect& R);
TPoint RectCenter(const TRect& R);
inline TPoint PointFromCoords(int32_t X, int32_t Y) { return {X, Y}; }
inline TPoint PointFromCoords2(int32_t X, int32_t Y) { return {X, Y}; }
void PointAdd(const TPoint& P1, const TPoint& P2, TPoint& P3);
void PointSubtract(const TPoint& P1, const TPoint& P2, TPoint& P3);

template <class T>
inline void SwapPointers(T*& A, T*& B) {
  std::swap(A, B);
}
// True for N <= 0, else whether the first N bytes agree.
bool SameBytes(const void* A, const void* B, int64_t N);
// Bitwise equality of two records of two doubles.
bool SameDoublePair(const TComplex& A, const TComplex& B);
bool SameDoublePair(const TRange& A, const TRange& B);

void ZeroZahlVector(TZahlVector& V);
void ZeroComplexVector(TComplexVector& V);
// Zeroes a vector of any 16-byte records.
template <class T>
void ZeroVector16(std::vector<T>& V) {
  static_assert(sizeof(T) == 16, "16-byte records only");
  for (auto& e : V) e = T{};
}
// Moves the elements by K places keeping the length; places left empty become 0.
void ShiftVector(TZahlVector& V, int64_t K);

inline TFontStyles FontStylesWithoutStrikeOut(TFontStyles S) { return S & ~fsStrikeOut; }
inline double FreqToOmega(double F) { return 2.0 * std::numbers::pi * F; }
inline double OmegaToFreq(double W) { return W / (2.0 * std::numbers::pi); }
inline double MmToInch(double X) { return X * 0.001 / 0.0254; }
inline double InchToMm(double X) { return X * 1000.0 * 0.0254; }
// Kind 0..3: 36, 72, 180, 360 steps around the circle; others 0.
void AngleStepsOfResolution(int32_t Kind, int32_t& Steps, int32_t& HalfSteps);

// ---------------------------------------------------------------- data kinds

void InitDataKind(TDataKindRec& K);
void SetDataKind(TDataKindRec& K, int32_t Domain, int32_t DBLevelType, double Reference);
TUnitTypes DomainToUnitType(int32_t Domain);
TUnitTypes DataKindYUnitType(const TDataKindRec& K);
int32_t DataKindDefaultBodeType(const TDataKindRec& K, bool IsComplex);
int32_t DBLevelTypeOfUnitType(TUnitTypes U);
bool IsDBLevelType10Log(int32_t T);
bool IsDBLevelType20Log(int32_t T);
bool IsDBLevelTypeAcoustic(int32_t T);
bool IsDBLevelTypeImpedance(int32_t T);
bool IsDBLevelTypePower(int32_t T);
bool IsDBLevelTypeAmplitude(int32_t T);
bool IsDBLevelTypeRms(int32_t T);
int32_t DBLevelTypeFromFlags(bool Power, bool Impedance, bool Acoustic, int32_t Default);
// The three flags of T; returns Acoustic.
bool DBLevelTypeFlags(int32_t T, bool& Acoustic, bool& Power, bool& Impedance);

// ---------------------------------------------------------------- scale types

int32_t ScaleLogSign(int32_t S);
inline bool IsNegativeLogScale(int32_t S) { return ScaleLogSign(S) == -1; }
int32_t PositiveLogScaleType(int32_t S);
int32_t NegativeLogScaleType(int32_t S);
bool IsNonLogScaleType(int32_t S);
bool IsLinearScaleType(int32_t S);
bool IsLogScaleType(int32_t S);
bool IsPlainLogScaleType(int32_t S);
bool IsConstRatioScaleType(int32_t S);
bool IsIsoBandScaleType(int32_t S);
bool IsDateScaleType(int32_t S);
// For the Date scale Min and Max are date-times (days as double).
bool IsRangeValidForScale(const TRange& R, int32_t S);
bool AdaptLogScaleToRange(const TRange& R, int32_t& S);

// ---------------------------------------------------------------- display types

bool IsSingleBodeType(int32_t T);
bool IsDualBodeType(int32_t T);
bool BodeTypeHasPhase(int32_t T);
bool IsAmplBodeType(int32_t T);
bool IsMagBodeType(int32_t T);
bool IsLevelDBBodeType(int32_t T);
int32_t BodeTypeMagToAmpl(int32_t T);
int32_t BodeTypeAmplToMag(int32_t T);
int32_t BodeTypePart(int32_t T, int32_t Part);
bool AddPhaseToBodeType(int32_t& T);
int32_t BodeTypeAmplitudePart(int32_t T);

}  // namespace kelo
