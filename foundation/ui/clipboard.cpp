#include "foundation/ui/clipboard.h"

#include <QString>
#include <vector>

#include "foundation/core/errors.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

bool ClipboardToStream(uint32_t Format, TStream& Stream) {
  std::vector<uint8_t> data;
  if (!platform::GetClipboardBytes(Format, data)) return false;
  if (!data.empty()) Stream.Write(data.data(), static_cast<int64_t>(data.size()));
  Stream.SetPosition(0);
  return true;
}

void StreamToClipboard(uint32_t Format, TStream& Stream) {
  const int64_t size = Stream.GetSize();
  if (size <= 0) return;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  Stream.SetPosition(0);
  const int64_t got = Stream.Read(data.data(), size);
  // A stream shorter than it claims would put garbage on the clipboard.
  if (got != size) throw EYDSystem(1561);
  platform::SetClipboardBytes(Format, data.data(), data.size());
}

void TextToClipboard(const std::string& Text) {
  if (Text.empty()) return;
  platform::SetClipboardText(Text);
}

std::string RtfEscape(const std::string& Utf8) {
  std::string out;
  for (const QChar ch : QString::fromStdString(Utf8)) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x80) {
      out += static_cast<char>(u);
    } else if (u >= 0x80) {
      out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
    }
  }
  return out;
}

std::string PlainTextToRtf(const std::string& Utf8) {
  std::string body;
  size_t start = 0;
  while (start <= Utf8.size()) {
    size_t end = Utf8.find('\n', start);
    if (end == std::string::npos) end = Utf8.size();
    std::string line = Utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    body += RtfEscape(line) + "\\par\n";
    start = end + 1;
  }
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n" + body + "}";
}

}  // namespace kelo
