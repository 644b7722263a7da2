/*
 * Builds four dialogs that edit a layout style, a paragraph style, a font style and a link target.
 * In each, the constructor makes and wires the widgets, Fill loads the caller's data, and Store or
 * GetURL hands the result back when the caller asks; the buttons do not write to that data
 * themselves. The three style dialogs check number edits before OK takes effect, and the layout
 * dialog can call a hook and stay open instead of closing. The paragraph and font dialogs disable
 * their edits while the default box is ticked. File-wide variables carry the layout dialog's tabs
 * from one Store to the next Fill.
 */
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

// Selected in the font list when a style's font name is blank.
constexpr const char* kDefaultTextFont = "Arial";

// The label is parented but not placed. The style dialogs create it before their number edits,
// which take the pointer, and add it to the layout further down.
QLabel* makeErrorPanel(QWidget* Parent) {
  auto* l = new QLabel(Parent);
  l->setObjectName("Label_Error");
  SetAccentText(l, QColor(0xa0, 0, 0));
  return l;
}

// Only the help button is wired here; each dialog connects accepted and rejected itself, because
// what they do differs.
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

}  // namespace

// ====================================================================== layout dialog

TForm_EditorLayout::TForm_EditorLayout(QWidget* Owner, THook ApplyHook)
    : TForm_HelpBase(Owner), FApplyMode(static_cast<bool>(ApplyHook)), FApplyHook(std::move(ApplyHook)) {
  // The mode flag is read from ApplyHook before the hook is moved into its member. That relies on
  // FApplyMode being declared ahead of FApplyHook, since members are initialised in declaration
  // order.
  setObjectName("Form_EditorLayout");
  setWindowTitle("Editor Layout");
  auto* top = new QVBoxLayout(this);
  Label_Style = new QLabel("Current style", this);
  Label_Style->setObjectName("Label_Style");
  Label_Style->setVisible(StyleManagerExists());
  top->addWidget(Label_Style);
  Label_Error = makeErrorPanel(this);

  // Label_Error must exist by now, as it is passed in, and the next line places the inherited
  // PageControl.
  BuildEditorStyleTabs(this, Label_Error, 1638);
  top->addWidget(PageControl, 1);

  top->addWidget(Label_Error);
  top->addWidget(makeSeparator(this));
  DialogButtons = makeButtons(this, true);
  top->addWidget(DialogButtons);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, [this] { DialogButtonsClick_Cancel(); });
  // Fill sets the same two captions again, so a change of wording has to be made in both places.
  if (FApplyMode) {
    DialogButtons->button(QDialogButtonBox::Ok)->setText("Apply");
    DialogButtons->button(QDialogButtonBox::Cancel)->setText("Close");
  }
}

// The page numbers are shared by all layout dialogs. One that is already open keeps its present
// tabs until its next Fill.
void TForm_EditorLayout::ResetRememberedPages() { gLayoutPage = gLayoutPrintingPage = gLayoutParaPage = 0; }

void TForm_EditorLayout::Fill(const TGraphStyle_Editor& Style) {
  if (FApplyMode) {
    DialogButtons->button(QDialogButtonBox::Ok)->setText("Apply");
    DialogButtons->button(QDialogButtonBox::Cancel)->setText("Close");
  }
  Label_Error->clear();
  Label_Style->setText(Style.Name.empty() ? QString("(No style-name assigned)")
                                          : "Style: " + QString::fromStdString(Style.Name));
  FillEditorStyle(Style);
  // These are the tabs recorded by the latest Store of any layout dialog, or the first ones if
  // there was none. Cancelling records nothing.
  PageControl->setCurrentIndex(gLayoutPage);
  PageControl_Printing->setCurrentIndex(gLayoutPrintingPage);
  PageControl_Para->setCurrentIndex(gLayoutParaPage);
}

// DialogButtons_ClickOk does not call this; the code that opened the dialog, or the hook, has to.
// Besides copying the edits into Style it records the open tabs for the next Fill.
void TForm_EditorLayout::Store(TGraphStyle_Editor& Style) {
  StoreEditorStyle(Style);
  gLayoutPage = PageControl->currentIndex();
  gLayoutPrintingPage = PageControl_Printing->currentIndex();
  gLayoutParaPage = PageControl_Para->currentIndex();
}

