#include "transfer/core/text_file.h"

#include <algorithm>
#include <map>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "foundation/core/abort.h"
#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/paths.h"
#include "foundation/math/numeric.h"
#include "foundation/text/strings.h"
#include "foundation/text/units.h"
#include "transfer/core/large_array.h"
#include "transfer/core/line_strings.h"
#include "transfer/core/short_decimal.h"

namespace kelo {

namespace {

// A cell a short row does not reach, until the data set knows what its columns hold (see
// ReadTextData).
constexpr double MissingCellValue = -InvalidNumberValue;

// Value I of a data line; non-finite numbers ("nan", "-inf") become the invalid marker, so the point is
// dropped (and counted) when the data set is finished, never kept as 0.
double ReadValue(const TWekLineStrings& L, int32_t I) {
  const TWekNumValue& v = L.Value(I);
  return v.Invalid ? InvalidNumberValue : v.Value;
}

// The values of a line that the tokeniser reads as numbers only (no markers, quotes,
// keys, dates, texts, empty or comment lines); false for any other line. Splits as the
// tokeniser does: at tabs when the line holds one, else at blanks and commas.
// Trims blanks and tabs only: any other control character (a lone CR too) makes a line
// no plain line.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Characters of a plain number line (blank, tab, digits, signs, decimal marks, exponents).
constexpr std::array<bool, 256> PlainChars() {
  std::array<bool, 256> t{};
  for (const char c : std::string_view("0123456789.,+-eE \t")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kPlainChars = PlainChars();

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// One item as the tokeniser reads it (TryReadItemNumber).
bool ReadPlainItem(std::string_view Item, double& Value) {
  // The common case in one call: a whole item that std::from_chars takes and that ends in a
  // digit is its own numeric head, and TryReadNumber reads it the same way.
  if (Item.front() != '+' && IsDigitChar(Item.back())) {
    const char* const e = Item.data() + Item.size();
    const auto r = std::from_chars(Item.data(), e, Value);
    if (r.ec == std::errc() && r.ptr == e) return std::isfinite(Value);
    // A decimal comma ("-12,5"): digits, one comma, digits. TryReadNumber reads the same
    // text with a point in place of the comma.
    if (r.ec == std::errc() && *r.ptr == ',' && r.ptr + 1 < e && Item.size() < 64) {
      const char* q = Item.data() + (Item.front() == '-' ? 1 : 0);
      bool shape = q < r.ptr && IsDigitChar(*q);
      for (const char* c = q; shape && c < e; ++c) shape = IsDigitChar(*c) || c == r.ptr;
      if (shape) {
        char buf[64];
        std::memcpy(buf, Item.data(), Item.size());
        buf[r.ptr - Item.data()] = '.';
        const auto d = std::from_chars(buf, buf + Item.size(), Value);
        return d.ec == std::errc() && d.ptr == buf + Item.size() && std::isfinite(Value);
      }
    }
  }
  return TryReadItemNumber(Item, Value);
}

// The most common number line in one pass: items of digits, point, signs and exponent only,
// separated by single tabs or by blanks, nothing before the first or after the last. Its values
// are those ReadPlainNumbers reads below (the same readers of the same items); false, with Out as
// it was, for any other line, which the general way then decides on.
bool ReadSimpleNumbers(std::string_view Line, std::vector<double>& Out) {
  const char* p = Line.data();
  const char* const e = p + Line.size();
  const size_t before = Out.size();
  char sep = 0;  // '\t' or ' ' once the first separator is seen
  while (p < e) {
    const char* q = p;
    double v = 0.0;
    if (!ReadShortDecimal(q, e, sep == 0 ? '\t' : sep, sep == 0 ? ' ' : sep, false, v, true)) {
      // a number of many digits or a far exponent: the general item reader, as the general way
      while (q < e && *q != '\t' && *q != ' ') {
        if (!kPlainChars[static_cast<unsigned char>(*q)] || *q == ',') break;
        ++q;
      }
      if (q == p || (q < e && *q != '\t' && *q != ' ')) break;
      if (!ReadPlainItem(std::string_view(p, static_cast<size_t>(q - p)), v)) break;
    }
    Out.push_back(v);
    if (q == e) return true;
    if (sep == 0) sep = *q;
    if (*q != sep) break;
    p = q + 1;
    if (sep == ' ')
      while (p < e && *p == ' ') ++p;
    if (p == e) break;  // a separator at the end
  }
  Out.resize(before);
  return false;
}

// The values of a line that the tokeniser reads as numbers only (no markers, quotes,
// keys, dates, texts, empty or comment lines); false for any other line. Splits as the
// tokeniser does: at tabs when the line holds one, else at blanks and commas.
// ReadGeneralNumbers reads every such line, ReadSimpleNumbers the common ones first.
bool ReadGeneralNumbers(std::string_view Line, std::vector<double>& Out) {
  const std::string_view t = TrimView(Line);
  if (t.empty() || !BeginsLikeNumber(t)) return false;
  const bool tabs = t.find('\t') != std::string_view::npos;
  // Tab rows holding both marks may group thousands ("1,034.91", "1,250" beside "85.3"): their
  // text is read whole, where an item of whole thousands is read with its groups as well (see
  // UngroupThousands).
  if (tabs && std::memchr(t.data(), ',', t.size()) != nullptr && std::memchr(t.data(), '.', t.size()) != nullptr)
    return false;
  const char* p = t.data();
  const char* const e = p + t.size();
  // An empty cell (two commas, or two tabs, with nothing between) goes to the tokeniser, which
  // keeps the cells after it in their columns.
  bool comma = false;  // the last item ended at a comma
  while (p < e) {
    const char* q = p;
    double v = 0.0;
    // Most items: a decimal comma only where tabs split the line, commas split it otherwise.
    if (tabs ? ReadShortDecimal(q, e, '\t', '\t', true, v) : ReadShortDecimal(q, e, ' ', ',', false, v)) {
      // "65,5" between blanks may be a decimal comma: such rows go to the tokeniser
      if (!tabs && q + 1 < e && *q == ',' && IsDecimalDigit(q[1]) && IsBlankDecimalCommaRow(t)) return false;
      Out.push_back(v);
      comma = q < e && *q == ',';
      p = q + 1;
      continue;
    }
    if (tabs) {
      while (q < e && *q != '\t') {
        if (!kPlainChars[static_cast<unsigned char>(*q)]) return false;
        ++q;
      }
    } else {
      while (q < e && *q != ' ' && *q != ',') {
        if (!kPlainChars[static_cast<unsigned char>(*q)]) return false;
        ++q;
      }
    }
    const std::string_view item = tabs ? TrimView(std::string_view(p, static_cast<size_t>(q - p)))
                                       : std::string_view(p, static_cast<size_t>(q - p));
    if (tabs && item.find(' ') != std::string_view::npos) {
      // a number whose thousands a blank may group ("1 250,5"): the tokeniser decides
      if (LooksBlankGrouped(item)) return false;
      // blank-separated numbers between tabs, as the tokeniser splits them
      thread_local std::vector<std::string_view> parts;
      if (!SplitBlankSeparatedNumbers(item, parts)) return false;
      for (const std::string_view part : parts) {
        if (!ReadPlainItem(part, v)) return false;
        Out.push_back(v);
      }
    } else if (!item.empty()) {
      if (!ReadPlainItem(item, v)) return false;
      Out.push_back(v);
      comma = !tabs && q < e && *q == ',';
    } else if (tabs ? q < e : q < e && *q == ',') {
      if (tabs || comma) return false;
      comma = true;
    }
    p = q + 1;
  }
  return true;
}

// A row of Width numbers in the simplest form of ReadSimpleNumbers (blanks before the first one
// too, which the general way trims), ended by LF or CR LF, from P on (before End): its values in
// Row, and the position of its LF; null for any other line and for a line that End cuts.
const char* ReadStraightRow(const char* P, const char* End, size_t Width, double* Row) {
  const char* q = P;
  while (q < End && *q == ' ') ++q;  // blanks before the first number, as the program's export writes them
  char sep = 0;  // '\t' or ' ', as the row's first separator
  for (size_t c = 0; c + 1 < Width; ++c) {
    if (!ReadShortDecimal(q, End, sep != 0 ? sep : '\t', sep != 0 ? sep : ' ', false, Row[c], true) || q >= End)
      return nullptr;
    if (sep == 0) sep = *q;
    ++q;
    if (sep == ' ')
      while (q < End && *q == ' ') ++q;
  }
  if (!ReadShortDecimal(q, End, '\n', '\r', false, Row[Width - 1], true) || q >= End) return nullptr;
  if (*q == '\r') {
    if (q + 1 >= End || q[1] != '\n') return nullptr;
    ++q;
  }
  return q;
}

bool ReadPlainNumbers(std::string_view Line, std::vector<double>& Out) {
  return (!Line.empty() && (IsDecimalDigit(Line.front()) || Line.front() == '-') && ReadSimpleNumbers(Line, Out)) ||
         ReadGeneralNumbers(Line, Out);
}

// Plain lines handed to the tokeniser before the rest of a run is read directly, so that
// the file's head, its settings and the data-set breaks come out as for the whole file.
constexpr size_t kTokenisedRunLines = 10;
// The last lines of a run handed to the tokeniser too: after them the data-set breaks walk
// on as after the whole run (the abscissa's last step is the one of the whole run).
constexpr size_t kRunEndLines = 2;

// The piece of a file read at a time while looking for number lines.
constexpr size_t kScanBuffer = size_t{1} << 20;

// Wider number lines are left to the tokeniser (one array per column would not pay).
constexpr size_t kMaxDirectWidth = 256;
// Rows up to this width are read straight from the buffer while a run goes on.
constexpr size_t kStraightWidth = 16;

// Bytes scanned between two polls for an abort: well under a millisecond of reading.
constexpr uint64_t kAbortPollBytes = uint64_t{64} << 10;

// Every curve's information text holds the head of its file: a line of the head is cut after
// this many bytes (at a character's start), so that the curves of a wide file do not each copy
// its rows (memory growing with the square of the columns).
constexpr size_t kInfoLineBytes = 200;

std::string InfoHeadText(const TStringVector& Head) {
  TStringVector cut;
  for (size_t i = 0; i < Head.size() && i < 4; ++i) {
    const std::string& l = Head[i];
    if (l.size() <= kInfoLineBytes) {
      cut.push_back(l);
      continue;
    }
    size_t n = kInfoLineBytes;
    while (n > 0 && (static_cast<unsigned char>(l[n]) & 0xC0) == 0x80) --n;
    cut.push_back(l.substr(0, n) + " ...");
  }
  return JoinFirstLines(cut, 4);
}

// No number, word or heading of a measurement text (nor a comment line of a megabyte or two)
// comes near this many characters without a blank, line break or separator; a text that holds
// such a word is refused before its lines are made, which takes half a minute over one line of
// hundreds of megabytes.
constexpr size_t kMaxWordBytes = size_t{16} << 20;

// Bytes of a text handled between two polls for an abort on the line-by-line path: a few
// milliseconds of its slowest pass.
constexpr size_t kTextPollBytes = size_t{1} << 20;

// Reads Size bytes in pieces with a poll for an abort between them; the bytes read.
size_t ReadPolled(std::istream& In, char* To, size_t Size) {
  size_t done = 0;
  while (done < Size) {
    PollAbort();
    In.read(To + done, static_cast<std::streamsize>(std::min(Size - done, kTextPollBytes * 4)));
    const auto got = static_cast<size_t>(In.gcount());
    done += got;
    if (got == 0 || !In) break;
  }
  return done;
}

void CheckWordLengths(std::string_view Text, const std::string& FileName) {
  size_t run = 0;
  int64_t line = 1;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (i % kTextPollBytes == 0) PollAbort();  // an abort ends the import
    const char c = Text[i];
    if (static_cast<unsigned char>(c) > 32 && c != ',' && c != ';' && c != '|') {
      if (++run <= kMaxWordBytes) continue;
      throw Exception("Line " + std::to_string(line) + (FileName.empty() ? "" : " of \"" + FileName + "\"") +
                      " holds a word of more than " + std::to_string(kMaxWordBytes) +
                      " characters: this is no text of measurements");
    }
    run = 0;
    line += c == '\n';
  }
}

// Refuses, with a message that says what there is too much of, what would need more than the
// allowance (by Factor) of a text of TextBytes.
void CheckTextAllowance(const TWekCtrlImport& Settings, uint64_t Need, uint64_t TextBytes, uint64_t Factor,
                        const std::string& What) {
  const uint64_t allowance = TextImportAllowance(TextBytes, Factor);
  if (Need <= allowance) return;
  char text[400];
  std::snprintf(text, sizeof text,
                "The text would be read as %s, which would take some %llu MB of memory: more than the import "
                "of a text of %.1f MB may take (%llu MB).",
                What.c_str(), static_cast<unsigned long long>(BytesToMB(Need)),
                static_cast<double>(TextBytes) / (1 << 20), static_cast<unsigned long long>(BytesToMB(allowance)));
  throw Exception(Settings.DecorateMessage(text, -1));
}

}  // namespace

uint64_t TextImportAllowance(uint64_t TextBytes, uint64_t Factor) {
  if (Factor > 0 && TextBytes > (UINT64_MAX - kTextImportBase) / Factor) return UINT64_MAX;
  return TextBytes * Factor + kTextImportBase;
}

uint64_t TokenisedTextBytes(uint64_t Lines, uint64_t Items, uint64_t Bytes) {
  // (the sums stay far below 2^64: every count is below the text's bytes plus one)
  return Lines * 88 + Items * 24 + Bytes * 2;
}

// ---------------------------------------------------------------- text file

bool TWekTextFile::TryFastLoad(std::istream& In, uint64_t Size, const std::string& FileName) {
  // The last run of plain number lines of equal width, split into lines as SplitTextLines
  // does, and the long runs before it. The file passes once through one small reused buffer;
  // a run's values collect column by column in arrays reserved at the run's start, which later
  // become the data set's own. Only the text around the runs' directly read rows (each run's
  // first lines and its last two with it) is kept, for the tokeniser.
  std::vector<TNumberRun> runs;  // the runs before the current one
  std::vector<std::vector<double>> cols;
  std::vector<double> line;
  std::vector<char> buf;
  uint64_t base = 0;  // file offset of buf[0]
  size_t have = 0, pos = 0;
  bool eof = false;
  uint64_t runStart = 0, cut = 0, tailStart = 0, lastStart = 0, endStart = 0;
  size_t runLines = 0, tailLines = 0, lineCount = 0, width = 0;
  const auto giveUp = [] { return false; };
  // The current run, its columns given back the room reserved for an earlier, longer run, joins runs.
  const auto keepRun = [&](uint64_t TailStart) {
    cols.resize(width);
    for (std::vector<double>& c : cols)
      if (c.capacity() > 2 * c.size() + 4096) c.shrink_to_fit();
    TNumberRun r;
    r.Columns = std::move(cols);
    cols.clear();
    r.Width = width;
    r.Rows = runLines;
    r.Start = runStart;
    r.Cut = cut;
    r.TailStart = TailStart;
    r.LastStart = lastStart;
    r.EndStart = endStart;
    runs.push_back(std::move(r));
  };
  // Large files are looked through on several threads (text_parallel.h), with the same
  // outcome; the scan below runs when those leave the decision to it.
  bool scanned = false;
  if (Size >= Parallel.MinBytes && TextThreadCount(Parallel, Size) > 1) {
    TNumberRun run;
    TParallelRead read = ReadNumberRunParallel(FileName, Size, Parallel, ReadPlainNumbers, kTokenisedRunLines,
                                               kMaxDirectWidth, run, &runs);
    if (read != TParallelRead::Taken) runs.clear();
    // The threads take runs of the last run's width only. Long text before a run that ends in
    // number lines of another width (a time curve of two columns before curves of three) holds
    // such a run: the scan on one thread takes runs of every width.
    const auto otherWidthBefore = [&](uint64_t At) {
      const uint64_t from = At - std::min<uint64_t>(At, uint64_t{64} << 10);
      std::string t(static_cast<size_t>(At - from), '\0');
      In.clear();
      In.seekg(static_cast<std::streamoff>(from));
      In.read(t.data(), static_cast<std::streamsize>(t.size()));
      t.resize(static_cast<size_t>(In.gcount()));
      TStringVector lines = SplitTextLines(t);
      if (from > 0 && !lines.empty()) lines.erase(lines.begin());  // begun before the window
      std::vector<double> values;
      for (size_t k = lines.size(), seen = 0; k-- > 0 && seen < 64; ++seen) {
        values.clear();
        if (ReadPlainNumbers(lines[k], values) && !values.empty() && values.size() != run.Width) return true;
      }
      return false;
    };
    if (read == TParallelRead::Taken) try {
      uint64_t after = 0;  // the end of the run before
      for (size_t k = 0; k <= runs.size(); ++k) {
        const TNumberRun& r = k < runs.size() ? runs[k] : run;
        if (r.Start - std::min(r.Start, after) > kMaxRunTailBytes && otherWidthBefore(r.Start)) {
          runs.clear();
          read = TParallelRead::Retry;
          break;
        }
        after = r.TailStart;
      }
      In.clear();
      In.seekg(0);  // where the scan below begins
    } catch (const std::exception&) {
      return giveUp();
    }
    switch (read) {
      case TParallelRead::Taken:
        cols = std::move(run.Columns);
        width = run.Width;
        runLines = run.Rows;
        runStart = run.Start;
        cut = run.Cut;
        tailStart = run.TailStart;
        tailLines = run.TailLines;
        lineCount = run.LineCount;
        lastStart = run.LastStart;
        endStart = run.EndStart;
        scanned = true;
        break;
      case TParallelRead::NoRun:
        return giveUp();
      case TParallelRead::Retry:
        break;
    }
  }
  const size_t scanBytes = Parallel.ScanBytes > 0 ? Parallel.ScanBytes : kScanBuffer;
  if (!scanned) buf.resize(static_cast<size_t>(std::min<uint64_t>(scanBytes, Size + 1)));
  // An abort ends the import; any other failure here leaves the file to the tokeniser.
  bool polling = false;
  uint64_t pollAt = 0;
  // Rows of the run read straight (see below) unless most show a form they do not take; the
  // offset of the row they refused last, and the refused rows that were rows of the run.
  constexpr uint64_t kNoOffset = ~uint64_t{0};
  bool straight = true;
  uint64_t refused = kNoOffset;
  size_t refusedRows = 0;
  if (!scanned) try {
    for (;;) {
      // One number a line (a recorder's samples), and rows of the run's width in the simplest form
      // (see ReadSimpleNumbers): while the run goes on, each row is read straight, its end found by
      // reading it; a line of any other form goes the general way below, which reads it to the
      // same values where it is plain.
      // A line of the run read straight, its line end at nl: counted, and the next one begun.
      const auto takeLine = [&](size_t nl) {
        ++runLines;
        if (runLines == kTokenisedRunLines) cut = base + std::min(nl + 1, have);
        endStart = lastStart;
        lastStart = base + pos;
        ++lineCount;
        pos = nl + 1;
      };
      if (width == 1 && runLines > 0 && tailLines == 0) {
        const char* const b0 = buf.data();
        const char* const e = b0 + have;
        while (pos < have && base + pos < pollAt) {
          const char* q = b0 + pos;
          double v = 0.0;
          if (!ReadShortDecimal(q, e, '\n', '\r', false, v, true) || q >= e) break;
          size_t nl = static_cast<size_t>(q - b0);
          if (*q == '\r') {
            if (q + 1 >= e || q[1] != '\n') break;
            ++nl;
          }
          cols[0].push_back(v);
          takeLine(nl);
        }
      } else if (straight && width <= kStraightWidth && runLines > 0 && tailLines == 0) {
        const char* const b0 = buf.data();
        const char* const e = b0 + have;
        std::array<double, kStraightWidth> row;
        while (pos < have && base + pos < pollAt) {
          const char* const q = ReadStraightRow(b0 + pos, e, width, row.data());
          if (q == nullptr) {
            refused = base + pos;
            break;
          }
          const size_t nl = static_cast<size_t>(q - b0);
          for (size_t k = 0; k < width; ++k) cols[k].push_back(row[k]);
          takeLine(nl);
        }
      }
      const void* nl = pos < have ? std::memchr(buf.data() + pos, '\n', have - pos) : nullptr;
      if (!nl && !eof) {
        // Keep the unfinished line and read on; a line longer than the buffer widens it.
        std::memmove(buf.data(), buf.data() + pos, have - pos);
        base += pos;
        have -= pos;
        pos = 0;
        if (have == buf.size()) buf.resize(buf.size() * 2);
        const uint64_t left = Size - std::min(Size, base + have);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size() - have, left));
        polling = true;
        PollAbort();
        polling = false;
        if (want > 0) In.read(buf.data() + have, static_cast<std::streamsize>(want));
        const size_t got = want > 0 ? static_cast<size_t>(In.gcount()) : 0;
        have += got;
        if (got < want || got == 0) eof = true;
        continue;
      }
      if (pos >= have) break;
      const size_t start = pos;
      if (base + start >= pollAt) {
        polling = true;
        PollAbort();
        polling = false;
        pollAt = base + start + kAbortPollBytes;
      }
      // A lone CR inside the line makes it no plain line, so that a run only holds LF and CRLF ends.
      size_t i = nl ? static_cast<size_t>(static_cast<const char*>(nl) - buf.data()) : have;
      size_t end = i;
      if (end > start && buf[end - 1] == '\r') --end;
      if (!nl && end < i) i = end;  // a last line ended by CR alone
      const std::string_view text(buf.data() + start, end - start);
      line.clear();
      // (the general way alone where the run's rows are of a form the simple reading refuses)
      const bool plain = straight ? ReadPlainNumbers(text, line) : ReadGeneralNumbers(text, line);
      const size_t w = line.size();
      if (plain && w > 0 && runLines > 0 && tailLines == 0 && w == width) {
        // rows of the run that the straight reading refused: where most are, the run's rows are of a
        // form it does not read (decimal commas), which it need not try on each of them
        if (nl && base + start == refused && ++refusedRows >= 64 && refusedRows > runLines / 2) straight = false;
        for (size_t c = 0; c < w; ++c) cols[c].push_back(line[c]);
        ++runLines;
        if (runLines == kTokenisedRunLines) cut = base + std::min(i + 1, have);
        endStart = lastStart;
        lastStart = base + start;
      } else if (plain && w > 0 && w <= kMaxDirectWidth) {
        // The run before is kept where it is long (a curve before the file's last).
        if (runLines >= kMinEarlierRunRows && cut > runStart && endStart >= cut)
          keepRun(tailLines > 0 ? tailStart : base + start);
        // A new run begins here. Room for as many lines of this length as the bytes left
        // hold, and a quarter more; a line of w numbers takes at least 2w bytes.
        const uint64_t bytesLeft = Size - std::min(Size, base + start);
        const uint64_t byLength = bytesLeft / (i + 1 - start) + bytesLeft / (4 * (i + 1 - start)) + 16;
        const size_t rows = static_cast<size_t>(std::min(byLength, bytesLeft / (2 * w) + 1));
        if (cols.size() < w) cols.resize(w);
        size_t fresh = 0;
        for (size_t c = 0; c < w; ++c)
          if (cols[c].capacity() < rows) fresh += rows;
        if (fresh > 0) CheckMemoryLimit(static_cast<uint64_t>(fresh) * sizeof(double));
        for (size_t c = 0; c < w; ++c) {
          ReserveEmpty(cols[c], rows);
          cols[c].push_back(line[c]);
        }
        runStart = lastStart = endStart = base + start;
        runLines = 1;
        tailLines = 0;
        width = w;
        straight = true;
        refusedRows = 0;
      } else if (runLines > 0 && tailLines++ == 0) {
        tailStart = base + start;  // the run ends here; it may still be the last one
      }
      ++lineCount;
      pos = i + 1;
    }
  } catch (const std::exception&) {
    if (polling) throw;
    return giveUp();  // memory: the tokeniser reports it or does without
  }
  if (runLines <= kTokenisedRunLines + kRunEndLines || lineCount < 2 || cut <= runStart || endStart < cut)
    return giveUp();
  if (tailLines == 0) tailStart = Size;
  if (Size - tailStart > kMaxRunTailBytes) return giveUp();
  keepRun(tailStart);
  if (LoadAroundRuns(In, Size, runs)) return true;
  if (runs.size() < 2) return false;
  // A run before the last that its block's data set cannot take (two runs in one block, rows
  // outside the data range): the last alone, as the tokeniser would read the others.
  StartOver();
  runs.erase(runs.begin(), runs.end() - 1);
  return LoadAroundRuns(In, Size, runs);
}

