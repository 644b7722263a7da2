#pragma once
// The window side of a processing thread. A document window that runs
// processing threads (TBaseProcThread and its descendants) implements
// IProcThreadHost; a window whose pages hold curves graphs implements
// ICurvesProcHost as well and hands out its pages as ICurvesProcPage.
//
// Every call below comes on the main thread, from a step the thread hands
// over synchronously (prepare, apply, error, end) or queues (progress). Once
// the window detaches the thread (TMyThread::Finish, done by a closing
// window) no step calls the host any more, except that the end step still
// releases the busy marks of the curves it took.
//
// Contour and balloon windows implement IProcThreadHost and an interface of
// their own pages beside it; their threads derive from TBaseProcThread and
// fill in its four step hooks (see base_proc_thread.h).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/types.h"

namespace kelo {

class IResultCurvesGraph;
class TCurveDataGraph;
class TCurveDataListGraph;

class IProcThreadHost {
 public:
  virtual ~IProcThreadHost() = default;
  // The window's status pane; an empty text clears it.
  virtual void SetStatusText(const std::string& Text, bool RefreshNow) = 0;
  // The window's progress bar, 0 .. 100.
  virtual void SetProgress(int32_t Percent) = 0;
};

// One page of a curves window: a curves graph with its two curve lists (the
// page of unprocessed curves also with its legend list).
class ICurvesProcPage {
 public:
  virtual ~ICurvesProcPage() = default;
  // The graph's 64-bit identifier (the reference stamp of trend results).
  virtual int64_t GraphId() const = 0;
  // Side 0 left, 1 right value axis.
  virtual TCurveDataListGraph& CurveList(int32_t Side) = 0;
  // The curves calculations use, in legend order (those not excluded).
  virtual void CollectCurves(std::vector<TCurveDataGraph*>& List) = 0;
  // A new curve without points on Side, with the graph's next number, colour
  // and styles; null when it could not be made.
  virtual TCurveDataGraph* NewCurve(int32_t Side, bool IsComplex, const std::string& Name) = 0;
  // The Occurrence-th curve (0 and 1: the first; left list first) whose
  // reference stamp is Stamp and, for TagIndex >= 0, whose tag TagIndex is Value.
  virtual TCurveDataGraph* FindCurveByStamp(int32_t Occurrence, int32_t TagIndex, int64_t Stamp,
                                            int32_t Value) = 0;
  // The curve with this creation stamp, left list first; null when none.
  virtual TCurveDataGraph* FindCurve(int64_t Stamp) = 0;
  virtual void DeleteCurve(TCurveDataGraph* Curve) = 0;
  // Frees every deletable curve marked for deletion and repaints.
  virtual void DeleteMarkedCurves() = 0;
  // Bit 0: the page still takes its x range from the first results; bits 2
  // and 3 (values 4, 8): the left and right value ranges to recompute after
  // each run; bit 1 (value 2) is the y range of contour pages.
  virtual uint8_t& RangeFlags() = 0;
  // What the result-axis adaptation works on.
  virtual IResultCurvesGraph& ResultGraph() = 0;
  // Every setting of Source's graph (layout, axes, ranges), no curves.
  virtual void AssignGraphFrom(ICurvesProcPage& Source) = 0;
  virtual void SetProcessWindowOff() = 0;
  virtual void SetXRange(const TRange& Range) = 0;
  // Recomputes the ranges of Flags (as RangeFlags) and repaints.
  virtual void Refresh(int32_t Flags) = 0;
  // Some curve has at least two points.
  virtual bool HasValidCurves() const = 0;
  // Repaints the legend list (busy marks changed).
  virtual void InvalidateLegend() = 0;
};

class ICurvesProcHost : public IProcThreadHost {
 public:
  // The page of that processing kind (0: the page of unprocessed curves);
  // null when the window has none, or when that page holds no curves graph.
  virtual ICurvesProcPage* FindProcessingPage(int32_t Kind) = 0;
  // A new page of the kind, made the active page.
  virtual ICurvesProcPage* AddProcessingPage(int32_t Kind) = 0;
  // "Processing: " and the kind's name in the status pane.
  virtual void ShowProcessingStatus(int32_t Kind) = 0;
};

}  // namespace kelo
