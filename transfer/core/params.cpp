/*
 * Keeps curve parameters as one list of numbers and one formula per column, and converts them from
 * import lines and records and to text. ParseParamLine fills either the list or the formula;
 * EvaluateFormulas later adds the formula's value, after SubstituteNameNumbers has put in numbers
 * from the file and folder names. For records, AssignFromRecord starts each list and
 * AppendRecordValues adds one value per column, so a position stands for a curve. Compact has to
 * come last, because appending to shortened lists would break that match.
 */
#include "transfer/core/params.h"

#include <charconv>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/formula/parser.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

namespace {

bool ValidIndex(int32_t Index) { return Index >= 0 && Index < CurveParamCount; }

void CheckIndex(int32_t Index) {
  if (!ValidIndex(Index)) throw EYDSystem(3702);
}

std::string NumberText(double X) { return ExactNumberText(X); }

void ReplaceAll(std::string& S, const std::string& From, const std::string& To) {
  // An empty From would be found at every position and the loop would not end.
  if (From.empty()) return;
  size_t pos = 0;
  while ((pos = S.find(From, pos)) != std::string::npos) {
    S.replace(pos, From.size(), To);
    // Continues behind the inserted text, so a replacement that contains From is not replaced
    // again.
    pos += To.size();
  }
}

}  // namespace

// Prefers the general form and falls back to more digits only if reading that form back gives
// another double. Infinities and NaN return early, since NaN would never compare equal. In the
// fallback, 1.2345678901234567e+25 becomes 1.2345678901234567E25, while a minus sign in the
// exponent stays.
std::string ExactNumberText(double X) {
  std::string text = FloatToStrGeneral(true, X);
  double back = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  if (!std::isfinite(X) || (r.ec == std::errc() && back == X)) return text;
  // the shortest digits that read back, with the exponent written as FloatToStrGeneral does
  char buf[40];
  text.assign(buf, std::to_chars(buf, buf + sizeof buf, X).ptr);
  if (const size_t e = text.find('e'); e != std::string::npos) {
    text[e] = 'E';
    if (e + 1 < text.size() && text[e + 1] == '+') text.erase(e + 1, 1);
  }
  return text;
}

// A missing value reads as 0. A column that Compact has shortened is not repeated either: position
// 1 of a single-value list gives 0.
double TWekParamObj::Value(int32_t Index, int32_t I) const {
  if (!ValidIndex(Index) || I < 0) return 0.0;
  const TZahlVector& v = Values[static_cast<size_t>(Index)];
  return static_cast<size_t>(I) < v.size() ? v[static_cast<size_t>(I)] : 0.0;
}

// The longest list decides, as the columns may differ in length.
int32_t TWekParamObj::ValueSetCount() const {
  size_t n = 0;
  for (const TZahlVector& v : Values) n = std::max(n, v.size());
  return static_cast<int32_t>(n);
}

void TWekParamObj::AddValue(int32_t Index, double X) {
  CheckIndex(Index);
  Values[static_cast<size_t>(Index)].push_back(X);
}

void TWekParamObj::AppendValues(int32_t Index, const TWekParamObj& Source) {
  CheckIndex(Index);
  const TZahlVector src = Source.Values[static_cast<size_t>(Index)];  // Source may be this object
  TZahlVector& dst = Values[static_cast<size_t>(Index)];
  dst.insert(dst.end(), src.begin(), src.end());
}

void TWekParamObj::AppendRecordValues(const TCurveExtParamRec& Record) {
  for (int32_t i = 0; i < CurveParamCount - 1; ++i) AddValue(i, Record.ParamValues[static_cast<size_t>(i)]);
  AddValue(CurveParamDateIndex, Record.Date);
}

void TWekParamObj::AssignParam(int32_t Index, const TWekParamObj& Source) {
  CheckIndex(Index);
  Values[static_cast<size_t>(Index)] = Source.Values[static_cast<size_t>(Index)];
  Formulas[static_cast<size_t>(Index)] = Source.Formulas[static_cast<size_t>(Index)];
}

// Each list is cut to this one record's value, whatever it held before. Formulas and Identifiers
// are left as they are.
void TWekParamObj::AssignFromRecord(const TCurveExtParamRec& Record) {
  CoordSystem = Record.CoordSystem;
  DrvIsRms = Record.DrvIsRms;
  FrontDirection = Record.FrontDirection;
  TopDirection = Record.TopDirection;
  AngularFormat = 0;
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    const double v = i == CurveParamDateIndex ? Record.Date : Record.ParamValues[static_cast<size_t>(i)];
    Values[static_cast<size_t>(i)].assign(1, v);
  }
}

// Bit i stands for column i: a list 5, 5, 7 in column 3 sets bit 3, which is 8. Empty lists never
// set a bit. NaN differs from itself, so a list containing one counts as varying and Compact keeps
// it whole.
uint32_t TWekParamObj::GetVaryingParams() const {
  uint32_t set = 0;
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    const TZahlVector& v = Values[static_cast<size_t>(i)];
    for (double x : v)
      if (x != v.front()) {
        set |= 1u << i;
        break;
      }
  }
  return set;
}

