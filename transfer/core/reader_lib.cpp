/*
 * Binds the exports of an optional shared library at run time and turns the records and texts it
 * hands out into the program's own values. One process-wide binding holds the library handle and
 * the resolved functions; an open handle is what counts as loaded, so a load that fails halfway
 * must be reset. Every record call follows the same path: check the binding, call the library,
 * copy what is needed, then return the record to the library that allocated it. Two small tables
 * at the end map the library's codes to the program's format and display constants.
 */
#include "transfer/core/reader_lib.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "platform/dynlib.h"
#include "platform/ui_services.h"
#include "transfer/core/reader_abi.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

namespace {

using namespace reader_abi;
using FInit = FInitToluDll;
using FGetFilter = FToluGetFilter;
using FCheckFile = FToluCheckFile;
using FReadData = FToluReadData;
using FGetSetup = FToluGetSetup;
using FGetError = FToluGetError;
using FFree = FToluFree;
using FEnd = FEndToluDll;

// Longest text taken from the library; anything beyond is cut.
constexpr size_t kMaxLibraryText = 64 * 1024;
// Most numbers one data record may hold (2 GiB of doubles).
constexpr int64_t kMaxRecordNumbers = int64_t{1} << 28;

// The function pointers are valid only while Lib is open, so both are set and cleared together.
struct Binding {
  platform::TDynamicLibrary Lib;
  FInit InitToluDll = nullptr;
  FGetFilter ToluGetFilter = nullptr;
  FToluCompareFiles ToluCompareFiles = nullptr;
  FCheckFile ToluCheckFile = nullptr;
  FToluInfo ToluFileInfo = nullptr, ToluMeasInfo = nullptr, ToluDataInfo = nullptr;
  FReadData ToluReadData = nullptr;
  FGetSetup ToluGetSetup = nullptr;
  FGetError ToluGetError = nullptr;
  FFree ToluFree = nullptr;
  FEnd EndToluDll = nullptr;
  bool Failed = false;  // a failed load is not retried
};

// Built on first use and shared by every function here, so a load through one caller is seen by
// all.
Binding& State() {
  static Binding b;
  return b;
}

// Closing the library leaves the resolved addresses dangling, hence every pointer is nulled with
// it. Failed decides whether a later load may try again: true after a failed load, false after a
// regular unload.
void Binding_Reset(Binding& b, bool Failed) {
  b.Lib.Close();
  b.InitToluDll = nullptr;
  b.ToluGetFilter = nullptr;
  b.ToluCompareFiles = nullptr;
  b.ToluCheckFile = nullptr;
  b.ToluFileInfo = b.ToluMeasInfo = b.ToluDataInfo = nullptr;
  b.ToluReadData = nullptr;
  b.ToluGetSetup = nullptr;
  b.ToluGetError = nullptr;
  b.ToluFree = nullptr;
  b.EndToluDll = nullptr;
  b.Failed = Failed;
}

// Copies the text, so the result outlives the library's buffer and even its unloading. Null gives
// an empty string, and a text without a terminator is cut at the limit.
std::string BoundedText(const char* P) {
  if (!P) return std::string();
  return std::string(P, ::strnlen(P, kMaxLibraryText));
}

// Codes used here: 3800 library not bound, 3801 no set-up record, 3803 the library refused to take
// a record back.
void Require(bool Condition, int32_t Code) {
  if (!Condition) throw EYDSystem(Code);
}

// The target type F comes from the pointer passed in, so the signature rests on the field's
// declaration alone; nothing checks it against the library.
template <class F>
bool Resolve(const platform::TDynamicLibrary& Lib, const char* Name, F& Out) {
  Out = reinterpret_cast<F>(Lib.Symbol(Name));
  return Out != nullptr;
}

// End is exclusive. A field filled to its last byte without a zero still ends there instead of
// running into the next field.
std::string TextAt(std::span<const uint8_t, ReaderSetupSize> Raw, size_t From, size_t End) {
  const char* p = reinterpret_cast<const char*>(Raw.data() + From);
  return std::string(p, ::strnlen(p, End - From));
}

// Memory from the library must go back through its own free function, not the program's. A zero
// result raises.
void GiveBack(void* Record) {
  Binding& b = State();
  Require(b.ToluFree(Record) != 0, 3803);
}

// Throws on any failure and leaves the binding half filled; the caller has to reset it.
bool LoadFromPath(const std::string& Path) {
  Binding& b = State();
  if (!b.Lib.Open(Path)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " loading error (%d)\r\nPlease contact author.", 0);
    throw Exception(Path + buf);
  }
  struct Export {
    const char* Name;
    const char* Missing;
    bool (*Bind)(Binding&);
  };
  // Each row pairs an export with the message shown when it is absent. The lambdas capture nothing
  // and so convert to plain function pointers, which lets one table fill fields of different
  // types. The text in a message can differ from the looked-up name, so change both with care.
  static const Export kExports[] = {
      {"InitToluDll", "InitToluDll() not found", [](Binding& x) { return Resolve(x.Lib, "InitToluDll", x.InitToluDll); }},
      {"ToluGetFilter", "Tolu_GetFilter() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluGetFilter", x.ToluGetFilter); }},
      {"ToluCompareFiles", "ToluCompareFiles() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluCompareFiles", x.ToluCompareFiles); }},
      {"ToluCheckFile", "ToluCheckFile() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluCheckFile", x.ToluCheckFile); }},
      {"ToluFileInfo", "BinaryInfoFile() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluFileInfo", x.ToluFileInfo); }},
      {"ToluMeasInfo", "BinaryInfoMeas() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluMeasInfo", x.ToluMeasInfo); }},
      {"ToluDataInfo", "BinaryInfoData() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluDataInfo", x.ToluDataInfo); }},
      {"ToluReadData", "BinaryReadData() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluReadData", x.ToluReadData); }},
      {"ToluGetSetup", "BinaryGetSetup() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluGetSetup", x.ToluGetSetup); }},
      {"ToluGetError", "BinaryGetError() not found",
       [](Binding& x) { return Resolve(x.Lib, "ToluGetError", x.ToluGetError); }},
      {"ToluFree", "BinaryFree() not found", [](Binding& x) { return Resolve(x.Lib, "ToluFree", x.ToluFree); }},
      {"EndToluDll", "EndBinaryDll() not found",
       [](Binding& x) { return Resolve(x.Lib, "EndToluDll", x.EndToluDll); }},
  };
  // One missing export rejects the whole library, so later code can call any pointer once the
  // library is open.
  for (const Export& e : kExports)
    if (!e.Bind(b)) throw Exception(e.Missing);
  // Initialisation comes after all exports are bound, because its failure text is fetched through
  // ToluGetError.
  if (b.InitToluDll() == 0) throw Exception(BoundedText(b.ToluGetError(nullptr)));
  return true;
}

}  // namespace

