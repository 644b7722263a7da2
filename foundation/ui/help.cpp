/*
 * Finds the manual page for a window and shows it in a single help window. Two fixed tables, one
 * keyed by help context number and one by class name, name pages relative to the manual's folder,
 * and HelpPageOfForm walks up from a widget asking both until a page turns up. ShowHelpWindow
 * makes or reuses the window and passes the page to its browser. The browser loads the text, gives
 * the headings their anchors, scrolls to the one asked for, and sends links that are no manual
 * page to OpenDocument.
 */
#include "foundation/ui/help.h"

#include <cxxabi.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

#include "foundation/ui/forms.h"
#include "foundation/ui/procs.h"

namespace kelo {

namespace {

// Help context numbers of the windows and dialogs and the pages that tell of them.
const std::map<int32_t, const char*>& topicTable() {
  // Built on the first call and kept, so references and the text pointers in it stay valid.
  // Several numbers may name the same page; a number that is missing here simply has no page.
  static const std::map<int32_t, const char*> t = {
      {1180, "styles.md#style-editors"},  // colour picker of the style editors
      {1270, "processing.md#curves-from-formulas"},
      {1280, "documents.md#pictures-and-printing-graphs"},
      {1281, "documents.md#pictures-and-printing-graphs"},
      {1310, "directivity.md#contour-windows"},  // cut positions
      {1320, "directivity.md#contour-windows"},
      {1360, "graphs.md#annotations"},
      {1370, "graphs.md#annotations"},
      {1380, "graphs.md#copying-pasting-and-dragging-curves"},  // curve colours
      {1400, "directivity.md#contour-dialogs"},
      {1410, "graphs.md#graph-dialogs"},
      {1420, "graphs.md#graph-dialogs"},
      {1440, "graphs.md#copying-pasting-and-dragging-curves"},
      {1450, "graphs.md#markers-and-the-process-window"},
      {1460, "directivity.md#contour-dialogs"},
      {1470, "graphs.md#graph-dialogs"},
      {1480, "graphs.md#graph-dialogs"},
      {1481, "directivity.md#balloon-dialogs"},
      {1610, "graphs.md#curve-parameters"},
      {1620, "graphs.md#curve-parameters"},
      {1630, "graphs.md#curve-parameters"},
      {1631, "graphs.md#curve-parameters"},
      {1640, "importing.md#the-import-control-dialog"},
      {1760, "directivity.md#bringing-in-a-balloon"},
      {1800, "directivity.md#contour-windows"},  // Rms Control
      {1810, "processing.md#formulas"},
      {1820, "processing.md#formulas"},
      {1830, "processing.md#formulas"},
      {1840, "processing.md#formulas"},
      {1850, "processing.md#working-on-several-curves"},
      {1851, "processing.md#working-on-several-curves"},
      {1880, "processing.md#the-transforms"},
      {1910, "processing.md#working-on-several-curves"},
      {1920, "processing.md#working-on-several-curves"},
      {1940, "processing.md#normalizing"},
      {1941, "processing.md#decay-spectrum"},
      {1980, "processing.md#smoothing-and-resampling"},
      {1981, "processing.md#smoothing-and-resampling"},
      {2020, "directivity.md#contour-dialogs"},
      {2030, "graphs.md#graph-dialogs"},
      {2040, "graphs.md#graph-dialogs"},
      {2080, "styles.md#style-editors"},
      {2090, "styles.md#style-editors"},
      {2100, "styles.md#style-editors"},
      {2110, "styles.md#the-graph-layout-style-editor"},
      {2115, "styles.md#the-graph-layout-style-editor"},
      {2117, "styles.md#the-graph-layout-style-editor"},
      {2120, "styles.md#the-graph-layout-style-editor"},
      {2130, "styles.md#the-graph-layout-style-editor"},
      {2140, "styles.md#the-graph-layout-style-editor"},
      {2150, "styles.md#the-graph-layout-style-editor"},
      {2160, "styles.md#the-graph-layout-style-editor"},
      {2170, "styles.md#the-graph-layout-style-editor"},
      {2180, "styles.md#the-graph-layout-style-editor"},
      {2190, "styles.md#style-editors"},  // test graph
      {2200, "styles.md#style-manager"},
      {2240, "documents.md#pictures-and-printing-graphs"},
      {2250, "styles.md#styles-in-graphs-and-documents"},
      {2300, "documents.md#exporting-data"},
      {2310, "documents.md#export-preferences"},
      {3000, "workspace.md"},
      {3010, "workspace.md#arranging-windows"},
      {3020, "workspace.md#the-main-window"},
      {3030, "workspace.md#the-main-window"},
      {3040, "workspace.md#the-main-window"},
      {3060, "workspace.md#help"},
      {3065, "workspace.md#help"},
  };
  return t;
}

// Windows without a help context, and those whose context they share with another subject
// (the balloon's dialogs carry the contour's numbers).
const std::map<std::string, const char*>& classTable() {
  // The keys must match what HelpClassName yields, without the namespace. Renaming a window class
  // means changing its key too, or the window silently falls back to its context number or its
  // parent's page.
  static const std::map<std::string, const char*> t = {
      {"TForm_Wek_About", "workspace.md#help"},
      {"TForm_Pref_Gen", "workspace.md#preferences"},
      {"TForm_Pref_Proc", "workspace.md#preferences"},
      {"TForm_Pref_Graph", "workspace.md#preferences"},
      {"TForm_Pref_Import", "importing.md#import-control-files-and-settings"},
      {"TForm_ImportCtrl", "importing.md#import-control-files-and-settings"},
      {"TForm_WekGraph", "graphs.md#curves-windows"},
      {"TForm_MarkerGraph", "graphs.md#markers-and-the-process-window"},
      {"TForm_MarkerContour", "graphs.md#markers-and-the-process-window"},
      {"TFormStyleAssign_Layout", "styles.md#styles-in-graphs-and-documents"},
      {"TFormStyleAssign_Annot", "styles.md#styles-in-graphs-and-documents"},
      {"TForm_CreateContour", "processing.md#contours-from-formulas"},
      {"TForm_CalcTrend", "processing.md#working-on-several-curves"},
      {"TForm_WekContour", "directivity.md#contour-windows"},
      {"TForm_ContourLegends", "directivity.md#contour-dialogs"},
      {"TForm_WekBallon", "directivity.md#balloons"},
      {"TForm_BallonGraph", "directivity.md#balloons"},
      {"TForm_BallonScan", "directivity.md#balloons"},
      {"TForm_Ballon_Rms", "directivity.md#balloons"},
      {"TForm_BallonRange", "directivity.md#balloon-dialogs"},
      {"TForm_BallonLayout", "directivity.md#balloon-dialogs"},
      {"TForm_BallonLegends", "directivity.md#balloon-dialogs"},
      {"TForm_BallonProperty", "directivity.md#balloon-dialogs"},
      {"TForm_BallonScaling", "directivity.md#balloon-dialogs"},
      {"TForm_BallonAssembler", "directivity.md#balloon-assembler"},
      {"TForm_DynDrv", "driver.md"},
      {"TForm_Editor", "documents.md#documents"},
      {"TForm_EditorLayout", "documents.md#documents"},
      {"TForm_EditorParagraph", "documents.md#documents"},
      {"TForm_EditorFont", "documents.md#documents"},
      {"TForm_AttachURL", "documents.md#documents"},
      {"TForm_EditorPrint", "documents.md#printing-documents"},
  };
  return t;
}

// Becomes null by itself when the window is closed or deleted along with the dialog that owns it,
// so the next ShowHelpWindow makes a new one.
QPointer<THelpWindow> g_helpWindow;

}  // namespace

// For example, 2200 gives "styles.md#style-manager", while 1000 is not in the table and gives "".
std::string HelpTopicPage(int32_t Context) {
  const auto& t = topicTable();
  const auto it = t.find(Context);
  return it == t.end() ? std::string() : std::string(it->second);
}

std::string HelpClassPage(const std::string& ClassName) {
  const auto& t = classTable();
  const auto it = t.find(ClassName);
  return it == t.end() ? std::string() : std::string(it->second);
}

// Pages come out once for each entry that names them, so the list holds duplicates: first in the
// order of the context numbers, then in that of the class names.
std::vector<std::string> HelpTablePages() {
  std::vector<std::string> out;
  for (const auto& [k, p] : topicTable()) out.emplace_back(p);
  for (const auto& [k, p] : classTable()) out.emplace_back(p);
  return out;
}

std::string HelpClassName(const QWidget* W) {
  if (!W) return {};
  // typeid on the object itself, not on the pointer, gives the class it was made as, so a dialog
  // passed as QWidget is still found under its own name.
  const char* mangled = typeid(*W).name();
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, hence free as the deleter. If it fails, the
  // mangled name is used, which finds nothing in the class table.
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
  std::string name = status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
  // "kelo::TForm_DynDrv" becomes "TForm_DynDrv". A name with template arguments is left whole,
  // since its last "::" may stand inside the angle brackets.
  if (const size_t colon = name.rfind("::"); colon != std::string::npos && name.find('<') == std::string::npos)
    name.erase(0, colon + 2);
  return name;
}

std::string HelpPageOfForm(const QWidget* Form) {
  for (const QWidget* w = Form; w; w = w->parentWidget()) {
    // The class is asked before the context number; otherwise a balloon dialog carrying a
    // contour's number would open the contour's page.
    std::string page = HelpClassPage(HelpClassName(w));
    if (page.empty())
      if (const auto* h = dynamic_cast<const TForm_HelpBase*>(w); h && h->HelpContext() > 0)
        page = HelpTopicPage(h->HelpContext());
    // The main window carries the program's first help context, 3000.
    if (page.empty() && qobject_cast<const QMainWindow*>(w)) page = HelpTopicPage(3000);
    // The innermost widget with a page wins, so a document window inside the main window gets its
    // own page and not that of the main window.
    if (!page.empty()) return page;
    // A dialog's parent is often another window. Without this stop, a dialog that has no page
    // would show the page of the window behind it.
    if (w->isWindow()) break;
  }
  return {};
}

// "Curves & Markers (2D)" becomes "curves--markers-2d": the "&" and the brackets go, but the
// blanks on both sides of the "&" each leave a "-". Links in the pages and the tables must be
// spelled this way.
std::string HeadingAnchor(const std::string& Heading) {
  const QString text = QString::fromStdString(Heading).trimmed().toLower();
  QString out;
  for (const QChar c : text) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) out += c;
    else if (c == QLatin1Char(' ')) out += QLatin1Char('-');
  }
  return out.toStdString();
}

