#pragma once
// The user-interface side of the foundation: help, main-window notifications,
// message and confirmation boxes, keys and busy cursor, placing forms,
// screen and printer resolution, start-up of the Qt layer.
#include <QColor>
#include <QPoint>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "platform/ui_services.h"

class QWidget;
class QPaintDevice;

namespace kelo {

// ---------------------------------------------------------------- help

// The help is the manual: a folder of Markdown pages, "index.md" the contents, shown in the
// program's help window (foundation/ui/help.h). Kind 0 closes the help window, 1 and 2 open
// the contents, 3 the page of topic 1000, 4 the page of the form's window or dialog (the
// contents when it has none). Nothing happens when the program identity names no help file;
// where the manual is missing a message names the folders it was looked for in.
void ShowHelp(int32_t Kind);
// The same with Form standing for the active form (the widget with the focus, or a window).
void ShowHelpFor(int32_t Kind, QWidget* Form);
// The folders looked in, in order: "<program folder>/docs/", then
// "<program folder>/../share/kelo/docs/" (an installation); the one set alone.
std::vector<std::string> HelpFolders();
// The first of them holding "index.md"; "" when none does.
std::string HelpFolder();
void SetHelpFolder(const std::string& Folder);  // "" restores the defaults
// The page ShowHelpFor would open, a path with an anchor ("/.../graphs.md#markers"); "" when none.
std::string HelpPageFor(int32_t Kind, QWidget* Form);

// Opens URLs with the desktop (QDesktopServices); tests install their own.
using TUrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(TUrlOpener Opener);  // empty restores the desktop
// Opens a file or URL (trimmed) with its associated program; false on failure.
// Never runs a command line.
bool OpenDocument(const std::string& FileOrURL);
// Whether development tools are running (shows extra colour copying pages);
// there are none to detect on this platform.
bool DevelopmentToolsRunning();

// ---------------------------------------------------------------- main window

// The program's notification message to its main window (hexadecimal 9801).
constexpr uint32_t CM_MainFormNotify = 38913;
// The main window's message handler: (message, wparam, lparam) -> answer.
using TMainFormHandler = std::function<intptr_t(uint32_t Msg, intptr_t WParam, intptr_t LParam)>;
// The main window installs its handler (and itself, for placing forms);
// an empty handler removes both.
void SetMainFormHandler(TMainFormHandler Handler, QWidget* MainForm = nullptr);
QWidget* MainForm();
bool MainFormReady();
// Code >= 0: the project changed; < 0: refresh the status bar. 0 when not ready.
intptr_t SendToMainForm(intptr_t Code);
// Posted calls run later on the main thread (through the dispatcher).
void PostToMainForm(uint32_t Msg, intptr_t WParam, intptr_t LParam);
intptr_t SendMessageToMainForm(uint32_t Msg, intptr_t WParam, intptr_t LParam);

// ---------------------------------------------------------------- message boxes

bool ConfirmOkCancel(const std::string& Msg);
bool ConfirmOkCancelFmt(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
bool ConfirmYesNo(const std::string& Msg);
// mbYes, mbNo or mbCancel.
int AskYesNoCancel(const std::string& Msg);
void ShowInfoMessage(const std::string& Msg);
void ShowErrorMessage(const std::string& Msg);
void ShowErrorMessageFmt(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
void ShowNotImplemented();  // "Sorry, not yet implemented"

// ---------------------------------------------------------------- keys and cursor

bool IsKeyDown(platform::TKey Key);
bool IsCtrlDown();
bool IsShiftDown();
bool IsCtrlShiftDown();
// Escape held now or pressed since the previous query (any thread).
bool IsEscapePressed();
// Forgets a pending Escape press; never blocks.
void WaitEscapeReleased();
// Nested calls balance: the cursor returns after as many Offs as Ons.
void BusyCursorOn();
void BusyCursorOff();

// ---------------------------------------------------------------- forms on the screen

// The position rule itself is PlaceFormPoint of foundation/core/layout.h.
void PlaceFormAtPoint(TPoint P, QWidget* Form, bool AllowOutsideMainForm);
void PlaceFormAtRectOrigin(const TRect& R, QWidget* Form);
// Side 0 (0, 30), 1 left of it, 2 above it, 3 at its right edge, 4 at its bottom edge.
void PlaceFormNextToControl(QWidget* Control, QWidget* Form, int32_t Side);
void PlaceFormAtControlPoint(QWidget* Control, QWidget* Form, int32_t X, int32_t Y);
void BringWindowToTop(QWidget* Form);
// The window's restored rectangle; (0, 0, 0, 0) without a window.
void GetNormalBounds(QWidget* Form, TRect& R);
// Two client points of Control as a rectangle in its parent's coordinates.
void ClientPointsToParentRect(const TPoint (&Points)[2], QWidget* Control, TRect& R);

// ---------------------------------------------------------------- resolution

// Vertical logical ppi of the primary screen (96 without a screen).
int32_t MeasureScreenPixelsPerInch();
void GetDCPixelsPerInch(QPaintDevice* Device, TPoint& P);
void GetScreenPixelsPerInchXY(TPoint& P);
void GetPrinterPixelsPerInch(TPoint& P);
// Asks for the default printer once, inside a guard, when printers exist.
void ProbePrinters();

// ---------------------------------------------------------------- start-up

// After QApplication exists: numbers with "." again (LC_NUMERIC "C"), the Qt
// platform services, the screen resolution, and the ordered start-up of the
// units. Runs once.
void StartQtFoundation();
// Shut-down of the units and removal of the Qt services. Runs once.
void StopQtFoundation();

// ---------------------------------------------------------------- colours of the chrome

// Fixed colours of dialogs (error texts, syntax colours, marked cells) are made
// for light desktops; these keep them readable under a dark palette.
// Accent as a text colour on Background: lightened when Background is dark.
QColor ReadableOn(const QColor& Accent, const QColor& Background);
// A light background tint (marked cells) on a dark Base: the same hue as dark.
QColor ShadeOn(const QColor& LightShade, const QColor& Base);
// Shows a label's text in Accent (dark red for errors), readable on its window.
void SetAccentText(QWidget* Label, const QColor& Accent);

}  // namespace kelo
