/*
 * Turns a curve or a contour into the key lines and number blocks of an export: plain columns,
 * text with keys, MatLab text or a binary stream. A source hands out abscissas and values, and a
 * description built on it is prepared before any write call: preparing resets the keys, settles
 * the display type and marks the keys to be written. The write calls then append the marked keys
 * and the numbers to the export list. The same settled state steers both the head and the reading
 * of numbers, so the two agree. Stream numbers are made later, while the list itself is written.
 */
#include "transfer/core/export_desc.h"

#include "foundation/core/abort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "curvedata/model/curve.h"
#include "curvedata/processing/frame.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "transfer/core/vocabulary.h"

#ifndef KELO_VERSION_MAJOR
// The guard tests the major macro alone, so a build that sets it has to set the minor and patch
// macros as well, or ExportProgramVersion does not compile.
#define KELO_VERSION_MAJOR 0
#define KELO_VERSION_MINOR 0
#define KELO_VERSION_PATCH 0
#endif

namespace kelo {

// Joins the three macros with dots and a fixed suffix; with the fallback values above the text is
// "0.0.0 b0".
std::string ExportProgramVersion() {
  return std::to_string(KELO_VERSION_MAJOR) + "." + std::to_string(KELO_VERSION_MINOR) + "." +
         std::to_string(KELO_VERSION_PATCH) + " b0";
}

// ---------------------------------------------------------------- sources

bool ExportSameAbscissa(const TExportSource& A, const TExportSource& B) {
  // Two sources share an abscissa when they have the same number of points (at least two), the
  // same x unit and the same raw values.
  const int32_t n = A.PointCount();
  if (n < 2 || B.PointCount() != n || A.XUnit() != B.XUnit()) return false;
  // The comparison is exact, without a tolerance, and on unscaled values, so two curves that
  // differ in their x scaling still match here. A NaN in the abscissa makes the answer false, even
  // for a curve compared with itself.
  for (int32_t i = 0; i < n; ++i)
    if (A.Abscissa(i, true) != B.Abscissa(i, true)) return false;
  return true;
}

// Compares what one head has to state for its numbers: complex or real, continuous phase, data
// kind and both units. The abscissa values are not looked at; ExportSameAbscissa does that.
bool ExportSameKind(const TExportSource& A, const TExportSource& B) {
  return A.IsComplex() == B.IsComplex() && A.IsContPhase() == B.IsContPhase() && A.DataKind() == B.DataKind() &&
         A.XUnit() == B.XUnit() && A.YUnit() == B.YUnit();
}

TExportCurveData::TExportCurveData(const TCurveDataBase& Curve, std::string Legend, TExportAxisInfo ValueAxis)
    : FCurve(Curve), FLegend(std::move(Legend)), FAxis(std::move(ValueAxis)) {}

bool TExportCurveData::IsComplex() const { return FCurve.IsComplex(); }
bool TExportCurveData::IsContPhase() const { return FCurve.IsContinuousPhase(); }
int32_t TExportCurveData::XUnit() const { return FCurve.XUnit; }
int32_t TExportCurveData::YUnit() const { return FCurve.YUnit; }
TDataKindRec TExportCurveData::DataKind() const {
  TDataKindRec dk;
  FCurve.GetDataKind(dk);
  return dk;
}
TCurveScalingRec TExportCurveData::Scaling() const { return FCurve.Scaling; }
TCurveExtParamRec TExportCurveData::Params(int32_t) const { return FCurve.ExtParams; }
int32_t TExportCurveData::PointCount() const { return FCurve.GetPointCount(); }

// False means no window is active and the caller keeps its range. An active window that yields no
// indexes gives true with the empty range 0 to -1, which makes GetIndexRange throw instead of
// exporting the whole curve.
bool TExportCurveData::ProcessWindowRange(int32_t& First, int32_t& Last) const {
  if (!FCurve.ProcessWindow.Active) return false;
  TRange r;
  int32_t lo = 0, hi = 0;
  if (!FCurve.GetProcessWindowIndexRange(r, First, Last, lo, hi)) First = 0, Last = -1;
  return true;
}

double TExportCurveData::Abscissa(int32_t Index, bool Unscaled) const {
  return Unscaled ? FCurve.GetRawX(Index) : FCurve.GetX(Index);
}

// The column number is ignored, as a curve has one column. Unscaled takes the raw display value,
// otherwise the curve's scaling is applied.
TComplex TExportCurveData::Value(int32_t Index, int32_t, int32_t DisplayType, bool Unscaled, bool Continuous) const {
  TComplex v;
  if (Unscaled) FCurve.GetRawDisplayValue(DisplayType, Index, Continuous, v);
  else FCurve.GetDisplayValue(DisplayType, Index, Continuous, v);
  return v;
}

// General form for a source without a faster way: one Abscissa call a point. TExportCurveData
// falls back to it when its stored array cannot serve the request.
void TExportSource::Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const {
  for (int32_t i = 0; i < Count; ++i) Out[i] = Abscissa(First + i, Unscaled);
}

// Like Abscissas, one Value call a point. It is also the reference for the shortcut in
// TExportCurveData::Values, which has to give the same numbers.
void TExportSource::Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled,
                           bool Continuous, TComplex* Out) const {
  for (int32_t i = 0; i < Count; ++i) Out[i] = Value(First + i, Column, DisplayType, Unscaled, Continuous);
}

// Reads the stored array in one go where it covers the request, and otherwise asks point by point
// through the base version, as for a curve without an abscissa array.
void TExportCurveData::Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const {
  const TCurveArrayRec& a = FCurve.Abscissa;
  if (Count <= 0) return;
  // Written as a subtraction so that First + Count cannot overflow. With 10000 stored points and
  // Count 8192, First 1808 still fits (1808 + 8192 = 10000) and 1809 takes the slow way; a Count
  // above the stored number gives a negative limit and falls back too.
  if (a.Data == nullptr || First < 0 || First > a.Count - Count) {
    TExportSource::Abscissas(First, Count, Unscaled, Out);
    return;
  }
  const double* x = a.Data + First;
  // Without an active x scaling the scaled and the raw abscissa are the same numbers, so both
  // cases are a plain copy.
  if (Unscaled || !FCurve.Scaling.XScaling.Active) std::memcpy(Out, x, static_cast<size_t>(Count) * sizeof(double));
  else
    for (int32_t i = 0; i < Count; ++i) Out[i] = FCurve.ScaleX(x[i]);
}

// Shortcut for the block reads of the binary export. When one of the conditions below fails, the
// base version asks Value for each point, so a new value layer in the curve needs a condition
// here, or the stream would lack what the text export shows.
void TExportCurveData::Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled,
                              bool Continuous, TComplex* Out) const {
  if (Count <= 0) return;
  // The arrays as they are, times one factor: the curve's value layers reduce to that for
  // stored (not polar) points without a process window or phase correction, shown as they are.
  const TCurveArrayRec& v = FCurve.Values;
  const TCurveScalingRec& sc = FCurve.Scaling;
  const bool complex = FCurve.IsComplex();
  // Display types that need no calculation across the two parts: the pair, its real part or its
  // imaginary part for complex curves. For real curves the amplitude, magnitude and level forms
  // are left to the slow way.
  const bool direct = complex ? (DisplayType == bt_Complex || DisplayType == bt_Real || DisplayType == bt_Imag)
                              : !(DisplayType == bt_Ampl || DisplayType == bt_Mag || DisplayType == bt_Ampl_Phase ||
                                  DisplayType == bt_Mag_Phase || DisplayType == bt_LeveldB ||
                                  DisplayType == bt_LeveldB_Phase);
  // Raw values pass by the window and the phase correction, so for them neither matters. Scaled
  // values may take the shortcut only with both inactive, since their effect differs from point to
  // point.
  const bool plainScaling = Unscaled || (!FCurve.ProcessWindow.Active && !sc.PhaseCorrection.Active);
  // The count of the value array is taken in points, not doubles: a complex curve holds two
  // doubles for each point counted.
  if (!direct || !plainScaling || FCurve.IsPolarComplex() || !FCurve.PointsAreStored() || v.Data == nullptr ||
      First < 0 || First > v.Count - Count) {
    TExportSource::Values(First, Count, Column, DisplayType, Unscaled, Continuous, Out);
    return;
  }
  const double f = Unscaled ? 1.0 : ApplyAmplification(sc.Amplification, sc, sc.ValueFactor);
  // InvertPhase is read apart from PhaseCorrection.Active: an active correction has already gone
  // the slow way, so this covers a correction that is inactive but still inverted. PrepareScaling
  // likewise marks the conjugate key without asking for Active.
  const bool invert = !Unscaled && sc.PhaseCorrection.InvertPhase;
  if (!complex) {
    const double* r = v.Data + First;
    const double offset = Unscaled ? 0.0 : sc.Amplification.Offset;
    for (int32_t i = 0; i < Count; ++i) {
      double re = Unscaled ? r[i] : r[i] * f;
      if (offset != 0.0) re += offset;
      Out[i] = TComplex{re, 0.0};
    }
    return;
  }
  // Complex points lie as real, imaginary, real, imaginary. The widening comes before the doubling
  // takes effect, as 2 * First would overflow 32 bits from point 1073741824 on.
  const double* p = v.Data + 2 * static_cast<int64_t>(First);
  // Imaginary part of point I, counted from First, with the factor and then the sign change.
  // Conjugating touches this part alone, so the real part needs no such step.
  auto im = [&](int32_t I) {
    const double y = Unscaled ? p[2 * I + 1] : p[2 * I + 1] * f;
    return invert ? -y : y;
  };
  if (DisplayType == bt_Complex) {
    if (Unscaled || (f == 1.0 && !invert)) {
      // The copy relies on TComplex being two doubles, real part first, as in the array. A factor
      // of 1 without inversion changes nothing, so scaled values may use it too.
      std::memcpy(static_cast<void*>(Out), p, static_cast<size_t>(Count) * sizeof(TComplex));
      return;
    }
    for (int32_t i = 0; i < Count; ++i) Out[i] = TComplex{p[2 * i] * f, im(i)};
  } else if (DisplayType == bt_Real) {
    // A single part goes into Re with Im set to 0, because the writers take Re for one-number
    // formats, even when it came from the imaginary part.
    for (int32_t i = 0; i < Count; ++i) Out[i] = TComplex{Unscaled ? p[2 * i] : p[2 * i] * f, 0.0};
  } else {
    for (int32_t i = 0; i < Count; ++i) Out[i] = TComplex{im(i), 0.0};
  }
}

