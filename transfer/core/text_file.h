#pragma once
// Text measurement files: the text is cut into lines, the import control file and
// the file's own settings are applied, the lines are tokenised and split into data
// blocks. Each block becomes a text data set that reads its abscissa and value
// columns in one of four layouts: several columns, a single column, a separate
// abscissa block, or a log file (one curve per line).
#include <cstdint>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transfer/core/text_log_fast.h"
#include "transfer/core/data_set.h"
#include "transfer/core/spice_export.h"
#include "transfer/core/text_parallel.h"

namespace kelo {

class TWekDataSetText;

// What the lines of a text may take: kTextImportFactor times the text's bytes and kTextImportBase
// more; what its curves may take: kCurveImportFactor times and kTextImportBase more. A text whose
// lines or curves would need more (one line of a hundred million short words, each a line of its
// own; a row of a million columns, each a curve) is refused before they are made, with a message
// that says what there is too much of: such texts took hundreds of times their size and ended
// without memory. (A curve takes some 2 KB in its graph: a log file of a million dated rows, each
// a curve of its own, takes 25 to 40 times its size in its graph.)
constexpr uint64_t kTextImportFactor = 20;
constexpr uint64_t kCurveImportFactor = 64;
constexpr uint64_t kTextImportBase = uint64_t{256} << 20;
uint64_t TextImportAllowance(uint64_t TextBytes, uint64_t Factor = kTextImportFactor);
// What a curve of an import takes besides its values, in its data set and in its graph (the
// curve object, its legend, history and information texts).
constexpr uint64_t kImportCurveBytes = 2048;
// What the tokenised lines of a text take at most, by its lines, items and bytes: a line object
// and its allocation, some 24 bytes an item (a number's value and place), the text twice.
uint64_t TokenisedTextBytes(uint64_t Lines, uint64_t Items, uint64_t Bytes);

// The curves the blocks of one text made so far, against the text's allowance.
struct TTextImportBudget {
  uint64_t TextBytes = 0;
  uint64_t Taken = 0;
  int64_t Curves = 0;
};

class TWekTextFile {
 public:
  TWekTextFile(const TWekImportCtrlFiles* Files, bool ParamsOnly);
  ~TWekTextFile();

  // Reads the whole file; its size is checked against the memory limit first.
  void LoadFromFile(const std::string& FileName);
  void LoadFromText(std::string_view Text);  // clipboard text
  // Bytes up to the first zero byte.
  void LoadFromStream(std::vector<char>&& Stream);
  void LoadFromString(std::string&& Text);

  // Moves the line objects of block Block (block 0 in parameters-only mode) into List.
  void TakeBlockLines(int32_t Block, std::vector<TWekLineStrings>& List);
  // The same into a data set, with the directly read rows when Block is the last block.
  void TakeBlock(int32_t Block, TWekDataSetText& Set);
  int32_t BlockCount = 0;

  std::unique_ptr<TWekCtrlImport> Settings;
  TWekTextLines Lines;
  // The headings above data lines after the first run of them (ReadLaterHeadings): blocks
  // after the first take theirs.
  std::vector<THeadingKind> BlockHeadings;
  // The title of each block where a file of several blocks gives each its own ("# Woofer" above
  // one, "# Tweeter" above the next); empty otherwise.
  std::vector<std::string> BlockTitles;
  std::vector<TWekLineStrings> LineObjects;
  std::vector<int32_t> LineBlocks;  // block number of each line object
  // Rows of a log file read directly (see TWekLogRows); they go to the last block.
  TWekLogRows LogRows;

  // Runs of plain number lines (the file's last run, and the long runs before it where each
  // stands in a block of its own: the curves of a text export) are read straight into
  // columns without line objects. Of each run, the first Skip rows are line objects as well (of
  // block Block, the last one the line with id AfterLine), and so are its rows from End on: the
  // rows between come right after that line.
  struct TFastRun {
    std::vector<std::vector<double>> Columns;  // Width columns
    int32_t Width = 0;
    int32_t Skip = 0;
    size_t End = 0;
    int32_t AfterLine = -1;
    int32_t Block = -1;
  };
  bool FastNumberLines = true;
  std::vector<TFastRun> FastRuns;  // in the order of the file
  // The width of the last run read directly; 0 when none is.
  int32_t FastWidth() const { return FastRuns.empty() ? 0 : FastRuns.back().Width; }
  // Large files look for those lines on several threads (tests set small pieces and force threads).
  TParallelTextOptions Parallel;

