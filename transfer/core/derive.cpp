// Derivation of the import settings that neither a control file nor the data
// file gave: data kind (by a scoring guess), axes, units, legends, display type
// and the parameter used as second axis. Every value filled here is marked
// derived, so a later run starts again from a clean slate.
#include <algorithm>
#include <cmath>

#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "transfer/core/ctrl_import.h"

namespace kelo {

namespace {

bool IsPowerUnit(int32_t U) { return U == ut_Power || U == ut_VAPower || U == ut_Intensity || U == ut_EDensity; }
bool IsImpedanceUnit(int32_t U) {
  return U == ut_Resistance || U == ut_Conductance || U == ut_MechResistance || U == ut_AcouResistance;
}
bool IsSoundPowerLevel(int32_t L) { return L == dbl_SoundPower || L == dbl_Intensity1m; }

// Score rows of the unit of the values (data base unit or z-axis unit).
void ScoreValueUnit(int32_t U, int32_t Scores[5]) {
  if (!IsPowerUnit(U) && !IsImpedanceUnit(U)) Scores[0] += 30;
  if (U == ut_Pressure) Scores[1] += 50;
  if (U == ut_Resistance) Scores[2] += 70;
  if (IsPowerUnit(U)) {
    Scores[3] += 50;
    Scores[4] += 30;
  }
}

// From 0, or from a little before it, to at most a second (see TimeLikeAbscissa).
bool TimeLikeRange(const TRange& R) {
  return (R.Min == 0.0 && R.Max <= 1.0) || (R.Min < 0.0 && -R.Min < R.Max && R.Max <= 1.0);
}

}  // namespace

bool TWekCtrlImport::Settable(int32_t Key) const {
  return !IsKeyGiven(Key) && !(static_cast<size_t>(Key) < FSetThisRun.size() && FSetThisRun[static_cast<size_t>(Key)]);
}

template <class T>
void TWekCtrlImport::SetDerived(int32_t Key, T& Field, const T& Value) {
  if (!Settable(Key)) return;
  Field = Value;
  SetKeyDerived(Key);
  FSetThisRun[static_cast<size_t>(Key)] = true;
}

void TWekCtrlImport::ResetDerived() {
  for (int32_t k = 0; k < ImportCtrlKeyCount; ++k) {
    if (!IsKeyDerived(k) && KeyState(k) != ks_Error) continue;
    SetKeyState(k, ks_NotGiven);
    if (k >= wk_Graph_xAxis_Units && k <= wk_Graph_zAxis_Type) {
      TWekAxisViewRec& a = Graph.Axes[static_cast<size_t>((k - wk_Graph_xAxis_Units) / 4)];
      switch ((k - wk_Graph_xAxis_Units) % 4) {
        case 0: a.Units = ut_SCI; break;
        case 1: a.Legend.clear(); break;
        case 2: a.Range = InvalidRange(); break;
        default: a.Type = st_Linear; break;
      }
      continue;
    }
    switch (k) {
      case wk_Data_Format: Data.Format = df_None, Data.IsComplex = false; break;
      case wk_Data_LevelType: Data.DataKind.DBLevelType = dbl_Peak; break;
      case wk_Data_Domain: Data.DataKind.Domain = dom_Other; break;
      case wk_Data_IsContPhase: Data.IsContPhase = false; break;
      case wk_Data_Phase_AngularFormat: Data.PhaseAngularFormat = 0; break;
      case wk_Data_AbscUnit: Data.AbscUnit = ut_SCI; break;
      case wk_Data_BaseUnit: Data.BaseUnit = ut_SCI; break;
      case wk_Data_Legend:
        Data.Legend.clear();
        Data.Legends.clear();
        break;
      case wk_Data_IsDateAbscissa: Data.IsDateAbscissa = false; break;
      case wk_Graph_BodeType: Graph.BodeType = bt_Real; break;
      case wk_Graph_Param_AsXAxis: Graph.ParamAsXAxis = 0; break;
      case wk_Graph_Param_AsYAxis: Graph.ParamAsYAxis = 0; break;
      default: break;
    }
  }
}

void TWekCtrlImport::DeriveAll(const TRange& AbscRange, const TRange& ValueRange1, int32_t Direction,
                               bool EvenColumns, const TRange& ValueRange2) {
  const THeadingKind& heading = ColumnHeading();
  FSetThisRun.assign(ImportCtrlKeyCount, false);
  bool guess = false;
  // A spectrum from 0 Hz (the bins of a DFT) whose heading or name says it is over frequency is
  // guessed as one from above 0, and so is a log-spaced frequency axis after a point at 0 Hz;
  // without them an abscissa from 0 may be an index, a time or an angle.
  const bool fromDc = AbscRange.Min == 0.0 && AbscRange.Max > 0.0 && !heading.TimeAbscissa &&
                      (heading.FrequencyAbscissa || (LogSpacedAbscissa && AbscRange.Max > 1.0));
  // Dates read as the abscissa make a date abscissa unless the settings decide otherwise.
  const bool dated = DatedAbscissa && !HasLogTable() && !IsKeyGiven(wk_Data_IsDateAbscissa) &&
                     !(IsKeyGiven(wk_Data_Domain) && Data.DataKind.Domain != dom_Time);
  if (IsKeyGiven(wk_Data_IsDateAbscissa) && Data.IsDateAbscissa &&
      !(IsKeyGiven(wk_Log_ParamType) && HasLogTable()))
    guess = false;
  else if (dated)
    guess = false;
  else if (IsKeyGiven(wk_Data_Domain))
    guess = Data.DataKind.Domain == dom_Frequency && AbscRange.Min > 0;
  else
    guess = (AbscRange.Min > 0 && !TimeLikeAbscissa(AbscRange)) || fromDc;
  // A heading naming time decides the domain where the settings leave it open.
  const bool headingTime =
      heading.TimeAbscissa && !IsKeyGiven(wk_Data_Domain) && !IsKeyGiven(wk_Data_IsDateAbscissa) && !dated;
  if (headingTime) guess = false;
  // A heading naming an angle ("Angle [deg]  SPL [dB]", a polar response at one frequency): the
  // values are guessed from the heading as over a frequency, but lie over no frequency.
  const bool headingAngle = heading.AngleAbscissa && !IsKeyGiven(wk_Data_Domain) &&
                            !IsKeyGiven(wk_Data_IsDateAbscissa) && !dated && !headingTime && !HasLogTable();
  if (headingAngle) guess = true;

  ResetDerived();
  if (dated) {
    // Values over dates: real values of a time series.
    SetDerived(wk_Data_IsDateAbscissa, Data.IsDateAbscissa, true);
    SetDerived<int32_t>(wk_Data_Format, Data.Format, df_Real);
    NormalizeDataSettings();
  }
  if (guess) GuessDataKind(ValueRange1, Direction, EvenColumns, ValueRange2);
  if (headingAngle) {
    Data.DataKind.Domain = dom_Other;
    if (FSetThisRun[wk_Data_AbscUnit]) Data.AbscUnit = ut_Degree;
  }
  if (headingTime) {
    SetDerived<int32_t>(wk_Data_Domain, Data.DataKind.Domain, dom_Time);
    SetDerived<int32_t>(wk_Data_Format, Data.Format, df_Real);
    // "Time [s]  Voltage [V]": the unit the heading names for the values.
    if (!IsKeyGiven(wk_Data_BaseUnit) && !IsKeyGiven(wk_Graph_zAxis_Units) && !heading.Decibel &&
        heading.ValueUnit != ut_SCI) {
      SetDerived<int32_t>(wk_Data_BaseUnit, Data.BaseUnit, heading.ValueUnit);
      if (heading.ValueUnit == ut_Pressure)
        SetDerived<int32_t>(wk_Data_LevelType, Data.DataKind.DBLevelType, dbl_SoundPressure);
    }
    NormalizeDataSettings();
  }
  // An abscissa that looks like time that nothing names (nor makes: a single column's step
  // given) is time, as the x axis takes it: a signal of real values, which the transforms then
  // take as a time response.
  if (!guess && !dated && !headingTime && !HasLogTable() && !Data.IsComplex && !IsKeyGiven(wk_Data_Domain) &&
      !IsKeyGiven(wk_SingleColDataType) && !IsKeyGiven(wk_Data_IsDateAbscissa) &&
      !IsKeyGiven(wk_Graph_xAxis_Units) && !IsKeyGiven(wk_Graph_xAxis_Legend) && AbscRange.Max > 0.0 &&
      TimeLikeAbscissa(AbscRange)) {
    SetDerived<int32_t>(wk_Data_Domain, Data.DataKind.Domain, dom_Time);
    SetDerived<int32_t>(wk_Data_Format, Data.Format, df_Real);
    NormalizeDataSettings();
  }
  DeriveXAxis(AbscRange);
  DeriveValueAxis();
  SetDerived(wk_Graph_Caption, Graph.Caption, SourceName());
  if (!guess) DeriveUnitsWithoutGuess();
  DeriveParamAxes();
  DeriveParamAxisUnits();
}

void TWekCtrlImport::ApplyHeadingAngles(int32_t Columns) {
  const std::vector<double>& a = ColumnHeading().Angles;
  // one angle a curve: a column each, or a pair of columns each (level and phase)
  const int32_t perCurve = Data.IsComplex || ColumnHeading().Phase ? 2 : 1;
  if (a.empty() || static_cast<int32_t>(a.size()) * perCurve != Columns) return;
  for (int32_t i = 0; i < CurveParamCount; ++i)
    if (IsParamKeyGiven(i)) return;
  if (IsKeyGiven(wk_Param_Coord_Type) || IsKeyGiven(wk_Graph_Param_AsYAxis)) return;
  Params->Values[2] = a;
  SetKeyState(wk_Param_Coord_x3, ks_DataFile);
  // Angles from the start: as a Cartesian x3 they would be distances in metres.
  Params->CoordSystem = cs_Spherical;
  SetKeyState(wk_Param_Coord_Type, ks_DataFile);
}

const THeadingKind& TWekCtrlImport::ColumnHeading() const {
  static const THeadingKind none;
  return HasLogTable() ? none : Heading;
}

bool TWekCtrlImport::ScalesHeadingAbscissa() const {
  const THeadingKind& heading = ColumnHeading();
  const bool time = heading.TimeAbscissa;
  if (!(time || heading.FrequencyAbscissa)) return false;
  return heading.AbscissaScale != 1.0 && !IsKeyGiven(wk_Data_xScale) && !DatedAbscissa &&
         !IsKeyGiven(wk_Data_IsDateAbscissa) &&
         !(IsKeyGiven(wk_Data_Domain) && Data.DataKind.Domain != (time ? dom_Time : dom_Frequency));
}

bool TWekCtrlImport::ScalesHeadingValues() const {
  return ColumnHeading().ValueScale != 1.0 && !IsKeyGiven(wk_Data_vScale) && !IsKeyGiven(wk_Data_BaseUnit) &&
         !IsKeyGiven(wk_Data_LevelType) && !(IsKeyGiven(wk_Data_Format) && IsDBFormat(Data.Format));
}

void TWekCtrlImport::GuessDataKind(const TRange& V1, int32_t Direction, bool EvenColumns, const TRange& V2) {
  const THeadingKind& heading = ColumnHeading();
  const bool headedPhase = heading.Phase || PhaseByValues;  // or shown by the values beside a coherence
  if (HeadKind == HeadKindRecognised) {
    NormalizeDataSettings();
    return;
  }
  const int32_t fmt = Data.Format;
  const int32_t level = Data.DataKind.DBLevelType;
  const bool F = IsKeyGiven(wk_Data_Format) && fmt != df_None;
  const bool imp = V1.Min >= 1.0 && V1.Min <= 20.0 && V1.Max <= 1000.0 && Direction == 1;
  const bool spl = PeakLooksLikeSoundPressure(std::isnan(GroupLevelPeak) ? V1.Max : GroupLevelPeak);
  // A column headed as phase pairs with the one before it whatever its sign (a high-pass
  // leads by up to +180 degrees); levels in dB below 0 can only pair as level and phase.
  const double v2mag = std::max(std::fabs(V2.Min), std::fabs(V2.Max));
  // Pairs over a log-spaced frequency axis whose heading names nothing of the values are level
  // (or magnitude) and phase in degrees, as measurement and design tools write them (real and
  // imaginary parts come as the bins of a DFT, on a linear axis): a phase within +-60 degrees
  // (a driver's impedance, a response with its delay taken off), levels in dB that go below 0
  // beside a wrapped phase or one that stays positive over a quarter turn or more (a filter's
  // gain), a sound pressure level beside a phase that stays positive (a high-pass leads by up
  // to 180 degrees), an unwrapped phase beside a sound pressure level, a phase of 0 throughout
  // are no real and imaginary parts nor two levels. A second column within +-5 that moves stays
  // a part (a phase measured so flat is rare).
  const bool silentHeading = !headedPhase && !heading.RealImaginary && !heading.Decibel && !heading.Impedance &&
                             heading.LevelType < 0 && heading.ValueUnit == ut_SCI && !heading.GroupDelay &&
                             !heading.Coherence && heading.Angles.empty();
  const bool logAxis = EvenColumns && !F && silentHeading && LogSpacedAbscissa;
  const bool logPhase =
      logAxis && ((v2mag >= 5.0 && v2mag <= 180.0 &&
                   ((V1.Min > 0.0 && !(V2.Min > 0.0)) ||
                    (!(V1.Min > 0.0) && V2.Min < -10.0 && V2.Max > 10.0 && v2mag >= 60.0) ||
                    (!(V1.Min > 0.0) && V1.Max <= 20.0 && V2.Min >= 0.0 && V2.Max - V2.Min >= 90.0) ||
                    (spl && V1.Min > 0.0 && V2.Min >= 0.0 && V2.Max - V2.Min >= 90.0))) ||
                  (spl && V1.Min > 0.0 && V2.Min < -180.0) ||  // a lag past half a turn: an unwrapped phase
                  // a phase written as 0 in every row beside positive magnitudes (a level dump
                  // whose phase was never measured): no imaginary part of a spectrum
                  (V1.Min > 0.0 && V2.Min == 0.0 && V2.Max == 0.0));
  // Columns headed as real and imaginary parts are a pair of them whatever their range.
  const bool C = EvenColumns && ((F && IsComplexFormat(fmt)) ||
                                 (!F && (headedPhase || heading.RealImaginary || logPhase ||
                                         (V1.Min > 0.0 && !(V2.Min > 0.0)))));
  const bool ph = C && !heading.RealImaginary && (headedPhase || logPhase || (v2mag >= 60.0 && v2mag <= 180.0));
  const bool levelPairs = ph && !F && !(V1.Min > 0.0);

  int32_t sc[5] = {0, 0, 0, 0, 0};
  if (C)
    sc[0] = sc[1] = sc[2] = 20;
  else
    sc[3] = sc[4] = 20;
  auto all = [&sc](int32_t n) {
    for (int32_t& s : sc) s += n;
  };
  if (F) {
    if (fmt >= 4 && fmt <= 7) sc[0] += 10, sc[2] += 10;
    if (fmt == df_LeveldB || fmt == df_LeveldB_Phase) sc[1] += 10;
    if (fmt == df_Real || fmt == df_Complex) sc[3] += 10;
    if (fmt == df_Real) sc[4] += 10;
  }
  if (IsKeyGiven(wk_Data_Domain) && Data.DataKind.Domain == dom_Frequency) all(10);
  if (IsKeyGiven(wk_Data_LevelType)) {
    if (level == dbl_Peak || level == dbl_Rms) sc[0] += 50;
    if (level == dbl_SoundPressure) sc[1] += 90;
    if (IsDBLevelTypeImpedance(level)) sc[2] += 90;
    if (level == dbl_Power) sc[3] += 90;
    if (IsSoundPowerLevel(level)) sc[4] += 90;
  }
  if (heading.Impedance && !IsKeyGiven(wk_Data_LevelType) && !IsKeyGiven(wk_Data_BaseUnit) &&
      !IsKeyGiven(wk_Graph_zAxis_Units))
    sc[2] += 90;  // the heading names the values; their range alone is ambiguous
  // A unit the heading names counts like a given one, where the settings name none.
  const bool headUnit = !heading.Impedance && !IsKeyGiven(wk_Data_LevelType) && !IsKeyGiven(wk_Data_BaseUnit) &&
                        !IsKeyGiven(wk_Graph_zAxis_Units);
  // Values in no named unit that go below zero are no power: as published "frequency,raw"
  // responses they are levels in dB, as a heading naming "dB" would say.
  const bool unnamedLevels = headUnit && !F && !C && !heading.Decibel && heading.LevelType < 0 &&
                             heading.ValueUnit == ut_SCI && V1.Min < 0.0;
  const bool decibel = heading.Decibel || unnamedLevels;
  if (headUnit) {
    if (heading.LevelType == dbl_SoundPressure)
      sc[1] += 90;
    else if (heading.LevelType == dbl_Rms || heading.LevelType == dbl_Peak)  // (dBV, or a ratio's plain dB)
      sc[0] += 50;
    else if (heading.LevelType == dbl_SoundPower)  // ("dB re 1 pW")
      sc[4] += 90;
    else if (heading.ValueUnit != ut_SCI)
      ScoreValueUnit(heading.ValueUnit, sc);
    else if (decibel)
      sc[0] += 30, sc[1] += 30;  // a level of a signal, of a sound pressure when its values look so
  }
  // a coherence alone: plain numbers, no level nor power
  if (headUnit && heading.CoherenceAlone) sc[0] += 90;
  if (IsKeyGiven(wk_Data_AbscUnit) && Data.AbscUnit == ut_Frequency) all(10);
  if (IsKeyGiven(wk_Data_BaseUnit)) ScoreValueUnit(Data.BaseUnit, sc);
  if (IsKeyGiven(wk_Graph_xAxis_Units) && Graph.Axes[0].Units == ut_Frequency) all(10);
  if (IsKeyGiven(wk_Graph_zAxis_Units)) ScoreValueUnit(Graph.Axes[2].Units, sc);
  if (spl) sc[1] += 30;
  if (imp) sc[2] += 30;
  // Values from a few ohms up past 60 look as much like a level in dB: beside a phase that
  // stays within +-90 degrees, as a passive impedance's does, they are an impedance.
  if (spl && imp && ph && !F && silentHeading && v2mag <= 90.0) sc[2] += 5;
  // So under a heading of a magnitude in no unit ("Freq Magnitude Phase"); where the head or the
  // file's name speaks of an impedance, such values are one even where they fall at the top (a
  // voice coil's inductance compensated) and whatever a level would look like.
  const bool plainMagnitude = heading.PlainMagnitude && !F && ph && v2mag <= 90.0 &&
                              !IsKeyGiven(wk_Data_LevelType) && !IsKeyGiven(wk_Data_BaseUnit) &&
                              !IsKeyGiven(wk_Graph_zAxis_Units);
  if (plainMagnitude && heading.ImpedanceNamed && V1.Min >= 1.0 && V1.Min <= 20.0 && V1.Max <= 1000.0)
    sc[2] += 70;
  else if (plainMagnitude && spl && imp)
    sc[2] += 5;
  const int32_t winner = static_cast<int32_t>(std::max_element(sc, sc + 5) - sc);  // first of the highest

  if (!IsKeyGiven(wk_Data_Domain)) Data.DataKind.Domain = dom_Frequency;
  if (!IsKeyGiven(wk_Data_AbscUnit)) Data.AbscUnit = ut_Frequency;
  int32_t format = df_Real, lt = dbl_Peak, unit = ut_SCI;
  const int32_t pairFormat = levelPairs ? df_LeveldB_Phase : ph ? df_Ampl_Phase : df_Complex;
  switch (winner) {
    case 0: format = C ? pairFormat : df_Real; break;
    case 1:
      format = C ? (spl && ph ? df_LeveldB_Phase : pairFormat) : (spl ? df_LeveldB : df_Real);
      lt = dbl_SoundPressure;
      unit = ut_Pressure;
      break;
    case 2:
      format = C ? pairFormat : df_Real;
      lt = DefaultImpedanceLevelType();
      unit = ut_Resistance;
      break;
    case 3:
      format = C ? df_Complex : df_Real;
      lt = dbl_Power;
      unit = ut_Power;
      break;
    default:
      format = C ? df_Complex : df_Real;
      lt = dbl_SoundPower;
      unit = ut_Power;
      break;
  }
  if (headUnit && !F && decibel)
    format = C ? (ph ? df_LeveldB_Phase : format) : df_LeveldB;
  else if (headUnit && !F && heading.ValueUnit != ut_SCI)  // linear values, whatever their range
    format = C ? (format == df_LeveldB_Phase ? df_Ampl_Phase : format) : df_Real;
  if (headUnit && winner == 0) {
    if (heading.LevelType == dbl_Rms) lt = dbl_Rms;
    if (heading.ValueUnit != ut_SCI) unit = heading.ValueUnit;
    if (heading.LevelReference > 0.0 && !IsKeyGiven(wk_Data_LevelRef))
      Data.DataKind.Reference = heading.LevelReference;
  }
  if (!F) Data.Format = format;
  // Linear values named as rms values (a simulator's volts, whose dB are dBV) are read as such.
  if (!F && headUnit && heading.RmsValues)
    Data.Format = format == df_Real ? df_Real_Rms : format == df_Complex ? df_Complex_Rms
                : format == df_Ampl_Phase ? df_Ampl_Rms_Phase : format;
  // A phase column headed in radians is read as such (else as degrees, 57 times too small).
  const bool radian = ph && heading.PhaseRadian && !IsKeyGiven(wk_Data_Phase_AngularFormat);
  if (radian) Data.PhaseAngularFormat = 1;
  if (!IsKeyGiven(wk_Data_LevelType)) Data.DataKind.DBLevelType = lt;
  if (!IsKeyGiven(wk_Data_BaseUnit)) Data.BaseUnit = unit;
  NormalizeDataSettings();
  for (int32_t k : {wk_Data_Format, wk_Data_LevelType, wk_Data_Domain, wk_Data_AbscUnit, wk_Data_BaseUnit}) {
    if (k == wk_Data_Format && F) continue;
    if (IsKeyGiven(k)) continue;
    SetKeyDerived(k);
    FSetThisRun[static_cast<size_t>(k)] = true;
  }
  if (radian) {
    SetKeyDerived(wk_Data_Phase_AngularFormat);
    FSetThisRun[static_cast<size_t>(wk_Data_Phase_AngularFormat)] = true;
  }
}

bool TWekCtrlImport::TimeLikeAbscissa(const TRange& R) const {
  // Also evenly spaced from after 0 (an impulse response's excerpt, samples counted from the
  // first interval): no frequency axis is so short.
  return TimeLikeRange(R) ||
         (EvenSpacedAbscissa && !ColumnHeading().FrequencyAbscissa && R.Min > 0.0 && R.Max <= 1.0);
}

void TWekCtrlImport::GuessAbscissaUnit(const TRange& R) {
  TWekAxisViewRec& x = Graph.Axes[0];
  const TWekImportPrefRec& prefs = ImportPrefs();
  if (ColumnHeading().AngleAbscissa && Data.DataKind.Domain == dom_Other) {
    x.Units = ut_Degree;
    return;
  }
  // (an abscissa from 0 in no domain, a spectrum's bins that nothing names: no frequency axis
  // either, the axis says what the data are)
  if ((Data.IsComplex && R.Min > 0.0) ||
      (R.Max - R.Min >= 1000.0 && (R.Min != 0.0 || Data.DataKind.Domain != dom_Other))) {
    x.Units = ut_Frequency;
    if (prefs.Default_xRange_Enabled) x.Type = prefs.Default_xAxisType;
  } else if (!Data.IsComplex && TimeLikeAbscissa(R)) {
    x.Units = ut_Time;
  }
}

void TWekCtrlImport::DeriveXAxis(const TRange& AbscRange) {
  TWekAxisViewRec& x = Graph.Axes[0];
  const TWekImportPrefRec& prefs = ImportPrefs();
  const bool enabled = prefs.Default_xRange_Enabled;
  // A time domain read from the heading counts as given.
  const int32_t domain = Data.DataKind.Domain;
  const bool domainGiven =
      IsKeyGiven(wk_Data_Domain) || (ColumnHeading().TimeAbscissa && FSetThisRun[wk_Data_Domain] && domain == dom_Time);
  auto setLegend = [this, &x]() { SetDerived(wk_Graph_xAxis_Legend, x.Legend, UnitTypeName(x.Units)); };
  auto markUnits = [this]() {
    if (!IsKeyGiven(wk_Graph_xAxis_Units)) {
      SetKeyDerived(wk_Graph_xAxis_Units);
      FSetThisRun[wk_Graph_xAxis_Units] = true;
    }
  };
  const bool unitsGiven = IsKeyGiven(wk_Graph_xAxis_Units);
  const bool legendGiven = IsKeyGiven(wk_Graph_xAxis_Legend);

  if (Data.IsDateAbscissa) {
    SetDerived<int32_t>(wk_Graph_xAxis_Type, x.Type, st_Date);
    SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Time);
    setLegend();  // a graph's legend of another axis ("Frequency") would stay
  } else if (domainGiven && domain == dom_Time) {
    SetDerived<int32_t>(wk_Graph_xAxis_Type, x.Type, st_Linear);
    SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Time);
    setLegend();
  } else if (domainGiven && domain == dom_Frequency) {
    if (enabled) SetDerived<int32_t>(wk_Graph_xAxis_Type, x.Type, prefs.Default_xAxisType);
    SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Frequency);
    setLegend();
  } else if (!IsKeyGiven(wk_Graph_xAxis_Type)) {
    SetDerived<int32_t>(wk_Graph_xAxis_Type, x.Type, st_Linear);
    if (unitsGiven) {
      if (x.Units == ut_Frequency && enabled) x.Type = prefs.Default_xAxisType;
      setLegend();
    } else {
      markUnits();
      if (!legendGiven) {
        GuessAbscissaUnit(AbscRange);
        setLegend();
      } else if (EqualText(x.Legend, "Frequency")) {
        if (enabled) x.Type = prefs.Default_xAxisType;
        x.Units = ut_Frequency;
      } else if (EqualText(x.Legend, "Time")) {
        x.Units = ut_Time;
      } else {
        GuessAbscissaUnit(AbscRange);
      }
    }
  } else if (x.Type == st_LogPos) {
    if (unitsGiven) {
      setLegend();
    } else if (legendGiven && EqualText(x.Legend, "Frequency")) {
      SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Frequency);
    } else if (!legendGiven) {
      const int32_t lt = Data.DataKind.DBLevelType;
      if (IsDBLevelTypeAcoustic(lt) || IsDBLevelTypeImpedance(lt)) x.Units = ut_Frequency;
      markUnits();
      setLegend();
    }
  } else {
    if (unitsGiven) {
      setLegend();
    } else if (legendGiven && EqualText(x.Legend, "Time")) {
      SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Time);
    } else if (!legendGiven) {
      const int32_t lt = Data.DataKind.DBLevelType;
      if (!Data.IsComplex && AbscRange.Min == 0.0 && AbscRange.Max > 0.0 && !IsDBLevelTypeImpedance(lt) &&
          lt != dbl_Power && !IsSoundPowerLevel(lt)) {
        SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Time);
        SetDerived<std::string>(wk_Graph_xAxis_Legend, x.Legend, "Time");
      }
    }
  }
  if (!IsKeyGiven(wk_Graph_xAxis_Range) && enabled && x.Units == ut_Frequency)
    SetDerived(wk_Graph_xAxis_Range, x.Range, prefs.Default_xRange);
}

