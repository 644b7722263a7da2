#pragma once
// Fixed keywords (stored in files) and display names of the display enumerations:
// scale types, display (Bode) types, dB-level types, domains, coordinate systems,
// layout and angle units, booleans and ISO band series.
// Texts from values give an empty text for a value outside its enumeration.
// Readers compare without regard to ASCII case; an unknown text raises
// "Formatting error <vocabulary>" with RaiseOnError, else gives 0.
#include <cstdint>
#include <string>

namespace kelo {

// The prefix of every parse error of the vocabularies.
extern const char* const SFormattingError;  // "Formatting error "

std::string AxisTypeCode(int32_t T);   // "lin", "log", ... "date"
std::string ScaleTypeText(int32_t T);  // "Linear", ... "Date"
std::string BodeTypeKeyword(int32_t B);
std::string BodeTypeText(int32_t B);
std::string DBLevelTypeKeyword(int32_t L);
std::string DBLevelTypeName(int32_t L);  // display name alone ("Sound pressure")
// Display name + Sep + level formula (without / with the reference).
std::string DBLevelTypeCaption(int32_t L, const std::string& Sep);
std::string DBLevelTypeCaptionRef(int32_t L, const std::string& Sep);
std::string DomainText(int32_t D);
std::string CoordSystemText(int32_t System);
std::string LayoutUnitText(int32_t Unit);
std::string AngleUnitText(int32_t Unit);
std::string IsoBandName(int32_t Series);
std::string RoundingModeName(int32_t Mode);  // grid rounding 1..8; 0 and unknown: empty
std::string BoolText(bool Value, bool Words);

// Code or display name of each scale type, tried in value order. Error: "Axis types".
int32_t ScaleTypeFromText(const std::string& S, bool RaiseOnError);
// Keyword only. Error: "Bode types".
int32_t BodeTypeFromKeyword(const std::string& S, bool RaiseOnError);
// Keyword only. Error: "dB-Level types".
int32_t DBLevelTypeFromKeyword(const std::string& S, bool RaiseOnError);
// The caption without reference built with Sep. Error: "dB-Level types".
int32_t DBLevelTypeFromCaption(const std::string& S, const std::string& Sep, bool RaiseOnError);
// "Other", "Time", "Frequency" only. Error: "Domain type".
int32_t DomainFromText(const std::string& S, bool RaiseOnError);
// Error: "Coordinate type".
int32_t CoordSystemFromText(const std::string& S, bool RaiseOnError);
// "degree" and "radiant" only. Error: "deg rad".
int32_t AngleUnitFromText(const std::string& S, bool RaiseOnError);
// True for "true" or a text starting with '1', false for "false" or a leading '0'. Anything
// else (an empty text included) is false, and raises "Formatting error false true" when Strict.
bool BoolFromText(const std::string& S, bool Strict);

}  // namespace kelo
