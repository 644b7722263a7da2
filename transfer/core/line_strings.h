#pragma once
// The line tokeniser of import control files, of settings embedded in data files
// and of text data files: one line becomes its kind, its key of the keyword
// table with the value items, and the numbers, dates and times of the items,
// each tied to its column.
//
// Items are kept as spans of one text buffer and values in a flat array, so that
// a line object can be reused line after line without allocating.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/core/keywords.h"
#include "transfer/core/vocabulary.h"

namespace kelo {

// Item kinds.
enum : uint32_t {
  ik_None = 0,
  ik_Text = 3,
  ik_KeyText = 5,
  ik_Formula = 8,
  ik_Number = 9,
  ik_Date = 11,
  ik_Time = 12,
  ik_DateTime = 13
};

// Line flags.
enum : uint32_t {
  lf_Empty = 0x1,
  lf_Comment = 0x2,
  lf_HasText = 0x8,
  lf_FirstIsText = 0x10,
  lf_Key = 0x20,
  lf_Marker = 0x40,
  lf_Break = 0x80,
  lf_Formula = 0x100,
  lf_HasNumbers = 0x200,
  lf_HasInvalid = 0x400,
  lf_HasDates = 0x800,
  lf_HasTimes = 0x1000,
  lf_HasDateTimes = 0x2000,
  lf_FirstIsNumber = 0x4000,
  lf_FirstIsInvalid = 0x8000,
  lf_FirstIsDate = 0x10000,
  lf_FirstIsTime = 0x20000,
  lf_FirstIsDateTime = 0x40000
};

// Block markers (bit numbers of the marker sets).
enum : int32_t { bm_AbscStart = 0, bm_AbscEnd = 1, bm_DataStart = 2, bm_DataEnd = 3 };
using TWekBlockSet = uint8_t;

// Longest formula text taken from a data or control file.
constexpr size_t MaxImportFormulaLength = 4096;

struct TWekStringAttachment {
  uint32_t Kind = ik_None;
  int32_t Column = 0;
};

// 16 bytes: a tokenised file keeps one per number.
struct TWekNumValue {
  double Value = 0.0;
  int32_t Column = 0;
  uint16_t Kind = ik_Number;
  bool Invalid = false;
};

// Key prefix and the four block-marker texts (abscissa start, end, data start, end).
struct TWekBlockStrings {
  std::string Prefix;
  std::array<std::string, 4> Markers;
  friend bool operator==(const TWekBlockStrings&, const TWekBlockStrings&) = default;
};

class TWekLineStrings {
 public:
  explicit TWekLineStrings(int32_t LineId = 0);

  void SetDateSettings(const TWekDateSettings& S) { FDate = S; }
  const TWekDateSettings& GetDateSettings() const { return FDate; }
  void SetBlockState(const TWekBlockStrings& Strings, TWekBlockSet Carried);
  // The same without a copy: lines share their block strings until a key line changes them.
  void SetBlockState(std::shared_ptr<const TWekBlockStrings> Strings, TWekBlockSet Carried);
  const TWekBlockStrings& GetBlockStrings() const { return *FBlock; }
  const std::shared_ptr<const TWekBlockStrings>& SharedBlockStrings() const { return FBlock; }
  // The carried blocks for the next line: those carried in and found here, an end marker
  // closing its block.
  TWekBlockSet CarriedBlocksAfter() const;

  // Fills the object from one line. Raises "Formula is not permissible with this parameter
  // (%s)" for a formula on a key other than 86..91.
  void Tokenise(std::string_view Line, const TWekIntTokenTypeStrs& Keywords = ImportCtrlKeywords());
  void SetLineId(int32_t Id) { FLineId = Id; }

  int32_t LineId() const { return FLineId; }
  int32_t Key() const { return FKey; }
  uint32_t Flags() const { return FFlags; }
  TWekBlockSet MarkersFound() const { return FMarkersFound; }
  TWekBlockSet CarriedBlocks() const { return FCarried; }
  int32_t RawItemCount() const { return FRawCount; }
  // The cells of the line: its items, empty ones between separators counted, and an empty last
  // cell after a trailing separator.
  int32_t CellCount() const { return FRawCount + (FEmptyLastCell ? 1 : 0); }
  // Some cell of the line is empty.
  bool HasEmptyCells() const { return FEmptyLastCell || FRawCount > ItemCount(); }
  void SetBreak(bool On) { FFlags = On ? (FFlags | lf_Break) : (FFlags & ~lf_Break); }
  // Bytes the line takes: the object and the allocation of its items and values.
  size_t AllocatedBytes() const { return sizeof(*this) + FStore.AllocatedBytes(); }

