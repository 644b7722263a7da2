/*
 * Supplies the small shared rules of the curve model: code and name lookups, record resets,
 * derived Active flags, amplification and phase arithmetic, date text, axis steps, angle limits,
 * contour grid storage and line handling. Most functions work only on the arguments and records
 * handed to them. The state kept here is the per-thread clock cache behind NowDateTime and the one
 * defaults record behind CurveDefaults. Active flags are derived from the other fields, so the
 * matching Update function has to run after those fields change.
 */
#include "curvedata/model/vocabulary.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/files/settings.h"
#include "foundation/math/acoustics.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {

const char* const GraphKindNames[GraphKindCount] = {"Cartesian", "Polar", "Contour", "Balloon"};
const char* const CurveStatusNames[5] = {"", "System", "Imported", "Created", "Interfaced"};
const char* const CurveParamKeywords[CurveParamCount] = {"x1", "x2", "x3", "Drv", "Param", "Date"};
// Names of x1..x3 by coordinate system.
const char* const CoordParamNames[3][3] = {
    {"X", "Y", "Z"},
    {"Distance", "Polar angle", "Axial angle"},
    {"Axial distance", "Axial angle", "Axial position"}};
// Laid out like CoordParamNames, coordinate system by row and x1..x3 by column, so the two tables
// have to change together.
const int32_t CoordParamUnits[3][3] = {
    {ut_Distance, ut_Distance, ut_Distance},
    {ut_Distance, ut_Degree, ut_Degree},
    {ut_Distance, ut_Degree, ut_Distance}};

bool InTable(int32_t Index, int32_t Size) { return Index >= 0 && Index < Size; }

int32_t IndexOfNameIgnoringCase(const std::string& Name, const char* const* Table, int32_t Size) {
  for (int32_t i = 0; i < Size; ++i)
    if (EqualText(Name, Table[i])) return i;
  return -1;
}

[[noreturn]] void RaiseFormattingError(const char* What) {
  throw Exception(std::string("Formatting error ") + What);
}

// Turns decibels into a plain factor: 20 dB gives 100 with TenLog and 10 without, and 0 dB gives
// 1.
double GainRatio(double GainDB, bool TenLog) {
  return std::pow(10.0, GainDB / (TenLog ? 10.0 : 20.0));
}

}  // namespace

// ---------------------------------------------------------------------------

std::string GraphKindName(int32_t Kind) {
  return InTable(Kind, GraphKindCount) ? GraphKindNames[Kind] : std::string();
}

// Without RaiseOnError an unknown name gives 0, which is also the code of "Cartesian", so a caller
// who must tell the two apart has to ask for the exception.
int32_t GraphKindOfName(const std::string& Name, bool RaiseOnError) {
  int32_t i = IndexOfNameIgnoringCase(Name, GraphKindNames, GraphKindCount);
  if (i >= 0) return i;
  if (RaiseOnError) RaiseFormattingError("Graph type");
  return 0;
}

std::string CurveStatusName(int32_t Status) {
  return InTable(Status, 5) ? CurveStatusNames[Status] : std::string();
}

// ---------------------------------------------------------------------------

void InitCurveParamRec(TCurveExtParamRec& Rec) {
  Rec = TCurveExtParamRec{};
  // The date is the one field not left at its default: a new record carries the current local
  // time.
  Rec.Date = NowDateTime();
}

std::string GetCurveParamKeyword(int32_t Index) {
  return InTable(Index, CurveParamCount) ? CurveParamKeywords[Index] : std::string();
}

// An unknown keyword falls back to 0, the index of "x1", unless RaiseOnError is set.
int32_t CurveParamIndexOfKeyword(const std::string& Key, bool RaiseOnError) {
  int32_t i = IndexOfNameIgnoringCase(Key, CurveParamKeywords, CurveParamCount);
  if (i >= 0) return i;
  if (RaiseOnError) RaiseFormattingError("Parameter type");
  return 0;
}

