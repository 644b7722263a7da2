// Text files loaded into a memo (import control text, a graph's notes): UTF-8 or
// Windows-1252, any line ends. Plain ASCII lines must come back unchanged.
#include <QPlainTextEdit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/ui/textfiles.h"
#include "fuzz/fuzz_tempfile.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  OffscreenApp();
  static QPlainTextEdit* memo = new QPlainTextEdit;
  const std::string& path = fuzz::WriteTempFile("memo_text", data, size);
  try {
    LoadMemoFromFile(memo, path);
  } catch (const Exception&) {
    return 0;
  }
  const std::string in(reinterpret_cast<const char*>(data), size);
  bool plain = true;
  for (unsigned char c : in) plain = plain && ((c >= 0x20 && c < 0x7f) || c == '\n');
  if (plain) {
    std::string want = in;
    if (!want.empty() && want.back() == '\n') want.pop_back();
    if (memo->toPlainText().toStdString() != want) std::abort();
  }
  return 0;
}
