// Files, byte fields and the small helpers every reader shares.
#include <fcntl.h>
#include <sys/stat.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "importers/reader/tolu.h"

namespace kelo::tolu {

namespace {
// One value for the whole process, neither atomic nor per thread. It holds the code of the latest
// ToluSetError, and reading it does not clear it.
int32_t gLastError = te_None;
}

int32_t ToluLastError() { return gLastError; }
void ToluSetError(int32_t Code) { gLastError = Code; }

// The view ends at the first zero byte or after Size bytes, so a field filled to its last byte
// needs no terminator. It points into Bytes and is good only as long as they are.
std::string_view ToluFieldText(const uint8_t* Bytes, size_t Size) {
  const auto* p = reinterpret_cast<const char*>(Bytes);
  return std::string_view(p, ::strnlen(p, Size));
}

// ---------------------------------------------------------------- ToluFile

namespace {

// A regular file's descriptor opened for reading, else -1 (Size: its size). Opened
// without waiting, so that a fifo (or a device) in the file's place cannot hold the
// caller; the flag does nothing to the reads of a regular file.
int openRegular(const char* Path, int64_t& Size) {
  if (!Path || !*Path) return -1;
  const int fd = ::open(Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  // The type is checked on the open descriptor and not on the path, so the file checked is the one
  // that will be read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Size is written only on success; after -1 the caller's value stands as it was.
  Size = static_cast<int64_t>(st.st_size);
  return fd;
}

// Reads in order are served by buffer fills that grow from the first to the last size.
constexpr size_t kFirstFill = size_t{4} << 10, kLastFill = size_t{64} << 10;

}  // namespace

FILE* ToluOpenRegular(const char* Path) {
  int64_t size = 0;
  const int fd = openRegular(Path, size);
  if (fd < 0) return nullptr;
  // The flag that kept the open from waiting comes off before stdio gets the descriptor. Once
  // fdopen succeeds the FILE owns the descriptor and fclose closes it; if either call fails it is
  // closed here.
  FILE* f = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!f) ::close(fd);
  return f;
}

bool ToluFile::Open(const char* Path) {
  // Closing first lets one object serve file after file. If the open then fails, FSize stays 0
  // from Close, so nothing of the previous file remains visible.
  Close();
  FFd = openRegular(Path, FSize);
  return FFd >= 0;
}

void ToluFile::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FSize = FPos = 0;
  // An empty window keeps bytes of this file from being served for the next one. The buffer's
  // memory itself is not released here.
  FBufAt = FBufLen = 0;
  FFill = 0;
  FError = false;
}

// Only the position moves: nothing is read, and the buffer stays, so going back to bytes it still
// holds costs no system call. A position past the end is accepted; reads there deliver 0 bytes.
bool ToluFile::Seek(int64_t Pos) {
  if (FFd < 0 || Pos < 0) return false;
  FPos = Pos;
  return true;
}

int64_t ToluFile::Remaining() const {
  const int64_t at = Tell();
  // FSize is the size found at opening. A position past it counts as nothing left, not as a
  // negative rest.
  return at < 0 || at > FSize ? 0 : FSize - at;
}

