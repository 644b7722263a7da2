/*
 * Lets the user type, load, save and evaluate formula scripts in a dialog that can also be
 * embedded in a host widget. Loaded text is brought to LF line ends before it enters the formula
 * memo, and edits there set the modified mark and clear the last parser message. A calculation
 * hands the whole memo to a fresh parser and lists one result per formula, or shows the error in
 * the status bar. FMode decides which parts are visible and whether the dialog can close at all.
 * FModified and FHasFile together decide whether the user is asked to save before the text is
 * dropped.
 */
#include "foundation/ui/formulaeditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/core/errors.h"
#include "foundation/core/global.h"
#include "foundation/files/paths.h"
#include "foundation/files/safesave.h"
#include "foundation/files/settings.h"
#include "foundation/formula/parser.h"
#include "foundation/stream/streamer.h"
#include "foundation/text/strings.h"
#include "foundation/ui/dialogs.h"
#include "foundation/ui/editactions.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

const char* const kSection = "FormulaEditor";
const char* const kInitialDirKey = "InitialDir";
const char* const kFilter = "Text files (*.txt);;Tevrin files (*.tev)";
// Formula scripts are small; a file beyond this is not one.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

// Locale-independent: the number text is the same under every locale.
std::string fixed(int32_t Digits, double X) {
  // The largest double has 309 digits before the point; with a sign, the point and at most 30
  // decimals that makes 341 characters, so the buffer holds any result. Raising the limit of 30
  // means checking this size again.
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::fixed, std::clamp(Digits, 0, 30));
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
  // Zeros are cut only behind a decimal point; without this test 100 with no decimals would shrink
  // to 1. With three digits, 2.500 becomes 2.5, and 3.000 becomes "3." and then 3.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative number rounds to a signed zero: -0.0001 with two digits gives "-0.00", then
  // "-0". FormatComplexFixed compares with "0", so the sign has to go.
  if (s == "-0") s = "0";
  return s;
}

// LF line ends; CR LF and lone CR from other systems become LF.
std::string toLf(const std::string& S) {
  std::string r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      r += '\n';
      // Steps over the LF of a CR LF pair, which would otherwise give two line ends: "a\r\nb\rc"
      // becomes "a\nb\nc".
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
    } else {
      r += S[i];
    }
  }
  return r;
}

// Throws when the file cannot be opened, is too large or fails while being read; OpenFile turns
// that into a message. The size is checked before the buffer is allocated, so a huge file costs no
// memory.
std::string readTextFile(const std::string& Name) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Name, ec);
  if (ec) throw Exception("Cannot open file \"" + Name + "\". " + ec.message());
  if (size > kMaxFileBytes) throw Exception("File too large (" + std::to_string(size) + " bytes)");
  std::ifstream in(Name, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + Name + "\". " + std::strerror(errno));
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The file may have become shorter since its size was taken. Only the bytes really read are
  // kept, and reaching the end early sets no bad state, so it is not reported as an error.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) throw Exception("Read error on file \"" + Name + "\"");
  return toLf(StoredBytesToText(bytes.data(), bytes.size()));
}

// The action is added to Owner itself because a shortcut works only through a widget that holds
// the action. The context limits it to Owner and its children, so an embedded editor does not take
// keys meant for other parts of the host's window.
QAction* makeAction(QWidget* Owner, const char* Caption, const QKeySequence& Keys = {}) {
  auto* a = new QAction(QString::fromLatin1(Caption), Owner);
  if (!Keys.isEmpty()) a->setShortcut(Keys);
  a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Owner->addAction(a);
  return a;
}

}  // namespace

std::string FormatComplexFixed(int32_t Digits, const TComplex& Z) {
  const std::string re = fixed(Digits, Z.Re);
  const std::string im = fixed(Digits, std::fabs(Z.Im));
  // Zero as the text shows it: a part too small for the digits is no part.
  const bool hasRe = re != "0";
  const bool hasIm = im != "0";
  if (hasRe && hasIm) return re + (Z.Im > 0 ? " + j" : " - j") + im;
  if (hasIm) return (Z.Im > 0 ? "j" : "-j") + im;
  return re;
}

