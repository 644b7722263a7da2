/*
 * Runs the rich-text document window: a toolbar over one rich-text control whose text and
 * paragraphs refer by number to entries in the control's style tables. Formatting commands turn
 * the style numbers found in the selection into numbers of found or added styles, so an existing
 * style is not edited in place. FQuiet counts nested stretches in which code changes the document,
 * and change notices go to the main form only while it is zero. Import and export first settle the
 * file name and then do the work from a posted event. Saving appends an editor block to the base
 * window's data; loading reads it back in the same order, and AfterLoad sets up the page.
 */
#include "app/editor/editor_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/docwin/calcbase.h"
#include "app/editor/editor_rules.h"
#include "app/editor/format_dialogs.h"
#include "app/editor/graph_item.h"
#include "app/editor/graph_item_document.h"
#include "app/editor/print_dialog.h"
#include "app/main/treedrag.h"
#include "app/main/treeview.h"
#include "app/prefs/genprefs.h"
#include "foundation/core/abort.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/stream/streamer.h"
#include "foundation/ui/canvas.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/progress_job.h"
#include "foundation/ui/richedit.h"
#include "graph/base/graph_drag.h"
#include "graph/base/graph_messages.h"
#include "graph/base/qgraph_base.h"
#include "graph/dialogs/colour_pickers.h"
#include "graph/richtext/editor_helpers.h"
#include "graph/richtext/rich_document.h"
#include "graph/richtext/rich_edit_job.h"
#include "graph/richtext/rtf_reader.h"
#include "graph/richtext/rtf_writer.h"
#include "graph/style/graph_style_editor.h"

