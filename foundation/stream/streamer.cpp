/*
 * Stores and loads little-endian data as nested, versioned blocks over a file or a memory buffer,
 * with one common error for damaged input. A writer opens a block, writes fields and closes it,
 * which goes back to fill in the end position. A reader opens the block, learns its version, takes
 * the fields that version holds, and closing skips the rest. Begin and end calls must pair up, and
 * gated reads need an open block. They share the block stack, the depth and a base position, which
 * lets a stream placed behind another keep its own end positions.
 */
#include "foundation/stream/streamer.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "platform/codepage.h"
#include "foundation/core/utils.h"

namespace kelo {

const char* const SFileReadingError =
    "File reading error. This error usually happens on corrupted data-streams.\nPlease contact us.";
const char* const SFileVersionError =
    "File seems to be created by another program or by a new version of this application.";
// CheckFileHeader compares this whole text, digits included, ignoring only ASCII case. Changing it
// makes files written before the change count as files without a header.
const char* const SStreamFileHeader = "Tumlex File 000 1.000";

EStreamReadError::EStreamReadError() : Exception(SFileReadingError) {}

void RaiseStreamReadError() { throw EStreamReadError(); }

namespace {

// Both limits count stored bytes, not characters, so a text with multi-byte UTF-8 characters
// reaches them earlier.
constexpr int32_t kDefaultStringLimit = 1000000;
constexpr int32_t kHeaderStringLimit = 1000;

template <class T>
T ToLittle(T v) {
  // Swapping is its own inverse, so the same function serves writing and reading. On a
  // little-endian machine the branch is dropped at compile time.
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
  }
  return v;
}

template <class T>
void PutValue(TStream& s, T v) {
  // v is a by-value copy, so reordering its bytes leaves the caller's variable alone.
  v = ToLittle(v);
  s.Write(&v, sizeof(T));
}

// Reads one value; a truncated stream is the file-reading error.
template <class T>
T GetValue(TStream& s) {
  T v;
  if (s.Read(&v, sizeof(T)) != static_cast<int64_t>(sizeof(T))) RaiseStreamReadError();
  return ToLittle(v);
}

// Whether a stored string length n is within the limit MaxLen.
bool LengthAllowed(int32_t n, int32_t MaxLen) {
  // A negative n passes all three cases, so callers must test for n < 0 themselves before relying
  // on this answer.
  if (MaxLen == 0) return n <= kDefaultStringLimit;
  if (MaxLen > 0) return n <= MaxLen;
  return true;
}

bool ParseInt32(const std::string& s, int32_t& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be consumed: "12x" stops at the x and gives false, although v has by then
  // become 12. A number too big for int32 also gives false and leaves v as it was.
  return ec == std::errc() && p == e;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only A to Z are folded, independent of the locale. Bytes outside ASCII must be identical, so
// accented letters that differ in case do not match.
bool SameTextAscii(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

// Character 0 is not a blank. Bytes of multi-byte UTF-8 characters are not blanks either, whether
// char is signed or not.
bool IsBlank(char c) { return c >= 1 && c <= ' '; }

// Splits at blanks and commas; a double-quoted part is one word ("" inside is one quote).
std::vector<std::string> SplitIdentifierWords(const std::string& t) {
  std::vector<std::string> words;
  const size_t n = t.size();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlank(t[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string w;
    if (t[i] == '"') {
      ++i;
      while (i < n) {
        if (t[i] == '"') {
          // A doubled quote adds one quote and stays inside the word; a single one ends the word.
          // If the closing quote is missing, the word runs to the end of the text.
          if (i + 1 < n && t[i + 1] == '"') {
            w += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        w += t[i++];
      }
    } else {
      const size_t st = i;
      while (i < n && !IsBlank(t[i]) && t[i] != ',') ++i;
      w = t.substr(st, i - st);
    }
    words.push_back(std::move(w));
    skipBlanks();
    if (i < n && t[i] == ',') {
      // A comma at the very end still announces one more word, which is empty: "a,b," gives "a",
      // "b" and "". Two commas in a row need no such case, because the next pass yields an empty
      // word by itself.
      if (i + 1 == n) words.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return words;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string StoredBytesToText(const char* Data, size_t Count) {
  std::string_view v(Data, Count);
  if (IsValidUtf8(v)) return std::string(v);
  return Windows1252ToUtf8(v);
}

std::string StreamerProgramVersionText() {
  TFileVersionNumbers v;
  if (!GetFileVersionNumbers(v)) return "Unknown";
  return FileVersionText(v, true);
}

void CheckBlockVersionRange(int32_t V) {
  // ReadBlockBegin takes 100 off before the call when the block has an end position, so stored
  // values up to 1100 pass. A legacy version arrives as stored.
  if (V > 1000 || V < -1) RaiseStreamReadError();
}

// ---------------------------------------------------------------- raw fields

void WriteStreamString(TStream& Stream, const std::string& S) {
  // The length field is a signed int32, so a longer text cannot be described. Texts above
  // 1,000,000 bytes can be written, but reading them back needs a MaxLen other than the default 0.
  if (S.size() > static_cast<size_t>(INT32_MAX)) throw Exception("Range check error");
  PutValue<int32_t>(Stream, static_cast<int32_t>(S.size()));
  Stream.Write(S.data(), static_cast<int64_t>(S.size()));
}

namespace {

// Whether a stored string length n (> 0) is acceptable, with Remaining bytes
// left: false (quiet) or raises when not.
bool StringLengthAccepted(int32_t n, int32_t MaxLen, bool Quiet, int64_t Remaining) {
  // Quiet covers a length beyond the limit (another kind of file); a text cut
  // short by the end of the stream is a damaged file all the same.
  if (n < 0 || !LengthAllowed(n, MaxLen)) {
    // Nothing beyond the length has been consumed here, and S is left as the caller prepared it.
    if (Quiet) return false;
    RaiseStreamReadError();
  }
  if (n > Remaining) RaiseStreamReadError();
  return true;
}

// Reads the bytes of a string whose length n was read; n is checked against the
// limit and the remaining bytes. Returns false (quiet) or raises when not acceptable.
bool ReadStringBody(TStream& Stream, int32_t n, int32_t MaxLen, bool Quiet, std::string& S) {
  if (n == 0) return true;
  if (!StringLengthAccepted(n, MaxLen, Quiet, Stream.Remaining())) return false;
  // The buffer is allocated only after n has been checked against the remaining bytes, so a
  // damaged length cannot cause a huge allocation.
  std::string raw(static_cast<size_t>(n), '\0');
  if (Stream.Read(raw.data(), n) != n) RaiseStreamReadError();
  if (IsValidUtf8(raw))
    S = std::move(raw);
  else
    S = Windows1252ToUtf8(raw);
  return true;
}

}  // namespace

bool ReadStreamString(TStream& Stream, int32_t MaxLen, bool Quiet, std::string& S) {
  return ReadStreamStringOrdered(Stream, 0, MaxLen, S, Quiet);
}

void SkipStreamString(TStream& Stream, int32_t MaxLen) {
  const int32_t n = GetValue<int32_t>(Stream);
  if (n == 0) return;
  // The remaining bytes must be compared before moving, because changing the position reads
  // nothing and would not itself reveal a text cut short.
  if (n < 0 || !LengthAllowed(n, MaxLen) || n > Stream.Remaining()) RaiseStreamReadError();
  Stream.SetPosition(Stream.GetPosition() + n);
}

void WriteStreamFloat(int32_t Kind, TStream& Stream, double Value) {
  if (Kind == 0)
    PutValue<float>(Stream, static_cast<float>(Value));
  else if (Kind == 1)
    PutValue<double>(Stream, Value);
}

void ReadStreamBytes(TStream& Stream, int32_t ByteOrder, int32_t Count, void* Buffer) {
  // An unknown byte order or a Count of zero or less leaves both the stream and Buffer untouched,
  // without an error.
  if ((ByteOrder != 0 && ByteOrder != 1) || Count <= 0) return;
  if (Stream.Read(Buffer, Count) != Count) RaiseStreamReadError();
  if (ByteOrder == 1) {
    auto* b = static_cast<unsigned char*>(Buffer);
    // The whole buffer is reversed, so Count must be the size of a single number. For an array the
    // order of the elements would be reversed as well.
    for (int32_t i = 0, j = Count - 1; i < j; ++i, --j) std::swap(b[i], b[j]);
  }
}

bool ReadStreamStringOrdered(TStream& Stream, int32_t ByteOrder, int32_t MaxLen, std::string& S,
                             bool Quiet) {
  S.clear();
  if (ByteOrder != 0 && ByteOrder != 1) return false;
  unsigned char b[4];
  if (Stream.Read(b, 4) != 4) RaiseStreamReadError();
  // The byte order concerns only the length, never the text. Stored bytes 0, 0, 1, 0 become 0, 1,
  // 0, 0 here, which the shifts below turn into 256 on a machine of either byte order.
  if (ByteOrder == 1) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                         (static_cast<uint32_t>(b[2]) << 16) |
                                         (static_cast<uint32_t>(b[3]) << 24));
  return ReadStringBody(Stream, n, MaxLen, Quiet, S);
}

// ---------------------------------------------------------------- TFileVersionClass

bool TFileVersionClass::ParseIdentifier(const std::string& Text) {
  Maker.clear();
  Kind.clear();
  FormatNumber = Major = Minor = 0;
  const std::vector<std::string> w = SplitIdentifierWords(Text);
  if (w.size() < 4) return true;
  Maker = w[0];
  // The last two words are the format number and the version; everything between them and the
  // maker is the kind. "Tumlex File 000 1.000" gives Maker "Tumlex", Kind " File", FormatNumber 0,
  // Major 1 and Minor 0.
  for (size_t i = 1; i + 2 < w.size(); ++i) Kind += " " + w[i];
  if (!ParseInt32(w[w.size() - 2], FormatNumber)) return false;
  const std::string& ver = w.back();
  const size_t dot = ver.find('.');
  if (dot == std::string::npos) return false;
  // The split is at the first dot, so "1.2.3" fails because "2.3" is not an integer. On false,
  // Maker and Kind have already been filled.
  return ParseInt32(ver.substr(0, dot), Major) && ParseInt32(ver.substr(dot + 1), Minor);
}

// ---------------------------------------------------------------- TQStreamer

TQStreamer::TQStreamer(std::unique_ptr<TStream> Stream, std::string Name, bool Memory)
    : FileName(std::move(Name)), stream_(std::move(Stream)), memory_(Memory) {}

// Moving takes the stream out of the source, whose stream pointer is then null. A moved-from
// streamer may only be destroyed or assigned to.
TQStreamer::TQStreamer(TQStreamer&&) noexcept = default;
TQStreamer& TQStreamer::operator=(TQStreamer&&) noexcept = default;
TQStreamer::~TQStreamer() = default;

// The flag handed to the constructor must agree with the stream's real class, since mem() and
// file() cast on its word alone without a check.
TQStreamer TQStreamer::CreateForRead(const std::string& FileName) {
  return TQStreamer(std::make_unique<TFileStream>(FileName, TFileStream::TMode::Read), FileName, false);
}

TQStreamer TQStreamer::CreateForWrite(const std::string& FileName) {
  return TQStreamer(std::make_unique<TFileStream>(FileName, TFileStream::TMode::Create), FileName, false);
}

TQStreamer TQStreamer::CreateInMemory() { return TQStreamer(std::make_unique<TMemoryStream>(), {}, true); }

TQStreamer TQStreamer::CreateInMemory(const std::vector<uint8_t>& Bytes) {
  return TQStreamer(std::make_unique<TMemoryStream>(Bytes), {}, true);
}

TQStreamer TQStreamer::CreateInMemory(const void* Data, int64_t Count) {
  auto m = std::make_unique<TMemoryStream>();
  m->Write(Data, Count);
  // Writing moved the position to the end of the data, so it is put back for the first read.
  m->SetPosition(0);
  return TQStreamer(std::move(m), {}, true);
}

// Blocks still open are forgotten, not ended, so a block being written keeps its placeholder end
// position. ReadFailed, Warnings and WriterVersion keep their values.
void TQStreamer::Rewind() {
  stream_->SetPosition(0);
  blocks_.clear();
  depth_ = 0;
  NewerData = false;
}

void TQStreamer::Clear() {
  if (memory_) {
    static_cast<TMemoryStream&>(*stream_).Clear();
    base_ = 0;  // a base inside the emptied buffer would misplace every later block end
  }
  Rewind();
}

bool TQStreamer::AtEnd() const { return stream_->GetPosition() >= stream_->GetSize(); }
bool TQStreamer::IsMemory() const { return memory_; }
int64_t TQStreamer::GetSize() const { return stream_->GetSize(); }

void TQStreamer::SetSize(int64_t NewSize) {
  if (memory_) stream_->SetSize(NewSize);
}

void TQStreamer::SetSizeForOverwrite(int64_t NewSize) {
  if (memory_) static_cast<TMemoryStream&>(*stream_).SetSizeForOverwrite(NewSize);
}

uint8_t* TQStreamer::GetMemory() {
  return memory_ ? static_cast<TMemoryStream&>(*stream_).Memory() : nullptr;
}

int64_t TQStreamer::GetPosition() const { return stream_->GetPosition(); }
void TQStreamer::SetPosition(int64_t Pos) { stream_->SetPosition(Pos); }
int64_t TQStreamer::Remaining() const { return stream_->Remaining(); }

void TQStreamer::Flush() {
  if (!memory_) static_cast<TFileStream&>(*stream_).Flush();
}

// Call this between blocks. ReadBlockEnd adds the base position when a block closes, so moving the
// base while one is open would shift that block's end.
void TQStreamer::MarkBasePosition() {
  NewerData = false;
  base_ = stream_->GetPosition();
}

void TQStreamer::AddWarning(const std::string& Text) {
  // The tenth text is stored and followed at once by "...", making 11 entries. Later calls return
  // here, so the dots are added once.
  if (Warnings.size() >= 10) return;
  if (!Text.empty()) Warnings.push_back(Text);
  if (Warnings.size() >= 10) Warnings.emplace_back("...");
}

void TQStreamer::writeRaw(const void* p, int64_t n) { stream_->Write(p, n); }

void TQStreamer::readRaw(void* p, int64_t n) {
  if (n <= 0) return;
  // The size is compared first, so a request beyond the end fails before any byte reaches the
  // caller's buffer.
  if (n > remaining() || stream_->Read(p, n) != n) RaiseStreamReadError();
}

void TQStreamer::CheckReadable(int64_t Count) const {
  if (Count < 0 || Count > remaining()) RaiseStreamReadError();
}

// ---- blocks

void TQStreamer::WriteBlockBegin(int32_t Version) {
  // A version-1 block opened at position 0 stores 101 in bytes 0 to 3 and its end field in bytes 4
  // to 11. Position becomes 4, the address of that field, and the content starts at 12.
  TQVersionCtrlObj rec;
  rec.Id = ++depth_;
  rec.StoredVersion = Version + 100;
  PutValue<int32_t>(*stream_, rec.StoredVersion);
  rec.Position = stream_->GetPosition();
  PutValue<int64_t>(*stream_, rec.Position);  // placeholder, patched by WriteBlockEnd
  blocks_.push_back(rec);
}

void TQStreamer::WriteBlockEnd() {
  if (blocks_.empty()) throw EYDSystem(279);
  const TQVersionCtrlObj rec = blocks_.back();
  if (rec.Id != depth_) throw EYDSystem(281);
  --depth_;
  // With 16 bytes of content begun at 12, p is 28. That value goes into the end field, the
  // position returns to 28, and the trailer fills bytes 28 to 31.
  const int64_t p = stream_->GetPosition();
  stream_->SetPosition(rec.Position);
  PutValue<int64_t>(*stream_, p);
  stream_->SetPosition(p);
  PutValue<int32_t>(*stream_, rec.StoredVersion);
  blocks_.pop_back();
}

int32_t TQStreamer::ReadBlockBegin(int32_t KnownVersion) {
  TQVersionCtrlObj rec;
  rec.Id = depth_ + 1;
  rec.StoredVersion = getValue<int32_t>();
  // The stored number tells the two layouts apart: 103 is version 3 followed by an end position,
  // while 7 is legacy version 7 followed directly by its content.
  if (rec.StoredVersion >= 100) {
    rec.Position = getValue<int64_t>();
    CheckBlockVersionRange(rec.StoredVersion - 100);
    // The trailer must lie between here and the end of the stream, and inside
    // the enclosing block when that one knows its end.
    if (rec.Position < 0 || rec.Position > size() - base_ - 4) RaiseStreamReadError();
    // The base is added only after the range check, so a huge stored value cannot overflow. With a
    // size of 100 and a base of 40, the largest accepted Position is 56, giving a trailer in bytes
    // 96 to 99.
    const int64_t end = rec.Position + base_;
    if (end < pos()) RaiseStreamReadError();
    // Legacy blocks know no end and are passed over. The nearest block with an end is enough,
    // because it was itself checked against those around it when opened.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (it->IsLegacy()) continue;
      // The inner trailer must finish before the outer one starts: if the outer trailer is at 100,
      // the inner one may start at 96 at the latest.
      if (end + 4 > it->Position + base_) RaiseStreamReadError();
      break;
    }
  } else {
    CheckBlockVersionRange(rec.StoredVersion);
  }
  const int32_t version = rec.Version();
  // The flag stays set through later blocks until Rewind or MarkBasePosition clears it.
  if (version > KnownVersion) NewerData = true;
  // The block is recorded only after its checks have passed, so a failed begin leaves the stack
  // and the depth as they were.
  blocks_.push_back(rec);
  ++depth_;
  return version;
}

void TQStreamer::ReadBlockEnd() {
  // The block stays on the stack and the position does not move, so closing calls made after a
  // failed read raise nothing more.
  if (ReadFailed) return;
  if (blocks_.empty()) throw EYDSystem(316);
  const TQVersionCtrlObj rec = blocks_.back();
  if (rec.Id != depth_) throw EYDSystem(318);
  --depth_;
  // A legacy block gives no end to jump to. Its content must have been read completely, or the
  // four bytes taken as the trailer would be content.
  if (!rec.IsLegacy()) {
    const int64_t end = rec.Position + base_;
    const int64_t at = pos();
    if (at < end) NewerData = true;
    if (at > end) RaiseStreamReadError();
    setPos(end);
  }
  (void)getValue<int32_t>();  // trailer, not compared
  blocks_.pop_back();
}

void TQStreamer::RaiseNoBlock() { throw EYDSystem(243); }

int32_t TQStreamer::CurrentBlockVersion() const {
  if (blocks_.empty()) throw EYDSystem(243);
  return blocks_.back().Version();
}

// ---- identification

bool TQStreamer::readQuietString(std::string& S, int32_t MaxLen) {
  return ReadStreamString(*stream_, MaxLen, true, S);
}

void TQStreamer::WriteFileHeader() { WriteStreamString(*stream_, SStreamFileHeader); }

bool TQStreamer::CheckFileHeader(bool DoRewind) {
  if (DoRewind) Rewind();
  std::string s;
  // The result can be ignored: a refused length leaves s empty, and an empty text does not match
  // the header.
  readQuietString(s, kHeaderStringLimit);
  return SameTextAscii(s, SStreamFileHeader);
}

void TQStreamer::WriteIdentifier(const std::string& Id) { WriteStreamString(*stream_, Id); }

bool TQStreamer::CheckIdentifier(const std::string& Id, bool DoRewind) {
  // This test also protects the limit below, where a length of 0 would mean the default of
  // 1,000,000 bytes.
  if (Id.empty()) return false;
  if (DoRewind) Rewind();
  std::string s;
  if (!readQuietString(s, static_cast<int32_t>(Id.size()))) return false;
  return SameTextAscii(s, Id);
}

void TQStreamer::WriteVersionAndIdentifier(const std::string& Id) {
  WriterVersion = StreamerProgramVersionText();
  WriteStreamString(*stream_, WriterVersion);
  if (!Id.empty()) WriteStreamString(*stream_, Id);
}

bool TQStreamer::ReadVersionAndCheckIdentifier(const std::string& Id, int32_t MinVer, int32_t MaxVer) {
  // The version gate covers only the program's version text. The identifier is read whatever the
  // block version is, and a block must be open even when both bounds are 0.
  if (IsBlockVersionInRange(MinVer, MaxVer))
    ReadStreamString(*stream_, kDefaultStringLimit, false, WriterVersion);
  else
    WriterVersion.clear();
  // WriteVersionAndIdentifier stores no identifier for an empty Id, so none may be consumed here.
  if (Id.empty()) return true;
  std::string s;
  if (!readQuietString(s, static_cast<int32_t>(Id.size()))) return false;
  return SameTextAscii(s, Id);
}

bool TQStreamer::ReadVersionAndMatchIdentifier(const std::string& Id, TFileIdInfo& IdInfo) {
  IdInfo = TFileIdInfo{};
  ReadStreamString(*stream_, kDefaultStringLimit, false, WriterVersion);
  if (Id.empty()) return true;
  std::string stored;
  // A stored text longer than Id is refused before its words are looked at, and IdInfo stays at
  // zeros.
  if (!readQuietString(stored, static_cast<int32_t>(Id.size()))) return false;
  TFileVersionClass have, want;
  if (!have.ParseIdentifier(stored) || !want.ParseIdentifier(Id)) return false;
  IdInfo.FormatNumber = have.FormatNumber;
  IdInfo.Major = have.Major;
  IdInfo.Minor = have.Minor;
  // The numbers do not affect the answer. A caller that cares about the format version must look
  // at IdInfo.
  return SameTextAscii(have.Maker, want.Maker) && SameTextAscii(have.Kind, want.Kind);
}

// ---- typed fields

#define KELO_GATE()                                  \
  if (!IsBlockVersionInRange(MinVer, MaxVer)) return

void TQStreamer::WriteInteger(int32_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteCardinal(uint32_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteColor(TColor V) { PutValue<uint32_t>(*stream_, V); }
void TQStreamer::WriteEnum(int32_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteSingle(float V) { PutValue(*stream_, V); }
void TQStreamer::WriteBoolean(bool V) { PutValue<uint8_t>(*stream_, V ? 1 : 0); }
void TQStreamer::WriteByte(uint8_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteInt64(int64_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteStamp(uint64_t V) { PutValue(*stream_, V); }
void TQStreamer::WriteDouble(double V) { PutValue(*stream_, V); }
void TQStreamer::WriteDateTime(double V) { PutValue(*stream_, V); }
void TQStreamer::WriteComplex(const TComplex& V) {
  PutValue(*stream_, V.Re);
  PutValue(*stream_, V.Im);
}
void TQStreamer::ReadComplex(TComplex& V, int32_t MinVer, int32_t MaxVer) {
  // The macro returns from the function around it and uses that function's MinVer and MaxVer, so
  // it fits only void methods with parameters of those names.
  KELO_GATE();
  // Both doubles must be there before the first is assigned. Otherwise a stream ending after 8
  // bytes would leave V half changed.
  CheckReadable(16);
  V.Re = getValue<double>();
  V.Im = getValue<double>();
}
void TQStreamer::WriteRange(const TRange& V) {
  PutValue(*stream_, V.Min);
  PutValue(*stream_, V.Max);
}
void TQStreamer::ReadRange(TRange& V, int32_t MinVer, int32_t MaxVer) {
  KELO_GATE();
  CheckReadable(16);
  V.Min = getValue<double>();
  V.Max = getValue<double>();
}
void TQStreamer::WriteVector3(const T3Vector& V) {
  PutValue(*stream_, V.X);
  PutValue(*stream_, V.Y);
  PutValue(*stream_, V.Z);
}
void TQStreamer::ReadVector3(T3Vector& V, int32_t MinVer, int32_t MaxVer) {
  KELO_GATE();
  CheckReadable(24);
  V.X = getValue<double>();
  V.Y = getValue<double>();
  V.Z = getValue<double>();
}

void TQStreamer::WriteString(const std::string& S) { WriteStreamString(*stream_, S); }

void TQStreamer::ReadString(std::string& S, int32_t MinVer, int32_t MaxVer, int32_t MaxLen) {
  // Emptied before the gate, so a block version without this field yields an empty text, not the
  // caller's old one.
  S.clear();
  if (!IsBlockVersionInRange(MinVer, MaxVer)) return;
  // A curve carries several short texts: taken where they lie (memory, or the
  // file's window) straight into S, after the same checks as ReadStringBody.
  const int32_t n = getValue<int32_t>();
  if (n == 0) return;
  // With Quiet false this either raises or returns true, so the result needs no test.
  StringLengthAccepted(n, MaxLen, false, remaining());
  // When the bytes are not at hand, the position still stands right behind the length, and
  // ReadStringBody can carry on from there.
  if (const uint8_t* p = memory_ ? mem().Take(n) : file().Take(n)) {
    S = StoredBytesToText(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    return;
  }
  ReadStringBody(*stream_, n, MaxLen, false, S);
}

std::string TQStreamer::ReadStringValue(int32_t MinVer, int32_t MaxVer, int32_t MaxLen) {
  std::string s;
  ReadString(s, MinVer, MaxVer, MaxLen);
  return s;
}

void TQStreamer::WriteEmptyString() { PutValue<int32_t>(*stream_, 0); }

void TQStreamer::SkipString(int32_t MinVer, int32_t MaxVer, int32_t MaxLen) {
  KELO_GATE();
  SkipStreamString(*stream_, MaxLen);
}

void TQStreamer::WriteReserved(int32_t Count) {
  static const char zeros[256] = {};
  while (Count > 0) {
    // Works in pieces of at most 256 bytes: a Count of 600 is written as 256, 256 and 88.
    const int32_t n = Count < 256 ? Count : 256;
    writeRaw(zeros, n);
    Count -= n;
  }
}

void TQStreamer::SkipReserved(int32_t Count, int32_t MinVer, int32_t MaxVer) {
  KELO_GATE();
  if (Count <= 0) return;
  // Skipping only moves the position, so without this check a truncated stream would pass
  // unnoticed until a later read.
  CheckReadable(Count);
  stream_->SetPosition(stream_->GetPosition() + Count);
}

void TQStreamer::WriteBuffer(const void* Buffer, int64_t Count) { writeRaw(Buffer, Count); }

void TQStreamer::WriteBufferRef(const void* Buffer, int64_t Count) {
  // Small blocks cost less to copy than to keep track of.
  constexpr int64_t kByReference = int64_t{1} << 16;
  // All three conditions must hold, and a block of exactly 65536 bytes already goes by reference.
  // The caller must then keep the buffer alive and unchanged.
  if (memory_ && WriteByReference && Count >= kByReference)
    static_cast<TMemoryStream&>(*stream_).WriteRef(Buffer, Count);
  else
    writeRaw(Buffer, Count);
}

void TQStreamer::ForEachPart(const std::function<void(const uint8_t* P, int64_t N)>& Part) const {
  if (memory_) static_cast<const TMemoryStream&>(*stream_).ForEachPart(Part);
}

void TQStreamer::ReadBuffer(void* Buffer, int64_t Count, int32_t MinVer, int32_t MaxVer) {
  KELO_GATE();
  // readRaw treats a negative count as nothing to do, so it is turned into an error here first.
  if (Count < 0) RaiseStreamReadError();
  readRaw(Buffer, Count);
}

#undef KELO_GATE

void TQStreamer::WriteIntegerQuad(const int32_t (&Q)[4]) {
  WriteBlockBegin(1);
  for (int32_t v : Q) PutValue(*stream_, v);
  WriteBlockEnd();
}

void TQStreamer::ReadIntegerQuad(int32_t (&Q)[4]) {
  ReadBlockBegin(1);
  // This looks at the end of the stream, not of the block. A block holding fewer than 16 bytes is
  // caught by ReadBlockEnd, as the position is then past its end.
  CheckReadable(16);
  for (int32_t& v : Q) v = getValue<int32_t>();
  ReadBlockEnd();
}

void TQStreamer::WriteRect(const TRect& R) {
  const int32_t q[4] = {R.Left, R.Top, R.Right, R.Bottom};
  WriteIntegerQuad(q);
}

void TQStreamer::ReadRect(TRect& R) {
  int32_t q[4];
  ReadIntegerQuad(q);
  // R is assigned only after the nested block has been read and closed, so an error leaves it
  // unchanged.
  R = TRect{q[0], q[1], q[2], q[3]};
}

// ---------------------------------------------------------------- stream files

bool IsStreamFileOfKind(const std::string& FileName, const std::string& Id, const std::string& LegacyId) {
  if (Id.empty()) return false;
  try {
    TQStreamer s = TQStreamer::CreateForRead(FileName);
    // The failed header check has already consumed bytes, so the legacy comparison has to start
    // again from position 0.
    if (!s.CheckFileHeader(false)) return !LegacyId.empty() && s.CheckIdentifier(LegacyId, true);
    s.ReadBlockBegin(1);
    if (s.ReadVersionAndCheckIdentifier(Id, 0, 0)) return true;
    // Another kind first: look at the stream behind it.
    s.ReadBlockEnd();
    // The second stream's end positions count from its own start. If it begins at 500, a stored
    // end of 200 means position 700. Without the new base, its block would seem to end before it
    // began.
    s.MarkBasePosition();
    // A file with just one stream ends here and is simply of another kind.
    if (s.AtEnd() || !s.CheckFileHeader(false)) return false;
    s.ReadBlockBegin(1);
    return s.ReadVersionAndCheckIdentifier(Id, 0, 0);
  } catch (...) {
    return false;
  }
}

std::string GetNewerVersionNotice() {
  return "This file was saved by a newer version of this application and may contain newer information "
         "than this version can support. \n"
         "Please note, some information may be lost if you save this file. \n"
         "It is recommended to update to the latest version of this program.";
}

std::string GetPartialReadNotice() {
  return "An error occurred during opening the file. However, the data could be read partially. Some "
         "information may be lost.";
}

void WriteFontStyles(TFontStyles Styles, TQStreamer& Streamer) {
  Streamer.WriteBlockBegin(1);
  // The number of Booleans that follow, which ReadFontStyles uses to recognize the layout.
  Streamer.WriteInteger(4);
  Streamer.WriteBoolean(Styles & fsBold);
  Streamer.WriteBoolean(Styles & fsItalic);
  Streamer.WriteBoolean(Styles & fsUnderline);
  Streamer.WriteBoolean(Styles & fsStrikeOut);
  Streamer.WriteBlockEnd();
}

void ReadFontStyles(TQStreamer& Streamer, TFontStyles& Styles) {
  Styles = 0;
  Streamer.ReadBlockBegin(1);
  int32_t count = 0;
  Streamer.ReadInteger(count);
  if (count == 4) {
    // The order must match the writes in WriteFontStyles, since the bytes carry no names.
    static constexpr TFontStyles bits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (TFontStyles b : bits) {
      bool on = false;
      Streamer.ReadBoolean(on);
      if (on) Styles |= b;
    }
  } else {
    // SkipReserved ignores a negative count, so a damaged one is raised here. Any other count is
    // skipped at one byte per Boolean, leaving Styles at 0.
    if (count < 0) RaiseStreamReadError();
    Streamer.SkipReserved(count);
  }
  Streamer.ReadBlockEnd();
}

}  // namespace kelo