// ---------------------------------------------------------------- TForm_NumParser

TForm_NumParser::TForm_NumParser(QWidget* Parent) : TForm_HelpBase(Parent) {
  setWindowTitle(QStringLiteral("Formula Editor"));
  resize(560, 420);

  FSplitter = new QSplitter(Qt::Vertical, this);
  FMemoFormula = new QPlainTextEdit(FSplitter);
  FMemoResults = new QPlainTextEdit(FSplitter);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (QPlainTextEdit* m : {FMemoFormula, FMemoResults}) {
    m->setFont(mono);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Replaces the memo's built-in menu by a signal, which is connected to FPopup further down.
    m->setContextMenuPolicy(Qt::CustomContextMenu);
  }
  FMemoResults->setReadOnly(true);
  // The order counts: the formula memo is index 0 and the results are index 1, both for the
  // stretch factors here and for the sizes SetMode sets.
  FSplitter->addWidget(FMemoFormula);
  FSplitter->addWidget(FMemoResults);
  FSplitter->setStretchFactor(0, 3);
  FSplitter->setStretchFactor(1, 1);

  FButtonBar = new QWidget(this);
  FButtonBar->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* bar = new QHBoxLayout(FButtonBar);
  bar->setContentsMargins(0, 0, 0, 0);
  FSeeAlso = new QLabel(QStringLiteral("(see also right-click menu)"), FButtonBar);
  FButtonCalc = new QPushButton(QStringLiteral("&Calculate"), FButtonBar);
  // Push buttons in a dialog are auto-default, so Enter could otherwise press Calculate.
  FButtonCalc->setAutoDefault(false);
  FButtons = new QDialogButtonBox(FButtonBar);
  FOk = FButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  FCancel = FButtons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  FHelp = FButtons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  bar->addWidget(FSeeAlso);
  bar->addWidget(FButtonCalc);
  bar->addStretch(1);
  bar->addWidget(FButtons);

  FStatus = new QStatusBar(this);
  FStatus->setSizeGripEnabled(false);
  FPaneLine = new QLabel(FStatus);
  FPaneVars = new QLabel(FStatus);
  FPaneMsg = new QLabel(FStatus);
  FStatus->addWidget(FPaneLine);
  FStatus->addWidget(FPaneVars);
  FStatus->addWidget(FPaneMsg, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addWidget(FSplitter, 1);
  layout->addWidget(FButtonBar);
  layout->addWidget(FStatus);

  FActNew = makeAction(this, "&New");
  FActOpen = makeAction(this, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
  FActSave = makeAction(this, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
  FActSaveAs = makeAction(this, "Save &as...");
  FActCalc = makeAction(this, "&Calculate", QKeySequence(Qt::CTRL | Qt::Key_Return));
  // Replaces the single shortcut given above: Key_Return is the main key and Key_Enter the one on
  // the keypad.
  FActCalc->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  FActAbout = makeAction(this, "About");
  FActHelp = makeAction(this, "Help...", QKeySequence(Qt::Key_F1));
  FActUndo = new TQActionUndo(this);
  FActCut = new TQActionCut(this);
  FActCopy = new TQActionCopy(this);
  FActPaste = new TQActionPaste(this);
  FActDelete = new TQActionDelete(this);
  FActSelectAll = new TQActionSelectAll(this);
  for (QAction* a : {static_cast<QAction*>(FActUndo), static_cast<QAction*>(FActCut),
                     static_cast<QAction*>(FActCopy), static_cast<QAction*>(FActPaste),
                     static_cast<QAction*>(FActDelete), static_cast<QAction*>(FActSelectAll)})
    addAction(a);

  FPopup = new QMenu(this);
  FPopup->addAction(FActCalc);
  FPopup->addSeparator();
  FPopup->addActions({FActNew, FActOpen, FActSave, FActSaveAs});
  FPopup->addSeparator();
  FPopup->addAction(FActUndo);
  FPopup->addSeparator();
  FPopup->addActions({FActCut, FActCopy, FActPaste, FActDelete, FActSelectAll});
  FPopup->addSeparator();
  FPopup->addActions({FActHelp, FActAbout});
  // The edit actions follow the focused memo; refresh them as the menu opens.
  connect(FPopup, &QMenu::aboutToShow, this, [this] {
    for (TQEditAction* a : {FActUndo, FActCut, FActCopy, FActPaste, FActDelete, FActSelectAll}) a->UpdateState();
  });
  for (QWidget* w : {static_cast<QWidget*>(FMemoFormula), static_cast<QWidget*>(FMemoResults), FButtonBar})
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& p) { FPopup->popup(w->mapToGlobal(p)); });

  connect(FActNew, &QAction::triggered, this, [this] { New(); });
  connect(FActOpen, &QAction::triggered, this, [this] { Open(); });
  connect(FActSave, &QAction::triggered, this, [this] { Save(); });
  connect(FActSaveAs, &QAction::triggered, this, [this] { SaveAs(); });
  connect(FActCalc, &QAction::triggered, this, [this] { Calculate(); });
  connect(FActAbout, &QAction::triggered, this, [this] {
    if (AboutWindow) {
      AboutWindow->show();
      AboutWindow->raise();
    }
  });
  connect(FActHelp, &QAction::triggered, this, [this] {
    if (HelpWindow) {
      HelpWindow->show();
      HelpWindow->raise();
    }
  });
  connect(FButtonCalc, &QPushButton::clicked, this, [this] { Calculate(); });
  connect(FOk, &QPushButton::clicked, this, [this] { accept(); });
  connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(FHelp, &QPushButton::clicked, this, [this] { ShowHelpFor(4, this); });
  connect(FMemoFormula, &QPlainTextEdit::textChanged, this, [this] { formulaChanged(); });
  connect(FMemoFormula, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateCaretPane(); });

  for (QPlainTextEdit* m : {FMemoFormula, FMemoResults}) m->document()->setDocumentMargin(8);

  // Settings that cannot be read must not keep the dialog from opening; the documents folder
  // serves instead.
  try {
    FInitialDir = OpenUserIniFile()->ReadString(kSection, kInitialDirKey, GetMyDocumentsPath());
  } catch (const std::exception&) {
    FInitialDir = GetMyDocumentsPath();
  }
  // Mode 0 is the starting state, and -1 leaves the help context as it is. clearDocument comes
  // before updateActions because clearing the memos can set the modified mark for a moment and
  // enable Save.
  SetMode(0, -1);
  clearDocument();
  updateCaretPane();
  updateActions();
}