// ---------------------------------------------------------------- browser

THelpBrowser::THelpBrowser(QWidget* Parent) : QTextBrowser(Parent) {
  setOpenLinks(true);
  setOpenExternalLinks(false);  // they come to doSetSource and go to the desktop from there
}

// Anchor names sit in the character format of text fragments, so every fragment of the page is
// looked at until one carries Name.
bool THelpBrowser::HasAnchor(const QString& Name) const {
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(Name)) return true;
  return false;
}

// Judges by the first heading that has text, because nameHeadings names all of them in one pass. A
// block's length counts its end mark, so a length of 1 means an empty heading.
bool THelpBrowser::headingsNamed() const {
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    if (b.blockFormat().headingLevel() > 0 && b.length() > 1)
      return !b.begin().fragment().charFormat().anchorNames().isEmpty();
  return true;  // a page without headings has nothing to name
}

// Markdown headings carry no anchor names of their own: each gets the one GitHub gives it
// (a repeated heading "-1", "-2", ...), so that links into a page work here and there.
void THelpBrowser::nameHeadings() {
  QTextDocument* doc = document();
  doc->setDocumentMargin(12);
  // Naming must not look like editing: undo is off while the formats change, and the modified mark
  // and the undo setting are put back at the end.
  const bool undo = doc->isUndoRedoEnabled();
  doc->setUndoRedoEnabled(false);
  const bool modified = doc->isModified();
  std::set<QString> taken;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() <= 0 || b.length() <= 1) continue;
    const QString base = QString::fromStdString(HeadingAnchor(b.text().toStdString()));
    QString name = base;
    // Three headings "Notes" get "notes", "notes-1" and "notes-2". Testing against the names
    // already taken also keeps a heading that itself reads "Notes-1" from getting a name twice.
    for (int n = 1; taken.count(name); ++n) name = base + QLatin1Char('-') + QString::number(n);
    taken.insert(name);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorNames({name});
    // Merging adds the anchor to the selected heading text and leaves its size and weight; setting
    // the format would replace them.
    c.mergeCharFormat(f);
  }
  doc->setModified(modified);
  doc->setUndoRedoEnabled(undo);
}

