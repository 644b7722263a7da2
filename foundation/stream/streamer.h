#pragma once
// TQStreamer: the versioned binary container in which every persistent object
// saves and loads itself (over a file or a memory buffer).
//
// Layout (little-endian): a block is int32 version+100, int64 absolute end
// position (the position of the trailer, counted from the start of the stream
// that wrote it), the content, int32 trailer version+100. Legacy blocks (stored
// version 0..99) have no end position. Strings are int32 byte length + bytes
// (UTF-8 written; on reading invalid UTF-8 is taken as Windows-1252).
//
// The reader trusts nothing: every length, count and end position read is
// checked against what remains in the stream before anything is allocated or
// read; damaged data raises EStreamReadError (the file-reading error).
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"
#include "foundation/stream/bytestream.h"

namespace kelo {

// "File reading error. This error usually happens on corrupted data-streams." + line break + "Please contact us."
extern const char* const SFileReadingError;
// "File seems to be created by another program or by a new version of this application."
extern const char* const SFileVersionError;
// The header string of headed stream files: "Tumlex File 000 1.000".
extern const char* const SStreamFileHeader;

// The file-reading error: raised for corrupted or truncated stream data.
class EStreamReadError : public Exception {
 public:
  EStreamReadError();
};
[[noreturn]] void RaiseStreamReadError();

// Raised by loaders when a file is of another kind or was written by a newer version.
class EFileVersion : public Exception {
 public:
  EFileVersion() : Exception(SFileVersionError) {}
  using Exception::Exception;
};

// The words of a file-kind identifier such as "Tumlex KELO_Project 000 1.000".
class TFileVersionClass {
 public:
  std::string Maker;
  std::string Kind;  // every kind word, each after one blank (so it begins with a blank)
  int32_t FormatNumber = 0;
  int32_t Major = 0;
  int32_t Minor = 0;

  // Splits Text at blanks and commas (a double-quoted part is one word). With
  // four or more words fills the fields; with fewer the fields stay empty/0 and
  // the answer is still true. A number word that is not an integer (or a version
  // word without ".") gives false.
  bool ParseIdentifier(const std::string& Text);
};

// The stored identifier's numbers, filled by ReadVersionAndMatchIdentifier.
struct TFileIdInfo {
  int32_t FormatNumber = 0;
  int32_t Major = 0;
  int32_t Minor = 0;
};

// One open block.
struct TQVersionCtrlObj {
  int32_t Id = 0;             // block depth when opened (1 = outermost)
  int32_t StoredVersion = 0;  // version + 100, or the version itself in a legacy block
  int64_t Position = 0;       // writing: position of the end-position field; reading: stored end position
  int32_t Version() const { return StoredVersion >= 100 ? StoredVersion - 100 : StoredVersion; }
  bool IsLegacy() const { return StoredVersion < 100; }
};

// A value as stored (little-endian) in the machine's order.
template <class T>
T FromStoredOrder(T V) {
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    unsigned char b[sizeof(T)];
    __builtin_memcpy(b, &V, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    __builtin_memcpy(&V, b, sizeof(T));
  }
  return V;
}

class TQStreamer {
 public:
  // Opens an existing file read-only (others may read but not write it).
  // Raises EFOpenError when the file cannot be opened.
  static TQStreamer CreateForRead(const std::string& FileName);
  // Creates the file or truncates an existing one, for exclusive writing.
  // Raises EFCreateError when the file cannot be created. Saves of user data
  // write a memory streamer and hand it to SaveStreamSafely instead.
  static TQStreamer CreateForWrite(const std::string& FileName);
  // A streamer over a new, empty memory buffer.
  static TQStreamer CreateInMemory();
  // A memory streamer holding a copy of given bytes, positioned at 0 (clipboard data, tests).
  static TQStreamer CreateInMemory(const std::vector<uint8_t>& Bytes);
  static TQStreamer CreateInMemory(const void* Data, int64_t Count);

  TQStreamer(TQStreamer&&) noexcept;
  TQStreamer& operator=(TQStreamer&&) noexcept;
  TQStreamer(const TQStreamer&) = delete;
  TQStreamer& operator=(const TQStreamer&) = delete;
  // Frees the stream; an open block is not closed. A file being written is
  // flushed (errors there are swallowed: call Flush to see them).
  ~TQStreamer();

