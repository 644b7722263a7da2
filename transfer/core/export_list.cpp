#include "transfer/core/export_list.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/core/errors.h"
#include "foundation/files/safesave.h"

namespace kelo {

namespace {

TExportClipboard* gClipboard = nullptr;

constexpr const char* kCRLF = "\r\n";

}  // namespace

void SetExportClipboard(TExportClipboard* Clipboard) { gClipboard = Clipboard; }
TExportClipboard* ExportClipboard() { return gClipboard; }

// ---------------------------------------------------------------- list

void TWekExportList::Add(std::string Text, int32_t Kind, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  FLines.emplace_back(std::move(Text), std::move(Block), SetNo, Kind);
}

void TWekExportList::AddSeparator(bool Force) {
  if (!Force && !FLines.empty() && FLines.back().IsSeparator()) return;
  Add(" ", lk_Separator, -1, nullptr);
}

void TWekExportList::AddIdentifier() { Add(StreamDataIdentLE, lk_Identifier, -1, nullptr); }
void TWekExportList::AddHeaderLine(const std::string& Text) { Add(Text, lk_HeaderKey, -1, nullptr); }
void TWekExportList::AddSetLine(const std::string& Text, int32_t SetNo) { Add(Text, lk_BlockText, SetNo, nullptr); }
void TWekExportList::AddAbscissaLine(const std::string& Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  Add(Text, lk_Abscissa, SetNo, std::move(Block));
}
void TWekExportList::AddDataLine(const std::string& Text, int32_t SetNo, std::unique_ptr<TWekBytes> Block) {
  Add(Text, lk_Data, SetNo, std::move(Block));
}

int32_t TWekExportList::MaxSetNumber() const {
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

const TWekBytes* TWekExportList::FindBlock(int32_t SetNo, int32_t Kind) const {
  for (const auto& l : FLines)
    if (l.LineKind == Kind && l.SetNo == SetNo) return l.LineBlock.get();
  return nullptr;
}

void TWekExportList::WriteToStream(TWekBytes& Out) const {
  AppendStreamString(Out, IdentifierText(), false);
  AppendStreamString(Out, HeaderText(), false);
  const int32_t last = MaxSetNumber();
  // One pass to index the sets keeps large exports linear.
  std::vector<std::string> texts(static_cast<size_t>(last) + 1);
  std::vector<const TWekBytes*> absc(static_cast<size_t>(last) + 1, nullptr), data(absc);
  std::vector<bool> abscSeen(absc.size(), false), dataSeen(absc.size(), false);
  for (const auto& l : FLines) {
    if (l.SetNo < 1) continue;
    const auto n = static_cast<size_t>(l.SetNo);
    if (l.LineKind == lk_BlockText) {
      texts[n].append(l.LineText).append(kCRLF);
    } else if (l.LineKind == lk_Abscissa && !abscSeen[n]) {
      abscSeen[n] = true;
      absc[n] = l.LineBlock.get();
    } else if (l.LineKind == lk_Data && !dataSeen[n]) {
      dataSeen[n] = true;
      data[n] = l.LineBlock.get();
    }
  }
  for (size_t n = 1; n < texts.size(); ++n) {
    if (!texts[n].empty()) AppendStreamString(Out, texts[n], false);
    if (absc[n]) Out.insert(Out.end(), absc[n]->begin(), absc[n]->end());
    if (data[n]) Out.insert(Out.end(), data[n]->begin(), data[n]->end());
  }
}

std::string TWekExportList::GetText() const {
  std::string s;
  for (const auto& l : FLines)
    if (!l.HasBlock()) s.append(l.LineText).append(kCRLF);
  return s;
}

void TWekExportList::SaveTextFile(const std::string& FileName) const { SaveFileSafely(FileName, GetText()); }

void TWekExportList::SaveStreamFile(const std::string& FileName) const {
  const TWekBytes b = StreamBytes();
  SaveFileSafely(FileName, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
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

// Rewrites the exponent of a to_chars scientific text ("e+03") to "E+003".
void AppendSci(std::string& Out, const char* First, const char* Last) {
  const char* e = static_cast<const char*>(std::memchr(First, 'e', static_cast<size_t>(Last - First)));
  if (!e) {
    Out.append(First, Last);
    return;
  }
  Out.append(First, e);
  Out.push_back('E');
  const char* p = e + 1;
  Out.push_back(*p == '-' ? '-' : '+');
  if (*p == '-' || *p == '+') ++p;
  const auto digits = Last - p;
  for (auto i = digits; i < 3; ++i) Out.push_back('0');
  Out.append(p, Last);
}

void StripZeros(char* First, char*& Last) {
  if (!std::memchr(First, '.', static_cast<size_t>(Last - First))) return;
  while (Last > First && Last[-1] == '0') --Last;
  if (Last > First && Last[-1] == '.') --Last;
}

}  // namespace

void AppendNumberText(std::string& Out, double Value, int32_t NumFormat, int32_t Width, int32_t Prec) {
  if (Prec < 1 || Prec > 40 || Width < 0 || Width > 1000 || (NumFormat != 0 && NumFormat != 1)) {
    Out.append("xxx");
    return;
  }
  char buf[128];
  char* last = buf;
  const size_t start = Out.size();
  if (!std::isfinite(Value)) {
    Out.append(std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF"));
  } else if (NumFormat == 1) {
    auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, Prec - 1);
    if (r.ec != std::errc()) {
      Out.append("xxx");
      return;
    }
    AppendSci(Out, buf, r.ptr);
  } else {
    // Decide by the decimal exponent after rounding to Prec digits.
    auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, Prec - 1);
    if (r.ec != std::errc()) {
      Out.append("xxx");
      return;
    }
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
    int exp = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp);
    if (Value != 0.0 && (exp >= Prec || exp < -5)) {
      // Scientific: mantissa without trailing zeros.
      char* m = buf;
      char* mEnd = const_cast<char*>(e);
      StripZeros(m, mEnd);
      Out.append(m, mEnd);
      AppendSci(Out, e, r.ptr);
    } else {
      const int decimals = std::max(0, Prec - 1 - exp);
      auto f = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, decimals);
      if (f.ec != std::errc()) {
        Out.append("xxx");
        return;
      }
      last = f.ptr;
      StripZeros(buf, last);
      if (last - buf == 2 && buf[0] == '-' && buf[1] == '0') Out.append("0");
      else Out.append(buf, last);
    }
  }
  const size_t len = Out.size() - start;
  if (len < static_cast<size_t>(Width)) Out.insert(start, static_cast<size_t>(Width) - len, ' ');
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
  if (Count < 0 || Count > std::numeric_limits<int32_t>::max() / size) throw EIntOverflow();
  AppendStreamInt32(Out, static_cast<int32_t>(Count * size), false);
}

// ---------------------------------------------------------------- formats

std::string ExportFormatCaption(int32_t Format) {
  switch (Format) {
    case ef_Text: return "Kelo text format";
    case ef_Stream: return "Kelo binary stream format";
    case ef_MatLab: return "MatLab script";
    case ef_Plain: return "Plain text (numbers only)";
    default: return {};
  }
}

std::string ExportFormatFilter(int32_t Format) {
  if (Format < 0 || Format >= ExportFormatCount) return {};
  const std::string ext = ExportPrefs().Extension[static_cast<size_t>(Format)];
  return ExportFormatCaption(Format) + " (*." + ext + ")|*." + ext;
}

std::vector<std::pair<int32_t, std::string>> ExportFormatList(uint32_t HiddenMask) {
  std::vector<std::pair<int32_t, std::string>> r;
  for (int32_t f = 0; f < ExportFormatCount; ++f)
    if ((HiddenMask & (1u << f)) == 0) r.emplace_back(f, ExportFormatCaption(f));
  return r;
}

}  // namespace kelo