// ---------------------------------------------------------------- descriptions

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// A range test: it needs the two-valued display types to be numbered in one run from bt_Complex to
// bt_LeveldB_Phase. A type added inside that run counts as two-valued.
bool IsTwoValued(int32_t D) { return D >= bt_Complex && D <= bt_LeveldB_Phase; }
bool IsDBType(int32_t D) { return D == bt_LeveldB || D == bt_LeveldB_Phase; }
bool ShowsPhase(int32_t D) {
  return D == bt_Phase || D == bt_Ampl_Phase || D == bt_Mag_Phase || D == bt_LeveldB_Phase;
}

// What is left of a two-valued display type when the source has real values: the level of a level
// and phase, the real part of a complex pair. One-valued types come back unchanged.
int32_t FirstPart(int32_t D) {
  switch (D) {
    case bt_Complex: return bt_Real;
    case bt_Ampl_Phase: return bt_Ampl;
    case bt_Mag_Phase: return bt_Mag;
    case bt_LeveldB_Phase: return bt_LeveldB;
    default: return D;
  }
}

std::string Num(double X) { return ExactNumberText(X); }

// Puts the smaller bound first whatever the order in the record, so an axis running from 20000
// down to 20 is written as 20 and then 20000; the direction is not kept.
std::string RangeText(const TRange& R) {
  return Num(std::min(R.Min, R.Max)) + "," + Num(std::max(R.Min, R.Max));
}

}  // namespace

TWekCtrlExportBase::TWekCtrlExportBase(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List)
    : TWekCtrlBase(SetNo, false), FList(List), FGraph(Graph) {}

// First and last index to export, both included. The process window can only narrow the range:
// with 100 points and a window of 90 to 120 the result is 90 to 99. Without a source both are 0.
void TWekCtrlExportBase::GetIndexRange(int32_t& First, int32_t& Last) const {
  First = Last = 0;
  if (!FSource) return;
  First = 0;
  Last = FSource->PointCount() - 1;
  if (Settings.ProcWin) {
    int32_t f = 0, l = 0;
    if (FSource->ProcessWindowRange(f, l)) First = std::max(First, f), Last = std::min(Last, l);
  }
  // A range of a single point is refused as well as an empty one, so callers can count on at least
  // two points whenever there is a source.
  if (First >= Last) throw Exception(SNoValuesToProcess);
}

// KeepScaling asks for the raw abscissa: the file then carries unscaled numbers plus the scaling
// keys marked by PrepareScaling. Otherwise the scaling is already in the numbers.
double TWekCtrlExportBase::GetAbscissa(int32_t Index) const {
  if (!FSource) return 0.0;
  return FSource->Abscissa(Index, Settings.KeepScaling);
}

void TWekCtrlExportBase::GetAbscissas(int32_t First, int32_t Count, double* Out) const {
  if (Count <= 0) return;
  if (FSource) FSource->Abscissas(First, Count, Settings.KeepScaling, Out);
  else std::fill(Out, Out + Count, 0.0);
}

// Block form of GetValue, used by the stream blocks while the text forms use GetValue. Both need
// the same steps in the same order, or one curve would export differently as text and as stream.
void TWekCtrlExportBase::GetValues(int32_t First, int32_t Count, int32_t Column, TComplex* Out) const {
  if (Count <= 0) return;
  if (!FSource) {
    std::fill(Out, Out + Count, TComplex{});
    return;
  }
  const int32_t D = FBodeType;
  FSource->Values(First, Count, Column, D, Settings.KeepScaling, Data.IsContPhase, Out);
  // the same steps as GetValue, a factor at a time
  auto times = [Out, Count](double F, bool Re, bool Im) {
    for (int32_t i = 0; i < Count; ++i) {
      if (Re) Out[i].Re *= F;
      if (Im) Out[i].Im *= F;
    }
  };
  // Peak to rms: an amplitude of 2 becomes 1.414. Levels in dB and phases are no amplitudes and
  // stay. Im is scaled only for real and imaginary parts, because in the other pairs it holds a
  // phase.
  if (Settings.DataAsRms && !IsDBType(D) && D != bt_Phase) times(std::numbers::sqrt2 / 2.0, true, D == bt_Complex);
  // Where the numbers are pairs the phase sits in Im, so only that part is converted: 180 becomes
  // 3.14159 while the amplitude beside it stays. PrepareData sets the angular format to 1 only for
  // formats with a phase.
  if (ShowsPhase(D) && Data.PhaseAngularFormat == 1) times(kDegToRad, !FComplex, FComplex);
}

// One point as it goes into the file. Without a source the pair is zero; PrepareData must have set
// the display type and the continuous phase flag read here.
void TWekCtrlExportBase::GetValue(int32_t Index, int32_t Column, TComplex& Pair) const {
  Pair = TComplex{};
  if (!FSource) return;
  const int32_t D = FBodeType;
  Pair = FSource->Value(Index, Column, D, Settings.KeepScaling, Data.IsContPhase);
  if (Settings.DataAsRms && !IsDBType(D) && D != bt_Phase) {
    Pair.Re *= std::numbers::sqrt2 / 2.0;
    if (D == bt_Complex) Pair.Im *= std::numbers::sqrt2 / 2.0;
  }
  if (ShowsPhase(D) && Data.PhaseAngularFormat == 1) {
    if (FComplex) Pair.Im *= kDegToRad;
    else Pair.Re *= kDegToRad;
  }
}

// Takes the start and end strings of the chosen format from the preferences. The format number is
// checked before it indexes the preference arrays, and a negative one, turned into a huge index by
// the cast, is stopped there too.
void TWekCtrlExportBase::ApplyBlockStrings() {
  const auto f = static_cast<size_t>(Settings.Format);
  if (IsPlainFormat() || Settings.Format < 0 || Settings.Format >= ExportFormatCount) return;
  const TExportPrefRec& p = ExportPrefs();
  if (!p.HasBlockIdent[f]) return;
  // The abscissa strings make sense only when the abscissa is a block of its own. Without that
  // their keys stay unmarked and WriteColumns puts no such lines around the numbers.
  if (Settings.Absc_Separat) {
    Interpreter.BlockMarkers[0] = p.AbscStartStr[f];
    Interpreter.BlockMarkers[1] = p.AbscEndStr[f];
    MarkKey(wk_StartString_Absc);
    MarkKey(wk_EndString_Absc);
  }
  Interpreter.BlockMarkers[2] = p.DataStartStr[f];
  Interpreter.BlockMarkers[3] = p.DataEndStr[f];
  MarkKey(wk_StartString_Data);
  MarkKey(wk_EndString_Data);
}

void TWekCtrlExportBase::Prepare() { PrepareCommon(); }

