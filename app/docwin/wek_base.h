#pragma once
// TForm_Wek_Base: the base of every document window of the main window. A
// document window lives in a QMdiSubWindow of the main window's MDI area (or
// stands alone in tests); the base keeps its kind, identity, stored settings,
// placement and grid snapping, its processing thread and its open
// calculation dialogs, and tells the main window about changes through the
// platform's main-window sink.
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/winblock.h"
#include "foundation/core/thread.h"
#include "foundation/ui/forms.h"

class QAction;
class QMdiSubWindow;

namespace kelo {

class TQGraph_Base;
class TForm_CalcBase;
class TQStreamer;

// Messages a document window sends to the main window (platform::MainWindowSink).
constexpr uint32_t CM_WekWindowChanged = 0x9801;  // moved, sized or retitled; the project changed
constexpr uint32_t CM_WekWindowClosed = 0x9805;   // wParam 1 when maximized; lParam the window
constexpr uint32_t CM_WekWindowState = 0x9807;    // wParam 2 maximized, 1 minimized flag, 0 normal; lParam the window
constexpr uint32_t CM_WekNextWindow = 0x9808;     // F6 released without modifiers
constexpr uint32_t CM_WekSubProcessing = 0xA715;  // wParam processing kind; lParam graph registry key

// Creation modes.
enum : int32_t { cm_Ready = 0, cm_Loading = 1, cm_Copy = 2, cm_ClosingByProgram = 3 };

constexpr const char* SClosingWaitForThread = "Closing aknowledged, wait for process termination...";

// The style manager learns the kind of a window before the window creates its
// graphs (installed by whoever owns the style manager).
void SetWindowKindAnnouncer(std::function<void(int32_t WindowKind)> Announcer);

class TForm_Wek_Base : public TForm_LinkBase {
 public:
  using TBoundsChangedEvent = std::function<void(TForm_Wek_Base* Sender, const TRect& R)>;
  using TTitleChangedEvent = std::function<void(TForm_Wek_Base* Sender, const std::string& Title)>;

  TForm_Wek_Base(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind);
  ~TForm_Wek_Base() override;

  // ---- virtual operations (slot order)
  virtual TQGraph_Base* GetActiveGraph() { return nullptr; }
  virtual TQGraph_Base* GetGraphControl() { return nullptr; }
  virtual bool GetActiveProcPage(uint32_t Kinds) { (void)Kinds; return false; }
  virtual void ThreadTerminated(TMyThread& Sender);
  virtual void SetDocTitle(const std::string& Text);
  virtual void ClearStatus() {}
  virtual bool ConfirmClose();
  virtual void SaveToStream(TQStreamer& S);
  virtual bool LoadFromStream(TQStreamer& S, bool ApplyIds);
  virtual void AfterLoad(bool Flag);
  virtual void AfterCreate() { FCreateMode = cm_Ready; }
  virtual void ClearModified() {}
  virtual void SetStatusText(const std::string& Text, bool RefreshNow) { (void)Text; (void)RefreshNow; }
  virtual void SetProgress(int32_t Percent) { (void)Percent; }
  virtual void CollectGraphControls(std::vector<TQGraph_Base*>& List) { (void)List; }
  virtual TQGraph_Base* GetMainGraph() { return nullptr; }
  virtual bool IsMainGraph(TQGraph_Base* Graph) { (void)Graph; return false; }
  virtual bool IsShownGraphControl(QWidget* Control) { (void)Control; return false; }
  // The shown graph of this window under a screen point (files dropped there go into it).
  virtual TQGraph_Base* GraphAtPoint(TPoint ScreenPoint);
  virtual bool IsProcPageGraph(TQGraph_Base* Graph) { (void)Graph; return false; }
  virtual bool ShowsGraphId(uint64_t Id) { (void)Id; return false; }
  virtual bool IsEditor(QWidget* Control) { (void)Control; return false; }
  virtual void SetNotes(const std::string& Text) { (void)Text; }
  virtual std::string GetNotes() { return {}; }
  virtual bool IsThreadRunning() { return FProcThread != nullptr; }
  virtual void TerminateThread();
  virtual void AssignFrom(QWidget* Source, const std::string& Notes) { (void)Source; (void)Notes; }
  virtual void CopySettings(TForm_Wek_Base* Source);
  virtual bool UpdateCopyAction(bool Cut, QAction* Action) { (void)Cut; (void)Action; return false; }
  virtual bool UpdateDeleteAction(QAction* Action) { (void)Action; return false; }
  virtual bool UpdateLegendsAction(QAction* Action) { (void)Action; return false; }
  virtual bool ExecuteLegendsAction(QObject* Argument) { (void)Argument; return false; }
  virtual void ShowProperties(TPoint ScreenPoint) { (void)ScreenPoint; }
  virtual bool ShowCreateCurveDialog() { return false; }
  virtual bool ExecuteCopyAction(bool Cut) { (void)Cut; return false; }
  virtual bool ExecuteDeleteAction() { return false; }
  virtual bool UpdateGraphAction(QAction* Action) { (void)Action; return false; }
  virtual bool ExecuteGraphAction(QAction* Action) { (void)Action; return false; }

  // ---- kind and identity
  int32_t WindowKind() const { return FSettings.WindowKind; }
  int32_t CreateMode() const { return FCreateMode; }
  void SetCreateMode(int32_t Mode) { FCreateMode = Mode; }
  uint64_t WindowId() const { return LinkId(); }
  bool DuplicateMark() const { return FDuplicateMark; }
  // The QMdiSubWindow holding the window, or the window itself when it stands alone.
  QWidget* Frame() const;
  QMdiSubWindow* SubWindow() const;

