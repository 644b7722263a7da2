/*
 * Edits one or several annotation boxes of a graph: text, font, alignment, frame, background,
 * named style and common size. SetAnnotations takes the boxes and fills the controls under the
 * Busy flag, so that filling does not count as user input. With a single box a change of the look
 * is applied at once, and typed text goes along with it or is saved on closing. With several boxes
 * the text page is hidden, differing values show as ambiguous, and nothing is written before
 * Apply. Character formatting works by moving text to other entries of the editor's style table.
 */
#include "graph/dialogs/annot_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "foundation/core/errors.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/richedit.h"
#include "graph/annot/annot_text.h"
#include "graph/annot/graph_annot.h"
#include "graph/dialogs/annot_look_controls.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/marker/qgraph_marker.h"
#include "graph/richtext/curve_links.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_document.h"
#include "graph/style/graph_style_annot.h"
#include "graph/style/style_manager.h"

namespace kelo {

namespace {

constexpr int32_t kHelpContext = 1370;
// The ini section of the remembered picture folder.
constexpr const char* kPictureSection = "Graphs";

// The dialog's editor's own text styles; a loaded text brings its own table.
TRVStyle editorStyles() {
  TRVStyle s;
  auto text = [](const char* Name, TFontStyles Style, TColor Colour) {
    TRVTextStyle t;
    t.StyleName = Name;
    t.FontName = "Verdana";
    t.Style = Style;
    t.Color = Colour;
    return t;
  };
  // The order matters: entry 0 is the style that text without a valid style number falls back to,
  // in ConvertSelectionTextStyle as well as in updateStyleActions.
  s.TextStyles = {text("Normal text", 0, clBlack),         text("Heading", fsBold, 0xFF0000),
                  text("Subheading", fsBold, 0x800000),     text("Keywords", fsItalic, 0x000080),
                  text("Jump 1", fsUnderline, 0x008000),    text("Jump 2", fsUnderline, 0x008000)};
  TRVParaStyle centred;
  centred.StyleName = "Centered";
  centred.Alignment = rvaCenter;
  s.ParaStyles.push_back(centred);
  return s;
}

// An index outside 0..Count-1 gives Default and is not clamped to the nearest end.
int32_t validIndex(int32_t Value, int32_t Count, int32_t Default) {
  return Value >= 0 && Value < Count ? Value : Default;
}

const TGraphStyle_Annot* styleOfItem(const QComboBox& Combo, int Index) {
  if (Index < 0) return nullptr;
  // The item data is a void pointer and is cast straight back, so it must have been stored as a
  // TGraphStyle_Base pointer. The dynamic_cast then gives null for an item without a style or with
  // a style of another type.
  auto* base = static_cast<TGraphStyle_Base*>(Combo.itemData(Index).value<void*>());
  return dynamic_cast<const TGraphStyle_Annot*>(base);
}

}  // namespace

const std::vector<int32_t>& AnnotFontScales() {
  static const std::vector<int32_t> scales{10, 20, 50, 75, 100, 120, 150, 200, 250, 300, 400, 500};
  return scales;
}

// Finds the first entry not below Percent and steps back one unless it matches: 120 gives 5, and
// 130 stops at 150 (index 6) and also gives 5. Below 10 the result is -1, no entry; above 500 it
// is the index of 100, which is 4.
int32_t AnnotFontScaleIndex(int32_t Percent) {
  const std::vector<int32_t>& s = AnnotFontScales();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] >= Percent) return s[i] == Percent ? int32_t(i) : int32_t(i) - 1;
  return int32_t(std::find(s.begin(), s.end(), 100) - s.begin());
}

// Looks for an entry that equals Style in everything but the name, so that switching bold on and
// off again reuses entries and does not grow the table. The first match wins and keeps its own
// name: in the dialog's own table "Jump 1" and "Jump 2" look alike, so either look gives 4.
int32_t FindOrAddTextStyle(TRVStyle& Table, const TRVTextStyle& Style) {
  for (size_t i = 0; i < Table.TextStyles.size(); ++i) {
    TRVTextStyle t = Table.TextStyles[i];
    t.StyleName = Style.StyleName;
    if (t == Style) return int32_t(i);
  }
  return Table.AddTextStyle(Style);
}

