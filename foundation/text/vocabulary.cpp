/*
 * Translates small integer codes into fixed words and back. The position of a word in its table is
 * its code, so the order of the entries is part of the data format. Writing a code outside a table
 * gives an empty text; reading compares with EqualText and ends in Unknown, which raises or falls
 * back to 0. Since 0 is also a regular code, a caller who must tell the two apart has to ask for
 * the exception.
 */
#include "foundation/text/vocabulary.h"

#include <array>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/text/strings.h"

namespace kelo {

// Ends in a blank because the name of the vocabulary is appended, as in "Formatting error Bode
// types".
const char* const SFormattingError = "Formatting error ";

namespace {

// The counts fix the table sizes. A surplus entry does not compile, but a missing one leaves a
// null pointer at the end, so count and entries must change together.
constexpr int32_t ScaleTypeCount = 13;
constexpr int32_t BodeTypeCount = 10;
constexpr int32_t DBLevelTypeCount = 8;
constexpr int32_t DomainTextCount = 6;
constexpr int32_t IsoBandSeriesCount = 5;

constexpr std::array<const char*, ScaleTypeCount> kAxisCodes = {
    "lin", "log", "lig", "lon", "rat", "rne", "oct", "one", "Po4", "Ro4", "lib", "liz", "date"};
// Runs parallel to kAxisCodes: ScaleTypeFromText accepts either word at an index and returns that
// index for both.
constexpr std::array<const char*, ScaleTypeCount> kScaleNames = {
    "Linear",           "Logarithmic (+)",    "ArSinh (lin-log)",   "Logarithmic (-)", "Log const ratio (+)",
    "Log const ratio (-)", "Log iso bands (+)", "Log iso bands (-)", "Distortion begin", "Distortion end",
    "Linear binary",    "Linear zero",        "Date"};

constexpr std::array<const char*, BodeTypeCount> kBodeKeywords = {
    "Real", "Ampl", "Mag", "LeveldB", "Imag", "Phase", "Complex", "Ampl_Phase", "Mag_Phase", "LeveldB_Phase"};
constexpr std::array<const char*, BodeTypeCount> kBodeNames = {
    "Real",  "Amplitude",        "Amplitude log",     "Level dB",           "Imaginary",
    "Phase", "Real + Imaginary", "Amplitude + Phase", "Amplitude log + Phase", "Level dB + Phase"};

// Keyword identifies a level type; Name does not, as both impedance rows share it and differ in
// their formulas.
struct DBLevelInfo {
  const char* Keyword;
  const char* Name;
  const char* Formula;
  const char* FormulaRef;
};
constexpr std::array<DBLevelInfo, DBLevelTypeCount> kDBLevels = {{
    {"Peak", "Peak", "20log[V]", "20log[V/Ref]"},
    {"Rms", "Rms", "20log[V/1.4]", "20log[V/(1.4*Ref)]"},
    {"Power", "Power", "10log[P]", "10log[P/Ref]"},
    {"SoundPressure", "Sound pressure", "20log[p/(1.4*20uPa)]", "20log[p/(1.4*20uPa*Ref)]"},
    {"SoundPower", "Sound power", "10log[P/1pW]", "10log[P/(1pW*Ref)]"},
    {"Impedance10", "Impedance", "10log[Z]", "10log[Z/Ref]"},
    {"Impedance20", "Impedance", "20log[Z]", "20log[Z/Ref]"},
    {"Intensity1m", "Intensity at r=1m", "10log[P/(4pi*1m2*1pW/m2)]", "10log[P/(4pi*1m2*1pW/m2*Ref)]"},
}};

constexpr std::array<const char*, DomainTextCount> kDomains = {"Other",    "Time",     "Frequency",
                                                               "Excursion", "Velocity", "Acceleration"};
// DomainFromText searches this many leading entries. The later ones can be written by DomainText
// but count as unknown when read, so the readable words must stay in front.
constexpr int32_t kReadableDomains = 3;
constexpr std::array<const char*, 3> kCoordSystems = {"Cartesian", "Spherical", "Cylindrical"};
constexpr std::array<const char*, 3> kLayoutUnits = {"Millimeter", "Inch", "Pixel"};
constexpr std::array<const char*, 3> kAngleUnits = {"degree", "radiant", "cycles"};
// Same split as for the domains: "cycles" is written but not read.
constexpr int32_t kReadableAngleUnits = 2;
constexpr std::array<const char*, IsoBandSeriesCount> kIsoBands = {"Octave", "1/3 (R10)", "1/6 (R20)",
                                                                   "1/12 (R40)", "1/24 (R80)"};
// Mode 0 has an empty name, so the result for it equals that for an index out of range.
constexpr std::array<const char*, 9> kRoundingModes = {
    "", "1, 2, 3, ...", "1, 2, 5, ...", "1, 10, 100, ...", "Octave", "Octave 1/3", "Octave 1/6", "Octave 1/12",
    "Octave 1/24"};

template <size_t N>
std::string Pick(const std::array<const char*, N>& table, int32_t index) {
  // The negative test comes before the cast to an unsigned type; N follows from the table passed
  // in, so the bound cannot drift from it.
  if (index < 0 || static_cast<size_t>(index) >= N) return "";
  return table[static_cast<size_t>(index)];
}

// The common end of the searches; vocabulary appears only in the message.
int32_t Unknown(bool raise, const char* vocabulary) {
  if (raise) throw Exception(std::string(SFormattingError) + vocabulary);
  return 0;
}

// The count is separate from the table so that a caller can limit the search to the leading
// entries. It must not exceed the table's length.
int32_t Find(const char* const* table, int32_t count, const std::string& s, bool raise, const char* vocabulary) {
  for (int32_t i = 0; i < count; ++i)
    if (EqualText(table[i], s)) return i;
  return Unknown(raise, vocabulary);
}

std::string Caption(int32_t l, const std::string& sep, bool withRef) {
  if (l < 0 || l >= DBLevelTypeCount) return "";
  const DBLevelInfo& info = kDBLevels[static_cast<size_t>(l)];
  // For l = 1 and ": " as separator this gives "Rms: 20log[V/1.4]", or "Rms: 20log[V/(1.4*Ref)]"
  // with the reference.
  return std::string(info.Name) + sep + (withRef ? info.FormulaRef : info.Formula);
}

}  // namespace

std::string AxisTypeCode(int32_t T) { return Pick(kAxisCodes, T); }
std::string ScaleTypeText(int32_t T) { return Pick(kScaleNames, T); }
std::string BodeTypeKeyword(int32_t B) { return Pick(kBodeKeywords, B); }
std::string BodeTypeText(int32_t B) { return Pick(kBodeNames, B); }

std::string DBLevelTypeKeyword(int32_t L) {
  return (L >= 0 && L < DBLevelTypeCount) ? kDBLevels[static_cast<size_t>(L)].Keyword : "";
}

std::string DBLevelTypeName(int32_t L) {
  return (L >= 0 && L < DBLevelTypeCount) ? kDBLevels[static_cast<size_t>(L)].Name : "";
}

std::string DBLevelTypeCaption(int32_t L, const std::string& Sep) { return Caption(L, Sep, false); }
std::string DBLevelTypeCaptionRef(int32_t L, const std::string& Sep) { return Caption(L, Sep, true); }

std::string DomainText(int32_t D) { return Pick(kDomains, D); }
std::string CoordSystemText(int32_t System) { return Pick(kCoordSystems, System); }
std::string LayoutUnitText(int32_t Unit) { return Pick(kLayoutUnits, Unit); }
std::string AngleUnitText(int32_t Unit) { return Pick(kAngleUnits, Unit); }
std::string IsoBandName(int32_t Series) { return Pick(kIsoBands, Series); }
std::string RoundingModeName(int32_t Mode) { return Pick(kRoundingModes, Mode); }

std::string BoolText(bool Value, bool Words) {
  if (Words) return Value ? "true" : "false";
  return Value ? "1" : "0";
}

int32_t ScaleTypeFromText(const std::string& S, bool RaiseOnError) {
  for (int32_t i = 0; i < ScaleTypeCount; ++i) {
    // Code and display name are both accepted, so "log" and "Logarithmic (+)" each give 1.
    if (EqualText(kAxisCodes[static_cast<size_t>(i)], S) || EqualText(kScaleNames[static_cast<size_t>(i)], S))
      return i;
  }
  return Unknown(RaiseOnError, "Axis types");
}

int32_t BodeTypeFromKeyword(const std::string& S, bool RaiseOnError) {
  return Find(kBodeKeywords.data(), BodeTypeCount, S, RaiseOnError, "Bode types");
}

int32_t DBLevelTypeFromKeyword(const std::string& S, bool RaiseOnError) {
  for (int32_t i = 0; i < DBLevelTypeCount; ++i)
    if (EqualText(kDBLevels[static_cast<size_t>(i)].Keyword, S)) return i;
  return Unknown(RaiseOnError, "dB-Level types");
}

// Builds each caption anew and compares it whole, so Sep must be the one used for writing.
// Captions with a reference are not recognised. The formula is what separates the two impedance
// types.
int32_t DBLevelTypeFromCaption(const std::string& S, const std::string& Sep, bool RaiseOnError) {
  for (int32_t i = 0; i < DBLevelTypeCount; ++i)
    if (EqualText(Caption(i, Sep, false), S)) return i;
  return Unknown(RaiseOnError, "dB-Level types");
}

int32_t DomainFromText(const std::string& S, bool RaiseOnError) {
  return Find(kDomains.data(), kReadableDomains, S, RaiseOnError, "Domain type");
}

int32_t CoordSystemFromText(const std::string& S, bool RaiseOnError) {
  return Find(kCoordSystems.data(), static_cast<int32_t>(kCoordSystems.size()), S, RaiseOnError, "Coordinate type");
}

int32_t AngleUnitFromText(const std::string& S, bool RaiseOnError) {
  return Find(kAngleUnits.data(), kReadableAngleUnits, S, RaiseOnError, "deg rad");
}

bool BoolFromText(const std::string& S, bool Strict) {
  if (!S.empty()) {
    // Only the first character is tested for digits, so "10" reads as true and "0.5" as false. The
    // check for an empty text above keeps S[0] valid.
    if (EqualText(S, "true") || S[0] == '1') return true;
    if (EqualText(S, "false") || S[0] == '0') return false;
  }
  // Empty and unrecognised texts both arrive here; without Strict they read as false.
  if (Strict) throw Exception(std::string(SFormattingError) + "false true");
  return false;
}

}  // namespace kelo
