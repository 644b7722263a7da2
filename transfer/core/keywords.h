#pragma once
// The import-control keyword table: the keys that name the settings of import
// control files, of settings embedded in data files, of the Import Control
// Dialog and of export descriptions, with the kind of value each key takes.
// Keys compare without regard to ASCII case. Index 0 and index 43 are empty
// and never match; 1..42 are general settings, 44..118 data settings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/types.h"

namespace kelo {

constexpr int32_t ImportCtrlKeyCount = 119;
constexpr int32_t LastGeneralKey = 42;
constexpr int32_t FirstDataKey = 44;

using TWekIntTokenTypeStrs = std::array<std::string, ImportCtrlKeyCount>;

// Key indexes.
enum TWekKey : int32_t {
  wk_None = 0,
  wk_ICF_Filename = 1,
  wk_DesktopCheckWithLinkFilter,
  wk_SourceDesc,
  wk_Version,
  wk_Author,
  wk_Comment1,
  wk_Comment2,
  wk_Extension,
  wk_Extention,
  wk_Specifier,
  wk_Line,
  wk_MatLab_DatasetDesc,
  wk_WantsDialog,
  wk_WantsParameterDialog,
  wk_Command,
  wk_SingleColDataType,
  wk_StartLine,
  wk_LastLine,
  wk_LastLineModus,
  wk_IsInterface,
  wk_Stream_NumFormat,
  wk_Stream_MatrixFormat,
  wk_Stream_SepAbscissa,
  wk_DateSeparator,
  wk_TimeSeparator,
  wk_DateFormat,
  wk_StartString_Absc,
  wk_EndString_Absc,
  wk_StartString_Data,
  wk_EndString_Data,
  wk_SkipFirstColumn,
  wk_SkipFirstRow,
  wk_Log_ParamType,
  wk_Log_RowNo_Absc,
  wk_Log_RowNo_Start,
  wk_Log_RowNo_End,
  wk_Log_NumRows,
  wk_Log_ColNo_Param,
  wk_Log_ColNo_Values,
  wk_Log_ColNo_Query,
  wk_Log_Query,
  wk_Log_DateTime_Range,
  wk_Empty43,
  wk_Data_Format,
  wk_Data_Domain,
  wk_Data_IsContPhase,
  wk_Data_Phase_AngularFormat,
  wk_Data_LevelType,
  wk_Data_LevelRef,
  wk_Data_LevelRefIsRms,
  wk_Data_IsSound,
  wk_Data_IsPower,
  wk_Data_IsImpedance,
  wk_Data_AbscUnit,
  wk_Data_BaseUnit,
  wk_Data_Legend,
  wk_Data_IsDateAbscissa,
  wk_Data_xScale,
  wk_Data_xShift,
  wk_Data_yScale,
  wk_Data_yShift,
  wk_Data_vScale,
  wk_Data_vShift,
  wk_Data_Phase_t,
  wk_Data_Phase_x,
  wk_Data_Phase_Angle,
  wk_Data_Conjugate,
  wk_Proc_Formula,
  wk_Data_Formula,
  wk_Scaling_x,
  wk_Scaling_xShift,
  wk_Scaling_y,
  wk_Scaling_yShift,
  wk_Scaling_v,
  wk_Scaling_vdB,
  wk_Scaling_vShift,
  wk_Scaling_Phase_t,
  wk_Scaling_Phase_x,
  wk_Scaling_Phase_Angle,
  wk_Scaling_Conjugate,
  wk_Scaling_Domain,
  wk_Scaling_LevelType,
  wk_Scaling_LevelRef,
  wk_Scaling_AbscUnits,
  wk_Scaling_BaseUnits,
  wk_Param_Coord_x1,
  wk_Param_Coord_x2,
  wk_Param_Coord_x3,
  wk_Param_Drv,
  wk_Param_Param,
  wk_Param_Date,
  wk_Param_Coord_Type,
  wk_Param_Coord_Top,
  wk_Param_Coord_Front,
  wk_Param_Coord_AngularFormat,
  wk_Param_DrvIsRms,
  wk_Param_Identifier,
  wk_Graph_Type,
  wk_Graph_New,
  wk_Graph_Caption,
  wk_Graph_Info,
  wk_Graph_Group,
  wk_Graph_ShowRms,
  wk_Graph_xAxis_Units,
  wk_Graph_xAxis_Legend,
  wk_Graph_xAxis_Range,
  wk_Graph_xAxis_Type,
  wk_Graph_yAxis_Units,
  wk_Graph_yAxis_Legend,
  wk_Graph_yAxis_Range,
  wk_Graph_yAxis_Type,
  wk_Graph_zAxis_Units,
  wk_Graph_zAxis_Legend,
  wk_Graph_zAxis_Range,
  wk_Graph_zAxis_Type,
  wk_Graph_BodeType,
  wk_Graph_Param_AsXAxis,
  wk_Graph_Param_AsYAxis
};
static_assert(wk_Graph_Param_AsYAxis == ImportCtrlKeyCount - 1);

// How a key's value is read from its items.
enum class TWekValueKind : uint8_t {
  None,      // no key, or a key whose value is not stored
  Text,      // first item as written
  Integer,   // first numeric item rounded (ties to even), 32-bit
  Number,    // first numeric item
  Flag,      // "true"/"1..." or "false"/"0..."
  Range,     // first two numeric items, ordered
  Character, // first character of the first item
  Word,      // one word of a set, by position
  Commands,  // a set of command words (key 15)
  Units,     // a unit symbol giving a unit kind
  AxisType,  // a scale type by short or long name
  List,      // one value per curve, or a formula in braces
  TextList,  // texts, one for all curves or one per curve (key 97)
  Vector3    // up to three numbers (keys 93, 94)
};

// A word parser: the position of S in its set, raising the key's error text when strict.
using TWekWordParser = int32_t (*)(const std::string& S, bool Strict);

struct TWekKeyInfo {
  const char* Name;
  TWekValueKind Kind;
  TWekWordParser Parser;  // Word, Units and AxisType keys
};

const TWekKeyInfo& ImportCtrlKeyInfo(int32_t Index);  // index outside 0..118: the empty entry

// The table itself (filled once, lives for the whole run).
const TWekIntTokenTypeStrs& ImportCtrlKeywords();

// The keyword texts a reader or an import goes by: the program's table, held by
// reference (a file of thousands of blocks makes settings objects for each block,
// and each held its own copy of the 119 texts).
class TWekKeyTexts {
 public:
  const std::string& operator[](size_t Index) const { return (*FTable)[Index]; }
  operator const TWekIntTokenTypeStrs&() const { return *FTable; }