bool TForm_EditorLayout::DialogButtons_ClickOk() {
  // Clears the code of an earlier round, so that a failed check does not leave an old result
  // standing.
  setResult(0);
  // ShowFirstEditorStyleError runs only after the validity check has failed, and its answer
  // decides whether the click ends here.
  if (!EditorStyleEditsValid() && ShowFirstEditorStyleError()) return false;
  Label_Error->clear();
  if (FApplyMode) {
    // The hook gets the dialog itself and can call Store on it. The dialog stays open with result
    // 0, so Apply can be pressed repeatedly.
    if (FApplyHook) FApplyHook(this);
  } else {
    accept();
  }
  return true;
}

void TForm_EditorLayout::DialogButtonsClick_Cancel() {
  // In apply mode the dialog is merely hidden, so QDialog emits neither finished nor rejected; the
  // result code is set by hand.
  if (FApplyMode) {
    hide();
    setResult(QDialog::Rejected);
  } else {
    // The qualified call is needed: a plain reject() would reach the override below, which calls
    // this method again without end.
    QDialog::reject();
  }
}

// QDialog calls this virtual for the Escape key and for closing the window, so both take the same
// path as the Cancel button.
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
  NEd_Left = AddNumEditRow(indent, ig, 0, "&Left", "NEd_Left", Label_Error);
  NEd_Right = AddNumEditRow(indent, ig, 1, "&Right", "NEd_Right", Label_Error);
  NEd_FirstLn = AddNumEditRow(indent, ig, 2, "&First line", "NEd_FirstLn", Label_Error);
  Label_Units_Indent = new QLabel("Units:", indent);
  Label_Units_Indent->setObjectName("Label_Units_Indent");
  ig->addWidget(Label_Units_Indent, 3, 0, 1, 2);
  grid->addWidget(indent, 0, 0);
  auto* spacing = new QGroupBox("Spacing", this);
  auto* sg = new QGridLayout(spacing);
  NEd_Before = AddNumEditRow(spacing, sg, 0, "&Before", "NEd_Before", Label_Error);
  NEd_After = AddNumEditRow(spacing, sg, 1, "&After", "NEd_After", Label_Error);
  sg->addWidget(new QLabel("(in Points)", spacing), 2, 1);
  sg->setRowStretch(3, 1);
  // The spacing edits take whole points from 0 to 1000 and, unlike the indents, do not depend on
  // the layout unit.
  SetupIntegerNumEdit(NEd_Before, 0, 1000);
  SetupIntegerNumEdit(NEd_After, 0, 1000);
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
  // The toggled signal also comes when code changes the box, so the edits follow SetUseDefault as
  // well as a user's click.
  QObject::connect(Check_DefaultPara, &QCheckBox::toggled, this, [this] { Check_DefaultPara_Click(); });
  bottom->addWidget(Check_DefaultPara);
  DialogButtons = makeButtons(this, true);
  bottom->addWidget(DialogButtons, 1);
  top->addLayout(bottom);
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, [this] { DialogButtons_ClickOk(); });
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Fill repeats this set-up with the unit in force at that time, since the unit may differ from
  // the one read here.
  SetupLengthNumEdits({NEd_Left, NEd_Right, NEd_FirstLn}, EditorLayoutUnit(), NEd_FirstLn);
}

void TForm_EditorParagraph::Fill(const TRVParaStyle& Style) {
  // The unit is read once so that the caption, the edit set-up and the three conversions agree.
  const int32_t unit = EditorLayoutUnit();
  // On a negative index the group keeps the choice it already shows.
  if (const int i = ParaAlignmentIndex(Style.Alignment); i >= 0) Radio_Align->SetItemIndex(i);
  Label_Units_Indent->setText(LayoutUnitsCaption(unit));
  // Comes before the SetValue calls because the values that follow are given in this unit.
  SetupLengthNumEdits({NEd_Left, NEd_Right, NEd_FirstLn}, unit, NEd_FirstLn);
  NEd_Left->SetValue(PixelsToLayoutUnit(unit, Style.LeftIndent));
  NEd_Right->SetValue(PixelsToLayoutUnit(unit, Style.RightIndent));
  NEd_FirstLn->SetValue(PixelsToLayoutUnit(unit, Style.FirstIndent));
  NEd_Before->SetValue(Style.SpaceBefore);
  NEd_After->SetValue(Style.SpaceAfter);
  Radio_LnSpacing->SetItemIndex(LineSpacingIndex(Style.LineSpacing));
  // Fill leaves the default box alone; this only brings the enabled state of the edits in line
  // with it.
  Check_DefaultPara_Click();
}

