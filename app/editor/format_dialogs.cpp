#include "app/editor/format_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/core/layout.h"
#include "foundation/core/utils.h"
#include "foundation/text/strings.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/editorstyle.h"
#include "foundation/ui/procs.h"
#include "graph/style/graph_style_editor.h"

namespace kelo {

namespace {

// Pages shown last, kept for the run.
int gLayoutPage = 0;
int gLayoutPrintingPage = 0;
int gLayoutParaPage = 0;

constexpr const char* kDefaultLayoutFont = "Verdana";
constexpr const char* kDefaultTextFont = "Arial";

QString unitName(int32_t Unit) {
  return (Unit >= lu_Millimeter && Unit <= lu_Pixel) ? LayoutUnitNames[Unit] : "";
}

QString unitsText(int32_t Unit) { return "Units: " + unitName(Unit); }

QLabel* makeErrorPanel(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setObjectName("Label_Error");
  SetAccentText(l, QColor(0xa0, 0, 0));
  return l;
}

// A caption label and a numeric edit (with an optional unit text) in one grid row.
TYDNEdit* addEdit(QWidget* Parent, QGridLayout* Grid, int Row, const char* Caption, const char* Name,
                  QLabel* ErrorPanel, const char* After = nullptr) {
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

void setupIntegerEdit(TYDNEdit* E, double Min, double Max) {
  E->SetAA_IsInteger(true);
  E->SetAA_Decimals(0);
  E->SetLimits(Min, Max);
}

// The length edits: the unit's limits (copied from the first), decimals that
// suit the unit; FirstLine also takes hanging indents.
void setupLengthEdits(const std::vector<TYDNEdit*>& Edits, int32_t Unit, TYDNEdit* FirstLine) {
  if (Edits.empty()) return;
  Edits.front()->SetupLengthLimits(Unit);
  for (TYDNEdit* e : Edits) {
    if (e != Edits.front()) e->CopyLengthLimits(*Edits.front());
    e->SetAA_MinLimit(e == FirstLine ? -e->AA_MaxLimit() : 0.0);
    e->SetAA_Decimals(Unit == lu_Pixel ? 0 : 2);
  }
}

double editValue(TYDNEdit* E) {
  double v = 0;
  return E->TryGetValue(v, true) ? v : 0.0;
}

int32_t editInteger(TYDNEdit* E) {
  int32_t v = 0;
  return E->TryGetInteger(v, true) ? v : 0;
}

QDialogButtonBox* makeButtons(QDialog* Form, bool WithCancel) {
  QDialogButtonBox::StandardButtons which = QDialogButtonBox::Ok | QDialogButtonBox::Help;
  if (WithCancel) which |= QDialogButtonBox::Cancel;
  auto* b = new QDialogButtonBox(which, Form);
  b->setObjectName("DialogButtons");
  QObject::connect(b, &QDialogButtonBox::helpRequested, Form, [Form] { ShowHelpFor(4, Form); });
  return b;
}

QFrame* makeSeparator(QWidget* Parent) {
  auto* s = new QFrame(Parent);
  s->setObjectName("Separator");
  s->setFrameShape(QFrame::HLine);
  s->setFrameShadow(QFrame::Sunken);
  return s;
}

int alignmentIndex(uint8_t Alignment) {
  switch (Alignment) {
    case rvaLeft: return 0;
    case rvaCenter: return 1;
    case rvaJustify: return 2;
    default: return -1;
  }
}

// The index chosen, or the alignment as it was when none is (right alignment).
uint8_t alignmentOf(int Index, uint8_t Previous) {
  switch (Index) {
    case 0: return rvaLeft;
    case 1: return rvaCenter;
    case 2: return rvaJustify;
    default: return Previous;
  }
}

// The font-record page: name, size, the three styles, font and background colour.
QWidget* makeFontPage(QWidget* Parent, const char* Suffix, TEditorFontControls& C, QLabel* Error) {
  auto* page = new QWidget(Parent);
  auto* grid = new QGridLayout(page);
  const QString s = QString::fromLatin1(Suffix);
  auto* nameLabel = new QLabel("&Font name", page);
  C.Combo_FontName = new QFontComboBox(page);
  C.Combo_FontName->setObjectName("Combo" + s + "FontName");
  nameLabel->setBuddy(C.Combo_FontName);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(C.Combo_FontName, 0, 1, 1, 2);
  C.NEd_FontSize = addEdit(page, grid, 1, "Font si&ze", qPrintable("NEd" + s + "FontSize"), Error, "(Points)");
  setupIntegerEdit(C.NEd_FontSize, 1, 1638);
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
  grid->addWidget(styleBox, 2, 0, 2, 1);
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

bool TCheckGroupBox::Checked(int Index) const {
  return Index >= 0 && Index < Count() && FBoxes[Index]->isChecked();
}

void TCheckGroupBox::SetChecked(int Index, bool Checked) {
  if (Index >= 0 && Index < Count()) FBoxes[Index]->setChecked(Checked);
}

TEditorColorEdit::TEditorColorEdit(bool AllowNone, QWidget* Parent) : QToolButton(Parent), FAllowNone(AllowNone) {
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setMinimumWidth(110);
  if (AllowNone) {
    auto* menu = new QMenu(this);
    menu->addAction("Choose...", this, [this] { Choose(); });
    menu->addAction("No color", this, [this] { SetColor(clNone); });
    setMenu(menu);
    setPopupMode(QToolButton::MenuButtonPopup);
  }
  QObject::connect(this, &QToolButton::clicked, this, [this] { Choose(); });
  UpdateSwatch();
}

void TEditorColorEdit::SetColor(TColor Color) {
  FColor = (Color == clNone && !FAllowNone) ? clBlack : Color;
  UpdateSwatch();
}

void TEditorColorEdit::Choose() {
  const QColor start = FColor == clNone ? QColor(Qt::white) : ToQColor(ColorToRGB(FColor));
  const QColor c = QColorDialog::getColor(start, this);
  if (c.isValid()) SetColor(FromQColor(c));
}

void TEditorColorEdit::UpdateSwatch() {
  QPixmap pm(22, 14);
  QPainter p(&pm);
  if (FColor == clNone) {
    p.fillRect(pm.rect(), Qt::white);
    p.setPen(Qt::red);
    p.drawLine(0, pm.height() - 1, pm.width() - 1, 0);
  } else {
    p.fillRect(pm.rect(), ToQColor(ColorToRGB(FColor)));
  }
  p.setPen(Qt::gray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  p.end();
  setIcon(QIcon(pm));
  setText(FColor == clNone ? "None" : "");
}

// ====================================================================== layout dialog

int LineSpacingIndex(int32_t Percent) {
  if (Percent <= 149) return 0;
  if (Percent > 199) return 2;
  return 1;
}

int32_t LineSpacingPercent(int Index) { return Index == 1 ? 150 : Index == 2 ? 200 : 100; }

void TEditorFontControls::Fill(const TEditorFontRec& Rec) {
  const QString name = QString::fromStdString(TrimText(Rec.Name));
  Combo_FontName->setEditText(name.isEmpty() ? kDefaultLayoutFont : name);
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
  int32_t size = 0;
  if (NEd_FontSize->TryGetInteger(size, true)) Rec.Size = size;
  TFontStyles s = Rec.Style & ~(fsBold | fsItalic | fsUnderline);
  if (Check_Bold->isChecked()) s |= fsBold;
  if (Check_Italic->isChecked()) s |= fsItalic;
  if (Check_Underline->isChecked()) s |= fsUnderline;
  Rec.Style = s;
  Rec.Color = ColorEdit_Font->Color();
  Rec.BkColor = ColorEdit_Bk->Color();
}

TForm_EditorLayout::TForm_EditorLayout(QWidget* Owner, THook ApplyHook)
    : TForm_HelpBase(Owner), FApplyMode(static_cast<bool>(ApplyHook)), FApplyHook(std::move(ApplyHook)) {
  setObjectName("Form_EditorLayout");
  setWindowTitle("Editor Layout");
  auto* top = new QVBoxLayout(this);
  Label_Style = new QLabel("Current style", this);
  Label_Style->setObjectName("Label_Style");
  Label_Style->setVisible(StyleManagerExists());
  top->addWidget(Label_Style);
  Label_Error = makeErrorPanel(this);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  top->addWidget(PageControl, 1);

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
    NEd_Before = addEdit(spacing, sg, 0, "&Before", "NEd_Before", Label_Error);
    NEd_After = addEdit(spacing, sg, 1, "&After", "NEd_After", Label_Error);
    sg->addWidget(new QLabel("(in Points)", spacing), 2, 1);
    setupIntegerEdit(NEd_Before, 0, 1000);
    setupIntegerEdit(NEd_After, 0, 1000);
    fl->addWidget(spacing, 0, 1);
    auto* indent = new QGroupBox("Indentation", TabSheet_Para_Format);
    auto* ig = new QGridLayout(indent);
    NEd_Indent_Left = addEdit(indent, ig, 0, "&Left", "NEd_Indent_Left", Label_Error);
    NEd_Indent_Right = addEdit(indent, ig, 1, "&Right", "NEd_Indent_Right", Label_Error);
    NEd_Indent_FirstLn = addEdit(indent, ig, 2, "&First line", "NEd_Indent_FirstLn", Label_Error);
    Label_Units_Indent = new QLabel("Units:", indent);
    Label_Units_Indent->setObjectName("Label_Units_Indent");
    ig->addWidget(Label_Units_Indent, 3, 0, 1, 2);
    fl->addWidget(indent, 1, 1);
    fl->setRowStretch(2, 1);
    PageControl_Para->addTab(TabSheet_Para_Format, "Paragraph");

    TabSheet_Para_Font = makeFontPage(PageControl_Para, "_Para_", ParaFont, Label_Error);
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
    NEd_Left = addEdit(margins, mg, 0, "&Left", "NEd_Left", Label_Error);
    NEd_Right = addEdit(margins, mg, 1, "&Right", "NEd_Right", Label_Error);
    NEd_Top = addEdit(margins, mg, 2, "&Top", "NEd_Top", Label_Error);
    NEd_Bottom = addEdit(margins, mg, 3, "&Bottom", "NEd_Bottom", Label_Error);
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
      row->addWidget(makeFontPage(TabSheet_Header, "_Header_", HeaderFont, Label_Error), 1);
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
      row->addWidget(makeFontPage(TabSheet_Footer, "_Footer_", FooterFont, Label_Error), 1);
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
        QObject::connect(c, &QCheckBox::clicked, this, [this] { Check_Legends_Click(); });
      }
      gl->addWidget(group);
      gl->addStretch(1);
    }
    PageControl_Printing->addTab(TabSheet_Graph, "Graph");
    l->addStretch(1);
  }
  PageControl->addTab(TabSheet_Printing, "Printing");

  top->addWidget(Label_Error);
  top->addWidget(makeSeparator(this));
  DialogButtons = makeButtons(this, true);
  top->addWidget(DialogButtons);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, [this] { DialogButtonsClick_Cancel(); });
  if (FApplyMode) {
    DialogButtons->button(QDialogButtonBox::Ok)->setText("Apply");
    DialogButtons->button(QDialogButtonBox::Cancel)->setText("Close");
  }
}

void TForm_EditorLayout::ResetRememberedPages() { gLayoutPage = gLayoutPrintingPage = gLayoutParaPage = 0; }

void TForm_EditorLayout::Fill(const TGraphStyle_Editor& Style) {
  if (FApplyMode) {
    DialogButtons->button(QDialogButtonBox::Ok)->setText("Apply");
    DialogButtons->button(QDialogButtonBox::Cancel)->setText("Close");
  }
  Label_Error->clear();
  Label_Style->setText(Style.Name.empty() ? QString("(No style-name assigned)")
                                          : "Style: " + QString::fromStdString(Style.Name));
  const int32_t unit = EditorLayoutUnit();
  setupLengthEdits({NEd_Left, NEd_Right, NEd_Top, NEd_Bottom, NEd_Indent_Left, NEd_Indent_Right, NEd_Indent_FirstLn},
                   unit, NEd_Indent_FirstLn);
  Label_Units_Paper->setText(unitsText(unit));
  Label_Units_Indent->setText(unitsText(unit));

  const TEditorParaParamClass& para = Style.ParaParam();
  NEd_Indent_Left->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.LeftIndent));
  NEd_Indent_Right->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.RightIndent));
  NEd_Indent_FirstLn->SetValue(ConvertLayoutUnits(para.LayoutUnit, unit, para.FirstIndent));
  if (const int i = alignmentIndex(para.Alignment); i >= 0) Radio_Align->SetItemIndex(i);
  ParaFont.Fill(para.Font);
  NEd_Before->SetValue(para.SpaceBefore);
  NEd_After->SetValue(para.SpaceAfter);
  Radio_LnSpacing->SetItemIndex(LineSpacingIndex(para.LineSpacing));

  const TEditorPrintSetupRec& p = Style.PrintSetup;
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

  Check_Legends_Click();
  PageControl->setCurrentIndex(gLayoutPage);
  PageControl_Printing->setCurrentIndex(gLayoutPrintingPage);
  PageControl_Para->setCurrentIndex(gLayoutParaPage);
}