// Reads at Pos without touching FPos or the buffer, going on after partial reads until Size bytes
// are there. A short count means the end of the file or a failure, and FError tells the two apart.
size_t ToluFile::readAt(int64_t Pos, uint8_t* To, size_t Size) {
  size_t done = 0;
  while (done < Size) {
    const ssize_t n = ::pread(FFd, To + done, Size - done, static_cast<off_t>(Pos + static_cast<int64_t>(done)));
    // A read interrupted by a signal is no failure; the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FError = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Serves a read in up to two steps: first what the buffer holds from FPos on, then the rest either
// straight from the file or through a new fill. The result is the bytes delivered, short at the
// end of the file or after a failure.
size_t ToluFile::readSlow(void* Buffer, size_t Size) {
  if (FFd < 0 || Size == 0) return 0;
  auto* to = static_cast<uint8_t*>(Buffer);
  size_t done = 0;
  // what the buffer holds from the position on
  if (FPos >= FBufAt && FPos < FBufAt + FBufLen) {
    // With the buffer holding 4096 .. 8191 and FPos at 8000, a read of 500 takes 192 bytes here
    // and leaves 308 for the steps below.
    done = std::min(Size, static_cast<size_t>(FBufAt + FBufLen - FPos));
    std::memcpy(to, FBuf.get() + (FPos - FBufAt), done);
    FPos += static_cast<int64_t>(done);
  }
  if (done == Size) return done;
  // In order means that the position now stands exactly where the buffer ends, so this must be
  // tested after the copy above has moved FPos.
  const bool inOrder = FBufLen > 0 && FPos == FBufAt + FBufLen;
  // Fills go 4, 8, 16, 32, then 64 KB while reading stays in order; a jump starts again at 4 KB,
  // so scattered small reads do not fetch much they never use. A freshly opened file has FBufLen 0
  // and so also starts at 4 KB, never at twice its FFill of 0.
  FFill = inOrder ? std::min(kLastFill, 2 * FFill) : kFirstFill;
  // A rest at least as long as the next fill goes directly into the caller's memory, which saves a
  // copy. The buffer window stays behind, so a read that follows is normally not in order and
  // starts with a small fill.
  if (Size - done >= FFill) {
    // a long read goes past the buffer
    const size_t n = readAt(FPos, to + done, Size - done);
    FPos += static_cast<int64_t>(n);
    return done + n;
  }
  // Allocated at the largest fill size at once, since later fills grow into the same memory.
  if (!FBuf) FBuf.reset(new uint8_t[kLastFill]);
  FBufAt = FPos;
  // FBufLen is what really came: short near the end of the file and 0 after a failed read, which
  // leaves an empty window.
  FBufLen = static_cast<int64_t>(readAt(FPos, FBuf.get(), FFill));
  const size_t n = std::min(Size - done, static_cast<size_t>(FBufLen));
  std::memcpy(to + done, FBuf.get(), n);
  FPos += static_cast<int64_t>(n);
  return done + n;
}

// For a position from 0 to the file's size the result has exactly Size bytes, with zeros where the
// file has none: at 900 in a file of 1000 bytes, a block of 256 holds 100 bytes read and 156
// zeros. Any other position, or a closed file, gives an empty vector. The file's position moves.
std::vector<uint8_t> ToluFile::ReadBlock(int64_t Pos, size_t Size) {
  std::vector<uint8_t> b;
  if (Pos < 0 || Pos > FSize || !Seek(Pos)) return b;
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Size), FSize - Pos));
  b.assign(Size, 0);
  ReadSome(b.data(), n);
  return b;
}

// All or nothing: false also when only some of the bytes came, and Buffer may then be partly
// written. Neither the position nor the buffer changes, so it can be used in the middle of reading
// in order.
bool ToluFile::ReadAt(int64_t Pos, void* Buffer, size_t Size) {
  if (FFd < 0 || Pos < 0) return false;
  return readAt(Pos, static_cast<uint8_t*>(Buffer), Size) == Size;
}

// ---------------------------------------------------------------- ToluBytes

int16_t ToluBytes::I16(size_t Offset) const {
  // The value is copied bytewise because a field may lie at an odd offset, and is taken in the
  // machine's byte order. When Has refuses the range the result is 0, with no error set.
  int16_t v = 0;
  if (Has(Offset, 2)) std::memcpy(&v, B.data() + Offset, 2);
  return v;
}
int32_t ToluBytes::I32(size_t Offset) const {
  int32_t v = 0;
  if (Has(Offset, 4)) std::memcpy(&v, B.data() + Offset, 4);
  return v;
}
float ToluBytes::F32(size_t Offset) const {
  float v = 0;
  if (Has(Offset, 4)) std::memcpy(&v, B.data() + Offset, 4);
  return v;
}
double ToluBytes::F64(size_t Offset) const {
  double v = 0;
  if (Has(Offset, 8)) std::memcpy(&v, B.data() + Offset, 8);
  return v;
}
std::string_view ToluBytes::Text(size_t Offset, size_t Size) const {
  // Checked first because the subtraction below would wrap around for an offset past the end.
  if (Offset >= B.size()) return {};
  return ToluFieldText(B.data() + Offset, std::min(Size, B.size() - Offset));
}
std::string ToluBytes::Counted(size_t Offset) const {
  // Room for the longest counted text, 127 characters, and its terminator. The zeros matter:
  // ToluCountedText leaves the target alone when there is no valid text, and the result is then an
  // empty string.
  char t[128] = {};
  if (Offset < B.size()) ToluCountedText(B.data() + Offset, B.size() - Offset, t, sizeof t);
  return t;
}

