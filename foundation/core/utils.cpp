/*
 * Gathers small helpers that higher layers share: program version and memory text, numeric locale,
 * checked rectangle and point arithmetic, vector shifting, and the rules that relate data kinds,
 * dB-level types, scale types and display types. Apart from the process locale and one shared
 * default font, the helpers keep no state and work on their arguments. Coordinate sums are formed
 * in 64 bits and mostly narrowed through CheckedInt32, so an overflow raises an error instead of
 * wrapping. The classification part builds on few sources: the logarithmic scale checks rest on
 * ScaleLogSign, and the flag conversion rests on the IsDBLevelType predicates.
 */
#include "foundation/core/utils.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "kelo_version.h"

namespace kelo {

// ---------------------------------------------------------------- version

namespace {
// Compares file identity rather than path text, so a relative path or a link to the running
// program also matches. The error_code overload keeps a missing file from throwing; it simply
// counts as not the own executable.
bool isOwnExecutable(const std::string& fileName) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(fileName, "/proc/self/exe", ec);
  return !ec && same;
}
}  // namespace

bool GetFileVersionNumbers(TFileVersionNumbers& V, const std::string& FileName) {
  // Cleared first, so a refused file name leaves default numbers and not those of an earlier call.
  // An empty name stands for the running program.
  V = {};
  if (!FileName.empty() && !isOwnExecutable(FileName)) return false;
  V.Major = KELO_VERSION_MAJOR;
  V.Minor = KELO_VERSION_MINOR;
  V.Release = KELO_VERSION_PATCH;
  V.Build = KELO_VERSION_BUILD;
  return true;
}

std::string FileVersionText(const TFileVersionNumbers& V, bool WithBuild) {
  std::string s = std::to_string(V.Major) + "." + std::to_string(V.Minor) + "." + std::to_string(V.Release);
  if (WithBuild) s += " b" + std::to_string(V.Build);
  return s;
}

std::string GetMemoryStatusText() {
  return std::to_string(BytesToMB(AvailableMemoryAtStart())) + " / " + std::to_string(BytesToMB(PhysicalMemoryBytes())) +
         " MBytes";
}

// ---------------------------------------------------------------- process set-up

void SetDotDecimalFormat() {
  // Only LC_NUMERIC is switched, which leaves the other locale categories as they were. The
  // setting belongs to the whole process, so it must not change while other threads format or
  // parse numbers.
  const lconv* lc = std::localeconv();
  if (!lc || std::strcmp(lc->decimal_point, ".") != 0) std::setlocale(LC_NUMERIC, "C");
}

TEditorFontRec& EditorFontDefault() {
  // Created on the first call and shared from then on: a change through the returned reference is
  // seen by every later caller. Access to it is not locked.
  static TEditorFontRec font;
  return font;
}

TGlobalMemory AllocGlobalMemory(uint64_t Size, bool NoRaise) {
  TGlobalMemory m;
  // A block larger than the machine's memory cannot be had; asking the
  // allocator would only trip over-commit or the sanitizers.
  if (Size <= PhysicalMemoryBytes()) {
    // A request for 0 bytes still allocates one, so Data is non-null while Size stays 0. The bytes
    // are not initialised. With nothrow, a failed allocation gives null and falls through to the
    // common error path below.
    m.Data.reset(new (std::nothrow) uint8_t[Size == 0 ? 1 : Size]);
    if (m.Data) {
      m.Size = Size;
      m.Valid = true;
      return m;
    }
  }
  // With NoRaise the caller gets a block whose Valid was never set here and has to test it.
  if (!NoRaise) throw EYDSystem(1560);
  return m;
}

// ---------------------------------------------------------------- records

