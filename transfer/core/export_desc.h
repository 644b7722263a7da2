#pragma once
// Export descriptions: the settings object of one exported data set. It fills its
// keys from a curve, a group of curves or a contour (an abstract source, so that
// the graphs stay out of this layer), then appends the key lines that let the
// importer read the numbers back, and the number lines or binary blocks, to an
// export line list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "curvedata/model/vocabulary.h"
#include "foundation/core/types.h"
#include "transfer/core/ctrl_base.h"
#include "transfer/core/export_list.h"

namespace kelo {

class TCurveDataBase;


struct TExportAxisInfo {
  int32_t Units = ut_SCI;
  std::string Legend;
  TRange Range;
  int32_t ScaleType = st_Linear;
  int32_t BodeType = bt_Real;  // value axes: the display type they show
};

// What the descriptions read from the exported graph.
struct TExportGraphInfo {
  int32_t Kind = gk_Cartesian;
  std::string Caption;
  TExportAxisInfo XAxis;
  TExportAxisInfo YAxis;  // contour graphs
  TExportAxisInfo ZAxis;  // contour graphs; its BodeType is the contour's display type
  int32_t ParamAsYAxis = 0;
};

// The numbers and kind of one exported source: a curve (one column), or the curve list
// of a contour (one column per curve, all on one abscissa).
class TExportSource {
 public:
  virtual ~TExportSource() = default;
  virtual bool IsComplex() const = 0;
  virtual bool IsContPhase() const = 0;
  virtual std::string Legend() const = 0;
  virtual int32_t XUnit() const = 0;
  virtual int32_t YUnit() const = 0;
  virtual TDataKindRec DataKind() const = 0;
  virtual TCurveScalingRec Scaling() const = 0;
  // Contours: the y scaling of the list; false when there is none.
  virtual bool YScaling(TStretchShiftRec& Rec) const {
    (void)Rec;
    return false;
  }
  virtual int32_t ColumnCount() const { return 1; }
  virtual TCurveExtParamRec Params(int32_t Column) const = 0;
  virtual int32_t PointCount() const = 0;
  // The process window as an index range; false when it is not active.
  virtual bool ProcessWindowRange(int32_t& First, int32_t& Last) const = 0;
  virtual double Abscissa(int32_t Index, bool Unscaled) const = 0;
  // The value in DisplayType: Unscaled from the stored value, else with the curve scaling;
  // Continuous keeps a continuous phase.
  virtual TComplex Value(int32_t Index, int32_t Column, int32_t DisplayType, bool Unscaled,
                         bool Continuous) const = 0;
  // Count abscissas / values from First in one call, as Abscissa / Value give them one by
  // one (the binary export reads its numbers so); the defaults ask point by point.
  virtual void Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const;
  virtual void Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled,
                      bool Continuous, TComplex* Out) const;
  // Curves: the value axis the curve is drawn on.
  virtual TExportAxisInfo ValueAxis() const { return {}; }
  // The curve's legend line for the clipboard legend text; the legend by default.
  virtual std::string LegendLine() const { return Legend(); }
  // Sources of several columns (a contour's rows): each column's own name; none by default.
  virtual std::vector<std::string> ColumnLegends() const { return {}; }
};

// Both sources valid (two points at least), equal stored abscissas and x units.
bool ExportSameAbscissa(const TExportSource& A, const TExportSource& B);
// Equal complex and continuous-phase flags, data kind, x and y units.
bool ExportSameKind(const TExportSource& A, const TExportSource& B);

// A curve of the curve model as an export source.
class TExportCurveData : public TExportSource {
 public:
  TExportCurveData(const TCurveDataBase& Curve, std::string Legend, TExportAxisInfo ValueAxis = {});
  bool IsComplex() const override;
  bool IsContPhase() const override;
  std::string Legend() const override { return FLegend; }
  int32_t XUnit() const override;
  int32_t YUnit() const override;
  TDataKindRec DataKind() const override;
  TCurveScalingRec Scaling() const override;
  TCurveExtParamRec Params(int32_t Column) const override;
  int32_t PointCount() const override;
  bool ProcessWindowRange(int32_t& First, int32_t& Last) const override;
  double Abscissa(int32_t Index, bool Unscaled) const override;
  TComplex Value(int32_t Index, int32_t Column, int32_t DisplayType, bool Unscaled, bool Continuous) const override;
  // Straight from the curve's arrays where its scaling and display type leave the numbers as stored.
  void Abscissas(int32_t First, int32_t Count, bool Unscaled, double* Out) const override;
  void Values(int32_t First, int32_t Count, int32_t Column, int32_t DisplayType, bool Unscaled, bool Continuous,
              TComplex* Out) const override;
  TExportAxisInfo ValueAxis() const override { return FAxis; }
  std::string LegendLine() const override { return FLegendLine.empty() ? FLegend : FLegendLine; }
  void SetLegendLine(std::string Text) { FLegendLine = std::move(Text); }
  const TCurveDataBase& Curve() const { return FCurve; }