void THelpBrowser::doSetSource(const QUrl& Name, QTextDocument::ResourceType Type) {
  QUrl url = Name;
  // A link such as "graphs.md#annotations" is relative to the page it stands in. The first page
  // opened has no source to resolve against and is taken as given.
  if (url.isRelative() && source().isValid()) url = source().resolved(url);
  // Web and mail addresses, and files that are no page of the manual, are the desktop's.
  const bool page = url.isLocalFile() && (url.path().endsWith(QLatin1String(".md")) || url.path().endsWith(".html"));
  if (!page && url.isValid() && !url.isRelative()) {
    // Returning without the base class leaves the page shown, source() and the Back and Forward
    // history as they were.
    OpenDocument(url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString());
    return;
  }
  QTextBrowser::doSetSource(url, Type);
  // A page just read has no anchors yet (the browser reads a page again once its text
  // changed, as naming the headings does): name them, then go to the heading asked for.
  if (!headingsNamed()) {
    nameHeadings();
    // The base class has already tried to scroll, but at that time the page had no anchor of this
    // name.
    if (url.hasFragment()) scrollToAnchor(url.fragment());
  }
}

// ---------------------------------------------------------------- window

THelpWindow::THelpWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setObjectName("HelpWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Kelo help");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QToolBar(this);
  FBack = bar->addAction("Back");
  FBack->setShortcut(QKeySequence::Back);
  FForward = bar->addAction("Forward");
  FForward->setShortcut(QKeySequence::Forward);
  FContents = bar->addAction("Contents");
  FContents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
  bar->addSeparator();
  FInBrowser = bar->addAction("Open in browser");
  FInBrowser->setToolTip("Opens this page with the desktop's browser");
  // This action has no button; it is added to the window itself only so that its Escape shortcut
  // works.
  auto* close = new QAction(this);
  close->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(close);
  FBrowser = new THelpBrowser(this);
  lay->addWidget(bar);
  lay->addWidget(FBrowser, 1);
  // There is no history yet. From here on the browser's two signals switch these actions.
  FBack->setEnabled(false);
  FForward->setEnabled(false);
  connect(FBack, &QAction::triggered, FBrowser, &QTextBrowser::backward);
  connect(FForward, &QAction::triggered, FBrowser, &QTextBrowser::forward);
  connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QAction::setEnabled);
  connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QAction::setEnabled);
  // FContentsUrl is read when the action is triggered, so it is the one given by the latest Open.
  connect(FContents, &QAction::triggered, this, [this] { FBrowser->setSource(FContentsUrl); });
  connect(FInBrowser, &QAction::triggered, this, [this] {
    const QUrl page = FBrowser->source();
    // toLocalFile leaves out the fragment, so the desktop gets the file without its heading.
    if (page.isLocalFile()) OpenDocument(page.toLocalFile().toStdString());
  });
  connect(close, &QAction::triggered, this, &QWidget::close);
  // Links, Back and Forward change the page without passing through Open, so the title follows the
  // browser's signal.
  connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
  resize(760, 640);
}

