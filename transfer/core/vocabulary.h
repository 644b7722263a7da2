#pragma once
// What import and export share besides the settings objects: the word lists of
// the import-control vocabulary, predicates over data formats, date and
// separator routines, the settings records with their copy and normalisation,
// the line-handling text routines, value quoting, the file information of a
// data set, and the defaults of the import preferences.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

using TDateTime = double;  // days since 30 December 1899, fraction = time of day

// ---------------------------------------------------------------- word lists

enum TWekDataFormat : int32_t {
  df_None = 0,
  df_Real,
  df_Real_Rms,
  df_LeveldB,
  df_Complex,
  df_Complex_Rms,
  df_Ampl_Phase,
  df_Ampl_Rms_Phase,
  df_LeveldB_Phase
};
constexpr int32_t DataFormatCount = 9;

enum : int32_t { dfmt_DMY = 0, dfmt_MDY = 1, dfmt_YMD = 2 };
enum : int32_t { cmd_None = 0, cmd_Delete = 1, cmd_Reset = 2, cmd_NoInheritance = 3 };
using TWekCommands = uint8_t;  // bit n = command n

std::string DataFormatName(int32_t F);
std::string DataFormatLongName(int32_t F);
std::string DataSourceName(int32_t S);
std::string FileTypeName(int32_t T);
std::string LastLineModusName(int32_t M);
std::string SortOrderName(int32_t O);
std::string NumFormatName(int32_t F);
std::string MatrixFormatName(int32_t F);
std::string SingleColDataTypeName(int32_t M);
std::string LogParamTypeName(int32_t T);
std::string DateFormatName(int32_t F);
std::string CommandName(int32_t C);
std::string SideName(int32_t S);
std::string GraphTypeChoiceName(int32_t C);
std::string ExportFormatName(int32_t F);

// Parsers: the position of Text in its list (any case). A text not in the list gives 0, or
// when Strict raises: ParseDataFormat "Formatting error Data Format types", the others the
// key's name ("LastLineModus", "Stream_NumFormat", ...; "WekGraphType" for the graph choice).
// Not strict, ParseDataFormat reads "Ampl" as Real.
int32_t ParseDataFormat(const std::string& Text, bool Strict);
int32_t ParseLastLineModus(const std::string& Text, bool Strict);
int32_t ParseNumFormat(const std::string& Text, bool Strict);
int32_t ParseMatrixFormat(const std::string& Text, bool Strict);
int32_t ParseSingleColDataType(const std::string& Text, bool Strict);
int32_t ParseLogParamType(const std::string& Text, bool Strict);
int32_t ParseDateFormat(const std::string& Text, bool Strict);
int32_t ParseGraphTypeChoice(const std::string& Text, bool Strict);
int32_t ParseCommand(const std::string& Text, bool Strict);

// ---------------------------------------------------------------- data formats

inline bool IsComplexFormat(int32_t F) { return F >= 4 && F <= 8; }
inline bool IsPolarFormat(int32_t F) { return F >= 6 && F <= 8; }
inline bool IsRmsFormat(int32_t F) { return F == 2 || F == 5 || F == 7; }
inline bool IsReImFormat(int32_t F) { return F == 4 || F == 5; }
inline bool IsDBFormat(int32_t F) { return F == 3 || F == 8; }
int32_t FormatToDisplayType(int32_t F);
int32_t DisplayTypeToFormat(int32_t DisplayType, bool Rms);
int32_t NumberSizeOf(int32_t NumFormat);  // 8 Double, 4 Single, else 0

// ---------------------------------------------------------------- dates and separators

struct TWekDateSettings {
  char DateSeparator = '.';
  char TimeSeparator = ':';
  int32_t DateFormat = dfmt_DMY;
  friend bool operator==(const TWekDateSettings&, const TWekDateSettings&) = default;
};

std::string DateText(TDateTime Value);  // "dd-mmm-yyyy"
std::string DateFormatPattern(int32_t DateFormat);
char DateSeparatorChar(std::string_view Text);  // first character; empty: the preference
char TimeSeparatorChar(std::string_view Text);