  // Line queries
  bool IsEmpty() const { return (FFlags & lf_Empty) != 0; }
  bool IsComment() const { return (FFlags & lf_Comment) != 0; }
  bool IsKeyLine() const { return (FFlags & lf_Key) != 0; }
  bool IsGeneralKeyLine() const { return IsKeyLine() && FKey <= LastGeneralKey + 1; }
  bool IsDataKeyLine() const { return IsKeyLine() && FKey >= FirstDataKey; }
  bool HasKeyValue() const { return IsKeyLine() && FStore.ItemCount() != 0; }
  bool IsIdentifierLine() const { return IsKeyLine() && FKey == wk_Param_Identifier; }
  bool HasNumbers() const { return (FFlags & lf_HasNumbers) && FStore.ValueCount() != 0; }
  // A data line begins with a number or a date (a row of a dated table, with or without a
  // time of day), or holds date-times.
  bool StartsWithData() const {
    return (FFlags & lf_FirstIsNumber) || ((FFlags & (lf_HasDateTimes | lf_FirstIsDate)) && FStore.ValueCount() != 0);
  }
  bool HasInvalidValues() const { return (FFlags & lf_HasInvalid) && FStore.ValueCount() != 0; }
  bool HasDateValues() const {
    return (FFlags & (lf_HasDates | lf_HasTimes | lf_HasDateTimes)) && FStore.ValueCount() != 0;
  }
  bool HasFormula() const { return (FFlags & lf_Formula) && FStore.ItemCount() != 0; }
  bool IsBreak() const { return (FFlags & lf_Break) != 0; }
  bool HasMarker(int32_t I) const { return (FFlags & lf_Marker) && (FMarkersFound >> I & 1); }

  // Items
  int32_t ItemCount() const { return static_cast<int32_t>(FStore.ItemCount()); }
  std::string_view Item(int32_t I) const;  // EYDSystem 306 outside the items
  TWekStringAttachment Attachment(int32_t I) const;
  std::string TextItems() const;
  int32_t ColumnFromEnd(int32_t Column) const { return Column < 0 ? FRawCount + Column : Column; }

  // Values
  int32_t ValueCount() const { return static_cast<int32_t>(FStore.ValueCount()); }
  const TWekNumValue& Value(int32_t I) const;  // EYDSystem 61 outside the values
  void AddValue(uint32_t Kind, int32_t Column, bool Invalid, double Value);
  double ValueAt(int32_t I, bool NanAsNaN) const;
  double ColumnValue(int32_t Column, bool NanAsNaN) const;
  bool ColumnTextEquals(int32_t Column, std::string_view Text) const;
  bool ColumnInDateRange(int32_t Column, const TRange& Range) const;
  // A date-time or a date stands in the column.
  bool IsDateTimeColumn(int32_t Column) const;
  bool ColumnsNumeric(int32_t First, int32_t Count) const;

  // Key values (the value kinds of the keyword table); conversion errors raise.
  std::string ValueText() const;
  std::string ValueTextNoBraces() const;
  double ValueNumber() const;
  TRange ValueRange() const;
  int32_t ValueInteger() const;
  bool ValueFlag() const;
  char ValueChar(char Default) const;
  int32_t ValueWord() const;  // by the key's word set
  int32_t ValueAngularFormat() const;
  int32_t ValueUnits() const;
  int32_t ValueAxisType() const;
  int32_t ValueDisplayType(bool ForRealData) const;
  TWekCommands Commands() const;

 private:
  struct Item_ {
    uint32_t Offset = 0;
    uint32_t Length = 0;
    int32_t Column = 0;
    uint16_t Kind = ik_None;
    bool Quoted = false;
  };

