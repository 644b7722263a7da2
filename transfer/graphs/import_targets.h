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

class TQGraph_Base;
class TQGraph_Curves;
class TWekDataSetBase;

class TWekGraphBase {
 public:
  TWekGraphBase(bool ApplySettings, int64_t Stamp) : ApplySettings(ApplySettings), TargetStamp(Stamp) {}
  virtual ~TWekGraphBase() = default;
  TWekGraphBase(const TWekGraphBase&) = delete;
  TWekGraphBase& operator=(const TWekGraphBase&) = delete;

  // Side: 0 left, 1 right value axis.
  void AddDataSet(TWekDataSetBase* DataSet, int32_t Side = 0);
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
  virtual bool IsContour() const { return false; }
  virtual bool IsBalloon() const { return false; }

  bool ApplySettings;
  int64_t TargetStamp;
  std::vector<TWekDataSetBase*> DataSets;  // not owned
  std::vector<int32_t> Sides;              // per data set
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

  bool ApplyLeft, ApplyRight;
  std::vector<int64_t> AddedCurves;  // stamps of created or refilled curves

 private:
  TQGraph_Curves* FindCurves() const;
  void ApplyValueAxis(TQGraph_Curves& Graph, int32_t Side);
};

// Asks the main window for a new document window of a graph kind (0 Cartesian,
// 1 polar, 2 contour, 3 balloon) filed under Name; returns its graph's stamp (0: none).
using TCreateGraphFunc = std::function<int64_t(int32_t Kind, const std::string& Name)>;

// Puts data sets straight into graphs without a dialog: consecutive sets share a
// new window until one asks for a new graph. The graphs keep what was transferred.
void CreateGraphsFromDataSets(const std::vector<TWekDataSetBase*>& DataSets, const TCreateGraphFunc& OnCreateGraph);

}  // namespace kelo