  // ---- stored settings (what the calculation dialogs edit)
  TWekWindowSettings& Settings() { return FSettings; }
  const TWekWindowSettings& Settings() const { return FSettings; }
  TWekProcParamRec& ProcParams() { return FSettings.ProcParams; }
  const std::string& Title() const { return FSettings.Title; }
  const std::string& FormFileName() const { return FSettings.FormFileName; }
  void SetFormFileName(const std::string& Name) { FSettings.FormFileName = Name; }

  // ---- main-window hooks
  TBoundsChangedEvent OnBoundsChanged;
  TTitleChangedEvent OnTitleChanged;
  bool TreeMode() const { return FTreeMode; }
  void SetTreeMode(bool On) { FTreeMode = On; }

  // ---- placement and state
  void SetStoredBounds(const TRect& R);
  const TRect& GetStoredBounds() const { return FSettings.StoredBounds; }
  bool IsMaximized() const;
  bool MinimizedFlag() const { return FSettings.Minimized; }
  void ApplyWindowState();
  void SetMinimizedFlag(bool Flag);
  void ToggleMinimized();
  void ResetStoredPosition();
  void SetBoundsAndMinimized(const TRect& R, bool Flag);
  void OffsetWindow(int32_t Dx, int32_t Dy);
  bool ContainsScreenPoint(TPoint P) const;
  bool Snapping() const { return FSnapping; }
  TPoint GrabOffsetTopLeft() const { return FGrabTopLeft; }
  TPoint GrabOffsetBottomRight() const { return FGrabBottomRight; }

  // ---- title
  void SetNumberedTitle(int32_t N);
  int32_t GetTitleNumber() const;
  void TitleFromFormFile();
  void EditTitle(QWidget* Near);
  void HandleSetTitle(TQGraph_Base* Graph, const std::string& Text);
  void HandleGetTitle(TQGraph_Base* Graph, std::string& Text) const;

  // ---- calculation dialogs (one per processing kind, and one further dialog)
  TForm_CalcBase* CalcDialog(int32_t Kind) const;
  void SetCalcDialog(int32_t Kind, TForm_CalcBase* Dialog);
  TForm_CalcBase* ExtraDialog() const { return FExtraDialog; }
  void SetExtraDialog(TForm_CalcBase* Dialog) { FExtraDialog = Dialog; }
  void UnregisterCalcDialog(TForm_CalcBase* Dialog);
  void NotifyCalcDialogs();
  bool ConfirmProcessingHere(int32_t Kind);

  // ---- processing thread
  TMyThread* ProcThread() const { return FProcThread.get(); }
  // Takes the thread over, makes ThreadTerminated its termination handler and starts it.
  void StartProcThread(std::unique_ptr<TMyThread> Thread);
  // Stops the thread and waits for it, serving its main-thread calls meanwhile.
  // Concrete windows call it first thing in their destructors, while they are whole.
  void StopProcThread();

  // ---- closing
  void CloseByProgram();
  // A close was accepted while the thread ran: the window goes when the thread has ended.
  bool ClosePending() const { return FClosePending; }

  // ---- lists of windows
  static void MakeWindowIdsUnique(const std::vector<TForm_Wek_Base*>& Windows);
  static void CountWindowsByKind(const std::vector<TForm_Wek_Base*>& Windows, int32_t& Others, int32_t& Balloons);

 protected:
  void closeEvent(QCloseEvent* E) override;
  // A document window is no dialog: Escape and Return belong to its content.
  void keyPressEvent(QKeyEvent* E) override;
  void keyReleaseEvent(QKeyEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void changeEvent(QEvent* E) override;
  void showEvent(QShowEvent* E) override;
  // Each calls F for every open dialog: the 28 kinds in order, then the further one.
  void ForEachCalcDialog(const std::function<void(TForm_CalcBase*)>& F) const;

 private:
  void watchFrame();
  void frameMoved();
  void frameResized();
  void frameStateChanged();
  void storeNormalBounds();
  void startSnapping(QWidget* Frame, const QPoint& LocalPos, const QPoint& GlobalPos);
  void snapFrame(QWidget* Frame, const QPoint& GlobalPos);
  TPoint toClient(const QPoint& Global) const;
  void closeAfterThread();

  TWekWindowSettings FSettings;
  int32_t FCreateMode = cm_Ready;
  bool FTreeMode = false;
  bool FDuplicateMark = false;
  bool FSnapping = false;
  int32_t FSnapEdge = 0;  // -1 not known yet, 0 moving, else the edge code
  uint8_t FSnapSides = 0;  // edges changed by the drag: 1 left, 2 right, 4 top, 8 bottom
  QRect FPressGeometry;
  TPoint FGrabTopLeft{};
  TPoint FGrabBottomRight{};
  bool FAdjusting = false;
  bool FWasMinimized = false;
  bool FWasMaximized = false;
  bool FClosePending = false;
  bool FCloseAnnounced = false;
  QPointer<QWidget> FWatchedFrame;
  std::unique_ptr<TMyThread, TMyThreadDeleter> FProcThread;
  std::array<QPointer<TForm_CalcBase>, 28> FCalcDialogs;
  QPointer<TForm_CalcBase> FExtraDialog;
};

// Window-kind predicates; false for anything that is not a document window.
bool IsGraphWindow(QWidget* Form);
bool IsIdleGraphWindow(QWidget* Form);
bool IsEditorWindow(QWidget* Form);
bool IsBalloonWindow(QWidget* Form);
bool IsCurvesOrContourWindow(QWidget* Form);

}  // namespace kelo