  // ---- state (read by callers directly) ----
  std::string FileName;       // the file name given to a file constructor; empty for memory
  std::string WriterVersion;  // version text last written or read by the identification operations
  bool NewerData = false;     // a newer block version was met, or a block held unread data
  bool ReadFailed = false;    // set by MarkReadFailed; ReadBlockEnd then does nothing
  TStringVector Warnings;     // at most 10 texts, then "..."

  // Position 0, block stack emptied, depth 0, NewerData cleared; the base position stays.
  void Rewind();
  // Memory streamers only: empties the buffer (and the base position), then Rewind.
  void Clear();
  bool AtEnd() const;
  bool IsMemory() const;
  int64_t GetSize() const;
  // Memory streamers: sets the buffer size (negative sizes raise); file streamers: nothing.
  void SetSize(int64_t NewSize);
  // The same without zeroing new bytes (the caller fills them all).
  void SetSizeForOverwrite(int64_t NewSize);
  // The bytes of a memory streamer; null for a file streamer.
  uint8_t* GetMemory();
  int64_t GetPosition() const;
  void SetPosition(int64_t Pos);
  // Bytes from the position to the end.
  int64_t Remaining() const;
  // Writes buffered data of a file streamer to disk; raises EWriteError on failure.
  void Flush();
  // The underlying byte stream (for the raw field routines).
  TStream& Stream() { return *stream_; }

  // Clears NewerData and makes the current position the base position: the
  // stream read from here on was written on its own (its end positions count
  // from its own start).
  void MarkBasePosition();
  int64_t GetBasePosition() const { return base_; }
  void MarkNewerData() { NewerData = true; }
  void MarkReadFailed() { ReadFailed = true; }
  // Adds a non-empty text while the list holds fewer than 10 lines; on reaching
  // 10 lines appends "...".
  void AddWarning(const std::string& Text);

  // ---- blocks ----
  void WriteBlockBegin(int32_t Version);
  // EYDSystem 279 with no open block, 281 on an id mismatch.
  void WriteBlockEnd();
  // Opens the next block and returns its version; sets NewerData when it is
  // newer than KnownVersion. A version outside -1..1000 or an end position
  // outside the stream (or its enclosing block) raises the file-reading error.
  int32_t ReadBlockBegin(int32_t KnownVersion);
  // Skips what was not read (setting NewerData), reads the trailer. Does nothing
  // after MarkReadFailed. EYDSystem 316 / 318 for no block / id mismatch; a
  // position past the block's end raises the file-reading error.
  void ReadBlockEnd();
  // v >= MinVer and (MaxVer < 1 or v <= MaxVer) for the innermost block's version v;
  // EYDSystem 243 when no block is open.
  bool IsBlockVersionInRange(int32_t MinVer, int32_t MaxVer) const {
    // Asked before every field read: inline, the error out of line.
    if (blocks_.empty()) RaiseNoBlock();
    return VersionInRange(blocks_.back().Version(), MinVer, MaxVer);
  }
  static bool VersionInRange(int32_t Version, int32_t MinVer, int32_t MaxVer) {
    return Version >= MinVer && (MaxVer < 1 || Version <= MaxVer);
  }
  int32_t BlockDepth() const { return depth_; }
  // Version of the innermost open block (EYDSystem 243 when none is open).
  int32_t CurrentBlockVersion() const;

  // ---- identification ----
  void WriteFileHeader();
  // Optionally rewinds; reads a string of at most 1000 characters, a longer one
  // quietly (false, only its length consumed). A stream that ends inside the
  // header raises the file-reading error.
  bool CheckFileHeader(bool DoRewind);
  void WriteIdentifier(const std::string& Id);
  // False for an empty Id; otherwise reads at most Length(Id) characters quietly
  // (as CheckFileHeader) and compares ignoring ASCII case.
  bool CheckIdentifier(const std::string& Id, bool DoRewind);
  // Writes the program's version text (into WriterVersion too), then Id when not empty.
  void WriteVersionAndIdentifier(const std::string& Id);
  bool ReadVersionAndCheckIdentifier(const std::string& Id, int32_t MinVer, int32_t MaxVer);
  // Reads the version text, then the stored identifier; true when maker and kind
  // words match Id ignoring ASCII case. IdInfo gets the stored numbers whenever
  // both identifiers parse, else (0, 0, 0). A stream that ends inside either
  // text raises the file-reading error.
  bool ReadVersionAndMatchIdentifier(const std::string& Id, TFileIdInfo& IdInfo);

