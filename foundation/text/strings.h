#pragma once
// String utilities: tests, trimming, splitting and number scanning on 8-bit
// texts (std::string holding UTF-8; bytes from 128 up are never blanks), and
// in-place scanners over zero-terminated buffers that move a pointer and cut
// by writing terminators. Positions are 1-based; 0 means not found.
// Number text is locale-independent ('.' as decimal point).
#include <bitset>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"

namespace kelo {

// A set of byte values.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(std::string_view Chars);

// A text that is no number where a number was required.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------- tests

bool IsEmptyStr(std::string_view S);
bool IsNotEmptyStr(std::string_view S);
bool IsEmptyPChar(const char* P);  // missing or empty
bool IsNotEmptyPChar(const char* P);
bool IsBlankStr(std::string_view S);  // empty or only blanks and tabs
bool IsBlankPChar(const char* P);     // a missing buffer counts as blank
bool EqualText(std::string_view A, std::string_view B);  // ASCII case ignored
bool ContainsTab(std::string_view S);

// ---------------------------------------------------------------- trimming and cleaning

// Trims characters up to ' ' (codes 0..32) at both ends.
std::string TrimText(std::string_view S);
// Trims characters up to ' ' and the separators ',', ';', '|' at both ends.
std::string TrimSeparators(std::string_view S);
std::string TrimRightChar(std::string_view S, char Ch);
// Every run of codes 1..32 becomes one Ch; the result is trimmed of codes 0..32.
std::string CollapseBlanks(std::string_view S, char Ch);
std::string MaskChars(std::string_view S, const TCharSet& Set);
// An empty Set stands for {tab, blank}.
std::string RemoveChars(std::string_view S, const TCharSet& Set);
// "12.500" -> "12.5", "12.000" -> "12", "" -> "0"; texts without '.' (or with
// an exponent) come back unchanged.
std::string TrimTrailingZeros(std::string_view S);
// X with Digits decimals (at most 15 significant digits), trailing zeros removed.
std::string FormatFixedTrimmed(int32_t Digits, double X);
std::string RepeatStr(std::string_view S, int32_t N);  // EIntOverflow past 2^31 - 1 characters

// ---------------------------------------------------------------- in-place buffer operations

void TrimPChar(char*& P);
void SkipLeadingBlanksPChar(char*& P);
void SkipLeadingBlanksPChar(const char*& P);
void RemoveBlanksPChar(char* P);
void MaskCharsPChar(char* P, const TCharSet& Set);
// Cuts P at the first Sep (terminator written on its first character); Rest
// points behind it, or at P's terminator when there is none. False (Rest = P)
// for a missing or empty P or Sep.
bool SplitPCharAt(char* P, char*& Rest, const char* Sep);
// "[text]rest": Text = "text", P moves behind ']'. No ']': Text empty, P at the end.
void ExtractSquareBracket(const char*& P, std::string& Text);
void ExtractSquareBracket(char*& P, std::string& Text);
void ExtractCurlyBracket(const char*& P, std::string& Text);
void ExtractCurlyBracket(char*& P, std::string& Text);

// ---------------------------------------------------------------- searching and splitting

int32_t LastPos(std::string_view Sub, std::string_view S);
bool SplitAtSeparator(std::string_view S, std::string& Left, std::string& Right, bool Last,
                      std::string_view Sep);
// 1-based index of Text in the Sep-joined List; 0 when none or an input is empty.
// The last item always compares without regard to case.
int32_t ListItemIndex(std::string_view Text, std::string_view List, std::string_view Sep, bool CaseSensitive);
// printf-style formatting into a string (numbers always with '.').
std::string FormatV(const char* Fmt, va_list Args);
// Appends a printf-style formatted line (numbers always with '.').
void AddFormatted(TStringVector& List, const char* Fmt, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------- numbers inside texts

bool StartsNumber(const char* P);
bool StartsNumber(std::string_view S);
bool IsNumberText(std::string_view S);
bool IsNumberChar(int32_t Pos, std::string_view S, bool AllowComma);
bool SplitTrailingNumber(std::string_view S, std::string& Name, double& Value);
bool SplitTrailingInteger(std::string_view S, std::string& Name, int32_t& N);
bool SplitTaggedCaption(std::string_view S, std::string& Caption, std::string& Tag);
// Comma-separated lists; an empty or malformed item raises EConvertError.
// Values receives the numbers read (at most MaxCount); returns their count.
int32_t ParseFloatList(std::string_view S, int32_t MaxCount, TZahlVector& Values);
int32_t ParseIntList(std::string_view S, int32_t MaxCount, TIntegerVector& Values);
// Up to three coordinates; the ones not given keep their values. Returns the count read.
int32_t ParseVector3(std::string_view S, T3Vector& V);

}  // namespace kelo