// Starts a description afresh, so that Prepare can run more than once. Resetting the keys has to
// come first, as a mark set earlier would be lost, and the block markers are emptied before
// ApplyBlockStrings fills them.
void TWekCtrlExportBase::PrepareCommon() {
  for (int32_t k = 0; k < ImportCtrlKeyCount; ++k) SetKeyState(k, ks_NotGiven);
  const TExportPrefRec& p = ExportPrefs();
  Interpreter.KeyPrefix.clear();
  Interpreter.BlockMarkers = {};
  if (p.MatLab_HasDatasetDesc) {
    Interpreter.KeyPrefix = p.MatLab_DatasetDesc;
    MarkKey(wk_MatLab_DatasetDesc);
  }
  if (IsStreamFormat()) {
    // The two numberings run against each other: the preference has 0 for single precision, the
    // key's number format has 1. WriteColumns tests the preference, so head and block have to be
    // changed together.
    Interpreter.NumFormat = p.KeloStream_Precision == 0 ? 1 : 0;  // "Single" / "Double"
    Interpreter.MatrixFormat = p.KeloStream_MatrixFormat == 1 ? 1 : 0;
    Interpreter.SepAbscissa = Settings.Absc_Separat;
    MarkKey(wk_Stream_NumFormat);
    MarkKey(wk_Stream_MatrixFormat);
    MarkKey(wk_Stream_SepAbscissa);
  }
  SourceDesc = IsStreamFormat() ? "KELO_Data_Stream" : "KELO_Data_Text";
  Author = ProgramIdentity().MakerWord + ": " + ProgramIdentity().ProgramName;
  Version = ExportProgramVersion();
  Comment1.clear();
  Comment2.clear();
  MarkKey(wk_SourceDesc);
  MarkKey(wk_Version);
  MarkKey(wk_Author);
  ApplyBlockStrings();
  Graph = TWekGraphViewRec{};
  if (FGraph) {
    Graph.GraphType = FGraph->Kind;
    Graph.Caption = FGraph->Caption;
    TWekAxisViewRec& x = Graph.Axes[0];
    x.Units = FGraph->XAxis.Units;
    x.Legend = FGraph->XAxis.Legend;
    x.Range = FGraph->XAxis.Range;
    x.Type = FGraph->XAxis.ScaleType;
  }
  // Marked even without a graph, in which case the default view record is described. Marking alone
  // writes nothing: WriteGraphKeys also asks for ExportGraphView.
  for (int32_t k : {wk_Graph_Type, wk_Graph_Caption, wk_Graph_xAxis_Units, wk_Graph_xAxis_Legend,
                    wk_Graph_xAxis_Range, wk_Graph_xAxis_Type})
    MarkKey(k);
}

// Settles what the numbers are before the keys that describe them. It dereferences the source, so
// Prepare returns earlier when there is none. The steps build on each other: display type, format,
// one or two numbers a point, then units and level keys.
void TWekCtrlExportBase::PrepareData() {
  const TExportSource& s = *FSource;
  int32_t D = Settings.DataBodeType;
  // A display type out of range is exported as the complex pair, which the next line reduces to
  // the real part for a source of real values.
  if (D < bt_Real || D > bt_LeveldB_Phase) D = bt_Complex;
  if (!s.IsComplex() && IsTwoValued(D)) D = FirstPart(D);
  FBodeType = D;
  Data = TWekDataRec{};
  Data.Format = DisplayTypeToFormat(D, Settings.DataAsRms);
  // FComplex means two numbers a point, not complex values: amplitude and phase or level and phase
  // count as well. WriteColumns takes its column width from it.
  FComplex = Data.Format == df_Complex || Data.Format == df_Complex_Rms || Data.Format == df_Ampl_Phase ||
             Data.Format == df_Ampl_Rms_Phase || Data.Format == df_LeveldB_Phase;
  FHasPhase = Data.Format == df_Ampl_Phase || Data.Format == df_Ampl_Rms_Phase || Data.Format == df_LeveldB_Phase;
  Data.IsComplex = FComplex;
  Data.DataKind = s.DataKind();
  // Levels are taken relative to the reference, so one that is practically zero is replaced by 1.
  // The tests on ref below can therefore treat 1 as "nothing to state".
  if (std::fabs(Data.DataKind.Reference) < 1e-100) Data.DataKind.Reference = 1.0;
  Data.AbscUnit = s.XUnit();
  Data.BaseUnit = s.YUnit();
  // The head describes the numbers that follow. A curve made on a page that shows levels
  // carries the display's "dB", while its numbers are in the unit of its level type (complex
  // numbers are never levels); a group delay's time domain names its values, while its
  // abscissa is a frequency.
  if (Data.BaseUnit == ut_Level && (s.IsComplex() || DataKindYUnitType(Data.DataKind) != ut_SCI))
    Data.BaseUnit = DataKindYUnitType(Data.DataKind);
  if (Data.AbscUnit == ut_Frequency && Data.DataKind.Domain == dom_Time)
    Data.DataKind.Domain = dom_Frequency;
  else if (Data.AbscUnit == ut_Time && Data.DataKind.Domain == dom_Frequency)
    Data.DataKind.Domain = dom_Time;
  Data.Legend = s.Legend();
  Data.PhaseAngularFormat = (Settings.PhaseAsRad && FHasPhase) ? 1 : 0;
  // More than a note for the head: GetValue and GetValues pass this flag to the source, so the
  // phase is read unwrapped exactly when the key says so.
  Data.IsContPhase = Settings.Continuous && FHasPhase && s.IsContPhase();
  for (int32_t k : {wk_Data_Format, wk_Data_Domain, wk_Data_AbscUnit, wk_Data_BaseUnit, wk_Data_Legend}) MarkKey(k);
  if (Data.IsContPhase) MarkKey(wk_Data_IsContPhase);
  if (FHasPhase) MarkKey(wk_Data_Phase_AngularFormat);

  const int32_t lt = Data.DataKind.DBLevelType;
  const double ref = Data.DataKind.Reference;
  const bool dB = IsDBType(D);
  if (!ExportPrefs().LevelTypeAsBoolean) {
    // Linear values need their level type too where their unit does not tell it on reading
    // back (an rms or sound-power curve came back as Peak), and so do the graph view's keys,
    // which may show the values in dB.
    const int32_t u = Data.BaseUnit;
    // On import a given pressure unit adds 50 to the score for sound pressure and 30 to that for a
    // plain signal, so the level type is found again without its key. With the domain given, that
    // scoring runs only for a frequency domain, hence the condition. The unit of an rms signal
    // tells nothing of the kind, so its key is written.
    const bool unitTells = lt == dbl_Peak || (Data.DataKind.Domain == dom_Frequency &&
                                              ((lt == dbl_SoundPressure && u == ut_Pressure) ||
                                               (lt == dbl_Power && u == ut_Power) ||
                                               (lt == DefaultImpedanceLevelType() && u == ut_Resistance)));
    // A reference other than 1 is the curve's own: without the keys it would come back as 1.
    if (dB || (Settings.ExportGraphView && !IsPlainFormat()) || !unitTells || ref != 1.0) {
      MarkKey(wk_Data_LevelType);
      MarkKey(wk_Data_LevelRef);
    }
  } else {
    // In this older style the level type is spelled by flags that may combine: sound pressure
    // marks IsSound, power marks IsPower, sound power marks both. KeyValueText gives "true" for
    // each of them, so leaving a key out is the way to say no.
    if (lt == dbl_SoundPressure || lt == dbl_SoundPower || lt == dbl_Intensity1m) MarkKey(wk_Data_IsSound);
    if (lt == dbl_Power || lt == dbl_SoundPower || lt == dbl_Intensity1m) MarkKey(wk_Data_IsPower);
    if (lt == dbl_Impedance10 || lt == dbl_Impedance20) MarkKey(wk_Data_IsImpedance);
    if (!dB && ref != 1.0) MarkKey(wk_Data_LevelRef);
    if (dB) {
      const bool rmsType = lt == dbl_Rms || lt == dbl_SoundPressure;
      // In dB an rms type states its reference and the rms flag even when the reference is 1,
      // while another type with reference 1 states nothing.
      if (ref != 1.0 && ref != 0.0) {
        MarkKey(wk_Data_LevelRef);
        if (rmsType) MarkKey(wk_Data_LevelRefIsRms);
      } else if (rmsType) {
        MarkKey(wk_Data_LevelRef);
        MarkKey(wk_Data_LevelRefIsRms);
      }
    }
  }
  // Copied after the unit and domain corrections above, so the scaling keys describe the same
  // numbers as the data keys.
  CurveScaling = TWekScalingRec{};
  CurveScaling.DataKind = Data.DataKind;
  CurveScaling.AbscUnits = Data.AbscUnit;
  CurveScaling.BaseUnits = Data.BaseUnit;
}

