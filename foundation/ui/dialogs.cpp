/*
 * Builds the shared dialogs in code and turns their outcome into simple results for the callers.
 * The question functions put a TForm_Confirm on the stack, place it, fill in its lines and reduce
 * the modal result to a bool. TForm_Edit holds either a file or clipboard text: loading clears the
 * document's modified flag, typing sets it, and done() consults CanClose before the form may go.
 * Saving and applying both report to the owner through FOnApply. Widgets are children of their
 * dialog, so Qt frees them with it.
 */
#include "foundation/ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <unistd.h>

#include <cstdio>

#include "foundation/core/global.h"
#include "foundation/core/utils.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/ui/procs.h"
#include "foundation/ui/sysinfo.h"
#include "platform/qt/paste_guard.h"

namespace kelo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Cuts at each LF and drops one CR before it, so both line-end styles work. There is one more line
// than there are LFs: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t p = text.find('\n', start);
    std::string line = text.substr(start, p == std::string::npos ? std::string::npos : p - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return lines;
}

void SetMemoLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QStringList l;
  for (const std::string& s : lines) l << Q(s);
  memo->setPlainText(l.join('\n'));
}

// A text document has at least one block even when empty, so a single empty block is reported as
// no lines. As a result, a memo set to one empty line also reads back as an empty vector.
std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
  std::vector<std::string> lines;
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

// Sets both background roles because text editors paint with Base while plain widgets paint with
// Window. The colours are copied from the application palette at the time of the call.
void InfoTipBackground(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
  p.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  p.setColor(QPalette::Text, QApplication::palette().color(QPalette::ToolTipText));
  w->setPalette(p);
}

// Uses the form's present size, so call it after resize(). With a main window of 800x600 at
// (100,100) the centre is (499,399), and a 470x264 form goes to (264,267). Without a main form the
// position is left alone.
void CentreOnMainForm(QWidget* form) {
  QWidget* main = MainForm();
  if (main == nullptr || main == form) return;
  const QRect g = main->frameGeometry();
  form->move(g.center() - QPoint(form->width() / 2, form->height() / 2));
}

// Empty when no version numbers can be read. The About box turns that into "unknown", while the
// bug form prints nothing after "Version = ".
std::string VersionText() {
  TFileVersionNumbers v;
  if (!GetFileVersionNumbers(v)) return "";
  return FileVersionText(v, true);
}

}  // namespace

// ---------------------------------------------------------------- TForm_Confirm

TForm_Confirm::TForm_Confirm(QWidget* Parent) : TForm_HelpBase(Parent, Qt::Tool) {
  SetHelpContext(1090);
  setWindowTitle("Please confirm...");
  setSizeGripEnabled(true);
  resize(470, 264);
  InfoTipBackground(this);
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(8, 8, 8, 8);
  FMemo = new QPlainTextEdit(panel);
  FMemo->setReadOnly(true);
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FMemo->setMinimumHeight(109);
  InfoTipBackground(FMemo);
  pl->addWidget(FMemo, 1);
  FCheck = new QCheckBox("&Do not show me again", panel);
  pl->addWidget(FCheck);
  outer->addWidget(panel, 1);
  // The box sorts its buttons by role: OK raises accepted, Cancel raises rejected, and Help raises
  // helpRequested, which leaves the dialog open.
  auto* box = new QDialogButtonBox(this);
  FOk = box->addButton("OK", QDialogButtonBox::AcceptRole);
  FCancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
  FHelp = box->addButton("&Help", QDialogButtonBox::HelpRole);
  FOk->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  outer->addWidget(box);
  // Only a default position: the question functions below move the form again when they have a
  // better place for it.
  CentreOnMainForm(this);
}

void TForm_Confirm::SetLines(const std::vector<std::string>& Lines) { SetMemoLines(FMemo, Lines); }
std::vector<std::string> TForm_Confirm::Lines() const { return MemoLines(FMemo); }

// An explicit hide also sets isHidden(), which reject() tests. isVisible() would not serve there,
// because it is false for any button whose dialog is not on screen.
void TForm_Confirm::SetCancelShown(bool Shown) { FCancel->setVisible(Shown); }

// Qt delivers a resize event before a widget is first shown, so the margin is in place by the
// first painting.
void TForm_Confirm::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  FMemo->document()->setDocumentMargin(4);
}