// The days of a month of the years 1 to 9999; 0 for any other year or month.
int32_t DaysInMonth(int32_t Year, int32_t Month);
// Days since 30 December 1899 of a calendar date; false for a date that does not exist.
bool EncodeDateChecked(int32_t Year, int32_t Month, int32_t Day, TDateTime& Result);
// A date written in the settings' short format with its separator: day, month and year in
// the format's order (two-digit years within 50 years of 2000; with two parts the current
// year). Leading and trailing blanks are allowed.
bool TryParseDate(std::string_view Text, const TWekDateSettings& S, TDateTime& Result);
// "hh[:mm[:ss[.zzz]]]" with the time separator and an optional "am"/"pm" (any case);
// the fraction of a day.
bool TryParseTime(std::string_view Text, const TWekDateSettings& S, TDateTime& Result);

// ---------------------------------------------------------------- import preferences

struct TWekImportPrefRec {
  bool WantsDialogAlways = false;
  bool WantsParamDialogAlwaysGraph = false;
  bool WantsParamDialogAlwaysContour = true;
  bool AllowCtrlFilesForText = true;
  bool AllowCtrlFilesForStream = false;
  bool EnableGlobalCtrlFiles = true;
  bool EnableLocalCtrlFiles = true;
  bool Default_xRange_Enabled = true;
  TRange Default_xRange{20.0, 20000.0};
  int32_t Default_xAxisType = st_LogPos;
  int32_t Default_LevelImpType = 0;
  char DateSeparator = '.';
  char TimeSeparator = ':';
  int32_t DateFormat = dfmt_DMY;
  int32_t Clio_SinV6_NumHarmonics = 4;
  int32_t Clio_SinV10_NumHarmonics = 4;
  bool Clio_SinV10_RubBuzz = false;
  friend bool operator==(const TWekImportPrefRec&, const TWekImportPrefRec&) = default;
};

// The program-wide import preferences. Written on the main thread (start-up and the
// preferences dialog); import threads only read them.
TWekImportPrefRec& ImportPrefs();
void ResetImportPreferences();
TWekDateSettings ImportPrefDateSettings();
int32_t DefaultImpedanceLevelType();

// ---------------------------------------------------------------- settings records

struct TWekInterpreterRec {
  std::string KeyPrefix;            // key 12
  int32_t StartLine = 0;            // 17
  int32_t LastLine = 0;             // 18
  int32_t LastLineModus = 0;        // 19
  std::array<std::string, 4> BlockMarkers;  // 27..30
  bool SkipFirstColumn = false;     // 31
  bool SkipFirstRow = false;        // 32
  bool AcceptEmpty = false;
  int32_t SingleColDataType = 0;    // 16
  TWekDateSettings Date;            // 24..26
  int32_t NumFormat = 0;            // 21
  int32_t MatrixFormat = 0;         // 22
  bool SepAbscissa = false;         // 23
  int32_t StreamFormatVersion = 0;
  int32_t LogParamType = 0;         // 33
  friend bool operator==(const TWekInterpreterRec&, const TWekInterpreterRec&) = default;
};

struct TWekLogFileFormatRec {
  int32_t RowNo_Absc = 0;   // 34
  int32_t RowNo_Start = 0;  // 35
  int32_t RowNo_End = 0;    // 36
  int32_t NumRows = 0;      // 37
  int32_t ColNo_Param = 0;  // 38
  int32_t ColNo_Values = 0; // 39
  int32_t ColNo_Query = 0;  // 40
  std::string Query;        // 41
  TRange DateTimeRange;     // 42
  friend bool operator==(const TWekLogFileFormatRec&, const TWekLogFileFormatRec&) = default;
};