// Only indices 0 to 2 depend on the coordinate system: index 1 is "Y" in system 0 and "Polar
// angle" in system 1. An unknown index or system gives an empty name, as does the date when
// WithDate is false.
std::string GetCurveParamName(int32_t Index, int32_t CoordSystem, bool WithDate) {
  switch (Index) {
    case 0:
    case 1:
    case 2:
      return InTable(CoordSystem, 3) ? CoordParamNames[CoordSystem][Index] : std::string();
    case 3:
      return "Driving";
    case 4:
      return "Parameter";
    case 5:
      return WithDate ? "Date" : "";
    default:
      return "";
  }
}

int32_t GetCurveParamUnitType(int32_t Index, int32_t CoordSystem) {
  if (Index >= 0 && Index <= 2)
    return InTable(CoordSystem, 3) ? CoordParamUnits[CoordSystem][Index] : ut_SCI;
  if (Index == 5) return ut_Time;
  return ut_SCI;
}

// The angle columns are spelled out here rather than read from CoordParamUnits, so a change to the
// degree entries there has to be repeated here.
bool IsCurveParamAngle(int32_t Index, int32_t CoordSystem) {
  if (CoordSystem == cs_Spherical) return Index == 1 || Index == 2;
  if (CoordSystem == cs_Cylindrical) return Index == 1;
  return false;
}

bool IsCurveYParamAngle(const TCurveExtParamRec& Rec) {
  return IsCurveParamAngle(Rec.YParamIndex, Rec.CoordSystem);
}

std::string FormatCurveParam(int32_t Index, const TCurveExtParamRec& Rec) {
  if (!InTable(Index, CurveParamCount)) return "";
  std::string Value;
  // The date lives in its own field, so its index is turned aside before ParamValues is read.
  if (IsCurveParamDate(Index))
    Value = DateTimeText(Rec.Date);
  else
    Value = FormatValueWithUnit(3, GetCurveParamUnitType(Index, Rec.CoordSystem),
                                         Rec.ParamValues[static_cast<size_t>(Index)]);
  return GetCurveParamName(Index, Rec.CoordSystem, true) + "=" + Value;
}

namespace {
// Each component takes the unit of the coordinate with the same index, so one vector can print as
// a distance followed by angles.
std::string FormatDirection(const T3Vector& V, int32_t CoordSystem) {
  const double C[3] = {V.X, V.Y, V.Z};
  std::string S;
  for (int32_t i = 0; i < 3; ++i) {
    if (i > 0) S += ", ";
    S += FormatValueWithUnit(3, GetCurveParamUnitType(i, CoordSystem), C[i]);
  }
  return S;
}
}  // namespace

std::string FormatFrontDirection(const TCurveExtParamRec& Rec) {
  return FormatDirection(Rec.FrontDirection, Rec.CoordSystem);
}

std::string FormatTopDirection(const TCurveExtParamRec& Rec) {
  return FormatDirection(Rec.TopDirection, Rec.CoordSystem);
}

// The result counts days from 1899-12-30 with the time of day as the fraction, so noon adds 0.5.
// It is local time, not UTC.
TDateTime NowDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // The local calendar second, worked out once a second: every new curve asks
  // for the time (twice), and the time zone lookup took longer than reading a
  // short curve.
  thread_local std::time_t lastT = -1;
  thread_local double days = 0.0, whole = 0.0;  // days from 1899-12-30, seconds of the day
  // The cached day and second stay valid while the clock is within the same second. Being
  // thread_local, they need no lock.
  if (t != lastT) {
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ymd = year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    auto base = year_month_day{year{1899}, month{12}, day{30}};
    days = static_cast<double>((sys_days{ymd} - sys_days{base}).count());
    whole = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
    lastT = t;
  }
  // Taken from the same clock reading as t, so the fraction belongs to the second it is added to.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  double secs = whole + static_cast<double>(ms) / 1000.0;
  return days + secs / 86400.0;
}

