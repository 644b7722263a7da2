// B&K 2012 analyzer files: a text block announced by a digit count, a big-endian parameter
// record and the spectrum as big-endian single-precision pairs. The header step keeps the
// record for the data step, which builds the abscissa from it.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

// The ten-character label at 432 ends exactly here, so the spectrum starts at the record's offset
// plus this size.
constexpr int64_t kRecordSize = 442;
constexpr int64_t kRecordRead = 443;
constexpr int kUserListSize = 50;

// Offsets in the parameter record.
enum : size_t {
  bk_Format = 0,
  bk_Function = 1,
  bk_Mode = 2,
  bk_Start = 206,
  bk_End = 210,
  // Fifty floats fill 214 to 413, which is why bk_Step follows at 414. kUserListSize and these
  // offsets have to agree.
  bk_List = 214,
  bk_Step = 414,
  bk_First = 416,
  bk_Last = 418,
  bk_LastPoint = 420,
  bk_Label = 432,
};

// The preferred numbers of the Renard series R80 (ISO 3).
// clang-format off
constexpr double kR80[] = {
  1.00, 1.03, 1.06, 1.09, 1.12, 1.15, 1.18, 1.22, 1.25, 1.28, 1.32, 1.36, 1.40, 1.45, 1.50, 1.55,
  1.60, 1.65, 1.70, 1.75, 1.80, 1.85, 1.90, 1.95, 2.00, 2.06, 2.12, 2.18, 2.24, 2.30, 2.36, 2.43,
  2.50, 2.58, 2.65, 2.72, 2.80, 2.90, 3.00, 3.07, 3.15, 3.25, 3.35, 3.45, 3.55, 3.65, 3.75, 3.87,
  4.00, 4.12, 4.25, 4.37, 4.50, 4.62, 4.75, 4.87, 5.00, 5.15, 5.30, 5.45, 5.60, 5.80, 6.00, 6.15,
  6.30, 6.50, 6.70, 6.90, 7.10, 7.30, 7.50, 7.75, 8.00, 8.25, 8.50, 8.75, 9.00, 9.25, 9.50, 9.75,
};
// clang-format on
static_assert(std::size(kR80) == 80);

constexpr const char* kFunctions[] = {"Frequency Response", "Frequency Spectrum (ASD)", "Level Response"};
constexpr const char* kModes[] = {
    "B&K 2012 TSR",
    "B&K 2012 FFT, complex averaging",
    "B&K 2012 FFT, power averaging, rect. window",
    "B&K 2012 FFT, power averaging, hanning window",
    "B&K 2012 FFT, power averaging, flat top window",
    "B&K 2012 FFT, complex averaging FFT",
    "B&K 2012 FFT, power averaging, rect. window",
    "B&K 2012 FFT, power averaging, hanning window",
    "B&K 2012 FFT, power averaging, flat top window",
    "B&K 2012 SSR",
    "B&K 2012 result of a BA operation combining different modes",
};

// The record's multi-byte fields are stored most significant byte first.
void SwapRecord(std::vector<uint8_t>& R) {
  // The swap works in place, so a record may pass through here once: a second pass would restore
  // the stored order. The header swaps before it reads any field, and the data step relies on the
  // swapped copy in H.Extra.
  ToluSwap4(&R[bk_Start]);
  ToluSwap4(&R[bk_End]);
  for (int i = 0; i < kUserListSize; ++i) ToluSwap4(&R[bk_List + 4 * static_cast<size_t>(i)]);
  for (size_t at : {414, 416, 418, 420, 422, 424, 430}) ToluSwap2(&R[at]);
  // A four-byte field lies between the two-byte ones at 424 and 430, so it needs its own swap.
  ToluSwap4(&R[426]);
}

// Floor division and modulo: the abscissa indices may be negative.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
// With a positive B the result lies in 0 to B - 1 and can index a table. For A = -5 and B = 320,
// FloorDiv gives -1 and this gives 315, where plain % would give -5.
int64_t FloorMod(int64_t A, int64_t B) { return A - FloorDiv(A, B) * B; }

}  // namespace

