#pragma once
// Parts that the document windows with pages share: the status line under the
// pages (a message pane and a progress bar on the right) and the notes page
// "Doc" as the first page.
#include <cstdint>
#include <string>

class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace kelo {

class TForm_WekDoc;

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

}  // namespace kelo