namespace {

#if defined(__x86_64__)
bool hasAvx512() {
  // The processor is asked once; later calls read the kept answer.
  static const bool wide = __builtin_cpu_supports("avx512f");
  return wide;
}
#endif

// X[i] = Start + i * Step (i * Step alone without Start). The count runs as a double,
// exact below 2^53, so each value rounds as the plain expression does.
template <bool WithStart>
void linearAxisPlain(double* X, int64_t N, double Start, double Step) {
  int64_t i = 0;
#if defined(__x86_64__)
  const __m128d start = _mm_set1_pd(Start), step = _mm_set1_pd(Step), two = _mm_set1_pd(2.0);
  // The intrinsic takes the highest lane first, so the lanes hold the counts 0 and 1.
  __m128d k = _mm_set_pd(1.0, 0.0);
  for (; i + 2 <= N; i += 2, k = _mm_add_pd(k, two)) {
    // Each value comes from its own count and not from the value before it, so rounding errors do
    // not add up along the axis.
    const __m128d v = _mm_mul_pd(k, step);
    _mm_storeu_pd(X + i, WithStart ? _mm_add_pd(start, v) : v);
  }
#endif
  // The last value of an odd N, or the whole axis where there are no vectors.
  for (; i < N; ++i) X[i] = WithStart ? Start + static_cast<double>(i) * Step : static_cast<double>(i) * Step;
}

#if defined(__x86_64__)
// GCC 12 takes the placeholder its AVX-512 intrinsics pass for unused masked lanes
// for an uninitialised value.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The same, sixteen at a time in two counts that do not wait for each other.
template <bool WithStart>
__attribute__((target("avx512f"))) void linearAxisAvx512(double* X, int64_t N, double Start, double Step) {
  const __m512d start = _mm512_set1_pd(Start), step = _mm512_set1_pd(Step), sixteen = _mm512_set1_pd(16.0);
  // k0 counts 0 .. 7 and k1 8 .. 15, and both advance by 16. For N = 35 two rounds write 0 .. 31,
  // and the loop at the end writes 32 .. 34.
  __m512d k0 = _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0), k1 = _mm512_set_pd(15, 14, 13, 12, 11, 10, 9, 8);
  int64_t i = 0;
  for (; i + 16 <= N; i += 16, k0 = _mm512_add_pd(k0, sixteen), k1 = _mm512_add_pd(k1, sixteen)) {
    const __m512d v0 = _mm512_mul_pd(k0, step), v1 = _mm512_mul_pd(k1, step);
    _mm512_storeu_pd(X + i, WithStart ? _mm512_add_pd(start, v0) : v0);
    _mm512_storeu_pd(X + i + 8, WithStart ? _mm512_add_pd(start, v1) : v1);
  }
  for (; i < N; ++i) X[i] = WithStart ? Start + static_cast<double>(i) * Step : static_cast<double>(i) * Step;
}
#pragma GCC diagnostic pop

// The same eight at a time with AVX2.
template <bool WithStart>
__attribute__((target("avx2"))) void linearAxisAvx2(double* X, int64_t N, double Start, double Step) {
  const __m256d start = _mm256_set1_pd(Start), step = _mm256_set1_pd(Step), eight = _mm256_set1_pd(8.0);
  // Two counts again, 0 .. 3 and 4 .. 7, each advancing by 8; up to seven values are left for the
  // plain loop.
  __m256d k0 = _mm256_set_pd(3, 2, 1, 0), k1 = _mm256_set_pd(7, 6, 5, 4);
  int64_t i = 0;
  for (; i + 8 <= N; i += 8, k0 = _mm256_add_pd(k0, eight), k1 = _mm256_add_pd(k1, eight)) {
    const __m256d v0 = _mm256_mul_pd(k0, step), v1 = _mm256_mul_pd(k1, step);
    _mm256_storeu_pd(X + i, WithStart ? _mm256_add_pd(start, v0) : v0);
    _mm256_storeu_pd(X + i + 4, WithStart ? _mm256_add_pd(start, v1) : v1);
  }
  for (; i < N; ++i) X[i] = WithStart ? Start + static_cast<double>(i) * Step : static_cast<double>(i) * Step;
}
#endif

