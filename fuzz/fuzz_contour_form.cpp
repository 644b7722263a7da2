// The stored block of a contour page's form (contour document windows in
// projects and forms): the three graphs' blocks, the cut positions, the view
// settings of any version and the view type.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_contour/window/contour_form.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InstallXAxisFactory(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  TForm_ContourGraph form(nullptr, true);
  form.resize(320, 240);
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    form.LoadFromStream(s, (size & 1) != 0);
  } catch (const Exception&) {
  }
  // Whatever was read, the form finds its curves, makes its cuts and stores again.
  form.AfterLoad((size & 1) != 0);
  form.RefreshContour();
  TQStreamer out = TQStreamer::CreateInMemory();
  form.SaveToStream(out);
  return 0;
}
