#pragma once
// Clipboard transfer of streams and text. The caller opens (and, as it
// wishes, empties) the clipboard around StreamToClipboard / TextToClipboard
// (platform/qt/qt_clipboard.h: OpenClipboard, EmptyClipboard, CloseClipboard).
#include <cstdint>
#include <string>

#include "foundation/stream/bytestream.h"

namespace kelo {

// The clipboard format of stream data that the data-transfer units register
// at start-up (stage DataTransfer of foundation/core/startup.h).
inline constexpr const char* KeloClipboardFormatName = "KELO_Clipboard_Data_Stream";

// When data of Format is present: Stream receives exactly its bytes and is
// rewound to 0; answers whether it was present.
bool ClipboardToStream(uint32_t Format, TStream& Stream);
// Puts the whole stream (from position 0) on the open clipboard under Format;
// an empty stream does nothing.
void StreamToClipboard(uint32_t Format, TStream& Stream);
// Puts Text on the open clipboard as plain text; an empty text does nothing.
void TextToClipboard(const std::string& Text);

}  // namespace kelo