std::string DateTimeText(TDateTime D) {
  using namespace std::chrono;
  // The bound keeps the calendar arithmetic to years within a little over 8200 of 1899. That still
  // lets through years beyond four digits or below zero, which the snprintf at the end handles.
  if (!std::isfinite(D) || std::fabs(D) > 3.0e6) return "";
  // Floor rather than truncation keeps the time of day positive before the base date: -0.25
  // becomes day -1 and 0.75, which is 18:00 on 1899-12-29.
  double whole = std::floor(D);
  auto date = year_month_day{sys_days{year{1899} / 12 / 30} + days{static_cast<int64_t>(whole)}};
  int64_t secs = static_cast<int64_t>(std::llround((D - whole) * 86400.0));
  // A time that rounds up to 24:00:00 is held at 23:59:59 so that it stays on its date.
  // DateLabelText moves on to the next day instead.
  if (secs >= 86400) secs = 86399;
  const int y = static_cast<int>(date.year());
  if (y >= 0 && y <= 9999) {
    // Log files name one curve per line by its date: without printf.
    char b[19];
    // Writes exactly two digits, so V must lie in 0 to 99; the year test above ensures that for y
    // / 100.
    const auto two = [](char* P, int64_t V) {
      P[0] = static_cast<char>('0' + V / 10);
      P[1] = static_cast<char>('0' + V % 10);
    };
    two(b, y / 100);
    two(b + 2, y % 100);
    b[4] = '-';
    two(b + 5, static_cast<unsigned>(date.month()));
    b[7] = '-';
    two(b + 8, static_cast<unsigned>(date.day()));
    b[10] = ' ';
    two(b + 11, secs / 3600);
    b[13] = ':';
    two(b + 14, secs / 60 % 60);
    b[16] = ':';
    two(b + 17, secs % 60);
    // The buffer is filled to its last character and has no terminating zero, so the length must
    // be passed.
    return std::string(b, sizeof b);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

// The names are fixed English text whatever the locale, and a month outside 1 to 12 gives an empty
// string.
const char* MonthAbbreviation(unsigned Month) {
  static const char* const Names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return Month >= 1 && Month <= 12 ? Names[Month - 1] : "";
}

std::string DateLabelText(TDateTime D) {
  using namespace std::chrono;
  // The limits are 0001-01-01 and the day after 9999-12-31. Testing them first also keeps the cast
  // below within range.
  if (!std::isfinite(D) || D < -693593.0 || D >= 2958466.0) return "";
  int64_t day = static_cast<int64_t>(std::floor(D));
  int64_t secs = std::llround((D - static_cast<double>(day)) * 86400.0);
  if (secs >= 86400) {  // a hair before midnight is the next day
    ++day;
    secs = 0;
  }
  const year_month_day date{sys_days{year{1899} / 12 / 30} + days{day}};
  const int y = static_cast<int>(date.year());
  // Rounding up just before midnight on 9999-12-31 leads to year 10000, which the range test on D
  // could not catch.
  if (y < 1 || y > 9999) return "";
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%u %s %d", static_cast<unsigned>(date.day()),
                        MonthAbbreviation(static_cast<unsigned>(date.month())), y);
  // The label is only as long as the time needs: "5 Mar 2020" at midnight, "5 Mar 2020 14:30" on a
  // full minute, and "5 Mar 2020 14:30:07" otherwise. Non-zero seconds imply that secs is not 0,
  // so they always follow the hours and minutes.
  if (secs != 0)
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %02d:%02d", static_cast<int>(secs / 3600),
                       static_cast<int>(secs / 60 % 60));
  if (secs % 60 != 0) std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ":%02d", static_cast<int>(secs % 60));
  return buf;
}

// ---------------------------------------------------------------------------

void InitStretchShift(TStretchShiftRec& Rec) { Rec = TStretchShiftRec{}; }
void InitAmplification(TAmplificationRec& Rec) { Rec = TAmplificationRec{}; }

void InitCurveLevelRec(TCurveScalingRec& Rec) { Rec = TCurveScalingRec{}; }

// Starts from a fresh record and carries over only the domain and the level type and reference. A
// field added to the record later is therefore reset unless it is copied here too.
void ResetCurveScaling(TCurveScalingRec& Rec) {
  TCurveScalingRec R;
  R.Domain = Rec.Domain;
  R.LevelType = Rec.LevelType;
  R.LevelRef = Rec.LevelRef;
  Rec = R;
}

void InitBalloonScalingRec(TBalloonScalingRec& Rec) { Rec = TBalloonScalingRec{}; }

// Joins the linear factor and the gain in one multiplier: Factor 2 with 20 dB gives 20, or 200 for
// a level type counted as 10 log. Offset plays no part.
double AmplificationFactor(const TAmplificationRec& Amp, const TDataKindRec& DK) {
  double F = Amp.Factor;
  if (Amp.GainDB != 0.0) F *= GainRatio(Amp.GainDB, IsDBLevelType10Log(DK.DBLevelType));
  return F;
}

