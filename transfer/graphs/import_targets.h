#pragma once
// Import targets: one graph that receives imported data sets. A target keeps only
// the graph's stamp and looks it up in the registry each time, so a graph closed
// in the meantime is simply not found and the operation does nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "transfer/graphs/create_graphs.h"  // the window callbacks and the graph factory

namespace kelo {

class TCurveDataGraph;
class TGraphLinkIDClass;
class TQGraph_Base;
class TQGraph_Curves;
class TWekCtrlImport;
class TWekDataSetBase;

// The identifier of curve Curve of a data set (its link text) resolved against the open graphs
// at the time of the call: true when a graph holds the link text, Id then names the curve (or
// curve list), the graph's stamp and its kind. False without an identifier or without a match.
// Raises "Number of curve-identifiers does not fit number of curves" for a count that fits
// neither one identifier for all curves nor one per curve.
bool ResolveCurveIdentifier(const TWekDataSetBase& DataSet, int32_t Curve, TGraphLinkIDClass& Id);

// "Imported from <source kind>", the first line of the history and information texts.
std::string ImportedFromLine(const TWekCtrlImport& Settings);

// CheckMemoryLimit(0) as curves are filled, once per 2^16 points (a curve counting 256 points
// besides its own): a look at what the allocator holds walks its free lists and can cost as
// much as filling thousands of small curves, so that a check per curve made imports of tens of
// thousands of curves crawl.
class TMemoryLimitPacer {
 public:
  void CurveFilled(int64_t Points);

 private:
  int64_t FPoints = 0;
};

// What the layout style of a graph says about one axis (0 x, 1 contour y, 2 left value,
// 3 right value, 4 contour or balloon value).
struct TWekAxisStyle {
  int32_t BodeType = 0;
  int32_t ScaleType = 0;
  TRange Range{0.0, 0.0};
  bool EnforceLegends = false;
  bool EnforceRanges = false;
};

// The rule every axis set from import settings follows: legend and units from the settings
// unless the style enforces its own; display and scale type and the range from the style when
// it enforces its default ranges, else from the settings. The chosen range is applied by the
// caller when it suits a linear scale; otherwise the axis is ranged from its data.
class TWekAxisRule {
 public:
  TWekAxisRule(TQGraph_Base& Graph, const TWekCtrlImport& Settings, int32_t Axis, int32_t GraphKind);
  void ApplyTexts() const;
  int32_t BodeType() const;
  int32_t ScaleType() const;
  // Empty (invalid) when nothing fits; see ChooseAxisRange.
  TRange ChooseRange(const TRange& DataRange) const;
  static bool Fits(const TRange& R);

  TWekAxisStyle Style;

 private:
  TQGraph_Base& FGraph;
  const TWekCtrlImport& FSettings;
  int32_t FAxis;
  int32_t FView;  // 0 x, 1 y, 2 value settings record
};

class TWekGraphBase {
 public:
  TWekGraphBase(bool ApplySettings, int64_t Stamp) : ApplySettings(ApplySettings), TargetStamp(Stamp) {}
  virtual ~TWekGraphBase() = default;
  TWekGraphBase(const TWekGraphBase&) = delete;
  TWekGraphBase& operator=(const TWekGraphBase&) = delete;

  // Appends without looking for an earlier entry; the set keeps its side (0 left, 1 right
  // value axis).
  void AddDataSet(TWekDataSetBase* DataSet);
  // The same, giving the set its side first.
  void AddDataSet(TWekDataSetBase* DataSet, int32_t Side);
  TQGraph_Base* FindGraph() const;
  TWekDataSetBase* FirstDataSet() const { return DataSets.empty() ? nullptr : DataSets.front(); }
  TWekDataSetBase* FindDataSetBySide(int32_t Side) const;
  bool ContainsDataSet(const TWekDataSetBase* DataSet) const;

  virtual void ApplyTitles(TQGraph_Base& Graph);
  virtual void ApplyXAxis(TQGraph_Base& Graph);
  virtual void Revert(bool Refresh) { (void)Refresh; }
  virtual void Release();
  virtual void ArrangeSides() {}
  virtual void Finish();
  virtual void Refresh() {}
  virtual void Fill() {}
  virtual void ShowParamDialog() {}
  virtual bool IsContour() const { return false; }
  virtual bool IsBalloon() const { return false; }

  bool ApplySettings;
  int64_t TargetStamp;
  std::vector<TWekDataSetBase*> DataSets;  // not owned
  TWekDataSetBase* Current = nullptr;

 protected:
  // The x range from the data when no chosen range fits.
  virtual void AutoXRange(TQGraph_Base& Graph);
};

// A curves graph: every curve of every data set becomes one curve on the left or
// right value axis, or refills the curve its identifier names in this graph.
class TWekGraph : public TWekGraphBase {
 public:
  TWekGraph(bool ApplyLeft, bool ApplyRight, int64_t Stamp);
  ~TWekGraph() override;

  void Revert(bool Refresh) override;
  void Release() override;
  // Acoustic levels go to the left value axis; right-side sets follow the left ones.
  void ArrangeSides() override;
  void Finish() override;
  void Refresh() override;
  void Fill() override;
  void ShowParamDialog() override;

  // A created or refilled curve; a refilled one keeps what it held before, for Revert.
  struct TAddedCurve {
    int64_t Stamp = 0;
    std::unique_ptr<TCurveDataGraph> Before;
  };

  bool ApplyLeft, ApplyRight;
  std::vector<TAddedCurve> AddedCurves;

 protected:
  void AutoXRange(TQGraph_Base& Graph) override;

 private:
  TQGraph_Curves* FindCurves() const;
  TCurveDataGraph* GetTargetCurve(TQGraph_Curves& Graph, TWekDataSetBase& DataSet, int32_t Curve,
                                  std::string& LinkText);
  void FillCurve(TWekDataSetBase& DataSet, int32_t Curve, TCurveDataGraph& Target, const std::string& LinkText);
  void SetCurveTexts(TWekDataSetBase& DataSet, int32_t Curve, TCurveDataGraph& Target);
  void ApplyValueAxis(TQGraph_Curves& Graph, int32_t Side);
};

}  // namespace kelo
