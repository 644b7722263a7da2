/*
 * Holds the table of import-control keys, the lookups and value parsers that work on it, and the
 * rule that picks an axis range. A key text is searched for to get an index, the index selects a
 * table row, and the row's parser turns a value word into a number. Row positions are the key
 * indexes, so the table and the TWekKey enum must stay in step. Index 0 means no key: a failed
 * search returns it, and an index outside the table falls back to its row.
 */
#include "transfer/core/keywords.h"

#include "curvedata/model/vocabulary.h"
#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

namespace {

using VK = TWekValueKind;

// This and the wrappers below give parsers from elsewhere the exact TWekWordParser signature, so
// that their addresses can stand in kKeys.
int32_t ParseDataFormatStrict(const std::string& S, bool Strict) { return ParseDataFormat(S, Strict); }
int32_t ParseDomain(const std::string& S, bool Strict) { return DomainFromText(S, Strict); }
int32_t ParseAngle(const std::string& S, bool Strict) { return AngleUnitFromText(S, Strict); }
int32_t ParseLevel(const std::string& S, bool Strict) { return DBLevelTypeFromKeyword(S, Strict); }
// Goes through UnitKindOfSymbol so that unit values in the table get the exact-spelling search
// first.
int32_t ParseUnits(const std::string& S, bool Strict) { return UnitKindOfSymbol(S, Strict); }
int32_t ParseCoord(const std::string& S, bool Strict) { return CoordSystemFromText(S, Strict); }
int32_t ParseGraphType(const std::string& S, bool Strict) { return GraphKindOfName(S, Strict); }
// The keyword's type passes through BodeTypeMagToAmpl before it is returned, so users of the
// Graph_BodeType row get the converted type and not the one looked up.
int32_t ParseBode(const std::string& S, bool Strict) {
  return BodeTypeMagToAmpl(BodeTypeFromKeyword(S, Strict));
}
int32_t ParseParamType(const std::string& S, bool Strict) { return CurveParamIndexOfKeyword(S, Strict); }
int32_t ParseAxisType(const std::string& S, bool Strict) { return ScaleTypeFromText(S, Strict); }

// A row's position is its key index, so a new key needs its row and its enum entry at the same
// place, and one among the general keys also moves LastGeneralKey and FirstDataKey. Too many rows
// fail to compile, but too few would leave null names at the end, from which ImportCtrlKeywords
// cannot build strings. The empty rows at 0 and 43 hold their positions. Word, Units, AxisType and
// Commands rows carry a parser; the others have null.
constexpr TWekKeyInfo kKeys[ImportCtrlKeyCount] = {
    {"", VK::None, nullptr},
    {"ICF_Filename", VK::Text, nullptr},
    {"DesktopCheckWithLinkFilter", VK::Flag, nullptr},
    {"SourceDesc", VK::Text, nullptr},
    {"Version", VK::Text, nullptr},
    {"Author", VK::Text, nullptr},
    {"Comment1", VK::Text, nullptr},
    {"Comment2", VK::Text, nullptr},
    {"Extension", VK::Text, nullptr},
    {"Extention", VK::Text, nullptr},
    {"Specifier", VK::Text, nullptr},
    {"Line", VK::Integer, nullptr},
    {"MatLab_DatasetDesc", VK::Text, nullptr},
    {"WantsDialog", VK::Flag, nullptr},
    {"WantsParameterDialog", VK::Flag, nullptr},
    {"Command", VK::Commands, ParseCommand},
    {"SingleColDataType", VK::Word, ParseSingleColDataType},
    {"StartLine", VK::Integer, nullptr},
    {"LastLine", VK::Integer, nullptr},
    {"LastLineModus", VK::Word, ParseLastLineModus},
    {"IsInterface", VK::Flag, nullptr},
    {"Stream_NumFormat", VK::Word, ParseNumFormat},
    {"Stream_MatrixFormat", VK::Word, ParseMatrixFormat},
    {"Stream_SepAbscissa", VK::Flag, nullptr},
    {"DateSeparator", VK::Character, nullptr},
    {"TimeSeparator", VK::Character, nullptr},
    {"DateFormat", VK::Word, ParseDateFormat},
    {"StartString_Absc", VK::Text, nullptr},
    {"EndString_Absc", VK::Text, nullptr},
    {"StartString_Data", VK::Text, nullptr},
    {"EndString_Data", VK::Text, nullptr},
    {"SkipFirstColumn", VK::Flag, nullptr},
    {"SkipFirstRow", VK::Flag, nullptr},
    {"Log_ParamType", VK::Word, ParseLogParamType},
    {"Log_RowNo_Absc", VK::Integer, nullptr},
    {"Log_RowNo_Start", VK::Integer, nullptr},
    {"Log_RowNo_End", VK::Integer, nullptr},
    {"Log_NumRows", VK::Integer, nullptr},
    {"Log_ColNo_Param", VK::Integer, nullptr},
    {"Log_ColNo_Values", VK::Integer, nullptr},
    {"Log_ColNo_Query", VK::Integer, nullptr},
    {"Log_Query", VK::Text, nullptr},
    {"Log_DateTime_Range", VK::Range, nullptr},
    {"", VK::None, nullptr},
    {"Data_Format", VK::Word, ParseDataFormatStrict},
    {"Data_Domain", VK::Word, ParseDomain},
    {"Data_IsContPhase", VK::Flag, nullptr},
    {"Data_Phase_AngularFormat", VK::Word, ParseAngle},
    {"Data_LevelType", VK::Word, ParseLevel},
    {"Data_LevelRef", VK::Number, nullptr},
    {"Data_LevelRefIsRms", VK::Flag, nullptr},
    {"Data_IsSound", VK::Flag, nullptr},
    {"Data_IsPower", VK::Flag, nullptr},
    {"Data_IsImpedance", VK::Flag, nullptr},
    {"Data_AbscUnit", VK::Units, ParseUnits},
    {"Data_BaseUnit", VK::Units, ParseUnits},
    {"Data_Legend", VK::Text, nullptr},
    {"Data_IsDateAbscissa", VK::Flag, nullptr},
    {"Data_xScale", VK::Number, nullptr},
    {"Data_xShift", VK::Number, nullptr},
    {"Data_yScale", VK::Number, nullptr},
    {"Data_yShift", VK::Number, nullptr},
    {"Data_vScale", VK::Number, nullptr},
    {"Data_vShift", VK::Number, nullptr},
    {"Data_Phase_t", VK::Number, nullptr},
    {"Data_Phase_x", VK::Number, nullptr},
    {"Data_Phase_Angle", VK::Number, nullptr},
    {"Data_Conjugate", VK::Flag, nullptr},
    {"Proc_Formula", VK::Text, nullptr},
    {"Data_Formula", VK::Text, nullptr},
    {"Scaling_x", VK::Number, nullptr},
    {"Scaling_xShift", VK::Number, nullptr},
    {"Scaling_y", VK::Number, nullptr},
    {"Scaling_yShift", VK::Number, nullptr},
    {"Scaling_v", VK::Number, nullptr},
    {"Scaling_vdB", VK::Number, nullptr},
    {"Scaling_vShift", VK::Number, nullptr},
    {"Scaling_Phase_t", VK::Number, nullptr},
    {"Scaling_Phase_x", VK::Number, nullptr},
    {"Scaling_Phase_Angle", VK::Number, nullptr},
    {"Scaling_Conjugate", VK::Flag, nullptr},
    {"Scaling_Domain", VK::Word, ParseDomain},
    {"Scaling_LevelType", VK::Word, ParseLevel},
    {"Scaling_LevelRef", VK::Number, nullptr},
    {"Scaling_AbscUnits", VK::Units, ParseUnits},
    {"Scaling_BaseUnits", VK::Units, ParseUnits},
    {"Param_Coord_x1", VK::List, nullptr},
    {"Param_Coord_x2", VK::List, nullptr},
    {"Param_Coord_x3", VK::List, nullptr},
    {"Param_Drv", VK::List, nullptr},
    {"Param_Param", VK::List, nullptr},
    {"Param_Date", VK::List, nullptr},
    {"Param_Coord_Type", VK::Word, ParseCoord},
    {"Param_Coord_Top", VK::Vector3, nullptr},
    {"Param_Coord_Front", VK::Vector3, nullptr},
    {"Param_Coord_AngularFormat", VK::Word, ParseAngle},
    {"Param_DrvIsRms", VK::Flag, nullptr},
    {"Param_Identifier", VK::TextList, nullptr},
    {"Graph_Type", VK::Word, ParseGraphType},
    {"Graph_New", VK::Flag, nullptr},
    {"Graph_Caption", VK::Text, nullptr},
    {"Graph_Info", VK::Text, nullptr},
    {"Graph_Group", VK::Text, nullptr},
    {"Graph_ShowRms", VK::None, nullptr},
    {"Graph_xAxis_Units", VK::Units, ParseUnits},
    {"Graph_xAxis_Legend", VK::Text, nullptr},
    {"Graph_xAxis_Range", VK::Range, nullptr},
    {"Graph_xAxis_Type", VK::AxisType, ParseAxisType},
    {"Graph_yAxis_Units", VK::Units, ParseUnits},
    {"Graph_yAxis_Legend", VK::Text, nullptr},
    {"Graph_yAxis_Range", VK::Range, nullptr},
    {"Graph_yAxis_Type", VK::AxisType, ParseAxisType},
    {"Graph_zAxis_Units", VK::Units, ParseUnits},
    {"Graph_zAxis_Legend", VK::Text, nullptr},
    {"Graph_zAxis_Range", VK::Range, nullptr},
    {"Graph_zAxis_Type", VK::AxisType, ParseAxisType},
    {"Graph_BodeType", VK::Word, ParseBode},
    {"Graph_Param_AsXAxis", VK::Word, ParseParamType},
    {"Graph_Param_AsYAxis", VK::Word, ParseParamType},
};

}  // namespace

