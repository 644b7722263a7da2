/*
 * Turns resampling and smoothing settings into checked grids, history texts and stored
 * preferences. The sizing functions reduce a range to a count and a step. A given step passes a
 * positivity check and then CountForStep, while a given count is raised to at least two and
 * divided into the extent. Memory is checked before a step or count reaches the caller.
 * Logarithmic grids are sized in natural-log units, each side of zero starting at Start.
 * GetResampleGridInfo picks the branch from the predicates and calls the same sizing functions, so
 * a change to them also changes the grid it reports. Nothing is kept between calls.
 */
#include "curvedata/processing/resampling_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "curvedata/model/curve.h"
#include "curvedata/model/graph_curve.h"
#include "curvedata/model/quantities.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/inifile.h"
#include "foundation/math/numeric.h"
#include "foundation/text/units.h"

namespace kelo {

// The header's extern declarations give these constants external linkage. Without that include, a
// const at namespace scope would stay internal to this file and users elsewhere would not link.
const char* const SIntervalNotPositive = "The sampling interval must be greater than zero";
const char* const SPtsPerOctNotPositive = "The number of points per octave must be greater than zero";
const char* const SOctaveFractionNotPositive = "The octave fraction must be greater than zero";
const char* const SIsoSeriesUnknown = "Unknown ISO band series";

namespace {

// Section and key names are the stored format: renaming one makes existing settings read as
// missing.
const char* const kSection = "WekProcParam";
constexpr double kSideEps = 1e-30;

// A point count from a span and a step, checked before anyone allocates it: a
// count past 32 bits, or past what memory allows, raises the memory message.
int32_t CountForStep(double Extent, double Step) {
  // Points sit at 0, Step, 2 Step and so on, without passing Extent: extent 10 with step 3 gives
  // trunc(3.33) + 1 = 4 points, the last at 9.
  const double C = std::trunc(Extent / Step) + 1.0;
  // The negated comparison also catches NaN and infinity, which a plain >= would let through in
  // the NaN case. Converting such a value to int32_t below would be undefined.
  if (!(C < static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    CheckMemoryForPoints(std::numeric_limits<int64_t>::max() / 64);
    // Reached only if the memory check returns; it keeps an oversized count from getting to the
    // cast.
    throw Exception("Out of memory");
  }
  if (!(C >= 1.0)) return 1;  // an empty or reversed extent
  const int32_t N = static_cast<int32_t>(C);
  CheckMemoryForPoints(N);
  return N;
}

// Has to run before CountForStep: a zero step would make the quotient infinite there and be
// reported as a lack of memory. The form !(Dx > 0.0) rejects NaN along with zero and negative
// values.
double PositiveIntervalOrRaise(double Dx) {
  if (!(Dx > 0.0) || !std::isfinite(Dx)) throw Exception(SIntervalNotPositive);
  return Dx;
}

// The step is the natural logarithm of the ratio between neighbouring points: 12 points per octave
// give 0.6931 / 12 = 0.0578, a ratio of about 1.059.
double LogStepOrRaise(double PtsPerOct) {
  if (!(PtsPerOct > 0.0) || !std::isfinite(PtsPerOct)) throw Exception(SPtsPerOctNotPositive);
  return std::log(2.0) / PtsPerOct;
}

// Width of a side as the natural logarithm of far over near, so [10, 1000] and [-1000, -10] both
// give ln 100 = 4.605. Neither end may be zero.
double SideExtent(const TRange& Side) {
  // Side = [near, far] for the positive side, [Min, -Start] for the negative side.
  if (Side.Min < 0.0) return std::log(std::fabs(Side.Min) / std::fabs(Side.Max));
  return std::log(Side.Max / Side.Min);
}

// Linear width, used only to compare two sides.
double SideWidth(const TRange& Side) { return std::fabs(Side.Max - Side.Min); }

std::string Key(const char* Name, const std::string& Suffix) { return std::string(Name) + Suffix; }

}  // namespace

// ---------------------------------------------------------------- records

void InitResamplingRec(TResamplingRec& Rec) {
  // Fields not set below stay zero, which selects a linear grid given by its point count.
  // Interval_Lin is zero too, so switching to lst_Interval without setting it raises the interval
  // error.
  Rec = TResamplingRec{};
  Rec.NumPoints_Lin = 1024;
  Rec.NumPoints_Log = 200;
  Rec.PtsPerOct_Log = 12.0;
  Rec.IsoBarType = 1;
  Rec.NumPoints_Lig = 200;
  Rec.PtsPerOct_Lig = 12.0;
  Rec.Stretch_Lig = 1.0;
}

void InitSmoothingRec(TSmoothingRec& Rec) {
  Rec = TSmoothingRec{};
  // Parts per octave, not a width in octaves: 3 means a third of an octave.
  Rec.Log_Oct = 3.0;
}

void InitSamSmoRec(TSamSmoRec& Rec) {
  Rec = TSamSmoRec{};
  Rec.Sam_N = 200;
  Rec.Smo_Oct = 3.0;
}

// Starting from a zeroed record is enough because gst_NumPoints never reads PtsPerOct_Log, so its
// zero does not reach LogStepOrRaise.
void MakeLogResampleParams(const TSamSmoRec& Src, TResamplingRec& Rec) {
  Rec = TResamplingRec{};
  Rec.AbscType = rat_Log;
  Rec.LogSpecType = gst_NumPoints;
  Rec.NumPoints_Log = Src.Sam_N;
  Rec.Zero_Log = Src.Sam_Zero;
  Rec.RangeJustified = Src.Sam_RangeJustified;
}

void MakeSmoothingParams(const TSamSmoRec& Src, TSmoothingRec& Rec) {
  Rec = TSmoothingRec{};
  Rec.SmoothingType = smt_Log;
  Rec.Log_Oct = Src.Smo_Oct;
}

// ---------------------------------------------------------------- predicates

bool ResampleIsZeroSymmetric(const TResamplingRec& Params, const TCurveDataBase* Curve) {
  // Without a curve the answer is false and the ordinary linear grid applies.
  if (Curve == nullptr || Params.AbscType != rat_Linear || !Params.Zero_Lin) return false;
  TRange R;
  Curve->GetXRange(R);
  // The curve's own range decides here, not the range being resampled, and zero must lie strictly
  // inside it: data from 0 to 10 get the ordinary grid.
  return R.Min < 0.0 && R.Max > 0.0;
}

bool ResampleIsLogIsoBars(const TResamplingRec& Params) {
  return Params.AbscType == rat_Log && Params.LogSpecType == gst_IsoBars;
}

std::string SmoothingTypeNotSupportedText(int32_t Type) {
  // The type is read from the preferences as a plain integer, so it is checked before it indexes
  // the name table.
  const char* Name = (Type >= 0 && Type < SmoothingTypeNameCount) ? SmoothingTypeNames[Type] : "?";
  return std::string("The smoothing type \"") + Name + "\" has no window";
}

void CheckSmoothingParams(const TSmoothingRec& Params) {
  switch (Params.SmoothingType) {
    case smt_Linear:
      if (!std::isfinite(Params.Lin_Band)) throw Exception(SIntervalNotPositive);
      return;
    case smt_Log:
      // Zero, negative and NaN fractions all fail the first test; the second stops infinity.
      if (!(Params.Log_Oct > 0.0) || !std::isfinite(Params.Log_Oct)) throw Exception(SOctaveFractionNotPositive);
      return;
    default:
      throw Exception(SmoothingTypeNotSupportedText(Params.SmoothingType));
  }
}

// ---------------------------------------------------------------- grid sizing

bool EnsureTwoPoints(int32_t& N) {
  if (N >= 2) return true;
  N = 2;
  return false;
}

namespace {

// A grid of at least two points over Extent: from a given step (the count
// follows; a step beyond the extent gives the two ends) or from a point count.
void gridOverExtent(double Extent, bool ByStep, double GivenStep, int32_t GivenCount, double& Step, int32_t& N) {
  if (ByStep) {
    Step = GivenStep;
    N = CountForStep(Extent, Step);
    if (N < 2) {
      N = 2;
      // The given step overshoots the extent, so it is replaced to put the second point exactly on
      // the far end: extent 2 with step 5 becomes two points 2 apart.
      Step = Extent;
    }
    return;
  }
  N = GivenCount;
  EnsureTwoPoints(N);
  CheckMemoryForPoints(N);
  Step = Extent / (N - 1);
}

}  // namespace

void GetLinearGrid(const TResamplingRec& Params, const TRange& Range, double& Dx, int32_t& N) {
  const bool ByStep = Params.LinSpecType == lst_Interval;
  // The interval is validated only when it is used; a grid given by its count must not fail
  // because of an unused zero interval.
  gridOverExtent(Range.Max - Range.Min, ByStep, ByStep ? PositiveIntervalOrRaise(Params.Interval_Lin) : 0.0,
                 Params.NumPoints_Lin, Dx, N);
}

// Range must straddle zero. NNeg and NPos each include the point at zero, so the joined grid has
// NNeg + NPos - 1 points. With interval 3 over [-5, 10], NPos is 4 and NNeg is 2, giving -3, 0, 3,
// 6, 9.
void GetLinearZeroSymGrid(const TResamplingRec& Params, const TRange& Range, double& Dx, int32_t& NNeg,
                          int32_t& NPos) {
  const double WPos = Range.Max;
  const double WNeg = -Range.Min;
  if (Params.LinSpecType == lst_Interval) {
    Dx = PositiveIntervalOrRaise(Params.Interval_Lin);
    NPos = CountForStep(WPos, Dx);
    NNeg = CountForStep(WNeg, Dx);
    // Each side passed on its own, but both are needed together. The sum is taken in 64 bits
    // because two large 32-bit counts could overflow.
    CheckMemoryForPoints(int64_t{NPos} + NNeg);
    if (NPos < 2) {
      NPos = 2;
      Dx = Range.Max;
    } else if (NNeg < 2) {
      NNeg = 2;
      Dx = Range.Max / (NPos - 1);
    }
    return;
  }
  int32_t N = Params.NumPoints_Lin;
  EnsureTwoPoints(N);
  CheckMemoryForPoints(2 * int64_t{N});
  NNeg = NPos = N;
  // The wider side sets the step and both sides get N points: 11 points over [-5, 10] give a step
  // of 1 and a grid from -10 to 10, past the data on the narrower side.
  Dx = (WPos >= WNeg ? WPos : WNeg) / (N - 1);
}

void GetLogGridParts(const TResamplingRec& Params, const TRange& Range, double Start, TRange& PosSide,
                     bool& HasZero, bool& HasNegative, bool& HasPositive, TRange& NegSide) {
  PosSide = TRange{Start, Range.Max};
  NegSide = TRange{Range.Min, -Start};
  // A side counts only if it has some width, since one of zero width would have a zero logarithmic
  // extent. At ordinary magnitudes kSideEps vanishes in rounding and the test amounts to Max >
  // Start; it matters only for abscissae that are themselves tiny.
  HasPositive = Range.Max > 0.0 && Range.Max - kSideEps > Start;
  HasNegative = Range.Min < 0.0 && -Start - kSideEps > Range.Min;
  HasZero = Params.Zero_Log && Range.Min <= 0.0 && 0.0 <= Range.Max;
}

// For [20, 20000] at 3 points per octave the extent is ln 1000 = 6.908 and the step 0.231, so the
// count is trunc(29.9) + 1 = 30 and the last point lies near 16255.
void GetLogGridOneSide(const TResamplingRec& Params, const TRange& Side, double& Step, int32_t& N) {
  const double Extent = SideExtent(Side);
  const bool ByStep = Params.LogSpecType == gst_PtsPerOct;
  gridOverExtent(Extent, ByStep, ByStep ? LogStepOrRaise(Params.PtsPerOct_Log) : 0.0, Params.NumPoints_Log, Step,
                 N);
}

// Unlike the zero-symmetric linear grid, the two sides share no point: each begins at its own
// Start or -Start, and a point at zero is counted separately by the caller.
void GetLogGridTwoSides(const TResamplingRec& Params, const TRange& PosSide, const TRange& NegSide, int32_t& NNeg,
                        int32_t& NPos, double& Step) {
  const double EPos = SideExtent(PosSide);
  const double ENeg = SideExtent(NegSide);
  if (Params.LogSpecType == gst_PtsPerOct) {
    Step = LogStepOrRaise(Params.PtsPerOct_Log);
    NPos = CountForStep(EPos, Step);
    NNeg = CountForStep(ENeg, Step);
    CheckMemoryForPoints(int64_t{NPos} + NNeg);
    if (NPos < 2) {
      NPos = 2;
      Step = EPos / (NPos - 1);
    } else if (NNeg < 2) {
      NNeg = 2;
      Step = EPos / (NPos - 1);
    }
    return;
  }
  int32_t N = Params.NumPoints_Log;
  EnsureTwoPoints(N);
  CheckMemoryForPoints(2 * int64_t{N});
  NNeg = NPos = N;
  // Both sides begin at the same distance from zero, so the one with the larger linear width also
  // has the larger logarithmic extent, and comparing widths picks the right one.
  Step = (SideWidth(PosSide) >= SideWidth(NegSide) ? EPos : ENeg) / (N - 1);
}

void GetIsoBarsIndexRange(const TRange& Range, const TResamplingRec& Params, int32_t& First, int32_t& Count,
                          int32_t& Last) {
  const int32_t S = Params.IsoBarType;
  const int32_t MaxIndex = IsoBandMaxIndex(S);
  if (MaxIndex < 0) throw Exception(SIsoSeriesUnknown);
  const int32_t MinIndex = IsoBandMinIndex(S);
  First = IsoBandIndexAtOrAbove(S, Range.Min);
  Last = IsoBandIndexAtOrBelow(S, Range.Max);
  // Left negative, First would be raised to MinIndex below, and a range above the last band would
  // select the whole series.
  if (First < 0) First = MaxIndex + 1;  // every band lies below Min
  First = std::max(MinIndex, First);
  Last = std::min(MaxIndex, Last);
  // Both ends are inclusive. A range lying between two neighbouring bands gives First = Last + 1
  // and a count of 0, so callers must test Count > 0 before using the indices.
  Count = Last - First + 1;
}

double TArSinhGridParams::ValueAt(double Index) const { return ArSinhScaleValue(Index, B0, Step, Factor, Shift); }

// The scale parameters come first because the sampling works on the scaled range they produce.
// Factor and Shift are stored beside B0 and Step because ValueAt needs all four to turn an index
// into an abscissa.
void GetArSinhGrid(const TResamplingRec& Params, const TRange& Range, TArSinhGridParams& Scale, int32_t& N) {
  N = Params.NumPoints_Lig;
  EnsureTwoPoints(N);
  CheckMemoryForPoints(N);
  TRange Scaled;
  double Factor = 1.0;
  ArSinhScaleParams(Range, Params.Stretch_Lig, Params.Shift_Lig, Scaled, Factor);
  double B1 = 0.0;
  ArSinhSamplingParams(Scaled, N, Scale.B0, Scale.Step, B1);
  Scale.Factor = Factor;
  Scale.Shift = Params.Shift_Lig;
}

// ---------------------------------------------------------------- list helpers

bool GetListProcessRange(bool Common, bool Single, const std::vector<TCurveDataGraph*>& Curves, TRange& Range) {
  Range = TRange{};
  if (Curves.empty()) return false;
  if (!Common || Single) return Curves.front()->GetProcessRange(Range) && Range.Max > Range.Min;
  bool Any = false;
  for (const TCurveDataGraph* C : Curves) {
    TRange R;
    // A curve with no usable range is passed over, so it does not narrow the result for the
    // others.
    if (!C->GetProcessRange(R) || !(R.Max > R.Min)) continue;
    if (!Any) {
      Range = R;
      Any = true;
    } else {
      Range.Min = std::max(Range.Min, R.Min);
      Range.Max = std::min(Range.Max, R.Max);
    }
  }
  return Any;
}

bool GetListLogStart(bool Common, bool Single, const std::vector<TCurveDataGraph*>& Curves, double& Start) {
  Start = 0.0;
  if (Curves.empty()) return false;
  if (Common && !Single) {
    // The largest of the lowest positive abscissae is taken, so that no curve begins above the
    // common start: 10 and 20 give 20.
    for (const TCurveDataGraph* C : Curves) Start = std::max(Start, C->GetLowestPositiveAbscissa());
  } else {
    Start = Curves.front()->GetLowestPositiveAbscissa();
  }
  // A logarithmic grid divides by Start, so the caller may build one only when this is true.
  return Start > 0.0;
}

void GetResampleGridInfo(const TResamplingRec& Params, const TCurveDataBase* Curve, const TRange& Range,
                         TRange& GridRange, double& Step, int32_t& N, double Start) {
  GridRange = Range;
  Step = 0.0;
  N = 0;
  switch (Params.AbscType) {
    case rat_Linear:
      if (ResampleIsZeroSymmetric(Params, Curve)) {
        int32_t NNeg = 0, NPos = 0;
        GetLinearZeroSymGrid(Params, Range, Step, NNeg, NPos);
        // Zero is counted on both sides, hence the minus one.
        N = NNeg + NPos - 1;
        GridRange = TRange{-(NNeg - 1) * Step, (NPos - 1) * Step};
      } else {
        GetLinearGrid(Params, Range, Step, N);
        // The end follows from the step, not from Range.Max, which a given interval need not hit.
        GridRange = TRange{Range.Min, Range.Min + (N - 1) * Step};
      }
      return;
    case rat_Log:
      if (ResampleIsLogIsoBars(Params)) {
        int32_t First = 0, Last = 0;
        GetIsoBarsIndexRange(Range, Params, First, N, Last);
        // With no band in the range, GridRange keeps the requested range and N is zero or less.
        if (N > 0) GridRange = TRange{IsoBandFrequency(Params.IsoBarType, First),
                                      IsoBandFrequency(Params.IsoBarType, Last)};
        // The nominal step in the same natural-log unit as the other logarithmic grids.
        Step = std::log(2.0) / IsoBandsPerOctave(Params.IsoBarType);
        return;
      } else {
        TRange Pos, Neg;
        bool HasZero = false, HasNeg = false, HasPos = false;
        GetLogGridParts(Params, Range, Start, Pos, HasZero, HasNeg, HasPos, Neg);
        int32_t NNeg = 0, NPos = 0;
        if (HasPos && HasNeg) {
          GetLogGridTwoSides(Params, Pos, Neg, NNeg, NPos, Step);
        } else if (HasPos) {
          GetLogGridOneSide(Params, Pos, Step, NPos);
        } else if (HasNeg) {
          GetLogGridOneSide(Params, Neg, Step, NNeg);
        }
        N = NPos + NNeg + (HasZero ? 1 : 0);
        // Exact ends of the grid: Start times exp of the step repeated N - 1 times. A missing side
        // is replaced by Start or -Start, so a grid on one side ends at its near point.
        const double Lo = HasNeg ? -Start * std::exp((NNeg - 1) * Step) : Start;
        const double Hi = HasPos ? Start * std::exp((NPos - 1) * Step) : -Start;
        GridRange = TRange{Lo, Hi};
        return;
      }
    case rat_ArSinh:
    default:
      // Unknown types are treated as ArSinh too. Step stays 0 here, so it must not be used as a
      // spacing or a divisor.
      N = Params.NumPoints_Lig;
      EnsureTwoPoints(N);
      GridRange = Range;
      return;
  }
}

// ---------------------------------------------------------------- history texts

std::string IsoSeriesName(int32_t Series) {
  static const char* const Names[] = {"Octave", "1/3 (R10)", "1/6 (R20)", "1/12 (R40)", "1/24 (R80)"};
  // The bound must follow the length of Names.
  if (Series < 0 || Series > 4) return std::string();
  return Names[Series];
}

std::string FormatLinearResampleHistory(int32_t Unit, int32_t N, bool ZeroSym, double Dx) {
  std::string T = std::string(ProcessingNames[8]) + ", linear to N=" + std::to_string(N) +
                  ", dx=" + FormatValueWithUnit(3, Unit, Dx);
  if (ZeroSym) T += " (zero sym)";
  return T;
}

std::string FormatLogResampleHistory(int32_t N, bool ZeroAdded, double Step) {
  // Turns the natural-log step back into points per octave, 0.0578 into 12; a zero step is shown
  // as 0 instead of dividing by it.
  const double PtsPerOct = Step != 0.0 ? std::log(2.0) / Step : 0.0;
  std::string T = std::string(ProcessingNames[8]) + ", log to N=" + std::to_string(N) +
                  ", PtsPerOct=" + FormatValueWithUnit(3, ut_SCI, PtsPerOct);
  if (ZeroAdded) T += " (zero point added)";
  return T;
}

std::string FormatIsoBarsResampleHistory(int32_t First, int32_t Last, int32_t Series) {
  return std::string(ProcessingNames[8]) + ", log ISO bars to N=" + std::to_string(Last - First + 1) + ", " +
         IsoSeriesName(Series);
}

std::string FormatArSinhResampleHistory(int32_t N) {
  return std::string(ProcessingNames[8]) + ", ArSinh to N=" + std::to_string(N);
}

std::string FormatSmoothingHistory(const TSmoothingRec& Params, int32_t Unit) {
  const int32_t T = Params.SmoothingType;
  const std::string TypeName = (T >= 0 && T < SmoothingTypeNameCount) ? SmoothingTypeNames[T] : "?";
  std::string By;
  switch (T) {
    case smt_Linear: By = "dx=" + FormatValueWithUnit(3, Unit, Params.Lin_Band); break;
    case smt_Log: By = FormatValueWithUnit(3, ut_SCI, Params.Log_Oct) + " parts per octave"; break;
    case smt_ArSinh: By = "???"; break;
    default: By = "5 points"; break;
  }
  return std::string(ProcessingNames[9]) + ", " + TypeName + " by " + By;
}

// ---------------------------------------------------------------- preferences

namespace {

// Each record's keys are listed once, in fieldsOf, and visited by a reader or a writer.
class PrefsReader {
 public:
  // Keeps references only, so it must not outlive the call it is built in. The field's type
  // selects the overload, and its present value is passed as the default, so a record should be
  // initialised before it is read.
  PrefsReader(const TIniFile& Ini, const std::string& Suffix) : ini(Ini), suffix(Suffix) {}
  void operator()(const char* Name, int32_t& F) const { F = ini.ReadInteger(kSection, Key(Name, suffix), F); }
  void operator()(const char* Name, double& F) const { F = ini.ReadFloat(kSection, Key(Name, suffix), F); }
  void operator()(const char* Name, bool& F) const { F = ini.ReadBool(kSection, Key(Name, suffix), F); }