bool TWekTextFile::LoadAroundRuns(std::istream& In, uint64_t Size, std::vector<TNumberRun>& Runs) {
  // The text up to the end of the first run's tokenised head, from each run's last two lines
  // to the end of the next one's head, and from the last run's last two lines on.
  std::vector<std::string> parts(Runs.size() + 1);
  for (size_t k = 0; k <= Runs.size(); ++k) {
    const uint64_t from = k == 0 ? 0 : Runs[k - 1].EndStart, to = k < Runs.size() ? Runs[k].Cut : Size;
    if (to < from) return false;
    std::string& t = parts[k];
    t.resize(static_cast<size_t>(to - from));
    In.clear();
    In.seekg(static_cast<std::streamoff>(from));
    In.read(t.data(), static_cast<std::streamsize>(t.size()));
    const auto got = static_cast<uint64_t>(In.gcount());
    if (k < Runs.size() ? got != to - from : got > to - from) return false;
    t.resize(static_cast<size_t>(got));
  }
  // A text that groups thousands is read whole: its rows of whole thousands ("12,126") may
  // stand in the run, which read them as decimals (see UngroupThousands). A line of semicolon
  // cells counts as the tab row it may become (see SemicolonColumnsToTabs).
  const auto grouped = [](std::string_view T) {
    std::string cells;
    for (size_t b = 0; b < T.size();) {
      const size_t e = std::min(T.find('\n', b), T.size());
      std::string_view line = T.substr(b, e - b);
      if (line.find(';') != std::string_view::npos) {
        cells.assign(line);
        std::replace(cells.begin(), cells.end(), ';', '\t');
        line = cells;
      }
      if (GroupMarkOfTabRow(line) != 0) return true;
      b = e + 1;
    }
    return false;
  };
  // A text printed over pages is read whole too: the head of each page stands between rows of
  // one table (see JoinPagesOfOneTable).
  for (const std::string& t : parts)
    if (grouped(t) || t.find('\f') != std::string::npos) return false;
  // Rows of each run between two parts of text, read directly only.
  std::vector<int32_t> skipped;
  for (const TNumberRun& r : Runs)
    skipped.push_back(static_cast<int32_t>(r.Rows - kTokenisedRunLines - kRunEndLines));
  std::vector<int32_t> anchors;
  try {
    std::vector<TStringVector> lines;
    size_t count = 0, bytes = 0;
    for (std::string& t : parts) {
      lines.push_back(SplitTextLines(t));
      count += lines.back().size();
      bytes += t.size();
      std::string().swap(t);
    }
    CheckMemoryLimit(count * 120 + bytes * 6);
    anchors = SetLines(std::move(lines), skipped);
    Interpret();
  } catch (const Exception& e) {
    if (e.Message == SProcessAborted) throw;  // an abort ends the import
    return false;
  } catch (const std::exception&) {
    return false;
  }
  std::vector<int32_t> blocks(Runs.size());
  for (size_t k = 0; k < Runs.size(); ++k)
    if (!RunAdoptable(Runs[k].Width, Runs[k].Rows, anchors[k], blocks[k]) ||
        (k > 0 && blocks[k] <= blocks[k - 1]))
      return false;
  for (size_t k = 0; k < Runs.size(); ++k) {
    TFastRun f;
    f.Columns = std::move(Runs[k].Columns);
    f.Width = static_cast<int32_t>(Runs[k].Width);
    f.Skip = static_cast<int32_t>(kTokenisedRunLines);
    f.End = Runs[k].Rows - kRunEndLines;
    f.AfterLine = anchors[k];
    f.Block = blocks[k];
    FastRuns.push_back(std::move(f));
  }
  return true;
}

bool TWekTextFile::AdoptRun(std::vector<std::vector<double>>&& Cols, size_t Width, size_t RunLines, int32_t AnchorId) {
  int32_t block = -1;
  if (!RunAdoptable(Width, RunLines, AnchorId, block)) return false;
  TFastRun f;
  f.Columns = std::move(Cols);
  f.Width = static_cast<int32_t>(Width);
  f.Skip = static_cast<int32_t>(kTokenisedRunLines);
  f.End = RunLines - kRunEndLines;
  f.AfterLine = AnchorId;
  f.Block = block;
  FastRuns.push_back(std::move(f));
  return true;
}

bool TWekTextFile::RunAdoptable(size_t Width, size_t RunLines, int32_t AnchorId, int32_t& Block) const {
  const auto giveUp = [] { return false; };
  const size_t skipped = RunLines - kTokenisedRunLines - kRunEndLines;
  const TWekCtrlImport& s = *Settings;
  if (BlockCount < 1 || FParamsOnly || s.IsResetCommandOnly() || s.HasLogTable() || s.Interpreter.StartLine >= 1 ||
      s.Interpreter.LastLine >= 1)
    return giveUp();
  // Key lines may stand anywhere in the tokenised text: every key line is a line object and
  // shapes blocks and settings as in the whole file. Data keys are read from key lines alone
  // and act on the arrays only after these are read, and no key or marker changes how a plain
  // number line is split or read. The rows left out are data lines without markers: after the
  // run's last two lines every line walks through the data-set breaks as in the whole file.
  const auto at = std::lower_bound(LineObjects.begin(), LineObjects.end(), AnchorId,
                                   [](const TWekLineStrings& l, int32_t Id) { return l.LineId() < Id; });
  const size_t anchor = static_cast<size_t>(at - LineObjects.begin());
  if (anchor + kRunEndLines >= LineObjects.size()) return giveUp();
  for (size_t k = 0; k <= kRunEndLines; ++k) {
    const TWekLineStrings& l = LineObjects[anchor + k];
    const int32_t id = AnchorId + static_cast<int32_t>(k == 0 ? 0 : k + skipped);
    if (l.LineId() != id || !l.StartsWithData() || l.ValueCount() != static_cast<int32_t>(Width) ||
        LineBlocks[anchor + k] != LineBlocks[anchor])
      return giveUp();
  }
  if (!RunInDataRange(anchor)) return giveUp();
  Block = LineBlocks[anchor];
  return true;
}

