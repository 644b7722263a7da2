#pragma once
// Log files (one curve per line: a date, a time, then the values) read without a line object
// per line. The rows are the lines at the end of a file that the tokeniser would read as
// exactly <date> <time> <numbers...>; everything before them is tokenised as usual, so the
// date settings in force at the rows and the file's head come out as for the whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/core/vocabulary.h"

namespace kelo {

// Consecutive lines at the end of a file's last block, each a date, a time and numbers.
struct TWekLogRows {
  int32_t FirstLineId = 0;     // line number of the first row; the rows follow one another
  int32_t TailLines = 0;       // line objects of the block after the rows (blank lines)
  std::vector<double> Dates;  // date plus time of each row, joined as the tokeniser joins them
  // The numbers of each row, NaN where the line holds "nan" or "inf". A row's array becomes
  // its curve's values when the curve takes all of them.
  std::vector<std::vector<double>> Values;
  std::vector<int64_t> NanRows;  // the rows holding a NaN, ascending
  size_t Count() const { return Dates.size(); }
  void Clear() { *this = TWekLogRows(); }
};

// Reads a line as the tokeniser reads it when it holds nothing but a date, a time and numbers
// separated by blanks.
class TWekLogLineReader {
 public:
  explicit TWekLogLineReader(const TWekDateSettings& Settings) : FSettings(Settings) {}

  // True when the tokeniser reads Line (without its line end) as a date, a time and numbers
  // (at least one): Date is then the joined date and time, the numbers are appended to Out
  // (NaN for "nan" and "inf"). Only lines of printable bytes with blanks or tabs between
  // items and a digit first are taken, with nothing that quotes, comments, brackets,
  // semicolons, commas or equals signs give a meaning. False for any other line; Out may then
  // hold part of the line's numbers.
  bool Read(std::string_view Line, double& Date, std::vector<double>& Out);

 private:
  bool ReadDate(std::string_view Item, double& Date);

  TWekDateSettings FSettings;
  // Log lines repeat their date: the last date item and what it read as.
  std::string FLastDate;
  bool FLastDateOk = false;
  double FLastDateValue = 0.0;
};

}  // namespace kelo
