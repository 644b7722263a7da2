#include "transfer/core/text_log_parallel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "foundation/core/abort.h"
#include "foundation/core/global.h"
#include "transfer/core/text_log_fast.h"
#include "transfer/core/text_threads.h"

namespace kelo {

namespace {

// Bytes of a log file scanned for line ends per thread.
constexpr uint64_t kLogScanBytesPerThread = uint64_t{8} << 20;

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// Blank, or beginning with anything but a digit after blanks and tabs: such a line ends a run.
bool EndsRun(std::string_view Line) {
  size_t i = 0;
  while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
  return i == Line.size() || !IsDigitChar(Line[i]);
}

// Bytes of W that are zero, each as 1 in the lowest bit of its byte.
uint64_t ZeroBytes(uint64_t W) {
  constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7FULL;
  return (~(((W & k7F) + k7F) | W | k7F)) >> 7;
}

// How many blanks and tabs Text holds, eight bytes at a time.
size_t CountBlanksAndTabs(std::string_view Text) {
  const char* p = Text.data();
  const size_t n = Text.size();
  size_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    const uint64_t ones = ZeroBytes(w ^ 0x2020202020202020ULL) + ZeroBytes(w ^ 0x0909090909090909ULL);
    count += static_cast<size_t>((ones * 0x0101010101010101ULL) >> 56);  // the sum of the bytes
  }
  for (; i < n; ++i) count += (p[i] == ' ') | (p[i] == '\t');
  return count;
}

bool IsBlank(std::string_view Line) { return Line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

struct TLogParallelReader::TState {
  std::unique_ptr<TPreadFile> File;
  std::atomic<bool> Stop{false};
  uint64_t Size = 0;
  int32_t Threads = 1;
  size_t PieceOption = 0;
  bool ThreadsAsked = false;  // the caller's count of threads, not the size's
  bool Aborted = false;

  // The file's first R bytes hold the lines looked at, cut into pieces.
  uint64_t R = 0;
  uint64_t PieceBytes = 0;
  size_t Pieces = 0;
  std::vector<size_t> FirstLine;  // index of the first line of each piece; one more at the end
  // Of each piece, more numbers than its lines can hold: a line of k blanks and tabs holds
  // at most k + 1 items.
  std::vector<uint64_t> Bounds;
  size_t RunFirst = 0;            // index of the run's first line
  bool Found = false;             // the first pass found the run
  // Each thread's buffer, kept from the first pass for the second: fresh memory costs more
  // than reading.
  std::vector<TTextBuffer> Buffers;

  // Exactly N bytes at Offset; a file cut short meanwhile raises.
  void Read(char* To, size_t N, uint64_t Offset) const { File->Read(To, N, Offset); }
  bool IsOpen() const { return File && File->IsOpen(); }

  uint64_t PieceBegin(size_t K) const { return K * PieceBytes; }
  uint64_t PieceEnd(size_t K) const { return std::min(R, (K + 1) * PieceBytes); }
};

bool TLogRunLines::OffsetAfter(size_t I, uint64_t& Offset) const {
  const auto it = std::lower_bound(Marks.begin(), Marks.end(), std::pair<size_t, uint64_t>(I, 0));
  if (it == Marks.end() || it->first != I) return false;
  Offset = it->second;
  return true;
}

TLogParallelReader::TLogParallelReader(const std::string& Path, uint64_t Size, const TParallelTextOptions& Options)
    : S(std::make_unique<TState>()) {
  S->Size = Size;
  S->Threads = TextThreadCount(Options, Size);
  // Left to itself, a file gets a thread per kLogBytesPerThread begun.
  if (Options.Threads <= 0)
    S->Threads = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(S->Threads), Size / kLogBytesPerThread + 1));
  S->PieceOption = Options.PieceBytes;
  S->ThreadsAsked = Options.Threads > 0;
  S->Buffers.resize(static_cast<size_t>(S->Threads));
  // Made here, from memory the calling thread has mapped already: a buffer a worker made would
  // cost that thread a heap of its own.
  if (S->Threads > 1)
    for (TTextBuffer& b : S->Buffers) b.Reserve(kTextWindow, 0);
  if (Size > 0 && S->Threads > 1) S->File = std::make_unique<TPreadFile>(Path);
  if (S->IsOpen()) TTextTeam::Shared().Prepare(S->Threads);
}