void TWekCtrlImport::GiveDisplayType(int32_t BodeType) {
  const bool frequencyOrOpen = !IsKeyGiven(wk_Data_Domain) || Data.DataKind.Domain == dom_Frequency;
  // Levels the file gives in dB stay in dB over any axis (a polar pattern over its angles):
  // shown as pressures they would read as numbers the file never had.
  const bool givenInDB = (Data.Format == df_LeveldB || Data.Format == df_LeveldB_Phase) && BodeType == bt_LeveldB;
  SetDerived<int32_t>(wk_Graph_BodeType, Graph.BodeType, frequencyOrOpen || givenInDB ? BodeType : bt_Real);
}

void TWekCtrlImport::DeriveValueAxis() {
  TWekAxisViewRec& z = Graph.Axes[2];
  const int32_t lt = Data.DataKind.DBLevelType;
  auto units = [this, &z](int32_t U) { SetDerived<int32_t>(wk_Graph_zAxis_Units, z.Units, U); };
  auto legend = [this, &z](const std::string& L) { SetDerived(wk_Graph_zAxis_Legend, z.Legend, L); };
  if (IsDBLevelTypeAcoustic(lt)) {
    if (IsSoundPowerLevel(lt)) {
      units(ut_Power);
      legend("Sound power");
    } else {
      units(ut_Pressure);
      legend("Sound pressure");
    }
    if (Graph.GraphType == gk_Polar)
      SetDerived<int32_t>(wk_Graph_BodeType, Graph.BodeType, bt_LeveldB);
    else
      GiveDisplayType(bt_LeveldB);
  } else if (IsDBLevelTypeImpedance(lt)) {
    units(ut_Resistance);
    legend("Impedance");
    GiveDisplayType(bt_Ampl);
  } else if (lt == dbl_Power) {
    units(ut_Power);
    legend("Power");
    SetDerived<int32_t>(wk_Graph_BodeType, Graph.BodeType, bt_Real);
  } else if (IsKeyGiven(wk_Graph_zAxis_Units)) {
    legend(UnitTypeName(z.Units));
    if (z.Units == ut_Velocity) GiveDisplayType(bt_Ampl);
  } else {
    // a unit given, or read from the heading by the guess
    units(IsKeyGiven(wk_Data_BaseUnit) || FSetThisRun[wk_Data_BaseUnit] ? Data.BaseUnit : ut_SCI);
    legend(UnitTypeName(z.Units));
    const int32_t f = Data.Format;
    if (f == df_Ampl_Phase || f == df_Ampl_Rms_Phase) GiveDisplayType(bt_Ampl);
    if (f == df_LeveldB || f == df_LeveldB_Phase) GiveDisplayType(bt_LeveldB);
    // a simulator's complex volts show in dBV, as the polar form of the same export does
    if (f == df_Complex_Rms && ColumnHeading().RmsValues) GiveDisplayType(bt_LeveldB);
  }
}

