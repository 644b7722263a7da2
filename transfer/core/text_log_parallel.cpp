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
#include "transfer/core/large_array.h"
#include "transfer/core/text_log_fast.h"
#include "transfer/core/text_threads.h"

namespace kelo {

namespace {

// Fresh memory is touched in blocks of this size.
constexpr size_t kTouchBlock = size_t{1} << 20;

// The bytes read at a time by each thread: small, so that its buffer stays in mapped memory.
constexpr size_t kWindow = size_t{64} << 10;

bool IsDigitChar(char C) { return C >= '0' && C <= '9'; }

// The line [Begin, End) without a CR before its end, as the line splitter has it.
std::string_view LineText(const char* Begin, const char* End) {
  if (End > Begin && End[-1] == '\r') --End;
  return {Begin, static_cast<size_t>(End - Begin)};
}

// Blank, or beginning with anything but a digit after blanks and tabs: such a line ends a run.
bool EndsRun(std::string_view Line) {
  size_t i = 0;
  while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
  return i == Line.size() || !IsDigitChar(Line[i]);
}

bool IsBlank(std::string_view Line) { return Line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

struct TLogParallelReader::TState {
  std::unique_ptr<TPreadFile> File;
  std::atomic<bool> Stop{false};
  uint64_t Size = 0;
  int32_t Threads = 1;
  size_t PieceOption = 0;
  bool Aborted = false;

  // The file's first R bytes hold the lines looked at, cut into pieces.
  uint64_t R = 0;
  uint64_t PieceBytes = 0;
  size_t Pieces = 0;
  std::vector<size_t> FirstLine;  // index of the first line of each piece; one more at the end
  size_t RunFirst = 0;            // index of the run's first line
  bool Found = false;             // the first pass found the run
  // Each thread's buffer, kept from the first pass for the second: fresh memory costs more
  // than reading.
  std::vector<std::vector<char>> Buffers;

  // Exactly N bytes at Offset; a file cut short meanwhile raises.
  void Read(char* To, size_t N, uint64_t Offset) const { File->Read(To, N, Offset); }
  bool IsOpen() const { return File && File->IsOpen(); }

  uint64_t PieceBegin(size_t K) const { return K * PieceBytes; }
  uint64_t PieceEnd(size_t K) const { return std::min(R, (K + 1) * PieceBytes); }
};

namespace {

// The lines of the file's first End bytes from an offset on, read forward through a buffer.
class TCursor {
 public:
  TCursor(const TLogParallelReader::TState& S, uint64_t End, std::vector<char>& Buffer)
      : F(S), End(End), B(Buffer) {
    if (B.size() < kWindow) B.resize(kWindow);
  }
  void Seek(uint64_t Offset) {
    Base = Pos = Offset;
    Loaded = 0;
  }
  uint64_t Position() const { return Pos; }
  // The line at Position() without its line end; Position() moves past its LF. False at End.
  bool Next(std::string_view& Line) {
    if (Pos >= End) return false;
    for (;;) {
      const size_t at = static_cast<size_t>(Pos - Base);
      const char* p = B.data() + at;
      const void* nl = Loaded > at ? std::memchr(p, '\n', Loaded - at) : nullptr;
      if (nl || Base + Loaded == End) {
        const char* e = nl ? static_cast<const char*>(nl) : B.data() + Loaded;
        Line = LineText(p, e);
        Pos += static_cast<uint64_t>(e - p) + 1;
        return true;
      }
      Refill();
    }
  }

 private:
  // Keeps the unfinished line and reads on; a line longer than the buffer widens it.
  void Refill() {
    const size_t keep = Loaded - static_cast<size_t>(Pos - Base);
    if (keep > 0 && Pos > Base) std::memmove(B.data(), B.data() + (Pos - Base), keep);
    Base = Pos;
    if (keep == B.size()) B.resize(2 * B.size());
    const size_t want = static_cast<size_t>(std::min<uint64_t>(B.size() - keep, End - Base - keep));
    F.Read(B.data() + keep, want, Base + keep);
    Loaded = keep + want;
  }

  const TLogParallelReader::TState& F;
  uint64_t End;
  std::vector<char>& B;
  uint64_t Base = 0;
  uint64_t Pos = 0;
  size_t Loaded = 0;
};

}  // namespace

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
  S->Buffers.resize(static_cast<size_t>(S->Threads));
  if (Size > 0 && S->Threads > 1) S->File = std::make_unique<TPreadFile>(Path);
}

TLogParallelReader::~TLogParallelReader() = default;

bool TLogParallelReader::Usable() const { return S->IsOpen(); }

TLogParallelReader::TFound TLogParallelReader::FindRun(uint64_t& RunStart, size_t& RunLines, uint64_t& RunEnd) {
  TState& s = *S;
  if (!s.IsOpen()) return TFound::Retry;
  try {
    // The last non-blank line, from the file's end: it must begin with a digit. A final LF
    // ends the last line; no empty line follows it.
    {
      const uint64_t lo = s.Size - std::min<uint64_t>(s.Size, kWindow);
      std::vector<char> b(static_cast<size_t>(s.Size - lo));
      s.Read(b.data(), b.size(), lo);
      size_t end = b.size();
      if (b[end - 1] == '\n') --end;
      for (;;) {
        const void* nl = end > 0 ? memrchr(b.data(), '\n', end) : nullptr;
        if (!nl && lo > 0) return TFound::Retry;  // the line may begin before the window
        const size_t begin = nl ? static_cast<size_t>(static_cast<const char*>(nl) - b.data()) + 1 : 0;
        const std::string_view line = LineText(b.data() + begin, b.data() + end);
        if (!IsBlank(line)) {
          if (EndsRun(line)) return TFound::NoRun;
          s.R = lo + end + (lo + end < s.Size ? 1 : 0);
          break;
        }
        if (begin == 0) return TFound::NoRun;
        end = begin - 1;
      }
    }
    s.PieceBytes = s.PieceOption > 0 ? s.PieceOption
                                     : std::clamp<uint64_t>(s.R / (static_cast<uint64_t>(s.Threads) * 8),
                                                            uint64_t{64} << 10, uint64_t{1} << 20);
    s.Pieces = static_cast<size_t>((s.R + s.PieceBytes - 1) / s.PieceBytes);
    // Each piece counts its lines and finds its last line that ends a run.
    std::vector<size_t> lines(s.Pieces, 0);
    std::vector<int64_t> lastEnd(s.Pieces, -1);  // local index of that line, -1 for none
    std::vector<uint64_t> afterEnd(s.Pieces, 0);
    const auto scan = [&](size_t K, size_t W) {
      const uint64_t a = s.PieceBegin(K), b = s.PieceEnd(K);
      TCursor c(s, s.R, s.Buffers[W]);
      std::string_view line;
      if (a > 0) {
        c.Seek(a - 1);
        c.Next(line);  // the end of the line begun in the piece before
      } else {
        c.Seek(0);
      }
      size_t n = 0;
      while (c.Position() < b && c.Next(line)) {
        if (EndsRun(line)) {
          lastEnd[K] = static_cast<int64_t>(n);
          afterEnd[K] = c.Position();
        }
        ++n;
      }
      lines[K] = n;
    };
    if (!RunTextJobs(s.Pieces, s.Threads, s.Aborted, s.Stop, scan)) return TFound::Retry;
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

bool TLogParallelReader::ReadLines(size_t First, uint64_t From, const TWekDateSettings& Dates, TLogRunLines& Out) {
  TState& s = *S;
  if (!s.Found) return false;
  try {
    const size_t total = s.FirstLine[s.Pieces];
    const size_t fromLine = s.RunFirst + First;
    if (fromLine > total || From > s.R) return false;
    const size_t count = total - fromLine;
    Out = TLogRunLines();
    if (count == 0) return false;
    Out.Values.reserve(count + kLogLeadRoom);
    Out.Dates.reserve(count + kLogLeadRoom);
    AdviseHugePages(Out.Values.data(), Out.Values.capacity() * sizeof(Out.Values[0]));
    AdviseHugePages(Out.Dates.data(), Out.Dates.capacity() * sizeof(double));
    // The fresh pages of the two arrays are touched on all threads before the elements
    // are made in them on this one.
    const std::pair<void*, size_t> arrays[] = {{Out.Values.data(), count * sizeof(Out.Values[0])},
                                               {Out.Dates.data(), count * sizeof(double)}};
    std::vector<std::pair<char*, size_t>> blocks;
    for (const auto& [p, n] : arrays)
      for (size_t o = 0; o < n; o += kTouchBlock)
        blocks.emplace_back(static_cast<char*>(p) + o, std::min(kTouchBlock, n - o));
    if (!RunTextJobs(blocks.size(), s.Threads, s.Aborted, s.Stop,
                     [&blocks](size_t J, size_t) { std::memset(blocks[J].first, 0, blocks[J].second); }))
      return false;
    Out.Values.resize(count);
    Out.Dates.resize(count);
    std::vector<std::vector<std::pair<size_t, uint64_t>>> marks(s.Pieces);
    std::vector<std::vector<size_t>> nans(s.Pieces);
    const auto read = [&](size_t K, size_t W) {
      const uint64_t a = s.PieceBegin(K), b = s.PieceEnd(K);
      if (b <= From) return;
      TCursor c(s, s.R, s.Buffers[W]);
      std::string_view line;
      size_t row = s.FirstLine[K];
      if (a <= From) {
        c.Seek(From);
        row = fromLine;
      } else {
        c.Seek(a - 1);
        c.Next(line);
      }
      TWekLogLineReader reader(Dates);
      std::vector<double> values;
      std::vector<std::pair<size_t, uint64_t>>& m = marks[K];
      while (c.Position() < b && c.Next(line)) {
        const size_t i = row - fromLine;
        if (i >= count) throw std::runtime_error("file changed");
        values.clear();
        double d = 0.0;
        if (reader.Read(line, d, values)) {
          Out.Values[i].assign(values.begin(), values.end());
          Out.Dates[i] = d;
          if (std::any_of(values.begin(), values.end(), [](double v) { return v != v; })) nans[K].push_back(i);
        }
        if (Out.Values[i].empty()) m.emplace_back(i, std::min(c.Position(), s.R));
        ++row;
      }
      if (row != s.FirstLine[K + 1]) throw std::runtime_error("file changed");
    };
    if (!RunTextJobs(s.Pieces, s.Threads, s.Aborted, s.Stop, read)) return false;
    for (auto& m : marks) Out.Marks.insert(Out.Marks.end(), m.begin(), m.end());
    for (auto& n : nans) Out.NanLines.insert(Out.NanLines.end(), n.begin(), n.end());
    return true;
  } catch (...) {
    if (s.Aborted) throw;
    return false;
  }
}

}  // namespace kelo