TLogParallelReader::~TLogParallelReader() = default;

bool TLogParallelReader::Usable() const { return S->IsOpen(); }

TLogParallelReader::TFound TLogParallelReader::FindRun(uint64_t& RunStart, size_t& RunLines, uint64_t& RunEnd) {
  TState& s = *S;
  if (!s.IsOpen()) return TFound::Retry;
  try {
    // The last non-blank line, from the file's end: it must begin with a digit. A final LF
    // ends the last line; no empty line follows it.
    // Most files end in a short line: a few KiB from the end show it.
    std::vector<char> b;
    for (const size_t window : {size_t{4} << 10, kTextWindow}) {
      const uint64_t lo = s.Size - std::min<uint64_t>(s.Size, window);
      b.resize(static_cast<size_t>(s.Size - lo));
      s.Read(b.data(), b.size(), lo);
      size_t end = b.size();
      if (b[end - 1] == '\n') --end;
      bool retry = false;
      for (;;) {
        const void* nl = end > 0 ? memrchr(b.data(), '\n', end) : nullptr;
        if (!nl && lo > 0) {  // the line may begin before the window
          retry = true;
          break;
        }
        const size_t begin = nl ? static_cast<size_t>(static_cast<const char*>(nl) - b.data()) + 1 : 0;
        const std::string_view line = TextLine(b.data() + begin, b.data() + end);
        if (!IsBlank(line)) {
          if (EndsRun(line)) return TFound::NoRun;
          s.R = lo + end + (lo + end < s.Size ? 1 : 0);
          break;
        }
        if (begin == 0) return TFound::NoRun;
        end = begin - 1;
      }
      if (!retry) break;
      if (window == kTextWindow) return TFound::Retry;
    }
    s.PieceBytes = s.PieceOption > 0 ? s.PieceOption
                                     : std::clamp<uint64_t>(s.R / (static_cast<uint64_t>(s.Threads) * 8),
                                                            uint64_t{64} << 10, uint64_t{1} << 20);
    s.Pieces = static_cast<size_t>((s.R + s.PieceBytes - 1) / s.PieceBytes);
    // Each piece counts its lines and finds its last line that ends a run.
    std::vector<size_t> lines(s.Pieces, 0);
    s.Bounds.assign(s.Pieces, 0);
    std::vector<int64_t> lastEnd(s.Pieces, -1);  // local index of that line, -1 for none
    std::vector<uint64_t> afterEnd(s.Pieces, 0);
    const auto scan = [&](size_t K, size_t W) {
      const uint64_t a = s.PieceBegin(K), b = s.PieceEnd(K);
      TLineCursor c(*s.File, s.R, s.Buffers[W]);
      std::string_view line;
      if (a > 0) {
        c.Seek(a - 1);
        c.Next(line);  // the end of the line begun in the piece before
      } else {
        c.Seek(0);
      }
      size_t n = 0;
      uint64_t bound = 0;
      while (c.Position() < b && c.Next(line)) {
        bound += CountBlanksAndTabs(line);
        ++bound;
        if (EndsRun(line)) {
          lastEnd[K] = static_cast<int64_t>(n);
          afterEnd[K] = c.Position();
        }
        ++n;
      }
      lines[K] = n;
      s.Bounds[K] = bound;
    };
    // Finding line ends is quick: below kLogScanBytesPerThread a thread costs more than it
    // saves, unless the caller asked for threads.
    const int32_t scanThreads =
        s.ThreadsAsked ? s.Threads
                       : static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(s.Threads), s.R / kLogScanBytesPerThread + 1));
    if (!TTextTeam::Shared().Run(s.Pieces, scanThreads, s.Aborted, s.Stop, scan)) return TFound::Retry;
    s.FirstLine.assign(s.Pieces + 1, 0);
    for (size_t k = 0; k < s.Pieces; ++k) s.FirstLine[k + 1] = s.FirstLine[k] + lines[k];
    RunStart = 0;
    size_t first = 0;
    for (size_t k = s.Pieces; k-- > 0;)
      if (lastEnd[k] >= 0) {
        first = s.FirstLine[k] + static_cast<size_t>(lastEnd[k]) + 1;
        RunStart = afterEnd[k];
        break;
      }
    s.RunFirst = first;
    s.Found = true;
    RunLines = s.FirstLine[s.Pieces] - first;
    RunEnd = s.R;
    return RunLines > 0 ? TFound::Run : TFound::NoRun;
  } catch (...) {
    if (s.Aborted) throw;
    return TFound::Retry;
  }
}

