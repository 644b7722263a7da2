#pragma once
// Import plug-ins: libraries "KeloImport_*.so" in the program's folder that
// convert files of some device into one stream-data block in a work buffer the
// program provides. The host loads them at start-up (a failing one switches all
// off for the run), joins their file filters, asks which one reads a file, and
// runs the conversion with a device-settings block at the buffer's start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "transfer/core/stream_file.h"

namespace kelo {

constexpr const char* DeviceSettingsIdentifier = "KeloDeviceControlSettingsIdentifier";  // 35 characters
constexpr const char* PluginPrefix = "KeloImport_";

class TDllWux {
 public:
  // Loads and initialises the library at Path; raises with the texts of failures.
  explicit TDllWux(const std::string& Path);
  ~TDllWux();
  TDllWux(const TDllWux&) = delete;
  TDllWux& operator=(const TDllWux&) = delete;

  bool IsFileSupported(const std::string& FileName) const;
  std::string FileFilters() const;
  int32_t WorkMemSize(const std::string& FileName) const;
  int32_t ReadAndConvert(const std::string& FileName, uint8_t* Buffer, int32_t Size, int32_t& Length) const;
  std::string ErrorText(int32_t Code) const;
  const std::string& Name() const { return FName; }

 private:
  using FInit = int32_t (*)();
  using FErrorStr = const char* (*)(int32_t);
  using FFilters = int32_t (*)(char*, int32_t);
  using FSupported = int32_t (*)(const char*, int32_t*);
  using FInfo = void*;
  using FWorkSize = int32_t (*)(const char*, int32_t*);
  using FConvert = int32_t (*)(const char*, void*, int32_t, int32_t*);
  void Check(int32_t Result) const;

  std::string FName;
  platform::TDynamicLibrary FLib;
  FInit FDllInit = nullptr;
  FInit FDllFinalize = nullptr;
  FErrorStr FDllGetErrorStr = nullptr;
  FFilters FDllFileFilters = nullptr;
  FSupported FDllIsFileSupported = nullptr;
  void* FDllFileInfo = nullptr;
  FWorkSize FDllGetWorkMemSize = nullptr;
  FConvert FDllReadAndConvert = nullptr;
};

class TDllWuxHost {
 public:
  // Loads every plug-in of Folder; the first failure unloads those loaded and raises.
  explicit TDllWuxHost(const std::string& Folder);
  std::vector<std::unique_ptr<TDllWux>> Items;
};

// Creates the host from the program's folder (or Folder); a failure leaves no host and shows
// "Problems installing KeloImport_*.so (%s)". True when a host exists afterwards.
bool CreatePluginHost(const std::string& Folder = std::string());
void FreePluginHost();
int32_t PluginCount();
std::string PluginFilters(const std::string& Filter);
// The plug-in reading the file, -1 for none; raises when two claim it.
int32_t FindPlugin(const std::string& FileName);
int32_t PluginWorkMemSize(int32_t Index, const std::string& FileName);
int32_t PluginReadAndConvert(int32_t Index, const std::string& FileName, uint8_t* Buffer, int32_t Size,
                             int32_t& Length);
// The device-settings block at the start of Buffer (nothing for 34 bytes or fewer).
void WriteDeviceSettings(int32_t GraphType, int32_t LastFileCode, TWekBytes& Buffer);
// Converts one file: work buffer of the plug-in's size (checked), settings block, conversion;
// LastFileCode becomes the plug-in's result. The buffer cut to the block it wrote.
TWekBytes PluginConvert(int32_t Index, const std::string& FileName, int32_t PreSelGraphTyp, int32_t& LastFileCode);

}  // namespace kelo