// Applies Change to the style of each run in the selection, so mixed text keeps its other
// differences: making a black and a red word bold leaves them black and red. Table entries are not
// altered, because text outside the selection may use them too; the runs are given the number of a
// matching or new entry instead.
void ConvertSelectionTextStyle(TQRichViewEdit& Editor, const std::function<void(TRVTextStyle&)>& Change) {
  TRVStyle& table = Editor.Style();
  const auto valid = [&table](int32_t No) { return No >= 0 && size_t(No) < table.TextStyles.size() ? No : 0; };
  // Old style number to new one, so Change runs once for each style however many runs share it.
  std::map<int32_t, int32_t> converted;
  const auto convert = [&](int32_t No) {
    No = valid(No);
    if (auto it = converted.find(No); it != converted.end()) return it->second;
    // A copy, since the entry must stay as it is and adding a style may move the table's elements.
    TRVTextStyle s = table.TextStyles[size_t(No)];
    Change(s);
    return converted[No] = FindOrAddTextStyle(table, s);
  };
  QTextCursor sel = Editor.textCursor();
  // Without a selection only the format for the text typed next is changed; the document stays as
  // it is.
  if (!sel.hasSelection()) {
    const QTextCharFormat cur = Editor.currentCharFormat();
    const int32_t no = convert(cur.hasProperty(TQRichViewEdit::TextStyleNoProperty)
                                   ? cur.intProperty(TQRichViewEdit::TextStyleNoProperty)
                                   : 0);
    QTextCharFormat f = cur;
    // A merge overwrites just the properties the new format carries, so a colour of the old style
    // could otherwise stay behind.
    f.clearForeground();
    f.clearBackground();
    f.merge(TQRichViewEdit::CharFormatOf(table.TextStyles[size_t(no)], no));
    Editor.setCurrentCharFormat(f);
    return;
  }
  // Runs first: changing formats splits and merges fragments under an iterator.
  struct Run {
    int From, To;
    QTextCharFormat Format;
  };
  std::vector<Run> runs;
  const int start = sel.selectionStart(), end = sel.selectionEnd();
  QTextDocument& doc = *Editor.document();
  for (QTextBlock b = doc.findBlock(start); b.isValid() && b.position() < end; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Cuts the fragment to the selection: with 5..12 selected, a fragment over 3..9 gives the
      // run 5..9. Fragments outside the selection end up with a not below z and are dropped.
      const int a = std::max(start, fr.position()), z = std::min(end, fr.position() + fr.length());
      if (a < z) runs.push_back({a, z, fr.charFormat()});
    }
  QTextCursor c(&doc);
  // All runs become one undo step.
  c.beginEditBlock();
  for (const Run& r : runs) {
    const int32_t no = convert(r.Format.hasProperty(TQRichViewEdit::TextStyleNoProperty)
                                   ? r.Format.intProperty(TQRichViewEdit::TextStyleNoProperty)
                                   : 0);
    // Starts from the run's own format, so that properties which do not belong to the text style
    // survive; setCharFormat below replaces the whole format.
    QTextCharFormat f = r.Format;
    f.clearForeground();
    f.clearBackground();
    f.merge(TQRichViewEdit::CharFormatOf(table.TextStyles[size_t(no)], no));
    c.setPosition(r.From);
    c.setPosition(r.To, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
  }
  c.endEditBlock();
}

// ====================================================================== TForm_Annot

int32_t& TForm_Annot::RememberedPage() {
  static int32_t page = 0;
  return page;
}

TForm_Annot::TForm_Annot(TQGraph_Marker& AGraph, QWidget* Parent) : TForm_HelpBase(Parent), Graph(AGraph) {
  setWindowTitle("Annotation");
  SetHelpContext(kHelpContext);
  auto* main = new QVBoxLayout(this);

  Panel_Styles = new QWidget(this);
  auto* sl = new QHBoxLayout(Panel_Styles);
  sl->setContentsMargins(0, 0, 0, 0);
  auto* styleLabel = new QLabel("&Style:", Panel_Styles);
  Combo_Style = new QComboBox(Panel_Styles);
  Combo_Style->setMinimumContentsLength(20);
  styleLabel->setBuddy(Combo_Style);
  sl->addWidget(styleLabel);
  sl->addWidget(Combo_Style, 1);
  main->addWidget(Panel_Styles);
  Panel_Styles->setVisible(GlobalStyleManager() != nullptr);
  // The activated signal comes from a choice by the user only, so FillStyleCombo can set the index
  // without applying a style.
  connect(Combo_Style, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplyStyleSelection(); });

  PageControl = new QTabWidget(this);
  main->addWidget(PageControl, 1);
  // The order fixes the page numbers: SetAnnotations and SelectTextForTyping take page 0 for the
  // text page.
  buildTextPage();
  buildFormatPage();
  buildBoxPage();

  Label_MultiHint = new QLabel("Click Apply to assign new settings", this);
  main->addWidget(Label_MultiHint);

  DialogButtons = new QDialogButtonBox(this);
  // A button with the action role leaves the dialog open. Close arrives as rejected and ends in
  // done(), which still saves typed text.
  Button_Apply = DialogButtons->addButton("&Apply", QDialogButtonBox::ActionRole);
  Button_Apply->setDefault(true);
  DialogButtons->addButton(QDialogButtonBox::Close);
  DialogButtons->addButton(QDialogButtonBox::Help);
  main->addWidget(DialogButtons);
  connect(Button_Apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(DialogButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DialogButtons, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  resize(520, 440);
}

TForm_Annot::~TForm_Annot() = default;

void TForm_Annot::buildTextPage() {
  TabSheet_Text = new QWidget(PageControl);
  auto* l = new QVBoxLayout(TabSheet_Text);
  auto* bar = new QHBoxLayout();
  l->addLayout(bar);
  RichViewEdit = new TQRichViewEdit(TabSheet_Text);
  l->addWidget(RichViewEdit, 1);
  RichViewEdit->Style() = editorStyles();
  SetupDocumentEditor(*RichViewEdit);
  RichViewEdit->setFrameShape(QFrame::StyledPanel);
  SetCurveLinkHost(*RichViewEdit->document(), Graph.GetCurveLinkHost());

  auto action = [this](const char* Text, QKeySequence Key, auto&& Slot) {
    auto* a = new QAction(Text, this);
    if (!Key.isEmpty()) a->setShortcut(Key);
    // Limits the shortcuts to the time the editor has the focus, so that Ctrl+C in another field,
    // say the font combo, does not act on the text.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    RichViewEdit->addAction(a);
    connect(a, &QAction::triggered, this, Slot);
    return a;
  };
  TQRichViewEdit* e = RichViewEdit;
  Action_Undo = action("&Undo", QKeySequence::Undo, [e] { e->undo(); });
  Action_Cut = action("&Cut", QKeySequence::Cut, [e] { e->cut(); });
  Action_Copy = action("&Copy", QKeySequence::Copy, [e] { e->copy(); });
  Action_Paste = action("&Paste", QKeySequence::Paste, [e] { e->paste(); });
  Action_Delete = action("&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete), [e] { e->textCursor().removeSelectedText(); });
  Action_SelectAll = action("&Select all", QKeySequence::SelectAll, [e] { e->selectAll(); });
  Action_Bold = action("&Bold", QKeySequence(Qt::CTRL | Qt::Key_B), [this](bool On) { toggleStyleBit(fsBold, On); });
  Action_Italic =
      action("&Italic", QKeySequence(Qt::CTRL | Qt::Key_I), [this](bool On) { toggleStyleBit(fsItalic, On); });
  Action_Underline =
      action("&Underline", QKeySequence(Qt::CTRL | Qt::Key_U), [this](bool On) { toggleStyleBit(fsUnderline, On); });
  // Being checkable makes triggered pass the new state on to toggleStyleBit. The setChecked calls
  // in updateStyleActions do not emit triggered, so showing the state does not format the text
  // again.
  for (QAction* a : {Action_Bold, Action_Italic, Action_Underline}) a->setCheckable(true);
  Action_InsertPicture = action("&Insert picture...", QKeySequence(), [this] {
    InsertPictureFromFile(kPictureSection, *RichViewEdit);
    RichViewEdit->setFocus();
  });
  Action_InsertCurve = action("Insert curve legend...", QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
    InsertCurveLegends(RichViewEdit->mapToGlobal(QPoint(0, 0)));
  });
  // Set once while the page is built; the context menu asks again each time it opens, and
  // InsertCurveLegends checks for itself.
  Action_InsertCurve->setEnabled(CanInsertCurveLegends());
  Action_ResetFont = action("Reset to normal font", QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
    ResetToNormalFont(*RichViewEdit);
    updateStyleActions();
  });

  auto tool = [this, bar](QAction* A, const QString& Text, const QString& Hint) {
    auto* b = new QToolButton(TabSheet_Text);
    b->setDefaultAction(A);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  BtnInsertCurve = tool(Action_InsertCurve, "Curve", "Insert curve legend (Ctrl+L)");
  BtnNormal = tool(Action_ResetFont, "N", "Reset to normal font (Ctrl+N)");
  BtnBold = tool(Action_Bold, "B", "Bold (Ctrl+B)");
  BtnItalic = tool(Action_Italic, "I", "Italic (Ctrl+I)");
  BtnUnderline = tool(Action_Underline, "U", "Underline (Ctrl+U)");
  QFont f = BtnBold->font();
  f.setBold(true);
  BtnBold->setFont(f);
  f.setBold(false);
  f.setItalic(true);
  BtnItalic->setFont(f);
  f.setItalic(false);
  f.setUnderline(true);
  BtnUnderline->setFont(f);
  ColorSelector = new TTextColourButton(TabSheet_Text);
  ColorSelector->setAutoRaise(true);
  bar->addWidget(ColorSelector);
  ColorSelector->OnPick = [this](TColor C) {
    // The colour goes through the style table like bold and italic, so a later conversion of the
    // same text starts from it.
    ConvertSelectionTextStyle(*RichViewEdit, [C](TRVTextStyle& S) { S.Color = C; });
    RichViewEdit->setFocus();
  };
  CharacterSelector = new TSymbolButton(TabSheet_Text, 8);
  CharacterSelector->setAutoRaise(true);
  bar->addWidget(CharacterSelector);
  CharacterSelector->OnPick = [this](const QString& S) { InsertSymbol(S); };
  bar->addStretch(1);

  RichViewEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RichViewEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) { showEditorMenu(P); });
  // Both signals are needed: the format can change while the caret stays, and the caret can move.
  // They are connected after the actions exist, because updateStyleActions uses them.
  connect(RichViewEdit, &QTextEdit::currentCharFormatChanged, this, [this] { updateStyleActions(); });
  connect(RichViewEdit, &QTextEdit::cursorPositionChanged, this, [this] { updateStyleActions(); });
  PageControl->addTab(TabSheet_Text, "Text");
}