// States under the scaling names what the data keys left out, so it has to follow PrepareData.
// Domain and units are marked there in any case, which leaves the level type and its reference: a
// sound pressure curve whose unit tells the type gets the scaling key for it instead.
void TWekCtrlExportBase::PrepareScalingPairs() {
  if (!Settings.KeepScaling || ExportPrefs().LevelTypeAsBoolean) return;
  const std::pair<int32_t, int32_t> pairs[] = {{wk_Data_Domain, wk_Scaling_Domain},
                                               {wk_Data_LevelType, wk_Scaling_LevelType},
                                               {wk_Data_LevelRef, wk_Scaling_LevelRef},
                                               {wk_Data_AbscUnit, wk_Scaling_AbscUnits},
                                               {wk_Data_BaseUnit, wk_Scaling_BaseUnits}};
  for (const auto& [d, s] : pairs)
    if (!IsKeyGiven(d)) MarkKey(s);
}

// With KeepScaling the numbers are raw, so the scaling has to travel as keys. Without it the
// numbers already contain the scaling, and writing it too would apply it twice on reading back.
void TWekCtrlExportBase::PrepareScaling(const TCurveScalingRec& S) {
  if (!Settings.KeepScaling) return;
  CurveScaling.X = {S.XScaling.Active, S.XScaling.Stretch, S.XScaling.Shift};
  CurveScaling.V = {S.Amplification.Active, S.Amplification.Factor, S.Amplification.GainDB, S.Amplification.Offset};
  CurveScaling.Phase = {S.PhaseCorrection.Active, S.PhaseCorrection.InvertPhase, S.PhaseCorrection.Delay,
                        S.PhaseCorrection.Distance, S.PhaseCorrection.PhaseOffset};
  if (CurveScaling.X.Active) MarkKey(wk_Scaling_x), MarkKey(wk_Scaling_xShift);
  if (CurveScaling.V.Active) {
    MarkKey(wk_Scaling_v);
    MarkKey(wk_Scaling_vdB);
    // The offset belongs to real values; the shortcut in TExportCurveData::Values adds it for them
    // alone as well.
    if (!FSource->IsComplex()) MarkKey(wk_Scaling_vShift);
  }
  if (CurveScaling.Phase.Active && FComplex) {
    MarkKey(wk_Scaling_Phase_t);
    MarkKey(wk_Scaling_Phase_x);
    MarkKey(wk_Scaling_Phase_Angle);
  }
  if (CurveScaling.Phase.Conjugate) MarkKey(wk_Scaling_Conjugate);
}

// Bare text of a key's value, without quotes or key name; KeyLine adds those. It does not ask
// whether the key is marked, and a key it does not know gives an empty text.
std::string TWekCtrlExportBase::KeyValueText(int32_t Key) const {
  const bool matlab = IsMatLabFormat();
  auto flag = [matlab](bool B) { return std::string(matlab ? (B ? "1" : "0") : (B ? "true" : "false")); };
  auto units = [](int32_t K) { return UnitTypeSymbol(K); };
  // Each axis has four keys in the order units, legend, range, type. Callers subtract the key's
  // place to land on the units key: the y legend lies 5 after the x units, less 1 makes 4, and 4 /
  // 4 is axis 1. ResetDerived on the import side counts in the same way.
  const auto axis = [this](int32_t Key0) -> const TWekAxisViewRec& {
    return Graph.Axes[static_cast<size_t>((Key0 - wk_Graph_xAxis_Units) / 4)];
  };
  switch (Key) {
    case wk_SourceDesc: return SourceDesc;
    case wk_Version: return Version;
    case wk_Author: return Author;
    case wk_Comment1: return Comment1;
    case wk_Comment2: return Comment2;
    case wk_MatLab_DatasetDesc: return Interpreter.KeyPrefix;
    case wk_Stream_NumFormat: return NumFormatName(Interpreter.NumFormat);
    case wk_Stream_MatrixFormat: return MatrixFormatName(Interpreter.MatrixFormat);
    case wk_Stream_SepAbscissa: return flag(Interpreter.SepAbscissa);
    case wk_StartString_Absc:
    case wk_EndString_Absc:
    case wk_StartString_Data:
    // The four marker keys have to follow each other in the order of BlockMarkers: abscissa start,
    // abscissa end, data start, data end.
    case wk_EndString_Data: return Interpreter.BlockMarkers[static_cast<size_t>(Key - wk_StartString_Absc)];
    case wk_Data_Format: return DataFormatName(Data.Format);
    case wk_Data_Domain: return DomainText(Data.DataKind.Domain);
    case wk_Data_IsContPhase: return flag(Data.IsContPhase);
    case wk_Data_Phase_AngularFormat: return AngleUnitText(Data.PhaseAngularFormat);
    case wk_Data_LevelType: return DBLevelTypeKeyword(Data.DataKind.DBLevelType);
    case wk_Data_LevelRef: return Num(Data.DataKind.Reference);
    case wk_Data_LevelRefIsRms:
    case wk_Data_IsSound:
    case wk_Data_IsPower:
    case wk_Data_IsImpedance: return flag(true);
    case wk_Data_AbscUnit: return units(Data.AbscUnit);
    case wk_Data_BaseUnit: return units(Data.BaseUnit);
    case wk_Data_Legend: return Data.Legend;
    case wk_Scaling_x: return Num(CurveScaling.X.Scale);
    case wk_Scaling_xShift: return Num(CurveScaling.X.Shift);
    case wk_Scaling_y: return Num(CurveScaling.Y.Scale);
    case wk_Scaling_yShift: return Num(CurveScaling.Y.Shift);
    case wk_Scaling_v: return Num(CurveScaling.V.Scale);
    case wk_Scaling_vdB: return Num(CurveScaling.V.dB);
    case wk_Scaling_vShift: return Num(CurveScaling.V.Shift);
    case wk_Scaling_Phase_t: return Num(CurveScaling.Phase.Delay);
    case wk_Scaling_Phase_x: return Num(CurveScaling.Phase.Distance);
    case wk_Scaling_Phase_Angle:
      // The angle is held in degrees and follows the unit stated for the data: 180 is written as
      // 3.14159 when the phases of the file are in radians.
      return Num(Data.PhaseAngularFormat == 1 ? CurveScaling.Phase.Angle * kDegToRad : CurveScaling.Phase.Angle);
    case wk_Scaling_Conjugate: return flag(CurveScaling.Phase.Conjugate);
    case wk_Scaling_Domain: return DomainText(CurveScaling.DataKind.Domain);
    case wk_Scaling_LevelType: return DBLevelTypeKeyword(CurveScaling.DataKind.DBLevelType);
    case wk_Scaling_LevelRef: return Num(CurveScaling.DataKind.Reference);
    case wk_Scaling_AbscUnits: return units(CurveScaling.AbscUnits);
    case wk_Scaling_BaseUnits: return units(CurveScaling.BaseUnits);
    case wk_Param_Coord_x1:
    case wk_Param_Coord_x2:
    case wk_Param_Coord_x3:
    case wk_Param_Drv:
    case wk_Param_Param:
    // The key's distance from the first coordinate is the parameter index (3 for Drv, 4 for
    // Param), so the six keys must keep the order of the parameter lists.
    case wk_Param_Date: return Params->ValuesText(Key - wk_Param_Coord_x1);
    case wk_Param_Coord_Type: return CoordSystemText(Params->CoordSystem);
    case wk_Param_Coord_Top: return Params->TopText();
    case wk_Param_Coord_Front: return Params->FrontText();
    case wk_Param_Coord_AngularFormat: return AngleUnitText(0);
    case wk_Param_DrvIsRms: return flag(Params->DrvIsRms);
    case wk_Graph_Type: return GraphKindName(Graph.GraphType);
    case wk_Graph_Caption: return Graph.Caption;
    case wk_Graph_xAxis_Units:
    case wk_Graph_yAxis_Units:
    case wk_Graph_zAxis_Units: return units(axis(Key).Units);
    case wk_Graph_xAxis_Legend:
    case wk_Graph_yAxis_Legend:
    case wk_Graph_zAxis_Legend: return axis(Key - 1).Legend;
    case wk_Graph_xAxis_Range:
    case wk_Graph_yAxis_Range:
    case wk_Graph_zAxis_Range: return RangeText(axis(Key - 2).Range);
    case wk_Graph_xAxis_Type:
    case wk_Graph_yAxis_Type:
    case wk_Graph_zAxis_Type: return AxisTypeCode(axis(Key - 3).Type);
    case wk_Graph_BodeType: return BodeTypeKeyword(Graph.BodeType);
    case wk_Graph_Param_AsYAxis: return GetCurveParamKeyword(Graph.ParamAsYAxis);
    default: return {};
  }
}