bool TWekTextFile::TryFastSingleLine(std::istream& In, uint64_t Size) {
  // A file of one line is read as comma text, each item a line of its own: a line of plain
  // numbers (a recorder's samples, maybe after a setting or a heading) gives as many lines of
  // one number each, a run of rows that is read here without a line object per number (those
  // took some 50 times the file's size).
  if (FParamsOnly || Size <= 2 * (kTokenisedRunLines + kRunEndLines)) return false;
  // The readers after this one start at the file's beginning.
  struct TRewind {
    std::istream& In;
    ~TRewind() {
      In.clear();
      In.seekg(0);
    }
  } rewind{In};
  // A first piece tells most files of many lines.
  const size_t probe = static_cast<size_t>(std::min<uint64_t>(Size, uint64_t{64} << 10));
  std::string text(probe, '\0');
  In.clear();
  In.seekg(0);
  In.read(text.data(), static_cast<std::streamsize>(probe));
  if (static_cast<size_t>(In.gcount()) != probe) return false;
  // One line: no line break but one at the very end.
  const auto oneLine = [Size](std::string_view T) {
    const size_t brk = T.find_first_of("\r\n");
    return brk == std::string_view::npos || brk + 1 == Size || (brk + 2 == Size && T.substr(brk) == "\r\n");
  };
  if (!oneLine(text)) return false;
  if (probe < Size) {
    text.resize(static_cast<size_t>(Size));
    if (ReadPolled(In, text.data() + probe, static_cast<size_t>(Size - probe)) != Size - probe || !oneLine(text))
      return false;
    PollAbort();
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // as SplitTextLines
  CheckWordLengths(text, Settings->FileName);  // before the readers that would give way on it
  // The items as SplitCommaText cuts them: at blanks and control codes, a comma with blanks
  // around it counting once. Quoted and empty items leave the file to the tokeniser.
  const std::string_view t(text);
  const size_t n = t.size();
  const auto items = [&](const auto& Item) {
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(t[i]) <= 32) ++i;
    while (i < n) {
      const size_t start = i;
      while (i < n && t[i] != ',' && static_cast<unsigned char>(t[i]) > 32) ++i;
      if (i == start || t[start] == '"' || !Item(t.substr(start, i - start))) return false;
      while (i < n && static_cast<unsigned char>(t[i]) <= 32) ++i;
      if (i < n && t[i] == ',') {
        ++i;
        while (i < n && static_cast<unsigned char>(t[i]) <= 32) ++i;
        if (i >= n) return false;  // a trailing comma gives an empty item
      }
    }
    return true;
  };
  size_t count = 0;
  // An item holding ";" is split there into lines of their own (SplitAtSemicolons): such a
  // file goes to the tokeniser whole.
  size_t pollAt = kTextPollBytes;
  const bool counted = items([&](std::string_view Item) {
    // an abort ends the import
    if (++count % (size_t{1} << 16) == 0 || static_cast<size_t>(Item.data() - t.data()) >= pollAt) {
      PollAbort();
      pollAt = static_cast<size_t>(Item.data() - t.data()) + kTextPollBytes;
    }
    return Item.find(';') == std::string_view::npos;
  });
  if (!counted || count <= kTokenisedRunLines + kRunEndLines) return false;
  // The last run of plain numbers, to the line's end, is read into the array; the items before
  // it (settings, a heading) are lines of their own, tokenised as usual.
  constexpr size_t kMaxHeadItems = size_t{1} << 16;
  std::vector<std::vector<double>> cols(1);
  std::vector<double> one;
  size_t runStart = 0;
  bool polling = false;  // an abort ends the import; any other failure leaves the file to the tokeniser
  try {
    ReserveEmpty(cols[0], count);
    size_t k = 0;
    pollAt = kTextPollBytes;
    const bool read = items([&](std::string_view Item) {
      one.clear();
      if (ReadPlainNumbers(Item, one) && one.size() == 1) {
        cols[0].push_back(one[0]);
      } else {
        cols[0].clear();
        runStart = k + 1;
      }
      if (++k % (size_t{1} << 16) == 0 || static_cast<size_t>(Item.data() - t.data()) >= pollAt) {
        polling = true;
        PollAbort();
        polling = false;
        pollAt = static_cast<size_t>(Item.data() - t.data()) + kTextPollBytes;
      }
      return runStart <= kMaxHeadItems;
    });
    if (!read || count - runStart <= kTokenisedRunLines + kRunEndLines) return false;
  } catch (const std::exception&) {
    if (polling) throw;
    return false;
  }
  if (cols[0].capacity() > 2 * cols[0].size() + 4096) cols[0].shrink_to_fit();
  // Line objects: the items before the run, the run's first lines and its last two.
  TWekTextLines lines;
  size_t k = 0;
  items([&](std::string_view Item) {
    if (k < runStart + kTokenisedRunLines || k + kRunEndLines >= count)
      lines.push_back({std::string(Item), static_cast<int32_t>(k)});
    ++k;
    return true;
  });
  std::string().swap(text);
  Lines = std::move(lines);
  try {
    Interpret();
    if (AdoptRun(std::move(cols), 1, count - runStart, static_cast<int32_t>(runStart + kTokenisedRunLines) - 1))
      return true;
  } catch (const std::exception&) {
  }
  StartOver();
  return false;
}

void TWekTextFile::StartOver() {
  const int32_t kind = Settings->SourceKind;
  const std::string name = Settings->FileName;
  Settings = std::make_unique<TWekCtrlImport>(ft_Text, -1, FParamsOnly, Settings->Files);
  Settings->SourceKind = kind;
  Settings->SetFileName(name);
  Lines.clear();
  LineObjects.clear();
  LineBlocks.clear();
  BlockCount = 0;
  FSpice = {};
  FastRuns.clear();
}

bool TWekTextFile::RunInDataRange(size_t Anchor) const {
  // The data set of the run's block reads its data lines from a range of its lines, as
  // TWekDataSetText does: the run must lie inside it and outside a separate abscissa block,
  // which must end before the data begin (its lines are taken out first).
  const auto lo = std::lower_bound(LineBlocks.begin(), LineBlocks.end(), LineBlocks[Anchor]);
  const auto hi = std::upper_bound(lo, LineBlocks.end(), LineBlocks[Anchor]);
  const std::span<const TWekLineStrings> block(LineObjects.data() + (lo - LineBlocks.begin()),
                                               static_cast<size_t>(hi - lo));
  const int32_t at = static_cast<int32_t>(Anchor - static_cast<size_t>(lo - LineBlocks.begin()));
  TWekBlockSet flags = 0;
  for (const TWekLineStrings& l : block)
    for (int32_t m = 0; m < 4; ++m)
      if (l.HasMarker(m)) flags |= static_cast<TWekBlockSet>(1u << m);
  int32_t first = at;
  if (flags & (1u << bm_DataStart)) {
    int32_t f = -1, l = -1;
    FindBlock(static_cast<TWekBlockSet>(flags & 12), block, f, l);
    if (f < 0 || l < f || at < f || at + static_cast<int32_t>(kRunEndLines) > l) return false;
    first = f;
  }
  if (flags & (1u << bm_AbscStart)) {
    int32_t f = -1, l = -1;
    FindBlock(static_cast<TWekBlockSet>(flags & 3), block, f, l);
    if (f < 0 || l < f || l >= first) return false;
  }
  return true;
}

TWekTextFile::TWekTextFile(const TWekImportCtrlFiles* Files, bool ParamsOnly)
    : Settings(std::make_unique<TWekCtrlImport>(ft_Text, -1, ParamsOnly, Files)), FParamsOnly(ParamsOnly) {}

TWekTextFile::~TWekTextFile() = default;

void TWekTextFile::SetText(std::string_view Text, bool CommaSplitSingleLine) {
  // Each line costs its text, its line object and some 24 bytes an item: checked before the
  // lines are made, so that a text too large for the memory limit or for its allowance says so
  // (lines of a few bytes take some 100 bytes each).
  uint64_t lines = 1, items = 0;
  bool inItem = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (i % kTextPollBytes == 0) PollAbort();
    const char c = Text[i];
    const bool separator = c == ',' || c == ';' || static_cast<unsigned char>(c) <= 32;
    items += !separator && !inItem;
    inItem = !separator;
    lines += c == '\n';
  }
  // One line read as comma text: each item becomes a line.
  const bool itemLines = CommaSplitSingleLine && lines <= 2 && items > lines;
  if (itemLines) lines = items;
  const uint64_t need = TokenisedTextBytes(lines, items, Text.size());
  CheckTextAllowance(*Settings, need, std::max<uint64_t>(FBudget->TextBytes, Text.size()), kTextImportFactor,
                     std::to_string(lines) + (itemLines ? " lines (one for each item of its only line)" : " lines"));
  CheckMemoryLimit(need);
  CheckWordLengths(Text, Settings->FileName);
  TStringVector plain = SplitTextLines(Text);
  PollAbort();
  if (CommaSplitSingleLine) SplitSingleLineAsCommaText(plain);
  PollAbort();
  std::vector<TStringVector> parts;
  parts.push_back(std::move(plain));
  SetLines(std::move(parts), {});
}

std::vector<int32_t> TWekTextFile::SetLines(std::vector<TStringVector> Parts, const std::vector<int32_t>& Skipped) {
  // A poll between the passes over the text: each takes some 100 ms on 50 MB.
  // Decided on the whole text: the runs between the parts hold plain number rows only,
  // which none of these looks at.
  TStringVector Plain = std::move(Parts[0]);
  std::vector<size_t> sizes{Plain.size()};  // lines of each part
  // A text read whole is one part: its lines stay where they are (moving them costs memory).
  for (size_t k = 1; k < Parts.size(); ++k) {
    sizes.push_back(Parts[k].size());
    Plain.insert(Plain.end(), std::make_move_iterator(Parts[k].begin()), std::make_move_iterator(Parts[k].end()));
    TStringVector().swap(Parts[k]);
  }
  // The parts again, each moved out of the whole.
  const auto split = [&Plain, &sizes] {
    std::vector<TStringVector> p(sizes.size());
    size_t at = 0;
    for (size_t k = 0; k < sizes.size(); ++k) {
      p[k].assign(std::make_move_iterator(Plain.begin() + static_cast<std::ptrdiff_t>(at)),
                  std::make_move_iterator(Plain.begin() + static_cast<std::ptrdiff_t>(at + sizes[k])));
      at += sizes[k];
    }
    Plain.clear();
    return p;
  };
  SeparatorHintToTabs(Plain);
  PollAbort();
  FSpice = SpiceExportToColumns(Plain);
  PollAbort();
  MinusSignsToHyphens(Plain);
  PollAbort();
  FortranExponentsToE(Plain);
  PollAbort();
  // Tables of bands across the rows change the number of lines: the parts are turned each on
  // its own (the run's rows ending the one and starting the next are no such table).
  if (sizes.size() > 1) {
    std::vector<TStringVector> p = split();
    for (size_t k = 0; k < p.size(); ++k) {
      BandRowsToColumns(p[k]);
      sizes[k] = p[k].size();
      Plain.insert(Plain.end(), std::make_move_iterator(p[k].begin()), std::make_move_iterator(p[k].end()));
    }
  } else {
    BandRowsToColumns(Plain);
    JoinPagesOfOneTable(Plain);  // (a text printed over pages is read whole)
  }
  SemicolonColumnsToTabs(Plain);
  PollAbort();
  BlankDecimalCommaRowsToTabs(Plain);
  PollAbort();
  UngroupThousands(Plain);
  PollAbort();
  AngleRowToHeading(Plain);
  PollAbort();
  Lines.clear();
  std::vector<int32_t> lastIds;
  if (sizes.size() == 1) {
    Plain = SplitAtSemicolons(std::move(Plain));
    Lines.reserve(Plain.size());
    for (size_t i = 0; i < Plain.size(); ++i) Lines.push_back({std::move(Plain[i]), static_cast<int32_t>(i)});
    return lastIds;
  }
  // The lines after each run keep the numbers they have in the whole file.
  int32_t skip = 0;
  std::vector<TStringVector> p = split();
  for (size_t k = 0; k < p.size(); ++k) {
    for (std::string& t : SplitAtSemicolons(std::move(p[k])))
      Lines.push_back({std::move(t), static_cast<int32_t>(Lines.size()) + skip});
    if (k + 1 < p.size()) {
      lastIds.push_back(static_cast<int32_t>(Lines.size()) - 1 + skip);
      skip += Skipped[k];
    }
  }
  return lastIds;
}

void TWekTextFile::LoadFromFile(const std::string& FileName) {
  Settings->SourceKind = sk_File;
  Settings->SetFileName(FileName);
  std::error_code ec;
  const auto size = std::filesystem::file_size(FileName, ec);
  std::ifstream in(FileName, std::ios::binary);
  if (ec || !in) throw Exception("Cannot open file \"" + FileName + "\"");
  FBudget->TextBytes = static_cast<uint64_t>(size);
  if (IsUtf16TextFile(FileName)) {
    // Read whole and converted to UTF-8; the text needs a few times the file's size.
    CheckMemoryLimit(static_cast<uint64_t>(size) * 4);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    std::string text;
    Utf16ToUtf8(bytes, text);
    bytes.clear();
    bytes.shrink_to_fit();
    SetText(text, true);
    std::string().swap(text);
    Interpret();
    return;
  }
  if (FastNumberLines && TryLogFastLoad(in, static_cast<uint64_t>(size))) return;
  PollAbort();
  // The text, its lines and their tokens need a few times the file's size.
  CheckMemoryLimit(static_cast<uint64_t>(size) * 3);
  if (FastNumberLines &&
      (TryFastSingleLine(in, static_cast<uint64_t>(size)) || TryFastLoad(in, static_cast<uint64_t>(size), FileName)))
    return;
  PollAbort();
  // A fast attempt that gave way: start over with fresh settings.
  if (!LineObjects.empty() || !Lines.empty()) StartOver();
  in.clear();
  in.seekg(0);
  // One buffer, not zeroed first; the lines copy what they need, so it goes before they are read.
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
  AdviseHugePages(buffer.get(), static_cast<size_t>(size));
  const size_t got = ReadPolled(in, buffer.get(), static_cast<size_t>(size));
  PollAbort();
  SetText(std::string_view(buffer.get(), got), true);
  buffer.reset();
  Interpret();
}

