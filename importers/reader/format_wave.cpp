// RIFF WAVE (and AIFF, FLAC) files as impulse responses, opened through libsndfile (its
// default scaling: integer samples become doubles in [-1, 1)); plain integer and float
// WAVE samples (little-endian, big-endian in RIFX) are read here with the same conversion,
// also where "fmt " follows "data", which libsndfile refuses. ID3 tags before the file are
// passed over, for libsndfile too. Each channel is one curve.
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/core/types.h"
#include "importers/reader/formats.h"

namespace kelo::tolu {

namespace {

constexpr int64_t kMaxFrames = 1048576;
// Fewest bytes one sample takes in a WAVE file (compressed codecs included).
constexpr int64_t kMinBitsPerSample = 1;

// libsndfile through a file of our own: the broadcast "BW64" container is RF64 under another
// name (same "ds64" chunk and sizes), which libsndfile does not know, so its first four bytes
// are shown to libsndfile as "RF64"; an ID3 tag before the file (from Base on) is kept from it.
class SndFile {
 public:
  SndFile(const std::string& Path, int64_t Base) : FBase(Base) {
    FIo = ToluOpenRegular(Path.c_str());
    if (!FIo) return;
    char magic[4] = {};
    FBw64 = fseeko(FIo, Base, SEEK_SET) == 0 && std::fread(magic, 1, 4, FIo) == 4 && std::memcmp(magic, "BW64", 4) == 0;
    if (fseeko(FIo, 0, SEEK_END) == 0) FLength = std::max<sf_count_t>(ftello(FIo) - Base, 0);
    if (fseeko(FIo, Base, SEEK_SET) != 0) return;
    static SF_VIRTUAL_IO io{&length, &seek, &read, &write, &tell};
    FFile = sf_open_virtual(&io, SFM_READ, &Info, this);
  }
  ~SndFile() {
    if (FFile) sf_close(FFile);
    if (FIo) std::fclose(FIo);
  }
  SndFile(const SndFile&) = delete;
  SndFile& operator=(const SndFile&) = delete;
  SNDFILE* Get() const { return FFile; }
  SF_INFO Info{};

 private:
  static SndFile& of(void* User) { return *static_cast<SndFile*>(User); }
  static sf_count_t length(void* User) { return of(User).FLength; }
  static sf_count_t seek(sf_count_t Offset, int Whence, void* User) {
    SndFile& s = of(User);
    if (Whence == SEEK_SET) Offset += s.FBase;
    return fseeko(s.FIo, Offset, Whence) == 0 ? tell(User) : -1;
  }
  static sf_count_t read(void* Ptr, sf_count_t Count, void* User) {
    SndFile& s = of(User);
    const off_t at = ftello(s.FIo) - s.FBase;
    const size_t got = std::fread(Ptr, 1, static_cast<size_t>(std::max<sf_count_t>(Count, 0)), s.FIo);
    if (s.FBw64 && at >= 0 && at < 4) {
      const size_t n = std::min<size_t>(got, static_cast<size_t>(4 - at));
      static constexpr char kRf64[] = "RF64";
      std::memcpy(Ptr, kRf64 + at, n);
    }
    return static_cast<sf_count_t>(got);
  }
  static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t tell(void* User) {
    const off_t at = ftello(of(User).FIo);
    return at < 0 ? -1 : at - of(User).FBase;
  }

  int64_t FBase = 0;
  FILE* FIo = nullptr;
  SNDFILE* FFile = nullptr;
  sf_count_t FLength = 0;
  bool FBw64 = false;
};

// Samples stored plainly in a WAVE file: integers or IEEE floats, little-endian (big-endian in RIFX).
enum class TPlain { None, U8, S16, S24, S32, F32, F64 };

TPlain plainKind(const SF_INFO& Info, bool Big) {
  const int major = Info.format & SF_FORMAT_TYPEMASK, endian = Info.format & SF_FORMAT_ENDMASK;
  if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) ||
      (endian != SF_ENDIAN_FILE && endian != (Big ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE)))
    return TPlain::None;
  switch (Info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8: return TPlain::U8;
    case SF_FORMAT_PCM_16: return TPlain::S16;
    case SF_FORMAT_PCM_24: return TPlain::S24;
    case SF_FORMAT_PCM_32: return TPlain::S32;
    case SF_FORMAT_FLOAT: return TPlain::F32;
    case SF_FORMAT_DOUBLE: return TPlain::F64;
    default: return TPlain::None;
  }
}

