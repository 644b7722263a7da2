// The stored block of a balloon window's page (balloon document windows in
// projects and forms): the balloon list, the four graphs' blocks, the curve
// stamps, the scan and Rms settings, the range flags and the splitter percents.
#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "foundation/stream/streamer.h"
#include "graph/axes/qaxis.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
QApplication& app() { return OffscreenApp([] { InstallXAxisFactory(); }); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app();
  TForm_BallonGraph form(nullptr, true);
  form.resize(320, 240);
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    form.LoadFromStream(s, (size & 1) != 0);
  } catch (const Exception&) {
  }
  // Whatever was read, the form finds its curves, rebuilds its views and stores again.
  form.AfterLoad((size & 1) != 0);
  form.DataChanged();
  form.NotifyGraphsChanged();
  TQStreamer out = TQStreamer::CreateInMemory();
  form.SaveToStream(out);
  return 0;
}
