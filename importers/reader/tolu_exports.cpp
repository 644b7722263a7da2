// The twelve exports of the library, the header parse and the records it hands out.
// One lock serialises every export (the program calls from several import threads);
// no exception leaves an export: an escaping one becomes error 314.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <locale.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "importers/reader/tolu.h"
#include "importers/reader/tolu_exports.h"
#include "importers/reader/tolu_heap.h"
#include "transfer/core/reader_abi.h"

namespace kelo::tolu {

namespace {

namespace abi = kelo::reader_abi;

// Gives the program its C interface: it checks files, describes them as text, and hands out set-up
// and data records. Each export body runs inside Guarded and, where it needs a header, goes
// through ToluParseHeader, which opens the file, detects its format and runs that format's header
// step; ToluReadDataLocked then sizes a record, allocates it and lets the data step fill it.
// InitToluDll has to come first, because the exports that read files or build the filter refuse to
// work without the library heap. Failures leave a code that ToluGetError turns into text. Records
// go back through ToluFree, while returned texts stay the library's own.
std::mutex& LibraryLock() {
  static std::mutex m;
  return m;
}

// Texts the library owns; each replaced by the next call of its export.
struct Texts {
  std::string Filter, FileInfo, MeasInfo, DataInfo, Error;
  bool FilterBuilt = false;
};
// The strings here back the pointers that the text exports return, so a pointer holds only until
// its own string is replaced or cleared. One string per export keeps, say, a file info readable
// while a data info is fetched.
Texts& Cached() {
  static Texts t;
  return t;
}

// Numbers in texts are written with the C locale of this thread, whatever the program set.
class CLocaleScope {
 public:
  CLocaleScope() {
    // Created once and kept for the life of the process. If that fails, c is null and the thread's
    // locale stays as it is.
    static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale acts on the calling thread alone, so other threads of the program keep their
    // number format. Without it, a locale with a decimal comma would print 0,5 for 0.5.
    if (c) FOld = ::uselocale(c);
  }
  ~CLocaleScope() {
    // A null FOld means that nothing was switched, so there is nothing to put back.
    if (FOld) ::uselocale(FOld);
  }