double ApplyAmplification(const TAmplificationRec& Amp, const TCurveScalingRec& Scaling, double X) {
  // For a power level X is squared first, and the factor and gain then act on the square: X = 3,
  // Factor 2 and 10 dB give 18 * 10 = 180.
  if (IsDBLevelTypePower(Scaling.LevelType)) {
    double R = Amp.Factor * X * X;
    if (Amp.GainDB != 0.0) R *= GainRatio(Amp.GainDB, true);
    return R;
  }
  double R = X * Amp.Factor;
  if (Amp.GainDB != 0.0) R *= GainRatio(Amp.GainDB, IsDBLevelType10Log(Scaling.LevelType));
  return R;
}

// Gives radians, though PhaseOffset is held in degrees. The delay term grows with F: a Delay of
// 0.001 at F = 250 adds pi / 2. Distance counts against it through the wave number, and the sum is
// not wrapped to one turn.
double CalcPhaseCorrection(const TPhaseCorrectionRec& Phase, double F) {
  const double Pi = 3.14159265358979323846;
  return 2.0 * Pi * F * Phase.Delay - WaveNumber(F) * Phase.Distance +
         Phase.PhaseOffset * Pi / 180.0;
}

// A Stretch of 0 counts as not set, just like the neutral 1, so neither makes the record active by
// itself.
bool UpdateStretchShiftActive(TStretchShiftRec& Rec) {
  Rec.Active = Rec.Shift != 0.0 || (Rec.Stretch != 0.0 && Rec.Stretch != 1.0);
  return Rec.Active;
}

// As with Stretch, a Factor of 0 or 1 does not activate the record; an offset or a gain does.
bool UpdateAmplificationActive(TAmplificationRec& Rec) {
  Rec.Active = Rec.Offset != 0.0 || (Rec.Factor != 0.0 && Rec.Factor != 1.0) || Rec.GainDB != 0.0;
  return Rec.Active;
}

bool UpdatePhaseCorrectionActive(TPhaseCorrectionRec& Rec) {
  Rec.Active = Rec.Delay != 0.0 || Rec.Distance != 0.0 || Rec.PhaseOffset != 0.0;
  return Rec.Active;
}

bool UpdateTripleActive(bool& Active, const T3Vector& V) {
  Active = V.X != 0.0 || V.Y != 0.0 || V.Z != 0.0;
  return Active;
}

// Refreshes three flags but returns only that of XScaling; the other two have to be read from
// their records.
bool UpdateCurveLevelActive(TCurveScalingRec& Rec) {
  UpdatePhaseCorrectionActive(Rec.PhaseCorrection);
  UpdateAmplificationActive(Rec.Amplification);
  return UpdateStretchShiftActive(Rec.XScaling);
}

// The result speaks for the amplification alone; the phase flag is refreshed in its record.
bool UpdateBalloonScalingActive(TBalloonScalingRec& Rec) {
  UpdatePhaseCorrectionActive(Rec.PhaseCorrection);
  return UpdateAmplificationActive(Rec.Amplification);
}

// ---------------------------------------------------------------------------

void InitGraphLegendFormat(TGraphLegendFormatRec& Rec, int32_t UnitType) {
  Rec = TGraphLegendFormatRec{3, UnitType, std::string(), false};
}

void InitContourLevels(TContourLevelsRec& Rec) { Rec = TContourLevelsRec{}; }

void ClearContourLevels(TContourLevelsRec& Rec) {
  Rec.Levels.clear();
  Rec.Colors.clear();
}

uint8_t* AllocCurveUserParam(const std::string& Name, int32_t Size, TCurveUserParamRec& Rec) {
  // Assigning an empty vector gives the old buffer back before the new one is requested, so the
  // two need not fit in memory together.
  Rec.Data = std::vector<uint8_t>();
  Rec.Size = 0;
  Rec.Name = Name;
  // No bytes wanted is not an error: the record keeps its name with Size 0, and the caller gets a
  // null pointer.
  if (Size <= 0) return nullptr;
  try {
    Rec.Data.assign(static_cast<size_t>(Size), 0);
  } catch (const std::bad_alloc&) {
    // A failed allocation clears the whole record, name included, so no half-filled parameter
    // remains when the exception leaves.
    Rec = TCurveUserParamRec{};
    throw Exception("Out of memory");
  }
  Rec.Size = Size;
  // The buffer stays owned by Rec.Data; the pointer must not be freed and ends with the next
  // change of that vector's storage.
  return Rec.Data.data();
}

