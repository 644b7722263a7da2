// Universal File Format dataset 58 (function at a nodal degree of freedom), ASCII and
// binary (58b): a "-1" delimiter line, the dataset number line, header records 1 to 11
// as 80-column lines, then the data of the first function. Numbers are read by field
// width without the locale: "-1.23450E+00-2.50000E-01" is two values.
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

bool Positive(double V) { return std::isfinite(V) && V > 0; }

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v'; }

// The common field "-d.dddddE+dd" (or without its exponent) from S to End, where it must end or
// a blank follow: its digits as an integer of at most 2^53 and a power of ten within 10^22 are
// both exact, so that one product or quotient rounds as from_chars rounds. False for any other
// form, which from_chars then reads.
bool ShortField(const char*& S, const char* End, double& V) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* s = S;
  const bool minus = s < End && *s == '-';
  if (minus) ++s;
  uint64_t w = 0;
  int32_t digits = 0, scale = 0;
  const char* const first = s;
  while (s < End && *s >= '0' && *s <= '9') w = w * 10 + static_cast<uint64_t>(*s++ - '0');
  if (s == first) return false;
  digits = static_cast<int32_t>(s - first);
  if (s < End && *s == '.') {
    const char* const f = ++s;
    while (s < End && *s >= '0' && *s <= '9') w = w * 10 + static_cast<uint64_t>(*s++ - '0');
    if (s == f) return false;
    digits += static_cast<int32_t>(s - f);
    scale = -static_cast<int32_t>(s - f);
  }
  if (s < End && (*s == 'E' || *s == 'e')) {
    ++s;
    const bool negative = s < End && *s == '-';
    if (s < End && (*s == '-' || *s == '+')) ++s;
    const char* const e = s;
    int32_t x = 0;
    while (s < End && *s >= '0' && *s <= '9' && s - e < 4) x = x * 10 + (*s++ - '0');
    if (s == e || (s < End && *s >= '0' && *s <= '9')) return false;
    scale += negative ? -x : x;
  }
  if ((s < End && !IsSpace(*s)) || digits > 19 || w > (uint64_t{1} << 53) || scale < -22 || scale > 22)
    return false;
  double v = static_cast<double>(w);
  if (scale > 0)
    v *= kPow10[scale];
  else if (scale < 0)
    v /= kPow10[-scale];
  V = minus ? -v : v;
  S = s;
  return true;
}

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
    if (from < end && !(T[from] == '-' || T[from] == '.' || (T[from] >= '0' && T[from] <= '9'))) {
      // as scanf, also "nan" and "inf", as writers print a value they could not give
      const char c = T[from];
      if (!(c == 'n' || c == 'N' || c == 'i' || c == 'I')) return false;
    }
    // The longest number within the width ("1.5E" stops before the "E").
    double v = 0;
    size_t numEnd = 0;
    bool outOfRange = false;
    if (const char* q = T.data() + from; ShortField(q, T.data() + end, v)) {
      numEnd = static_cast<size_t>(q - T.data());
    } else {
      const auto r = std::from_chars(T.data() + from, T.data() + end, v);
      if (r.ec == std::errc::invalid_argument) return false;
      numEnd = static_cast<size_t>(r.ptr - T.data());
      outOfRange = r.ec == std::errc::result_out_of_range;
    }
    if (numEnd < end && (T[numEnd] == 'd' || T[numEnd] == 'D') && Width < 60)
      numEnd = FortranNumber(from, numEnd, end, v, outOfRange);
    Out = outOfRange ? 0 : v;
    // A number written wider than its field (more digits than the format gives) is cut before its
    // exponent: then it runs on to the next blank. Numbers that touch keep their exponent in the field.
    // (Looked at only where the number fills its field, but for a dangling "E" or "E+", and no blank
    // follows: the exponent scan costs as much as the number.)
    const auto dangling = [&] {
      if (numEnd >= end || ((T[numEnd] | 0x20) != 'e' && (T[numEnd] | 0x20) != 'd')) return false;
      return numEnd + 1 == end || (numEnd + 2 == end && (T[numEnd + 1] == '+' || T[numEnd + 1] == '-'));
    };
    if ((numEnd == end || dangling()) && end < T.size() && !IsSpace(T[end])) [[unlikely]]
      numEnd = Wide(from, end, numEnd, Out);
    P = numEnd;
    return true;
  }
  // The number at From read on past its field's End to the next blank, where that gives it an
  // exponent; else NumEnd, Out as it was.
  [[gnu::noinline]] size_t Wide(size_t From, size_t End, size_t NumEnd, double& Out) const {
    if (HasExponent(From, NumEnd)) return NumEnd;
    size_t wideEnd = End;
    while (wideEnd < T.size() && wideEnd - From < 60 && !IsSpace(T[wideEnd])) ++wideEnd;
    double wide = 0;
    const size_t e = Number(From, wideEnd, wide);
    if (e == std::string_view::npos || e <= End || !HasExponent(From, e)) return NumEnd;
    Out = wide;
    return e;
  }
  // Whether the number read in From .. To has an exponent ("E", or "D" as Fortran writes doubles;
  // "nan" and "inf" have neither letter).
  bool HasExponent(size_t From, size_t To) const {
    for (size_t i = From; i < To; ++i) {
      const char c = static_cast<char>(T[i] | 0x20);
      if (c == 'e' || c == 'd') return true;
    }
    return false;
  }
  // The longest number in From .. End ("1.5E" stops before the "E"), also with a "D" exponent as
  // Fortran writes doubles: where it ends (npos: none).
  size_t Number(size_t From, size_t End, double& Out) const {
    double v = 0;
    auto r = std::from_chars(T.data() + From, T.data() + End, v);
    if (r.ec == std::errc::invalid_argument) return std::string_view::npos;
    size_t numEnd = static_cast<size_t>(r.ptr - T.data());
    if (numEnd < End && (T[numEnd] == 'd' || T[numEnd] == 'D') && End - From < 64) {
      bool outOfRange = r.ec == std::errc::result_out_of_range;
      numEnd = FortranNumber(From, numEnd, End, v, outOfRange);
      if (outOfRange) v = 0;
    } else if (r.ec == std::errc::result_out_of_range) {
      v = 0;
    }
    Out = v;
    return numEnd;
  }
  // The number at From whose mantissa ends at D, a "D" exponent after it: read with an "E" in its
  // place. Where it ends (D: the mantissa alone, V and OutOfRange as they were); kept out of the
  // common path.
  [[gnu::noinline, gnu::cold]] size_t FortranNumber(size_t From, size_t D, size_t End, double& V,
                                                    bool& OutOfRange) const {
    char buf[64];
    size_t e = D + 1;
    if (e < End && (T[e] == '-' || T[e] == '+')) ++e;
    while (e < End && T[e] >= '0' && T[e] <= '9') ++e;
    const size_t len = std::min(e - From, sizeof buf - 1);
    std::memcpy(buf, T.data() + From, len);
    buf[D - From] = 'e';
    double d = 0;
    const auto rd = std::from_chars(buf, buf + len, d);
    if (rd.ec == std::errc() || rd.ec == std::errc::result_out_of_range) {
      V = d;
      OutOfRange = rd.ec == std::errc::result_out_of_range;
      return From + static_cast<size_t>(rd.ptr - buf);
    }
    return D;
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
  int32_t Exponents[3] = {};  // of the file's length, force and temperature units
  std::string Label, Units;
};

