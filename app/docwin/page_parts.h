#pragma once
// Parts that the document windows with pages share: the status line under the
// pages (a message pane and a progress bar on the right) and the notes page
// "Doc" as the first page.
#include <QAction>
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QEvent;
class QMenu;
class QObject;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace kelo {

class TForm_WekDoc;
class TQStreamer;

// The entry of a window's command table whose Name is the action's object name; null when none.
template <class T, size_t N>
const T* FindActionEntry(const T (&Table)[N], const QAction* A) {
  if (!A) return nullptr;
  const QByteArray name = A->objectName().toLatin1();
  for (const T& e : Table)
    if (name == e.Name) return &e;
  return nullptr;
}

class TDocStatusLine {
 public:
  // Makes the bar as a child of Owner; the caller places Bar() in its layout.
  explicit TDocStatusLine(QWidget* Owner);
  QStatusBar* Bar() const { return FBar; }
  QLabel* Pane() const { return FPane; }
  QProgressBar* Progress() const { return FProgress; }
  // The text, also as the pane's tooltip (long messages are cut off); RefreshNow repaints at once.
  void SetText(const std::string& Text, bool RefreshNow);
  void SetProgress(int32_t Percent);  // clamped to 0 .. 100
  void Clear();

 private:
  QStatusBar* FBar;
  QLabel* FPane;
  QProgressBar* FProgress;
};

// Removes and deletes the pages from index First on.
void DeletePagesFrom(QTabWidget* Pages, int First);
// The pages before index Count (the notes page and the main page) have no close button.
void KeepFirstPages(QTabWidget* Pages, int Count);

// Adds the notes page "Doc" (sheet "TabSheet_Doc") to Pages; Sheet receives the sheet.
TForm_WekDoc* AddNotesPage(QTabWidget* Pages, QMenu* DocMenu, QWidget*& Sheet);

// Lays Window out as a paged document window: the page control "PageControl"
// (tabs below, with close buttons) over the status line, which Status receives.
QTabWidget* AddPageControl(QWidget* Window, std::unique_ptr<TDocStatusLine>& Status);
// Whether page Index shows a close button.
bool HasTabCloseButton(const QTabWidget* Pages, int Index);
// A key released with Ctrl and Shift held, seen once (at the focus widget) inside
// Window, wherever the focus is; Key receives the key.
bool IsCtrlShiftKeyRelease(const QWidget* Window, QObject* Watched, QEvent* E, int& Key);
// The processing pages of a stored paged window: the page count (the notes page
// included), per page after the notes page its kind and what SavePage writes,
// then the index of the active page. Every page after the notes page is one
// (KindOf gives its kind).
void WriteStoredPages(TQStreamer& S, const QTabWidget* Pages, const std::function<int32_t(int Index)>& KindOf,
                      const std::function<void(int Index)>& SavePage);
// Reads what WriteStoredPages wrote: at most MaxPages pages, the first of kind 0
// (the Original page) and the others of kinds 1 .. LastKind, each made and read
// by LoadPage. Returns the stored active index. A damaged count or kind raises
// the file-reading error.
int32_t ReadStoredPages(TQStreamer& S, int32_t MaxPages, int32_t LastKind,
                        const std::function<void(int32_t Kind)>& LoadPage);

// The digit of a digit key, also of the symbols Shift makes of them on most
// layouts; -1 for other keys.
int DigitOfKey(int Key);

}  // namespace kelo