void TForm_Annot::buildFormatPage() {
  TabSheet_Format = BuildAnnotFormatPage(PageControl, [this] { controlChanged(); });
  PageControl->addTab(TabSheet_Format, "Format");
}

void TForm_Annot::buildBoxPage() {
  TabSheet_Box = new QWidget(PageControl);
  auto* l = new QGridLayout(TabSheet_Box);
  Group_Sizing = new QGroupBox("Sizing", TabSheet_Box);
  auto* sz = new QVBoxLayout(Group_Sizing);
  // The two size checks are not tied to controlChanged; SameSize reads them when Apply is pressed.
  Check_SameWidth = new QCheckBox("Same width", Group_Sizing);
  Check_SameHeight = new QCheckBox("Same height", Group_Sizing);
  sz->addWidget(Check_SameWidth);
  sz->addWidget(Check_SameHeight);
  sz->addStretch(1);

  QGroupBox* back = BuildAnnotBackgroundGroup(TabSheet_Box, [this] { controlChanged(); });
  // The second callback passes true, which makes the following Apply of a single box call
  // Graph.Changed() instead of a plain update.
  QGroupBox* frame = BuildAnnotFrameGroup(TabSheet_Box, [this] { controlChanged(); }, [this] { controlChanged(true); });

  l->addWidget(back, 0, 0);
  l->addWidget(Group_Sizing, 0, 1);
  l->addWidget(frame, 1, 0, 1, 2);
  l->setRowStretch(2, 1);
  PageControl->addTab(TabSheet_Box, "Box");

}