// Records 8 to 11: specific data type, three unit exponents, axis label, units label.
AxisRecord ParseAxis(std::string_view Line) {
  AxisRecord a;
  Scanner s{Line};
  if (!s.Int(10, a.Type)) return a;
  for (int i = 0; i < 3 && s.Int(5, a.Exponents[i]); ++i) {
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
// kExtraScale: 8 bytes, the double that turns the values into SI units.
enum : size_t { kExtraBigEndian, kExtraDoubleAbscissa, kExtraScale, kExtraSize = kExtraScale + 8 };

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

// The whole file's text, read: a mapping of the file would fault where the file shrinks
// while it is read. Up to the size the file had when it was opened. The Skip bytes from
// SkipAt (the first dataset's binary values, which the header's search jumps over) are not
// read: they stay zero, in pages that are never touched. The text may end at Until, short of
// the file's end (Whole() false).
class FileText {
 public:
  explicit FileText(ToluFile& F, int64_t SkipAt = 0, int64_t Skip = 0, int64_t Until = INT64_MAX) {
    const int64_t size = F.Size();
    if (size <= 0) return;
    if (!Allocate(static_cast<size_t>(size))) return;
    SkipAt = std::clamp<int64_t>(SkipAt, 0, size);
    const int64_t resume = std::clamp<int64_t>(SkipAt + std::max<int64_t>(Skip, 0), SkipAt, size);
    const int64_t end = std::clamp<int64_t>(Until, resume, size);
    FWhole = end == size;
    if (SkipAt > 0 && (!F.Seek(0) || !F.Read(FText, static_cast<size_t>(SkipAt)))) return;
    FSize = static_cast<size_t>(resume);
    if (resume < end && F.Seek(resume))
      FSize += F.ReadSome(FText + resume, static_cast<size_t>(end - resume));
  }
  ~FileText() {
    if (FMapped)
      ::munmap(FMap, FMapBytes);
    else
      std::free(FMap);
  }
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  std::string_view Text() const { return {static_cast<const char*>(FText), FSize}; }
  bool Whole() const { return FWhole; }

 private:
  // Zeroed room for Bytes. A very big one in huge pages where the system has them: read into
  // fresh 4 KiB pages, a file of 100 MB cost half a second of page faults. Smaller ones come
  // from the heap, whose blocks are already at hand when one file follows another.
  bool Allocate(size_t Bytes) {
    constexpr size_t kHuge = size_t{2} << 20;
    if (Bytes >= 32 * kHuge) {
      const size_t n = (Bytes + kHuge - 1) / kHuge * kHuge + kHuge;
      void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (m != MAP_FAILED) {
        FMap = m;
        FMapBytes = n;
        FMapped = true;
        const uintptr_t at = (reinterpret_cast<uintptr_t>(m) + kHuge - 1) & ~(kHuge - 1);
        FText = reinterpret_cast<char*>(at);
#ifdef MADV_HUGEPAGE
        ::madvise(FText, n - kHuge, MADV_HUGEPAGE);
#endif
        return true;
      }
    }
    FMap = std::calloc(Bytes, 1);
    FText = static_cast<char*>(FMap);
    return FMap != nullptr;
  }

  void* FMap = nullptr;
  size_t FMapBytes = 0;
  bool FMapped = false;
  char* FText = nullptr;
  size_t FSize = 0;
  bool FWhole = true;
};

// The header of a dataset 58 as its lines give it, from the dataset number line on.
struct Head58 {
  bool Binary = false;
  // 58b: byte ordering (1 little-endian, 2 big-endian), floating-point format (1 DEC VMS,
  // 2 IEEE 754, 3 IBM 370), bytes of binary data
  int32_t Order = 1, Floats = 2, BinaryBytes = -1;
  std::string Records[5];
  int32_t Function = 0;
  int32_t Ordinate = 0, Count = 0, Spacing = 0;
  double Minimum = 0, Increment = 0;
  AxisRecord Axes[4];
};

// Next(Line) gives the following line (false at the end). False when the lines are no
// dataset 58's header.
template <class NextLine>
bool ReadHead58(NextLine&& Next, Head58& D) {
  std::string line;
  if (!Next(line)) return false;
  Scanner number{line};
  int32_t v = 0;
  if (!number.Int(6, v) || v != 58) return false;
  D.Binary = number.P < line.size() && (line[number.P] == 'b' || line[number.P] == 'B');
  if (D.Binary) {
    ++number.P;
    int32_t asciiLines = 0;
    if (number.Int(6, D.Order) && number.Int(6, D.Floats) && number.Int(12, asciiLines)) number.Int(12, D.BinaryBytes);
  }
  for (std::string& r : D.Records) {
    if (!Next(line)) return false;
    r = Trimmed(std::string_view(line).substr(0, 80));
  }
  // Record 6: function type, identification number, version, ...
  if (!Next(line) || !Scanner{line}.Int(5, D.Function)) return false;
  // Record 7: ordinate data type, number of values, spacing, minimum, increment, z value.
  if (!Next(line)) return false;
  Scanner r7{line};
  if (!r7.Int(10, D.Ordinate) || !r7.Int(10, D.Count) || !r7.Int(10, D.Spacing)) return false;
  double z = 0;
  if (r7.Real(13, D.Minimum) && r7.Real(13, D.Increment)) r7.Real(13, z);
  for (AxisRecord& a : D.Axes) {
    if (!Next(line)) return false;
    a = ParseAxis(line);
  }
  return true;
}

// Lines of mapped text as ReadLine gives them from a file.
struct TextLines {
  std::string_view T;
  size_t P = 0;
  bool operator()(std::string& Line) {
    if (P >= T.size()) return false;
    const size_t nl = T.find('\n', P);
    const size_t end = nl == std::string_view::npos ? T.size() : nl;
    std::string_view l = T.substr(P, end - P);
    P = nl == std::string_view::npos ? T.size() : nl + 1;
    Line.assign(l.substr(0, std::min(l.size(), kLineMax)));
    while (!Line.empty() && Line.back() == '\r') Line.pop_back();
    return true;
  }
};

// A "-1" line between blanks (a data line is rejected at its first character or two).
bool IsDelimiter(std::string_view Line) {
  const size_t b = Line.find_first_not_of(" \t");
  if (b == std::string_view::npos || Line[b] != '-' || b + 1 >= Line.size() || Line[b + 1] != '1') return false;
  return Line.find_first_not_of(" \t\r", b + 2) == std::string_view::npos;
}

// Where the line after the first delimiter line from At on begins (At starts a line): the
// text's end for a delimiter on the last line, npos for none. The same lines as IsDelimiter
// takes, looked at where a line starts: a text dataset's data run to many thousands of lines,
// and finding each line end on its own cost a tenth of reading their numbers.
size_t PastDelimiterLine(std::string_view Text, size_t At) {
  const char* t = Text.data();
  const size_t n = Text.size();
  // the line from S on, up to its end: "-1" between blanks; where it ends (npos: no delimiter)
  const auto lineEnd = [&](size_t S) {
    while (S < n && (t[S] == ' ' || t[S] == '\t')) ++S;
    if (S + 1 >= n || t[S] != '-' || t[S + 1] != '1') return std::string_view::npos;
    for (S += 2; S < n && (t[S] == ' ' || t[S] == '\t' || t[S] == '\r');) ++S;
    return S == n || t[S] == '\n' ? S : std::string_view::npos;
  };
  const auto past = [&](size_t End) { return End == n ? n : End + 1; };
  if (At >= n) return std::string_view::npos;
  if (const size_t e = lineEnd(At); e != std::string_view::npos) return past(e);
  size_t b = At;
#if defined(__SSE2__)
  // the line ends of 64 bytes at a time, as a mask
  const __m128i nl = _mm_set1_epi8('\n');
  for (; b + 64 <= n; b += 64) {
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + b + 16 * k));
      m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)))) << (16 * k);
    }
    for (; m != 0; m &= m - 1) {
      const size_t s = b + static_cast<size_t>(std::countr_zero(m)) + 1;
      if (const size_t e = lineEnd(s); e != std::string_view::npos) return past(e);
    }
  }
