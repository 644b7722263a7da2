/*
 * Builds the tabs that edit an editor style and moves its values between the record and the
 * controls. BuildEditorStyleTabs() creates the widgets and has to run first, since filling,
 * storing and checking all use the pointers it sets. FillEditorStyle() converts lengths from the
 * record's units to the current layout unit; StoreEditorStyle() writes them back in that unit
 * without checking them. Validation is separate: EditorStyleEditsValid() tests every numeric edit,
 * and ShowFirstEditorStyleError() brings the first failing one into view. The colour button, check
 * group and index conversions at the top serve these steps.
 */
#include "graph/dialogs/editor_style_controls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/richeditstyles.h"
#include "graph/style/graph_style_editor.h"

namespace kelo {

namespace {

// Stands in for a blank font name both when a record is shown and when it is stored.
constexpr const char* kDefaultLayoutFont = "Verdana";

// The font-record page: name, size, the three styles, font and background colour.
// The font-record page: name, size, the three styles, font and background colour.
QWidget* makeFontPage(QWidget* Parent, const char* Suffix, TEditorFontControls& C, QLabel* Error, int32_t MaxFontSize) {
  auto* page = new QWidget(Parent);
  auto* grid = new QGridLayout(page);
  // The suffix keeps the object names of the three font pages apart: "_Para_" gives
  // "Combo_Para_FontName", "_Header_" gives "Combo_Header_FontName".
  const QString s = QString::fromLatin1(Suffix);
  auto* nameLabel = new QLabel("&Font name", page);
  C.Combo_FontName = new QFontComboBox(page);
  C.Combo_FontName->setObjectName("Combo" + s + "FontName");
  nameLabel->setBuddy(C.Combo_FontName);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(C.Combo_FontName, 0, 1, 1, 2);
  // The qPrintable buffer lives only until the end of this statement; that is enough because the
  // name is copied into a QString object name during the call.
  C.NEd_FontSize = AddNumEditRow(page, grid, 1, "Font si&ze", qPrintable("NEd" + s + "FontSize"), Error, "(Points)");
  SetupIntegerNumEdit(C.NEd_FontSize, 1, MaxFontSize);
  auto* styleBox = new QGroupBox("Style", page);
  auto* sl = new QVBoxLayout(styleBox);
  C.Check_Bold = new QCheckBox("Bold", styleBox);
  C.Check_Italic = new QCheckBox("Italic", styleBox);
  C.Check_Underline = new QCheckBox("Underline", styleBox);
  C.Check_Bold->setObjectName("Check" + s + "Bold");
  C.Check_Italic->setObjectName("Check" + s + "Italic");
  C.Check_Underline->setObjectName("Check" + s + "Underline");
  sl->addWidget(C.Check_Bold);
  sl->addWidget(C.Check_Italic);
  sl->addWidget(C.Check_Underline);
  // The style box spans rows 2 and 3 beside the colours; the stretch on row 4 takes the spare
  // height and keeps everything at the top.
  grid->addWidget(styleBox, 2, 0, 2, 1);
  // Text needs a real colour, so this edit refuses clNone, while the background edit below accepts
  // it.
  C.ColorEdit_Font = new TEditorColorEdit(false, page);
  C.ColorEdit_Font->setObjectName("ColorEdit" + s + "Font");
  C.ColorEdit_Bk = new TEditorColorEdit(true, page);
  C.ColorEdit_Bk->setObjectName("ColorEdit" + s + "Bk");
  auto* colours = new QGridLayout;
  colours->addWidget(new QLabel("Font color", page), 0, 0);
  colours->addWidget(C.ColorEdit_Font, 0, 1);
  colours->addWidget(new QLabel("Background color", page), 1, 0);
  colours->addWidget(C.ColorEdit_Bk, 1, 1);
  grid->addLayout(colours, 2, 1, 1, 2, Qt::AlignTop);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(2, 1);
  return page;
}

// The layout may still be empty. setLayout() hands it to the new page, and widgets added to it
// later are placed on that page.
QWidget* wrapPage(QWidget* Parent, QLayout* Layout) {
  auto* page = new QWidget(Parent);
  page->setLayout(Layout);
  return page;
}

}  // namespace

// ====================================================================== small controls

TCheckGroupBox::TCheckGroupBox(const QString& Title, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Title, Parent) {
  auto* l = new QVBoxLayout(this);
  for (const QString& t : Items) {
    FBoxes.push_back(new QCheckBox(t, this));
    l->addWidget(FBoxes.back());
  }
}

// An index outside the group reads as unchecked, so callers need no range test of their own.
bool TCheckGroupBox::Checked(int Index) const {
  return Index >= 0 && Index < Count() && FBoxes[Index]->isChecked();
}

// An index outside the group is ignored.
void TCheckGroupBox::SetChecked(int Index, bool Checked) {
  if (Index >= 0 && Index < Count()) FBoxes[Index]->setChecked(Checked);
}

TEditorColorEdit::TEditorColorEdit(bool AllowNone, QWidget* Parent, const QString& NoneCaption)
    : QToolButton(Parent), FAllowNone(AllowNone), FNoneCaption(NoneCaption) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setMinimumWidth(110);
  // "No colour" gives the chooser nothing to start from, so it starts from white.
  QMenu* menu = MakeColourPaletteMenu(this, [this] { return FColor == clNone ? clWhite : FColor; },
                                      [this](TColor C) { Pick(C); });
  if (AllowNone) menu->addAction(NoneCaption, this, [this] { Pick(clNone); });
  setMenu(menu);
  // This mode splits the button: the arrow opens the palette menu, while a click on the main part
  // goes straight to the colour chooser.
  setPopupMode(QToolButton::MenuButtonPopup);
  QObject::connect(this, &QToolButton::clicked, this, [this] { Choose(); });
  UpdateSwatch();
}

