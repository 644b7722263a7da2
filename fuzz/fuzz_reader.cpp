// Measurement files of other firms' systems through the reader library: detection, the
// information texts, the set-up record and the data record, for every domain. The first
// input byte picks the file's extension (detection depends on it), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fuzz/fuzz_tempfile.h"
#include "importers/reader/tests/fixture_writer.h"
#include "importers/reader/tolu_exports.h"
#include "transfer/core/reader_abi.h"

namespace {

namespace abi = kelo::reader_abi;
using kelo::tolu::fixture::kFuzzExtensions;

// One temporary file per extension, removed at exit.
struct TempFiles {
  std::map<std::string, std::string> Paths;
  ~TempFiles() {
    for (auto& [ext, path] : Paths) std::remove(path.c_str());
  }
  const std::string& For(const std::string& Ext) {
    auto it = Paths.find(Ext);
    if (it != Paths.end()) return it->second;
    std::string name = kelo::fuzz::TempFolder() + "/kelo_fuzz_reader_XXXXXX" + Ext;
    const int fd = ::mkstemps(name.data(), static_cast<int>(Ext.size()));
    if (fd >= 0) ::close(fd);
    return Paths.emplace(Ext, name).first->second;
  }
};

volatile double gSink = 0;

void Touch(void* Rec) {
  if (!Rec) return;
  const auto* p = static_cast<const uint8_t*>(Rec);
  int32_t n = 0, m = 0;
  std::memcpy(&n, p + abi::DataPoints, 4);
  std::memcpy(&m, p + abi::DataCurves, 4);
  const double* x = nullptr;
  const double* v = nullptr;
  std::memcpy(&x, p + abi::DataX, sizeof x);
  std::memcpy(&v, p + abi::DataValues, sizeof v);
  const int d = p[abi::DataValueKind];
  if (n <= 0 || m <= 0 || (d != 1 && d != 2) || !v) std::abort();  // a record always holds data
  double s = 0;
  for (int64_t i = 0; i < int64_t{n} * m * d; ++i) s += v[i];
  if (x)
    for (int32_t i = 0; i < n; ++i) s += x[i];
  gSink = gSink + s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static TempFiles files;
  static const int init = InitToluDll();
  (void)init;
  const std::string ext = kFuzzExtensions[data[0] % std::size(kFuzzExtensions)];
  const std::string& path = files.For(ext);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  const char* p = path.c_str();
  ToluCheckFile(p);
  for (int32_t domain : {0, 1, 2, 3}) {
    ToluFileInfo(p, domain);
    ToluMeasInfo(p, domain);
    ToluDataInfo(p, domain);
    ToluFree(ToluGetSetup(p, domain));
    void* a = ToluReadData(p, abi::ReadWithX, domain);
    Touch(a);
    void* b = ToluReadData(p, 0, domain);
    Touch(b);
    ToluCompareFiles(a, b);
    ToluFree(a);
    ToluFree(b);
  }
  ToluGetError(p);
  return 0;
}
