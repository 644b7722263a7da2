/*
 * Gives the program its desktop services: finding and showing the manual, opening files and
 * addresses, messages to the main window, message boxes, placing forms, screen and printer
 * resolution, and colours for dark backgrounds. The help folder, the opener and the main window's
 * handler are shared variables behind one mutex, which is released before a stored function is
 * called. StartQtFoundation and StopQtFoundation bracket the rest and each take effect once; after
 * a stop there is no second start.
 */
#include "foundation/ui/procs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "foundation/core/global.h"
#include "foundation/core/layout.h"
#include "foundation/core/startup.h"
#include "foundation/files/settings.h"
#include "foundation/text/strings.h"
#include "foundation/ui/componentlist.h"
#include "foundation/ui/help.h"
#include "platform/dispatcher.h"
#include "platform/qt/qt_platform.h"

namespace kelo {

using platform::TMsgDlgType;
using platform::UIServices;

namespace {

// Guards the four variables that follow. It is not recursive, so nothing that may come back into
// these functions can be called while it is held.
std::mutex g_mutex;
std::string g_helpFolder;
TUrlOpener g_urlOpener;
TMainFormHandler g_mainHandler;
QWidget* g_mainForm = nullptr;
// The number of BusyCursorOn calls not yet matched by BusyCursorOff.
int g_busyDepth = 0;

bool openUrl(const QUrl& url) {
  TUrlOpener opener;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    // Copied so that the opener runs without the lock and may itself call SetUrlOpener or the help
    // functions.
    opener = g_urlOpener;
  }
  if (opener) return opener(url);
  // QDesktopServices needs a GUI application; without one the result is false, for not opened. An
  // opener that was set works even then.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QDesktopServices::openUrl(url);
}

// QRect's right and bottom are the last pixels inside: a rectangle at 0 with width 100 gives Right
// 99.
TRect toRect(const QRect& r) { return TRect{r.left(), r.top(), r.right(), r.bottom()}; }

bool g_qtStarted = false;
bool g_qtStopped = false;

}  // namespace

// ---------------------------------------------------------------- help

std::vector<std::string> HelpFolders() {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    // A folder that was set replaces the two usual places; it is not merely tried before them.
    if (!g_helpFolder.empty()) return {g_helpFolder};
  }
  const std::string program = SettingsProgramFolder();
  // With "/usr/bin/" as program folder this gives "/usr/share/kelo/docs/". cleanPath resolves the
  // ".." and drops a final slash; the slash is added because file names are appended directly.
  const QString installed = QDir::cleanPath(QString::fromStdString(program + "../share/kelo/docs")) + '/';
  return {program + "docs/", installed.toStdString()};
}

// Only a folder holding index.md counts as the manual, and the first such folder wins. That file
// is also the fallback page in HelpPageFor, so it is known to exist there.
std::string HelpFolder() {
  for (const std::string& f : HelpFolders())
    if (QFileInfo(QString::fromStdString(f + "index.md")).isFile()) return f;
  return {};
}

void SetHelpFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> g(g_mutex);
  // Keeps the rule that a folder ends in "/": "/tmp/docs" is stored as "/tmp/docs/". An empty
  // Folder stays empty and brings back the usual places.
  g_helpFolder = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

std::string HelpPageFor(int32_t Kind, QWidget* Form) {
  const TProgramIdentity& id = ProgramIdentity();
  if (id.HtmlHelpFile.empty() && id.HelpFile.empty()) return {};
  if (Kind < 1 || Kind > 4) return {};  // 0 closes the help window; there is no page
  const std::string folder = HelpFolder();
  if (folder.empty()) return {};
  // Kinds 1 and 2 set no page and 1000 has no entry in the topic table, so these three end at
  // index.md; only Kind 4 looks at Form.
  std::string page;
  if (Kind == 3) page = HelpTopicPage(1000);
  if (Kind == 4) page = HelpPageOfForm(Form);
  // A page the folder lacks (a manual of another version) gives the contents.
  const std::string file = page.substr(0, page.find('#'));
  // The heading is cut off just for this file test; the page returned still carries it.
  if (page.empty() || !QFileInfo(QString::fromStdString(folder + file)).isFile()) page = "index.md";
  return folder + page;
}