// Without AllowNone, clNone turns into black, so such an edit never holds clNone after this call.
// OnChange is not called here; only Pick() reports, which lets a record be shown without looking
// like a user's choice.
void TEditorColorEdit::SetColor(TColor Color) {
  FColor = (Color == clNone && !FAllowNone) ? clBlack : Color;
  UpdateSwatch();
}

// Reports FColor instead of the argument because SetColor() may have replaced it: picking clNone
// where it is not allowed reports clBlack.
void TEditorColorEdit::Pick(TColor Color) {
  SetColor(Color);
  if (OnChange) OnChange(FColor);
}

// The chooser gets c as its starting colour and overwrites it with the result. If no chooser is
// set, or it returns false on cancel, the colour stays as it was and OnChange is not called.
void TEditorColorEdit::Choose() {
  TColor c = FColor == clNone ? clWhite : ColorToRGB(FColor);
  if (TColourEdit::OtherColourChooser() && TColourEdit::OtherColourChooser()(c, this)) Pick(c);
}

void TEditorColorEdit::UpdateSwatch() {
  QPixmap pm(22, 14);
  QPainter p(&pm);
  if (FColor == clNone) {
    // "No colour" is drawn as a white field with a red diagonal, which tells it apart from plain
    // white.
    p.fillRect(pm.rect(), Qt::white);
    p.setPen(Qt::red);
    p.drawLine(0, pm.height() - 1, pm.width() - 1, 0);
  } else {
    p.fillRect(pm.rect(), ToQColor(ColorToRGB(FColor)));
  }
  p.setPen(Qt::gray);
  // A one-pixel pen draws the right and bottom edges just outside the rectangle's size, so the
  // rectangle shrinks by one: on the 22 by 14 pixmap the frame ends at x 21 and y 13.
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  setIcon(QIcon(pm));
  setText(FColor == clNone ? FNoneCaption : "");
}

// ====================================================================== helpers of numeric edits

QString LayoutUnitsCaption(int32_t Unit) {
  // The unit indexes LayoutUnitNames directly, so the range test has to come first. An unknown
  // unit leaves just "Units: ".
  return QString("Units: ") + ((Unit >= lu_Millimeter && Unit <= lu_Pixel) ? LayoutUnitNames[Unit] : "");
}