// Works on bytes alone and needs no loaded library. Some fields are named differently from the
// offsets they come from: DisplayType is taken from SetupLevelCode and LevelCode from
// SetupAcousticFlag.
TReaderSetup DecodeReaderSetup(std::span<const uint8_t, ReaderSetupSize> Raw) {
  TReaderSetup s;
  s.DataType = Raw[SetupDisplayCode];
  s.XAxisType = Raw[SetupXAxisType];
  s.AbscUnitKind = Raw[SetupXUnitKind];
  s.AbscText = TextAt(Raw, SetupXName, SetupXName + SetupXNameSize + 1);
  s.ValueUnitKind = Raw[SetupYUnitKind];
  s.ValueText = TextAt(Raw, SetupYLabel, SetupYLabel + SetupYLabelSize);
  s.DisplayType = Raw[SetupLevelCode];
  s.LevelCode = Raw[SetupAcousticFlag];
  s.WantsDialog = Raw[SetupWantsDialog] != 0;
  return s;
}

bool LoadReaderLibrary() { return LoadReaderLibraryFrom(GetProgramPath()); }

bool LoadReaderLibraryFrom(const std::string& Folder) {
  Binding& b = State();
  // Once a library is open the folder is no longer looked at, so a call with another folder also
  // gives true.
  if (b.Lib.IsOpen()) return true;
  if (b.Failed || Folder.empty()) return false;
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(Folder) / ReaderLibraryFileName, ec);
  // Failed stays false here, so a file that appears later can still be loaded by another call.
  if (ec || !std::filesystem::is_regular_file(path, ec)) return false;  // optional: silently off
  try {
    return LoadFromPath(path.string());
  } catch (const std::exception& e) {
    // The message is already copied into the exception, so closing the library first does not
    // invalidate e.what().
    Binding_Reset(b, true);
    platform::UIServices().MessageDlg(e.what(), platform::TMsgDlgType::Error, platform::mbOK, platform::mbOK);
    return false;
  }
}

void UnloadReaderLibrary() {
  Binding& b = State();
  // The library's own shutdown must run while its code is still mapped, before the reset closes
  // it.
  if (b.Lib.IsOpen() && b.EndToluDll) b.EndToluDll();
  Binding_Reset(b, false);
}

bool IsReaderLibraryLoaded() { return State().Lib.IsOpen(); }

// For example "A|*.a|" and a library filter "B|*.b||" give "A|*.a|B|*.b". No separator is added
// when the library's text brings its own or when the program's filter is empty.
std::string ReaderFilter(const std::string& Filter) {
  std::string result = Filter;
  while (!result.empty() && result.back() == '|') result.pop_back();
  Binding& b = State();
  if (!b.Lib.IsOpen()) return result;
  try {
    std::string lib = BoundedText(b.ToluGetFilter());
    while (!lib.empty() && lib.back() == '|') lib.pop_back();
    if (lib.empty()) return result;
    if (lib[0] != '|' && !result.empty()) result += '|';
    result += lib;
  } catch (const std::exception&) {
  }
  return result;
}

