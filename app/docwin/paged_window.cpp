/*
 * Ties the tab pages, status line, popup menus and calculation dialogs of a document window
 * together. Index 0 is the notes page; the pages from index 1 on are TTabSheet_Paged sheets, and
 * questions about the whole window are answered by asking them in turn. Closing a page or starting
 * a thread is reported to the main window through NotifyMain. A concrete window must call
 * ReleasePages in its own destructor.
 */
#include "app/docwin/paged_window.h"

#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/docwin/wekdoc.h"
#include "app/main/actions.h"
#include "app/main/mainform.h"
#include "app/names/names.h"
#include "foundation/ui/procs.h"
#include "platform/main_window_sink.h"

namespace kelo {

TTabSheet_Paged::TTabSheet_Paged(int32_t AKind, const QString& Name, QWidget* Content, QWidget* Parent)
    : QWidget(Parent), Kind(AKind) {
  setObjectName(Name);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  // Reparenting hands Content to the sheet, so deleting the page deletes it too, and resets its
  // window flags so that it sits inside.
  Content->setParent(this);
  lay->addWidget(Content);
}

// ---------------------------------------------------------------- construction

TForm_WekPaged::TForm_WekPaged(QWidget* MainWindow, int32_t CreateMode, int32_t WindowKind, TPageTabs Tabs)
    : TForm_Wek_Base(MainWindow, CreateMode, WindowKind) {
  AssignLinkIds();
  FPages = AddPageControl(this, FStatus);
  if (Tabs == TPageTabs::AboveTakingDrops) {
    FPages->setTabPosition(QTabWidget::North);
    FPages->tabBar()->setAcceptDrops(true);
    FPages->tabBar()->installEventFilter(this);
  }
  connect(FPages, &QTabWidget::tabCloseRequested, this, [this](int I) { ClosePage(I); });
  // Adding the first page below already fires this, so FStatus has to exist by now.
  connect(FPages, &QTabWidget::currentChanged, this, [this](int) { ClearStatus(); });
  if (auto* main = dynamic_cast<TForm_WekMain*>(MainWindow); main && main->Actions) {
    const TActions_WekMain& a = *main->Actions;
    FMenus = {a.PopMenu_Doc, a.PopMenu_Curves, a.PopMenu_Graph, a.PopMenu_Contour, a.PopMenu_Slider, a.PopMenu_Ballon};
  }
  FDoc = AddNotesPage(FPages, FMenus.Doc, FDocSheet);
  // Only the notes page exists here; a concrete window has to call this again after adding page 1
  // to remove its button as well.
  KeepFirstPages(FPages, 2);
}

TForm_WekPaged::~TForm_WekPaged() {
  if (FWatchingKeys) qApp->removeEventFilter(this);
}

// Belongs in the concrete destructor because by the time ~TForm_WekPaged runs, the derived part
// and the THost base of a TForm_WekPagedHost are gone. The thread stops before the pages are
// deleted, since it may still be working on them.
void TForm_WekPaged::ReleasePages() {
  if (FWatchingKeys) qApp->removeEventFilter(this);
  FWatchingKeys = false;
  StopProcThread();
  ClearPages();
}

void TForm_WekPaged::ClearPages() { DeletePagesFrom(FPages, 1); }

// ---------------------------------------------------------------- pages

int32_t TForm_WekPaged::PageCount() const { return FPages->count(); }

TTabSheet_Paged* TForm_WekPaged::PageSheet(int32_t Index) const {
  // Null for the notes sheet, a plain QWidget, and for an index without a page, where widget()
  // returns null.
  return dynamic_cast<TTabSheet_Paged*>(FPages->widget(Index));
}

TTabSheet_Paged* TForm_WekPaged::ActivePageSheet() const { return PageSheet(FPages->currentIndex()); }

uint32_t TForm_WekPaged::ResultPageKinds(int32_t First, int32_t LastKind) const {
  uint32_t kinds = 0;
  // Pages of kinds 0, 3 and 5 with LastKind 8 give bits 3 and 5, which is 40. Kind 0 is left out,
  // repeated kinds set one bit, and LastKind must stay below 32 for the shift.
  for (int i = First; i < FPages->count(); ++i)
    if (TTabSheet_Paged* s = PageSheet(i); s && s->Kind > 0 && s->Kind <= LastKind) kinds |= 1u << s->Kind;
  return kinds;
}

bool TForm_WekPaged::HasCloseButton(int32_t Index) const { return HasTabCloseButton(FPages, Index); }

bool TForm_WekPaged::ClosePage(int32_t Index) {
  if (Index <= 1 || Index >= FPages->count() || IsThreadRunning()) return false;
  QWidget* w = FPages->widget(Index);
  FPages->removeTab(Index);
  delete w;
  NotifyMain();
  return true;
}

bool TForm_WekPaged::GetActiveProcPage(uint32_t Kinds) {
  TTabSheet_Paged* s = ActivePageSheet();
  // Shifting a 32-bit value by 32 or more is undefined, hence the range test. A Kinds of 6 matches
  // kinds 1 and 2.
  return s && s->Kind >= 0 && s->Kind < 32 && (Kinds & (1u << s->Kind)) != 0;
}

void TForm_WekPaged::ClearModified() {
  TForm_Wek_Base::ClearModified();
  FDoc->ClearModified();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_Paged* s = PageSheet(i)) s->ClearModified();
}