#endif
  for (; b < n; ++b)
    if (t[b] == '\n')
      if (const size_t e = lineEnd(b + 1); e != std::string_view::npos) return past(e);
  return std::string_view::npos;
}

// Whether the closing "-1" line of a 58b dataset begins at At of Text (after a line end some
// writers put after the data), or the text ends there.
bool ClosedAt(std::string_view Text, int64_t At) {
  if (At < 0 || static_cast<uint64_t>(At) > Text.size()) return false;
  std::string_view rest = Text.substr(static_cast<size_t>(At));
  if (rest.starts_with('\r')) rest.remove_prefix(1);
  if (rest.starts_with('\n')) rest.remove_prefix(1);
  if (rest.empty()) return true;
  return IsDelimiter(rest.substr(0, std::min(rest.find('\n'), kLineMax)));
}

// Whether a 58b dataset of uneven abscissa, whose data begin at At of Text, gives its abscissas
// as doubles too. The byte count of its dataset line tells; where it fits neither layout (pyuff
// writes 8 bytes a point whatever the data), the closing "-1" after the data does.
bool HasDoubleAbscissa(const Head58& D, const Layout& L, std::string_view Text, size_t At) {
  if (!D.Binary || !L.DoubleValues) return false;
  const int64_t single = int64_t{D.Count} * L.Item, wide = int64_t{D.Count} * (L.Item + 4);
  if (D.BinaryBytes == wide || D.BinaryBytes == single) return D.BinaryBytes == wide;
  const int64_t at = static_cast<int64_t>(At);
  return ClosedAt(Text, at + wide) && !ClosedAt(Text, at + single);
}

