/*
 * Wraps one dlopen handle, which the object owns and closes; each failed load leaves its reason as
 * text.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace kelo::platform {

bool TDynamicLibrary::Open(const std::string& Path) {
  // The old library goes first, so a refused path also leaves nothing open and earlier Symbol
  // addresses must be dropped.
  Close();
  FError.clear();
  if (Path.empty() || Path[0] != '/') {
    FError = "not an absolute path: " + Path;
    return false;
  }
  // RTLD_LOCAL keeps the library's names out of the program's own lookups.
  FHandle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    const char* e = ::dlerror();
    FError = e ? e : "unknown error";
    return false;
  }
  return true;
}

void TDynamicLibrary::Close() {
  if (FHandle) ::dlclose(FHandle);
  FHandle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* Name) const {
  if (!FHandle || !Name) return nullptr;
  return ::dlsym(FHandle, Name);
}

}  // namespace kelo::platform
