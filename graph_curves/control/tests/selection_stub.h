#pragma once
// What the drawing tests need of a curves graph's legend list: its selection.
#include <set>
#include <vector>

#include "graph_curves/control/qgraph_curves.h"
#include "platform/qt/tests/qt_test_app.h"

namespace kelo::testing {

class SelectionStub : public ICurveLegendList {
 public:
  std::set<const TCurveDataGraph*> selected;
  int32_t GetLineCount(bool) const override { return 10; }
  std::vector<TCurveDataGraph*> SelectedCurves() const override { return {}; }
  int32_t SelectedCount() const override { return int32_t(selected.size()); }
  TCurveDataGraph* FocusedCurve() const override { return nullptr; }
  void SetFocusedCurve(TCurveDataGraph*) override {}
  bool IsCurveSelected(const TCurveDataGraph* C) const override { return selected.count(C) > 0; }
  void SelectAllLines() override {}
  void UnselectAllLines() override { selected.clear(); }
  void DetachCurve(TCurveDataGraph* C) override { selected.erase(C); }
  void Refill() override {}
  void Invalidate() override {}
  void SortAndRenumber() override {}
};

// A fixture member placed before the graph: the application exists before the graph is made.
struct AppFirst {
  AppFirst() {
    TestApp();
    InstallXAxisFactory();
  }
};

}  // namespace kelo::testing