bool TForm_WekPaged::IsProcPageGraph(TQGraph_Base* G) {
  if (!G) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_Paged* s = PageSheet(i); s && s->OwnsGraph(G)) return true;
  return false;
}

bool TForm_WekPaged::ShowsGraphId(uint64_t Id) {
  if (Id == 0) return false;
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_Paged* s = PageSheet(i); s && s->ShowsGraphId(Id)) return true;
  return false;
}

void TForm_WekPaged::SetNotes(const std::string& Text) { FDoc->SetText(Text); }
std::string TForm_WekPaged::GetNotes() { return FDoc->Text(); }

void TForm_WekPaged::AfterLoadPages(bool Flag) {
  FDoc->AfterLoad();
  for (int i = 1; i < FPages->count(); ++i)
    if (TTabSheet_Paged* s = PageSheet(i)) s->AfterLoad(Flag);
}

void TForm_WekPaged::WritePages(TQStreamer& S) {
  FDoc->SaveToStream(S);
  // PageSheet is used without a null test: WriteStoredPages asks only for indexes from 1 on, and
  // all of those must hold a TTabSheet_Paged.
  WriteStoredPages(
      S, FPages, [this](int I) { return PageSheet(I)->Kind; }, [this, &S](int I) { PageSheet(I)->SaveToStream(S); });
}

void TForm_WekPaged::ShowPage(int32_t Index) {
  if (Index >= 0 && Index < FPages->count()) FPages->setCurrentIndex(Index);
}

// ---------------------------------------------------------------- status and the main window

void TForm_WekPaged::SetStatusText(const std::string& Text, bool RefreshNow) { FStatus->SetText(Text, RefreshNow); }
void TForm_WekPaged::SetProgress(int32_t Percent) { FStatus->SetProgress(Percent); }
void TForm_WekPaged::ClearStatus() { FStatus->Clear(); }

void TForm_WekPaged::ShowKindStatus(int32_t Kind, bool RefreshNow) {
  SetStatusText("Processing: " + ProcessingKindName(Kind), RefreshNow);
}

void TForm_WekPaged::NotifyMain() {
  if (platform::IMainWindowSink* sink = platform::MainWindowSink()) sink->PostMessage(CM_WekWindowChanged, 0, 0);
}

void TForm_WekPaged::StartWindowThread(std::unique_ptr<TMyThread> Thread) {
  if (!Thread) return;
  StartProcThread(std::move(Thread));
  NotifyMain();
}

// ---------------------------------------------------------------- calculation dialogs

TForm_CalcBase* TForm_WekPaged::RaiseCalcDialog(int32_t Kind) {
  TForm_CalcBase* open = CalcDialog(Kind);
  if (!open) return nullptr;
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

void TForm_WekPaged::AdoptCalcDialog(int32_t Kind, TForm_CalcBase* Dialog,
                                     std::function<void(TForm_CalcBase*)> OnOk) {
  SetCalcDialog(Kind, Dialog);
  // The closed handler runs while the dialog still exists and is dropped after use, so
  // UnregisterCalcDialog gets a valid pointer, once.
  Dialog->SetHandlers([this](TForm_CalcBase* D) { UnregisterCalcDialog(D); }, std::move(OnOk));
  // Builds on the dialog's own title, which must be set by now.
  Dialog->UpdateCaption(Title());
}

void TForm_WekPaged::ShowCalcDialog(TForm_CalcBase* Dialog) {
  PlaceFormNextToControl(this, Dialog, 3);
  Dialog->show();
}

// ---------------------------------------------------------------- keys

void TForm_WekPaged::WatchCtrlShiftKeys() {
  // The keys reach the window from whichever of its controls has the focus.
  if (!FWatchingKeys) qApp->installEventFilter(this);
  FWatchingKeys = true;
}

bool TForm_WekPaged::eventFilter(QObject* Watched, QEvent* E) {
  // The application filter sees events of the whole program, so the cheap flag and type tests come
  // first. Returning true swallows the key; one the handler declines goes on to the base class.
  if (int key = 0; FWatchingKeys && IsCtrlShiftKeyRelease(this, Watched, E, key) && HandleCtrlShiftKey(key))
    return true;
  return TForm_Wek_Base::eventFilter(Watched, E);
}

}  // namespace kelo