TForm_NumParser::~TForm_NumParser() {
  try {
    // An exception leaving a destructor would end the program, so a failed write has to be caught
    // here.
    OpenUserIniFile()->WriteString(kSection, kInitialDirKey, FInitialDir);
  } catch (const std::exception&) {
    // Settings are a convenience; the editor closes regardless.
  }
}

void TForm_NumParser::showEvent(QShowEvent* E) {
  TForm_HelpBase::showEvent(E);
  for (QPlainTextEdit* m : {FMemoFormula, FMemoResults}) m->document()->setDocumentMargin(8);
}

// Turns the dialog into a plain child widget that fills its parent, making a layout if the parent
// has none. The indexOf test keeps a second call from adding it twice. Changing the window flags
// hides a widget, hence the setVisible at the end.
void TForm_NumParser::fillParent() {
  setWindowFlags(Qt::Widget);
  QWidget* p = parentWidget();
  if (p) {
    if (!p->layout()) {
      auto* l = new QVBoxLayout(p);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(this);
    } else if (p->layout()->indexOf(this) < 0) {
      p->layout()->addWidget(this);
    }
  }
  setVisible(true);
}

// Mode is clamped to 0 to 4, so 7 acts as 4. 0 is the program's own window, 1 a dialog with OK and
// Cancel; 2 to 4 are embedded: 2 without the button bar, 3 with it, 4 with the formula memo alone.
// A negative HelpContext keeps the present one.
void TForm_NumParser::SetMode(int32_t Mode, int32_t HelpContext) {
  FMode = std::clamp(Mode, 0, 4);
  if (HelpContext >= 0) SetHelpContext(HelpContext);
  // From the full form, then what the mode takes away.
  FButtonBar->setVisible(true);
  FOk->setVisible(true);
  FHelp->setVisible(true);
  FCancel->setText(QStringLiteral("Cancel"));
  FMemoResults->setVisible(true);
  FSplitter->setHandleWidth(-1);  // the style's width
  // Hiding an action also switches its shortcut off. Where FActHelp is hidden, F1 therefore
  // reaches the key handling of TForm_HelpBase, and in mode 4 Ctrl+Enter calculates nothing.
  FActAbout->setVisible(true);
  FActHelp->setVisible(true);
  FActCalc->setVisible(true);
  switch (FMode) {
    case 0:
      setWindowTitle(QString::fromStdString(ProgramIdentity().ProgramName));
      FOk->setVisible(false);
      FHelp->setVisible(false);
      FCancel->setText(QStringLiteral("Close"));
      // The reset above does not bring this pane back; it shows again when SetVariableNames gets a
      // non-empty list.
      FPaneVars->setVisible(false);
      break;
    case 1:
      FActAbout->setVisible(false);
      FActHelp->setVisible(false);
      break;
    case 2:
      fillParent();
      FButtonBar->setVisible(false);
      FActAbout->setVisible(false);
      FActHelp->setVisible(false);
      break;
    case 3:
      fillParent();
      FActAbout->setVisible(false);
      FActHelp->setVisible(false);
      break;
    case 4:
      fillParent();
      FButtonBar->setVisible(false);
      FActAbout->setVisible(false);
      FActHelp->setVisible(false);
      FMemoResults->setVisible(false);
      FSplitter->setHandleWidth(0);
      FSplitter->setSizes({1, 0});
      FActCalc->setVisible(false);
      break;
  }
}