// One complete line for a marked key, or an empty text for an unmarked one. The value is made
// first, then freed of tabs and line breaks, then quoted, so that the quoting sees the final text.
std::string TWekCtrlExportBase::KeyLine(int32_t Key) const {
  if (!IsKeyGiven(Key)) return {};
  // The stream reader splits key lines like the text reader, so stream values are quoted
  // as text values are: an unquoted legend "Curve A" would come back as "Curve".
  // The readers split lines at tabs and line breaks, inside quotes too: a legend holding one
  // lost its whole key line (the set then took the legend of the set before it).
  if (Key == wk_Data_Legend && !FColumnLegends.empty()) {
    // Each name gets its own quotes, with a space between names and inner quotes doubled: the
    // names A and B's give 'A' 'B''s'. The line is returned without MatLab's prefix and semicolon,
    // which is why the contour fills these names for other formats only.
    std::string line = GetImportCtrlKeyword(Key) + "=";
    for (std::string name : FColumnLegends) {
      std::replace_if(name.begin(), name.end(), [](char C) { return C == '\t' || C == '\r' || C == '\n'; }, ' ');
      if (line.back() != '=') line += ' ';
      line += '\'';
      for (char c : name) line.append(c == '\'' ? 2 : 1, c);
      line += '\'';
    }
    return line;
  }
  std::string text = KeyValueText(Key);
  std::replace_if(text.begin(), text.end(), [](char C) { return C == '\t' || C == '\r' || C == '\n'; }, ' ');
  std::string value = QuoteValueText(text, IsMatLabFormat() ? 2 : 0);
  // A value opening with a bracket or a brace reads as a list or a formula (a legend "{f}" made
  // the file unreadable): quoted, it reads as text.
  if (value == text && (text.front() == '[' || text.front() == '{')) {
    // An unchanged value shows that QuoteValueText saw no need for quotes. The ones added here
    // double any quote inside the text, as above.
    value = "'";
    for (char c : text) value.append(c == '\'' ? 2 : 1, c);
    value += "'";
  }
  const std::string name = GetImportCtrlKeyword(Key);
  if (!IsMatLabFormat()) return name + "=" + value;
  std::string prefix;
  // Keys from the data format to the parameter identifier belong to one data set and carry its
  // number: with the description "ds" and set 2 they begin with ds2__. Header and graph keys stay
  // without it.
  if (ExportPrefs().MatLab_HasDatasetDesc && Key >= wk_Data_Format && Key <= wk_Param_Identifier)
    prefix = ExportPrefs().MatLab_DatasetDesc + std::to_string(DataSetNo) + "__";
  return prefix + name + "=" + value + ";";
}

// A set that leaves out a key takes it over from the set before on reading. When the earlier set
// stated its level type or reference, this one therefore states its own, even where its unit would
// tell it. Call it after Prepare, which clears the marks.
void TWekCtrlExportBase::RestateKeysOf(const TWekCtrlExportBase& Before) {
  for (int32_t k : {wk_Data_LevelType, wk_Data_LevelRef})
    if (Before.IsKeyGiven(k)) MarkKey(k);
}

// Head of the whole file, in a fixed order: the stream identifier, then origin and comments, then
// the block strings and stream layout. Plain exports have no head.
void TWekCtrlExportBase::WriteHeaderKeys() {
  if (IsPlainFormat()) return;
  if (IsStreamFormat()) FList->AddIdentifier();
  for (int32_t k : {wk_SourceDesc, wk_Version, wk_Author, wk_Comment1, wk_Comment2})
    if (IsKeyGiven(k)) FList->AddHeaderLine(KeyLine(k));
  FList->AddSeparator(false);
  for (int32_t k : {wk_StartString_Absc, wk_EndString_Absc, wk_StartString_Data, wk_EndString_Data,
                    wk_Stream_NumFormat, wk_Stream_MatrixFormat, wk_Stream_SepAbscissa})
    if (IsKeyGiven(k)) FList->AddHeaderLine(KeyLine(k));
  if (IsMatLabFormat() && IsKeyGiven(wk_MatLab_DatasetDesc)) FList->AddHeaderLine(KeyLine(wk_MatLab_DatasetDesc));
  FList->AddSeparator(false);
  FList->AddSeparator(true);
}

// Writes the marked keys among those listed; the order of the list is the order in the file.
void TWekCtrlExportBase::WriteSetKeys(std::initializer_list<int32_t> Keys) {
  for (int32_t k : Keys)
    if (IsKeyGiven(k)) FList->AddSetLine(KeyLine(k), DataSetNo);
}

void TWekCtrlExportBase::WriteGraphKeys() {
  if (IsPlainFormat() || !Settings.ExportGraphView) return;
  WriteSetKeys({wk_Graph_Type, wk_Graph_Caption, wk_Graph_xAxis_Units, wk_Graph_xAxis_Legend, wk_Graph_xAxis_Range,
                wk_Graph_xAxis_Type, wk_Graph_yAxis_Units, wk_Graph_yAxis_Legend, wk_Graph_yAxis_Range,
                wk_Graph_yAxis_Type, wk_Graph_zAxis_Units, wk_Graph_zAxis_Legend, wk_Graph_zAxis_Range,
                wk_Graph_zAxis_Type, wk_Graph_BodeType, wk_Graph_Param_AsYAxis});
  FList->AddSeparator(false);
  FList->AddSeparator(true);
}

void TWekCtrlExportBase::WriteDataKeys() {
  if (IsPlainFormat()) return;
  WriteSetKeys({wk_Data_Format, wk_Data_Domain, wk_Data_LevelType, wk_Data_LevelRef, wk_Data_IsSound,
                wk_Data_IsPower, wk_Data_IsImpedance, wk_Data_LevelRefIsRms, wk_Data_IsContPhase,
                wk_Data_Phase_AngularFormat, wk_Data_AbscUnit, wk_Data_BaseUnit, wk_Data_Legend});
  FList->AddSeparator(false);
}

// Needs no test of KeepScaling: without it nothing has marked these keys, and just the separator
// is added.
void TWekCtrlExportBase::WriteScalingKeys() {
  if (IsPlainFormat()) return;
  WriteSetKeys({wk_Scaling_x, wk_Scaling_xShift, wk_Scaling_y, wk_Scaling_yShift, wk_Scaling_v, wk_Scaling_vdB,
                wk_Scaling_vShift, wk_Scaling_Phase_t, wk_Scaling_Phase_x, wk_Scaling_Phase_Angle,
                wk_Scaling_Conjugate, wk_Scaling_Domain, wk_Scaling_LevelType, wk_Scaling_LevelRef,
                wk_Scaling_AbscUnits, wk_Scaling_BaseUnits});
  FList->AddSeparator(false);
}

// Writes the parameters of P as if they were the description's own. The date is not in the list,
// so a date that was set does not reach the file from here.
void TWekCtrlExportBase::WriteParamLines(const TWekParamObj& P) {
  TWekParamObj* own = Params.get();
  TWekParamObj copy;
  // P may be the description's own object, as when WriteParamKeys calls, so the copy is made
  // before the swap. The second swap restores the original parameters for later calls.
  copy.Assign(P);
  // KeyLine reads the description's own object
  std::swap(*own, copy);
  WriteSetKeys({wk_Param_Coord_x1, wk_Param_Coord_x2, wk_Param_Coord_x3, wk_Param_Drv, wk_Param_Param,
                wk_Param_Coord_Type, wk_Param_Coord_Top, wk_Param_Coord_Front, wk_Param_Coord_AngularFormat,
                wk_Param_DrvIsRms});
  std::swap(*own, copy);
  FList->AddSeparator(false);
}

