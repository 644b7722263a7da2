#pragma once
// TContourProcThread: the processing thread of a contour window. Its source is
// the contour data of the window's page of kind 0; every operation writes into
// the page of its own kind (made on first use) a new contour with as many
// curves as the source, each curve keeping its source's parameter value.
//
// The work of an operation goes into a private list; the apply step exchanges
// it with the result page's data under the program-wide lock, so a page that
// repaints meanwhile never reads half-made data.
//
// The per-list step (RunContourListOperation) takes two curve lists and a
// thread for progress and abort: other windows with contour-shaped data (the
// balloon lists) run the same table.
//
//   auto t = std::make_unique<TContourProcThread>(&window);
//   t->AddOperation(pk_WindowedPart);
//   window.StartProcThread(std::move(t));
#include <cstdint>
#include <memory>
#include <string>

#include "app/docwin/winblock.h"
#include "proc_core/core/base_proc_thread.h"
#include "proc_core/core/proc_host.h"
#include "foundation/core/types.h"

namespace kelo {

class IResultContour;
class TCurveDataGraph;
class TCurveDataListGraph;
class TNumParser;

extern const char* const SMirrorRangeOverlap;  // "Mirroring of 2D data. Range overlap"
extern const char* const SNoFormulaFor;        // "No formula to process for %s"
// SNoFormulaFor with the kind's name.
std::string NoFormulaFor(int32_t Kind);

// One contour page as the thread sees it.
class IContourProcPage {
 public:
  virtual ~IContourProcPage() = default;
  // The contour's data list.
  virtual TCurveDataListGraph& Data() = 0;
  // A fresh data list of CurveCount empty curves in the contour's units.
  virtual TCurveDataListGraph& CreateDataGrid(int32_t PointsPerCurve, int32_t CurveCount, bool Complex,
                                              const TDataKindRec& DataKind) = 0;
  virtual bool HasData() const = 0;
  // Empties the data and the derived cut curves, keeping the settings.
  virtual void ClearDataKeepCurves() = 0;
  // Every contour setting of Source's page (no data).
  virtual void CopyContourSettings(IContourProcPage& Source) = 0;
  // What the result-axis adaptation works on.
  virtual IResultContour& ResultContour() = 0;
  // Ranges to take from the data: bit 0 x (then cleared by the first result
  // x range), bit 1 y, bit 4 the value axis.
  virtual uint8_t& RangeFlags() = 0;
  virtual void SetProcessWindowOff() = 0;
  virtual void SetXRange(const TRange& Range) = 0;
  virtual bool IsYPeriodic() = 0;
  // Data changed: periodic flag, cross sections and a refresh with the range flags.
  virtual void ApplyData(bool Periodic) = 0;
  // The curve of the x (Axis 0) or y (Axis 1) cross-section graph with that
  // stamp, else that graph's cut curve; null when there is none.
  virtual const TCurveDataGraph* SectionCurve(int32_t Axis, int64_t Stamp) = 0;
};

class IContourProcHost : public IProcThreadHost {
 public:
  // The page of that processing kind (0: the source page); null when none.
  virtual IContourProcPage* FindContourPage(int32_t Kind) = 0;
  // A new page of the kind, made the active page; null when it cannot be made.
  virtual IContourProcPage* AddContourPage(int32_t Kind) = 0;
  // "Processing: " and the kind's name in the status pane.
  virtual void ShowProcessingStatus(int32_t Kind) = 0;
};

// What an operation of the contour table reads besides the two lists.
struct TContourWorkParams {
  TWekProcParamRec Proc;
  TWekNormParamRec Norm;
  TWekFormulaParamOrdiRec FormulaOrdi;
  TNumParser* ParserX = nullptr;     // kind 3
  TNumParser* ParserOrdi = nullptr;  // kind 15
  TNumParser* ParserY = nullptr;     // kind 20
  // Normalization to a cross-section curve (modes 3 and 4).
  const TCurveDataGraph* RefCurve = nullptr;
};

// What an operation reports back.
struct TContourWorkResult {
  TRange XRange{0.0, 0.0};
  bool HasXRange = false;
  // The page takes XRange while its x flag is set.
  bool ApplyXRange = false;
};

// Runs operation Kind from Source into Result, which holds as many curves as
// Source, without points, their parameters copied. Progress and abort go
// through Thread (its step count is set here). Raises the operation's error.
void RunContourListOperation(int32_t Kind, const TContourWorkParams& Params, const TCurveDataListGraph& Source,
                             TCurveDataListGraph& Result, TBaseProcThread& Thread, TContourWorkResult& Out);

// Exchanges the curves and list-wide data (titles, history, y axis) of A and
// B; each list keeps its owner, which its new curves take.
void ExchangeContourData(TCurveDataListGraph& A, TCurveDataListGraph& B);

// The base of the threads that run the table above on curve lists (those of
// contour and balloon windows): the records and parsers it reads, the parser
// of one formula kind of the window's own (the y axis of contours, the
// measuring coordinates of balloons), and each parser freed once its
// operation is done.
class TContourListThread : public TBaseProcThread {
 public:
  // Replaces the operation set and copies the records; takes the parsers over (any may be null).
  void SetAllOperations(uint32_t Operations, const TWekProcParamRec& Proc, const TWekFormulaParamOrdiRec& Formula,
                        std::unique_ptr<TNumParser> OrdinateParser, std::unique_ptr<TNumParser> OwnParser,
                        std::unique_ptr<TNumParser> XAxisParser, const TWekNormParamRec& Norm);

 protected:
  // XKind: the kind of the x-axis formula; OwnKind: that of the window's own formula.
  TContourListThread(IProcThreadHost* Owner, int32_t XKind, int32_t OwnKind);
  ~TContourListThread() override;
  // Takes the parser of the own formula over and adds its kind.
  void SetOwnFormula(std::unique_ptr<TNumParser> Parser);
  // What the table reads of the records and the x-axis and ordinate parsers.
  TContourWorkParams WorkParams() const;

  // The parser of Op's formula goes when the operation is done, also after an error.
  struct TParserRelease {
    TContourListThread& Thread;
    int32_t Op;
    ~TParserRelease();
  };

  std::unique_ptr<TNumParser> FParserOwn;

 private:
  const int32_t FXKind;
  const int32_t FOwnKind;
};

class TContourProcThread : public TContourListThread {
 public:
  explicit TContourProcThread(IContourProcHost* Owner);
  ~TContourProcThread() override;

  // Takes the parser over and adds operation 20.
  void SetYAxisFormula(std::unique_ptr<TNumParser> Parser);

  const TWekProcParamRec& ProcParams() const { return FProcParams; }
  const TWekNormParamRec& NormParams() const { return FNormParams; }

 protected:
  void PrepareOperation(int32_t Op) override;
  void RunOperation(int32_t Op) override;
  void ApplyOperation(int32_t Op) override;
  void DiscardResults(int32_t Op) override;
  void RunFinished() override;

 private:
  IContourProcHost* host() const { return static_cast<IContourProcHost*>(Owner()); }
  void syncXRange(const TContourWorkResult& R);

  IContourProcPage* FSourcePage = nullptr;
  IContourProcPage* FResultPage = nullptr;
  TCurveDataListGraph* FSource = nullptr;
  bool FSourceTaken = false;
  bool FSourceValid = false;
  std::unique_ptr<TCurveDataListGraph> FWork;
  std::unique_ptr<TCurveDataGraph> FRefCurve;
};

}  // namespace kelo
