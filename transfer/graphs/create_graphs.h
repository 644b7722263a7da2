#pragma once
// Which graphs the data sets of one import job go into. TWekCreateGraphs belongs to
// the Import Control Dialog: it groups consecutive data sets that fit one graph,
// honours the graph kind the settings ask for, may use the graph that was selected
// when the import started (the target graph), asks the main window for new windows
// and can take back its previous run, so the graphs always show the last Apply.
// CreateGraphsFromDataSets is the stateless path for imports that go straight into
// graphs: it follows curve identifiers to the curves they name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelo {

class TQGraph_Base;
class TWekDataSetBase;
class TWekGraphBase;

// Graph kind codes of the window requests.
enum : int32_t { gwk_Cartesian = 0, gwk_Polar = 1, gwk_Contour = 2, gwk_Balloon = 3 };

// Makes a document window of a graph kind (0 Cartesian, 1 polar, 2 contour, 3 balloon), files
// it in the project tree under Folder and returns its graph's creation stamp (0: none).
using TCreateGraphFunc = std::function<int64_t(int32_t Kind, const std::string& Folder)>;
// Closes, without asking, every document window that shows the graph with Stamp.
using TCloseGraphWindowsFunc = std::function<void(int64_t Stamp)>;
// Brings the document window that shows the graph with Stamp to the front.
using TActivateGraphFunc = std::function<void(int64_t Stamp)>;

class TWekCreateGraphs {
 public:
  TWekCreateGraphs();
  ~TWekCreateGraphs();
  TWekCreateGraphs(const TWekCreateGraphs&) = delete;
  TWekCreateGraphs& operator=(const TWekCreateGraphs&) = delete;

  // TargetMode: 0 no import into a target graph that holds data, 1 into its left, 2 into its
  // right value axis. TargetStamp: the graph selected when the import started (0: none).
  void Setup(int32_t TargetMode, TCreateGraphFunc OnCreate, TCloseGraphWindowsFunc OnClose,
             TActivateGraphFunc OnActivate, int64_t TargetStamp);
  void SetDataSets(const std::vector<TWekDataSetBase*>& List) { DataSets = List; }
  // Forgets the targets; the graphs keep what was transferred.
  void Clear();

  bool HasActiveDataSets() const;
  // Two data sets of different settings objects name different files (any case).
  bool HasSeveralFiles() const;
  bool CanCreateWindows() const { return bool(OnCreateGraph); }

  // Builds the targets of one run (windows are requested here); FillAll transfers.
  void Execute();
  void FillAll();
  // Takes back the last run: the target graph's changes are undone, new windows closed.
  void RevertGraphs();
  void ShowParamDialog();
  // Brings the window of the graph that holds DataSet to the front.
  bool ActivateGraphOf(const TWekDataSetBase* DataSet);
  void ResetMessages();

  const std::vector<std::unique_ptr<TWekGraphBase>>& Targets() const { return FTargets; }

  std::vector<TWekDataSetBase*> DataSets;  // not owned, import order
  bool TargetEmpty = true;
  bool LeftFree = true;
  bool RightFree = true;
  bool TargetUsed = false;
  int64_t TargetStamp = 0;
  int32_t TargetMode = 0;
  TCreateGraphFunc OnCreateGraph;
  TCloseGraphWindowsFunc OnCloseGraphWindows;
  TActivateGraphFunc OnActivateGraph;

 private:
  using TGroup = std::vector<TWekDataSetBase*>;
  using TGroups = std::vector<TGroup>;

  TQGraph_Base* TargetGraph() const;
  // Command-only data sets delete or empty the curves they name, and make no graph.
  void ApplyCommands();
  TGroups GroupDataSets();
  TWekGraphBase* NewWindowTarget(int32_t Kind, const TGroup& Group);
  TWekGraphBase* GraphOnTarget();
  TWekGraphBase* AddTarget(std::unique_ptr<TWekGraphBase> Target);
  void AddAllToTarget(TQGraph_Base& Graph);
  void AddGroupToTarget(TGroups& Groups, TQGraph_Base* Graph);
  void CreateCartesianGraphs(TGroups& Groups, TQGraph_Base* Graph);
  void CreateKindGraphs(TGroups& Groups, TQGraph_Base* Graph, int32_t Kind);
  bool CreateSingleContour(TGroups& Groups, TQGraph_Base* Graph);
  void CreatePolarFromRange(TGroups& Groups, TQGraph_Base* Graph);
  void AddFirstToTarget(TGroups& Groups, TQGraph_Base* Graph);

  std::vector<std::unique_ptr<TWekGraphBase>> FTargets;
};

// Puts data sets straight into graphs, without a dialog and without taking back: reset and
// delete commands act on the curves their identifiers name, identified curves are refilled in
// their own graphs, other sets go into new windows (consecutive sets of one family - curves,
// contour, balloon - share one until a set asks for a new graph; a balloon window is filled
// through the projection contour whose stamp its callback returns). An error ends the call;
// what was transferred so far stays.
void CreateGraphsFromDataSets(const std::vector<TWekDataSetBase*>& DataSets, const TCreateGraphFunc& OnCreateGraph);

}  // namespace kelo
