#pragma once
// Import targets: one graph that receives imported data sets. A target keeps only
// the graph's stamp and looks it up in the registry each time, so a graph closed
// in the meantime is simply not found and the operation does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelo {

class TGraphLinkIDClass;
class TQGraph_Base;
class TQGraph_Curves;
class TWekDataSetBase;

// The identifier of curve Curve of a data set (its link text) resolved against the open graphs
// at the time of the call: true when a graph holds the link text, Id then names the curve (or
// curve list), the graph's stamp and its kind. False without an identifier or without a match.
// Raises "Number of curve-identifiers does not fit number of curves" for a count that fits
// neither one identifier for all curves nor one per curve.
bool ResolveCurveIdentifier(const TWekDataSetBase& DataSet, int32_t Curve, TGraphLinkIDClass& Id);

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
};

// A curves graph: every curve of every data set becomes one curve on the left or
// right value axis.
class TWekGraph : public TWekGraphBase {
 public:
  TWekGraph(bool ApplyLeft, bool ApplyRight, int64_t Stamp)
      : TWekGraphBase(ApplyLeft && ApplyRight, Stamp), ApplyLeft(ApplyLeft), ApplyRight(ApplyRight) {}

  void Revert(bool Refresh) override;
  void Release() override;
  // Acoustic levels go to the left value axis; right-side sets follow the left ones.
  void ArrangeSides() override;
  void Finish() override;
  void Refresh() override;
  void Fill() override;
  void ShowParamDialog() override;

  bool ApplyLeft, ApplyRight;
  std::vector<int64_t> AddedCurves;  // stamps of created or refilled curves

 private:
  TQGraph_Curves* FindCurves() const;
  void ApplyValueAxis(TQGraph_Curves& Graph, int32_t Side);
};

}  // namespace kelo
