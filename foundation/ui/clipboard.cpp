/*
 * Copies bytes between the clipboard and a stream, and puts plain text on the clipboard, through
 * the platform layer.
 */
#include "foundation/ui/clipboard.h"

#include <vector>

#include "foundation/core/errors.h"
#include "platform/qt/qt_clipboard.h"

namespace kelo {

bool ClipboardToStream(uint32_t Format, TStream& Stream) {
  std::vector<uint8_t> data;
  if (!platform::GetClipboardBytes(Format, data)) return false;
  if (!data.empty()) Stream.Write(data.data(), static_cast<int64_t>(data.size()));
  // Writing left the position behind the data; the caller can now read from the start.
  Stream.SetPosition(0);
  return true;
}

void StreamToClipboard(uint32_t Format, TStream& Stream) {
  const int64_t size = Stream.GetSize();
  // Returning here leaves the present clipboard content alone.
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

}  // namespace kelo
