#pragma once
// Quantity kinds with their units, number formatting with SI prefixes or
// exponents, and the parser of numbers typed with a unit.
// All routines are stateless and may run on any thread. Number text always
// uses '.' as decimal point, whatever the process locale.
#include <cstdint>
#include <string>

#include "foundation/core/types.h"

namespace kelo {

// The invalid-number marker: a text that holds no readable number.
constexpr double InvalidNumberValue = 1.23456789e+308;

// Number format of a value of a quantity kind (stored layout: int32 Digits, int32 UnitType).
struct TValueFormatRec {
  int32_t Digits = 3;
  int32_t UnitType = ut_SCI;
  friend bool operator==(const TValueFormatRec&, const TValueFormatRec&) = default;
};

// ---- Kind vocabulary ----

// Display name of a kind; empty for ut_SCI and ut_Eng. Raises for kinds outside 0..39.
std::string UnitTypeName(int32_t Kind);
// The base-unit symbol appended by the formatter ("Hz", "m2" ...); empty for 0, 1 and unknown kinds.
std::string UnitTypeSymbol(int32_t Kind);
// The unit texts a user may type after a number, joined by ','; empty for unknown kinds.
std::string UnitTypeUnits(int32_t Kind);
// Style 0: empty; 1: symbol; 2: "(symbol)"; 3: "[symbol]". IsDate puts "Date" for the symbol.
std::string UnitSymbolText(int32_t Kind, bool IsDate, int32_t Style);
// The first kind whose symbol equals Text (any case); "SCI", "ENG" and "" give 0. An unknown
// symbol raises "Formatting error units" with RaiseOnError, else gives 0.
int32_t UnitTypeFromSymbol(const std::string& Text, bool RaiseOnError);
// Kinds 1..17 express magnitudes with SI prefixes, all others with an exponent.
bool UnitTypeUsesPrefixes(int32_t Kind);

// ---- Formatting ----

// Engineering text of Value: Digits decimals of the mantissa, an SI prefix or an exponent
// "e<E>" by kind, then the kind's symbol; Blank puts a blank before prefix/exponent unit.
// Below 1e-15 in magnitude "0", above 1e15 (and infinities) "xxx", NaN "NaN".
std::string FormatValueWithUnit(int32_t Digits, int32_t Kind, bool Blank, double Value, bool KeepZeros);
inline std::string FormatValueWithUnit(int32_t Digits, int32_t Kind, double Value) {
  return FormatValueWithUnit(Digits, Kind, false, Value, false);
}
std::string FormatValueWithUnitRec(const TValueFormatRec& Rec, bool Blank, bool KeepZeros, double Value);
std::string FormatValueSci(int32_t Digits, double Value);
// "min...max" (" ... " with Blank); with CheckValid an invalid range (not Max - 1e-30 > Min) gives Min alone.
std::string FormatRangeWithUnit(const TRange& Range, int32_t Digits, int32_t Kind, bool CheckValid, bool Blank);
std::string FormatRangeWithUnitRec(const TRange& Range, const TValueFormatRec& Rec, bool CheckValid, bool Blank);
// "1+j2", "(1-j2) V", "+j2 V", "0".
std::string FormatComplexWithUnit(const TComplex& Z, int32_t Digits, int32_t Kind, bool Blank);
// General format with 7 (Precise: 15) significant digits: fixed notation while the integer
// digits fit and |X| >= 1e-5, else "1.5E-7"; trailing zeros dropped.
std::string FloatToStrGeneral(bool Precise, double X);
// Fixed notation with Digits decimals (15 significant digits; general format from 1e15 on).
std::string FloatToStrFixed(int32_t Digits, double X);
// "x,y" of the pair's Min and Max with FloatToStrGeneral.
std::string FormatRealPair(const TRange& Pair, bool Precise);
// Date-times are days since 30 December 1899 (fraction = time of day). Lists the differences
// of the calendar components one by one: "1d, 23h, 58min".
std::string DurationText(double Earlier, double Later);

// ---- Parsing ----

// Safe: never raises, a text that is no number gives InvalidNumberValue. Otherwise a bad text
// raises "'<text>' is not a valid floating point value". Leading/trailing blanks are allowed.
double StrToFloatOrInvalid(const std::string& Text, bool Safe);
// Removes blanks and tabs; 3 for an empty text, 4 for one longer than 40 characters; the first
// ',' becomes '.'; else 0.
int32_t NormalizeNumberText(std::string& P);
// 0 success, 3 empty text, 4 invalid text. Never raises.
int32_t ParseValueWithUnit(const std::string& Text, int32_t Kind, bool UnitRequired, double& Value);
// Factor from UnitText to the kind's base unit; 0 when the kind does not accept the unit,
// 1 for an empty text or kind 0.
double UnitFactor(const std::string& UnitText, int32_t Kind, bool Strict);

}  // namespace kelo
