#pragma once
// Large text files whose data is one long run of number lines are read on several
// threads: the file is cut into pieces at byte offsets (a piece owns the lines that begin
// in it), the result columns are allocated once at the row count that samples of the file
// suggest, and each piece is read once: its lines are counted, its first row follows from
// the counts of the pieces before it, and its lines are parsed straight into its rows (too
// low a guess reads the pieces beyond it again). Each thread reads through one small buffer
// of its own: fresh memory costs more than reading. The outcome is the one of TWekTextFile's
// single-threaded scan: the file's last run of plain number lines of one width, followed by
// lines that are no such lines (at most kMaxRunTailBytes of them).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

struct TParallelTextOptions {
  uint64_t MinBytes = uint64_t{1} << 20;  // smaller files are read on one thread
  int32_t Threads = 0;                    // 0: one per core, at most kMaxTextThreads
  size_t PieceBytes = 0;                  // 0: chosen from the file size and the threads
  size_t FirstRows = 0;                   // rows allocated before reading; 0: from samples of the file
  size_t ScanBytes = 0;                   // read at a time by the scans on one thread; 0: 1 MiB
};

inline constexpr int32_t kMaxTextThreads = 8;

// The text after the last run that the run may be followed by (the end of a data block, blank
// lines): longer tails are left to the tokeniser with the whole file.
inline constexpr uint64_t kMaxRunTailBytes = uint64_t{1} << 20;

// The values of a line when it is a plain number line; false for any other line.
using TPlainLineReader = bool (*)(std::string_view Line, std::vector<double>& Out);

// The last run of plain number lines of a file.
struct TNumberRun {
  std::vector<std::vector<double>> Columns;  // Width columns of Rows numbers
  size_t Width = 0;
  size_t Rows = 0;
  uint64_t Start = 0;      // offset of the run's first line
  uint64_t Cut = 0;        // offset after the run's first HeadRows lines
  uint64_t TailStart = 0;  // offset of the lines after the run
  size_t TailLines = 0;    // lines after the run
  uint64_t LastStart = 0;  // offset of the run's last line
  uint64_t EndStart = 0;   // offset of the run's line before its last one
  size_t LineCount = 0;    // lines of the file
};

enum class TParallelRead {
  Taken,  // Run holds the run (more than HeadRows rows)
  NoRun,  // the file ends in no such run: the single-threaded scan would find none either
  Retry,  // not decided here (memory, threads): scan on one thread
};

// Threads used for a file of Bytes bytes.
int32_t TextThreadCount(const TParallelTextOptions& Options, uint64_t Bytes);

// Runs Job(0) .. Job(Count - 1) on up to Threads threads (0: one per core, at most
// kMaxTextThreads), the calling one among them; a single job runs on the calling thread alone.
// An abort polled for on the calling thread between its jobs is raised once all have ended.
// Job must not throw.
void ForEachOnThreads(size_t Count, int32_t Threads, const std::function<void(size_t)>& Job);

// Runs before the last one are taken from this many rows on: shorter ones cost less to
// tokenise than to keep apart.
inline constexpr size_t kMinEarlierRunRows = 64;

// Looks for the run in the first Size bytes of the file Path. Lines end at LF (a CR before
// it is dropped); a line is plain when Read takes it with the run's width, at most MaxWidth.
// With Earlier, the runs of that width before it of at least kMinEarlierRunRows rows (the
// curves of a file before its last) are read too, in the order of the file; they are looked
// for from the first long streak of such rows in the file's first megabyte on.
// An abort polled for on the calling thread (see TAbortScope) stops all threads and is
// raised here.
TParallelRead ReadNumberRunParallel(const std::string& Path, uint64_t Size, const TParallelTextOptions& Options,
                                    TPlainLineReader Read, size_t HeadRows, size_t MaxWidth, TNumberRun& Run,
                                    std::vector<TNumberRun>* Earlier = nullptr);

}  // namespace kelo
