/*
 * Tests, trims, splits and formats 8-bit texts, and scans numbers inside them. Small helpers in
 * unnamed namespaces carry the shared rules: blanks are judged on unsigned byte values, and number
 * text goes through from_chars and to_chars, with a fixed "C" locale where a C library call is
 * still needed. The list parsers copy their input, cut the copy in place with the buffer
 * functions, and hand each item to a strict converter that throws. The splitting functions with a
 * bool result use the non-throwing converters instead, so a text without a usable number is an
 * ordinary outcome for them.
 */
#include "foundation/text/strings.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kelo {

namespace {

// Plain char may be signed, which would make bytes from 128 up negative: they would pass as blanks
// in the comparisons below and be wrong as bitset indexes.
inline unsigned char uc(char C) { return static_cast<unsigned char>(C); }
// Code 0 is left out so that a scan over a zero-terminated buffer stops at the terminator by
// itself.
inline bool isCtrlOrBlank(char C) { return uc(C) >= 1 && uc(C) <= 32; }  // codes 1..32
inline bool isUpToBlank(char C) { return uc(C) <= 32; }                   // codes 0..32
inline bool isDigit(char C) { return C >= '0' && C <= '9'; }
inline bool isSign(char C) { return C == '+' || C == '-'; }
inline char lowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

std::string_view trimView(std::string_view S) {
  size_t B = 0;
  size_t E = S.size();
  while (B < E && isUpToBlank(S[B])) ++B;
  while (E > B && isUpToBlank(S[E - 1])) --E;
  return S.substr(B, E - B);
}

// The "C" locale, for printf-style formatting independent of the user's locale.
locale_t cLocale() {
  // Created once, on first use, and shared by later calls; callers must not free it.
  static locale_t L = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return L;
}

[[noreturn]] void raiseNotFloat(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

[[noreturn]] void raiseNotInteger(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

// Locale-free conversion of a whole text (blanks around it allowed): an optional
// sign, then digits with '.' and an exponent, or "INF" / "NAN".
bool textToDouble(std::string_view Text, double& Value) {
  // Value is written only on success. The sign is taken off by hand because from_chars accepts no
  // leading '+'.
  std::string_view S = trimView(Text);
  bool Negative = false;
  if (!S.empty() && isSign(S[0])) {
    Negative = S[0] == '-';
    S.remove_prefix(1);
  }
  if (S.empty()) return false;
  if (S.size() == 3 && EqualText(S, "INF")) {
    Value = Negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  if (S.size() == 3 && EqualText(S, "NAN")) {
    Value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // from_chars would itself read a second '-', "infinity" or "nan(...)". Demanding a digit or '.'
  // here rejects "--1" and "- 1" as well.
  if (!isDigit(S[0]) && S[0] != '.') return false;
  double V = 0.0;
  auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), V, std::chars_format::general);
  // The number must fill the whole text: "1 2" stops at the blank and "0x10" at the 'x', so both
  // fail.
  if (Ptr != S.data() + S.size()) return false;
  if (Ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is no value.
    std::string Copy(S);
    // On a range error from_chars leaves V alone and does not tell which end was passed. strtod_l
    // does: "1e-400" gives 0, "1e999" gives infinity, which is refused. It needs a terminated
    // text, hence the copy.
    V = strtod_l(Copy.c_str(), nullptr, cLocale());
    if (!std::isfinite(V)) return false;
  } else if (Ec != std::errc()) {
    return false;
  }
  Value = Negative ? -V : V;
  return true;
}

bool textToInt32(std::string_view Text, int32_t& Value) {
  std::string_view S = trimView(Text);
  if (!S.empty() && S[0] == '+') S.remove_prefix(1);
  if (S.empty() || !(isDigit(S[0]) || (S[0] == '-' && S.size() > 1 && isDigit(S[1])))) return false;
  int32_t V = 0;
  auto [Ptr, Ec] = std::from_chars(S.data(), S.data() + S.size(), V, 10);
  // Both checks are needed: "2147483648" consumes all digits but reports a range error, while
  // "1.5" converts cleanly and stops at the '.'.
  if (Ec != std::errc() || Ptr != S.data() + S.size()) return false;
  Value = V;
  return true;
}

// The throwing form for list items. V is read only after a successful conversion, and the message
// quotes S as it was passed.
double strToFloat(std::string_view S) {
  double V;
  if (!textToDouble(S, V)) raiseNotFloat(S);
  return V;
}

int32_t strToInt(std::string_view S) {
  int32_t V;
  if (!textToInt32(S, V)) raiseNotInteger(S);
  return V;
}

// A template so that char* and const char* callers share one loop; a null pointer stays null.
template <typename Ch>
void skipLeading(Ch*& P) {
  if (!P) return;
  while (isCtrlOrBlank(*P)) ++P;
}

// Brackets do not nest, as the first Close ends the text: "{a{b}c}" yields "a{b" and leaves "c}".
// When P does not start with Open, P stays put and only Text is emptied.
template <typename Ch>
void extractBracket(Ch*& P, std::string& Text, char Open, char Close) {
  Text.clear();
  if (IsEmptyPChar(P) || *P != Open) return;
  Ch* Q = P + 1;
  while (*Q && *Q != Close) ++Q;
  if (*Q == Close) {
    Text.assign(P + 1, Q);
    P = Q + 1;
  } else {
    P = Q;  // no closing bracket: move to the terminator
  }
}

}  // namespace

TCharSet MakeCharSet(std::string_view Chars) {
  TCharSet Set;
  for (char C : Chars) Set.set(uc(C));
  return Set;
}

// ---------------------------------------------------------------- tests

bool IsEmptyStr(std::string_view S) { return S.empty(); }
bool IsNotEmptyStr(std::string_view S) { return !S.empty(); }
bool IsEmptyPChar(const char* P) { return P == nullptr || *P == '\0'; }
bool IsNotEmptyPChar(const char* P) { return !IsEmptyPChar(P); }

// Narrower than the blank tests used for trimming: a line feed counts as content here. all_of over
// an empty range is true, so an empty text is blank.
bool IsBlankStr(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return C == ' ' || C == '\t'; });
}