void TWekCtrlImport::DeriveUnitsWithoutGuess() {
  if ((IsKeyGiven(wk_Data_IsDateAbscissa) || (FSetThisRun[wk_Data_IsDateAbscissa] && Data.IsDateAbscissa)) &&
      !IsKeyGiven(wk_Data_Domain))
    SetDerived<int32_t>(wk_Data_Domain, Data.DataKind.Domain, dom_Time);
  if (!IsKeyGiven(wk_Data_AbscUnit)) {
    if (Data.DataKind.Domain == dom_Frequency) SetDerived<int32_t>(wk_Data_AbscUnit, Data.AbscUnit, ut_Frequency);
    if (Data.DataKind.Domain == dom_Time) SetDerived<int32_t>(wk_Data_AbscUnit, Data.AbscUnit, ut_Time);
  }
  if (!IsKeyGiven(wk_Data_BaseUnit)) {
    const int32_t lt = Data.DataKind.DBLevelType;
    if (lt == dbl_Power || lt == dbl_SoundPower) Data.BaseUnit = ut_Power;
    else if (lt == dbl_SoundPressure) Data.BaseUnit = ut_Pressure;
    else if (IsDBLevelTypeImpedance(lt)) Data.BaseUnit = ut_Resistance;
    SetKeyDerived(wk_Data_BaseUnit);
    FSetThisRun[wk_Data_BaseUnit] = true;
  }
  if (!IsKeyKnown(wk_Data_AbscUnit)) {
    Data.AbscUnit = Graph.Axes[0].Units;
    SetKeyState(wk_Data_AbscUnit, KeyState(wk_Graph_xAxis_Units));
  }
}

