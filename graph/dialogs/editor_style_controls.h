#pragma once
// The controls that edit an editor style (default paragraph and font, paper,
// header, footer and graph printing), shared by the document editor's layout
// dialog and the style manager's editor style page, with the small controls
// they are made of.
//
//   struct TMyDialog : TForm_HelpBase, TEditorStyleControls { ... };
//   BuildEditorStyleTabs(this, Label_Error, 1000);   // "Formatting" and "Printing"
//   FillEditorStyle(style); ... StoreEditorStyle(style);
//
// Lengths are shown in the program's layout unit (EditorLayoutUnit).
#include <QGroupBox>
#include <QString>
#include <QToolButton>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "graph/dialogs/colour_pickers.h"

class QCheckBox;
class QFontComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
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
  QCheckBox* Box(int Index) const { return FBoxes.at(size_t(Index)); }

 private:
  std::vector<QCheckBox*> FBoxes;
};

// A colour chooser button: a click opens the colour dialog; its menu offers
// the basic colours, "Other color..." and, with AllowNone, the "no colour"
// entry (clNone) under NoneCaption.
class TEditorColorEdit : public QToolButton {
 public:
  TEditorColorEdit(bool AllowNone, QWidget* Parent = nullptr, const QString& NoneCaption = "No color");
  TColor Color() const { return FColor; }
  void SetColor(TColor Color);
  // As if the user chose Color (OnChange follows).
  void Pick(TColor Color);
  // Called after the user chose a colour.
  std::function<void(TColor)> OnChange;

 private:
  void Choose();
  void UpdateSwatch();
  TColor FColor = clBlack;
  bool FAllowNone;
  QString FNoneCaption;
};

// ---------------------------------------------------------------- helpers of numeric edits

// "Units: Millimeter" and the like ("Units: " for an unknown unit).
QString LayoutUnitsCaption(int32_t Unit);
// A caption label and a numeric edit (with an optional unit text) in one grid row.
TYDNEdit* AddNumEditRow(QWidget* Parent, QGridLayout* Grid, int Row, const char* Caption, const char* Name,
                        QLabel* ErrorPanel, const char* After = nullptr);
void SetupIntegerNumEdit(TYDNEdit* Edit, double Min, double Max);
// The length edits: the unit's limits (copied from the first), decimals that
// suit the unit; FirstLine also takes hanging indents.
void SetupLengthNumEdits(const std::vector<TYDNEdit*>& Edits, int32_t Unit, TYDNEdit* FirstLine);
// Paragraph alignment to the index of "Left", "Center", "Justified" (-1 for others) and back
// (an index of none keeps Previous).
int ParaAlignmentIndex(uint8_t Alignment);
uint8_t ParaAlignmentOf(int Index, uint8_t Previous);
// Line spacing percent to the index of "Single", "1.5 lines", "Double" (up to
// 149 single, above 199 double) and back (100, 150, 200).
int LineSpacingIndex(int32_t Percent);
int32_t LineSpacingPercent(int Index);

// ---------------------------------------------------------------- editor style controls

// The controls of one font record (default paragraph, header or footer).
struct TEditorFontControls {
  QFontComboBox* Combo_FontName = nullptr;
  TYDNEdit* NEd_FontSize = nullptr;
  QCheckBox* Check_Bold = nullptr;
  QCheckBox* Check_Italic = nullptr;
  QCheckBox* Check_Underline = nullptr;
  TEditorColorEdit* ColorEdit_Font = nullptr;
  TEditorColorEdit* ColorEdit_Bk = nullptr;
  // An empty name shows "Verdana".
  void Fill(const TEditorFontRec& Rec);
  // The name falls back to "Verdana"; an invalid size keeps Rec's size.
  void Store(TEditorFontRec& Rec) const;
};

struct TEditorStyleControls {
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

  // Makes PageControl (a child of Owner) with the tabs "Formatting" and
  // "Printing"; the numeric edits report into ErrorPanel; font sizes run from
  // 1 to MaxFontSize points.
  void BuildEditorStyleTabs(QWidget* Owner, QLabel* ErrorPanel, int32_t MaxFontSize);
  // The controls show Style; lengths converted into the program's layout unit.
  void FillEditorStyle(const TGraphStyle_Editor& Style);
  // The controls into Style (the lengths with the program's layout unit).
  void StoreEditorStyle(TGraphStyle_Editor& Style);
  // Enables the legend boxes that make sense with the current choice.
  void Check_Legends_Click();
  // Every numeric edit valid (checked quietly).
  bool EditorStyleEditsValid() const;
  // Shows the tab of the first invalid edit, which takes the focus and
  // reports; false when all are valid.
  bool ShowFirstEditorStyleError();
};

}  // namespace kelo