// Works for any index: -1 and 119 both give row 0, with an empty name, no value kind and no
// parser. The reference stays valid for the whole run, as the table is static.
const TWekKeyInfo& ImportCtrlKeyInfo(int32_t Index) {
  return (Index >= 0 && Index < ImportCtrlKeyCount) ? kKeys[Index] : kKeys[0];
}

const TWekIntTokenTypeStrs& ImportCtrlKeywords() {
  // Filled on the first call and kept at one address afterwards. TWekKeyTexts stores a pointer to
  // it, so it must not become a temporary or be rebuilt.
  static const TWekIntTokenTypeStrs table = [] {
    TWekIntTokenTypeStrs t;
    for (int32_t i = 0; i < ImportCtrlKeyCount; ++i) t[static_cast<size_t>(i)] = kKeys[i].Name;
    return t;
  }();
  return table;
}

// Searches from the front and returns the first match: "data_format" gives 44, an unknown word
// gives 0. The position found is returned as the key index, so a table passed in must keep the
// order of kKeys.
int32_t FindImportCtrlKeyword(std::string_view Text, const TWekIntTokenTypeStrs& Keywords) {
  if (Text.empty()) return 0;  // the empty entries never match
  for (int32_t i = 0; i < ImportCtrlKeyCount; ++i) {
    const std::string& k = Keywords[static_cast<size_t>(i)];
    if (!k.empty() && EqualText(k, Text)) return i;
  }
  return 0;
}