  // ---- typed fields: Write… always writes; Read… reads only when the block
  // version is in [MinVer, MaxVer] (see IsBlockVersionInRange), else leaves the
  // variable unchanged (strings: emptied). MinVer = MaxVer = 0: always read.
  // Reading a field with no block open is EYDSystem 243; a truncated stream is
  // the file-reading error.
  void WriteInteger(int32_t V);
  void ReadInteger(int32_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<int32_t>();
  }
  void WriteCardinal(uint32_t V);
  void ReadCardinal(uint32_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<uint32_t>();
  }
  void WriteColor(TColor V);
  void ReadColor(TColor& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<uint32_t>();
  }
  void WriteEnum(int32_t V);
  void ReadEnum(int32_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<int32_t>();
  }
  template <class E>
    requires std::is_enum_v<E>
  void WriteEnum(E V) {
    WriteEnum(static_cast<int32_t>(V));
  }
  // The stored value is not range-checked against E: callers validate.
  template <class E>
    requires std::is_enum_v<E>
  void ReadEnum(E& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    int32_t i = static_cast<int32_t>(V);
    ReadEnum(i, MinVer, MaxVer);
    V = static_cast<E>(i);
  }
  void WriteSingle(float V);
  void ReadSingle(float& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<float>();
  }
  // One byte: 0 false, 1 true (any non-zero byte reads as true).
  void WriteBoolean(bool V);
  void ReadBoolean(bool& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<uint8_t>() != 0;
  }
  // Byte-sized values in the Boolean's slot.
  void WriteByte(uint8_t V);
  void ReadByte(uint8_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<uint8_t>();
  }
  void WriteInt64(int64_t V);
  void ReadInt64(int64_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<int64_t>();
  }
  void WriteStamp(uint64_t V);
  void ReadStamp(uint64_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<uint64_t>();
  }
  void WriteDouble(double V);
  void ReadDouble(double& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<double>();
  }
  // Days since 30 December 1899, fraction = time of day.
  void WriteDateTime(double V);
  void ReadDateTime(double& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (IsBlockVersionInRange(MinVer, MaxVer)) V = getValue<double>();
  }
  void WriteComplex(const TComplex& V);
  void ReadComplex(TComplex& V, int32_t MinVer = 0, int32_t MaxVer = 0);
  void WriteRange(const TRange& V);
  void ReadRange(TRange& V, int32_t MinVer = 0, int32_t MaxVer = 0);
  void WriteVector3(const T3Vector& V);
  void ReadVector3(T3Vector& V, int32_t MinVer = 0, int32_t MaxVer = 0);

  // int32 byte length, then the bytes. MaxLen: 0 = up to 1,000,000; > 0 = up to
  // MaxLen; < 0 = no limit beyond the bytes that remain. Beyond the limit, and
  // for a negative stored length: the file-reading error.
  void WriteString(const std::string& S);
  void ReadString(std::string& S, int32_t MinVer = 0, int32_t MaxVer = 0, int32_t MaxLen = 0);
  std::string ReadStringValue(int32_t MinVer = 0, int32_t MaxVer = 0, int32_t MaxLen = 0);
  void WriteEmptyString();
  void SkipString(int32_t MinVer = 0, int32_t MaxVer = 0, int32_t MaxLen = 0);

  // Count zero bytes for a field no longer used / skipping them.
  void WriteReserved(int32_t Count);
  void SkipReserved(int32_t Count, int32_t MinVer = 0, int32_t MaxVer = 0);

  // Raw bytes. ReadBuffer raises the file-reading error when fewer than Count remain.
  void WriteBuffer(const void* Buffer, int64_t Count);
  // The same for a block of long-lived data (curve samples). With WriteByReference
  // on, a memory streamer takes a big block by reference instead of copying it
  // (TMemoryStream::WriteRef): the block must stay unchanged until the bytes are
  // handed on (ForEachPart) or read.
  void WriteBufferRef(const void* Buffer, int64_t Count);
  bool WriteByReference = false;
  // Memory streamers: the bytes in order, in parts, referenced blocks from where they are.
  void ForEachPart(const std::function<void(const uint8_t* P, int64_t N)>& Part) const;
  void ReadBuffer(void* Buffer, int64_t Count, int32_t MinVer = 0, int32_t MaxVer = 0);
  // Raises the file-reading error unless Count (>= 0) bytes remain: call before
  // allocating for a stored count.
  void CheckReadable(int64_t Count) const;
  // The next Count bytes where they lie (in memory, or in a file's window),
  // the position moved past them; null, nothing moved, when fewer remain or they
  // are not at hand. See ReadFieldRun.
  const uint8_t* TakeBytes(int64_t Count) { return memory_ ? mem().Take(Count) : file().Take(Count); }

