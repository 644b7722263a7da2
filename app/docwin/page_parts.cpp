/*
 * Builds and serves the parts of a paged document window: status line, tab control, notes sheet,
 * page storage and key tests. AddPageControl comes first, AddNotesPage then puts the notes sheet
 * into the still empty tab control, and the storage functions count on that sheet being index 0.
 * Page kinds and contents come in through callbacks, so the stored layout is fixed here without
 * knowing the page classes.
 */
#include "app/docwin/page_parts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/docwin/wekdoc.h"
#include "foundation/stream/streamer.h"

namespace kelo {

TDocStatusLine::TDocStatusLine(QWidget* Owner) {
  FBar = new QStatusBar(Owner);
  FBar->setObjectName("StatusBar");
  FBar->setSizeGripEnabled(false);
  FPane = new QLabel(FBar);
  FPane->setObjectName("StatusPane_Msg");
  FProgress = new QProgressBar(FBar);
  FProgress->setObjectName("ProgressBar");
  FProgress->setRange(0, 100);
  FProgress->setValue(0);
  FProgress->setTextVisible(false);
  FProgress->setFixedWidth(120);
  FProgress->setMaximumHeight(14);
  FBar->addWidget(FPane, 1);
  FBar->addPermanentWidget(FProgress);
}

void TDocStatusLine::SetText(const std::string& Text, bool RefreshNow) {
  FPane->setText(QString::fromStdString(Text));
  FPane->setToolTip(FPane->text());
  if (RefreshNow) FPane->repaint();
}

// QProgressBar ignores values outside its range, so without the clamp 130 would leave the old
// value instead of showing 100.
void TDocStatusLine::SetProgress(int32_t Percent) { FProgress->setValue(std::clamp(Percent, 0, 100)); }

void TDocStatusLine::Clear() {
  FPane->clear();
  FPane->setToolTip(QString());
  FProgress->setValue(0);
}

// A notes page, an Original page and a result page of kind 3, with the last one active, are
// written as 3, 0, page data, 3, page data, 2.
void WriteStoredPages(TQStreamer& S, const QTabWidget* Pages, const std::function<int32_t(int Index)>& KindOf,
                      const std::function<void(int Index)>& SavePage) {
  S.WriteInteger(Pages->count());
  for (int i = 1; i < Pages->count(); ++i) {
    S.WriteEnum(KindOf(i));
    SavePage(i);
  }
  S.WriteInteger(Pages->currentIndex());
}

int32_t ReadStoredPages(TQStreamer& S, int32_t MaxPages, int32_t LastKind,
                        const std::function<void(int32_t Kind)>& LoadPage) {
  int32_t n = 0;
  S.ReadInteger(n);
  // n counts the notes page too: with MaxPages 10 the values 1 to 11 pass, and 1 means no page to
  // load. Testing n < 1 first keeps n - 1 from overflowing.
  if (n < 1 || n - 1 > MaxPages) RaiseStreamReadError();
  for (int32_t i = 0; i < n - 1; ++i) {
    int32_t kind = 0;
    S.ReadEnum(kind);
    // One Original page, first; result pages of the processing kinds.
    if (kind < 0 || kind > LastKind || (kind == 0) != (i == 0)) RaiseStreamReadError();
    // LoadPage has to consume exactly what SavePage wrote, because the next kind follows directly.
    LoadPage(kind);
  }
  int32_t active = 1;
  S.ReadInteger(active);
  // Returned as read, without a range check; TForm_WekPaged::ShowPage ignores an index that has no
  // page.
  return active;
}

void DeletePagesFrom(QTabWidget* Pages, int First) {
  // Runs backwards so that removals do not shift the indexes still to come. removeTab only
  // detaches a page, hence the separate delete.
  for (int i = Pages->count() - 1; i >= First; --i) {
    QWidget* w = Pages->widget(i);
    Pages->removeTab(i);
    delete w;
  }
}

void KeepFirstPages(QTabWidget* Pages, int Count) {
  QTabBar* bar = Pages->tabBar();
  for (int i = 0; i < Pages->count() && i < Count; ++i) {
    // The style decides which side holds the close button, so both are cleared. Tabs added later
    // are not affected.
    bar->setTabButton(i, QTabBar::RightSide, nullptr);
    bar->setTabButton(i, QTabBar::LeftSide, nullptr);
  }
}

TForm_WekDoc* AddNotesPage(QTabWidget* Pages, QMenu* DocMenu, QWidget*& Sheet) {
  Sheet = new QWidget(Pages);
  Sheet->setObjectName("TabSheet_Doc");
  auto* lay = new QVBoxLayout(Sheet);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* doc = new TForm_WekDoc(Sheet, DocMenu);
  doc->setWindowFlags(Qt::Widget);
  lay->addWidget(doc);
  Pages->addTab(Sheet, "Doc");
  return doc;
}

QTabWidget* AddPageControl(QWidget* Window, std::unique_ptr<TDocStatusLine>& Status) {
  auto* lay = new QVBoxLayout(Window);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* pages = new QTabWidget(Window);
  pages->setObjectName("PageControl");
  pages->setDocumentMode(true);
  pages->setTabPosition(QTabWidget::South);
  pages->setTabsClosable(true);
  lay->addWidget(pages, 1);
  Status = std::make_unique<TDocStatusLine>(Window);
  lay->addWidget(Status->Bar());
  return pages;
}

bool HasTabCloseButton(const QTabWidget* Pages, int Index) {
  if (Index < 0 || Index >= Pages->count()) return false;
  return Pages->tabBar()->tabButton(Index, QTabBar::RightSide) != nullptr ||
         Pages->tabBar()->tabButton(Index, QTabBar::LeftSide) != nullptr;
}

bool IsCtrlShiftKeyRelease(const QWidget* Window, QObject* Watched, QEvent* E, int& Key) {
  // The cast below is valid only for key events. Key is written only when the result is true.
  if (E->type() != QEvent::KeyRelease) return false;
  auto* k = static_cast<QKeyEvent*>(E);
  auto* w = qobject_cast<QWidget*>(Watched);
  const Qt::KeyboardModifiers m = k->modifiers();
  // Key events pass an application filter once per widget they travel through: only the first counts.
  if (!w || (w != Window && !Window->isAncestorOf(w)) || w != QApplication::focusWidget() || k->isAutoRepeat() ||
      !(m & Qt::ShiftModifier) || !(m & Qt::ControlModifier))
    return false;
  Key = k->key();
  return true;
}

int DigitOfKey(int Key) {
  // The position in the table is the digit: Shift+3 on a US keyboard arrives as Key_NumberSign,
  // found at index 3.
  static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam,  Qt::Key_At,          Qt::Key_NumberSign,
                                  Qt::Key_Dollar,     Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                  Qt::Key_Asterisk,   Qt::Key_ParenLeft};
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return Key - Qt::Key_0;
  for (int i = 0; i < 10; ++i)
    if (Key == shifted[i]) return i;
  return -1;
}

}  // namespace kelo