namespace kelo {

namespace {

// Settings section for the remembered folder and file type; inserting a picture passes the same
// section.
constexpr const char* SEditorSection = "Editor";
// Readers test this number: a block from version 2 on carries the page set-up, from version 3 on
// also the editor style. A further field needs a higher number here and a matching test in
// LoadFromStream, in the order SaveToStream writes.
constexpr int32_t EditorBlockVersion = 3;
constexpr int32_t PlainTextLineWidth = 1000;

// The holder is created on first use and starts empty. An empty holder makes chooseFile run the
// dialog, so setting an empty chooser brings the dialog back.
TEditorFileChooser& fileChooser() {
  static TEditorFileChooser c;
  return c;
}

// FilterIndex counts from 1: 1 is Rich Text, 2 is plain text, and any value but 2 preselects Rich
// Text. FileName and FilterIndex are written only after the dialog was accepted with a file, so a
// cancel leaves both as they came in.
bool runFileDialog(bool Save, const std::string& Folder, int32_t& FilterIndex, std::string& FileName) {
  QFileDialog d(QApplication::activeWindow(), Save ? QStringLiteral("Export file") : QStringLiteral("Import file"),
                QString::fromStdString(Folder));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  d.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters{QStringLiteral("Rich Text Format (*.rtf)"), QStringLiteral("Text files (*.txt)")};
  d.setNameFilters(filters);
  d.selectNameFilter(filters[FilterIndex == 2 ? 1 : 0]);
  d.setDefaultSuffix(QStringLiteral("rtf"));
  if (!FileName.empty()) d.selectFile(QString::fromStdString(FileName));
  if (RunModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  FileName = d.selectedFiles().front().toStdString();
  FilterIndex = d.selectedNameFilter() == filters[1] ? 2 : 1;
  return true;
}

bool chooseFile(bool Save, const std::string& Folder, int32_t& FilterIndex, std::string& FileName) {
  if (fileChooser()) return fileChooser()(Save, Folder, FilterIndex, FileName);
  return runFileDialog(Save, Folder, FilterIndex, FileName);
}

// The import/export file dialog from the remembered folder and type; the choice is remembered again.
bool chooseEditorFile(bool Save, std::string& FileName, int32_t& FilterIndex) {
  std::string folder;
  // Stands as the default, Rich Text, when no type is remembered.
  FilterIndex = 1;
  LoadRecentPath(SEditorSection, folder, FilterIndex, rpkText);
  // The dialog works on a copy, so a cancel or an exception leaves the caller's name untouched.
  std::string name = FileName;
  try {
    if (!chooseFile(Save, folder, FilterIndex, name)) return false;
  } catch (const std::exception& e) {
    // A failure is shown here and then reported like a cancel, so callers need only the one test.
    ShowOpenFileError(FileName, e.what());
    return false;
  }
  FileName = name;
  // Only the folder is remembered, not the file: for /data/notes.rtf that is /data.
  StoreRecentPath(SEditorSection, std::filesystem::path(name).parent_path().string(), FilterIndex, rpkText);
  return true;
}

// The whole file, refused beyond Limit bytes; what is no regular file is refused at the open.
std::string readFileBytes(const std::string& FileName, int64_t Limit) {
  std::string error;
  const int fd = OpenRegularFileForRead(FileName, error);
  if (fd < 0) throw std::runtime_error(error);
  // From here the FILE owns the descriptor, and fclose releases both on every way out, the throws
  // below included.
  const std::unique_ptr<FILE, int (*)(FILE*)> in(::fdopen(fd, "rb"), &::fclose);
  // When fdopen fails the pointer is null and its deleter does not run, so the descriptor has to
  // be closed by hand.
  if (!in) {
    ::close(fd);
    throw std::runtime_error("The file cannot be opened.");
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw std::runtime_error("The file cannot be read.");
  // Tested before the buffer is allocated, so a huge file costs no memory. A file of exactly Limit
  // bytes is still read.
  if (st.st_size > Limit) throw std::runtime_error("The file is too large.");
  std::string data(static_cast<size_t>(st.st_size), '\0');
  // An empty file skips the read and gives an empty string. A short read, for instance of a file
  // cut down since fstat, counts as an error, not as shorter data.
  if (!data.empty() && std::fread(data.data(), 1, data.size(), in.get()) != data.size())
    throw std::runtime_error("The file cannot be read.");
  return data;
}

QToolButton* toolButton(QToolBar* Bar, const char* Name, const QString& Text, const char* Hint, bool Checkable) {
  auto* b = new QToolButton(Bar);
  b->setObjectName(Name);
  b->setText(Text);
  b->setToolTip(Hint);
  b->setCheckable(Checkable);
  b->setAutoRaise(true);
  // Without this a click would move the keyboard focus from the text to the button.
  b->setFocusPolicy(Qt::NoFocus);
  Bar->addWidget(b);
  return b;
}

// Draws four text lines as an icon; Kind 0 is left, 1 centred, 2 justified. Centred, the second
// line of width 9 starts at x = (16 - 9) / 2 = 3 and ends at 11; justified, each line is 14 wide
// and starts at 1.
QIcon alignIcon(int Kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  const int widths[4] = {14, 9, 12, 8};
  for (int i = 0; i < 4; ++i) {
    const int w = Kind == 2 ? 14 : widths[i];
    const int x = Kind == 1 ? (16 - w) / 2 : 1;
    p.drawLine(x, 3 + i * 3, x + w - 1, 3 + i * 3);
  }
  return QIcon(pm);
}

// Draws a page frame with a bar for the graph. The frame leaves 14 pixels inside, of which the bar
// fills 5, 8 or 14 for choices 0, 1 and 2, roughly the third, half and full width of the buttons.
QIcon sizeIcon(int Choice) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(0, 2, 15, 11);
  const int w = Choice == 0 ? 5 : Choice == 1 ? 8 : 14;
  p.fillRect(1, 4, w, 8, QColor(70, 110, 190));
  return QIcon(pm);
}

// Holds the style number and nothing else, so merging it into a piece of text leaves the other
// properties of that text as they are.
QTextCharFormat styleFormatOnly(int32_t No) {
  QTextCharFormat f;
  f.setProperty(TQRichViewEdit::TextStyleNoProperty, No);
  return f;
}

// Asks for the text to find and, for a replace, its replacement.
class TFindDialog : public QDialog {
 public:
  TFindDialog(QWidget* Parent, bool Replace, const QString& Text) : QDialog(Parent) {
    setWindowTitle(Replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout(this);
    Edit_Find = new QLineEdit(Text, this);
    Edit_Find->setObjectName("Edit_Find");
    // The proposed text is selected, so typing replaces it at once.
    Edit_Find->selectAll();
    form->addRow(QStringLiteral("&Find:"), Edit_Find);
    if (Replace) {
      Edit_Replace = new QLineEdit(this);
      Edit_Replace->setObjectName("Edit_Replace");
      form->addRow(QStringLiteral("&Replace with:"), Edit_Replace);
    }
    Check_Case = new QCheckBox(QStringLiteral("&Match case"), this);
    Check_Case->setObjectName("Check_Case");
    form->addRow(Check_Case);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    if (Replace) buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Replace &all"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
  }
  QLineEdit* Edit_Find = nullptr;
  // Stays null in a plain find dialog; only a caller that passed Replace may read it.
  QLineEdit* Edit_Replace = nullptr;
  QCheckBox* Check_Case = nullptr;
};

}  // namespace

void SetEditorFileChooser(TEditorFileChooser Chooser) { fileChooser() = std::move(Chooser); }

// The cast is valid only because IsGraphWindow has been asked first; a window that fails the test
// adds nothing to List.
void CollectGraphsOfWindow(QWidget* Window, std::vector<TQGraph_Base*>& List) {
  if (!IsGraphWindow(Window)) return;
  static_cast<TForm_Wek_Base*>(Window)->CollectGraphControls(List);
}

// Appends the graphs of the given nodes in their order. A window node given directly adds just its
// own window; a folder node is walked to any depth, child by child, and there the nodes below a
// window node are visited as well. Other nodes are passed over.
void CollectGraphsOfTreeNodes(const std::vector<QTreeWidgetItem*>& Nodes, std::vector<TQGraph_Base*>& List) {
  std::function<void(QTreeWidgetItem*)> below = [&](QTreeWidgetItem* Folder) {
    for (int i = 0; i < Folder->childCount(); ++i) {
      QTreeWidgetItem* c = Folder->child(i);
      if (IsWindowNode(c)) CollectGraphsOfWindow(GetNodeData(c)->Form, List);
      below(c);
    }
  };
  for (QTreeWidgetItem* n : Nodes) {
    if (IsWindowNode(n))
      CollectGraphsOfWindow(GetNodeData(n)->Form, List);
    else if (IsFolderNode(n))
      below(n);
  }
}

// ---------------------------------------------------------------- construction

TForm_Editor::TForm_Editor(QWidget* MainWindow, int32_t CreateMode)
    : TForm_Wek_Base(MainWindow, CreateMode, 5) {
  AssignLinkIds();
  setObjectName("Form_Editor");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  buildToolbar();
  lay->addWidget(Toolbar);
  Panel_Editor = new QWidget(this);
  Panel_Editor->setObjectName("Panel_Editor");
  lay->addWidget(Panel_Editor, 1);

  FEditor = new TQRichViewEdit(Panel_Editor);
  FEditor->setObjectName("RichViewEdit");
  SetupDocumentEditor(*FEditor);
  // Ctrl+click: our own handler runs before the helper's (filters run last-installed first).
  FEditor->viewport()->installEventFilter(this);
  FEditor->installEventFilter(this);
  // Panel requests of graph items travel up from the editor; the panel in
  // between would take them as custom events of its own.
  Panel_Editor->installEventFilter(this);
  // The lambda is asked while items are being read, not now: FLoadApply is non-zero only during a
  // LoadFromStream that applies identifiers.
  InstallGraphItemSupport(*FEditor, [this] { return FLoadApply != 0; });
  FontDialog = new TForm_EditorFont(this);
  ParagraphDialog = new TForm_EditorParagraph(this);
  connect(FEditor->document(), &QTextDocument::contentsChanged, this, [this] { contentChanged(); });
  connect(FEditor, &QTextEdit::currentCharFormatChanged, this, [this] { syncToolbarToText(); });
  connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] { syncToolbarToPara(); });
  // FOwnPrintSetup serves while the editor's style is not a TGraphStyle_Editor; it starts as a
  // copy of that style's set-up if there is one.
  if (auto* g = dynamic_cast<TGraphStyle_Editor*>(&FEditor->EditorStyle())) FOwnPrintSetup = g->PrintSetup;
  // The change signal is connected already, so applying the first style would report a new, empty
  // window as changed. For the same reason the modified mark is cleared before the count goes
  // down.
  ++FQuiet;
  ApplyEditorStyle(*FEditor);
  FEditor->document()->setModified(false);
  --FQuiet;
  resize(720, 480);
}

// The thread is stopped in the destructor's body, because the members of this class are still
// alive there and are destroyed right after it.
TForm_Editor::~TForm_Editor() { StopProcThread(); }

void TForm_Editor::buildToolbar() {
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setIconSize(QSize(16, 16));
  Btn_LeftJustify = toolButton(Toolbar, "Btn_LeftJustify", {}, "Left align paragraph", true);
  Btn_CenterJustify = toolButton(Toolbar, "Btn_CenterJustify", {}, "Center paragraph", true);
  Btn_Justify = toolButton(Toolbar, "Btn_Justify", {}, "Justify paragraph", true);
  Btn_LeftJustify->setIcon(alignIcon(0));
  Btn_CenterJustify->setIcon(alignIcon(1));
  Btn_Justify->setIcon(alignIcon(2));
  // The group is exclusive, so when a click arrives the clicked button is down and the others are
  // up. ConvertParaStyle reads the alignment from that state under code 1.
  FAlignGroup = new QButtonGroup(this);
  for (QToolButton* b : {Btn_LeftJustify, Btn_CenterJustify, Btn_Justify}) {
    FAlignGroup->addButton(b);
    connect(b, &QToolButton::clicked, this, [this] { ApplyParaStyleConversion(1); });
  }
  Toolbar->addSeparator();
  Btn_Size1 = toolButton(Toolbar, "Btn_Size1", {}, "Sizing graph to 1/3 of page-width", true);
  Btn_Size2 = toolButton(Toolbar, "Btn_Size2", {}, "Sizing graph to 1/2 of page-width", true);
  Btn_Size3 = toolButton(Toolbar, "Btn_Size3", {}, "Sizing graph to page-width", true);
  // The button ids 0 to 2 are the values of FGraphSizing, which lets showSizingButton find the
  // button by the stored number.
  FSizeGroup = new QButtonGroup(this);
  int choice = 0;
  for (QToolButton* b : {Btn_Size1, Btn_Size2, Btn_Size3}) {
    b->setIcon(sizeIcon(choice));
    FSizeGroup->addButton(b, choice);
    // The loop counter is captured by value, so each button keeps its own choice while the counter
    // runs on.
    connect(b, &QToolButton::clicked, this, [this, choice] { SizeGraphs(choice); });
    ++choice;
  }
  Toolbar->addSeparator();
  Btn_Normal = toolButton(Toolbar, "Btn_Normal", "N", "Resets font to default font as defined in Layout", false);
  Btn_Bold = toolButton(Toolbar, "Btn_Bold", "B", "Bold", true);
  Btn_Italics = toolButton(Toolbar, "Btn_Italics", "I", "Italics", true);
  Btn_Underline = toolButton(Toolbar, "Btn_Underline", "U", "Underline", true);
  // One font object serves all three buttons; each attribute is switched off again before the next
  // goes on, so the italic button does not turn bold as well.
  QFont f = Btn_Bold->font();
  f.setBold(true);
  Btn_Bold->setFont(f);
  f.setBold(false);
  f.setItalic(true);
  Btn_Italics->setFont(f);
  f.setItalic(false);
  f.setUnderline(true);
  Btn_Underline->setFont(f);
  // The numbers are the codes of ConvertTextStyle: 1 to 3 take the state of the bold, italic and
  // underline buttons, 6 goes back to text style 0.
  connect(Btn_Normal, &QToolButton::clicked, this, [this] { ApplyStyleConversion(6); });
  connect(Btn_Bold, &QToolButton::clicked, this, [this] { ApplyStyleConversion(1); });
  connect(Btn_Italics, &QToolButton::clicked, this, [this] { ApplyStyleConversion(2); });
  connect(Btn_Underline, &QToolButton::clicked, this, [this] { ApplyStyleConversion(3); });
  Btn_DefaultPara = toolButton(Toolbar, "Btn_DefaultPara", QString::fromUtf8("\u00B6"),
                               "Resets paragraph to default paragraph as defined in Layout", false);
  connect(Btn_DefaultPara, &QToolButton::clicked, this, [this] { ApplyParaStyleConversion(3); });
  Toolbar->addSeparator();

  Combo_FontSize = new QComboBox(Toolbar);
  Combo_FontSize->setObjectName("Combo_FontSize");
  Combo_FontSize->setToolTip("Text size");
  Combo_FontSize->setEditable(true);
  // A size missing from the list, such as 13, can be typed and applied without being added to the
  // list.
  Combo_FontSize->setInsertPolicy(QComboBox::NoInsert);
  Combo_FontSize->addItems({"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
  Combo_FontSize->setMinimumContentsLength(3);
  // The box must take the focus for typing, unlike the buttons around it; fontSizeClick hands it
  // back to the text.
  Combo_FontSize->setFocusPolicy(Qt::ClickFocus);
  // activated comes only from a choice by the user, so the text that syncToolbarToText puts into
  // the box does not apply a size.
  connect(Combo_FontSize, &QComboBox::activated, this, [this] { fontSizeClick(); });
  // Enter in the box is its click, nothing more.
  Combo_FontSize->lineEdit()->installEventFilter(this);
  Toolbar->addWidget(Combo_FontSize);

  ColorSelector = new TTextColourButton(Toolbar, FromQColor(FTextColour));
  ColorSelector->setObjectName("ColorSelector");
  ColorSelector->setFocusPolicy(Qt::NoFocus);
  ColorSelector->OnPick = [this](TColor C) { SetTextColour(ToQColor(C)); };
  Toolbar->addWidget(ColorSelector);

  CharacterSelector = new TSymbolButton(Toolbar, 16);
  CharacterSelector->setObjectName("CharacterSelector");
  CharacterSelector->setFocusPolicy(Qt::NoFocus);
  CharacterSelector->OnPick = [this](const QString& S) { InsertSymbol(S); };
  Toolbar->addWidget(CharacterSelector);
}

// The graph, contour and legend menus are only kept, and go to panels created afterwards; panels
// that exist already are not changed. Call this before graphs are inserted or loaded.
void TForm_Editor::SetMenus(QMenu* EditorMenu, QMenu* GraphMenu, QMenu* ContourMenu, QMenu* LegendMenu) {
  FGraphMenu = GraphMenu;
  FContourMenu = ContourMenu;
  FLegendMenu = LegendMenu;
  // Without an editor menu the control keeps its own context menu.
  if (!EditorMenu) return;
  FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu belongs to the caller and may be deleted before this window; the guarded pointer then
  // turns null and a right click does nothing.
  QPointer<QMenu> menu(EditorMenu);
  connect(FEditor, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& P) {
    if (menu) menu->popup(FEditor->viewport()->mapToGlobal(P));
  });
}

bool TForm_Editor::IsReadOnly() const { return FEditor->isReadOnly(); }

TEditorStyleValue& TForm_Editor::editorStyle() { return FEditor->EditorStyle(); }

// Returns the live set-up, not a copy: the one inside the editor's style when that style has one,
// else the window's own. Replacing the style through TakeStyle therefore also changes what this
// returns.
TEditorPrintSetupRec& TForm_Editor::PrintSetup() {
  if (auto* g = dynamic_cast<TGraphStyle_Editor*>(&FEditor->EditorStyle())) return g->PrintSetup;
  return FOwnPrintSetup;
}

// ---------------------------------------------------------------- showing

void TForm_Editor::showEvent(QShowEvent* E) {
  TForm_Wek_Base::showEvent(E);
  doShow();
}

void TForm_Editor::doShow() {
  ++FQuiet;
  try {
    FEditor->SetShowFormattingMarks(GeneralPrefs().ShowFormattingMarks);
    // A read-only window was given page mode 0 by OpenReadOnly; applying mode 1 here would undo
    // that each time the window is shown.
    if (!IsReadOnly()) {
      ApplyEditorPageSetup(*FEditor, 1, PrintSetup());
      ApplyEditorStyle(*FEditor);
    }
    syncToolbarToText();
    syncToolbarToPara();
    enableToolbar();
    showSizingButton();
  } catch (const std::exception&) {
    // The window stays usable; the control gets the focus all the same.
  }
  --FQuiet;
  FEditor->setFocus();
}

void TForm_Editor::syncToolbarToText() {
  // Setting the text of the size box must not count as input: fontSizeClick applies nothing while
  // this flag is up.
  FUpdating = true;
  const QTextCharFormat cf = FEditor->currentCharFormat();
  const TRVStyle& s = FEditor->Style();
  int32_t no = cf.intProperty(TQRichViewEdit::TextStyleNoProperty);
  // Text without the property gives 0, and a number outside the table falls back to 0 too. The
  // table must therefore hold at least one style, since entry 0 is read unconditionally.
  if (no < 0 || static_cast<size_t>(no) >= s.TextStyles.size()) no = 0;
  const TRVTextStyle& t = s.TextStyles[static_cast<size_t>(no)];
  Combo_FontSize->setEditText(QString::number(t.Size));
  Btn_Bold->setChecked(t.Style & fsBold);
  Btn_Italics->setChecked(t.Style & fsItalic);
  Btn_Underline->setChecked(t.Style & fsUnderline);
  FUpdating = false;
}

void TForm_Editor::syncToolbarToPara() {
  const QTextBlock b = FEditor->textCursor().block();
  const TRVStyle& s = FEditor->Style();
  int32_t no = b.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty);
  if (no < 0 || static_cast<size_t>(no) >= s.ParaStyles.size()) no = 0;
  const uint8_t a = s.ParaStyles[static_cast<size_t>(no)].Alignment;
  // Right alignment has no button: none is down.
  FAlignGroup->setExclusive(false);
  Btn_LeftJustify->setChecked(a == rvaLeft);
  Btn_CenterJustify->setChecked(a == rvaCenter);
  Btn_Justify->setChecked(a == rvaJustify);
  FAlignGroup->setExclusive(true);
}

void TForm_Editor::enableToolbar() {
  const bool on = !IsReadOnly();
  for (QWidget* w : std::initializer_list<QWidget*>{Combo_FontSize, Btn_Bold, Btn_Italics, Btn_Underline, Btn_Normal,
                                                    Btn_LeftJustify, Btn_CenterJustify, Btn_Justify, Btn_Size1,
                                                    Btn_Size2, Btn_Size3, Btn_DefaultPara, ColorSelector,
                                                    CharacterSelector})
    w->setEnabled(on);
}

void TForm_Editor::showSizingButton() {
  // The group returns null for an unknown number, so a stored sizing outside 0 to 2 leaves the
  // buttons as they are.
  if (QAbstractButton* b = FSizeGroup->button(FGraphSizing)) b->setChecked(true);
}

void TForm_Editor::contentChanged() {
  // FQuiet is a count, not a flag, so a quiet stretch inside another does not end the outer one
  // early. Each increment needs its decrement on every path.
  if (FQuiet == 0) SendToMainForm(0);
}

void TForm_Editor::formatQuietly() {
  ++FQuiet;
  FEditor->Format();
  --FQuiet;
}

// ---------------------------------------------------------------- style conversions

int32_t TForm_Editor::ConvertTextStyle(int32_t From, int32_t Code) {
  // Returns the number of the style that From becomes under Code. The change is made on a copy,
  // which is then looked up or added, so other text using From keeps its look. With bold down,
  // code 1 turns a plain 12 point style into the number of its bold 12 point twin.
  TRVStyle& s = FEditor->Style();
  if (From < 0 || static_cast<size_t>(From) >= s.TextStyles.size()) From = 0;
  TRVTextStyle copy = s.TextStyles[static_cast<size_t>(From)];
  auto setFlag = [&copy](TFontStyles Flag, bool On) {
    copy.Style = On ? (copy.Style | Flag) : (copy.Style & ~Flag);
  };
  switch (Code) {
    case 1: setFlag(fsBold, Btn_Bold->isChecked()); break;
    case 2: setFlag(fsItalic, Btn_Italics->isChecked()); break;
    case 3: setFlag(fsUnderline, Btn_Underline->isChecked()); break;
    case 5: copy.Size = FPendingFontSize; break;
    case 4:
      // The choice exists only while FontCommand applies it; called without one, this gives the
      // default style.
      if (!FFontChoice || FFontChoice->UseDefault) return 0;  // as code 6
      FFontChoice->Store(copy);
      break;
    case 6: return 0;
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023, or
    // 0x0080FF.
    case 7: copy.Color = static_cast<TColor>(FTextColour.red() | (FTextColour.green() << 8) | (FTextColour.blue() << 16)); break;
    // An unknown code changes nothing.
    default: return From;
  }
  return FindOrAddTextStyle(s, copy);
}

int32_t TForm_Editor::ConvertParaStyle(int32_t From, int32_t Code) {
  TRVStyle& s = FEditor->Style();
  // As for text, a number outside the table counts as style 0, the default paragraph.
  if (From < 0 || static_cast<size_t>(From) >= s.ParaStyles.size()) From = 0;
  if (Code == 3) return 0;
  TRVParaStyle copy = s.ParaStyles[static_cast<size_t>(From)];
  if (Code == 1) {
    // Justify is what remains when neither of the other two buttons is down. Code 1 is sent by
    // clicks on these three buttons, so one of them is down by then.
    copy.Alignment = Btn_LeftJustify->isChecked() ? rvaLeft : Btn_CenterJustify->isChecked() ? rvaCenter : rvaJustify;
  } else if (Code == 2) {
    if (!FParaChoice || FParaChoice->UseDefault) return 0;  // as code 3
    FParaChoice->Store(copy);
  } else {
    return From;
  }
  return FindOrAddParaStyle(s, copy);
}

void TForm_Editor::ApplyStyleConversion(int32_t Code) {
  if (IsReadOnly()) return;
  std::map<int32_t, int32_t> done;  // each style converted once
  // The conversion runs once per style number however many pieces use it; later pieces take the
  // stored result.
  convertTextStyles([&](int32_t From) {
    const auto it = done.find(From);
    if (it != done.end()) return it->second;
    return done[From] = ConvertTextStyle(From, Code);
  });
}

// Applies Convert to the style numbers in the selection. Without a selection only the style for
// text typed next changes, and the document's text stays as it is. Callers check for read-only
// themselves.
void TForm_Editor::convertTextStyles(const std::function<int32_t(int32_t From)>& Convert) {
  QTextCursor c = FEditor->textCursor();
  if (!c.hasSelection()) {
    const int32_t to = Convert(FEditor->currentCharFormat().intProperty(TQRichViewEdit::TextStyleNoProperty));
    ++FQuiet;
    FEditor->ApplyTextStyleNo(to);
    --FQuiet;
    syncToolbarToText();
    FEditor->setFocus();
    return;
  }
  const int s = c.selectionStart(), e = c.selectionEnd();
  struct Piece {
    int Pos, Len, From;
  };
  // The pieces are collected before anything is changed: merging a format can split or join
  // fragments, which would upset the iterators over them.
  std::vector<Piece> pieces;
  QTextDocument* doc = FEditor->document();
  for (QTextBlock b = doc->findBlock(s); b.isValid() && b.position() < e; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Cuts the fragment to the selection. With a selection from 5 to 12 and a fragment from 0 to
      // 8, a is 5 and z is 8, so the piece is 3 characters long; a fragment outside gives a >= z
      // and is dropped.
      const int a = std::max(s, fr.position()), z = std::min(e, fr.position() + fr.length());
      if (a < z) pieces.push_back({a, z - a, fr.charFormat().intProperty(TQRichViewEdit::TextStyleNoProperty)});
    }
  // Only the style number changes; tags, pictures and graphs stay what they are.
  QTextCursor w(doc);
  // The edit block makes the whole conversion one undo step. Format runs before it is closed, so
  // what Format changes belongs to the same step.
  w.beginEditBlock();
  for (const Piece& p : pieces) {
    w.setPosition(p.Pos);
    w.setPosition(p.Pos + p.Len, QTextCursor::KeepAnchor);
    w.mergeCharFormat(styleFormatOnly(Convert(p.From)));
  }
  FEditor->Format();
  w.endEditBlock();
  syncToolbarToText();
  FEditor->setFocus();
}

void TForm_Editor::ApplyParaStyleConversion(int32_t Code) {
  if (IsReadOnly()) return;
  QTextCursor c = FEditor->textCursor();
  QTextDocument* doc = FEditor->document();
  const QTextBlock first = doc->findBlock(c.selectionStart());
  // Without a selection both ends are the caret, so the caret's paragraph alone is converted. A
  // selection that ends at the very start of a paragraph includes that paragraph.
  const QTextBlock last = doc->findBlock(c.selectionEnd());
  std::map<int32_t, int32_t> done;
  QTextCursor w(doc);
  w.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    const int32_t from = b.blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty);
    auto it = done.find(from);
    const int32_t to = it != done.end() ? it->second : (done[from] = ConvertParaStyle(from, Code));
    QTextBlockFormat f;
    // Only the style number is merged in; Format then has to bring the layout in line with it.
    f.setProperty(TQRichViewEdit::ParaStyleNoProperty, to);
    w.setPosition(b.position());
    w.mergeBlockFormat(f);
    if (b == last) break;
  }
  FEditor->Format();
  w.endEditBlock();
  syncToolbarToPara();
  FEditor->setFocus();
}