// The abscissas of an uneven dataset whose data begin at At of Text (false where they cannot
// be read).
bool UnevenAbscissas(std::string_view Text, const Head58& D, size_t At, std::vector<double>& X) {
  Layout l = LayoutOf(D.Ordinate, false);
  if (l.K == 0 || D.Count < 1 || At > Text.size()) return false;
  // Every item takes at least a character (its bytes in binary): a count the text cannot
  // hold sizes nothing.
  const int64_t rest = static_cast<int64_t>(Text.size() - At);
  if (D.Count > rest) return false;
  X.resize(static_cast<size_t>(D.Count));
  if (!D.Binary) {
    Scanner s{Text.substr(At)};
    return ScanItems(s, D.Count, l, false, [&](int64_t i, const double* v) { X[static_cast<size_t>(i)] = v[0]; });
  }
  const bool wide = HasDoubleAbscissa(D, l, Text, At), big = D.Order == 2;
  if (wide) l.Item += 4;
  if (int64_t{D.Count} * l.Item > rest) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(Text.data() + At);
  for (size_t i = 0; i < X.size(); ++i, p += l.Item) X[i] = wide ? Load<double>(p, big) : Load<float>(p, big);
  return true;
}

// Where the data of further datasets 58 of the file lie that hold a function of the same kind
// over the same abscissa as the first (a measurement's channels, a modal test's points): First's
// data at DataAt. An uneven abscissa must hold the very values of the first one (FirstX where
// they are read already). Datasets of other numbers are passed over; the search ends at a
// binary dataset of another number or at a damaged one.
std::vector<int64_t> MatchingDatasets(std::string_view Text, const Head58& First, int64_t DataAt,
                                      const std::vector<double>* FirstX) {
  std::vector<int64_t> found;
  const bool even = First.Spacing == 1;
  std::vector<double> read, x;
  if (!even && FirstX == nullptr && !UnevenAbscissas(Text, First, static_cast<size_t>(DataAt), read)) return found;
  const std::vector<double>& firstX = FirstX != nullptr ? *FirstX : read;
  TextLines lines{Text, static_cast<size_t>(DataAt)};
  // past a dataset's closing "-1": binary data by their byte count (or their items' where it
  // says less), text line by line
  const auto skipData = [&](const Head58& D, size_t At) {
    if (D.Binary) {
      const Layout l = LayoutOf(D.Ordinate, D.Spacing == 1);
      const int64_t items = int64_t{D.Count} * (l.Item + (D.Spacing != 1 && HasDoubleAbscissa(D, l, Text, At) ? 4 : 0));
      const int64_t bytes = std::max<int64_t>(D.BinaryBytes, items);
      if (bytes < 0 || static_cast<uint64_t>(bytes) > Text.size() - At) return false;
      lines.P = At + static_cast<size_t>(bytes);
    }
    const size_t past = PastDelimiterLine(Text, lines.P);
    lines.P = past == std::string_view::npos ? Text.size() : past;
    return past != std::string_view::npos;
  };
  if (!skipData(First, static_cast<size_t>(DataAt))) return found;
  std::string line;
  while (lines(line)) {
    if (!IsDelimiter(line)) {
      if (ToluTrim(line).empty()) continue;  // blank lines between datasets
      break;
    }
    const size_t numberAt = lines.P;
    std::string numberLine;
    if (!lines(numberLine)) break;
    Scanner number{numberLine};
    int32_t v = 0;
    if (!number.Int(6, v)) break;
    if (v != 58) {
      if (number.P < numberLine.size() && (numberLine[number.P] == 'b' || numberLine[number.P] == 'B')) break;
      bool closed = false;
      while (lines(line))
        if ((closed = IsDelimiter(line))) break;
      if (!closed) break;
      continue;
    }
    lines.P = numberAt;
    Head58 d;
    if (!ReadHead58(lines, d)) break;
    const size_t at = lines.P;
    const bool sameAbscissa =
        even ? d.Spacing == 1 && d.Minimum == First.Minimum && d.Increment == First.Increment
             : d.Spacing == First.Spacing && d.BinaryBytes == First.BinaryBytes && d.Count == First.Count &&
                   UnevenAbscissas(Text, d, at, x) &&
                   std::equal(x.begin(), x.end(), firstX.begin(), firstX.end());
    if (d.Binary == First.Binary && d.Order == First.Order && d.Floats == First.Floats &&
        d.Ordinate == First.Ordinate && d.Count == First.Count && d.Function == First.Function &&
        d.Axes[0].Type == First.Axes[0].Type && d.Axes[1].Type == First.Axes[1].Type && found.size() < 32766 &&
        sameAbscissa)
      found.push_back(static_cast<int64_t>(at));
    if (!skipData(d, at)) break;
  }
  return found;
}

