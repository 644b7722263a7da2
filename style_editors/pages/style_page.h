#pragma once
// The frame the picture, annotation and editor style pages share: the tab
// control with the "Info" tab, the error line, "Reset to ancestor" and the
// button bar; the working copy and the ancestor copy of the style; loading,
// storing and the reset. Each page fills in its own tabs and values.
#include <memory>
#include <string>

#include "style_editors/base/style_base.h"

class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kelo {

class TGraphStyle_Base;

class TForm_Style_Page : public TForm_Style_Base {
 public:
  void UpdateCaption() override;
  void LoadStyle(const TGraphStyle_Base& Style, const TGraphStyle_Base* Ancestor, bool IsNew) override;
  void StoreStyle(TGraphStyle_Base& Style) override;

  // "Reset to ancestor": after the confirmation the controls show the
  // ancestor copy's values and Stored is set.
  void ResetToAncestor();

  const TGraphStyle_Base& WorkingCopy() const { return *FWorking; }
  const TGraphStyle_Base& AncestorCopy() const { return *FAncestor; }

  QTabWidget* PageControl = nullptr;
  QPlainTextEdit* Memo_Info = nullptr;
  QLabel* Label_Error = nullptr;
  QPushButton* Button_Ancestor = nullptr;
  QDialogButtonBox* DialogButtons = nullptr;
  // The row of "Reset to ancestor" and the dialog buttons (pages add their own buttons).
  QHBoxLayout* Layout_Buttons = nullptr;

 protected:
  // Kind is the word of the caption and the Info memo ("Picture", ...).
  TForm_Style_Page(const char* Kind, std::unique_ptr<TGraphStyle_Base> Working,
                   std::unique_ptr<TGraphStyle_Base> Ancestor, QWidget* Parent);
  // The controls show Source's values (loading is set meanwhile).
  virtual void ShowValues(const TGraphStyle_Base& Source) = 0;
  // The controls' values into Working.
  virtual void StoreValues(TGraphStyle_Base& Working) = 0;
  // Selects the tabs the page remembers for the run.
  virtual void ShowRememberedTabs() {}
  // After the controls took the ancestor's values.
  virtual void AfterReset() {}

 private:
  std::string FKind;
  std::unique_ptr<TGraphStyle_Base> FWorking;
  std::unique_ptr<TGraphStyle_Base> FAncestor;
};

// The read-only, fixed-pitch memo of the Info tabs (no word wrap).
QPlainTextEdit* MakeInfoMemo(QWidget* Parent);
void SetInfoMemoLines(QPlainTextEdit* Memo, const std::vector<std::string>& Lines);
// The red error line of the editors.
QLabel* MakeErrorLine(QWidget* Parent);

}  // namespace kelo
