/*
 * Turns a binary container of measurement data into data sets, and supplies the primitives that
 * append the parts of such a container. A load function of TWekStreamFile fetches the bytes,
 * prepares Settings and calls Parse, which cuts them into text, abscissa and data items in block
 * order. ReadStreamDataSets then walks the blocks, giving a TWekDataSetStream the header's
 * settings before the block's own text and decoding the numbers into columns of doubles. Loading
 * has to come first, because Parse sets the byte order and the settings that decoding relies on.
 * The clipboard functions share one installed pointer, gClipboard.
 */
#include "transfer/core/stream_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "platform/codepage.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"

namespace kelo {

namespace {

// Both identifiers are 25 bytes long. Parse uses this as the upper limit for the first string,
// IsStreamDataFile as the exact length.
constexpr size_t kIdentLength = 25;

// Bounds-checked reading of a container held in memory.
class Cursor {
 public:
  // Keeps a pointer into B instead of a copy, so B must outlive the cursor and must not be resized
  // meanwhile.
  explicit Cursor(const TWekBytes& B) : FData(B.data()), FSize(B.size()) {}
  size_t Pos() const { return FPos; }
  size_t Size() const { return FSize; }
  size_t Left() const { return FSize - FPos; }

  // Copies the four bytes with memcpy because a number may start at an odd offset after a string.
  // Swapping just for BigEndian presumes a little-endian host, as the other readers and writers
  // here do.
  int32_t Int32(bool BigEndian) {
    Need(4);
    uint32_t v = 0;
    std::memcpy(&v, FData + FPos, 4);
    FPos += 4;
    if (BigEndian) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
  }
  // Max 0: up to MaxStreamTextLength; Max > 0: up to Max. A negative length gives "".
  std::string String(bool BigEndian, int32_t Max) {
    const int32_t n = Int32(BigEndian);
    if (n < 0) return std::string();
    if ((Max == 0 && n > MaxStreamTextLength) || (Max > 0 && n > Max)) RaiseStreamReadError();
    Need(static_cast<size_t>(n));
    std::string s(reinterpret_cast<const char*>(FData + FPos), static_cast<size_t>(n));
    FPos += static_cast<size_t>(n);
    // Bytes that are not valid UTF-8 are taken as Windows-1252, so callers compare and tokenise
    // UTF-8 whichever of the two the writer used.
    return IsValidUtf8(s) ? s : Windows1252ToUtf8(s);
  }
  // A count of zero or less gives nullptr and moves nothing; Parse turns that into its "stream is
  // empty" errors. Otherwise the result is a copy that no longer depends on the source buffer.
  std::unique_ptr<TWekBytes> Bytes(int32_t N) {
    if (N <= 0) return nullptr;
    Need(static_cast<size_t>(N));
    auto b = std::make_unique<TWekBytes>(FData + FPos, FData + FPos + N);
    FPos += static_cast<size_t>(N);
    return b;
  }