template <bool WithStart>
void linearAxis(double* X, int64_t N, double Start, double Step) {
#if defined(__x86_64__)
  // The widest version must be chosen at run time: executing AVX instructions on a processor
  // without them ends the program.
  if (hasAvx512()) return linearAxisAvx512<WithStart>(X, N, Start, Step);
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return linearAxisAvx2<WithStart>(X, N, Start, Step);
#endif
  linearAxisPlain<WithStart>(X, N, Start, Step);
}

}  // namespace

void ToluOut::LinearX(double Step) const {
  // Without an X array there is nothing to write, so callers need not ask whether the abscissa is
  // wanted.
  if (X) linearAxis<false>(X, N, 0.0, Step);
}

void ToluOut::LinearX(double Start, double Step) const {
  // Start 100 and Step 0.5 give 100, 100.5, 101 and so on.
  if (X) linearAxis<true>(X, N, Start, Step);
}

// ---------------------------------------------------------------- helpers

int64_t ToluReadOrSkip(ToluFile& F, void* Buffer, int64_t ItemSize, int64_t Count) {
  // Returns the number of bytes when all of them came, 0 when there is nothing to read, 1 after a
  // read error, and 2 when the file ends early or the byte count would overflow.
  if (Count < 1) return 0;
  if (ItemSize < 1) return 0;
  // Tested by division, because the product itself could already overflow.
  if (Count > INT64_MAX / ItemSize) return 2;
  const int64_t bytes = ItemSize * Count;
  if (Buffer) {
    const size_t got = F.ReadSome(Buffer, static_cast<size_t>(bytes));
    if (static_cast<int64_t>(got) == bytes) return bytes;
    return F.HasError() ? 1 : 2;
  }
  // Without a buffer the bytes are read and dropped, not skipped by Seek, which would accept a
  // position past the end and so miss a truncated file. 5000 bytes go in pieces of 2048, 2048 and
  // 904.
  std::array<uint8_t, 2048> chunk;
  int64_t left = bytes;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    const size_t got = F.ReadSome(chunk.data(), want);
    if (got != want) return F.HasError() ? 1 : 2;
    left -= static_cast<int64_t>(got);
  }
  return bytes;
}

// Source begins with a length byte, and the text follows it. A length of 0 or above 127 leaves
// Target untouched, so the caller must have set it beforehand. A zero byte ends the text early: 5,
// A, B, 0, C, D gives AB.
void ToluCountedText(const uint8_t* Source, size_t SourceSize, char* Target, size_t TargetSize) {
  if (!Source || SourceSize == 0 || !Target || TargetSize == 0) return;
  const size_t len = Source[0];
  if (len == 0 || len > 127) return;
  // Clipped to the bytes behind the length byte and to the target less its terminator.
  const size_t avail = std::min({len, SourceSize - 1, TargetSize - 1});
  size_t n = 0;
  while (n < avail && Source[1 + n] != 0) ++n;
  // Target may overlap Source, as when a field is converted in place; the terminator must
  // therefore come after the move, since it may fall on source bytes.
  std::memmove(Target, Source + 1, n);
  Target[n] = '\0';
}

std::string_view ToluFileNamePart(std::string_view Path) {
  // Separators of both Windows and Unix paths count, the drive colon too: C:\data\a.0 gives a.0. A
  // path that ends in a separator gives an empty name.
  const size_t at = Path.find_last_of(":\\/");
  return at == std::string_view::npos ? Path : Path.substr(at + 1);
}

