// Universal File Format dataset 58 (function at a nodal degree of freedom), ASCII and
// binary (58b): a "-1" delimiter line, the dataset number line, header records 1 to 11
// as 80-column lines, then the data of the first function. Numbers are read by field
// width without the locale: "-1.23450E+00-2.50000E-01" is two values.
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

constexpr size_t kLineMax = 82;

// clang-format off
constexpr const char* kFunctionTypes[] = {
  "General or unknown Function", "Time Response", "Auto Spectrum", "Cross Spectrum",
  "Frequency Response Function", "Transmissibility", "Coherence", "Auto Correlation",
  "Cross Correlation", "Power Spectral Density (PSD)", "Energy Spectral Density (ESD)",
  "Probability Density Function", "Spectrum", "Cumulative Frequency Distribution", "Peaks Valley",
  "Stress/Cycles", "Strain/Cycles", "Orbit", "Mode Indicator Function", "Force Pattern", "Partial Power",
  "Partial Coherence", "Eigenvalue", "Eigenvector", "Shock Response Spectrum",
  "Finite Impulse Response Filter", "Multiple Coherence", "Order Function",
};

struct DataType {
  const char* Name;
  int32_t Unit;
};
constexpr DataType kDataTypes[] = {
  {"unknown data type", ut_SCI}, {"general", ut_SCI}, {"stress", ut_Pressure}, {"strain", ut_SCI},
  {"unknown data type", ut_SCI}, {"temperature", ut_Temperature}, {"heat flux", ut_SCI},
  {"unknown data type", ut_SCI}, {"displacement", ut_Distance}, {"reaction force", ut_Force},
  {"unknown data type", ut_SCI}, {"velocity", ut_Velocity}, {"acceleration", ut_Acceleration},
  {"excitation force", ut_Force}, {"unknown data type", ut_SCI}, {"pressure", ut_Pressure},
  {"mass", ut_MechMass}, {"time", ut_Time}, {"frequency", ut_Frequency}, {"rpm", ut_SCI},
  {"order", ut_SCI},
};
// clang-format on
constexpr DataType kIllegalType = {"illegal type", ut_SCI};

const DataType& TypeOf(int32_t T) {
  return T >= 0 && T < static_cast<int32_t>(std::size(kDataTypes)) ? kDataTypes[T] : kIllegalType;
}

int16_t LevelOf(int32_t FunctionType) {
  switch (FunctionType) {
    case 9: case 10: case 12: case 13: return 2;
    case 21: return 0;
    default: return (FunctionType >= 0 && FunctionType <= 27) || FunctionType == 121 ? 1 : 0;
  }
}

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

// A cursor over text that reads numbers as scanf's "%<width>d" and "%<width>le" do: leading
// white space is skipped, then at most Width characters that continue a number are taken.
struct Scanner {
  std::string_view T;
  size_t P = 0;

