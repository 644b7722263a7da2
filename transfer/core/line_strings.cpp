/*
 * Turns lines of imported text into typed items and numbers. The list passes rewrite rows of
 * numbers in place, mostly into cells between tabs with ungrouped thousands, because splitting
 * takes a comma for a separator unless the line holds a tab. Tokenise then takes one line through
 * block markers, comment removal, splitting, keyword lookup and classification in a scratch shared
 * by the thread, and packs the outcome into the line's own block. Markers and carried block bits
 * must be set before that, since a line does not look at earlier ones. The routines at the end
 * read the finished flags to find blocks and to mark where data sets part.
 */
#include "transfer/core/line_strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/core/utils.h"
#include "platform/codepage.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "foundation/text/vocabulary.h"

namespace kelo {

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and pass for
// a blank. NUL does not count here, while IsSpaceOrLess does trim it.
bool IsBlankCode(char C) { return static_cast<unsigned char>(C) >= 1 && static_cast<unsigned char>(C) <= 32; }
bool IsSpaceOrLess(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsSpaceOrLess(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpaceOrLess(s.back())) s.remove_suffix(1);
  return s;
}

void TrimInPlace(std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsSpaceOrLess(s[b])) ++b;
  size_t e = s.size();
  while (e > b && IsSpaceOrLess(s[e - 1])) --e;
  // The tail goes first, because erasing the front would shift the text and make e point too far.
  s.erase(e);
  s.erase(0, b);
}

// Step 3: lines that begin like a number (or are exactly a non-finite number, "nan", "-inf") hold data.
bool IsDataLineCandidate(std::string_view t) {
  if (BeginsLikeNumber(t)) return true;
  return IsNonFiniteNumberText(TrimView(t));
}

// An empty tail has nothing to compare, so both callers skip empty markers and keywords before
// asking.
bool EndsWithText(std::string_view s, std::string_view tail) {
  return tail.size() <= s.size() && EqualText(s.substr(s.size() - tail.size()), tail);
}

// Length of the UTF-8 character starting at p (0 when the bytes form none).
size_t Utf8Length(const std::string& s, size_t p) {
  const auto c = static_cast<unsigned char>(s[p]);
  size_t n = 0;
  // 0xC0, 0xC1 and bytes from 0xF5 up begin no character in UTF-8, so they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  // A character cut off by the end of the text counts as none, which also keeps the loop below
  // from reading past it.
  if (p + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 0;
  return n;
}

// Flags of a value kind: line flag, first-item flag.
void KindFlags(uint32_t Kind, uint32_t& Line, uint32_t& First) {
  switch (Kind) {
    case ik_Date: Line = lf_HasDates; First = lf_FirstIsDate; break;
    case ik_Time: Line = lf_HasTimes; First = lf_FirstIsTime; break;
    case ik_DateTime: Line = lf_HasDateTimes; First = lf_FirstIsDateTime; break;
    default: Line = lf_HasNumbers; First = lf_FirstIsNumber; break;
  }
}

}  // namespace

// ---------------------------------------------------------------- line routines

namespace {

// Characters that CleanLine must look at; all others pass unchanged.
struct SpecialChars {
  // A false entry promises that the full loop of CleanLine would leave the byte alone. A new rule
  // in that loop needs its character marked here too, or lines holding no other special byte would
  // take the short way past it.
  bool Table[256] = {};
  constexpr SpecialChars() {
    for (int c = 0; c < 32; ++c) Table[c] = true;
    for (int c = 128; c < 256; ++c) Table[c] = true;
    Table[static_cast<int>('"')] = Table[static_cast<int>('/')] = Table[static_cast<int>('|')] = true;
  }
};
constexpr SpecialChars kSpecial;

}  // namespace

// Works in place and overwrites what it removes with blanks, so that the words on both sides stay
// apart and the index stays valid: "a |x| b" becomes "a", five blanks, "b". Outside quotes, "//"
// hides the rest up to a line break and bars hide what stands between them.
void CleanLine(std::string& Text, bool TabsToBlanks) {
  // Plain lines (the data lines of a text file) need trimming only.
  bool plain = true;
  // A tab that is to be kept needs no work, so a plain tab row takes the short way as well.
  for (char c : Text)
    if (kSpecial.Table[static_cast<unsigned char>(c)] && !(c == '\t' && !TabsToBlanks)) {
      plain = false;
      break;
    }
  if (plain) {
    TrimInPlace(Text);
    return;
  }
  bool inQuote = false, inBars = false, inTail = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    char& c = Text[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n') {
      // A line break ends an open quote, bar or comment, so none of them swallows the next line.
      // The semicolon put in its place is where SplitAtSemicolons can cut; "\r\n" leaves two of
      // them.
      c = ';';
      inQuote = inBars = inTail = false;
      continue;
    }
    // The comment states are tested ahead of the quote mark, so a quote inside a comment opens
    // nothing. The line break comes before both, being the one thing that ends such a tail.
    if (inTail) {
      c = ' ';
      continue;
    }
    if (inBars) {
      if (c == '|') inBars = false;
      c = ' ';
      continue;
    }
    if (u >= 128) {
      const size_t n = Utf8Length(Text, i);
      if (n > 0) {
        i += n - 1;
      } else if (inQuote) {
        // Quoted text keeps every byte: one that is no UTF-8 comes from a Windows
        // program and is read as Windows-1252.
        std::string utf8;
        AppendUtf8(utf8, Windows1252ToUnicode[u]);
        // c refers into Text and may dangle after this replacement, so nothing may use it between
        // here and the continue. The index then steps over the inserted bytes, which would
        // otherwise be examined a second time.
        Text.replace(i, 1, utf8);
        i += utf8.size() - 1;
      } else {
        c = ' ';
      }
      continue;
    }
    if (c == '\t') {
      if (TabsToBlanks && !inQuote) c = ' ';
      continue;
    }
    if (u < 32) {
      c = ' ';
      continue;
    }
    if (c == '"') {
      inQuote = !inQuote;
      continue;
    }
    if (inQuote) continue;
    if (c == '/' && i + 1 < Text.size() && Text[i + 1] == '/') {
      inTail = true;
      c = ' ';
    } else if (c == '|') {
      inBars = true;
      c = ' ';
    }
  }
  TrimInPlace(Text);
}

namespace {

// Cuts one line at its semicolons, up to a part that begins with one: that part is a comment and
// goes over whole. "a;b;;c" gives "a", "b" and ";c". A semicolon at the very end leaves an empty
// last part, as in "a;", which gives "a" and "".
void appendSplitAtSemicolons(std::string_view Line, TStringVector& Out) {
  std::string_view rest = Line;
  while (true) {
    std::string_view vis = TrimView(rest);
    if (!vis.empty() && vis.front() == ';') {
      Out.emplace_back(rest);
      break;
    }
    char quote = 0;
    bool bracket = false;
    size_t cut = std::string_view::npos;
    for (size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      // A semicolon inside quotes or square brackets does not cut. When the closing mark is
      // missing, the state lasts to the end of the text and the remainder stays in one piece.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (bracket) {
        if (c == ']') bracket = false;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        bracket = true;
      } else if (c == ';') {
        cut = i;
        break;
      }
    }
    if (cut == std::string_view::npos) {
      Out.emplace_back(rest);
      break;
    }
    Out.emplace_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
  }
}

}  // namespace

TStringVector SplitAtSemicolons(const TStringVector& Lines) {
  TStringVector out;
  out.reserve(Lines.size());
  for (const std::string& line : Lines) appendSplitAtSemicolons(line, out);
  return out;
}

TStringVector SplitAtSemicolons(TStringVector&& Lines) {
  TStringVector out;
  out.reserve(Lines.size());
  for (std::string& line : Lines) {
    // A line without a semicolon stays as it is: moved, not copied.
    if (line.find(';') == std::string::npos)
      out.push_back(std::move(line));
    else
      appendSplitAtSemicolons(line, out);
  }
  return out;
}

namespace {

// "-12", "12,5", "1.5e-3", "+0,25E+2": a number with a decimal point or comma.
bool IsColumnNumber(std::string_view S, bool& Comma) {
  // Comma is set but not cleared here, so a caller can pass one variable through all cells of a
  // row and learn whether a comma turned up.
  size_t i = 0;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
  size_t digits = 0;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  if (i < S.size() && (S[i] == '.' || S[i] == ',')) {
    if (S[i] == ',') Comma = true;
    ++i;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i, ++digits;
  }
  // Digits on one side of the mark are enough: "5," and ",5" pass, a lone "," or "-" does not.
  if (digits == 0) return false;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
    const size_t e = i;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i;
    if (i == e) return false;
  }
  return i == S.size();
}

// Declared ahead of its definition further down. The unnamed namespaces of one source file are the
// same namespace, so both name one function.
size_t ThousandGroups(std::string_view Item, char Group, bool& Fraction);

// A spreadsheet cell whose thousands a blank (where Blank allows it), a no-break space (UTF-8
// or Latin-1), a narrow no-break space or an apostrophe groups ("1 250,5", "12 500",
// "1'250.5"): the number without its marks ("1250,5"), else empty.
std::string UngroupedBlankThousands(std::string_view S, bool Blank = true) {
  // The first bytes of the marks all differ, so at one position no more than one can match and
  // their order does not matter.
  static constexpr std::string_view kMarks[] = {"\xC2\xA0", "\xE2\x80\xAF", "\xA0", "'", " "};
  size_t i = !S.empty() && (S[0] == '-' || S[0] == '+') ? 1 : 0;
  const size_t first = i;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i;
  if (i == first || i - first > 3 || i == S.size()) return {};
  std::string_view mark;
  for (const std::string_view m : kMarks)
    if (S.substr(i, m.size()) == m && (Blank || m != " ")) mark = m;
  if (mark.empty()) return {};
  std::string out(S.substr(0, i));
  // Each group is the same mark followed by exactly three digits. "1 250,5" passes the blank and
  // "250" and stops at the comma; "12 50" runs out of digits and is refused; in "1 2505" the loop
  // ends at the last 5, which the test below refuses as no decimal mark.
  while (S.substr(i, mark.size()) == mark) {
    i += mark.size();
    for (size_t k = 0; k < 3; ++k, ++i) {
      if (i >= S.size() || S[i] < '0' || S[i] > '9') return {};
      out += S[i];
    }
  }
  // What is left must be a decimal mark with at least one digit and nothing else, so a grouped
  // number with an exponent is refused.
  if (i < S.size()) {
    if ((S[i] != ',' && S[i] != '.') || i + 1 == S.size()) return {};
    for (size_t k = i + 1; k < S.size(); ++k)
      if (S[k] < '0' || S[k] > '9') return {};
    out += S.substr(i);
  }
  return out;
}

