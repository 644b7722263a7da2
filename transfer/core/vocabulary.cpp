/*
 * Maps the import settings' numeric codes to words and back, and reads and writes the text forms
 * of dates, times, numbers and quoted values. Word lookups go through two templates over constant
 * tables in which an entry's position is its code. Item text goes from TryReadItemNumber, which
 * cuts off a trailing remark, to TryReadNumber, which settles the decimal mark; items that stand
 * for infinity, NaN or no value have tests of their own. The process-wide record behind
 * ImportPrefs supplies default separators, date order and impedance level type, so results that
 * use it depend on when they are asked for.
 */
#include "transfer/core/vocabulary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// The position of a word is its df_ code, so this table and kDataFormatLong must keep the order of
// those constants. The fixed size rejects a surplus entry at compile time, but a missing one would
// leave a null pointer for NameOf to read.
constexpr const char* kDataFormats[DataFormatCount] = {
    "", "Real", "Real_Rms", "LeveldB", "Complex", "Complex_Rms", "Ampl_Phase", "Ampl_Rms_Phase", "LeveldB_Phase"};
constexpr const char* kDataFormatLong[DataFormatCount] = {"",
                                                          "Real (peak)",
                                                          "Real (rms)",
                                                          "Level dB",
                                                          "Real + Imaginary (peak)",
                                                          "Real + Imaginary (rms)",
                                                          "Ampl + Phase (peak)",
                                                          "Ampl + Phase (rms)",
                                                          "Level dB + Phase"};