void TWekCtrlImport::DeriveParamAxes() {
  if (IsKeyGiven(wk_Graph_Param_AsYAxis)) return;
  int32_t& axis = Graph.ParamAsYAxis;
  if (HasLogTable()) {
    switch (Interpreter.LogParamType) {
      case 1:
        for (int32_t k : {wk_Param_Coord_x1, wk_Param_Coord_x2, wk_Param_Coord_x3}) SetKeyState(k, ks_DataFile);
        axis = 4;
        break;
      case 2: SetKeyState(wk_Param_Drv, ks_DataFile), axis = 3; break;
      case 3: SetKeyState(wk_Param_Param, ks_DataFile), axis = 4; break;
      case 4: SetKeyState(wk_Param_Date, ks_DataFile), axis = CurveParamDateIndex; break;
      default: break;
    }
    return;
  }
  const uint32_t varying = Params->GetVaryingParams();
  auto varies = [this, varying](int32_t i) { return IsParamKeyGiven(i) && ((varying >> i) & 1u); };
  int32_t a = -1;
  const int32_t cs = Params->CoordSystem;
  if (IsKeyGiven(wk_Param_Coord_Type) && (cs == 1 || cs == 2)) {
    a = varies(2) ? 2 : (varies(1) ? 1 : 0);
  } else {
    for (int32_t i = 0; i < 4 && a < 0; ++i)
      if (varies(i)) a = i;
    if (a < 0) {
      if (IsDBLevelTypeAcoustic(Data.DataKind.DBLevelType)) {
        a = 2;
        SetDerived<int32_t>(wk_Param_Coord_Type, Params->CoordSystem, 1);
      } else {
        a = IsDBLevelTypeImpedance(Data.DataKind.DBLevelType) ? 3 : 4;
      }
    }
  }
  SetDerived(wk_Graph_Param_AsYAxis, axis, a);
}

