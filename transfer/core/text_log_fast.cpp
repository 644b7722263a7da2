#include "transfer/core/text_log_fast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "transfer/core/large_array.h"
#include "transfer/core/short_decimal.h"
#include "transfer/core/text_file.h"
#include "transfer/core/text_log_parallel.h"

namespace kelo {

namespace {

constexpr int32_t kDateParamList = 5;  // the Date list of the six parameter lists

// Lines at the start of the rows that go through the tokeniser, so that the file's head, its
// control file and the date settings at the rows come out as for the whole file, and so that
// the reading of rows can be checked against the tokeniser's.
constexpr size_t kTokenisedLogLines = 10;
// The rows of a run are read as it is found when the run begins within this share of the file.
constexpr size_t kEarlyHeadShare = 8;

std::string FormatText(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* Fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, Fmt);
  std::vsnprintf(buf, sizeof buf, Fmt, args);
  va_end(args);
  return buf;
}

constexpr std::array<bool, 256> PlainLogChars() {
  std::array<bool, 256> t{};
  for (int c = 33; c < 127; ++c) t[static_cast<size_t>(c)] = true;
  for (const char c : std::string_view("\"'|;[{,=")) t[static_cast<unsigned char>(c)] = false;
  t[static_cast<size_t>(' ')] = true;
  return t;
}
constexpr std::array<bool, 256> kPlainLogChars = PlainLogChars();

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// The bytes [0, 8) and [n - 8, n) of a text of n = 8 to 16 bytes, as dates are: two loads.
bool ShortWords(std::string_view T, uint64_t (&W)[2]) {
  const size_t n = T.size();
  if (n < 8 || n > 16) return false;
  std::memcpy(&W[0], T.data(), 8);
  std::memcpy(&W[1], T.data() + n - 8, 8);
  return true;
}

bool SameText(std::string_view A, std::string_view B) {
  uint64_t a[2] = {0, 0}, b[2] = {0, 0};
  if (A.size() != B.size() || !ShortWords(A, a)) return A == B;
  ShortWords(B, b);
  return a[0] == b[0] && a[1] == b[1];
}

bool ReadsAsNumber(std::string_view Item) {
  double v = 0.0;
  return TryReadItemNumber(Item, v) || IsNonFiniteNumberText(Item);
}

// What a date or a time of the plain shapes reads as; Other for any other item, which the
// general readers take.
enum class TShape { Other, Valid, Invalid };

// A date of three parts of digits with the settings' separator ("01.03.2024", "3/1/2024",
// "2024-03-01"), its year of three or four digits: read as TryParseDate reads it. Such an item
// is never a number (one holds at most one point and no other separator), so that the
// tokeniser takes it as a date whenever it is a valid one. Month keeps the month last read:
// within a month the date is its first day's plus the day's number, exactly so. Day is set to
// the bytes of the day's part.
TShape ReadPlainDate(std::string_view T, const TWekDateSettings& S, TWekLogMonth& Month, double& Date,
                     std::pair<size_t, size_t>& Day) {
  const char sep = S.DateSeparator;
  if (sep == 0 || IsDigitChar(sep) || sep == 'e' || sep == 'E' || sep == ',') return TShape::Other;
  int32_t parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  size_t starts[3] = {0, 0, 0};
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    // Each part in a register: at most four digits.
    const size_t from = i, to = std::min(T.size(), from + 5);
    int32_t part = 0;
    for (; i < to && IsDigitChar(T[i]); ++i) part = part * 10 + (T[i] - '0');
    if (i == from || i - from > 4) return TShape::Other;
    parts[k] = part;
    digits[k] = static_cast<int32_t>(i - from);
    starts[k] = from;
    if (k < 2) {
      if (i >= T.size() || T[i] != sep) return TShape::Other;
      ++i;
    }
  }
  if (i != T.size()) return TShape::Other;
  int32_t y = 0, m = 0, d = 0, day = 0;  // day: the day's part
  switch (S.DateFormat) {
    case dfmt_MDY: m = parts[0], d = parts[1], y = parts[2], day = 1; break;
    case dfmt_YMD: y = parts[0], m = parts[1], d = parts[2], day = 2; break;
    default: d = parts[0], m = parts[1], y = parts[2]; break;
  }
  Day = {starts[day], starts[day] + static_cast<size_t>(digits[day])};
  if (digits[S.DateFormat == dfmt_YMD ? 0 : 2] <= 2) return TShape::Other;  // a two-digit year's century
  if (y != Month.Year || m != Month.Month) {
    Month.Year = y;
    Month.Month = m;
    Month.Days = DaysInMonth(y, m);
    if (Month.Days > 0 && !EncodeDateChecked(y, m, 1, Month.First)) Month.Days = 0;
  }
  if (d < 1 || d > Month.Days) return TShape::Invalid;
  Date = Month.First + (d - 1);
  return TShape::Valid;
}

// A time "h:mm:ss" (hours of one or two digits, the settings' separator ':', no fraction and
// no am/pm): read as TryParseTime reads it. With another date separator than ':' such an item
// is neither a number nor a date.
TShape ReadPlainTime(std::string_view T, const TWekDateSettings& S, double& Time) {
  if (S.TimeSeparator != ':' || S.DateSeparator == ':') return TShape::Other;
  const size_t n = T.size();
  if ((n != 7 && n != 8) || T[n - 6] != ':' || T[n - 3] != ':') return TShape::Other;
  for (size_t k = 0; k < n; ++k)
    if (k != n - 6 && k != n - 3 && !IsDigitChar(T[k])) return TShape::Other;
  const int32_t h = n == 8 ? (T[0] - '0') * 10 + (T[1] - '0') : T[0] - '0';
  const int32_t m = (T[n - 5] - '0') * 10 + (T[n - 4] - '0');
  const int32_t sec = (T[n - 2] - '0') * 10 + (T[n - 1] - '0');
  if (h > 23 || m > 59 || sec > 59) return TShape::Invalid;
  const int32_t ms = 0;
  Time = (h * 3600000.0 + m * 60000.0 + sec * 1000.0 + ms) / 86400000.0;  // as TryParseTime computes it
  return TShape::Valid;
}