constexpr const char* kFileTypes[] = {"Text", "Proprietary"};
constexpr const char* kLastLineModes[] = {"BeginFile", "EndFile"};
constexpr const char* kSortOrders[] = {"AscendingText", "DescendingText", "AscendingNum", "DescendingNum"};
constexpr const char* kNumFormats[] = {"Double", "Single"};
constexpr const char* kMatrixFormats[] = {"Rows", "Columns"};
constexpr const char* kSingleColModes[] = {"AutoAbsc", "FirstDelta", "JustAbsc"};
// The empty first word makes empty text a match for code 0, even in a strict lookup; kDataFormats
// works the same way.
constexpr const char* kLogParamTypes[] = {"", "Coord", "Driving", "Param", "Date"};
// Parallel to kDatePatterns: the same DateFormat code indexes both, so a new order of day, month
// and year needs an entry at the same place in each.
constexpr const char* kDateFormats[] = {"DMY", "MDY", "YMD"};
constexpr const char* kDatePatterns[] = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd"};
constexpr const char* kCommands[] = {"None", "Delete", "Reset", "NoInheritance"};
constexpr const char* kSides[] = {"Left", "Right"};
constexpr const char* kGraphTypeChoices[] = {"(Auto)", "Cartesian", "Polar", "Contour"};
constexpr const char* kExportFormats[] = {"KeloText", "KeloStream", "MatLab", "PlainText"};
constexpr const char* kDataSources[] = {"File", "Clipboard", "Interface"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// N is deduced from the table, so the bound follows when a word is added. A code outside the table
// gives an empty string; V is tested for being negative before the cast, which would turn -1 into
// a huge index.
template <size_t N>
std::string NameOf(const char* const (&List)[N], int32_t V) {
  return (V >= 0 && static_cast<size_t>(V) < N) ? List[V] : std::string();
}

// The code is the position of the first word that EqualText accepts. Unknown text gives 0 when not
// strict, so a caller can't tell it from a real match of the first word; strict callers get an
// Exception carrying Error.
template <size_t N>
int32_t Lookup(const char* const (&List)[N], const std::string& Text, bool Strict, const std::string& Error) {
  for (size_t i = 0; i < N; ++i)
    if (EqualText(List[i], Text)) return static_cast<int32_t>(i);
  if (Strict) throw Exception(Error);
  return 0;
}

// The cast keeps bytes from 0x80 up, such as parts of UTF-8 characters, from comparing as negative
// and passing for blanks. A zero byte is no blank here, while TrimView does strip it.
bool IsBlankCode(char C) { return static_cast<unsigned char>(C) >= 1 && static_cast<unsigned char>(C) <= 32; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

// ---------------------------------------------------------------- word lists

std::string DataFormatName(int32_t F) { return NameOf(kDataFormats, F); }
std::string DataFormatLongName(int32_t F) { return NameOf(kDataFormatLong, F); }
std::string DataSourceName(int32_t S) { return NameOf(kDataSources, S); }
std::string FileTypeName(int32_t T) { return NameOf(kFileTypes, T); }
std::string LastLineModusName(int32_t M) { return NameOf(kLastLineModes, M); }
std::string SortOrderName(int32_t O) { return NameOf(kSortOrders, O); }
std::string NumFormatName(int32_t F) { return NameOf(kNumFormats, F); }
std::string MatrixFormatName(int32_t F) { return NameOf(kMatrixFormats, F); }
std::string SingleColDataTypeName(int32_t M) { return NameOf(kSingleColModes, M); }
std::string LogParamTypeName(int32_t T) { return NameOf(kLogParamTypes, T); }
std::string DateFormatName(int32_t F) { return NameOf(kDateFormats, F); }
std::string CommandName(int32_t C) { return NameOf(kCommands, C); }
std::string SideName(int32_t S) { return NameOf(kSides, S); }
std::string GraphTypeChoiceName(int32_t C) { return NameOf(kGraphTypeChoices, C); }
std::string ExportFormatName(int32_t F) { return NameOf(kExportFormats, F); }

int32_t ParseDataFormat(const std::string& Text, bool Strict) {
  // "Ampl" is an extra name for df_Real in lenient parsing only; a strict caller gets the
  // exception, since the word isn't in the table.
  if (!Strict && EqualText(Text, "Ampl")) return df_Real;
  return Lookup(kDataFormats, Text, Strict, std::string(SFormattingError) + "Data Format types");
}
int32_t ParseLastLineModus(const std::string& Text, bool Strict) {
  return Lookup(kLastLineModes, Text, Strict, "LastLineModus");
}
int32_t ParseNumFormat(const std::string& Text, bool Strict) {
  return Lookup(kNumFormats, Text, Strict, "Stream_NumFormat");
}
int32_t ParseMatrixFormat(const std::string& Text, bool Strict) {
  return Lookup(kMatrixFormats, Text, Strict, "Stream_MatrixFormat");
}
int32_t ParseSingleColDataType(const std::string& Text, bool Strict) {
  return Lookup(kSingleColModes, Text, Strict, "SingleColDataType");
}
int32_t ParseLogParamType(const std::string& Text, bool Strict) {
  return Lookup(kLogParamTypes, Text, Strict, "Log_ParamType");
}
int32_t ParseDateFormat(const std::string& Text, bool Strict) {
  return Lookup(kDateFormats, Text, Strict, "DateFormat");
}
int32_t ParseGraphTypeChoice(const std::string& Text, bool Strict) {
  return Lookup(kGraphTypeChoices, Text, Strict, "WekGraphType");
}
int32_t ParseCommand(const std::string& Text, bool Strict) { return Lookup(kCommands, Text, Strict, "Command"); }

// ---------------------------------------------------------------- data formats

int32_t FormatToDisplayType(int32_t F) {
  switch (F) {
    case df_LeveldB: return bt_LeveldB;
    case df_Complex:
    case df_Complex_Rms: return bt_Complex;
    case df_Ampl_Phase:
    case df_Ampl_Rms_Phase: return bt_Ampl_Phase;
    case df_LeveldB_Phase: return bt_LeveldB_Phase;
    default: return bt_Real;
  }
}

// Undoes FormatToDisplayType only with the help of Rms, because a display type doesn't record it.
// Not every type comes back: bt_Phase becomes df_Real, which displays as bt_Real, and bt_Mag_Phase
// comes back as bt_Ampl_Phase.
int32_t DisplayTypeToFormat(int32_t DisplayType, bool Rms) {
  // The format names what the numbers are: rms numbers carry an rms format (an import
  // multiplies them by the square root of 2 again), a phase and a level are never rms.
  switch (DisplayType) {
    case bt_LeveldB: return df_LeveldB;
    case bt_Complex: return Rms ? df_Complex_Rms : df_Complex;
    case bt_Phase: return df_Real;
    case bt_Ampl_Phase:
    case bt_Mag_Phase: return Rms ? df_Ampl_Rms_Phase : df_Ampl_Phase;
    case bt_LeveldB_Phase: return df_LeveldB_Phase;
    default: return Rms ? df_Real_Rms : df_Real;
  }
}

// Bytes per number for the codes of kNumFormats: 8 for "Double", 4 for "Single", 0 for an unknown
// code, which a caller must not divide by.
int32_t NumberSizeOf(int32_t NumFormat) { return NumFormat == 0 ? 8 : NumFormat == 1 ? 4 : 0; }

// ---------------------------------------------------------------- dates

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of a year.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor; yoe then
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 gives the days before that month: 0 for March, 31
  // for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 itself: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 584388 + 135080
  // - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras and years that begin in March; the two must be
// changed together.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of doe before dividing by 365, so that the last day of a leap year
  // isn't counted into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Turns the month counted from March back into 1 to 12: mp 0 to 9 are March to December, 10 and
  // 11 are January and February, which the next line moves into the following calendar year.
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

constexpr int64_t kUnixEpochSerial = 25569;  // 1970-01-01 as days since 1899-12-30

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The year in the local time zone; tm_year counts from 1900.
int32_t CurrentYear() {
  const std::time_t t = std::time(nullptr);
  std::tm tmv{};
  localtime_r(&t, &tmv);
  return tmv.tm_year + 1900;
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// An unsigned decimal of at most MaxDigits digits; the whole text.
bool ReadUInt(std::string_view s, int32_t MaxDigits, int32_t& v) {
  // The digit limit also keeps v from overflowing: callers ask for at most 4 digits. Signs and
  // blanks are refused, and leading zeros count as digits. When false comes back, v may hold the
  // digits read so far.
  if (s.empty() || static_cast<int32_t>(s.size()) > MaxDigits) return false;
  v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Returns 0 for a month outside 1 to 12 or a year outside 1 to 9999, which EncodeDateChecked
// relies on to refuse such dates.
int32_t DaysInMonth(int32_t Year, int32_t Month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12) return 0;
  return kDays[Month - 1] + ((Month == 2 && IsLeap(Year)) ? 1 : 0);
}

bool EncodeDateChecked(int32_t Year, int32_t Month, int32_t Day, TDateTime& Result) {
  // DaysInMonth gives 0 for an invalid year or month, so this one test rejects those as well as a
  // day too large, and Result stays untouched.
  if (Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  // Shifts from the Unix epoch to days since 1899-12-30: 1970-01-01 is 0 + 25569, and 1970-01-02
  // is 25570.
  Result = static_cast<double>(DaysFromCivil(Year, Month, Day) + kUnixEpochSerial);
  return true;
}

std::string DateText(TDateTime Value) {
  // Must come before the cast below: converting NaN, an infinity or a huge double to an integer is
  // undefined. The limit also keeps the year short enough for the buffer.
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return std::string();
  int64_t y = 0, m = 0, d = 0;
  // The floor drops the time of day: 25569.75 becomes 25569, which is day 0 and prints as
  // 01-Jan-1970.
  CivilFromDays(static_cast<int64_t>(std::floor(Value)) - kUnixEpochSerial, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", static_cast<int>(d), kMonths[m - 1], static_cast<int>(y));
  return buf;
}

std::string DateFormatPattern(int32_t DateFormat) { return NameOf(kDatePatterns, DateFormat); }

// Only the first character of a setting counts; an empty setting falls back to the shared import
// preferences. TimeSeparatorChar follows the same rule.
char DateSeparatorChar(std::string_view Text) { return Text.empty() ? ImportPrefs().DateSeparator : Text[0]; }
char TimeSeparatorChar(std::string_view Text) { return Text.empty() ? ImportPrefs().TimeSeparator : Text[0]; }

// Splits at the separator into two or three digit groups, assigns them by S.DateFormat and leaves
// the calendar check to EncodeDateChecked. Result is written only on success. A separator of 0
// means that none is set, and no text is then a date.
bool TryParseDate(std::string_view Text, const TWekDateSettings& S, TDateTime& Result) {
  std::string_view t = TrimView(Text);
  if (t.empty() || S.DateSeparator == 0) return false;
  int32_t parts[3] = {0, 0, 0};
  int32_t digits[3] = {0, 0, 0};
  int32_t n = 0;
  size_t pos = 0;
  while (true) {
    const size_t next = t.find(S.DateSeparator, pos);
    const std::string_view part = t.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    // The test for a fourth part must come first, since parts[n] would lie past the array when n
    // is 3. Empty parts, as in "1//2", fail in ReadUInt.
    if (n == 3 || !ReadUInt(part, 4, parts[n])) return false;
    // The number of digits typed is kept because it decides whether a year is abbreviated: "85"
    // is, "0085" is the year 85.
    digits[n] = static_cast<int32_t>(part.size());
    ++n;
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  if (n < 2) return false;
  int32_t y = 0, m = 0, d = 0, yDigits = 4;
  if (n == 3) {
    switch (S.DateFormat) {
      case dfmt_MDY: m = parts[0]; d = parts[1]; y = parts[2]; yDigits = digits[2]; break;
      case dfmt_YMD: y = parts[0]; m = parts[1]; d = parts[2]; yDigits = digits[0]; break;
      default: d = parts[0]; m = parts[1]; y = parts[2]; yDigits = digits[2]; break;
    }
    if (yDigits <= 2) {
      // Two-digit years fall within 50 years of the present.
      const int32_t now = CurrentYear();
      // The window runs from 50 years back to 49 years ahead. In 2030 it starts at 1980: 85
      // becomes 1985 and stays, while 12 becomes 1912, which lies before the window, and so 2012.
      const int32_t windowStart = now - 50;
      y += windowStart / 100 * 100;
      if (y < windowStart) y += 100;
    }
  } else {
    // Two parts are a day and a month of the current year, so 29 February is accepted only while
    // that year is a leap year. The order of the two follows the format, year first counting as
    // month before day.
    y = CurrentYear();
    if (S.DateFormat == dfmt_MDY || S.DateFormat == dfmt_YMD) {
      m = parts[0];
      d = parts[1];
    } else {
      d = parts[0];
      m = parts[1];
    }
  }
  return EncodeDateChecked(y, m, d, Result);
}

// Gives the time as a fraction of a day, so that it can be added to a date: 6:00 is 0.25, and "3
// pm" is 15:00 or 0.625. Result is written only when the whole text is valid.
bool TryParseTime(std::string_view Text, const TWekDateSettings& S, TDateTime& Result) {
  std::string_view t = TrimView(Text);
  int32_t ampm = 0;  // 1 am, 2 pm
  if (t.size() >= 2) {
    const std::string_view tail = t.substr(t.size() - 2);
    if (EqualText(tail, "am")) ampm = 1;
    else if (EqualText(tail, "pm")) ampm = 2;
    // Trimmed again because a blank may stand between the time and its am/pm mark.
    if (ampm) t = TrimView(t.substr(0, t.size() - 2));
  }
  if (t.empty() || S.TimeSeparator == 0) return false;
  int32_t f[3] = {0, 0, 0};
  int32_t n = 0, ms = 0;
  size_t pos = 0;
  while (true) {
    const size_t next = t.find(S.TimeSeparator, pos);
    std::string_view part = t.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    if (n == 3) return false;
    // A fraction is looked for only in the third and last part, so "10:30.5" fails in ReadUInt.
    if (n == 2 && next == std::string_view::npos) {
      const size_t dot = part.find('.');
      if (dot != std::string_view::npos) {
        if (!ReadUInt(part.substr(dot + 1), 3, ms)) return false;
        const size_t msDigits = part.size() - dot - 1;
        // Pads to three digits, since the fraction is in decimal places of a second: "5" gives 500
        // ms, "25" gives 250, "025" gives 25.
        for (size_t k = msDigits; k < 3; ++k) ms *= 10;
        part = part.substr(0, dot);
      }
    }
    if (!ReadUInt(part, 2, f[n])) return false;
    ++n;
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  // A bare number is no time unless am/pm follows it.
  if (n == 1 && !ampm) return false;
  int32_t h = f[0];
  if (ampm) {
    // With am/pm, hours run from 1 to 12. Twelve is the odd one: 12:30 am becomes 0:30 and 12:30
    // pm stays 12:30, while 1 pm becomes 13.
    if (h < 1 || h > 12) return false;
    if (ampm == 1 && h == 12) h = 0;
    if (ampm == 2 && h != 12) h += 12;
  }
  if (h > 23 || f[1] > 59 || f[2] > 59) return false;
  Result = (h * 3600000.0 + f[1] * 60000.0 + f[2] * 1000.0 + ms) / 86400000.0;
  return true;
}

// ---------------------------------------------------------------- preferences

TWekImportPrefRec& ImportPrefs() {
  static TWekImportPrefRec prefs;
  return prefs;
}

void ResetImportPreferences() { ImportPrefs() = TWekImportPrefRec{}; }

// A snapshot of the preferences at the time of the call; later changes to them don't reach it.
TWekDateSettings ImportPrefDateSettings() {
  const TWekImportPrefRec& p = ImportPrefs();
  return TWekDateSettings{p.DateSeparator, p.TimeSeparator, p.DateFormat};
}

int32_t DefaultImpedanceLevelType() {
  return ImportPrefs().Default_LevelImpType == 1 ? dbl_Impedance20 : dbl_Impedance10;
}

// ---------------------------------------------------------------- records

void InitInterpreterRecord(TWekInterpreterRec& R) {
  // The whole record is reset first, then takes the date settings now in force; in the other order
  // the reset would wipe them.
  R = TWekInterpreterRec{};
  R.Date = ImportPrefDateSettings();
}

void InitLogRecord(TWekLogFileFormatRec& R) { R = TWekLogFileFormatRec{}; }

namespace {
// A scale of 0 counts as not set, like 1: it doesn't make the stretch active. Any shift other than
// 0 does.
bool StretchActive(double Scale, double Shift) { return Shift != 0.0 || (Scale != 0.0 && Scale != 1.0); }
}  // namespace

// Derives the Active flags from the values, overwriting what they held, so it has to run again
// after a value changes. V is active for a dB offset alone, too.
void NormalizeScalingRecord(TWekScalingRec& R) {
  R.X.Active = StretchActive(R.X.Scale, R.X.Shift);
  R.Y.Active = StretchActive(R.Y.Scale, R.Y.Shift);
  R.V.Active = StretchActive(R.V.Scale, R.V.Shift) || R.V.dB != 0.0;
  R.Phase.Active = R.Phase.Delay != 0.0 || R.Phase.Distance != 0.0 || R.Phase.Angle != 0.0;
  // Catches zero and negative references as well as vanishing ones and puts the neutral 1.0 in
  // their place.
  if (R.DataKind.Reference < 1e-100) R.DataKind.Reference = 1.0;
}

void NormalizeDataRecord(TWekDataRec& R) {
  // IsComplex must be brought up to date before the next line, which reads it: the
  // continuous-phase flag survives only for formats that are both polar and complex.
  R.IsComplex = IsComplexFormat(R.Format);
  if (!(IsPolarFormat(R.Format) && R.IsComplex)) R.IsContPhase = false;
  if (R.DataKind.Reference < 1e-100) R.DataKind.Reference = 1.0;
}

// Both bounds are exclusive, so a full circle from 0 to 360 is not accepted. The order of Min and
// Max doesn't matter.
bool IsAngularRange(const TRange& R) {
  const double w = std::fabs(R.Max - R.Min);
  return w > 1.0 && w < 360.0;
}

// ---------------------------------------------------------------- text routines

std::string JoinFirstLines(const TStringVector& Lines, int32_t N) {
  std::string out;
  // A negative N is turned into 0 before the cast, and N is capped at the lines there are. The
  // "..." is added in any case, even when no line was left out.
  const size_t n = N < 0 ? 0 : std::min(static_cast<size_t>(N), Lines.size());
  for (size_t i = 0; i < n; ++i) {
    out += Lines[i];
    out += "\r\n";
  }
  out += "...";
  return out;
}

// Items are separated by commas or blanks, and double quotes hold an item together. The text a, "b
// ""c""", gives three items: a, then b "c", then an empty one for the trailing comma. A leading
// comma likewise gives an empty first item, while empty or blank text gives no items.
TStringVector SplitCommaText(std::string_view Text) {
  TStringVector items;
  size_t i = 0;
  const size_t n = Text.size();
  auto skipBlanks = [&] {
    while (i < n && static_cast<unsigned char>(Text[i]) <= 32) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    // Quotes count only at the start of an item; elsewhere they are ordinary characters. After the
    // closing quote, anything up to the next comma or blank is dropped. Without a closing quote
    // the item runs to the end of the text.
    if (Text[i] == '"') {
      ++i;
      while (i < n) {
        if (Text[i] == '"') {
          if (i + 1 < n && Text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Text[i++];
      }
      while (i < n && Text[i] != ',' && static_cast<unsigned char>(Text[i]) > 32) ++i;
    } else {
      while (i < n && Text[i] != ',' && static_cast<unsigned char>(Text[i]) > 32) item += Text[i++];
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (i < n && Text[i] == ',') {
      ++i;
      skipBlanks();
      if (i >= n) items.emplace_back();  // a trailing comma ends with an empty item
    }
  }
  return items;
}

void SplitSingleLineAsCommaText(TStringVector& Lines) {
  if (Lines.size() != 1) return;
  // Split into a separate vector first, because the items are read from Lines[0]. A single empty
  // line leaves Lines with no entries.
  TStringVector items = SplitCommaText(Lines[0]);
  Lines = std::move(items);
}

// A cheap look at the first characters only: "-5x" and a lone "." pass, while "+ 5" doesn't.
// Callers still have to parse the number.
bool BeginsLikeNumber(std::string_view Text) {
  size_t i = 0;
  while (i < Text.size() && IsBlankCode(Text[i])) ++i;
  if (i >= Text.size()) return false;
  char c = Text[i];
  if (c == '+' || c == '-') {
    if (++i >= Text.size()) return false;
    c = Text[i];
  }
  return c == '.' || IsDigit(c);
}

namespace {

// "10°", "-10 deg", "0º" (the ordinal sign typed for a degree), "30\xB0" (Windows-1252).
bool IsMarkedAngle(std::string_view Cell) {
  // Quotes are taken off only as a matching pair around the cell.
  if (Cell.size() >= 2 && (Cell.front() == '"' || Cell.front() == '\'') && Cell.back() == Cell.front())
    Cell = Cell.substr(1, Cell.size() - 2);
  size_t i = Cell.empty() || (Cell[0] != '+' && Cell[0] != '-') ? 0 : 1;
  const size_t digits = i;
  while (i < Cell.size() && (IsDigit(Cell[i]) || Cell[i] == '.')) ++i;
  if (i == digits) return false;
  while (i < Cell.size() && Cell[i] == ' ') ++i;
  const std::string_view mark = Cell.substr(i);
  return mark == "\xC2\xB0" || mark == "\xC2\xBA" || mark == "\xB0" || EqualText(mark, "deg") ||
         EqualText(mark, "degree") || EqualText(mark, "degrees");
}

}  // namespace

// Recognises a title line whose cells are all marked angles with empty cells between them, as when
// each angle heads several columns. "10°;;20°" qualifies; "10°;20°" doesn't, for want of a gap.
bool IsAngleTitleLine(std::string_view Line) {
  // Rows of data go through here: their first number ends in no degree mark.
  size_t i = 0;
  while (i < Line.size() && (IsBlankCode(Line[i]) || Line[i] == '"' || Line[i] == '\'')) ++i;
  while (i < Line.size() && (Line[i] == '+' || Line[i] == '-' || Line[i] == '.' || IsDigit(Line[i]))) ++i;
  while (i < Line.size() && Line[i] == ' ') ++i;
  // A quick way out before any splitting: what follows the first number must begin like one of the
  // marks IsMarkedAngle knows. A new mark there needs its first byte here.
  if (i == Line.size() || (Line[i] != '\xC2' && Line[i] != '\xB0' && Line[i] != 'd' && Line[i] != 'D')) return false;
  // A tab outranks a semicolon, and a semicolon a comma, so a comma in a line that also has tabs
  // stays part of its cell.
  const char sep = Line.find('\t') != std::string_view::npos ? '\t'
                   : Line.find(';') != std::string_view::npos  ? ';'
                                                                : ',';
  size_t angles = 0, gaps = 0, pendingGaps = 0;
  // The bound includes Line.size() so that an empty cell after a final separator is visited too; b
  // then becomes size + 1 and the loop ends.
  for (size_t b = 0; b <= Line.size();) {
    const size_t e = std::min(Line.find(sep, b), Line.size());
    std::string_view cell = Line.substr(b, e - b);
    while (!cell.empty() && IsBlankCode(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && IsBlankCode(cell.back())) cell.remove_suffix(1);
    if (cell.empty()) {
      // Empty cells before the first angle are not counted, and later ones only wait here: they
      // become gaps once another angle follows, so trailing separators don't count.
      pendingGaps += angles > 0;
    } else {
      if (!IsMarkedAngle(cell)) return false;
      ++angles;
      gaps += pendingGaps;
      pendingGaps = 0;
    }
    b = e + 1;
  }
  return angles >= 2 && gaps > 0;
}

// Cuts leading blanks and everything after the last digit: " -10 dB" gives "-10". A remark with a
// digit in it stays, so "5 of 7" is returned whole and TryReadNumber refuses it. The result is a
// view into Text, which TryReadItemNumber uses to find the rest.
std::string_view NumericHead(std::string_view Text) {
  if (!BeginsLikeNumber(Text)) return {};
  size_t i = 0;
  while (IsBlankCode(Text[i])) ++i;
  size_t last = Text.size();
  while (last > i && !IsDigit(Text[last - 1])) --last;
  return Text.substr(i, last - i);
}

namespace {

// "1,034.91" or "1.034,91": groups of three digits before one decimal mark of the other kind.
// The number without its group marks, the decimal mark a point; false for any other shape.
bool ReadGroupedNumber(std::string_view Text, double& Value) {
  const size_t comma = Text.find(','), point = Text.find('.');
  if (comma == std::string_view::npos || point == std::string_view::npos || Text.size() > 400) return false;
  // Whichever mark comes first is the group mark. For "1,034.91" that is the comma: "1" is copied,
  // then "034", then a point and "91", which gives 1034.91.
  const char group = comma < point ? ',' : '.', decimal = comma < point ? '.' : ',';
  size_t i = Text[0] == '-' ? 1 : 0;
  const size_t first = i;
  while (i < Text.size() && IsDigit(Text[i])) ++i;
  // The first group has one to three digits and must be followed by a group mark, so "1034,567.8"
  // is refused.
  if (i == first || i - first > 3 || i >= Text.size() || Text[i] != group) return false;
  char buf[401];
  size_t n = 0;
  for (size_t k = 0; k < i; ++k) buf[n++] = Text[k];
  while (i < Text.size() && Text[i] == group) {
    if (i + 3 >= Text.size() || !IsDigit(Text[i + 1]) || !IsDigit(Text[i + 2]) || !IsDigit(Text[i + 3])) return false;
    for (size_t k = i + 1; k <= i + 3; ++k) buf[n++] = Text[k];
    i += 4;
  }
  if (i >= Text.size() || Text[i] != decimal) return false;
  buf[n++] = '.';
  for (++i; i < Text.size(); ++i) {
    // A second mark after the decimal one makes the shape ambiguous. Other characters are copied,
    // so an exponent is left to from_chars.
    if (Text[i] == ',' || Text[i] == '.') return false;
    buf[n++] = Text[i];
  }
  const auto r = std::from_chars(buf, buf + n, Value);
  return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(Value);
}

}  // namespace

// The whole text must be one finite number. Value means something only when true is returned,
// since a parse that stops partway may already have written it.
bool TryReadNumber(std::string_view Text, double& Value) {
  if (Text.empty()) return false;
  const char* b = Text.data();
  const char* e = b + Text.size();
  // std::from_chars takes no leading plus, so it is skipped here; a second sign after it would
  // otherwise slip through, as in "+-5".
  if (*b == '+') {
    ++b;
    if (b == e || *b == '+' || *b == '-') return false;
  }
  auto r = std::from_chars(b, e, Value);
  // from_chars also reads "inf" and "nan", which are not numbers here; IsNonFiniteNumberText is
  // there for them.
  if (r.ec == std::errc() && r.ptr == e) return std::isfinite(Value);
  if (r.ec == std::errc::result_out_of_range) return false;
  // "," as decimal separator: valid only where "." is not used, but for groups of thousands.
  const size_t comma = Text.find(',');
  if (comma != std::string_view::npos && Text.find('.') != std::string_view::npos)
    return ReadGroupedNumber(std::string_view(b, static_cast<size_t>(e - b)), Value);
  if (comma == std::string_view::npos || Text.find('.') != std::string_view::npos ||
      Text.find(',', comma + 1) != std::string_view::npos || Text.size() > 400)
    return false;
  char buf[401];
  const size_t len = static_cast<size_t>(e - b);
  std::copy(b, e, buf);
  // The comma's position counts from Text, but the copy begins after a skipped plus: in "+1,5" it
  // is at 2 in Text and at 1 in buf. A lone comma is always a decimal mark, so "1,234" reads as
  // 1.234.
  buf[static_cast<size_t>(comma - (b - Text.data()))] = '.';
  r = std::from_chars(buf, buf + len, Value);
  return r.ec == std::errc() && r.ptr == buf + len && std::isfinite(Value);
}

namespace {

// A non-finite number as old Windows C runtimes print it, the sign taken off: "1.#INF",
// "1.#IND00", "1.#QNAN0", "1.#SNAN" (with the digits and exponent of its format).
bool IsRuntimeNonFinite(std::string_view T) {
  size_t i = 0;
  while (i < T.size() && T[i] >= '0' && T[i] <= '9') ++i;
  // Needs at least one digit and then ".#"; the length is tested first so that both characters
  // exist.
  if (i == 0 || i + 1 >= T.size() || T[i] != '.' || T[i + 1] != '#') return false;
  std::string_view w = T.substr(i + 2);
  size_t n = 0;
  while (n < w.size() && std::isalpha(static_cast<unsigned char>(w[n]))) ++n;
  const std::string_view word = w.substr(0, n);
  if (!EqualText(word, "INF") && !EqualText(word, "IND") && !EqualText(word, "QNAN") && !EqualText(word, "SNAN") &&
      !EqualText(word, "NAN"))
    return false;
  return w.substr(n).find_first_not_of("0123456789eE+-") == std::string_view::npos;
}

}  // namespace

bool TryReadItemNumber(std::string_view Item, double& Value) {
  const std::string_view head = NumericHead(Item);
  // Has to come before the subtraction below, as an empty head may not point into Item at all.
  if (head.empty()) return false;
  std::string_view rest = Item.substr(static_cast<size_t>(head.data() + head.size() - Item.data()));
  // "-1.#INF" is no -1 with a remark: IsNonFiniteNumberText takes it
  if (!rest.empty() && rest.size() <= 16 && rest.find('#') != std::string_view::npos && IsNonFiniteNumberText(Item))
    return false;
  // An "e" with nothing after it, or only a sign, is a number cut short: "3e" and "3e+" are
  // refused. With more text after it the "e" begins a remark, so "3ex" reads as 3.
  if (!rest.empty() && (rest[0] == 'e' || rest[0] == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.remove_prefix(1);
    if (rest.empty()) return false;
  }
  if (!TryReadNumber(head, Value)) return false;
  // "1k", "1.25k", "2kHz": a band's frequency as tables of bands write it, in thousands
  if (!rest.empty() && (rest[0] == 'k' || rest[0] == 'K') && (rest.size() == 1 || EqualText(rest.substr(1), "hz")))
    Value *= 1000.0;
  return true;
}

namespace {

// For a number std::from_chars finds out of range: whether it is too large (rather than too
// small), by the power of ten of its first significant digit plus its exponent.
bool OverflowsDouble(std::string_view Number) {
  const size_t ePos = Number.find_first_of("eE");
  const std::string_view mantissa = Number.substr(0, ePos);
  int64_t exponent = 0;
  if (ePos != std::string_view::npos) {
    std::string_view x = Number.substr(ePos + 1);
    const bool negative = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    // The cap keeps a long exponent from overflowing int64_t, and it lies far beyond anything a
    // double can hold, so the answer doesn't change.
    for (const char c : x) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  for (size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.' || mantissa[i] == '0') continue;
    // The power of ten of this digit: in "250" the 2 has power 2, in "0.004" the 4 has power -3.
    // "1e400" thus gives 0 + 400, too large, and "0.001e-400" gives -3 - 400, too small.
    const int64_t power = i < point ? static_cast<int64_t>(point - i) - 1 : -static_cast<int64_t>(i - point);
    // The sign of the sum is enough, because the number is already known to be out of range and so
    // lies far from 1 on one side or the other.
    return power + exponent > 0;
  }
  return false;
}

}  // namespace

// True for infinity, NaN, the old runtime spellings and numbers too large for a double; numbers
// too small for one give false. One leading sign is allowed.
bool IsNonFiniteNumberText(std::string_view Item) {
  std::string_view t = Item;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.empty() || t[0] == '+' || t[0] == '-') return false;
  if (t.size() > 2 && t.find(".#") != std::string_view::npos) return IsRuntimeNonFinite(t);
  // Quick answers for the common items: a word that is no "inf" or "nan", a number of fewer
  // than 309 digits without exponent (which cannot be too large).
  const char c = static_cast<char>(t[0] | 0x20);
  if (c != 'i' && c != 'n' && t.size() < 309 && t.find_first_of("eE") == std::string_view::npos) return false;
  double v = 0.0;
  const char* const e = t.data() + t.size();
  const auto r = std::from_chars(t.data(), e, v);
  // The whole item has to be used up, so a word that merely begins with "inf" or "nan" is not
  // taken.
  if (r.ptr != e) return false;
  if (r.ec == std::errc()) return !std::isfinite(v);
  return r.ec == std::errc::result_out_of_range && OverflowsDouble(t);
}

bool IsNoValueMark(std::string_view Item) {
  // A single character is never a mark, so a lone "*" is not one.
  if (Item.size() < 2) return false;
  if (Item.find_first_not_of('*') == std::string_view::npos) return true;  // a field of any width
  if (Item.size() > 8) return false;
  for (const std::string_view mark :
       {"N/A", "#N/A", "--", "#DIV/0!", "#VALUE!", "#NUM!", "#REF!", "#NAME?", "#NULL!"})
    if (EqualText(Item, mark)) return true;
  return false;
}

// Reads up to the closing quote and turns doubled quotes into one: 'it''s' gives it's. Text after
// the closing quote is ignored, a missing one is tolerated, and text that doesn't begin with a
// quote comes back as it is.
std::string UnquoteText(std::string_view Text) {
  if (Text.empty() || (Text[0] != '\'' && Text[0] != '"')) return std::string(Text);
  const char q = Text[0];
  std::string out;
  for (size_t i = 1; i < Text.size(); ++i) {
    if (Text[i] == q) {
      if (i + 1 < Text.size() && Text[i + 1] == q) {
        out += q;
        ++i;
        continue;
      }
      break;
    }
    out += Text[i];
  }
  return out;
}

namespace {

// A line reader cuts at ";" outside quotes, drops "//" comments and "|...|" remarks outside
// double quotes: values holding them are quoted so that they come back whole.
bool NeedsDoubleQuotes(std::string_view Text) {
  return Text.find('|') != std::string_view::npos || Text.find("//") != std::string_view::npos;
}

bool NeedsQuotes(std::string_view Text) {
  // Empty text is quoted so that a value remains visible.
  if (Text.empty()) return true;
  for (char c : Text)
    if (IsBlankCode(c) || c == ',' || c == '=' || c == ';') return true;
  return NeedsDoubleQuotes(Text);
}

// Doubles each Quote inside the text, which is the form UnquoteText undoes.
std::string Quoted(std::string_view Text, char Quote) {
  std::string out(1, Quote);
  for (char c : Text) {
    out += c;
    if (c == Quote) out += Quote;
  }
  out += Quote;
  return out;
}

std::string SingleQuoted(std::string_view Text) { return Quoted(Text, '\''); }

}  // namespace

// Mode 1 leaves the text alone. Mode 2 always marks it: number-like text goes in brackets and the
// rest in single quotes, so 1.5 gives [1.5] and 1.2.3 gives '1.2.3'. Other modes quote only where
// needed, with double quotes where single ones wouldn't protect the text.
std::string QuoteValueText(std::string_view Text, int32_t Mode) {
  if (Mode == 1) return std::string(Text);
  const bool needs = NeedsQuotes(Text);
  if (Mode == 2) {
    if (!needs) {
      int32_t dots = 0;
      bool numeric = true;
      for (char c : Text) {
        if (c == '.') ++dots;
        else if (!(IsDigit(c) || c == '+' || c == '-' || c == 'E' || c == 'e')) numeric = false;
      }
      if (numeric && dots <= 1) return "[" + std::string(Text) + "]";
    }
    return SingleQuoted(Text);
  }
  if (!needs) return std::string(Text);
  return NeedsDoubleQuotes(Text) ? Quoted(Text, '"') : SingleQuoted(Text);
}

// Keeps what follows the last dot: "data.txt", ".txt" and "txt" all give "txt". Empty text means
// any extension and gives "*".
std::string NormalizeExtension(std::string_view Text) {
  if (Text.empty()) return "*";
  const std::string t = TrimText(Text);
  const size_t dot = t.rfind('.');
  if (dot != std::string::npos) return t.substr(dot + 1);
  return t;
}

void AppendWithSeparator(std::string& Text, std::string_view Addition, std::string_view Separator) {
  if (Text.empty()) {
    Text = Addition;
    return;
  }
  Text += Separator;
  Text += Addition;
}

// ---------------------------------------------------------------- file information

std::string FileInfoText(const TWekFileInfoObj& Info) {
  static constexpr const char* kCrLf = "\r\n";
  std::string text = "File type = " + FileTypeName(Info.FileType) + kCrLf;
  static constexpr const char* kKeys[5] = {"SourceDesc", "Author", "Version", "Comment1", "Comment2"};
  for (const TWekFileInfoSlot& s : Info.Slots) {
    // In the order of kKeys, since the same index k picks the key and its value below.
    const std::string* values[5] = {&s.SourceDesc, &s.Author, &s.Version, &s.Comment1, &s.Comment2};
    // A slot with neither a file name nor any value is left out altogether, heading included.
    bool any = !s.IcfFileName.empty();
    for (const std::string* v : values) any = any || !v->empty();
    if (!any) continue;
    text += kCrLf;
    switch (s.SourceKind) {
      case 0: text += std::string("Settings from") + " Data-File" + kCrLf; break;
      case 1: text += std::string("Settings from") + " Desktop-" + "Import Control File" + kCrLf; break;
      case 2: text += std::string("Settings from") + " Folder-" + "Import Control File" + kCrLf; break;
      case 3: text += std::string("Settings from") + " Global " + "Import Control File" + kCrLf; break;
      default: break;
    }
    if (!s.IcfFileName.empty()) text += "  ICF Filename: " + s.IcfFileName + kCrLf;
    for (int32_t k = 0; k < 5; ++k)
      if (!values[k]->empty()) text += std::string("  ") + kKeys[k] + " = " + *values[k] + kCrLf;
  }
  // The text already ends with a line break, so these two put two blank lines before the head
  // text.
  if (!Info.HeadText.empty()) text += std::string(kCrLf) + kCrLf + Info.HeadText;
  return text;
}

// ---------------------------------------------------------------- other

std::string TextImportFilter() { return "Any files (*.*)|*.*|Text files (*.txt)|*.txt"; }

int32_t HitAreaToImportKind(int32_t Area) {
  switch (Area) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5: return 1;
    case 3: return 2;
    default: return 0;
  }
}

}  // namespace kelo
