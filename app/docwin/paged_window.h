#pragma once
// TForm_WekPaged: the base of the document windows with pages (curves,
// contour and balloon windows). It lays the window out as the page control
// "PageControl" over the status line, makes the notes page "Doc" the first
// page, takes the main window's popup menus, and keeps the rules the paged
// windows share: the notes page and the page after it (the page of the data
// as imported or made) have no close button, and the later (result) pages
// close only while no thread runs. Each page after the notes page is a
// TTabSheet_Paged that knows its processing kind and how to save, load and
// search what it shows.
//
//   class TForm_WekX : public TForm_WekPagedHost<IXProcHost> {
//     TForm_WekX(QWidget* Main, int32_t Mode) : TForm_WekPagedHost(Main, Mode, wk_X, TPageTabs::Below) {}
//     ~TForm_WekX() override { ReleasePages(); }
//   };
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwin/calcbase.h"  // wek_base.h holds QPointers to calculation dialogs
#include "app/docwin/page_parts.h"
#include "app/docwin/wek_base.h"

class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;

namespace kelo {

class TForm_WekDoc;
class TQGraph_Base;
class TQStreamer;

// A page after the notes page: its processing kind and the form or panel it shows.
class TTabSheet_Paged : public QWidget {
 public:
  // Content fills the sheet, which is named Name.
  TTabSheet_Paged(int32_t Kind, const QString& Name, QWidget* Content, QWidget* Parent);
  const int32_t Kind;

  virtual void ClearModified() = 0;
  virtual void SaveToStream(TQStreamer& S) = 0;
  virtual void AfterLoad(bool Flag) = 0;
  virtual bool OwnsGraph(TQGraph_Base* Graph) const = 0;
  virtual bool ShowsGraphId(uint64_t Id) const = 0;
};

// The main window's popup menus the pages use (null when the window stands alone).
struct TPagedMenus {
  QPointer<QMenu> Doc, Curves, Graph, Contour, Slider, Ballon;
};

// Where the tabs sit: below the pages, or above them, where curves dragged
// from a legend may be dropped (the window's eventFilter sees the tab bar).
enum class TPageTabs { Below, AboveTakingDrops };

class TForm_WekPaged : public TForm_Wek_Base {
 public:
  TForm_WekPaged(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind, TPageTabs Tabs);
  ~TForm_WekPaged() override;

  // ---- pages
  QTabWidget* PageControl() const { return FPages; }
  TForm_WekDoc* DocForm() const { return FDoc; }
  int32_t PageCount() const;
  // Closes page Index: only result pages (index above 1), and only while no thread runs.
  bool ClosePage(int32_t Index);
  // Whether page Index shows a close button.
  bool HasCloseButton(int32_t Index) const;

  // ---- calculation dialogs
  // The open dialog of Kind brought to the front; null when none is open.
  TForm_CalcBase* RaiseCalcDialog(int32_t Kind);
  // A new dialog of Kind becomes the window's: closing unregisters it, its OK
  // calls OnOk, and its caption names the window.
  void AdoptCalcDialog(int32_t Kind, TForm_CalcBase* Dialog, std::function<void(TForm_CalcBase*)> OnOk);
  // Places the dialog beside the window and shows it.
  void ShowCalcDialog(TForm_CalcBase* Dialog);

  // ---- status
  QLabel* StatusPane() const { return FStatus->Pane(); }
  QProgressBar* ProgressBar() const { return FStatus->Progress(); }

  // ---- TForm_Wek_Base
  bool GetActiveProcPage(uint32_t Kinds) override;
  void ClearStatus() override;
  void SetStatusText(const std::string& Text, bool RefreshNow) override;
  void SetProgress(int32_t Percent) override;
  void ClearModified() override;
  bool IsProcPageGraph(TQGraph_Base* Graph) override;
  bool ShowsGraphId(uint64_t Id) override;
  void SetNotes(const std::string& Text) override;
  std::string GetNotes() override;

 protected:
  const TPagedMenus& Menus() const { return FMenus; }
  // The page at Index when it is one after the notes page; null otherwise.
  TTabSheet_Paged* PageSheet(int32_t Index) const;
  TTabSheet_Paged* ActivePageSheet() const;
  // The kinds 1 .. LastKind of the pages from index First on, as bits.
  uint32_t ResultPageKinds(int32_t First, int32_t LastKind) const;

  // First thing in the destructor of a concrete window, while it is whole:
  // stops watching keys, stops the thread and deletes the pages.
  void ReleasePages();
  // Deletes every page after the notes page.
  void ClearPages();
  // The notes page's and every page's loading done.
  void AfterLoadPages(bool Flag);
  // The notes page's block and the pages as WriteStoredPages stores them.
  void WritePages(TQStreamer& S);
  // Page Index becomes the active page when there is one.
  void ShowPage(int32_t Index);

  // The window changed (pages, thread): the main window updates its commands.
  void NotifyMain();
  // Runs Thread as the window's thread and tells the main window; nothing without a thread.
  void StartWindowThread(std::unique_ptr<TMyThread> Thread);
  // "Processing: " and the kind's name in the status pane.
  void ShowKindStatus(int32_t Kind, bool RefreshNow);

  // A key released with Ctrl and Shift held, wherever the focus is inside the
  // window, goes to HandleCtrlShiftKey once WatchCtrlShiftKeys was called.
  void WatchCtrlShiftKeys();
  virtual bool HandleCtrlShiftKey(int Key) {
    (void)Key;
    return false;
  }
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  TPagedMenus FMenus;
  QTabWidget* FPages = nullptr;
  QWidget* FDocSheet = nullptr;
  TForm_WekDoc* FDoc = nullptr;
  std::unique_ptr<TDocStatusLine> FStatus;
  bool FWatchingKeys = false;
};

// A paged window that is also the host of its processing threads (THost
// derives from the threads' host interface): the status line serves both.
template <class THost>
class TForm_WekPagedHost : public TForm_WekPaged, public THost {
 public:
  using TForm_WekPaged::TForm_WekPaged;
  void SetStatusText(const std::string& Text, bool RefreshNow) override {
    TForm_WekPaged::SetStatusText(Text, RefreshNow);
  }
  void SetProgress(int32_t Percent) override { TForm_WekPaged::SetProgress(Percent); }
};

}  // namespace kelo
