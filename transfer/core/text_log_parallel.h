#pragma once
// Large log files read on several threads. The file is cut into pieces at byte offsets (a
// piece owns the lines that begin in it). A first pass finds the file's last run of lines
// that begin with a digit, as the single-threaded scan of TWekTextFile does; a second pass
// reads the run's lines from a given line on, each piece straight into its rows. Lines
// that begin with a digit are never keys, so every line of the run reads with the date
// settings in force at its start. Anything the threads cannot settle (memory, a file
// changed underneath, no threads) is left to the single-threaded reading.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transfer/core/text_log_fast.h"
#include "transfer/core/text_parallel.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// A log file's bytes per thread: below this, a thread costs more than it saves.
inline constexpr uint64_t kLogBytesPerThread = uint64_t{1} << 20;

// The lines of a run from a given line on, one entry per line.
struct TLogRunLines {
  // The numbers of each line that is a row (see TWekLogLineReader), none for any other line.
  TWekRowValues Values;
  std::vector<double> Dates;  // date plus time of each row
  // The lines that are no row (where the reading starts over), with the file offset of the
  // line after each. Ascending.
  std::vector<std::pair<size_t, uint64_t>> Marks;
  std::vector<size_t> NanLines;  // rows holding a NaN, ascending
  size_t Count() const { return Values.Counts.size(); }
  // The offset after line I (relative to the first line), which must be among Marks.
  bool OffsetAfter(size_t I, uint64_t& Offset) const;
};

class TLogParallelReader {
 public:
  TLogParallelReader(const std::string& Path, uint64_t Size, const TParallelTextOptions& Options);
  ~TLogParallelReader();
  TLogParallelReader(const TLogParallelReader&) = delete;
  TLogParallelReader& operator=(const TLogParallelReader&) = delete;

  // Whether the file is large enough for threads and open.
  bool Usable() const;

  enum class TFound { Run, NoRun, Retry };
  // The last run of lines that begin with a digit after blanks and tabs, with no blank
  // line among them and only blank lines after them: the offset of its first line, its
  // count of lines and the offset after its last line. NoRun when the file ends in no such
  // line; Retry when the threads cannot tell (the single-threaded scan decides).
  TFound FindRun(uint64_t& RunStart, size_t& RunLines, uint64_t& RunEnd);

  // The run's lines from line First of the run (at offset From) to its end, read with
  // Dates as rows of Form. False when the threads cannot do it (the single-threaded reading then does).
  // An abort polled for on the calling thread stops all threads and is raised here.
  // The numbers begin Room numbers into the block (room for the caller's own).
  bool ReadLines(size_t First, uint64_t From, const TWekDateSettings& Dates, TWekLogRowForm Form, size_t Room,
                 TLogRunLines& Out);

  struct TState;  // the file, the pieces and what the first pass found

 private:
  std::unique_ptr<TState> S;
};

}  // namespace kelo