constexpr int bytesOf(TPlain K) {
  switch (K) {
    case TPlain::U8: return 1;
    case TPlain::S16: return 2;
    case TPlain::S24: return 3;
    case TPlain::S32:
    case TPlain::F32: return 4;
    case TPlain::F64: return 8;
    default: return 0;
  }
}

template <class T>
T byteSwapped(T V) {
  if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(V)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(V)));
  } else {
    static_assert(sizeof(T) == 8);
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(V)));
  }
}

// The file from where the WAVE or FLAC file begins (after any ID3 tag before it), and the
// byte order of its fields: big-endian in a "RIFX" file.
struct Body {
  explicit Body(ToluFile& F) : File(F), Base(WaveTagEnd(F)) {
    char magic[4] = {};
    Big = File.ReadAt(Base, magic, 4) && std::memcmp(magic, "RIFX", 4) == 0;
  }
  ToluFile& File;
  int64_t Base = 0;
  bool Big = false;
  int64_t Size() const { return File.Size() - Base; }
  bool ReadAt(int64_t At, void* Buffer, size_t Size) { return At >= 0 && File.ReadAt(Base + At, Buffer, Size); }
  // A field of the file's byte order.
  template <class T>
  T Field(const uint8_t* P) const {
    T v;
    std::memcpy(&v, P, sizeof v);
    return Big ? byteSwapped(v) : v;
  }
  template <class T>
  bool ReadField(int64_t At, T& V) {
    uint8_t b[sizeof(T)];
    if (!ReadAt(At, b, sizeof b)) return false;
    V = Field<T>(b);
    return true;
  }
};

struct DataChunk {
  int64_t At = -1;    // the offset of its body; -1 when the chunks do not lead there
  uint64_t Size = 0;  // its size as written (in "ds64" for the 64-bit containers)
};

// Whether a chunk could begin at At: an id of letters, digits and blanks, and a size within the file.
bool looksLikeChunk(Body& F, int64_t At) {
  uint8_t c[8];
  if (At < 0 || At + 8 > F.Size() || !F.ReadAt(At, c, sizeof c)) return false;
  for (int k = 0; k < 4; ++k)
    if (!std::isalnum(c[k]) && c[k] != ' ') return false;
  return At + 8 + int64_t{F.Field<uint32_t>(c + 4)} <= F.Size() + 1;
}

// Where the chunk after the one at At of Size bytes begins. Chunks are padded to even lengths,
// but some writers leave out the pad byte after an odd chunk: then the next chunk is a byte earlier.
int64_t nextChunk(Body& F, int64_t At, uint32_t Size) {
  const int64_t end = At + 8 + int64_t{Size};
  if ((Size & 1) && !looksLikeChunk(F, end + 1) && looksLikeChunk(F, end)) return end;
  return end + (Size & 1);
}