bool IsBlankPChar(const char* P) {
  if (!P) return true;
  return IsBlankStr(std::string_view(P));
}

bool EqualText(std::string_view A, std::string_view B) {
  // Equal lengths are settled first, so the loop may index both texts with one counter.
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (lowerAscii(A[I]) != lowerAscii(B[I])) return false;
  return true;
}

bool ContainsTab(std::string_view S) { return S.find('\t') != std::string_view::npos; }

// ---------------------------------------------------------------- trimming and cleaning

std::string TrimText(std::string_view S) { return std::string(trimView(S)); }

std::string TrimSeparators(std::string_view S) {
  // Everything below '!' means codes 0..32. Separators between other characters stay, as only the
  // ends are cut: " ;a, b;| " becomes "a, b".
  auto Cut = [](char C) { return uc(C) < uc('!') || C == ',' || C == ';' || C == '|'; };
  size_t B = 0;
  size_t E = S.size();
  while (B < E && Cut(S[B])) ++B;
  while (E > B && Cut(S[E - 1])) --E;
  return std::string(S.substr(B, E - B));
}

std::string TrimRightChar(std::string_view S, char Ch) {
  size_t E = S.size();
  while (E > 0 && S[E - 1] == Ch) --E;
  return std::string(S.substr(0, E));
}

// InRun lets only the first blank of a run emit Ch. The final trim removes a Ch that is itself a
// blank from the ends, while a visible one stays: "  a  b  " gives "a b" with ' ' but ";a;b;" with
// ';'.
std::string CollapseBlanks(std::string_view S, char Ch) {
  std::string R;
  R.reserve(S.size());
  bool InRun = false;
  for (char C : S) {
    if (isCtrlOrBlank(C)) {
      if (!InRun) R.push_back(Ch);
      InRun = true;
    } else {
      R.push_back(C);
      InRun = false;
    }
  }
  return TrimText(R);
}

std::string MaskChars(std::string_view S, const TCharSet& Set) {
  std::string R(S);
  for (char& C : R)
    if (Set.test(uc(C))) C = ' ';
  return R;
}