  // Values, items and item texts of a tokenised line in one allocation: a head with the
  // counts, the values (TWekNumValue, handed out by reference), the items with offsets,
  // lengths and columns one, two or four bytes wide (as wide as the line needs), the texts.
  // A file of short lines keeps one per line: the narrow forms keep it small.
  class Store_ {
   public:
    Store_() = default;
    Store_(const Store_& O) { CopyFrom(O); }
    Store_& operator=(const Store_& O) {
      if (this != &O) CopyFrom(O);
      return *this;
    }
    Store_(Store_&& O) noexcept = default;
    Store_& operator=(Store_&& O) noexcept = default;
    void Assign(std::span<const TWekNumValue> Values, std::span<const Item_> Items, std::string_view Text);
    void Reset() { FMem.reset(); }
    size_t ValueCount() const { return Count(0); }
    size_t ItemCount() const { return Count(1); }
    std::span<const TWekNumValue> Values() const {
      if (!FMem) return {};
      const std::byte* p = FMem.get();
      if (Width() < 4) {
        uint16_t c;
        std::memcpy(&c, p + 2, sizeof c);
        return {reinterpret_cast<const TWekNumValue*>(p + 8), c};
      }
      uint32_t c;
      std::memcpy(&c, p + 4, sizeof c);
      return {reinterpret_cast<const TWekNumValue*>(p + 16), c};
    }
    Item_ ItemAt(size_t K) const;
    std::string_view Text() const;
    // Bytes of the allocation (0 without one).
    size_t AllocatedBytes() const;

   private:
    unsigned Width() const { return static_cast<unsigned>(FMem[0]); }
    size_t HeadSize() const { return Width() < 4 ? 8 : 16; }
    size_t ItemSize() const { return 3 * size_t{Width()} + 3; }
    size_t Count(int K) const {
      if (!FMem) return 0;
      if (Width() < 4) {
        uint16_t c;
        std::memcpy(&c, FMem.get() + 2 + 2 * K, sizeof c);
        return c;
      }
      uint32_t c;
      std::memcpy(&c, FMem.get() + 4 + 4 * K, sizeof c);
      return c;
    }
    void CopyFrom(const Store_& O);
    std::unique_ptr<std::byte[]> FMem;
  };

  // Where a line is built before it is stored: one per thread, reused line after line.
  struct Scratch_ {
    std::string Buf;  // item texts
    std::vector<Item_> Items;
    std::vector<TWekNumValue> Values;
    std::vector<std::string_view> Parts;  // of a tab field of blank-separated numbers
    std::string_view View(const Item_& It) const { return {Buf.data() + It.Offset, It.Length}; }
  };
  static Scratch_& TokeniseScratch();

  void TokeniseInScratch(std::string_view Line, const TWekIntTokenTypeStrs& Keywords);
  void Clear();
  void MatchMarkers(std::string& Line);
  void SplitInto(std::string_view Text, bool Tabs, int32_t FirstColumn);
  void ResplitSingleItem(bool LineHasTab);
  void ApplyTokeniserKey();
  // AllText: every item is text (a line of titles that begins with a number).
  void Classify(bool AllText = false);
  void JoinDatesAndTimes();
  std::string_view ItemView(const Item_& It) const { return {FStore.Text().data() + It.Offset, It.Length}; }
  Item_ ItemAt(size_t K) const { return FStore.ItemAt(K); }
  std::span<const TWekNumValue> Values() const { return FStore.Values(); }
  // The value of a column (values are in column order), or none.
  const TWekNumValue* ColumnEntry(int32_t Column) const;