void TWekTextFile::LoadFromText(std::string_view Text) {
  Settings->SourceKind = sk_Clipboard;
  FBudget->TextBytes = Text.size();
  SetText(Text, false);
  Interpret();
}

void TWekTextFile::LoadFromStream(std::vector<char>&& Stream) {
  std::vector<char> s = std::move(Stream);
  Settings->SourceKind = sk_Stream;
  const auto end = std::find(s.begin(), s.end(), '\0');
  FBudget->TextBytes = static_cast<uint64_t>(end - s.begin());
  SetText(std::string_view(s.data(), static_cast<size_t>(end - s.begin())), false);
  s.clear();
  s.shrink_to_fit();
  Interpret();
}

void TWekTextFile::LoadFromString(std::string&& Text) {
  std::string t = std::move(Text);
  Settings->SourceKind = sk_Stream;
  FBudget->TextBytes = t.size();
  SetText(t, false);
  t.clear();
  t.shrink_to_fit();
  Interpret();
}

void TWekTextFile::Interpret() {
  TWekCtrlImport& s = *Settings;
  TStringVector head;
  for (size_t i = 0; i < Lines.size() && i < 10; ++i) head.push_back(Lines[i].Text);
  s.SetFileInfo(InfoHeadText(head));
  if (s.UsesIcfForText()) s.ApplyControlFile(JoinFirstLines(head, 10));
  // The line a control file's specifier matched identifies the file: no column heading.
  std::vector<int32_t> specifier;
  if (s.Reader)
    for (const size_t i : s.Reader->SpecifierLines(head)) specifier.push_back(Lines[i].Id);
  s.ApplyLineRange(Lines);
  PollAbort();
  s.RecogniseHead(Lines, specifier);
  PollAbort();
  if (FSpice.Found()) TakeSpiceHeading(FSpice, s.Heading);
  BlockHeadings.clear();
  if (!FSpice.Found()) BlockHeadings = ReadLaterHeadings(Lines, ExtractFileExtNoDot(s.FileName));
  PollAbort();
  const std::vector<std::pair<int32_t, std::string>> titles =
      FSpice.Found() ? SpiceStepLines(Lines) : ReadBlockTitles(Lines);
  const std::string measurement = FSpice.Found() ? std::string() : ReadMeasurementName(Lines);
  s.TokeniseAndReleaseLines(Lines, LineObjects);
  Lines.clear();
  Lines.shrink_to_fit();
  MarkDataSetBreaks(LineObjects);
  s.ReadGeneralFromData(LineObjects);
  // The numbers of a head that ends before its samples ("0.41 // Peak value", "* Data start")
  // are settings of the head, not a data set of their own; given settings read as they say.
  if (!s.IsSingleColModeGiven() && !s.HasLogTable() && !s.IsResetCommandOnly())
    for (TWekLineStrings& l : LineObjects) {
      if (l.LineId() > s.Heading.SamplesAfterLine) break;
      l.SetBreak(false);
    }

  LineBlocks.assign(LineObjects.size(), 0);
  int32_t block = 0;
  if (s.IsResetCommandOnly()) {
    int32_t last = -1;
    for (size_t i = 0; i < LineObjects.size(); ++i) {
      LineBlocks[i] = block;
      last = block;
      if (LineObjects[i].IsIdentifierLine()) ++block;
    }
    BlockCount = std::max(block, last + 1);
  } else {
    for (size_t i = 0; i < LineObjects.size(); ++i) {
      if (i > 0 && LineObjects[i].IsBreak()) ++block;
      LineBlocks[i] = block;
    }
    BlockCount = LineObjects.empty() ? 0 : block + 1;
  }
  if (FParamsOnly) BlockCount = std::max(BlockCount, 1);
  if (BlockCount == 0) throw Exception(s.DecorateMessage("Could not locate data-values in import-file.", -1));
  if (FSpice.Found())
    NameSpiceRuns(titles);
  else
    TitleBlocks(titles, measurement);
}

void TWekTextFile::NameSpiceRuns(const std::vector<std::pair<int32_t, std::string>>& Steps) {
  std::vector<int32_t> first(static_cast<size_t>(BlockCount), -1);  // each block's first data line
  for (size_t i = 0; i < LineObjects.size(); ++i) {
    int32_t& f = first[static_cast<size_t>(LineBlocks[i])];
    if (f < 0 && LineObjects[i].StartsWithData()) f = LineObjects[i].LineId();
  }
  THeadingKind& heading = Settings->Heading;
  if (first[0] >= 0) heading.DataLine = first[0];
  // A run's step line stands after the rows of the run before.
  std::vector<std::pair<int32_t, std::string>> titles;
  int32_t before = -1;
  for (size_t b = 0; b < first.size(); ++b) {
    if (first[b] < 0) continue;
    if (b > 0) {
      BlockHeadings.push_back(heading);
      BlockHeadings.back().DataLine = first[b];
    }
    const auto step = std::lower_bound(Steps.begin(), Steps.end(), first[b],
                                       [](const auto& S, int32_t Id) { return S.first < Id; });
    if (step != Steps.begin() && std::prev(step)->first > before)
      titles.emplace_back(first[b], std::prev(step)->second);
    before = first[b];
  }
  TitleBlocks(titles);
}

void TWekTextFile::TitleBlocks(const std::vector<std::pair<int32_t, std::string>>& Titles,
                               const std::string& Measurement) {
  BlockTitles.clear();
  // The name of the one measurement a program's export holds ("* Measurement: Woofer near field")
  if (BlockCount == 1 && !FParamsOnly && !Measurement.empty()) BlockTitles.push_back(Measurement);
  if (BlockCount < 2 || FParamsOnly || Titles.size() < static_cast<size_t>(BlockCount)) return;
  // Titles name the blocks only where each has one of its own: else the blocks keep their
  // numbers, as a single title would name them all alike.
  std::vector<std::string> t(static_cast<size_t>(BlockCount));
  for (size_t i = 0; i < LineObjects.size(); ++i) {
    const TWekLineStrings& l = LineObjects[i];
    std::string& title = t[static_cast<size_t>(LineBlocks[i])];
    if (!title.empty() || !l.StartsWithData()) continue;
    const auto at = std::lower_bound(Titles.begin(), Titles.end(), l.LineId(),
                                     [](const auto& T, int32_t Id) { return T.first < Id; });
    if (at == Titles.end() || at->first != l.LineId() || at->second.empty()) return;
    title = at->second;
  }
  std::vector<std::string> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.front().empty() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;
  BlockTitles = std::move(t);
}

void TWekTextFile::TakeBlockLines(int32_t Block, std::vector<TWekLineStrings>& List) {
  if (FParamsOnly) Block = 0;
  // Block numbers rise line by line, so a block is one run of lines.
  const auto lo = std::lower_bound(LineBlocks.begin(), LineBlocks.end(), Block);
  const auto hi = std::upper_bound(lo, LineBlocks.end(), Block);
  const size_t first = static_cast<size_t>(lo - LineBlocks.begin());
  const size_t last = static_cast<size_t>(hi - LineBlocks.begin());
  if (first == last || FTaken.count(Block)) return;
  FTaken.insert(Block);
  if (List.empty() && first == 0 && last == LineObjects.size()) {
    List.swap(LineObjects);
    LineObjects.clear();
    LineBlocks.clear();
    return;
  }
  List.reserve(List.size() + (last - first));
  for (size_t i = first; i < last; ++i) List.push_back(std::move(LineObjects[i]));
  // The moved-from lines stay behind as empty objects; their block is marked taken.
}

namespace {

// V times 10^Shift as the text of V with its exponent moved reads: the number the column would
// hold had it been printed in that unit. A product adds digits of its own (0.083 ms times 1e-3
// is 8.3000000000000005e-05), and the digits printed are what tells a grid printed to them.
double ShiftedDecimal(double V, int Shift) {
  // The common short form without printing: its digits times an exact power of ten round as
  // reading their text does (both exact, one operation).
  int64_t digits = 0;
  int32_t power = 0;
  if (ShortDecimalForm(V, digits, power, false) &&
      (std::abs(power + Shift) <= 22 || (ShortDecimalForm(V, digits, power) && std::abs(power + Shift) <= 22))) {
    const int32_t p = power + Shift;
    const double w = static_cast<double>(digits);
    return p >= 0 ? w * kExactPowersOfTen[static_cast<size_t>(p)] : w / kExactPowersOfTen[static_cast<size_t>(-p)];
  }
  char buf[48];
  const auto r = std::to_chars(buf, buf + 32, V, std::chars_format::scientific);
  const char* e = r.ec == std::errc() ? std::find(buf, r.ptr, 'e') : r.ptr;
  int exponent = 0;
  if (e == r.ptr || std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent).ec != std::errc())
    return V * std::pow(10.0, Shift);  // not finite
  const auto w = std::to_chars(const_cast<char*>(e) + 1, buf + sizeof buf, exponent + Shift);
  double out = 0.0;
  if (std::from_chars(buf, w.ptr, out).ec != std::errc()) return V * std::pow(10.0, Shift);  // out of range
  return out;
}

// A block after the first with a heading of its own above its first data line ("Freq Impedance
// Phase" under a block of levels): that heading names its columns and says what they hold. The
// sampling a file's head names stays.
void TakeOwnHeading(const std::vector<THeadingKind>& Headings, int32_t FirstData, TWekCtrlImport& Settings) {
  // in the order of their lines
  const auto at = std::lower_bound(Headings.begin(), Headings.end(), FirstData,
                                   [](const THeadingKind& H, int32_t Line) { return H.DataLine < Line; });
  if (at == Headings.end() || at->DataLine != FirstData) return;
  THeadingKind own = *at;
  const THeadingKind& file = Settings.Heading;
  own.SampleInterval = file.SampleInterval;
  own.SampleStart = file.SampleStart;
  own.SampleCount = file.SampleCount;
  own.SamplesAfterLine = file.SamplesAfterLine;
  Settings.Heading = std::move(own);
}

// The names a line above the heading gives groups of Period columns, each over its group's first
// column ("On Axis,,Listening Window,," or with tabs), the line's empty last cells left off or
// not; empty where it does not name each group so.
std::vector<std::string> NamesOverGroups(const std::string& Above, size_t Groups, size_t Period) {
  if (Groups == 0 || Period == 0) return {};
  for (size_t w = Groups * Period; w + Period > Groups * Period; --w) {
    const std::vector<std::string> above = HeadingColumns(Above, w);
    bool fits = !above.empty();
    for (size_t c = 0; c < above.size() && fits; ++c)
      fits = above[c].empty() != (c % Period == 0) && !StartsNumber(above[c]);
    if (!fits) continue;
    std::vector<std::string> names(Groups);
    for (size_t g = 0; g < Groups; ++g) names[g] = HeadingCurveName(above[g * Period], true);
    return names;
  }
  return {};
}

// The name of a curve of a CEA2034 set ("Listening Window", "Sound Power DI"), as a scanner's export
// of that curve alone writes it over its pair of columns.
bool NamesCurveOfASet(const std::string& Name) {
  std::string n;
  for (const char c : Name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c == '-' ? ' ' : c)));
  for (const char* k : {"on axis", "listening window", "early reflections", "sound power", "sound power di",
                        "early reflections di", "di offset", "er di", "sp di", "estimated in room response",
                        "predicted in room response"})
    if (n == k) return true;
  return false;
}

}  // namespace

void TWekTextFile::TakeBlock(int32_t Block, TWekDataSetText& Set) {
  TakeBlockLines(Block, Set.LineObjects);
  Set.Budget = FBudget;
  if (static_cast<size_t>(Block) < BlockTitles.size()) Set.BlockTitle = BlockTitles[static_cast<size_t>(Block)];
  if (Block > 0 && !BlockHeadings.empty() && !Set.Settings->HasLogTable()) {
    const auto first = std::find_if(Set.LineObjects.begin(), Set.LineObjects.end(),
                                    [](const TWekLineStrings& L) { return L.StartsWithData(); });
    if (first != Set.LineObjects.end()) TakeOwnHeading(BlockHeadings, first->LineId(), *Set.Settings);
  }
  for (TFastRun& r : FastRuns)
    if (r.Block == Block && r.Width > 0) {
      Set.FastColumns = std::move(r.Columns);
      Set.FastWidth = r.Width;
      Set.FastSkip = r.Skip;
      Set.FastEnd = r.End;
      Set.FastAfterLine = r.AfterLine;
      r.Columns.clear();
      r.Width = 0;
    }
  if (Block == BlockCount - 1 && LogRows.Count() > 0) {
    Set.LogRows = std::move(LogRows);
    LogRows.Clear();
  }
}

// ---------------------------------------------------------------- text data set

TWekDataSetText::TWekDataSetText(const TWekImportCtrlFiles* Files, int32_t BlockNo)
    : TWekDataSetBase(ft_Text, BlockNo, Files) {}

void TWekDataSetText::ParseSettings() {
  Settings->ReadDataFromData(LineObjects);
  IdentifierFlags = 0;
  for (const TWekLineStrings& l : LineObjects)
    for (int32_t b = 0; b < 4; ++b)
      if (l.HasMarker(b)) IdentifierFlags |= static_cast<uint8_t>(1u << b);
}

void TWekDataSetText::ReadTextData() {
  ReadLayout();
  TakeFromBudget();
}

void TWekDataSetText::TakeFromBudget() {
  if (!Budget) return;
  // The data sets' arrays hold the values: what their graphs make of them is counted, before
  // the graphs are made.
  uint64_t need = 0;
  int64_t curves = 0;
  const auto count = [&](const TWekDataSetText& Set) {
    const uint64_t columns = static_cast<uint64_t>(std::max(Set.ColumnCount, 0));
    need += columns * (kImportCurveBytes + 16 * static_cast<uint64_t>(std::max(Set.PointCount, 0)));
    curves += static_cast<int64_t>(columns);
  };
  count(*this);
  for (const auto& s : SplitOff) count(*s);
  Budget->Taken += need;
  Budget->Curves += curves;
  CheckTextAllowance(*Settings, Budget->Taken, Budget->TextBytes, kCurveImportFactor,
                     std::to_string(Budget->Curves) + " curves");
}