// An icon counts only when its data, kind and file name are all present. Any Which other than 1 or
// 2 asks whether at least one of the two is there.
bool IsUserIconAssigned(const TGraphUserIconsRec& Icons, int32_t Which) {
  bool One = !Icons.Data1.empty() && Icons.Kind1 != uik_None && !Icons.FileName1.empty();
  bool Two = !Icons.Data2.empty() && Icons.Kind2 != uik_None && !Icons.FileName2.empty();
  if (Which == 1) return One;
  if (Which == 2) return Two;
  return One || Two;
}

// The data is compared by length only, together with kind and file name. Any Which other than 1
// means the second icon.
bool SameUserIcon(const TGraphUserIconsRec& A, const TGraphUserIconsRec& B, int32_t Which) {
  if (Which == 1) return A.Data1.size() == B.Data1.size() && A.Kind1 == B.Kind1 && A.FileName1 == B.FileName1;
  return A.Data2.size() == B.Data2.size() && A.Kind2 == B.Kind2 && A.FileName2 == B.FileName2;
}

// The record is built on the first call and lives until the program ends; everyone gets the same
// object, so a change is seen by all later readers.
TCurveDefaultsRec& CurveDefaults() {
  static TCurveDefaultsRec Defaults;
  return Defaults;
}

void InitCurveDefaults() { CurveDefaults() = TCurveDefaultsRec{}; }

// One value for the program: the settings read and write this same vector.
T3Vector& BalloonInitViewRot() { return BalloonInitViewRotation(); }

void InitBalloonViewRotation() { BalloonInitViewRot() = DefaultBalloonViewRotation(); }

// X is written even when the result is false, so the caller must test the result before using it.
bool ProcWinLowerEdge(const TProcWinRec& W, double& X) {
  X = W.LowerSoft ? W.LowerA : W.LowerB;
  return W.Active && ProcWinRecIsActiveKind(W);
}

bool ProcWinUpperEdge(const TProcWinRec& W, double& X) {
  X = W.UpperSoft ? W.UpperA : W.UpperB;
  return W.Active && ProcWinRecIsWindowKind(W);
}

// ---------------------------------------------------------------------------

int32_t GetBodeTypeUnitType(int32_t BodeType, int32_t UnitType) {
  // Levels and phases have units of their own; any other type keeps the unit the caller passed in.
  if (BodeType == bt_LeveldB || BodeType == bt_LeveldB_Phase) return ut_Level;
  if (BodeType == bt_Phase) return ut_Degree;
  return UnitType;
}

int32_t ReduceLinearAxisType(int32_t AxisType) {
  return (AxisType == st_LinearBinary || AxisType == st_LinearZero) ? st_Linear : AxisType;
}

// Only plain log and ISO band axes have a step kind. For other types nothing is stored, and
// GetAxisStepKind gives 0.
void SetAxisStepKind(int32_t AxisType, int32_t Kind, TAxisStepRec& Step) {
  if (IsPlainLogScaleType(AxisType))
    Step.LogStepKind = Kind;
  else if (IsIsoBandScaleType(AxisType))
    Step.IsoBandKind = Kind;
}

int32_t GetAxisStepKind(int32_t AxisType, const TAxisStepRec& Step) {
  if (IsPlainLogScaleType(AxisType)) return Step.LogStepKind;
  if (IsIsoBandScaleType(AxisType)) return Step.IsoBandKind;
  return 0;
}

// The axis type decides which of Kind, LinStep and Ratio is used. The fields of the other types
// are left alone, so they survive a change of axis type.
void SetAxisStep(int32_t AxisType, int32_t Kind, TAxisStepRec& Step, double LinStep, double Ratio) {
  if (!IsLogScaleType(AxisType))
    Step.LinStep = LinStep;
  else if (IsConstRatioScaleType(AxisType))
    Step.Ratio = Ratio;
  else
    SetAxisStepKind(AxisType, Kind, Step);
}

