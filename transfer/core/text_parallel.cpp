#include "transfer/core/text_parallel.h"

#include <fcntl.h>
#include <sched.h>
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
#include "transfer/core/text_threads.h"

namespace kelo {

namespace {

bool IsBlank(std::string_view Line) { return Line.find_first_not_of(" \t") == std::string_view::npos; }

size_t CountNewlines(const char* P, size_t N) {
  // Eight bytes at a time: a byte is an LF when it is zero after the XOR (exact, no carries).
  constexpr uint64_t kLf = 0x0a0a0a0a0a0a0a0aULL, kLow = 0x7f7f7f7f7f7f7f7fULL;
  size_t n = 0, i = 0;
  for (; i + 8 <= N; i += 8) {
    uint64_t w;
    std::memcpy(&w, P + i, 8);
    const uint64_t x = w ^ kLf;
    // One bit per LF byte, in the byte's top bit: a multiplication adds them up.
    n += static_cast<size_t>((((~(((x & kLow) + kLow) | x | kLow)) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < N; ++i) n += P[i] == '\n';
  return n;
}

// Lines before the rows that are kept: a streak this long of run rows at the start of the
// text marks where the rows kept begin (the run cannot begin before the line ahead of it).
constexpr size_t kStartStreak = 32;
constexpr size_t kStartScanBytes = size_t{1} << 20;

// Fresh result memory is touched in blocks of this size, one huge page.
constexpr size_t kTouchBlock = size_t{2} << 20;

// A piece is read at once together with this much after it, which holds the end of its last
// line but for long lines.
constexpr size_t kPieceSlack = size_t{4} << 10;

// The row count is guessed from line ends counted in this many samples of this size spread
// over the file (smaller stretches are counted whole), with a margin: a guess too low costs a
// second allocation and reading the pieces beyond it again.
constexpr size_t kSamples = 32;
constexpr size_t kSampleBytes = size_t{8} << 10;

// A piece's state while the pieces are read: its line count alone, or the lines of all pieces
// up to it, shifted left by two above the tag.
constexpr uint64_t kCounted = 1, kSummed = 2;

class TRunReader {
 public:
  TRunReader(const TPreadFile& File, uint64_t Size, TPlainLineReader Read, int32_t Threads)
      : F(File), N(Size), Read(Read), Threads(Threads), Buffers(static_cast<size_t>(Threads)) {}

  TParallelRead Find(const TParallelTextOptions& Options, size_t HeadRows, size_t MaxWidth, TNumberRun& Run,
                     std::vector<TNumberRun>* Earlier);
  bool Aborted = false;

 private:
  bool FindLastLine(size_t HeadRows, size_t MaxWidth);
  void FindKeptStart();
  size_t GuessRows();
  bool Allocate(std::vector<std::vector<double>>& Columns, size_t Rows);
  void ReadPiece(size_t K, size_t Worker);
  bool LookBack(size_t K, bool Wait, size_t& Sum);
  size_t ParseLines(TLineCursor& C, size_t K, size_t Row, size_t Keep, double* const* Dest);
  uint64_t LineStartBefore(uint64_t At);
  // The run of rows [First, Last) (of the stored columns) that begins at offset Start and ends
  // before the line at TailStart, copied out.
  TNumberRun RunOf(const std::vector<std::vector<double>>& Columns, size_t First, size_t Last, uint64_t Start,
                   uint64_t TailStart, size_t HeadRows);

  const TPreadFile& F;
  uint64_t N;
  TPlainLineReader Read;
  int32_t Threads;
  std::vector<TTextBuffer> Buffers;  // one per thread
  std::vector<std::vector<double>> Scratch;  // Width columns per thread

  uint64_t R = 0;        // end of the run's last line with its LF: the lines looked at
  size_t TailLines = 0;  // lines after it
  uint64_t LastStart = 0, EndStart = 0;  // offsets of the run's last line and the one before
  size_t Width = 0;
  uint64_t PieceBytes = 0;
  size_t Pieces = 0;
  std::vector<size_t> FirstRow;  // row of the first line of each piece; one more at the end
  size_t Kept = 0;               // rows before this one are not stored
  uint64_t KeptOffset = 0;
  std::vector<double*> Cols;
  size_t Capacity = 0;  // rows Cols hold
  std::unique_ptr<std::atomic<uint64_t>[]> State;  // per piece, see kCounted
  std::atomic<bool> Stop{false};
  // The rows that are no run rows: the row, the offset of its line and of the line after it.
  struct TBreak {
    size_t Row;
    uint64_t Start, After;
  };
  std::vector<std::vector<TBreak>> Breaks;  // per piece, ascending
};

bool TRunReader::FindLastLine(size_t HeadRows, size_t MaxWidth) {
  // The file's end is read into a window that grows backwards until it holds the last run
  // line, the lines after it (no run lines) and the HeadRows lines before it: when one of
  // those is no run row, the run is too short (this spares files that merely end in a number
  // line). A final LF ends the last line; no empty line follows it.
  TTextBuffer& b = Buffers[0];
  uint64_t lo = N - std::min<uint64_t>(N, kTextWindow);
  for (;;) {
    b.Reserve(static_cast<size_t>(N - lo), 0);
    F.Read(b.Data.get(), static_cast<size_t>(N - lo), lo);
    const char* const t = b.Data.get();
    size_t end = static_cast<size_t>(N - lo);  // end of the line looked at, in the window
    if (t[end - 1] == '\n') --end;
    TailLines = 0;
    Width = 0;
    std::vector<double> values;
    for (size_t rows = 0;;) {
      const void* nl = end > 0 ? memrchr(t, '\n', end) : nullptr;
      if (!nl && lo > 0) break;  // the line may begin before the window
      const size_t begin = nl ? static_cast<size_t>(static_cast<const char*>(nl) - t) + 1 : 0;
      const std::string_view line = TextLine(t + begin, t + end);
      values.clear();
      if (Width > 0) {
        if (!Read(line, values) || values.size() != Width) return false;
        if (++rows == 1) EndStart = lo + begin;
        if (rows == HeadRows) return true;
      } else if (!IsBlank(line) && Read(line, values) && !values.empty() && values.size() <= MaxWidth) {
        Width = values.size();
        R = lo + end + (lo + end < N ? 1 : 0);
        LastStart = EndStart = lo + begin;
        if (HeadRows == 0) return true;
      } else {
        ++TailLines;
        if (N - (lo + begin) > kMaxRunTailBytes) return false;
      }
      if (begin == 0) return false;  // no more lines
      end = begin - 1;
    }
    lo = N - std::min<uint64_t>(N, 2 * (N - lo));
  }
}

void TRunReader::FindKeptStart() {
  // The rows of the run are the last lines that are plain and of the run's width; the rows
  // before the first long streak of such lines are not stored, sparing a move of all rows.
  TLineCursor c(F, R, Buffers[0]);
  c.Seek(0);
  std::vector<double> values;
  size_t row = 0, streak = 0;
  std::string_view line;
  while (streak < kStartStreak && c.Position() < kStartScanBytes) {
    const uint64_t at = c.Position();
    if (!c.Next(line)) break;
    values.clear();
    if (Read(line, values) && values.size() == Width) {
      if (streak++ == 0) {
        Kept = row;
        KeptOffset = at;
      }
    } else {
      streak = 0;
      Kept = row + 1;
      KeptOffset = c.Position();
    }
    ++row;
  }
}

size_t TRunReader::GuessRows() {
  // Lines that begin in [KeptOffset, R): counted where that is short, else from samples.
  const uint64_t span = R - KeptOffset;
  if (span == 0) return 1;
  TLineCursor c(F, R, Buffers[0]);
  if (span <= kSamples * kSampleBytes) {
    c.Load(KeptOffset, R);
    return 1 + CountNewlines(c.At(KeptOffset), static_cast<size_t>(span - 1));
  }
  size_t ends = 0;
  for (size_t k = 0; k < kSamples; ++k) {
    const uint64_t at = KeptOffset + (span - kSampleBytes) * k / (kSamples - 1);
    c.Load(at, at + kSampleBytes);
    ends += CountNewlines(c.At(at), kSampleBytes);
  }
  const double perByte = static_cast<double>(ends) / static_cast<double>(kSamples * kSampleBytes);
  return static_cast<size_t>(static_cast<double>(span) * perByte * 1.03) + 256;
}

bool TRunReader::Allocate(std::vector<std::vector<double>>& Columns, size_t Rows) {
  // The fresh pages are touched first on all threads (where huge pages are to be had, the
  // system clears them in parallel then; without, the page faults are shared out), and each
  // column is then zeroed for its vector on a thread of its own.
  Columns.assign(Width, {});
  Cols.clear();
  try {
    CheckMemoryLimit(static_cast<uint64_t>(Rows) * Width * sizeof(double));
    for (std::vector<double>& c : Columns) {
      ReserveEmpty(c, Rows);
      Cols.push_back(c.data());
    }
  } catch (const std::exception&) {
    return false;
  }
  const size_t blocks = (Rows * sizeof(double) + kTouchBlock - 1) / kTouchBlock;
  if (!RunTextJobs(blocks * Width, Threads, Aborted, Stop, [this, blocks, Rows](size_t J, size_t) {
        const size_t from = J % blocks * kTouchBlock, bytes = Rows * sizeof(double);
        std::memset(reinterpret_cast<char*>(Cols[J / blocks]) + from, 0, std::min(kTouchBlock, bytes - from));
      }))
    return false;
  if (!RunTextJobs(Width, Threads, Aborted, Stop, [&Columns, Rows](size_t K, size_t) { Columns[K].resize(Rows); }))
    return false;
  Capacity = Rows;
  return true;
}

size_t TRunReader::ParseLines(TLineCursor& C, size_t K, size_t Row, size_t Keep, double* const* Dest) {
  // The lines that begin in piece K, the first of them row Row; rows from Keep on go to
  // Dest[k][Row - Keep]. The cursor stands at the piece's first byte less one (the end of
  // the line before) or at 0.
  const uint64_t a = K * PieceBytes, limit = std::min(R, a + PieceBytes);
  std::string_view line;
  if (a > 0) C.Next(line);  // the end of the line begun in the piece before
  std::vector<double> values;
  values.reserve(Width);
  std::vector<TBreak>& breaks = Breaks[K];
  breaks.clear();
  for (uint64_t at = C.Position(); at < limit && C.Next(line); at = C.Position()) {
    if (Row >= Keep) {
      values.clear();
      if (Read(line, values) && values.size() == Width) {
        const size_t r = Row - Keep;
        for (size_t k = 0; k < Width; ++k) Dest[k][r] = values[k];
      } else {
        breaks.push_back({Row, at, C.Position()});
      }
    }
    ++Row;
  }
  return Row;
}

bool TRunReader::LookBack(size_t K, bool Wait, size_t& Sum) {
  // The lines of the pieces before K: their counts back to the nearest piece whose sum is
  // posted. Without Wait, false when one of them has not posted its count yet.
  Sum = 0;
  for (size_t j = K; j-- > 0;) {
    uint64_t s;
    while (((s = State[j].load(std::memory_order_acquire)) & 3) == 0) {
      if (!Wait) return false;
      if (Stop.load(std::memory_order_relaxed)) throw std::runtime_error("stopped");
      std::this_thread::yield();
    }
    Sum += static_cast<size_t>(s >> 2);
    if (s & kSummed) break;
  }
  return true;
}

void TRunReader::ReadPiece(size_t K, size_t Worker) {
  // A piece owns the lines that begin in it: those after an LF in [a - 1, b - 1), and line 0.
  // It is read once with the end of its last line; its lines are counted, and its first row
  // is the sum of the counts of the pieces before it: each piece posts its count as soon as
  // it has it, and the sum up to it once it knows that, so that the sum is found by looking
  // back over the counts to the nearest piece whose sum is posted. Where a count before it is
  // still missing, the piece is parsed aside first (the thread does not wait) and copied.
  const uint64_t a = K * PieceBytes, b = std::min(R, a + PieceBytes);
  const uint64_t from = a > 0 ? a - 1 : 0;
  TLineCursor c(F, R, Buffers[Worker]);
  c.Load(from, b + kPieceSlack);
  const size_t n = (a == 0 ? 1 : 0) + CountNewlines(c.At(from), static_cast<size_t>(b - 1 - from));
  State[K].store(static_cast<uint64_t>(n) << 2 | kCounted, std::memory_order_release);
  size_t first = 0;
  // Lines before the kept rows lie before KeptOffset: a piece from there on holds none.
  if (n > 0 && a >= KeptOffset && !LookBack(K, false, first)) {
    std::vector<double*> dest(Width);
    for (size_t k = 0; k < Width; ++k) {
      std::vector<double>& v = Scratch[Worker * Width + k];
      if (v.size() < n) v.resize(n);
      dest[k] = v.data();
    }
    if (ParseLines(c, K, 0, 0, dest.data()) != n) throw std::runtime_error("file changed");
    LookBack(K, true, first);
    State[K].store(static_cast<uint64_t>(first + n) << 2 | kSummed, std::memory_order_release);
    FirstRow[K] = first;
    for (TBreak& b : Breaks[K]) b.Row += first;
    if (first + n - Kept <= Capacity)
      for (size_t k = 0; k < Width; ++k) std::memcpy(Cols[k] + (first - Kept), dest[k], n * sizeof(double));
    return;
  }
  LookBack(K, true, first);
  State[K].store(static_cast<uint64_t>(first + n) << 2 | kSummed, std::memory_order_release);
  FirstRow[K] = first;
  // Rows beyond the columns wait for the second allocation.
  if (n == 0 || first + n - std::min(first + n, Kept) > Capacity) return;
  if (ParseLines(c, K, first, Kept, Cols.data()) != first + n) throw std::runtime_error("file changed");
}

TParallelRead TRunReader::Find(const TParallelTextOptions& Options, size_t HeadRows, size_t MaxWidth,
                               TNumberRun& Run, std::vector<TNumberRun>* Earlier) {
  if (!FindLastLine(HeadRows, MaxWidth)) return TParallelRead::NoRun;
  FindKeptStart();
  PieceBytes = Options.PieceBytes > 0 ? Options.PieceBytes
                                      : std::clamp<uint64_t>(R / (static_cast<uint64_t>(Threads) * 8),
                                                             uint64_t{16} << 10, uint64_t{64} << 10);
  Pieces = static_cast<size_t>((R + PieceBytes - 1) / PieceBytes);
  for (TTextBuffer& b : Buffers) b.Reserve(static_cast<size_t>(std::min<uint64_t>(R, PieceBytes + 1 + kPieceSlack)), 0);
  Scratch.assign(static_cast<size_t>(Threads) * Width, {});
  std::vector<std::vector<double>> cols;
  if (!Allocate(cols, Options.FirstRows > 0 ? Options.FirstRows : GuessRows())) return TParallelRead::Retry;
  FirstRow.assign(Pieces + 1, 0);
  State = std::make_unique<std::atomic<uint64_t>[]>(Pieces);
  for (size_t k = 0; k < Pieces; ++k) State[k].store(0, std::memory_order_relaxed);
  Breaks.assign(Pieces, {});
  if (!RunTextJobs(Pieces, Threads, Aborted, Stop, [this](size_t K, size_t W) { ReadPiece(K, W); }))
    return TParallelRead::Retry;
  const size_t lines = static_cast<size_t>(State[Pieces - 1].load() >> 2);
  FirstRow[Pieces] = lines;
  if (lines <= Kept || lines - Kept <= HeadRows) return TParallelRead::NoRun;
  if (lines - Kept > Capacity) {
    // The guess was low: the rows read so far move to columns of the right size, and the
    // pieces whose rows did not fit are read again.
    size_t k0 = 0;
    while (k0 < Pieces && FirstRow[k0 + 1] - std::min(FirstRow[k0 + 1], Kept) <= Capacity) ++k0;
    const size_t stored = FirstRow[k0] - std::min(FirstRow[k0], Kept);
    std::vector<std::vector<double>> old = std::move(cols);
    if (!Allocate(cols, lines - Kept)) return TParallelRead::Retry;
    for (size_t c = 0; c < Width; ++c) std::memcpy(cols[c].data(), old[c].data(), stored * sizeof(double));
    old.clear();
    if (!RunTextJobs(Pieces - k0, Threads, Aborted, Stop, [this, k0](size_t J, size_t W) {
          const size_t k = k0 + J;
          if (FirstRow[k + 1] == FirstRow[k]) return;
          const uint64_t a = k * PieceBytes;
          TLineCursor c(F, R, Buffers[W]);
          c.Seek(a > 0 ? a - 1 : 0);
          if (ParseLines(c, k, FirstRow[k], Kept, Cols.data()) != FirstRow[k + 1])
            throw std::runtime_error("file changed");
        }))
      return TParallelRead::Retry;
  }
  // The runs end at the rows that are no run rows: the last begins after the last of them.
  size_t first = Kept;
  uint64_t start = KeptOffset;
  for (const std::vector<TBreak>& breaks : Breaks)
    for (const TBreak& b : breaks) {
      if (Earlier && b.Row >= first + kMinEarlierRunRows && b.Row - first > HeadRows + 2)
        Earlier->push_back(RunOf(cols, first - Kept, b.Row - Kept, start, b.Start, HeadRows));
      first = b.Row + 1;
      start = b.After;
    }
  Run.Rows = lines - first;
  if (Run.Rows <= HeadRows) return TParallelRead::NoRun;
  for (std::vector<double>& c : cols) {
    if (first > Kept) std::memmove(c.data(), c.data() + (first - Kept), Run.Rows * sizeof(double));
    c.resize(Run.Rows);
  }
  TLineCursor c(F, R, Buffers[0]);
  c.Seek(start);
  std::string_view line;
  for (size_t i = 0; i < HeadRows; ++i) c.Next(line);
  Run.Columns = std::move(cols);
  Run.Width = Width;
  Run.Start = start;
  Run.Cut = c.Position();
  Run.TailStart = R;
  Run.TailLines = TailLines;
  Run.LastStart = LastStart;
  Run.EndStart = EndStart;
  Run.LineCount = lines + TailLines;
  return TParallelRead::Taken;
}

uint64_t TRunReader::LineStartBefore(uint64_t At) {
  // The line before the one at At ends with the LF at At - 1: its start follows the LF
  // before that one, looked for in a window that grows backwards.
  if (At < 2) return 0;
  TTextBuffer& b = Buffers[0];
  for (uint64_t w = 4096;; w *= 2) {
    const uint64_t lo = At - 1 - std::min(At - 1, w);
    const size_t n = static_cast<size_t>(At - 1 - lo);
    b.Reserve(n, 0);
    F.Read(b.Data.get(), n, lo);
    if (const void* nl = n > 0 ? memrchr(b.Data.get(), '\n', n) : nullptr)
      return lo + static_cast<uint64_t>(static_cast<const char*>(nl) - b.Data.get()) + 1;
    if (lo == 0) return 0;
  }
}

TNumberRun TRunReader::RunOf(const std::vector<std::vector<double>>& Columns, size_t First, size_t Last,
                             uint64_t Start, uint64_t TailStart, size_t HeadRows) {
  TNumberRun r;
  r.Width = Width;
  r.Rows = Last - First;
  CheckMemoryLimit(static_cast<uint64_t>(r.Rows) * Width * sizeof(double));
  r.Columns.resize(Width);
  for (size_t k = 0; k < Width; ++k)
    r.Columns[k].assign(Columns[k].begin() + static_cast<std::ptrdiff_t>(First),
                        Columns[k].begin() + static_cast<std::ptrdiff_t>(Last));
  r.Start = Start;
  TLineCursor c(F, R, Buffers[0]);
  c.Seek(Start);
  std::string_view line;
  for (size_t i = 0; i < HeadRows; ++i) c.Next(line);
  r.Cut = c.Position();
  r.TailStart = TailStart;
  r.LastStart = LineStartBefore(TailStart);
  r.EndStart = LineStartBefore(r.LastStart);
  return r;
}

}  // namespace

int32_t TextThreadCount(const TParallelTextOptions& Options, uint64_t Bytes) {
  if (Bytes < Options.MinBytes) return 1;
  if (Options.Threads > 0) return std::min(Options.Threads, 64);
  // The cores this process may run on (taskset, a container's share), not all of the machine's:
  // more threads than cores only take turns.
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    cores = std::min(cores > 0 ? cores : ~0u, static_cast<unsigned>(CPU_COUNT(&set)));
  return static_cast<int32_t>(std::clamp(cores, 1u, static_cast<unsigned>(kMaxTextThreads)));
}

void ForEachOnThreads(size_t Count, int32_t Threads, const std::function<void(size_t)>& Job) {
  if (Count <= 1) {
    if (Count == 1) Job(0);
    return;
  }
  bool aborted = false;
  std::atomic<bool> stop{false};
  const int32_t n = Threads > 0 ? Threads : TextThreadCount({0, 0, 0, 0}, 0);
  RunTextJobs(Count, n, aborted, stop, [&Job](size_t K, size_t) { Job(K); });
}

TParallelRead ReadNumberRunParallel(const std::string& Path, uint64_t Size, const TParallelTextOptions& Options,
                                    TPlainLineReader Read, size_t HeadRows, size_t MaxWidth, TNumberRun& Run,
                                    std::vector<TNumberRun>* Earlier) {
  if (Size == 0) return TParallelRead::Retry;
  const TPreadFile file(Path);
  if (!file.IsOpen()) return TParallelRead::Retry;
  std::unique_ptr<TRunReader> reader;
  try {
    reader = std::make_unique<TRunReader>(file, Size, Read, TextThreadCount(Options, Size));
    return reader->Find(Options, HeadRows, MaxWidth, Run, Earlier);
  } catch (...) {
    if (reader && reader->Aborted) throw;
    // A file cut short or unreadable meanwhile, or no memory: the single-threaded scan decides.
    return TParallelRead::Retry;
  }
}

}  // namespace kelo
