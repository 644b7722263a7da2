#pragma once
// The graph-creation run behind the Import Control Dialog: puts the job's data
// sets (those not skipped) into new graph windows and can take a run back, so
// that the dialog's Apply can be repeated with changed settings. Windows are
// known only by their graph stamps; the main window creates, closes and
// activates them through callbacks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfer/graphs/import_targets.h"

namespace kelo {

class TWekDataSetBase;

// Closes (without asking) or activates the windows that show the graph with Stamp.
using TGraphStampFunc = std::function<void(int64_t Stamp)>;

class TCtrlGraphRun {
 public:
  // TargetMode: 0 none, 1 left, 2 right value axis of the graph with TargetStamp.
  void Setup(int32_t TargetMode, TCreateGraphFunc OnCreateGraph, TGraphStampFunc OnCloseGraphWindows,
             TGraphStampFunc OnActivateGraph, int64_t TargetStamp);
  void SetDataSets(const std::vector<TWekDataSetBase*>& List) { FDataSets = List; }
  const std::vector<TWekDataSetBase*>& DataSets() const { return FDataSets; }
  // Forgets the data sets and the last run (its windows stay).
  void Clear();
  bool HasActiveDataSets() const;
  // Two data sets with different settings objects whose file names differ (any case).
  bool HasSeveralFiles() const;
  bool CanCreateWindows() const { return static_cast<bool>(FOnCreateGraph); }
  // Creates the graphs of the active data sets.
  void Execute();
  // Transfers the curves into the graphs made by Execute.
  void FillAll();
  // Closes the windows of the last run.
  void RevertGraphs();
  void ShowParamDialog() {}
  // Brings the window that received DataSet to the front; false when none did.
  bool ActivateGraphOf(const TWekDataSetBase* DataSet);
  void ResetMessages();

  // Stamps of the windows made by the last run, in order.
  const std::vector<int64_t>& CreatedStamps() const { return FCreated; }

 private:
  std::vector<TWekDataSetBase*> FDataSets;
  std::vector<TWekDataSetBase*> FActive;  // of the last run
  std::vector<int64_t> FCreated;
  std::vector<int64_t> FStampOfActive;    // per entry of FActive
  TCreateGraphFunc FOnCreateGraph;
  TGraphStampFunc FOnCloseGraphWindows, FOnActivateGraph;
  int32_t FTargetMode = 0;
  int64_t FTargetStamp = 0;
};

}  // namespace kelo