void ToluSwap2(void* Value) {
  // Swapped as bytes, so Value need not be aligned.
  auto* b = static_cast<uint8_t*>(Value);
  std::swap(b[0], b[1]);
}

void ToluSwap4(void* Value) {
  auto* b = static_cast<uint8_t*>(Value);
  // Bytes 1 2 3 4 become 4 3 2 1.
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

// Leading blanks are passed over, then come the digits of the major number and one digit after the
// point: 5.12 gives 5 and 1. Text without digits gives 0 and 0.
void ToluParseVersion(std::string_view Text, int16_t& Major, int16_t& Minor) {
  Major = 0;
  Minor = 0;
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  int32_t major = 0;
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
    // Held at 32767 in every step, so the result fits 16 bits and a long run of digits cannot
    // overflow the 32-bit sum, which reaches at most 327679.
    major = std::min(major * 10 + (Text[i] - '0'), 32767);
    ++i;
  }
  Major = static_cast<int16_t>(major);
  if (i < Text.size() && Text[i] == '.' && i + 1 < Text.size() && Text[i + 1] >= '0' && Text[i + 1] <= '9')
    Minor = static_cast<int16_t>(Text[i + 1] - '0');
}

namespace {

// A divisor of exactly 0 becomes 1e-10 + 1e-10i.
inline void nonZeroDivisor(double& B0, double& B1) {
  // Both parts must be 0, and -0.0 counts as 0. A NaN compares unequal and is left to run through
  // the division.
  const bool zero = B0 == 0.0 && B1 == 0.0;
  B0 = zero ? 1e-10 : B0;
  B1 = zero ? 1e-10 : B1;
}

// (A0 + i A1) / (B0 + i B1) into O[0], O[1].
inline void quotient(double A0, double A1, double B0, double B1, double* O) {
  // Numerator and divisor are multiplied by the divisor's conjugate, which makes the divisor real.
  // (1 + 2i) / (3 + 4i): d = 25, real part 11 / 25 = 0.44, imaginary part 2 / 25 = 0.08.
  const double d = B0 * B0 + B1 * B1;
  O[0] = (A0 * B0 + A1 * B1) / d;
  O[1] = (A1 * B0 - A0 * B1) / d;
}

}  // namespace

// Strides count complex pairs, not doubles: with a stride of 2 the pairs begin at doubles 0, 4, 8.
// B is not only read: a divisor of 0 is replaced in the caller's array.
void ToluComplexDivide(const double* A, double* B, double* Out, size_t StrideA, size_t StrideB, size_t StrideOut,
                       size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    const double* a = A + 2 * i * StrideA;
    double* b = B + 2 * i * StrideB;
    nonZeroDivisor(b[0], b[1]);
    // The quotient is complete before anything is stored, so Out may be A or B itself with the
    // same stride.
    double o[2];
    quotient(a[0], a[1], b[0], b[1], o);
    Out[2 * i * StrideOut] = o[0];
    Out[2 * i * StrideOut + 1] = o[1];
  }
}

