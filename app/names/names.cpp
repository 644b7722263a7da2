/*
 * Turns the program's numeric codes into display texts and builds window titles and captions from
 * them. Further functions bring normalization choices into their permitted sets, merge and mirror
 * value ranges, and work out which level type, reference and domain a processing result has.
 * Nearly all are free functions that keep no state and hand results back through reference
 * parameters; the update address is the exception in that it reads the user's settings.
 */
#include "app/names/names.h"

#include <algorithm>
#include <cstdio>

#include "curvedata/model/curve_list.h"
#include "curvedata/model/graph_curve.h"
#include "foundation/core/utils.h"
#include "foundation/files/settings.h"

namespace kelo {

namespace {

// The position in the table is the code, so the order must follow the kind constants. An entry
// missing at the end would be a null pointer, from which tableText cannot build a string.
constexpr std::array<const char*, ProcessingKindCount> kProcessingKindNames = {
    "Original",          "Windowed part",     "Calc curves n->1", "Calc x-axis",       "Combining curves",
    "Make complex",      "Smoothing response", "Lin smoothing",   "Fourier general",   "Energy time curve",
    "Minimum phase",     "Excess phase",      "Group delay",      "Continuous phase",  "Decay spectrum",
    "Calc curves n->n",  "Mirror data",       "Make scalar",      "Normalization",     "Fourier response",
    "Calc y-axis",       "Resampling",        "Smoothing",        "Trend Analysis",    "Splicing",
    "Calc abscissa",     "Calc coordinates",  "Ballon Assembler"};

constexpr std::array<const char*, WindowKindCount> kWindowKindNames = {
    "Cartesian", "Contour", "Dyn Drv Param", "Polar", "Balloon", "Editor", "Script"};

constexpr std::array<const char*, 2> kAxisNames = {"x-axis", "y-axis"};

constexpr std::array<const char*, NormTargetCount> kNormTargetNames = {
    "To x-axis",          "To y-axis",           "To point values",         "To curve in x-graph",
    "To curve in y-graph", "To original curve",  "To global max amplitude", "To curve max amplitude",
    "To y-max amplitude", "To global mean value"};

constexpr std::array<const char*, 4> kScalingNames = {"no scaling", "upper scaled", "lower scaled", "both scaled"};

template <size_t N>
std::string tableText(const std::array<const char*, N>& Table, int32_t Index) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one. Codes outside the table give an empty text.
  if (Index < 0 || static_cast<size_t>(Index) >= N) return {};
  return Table[static_cast<size_t>(Index)];
}

constexpr const char* kCopyMark = " - Copy";
constexpr const char* kConvertedFrom = "Converted from ";

bool isOneOf(int32_t V, std::initializer_list<int32_t> Set) {
  return std::find(Set.begin(), Set.end(), V) != Set.end();
}

}  // namespace

const std::array<const char*, 13> FormulaVariableNames = {
    "x", "y", "x, y", "r", "phi", "phi", "Absc, r, theta, phi", "z", "x, z", "x, y, z", "Absc", "r, theta, phi",
    "Value"};

void GetProcessingKindName(int32_t Kind, std::string& Text) { Text = tableText(kProcessingKindNames, Kind); }
void GetWindowKindName(int32_t Kind, std::string& Text) { Text = tableText(kWindowKindNames, Kind); }
void GetXYAxisName(int32_t Index, std::string& Text) { Text = tableText(kAxisNames, Index); }
void GetNormTargetName(int32_t Target, std::string& Text) { Text = tableText(kNormTargetNames, Target); }
// Unlike the getters above, which empty Text for an unknown value, this one leaves the caller's
// text as it was.
void GetScalingName(int32_t Value, std::string& Text) {
  if (Value >= 0 && Value < static_cast<int32_t>(kScalingNames.size())) Text = kScalingNames[Value];
}
std::string ProcessingKindName(int32_t Kind) { return tableText(kProcessingKindNames, Kind); }
std::string WindowKindName(int32_t Kind) { return tableText(kWindowKindNames, Kind); }

bool IsTimeResultKind(int32_t Kind) { return Kind == pk_EnergyTimeCurve; }
bool IsFrequencyResultKind(int32_t Kind) {
  return isOneOf(Kind, {pk_SmoothingResponse, pk_MinimumPhase, pk_ExcessPhase, pk_GroupDelay, pk_ContinuousPhase,
                        pk_DecaySpectrum});
}

void MakeDefaultTitle(int32_t WindowKind, int32_t N, std::string& Text) {
  Text = WindowKindName(WindowKind) + " - " + std::to_string(N);
}