// Setting the text can mark it modified like typing does; ResetFormulaModified takes the mark
// away. With FHasFile false, CheckSaved does not ask about this text, as it belongs to the caller
// and not to a file.
void TForm_NumParser::SetFormula(const std::string& Text, const std::string& VariableNames) {
  FMemoFormula->setPlainText(QString::fromStdString(TrimText(toLf(Text))));
  SetVariableNames(VariableNames);
  FHasFile = false;
}

void TForm_NumParser::SetVariableNames(const std::string& Names) {
  FVariableNames = Names;
  if (Names.empty()) {
    FPaneVars->clear();
    FPaneVars->setVisible(false);
  } else {
    FPaneVars->setText(QString::fromStdString("Variables: " + Names));
    FPaneVars->setVisible(true);
  }
}

std::string TForm_NumParser::GetFormulaText() const { return TrimText(FMemoFormula->toPlainText().toStdString()); }

void TForm_NumParser::ResetFormulaModified() {
  FModified = false;
  updateActions();
}

void TForm_NumParser::FocusFormula() { FMemoFormula->setFocus(Qt::OtherFocusReason); }

void TForm_NumParser::ShowParserMessage(const std::string& Text) { FPaneMsg->setText(QString::fromStdString(Text)); }

// Also moves the folder in which the next file dialog starts. An empty name leaves that folder
// alone and puts just the program name in the title.
void TForm_NumParser::SetFileName(const std::string& Name) {
  FFileName = Name;
  std::string caption = ProgramIdentity().ProgramName;
  if (!Name.empty()) {
    FInitialDir = ExtractFilePath(Name);
    caption += " - " + ShortenPath(Name);
  }
  setWindowTitle(QString::fromStdString(caption));
}

