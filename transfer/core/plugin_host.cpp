/*
 * Loads import plug-ins from a folder, checks the results of their C functions, and turns one data
 * file into one block of bytes. TDllWux wraps one library and raises on negative results;
 * TDllWuxHost holds the wrappers in sorted path order, and gHost is the one host the free
 * functions share. The usual path is CreatePluginHost, FindPlugin for an index, then
 * PluginConvert, which asks for the buffer size, writes the settings block and runs the
 * conversion. An index is a position in that host's list, so it must not be kept after the host is
 * created anew or freed.
 */
#include "transfer/core/plugin_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/paths.h"
#include "foundation/text/strings.h"
#include "platform/ui_services.h"
#include "transfer/core/prefs.h"

namespace kelo {

namespace {

constexpr size_t kMaxPluginText = 65536;
// Must equal the length of DeviceSettingsIdentifier: that many characters are copied, without the
// terminator.
constexpr size_t kIdentLength = 35;

std::string Bounded(const char* P) { return P ? std::string(P, ::strnlen(P, kMaxPluginText)) : std::string(); }

// Fills the "%s" marks from left to right. The search goes on behind the inserted text, so a "%s"
// inside a file name is not taken for the next mark. Surplus arguments are dropped and surplus
// marks stay.
std::string Fill(std::string Fmt, std::initializer_list<std::string> Args) {
  size_t from = 0;
  for (const std::string& a : Args) {
    const size_t at = Fmt.find("%s", from);
    if (at == std::string::npos) break;
    Fmt.replace(at, 2, a);
    from = at + a.size();
  }
  return Fmt;
}

void TrimTrailingBars(std::string& S) {
  while (!S.empty() && S.back() == '|') S.pop_back();
}

std::unique_ptr<TDllWuxHost> gHost;

}  // namespace

// ---------------------------------------------------------------- one plug-in

TDllWux::TDllWux(const std::string& Path) : FName(std::filesystem::path(Path).filename().string()) {
  if (!FLib.Open(Path)) throw Exception(Fill("Library not found: %s", {Path}));
  // The cast takes its type from the field, so the function types declared in the header must
  // match what the libraries export.
  const auto resolve = [&](const char* Name, auto& Field) {
    void* p = FLib.Symbol(Name);
    if (!p) throw Exception(Fill("Cannot find function (%s) in %s", {Name, FName}));
    Field = reinterpret_cast<std::remove_reference_t<decltype(Field)>>(p);
  };
  try {
    resolve("Dll_Init", FDllInit);
    resolve("Dll_Finalize", FDllFinalize);
    resolve("Dll_GetErrorStr", FDllGetErrorStr);
    resolve("Dll_FileFilters", FDllFileFilters);
    resolve("Dll_IsFileSupported", FDllIsFileSupported);
    resolve("Dll_FileInfo", FDllFileInfo);
    resolve("Dll_GetWorkMemSize", FDllGetWorkMemSize);
    resolve("Dll_ReadAndConvert", FDllReadAndConvert);
    Check(FDllInit());
  } catch (...) {
    // The destructor does not run when a constructor throws, so a failed start is finalised here.
    // The pointer is still null when the lookup stopped before Dll_Finalize.
    if (FDllFinalize) FDllFinalize();
    throw;
  }
}

TDllWux::~TDllWux() {
  try {
    // FLib is destroyed after this body, so the plug-in's code is still there for the call.
    if (FDllFinalize) FDllFinalize();
  } catch (...) {
  }
}

std::string TDllWux::ErrorText(int32_t Code) const {
  return Fill("Kelo import dll problem:\r\n%s\r\nIn %s", {Bounded(FDllGetErrorStr(Code)), FName});
}

void TDllWux::Check(int32_t Result) const {
  if (Result < 0) throw Exception(ErrorText(Result));
}

bool TDllWux::IsFileSupported(const std::string& FileName) const {
  int32_t flag = 0;
  const int32_t result = FDllIsFileSupported(FileName.c_str(), &flag);
  if (result < 0) {
    // A plug-in reports a file it cannot open as its own failure; the user needs the file's name
    // and the system's reason.
    std::string reason;
    const int fd = OpenRegularFileForRead(FileName, reason);
    if (fd < 0) throw Exception(Fill("Cannot open file \"%s\". %s", {FileName, reason}));
    ::close(fd);
    // The result is negative here, so this raises the plug-in's own error for a file that does
    // open.
    Check(result);
  }
  return flag != 0;
}

std::string TDllWux::FileFilters() const {
  std::vector<char> buf(4096, '\0');
  // The plug-in is told one byte less than the buffer has; the last byte is kept for the
  // terminator.
  Check(FDllFileFilters(buf.data(), 4095));
  buf[4095] = '\0';
  std::string s(buf.data());
  TrimTrailingBars(s);
  return s;
}

int32_t TDllWux::WorkMemSize(const std::string& FileName) const {
  int32_t size = 0;
  Check(FDllGetWorkMemSize(FileName.c_str(), &size));
  return size;
}

int32_t TDllWux::ReadAndConvert(const std::string& FileName, uint8_t* Buffer, int32_t Size, int32_t& Length) const {
  Length = 0;
  const int32_t r = FDllReadAndConvert(FileName.c_str(), Buffer, Size, &Length);
  Check(r);
  return r;
}

// ---------------------------------------------------------------- host

TDllWuxHost::TDllWuxHost(const std::string& Folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields an empty loop, hence a host without
  // plug-ins and no exception.
  for (const fs::directory_entry& e : fs::directory_iterator(Folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) continue;
    if (!EqualText(e.path().extension().string(), ".so")) continue;
    // 11 is the length of PluginPrefix; the two change together.
    if (name.size() < 11 || !EqualText(std::string_view(name).substr(0, 11), PluginPrefix)) continue;
    found.push_back(e.path());
  }
  // Directory order is unspecified; sorting makes indices and the order of filters repeatable.
  std::sort(found.begin(), found.end());
  for (const fs::path& p : found) Items.push_back(std::make_unique<TDllWux>(fs::absolute(p).string()));
}

bool CreatePluginHost(const std::string& Folder) {
  // The old host goes first, so its plug-ins are finalised before libraries are loaded again.
  gHost.reset();
  try {
    gHost = std::make_unique<TDllWuxHost>(Folder.empty() ? GetProgramPath() : Folder);
  } catch (const std::exception& e) {
    gHost.reset();
    platform::UIServices().MessageDlg(Fill("Problems installing KeloImport_*.so (%s)", {e.what()}),
                                      platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
  }
  return gHost != nullptr;
}

void FreePluginHost() {
  try {
    gHost.reset();
  } catch (...) {
  }
}

int32_t PluginCount() { return gHost ? static_cast<int32_t>(gHost->Items.size()) : 0; }

std::string PluginFilters(const std::string& Filter) {
  if (!gHost) return Filter;
  std::string f = Filter;
  TrimTrailingBars(f);
  for (const auto& p : gHost->Items) {
    const std::string s = p->FileFilters();
    if (s.empty()) continue;
    // Exactly one bar joins two lists: "Text|*.txt" and "Dev|*.dev" give "Text|*.txt|Dev|*.dev",
    // also when the second brings its own leading bar.
    if (s[0] != '|') f += '|';
    f += s;
  }
  TrimTrailingBars(f);
  return f;
}

int32_t FindPlugin(const std::string& FileName) {
  if (!gHost) return -1;
  int32_t found = -1;
  for (size_t i = 0; i < gHost->Items.size(); ++i) {
    if (!gHost->Items[i]->IsFileSupported(FileName)) continue;
    // The loop runs on after a match just to find a second claimant.
    if (found >= 0)
      throw Exception(Fill("%s is supported by more than one ImportDll (%s, %s)",
                           {std::filesystem::path(FileName).filename().string(), gHost->Items[i]->Name(),
                            gHost->Items[static_cast<size_t>(found)]->Name()}));
    found = static_cast<int32_t>(i);
  }
  return found;
}

int32_t PluginWorkMemSize(int32_t Index, const std::string& FileName) {
  // The 0 for an unknown index makes PluginConvert raise its work buffer error.
  if (!gHost || Index < 0 || Index >= PluginCount()) return 0;
  return gHost->Items[static_cast<size_t>(Index)]->WorkMemSize(FileName);
}

int32_t PluginReadAndConvert(int32_t Index, const std::string& FileName, uint8_t* Buffer, int32_t Size,
                             int32_t& Length) {
  Length = 0;
  if (!gHost || Index < 0 || Index >= PluginCount()) return 0;
  return gHost->Items[static_cast<size_t>(Index)]->ReadAndConvert(FileName, Buffer, Size, Length);
}

void WriteDeviceSettings(int32_t GraphType, int32_t LastFileCode, TWekBytes& Buffer) {
  // Layout: bytes 0-3 hold the length 35, 4-38 the identifier, 39-42 the text length, 43 onwards
  // the text. A buffer of 35 to 38 bytes grows to 39 and gets the identifier only.
  if (Buffer.size() <= 34) return;
  if (Buffer.size() < 4 + kIdentLength) Buffer.resize(4 + kIdentLength);
  // Lowest byte first, whatever the machine's byte order.
  const auto put32 = [&](size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i) Buffer[At + static_cast<size_t>(i)] = static_cast<uint8_t>(V >> (8 * i));
  };
  put32(0, kIdentLength);
  std::memcpy(Buffer.data() + 4, DeviceSettingsIdentifier, kIdentLength);
  const TWekImportPrefRec& p = ImportPrefs();
  // The harmonics number is written less one: 3 gives THD=1 and Harmonics=2, 0 gives THD=0 and
  // Harmonics=-1.
  const std::string text = "[General]\r\nLastFileCode=" + std::to_string(LastFileCode) +
                           "\r\nPreSelGraphTyp=" + std::to_string(GraphType) + "\r\n\r\n[Clio_10]\r\nRubBuzz=" +
                           (p.Clio_SinV10_RubBuzz ? "1" : "0") + "\r\nTHD=" +
                           (p.Clio_SinV10_NumHarmonics > 0 ? "1" : "0") + "\r\nHarmonics=" +
                           std::to_string(p.Clio_SinV10_NumHarmonics - 1) + "\r\n\r\n";
  // The text needs its 4-byte length as well; a buffer without room for both keeps the
  // identifier only.
  const size_t room = Buffer.size() - 39;
  if (text.size() + 4 > room) return;
  put32(39, static_cast<uint32_t>(text.size()));
  std::memcpy(Buffer.data() + 43, text.data(), text.size());
}

TWekBytes PluginConvert(int32_t Index, const std::string& FileName, int32_t PreSelGraphTyp, int32_t& LastFileCode) {
  const int32_t size = PluginWorkMemSize(Index, FileName);
  // The size is an int32: below 2 GiB whatever the plug-in says; the memory limit is checked next.
  if (size <= 0)
    throw Exception(Fill("Import plug-in asked for an invalid work buffer size (%s)", {std::to_string(size)}));
  CheckMemoryLimit(static_cast<uint64_t>(size));
  // Zero-filled, so a text length that was left out for lack of room reads as 0.
  TWekBytes buffer(static_cast<size_t>(size), 0);
  WriteDeviceSettings(PreSelGraphTyp, LastFileCode, buffer);
  int32_t length = 0;
  // LastFileCode went into the settings block with the previous value and now takes this file's
  // result, even if the length check below raises. The plug-in is told its own size, not that of a
  // buffer grown for the identifier.
  LastFileCode = PluginReadAndConvert(Index, FileName, buffer.data(), size, length);
  if (length < 0 || length > size)
    throw Exception(Fill("Import plug-in returned an invalid data length (%s)", {std::to_string(length)}));
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

}  // namespace kelo
