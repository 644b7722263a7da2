/*
 * Collects the lines of an export run and turns them into text or stream data for files, memory
 * and the clipboard. The adding methods all end in one private append that tags each line with a
 * kind and a set number, and the output methods choose lines by those tags. Text output keeps the
 * list order and leaves out block lines, while the binary form regroups the lines by set number.
 * ForEachStreamPart alone defines the binary layout, so the memory and file writers cannot drift
 * apart. The second half formats numbers by the export preferences and describes the formats for
 * selection lists and file dialogs.
 */
#include "transfer/core/export_list.h"

#include "foundation/core/abort.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/files/safesave.h"

namespace kelo {

namespace {

// Not owned here, and null until one is installed; CopyToClipboard does nothing in that state.
TExportClipboard* gClipboard = nullptr;

constexpr const char* kCRLF = "\r\n";

}  // namespace

void SetExportClipboard(TExportClipboard* Clipboard) { gClipboard = Clipboard; }
TExportClipboard* ExportClipboard() { return gClipboard; }

// ---------------------------------------------------------------- list

void TWekExportList::Add(std::string Text, int32_t Kind, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  // The line's constructor takes block, set number and kind in a different order from this method.
  // The last two are both integers, so swapping them would still compile.
  FLines.emplace_back(std::move(Text), std::move(Block), SetNo, Kind);
}

void TWekExportList::AddSeparator(bool Force) {
  // Only the directly preceding line counts, so an empty list still gets its separator, even as
  // the first line.
  if (!Force && !FLines.empty() && FLines.back().IsSeparator()) return;
  Add(" ", lk_Separator, -1, nullptr);
}

void TWekExportList::AddIdentifier() { Add(StreamDataIdentLE, lk_Identifier, -1, nullptr); }
void TWekExportList::AddHeaderLine(const std::string& Text) { Add(Text, lk_HeaderKey, -1, nullptr); }
void TWekExportList::AddSetLine(std::string Text, int32_t SetNo) { Add(std::move(Text), lk_BlockText, SetNo, nullptr); }
void TWekExportList::AddAbscissaLine(std::string Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  Add(std::move(Text), lk_Abscissa, SetNo, std::move(Block));
}
void TWekExportList::AddDataLine(std::string Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  Add(std::move(Text), lk_Data, SetNo, std::move(Block));
}

void TWekExportList::AddBlockWriter(int32_t Kind, int32_t SetNo, TWekBlockWriter Writer) {
  Add(" ", Kind, SetNo, nullptr);
  // Must follow the Add directly, since the writer goes to whichever line is last. It is only
  // stored here and runs when the binary form is produced.
  FLines.back().LineWriter = std::move(Writer);
}

int32_t TWekExportList::MaxSetNumber() const {
  // Starting at 0 makes the -1 of separators, identifier and header lines drop out; a list without
  // sets gives 0.
  int32_t n = 0;
  for (const auto& l : FLines) n = std::max(n, l.SetNo);
  return n;
}

std::string TWekExportList::IdentifierText() const {
  for (const auto& l : FLines)
    if (l.LineKind == lk_Identifier) return l.LineText;
  return {};
}

std::string TWekExportList::HeaderText() const {
  std::string s;
  for (const auto& l : FLines)
    if (l.LineKind == lk_HeaderKey) s.append(l.LineText).append(kCRLF);
  return s;
}

bool TWekExportList::SetText(int32_t SetNo, std::string& Text) const {
  Text.clear();
  for (const auto& l : FLines)
    if (l.LineKind == lk_BlockText && l.SetNo == SetNo) Text.append(l.LineText).append(kCRLF);
  return !Text.empty();
}

// The first line of that kind and set decides, even when it carries no block: a later line with
// one is not looked for. The line keeps ownership of the returned bytes.
const TWekBytes* TWekExportList::FindBlock(int32_t SetNo, int32_t Kind) const {
  for (const auto& l : FLines)
    if (l.LineKind == Kind && l.SetNo == SetNo) return l.LineBlock.get();
  return nullptr;
}

// Emits identifier and header as one part, then for each set in ascending number its key text,
// abscissa block and data block. A set without key lines or blocks contributes nothing, so gaps in
// the numbering are harmless. The text buffer is reused between sets, so Part must use or copy the
// bytes before it returns.
void TWekExportList::ForEachStreamPart(const std::function<void(const uint8_t*, size_t)>& Part) const {
  TWekBytes head;
  AppendStreamString(head, IdentifierText(), false);
  AppendStreamString(head, HeaderText(), false);
  Part(head.data(), head.size());
  const int32_t last = MaxSetNumber();
  // One pass to index the sets keeps large exports linear.
  std::vector<std::string> texts(static_cast<size_t>(last) + 1);
  // Indexed directly by set number, leaving slot 0 unused; data starts as a copy of the all-null
  // absc.
  std::vector<const TWekLineObj*> absc(static_cast<size_t>(last) + 1, nullptr), data(absc);
  std::vector<bool> abscSeen(absc.size(), false), dataSeen(absc.size(), false);
  for (const auto& l : FLines) {
    // Lines outside a set carry -1, which would become a huge index once converted to size_t.
    if (l.SetNo < 1) continue;
    const auto n = static_cast<size_t>(l.SetNo);
    if (l.LineKind == lk_BlockText) {
      texts[n].append(l.LineText).append(kCRLF);
    } else if (l.LineKind == lk_Abscissa && !abscSeen[n]) {
      // Marked as seen even when the line has no block, so the first line wins just as in
      // FindBlock.
      abscSeen[n] = true;
      absc[n] = l.HasBlock() ? &l : nullptr;
    } else if (l.LineKind == lk_Data && !dataSeen[n]) {
      dataSeen[n] = true;
      data[n] = l.HasBlock() ? &l : nullptr;
    }
  }
  TWekBytes text;
  for (size_t n = 1; n < texts.size(); ++n) {
    if (!texts[n].empty()) {
      text.clear();
      AppendStreamString(text, texts[n], false);
      Part(text.data(), text.size());
    }
    if (absc[n]) absc[n]->WriteBlock(Part);
    if (data[n]) data[n]->WriteBlock(Part);
  }
}

void TWekExportList::WriteToStream(TWekBytes& Out) const {
  ForEachStreamPart([&Out](const uint8_t* P, size_t N) { Out.insert(Out.end(), P, P + N); });
}

std::string TWekExportList::GetText() const {
  std::string s;
  size_t n = 0;
  // Adds up the exact length first, two extra characters a line for CR LF, so the text is built in
  // a single allocation.
  for (const auto& l : FLines)
    if (!l.HasBlock()) n += l.LineText.size() + 2;
  s.reserve(n);
  for (const auto& l : FLines)
    if (!l.HasBlock()) s.append(l.LineText).append(kCRLF);
  return s;
}

void TWekExportList::SaveTextFile(const std::string& FileName) const {
  // The lines go out in parts: a text of millions of points is not held twice.
  SaveFileSafelyFrom(FileName, [this](const TSaveWrite& Write) {
    std::string part;
    for (const auto& l : FLines) {
      if (l.HasBlock()) continue;
      part.append(l.LineText).append(kCRLF);
      // Writes about every 1 MiB and polls for an abort at the same moments; a text that stays
      // below that size is written once at the end without a poll.
      if (part.size() >= (size_t{1} << 20)) {
        PollAbort();
        Write(part);
        part.clear();
      }
    }
    if (!part.empty()) Write(part);
  });
}

void TWekExportList::SaveStreamFile(const std::string& FileName) const {
  // Small parts are gathered; large ones go to the file as they come.
  SaveFileSafelyFrom(FileName, [this](const TSaveWrite& Write) {
    std::string small;
    ForEachStreamPart([&](const uint8_t* P, size_t N) {
      PollAbort();
      const std::string_view part(reinterpret_cast<const char*>(P), N);
      if (N < 4096) {
        small.append(part);
        if (small.size() >= 65536) {
          Write(small);
          small.clear();
        }
        return;
      }
      // The gathered small parts precede this one in the stream, so they have to be written first
      // or the byte order would change.
      if (!small.empty()) {
        Write(small);
        small.clear();
      }
      Write(part);
    });
    if (!small.empty()) Write(small);
  });
}

void TWekExportList::RenderTo(bool AsStream, TExportClipboard& Sink) const {
  if (AsStream) {
    const TWekBytes b = StreamBytes();
    if (!b.empty()) Sink.SetStreamData(b);
  } else {
    const std::string t = GetText();
    if (!t.empty()) Sink.SetText(t);
  }
}

void TWekExportList::CopyToClipboard(bool AsStream) const {
  if (!gClipboard) return;
  if (AsStream) {
    const TWekBytes b = StreamBytes();
    if (!b.empty()) gClipboard->SetStreamData(b);
  } else {
    // Unlike the binary branch and RenderTo, an empty text is handed over too.
    gClipboard->SetText(GetText());
  }
}

// ---------------------------------------------------------------- number text

std::string ExportSeparator() {
  switch (ExportPrefs().ColSep) {
    case 0: return " ";
    case 1: return "\t";
    case 2: return ",";
    default: return {};
  }
}

namespace {

// Rewrites the exponent of a to_chars scientific text ("e+03") in place to "E+003";
// returns the new end. Buf must have room for two more characters.
char* FixExponent(char* First, char* Last) {
  char* e = static_cast<char*>(std::memchr(First, 'e', static_cast<size_t>(Last - First)));
  // No exponent, nothing to rewrite.
  if (!e) return Last;
  *e = 'E';
  char* p = e + 1;
  if (*p != '-' && *p != '+') {  // to_chars always writes the sign; keep the form anyway
    std::memmove(p + 1, p, static_cast<size_t>(Last - p));
    *p = '+';
    ++Last;
  }
  ++p;
  const auto digits = Last - p;
  // Pads to three digits: for "1.5e+03" the digits "03" move one place right and a zero fills the
  // gap, giving "1.5E+003". Three digits or more stay as they are.
  if (digits < 3) {
    const auto pad = 3 - digits;
    std::memmove(p + pad, p, static_cast<size_t>(digits));
    std::memset(p, '0', static_cast<size_t>(pad));
    Last += pad;
  }
  return Last;
}

char* StripZeros(char* First, char* Last) {
  // Without a decimal point the trailing zeros are significant: "100" must stay, while "1.500"
  // becomes "1.5" and "2.000" becomes "2".
  if (!std::memchr(First, '.', static_cast<size_t>(Last - First))) return Last;
  while (Last > First && Last[-1] == '0') --Last;
  if (Last > First && Last[-1] == '.') --Last;
  return Last;
}

// The number text without padding into Buf; nullptr on a formatting error.
char* FormatNumber(char* Buf, char* BufEnd, double Value, int32_t NumFormat, int32_t Prec) {
  // Handled before to_chars so that these values get fixed upper-case names in both notations.
  if (!std::isfinite(Value)) {
    const char* t = std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF");
    const size_t n = std::strlen(t);
    std::memcpy(Buf, t, n);
    return Buf + n;
  }
  // room for the exponent rewrite
  auto r = std::to_chars(Buf, BufEnd - 4, Value, std::chars_format::scientific, Prec - 1);
  if (r.ec != std::errc()) return nullptr;
  if (NumFormat == 1) return FixExponent(Buf, r.ptr);
  // General: fixed while the rounded number's exponent allows, else scientific.
  char* e = static_cast<char*>(std::memchr(Buf, 'e', static_cast<size_t>(r.ptr - Buf)));
  int exp = 0;
  // from_chars accepts a minus but no plus sign, so a plus is skipped and a minus is left in.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp);
  // The exponent comes from the rounded text, not from Value: with Prec 5, 99999.6 rounds to
  // 1.0000e+05, so exp is 5 and the result is "1E+005". At the lower end, 0.00001234 has exponent
  // -5 and still prints as fixed.
  if (Value != 0.0 && (exp >= Prec || exp < -5)) {
    char* mEnd = StripZeros(Buf, e);
    const auto expLen = r.ptr - e;
    // Closes the gap left by the stripped zeros; source and target can overlap, hence memmove.
    std::memmove(mEnd, e, static_cast<size_t>(expLen));
    return FixExponent(Buf, mEnd + expLen);
  }
  // The decimals are chosen to keep Prec significant digits: 123.456 with Prec 5 has exp 2, so two
  // decimals give "123.46".
  auto f = std::to_chars(Buf, BufEnd, Value, std::chars_format::fixed, std::max(0, Prec - 1 - exp));
  if (f.ec != std::errc()) return nullptr;
  return StripZeros(Buf, f.ptr);  // "-0" for negative zero, as the normalised form keeps its sign
}

}  // namespace

void AppendNumberText(std::string& Out, double Value, int32_t NumFormat, int32_t Width, int32_t Prec) {
  char buf[400];
  char* last = nullptr;
  // The limit on Prec keeps every result well inside buf. Width needs no room there, because the
  // padding goes straight to Out.
  if (Prec >= 1 && Prec <= 40 && Width >= 0 && Width <= 1000 && (NumFormat == 0 || NumFormat == 1))
    last = FormatNumber(buf, buf + sizeof buf, Value, NumFormat, Prec);
  if (!last) {
    Out.append("xxx");
    return;
  }
  const auto len = last - buf;
  // Width is a minimum; a longer number is written in full and the column shifts.
  if (len < Width) Out.append(static_cast<size_t>(Width - len), ' ');
  Out.append(buf, last);
}

void AppendExportNumber(std::string& Out, double Value) {
  const TExportPrefRec& p = ExportPrefs();
  AppendNumberText(Out, Value, p.NumFormat, p.NumWidth, p.NumPrec);
}

std::string ExportNumberText(double Value) {
  std::string s;
  AppendExportNumber(s, Value);
  return s;
}

std::string ExportPairText(double A, double B) {
  std::string s = ExportNumberText(A);
  s += ExportSeparator();
  AppendExportNumber(s, B);
  return s;
}

std::string ExportTripleText(double A, double B, double C) {
  std::string s = ExportPairText(A, B);
  s += ExportSeparator();
  AppendExportNumber(s, C);
  return s;
}

void WriteByteCount(int32_t Precision, int64_t Count, TWekBytes& Out) {
  int64_t size = 0;
  if (Precision == 0) size = 4;
  else if (Precision == 1) size = 8;
  else return;
  // Dividing the limit tests the product without forming it: at 8 bytes each, 268435455 numbers
  // are the most that pass. A negative count throws as well.
  if (Count < 0 || Count > std::numeric_limits<int32_t>::max() / size) throw EIntOverflow();
  AppendStreamInt32(Out, static_cast<int32_t>(Count * size), false);
}

// ---------------------------------------------------------------- formats

std::string ExportFormatCaption(int32_t Format) {
  switch (Format) {
    case ef_Text: return "Kelo - Text format";
    case ef_Stream: return "Kelo - Binary format";
    case ef_MatLab: return "MatLab - m-files (text)";
    case ef_Plain: return "Plain - Text format (just data)";
    default: return {};
  }
}

std::string ExportFormatFilter(int32_t Format) {
  // The order must follow the ef_ constants, because Format indexes both this table and the
  // extensions in the preferences.
  static const char* const kNames[ExportFormatCount] = {"Kelo text format", "Kelo binary format",
                                                        "MatLab text format", "Plain text format"};
  if (Format < 0 || Format >= ExportFormatCount) return {};
  const std::string ext = ExportPrefs().Extension[static_cast<size_t>(Format)];
  return std::string(kNames[Format]) + " (*." + ext + ")|*." + ext;
}

std::vector<std::pair<int32_t, std::string>> ExportFormatList(uint32_t HiddenMask) {
  std::vector<std::pair<int32_t, std::string>> r;
  // Bit f stands for format f: a mask of 2 hides ef_Stream and leaves 0, 2 and 3. The index
  // travels with each caption because list positions then no longer match the format numbers.
  for (int32_t f = 0; f < ExportFormatCount; ++f)
    if ((HiddenMask & (1u << f)) == 0) r.emplace_back(f, ExportFormatCaption(f));
  return r;
}

}  // namespace kelo
