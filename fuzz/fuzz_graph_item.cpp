// Stored documents holding graph items, read into a document editor: the
// document reader with the graph-item records (lines, sizes, panel blocks),
// then saving, exporting and painting what was read. An input that is not a
// document is also read as a single graph-item record.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <vector>

#include "app/editor/graph_item.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/richedit.h"
#include "graph/axes/qaxis.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rtf_writer.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {

// The editor window's part: answers the panel requests of items being read.
class Window : public QWidget {
 public:
  TQRichViewEdit* Editor;
  Window() {
    Editor = new TQRichViewEdit(this);
    SetupDocumentEditor(*Editor);
    InstallGraphItemSupport(*Editor, [] { return false; });
    resize(400, 300);
  }

 protected:
  bool event(QEvent* E) override {
    if (HandleCreatePanelMessage(E, [](int32_t Kind) { return CreateGraphPanel(Kind, clWhite, nullptr, nullptr, {}, {}); }))
      return true;
    return QWidget::event(E);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp();
  InstallXAxisFactory();
  static Window* w = new Window;
  const std::vector<uint8_t> bytes(data, data + size);
  QTextDocument& doc = *w->Editor->document();
  TRVReadWarnings warnings = 0;
  bool read = false;
  try {
    TQStreamer s = TQStreamer::CreateInMemory(bytes);
    read = LoadRichDocument(s, doc, w->Editor->Style(), warnings);
  } catch (const std::exception&) {
  }
  if (!read) {
    TGraphItemReadContext ctx;
    ctx.Editor = w->Editor;
    ctx.CreatePanel = [](int32_t Kind) { return CreateGraphPanel(Kind, clWhite, nullptr, nullptr, {}, {}); };
    try {
      if (auto item = ReadGraphItem(bytes, ctx)) {
        std::vector<uint8_t> again;
        item->WriteRecord(again);
        ReadGraphItem(again, ctx);
      }
    } catch (const std::exception&) {
    }
    return 0;
  }
  std::vector<TGraphItemRef> items;
  CollectGraphItems(*w->Editor, 0, false, &items);
  PlaceGraphPanels(*w->Editor);
  SaveRichDocumentAsRTF(doc, w->Editor->Style());
  QImage img(200, 150, QImage::Format_ARGB32);
  {
    QPainter p(&img);
    doc.drawContents(&p, QRectF(0, 0, 200, 150));
  }
  // What was read is written and read back.
  TQStreamer out = TQStreamer::CreateInMemory();
  SaveRichDocument(doc, w->Editor->Style(), out);
  out.Rewind();
  LoadRichDocument(out, doc, w->Editor->Style(), warnings);
  doc.clear();
  return 0;
}
