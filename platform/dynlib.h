#pragma once
// Run-time loading of shared libraries by absolute path (never through the
// library search path or the current folder) and lookup of their exports.
#include <string>

namespace kelo::platform {

class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  ~TDynamicLibrary() { Close(); }
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

  // Loads the library at Path, which must be absolute. False on failure, with the
  // loader's text in LastError().
  bool Open(const std::string& Path);
  void Close();
  bool IsOpen() const { return FHandle != nullptr; }
  // The address of an export, or nullptr.
  void* Symbol(const char* Name) const;
  const std::string& LastError() const { return FError; }

 private:
  void* FHandle = nullptr;
  std::string FError;
};

}  // namespace kelo::platform
