#pragma once
// Imported data sets: the numbers read from one data block (abscissa and value
// columns) with the block's import settings. Readers allocate the arrays once at
// the size they computed; Finish cleans them in place (invalid points out, sorted,
// repeated abscissas merged) and Convert lets the settings complete themselves
// from the data. CurveValue gives the value a graph shows, with the import's
// phase, scaling, level and formula conversions applied.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/core/ctrl_import.h"
#include "transfer/core/large_array.h"

namespace kelo {

class TNumParser;

class TWekDataSetBase {
 public:
  TWekDataSetBase(int32_t FileType, int32_t BlockNo, const TWekImportCtrlFiles* Files);
  virtual ~TWekDataSetBase();
  TWekDataSetBase(const TWekDataSetBase&) = delete;
  TWekDataSetBase& operator=(const TWekDataSetBase&) = delete;

  // Storage. Both check the memory limit before and after allocating; "Out of memory" when
  // the allocation fails.
  // Without Fill the abscissa stays empty with room for N: the caller gives it N values.
  void AllocAbscissa(int64_t N, bool Fill = true);
  // Without Fill the K columns stay empty: the caller gives each Capacity values.
  void AllocColumns(int64_t K, bool Fill = true);
  void FreeArrays();
  void AddCurveName(const std::string& Text) { CurveNames.push_back(Text); }
  void AddCurveName(std::string&& Text) { CurveNames.push_back(std::move(Text)); }
  // The name of curve Index: from CurveNames, after those from DatedCurveNames.
  std::string CurveName(int32_t Index) const;
  // The legend the settings give curve Index: its own of a legend line that names every curve of
  // the set, else the one legend of them all.
  std::string LegendOfCurve(int32_t Index) const;
  // The name the column heading gives curve Index (the heading of its first column); empty
  // where it gives none, or where it gives two curves the same name.
  std::string HeadingName(int32_t Index) const;
  // After ColumnNames changed: which of its names tell the curves apart.
  void CheckColumnNames();

  // Values
  int32_t NumberOfCurves() const;  // "No data-values found." without columns
  double AbscissaAt(int32_t I) const;
  double ScaledValue(int32_t Point, int32_t Column) const;
  TComplex CurveValue(int32_t Point, int32_t Curve);
  TRange AbscissaRange() const;
  // Ranges over points 1..PointCount-1 (point 0 left out) of columns 0 and 1.
  void ValueRanges(TRange& First, TRange& Second) const;

  // Curve identifiers: the settings' identifier list, one for all curves or one per curve.
  // Whether the two sets may share one graph: same scaling domain, same x axis, overlapping
  // abscissa ranges (or this set split off Other's table).
  bool CanShareGraph(const TWekDataSetBase& Other) const;
  int32_t IdentifierCount() const { return static_cast<int32_t>(CurveIds.size()); }
  std::string CurveIdentifierText(int32_t I) const;

  int32_t ParamCount() const { return Settings->Params->ValueSetCount(); }
  // Parameter formulas evaluated with the data file's name.
  void InitParams() { Settings->ParamsFromFileName(); }

  bool IsTextData() const { return Settings->FileInfoKind() == ft_Text; }
  bool IsInterfaceData() const { return Settings->IsInterface; }
  int32_t GraphType() const { return Settings->Graph.GraphType; }
  std::string GetGroupName() const { return Settings->Graph.Group; }

  virtual void Finish();
  virtual void Convert();

  // Cleaning steps (public for the readers that need them alone).
  int32_t RemoveInvalidPoints();
  void SortByAbscissa();

  std::unique_ptr<TWekCtrlImport> Settings;
  std::vector<double> Abscissa;
  std::vector<std::vector<double>> ValueColumns;
  // Columns that live in one shared block instead (a log file's rows, each a curve of few
  // points: an array each would cost more than reading them): when ColumnBase is set, column
  // c is the Capacity numbers from ColumnBase + c * Capacity, in ColumnBlock.
  TNumberBlock ColumnBlock;
  double* ColumnBase = nullptr;
  // Column C in either form.
  std::span<double> Column(int32_t C) {
    const size_t c = static_cast<size_t>(C);
    return ColumnBase ? std::span<double>(ColumnBase + c * static_cast<size_t>(Capacity), static_cast<size_t>(Capacity))
                      : std::span<double>(ValueColumns[c]);
  }
  std::span<const double> Column(int32_t C) const { return const_cast<TWekDataSetBase*>(this)->Column(C); }
  int32_t PointCount = 0;
  int32_t ColumnCount = 0;
  int32_t Capacity = 0;
  int32_t ColumnCapacity = 0;
  TStringVector CurveNames;
  // The curves after those of CurveNames are named by the text of a date, made only when the
  // name is asked for: a log file's rows are many curves of few points.
  std::vector<double> DatedCurveNames;
  // Names of the value columns from the column heading ("" where none), empty without heading.
  TStringVector ColumnNames;
  TStringVector CurveIds;
  // A block's own title in a file of several ("# Woofer"): it names the block's curves.
  std::string BlockTitle;
  bool KeepNonUniqueAbscissa = false;  // library data sets keep repeated abscissas
  // A set split off the set before it (a group of columns with its own abscissa): the curves
  // of one table stay in one graph, whatever their ranges.
  bool SplitFromPrevious = false;
  // Written by the graph creation: the value axis the set goes to (0 left, 1 right) and
  // whether the user left it out of the transfer.
  int32_t Side = 0;
  bool Skip = false;

