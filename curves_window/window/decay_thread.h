#pragma once
// TGraphContourProcThread: the decay spectrum (processing kind 14) of the
// curve selected on a curves window's page of unprocessed curves. The result
// is a contour on the window's "Decay spectrum" page, made on first use and
// filled again by later runs (its scaling kept when it held data).
//
// The spectra are computed into a private list in the worker, with their value
// ranges; the apply step hands them to the page's contour whole (no copy), so
// the page never draws a half-made contour and an aborted run leaves it empty.
#include <cstdint>
#include <memory>

#include "app/docwin/winblock.h"
#include "curvedata/model/graph_curve_list.h"
#include "proc_core/core/base_proc_thread.h"

namespace kelo {

class TCurveDataGraph;
class TCurveDataListGraph;
class TForm_WekGraph;
class TPanel_Contour;
class TPanel_Graph;

class TGraphContourProcThread : public TBaseProcThread {
 public:
  explicit TGraphContourProcThread(TForm_WekGraph* Window);
  ~TGraphContourProcThread() override;

  // Copies the record and adds operation 14.
  void SetDecaySpectrumParams(const TWekDecayParamRec& Rec);
  // Replaces the operation set and copies the record.
  void SetAllOperations(uint32_t Operations, const TWekDecayParamRec& Rec);
  const TWekDecayParamRec& DecayParams() const { return FDecay; }
  // The curve the run works on (null before the first prepare step or without one).
  TCurveDataGraph* SourceCurve() const { return FSource; }

 protected:
  void PrepareOperation(int32_t Op) override;
  void RunOperation(int32_t Op) override;
  void ApplyOperation(int32_t Op) override;
  void RunFinished() override;

 private:
  void collectSource();
  bool usable() const;

  TForm_WekGraph* FWindow;
  TWekDecayParamRec FDecay;
  bool FCollected = false;
  TPanel_Graph* FSourcePanel = nullptr;
  TPanel_Contour* FResultPanel = nullptr;
  TCurveDataGraph* FSource = nullptr;
  bool FSourceInWindow = false;
  std::unique_ptr<TCurveDataListGraph> FWork;
  // The spectra's value ranges, found by the worker for the apply step's value axis.
  TKnownValueRanges FRanges;
  int32_t FQuantity = 0;
  bool FPrepared = false;
};

}  // namespace kelo