// Plain log and ISO band steps are kinds and not numbers, so Value is ignored for them and
// GetAxisStepValue gives 0.
void SetAxisStepValue(int32_t AxisType, TAxisStepRec& Step, double Value) {
  if (!IsLogScaleType(AxisType))
    Step.LinStep = Value;
  else if (IsConstRatioScaleType(AxisType))
    Step.Ratio = Value;
}

double GetAxisStepValue(int32_t AxisType, const TAxisStepRec& Step) {
  if (!IsLogScaleType(AxisType)) return Step.LinStep;
  if (IsConstRatioScaleType(AxisType)) return Step.Ratio;
  return 0.0;
}

bool IsAxisStepDefined(int32_t AxisType, bool KindSet, double Ratio) {
  return ((IsPlainLogScaleType(AxisType) || IsIsoBandScaleType(AxisType)) && KindSet) ||
         (IsConstRatioScaleType(AxisType) && Ratio != 0.0);
}

// A linear step must be positive, while for the log types any non-zero kind or ratio counts as
// set.
bool IsAxisStepSet(int32_t AxisType, const TAxisStepRec& Step) {
  if (!IsLogScaleType(AxisType)) return Step.LinStep > 0.0;
  if (IsPlainLogScaleType(AxisType)) return Step.LogStepKind != 0;
  if (IsIsoBandScaleType(AxisType)) return Step.IsoBandKind != 0;
  return Step.Ratio != 0.0;
}

bool IsAxisRangeValid(int32_t AxisType, const TRange& Range, const TAxisStepRec& Step) {
  return IsRangeValidForScale(Range, AxisType) && IsAxisStepSet(AxisType, Step);
}

void InitAngleAxisRange(int32_t Kind, TRange& R) {
  R = (Kind == 1 || Kind == 2) ? TRange{-90.0, 90.0} : TRange{-180.0, 180.0};
}

void PolarHalfAngleRange(int32_t Mode, TRange& R) {
  switch (Mode) {
    case 0: R = {0.0, 180.0}; break;
    case 1: R = {0.0, 90.0}; break;
    // This half runs downwards, with Min 180 above Max 90, so users of the range can't rely on Min
    // <= Max.
    case 2: R = {180.0, 90.0}; break;
    default: R = {0.0, 0.0}; break;
  }
}

// The results 1 and 2 match the kinds of LimitAngleForKind: -60..60 gives 1, 100..170 gives 2, and
// 45..135, which crosses 90, gives 0. A span wider than 180 is also 0.
int32_t ClassifyAngleRange(const TRange& R) {
  if ((R.Min < -90.0 && R.Max > 90.0) || std::fabs(R.Max - R.Min) > 180.0) return 0;
  if ((R.Min < -90.0 && R.Max < -90.0) || (R.Min > 90.0 && R.Max > 90.0)) return 2;
  if (R.Min >= -90.0 && R.Max <= 90.0) return 1;
  return 0;
}

// Returns true only when A was moved to a limit; wrapping alone does not count. Kind 1 keeps
// angles within 90 of zero, so 120 becomes 90. Kind 2 keeps them at least 90 away, so 30 becomes
// 90 and -30 becomes -90.
bool LimitAngleForKind(int32_t Kind, double& A) {
  A = WrapAngle(A, 180.0);
  if (Kind == 1) {
    if (A > 90.0) { A = 90.0; return true; }
    if (A < -90.0) { A = -90.0; return true; }
    return false;
  }
  if (Kind == 2) {
    if (A > -90.0 && A < 0.0) { A = -90.0; return true; }
    // Zero has no side of its own and goes to +90.
    if (A >= 0.0 && A < 90.0) { A = 90.0; return true; }
    return false;
  }
  return false;
}

// Chosen is set whatever the outcome. The limits are strict, so a value equal to Limit.Value fails
// in modes 1 and 2, and any other mode accepts everything.
bool SelectAndTestSide(bool UseFirst, const TSideLimitRec& Limit, double A, double& Chosen, double B) {
  Chosen = UseFirst ? A : B;
  if (Limit.Mode == 1) return Chosen < Limit.Value;
  if (Limit.Mode == 2) return Chosen > Limit.Value;
  return true;
}