void TWekCtrlImport::DeriveParamAxisUnits() {
  TWekAxisViewRec& y = Graph.Axes[1];
  SetDerived<int32_t>(wk_Graph_yAxis_Units, y.Units, GetCurveParamUnitType(Graph.ParamAsYAxis, Params->CoordSystem));
  if (Graph.ParamAsYAxis == CurveParamDateIndex) SetDerived<int32_t>(wk_Graph_yAxis_Type, y.Type, st_Date);
}

bool TWekCtrlImport::DetectPolar(const TRange& AbscRange) {
  TWekAxisViewRec& x = Graph.Axes[0];
  if (IsKeyGiven(wk_Graph_Type) || Data.DataKind.Domain != dom_Other || x.Type != st_Linear ||
      !(x.Units == ut_SCI || x.Units == ut_Degree))
    return false;
  const double span = std::fabs(AbscRange.Max - AbscRange.Min);
  if (!(span > 1.0 && span < 360.0)) return false;
  FSetThisRun.assign(ImportCtrlKeyCount, false);
  SetDerived<int32_t>(wk_Graph_Type, Graph.GraphType, gk_Polar);
  SetDerived<int32_t>(wk_Graph_xAxis_Units, x.Units, ut_Degree);
  SetDerived(wk_Graph_xAxis_Legend, x.Legend, UnitTypeName(ut_Degree));
  return true;
}

}  // namespace kelo