// A cell of a semicolon row as a number: plain ("20,5"), grouped by blanks (see
// UngroupedBlankThousands) or by points before a decimal comma ("1.250,5", which
// UngroupThousands reads once the row is a tab row).
bool IsSemicolonCellNumber(std::string_view S, bool& Comma) {
  if (IsColumnNumber(S, Comma)) return true;
  bool fraction = false;
  // The assignment is intended. A fraction behind groups of points begins with a comma, so the
  // cell is a number and the row has a decimal comma. Without a fraction, as in "1.250.000", the
  // cell is not accepted here.
  if (ThousandGroups(S, '.', fraction) > 0 && fraction) return Comma = true;
  const std::string plain = UngroupedBlankThousands(S);
  return !plain.empty() && IsColumnNumber(plain, Comma);
}

// A row "20,5;65,1;-12,3" (blank items and a trailing separator allowed; NaN and the like too,
// when the first item is a number). Comma tells whether one of its numbers has a decimal comma.
// An item quoted whole ("\"20,5\"", as some spreadsheets write every cell) is read without its quotes.
bool IsSemicolonRow(std::string_view Line, bool& Comma) {
  // An equals sign marks a line of keys and values, where a semicolon may part statements instead
  // of cells.
  if (Line.find(';') == std::string_view::npos || Line.find('=') != std::string_view::npos) return false;
  size_t numbers = 0;
  bool first = true;
  bool comma = false;
  // Running up to and including the size visits the empty item behind a trailing semicolon. The
  // end of the text then sets b to one past the size, which ends the loop.
  for (size_t b = 0; b <= Line.size();) {
    size_t e = Line.find(';', b);
    if (e == std::string_view::npos) e = Line.size();
    std::string_view item = Line.substr(b, e - b);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) item.remove_suffix(1);
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    if (item.find('"') != std::string_view::npos) return false;
    const bool number = IsSemicolonCellNumber(item, comma);
    // The row must open with a number, so an empty first cell rules it out, while later cells may
    // be blank or hold other text.
    if (first && !number) return false;
    first = false;
    if (number) ++numbers;
    b = e + 1;
  }
  // One number with a trailing separator, "20,5;", is not yet a row of columns. Comma is written
  // after this test, so a refused line leaves the caller's value as it was.
  if (numbers < 2) return false;
  Comma = Comma || comma;
  return true;
}

}  // namespace

bool IsBlankDecimalCommaRow(std::string_view Line) {
  std::string_view t = TrimView(Line);
  while (!t.empty() && t.back() == '\r') t = TrimView(t.substr(0, t.size() - 1));
  // A point anywhere rules the row out, because the commas may then part columns: "1,5 20,25"
  // passes, "1,5 2.5" does not. A tab or semicolon already parts the cells.
  if (t.find_first_of("\t;.=\"") != std::string_view::npos) return false;
  bool comma = false;
  size_t numbers = 0;
  for (size_t b = 0; b < t.size();) {
    size_t e = t.find(' ', b);
    if (e == std::string_view::npos) e = t.size();
    if (!IsColumnNumber(t.substr(b, e - b), comma)) return false;
    ++numbers;
    while (e < t.size() && t[e] == ' ') ++e;
    b = e;
  }
  // At least one decimal comma is required, since "1 20" splits correctly at its blanks as it is.
  return numbers >= 2 && comma;
}

// Changes nothing unless the whole list holds three such rows, adjacent or not. Left with blanks,
// "20,5 65,1" would be split at its commas too and give four items; with a tab between them,
// SplitInto keeps "20,5" and "65,1" as two.
void BlankDecimalCommaRowsToTabs(TStringVector& Lines) {
  if (std::count_if(Lines.begin(), Lines.end(), [](const std::string& L) { return IsBlankDecimalCommaRow(L); }) < 3)
    return;
  for (std::string& l : Lines) {
    if (!IsBlankDecimalCommaRow(l)) continue;
    std::string row;
    row.reserve(l.size());
    // Starting at the first character that is no blank means row already holds something when
    // row.back() is read. A run of several blanks yields one tab.
    for (size_t i = l.find_first_not_of(' '); i < l.size(); ++i) {
      if (l[i] != ' ') {
        row += l[i];
      } else if (row.back() != '\t') {
        row += '\t';
      }
    }
    while (!row.empty() && (row.back() == '\t' || row.back() == '\r')) row.pop_back();
    l = std::move(row);
  }
}

void FortranExponentsToE(TStringVector& Lines) {
  const auto digit = [](char C) { return C >= '0' && C <= '9'; };
  for (std::string& l : Lines) {
    if (l.find_first_of("Dd") == std::string::npos) continue;
    const size_t first = l.find_first_not_of(" \t");
    // The first thing on the line must be a number, which keeps headings and key lines with a "d"
    // in them untouched.
    if (first == std::string::npos || !StartsNumber(std::string_view(l).substr(first))) continue;
    for (size_t p = l.find_first_of("Dd"); p != std::string::npos; p = l.find_first_of("Dd", p + 1)) {
      // a mantissa with its decimal point right before, digits (after a sign) right after
      size_t e = p + 1;
      if (e < l.size() && (l[e] == '+' || l[e] == '-')) ++e;
      if (p == 0 || e >= l.size() || !digit(l[e])) continue;
      size_t b = p;
      bool point = false;
      for (; b > 0 && (digit(l[b - 1]) || l[b - 1] == '.'); --b) point = point || l[b - 1] == '.';
      // The mantissa must hold a decimal point and must not follow a letter: "1.5D-03" becomes
      // "1.5E-03", while "3D2" stays. One character replaces another, so the positions for the
      // next search remain valid.
      if (!point || b == p || (b > 0 && std::isalpha(static_cast<unsigned char>(l[b - 1])))) continue;
      while (e < l.size() && digit(l[e])) ++e;
      if (e < l.size() && std::isalnum(static_cast<unsigned char>(l[e]))) continue;
      l[p] = 'E';
    }
  }
}

void MinusSignsToHyphens(TStringVector& Lines) {
  static constexpr std::string_view kMinus = "\xE2\x88\x92";
  for (std::string& l : Lines) {
    // Most of the work is avoided here: without the sign's first byte a line cannot contain it.
    if (std::memchr(l.data(), '\xE2', l.size()) == nullptr) continue;
    for (size_t at = l.find(kMinus); at != std::string::npos; at = l.find(kMinus, at + 1)) {
      const size_t next = at + kMinus.size();
      // The sign is replaced just where a digit or point follows, so one used as a dash between
      // words stays. Three bytes shrink to one, and the search goes on right behind the hyphen.
      if (next < l.size() && ((l[next] >= '0' && l[next] <= '9') || l[next] == '.'))
        l.replace(at, kMinus.size(), 1, '-');
    }
  }
}