std::string RemoveChars(std::string_view S, const TCharSet& Set) {
  // The conditional yields a temporary in both cases, and binding it to the const reference keeps
  // it alive until the function returns.
  const TCharSet& Use = Set.none() ? MakeCharSet(" \t") : Set;
  std::string R;
  R.reserve(S.size());
  for (char C : S)
    if (!Use.test(uc(C))) R.push_back(C);
  return R;
}

std::string TrimTrailingZeros(std::string_view S) {
  if (S.empty()) return "0";
  // Without a '.', the zeros belong to the integer: "1200" must not shrink to "12".
  if (S.find('.') == std::string_view::npos) return std::string(S);
  // Zeros of an exponent ("1.5E+20") are no trailing zeros of a fraction.
  if (S.find_first_of("eE") != std::string_view::npos) return std::string(S);
  size_t E = S.size();
  while (E > 0 && S[E - 1] == '0') --E;
  // The point goes only after the zeros behind it: "12.000" becomes "12." and then "12". From
  // ".000" nothing is left and from "-.0" only the sign, so both end as "0".
  if (E > 0 && S[E - 1] == '.') --E;
  std::string_view R = S.substr(0, E);
  if (R.empty() || R == "-" || R == "+") return "0";
  return std::string(R);
}

// Rounds on decimal digits, not on the binary value, with halves away from zero. For 0.995 and 2
// digits, D is "995000000000000" and Exp -1, so Keep is 2; "99" followed by '5' carries to "100",
// which becomes "1.00" and finally "1".
std::string FormatFixedTrimmed(int32_t Digits, double X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INF" : "-INF";
  // Negative counts act as 0, so 7.25 with -3 digits gives "7".
  Digits = std::clamp(Digits, 0, 18);
  if (X == 0.0) return "0";

  // The 15 significant digits of |X| and its decimal exponent.
  char Buf[64];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(X), std::chars_format::scientific, 14);
  std::string_view Sci(Buf, static_cast<size_t>(Res.ptr - Buf));
  size_t EPos = Sci.find('e');
  std::string D;
  D.push_back(Sci[0]);
  // Index 1 holds the '.', so D ends up with exactly 15 digits and no point.
  D.append(Sci.substr(2, EPos - 2));
  int Exp = 0;
  // The integer from_chars accepts '-' but no '+', so a '+' in front of the exponent is stepped
  // over.
  std::from_chars(Sci.data() + EPos + 1 + (Sci[EPos + 1] == '+' ? 1 : 0), Sci.data() + Sci.size(), Exp);

  if (Exp >= 15) {
    // More integer digits than the precision holds: scientific, as fixed would invent digits.
    Res = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::general, 15);
    return std::string(Buf, Res.ptr);
  }

  // Kept = round(|X| * 10^Digits) as a digit string.
  int Keep = Exp + 1 + Digits;
  std::string Kept;
  if (Keep >= 15) {
    // D has no more digits to give, so zeros fill the places up to Digits; the final trim takes
    // them off again.
    Kept = D + std::string(static_cast<size_t>(Keep - 15), '0');
  } else if (Keep == 0) {
    // The cut falls just before the first digit: 0.005 with 2 digits has Exp -3 and rounds up to
    // one unit of the last place, 0.01.
    if (D[0] >= '5') Kept = "1";
  } else if (Keep > 0) {
    Kept = D.substr(0, static_cast<size_t>(Keep));
    if (D[static_cast<size_t>(Keep)] >= '5') {
      int I = Keep - 1;
      while (I >= 0 && Kept[static_cast<size_t>(I)] == '9') Kept[static_cast<size_t>(I--)] = '0';
      if (I < 0) {
        // All kept digits were nines, so the carry adds a digit in front: "99" has become "00" and
        // now turns into "100".
        Kept.insert(Kept.begin(), '1');
      } else {
        ++Kept[static_cast<size_t>(I)];
      }
    }
  }
  // Returning before the sign is added keeps -0.001 with 2 digits from becoming "-0".
  if (Kept.find_first_not_of('0') == std::string::npos) return "0";
  // Zeros in front guarantee one integer digit: 1e-5 with 6 digits keeps "10", which is padded to
  // "0000010" and read as "0.000010".
  if (Kept.size() < static_cast<size_t>(Digits) + 1)
    Kept.insert(0, static_cast<size_t>(Digits) + 1 - Kept.size(), '0');
  std::string R = X < 0 ? "-" : "";
  R.append(Kept, 0, Kept.size() - static_cast<size_t>(Digits));
  if (Digits > 0) {
    R.push_back('.');
    R.append(Kept, Kept.size() - static_cast<size_t>(Digits), std::string::npos);
  }
  return TrimTrailingZeros(R);
}