void TWekDataSetText::ReadLayout() {
  Settings->DatedAbscissa = false;
  if (Settings->HasLogTable()) {
    ReadLogFile();
    return;
  }
  ReadSeparateAbscissa();
  if (Settings->IsSingleColModeGiven()) {
    ReadSingleColumn();
  } else if (ReadsSamples()) {
    ReadSamples();
  } else {
    ReadColumns();
    LeaveOutIndexColumn();
    const bool quantities = SplitQuantities();
    const int32_t period = quantities ? 0 : LeaveOutColumnsOfNoCurve();
    if (quantities) {
      ResolveMissingCells(FPositioned);
    } else if (const int32_t own = period == 0 ? OwnAbscissaPeriod() : 0; own > 0) SplitOwnAbscissae(own);
    else if (ColumnsEndApart()) SplitColumns();
    else {
      ResolveMissingCells(FPositioned);
      LeaveOutLastColumnsWithoutValues();
    }
    // A directivity heading names the curves by their angles, also over pairs of columns;
    // other names over the groups ("On Axis", "Listening Window", ...) name them too (each
    // the first of its group's value columns: a level beside its phase).
    const THeadingKind& h = Settings->ColumnHeading();
    const size_t values = period >= 3 ? 2 : 1;  // level and phase
    if (!SplitOff.empty()) {
      // named as they were split
    } else if (FUnderHeading && h.Texts && h.Texts->Angles.size() * values == static_cast<size_t>(ColumnCount)) {
      ColumnNames.assign(static_cast<size_t>(ColumnCount), std::string());
      for (size_t k = 0; k < h.Texts->Angles.size(); ++k) ColumnNames[k * values] = HeadingCurveName(h.Texts->Angles[k]);
    } else if (FUnderHeading && h.Texts && period > 0) {
      // over each group's first column, or (tabs that only align) one name a group
      const size_t groups = static_cast<size_t>(ColumnCount) / values;
      std::vector<std::string> names = NamesOverGroups(h.Texts->Above, groups, static_cast<size_t>(period));
      if (names.empty()) names = HeadingColumns(h.Texts->Above, groups);
      if (!names.empty() && std::none_of(names.begin(), names.end(), [](const std::string& N) { return StartsNumber(N); })) {
        ColumnNames.assign(static_cast<size_t>(ColumnCount), std::string());
        for (size_t k = 0; k < names.size(); ++k) ColumnNames[k * values] = HeadingCurveName(names[k], true);
      }
    } else if (FUnderHeading && h.Texts && h.Texts->AboveQuantities && ColumnCount == 1 &&
               (ColumnNames.empty() || ColumnNames[0].empty())) {
      // an analyser's one channel: its name over the pair ("Ch1," over "X,Y" over "Hz,dBSPL")
      const std::vector<std::string> names = NamesOverGroups(h.Texts->Above, 1, 2);
      if (names.size() == 1 && !names[0].empty()) ColumnNames.assign(1, names[0]);
    } else if (FUnderHeading && h.Texts && h.Texts->AboveAdjacent && ColumnCount == 1 && h.Angles.empty() &&
               (ColumnNames.empty() || ColumnNames[0].empty())) {
      // a scanner's export of one curve of a set: its name right over the pair ("Sound Power DI")
      if (std::string name = HeadingCurveName(h.Texts->Above, true); NamesCurveOfASet(name))
        ColumnNames.assign(1, std::move(name));
    }
    CheckColumnNames();
    // (pairs of a frequency and a level too: a scanner's export gives each curve its own)
    if (SplitOff.empty() && (period == 0 || period == 2) && !quantities) SplitDirectivityIndices();
  }
  // A time column the heading names in ms or us, in seconds; a frequency in kHz, in hertz.
  if (Settings->ScalesHeadingAbscissa()) {
    const double scale = Settings->Heading.AbscissaScale;
    const int shift = scale > 0.0 ? static_cast<int>(std::lround(std::log10(scale))) : 0;
    const bool decimal = shift != 0 && std::pow(10.0, shift) == scale;
    const auto scaled = [scale, shift, decimal](std::vector<double>& X) {
      // (a decimal shift takes some 100 ns a number: on threads from 2^17 numbers on)
      constexpr size_t kChunk = size_t{1} << 15;
      const size_t chunks = (X.size() + kChunk - 1) / kChunk;
      ForEachOnThreads(chunks, X.size() >= (size_t{1} << 17) ? 0 : 1, [&](size_t K) {
        for (size_t i = K * kChunk; i < std::min(X.size(), (K + 1) * kChunk); ++i)
          if (!IsInvalidImportValue(X[i])) X[i] = decimal ? ShiftedDecimal(X[i], shift) : X[i] * scale;
      });
    };
    scaled(Abscissa);
    for (auto& set : SplitOff) scaled(set->Abscissa);
  }
  // Values the heading names in mV, uV, mW or mPa, in volts, watts and pascals (beside their phase,
  // the magnitudes only).
  if (Settings->ScalesHeadingValues()) {
    const double scale = Settings->ColumnHeading().ValueScale;
    const int32_t step = Settings->ColumnHeading().Phase ? 2 : 1;
    const auto scaled = [scale, step](TWekDataSetText& Set) {
      for (int32_t c = 0; c < Set.ColumnCount; c += step) {
        const std::span<double> col = Set.Column(c);
        for (double& v : col.first(std::min(col.size(), static_cast<size_t>(std::max(Set.PointCount, 0)))))
          if (!IsInvalidImportValue(v)) v *= scale;
      }
    };
    scaled(*this);
    for (auto& set : SplitOff) scaled(*set);
  }
}

void TWekDataSetText::LeaveOutIndexColumn() {
  const TWekCtrlImport& s = *Settings;
  if (!s.ColumnHeading().IndexColumn || !FUnderHeading || ColumnBase || FSepAbscissaRead || s.DatedAbscissa ||
      s.Interpreter.SkipFirstColumn || ColumnCount < 2 || PointCount < 2)
    return;
  // point numbers: whole numbers one apart
  for (int32_t i = 0; i < PointCount; ++i)
    if (Abscissa[static_cast<size_t>(i)] != Abscissa[0] + i) return;
  Abscissa = std::move(ValueColumns[0]);
  ValueColumns.erase(ValueColumns.begin());
  if (!ColumnNames.empty()) ColumnNames.erase(ColumnNames.begin());
  --ColumnCount;
  ColumnCapacity = ColumnCount;
  Note("Column of point numbers left out");
}

int32_t TWekDataSetText::LeaveOutColumnsOfNoCurve() {
  const TWekCtrlImport& s = *Settings;
  if (ColumnBase || PointCount < 2 || (s.IsKeyGiven(wk_Data_Format) && IsComplexFormat(s.Data.Format))) return 0;
  auto erase = [this](size_t C) {
    ValueColumns.erase(ValueColumns.begin() + static_cast<std::ptrdiff_t>(C));
    if (C < ColumnNames.size()) ColumnNames.erase(ColumnNames.begin() + static_cast<std::ptrdiff_t>(C));
    --ColumnCount;
    ColumnCapacity = ColumnCount;
  };
  // Exports that give every curve its own abscissa column ("Frequency", level, "Frequency",
  // level, ...; or "Frequency", level, phase, ...) on the same abscissa: every second (third)
  // value column repeats the first column.
  const size_t n = ValueColumns.size();
  const auto repeatsEvery = [&](size_t Period) {
    if (n < 2 * Period - 1 || n % Period != Period - 1) return false;
    for (size_t c = Period - 1; c < n; c += Period)
      if (ValueColumns[c].size() < static_cast<size_t>(PointCount) ||
          !std::equal(Abscissa.begin(), Abscissa.begin() + PointCount, ValueColumns[c].begin()))
        return false;
    return true;
  };
  // An analyser's traces side by side each end with their coherence or group delay
  // ("Frequency", level, phase, "Coherence", "Frequency", ...): groups of four.
  const THeadingKind& h = s.ColumnHeading();
  const bool lastOfNoCurve = (h.Coherence || h.GroupDelay) && !s.IsKeyGiven(wk_Data_Format);
  const int32_t period = repeatsEvery(2) ? 2 : repeatsEvery(3) ? 3 : lastOfNoCurve && repeatsEvery(4) ? 4 : 0;
  if (period > 0) {
    const size_t p = static_cast<size_t>(period);
    for (size_t k = n / p; k > 0; --k) erase(k * p - 1);
    Note("Columns repeating the abscissa, left out: " + std::to_string(n / p));
  }
  if (period == 4) {
    for (size_t g = n / 4 + 1; g > 0; --g) erase(g * 3 - 1);
    Note(h.Coherence ? "Columns of coherence left out: they are no level"
                     : "Columns of group delay left out: they are no phase");
    return period;
  }
  // Coherence (0 .. 1) has no place among the level's columns either, wherever it stands
  // ("Magnitude (dB),Coherence,Phase (deg)"; last, the heading says so).
  if (period == 0 && FUnderHeading && h.Texts && !s.IsKeyGiven(wk_Data_Format)) {
    const std::vector<std::string> items = HeadingColumns(h.Texts->Line, ValueColumns.size() + 1);
    for (size_t c = items.empty() ? 0 : ValueColumns.size() - 1; c-- > 0;)
      if (ColumnCount >= 2 && ColumnQuantity(items[c + 1]).Coherence) {
        erase(c);
        Note("Column of coherence left out: it is no level");
      }
  }
  if (h.Coherence && ColumnCount >= 2 && !s.IsKeyGiven(wk_Data_Format)) {
    erase(ValueColumns.size() - 1);
    Note("Column of coherence left out: it is no level");
  }
  // Group delay in seconds is no phase; it has no place among the level's columns.
  if (h.GroupDelay && ColumnCount >= 2 && !s.IsKeyGiven(wk_Data_Format)) {
    erase(ValueColumns.size() - 1);
    Note("Column of group delay left out: it is no phase");
  }
  if (period == 0 && UnheadedCoherenceLast()) {
    erase(ValueColumns.size() - 1);
    Settings->PhaseByValues = true;  // the two before it are the trace's magnitude and phase
    Note("Last column, within 0 .. 1 after a phase, left out: taken for coherence, no level");
  }
  return period;
}

bool TWekDataSetText::UnheadedCoherenceLast() const {
  // A transfer function's trace exported without a heading (an analyser's ASCII export:
  // frequency, magnitude, phase, coherence): a third value column that stays within 0 .. 1,
  // after a phase in degrees (within +-180, wrapping or turning by a quarter turn or more),
  // over frequencies up into the kilohertz, is the coherence of the two before it.
  const TWekCtrlImport& s = *Settings;
  const THeadingKind& h = s.ColumnHeading();
  if ((FUnderHeading && h.Texts) || ColumnCount != 3 || ValueColumns.size() != 3 || PointCount < 8 ||
      FSepAbscissaRead || s.DatedAbscissa || s.Interpreter.SkipFirstColumn || s.IsKeyGiven(wk_Data_Format) ||
      h.Coherence || h.GroupDelay)
    return false;
  const size_t n = static_cast<size_t>(PointCount);
  if (Abscissa.size() < n || ValueColumns[1].size() < n || ValueColumns[2].size() < n || !(Abscissa[0] > 0.0) ||
      !(Abscissa[n - 1] >= 1000.0))
    return false;
  double lo = 180.0, hi = -180.0, jump = 0.0, last = 0.0;
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    const double p = ValueColumns[1][i], c = ValueColumns[2][i];
    if (!IsInvalidImportValue(c) && (c < 0.0 || c > 1.0)) return false;
    if (IsInvalidImportValue(p)) continue;
    if (p < -180.0 || p > 180.0) return false;
    if (any) jump = std::max(jump, std::fabs(p - last));
    lo = std::min(lo, p);
    hi = std::max(hi, p);
    last = p;
    any = true;
  }
  return any && (hi - lo >= 90.0 || jump >= 180.0);
}

bool TWekDataSetText::SplitQuantities() {
  const TWekCtrlImport& s = *Settings;
  const THeadingKind& h = s.ColumnHeading();
  const size_t n = ValueColumns.size();
  if (!FUnderHeading || !h.Texts || !h.Angles.empty() || ColumnBase || FSepAbscissaRead || s.DatedAbscissa ||
      s.Interpreter.SkipFirstColumn || n < 2 || static_cast<int32_t>(n) != ColumnCount || PointCount < 2 ||
      s.IsKeyGiven(wk_Data_Format) || s.IsKeyGiven(wk_Data_LevelType) || s.IsKeyGiven(wk_Data_BaseUnit))
    return false;
  const std::vector<std::string> items = HeadingColumns(h.Texts->Line, n + 1);
  if (items.empty()) return false;
  std::vector<TColumnQuantityRec> q(n);
  for (size_t c = 0; c < n; ++c) q[c] = ColumnQuantity(items[c + 1]);
  const auto count = [&q](TColumnQuantity K) {
    return std::count_if(q.begin(), q.end(), [K](const TColumnQuantityRec& R) { return R.Kind == K; });
  };
  // Only a level beside an impedance, or either beside a column of another quantity (a delay
  // last is left out as before) or a percentage ("THD (%)"), needs it: other tables stay as they
  // are read.
  const size_t levels = static_cast<size_t>(count(cq_Level) + count(cq_Impedance));
  const bool both = count(cq_Level) > 0 && count(cq_Impedance) > 0;
  const bool other = levels > 0 && std::any_of(q.begin(), q.end(), [](const auto& R) {
                       return R.Kind == cq_Other && !R.Delay;
                     });
  const bool percent = levels > 0 && count(cq_Percent) > 0;
  // A table read by position pairs level, phase, level, phase: where every column's heading
  // names its quantity and a phase stands elsewhere ("SPL,Phase,THD (%)"; "c50_db,c80_db" after
  // a pair), a column would pair as a phase that is none. A coherence and a delay last, which
  // are left out later, do not count.
  bool mispaired = false;
  if (levels > 0 && count(cq_Phase) > 0) {
    std::vector<TColumnQuantity> kinds;
    size_t end = n;  // after the last column that is no delay nor coherence
    while (end > 0 && (q[end - 1].Coherence || (q[end - 1].Kind == cq_Other && q[end - 1].Delay))) --end;
    for (size_t c = 0; c < end; ++c)
      if (!q[c].Coherence) kinds.push_back(q[c].Kind);
    bool alternating = kinds.size() % 2 == 0;
    for (size_t c = 0; c < kinds.size() && alternating; c += 2)
      alternating = (kinds[c] == cq_Level || kinds[c] == cq_Impedance) && kinds[c + 1] == cq_Phase;
    mispaired = !alternating && std::none_of(kinds.begin(), kinds.end(), [](TColumnQuantity K) { return K == cq_None; });
  }
  if (!both && !other && !percent && !mispaired) return false;
  const auto paired = [&q](size_t C) { return q[C].Kind == cq_Level || q[C].Kind == cq_Impedance; };
  const auto curve = [&q, &paired](size_t C) { return paired(C) || q[C].Kind == cq_Percent; };
  // Each phase goes to the one level or impedance of its curve's name ("Left dB", "Right dB",
  // "Left Phase", "Right Phase"), else to the level or impedance right before it, else to the one
  // its heading names, else to the first level (simulators print the response's phase), else to
  // the first impedance without one.
  std::vector<int32_t> phase(n, -1);
  std::vector<size_t> left;
  std::map<std::string, size_t> levelOfName;  // a name's level or impedance; n where two share it
  for (size_t v = 0; v < n; ++v)
    if (paired(v))
      if (std::string name = HeadingCurveName(items[v + 1]); !name.empty()) {
        const auto [at, added] = levelOfName.emplace(std::move(name), v);
        if (!added) at->second = n;
      }
  for (size_t c = 0; c < n; ++c) {
    if (q[c].Kind != cq_Phase) continue;
    size_t to = n;
    if (const auto at = levelOfName.find(HeadingCurveName(items[c + 1])); at != levelOfName.end() && at->second < n &&
                                                                          phase[at->second] < 0)
      to = at->second;
    if (to == n && c > 0 && paired(c - 1) && phase[c - 1] < 0) to = c - 1;
    for (const TColumnQuantity k : {q[c].PhaseOf, cq_Level, cq_Impedance})
      for (size_t v = 0; v < n && to == n && k != cq_None; ++v)
        if (q[v].Kind == k && phase[v] < 0) to = v;
    if (to < n)
      phase[to] = static_cast<int32_t>(c);
    else
      left.push_back(c);
  }
  for (size_t c = 0; c < n; ++c)
    if (q[c].Kind == cq_Other || q[c].Kind == cq_None) left.push_back(c);
  std::sort(left.begin(), left.end());
  std::vector<std::vector<double>> cols = std::move(ValueColumns);
  std::vector<double> x = std::move(Abscissa);
  std::vector<TColumnGroup> groups;
  std::vector<THeadingKind> kinds;
  for (size_t c = 0; c < n; ++c) {
    if (!curve(c)) continue;
    TColumnGroup g;
    g.X = &x;
    g.Values = {&cols[c]};
    if (phase[c] >= 0) g.Values.push_back(&cols[static_cast<size_t>(phase[c])]);
    g.Name = HeadingCurveName(items[c + 1]);
    g.Named = true;
    groups.push_back(std::move(g));
    // the heading as if it stood over these columns alone
    THeadingKind k = h;
    k.Impedance = q[c].Kind == cq_Impedance;
    k.Phase = phase[c] >= 0;
    k.PhaseRadian = k.Phase && q[static_cast<size_t>(phase[c])].Radian;
    k.RealImaginary = k.GroupDelay = k.Coherence = false;
    k.Decibel = q[c].Decibel;
    k.LevelType = q[c].LevelType;
    k.ValueUnit = q[c].Kind == cq_Percent ? ut_Prozent : q[c].ValueUnit;
    kinds.push_back(std::move(k));
  }
  SplitGroups(groups);
  Settings->Heading = kinds[0];
  for (size_t g = 1; g < kinds.size(); ++g) SplitOff[g - 1]->Settings->Heading = kinds[g];
  if (!left.empty()) {
    std::string names;
    for (const size_t c : left) names += (names.empty() ? "" : ", ") + items[c + 1];
    Note("Columns of other quantities left out: " + names);
  }
  return true;
}