namespace {

void divideFloatsPlain(const float* A, const float* B, double* Out, size_t Count, double* X, int64_t From,
                       double Step) {
  for (size_t i = 0; i < Count; ++i) {
    // Widened copies, so unlike in ToluComplexDivide a replaced divisor does not show in B.
    double b0 = B[2 * i], b1 = B[2 * i + 1];
    nonZeroDivisor(b0, b1);
    quotient(A[2 * i], A[2 * i + 1], b0, b1, Out + 2 * i);
  }
  // From is the number of the first point, so data handled in pieces gets one continuous abscissa:
  // From 1000 and Step 0.5 give 500, 500.5 and so on.
  if (X)
    for (size_t i = 0; i < Count; ++i) X[i] = static_cast<double>(From + static_cast<int64_t>(i)) * Step;
}

#if defined(__x86_64__)
#pragma GCC diagnostic push
#if !defined(__clang__)  // a warning clang does not have
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Eight pairs at a time, the operations of quotient in its order on each (the
// compiler's own vectorisation of it fuses multiplies and adds, which rounds
// differently). The pairs are split into vectors of real and of imaginary parts (in
// the order 0 4 1 5 2 6 3 7, which the in-lane unpacking gives and takes back), so that
// every lane holds a whole quotient. The abscissa goes out with them: its stores cost
// little beside the arithmetic.
__attribute__((target("avx512f"))) void divideFloatsAvx512(const float* A, const float* B, double* Out,
                                                             size_t Count, double* X, int64_t From, double Step) {
  const __m512d tiny = _mm512_set1_pd(1e-10), zero = _mm512_setzero_pd();
  // The point numbers as doubles, exact below 2^53.
  const __m512d step = _mm512_set1_pd(Step), eight = _mm512_set1_pd(8.0);
  // The eight lanes hold the point numbers From .. From + 7.
  __m512d k = _mm512_add_pd(_mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_pd(static_cast<double>(From)));
  size_t i = 0;
  for (; i + 8 <= Count; i += 8, k = _mm512_add_pd(k, eight)) {
    // Eight floats are four pairs: pa takes pairs 0 .. 3 of the block and qa pairs 4 .. 7, each
    // widened to double before any arithmetic.
    const __m512d pa = _mm512_cvtps_pd(_mm256_loadu_ps(A + 2 * i)), qa = _mm512_cvtps_pd(_mm256_loadu_ps(A + 2 * i + 8));
    const __m512d pb = _mm512_cvtps_pd(_mm256_loadu_ps(B + 2 * i)), qb = _mm512_cvtps_pd(_mm256_loadu_ps(B + 2 * i + 8));
    // Within each 128-bit lane a pair lies as real, imaginary; the low halves of pa and qa
    // together give the real parts, the high halves the imaginary ones.
    const __m512d a0 = _mm512_unpacklo_pd(pa, qa), a1 = _mm512_unpackhi_pd(pa, qa);
    __m512d b0 = _mm512_unpacklo_pd(pb, qb), b1 = _mm512_unpackhi_pd(pb, qb);
    // A divisor whose parts are both 0 becomes 1e-10 + 1e-10i; blocks without one (nearly
    // all) skip the blends.
    const __mmask8 z = _mm512_cmp_pd_mask(b0, zero, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(b1, zero, _CMP_EQ_OQ);
    if (__builtin_expect(z != 0, 0)) {
      b0 = _mm512_mask_blend_pd(z, b0, tiny);
      b1 = _mm512_mask_blend_pd(z, b1, tiny);
    }
    const __m512d d = _mm512_add_pd(_mm512_mul_pd(b0, b0), _mm512_mul_pd(b1, b1));
    const __m512d re = _mm512_div_pd(_mm512_add_pd(_mm512_mul_pd(a0, b0), _mm512_mul_pd(a1, b1)), d);
    const __m512d im = _mm512_div_pd(_mm512_sub_pd(_mm512_mul_pd(a1, b0), _mm512_mul_pd(a0, b1)), d);
    // The same unpacking applied to the results undoes the split: the low halves are pairs 0 .. 3
    // and the high halves pairs 4 .. 7, each real part next to its imaginary part.
    _mm512_storeu_pd(Out + 2 * i, _mm512_unpacklo_pd(re, im));
    _mm512_storeu_pd(Out + 2 * i + 8, _mm512_unpackhi_pd(re, im));
    if (X) _mm512_storeu_pd(X + i, _mm512_mul_pd(k, step));
  }
  // The remaining pairs, at most seven, go through the plain version with every pointer and From
  // moved on by i. For Count = 21 the last 5 begin at From + 16, so the abscissa continues without
  // a gap.
  divideFloatsPlain(A + 2 * i, B + 2 * i, Out + 2 * i, Count - i, X ? X + i : nullptr,
                    From + static_cast<int64_t>(i), Step);
}
// The same four pairs at a time with AVX2 (the lanes in the order 0 2 1 3).
__attribute__((target("avx2"))) void divideFloatsAvx2(const float* A, const float* B, double* Out, size_t Count,
                                                      double* X, int64_t From, double Step) {
  const __m256d tiny = _mm256_set1_pd(1e-10), zero = _mm256_setzero_pd();
  const __m256d step = _mm256_set1_pd(Step), four = _mm256_set1_pd(4.0);
  __m256d k = _mm256_add_pd(_mm256_set_pd(3, 2, 1, 0), _mm256_set1_pd(static_cast<double>(From)));
  size_t i = 0;
  for (; i + 4 <= Count; i += 4, k = _mm256_add_pd(k, four)) {
    // Four floats are two pairs here, so pa holds pairs 0 and 1 and qa pairs 2 and 3.
    const __m256d pa = _mm256_cvtps_pd(_mm_loadu_ps(A + 2 * i)), qa = _mm256_cvtps_pd(_mm_loadu_ps(A + 2 * i + 4));
    const __m256d pb = _mm256_cvtps_pd(_mm_loadu_ps(B + 2 * i)), qb = _mm256_cvtps_pd(_mm_loadu_ps(B + 2 * i + 4));
    const __m256d a0 = _mm256_unpacklo_pd(pa, qa), a1 = _mm256_unpackhi_pd(pa, qa);
    __m256d b0 = _mm256_unpacklo_pd(pb, qb), b1 = _mm256_unpackhi_pd(pb, qb);
    // AVX2 has no mask registers: z holds all ones in the lanes whose divisor is 0, and the blends
    // below take tiny there.
    const __m256d z = _mm256_and_pd(_mm256_cmp_pd(b0, zero, _CMP_EQ_OQ), _mm256_cmp_pd(b1, zero, _CMP_EQ_OQ));
    if (__builtin_expect(_mm256_movemask_pd(z) != 0, 0)) {
      b0 = _mm256_blendv_pd(b0, tiny, z);
      b1 = _mm256_blendv_pd(b1, tiny, z);
    }
    const __m256d d = _mm256_add_pd(_mm256_mul_pd(b0, b0), _mm256_mul_pd(b1, b1));
    const __m256d re = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(a0, b0), _mm256_mul_pd(a1, b1)), d);
    const __m256d im = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(a1, b0), _mm256_mul_pd(a0, b1)), d);
    _mm256_storeu_pd(Out + 2 * i, _mm256_unpacklo_pd(re, im));
    _mm256_storeu_pd(Out + 2 * i + 4, _mm256_unpackhi_pd(re, im));
    if (X) _mm256_storeu_pd(X + i, _mm256_mul_pd(k, step));
  }
  // At most three pairs are left.
  divideFloatsPlain(A + 2 * i, B + 2 * i, Out + 2 * i, Count - i, X ? X + i : nullptr,
                    From + static_cast<int64_t>(i), Step);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void ToluComplexDivideFloats(const float* A, const float* B, double* Out, size_t Count, double* X, int64_t From,
                             double Step) {
#if defined(__x86_64__)
  // The plain version handles every Count by itself; the vector versions call it for their
  // remainder, so no count needs special treatment here.
  if (hasAvx512()) {
    divideFloatsAvx512(A, B, Out, Count, X, From, Step);
    return;
  }
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    divideFloatsAvx2(A, B, Out, Count, X, From, Step);
    return;
  }