std::string RepeatStr(std::string_view S, int32_t N) {
  if (N < 1 || S.empty()) return "";
  // The product is formed in 64 bits and tested before anything is reserved. N is known to be
  // positive here; a negative one would turn into a huge unsigned value.
  if (static_cast<uint64_t>(S.size()) * static_cast<uint64_t>(N) >
      static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw EIntOverflow();
  std::string R;
  R.reserve(S.size() * static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) R.append(S);
  return R;
}

// ---------------------------------------------------------------- in-place buffer operations

void TrimPChar(char*& P) {
  if (!P) return;
  skipLeading(P);
  // Measured after the leading blanks are skipped. P[0] is then either a non-blank or the
  // terminator, so the loop may stop at length 1.
  size_t Len = std::strlen(P);
  while (Len > 1 && uc(P[Len - 1]) < uc('!')) P[--Len] = '\0';
}

void SkipLeadingBlanksPChar(char*& P) { skipLeading(P); }
void SkipLeadingBlanksPChar(const char*& P) { skipLeading(P); }

void RemoveBlanksPChar(char* P) {
  if (!P) return;
  // W never runs ahead of R, so the text can be compacted within its own buffer. Other control
  // characters, such as line feeds, stay.
  char* W = P;
  for (char* R = P; *R; ++R)
    if (*R != ' ' && *R != '\t') *W++ = *R;
  *W = '\0';
}

void MaskCharsPChar(char* P, const TCharSet& Set) {
  if (!P) return;
  for (; *P; ++P)
    if (Set.test(uc(*P))) *P = ' ';
}

bool SplitPCharAt(char* P, char*& Rest, const char* Sep) {
  // Set before any test, so Rest is defined on the false return too, even for a null P.
  Rest = P;
  if (IsEmptyPChar(P) || IsEmptyPChar(Sep)) return false;
  char* Hit = std::strstr(P, Sep);
  if (Hit) {
    *Hit = '\0';
    Rest = Hit + std::strlen(Sep);
  } else {
    // Pointing at the terminator lets a caller loop with P = Rest until the buffer is empty, as
    // parseList does.
    Rest = P + std::strlen(P);
  }
  return true;
}

void ExtractSquareBracket(const char*& P, std::string& Text) { extractBracket(P, Text, '[', ']'); }
void ExtractSquareBracket(char*& P, std::string& Text) { extractBracket(P, Text, '[', ']'); }
void ExtractCurlyBracket(const char*& P, std::string& Text) { extractBracket(P, Text, '{', '}'); }
void ExtractCurlyBracket(char*& P, std::string& Text) { extractBracket(P, Text, '{', '}'); }

// ---------------------------------------------------------------- searching and splitting

int32_t LastPos(std::string_view Sub, std::string_view S) {
  // rfind would report an empty Sub as found at the end of S, so it is answered here as not found.
  if (Sub.empty() || S.empty()) return 0;
  size_t P = S.rfind(Sub);
  return P == std::string_view::npos ? 0 : static_cast<int32_t>(P + 1);
}

bool SplitAtSeparator(std::string_view S, std::string& Left, std::string& Right, bool Last,
                      std::string_view Sep) {
  // Both outputs are cleared before S is read, so S must not be a view into either of them.
  Left.clear();
  Right.clear();
  if (S.empty()) return false;
  size_t P = std::string_view::npos;
  if (!Sep.empty()) P = Last ? S.rfind(Sep) : S.find(Sep);
  if (P == std::string_view::npos) {
    Left = TrimText(S);
    return false;
  }
  Left = TrimText(S.substr(0, P));
  Right = TrimText(S.substr(P + Sep.size()));
  return true;
}

int32_t ListItemIndex(std::string_view Text, std::string_view List, std::string_view Sep, bool CaseSensitive) {
  // An empty Text never matches, not even the empty item in "a,,b".
  if (Text.empty() || List.empty() || Sep.empty()) return 0;
  int32_t Index = 1;
  for (;;) {
    size_t P = List.find(Sep);
    if (P == std::string_view::npos) return EqualText(Text, List) ? Index : 0;
    std::string_view Item = List.substr(0, P);
    if (CaseSensitive ? Item == Text : EqualText(Item, Text)) return Index;
    List.remove_prefix(P + Sep.size());
    ++Index;
  }
}

std::string FormatV(const char* Fmt, va_list Args) {
  // uselocale switches only the calling thread, so other threads keep their decimal separator.
  locale_t Old = uselocale(cLocale());
  va_list Copy;
  va_copy(Copy, Args);
  // This pass only measures the length. It uses up its argument list, so it works on a copy and
  // leaves Args for the pass that writes. An error (N < 0) gives an empty string.
  const int N = std::vsnprintf(nullptr, 0, Fmt, Copy);
  va_end(Copy);
  std::string S;
  if (N > 0) {
    S.resize(static_cast<size_t>(N));
    std::vsnprintf(S.data(), S.size() + 1, Fmt, Args);
  }
  uselocale(Old);
  return S;
}

void AddFormatted(TStringVector& List, const char* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  List.push_back(FormatV(Fmt, Args));
  va_end(Args);
}

// ---------------------------------------------------------------- numbers inside texts

bool StartsNumber(std::string_view S) {
  // Looks only at the beginning: "." and "1abc" pass, so a true result does not promise that a
  // conversion succeeds.
  if (S.empty()) return false;
  if (S[0] == '.' || isDigit(S[0])) return true;
  return isSign(S[0]) && S.size() > 1 && (S[1] == '.' || isDigit(S[1]));
}

bool StartsNumber(const char* P) { return P != nullptr && StartsNumber(std::string_view(P)); }

bool IsNumberText(std::string_view S) {
  if (S.empty()) return false;
  size_t I = 0;
  while (I < S.size() && isCtrlOrBlank(S[I])) ++I;
  std::string_view R = S.substr(I);
  if (StartsNumber(R)) return true;
  return R.size() == 3 && (EqualText(R, "NAN") || EqualText(R, "INF"));
}

bool IsNumberChar(int32_t Pos, std::string_view S, bool AllowComma) {
  const int32_t Len = static_cast<int32_t>(std::min<size_t>(S.size(), std::numeric_limits<int32_t>::max()));
  if (Pos < 1 || Pos > Len) return false;
  // Reads outside the text yield '\0', which is neither digit nor sign, so the look-ahead below
  // needs no bounds checks.
  auto At = [&](int32_t P) -> char { return (P >= 1 && P <= Len) ? S[static_cast<size_t>(P - 1)] : '\0'; };
  const char C = At(Pos);
  if (isDigit(C)) return true;
  if (C == '.') return isDigit(At(Pos + 1));
  if (isSign(C)) return isDigit(At(Pos + 1)) || (At(Pos + 1) == '.' && isDigit(At(Pos + 2)));
  if (C == 'E' || C == 'e') {
    if (Pos == 1 || Pos == Len) return false;
    // An exponent mark counts only between a digit and a digit or signed digit: the 'e' in "1e-5"
    // passes, those in "e5" and "1e" do not.
    if (!isDigit(At(Pos - 1))) return false;
    return isDigit(At(Pos + 1)) || (isSign(At(Pos + 1)) && isDigit(At(Pos + 2)));
  }
  if (C == ',') {
    if (!AllowComma || Pos == 1 || Pos == Len) return false;
    return isDigit(At(Pos - 1)) && isDigit(At(Pos + 1));
  }
  return false;
}

// Finds the last number character, then widens leftwards while the neighbours qualify. "Level
// 1e-3" runs from '3' over the exponent's '-' and 'e' to '1', giving "Level " and 0.001. Text
// behind the number is dropped, so "Meas 3 left" gives "Meas ".
bool SplitTrailingNumber(std::string_view S, std::string& Name, double& Value) {
  const int32_t Len = static_cast<int32_t>(S.size());
  int32_t End = Len;
  while (End >= 1 && !IsNumberChar(End, S, false)) --End;
  if (End >= 1) {
    int32_t Start = End;
    for (;;) {
      const char C = S[static_cast<size_t>(Start - 1)];
      // A sign ends the number, unless it is the sign of an exponent ("1e-5").
      if (isSign(C) && !(Start >= 2 && (S[static_cast<size_t>(Start - 2)] == 'e' ||
                                        S[static_cast<size_t>(Start - 2)] == 'E') &&
                         IsNumberChar(Start - 1, S, false)))
        break;
      if (Start >= 2 && IsNumberChar(Start - 1, S, false)) {
        --Start;
      } else {
        break;
      }
    }
    double V;
    // IsNumberChar judges neighbours only, so "v1.2.3" collects "1.2.3"; the strict conversion
    // rejects it and Value keeps its old content.
    if (textToDouble(S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(End - Start + 1)), V)) {
      Name = std::string(S.substr(0, static_cast<size_t>(Start - 1)));
      Value = V;
      return true;
    }
  }
  Name = TrimText(S);
  return false;
}