 private:
  // Comparing N with what is left, rather than adding it to FPos, cannot overflow for a huge
  // length. FPos moves on after this check has passed, so it stays at or below FSize and Left()
  // cannot wrap.
  void Need(size_t N) const {
    if (N > Left()) RaiseStreamReadError();
  }
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// The numbers given to the lines count the pieces after the splitting, from 0, so they can differ
// from the line numbers of the original text.
TWekTextLines HeaderLines(const std::string& Text) {
  TStringVector plain = SplitTextLines(Text);
  SplitSingleLineAsCommaText(plain);
  plain = SplitAtSemicolons(std::move(plain));
  TWekTextLines out;
  out.reserve(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) out.push_back({std::move(plain[i]), static_cast<int32_t>(i)});
  return out;
}

TWekBytes ReadWholeFile(const std::string& FileName) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(FileName, ec);
  std::ifstream in(FileName, std::ios::binary);
  // The size is meaningless when ec is set, so this test has to stand before the first use of it.
  if (ec || !in) throw Exception("Cannot open file \"" + FileName + "\"");
  // Twice the size, because Parse copies the blocks out of this buffer while the buffer is still
  // alive.
  CheckMemoryLimit(static_cast<uint64_t>(size) * 2);
  TWekBytes b(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size));
  // Shrinks the buffer to what was really read, so that a short read does not leave zero bytes to
  // be parsed as data.
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

// Reads one number at P, which need not be aligned, hence memcpy. The swap is done on the integer
// form before it is viewed as floating point, so a swapped pattern never passes through a
// floating-point value.
template <class T, bool BigEndian>
inline double LoadAs(const uint8_t* P) {
  if constexpr (sizeof(T) == 8) {
    uint64_t u;
    std::memcpy(&u, P, 8);
    if constexpr (BigEndian) u = __builtin_bswap64(u);
    return std::bit_cast<double>(u);
  } else {
    uint32_t u;
    std::memcpy(&u, P, 4);
    if constexpr (BigEndian) u = __builtin_bswap32(u);
    return static_cast<double>(std::bit_cast<float>(u));
  }
}

// Copies Count numbers spaced Stride numbers apart, from Src, into Dst. The byte order is
// a template argument so that the contiguous loops vectorise.
template <class T, bool BigEndian>
void GatherAs(const uint8_t* Src, size_t Count, size_t Stride, double* Dst) {
  // Little-endian doubles lying side by side already have the layout of Dst, so one block copy
  // replaces the loop.
  if constexpr (sizeof(T) == 8 && !BigEndian) {
    if (Stride == 1) {
      std::memcpy(Dst, Src, Count * 8);
      return;
    }
  }
  if (Stride == 1) {
    for (size_t i = 0; i < Count; ++i) Dst[i] = LoadAs<T, BigEndian>(Src + i * sizeof(T));
    return;
  }
  for (size_t i = 0; i < Count; ++i) Dst[i] = LoadAs<T, BigEndian>(Src + i * Stride * sizeof(T));
}

// Count rows of Width numbers into Width arrays, in one pass over the rows.
template <class T, bool BigEndian>
void SplitRowsAs(const uint8_t* Src, size_t Count, size_t Width, double* const* Dst) {
  // Src moves on by one whole row per point, and number k of row i lands in Dst[k][i]. With Width
  // 3, the fifth number (index 4) is row 1, column 1.
  for (size_t i = 0; i < Count; ++i, Src += Width * sizeof(T))
    for (size_t k = 0; k < Width; ++k) Dst[k][i] = LoadAs<T, BigEndian>(Src + k * sizeof(T));
}

template <class T>
void Gather(const uint8_t* Src, size_t Count, size_t Stride, bool BigEndian, double* Dst) {
  if (BigEndian)
    GatherAs<T, true>(Src, Count, Stride, Dst);
  else
    GatherAs<T, false>(Src, Count, Stride, Dst);
}

template <class T>
void SplitRows(const uint8_t* Src, size_t Count, size_t Width, bool BigEndian, double* const* Dst) {
  if (BigEndian)
    SplitRowsAs<T, true>(Src, Count, Width, Dst);
  else
    SplitRowsAs<T, false>(Src, Count, Width, Dst);
}

// Rows this wide are split in one pass; wider ones column by column, which keeps the
// number of arrays written at once within what the caches hold.
constexpr size_t kSplitRowsWidth = 16;

// Not owned: nothing here deletes it. It is null until SetStreamClipboard is called, and whoever
// installs an object must replace the pointer before destroying that object.
TWekStreamClipboard* gClipboard = nullptr;

// Replaces the first "%s" by plain text substitution, so percent signs within S have no effect. A
// text without "%s" comes back unchanged.
std::string FillIn(const char* Fmt, const std::string& S) {
  std::string t = Fmt;
  const size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, S);
  return t;
}

}  // namespace

// ---------------------------------------------------------------- container

TWekStreamFile::TWekStreamFile(const TWekImportCtrlFiles* Files, bool ParamsOnly)
    : Settings(std::make_unique<TWekCtrlImport>(ft_Proprietary, -1, ParamsOnly, Files)) {}

TWekStreamFile::~TWekStreamFile() = default;

// The control file, where one is used, is applied before Parse, so the container's header is read
// on top of settings that are already in place.
void TWekStreamFile::LoadFromFile(const std::string& FileName) {
  Settings->SourceKind = sk_File;
  Settings->SetFileName(FileName);
  if (Settings->UsesIcfForStream()) Settings->ApplyControlFile("");
  const TWekBytes b = ReadWholeFile(FileName);
  Settings->SetFileInfo("");
  Parse(b);
}

// Follows the same steps as LoadFromFile without touching the disk for the data. Moving Buffer
// into a local leaves the caller's vector empty and frees the bytes on return, once Parse has
// copied the blocks.
void TWekStreamFile::LoadFromBuffer(const std::string& FileName, TWekBytes&& Buffer) {
  const TWekBytes b = std::move(Buffer);
  Settings->SourceKind = sk_File;
  Settings->SetFileName(FileName);
  if (Settings->UsesIcfForStream()) Settings->ApplyControlFile("");
  Settings->SetFileInfo("");
  Parse(b);
}