void TWekParamObj::Compact() {
  const uint32_t varying = GetVaryingParams();
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    TZahlVector& v = Values[static_cast<size_t>(i)];
    if (!(varying >> i & 1) && v.size() > 1) v.resize(1);
  }
}

void TWekParamObj::ParseParamLine(const TWekLineStrings& Items, int32_t Index) {
  CheckIndex(Index);
  TZahlVector& list = Values[static_cast<size_t>(Index)];
  std::string& formula = Formulas[static_cast<size_t>(Index)];
  // Both are cleared first, so a repeated line replaces the earlier one, and a line with neither
  // numbers nor a formula leaves the column empty.
  list.clear();
  formula.clear();
  const bool numeric = Index == CurveParamDateIndex ? Items.HasDateValues() : Items.HasNumbers();
  if (numeric) {
    for (int32_t i = 0; i < Items.ValueCount(); ++i) list.push_back(Items.ValueAt(i, false));
  } else if (Items.HasFormula()) {
    formula = Items.ValueTextNoBraces();
  }
}

// One value sets Y, two set Y and Z, three set all; any other count leaves V unchanged. This
// matches DirectionText, which writes two numbers outside coordinate system 0: a V of 1, 90, 0 is
// written as "90,0" and read back into Y and Z, with X untouched.
void TWekParamObj::ParseDirection(const TWekLineStrings& Items, T3Vector& V) {
  if (!Items.HasNumbers()) return;
  const int32_t n = Items.ValueCount();
  if (n == 1) {
    V.Y = Items.ValueAt(0, false);
  } else if (n == 2) {
    V.Y = Items.ValueAt(0, false);
    V.Z = Items.ValueAt(1, false);
  } else if (n == 3) {
    V = T3Vector{Items.ValueAt(0, false), Items.ValueAt(1, false), Items.ValueAt(2, false)};
  }
}

void TWekParamObj::ParseIdentifiers(const TWekLineStrings& Items) {
  Identifiers.clear();
  for (int32_t i = 0; i < Items.ItemCount(); ++i) Identifiers.emplace_back(Items.Item(i));
}

std::string TWekParamObj::ValuesText(int32_t Index) const {
  if (!ValidIndex(Index)) return std::string();
  std::string text;
  for (double x : Values[static_cast<size_t>(Index)]) text += NumberText(x) + ",";
  return TrimSeparators(text);
}

std::string TWekParamObj::DirectionText(const T3Vector& V) const {
  if (CoordSystem == 0) return NumberText(V.X) + "," + NumberText(V.Y) + "," + NumberText(V.Z);
  return NumberText(V.Y) + "," + NumberText(V.Z);
}

// The value is appended and the formula stays stored, so a second call would add it again. The
// length limit applies to the formula as written, before numbers are put in. An error leaves the
// values of earlier columns in place.
void TWekParamObj::EvaluateFormulas(const std::string& FileName) {
  for (int32_t i = 0; i < CurveParamCount; ++i) {
    const std::string& formula = Formulas[static_cast<size_t>(i)];
    if (formula.empty()) continue;
    if (formula.size() > MaxImportFormulaLength)
      throw Exception("Formula too long (" + std::to_string(formula.size()) + " characters)");
    TNumParser parser;
    parser.AddFormulaText(SubstituteNameNumbers(formula, FileName), 0);
    AddValue(i, parser.EvaluateReal());
  }
}

// ---------------------------------------------------------------- text routines

std::string KeepNumericChars(std::string_view Text) {
  std::string out(Text);
  // Letters become blanks too, so an exponent is not recognised: "1e5" leaves 1 and 5. A hyphen
  // counts as a sign: "sample-12_3.5K" leaves -12 and 3.5.
  for (char& c : out)
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) c = ' ';
  return out;
}

TZahlVector ParseNumbers(std::string_view Text) {
  TZahlVector numbers;
  for (const std::string& item : SplitCommaText(KeepNumericChars(Text))) {
    double v = 0.0;
    if (TryReadNumber(item, v)) numbers.push_back(v);
  }
  return numbers;
}

std::string SubstituteNameNumbers(std::string_view Formula, const std::string& FileName) {
  std::string result(Formula);
  // Lower case lets the placeholders match however they were typed. It is done before the numbers
  // go in, so their text stays as NumberText writes it.
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string path = BackslashesToSlashes(FileName);
  const TZahlVector fileNumbers = ParseNumbers(ExtractFileNameNoExt(path));
  const TZahlVector folderNumbers = ParseNumbers(ExtractLastFolderName(path));
  // From the highest index down, so that "filename#1" does not rewrite "filename#10".
  for (size_t i = fileNumbers.size(); i >= 1; --i)
    ReplaceAll(result, "filename#" + std::to_string(i), "(" + NumberText(fileNumbers[i - 1]) + ")");
  for (size_t i = folderNumbers.size(); i >= 1; --i)
    ReplaceAll(result, "foldername#" + std::to_string(i), "(" + NumberText(folderNumbers[i - 1]) + ")");
  return result;
}

}  // namespace kelo