void TForm_EditorParagraph::Store(TRVParaStyle& Style) {
  const int32_t unit = EditorLayoutUnit();
  // The style's present alignment is passed along with the chosen index, so Style must hold its
  // old value when Store is called.
  Style.Alignment = ParaAlignmentOf(Radio_Align->ItemIndex(), Style.Alignment);
  // An edit without a usable value, or one whose conversion throws, gives an indent of 0 pixels.
  // This matters with the default box ticked, because OK then accepts without checking the edits.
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
  Style.SpaceBefore = NEd_Before->GetIntegerOrZero();
  Style.SpaceAfter = NEd_After->GetIntegerOrZero();
  // The type and the number belong together: the choice is written as a percentage, so any other
  // spacing type in Style has to be replaced.
  Style.LineSpacingType = rvlsPercent;
  Style.LineSpacing = LineSpacingPercent(Radio_LnSpacing->ItemIndex());
}

bool TForm_EditorParagraph::UseDefault() const { return Check_DefaultPara->isChecked(); }
void TForm_EditorParagraph::SetUseDefault(bool Use) {
  Check_DefaultPara->setChecked(Use);
  // setChecked emits toggled only when the state changes, so this call covers a box that already
  // had the wanted state. Running the handler twice does no harm, as it only sets enabled flags.
  Check_DefaultPara_Click();
}