void TForm_EditorLayout::Store(TGraphStyle_Editor& Style) {
  const int32_t unit = EditorLayoutUnit();
  Style.GraphSetup.Unit = unit;
  TEditorParaParamClass& para = Style.ParaParam();
  para.Alignment = alignmentOf(Radio_Align->ItemIndex(), para.Alignment);
  ParaFont.Store(para.Font);
  para.LayoutUnit = unit;
  para.LeftIndent = editValue(NEd_Indent_Left);
  para.RightIndent = editValue(NEd_Indent_Right);
  para.FirstIndent = editValue(NEd_Indent_FirstLn);
  para.SpaceBefore = editInteger(NEd_Before);
  para.SpaceAfter = editInteger(NEd_After);
  para.LineSpacing = LineSpacingPercent(Radio_LnSpacing->ItemIndex());

  TEditorPrintSetupRec& p = Style.PrintSetup;
  p.Orientation = std::max(0, Radio_Orientation->ItemIndex()) + 1;
  p.Unit = unit;
  p.LeftMargin = editValue(NEd_Left);
  p.RightMargin = editValue(NEd_Right);
  p.TopMargin = editValue(NEd_Top);
  p.BottomMargin = editValue(NEd_Bottom);
  HeaderFont.Store(p.HeaderFont);
  p.Text2 = Edit_CompanyName->text().toStdString();
  uint8_t options = p.Options & ~uint8_t(EditorOptionMask);
  for (int i = 0; i < 3; ++i)
    if (Check_Header_Items->Checked(i)) options |= uint8_t(1u << i);
  FooterFont.Store(p.FooterFont);
  p.Text3 = Edit_Address1->text().toStdString();
  p.Text4 = Edit_Address2->text().toStdString();
  for (int i = 0; i < 4; ++i)
    if (Check_Footer_Items->Checked(i)) options |= uint8_t(1u << (i + 3));
  p.Options = options;
  uint16_t flags = p.Flags & ~uint16_t(4 | 8 | 16 | 32);
  if (Check_ProcWin->isChecked()) flags |= 4;
  if (Check_DrawLegends->isChecked()) flags |= 8;
  if (Check_ShowNames->isChecked()) flags |= 16;
  if (Check_OnlyLegends->isChecked()) flags |= 32;
  p.Flags = flags;

  gLayoutPage = PageControl->currentIndex();
  gLayoutPrintingPage = PageControl_Printing->currentIndex();
  gLayoutParaPage = PageControl_Para->currentIndex();
}