// Returns 0 when the record is usable and 1 when it is refused; a refusal can leave H partly
// filled. The data step needs H.Extra from a successful call.
int Bk2012Header(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  ToluBeginHeader(H, F, Path, tf_Bk2012);
  const std::vector<uint8_t> lead = F.ReadBlock(0, 6);
  // The digit moves the record: '4' gives 4, so the record starts at 19 and the spectrum at 461. A
  // short block or a byte that is no digit ends up outside 0 to 9 and is refused.
  const int digits = lead.size() == 6 ? lead[5] - '0' : -1;
  if (digits < 0 || digits > 9) return 1;
  const int64_t recordAt = 15 + digits;
  if (recordAt + kRecordSize > F.Size()) return 1;
  std::vector<uint8_t> record = F.ReadBlock(recordAt, kRecordRead);
  SwapRecord(record);
  const ToluBytes r{record};

  const uint8_t format = r.U8(bk_Format), function = r.U8(bk_Function), mode = r.U8(bk_Mode);
  // Unknown function and mode codes only change the texts; they do not stop the import.
  const std::string functionName = function < std::size(kFunctions) ? kFunctions[function] : "Illegal Memory Function";
  const std::string modeName = mode < std::size(kModes) ? kModes[mode] : "Illegal Measurment Mode";
  const std::string_view label = r.Text(bk_Label, 10);

  // The first letter is left out of the search so that upper and lower case both match, in the
  // English and the German spelling.
  const bool impedance =
      label.find("mpedance") != std::string_view::npos || label.find("mpedanz") != std::string_view::npos;
  ToluSetKind(H, {td_Frequency, 2, 2, modeName.c_str(), impedance ? ut_Resistance : ut_SCI, 5,
                  static_cast<int16_t>(impedance ? 1 : 2), 0});
  H.BytesPerSample = 4;
  H.SubCode = mode;
  H.CurveCount = 1;
  ToluSetText(H.Title, functionName + ": " + modeName);
  ToluSetText(H.Comment, "Data Label       :" + std::string(label));
  ToluSetText(H.Version, "Version 1.0");
  H.AbscissaScale = format == 0 ? 0 : format == 1 ? 1 : 2;

  const int64_t step = r.I16(bk_Step), first = r.I16(bk_First), last = r.I16(bk_Last);
  // Stays 0 for a format above 4, and the range test on n below then refuses the record.
  int64_t n = 0;
  if (format == 0 || format == 4) {
    // The field holds the index of the last point, so 1023 means 1024 points.
    n = int64_t{r.I16(bk_LastPoint)} + 1;
  } else if (format <= 3) {
    if (step == 0) return 1;  // no index step: no abscissa
    // Both ends count: first 400, last 1280 and step 4 give 880 / 4 + 1 = 221 points. A remainder
    // adds no point.
    n = (last - first) / step + 1;
  }
  // A user list has 50 entries; a linear axis divides by the index span.
  if (format == 2 && n > kUserListSize) return 1;
  // A single point passes, because the data step then uses the start frequency without dividing.
  if (format == 0 && first == last && n > 1) return 1;
  const int64_t dataAt = recordAt + kRecordSize;
  // A point takes 8 bytes, two floats, so the bytes left in the file limit n.
  if (n < 1 || n > (F.Size() - dataAt) / 8) return 1;

  const float start = r.F32(bk_Start), end = r.F32(bk_End);
  H.DataOffset = static_cast<int32_t>(dataAt);
  H.SamplesToRead = static_cast<int32_t>(n);
  H.PointCount = static_cast<int32_t>(n);
  H.RangeStart = start;
  H.RangeEnd = end;
  // Equal indices would divide by zero here, so they give 0.
  H.Resolution = last != first ? static_cast<double>((end - start) / static_cast<float>(last - first)) : 0.0;
  H.SensitivityA = 0;
  H.SensitivityB = 0;
  H.ReferenceVoltage = 2.04e-5;
  H.AcquisitionVoltage = 1.0;
  H.SamplingFrequency = 2.0 * static_cast<double>(end);
  // The move comes last because r and label were made from this record and are used above.
  H.Extra = std::move(record);
  return 0;
}

// Reads from the current file position, which must be H.DataOffset. Fills 2 * Out.N values, real
// and imaginary parts in turn, and returns the point count, or 0 on failure.
int64_t Bk2012Data(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  if (H.Extra.size() < static_cast<size_t>(kRecordSize)) return 0;
  const ToluBytes r{H.Extra};
  const int64_t n = Out.N;
  // Big-endian pairs, read in chunks.
  std::vector<uint8_t> chunk;
  // Counted in points, so the buffer holds at most 64 KiB.
  constexpr int64_t kChunk = 8192;
  for (int64_t at = 0; at < n; at += kChunk) {
    const int64_t count = std::min(kChunk, n - at);
    chunk.resize(static_cast<size_t>(count) * 8);
    if (!F.Read(chunk.data(), chunk.size())) return 0;
    for (int64_t i = 0; i < 2 * count; ++i) {
      uint8_t* p = chunk.data() + 4 * i;
      ToluSwap4(p);
      float v;
      std::memcpy(&v, p, 4);
      // Two values per point: the chunk that begins at point 8192 starts at Values[16384].
      Out.Values[2 * at + i] = v;
    }
  }
  if (Out.X) {
    const uint8_t format = r.U8(bk_Format);
    const int64_t step = r.I16(bk_Step), first = r.I16(bk_First), last = r.I16(bk_Last);
    const double start = r.F32(bk_Start), end = r.F32(bk_End);
    for (int64_t i = 0; i < n; ++i) {
      double x = 0;
      // The stored index of point i, used by formats 1 and 3; it can be negative.
      const int64_t m = step * i + first;
      switch (format) {
        // The range is tied to the indices first and last, not to the first and last point. With
        // start 100, end 1000, first 10 and last 100, point 10 lies at 100 and point 0 at 0.
        case 0: x = last != first ? (end - start) * static_cast<double>(i - first) / static_cast<double>(last - first) + start
                                  : start;
          break;
        // There are 320 index steps to a decade: m = 960 gives 1000.
        case 1: x = std::pow(10.0, static_cast<double>(m) / 320.0); break;
        // The header refuses this format above 50 points; a larger i would read the fields behind
        // the list.
        case 2: x = r.F32(bk_List + 4 * static_cast<size_t>(i)); break;
        // Four index steps share one table entry. m = 325 gives entry 1 and decade 1, so 10.3; m =
        // -4 gives entry 79 and decade -1, so 0.975.
        case 3: x = kR80[FloorMod(m, 320) / 4] * std::pow(10.0, static_cast<double>(FloorDiv(m, 320))); break;
        default:
          // Level files name no frequencies per point: spread them over the stored range.
          x = n > 1 ? start + (end - start) * static_cast<double>(i) / static_cast<double>(n - 1) : start;
          break;
      }
      Out.X[i] = x;
    }
  }
  // The record is used up: another data call without a new header step returns 0.
  H.Extra.clear();
  return n;
}

}  // namespace kelo::tolu
