#include "foundation/ui/sysinfo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QString>
#include <QSysInfo>
#include <cstdint>
#include <fstream>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"

namespace kelo {

namespace {

// Virtual memory the process maps now (bytes), from /proc/self/statm.
uint64_t mappedBytes() {
  std::ifstream in("/proc/self/statm");
  uint64_t pages = 0;
  if (!(in >> pages)) return 0;
  const long size = sysconf(_SC_PAGE_SIZE);
  return pages * static_cast<uint64_t>(size > 0 ? size : 4096);
}

uint64_t addressSpaceBytes() {
  struct rlimit rl {};
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) return rl.rlim_cur;
  return uint64_t(1) << 47;  // user address space of x86-64 and arm64 Linux
}

}  // namespace

std::string GetWindowsVersionText() {
  const QString product = QSysInfo::prettyProductName();
  const QString kernel = QSysInfo::kernelType();
  const QString version = QSysInfo::kernelVersion();
  if (product.isEmpty() && version.isEmpty()) return "(unknown)";
  std::string s = product.toStdString();
  if (!kernel.isEmpty() || !version.isEmpty()) {
    std::string k = kernel.toStdString();
    if (!k.empty()) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
    s += (s.empty() ? "" : " ") + std::string("(") + k + (k.empty() ? "" : " ") + version.toStdString() + ")";
  }
  return s;
}

std::string GetMemoryStatusText() {
  const uint64_t total = addressSpaceBytes();
  const uint64_t used = mappedBytes();
  const uint64_t freeSpace = total > used ? total - used : 0;
  return std::to_string(BytesToMB(freeSpace)) + " / " + std::to_string(BytesToMB(PhysicalMemoryBytes())) + " MBytes";
}

std::string GetSystemInfoText() {
  TFileVersionNumbers v;
  GetFileVersionNumbers(v);
  std::string s = ProgramIdentity().ProgramName + " " + FileVersionText(v, true) + "\n";
  s += "System: " + GetWindowsVersionText() + "\n";
  s += "Memory: " + GetMemoryStatusText() + "\n";
  return s;
}

}  // namespace kelo