void TWekStreamFile::LoadFromClipboard(TWekBytes&& Stream) {
  const TWekBytes b = std::move(Stream);
  Settings->SourceKind = sk_Clipboard;
  Settings->SetFileInfo("");
  if (Settings->UsesIcfForStream()) Settings->ApplyControlFile("");
  Parse(b);
}

// Unlike the other three load functions, this one applies no control file; the settings come from
// the container itself.
void TWekStreamFile::LoadFromStream(TWekBytes&& Stream) {
  const TWekBytes b = std::move(Stream);
  Settings->SourceKind = sk_Stream;
  Settings->SetFileInfo("");
  Parse(b);
}

void TWekStreamFile::Parse(const TWekBytes& Source) {
  Items.clear();
  BlockCount = 0;
  Cursor c(Source);
  // The length before the identifier is read as little-endian even in a big-endian container,
  // because the byte order is not known until the identifier has been compared. Every later length
  // and number follows BigEndian.
  const std::string ident = c.String(false, static_cast<int32_t>(kIdentLength));
  if (EqualText(ident, StreamDataIdentLE))
    BigEndian = false;
  else if (EqualText(ident, StreamDataIdentBE))
    BigEndian = true;
  else
    throw Exception(std::string("Kelo-Stream-Identifier not present (") + StreamDataIdentLE + ")");
  const bool be = BigEndian;
  const std::string header = c.String(be, MaxStreamTextLength);
  std::vector<TWekLineStrings> lines;
  Settings->TokeniseLines(HeaderLines(header), lines);
  Settings->ReadGeneralFromData(lines);

  // Both values come from the header and hold for the whole container: they decide which parts
  // follow each block's text. A container with nothing but a reset command has texts and no number
  // parts.
  const bool commandOnly = Settings->IsResetCommandOnly();
  const bool sep = Settings->Interpreter.SepAbscissa;
  const auto& markers = Settings->Interpreter.BlockMarkers;
  // Reads an optional start marker, a byte count with its bytes, and an optional end marker. An
  // empty marker setting means that nothing is stored there, not even a length. The marker's size
  // is the limit for the string read, so a longer stored one raises a stream read error instead of
  // the message given here.
  const auto readPart = [&](const std::string& Start, const std::string& End, const char* StartMsg,
                            const char* EndMsg) {
    if (!Start.empty() && !EqualText(c.String(be, static_cast<int32_t>(Start.size())), Start))
      throw Exception(FillIn(StartMsg, Start));
    auto bytes = c.Bytes(c.Int32(be));
    if (!End.empty() && !EqualText(c.String(be, static_cast<int32_t>(End.size())), End))
      throw Exception(FillIn(EndMsg, End));
    return bytes;
  };
  int32_t block = 0;
  // A block starts with a four-byte text length. A single byte left over at the end is ignored,
  // while two or three begin another block and raise a read error.
  while (c.Left() >= 2) {
    Items.emplace_back(c.String(be, MaxStreamTextLength), nullptr, block, lk_BlockText);
    if (!commandOnly) {
      if (sep) {
        auto a = readPart(markers[0], markers[1],
                          "Stream start identifier for separate abscissa not found. (Should be equal to %s)",
                          "Stream end identifier for separate abscissa not found. (Should be equal to %s, if specified)");
        if (!a) throw Exception("Abscissa stream is empty");
        Items.emplace_back(std::string(), std::move(a), block, lk_Abscissa);
      }
      auto d = readPart(markers[2], markers[3],
                        "Stream start identifier for data not found. (Should be equal to %s, if specified)",
                        "Stream end identifier for data not found. (Should be equal to %s, if specified)");
      if (!d) throw Exception("Data stream is empty");
      Items.emplace_back(std::string(), std::move(d), block, lk_Data);
    }
    ++block;
  }
  // Set after the last block, so an exception on the way leaves BlockCount at 0 even if Items
  // already holds some parts.
  BlockCount = block;
}

const TWekLineObj* TWekStreamFile::Find(int32_t Index, int32_t Kind) const {
  // Parse appends the items block by block, so they are ordered by block: a binary search
  // keeps a file of many blocks from costing the square of its block count.
  auto it = std::lower_bound(Items.begin(), Items.end(), Index,
                             [](const TWekLineObj& o, int32_t I) { return o.SetNo < I; });
  // A block has at most three items, so this scan stays short. An index without a block, or a kind
  // the block lacks, gives nullptr.
  for (; it != Items.end() && it->SetNo == Index; ++it)
    if (it->LineKind == Kind) return &*it;
  return nullptr;
}