namespace {

// "ER DI", "Sound Power DI", "DI offset", "Directivity Index": a difference of two levels.
bool NamesDirectivityIndex(const std::string& Name) {
  std::vector<std::string> words(1);
  for (const char c : Name) {
    if (std::isalpha(static_cast<unsigned char>(c)))
      words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (!words.back().empty())
      words.emplace_back();
  }
  if (std::find(words.begin(), words.end(), "di") != words.end()) return true;
  const auto at = std::find(words.begin(), words.end(), "directivity");
  return at != words.end() && at + 1 != words.end() && at[1] == "index";
}

}  // namespace

void TWekDataSetText::SplitDirectivityIndices() {
  const TWekCtrlImport& s = *Settings;
  const THeadingKind& h = s.ColumnHeading();
  const size_t n = ValueColumns.size();
  // levels in dB (or in no unit) over a frequency, nothing set by settings
  const bool levels = h.Decibel || h.LevelType >= 0 || h.ValueUnit == ut_SCI;
  if (!FUnderHeading || n < 1 || static_cast<int32_t>(n) != ColumnCount || ColumnNames.size() != n ||
      PointCount < 2 || ColumnBase || FSepAbscissaRead || s.DatedAbscissa || !h.FrequencyAbscissa || !levels ||
      h.Phase || h.Impedance || h.RealImaginary || !h.Angles.empty() || s.IsKeyGiven(wk_Data_Format) ||
      s.IsKeyGiven(wk_Data_LevelType) || s.IsKeyGiven(wk_Data_BaseUnit))
    return;
  std::vector<size_t> others, indices;
  for (size_t c = 0; c < n; ++c) (NamesDirectivityIndex(ColumnNames[c]) ? indices : others).push_back(c);
  if (indices.empty()) return;
  // levels in dB, of no level type: whatever the levels beside them are
  THeadingKind k = h;
  k.Decibel = true;
  k.LevelType = -1;
  k.ValueUnit = ut_SCI;
  k.PlainMagnitude = k.GroupDelay = k.Coherence = false;
  if (others.empty()) {
    // indices alone (a scanner's export of one curve of the set)
    Settings->Heading = std::move(k);
    Note("Directivity indices read in dB of no level type: " + std::to_string(indices.size()));
    return;
  }
  // The indices keep their names and the column order; the levels stay this data set.
  const std::vector<std::string> names = std::move(ColumnNames);
  std::vector<std::vector<double>> cols = std::move(ValueColumns);
  std::vector<double> x = std::move(Abscissa);
  std::vector<TColumnGroup> groups(2);
  for (size_t g = 0; g < 2; ++g) {
    groups[g].X = &x;
    for (const size_t c : g == 0 ? others : indices) groups[g].Values.push_back(&cols[c]);
  }
  SplitGroups(groups);
  const auto name = [&names](TWekDataSetText& Set, const std::vector<size_t>& Columns) {
    Set.CurveNames.clear();
    Set.ColumnNames.clear();
    for (const size_t c : Columns) Set.ColumnNames.push_back(names[c]);
    Set.CheckColumnNames();
  };
  name(*this, others);
  name(*SplitOff[0], indices);
  SplitOff[0]->Settings->Heading = std::move(k);
  Note("Directivity indices read as a data set of their own: " + std::to_string(indices.size()));
}

void TWekDataSetText::LeaveOutLastColumnsWithoutValues() {
  // A magnitude exported with its phase column all "N/A" or "nan": the points keep the values
  // they have instead of all being dropped for the one they lack.
  int32_t left = 0;
  while (!ColumnBase && ColumnCount >= 2 && static_cast<int32_t>(ValueColumns.size()) == ColumnCount) {
    const std::vector<double>& last = ValueColumns.back();
    const auto end = last.begin() + std::min<std::ptrdiff_t>(PointCount, static_cast<std::ptrdiff_t>(last.size()));
    if (std::any_of(last.begin(), end, [](double V) { return V != InvalidNumberValue; })) break;
    ValueColumns.pop_back();
    if (ColumnNames.size() > ValueColumns.size()) ColumnNames.resize(ValueColumns.size());
    --ColumnCount;
    ColumnCapacity = ColumnCount;
    ++left;
  }
  if (left > 0) Note("Columns without any value left out: " + std::to_string(left));
}

void TWekDataSetText::ResolveMissingCells(bool Invalid) {
  if (!FMissingCells) return;
  const double to = Invalid ? InvalidNumberValue : 0.0;
  for (double& x : Abscissa)
    if (x == MissingCellValue) x = InvalidNumberValue;
  for (auto& col : ValueColumns)
    for (double& v : col)
      if (v == MissingCellValue) v = to;
}

int32_t TWekDataSetText::OwnAbscissaPeriod() const {
  const TWekCtrlImport& s = *Settings;
  const size_t n = ValueColumns.size();
  if (ColumnBase || FSepAbscissaRead || s.DatedAbscissa || s.Interpreter.SkipFirstColumn || PointCount < 2 || n < 3 ||
      (s.IsKeyGiven(wk_Data_Format) && IsComplexFormat(s.Data.Format)))
    return 0;
  const auto missing = [](double V) { return V == MissingCellValue || V == InvalidNumberValue; };
  // An abscissa column: rising over the cells it has, which end with it.
  const auto abscissaLike = [&](const double* X) {
    int32_t have = 0;
    double last = 0.0;
    for (int32_t i = 0; i < PointCount; ++i) {
      if (missing(X[i])) continue;
      if (have > 0 && !(X[i] > last)) return false;
      last = X[i];
      ++have;
    }
    return have >= 2;
  };
  const auto lower = [](std::string T) {
    for (char& c : T) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return T;
  };
  const THeadingKind& h = s.ColumnHeading();
  const std::vector<std::string> items =
      FUnderHeading && h.Texts ? HeadingColumns(h.Texts->Line, n + 1) : std::vector<std::string>();
  for (const size_t p : {size_t{2}, size_t{3}}) {
    if (n % p != p - 1) continue;
    const size_t groups = (n + 1) / p;
    bool rising = abscissaLike(Abscissa.data());
    for (size_t g = 1; g < groups && rising; ++g) rising = abscissaLike(ValueColumns[g * p - 1].data());
    if (!rising) continue;
    // The heading names each group's abscissa as the first one ("X", "Y", "X", "Y")...
    bool named = !items.empty() && !items[0].empty();
    for (size_t c = 1; c <= n && named; ++c) named = (lower(items[c]) == lower(items[0])) == (c % p == 0);
    if (named) return static_cast<int32_t>(p);
    // ... or some group's cells end before the others'.
    if (p != 2 || !items.empty()) continue;
    int32_t ends[2] = {PointCount, 0};
    for (size_t g = 0; g < groups; ++g) {
      const double* X = g == 0 ? Abscissa.data() : ValueColumns[g * p - 1].data();
      const double* Y = ValueColumns[g * p].data();
      int32_t end = PointCount;
      while (end > 0 && missing(X[end - 1]) && missing(Y[end - 1])) --end;
      ends[0] = std::min(ends[0], end);
      ends[1] = std::max(ends[1], end);
    }
    if (ends[0] < ends[1]) return 2;
  }
  return 0;
}

void TWekDataSetText::SplitGroups(const std::vector<TColumnGroup>& Groups) {
  const int32_t count = PointCount;
  // Group G into Set: the rows where it has a value, an empty abscissa among them invalid.
  const auto fill = [count](TWekDataSetText& Set, const TColumnGroup& G) {
    std::vector<double> x;
    std::vector<std::vector<double>> values(G.Values.size());
    for (int32_t i = 0; i < count; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (std::all_of(G.Values.begin(), G.Values.end(), [k](const std::vector<double>* V) { return (*V)[k] == MissingCellValue; }))
        continue;
      x.push_back((*G.X)[k] == MissingCellValue ? InvalidNumberValue : (*G.X)[k]);
      for (size_t c = 0; c < values.size(); ++c) {
        const double v = (*G.Values[c])[k];
        values[c].push_back(v == MissingCellValue ? InvalidNumberValue : v);
      }
    }
    Set.Abscissa = std::move(x);
    Set.ValueColumns = std::move(values);
    Set.PointCount = Set.Capacity = static_cast<int32_t>(Set.Abscissa.size());
    Set.ColumnCount = Set.ColumnCapacity = static_cast<int32_t>(G.Values.size());
    Set.ColumnNames.assign(G.Named ? G.Values.size() : 0, std::string());
    if (G.Named) Set.ColumnNames[0] = G.Name;
    Set.CurveNames.clear();
    if (!G.Named) Set.CurveNames.push_back(G.Name);
    Set.CheckColumnNames();
  };
  SplitOff.clear();
  for (size_t g = 1; g < Groups.size(); ++g) {
    auto set = std::make_unique<TWekDataSetText>(Settings->Files, Settings->DataSetNo);
    set->Settings->Assign(*Settings, true);
    set->SplitFromPrevious = true;
    fill(*set, Groups[g]);
    SplitOff.push_back(std::move(set));
  }
  fill(*this, Groups[0]);
}

bool TWekDataSetText::ColumnsEndApart() const {
  const TWekCtrlImport& s = *Settings;
  const size_t n = ValueColumns.size();
  // A spreadsheet's table, where some row left a cell empty (a row that just ends early keeps
  // 0 in the cells it does not reach).
  if (!FPositioned || n < 2 || ColumnBase || FSepAbscissaRead || s.DatedAbscissa || s.IsKeyGiven(wk_Data_Format))
    return false;
  // A level beside its phase, the parts of complex values, a directivity table's angles: such
  // columns belong together (so may the even columns of a table without heading).
  const THeadingKind& h = s.ColumnHeading();
  if (h.Phase || h.RealImaginary || !h.Angles.empty()) return false;
  if (n % 2 == 0) {
    // levels above 0 beside a column reaching 0 or below are read as level and phase
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (size_t c = 0; c < 2; ++c)
      for (int32_t i = 0; i < PointCount; ++i)
        if (const double v = ValueColumns[c][static_cast<size_t>(i)]; v != MissingCellValue && v != InvalidNumberValue)
          lo[c] = std::min(lo[c], v);
    if (lo[0] > 0.0 && lo[1] <= 0.0) return false;
  }
  for (int32_t i = 0; i < PointCount; ++i) {
    size_t have = 0;
    for (const auto& col : ValueColumns) have += col[static_cast<size_t>(i)] != MissingCellValue;
    if (have != 0 && have != n) return true;
  }
  return false;
}

void TWekDataSetText::SplitColumns() {
  const size_t n = ValueColumns.size();
  ColumnNames.resize(n);
  CheckColumnNames();
  std::vector<TColumnGroup> list(n);
  for (size_t c = 0; c < n; ++c) {
    // named by its heading where the headings tell the curves apart, else by number as before
    const std::string heading = HeadingName(static_cast<int32_t>(c));
    list[c].Named = !heading.empty();
    list[c].Name = list[c].Named ? heading : ShortenPath(Settings->SourceName()) + ", " + std::to_string(c + 1);
  }
  std::vector<std::vector<double>> cols = std::move(ValueColumns);
  std::vector<double> x = std::move(Abscissa);
  for (size_t c = 0; c < n; ++c) {
    list[c].X = &x;
    list[c].Values = {&cols[c]};
  }
  SplitGroups(list);
  Note("Columns of different lengths, read as data sets of their own: " + std::to_string(n));
}