void TForm_EditorLayout::Check_Legends_Click() {
  const bool legends = Check_DrawLegends->isChecked();
  Check_ShowNames->setEnabled(legends && !Check_OnlyLegends->isChecked());
  Check_OnlyLegends->setEnabled(legends);
}

bool TForm_EditorLayout::DialogButtons_ClickOk() {
  setResult(0);
  struct Step {
    QWidget* Page;
    QWidget* SubPage;
    std::vector<TYDNEdit*> Edits;
  };
  const Step steps[] = {
      {TabSheet_Printing, TabSheet_Paper, {NEd_Left, NEd_Right, NEd_Top, NEd_Bottom}},
      {TabSheet_Printing, TabSheet_Header, {HeaderFont.NEd_FontSize}},
      {TabSheet_Printing, TabSheet_Footer, {FooterFont.NEd_FontSize}},
      {TabSheet_Para, TabSheet_Para_Format,
       {NEd_Indent_Left, NEd_Indent_Right, NEd_Indent_FirstLn, NEd_Before, NEd_After}},
      {TabSheet_Para, TabSheet_Para_Font, {ParaFont.NEd_FontSize}},
  };
  bool allValid = true;
  for (const Step& s : steps)
    for (TYDNEdit* e : s.Edits) allValid = e->IsValid(true) && allValid;
  if (!allValid) {
    for (const Step& s : steps) {
      PageControl->setCurrentWidget(s.Page);
      auto* sub = s.Page == TabSheet_Printing ? PageControl_Printing : PageControl_Para;
      sub->setCurrentWidget(s.SubPage);
      for (TYDNEdit* e : s.Edits)
        if (!e->IsValid(false)) return false;
    }
  }
  Label_Error->clear();
  if (FApplyMode) {
    if (FApplyHook) FApplyHook(this);
  } else {
    accept();
  }
  return true;
}