bool waveHead(Body& F, bool& Wide) {
  uint8_t head[12];
  if (!F.ReadAt(0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  Wide = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
  return Wide || std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0;
}

// The first "data" chunk.
DataChunk findData(Body& F) {
  // RF64 and BW64, the 64-bit containers, keep the sizes over 4 GiB in their "ds64" chunk.
  bool wide = false;
  if (!waveHead(F, wide)) return {};
  std::optional<uint64_t> ds64;
  int64_t at = 12;
  for (int chunks = 0; chunks < 1000 && at + 8 <= F.Size(); ++chunks) {
    uint8_t c[8];
    if (!F.ReadAt(at, c, sizeof c)) return {};
    const uint32_t size = F.Field<uint32_t>(c + 4);
    uint64_t big = 0;
    if (wide && std::memcmp(c, "ds64", 4) == 0 && size >= 16 && F.ReadAt(at + 16, &big, 8)) ds64 = big;
    if (std::memcmp(c, "data", 4) == 0) return {at + 8, size == 0xFFFFFFFF && ds64 ? *ds64 : size};
    at = nextChunk(F, at, size);
  }
  return {};
}

// The body of the first chunk Id (its offset, or -1) and the size it gives.
int64_t findChunk(Body& F, const char* Id, uint32_t& Size) {
  bool wide = false;
  if (!waveHead(F, wide)) return -1;
  int64_t at = 12;
  for (int chunks = 0; chunks < 1000 && at + 8 <= F.Size(); ++chunks) {
    uint8_t c[8];
    if (!F.ReadAt(at, c, sizeof c)) return -1;
    Size = F.Field<uint32_t>(c + 4);
    if (std::memcmp(c, Id, 4) == 0) return at + 8;
    at = nextChunk(F, at, Size);
  }
  return -1;
}

// The "fmt " chunk's fields.
struct Fmt {
  uint16_t Tag = 0, Channels = 0, Align = 0, Bits = 0;
  uint32_t Rate = 0;
};

bool findFmt(Body& F, Fmt& Out) {
  uint32_t size = 0;
  const int64_t at = findChunk(F, "fmt ", size);
  uint8_t f[26] = {};
  if (at < 0 || size < 16 || !F.ReadAt(at, f, std::min<uint32_t>(size, sizeof f))) return false;
  Out.Tag = F.Field<uint16_t>(f);
  Out.Channels = F.Field<uint16_t>(f + 2);
  Out.Rate = F.Field<uint32_t>(f + 4);
  Out.Align = F.Field<uint16_t>(f + 12);
  Out.Bits = F.Field<uint16_t>(f + 14);
  if (Out.Tag == 0xFFFE && size >= 26) Out.Tag = F.Field<uint16_t>(f + 24);  // the sub-format's first two bytes
  return true;
}

// Frames of coded WAVE samples (ADPCM, GSM 6.10, ...): libsndfile counts whole blocks, the last
// filled up by the codec; the "fact" chunk holds the recording's own count. A count that leaves
// more than the last block unread is not one, nor libsndfile's own for IMA ADPCM of several
// channels (its frames over the channels). A-law and mu-law fill no block: all their frames are
// the recording, whatever the count (a streaming writer's first guess, never mended).
int64_t codedFrames(Body& F, const SF_INFO& Info) {
  const int major = Info.format & SF_FORMAT_TYPEMASK, sub = Info.format & SF_FORMAT_SUBMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) return Info.frames;
  if (sub == SF_FORMAT_ALAW || sub == SF_FORMAT_ULAW) return Info.frames;
  uint32_t size = 0, count = 0;
  const int64_t at = findChunk(F, "fact", size);
  if (at < 0 || size < 4 || !F.ReadField(at, count) || count == 0 || count >= Info.frames) return Info.frames;
  // the codec's frames a block, after the extension's size in "fmt "
  uint16_t block = 0;
  const int64_t fmt = findChunk(F, "fmt ", size);
  if (fmt < 0 || size < 20 || !F.ReadField(fmt + 18, block)) block = 0;
  if (block > 0 && count <= Info.frames - block) return Info.frames;
  if (Info.channels > 1 && count == Info.frames / Info.channels) return Info.frames;
  return count;
}

// Frames of coded WAVE samples in the whole blocks the file holds, where it ends before its data
// chunk does (cut short while being written, or after its header was read): libsndfile fills the
// last block up with zeros and decodes values that were never recorded. -1 where the data are
// whole or the codec's frames a block are not known.
int64_t codedFramesPresent(Body& F, const SF_INFO& Info) {
  const int major = Info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64) return -1;
  const DataChunk data = findData(F);
  if (data.At < 0 || data.At > F.Size() || data.Size <= static_cast<uint64_t>(F.Size() - data.At)) return -1;
  Fmt fm;
  uint32_t size = 0;
  uint16_t tag = 0, perBlock = 0;
  const int64_t fmt = findChunk(F, "fmt ", size);
  if (!findFmt(F, fm) || fm.Align == 0 || fmt < 0 || !F.ReadField(fmt, tag)) return -1;
  // the codec's frames a block follow the extension's size (ADPCM, GSM 6.10); A-law and
  // mu-law take a block a frame
  if (tag != 0xFFFE && size >= 20 && !F.ReadField(fmt + 18, perBlock)) perBlock = 0;
  if (perBlock == 0 && fm.Bits > 0 && int64_t{fm.Align} * 8 == int64_t{fm.Channels} * fm.Bits) perBlock = 1;
  if (perBlock == 0) return -1;
  return (F.Size() - data.At) / fm.Align * perBlock;
}

