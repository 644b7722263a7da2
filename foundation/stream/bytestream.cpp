#include "foundation/stream/bytestream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/core/global.h"

namespace kelo {

// ---- TMemoryStream ----

TMemoryStream::TMemoryStream(const std::vector<uint8_t>& Bytes) {
  if (!reserve(static_cast<int64_t>(Bytes.size()))) throw std::bad_alloc();
  if (!Bytes.empty()) std::memcpy(data_, Bytes.data(), Bytes.size());
  size_ = static_cast<int64_t>(Bytes.size());
}

TMemoryStream::~TMemoryStream() { std::free(data_); }

bool TMemoryStream::reserve(int64_t Needed) {
  if (Needed <= cap_) return true;
  // A buffer beyond the physical memory is never sensible: refuse it before
  // asking the allocator, which may grant it and leave the zeroing to swap.
  static const int64_t Limit = static_cast<int64_t>(std::min<uint64_t>(PhysicalMemoryBytes(), uint64_t{1} << 62));
  if (Needed > Limit) return false;
  int64_t cap = cap_ < 256 ? 256 : cap_;
  while (cap < Needed) cap = std::min(cap * 2, Limit);
  void* p = std::realloc(data_, static_cast<size_t>(cap));
  if (!p && cap > Needed) {
    cap = Needed;  // no room to double: exactly what is asked for
    p = std::realloc(data_, static_cast<size_t>(cap));
  }
  if (!p) return false;
  data_ = static_cast<uint8_t*>(p);
  cap_ = cap;
  return true;
}

void TMemoryStream::materialise(int64_t From, int64_t To) const {
  if (refs_.empty() || From >= To) return;
  auto it = std::lower_bound(refs_.begin(), refs_.end(), From,
                             [](const TRef& R, int64_t At) { return R.Offset + R.Count <= At; });
  auto first = it;
  for (; it != refs_.end() && it->Offset < To; ++it)
    std::memcpy(data_ + it->Offset, it->Data, static_cast<size_t>(it->Count));
  refs_.erase(first, it);
}

void TMemoryStream::WriteRef(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (pos_ != size_) {
    Write(Buffer, Count);
    return;
  }
  const int64_t end = pos_ + Count;
  if (!reserve(end)) throw EWriteError("Stream write error: out of memory");
  refs_.push_back(TRef{pos_, static_cast<const uint8_t*>(Buffer), Count});
  size_ = pos_ = end;
}

void TMemoryStream::ForEachPart(const std::function<void(const uint8_t* P, int64_t N)>& Part) const {
  int64_t at = 0;
  for (const TRef& r : refs_) {
    if (r.Offset > at) Part(data_ + at, r.Offset - at);
    Part(r.Data, r.Count);
    at = r.Offset + r.Count;
  }
  if (size_ > at) Part(data_ + at, size_ - at);
}

int64_t TMemoryStream::ReferencedBytes() const {
  int64_t n = 0;
  for (const TRef& r : refs_) n += r.Count;
  return n;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || pos_ >= size_) return 0;
  const int64_t n = Count < size_ - pos_ ? Count : size_ - pos_;
  materialise(pos_, pos_ + n);
  std::memcpy(Buffer, data_ + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  const int64_t end = pos_ + Count;
  materialise(pos_, end);
  if (end > size_) {
    if (!reserve(end)) throw EWriteError("Stream write error: out of memory");
    if (pos_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(pos_ - size_));
    size_ = end;
  }
  std::memcpy(data_ + pos_, Buffer, static_cast<size_t>(Count));
  pos_ = end;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw Exception("Range check error");
  if (NewSize < size_) {
    materialise(NewSize, size_);  // a block cut in two keeps its first part
  }
  if (NewSize > size_) {
    if (!reserve(NewSize)) throw ERangeError();
    std::memset(data_ + size_, 0, static_cast<size_t>(NewSize - size_));
  }
  size_ = NewSize;
  if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::SetSizeForOverwrite(int64_t NewSize) {
  constexpr int64_t kHugePage = int64_t{2} << 20;
  if (NewSize < 0) throw Exception("Range check error");
  if (NewSize >= 8 * kHugePage && data_ == nullptr && static_cast<uint64_t>(NewSize) <= PhysicalMemoryBytes()) {
    const int64_t rounded = (NewSize + kHugePage - 1) / kHugePage * kHugePage;
    if (void* p = std::aligned_alloc(static_cast<size_t>(kHugePage), static_cast<size_t>(rounded))) {
      madvise(p, static_cast<size_t>(rounded), MADV_HUGEPAGE);
      data_ = static_cast<uint8_t*>(p);
      cap_ = rounded;
    }
  }
  if (NewSize > size_ && !reserve(NewSize)) throw ERangeError();
  if (NewSize < size_) materialise(NewSize, size_);
  size_ = NewSize;
  if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::Clear() {
  refs_.clear();
  std::free(data_);
  data_ = nullptr;
  size_ = cap_ = pos_ = 0;
}

// ---- TFileStream ----

namespace {

std::string OsError(int err) { return std::strerror(err); }

}  // namespace

TFileStream::TFileStream(const std::string& FileName, TMode Mode) : name_(FileName), mode_(Mode) {
  if (Mode == TMode::Read) {
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(err));
    }
    // Others may read, nobody may write while we read (advisory).
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(err));
    }
    f_ = ::fdopen(fd, "rb");
    if (!f_) {
      const int err = errno;
      ::close(fd);
      throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(err));
    }
    size_ = static_cast<int64_t>(st.st_size);
  } else {
    // Lock before truncating so that a file another streamer is reading stays whole.
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw EFCreateError("Cannot create file \"" + FileName + "\". " + OsError(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
      const int err = errno;
      ::close(fd);
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + OsError(err));
    }
    f_ = ::fdopen(fd, "w+b");
    if (!f_) {
      const int err = errno;
      ::close(fd);
      throw EFCreateError("Cannot create file \"" + FileName + "\". " + OsError(err));
    }
    size_ = 0;
  }
}

