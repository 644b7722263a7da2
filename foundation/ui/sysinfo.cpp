/*
 * Joins what Qt reports about the system with the program's identity, file version and memory
 * status into newline-ended lines of text.
 */
#include "foundation/ui/sysinfo.h"

#include <QString>
#include <QSysInfo>
#include <cstdint>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"

namespace kelo {


std::string GetWindowsVersionText() {
  const QString product = QSysInfo::prettyProductName();
  const QString kernel = QSysInfo::kernelType();
  const QString version = QSysInfo::kernelVersion();
  if (product.isEmpty() && version.isEmpty()) return "(unknown)";
  std::string s = product.toStdString();
  // Kernel type "linux" and version "6.1.0" add "(Linux 6.1.0)"; each separating space is left out
  // when the text before it is empty.
  if (!kernel.isEmpty() || !version.isEmpty()) {
    std::string k = kernel.toStdString();
    if (!k.empty()) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
    s += (s.empty() ? "" : " ") + std::string("(") + k + (k.empty() ? "" : " ") + version.toStdString() + ")";
  }
  return s;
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