namespace {

// The numbers of a binary block as T, handed to Part in pieces of about a MiB: the abscissa
// alone, all columns one after the other (ByColumns), or row by row (Skip 1: the abscissa
// first in each row). The sources are read a few thousand points at a time, one call per
// column, so that what is read is still in the cache when it is laid out.
template <typename T>
void WriteNumberBlock(const TWekCtrlExportBase& Self, const std::vector<const TWekCtrlExportBase*>& Columns,
                      int32_t First, int32_t Points, int32_t V, bool Abscissa, int64_t Width, int64_t Skip,
                      bool ByColumns, const TWekBlockPart& Part) {
  if (Points <= 0) return;
  // Numbers that must stay together in a piece: a whole row in the row layout, a single number
  // where one column is written at a time.
  const auto perPoint = static_cast<size_t>(Abscissa || ByColumns ? 1 : Width);
  const size_t rowColumns = Abscissa || ByColumns ? 1 : Columns.size();
  // a MiB, or the whole block when it is smaller (many small blocks make one file)
  const size_t total = static_cast<size_t>(Abscissa ? 1 : Width) * static_cast<size_t>(Points);
  // A MiB holds 262144 floats or 131072 doubles. A row wider than that raises the limit to one
  // row, so room() is not asked for more than the buffer holds.
  const size_t capacity = std::min(std::max((size_t{1} << 20) / sizeof(T), perPoint), total);
  // Points read at a time. For 100 complex columns with the abscissa in floats a row is 201
  // numbers: the buffer would take 1304 rows, but 8192 / 100 gives 81, which wins. With more than
  // 8192 columns the division gives 0 and the clamp makes it 1.
  const auto batch = static_cast<int32_t>(std::clamp<size_t>(
      std::min<size_t>(size_t{8192} / rowColumns, capacity / perPoint), 1, static_cast<size_t>(Points)));
  const auto out = std::make_unique_for_overwrite<T[]>(capacity);
  const auto xs = std::make_unique_for_overwrite<double[]>(static_cast<size_t>(batch));
  const auto vals = std::make_unique_for_overwrite<TComplex[]>(rowColumns * static_cast<size_t>(batch));
  size_t used = 0;
  auto flush = [&] {
    if (used > 0) Part(reinterpret_cast<const uint8_t*>(out.get()), used * sizeof(T));
    used = 0;
  };
  // room for Count numbers at the end of the piece
  auto room = [&](size_t Count) {
    // The pointer handed out is good until the next call, which may flush and start over at the
    // front. The caller has to fill the whole stretch first, because a flush passes on everything
    // counted as used.
    if (used + Count > capacity) flush();
    T* p = out.get() + used;
    used += Count;
    return p;
  };
  // A group of curves has one description a column, each with a source of one column, so index 0
  // is right. A contour repeats one description, and there the place in Columns picks the column
  // of the source.
  auto columnOf = [&Columns](size_t K) {
    return Columns[K]->Source() && Columns[K]->Source()->ColumnCount() > 1 ? static_cast<int32_t>(K) : 0;
  };
  const int32_t end = First + Points;
  auto eachBatch = [&](const auto& Batch) {
    for (int32_t i = First; i < end; i += batch) {
      // Lets a long export be cancelled between batches, before the next data are read.
      PollAbort();
      Batch(i, std::min(batch, end - i));
    }
  };
  auto abscissas = [&](int32_t I, int32_t N) {
    Self.GetAbscissas(I, N, xs.get());
    T* o = room(static_cast<size_t>(N));
    for (int32_t j = 0; j < N; ++j) o[j] = static_cast<T>(xs[static_cast<size_t>(j)]);
  };
  if (Abscissa) {
    eachBatch(abscissas);
  } else if (ByColumns) {
    for (int64_t col = 0; col < Width; ++col) {
      if (col < Skip) {
        eachBatch(abscissas);
        continue;
      }
      // With pairs and the abscissa in front, column 0 is the abscissa, 1 and 2 are Re and Im of
      // the first curve, and 3 is Re of the second. A pair is thus read twice, once for each part.
      const auto k = static_cast<size_t>((col - Skip) / V);
      const bool re = (col - Skip) % V == 0;
      eachBatch([&](int32_t I, int32_t N) {
        Columns[k]->GetValues(I, N, columnOf(k), vals.get());
        T* o = room(static_cast<size_t>(N));
        for (int32_t j = 0; j < N; ++j) {
          const TComplex& z = vals[static_cast<size_t>(j)];
          o[j] = static_cast<T>(re ? z.Re : z.Im);
        }
      });
    }
  } else {
    eachBatch([&](int32_t I, int32_t N) {
      if (Skip) Self.GetAbscissas(I, N, xs.get());
      for (size_t k = 0; k < rowColumns; ++k)
        Columns[k]->GetValues(I, N, columnOf(k), vals.get() + k * static_cast<size_t>(batch));
      T* o = room(static_cast<size_t>(N) * perPoint);
      for (int32_t j = 0; j < N; ++j) {
        if (Skip) *o++ = static_cast<T>(xs[static_cast<size_t>(j)]);
        for (size_t k = 0; k < rowColumns; ++k) {
          // Columns lie a full batch apart in vals, not N apart, so the last, shorter batch must
          // be addressed with the same stride as it was read with.
          const TComplex& z = vals[k * static_cast<size_t>(batch) + static_cast<size_t>(j)];
          *o++ = static_cast<T>(z.Re);
          if (V == 2) *o++ = static_cast<T>(z.Im);
        }
      }
    });
  }
  flush();
}

}  // namespace

int32_t TWekCtrlExportBase::AbscissaDigits(int32_t First, int32_t Last) const {
  // Neighbouring abscissas must stay apart in text, to about a thousandth of their spacing:
  // a long time record (20 s at 48 kHz) needs more digits than its values do. A sampled
  // (evenly spaced) axis reads back as the very numbers it was: printed to fewer digits it
  // comes back off its grid (8 digits move the samples of a 0.4 s record at 48 kHz by 2e-4
  // of a step), which a transform must then take on trust.
  const int32_t prec = ExportPrefs().NumPrec;
  // A precision outside 1 to 16 is passed on as set, and fewer than two points have no spacing to
  // keep.
  if (prec < 1 || prec >= 17 || Last <= First) return prec;
  // The largest ratio of a value to the gap to its neighbour: a log frequency axis keeps
  // a small one throughout, a long linear axis grows it towards its end.
  double ratio = 0;
  double previous = std::numeric_limits<double>::quiet_NaN();
  double minGap = std::numeric_limits<double>::infinity(), maxGap = 0;
  int32_t exact = prec;
  for (int32_t i = First; i <= Last; ++i) {
    const double x = GetAbscissa(i);
    if (!std::isfinite(x)) continue;
    // Digits that bring back each abscissa exactly, the largest need so far. 17 digits are enough
    // for any double, so the search for more ends there.
    if (exact < 17) exact = std::max(exact, ShortestDecimal(x).Digits);
    const double d = std::abs(x - previous);  // NaN before the first finite one
    // Passes over repeated abscissas, which would make the ratio infinite, and over the NaN
    // difference of the first point, for which the comparison is false.
    if (d > 0) {
      ratio = std::max(ratio, std::max(std::abs(x), std::abs(previous)) / d);
      minGap = std::min(minGap, d);
      maxGap = std::max(maxGap, d);
    }
    previous = x;
  }
  // Evenly spaced when the smallest and largest gap differ by no more than a millionth; such an
  // axis gets the exact digits found above.
  if (maxGap > 0 && maxGap - minGap <= 1e-6 * maxGap) return std::min(exact, 17);
  if (!(ratio > 0) || !std::isfinite(ratio)) return prec;
  // For an uneven axis ending at 20000 with gaps down to 0.5 the ratio is 40000; its logarithm 4.6
  // rounds up to 5, and 3 more make 8 digits, which is 20000.000 with a rounding error of a
  // thousandth of the gap. The preference remains the lower limit.
  const double needed = std::ceil(std::log10(ratio)) + 3;
  return std::clamp(static_cast<int32_t>(std::min(needed, 17.0)), prec, 17);
}