bool TLogParallelReader::ReadLines(size_t First, uint64_t From, const TWekDateSettings& Dates, TWekLogRowForm Form,
                                   size_t Room, TLogRunLines& Out) {
  TState& s = *S;
  if (!s.Found) return false;
  try {
    const size_t total = s.FirstLine[s.Pieces];
    const size_t fromLine = s.RunFirst + First;
    if (fromLine > total || From > s.R) return false;
    const size_t count = total - fromLine;
    Out = TLogRunLines();
    if (count == 0) return false;
    // Each piece writes its numbers at its own place in one block; they close up after.
    std::vector<size_t> at(s.Pieces + 1, Room), used(s.Pieces, 0);
    for (size_t k = 0; k < s.Pieces; ++k) at[k + 1] = at[k] + (s.PieceEnd(k) > From ? s.Bounds[k] : 0);
    TWekRowValues& v = Out.Values;
    v.Block = TNumberBlock(at[s.Pieces]);
    v.First = Room;
    v.Counts.resize(count);
    Out.Dates.reserve(count + kLogLeadRoom);
    Out.Dates.resize(count);
    std::vector<std::vector<std::pair<size_t, uint64_t>>> marks(s.Pieces);
    std::vector<std::vector<size_t>> nans(s.Pieces);
    const auto read = [&](size_t K, size_t W) {
      const uint64_t a = s.PieceBegin(K), b = s.PieceEnd(K);
      if (b <= From) return;
      TLineCursor c(*s.File, s.R, s.Buffers[W]);
      std::string_view line;
      size_t row = s.FirstLine[K];
      if (a <= From) {
        c.Seek(From);
        row = fromLine;
      } else {
        c.Seek(a - 1);
        c.Next(line);
      }
      TWekLogLineReader reader(Dates, Form);
      double* const out = v.Block.data() + at[K];
      const size_t room = at[K + 1] - at[K];
      size_t n = 0;
      std::vector<std::pair<size_t, uint64_t>>& m = marks[K];
      while (c.Position() < b && c.Next(line)) {
        const size_t i = row - fromLine;
        if (i >= count) throw std::runtime_error("file changed");
        double d = 0.0;
        size_t got = 0;
        if (reader.Read(line, d, out + n, room - n, got)) {
          v.Counts[i] = static_cast<uint32_t>(got);
          Out.Dates[i] = d;
          if (std::any_of(out + n, out + n + got, [](double x) { return x != x; })) nans[K].push_back(i);
          n += got;
        } else {
          if (got == SIZE_MAX) throw std::runtime_error("file changed");  // more numbers than the first pass saw
          v.Counts[i] = 0;
          m.emplace_back(i, std::min(c.Position(), s.R));
        }
        ++row;
      }
      if (row != s.FirstLine[K + 1]) throw std::runtime_error("file changed");
      used[K] = n;
    };
    if (!TTextTeam::Shared().Run(s.Pieces, s.Threads, s.Aborted, s.Stop, read)) return false;
    // The pieces' numbers closed up, in order: each moves towards the block's start only.
    size_t to = Room;
    for (size_t k = 0; k < s.Pieces; ++k) {
      if (used[k] > 0 && at[k] != to)
        std::memmove(v.Block.data() + to, v.Block.data() + at[k], used[k] * sizeof(double));
      to += used[k];
    }
    for (auto& m : marks) Out.Marks.insert(Out.Marks.end(), m.begin(), m.end());
    for (auto& n : nans) Out.NanLines.insert(Out.NanLines.end(), n.begin(), n.end());
    return true;
  } catch (...) {
    if (s.Aborted) throw;
    return false;
  }
}

}  // namespace kelo
