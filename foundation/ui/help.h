#pragma once
// The manual as the program's help: a folder of Markdown pages ("index.md" the contents),
// the page of each window and dialog, and the window that shows the pages.
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QAction;

namespace kelo {

// The page ("page.md" or "page.md#heading") of a help context number; "" when it has none.
std::string HelpTopicPage(int32_t Context);
// The page of a window or dialog class ("TForm_DynDrv"); "" when it has none. Classes
// that share a help context with others of another subject name their own page here.
std::string HelpClassPage(const std::string& ClassName);
// Every page named by the two tables, for checks against the manual.
std::vector<std::string> HelpTablePages();
// The class name of W without its namespace ("TForm_WekMain").
std::string HelpClassName(const QWidget* W);
// The page of Form: the first of Form and its parents, up to its window, whose class or
// help context has a page (the main window's context is 3000); "" when none has.
std::string HelpPageOfForm(const QWidget* Form);

// The anchor a heading gets, as GitHub makes it: lower case, letters, digits, "-" and "_"
// kept, blanks turned into "-", the rest left out.
std::string HeadingAnchor(const std::string& Heading);

// Shows Markdown pages: relative links between them, links to headings of a page
// ("page.md#heading"), and other links through the desktop.
class THelpBrowser : public QTextBrowser {
 public:
  explicit THelpBrowser(QWidget* Parent = nullptr);
  // Whether the shown page has a heading with this anchor.
  bool HasAnchor(const QString& Name) const;

 protected:
  void doSetSource(const QUrl& Name, QTextDocument::ResourceType Type) override;

 private:
  bool headingsNamed() const;
  void nameHeadings();
};

// The help window: the browser with Back, Forward, Contents and "Open in browser".
class THelpWindow : public QWidget {
 public:
  explicit THelpWindow(QWidget* Parent = nullptr);
  // Page: a local file, with or without an anchor; Contents: the page "Contents" opens.
  void Open(const QUrl& Page, const QUrl& Contents);
  // The page shown, with its anchor.
  QUrl Source() const;
  THelpBrowser* Browser() const { return FBrowser; }
  QAction* BackAction() const { return FBack; }
  QAction* ForwardAction() const { return FForward; }
  QAction* ContentsAction() const { return FContents; }
  QAction* BrowserAction() const { return FInBrowser; }

 private:
  void updateTitle();
  THelpBrowser* FBrowser;
  QAction* FBack;
  QAction* FForward;
  QAction* FContents;
  QAction* FInBrowser;
  QUrl FContentsUrl;
};

// The help window shown now; nullptr when there is none.
THelpWindow* HelpWindow();
// Opens Page in the help window, made first when there is none. While a modal dialog
// runs the window belongs to it, so that it takes the mouse and keys.
void ShowHelpWindow(const QUrl& Page, const QUrl& Contents);
void CloseHelpWindow();

}  // namespace kelo