#endif
  divideFloatsPlain(A, B, Out, Count, X, From, Step);
}

void ToluScaleVector(const double* A, double Factor, double* Out, size_t Count) {
  // Out may be A itself, as each value is read before its place is written.
  for (size_t i = 0; i < Count; ++i) Out[i] = A[i] * Factor;
}

// Count divided by the octaves between F0 and F1, cut toward zero: 31 points from 100 to 800 span
// 3 octaves and give 10. A falling range gives a negative number.
int32_t ToluPointsPerOctave(double F0, double F1, int32_t Count) {
  // Written as a negated comparison so that NaN is refused as well as 0 and negative values.
  if (!(F0 > 0) || !(F1 > 0) || F0 == F1) return 0;
  const long double v = static_cast<long double>(Count) * std::log(2.0L) /
                        (std::log(static_cast<long double>(F1)) - std::log(static_cast<long double>(F0)));
  // Checked before the conversion, which is undefined for values outside the range of int32_t.
  // Limits so close that their logarithms come out equal also end here, as the division then gives
  // no finite value.
  if (!std::isfinite(static_cast<double>(v)) || v > 2147483647.0L || v < -2147483647.0L) return 0;
  return static_cast<int32_t>(v);
}

std::string_view ToluTrim(std::string_view Text) {
  // A tab is not in the set and stays in the text.
  constexpr std::string_view ws = " \n\f\r";
  const size_t a = Text.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  const size_t b = Text.find_last_not_of(ws);
  return Text.substr(a, b - a + 1);
}