// Fills columns 0 to 2 of the row with caption, edit and trailing text; column 2 stays free when
// After is null. Parent owns the widgets. The edit is given its caption and the error label, and
// the caller may pass the same label for many rows.
TYDNEdit* AddNumEditRow(QWidget* Parent, QGridLayout* Grid, int Row, const char* Caption, const char* Name,
                        QLabel* ErrorPanel, const char* After) {
  auto* caption = new QLabel(QString::fromUtf8(Caption), Parent);
  auto* e = new TYDNEdit(Parent);
  e->setObjectName(Name);
  e->SetAA_CaptionLabel(caption);
  e->SetAA_ErrMsgPanel(ErrorPanel);
  e->setMinimumWidth(90);
  Grid->addWidget(caption, Row, 0);
  Grid->addWidget(e, Row, 1);
  if (After) Grid->addWidget(new QLabel(After, Parent), Row, 2);
  return e;
}

void SetupIntegerNumEdit(TYDNEdit* E, double Min, double Max) {
  E->SetAA_IsInteger(true);
  E->SetAA_Decimals(0);
  E->SetLimits(Min, Max);
}

// Gives all the edits the limits of one unit: the first computes them and the others copy them.
// The lower limit is then set for each, after the copy. It is 0 except for FirstLine, which may go
// as far below zero as above, so a maximum of 50 allows -50 to 50 and with it a hanging indent.
// FirstLine may be null if no edit takes negative values.
void SetupLengthNumEdits(const std::vector<TYDNEdit*>& Edits, int32_t Unit, TYDNEdit* FirstLine) {
  // front() must not be called on an empty vector.
  if (Edits.empty()) return;
  Edits.front()->SetupLengthLimits(Unit);
  for (TYDNEdit* e : Edits) {
    if (e != Edits.front()) e->CopyLengthLimits(*Edits.front());
    e->SetAA_MinLimit(e == FirstLine ? -e->AA_MaxLimit() : 0.0);
    // Pixels are whole numbers; the other units show two decimals.
    e->SetAA_Decimals(Unit == lu_Pixel ? 0 : 2);
  }
}

// Gives the button index in the order Left, Center, Justified. -1 marks an alignment without a
// button; if no button is selected when the style is stored, ParaAlignmentOf() returns the
// previous alignment, so right alignment survives.
int ParaAlignmentIndex(uint8_t Alignment) {
  switch (Alignment) {
    case rvaLeft: return 0;
    case rvaCenter: return 1;
    case rvaJustify: return 2;
    default: return -1;
  }
}

// The index chosen, or the alignment as it was when none is (right alignment).
uint8_t ParaAlignmentOf(int Index, uint8_t Previous) {
  switch (Index) {
    case 0: return rvaLeft;
    case 1: return rvaCenter;
    case 2: return rvaJustify;
    default: return Previous;
  }
}

// Rounds down to the nearest spacing on offer: 149 gives Single, 150 to 199 give 1.5 lines, 200
// and above give Double. Values in between do not survive a round trip, as 120 is shown as Single
// and stored as 100.
int LineSpacingIndex(int32_t Percent) {
  if (Percent <= 149) return 0;
  if (Percent > 199) return 2;
  return 1;
}

// An index other than 1 or 2, including -1 for no selection, means single spacing.
int32_t LineSpacingPercent(int Index) { return Index == 1 ? 150 : Index == 2 ? 200 : 100; }

// ====================================================================== editor style controls

void TEditorFontControls::Fill(const TEditorFontRec& Rec) {
  const QString name = QString::fromStdString(TrimText(Rec.Name));
  Combo_FontName->setEditText(name.isEmpty() ? kDefaultLayoutFont : name);
  // Looks again with Qt's own trimming, which also counts Unicode spaces as blank.
  if (Combo_FontName->currentText().trimmed().isEmpty()) Combo_FontName->setEditText(kDefaultLayoutFont);
  NEd_FontSize->SetValue(Rec.Size);
  Check_Bold->setChecked(Rec.Style & fsBold);
  Check_Italic->setChecked(Rec.Style & fsItalic);
  Check_Underline->setChecked(Rec.Style & fsUnderline);
  ColorEdit_Font->SetColor(Rec.Color);
  ColorEdit_Bk->SetColor(Rec.BkColor);
}