// The rate of an AIFF or AIFF-C file as its COMM chunk holds it, an 80-bit extended number
// that libsndfile cuts to a whole one (video rates such as 48000 / 1.001 are not); 0 without one.
double aiffRate(Body& F) {
  uint8_t head[12];
  if (!F.ReadAt(0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
    return 0;
  int64_t at = 12;
  for (int chunks = 0; chunks < 1000 && at + 8 <= F.Size(); ++chunks) {
    uint8_t c[8];
    if (!F.ReadAt(at, c, sizeof c)) return 0;
    const uint32_t size = uint32_t{c[4]} << 24 | uint32_t{c[5]} << 16 | uint32_t{c[6]} << 8 | c[7];
    if (std::memcmp(c, "COMM", 4) == 0) {
      // channels, frames and bits before it
      uint8_t e[10];
      if (size < 18 || !F.ReadAt(at + 16, e, sizeof e) || (e[0] & 0x80)) return 0;
      uint64_t mantissa = 0;
      for (int k = 2; k < 10; ++k) mantissa = mantissa << 8 | e[k];
      const int exponent = ((e[0] & 0x7F) << 8 | e[1]) - 16383;
      return std::ldexp(static_cast<double>(mantissa), std::clamp(exponent, -2000, 2000) - 63);
    }
    at += 8 + int64_t{size} + (size & 1);
  }
  return 0;
}

// The bytes of one sample's container: the block align over the channels (0 where it does not divide).
int containerOf(const Fmt& Fm) {
  return Fm.Channels > 0 && Fm.Align % Fm.Channels == 0 ? Fm.Align / Fm.Channels : 0;
}

// The format of plain samples from the chunks themselves, for a file libsndfile does not
// open: some writers put "fmt " after "data", or leave out a pad byte. False for any other
// file, or other samples.
bool plainFormatOf(Body& F, SF_INFO& Info) {
  const DataChunk data = findData(F);
  Fmt fm;
  if (data.At < 0 || !findFmt(F, fm)) return false;
  const int width = containerOf(fm);
  int sub = 0;
  // integers left-justified in their container, as WAVE keeps them
  if (fm.Tag == 1 && fm.Bits > 0 && fm.Bits <= width * 8)
    sub = width == 1 ? SF_FORMAT_PCM_U8 : width == 2 ? SF_FORMAT_PCM_16 : width == 3 ? SF_FORMAT_PCM_24
                                                                       : width == 4 ? SF_FORMAT_PCM_32 : 0;
  else if (fm.Tag == 3)
    sub = fm.Bits == 32 && width == 4 ? SF_FORMAT_FLOAT : fm.Bits == 64 && width == 8 ? SF_FORMAT_DOUBLE : 0;
  if (sub == 0 || fm.Rate == 0) return false;
  Info = SF_INFO{};
  Info.format = SF_FORMAT_WAV | sub;
  Info.channels = fm.Channels;
  Info.samplerate = static_cast<int>(std::min<uint32_t>(fm.Rate, INT32_MAX));
  const uint64_t bytes = std::min<uint64_t>(data.Size, static_cast<uint64_t>(F.Size() - data.At));
  Info.frames = static_cast<int64_t>(bytes / fm.Align);
  return true;
}

// The kind of plain samples by the size of their container: some writers keep 24-bit samples
// of the plain PCM format in 32-bit containers (a block align of 4 bytes a channel), which
// libsndfile reads as 3-byte samples. WAVE keeps them left-justified.
TPlain plainOf(Body& F, const SF_INFO& Info) {
  const TPlain k = plainKind(Info, F.Big);
  Fmt fm;
  if ((k != TPlain::S16 && k != TPlain::S24) || !findFmt(F, fm) || fm.Channels != Info.channels) return k;
  const int width = containerOf(fm);
  if (width <= bytesOf(k) || width > 4) return k;
  return width == 3 ? TPlain::S24 : TPlain::S32;
}

// Whether the bytes from At are whole chunks up to the end of the file (the last one's
// pad byte may be missing): then a data chunk of size 0 before them is really empty.
bool chunksToTheEnd(Body& F, int64_t At) {
  for (int chunks = 0; chunks < 1000 && At + 8 <= F.Size(); ++chunks) {
    uint8_t c[8];
    if (!F.ReadAt(At, c, sizeof c)) return false;
    for (int k = 0; k < 4; ++k)
      if (c[k] < 0x20 || c[k] > 0x7E) return false;
    const uint32_t size = F.Field<uint32_t>(c + 4);
    At += 8 + int64_t{size} + (size & 1);
    if (At >= F.Size()) return At <= F.Size() + 1;
  }
  return At == F.Size();
}

// A sample's value as stored, little-endian or (RIFX) big-endian.
template <class T, bool Big>
inline T stored(const uint8_t* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  if constexpr (Big) v = byteSwapped(v);
  return v;
}

// libsndfile's conversion of a sample to a double (its default scaling; all by
// powers of two, so exact).
template <TPlain K, bool Big>
inline double sampleAt(const uint8_t* P) {
  if constexpr (K == TPlain::U8) {
    return (static_cast<int>(P[0]) - 128) * (1.0 / 0x80);
  } else if constexpr (K == TPlain::S16) {
    return static_cast<double>(stored<int16_t, Big>(P)) * (1.0 / 0x8000);
  } else if constexpr (K == TPlain::S24) {
    const uint32_t v = Big ? (uint32_t{P[2]} << 8) | (uint32_t{P[1]} << 16) | (uint32_t{P[0]} << 24)
                           : (uint32_t{P[0]} << 8) | (uint32_t{P[1]} << 16) | (uint32_t{P[2]} << 24);
    return static_cast<double>(static_cast<int32_t>(v)) * (1.0 / 0x80000000);
  } else if constexpr (K == TPlain::S32) {
    return static_cast<double>(stored<int32_t, Big>(P)) * (1.0 / 0x80000000);
  } else if constexpr (K == TPlain::F32) {
    return stored<float, Big>(P);
  } else {
    return stored<double, Big>(P);
  }
}

// Frames From .. From + Count of Block bytes each, spread over the curves.
template <TPlain K, bool Big>
void spread(const uint8_t* Frames, int64_t Count, int64_t Block, int64_t From, const ToluOut& Out) {
  constexpr int64_t w = bytesOf(K);
  if (Out.M == 2) {
    double* left = Out.Curve(0) + From;
    double* right = Out.Curve(1) + From;
    for (int64_t i = 0; i < Count; ++i) {
      left[i] = sampleAt<K, Big>(Frames + i * Block);
      right[i] = sampleAt<K, Big>(Frames + i * Block + w);
    }
    return;
  }
  for (int32_t c = 0; c < Out.M; ++c) {
    double* to = Out.Curve(c) + From;
    const uint8_t* from = Frames + c * w;
    for (int64_t i = 0; i < Count; ++i) to[i] = sampleAt<K, Big>(from + i * Block);
  }
}

// The frames to read: libsndfile's count (its own where the samples' container is wider than
// libsndfile takes it), except where a recorder left the data chunk's size (or that in "ds64")
// at 0, never closing the file, and samples follow: then the whole frames up to the end.
// A size that disagrees with the file gets a note in Comment.
int64_t framesOf(Body& F, const SF_INFO& Info, char (&Comment)[256]) {
  const TPlain plain = plainOf(F, Info);
  if (plain == TPlain::None) return codedFrames(F, Info);
  const DataChunk data = findData(F);
  if (data.At < 0 || Info.channels < 1) return Info.frames;
  const int64_t block = int64_t{bytesOf(plain)} * Info.channels;
  const int64_t rest = F.Size() - data.At;
  const int64_t present = rest / block;
  int64_t frames = Info.frames;
  if (plain != plainKind(Info, F.Big))
    frames = static_cast<int64_t>(std::min<uint64_t>(data.Size, static_cast<uint64_t>(rest))) / block;
  if (data.Size == 0 && frames == 0 && present > 0 && !chunksToTheEnd(F, data.At)) {
    frames = present;
  } else if (data.Size <= static_cast<uint64_t>(rest)) {
    return frames;
  }
  std::snprintf(Comment, sizeof Comment,
                "The data chunk's size (%llu bytes) disagrees with the file: the %lld frames it holds were read",
                static_cast<unsigned long long>(data.Size), static_cast<long long>(frames));
  return frames;
}

template <bool Big>
void spreadAny(TPlain K, const uint8_t* Frames, int64_t Count, int64_t Block, int64_t From, const ToluOut& Out) {
  switch (K) {
    case TPlain::U8: spread<TPlain::U8, Big>(Frames, Count, Block, From, Out); break;
    case TPlain::S16: spread<TPlain::S16, Big>(Frames, Count, Block, From, Out); break;
    case TPlain::S24: spread<TPlain::S24, Big>(Frames, Count, Block, From, Out); break;
    case TPlain::S32: spread<TPlain::S32, Big>(Frames, Count, Block, From, Out); break;
    case TPlain::F32: spread<TPlain::F32, Big>(Frames, Count, Block, From, Out); break;
    default: spread<TPlain::F64, Big>(Frames, Count, Block, From, Out); break;
  }
}

// Plain samples read in large pieces where they lie and converted here:
// libsndfile reads through a buffer of a few kilobytes, a system call each.
// The frames read, or -1 when the file is not plain samples.
int64_t readPlain(TPlain K, Body& F, int64_t Frames, const ToluOut& Out) {
  const int64_t at = findData(F).At;
  const int64_t block = int64_t{bytesOf(K)} * Out.M;
  if (at < 0 || block <= 0) return -1;
  const int64_t run = std::max<int64_t>(1, (int64_t{1} << 20) / block);
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(Frames, run) * block));
  int64_t done = 0;
  while (done < Frames) {
    const int64_t want = std::min(run, Frames - done);
    const int64_t avail = std::min(want, (F.Size() - at - done * block) / block);
    if (avail <= 0 || !F.ReadAt(at + done * block, buf.data(), static_cast<size_t>(avail * block))) break;
    if (F.Big)
      spreadAny<true>(K, buf.data(), avail, block, done, Out);
    else
      spreadAny<false>(K, buf.data(), avail, block, done, Out);
    done += avail;
    if (avail < want) break;
  }
  return done;
}

}  // namespace

