// A layout style as stored in graphs, style files and clipboard copies (base
// block, then the layout block with its parts), and the picture style.
#include <cstdint>

#include "foundation/stream/streamer.h"
#include "graph/style/graph_style_layout.h"
#include "graph/style/graph_style_picture.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    TGraphStyle_Layout style;
    style.LoadFromStream(s);
    (void)style.GetFontSizeOfGroup(fg_Header);
    TQStreamer out = TQStreamer::CreateInMemory();
    style.SaveToStream(out);
    out.Rewind();
    TGraphStyle_Layout again;
    again.LoadFromStream(out);
  } catch (const Exception&) {
  }
  try {
    TQStreamer s = TQStreamer::CreateInMemory(data, static_cast<int64_t>(size));
    TGraphStyle_Picture picture;
    picture.LoadFromStream(s);
  } catch (const Exception&) {
  }
  return 0;
}
