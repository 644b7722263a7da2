#pragma once
// TForm_WekBallon: the balloon document window (window kind 4). Its pages: the
// notes page "Doc", the Original page "tshb_0" with the balloon as imported,
// assembled or created, and one result page per processing kind that was run.
// The window keeps the balloon assembler's list and settings, runs the
// assembly into the Original page, fills that page with test balloons on
// Ctrl+Shift+0 .. 9, and saves all pages with a project or form file.
//
//   auto* w = new TForm_WekBallon(Main, cm_Ready);
//   w->AfterCreate();                           // notes and Original page are there
//   w->OriginalForm()->LoadTestBalloon(0);
//
// Stored section after the base window block: a block of version 3 holding the
// notes block, the page count (notes page included), per balloon page its kind
// and its form's block, the active tab, the abscissa and coordinates formulas
// and the assembler's block. Older sections still open: version 2 stored per
// page a block of version 1 with only the balloon's list and graph, version 1
// held the Original page's list and graph, nothing else.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/paged_window.h"
#include "proc_core/core/proc_host.h"
#include "graph_balloon/docwin/ballon_assembler.h"
#include "graph_balloon/window/balloon_graph_form.h"
#include "platform/qt/action_router.h"

namespace kelo {

class TBaseProcThread;
class TCurveDataListBallon;
class TForm_BallonAssembler;
class TForm_WekDoc;
class TNumParser;
class TQGraph_Ballon;

constexpr int32_t BallonWindowBlockVersion = 3;
// At most this many balloon pages are read from a stored window.
constexpr int32_t MaxStoredBallonPages = 64;

// A balloon page: its processing kind and its form.
class TTabSheet_BallonProc : public TTabSheet_Paged {
 public:
  // Puts the sheet into PageControl, named "tshb_<kind>" and captioned with the kind's name.
  TTabSheet_BallonProc(QTabWidget* PageControl, int32_t Kind, TForm_BallonGraph* Form);
  TForm_BallonGraph* GetFormFor(int32_t AKind) const { return Kind == AKind ? Form : nullptr; }
  TForm_BallonGraph* const Form;

  void ClearModified() override;
  void SaveToStream(TQStreamer& S) override;
  void AfterLoad(bool Flag) override;
  bool OwnsGraph(TQGraph_Base* Graph) const override;
  bool ShowsGraphId(uint64_t Id) const override;
};

class TForm_WekBallon : public TForm_WekPagedHost<IProcThreadHost>, public IActionTarget {
 public:
  // What processing runs on the balloon pages (the kinds of a run and the
  // window's records); none while the balloon processing is not installed.
  using TProcThreadMaker = std::function<std::unique_ptr<TBaseProcThread>(
      TForm_WekBallon& Window, uint32_t Kinds, std::unique_ptr<TNumParser> Ordinate,
      std::unique_ptr<TNumParser> Coordinates, std::unique_ptr<TNumParser> Abscissa)>;
  static TProcThreadMaker& ProcThreadMaker();
  // The parameter dialog of a processing kind (kind 6 here); none while not installed.
  using TKindDialogOpener = std::function<TForm_CalcBase*(TForm_WekBallon& Window, int32_t Kind)>;
  static TKindDialogOpener& KindDialogOpener();

  TForm_WekBallon(QWidget* MainWindow, int32_t CreateMode);
  ~TForm_WekBallon() override;

  // ---- pages
  // A new balloon page of the kind, made the active page.
  TForm_BallonGraph* CreatePage(int32_t Kind);
  TForm_WekDoc* GetDocForm() const { return DocForm(); }
  // The form of the first balloon page of the kind; null when none.
  TForm_BallonGraph* GetPageForm(int32_t Kind) const;
  TForm_BallonGraph* OriginalForm() const { return GetPageForm(0); }
  // The form of the active page when it is a balloon page.
  TForm_BallonGraph* GetActiveForm() const;
  TTabSheet_BallonProc* ActiveSheet() const;
  // The Original page's balloon (list and graph).
  TCurveDataListBallon& List() const;
  TQGraph_Ballon* Graph() const;

  // ---- formulas of the kinds 25 and 26
  std::string AbscissaFormula;
  std::string CoordinatesFormula;

  // ---- status
  void ShowProcessingStatus(int32_t Kind);

  // ---- operations
  // Runs again every operation whose page the window holds.
  void RepeatAll();
  // The checks before kind Kind starts: a known domain where the kind needs one
  // (else an error box), the Original page shown, and processing here agreed.
  bool ConfirmStart(int32_t Kind);
  // Kinds without parameters (a running thread is stopped instead).
  void StartOperation(int32_t Kind);
  void StartMirror();
  // The "Create Contour" dialog in its balloon mode (the further dialog slot) on the Original page.
  bool OpenCreateByFormula();
  // Ctrl+Shift+digit: the Original page gets a test balloon (false for other keys).
  bool HandleTestKey(int Key);

  // ---- balloon assembler
  TBallonAssemblerData& AssemblerData() { return FAssembler; }
  // Shows the assembler dialog (none while a thread runs).
  TForm_BallonAssembler* OpenAssembler();
  TForm_BallonAssembler* AssemblerDialog() const;
  // The dialog's Apply: its settings into the window, the assembly started (or
  // the running thread stopped).
  void StartAssembler(TForm_CalcBase* Dialog);

  // ---- IActionTarget (the window's commands)
  bool UpdateAction(QAction* Action) override;
  // "Scaling..." on a balloon graph opens its scaling dialog.
  bool UpdateGraphAction(QAction* Action) override;
  bool ExecuteGraphAction(QAction* Action) override;
  bool ExecuteAction(QAction* Action) override;

  // ---- TForm_Wek_Base and IProcThreadHost
  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  void SaveToStream(TQStreamer& S) override;
  bool LoadFromStream(TQStreamer& S, bool ApplyIds) override;
  void AfterLoad(bool Flag) override;
  void AfterCreate() override;
  void CollectGraphControls(std::vector<TQGraph_Base*>& List) override;
  TQGraph_Base* GetMainGraph() override;
  bool IsMainGraph(TQGraph_Base* Graph) override;
  bool IsShownGraphControl(QWidget* Control) override;
  TQGraph_Base* GraphAtPoint(TPoint ScreenPoint) override;
  void AssignFrom(QWidget* Source, const std::string& Notes) override;
  void CopySettings(TForm_Wek_Base* Source) override;
  bool ShowCreateCurveDialog() override;

 protected:
  // The Ctrl+Shift digit keys, wherever in the window the focus is.
  bool HandleCtrlShiftKey(int Key) override { return HandleTestKey(Key); }

 private:
  void createOriginalPage();
  // Loading: the form's block follows (no view curves made before it is read).
  TForm_BallonGraph* createPage(int32_t Kind, bool Loading);
  TTabSheet_BallonProc* sheetAt(int32_t Index) const;
  TForm_BallonGraph* pageForm() const;  // the active page's form, else the Original page's
  bool originalHasValidCurve() const;
  void startThread(std::unique_ptr<TMyThread> Thread);

  TBallonAssemblerData FAssembler;
};

// Registers the maker of window kind 4 with the window factory.
void RegisterBalloonWindowKind();

}  // namespace kelo
