#pragma once
// The worker of one balloon assembly: private copies of the listed contour
// plots' data are made on the main thread before the start; the thread builds
// the balloon from them and hands it to the balloon window's main page, whose
// views are then rebuilt. Escape does not abort an assembly; the window's
// terminate request (the Abort action) does.
#include <cstdint>
#include <memory>
#include <vector>

#include "proc_core/core/base_proc_thread.h"
#include "graph_balloon/docwin/ballon_assembler.h"

namespace kelo {

class IBalloonImportWindow;
class TCurveDataListBallon;
class TForm_ContourGraph;
class TForm_Wek_Base;
class TQGraph_Contour;

// The contour page of Windows whose graphs carry Stamp: the first contour window
// that shows a graph with the stamp gives the page holding that graph.
TForm_ContourGraph* FindContourSourcePage(const std::vector<TForm_Wek_Base*>& Windows, uint64_t Stamp);

// The result contour takes the axes of the source page's contour: x legend, scale
// and range, y legend and axis type, value legend, Bode type and axis type. The
// y and value ranges are flagged for recomputing (RangeFlags bits 2 and 16).
void AdoptContourSettings(TQGraph_Contour& Source, TQGraph_Contour& Result, int32_t& RangeFlags);

class TBallonAssemblerProcThread : public TBaseProcThread {
 public:
  // Result: the balloon window's main page (its list is the assembly's target).
  TBallonAssemblerProcThread(IProcThreadHost* Owner, IBalloonImportWindow* Result);
  ~TBallonAssemblerProcThread() override;

  // Main thread, before the start: copies the data of every listed plot found in
  // Windows (plots not found are left out) and the settings. With ResultContour,
  // it takes the axes of the last listed plot's page.
  void Setup(const std::vector<TForm_Wek_Base*>& Windows, const TBallonAssemblerData& Data,
             TQGraph_Contour* ResultContour);
  int32_t CopyCount() const { return static_cast<int32_t>(FCopies.size()); }

 protected:
  void PrepareOperation(int32_t Op) override;
  void RunOperation(int32_t Op) override;
  void ApplyOperation(int32_t Op) override;

 private:
  IBalloonImportWindow* FResult;
  std::vector<std::unique_ptr<TCurveDataListGraph>> FCopies;
  std::unique_ptr<TCurveDataListBallon> FBallon;
  TBallonAssemblySettings FSettings;
  bool FDone = false;
};

}  // namespace kelo
