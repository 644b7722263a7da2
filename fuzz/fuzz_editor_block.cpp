// The document editor window's stored block (projects, forms): the window
// block, then file name, sizing, document identifier and bytes, page set-up
// and editor style.
#include <QApplication>
#include <cstdint>

#include "app/editor/editor_form.h"
#include "foundation/core/errors.h"
#include "foundation/stream/streamer.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  OffscreenApp();
  TForm_Editor w(nullptr, cm_Loading);
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    w.LoadFromStream(s, (size & 1) != 0);
    w.AfterLoad(false);
  } catch (const Exception&) {
  }
  // Whatever was read is stored again.
  TQStreamer out = TQStreamer::CreateInMemory();
  w.SaveToStream(out);
  return 0;
}
