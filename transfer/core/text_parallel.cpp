#include "transfer/core/text_parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "foundation/core/abort.h"
#include "foundation/core/global.h"
#include "transfer/core/large_array.h"

namespace kelo {

namespace {

// Runs Job(0) .. Job(Count - 1) on up to Threads threads, the calling one among them, each
// taking the next job not yet taken. Only the calling thread can poll for an abort (the
// callback is its own): it does so between its jobs, and an abort lets the others end their
// current job and is raised once they have. False when a job failed; the rest are skipped.
template <class Fn>
bool RunJobs(size_t Count, int32_t Threads, const Fn& Job) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> failed{false};
  const auto runOne = [&]() -> bool {
    if (stop.load(std::memory_order_relaxed)) return false;
    const size_t k = next.fetch_add(1, std::memory_order_relaxed);
    if (k >= Count) return false;
    try {
      Job(k);
    } catch (...) {
      failed.store(true);
      stop.store(true);
    }
    return true;
  };
  std::vector<std::thread> workers;
  struct TJoin {
    std::vector<std::thread>& Workers;
    ~TJoin() {
      for (std::thread& t : Workers) t.join();
    }
  } join{workers};
  const size_t extra = std::min(Count, static_cast<size_t>(std::max(Threads, 1))) - (Count > 0 ? 1 : 0);
  for (size_t i = 0; i < extra; ++i) {
    try {
      workers.emplace_back([&] {
        while (runOne()) {
        }
      });
    } catch (...) {
      break;  // no more threads to be had: fewer do the work
    }
  }
  for (;;) {
    try {
      PollAbort();
    } catch (...) {
      stop.store(true);
      throw;
    }
    if (!runOne()) break;
  }
  return !failed.load();
}

// The text of the line [Begin, End) without a CR before its end, as the line splitter has it.
std::string_view LineText(const char* Text, size_t Begin, size_t End) {
  if (End > Begin && Text[End - 1] == '\r') --End;
  return {Text + Begin, End - Begin};
}

bool IsBlank(std::string_view Line) { return Line.find_first_not_of(" \t") == std::string_view::npos; }

size_t CountNewlines(const char* P, size_t N) {
  size_t n = 0;
  for (size_t i = 0; i < N; ++i) n += P[i] == '\n';
  return n;
}

// Lines before the first row that is kept: a run this long at the start of the text marks
// where the rows kept begin (the run cannot begin before it).
constexpr size_t kStartStreak = 32;
constexpr size_t kStartScanBytes = size_t{1} << 20;

class TRunReader {
 public:
  TRunReader(const char* Text, size_t Size, TPlainLineReader Read, int32_t Threads)
      : T(Text), N(Size), Read(Read), Threads(Threads) {}

  TParallelRead Find(const TParallelTextOptions& Options, size_t HeadRows, size_t MaxWidth, TNumberRun& Run);

 private:
  bool FindLastLine(size_t MaxWidth);
  void FindKeptStart();
  void ParsePiece(size_t K);
  // The offset of the first line beginning at or after Offset (R when none does).
  size_t LineStartFrom(size_t Offset) const;

  const char* T;
  size_t N;
  TPlainLineReader Read;
  int32_t Threads;