// QDialog sends the window's close button here as well as Escape, so with Cancel hidden that
// counts as OK too.
void TForm_Confirm::reject() {
  // Without Cancel, Escape answers like OK.
  if (FCancel->isHidden()) accept();
  else TForm_HelpBase::reject();
}

// The lines of ItemsText follow the question: "a\nb" makes a memo of three lines. An empty text
// leaves the question alone, without the blank line SplitLines would add.
bool ConfirmDeleteItems(const std::string& ItemsText) {
  if (IsCtrlDown()) return true;
  TForm_Confirm f(MainForm());
  const QPoint c = QCursor::pos();
  PlaceFormAtPoint(TPoint{c.x(), c.y()}, &f, false);
  f.setWindowTitle("Please confirm...");
  // The tick box is hidden because its state is not read here: this question comes up each time
  // unless Ctrl is held.
  f.DontShowAgain()->setVisible(false);
  std::vector<std::string> lines{"Delete these item(s)?"};
  if (!ItemsText.empty())
    for (std::string& l : SplitLines(ItemsText)) lines.push_back(std::move(l));
  f.SetLines(lines);
  return RunModal(f) == QDialog::Accepted;
}

bool ConfirmCloseWindow(QPoint Point, const std::string& Text) {
  if (IsCtrlDown()) return true;
  TForm_Confirm f(MainForm());
  PlaceFormAtPoint(TPoint{Point.x(), Point.y()}, &f, false);
  f.setWindowTitle("Please confirm...");
  f.DontShowAgain()->setVisible(false);
  // The line with a single space sets the question apart from the text that follows.
  std::vector<std::string> lines{"Closing this window?", " "};
  if (!Text.empty())
    for (std::string& l : SplitLines(Text)) lines.push_back(std::move(l));
  f.SetLines(lines);
  return RunModal(f) == QDialog::Accepted;
}

// Callers can take true as leave to go on: it means either OK or a note suppressed earlier. With
// ShowCancel false the result is true for Escape too, since the form then turns a reject into an
// accept.
bool ShowNoteOnce(QWidget* Form, const std::string& Text, const std::string& Key, bool ShowCancel) {
  if (IsHintFormShown(Key)) return true;
  TForm_Confirm f(MainForm());
  // With no Form the note stays centred on the main form, where the constructor put it.
  if (Form != nullptr) PlaceFormAtControlPoint(Form, &f, 30, 30);
  f.setWindowTitle("Please note...");
  f.SetCancelShown(ShowCancel);
  f.SetLines(SplitLines(Text));
  const int r = RunModal(f);
  // Read whatever the result: ticking the box and pressing Cancel returns false this time, but
  // later calls with the same Key return true without asking.
  if (f.DontShowAgain()->isChecked()) SetHintFormShown(Key);
  return r == QDialog::Accepted;
}

// ---------------------------------------------------------------- TForm_EditProp

TForm_EditProp::TForm_EditProp(QWidget* Parent) : TForm_HelpBase(Parent, Qt::Tool) {
  SetHelpContext(2010);
  setWindowTitle("Properties of input field");
  setSizeGripEnabled(true);
  resize(470, 252);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  FMemo = new QPlainTextEdit(this);
  FMemo->setReadOnly(true);
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  InfoTipBackground(FMemo);
  l->addWidget(FMemo);
  // Two filters are needed: keys go to the memo, which has the focus, while mouse presses go to
  // its viewport.
  FMemo->installEventFilter(this);
  FMemo->viewport()->installEventFilter(this);
  CentreOnMainForm(this);
}

void TForm_EditProp::SetLines(const std::vector<std::string>& Lines) { SetMemoLines(FMemo, Lines); }
std::vector<std::string> TForm_EditProp::Lines() const { return MemoLines(FMemo); }

void TForm_EditProp::resizeEvent(QResizeEvent* E) {
  TForm_HelpBase::resizeEvent(E);
  FMemo->document()->setDocumentMargin(8);
}

// Makes the form close like a tip: a press of any mouse button on the text or Escape rejects, and
// Enter accepts. Returning true keeps the event from the memo, so a click starts no selection.
// Other events take their normal way, so the cursor keys and scroll bars still work.
bool TForm_EditProp::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::MouseButtonPress && Watched == FMemo->viewport()) {
    reject();
    return true;
  }
  if (E->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(E)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      accept();
      return true;
    }
    if (k == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return TForm_HelpBase::eventFilter(Watched, E);
}