void TWekDataSetText::SplitOwnAbscissae(int32_t Period) {
  const size_t p = static_cast<size_t>(Period), groups = (ValueColumns.size() + 1) / p;
  // The names of the groups: a line above the heading naming each, the heading's names of
  // their first value columns where these differ, else the source and the group's number.
  std::vector<std::string> names(groups);
  const THeadingKind& h = Settings->ColumnHeading();
  if (FUnderHeading && h.Texts && !h.Texts->Above.empty())
    if (std::vector<std::string> above = NamesOverGroups(h.Texts->Above, groups, p); !above.empty())
      names = std::move(above);
  if (names[0].empty() && ColumnNames.size() == ValueColumns.size()) {
    std::vector<std::string> own(groups);
    for (size_t g = 0; g < groups; ++g) own[g] = ColumnNames[g * p];
    std::vector<std::string> sorted = own;
    std::sort(sorted.begin(), sorted.end());
    if (std::find(own.begin(), own.end(), std::string()) == own.end() &&
        std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
      names = std::move(own);
  }
  // named groups as a heading names curves (the file's name before), the others by number
  const bool named = !names[0].empty();
  if (!named)
    for (size_t g = 0; g < groups; ++g) names[g] = ShortenPath(Settings->SourceName()) + ", " + std::to_string(g + 1);
  std::vector<std::vector<double>> cols = std::move(ValueColumns);
  std::vector<double> first = std::move(Abscissa);
  std::vector<TColumnGroup> list(groups);
  for (size_t g = 0; g < groups; ++g) {
    list[g].X = g == 0 ? &first : &cols[g * p - 1];
    for (size_t c = 0; c + 1 < p; ++c) list[g].Values.push_back(&cols[g * p + c]);
    list[g].Name = names[g];
    list[g].Named = named;
  }
  SplitGroups(list);
  Note("Groups of columns with abscissae of their own, read as data sets of their own: " + std::to_string(groups));
}

int32_t TWekDataSetText::LineNoOf(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(LineObjects.size()) ? LineObjects[static_cast<size_t>(Index)].LineId()
                                                                        : -1;
}

template <class Pred>
void TWekDataSetText::RemoveLines(int32_t First, int32_t Last, Pred Remove) {
  size_t out = static_cast<size_t>(First);
  for (int32_t i = First; i <= Last; ++i) {
    if (Remove(LineObjects[static_cast<size_t>(i)])) continue;
    if (out != static_cast<size_t>(i)) LineObjects[out] = std::move(LineObjects[static_cast<size_t>(i)]);
    ++out;
  }
  LineObjects.erase(LineObjects.begin() + static_cast<std::ptrdiff_t>(out),
                    LineObjects.begin() + static_cast<std::ptrdiff_t>(Last) + 1);
}

void TWekDataSetText::ReadSeparateAbscissa() {
  if (!HasAbscissaIdentifiers()) return;
  int32_t first = -1, last = -1;
  FindBlock(static_cast<TWekBlockSet>(IdentifierFlags & 3), LineObjects, first, last);
  if (first < 0 || last < 0 || last < first)
    throw Exception(Settings->DecorateMessage("Error with separate abscissa block-identifiers.", -1));
  int64_t n = 0;
  for (int32_t i = first; i <= last; ++i)
    if (LineObjects[static_cast<size_t>(i)].HasNumbers()) n += LineObjects[static_cast<size_t>(i)].ValueCount();
  AllocAbscissa(n);
  size_t k = 0;
  for (int32_t i = first; i <= last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.HasNumbers()) continue;
    for (int32_t v = 0; v < l.ValueCount(); ++v)
      Abscissa[k++] = ReadValue(l, v);
  }
  RemoveLines(first, last, [](const TWekLineStrings& l) { return l.HasNumbers(); });
  FSepAbscissaRead = true;
}

void TWekDataSetText::DataRange(int32_t& First, int32_t& Last) const {
  if (HasDataIdentifiers()) {
    FindBlock(static_cast<TWekBlockSet>(IdentifierFlags & 12), LineObjects, First, Last);
    if (First < 0 || Last < 0 || Last < First)
      throw Exception(Settings->DecorateMessage("Error with data block-identifiers.", -1));
  } else {
    First = 0;
    Last = static_cast<int32_t>(LineObjects.size()) - 1;
  }
}

void TWekDataSetText::RefuseListOfSettings(int32_t First, int32_t Last) const {
  const TWekCtrlImport& s = *Settings;
  if (s.Reader || FSepAbscissaRead || s.Interpreter.SkipFirstColumn || s.IsKeyGiven(wk_Data_Format)) return;
  if (FastWidth > 0 && FastEnd > static_cast<size_t>(std::max(FastSkip, 0))) return;  // rows of numbers alone
  int32_t rows = 0, firstRow = First;
  double next = 0.0;
  std::string words;  // those of the first row, for the message
  bool between = false;  // some row holds words between its numbers
  for (int32_t i = First; i <= Last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.StartsWithData()) continue;
    const TWekNumValue& v0 = l.Value(0);
    if (v0.Kind != ik_Number || v0.Invalid || (rows == 0 && v0.Value != 0.0 && v0.Value != 1.0) ||
        (rows > 0 && v0.Value != next))
      return;
    if (rows == 0) firstRow = i;
    next = v0.Value + 1.0;
    const int32_t lastValue = l.Value(l.ValueCount() - 1).Column;
    bool worded = false;
    for (int32_t k = 0; k < l.ItemCount(); ++k) {
      const TWekStringAttachment a = l.Attachment(k);
      const std::string_view item = l.Item(k);
      if (a.Kind != ik_Text || a.Column <= v0.Column || NamesUnitOnly(item) || IsNoValueMark(item) ||
          IsNonFiniteNumberText(item))
        continue;
      worded = true;
      between = between || a.Column < lastValue;
      if (rows == 0 && words.size() < 40) words += (words.empty() ? "" : " ") + std::string(item);
    }
    if (!worded) return;
    ++rows;
  }
  if (rows < 2 || !between) return;
  throw Exception(s.DecorateMessage("No response: the rows are numbered and hold words between their numbers (\"" +
                                        words + "\"), as a list of settings does.",
                                    LineNoOf(firstRow)));
}

void TWekDataSetText::ReadColumns() {
  int32_t first = 0, last = -1;
  DataRange(first, last);
  RefuseListOfSettings(first, last);
  const TWekInterpreterRec& in = Settings->Interpreter;
  int64_t q = 0;
  int32_t r = 0, firstData = -1;
  // Cells of a spreadsheet's rows left empty keep the cells after them in their columns: the
  // columns where any data line has a value are the table's, and a row's values go to them by
  // the column each stood in (only where some row leaves one out).
  std::vector<int32_t> rank;
  for (int32_t i = first; i <= last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.StartsWithData()) continue;
    if (q == 0) firstData = l.LineId();
    ++q;
    r = std::max(r, l.ValueCount());
    for (int32_t v = 0; v < l.ValueCount(); ++v) {
      const size_t c = static_cast<size_t>(l.Value(v).Column);
      if (c >= rank.size()) rank.resize(c + 1, -1);
      rank[c] = 0;
    }
  }
  const int64_t tokenised = q;
  const size_t rows = FastWidth > 0 ? FastColumns[0].size() : 0;
  const size_t fastBegin = std::min(rows, static_cast<size_t>(std::max(FastSkip, 0)));
  const size_t fastEnd = std::clamp(FastEnd, fastBegin, rows);
  if (FastWidth > 0) {
    q += static_cast<int64_t>(fastEnd - fastBegin);
    r = std::max(r, FastWidth);
    if (rank.size() < static_cast<size_t>(FastWidth)) rank.resize(static_cast<size_t>(FastWidth), -1);
    std::fill(rank.begin(), rank.begin() + FastWidth, 0);
  }
  int32_t occupied = 0;
  for (int32_t& k : rank)
    if (k == 0) k = occupied++;
  // A row leaves a cell empty where a value stands after a gap, or where its last cells (ended
  // by a separator, no text) are empty in columns other rows fill.
  std::vector<int32_t> below(rank.size() + 1, 0);  // columns of the table before column k
  for (size_t k = 0; k < rank.size(); ++k) below[k + 1] = below[k] + (rank[k] >= 0 ? 1 : 0);
  bool positioned = false;
  for (int32_t i = first; i <= last && !positioned; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.StartsWithData()) continue;
    for (int32_t v = 0; v < l.ValueCount() && !positioned; ++v)
      positioned = rank[static_cast<size_t>(l.Value(v).Column)] != v;
    const size_t cells = std::min(static_cast<size_t>(std::max(l.CellCount(), 0)), rank.size());
    positioned = positioned || (l.HasEmptyCells() && l.ValueCount() < below[cells]);
  }
  if (positioned) r = occupied;
  FPositioned = FMissingCells = positioned;
  const int32_t width = r;
  if (in.SkipFirstRow && q > 0) --q;
  if (in.SkipFirstColumn) --r;
  const bool sep = FSepAbscissaRead;
  if (!sep) --r;
  const int32_t at = LineNoOf(first);
  if (sep && q != PointCount)
    throw Exception(Settings->DecorateMessage("Number of abscissa points does not fit number of values.", at));
  if (r <= 0) throw Exception(Settings->DecorateMessage("Missing ordinate values.", at));
  const int32_t s0 = in.SkipFirstColumn ? 1 : 0;
  // Whether every abscissa is a date (the direct rows hold numbers only).
  bool dated = !sep && q > 0 && (FastWidth == 0 || fastEnd == fastBegin);
  if (FastWidth > 0 && !in.SkipFirstRow && !positioned && tokenised == static_cast<int64_t>(fastBegin + (rows - fastEnd)) &&
      q <= INT32_MAX && TokenisedRowsMatchFastColumns(first, last, fastBegin, fastEnd)) {
    // The block's data lines are the direct rows alone: their columns become the arrays.
    const size_t c0 = static_cast<size_t>(s0) + (sep ? 0u : 1u);
    if (!sep) Abscissa = std::move(FastColumns[static_cast<size_t>(s0)]);
    CurveNames.clear();
    DatedCurveNames.clear();
    ValueColumns.clear();
    ValueColumns.resize(static_cast<size_t>(r));
    for (size_t c = 0; c < static_cast<size_t>(r); ++c) ValueColumns[c] = std::move(FastColumns[c0 + c]);
    PointCount = Capacity = static_cast<int32_t>(q);
    ColumnCount = ColumnCapacity = r;
    dated = false;
  } else {
    if (!sep) AllocAbscissa(q);
    AllocColumns(r);
    bool skip = in.SkipFirstRow;
    size_t p = 0;
    // A value at position Pos of the table's columns, in point P.
    const auto place = [&](int32_t Pos, double Value, size_t P) {
      if (Pos < s0) return;
      if (!sep && Pos == s0) {
        Abscissa[P] = Value;
        return;
      }
      const int32_t c = Pos - s0 - (sep ? 0 : 1);
      if (c < r) ValueColumns[static_cast<size_t>(c)][P] = Value;
    };
    // The direct rows come right after line FastAfterLine.
    bool fastDone = FastWidth == 0;
    const auto fastRows = [&] {
      fastDone = true;
      for (size_t k = fastBegin; k < fastEnd; ++k) {
        if (skip) {
          skip = false;
          continue;
        }
        if (p >= static_cast<size_t>(Capacity)) break;
        if (positioned) {
          for (int32_t c = 0; c < r; ++c) ValueColumns[static_cast<size_t>(c)][p] = MissingCellValue;
          if (!sep) Abscissa[p] = MissingCellValue;
          for (int32_t v = 0; v < FastWidth; ++v) place(rank[static_cast<size_t>(v)], FastColumns[static_cast<size_t>(v)][k], p);
          ++p;
          continue;
        }
        int32_t v = s0, c = 0;
        if (!sep && v < FastWidth) Abscissa[p] = FastColumns[static_cast<size_t>(v++)][k];
        else if (!sep) Abscissa[p] = InvalidNumberValue;
        for (; v < FastWidth && c < r; ++v, ++c) ValueColumns[static_cast<size_t>(c)][p] = FastColumns[static_cast<size_t>(v)][k];
        FMissingCells = FMissingCells || c < r;
        for (; c < r; ++c) ValueColumns[static_cast<size_t>(c)][p] = MissingCellValue;
        ++p;
      }
    };
    for (int32_t i = first; i <= last; ++i) {
      const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
      if (!l.StartsWithData()) continue;
      if (skip) {
        skip = false;
      } else if (p < static_cast<size_t>(Capacity) && positioned) {
        // every cell of the table empty until the row gives it
        for (int32_t c = 0; c < r; ++c) ValueColumns[static_cast<size_t>(c)][p] = MissingCellValue;
        if (!sep) Abscissa[p] = MissingCellValue;
        bool datedRow = false;
        for (int32_t v = 0; v < l.ValueCount(); ++v) {
          const int32_t pos = rank[static_cast<size_t>(l.Value(v).Column)];
          place(pos, ReadValue(l, v), p);
          if (!sep && pos == s0) datedRow = l.Value(v).Kind == ik_Date || l.Value(v).Kind == ik_DateTime;
        }
        dated = dated && datedRow;
        ++p;
      } else if (p < static_cast<size_t>(Capacity)) {
        int32_t v = s0, c = 0;
        if (!sep && v < l.ValueCount()) {
          Abscissa[p] = ReadValue(l, v);
          dated = dated && (l.Value(v).Kind == ik_Date || l.Value(v).Kind == ik_DateTime);
          ++v;
        } else if (!sep) {
          Abscissa[p] = InvalidNumberValue;
          dated = false;
        }
        for (; v < l.ValueCount() && c < r; ++v, ++c) ValueColumns[static_cast<size_t>(c)][p] = ReadValue(l, v);
        FMissingCells = FMissingCells || c < r;
        for (; c < r; ++c) ValueColumns[static_cast<size_t>(c)][p] = MissingCellValue;
        ++p;
      }
      if (!fastDone && l.LineId() == FastAfterLine) fastRows();
    }
    if (!fastDone) fastRows();
  }
  FastColumns.clear();
  FastColumns.shrink_to_fit();
  FastWidth = 0;
  Settings->DatedAbscissa = dated;
  RemoveLines(first, last, [](const TWekLineStrings& l) { return l.StartsWithData(); });
  NameColumnsFromHeading(firstData, width);
}

namespace {

// Whether a head line reads as a row of short titles, not as remarks: cells parted by a tab, a
// comma or a run of blanks (one blank parts the words of a remark), no blank after a comma or
// semicolon (prose), no colon, "=", "?" or "!", no date, time or fraction ("2024-05-01", "12:30",
// "1/6"), no cell of more than four words or ending in a full stop, and no label of a setting
// first ("Device,Analyser 1").
bool TitlesNotRemarks(std::string_view Line) {
  if (Line.find_first_of("\t,") == std::string_view::npos && Line.find("  ") == std::string_view::npos)
    return false;
  std::string label;
  for (const char c : Line.substr(0, std::min(Line.find_first_of("\t,"), Line.find("  ")))) {
    if (c != '"' && c != ' ') label += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const char* l : {"date", "time", "device", "name", "title", "comment", "comments", "note", "notes", "operator",
                        "source", "channel", "channels", "smoothing", "unit", "units", "mic", "microphone", "distance",
                        "version", "model", "serial", "type", "mode", "file", "measurement", "project", "user",
                        "author", "created", "program", "software"})
    if (label == l) return false;
  const auto digit = [](char C) { return C >= '0' && C <= '9'; };
  for (size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == ':' || c == '=' || c == '?' || c == '!') return false;
    if ((c == ',' || c == ';') && i + 1 < Line.size() && Line[i + 1] == ' ') return false;
    if ((c == '-' || c == '/') && i > 0 && i + 1 < Line.size() && digit(Line[i - 1]) && digit(Line[i + 1]))
      return false;
  }
  size_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i <= Line.size(); ++i) {
    const char c = i < Line.size() ? Line[i] : '\t';
    if (c == '\t' || c == ',' || c == ';') {
      size_t e = i;
      while (e > 0 && (Line[e - 1] == ' ' || Line[e - 1] == '"')) --e;
      if (e > 0 && Line[e - 1] == '.') return false;
      words = 0;
      inWord = false;
    } else if (c == ' ') {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      if (++words > 4) return false;
    }
  }
  return true;
}

}  // namespace