void TForm_EditorLayout::DialogButtonsClick_Cancel() {
  if (FApplyMode) {
    hide();
    setResult(QDialog::Rejected);
  } else {
    QDialog::reject();
  }
}

void TForm_EditorLayout::reject() { DialogButtonsClick_Cancel(); }

// ====================================================================== paragraph dialog

TForm_EditorParagraph::TForm_EditorParagraph(QWidget* Owner) : TForm_HelpBase(Owner) {
  setObjectName("Form_EditorParagraph");
  setWindowTitle("Paragraph");
  auto* top = new QVBoxLayout(this);
  Label_Error = makeErrorPanel(this);
  auto* grid = new QGridLayout;
  auto* indent = new QGroupBox("Indentation", this);
  auto* ig = new QGridLayout(indent);
  NEd_Left = addEdit(indent, ig, 0, "&Left", "NEd_Left", Label_Error);
  NEd_Right = addEdit(indent, ig, 1, "&Right", "NEd_Right", Label_Error);
  NEd_FirstLn = addEdit(indent, ig, 2, "&First line", "NEd_FirstLn", Label_Error);
  Label_Units_Indent = new QLabel("Units:", indent);
  Label_Units_Indent->setObjectName("Label_Units_Indent");
  ig->addWidget(Label_Units_Indent, 3, 0, 1, 2);
  grid->addWidget(indent, 0, 0);
  auto* spacing = new QGroupBox("Spacing", this);
  auto* sg = new QGridLayout(spacing);
  NEd_Before = addEdit(spacing, sg, 0, "&Before", "NEd_Before", Label_Error);
  NEd_After = addEdit(spacing, sg, 1, "&After", "NEd_After", Label_Error);
  sg->addWidget(new QLabel("(in Points)", spacing), 2, 1);
  sg->setRowStretch(3, 1);
  setupIntegerEdit(NEd_Before, 0, 1000);
  setupIntegerEdit(NEd_After, 0, 1000);
  grid->addWidget(spacing, 0, 1);
  Radio_LnSpacing = new TChoiceGroup("Line spacing", {"Single", "1.5 lines", "Double"}, this);
  Radio_LnSpacing->setObjectName("Radio_LnSpacing");
  grid->addWidget(Radio_LnSpacing, 1, 1);
  Radio_Align = new TChoiceGroup("Alignment", {"Left", "Center", "Justified"}, this);
  Radio_Align->setObjectName("Radio_Align");
  grid->addWidget(Radio_Align, 1, 0);
  top->addLayout(grid);
  top->addWidget(Label_Error);
  top->addWidget(makeSeparator(this));
  auto* bottom = new QHBoxLayout;
  Check_DefaultPara = new QCheckBox("Use paragraph of &default setting", this);
  Check_DefaultPara->setObjectName("Check_DefaultPara");
  QObject::connect(Check_DefaultPara, &QCheckBox::toggled, this, [this] { Check_DefaultPara_Click(); });
  bottom->addWidget(Check_DefaultPara);
  DialogButtons = makeButtons(this, true);
  bottom->addWidget(DialogButtons, 1);
  top->addLayout(bottom);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  setupLengthEdits({NEd_Left, NEd_Right, NEd_FirstLn}, EditorLayoutUnit(), NEd_FirstLn);
}

