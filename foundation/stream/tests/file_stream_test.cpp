// The buffered file stream against the memory stream under the same mixed
// operations: small and big writes, patches behind the buffered part, gaps,
// reads across buffer edges (whole ones and inline field reads), size changes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "foundation/stream/bytestream.h"

namespace kelo {
namespace {

std::string TempName(const char* Tag) {
  return (std::filesystem::temp_directory_path() / ("kelo_fs_" + std::to_string(::getpid()) + Tag)).string();
}

std::vector<uint8_t> FileBytes(const std::string& Name) {
  std::vector<uint8_t> b(std::filesystem::file_size(Name));
  std::FILE* f = std::fopen(Name.c_str(), "rb");
  if (!b.empty()) {
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
  }
  std::fclose(f);
  return b;
}

TEST(FileStream, BehavesAsTheMemoryStream) {
  const std::string name = TempName("_mixed");
  std::mt19937 rng(11);
  // Sizes around the buffer's thresholds: a few bytes, a block end position,
  // the first read ahead (4 KiB), tens of kilobytes, writes that go straight
  // (1 MiB), more than the write buffer holds (2 MiB).
  const int64_t sizes[] = {1,     4,     8,     100,    4000,   4096,    4097,    16383,  16384,
                           40000, 65535, 65536, 200000, 300000, 1048575, 1048576, 2500000};
  constexpr int64_t last = std::size(sizes) - 1;
  auto pick = [&](int64_t n) { return std::uniform_int_distribution<int64_t>(0, n)(rng); };
  for (int round = 0; round < 6; ++round) {
    {
      TFileStream f(name, TFileStream::TMode::Create);
      TMemoryStream m;
      std::vector<uint8_t> data, got, want;
      for (int op = 0; op < 400; ++op) {
        const int kind = static_cast<int>(pick(9));
        if (kind <= 3) {  // write where we are
          data.resize(static_cast<size_t>(sizes[pick(last)]));
          for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
          f.Write(data.data(), static_cast<int64_t>(data.size()));
          m.Write(data.data(), static_cast<int64_t>(data.size()));
        } else if (kind <= 5) {  // jump: anywhere, a little back (a patch) or ahead (a gap)
          const int64_t at = m.GetPosition();
          const int64_t p = kind == 4 ? pick(m.GetSize() + 1000) : std::max<int64_t>(0, at + pick(600) - 400);
          f.SetPosition(p);
          m.SetPosition(p);
        } else if (kind <= 8) {  // read
          const int64_t n = sizes[pick(last)];
          got.assign(static_cast<size_t>(n), 0xEE);
          want.assign(static_cast<size_t>(n), 0xEE);
          if (n <= 8 && pick(1) == 0) {
            // A stored field read inline: inside, across and past the end of what is held.
            const bool fits = n <= m.GetSize() - m.GetPosition();
            const bool a = f.ReadExact(got.data(), n), b = m.ReadExact(want.data(), n);
            ASSERT_EQ(a, b) << round << " " << op;
            ASSERT_EQ(b, fits) << round << " " << op;
          } else {
            const int64_t a = f.Read(got.data(), n), b = m.Read(want.data(), n);
            ASSERT_EQ(a, b) << round << " " << op;
          }
          ASSERT_EQ(got, want) << round << " " << op;
        } else if (pick(3) == 0) {  // size change
          const int64_t s = pick(m.GetSize() + 100);
          f.SetSize(s);
          m.SetSize(s);
        }
        ASSERT_EQ(f.GetPosition(), m.GetPosition());
        ASSERT_EQ(f.GetSize(), m.GetSize());
      }
      f.Flush();
      const std::vector<uint8_t> all(m.Memory(), m.Memory() + m.GetSize());
      ASSERT_EQ(FileBytes(name), all) << round;
    }
    // Read back through a reading stream in pieces of every size.
    TFileStream r(name, TFileStream::TMode::Read);
    const std::vector<uint8_t> all = FileBytes(name);
    std::vector<uint8_t> back;
    std::vector<uint8_t> piece;
    while (true) {
      piece.resize(static_cast<size_t>(sizes[pick(last)]));
      const int64_t n = r.Read(piece.data(), static_cast<int64_t>(piece.size()));
      back.insert(back.end(), piece.begin(), piece.begin() + n);
      if (n < static_cast<int64_t>(piece.size())) break;
    }
    EXPECT_EQ(back, all);
    EXPECT_THROW(r.Write(piece.data(), 1), EWriteError);
  }
  std::filesystem::remove(name);
}

// Big blocks live in mappings of their own that move as they grow: the bytes
// written, referenced, zeroed by a size change or filled after
// SetSizeForOverwrite stay what a plain vector holds, across Clear.
// Paths that are no regular files are refused at once: a fifo once held the open (of a project
// chosen in the Open dialog) until someone wrote to it. A test that waits lets it go by writing.
TEST(FileStream, ReadRefusesWhatIsNoRegularFile) {
  const std::string fifo = TempName("fifo");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path, Reason;
  } cases[] = {{fifo, "Not a regular file"},
               {"/dev/zero", "Not a regular file"},
               {std::filesystem::temp_directory_path().string(), "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    auto open = std::async(std::launch::async, [&]() -> std::string {
      try {
        TFileStream s(c.Path, TFileStream::TMode::Read);
      } catch (const EFOpenError& e) {
        return e.Message;
      }
      return "opened";
    });
    while (open.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      const int w = ::open(c.Path.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    EXPECT_EQ(open.get(), "Cannot open file \"" + c.Path + "\". " + c.Reason);
  }
  std::filesystem::remove(fifo);
}

TEST(MemoryStream, BigBlocksKeepTheirBytes) {
  std::mt19937 rng(5);
  TMemoryStream m;
  for (int round = 0; round < 2; ++round) {
    std::vector<uint8_t> model;
    std::vector<uint8_t> kept(3 << 20);  // referenced: must outlive the reads
    for (uint8_t& b : kept) b = static_cast<uint8_t>(rng());
    for (int64_t piece = 1000; model.size() < (size_t{40} << 20); piece = piece * 3 / 2) {
      std::vector<uint8_t> d(static_cast<size_t>(piece));
      for (uint8_t& b : d) b = static_cast<uint8_t>(rng());
      m.Write(d.data(), piece);
      model.insert(model.end(), d.begin(), d.end());
      if (model.size() > (size_t{5} << 20) && model.size() < (size_t{9} << 20)) {
        m.WriteRef(kept.data(), static_cast<int64_t>(kept.size()));
        model.insert(model.end(), kept.begin(), kept.end());
      }
    }
    const int64_t cut = static_cast<int64_t>(model.size()) / 3;
    m.SetSize(cut);  // shrink, then grow again: the new bytes are zeros
    model.resize(static_cast<size_t>(cut));
    m.SetSize(cut + (int64_t{20} << 20));
    model.resize(model.size() + (size_t{20} << 20), 0);
    ASSERT_EQ(m.GetSize(), static_cast<int64_t>(model.size()));
    ASSERT_TRUE(std::equal(model.begin(), model.end(), m.Memory())) << round;
    m.Clear();
    ASSERT_EQ(m.GetSize(), 0);
  }
  // An empty stream sized for overwriting, then filled and grown.
  const int64_t n = int64_t{17} << 20;
  m.SetSizeForOverwrite(n);
  std::vector<uint8_t> fill(static_cast<size_t>(n));
  for (uint8_t& b : fill) b = static_cast<uint8_t>(rng());
  m.SetPosition(0);
  m.Write(fill.data(), n);
  m.Write(fill.data(), n);
  ASSERT_EQ(m.GetSize(), 2 * n);
  EXPECT_TRUE(std::equal(fill.begin(), fill.end(), m.Memory()));
  EXPECT_TRUE(std::equal(fill.begin(), fill.end(), m.Memory() + n));
  // A big block grows in the address space it took ahead (64 times its first
  // size) and past it moves, bytes and all.
  const auto byteAt = [](int64_t I) { return static_cast<uint8_t>((uint64_t(I) * 2654435761u) >> 13); };
  TMemoryStream g;
  g.SetSizeForOverwrite(int64_t{2} << 20);
  g.SetPosition(0);
  std::vector<uint8_t> chunk(size_t{5} << 20);
  int64_t written = 0;
  while (written < (int64_t{160} << 20)) {
    const int64_t piece = static_cast<int64_t>(chunk.size()) - written % 4099;
    for (int64_t i = 0; i < piece; ++i) chunk[static_cast<size_t>(i)] = byteAt(written + i);
    g.Write(chunk.data(), piece);
    written += piece;
  }
  ASSERT_EQ(g.GetSize(), written);
  const uint8_t* all = g.Memory();
  int64_t wrong = 0;
  for (int64_t i = 0; i < written; ++i) wrong += all[i] != byteAt(i);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kelo