// Index range, abscissa and one or two numbers a point come from this description, the values from
// Columns. The columns must therefore have the same points and the same format as this one. An
// empty range throws before anything has been added to the list.
void TWekCtrlExportBase::WriteColumns(const std::vector<const TWekCtrlExportBase*>& Columns) {
  int32_t first = 0, last = 0;
  GetIndexRange(first, last);
  const int64_t points = int64_t{last} - first + 1;
  CheckMemoryForPoints(points * static_cast<int64_t>(Columns.size()));
  const bool sep = Settings.Absc_Separat;
  const int32_t v = FComplex ? 2 : 1;
  const std::string colSep = ExportSeparator();
  TComplex z;
  // Appends the values of point I; AtLineStart: no separator before the first number.
  auto values = [&](int32_t I, std::string& Line, bool AtLineStart) {
    for (size_t c = 0; c < Columns.size(); ++c) {
      const TWekCtrlExportBase* d = Columns[c];
      // The same choice of column as columnOf makes for the stream blocks.
      d->GetValue(I, d->FSource->ColumnCount() > 1 ? static_cast<int32_t>(c) : 0, z);
      if (!AtLineStart || c > 0) Line += colSep;
      AppendExportNumber(Line, z.Re);
      if (v == 2) {
        Line += colSep;
        AppendExportNumber(Line, z.Im);
      }
    }
  };
  // Number lines are collected in chunks of many lines joined by CR LF: the text form is the
  // same, and a million points do not cost a million line objects.
  std::string chunk;
  // To be called before a line is begun: it ends the previous line, or hands over the chunk once
  // it has reached 64 KiB. Chunks break between lines only, so no row is split.
  auto nextLine = [&chunk](TWekExportList& L, bool Abscissa, int32_t SetNo) {
    if (chunk.size() < 65536) {
      if (!chunk.empty()) chunk += "\r\n";
      return;
    }
    PollAbort();
    if (Abscissa) L.AddAbscissaLine(std::move(chunk), SetNo);
    else L.AddDataLine(std::move(chunk), SetNo);
    chunk = std::string();
    chunk.reserve(65536 + 512);
  };
  // Needed after each loop, as the last lines are still in the chunk, and before changing from
  // abscissa to data lines, as both share it.
  auto flush = [&chunk](TWekExportList& L, bool Abscissa, int32_t SetNo) {
    if (chunk.empty()) return;
    if (Abscissa) L.AddAbscissaLine(std::move(chunk), SetNo);
    else L.AddDataLine(std::move(chunk), SetNo);
    chunk = std::string();
  };
  const TExportPrefRec& prefs = ExportPrefs();
  // Finding the digits reads the whole abscissa; the stream branch writes no text numbers, so it
  // is spared that.
  const int32_t abscDigits = IsStreamFormat() ? prefs.NumPrec : AbscissaDigits(first, last);
  auto abscissa = [&](std::string& Line, int32_t I) {
    AppendNumberText(Line, GetAbscissa(I), prefs.NumFormat, prefs.NumWidth, abscDigits);
  };
  // Plain exports are bare rows that begin with the abscissa, even when a separate abscissa is
  // set: there are no keys or markers that could tell two blocks apart.
  if (IsPlainFormat()) {
    for (int32_t i = first; i <= last; ++i) {
      nextLine(*FList, false, DataSetNo);
      abscissa(chunk, i);
      values(i, chunk, false);
    }
    flush(*FList, false, DataSetNo);
  } else if (!IsStreamFormat()) {
    const std::string prefix = IsMatLabFormat() && ExportPrefs().MatLab_HasDatasetDesc
                                   ? ExportPrefs().MatLab_DatasetDesc + std::to_string(DataSetNo) + "__"
                                   : std::string();
    const std::string endMark = IsMatLabFormat() ? ";" : "";
    // Abscissa first, as a block with its own markers, then the values alone. The value rows then
    // begin without a separator, because no number stands before them.
    if (sep) {
      if (IsKeyGiven(wk_StartString_Absc))
        FList->AddAbscissaLine(prefix + UnquoteText(Interpreter.BlockMarkers[0]), DataSetNo);
      for (int32_t i = first; i <= last; ++i) {
        nextLine(*FList, true, DataSetNo);
        abscissa(chunk, i);
      }
      flush(*FList, true, DataSetNo);
      if (IsKeyGiven(wk_EndString_Absc))
        FList->AddAbscissaLine(UnquoteText(Interpreter.BlockMarkers[1]) + endMark, DataSetNo);
      FList->AddSeparator(false);
    }
    if (IsKeyGiven(wk_StartString_Data))
      FList->AddDataLine(prefix + UnquoteText(Interpreter.BlockMarkers[2]), DataSetNo);
    for (int32_t i = first; i <= last; ++i) {
      nextLine(*FList, false, DataSetNo);
      if (!sep) abscissa(chunk, i);
      values(i, chunk, sep);
    }
    flush(*FList, false, DataSetNo);
    if (IsKeyGiven(wk_EndString_Data))
      FList->AddDataLine(UnquoteText(Interpreter.BlockMarkers[3]) + endMark, DataSetNo);
  } else {
    const int32_t prec = ExportPrefs().KeloStream_Precision == 0 ? 0 : 1;
    const bool single = prec == 0;
    const std::string sa = Interpreter.BlockMarkers[0], ea = Interpreter.BlockMarkers[1];
    const std::string sd = Interpreter.BlockMarkers[2], ed = Interpreter.BlockMarkers[3];
    // One more number a row when the abscissa is part of the data block: ten curves with pairs
    // make 2 * 10 + 1 = 21.
    const int64_t w = sep ? 0 : 1;
    const int64_t c = static_cast<int64_t>(Columns.size());
    const int64_t width = v * c + w;
    // The count of numbers must fit 32 bits, although it is computed in 64. At 21 numbers a row
    // that allows 102261126 points.
    if (width * points > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
    // The numbers are made when the list is written, a piece at a time: a large export
    // never holds its whole block (little-endian float32 or float64).
    static_assert(std::endian::native == std::endian::little);
    auto numberBlock = [this, Columns, first, points, single, v](const std::string& Start, const std::string& End,
                                                                  bool Abscissa, int64_t Width, int64_t Skip,
                                                                  bool ByColumns) {
      // Runs after WriteColumns has returned, so markers, columns and counts are copied into it.
      // The descriptions are held by pointer alone: they and their sources must live, with
      // settings unchanged, until the list has been written.
      return [=, this](const TWekBlockPart& Part) {
        TWekBytes head;
        if (!Start.empty()) AppendStreamString(head, Start, false);
        // The count stands between the start string and the numbers, and covers the numbers alone,
        // not the strings around them.
        WriteByteCount(single ? 0 : 1, Width * points, head);
        Part(head.data(), head.size());
        const auto n = static_cast<int32_t>(points);
        if (single) WriteNumberBlock<float>(*this, Columns, first, n, v, Abscissa, Width, Skip, ByColumns, Part);
        else WriteNumberBlock<double>(*this, Columns, first, n, v, Abscissa, Width, Skip, ByColumns, Part);
        if (!End.empty()) {
          head.clear();
          AppendStreamString(head, End, false);
          Part(head.data(), head.size());
        }
      };
    };
    TWekBytes probe;  // a byte count too large fails here, not halfway through a save
    WriteByteCount(prec, width * points, probe);
    if (sep) FList->AddBlockWriter(lk_Abscissa, DataSetNo, numberBlock(sa, ea, true, 1, 0, false));
    // The data block skips w columns for an abscissa of its own. Matrix format 1 writes column
    // after column, otherwise row after row, as the head states.
    FList->AddBlockWriter(lk_Data, DataSetNo, numberBlock(sd, ed, false, width, w, Interpreter.MatrixFormat == 1));
  }
  FList->AddSeparator(false);
}

// ---------------------------------------------------------------- curves

TWekCtrlExportGraph::TWekCtrlExportGraph(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List,
                                         const TExportSource* Curve)
    : TWekCtrlExportBase(Graph, SetNo, List) {
  FSource = Curve;
}

// The order matters: the scaling pairs depend on the data keys already marked, and the phase
// scaling on the number format. Without a source only the common keys are set.
void TWekCtrlExportGraph::Prepare() {
  PrepareCommon();
  if (!FSource) return;
  PrepareData();
  PrepareScalingPairs();
  PrepareScaling(FSource->Scaling());
  for (int32_t k = wk_Param_Coord_x1; k <= wk_Param_DrvIsRms; ++k) MarkKey(k);
  Params->AssignFromRecord(FSource->Params(0));
  // The curve's value axis is described by the z-axis keys.
  Graph.Axes[1] = TWekAxisViewRec{};
  Graph.Axes[1].Range = InvalidRange();
  const TExportAxisInfo a = FSource->ValueAxis();
  Graph.BodeType = BodeTypeMagToAmpl(a.BodeType);
  TWekAxisViewRec& z = Graph.Axes[2];
  z.Units = a.Units;
  z.Range = a.Range;
  // The display type stored in the view has gone through the conversion from magnitude to
  // amplitude, so the source's own type is asked here; a magnitude leaves its mark as a
  // logarithmic axis.
  z.Type = (a.BodeType == bt_Mag || a.BodeType == bt_Mag_Phase) ? st_LogPos : st_Linear;
  z.Legend = a.Legend;
  for (int32_t k = wk_Graph_zAxis_Units; k <= wk_Graph_BodeType; ++k) MarkKey(k);
}

void TWekCtrlExportGraph::WriteParamKeys() {
  if (IsPlainFormat() || !Settings.ExportParams) return;
  WriteParamLines(*Params);
}

// One set of parameter lines for several curves in a block. A parameter equal in the whole group
// keeps the first curve's entry, a differing one becomes a list in column order: x3 of 0, 10 and
// 20 gives those three values.
void TWekCtrlExportGraph::WriteGroupParamKeys(const std::vector<TWekCtrlExportGraph*>& Group) {
  if (IsPlainFormat() || Group.empty()) return;
  TWekParamObj p;
  p.Assign(*Group.front()->Params);
  bool anyList = false;
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    const double first = Group.front()->Params->Value(i, 0);
    bool differs = false;
    for (const auto* d : Group) differs = differs || d->Params->Value(i, 0) != first;
    if (!differs) continue;
    // A differing date does not count as a list, since WriteParamLines does not write the date and
    // the reader would learn nothing from it.
    anyList = anyList || i != CurveParamDateIndex;
    auto& list = p.Values[static_cast<size_t>(i)];
    list.clear();
    for (const auto* d : Group) list.push_back(d->Params->Value(i, 0));
  }
  if (Settings.ExportParams) {
    // A stream block of several curves tells its reader the number of curves only by a list.
    if (IsStreamFormat() && Group.size() > 1 && !anyList) {
      auto& list = p.Values[static_cast<size_t>(4)];
      // Repeats the one value for each curve: three curves with 5 give 5, 5, 5, and three without
      // a value give three zeros. The length of the list is what matters here.
      list.assign(Group.size(), list.empty() ? 0.0 : list.front());
    }
    WriteParamLines(p);
  } else if (IsStreamFormat() && Group.size() > 1) {
    // Parameters are not wanted, but the reader still needs the number of curves, so this one list
    // is written alone, with the curves' real values.
    auto& list = p.Values[static_cast<size_t>(4)];
    list.clear();
    for (const auto* d : Group) list.push_back(d->Params->Value(4, 0));
    const uint32_t saved = KeyState(wk_Param_Param);
    // KeyLine is silent for unmarked keys, so the state is set for this line and then put back
    // along with the parameters.
    SetKeyState(wk_Param_Param, ks_Export);
    std::swap(*Params, p);
    FList->AddSetLine(KeyLine(wk_Param_Param), DataSetNo);
    std::swap(*Params, p);
    SetKeyState(wk_Param_Param, saved);
    FList->AddSeparator(false);
  }
}