void TForm_EditorParagraph::Fill(const TRVParaStyle& Style) {
  const int32_t unit = EditorLayoutUnit();
  if (const int i = alignmentIndex(Style.Alignment); i >= 0) Radio_Align->SetItemIndex(i);
  Label_Units_Indent->setText(unitsText(unit));
  setupLengthEdits({NEd_Left, NEd_Right, NEd_FirstLn}, unit, NEd_FirstLn);
  NEd_Left->SetValue(PixelsToLayoutUnit(unit, Style.LeftIndent));
  NEd_Right->SetValue(PixelsToLayoutUnit(unit, Style.RightIndent));
  NEd_FirstLn->SetValue(PixelsToLayoutUnit(unit, Style.FirstIndent));
  NEd_Before->SetValue(Style.SpaceBefore);
  NEd_After->SetValue(Style.SpaceAfter);
  Radio_LnSpacing->SetItemIndex(LineSpacingIndex(Style.LineSpacing));
  Check_DefaultPara_Click();
}

void TForm_EditorParagraph::Store(TRVParaStyle& Style) {
  const int32_t unit = EditorLayoutUnit();
  Style.Alignment = alignmentOf(Radio_Align->ItemIndex(), Style.Alignment);
  auto pixels = [unit](TYDNEdit* E) {
    double v = 0;
    if (!E->TryGetValue(v, true)) return 0;
    try {
      return LayoutUnitToPixels(unit, v);
    } catch (...) {
      return 0;
    }
  };
  Style.LeftIndent = pixels(NEd_Left);
  Style.RightIndent = pixels(NEd_Right);
  Style.FirstIndent = pixels(NEd_FirstLn);
  Style.SpaceBefore = editInteger(NEd_Before);
  Style.SpaceAfter = editInteger(NEd_After);
  Style.LineSpacingType = rvlsPercent;
  Style.LineSpacing = LineSpacingPercent(Radio_LnSpacing->ItemIndex());
}