// An item as the tokeniser reads a number (TryReadItemNumber). An item
// that does not begin with '+', ends in a digit and that std::from_chars takes whole is its
// own numeric head, and TryReadNumber reads it with that same call.
bool ReadNumberItem(std::string_view Item, double& Value) {
  if (Item.front() != '+' && IsDigitChar(Item.back())) {
    const char* const e = Item.data() + Item.size();
    const auto r = std::from_chars(Item.data(), e, Value);
    if (r.ec == std::errc() && r.ptr == e) return std::isfinite(Value);
  }
  return TryReadItemNumber(Item, Value);
}

// The piece of a file read at a time: small, so that the buffer stays in cache, and so
// that reading the few lines of a file's head costs no more.
constexpr size_t kLogPiece = size_t{64} << 10;

// The lines of a file from an offset on, as SplitTextLines ends lines without a CR inside:
// at LF with a CR right before it left out; the last line ends at the end of the file (a CR
// there left out). The file passes through one reused buffer; a line longer than the buffer
// widens it.
class LineStream {
 public:
  // Piece: the bytes read at a time (0 for kLogPiece); a longer line widens the buffer.
  LineStream(std::istream& In, size_t Size, size_t From, size_t Piece) : FIn(In), FSize(Size), FBase(From) {
    FIn.clear();
    FIn.seekg(static_cast<std::streamoff>(From));
    FBuf.resize(std::min(Piece > 0 ? Piece : kLogPiece, Size - std::min(Size, From) + 1));
  }
  // The next line (valid until the next call) with the file offsets of its start and of the
  // line after it; false at the end of the file.
  bool Next(std::string_view& Text, size_t& Begin, size_t& After) {
    for (;;) {
      const void* nl = FPos < FHave ? std::memchr(FBuf.data() + FPos, '\n', FHave - FPos) : nullptr;
      if (!nl && !FEof) {
        Refill();
        continue;
      }
      if (FPos >= FHave) return false;
      const size_t i = nl ? static_cast<size_t>(static_cast<const char*>(nl) - FBuf.data()) : FHave;
      size_t end = i;
      if (end > FPos && FBuf[end - 1] == '\r') --end;
      Text = std::string_view(FBuf.data() + FPos, end - FPos);
      Begin = FBase + FPos;
      FPos = nl ? i + 1 : FHave;
      After = FBase + FPos;
      return true;
    }
  }

 private:
  void Refill() {
    // Other readers of the file may have moved its position meanwhile.
    FIn.clear();
    FIn.seekg(static_cast<std::streamoff>(FBase + FHave));
    std::memmove(FBuf.data(), FBuf.data() + FPos, FHave - FPos);
    FBase += FPos;
    FHave -= FPos;
    FPos = 0;
    if (FHave == FBuf.size()) FBuf.resize(FBuf.size() * 2);
    const size_t left = FSize - std::min(FSize, FBase + FHave);
    const size_t want = std::min(FBuf.size() - FHave, left);
    if (want > 0) FIn.read(FBuf.data() + FHave, static_cast<std::streamsize>(want));
    const size_t got = want > 0 ? static_cast<size_t>(FIn.gcount()) : 0;
    FHave += got;
    if (got < want || got == 0) FEof = true;
  }

  std::istream& FIn;
  size_t FSize;
  size_t FBase;  // file offset of FBuf[0]
  std::vector<char> FBuf;
  size_t FHave = 0, FPos = 0;
  bool FEof = false;
};

// Bytes [From, To) of a file; false when the file holds fewer.
bool ReadBytes(std::istream& In, size_t From, size_t To, std::string& Out) {
  Out.resize(To - From);
  In.clear();
  In.seekg(static_cast<std::streamoff>(From));
  In.read(Out.data(), static_cast<std::streamsize>(Out.size()));
  return static_cast<size_t>(In.gcount()) == Out.size();
}

// The rows of a run, read line by line after its tokenised lines. A line that is no row only
// moves the tokenised part behind it (it is no key: the date settings stay); rows may hold
// different counts of numbers.
class RunRows {
 public:
  // Start: where the run begins; Rows: the rows expected (room is kept for them); Bytes: the
  // most bytes of lines to come; Room: the numbers kept free before the rows' numbers.
  RunRows(const TWekDateSettings& Settings, TWekLogRowForm Form, size_t Start, size_t Rows, size_t Bytes, size_t Room)
      : Start(Start), FReader(Settings, Form), FRoom(Room), FBound(Room + Bytes / 2 + 16), FCount(Room) {
    Dates.reserve(Rows + kLogLeadRoom);
    Values.Counts.reserve(Rows);
    // A number takes two bytes of a line at least.
    Values.Block = TNumberBlock(FBound);
    Values.First = Room;
  }
  // The line of the run at Index (kTokenisedLogLines for the first after the tokenised ones),
  // its next line at file offset After. False when its numbers do not fit (the file grew).
  bool Take(std::string_view Line, size_t Index, size_t After) {
    double* const out = Values.Block.data();
    double d = 0.0;
    size_t got = 0;
    if (!FReader.Read(Line, d, out + FCount, FBound - FCount, got)) {
      if (got == SIZE_MAX) return false;
      FCount = FRoom;
      Values.Counts.clear();
      Dates.clear();
      NanRows.clear();
      Start = After;
      StartLine = Index + 1;
      FSkip = kTokenisedLogLines;
    } else if (FSkip > 0) {
      --FSkip;  // the tokenised lines before the rows
    } else {
      if (std::any_of(out + FCount, out + FCount + got, [](double v) { return std::isnan(v); }))
        NanRows.push_back(static_cast<int64_t>(Dates.size()));
      Dates.push_back(d);
      Values.Counts.push_back(static_cast<uint32_t>(got));
      FCount += got;
    }
    return true;
  }

  std::vector<double> Dates;
  TWekRowValues Values;
  std::vector<int64_t> NanRows;
  size_t Start;          // where the tokenised part of the run begins
  size_t StartLine = 0;  // its first line in the run

 private:
  TWekLogLineReader FReader;
  size_t FRoom, FBound, FCount;
  size_t FSkip = 0;
};

