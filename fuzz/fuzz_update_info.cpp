// The information file of the update check, as a server (or anyone between)
// sends it: read, name-tested and compared with a fixed own version.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/update/update_check.h"

using namespace kelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TFileVersionRec offered;
  std::string name, html;
  ParseUpdateInfo(text, offered, name, html);
  if (name.size() > size || html.size() > size) std::abort();
  UpdateNameMatches("Kelo", name);
  const int32_t r = CompareVersions(TFileVersionRec{1, 2, 3, 4}, offered);
  if (r < -4 || r > 4) std::abort();
  if (UpdateCompareMessage(r).empty()) std::abort();
  return 0;
}