 protected:
  // Adds a note to the report and as an informational message.
  void Note(const std::string& Text);

 private:
  // What one look through the arrays finds (each part only when asked for).
  struct TSurvey {
    int32_t FirstInvalid = -1;  // the first invalid point; PointCount for none
    bool Sorted = true;         // abscissas never fall
    int32_t LastSame = -1;      // the last point whose abscissa equals the next one's, -1 for none
  };
  TSurvey Survey(bool Invalid, bool Sorted, bool Same) const;
  int32_t RemoveInvalidFrom(int32_t First);
  // Points in order whose repeated abscissae lie, within the rounding of their printed digits,
  // on one even or geometric grid take the grid's values; false (nothing changed) otherwise.
  bool SpreadPrintedRepeats();
  void SortUnsorted();
  int32_t MergeFrom(int32_t Top);
  void Ranges(bool Abscissas, bool Values, TRange& Absc, TRange& First, TRange& Second) const;

  double ConvertPhase(double Phase, double X) const;
  TComplex CorrectComplexPhase(TComplex Z, double X) const;
  double ScaleValue(double V) const;
  TComplex ScaleComplex(TComplex Z) const;
  double LevelToLinear(double L) const;

  std::unique_ptr<TNumParser> FParser;
  bool FParserTried = false;
  // Whether the non-empty ColumnNames differ: of all columns, of the first columns of pairs.
  bool FDistinctColumnNames[2] = {false, false};
};

// A data set of a binary measurement file read through the reader library.
class TWekDataSetOldBin : public TWekDataSetBase {
 public:
  TWekDataSetOldBin(const TWekImportCtrlFiles* Files, const std::string& FileName);

  // Check code, values and set-up from the library.
  void ReadFromLibrary();
  void ReadValues();
  void ApplySetup();
  // The arrays from a data record; a frequency record whose first abscissa is exactly 0
  // drops that point.
  void FillFromRecord(const TReaderDataCopy& Data);
  // Clio sine files: only as many columns as the harmonics asked for in the preferences.
  void LimitHarmonicColumns();

  int32_t Domain = 0;
  int32_t CheckCode = 0;
};

// Not-a-number marker of the import (also any IEEE NaN counts as invalid).
bool IsInvalidImportValue(double V);
// The abscissa (sorted; each taken as X * Stretch + Shift when Scaled) rises in equal ratios
// over at least two octaves: a frequency axis of so many points per octave.
bool IsLogSpaced(std::span<const double> X, bool Scaled, double Stretch, double Shift);
// The abscissa (likewise) rises in equal steps.
bool IsEvenSpaced(std::span<const double> X, bool Scaled, double Stretch, double Shift);

// Files opened together read their levels alike: where the guess whether levels in dB of no
// named type are sound pressure levels fell apart for files of one layout whose levels overlap
// (a quiet directivity series, on axis above the threshold and to the rear below it), the
// loudest file decides for all, and the others are converted anew.
void GuessLevelsAlike(std::span<TWekDataSetBase* const> Sets);

// Count of curves of a list of data sets; stops quietly at the first failure.
int32_t TotalCurveCount(const std::vector<std::unique_ptr<TWekDataSetBase>>& List);
// Same point count and abscissas (6 significant digits) in all sets; raises naming the set.
void CheckCommonAbscissa(const std::vector<std::unique_ptr<TWekDataSetBase>>& List, int32_t& Points);
bool HaveCommonAbscissa(const std::vector<std::unique_ptr<TWekDataSetBase>>& List);
// The same over sets owned elsewhere.
void CheckCommonAbscissa(std::span<TWekDataSetBase* const> List, int32_t& Points);
bool HaveCommonAbscissa(std::span<TWekDataSetBase* const> List);

}  // namespace kelo