// Takes digits only, so a sign stays with the name: "Curve-5" gives "Curve-" and 5. A run beyond
// 32 bits counts as no number.
bool SplitTrailingInteger(std::string_view S, std::string& Name, int32_t& N) {
  size_t End = S.size();
  while (End > 0 && !isDigit(S[End - 1])) --End;
  if (End > 0) {
    size_t Start = End;
    while (Start > 0 && isDigit(S[Start - 1])) --Start;
    int32_t V;
    if (textToInt32(S.substr(Start, End - Start), V)) {
      Name = std::string(S.substr(0, Start));
      N = V;
      return true;
    }
  }
  Name = TrimText(S);
  return false;
}

bool SplitTaggedCaption(std::string_view S, std::string& Caption, std::string& Tag) {
  Caption = TrimText(S);
  const size_t Len = Caption.size();
  if (Len <= 6 || Caption.compare(Len - 3, 3, "$$$") != 0) return false;
  size_t P = Caption.find("$$$");  // 0-based; the 1-based position must be <= Len - 5
  // Keeps the opening mark clear of the closing one: "abc$$$$" has Len 7 and P 3, and 4 > 2 fails.
  // Len - 5 cannot wrap, as Len exceeds 6 here.
  if (P == std::string::npos || P + 1 > Len - 5) return false;
  // Must be read before Caption is shortened. Tag is left untouched on the false returns.
  Tag = Caption.substr(P + 3, Len - 3 - (P + 3));
  Caption = TrimText(std::string_view(Caption).substr(0, P));
  return true;
}