void TEditorFontControls::Store(TEditorFontRec& Rec) const {
  const std::string name = Combo_FontName->currentText().trimmed().toStdString();
  Rec.Name = name.empty() ? kDefaultLayoutFont : name;
  // If the edit yields no integer, the size in the record stays as it was.
  int32_t size = 0;
  if (NEd_FontSize->TryGetInteger(size, true)) Rec.Size = size;
  // Only the three styles with a check box are cleared and set again; other style bits in the
  // record are kept.
  TFontStyles s = Rec.Style & ~(fsBold | fsItalic | fsUnderline);
  if (Check_Bold->isChecked()) s |= fsBold;
  if (Check_Italic->isChecked()) s |= fsItalic;
  if (Check_Underline->isChecked()) s |= fsUnderline;
  Rec.Style = s;
  Rec.Color = ColorEdit_Font->Color();
  Rec.BkColor = ColorEdit_Bk->Color();
}

// Creates all the controls as descendants of Owner, but puts PageControl into no layout. The check
// box handlers capture this object, so it must stay alive and at the same address while Owner and
// those boxes exist.
void TEditorStyleControls::BuildEditorStyleTabs(QWidget* Owner, QLabel* ErrorPanel, int32_t MaxFontSize) {
  PageControl = new QTabWidget(Owner);
  PageControl->setObjectName("PageControl");
  // ---- Formatting
  TabSheet_Para = new QWidget(PageControl);
  {
    auto* l = new QVBoxLayout(TabSheet_Para);
    l->addWidget(new QLabel("Default paragraph- and font-format", TabSheet_Para));
    PageControl_Para = new QTabWidget(TabSheet_Para);
    PageControl_Para->setObjectName("PageControl_Para");
    l->addWidget(PageControl_Para, 1);

    TabSheet_Para_Format = new QWidget(PageControl_Para);
    auto* fl = new QGridLayout(TabSheet_Para_Format);
    Radio_Align = new TChoiceGroup("Alignment", {"Left", "Center", "Justified"}, TabSheet_Para_Format);
    Radio_Align->setObjectName("Radio_Align");
    fl->addWidget(Radio_Align, 0, 0);
    Radio_LnSpacing = new TChoiceGroup("Line spacing", {"Single", "1.5 lines", "Double"}, TabSheet_Para_Format);
    Radio_LnSpacing->setObjectName("Radio_LnSpacing");
    fl->addWidget(Radio_LnSpacing, 1, 0);
    auto* spacing = new QGroupBox("Spacing", TabSheet_Para_Format);
    auto* sg = new QGridLayout(spacing);
    NEd_Before = AddNumEditRow(spacing, sg, 0, "&Before", "NEd_Before", ErrorPanel);
    NEd_After = AddNumEditRow(spacing, sg, 1, "&After", "NEd_After", ErrorPanel);
    sg->addWidget(new QLabel("(in Points)", spacing), 2, 1);
    // Paragraph spacing is in whole points and does not follow the layout unit, so its limits are
    // fixed here, while those of the indents are set in FillEditorStyle().
    SetupIntegerNumEdit(NEd_Before, 0, 1000);
    SetupIntegerNumEdit(NEd_After, 0, 1000);
    fl->addWidget(spacing, 0, 1);
    auto* indent = new QGroupBox("Indentation", TabSheet_Para_Format);
    auto* ig = new QGridLayout(indent);
    NEd_Indent_Left = AddNumEditRow(indent, ig, 0, "&Left", "NEd_Indent_Left", ErrorPanel);
    NEd_Indent_Right = AddNumEditRow(indent, ig, 1, "&Right", "NEd_Indent_Right", ErrorPanel);
    NEd_Indent_FirstLn = AddNumEditRow(indent, ig, 2, "&First line", "NEd_Indent_FirstLn", ErrorPanel);
    Label_Units_Indent = new QLabel("Units:", indent);
    Label_Units_Indent->setObjectName("Label_Units_Indent");
    ig->addWidget(Label_Units_Indent, 3, 0, 1, 2);
    fl->addWidget(indent, 1, 1);
    fl->setRowStretch(2, 1);
    PageControl_Para->addTab(TabSheet_Para_Format, "Paragraph");

    TabSheet_Para_Font = makeFontPage(PageControl_Para, "_Para_", ParaFont, ErrorPanel, MaxFontSize);
    PageControl_Para->addTab(TabSheet_Para_Font, "Font");
  }
  PageControl->addTab(TabSheet_Para, "Formatting");

  // ---- Printing
  TabSheet_Printing = new QWidget(PageControl);
  {
    auto* l = new QVBoxLayout(TabSheet_Printing);
    PageControl_Printing = new QTabWidget(TabSheet_Printing);
    PageControl_Printing->setObjectName("PageControl_Printing");
    l->addWidget(PageControl_Printing);

    auto* paperLayout = new QHBoxLayout;
    TabSheet_Paper = wrapPage(PageControl_Printing, paperLayout);
    Radio_Orientation = new TChoiceGroup("Paper orientation", {"Portrait", "Landscape"}, TabSheet_Paper);
    Radio_Orientation->setObjectName("Radio_Orientation");
    paperLayout->addWidget(Radio_Orientation, 0, Qt::AlignTop);
    auto* margins = new QGroupBox("Margins", TabSheet_Paper);
    auto* mg = new QGridLayout(margins);
    NEd_Left = AddNumEditRow(margins, mg, 0, "&Left", "NEd_Left", ErrorPanel);
    NEd_Right = AddNumEditRow(margins, mg, 1, "&Right", "NEd_Right", ErrorPanel);
    NEd_Top = AddNumEditRow(margins, mg, 2, "&Top", "NEd_Top", ErrorPanel);
    NEd_Bottom = AddNumEditRow(margins, mg, 3, "&Bottom", "NEd_Bottom", ErrorPanel);
    Label_Units_Paper = new QLabel("Units: ", margins);
    Label_Units_Paper->setObjectName("Label_Units_Paper");
    mg->addWidget(Label_Units_Paper, 4, 0, 1, 2);
    paperLayout->addWidget(margins, 0, Qt::AlignTop);
    paperLayout->addStretch(1);
    PageControl_Printing->addTab(TabSheet_Paper, "Paper");

    TabSheet_Header = new QWidget(PageControl_Printing);
    {
      auto* hl = new QVBoxLayout(TabSheet_Header);
      auto* company = new QGroupBox("Company name", TabSheet_Header);
      auto* cl = new QVBoxLayout(company);
      Edit_CompanyName = new QLineEdit(company);
      Edit_CompanyName->setObjectName("Edit_CompanyName");
      cl->addWidget(Edit_CompanyName);
      hl->addWidget(company);
      auto* row = new QHBoxLayout;
      row->addWidget(makeFontPage(TabSheet_Header, "_Header_", HeaderFont, ErrorPanel, MaxFontSize), 1);
      // The order of the entries is part of the stored format: entry i is bit i of Options, so
      // "Line" is bit 2, value 4.
      Check_Header_Items = new TCheckGroupBox("Items to print", {"Document  title", "Company name", "Line"},
                                              TabSheet_Header);
      Check_Header_Items->setObjectName("Check_Header_Items");
      row->addWidget(Check_Header_Items, 0, Qt::AlignTop);
      hl->addLayout(row, 1);
    }
    PageControl_Printing->addTab(TabSheet_Header, "Header");

    TabSheet_Footer = new QWidget(PageControl_Printing);
    {
      auto* fl = new QVBoxLayout(TabSheet_Footer);
      auto* address = new QGroupBox("Address", TabSheet_Footer);
      auto* al = new QVBoxLayout(address);
      Edit_Address1 = new QLineEdit(address);
      Edit_Address1->setObjectName("Edit_Address1");
      Edit_Address2 = new QLineEdit(address);
      Edit_Address2->setObjectName("Edit_Address2");
      al->addWidget(Edit_Address1);
      al->addWidget(Edit_Address2);
      fl->addWidget(address);
      auto* row = new QHBoxLayout;
      row->addWidget(makeFontPage(TabSheet_Footer, "_Footer_", FooterFont, ErrorPanel, MaxFontSize), 1);
      // These entries follow the header's three bits: entry i is bit i + 3, so "Page number",
      // entry 2, is bit 5, value 32. Reordering them would change what stored styles mean.
      Check_Footer_Items = new TCheckGroupBox("Items to print", {"Date", "Address", "Page number", "Line"},
                                              TabSheet_Footer);
      Check_Footer_Items->setObjectName("Check_Footer_Items");
      row->addWidget(Check_Footer_Items, 0, Qt::AlignTop);
      fl->addLayout(row, 1);
    }
    PageControl_Printing->addTab(TabSheet_Footer, "Footer");

    TabSheet_Graph = new QWidget(PageControl_Printing);
    {
      auto* gl = new QVBoxLayout(TabSheet_Graph);
      auto* group = new QGroupBox("&Include in printing", TabSheet_Graph);
      auto* inner = new QVBoxLayout(group);
      auto* explain = new QLabel(
          "What graphs in the document print besides their curves: the legends (all of them or their "
          "text only), the names of formulas and the outline of process windows.",
          group);
      explain->setWordWrap(true);
      inner->addWidget(explain);
      Check_DrawLegends = new QCheckBox("Legends", group);
      Check_ShowNames = new QCheckBox("Formula names", group);
      Check_OnlyLegends = new QCheckBox("Only text", group);
      Check_ProcWin = new QCheckBox("Process window", group);
      Check_DrawLegends->setObjectName("Check_DrawLegends");
      Check_ShowNames->setObjectName("Check_ShowNames");
      Check_OnlyLegends->setObjectName("Check_OnlyLegends");
      Check_ProcWin->setObjectName("Check_ProcWin");
      for (QCheckBox* c : {Check_DrawLegends, Check_ShowNames, Check_OnlyLegends, Check_ProcWin}) {
        inner->addWidget(c);
        // clicked fires for the user's clicks but not for setChecked(), so code that sets these
        // boxes has to call Check_Legends_Click() itself. Owner is the context object, and its
        // destruction ends the connection.
        QObject::connect(c, &QCheckBox::clicked, Owner, [this] { Check_Legends_Click(); });
      }
      gl->addWidget(group);
      gl->addStretch(1);
    }
    PageControl_Printing->addTab(TabSheet_Graph, "Graph");
    l->addStretch(1);
  }
  PageControl->addTab(TabSheet_Printing, "Printing");
}