// Does what typing the text into the size box and pressing Enter would do, with the same limits.
void TForm_Editor::SetPendingFontSizeText(const std::string& Text) {
  Combo_FontSize->setEditText(QString::fromStdString(Text));
  fontSizeClick();
}

void TForm_Editor::fontSizeClick() {
  const QString text = Combo_FontSize->currentText().trimmed();
  if (!text.isEmpty() && !FUpdating) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // Only whole numbers count: "14" gives 14, while "12.5" or "big" fails to convert and gives
    // 10. The range test below sends 0 and 2000 to 10 as well.
    FPendingFontSize = ok ? v : 10;
    // Sizes a font can take; anything else would make an unusable style.
    if (FPendingFontSize < 1 || FPendingFontSize > 1638) FPendingFontSize = 10;
    ApplyStyleConversion(5);
  }
  // Sizes can also be set while the window is hidden, and then the focus stays where it is.
  if (isVisible()) FEditor->setFocus();
}

void TForm_Editor::SetTextColour(const QColor& Colour) {
  // Must be set before the conversion, because code 7 reads the colour from this field.
  FTextColour = Colour;
  ColorSelector->SetColour(FromQColor(Colour));
  ApplyStyleConversion(7);
}

void TForm_Editor::InsertSymbol(const QString& Character) {
  if (IsReadOnly()) return;
  TRVStyle& s = FEditor->Style();
  // Kept to switch back after the insertion, so that text typed next does not go on in the
  // symbol's style.
  int32_t before = FEditor->currentCharFormat().intProperty(TQRichViewEdit::TextStyleNoProperty);
  if (before < 0 || static_cast<size_t>(before) >= s.TextStyles.size()) before = 0;
  TRVTextStyle copy = s.TextStyles[static_cast<size_t>(before)];
  // The selector shows its characters in the document's base font.
  copy.FontName = s.TextStyles[0].FontName;
  const int32_t symbol = FindOrAddTextStyle(s, copy, "Symbol");
  QTextCursor c = FEditor->textCursor();
  c.insertText(Character, TQRichViewEdit::CharFormatOf(s.TextStyles[static_cast<size_t>(symbol)], symbol));
  FEditor->setTextCursor(c);
  FEditor->ApplyTextStyleNo(before);
  FEditor->setFocus();
}