bool TForm_EditorParagraph::UseDefault() const { return Check_DefaultPara->isChecked(); }
void TForm_EditorParagraph::SetUseDefault(bool Use) {
  Check_DefaultPara->setChecked(Use);
  Check_DefaultPara_Click();
}

void TForm_EditorParagraph::Check_DefaultPara_Click() {
  const bool own = !Check_DefaultPara->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Radio_Align, Label_Units_Indent, NEd_Left, NEd_Right, NEd_FirstLn,
                                                     NEd_Before, NEd_After, Radio_LnSpacing})
    w->setEnabled(own);
}

bool TForm_EditorParagraph::DialogButtons_ClickOk() {
  setResult(0);
  // With the default paragraph chosen the edits are disabled and not used.
  if (!UseDefault()) {
    for (TYDNEdit* e : {NEd_Left, NEd_Right, NEd_FirstLn, NEd_Before, NEd_After}) {
      if (!e->IsValid(false)) {
        if (e->isEnabled() && e->isVisible()) e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        return false;
      }
    }
  }
  Label_Error->clear();
  accept();
  return true;
}

// ====================================================================== font dialog

TForm_EditorFont::TForm_EditorFont(QWidget* Owner) : TForm_HelpBase(Owner) {
  setObjectName("Form_EditorFont");
  setWindowTitle("Font");
  auto* top = new QVBoxLayout(this);
  Label_Error = makeErrorPanel(this);
  auto* row = new QHBoxLayout;
  auto* names = new QGroupBox("Font names", this);
  auto* nl = new QVBoxLayout(names);
  Listbox_Fonts = new QListWidget(names);
  Listbox_Fonts->setObjectName("Listbox_Fonts");
  Listbox_Fonts->setMinimumSize(220, 220);
  nl->addWidget(Listbox_Fonts, 1);
  Check_ShowSymbolFonts = new QCheckBox("Show symbol-fonts", names);
  Check_ShowSymbolFonts->setObjectName("Check_ShowSymbolFonts");
  QObject::connect(Check_ShowSymbolFonts, &QCheckBox::clicked, this, [this] { Check_ShowSymbolFonts_Click(); });
  nl->addWidget(Check_ShowSymbolFonts);
  row->addWidget(names, 1);
  Group_Style = new QGroupBox("Style", this);
  auto* sg = new QGridLayout(Group_Style);
  NEd_Size = addEdit(Group_Style, sg, 0, "&Size", "NEd_Size", Label_Error);
  setupIntegerEdit(NEd_Size, 1, 1638);
  auto* colourLabel = new QLabel("&Color", Group_Style);
  ColorEdit_Font = new TEditorColorEdit(false, Group_Style);
  ColorEdit_Font->setObjectName("ColorEdit_Font");
  colourLabel->setBuddy(ColorEdit_Font);
  sg->addWidget(colourLabel, 1, 0);
  sg->addWidget(ColorEdit_Font, 1, 1);
  Check_Bold = new QCheckBox("&Bold", Group_Style);
  Check_Italic = new QCheckBox("&Italic", Group_Style);
  Check_Underline = new QCheckBox("&Underline", Group_Style);
  sg->addWidget(Check_Bold, 2, 0, 1, 2);
  sg->addWidget(Check_Italic, 3, 0, 1, 2);
  sg->addWidget(Check_Underline, 4, 0, 1, 2);
  sg->setRowStretch(5, 1);
  row->addWidget(Group_Style);
  top->addLayout(row, 1);
  top->addWidget(Label_Error);
  top->addWidget(makeSeparator(this));
  auto* bottom = new QHBoxLayout;
  Check_DefaultFont = new QCheckBox("Use font of &default setting", this);
  Check_DefaultFont->setObjectName("Check_DefaultFont");
  QObject::connect(Check_DefaultFont, &QCheckBox::toggled, this, [this] { Check_DefaultFont_Click(); });
  bottom->addWidget(Check_DefaultFont);
  DialogButtons = makeButtons(this, true);
  bottom->addWidget(DialogButtons, 1);
  top->addLayout(bottom);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ListFonts({});
}