  // A nested version-1 block with int32 Left, Top, Right, Bottom (32 bytes).
  void WriteRect(const TRect& R);
  void ReadRect(TRect& R);
  // The same block for any record of four int32 values, in record order.
  void WriteIntegerQuad(const int32_t (&Q)[4]);
  void ReadIntegerQuad(int32_t (&Q)[4]);
  template <class R>
    requires(std::is_trivially_copyable_v<R> && sizeof(R) == 16 && !std::is_array_v<R>)
  void WriteIntegerQuad(const R& Rec) {
    int32_t q[4];
    static_assert(sizeof(q) == sizeof(R));
    __builtin_memcpy(q, &Rec, sizeof q);
    WriteIntegerQuad(q);
  }
  template <class R>
    requires(std::is_trivially_copyable_v<R> && sizeof(R) == 16 && !std::is_array_v<R>)
  void ReadIntegerQuad(R& Rec) {
    int32_t q[4];
    ReadIntegerQuad(q);
    __builtin_memcpy(&Rec, q, sizeof q);
  }

 private:
  [[noreturn]] static void RaiseNoBlock();
  explicit TQStreamer(std::unique_ptr<TStream> Stream, std::string Name, bool Memory);
  void writeRaw(const void* p, int64_t n);
  void readRaw(void* p, int64_t n);
  bool readQuietString(std::string& S, int32_t MaxLen);
  // The stream as what it is: fields and positions are read without virtual
  // calls (a list of short curves is mostly fields).
  TMemoryStream& mem() const { return static_cast<TMemoryStream&>(*stream_); }
  TFileStream& file() const { return static_cast<TFileStream&>(*stream_); }
  int64_t pos() const { return memory_ ? mem().GetPosition() : file().GetPosition(); }
  int64_t size() const { return memory_ ? mem().GetSize() : file().GetSize(); }
  void setPos(int64_t Pos) {
    if (memory_)
      mem().SetPosition(Pos);
    else
      file().SetPosition(Pos);
  }
  int64_t remaining() const {
    const int64_t r = size() - pos();
    return r > 0 ? r : 0;
  }
  // One stored value; a truncated stream is the file-reading error. Inline
  // with the field readers: a list of short curves is mostly fields.
  template <class T>
  T getValue() {
    T v;
    if (!(memory_ ? mem().ReadExact(&v, sizeof(T)) : file().ReadExact(&v, sizeof(T)))) RaiseStreamReadError();
    return FromStoredOrder(v);
  }