struct TWekDataRec {
  bool IsComplex = false;
  int32_t Format = df_None;         // 44
  bool IsContPhase = false;         // 46
  int32_t PhaseAngularFormat = 0;   // 47
  TDataKindRec DataKind;            // 45, 48, 49
  int32_t AbscUnit = ut_SCI;        // 54
  int32_t BaseUnit = ut_SCI;        // 55
  std::string Legend;               // 56
  // A legend line of several names, one a curve ("Data_Legend='-170' '-160' ..."): the curves'
  // own names; Legend holds the first, as readers before took it.
  std::vector<std::string> Legends;
  bool IsDateAbscissa = false;      // 57
  friend bool operator==(const TWekDataRec&, const TWekDataRec&) = default;
};

// A stretch of 0 (not given) means none, as 1 does: value * Stretch() + Shift.
struct TWekStretchShift {
  bool Active = false;
  double Scale = 0.0;
  double Shift = 0.0;
  double Stretch() const { return Scale == 0.0 ? 1.0 : Scale; }
  double Apply(double V) const { return Active ? V * Stretch() + Shift : V; }
  friend bool operator==(const TWekStretchShift&, const TWekStretchShift&) = default;
};

struct TWekValueScaling {
  bool Active = false;
  double Scale = 0.0;
  double dB = 0.0;
  double Shift = 0.0;
  double Stretch() const { return Scale == 0.0 ? 1.0 : Scale; }
  friend bool operator==(const TWekValueScaling&, const TWekValueScaling&) = default;
};

struct TWekPhaseScaling {
  bool Active = false;
  bool Conjugate = false;
  double Delay = 0.0;
  double Distance = 0.0;
  double Angle = 0.0;
  friend bool operator==(const TWekPhaseScaling&, const TWekPhaseScaling&) = default;
};

struct TWekScalingRec {
  TWekStretchShift X;
  TWekStretchShift Y;
  TWekValueScaling V;
  TWekPhaseScaling Phase;
  TDataKindRec DataKind;
  int32_t AbscUnits = ut_SCI;
  int32_t BaseUnits = ut_SCI;
  std::string Formula;
  friend bool operator==(const TWekScalingRec&, const TWekScalingRec&) = default;
};

struct TWekAxisViewRec {
  int32_t Units = ut_SCI;
  int32_t Type = st_Linear;
  std::string Legend;
  TRange Range;
  friend bool operator==(const TWekAxisViewRec&, const TWekAxisViewRec&) = default;
};

struct TWekGraphViewRec {
  int32_t GraphType = 0;  // 98
  std::string Caption;    // 100
  std::string Info;       // 101
  std::string Group;      // 102
  bool NewGraph = false;  // 99
  std::array<TWekAxisViewRec, 3> Axes;  // x 104..107, y 108..111, z 112..115
  int32_t BodeType = bt_Real;           // 116
  int32_t ParamAsXAxis = 0;             // 117
  int32_t ParamAsYAxis = 0;             // 118
  friend bool operator==(const TWekGraphViewRec&, const TWekGraphViewRec&) = default;
};

void InitInterpreterRecord(TWekInterpreterRec& R);
void InitLogRecord(TWekLogFileFormatRec& R);
inline void CopyInterpreterRecord(const TWekInterpreterRec& Src, TWekInterpreterRec& Dst) { Dst = Src; }
inline void CopyLogRecord(const TWekLogFileFormatRec& Src, TWekLogFileFormatRec& Dst) { Dst = Src; }
inline void CopyDataRecord(const TWekDataRec& Src, TWekDataRec& Dst) { Dst = Src; }
inline void CopyScalingRecord(const TWekScalingRec& Src, TWekScalingRec& Dst) { Dst = Src; }
inline void CopyGraphViewRecord(const TWekGraphViewRec& Src, TWekGraphViewRec& Dst) { Dst = Src; }
void NormalizeScalingRecord(TWekScalingRec& R);
void NormalizeDataRecord(TWekDataRec& R);
bool IsAngularRange(const TRange& R);  // 1 < |width| < 360

// ---------------------------------------------------------------- text routines