 private:
  bool TryFastLoad(std::istream& In, uint64_t Size, const std::string& FileName);
  // Fills BlockTitles from the titles of the runs of head lines (ReadBlockTitles); a file of one
  // block from the name of its measurement (ReadMeasurementName).
  void TitleBlocks(const std::vector<std::pair<int32_t, std::string>>& Titles, const std::string& Measurement = {});
  // A file of one line whose comma-text items end in many plain numbers: those as a run of rows.
  bool TryFastSingleLine(std::istream& In, uint64_t Size);
  // Once the text around runs of rows is interpreted: whether the rows of each run (RunLines of
  // Width numbers, the first kTokenisedRunLines ending with line AnchorId) can be read directly,
  // each run in a block of its own; its block then.
  bool RunAdoptable(size_t Width, size_t RunLines, int32_t AnchorId, int32_t& Block) const;
  // The same for one run; if it can, its rows (Cols) become a run of FastRuns.
  bool AdoptRun(std::vector<std::vector<double>>&& Cols, size_t Width, size_t RunLines, int32_t AnchorId);
  // The text around Runs (those before the last in the order of the file) tokenised and the
  // runs adopted; false, with nothing adopted, when any of them cannot be read directly.
  bool LoadAroundRuns(std::istream& In, uint64_t Size, std::vector<TNumberRun>& Runs);
  // Fresh settings of the same source, no lines: after a fast attempt that gave way.
  void StartOver();
  // Whether the data set of the block of line object Anchor reads its data lines from a range
  // that holds Anchor and the lines after it (see TryFastLoad).
  bool RunInDataRange(size_t Anchor) const;
  void SetText(std::string_view Text, bool CommaSplitSingleLine);
  // Lines from the lines of a text, prepared as a whole. Parts: the text around runs read
  // directly, the lines of each part after the first numbered as if the Skipped[k] lines of the
  // run before it stood there. The id of the last line of each part but the last.
  std::vector<int32_t> SetLines(std::vector<TStringVector> Parts, const std::vector<int32_t>& Skipped);
  void Interpret();
  // An LTspice export: its runs' step lines title the blocks, each under the export's heading.
  void NameSpiceRuns(const std::vector<std::pair<int32_t, std::string>>& Steps);
  bool FParamsOnly;
  TSpiceExport FSpice;
  std::set<int32_t> FTaken;  // blocks whose lines were handed out
  bool TryLogFastLoad(std::istream& In, uint64_t Size);
  // The blocks' data sets count their curves here (TakeBlock hands it on).
  std::shared_ptr<TTextImportBudget> FBudget = std::make_shared<TTextImportBudget>();
};

class TWekDataSetText : public TWekDataSetBase {
 public:
  TWekDataSetText(const TWekImportCtrlFiles* Files, int32_t BlockNo);

  void ParseSettings();
  bool HasAbscissaIdentifiers() const { return (IdentifierFlags & 1) != 0; }
  bool HasDataIdentifiers() const { return (IdentifierFlags & 4) != 0; }
  void ReadTextData();

  void ReadSeparateAbscissa();
  void ReadColumns();
  void ReadSingleColumn();
  // A file of one number a line that no setting says more of: its samples, over their index or
  // over the time the head's sampling gives.
  bool ReadsSamples() const;
  void ReadSamples();
  void ReadLogFile();
  // Leaves out value columns that repeat the abscissa, a last column headed as group delay or
  // coherence, and a coherence without a heading.
  // The period of the repeated abscissae it left out: 2 where the columns were pairs of
  // abscissa and value, 3 for triples (abscissa, level, phase), else 0.
  int32_t LeaveOutColumnsOfNoCurve();
  // Whether the last of three value columns without a heading is a trace's coherence.
  bool UnheadedCoherenceLast() const;
  // Leaves out a first column of point numbers that the heading names ("No.,Freq(Hz),SPL(dB)"):
  // the column after it is the abscissa.
  void LeaveOutIndexColumn();
  // Last value columns holding no value at all ("N/A", "nan" in every row) are left out.
  void LeaveOutLastColumnsWithoutValues();
  // A simulator's columns of several quantities side by side under one heading ("SPL (dB)",
  // "Ze (ohms)", "Xd (mm)", "Phase (deg)"): a data set for each level and each impedance, with
  // its phase, the columns of other quantities left out. Whether it split them so.
  bool SplitQuantities();
  // Directivity indices beside levels over one frequency ("ER DI", "SP DI" of a CEA2034 table):
  // differences of levels, in dB of no level type, as a data set of their own.
  void SplitDirectivityIndices();