// The factors of the file's length and force units to SI (1 m = Factor[0] file units) from
// the last dataset 164 in Text; 1 where there is none.
void UnitFactors(std::string_view Text, double (&Factor)[2]) {
  Factor[0] = Factor[1] = 1.0;
  TextLines lines{Text};
  std::string line;
  bool delimiter = false;
  while (lines(line)) {
    const bool was = delimiter;
    delimiter = IsDelimiter(line);
    int32_t v = 0;
    if (!was || delimiter || !Scanner{line}.Int(6, v) || v != 164) continue;
    // record 1: code, name, temperature mode; record 2: length, force, temperature factors
    double f[2] = {};
    if (!lines(line) || !lines(line)) break;
    Scanner r2{line};
    if (r2.Real(25, f[0]) && r2.Real(25, f[1]) && Positive(f[0]) && Positive(f[1])) Factor[0] = f[0], Factor[1] = f[1];
  }
}

// What turns values of the ordinate (numerator over denominator) into SI units. Temperature
// exponents are left alone: a temperature needs its offset too.
double SiScale(const AxisRecord& Numerator, const AxisRecord& Denominator, const double (&Factor)[2]) {
  const auto units = [&](const AxisRecord& A) {
    return std::pow(Factor[0], A.Exponents[0]) * std::pow(Factor[1], A.Exponents[1]);
  };
  const double scale = units(Denominator) / units(Numerator);
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

}  // namespace

