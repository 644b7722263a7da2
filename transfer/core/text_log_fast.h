#pragma once
// Log files (one curve per line: a date, a time, then the values) read without a line object
// per line. The rows are the lines at the end of a file that the tokeniser would read as
// exactly <date> <time> <numbers...>; everything before them is tokenised as usual, so the
// date settings in force at the rows and the file's head come out as for the whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transfer/core/large_array.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// The numbers of many rows in one block rather than an array per row: the rows' numbers follow
// one another from Block[First] on, row r holding Counts[r] of them (0 for a line that is no
// row). The room before First takes the curves of line objects that come before the rows.
struct TWekRowValues {
  TNumberBlock Block;
  size_t First = 0;
  std::vector<uint32_t> Counts;
  // Leaves out the first N rows.
  void DropFront(size_t N) {
    for (size_t r = 0; r < N; ++r) First += Counts[r];
    Counts.erase(Counts.begin(), Counts.begin() + static_cast<std::ptrdiff_t>(N));
  }
};

// Room kept at the front of the rows' dates for those of the few line objects before the rows,
// so that these go in without the array being made anew.
inline constexpr size_t kLogLeadRoom = 64;
// The most numbers kept room for before the rows' numbers for such line objects' curves.
inline constexpr size_t kLogLeadNumbers = size_t{1} << 16;

// How the rows of a log begin: a date item and a time item ("01.02.2024 10:00:00 1.5 ..."), one
// tab field of both ("01.02.2024 10:00:00<tab>1.5<tab>..."), or a date alone ("2024-02-01 1.5 ...").
enum class TWekLogRowForm : uint8_t { DateAndTime, DateTimeField, DateOnly };

// The items of a row before its numbers.
inline int32_t LogRowLead(TWekLogRowForm Form) { return Form == TWekLogRowForm::DateAndTime ? 2 : 1; }

// Consecutive lines at the end of a file's last block, each a date (and a time) and numbers.
struct TWekLogRows {
  int32_t FirstLineId = 0;     // line number of the first row; the rows follow one another
  int32_t TailLines = 0;       // line objects of the block after the rows (blank lines)
  std::vector<double> Dates;  // date plus time of each row, joined as the tokeniser joins them
  // The numbers of each row, NaN where the line holds a non-finite number ("nan", "-inf").
  // The blocks become the curves' values when each curve takes all numbers of its row.
  TWekRowValues Values;
  std::vector<int64_t> NanRows;  // the rows holding a NaN, ascending
  TWekLogRowForm Form = TWekLogRowForm::DateAndTime;  // of every row
  size_t Count() const { return Dates.size(); }
  void Clear() { *this = TWekLogRows(); }
};

// A month of the years 1 to 9999 with the date of its first day; Days is 0 for no month.
struct TWekLogMonth {
  int32_t Year = 0, Month = 0, Days = 0;
  double First = 0.0;
};

// Reads a line as the tokeniser reads it when it holds nothing but a date, a time and numbers
// separated by blanks (or the other forms of rows, one form a reader).
class TWekLogLineReader {
 public:
  explicit TWekLogLineReader(const TWekDateSettings& Settings, TWekLogRowForm Form = TWekLogRowForm::DateAndTime)
      : FSettings(Settings), FForm(Form) {}

  // True when the tokeniser reads Line (without its line end) as a row of the reader's form with
  // numbers (at least one): Date is then the joined date and time, the numbers are appended to Out
  // (NaN for non-finite numbers). Only lines of printable bytes with blanks or tabs between
  // items and a digit first are taken, with nothing that quotes, comments, brackets,
  // semicolons, commas or equals signs give a meaning. False for any other line; Out may then
  // hold part of the line's numbers.
  bool Read(std::string_view Line, double& Date, std::vector<double>& Out);
  // The same into at most Room numbers from Out on: Count is how many the line gave, or
  // SIZE_MAX when they would not fit (the result is then false).
  bool Read(std::string_view Line, double& Date, double* Out, size_t Room, size_t& Count);

 private:
  enum class TReadResult { Row, NoRow, TabFound };
  // Read with the line trimmed to [P, E), split at tabs or at blanks; TabFound when a line
  // read as with blanks holds a tab.
  TReadResult ReadItems(const char* P, const char* E, bool Tabs, double& Date, double* Out, size_t Room, size_t& Count);
  bool ReadDate(std::string_view Item, double& Date);
  // ReadDate for an item that may differ from the last plain date in its day alone; false
  // when it does not, with nothing read.
  bool ReadNextDay(std::string_view Item);
  // A time item after a date item as the tokeniser reads it; false for any other item.
  bool ReadTime(std::string_view Item, double& Time);

  TWekDateSettings FSettings;
  TWekLogRowForm FForm;
  // Log lines repeat their date, or its month: the last date item and what it read as, and
  // the month of the last plain date (see ReadPlainDate).
  TWekLogMonth FMonth;
  // Where the day stands in the last plain date of 8 to 16 bytes ({0, 0} for others), and the
  // bits of its two words (see ShortWords) that are not the day's.
  std::pair<size_t, size_t> FDay{0, 0};
  uint64_t FNotDay[2] = {0, 0};
  std::string FLastDate;
  bool FLastDateOk = false;
  bool FLastDatePlain = false;  // of a plain shape (see ReadPlainDate)
  double FLastDateValue = 0.0;
};

}  // namespace kelo
