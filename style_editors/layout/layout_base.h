#pragma once
// TForm_Style_LayoutBase: the base of the pages of the graph layout style
// editor (TForm_Style_LayoutHost) and of the colour sub-forms embedded in
// some of them. A page fills its controls from the editor's working style
// (LoadPage), writes them back (StorePage), checks them (ValidatePage) and
// brings its first faulty control into view (ShowPageError). Every change
// reaches the editor through NotifyChanged (at once) or, for the numeric
// edits, through the editor's edit timer; LinkToHost binds both.
//
// Pages show the reset panel while the working style has an ancestor other
// than itself; its button refills the controls from the ancestor copy
// (ResetPage) and notifies.
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/ui/forms.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kelo {

class TGraphStyle_Layout;
class TYDNEdit;
class TForm_Style_LayoutBase;

// What the pages ask of the editor that hosts them.
class ILayoutStyleHost {
 public:
  virtual ~ILayoutStyleHost() = default;
  // Refresh the test graph after the current event (check boxes, lists, Return, NotifyChanged).
  virtual void ImmediateRefresh(QObject* Sender) = 0;
  // A numeric edit was typed in or spun: refresh a moment later.
  virtual void DelayedRefresh(TYDNEdit* Edit, bool Spin) = 0;
  // A numeric edit lost the focus: a refresh it is waiting for runs now.
  virtual void FlushEdit(TYDNEdit* Edit) = 0;
  // The test graph shows graph kind 0, 1 or 2 (only while it is visible).
  virtual void SelectTestGraphKind(int32_t Kind) = 0;
  // The page becomes the one shown.
  virtual void BringPageToFront(TForm_Style_LayoutBase* Page) = 0;
};

class TForm_Style_LayoutBase : public TForm_HelpBase {
 public:
  // Caption: the page caption of the reset label ("Size & Grid", ...).
  explicit TForm_Style_LayoutBase(const QString& Caption, QWidget* Parent = nullptr);

  // ---- the page operations, in their order
  virtual bool ValidatePage() { return true; }
  // Remembers both styles (owned by the editor); pages then fill their controls.
  virtual void LoadPage(TGraphStyle_Layout* Working, TGraphStyle_Layout* Ancestor);
  virtual void StorePage(TGraphStyle_Layout& Style) { (void)Style; }
  // Shows the page; pages then let their first faulty control report.
  virtual void ShowPageError();
  // Binds the page to the editor: notifications, and for every numeric edit
  // of the page its error line and the editor's delayed, immediate and flush paths.
  virtual void LinkToHost(ILayoutStyleHost* Host, QLabel* ErrorLine);

  // Both styles present and the ancestor copy named, with another name than
  // the working style (letter case ignored).
  bool HasAncestor() const;
  // The ancestor copy when asked for and present, else the working style.
  TGraphStyle_Layout* GetSourceStyle(bool FromAncestor) const;
  void NotifyChanged();
  void NotifyGraphKind(int32_t Kind);

  const QString& PageCaption() const { return FCaption; }
  ILayoutStyleHost* Host() const { return FHost; }
  TGraphStyle_Layout* WorkingStyle() const { return FWorking; }
  TGraphStyle_Layout* AncestorCopy() const { return FAncestor; }
  bool Loading() const { return FLoading; }

  // The reset panel (made by MakeResetPanel; null on pages without one).
  QWidget* Panel_Reset = nullptr;
  QLabel* Label_Reset = nullptr;
  QPushButton* Button_Reset = nullptr;

 protected:
  // The panel with the label and the button "Reset"; Format holds two %s:
  // the page caption and the ancestor's name.
  QWidget* MakeResetPanel(const char* Format = "Reset \"%s\" to ancestor \"%s\"");
  // A page body of tabs above a check box with a note under it; Tabs and
  // Check receive the new controls.
  QWidget* MakeTabsWithCheck(QTabWidget*& Tabs, QCheckBox*& Check, const char* CheckName, const QString& CheckText,
                             const QString& Note);
  // Shows the panel exactly when HasAncestor holds, with its label text.
  void UpdateResetPanel();
  // The reset button's work (with an ancestor): the controls show the
  // ancestor copy's values; the page notifies afterwards.
  virtual void ResetPage() {}
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  bool FLoading = false;

 private:
  QString FCaption;
  QString FResetFormat;
  ILayoutStyleHost* FHost = nullptr;
  TGraphStyle_Layout* FWorking = nullptr;
  TGraphStyle_Layout* FAncestor = nullptr;
};

// Sets FLoading of a page for the life of the scope.
class TPageLoadingScope {
 public:
  explicit TPageLoadingScope(bool& Flag) : F(Flag), Old(Flag) { F = true; }
  ~TPageLoadingScope() { F = Old; }

 private:
  bool& F;
  bool Old;
};

}  // namespace kelo