TFileStream::~TFileStream() {
  if (f_) std::fclose(f_);  // closing releases the lock
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (lastWrite_) {
    ::fseeko(f_, pos_, SEEK_SET);
    lastWrite_ = false;
  }
  const size_t got = std::fread(Buffer, 1, static_cast<size_t>(Count), f_);
  pos_ += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

void TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (mode_ == TMode::Read) throw EWriteError("Stream write error: \"" + name_ + "\" is open for reading");
  if (!lastWrite_) {
    ::fseeko(f_, pos_, SEEK_SET);
    lastWrite_ = true;
  }
  const size_t put = std::fwrite(Buffer, 1, static_cast<size_t>(Count), f_);
  pos_ += static_cast<int64_t>(put);
  if (pos_ > size_) size_ = pos_;
  if (put != static_cast<size_t>(Count))
    throw EWriteError("Stream write error: \"" + name_ + "\". " + OsError(errno));
}

void TFileStream::SetPosition(int64_t Pos) {
  if (Pos < 0) Pos = 0;
  if (Pos == pos_) return;
  if (::fseeko(f_, Pos, SEEK_SET) != 0) throw Exception("Stream seek error: \"" + name_ + "\"");
  pos_ = Pos;
}

int64_t TFileStream::GetSize() const { return size_; }

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw Exception("Range check error");
  if (mode_ == TMode::Read) return;
  Flush();
  if (::ftruncate(::fileno(f_), NewSize) != 0)
    throw EWriteError("Stream write error: \"" + name_ + "\". " + OsError(errno));
  size_ = NewSize;
  if (pos_ > NewSize) SetPosition(NewSize);
}

void TFileStream::Flush() {
  if (mode_ == TMode::Read) return;
  if (std::fflush(f_) != 0) throw EWriteError("Stream write error: \"" + name_ + "\". " + OsError(errno));
}

}  // namespace kelo