void TEditorStyleControls::FillEditorStyle(const TGraphStyle_Editor& Style) {
  const int32_t unit = EditorLayoutUnit();
  // Limits and decimals depend on the unit, so they are set up before the converted values go in.
  // The first line indent is the one edit here that may be negative.
  SetupLengthNumEdits({NEd_Left, NEd_Right, NEd_Top, NEd_Bottom, NEd_Indent_Left, NEd_Indent_Right, NEd_Indent_FirstLn},
                   unit, NEd_Indent_FirstLn);
  Label_Units_Paper->setText(LayoutUnitsCaption(unit));
  Label_Units_Indent->setText(LayoutUnitsCaption(unit));

  const TEditorParaParamClass& para = Style.ParaParam();
  // The paragraph lengths are in the paragraph's own unit and the margins below in the print
  // setup's unit; the two may differ, so each set is converted from its own.
  NEd_Indent_Left->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.LeftIndent));
  NEd_Indent_Right->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.RightIndent));
  NEd_Indent_FirstLn->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.FirstIndent));
  // An alignment without a button leaves the group as it is.
  if (const int i = ParaAlignmentIndex(para.Alignment); i >= 0) Radio_Align->SetItemIndex(i);
  ParaFont.Fill(para.Font);
  NEd_Before->SetValue(para.SpaceBefore);
  NEd_After->SetValue(para.SpaceAfter);
  Radio_LnSpacing->SetItemIndex(LineSpacingIndex(para.LineSpacing));

  const TEditorPrintSetupRec& p = Style.PrintSetup;
  // The record counts orientations from 1 and the buttons from 0. Out-of-range values go to the
  // nearer end: 0 and 1 select Portrait, 2 and above Landscape.
  Radio_Orientation->SetItemIndex(std::min(std::max(0, p.Orientation - 1), 1));
  NEd_Left->SetValue(ConvertLayoutUnits(p.Unit, unit, p.LeftMargin));
  NEd_Right->SetValue(ConvertLayoutUnits(p.Unit, unit, p.RightMargin));
  NEd_Top->SetValue(ConvertLayoutUnits(p.Unit, unit, p.TopMargin));
  NEd_Bottom->SetValue(ConvertLayoutUnits(p.Unit, unit, p.BottomMargin));
  HeaderFont.Fill(p.HeaderFont);
  Edit_CompanyName->setText(QString::fromStdString(p.Text2));
  for (int i = 0; i < 3; ++i) Check_Header_Items->SetChecked(i, p.Options & (1u << i));
  FooterFont.Fill(p.FooterFont);
  Edit_Address1->setText(QString::fromStdString(p.Text3));
  Edit_Address2->setText(QString::fromStdString(p.Text4));
  for (int i = 0; i < 4; ++i) Check_Footer_Items->SetChecked(i, p.Options & (1u << (i + 3)));
  Check_ProcWin->setChecked(p.Flags & 4);
  Check_DrawLegends->setChecked(p.Flags & 8);
  Check_ShowNames->setChecked(p.Flags & 16);
  Check_OnlyLegends->setChecked(p.Flags & 32);

  // Setting the boxes above did not run their click handler, so the enabled states are brought up
  // to date here.
  Check_Legends_Click();
}