void ShowHelpFor(int32_t Kind, QWidget* Form) {
  if (Kind == 0) {
    CloseHelpWindow();
    return;
  }
  const TProgramIdentity& id = ProgramIdentity();
  // These cases end silently. Past this point an empty page can only mean that no manual folder
  // was found, which is worth a message.
  if ((id.HtmlHelpFile.empty() && id.HelpFile.empty()) || Kind < 0 || Kind > 4) return;
  const std::string page = HelpPageFor(Kind, Form);
  if (page.empty()) {
    std::string where;
    for (const std::string& f : HelpFolders()) where += "\n" + f;
    ShowErrorMessage("The manual was not found: there is no index.md in" + where);
    return;
  }
  const size_t hash = page.find('#');
  // File and heading are set separately, because fromLocalFile would take the "#" as part of the
  // file name.
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.substr(0, hash)));
  if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
  // Searches backwards from the "#", so a "/" after it cannot be taken for the end of the folder.
  // Without a "#" the search starts at the end of the page.
  const std::string folder = page.substr(0, page.rfind('/', hash) + 1);
  ShowHelpWindow(url, QUrl::fromLocalFile(QString::fromStdString(folder + "index.md")));
}

// The active form is the window or dialog that holds the focus: in the main window, the
// document window being worked in.
void ShowHelp(int32_t Kind) {
  QWidget* form = QApplication::focusWidget();
  // Without a focused widget, or with one outside the active window, the active window itself is
  // the form.
  if (!form || form->window() != QApplication::activeWindow()) form = QApplication::activeWindow();
  ShowHelpFor(Kind, form);
}

// An empty Opener hands addresses back to the desktop.
void SetUrlOpener(TUrlOpener Opener) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_urlOpener = std::move(Opener);
}

bool OpenDocument(const std::string& FileOrURL) {
  const std::string t = TrimText(FileOrURL);
  if (t.empty()) return false;
  try {
    const QString text = QString::fromStdString(t);
    QUrl url;
    // A scheme of two or more letters makes a URL; anything else is a path
    // (relative paths are taken from the current folder).
    const int colon = text.indexOf(QLatin1Char(':'));
    // "https:..." has its colon at 5 and is a URL; "C:/a.txt" has it at 1 and is a path, as is
    // "/data/a:b.txt" because of its leading slash. Text without a colon gives -1, also a path.
    if (colon >= 2 && !text.startsWith(QLatin1Char('/'))) {
      url = QUrl(text, QUrl::StrictMode);
      if (!url.isValid()) return false;
    } else {
      url = QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    }
    return openUrl(url);
  } catch (...) {
    return false;
  }
}

bool DevelopmentToolsRunning() { return false; }

// ---------------------------------------------------------------- main window

void SetMainFormHandler(TMainFormHandler Handler, QWidget* Form) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_mainHandler = std::move(Handler);
  // The form is kept only together with a handler, so MainForm() is null whenever MainFormReady()
  // is false. The pointer is not owned: pass an empty Handler before the form is destroyed.
  g_mainForm = g_mainHandler ? Form : nullptr;
}

QWidget* MainForm() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_mainForm;
}

bool MainFormReady() {
  std::lock_guard<std::mutex> g(g_mutex);
  return static_cast<bool>(g_mainHandler);
}

intptr_t SendMessageToMainForm(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  TMainFormHandler h;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    // Called through a copy, since the handler may well ask for MainForm(), which takes the same
    // mutex.
    h = g_mainHandler;
  }
  // A 0 may come from the handler or mean that there is none; ask MainFormReady() to tell them
  // apart.
  return h ? h(Msg, WParam, LParam) : 0;
}

intptr_t SendToMainForm(intptr_t Code) { return SendMessageToMainForm(CM_MainFormNotify, Code, 0); }

void PostToMainForm(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
  if (!MainFormReady()) return;
  // The handler is looked up again when the queued call runs, so a message still waiting when the
  // main window signs off is dropped.
  platform::QueueMainThreadCall([Msg, WParam, LParam] { SendMessageToMainForm(Msg, WParam, LParam); });
}

// ---------------------------------------------------------------- message boxes

bool ConfirmOkCancel(const std::string& Msg) {
  // Any answer other than mbOK counts as a refusal.
  return UIServices().MessageDlg(Msg, TMsgDlgType::Confirmation, platform::mbOK | platform::mbCancel,
                                 platform::mbOK) == platform::mbOK;
}

bool ConfirmOkCancelFmt(const char* Fmt, ...) {
  va_list ap;
  va_start(ap, Fmt);
  const std::string s = FormatV(Fmt, ap);
  va_end(ap);
  return ConfirmOkCancel(s);
}

bool ConfirmYesNo(const std::string& Msg) {
  return UIServices().MessageDlg(Msg, TMsgDlgType::Confirmation, platform::mbYes | platform::mbNo,
                                 platform::mbYes) == platform::mbYes;
}