void SemicolonColumnsToTabs(TStringVector& Lines) {
  // The work runs in four steps that depend on each other: count the rows, turn them into tab
  // rows, turn one or two heading lines above the first row, then turn the lines of settings. The
  // position of the first row has to be taken now, because a turned row no longer passes
  // IsSemicolonRow.
  size_t rows = 0, firstRow = Lines.size();
  bool comma = false, keys = false;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (IsSemicolonRow(Lines[i], comma)) {
      ++rows;
      firstRow = std::min(firstRow, i);
    } else if (Lines[i].find('=') != std::string::npos) {
      keys = true;
    }
  }
  // Fewer than three rows are no table. Rows without a decimal comma are also left alone when the
  // text has lines with "=", since semicolons may be parting statements there.
  if (rows < 3 || (!comma && keys)) return;
  bool unused = false;
  for (std::string& l : Lines) {
    if (!IsSemicolonRow(l, unused)) continue;
    if (l.find('"') != std::string::npos) l.erase(std::remove(l.begin(), l.end(), '"'), l.end());  // numbers alone
    // cells grouped by blanks lose their marks: a blank in a tab row would part the number
    if (l.find_first_of(" '\xA0\xAF") != std::string::npos) {
      // A cell is replaced when it reads as a grouped number and otherwise goes over as it stands.
      // "1 250,5;85,3" becomes "1250,5;85,3" here and a tab row below. Had the blank remained, the
      // cell would split into 1 and 250,5.
      std::string row;
      for (size_t b = 0; b <= l.size();) {
        const size_t e = std::min(l.find(';', b), l.size());
        const std::string_view cell(l.data() + b, e - b);
        const size_t from = cell.find_first_not_of(' '), to = cell.find_last_not_of(" \r");
        const std::string plain =
            from == std::string_view::npos ? std::string() : UngroupedBlankThousands(cell.substr(from, to + 1 - from));
        row += plain.empty() ? cell : std::string_view(plain);
        if (e < l.size()) row += ';';
        b = e + 1;
      }
      l = std::move(row);
    }
    std::replace(l.begin(), l.end(), ';', '\t');
  }
  // The heading: the last line with text above the first row (its quoted names may hold a ";"),
  // and a row of titles right above it, one a column but the abscissa's at most ("On Axis;
  // Listening Window" over "Frequency [Hz];SPL [dB];SPL [dB]").
  const auto cells = [](const std::string& L) {
    // Counts the semicolons outside quotes, plus one, so a quoted name with a semicolon in it is
    // one cell: "\"a;b\";c" has two.
    bool quoted = false;
    size_t n = 1;
    for (const char c : L) {
      if (c == '"') quoted = !quoted;
      n += c == ';' && !quoted;
    }
    return n;
  };
  // A title row may leave the abscissa's cell empty (";On Axis;Listening Window" over three units,
  // ";On Axis;;Listening Window;" over pairs): there the ";" that would begin a comment parts cells,
  // two titles or more and no other text.
  const auto titlesAfterEmptyCell = [&cells](const std::string& L, size_t Heading) {
    // The line has to match the heading below in width or be one cell short of it. For a heading
    // of three cells, ";On Axis;Listening Window" has n = 3 and two titles and passes; ";On Axis"
    // has n = 2 but one title and stays a comment.
    const size_t n = cells(L);
    if (Heading < 3 || n > Heading || n + 1 < Heading) return false;
    bool quoted = false;
    size_t b = L.find(';') + 1, titles = 0;
    // The pass with i equal to the size closes the last cell, which has no semicolon behind it.
    for (size_t i = b; i <= L.size(); ++i) {
      if (i < L.size() && L[i] == '"') quoted = !quoted;
      if (i < L.size() && (quoted || L[i] != ';')) continue;
      std::string_view cell = TrimView(std::string_view(L).substr(b, i - b));
      if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
      b = i + 1;
      if (cell.empty()) continue;
      if (StartsNumber(cell) || std::none_of(cell.begin(), cell.end(), [](char C) {
            return std::isalpha(static_cast<unsigned char>(C)) != 0;
          }))
        return false;
      ++titles;
    }
    return titles >= 2;
  };
  size_t headingCells = 0;
  // The test decrements an unsigned index, so the body sees firstRow - 1 down to 0 and does not
  // run at all when the first row is the first line.
  for (size_t i = firstRow; i-- > 0;) {
    std::string& h = Lines[i];
    if (h.find_first_not_of(" \t\r") == std::string::npos) continue;
    const size_t v = h.find_first_not_of(" \t");
    // For the nearest line headingCells is still 0, which titlesAfterEmptyCell refuses, so a
    // leading semicolon there ends the search. A key line or an unpaired quote ends it too, as the
    // cells could not be told with certainty.
    if (h.find('=') != std::string::npos || (h[v] == ';' && !titlesAfterEmptyCell(h, headingCells)) ||
        std::count(h.begin(), h.end(), '"') % 2 != 0)
      break;
    // With a heading of five cells, a title row above it may have five or four cells, or two,
    // since 2 * 2 + 1 = 5 gives one title to each pair beside the abscissa. Three cells fit
    // neither pattern and end the search.
    const size_t n = cells(h);
    // (or one title a pair of level and phase: "On Axis;Listening Window" over five cells)
    if (headingCells > 0 && (n < 2 || n > headingCells || (n + 1 < headingCells && 2 * n + 1 != headingCells)))
      break;
    bool quoted = false;
    for (char& c : h) {
      if (c == '"') quoted = !quoted;
      if (c == ';' && !quoted) c = '\t';
    }
    // The title row has just been turned as well, so nothing above it is considered.
    if (headingCells > 0) break;
    headingCells = n;
  }
  // Beside a heading so read, a spreadsheet's rows of settings ("Channels;2", "Device;Analyser") are
  // rows too, above the table, below it or between its blocks: cut at their ";" the values alone
  // ("2") would read as data lines.
  if (headingCells == 0) return;
  for (std::string& h : Lines) {
    // Rows and headings turned above have no semicolon left outside quotes and come through
    // unchanged. Comments, key lines, lines with an unpaired quote and lines that begin with a
    // number are passed over.
    const size_t v = h.find_first_not_of(" \t\r");
    if (v == std::string::npos || h[v] == ';' || h.find(';') == std::string::npos || h.find('=') != std::string::npos ||
        std::count(h.begin(), h.end(), '"') % 2 != 0 || StartsNumber(std::string_view(h).substr(v)))
      continue;
    bool quoted = false;
    for (char& c : h) {
      if (c == '"') quoted = !quoted;
      if (c == ';' && !quoted) c = '\t';
    }
  }
}

void SeparatorHintToTabs(TStringVector& Lines) {
  if (Lines.empty()) return;
  std::string_view t = Lines[0];
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  t = TrimView(t);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  if (t.size() < 4 || t.size() > 5) return;
  // TrimView has already taken a tab or blank off the end of the hint, so four characters mean
  // that the separator was one of these.
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(t[i])) != "sep="[i]) return;
  const char sep = t.size() == 5 ? t[4] : '\t';
  // The line is emptied, not removed, so the other lines keep their indices. sep had to be read
  // first, because t looks into this very string.
  Lines[0].clear();
  // a comma, tab or blank already parts columns as such
  if (sep == ',' || sep == '"' || IsSpaceOrLess(sep) || (sep >= '0' && sep <= '9') || sep == '.' || sep == '-') return;
  // Marks such as ";" or "|" get this far; a digit, point or minus as separator would tear the
  // numbers apart. Quotes are tracked line by line, so an unpaired one affects its own line alone.
  for (size_t i = 1; i < Lines.size(); ++i) {
    bool quoted = false;
    for (char& c : Lines[i]) {
      if (c == '"') quoted = !quoted;
      else if (c == sep && !quoted) c = '\t';
    }
  }
}