 private:
  locale_t FOld = static_cast<locale_t>(0);
};

// The attribute makes the compiler check the arguments from the third on against the format
// string.
void AppendF(std::string& Out, const char* Format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& Out, const char* Format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, Format);
  const int n = std::vsnprintf(buf, sizeof buf, Format, ap);
  va_end(ap);
  // vsnprintf returns the length the full text would have had, which can exceed the buffer: for
  // 1500 wanted, the 1023 characters that were written are appended. A negative result, an
  // encoding error, appends nothing.
  if (n > 0) Out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

// A code without a text gives an empty string, not null, so that ToluGetError can build a
// std::string from the result.
const char* ErrorText(int32_t Code) {
  switch (Code) {
    case te_NoError: return "No Error.";
    case te_CannotOpen: return "Unable to open file.";
    case te_NotSupported: return "Format of file not supported.";
    case te_WrongDomain: return "Wrong domain type specified.";
    case te_ReadError: return "Error when reading from file.";
    case te_Supported: return "Supported file format.";
    case te_NoDomain: return "NO domain type specified.";
    case te_ParseString: return "Internal Error during parsing of string.";
    case te_TooManyFiles: return "To many files specified in list.";
    case te_Memory: return "Memory allocation error.";
    case te_FileCount: return "Number of files found in string differ from number given !";
    case te_DiffFormat: return "File types (MLSSA/Clio) differ !";
    case te_DiffSamples: return "Number of samples differ !";
    case te_DiffDomain: return "Domain type (time/frequency) differ !";
    case te_DiffBode: return "Bode type differ !";
    case te_DiffDataFormat: return "Data format (real/complex) differ !";
    case te_DiffUpper: return "Upper limits differ !";
    case te_FreeFailed: return "Freeing of Memory failed.";
    case te_NoResources: return "Resources of DLL not found.";
    case te_HeapCreate: return "HeapCreate() call failed.";
    case te_Internal: return "Internal DLL error.";
    case te_DataRead: return "Error when reading data !";
    case te_DiffAcquisition: return "Acquisition mode of files differ!";
    case te_NotInitialised: return "Gravik-DLL not initialised !";
    default: return "";
  }
}

// The file-dialog filter: description and pattern pairs.
constexpr const char* kFilter[] = {
    "MLSSA/RoomTools impulse responses (*.tim)", "*.tim",
    "MLSSA/RoomTools frequency responses (*.frq)", "*.frq",
    "EASERA impulse responses (*.etm)", "*.etm",
    "EASERA frequency responses (*.efr)", "*.efr",
    "ARTA IR (*.pir)", "*.pir",
    "WinMLS IR (*.wmb)", "*.wmb",
    "WAVE impulse responses (*.wav)", "*.wav",
    "B&K 2012 responses (*.dat)", "*.dat",
    "UFF type 58 (*.frf, *.uff, *.unv)", "*.frf; *.uff; *.unv",
    "CLIO MLS (*.mls)", "*.mls",
    "CLIO sinusoidal freq. responses (*.frs, *.sin)", "*.frs;*.sin",
    "CLIO sinusoidal impedances (*.imp, *.sini)", "*.imp;*.sini",
    "CLIO FFT (*.fft)", "*.fft",
    "CLIO RTA (*.rta)", "*.rta",
    "CLIO scope-mode (*.spe)", "*.spe",
    "SysID FFT (*.bsd)", "*.bsd",
};

// These formats take their domain from the request, so their header can carry td_Both, which a
// single data record cannot hold.
bool IsMlsFormat(int32_t Code) { return Code == tf_Clio4Mls || Code == tf_Clio6Mls; }

// Copies the bytes, so Offset need not be aligned for T. Callers name T to fix the width written:
// Put<float> stores 4 bytes whatever the argument was.
template <class T>
void Put(uint8_t* Rec, size_t Offset, T Value) {
  std::memcpy(Rec + Offset, &Value, sizeof Value);
}

// Runs an export body under the library lock; anything escaping becomes 314.
template <class R, class F>
R Guarded(R Fallback, F&& Body) noexcept {
  try {
    // The mutex is not recursive. Export bodies therefore call the functions ending in Locked and
    // no other export, which would lock it a second time.
    std::lock_guard<std::mutex> lock(LibraryLock());
    // The inner try lies inside the lock's scope so that the error code of a failed body is set
    // while the lock is still held. The outer one catches a failure of the lock itself.
    try {
      return Body();
    } catch (const std::bad_alloc&) {
      // Running out of memory is told apart from other exceptions: it gives 302, not 314.
      ToluSetError(te_Memory);
    } catch (...) {
      ToluSetError(te_Internal);
    }
  } catch (...) {
    ToluSetError(te_Internal);
  }
  return Fallback;
}

}  // namespace

// For callers that need the header alone; the file closes on return. Data reading uses the other
// overload, which leaves the file open in the caller's hands.
std::unique_ptr<ToluHeader> ToluParseHeader(const char* Path, int32_t Domain) {
  ToluFile f;
  return ToluParseHeader(Path, Domain, f);
}

std::unique_ptr<ToluHeader> ToluParseHeader(const char* Path, int32_t Domain, ToluFile& f) {
  auto h = std::make_unique<ToluHeader>();
  if (!f.Open(Path)) {
    ToluSetError(te_CannotOpen);
    return nullptr;
  }
  const int16_t code = ToluDetectFormat(f, Path);
  if (code == tf_ReadFailed) {
    ToluSetError(te_ReadError);
    return nullptr;
  }
  const ToluFormatSteps* steps = ToluFindSteps(code);
  if (!steps) {
    ToluSetError(te_NotSupported);
    return nullptr;
  }
  // Only formats marked TakesDomain are held to this; for the others a Domain of 0 passes.
  if (steps->TakesDomain && (Domain < td_Time || Domain > td_Both)) {
    ToluSetError(te_NoDomain);
    return nullptr;
  }
  h->FormatCode = code;
  // The step's result is not tested. A header that gave up is still returned with what was filled,
  // so the info exports can show it, and its missing points or curves make ToluPayloadDoubles
  // refuse the data later.
  steps->Header(*h, f, Path, Domain);
  ToluSetError(te_NoError);
  // Raises a short MLS time response to 4096 points, for example from 1024, before the record is
  // sized, so the room fits the raised count. A count of 0 is raised too, so for these requests
  // only the curve count or the value kind can still stop the read.
  if (IsMlsFormat(code) && Domain == td_Time && h->PointCount < 4096) h->PointCount = 4096;
  return h;
}

// Gives the doubles to reserve behind a data record's head, or -1 when the counts or value kind
// are unusable or the payload would pass ToluMaxPayloadBytes. With n = 1000, m = 2, d = 1, k = 1
// the factor f is 2, and the larger of 4000 and 2000 + 1000 is 4000. With m = 1, d = 2, k = 1 it
// is the larger of 2000 and 3000.
int64_t ToluPayloadDoubles(const ToluHeader& H) {
  const int64_t n = H.PointCount, m = H.CurveCount, d = H.ValueKind, k = H.SizingFactor;
  if (n <= 0 || m <= 0 || (d != 1 && d != 2)) return -1;
  const int64_t f = k == 3 ? 3 : (k == 1 || k == 2 ? k + 1 : d + 1);
  const int64_t limit = ToluMaxPayloadBytes / 8;
  // As m is at least 1, n * m * d + n never exceeds n * m * (d + 1). Bounding n * m by the larger
  // of f and d + 1 thus keeps both terms of the result within the limit of 2^28 doubles.
  if (n > limit / m || n * m > limit / std::max(f, d + 1)) return -1;
  return std::max(n * m * f, n * m * d + n);
}

void* ToluReadDataLocked(const char* Path, int32_t WithX, int32_t Domain) {
  // The file the header was read from gives the data too.
  ToluFile f;
  const std::unique_ptr<ToluHeader> h = ToluParseHeader(Path, Domain, f);
  if (!h) return nullptr;
  const int64_t payload = ToluPayloadDoubles(*h);
  if (payload < 0) {
    // The -1 is split here: no points or no curves is a failed read (315); positive counts that
    // are too large, or a value kind other than 1 or 2, give 302.
    ToluSetError(h->PointCount > 0 && h->CurveCount > 0 ? te_Memory : te_DataRead);
    return nullptr;
  }
  const ToluFormatSteps* steps = ToluFindSteps(h->FormatCode);
  const bool fills = steps && steps->FillsRecord;
  const size_t bytes = abi::DataPayload + static_cast<size_t>(payload) * sizeof(double);
  // A step that writes all its values gets its record uncleared: only the head and the
  // doubles it does not touch are cleared here.
  auto* rec = static_cast<uint8_t*>(ToluHeapAlloc(bytes, !fills));
  if (!rec) return nullptr;
  double* values = reinterpret_cast<double*>(rec + abi::DataPayload);
  // The abscissa takes the last n doubles of the payload. For the 4000 doubles of n = 1000, m = 2,
  // d = 1, k = 1, the values fill 0 to 1999 and x starts at 3000. The payload is never less than n
  // * m * d + n, so the two cannot overlap.
  double* x = WithX ? values + payload - h->PointCount : nullptr;
  if (fills) {
    // (the same room of the last record read into this block, or fresh memory, stays as it is)
    const int64_t written = int64_t{h->PointCount} * h->CurveCount * h->ValueKind;
    const auto offset = [&](const double* P) { return static_cast<size_t>(reinterpret_cast<const uint8_t*>(P) - rec); };
    // Clears what lies between the values and the abscissa: doubles 2000 to 2999 in the case
    // above, or 2000 to 3999 when no abscissa was asked for.
    ToluHeapZeroRange(rec, offset(values + written), offset(x ? x : values + payload));
    std::memset(rec, 0, abi::DataPayload);
  }
  rec[abi::DataFormatCode] = static_cast<uint8_t>(h->FormatCode);
  rec[abi::DataDomain] = static_cast<uint8_t>(h->Domain);
  rec[abi::DataDisplayType] = 0;
  rec[abi::DataValueKind] = static_cast<uint8_t>(h->ValueKind);
  Put<int32_t>(rec, abi::DataPoints, h->PointCount);
  Put<int32_t>(rec, abi::DataCurves, h->CurveCount);
  // Both pointers are addresses inside this same block. One ToluFree therefore releases
  // everything, and a byte copy of the record would still point into the original.
  Put<double*>(rec, abi::DataX, x);
  Put<double*>(rec, abi::DataValues, values);

  if (!f.Seek(std::max<int64_t>(h->DataOffset, 0))) {
    ToluSetError(te_DataRead);
    // From the allocation on, each failure has to free the record before it returns null, since
    // the caller never gets its address.
    ToluHeapFree(rec);
    return nullptr;
  }
  // An MLS header with td_Both is refused here, as the record's values belong to one domain.
  const bool domainOk = !IsMlsFormat(h->FormatCode) || h->Domain == td_Time || h->Domain == td_Frequency;
  // The step gets the same n, m and d that sized the payload, so writing within these bounds stays
  // inside the record.
  ToluOut out{values, x, h->PointCount, h->CurveCount, h->ValueKind};
  if (!steps || !domainOk || steps->Data(*h, f, out) <= 0) {
    // A failed data step gives no record: its zeros would pass for data.
    ToluSetError(te_DataRead);
    ToluHeapFree(rec);
    return nullptr;
  }
  return rec;
}

void* ToluGetSetupLocked(const char* Path, int32_t Domain) {
  const std::unique_ptr<ToluHeader> h = ToluParseHeader(Path, Domain);
  if (!h) return nullptr;
  // The code below counts on a cleared block: the two texts are copied without a terminator, and
  // the range fields are not written when the domain is neither time nor frequency.
  auto* rec = static_cast<uint8_t*>(ToluHeapAlloc(abi::SetupSize));
  if (!rec) return nullptr;
  rec[abi::SetupValueKind] = static_cast<uint8_t>(h->ValueKind);
  rec[abi::SetupDisplayCode] = static_cast<uint8_t>(h->DisplayCode);
  rec[abi::SetupAbscissaScale] = static_cast<uint8_t>(h->AbscissaScale);
  if (h->Domain == td_Time || h->Domain == td_Frequency) {
    Put<float>(rec, abi::SetupRangeStart, static_cast<float>(h->RangeStart));
    // Time data keep a tenth of their range end, the scope format its whole.
    const double end = h->Domain == td_Frequency || h->FormatCode == tf_Clio4Spe ? h->RangeEnd : h->RangeEnd * 0.1;
    // Only the end is scaled: a time range of 0 to 2 goes out as 0 to 0.2, a frequency range of 20
    // to 20000 unchanged.
    Put<float>(rec, abi::SetupRangeEnd, static_cast<float>(end));
    rec[abi::SetupXAxisType] = h->Domain == td_Frequency ? 1 : 0;
  }
  rec[abi::SetupXUnitKind] = static_cast<uint8_t>(h->XUnitKind);
  const std::string_view xname = ToluFieldText(reinterpret_cast<const uint8_t*>(h->XName), sizeof h->XName);
  // Copies at most one byte less than the field holds, so that a zero of the cleared block ends
  // the text.
  std::memcpy(rec + abi::SetupXName, xname.data(), std::min(xname.size(), abi::SetupXNameSize - 1));
  rec[abi::SetupYUnitKind] = static_cast<uint8_t>(h->YUnitKind);
  const std::string_view ylabel = ToluFieldText(reinterpret_cast<const uint8_t*>(h->YLabel), sizeof h->YLabel);
  std::memcpy(rec + abi::SetupYLabel, ylabel.data(), std::min(ylabel.size(), abi::SetupYLabelSize - 1));
  rec[abi::SetupLevelCode] = static_cast<uint8_t>(h->LevelCode);
  rec[abi::SetupAcousticFlag] = static_cast<uint8_t>(h->AcousticFlag);
  return rec;
}

namespace {

void TimeLines(std::string& T, const ToluHeader& H, bool Blank) {
  AppendF(T, "  No. of samples :\t\t%ld\n", static_cast<long>(H.PointCount));
  AppendF(T, "  Sampling frequency :\t%.4f [Hz]\n", H.SamplingFrequency);
  AppendF(T, "  Time resolution :\t\t%g [sec]\n", H.Resolution);
  // This is the number of items the data step reads, which can differ from the point count above,
  // for instance after an MLS response was raised to 4096 points.
  AppendF(T, "  Time samples :\t\t%ld\n", static_cast<long>(H.SamplesToRead));
  AppendF(T, "  Measurment range :\t%.3f - %.3f [sec]\n%s", H.RangeStart, H.RangeEnd, Blank ? "\n" : "");
}

void FrequencyLines(std::string& T, const ToluHeader& H) {
  AppendF(T, "  No. of samples :\t\t%ld\n", static_cast<long>(H.PointCount));
  // Scale 0 alone is listed as linear; 1 and 2 both take the other branch.
  if (H.AbscissaScale == 0) {
    T += "  Abscissa type :\t\tLINEAR\n";
    AppendF(T, "  Sampling frequency :\t%.3f [Hz]\n", H.SamplingFrequency);
    AppendF(T, "  Frequency resolution :\t%f [Hz]\n", H.Resolution);
  } else {
    T += "  Abscissa type :\t\tLOGARITHMIC\n";
    // The resolution is taken as a part of an octave and its inverse rounded to the nearest whole
    // number: 0.3333 gives 3.0003 + 0.5, cut to 3, printed as 1/3. A resolution of 0 prints 1/0.
    const double inv = H.Resolution != 0 ? 1.0 / H.Resolution + 0.5 : 0.0;
    // Converting a NaN or a value beyond int's range is undefined, so such values become 0; 2e9
    // lies just below the largest int.
    const int fraction = std::isfinite(inv) && std::fabs(inv) < 2e9 ? static_cast<int>(inv) : 0;
    AppendF(T, "  Frequency resolution :\t1/%d [Oct.]\n", fraction);
  }
  AppendF(T, "  Frequency range :\t\t%.3f - %.3f [Hz]\n", H.RangeStart, H.RangeEnd);
}

}  // namespace

const char* ToluInfoLocked(int Which, const char* Path, int32_t Domain) {
  const std::unique_ptr<ToluHeader> h = ToluParseHeader(Path, Domain);
  if (!h) return nullptr;
  CLocaleScope locale;
  std::string t;
  if (Which == 0) {
    AppendF(t, "  Origin:\t%s - %s %s\n", h->Maker, h->Program, h->Version);
    AppendF(t, "  Filename :\t%s\n", h->FileName);
    AppendF(t, "  Description :\t%s\n", h->Description);
    AppendF(t, "  Title :\t%s\n", h->Title);
    AppendF(t, "  Comment :\t%s\n", h->Comment);
    // The pointer is taken from the cached string after the move, not from the local one, which
    // ends with this call.
    return (Cached().FileInfo = std::move(t)).c_str();
  }
  if (Which == 1) {
    if (h->Domain == td_Time) {
      AppendF(t, "  Measurements :\t\t%d\n", h->CurveCount);
      TimeLines(t, *h, false);
    } else if (h->Domain == td_Frequency) {
      AppendF(t, "  Measurements :\t\t%d\n", h->CurveCount);
      FrequencyLines(t, *h);
    } else if (h->Domain == td_Both) {
      // For td_Both the file is parsed once more for each domain, since one header describes one
      // of them at a time. The second parse is skipped when the first fails, so the error code
      // stays that of the first failure.
      const std::unique_ptr<ToluHeader> ht = ToluParseHeader(Path, td_Time);
      const std::unique_ptr<ToluHeader> hf = ht ? ToluParseHeader(Path, td_Frequency) : nullptr;
      if (!ht || !hf) return nullptr;
      AppendF(t, "  Impulse response :\t%d\n", ht->CurveCount);
      TimeLines(t, *ht, true);
      AppendF(t, "  Frequency response :\t%d\n", hf->CurveCount);
      FrequencyLines(t, *hf);
    }
    // A header whose step gave up before it set a domain matches no branch and gives an empty
    // text, not null.
    return (Cached().MeasInfo = std::move(t)).c_str();
  }
  AppendF(t, "  0dB reference voltage :\t%.3e [V]\n", h->ReferenceVoltage);
  // The channels are named only when both sensitivities are set. With one of them 0, the other is
  // printed without a channel, and with both 0 neither line appears.
  if (h->SensitivityA != 0 && h->SensitivityB != 0) {
    AppendF(t, "  Sensitivity chan. A:\t%.3g [V/Pa]\n", h->SensitivityA);
    AppendF(t, "  Sensitivity chan. B:\t%.3g [V/Pa]\n", h->SensitivityB);
  } else {
    if (h->SensitivityA != 0) AppendF(t, "  Sensitivity :\t\t%.3g [V/Pa]\n", h->SensitivityA);
    if (h->SensitivityB != 0) AppendF(t, "  Sensitivity :\t\t%.3g [V/Pa]\n", h->SensitivityB);
  }
  AppendF(t, "  Acquisition voltage :\t%.3g [V]\n", h->AcquisitionVoltage);
  return (Cached().DataInfo = std::move(t)).c_str();
}

}  // namespace kelo::tolu