namespace {
// Cuts one item per round from a writable copy. A trailing comma leaves Rest at the terminator and
// ends the loop, whereas "1,,2" produces an empty item that makes Conv throw; Values then holds
// the numbers read so far.
template <typename T, typename Convert>
int32_t parseList(std::string_view S, int32_t MaxCount, std::vector<T>& Values, Convert Conv) {
  Values.clear();
  std::string Buf(S);
  char* P = Buf.data();
  while (static_cast<int32_t>(Values.size()) < MaxCount && IsNotEmptyPChar(P)) {
    char* Rest;
    // Splitting comes before trimming, so that blanks in front of the comma are at the item's end
    // and get removed.
    SplitPCharAt(P, Rest, ",");
    TrimPChar(P);
    Values.push_back(Conv(std::string_view(P)));
    P = Rest;
  }
  return static_cast<int32_t>(Values.size());
}
}  // namespace

int32_t ParseFloatList(std::string_view S, int32_t MaxCount, TZahlVector& Values) {
  return parseList(S, MaxCount, Values, strToFloat);
}

int32_t ParseIntList(std::string_view S, int32_t MaxCount, TIntegerVector& Values) {
  return parseList(S, MaxCount, Values, strToInt);
}

int32_t ParseVector3(std::string_view S, T3Vector& V) {
  TZahlVector C;
  // A malformed item throws here, before V is touched. Reading stops after three items, so a
  // fourth is not even looked at.
  int32_t N = ParseFloatList(S, 3, C);
  if (N > 0) V.X = C[0];
  if (N > 1) V.Y = C[1];
  if (N > 2) V.Z = C[2];
  return N;
}

}  // namespace kelo