bool HasUtf16ByteOrderMark(std::string_view Bytes) {
  if (Bytes.size() < 2) return false;
  const auto a = static_cast<unsigned char>(Bytes[0]), b = static_cast<unsigned char>(Bytes[1]);
  return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

bool Utf16ToUtf8(std::string_view Bytes, std::string& Out) {
  if (!HasUtf16ByteOrderMark(Bytes)) return false;
  const bool little = static_cast<unsigned char>(Bytes[0]) == 0xFF;
  // The two bytes of the mark are left out of the count, and an odd byte at the end is dropped by
  // the division.
  const size_t n = (Bytes.size() - 2) / 2;
  auto unit = [&](size_t I) -> uint32_t {
    const auto lo = static_cast<unsigned char>(Bytes[2 + 2 * I + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(Bytes[2 + 2 * I + (little ? 1 : 0)]);
    return static_cast<uint32_t>(hi) << 8 | lo;
  };
  std::string r;
  r.reserve(n + n / 4);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra ++i passes the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Half a pair on its own has no form in UTF-8 and becomes the replacement character.
      c = 0xFFFD;
    }
    // Zero units are dropped, so the result holds no NUL bytes.
    if (c == 0) continue;
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // The result is built apart and moved in last, so Out keeps its old content until the conversion
  // is done, and Bytes may even be a view of it.
  Out = std::move(r);
  return true;
}

// An end marker closes its block and takes the start bit with it: a set of AbscStart, AbscEnd and
// DataStart shrinks to DataStart. An end bit without a start is cleared too, so the result carries
// open blocks and no end bits.
TWekBlockSet NormalizeBlockState(TWekBlockSet Set) {
  if (Set & (1u << bm_AbscEnd)) Set &= static_cast<TWekBlockSet>(~((1u << bm_AbscStart) | (1u << bm_AbscEnd)));
  if (Set & (1u << bm_DataEnd)) Set &= static_cast<TWekBlockSet>(~((1u << bm_DataStart) | (1u << bm_DataEnd)));
  return Set;
}

// Returns 0 for no keyword. The whole item is tried first; after that, and just when a prefix is
// set, an item that begins with the prefix and ends with a keyword counts, whatever stands between
// the two.
int32_t IdentifyKeyword(std::string_view FirstItem, const TWekIntTokenTypeStrs& Keywords, std::string_view Prefix) {
  if (!StartsLikeKeyword(FirstItem)) return 0;
  if (const int32_t k = FindImportCtrlKeyword(FirstItem, Keywords)) return k;
  if (Prefix.empty() || FirstItem.size() < Prefix.size() || !EqualText(FirstItem.substr(0, Prefix.size()), Prefix))
    return 0;
  // The longest key wins: "LastLine" must not be read as "Line".
  int32_t best = 0;
  size_t bestLen = 0;
  for (int32_t i = 0; i < ImportCtrlKeyCount; ++i) {
    const std::string& k = Keywords[static_cast<size_t>(i)];
    // The strict comparison means that of two matching keywords of equal length the one with the
    // lower index stays.
    if (!k.empty() && k.size() > bestLen && EndsWithText(FirstItem, k)) {
      best = i;
      bestLen = k.size();
    }
  }
  return best;
}

// ---------------------------------------------------------------- TWekLineStrings

namespace {

// One shared empty object stands in for missing block strings, so that MatchMarkers and the
// keyword lookup can dereference FBlock without a test.
const std::shared_ptr<const TWekBlockStrings>& NoBlockStrings() {
  static const auto none = std::make_shared<const TWekBlockStrings>();
  return none;
}

}  // namespace

TWekLineStrings::TWekLineStrings(int32_t LineId) : FBlock(NoBlockStrings()), FLineId(LineId) {}

// Makes a copy for this line, whereas the overload below lets many lines share one object. Either
// way the carried set tells which blocks are open when the line begins.
void TWekLineStrings::SetBlockState(const TWekBlockStrings& Strings, TWekBlockSet Carried) {
  FBlock = std::make_shared<const TWekBlockStrings>(Strings);
  FCarried = Carried;
}

void TWekLineStrings::SetBlockState(std::shared_ptr<const TWekBlockStrings> Strings, TWekBlockSet Carried) {
  FBlock = Strings ? std::move(Strings) : NoBlockStrings();
  FCarried = Carried;
}

// The state to hand to the next line as its carried set. A start carried in and an end found here
// cancel each other in NormalizeBlockState, which is how a block that spans several lines closes.
TWekBlockSet TWekLineStrings::CarriedBlocksAfter() const {
  return NormalizeBlockState(static_cast<TWekBlockSet>(FCarried | FMarkersFound));
}

// One scratch serves all lines of a thread and holds the line tokenised last. Views into it end
// with the next Clear, even one on another line object, which is why Tokenise copies the result
// into FStore.
TWekLineStrings::Scratch_& TWekLineStrings::TokeniseScratch() {
  thread_local Scratch_ S;
  return S;
}

namespace {

// Offset, length and column of each item in fields of type Field, then its kind and quote flag.
template <class Field, class Item>
std::byte* PutItems(std::byte* P, std::span<const Item> Items) {
  // Records are packed without padding and may start at odd addresses, hence memcpy. The quote
  // flag sits two bytes behind the three fields, so Kind must remain two bytes wide.
  for (const Item& it : Items) {
    const Field f[3] = {static_cast<Field>(it.Offset), static_cast<Field>(it.Length), static_cast<Field>(it.Column)};
    std::memcpy(P, f, sizeof f);
    std::memcpy(P + sizeof f, &it.Kind, sizeof it.Kind);
    P[sizeof f + 2] = static_cast<std::byte>(it.Quoted ? 1 : 0);
    P += sizeof f + 3;
  }
  return P;
}

template <class Field, class Item>
void GetItem(const std::byte* P, Item& It) {
  // The column passes through uint32_t so that a negative one, which Assign stores in four-byte
  // fields, comes back with its sign.
  Field f[3];
  std::memcpy(f, P, sizeof f);
  It.Offset = f[0];
  It.Length = f[1];
  It.Column = static_cast<int32_t>(static_cast<uint32_t>(f[2]));
  std::memcpy(&It.Kind, P + sizeof f, sizeof It.Kind);
  It.Quoted = P[sizeof f + 2] != std::byte{0};
}

}  // namespace

// Packs a line into one allocation: head, values, item records, then text. A line with nothing in
// any of the three holds no memory at all.
void TWekLineStrings::Store_::Assign(std::span<const TWekNumValue> Values, std::span<const Item_> Items,
                                     std::string_view Text) {
  if (Values.empty() && Items.empty() && Text.empty()) return Reset();
  constexpr size_t u32Max = std::numeric_limits<uint32_t>::max();
  if (Values.size() > u32Max || Items.size() > u32Max || Text.size() > u32Max) throw ERangeError();
  // The widest field decides the width of all (items lie within the text, so offsets and
  // lengths are at most its size); columns that are negative take four bytes.
  uint32_t bits = static_cast<uint32_t>(Text.size());
  // Combining by OR is enough to find the width: the result exceeds 0xFF or 0xFFFF exactly when
  // one of its parts does. A negative column sets the top bit and so forces four bytes.
  for (const Item_& it : Items) bits |= static_cast<uint32_t>(it.Column);
  const bool narrowCounts = Values.size() <= 0xFFFF && Items.size() <= 0xFFFF;
  const unsigned width = !narrowCounts || bits > 0xFFFF ? 4 : bits > 0xFF ? 2 : 1;
  // The narrow head has 16-bit counts, so more than 65535 values or items force the wide one even
  // if the text is short. A text of 300 bytes takes two-byte fields and 2 * 3 + 3 = 9 bytes an
  // item. Both head sizes are multiples of eight, which leaves the values behind them aligned for
  // doubles.
  const size_t head = width < 4 ? 8 : 16, itemSize = 3 * size_t{width} + 3;
  const size_t valueBytes = Values.size() * sizeof(TWekNumValue);
  std::unique_ptr<std::byte[]> mem(new std::byte[head + valueBytes + Items.size() * itemSize + Text.size()]);
  std::byte* p = mem.get();
  if (width < 4) {
    const uint16_t h[4] = {0, static_cast<uint16_t>(Values.size()),
                           static_cast<uint16_t>(Items.size()), static_cast<uint16_t>(Text.size())};
    std::memcpy(p, h, sizeof h);
  } else {
    const uint32_t h[4] = {0, static_cast<uint32_t>(Values.size()), static_cast<uint32_t>(Items.size()),
                           static_cast<uint32_t>(Text.size())};
    std::memcpy(p, h, sizeof h);
  }
  // Slot 0 of the head was written as zero to make room. The width goes into its first byte, where
  // it can be read before the size of the other head fields is known.
  p[0] = static_cast<std::byte>(width);
  p += head;
  if (valueBytes) std::memcpy(p, Values.data(), valueBytes);
  p += valueBytes;
  p = width == 1 ? PutItems<uint8_t>(p, Items) : width == 2 ? PutItems<uint16_t>(p, Items) : PutItems<uint32_t>(p, Items);
  if (!Text.empty()) std::memcpy(p, Text.data(), Text.size());
  // The new block replaces the old one at the very end, so a failed allocation leaves the store as
  // it was and the arguments may refer to the old block.
  FMem = std::move(mem);
}

TWekLineStrings::Item_ TWekLineStrings::Store_::ItemAt(size_t K) const {
  const unsigned width = Width();
  // Records of one line all have the same size, so an item is reached by multiplication. K is not
  // checked here; callers keep it below ItemCount.
  const std::byte* p = FMem.get() + HeadSize() + ValueCount() * sizeof(TWekNumValue) + K * ItemSize();
  Item_ it;
  if (width == 1) GetItem<uint8_t>(p, it);
  else if (width == 2) GetItem<uint16_t>(p, it);
  else GetItem<uint32_t>(p, it);
  return it;
}

std::string_view TWekLineStrings::Store_::Text() const {
  if (!FMem) return {};
  const std::byte* p = FMem.get() + HeadSize() + ValueCount() * sizeof(TWekNumValue) + ItemCount() * ItemSize();
  return {reinterpret_cast<const char*>(p), Count(2)};
}

size_t TWekLineStrings::Store_::AllocatedBytes() const {
  return FMem ? HeadSize() + ValueCount() * sizeof(TWekNumValue) + ItemCount() * ItemSize() + Count(2) : 0;
}

void TWekLineStrings::Store_::CopyFrom(const Store_& O) {
  if (!O.FMem) return Reset();
  const size_t n = O.AllocatedBytes();
  // The block stores offsets and counts but no addresses, so a copy of its bytes is a complete
  // copy of the line.
  std::unique_ptr<std::byte[]> mem(new std::byte[n]);
  std::memcpy(mem.get(), O.FMem.get(), n);
  FMem = std::move(mem);
}

// Resets what tokenising produces, including the thread's scratch. FBlock, FCarried and FDate
// stay, because they are the settings the next tokenising works from.
void TWekLineStrings::Clear() {
  FStore.Reset();
  Scratch_& S = TokeniseScratch();
  FKey = 0;
  FFlags = 0;
  FMarkersFound = 0;
  FRawCount = 0;
  FFormulaSeen = false;
  FEmptyLastCell = false;
  S.Buf.clear();
  S.Items.clear();
  S.Values.clear();
}

void TWekLineStrings::MatchMarkers(std::string& Line) {
  // A marker whose bit is already carried is not looked for again, and an empty marker string
  // switches its search off.
  for (int32_t i = 0; i < 4; ++i) {
    const std::string& marker = FBlock->Markers[static_cast<size_t>(i)];
    if (marker.empty() || (FCarried >> i & 1)) continue;
    const bool isStart = (i == bm_AbscStart || i == bm_DataStart);
    bool match = false;
    if (isStart) {
      // A start marker is the first word of the line, ending at a blank or comma. With a prefix
      // set the word need only end with the marker, so that a name in front of it is allowed;
      // without one it must equal the marker.
      size_t e = 0;
      while (e < Line.size() && !IsBlankCode(Line[e]) && Line[e] != ',') ++e;
      std::string_view word(Line.data(), e);
      if (!FBlock->Prefix.empty()) match = EndsWithText(word, marker);
      else match = EqualText(word, marker);
      if (match) Line.erase(0, e);
    } else {
      // An end marker is the last word, found by walking back to a blank or comma, and it must
      // match whole even when a prefix is set.
      size_t b = Line.size();
      while (b > 0 && !IsBlankCode(Line[b - 1]) && Line[b - 1] != ',') --b;
      match = EqualText(std::string_view(Line).substr(b), marker);
      if (match) Line.erase(b);
    }
    if (!match) continue;
    FFlags |= lf_Marker;
    FMarkersFound |= static_cast<TWekBlockSet>(1u << i);
    TrimInPlace(Line);
    // After a start marker the rest of the line is searched further, so one line can open and
    // close a block. An end marker or an empty remainder finishes the search.
    if (!isStart || Line.empty()) break;
  }
}

namespace {

// Items SplitInto makes of a line, near enough to reserve room for them: tab fields, or
// runs between blanks, commas and equals signs (quotes and brackets not looked at).
size_t ItemCountEstimate(std::string_view Text, bool Tabs) {
  // The figure just sizes a reservation, so being off costs at most a reallocation or some spare
  // room.
  if (Tabs) return static_cast<size_t>(std::count(Text.begin(), Text.end(), '\t')) + 1;
  size_t runs = 0;
  bool inRun = false;
  for (const char c : Text) {
    const bool sep = c == ' ' || c == '\t' || c == ',' || c == '=';
    runs += (!sep && !inRun) ? 1 : 0;
    inRun = !sep;
  }
  return runs + 1;
}

bool IsDigitByte(char C) { return C >= '0' && C <= '9'; }

// Item as a number in groups of three digits after the first one to three, with Group between
// them ("12,126", "-1,034.91"): the number of marks, 0 when it is no such number. Fraction:
// the item goes on with the other decimal mark and digits.
size_t ThousandGroups(std::string_view Item, char Group, bool& Fraction) {
  size_t i = !Item.empty() && Item[0] == '-' ? 1 : 0;
  const size_t first = i;
  while (i < Item.size() && IsDigitByte(Item[i])) ++i;
  if (i == first || i - first > 3) return 0;
  size_t groups = 0;
  // The bound i + 3 ensures that three more characters exist. "1,034.91" passes one group and
  // stops at the point; in "1,0345" the spare 5 is no decimal mark, and the test below refuses the
  // item.
  while (i + 3 < Item.size() && Item[i] == Group && IsDigitByte(Item[i + 1]) && IsDigitByte(Item[i + 2]) &&
         IsDigitByte(Item[i + 3])) {
    i += 4;
    ++groups;
  }
  if (groups == 0) return 0;
  // Fraction is written from here on, once a group has been found; callers set it to false
  // beforehand.
  Fraction = false;
  if (i == Item.size()) return groups;
  const char decimal = Group == ',' ? '.' : ',';
  if (Item[i] != decimal || i + 1 == Item.size()) return 0;
  for (size_t k = i + 1; k < Item.size(); ++k)
    if (!IsDigitByte(Item[k])) return 0;
  Fraction = true;
  return groups;
}

// Takes off blanks and carriage returns but no other control bytes. The result remains a view into
// Field, which UngroupThousands relies on when it measures the blanks on either side.
std::string_view TabItem(std::string_view Field) {
  while (!Field.empty() && (Field.front() == ' ' || Field.front() == '\r')) Field.remove_prefix(1);
  while (!Field.empty() && (Field.back() == ' ' || Field.back() == '\r')) Field.remove_suffix(1);
  return Field;
}

// Item as a plain decimal with Mark: digits, Mark, digits ("85.3", "-0,25").
bool IsPlainDecimal(std::string_view Item, char Mark) {
  const size_t i = !Item.empty() && Item[0] == '-' ? 1 : 0;
  const size_t m = Item.find(Mark, i);
  // Digits are needed on both sides of the mark, so ".5" and "5." do not count. A second mark
  // fails the digit test below.
  if (m == std::string_view::npos || m == i || m + 1 == Item.size()) return false;
  for (size_t k = i; k < Item.size(); ++k)
    if (k != m && !IsDigitByte(Item[k])) return false;
  return true;
}

}  // namespace

char GroupMarkOfTabRow(std::string_view Line) {
  // Without a tab and both marks in the row there is nothing to weigh against each other, and the
  // row gives no answer.
  if (Line.find('\t') == std::string_view::npos || Line.find(',') == std::string_view::npos ||
      Line.find('.') == std::string_view::npos)
    return 0;
  // Whole thousands with the mark ("1,250"), and a decimal with the other mark ("85.3"), for
  // ',' and '.': a row holding both groups with the first.
  bool whole[2] = {false, false}, decimal[2] = {false, false};
  for (size_t b = 0; b <= Line.size();) {
    size_t e = Line.find('\t', b);
    if (e == std::string_view::npos) e = Line.size();
    const std::string_view item = TabItem(Line.substr(b, e - b));
    for (int k = 0; k < 2; ++k) {
      const char g = k == 0 ? ',' : '.';
      bool fraction = false;
      if (ThousandGroups(item, g, fraction) > 0) {
        // Groups and a fraction in one item, "1,250.5", show the role of both marks, so the rest
        // of the row need not be read.
        if (fraction) return g;
        whole[k] = true;
      }
      decimal[k] = decimal[k] || IsPlainDecimal(item, g);
    }
    b = e + 1;
  }
  // "1,250" alone could be a decimal number, so it takes a decimal with the other mark beside it:
  // "1,250<tab>85.3" sets whole[0] and decimal[1] and gives ','.
  return whole[0] && decimal[1] ? ',' : whole[1] && decimal[0] ? '.' : 0;
}

bool LooksBlankGrouped(std::string_view Field) {
  const std::string_view item = TabItem(Field);
  return item.find(' ') != std::string_view::npos && !UngroupedBlankThousands(item).empty();
}

namespace {

// Visits the fields of a tab row: Visit(field count, position, field, its item without the
// blanks around it).
template <class F>
void ForTabItems(std::string_view Line, F&& Visit) {
  // Visit runs exactly n times, as the loop also reaches the empty field behind a trailing tab:
  // "a<tab>" has two fields.
  const size_t n = static_cast<size_t>(std::count(Line.begin(), Line.end(), '\t')) + 1;
  size_t k = 0;
  for (size_t b = 0; b <= Line.size(); ++k) {
    const size_t e = std::min(Line.find('\t', b), Line.size());
    const std::string_view field = Line.substr(b, e - b);
    Visit(n, k, field, TabItem(field));
    b = e + 1;
  }
}

// The tab columns (field count, position) whose thousands a blank groups: a blank also parts the
// numbers of a tab field into columns ("20<tab>85.3 120"), so it is a group mark only where other
// rows of as many fields hold a plain number in that column ("985,3" above "1 250,5").
std::vector<std::pair<size_t, size_t>> BlankGroupedColumns(const TStringVector& Lines) {
  // The first pass collects columns with a blank-grouped cell, the second keeps those where
  // another row has a plain number. With "985,3<tab>80" and "1 250,5<tab>81" the pair (2, 0) is
  // found in the first pass and confirmed by "985,3" in the second.
  std::vector<std::pair<size_t, size_t>> grouped, both;
  for (const std::string& l : Lines) {
    if (l.find('\t') == std::string::npos || l.find(' ') == std::string::npos) continue;
    ForTabItems(l, [&](size_t N, size_t K, std::string_view, std::string_view Item) {
      const auto at = std::make_pair(N, K);
      if (Item.find(' ') != std::string_view::npos && std::find(grouped.begin(), grouped.end(), at) == grouped.end() &&
          !UngroupedBlankThousands(Item).empty())
        grouped.push_back(at);
    });
  }
  if (grouped.empty()) return both;  // the common case: no further pass
  // The first pass appends in the order of discovery and searches one by one; the binary searches
  // below need the list sorted. The list of confirmed columns is kept sorted while it grows, as
  // UngroupThousands searches it the same way.
  std::sort(grouped.begin(), grouped.end());
  for (const std::string& l : Lines) {
    if (l.find('\t') == std::string::npos) continue;
    ForTabItems(l, [&](size_t N, size_t K, std::string_view, std::string_view Item) {
      bool comma = false;
      const auto at = std::make_pair(N, K);
      if (!Item.empty() && Item.find(' ') == std::string_view::npos &&
          std::binary_search(grouped.begin(), grouped.end(), at) && IsColumnNumber(Item, comma) &&
          !std::binary_search(both.begin(), both.end(), at))
        both.insert(std::upper_bound(both.begin(), both.end(), at), at);
    });
  }
  return both;
}

// Removes the apostrophes that group a number's thousands ("1'250.5", "12'500") from a row
// of numbers between commas or blanks.
void UngroupApostrophes(std::string& L) {
  // L is not changed during the scan, since later marks are judged by the ones before them. For
  // "1'250'500" the first mark follows a run of one digit, the second a full group of three behind
  // another mark, and the pieces join to "1250500".
  const auto digit = [&L](size_t I) { return I < L.size() && L[I] >= '0' && L[I] <= '9'; };
  std::string out;
  size_t copied = 0;
  for (size_t p = L.find('\''); p != std::string::npos; p = L.find('\'', p + 1)) {
    // three digits after it and no fourth; before it one to three digits after the number's
    // start or exactly three after the group before
    if (!digit(p + 1) || !digit(p + 2) || !digit(p + 3) || digit(p + 4)) continue;
    size_t b = p;
    while (b > 0 && digit(b - 1)) --b;
    const size_t run = p - b;
    const bool afterGroup = b > 0 && L[b - 1] == '\'' && b >= 2 && digit(b - 2);
    // The start of the line counts as a blank, so a number may stand at the very front.
    const char before = b > 0 ? L[b - 1] : ' ';
    if (run == 0 || run > 3 || (afterGroup && run != 3) ||
        (!afterGroup && !(before == ' ' || before == ',' || before == ';' || before == '-' || before == '+')))
      continue;
    out.append(L, copied, p - copied);
    copied = p + 1;
  }
  // An accepted mark sets copied to at least 1, so 0 means that nothing was removed and L can
  // stay.
  if (copied == 0) return;
  out.append(L, copied, std::string::npos);
  L = std::move(out);
}

}  // namespace

// Removes thousands marks in three passes: apostrophes in lines without tabs, then blanks,
// no-break spaces and apostrophes in tab cells, then commas or points in tab cells. It has to come
// before tokenising, which would read "1 250" in a tab cell as the two numbers 1 and 250.
void UngroupThousands(TStringVector& Lines) {
  // Numbers grouped by apostrophes between commas or blanks, as Swiss locales write them
  // ("1'250.5,85.3"): an apostrophe has no other place inside a number.
  for (std::string& l : Lines) {
    if (l.find('\'') == std::string::npos || l.find('\t') != std::string::npos) continue;
    const size_t first = l.find_first_not_of(' ');
    if (first != std::string::npos && StartsNumber(std::string_view(l).substr(first))) UngroupApostrophes(l);
  }
  // Tab cells grouped by a no-break space or an apostrophe ("1\u00A0250,5"), or by a blank in a
  // column of plain numbers otherwise (see BlankGroupedColumns).
  const auto blank = BlankGroupedColumns(Lines);
  for (std::string& l : Lines) {
    // The two byte values are the last bytes of the no-break spaces in UTF-8, and the first is
    // also the Latin-1 form, so one search finds all of them.
    if (l.find('\t') == std::string::npos || (l.find_first_of("'\xA0\xAF") == std::string::npos &&
                                              (blank.empty() || l.find(' ') == std::string::npos)))
      continue;
    std::string row;
    ForTabItems(l, [&](size_t N, size_t K, std::string_view Field, std::string_view Item) {
      const bool b = std::binary_search(blank.begin(), blank.end(), std::make_pair(N, K));
      const std::string plain = Item.empty() ? std::string() : UngroupedBlankThousands(Item, b);
      if (K > 0) row += '\t';
      // A cell that is no grouped number keeps its field with the blanks around it. A grouped one
      // is replaced by the bare number, "1 250,5" by "1250,5", which stays a cell of one item.
      row += plain.empty() ? Field : std::string_view(plain);
    });
    l = std::move(row);
  }
  char group = 0;
  // The first row that settles the question decides for the entire list. A row such as
  // "1,250<tab>1,300" cannot tell on its own, but it is ungrouped too once another row has shown
  // that the comma groups.
  for (const std::string& l : Lines)
    if ((group = GroupMarkOfTabRow(l)) != 0) break;
  if (group == 0) return;
  for (std::string& l : Lines) {
    if (l.find('\t') == std::string::npos || l.find(group) == std::string::npos) continue;
    std::string out;
    out.reserve(l.size());
    for (size_t b = 0; b <= l.size();) {
      size_t e = l.find('\t', b);
      if (e == std::string::npos) e = l.size();
      const std::string_view field(l.data() + b, e - b);
      const std::string_view item = TabItem(field);
      bool fraction = false;
      if (ThousandGroups(item, group, fraction) > 0) {
        // The blanks before and after the item are copied as they were; just the marks inside it
        // go, so "1,250.5" becomes "1250.5".
        out.append(field.data(), static_cast<size_t>(item.data() - field.data()));
        for (const char c : item)
          if (c != group) out += c;
        out.append(item.data() + item.size(), static_cast<size_t>(field.data() + field.size() - (item.data() + item.size())));
      } else {
        out.append(field);
      }
      if (e < l.size()) out += '\t';
      b = e + 1;
    }
    l = std::move(out);
  }
}

// The parts are views into Field. On a false return Parts may hold the pieces found so far, so the
// result has to be tested before they are used. One foreign character refuses the whole field: "20
// 85.3" gives two parts, "5 May" stays together.
bool SplitBlankSeparatedNumbers(std::string_view Field, std::vector<std::string_view>& Parts) {
  Parts.clear();
  const std::string_view t = TrimView(Field);
  if (t.find(' ') == std::string_view::npos) return false;
  for (size_t b = 0; b < t.size();) {
    size_t e = b;
    while (e < t.size() && t[e] != ' ') {
      const char c = t[e];
      if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' || c == 'E'))
        return false;
      ++e;
    }
    const std::string_view part = t.substr(b, e - b);
    if (!BeginsLikeNumber(part)) return false;
    Parts.push_back(part);
    while (e < t.size() && t[e] == ' ') ++e;
    b = e;
  }
  return Parts.size() >= 2;
}

// Splits Text into items appended to the scratch, numbering columns from FirstColumn. With tabs
// each tab ends a field; otherwise blanks, a comma or an equals sign do. Text must not be a view
// of the scratch buffer, as appending may move that buffer.
void TWekLineStrings::SplitInto(std::string_view Text, bool Tabs, int32_t FirstColumn) {
  Scratch_& S = TokeniseScratch();
  const size_t n = Text.size();
  size_t i = 0;
  int32_t column = FirstColumn;
  auto addItem = [&](std::string_view s, bool quoted) {
    if (S.Buf.size() + s.size() > std::numeric_limits<uint32_t>::max()) throw ERangeError();
    Item_ it;
    it.Offset = static_cast<uint32_t>(S.Buf.size());
    it.Length = static_cast<uint32_t>(s.size());
    it.Column = column++;
    it.Quoted = quoted;
    S.Buf.append(s);
    S.Items.push_back(it);
  };
  auto isSep = [&](char c) { return Tabs ? c == '\t' : (c == ' ' || c == '\t' || c == ',' || c == '='); };
  // After an item: one separator, with the blanks after it (and before it in blank mode).
  auto skipSeparator = [&]() {
    if (Tabs) {
      if (i < n && Text[i] == '\t') ++i;
      return;
    }
    while (i < n && (Text[i] == ' ' || Text[i] == '\t')) ++i;
    // One comma or equals sign is consumed with the blanks around it, so a second one leaves an
    // empty item: in "1,,2" the 2 lands in column 2, whereas "1 , 2" puts it in column 1.
    if (i < n && (Text[i] == ',' || Text[i] == '=')) ++i;
    while (i < n && (Text[i] == ' ' || Text[i] == '\t')) ++i;
  };
  while (i < n) {
    if (Tabs)
      while (i < n && Text[i] == ' ') ++i;
    const char c = i < n ? Text[i] : '\t';
    if (c == '"' || c == '\'') {
      std::string scratch;
      ++i;
      while (i < n) {
        // A doubled quote stands for the mark itself, and a quote that is not closed takes the
        // rest of the text.
        if (Text[i] == c) {
          if (i + 1 < n && Text[i + 1] == c) {
            scratch += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        scratch += Text[i++];
      }
      addItem(scratch, true);
      while (i < n && !isSep(Text[i])) ++i;  // text glued to a closing quote is dropped
    } else if (c == '[' || c == '{') {
      const char close = c == '[' ? ']' : '}';
      // Nested brackets are not counted: the first closing one ends the item, and when there is
      // none the item runs to the end. Square brackets make a quoted item; braces make a formula,
      // which changes how the whole line is classified.
      const size_t e = Text.find(close, i + 1);
      const size_t end = e == std::string_view::npos ? n : e;
      addItem(Text.substr(i + 1, end - i - 1), c == '[');
      if (c == '{') FFormulaSeen = true;
      i = e == std::string_view::npos ? n : e + 1;
      while (i < n && !isSep(Text[i])) ++i;
    } else {
      const size_t b = i;
      while (i < n && !isSep(Text[i])) ++i;
      const std::string_view field = Text.substr(b, i - b);
      // Numbers parted by blanks inside one tab field take a column each, so the fields behind
      // them move up: in "20<tab>85.3 120<tab>7" the 7 is in column 3.
      if (Tabs && SplitBlankSeparatedNumbers(field, S.Parts))
        for (const std::string_view part : S.Parts) addItem(part, false);
      else
        addItem(field, false);
    }
    if (i >= n) break;
    skipSeparator();
    if (i >= n && Tabs) addItem({}, false);  // a trailing tab leaves an empty last field
    // a trailing comma too, a spreadsheet's empty last cell (no item: the columns counted from the
    // end stay as they were)
    if (i >= n && !Tabs && Text[n - 1] == ',') FEmptyLastCell = true;
  }
}

// Splits the sole value of a key line again at blanks and commas. In "Param_Coord_Top='0,1'" the
// quotes held "0,1" together in column 1; afterwards 0 is in column 1 and 1 in column 2.
void TWekLineStrings::ResplitSingleItem(bool LineHasTab) {
  Scratch_& S = TokeniseScratch();
  if (S.Items.size() != 1) return;
  const Item_ it = S.Items[0];
  // An unquoted item from a line without tabs was already split at commas and blanks, so a second
  // pass would find nothing new.
  if (!it.Quoted && !LineHasTab) return;
  // A copy is needed because SplitInto appends to the buffer that the view points into.
  const std::string text(S.View(it));
  S.Items.clear();
  SplitInto(text, false, it.Column);
  // Counts the columns in front of the item as well: two new items starting at column 1 make
  // three.
  FRawCount = std::max<int32_t>(FRawCount, static_cast<int32_t>(S.Items.size()) + it.Column);
  std::vector<Item_> kept;
  kept.reserve(S.Items.size());
  for (Item_ x : S.Items) {
    std::string_view v = TrimView(S.View(x));
    if (v.empty()) continue;
    x.Offset = static_cast<uint32_t>(v.data() - S.Buf.data());
    x.Length = static_cast<uint32_t>(v.size());
    kept.push_back(x);
  }
  S.Items.swap(kept);
}

void TWekLineStrings::ApplyTokeniserKey() {
  Scratch_& S = TokeniseScratch();
  // A key without a value gives an empty string. For a marker this turns the search off, as
  // MatchMarkers passes over empty ones.
  const std::string first = S.Items.empty() ? std::string() : std::string(S.View(S.Items[0]));
  // Block strings are shared with earlier lines: change a copy.
  const auto changed = [&](auto Change) {
    auto b = std::make_shared<TWekBlockStrings>(*FBlock);
    Change(*b);
    FBlock = std::move(b);
  };
  switch (FKey) {
    case wk_MatLab_DatasetDesc: changed([&](TWekBlockStrings& b) { b.Prefix = first; }); break;
    case wk_DateSeparator: FDate.DateSeparator = DateSeparatorChar(first); break;
    case wk_TimeSeparator: FDate.TimeSeparator = TimeSeparatorChar(first); break;
    case wk_DateFormat: FDate.DateFormat = ParseDateFormat(first, true); break;
    case wk_StartString_Absc:
    case wk_EndString_Absc:
    case wk_StartString_Data:
    case wk_EndString_Data:
      // The subtraction gives the marker's index, so the four keys must be numbered consecutively
      // and in the order of Markers.
      changed([&](TWekBlockStrings& b) { b.Markers[static_cast<size_t>(FKey - wk_StartString_Absc)] = first; });
      break;
    default: break;
  }
}

// Does the work in the thread's scratch and then packs it. If tokenising throws, the line has
// already been cleared and does not keep values from its previous text.
void TWekLineStrings::Tokenise(std::string_view Line, const TWekIntTokenTypeStrs& Keywords) {
  TokeniseInScratch(Line, Keywords);
  const Scratch_& S = TokeniseScratch();
  FStore.Assign(S.Values, S.Items, S.Buf);
}

void TWekLineStrings::TokeniseInScratch(std::string_view Line, const TWekIntTokenTypeStrs& Keywords) {
  Scratch_& S = TokeniseScratch();
  Clear();
  const std::string_view t = TrimView(Line);
  if (t.empty()) {
    FFlags |= lf_Empty;
    return;
  }
  if (t.front() == '/' || t.front() == ';' || t.front() == '|') {
    FFlags |= lf_Comment;
    return;
  }
  // A line of angles over groups of columns begins with a number but is titles, no row.
  const bool angleTitles = IsAngleTitleLine(t);
  // A line that begins like a number is searched for neither markers nor keywords, so a marker
  // that itself looks like a number would go unnoticed.
  const bool dataCandidate = !angleTitles && IsDataLineCandidate(t);
  // The line being prepared: one buffer per thread, not one per line object.
  thread_local std::string Work;
  Work.assign(t);
  if (!dataCandidate) {
    MatchMarkers(Work);
    // A line holding nothing but its marker ends here with no items, and it is not flagged as
    // empty.
    if ((FFlags & lf_Marker) && Work.empty()) return;
  }
  // Tabs must survive this step, as their presence decides in the next line how the text is split.
  CleanLine(Work, false);
  const bool lineHasTab = ContainsTab(Work);
  // Room for every item at once: the items' texts never exceed the line. Short lines need no
  // count: the scratch is reused line after line and soon holds as many items as they have.
  if (Work.size() > 1024 || S.Items.capacity() < 16) S.Items.reserve(std::max<size_t>(16, ItemCountEstimate(Work, lineHasTab)));
  S.Buf.reserve(Work.size());
  SplitInto(Work, lineHasTab, 0);

  // Trim the items, drop the empty ones; each keeps the column it had.
  FRawCount = static_cast<int32_t>(S.Items.size());
  // The list is compacted in place, which works because kept does not run ahead of the item being
  // read. Columns are not renumbered: of "5,,7" the items in columns 0 and 2 remain.
  size_t kept = 0;
  for (Item_ it : S.Items) {
    std::string_view v = TrimView(S.View(it));
    if (v.empty()) continue;
    it.Offset = static_cast<uint32_t>(v.data() - S.Buf.data());
    it.Length = static_cast<uint32_t>(v.size());
    S.Items[kept++] = it;
  }
  S.Items.resize(kept);
  if (S.Items.empty()) {
    if (!(FFlags & lf_Marker)) FFlags |= lf_Empty;
    return;
  }

  if (!dataCandidate) {
    FKey = IdentifyKeyword(S.View(S.Items[0]), Keywords, FBlock->Prefix);
    if (FKey) {
      FFlags |= lf_Key;
      // With the keyword gone, item 0 is the value that the Value... readers use, though its
      // column still counts the keyword.
      S.Items.erase(S.Items.begin());
      // Keys that steer the tokenising itself take effect at once and return before
      // classification, so their lines have items but no values. A marker string that looks like a
      // number or date is therefore kept as text.
      if (FKey == wk_MatLab_DatasetDesc || (FKey >= wk_DateSeparator && FKey <= wk_EndString_Data)) {
        ApplyTokeniserKey();
        return;
      }
      const bool isList = FKey >= wk_Param_Coord_x1 && FKey <= wk_Param_Date;
      if (FFormulaSeen && !isList)
        throw Exception("Formula is not permissible with this parameter (" + GetImportCtrlKeyword(FKey) + ")");
      // Directions too: curve parameter files write them quoted ("Param_Coord_Top='0,1'").
      if (!FFormulaSeen && (isList || FKey == wk_Log_DateTime_Range || FKey == wk_Param_Identifier ||
                            FKey == wk_Param_Coord_Top || FKey == wk_Param_Coord_Front ||
                            FKey == wk_Graph_xAxis_Range || FKey == wk_Graph_yAxis_Range ||
                            FKey == wk_Graph_zAxis_Range))
        ResplitSingleItem(lineHasTab);
    }
  }
  Classify(angleTitles);
}

// Gives each item its kind and collects the numeric ones in S.Values, in column order. The tests
// run from number through non-finite number and date or time to text, and the first that fits
// wins.
void TWekLineStrings::Classify(bool AllText) {
  Scratch_& S = TokeniseScratch();
  const bool keyLine = IsKeyLine();
  if (AllText) {
    for (Item_& it : S.Items) it.Kind = ik_Text;
    FFlags |= lf_HasText | lf_FirstIsText;
    return;
  }
  if (FFormulaSeen) {
    for (Item_& it : S.Items) it.Kind = ik_Formula;
    FFlags |= lf_Formula;
    return;
  }
  bool haveDates = false, haveTimes = false;
  S.Values.reserve(S.Items.size());
  for (size_t i = 0; i < S.Items.size(); ++i) {
    Item_& it = S.Items[i];
    const std::string_view s = S.View(it);
    // On key lines the flags for the first item stay unset, so a key with a numeric value is not
    // mistaken for a row of data.
    const bool first = i == 0 && !keyLine;
    double v = 0.0;
    if (TryReadItemNumber(s, v)) {
      it.Kind = ik_Number;
      S.Values.push_back({v, it.Column, ik_Number, false});
      FFlags |= lf_HasNumbers | (first ? lf_FirstIsNumber : 0u);
      continue;
    }
    // after the first number of a data row, a mark in place of a value is no value as well
    if (IsNonFiniteNumberText(s) || (i > 0 && (FFlags & lf_FirstIsNumber) && IsNoValueMark(s))) {
      it.Kind = ik_Number;
      // Such a cell is stored as 0.0 with the invalid mark, so the column keeps its entry and the
      // readers choose between NaN and 0.
      S.Values.push_back({0.0, it.Column, ik_Number, true});
      FFlags |= lf_HasNumbers | lf_HasInvalid | (first ? (lf_FirstIsNumber | lf_FirstIsInvalid) : 0u);
      continue;
    }
    TDateTime d = 0.0, tm = 0.0;
    bool isDate = TryParseDate(s, FDate, d);
    bool isTime = !isDate && TryParseTime(s, FDate, tm);
    if (!isDate && !isTime) {
      // One item holding a date and a time ("12.05.2020 10:30", a tab field).
      const size_t blank = s.find(' ');
      if (blank != std::string_view::npos && TryParseDate(s.substr(0, blank), FDate, d) &&
          TryParseTime(s.substr(blank + 1), FDate, tm))
        isDate = isTime = true;
    }
    if (isDate || isTime) {
      const uint32_t kind = (isDate && isTime) ? ik_DateTime : isDate ? ik_Date : ik_Time;
      // A value counts days, with the time as the fraction. For a negative date the time is
      // subtracted, so date -2 with time 0.25 gives -2.25, as TDateTime has it.
      const double value = (isDate ? d : 0.0) + (isTime ? (d < 0 ? -tm : tm) : 0.0);
      it.Kind = kind;
      S.Values.push_back({value, it.Column, static_cast<uint16_t>(kind), false});
      uint32_t lineFlag = 0, firstFlag = 0;
      KindFlags(kind, lineFlag, firstFlag);
      FFlags |= lineFlag | (first ? firstFlag : 0u);
      haveDates = haveDates || kind == ik_Date;
      haveTimes = haveTimes || kind == ik_Time;
      continue;
    }
    if (keyLine) {
      it.Kind = ik_KeyText;
    } else {
      it.Kind = ik_Text;
      FFlags |= lf_HasText | (first ? lf_FirstIsText : 0u);
    }
  }
  if (haveDates && haveTimes) JoinDatesAndTimes();
}

// Walks from the last value to the first and joins a date and a time that are neighbours, in
// either order. From date 100 in column 0, time 0.5 in column 1 and a number in column 2, it makes
// 100.5 in column 0 and leaves the number. The items themselves keep their kinds.
void TWekLineStrings::JoinDatesAndTimes() {
  Scratch_& S = TokeniseScratch();
  bool combined = false;
  int32_t pending = -1;
  for (int32_t i = static_cast<int32_t>(S.Values.size()) - 1; i >= 0; --i) {
    TWekNumValue& v = S.Values[static_cast<size_t>(i)];
    const bool dateOrTime = v.Kind == ik_Date || v.Kind == ik_Time;
    if (pending < 0) {
      if (dateOrTime) pending = i;
      continue;
    }
    TWekNumValue& p = S.Values[static_cast<size_t>(pending)];
    if (dateOrTime && v.Kind != p.Kind) {
      const double date = v.Kind == ik_Date ? v.Value : p.Value;
      const double time = v.Kind == ik_Time ? v.Value : p.Value;
      p.Value = date + (date < 0 ? -time : time);
      p.Kind = ik_DateTime;
      // The pair takes the column of its left half, which keeps the values sorted by column as
      // ColumnEntry needs them.
      p.Column = v.Column;
      v.Kind = ik_None;  // removed below, all at once
      combined = true;
      pending = -1;
      continue;
    }
    // This also holds for a second date next to a date, or a time next to a time: neither is
    // joined.
    pending = -1;  // any other value ends the pending state and is kept
  }
  if (!combined) return;
  S.Values.erase(std::remove_if(S.Values.begin(), S.Values.end(), [](const TWekNumValue& v) { return v.Kind == ik_None; }),
                 S.Values.end());
  // The date and time flags give way to the date-time flag.
  FFlags &= ~(lf_HasDates | lf_HasTimes);
  FFlags |= lf_HasDateTimes;
  if (FFlags & (lf_FirstIsDate | lf_FirstIsTime)) {
    FFlags &= ~(lf_FirstIsDate | lf_FirstIsTime);
    FFlags |= lf_FirstIsDateTime;
  }
}

// ---------------------------------------------------------------- items and values

std::string_view TWekLineStrings::Item(int32_t I) const {
  if (I < 0 || I >= ItemCount()) throw EYDSystem(306);
  return ItemView(ItemAt(static_cast<size_t>(I)));
}

TWekStringAttachment TWekLineStrings::Attachment(int32_t I) const {
  if (I < 0 || I >= ItemCount()) throw EYDSystem(306);
  const Item_ it = ItemAt(static_cast<size_t>(I));
  return {it.Kind, it.Column};
}

std::string TWekLineStrings::TextItems() const {
  std::string out;
  for (size_t k = 0; k < FStore.ItemCount(); ++k)
    if (const Item_ it = ItemAt(k); it.Kind == ik_Text) AppendWithSeparator(out, ItemView(it), ", ");
  return TrimSeparators(out);
}

const TWekNumValue& TWekLineStrings::Value(int32_t I) const {
  const std::span<const TWekNumValue> v = Values();
  if (I < 0 || static_cast<size_t>(I) >= v.size()) throw EYDSystem(61);
  return v[static_cast<size_t>(I)];
}

// The store cannot grow in place, so everything is copied out and packed anew. References and
// pointers obtained from Value or ColumnEntry before the call are no longer valid after it.
void TWekLineStrings::AddValue(uint32_t Kind, int32_t Column, bool Invalid, double Value) {
  std::vector<TWekNumValue> values(Values().begin(), Values().end());
  // Values stay in column order (as the items give them), so that a column is found by halving.
  const auto at = std::upper_bound(values.begin(), values.end(), Column,
                                   [](int32_t C, const TWekNumValue& V) { return C < V.Column; });
  // The upper bound puts the new value behind one already in that column, so ColumnEntry goes on
  // finding the older one.
  values.insert(at, {Invalid ? 0.0 : Value, Column, static_cast<uint16_t>(Kind), Invalid});
  std::vector<Item_> items(FStore.ItemCount());
  for (size_t k = 0; k < items.size(); ++k) items[k] = ItemAt(k);
  FStore.Assign(values, items, std::string(FStore.Text()));
}

// A binary search, which relies on the values being sorted by column. Null means that the column
// holds no value, be it text, empty or beyond the row.
const TWekNumValue* TWekLineStrings::ColumnEntry(int32_t Column) const {
  const std::span<const TWekNumValue> v = Values();
  const auto it = std::lower_bound(v.begin(), v.end(), Column,
                                   [](const TWekNumValue& V, int32_t C) { return V.Column < C; });
  return it != v.end() && it->Column == Column ? &*it : nullptr;
}

double TWekLineStrings::ValueAt(int32_t I, bool NanAsNaN) const {
  const std::span<const TWekNumValue> all = Values();
  if (I < 0 || static_cast<size_t>(I) >= all.size()) throw EYDSystem(61);
  const TWekNumValue& v = all[static_cast<size_t>(I)];
  if (v.Invalid) return NanAsNaN ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  return v.Value;
}

double TWekLineStrings::ColumnValue(int32_t Column, bool NanAsNaN) const {
  const TWekNumValue* v = ColumnEntry(Column);
  // A column without an entry gives 0.0 even when NaN is asked for; NaN is reserved for entries
  // marked invalid.
  if (!v) return 0.0;
  if (v->Invalid) return NanAsNaN ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  return v->Value;
}

bool TWekLineStrings::ColumnTextEquals(int32_t Column, std::string_view Text) const {
  // An empty text means no condition and holds even for a column that does not exist.
  if (Text.empty()) return true;
  for (size_t k = 0; k < FStore.ItemCount(); ++k)
    if (const Item_ it = ItemAt(k); it.Column == Column) return EqualText(ItemView(it), Text);
  return false;
}

bool TWekLineStrings::ColumnInDateRange(int32_t Column, const TRange& Range) const {
  // An invalid range sets no limit, so the column is not even looked up. With a valid one, a
  // missing or invalid value fails.
  if (!IsValidAxisRange(Range)) return true;
  const TWekNumValue* v = ColumnEntry(Column);
  return v && !v->Invalid && RangeContains(Range, v->Value);
}

bool TWekLineStrings::IsDateTimeColumn(int32_t Column) const {
  // A date alone counts as well: rows of a log table may give the day without a time.
  const TWekNumValue* v = ColumnEntry(Column);
  return v && (v->Kind == ik_DateTime || v->Kind == ik_Date);
}

bool TWekLineStrings::ColumnsNumeric(int32_t First, int32_t Count) const {
  if (Count < 1) return false;
  // Columns in order: the run First..First+Count-1 is Count consecutive values from First's.
  const TWekNumValue* v = ColumnEntry(First);
  if (!v) return false;
  const std::span<const TWekNumValue> all = Values();
  const size_t at = static_cast<size_t>(v - all.data());
  // Comparing with the number of values left avoids an addition that could overflow and keeps the
  // loop within the span.
  if (all.size() - at < static_cast<size_t>(Count)) return false;
  for (size_t k = 0; k < static_cast<size_t>(Count); ++k) {
    const TWekNumValue& x = all[at + k];
    // The sum is formed in 64 bits, since First + k may exceed int32_t. Entries marked invalid
    // have the kind of a number and therefore pass.
    if (x.Kind != ik_Number || x.Column != static_cast<int64_t>(First) + static_cast<int64_t>(k)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- key values

std::string TWekLineStrings::ValueText() const {
  return FStore.ItemCount() == 0 ? std::string() : std::string(ItemView(ItemAt(0)));
}

std::string TWekLineStrings::ValueTextNoBraces() const {
  std::string s = ValueText();
  std::erase_if(s, [](char c) { return c == '{' || c == '}'; });
  return s;
}

double TWekLineStrings::ValueNumber() const {
  if (Values().empty() || Values()[0].Invalid) return 0.0;
  return Values()[0].Value;
}

TRange TWekLineStrings::ValueRange() const {
  // Fewer than two values make no range. Limits given in reverse are swapped, so Min does not
  // exceed Max, and an invalid one counts as 0.
  if (Values().size() < 2) return InvalidRange();
  TRange r{ValueAt(0, false), ValueAt(1, false)};
  if (r.Min > r.Max) std::swap(r.Min, r.Max);
  return r;
}

int32_t TWekLineStrings::ValueInteger() const {
  const double r = std::nearbyint(ValueNumber());  // ties to even in the default rounding mode
  // Written as a negated test so that NaN, for which both comparisons are false, throws as well.
  // The cast below would be undefined outside these limits.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EIntOverflow();
  return static_cast<int32_t>(r);
}

bool TWekLineStrings::ValueFlag() const { return BoolFromText(ValueText(), true); }

char TWekLineStrings::ValueChar(char Default) const {
  const std::string s = ValueText();
  return s.empty() ? Default : s[0];
}

int32_t TWekLineStrings::ValueWord() const { return ParseKeyWord(FKey, ValueText()); }

int32_t TWekLineStrings::ValueAngularFormat() const { return AngleUnitFromText(ValueText(), true); }

int32_t TWekLineStrings::ValueUnits() const { return UnitKindOfSymbol(ValueText(), true); }

int32_t TWekLineStrings::ValueAxisType() const { return ScaleTypeFromText(ValueText(), true); }

int32_t TWekLineStrings::ValueDisplayType(bool ForRealData) const {
  int32_t t = BodeTypeMagToAmpl(BodeTypeFromKeyword(ValueText(), true));
  if (ForRealData && (t == bt_Ampl || t == bt_Imag)) t = bt_Real;
  return t;
}

// Each item's command number is the bit it sets, so the order of the items is lost and a repeated
// command counts once.
TWekCommands TWekLineStrings::Commands() const {
  TWekCommands set = 0;
  for (size_t k = 0; k < FStore.ItemCount(); ++k)
    set |= static_cast<TWekCommands>(1u << ParseCommand(std::string(ItemView(ItemAt(k))), true));
  return set;
}

// ---------------------------------------------------------------- line lists

const TWekLineStrings* FindLineById(std::span<const TWekLineStrings> Lines, int32_t LineId) {
  for (const TWekLineStrings& l : Lines)
    if (l.LineId() == LineId) return &l;
  return nullptr;
}

// Start and End are line indices, both included, and -1 when not found. If both abscissa and data
// start bits are set, the abscissa block is the one sought. When the end marker is asked for but
// missing, Start is set and End remains -1.
void FindBlock(TWekBlockSet Which, std::span<const TWekLineStrings> Lines, int32_t& Start, int32_t& End) {
  Start = End = -1;
  int32_t startMarker = -1, endMarker = -1;
  if (Which >> bm_AbscStart & 1) {
    startMarker = bm_AbscStart;
    endMarker = bm_AbscEnd;
  } else if (Which >> bm_DataStart & 1) {
    startMarker = bm_DataStart;
    endMarker = bm_DataEnd;
  } else {
    return;
  }
  const bool useEnd = (Which >> endMarker & 1) != 0;
  const int32_t n = static_cast<int32_t>(Lines.size());
  for (int32_t i = 0; i < n; ++i) {
    const TWekLineStrings& l = Lines[static_cast<size_t>(i)];
    if (Start < 0) {
      if (l.HasMarker(startMarker)) {
        Start = i;
        if (useEnd && l.HasMarker(endMarker)) {
          End = i;
          return;
        }
      }
      continue;
    }
    if (l.IsEmpty()) continue;
    if (useEnd) {
      if (l.HasMarker(endMarker)) {
        End = i;
        return;
      }
    } else if (!l.StartsWithData()) {
      End = i - 1;
      return;
    }
  }
  if (Start >= 0 && !useEnd) End = n - 1;
}

// Goes through the lines once and flags those where one data set ends and another may begin. Three
// things cause a break: the line after a data end marker, a text line after a run of data, and an
// empty line across which the abscissa turns back. The last is used just while no marker has been
// seen that settles the structure.
void MarkDataSetBreaks(std::span<TWekLineStrings> Lines) {
  bool inAbsc = false, abscSeen = false, inDataBlock = false, armed = false;
  bool inRun = false;
  int32_t runLines = 0;           // data lines of the current run
  int32_t possibleBreak = -1;     // first empty line inside the run
  bool havePrev = false, haveDiff = false;
  double prevFirst = 0.0, prevDiff = 0.0;
  auto endRun = [&] {
    inRun = false;
    runLines = 0;
    possibleBreak = -1;
    havePrev = haveDiff = false;
  };
  const int32_t n = static_cast<int32_t>(Lines.size());
  for (int32_t i = 0; i < n; ++i) {
    TWekLineStrings& l = Lines[static_cast<size_t>(i)];
    if (l.HasMarker(bm_AbscStart) && l.HasMarker(bm_AbscEnd)) {
      abscSeen = true;
      continue;
    }
    if (inAbsc) {
      if (l.HasMarker(bm_AbscEnd)) {
        inAbsc = false;
        continue;
      }
      // A data start marker also closes an abscissa block whose end marker is missing; otherwise
      // the rest of the lines would be passed over.
      if (!l.HasMarker(bm_DataStart)) continue;
      inAbsc = false;
    } else if (l.HasMarker(bm_AbscStart)) {
      inAbsc = abscSeen = true;
      continue;
    }
    // The break belongs to the line after the end marker, so it is set one step late. Lines of an
    // abscissa block in between do not receive it, as they were dealt with above.
    if (armed) {
      l.SetBreak(true);
      armed = false;
      inDataBlock = false;
      endRun();
    }
    if (l.HasMarker(bm_DataStart)) inDataBlock = true;
    if (l.HasMarker(bm_DataEnd)) armed = true;
    if (l.StartsWithData()) {
      const double first = l.ValueCount() > 0 ? l.ValueAt(0, false) : 0.0;
      if (inDataBlock || abscSeen) {
        inRun = true;
      } else {
        if (havePrev) {
          const double diff = first - prevFirst;
          // First values 1, 2, 3, an empty line, then 1: the last step is -2 after +1, the product
          // is negative, and the empty line becomes the break. Without the empty line the new
          // direction is just remembered.
          if (haveDiff && possibleBreak >= 0 && diff * prevDiff < 0.0) {
            // The abscissa turned back across an empty line: a new data set.
            Lines[static_cast<size_t>(possibleBreak)].SetBreak(true);
            runLines = 0;
            haveDiff = false;
          } else {
            prevDiff = diff;
            haveDiff = true;
          }
        }
        ++runLines;
        // One line of numbers does not make a run, so a lone number above some text causes no
        // break.
        inRun = runLines >= 2;
        havePrev = true;
        prevFirst = first;
      }
      // A data line forgets the empty line before it, so a later turn of the abscissa is not
      // blamed on a gap already passed.
      possibleBreak = -1;
      continue;
    }
    // Comments and bare data markers leave the run as it is; data may go on behind them.
    if (l.HasMarker(bm_DataStart) || l.HasMarker(bm_DataEnd) || l.IsComment()) continue;
    if (l.IsEmpty()) {
      if (possibleBreak < 0) possibleBreak = i;
      continue;
    }
    if (inRun) {
      l.SetBreak(true);
      endRun();
    } else {
      runLines = 0;
      havePrev = haveDiff = false;
      possibleBreak = -1;
    }
  }
  // A break parts two sets. When the list does not end in a run, no data follows the last break,
  // so that one is taken back and the ones before it stay.
  if (!inRun) {
    for (int32_t i = n - 1; i >= 0; --i)
      if (Lines[static_cast<size_t>(i)].IsBreak()) {
        Lines[static_cast<size_t>(i)].SetBreak(false);
        break;
      }
  }
}

}  // namespace kelo
