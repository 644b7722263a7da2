#pragma once
// Plain byte streams: the file and memory streams under TQStreamer, and the
// stream interface of the raw field routines. Positions and sizes are 64-bit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/errors.h"

namespace kelo {

// A file could not be opened / created. The message names the file and the reason.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};
// A write to a file stream failed (disk full, I/O error).
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to Count bytes; returns the number read (less only at the end).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes Count bytes at the position (memory streams grow; raises EWriteError on failure).
  virtual void Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t GetPosition() const = 0;
  // Any position >= 0 is allowed; a position past the end reads nothing, and
  // writing there fills the gap with zero bytes.
  virtual void SetPosition(int64_t Pos) = 0;
  virtual int64_t GetSize() const = 0;
  // A size that cannot be had raises ERangeError (memory streams).
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Remaining() const {
    const int64_t r = GetSize() - GetPosition();
    return r > 0 ? r : 0;
  }
};

// A growing memory buffer. Grows geometrically with realloc, so that large
// buffers are moved by the kernel instead of copied; new bytes are not
// pre-zeroed (only a gap left by a write past the end is).
// Exactly Count bytes from a stream that can hand out the bytes where they lie
// (Take): copied from there, else read; false when fewer remain.
template <class TTakingStream>
inline bool ReadExactFrom(TTakingStream& S, void* Buffer, int64_t Count) {
  if (const uint8_t* p = S.Take(Count)) {
    std::memcpy(Buffer, p, static_cast<size_t>(Count));
    return true;
  }
  return S.Read(Buffer, Count) == Count;
}

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(const std::vector<uint8_t>& Bytes);
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  // Exactly Count (> 0) bytes, false when fewer remain. Inline for the stored
  // fields: a short curve's blocks hold some eighty of them.
  bool ReadExact(void* Buffer, int64_t Count) { return ReadExactFrom(*this, Buffer, Count); }
  // The next Count bytes where they lie, the position moved past them; null
  // (the position unchanged) when fewer remain or they are not copied in yet.
  const uint8_t* Take(int64_t Count) {
    if (Count > size_ - pos_ || !refs_.empty()) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += Count;
    return p;
  }
  void Write(const void* Buffer, int64_t Count) override;
  int64_t GetPosition() const override { return pos_; }
  void SetPosition(int64_t Pos) override { pos_ = Pos < 0 ? 0 : Pos; }
  int64_t GetSize() const override { return size_; }
  void SetSize(int64_t NewSize) override;
  // SetSize without zeroing the new bytes, for a buffer about to be filled
  // whole (a file read into memory). An empty stream's big buffer is asked for
  // in huge pages: filling it then costs a few hundred page faults, not 10^5.
  void SetSizeForOverwrite(int64_t NewSize);

  uint8_t* Memory() {
    materialise(0, size_);
    return data_;
  }
  const uint8_t* Memory() const {
    materialise(0, size_);
    return data_;
  }
  std::vector<uint8_t> ToVector() const {
    materialise(0, size_);
    return std::vector<uint8_t>(data_, data_ + size_);
  }
  void Clear();

  // Count bytes at Buffer taken by reference instead of copied (big blocks of
  // long-lived data such as a project's curves): the stream grows by a gap of
  // that size whose pages are never touched. The bytes are copied in only when
  // they are read, written over or asked for (Memory, ToVector); ForEachPart
  // hands them on without a copy. Buffer must stay valid and unchanged until
  // then. At the end of the stream only; elsewhere the bytes are written.
  void WriteRef(const void* Buffer, int64_t Count);
  // The whole stream's bytes in order, in parts (referenced blocks from where they are).
  void ForEachPart(const std::function<void(const uint8_t* P, int64_t N)>& Part) const;
  // Bytes still taken by reference.
  int64_t ReferencedBytes() const;

 private:
  bool reserve(int64_t Needed);  // false when the memory is not there
  // Copies the referenced blocks that overlap [From, To) into the buffer.
  void materialise(int64_t From, int64_t To) const;
  struct TRef {
    int64_t Offset;
    const uint8_t* Data;
    int64_t Count;
  };
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t cap_ = 0;
  bool mapped_ = false;  // data_ is a mapping of its own (a big block), not from the heap
  int64_t room_ = 0;     // a mapped block's address space from data_ (cap_ of it usable)
  void release();
  bool reserveMapped(int64_t Cap);
  int64_t pos_ = 0;
  mutable std::vector<TRef> refs_;  // by offset
};

// A buffered file stream. Small writes gather in a window of the file held in
// memory (a block's end position written back into it costs no system call);
// big reads and writes go straight between the caller's bytes and the file.
// Reading: others may read, not write. Writing: created or truncated,
// exclusive (advisory locks).
class TFileStream final : public TStream {
 public:
  enum class TMode { Read, Create };
  TFileStream(const std::string& FileName, TMode Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  // As TMemoryStream::ReadExact: inline while the bytes are in the window.
  bool ReadExact(void* Buffer, int64_t Count) { return ReadExactFrom(*this, Buffer, Count); }
  // As TMemoryStream::Take, for bytes in the window (valid until the next
  // read or write).
  const uint8_t* Take(int64_t Count) {
    const int64_t at = pos_ - winStart_;
    if (at < 0 || Count > winLen_ - at || Count > size_ - pos_) return nullptr;
    pos_ += Count;
    return buf_.get() + at;
  }
  void Write(const void* Buffer, int64_t Count) override;
  int64_t GetPosition() const override { return pos_; }
  void SetPosition(int64_t Pos) override { pos_ = Pos < 0 ? 0 : Pos; }
  int64_t GetSize() const override { return size_; }
  void SetSize(int64_t NewSize) override;
  // Writes buffered bytes to the file; raises EWriteError on failure.
  void Flush();
  const std::string& FileName() const { return name_; }

 private:
  // Writes gather in the window and reach the file in pieces of its size: the
  // system keeps a file written in small pieces in small pages, and reading it
  // back then costs far more (a list of curves written array by array read at
  // 1.5 times the time of the same bytes written in one piece).
  static constexpr int64_t kWindow = int64_t{2} << 20;
  static constexpr int64_t kFillMin = int64_t{4} << 10;  // read ahead for small reads, at first
  static constexpr int64_t kAhead = int64_t{1} << 10;    // read behind a big read, with it
  static constexpr int64_t kDirect = int64_t{1} << 20;   // writes this big bypass the window
  void flushWindow();
  [[noreturn]] void throwWriteError() const;
  int fd_ = -1;
  std::string name_;
  TMode mode_;
  int64_t pos_ = 0;
  int64_t size_ = 0;  // known size (grows with writes)
  // File bytes [winStart_, winStart_ + winLen_) held in buf_; those in
  // [dirtyFrom_, dirtyTo_) (relative) are not in the file yet.
  std::unique_ptr<uint8_t[]> buf_;
  int64_t winStart_ = 0, winLen_ = 0;
  int64_t dirtyFrom_ = 0, dirtyTo_ = 0;
  // The next read ahead: doubles while small reads use up what was read ahead
  // (up to the window), back to kFillMin after a read that went straight.
  int64_t fill_ = kFillMin;
};

}  // namespace kelo