// ---------------------------------------------------------------- graphs

TPanel_GraphBase* TForm_Editor::createPanel(int32_t Kind) {
  // The panel asks for its editor later through the lambda, so a guarded pointer is handed over:
  // once the editor is gone it yields null, not a dangling address.
  QPointer<TQRichViewEdit> e = FEditor;
  return CreateGraphPanel(Kind, FromQColor(FEditor->palette().color(QPalette::Base)),
                          Kind == pk_Contour ? FContourMenu.data() : FGraphMenu.data(), FLegendMenu.data(),
                          [e]() -> QObject* { return e.data(); },
                          [this](TPanel_GraphBase* Panel, QObject*) { panelClick(Panel); });
}

void TForm_Editor::panelClick(TPanel_GraphBase* Panel) { SelectGraphItemOfPanel(*FEditor, Panel); }

void TForm_Editor::InsertGraph(TQGraph_Base* Graph) {
  if (!Graph || IsReadOnly()) return;
  // The namespace is needed here, because the member function of the same name hides the free one.
  kelo::InsertGraph(*FEditor, *Graph, FGraphMenu, FContourMenu, FLegendMenu,
                    [this](TPanel_GraphBase* Panel, QObject*) { panelClick(Panel); });
}

void TForm_Editor::InsertGraphList(const std::vector<TQGraph_Base*>& Graphs) {
  if (IsReadOnly() || Graphs.empty()) return;
  QTextCursor c = FEditor->textCursor();
  // Drops the selection but keeps the caret, so that the graphs are added to the selected text and
  // do not replace it.
  c.clearSelection();
  FEditor->setTextCursor(c);
  for (TQGraph_Base* g : Graphs) InsertGraph(g);
  ++FQuiet;
  FEditor->Format();
  --FQuiet;
  // Panels are placed after Format, because their places follow from the new layout. Since Format
  // ran quietly, the main form is told explicitly at the end.
  PlaceGraphPanels(*FEditor);
  FEditor->viewport()->update();
  SendToMainForm(0);
}