// ---------------------------------------------------------------------- filling

void TForm_Annot::SetAnnotations(const std::vector<TGraphAnnot*>& List) {
  if (List.empty() || std::find(List.begin(), List.end(), nullptr) != List.end())
    throw EYDSystem(AnnotDialogNoAnnotationError);
  Annotations = List;
  Single = List.size() == 1;
  // At the bottom-right corner of the selected boxes.
  bool any = false;
  TRect bounds{};
  for (const TGraphAnnot* a : Annotations) {
    if (!a->IsActive()) continue;
    // The first active box starts the bounds; starting from the zero rectangle would always pull
    // in the corner 0, 0. Boxes 10,10..50,30 and 40,20..90,60 give the corner 90, 60. Without an
    // active box the form is not moved.
    if (!any) bounds = a->Rect;
    bounds.Left = std::min(bounds.Left, a->Rect.Left);
    bounds.Top = std::min(bounds.Top, a->Rect.Top);
    bounds.Right = std::max(bounds.Right, a->Rect.Right);
    bounds.Bottom = std::max(bounds.Bottom, a->Rect.Bottom);
    any = true;
  }
  if (any) {
    const QPoint p = Graph.mapToGlobal(QPoint(bounds.Right, bounds.Bottom));
    PlaceFormAtPoint(TPoint{p.x(), p.y()}, this, false);
  }
  Group_Sizing->setVisible(!Single);
  // While this is set, controlChanged does nothing. Otherwise the first control filled could apply
  // the still unfilled others to the box.
  Busy = true;
  FillStyleCombo();
  const TAnnotParamClass& first = Annotations.front()->Param();
  if (Single) {
    TAnnotTextView view;
    first.LoadIntoView(view);
    view.Rich().AssignTo(*RichViewEdit);
    FormatEditor(first);
    // Only after the text is loaded and formatted: Undo must not lead back to the text before
    // loading, and the cleared modified flag lets done() tell typed text from loaded text.
    RichViewEdit->document()->clearUndoRedoStacks();
    RichViewEdit->document()->setModified(false);
    RichViewEdit->moveCursor(QTextCursor::End);
    updateStyleActions();
    FillControls(first);
    Label_MultiHint->clear();
    PageControl->setTabVisible(0, true);
    PageControl->setCurrentIndex(validIndex(RememberedPage(), PageControl->count(), 0));
    // Typing goes into the text, not into the style combo that comes first.
    if (PageControl->currentIndex() == 0) RichViewEdit->setFocus();
  } else {
    PageControl->setTabVisible(0, false);
    FillControlsMulti();
    // Page 0 is hidden for several boxes, so a remembered 0 becomes 1.
    PageControl->setCurrentIndex(std::clamp(RememberedPage(), 1, PageControl->count() - 1));
  }
  Busy = false;
  UpdateEnabling();
}