int32_t CheckedInt32(int64_t V) {
  // The argument must already be computed in 64 bits; a sum overflowing in int32 before the call
  // could not be detected here.
  if (V < INT32_MIN || V > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(V);
}

bool NormalizeRange(TRange& R) {
  // Equality is exact, without tolerance. A NaN bound makes both comparisons false, so such a
  // range stays unswapped and reports false.
  const bool same = R.Min == R.Max;
  if (R.Min > R.Max) std::swap(R.Min, R.Max);
  return same;
}

bool NormalizeIntRange(TIntRange& R) {
  if (R.Max < R.Min) std::swap(R.Min, R.Max);
  return R.Min == R.Max;
}

// Both edges count: Left 0 and Right 9 give 10, and Right = Left - 1 gives 0. Left 0 with Right
// INT32_MAX would need 2^31 and throws.
int32_t RectWidth(const TRect& R) { return CheckedInt32(int64_t(R.Right) - R.Left + 1); }
int32_t RectHeight(const TRect& R) { return CheckedInt32(int64_t(R.Bottom) - R.Top + 1); }

// In the result Right and Bottom hold width and height, not edges. {5, 5, 14, 8} becomes {5, 5,
// 10, 4}, and BoundsToRect turns it back.
TRect RectToBounds(const TRect& R) { return {R.Left, R.Top, RectWidth(R), RectHeight(R)}; }

TRect BoundsToRect(const TRect& B) {
  return {B.Left, B.Top, CheckedInt32(int64_t(B.Left) + B.Right - 1), CheckedInt32(int64_t(B.Top) + B.Bottom - 1)};
}

bool PointInBounds(const TRect& B, const TPoint& P) { return PointInRect(BoundsToRect(B), P); }

TRect RectFromSize(const TPoint& S) {
  return {0, 0, CheckedInt32(int64_t(S.X) - 1), CheckedInt32(int64_t(S.Y) - 1)};
}

// Moves the far edges out by one for half-open use, where Right - Left is the width: 0..9 becomes
// 0..10.
TRect RectExclusive(const TRect& R) {
  return {R.Left, R.Top, CheckedInt32(int64_t(R.Right) + 1), CheckedInt32(int64_t(R.Bottom) + 1)};
}

TPoint RectSize(const TRect& R) { return {RectWidth(R), RectHeight(R)}; }

TPoint RectCenter(const TRect& R) {
  // The halved sum of two 32-bit values always fits.
  return {static_cast<int32_t>((int64_t(R.Left) + R.Right) / 2),
          static_cast<int32_t>((int64_t(R.Top) + R.Bottom) / 2)};
}

void PointAdd(const TPoint& P1, const TPoint& P2, TPoint& P3) {
  // Both sums are complete before P3 is assigned, so P3 may be the same object as P1 or P2, and it
  // stays unchanged if a sum overflows.
  P3 = {CheckedInt32(int64_t(P1.X) + P2.X), CheckedInt32(int64_t(P1.Y) + P2.Y)};
}

void PointSubtract(const TPoint& P1, const TPoint& P2, TPoint& P3) {
  P3 = {CheckedInt32(int64_t(P1.X) - P2.X), CheckedInt32(int64_t(P1.Y) - P2.Y)};
}

bool SameBytes(const void* A, const void* B, int64_t N) {
  // Returns before the pointers are used, so they may be null when N is 0 or negative.
  if (N <= 0) return true;
  return std::memcmp(A, B, static_cast<size_t>(N)) == 0;
}

// Bitwise comparison, unlike operator==: 0.0 and -0.0 differ, while two NaNs with the same bits
// are equal.
bool SameDoublePair(const TComplex& A, const TComplex& B) { return SameBytes(&A, &B, sizeof(TComplex)); }
bool SameDoublePair(const TRange& A, const TRange& B) { return SameBytes(&A, &B, sizeof(TRange)); }

void ZeroZahlVector(TZahlVector& V) { std::fill(V.begin(), V.end(), 0.0); }
void ZeroComplexVector(TComplexVector& V) { std::fill(V.begin(), V.end(), TComplex{}); }

void ShiftVector(TZahlVector& V, int64_t K) {
  const int64_t n = static_cast<int64_t>(V.size());
  if (K == 0 || n == 0) return;
  // Everything would be shifted out. This exit also bounds K, so that -K below cannot overflow.
  if (K >= n || K <= -n) {
    ZeroZahlVector(V);
    return;
  }
  // The copy runs in place, so its direction matters: it must read each element before overwriting
  // it. {1, 2, 3, 4, 5} with K = -2 is copied upward from the front and becomes {3, 4, 5, 0, 0}.
  if (K < 0) {
    const int64_t k = -K;
    for (int64_t i = k; i < n; ++i) V[i - k] = V[i];
    for (int64_t i = n - k; i < n; ++i) V[i] = 0.0;
  } else {
    // Runs from the back for the same reason; with K = 2 the five values become {0, 0, 1, 2, 3}. A
    // forward loop would repeat the first values.
    for (int64_t i = n - K - 1; i >= 0; --i) V[i + K] = V[i];
    for (int64_t i = 0; i < K; ++i) V[i] = 0.0;
  }
}

void AngleStepsOfResolution(int32_t Kind, int32_t& Steps, int32_t& HalfSteps) {
  static constexpr int32_t steps[4] = {36, 72, 180, 360};
  // An unknown Kind gives 0 steps and therefore HalfSteps 1. Kind 1 gives 72 and 37: half the
  // steps plus one for the closing end point.
  Steps = Kind >= 0 && Kind < 4 ? steps[Kind] : 0;
  HalfSteps = Steps / 2 + 1;
}

// ---------------------------------------------------------------- data kinds

void InitDataKind(TDataKindRec& K) { K = TDataKindRec{}; }

void SetDataKind(TDataKindRec& K, int32_t Domain, int32_t DBLevelType, double Reference) {
  K = {Domain, DBLevelType, Reference};
}

TUnitTypes DomainToUnitType(int32_t Domain) {
  switch (Domain) {
    case dom_Time: return ut_Time;
    case dom_Frequency: return ut_Frequency;
    default: return ut_SCI;
  }
}

TUnitTypes DataKindYUnitType(const TDataKindRec& K) {
  // Peak and RMS levels carry no unit of their own and end in ut_SCI, as does any unknown level
  // type.
  switch (K.DBLevelType) {
    case dbl_Power:
    case dbl_SoundPower: return ut_Power;
    case dbl_SoundPressure: return ut_Pressure;
    case dbl_Impedance10:
    case dbl_Impedance20: return ut_Resistance;
    case dbl_Intensity1m: return ut_Intensity;
    default: return ut_SCI;
  }
}

int32_t DataKindDefaultBodeType(const TDataKindRec& K, bool IsComplex) {
  switch (K.DBLevelType) {
    case dbl_Power: return bt_Real;
    case dbl_SoundPressure: return IsComplex ? bt_LeveldB_Phase : bt_LeveldB;
    case dbl_SoundPower:
    case dbl_Intensity1m: return bt_LeveldB;
    default: return IsComplex ? bt_Complex : bt_Real;
  }
}

int32_t DBLevelTypeOfUnitType(TUnitTypes U) {
  // Not the inverse of DataKindYUnitType: ut_Pressure gives dbl_Peak and ut_Intensity gives
  // dbl_Power, so no acoustic level type ever comes out of here.
  switch (U) {
    case ut_Power:
    case ut_VAPower:
    case ut_Intensity:
    case ut_EDensity: return dbl_Power;
    case ut_Resistance:
    case ut_Conductance:
    case ut_MechResistance:
    case ut_AcouResistance: return dbl_Impedance10;
    default: return dbl_Peak;
  }
}

// Together with IsDBLevelType20Log this splits the eight dbl_ values without overlap. A new level
// type must be added to one of the two, or both report false for it.
bool IsDBLevelType10Log(int32_t T) {
  return T == dbl_Power || T == dbl_SoundPower || T == dbl_Impedance10 || T == dbl_Intensity1m;
}
bool IsDBLevelType20Log(int32_t T) {
  return T == dbl_Peak || T == dbl_Rms || T == dbl_SoundPressure || T == dbl_Impedance20;
}
bool IsDBLevelTypeAcoustic(int32_t T) {
  return T == dbl_SoundPressure || T == dbl_SoundPower || T == dbl_Intensity1m;
}
bool IsDBLevelTypeImpedance(int32_t T) { return T == dbl_Impedance10 || T == dbl_Impedance20; }
bool IsDBLevelTypePower(int32_t T) { return T == dbl_Power || T == dbl_SoundPower || T == dbl_Intensity1m; }
bool IsDBLevelTypeAmplitude(int32_t T) { return T == dbl_Peak || T == dbl_Rms || T == dbl_SoundPressure; }
bool IsDBLevelTypeRms(int32_t T) { return T == dbl_Rms || T == dbl_SoundPressure; }

int32_t DBLevelTypeFromFlags(bool Power, bool Impedance, bool Acoustic, int32_t Default) {
  // The order decides: impedance overrides the other flags, and the combined test must precede the
  // single ones, or sound power would end as dbl_SoundPressure.
  if (Impedance) return dbl_Impedance10;
  if (Power && Acoustic) return dbl_SoundPower;
  if (Acoustic) return dbl_SoundPressure;
  if (Power) return dbl_Power;
  return Default;
}

bool DBLevelTypeFlags(int32_t T, bool& Acoustic, bool& Power, bool& Impedance) {
  // All three outputs are overwritten. The result repeats Acoustic and is no success code. Feeding
  // the flags to DBLevelTypeFromFlags loses detail: dbl_Intensity1m comes back as dbl_SoundPower
  // and dbl_Impedance20 as dbl_Impedance10.
  Acoustic = IsDBLevelTypeAcoustic(T);
  Power = IsDBLevelTypePower(T);
  Impedance = IsDBLevelTypeImpedance(T);
  return Acoustic;
}

// ---------------------------------------------------------------- scale types

int32_t ScaleLogSign(int32_t S) {
  // The sign tells on which side of zero the axis lies; 0 means not logarithmic, including unknown
  // values.
  switch (S) {
    case st_LogPos:
    case st_LogConstRatioPos:
    case st_LogIsoBandsPos: return 1;
    case st_LogNeg:
    case st_LogConstRatioNeg:
    case st_LogIsoBandsNeg: return -1;
    default: return 0;
  }
}

int32_t PositiveLogScaleType(int32_t S) {
  switch (S) {
    case st_LogNeg: return st_LogPos;
    case st_LogConstRatioNeg: return st_LogConstRatioPos;
    case st_LogIsoBandsNeg: return st_LogIsoBandsPos;
    default: return S;
  }
}

int32_t NegativeLogScaleType(int32_t S) {
  switch (S) {
    case st_LogPos: return st_LogNeg;
    case st_LogConstRatioPos: return st_LogConstRatioNeg;
    case st_LogIsoBandsPos: return st_LogIsoBandsNeg;
    default: return S;
  }
}

bool IsNonLogScaleType(int32_t S) {
  // Listed value by value instead of negating IsLogScaleType, so an unknown type is neither
  // logarithmic nor non-logarithmic.
  return S == st_Linear || S == st_ArSinh || S == st_DistortionBegin || S == st_DistortionEnd ||
         S == st_LinearBinary || S == st_LinearZero || S == st_Date;
}
bool IsLinearScaleType(int32_t S) {
  return S == st_Linear || S == st_ArSinh || S == st_LinearBinary || S == st_LinearZero || S == st_Date;
}
bool IsLogScaleType(int32_t S) { return ScaleLogSign(S) != 0; }
bool IsPlainLogScaleType(int32_t S) { return S == st_LogPos || S == st_LogNeg; }
bool IsConstRatioScaleType(int32_t S) { return S == st_LogConstRatioPos || S == st_LogConstRatioNeg; }
bool IsIsoBandScaleType(int32_t S) { return S == st_LogIsoBandsPos || S == st_LogIsoBandsNeg; }
bool IsDateScaleType(int32_t S) { return S == st_Date; }

bool IsRangeValidForScale(const TRange& R, int32_t S) {
  if (S == st_Date) {
    // Date-times in days; two moments within one millisecond are the same.
    constexpr double oneMs = 1.0 / 86400000.0;
    return R.Max - R.Min >= oneMs;
  }
  // Written as a negated comparison so that a NaN bound is rejected too.
  if (!(R.Max - cRangeZeroTol > R.Min)) return false;
  // A logarithmic axis cannot reach zero, so the bound nearer to zero must clear it by the
  // tolerance.
  switch (ScaleLogSign(S)) {
    case 1: return R.Min > cRangeZeroTol;
    case -1: return R.Max < -cRangeZeroTol;
    default: return true;
  }
}

bool AdaptLogScaleToRange(const TRange& R, int32_t& S) {
  // Empty or reversed ranges leave S alone. Otherwise the scale's family is kept and only its side
  // changes: with a tolerance below 1, the range 2 to 10 turns st_LogConstRatioNeg into
  // st_LogConstRatioPos. True reports that S was changed.
  if (!IsRangeValidForScale(R, st_Linear)) return false;
  const int32_t sign = ScaleLogSign(S);
  if (sign == -1 && R.Max > cRangeZeroTol) {
    S = PositiveLogScaleType(S);
    return true;
  }
  if (sign == 1 && R.Min < -cRangeZeroTol) {
    S = NegativeLogScaleType(S);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- display types

bool IsSingleBodeType(int32_t T) { return T >= bt_Real && T <= bt_Phase; }
bool IsDualBodeType(int32_t T) { return T >= bt_Complex && T <= bt_LeveldB_Phase; }
bool BodeTypeHasPhase(int32_t T) {
  // bt_Complex is left out because its second part is bt_Imag, not a phase.
  return T == bt_Phase || T == bt_Ampl_Phase || T == bt_Mag_Phase || T == bt_LeveldB_Phase;
}
bool IsAmplBodeType(int32_t T) { return T == bt_Ampl || T == bt_Ampl_Phase; }
bool IsMagBodeType(int32_t T) { return T == bt_Mag || T == bt_Mag_Phase; }
bool IsLevelDBBodeType(int32_t T) { return T == bt_LeveldB || T == bt_LeveldB_Phase; }

int32_t BodeTypeMagToAmpl(int32_t T) {
  if (T == bt_Mag) return bt_Ampl;
  if (T == bt_Mag_Phase) return bt_Ampl_Phase;
  return T;
}

int32_t BodeTypeAmplToMag(int32_t T) {
  if (T == bt_Ampl) return bt_Mag;
  if (T == bt_Ampl_Phase) return bt_Mag_Phase;
  return T;
}

int32_t BodeTypePart(int32_t T, int32_t Part) {
  // Part 1 selects the first curve and any other value the second: bt_Mag_Phase splits into bt_Mag
  // and bt_Phase. A single type returns itself for both parts.
  if (Part == 1) {
    switch (T) {
      case bt_Complex: return bt_Real;
      case bt_Ampl_Phase: return bt_Ampl;
      case bt_Mag_Phase: return bt_Mag;
      case bt_LeveldB_Phase: return bt_LeveldB;
      default: return T;
    }
  }
  switch (T) {
    case bt_Complex: return bt_Imag;
    case bt_Ampl_Phase:
    case bt_Mag_Phase:
    case bt_LeveldB_Phase: return bt_Phase;
    default: return T;
  }
}

bool AddPhaseToBodeType(int32_t& T) {
  // Types without a phase partner, and those already dual, stay unchanged and give false.
  switch (T) {
    case bt_Ampl: T = bt_Ampl_Phase; return true;
    case bt_Mag: T = bt_Mag_Phase; return true;
    case bt_LeveldB: T = bt_LeveldB_Phase; return true;
    default: return false;
  }
}

int32_t BodeTypeAmplitudePart(int32_t T) {
  // Differs from BodeTypePart with Part 1 by folding magnitude into amplitude: bt_Mag_Phase gives
  // bt_Ampl here, but bt_Mag there.
  switch (T) {
    case bt_Mag:
    case bt_Ampl_Phase:
    case bt_Mag_Phase: return bt_Ampl;
    case bt_Complex: return bt_Real;
    case bt_LeveldB_Phase: return bt_LeveldB;
    default: return T;
  }
}

}  // namespace kelo