void TForm_Editor::InsertGraphsOfWindow(QWidget* Window) {
  std::vector<TQGraph_Base*> graphs;
  CollectGraphsOfWindow(Window, graphs);
  InsertGraphList(graphs);
}

void TForm_Editor::InsertGraphsOfTreeNodes(const std::vector<QTreeWidgetItem*>& Nodes) {
  std::vector<TQGraph_Base*> graphs;
  CollectGraphsOfTreeNodes(Nodes, graphs);
  InsertGraphList(graphs);
}

bool TForm_Editor::HasGraphs(uint32_t Kinds, bool SelectionOnly) const {
  return CollectGraphItems(*FEditor, Kinds, SelectionOnly, nullptr);
}

// Items without a panel are left out of List but still count for the result, so true may come with
// nothing added. List is appended to, not cleared.
bool TForm_Editor::CollectGraphPanels(uint32_t Kinds, bool SelectionOnly, std::vector<TPanel_GraphBase*>& List) const {
  std::vector<TGraphItemRef> items;
  const bool any = CollectGraphItems(*FEditor, Kinds, SelectionOnly, &items);
  for (const TGraphItemRef& r : items)
    if (r.Panel) List.push_back(r.Panel);
  return any;
}

void TForm_Editor::SizeGraphs(int32_t Choice) {
  // The choice is kept even when no graph is selected; it is saved with the document and decides
  // which button is down.
  FGraphSizing = std::clamp(Choice, 0, 2);
  std::vector<TGraphItemRef> items;
  if (CollectGraphItems(*FEditor, 0, true, &items)) {
    // With a fixed page width the graphs are sized to the page, otherwise to the visible part of
    // the editor.
    const int32_t base = FEditor->lineWrapMode() == QTextEdit::FixedPixelWidth ? FEditor->lineWrapColumnOrWidth()
                                                                                : FEditor->viewport()->width();
    const QScreen* screen = FEditor->screen() ? FEditor->screen() : QGuiApplication::primaryScreen();
    const int32_t width = GraphSizingWidth(base, FGraphSizing, screen ? screen->geometry().width() : 1920);
    const QTextCursor kept = FEditor->textCursor();
    for (const TGraphItemRef& r : items)
      if (r.Panel) r.Panel->SetSize(width - 2 * (r.Item ? r.Item->Spacing : GraphItemSpacing), 0);
    ++FQuiet;
    FEditor->Format();
    --FQuiet;
    // Puts back the caret and selection from before Format, so the same graphs stay selected and
    // another size can be tried at once.
    FEditor->setTextCursor(kept);
    PlaceGraphPanels(*FEditor);
    FEditor->viewport()->update();
  }
  SendToMainForm(0);
}

bool TForm_Editor::acceptsDrag(const QMimeData* Data) const {
  return !IsReadOnly() && (IsNodeDragObject(Data) || IsGraphDragObject(Data));
}

void TForm_Editor::dropGraphs(const QMimeData* Data, const QPoint& Pos) {
  // The caret goes to the drop point first, since everything below works from the caret's
  // position.
  PlaceCaretAt(*FEditor, Pos.x(), Pos.y());
  std::vector<TQGraph_Base*> graphs;
  if (const auto* nodes = dynamic_cast<const TWekNodeDataDragObj*>(Data))
    CollectGraphsOfTreeNodes(nodes->Nodes(), graphs);
  else if (const auto* drag = dynamic_cast<const TGraphDragObj*>(Data); drag && drag->SourceGraph())
    graphs.push_back(drag->SourceGraph());
  if (graphs.empty() || IsReadOnly()) return;
  // Dropped graphs are figures: inside a line of text they would push the line's text down
  // to their foot, so that it reads as if they had landed before it. They get a paragraph
  // of their own after the paragraph dropped on, or before it when dropped at its start.
  QTextCursor c = FEditor->textCursor();
  c.clearSelection();
  // The length counts the paragraph's end mark, so an empty paragraph has length 1 and takes the
  // graphs directly, without another paragraph being made.
  if (c.block().length() > 1) {
    if (c.atBlockStart()) {
      // At the start of the text the new break pushes the paragraph down and the caret goes with
      // it; stepping back lands in the empty paragraph above.
      c.insertBlock();
      c.movePosition(QTextCursor::PreviousBlock);
    } else {
      c.movePosition(QTextCursor::EndOfBlock);
      c.insertBlock();
    }
    FEditor->setTextCursor(c);
  }
  InsertGraphList(graphs);
}

bool TForm_Editor::PrintDocument() {
  // An empty document counts as handled: nothing opens, and the action is still reported as done.
  if (IsDocumentEmpty(*FEditor)) return true;
  // No printer is no reason to refuse: the dialog previews and prints into a PDF file.
  std::unique_ptr<TGraphStyle_Editor> style = StyleCopy();
  {
    // The dialog works on the copied style, and the inner scope destroys it before that style is
    // applied to the document. Its apply callback can change the document while it is still open.
    TForm_EditorPrint d(this, windowTitle().toStdString(), *style, FEditor);
    d.OnApplyStyle = [this](const TGraphStyle_Editor& Style) { ApplyDocumentStyle(Style); };
    RunModal(d);
    // The dialog's set-up stays, also after Cancel.
    d.CopyStyleTo(*style);
  }
  ApplyDocumentStyle(*style);
  return true;
}

// A new editor style: page set-up, text styles and graph panels follow it.
void TForm_Editor::ApplyDocumentStyle(const TGraphStyle_Editor& Style) {
  // Comes first, because PrintSetup() below reads from the style just taken over. The panels
  // follow last, once the page width and text styles are settled.
  TakeStyle(Style);
  ++FQuiet;
  ApplyEditorPageSetup(*FEditor, 1, PrintSetup());
  ApplyEditorStyle(*FEditor);
  --FQuiet;
  PlaceGraphPanels(*FEditor);
  FEditor->viewport()->update();
  SendToMainForm(0);
}

// ---------------------------------------------------------------- format dialogs

void TForm_Editor::FontCommand() {
  if (IsReadOnly()) return;
  const TRVStyle& s = FEditor->Style();
  int32_t no = FEditor->currentCharFormat().intProperty(TQRichViewEdit::TextStyleNoProperty);
  if (no < 0 || static_cast<size_t>(no) >= s.TextStyles.size()) no = 0;
  FontDialog->Fill(s.TextStyles[static_cast<size_t>(no)]);
  PlaceFormNextToControl(this, FontDialog, 0);
  if (RunModal(*FontDialog) != QDialog::Accepted) return;
  // The choice refers to the dialog, whose fields are stored into a copy of each style in the
  // selection. It is cleared right after use, so that it cannot reach a later conversion.
  SetFontChoice({FontDialog->UseDefault(), [this](TRVTextStyle& S) { FontDialog->Store(S); }});
  ApplyStyleConversion(4);
  FFontChoice.reset();
}