// Selects the whole text so that the first key typed replaces it. Does nothing for several boxes,
// whose text page is hidden.
void TForm_Annot::SelectTextForTyping() {
  if (!Single) return;
  PageControl->setCurrentIndex(0);
  RichViewEdit->selectAll();
  RichViewEdit->setFocus();
}

// Shows the style shared by all boxes. When the names differ nothing is selected and
// StyleNamesDiffer keeps ApplyMulti from writing a style; a name the manager does not find shows
// the first entry.
void TForm_Annot::FillStyleCombo() {
  Combo_Style->clear();
  StyleNamesDiffer = false;
  const TStyleManager* manager = GlobalStyleManager();
  if (manager == nullptr || Annotations.empty()) return;
  manager->FillStyleCombo(gst_Annot, true, *Combo_Style);
  const std::string& name = Annotations.front()->Param().StyleName;
  for (const TGraphAnnot* a : Annotations)
    if (a->Param().StyleName != name) StyleNamesDiffer = true;
  if (StyleNamesDiffer) {
    Combo_Style->setCurrentIndex(-1);
    return;
  }
  int index = 0;
  const TGraphStyle_Base* current = manager->FindStyle(gst_Annot, name);
  for (int i = 0; i < Combo_Style->count(); ++i)
    if (current != nullptr && styleOfItem(*Combo_Style, i) == current) index = i;
  Combo_Style->setCurrentIndex(index);
}

void TForm_Annot::FillControls(const TAnnotParamClass& P) {
  std::string font;
  Graph.GetFontName(font);
  FillAnnotLook(P, font);
  // The text is typed on the background it is drawn on: its colours are the graph's,
  // black text must not land on a dark desktop's field.
  QPalette page = RichViewEdit->palette();
  page.setColor(QPalette::Base, ToQColor(P.GetBackgroundColour(&Graph)));
  page.setColor(QPalette::Text, Qt::black);
  RichViewEdit->setPalette(page);
}

// Fills in the values of the first box, then marks each control whose value differs in another
// box. The marks must come second, since filling would overwrite them. ApplyMulti skips marked
// controls, so each box keeps its own value there.
void TForm_Annot::FillControlsMulti() {
  const TAnnotParamClass& f = Annotations.front()->Param();
  FillControls(f);
  auto differs = [this](auto Field) {
    for (const TGraphAnnot* a : Annotations)
      if (Field(a->Param())) return true;
    return false;
  };
  if (differs([&](const TAnnotParamClass& p) { return p.HAlign != f.HAlign; })) Radio_HAlign->ShowAmbiguous();
  if (differs([&](const TAnnotParamClass& p) { return p.VAlign != f.VAlign; })) Radio_VAlign->ShowAmbiguous();
  if (differs([&](const TAnnotParamClass& p) { return p.BackMode != f.BackMode; }))
    Radio_BkGroundColor->ShowAmbiguous();
  if (differs([&](const TAnnotParamClass& p) { return p.FrameMode != f.FrameMode; })) Radio_FrameColor->ShowAmbiguous();
  if (differs([&](const TAnnotParamClass& p) { return p.Shape != f.Shape; })) Radio_FrameStyle->ShowAmbiguous();
  if (differs([&](const TAnnotParamClass& p) { return p.FontScale != f.FontScale; })) {
    // Index and edit text are cleared separately, because the combo is editable and its text can
    // stand without an entry.
    Combo_FontMag->setCurrentIndex(-1);
    Combo_FontMag->setEditText(QString());
  }
  if (differs([&](const TAnnotParamClass& p) { return p.BackColor != f.BackColor; }))
    ColorEdit_BkGround->SetColour(clAmbiguousColour);
  if (differs([&](const TAnnotParamClass& p) { return p.FrameColor != f.FrameColor; }))
    ColorEdit_Frame->SetColour(clAmbiguousColour);
  if (differs([&](const TAnnotParamClass& p) { return p.FontName != f.FontName; })) Combo_Font->setCurrentIndex(-1);
  if (differs([&](const TAnnotParamClass& p) { return p.FrameWidth != f.FrameWidth; })) {
    // The minimum goes down first, since setValue would raise -1 to a minimum of 0. The spinner
    // shows its special text at the minimum; it is a blank because an empty one turns that feature
    // off.
    Spinner_LineWidth->setMinimum(-1);
    Spinner_LineWidth->setSpecialValueText(" ");
    Spinner_LineWidth->setValue(-1);
  }
  if (differs([&](const TAnnotParamClass& p) { return p.UseOwnFont != f.UseOwnFont; })) {
    Check_IndivFont->setTristate(true);
    Check_IndivFont->setCheckState(Qt::PartiallyChecked);
  }
}