// The first copy gets the bare mark and later ones count from 2: "A" gives "A - Copy", that gives
// "A - Copy2", and "A - Copy 9" gives "A - Copy 10" with its blank kept. Counting starts at the
// first mark, and text from the first character that is neither blank nor digit is dropped.
void MakeCopyCaption(const std::string& Text, std::string& Caption) {
  const size_t mark = Text.find(kCopyMark);
  if (mark == std::string::npos) {
    Caption = Text + kCopyMark;
    return;
  }
  std::string blanks;
  int64_t number = 0;
  bool hasDigits = false;
  for (size_t i = mark + std::char_traits<char>::length(kCopyMark); i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == ' ') {
      blanks += c;
    } else if (c >= '0' && c <= '9') {
      hasDigits = true;
      // The last digit accepted leaves at most 999999999999999, so adding 1 below stays far within
      // int64_t.
      if (number < 100000000000000LL) number = number * 10 + (c - '0');  // a silly run of digits stops growing
    } else {
      break;
    }
  }
  Caption = Text.substr(0, mark) + kCopyMark + blanks + std::to_string(hasDigits ? number + 1 : 2);
}

void AddConvertedFromPrefix(const std::string& Text, std::string& Caption) {
  // A text that already holds the prefix anywhere is kept, so repeated conversions do not stack
  // it.
  Caption = Text.find(kConvertedFrom) != std::string::npos ? Text : kConvertedFrom + Text;
}

void MakeComplexCaption(int32_t Mode, bool Conjugated, std::string& Text) {
  Text = ProcessingKindName(pk_MakeComplex);
  if (Mode == 0) Text += " from real+imag";
  if (Mode == 1) Text += " from ampl+phase";
  if (Conjugated) Text += " (conj)";
}

void MakeScalarCaption(int32_t Part, int32_t Mode, bool Conjugated, std::string& Text) {
  Text = ProcessingKindName(pk_MakeScalar);
  if (Part == 1) {
    if (Mode == 0) Text += " - real part";
    if (Mode == 1) Text += " - amplitude";
  } else if (Part == 2) {
    if (Mode == 0) Text += " - imag part";
    if (Mode == 1) Text += " - phase";
    // Conjugation flips the sign of the imaginary part and the phase only, so the captions of part
    // 1 do not mention it.
    if (Conjugated) Text += " (conj)";
  }
}

void FormatNormCaption(int32_t CalcType, int32_t Target, std::string& Text) {
  std::string kind;
  if (CalcType == 0) kind = ProcessingKindName(pk_Normalization);
  if (CalcType == 1) kind = "Weighting";
  std::string target;
  GetNormTargetName(Target, target);
  Text = kind + " (" + target + ")";
}

// Replaces choices the data cannot offer, leaving permitted ones alone. Complex data falls back to
// bt_Complex and other data to bt_Real when the reduced component is not in the permitted set.
void ValidateNormParams(bool IsContour, bool IsComplex, int32_t& Component, int32_t& Target) {
  const auto reduce = [](int32_t C) { return BodeTypeMagToAmpl(BodeTypePart(C, 1)); };
  if (IsComplex) {
    if (Component != bt_Complex) Component = reduce(Component);
    if (!isOneOf(Component, {bt_Ampl, bt_Phase, bt_Complex})) Component = bt_Complex;
  } else {
    Component = reduce(Component);
    if (!isOneOf(Component, {bt_Real, bt_Phase})) Component = bt_Real;
  }
  if (IsContour) {
    // A target without meaning for the graph goes to its nearest counterpart, else to 2, the point
    // values. Contours turn 5 (original curve) into 3 (curve in x-graph); other graphs turn 6
    // (global maximum) into 7 (curve maximum).
    if (!isOneOf(Target, {0, 1, 2, 3, 4, 6, 7, 8})) Target = Target == 5 ? 3 : 2;
  } else {
    if (!isOneOf(Target, {0, 2, 5, 7})) Target = Target == 6 ? 7 : 2;
  }
}

// Started is false for the first range, which is copied whole so that the accumulator's earlier
// content cannot widen the result.
void AccumulateRange(bool Started, const TRange& Range, TRange& Accumulator) {
  if (!Started) {
    Accumulator = Range;
    return;
  }
  Accumulator.Min = std::min(Accumulator.Min, Range.Min);
  Accumulator.Max = std::max(Accumulator.Max, Range.Max);
}

bool RangeHasOneSign(const TRange& Range) {
  // Zero counts for both signs, so 0 to 5 and -5 to 0 each pass, while -1 to 5 does not.
  return (Range.Min >= 0.0 && Range.Max >= 0.0) || (Range.Min <= 0.0 && Range.Max <= 0.0);
}

// Gives 1 for a range on one side of zero, 2 for one crossing zero within -90 to 90, and 0 for the
// rest, such as -100 to 50.
int32_t ClassifyMirrorRange(const TRange& Range) {
  if (RangeHasOneSign(Range)) return 1;
  if (Range.Min >= -90.0 && Range.Min < 0.0 && Range.Max > 0.0 && Range.Max <= 90.0) return 2;
  return 0;
}

