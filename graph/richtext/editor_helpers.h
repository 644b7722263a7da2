#pragma once
// What the document editor, the annotation dialog and the editor style share
// on top of TQRichViewEdit: the editor's set-up, page width from the printer,
// tags on the selection, back to the normal font, caret placement, the
// reading-warning text, pictures from files with the remembered folder, and
// the characters symbol pickers offer.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/ui/editorrecords.h"
#include "graph/richtext/rich_document.h"

class QPrinter;
class QTextDocument;
class QTextFrame;
class QUrl;

namespace kelo {

class TQRichViewEdit;

// The document editor's configuration: no frame, filling its parent, text
// wrapped at the window, tabs typed, rich text and pictures accepted on
// drops, undo, curve links drawn, typing after an inline object in plain
// text, Ctrl+click follows a link (web and mail addresses only).
void SetupDocumentEditor(TQRichViewEdit& Editor);
// Opens a followed link (tests replace it; an empty function restores the desktop's).
using TLinkOpener = std::function<void(const QUrl&)>;
void SetLinkOpener(TLinkOpener Opener);

// No items, or one paragraph without text.
bool IsDocumentEmpty(const QTextDocument& Doc);
bool IsDocumentEmpty(const TQRichViewEdit& Editor);

// What the page width is computed from: resolution (dots per inch), physical
// left offset and physical page width (dots) of the printer.
struct TPrinterMetrics {
  int32_t Resolution = 0;
  int32_t OffsetX = 0;
  int32_t PhysicalWidth = 0;
};
// The current printer set to the record's paper size and orientation; none
// without a printer or on any failure.
std::optional<TPrinterMetrics> CreatePrinterIC(const TEditorPrintSetupRec& Setup);
// Replaces CreatePrinterIC (tests; an empty function restores the printer's).
using TPrinterICProvider = std::function<std::optional<TPrinterMetrics>(const TEditorPrintSetupRec&)>;
void SetPrinterICProvider(TPrinterICProvider Provider);
// Gives Printer the record's paper size and orientation; failures are ignored.
void SetPrinterPaper(QPrinter& Printer, const TEditorPrintSetupRec& Setup);

// Mode 0 screen layout (text follows the window); mode 1 page layout: the text
// width of the printed page, ceil(1.05 * (ppi * (W - X) / R - margins)), or
// screen layout when there is no printer. Other modes change nothing.
void ApplyEditorPageSetup(TQRichViewEdit& Editor, int32_t Mode, const TEditorPrintSetupRec& Setup);
// The text width mode 1 gives, or 0 for screen layout.
int32_t EditorPageTextWidth(const TEditorPrintSetupRec& Setup);

// Every item wholly or partly selected gets Text as its tag (an empty Text
// removes the tags), as one undo step.
void SetSelectionTag(TQRichViewEdit& Editor, const std::string& Text);
// Without a selection: text typed next is in text style 0 (after a curve link
// a blank is inserted first). With one: the selected items get text style 0
// and lose their tags, as one undo step.
void ResetToNormalFont(TQRichViewEdit& Editor);
// Moves the caret to the document position under the viewport point and
// answers the frame that holds it.
QTextFrame* PlaceCaretAt(TQRichViewEdit& Editor, int X, int Y);

// "" without warnings; else Prefix, a line break and one line per warning bit.
std::string ReadingWarningsText(TRVReadWarnings Warnings, const std::string& Prefix);

// Kinds of remembered folders.
constexpr int32_t rpkText = 0;
constexpr int32_t rpkPicture = 1;
// The keys "RecentPath_<kind>" and "LastFilterIndex_<kind>" in Section of the
// user settings; failures are ignored (storing) or give the documents folder
// and index 0 (loading). A missing folder key gives the documents folder and
// keeps FilterIndex.
void StoreRecentPath(const std::string& Section, const std::string& Folder, int32_t FilterIndex, int32_t Kind);
void LoadRecentPath(const std::string& Section, std::string& Folder, int32_t& FilterIndex, int32_t Kind);

// The picture filter, in the "text|patterns|..." form, and as Qt file-dialog filters.
extern const char* const SPictureFilter;
QStringList PictureDialogFilters();
// The same without the patterns of formats this system cannot decode (the
// open-picture dialog offers these).
QStringList DecodablePictureDialogFilters();
// Chooses a picture file: starts in Folder with the 1-based FilterIndex; on OK
// fills FileName and FilterIndex and answers true. Tests replace the dialog.
using TPictureFileChooser = std::function<bool(const std::string& Folder, int32_t& FilterIndex, std::string& FileName)>;
void SetPictureFileChooser(TPictureFileChooser Chooser);
// Loads FileName as a picture (bounded in size) and inserts it at the caret
// under the file's name. False with Error set when it cannot be read.
bool InsertPictureFile(TQRichViewEdit& Editor, const std::string& FileName, std::string& Error);
// Inserts Image at the caret (in place of the selection) under Name, or Name
// with a number when another picture has that name. False for an image of no
// size or beyond the bounds of pictures in documents.
bool InsertPictureImage(TQRichViewEdit& Editor, const QImage& Image, const QString& Name);
// The open-picture dialog in the remembered folder; the chosen picture is
// inserted, the folder remembered and the main window told (code 0); a load
// failure shows the open-file error. Answers whether the dialog was confirmed.
bool InsertPictureFromFile(const std::string& Section, TQRichViewEdit& Editor);

// The characters 32..47, 58..126 and 161..254 (as Unicode code points).
QString GetSymbolCharacters();

}  // namespace kelo