int32_t ReaderCheckFile(const std::string& FileName) {
  Binding& b = State();
  if (!b.Lib.IsOpen()) return 1;
  const int32_t code = b.ToluCheckFile(FileName.c_str());
  return (code >= 0 && code <= 27) ? code : 0;  // an unknown code reads as a read error
}

TReaderSetup ReaderGetSetup(const std::string& FileName, int32_t DomainCode) {
  Binding& b = State();
  Require(b.Lib.IsOpen(), 3800);
  void* rec = b.ToluGetSetup(FileName.c_str(), DomainCode);
  Require(rec != nullptr, 3801);
  // Decoding copies the texts into strings, so the record can be given back right after.
  const TReaderSetup s = DecodeReaderSetup(std::span<const uint8_t, ReaderSetupSize>(static_cast<const uint8_t*>(rec), ReaderSetupSize));
  GiveBack(rec);
  return s;
}

// Data is written only after all checks have passed; a false result or a malformed record leaves
// it as it was.
bool ReaderReadData(const std::string& FileName, int32_t DomainCode, TReaderDataCopy& Data) {
  Binding& b = State();
  Require(b.Lib.IsOpen(), 3800);
  void* rec = b.ToluReadData(FileName.c_str(), ReaderReadConstant, DomainCode);
  if (!rec) return false;
  // Returns the record on the early exits and when a copy throws. The free result is ignored here,
  // since throwing from a destructor during unwinding would end the program.
  struct Guard {
    void* Rec;
    bool Armed = true;
    ~Guard() {
      if (Armed) State().ToluFree(Rec);
    }
  } guard{rec};
  const auto* raw = static_cast<const uint8_t*>(rec);
  int32_t points = 0, curves = 0;
  std::memcpy(&points, raw + DataPoints, 4);
  std::memcpy(&curves, raw + DataCurves, 4);
  const int32_t npv = raw[DataValueKind];
  const double* absc = nullptr;
  const double* values = nullptr;
  std::memcpy(&absc, raw + DataX, sizeof absc);
  std::memcpy(&values, raw + DataValues, sizeof values);
  // Tested before the pointers, so an empty record counts as no data and not as damaged, even with
  // null arrays.
  if (points == 0 || curves == 0) return false;
  const auto aligned = [](const double* p) { return p && reinterpret_cast<uintptr_t>(p) % alignof(double) == 0; };
  // The product is formed in 64 bits: two counts of at most 2^31-1 times 2 stay just below 2^63,
  // so it cannot wrap before the comparison.
  const bool ok = points > 0 && curves > 0 && (npv == 1 || npv == 2) && aligned(absc) && aligned(values) &&
                  int64_t{points} * curves * npv <= kMaxRecordNumbers;
  if (!ok) throw Exception("The reader library returned a damaged data record.");
  Data.Domain = raw[DataDomain];
  Data.NumbersPerValue = npv;
  Data.Points = points;
  Data.Curves = curves;
  Data.Abscissa.assign(absc, absc + points);
  // With 3 points, 2 curves and complex values this copies 12 doubles, the second curve starting
  // at index 6.
  Data.Values.assign(values, values + static_cast<size_t>(points) * static_cast<size_t>(curves) * npv);
  // Disarmed before the call, because GiveBack may throw and the guard would then free the same
  // record twice.
  guard.Armed = false;
  GiveBack(rec);
  return true;
}

std::string ReaderError(const std::string& Extra) {
  Binding& b = State();
  Require(b.Lib.IsOpen(), 3800);
  return BoundedText(b.ToluGetError(Extra.empty() ? nullptr : Extra.c_str()));
}

// Codes 0, 1, 3 and 4 each carry a single plain number and share df_Real; an unknown code gives
// df_None.
int32_t DataTypeToFormat(int32_t DataType) {
  switch (DataType) {
    case 0: case 1: case 3: case 4: return df_Real;
    case 2: return df_LeveldB;
    case 5: return df_Complex;
    case 6: return df_Ampl_Phase;
    case 7: return df_LeveldB_Phase;
    default: return df_None;
  }
}

// Keeps apart the codes that DataTypeToFormat merges: 3 becomes bt_Imag here but df_Real there.
// Code 0 and unknown codes both fall to bt_Real.
int32_t DisplayCodeToBodeType(int32_t Code) {
  switch (Code) {
    case 1: return bt_Ampl;
    case 2: return bt_LeveldB;
    case 3: return bt_Imag;
    case 4: return bt_Phase;
    case 5: return bt_Complex;
    case 6: return bt_Ampl_Phase;
    case 7: return bt_LeveldB_Phase;
    default: return bt_Real;
  }
}

}  // namespace kelo