// ---------------------------------------------------------------- TForm_Edit

TForm_Edit::TForm_Edit(QWidget* Owner, TNotifyEvent OnApply) : TForm_HelpBase(Owner), FOnApply(std::move(OnApply)) {
  SetHelpContext(3080);
  setWindowTitle("Edit Data");
  resize(640, 480);
  auto* l = new QVBoxLayout(this);
  FEditor = new QPlainTextEdit(this);
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab then types a tab character instead of moving on to the next control.
  FEditor->setTabChangesFocus(false);
  FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  {
    // pointSize() is -1 for a font sized in pixels, and 9 is used then. The tab distance is in
    // pixels: a 10 point font gives 150, the fallback 135.
    const int size = std::abs(FEditor->font().pointSize() > 0 ? FEditor->font().pointSize() : 9);
    FEditor->setTabStopDistance(15.0 * size);
  }
  l->addWidget(FEditor, 1);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  FLinePane = new QLabel(this);
  FLinePane->setMinimumWidth(80);
  FMessagePane = new QLabel(this);
  status->addWidget(FLinePane);
  status->addWidget(FMessagePane, 1);
  l->addWidget(status);
  auto* row = new QHBoxLayout();
  FSaveAs = new QPushButton("Save &as...", this);
  FSave = new QPushButton("&Save", this);
  FClose = new QPushButton("Close", this);
  FHelp = new QPushButton("Help", this);
  for (QPushButton* b : {FSaveAs, FSave, FClose, FHelp}) {
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // them.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  // Inserted at the front, the stretch takes up the spare width and pushes the buttons to the
  // right.
  row->insertStretch(0, 1);
  l->addLayout(row);
  connect(FSaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
  connect(FSave, &QPushButton::clicked, this, [this] { SaveClicked(); });
  // reject() leads to the overridden done(), so Close asks about unsaved changes like any other
  // rejection.
  connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(FHelp, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  connect(FEditor, &QPlainTextEdit::textChanged, this, [this] { EditorChanged(); });
  connect(FEditor, &QPlainTextEdit::cursorPositionChanged, this, [this] { CaretMoved(); });

  // Context menu of the editor.
  auto* menu = new QMenu(this);
  auto add = [&](const char* text, const QKeySequence& key, std::function<void()> fn) {
    QAction* a = menu->addAction(text);
    a->setShortcut(key);
    // With this context a key works only while a widget that holds the action has the focus. For
    // actions held by the menu alone, the shortcut mainly serves as the text beside the entry.
    a->setShortcutContext(Qt::WidgetShortcut);
    connect(a, &QAction::triggered, this, std::move(fn));
    return a;
  };
  add("&Undo", QKeySequence("Ctrl+Z"), [this] { FEditor->undo(); });
  menu->addSeparator();
  add("&Copy", QKeySequence("Ctrl+C"), [this] { FEditor->copy(); });
  add("Cu&t", QKeySequence("Ctrl+X"), [this] { FEditor->cut(); });
  add("&Paste", QKeySequence("Ctrl+V"), [this] {
    if (platform::ClipboardOffersData()) FEditor->paste();
  });
  // textCursor() returns a copy, but an edit made through it changes the document. Without a
  // selection nothing happens.
  QAction* del = add("&Delete", QKeySequence("Ctrl+Del"), [this] { FEditor->textCursor().removeSelectedText(); });
  add("Select al&l", QKeySequence("Ctrl+A"), [this] { FEditor->selectAll(); });
  menu->addSeparator();
  QAction* save = add("&Save", QKeySequence("Ctrl+S"), [this] { Save(); });
  add("Save &as...", QKeySequence(), [this] { SaveAs(); });
  // The editor handles its own undo/copy/cut/paste/select-all keys; these two are ours.
  FEditor->addAction(del);
  FEditor->addAction(save);
  // Suppresses Qt's standard editor menu and raises the signal below instead, which opens the menu
  // built above.
  FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FEditor, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& p) { menu->popup(FEditor->mapToGlobal(p)); });

  // Kept for the life of the form, so the directory set after one "Save as" is offered again at
  // the next.
  FSaveDialog = new QFileDialog(this);
  FSaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
  FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  FSaveDialog->setFileMode(QFileDialog::AnyFile);
  // Added when the user types a name without an extension: "notes" becomes "notes.txt".
  FSaveDialog->setDefaultSuffix("txt");
  FSaveDialog->setNameFilter("Text files (*.txt)");
  FSaveDialog->setFont(QFont("Verdana", 8));
  // Must come last, because Reset works on the editor, the button, the message pane and the save
  // dialog created above.
  Reset();
}

// Returns to file mode with no text and no file name. Until SetFileName or a file dialog supplies
// a name, Save goes to SaveAs.
void TForm_Edit::Reset() {
  FMode = emFile;
  // Blocked so that clearing does not reach EditorChanged, which could enable Save and show
  // "(modified)".
  FEditor->blockSignals(true);
  FEditor->clear();
  FEditor->blockSignals(false);
  FEditor->document()->setModified(false);
  FSave->setText("&Save");
  FSave->setEnabled(false);
  FSaveDialog->setDirectory(Q(GetMyDocumentsPath()));
  FMessagePane->clear();
  setWindowTitle(QString());
  FFileName.clear();
}

// Keeps the full path for saving but shows only its last part: "/data/a.txt" gives the title
// "a.txt". It neither reads nor checks the file.
void TForm_Edit::SetFileName(const std::string& Name) {
  FFileName = Name;
  setWindowTitle(QFileInfo(Q(Name)).fileName());
}

std::string TForm_Edit::Text() const { return FEditor->toPlainText().toStdString(); }

// Reset comes first and drops any earlier file name, so a caller who wants a target or a title
// must call SetFileName after this.
void TForm_Edit::ShowText(const std::string& Text) {
  Reset();
  FEditor->setPlainText(Q(Text));
  FEditor->moveCursor(QTextCursor::Start);
  // setPlainText raises textChanged, which can run EditorChanged. The flag, button and message are
  // therefore put back after the text is in, and the loading functions below keep the same order.
  FEditor->document()->setModified(false);
  FSave->setEnabled(false);
  FMessagePane->clear();
}

void TForm_Edit::LoadFile(const std::string& FileName) {
  FEditor->clear();
  FMode = emFile;
  FSave->setText("&Save");
  SetFileName(FileName);
  // Opened without waiting: a fifo in the file's place held the open until someone wrote to it.
  std::string error;
  const int fd = OpenRegularFileForRead(FileName, error);
  QFile f;
  // With AutoCloseHandle a successful open hands the descriptor to f, which closes it on leaving
  // this block.
  if (fd >= 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character. The whole file is then
    // read as Latin-1, which has a character for each byte: a lone 0xE9 becomes "é". SaveToFile
    // passes on UTF-8 in either case.
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
    FEditor->setPlainText(text);
    FMessagePane->clear();
  } else {
    // Reached with a valid descriptor only when QFile did not take it over, so it is closed
    // exactly once.
    if (fd >= 0) ::close(fd);
    ShowErrorMessage("Unfortunately unable to open file " + FileName + (error.empty() ? "" : ". " + error));
  }
  FEditor->moveCursor(QTextCursor::Start);
  FEditor->document()->setModified(false);
  FSave->setEnabled(false);
  FMessagePane->clear();
}

// Works on a copy of the clipboard text and does not write it back. The owner's FOnApply gets the
// form and can fetch the result with Text().
void TForm_Edit::EditClipboard() {
  FMessagePane->clear();
  FEditor->clear();
  FMode = emClipboard;
  FSave->setText("&Apply");
  FEditor->setPlainText(QGuiApplication::clipboard()->text());
  FEditor->moveCursor(QTextCursor::Start);
  FEditor->document()->setModified(false);
  FSave->setEnabled(false);
  FMessagePane->clear();
  setWindowTitle("Clipboard");
}

// A missing name and an ESaveFileError end in the same message and false; other exceptions pass
// through. On failure the document stays modified, so closing asks again.
bool TForm_Edit::SaveToFile() {
  bool ok = !FFileName.empty();
  if (ok) {
    try {
      SaveFileSafely(FFileName, FEditor->toPlainText().toStdString());
    } catch (const ESaveFileError&) {
      ok = false;
    }
  }
  if (!ok) {
    ShowErrorMessage("Unfortunately unable to save file " + FFileName);
    return false;
  }
  FSave->setEnabled(false);
  FEditor->document()->setModified(false);
  FMessagePane->setText("Saved successfully ");
  FEditor->setFocus();
  // Runs after the flag and button are reset, so the handler sees a saved document. The test is
  // needed because calling an empty std::function throws.
  if (FOnApply) FOnApply(this);
  return true;
}

// Returns false when the dialog is cancelled. CanClose passes that on, so backing out of the file
// choice also keeps the form open.
bool TForm_Edit::SaveAs() {
  FSaveDialog->selectFile(QFileInfo(Q(FFileName)).fileName());
  if (RunModal(*FSaveDialog) != QDialog::Accepted) return false;
  const QStringList files = FSaveDialog->selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return false;
  // The name must be set before SaveToFile, which takes its target from FFileName.
  SetFileName(files.first().toStdString());
  FSaveDialog->setDirectory(QFileInfo(files.first()).absolutePath());
  return SaveToFile();
}

bool TForm_Edit::Save() {
  if (!FFileName.empty()) return SaveToFile();
  return SaveAs();
}

// In file mode SaveToFile looks after the button, the flag and the callback, and only on success.
// In clipboard mode nothing is written here, so those steps follow directly.
void TForm_Edit::SaveClicked() {
  if (FMode == emFile) {
    Save();
    return;
  }
  // The applied data counts as taken over: nothing left to ask about on closing.
  FEditor->document()->setModified(false);
  FSave->setEnabled(false);
  if (FOnApply) FOnApply(this);
}

// Only ever switches to the modified state; saving, applying and loading switch it off. The flag
// is tested because textChanged also comes from text set by the program.
void TForm_Edit::EditorChanged() {
  if (FEditor->document()->isModified()) {
    FSave->setEnabled(true);
    FMessagePane->setText("(modified)");
  }
}

void TForm_Edit::CaretMoved() {
  const QTextCursor c = FEditor->textCursor();
  char buf[32];
  // Qt counts from 0 and the pane from 1: block 11 at position 4 shows as "   12:  5". Two
  // full-width ints with the colon and the end mark need 24 bytes, so 32 is enough.
  std::snprintf(buf, sizeof buf, "%5d:%3d", c.blockNumber() + 1, c.positionInBlock() + 1);
  FLinePane->setText(buf);
}

// No discards the changes and Cancel keeps the form open. Yes closes a file only if Save
// succeeded, so a failed write does not lose the text.
bool TForm_Edit::CanClose() {
  if (!FEditor->document()->isModified()) return true;
  if (FMode == emFile) {
    char buf[1200];
    // The path is cut at 1000 bytes for the message only, which leaves room for the fixed words in
    // the buffer. Saving uses the full FFileName.
    std::snprintf(buf, sizeof buf, "Save changes?  To file:\r\n\r\n  %.1000s", FFileName.c_str());
    const int r = AskYesNoCancel(buf);
    if (r == platform::mbCancel) return false;
    if (r == platform::mbYes) return Save();
    return true;
  }
  const int r = AskYesNoCancel("Clipboard data modified. Use the modified data?");
  if (r == platform::mbCancel) return false;
  if (r == platform::mbYes && FOnApply) FOnApply(this);
  return true;
}

void TForm_Edit::done(int R) {
  // CanClose can open further dialogs and run FOnApply, and either may lead to another done() on
  // this form. The flag makes such a nested call return without asking twice.
  if (FClosing) return;
  FClosing = true;
  const bool close = CanClose();
  // Cleared before the decision is acted on, so that a refused close can be tried again.
  FClosing = false;
  if (close) TForm_HelpBase::done(R);
}

// ---------------------------------------------------------------- TForm_Bugs

std::string BugReportAddress() { return ProgramIdentity().Contact; }

TForm_Bugs::TForm_Bugs(QWidget* Parent) : TForm_HelpBase(Parent) {
  SetHelpContext(3065);
  setWindowTitle("Bug form");
  auto* l = new QVBoxLayout(this);
  auto* info = new QLabel(
      "We welcome your suggestions, wishes and bug reports. The button \"Open bug form...\" opens your browser "
      "on our bug-reporting page. Please copy the system information below to the clipboard and paste it into "
      "the form of that page.",
      this);
  info->setWordWrap(true);
  l->addWidget(info);
  l->addWidget(new QLabel("The Internet address, which gets called is:", this));
  FAddress = new QLineEdit(Q(BugReportAddress()), this);
  FAddress->setReadOnly(true);
  l->addWidget(FAddress);
  FOpen = new QPushButton("Open bug form...", this);
  // Disabled when the program names no address. OpenBugForm tests this again because it can also
  // be called directly.
  FOpen->setEnabled(!BugReportAddress().empty());
  l->addWidget(FOpen, 0, Qt::AlignLeft);
  FInfo = new QPlainTextEdit(this);
  FInfo->setReadOnly(true);
  FInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  l->addWidget(FInfo, 1);
  FCopy = new QPushButton("Copy to clipboard", this);
  l->addWidget(FCopy, 0, Qt::AlignLeft);
  auto* box = new QDialogButtonBox(this);
  QPushButton* close = box->addButton("Close", QDialogButtonBox::RejectRole);
  box->addButton("&Help", QDialogButtonBox::HelpRole);
  close->setAutoDefault(false);
  l->addWidget(box);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelpFor(4, this); });
  connect(FOpen, &QPushButton::clicked, this, [this] { OpenBugForm(); });
  connect(FCopy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
  // Holds the dialog at the size its layout asks for, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The system details are optional: if reading them throws, lines already added stay and the form
  // still opens.
  try {
    FInfo->appendPlainText(Q("Application = " + ProgramIdentity().ProgramName + ", Version = " + VersionText()));
    FInfo->appendPlainText(Q("OS = " + GetWindowsVersionText() + ", Mem = " + GetMemoryStatusText()));
    // With the text selected and the focus set below, the copy key takes all of it at once.
    FInfo->selectAll();
  } catch (...) {
  }
  FInfo->setFocus();
  CentreOnMainForm(this);
}