// The first min(N, count) lines each followed by CR LF, then "...".
std::string JoinFirstLines(const TStringVector& Lines, int32_t N);
// A list of exactly one line is rebuilt from that line read as comma text.
void SplitSingleLineAsCommaText(TStringVector& Lines);
// Comma text: items separated by ',' or blanks; an item may be enclosed in double quotes.
TStringVector SplitCommaText(std::string_view Text);
// The numeric head of an item: empty unless the text, after leading codes 1..32, begins with
// '.', a digit, or '+'/'-' followed by '.' or a digit; else the text up to its last digit.
std::string_view NumericHead(std::string_view Text);
// Whether Text, after leading codes 1..32, begins like a number.
bool BeginsLikeNumber(std::string_view Text);
// Whether Line is a line of angles over groups of columns ("0°<tab><tab>10°<tab><tab>-10°", the
// cells quoted or not, "0 deg" too): titles of the columns below, no row of data, though it
// begins with a number. Two angles at least, with empty cells between them.
bool IsAngleTitleLine(std::string_view Line);
// Reads a whole numeric text: "." as decimal point first, then "," in its place. No locale.
bool TryReadNumber(std::string_view Text, double& Value);
// The number of an item as text data reads it: its numeric head through TryReadNumber. An
// item cut off in its exponent ("1e-", "2.5E", "1,5e+": a file cut short) is no number, as
// its head alone would be a wrong value. A "k" after the number, alone or before "Hz" ("1.25k",
// "2kHz"), is a thousand.
bool TryReadItemNumber(std::string_view Item, double& Value);
// Whether an item is a number that is no finite value: a spelling std::from_chars reads as
// infinite or not a number ("nan", "inf", "infinity", "nan(...)", any case), with "+" or "-"
// ahead of it, a number too large for a double ("1e999"), or as old Windows C runtimes print
// them ("-1.#INF", "1.#QNAN0", "-1.#IND00"). Text data read such items as
// invalid values, never as 0.
bool IsNonFiniteNumberText(std::string_view Item);
// Whether an item is a mark that a table writes in place of a value it has not: "N/A", "n/a",
// "#N/A", "--", a spreadsheet's formula errors ("#DIV/0!", "#VALUE!", "#NUM!", ...) and a
// Fortran field too narrow for its number ("******"). In a data row they are invalid values.
bool IsNoValueMark(std::string_view Item);
// A text beginning with a single or double quote is unquoted (a doubled quote stands for one).
std::string UnquoteText(std::string_view Text);
// Mode 0 text, 1 stream, 2 MatLab script.
std::string QuoteValueText(std::string_view Text, int32_t Mode);
std::string NormalizeExtension(std::string_view Text);
void AppendWithSeparator(std::string& Text, std::string_view Addition, std::string_view Separator);

// ---------------------------------------------------------------- file information

enum : int32_t { ft_Text = 0, ft_Proprietary = 1 };

struct TWekFileInfoSlot {
  std::string SourceDesc, Author, Version, Comment1, Comment2;
  std::string IcfFileName;
  int32_t SourceKind = 0;
  friend bool operator==(const TWekFileInfoSlot&, const TWekFileInfoSlot&) = default;
};

class TWekFileInfoObj {
 public:
  explicit TWekFileInfoObj(int32_t FileType) : FileType(FileType) {}
  virtual ~TWekFileInfoObj() = default;
  void Assign(const TWekFileInfoObj& Source) { *this = Source; }

  TDateTime Date = 0.0;
  int32_t FileType = ft_Text;
  std::string HeadText;
  std::array<TWekFileInfoSlot, 4> Slots;  // data file, desktop, folder, global
};

std::string FileInfoText(const TWekFileInfoObj& Info);

// ---------------------------------------------------------------- other

std::string TextImportFilter();
// Target mode of an import from the clicked graph area: 0, 1, 2, 4, 5 -> 1; 3 -> 2; else 0.
int32_t HitAreaToImportKind(int32_t Area);

}  // namespace kelo