// ---------------------------------------------------------------- exports

using namespace kelo::tolu;

namespace {
const char* Info(int Which, const char* Path, int32_t Domain) noexcept {
  // The return type is spelled out because the body returns both nullptr and a const char*, from
  // which none could be deduced.
  return Guarded<const char*>(nullptr, [=]() -> const char* {
    // Without a library heap the exports that take a path report 302, while ToluGetFilter reports
    // 317.
    if (!ToluHeapExists()) {
      ToluSetError(te_Memory);
      return nullptr;
    }
    return ToluInfoLocked(Which, Path, Domain);
  });
}
}  // namespace

extern "C" {

int32_t InitToluDll() noexcept {
  return Guarded<int32_t>(0, [] {
    if (ToluHeapCreate()) return 1;
    ToluSetError(te_HeapCreate);
    return 0;
  });
}

int32_t EndToluDll() noexcept {
  // The fallback equals the normal result, so the caller gets 1 even when the body was cut short
  // by an exception.
  return Guarded<int32_t>(1, [] {
    Texts& t = Cached();
    t.Filter.clear();
    // Has to be reset along with the text: otherwise the next session would take the emptied
    // filter for a finished one and report 317.
    t.FilterBuilt = false;
    t.FileInfo.clear();
    t.MeasInfo.clear();
    t.DataInfo.clear();
    t.Error.clear();
    ToluHeapDestroy();
    return 1;
  });
}

const char* ToluGetFilter() noexcept {
  return Guarded<const char*>(nullptr, []() -> const char* {
    if (!ToluHeapExists()) {
      ToluSetError(te_NotInitialised);
      return nullptr;
    }
    Texts& t = Cached();
    if (!t.FilterBuilt) {
      // Built in a local string, with the flag set last, so that running out of memory midway
      // leaves the filter unbuilt and the next call starts over.
      std::string s;
      for (const char* part : kFilter) (s += part) += '|';
      // Drops the separator after the last pattern, leaving
      // "description|pattern|description|pattern".
      s.pop_back();
      t.Filter = std::move(s);
      t.FilterBuilt = true;
    }
    if (t.Filter.empty()) {
      ToluSetError(te_NotInitialised);
      return nullptr;
    }
    return t.Filter.c_str();
  });
}

// Returns 0 when the file cannot be opened or read or there is no heap, 1 for a format not
// supported here, else the format code, which is 2 or more. No header is parsed, so an accepted
// file can still fail in ToluReadData.
int32_t ToluCheckFile(const char* Path) noexcept {
  return Guarded<int32_t>(0, [Path]() -> int32_t {
    if (!ToluHeapExists()) {
      ToluSetError(te_Memory);
      return 0;
    }
    ToluFile f;
    if (!f.Open(Path)) {
      ToluSetError(te_CannotOpen);
      return 0;
    }
    const int16_t code = ToluDetectFormat(f, Path);
    if (code == tf_ReadFailed) {
      ToluSetError(te_ReadError);
      return 0;
    }
    // A format without a reader here is left to the program's other readers.
    if (code == tf_Unsupported || code > ToluLastFormat || !ToluFindSteps(code)) {
      ToluSetError(te_NotSupported);
      return 1;
    }
    ToluSetError(te_Supported);
    return code;
  });
}

int32_t ToluCompareFiles(const void* A, const void* B) noexcept {
  return Guarded<int32_t>(0, [A, B]() -> int32_t {
    namespace abi = kelo::reader_abi;
    // Both records must be blocks at least as large as a data record's head, since the bytes
    // compared below lie in it.
    if (ToluHeapBlockSize(A) < abi::DataPayload || ToluHeapBlockSize(B) < abi::DataPayload) {
      ToluSetError(te_Internal);
      return 0;
    }
    const auto* a = static_cast<const uint8_t*>(A);
    const auto* b = static_cast<const uint8_t*>(B);
    // The comma sets the code and then yields 0. The first difference decides: records that differ
    // in both format and samples report 304. The curve counts are not compared.
    if (a[abi::DataFormatCode] != b[abi::DataFormatCode]) return ToluSetError(te_DiffFormat), 0;
    if (std::memcmp(a + abi::DataPoints, b + abi::DataPoints, 4) != 0) return ToluSetError(te_DiffSamples), 0;
    if (a[abi::DataValueKind] != b[abi::DataValueKind]) return ToluSetError(te_DiffDataFormat), 0;
    if (a[abi::DataDomain] != b[abi::DataDomain]) return ToluSetError(te_DiffDomain), 0;
    if (a[abi::DataDisplayType] != b[abi::DataDisplayType]) return ToluSetError(te_DiffBode), 0;
    return 1;
  });
}

const char* ToluFileInfo(const char* Path, int32_t Domain) noexcept { return Info(0, Path, Domain); }
const char* ToluMeasInfo(const char* Path, int32_t Domain) noexcept { return Info(1, Path, Domain); }
const char* ToluDataInfo(const char* Path, int32_t Domain) noexcept { return Info(2, Path, Domain); }

void* ToluGetSetup(const char* Path, int32_t Domain) noexcept {
  return Guarded<void*>(nullptr, [=]() -> void* {
    if (!ToluHeapExists()) {
      ToluSetError(te_Memory);
      return nullptr;
    }
    return ToluGetSetupLocked(Path, Domain);
  });
}

void* ToluReadData(const char* Path, int32_t WithX, int32_t Domain) noexcept {
  return Guarded<void*>(nullptr, [=]() -> void* {
    if (!ToluHeapExists()) {
      ToluSetError(te_Memory);
      return nullptr;
    }
    return ToluReadDataLocked(Path, WithX, Domain);
  });
}

const char* ToluGetError(const char* Extra) noexcept {
  return Guarded<const char*>(nullptr, [Extra]() -> const char* {
    // Reading the code does not reset it, so repeated calls give the same text until another
    // export sets a new one.
    const int32_t code = ToluLastError();
    if (code == te_None) return nullptr;
    std::string t = ErrorText(code);
    // At most 4096 bytes of Extra are taken, on a line of their own. They are copied before the
    // cached text is replaced, so Extra may even be the pointer this export returned last.
    if (Extra && *Extra) (t += '\n') += std::string_view(Extra, ::strnlen(Extra, 4096));
    return (Cached().Error = std::move(t)).c_str();
  });
}

int32_t ToluFree(void* Record) noexcept {
  // Returns 1 in every case, so the result does not tell whether Record was a block of the
  // library.
  return Guarded<int32_t>(1, [Record] {
    ToluHeapFree(Record);
    return 1;
  });
}

}  // extern "C"