// Returns the button's platform value, not a truth value; compare it with mbYes, mbNo and
// mbCancel.
int AskYesNoCancel(const std::string& Msg) {
  return UIServices().MessageDlg(Msg, TMsgDlgType::Confirmation,
                                 platform::mbYes | platform::mbNo | platform::mbCancel, platform::mbYes);
}

void ShowInfoMessage(const std::string& Msg) {
  UIServices().MessageDlg(Msg, TMsgDlgType::Information, platform::mbOK, platform::mbOK);
}

void ShowErrorMessage(const std::string& Msg) {
  UIServices().MessageDlg(Msg, TMsgDlgType::Error, platform::mbOK, platform::mbOK);
}

void ShowErrorMessageFmt(const char* Fmt, ...) {
  va_list ap;
  va_start(ap, Fmt);
  const std::string s = FormatV(Fmt, ap);
  va_end(ap);
  ShowErrorMessage(s);
}

void ShowNotImplemented() { ShowInfoMessage("Sorry, not yet implemented"); }

// ---------------------------------------------------------------- keys and cursor

bool IsKeyDown(platform::TKey Key) { return UIServices().IsKeyDown(Key); }
bool IsCtrlDown() { return IsKeyDown(platform::TKey::Control); }
bool IsShiftDown() { return IsKeyDown(platform::TKey::Shift); }
bool IsCtrlShiftDown() { return IsCtrlDown() && IsShiftDown(); }
bool IsEscapePressed() { return UIServices().IsEscapePressed(); }
void WaitEscapeReleased() { UIServices().ClearEscape(); }