  size_t R = 0;          // end of the last non-blank line with its LF: the lines read
  size_t TailLines = 0;  // blank lines after it
  size_t Width = 0;
  size_t PieceBytes = 0;
  size_t Pieces = 0;
  std::vector<size_t> FirstRow;  // row of the first line of each piece; one more at the end
  size_t Kept = 0;               // rows before this one are not stored
  size_t KeptOffset = 0;
  std::vector<double*> Cols;
  std::vector<int64_t> LastBreak;  // per piece: the last row that is no run row, -1 for none
  std::vector<size_t> AfterBreak;  // per piece: the offset of the line after it
  std::atomic<int64_t> HighestBreak{-1};
};

size_t TRunReader::LineStartFrom(size_t Offset) const {
  if (Offset == 0 || T[Offset - 1] == '\n') return Offset;
  const void* nl = std::memchr(T + Offset, '\n', R - Offset);
  return nl ? static_cast<size_t>(static_cast<const char*>(nl) - T) + 1 : R;
}

bool TRunReader::FindLastLine(size_t MaxWidth) {
  // A final LF ends the last line; no empty line follows it.
  size_t end = T[N - 1] == '\n' ? N - 1 : N;
  for (;;) {
    const void* nl = end > 0 ? memrchr(T, '\n', end) : nullptr;
    const size_t begin = nl ? static_cast<size_t>(static_cast<const char*>(nl) - T) + 1 : 0;
    const std::string_view line = LineText(T, begin, end);
    if (!IsBlank(line)) {
      std::vector<double> values;
      if (!Read(line, values) || values.empty() || values.size() > MaxWidth) return false;
      Width = values.size();
      R = end < N ? end + 1 : N;
      return true;
    }
    ++TailLines;
    if (begin == 0) return false;
    end = begin - 1;
  }
}

void TRunReader::FindKeptStart() {
  // The rows of the run are the last lines that are plain and of the run's width; the rows
  // before the first long streak of such lines are not stored, sparing a move of all rows.
  std::vector<double> values;
  size_t row = 0, streak = 0, s = 0;
  while (s < R && streak < kStartStreak && s < kStartScanBytes) {
    const void* nl = std::memchr(T + s, '\n', R - s);
    const size_t e = nl ? static_cast<size_t>(static_cast<const char*>(nl) - T) : R;
    values.clear();
    if (Read(LineText(T, s, e), values) && values.size() == Width) {
      if (streak++ == 0) {
        Kept = row;
        KeptOffset = s;
      }
    } else {
      streak = 0;
      Kept = row + 1;
      KeptOffset = e + 1;
    }
    ++row;
    s = e + 1;
  }
}

void TRunReader::ParsePiece(size_t K) {
  const size_t end = FirstRow[K + 1];
  if (end == 0 || static_cast<int64_t>(end - 1) <= HighestBreak.load(std::memory_order_relaxed)) return;
  const size_t limit = std::min(R, (K + 1) * PieceBytes);
  size_t s = LineStartFrom(K * PieceBytes);
  size_t row = FirstRow[K];
  std::vector<double> values;
  values.reserve(Width);
  int64_t lastBreak = -1;
  size_t afterBreak = 0;
  while (s < limit) {
    const void* nl = std::memchr(T + s, '\n', R - s);
    const size_t e = nl ? static_cast<size_t>(static_cast<const char*>(nl) - T) : R;
    if (row >= Kept) {
      values.clear();
      if (Read(LineText(T, s, e), values) && values.size() == Width) {
        const size_t r = row - Kept;
        for (size_t c = 0; c < Width; ++c) Cols[c][r] = values[c];
      } else {
        lastBreak = static_cast<int64_t>(row);
        afterBreak = e + 1;
      }
    }
    ++row;
    s = e + 1;
  }
  if (row != end) throw std::logic_error("line count");
  LastBreak[K] = lastBreak;
  AfterBreak[K] = afterBreak;
  int64_t h = HighestBreak.load(std::memory_order_relaxed);
  while (lastBreak > h && !HighestBreak.compare_exchange_weak(h, lastBreak)) {
  }
}

TParallelRead TRunReader::Find(const TParallelTextOptions& Options, size_t HeadRows, size_t MaxWidth,
                               TNumberRun& Run) {
  if (!FindLastLine(MaxWidth)) return TParallelRead::NoRun;
  PieceBytes = Options.PieceBytes > 0
                   ? Options.PieceBytes
                   : std::clamp(R / (static_cast<size_t>(Threads) * 4), size_t{64} << 10, size_t{4} << 20);
  Pieces = (R + PieceBytes - 1) / PieceBytes;
  // Lines per piece: a piece owns the lines that begin in it.
  FirstRow.assign(Pieces + 1, 0);
  if (!RunJobs(Pieces, Threads, [this](size_t K) {
        const size_t a = K * PieceBytes, b = std::min(R, a + PieceBytes);
        FirstRow[K + 1] = K == 0 ? 1 + CountNewlines(T, b - 1) : CountNewlines(T + a - 1, b - a);
      }))
    return TParallelRead::Retry;
  for (size_t k = 0; k < Pieces; ++k) FirstRow[k + 1] += FirstRow[k];
  const size_t lines = FirstRow[Pieces];
  FindKeptStart();
  const size_t rows = lines - Kept;
  if (rows <= HeadRows) return TParallelRead::NoRun;
  std::vector<std::vector<double>> cols(Width);
  try {
    CheckMemoryLimit(static_cast<uint64_t>(rows) * Width * sizeof(double));
    for (std::vector<double>& c : cols) {
      ReserveEmpty(c, rows);
      c.resize(rows);
      Cols.push_back(c.data());
    }
  } catch (const std::exception&) {
    return TParallelRead::Retry;
  }
  // The pieces from the last one back: a line that is no run row makes all before it moot.
  LastBreak.assign(Pieces, -1);
  AfterBreak.assign(Pieces, 0);
  HighestBreak.store(static_cast<int64_t>(Kept) - 1);
  if (!RunJobs(Pieces, Threads, [this](size_t J) { ParsePiece(Pieces - 1 - J); })) return TParallelRead::Retry;
  size_t first = Kept, start = KeptOffset;
  for (size_t k = 0; k < Pieces; ++k)
    if (LastBreak[k] >= 0 && static_cast<size_t>(LastBreak[k]) + 1 > first) {
      first = static_cast<size_t>(LastBreak[k]) + 1;
      start = AfterBreak[k];
    }
  Run.Rows = lines - first;
  if (Run.Rows <= HeadRows) return TParallelRead::NoRun;
  for (std::vector<double>& c : cols) {
    if (first > Kept) std::memmove(c.data(), c.data() + (first - Kept), Run.Rows * sizeof(double));
    c.resize(Run.Rows);
  }
  size_t cut = start;
  for (size_t i = 0; i < HeadRows; ++i)
    cut = static_cast<size_t>(static_cast<const char*>(std::memchr(T + cut, '\n', R - cut)) - T) + 1;
  Run.Columns = std::move(cols);
  Run.Width = Width;
  Run.Start = start;
  Run.Cut = cut;
  Run.TailStart = R;
  Run.TailLines = TailLines;
  Run.LineCount = lines + TailLines;
  return TParallelRead::Taken;
}

}  // namespace