// Runs for changes made by code too, since setPlainText and clear emit textChanged. Code that
// loads or clears the text must therefore reset FModified afterwards, not before. The message goes
// because it spoke of the former text.
void TForm_NumParser::formulaChanged() {
  FModified = true;
  FPaneMsg->clear();
  updateActions();
}

void TForm_NumParser::updateCaretPane() {
  const QTextCursor c = FMemoFormula->textCursor();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d:%3d", c.blockNumber() + 1, c.positionInBlock() + 1);
  FPaneLine->setText(QString::fromLatin1(buf));
}

void TForm_NumParser::updateActions() { FActSave->setEnabled(FModified); }

// True means the caller may drop the text. It asks only about changed text that has a file; a Yes
// counts only if the save succeeds, so a failed or cancelled save stops New, Open and closing just
// as Cancel does.
bool TForm_NumParser::CheckSaved() {
  if (!FModified || !FHasFile) return true;
  switch (AskSaveChanges(FFileName)) {
    case platform::mbYes: return Save();
    case platform::mbNo: return true;
    default: return false;
  }
}

void TForm_NumParser::New() {
  if (!CheckSaved()) return;
  clearDocument();
  updateActions();
}

// The modified mark is reset after the memos are cleared, because clearing can set it. The Save
// action is not refreshed here; callers do that with updateActions.
void TForm_NumParser::clearDocument() {
  SetFileName("");
  FMemoFormula->clear();
  FMemoResults->clear();
  FModified = false;
  FHasFile = false;
  FPaneMsg->clear();
}

