#include "foundation/stream/bytestream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

TMemoryStream::~TMemoryStream() { release(); }

void TMemoryStream::release() {
  if (mapped_)
    munmap(data_, static_cast<size_t>(room_));
  else
    std::free(data_);
  data_ = nullptr;
  mapped_ = false;
  room_ = 0;
}

namespace {

constexpr int64_t kHugePage = int64_t{2} << 20;
// From this size on a stream's block is a mapping of its own in huge pages:
// the system would otherwise fault in each 4 KiB of fresh memory as it is
// written, which costs more than the writing (tens of microseconds a page
// under a hypervisor).
constexpr int64_t kMappedFrom = int64_t{2} << 20;

// Address space a mapped block reserves ahead of its growth (64 times its
// first size, up to 1 GB): growing within it makes pages usable where they are,
// where a move to a larger place moved every page table entry (under a
// hypervisor a sixth of writing 50 MB went to the moves).
constexpr int64_t kRoomUpTo = int64_t{1} << 30;

// Bytes of address space starting on a huge page, not yet usable (a block's
// room), in huge pages where the system has them once usable.
void* AlignedArea(int64_t Bytes) {
  const size_t n = static_cast<size_t>(Bytes), extra = static_cast<size_t>(kHugePage);
  void* area = mmap(nullptr, n + extra, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(area);
  const uintptr_t aligned = (at + extra - 1) & ~(extra - 1);
  if (aligned > at) munmap(area, aligned - at);
  if (const size_t tail = at + n + extra - (aligned + n)) munmap(reinterpret_cast<void*>(aligned + n), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), n, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

// Bytes From .. To - 1 of a room made readable and writable.
bool openRoom(uint8_t* Base, int64_t From, int64_t To) {
  return To <= From || mprotect(Base + From, static_cast<size_t>(To - From), PROT_READ | PROT_WRITE) == 0;
}

}  // namespace

// A mapped block of Cap bytes (a multiple of the huge page) holding the bytes
// written so far, at the start of a room of address space that starts on a
// huge page. It grows in its room where it can; past it the block's pages move
// (no copy) to a room four times the size, where they stay huge.
bool TMemoryStream::reserveMapped(int64_t Cap) {
  if (mapped_ && Cap <= room_) {
    if (!openRoom(data_, cap_, Cap)) return false;
    cap_ = Cap;
    return true;
  }
  const int64_t room = mapped_ ? 4 * Cap : std::max(Cap, std::min(64 * Cap, kRoomUpTo));
  auto* to = static_cast<uint8_t*>(AlignedArea(room));
  if (to == nullptr) return false;
  if (mapped_) {
    // the block moves to the start of the new room; the rest of its old room goes
    if (mremap(data_, static_cast<size_t>(cap_), static_cast<size_t>(cap_), MREMAP_MAYMOVE | MREMAP_FIXED, to) ==
        MAP_FAILED) {
      munmap(to, static_cast<size_t>(room));
      return false;
    }
    if (room_ > cap_) munmap(data_ + cap_, static_cast<size_t>(room_ - cap_));
    data_ = to;
    room_ = room;
    if (!openRoom(data_, cap_, Cap)) return false;
    cap_ = Cap;
    return true;
  }
  if (!openRoom(to, 0, Cap)) {
    munmap(to, static_cast<size_t>(room));
    return false;
  }
  if (size_ > 0) std::memcpy(to, data_, static_cast<size_t>(size_));
  release();
  data_ = to;
  room_ = room;
  cap_ = Cap;
  mapped_ = true;
  return true;
}

bool TMemoryStream::reserve(int64_t Needed) {
  if (Needed <= cap_) return true;
  // A buffer beyond the physical memory is never sensible: refuse it before
  // asking the allocator, which may grant it and leave the zeroing to swap.
  static const int64_t Limit = static_cast<int64_t>(std::min<uint64_t>(PhysicalMemoryBytes(), uint64_t{1} << 62));
  if (Needed > Limit) return false;
  int64_t cap = cap_ < 256 ? 256 : cap_;
  while (cap < Needed) cap = std::min(cap * 2, Limit);
  if (cap >= kMappedFrom) {
    const auto pages = [](int64_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; };
    return reserveMapped(pages(cap)) || (cap > Needed && reserveMapped(pages(Needed)));
  }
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
  if (!refs_.empty()) materialise(pos_, pos_ + n);
  // A stored field (most reads) is copied without a call.
  const uint8_t* from = data_ + pos_;
  switch (n) {
    case 1: std::memcpy(Buffer, from, 1); break;
    case 4: std::memcpy(Buffer, from, 4); break;
    case 8: std::memcpy(Buffer, from, 8); break;
    default: std::memcpy(Buffer, from, static_cast<size_t>(n)); break;
  }
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  const int64_t end = pos_ + Count;
  if (refs_.empty() && pos_ <= size_ && end <= cap_) {
    // Within the block (most writes: a stored field): no call for a field's few bytes.
    uint8_t* to = data_ + pos_;
    switch (Count) {
      case 1: std::memcpy(to, Buffer, 1); break;
      case 4: std::memcpy(to, Buffer, 4); break;
      case 8: std::memcpy(to, Buffer, 8); break;
      default: std::memcpy(to, Buffer, static_cast<size_t>(Count)); break;
    }
    pos_ = end;
    if (end > size_) size_ = end;
    return;
  }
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
  if (NewSize < 0) throw Exception("Range check error");
  // An empty stream's block is asked for at its size (not doubled), in huge pages.
  if (NewSize >= kMappedFrom && data_ == nullptr && static_cast<uint64_t>(NewSize) <= PhysicalMemoryBytes())
    reserveMapped((NewSize + kHugePage - 1) / kHugePage * kHugePage);
  if (NewSize > size_ && !reserve(NewSize)) throw ERangeError();
  if (NewSize < size_) materialise(NewSize, size_);
  size_ = NewSize;
  if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::Clear() {
  refs_.clear();
  release();
  size_ = cap_ = pos_ = 0;
}

// ---- TFileStream ----

namespace {

std::string OsError(int err) { return std::strerror(err); }

// Whole transfers: pread/pwrite may move fewer bytes than asked.
int64_t PReadAll(int fd, void* Buffer, int64_t Count, int64_t At) {
  auto* p = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::pread(fd, p + done, static_cast<size_t>(Count - done), static_cast<off_t>(At + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or an error: fewer bytes than asked
    done += n;
  }
  return done;
}

bool PWriteAll(int fd, const void* Buffer, int64_t Count, int64_t At) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::pwrite(fd, p + done, static_cast<size_t>(Count - done), static_cast<off_t>(At + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += n;
  }
  return true;
}

// Count bytes into A and, in the same call, up to CountB of the bytes behind
// them into B. Returns the bytes read into A (fewer only at the end of the
// file or on an error); GotB the bytes of B, which may fall short.
int64_t PReadAhead(int fd, void* A, int64_t Count, void* B, int64_t CountB, int64_t At, int64_t& GotB) {
  GotB = 0;
  iovec v[2] = {{A, static_cast<size_t>(Count)}, {B, static_cast<size_t>(CountB)}};
  ssize_t n = 0;
  do n = ::preadv(fd, v, CountB > 0 ? 2 : 1, static_cast<off_t>(At));
  while (n < 0 && errno == EINTR);
  if (n < 0) n = 0;
  if (n >= Count) {
    GotB = n - Count;
    return Count;
  }
  return n + PReadAll(fd, static_cast<uint8_t*>(A) + n, Count - n, At + n);
}

// Two adjacent pieces in one call where the system takes them whole.
bool PWriteAll2(int fd, const void* A, int64_t CountA, const void* B, int64_t CountB, int64_t At) {
  iovec v[2] = {{const_cast<void*>(A), static_cast<size_t>(CountA)}, {const_cast<void*>(B), static_cast<size_t>(CountB)}};
  ssize_t n = 0;
  do n = ::pwritev(fd, v, 2, static_cast<off_t>(At));
  while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (n >= CountA + CountB) return true;
  if (n < CountA)
    return PWriteAll(fd, static_cast<const uint8_t*>(A) + n, CountA - n, At + n) &&
           PWriteAll(fd, B, CountB, At + CountA);
  return PWriteAll(fd, static_cast<const uint8_t*>(B) + (n - CountA), CountB - (n - CountA), At + n);
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, TMode Mode) : name_(FileName), mode_(Mode) {
  if (Mode == TMode::Read) {
    // Opened without waiting: a fifo in a file's place would hold the open until someone writes.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int err = errno;
      const bool stated = st.st_mode != 0;
      ::close(fd);
      throw EFOpenError("Cannot open file \"" + FileName + "\". " +
                        (!stated ? OsError(err) : S_ISDIR(st.st_mode) ? OsError(EISDIR) : "Not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Others may read, nobody may write while we read (advisory).
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      throw EFOpenError("Cannot open file \"" + FileName + "\". " + OsError(err));
    }
    fd_ = fd;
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
    fd_ = fd;
    size_ = 0;
  }
  buf_.reset(new uint8_t[kWindow]);
}

TFileStream::~TFileStream() {
  try {
    flushWindow();
  } catch (...) {  // Flush reports write errors; a destructor cannot
  }
  ::close(fd_);  // closing releases the lock
}

void TFileStream::throwWriteError() const {
  throw EWriteError("Stream write error: \"" + name_ + "\". " + OsError(errno));
}

void TFileStream::flushWindow() {
  if (dirtyTo_ <= dirtyFrom_) return;
  const int64_t from = dirtyFrom_, to = dirtyTo_;
  dirtyFrom_ = dirtyTo_ = 0;
  if (!PWriteAll(fd_, buf_.get() + from, to - from, winStart_ + from)) throwWriteError();
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  auto* to = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count && pos_ < size_) {
    const int64_t want = std::min(Count - done, size_ - pos_);
    if (pos_ >= winStart_ && pos_ < winStart_ + winLen_) {
      const int64_t n = std::min(want, winStart_ + winLen_ - pos_);
      std::memcpy(to + done, buf_.get() + (pos_ - winStart_), static_cast<size_t>(n));
      done += n;
      pos_ += n;
      continue;
    }
    flushWindow();  // the file must hold what was written before it is read
    if (want >= fill_) {
      // Big reads go straight into the destination, and in the same call a
      // little of what follows into the window: between two of them (a
      // curve's blocks) lie a few small fields, which then cost no system
      // call of their own. Only a little: more would bring the next block's
      // start in twice, into the window and out of it.
      int64_t ahead = 0;
      const int64_t n = PReadAhead(fd_, to + done, want, buf_.get(), std::min(kAhead, size_ - pos_ - want), pos_, ahead);
      done += n;
      pos_ += n;
      fill_ = kFillMin;
      if (n < want) break;
      winStart_ = pos_;
      winLen_ = ahead;
      continue;
    }
    winStart_ = pos_;
    winLen_ = PReadAll(fd_, buf_.get(), std::min(fill_, size_ - pos_), pos_);
    fill_ = std::min(2 * fill_, kWindow);
    if (winLen_ == 0) break;
  }
  return done;
}

void TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  if (mode_ == TMode::Read) throw EWriteError("Stream write error: \"" + name_ + "\" is open for reading");
  const auto* from = static_cast<const uint8_t*>(Buffer);
  const int64_t winEnd = winStart_ + winLen_;
  if (Count < kDirect && pos_ >= winStart_ && pos_ <= winEnd && pos_ + Count <= winStart_ + kWindow) {
    // Into the window: appended, or patched in place (a block's end position).
    const int64_t at = pos_ - winStart_;
    std::memcpy(buf_.get() + at, from, static_cast<size_t>(Count));
    if (dirtyTo_ <= dirtyFrom_) {
      dirtyFrom_ = at;
      dirtyTo_ = at + Count;
    } else {
      dirtyFrom_ = std::min(dirtyFrom_, at);
      dirtyTo_ = std::max(dirtyTo_, at + Count);
    }
    winLen_ = std::max(winLen_, at + Count);
  } else if (pos_ + Count <= winStart_) {
    // Behind the window, which stays.
    if (!PWriteAll(fd_, from, Count, pos_)) throwWriteError();
  } else if (Count >= kDirect) {
    // Big: straight to the file, after what the window holds (in one call
    // when it continues the window).
    if (pos_ == winEnd && dirtyTo_ == winLen_ && dirtyTo_ > dirtyFrom_) {
      const int64_t first = dirtyFrom_;
      dirtyFrom_ = dirtyTo_ = 0;
      if (!PWriteAll2(fd_, buf_.get() + first, winLen_ - first, from, Count, winStart_ + first)) throwWriteError();
    } else {
      flushWindow();
      if (!PWriteAll(fd_, from, Count, pos_)) throwWriteError();
    }
    winStart_ = pos_ + Count;
    winLen_ = 0;
  } else {
    // Beyond the window's room: the window moves on to this position.
    flushWindow();
    winStart_ = pos_;
    winLen_ = Count;
    std::memcpy(buf_.get(), from, static_cast<size_t>(Count));
    dirtyFrom_ = 0;
    dirtyTo_ = Count;
  }
  pos_ += Count;
  if (pos_ > size_) size_ = pos_;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw Exception("Range check error");
  if (mode_ == TMode::Read) return;
  flushWindow();
  if (::ftruncate(fd_, NewSize) != 0) throwWriteError();
  size_ = NewSize;
  winLen_ = std::clamp<int64_t>(NewSize - winStart_, 0, winLen_);
  if (pos_ > NewSize) pos_ = NewSize;
}

void TFileStream::Flush() {
  if (mode_ == TMode::Read) return;
  flushWindow();
}

}  // namespace kelo