void BusyCursorOn() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  ++g_busyDepth;
  // Qt stacks override cursors, so calls may nest, and each needs its own BusyCursorOff.
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void BusyCursorOff() {
  // With a count of 0 there is nothing of ours on the stack, and restoring would take away a
  // cursor set elsewhere.
  if (g_busyDepth <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  --g_busyDepth;
  QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- placement

void PlaceFormAtPoint(TPoint P, QWidget* Form, bool AllowOutsideMainForm) {
  if (!Form) return;
  // Null when P lies on no screen, for instance after a monitor was unplugged; the primary screen
  // then sets the limits.
  QScreen* screen = QGuiApplication::screenAt(QPoint(P.X, P.Y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  const TRect work = screen ? toRect(screen->availableGeometry()) : TRect{0, 0, 32767, 32767};
  TRect main{};
  bool outside = AllowOutsideMainForm;
  QWidget* m = MainForm();
  if (m && m != Form)
    main = toRect(m->frameGeometry());
  else
    outside = true;  // no main window to stay inside
  // A dialog not shown yet takes its own size only when shown (at least what its
  // layout needs, more than a fixed start size with large fonts): take it now.
  QSize size = Form->frameGeometry().size();
  if (!Form->isVisible()) {
    // WA_Resized marks a form that was given a size explicitly; adjustSize would override that
    // size.
    if (!Form->testAttribute(Qt::WA_Resized)) Form->adjustSize();
    // A form sized 300 by 200 whose layout needs 340 by 180 is placed as 340 by 200. The size
    // serves only to work out the position; the form is just moved.
    size = Form->frameGeometry().size().expandedTo(Form->minimumSizeHint());
  }
  const TPoint p = PlaceFormPoint(P, TPoint{size.width(), size.height()}, work, main, outside);
  Form->move(p.X, p.Y);
}

void PlaceFormAtRectOrigin(const TRect& R, QWidget* Form) { PlaceFormAtPoint({R.Left, R.Top}, Form, false); }

void PlaceFormAtControlPoint(QWidget* Control, QWidget* Form, int32_t X, int32_t Y) {
  if (!Control || !Form) return;
  const QPoint g = Control->mapToGlobal(QPoint(X, Y));
  PlaceFormAtPoint({g.x(), g.y()}, Form, false);
}

void PlaceFormNextToControl(QWidget* Control, QWidget* Form, int32_t Side) {
  if (!Control || !Form) return;
  const QSize fs = Form->frameGeometry().size();
  // The point is relative to Control's top left corner, as PlaceFormAtControlPoint expects.
  const TPoint p = FormPointNextToControl(Side, TPoint{Control->width(), Control->height()}, TPoint{fs.width(), fs.height()});
  PlaceFormAtControlPoint(Control, Form, p.X, p.Y);
}

void BringWindowToTop(QWidget* Form) {
  // An embedded form is no window, and one not yet created has no window handle; both are left
  // alone.
  if (Form && Form->isWindow() && Form->windowHandle()) Form->raise();
}

void GetNormalBounds(QWidget* Form, TRect& R) {
  R = TRect{};
  if (!Form) return;
  // For a maximized, minimized or full-screen form this is the size it returns to. R stays all
  // zero when no valid bounds are known.
  const QRect g = Form->isMaximized() || Form->isMinimized() || Form->isFullScreen() ? Form->normalGeometry()
                                                                                      : Form->geometry();
  if (g.isValid()) R = toRect(g);
}

void ClientPointsToParentRect(const TPoint (&Points)[2], QWidget* Control, TRect& R) {
  R = TRect{};
  if (!Control || !Control->parentWidget()) return;
  const QPoint a = Control->mapToParent(QPoint(Points[0].X, Points[0].Y));
  const QPoint b = Control->mapToParent(QPoint(Points[1].X, Points[1].Y));
  // The corners are not sorted: if the second point lies left of the first, Left is greater than
  // Right.
  R = TRect{a.x(), a.y(), b.x(), b.y()};
}

// ---------------------------------------------------------------- resolution

int32_t MeasureScreenPixelsPerInch() {
  // Screens are known only once a GUI application exists; 96 stands in whenever there is nothing
  // to measure.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 96;
  const int v = qRound(s->logicalDotsPerInchY());
  return v > 0 ? v : 96;
}

void GetDCPixelsPerInch(QPaintDevice* Device, TPoint& P) {
  P = Device ? TPoint{Device->logicalDpiX(), Device->logicalDpiY()} : TPoint{96, 96};
}

void GetScreenPixelsPerInchXY(TPoint& P) {
  const QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
  P = s ? TPoint{qRound(s->logicalDotsPerInchX()), qRound(s->logicalDotsPerInchY())} : TPoint{96, 96};
}

void GetPrinterPixelsPerInch(TPoint& P) {
  const QPrinterInfo def = QPrinterInfo::defaultPrinter();
  if (!def.isNull()) {
    QPrinter printer(def, QPrinter::HighResolution);
    P = TPoint{printer.logicalDpiX(), printer.logicalDpiY()};
  } else {
    QPrinter printer(QPrinter::HighResolution);
    P = TPoint{printer.logicalDpiX(), printer.logicalDpiY()};
  }
}

void ProbePrinters() {
  try {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) (void)QPrinterInfo::defaultPrinter();
  } catch (...) {
    // A broken printer set-up shows up when printing, not at start.
  }
}

// ---------------------------------------------------------------- start-up

void StartQtFoundation() {
  if (g_qtStarted) return;
  g_qtStarted = true;
  // QApplication has set the locale from the environment; numbers keep ".".
  std::setlocale(LC_NUMERIC, "C");
  platform::InstallQtPlatform();
  // Registered before FoundationStartup is called. The screen is measured only when this function
  // runs, not here.
  RegisterStartupUnit(TStartupStage::UserInterface, "UserInterface",
                      [] {
                        SetScreenPixelsPerInch(MeasureScreenPixelsPerInch());
                        // Component streams on the clipboard name the container class.
                        RegisterYDComponentList();
                      },
                      nullptr);
  FoundationStartup();
}

void StopQtFoundation() {
  if (!g_qtStarted || g_qtStopped) return;
  g_qtStopped = true;
  // The help window is a widget, so it goes while the platform is still installed.
  CloseHelpWindow();
  FoundationShutdown();
  platform::UninstallQtPlatform();
}

// ---------------------------------------------------------------- colours of the chrome

namespace {
bool isDark(const QColor& C) { return C.lightness() < 128; }
}  // namespace

QColor ReadableOn(const QColor& Accent, const QColor& Background) {
  if (!isDark(Background)) return Accent;
  const QColor hsl = Accent.toHsl();
  // Only the lightness is raised: 90 becomes 175, while 200 stays. Hue and saturation are kept, so
  // the accent remains recognisable.
  return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), std::max(hsl.lightness(), 175)).toRgb();
}

// On a Base of lightness 30, a shade of 225 gives 30 + 15 = 45, and one of 245 gives 30 + 12 = 42,
// as the step is at least 12. The result never exceeds 120.
QColor ShadeOn(const QColor& LightShade, const QColor& Base) {
  if (!isDark(Base)) return LightShade;
  const QColor hsl = LightShade.toHsl();
  // As far above the dark Base as the light shade lies below white.
  const int l = std::min(Base.lightness() + std::max(12, (255 - hsl.lightness()) / 2), 120);
  return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation() / 2, l).toRgb();
}

void SetAccentText(QWidget* Label, const QColor& Accent) {
  if (!Label) return;
  QPalette p = Label->palette();
  // Worked out from the palette of the moment; after a change between light and dark it has to be
  // called again.
  const QColor c = ReadableOn(Accent, p.color(QPalette::Window));
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  Label->setPalette(p);
}

}  // namespace kelo