int64_t WaveTagEnd(ToluFile& F) {
  // Tags one after another (a tagger adding its own before another's) are all passed over.
  int64_t at = 0;
  for (int tags = 0; tags < 16; ++tags) {
    uint8_t t[10];
    if (!F.ReadAt(at, t, sizeof t) || std::memcmp(t, "ID3", 3) != 0) break;
    // versions 2.2 to 2.4; the size in seven bits a byte, the header and any footer not counted
    if (t[3] < 2 || t[3] > 4 || t[4] == 0xFF || ((t[6] | t[7] | t[8] | t[9]) & 0x80)) break;
    const int64_t size = int64_t{t[6]} << 21 | int64_t{t[7]} << 14 | int64_t{t[8]} << 7 | t[9];
    const int64_t end = at + 10 + size + (t[3] == 4 && (t[5] & 0x10) ? 10 : 0);
    if (end > F.Size()) break;
    at = end;
  }
  return at;
}

int WaveHeader(ToluHeader& H, ToluFile& File, const char* Path, int32_t) {
  ToluBeginHeader(H, File, Path, tf_Wave);
  Body F(File);
  ToluSetKind(H, {td_Time, 1, 1, "WAVE impulse response", ut_SCI, 0, 0, 1});
  H.BytesPerSample = 8;
  ToluSetText(H.Title, "WAVE impulse response");
  ToluSetText(H.Version, "Version 1.0");
  H.FullPath = Path ? Path : "";
  H.DataOffset = 0;

  const SndFile snd(H.FullPath, F.Base);
  SF_INFO info = snd.Info;
  if (!snd.Get() && !plainFormatOf(F, info)) return 1;
  // Apple's big-endian sibling and the lossless FLAC, read through libsndfile alike
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_AIFF || major == SF_FORMAT_FLAC) {
    const bool aiff = major == SF_FORMAT_AIFF;
    ToluSetText(H.Title, aiff ? "AIFF impulse response" : "FLAC impulse response");
    ToluSetText(H.YLabel, aiff ? "AIFF impulse response" : "FLAC impulse response");
    ToluSetText(H.Program, aiff ? "AIFF" : "FLAC");
    ToluSetText(H.Maker, aiff ? "Apple" : "Xiph.Org");
  }
  const int64_t channels = info.channels;
  const int64_t frames = framesOf(F, info, H.Comment);
  double rate = info.samplerate;
  if (major == SF_FORMAT_AIFF) {
    const double exact = aiffRate(F);
    if (std::isfinite(exact) && std::fabs(exact - rate) < 1) rate = exact;
  }
  if (channels < 1 || channels > 32767 || frames < 0 || !(rate > 0)) return 1;
  // A header may claim more samples than the file can hold.
  if (frames > F.Size() * 8 / kMinBitsPerSample / channels) return 1;
  if (frames > kMaxFrames) {
    const size_t used = std::strlen(H.Comment);
    std::snprintf(H.Comment + used, sizeof H.Comment - used, "%sThe file holds %lld frames: the first %lld were read",
                  used ? "; " : "", static_cast<long long>(frames), static_cast<long long>(kMaxFrames));
  }
  // A recording of no frames is described as it is (its channels and rate); it has no data.
  const int64_t total = frames * channels;
  const int64_t samples = std::min(total, channels * kMaxFrames);
  H.CurveCount = static_cast<int16_t>(channels);
  H.SamplesToRead = static_cast<int32_t>(samples);
  H.PointCount = static_cast<int32_t>(samples / channels);
  H.SamplingFrequency = rate;
  H.Resolution = 1.0 / rate;
  H.RangeStart = 0;
  H.RangeEnd = static_cast<double>(samples) * H.Resolution / static_cast<double>(channels);
  return samples > 0 ? 0 : 1;
}