std::string TWekStreamFile::BlockText(int32_t Index) const {
  const TWekLineObj* o = Find(Index, lk_BlockText);
  return o ? o->LineText : std::string();
}

const TWekBytes* TWekStreamFile::AbscissaStream(int32_t Index) const {
  const TWekLineObj* o = Find(Index, lk_Abscissa);
  return o ? o->LineBlock.get() : nullptr;
}

const TWekBytes* TWekStreamFile::DataStream(int32_t Index) const {
  const TWekLineObj* o = Find(Index, lk_Data);
  return o ? o->LineBlock.get() : nullptr;
}

// Answers false instead of throwing for a missing, unreadable or short file, so it can be used to
// probe files of other kinds.
bool IsStreamDataFile(const std::string& FileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return false;
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  // 4 bytes of length and 25 of identifier. The length is put together byte by byte as
  // little-endian, matching how Parse reads it.
  uint8_t head[29];
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() != static_cast<std::streamsize>(sizeof head)) return false;
  const uint32_t n = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                     static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
  if (n != kIdentLength) return false;
  const std::string_view id(reinterpret_cast<const char*>(head + 4), kIdentLength);
  return EqualText(id, StreamDataIdentLE) || EqualText(id, StreamDataIdentBE);
}

// ---------------------------------------------------------------- data set

TWekDataSetStream::TWekDataSetStream(const TWekImportCtrlFiles* Files, int32_t BlockNo)
    : TWekDataSetBase(ft_Proprietary, BlockNo, Files) {}

// Reads the block's keys into Settings that ReadStreamDataSets has already filled from the header,
// so this must follow the Assign there.
void TWekDataSetStream::ParseSettings(const std::string& Text) {
  std::vector<TWekLineStrings> lines;
  Settings->TokeniseLines(HeaderLines(Text), lines);
  Settings->ReadDataFromData(lines);
}

// Without a separate abscissa Stream is null and nothing happens; DecodeData then takes the
// abscissa from the data block.
void TWekDataSetStream::DecodeAbscissa(const TWekBytes* Stream, bool BigEndian) {
  if (!Stream) return;
  const size_t b = static_cast<size_t>(Settings->NumberByteSize());
  if (b == 0 || Stream->size() % b != 0) throw Exception("Number format problem in sep abscissa block of import stream.");
  const size_t p = Stream->size() / b;
  AllocAbscissa(static_cast<int64_t>(p));
  if (b == 8)
    Gather<double>(Stream->data(), p, 1, BigEndian, Abscissa.data());
  else
    Gather<float>(Stream->data(), p, 1, BigEndian, Abscissa.data());
}

// Needs the block's settings, and with a separate abscissa also PointCount, so it runs after
// ParseSettings and DecodeAbscissa.
void TWekDataSetStream::DecodeData(const TWekBytes* Stream, bool BigEndian) {
  if (!Stream) return;
  const size_t b = static_cast<size_t>(Settings->NumberByteSize());
  const bool sep = Settings->Interpreter.SepAbscissa;
  const bool rows = Settings->Interpreter.MatrixFormat == 0;
  // Number of value columns: complex formats store two numbers per curve, so 3 complex curves give
  // m = 6.
  const size_t m = (IsComplexFormat(Settings->Data.Format) ? 2u : 1u) * static_cast<size_t>(Settings->CurveCount());
  const auto bad = [] { return Exception("Number format problem in data block of import stream."); };
  if (b == 0 || Stream->size() % b != 0) throw bad();
  const size_t n = Stream->size() / b;
  size_t p = 0;
  if (sep) {
    if (n % m != 0 || n / m != static_cast<size_t>(PointCount)) throw bad();
    p = n / m;
  } else {
    // The abscissa is one more number per point here. With m = 4, a block of 800 bytes of doubles
    // holds n = 100 numbers and so p = 20 points; 101 numbers would be refused.
    if (n % (m + 1) != 0) throw bad();
    p = n / (m + 1);
    AllocAbscissa(static_cast<int64_t>(p));
  }
  AllocColumns(static_cast<int64_t>(m));
  const uint8_t* src = Stream->data();
  const size_t width = sep ? m : m + 1;  // numbers per point in row order
  const auto gather = [&](const uint8_t* from, size_t stride, double* to) {
    if (b == 8)
      Gather<double>(from, p, stride, BigEndian, to);
    else
      Gather<float>(from, p, stride, BigEndian, to);
  };
  const size_t first = sep ? 0 : 1;  // index of the first value column among the numbers of a point
  // The width test also protects the fixed array below, which has room for kSplitRowsWidth
  // pointers.
  if (rows && width <= kSplitRowsWidth) {
    double* to[kSplitRowsWidth];
    if (!sep) to[0] = Abscissa.data();
    for (size_t k = 0; k < m; ++k) to[first + k] = ValueColumns[k].data();
    if (b == 8)
      SplitRows<double>(src, p, width, BigEndian, to);
    else
      SplitRows<float>(src, p, width, BigEndian, to);
  } else if (rows) {
    if (!sep) gather(src, width, Abscissa.data());
    for (size_t k = 0; k < m; ++k) gather(src + (first + k) * b, width, ValueColumns[k].data());
  } else {
    if (!sep) gather(src, 1, Abscissa.data());
    // Stored column after column, each p numbers long. With p = 20, doubles and an abscissa in the
    // block, the first value column starts at byte 1 * 20 * 8 = 160.
    for (size_t k = 0; k < m; ++k) gather(src + (first + k) * p * b, 1, ValueColumns[k].data());
  }
}