// Brings the text format of the box into the editor's style table and then has the editor format
// its text anew from it.
void TForm_Annot::FormatEditor(const TAnnotParamClass& Params) {
  ApplyAnnotFormatToStyle(RichViewEdit->Style(), Params.TextFormat(&Graph, true));
  RichViewEdit->Format();
}

// ---------------------------------------------------------------------- applying

void TForm_Annot::ReadControls(TAnnotParamClass& P) {
  if (GlobalStyleManager() != nullptr)
    if (const TGraphStyle_Annot* s = styleOfItem(*Combo_Style, Combo_Style->currentIndex())) P.StyleName = s->Name;
  P.UseOwnFont = Check_IndivFont->checkState() == Qt::Checked;
  // The graph's font is shown when the box has none; it is not stored unless chosen.
  if (P.UseOwnFont && Combo_Font->currentIndex() >= 0) P.FontName = Combo_Font->currentText().toStdString();
  if (Radio_HAlign->IsRealChoice()) P.HAlign = Radio_HAlign->ItemIndex();
  if (Radio_VAlign->IsRealChoice()) P.VAlign = Radio_VAlign->ItemIndex();
  const int32_t scale = FontScaleInCombo();
  P.FontScale = scale > 0 ? scale : 100;
  if (Spinner_LineWidth->value() >= 0) P.FrameWidth = Spinner_LineWidth->value();
  if (Radio_FrameColor->IsRealChoice()) P.FrameMode = Radio_FrameColor->ItemIndex();
  if (Radio_FrameStyle->IsRealChoice()) P.Shape = Radio_FrameStyle->ItemIndex();
  if (!ColorEdit_Frame->IsAmbiguous()) P.FrameColor = ColorEdit_Frame->Colour();
  if (!ColorEdit_BkGround->IsAmbiguous()) P.BackColor = ColorEdit_BkGround->Colour();
  if (Radio_BkGroundColor->IsRealChoice()) P.BackMode = Radio_BkGroundColor->ItemIndex();
}

void TForm_Annot::ApplySingle() {
  TGraphAnnot* a = Annotations.front();
  TAnnotParamClass p;
  // Works on a copy and hands it over with one SetParams call. The text is saved first and the
  // controls are read after it, so their values win.
  p.Assign(a->Param());
  TAnnotTextView view;
  view.Rich().AssignFrom(*RichViewEdit);
  p.SaveFromView(view);
  ReadControls(p);
  a->SetParams(p);
  FormatEditor(p);
  // The text is now stored in the box, so done() need not apply it a second time; formatting the
  // editor comes before this because it may touch the document.
  RichViewEdit->document()->setModified(false);
}

// Writes to each box only what the controls show without ambiguity. Each copy starts from the
// box's own parameters, so its text and the values of ambiguous controls stay. If boxes are
// aligned left and right and only the frame width is set, all get the width and keep their
// alignment.
void TForm_Annot::ApplyMulti() {
  const TGraphStyle_Annot* style = nullptr;
  // When the names differed at first, choosing a style clears StyleNamesDiffer through
  // CleanUpAmbiguous, and from then on the style is written.
  const bool setStyle = GlobalStyleManager() != nullptr && !StyleNamesDiffer;
  if (setStyle) style = styleOfItem(*Combo_Style, Combo_Style->currentIndex());
  const Qt::CheckState own = Check_IndivFont->checkState();
  const int32_t scale = FontScaleInCombo();
  for (TGraphAnnot* a : Annotations) {
    TAnnotParamClass p;
    p.Assign(a->Param());
    if (style != nullptr) p.StyleName = style->Name;
    if (own != Qt::PartiallyChecked) {
      p.UseOwnFont = own == Qt::Checked;
      if (p.UseOwnFont && Combo_Font->currentIndex() >= 0) p.FontName = Combo_Font->currentText().toStdString();
    }
    if (Radio_HAlign->IsRealChoice()) p.HAlign = Radio_HAlign->ItemIndex();
    if (Radio_VAlign->IsRealChoice()) p.VAlign = Radio_VAlign->ItemIndex();
    if (scale > 0) p.FontScale = scale;
    if (Spinner_LineWidth->value() >= 0) p.FrameWidth = Spinner_LineWidth->value();
    if (Radio_FrameColor->IsRealChoice()) p.FrameMode = Radio_FrameColor->ItemIndex();
    if (Radio_FrameStyle->IsRealChoice()) p.Shape = Radio_FrameStyle->ItemIndex();
    if (Radio_BkGroundColor->IsRealChoice()) p.BackMode = Radio_BkGroundColor->ItemIndex();
    if (!ColorEdit_Frame->IsAmbiguous()) p.FrameColor = ColorEdit_Frame->Colour();
    if (!ColorEdit_BkGround->IsAmbiguous()) p.BackColor = ColorEdit_BkGround->Colour();
    a->SetParams(p);
  }
  CleanUpAmbiguous();
  SameSize();
}