void TForm_Editor::ParagraphCommand() {
  if (IsReadOnly()) return;
  const TRVStyle& s = FEditor->Style();
  int32_t no = FEditor->textCursor().block().blockFormat().intProperty(TQRichViewEdit::ParaStyleNoProperty);
  if (no < 0 || static_cast<size_t>(no) >= s.ParaStyles.size()) no = 0;
  ParagraphDialog->Fill(s.ParaStyles[static_cast<size_t>(no)]);
  PlaceFormNextToControl(this, ParagraphDialog, 0);
  if (RunModal(*ParagraphDialog) != QDialog::Accepted) return;
  // Works like the font choice above, with paragraph styles and code 2.
  SetParaChoice({ParagraphDialog->UseDefault(), [this](TRVParaStyle& S) { ParagraphDialog->Store(S); }});
  ApplyParaStyleConversion(2);
  FParaChoice.reset();
}

void TForm_Editor::LayoutCommand() {
  TForm_EditorLayout d(this);
  PlaceFormNextToControl(this, &d, 0);
  // The dialog fills from and stores into a copy, so a cancel leaves the document's style alone.
  std::unique_ptr<TGraphStyle_Editor> style = StyleCopy();
  d.Fill(*style);
  if (RunModal(d) != QDialog::Accepted) return;
  BusyCursorOn();
  d.Store(*style);
  ApplyDocumentStyle(*style);
  BusyCursorOff();
}

void TForm_Editor::AttachURLCommand() {
  if (IsReadOnly() || !FEditor->textCursor().hasSelection()) return;
  QTextCursor probe = FEditor->textCursor();
  // A cursor reports the format of the character before it, so it goes one step past the start of
  // the selection to show the link of the first selected character.
  probe.setPosition(probe.selectionStart());
  probe.movePosition(QTextCursor::NextCharacter);
  TForm_AttachURL d(this);
  PlaceFormNextToControl(this, &d, 0);
  d.Fill(probe.charFormat().stringProperty(TagProperty).toStdString());
  if (RunModal(d) != QDialog::Accepted) return;
  const std::string url = d.GetURL();
  // The outer edit block joins the style change and the tag change into one undo step, although
  // the helpers open blocks of their own. It opens after the dialog has closed, so no block stays
  // open while the user decides.
  QTextCursor block(FEditor->document());
  block.beginEditBlock();
  // An empty address removes the link, and the text goes back to the base style.
  if (url.empty()) {
    ResetToNormalFont(*FEditor);  // text style 0, no tags
  } else {
    // Links look like links: the base font in blue, underlined.
    TRVTextStyle link = FEditor->Style().TextStyles[0];
    link.Color = 0xFF0000;  // blue, as 0x00BBGGRR
    link.Style |= fsUnderline;
    const int32_t no = FindOrAddTextStyle(FEditor->Style(), link, "Hyperlink");
    // The converter ignores the old number, so the whole selection takes the link style whatever
    // styles it had before.
    convertTextStyles([no](int32_t) { return no; });
    SetSelectionTag(*FEditor, url);
  }
  block.endEditBlock();
}

// ---------------------------------------------------------------- links

void TForm_Editor::FollowLink(const std::string& Tag) {
  // A tag that is classified as neither of the two kinds below does nothing.
  const TLinkJump j = ClassifyLinkJump(Tag);
  if (j.Kind == TLinkJumpKind::SkipWelcome) {
    SetHintFormShown("Skip_WelcomeScript");
    ShowInfoMessage("Confirmed. Next time this script will be skipped");
  } else if (j.Kind == TLinkJumpKind::Open) {
    QDesktopServices::openUrl(j.Url);
  }
}

// ---------------------------------------------------------------- import and export

void TForm_Editor::ExportCommand() {
  if (HasGraphs(0, false) &&
      !ShowNoteOnce(this,
                    "Please note, that, on export, graphs will be converted to pictures. Any numerical-data will be "
                    "lost. \nTo preserve text and data use \"File/Save graph form\", alternatively.",
                    "NoteEditorExporting", true))
    return;
  int32_t index = 1;
  if (!chooseEditorFile(true, FFileName, index)) return;
  SendToMainForm(0);
  if (FEditor->isVisible()) FEditor->setFocus();
  // The work is posted, so it starts only after this command has returned to the event loop. The
  // event carries the file type and 0 for export or 1 for import; the name waits in FFileName.
  QCoreApplication::postEvent(this, new TGraphMessageEvent(CM_EditorFileDeferred, index, 0));
}

void TForm_Editor::ImportCommand() {
  if (IsReadOnly()) return;
  // Asks only when something would be lost: an empty or unmodified document is replaced without a
  // question.
  if (!IsDocumentEmpty(*FEditor) && FEditor->document()->isModified() &&
      !ConfirmOkCancel("Text has not been saved yet. Are you sure you want to replace it by importing a new file?"))
    return;
  int32_t index = 1;
  if (!chooseEditorFile(false, FFileName, index)) return;
  const std::string name = FFileName;
  std::error_code ec;
  const auto size = std::filesystem::file_size(std::filesystem::path(name), ec);
  // If the size cannot be found the question is skipped, and the import itself reports the failed
  // open.
  if (!ec && ImportNeedsSizeQuestion(static_cast<int64_t>(size)) &&
      !ConfirmOkCancel(ImportSizeQuestion(static_cast<int64_t>(size), name)))
    return;
  QCoreApplication::postEvent(this, new TGraphMessageEvent(CM_EditorFileDeferred, index, 1));
}

void TForm_Editor::RunDeferredFile(int32_t FilterIndex, bool Import) {
  const bool rtf = FilterIndex != 2;
  BusyCursorOn();
  if (!Import) {
    FEditor->document()->setModified(false);
    try {
      if (rtf)
        SaveFileSafely(FFileName, SaveRichDocumentAsRTF(*FEditor->document(), FEditor->Style()));
      else
        SaveFileSafely(FFileName, WrapTextLines(RichDocumentPlainText(*FEditor->document()), PlainTextLineWidth));
    } catch (const std::exception&) {
      BusyCursorOff();
      ShowSaveFileError(FFileName);
      return;
    }
    BusyCursorOff();
    return;
  }
  try {
    if (loadFile(FFileName, rtf, true)) {
      // The undo history goes, so undo cannot step back through the import.
      FEditor->document()->clearUndoRedoStacks();
      SendToMainForm(0);
    }
  } catch (const std::exception& e) {
    // The wait cursor ends before the error box opens, here as in the export branch.
    BusyCursorOff();
    enableToolbar();
    ShowOpenFileError(FFileName, e.what());
    return;
  }
  BusyCursorOff();
  enableToolbar();
  syncToolbarToText();
  syncToolbarToPara();
}

// Replaces the document in three steps handed to the progress helper: read the bytes, convert them
// and fill the editor, and put the old text back if stopped. Problems with the file are thrown to
// the caller. The size limit holds for plain text as well as for Rich Text.
bool TForm_Editor::loadFile(const std::string& FileName, bool Rtf, bool FreshStyles) {
  std::string data;
  // Stopped on the way, the editor gets its text back.
  TRichDocument before;
  // Tells the restoring step whether the old text was saved. Without it, a stop before the save
  // would overwrite the untouched editor with an empty document.
  bool kept = false;
  // A scope object is used here because the steps may throw: its destructor brings the count down
  // on that way out too.
  struct TQuietScope {
    int32_t& N;
    explicit TQuietScope(int32_t& Quiet) : N(Quiet) { ++N; }
    ~TQuietScope() { --N; }
  } quiet(FQuiet);
  return ChangeRichEditWithProgress(
      this, *FEditor, "Opening document", "Reading the document", FileName,
      [&](TProgressJobControl&) { data = readFileBytes(FileName, MaxRtfInputBytes); },
      [&] {
        TRichDocument doc;
        doc.LeaveUnlaid();
        // Conversion starts from the editor's styles. With FreshStyles those unused in the new,
        // still empty document are removed, so an import does not carry over the styles of the
        // text it replaces.
        doc.Style() = FEditor->Style();
        if (FreshStyles) DeleteUnusedTextStyles(doc.Document(), doc.Style());
        TRVReadWarnings warnings = 0;
        if (!Rtf)
          doc.SetPlainText(data, 0);
        else if (!LooksLikeRTF(data))
          throw std::runtime_error("The file holds no Rich Text.");
        before.LeaveUnlaid();
        // Saved only after the checks above, so a file that is no Rich Text fails before the
        // editor is touched.
        before.AssignFrom(*FEditor);
        kept = true;
        // RTF is read straight into the editor.
        if (!Rtf)
          doc.AssignTo(*FEditor);
        else if (!LoadRichEditFromRTF(data, *FEditor, doc.Style(), warnings))
          throw std::runtime_error("The file holds no Rich Text.");
      },
      [&] {
        if (kept) before.AssignTo(*FEditor);
      });
}

