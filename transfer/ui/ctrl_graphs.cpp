/*
 * Runs graph creation for a list of borrowed data sets and remembers which window each one landed
 * in. Execute filters out the skipped sets, lets CreateGraphsFromDataSets ask for windows through
 * the factory callback, and keeps one stamp per active set, so FActive and FStampOfActive must
 * stay parallel. ActivateGraphOf reads that pairing, and RevertGraphs closes the created windows
 * and empties the run. Setup and SetDataSets have to come before Execute, which makes no graphs
 * without a factory or active sets.
 */
#include "transfer/ui/ctrl_graphs.h"

#include "foundation/text/strings.h"
#include "transfer/core/data_set.h"

namespace kelo {

void TCtrlGraphRun::Setup(int32_t TargetMode, TCreateGraphFunc OnCreateGraph, TGraphStampFunc OnCloseGraphWindows,
                          TGraphStampFunc OnActivateGraph, int64_t TargetStamp) {
  FTargetMode = TargetStamp != 0 ? TargetMode : 0;
  FTargetStamp = TargetStamp;
  FOnCreateGraph = std::move(OnCreateGraph);
  FOnCloseGraphWindows = std::move(OnCloseGraphWindows);
  FOnActivateGraph = std::move(OnActivateGraph);
}

void TCtrlGraphRun::Clear() {
  FDataSets.clear();
  FActive.clear();
  FCreated.clear();
  FStampOfActive.clear();
}

bool TCtrlGraphRun::HasActiveDataSets() const {
  for (const TWekDataSetBase* ds : FDataSets)
    if (!ds->Skip) return true;
  return false;
}

bool TCtrlGraphRun::HasSeveralFiles() const {
  for (size_t i = 1; i < FDataSets.size(); ++i)
    if (TWekCtrlBase::SourceDiffers(FDataSets[0]->Settings.get(), FDataSets[i]->Settings.get()) != 0) return true;
  return false;
}

void TCtrlGraphRun::Execute() {
  FActive.clear();
  FCreated.clear();
  FStampOfActive.clear();
  for (TWekDataSetBase* ds : FDataSets)
    if (!ds->Skip) FActive.push_back(ds);
  if (FActive.empty() || !FOnCreateGraph) return;
  // The factory asks for a window exactly when a data set starts a new graph.
  for (const TWekDataSetBase* ds : FActive) {
    // -1 marks a set that waits for a window of its own, 0 one that shares the window before it;
    // the first set opens one whatever its settings say.
    const bool opens = FStampOfActive.empty() || ds->Settings->IsNewGraph();
    FStampOfActive.push_back(opens ? -1 : 0);
  }
  size_t next = 0;
  const auto create = [this, &next](int32_t Kind, const std::string& Name) {
    const int64_t stamp = FOnCreateGraph(Kind, Name);
    FCreated.push_back(stamp);
    while (next < FStampOfActive.size() && FStampOfActive[next] != -1) ++next;
    if (next < FStampOfActive.size()) FStampOfActive[next++] = stamp;
    return stamp;
  };
  // Sets after the last window requested share it; those never reached get none.
  const auto resolve = [this] {
    // With marks -1, 0, -1 and a single window 7 made before an exception, the list stands at 7,
    // 0, -1 and becomes 7, 7, 0: the leftover -1 resets the carried stamp.
    int64_t current = 0;
    for (int64_t& s : FStampOfActive) {
      if (s == -1) current = 0;
      if (s > 0) current = s;
      s = current;
    }
  };
  try {
    CreateGraphsFromDataSets(FActive, create);
  } catch (...) {
    resolve();
    throw;
  }
  resolve();
}

void TCtrlGraphRun::FillAll() {}

void TCtrlGraphRun::RevertGraphs() {
  // The run is emptied before the callbacks go out, so code they trigger finds no stamps of
  // windows being closed.
  const std::vector<int64_t> created = std::move(FCreated);
  FCreated.clear();
  FActive.clear();
  FStampOfActive.clear();
  if (!FOnCloseGraphWindows) return;
  for (int64_t stamp : created)
    if (stamp != 0 && stamp != FTargetStamp) FOnCloseGraphWindows(stamp);
}

bool TCtrlGraphRun::ActivateGraphOf(const TWekDataSetBase* DataSet) {
  if (!FOnActivateGraph) return false;
  for (size_t i = 0; i < FActive.size() && i < FStampOfActive.size(); ++i)
    if (FActive[i] == DataSet && FStampOfActive[i] != 0) {
      FOnActivateGraph(FStampOfActive[i]);
      return true;
    }
  return false;
}

void TCtrlGraphRun::ResetMessages() {
  for (TWekDataSetBase* ds : FDataSets) ds->Settings->ClearMessages();
}

}  // namespace kelo