void TWekDataSetText::NameColumnsFromHeading(int32_t FirstDataLine, int32_t Width) {
  ColumnNames.clear();
  const THeadingKind& h = Settings->ColumnHeading();
  FUnderHeading = h.Texts && FirstDataLine >= 0 && h.DataLine == FirstDataLine;
  if (!FUnderHeading || ColumnCount <= 0 || ColumnCount > Width || (ColumnCount == Width && !FSepAbscissaRead))
    return;
  const std::vector<std::string> items = HeadingColumns(h.Texts->Line, static_cast<size_t>(Width));
  if (items.empty()) return;
  // The columns before the values: a skipped one, the abscissa. A column headed as the abscissa
  // is, or with a unit alone, names no curve.
  const size_t first = static_cast<size_t>(Width - ColumnCount);
  const std::string absc = FSepAbscissaRead || first == 0 ? std::string() : HeadingCurveName(items[first - 1]);
  ColumnNames.resize(static_cast<size_t>(ColumnCount));
  for (size_t c = 0; c < ColumnNames.size(); ++c) {
    std::string name = HeadingCurveName(items[first + c], h.NamedColumns);
    if (name != absc) ColumnNames[c] = std::move(name);
  }
  // A heading of quantities and units alone (or names that columns share, "DI [dB]" twice) under
  // a row of names, one a value column ("On Axis,Listening Window,..." or ",On Axis,..." over
  // "Frequency [Hz],SPL [dB],SPL [dB],...", a spreadsheet's title row over its units row): the
  // names name the curves. Two only right over a units row that heads both alike, and where they
  // read as titles: a head line of two remarks looks the same ("Measured 2024-05-01, mic 2"), and
  // the last line of a block of settings ("Device,Analyser 1") stands apart.
  // (told by the whole headings: a level and its phase share a name, "Woofer SPL,Woofer Phase")
  std::unordered_map<std::string_view, size_t> uses;
  for (size_t c = 0; c < ColumnNames.size(); ++c)
    if (!ColumnNames[c].empty()) ++uses[items[first + c]];
  bool anyOwn = false;
  for (size_t c = 0; c < ColumnNames.size() && !anyOwn; ++c)
    anyOwn = !ColumnNames[c].empty() && uses[items[first + c]] == 1;
  if (ColumnCount < 2 || h.Texts->Above.empty() || anyOwn ||
      (ColumnCount == 2 && (items[first] != items[first + 1] || !h.Texts->AboveAdjacent ||
                            !TitlesNotRemarks(h.Texts->Above))))
    return;
  // One title a pair of a level and its phase, right over their heading and read as titles ("On
  // Axis,Listening Window" over "Frequency,SPL,Phase,SPL,Phase"), not as remarks: the pairs' names.
  // (Words that single blanks separate title no column of such pairs: "Woofer near field test" is a remark.)
  bool levelPhasePairs = ColumnCount >= 4 && ColumnCount % 2 == 0;
  for (size_t c = 0; c < static_cast<size_t>(ColumnCount) && levelPhasePairs; ++c)
    levelPhasePairs = (ColumnQuantity(items[first + c]).Kind == cq_Phase) == (c % 2 != 0);
  std::string_view line = h.Texts->Above;
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);  // (blanks that align the titles)
  if (levelPhasePairs && line.find_first_of("\t,") == std::string_view::npos &&
      line.find("  ") == std::string_view::npos)
    return;
  if (levelPhasePairs && h.Texts->AboveAdjacent && TitlesNotRemarks(line)) {
    const size_t pairs = static_cast<size_t>(ColumnCount) / 2;
    const std::vector<std::string> titles = HeadingColumns(line, pairs);
    std::vector<std::string> names(titles.empty() ? 0 : static_cast<size_t>(ColumnCount));
    for (size_t k = 0; k < titles.size() && !names.empty(); ++k) {
      std::string name = HeadingCurveName(titles[k], true);
      if (name.empty() || StartsNumber(name) || name.find(';') != std::string::npos ||
          std::find(names.begin(), names.end(), name) != names.end())
        names.clear();
      else
        names[2 * k] = std::move(name);
    }
    if (!names.empty()) {
      ColumnNames = std::move(names);
      return;
    }
  }
  for (const size_t w : {static_cast<size_t>(Width), static_cast<size_t>(ColumnCount)}) {
    const std::vector<std::string> above = HeadingColumns(h.Texts->Above, w);
    if (above.empty()) continue;
    std::vector<std::string> names;
    for (size_t c = w - static_cast<size_t>(ColumnCount); c < w; ++c) {
      std::string name = HeadingCurveName(above[c], true);
      // (a ";" in a name: the cells of a semicolon line that stayed a comment)
      if (name.empty() || StartsNumber(name) || name.find(';') != std::string::npos ||
          std::find(names.begin(), names.end(), name) != names.end())
        break;
      names.push_back(std::move(name));
    }
    if (names.size() == static_cast<size_t>(ColumnCount)) {
      ColumnNames = std::move(names);
      return;
    }
  }
  // Titles over pairs of value columns, each over its pair's first (",On Axis,,Listening Window," over
  // "Frequency,SPL,Phase,SPL,Phase", a spreadsheet's row): they name the pairs' first columns.
  line = h.Texts->Above;
  if (ColumnCount < 4 || ColumnCount % 2 != 0 || line.find_first_of("\t,") == std::string::npos) return;
  std::vector<std::string> cells;
  for (size_t w = static_cast<size_t>(Width); w > 0 && cells.empty(); --w) cells = HeadingColumns(line, w);
  if (!cells.empty() && cells[0].empty()) cells.erase(cells.begin());  // over the abscissa
  if (cells.empty() || cells.size() > static_cast<size_t>(ColumnCount)) return;
  cells.resize(static_cast<size_t>(ColumnCount));
  std::vector<std::string> names(cells.size());
  for (size_t c = 0; c < cells.size(); ++c) {
    if (c % 2 != 0) {
      if (!cells[c].empty()) return;
      continue;
    }
    names[c] = HeadingCurveName(cells[c], true);
    if (names[c].empty() || StartsNumber(names[c]) || names[c].find(';') != std::string::npos ||
        std::count(names.begin(), names.end(), names[c]) > 1)
      return;
  }
  ColumnNames = std::move(names);
}

bool TWekDataSetText::TokenisedRowsMatchFastColumns(int32_t First, int32_t Last, size_t FastBegin,
                                                    size_t FastEnd) const {
  size_t k = 0;
  const size_t rows = FastColumns[0].size();
  for (int32_t i = First; i <= Last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.StartsWithData()) continue;
    if (l.ValueCount() != FastWidth || k >= rows) return false;
    for (int32_t v = 0; v < FastWidth; ++v) {
      const TWekNumValue& x = l.Value(v);
      const double d = FastColumns[static_cast<size_t>(v)][k];
      if (x.Invalid || std::memcmp(&x.Value, &d, sizeof d) != 0) return false;
    }
    if (++k == FastBegin) {
      if (l.LineId() != FastAfterLine) return false;
      k = FastEnd;
    }
  }
  return k == rows;
}

bool TWekDataSetText::ReadsSamples() const {
  // Nothing that a control file or the file itself gives says how to read it: no data format
  // (nor a known export's), no column skipped, no abscissa of its own, no single-column mode.
  const TWekCtrlImport& s = *Settings;
  if (FSepAbscissaRead || s.HeadKind == HeadKindRecognised || s.IsKeyGiven(wk_Data_Format) ||
      s.Interpreter.SkipFirstColumn || FastWidth > 1)
    return false;
  int32_t first = 0, last = -1;
  DataRange(first, last);
  const int32_t after = s.Heading.SamplesAfterLine;
  // "Freq,SPL" over rows "20,": pairs whose values were left empty, no column of samples (a
  // head that only names the sampling, "# 48 kHz, 24 bit", names no values)
  const THeadingKind& h = s.Heading;
  const bool overAbscissa = (h.FrequencyAbscissa || h.TimeAbscissa) &&
                            (h.Decibel || h.LevelType >= 0 || h.Impedance || h.Phase || h.ValueUnit != ut_SCI);
  bool any = FastWidth == 1 && !FastColumns[0].empty();
  for (int32_t i = first; i <= last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (l.LineId() <= after || !l.StartsWithData()) continue;
    if (l.ValueCount() != 1 || l.Value(0).Kind != ik_Number || (overAbscissa && l.HasEmptyCells())) return false;
    any = true;
  }
  return any;
}

void TWekDataSetText::ReadSamples() {
  TWekCtrlImport& s = *Settings;
  ReadSingleColumn(0, s.Heading.SamplesAfterLine);
  const double dt = s.Heading.SampleInterval;
  if (dt > 0.0 && (!s.IsKeyGiven(wk_Data_Domain) || s.Data.DataKind.Domain == dom_Time)) {
    // Samples of a time signal: the derivation takes the abscissa as time, as for a time heading.
    const double t0 = s.Heading.SampleStart;
    for (int32_t i = 0; i < PointCount; ++i) Abscissa[static_cast<size_t>(i)] = t0 + static_cast<double>(i) * dt;
    s.Heading.TimeAbscissa = true;
    s.Heading.AbscissaScale = 1.0;
  }
  const int64_t announced = s.Heading.SampleCount;
  if (announced >= 0 && announced != PointCount)
    Note("Number of samples announced in the head: " + std::to_string(announced) +
         ", read: " + std::to_string(PointCount));
}

void TWekDataSetText::ReadSingleColumn() { ReadSingleColumn(Settings->Interpreter.SingleColDataType, -1); }

void TWekDataSetText::ReadSingleColumn(int32_t Mode, int32_t AfterLine) {
  int32_t first = 0, last = -1;
  DataRange(first, last);
  while (first <= last && LineObjects[static_cast<size_t>(first)].LineId() <= AfterLine) ++first;
  const TWekInterpreterRec& in = Settings->Interpreter;
  const int32_t mode = Mode;  // 0 AutoAbsc, 1 FirstDelta, 2 JustAbsc
  // The rows read directly (see ReadColumns) come right after line FastAfterLine, row by row.
  const size_t rows = FastWidth > 0 ? FastColumns[0].size() : 0;
  const size_t fastBegin = std::min(rows, static_cast<size_t>(std::max(FastSkip, 0)));
  const size_t fastEnd = std::clamp(FastEnd, fastBegin, rows);
  int64_t n = static_cast<int64_t>(fastEnd - fastBegin) * FastWidth;
  size_t dataLines = 0;
  for (int32_t i = first; i <= last; ++i) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(i)];
    if (!l.StartsWithData()) continue;
    if (!(dataLines == 0 && in.SkipFirstRow)) n += l.ValueCount();
    ++dataLines;
  }
  if (mode == 1) --n;
  if (n <= 0) throw Exception(Settings->DecorateMessage("Missing ordinate values.", LineNoOf(first)));
  if (mode == 0 && !in.SkipFirstRow && FastWidth == 1 && n == static_cast<int64_t>(rows) &&
      dataLines == fastBegin + (rows - fastEnd) && TokenisedRowsMatchFastColumns(first, last, fastBegin, fastEnd)) {
    // The samples read directly are all there is: their array becomes the column itself.
    FreeArrays();
    AllocAbscissa(n, false);  // written whole right here: no zeros first
    for (size_t k = 0; k < rows; ++k) Abscissa.push_back(static_cast<double>(k));
    CurveNames.clear();
    DatedCurveNames.clear();
    ValueColumns.resize(1);
    ValueColumns[0] = std::move(FastColumns[0]);
    ColumnCount = ColumnCapacity = 1;
    FastColumns.clear();
    FastWidth = 0;
    RemoveLines(first, last, [](const TWekLineStrings& l) { return l.StartsWithData(); });
    return;
  }
  FreeArrays();
  AllocAbscissa(n);
  AllocColumns(1);
  std::vector<double>& col = ValueColumns[0];
  bool skip = in.SkipFirstRow, haveDelta = false;
  double delta = 0.0;
  size_t i = 0;
  const auto take = [&](double x) {
    if (i >= static_cast<size_t>(Capacity)) return;
    if (mode == 1 && !haveDelta) {
      delta = x;
      haveDelta = true;
      return;
    }
    if (mode == 0) {
      Abscissa[i] = static_cast<double>(i);
      col[i] = x;
    } else if (mode == 1) {
      Abscissa[i] = static_cast<double>(i) * delta;
      col[i] = x;
    } else {
      Abscissa[i] = x;
      col[i] = 0.0;
    }
    ++i;
  };
  bool fastDone = FastWidth == 0;
  const auto fastRows = [&] {
    fastDone = true;
    for (size_t k = fastBegin; k < fastEnd; ++k)
      for (int32_t v = 0; v < FastWidth; ++v) take(FastColumns[static_cast<size_t>(v)][k]);
  };
  for (int32_t k = first; k <= last; ++k) {
    const TWekLineStrings& l = LineObjects[static_cast<size_t>(k)];
    if (!l.StartsWithData()) continue;
    if (skip)
      skip = false;
    else
      for (int32_t v = 0; v < l.ValueCount(); ++v) take(ReadValue(l, v));
    if (!fastDone && l.LineId() == FastAfterLine) fastRows();
  }
  if (!fastDone) fastRows();
  FastColumns.clear();
  FastColumns.shrink_to_fit();
  FastWidth = 0;
  RemoveLines(first, last, [](const TWekLineStrings& l) { return l.StartsWithData(); });
}

// ---------------------------------------------------------------- all blocks

bool IsUtf16TextFile(const std::string& FileName) {
  // Only a regular file: opening a fifo would wait for a writer.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return false;
  std::ifstream in(FileName, std::ios::binary);
  char head[2] = {};
  return in && in.read(head, 2) && HasUtf16ByteOrderMark(std::string_view(head, 2));
}

std::vector<std::unique_ptr<TWekDataSetText>> ReadTextDataSets(TWekTextFile& File, bool ReadValues) {
  std::vector<std::unique_ptr<TWekDataSetText>> out;
  const bool commandOnly = File.Settings->IsResetCommandOnly();
  for (int32_t b = 0; b < File.BlockCount; ++b) {
    auto ds = std::make_unique<TWekDataSetText>(File.Settings->Files, b);
    ds->Settings->Assign(*File.Settings, false);
    ds->Settings->Reader = File.Settings->Reader;
    ds->Settings->FileInfo->Assign(*File.Settings->FileInfo);
    ds->Settings->HeadKind = File.Settings->HeadKind;
    File.TakeBlock(b, *ds);
    ds->ParseSettings();
    if (!ReadValues) {
      out.push_back(std::move(ds));
      continue;
    }
    if (!commandOnly) {
      ds->ReadTextData();
      ds->Finish();
    }
    ds->Convert();
    std::vector<std::unique_ptr<TWekDataSetText>> more = std::move(ds->SplitOff);
    out.push_back(std::move(ds));
    for (auto& m : more) {
      m->Finish();
      m->Convert();
      out.push_back(std::move(m));
    }
  }
  return out;
}

}  // namespace kelo
