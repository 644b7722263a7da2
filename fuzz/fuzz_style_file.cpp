// Style files (".kelt") loaded into a style manager holding the default styles.
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/stream/streamer.h"
#include "fuzz/fuzz_tempfile.h"
#include "graph/style/style_manager.h"
#include "platform/qt/offscreen_app.h"

using namespace kelo;

namespace {
// Compares a style manager's serialised bytes from before the load with those after a load that
// throws. A load that succeeds is instead checked for its first new-control name and for null
// styles. The result is then copied into a second manager, which creates a layout from it.
std::vector<uint8_t> Bytes(const TStyleManager& M) {
  TQStreamer s = TQStreamer::CreateInMemory();
  M.SaveToStream(s);
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OffscreenApp();
  const std::string& path = fuzz::WriteTempFile("style_file", data, size);
  TStyleManager m(7);
  m.SetDefaults();
  m.NewControl.Names[0] = "Normal";
  // The defaults and the name are set first, because this snapshot must hold the very state the
  // load starts from.
  const std::vector<uint8_t> before = Bytes(m);
  try {
    m.LoadFromFile(path);
  } catch (const Exception&) {
    // A failed load leaves the manager as it was.
    if (Bytes(m) != before) std::abort();
    return 0;
  }
  if (m.NewControl.Names[0] != "Normal") std::abort();
  for (int32_t i = 0; i < m.Count(); ++i)
    if (m.Items(i) == nullptr) std::abort();
  TStyleManager again(7);
  again.AssignFrom(m);
  (void)again.CreateLayoutForNewControl();
  return 0;
}