// Gives the boxes the smallest width, the smallest height or both, as checked. Relative sizes of
// 0.3 x 0.1 and 0.2 x 0.15 both become 0.2 x 0.1 with both checks, though no box had that size. A
// smallest value of 0 is not passed on.
void TForm_Annot::SameSize() {
  if (Annotations.size() < 2 || !(Check_SameWidth->isChecked() || Check_SameHeight->isChecked())) return;
  double minW = 0.0, minH = 0.0;
  bool first = true;
  for (const TGraphAnnot* a : Annotations) {
    double w = 0.0, h = 0.0;
    a->GetRelativeSize(w, h);
    minW = first ? w : std::min(minW, w);
    minH = first ? h : std::min(minH, h);
    first = false;
  }
  // A second pass, as the minimum is known only after all boxes were read; the size is read again
  // so that an unchecked direction is written back unchanged.
  for (TGraphAnnot* a : Annotations) {
    double w = 0.0, h = 0.0;
    a->GetRelativeSize(w, h);
    if (Check_SameWidth->isChecked() && minW > 0) w = minW;
    if (Check_SameHeight->isChecked() && minH > 0) h = minH;
    a->SetRelativeSize(w, h);
  }
}

void TForm_Annot::Apply() {
  if (Annotations.empty()) return;
  if (Single) ApplySingle();
  else ApplyMulti();
  // Layout follows once all parameters and sizes are set, and before the graph repaints.
  for (TGraphAnnot* a : Annotations) a->ApplyLayout();
  if (FrameStyleChanged) Graph.Changed();
  else Graph.update();
  // The flag counts for one Apply only.
  FrameStyleChanged = false;
  Graph.SetModified();
}

// Reacts to a change in a look control. Enabling is updated in either case, but only a single box
// is written at once; several wait for the Apply button, so that values can be chosen together.
void TForm_Annot::controlChanged(bool FromFrameStyle) {
  if (Busy) return;
  UpdateEnabling();
  if (!Single) return;
  FrameStyleChanged = FromFrameStyle;
  Apply();
}

// Puts the chosen style into the controls: the first box's parameters are taken, the style's
// assigned over them, and the result is shown. A single box is applied right away; for several the
// controls just hold the style's values until Apply.
void TForm_Annot::ApplyStyleSelection() {
  if (GlobalStyleManager() != nullptr && !Annotations.empty() && !Busy)
    if (const TGraphStyle_Annot* style = styleOfItem(*Combo_Style, Combo_Style->currentIndex())) {
      TAnnotParamClass p;
      p.Assign(Annotations.front()->Param());
      p.Assign(style->Params());
      p.StyleName = style->Name;
      // Filling must not trigger an Apply for each control; the one Apply follows when all
      // controls and the editor are up to date.
      Busy = true;
      FillControls(p);
      if (Single) FormatEditor(p);
      Busy = false;
      updateStyleActions();
      CleanUpAmbiguous();
      if (Single) Apply();
    }
  UpdateEnabling();
}

// Takes the ambiguous state away from controls that now hold a real value, so it cannot be chosen
// again. Controls still ambiguous are left alone.
void TForm_Annot::CleanUpAmbiguous() {
  for (TChoiceGroup* g : {Radio_HAlign, Radio_VAlign, Radio_BkGroundColor, Radio_FrameColor, Radio_FrameStyle})
    g->CleanUpAmbiguous();
  // Raising the minimum while the value is still -1 would turn it into 0, and the next Apply would
  // give that width to every box.
  if (Spinner_LineWidth->value() >= 0 && Spinner_LineWidth->minimum() < 0) {
    Spinner_LineWidth->setMinimum(0);
    Spinner_LineWidth->setSpecialValueText(QString());
  }
  for (TColourEdit* c : {ColorEdit_BkGround, ColorEdit_Frame})
    if (!c->IsAmbiguous()) c->SetAmbiguousAllowed(false);
  if (Check_IndivFont->checkState() != Qt::PartiallyChecked) Check_IndivFont->setTristate(false);
  if (StyleNamesDiffer && Combo_Style->currentIndex() >= 0) StyleNamesDiffer = false;
}