void TWekCtrlExportGraph::WriteCurveData() { WriteColumns({this}); }

void TWekCtrlExportGraph::WriteGroupData(const std::vector<TWekCtrlExportGraph*>& Group) {
  std::vector<const TWekCtrlExportBase*> cols(Group.begin(), Group.end());
  // An empty group exports this curve alone. With a group, range and abscissa still come from this
  // description, not from the first of the group.
  if (cols.empty()) cols.push_back(this);
  WriteColumns(cols);
}

// ---------------------------------------------------------------- contours

TWekCtrlExportContour::TWekCtrlExportContour(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List,
                                             const TExportSource* CurveList)
    : TWekCtrlExportBase(Graph, SetNo, List) {
  FSource = CurveList;
}

// Like the curve's Prepare, with a y scaling, the parameters of all columns in one object and the
// axes taken from the graph instead of the source.
void TWekCtrlExportContour::Prepare() {
  PrepareCommon();
  if (!FSource) return;
  PrepareData();
  PrepareScalingPairs();
  PrepareScaling(FSource->Scaling());
  TStretchShiftRec y;
  if (Settings.KeepScaling && FSource->YScaling(y) && y.Active) {
    CurveScaling.Y = {y.Active, y.Stretch, y.Shift};
    MarkKey(wk_Scaling_y);
    MarkKey(wk_Scaling_yShift);
  }
  for (int32_t k = wk_Param_Coord_x1; k <= wk_Param_DrvIsRms; ++k) MarkKey(k);
  Params->AssignFromRecord(FSource->Params(0));
  // Column 0 has filled the object; the others add their values in column order, so that a list
  // entry and a data column with the same index belong together.
  for (int32_t c = 1; c < FSource->ColumnCount(); ++c) Params->AppendRecordValues(FSource->Params(c));
  // The rows' own names ("-170", "-160", ... of a series of files) in place of the one title;
  // a reader before this takes the first name for all.
  FColumnLegends.clear();
  if (!IsMatLabFormat()) {
    std::vector<std::string> names = FSource->ColumnLegends();
    // Names are used only if there are several and none is blank, since a gap would shift the
    // names against the columns.
    const bool named = names.size() > 1 && std::none_of(names.begin(), names.end(), [](const std::string& N) {
      return TrimText(N).empty();
    });
    // Looks for two neighbours that differ, which is the same as asking whether the names are not
    // all equal. Three times "A" keeps the one title, "-170" and "-160" are listed.
    if (named && std::adjacent_find(names.begin(), names.end(), std::not_equal_to<>()) != names.end()) {
      Data.Legend = names.front();
      FColumnLegends = std::move(names);
    }
  }
  Params->Compact();
  if (FGraph) {
    TWekAxisViewRec& ya = Graph.Axes[1];
    ya.Units = FGraph->YAxis.Units;
    ya.Legend = FGraph->YAxis.Legend;
    ya.Range = FGraph->YAxis.Range;
    Graph.BodeType = BodeTypeMagToAmpl(FGraph->ZAxis.BodeType);
    TWekAxisViewRec& za = Graph.Axes[2];
    za.Units = FGraph->ZAxis.Units;
    za.Legend = FGraph->ZAxis.Legend;
    za.Range = FGraph->ZAxis.Range;
    za.Type = FGraph->ZAxis.ScaleType;
    Graph.ParamAsYAxis = FGraph->ParamAsYAxis;
  }
  for (int32_t k : {wk_Graph_yAxis_Units, wk_Graph_yAxis_Legend, wk_Graph_yAxis_Range, wk_Graph_zAxis_Units,
                    wk_Graph_zAxis_Legend, wk_Graph_zAxis_Range, wk_Graph_zAxis_Type, wk_Graph_BodeType,
                    wk_Graph_Param_AsYAxis})
    MarkKey(k);
}

// The locked versions call the base method, which goes straight to the source and not back through
// these overrides, so this class takes the lock once a call.
double TWekCtrlExportContour::GetAbscissa(int32_t Index) const {
  TGlobalLockGuard lock;
  return TWekCtrlExportBase::GetAbscissa(Index);
}

void TWekCtrlExportContour::GetValue(int32_t Index, int32_t Column, TComplex& Pair) const {
  TGlobalLockGuard lock;
  TWekCtrlExportBase::GetValue(Index, Column, Pair);
}

void TWekCtrlExportContour::GetAbscissas(int32_t First, int32_t Count, double* Out) const {
  TGlobalLockGuard lock;
  TWekCtrlExportBase::GetAbscissas(First, Count, Out);
}

// Holds the lock for a whole batch instead of once a point, and lets go of it between batches, so
// the abort check in WriteNumberBlock runs without it.
void TWekCtrlExportContour::GetValues(int32_t First, int32_t Count, int32_t Column, TComplex* Out) const {
  TGlobalLockGuard lock;
  TWekCtrlExportBase::GetValues(First, Count, Column, Out);
}

void TWekCtrlExportContour::WriteContourParamKeys() {
  if (IsPlainFormat()) return;
  if (Settings.ExportParams) {
    TWekParamObj p;
    p.Assign(*Params);
    const int32_t n = FSource ? FSource->ColumnCount() : 1;
    // The lists may hold fewer sets than there are columns, for instance when all columns have
    // equal parameters. The reader of a stream counts columns by a list, so the Param list is
    // stretched to n entries.
    if (IsStreamFormat() && n > 1 && p.ValueSetCount() < n) {
      auto& list = p.Values[static_cast<size_t>(4)];
      list.assign(static_cast<size_t>(n), list.empty() ? 0.0 : list.front());
    }
    WriteParamLines(p);
  } else if (IsStreamFormat() && FSource && FSource->ColumnCount() > 1) {
    TWekParamObj p;
    // Built from the source and not from Params, so that each column contributes its entry, equal
    // or not, and the list has the full length.
    for (int32_t c = 0; c < FSource->ColumnCount(); ++c) p.AddValue(4, FSource->Params(c).ParamValues[4]);
    const uint32_t saved = KeyState(wk_Param_Param);
    SetKeyState(wk_Param_Param, ks_Export);
    std::swap(*Params, p);
    FList->AddSetLine(KeyLine(wk_Param_Param), DataSetNo);
    std::swap(*Params, p);
    SetKeyState(wk_Param_Param, saved);
    FList->AddSeparator(false);
  }
}

void TWekCtrlExportContour::WriteContourData() {
  // The same description stands in for each column, and its place in the list selects the column
  // to read. Without a source one column remains, whose index range is 0 to 0.
  const int32_t n = FSource ? std::max(FSource->ColumnCount(), 1) : 1;
  std::vector<const TWekCtrlExportBase*> cols(static_cast<size_t>(n), this);
  WriteColumns(cols);
}

}  // namespace kelo