void TForm_Editor::OpenReadOnly(const std::string& FileName) {
  Toolbar->hide();
  // Raised for the whole opening, since clearing, page set-up and loading all change the document;
  // loadFile adds its own count on top.
  ++FQuiet;
  FEditor->clear();
  ApplyEditorPageSetup(*FEditor, 0, PrintSetup());
  BusyCursorOn();
  try {
    loadFile(FileName, true, false);
  } catch (const std::exception&) {
    // The start document is a courtesy: a missing or damaged one leaves the window empty.
  }
  BusyCursorOff();
  // Set after the load, and from then on the editing commands refuse and ConfirmClose agrees
  // without asking.
  FEditor->setReadOnly(true);
  FEditor->document()->clearUndoRedoStacks();
  FEditor->document()->setModified(false);
  --FQuiet;
  enableToolbar();
}

// ---------------------------------------------------------------- find and replace

void TForm_Editor::FindCommand() {
  const QString selected = FEditor->textCursor().selectedText();
  // The selection is proposed as search text only if it lies within one paragraph; otherwise the
  // last text searched for is offered.
  TFindDialog d(this, false, selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ? FFindText : selected);
  d.Check_Case->setChecked(FFindCase);
  if (RunModal(d) != QDialog::Accepted || d.Edit_Find->text().isEmpty()) return;
  FFindText = d.Edit_Find->text();
  FFindCase = d.Check_Case->isChecked();
  FindNextCommand();
}

void TForm_Editor::FindNextCommand() {
  if (FFindText.isEmpty()) {
    // The dialog calls back here only with a non-empty text, so the two commands cannot call each
    // other endlessly.
    FindCommand();
    return;
  }
  const QTextDocument::FindFlags flags = FFindCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  if (FEditor->find(FFindText, flags)) return;
  // On from the start once the end was reached.
  const QTextCursor kept = FEditor->textCursor();
  FEditor->moveCursor(QTextCursor::Start);
  if (FEditor->find(FFindText, flags)) return;
  // Nothing was found in the whole text, so the caret goes back from the start to where the user
  // had it.
  FEditor->setTextCursor(kept);
  ShowInfoMessage("\"" + FFindText.toStdString() + "\" was not found.");
}

void TForm_Editor::ReplaceCommand() {
  if (IsReadOnly()) return;
  TFindDialog d(this, true, FFindText);
  d.Check_Case->setChecked(FFindCase);
  if (RunModal(d) != QDialog::Accepted || d.Edit_Find->text().isEmpty()) return;
  FFindText = d.Edit_Find->text();
  FFindCase = d.Check_Case->isChecked();
  const QString with = d.Edit_Replace->text();
  const QTextDocument::FindFlags flags = FFindCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
  QTextDocument* doc = FEditor->document();
  QTextCursor edit(doc);
  // One edit block around the loop, so a single undo takes back all the replacements.
  edit.beginEditBlock();
  int count = 0;
  // Starts at the beginning of the document whatever the caret or selection. Each search goes on
  // behind the text just inserted, so replacing "a" with "aa" does not find its own result and the
  // loop ends.
  for (QTextCursor c = doc->find(FFindText, 0, flags); !c.isNull(); c = doc->find(FFindText, c, flags)) {
    // The replacement keeps the format of the text it replaces.
    const QTextCharFormat f = c.charFormat();
    c.insertText(with, f);
    ++count;
  }
  edit.endEditBlock();
  ShowInfoMessage(std::to_string(count) + (count == 1 ? " occurrence" : " occurrences") + " replaced.");
}

// ---------------------------------------------------------------- events

bool TForm_Editor::event(QEvent* E) {
  // Requests for a new graph panel that reach the window itself are answered here; those that stop
  // at the panel around the editor are answered in eventFilter with the same function.
  if (HandleCreatePanelMessage(E, [this](int32_t Kind) { return createPanel(Kind); })) return true;
  if (E->type() == static_cast<QEvent::Type>(CM_EditorFileDeferred)) {
    auto* m = static_cast<TGraphMessageEvent*>(E);
    // Unpacks what ExportCommand and ImportCommand posted: the file type in WParam, and 1 in
    // LParam for an import.
    RunDeferredFile(static_cast<int32_t>(m->WParam), m->LParam == 1);
    return true;
  }
  if (E->type() == static_cast<QEvent::Type>(CM_EditorCaretToPoint)) {
    auto* m = static_cast<TGraphMessageEvent*>(E);
    PlaceCaretAt(*FEditor, static_cast<int>(m->WParam), static_cast<int>(m->LParam));
    return true;
  }
  return TForm_Wek_Base::event(E);
}

bool TForm_Editor::eventFilter(QObject* Watched, QEvent* E) {
  if (!FEditor) return TForm_Wek_Base::eventFilter(Watched, E);  // still being built
  if (Watched == Panel_Editor && HandleCreatePanelMessage(E, [this](int32_t Kind) { return createPanel(Kind); }))
    return true;
  if (Watched == Combo_FontSize->lineEdit() && E->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(E);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      fontSizeClick();
      // Reporting the key as handled keeps Enter from the box, which would otherwise act on it as
      // well.
      return true;
    }
  }
  if (Watched == FEditor->viewport() && (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove)) {
    auto* d = static_cast<QDragMoveEvent*>(E);
    // Only tree nodes and graphs are handled here; any other drag goes on to the editor's normal
    // handling.
    if (IsNodeDragObject(d->mimeData()) || IsGraphDragObject(d->mimeData())) {
      if (acceptsDrag(d->mimeData())) {
        d->acceptProposedAction();
        const QPoint p = d->position().toPoint();
        // The caret is moved by a posted event, so it follows the mouse only after this drag event
        // has been answered.
        QCoreApplication::postEvent(this, new TGraphMessageEvent(CM_EditorCaretToPoint, p.x(), p.y()));
      } else {
        d->ignore();
      }
      return true;
    }
  }
  if (Watched == FEditor->viewport() && E->type() == QEvent::Drop) {
    auto* d = static_cast<QDropEvent*>(E);
    if (IsNodeDragObject(d->mimeData()) || IsGraphDragObject(d->mimeData())) {
      if (acceptsDrag(d->mimeData())) {
        d->acceptProposedAction();
        dropGraphs(d->mimeData(), d->position().toPoint());
      } else {
        d->ignore();
      }
      return true;
    }
  }
  if (Watched == FEditor->viewport() && E->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(E);
    if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier)) {
      const QTextCursor c = FEditor->cursorForPosition(m->position().toPoint());
      QTextCursor probe(c);
      // As in AttachURLCommand, one step right makes the cursor report the clicked character. At
      // the end of a paragraph it stays, and the last character's link counts.
      if (!probe.atBlockEnd()) probe.movePosition(QTextCursor::NextCharacter);
      std::string tag = probe.charFormat().stringProperty(TagProperty).toStdString();
      // Text without a tag of its own may still carry an ordinary anchor of the text control.
      if (tag.empty()) tag = FEditor->anchorAt(m->position().toPoint()).toStdString();
      if (!tag.empty()) {
        FollowLink(tag);
        return true;
      }
    }
  }
  return TForm_Wek_Base::eventFilter(Watched, E);
}

// ---------------------------------------------------------------- document-window slots

bool TForm_Editor::ConfirmClose() { return IsReadOnly() || TForm_Wek_Base::ConfirmClose(); }

void TForm_Editor::SaveToStream(TQStreamer& S) {
  // The base window's data comes first and the editor's block after it; LoadFromStream relies on
  // exactly this order.
  TForm_Wek_Base::SaveToStream(S);
  S.WriteBlockBegin(EditorBlockVersion);
  WriteEditorDocumentFields(S, FFileName, FGraphSizing, *FEditor);
  WritePageSetupBlock(S, PrintSetup());
  StyleCopy()->SaveToStream(S);
  S.WriteBlockEnd();
}

