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

// ---------------------------------------------------------------- small controls

// A titled group of check boxes.
class TCheckGroupBox : public QGroupBox {
 public:
  TCheckGroupBox(const QString& Title, const QStringList& Items, QWidget* Parent = nullptr);
  bool Checked(int Index) const;
  void SetChecked(int Index, bool Checked);
  int Count() const { return static_cast<int>(FBoxes.size()); }

 private:
  std::vector<QCheckBox*> FBoxes;
};

// A colour chooser button: a click opens the colour dialog; with AllowNone its
// menu also offers "No color" (clNone).
class TEditorColorEdit : public QToolButton {
 public:
  TEditorColorEdit(bool AllowNone, QWidget* Parent = nullptr);
  TColor Color() const { return FColor; }
  void SetColor(TColor Color);

 private:
  void Choose();
  void UpdateSwatch();
  TColor FColor = clBlack;
  bool FAllowNone;
};

// ---------------------------------------------------------------- layout dialog

// The controls of one font record (default paragraph, header or footer).
struct TEditorFontControls {
  QFontComboBox* Combo_FontName = nullptr;
  TYDNEdit* NEd_FontSize = nullptr;
  QCheckBox* Check_Bold = nullptr;
  QCheckBox* Check_Italic = nullptr;
  QCheckBox* Check_Underline = nullptr;
  TEditorColorEdit* ColorEdit_Font = nullptr;
  TEditorColorEdit* ColorEdit_Bk = nullptr;
  void Fill(const TEditorFontRec& Rec);
  // The name falls back to "Verdana"; an invalid size keeps Rec's size.
  void Store(TEditorFontRec& Rec) const;
};

class TForm_EditorLayout : public TForm_HelpBase {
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
  // Enables the legend boxes that make sense with the current choice.
  void Check_Legends_Click();

  // The pages remembered for the run (PageControl, PageControl_Printing, PageControl_Para).
  static void ResetRememberedPages();

  QDialogButtonBox* DialogButtons = nullptr;
  QLabel* Label_Style = nullptr;
  QLabel* Label_Error = nullptr;
  QTabWidget* PageControl = nullptr;
  QTabWidget* PageControl_Para = nullptr;
  QTabWidget* PageControl_Printing = nullptr;
  QWidget* TabSheet_Para = nullptr;
  QWidget* TabSheet_Para_Format = nullptr;
  QWidget* TabSheet_Para_Font = nullptr;
  QWidget* TabSheet_Printing = nullptr;
  QWidget* TabSheet_Paper = nullptr;
  QWidget* TabSheet_Header = nullptr;
  QWidget* TabSheet_Footer = nullptr;
  QWidget* TabSheet_Graph = nullptr;
  // Paragraph
  TChoiceGroup* Radio_Align = nullptr;
  TYDNEdit* NEd_Before = nullptr;
  TYDNEdit* NEd_After = nullptr;
  TChoiceGroup* Radio_LnSpacing = nullptr;
  TYDNEdit* NEd_Indent_Left = nullptr;
  TYDNEdit* NEd_Indent_Right = nullptr;
  TYDNEdit* NEd_Indent_FirstLn = nullptr;
  QLabel* Label_Units_Indent = nullptr;
  TEditorFontControls ParaFont;
  // Paper
  TChoiceGroup* Radio_Orientation = nullptr;
  TYDNEdit* NEd_Left = nullptr;
  TYDNEdit* NEd_Right = nullptr;
  TYDNEdit* NEd_Top = nullptr;
  TYDNEdit* NEd_Bottom = nullptr;
  QLabel* Label_Units_Paper = nullptr;
  // Header and footer
  QLineEdit* Edit_CompanyName = nullptr;
  TEditorFontControls HeaderFont;
  TCheckGroupBox* Check_Header_Items = nullptr;
  TEditorFontControls FooterFont;
  TCheckGroupBox* Check_Footer_Items = nullptr;
  QLineEdit* Edit_Address1 = nullptr;
  QLineEdit* Edit_Address2 = nullptr;
  // Graph
  QCheckBox* Check_DrawLegends = nullptr;
  QCheckBox* Check_ShowNames = nullptr;
  QCheckBox* Check_OnlyLegends = nullptr;
  QCheckBox* Check_ProcWin = nullptr;

 protected:
  void reject() override;

 private:
  bool FApplyMode;
  THook FApplyHook;
};

// Line spacing percent to the index of "Single", "1.5 lines", "Double" as the
// layout dialog shows it (up to 149 single, above 199 double) and as the
// paragraph dialog shows it (below 150 single, from 200 double); both agree.
int LineSpacingIndex(int32_t Percent);
int32_t LineSpacingPercent(int Index);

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
