/*
 * Keeps the values of one import or export next to a state and an override flag for each key, and
 * lets these decide whether a value counts. The fill and comparison methods ask the states first
 * and touch the records Data, CurveScaling and Graph afterwards, so whoever stores a value has to
 * set its state too. Messages pass through one sorted insertion that drops repeats. The scaling
 * report reads the active flags of DataScaling, so NormalizeRecords has to run after the scaling
 * values change and before the report is made.
 */
#include "transfer/core/ctrl_base.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/math/acoustics.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"

namespace kelo {

namespace {

constexpr const char* kCrLf = "\r\n";

// Case-blind ordering of message texts.
int CompareText(const std::string& A, const std::string& B) {
  // Compares the common length first and lets the shorter text sort first on a tie, so "ab" comes
  // before "ABC". Only the letters A to Z are folded; all other bytes compare by their value.
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, above the ASCII characters. With a
    // signed char they would turn negative and sort in front.
    int a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
    if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// The ends are compared exactly, without a tolerance. A NaN end makes two ranges unequal, even a
// range and its own copy.
bool SameRangeEnds(const TRange& A, const TRange& B) { return A.Min == B.Min && A.Max == B.Max; }

std::string Num(double X, int32_t Kind) { return FormatValueWithUnit(6, Kind, X); }

}  // namespace

TWekCtrlBase::TWekCtrlBase(int32_t DataSetNo, bool AcceptEmpty)
    : DataSetNo(DataSetNo), Params(std::make_unique<TWekParamObj>()) {
  // The record is initialised before AcceptEmpty is stored, so that the initialisation cannot
  // overwrite the argument. Params is allocated by the constructor because the methods use it
  // without a null check.
  InitInterpreterRecord(Interpreter);
  Interpreter.AcceptEmpty = AcceptEmpty;
}

void TWekCtrlBase::Assign(const TWekCtrlBase& Source, bool Full) {
  // Without this test, a full assignment of an object to itself would append its report to itself.
  if (&Source == this) return;
  CommandSet = Source.CommandSet;
  IsInterface = Source.IsInterface;
  SourceKind = Source.SourceKind;
  FileName = Source.FileName;
  Interpreter = Source.Interpreter;
  LogFormat = Source.LogFormat;
  Data = Source.Data;
  DataScaling = Source.DataScaling;
  CurveScaling = Source.CurveScaling;
  Graph = Source.Graph;
  // The parameter object has a single owner, so its contents are copied into the instance this
  // object already holds; the two settings objects never share one.
  Params->Assign(*Source.Params);
  FStates = Source.FStates;
  FOverrides = Source.FOverrides;
  if (Full) {
    if (!Source.Report.empty()) AppendWithSeparator(Report, Source.Report, kCrLf);
    // Going through AddEntry keeps the list sorted and free of duplicates. A text already present
    // here keeps its own warning mark.
    for (const TWekMessage& m : Source.FMessages) AddEntry(m.Text, m.Warning);
  }
}

// ---------------------------------------------------------------- messages

void TWekCtrlBase::AddEntry(const std::string& Text, bool Warning) {
  // lower_bound gives the first entry not below the text, which is both the place of a possible
  // duplicate and the insertion point. The first entry wins: after the message "Bad unit", a
  // warning "BAD UNIT" changes neither the text nor the mark.
  auto it = std::lower_bound(FMessages.begin(), FMessages.end(), Text,
                             [](const TWekMessage& m, const std::string& t) { return CompareText(m.Text, t) < 0; });
  if (it != FMessages.end() && CompareText(it->Text, Text) == 0) return;
  FMessages.insert(it, TWekMessage{Text, Warning});
}

// The text is expanded before it is stored, so duplicates are recognised by the finished text and
// not by the format.
void TWekCtrlBase::AddWarningFmt(const char* Fmt, ...) {
  va_list args;
  va_start(args, Fmt);
  const std::string text = FormatV(Fmt, args);
  va_end(args);
  AddWarning(text);
}

void TWekCtrlBase::AddMessageFmt(const char* Fmt, ...) {
  va_list args;
  va_start(args, Fmt);
  const std::string text = FormatV(Fmt, args);
  va_end(args);
  AddMessage(text);
}

// The two queries are independent: a list with both sorts of entries answers true to both, an
// empty list false to both.
bool TWekCtrlBase::HasWarnings() const {
  return std::any_of(FMessages.begin(), FMessages.end(), [](const TWekMessage& m) { return m.Warning; });
}

bool TWekCtrlBase::HasPlainMessages() const {
  return std::any_of(FMessages.begin(), FMessages.end(), [](const TWekMessage& m) { return !m.Warning; });
}

// ---------------------------------------------------------------- key states

uint32_t TWekCtrlBase::KeyState(int32_t Key) const {
  // Reading is lenient and writing is strict: an unknown key reads as not given, while SetKeyState
  // throws for it.
  return (Key >= 0 && Key < ImportCtrlKeyCount) ? FStates[static_cast<size_t>(Key)] : ks_NotGiven;
}

void TWekCtrlBase::SetKeyState(int32_t Key, uint32_t State) {
  if (Key < 0 || Key >= ImportCtrlKeyCount) throw EYDSystem(3703);
  FStates[static_cast<size_t>(Key)] = State;
}

bool TWekCtrlBase::KeyOverride(int32_t Key) const {
  return Key >= 0 && Key < ImportCtrlKeyCount && FOverrides[static_cast<size_t>(Key)];
}

void TWekCtrlBase::SetKeyOverride(int32_t Key, bool Flag) {
  if (Key < 0 || Key >= ImportCtrlKeyCount) throw EYDSystem(3704);
  FOverrides[static_cast<size_t>(Key)] = Flag;
}

bool TWekCtrlBase::IsKeyGiven(int32_t Key) const {
  // Not given, erroneous and derived keys do not count, unless the override flag is set, which
  // makes a key count whatever its state.
  const uint32_t s = KeyState(Key);
  return s == ks_CtrlFile || s == ks_DataFile || s == ks_Export || KeyOverride(Key);
}

// The test for the override keeps derived and given apart: a derived key with the flag set counts
// as given and no longer as derived.
bool TWekCtrlBase::IsKeyDerived(int32_t Key) const { return KeyState(Key) == ks_Derived && !KeyOverride(Key); }

void TWekCtrlBase::MergeKeyStates(const TWekCtrlBase& Other) {
  // Taking the maximum makes the numeric order of the ks_ constants a ranking. Only states are
  // merged; values and override flags stay as they are.
  for (size_t i = 0; i < FStates.size(); ++i) FStates[i] = std::max(FStates[i], Other.FStates[i]);
}

// ---------------------------------------------------------------- commands, kinds, counts

bool TWekCtrlBase::IsResetCommandOnly() const {
  // CommandSet holds one bit per command. The mask removes Delete and Reset, and nothing may be
  // left: Reset alone passes, Reset together with NoInheritance does not, and an empty set fails
  // the test before it.
  constexpr TWekCommands kDeleteReset = (1u << cmd_Delete) | (1u << cmd_Reset);
  return IsKeyGiven(wk_Command) && CommandSet != 0 && (CommandSet & ~kDeleteReset) == 0;
}

bool TWekCtrlBase::IsNoInheritance() const {
  // The shift binds tighter than the bitwise and, so this picks the single bit of the command.
  return IsKeyGiven(wk_Command) && (CommandSet >> cmd_NoInheritance & 1);
}

bool TWekCtrlBase::AnyParamKeyGiven() const {
  for (int32_t i = 0; i < 6; ++i)
    if (IsParamKeyGiven(i)) return true;
  return false;
}

int32_t TWekCtrlBase::CurveCount() const {
  // The number of value sets matters only once a coordinate key was given, and even then the
  // result never drops below one curve.
  return AnyParamKeyGiven() ? std::max<int32_t>(1, Params->ValueSetCount()) : 1;
}

// ---------------------------------------------------------------- source

int32_t TWekCtrlBase::SourceDiffers(const TWekCtrlBase* A, const TWekCtrlBase* B) {
  // This also covers two null pointers, which count as the same source. If just one is null, the
  // name comparison is skipped and the result is 1.
  if (A == B) return 0;
  if (A && B && EqualText(A->FileName, B->FileName)) return 0;
  return 1;
}

// Storing one form of slash lets SourceDiffers match paths written either way. Code that sets
// FileName directly has to convert the path itself.
void TWekCtrlBase::SetFileName(const std::string& Path) { FileName = BackslashesToSlashes(Path); }

std::string TWekCtrlBase::SourceName() const {
  switch (SourceKind) {
    case sk_File: return ExtractFileName(FileName);
    case sk_Clipboard: return "(From clipboard)";
    case sk_Stream: return "(From stream)";
    default: return std::string();
  }
}

std::string TWekCtrlBase::SourcePath() const {
  return SourceKind == sk_File ? ExtractFilePath(FileName) : std::string();
}

std::string TWekCtrlBase::SourceCaption() const {
  // The number is kept 0-based and shown 1-based: set 0 of "a.txt" gives "a.txt (1)". Widening to
  // 64 bits first keeps the addition from overflowing at the largest 32-bit value.
  return SourceName() + " (" + std::to_string(static_cast<int64_t>(DataSetNo) + 1) + ")";
}

void TWekCtrlBase::SetBlockStrings(const TWekBlockStrings& Strings) {
  Interpreter.KeyPrefix = Strings.Prefix;
  Interpreter.BlockMarkers = Strings.Markers;
}

TWekBlockStrings TWekCtrlBase::GetBlockStrings() const {
  return TWekBlockStrings{Interpreter.KeyPrefix, Interpreter.BlockMarkers};
}

// ---------------------------------------------------------------- report and messages

void TWekCtrlBase::AddReportLine(const std::string& Text) {
  if (Text.empty()) return;
  // A leading NUL character means replace instead of append: the rest of the text becomes the
  // whole report, and a lone NUL empties it. Such a text must be built with an explicit length, as
  // a C string would end at the NUL.
  if (Text[0] == '\0') {
    Report = Text.substr(1);
    return;
  }
  AppendWithSeparator(Report, Text, kCrLf);
}

std::string TWekCtrlBase::ScalingReport() const {
  std::string r;
  auto line = [&r](const std::string& s) { AppendWithSeparator(r, s, kCrLf); };
  const TWekScalingRec& s = DataScaling;
  if (s.X.Active)
    line("x-Axis scaling applied: Data_xScale = " + Num(s.X.Scale, ut_SCI) + ", Data_xShift = " + Num(s.X.Shift, ut_SCI));
  if (s.Y.Active)
    line("y-Axis scaling applied: Data_yScale = " + Num(s.Y.Scale, ut_SCI) + ", Data_yShift = " + Num(s.Y.Shift, ut_SCI));
  // Phase scaling is reported only for complex data, even if its active flag is set.
  if (s.Phase.Active && Data.IsComplex) {
    std::string t = "Phase scaling applied:  Data_Phase_t = " + Num(s.Phase.Delay, ut_Time) +
                    ", Data_Phase_x = " + Num(s.Phase.Distance, ut_Distance) +
                    ", Data_Phase_Angle = " + Num(s.Phase.Angle, ut_Degree);
    if (s.Phase.Conjugate) t += ", Data_Conjugate";
    line(t);
  }
  if (s.V.Active) {
    // A shift makes it a general value scaling with both numbers; with a shift of zero it is
    // reported as a plain amplitude factor.
    if (s.V.Shift != 0.0)
      line("Value scaling applied: Data_vScale = " + Num(s.V.Scale, ut_SCI) + ", Data_vShift = " + Num(s.V.Shift, ut_SCI));
    else
      line("Amplitude scaling applied: Data_vScale = " + Num(s.V.Scale, ut_SCI));
  }
  // The texts give the formula from dB to linear values; 1.414 is the square root of two, which
  // turns rms into peak. With Ref = 1, a level of 20 dB gives 10 for peak references and 14.14 for
  // rms references.
  if (IsDBFormat(Data.Format)) {
    const std::string a = "Denormalized assuming", b = "dB-data were normalized to a";
    std::string t;
    switch (Data.DataKind.DBLevelType) {
      case dbl_Peak: t = a + " " + b + " peak-ref-value: V_peak = Ref*10^(dB/20)"; break;
      case dbl_Rms: t = a + " " + b + " rms-ref-value: V_peak = 1.414*Ref*10^(dB/20)"; break;
      case dbl_Power: t = a + " dB-data as power: P = Ref*10^(dB/10)"; break;
      case dbl_SoundPressure:
        t = a + " SPL, which were normized to rms-ref-value 20uPa: p_peak = 1.414*20uPa*Ref*10^(dB/20)";
        break;
      case dbl_SoundPower: t = a + " Sound Power Level: P = 1pW*Ref*10^(dB/10)"; break;
      case dbl_Impedance10: t = a + ": Z_peak = Ref*10^(dB/10)"; break;
      case dbl_Impedance20: t = a + ": Z_peak = Ref*10^(dB/20)"; break;
      case dbl_Intensity1m: t = a + " Intensity of point source at r=1m: P = 4pi*1m2*1pW/m2*Ref*10^(dB/10)"; break;
      default: break;
    }
    const double ref = Data.DataKind.Reference;
    // A reference up to 1e-100, which includes zero and negative values, is shown as 1.
    // LevelReference uses the same limit for ignoring the factor.
    t += ref <= 1e-100 ? std::string(", Ref = 1") : ", Ref = " + FormatValueWithUnit(3, ut_SCI, ref);
    line(t);
  }
  if (IsRmsFormat(Data.Format)) line("Rms to peak scaling applied.");
  if (!s.Formula.empty()) line("Formula value scaling applied: Data_Formula:   " + s.Formula);
  while (r.size() >= 2 && r.compare(r.size() - 2, 2, kCrLf) == 0) r.resize(r.size() - 2);
  return r;
}

std::string TWekCtrlBase::DecorateMessage(const std::string& Text, int32_t LineNo) const {
  const std::string name = SourceName();
  std::string source;
  // Line and data set are named only when known, and both are shown 1-based. With LineNo 4 and
  // DataSetNo 0 for "a.csv" the source reads "Data file: a.csv, Line number 5, Dataset number: 1";
  // with neither, just the name follows.
  const bool hasLine = LineNo >= 0;
  const bool hasSet = DataSetNo != -1;
  const std::string line = std::to_string(static_cast<int64_t>(LineNo) + 1);
  const std::string set = std::to_string(static_cast<int64_t>(DataSetNo) + 1);
  if (hasLine && hasSet)
    source = "Data file: " + name + ", Line number " + line + ", Dataset number: " + set;
  else if (hasSet)
    source = "Data file: " + name + ", Dataset number: " + set;
  else if (hasLine)
    source = "Data file: " + name + ", Line number " + line;
  else
    source = name;
  return Text + kCrLf + kCrLf + source;
}

std::string TWekCtrlBase::DecorateMessageFmt(int32_t LineNo, const char* Fmt, ...) const {
  va_list args;
  va_start(args, Fmt);
  const std::string text = FormatV(Fmt, args);
  va_end(args);
  // The source line is added after formatting, so a percent sign in a file name is not taken for a
  // format.
  return DecorateMessage(text, LineNo);
}

// ---------------------------------------------------------------- levels and scaling

double TWekCtrlBase::LevelReference() const {
  const double standard = DBLevelTypeReference(Data.DataKind.DBLevelType);
  const double factor = Data.DataKind.Reference;
  // The stored reference is a factor on the standard reference of the level type: a factor of 2
  // doubles it, while zero, a negative value or NaN leaves the standard one.
  return factor > 1e-100 ? standard * factor : standard;
}

void TWekCtrlBase::FillCurveScalingDefaults() {
  TDataKindRec& cs = CurveScaling.DataKind;
  // Kinds are filled before units, because the units below may be worked out from the completed
  // kind. For each setting this method acts when the curve key is not given and
  // FillDataFromCurveScaling when it is, so the two do not disturb each other in either order.
  if (!IsKeyGiven(wk_Scaling_Domain)) cs.Domain = Data.DataKind.Domain;
  if (!IsKeyGiven(wk_Scaling_LevelType)) cs.DBLevelType = Data.DataKind.DBLevelType;
  if (!IsKeyGiven(wk_Scaling_LevelRef)) cs.Reference = Data.DataKind.Reference;
  // A level type given for the curve brings its own unit; taking the unit of the data would then
  // describe a different quantity. The abscissa unit follows a given domain in the same way.
  if (!IsKeyGiven(wk_Scaling_BaseUnits))
    CurveScaling.BaseUnits = IsKeyGiven(wk_Scaling_LevelType) ? DataKindYUnitType(cs) : Data.BaseUnit;
  if (!IsKeyGiven(wk_Scaling_AbscUnits))
    CurveScaling.AbscUnits = IsKeyGiven(wk_Scaling_Domain) ? DomainToUnitType(cs.Domain) : Data.AbscUnit;
}

void TWekCtrlBase::FillDataFromCurveScaling() {
  auto take = [this](int32_t ScalingKey, int32_t DataKey) {
    // An explicit data key wins over the curve key. The value moves without its state, so the data
    // key still reads as not given afterwards.
    return IsKeyGiven(ScalingKey) && !IsKeyGiven(DataKey);
  };
  if (take(wk_Scaling_Domain, wk_Data_Domain)) Data.DataKind.Domain = CurveScaling.DataKind.Domain;
  if (take(wk_Scaling_LevelType, wk_Data_LevelType)) Data.DataKind.DBLevelType = CurveScaling.DataKind.DBLevelType;
  if (take(wk_Scaling_LevelRef, wk_Data_LevelRef)) Data.DataKind.Reference = CurveScaling.DataKind.Reference;
  if (take(wk_Scaling_BaseUnits, wk_Data_BaseUnit)) Data.BaseUnit = CurveScaling.BaseUnits;
  if (take(wk_Scaling_AbscUnits, wk_Data_AbscUnit)) Data.AbscUnit = CurveScaling.AbscUnits;
}

bool TWekCtrlBase::IsAcousticLevel() const {
  return IsDBLevelTypeAcoustic(Data.DataKind.DBLevelType) || IsDBLevelTypeAcoustic(CurveScaling.DataKind.DBLevelType);
}

bool TWekCtrlBase::IsImpedanceLevel() const {
  return IsDBLevelTypeImpedance(Data.DataKind.DBLevelType) ||
         IsDBLevelTypeImpedance(CurveScaling.DataKind.DBLevelType);
}

void TWekCtrlBase::ApplyLegacyLevelKeys(const TWekLegacyLevelKeys& Keys, bool LevelTypeGiven, uint32_t SourceState) {
  // The level type key replaces the older keys, so once the source has it they are all ignored.
  if (LevelTypeGiven) return;
  int32_t& level = Data.DataKind.DBLevelType;
  if (Keys.SoundGiven || Keys.PowerGiven || Keys.ImpedanceGiven) {
    bool acoustic = false, power = false, impedance = false;
    // The present level is split into its flags first, so an older key changes its own aspect and
    // leaves the rest. If the level is acoustic and only the power key is given as true, the new
    // level is both acoustic and power.
    DBLevelTypeFlags(level, acoustic, power, impedance);
    if (Keys.SoundGiven) acoustic = Keys.Sound;
    if (Keys.PowerGiven) power = Keys.Power;
    if (Keys.ImpedanceGiven) impedance = Keys.Impedance;
    level = DBLevelTypeFromFlags(power, impedance, acoustic, dbl_Peak);
    SetKeyState(wk_Data_LevelType, SourceState);
  }
  // Acoustic levels have rms references of their own: the flag keeps a sound pressure one.
  if (Keys.RmsGiven && Keys.Rms && !IsDBLevelTypeAcoustic(level)) level = dbl_Rms;
}

void TWekCtrlBase::NormalizeRecords() {
  NormalizeDataRecord(Data);
  NormalizeScalingRecord(DataScaling);
  NormalizeScalingRecord(CurveScaling);
}

// ---------------------------------------------------------------- comparisons

bool TWekCtrlBase::GivenForComparison(int32_t Key) const {
  // Unlike IsKeyGiven, this leaves out ks_Export, so a key known from an export description alone
  // does not keep two data sets apart.
  const uint32_t s = KeyState(Key);
  return s == ks_CtrlFile || s == ks_DataFile || KeyOverride(Key);
}

bool TWekCtrlBase::SameKeyValue(int32_t Key, const TWekCtrlBase& Other) const {
  const TWekGraphViewRec& a = Graph;
  const TWekGraphViewRec& b = Other.Graph;
  if (Key >= wk_Graph_xAxis_Units && Key <= wk_Graph_zAxis_Type) {
    // Each axis has four keys in a row: units, legend, range, type. An offset of 6 from the first
    // key gives axis 6 / 4 = 1 and remainder 2, the range of the y axis.
    const size_t axis = static_cast<size_t>((Key - wk_Graph_xAxis_Units) / 4);
    const TWekAxisViewRec& x = a.Axes[axis];
    const TWekAxisViewRec& y = b.Axes[axis];
    switch ((Key - wk_Graph_xAxis_Units) % 4) {
      case 0: return x.Units == y.Units;
      case 1: return EqualText(x.Legend, y.Legend);
      case 2: return SameRangeEnds(x.Range, y.Range);
      default: return x.Type == y.Type;
    }
  }
  switch (Key) {
    case wk_Graph_Type: return a.GraphType == b.GraphType;
    case wk_Graph_Caption: return EqualText(a.Caption, b.Caption);
    case wk_Graph_Info: return EqualText(a.Info, b.Info);
    case wk_Graph_Group: return EqualText(a.Group, b.Group);
    case wk_Graph_BodeType: return a.BodeType == b.BodeType;
    case wk_Graph_Param_AsXAxis: return a.ParamAsXAxis == b.ParamAsXAxis;
    case wk_Graph_Param_AsYAxis: return a.ParamAsYAxis == b.ParamAsYAxis;
    // A key without a comparison of its own counts as equal, so it never stops a data set from
    // joining a graph.
    default: return true;
  }
}

bool TWekCtrlBase::SameXAxisSettings(const TWekCtrlBase& Other, bool IgnoreRange) const {
  for (int32_t key : {wk_Graph_xAxis_Units, wk_Graph_xAxis_Legend, wk_Graph_xAxis_Range, wk_Graph_xAxis_Type}) {
    if (IgnoreRange && key == wk_Graph_xAxis_Range) continue;
    // Only keys given in this object are compared, whatever the state in Other. The result
    // therefore depends on which of the two objects is asked.
    if (GivenForComparison(key) && !SameKeyValue(key, Other)) return false;
  }
  return true;
}

bool TWekCtrlBase::SameGraphSettings(const TWekCtrlBase& Other, bool IgnoreRanges) const {
  // Keys 99 and 103 are not in the list, so a difference in them has no effect. A graph key added
  // to SameKeyValue must be added here as well to count.
  static constexpr int32_t kKeys[] = {98, 100, 101, 102, 104, 105, 106, 107, 108, 109,
                                      110, 111, 112, 113, 114, 115, 116, 117, 118};
  for (int32_t key : kKeys) {
    if (IgnoreRanges && (key == wk_Graph_xAxis_Range || key == wk_Graph_yAxis_Range || key == wk_Graph_zAxis_Range))
      continue;
    if (GivenForComparison(key) && !SameKeyValue(key, Other)) return false;
  }
  return true;
}

bool TWekCtrlBase::SameDataKind(const TWekDataRec& Other) const {
  // This compares how the numbers are to be read, not what they measure: units, domain, level type
  // and reference may differ.
  return Data.IsComplex == Other.IsComplex && Data.Format == Other.Format && Data.IsContPhase == Other.IsContPhase &&
         Data.PhaseAngularFormat == Other.PhaseAngularFormat && Data.IsDateAbscissa == Other.IsDateAbscissa;
}

bool TWekCtrlBase::SameCurveScalingKind(const TDataKindRec& DataKind) const {
  const TDataKindRec& a = CurveScaling.DataKind;
  return a.Domain == DataKind.Domain && a.DBLevelType == DataKind.DBLevelType &&
         std::memcmp(&a.Reference, &DataKind.Reference, sizeof(double)) == 0;
}

}  // namespace kelo
