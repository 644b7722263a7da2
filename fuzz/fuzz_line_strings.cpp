// Import control files and text data files, line by line through the tokeniser,
// then the block and data-set walks over the tokenised lines.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "transfer/core/line_strings.h"

using namespace kelo;

// Cuts the input into lines, splits these at semicolons and tokenises them in order, handing the
// date settings and block state of each line to the next. Every line is queried through its
// accessors, then stored for the walks that need the whole list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStringVector raw;
  size_t start = 0;
  // Running to i == size() closes the last line without a newline: "a\nb" gives two lines, "a\n"
  // gives "a" and an empty one.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      raw.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  const TStringVector lines = SplitAtSemicolons(raw);
  std::vector<TWekLineStrings> tokenised;
  TWekDateSettings date;
  TWekBlockStrings block;
  TWekBlockSet carried = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    TWekLineStrings l(static_cast<int32_t>(i));
    l.SetDateSettings(date);
    l.SetBlockState(block, carried);
    try {
      l.Tokenise(lines[i]);
    } catch (const Exception&) {
    }
    // Taken even after Tokenise has thrown, so the next line starts from whatever state this one
    // reached.
    date = l.GetDateSettings();
    block = l.GetBlockStrings();
    carried = l.CarriedBlocksAfter();
    l.TextItems();
    for (int32_t c = -2; c < 4; ++c) {
      l.ColumnValue(c, true);
      l.ColumnTextEquals(c, "x");
      l.ColumnInDateRange(c, TRange{0, 50000});
      l.IsDateTimeColumn(c);
    }
    l.ColumnsNumeric(0, 3);
    // Separate try blocks let every conversion run, though a line that suits one may make another
    // throw.
    try { l.ValueInteger(); } catch (const Exception&) {}
    try { l.ValueFlag(); } catch (const Exception&) {}
    try { l.ValueWord(); } catch (const Exception&) {}
    try { l.ValueUnits(); } catch (const Exception&) {}
    try { l.ValueAxisType(); } catch (const Exception&) {}
    try { l.ValueDisplayType(true); } catch (const Exception&) {}
    try { l.Commands(); } catch (const Exception&) {}
    l.ValueRange();
    l.ValueTextNoBraces();
    // Moving comes last because l must not be queried afterwards.
    tokenised.push_back(std::move(l));
  }
  int32_t s = 0, e = 0;
  FindBlock(1 << bm_AbscStart | 1 << bm_AbscEnd, tokenised, s, e);
  FindBlock(1 << bm_DataStart, tokenised, s, e);
  MarkDataSetBreaks(tokenised);
  return 0;
}