bool TForm_Editor::LoadFromStream(TQStreamer& S, bool ApplyIds) {
  const bool minimized = TForm_Wek_Base::LoadFromStream(S, ApplyIds);
  // Graph items ask for this flag while they are being read. It is cleared on both ways out, so
  // items made later by other means do not see it.
  FLoadApply = ApplyIds ? 1 : 0;
  try {
    TEditorDocumentFields fields;
    const int32_t v = S.ReadBlockBegin(EditorBlockVersion);
    ReadEditorDocumentFields(S, fields);
    // Older blocks end earlier, and what they lack keeps its current value. The page set-up is
    // read straight into the live one, the style into a copy that is taken over once it has been
    // read.
    if (v >= 2) ReadPageSetupBlock(S, PrintSetup());
    if (v >= 3) {
      const std::unique_ptr<TGraphStyle_Editor> style = StyleCopy();
      style->LoadFromStream(S);
      TakeStyle(*style);
    }
    S.ReadBlockEnd();
    FFileName = fields.FileName;
    FGraphSizing = fields.GraphSizing;
    // Graph items being read ask for their panels and the apply flag now.
    ++FQuiet;
    // Runs after the block is closed and the style taken over, so the text is built with the
    // stored styles. The modified mark and undo history are then cleared, as loading is no edit.
    LoadEditorDocument(fields, Title(), *FEditor, S);
    FEditor->document()->clearUndoRedoStacks();
    FEditor->document()->setModified(false);
    --FQuiet;
  } catch (...) {
    FLoadApply = 0;
    throw;
  }
  FLoadApply = 0;
  return minimized;
}

// Makes a separate style that the caller owns, so dialogs can change it freely. When the editor's
// style is of the plain kind, its values are copied and the window's own print set-up is added.
std::unique_ptr<TGraphStyle_Editor> TForm_Editor::StyleCopy() {
  auto copy = std::make_unique<TGraphStyle_Editor>(FEditor->EditorStyle().StyleName());
  if (auto* g = dynamic_cast<TGraphStyle_Editor*>(&FEditor->EditorStyle())) {
    TGraphStyle_Base::CopyFrom(*copy, *g, false);
  } else {
    static_cast<TEditorStyleValue&>(*copy) = FEditor->EditorStyle();
    copy->PrintSetup = FOwnPrintSetup;
  }
  return copy;
}

// The way back from StyleCopy. For a plain editor style only the paragraph parameters and the
// print set-up are taken over.
void TForm_Editor::TakeStyle(const TGraphStyle_Editor& Style) {
  if (auto* g = dynamic_cast<TGraphStyle_Editor*>(&FEditor->EditorStyle())) {
    TGraphStyle_Base::CopyFrom(*g, Style, true);
  } else {
    FEditor->EditorStyle().ParaParam() = Style.ParaParam();
    FOwnPrintSetup = Style.PrintSetup;
  }
}

void TForm_Editor::AfterLoad(bool Flag) {
  TForm_Wek_Base::AfterLoad(Flag);
  ++FQuiet;
  // The page set-up is applied here, after the stored one has been read, and Format then lays the
  // text out for it. All of this is quiet, so a document just opened does not count as changed.
  ApplyEditorPageSetup(*FEditor, 1, PrintSetup());
  FEditor->Format();
  FEditor->document()->setModified(false);
  // Reading left the caret behind the last item: the view followed it, sideways too where a graph is as
  // wide as the text. A document opens at its start.
  FEditor->moveCursor(QTextCursor::Start);
  FEditor->horizontalScrollBar()->setValue(0);
  FEditor->verticalScrollBar()->setValue(0);
  --FQuiet;
  enableToolbar();
  showSizingButton();
}

void TForm_Editor::ClearModified() {
  TForm_Wek_Base::ClearModified();
  FEditor->document()->setModified(false);
}

bool TForm_Editor::IsEditor(QWidget* Control) { return Control && Control == FEditor; }

bool TForm_Editor::UpdateLegendsAction(QAction* Action) {
  Action->setEnabled(true);
  return true;
}

bool TForm_Editor::ExecuteLegendsAction(QObject*) {
  // With exactly one graph selected the command opens that graph's legends; in any other case it
  // edits the window's title, and the action counts as handled either way.
  if (TPanel_GraphBase* p = SingleSelectedGraph(*FEditor); p && p->GetGraph()) {
    p->GetGraph()->ShowLegendsDialog(8);
    return true;
  }
  EditTitle(this);
  return true;
}

bool TForm_Editor::UpdateAction(QAction* Action) {
  const QString n = Action->objectName();
  const bool writable = !IsReadOnly();
  if (n == "Action_RV_ImportFile" || n == "Action_RV_InsertPic" || n == "Action_RV_Font" ||
      n == "Action_RV_Paragraph") {
    Action->setEnabled(writable);
    return true;
  }
  if (n == "Action_RV_Replace") {
    Action->setEnabled(writable);
    return true;
  }
  if (n == "Action_RV_AttachURL") {
    Action->setEnabled(writable && FEditor->textCursor().hasSelection());
    return true;
  }
  if (n == "Action_RV_Layout" || n == "Action_File_Print") {
    Action->setEnabled(true);
    return true;
  }
  if (n == "Action_RV_Find" || n == "Action_RV_FindNext") {
    Action->setEnabled(true);
    return true;
  }
  // These stay enabled in a read-only window too; ApplyStyleConversion and
  // ApplyParaStyleConversion themselves return without a change there.
  if (n == "Action_RV_ExportFile" || n == "Action_RV_DefaultFont" || n == "Action_RV_DefaultPara") {
    Action->setEnabled(true);
    return true;
  }
  if (n == "Action_RV_Bold" || n == "Action_RV_Italics" || n == "Action_RV_Underline") {
    Action->setEnabled(true);
    return true;
  }
  // False means the action is not one of this window's, and its state has not been touched.
  return false;
}

bool TForm_Editor::ExecuteAction(QAction* Action) {
  const QString n = Action->objectName();
  if (n == "Action_File_Print") return PrintDocument();
  using Command = void (TForm_Editor::*)();
  // Maps action names to commands without parameters; a new command of that form needs a line here
  // and one in UpdateAction.
  static const std::pair<const char*, Command> commands[] = {
      {"Action_RV_ImportFile", &TForm_Editor::ImportCommand},
      {"Action_RV_ExportFile", &TForm_Editor::ExportCommand},
      {"Action_RV_Font", &TForm_Editor::FontCommand},
      {"Action_RV_Paragraph", &TForm_Editor::ParagraphCommand},
      {"Action_RV_Layout", &TForm_Editor::LayoutCommand},
      {"Action_RV_AttachURL", &TForm_Editor::AttachURLCommand},
      {"Action_RV_Find", &TForm_Editor::FindCommand},
      {"Action_RV_FindNext", &TForm_Editor::FindNextCommand},
      {"Action_RV_Replace", &TForm_Editor::ReplaceCommand},
  };
  for (const auto& [name, command] : commands)
    if (n == QLatin1String(name)) {
      (this->*command)();
      return true;
    }
  if (n == "Action_RV_InsertPic") {
    if (!IsReadOnly()) InsertPictureFromFile(SEditorSection, *FEditor);
    return true;
  }
  QToolButton* toggle = n == "Action_RV_Bold"        ? Btn_Bold
                        : n == "Action_RV_Italics"   ? Btn_Italics
                        : n == "Action_RV_Underline" ? Btn_Underline
                                                     : nullptr;
  if (toggle) {
    // toggle() does not send clicked, so the button's own connection stays silent and the
    // conversion is called here, once. The button must change first, because the conversion reads
    // its new state.
    toggle->toggle();
    ApplyStyleConversion(toggle == Btn_Bold ? 1 : toggle == Btn_Italics ? 2 : 3);
    return true;
  }
  if (n == "Action_RV_DefaultFont") {
    ApplyStyleConversion(6);
    return true;
  }
  if (n == "Action_RV_DefaultPara") {
    ApplyParaStyleConversion(3);
    return true;
  }
  return false;
}

}  // namespace kelo