bool TForm_NumParser::ExecuteOpenDialog(std::string& FileName) {
  QFileDialog dlg(this, QStringLiteral("Open"), QString::fromStdString(FInitialDir), QString::fromLatin1(kFilter));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setOption(QFileDialog::ReadOnly, false);
  if (RunModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().front().toStdString();
  return true;
}

// FileName goes in as the suggested name and is changed only when the user accepts. A name typed
// without an extension gets .txt.
bool TForm_NumParser::ExecuteSaveDialog(std::string& FileName) {
  QFileDialog dlg(this, QStringLiteral("Save as"), QString::fromStdString(FInitialDir), QString::fromLatin1(kFilter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("txt"));
  if (!FileName.empty()) dlg.selectFile(QString::fromStdString(FileName));
  if (RunModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().front().toStdString();
  return true;
}

void TForm_NumParser::Open() {
  if (!CheckSaved()) return;
  std::string name;
  if (!ExecuteOpenDialog(name)) return;
  OpenFile(name);
}

// The file is read completely before the memos are touched, so a failure leaves the present
// document as it was. Unsaved changes are not asked about here; Open does that first.
bool TForm_NumParser::OpenFile(const std::string& Name) {
  std::string text;
  try {
    text = readTextFile(Name);
  } catch (const std::exception& e) {
    ShowErrorMessage("Unfortunately unable to open file : \n" + Name + "\n" + e.what());
    return false;
  }
  FMemoFormula->clear();
  FMemoResults->clear();
  FPaneMsg->clear();
  FMemoFormula->setPlainText(QString::fromStdString(text));
  SetFileName(Name);
  FModified = false;
  FHasFile = true;
  updateActions();
  return true;
}

// Ends the last line with LF if it has none; an empty text stays empty. On failure the modified
// mark stays set and false goes back, which keeps CheckSaved from letting the text go.
bool TForm_NumParser::SaveToFile(const std::string& Name) {
  std::string text = FMemoFormula->toPlainText().toStdString();
  if (!text.empty() && text.back() != '\n') text += '\n';
  try {
    SaveFileSafely(Name, text);
  } catch (const std::exception& e) {
    ShowSaveFileError(e.what());
    return false;
  }
  FModified = false;
  FHasFile = true;
  updateActions();
  return true;
}

bool TForm_NumParser::Save() {
  if (FFileName.empty()) return SaveAs();
  return SaveToFile(FFileName);
}

bool TForm_NumParser::SaveAs() {
  std::string name = FFileName;
  if (!ExecuteSaveDialog(name)) return false;
  SetFileName(name);
  return SaveToFile(name);
}

void TForm_NumParser::Calculate() {
  FPaneMsg->clear();
  // With nothing to calculate, the menu opens at the button instead, offering Open among others.
  if (GetFormulaText().empty()) {
    FPopup->popup(FButtonCalc->mapToGlobal(QPoint(0, 0)));
    return;
  }
  // The text is passed untrimmed because the caret position counts from the start of the memo. In
  // "µ+1" with the caret before the 1, two UTF-16 units lie to its left but three bytes, so the
  // parser gets 4, counted from 1.
  const QString all = FMemoFormula->toPlainText();
  // The parser counts bytes of UTF-8; the caret counts UTF-16 units.
  const int32_t caret =
      static_cast<int32_t>(all.left(FMemoFormula->textCursor().selectionStart()).toUtf8().size()) + 1;
  try {
    TNumParser parser;
    parser.AddFormulaText(all.toStdString(), caret);
    TComplex result;
    parser.EvaluateComplex(result);
    QStringList lines;
    for (int32_t i = 0; i < parser.FormulaCount(); ++i) {
      std::string name = parser.FormulaName(i);
      // Names starting with "$_" are not shown: such a formula with the value 5 gives the line " =
      // 5".
      if (name.rfind("$_", 0) == 0) name.clear();
      lines << QString::fromStdString(name + " = " + FormatComplexFixed(9, parser.FormulaValue(i)));
    }
    // Reached only when every formula could be evaluated; after an error the earlier results stay
    // in place.
    FMemoResults->setPlainText(lines.join(QLatin1Char('\n')));
  } catch (const std::exception& e) {
    FocusFormula();
    ShowParserMessage(e.what());
  }
}

// With VerifyOnOK set, the formula is evaluated only to see whether it throws; the value is not
// used. An error need not be final, since variables may get their values only at run time, so the
// user can still proceed. Declining leaves the dialog open.
void TForm_NumParser::accept() {
  if (!VerifyOnOK) {
    done(QDialog::Accepted);
    return;
  }
  try {
    TNumParser parser;
    parser.AddFormulaText(FMemoFormula->toPlainText().toStdString(), 0);
    TComplex result;
    parser.EvaluateComplex(result);
  } catch (const std::exception& e) {
    FocusFormula();
    const std::string question =
        FVariableNames.empty()
            ? std::string("Error in formula. Save anyway or cancel?\n") + e.what()
            : std::string("Error in formula. Probably because runtime variables are not defined.\n"
                          "Proceed anyway or cancel?\n") +
                  e.what();
    if (!ConfirmOkCancel(question)) return;
  }
  done(QDialog::Accepted);
}

// Escape also arrives here through QDialog. In the embedded modes it does nothing, or the key
// would make the editor vanish from its host.
void TForm_NumParser::reject() {
  if (FMode == 0 || FMode == 1) done(QDialog::Rejected);
}

void TForm_NumParser::done(int Result) {
  // An embedded editor is part of its host's window: it does not close.
  if (FMode >= 2) {
    setResult(Result);
    return;
  }
  // Both OK and Cancel pass this point in modes 0 and 1; if the user backs out of the question,
  // the dialog stays open and no result is set.
  if (!CheckSaved()) return;
  TForm_HelpBase::done(Result);
}

}  // namespace kelo