 private:
  const TCurveDataBase& FCurve;
  std::string FLegend, FLegendLine;
  TExportAxisInfo FAxis;
};

class TWekCtrlExportGraph;

class TWekCtrlExportBase : public TWekCtrlBase {
 public:
  TWekCtrlExportBase(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List);

  void SetSettings(const TExportSettingsRec& S) { Settings = S; }
  const TExportSettingsRec& GetSettings() const { return Settings; }

  virtual void ApplyBlockStrings();
  virtual void GetIndexRange(int32_t& First, int32_t& Last) const;
  virtual double GetAbscissa(int32_t Index) const;
  virtual void GetValue(int32_t Index, int32_t Column, TComplex& Pair) const;
  // Count numbers from First in one call, as GetAbscissa / GetValue give them.
  virtual void GetAbscissas(int32_t First, int32_t Count, double* Out) const;
  virtual void GetValues(int32_t First, int32_t Count, int32_t Column, TComplex* Out) const;
  virtual void Prepare();

  bool IsStreamFormat() const { return Settings.Format == ef_Stream; }
  bool IsMatLabFormat() const { return Settings.Format == ef_MatLab; }
  bool IsPlainFormat() const { return Settings.Format == ef_Plain; }
  // Two numbers a point / a phase among them (after Prepare).
  bool DataIsComplex() const { return FComplex; }
  bool DataHasPhase() const { return FHasPhase; }
  // The display type the numbers are written in (after Prepare).
  int32_t ExportBodeType() const { return FBodeType; }
  const TExportSource* Source() const { return FSource; }

  // Marks the keys Before writes that a reader would otherwise carry over into this set (the
  // sets of one file inherit the keys of the sets before them).
  void RestateKeysOf(const TWekCtrlExportBase& Before);

  void WriteHeaderKeys();
  void WriteGraphKeys();
  void WriteDataKeys();
  void WriteScalingKeys();

  // The line of a key as the format writes it; empty when the key is not marked.
  std::string KeyLine(int32_t Key) const;
  std::string KeyValueText(int32_t Key) const;

  TExportSettingsRec Settings;
  std::string SourceDesc, Author, Version, Comment1, Comment2;

 protected:
  void PrepareCommon();
  void PrepareData();
  void PrepareScalingPairs();
  void PrepareScaling(const TCurveScalingRec& S);
  void MarkKey(int32_t Key) { SetKeyState(Key, ks_Export); }
  void WriteSetKeys(std::initializer_list<int32_t> Keys);
  // Writes one data set of Columns (sources of one abscissa) in every format.
  void WriteColumns(const std::vector<const TWekCtrlExportBase*>& Columns);
  // Significant digits for the abscissas of points First..Last in text (at least NumPrec):
  // an evenly spaced axis with those it reads back exactly from.
  int32_t AbscissaDigits(int32_t First, int32_t Last) const;
  void WriteParamLines(const TWekParamObj& P);

  TWekExportList* FList;
  const TExportGraphInfo* FGraph;
  const TExportSource* FSource = nullptr;
  // Names of the columns, written as one legend line of several names; empty: Data.Legend alone.
  std::vector<std::string> FColumnLegends;
  bool FComplex = false, FHasPhase = false;
  int32_t FBodeType = bt_Real;
};

class TWekCtrlExportGraph : public TWekCtrlExportBase {
 public:
  TWekCtrlExportGraph(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List,
                      const TExportSource* Curve);
  void Prepare() override;

  void WriteParamKeys();
  void WriteGroupParamKeys(const std::vector<TWekCtrlExportGraph*>& Group);
  void WriteCurveData();
  void WriteGroupData(const std::vector<TWekCtrlExportGraph*>& Group);
  void WriteCurveKeys() {
    WriteDataKeys();
    WriteScalingKeys();
    WriteParamKeys();
  }
  void WriteGroupKeys(const std::vector<TWekCtrlExportGraph*>& Group) {
    WriteDataKeys();
    WriteScalingKeys();
    WriteGroupParamKeys(Group);
  }

  int32_t AbscGroup = 0;
  int32_t KindGroup = 0;
};

class TWekCtrlExportContour : public TWekCtrlExportBase {
 public:
  TWekCtrlExportContour(const TExportGraphInfo* Graph, int32_t SetNo, TWekExportList* List,
                        const TExportSource* CurveList);
  void Prepare() override;
  // A contour's curve list is shared with other threads: each read holds the program-wide lock.
  double GetAbscissa(int32_t Index) const override;
  void GetValue(int32_t Index, int32_t Column, TComplex& Pair) const override;
  void GetAbscissas(int32_t First, int32_t Count, double* Out) const override;
  void GetValues(int32_t First, int32_t Count, int32_t Column, TComplex* Out) const override;

  void WriteContourParamKeys();
  void WriteContourData();
  void WriteContourKeys() {
    WriteDataKeys();
    WriteScalingKeys();
    WriteContourParamKeys();
  }
};

// "major.minor.release bbuild" of this program.
std::string ExportProgramVersion();

}  // namespace kelo
