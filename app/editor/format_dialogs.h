#pragma once
// The document editor's format dialogs: the layout dialog that edits an editor
// style (default paragraph and font, page, header, footer and graph printing),
// the paragraph and font dialogs that edit one style of a document's style
// table, and the dialog that attaches a link to the selected text.
//
// Lengths are shown in the program's layout unit (EditorLayoutUnit).
#include <QGroupBox>
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/ui/forms.h"
#include "foundation/ui/richeditstyles.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/dialogs/editor_style_controls.h"

class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kelo {

class TGraphStyle_Editor;
class TYDNEdit;

// ---------------------------------------------------------------- layout dialog

class TForm_EditorLayout : public TForm_HelpBase, public TEditorStyleControls {
 public:
  using THook = std::function<void(TForm_EditorLayout* Sender)>;
  // With a hook the dialog is in apply mode: OK reads "Apply" and calls the
  // hook, Cancel reads "Close" and closes the dialog.
  explicit TForm_EditorLayout(QWidget* Owner = nullptr, THook ApplyHook = {});

  bool ApplyMode() const { return FApplyMode; }
  void Fill(const TGraphStyle_Editor& Style);
  void Store(TGraphStyle_Editor& Style);
  // The OK ("Apply") button's work: checks the twelve numeric edits and then
  // applies or accepts. Answers whether all were valid.
  bool DialogButtons_ClickOk();
  void DialogButtonsClick_Cancel();

  // The pages remembered for the run (PageControl, PageControl_Printing, PageControl_Para).
  static void ResetRememberedPages();

  QDialogButtonBox* DialogButtons = nullptr;
  QLabel* Label_Style = nullptr;
  QLabel* Label_Error = nullptr;

 protected:
  void reject() override;

 private:
  bool FApplyMode;
  THook FApplyHook;
};


// ---------------------------------------------------------------- paragraph dialog

class TForm_EditorParagraph : public TForm_HelpBase {
 public:
  explicit TForm_EditorParagraph(QWidget* Owner = nullptr);
  void Fill(const TRVParaStyle& Style);
  // Into a working copy: alignment, indents (pixels), spacing and line spacing.
  void Store(TRVParaStyle& Style);
  bool UseDefault() const;
  void SetUseDefault(bool Use);
  // Checks the edits in order (the first invalid one takes the focus); accepts when all are valid.
  bool DialogButtons_ClickOk();
  void Check_DefaultPara_Click();

  QDialogButtonBox* DialogButtons = nullptr;
  QCheckBox* Check_DefaultPara = nullptr;
  QLabel* Label_Error = nullptr;
  TYDNEdit* NEd_Left = nullptr;
  TYDNEdit* NEd_Right = nullptr;
  TYDNEdit* NEd_FirstLn = nullptr;
  QLabel* Label_Units_Indent = nullptr;
  TYDNEdit* NEd_Before = nullptr;
  TYDNEdit* NEd_After = nullptr;
  TChoiceGroup* Radio_LnSpacing = nullptr;
  TChoiceGroup* Radio_Align = nullptr;
};

// ---------------------------------------------------------------- font dialog

class TForm_EditorFont : public TForm_HelpBase {
 public:
  explicit TForm_EditorFont(QWidget* Owner = nullptr);
  void Fill(const TRVTextStyle& Style);
  // Into a working copy: name, bold, italic, underline, size and colour.
  void Store(TRVTextStyle& Style);
  bool UseDefault() const;
  void SetUseDefault(bool Use);
  bool DialogButtons_ClickOk();
  void Check_DefaultFont_Click();
  void Check_ShowSymbolFonts_Click();
  // The name selected in the list ("" when none).
  std::string SelectedFontName() const;

  QDialogButtonBox* DialogButtons = nullptr;
  QCheckBox* Check_DefaultFont = nullptr;
  QLabel* Label_Error = nullptr;
  QGroupBox* Group_Style = nullptr;
  TYDNEdit* NEd_Size = nullptr;
  TEditorColorEdit* ColorEdit_Font = nullptr;
  QCheckBox* Check_Bold = nullptr;
  QCheckBox* Check_Italic = nullptr;
  QCheckBox* Check_Underline = nullptr;
  QListWidget* Listbox_Fonts = nullptr;
  QCheckBox* Check_ShowSymbolFonts = nullptr;

 private:
  void ListFonts(const QString& Select);
};

// ---------------------------------------------------------------- link dialog

class TForm_AttachURL : public TForm_HelpBase {
 public:
  explicit TForm_AttachURL(QWidget* Owner = nullptr);
  // The selection's present link target ("" when it has none).
  void Fill(const std::string& Target);
  // "" when the link is to be removed, else the trimmed address.
  std::string GetURL() const;

  QDialogButtonBox* DialogButtons = nullptr;
  QLineEdit* Edit_URL = nullptr;
  QCheckBox* Check_Remove = nullptr;
};

}  // namespace kelo