 private:
  const TIniFile& ini;
  const std::string& suffix;
};

class PrefsWriter {
 public:
  PrefsWriter(TIniFile& Ini, const std::string& Suffix) : ini(Ini), suffix(Suffix) {}
  void operator()(const char* Name, int32_t F) const { ini.WriteInteger(kSection, Key(Name, suffix), F); }
  void operator()(const char* Name, double F) const { ini.WriteFloat(kSection, Key(Name, suffix), F); }
  void operator()(const char* Name, bool F) const { ini.WriteBool(kSection, Key(Name, suffix), F); }

 private:
  TIniFile& ini;
  const std::string& suffix;
};

// The three overloads differ only in their constraint; without it a call would be ambiguous. Rec
// is deduced as const when writing, and remove_const_t lets one list serve both directions. A
// field is stored only if it is listed here.
template <class Rec, class Visit>
  requires std::is_same_v<std::remove_const_t<Rec>, TResamplingRec>
void fieldsOf(Rec& R, const Visit& V) {
  V("ResamplingAbscType", R.AbscType);
  V("ResamplingLinSpecType", R.LinSpecType);
  V("ResamplingNumPoints_Lin", R.NumPoints_Lin);
  V("ResamplingInterval_Lin", R.Interval_Lin);
  V("ResamplingZero_Lin", R.Zero_Lin);
  V("ResamplingLogSpecType", R.LogSpecType);
  V("ResamplingNumPoints_Log", R.NumPoints_Log);
  V("ResamplingPtsPerOct_Log", R.PtsPerOct_Log);
  V("ResamplingIsoBarType", R.IsoBarType);
  V("ResamplingZero_Log", R.Zero_Log);
  V("ResamplingLigSpecType", R.LigSpecType);
  V("ResamplingNumPoints_Lig", R.NumPoints_Lig);
  V("ResamplingInterval_Lig", R.Interval_Lig);
  V("ResamplingPtsPerOct_Lig", R.PtsPerOct_Lig);
  V("ResamplingZero_Lig", R.Zero_Lig);
  V("ResamplingRangeJustified", R.RangeJustified);
}

template <class Rec, class Visit>
  requires std::is_same_v<std::remove_const_t<Rec>, TSmoothingRec>
void fieldsOf(Rec& R, const Visit& V) {
  V("SmoothingType", R.SmoothingType);
  V("SmoothingLin_Band", R.Lin_Band);
  V("SmoothingLog_Oct", R.Log_Oct);
}

template <class Rec, class Visit>
  requires std::is_same_v<std::remove_const_t<Rec>, TSamSmoRec>
void fieldsOf(Rec& R, const Visit& V) {
  V("LogSamSmo_Sam_N", R.Sam_N);
  V("LogSamSmo_Sam_Zero", R.Sam_Zero);
  V("LogSamSmo_Smo_Oct", R.Smo_Oct);
  V("LogSamSmo_Sam_RangeJustified", R.Sam_RangeJustified);
}

}  // namespace

void ReadResamplingPrefs(const TIniFile& Ini, const std::string& Suffix, TResamplingRec& Rec) {
  fieldsOf(Rec, PrefsReader(Ini, Suffix));
}

void WriteResamplingPrefs(TIniFile& Ini, const std::string& Suffix, const TResamplingRec& Rec) {
  fieldsOf(Rec, PrefsWriter(Ini, Suffix));
}

void ReadSmoothingPrefs(const TIniFile& Ini, const std::string& Suffix, TSmoothingRec& Rec) {
  fieldsOf(Rec, PrefsReader(Ini, Suffix));
}

void WriteSmoothingPrefs(TIniFile& Ini, const std::string& Suffix, const TSmoothingRec& Rec) {
  fieldsOf(Rec, PrefsWriter(Ini, Suffix));
}

void ReadSamSmoPrefs(const TIniFile& Ini, const std::string& Suffix, TSamSmoRec& Rec) {
  fieldsOf(Rec, PrefsReader(Ini, Suffix));
}

void WriteSamSmoPrefs(TIniFile& Ini, const std::string& Suffix, const TSamSmoRec& Rec) {
  fieldsOf(Rec, PrefsWriter(Ini, Suffix));
}

}  // namespace kelo