  // Ordered without padding: a file keeps one object per line.
  std::shared_ptr<const TWekBlockStrings> FBlock;
  Store_ FStore;
  int32_t FLineId = 0;
  int32_t FKey = 0;
  uint32_t FFlags = 0;
  int32_t FRawCount = 0;
  TWekDateSettings FDate;
  TWekBlockSet FMarkersFound = 0;
  TWekBlockSet FCarried = 0;
  bool FFormulaSeen = false;
  bool FEmptyLastCell = false;
};

// ---- Line routines

// The preparation of a line before its split: outside double quotes "//" to the end and text
// between two "|" become blanks; control characters and bytes that form no UTF-8 character
// become blanks; a line break becomes ";" and ends a quote or comment. With TabsToBlanks, tabs
// outside quotes and comments become blanks too. The result is trimmed.
void CleanLine(std::string& Text, bool TabsToBlanks);
// Splits every line at ";" outside quotes and square brackets; a line whose first visible
// character is ";" stays whole.
TStringVector SplitAtSemicolons(const TStringVector& Lines);
TStringVector SplitAtSemicolons(TStringVector&& Lines);  // moves the lines it keeps whole
// Tables whose columns are separated by ";" (spreadsheets set to a decimal comma write them):
// with three or more rows of numbers split so, and a decimal comma in them or no key line in
// the text, the separators of those rows and of the heading right above them become tabs, so
// that the split at ";" leaves the rows whole and a decimal comma stays one number.
void SemicolonColumnsToTabs(TStringVector& Lines);
// A first line "sep=;" (also quoted, after a byte order mark), as spreadsheets write and read to
// name the column separator: the line is left blank (it is no key line), and a separator other
// than a comma or a blank becomes a tab outside double quotes in every line after it, so that
// a decimal comma stays one number as in tab columns.
void SeparatorHintToTabs(TStringVector& Lines);
// The minus sign U+2212 before a number ("\xE2\x88\x92" "12.5", as typeset tables and some
// spreadsheets write it) becomes "-".
void MinusSignsToHyphens(TStringVector& Lines);
// Rows of numbers written with Fortran's double-precision exponent ("0.12345678D+03",
// "1.5d-2") get the "E" that reads them.
void FortranExponentsToE(TStringVector& Lines);
// A row "20 65,5 143,2": plain numbers that blanks separate, some with a decimal comma, no
// decimal point anywhere. Where a text has three such rows, their blanks become tabs (a
// comma then is a decimal comma, as in tab columns).
bool IsBlankDecimalCommaRow(std::string_view Line);
void BlankDecimalCommaRowsToTabs(TStringVector& Lines);
// Rows of tab-separated columns whose numbers group their thousands ("1,034.91" or "1.034,91",
// as a scanner's exports write frequencies; or "1,250" beside "85.3", as a spreadsheet's
// formatted columns are copied): the mark that groups them in an item of the line, ',' or
// '.', else 0. Items are the tab fields, blanks around them taken off.
char GroupMarkOfTabRow(std::string_view Line);
// Where any tab row groups thousands so, every number of the tab rows written in groups of
// three digits with that mark loses the marks ("12,126" is twelve thousand there, not twelve,
// and "1,034.91" becomes "1034.91"; "1.034,91" becomes "1034,91"), so that each reads whole.
// Rows of numbers between commas or blanks lose the apostrophes that group thousands ("1'250.5").
void UngroupThousands(TStringVector& Lines);
// Whether a field holds a number whose thousands a blank groups ("1 250,5", "12 500"): in a tab
// row the tokeniser decides, by the rows around it, whether the blank parts two columns instead.
bool LooksBlankGrouped(std::string_view Field);
// The numbers of a tab field that blanks separate ("85.3 120" in "20\t85.3 120", as some
// tools write the columns after the first): true, with Parts, when the field holds two or
// more plain numbers and nothing else. A field of words ("Left SPL") stays one item.
bool SplitBlankSeparatedNumbers(std::string_view Field, std::vector<std::string_view>& Parts);
// Text that Windows tools write as UTF-16 (little or big endian) with a byte-order mark, in
// UTF-8 without the mark; false and Out untouched for bytes without such a mark. Unpaired
// surrogates become U+FFFD, zero characters are left out.
bool Utf16ToUtf8(std::string_view Bytes, std::string& Out);
bool HasUtf16ByteOrderMark(std::string_view Bytes);
// An end marker closes its block.
TWekBlockSet NormalizeBlockState(TWekBlockSet Set);
// The key of a first item: exact (any case) when it begins like a key; else, with a key prefix,
// the longest key that an item beginning with the prefix ends with. 0 when none.
int32_t IdentifyKeyword(std::string_view FirstItem, const TWekIntTokenTypeStrs& Keywords, std::string_view Prefix);

const TWekLineStrings* FindLineById(std::span<const TWekLineStrings> Lines, int32_t LineId);
// The abscissa block (with the abscissa start marker in Which) or the data block; -1 when not found.
void FindBlock(TWekBlockSet Which, std::span<const TWekLineStrings> Lines, int32_t& Start, int32_t& End);
// Sets the break flag on the line that ends each data set.
void MarkDataSetBreaks(std::span<TWekLineStrings> Lines);

}  // namespace kelo