void THelpWindow::Open(const QUrl& Page, const QUrl& Contents) {
  // Stored before the early return, so that a new contents page counts even when Page is already
  // shown.
  FContentsUrl = Contents;
  // The comparison includes the fragment; another heading of the same file therefore goes through
  // setSource and enters the history.
  if (Page == FBrowser->source()) {
    // The same page again: back to its heading.
    if (Page.hasFragment()) FBrowser->scrollToAnchor(Page.fragment());
    return;
  }
  FBrowser->setSource(Page);
}

QUrl THelpWindow::Source() const { return FBrowser->source(); }

// The first heading of any level names the page: "Styles" gives "Kelo help - Styles". A page
// without headings, or whose first heading is empty, gives "Kelo help".
void THelpWindow::updateTitle() {
  QString heading;
  for (QTextBlock b = FBrowser->document()->begin(); b.isValid(); b = b.next())
    if (b.blockFormat().headingLevel() > 0) {
      heading = b.text();
      break;
    }
  setWindowTitle(heading.isEmpty() ? QStringLiteral("Kelo help") : QStringLiteral("Kelo help - ") + heading);
}

THelpWindow* HelpWindow() { return g_helpWindow.data(); }

void ShowHelpWindow(const QUrl& Page, const QUrl& Contents) {
  // A running modal dialog blocks every window but its own: the help window joins it.
  QWidget* owner = QApplication::activeModalWidget();
  THelpWindow* w = g_helpWindow.data();
  // This works both ways: with no modal dialog running owner is null, and a window still tied to a
  // dialog is set free again.
  if (w && w->parentWidget() != owner) {
    // setParent hides the window and may lose its place on the screen, so the geometry is carried
    // over and show() below makes it visible again.
    const QRect geometry = w->geometry();
    w->setParent(owner, Qt::Window);
    w->setGeometry(geometry);
  }
  if (!w) {
    w = new THelpWindow(owner);
    g_helpWindow = w;
  }
  // Shown first, so that the page is laid out at the window's width when it scrolls to its heading.
  w->show();
  w->Open(Page, Contents);
  w->raise();
  w->activateWindow();
}

// Deletes at once, where close() would leave the deletion to the event loop, which may no longer
// run at shutdown. With no window the pointer is null and nothing happens.
void CloseHelpWindow() { delete g_helpWindow.data(); }

}  // namespace kelo