void TForm_EditorFont::ListFonts(const QString& Select) {
  const bool symbols = Check_ShowSymbolFonts->isChecked();
  Listbox_Fonts->clear();
  for (const QString& family : QFontDatabase::families()) {
    if (!symbols && QFontDatabase::isPrivateFamily(family)) continue;
    if (!symbols && QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol) &&
        !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
      continue;
    Listbox_Fonts->addItem(family);
  }
  if (Select.isEmpty()) return;
  QList<QListWidgetItem*> found = Listbox_Fonts->findItems(Select, Qt::MatchFixedString);
  // A name the system does not know stays the style's font: it heads the list.
  if (found.isEmpty()) {
    Listbox_Fonts->insertItem(0, Select);
    found = {Listbox_Fonts->item(0)};
  }
  Listbox_Fonts->setCurrentItem(found.front());
  Listbox_Fonts->scrollToItem(found.front());
}

void TForm_EditorFont::Fill(const TRVTextStyle& Style) {
  const QString name = QString::fromStdString(TrimText(Style.FontName));
  ListFonts(name.isEmpty() ? kDefaultTextFont : name);
  Check_Bold->setChecked(Style.Style & fsBold);
  Check_Italic->setChecked(Style.Style & fsItalic);
  Check_Underline->setChecked(Style.Style & fsUnderline);
  NEd_Size->SetValue(Style.Size);
  ColorEdit_Font->SetColor(Style.Color);
  Check_DefaultFont_Click();
}