// Writes the controls back without converting: the edits hold numbers in the unit they were filled
// with, so the layout unit must not have changed since FillEditorStyle(). Each group of lengths is
// stored together with its unit so that the next fill converts correctly. Unlike the font sizes,
// lengths and spacings have no fallback to the old value.
void TEditorStyleControls::StoreEditorStyle(TGraphStyle_Editor& Style) {
  const int32_t unit = EditorLayoutUnit();
  Style.GraphSetup.Unit = unit;
  TEditorParaParamClass& para = Style.ParaParam();
  para.Alignment = ParaAlignmentOf(Radio_Align->ItemIndex(), para.Alignment);
  ParaFont.Store(para.Font);
  para.LayoutUnit = unit;
  para.LeftIndent = NEd_Indent_Left->GetValueOrZero();
  para.RightIndent = NEd_Indent_Right->GetValueOrZero();
  para.FirstIndent = NEd_Indent_FirstLn->GetValueOrZero();
  para.SpaceBefore = NEd_Before->GetIntegerOrZero();
  para.SpaceAfter = NEd_After->GetIntegerOrZero();
  para.LineSpacing = LineSpacingPercent(Radio_LnSpacing->ItemIndex());

  TEditorPrintSetupRec& p = Style.PrintSetup;
  // With no button selected the index is -1, which is raised to 0 and stored as 1, Portrait.
  p.Orientation = std::max(0, Radio_Orientation->ItemIndex()) + 1;
  p.Unit = unit;
  p.LeftMargin = NEd_Left->GetValueOrZero();
  p.RightMargin = NEd_Right->GetValueOrZero();
  p.TopMargin = NEd_Top->GetValueOrZero();
  p.BottomMargin = NEd_Bottom->GetValueOrZero();
  HeaderFont.Store(p.HeaderFont);
  p.Text2 = Edit_CompanyName->text().toStdString();
  // Clears the bits of EditorOptionMask and sets them again from the boxes; the others are carried
  // over. Document title and Line in the header give 1 + 4, and Date in the footer adds 8, making
  // 13.
  uint8_t options = p.Options & ~uint8_t(EditorOptionMask);
  for (int i = 0; i < 3; ++i)
    if (Check_Header_Items->Checked(i)) options |= uint8_t(1u << i);
  FooterFont.Store(p.FooterFont);
  p.Text3 = Edit_Address1->text().toStdString();
  p.Text4 = Edit_Address2->text().toStdString();
  for (int i = 0; i < 4; ++i)
    if (Check_Footer_Items->Checked(i)) options |= uint8_t(1u << (i + 3));
  p.Options = options;
  // Only the four bits shown as check boxes are replaced. Flags of 3 with just Legends checked
  // become 11, as bits 1 and 2 are kept.
  uint16_t flags = p.Flags & ~uint16_t(4 | 8 | 16 | 32);
  if (Check_ProcWin->isChecked()) flags |= 4;
  if (Check_DrawLegends->isChecked()) flags |= 8;
  if (Check_ShowNames->isChecked()) flags |= 16;
  if (Check_OnlyLegends->isChecked()) flags |= 32;
  p.Flags = flags;
}