int64_t UffFindDataset58(ToluFile& F, bool& Binary) {
  if (!F.Rewind()) return -1;
  std::string line;
  bool inside = false;
  // Each line read takes at least a byte: the loop ends with the file.
  for (int64_t start = 0; ReadLine(F, line); start = F.Tell()) {
    // the byte order mark some Windows programs begin their text with
    if (start == 0 && line.starts_with("\xEF\xBB\xBF")) {
      line.erase(0, 3);
      start = 3;
    }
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
  Head58 head;
  if (!ReadHead58([&](std::string& L) { return ReadLine(F, L); }, head) || head.Binary != (code == tf_Uff58b))
    return 1;
  if (head.Floats == 1 || head.Floats == 3) return 1;
  const bool bigEndian = code == tf_Uff58b && head.Order == 2;
  const std::string(&records)[5] = head.Records;
  const int32_t function = head.Function, ordinate = head.Ordinate, count = head.Count, spacing = head.Spacing;
  const double minimum = head.Minimum, increment = head.Increment;
  const AxisRecord(&axes)[4] = head.Axes;
  const int64_t dataAt = F.Tell();
  if (dataAt <= 0 || dataAt > INT32_MAX) return 1;

  const bool even = spacing == 1;
  const AxisRecord& x = axes[0];
  const AxisRecord& y = axes[1];
  ToluSetText(H.Title, function >= 0 && function < static_cast<int32_t>(std::size(kFunctionTypes))
                           ? kFunctionTypes[function]
                           : "Illegal Function");
  if (records[0] != "NONE") ToluSetText(H.Comment, records[0]);
  // An axis's name: its data type, else its label.
  const auto name = [](const AxisRecord& A) {
    return A.Type != 0 ? std::string(TypeOf(A.Type).Name) : A.Label != "NONE" ? A.Label : std::string();
  };
  // Record 10 names the ordinate's denominator: an FRF of acceleration per excitation force is
  // no acceleration, so it gets the quotient's name and no unit of its own.
  const std::string per = name(axes[2]);
  ToluSetText(H.YLabel, per.empty() ? name(y) : (name(y).empty() ? "1" : name(y)) + "/" + per);
  H.YUnitKind = per.empty() ? TypeOf(y.Type).Unit : ut_SCI;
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
  // The file's text, read once for the header. It jumps over the first binary dataset's
  // values: they are not read, unless they are uneven (their abscissas are what further
  // datasets are matched against).
  const int64_t binaryBytes =
      code == tf_Uff58b && even ? std::max<int64_t>(head.BinaryBytes, int64_t{count} * l.Item) : 0;
  const FileText text(F, dataAt, binaryBytes);
  // Uneven doubles: some writers give the abscissas as doubles too.
  const bool doubleAbscissa =
      code == tf_Uff58b && !even && HasDoubleAbscissa(head, l, text.Text(), static_cast<size_t>(dataAt));
  if (doubleAbscissa) l.Item += 4;
  H.Extra.assign(kExtraSize, 0);
  H.Extra[kExtraBigEndian] = bigEndian;
  H.Extra[kExtraDoubleAbscissa] = doubleAbscissa;
  // Values in the units dataset 164 names (millimetres, inches, pound-force) become SI.
  double factor[2];
  UnitFactors(text.Text().substr(0, static_cast<size_t>(start)), factor);
  const double scale = SiScale(y, axes[2], factor);
  std::memcpy(H.Extra.data() + kExtraScale, &scale, sizeof scale);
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
    }
  }
  // Further functions over the same abscissa become further curves; their data offsets
  // follow the flags in Extra.
  {
    // Text abscissas are read once here, for the range and for the datasets that match them.
    std::vector<double> firstX;
    if (!even && code == tf_Uff58) {
      if (!UnevenAbscissas(text.Text(), head, static_cast<size_t>(dataAt), firstX)) return 1;
      H.RangeStart = firstX.front();
      H.RangeEnd = firstX.back();
    }
    for (const int64_t at : MatchingDatasets(text.Text(), head, dataAt, firstX.empty() ? nullptr : &firstX)) {
      uint8_t b[8];
      std::memcpy(b, &at, sizeof b);
      H.Extra.insert(H.Extra.end(), b, b + sizeof b);
    }
    H.CurveCount = static_cast<int16_t>(1 + (H.Extra.size() - kExtraSize) / 8);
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

namespace {

// The data of one function from the file position on into Out's first curve.
// Text functions are scanned in the file's text (read once for all of them) from At.
bool ReadFunction(const ToluHeader& H, ToluFile& F, std::string_view Text, int64_t At, const Layout& L, bool Even,
                  bool BigEndian, bool DoubleAbscissa, const ToluOut& Out) {
  const int64_t n = Out.N;
  double* values = Out.Values;
  if (H.FormatCode == tf_Uff58) {
    if (At < 0 || static_cast<uint64_t>(At) > Text.size()) return false;
    Scanner s{Text.substr(static_cast<size_t>(At))};
    if (Even) {
      // the values alone, one after the other: each straight into its place
      const size_t width = L.DoubleValues ? 20 : 13;
      const int64_t count = n * L.Components;
      for (int64_t i = 0; i < count; ++i)
        if (!s.Real(width, values[i])) return false;
      return true;
    }
    return ScanItems(s, n, L, Even, [&](int64_t i, const double* v) {
      int k = 0;
      if (!Even && Out.X) Out.X[i] = v[k];
      if (!Even) ++k;
      for (int j = 0; j < L.Components; ++j) values[i * L.Components + j] = v[k + j];
    });
  }
  if (Even && !BigEndian) {
    // Evenly spaced items are the values alone, in a row: doubles straight into the
    // record, singles widened in pieces.
    const int64_t count = n * L.Components;
    if (L.DoubleValues) return F.Read(values, static_cast<size_t>(count) * sizeof(double));
    return ToluReadFloats(F, count, 1, 1, values, 1) >= count;
  }
  return BigEndian ? ReadItems<true>(F, L, Even, DoubleAbscissa, Out) : ReadItems<false>(F, L, Even, DoubleAbscissa, Out);
}

}  // namespace

int64_t UffData(ToluHeader& H, ToluFile& F, const ToluOut& Out) {
  const bool even = H.AbscissaScale == 0;
  Layout l = LayoutOf(H.SubCode, even);
  const bool flags = H.Extra.size() >= kExtraSize;
  const bool bigEndian = flags && H.Extra[kExtraBigEndian];
  const bool doubleAbscissa = flags && H.Extra[kExtraDoubleAbscissa];
  double scale = 1.0;
  if (flags) std::memcpy(&scale, H.Extra.data() + kExtraScale, sizeof scale);
  if (doubleAbscissa) l.Item += 4;
  if (l.K == 0 || l.Components != Out.D) return 0;
  // The first function from where the file stands, each further one from its offset.
  int64_t offset = F.Tell();
  const int32_t curves = std::max<int32_t>(1, Out.M);
  const auto offsetOf = [&](int32_t C, int64_t& At) {
    const size_t at = kExtraSize + 8 * static_cast<size_t>(C - 1);
    if (H.Extra.size() < at + 8) return false;
    std::memcpy(&At, H.Extra.data() + at, 8);
    return true;
  };
  // Text functions are read from one copy of the text from the first one's data to the last
  // one's end: a number takes some 20 characters with its share of a line end (each is read to
  // the end of the file where that falls short). Not the whole file: a file of many datasets
  // would be read again for each.
  std::optional<FileText> text;
  if (H.FormatCode == tf_Uff58) {
    int64_t last = offset;
    for (int32_t c = 1; c < curves; ++c) {
      int64_t at = 0;
      if (offsetOf(c, at)) last = std::max(last, at);
    }
    const int64_t numbers = Out.N * (l.Components + (even ? 0 : 1));
    text.emplace(F, 0, offset, last + 24 * numbers + 4096);
  }
  for (int32_t c = 0; c < curves; ++c) {
    if (c > 0 && !offsetOf(c, offset)) return 0;
    if (!text && !F.Seek(offset)) return 0;
    ToluOut one = Out;
    one.Values = Out.Curve(c);
    if (c > 0) one.X = nullptr;
    const auto read = [&] {
      return ReadFunction(H, F, text ? text->Text() : std::string_view(), offset, l, even, bigEndian,
                          doubleAbscissa, one);
    };
    bool done = read();
    if (!done && text && !text->Whole()) {
      text.emplace(F, 0, offset);
      done = read();
    }
    if (!done) return 0;
    if (scale != 1.0) ToluScaleVector(one.Values, scale, one.Values, static_cast<size_t>(Out.N * l.Components));
  }
  if (even) Out.LinearX(H.RangeStart, H.Resolution);
  return Out.N;
}

}  // namespace kelo::tolu