void TForm_Bugs::OpenBugForm() {
  // The fixed address only: nothing typed or read is ever opened from here.
  const std::string address = BugReportAddress();
  if (address.empty()) return;
  if (!OpenDocument(address)) ShowErrorMessage("Could not open your browser");
}

// Selects everything first, so a partial selection made by the user does not shorten the copy.
void TForm_Bugs::CopyToClipboard() {
  FInfo->selectAll();
  FInfo->copy();
}

// True says only that the form was shown; whether the user opened the page or copied anything is
// not reported.
bool ShowBugForm() {
  TForm_Bugs f(MainForm());
  RunModal(f);
  return true;
}

// ---------------------------------------------------------------- TForm_About

TForm_About::TForm_About(QWidget* Parent) : QDialog(Parent, Qt::Tool) {
  setWindowTitle("About");
  auto* l = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* pl = new QVBoxLayout(panel);
  FModule = new QLabel(panel);
  QFont big = FModule->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  FModule->setFont(big);
  pl->addWidget(FModule);
  // Adds a row of caption and value. The value label is handed back through the reference, which
  // is how FVersion, FOS and FMemory get their widgets.
  auto labelled = [&](const char* caption, QLabel*& value) {
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(caption, panel));
    value = new QLabel(panel);
    row->addWidget(value, 1);
    pl->addLayout(row);
  };
  labelled("Version :", FVersion);
  labelled("OS:", FOS);
  labelled("Memory:", FMemory);
  const std::string maker = ProgramIdentity().MakerWord;
  pl->addWidget(new QLabel(Q(maker), panel));
  pl->addWidget(new QLabel(Q("Copyright (c) " + maker + ". All rights reserved."), panel));
  if (!ProgramIdentity().Contact.empty()) pl->addWidget(new QLabel(Q(ProgramIdentity().Contact), panel));
  l->addWidget(panel);
  auto* box = new QDialogButtonBox(this);
  // OK has the reject role, so the button and Escape end the same way. ShowAbout ignores the
  // result.
  QPushButton* ok = box->addButton("OK", QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(box);
  FOS->clear();
  FMemory->clear();
  FVersion->clear();
  // The values are filled in order, so an exception leaves that label and the later ones blank,
  // and the box still opens.
  try {
    const std::string v = VersionText();
    FVersion->setText(Q(v.empty() ? "unknown" : v));
    FOS->setText(Q(GetWindowsVersionText()));
    FMemory->setText(Q(GetMemoryStatusText()));
  } catch (...) {
  }
  CentreOnMainForm(this);
}

// An empty ModuleName shows the program's own name as the heading.
void ShowAbout(const std::string& ModuleName) {
  TForm_About f(MainForm());
  f.ModuleLabel()->setText(Q(ModuleName.empty() ? ProgramIdentity().ProgramName : ModuleName));
  RunModal(f);
}

}  // namespace kelo