int64_t WaveData(ToluHeader& H, ToluFile& File, const ToluOut& Out) {
  Body F(File);
  SndFile snd(H.FullPath, F.Base);
  SF_INFO info = snd.Info;
  const int64_t c = Out.M, n = Out.N;
  if ((!snd.Get() && !plainFormatOf(F, info)) || info.channels != c) return 0;
  int64_t delivered = 0;
  const TPlain plain = plainOf(F, info);
  const int64_t want = info.frames > 0 ? std::min(n, info.frames) : n;
  const int64_t plainFrames = plain != TPlain::None ? readPlain(plain, F, want, Out) : -1;
  const int64_t present = plainFrames < 0 ? codedFramesPresent(F, info) : -1;
  const int64_t coded = present >= 0 ? std::min(n, present) : n;
  if (plainFrames >= 0) {
    delivered = plainFrames * c;
  } else if (!snd.Get()) {
    return 0;
  } else if (c == 1) {
    delivered = sf_read_double(snd.Get(), Out.Values, coded);
  } else {
    // In runs of frames, spread over the curves; whole frames only (a file cut short may end
    // within one).
    constexpr int64_t kRunFrames = 16384;
    std::vector<double> run(static_cast<size_t>(std::min(coded, kRunFrames) * c));
    for (int64_t at = 0; at < coded;) {
      const int64_t want = std::min(kRunFrames, coded - at);
      const int64_t frames = sf_readf_double(snd.Get(), run.data(), want);
      if (frames <= 0) break;
      const int64_t got = frames * c;
      if (c == 2) {
        // Stereo, the common case, in one pass the compiler vectorises.
        double* left = Out.Curve(0) + at;
        double* right = Out.Curve(1) + at;
        const double* src = run.data();
        for (int64_t i = 0; i < frames; ++i) {
          left[i] = src[2 * i];
          right[i] = src[2 * i + 1];
        }
      } else {
        for (int64_t k = 0; k < c; ++k) {
          double* dst = Out.Curve(static_cast<int32_t>(k)) + at;
          const double* src = run.data() + k;
          for (int64_t i = 0; i < frames; ++i) dst[i] = src[i * c];
        }
      }
      delivered += got;
      at += frames;
      if (got < want * c) break;
    }
  }
  if (delivered <= 0) return 0;
  // A short file leaves the rest of each curve at zero.
  const int64_t frames = delivered / c;
  for (int64_t k = 0; k < c; ++k) {
    double* curve = Out.Curve(static_cast<int32_t>(k));
    std::fill(curve + frames, curve + n, 0.0);
  }
  Out.LinearX(H.Resolution);
  return delivered;
}

}  // namespace kelo::tolu
