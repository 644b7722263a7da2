#include "foundation/stream/bytestream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelo {

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t size = GetSize();
  if (Count <= 0 || pos_ >= size) return 0;
  const int64_t n = Count < size - pos_ ? Count : size - pos_;
  std::memcpy(Buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  const int64_t end = pos_ + Count;
  if (end > GetSize()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, Buffer, static_cast<size_t>(Count));
  pos_ = end;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw Exception("Range check error");
  data_.resize(static_cast<size_t>(NewSize));
  if (pos_ > NewSize) pos_ = NewSize;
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