 private:
  const TWekIntTokenTypeStrs* FTable = &ImportCtrlKeywords();
};

// Index of the key equal to Text (any case), 0 when none.
int32_t FindImportCtrlKeyword(std::string_view Text);
// Same over a given table (a copy of the keyword table).
int32_t FindImportCtrlKeyword(std::string_view Text, const TWekIntTokenTypeStrs& Keywords);
std::string GetImportCtrlKeyword(int32_t Index);  // empty outside the table
inline bool IsGeneralKey(int32_t Key) { return Key >= 0 && Key <= LastGeneralKey + 1; }
inline bool IsDataKey(int32_t Key) { return Key >= FirstDataKey && Key < ImportCtrlKeyCount; }
// The first item exists, is non-empty and does not begin with '+', '-', '.', '/', a digit,
// ';' or '|'.
bool StartsLikeKeyword(std::string_view FirstItem);

// Reads a word value of Key (a Word, Units or AxisType key); a word outside its set raises the
// key's error text ("Formatting error <set>" or, for the keyed sets, the key's own name).
int32_t ParseKeyWord(int32_t Key, const std::string& S);

// The unit kind of a unit symbol: the kind whose symbol is spelt exactly so, else the first
// whose symbol matches without regard to case; "SCI", "ENG" and "" give 0. Strict: an unknown
// symbol raises "Formatting error units".
int32_t UnitKindOfSymbol(const std::string& S, bool Strict);

// Key states of a settings object.
enum TWekKeyState : uint32_t {
  ks_NotGiven = 0,
  ks_Error = 1,
  ks_Derived = 2,
  ks_CtrlFile = 3,
  ks_DataFile = 4,
  ks_Export = 5
};

// A range is valid when Max - 1e-30 > Min.
bool IsValidAxisRange(const TRange& R);
inline TRange InvalidRange() { return TRange{0.0, 0.0}; }
// The range to apply to a graph axis from the settings, the axis' previous range and the
// data's range; the invalid range when none fits.
TRange ChooseAxisRange(const TRange& SettingsRange, const TRange& PreviousRange, const TRange& DataRange,
                       bool PreferPrevious);

}  // namespace kelo
