// RTF from the clipboard and from files: the reader, then what is done with
// the document it gives (plain text, stored form, RTF again, painting).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>

#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_reader.h"
#include "graph/richtext/rtf_writer.h"
#include "fuzz/warm_fonts.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp(fuzz::WarmFonts);
  const std::string rtf(reinterpret_cast<const char*>(data), size);
  TRichDocument doc;
  TRVReadWarnings w = 0;
  if (!LoadRichDocumentFromRTF(rtf, doc, w)) return 0;
  doc.PlainText();
  TRichDocument again;
  again.LoadFromBytes(doc.SaveToBytes(), w);
  LoadRichDocumentFromRTF(SaveRichDocumentAsRTF(doc.Document(), doc.Style()), again, w);
  QImage img(100, 60, QImage::Format_ARGB32);
  QPainter p(&img);
  doc.Paint(p, QRectF(0, 0, 100, 60));
  return 0;
}