// Formula names can be chosen only when legends print in full, and "Only text" only when legends
// print at all. The boxes are just disabled, not unchecked, so their state comes back when legends
// are turned on again and is stored even while they are grey.
void TEditorStyleControls::Check_Legends_Click() {
  const bool legends = Check_DrawLegends->isChecked();
  Check_ShowNames->setEnabled(legends && !Check_OnlyLegends->isChecked());
  Check_OnlyLegends->setEnabled(legends);
}

namespace {

// The numeric edits by tab and sub-tab, in the order they report.
struct TEditStep {
  // SubPage is a tab of SubControl, which itself sits on Page, so both levels have to be selected
  // before the edits can be seen.
  QWidget* Page;
  QTabWidget* SubControl;
  QWidget* SubPage;
  std::vector<TYDNEdit*> Edits;
};

// Built afresh on each call from the current pointers, so the tabs must exist by then. The
// printing pages come first although Formatting is the first tab. A numeric edit added to the tabs
// has to be listed here too, or neither validation method will reach it.
std::vector<TEditStep> editSteps(const TEditorStyleControls& C) {
  return {
      {C.TabSheet_Printing, C.PageControl_Printing, C.TabSheet_Paper, {C.NEd_Left, C.NEd_Right, C.NEd_Top, C.NEd_Bottom}},
      {C.TabSheet_Printing, C.PageControl_Printing, C.TabSheet_Header, {C.HeaderFont.NEd_FontSize}},
      {C.TabSheet_Printing, C.PageControl_Printing, C.TabSheet_Footer, {C.FooterFont.NEd_FontSize}},
      {C.TabSheet_Para, C.PageControl_Para, C.TabSheet_Para_Format,
       {C.NEd_Indent_Left, C.NEd_Indent_Right, C.NEd_Indent_FirstLn, C.NEd_Before, C.NEd_After}},
      {C.TabSheet_Para, C.PageControl_Para, C.TabSheet_Para_Font, {C.ParaFont.NEd_FontSize}},
  };
}

}  // namespace

// IsValid() stands to the left of && on purpose: each edit is tested even after one has failed.
// With the operands swapped, the edits after the first failure would be skipped.
bool TEditorStyleControls::EditorStyleEditsValid() const {
  bool allValid = true;
  for (const TEditStep& s : editSteps(*this))
    for (TYDNEdit* e : s.Edits) allValid = e->IsValid(true) && allValid;
  return allValid;
}

// Selects the page of each step before testing its edits, so the failing edit is already in view
// when its check runs. Stops at the first failure, leaving that page open. If nothing fails it
// returns false, and the tabs have moved to the last step, the Font page under Formatting.
bool TEditorStyleControls::ShowFirstEditorStyleError() {
  for (const TEditStep& s : editSteps(*this)) {
    PageControl->setCurrentWidget(s.Page);
    s.SubControl->setCurrentWidget(s.SubPage);
    for (TYDNEdit* e : s.Edits)
      if (!e->IsValid(false)) return true;
  }
  return false;
}

}  // namespace kelo