TRange MirroredRange(const TRange& Range) {
  switch (ClassifyMirrorRange(Range)) {
    case 1:
      // The bound farther from zero sets both ends: 2 to 5 becomes -5 to 5, and so does -5 to -2.
      return Range.Min >= 0.0 ? TRange{-Range.Max, Range.Max} : TRange{Range.Min, -Range.Min};
    case 2:
      return TRange{-180.0, 180.0};
    default:
      return Range;
  }
}

void CurveVariableNames(const TCurveDataListBase& Curves, std::string& Text) {
  Text = "x";
  for (int32_t i = 0; i < Curves.GetCount(); ++i) Text += ", " + Curves.GetCurve(i)->Identifier;
}

// Starts from the first curve's data kind and resets each of the three fields on which a later
// curve differs. A reset field stays reset, because later curves either match the neutral value or
// reset it again. An empty list leaves the initial data kind.
void CombinedScalingInfo(const TCurveDataListBase& Curves, TDataKindRec& DataKind) {
  InitDataKind(DataKind);
  if (Curves.GetCount() == 0) return;
  Curves.GetCurve(0)->GetDataKind(DataKind);
  for (int32_t i = 1; i < Curves.GetCount(); ++i) {
    TDataKindRec k;
    Curves.GetCurve(i)->GetDataKind(k);
    if (k.DBLevelType != DataKind.DBLevelType) DataKind.DBLevelType = 0;
    if (k.Reference != DataKind.Reference) DataKind.Reference = 1.0;
    if (k.Domain != DataKind.Domain) DataKind.Domain = 0;
  }
}

// DataKind comes in with the source's values and only the fields a processing changes are
// overwritten. A Fourier transform swaps time and frequency; with another source domain it leaves
// the domain alone.
void AdaptResultDataKind(int32_t Kind, int32_t SourceDomain, int32_t CalcType, TDataKindRec& DataKind) {
  switch (Kind) {
    case pk_SmoothingResponse:
    case pk_MinimumPhase:
    case pk_ExcessPhase:
    case pk_ContinuousPhase:
    case pk_DecaySpectrum:
      DataKind.Domain = dom_Frequency;
      break;
    case pk_FourierGeneral:
    case pk_FourierResponse:
      if (SourceDomain == dom_Time) DataKind.Domain = dom_Frequency;
      else if (SourceDomain == dom_Frequency) DataKind.Domain = dom_Time;
      break;
    case pk_EnergyTimeCurve:
      DataKind.Domain = dom_Time;
      break;
    case pk_GroupDelay:
      DataKind.DBLevelType = dbl_Peak;
      DataKind.Reference = 1.0;
      DataKind.Domain = dom_Time;
      break;
    case pk_Normalization:
      // Only real normalization yields a ratio without the old reference; weighting, CalcType 1,
      // keeps level type and reference. The level types are reduced to two groups, amplitude-like
      // ones to dbl_Peak and power-like ones to dbl_Power.
      if (CalcType != 0) break;
      if (isOneOf(DataKind.DBLevelType, {dbl_Peak, dbl_Rms, dbl_SoundPressure})) DataKind.DBLevelType = dbl_Peak;
      else if (isOneOf(DataKind.DBLevelType, {dbl_Power, dbl_SoundPower, dbl_Intensity1m}))
        DataKind.DBLevelType = dbl_Power;
      DataKind.Reference = 1.0;
      break;
    default:
      break;
  }
}

void AdaptResultContourParams(int32_t Kind, int32_t SourceDomain, int32_t CalcType, bool& Flag,
                              TDataKindRec& DataKind) {
  // Kinds other than these two keep the caller's Flag.
  if (Kind == pk_GroupDelay) Flag = false;
  if (Kind == pk_DecaySpectrum) Flag = true;
  AdaptResultDataKind(Kind, SourceDomain, CalcType, DataKind);
}

bool IsEditorCopyTag(int32_t Tag) { return Tag >= 100 && Tag <= 102; }

int32_t EditorCopyMode(int32_t Tag) {
  switch (Tag) {
    case 100:
    case 200: return 3;
    case 101: return 1;
    case 102: return 2;
    default: return 0;
  }
}

const char* const DefaultUpdateInfoAddress = "https://www.tumlex.example/kelo/kelo_update.ini";

void GetUpdateInfoAddress(std::string& Text) {
  // Cleared first so that a failed read ends at the default below and not at the caller's old
  // text.
  Text.clear();
  try {
    Text = OpenUserIniFile()->ReadString("Program", "UpdateInfoAddress", "");
  } catch (const std::exception&) {
  }
  if (Text.empty()) Text = DefaultUpdateInfoAddress;
}

bool ProcessingKindNeedsDomain(int32_t Kind) {
  switch (Kind) {
    case pk_SmoothingResponse:
    case pk_EnergyTimeCurve:
    case pk_MinimumPhase:
    case pk_ExcessPhase:
    case pk_GroupDelay:
    case pk_DecaySpectrum:
    case pk_FourierResponse:
      return true;
    default:
      return false;
  }
}

}  // namespace kelo