  std::unique_ptr<TStream> stream_;
  bool memory_ = false;
  std::vector<TQVersionCtrlObj> blocks_;  // innermost last
  int32_t depth_ = 0;
  int64_t base_ = 0;
};

// ---- runs of fixed-size fields ----
// A block's fixed-size fields between two texts or arrays, named once as
// Fields(auto& R) with R.Read(Field, MinVer, MaxVer) and R.Skip(Count, MinVer,
// MaxVer) (the gates of the streamer's Read… calls; a Field is an int32,
// uint64, double, bool or T3Vector), are read by ReadFieldRun: at once from
// the bytes where the streamer has them at hand, else field by field. A run
// cut short by the stream's end is read field by field, so it fails at the
// same field with the same fields read before. Version is the innermost
// block's.
namespace field_run {
// Counts the run's bytes.
struct TSize {
  int32_t Version;
  int64_t Bytes = 0;
  template <class T>
  void Read(T&, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (TQStreamer::VersionInRange(Version, MinVer, MaxVer)) Bytes += std::is_same_v<T, bool> ? 1 : sizeof(T);
  }
  void Skip(int32_t Count, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (Count > 0 && TQStreamer::VersionInRange(Version, MinVer, MaxVer)) Bytes += Count;
  }
};
// Takes the values from bytes known to be there.
struct TBytes {
  int32_t Version;
  const uint8_t* P;
  template <class T>
  T next() {
    T v;
    __builtin_memcpy(&v, P, sizeof(T));
    P += sizeof(T);
    return FromStoredOrder(v);
  }
  template <class T>
  void Read(T& V, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (!TQStreamer::VersionInRange(Version, MinVer, MaxVer)) return;
    if constexpr (std::is_same_v<T, bool>)
      V = next<uint8_t>() != 0;
    else if constexpr (std::is_same_v<T, T3Vector>)
      V = T3Vector{next<double>(), next<double>(), next<double>()};
    else
      V = next<T>();
  }
  void Skip(int32_t Count, int32_t MinVer = 0, int32_t MaxVer = 0) {
    if (Count > 0 && TQStreamer::VersionInRange(Version, MinVer, MaxVer)) P += Count;
  }
};
// Field by field through the streamer's checked reads.
struct TFields {
  TQStreamer& S;
  void Read(int32_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) { S.ReadInteger(V, MinVer, MaxVer); }
  void Read(uint64_t& V, int32_t MinVer = 0, int32_t MaxVer = 0) { S.ReadStamp(V, MinVer, MaxVer); }
  void Read(double& V, int32_t MinVer = 0, int32_t MaxVer = 0) { S.ReadDouble(V, MinVer, MaxVer); }
  void Read(bool& V, int32_t MinVer = 0, int32_t MaxVer = 0) { S.ReadBoolean(V, MinVer, MaxVer); }
  void Read(T3Vector& V, int32_t MinVer = 0, int32_t MaxVer = 0) { S.ReadVector3(V, MinVer, MaxVer); }
  void Skip(int32_t Count, int32_t MinVer = 0, int32_t MaxVer = 0) { S.SkipReserved(Count, MinVer, MaxVer); }
};
}  // namespace field_run

template <class F>
void ReadFieldRun(TQStreamer& S, int32_t Version, F&& Fields) {
  field_run::TSize Size{Version};
  Fields(Size);
  if (const uint8_t* P = S.TakeBytes(Size.Bytes)) {
    field_run::TBytes Bytes{Version, P};
    Fields(Bytes);
  } else {
    field_run::TFields Each{S};
    Fields(Each);
  }
}

// ---- raw fields on a plain byte stream (the same bytes as the streamer's) ----
void WriteStreamString(TStream& Stream, const std::string& S);
// S := ''; reads int32 n; accepts n >= 0 within the limit (MaxLen as for
// ReadString), then reads the bytes. A negative length or one beyond the limit
// raises the file-reading error, or, when Quiet, leaves S empty having consumed
// only the length. A stream that ends inside the length or the text always
// raises. Returns whether S was read.
bool ReadStreamString(TStream& Stream, int32_t MaxLen, bool Quiet, std::string& S);
// Reads and checks the length as ReadStreamString (always raising), then moves past the bytes.
void SkipStreamString(TStream& Stream, int32_t MaxLen);
// Kind 0: 4-byte single; 1: 8-byte double; others write nothing.
void WriteStreamFloat(int32_t Kind, TStream& Stream, double Value);
// ByteOrder 0: Count bytes as stored; 1: stored most significant first, delivered
// reversed (one number). Other orders read nothing. Truncation raises the file-reading error.
void ReadStreamBytes(TStream& Stream, int32_t ByteOrder, int32_t Count, void* Buffer);
bool ReadStreamStringOrdered(TStream& Stream, int32_t ByteOrder, int32_t MaxLen, std::string& S,
                             bool Quiet);
// Raises the file-reading error when V > 1000 or V < -1.
void CheckBlockVersionRange(int32_t V);

// Stored bytes → text: valid UTF-8 as is, otherwise decoded as Windows-1252.
std::string StoredBytesToText(const char* Data, size_t Count);
// The program's version text as written by WriteVersionAndIdentifier ("%d.%d.%d b%d";
// "Unknown" when the program's version cannot be read).
std::string StreamerProgramVersionText();

// ---- stream-file routines ----
// False for an empty Id and on any failure. A headed file: the first stream's
// identifier, else the stream behind it; without header: whether the file starts
// with LegacyId (when given).
bool IsStreamFileOfKind(const std::string& FileName, const std::string& Id,
                        const std::string& LegacyId);
std::string GetNewerVersionNotice();
std::string GetPartialReadNotice();
// A version-1 block: int32 4, then Booleans bold, italic, underline, strike-out.
void WriteFontStyles(TFontStyles Styles, TQStreamer& Streamer);
void ReadFontStyles(TQStreamer& Streamer, TFontStyles& Styles);

}  // namespace kelo