// The enabled state is derived from the box alone. Disabled edits keep their contents, which
// return to use when the box is cleared.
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
    // The list order is the order of checking. The first invalid edit ends the click, so later
    // ones are not looked at until it is corrected.
    for (TYDNEdit* e : {NEd_Left, NEd_Right, NEd_FirstLn, NEd_Before, NEd_After}) {
      if (!e->IsValid(false)) {
        // Focus is moved only to an edit that can take it; the text is selected either way, so
        // that typing replaces it.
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
  // Uses clicked, not toggled, so the list is rebuilt for a user's click but not when code sets
  // the box.
  QObject::connect(Check_ShowSymbolFonts, &QCheckBox::clicked, this, [this] { Check_ShowSymbolFonts_Click(); });
  nl->addWidget(Check_ShowSymbolFonts);
  row->addWidget(names, 1);
  Group_Style = new QGroupBox("Style", this);
  auto* sg = new QGridLayout(Group_Style);
  NEd_Size = AddNumEditRow(Group_Style, sg, 0, "&Size", "NEd_Size", Label_Error);
  SetupIntegerNumEdit(NEd_Size, 1, 1638);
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
  // Has to come after the list and the symbol box are made, because ListFonts reads both. The
  // empty name asks for no selection.
  ListFonts({});
}

// Rebuilds the list from the system's families and then selects the given name. Clearing the list
// loses the old selection, so a caller who wants to keep it must pass its name in.
void TForm_EditorFont::ListFonts(const QString& Select) {
  const bool symbols = Check_ShowSymbolFonts->isChecked();
  Listbox_Fonts->clear();
  for (const QString& family : QFontDatabase::families()) {
    if (!symbols && QFontDatabase::isPrivateFamily(family)) continue;
    // Only families with symbols and no Latin letters are left out; one that supports both stays
    // in the list.
    if (!symbols && QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol) &&
        !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
      continue;
    Listbox_Fonts->addItem(family);
  }
  if (Select.isEmpty()) return;
  // This match ignores case, so "arial" finds "Arial", and Store then writes the spelling shown in
  // the list.
  QList<QListWidgetItem*> found = Listbox_Fonts->findItems(Select, Qt::MatchFixedString);
  // A name the system does not know stays the style's font: it heads the list.
  if (found.isEmpty()) {
    // This also happens to an installed symbol font while symbol fonts are hidden, so a style that
    // uses one still shows its font.
    Listbox_Fonts->insertItem(0, Select);
    found = {Listbox_Fonts->item(0)};
  }
  Listbox_Fonts->setCurrentItem(found.front());
  Listbox_Fonts->scrollToItem(found.front());
}

void TForm_EditorFont::Fill(const TRVTextStyle& Style) {
  const QString name = QString::fromStdString(TrimText(Style.FontName));
  ListFonts(name.isEmpty() ? kDefaultTextFont : name);
  // Each box shows one bit of the style set.
  Check_Bold->setChecked(Style.Style & fsBold);
  Check_Italic->setChecked(Style.Style & fsItalic);
  Check_Underline->setChecked(Style.Style & fsUnderline);
  NEd_Size->SetValue(Style.Size);
  ColorEdit_Font->SetColor(Style.Color);
  Check_DefaultFont_Click();
}

// The empty answer for no current item matters to Store, which then leaves the style's font name
// as it was.
std::string TForm_EditorFont::SelectedFontName() const {
  const QListWidgetItem* item = Listbox_Fonts->currentItem();
  return item ? item->text().toStdString() : std::string();
}

void TForm_EditorFont::Store(TRVTextStyle& Style) {
  if (const std::string name = SelectedFontName(); !name.empty()) Style.FontName = name;
  // Sets or clears a single bit, so style bits other than the three written below keep their
  // values.
  auto setBit = [&Style](TFontStyles Bit, bool On) {
    Style.Style = On ? (Style.Style | Bit) : (Style.Style & ~Bit);
  };
  setBit(fsBold, Check_Bold->isChecked());
  setBit(fsItalic, Check_Italic->isChecked());
  setBit(fsUnderline, Check_Underline->isChecked());
  // OK checks the size only while the default box is clear, so with it ticked an unreadable size
  // can arrive here and give 0.
  Style.Size = NEd_Size->GetIntegerOrZero();
  Style.Color = ColorEdit_Font->Color();
}

bool TForm_EditorFont::UseDefault() const { return Check_DefaultFont->isChecked(); }
void TForm_EditorFont::SetUseDefault(bool Use) {
  Check_DefaultFont->setChecked(Use);
  // As in the paragraph dialog, the direct call covers the case where setChecked changes nothing
  // and no signal comes.
  Check_DefaultFont_Click();
}

// The symbol box is disabled along with the rest, so the list cannot be rebuilt by a click while
// the default font is chosen.
void TForm_EditorFont::Check_DefaultFont_Click() {
  const bool own = !Check_DefaultFont->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Listbox_Fonts, Check_Bold, Check_Italic, Check_Underline, NEd_Size,
                                                     ColorEdit_Font, Check_ShowSymbolFonts})
    w->setEnabled(own);
}

void TForm_EditorFont::Check_ShowSymbolFonts_Click() {
  // The name is read before ListFonts clears the list. A selected symbol font therefore survives
  // hiding symbol fonts: it is put back at the top.
  ListFonts(QString::fromStdString(SelectedFontName()));
}

bool TForm_EditorFont::DialogButtons_ClickOk() {
  setResult(0);
  // Size is the only typed number here, so it is the only edit to check, and a ticked default box
  // skips even that.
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
  // OK goes straight to accept without checking the text; the caller gets whatever was typed,
  // trimmed.
  QObject::connect(DialogButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TForm_AttachURL::Fill(const std::string& Target) {
  // The box is cleared on every Fill, because a tick left from an earlier use would make GetURL
  // return an empty string. It can be ticked only when there is a link to remove.
  Check_Remove->setChecked(false);
  Check_Remove->setEnabled(!Target.empty());
  Edit_URL->setText(Target.empty() ? QString("http://") : QString::fromStdString(Target));
}

std::string TForm_AttachURL::GetURL() const {
  // Removal wins over any text in the edit. A blank edit gives the same empty answer, so callers
  // cannot tell the two apart.
  if (Check_Remove->isChecked()) return {};
  return Edit_URL->text().trimmed().toStdString();
}

}  // namespace kelo