int32_t FindImportCtrlKeyword(std::string_view Text) { return FindImportCtrlKeyword(Text, ImportCtrlKeywords()); }

// Outside the table this gives an empty string, because ImportCtrlKeyInfo falls back to row 0.
std::string GetImportCtrlKeyword(int32_t Index) { return ImportCtrlKeyInfo(Index).Name; }

// Looks at the first character only. "-12.5", ".5" and "3 dB" are refused, while "Data_Format" and
// also an unknown word such as "abc" pass, so a true result still needs FindImportCtrlKeyword to
// tell whether the key exists.
bool StartsLikeKeyword(std::string_view FirstItem) {
  if (FirstItem.empty()) return false;
  const char c = FirstItem[0];
  return !(c == '+' || c == '-' || c == '.' || c == '/' || (c >= '0' && c <= '9') || c == ';' || c == '|');
}

int32_t ParseKeyWord(int32_t Key, const std::string& S) {
  const TWekKeyInfo& info = ImportCtrlKeyInfo(Key);
  // Keys without a parser end here, for example the integer key Line, and so does an index outside
  // the table, since row 0 has no parser.
  if (!info.Parser) throw EYDSystem(3701);
  // Passes strict, so that a word outside the set raises an error instead of coming back as an
  // ordinary value.
  return info.Parser(S, true);
}

// Tries two passes: an exact comparison with the symbols from ut_Distance upwards, then
// UnitTypeFromSymbol for whatever is left. Swapping them would let a symbol that differs only in
// case win over the exact one. Strict matters only in the second pass, as an exact match has
// already returned.
int32_t UnitKindOfSymbol(const std::string& S, bool Strict) {
  // Exact spelling first: "S" is siemens, not seconds.
  for (int32_t k = ut_Distance; k < UnitTypeCount; ++k)
    if (UnitTypeSymbol(k) == S) return k;
  return UnitTypeFromSymbol(S, Strict);
}

// Empty, reversed and NaN ranges all fail, and so does InvalidRange() itself: 0 - 1e-30 is not
// above 0. At ordinary magnitudes the tolerance is lost in rounding and the test is simply Max >
// Min, so 5 to 5 fails and 5 to 5.1 passes.
bool IsValidAxisRange(const TRange& R) { return R.Max - cRangeZeroTol > R.Min; }

// Picks between the settings range and the previous range. The data range serves only to reject
// one of them and is never returned itself.
TRange ChooseAxisRange(const TRange& SettingsRange, const TRange& PreviousRange, const TRange& DataRange,
                       bool PreferPrevious) {
  const bool s = IsValidAxisRange(SettingsRange);
  const bool p = IsValidAxisRange(PreviousRange);
  const bool d = IsValidAxisRange(DataRange);
  // With both valid, PreferPrevious alone decides and the data range is not looked at.
  if (s && p) return PreferPrevious ? PreviousRange : SettingsRange;
  if (p) {
    // A previous range standing alone is dropped when it misses the data, unless PreferPrevious
    // holds. With previous 0 to 10 and data 20 to 30, the result is the invalid range, or 0 to 10
    // if previous is preferred. An invalid data range rejects nothing.
    if (d && !PreferPrevious && !RangesOverlap(PreviousRange, DataRange)) return InvalidRange();
    return PreviousRange;
  }
  if (s) {
    // Here PreferPrevious plays no part: a settings range that misses valid data is always
    // dropped.
    if (d && !RangesOverlap(SettingsRange, DataRange)) return InvalidRange();
    return SettingsRange;
  }
  // Reached when neither candidate is valid, even if the data range is. Callers must test the
  // result with IsValidAxisRange before using it.
  return InvalidRange();
}

}  // namespace kelo
