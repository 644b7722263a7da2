// Project and form files as a whole: the envelope (headed, a foreign stream
// followed by a project, the older identifiers), the project block of every
// version with document windows of all kinds, the tree, the views, picture
// and style settings; the same bytes also as a form file.
#include <cstdint>

#include "fuzz/fuzz_tempfile.h"
#include "fuzz/project_fuzz_main.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return 0;
  fuzz::EnsureProjectFuzzApp();
  const std::string& path = fuzz::WriteTempFile("project", data, size);
  // One window for all inputs (building it costs far more than a read): a new
  // project before each input must leave nothing of the one before.
  static fuzz::TFuzzMain& main = *new fuzz::TFuzzMain;
  main.Filer().NewProject();
  main.Filer().OpenProject(path);
  main.OpenFormFile(path);
  // Whatever was read saves again.
  TQStreamer s = TQStreamer::CreateInMemory();
  main.Filer().SaveProject(s);
  return 0;
}