  uint8_t IdentifierFlags = 0;
  std::vector<TWekLineStrings> LineObjects;
  // The text's allowance, shared by its blocks: ReadTextData refuses curves beyond it.
  std::shared_ptr<TTextImportBudget> Budget;
  // Rows read directly (see TWekTextFile); they become the arrays themselves when the
  // block holds no other data lines.
  std::vector<std::vector<double>> FastColumns;
  int32_t FastWidth = 0;
  int32_t FastSkip = 0;
  size_t FastEnd = 0;
  int32_t FastAfterLine = -1;
  TWekLogRows LogRows;
  // Groups of columns with abscissae of their own ("X,Y,X,Y" of digitised curves, "Frequency",
  // level, "Frequency", level of measurements at other frequencies), or a spreadsheet's columns
  // that end apart: ReadTextData keeps the first group and leaves each further one here as a
  // data set of its own, read, not finished.
  std::vector<std::unique_ptr<TWekDataSetText>> SplitOff;

 private:
  // The data range [First, Last] of the block; raises for broken identifiers.
  void DataRange(int32_t& First, int32_t& Last) const;
  // Removes and frees the lines of [First, Last] that pass Keep == false.
  template <class Pred>
  void RemoveLines(int32_t First, int32_t Last, Pred Remove);
  int32_t LineNoOf(int32_t Index) const;
  // Whether the data lines of [First, Last] are exactly the rows of FastColumns that are line
  // objects: those before FastSkip, the last of them line FastAfterLine, then those from FastEnd.
  // In Mode (0 AutoAbsc, 1 FirstDelta, 2 JustAbsc), from the data lines after line AfterLine.
  void ReadSingleColumn(int32_t Mode, int32_t AfterLine);
  // A list of settings is no response: rows numbered 1, 2, 3 ... (or from 0) that each hold
  // words after their number ("1 True Auto PK 546.0 -18.10", "4 True Auto None"), other than
  // units, raise an error that says so. Not where settings or a control file say how to read.
  void RefuseListOfSettings(int32_t First, int32_t Last) const;
  bool TokenisedRowsMatchFastColumns(int32_t First, int32_t Last, size_t FastBegin, size_t FastEnd) const;
  // The column heading's names of the value columns, when the block's values begin right under
  // it (FirstDataLine) in rows of Width items.
  void NameColumnsFromHeading(int32_t FirstDataLine, int32_t Width);
  // The period of the groups of columns that each bring their own abscissa (2 or 3), else 0.
  int32_t OwnAbscissaPeriod() const;
  void SplitOwnAbscissae(int32_t Period);
  // Columns that end apart (cells left empty above or below the others'): one data set each.
  bool ColumnsEndApart() const;
  void SplitColumns();
  // Groups of the block's columns, each an abscissa with its value columns, as data sets: the
  // first this one, the others in SplitOff; a group's name names its curve (by heading when Named).
  struct TColumnGroup {
    const std::vector<double>* X = nullptr;
    std::vector<const std::vector<double>*> Values;
    std::string Name;
    bool Named = false;
  };
  void SplitGroups(const std::vector<TColumnGroup>& Groups);
  // Cells that rows leave empty become invalid (a spreadsheet's empty cells), or 0 (the cells
  // after a row's last one).
  void ResolveMissingCells(bool Invalid);
  // The layouts of ReadTextData.
  void ReadLayout();
  // Counts the curves read (those split off too) against Budget; raises beyond it.
  void TakeFromBudget();
  bool FSepAbscissaRead = false;
  bool FUnderHeading = false;  // the block's values begin under the column heading
  bool FPositioned = false;    // some row left a cell empty, the cells after it kept their columns
  bool FMissingCells = false;  // some row left a cell empty or ended before the others
};

// The data sets of every block of a loaded text file: settings inherited from the file,
// lines taken over, values read, cleaned and completed. Without ReadValues only the settings
// and parameters of each block are read.
std::vector<std::unique_ptr<TWekDataSetText>> ReadTextDataSets(TWekTextFile& File, bool ReadValues = true);

// Whether a file begins with the byte-order mark of UTF-16 (Windows tools write text so); such
// files are text though half their bytes are zero.
bool IsUtf16TextFile(const std::string& FileName);

}  // namespace kelo
