#pragma once
// TForm_WekContour: the contour document window (window kind 1). Its pages:
// the notes page "Doc", the source page "tshc_0" with the contour data as
// imported or created, and one result page per processing kind that was run,
// each a TForm_ContourGraph. The window saves all pages with a project or
// form file, takes over the data of other contour windows and graphs (and
// converts the curves of a curves graph), and fills its source page with test
// contours on Ctrl+Shift+1 .. 9.
//
//   auto* w = new TForm_WekContour(Main, cm_Ready);
//   w->AfterCreate();                       // notes and source page are there
//   w->SourceForm()->Contour->CreateDataGrid(...);
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/paged_window.h"
#include "proc_core/dialogs/calc_dialog_base.h"
#include "graph_contour/docwin/contour_proc_thread.h"
#include "platform/qt/action_router.h"

namespace kelo {

class TForm_ContourGraph;
class TForm_WekDoc;
class TQGraph_Contour;
class TForm_WekContour;

constexpr int32_t WekContourBlockVersion = 1;
// At most this many contour pages are read from a stored window.
constexpr int32_t MaxStoredContourPages = 64;
// Test contours of Ctrl+Shift+1 .. 9 and the two after them.
constexpr int32_t ContourTestSignalCount = 11;
extern const char* const ContourTestSignalNames[ContourTestSignalCount];

// A contour page: its processing kind, its form, and the form as the thread sees it.
class TTabSheet_ContourProc : public TTabSheet_Paged {
 public:
  TTabSheet_ContourProc(int32_t Kind, TForm_ContourGraph* Form, QWidget* Parent);
  ~TTabSheet_ContourProc() override;
  TForm_ContourGraph* const Form;
  std::unique_ptr<IContourProcPage> Adapter;  // made on first use

  void ClearModified() override;
  void SaveToStream(TQStreamer& S) override;
  void AfterLoad(bool Flag) override;
  bool OwnsGraph(TQGraph_Base* Graph) const override;
  bool ShowsGraphId(uint64_t Id) const override;
};

// What a calculation dialog of a contour window works on: the source page's contour.
class TContourFormTarget : public TCalcTarget, public ICalcTargetData {
 public:
  explicit TContourFormTarget(TForm_WekContour& Window) : Window_(Window) {}
  TKind TargetKind() const override { return tkContourForm; }
  bool HasComplexData() const override;
  void PreviewCurves(std::vector<TCurveDataGraph*>& List) const override;
  TQGraph_Base* TargetGraph() const override;

 private:
  TForm_WekContour& Window_;
};

// The kinds a contour window runs through a calculation dialog.
bool IsContourDialogKind(int32_t Kind);

class TForm_WekContour : public TForm_WekPagedHost<IContourProcHost>, public IActionTarget {
 public:
  TForm_WekContour(QWidget* MainWindow, int32_t CreateMode);
  ~TForm_WekContour() override;

  // ---- pages
  // A new contour page of the kind, made the active page.
  TForm_ContourGraph* AddProcessingPage(int32_t Kind);
  // The form of the first page of the kind (0: the source page); null when none.
  TForm_ContourGraph* FindForm(int32_t Kind) const;
  TForm_ContourGraph* SourceForm() const { return FindForm(0); }
  TQGraph_Contour* SourceContour() const;
  // The active page when it is a contour page, and its form.
  TTabSheet_ContourProc* ActiveSheet() const;
  TForm_ContourGraph* ActiveForm() const;

  // ---- processing
  // Starts kind Kind without dialog; while a thread runs it stops the thread instead.
  void StartOperation(int32_t Kind);
  // Opens the calculation dialog of Kind (kinds 3, 6, 8, 15, 18, 20, 21, 22).
  TForm_CalcBase* OpenCalcDialog(int32_t Kind);
  // The dialog's OK: stores its settings and starts the operation (stops a running thread instead).
  void StartFromDialog(int32_t Kind, TForm_CalcBase* Dialog);
  // Every result page computed again from the source page.
  void RepeatAll();
  TContourFormTarget& Target() { return FTarget; }

  // ---- IContourProcHost
  IContourProcPage* FindContourPage(int32_t Kind) override;
  IContourProcPage* AddContourPage(int32_t Kind) override;
  void ShowProcessingStatus(int32_t Kind) override;

  // ---- keys
  // Ctrl+Shift+M on every contour page.
  void ToggleAlternativeCuts();
  // Fills the source page with test contour Number (0 .. 10).
  void FillTestSignal(int32_t Number);

  // ---- IActionTarget (the window's commands)
  bool UpdateAction(QAction* Action) override;
  bool ExecuteAction(QAction* Action) override;

  // ---- TForm_Wek_Base
  TQGraph_Base* GetActiveGraph() override;
  TQGraph_Base* GetGraphControl() override;
  void ThreadTerminated(TMyThread& Sender) override;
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
  void ShowProperties(TPoint ScreenPoint) override;
  // "Create Contour" on the source page's contour.
  bool ShowCreateCurveDialog() override;
  bool UpdateGraphAction(QAction* Action) override;
  bool ExecuteGraphAction(QAction* Action) override;

 protected:
  // Ctrl+Shift+M and the test contours, wherever in the window the focus is.
  bool HandleCtrlShiftKey(int Key) override;

 private:
  void createSourcePage();
  TTabSheet_ContourProc* sheetAt(int32_t Index) const;
  TForm_ContourGraph* pageForm() const;  // the active page's form, else the source page's
  class TPageAdapter;
  IContourProcPage* adapterOf(TForm_ContourGraph* Form);
  // The source has data and every curve is at least two points long.
  bool checkDomain(int32_t Kind);
  std::unique_ptr<TContourProcThread> threadFromDialog(int32_t Kind, TForm_CalcBase& Dialog);

  TContourFormTarget FTarget;
};

// Registers the maker of window kind 1 with the window factory.
void RegisterContourWindowKind();

}  // namespace kelo