void ToluTrimInPlace(char* Text) {
  if (!Text) return;
  const std::string_view t = ToluTrim(Text);
  const size_t n = t.size();
  // Source and target overlap, hence memmove. Text of nothing but blanks trims to a view without
  // data, so the move is left out and only the terminator is written.
  if (n) std::memmove(Text, t.data(), n);
  Text[n] = '\0';
}

void ToluWidenFloats(const float* S, double* O, size_t Count, double Scale) {
  size_t i = 0;
#if defined(__x86_64__)
  const __m128d scale = _mm_set1_pd(Scale);
  // The factor 1 has its own loop, which saves the multiplications.
  if (Scale == 1.0)
    for (; i + 4 <= Count; i += 4) {
      const __m128 f = _mm_loadu_ps(S + i);
      _mm_storeu_pd(O + i, _mm_cvtps_pd(f));
      // The conversion takes only the two low floats, so the upper two are moved down first.
      _mm_storeu_pd(O + i + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
    }
  else
    for (; i + 4 <= Count; i += 4) {
      const __m128 f = _mm_loadu_ps(S + i);
      _mm_storeu_pd(O + i, _mm_mul_pd(_mm_cvtps_pd(f), scale));
      _mm_storeu_pd(O + i + 2, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), scale));
    }
#endif
  // The last one to three values, or all of them where there are no vectors.
  if (Scale == 1.0)
    for (; i < Count; ++i) O[i] = S[i];
  else
    for (; i < Count; ++i) O[i] = S[i] * Scale;
}

// Reads Count items of Stride floats from the current position and stores the first Components of
// each, scaled, every OutStride doubles. Returns the number of whole items converted, which is
// less than Count when the file ends early or a read fails.
int64_t ToluReadFloats(ToluFile& F, int64_t Count, int32_t Stride, int32_t Components, double* Out,
                       size_t OutStride, double Scale) {
  if (Count < 1 || Stride < 1 || Components < 1 || Components > Stride) return 0;
  // Pieces that stay in the cache between the read and the conversion.
  constexpr int64_t kChunkFloats = 16384;
  // Whole items only, so none is split between two pieces: a Stride of 3 gives 5461 items, 16383
  // floats. An item larger than a piece is still read, one at a time.
  const int64_t perChunk = std::max<int64_t>(1, kChunkFloats / Stride);
  const std::unique_ptr<float[]> buf(new float[static_cast<size_t>(perChunk * Stride)]);
  int64_t done = 0;
  while (done < Count) {
    const int64_t items = std::min(perChunk, Count - done);
    const size_t bytes = static_cast<size_t>(items * Stride) * sizeof(float);
    // The division drops an item cut off by the end of the file: 20 bytes at a Stride of 2 are two
    // items, and the last 4 bytes are ignored.
    const size_t got = F.ReadSome(buf.get(), bytes) / (static_cast<size_t>(Stride) * sizeof(float));
    double* o = Out + static_cast<size_t>(done) * OutStride;
    const float* s = buf.get();
    if (Components == Stride && OutStride == static_cast<size_t>(Stride)) {
      // Whole items in a row: one flat conversion.
      ToluWidenFloats(s, o, got * static_cast<size_t>(Stride), Scale);
    } else {
      // With Stride 3, Components 1 and OutStride 2, floats 0, 3, 6 go to doubles 0, 2, 4; the
      // doubles between them are not written.
      for (size_t i = 0; i < got; ++i)
        for (int32_t j = 0; j < Components; ++j) o[i * OutStride + j] = s[i * Stride + j] * Scale;
    }
    done += static_cast<int64_t>(got);
    // A short piece means that nothing more will come, so the loop must not ask again.
    if (static_cast<int64_t>(got) < items) break;
  }
  return done;
}

}  // namespace kelo::tolu
