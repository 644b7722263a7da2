// Stored rich-text documents (annotations, documents of the editor): the
// reader, then everything done with what it read.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

#include "foundation/stream/streamer.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/rich_document.h"
#include "fuzz/warm_fonts.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp(fuzz::WarmFonts);
  TRichDocument doc;
  TRVReadWarnings w = 0;
  bool unknown = false;
  doc.LoadOrFallBack(std::vector<uint8_t>(data, data + size), "fallback", w, unknown);
  doc.PlainText();
  RebindCurveLinks(doc.Document(), [](int64_t S) -> std::optional<int64_t> {
    if (S % 2) return std::nullopt;
    return S + 1;
  });
  ResetCurveLinkExtents(doc.Document(), doc.Style());
  QImage img(120, 80, QImage::Format_ARGB32);
  QPainter p(&img);
  doc.Paint(p, QRectF(0, 0, 120, 80), 1.5, 1);
  p.end();
  // What was read is written and read back.
  TRichDocument again;
  again.LoadFromBytes(doc.SaveToBytes(), w);
  return 0;
}