  void SkipSpace() {
    while (P < T.size() && IsSpace(T[P])) ++P;
  }
  bool Int(size_t Width, int32_t& Out) {
    SkipSpace();
    const size_t start = P, end = std::min(T.size(), P + Width);
    size_t q = P;
    if (q < end && (T[q] == '-' || T[q] == '+')) ++q;
    const size_t digits = q;
    while (q < end && T[q] >= '0' && T[q] <= '9') ++q;
    if (q == digits) return false;
    const size_t from = T[start] == '+' ? start + 1 : start;
    int64_t v = 0;
    const auto r = std::from_chars(T.data() + from, T.data() + q, v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
    Out = static_cast<int32_t>(std::clamp<int64_t>(r.ec == std::errc() ? v : 0, INT32_MIN, INT32_MAX));
    P = q;
    return true;
  }
  bool Real(size_t Width, double& Out) {
    SkipSpace();
    const size_t end = std::min(T.size(), P + Width);
    size_t from = P;
    if (from < end && T[from] == '+') ++from;
    if (from < end && !(T[from] == '-' || T[from] == '.' || (T[from] >= '0' && T[from] <= '9'))) return false;
    // The longest number within the width ("1.5E" stops before the "E").
    double v = 0;
    auto r = std::from_chars(T.data() + from, T.data() + end, v);
    if (r.ec == std::errc::invalid_argument) return false;
    size_t numEnd = static_cast<size_t>(r.ptr - T.data());
    // A "D" exponent, as Fortran writes doubles.
    if (numEnd < end && (T[numEnd] == 'd' || T[numEnd] == 'D') && Width < 60) {
      char buf[64];
      size_t e = numEnd + 1;
      if (e < end && (T[e] == '-' || T[e] == '+')) ++e;
      while (e < end && T[e] >= '0' && T[e] <= '9') ++e;
      const size_t len = std::min(e - from, sizeof buf - 1);
      std::memcpy(buf, T.data() + from, len);
      buf[numEnd - from] = 'e';
      double d = 0;
      const auto rd = std::from_chars(buf, buf + len, d);
      if (rd.ec == std::errc() || rd.ec == std::errc::result_out_of_range) {
        r = rd;
        v = d;
        numEnd = from + static_cast<size_t>(rd.ptr - buf);
      }
    }
    if (r.ec == std::errc::result_out_of_range) v = 0;
    Out = v;
    P = numEnd;
    return true;
  }
};

// One text line without its line end (LF or CR LF), cut to kLineMax characters; the rest
// of a longer line is passed over, so that an 80-column line ending in CR LF stays one line.
bool ReadLine(ToluFile& F, std::string& Line) {
  Line.clear();
  char c;
  bool any = false;
  while (F.ReadSome(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    if (Line.size() < kLineMax) Line += c;
  }
  while (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return any;
}

std::string Trimmed(std::string_view S) { return std::string(ToluTrim(S)); }

struct AxisRecord {
  int32_t Type = 0;
  std::string Label, Units;
};

// Records 8 to 11: specific data type, three unit exponents, axis label, units label.
AxisRecord ParseAxis(std::string_view Line) {
  AxisRecord a;
  Scanner s{Line};
  int32_t skip = 0;
  if (!s.Int(10, a.Type)) return a;
  for (int i = 0; i < 3 && s.Int(5, skip); ++i) {
  }
  const auto field = [&](size_t From) { return From < Line.size() ? Line.substr(From, 20) : std::string_view(); };
  a.Label = Trimmed(field(s.P + 1));
  a.Units = Trimmed(field(s.P + 22));
  return a;
}

struct Layout {
  int16_t K = 0, Display = 0, ValueKind = 0;
  int32_t Item = 0;        // bytes of one binary item
  int32_t Components = 0;  // numbers of one value (1 real, 2 complex)
  bool DoubleValues = false;
};

Layout LayoutOf(int32_t Ordinate, bool Even) {
  switch (Ordinate) {
    case 2: return {1, 0, 1, Even ? 4 : 8, 1, false};
    case 4: return {1, 0, 1, Even ? 8 : 12, 1, true};
    case 5: return {2, 5, 2, Even ? 8 : 12, 2, false};
    case 6: return {2, 5, 2, Even ? 16 : 20, 2, true};
    default: return {};
  }
}

// A single or double of a 58b file in the byte order its dataset line declares.
template <class T>
T Load(const uint8_t* P, bool BigEndian) {
  uint8_t b[sizeof(T)];
  for (size_t k = 0; k < sizeof(T); ++k) b[k] = P[BigEndian ? sizeof(T) - 1 - k : k];
  T v;
  std::memcpy(&v, b, sizeof v);
  return v;
}

// What the 58b header keeps for the data step (ToluHeader::Extra).
enum : size_t { kExtraBigEndian, kExtraDoubleAbscissa, kExtraSize };

// The n items of ASCII data from the scanner: abscissa (uneven spacing) and components.
// Each number is read with the width of its kind: 13 for singles and abscissas, 20 for doubles.
template <class F>
bool ScanItems(Scanner& S, int64_t N, const Layout& L, bool Even, F&& Item) {
  const size_t width = L.DoubleValues ? 20 : 13;
  double v[3] = {};
  for (int64_t i = 0; i < N; ++i) {
    int k = 0;
    if (!Even && !S.Real(13, v[k++])) return false;
    for (int j = 0; j < L.Components; ++j)
      if (!S.Real(width, v[k++])) return false;
    Item(i, v);
  }
  return true;
}

// The text from the file position to the end: mapped where the system can, else read.
class RestOfFile {
 public:
  explicit RestOfFile(ToluFile& F) {
    const int64_t at = F.Tell(), size = F.Size();
    if (at < 0 || at > size) return;
    if (size > 0 && F.Descriptor() >= 0) {
      void* m = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, F.Descriptor(), 0);
      if (m != MAP_FAILED) {
        FMap = m;
        FMapSize = static_cast<size_t>(size);
        FText = std::string_view(static_cast<const char*>(m) + at, static_cast<size_t>(size - at));
        return;
      }
    }
    FCopy.resize(static_cast<size_t>(size - at));
    FCopy.resize(F.ReadSome(FCopy.data(), FCopy.size()));
    FText = FCopy;
  }
  ~RestOfFile() {
    if (FMap) ::munmap(FMap, FMapSize);
  }
  RestOfFile(const RestOfFile&) = delete;
  RestOfFile& operator=(const RestOfFile&) = delete;
  std::string_view Text() const { return FText; }

 private:
  void* FMap = nullptr;
  size_t FMapSize = 0;
  std::string FCopy;
  std::string_view FText;
};

}  // namespace

int64_t UffFindDataset58(ToluFile& F, bool& Binary) {
  if (!F.Rewind()) return -1;
  std::string line;
  bool inside = false;
  // Each line read takes at least a byte: the loop ends with the file.
  for (int64_t start = 0; ReadLine(F, line); start = F.Tell()) {
    Scanner s{line};
    int32_t v = 0;
    const bool delimiter = s.Int(6, v) && v == -1 && ToluTrim(line.substr(s.P)).empty();
    if (inside) {
      inside = !delimiter;
      continue;
    }
    if (!delimiter) {
      if (ToluTrim(line).empty()) continue;  // blank lines between datasets
      return -1;
    }
    if (!ReadLine(F, line)) return -1;
    Scanner number{line};
    if (!number.Int(6, v)) return -1;
    if (v == 58) {
      Binary = number.P < line.size() && (line[number.P] == 'b' || line[number.P] == 'B');
      return start;
    }
    inside = true;
  }
  return -1;
}

int UffHeader(ToluHeader& H, ToluFile& F, const char* Path, int32_t) {
  // Files often begin with other datasets (151 header, 164 units, 2411 nodes): the first
  // dataset 58 is read, and its flag letter tells binary from ASCII.
  bool binary = false;
  const int64_t start = UffFindDataset58(F, binary);
  const int16_t code = binary ? tf_Uff58b : tf_Uff58;
  ToluBeginHeader(H, F, Path, code);
  if (start < 0 || !F.Seek(start)) return 1;
  std::string line;
  int32_t v = 0;
  if (!ReadLine(F, line) || !Scanner{line}.Int(6, v) || v != -1) return 1;
  if (!ReadLine(F, line)) return 1;
  Scanner number{line};
  if (!number.Int(6, v) || v != 58) return 1;
  // 58b: the flag letter, byte ordering (1 little-endian, 2 big-endian), floating-point
  // format (1 DEC VMS, 2 IEEE 754, 3 IBM 370), ASCII lines, bytes of binary data.
  int32_t order = 1, floats = 2, asciiLines = 0, binaryBytes = -1;
  if (code == tf_Uff58b) {
    if (number.P < number.T.size() && (number.T[number.P] == 'b' || number.T[number.P] == 'B')) ++number.P;
    if (number.Int(6, order) && number.Int(6, floats) && number.Int(12, asciiLines)) number.Int(12, binaryBytes);
    if (floats == 1 || floats == 3) return 1;
  }
  const bool bigEndian = code == tf_Uff58b && order == 2;
  std::string records[5];
  for (std::string& r : records) {
    if (!ReadLine(F, line)) return 1;
    r = Trimmed(std::string_view(line).substr(0, 80));
  }
  // Record 6: function type, identification number, version, ...
  if (!ReadLine(F, line)) return 1;
  int32_t function = 0;
  if (!Scanner{line}.Int(5, function)) return 1;
  // Record 7: ordinate data type, number of values, spacing, minimum, increment, z value.
  if (!ReadLine(F, line)) return 1;
  Scanner r7{line};
  int32_t ordinate = 0, count = 0, spacing = 0;
  double minimum = 0, increment = 0, z = 0;
  if (!r7.Int(10, ordinate) || !r7.Int(10, count) || !r7.Int(10, spacing)) return 1;
  if (r7.Real(13, minimum) && r7.Real(13, increment)) r7.Real(13, z);
  AxisRecord axes[4];
  for (AxisRecord& a : axes) {
    if (!ReadLine(F, line)) return 1;
    a = ParseAxis(line);
  }
  const int64_t dataAt = F.Tell();
  if (dataAt <= 0 || dataAt > INT32_MAX) return 1;

  const bool even = spacing == 1;
  const AxisRecord& x = axes[0];
  const AxisRecord& y = axes[1];
  ToluSetText(H.Title, function >= 0 && function < static_cast<int32_t>(std::size(kFunctionTypes))
                           ? kFunctionTypes[function]
                           : "Illegal Function");
  if (records[0] != "NONE") ToluSetText(H.Comment, records[0]);
  if (y.Type != 0)
    ToluSetText(H.YLabel, TypeOf(y.Type).Name);
  else if (y.Label != "NONE")
    ToluSetText(H.YLabel, y.Label);
  H.YUnitKind = TypeOf(y.Type).Unit;
  if (x.Type != 0)
    ToluSetText(H.XName, TypeOf(x.Type).Name);
  else if (x.Label != "NONE")
    ToluSetText(H.XName, x.Label);
  H.XUnitKind = TypeOf(x.Type).Unit;
  // Time functions are time data: the program keeps their first point at x = 0.
  H.Domain = function == 1 || x.Type == 17 ? td_Time : td_Frequency;
  H.LevelCode = LevelOf(function);
  H.AcousticFlag = 0;
  H.DataOffset = static_cast<int32_t>(dataAt);
  H.SubCode = static_cast<int16_t>(std::clamp(ordinate, -32768, 32767));
  H.SensitivityA = H.SensitivityB = 0;
  H.CurveCount = 1;

  Layout l = LayoutOf(ordinate, even);
  if (l.K == 0 || count < 1) return 1;
  // Uneven doubles: some writers give the abscissas as doubles too, which only the byte
  // count of the dataset line tells.
  const bool doubleAbscissa = code == tf_Uff58b && !even && l.DoubleValues &&
                              int64_t{binaryBytes} == int64_t{count} * (l.Item + 4);
  if (doubleAbscissa) l.Item += 4;
  H.Extra.assign(kExtraSize, 0);
  H.Extra[kExtraBigEndian] = bigEndian;
  H.Extra[kExtraDoubleAbscissa] = doubleAbscissa;
  H.ValueKind = l.ValueKind;
  H.SizingFactor = l.K;
  H.DisplayCode = l.Display;
  H.BytesPerSample = static_cast<int16_t>(l.Item);
  // Every value takes at least one character of text or its bytes in binary.
  const int64_t remaining = F.Size() - dataAt;
  const int64_t least = code == tf_Uff58b ? int64_t{count} * l.Item : int64_t{count} * l.Components;
  if (least > remaining) return 1;

  if (even) {
    if (!std::isfinite(increment) || !std::isfinite(minimum)) return 1;
    H.AbscissaScale = 0;
    H.Resolution = increment;
    H.RangeStart = minimum;
    H.RangeEnd = (count - 1) * increment + minimum;
  } else {
    H.AbscissaScale = 2;
    if (code == tf_Uff58b) {
      // The first and last items' abscissas.
      const size_t w = doubleAbscissa ? 8 : 4;
      const std::vector<uint8_t> first = F.ReadBlock(dataAt, w);
      const std::vector<uint8_t> last = F.ReadBlock(dataAt + int64_t{count - 1} * l.Item, w);
      const auto abscissa = [&](const std::vector<uint8_t>& B) {
        return doubleAbscissa ? Load<double>(B.data(), bigEndian) : Load<float>(B.data(), bigEndian);
      };
      H.RangeStart = abscissa(first);
      H.RangeEnd = abscissa(last);
    } else {
      F.Seek(dataAt);
      const RestOfFile text(F);
      Scanner s{text.Text()};
      double lo = 0, hi = 0;
      if (!ScanItems(s, count, l, false, [&](int64_t i, const double* v) {
            if (i == 0) lo = v[0];
            hi = v[0];
          }))
        return 1;
      H.RangeStart = lo;
      H.RangeEnd = hi;
    }
  }
  H.SamplesToRead = count;
  H.PointCount = count;
  H.SamplingFrequency = 2 * H.RangeEnd;
  return 0;
}

namespace {

// Binary items in runs: the abscissa (uneven spacing; single, or double where the header
// found so), then the components as singles or doubles.
template <bool BigEndian>
bool ReadItems(ToluFile& F, const Layout& L, bool Even, bool DoubleAbscissa, const ToluOut& Out) {
  constexpr int64_t kRun = 8192;
  const int64_t n = Out.N;
  const std::unique_ptr<uint8_t[]> buf(new uint8_t[static_cast<size_t>(kRun * L.Item)]);
  for (int64_t at = 0; at < n;) {
    const int64_t items = std::min(kRun, n - at);
    if (!F.Read(buf.get(), static_cast<size_t>(items * L.Item))) return false;
    const uint8_t* p = buf.get();
    for (int64_t i = 0; i < items; ++i, p += L.Item) {
      const uint8_t* q = p;
      if (!Even) {
        const double a = DoubleAbscissa ? Load<double>(q, BigEndian) : Load<float>(q, BigEndian);
        if (Out.X) Out.X[at + i] = a;
        q += DoubleAbscissa ? 8 : 4;
      }
      double* o = Out.Values + (at + i) * L.Components;
      for (int j = 0; j < L.Components; ++j) {
        if (L.DoubleValues) {
          o[j] = Load<double>(q, BigEndian);
          q += 8;
        } else {
          o[j] = Load<float>(q, BigEndian);
          q += 4;
        }
      }
    }
    at += items;
  }
  return true;
}

}  // namespace

int64_t UffData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const bool even = H.AbscissaScale == 0;
  Layout l = LayoutOf(H.SubCode, even);
  const bool bigEndian = H.Extra.size() == kExtraSize && H.Extra[kExtraBigEndian];
  const bool doubleAbscissa = H.Extra.size() == kExtraSize && H.Extra[kExtraDoubleAbscissa];
  if (doubleAbscissa) l.Item += 4;
  const int64_t n = Out.N;
  if (l.K == 0 || l.Components != Out.D) return 0;
  double* values = Out.Values;
  if (H.FormatCode == tf_Uff58) {
    const RestOfFile text(F);
    Scanner s{text.Text()};
    if (!ScanItems(s, n, l, even, [&](int64_t i, const double* v) {
          int k = 0;
          if (!even && Out.X) Out.X[i] = v[k];
          if (!even) ++k;
          for (int j = 0; j < l.Components; ++j) values[i * l.Components + j] = v[k + j];
        }))
      return 0;
  } else if (even && !bigEndian) {
    // Evenly spaced items are the values alone, in a row: doubles straight into the
    // record, singles widened in pieces.
    const int64_t count = n * l.Components;
    if (l.DoubleValues) {
      if (!F.Read(values, static_cast<size_t>(count) * sizeof(double))) return 0;
    } else if (ToluReadFloats(F, count, 1, 1, values, 1) < count) {
      return 0;
    }
  } else if (!(bigEndian ? ReadItems<true>(F, l, even, doubleAbscissa, Out)
                         : ReadItems<false>(F, l, even, doubleAbscissa, Out))) {
    return 0;
  }
  if (even) Out.LinearX(H.RangeStart, H.Resolution);
  return n;
}

}  // namespace kelo::tolu