void TForm_Annot::UpdateEnabling() { UpdateAnnotEnabling(); }

// ---------------------------------------------------------------------- the editor

void TForm_Annot::updateStyleActions() {
  const QTextCharFormat f = RichViewEdit->currentCharFormat();
  const TRVStyle& table = RichViewEdit->Style();
  int32_t no = f.hasProperty(TQRichViewEdit::TextStyleNoProperty) ? f.intProperty(TQRichViewEdit::TextStyleNoProperty)
                                                                   : 0;
  // A number that does not fit the table counts as 0, as in ConvertSelectionTextStyle, so the
  // table must have at least one entry.
  if (no < 0 || size_t(no) >= table.TextStyles.size()) no = 0;
  const TFontStyles s = table.TextStyles[size_t(no)].Style;
  Action_Bold->setChecked(s & fsBold);
  Action_Italic->setChecked(s & fsItalic);
  Action_Underline->setChecked(s & fsUnderline);
}

// Sets or clears one bit and leaves the others: bold switched on over italic text gives bold
// italic. The whole selection gets the state On; runs are not flipped one by one.
void TForm_Annot::toggleStyleBit(uint8_t Bit, bool On) {
  ConvertSelectionTextStyle(*RichViewEdit, [Bit, On](TRVTextStyle& S) {
    S.Style = TFontStyles(On ? (S.Style | Bit) : (S.Style & ~Bit));
  });
  updateStyleActions();
  RichViewEdit->setFocus();
}

void TForm_Annot::InsertSymbol(const QString& Symbol) {
  QTextCharFormat f = RichViewEdit->currentCharFormat();
  // Never typed into an object (picture or curve link) the caret stands after.
  f.setObjectType(QTextFormat::NoObject);
  f.clearProperty(TagProperty);
  QTextCursor c = RichViewEdit->textCursor();
  // Replaces a selection if there is one. The cursor is a copy, so it is handed back to move the
  // visible caret behind the symbol.
  c.insertText(Symbol, f);
  RichViewEdit->setTextCursor(c);
  RichViewEdit->setFocus();
}

bool TForm_Annot::CanInsertCurveLegends() const { return Graph.CanPickCurveLegends(); }

void TForm_Annot::InsertCurveLegends(const QPoint& ScreenPoint) {
  if (!CanInsertCurveLegends()) return;
  std::vector<TCurveLegendChoice> chosen;
  // False ends the call without touching the text; choices without a curve are skipped below.
  if (!Graph.PickCurveLegends(this, ScreenPoint, chosen)) return;
  for (const TCurveLegendChoice& c : chosen)
    if (c.Curve != nullptr) InsertCurveLegend(*RichViewEdit, *c.Curve, c.Text);
  RichViewEdit->setFocus();
}

void TForm_Annot::showEditorMenu(const QPoint& Pos) {
  QMenu menu(this);
  menu.addAction(Action_Undo);
  menu.addSeparator();
  for (QAction* a : {Action_Cut, Action_Copy, Action_Paste, Action_Delete, Action_SelectAll}) menu.addAction(a);
  menu.addSeparator();
  for (QAction* a : {Action_Bold, Action_Italic, Action_Underline}) menu.addAction(a);
  menu.addSeparator();
  menu.addAction(Action_InsertPicture);
  const QPoint global = RichViewEdit->viewport()->mapToGlobal(Pos);
  // A separate menu entry rather than the shared action, so that the picker opens where the menu
  // was called up and not at the corner of the editor.
  QAction* curves = menu.addAction(Action_InsertCurve->text(), [this, global] { InsertCurveLegends(global); });
  curves->setEnabled(CanInsertCurveLegends());
  menu.exec(global);
}

// Accepting, rejecting and the Close button all pass through here, so typed text is kept in each
// case. It is applied before the base class closes the dialog, and only for a single box, as
// several do not show their text.
void TForm_Annot::done(int Result) {
  // Typed text is kept like every other change of a single box.
  if (Single && !Annotations.empty() && RichViewEdit->document()->isModified()) Apply();
  if (PageControl->currentIndex() >= 0) RememberedPage() = PageControl->currentIndex();
  TForm_HelpBase::done(Result);
}

}  // namespace kelo