std::string TForm_EditorFont::SelectedFontName() const {
  const QListWidgetItem* item = Listbox_Fonts->currentItem();
  return item ? item->text().toStdString() : std::string();
}

void TForm_EditorFont::Store(TRVTextStyle& Style) {
  if (const std::string name = SelectedFontName(); !name.empty()) Style.FontName = name;
  auto setBit = [&Style](TFontStyles Bit, bool On) {
    Style.Style = On ? (Style.Style | Bit) : (Style.Style & ~Bit);
  };
  setBit(fsBold, Check_Bold->isChecked());
  setBit(fsItalic, Check_Italic->isChecked());
  setBit(fsUnderline, Check_Underline->isChecked());
  Style.Size = editInteger(NEd_Size);
  Style.Color = ColorEdit_Font->Color();
}

bool TForm_EditorFont::UseDefault() const { return Check_DefaultFont->isChecked(); }
void TForm_EditorFont::SetUseDefault(bool Use) {
  Check_DefaultFont->setChecked(Use);
  Check_DefaultFont_Click();
}

void TForm_EditorFont::Check_DefaultFont_Click() {
  const bool own = !Check_DefaultFont->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Listbox_Fonts, Check_Bold, Check_Italic, Check_Underline, NEd_Size,
                                                     ColorEdit_Font, Check_ShowSymbolFonts})
    w->setEnabled(own);
}

void TForm_EditorFont::Check_ShowSymbolFonts_Click() {
  ListFonts(QString::fromStdString(SelectedFontName()));
}

bool TForm_EditorFont::DialogButtons_ClickOk() {
  setResult(0);
  if (!UseDefault() && !NEd_Size->IsValid(false)) return false;
  Label_Error->clear();
  accept();
  return true;
}

// ====================================================================== link dialog

TForm_AttachURL::TForm_AttachURL(QWidget* Owner) : TForm_HelpBase(Owner) {
  setObjectName("Form_AttachURL");
  setWindowTitle("Attach an URL");
  auto* top = new QVBoxLayout(this);
  auto* info = new QLabel(
      "Select a text and attach an Uniform Resource Locator (URL) to it. A URL can be an Internet address, for "
      "example.",
      this);
  info->setObjectName("Label1");
  info->setWordWrap(true);
  top->addWidget(info);
  auto* row = new QHBoxLayout;
  auto* link = new QLabel("URL", this);
  link->setObjectName("Label_Link");
  Edit_URL = new QLineEdit(this);
  Edit_URL->setObjectName("Edit_URL");
  Edit_URL->setMinimumWidth(360);
  link->setBuddy(Edit_URL);
  row->addWidget(link);
  row->addWidget(Edit_URL, 1);
  top->addLayout(row);
  Check_Remove = new QCheckBox("Remove link", this);
  Check_Remove->setObjectName("Check_Remove");
  top->addWidget(Check_Remove);
  auto* note = new QLabel("Note, when checking the link in the editor the Ctrl key needs to be pressed.", this);
  note->setObjectName("Label2");
  note->setWordWrap(true);
  top->addWidget(note);
  top->addWidget(makeSeparator(this));
  DialogButtons = makeButtons(this, true);
  top->addWidget(DialogButtons);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TForm_AttachURL::Fill(const std::string& Target) {
  Check_Remove->setChecked(false);
  Check_Remove->setEnabled(!Target.empty());
  Edit_URL->setText(Target.empty() ? QString("http://") : QString::fromStdString(Target));
}

std::string TForm_AttachURL::GetURL() const {
  if (Check_Remove->isChecked()) return {};
  return Edit_URL->text().trimmed().toStdString();
}

}  // namespace kelo