std::vector<std::unique_ptr<TWekDataSetStream>> ReadStreamDataSets(TWekStreamFile& File) {
  std::vector<std::unique_ptr<TWekDataSetStream>> out;
  const bool commandOnly = File.Settings->IsResetCommandOnly();
  for (int32_t b = 0; b < File.BlockCount; ++b) {
    auto ds = std::make_unique<TWekDataSetStream>(File.Settings->Files, b);
    // The order matters: the header's settings are copied first, then the block's text changes
    // them, and the decoding depends on the result. The file info is copied into the data set's
    // own object.
    ds->Settings->Assign(*File.Settings, false);
    ds->Settings->Reader = File.Settings->Reader;
    ds->Settings->FileInfo->Assign(*File.Settings->FileInfo);
    ds->ParseSettings(File.BlockText(b));
    if (!commandOnly) {
      ds->DecodeAbscissa(File.AbscissaStream(b), File.BigEndian);
      ds->DecodeData(File.DataStream(b), File.BigEndian);
      ds->Finish();
    }
    // Runs for command-only containers too, whose data sets have settings but no decoded numbers.
    ds->Convert();
    out.push_back(std::move(ds));
  }
  return out;
}

// ---------------------------------------------------------------- writing

void AppendStreamInt32(TWekBytes& Out, int32_t V, bool BigEndian) {
  uint32_t u = static_cast<uint32_t>(V);
  if (BigEndian) u = __builtin_bswap32(u);
  const size_t at = Out.size();
  Out.resize(at + 4);
  std::memcpy(Out.data() + at, &u, 4);
}

// The length counts bytes and no terminator is written. The container's identifier must be written
// with BigEndian false, since Parse reads its length that way.
void AppendStreamString(TWekBytes& Out, const std::string& S, bool BigEndian) {
  AppendStreamInt32(Out, static_cast<int32_t>(S.size()), BigEndian);
  Out.insert(Out.end(), S.begin(), S.end());
}

// Writes the bare numbers without a count. Parse expects the size in bytes in front of them, so 3
// doubles need an AppendStreamInt32 of 24 first. Single rounds the values to float.
void AppendStreamNumbers(TWekBytes& Out, const std::vector<double>& V, bool Single, bool BigEndian) {
  const size_t size = Single ? 4 : 8;
  const size_t at = Out.size();
  Out.resize(at + V.size() * size);
  uint8_t* p = Out.data() + at;
  for (double x : V) {
    if (Single) {
      uint32_t u = std::bit_cast<uint32_t>(static_cast<float>(x));
      if (BigEndian) u = __builtin_bswap32(u);
      std::memcpy(p, &u, 4);
    } else {
      uint64_t u = std::bit_cast<uint64_t>(x);
      if (BigEndian) u = __builtin_bswap64(u);
      std::memcpy(p, &u, 8);
    }
    p += size;
  }
}

// ---------------------------------------------------------------- clipboard

void SetStreamClipboard(TWekStreamClipboard* Clipboard) { gClipboard = Clipboard; }

// Stream is left untouched when the result is false.
bool ReadClipboardStream(TWekBytes& Stream) {
  if (!gClipboard || !gClipboard->HasStreamData()) return false;
  Stream = gClipboard->StreamData();
  return true;
}

void CopyStreamToClipboard(const TWekBytes& Stream) {
  if (gClipboard && !Stream.empty()) gClipboard->SetStreamData(Stream);
}

}  // namespace kelo
