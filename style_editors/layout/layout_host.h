#pragma once
// The "Graph Layout Style " editor (TForm_Style_LayoutHost): the modal dialog
// in which the style manager lets the user edit one graph layout style. A page
// list on the left chooses one of the layout pages (TForm_Style_LayoutBase),
// shown on the right; OK, Cancel and Help sit under an error line. The editor
// works on a copy of the style (the working style) and shows every change on
// the style manager's test graph a moment after it is made; the caller's
// style changes only through StoreStyle after OK (the protocol of
// TForm_Style_Base).
//
// Refreshes: check boxes, lists, Return and NotifyChanged refresh at once
// (after the current event); typing in a numeric edit refreshes 1000 ms after
// the last key, a spin step after 500 ms, leaving the edit at once. Nothing is
// refreshed while the test graph window is hidden; "Show graph" and Ctrl+G
// open it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "style_editors/base/edit_timer.h"
#include "style_editors/base/style_base.h"
#include "style_editors/layout/layout_base.h"

class QDialogButtonBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kelo {

class TForm_Style_LayoutContour;
class TForm_Style_LayoutCurve;
class TForm_Style_LayoutGridSizing;
class TForm_TestGraph;
class TGraphStyle_Layout;

// The Info page ("Admin"): the memo the editor fills.
class TForm_Style_LayoutInfo : public TForm_Style_LayoutBase {
 public:
  explicit TForm_Style_LayoutInfo(QWidget* Parent = nullptr);
  QPlainTextEdit* Memo_Info = nullptr;
};

class TForm_Style_LayoutHost : public TForm_Style_Base, public ILayoutStyleHost {
 public:
  // TestGraph: the style manager's test graph window (not owned; may be null).
  explicit TForm_Style_LayoutHost(QWidget* Owner = nullptr, TForm_TestGraph* TestGraph = nullptr);
  ~TForm_Style_LayoutHost() override;

  // ---- TForm_Style_Base
  void UpdateCaption() override;
  bool ValidateStyle() override;
  void LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew) override;
  void StoreStyle(TGraphStyle_Base& Style) override;
  void ShowStyleError() override;

  // ---- ILayoutStyleHost
  void ImmediateRefresh(QObject* Sender) override;
  void DelayedRefresh(TYDNEdit* Edit, bool Spin) override;
  void FlushEdit(TYDNEdit* Edit) override;
  void SelectTestGraphKind(int32_t Kind) override;
  void BringPageToFront(TForm_Style_LayoutBase* Page) override;

  // The refresh request: runs RefreshTestGraph after the current event.
  void PostRefresh(bool ShowGraph);
  // Clears the error line; ShowGraph opens the test graph window; while the
  // window is visible it shows the working state of the pages as the style
  // "TestGraph", or, when a page does not validate, the editor shows the
  // error. Errors of the test graph are passed over. Answers 1.
  int RefreshTestGraph(bool ShowGraph);
  // The edit timer ran out.
  void EditTimerElapsed();
  // Shows the page at a list index (with error: the page's ShowPageError).
  void ShowPage(int Index, bool WithError);
  // A click in the page list.
  void PageListClicked(int Index);

  // The pages in list order (index 0 the Info page); the nine style pages after it.
  const std::vector<TForm_Style_LayoutBase*>& Pages() const { return FPages; }
  TForm_Style_LayoutBase* CurrentPage() const;
  TGraphStyle_Layout& WorkingStyle() { return *FWorking; }
  TGraphStyle_Layout& AncestorCopy() { return *FAncestor; }
  TForm_TestGraph* TestGraph() const { return FTestGraph; }
  // Tests drive time themselves.
  void SetEditTimer(std::unique_ptr<IEditTimer> Timer);
  IEditTimer& EditTimer() { return *FTimer; }
  TYDNEdit* PendingEdit() const { return FPendingEdit; }

  // The list index of the page shown last, for the run (all editors share it).
  static int& LastPageIndex();

  QListWidget* ListBox_Pages = nullptr;
  QStackedWidget* Panel_Frame = nullptr;
  QPushButton* Button_ShowGraph = nullptr;
  QLabel* Panel_Error = nullptr;
  QDialogButtonBox* DialogButtons = nullptr;
  TForm_Style_LayoutInfo* Page_Info = nullptr;
  TForm_Style_LayoutGridSizing* Page_GridSizing = nullptr;
  TForm_Style_LayoutCurve* Page_Curve = nullptr;
  TForm_Style_LayoutContour* Page_Contour = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void addPage(TForm_Style_LayoutBase* Page, const char* ListText, int32_t HelpContext);
  std::vector<TForm_Style_LayoutBase*> stylePages() const;
  std::unique_ptr<TGraphStyle_Layout> FWorking;
  std::unique_ptr<TGraphStyle_Layout> FAncestor;
  std::vector<TForm_Style_LayoutBase*> FPages;
  std::vector<int32_t> FHelpContexts;
  TForm_TestGraph* FTestGraph = nullptr;
  std::unique_ptr<IEditTimer> FTimer;
  TYDNEdit* FPendingEdit = nullptr;
  bool FPendingSpin = false;
};

}  // namespace kelo
