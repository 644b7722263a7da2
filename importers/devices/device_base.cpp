/*
 * Gives converters positioned file reads, a settings store and an output stream over a caller's
 * buffer. Settings text and output share the start of that buffer, so LoadDeviceSettings has to
 * run before anything is written through TDeviceOutput. It copies the text out first, after which
 * the buffer can be overwritten. Failures surface as EDeviceOpen for the file itself and
 * EDeviceConvert for bad content or positions.
 */
#include "importers/devices/device_base.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "kelo_version.h"

namespace kelo::devices {

// Returns string literals, so the caller has nothing to free.
const char* DllErrorText(int32_t Code) {
  switch (Code) {
    case dr_Ok: return "";
    case dr_OpenFile: return "Open data file.";
    case dr_CharBuffer: return "System error: Character buffer overflow.";
    case dr_Memory: return "System error: Memory allocation.";
    case dr_MemSize: return "System error: Getting memory size.";
    case dr_Convert: return "Reading file and converting to numbers.";
    default: return "Unknown error occured.";
  }
}

// ---------------------------------------------------------------- device file

bool DeviceFileExists(const std::string& Path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; folders, fifos and devices do
  // not.
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TDeviceFile::TDeviceFile(const std::string& Path) {
  // Not blocking: a fifo put in the file's place must not hang the import.
  FHandle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (FHandle < 0) throw EDeviceOpen(std::string("Cannot open ") + Path + ": " + std::strerror(errno));
  struct stat st {};
  // Asks the open descriptor, not the path, so type and size belong to the file actually opened
  // even if the path has been replaced meanwhile.
  if (::fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(FHandle);
    // The destructor does not run when a constructor throws, so the descriptor must be closed here
    // or it would leak.
    FHandle = -1;
    throw EDeviceOpen("Not a regular file: " + Path);
  }
  // A snapshot: if the file shrinks later, Size() stays the same and ReadExactAt reports the
  // missing bytes.
  FSize = static_cast<int64_t>(st.st_size);
}

TDeviceFile::~TDeviceFile() {
  if (FHandle >= 0) ::close(FHandle);
}

// pread may deliver fewer bytes than asked, so the loop goes on until Count is reached or a read
// returns 0 at the end of the file. A call interrupted by a signal is repeated.
int64_t TDeviceFile::ReadAt(int64_t Pos, void* Buffer, int64_t Count) const {
  if (Pos < 0 || Count < 0) throw EDeviceConvert("Invalid file position");
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::pread(FHandle, out + done, static_cast<size_t>(Count - done), static_cast<off_t>(Pos + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EDeviceOpen(std::string("Read error: ") + std::strerror(errno));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

void TDeviceFile::ReadExactAt(int64_t Pos, void* Buffer, int64_t Count) const {
  if (ReadAt(Pos, Buffer, Count) != Count) throw EDeviceConvert("The file ends inside a data block");
}

// ---------------------------------------------------------------- settings

void TDeviceSettings::LoadFromText(const std::string& Text) {
  // Drops the earlier settings, so loading an empty text empties the store.
  FSections.clear();
  ParseIniText(Text, FSections);
}

// The first matching key wins. If a section name occurs twice and the first lacks the key, the
// search goes on into the second.
int32_t TDeviceSettings::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const {
  for (const TIniFile::TSectionPairs& s : FSections) {
    if (!EqualText(s.Name, Section)) continue;
    for (const auto& [k, v] : s.Pairs)
      if (EqualText(k, Key)) return IniTextToInt(v, Default);
  }
  return Default;
}

bool TDeviceSettings::ReadBool(const std::string& Section, const std::string& Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

namespace {

// Reads a buffer the plug-in does not own, never past its end.
class TBufferReader : public TStream {
 public:
  TBufferReader(const uint8_t* Buffer, int64_t Size) : FBuffer(Buffer), FSize(Size) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t n = Count < Remaining() ? Count : Remaining();
    // SetPosition accepts positions past the end, and a count below zero would become huge in the
    // cast to size_t.
    if (n <= 0) return 0;
    std::memcpy(Buffer, FBuffer + FPos, static_cast<size_t>(n));
    FPos += n;
    return n;
  }
  void Write(const void*, int64_t) override { throw EDeviceConvert("Read-only buffer"); }
  int64_t GetPosition() const override { return FPos; }
  void SetPosition(int64_t Pos) override { FPos = Pos < 0 ? 0 : Pos; }
  int64_t GetSize() const override { return FSize; }
  void SetSize(int64_t) override { throw EDeviceConvert("Read-only buffer"); }

 private:
  const uint8_t* FBuffer;
  int64_t FSize;
  int64_t FPos = 0;
};

}  // namespace

void LoadDeviceSettings(const uint8_t* Buffer, int64_t Size, TDeviceSettings& Settings) {
  // Emptied first, so each early return below, and a damaged block, leaves no settings from
  // before.
  Settings.LoadFromText("");
  // The identifier alone has 35 characters, so a smaller buffer cannot hold it.
  if (!Buffer || Size <= 34) return;
  TBufferReader in(Buffer, Size);
  std::string ident;
  std::string text;
  try {
    ReadStreamString(in, 35, true, ident);
    if (!EqualText(ident, DeviceSettingsIdentifier)) return;
    ReadStreamString(in, MaxDeviceSettingsText, false, text);
  } catch (const EStreamReadError&) {
    // Turns a stream error into the exception type that stands for bad content.
    throw EDeviceConvert("Damaged settings block");
  }
  Settings.LoadFromText(text);
}

// Missing keys give 0, which means neither "main curves only" nor a new graph.
DeviceGeneralSettings ReadGeneralSettings(const TDeviceSettings& Settings) {
  DeviceGeneralSettings g;
  g.PreSelGraphTyp = Settings.ReadInteger("General", "PreSelGraphTyp", 0);
  g.LastFileCode = Settings.ReadInteger("General", "LastFileCode", 0);
  return g;
}

// ---------------------------------------------------------------- output

void TDeviceOutput::Write(const void* Buffer, int64_t Count) {
  // With a 100-byte buffer at position 90, writing 30 bytes copies 10 and moves the position to
  // 120, after which Overflowed() is true. Callers must test that, as nothing is raised here.
  if (Count <= 0) return;
  int64_t end = 0;
  if (__builtin_add_overflow(FPos, Count, &end)) throw EDeviceConvert("Output position overflow");
  // Once the position has reached the end, or with a null buffer, bytes are just counted.
  if (FBuffer && FPos < FSize) {
    const int64_t n = (end <= FSize ? end : FSize) - FPos;
    std::memcpy(FBuffer + FPos, Buffer, static_cast<size_t>(n));
  }
  FPos = end;
}

// ---------------------------------------------------------------- stream header

const char* DeviceName(int32_t Device) { return Device == dev_Clio_10 ? "Clio_10" : "Unknown"; }
const char* NumFormatName(int32_t Format) { return Format == nf_Single ? "Single" : "Double"; }

std::string PluginFileName() {
  // Looks up the address of this very function, so the answer is the shared object containing it
  // and not the host program.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&PluginFileName), &info) == 0 || !info.dli_fname) return "";
  return ExtractFileName(info.dli_fname);
}

std::string PluginVersionText() {
  const TFileVersionNumbers v{KELO_VERSION_MAJOR, KELO_VERSION_MINOR, KELO_VERSION_PATCH, KELO_VERSION_BUILD};
  return FileVersionText(v, true);
}

// The start and end strings named here must match the tags WriteCurveData puts around the rows;
// change them together.
void WriteDeviceStreamHeader(TStream& Out, int32_t Device, int32_t NumFormat) {
  WriteStreamString(Out, "KELO StreamData 000 1.000");
  std::string h;
  const auto line = [&h](const std::string& Key, const std::string& Value) { h += Key + "=" + Value + "\r\n"; };
  const auto quoted = [](const std::string& S) { return "\"" + S + "\""; };
  line("SourceDesc", quoted(std::string("Kelo Import Driver for ") + DeviceName(Device)));
  line("Author", quoted("Driver: " + PluginFileName()));
  line("Version", quoted(PluginVersionText()));
  line("Stream_NumFormat", NumFormatName(NumFormat));
  line("Stream_MatrixFormat", "Rows");
  line("Command", "NoInheritance");
  line("StartString_Data", "Data");
  line("EndString_Data", "Data_End");
  WriteStreamString(Out, h);
}

std::string DeviceNumberText(double X) {
  // The process locale belongs to the host: this thread formats under a C locale meanwhile.
  static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  // uselocale affects the calling thread alone. If newlocale failed, old stays null and the
  // thread's current locale is used and left in place.
  const locale_t old = c ? ::uselocale(c) : static_cast<locale_t>(nullptr);
  char buf[64];
  // The longest result has 22 characters, such as -1.23456789012345e-308, so the buffer is ample.
  // 45.0 becomes "45" and 22.5 stays "22.5".
  std::snprintf(buf, sizeof buf, "%.15g", X);
  if (old) ::uselocale(old);
  return buf;
}

}  // namespace kelo::devices