int32_t AxisKindAnchor(int32_t AxisKind) {
  if (AxisKind >= 1 && AxisKind <= 5) return 2;
  if (AxisKind == 6) return 3;
  if (AxisKind == 8) return 1;
  return 0;
}

// ---------------------------------------------------------------------------

void ZeroContourGrid(TContourGridRec& G) { G = TContourGridRec{}; }

// Counts 8 bytes per cell, 8 per row and 4 per column: 3 columns by 2 rows give 48 + 16 + 12 = 76.
// Each step is checked, so an oversized grid raises an exception instead of wrapping to a small
// number.
int64_t ContourGridBytes(int64_t Columns, int64_t Rows) {
  int64_t Cells = 0, CellBytes = 0, RowBytes = 0, ColBytes = 0, Sum = 0, Total = 0;
  if (__builtin_mul_overflow(Columns, Rows, &Cells) || __builtin_mul_overflow(Cells, int64_t{8}, &CellBytes) ||
      __builtin_mul_overflow(Rows, int64_t{8}, &RowBytes) ||
      __builtin_mul_overflow(Columns, int64_t{4}, &ColBytes) ||
      __builtin_add_overflow(CellBytes, RowBytes, &Sum) || __builtin_add_overflow(Sum, ColBytes, &Total))
    throw EIntOverflow();
  return Total;
}

void AllocContourGrid(int32_t Rows, int32_t Columns, TContourGridRec& G) {
  // Cleared first, so a call with no rows leaves an empty grid and not the previous one.
  ZeroContourGrid(G);
  if (Rows <= 0) return;
  if (Columns < 0) Columns = 0;
  // Called only for its overflow check, before any memory is requested; the size itself is not
  // needed.
  ContourGridBytes(Columns, Rows);
  try {
    G.Rows.assign(static_cast<size_t>(Rows), TZahlVector(static_cast<size_t>(Columns), 0.0));
    G.ColumnData.assign(static_cast<size_t>(Columns), 0);
    G.RowData.assign(static_cast<size_t>(Rows), 0);
    G.RowCount = Rows;
  } catch (const std::bad_alloc&) {
    // Some of the vectors may already be filled at this point; clearing them keeps RowCount in
    // step with the storage.
    ZeroContourGrid(G);
    throw Exception("Out of memory");
  }
}

// ---------------------------------------------------------------------------

bool EndsWithLineBreak(const std::string& Text) {
  // Only the pair CR LF counts, not a lone LF. The size test comes first because size() - 2 would
  // wrap on shorter text.
  return Text.size() >= 2 && Text[Text.size() - 2] == '\r' && Text.back() == '\n';
}

std::string EnsureTrailingLineBreak(const std::string& Text) {
  return EndsWithLineBreak(Text) ? Text : Text + "\r\n";
}

// Takes off one break at most, so text ending in two keeps the first.
std::string RemoveTrailingLineBreak(const std::string& Text) {
  return EndsWithLineBreak(Text) ? Text.substr(0, Text.size() - 2) : Text;
}

std::string OneLineText(const std::string& Text, const std::string& Default) {
  if (Text.empty()) return Default;
  // The closing break goes first, so "a\r\n" becomes "a" and not "a; ".
  std::string S = RemoveTrailingLineBreak(Text);
  auto p = S.find("\r\n");
  if (p != std::string::npos) S.replace(p, 2, "; ");
  return S;
}

void AppendTextLine(const std::string& Line, std::string& Text) {
  if (Line.empty()) return;
  // A leading zero character is a command to replace: the rest of Line becomes the whole text, and
  // a zero character alone empties it.
  if (Line[0] == '\0') {
    Text = Line.substr(1);
    return;
  }
  if (Text.empty())
    Text = Line;
  else
    Text += "\r\n" + Line;
}

// Each separator becomes one underscore, so the length is kept: "a b=1" gives "a_b_1". Different
// texts can therefore end up with the same result.
std::string MakeIdentifier(const std::string& Text) {
  std::string S = Text;
  for (char& c : S)
    if (c == '\t' || c == ' ' || c == ',' || c == '.' || c == ':' || c == ';' || c == '=') c = '_';
  return S;
}

}  // namespace kelo