bool SameBits(double A, double B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Whether the tokeniser made of a line what TWekLogLineReader::Read read from it in Form.
bool SameAsTokenised(const TWekLineStrings& L, TWekLogRowForm Form, double Date, const std::vector<double>& Values) {
  const size_t n = Values.size();
  const auto lead = static_cast<size_t>(LogRowLead(Form));
  if (L.IsKeyLine() || L.ValueCount() != static_cast<int32_t>(n + 1) ||
      L.RawItemCount() != static_cast<int32_t>(n + lead) || L.ItemCount() != static_cast<int32_t>(n + lead))
    return false;
  const bool invalid = std::any_of(Values.begin(), Values.end(), [](double v) { return std::isnan(v); });
  const bool dated = Form == TWekLogRowForm::DateOnly;
  const uint32_t flags = dated ? lf_HasDates | lf_FirstIsDate : lf_HasDateTimes | lf_FirstIsDateTime;
  if (L.Flags() != (flags | lf_HasNumbers | (invalid ? lf_HasInvalid : 0u))) return false;
  const TWekNumValue& d = L.Value(0);
  if (d.Kind != (dated ? ik_Date : ik_DateTime) || d.Column != 0 || d.Invalid || !SameBits(d.Value, Date)) return false;
  for (size_t k = 0; k < n; ++k) {
    const TWekNumValue& v = L.Value(static_cast<int32_t>(k + 1));
    const bool nan = std::isnan(Values[k]);
    if (v.Kind != ik_Number || v.Column != static_cast<int32_t>(k + lead) || v.Invalid != nan ||
        !SameBits(v.Value, nan ? 0.0 : Values[k]))
      return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- one line

bool TWekLogLineReader::ReadDate(std::string_view Item, double& Date) {
  if (!SameText(Item, FLastDate) && !(FLastDatePlain && ReadNextDay(Item))) {
    FLastDate.assign(Item);
    std::pair<size_t, size_t> day;
    const TShape plain = ReadPlainDate(Item, FSettings, FMonth, FLastDateValue, day);
    FLastDatePlain = plain == TShape::Valid;
    // The tokeniser tries a number first.
    FLastDateOk = plain != TShape::Other ? plain == TShape::Valid
                                         : !ReadsAsNumber(Item) && TryParseDate(Item, FSettings, FLastDateValue);
    // The bytes of the item that are not the day's, for ReadNextDay.
    FDay = {0, 0};
    if (FLastDatePlain && Item.size() >= 8 && Item.size() <= 16) {
      std::array<char, 16> keep{};
      for (size_t k = 0; k < Item.size(); ++k) keep[k] = k >= day.first && k < day.second ? 0 : '\xff';
      ShortWords(std::string_view(keep.data(), Item.size()), FNotDay);
      FDay = day;
    }
  }
  Date = FLastDateValue;
  return FLastDateOk;
}

bool TWekLogLineReader::ReadNextDay(std::string_view Item) {
  // The item of the last date's length that differs from it in the day's bytes alone, all
  // digits, is a plain date of the same month (ReadPlainDate reads it so).
  uint64_t a[2] = {0, 0}, b[2] = {0, 0};
  if (FDay.second == 0 || Item.size() != FLastDate.size() || !ShortWords(Item, a)) return false;
  ShortWords(FLastDate, b);
  if (((a[0] ^ b[0]) & FNotDay[0]) != 0 || ((a[1] ^ b[1]) & FNotDay[1]) != 0) return false;
  int32_t d = 0;
  for (size_t k = FDay.first; k < FDay.second; ++k) {
    if (!IsDigitChar(Item[k])) return false;
    d = d * 10 + (Item[k] - '0');
  }
  std::copy(Item.begin() + static_cast<std::ptrdiff_t>(FDay.first),
            Item.begin() + static_cast<std::ptrdiff_t>(FDay.second),
            FLastDate.begin() + static_cast<std::ptrdiff_t>(FDay.first));
  FLastDatePlain = FLastDateOk = d >= 1 && d <= FMonth.Days;
  if (FLastDateOk) FLastDateValue = FMonth.First + (d - 1);
  return true;
}

bool TWekLogLineReader::Read(std::string_view Line, double& Date, std::vector<double>& Out) {
  // A number takes two bytes of the line at least.
  const size_t before = Out.size();
  Out.resize(before + Line.size() / 2 + 1);
  size_t count = 0;
  const bool ok = Read(Line, Date, Out.data() + before, Line.size() / 2 + 1, count);
  Out.resize(before + (count == SIZE_MAX ? 0 : count));
  return ok;
}

bool TWekLogLineReader::Read(std::string_view Line, double& Date, double* Out, size_t Room, size_t& Count) {
  const char* b = Line.data();
  const char* e = b + Line.size();
  // The tokeniser trims the line; a tab left inside makes it split the line at each tab. Few
  // lines hold one: each is read as with blanks until a tab shows, and then anew.
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  for (const bool tabs : {false, true}) {
    const TReadResult r = ReadItems(b, e, tabs, Date, Out, Room, Count);
    if (r != TReadResult::TabFound) return r == TReadResult::Row;
  }
  return false;
}

bool TWekLogLineReader::ReadTime(std::string_view Item, double& Time) {
  // The item must read as a time, and as neither a number nor a date. A colon with a digit
  // after it makes an item no number ("5:" is one), nor a date unless colons part dates.
  if (const TShape plain = ReadPlainTime(Item, FSettings, Time); plain != TShape::Other) return plain == TShape::Valid;
  double probe = 0.0;
  const size_t colon = Item.find(':');
  const bool colonFirst =
      colon != std::string_view::npos &&
      std::any_of(Item.begin() + static_cast<std::ptrdiff_t>(colon), Item.end(), IsDigitChar);
  return !((!colonFirst && ReadsAsNumber(Item)) ||
           ((!colonFirst || FSettings.DateSeparator == ':') && TryParseDate(Item, FSettings, probe)) ||
           !TryParseTime(Item, FSettings, Time));
}

TWekLogLineReader::TReadResult TWekLogLineReader::ReadItems(const char* P, const char* E, bool Tabs, double& Date,
                                                            double* Out, size_t Room, size_t& Count) {
  Count = 0;
  const char* p = P;
  const char* const e = E;
  TReadResult stop = TReadResult::NoRow;  // why next() gave no item before the line's end
  // The next item; false at the line's end, at a byte outside plain lines, and at a tab in a
  // line read as with blanks. Tab fields are taken only as the items blanks would give: not
  // empty, no blank inside (blanks around them are trimmed), so that items and columns are
  // the same either way.
  const auto next = [&](std::string_view& Item) {
    while (p < e && *p == ' ') ++p;
    if (p == e) return false;
    const char* s = p;
    for (; p < e && *p != ' ' && *p != '\t'; ++p)
      if (!kPlainLogChars[static_cast<unsigned char>(*p)] || (*p == '/' && p + 1 < e && p[1] == '/'))
        return false;  // "//" begins a comment
    if (!Tabs && p < e && *p == '\t') {
      stop = TReadResult::TabFound;
      return false;
    }
    Item = std::string_view(s, static_cast<size_t>(p - s));
    if (Item.empty()) return false;
    if (Tabs) {
      while (p < e && *p == ' ') ++p;
      if (p < e && *p++ != '\t') return false;
    }
    return true;
  };
  std::string_view dateItem, timeItem, item;
  double date = 0.0, time = 0.0;
  // A digit first: a data line to the tokeniser, never a key or a block marker.
  if (FForm == TWekLogRowForm::DateAndTime) {
    if (!next(dateItem) || !IsDigitChar(dateItem.front()) || !next(timeItem)) return stop;
    if (!ReadDate(dateItem, date) || !ReadTime(timeItem, time)) return TReadResult::NoRow;
  } else if (FForm == TWekLogRowForm::DateOnly) {
    // A date item alone: the numbers after it are no time.
    if (!next(dateItem) || !IsDigitChar(dateItem.front())) return stop;
    if (!ReadDate(dateItem, date)) return TReadResult::NoRow;
  } else {
    // One tab field of a date, a blank and a time: the tokeniser reads it as one item when
    // it is neither a date nor a time as a whole, from the date before its first blank and
    // the time after it. Only such lines that tabs split are rows.
    const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(e - p)));
    if (!Tabs) return tab ? TReadResult::TabFound : TReadResult::NoRow;
    if (!tab) return TReadResult::NoRow;
    const char* fe = tab;
    while (fe > p && fe[-1] == ' ') --fe;
    const std::string_view field(p, static_cast<size_t>(fe - p));
    size_t blank = std::string_view::npos, blanks = 0;
    for (size_t k = 0; k < field.size(); ++k) {
      const char ch = field[k];
      if (!kPlainLogChars[static_cast<unsigned char>(ch)] || (ch == '/' && k + 1 < field.size() && field[k + 1] == '/'))
        return TReadResult::NoRow;
      if (ch == ' ' && blanks++ == 0) blank = k;
    }
    if (blanks != 1 || !IsDigitChar(field.front())) return TReadResult::NoRow;
    dateItem = field.substr(0, blank);
    timeItem = field.substr(blank + 1);
    if (timeItem.empty() || !ReadDate(dateItem, date)) return TReadResult::NoRow;
    const TShape plainTime = ReadPlainTime(timeItem, FSettings, time);
    if (plainTime == TShape::Invalid || (plainTime == TShape::Other && !ReadTime(timeItem, time)))
      return TReadResult::NoRow;
    // Plain shapes of a date and a time never read whole as either; other shapes are asked.
    double probe = 0.0;
    if ((!FLastDatePlain || plainTime != TShape::Valid) &&
        (TryParseDate(field, FSettings, probe) || TryParseTime(field, FSettings, probe)))
      return TReadResult::NoRow;
    p = tab + 1;
  }
  size_t count = 0;
  for (;;) {
    while (p < e && *p == ' ') ++p;
    if (p == e) break;
    if (count == Room) {
      Count = SIZE_MAX;
      return TReadResult::NoRow;
    }
    // Most items: "-ddd.ddd", read where they stand to the value ReadNumberItem gives.
    const char* q = p;
    double v = 0.0;
    if (ReadShortDecimal(q, e, ' ', '\t', false, v)) {
      p = q;
      if (p < e && *p == '\t') {
        if (!Tabs) return TReadResult::TabFound;
        ++p;
      } else if (Tabs) {
        while (p < e && *p == ' ') ++p;
        if (p < e && *p++ != '\t') return TReadResult::NoRow;
      }
      Out[count++] = v;
      continue;
    }
    if (!next(item)) return stop;
    if (ReadNumberItem(item, v))
      Out[count] = v;
    else if (IsNonFiniteNumberText(item))
      Out[count] = std::numeric_limits<double>::quiet_NaN();
    else
      return TReadResult::NoRow;
    ++count;
  }
  Count = count;
  if (count == 0) return TReadResult::NoRow;
  Date = date + (date < 0 ? -time : time);
  return TReadResult::Row;
}

// ---------------------------------------------------------------- the file

bool TWekTextFile::TryLogFastLoad(std::istream& In, uint64_t Size) {
  if (FParamsOnly || !Settings->Files || Size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
  CheckMemoryLimit(Size * 3);  // as for the whole file tokenised
  const TWekImportCtrlFiles* files = Settings->Files;
  const int32_t sourceKind = Settings->SourceKind;
  const std::string fileName = Settings->FileName;
  const auto restart = [&] {
    StartOver();
    LogRows.Clear();
  };
  const auto giveUp = [&] {
    restart();
    In.clear();
    In.seekg(0);
    return false;
  };
  try {
    // Only files whose control file asks for a log table: chosen by the first lines.
    std::string first(static_cast<size_t>(std::min<uint64_t>(Size, 65536)), '\0');
    In.read(first.data(), static_cast<std::streamsize>(first.size()));
    first.resize(static_cast<size_t>(In.gcount()));
    In.clear();
    In.seekg(0);
    // Each line gives one entry at least: the first ten lines are all that can count.
    size_t cut = 0;
    for (int k = 0; k < 10 && cut < first.size(); ++k) {
      const void* nl = std::memchr(first.data() + cut, '\n', first.size() - cut);
      cut = nl ? static_cast<size_t>(static_cast<const char*>(nl) - first.data()) + 1 : first.size();
    }
    TStringVector head = SplitAtSemicolons(SplitTextLines(std::string_view(first).substr(0, cut)));
    if (head.size() > 10) head.resize(10);
    TWekCtrlImport probe(ft_Text, -1, FParamsOnly, files);
    probe.SourceKind = sourceKind;
    probe.SetFileName(fileName);
    probe.SetFileInfo(JoinFirstLines(head, 4));
    if (probe.UsesIcfForText()) probe.ApplyControlFile(JoinFirstLines(head, 10));
    // Or whose head describes its log table itself (checked once the head is tokenised).
    // The keys are ASCII: letters are compared without the locale's call per character (64 kB of a head).
    const auto keyIn = [](std::string_view Text, std::string_view Key) {
      const auto lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
      return std::search(Text.begin(), Text.end(), Key.begin(), Key.end(),
                         [&](char A, char B) { return lower(A) == lower(B); }) != Text.end();
    };
    const bool ownLogKeys = keyIn(first, GetImportCtrlKeyword(wk_Log_ParamType));
    if (!(probe.HasLogTable() || ownLogKeys) || !probe.LogFormat.Query.empty()) return false;
  } catch (const std::exception&) {
    return giveUp();
  }

  const size_t size = static_cast<size_t>(Size);
  // The text before the rows (the run's first lines with it) and Tail, the blank lines after
  // them, tokenised; false unless the tokeniser read those lines of the run as this reader does.
  TWekDateSettings dates;
  TWekLogRowForm form = TWekLogRowForm::DateAndTime;
  size_t headCut = 0;  // where the rows begin
  const auto tokeniseHead = [&](size_t Start, size_t Rows, const std::string& Tail) {
    restart();
    size_t tailCount = 0;
    try {
      std::vector<std::string> run;  // the run's tokenised lines
      LineStream lines(In, size, Start, Parallel.ScanBytes);
      std::string_view t;
      size_t begin = 0;
      headCut = Start;
      while (run.size() < kTokenisedLogLines && lines.Next(t, begin, headCut)) run.emplace_back(t);
      std::string head;
      if (run.size() < kTokenisedLogLines || !ReadBytes(In, 0, headCut, head)) return false;
      SetText(head, false);
      std::string().swap(head);
      TStringVector blank = SplitTextLines(Tail);
      tailCount = blank.size();
      for (std::string& b : blank) Lines.push_back({std::move(b), static_cast<int32_t>(Lines.size() + Rows)});
      Interpret();
      const TWekCtrlImport& s = *Settings;
      if (!s.HasLogTable() || !s.LogFormat.Query.empty() || s.IsResetCommandOnly() || s.Interpreter.StartLine >= 1 ||
          s.Interpreter.LastLine >= 1 || BlockCount < 1 || LineObjects.size() < tailCount + kTokenisedLogLines)
        return false;
      // No block markers among the lines. Data settings are key lines, read by their block's
      // data set from its line objects either way.
      for (const TWekLineStrings& l : LineObjects)
        if (l.Flags() & lf_Marker) return false;
      const size_t last = LineObjects.size() - tailCount;
      dates = LineObjects[last - 1].GetDateSettings();
      // The form of the rows, as the tokeniser read the last of those lines.
      const TWekLineStrings& o = LineObjects[last - 1];
      if (o.ValueCount() >= 1 && o.Value(0).Kind == ik_Date)
        form = TWekLogRowForm::DateOnly;
      else if (o.ValueCount() >= 1 && o.RawItemCount() == o.ValueCount())
        form = TWekLogRowForm::DateTimeField;
      else
        form = TWekLogRowForm::DateAndTime;
      TWekLogLineReader check(dates, form);
      std::vector<double> values;
      for (size_t k = 0; k < kTokenisedLogLines; ++k) {
        const size_t i = last - kTokenisedLogLines + k;
        values.clear();
        double d = 0.0;
        const TWekLineStrings& o = LineObjects[i];
        if (!check.Read(run[k], d, values) || !SameAsTokenised(o, form, d, values) || o.GetDateSettings() != dates ||
            LineBlocks[i] != BlockCount - 1)
          return false;
      }
      LogRows.FirstLineId = LineObjects[last - 1].LineId() + 1;
    } catch (const std::exception&) {
      return false;
    }
    LogRows.TailLines = static_cast<int32_t>(tailCount);
    return true;
  };

  // Room before the rows' numbers for the curves of the line objects before them (a valid
  // line object holds more numbers than its curve).
  const auto leadRoom = [&] {
    size_t room = 0;
    for (const TWekLineStrings& l : LineObjects) room += static_cast<size_t>(std::max(l.ValueCount(), 0));
    return std::min(room, kLogLeadNumbers);
  };
  // What a run's rows may take: a row costs its numbers (a number takes two bytes of text at
  // least), its date twice (parameter and name) and its count.
  const auto checkMemory = [](size_t Rows, uint64_t LineBytes) {
    CheckMemoryLimit(static_cast<uint64_t>(Rows) * (LineBytes / 2 * sizeof(double) + 24));
  };

  // The last run of lines that begin with a digit (after blanks), with no blank line between
  // them and only blank lines after them. Such lines are never keys: the date settings stay
  // the same over the whole run.
  size_t runStart = 0, runLines = 0, runEnd = 0;
  std::string tail;
  // Large files are read on several threads (text_log_parallel.h), with the same outcome;
  // the scans below run where the threads leave the decision to them.
  TLogParallelReader parallel(fileName, Size, Parallel);
  bool found = false;
  if (parallel.Usable()) {
    uint64_t start = 0, end = 0;
    size_t count = 0;
    switch (parallel.FindRun(start, count, end)) {
      case TLogParallelReader::TFound::Run:
        runStart = static_cast<size_t>(start);
        runLines = count;
        runEnd = static_cast<size_t>(end);
        found = true;
        break;
      case TLogParallelReader::TFound::NoRun:
        return giveUp();
      case TLogParallelReader::TFound::Retry:
        break;
    }
    if (found && (runLines <= kTokenisedLogLines || runEnd > size || !ReadBytes(In, runEnd, size, tail)))
      return giveUp();
  }
  // On one thread the rows of the first run of more lines than the tokenised ones are read as
  // the run is found, with the head tokenised as for the last run: in most logs it is the last,
  // and the file passes once. Rows read so are dropped where a line ends their run.
  std::optional<RunRows> early;
  TWekDateSettings earlyDates;
  TWekLogRowForm earlyForm = TWekLogRowForm::DateAndTime;
  size_t earlyRoom = 0;
  const auto readEarly = [&](size_t RowsAt) {
    // Only under a small head: it is tokenised anew when the run is not the last.
    if (RowsAt > size / kEarlyHeadShare) return;
    try {
      if (!tokeniseHead(runStart, 0, std::string()) || headCut != RowsAt) return;
      // As many rows as lines of the tokenised ones' length fit in the rest of the file, and
      // room for an eighth more (shorter lines).
      const uint64_t lineBytes = (RowsAt - runStart) / kTokenisedLogLines + 1;
      const size_t rows = static_cast<size_t>((size - RowsAt) / lineBytes + 1);
      checkMemory(rows, lineBytes);
      earlyRoom = leadRoom();
      early.emplace(dates, form, runStart, rows + rows / 8, size - RowsAt, earlyRoom);
      earlyDates = dates;
      earlyForm = form;
    } catch (const std::exception&) {
      early.reset();
    }
  };
  if (!found) try {
    LineStream lines(In, size, 0, Parallel.ScanBytes);
    std::string_view t;
    size_t begin = 0, after = 0;
    bool blankAfter = false, triedEarly = false;
    while (lines.Next(t, begin, after)) {
      size_t i = 0;
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
      if (i == t.size()) {
        blankAfter = runLines > 0;
        continue;
      }
      if (!IsDigitChar(t[i])) {
        runLines = 0;
      } else if (runLines > 0 && !blankAfter) {
        ++runLines;
        runEnd = after;
      } else {
        runStart = begin;
        runLines = 1;
        runEnd = after;
      }
      blankAfter = false;
      if (runLines <= kTokenisedLogLines) {
        early.reset();
        continue;
      }
      if (!triedEarly) {
        triedEarly = true;
        readEarly(begin);
      }
      if (early && !early->Take(t, runLines - 1, after)) early.reset();
    }
    if (runLines <= kTokenisedLogLines || runEnd > size || !ReadBytes(In, runEnd, size, tail)) return giveUp();
  } catch (const std::exception&) {
    return giveUp();
  }

  size_t start = runStart, startLine = 0;  // first line of the run's tokenised part
  // With no blank lines after the rows read early, the head stands as tokenised for them.
  if ((!early || !tail.empty()) && !tokeniseHead(start, runLines - kTokenisedLogLines, tail)) return giveUp();
  const TWekDateSettings headDates = dates;
  const TWekLogRowForm headForm = form;
  std::vector<double> rowDates;
  TWekRowValues rowValues;
  std::vector<int64_t> nanRows;
  bool read = false;
  TLogRunLines got;
  const size_t room = leadRoom();
  if (early && (!(dates == earlyDates) || form != earlyForm || room != earlyRoom)) early.reset();
  // The rows read early were checked for before.
  if (!early) try {
    checkMemory(runLines - kTokenisedLogLines, (runEnd - runStart) / runLines + 1);
  } catch (const std::exception&) {
    return giveUp();
  }
  // An abort raised by the threads ends the import.
  const bool threaded = found && parallel.ReadLines(kTokenisedLogLines, headCut, dates, form, room, got);
  try {
    if (threaded) {
      // The lines as the reading below takes them one by one: a line that is no row moves
      // the tokenised part behind it.
      size_t skip = 0, first = 0;
      read = true;
      for (size_t i = 0; i < got.Count() && read; ++i) {
        if (got.Values.Counts[i] == 0) {
          uint64_t after = 0;
          read = got.OffsetAfter(i, after);
          start = static_cast<size_t>(after);
          startLine = i + kTokenisedLogLines + 1;
          first = i + 1 + kTokenisedLogLines;
          skip = kTokenisedLogLines;
        } else if (skip > 0) {
          --skip;
        }
      }
      if (!read) return giveUp();
      first = std::min(first, got.Count());
      got.Values.DropFront(first);
      got.Dates.erase(got.Dates.begin(), got.Dates.begin() + static_cast<std::ptrdiff_t>(first));
      rowValues = std::move(got.Values);
      rowDates = std::move(got.Dates);
      for (const size_t i : got.NanLines)
        if (i >= first) nanRows.push_back(static_cast<int64_t>(i - first));
    }
  } catch (const std::exception&) {
    return giveUp();
  }
  if (!read) try {
    // The rows read early, else read now.
    std::optional<RunRows> now;
    if (!early) {
      now.emplace(dates, form, runStart, runLines - kTokenisedLogLines, runEnd - headCut, room);
      size_t begin = 0, after = 0;
      LineStream lines(In, size, headCut, Parallel.ScanBytes);
      std::string_view t;
      for (size_t index = kTokenisedLogLines; after < runEnd && lines.Next(t, begin, after); ++index)
        if (!now->Take(t, index, after)) return giveUp();  // the file grew meanwhile
    }
    RunRows& r = early ? *early : *now;
    rowDates = std::move(r.Dates);
    rowValues = std::move(r.Values);
    nanRows = std::move(r.NanRows);
    start = r.Start;
    startLine = r.StartLine;
  } catch (const std::exception&) {
    return giveUp();
  }
  if (rowDates.empty()) return giveUp();
  if (startLine > 0) {
    if (!tokeniseHead(start, rowDates.size(), tail) || !(dates == headDates) || form != headForm) return giveUp();
  }
  if (runLines - startLine - kTokenisedLogLines != rowDates.size()) return giveUp();
  LogRows.Dates = std::move(rowDates);
  LogRows.Values = std::move(rowValues);
  LogRows.NanRows = std::move(nanRows);
  LogRows.Form = form;
  return true;
}

// ---------------------------------------------------------------- the data set

void TWekDataSetText::ReadLogFile() {
  const TWekLogFileFormatRec& lg = Settings->LogFormat;
  const auto outOfRange = [&]() {
    return Exception(Settings->DecorateMessage("Log-file row-numbers are out of range.", -1));
  };
  if (lg.RowNo_Absc < 0 || lg.RowNo_Start < 0 || lg.RowNo_End < 0 || lg.NumRows < 0) throw outOfRange();

  // The block's lines: its line objects with the rows read directly among them, before the
  // last TailLines objects. Rows never come with a query (their item texts are not kept): the
  // reader leaves files with one to the tokeniser, and a query is no setting of data files.
  const TWekLogRows& rows = LogRows;
  const int64_t rowCount = static_cast<int64_t>(rows.Count());
  const int64_t rowsAt =
      rowCount > 0 ? static_cast<int64_t>(LineObjects.size()) - rows.TailLines : std::numeric_limits<int64_t>::max();
  const auto objectAt = [&](int64_t P) -> const TWekLineStrings* {
    if (P < rowsAt) return &LineObjects[static_cast<size_t>(P)];
    if (P >= rowsAt + rowCount) return &LineObjects[static_cast<size_t>(P - rowCount)];
    return nullptr;
  };
  // A row's items: its date (and time, see TWekLogRowForm) and its numbers.
  const int32_t rowLead = LogRowLead(rows.Form);
  const auto rowItems = [&](int64_t Row) {
    return static_cast<int32_t>(rows.Values.Counts[static_cast<size_t>(Row)]) + rowLead;
  };
  // Where each row's numbers begin: at a fixed step when all rows hold as many.
  const std::vector<uint32_t>& counts = rows.Values.Counts;
  const size_t step = counts.empty() ? 0 : counts[0];
  std::vector<size_t> offsets;
  if (std::any_of(counts.begin(), counts.end(), [step](uint32_t c) { return c != step; })) {
    offsets.resize(counts.size());
    size_t o = rows.Values.First;
    for (size_t r = 0; r < counts.size(); ++r) {
      offsets[r] = o;
      o += counts[r];
    }
  }
  const auto rowStart = [&](int64_t Row) {
    const size_t r = static_cast<size_t>(Row);
    return rows.Values.Block.data() + (offsets.empty() ? rows.Values.First + r * step : offsets[r]);
  };
  const auto rowValue = [&](int64_t Row, int32_t Number) { return rowStart(Row)[static_cast<size_t>(Number)]; };

  const int32_t abscId = lg.RowNo_Absc > 0 ? lg.RowNo_Absc - 1 : 0;
  const TWekLineStrings* al = FindLineById(LineObjects, abscId);
  int64_t abscPos = -1, abscRow = -1;
  if (al) {
    const int64_t i = al - LineObjects.data();
    abscPos = i < rowsAt ? i : i + rowCount;
  } else if (rowCount > 0 && abscId >= rows.FirstLineId && abscId - int64_t{rows.FirstLineId} < rowCount) {
    abscRow = abscId - int64_t{rows.FirstLineId};
    abscPos = rowsAt + abscRow;
  } else {
    throw Exception(Settings->DecorateMessageFmt(-1, "Specified log-file-abscissa-row not found (%s).", "Log_RowNo_Absc"));
  }
  const int32_t n = al ? al->ValueCount() : rowItems(abscRow) - rowLead + 1;
  if (n < 2)
    throw Exception(Settings->DecorateMessage("Log-file should have more than 2 abscissa values.",
                                              al ? al->LineId() : abscId));
  const int32_t count = static_cast<int32_t>(static_cast<int64_t>(LineObjects.size()) + rowCount);
  const int64_t s = lg.RowNo_Start > 0 ? int64_t{lg.RowNo_Start} - 1 : abscPos + 1;
  int64_t e = lg.NumRows > 0 ? s + lg.NumRows - 1 : (lg.RowNo_End > 0 ? int64_t{lg.RowNo_End} - 1 : count - 1);
  e = std::min<int64_t>(e, count - 1);
  if (e < s || abscId >= s) throw outOfRange();

  const auto colOf = [](int32_t Key, int32_t Items) { return Key > 0 ? Key - 1 : (Key < 0 ? Items + Key : 0); };
  // What the checks give for a row depends on its count of items alone, but for the date
  // range: its date is column 0, its numbers columns rowLead on.
  const bool ranged = IsValidAxisRange(lg.DateTimeRange);
  const auto rowInRange = [&](int64_t Row, int32_t Pc, int32_t Items) {
    if (Pc == 0) return RangeContains(lg.DateTimeRange, rows.Dates[static_cast<size_t>(Row)]);
    if (Pc < rowLead || Pc >= Items) return false;
    const double v = rowValue(Row, Pc - rowLead);
    return !std::isnan(v) && RangeContains(lg.DateTimeRange, v);
  };
  // Whether a valid row's curve is all its numbers.
  const auto rowWhole = [&](int64_t Row) {
    const int32_t items = rowItems(Row);
    return colOf(lg.ColNo_Values, items) == rowLead && items - rowLead == n;
  };
  const auto rowHasNaN = [&](int64_t Row) { return std::binary_search(rows.NanRows.begin(), rows.NanRows.end(), Row); };

  int32_t read = 0, zeroed = 0, mismatch = 0, noParam = 0, nonNum = 0, query = 0, range = 0;
  bool whole = true;  // every valid row's curve is all its numbers
  std::vector<int32_t> valid;
  valid.reserve(static_cast<size_t>(e - s + 1));
  for (int64_t k = s; k <= e; ++k) {
    bool ok = true;
    if (const TWekLineStrings* lp = objectAt(k)) {
      const TWekLineStrings& l = *lp;
      const int32_t pc = colOf(lg.ColNo_Param, l.RawItemCount()), vc = colOf(lg.ColNo_Values, l.RawItemCount()),
                    qc = colOf(lg.ColNo_Query, l.RawItemCount());
      if (l.ValueCount() < n + 1) ++mismatch, ok = false;
      if (!l.IsDateTimeColumn(pc)) ++noParam, ok = false;
      if (!l.ColumnsNumeric(vc, n)) ++nonNum, ok = false;
      if (!lg.Query.empty() && !l.ColumnTextEquals(qc, lg.Query)) ++query, ok = false;
      if (ranged && !l.ColumnInDateRange(pc, lg.DateTimeRange)) ++range, ok = false;
      if (!ok) continue;
      if (l.HasInvalidValues()) ++zeroed;
    } else {
      const int64_t r = k - rowsAt;
      const int32_t items = rowItems(r), pc = colOf(lg.ColNo_Param, items), vc = colOf(lg.ColNo_Values, items);
      if (items - rowLead + 1 < n + 1) ++mismatch, ok = false;
      if (pc != 0) ++noParam, ok = false;
      if (!(vc >= rowLead && int64_t{vc} + n - 1 <= items - 1)) ++nonNum, ok = false;
      if (ranged && !rowInRange(r, pc, items)) ++range, ok = false;
      if (!ok) continue;
      if (rowHasNaN(r)) ++zeroed;
      whole = whole && rowWhole(r);
    }
    ++read;
    valid.push_back(static_cast<int32_t>(k));
  }
  const int32_t total = static_cast<int32_t>(e - s + 1);
  const int32_t ignored = total - read;
  if (ignored > 0) {
    const std::string text = FormatText(
        "Number of lines in value section:\r\n  Found:\r\n    Total = %d\r\n    Read = %d\r\n    NaNs set to zero = "
        "%d\r\n  Ignored:\r\n    Total = %d\r\n    Abscissa-values mismatch = %d\r\n    Missing parameter = "
        "%d\r\n    Non-nummeric lines = %d\r\n    Due to query = %d\r\n    Due to parameter-range = %d",
        total, read, zeroed, ignored, mismatch, noParam, nonNum, query, range);
    if (read == 0)
      throw Exception(Settings->DecorateMessage("Log-file: No valid data-values found.\r\n" + text, -1));
    Note(text);
  } else if (zeroed > 0) {
    Note(FormatText("Found - Total number of lines in value-section = %d\r\nFound - Number of lines with value NaNs "
                    "set to zero = %d",
                    total, zeroed));
  }
  AllocAbscissa(n);
  for (int32_t v = 0; v < n; ++v) {
    double x = 0.0;
    if (al) {
      x = al->Value(v).Invalid ? InvalidNumberValue : al->Value(v).Value;
    } else {
      x = v == 0 ? rows.Dates[static_cast<size_t>(abscRow)] : rowValue(abscRow, v - 1);
      if (std::isnan(x)) x = InvalidNumberValue;
    }
    Abscissa[static_cast<size_t>(v)] = x;
  }
  // The curve of a valid line object: its numbers into Column, its date, its name.
  const auto lineCurve = [&](const TWekLineStrings& L, std::vector<double>& Column, double& Date) {
    AssignZeros(Column, static_cast<size_t>(n));
    const int32_t pc = colOf(lg.ColNo_Param, L.RawItemCount()), vc = colOf(lg.ColNo_Values, L.RawItemCount());
    Date = L.ColumnValue(pc, false);
    const std::string texts = L.TextItems();
    for (int32_t v = 0; v < n; ++v) Column[static_cast<size_t>(v)] = L.ColumnValue(vc + v, false);
    // A date text begins with a digit or '-' and ends with a digit: nothing to trim when
    // no text items follow it.
    return texts.empty() ? DateTimeText(Date) : TrimSeparators(DateTimeText(Date) + ", " + texts);
  };
  TZahlVector& dates = Settings->Params->Values[kDateParamList];
  // Where the valid lines are a few line objects and then every row, each row a curve of all
  // its numbers, the rows' blocks and dates become the set's own as they stand, and the rows'
  // curves are named by their dates.
  const size_t lead = static_cast<size_t>(std::lower_bound(valid.begin(), valid.end(), rowsAt) - valid.begin());
  if (rowCount > 0 && whole && lead * static_cast<size_t>(n) <= rows.Values.First &&
      valid.size() == lead + static_cast<size_t>(rowCount) && valid.back() == rowsAt + rowCount - 1) {
    std::vector<double> column;
    TStringVector leadNames(lead);
    std::vector<double> leadDates(lead);
    AllocColumns(0, false);
    // The rows all hold n numbers; the curves of the line objects go right before them.
    double* const base = LogRows.Values.Block.data() + LogRows.Values.First - lead * static_cast<size_t>(n);
    for (size_t j = 0; j < lead; ++j) {
      leadNames[j] = lineCurve(*objectAt(valid[j]), column, leadDates[j]);
      std::copy(column.begin(), column.end(), base + j * static_cast<size_t>(n));
    }
    for (const int64_t r : rows.NanRows) {
      double* const p = rowStart(r);
      for (int32_t v = 0; v < n; ++v)
        if (std::isnan(p[v])) p[v] = 0.0;
    }
    ColumnBlock = std::move(LogRows.Values.Block);
    ColumnBase = base;
    ColumnCount = ColumnCapacity = static_cast<int32_t>(lead + static_cast<size_t>(rowCount));
    CurveNames = std::move(leadNames);
    DatedCurveNames = rows.Dates;
    if (dates.empty()) {
      dates = std::move(LogRows.Dates);
      dates.insert(dates.begin(), leadDates.begin(), leadDates.end());
    } else {
      dates.insert(dates.end(), leadDates.begin(), leadDates.end());
      dates.insert(dates.end(), rows.Dates.begin(), rows.Dates.end());
    }
    LogRows.Clear();
    return;
  }
  AllocColumns(static_cast<int64_t>(valid.size()), false);
  CurveNames.reserve(valid.size());
  dates.reserve(dates.size() + valid.size());
  for (size_t j = 0; j < valid.size(); ++j) {
    std::vector<double>& column = ValueColumns[j];
    double date = 0.0;
    if (const TWekLineStrings* lp = objectAt(valid[j])) {
      std::string name = lineCurve(*lp, column, date);
      Settings->Params->AddValue(kDateParamList, date);
      AddCurveName(std::move(name));
      continue;
    }
    // A valid row has its date in column 0 and numbers in all value columns.
    const int64_t r = valid[j] - rowsAt;
    date = rows.Dates[static_cast<size_t>(r)];
    if (rowWhole(r)) {
      column.assign(rowStart(r), rowStart(r) + n);
    } else {
      const int32_t vc = colOf(lg.ColNo_Values, rowItems(r));
      AssignZeros(column, static_cast<size_t>(n));
      for (int32_t v = 0; v < n; ++v) column[static_cast<size_t>(v)] = rowValue(r, vc - rowLead + v);
    }
    for (double& x : column)
      if (std::isnan(x)) x = 0.0;
    Settings->Params->AddValue(kDateParamList, date);
    AddCurveName(DateTimeText(date));
  }
  LogRows.Clear();
}

}  // namespace kelo