int32_t TextThreadCount(const TParallelTextOptions& Options, uint64_t Bytes) {
  if (Bytes < Options.MinBytes) return 1;
  if (Options.Threads > 0) return std::min(Options.Threads, 64);
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int32_t>(std::clamp(cores, 1u, static_cast<unsigned>(kMaxTextThreads)));
}

TParallelRead ReadNumberRunParallel(std::istream& In, uint64_t Size, const TParallelTextOptions& Options,
                                    TPlainLineReader Read, size_t HeadRows, size_t MaxWidth, TNumberRun& Run) {
  if (Size == 0 || Size > (uint64_t{1} << 48)) return TParallelRead::Retry;
  std::unique_ptr<char[]> text;
  size_t size = 0;
  try {
    text.reset(new char[static_cast<size_t>(Size)]);
    AdviseHugePages(text.get(), static_cast<size_t>(Size));
    In.clear();
    In.seekg(0);
    In.read(text.get(), static_cast<std::streamsize>(Size));
    // A file cut short meanwhile ends where the reading ended, as on one thread.
    size = static_cast<size_t>(In.gcount());
  } catch (const std::exception&) {
    return TParallelRead::Retry;
  }
  if (size == 0) return TParallelRead::Retry;
  TParallelRead result = TParallelRead::Retry;
  try {
    TRunReader reader(text.get(), size, Read, TextThreadCount(Options, size));
    result = reader.Find(Options, HeadRows, MaxWidth, Run);
  } catch (...) {
    ReleaseInBackground(std::move(text), size);  // an abort: do not wait for the pages to go back
    throw;
  }
  ReleaseInBackground(std::move(text), size);
  return result;
}

}  // namespace kelo
