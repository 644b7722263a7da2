#pragma once
// What the converters of the device-file plug-in share: result codes and their texts, the
// device file, the settings block the program writes at the start of the work buffer, the
// output stream over that buffer and the head of the stream-data block.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/files/inifile.h"
#include "foundation/stream/bytestream.h"

namespace kelo::devices {

// Result codes of the exports; negative values are errors.
enum : int32_t {
  dr_Ok = 0,
  dr_OpenFile = -1,
  dr_CharBuffer = -2,
  dr_Memory = -3,
  dr_MemSize = -4,
  dr_Convert = -5,
};
// The text of a result code; "" for 0, "Unknown error occured." for codes without a text.
const char* DllErrorText(int32_t Code);

// A file that cannot be converted; the conversion fails with dr_Convert.
class EDeviceConvert : public Exception {
 public:
  using Exception::Exception;
};
// A file that exists but cannot be opened or read.
class EDeviceOpen : public Exception {
 public:
  using Exception::Exception;
};

// True when Path names an existing regular file.
bool DeviceFileExists(const std::string& Path);

// A device file open for reading; others may read and write it meanwhile. Reads are
// positioned, so nothing depends on a file position.
class TDeviceFile {
 public:
  // Raises EDeviceOpen when the file cannot be opened or is not a regular file.
  explicit TDeviceFile(const std::string& Path);
  ~TDeviceFile();
  TDeviceFile(const TDeviceFile&) = delete;
  TDeviceFile& operator=(const TDeviceFile&) = delete;

  int64_t Size() const { return FSize; }
  // Reads up to Count bytes at Pos; the number read (less at the end of the file).
  // A read error raises EDeviceOpen.
  int64_t ReadAt(int64_t Pos, void* Buffer, int64_t Count) const;
  // Reads exactly Count bytes at Pos; anything less raises EDeviceConvert.
  void ReadExactAt(int64_t Pos, void* Buffer, int64_t Count) const;

 private:
  int FHandle = -1;
  int64_t FSize = 0;
};

// The settings text of the block, as an in-memory ini store (sections and keys
// compare without regard to case).
class TDeviceSettings {
 public:
  void LoadFromText(const std::string& Text);
  int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;
  // Stored as an integer: any value other than 0 is true.
  bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;

 private:
  std::vector<TIniFile::TSectionPairs> FSections;
};

constexpr const char* DeviceSettingsIdentifier = "KeloDeviceControlSettingsIdentifier";  // 35 characters
constexpr int32_t MaxDeviceSettingsText = 1000000;

// The settings block at the start of a work buffer of Size bytes: nothing is read from a
// buffer of 34 bytes or fewer, and a block of another identifier leaves the store empty.
// A settings text beyond its limit or beyond the buffer raises EDeviceConvert.
void LoadDeviceSettings(const uint8_t* Buffer, int64_t Size, TDeviceSettings& Settings);

struct DeviceGeneralSettings {
  int32_t PreSelGraphTyp = 0;  // 3: main curves only
  int32_t LastFileCode = 0;    // the previous file's result; 1 starts a new graph
};
DeviceGeneralSettings ReadGeneralSettings(const TDeviceSettings& Settings);

// Writes into a buffer it does not own: bytes that would pass its end are counted but not
// written, so the final position tells how large a buffer the output needs.
class TDeviceOutput : public TStream {
 public:
  TDeviceOutput(uint8_t* Buffer, int64_t Size) : FBuffer(Buffer), FSize(Size) {}
  int64_t Read(void*, int64_t) override { return 0; }
  void Write(const void* Buffer, int64_t Count) override;
  int64_t GetPosition() const override { return FPos; }
  void SetPosition(int64_t Pos) override { FPos = Pos < 0 ? 0 : Pos; }
  int64_t GetSize() const override { return FSize; }
  void SetSize(int64_t) override {}
  bool Overflowed() const { return FPos > FSize; }

 private:
  uint8_t* FBuffer;
  int64_t FSize;
  int64_t FPos = 0;
};

// Device and number-format names of the stream header.
enum : int32_t { dev_Unknown = 0, dev_Clio_10 = 1 };
enum : int32_t { nf_Double = 0, nf_Single = 1 };
const char* DeviceName(int32_t Device);
const char* NumFormatName(int32_t Format);

// The plug-in's own file name without folder ("" when it cannot be found) and its version.
std::string PluginFileName();
std::string PluginVersionText();

// The identifier and the header lines of a stream-data block.
void WriteDeviceStreamHeader(TStream& Out, int32_t Device, int32_t NumFormat);

// Number text of the info lines: shortest form with at most 15 significant digits and "."
// whatever the process locale.
std::string DeviceNumberText(double X);

}  // namespace kelo::devices
