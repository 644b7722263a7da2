#pragma once
// Clipboard formats as MIME types. A registered format keeps its name in the
// MIME type, lower case with blanks and underscores as "-" ("YDLib Curves" is
// "application/x-ydlib-curves"; "Rich Text Format" is "text/rtf"); the data is
// stored with its exact size.
//
// Like the classic clipboard, writing happens in a session: OpenClipboard,
// optionally EmptyClipboard, SetClipboardBytes / SetClipboardText for each
// format, CloseClipboard publishes what was set. Reading needs no session.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kelo::platform {

constexpr uint32_t CF_TEXT = 1;           // plain text ("text/plain")
constexpr uint32_t FirstRegisteredFormat = 0xC000;

// Same name, same number (names compare exactly). An empty name gives 0.
uint32_t RegisterClipboardFormat(const std::string& name);
std::string ClipboardFormatName(uint32_t format);  // "" when unknown
QString ClipboardFormatMime(uint32_t format);      // "" when unknown

bool OpenClipboard();   // false when a session is already open
void EmptyClipboard();  // the session starts from nothing
void CloseClipboard();  // publishes the session's data (when anything changed)
bool ClipboardIsOpen();

bool IsClipboardFormatAvailable(uint32_t format);
// The data of Format, exactly as stored; false when absent.
bool GetClipboardBytes(uint32_t format, std::vector<uint8_t>& data);
// Inside a session: sets the data of Format (replacing earlier data of it).
bool SetClipboardBytes(uint32_t format, const void* data, size_t size);
bool SetClipboardText(const std::string& utf8);
std::string GetClipboardText();

}  // namespace kelo::platform
