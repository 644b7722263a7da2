// Import control text as typed or loaded into the control-text editors: the line
// scanner of the styler, and the styler itself over a document (byte offsets of
// the scanner turned into character positions).
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/qt/offscreen_app.h"
#include "transfer/ui/ctrl_styler.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  OffscreenApp();
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != '\n') continue;
    const std::string_view line(text.data() + start, i - start);
    int32_t end = 0;
    for (const TIcfToken& t : ScanIcfLine(line)) {
      // Stretches lie inside the line, in order, without overlap.
      if (t.Start < end || t.Length <= 0 || static_cast<size_t>(t.Start + t.Length) > line.size()) std::abort();
      end = t.Start + t.Length;
    }
    start = i + 1;
  }
  QTextDocument doc;
  TMemoStyler_IC styler;
  styler.Attach(&doc);
  doc.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  styler.rehighlight();
  TMemoStyler_IC probe;
  bool show = false;
  probe.BeforeAutoCompletion(text.substr(0, 256), show);
  std::vector<std::string> list;
  probe.GetAutoCompletionList("", list);
  std::string entry = "x";
  probe.InsertAutoCompletionEntry(entry);
  return 0;
}
